#include "foundation/translationUtils.h"
#include "scheduler/manager/ServiceManagerMainWin.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        // Answered before any window system is asked for.
        std::fputs("Usage: Refekta_ServiceManager\n"
                   "The tray manager of REFEKTA services; the services it manages are listed in\n"
                   "Tarnel/Refekta_ServiceManager.CCF of the user's configuration folder.\n",
            stdout);
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("REFEKTA Service manager"));
    SetLanguageFromCommandLine();
    // The program lives in its tray icon; the window only comes and goes.
    app.setQuitOnLastWindowClosed(false);
    const TServiceManagerSetup setup = TServiceManagerSetup::forProgram();
    TServiceManagerMainWindow window(setup);
    QObject::connect(&window, &TServiceManagerMainWindow::quitRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // Without a tray the window is the only way in, so it shows at once.
    if (!setup.trayAvailable)
        window.show();
    return app.exec();
}
