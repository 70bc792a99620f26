/*
 * Reads card codes from a terminal and stores them as new rows of Karta, either in bulk from the
 * terminal's records or one by one from its reader. The bulk reading runs wholly on the main
 * thread, while the continuous one has a worker thread that talks to the driver and passes codes
 * back by blocking calls. Both meet in insertMedium, which refuses a known code, and both take the
 * terminal from checkedTerminal. Driver calls nest strictly: register, begin communication, read,
 * end communication, unregister, and failures unwind them in reverse. The form must outlive its
 * worker, so its destructor stops the worker before the controls go.
 */
#include "terminals/ui/F_NacteniKaretZTerminalu.h"

#include "database/DBUtils.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ui/F_StringListViewer.h"
#include "foundation/ui/GMessags.h"
#include "foundation/ui/GProgress.h"
#include "frame/ADModule.h"
#include "frame/BoundSQL.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"
#include "terminals/TerminalDriverInterface.h"

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace {

// Kept untranslated; the places that show it or pass it on as a source pass it through _() at the
// time of use.
const QString kSource = QStringLiteral("Načítání ID médií z terminálu");

// Gives the main data module by reference, so callers need no null checks; without a module or a
// connection it raises instead.
TAbstractDataModule& dataModule()
{
    TAbstractDataModule* dm = MainDataModule();
    if (!dm || !dm->Connection)
        throw Exception(QStringLiteral("Není připojena databáze."));
    return *dm;
}

// The driver's terminal, registered for the run and unregistered when it
// ends in every case.
class TRegisteredTerminal {
public:
    // When registerTerminal raises, the object was never constructed and its destructor does not
    // run, so no unregistering is tried with the -1 handle.
    TRegisteredTerminal(TTerminalDriverInterface& driver, const TCardReadingTerminal& t)
        : m_driver(driver)
    {
        m_handle = driver.registerTerminal(t.kod, TTerminalDriverInterface::getKindOfTerminalFromDBValue(t.kodUrceni),
            t.generateDaysAhead, t.parametry);
    }
    ~TRegisteredTerminal()
    {
        // A destructor may run while another exception unwinds the stack; one escaping from here
        // would end the program.
        try {
            m_driver.unRegisterTerminal(m_handle);
        } catch (...) {
        }
    }
    int handle() const { return m_handle; }

private:
    // Only referenced, so the driver has to outlive this object. A_NacistExecute declares the
    // driver first, and locals are destroyed in reverse order.
    TTerminalDriverInterface& m_driver;
    int m_handle = -1;
};

// One new medium; its ID is taken at the insert.
void insertMedium(
    TAbstractDataModule& dm, const QString& kod, const QString& oznaceni, TDateTime datum, const QString& source)
{
    // The time of day is cut off, so the purchase date is stored as midnight of that day.
    const QVariant porizeni = dm.Connection->bindValue(QDateTime(DateOf(datum), QTime(0, 0)), ftDateTime);
    InsertWithNextSerialNumber(*dm.Connection, QStringLiteral("Karta"), QStringLiteral("ID"), QString(), [&](int id) {
        // A known code would pass for a number taken meanwhile.
        ThrowWhenCardKnown(*dm.Connection, kod);
        // The code goes into both Kod and Kod2, and the medium starts with Blokovana 0.
        ExecuteSQL(dm,
            QStringLiteral("insert into Karta (Kod, Kod2, ID, OznaceniMedia, DatumPorizeni, Blokovana) values "
                           "(:Kod, :Kod2, :ID, :OznaceniMedia, :DatumPorizeni, 0)"),
            { { QStringLiteral("Kod"), kod }, { QStringLiteral("Kod2"), kod }, { QStringLiteral("ID"), id },
                { QStringLiteral("OznaceniMedia"), oznaceni }, { QStringLiteral("DatumPorizeni"), porizeni } },
            source, true);
    });
}

} // namespace

// Empty unless set, and run tests it before calling. It is static and read in the worker's thread,
// so it has to be set before a worker starts.
std::function<void(const QString& code)> TNacitacKaret::beforeHandOverSeam;

TNacitacKaret::TNacitacKaret(TNacteniKaretZTerminalu_Form* _nkForm, const QString& _kod, const QString& _parametry,
    const QString& _driverName, int _kind, int _generateDaysAhead)
    : nkForm(_nkForm)
    , kod(_kod)
    , parametry(_parametry)
    , driverName(_driverName)
    , kind(_kind)
    , generateDaysAhead(_generateDaysAhead)
{
    // The worker needs the string for beginCommunication but must not touch the main connection
    // itself. It is taken before start, and if dataModule raises, no thread has been started.
    m_connectionString = dataModule().Connection->ConnectionString();
    start();
}

TNacitacKaret::~TNacitacKaret()
{
    // The flag is looked at between reads, so the wait below can last as long as the driver call
    // under way.
    requestStop();
    // The worker may be handing a pass to the main thread, which this loop
    // serves; a plain wait would deadlock with it.
    QEventLoop loop;
    bool waiting = false;
    {
        // Checking m_ended and publishing the loop under one lock leaves no gap: either the worker
        // has already finished and no loop is needed, or it will find m_endLoop and quit it.
        std::lock_guard lock(m_endMutex);
        if (!m_ended) {
            m_endLoop = &loop;
            waiting = true;
        }
    }
    // User input is held back so that no click can start another action during the wait; the
    // worker's queued calls are still served.
    if (waiting)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    {
        // The worker posts its quit while holding this mutex, so getting the lock also means that
        // it is done with the pointer to the local loop.
        std::lock_guard lock(m_endMutex);
        m_endLoop = nullptr;
    }
    // The loop ends when the worker announces its end, which is slightly before the thread itself
    // finishes. Destroying a QThread that still runs is fatal, so the thread is joined here.
    wait();
}

// Runs the whole driver session in the worker's thread. Each nested try undoes one step, and
// whatever error gets out is shown in the dialog rather than leaving the thread, where nobody
// could catch it.
void TNacitacKaret::run()
{
    QString error;
    try {
        TTerminalDriverInterface driver(driverName);
        const int h = driver.registerTerminal(kod, TKindOfTerminal(kind), generateDaysAhead, parametry);
        try {
            driver.beginCommunication(h, 16, m_connectionString);
            try {
                while (!stopRequested()) {
                    // An empty code is handed over as well; storeReadMedium does not store it but
                    // still checks the label and the date.
                    const QString code = driver.readCurrentKeyID(h, 5000, false);
                    if (beforeHandOverSeam)
                        beforeHandOverSeam(code);
                    // The stop is asked for again on the main thread, when the pass runs.
                    QMetaObject::invokeMethod(
                        nkForm, [this, code] { nkForm->storeReadMedium(code, stopRequested()); },
                        Qt::BlockingQueuedConnection);
                }
            } catch (...) {
                // A second failure while closing is dropped, so that the operator sees the error
                // that ended the reading.
                try {
                    driver.endCommunication(h);
                } catch (...) {
                }
                throw;
            }
            // A failure here on the regular way out still reaches the handler below, which
            // unregisters the terminal before the error is reported.
            driver.endCommunication(h);
        } catch (...) {
            try {
                driver.unRegisterTerminal(h);
            } catch (...) {
            }
            throw;
        }
        driver.unRegisterTerminal(h);
    } catch (const std::exception& e) {
        error = ExceptionMessage(e);
    }
    // Without a word the operator would see a reading that no longer reads.
    if (!error.isEmpty())
        QMetaObject::invokeMethod(
            nkForm, [this, error] { nkForm->showReaderError(error); }, Qt::BlockingQueuedConnection);
    // Set after the last blocking call. Were it set earlier, the destructor could leave its loop
    // while the worker still waited for the main thread, and both would hang.
    std::lock_guard lock(m_endMutex);
    m_ended = true;
    // The quit is queued because the destructor may have published its loop without having entered
    // it yet; a direct quit would then be lost, as exec starts afresh.
    if (m_endLoop)
        QMetaObject::invokeMethod(m_endLoop, &QEventLoop::quit, Qt::QueuedConnection);
}

void ThrowWhenCardKnown(TADOConnection& connection, const QString& kod)
{
    TADOQuery known;
    known.setConnection(&connection);
    known.SQL().setText(QStringLiteral("select Kod from Karta where Kod = :Kod"));
    known.Parameters().ParamByName(QStringLiteral("Kod")).Value = kod;
    known.Open();
    if (!known.IsEmpty())
        throw Exception(Format(_(QStringLiteral("ID médium s kódem \"%s\" již v databázi je!")), { kod }));
}

TNacteniKaretZTerminalu_Form::TNacteniKaretZTerminalu_Form(QWidget* AOwner)
    : TAbstractDBForm(AOwner)
{
    setObjectName(QStringLiteral("NacteniKaretZTerminalu_Form"));
    setWindowTitle(_(kSource));
    auto* main = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    main->addLayout(grid);

    QL_Terminal = createDataSet<TADOQuery>(QStringLiteral("QL_Terminal"));
    QL_Terminal->CursorLocation = clUseClient;
    QL_Terminal->CursorType = ctStatic;
    QL_Terminal->LockType = ltReadOnly;
    QL_Terminal->SQL().setText(
        QStringLiteral("select kod, popis, driver, parametry, KodUrceni, generovatMaxDnuDopredu from Terminal "
                       "where KodUrceni in (3, 4) order by kod"));
    // Without a data module the query stays unconnected: FormShow then does not open it, and
    // checkedTerminal refuses to read.
    if (TAbstractDataModule* dm = MainDataModule())
        QL_Terminal->setConnection(dm->Connection.get());
    m_terminaly = std::make_unique<TDataSource>(QL_Terminal);

    grid->addWidget(new QLabel(_(QStringLiteral("Terminal")), this), 0, 0);
    DBLCB_Terminal = new TDBLookupComboBox(this);
    DBLCB_Terminal->setObjectName(QStringLiteral("DBLCB_Terminal"));
    DBLCB_Terminal->setListSource(m_terminaly.get());
    DBLCB_Terminal->setKeyField(QStringLiteral("kod"));
    // The list shows the description with the code, while KeyValue returns kod alone, which
    // checkedTerminal uses to locate the row.
    DBLCB_Terminal->setListField(QStringLiteral("popis;kod"));
    grid->addWidget(DBLCB_Terminal, 0, 1);

    grid->addWidget(new QLabel(_(QStringLiteral("Označení média číslovat od")), this), 1, 0);
    ME_OznaceniMedia = new QLineEdit(this);
    ME_OznaceniMedia->setObjectName(QStringLiteral("ME_OznaceniMedia"));
    grid->addWidget(ME_OznaceniMedia, 1, 1);

    grid->addWidget(new QLabel(_(QStringLiteral("Datum pořízení")), this), 2, 0);
    ME_DatumPorizeni = new QLineEdit(this);
    ME_DatumPorizeni->setObjectName(QStringLiteral("ME_DatumPorizeni"));
    ME_DatumPorizeni->setInputMask(EditMaskToInputMask(QStringLiteral("!99/99/9999;1; ")));
    ME_DatumPorizeni->setMaxLength(10);
    grid->addWidget(ME_DatumPorizeni, 2, 1);

    L_chyba = new QLabel(this);
    L_chyba->setObjectName(QStringLiteral("L_chyba"));
    // The reader's errors carry the driver's text: all of it is shown.
    L_chyba->setWordWrap(true);
    main->addWidget(L_chyba);

    // Adding the action to the form makes its shortcut work without a menu or a toolbar. An empty
    // key sequence leaves the action without a shortcut.
    auto action = [this](const char* name, const QString& caption, const QString& hint, const QKeySequence& key) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        if (!key.isEmpty())
            a->setShortcut(key);
        addAction(a);
        return a;
    };
    A_Nacist = action("A_Nacist", _(QStringLiteral("&Načíst")),
        _(QStringLiteral("Načíst seznam identifikačních médií z terminálu")), QKeySequence(Qt::Key_F12));
    A_NacitatPostupne = action("A_NacitatPostupne", _(QStringLiteral("Načítat postupně")), QString(), {});
    A_Cancel = action("A_Cancel", _(QStringLiteral("&Storno")),
        _(QStringLiteral("Uzavřít formulář bez načtení identifikačních médií")), QKeySequence(Qt::Key_Escape));
    // Exceptions must not pass through Qt's signal delivery, so every action runs inside this
    // wrapper. EAbort ends the action silently, other errors are shown, and the dialog stays open
    // in both cases.
    auto guarded = [this](void (TNacteniKaretZTerminalu_Form::*run)()) {
        return [this, run] {
            try {
                (this->*run)();
            } catch (const EAbort&) {
            } catch (const std::exception& e) {
                ShowExceptionMessage(e);
            }
        };
    };
    connect(A_Nacist, &QAction::triggered, this, guarded(&TNacteniKaretZTerminalu_Form::A_NacistExecute));
    connect(
        A_NacitatPostupne, &QAction::triggered, this, guarded(&TNacteniKaretZTerminalu_Form::A_NacitatPostupneExecute));
    connect(A_Cancel, &QAction::triggered, this, guarded(&TNacteniKaretZTerminalu_Form::A_CancelExecute));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // The button copies its action's caption and enabled state and follows their changes, so the
    // handlers set the action alone. The tool tip is copied just once, here.
    auto button = [this, buttons](const char* name, QAction* a) {
        auto* b = new QPushButton(a->text(), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(a->toolTip());
        b->setEnabled(a->isEnabled());
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        connect(a, &QAction::changed, b, [a, b] {
            b->setEnabled(a->isEnabled());
            b->setText(a->text());
        });
        buttons->addWidget(b);
        return b;
    };
    B_Nacist = button("B_Nacist", A_Nacist);
    B_NacitatPostupne = button("B_NacitatPostupne", A_NacitatPostupne);
    B_Cancel = button("B_Cancel", A_Cancel);
    main->addLayout(buttons);
    // Called last because it clears L_chyba, which has to exist by then.
    FormCreate();
}

TNacteniKaretZTerminalu_Form::~TNacteniKaretZTerminalu_Form()
{
    // Stopping the worker may still serve one of its passes, which uses the edits and L_chyba.
    // Here they still exist; the base destructors delete the child widgets afterwards.
    FormDestroy();
}

void TNacteniKaretZTerminalu_Form::ShowReading()
{
    // The form lives on the stack, so a worker still running when the dialog ends is stopped by
    // the form's destructor before this method returns.
    TNacteniKaretZTerminalu_Form form(ApplicationMainForm());
    DialogService().execDialog(&form, mrCancel, form.objectName());
}

void TNacteniKaretZTerminalu_Form::FormCreate()
{
    nacitacKaret = nullptr;
    L_chyba->clear();
}

void TNacteniKaretZTerminalu_Form::FormShow()
{
    if (!QL_Terminal->Active() && QL_Terminal->Connection())
        QL_Terminal->Open();
}

void TNacteniKaretZTerminalu_Form::FormHide()
{
    // A running worker is not disturbed, as it holds its own copies of the terminal's values.
    QL_Terminal->Close();
}

void TNacteniKaretZTerminalu_Form::FormDestroy()
{
    stopNacitacKaret();
}

void TNacteniKaretZTerminalu_Form::stopNacitacKaret()
{
    if (!nacitacKaret)
        return;
    TNacitacKaret* worker = nacitacKaret;
    // Cleared before the delete, because the worker's destructor runs an event loop; anything
    // called from there that stops the worker again finds none and returns. A code handed over
    // meanwhile is not stored, since the stop is already requested.
    nacitacKaret = nullptr;
    delete worker; // stops it and waits for its end
}

void TNacteniKaretZTerminalu_Form::showEvent(QShowEvent* event)
{
    TAbstractDBForm::showEvent(event);
    FormShow();
}

void TNacteniKaretZTerminalu_Form::hideEvent(QHideEvent* event)
{
    FormHide();
    TAbstractDBForm::hideEvent(event);
}

// Turns the chosen key into a full set of driver values, raising at the first one missing, so
// callers can rely on a non-empty code, driver and parameters.
TCardReadingTerminal TNacteniKaretZTerminalu_Form::checkedTerminal()
{
    const QVariant key = DBLCB_Terminal->KeyValue();
    if (key.isNull() || key.toString().isEmpty()) {
        DBLCB_Terminal->setFocus();
        throw Exception(_(QStringLiteral("Není zvolen terminál ze kterého se budou ID média načítat!")));
    }
    TCardReadingTerminal t;
    t.kod = key.toString();
    // Locate also moves the list to the terminal's row, from which the fields below are read. A
    // closed list, as after FormHide, counts as a terminal that cannot be loaded.
    if (!QL_Terminal->Active() || !QL_Terminal->Locate(QStringLiteral("kod"), t.kod, {}))
        throw Exception(
            Format(_(QStringLiteral("Chyba při načítání driveru a parametů terminálu s kódem: \"%s\". Záznam terminálu "
                                    "nelze načíst!")),
                { t.kod }));
    t.driver = QL_Terminal->FieldByName(QStringLiteral("driver")).AsString();
    t.parametry = QL_Terminal->FieldByName(QStringLiteral("parametry")).AsString();
    t.kodUrceni = QL_Terminal->FieldByName(QStringLiteral("KodUrceni")).AsInteger();
    t.generateDaysAhead = QL_Terminal->FieldByName(QStringLiteral("generovatMaxDnuDopredu")).AsInteger();
    if (t.driver.isEmpty())
        throw Exception(Format(_(QStringLiteral("Terminál s kódem: \"%s\" nemá nastavený driver!")), { t.kod }));
    if (t.parametry.isEmpty())
        throw Exception(Format(_(QStringLiteral("Terminál s kódem: \"%s\" nemá nastavené parametry!")), { t.kod }));
    return t;
}

// Reads the terminal's stored records in one run and inserts a medium for each code. A failed
// record goes to a list and the run continues; an error the driver cannot continue after ends it,
// with receiving, communication and registration closed on the way out.
void TNacteniKaretZTerminalu_Form::A_NacistExecute()
{
    // 1. The checks, in their order.
    if (DBLCB_Terminal->KeyValue().isNull() || DBLCB_Terminal->KeyValue().toString().isEmpty()) {
        DBLCB_Terminal->setFocus();
        throw Exception(_(QStringLiteral("Není zvolen terminál ze kterého se budou ID média načítat!")));
    }
    const QString label = ME_OznaceniMedia->text().trimmed();
    if (label.isEmpty()) {
        ME_OznaceniMedia->setFocus();
        throw Exception(_(QStringLiteral("Není zadáno počáteční číselné označení ID média!")));
    }
    bool isNumber = false;
    // Text that is not a whole number within the range of int is refused, so 3000000000 fails here
    // although the continuous reading would accept it.
    int number = label.toInt(&isNumber);
    if (!isNumber) {
        ME_OznaceniMedia->setFocus();
        throw Exception(_(QStringLiteral("Chybně zadáno počáteční číselné označení ID média!")));
    }
    // The typed length fixes the padding: 0098 is continued by 0099 and 0100. A number that
    // outgrows it is not cut, so 99 is followed by 100.
    const int width = int(label.size());
    TDateTime datum = 0;
    if (!TryStrToDate(ME_DatumPorizeni->text(), datum))
        throw Exception(_(QStringLiteral("Chybně zadáno datum pořízení načtených ID médií!")));

    // 2. Under the hourglass.
    TWaitCursor wait;
    // Repeats the test for a chosen terminal and adds those of its row. It comes after the label
    // and the date, so their messages take precedence over a missing driver.
    const TCardReadingTerminal t = checkedTerminal();
    QStringList errors;
    int inserted = 0;
    TAbstractDataModule& dm = dataModule();

    // 3. The driver and the terminal's registration.
    TTerminalDriverInterface driver(t.driver);
    TRegisteredTerminal terminal(driver, t);
    const int h = terminal.handle();

    // 4. The progress window, the first ID, the communication.
    std::unique_ptr<TProgressObject> progress(
        TProgressObject::CreateProgressBar(_(kSource) + QStringLiteral(": ") + t.kod, false, true, false));
    progressDetail = _(QStringLiteral("Zjišťování počtu záznamů...")) + QStringLiteral(" ...");
    progress->SetDetailLabelCaption(progressDetail);
    progress->Show();
    // Outside the try on purpose: when the communication does not begin, there is none to end, and
    // the terminal object still unregisters.
    driver.beginCommunication(h, 1, dm.Connection->ConnectionString());
    try {
        // 5. Orders when the terminal gives them, else dispenses.
        bool orders = false, dispenses = false, threaded = false;
        // Stays 0 when the terminal supports neither kind of record; the loop is then skipped and
        // the run reports 0 media.
        int count = 0;
        if (driver.ordersReceivingSupported(h)) {
            orders = true;
            count = driver.beginOfOredrsReceiving(h, threaded);
        } else if (driver.dispenseReceivingSupported(h)) {
            dispenses = true;
            count = driver.beginOfDispenseReceiving(h, threaded);
        }
        // Closes whichever receiving was begun. It is shared by the regular end and the failure
        // path, so the two cannot drift apart.
        auto endReceiving = [&] {
            progress->SetDetailLabelCaption(_(QStringLiteral("Ukončení kommunikace s terminálem...")));
            if (orders)
                driver.endOfOrderReceiving(h);
            else if (dispenses)
                driver.endOfDispenseReceiving(h);
        };
        try {
            if (count > 0) {
                progress->SetDetailLabelCaption(_(kSource) + QStringLiteral("..."));
                // The count opens the loop and scales the bar, but does not end the loop; the
                // driver's return value in last does.
                progress->SetMaxValue(count);
                bool last = false;
                int done = 0;
                while (!last) {
                    QThread::msleep(1);
                    // The loop occupies the main thread, so pending events are served here to keep
                    // the progress window painted.
                    QCoreApplication::processEvents();
                    QString inTerminalID, keyID;
                    int menuItem = 0, menuType = 0, menuCount = 0, override_ = 0;
                    TDateTime day = 0, timestamp = 0;
                    // Reset for each record, so an exception raised before the driver sets
                    // canContinue stops the run.
                    bool successful = false, canContinue = false;
                    bool received = false;
                    try {
                        if (orders)
                            last = driver.receiveOfOrderRecord(h, inTerminalID, keyID, menuItem, menuType, menuCount,
                                day, timestamp, override_, canContinue);
                        else
                            last = driver.receiveOfDispenseRecord(h, inTerminalID, keyID, menuItem, menuType, menuCount,
                                day, timestamp, successful, canContinue);
                        // Separates a record that arrived from one whose reading failed, for which
                        // there is no code to insert. After such a failure last is still false and
                        // the loop goes on.
                        received = true;
                    } catch (const std::exception& e) {
                        if (!canContinue)
                            throw;
                        // Three lines per error: a blank separator, the message and the number the
                        // record would have had, without its leading zeros.
                        errors << QString() << ExceptionMessage(e)
                               << _(QStringLiteral("Označení média")) + QStringLiteral(": ") + QString::number(number);
                    }
                    if (received) {
                        const QString oznaceni = QString::number(number).rightJustified(width, QLatin1Char('0'));
                        // A failed insert, such as that of a code already stored, spoils this
                        // record alone.
                        try {
                            insertMedium(dm, keyID, oznaceni, datum, _(kSource));
                            ++inserted;
                        } catch (const std::exception& e) {
                            errors << QString() << ExceptionMessage(e)
                                   << _(QStringLiteral("Označení média")) + QStringLiteral(": ")
                                    + QString::number(number);
                        }
                    }
                    // The number advances for failed records too. Starting at 0098 with the second
                    // of three codes already known, the labels stored are 0098 and 0100, 0099
                    // appears in the error list, and inserted is 2.
                    ++number;
                    progress->Step();
                    ++done;
                    if (recordSeam)
                        recordSeam(done);
                }
            }
        } catch (...) {
            // The terminal is told of the end even after a failure; an error from that is dropped
            // in favour of the first one.
            try {
                endReceiving();
            } catch (...) {
            }
            throw;
        }
        endReceiving();
    } catch (...) {
        try {
            driver.endCommunication(h);
        } catch (...) {
        }
        throw;
    }
    driver.endCommunication(h);
    // The progress window is removed before the closing message appears.
    progress.reset();

    // 6. The outcome.
    if (errors.isEmpty())
        InfoMsg(Format(_(QStringLiteral("Načítání ID médií z terminálu proběhlo úspěšně.\r\nNačteno celkem: %d ID "
                                        "médií.")),
            { inserted }));
    else if (QuestMsg(_(QStringLiteral("Při načítání ID médií z terminálu došlo k chybám. Přejete si zobrazit seznam "
                                       "chyb?")),
                 true))
        ShowStringListViewer(_(QStringLiteral("Seznam chyb při načítání ID médií z terminálu")), errors);
    // 7.
    setResult(mrOk);
    // Errors in single records close the dialog as well, whether or not the list was viewed. An
    // exception above never gets here, so the dialog stays open for another try.
    accept();
}

void TNacteniKaretZTerminalu_Form::A_NacitatPostupneExecute()
{
    // The pointer decides which way the action toggles. It stays set after a reader error has
    // ended the thread, so the next use clears the finished worker and restores the captions, and
    // the one after that starts a new reading.
    if (nacitacKaret) {
        stopNacitacKaret();
        A_NacitatPostupne->setText(_(QStringLiteral("Načítat postupně")));
        A_Nacist->setEnabled(true);
        return;
    }
    L_chyba->clear();
    // Done before any control changes, so a refused terminal leaves the dialog as it was.
    const TCardReadingTerminal t = checkedTerminal();
    // The label and the date are taken on every pass.
    A_Nacist->setEnabled(false);
    A_NacitatPostupne->setText(_(QStringLiteral("Přerušit načítání")));
    try {
        // The constructor already starts the thread, but a pass needs the main event loop and so
        // cannot run before the pointer is assigned.
        nacitacKaret = new TNacitacKaret(this, t.kod, t.parametry, t.driver,
            int(TTerminalDriverInterface::getKindOfTerminalFromDBValue(t.kodUrceni)), t.generateDaysAhead);
    } catch (...) {
        // When the constructor raises, the pointer is still null; the caption and the bulk action
        // are put back to match.
        A_NacitatPostupne->setText(_(QStringLiteral("Načítat postupně")));
        A_Nacist->setEnabled(true);
        throw;
    }
}

// Checks the label and the date on every pass, even without a code, so the operator learns of a
// wrong entry before presenting a medium. When both are wrong, the message about the date replaces
// the one about the label.
void TNacteniKaretZTerminalu_Form::storeReadMedium(const QString& code, bool stopRequested)
{
    const QString label = ME_OznaceniMedia->text().trimmed();
    if (label.isEmpty())
        L_chyba->setText(_(QStringLiteral("Chybné označení média!")));
    TDateTime datum = 0;
    const bool dateValid = TryStrToDate(ME_DatumPorizeni->text(), datum);
    if (!dateValid)
        L_chyba->setText(_(QStringLiteral("Chybné datum pořízení!")));
    if (!code.trimmed().isEmpty() && !stopRequested && !label.isEmpty() && dateValid) {
        try {
            insertMedium(dataModule(), code, label, datum,
                _(kSource) + QStringLiteral(" <") + TNacitacKaret::className() + QStringLiteral(">"));
            // Messages are cleared after a successful insert and not before, so the last error
            // stays readable while empty passes go by.
            L_chyba->clear();
            bool isNumber = false;
            // After an insert 007 becomes 008 and 999 becomes 1000. A label that is no number,
            // such as A12, is stored as it stands and left for the operator to change.
            const qint64 number = label.toLongLong(&isNumber);
            if (isNumber)
                ME_OznaceniMedia->setText(QString::number(number + 1).rightJustified(label.size(), QLatin1Char('0')));
        } catch (const std::exception& e) {
            // Caught here because the call comes from the event loop, where no caller could handle
            // it. The label is not advanced, so the next medium gets the same one, unlike in the
            // bulk reading.
            L_chyba->setText(_(QStringLiteral("Chyba při uložení ID média do databáze! ")) + ExceptionMessage(e));
        }
    }
    if (passSeam)
        passSeam();
}

void TNacteniKaretZTerminalu_Form::showReaderError(const QString& text)
{
    L_chyba->setText(text);
    if (passSeam)
        passSeam();
}

void TNacteniKaretZTerminalu_Form::A_CancelExecute()
{
    {
        TWaitCursor wait;
        // The worker ends before the dialog closes, under the wait cursor, as a read in progress
        // has to return first. The later call from FormDestroy then finds nothing to stop.
        stopNacitacKaret();
    }
    setResult(mrCancel);
    reject();
}
