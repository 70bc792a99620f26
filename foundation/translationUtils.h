#pragma once

#include <QStringList>

// Chooses the catalogue language from the command line: the first parameter
// that starts with "/LANG:" or "-LANG:" (any letter case) decides; its next
// two characters are the code, and a code shorter than two characters keeps
// the default language. The program's own name (first entry) is not examined.
void SetLanguageFromCommandLine(const QStringList& arguments);
void SetLanguageFromCommandLine(); // the application's arguments
