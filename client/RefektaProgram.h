#pragma once

#include <QString>

#include <functional>

class TFrameClassRegistry;
class TMainWindow;

// The client's own classes that windows open by name.
void registerClientClasses(TFrameClassRegistry& registry);

// The help set of the client: "REFEKTA_SK" when the language is Slovak and
// that set lies in the help folder beside the program, else "refekta".
QString RefektaHelpFile(const QString& language, const QString& programFolder);

// What the program block leaves to its caller; tests stand in for the
// message loop.
struct TRefektaProgramSeams {
    // Called once the main window exists, before it shows.
    std::function<void(TMainWindow& window)> windowCreated;
    // Runs the message loop over the shown window; QApplication::exec by default.
    std::function<int(TMainWindow& window)> messageLoop;
};

// The start of the administration client, after the program's main has made
// the application and registered the libraries' classes: regional settings,
// the language of the command line, the application ID and program type,
// the start logo, the title and help set, then the data module (the whole
// connect sequence), the main window and the message loop. When the start-up
// asked the program to end, the window is made and the loop is not run. An
// error during creation is shown and ends the program with exit code 1.
int RefektaProgramBlock(const TRefektaProgramSeams& seams = {});
