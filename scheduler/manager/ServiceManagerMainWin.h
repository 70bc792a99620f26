#pragma once

#include "foundation/ConfigurationContainer.h"
#include "foundation/ui/AbstractForm.h"

#include <QMainWindow>
#include <QSystemTrayIcon>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTimer;
class TSchedulerServiceClient;

// Where the manager keeps its files, and whether the desktop has a tray.
struct TServiceManagerSetup {
    QString iniFileName;
    QString ccfFileName;
    bool trayAvailable = false;

    // The ini beside the program; the .CCF, which holds the user's hosts and
    // editor settings, in the user's configuration folder under "Tarnel",
    // since the program folder is not the user's to write.
    static TServiceManagerSetup forProgram();
};

// A host text: a name or address, optionally ":" and a port; a bracketed
// IPv6 address may carry a port ("[::1]:17000"). A text with more than one
// ":" and no brackets is an IPv6 address without a port.
struct THostAndPort {
    QString host;
    int port = 0;
    static THostAndPort parse(const QString& text, int defaultPort);
};

// The small window that watches one scheduler service: whether it answers,
// whether an agent runs and whether scheduling is suspended, shown in the
// tray icon and the window; from either the administrator suspends or
// resumes scheduling and opens the schedule editor. The connection to the
// service lasts only for a refresh, an action, or while the editor is open.
class TServiceManagerMainWindow : public QMainWindow {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TServiceManagerMainWindow")
public:
    explicit TServiceManagerMainWindow(const TServiceManagerSetup& setup, QWidget* parent = nullptr);
    ~TServiceManagerMainWindow() override;

    TGContainerPtr ccf;
    int defaultPort = 16600;
    int connectionTimeout = 5000; // milliseconds
    int refreshInterval = 10000;  // milliseconds
    std::unique_ptr<TSchedulerServiceClient> serviceClient;
    QSystemTrayIcon* trayIcon = nullptr;

    QLabel* L_Host = nullptr;
    QComboBox* CB_Host = nullptr;
    QLabel* Image_Status = nullptr;
    QAction* A_RefreshStatus = nullptr;
    QAction* A_SchedulerEditor = nullptr;
    QAction* A_SuspendScheduler = nullptr;
    QAction* A_ResumeScheduler = nullptr;
    QAction* A_Exit = nullptr;
    QMenu* PM_Tray = nullptr;
    QTimer* Timer_Refresh = nullptr;
    TImageList SmallImages;
    TImageList LargeImages;

    // The picture shown now: 0 the service does not answer, 1 active,
    // 2 an agent runs, 3 scheduling suspended.
    int statusPicture() const { return m_picture; }
    QString statusText() const;
    // The host text lists as the .CCF keeps them.
    QStringList hostList() const;

    void refreshStatus();
    void A_RefreshStatusExecute();
    void A_SuspendSchedulerExecute();
    void A_ResumeSchedulerExecute();
    void A_SchedulerEditorExecute();
    // The icon's mouse cases.
    void trayIconActivated(QSystemTrayIcon::ActivationReason reason);

signals:
    // Stands for the posted refresh request; delivered queued.
    void refreshRequested();
    // "Konec", or closing the window on a desktop without a tray.
    void quitRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showPicture(int index, const QString& text);
    // Takes the host and port from the host box when the client is not connected.
    void applyHostText();
    // A suspend or resume through a connection of its own when none is open.
    void changeScheduling(bool suspend);
    void writeSettings();
    TServiceManagerSetup m_setup;
    int m_picture = 0;
};
