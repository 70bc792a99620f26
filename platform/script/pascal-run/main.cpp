// Runs one script file from the command line, for trying scripts by hand:
//   pascal-run [--timeout SECONDS] FILE
// ShowMessage prints to standard output; errors go to standard error with
// their position, and the exit code is 1.
#include "platform/script/fsScript.h"

#include <QCoreApplication>
#include <QFile>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

class PrintDialogs : public TfsDialogService {
public:
    void ShowMessage(const QString& text) override
    {
        std::fputs(text.toUtf8().constData(), stdout);
        std::fputc('\n', stdout);
        // Flushed at once, so that a message shows while the script still runs and keeps its place
        // among lines written to standard error.
        std::fflush(stdout);
    }
};

} // namespace

// Returns 2 for wrong usage or an unreadable file, 1 for a compile error or an exception out of
// Execute, and 0 otherwise.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    double timeout = 0;
    if (args.size() >= 2 && args.at(0) == QLatin1String("--timeout")) {
        // Text that is no number converts to 0, which leaves the watchdog off.
        timeout = args.at(1).toDouble();
        args = args.mid(2);
    }
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: pascal-run [--timeout SECONDS] FILE\n");
        return 2;
    }
    QFile f(args.at(0));
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "pascal-run: cannot read %s\n", qPrintable(args.at(0)));
        return 2;
    }
    PrintDialogs dialogs;
    TfsScript script;
    script.SetDialogService(&dialogs);
    script.SetLines(QString::fromUtf8(f.readAll()));
    if (!script.Compile()) {
        std::fprintf(stderr, "%s na %s!\n", qPrintable(script.ErrorMsg()), qPrintable(script.ErrorPos()));
        return 1;
    }
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread watchdog;
    if (timeout > 0) {
        // The predicate makes a spurious wake-up harmless: Terminate is called if the time runs
        // out with done still false. Compiling is over by now and does not count towards the time.
        watchdog = std::thread([&] {
            std::unique_lock<std::mutex> lock(m);
            if (!cv.wait_for(lock, std::chrono::duration<double>(timeout), [&] { return done; }))
                script.Terminate();
        });
    }
    int rc = 0;
    try {
        script.Execute();
    } catch (const EfsScriptError& e) {
        std::fprintf(stderr, "%s na %s!\n", qPrintable(e.Message()), qPrintable(e.position()));
        rc = 1;
    } catch (const EAbort&) {
        // An abort ends the run without a message, but still with exit code 1.
        rc = 1;
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        rc = 1;
    }
    {
        // Set under the mutex, so the watchdog cannot miss the change between testing done and
        // going to sleep.
        std::lock_guard<std::mutex> lock(m);
        done = true;
    }
    cv.notify_all();
    // The thread uses script, m and cv by reference, so it must end before they are destroyed.
    if (watchdog.joinable())
        watchdog.join();
    return rc;
}
