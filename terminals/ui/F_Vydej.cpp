/*
 * Runs the full-screen window where presented cards turn into dispensed meals. A reading thread,
 * started when the window is shown and joined when it is hidden, posts each key to the window's
 * thread, which checks it, finds the person and passes the open orders to the list box. A
 * one-second timer rebuilds the list and the order query once the list box's next change time has
 * come. Reads and timer ticks arrive through one thread's event loop, so they share the query
 * without a lock.
 */
#include "terminals/ui/F_Vydej.h"

#include "client/mainDM.h"
#include "client/settings/RefektaSettings.h"
#include "database/DBUtils.h"
#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "domain/accounting/ReadQuery.h"
#include "domain/ordering/ui/ATouchscreenDialog.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/DialogService.h"
#include "terminals/ui/F_Vydej_Pauza.h"
#include "terminals/ui/RefektaCekaniNaKartuThread.h"
#include "terminals/ui/VydejTouchListBox.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include <cmath>

namespace {

constexpr TColor kBlack = RGBColor(0, 0, 0);
constexpr TColor kWhite = RGBColor(255, 255, 255);

// A TDateTime counts days in a double. Comparing whole milliseconds keeps rounding noise out of
// the result: half a day, 0.5, gives 43200000.
qint64 msOf(TDateTime value)
{
    return std::llround(value * 86400000.0);
}

QString ukoncovani()
{
    return _(QStringLiteral("Probíhá ukončení komunikace se čtečkou ..."));
}

} // namespace

// ---------------------------------------------------------------- parameters

void TVydejParams::NastavVychoziNastaveni()
{
    // Also the first step of each load, so a load that finds no row leaves these values and not
    // those of an earlier one.
    ZobrazitJmenoOsoby = true;
    ZobrazitNazevJidla = true;
    SirkaSloupceJmeno = 3;
    VelikostFontuCislo = 0;
    VelikostFontuText = 0;
    PocetRadku = 3;
    MinimalniDobaMeziStravniky = 0;
    MinimalniDobaZobrazeni = 10;
}

void TVydejParams::NactiNastaveni(TADOConnection* Connection, const QString& VydejniMisto)
{
    NastavVychoziNastaveni();
    if (VydejniMisto.isEmpty())
        return;
    auto q = OpenReadOnlyQuery(Connection,
        QStringLiteral("SELECT ZobrazitJmeno, ZobrazitPopisJidla, SirkaSloupcePopis, PocetRadku, "
                       "MinDobaMeziStravniky, MinimalniDobaZobrazeni FROM VydejniMisto WHERE Kod = :kod"),
        { { "kod", VydejniMisto } });
    if (q->Eof())
        return;
    // Only a stored 1 switches a column on. The two font sizes are not in the query and keep their
    // defaults.
    ZobrazitJmenoOsoby = q->FieldByName(QStringLiteral("ZobrazitJmeno")).AsInteger() == 1;
    ZobrazitNazevJidla = q->FieldByName(QStringLiteral("ZobrazitPopisJidla")).AsInteger() == 1;
    SirkaSloupceJmeno = q->FieldByName(QStringLiteral("SirkaSloupcePopis")).AsInteger();
    PocetRadku = q->FieldByName(QStringLiteral("PocetRadku")).AsInteger();
    MinimalniDobaMeziStravniky = q->FieldByName(QStringLiteral("MinDobaMeziStravniky")).AsInteger();
    MinimalniDobaZobrazeni = q->FieldByName(QStringLiteral("MinimalniDobaZobrazeni")).AsInteger();
}

// ---------------------------------------------------------------- window

TVydejForm::TVydejForm(QWidget* AOwner, const QString& KodTerminalu)
    : TAbstractDBForm(AOwner)
    , fKodTerminalu(KodTerminalu)
    , fParams(std::make_unique<TVydejParams>())
{
    setObjectName(QStringLiteral("VydejForm"));
    setWindowTitle(_(QStringLiteral("Refekta - výdej")));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setCursor(Qt::BlankCursor);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(15, 15, 15, 15);

    TMainDataModule* dm = MainDM();
    if (!dm || !dm->Connection)
        throw Exception(_(QStringLiteral("Databáze není připojena!")));
    TADOConnection* connection = dm->Connection.get();

    fCasPoslednihoZaznamu = 0;
    // Loaded before the list box exists, since its column width, visible columns and row count are
    // copied from here.
    fParams->NactiNastaveni(connection, dm->settings->VydejniMisto());
    ZapisTouchscreenDebug(QStringLiteral("Vydej - Create"));

    P_Vydej = new QWidget(this);
    P_Vydej->setObjectName(QStringLiteral("P_Vydej"));
    auto* vydej = new QVBoxLayout(P_Vydej);
    vydej->setContentsMargins(0, 0, 0, 0);
    fListBox = new TVydejTouchListBox(P_Vydej, connection);
    fListBox->SetScrollbarEnabled(false);
    QFont font = fListBox->font();
    font.setPointSize(45);
    fListBox->setFont(font);
    fListBox->Color = kBlack;
    fListBox->FontColor = kWhite;
    fListBox->SetSelectedFontColor(kWhite);
    fListBox->fSirkaSloupceJmeno = fParams->SirkaSloupceJmeno;
    fListBox->fZobrazitJmenoOsoby = fParams->ZobrazitJmenoOsoby;
    fListBox->fZobrazitNazevJidla = fParams->ZobrazitNazevJidla;
    fListBox->SetPocetRadku(fParams->PocetRadku);
    fListBox->setCursor(Qt::BlankCursor);
    fListBox->OnClick = [this](QObject*) { ListBoxClick(); };
    vydej->addWidget(fListBox);
    root->addWidget(P_Vydej, 1);

    P_Info = new QWidget(this);
    P_Info->setObjectName(QStringLiteral("P_Info"));
    auto* info = new QVBoxLayout(P_Info);
    L_Info = new QLabel(P_Info);
    L_Info->setObjectName(QStringLiteral("L_Info"));
    L_Info->setAlignment(Qt::AlignCenter);
    L_Info->setWordWrap(true);
    L_Info->setFont(TouchscreenFont(32, false));
    QPalette infoPal = L_Info->palette();
    infoPal.setColor(QPalette::WindowText, QColor(88, 111, 150));
    L_Info->setPalette(infoPal);
    info->addWidget(L_Info);
    root->addWidget(P_Info);
    P_Info->hide();

    Q_Objednavky = std::make_unique<TADOQuery>();
    Q_Objednavky->setConnection(connection);
    Q_Objednavky->LockType = ltReadOnly;
    Q_Objednavky->CursorLocation = clUseClient;

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(TimerInterval);
    connect(Timer, &QTimer::timeout, this, &TVydejForm::TimerTimer);

    // The first refresh needs both the list box and the query object. Its exception leaves the
    // constructor, and the timer is then not started.
    Refresh();
    Timer->start();
}

TVydejForm::~TVydejForm()
{
    ZapisTouchscreenDebug(QStringLiteral("Vydej - Destroy"));
    // When FormHide has run, the thread is gone already; otherwise it is joined here. Its
    // callbacks hold this window, so it must end before the members go.
    if (fReadingThread) {
        fReadingThread->Terminate();
        fReadingThread->wait();
        fReadingThread.reset();
    }
    fParams.reset();
}

void TVydejForm::Execute(QWidget* AOwner, const QString& KodTerminalu)
{
    auto form = std::make_unique<TVydejForm>(AOwner, KodTerminalu);
    form->exec();
    ZapisTouchscreenDebug(QStringLiteral("Vydej - bude Free"));
    form.reset();
}

void TVydejForm::Refresh()
{
    // The order matters: the query is built from the item ids that the list box has just prepared.
    fListBox->PripravListBox(fKodTerminalu);
    SestavDotazObjednavek();
}

void TVydejForm::SestavDotazObjednavek()
{
    // The ids are numbers, so they go straight into the text. Ids 12 and 15 give
    // "IDPolozkyJidelnicku IN (12,15)"; with none, "1 = 0" keeps the query valid but empty, where
    // "IN ()" would be a syntax error.
    QStringList ids;
    for (int id : fListBox->IdPolozek())
        ids << QString::number(id);
    Q_Objednavky->Close();
    Q_Objednavky->SQL().setText(
        QStringLiteral("SELECT * FROM ObjednaneJidlo WHERE DatumCasZruseni IS NULL AND IDPuvodnihoOdberu IS NULL AND "
                       "DatumCasVydani IS NULL AND DatumCasVlozeniNaBurzu IS NULL AND RC = :RC AND OsobniCislo = "
                       ":OsobniCislo AND DatumNastupu = :DatumNastupu AND %1 ORDER BY PoradiVydani")
            .arg(ids.isEmpty() ? QStringLiteral("1 = 0")
                               : QStringLiteral("IDPolozkyJidelnicku IN (%1)").arg(ids.join(QLatin1Char(',')))));
    Q_Objednavky->Parameters().ParamByName(QStringLiteral("DatumNastupu")).DataType = ftDateTime;
    FixUnknownParamTypes(*Q_Objednavky);
}

void TVydejForm::TimerTimer()
{
    // The prepared list holds until fCasNejblizsiZmeny; before that time a tick costs only this
    // comparison.
    if (msOf(Now()) < msOf(fListBox->fCasNejblizsiZmeny))
        return;
    try {
        Refresh();
    } catch (const std::exception& e) {
        // The next tick tries again; the counter sees why nothing is served.
        ZobrazChybu(QString::fromUtf8(e.what()));
    }
}

void TVydejForm::CteniKarty(const QString& keyId)
{
    if (keyId.isEmpty())
        return;
    const TDateTime ted = Now();
    // Cards that come too soon after the last recognised one are dropped without a message. With a
    // gap of 5 s and a card at 12:00:00, one at 12:00:03 is ignored and one at 12:00:05 passes; 0
    // turns the test off.
    if (fCasPoslednihoZaznamu != 0 && fParams->MinimalniDobaMeziStravniky > 0
        && msOf(ted) < msOf(fCasPoslednihoZaznamu) + qint64(fParams->MinimalniDobaMeziStravniky) * 1000)
        return;
    // Tested before the person is looked up, so a card that finds no room is dropped and does not
    // restart the gap.
    if (!fListBox->JeVolnaPozice(fParams->MinimalniDobaZobrazeni))
        return;
    TMainDataModule* dm = MainDM();
    if (!dm)
        return;
    try {
        QString rc, osobniCislo;
        TDateTime datumNastupu = 0;
        if (!dm->findWorkingRelationAccordingToIDMedium(
                keyId, rc, osobniCislo, datumNastupu, dm->settings->pouzivatProNacitaniKodMedia2())) {
            // An unknown card leaves fCasPoslednihoZaznamu as it was, so the next diner need not
            // wait.
            fListBox->PridejChybovouHlasku(_(QStringLiteral("NEPLATNÁ KARTA")));
            return;
        }
        // Set before the orders are read: a recognised person starts the gap even when the query
        // or the dispensing then fails.
        fCasPoslednihoZaznamu = ted;
        Q_Objednavky->Close();
        Q_Objednavky->Parameters().ParamByName(QStringLiteral("RC")).Value = rc;
        Q_Objednavky->Parameters().ParamByName(QStringLiteral("OsobniCislo")).Value = osobniCislo;
        // The parameter gets the day alone, so the time is cut off: 45000.75 becomes 45000.
        Q_Objednavky->Parameters().ParamByName(QStringLiteral("DatumNastupu")).Value
            = QDateTimeFromDateTime(std::floor(datumNastupu));
        Q_Objednavky->Open();
        // Closes the query on return and on exception alike, so the next card or refresh finds it
        // closed.
        struct TZavri {
            TADOQuery* q;
            ~TZavri() { q->Close(); }
        } zavri { Q_Objednavky.get() };
        fListBox->VydejObjednavky(rc, osobniCislo, datumNastupu, *Q_Objednavky, fKodTerminalu, keyId);
    } catch (const std::exception& e) {
        // A read that fails is told on the screen; the counter goes on.
        const QString text = QString::fromUtf8(e.what());
        ZapisTouchscreenDebug(QStringLiteral("Vydej - chyba pri cteni karty: ") + text);
        fListBox->PridejChybovouHlasku(text);
    }
}

void TVydejForm::ZobrazChybu(const QString& text)
{
    L_Info->setText(text);
    P_Info->setVisible(!text.isEmpty());
}

void TVydejForm::ListBoxClick()
{
    // Any result other than mrClose returns to dispensing. The message is set before done, because
    // done hides the window and FormHide then blocks until the thread ends.
    if (TVydejPauzaDialog::Execute(this) == mrClose) {
        ZobrazChybu(ukoncovani());
        done(mrClose);
    }
}

void TVydejForm::showEvent(QShowEvent* event)
{
    TAbstractDBForm::showEvent(event);
    // Spontaneous events come from the window system, for example on restoring a minimised window,
    // and must not start a second thread. m_shown pairs each FormShow with one FormHide.
    if (!event->spontaneous() && !m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TVydejForm::hideEvent(QHideEvent* event)
{
    TAbstractDBForm::hideEvent(event);
    if (!event->spontaneous() && m_shown) {
        m_shown = false;
        FormHide();
    }
}

void TVydejForm::FormShow()
{
    ZapisTouchscreenDebug(QStringLiteral("Vydej - FormShow"));
    TMainDataModule* dm = MainDM();
    try {
        // Created suspended, so both callbacks are in place before the first read can use them.
        // The constructor reads the terminal row here and throws when it is missing or incomplete.
        fReadingThread = std::make_unique<TCekaniNaKartuThread>(
            this, true, dm->Connection.get(), dm->settings->kodTerminaluProNacitaniKoduIDMedia());
        fReadingThread->OnRead = [this](const QString& key) { CteniKarty(key); };
        fReadingThread->OnErrorChanged = [this](const QString& text) { ZobrazChybu(text); };
        fReadingThread->start();
    } catch (const std::exception& e) {
        // Without its reader the screen stays, telling why; a touch closes it.
        fReadingThread.reset();
        ZobrazChybu(QString::fromUtf8(e.what()));
    }
    fDatabaseConnected = true;
    // Without a window manager the maximised state alone does nothing.
    if (QScreen* s = screen())
        setGeometry(s->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TVydejForm::FormHide()
{
    ZapisTouchscreenDebug(QStringLiteral("Vydej - FormHide - cekani na ukonceni komunikace se cteckou"));
    ZobrazChybu(ukoncovani());
    // The wait below blocks this thread until the read in progress ends, so the message is painted
    // now. User input is left out to keep a touch from being handled while closing.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (fReadingThread) {
        if (!fReadingThread->Terminated())
            fReadingThread->Terminate();
        // The thread hands over its results by queued calls only, so waiting for it here cannot
        // deadlock. Calls still in the queue find the thread object gone and do nothing.
        fReadingThread->wait();
        fReadingThread.reset();
    }
    ZapisTouchscreenDebug(QStringLiteral("Vydej - FormHide - ukoncena komunikace se cteckou"));
    setResult(mrClose);
}
