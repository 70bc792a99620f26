/*
 * Runs the touch-screen waiting station: it prompts for a card, listens through a reading thread
 * and opens the ordering form for the person the card belongs to. The thread's callback leads to
 * CteniKartyDokonceno, which either spends the read on a reconnect attempt or passes the key to
 * Show_Touchscreen. fDatabaseConnected carries a database failure over to the next read, and
 * fTouchscreen, set while an ordering form is open, turns a further card into a change of person.
 * The thread is started in FormShow and ended in FormHide, with the destructor as the fallback.
 */
#include "terminals/ui/F_TouchScreen_CekaniNaKartu.h"

#include "client/mainDM.h"
#include "client/settings/RefektaSettings.h"
#include "database/DBSecurity.h"
#include "database/DBUtils.h"
#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "domain/ordering/ui/F_Objednavani.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/Picture.h"
#include "frame/AAppMain.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataErrors.h"
#include "platform/os/Translation.h"
#include "platform/ui/DialogService.h"
#include "terminals/ui/RefektaCekaniNaKartuThread.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCursor>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>
#include <QThread>
#include <QTimer>

TTouchscreenOrdering::~TTouchscreenOrdering() = default;

namespace {

// Adapts the real ordering form to the small interface the station drives, and owns it, so
// releasing the handle also destroys the form.
class TOrderingFormHandle : public TTouchscreenOrdering {
public:
    explicit TOrderingFormHandle(std::unique_ptr<TObjednavaniForm> form)
        : m_form(std::move(form))
    {
    }
    int exec() override { return m_form->exec(); }
    void NactiOsobu(const QString& rc, const QString& osobniCislo, TDateTime datumNastupu) override
    {
        m_form->NactiOsobu(rc, osobniCislo, datumNastupu);
    }

private:
    std::unique_ptr<TObjednavaniForm> m_form;
};

// The factory is a function-local static reached by reference: it exists from the first call on,
// and setting it affects all stations of the process until it is replaced.
TTouchscreenOrderingFactory& orderingFactory()
{
    static TTouchscreenOrderingFactory factory;
    return factory;
}

// Kept the same way as the factory; an empty function tests as false, which selects the real sleep
// in ReconnectDB.
std::function<void(int)>& reconnectPause()
{
    static std::function<void(int)> seam;
    return seam;
}

// A factory that has been set takes precedence; otherwise the real form is built and wrapped. Both
// branches receive the same arguments in the same order, so a new parameter has to be added to
// both and to the factory type.
std::unique_ptr<TTouchscreenOrdering> createOrdering(QWidget* owner, TADOConnection* connection,
    TGConfigurationContainer* ccf, const QString& rc, const QString& osobniCislo, TDateTime datumNastupu,
    int inactivity, int rows, bool touch)
{
    if (orderingFactory())
        return orderingFactory()(owner, connection, ccf, rc, osobniCislo, datumNastupu, inactivity, rows, touch);
    return std::make_unique<TOrderingFormHandle>(TObjednavaniForm::CreateCustom(
        owner, connection, ccf, rc, osobniCislo, datumNastupu, inactivity, rows, touch));
}

// A function rather than a constant, so the translation is looked up at each use.
QString prompt()
{
    return _(QStringLiteral("Přiložte identifikační médium ke čtecí hlavě ..."));
}

} // namespace

// Builds two alternative full-window panels, the text screen and the picture screen, and leaves
// the picture hidden until FormShow chooses between them. The widgets and timers have Qt parents
// and are freed with the form. The timers are only connected here, not started.
TTouchScreen_CekaniNaKartu_Form::TTouchScreen_CekaniNaKartu_Form(QWidget* AOwner)
    : TAbstractDBForm(AOwner)
{
    setObjectName(QStringLiteral("TouchScreen_CekaniNaKartu_Form"));
    setWindowTitle(_(QStringLiteral("Refekta - Přiložte identifikační médium")));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);

    P_ObrazovkaVel = new QWidget(this);
    P_ObrazovkaVel->setObjectName(QStringLiteral("P_ObrazovkaVel"));
    auto* vel = new QVBoxLayout(P_ObrazovkaVel);
    LogoPanel = new QWidget(P_ObrazovkaVel);
    LogoPanel->setObjectName(QStringLiteral("LogoPanel"));
    auto* logo = new QHBoxLayout(LogoPanel);
    ILogo = new QLabel(LogoPanel);
    ILogo->setObjectName(QStringLiteral("ILogo"));
    logo->addWidget(ILogo);
    TopPanel = new QLabel(QStringLiteral("REFEKTA"), P_ObrazovkaVel);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setAlignment(Qt::AlignCenter);
    QFont big = TopPanel->font();
    big.setPointSize(36);
    big.setBold(true);
    TopPanel->setFont(big);
    MiddlePanel = new QWidget(P_ObrazovkaVel);
    MiddlePanel->setObjectName(QStringLiteral("MiddlePanel"));
    auto* middle = new QVBoxLayout(MiddlePanel);
    L_Chyba = new QLabel(MiddlePanel);
    L_Chyba->setObjectName(QStringLiteral("L_Chyba"));
    L_Chyba->setStyleSheet(QStringLiteral("color: red"));
    L_Chyba->setAlignment(Qt::AlignCenter);
    L_PrilozteKartu = new QLabel(prompt(), MiddlePanel);
    L_PrilozteKartu->setObjectName(QStringLiteral("L_PrilozteKartu"));
    L_PrilozteKartu->setAlignment(Qt::AlignCenter);
    L_PrilozteKartu->setWordWrap(true);
    QFont medium = L_PrilozteKartu->font();
    medium.setPointSize(24);
    L_PrilozteKartu->setFont(medium);
    middle->addStretch();
    middle->addWidget(L_Chyba);
    middle->addWidget(L_PrilozteKartu);
    middle->addStretch();
    BottomPanel = new QLabel(QStringLiteral("Zavřít - Alt+F4    "), P_ObrazovkaVel);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    BottomPanel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    vel->addWidget(LogoPanel);
    vel->addWidget(TopPanel);
    vel->addWidget(MiddlePanel, 1);
    vel->addWidget(BottomPanel);
    root->addWidget(P_ObrazovkaVel, 1);

    P_Obrazek = new QWidget(this);
    P_Obrazek->setObjectName(QStringLiteral("P_Obrazek"));
    auto* obr = new QVBoxLayout(P_Obrazek);
    obr->setContentsMargins(0, 0, 0, 0);
    I_Obrazek = new QLabel(P_Obrazek);
    I_Obrazek->setObjectName(QStringLiteral("I_Obrazek"));
    I_Obrazek->setScaledContents(true);
    L_ZpravaObrazek = new QLabel(P_Obrazek);
    L_ZpravaObrazek->setObjectName(QStringLiteral("L_ZpravaObrazek"));
    L_ZpravaObrazek->setAlignment(Qt::AlignCenter);
    // Both message labels share this font, as ShowMessageText writes the same text to each.
    L_ZpravaObrazek->setFont(medium);
    L_ZpravaObrazek->hide();
    obr->addWidget(I_Obrazek, 1);
    obr->addWidget(L_ZpravaObrazek);
    root->addWidget(P_Obrazek, 1);
    P_Obrazek->hide();

    UnloadDriverTimer = new QTimer(this);
    UnloadDriverTimer->setObjectName(QStringLiteral("UnloadDriverTimer"));
    connect(UnloadDriverTimer, &QTimer::timeout, this, &TTouchScreen_CekaniNaKartu_Form::UnloadDriverTimerTimer);
    InfoTimer = new QTimer(this);
    InfoTimer->setObjectName(QStringLiteral("InfoTimer"));
    // The timer is not single-shot, so InfoTimerTimer has to stop it after the first tick.
    InfoTimer->setInterval(InfoTime);
    connect(InfoTimer, &QTimer::timeout, this, &TTouchScreen_CekaniNaKartu_Form::InfoTimerTimer);
}

// Ends the thread if FormHide has not done so, for example when FormShow threw after starting it.
// The wait matters because the read callback holds a pointer to this form. The destructor must
// stay in this file, since the header only forward-declares the thread type that the unique_ptr
// deletes.
TTouchScreen_CekaniNaKartu_Form::~TTouchScreen_CekaniNaKartu_Form()
{
    ZapisTouchscreenDebug(QStringLiteral("Cekani na kartu - Destroy"));
    if (fReadingThread) {
        fReadingThread->Terminate();
        fReadingThread->wait();
        fReadingThread.reset();
    }
}

void TTouchScreen_CekaniNaKartu_Form::SetOrderingFactory(TTouchscreenOrderingFactory factory)
{
    orderingFactory() = std::move(factory);
}

void TTouchScreen_CekaniNaKartu_Form::SetReconnectPauseSeam(std::function<void(int)> seam)
{
    reconnectPause() = std::move(seam);
}

void TTouchScreen_CekaniNaKartu_Form::Execute(QWidget* AOwner)
{
    auto form = std::make_unique<TTouchScreen_CekaniNaKartu_Form>(AOwner);
    form->exec();
    ZapisTouchscreenDebug(QStringLiteral("Cekani na kartu - bude Free"));
    // Destroyed explicitly so that the form is gone, and its own log entry written, before the
    // function returns.
    form.reset();
}

// FormShow runs once per real showing. Spontaneous events, which come from the window system, for
// instance when a minimised window is restored, are ignored, and m_shown pairs the call with
// FormHide.
void TTouchScreen_CekaniNaKartu_Form::showEvent(QShowEvent* event)
{
    TAbstractDBForm::showEvent(event);
    if (!event->spontaneous() && !m_shown) {
        m_shown = true;
        try {
            FormShow();
        } catch (...) {
            // The station does not open without its reader.
            m_shown = false;
            // Closing is queued to the event loop instead of being done inside the show event.
            // With the form as context object, the call is dropped if the form is destroyed first.
            QTimer::singleShot(0, this, [this] { done(mrCancel); });
            throw;
        }
    }
}

void TTouchScreen_CekaniNaKartu_Form::hideEvent(QHideEvent* event)
{
    TAbstractDBForm::hideEvent(event);
    if (!event->spontaneous() && m_shown) {
        m_shown = false;
        FormHide();
    }
}

// Prepares one showing: the driver timer, the reading thread, the state flags and the choice of
// screen. Without a data module it throws before anything is started, and showEvent then cancels
// the form.
void TTouchScreen_CekaniNaKartu_Form::FormShow()
{
    ZapisTouchscreenDebug(QStringLiteral("Cekani na kartu - FormShow"));
    TMainDataModule* dm = MainDM();
    if (!dm)
        throw Exception(QStringLiteral("Databáze není připojena!"));
    const int reload = dm->settings->TouchscreenReloadDriverTime();
    // The setting is in seconds and the timer in milliseconds: 30 gives 30000. Zero or a negative
    // value gives 0 and leaves the timer stopped, since a running timer with interval 0 would fire
    // continuously.
    UnloadDriverTimer->setInterval(qMax(0, reload) * 1000);
    if (reload > 0)
        UnloadDriverTimer->start();
    else
        UnloadDriverTimer->stop();
    fReadingThread = std::make_unique<TCekaniNaKartuThread>(
        this, true, dm->Connection.get(), dm->settings->kodTerminaluProNacitaniKoduIDMedia());
    // The callback is assigned before the thread starts, so the first read already finds it.
    fReadingThread->OnRead = [this](const QString& key) { CteniKartyDokonceno(key); };
    fReadingThread->start();
    fTouchscreen = nullptr;
    fDatabaseConnected = true;
    fUdrzbaSystemu = false;
    TPicture picture;
    try {
        dm->settings->NactiObrazekProTouchscreen(&picture);
    } catch (const std::exception&) {
        // The picture is optional: if loading fails, it is treated as empty and the text screen is
        // shown.
        picture.clear();
    }
    if (!picture.isEmpty()) {
        I_Obrazek->setPixmap(QPixmap::fromImage(picture.image()));
        P_ObrazovkaVel->hide();
        P_Obrazek->show();
    } else {
        I_Obrazek->clear();
        P_ObrazovkaVel->show();
        P_Obrazek->hide();
    }
    // Without a window manager the maximised state alone does nothing.
    if (QScreen* s = screen())
        setGeometry(s->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
}

// Writes the text to the labels of both screens, so it does not matter here which one is showing.
// naObrazku decides only whether the label under the picture is visible; the text screen shows the
// message either way. With spustitInfoTimer the prompt returns after InfoTime, that is 3 seconds.
void TTouchScreen_CekaniNaKartu_Form::ShowMessageText(const QString& text, bool naObrazku, bool spustitInfoTimer)
{
    L_PrilozteKartu->setText(text);
    L_ZpravaObrazek->setText(text);
    L_ZpravaObrazek->setVisible(naObrazku);
    // Lets the label repaint before the caller goes on to work that blocks the event loop. User
    // input stays queued, but timers and posted events can still run here.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Starting a running timer restarts it, so a second message gets its full time.
    if (spustitInfoTimer)
        InfoTimer->start();
}

void TTouchScreen_CekaniNaKartu_Form::ShowPrompt()
{
    ShowMessageText(prompt(), false, false);
}

void TTouchScreen_CekaniNaKartu_Form::InfoTimerTimer()
{
    InfoTimer->stop();
    ShowPrompt();
}

void TTouchScreen_CekaniNaKartu_Form::UnloadDriverTimerTimer()
{
    // There is no thread before FormShow or after FormHide, so a tick without one does nothing.
    if (fReadingThread)
        fReadingThread->UnloadDriver();
}

// Entry point for a finished read. While the database is down, any read, even one with an empty
// key, is used for a reconnect attempt and its key is dropped, so the card has to be presented
// again afterwards. With a working connection an empty key is ignored.
void TTouchScreen_CekaniNaKartu_Form::CteniKartyDokonceno(const QString& keyId)
{
    TMainDataModule* dm = MainDM();
    if (!dm || !dm->Connection->Connected()) {
        ZapisTouchscreenDebug(QStringLiteral("Databaze neni connected"));
        // Only ever cleared here; ReconnectDB sets it again. It can also be false while the
        // connection still reports itself open, after a query failed in Show_Touchscreen.
        fDatabaseConnected = false;
    }
    if (!fDatabaseConnected) {
        ReconnectDB();
    } else if (!keyId.isEmpty()) {
        ZapisTouchscreenDebug(QStringLiteral("Zobrazuji touchscreen, cislo karty: ") + keyId);
        Show_Touchscreen(keyId);
        ZapisTouchscreenDebug(QStringLiteral("Zobrazeni touchscreenu - konec "));
    }
}

// Makes a single attempt: message, pause, close, open, maintenance check. There is no loop; a
// failure leaves fDatabaseConnected false, and the next read tries again.
void TTouchScreen_CekaniNaKartu_Form::ReconnectDB()
{
    ZapisTouchscreenDebug(QStringLiteral("ReconnectDB"));
    // The flag comes from the previous attempt. The first attempt during maintenance therefore
    // reports a missing connection, finds the unfinished restructuring and sets the flag; the
    // second one reports maintenance.
    if (fUdrzbaSystemu)
        ShowMessageText(_(QStringLiteral("Probíhá údržba systému!")), false, false);
    else
        ShowMessageText(_(QStringLiteral("Databáze není připojena!")), true, false);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The pause blocks this thread for 2 seconds and so spaces out repeated attempts.
    if (reconnectPause())
        reconnectPause()(ReconnectPauseMs);
    else
        QThread::msleep(ReconnectPauseMs);
    TMainDataModule* dm = MainDM();
    if (!dm)
        return;
    try {
        ZapisTouchscreenDebug(QStringLiteral("Provedu Connection.Close"));
        // Closed first because the connection may still count as open although a query on it has
        // failed.
        dm->Connection->Close();
        ZapisTouchscreenDebug(QStringLiteral("Provedu Connection.Open"));
        dm->Connection->Open();
        fDatabaseConnected = true;
        ZapisTouchscreenDebug(QStringLiteral("Připojení k databazi obnoveno"));
        QString applications;
        // A database that opens but is still being restructured must not be used. The connection
        // is closed again and the exception goes to the handler below, which takes back the
        // fDatabaseConnected set above; its text is not displayed.
        if (IsRestructuringUncompleted(*dm->Connection, applications)) {
            fUdrzbaSystemu = true;
            dm->Connection->Close();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            throw Exception(_(QStringLiteral("Připojení k databázi nelze obnovit, probíhá údržba systému!")));
        }
        fUdrzbaSystemu = false;
        dm->addRecordToLog(_(QStringLiteral("Obnoveno připojení k databázi")), QStringLiteral("Touchscreen"), QString());
        ZapisTouchscreenDebug(QStringLiteral("Zapsano info do logu - připojení k databazi obnoveno"));
        ShowPrompt();
    } catch (const std::exception&) {
        // Also reached when the maintenance check or the log entry fails, so the connection counts
        // as restored only once all steps have succeeded.
        fDatabaseConnected = false;
    }
}

// Finds the person for the card, then either switches the open ordering form to him or opens a new
// one. It can be entered again while form->exec() below runs its own event loop; fTouchscreen is
// what tells the two cases apart.
void TTouchScreen_CekaniNaKartu_Form::Show_Touchscreen(const QString& keyId)
{
    // Moves the mouse pointer to the window's lower right corner, away from the text.
    QCursor::setPos(mapToGlobal(QPoint(width(), height())));
    TMainDataModule* dm = MainDM();
    if (!dm)
        return;
    const bool kod2 = dm->settings->pouzivatProNacitaniKodMedia2();
    try {
        QString rc, osobniCislo;
        TDateTime datumNastupu = 0;
        if (fTouchscreen) {
            ZapisTouchscreenDebug(QStringLiteral("Zmena přihlášené osoby"));
            // A card that belongs to nobody changes nothing here: the open form keeps its current
            // person and no message appears.
            if (dm->findWorkingRelationAccordingToIDMedium(keyId, rc, osobniCislo, datumNastupu, kod2))
                fTouchscreen->NactiOsobu(rc, osobniCislo, datumNastupu);
        } else {
            ShowMessageText(_(QStringLiteral("Probíhá přihlášení uživatele ...")), true, false);
            if (dm->findWorkingRelationAccordingToIDMedium(keyId, rc, osobniCislo, datumNastupu, kod2)) {
                ZapisTouchscreenDebug(QStringLiteral("Zobrazeni touchscreenu"));
                // Without user settings the ordering form gets a null configuration container.
                TGConfigurationContainer* ccf = dm->security && dm->security->userSettingCCF
                    ? dm->security->userSettingCCF->setContext(QStringLiteral("\\TouchScreen"), true)
                    : nullptr;
                QWidget* owner = FrameMainWindow() ? static_cast<QWidget*>(FrameMainWindow()) : this;
                std::unique_ptr<TTouchscreenOrdering> form = createOrdering(owner, dm->Connection.get(), ccf, rc,
                    osobniCislo, datumNastupu, dm->settings->inactivityTime_TouchScreen(),
                    dm->settings->typVyskyRadku_TouchScreen(), true);
                // Has to be set before exec, because cards read during the modal loop are routed
                // by this pointer.
                fTouchscreen = form.get();
                // Clears the pointer even when exec throws. Locals are destroyed in reverse order,
                // so this guard runs before the form itself is freed and the pointer does not
                // outlive it.
                struct TClear {
                    TTouchScreen_CekaniNaKartu_Form* f;
                    ~TClear() { f->fTouchscreen = nullptr; }
                } clear { this };
                form->exec();
                form.reset();
                fTouchscreen = nullptr;
                ShowPrompt();
            } else {
                ShowMessageText(_(QStringLiteral("Karta není přiřazena žádné osobě!")), true, true);
            }
        }
    } catch (const EADOError&) {
        // A database error is not shown; it only makes the next read go to ReconnectDB. Other
        // exceptions are displayed below for 3 seconds, and the connection is kept.
        fDatabaseConnected = false;
    } catch (const std::exception& e) {
        ShowMessageText(QString::fromUtf8(e.what()), false, true);
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Shuts the reader down before the form goes away. The message is painted first because wait
// blocks until the thread has finished, and the driver timer is stopped before the thread it calls
// is released. A later showing creates a new thread in FormShow.
void TTouchScreen_CekaniNaKartu_Form::FormHide()
{
    ZapisTouchscreenDebug(QStringLiteral("Cekani na kartu - FormHide - cekani na ukonceni komunikace se cteckou"));
    ShowMessageText(_(QStringLiteral("Čekejte na ukončení komunikace se čtečkou ...")), true, false);
    UnloadDriverTimer->stop();
    if (fReadingThread) {
        fReadingThread->Terminate();
        fReadingThread->wait();
        fReadingThread.reset();
    }
    ZapisTouchscreenDebug(QStringLiteral("Cekani na kartu - FormHide - ukoncena komunikace se cteckou"));
    setResult(mrClose);
}
