/*
 * Lets the user edit a Skalda terminal's parameters on one tab and send maintenance commands to
 * the terminal from the other. The constructor parses the text into params and fill() copies it to
 * the widgets; readBack() copies the widgets back before an exchange and before OK closes the
 * window. A command therefore goes to the address and port on screen, even if they are not
 * confirmed yet. Each command opens and closes its own connection through TExchange, and the
 * handlers run inside guarded(), which turns exceptions into messages.
 */
#include "drivers/skalda-editor/mainWin.h"

#include "database/DatabaseConnectionParameters.h"
#include "drivers/skalda-editor/F_Screenshot.h"
#include "drivers/skalda/SkaldaTerminalAPI.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ui/GMessags.h"
#include "foundation/ui/GProgress.h"
#include "platform/os/OsEnvironment.h"
#include "platform/os/Translation.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace skaldape {

namespace {

// One value for the whole process. Empty means no override, and databaseConnectionString() then
// uses OsProgramFolder().
QString& programFolderOverride()
{
    static QString folder;
    return folder;
}

// The driver object of one maintenance exchange, connected to the address
// and port of the edited parameters; the connection ends with it.
class TExchange {
public:
    // Takes the address and port from window->params, so the caller has to run readBack() first.
    TExchange(TMainWindow* window)
        : m_splash(TSplashWindow::CreateSplashWindow(window, _(TMainWindow::SendingText), false, false, true))
    {
        m_splash->show();
        try {
            m_api = std::static_pointer_cast<TSkaldaTerminalAPI>(TAbstractTerminalAPI::Create<TSkaldaTerminalAPI>(
                window->E_KodTerminalu->text(), ktOrderTerminal, 1, window->params.GetParamsText()));
            m_api->beginCommunication(8, QString());
        } catch (...) {
            // The destructor does not run for an object whose constructor throws, so the splash
            // window and a half-open connection are cleaned up here before the exception goes on.
            finish();
            throw;
        }
    }
    ~TExchange() { finish(); }
    // The reference is valid only as long as the exchange lives.
    TSkaldaTerminalAPI& api() { return *m_api; }

private:
    // Ends the communication before releasing the driver, then removes the splash window. It also
    // runs from the destructor, possibly while another exception is on its way, so a failure of
    // endCommunication() must not get out.
    void finish()
    {
        // Empty when creating the driver failed. If only beginCommunication() failed, the pointer
        // is already set and endCommunication() is still called.
        if (m_api) {
            try {
                m_api->endCommunication();
            } catch (...) {
                // The exchange's own failure is the one the user sees.
            }
            m_api.reset();
        }
        delete m_splash;
        m_splash = nullptr;
    }
    TSplashWindow* m_splash;
    std::shared_ptr<TSkaldaTerminalAPI> m_api;
};

} // namespace

TMainWindow::TMainWindow(const QString& paramsText)
    : TAbstractForm(nullptr)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Editor parametrů terminálu Skalda"));
    // Asks for a title bar without a close button, so the window is left through OK, Storno or the
    // Escape key.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    params.SetParams(paramsText);

    auto* main = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    main->addWidget(PageControl);

    auto* settings = new QWidget(PageControl);
    settings->setObjectName(QStringLiteral("TS_Nastaveni"));
    auto* form = new QFormLayout(settings);
    CB_TypeCode = new QComboBox(settings);
    CB_TypeCode->setObjectName(QStringLiteral("CB_TypeCode"));
    // These texts are the stored values: fill() searches for them and readBack() saves the chosen
    // one, so renaming an item changes the parameters.
    CB_TypeCode->addItems({ QStringLiteral("OFFLINE"), QStringLiteral("ONLINE") });
    form->addRow(QStringLiteral("Typ terminálu"), CB_TypeCode);
    E_IPAddress = new QLineEdit(settings);
    E_IPAddress->setObjectName(QStringLiteral("E_IPAddress"));
    form->addRow(QStringLiteral("IP Adresa"), E_IPAddress);
    E_Port = new QLineEdit(settings);
    E_Port->setObjectName(QStringLiteral("E_Port"));
    form->addRow(QStringLiteral("Port"), E_Port);
    CB_DefaultScreen = new QComboBox(settings);
    CB_DefaultScreen->setObjectName(QStringLiteral("CB_DefaultScreen"));
    // Here the position is stored, not the text: Refekta is saved as 2. Reordering the items would
    // change the meaning of parameters already saved.
    CB_DefaultScreen->addItems({ QStringLiteral("Naposledy použitá"), QStringLiteral("KORVA"),
        QStringLiteral("Refekta"), QStringLiteral("Fabro") });
    form->addRow(QStringLiteral("Výchozí obrazovka"), CB_DefaultScreen);
    CB_ProvestVyuctovani
        = new QCheckBox(QStringLiteral("Provést vyúčtování po objednání a zrušení objednávky"), settings);
    CB_ProvestVyuctovani->setObjectName(QStringLiteral("CB_ProvestVyuctovani"));
    form->addRow(CB_ProvestVyuctovani);
    auto* logout = new QHBoxLayout;
    SE_AutomaticLogout = new QSpinBox(settings);
    SE_AutomaticLogout->setObjectName(QStringLiteral("SE_AutomaticLogout"));
    // The spin box clamps to this range: a stored 5000 would show as 3600, and readBack() would
    // then save 3600.
    SE_AutomaticLogout->setRange(0, 3600);
    logout->addWidget(SE_AutomaticLogout);
    logout->addWidget(new QLabel(QStringLiteral("sekund (0 = neodhlašovat)"), settings));
    logout->addStretch();
    form->addRow(QStringLiteral("Doba pro automatické odhlášení"), logout);
    PageControl->addTab(settings, QStringLiteral("Nastavení"));

    auto* maintenance = new QWidget(PageControl);
    maintenance->setObjectName(QStringLiteral("TS_Udrzba"));
    auto* grid = new QGridLayout(maintenance);
    B_Connection = new QPushButton(QStringLiteral("Nastavit connection"), maintenance);
    B_Connection->setObjectName(QStringLiteral("B_Connection"));
    grid->addWidget(B_Connection, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Nastaví řetězec připojení k databázi"), maintenance), 0, 1, 1, 2);
    B_Terminal = new QPushButton(QStringLiteral("Nastavit kód terminálu"), maintenance);
    B_Terminal->setObjectName(QStringLiteral("B_Terminal"));
    grid->addWidget(B_Terminal, 1, 0);
    E_KodTerminalu = new QLineEdit(maintenance);
    E_KodTerminalu->setObjectName(QStringLiteral("E_KodTerminalu"));
    grid->addWidget(E_KodTerminalu, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Nastaví kód refekty terminálu na zadaný text"), maintenance), 1, 2);
    B_Screenshot = new QPushButton(QStringLiteral("Screenshot"), maintenance);
    B_Screenshot->setObjectName(QStringLiteral("B_Screenshot"));
    grid->addWidget(B_Screenshot, 2, 0);
    CB_Prikaz = new QComboBox(maintenance);
    CB_Prikaz->setObjectName(QStringLiteral("CB_Prikaz"));
    // Any command can be typed in; the single item is only a ready-made choice.
    CB_Prikaz->setEditable(true);
    CB_Prikaz->addItem(QStringLiteral("Help"));
    grid->addWidget(CB_Prikaz, 3, 1);
    B_OdeslatPrikaz = new QPushButton(QStringLiteral("Odeslat příkaz"), maintenance);
    B_OdeslatPrikaz->setObjectName(QStringLiteral("B_OdeslatPrikaz"));
    grid->addWidget(B_OdeslatPrikaz, 3, 0);
    grid->addWidget(
        new QLabel(QStringLiteral("(Help zobrazí seznam všech příkazů podporovaných terminálem)"), maintenance), 4, 1,
        1, 2);
    grid->setRowStretch(5, 1);
    PageControl->addTab(maintenance, QStringLiteral("Údržba"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    B_OK = new QPushButton(QStringLiteral("&OK"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setDefault(true);
    B_Storno = new QPushButton(QStringLiteral("&Storno"), this);
    B_Storno->setObjectName(QStringLiteral("B_Storno"));
    buttons->addWidget(B_OK);
    buttons->addWidget(B_Storno);
    main->addLayout(buttons);

    connect(B_Connection, &QPushButton::clicked, this, [this] { guarded([this] { B_ConnectionClick(); }); });
    connect(B_Terminal, &QPushButton::clicked, this, [this] { guarded([this] { B_TerminalClick(); }); });
    connect(B_Screenshot, &QPushButton::clicked, this, [this] { guarded([this] { B_ScreenshotClick(); }); });
    connect(B_OdeslatPrikaz, &QPushButton::clicked, this, [this] { guarded([this] { B_OdeslatPrikazClick(); }); });
    connect(B_OK, &QPushButton::clicked, this, [this] { guarded([this] { B_OKClick(); }); });
    connect(B_Storno, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because it writes to the widgets created above.
    fill();
}

TMainWindow::~TMainWindow() = default;

void TMainWindow::fill()
{
    // The default type "OT" is neither item: the list then shows no choice.
    CB_TypeCode->setCurrentIndex(CB_TypeCode->findText(params.TypeCode));
    E_IPAddress->setText(params.IPAddress);
    E_Port->setText(QString::number(params.Port));
    SE_AutomaticLogout->setValue(params.AutomaticLogout);
    CB_DefaultScreen->setCurrentIndex(params.DefaultScreen);
    CB_ProvestVyuctovani->setChecked(params.ProvestVyuctovani);
}

void TMainWindow::readBack()
{
    // Converted before the first assignment: if the port is not a number, this raises and params
    // keeps all its old values.
    const int port = StrToInt(E_Port->text());
    // No choice is stored as an empty type code, so after this call params no longer holds a type
    // that the list could not show.
    params.TypeCode = CB_TypeCode->currentIndex() < 0 ? QString() : CB_TypeCode->currentText();
    params.IPAddress = E_IPAddress->text();
    params.Port = port;
    params.AutomaticLogout = SE_AutomaticLogout->value();
    params.DefaultScreen = CB_DefaultScreen->currentIndex();
    params.ProvestVyuctovani = CB_ProvestVyuctovani->isChecked();
}

// Keeps exceptions from leaving a slot and passing through Qt's event loop. After the message the
// window stays open with its input, so the user can correct it and try again.
void TMainWindow::guarded(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        ShowExceptionMessage(e);
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
}

// Returns the terminal's answer; connection failures and a bad port are raised to the caller.
// showAnswer only decides whether the answer is also displayed.
QString TMainWindow::sendCommand(const QString& command, bool showAnswer)
{
    readBack();
    QString answer;
    {
        // The inner block closes the connection and removes the splash window before the answer is
        // shown, so neither lasts while the user reads the message.
        TExchange exchange(this);
        answer = exchange.api().sendCommand(command);
    }
    // An "ERR" answer is the terminal's word, shown like any other.
    if (showAnswer)
        InfoMsg(_(SentText) + answer);
    return answer;
}

void TMainWindow::setProgramFolderForTests(const QString& folder)
{
    programFolderOverride() = folder;
}

QString TMainWindow::databaseConnectionString()
{
    const QString folder = programFolderOverride().isEmpty() ? OsProgramFolder() : programFolderOverride();
    TGContainerPtr ccf = TGConfigurationContainer::Create();
    try {
        ccf->loadFromFile(QDir(folder).filePath(QStringLiteral("REFEKTA.CCF")));
    } catch (const Exception& e) {
        // Names the configuration file as the problem and carries the original error along as the
        // inner one.
        Exception failure(_(CcfErrorText));
        failure.setInner(e);
        throw failure;
    }
    TGConfigurationContainer* database = ccf->setContext(QStringLiteral("\\Database"), true);
    return TDatabaseConnectionParameters::Create(database, QString(), dcrtNone)->connectionString();
}

void TMainWindow::B_ConnectionClick()
{
    // Read first: a missing file sends nothing.
    const QString connection = databaseConnectionString();
    // Two separate exchanges in a fixed order: the new value first, then the restart command. If
    // the first one raises, the second is not sent, but an "ERR" answer does not stop it.
    sendCommand(QStringLiteral("SetConnection ") + connection, true);
    sendCommand(QStringLiteral("ExitAndReload"), false);
}

void TMainWindow::B_TerminalClick()
{
    sendCommand(QStringLiteral("SetTerminal R ") + E_KodTerminalu->text(), true);
    // Sent without showing its answer, so the user sees one message for the whole action.
    sendCommand(QStringLiteral("ExitAndReload"), false);
}

void TMainWindow::B_OdeslatPrikazClick()
{
    sendCommand(CB_Prikaz->currentText(), true);
}

void TMainWindow::B_ScreenshotClick()
{
    // sendCommand() is not used here because the answer is binary, so the widgets have to be read
    // back explicitly.
    readBack();
    std::unique_ptr<QBuffer> picture;
    {
        // The exchange ends with this block, before the modal window opens. The picture is
        // declared outside it and owns its data, so it outlasts the connection.
        TExchange exchange(this);
        picture = exchange.api().sendCommandBinary(QStringLiteral("Screenshot"));
    }
    TImageForm::ShowImageFromStream(this, picture.get());
}

void TMainWindow::B_OKClick()
{
    // A bad port raises here, accept() is not reached and the window stays open.
    readBack();
    accept();
}

} // namespace skaldape
