/*
 * Watches one scheduler service and lets the user suspend it, resume it or open the schedule
 * editor on it. Start-up, the timer and the refresh button lead to refreshStatus, which asks the
 * service for its state and derives the picture, the status text and the enabled actions from the
 * answers. The actions share one client: refreshing and suspending or resuming note whether it was
 * connected, connect from the host box if not, and then close what they opened. The editor holds
 * the connection for its whole run, so the timer is stopped meanwhile. Host, host list and editor
 * settings share one container, read in the constructor and written in the destructor.
 */
#include "ServiceManagerMainWin.h"

#include "SCH_RemoteSchedulerConnector.h"
#include "SCH_SchedulerEditor.h"
#include "SCH_ServiceClient.h"

#include "scheduler/model/SchedulerIniFile.h"

#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "platform/os/OsInstallation.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

namespace {
const QString LocalHost = QStringLiteral("localhost");
const QString EditorNode = QStringLiteral("SchedulerEditor");

// The four states' pictures, drawn here: a grey, green, blue and orange disc,
// the running one with a play mark and the suspended one with a pause mark.
QIcon statePicture(int index, int size)
{
    // Ordered by the state number that showPicture takes, 0 no answer, 1 active, 2 running, 3
    // suspended, so a new state needs its colour at the matching place. Callers must pass 0 to 3.
    static const QColor colours[] = {QColor(150, 150, 150), QColor(40, 160, 40), QColor(40, 100, 210),
                                     QColor(230, 150, 20)};
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = colours[index];
    p.setBrush(c);
    p.setPen(QPen(c.darker(160), size / 16.0));
    // The measures are fractions of the size, so one drawing serves both lists: at 48 pixels the
    // margin is 4.8, the disc 38.4 across and the outline 3 wide.
    const double m = size / 10.0;
    p.drawEllipse(QRectF(m, m, size - 2 * m, size - 2 * m));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const double s = size;
    if (index == 2)
        p.drawPolygon(QPolygonF({QPointF(s * 0.38, s * 0.28), QPointF(s * 0.72, s * 0.5), QPointF(s * 0.38, s * 0.72)}));
    else if (index == 3) {
        p.drawRect(QRectF(s * 0.34, s * 0.3, s * 0.11, s * 0.4));
        p.drawRect(QRectF(s * 0.55, s * 0.3, s * 0.11, s * 0.4));
    } else if (index == 0) {
        // The state without an answer gets a white bar; the active one, index 1, stays a plain
        // disc.
        p.drawRect(QRectF(s * 0.28, s * 0.45, s * 0.44, s * 0.1));
    }
    return QIcon(pixmap);
}

// Looks the key up in lower case, so the hash must carry lower-case keys. A missing entry gives an
// empty string, which toInt rejects just as it rejects "5s"; both yield the default.
int readNumber(const QHash<QString, QString>& values, const char* key, int defaultValue)
{
    bool ok = false;
    const int value = values.value(QString::fromLatin1(key).toLower()).toInt(&ok);
    return ok ? value : defaultValue;
}

// The button takes its text, enabled state and click from the action, so when refreshStatus
// disables an action, the button and the tray menu entry follow together.
QToolButton* actionButton(QAction* action, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    // A tool button would drop the caption's trailing "...".
    action->setIconText(action->text());
    b->setDefaultAction(action);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
}
} // namespace

// ---------------------------------------------------------------- files and host texts

TServiceManagerSetup TServiceManagerSetup::forProgram()
{
    TServiceManagerSetup s;
    const QFileInfo program(QCoreApplication::applicationFilePath());
    const QString base = program.completeBaseName();
    // Both files are named after the executable, so a renamed copy of the program has settings of
    // its own. completeBaseName drops just the last suffix: "a.b.exe" gives "a.b".
    s.iniFileName = OsConfigurationFile(base + QStringLiteral(".ini"));
    s.ccfFileName = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Tarnel/")
        + base + QStringLiteral(".CCF");
    s.trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    return s;
}

THostAndPort THostAndPort::parse(const QString& text, int defaultPort)
{
    THostAndPort r;
    r.port = defaultPort;
    const QString t = text.trimmed();
    QString portText;
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        // An unclosed bracket such as "[::1" leaves no place for a port: the rest is the host and
        // the default port stands.
        if (close < 0) {
            r.host = t.mid(1);
            return r;
        }
        // For "[::1]:17000" close is 4, so the host is the three characters "::1", and the text
        // after the "]:" is "17000".
        r.host = t.mid(1, close - 1);
        if (t.mid(close + 1).startsWith(QLatin1Char(':')))
            portText = t.mid(close + 2);
    } else if (t.count(QLatin1Char(':')) == 1) {
        const qsizetype colon = t.indexOf(QLatin1Char(':'));
        r.host = t.left(colon);
        portText = t.mid(colon + 1);
    } else {
        r.host = t;
    }
    // An empty or non-numeric port text fails here and keeps the default set above, so "server",
    // "server:" and "server:x" end with the same port.
    bool ok = false;
    const int port = portText.trimmed().toInt(&ok);
    if (ok)
        r.port = port;
    return r;
}

// ---------------------------------------------------------------- the window

TServiceManagerMainWindow::TServiceManagerMainWindow(const TServiceManagerSetup& setup, QWidget* parent)
    : QMainWindow(parent, Qt::Tool), ccf(TGConfigurationContainer::Create()), m_setup(setup)
{
    setObjectName(QStringLiteral("ServiceManagerMainWindow"));
    setWindowTitle(QStringLiteral("Manažer služby"));

    // The member initialisers are the defaults, so an entry missing from the ini leaves 16600,
    // 5000 or 10000 in place. This comes before the client is made, because its constructor takes
    // two of the values.
    const QHash<QString, QString> ini = ReadIniSection(setup.iniFileName, QStringLiteral("Setup"));
    defaultPort = readNumber(ini, "ServicePort", defaultPort);
    connectionTimeout = readNumber(ini, "ConnectionTimeout", connectionTimeout);
    refreshInterval = readNumber(ini, "RefreshInterval", refreshInterval);
    serviceClient = std::make_unique<TSchedulerServiceClient>(LocalHost, connectionTimeout, defaultPort);

    for (int i = 0; i < 4; ++i) {
        SmallImages.Add(statePicture(i, 16));
        LargeImages.Width = LargeImages.Height = 48;
        LargeImages.Add(statePicture(i, 48));
    }

    A_RefreshStatus = new QAction(QStringLiteral("Občerstvit stav služby..."), this);
    A_RefreshStatus->setObjectName(QStringLiteral("A_RefreshStatus"));
    A_SchedulerEditor = new QAction(QStringLiteral("Editor plánovače..."), this);
    A_SchedulerEditor->setObjectName(QStringLiteral("A_SchedulerEditor"));
    A_SuspendScheduler = new QAction(QStringLiteral("Pozastavit plánovač"), this);
    A_SuspendScheduler->setObjectName(QStringLiteral("A_SuspendScheduler"));
    A_ResumeScheduler = new QAction(QStringLiteral("Spustit plánovač"), this);
    A_ResumeScheduler->setObjectName(QStringLiteral("A_ResumeScheduler"));
    A_Exit = new QAction(QStringLiteral("Konec"), this);
    A_Exit->setObjectName(QStringLiteral("A_Exit"));
    connect(A_RefreshStatus, &QAction::triggered, this, [this] { A_RefreshStatusExecute(); });
    connect(A_SchedulerEditor, &QAction::triggered, this, [this] { A_SchedulerEditorExecute(); });
    connect(A_SuspendScheduler, &QAction::triggered, this, [this] { A_SuspendSchedulerExecute(); });
    connect(A_ResumeScheduler, &QAction::triggered, this, [this] { A_ResumeSchedulerExecute(); });
    connect(A_Exit, &QAction::triggered, this, [this] { emit quitRequested(); });

    auto* central = new QWidget(this);
    auto* grid = new QGridLayout(central);
    L_Host = new QLabel(QStringLiteral("Hostitel"), central);
    L_Host->setObjectName(QStringLiteral("L_Host"));
    CB_Host = new QComboBox(central);
    CB_Host->setObjectName(QStringLiteral("CB_Host"));
    CB_Host->setEditable(true);
    // Pressing Enter must not add the typed text; A_RefreshStatusExecute adds hosts, keeping them
    // unique and the latest first.
    CB_Host->setInsertPolicy(QComboBox::NoInsert);
    CB_Host->setMinimumWidth(220);
    L_Host->setBuddy(CB_Host);
    Image_Status = new QLabel(central);
    Image_Status->setObjectName(QStringLiteral("Image_Status"));
    Image_Status->setFixedSize(LargeImages.Width, LargeImages.Height);
    grid->addWidget(L_Host, 0, 0);
    grid->addWidget(CB_Host, 0, 1);
    grid->addWidget(Image_Status, 0, 2, 2, 1, Qt::AlignCenter);
    grid->addWidget(actionButton(A_RefreshStatus, central), 1, 0, 1, 2);
    grid->addWidget(actionButton(A_SchedulerEditor, central), 2, 0, 1, 3);
    grid->addWidget(actionButton(A_SuspendScheduler, central), 3, 0, 1, 3);
    grid->addWidget(actionButton(A_ResumeScheduler, central), 4, 0, 1, 3);
    setCentralWidget(central);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->setSizeGripEnabled(false);

    PM_Tray = new QMenu(this);
    PM_Tray->setObjectName(QStringLiteral("PM_Tray"));
    PM_Tray->addAction(A_SchedulerEditor);
    PM_Tray->addSeparator();
    PM_Tray->addAction(A_SuspendScheduler);
    PM_Tray->addAction(A_ResumeScheduler);
    PM_Tray->addSeparator();
    PM_Tray->addAction(A_Exit);

    // Qt registers the icon again by itself when the tray comes back.
    if (setup.trayAvailable) {
        trayIcon = new QSystemTrayIcon(this);
        trayIcon->setToolTip(QStringLiteral("Manažer služby"));
        connect(trayIcon, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) { trayIconActivated(reason); });
    }
    // The icon has to be set before the tray icon is shown, or it would appear without a picture.
    showPicture(0, QStringLiteral("Neaktivní."));
    if (trayIcon)
        trayIcon->show();

    // A missing or damaged file starts with "localhost" and an empty list.
    try {
        if (QFileInfo::exists(setup.ccfFileName))
            ccf->loadFromFile(setup.ccfFileName);
    } catch (const std::exception&) {
        ccf->Clear();
    }
    // Goes back to the root, where Host and HostList are kept; writeSettings does the same before
    // it writes them.
    ccf->setContext(QString(), false);
    QString host = LocalHost;
    QStringList hosts;
    // The file may load and still hold a value that cannot be read as text. Host may have been
    // read by the time HostList raises, so both are reset together.
    try {
        host = ccf->currentGetStringDefault(QStringLiteral("Host"), LocalHost);
        for (const QString& line : ccf->currentGetStringDefault(QStringLiteral("HostList"), QString())
                                       .split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
            if (!line.isEmpty())
                hosts << line;
    } catch (const std::exception&) {
        ccf->currentClear();
        host = LocalHost;
        hosts.clear();
    }
    // Filling an empty box makes its first item current and puts that into the edit field, so the
    // saved host has to be set afterwards.
    CB_Host->addItems(hosts);
    CB_Host->setEditText(host);

    // The size must be final before the centring, which works from half the window's own
    // rectangle.
    adjustSize();
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());

    // Queued, so the refresh runs from the event loop: the first one after the constructor has
    // returned, later ones after the button's handler has finished.
    connect(this, &TServiceManagerMainWindow::refreshRequested, this, [this] { refreshStatus(); },
            Qt::QueuedConnection);
    Timer_Refresh = new QTimer(this);
    Timer_Refresh->setObjectName(QStringLiteral("Timer_Refresh"));
    connect(Timer_Refresh, &QTimer::timeout, this, [this] { refreshStatus(); });
    emit refreshRequested();
    Timer_Refresh->start(refreshInterval);
}

TServiceManagerMainWindow::~TServiceManagerMainWindow()
{
    // The child widgets still exist here, since Qt deletes them in the base class destructor after
    // this body, so the host box can still be read.
    writeSettings();
    if (trayIcon)
        trayIcon->hide();
}

QString TServiceManagerMainWindow::statusText() const
{
    return statusBar()->currentMessage();
}

QStringList TServiceManagerMainWindow::hostList() const
{
    QStringList hosts;
    for (int i = 0; i < CB_Host->count(); ++i)
        hosts << CB_Host->itemText(i);
    return hosts;
}

void TServiceManagerMainWindow::writeSettings()
{
    ccf->setContext(QString(), false);
    ccf->currentSetStringDefault(QStringLiteral("Host"), CB_Host->currentText(), LocalHost);
    QString lines;
    // Hosts "a" and "b" become "a\r\nb\r\n"; the empty piece after the last line end is skipped
    // when the constructor splits the text.
    for (const QString& host : hostList())
        lines += host + QStringLiteral("\r\n");
    ccf->currentSetStringDefault(QStringLiteral("HostList"), lines, QString());
    // Losing the host list is no reason to keep the program from ending.
    try {
        QDir().mkpath(QFileInfo(m_setup.ccfFileName).absolutePath());
        ccf->saveToFile(m_setup.ccfFileName);
    } catch (const std::exception&) {
    }
}

void TServiceManagerMainWindow::showPicture(int index, const QString& text)
{
    m_picture = index;
    if (trayIcon)
        trayIcon->setIcon(SmallImages.Images.at(index));
    Image_Status->setPixmap(LargeImages.Images.at(index).pixmap(LargeImages.Width, LargeImages.Height));
    statusBar()->showMessage(text);
}

void TServiceManagerMainWindow::applyHostText()
{
    // An open connection keeps its target; a host typed meanwhile takes effect with the next
    // connection.
    if (serviceClient->connected())
        return;
    const THostAndPort target = THostAndPort::parse(CB_Host->currentText(), defaultPort);
    serviceClient->host = target.host;
    serviceClient->port = target.port;
}

// Starts from the "no answer" state and improves it only after both questions are answered, so a
// failure half way cannot leave actions enabled on partial knowledge. Called with an open
// connection, it uses that one and leaves it open for the caller.
void TServiceManagerMainWindow::refreshStatus()
{
    TWaitCursor wait;
    const bool wasConnected = serviceClient->connected();
    int picture = 0;
    QString text = QStringLiteral("Neaktivní.");
    bool answers = false;
    bool suspended = false;
    try {
        if (!wasConnected) {
            applyHostText();
            serviceClient->connect(false);
        }
        if (serviceClient->connected()) {
            const bool running = serviceClient->getIsRunningTask();
            suspended = serviceClient->getTasksExecutingSuspended();
            answers = true;
            // A running agent takes precedence in the picture, while the text goes by the
            // suspension alone: running and suspended together show picture 2 with "Plánování
            // pozastaveno.".
            picture = running ? 2 : suspended ? 3 : 1;
            text = suspended ? QStringLiteral("Plánování pozastaveno.") : QStringLiteral("Aktivní.");
        }
    } catch (const std::exception& e) {
        answers = false;
        picture = 0;
        text = QStringLiteral("Neaktivní.");
        ShowExceptionMessage(e);
    }
    // Suspend and resume exclude each other, and without an answer both are disabled, as is the
    // editor.
    A_SuspendScheduler->setEnabled(answers && !suspended);
    A_ResumeScheduler->setEnabled(answers && suspended);
    A_SchedulerEditor->setEnabled(answers);
    showPicture(picture, text);
    if (!wasConnected)
        serviceClient->disconnect();
}

void TServiceManagerMainWindow::A_RefreshStatusExecute()
{
    // Read first, because removing the current item below changes the edit field.
    const QString text = CB_Host->currentText();
    {
        const QSignalBlocker block(CB_Host);
        // Counts down so that a removal does not shift the items still to be checked. With a, b, c
        // in the list and b typed, the result is b, a, c.
        for (int i = CB_Host->count() - 1; i >= 0; --i)
            if (CB_Host->itemText(i) == text)
                CB_Host->removeItem(i);
        CB_Host->insertItem(0, text);
        CB_Host->setCurrentIndex(0);
        CB_Host->setEditText(text);
    }
    emit refreshRequested();
}

void TServiceManagerMainWindow::changeScheduling(bool suspend)
{
    TWaitCursor wait;
    const bool wasConnected = serviceClient->connected();
    try {
        if (!wasConnected) {
            applyHostText();
            serviceClient->connect(false);
        }
        // Suspending does not wait for running agents to end but asks them to abort.
        if (suspend)
            serviceClient->suspendTasksExecuting(false, true);
        else
            serviceClient->resumeTasksExecuting();
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
    // Runs before the disconnect so that it can reuse the connection opened above, and also after
    // a failure, so that the window shows what the service now reports.
    refreshStatus();
    if (!wasConnected)
        serviceClient->disconnect();
}

void TServiceManagerMainWindow::A_SuspendSchedulerExecute()
{
    changeScheduling(true);
}

void TServiceManagerMainWindow::A_ResumeSchedulerExecute()
{
    changeScheduling(false);
}

void TServiceManagerMainWindow::A_SchedulerEditorExecute()
{
    // The editor runs its own event loop, in which a timer tick would put refresh calls on the
    // connection the editor is using. Both ways out of this method start the timer again.
    Timer_Refresh->stop();
    try {
        applyHostText();
        serviceClient->connect(true);
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
        Timer_Refresh->start(refreshInterval);
        return;
    }
    A_SchedulerEditor->setEnabled(false);
    try {
        TRemoteSechdulerConnector connector(serviceClient.get());
        // Creates the editor's node on first use. The context goes back to the root at once, while
        // the node pointer stays with the editor, whose settings are thus saved with the rest by
        // writeSettings.
        TGConfigurationContainer* node = ccf->setContext(EditorNode, true);
        ccf->setContext(QString(), false);
        TSchedulerEditor::Execute(this, &connector, node);
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
    // Still uses the editor's connection, and enables the editor action again if the service
    // answers.
    refreshStatus();
    serviceClient->disconnect();
    Timer_Refresh->start(refreshInterval);
}

void TServiceManagerMainWindow::trayIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        // A single click only brings an already visible window to the front; showing a hidden one
        // takes the double click.
        if (isVisible()) {
            raise();
            activateWindow();
        }
        break;
    case QSystemTrayIcon::DoubleClick:
        show();
        raise();
        activateWindow();
        break;
    case QSystemTrayIcon::Context:
        raise();
        activateWindow();
        PM_Tray->popup(QCursor::pos());
        break;
    default:
        break;
    }
}

void TServiceManagerMainWindow::closeEvent(QCloseEvent* event)
{
    // With a tray the program lives on in its icon; without one a hidden
    // window could not be reached again.
    if (m_setup.trayAvailable) {
        event->ignore();
        hide();
        return;
    }
    event->accept();
    emit quitRequested();
}
