#include "foundation/translationUtils.h"
#include "scheduler/manager/ServiceManagerMainWin.h"

#include <QApplication>

int main(int argc, char** argv)
{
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
