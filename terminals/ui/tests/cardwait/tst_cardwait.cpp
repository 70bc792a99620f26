// The card-wait thread over the scripted driver, and the touch-screen
// station that opens the ordering form for the card read.
#include "domain/ordering/ui/tests/ordering_form_layout/OrderingFormFixture.h"

#include "client/settings/RefektaSettings.h"
#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "foundation/Picture.h"
#include "frame/ClassRegistry.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "terminals/TerminalDriverInterface.h"
#include "terminals/tests/driver_binding/KeySender.h"
#include "terminals/ui/F_TouchScreen_CekaniNaKartu.h"
#include "terminals/ui/RefektaCekaniNaKartuThread.h"
#include "terminals/ui/TerminalClasses.h"

#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <netinet/in.h>
#include <sys/socket.h>

using namespace refektatest;

namespace {

// Binding to port 0 lets the kernel choose an unused loopback port, and getsockname() then tells
// which one it was. The socket is closed before returning, so the number is not held for the
// caller.
quint16 freeUdpPort()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    // The braces zero the whole structure. sin_port therefore stays 0, which is what asks the
    // kernel for a port of its choice.
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // In and out: getsockname() reads the room available here and writes back the length it used.
    socklen_t size = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    ::close(fd);
    // The port is stored in network byte order. Port 50000 is 0xC350; read unswapped on a
    // little-endian machine it would come out as 0x50C3, that is 20675.
    return ntohs(a.sin_port);
}

// Runs the event loop until done() says so; a safety timer fails the case
// instead of hanging it.
bool runUntil(const std::function<bool()>& done, QEventLoop& loop)
{
    QTimer safety;
    safety.setSingleShot(true);
    bool timedOut = false;
    // The loop is the context object, so the connection ends with it. The lambda's references to
    // timedOut and loop are valid for as long as the timer can fire, since the timer is local as
    // well.
    QObject::connect(&safety, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    safety.start(8000);
    // done() is asked once, before the loop starts, because a quit() that comes before exec() has
    // no effect on it. After that nothing polls done(): the case's own callback has to call
    // loop.quit(), or the loop runs until the 8-second timer. The result says whether that timer
    // fired, not what done() would answer now.
    if (!done())
        loop.exec();
    return !timedOut;
}

// The ordering form as the station sees it: records how it was made and
// what it was told; its modal run is the case's.
struct TStandIn : TTouchscreenOrdering {
    // One person handed to the form: by the factory when the form is made (created), or by
    // NactiOsobu on an open form (switched).
    struct TCall {
        QString rc, osobniCislo;
        TDateTime datumNastupu = 0;
    };
    // Static, because the station owns the form and has dropped it by the time a case makes its
    // checks. init() empties both lists, so their sizes count the calls of one case.
    static inline QList<TCall> created, switched;
    // The factory overwrites these four at each creation and init() does not reset them. They
    // describe the current case only once created is known to hold an entry.
    static inline TGConfigurationContainer* context = nullptr;
    static inline int inactivity = -1, rows = -1;
    static inline bool touch = false;
    // Runs inside exec(), while the station still has the form open. Cases use it to look at the
    // station, or to send it another card, in that state.
    static inline std::function<void()> duringExec;
    // When not empty, NactiOsobu throws an exception with this text.
    static inline QString raiseOnSwitch;
    // Returns as soon as the hook is done, without an event loop of its own, so the station's call
    // that opened the form returns too and the case goes on.
    int exec() override
    {
        if (duringExec)
            duringExec();
        return 0;
    }
    // Throws before recording, so a refused switch leaves no entry in switched.
    void NactiOsobu(const QString& rc, const QString& o, TDateTime d) override
    {
        if (!raiseOnSwitch.isEmpty())
            throw Exception(raiseOnSwitch);
        switched << TCall { rc, o, d };
    }
};

} // namespace

// Thread cases run TCekaniNaKartuThread against the scripted driver and judge it by its callbacks
// and by the driver's call log. Station cases hand a card straight to CteniKartyDokonceno and have
// the driver refuse its reads, so that the reading thread brings no key of its own in between. The
// ordering form is replaced by TStandIn, whose static members keep what the station passed.
class TestCardWait : public TOrderingFormTest {
    Q_OBJECT

    QTemporaryDir m_dir;

    // The path reaches the driver through the CallLog parameter, so the driver writes the same
    // file that calls() and rawCalls() read.
    QString callLogPath() const { return m_dir.filePath(QStringLiteral("calls.log")); }
    // The names of the driver calls in the order they were made, without arguments. A log that
    // cannot be opened gives an empty list. Read it after the thread has ended, otherwise the
    // closing calls may not be there yet.
    QStringList calls() const
    {
        QFile f(callLogPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList out;
        // Keeps what stands before the first bracket: "beginCommunication(16|)" becomes
        // "beginCommunication".
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            out << line.section(QLatin1Char('('), 0, 0).trimmed();
        return out;
    }
    // The log as written, for checks that need the arguments which calls() cuts off.
    QString rawCalls() const
    {
        QFile f(callLogPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The reading terminal T9 with these parameters of the scripted driver.
    void terminal(const QString& extra, const QString& driver = QStringLiteral("Scripted_R"))
    {
        // Log and row are both replaced, so the calls a case reads come from its own driver run
        // and T9 exists once.
        QFile::remove(callLogPath());
        c->Execute(QStringLiteral("DELETE FROM Terminal WHERE Kod = 'T9'"));
        // Parametry holds name=value lines separated by CRLF; the log path comes first and the
        // case's own lines follow. Both texts go into one arg() call, so a percent sign with a
        // digit in either is not taken for a placeholder. The 5 days set here are what
        // keyArrivesWithItsMessage expects in t_maxDaysAhead.
        m_f->insert(QStringLiteral("Terminal"),
            { { "Kod", QStringLiteral("T9") }, { "Popis", QStringLiteral("Čtečka") }, { "Driver", driver },
                { "KodUrceni", 1 },
                { "Parametry", QStringLiteral("CallLog=%1\r\n%2").arg(callLogPath(), extra) },
                { "generovatMaxDnuDopredu", 5 } });
        // The station finds its terminal through this setting, whereas thread() passes the code T9
        // directly.
        m_module->settings->setkodTerminaluProNacitaniKoduIDMedia(QStringLiteral("T9"));
    }
    // Gives a thread that is not started yet, so that a case can still set callbacks or call
    // UnloadDriver first. The default OnRead keeps a reference to keys, which therefore has to
    // outlive the thread; the cases declare the list before it.
    std::unique_ptr<TCekaniNaKartuThread> thread(QObject* owner, QStringList& keys)
    {
        auto t = std::make_unique<TCekaniNaKartuThread>(owner, true, c, QStringLiteral("T9"));
        t->OnRead = [&keys](const QString& k) { keys << k; };
        return t;
    }

private Q_SLOTS:
    // The fixture comes first because the inserts below need its database. Driver folder, binding
    // and the two station hooks are set once for all cases and undone in cleanupTestCase().
    void initTestCase()
    {
        setUpFixture();
        TTerminalDriverInterface::setDriverFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/drivers"));
        InstallTerminalDriverBinding();
        // Three cards for the three outcomes: A1, which also has the second code A2, and B1 get a
        // holder below, while N1 gets none and stands for a card of nobody.
        m_f->insert(QStringLiteral("Karta"),
            { { "Kod", QStringLiteral("A1") }, { "Kod2", QStringLiteral("A2") }, { "ID", 1 },
                { "OznaceniMedia", QStringLiteral("A1") } });
        m_f->insert(QStringLiteral("Karta"),
            { { "Kod", QStringLiteral("B1") }, { "ID", 2 }, { "OznaceniMedia", QStringLiteral("B1") } });
        m_f->insert(QStringLiteral("Karta"),
            { { "Kod", QStringLiteral("N1") }, { "ID", 3 }, { "OznaceniMedia", QStringLiteral("N1") } });
        // Ties A1 to the prepaid person and B1 to the billed one, so a check on RC tells which of
        // the two cards was used.
        for (const auto& [code, e] : { std::pair { "A1", kPrepaid }, std::pair { "B1", kBilled } })
            m_f->insert(QStringLiteral("PrirazeniKarty"),
                { { "RC", e.RC }, { "OsobniCislo", e.OsobniCislo }, { "DatumNastupu", e.DatumNastupu },
                    { "KodKarty", QString::fromLatin1(code) },
                    { "DatumPrideleni", QDateTime(QDate(2020, 1, 1), QTime()) } });
        TTouchScreen_CekaniNaKartu_Form::SetOrderingFactory([](QWidget*, TADOConnection*, TGConfigurationContainer* ccf,
                                                                const QString& rc, const QString& o, TDateTime d,
                                                                int inactivity, int rows, bool touch) {
            TStandIn::created << TStandIn::TCall { rc, o, d };
            TStandIn::context = ccf;
            TStandIn::inactivity = inactivity;
            TStandIn::rows = rows;
            TStandIn::touch = touch;
            return std::make_unique<TStandIn>();
        });
        // An empty hook, so that reconnecting does not hold up the cases. Cases that want to see
        // the label during the pause install their own and put this one back.
        TTouchScreen_CekaniNaKartu_Form::SetReconnectPauseSeam([](int) {});
    }
    // Qt Test runs this before each case and before each data row, so a value changed by one case
    // does not reach the next.
    void init()
    {
        setUpCase();
        TStandIn::created.clear();
        TStandIn::switched.clear();
        // The hook captures locals of the case that set it by reference; left in place it would
        // refer to variables that are gone.
        TStandIn::duringExec = nullptr;
        TStandIn::raiseOnSwitch.clear();
        // With 0 the station does not start its driver reload timer; reloadDriverTimer relies on
        // this for its first half.
        m_module->settings->setTouchscreenReloadDriverTime(0);
        m_module->settings->setpouzivatProNacitaniKodMedia2(false);
    }
    // Runs after a failed case too. A failed check returns from the case at once, so the wait
    // hook, which refers to that case's locals, is removed here and not at the end of the case.
    void cleanup()
    {
        TCekaniNaKartuThread::SetWaitSeam({});
        cleanUpCase();
    }
    // Takes back the process-wide settings of initTestCase() before the fixture is torn down.
    void cleanupTestCase()
    {
        TTouchScreen_CekaniNaKartu_Form::SetOrderingFactory({});
        TTouchScreen_CekaniNaKartu_Form::SetReconnectPauseSeam({});
        SetTerminalDriverBindingFactory(nullptr);
        TTerminalDriverInterface::setDriverFolder(QString());
        tearDownFixture();
    }

    // ---- the thread

    void keyArrivesWithItsMessage()
    {
        const quint16 port = freeUdpPort();
        KeySender sender(port, "CARD-42");
        // Both ports go into the terminal row before the thread starts, since the driver gets them
        // from its parameters.
        terminal(QStringLiteral("KeyPort=%1\r\nReadyPort=%2").arg(port).arg(sender.readyPort()));
        QObject owner;
        QStringList keys;
        auto t = thread(&owner, keys);
        sender.start();
        t->start();
        QEventLoop loop;
        t->OnRead = [&](const QString& k) {
            keys << k;
            t->Terminate();
            loop.quit();
        };
        QVERIFY(runUntil([&] { return !keys.isEmpty(); }, loop));
        // The thread has to be finished before its fields are compared and before the pointer
        // destroys it.
        t->wait();
        // value(0) gives an empty string for an empty list, so a missing key shows up as a failed
        // comparison and not as an index error.
        QCOMPARE(keys.value(0), QStringLiteral("CARD-42"));
        QCOMPARE(t->t_ID, QStringLiteral("T9"));
        QCOMPARE(t->t_maxDaysAhead, 5);
    }

    // A read that ends without a key is still reported, with an empty string. The log then shows
    // the full frame around it: register and begin at the start, end and unregister at the close.
    void noKeyGivesAnEmptyKey()
    {
        terminal(QStringLiteral("KeyPort=0"));
        QObject owner;
        QStringList keys;
        auto t = thread(&owner, keys);
        QEventLoop loop;
        t->OnRead = [&](const QString& k) {
            keys << k;
            t->Terminate();
            loop.quit();
        };
        t->start();
        QVERIFY(runUntil([&] { return !keys.isEmpty(); }, loop));
        // The closing calls are logged while the thread winds down, so the log is read only after
        // this.
        t->wait();
        QCOMPARE(keys.value(0), QString());
        const QStringList log = calls();
        QCOMPARE(log.value(0), QStringLiteral("registerTerminal"));
        QCOMPARE(log.value(1), QStringLiteral("beginCommunication"));
        // Compares the last two entries, however many reads came before. With five entries, mid(3)
        // gives the fourth and the fifth.
        QCOMPARE(log.mid(log.size() - 2), (QStringList { "endCommunication", "unRegisterTerminal" }));
    }

    void unloadDriverReopensAfterTheRead()
    {
        terminal(QStringLiteral("KeyPort=0"));
        QObject owner;
        QStringList keys;
        auto t = thread(&owner, keys);
        // Asked for before the thread runs. Together with the request made in the first read this
        // must still give one reopening, not two.
        t->UnloadDriver();
        QEventLoop loop;
        int reads = 0;
        t->OnRead = [&](const QString&) {
            // The first read asks for the reload and the third ends the run, which leaves the
            // thread room to reopen the driver and read again.
            if (++reads == 1)
                t->UnloadDriver();
            if (reads == 3) {
                t->Terminate();
                loop.quit();
            }
        };
        t->start();
        QVERIFY(runUntil([&] { return reads >= 3; }, loop));
        t->wait();
        // One reopening after a read: end, then begin with reason 16 and no text.
        const QStringList ops = calls();
        // One opening at the start and one after the reload.
        QCOMPARE(ops.count(QStringLiteral("beginCommunication")), 2);
        // The first endCommunication is the reload's; the one that closes the run comes later.
        // Positions 0 to 2 are taken at least by registration, opening and one read, hence the
        // check for more than 2.
        const int reopen = ops.indexOf(QStringLiteral("endCommunication"));
        QVERIFY(reopen > 2);
        QCOMPARE(ops.value(reopen - 1), QStringLiteral("readCurrentKeyID"));
        QCOMPARE(ops.value(reopen + 1), QStringLiteral("beginCommunication"));
        const QStringList lines = rawCalls().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Holds for the first opening as well as for the reopening: both carry the same reason and
        // an empty text.
        for (const QString& line : lines)
            if (line.startsWith(QStringLiteral("beginCommunication(")))
                QCOMPARE(line, QStringLiteral("beginCommunication(16|)"));
    }

    void registrationFailingOnceIsRetried()
    {
        const QString marker = m_dir.filePath(QStringLiteral("failed-once"));
        // Removed beforehand so that the one failure is still to come when the thread registers.
        QFile::remove(marker);
        terminal(QStringLiteral("KeyPort=0\r\nFailOnce=registerTerminal:%1").arg(marker));
        QObject owner;
        QStringList keys, errors, points;
        auto t = thread(&owner, keys);
        // Called where the thread would wait, with the name of that point. The list is looked at
        // only after t->wait().
        TCekaniNaKartuThread::SetWaitSeam(
            [&points](TCekaniNaKartuThread&, const QString& point, int) { points << point; });
        QEventLoop loop;
        // Two changes are expected: the text of the failure, then an empty text once registration
        // works. The second one ends the run.
        t->OnErrorChanged = [&](const QString& e) {
            errors << e;
            if (errors.size() == 2) {
                t->Terminate();
                loop.quit();
            }
        };
        // Reads do not matter here; this replaces the callback that would gather them in keys.
        t->OnRead = [](const QString&) {};
        t->start();
        QVERIFY(runUntil([&] { return errors.size() >= 2; }, loop));
        t->wait();
        QCOMPARE(points.value(0), QStringLiteral("retry"));
        QVERIFY(!errors[0].isEmpty());
        QCOMPARE(errors[1], QString());
    }

    // The wait after a refused read must be short, and Terminate() during it must end the thread
    // without a second read.
    void refusedReadWaitsAndEndsAtOnce()
    {
        terminal(QStringLiteral("KeyPort=0\r\nFail=readCurrentKeyID"));
        QObject owner;
        QStringList keys, points;
        auto t = thread(&owner, keys);
        TCekaniNaKartuThread::SetWaitSeam([&points](TCekaniNaKartuThread& th, const QString& point, int ms) {
            // Turns the length into words for the comparison: point "read" with 500 ms gives "read
            // within the read", with 2500 ms or with 0 it gives "read too long".
            points << point + (ms > 0 && ms <= 2000 ? QStringLiteral(" within the read") : QStringLiteral(" too long"));
            // Ends the thread from inside its first wait, which is why exactly one
            // readCurrentKeyID is expected below.
            th.Terminate();
        });
        t->start();
        t->wait();
        QCOMPARE(points, QStringList { QStringLiteral("read within the read") });
        QCOMPARE(calls().count(QStringLiteral("readCurrentKeyID")), 1);
        // Delivers whatever is still queued for this thread, so that a key reported late would be
        // seen by the next check.
        QCoreApplication::processEvents();
        QVERIFY(keys.isEmpty());
        const QStringList log = calls();
        // A refused read does not skip the closing: the driver is still ended and unregistered.
        QCOMPARE(log.mid(log.size() - 2), (QStringList { "endCommunication", "unRegisterTerminal" }));
    }

    // ---- the terminal row

    void terminalRowErrors_data()
    {
        // code goes into the application setting; driver and params go into row T9. The rows thus
        // fail one step later each time: no code, no such row, no driver, no parameters.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("params");
        QTest::addColumn<QString>("error");
        QTest::newRow("no terminal set") << "" << "Scripted_R" << "KeyPort=0"
                                         << "V nastavení aplikace není nastaven terminál ze kterého se bude číst kód "
                                            "ID média!\r\nTerminál je možno nastavit ve formuláři nastavení aplikace "
                                            "na záložce: Načítání ID média.";
        // T9 is inserted for this row too, but the setting points to T0, which has no record.
        QTest::newRow("no row") << "T0" << "Scripted_R" << "KeyPort=0"
                                << "Chyba při načítání driveru a parametů terminálu s kódem: \"T0\". Záznam terminálu "
                                   "nelze načíst!";
        QTest::newRow("no driver") << "T9" << "" << "KeyPort=0" << "Terminál s kódem: \"T9\" nemá nastavený driver!";
        QTest::newRow("no parameters") << "T9" << "Scripted_R" << ""
                                       << "Terminál s kódem: \"T9\" nemá nastavené parametry!";
    }
    // Writes the row itself, as terminal() puts a CallLog line into the parameters and could not
    // produce empty ones.
    void terminalRowErrors()
    {
        QFETCH(QString, code);
        QFETCH(QString, driver);
        QFETCH(QString, params);
        QFETCH(QString, error);
        c->Execute(QStringLiteral("DELETE FROM Terminal WHERE Kod = 'T9'"));
        m_f->insert(QStringLiteral("Terminal"),
            { { "Kod", QStringLiteral("T9") }, { "Popis", QStringLiteral("Čtečka") }, { "Driver", driver },
                { "KodUrceni", 1 }, { "Parametry", params }, { "generovatMaxDnuDopredu", 5 } });
        m_module->settings->setkodTerminaluProNacitaniKoduIDMedia(code);
        TTouchScreen_CekaniNaKartu_Form station;
        // FormShow() is called directly so that its exception reaches failureOf(). An exception
        // must not pass through Qt's event delivery, where show() would lead it.
        QCOMPARE(failureOf([&] { station.FormShow(); }), error);
        // The error has to come before a reading thread is made.
        QVERIFY(!station.fReadingThread);
    }

    // ---- the station

    void assignedCardOpensTheOrderingForm()
    {
        terminal(QStringLiteral("KeyPort=0\r\nFail=readCurrentKeyID"));
        TTouchScreen_CekaniNaKartu_Form station;
        station.show();
        QVERIFY(station.fReadingThread);
        QString during;
        // Takes the label while the form is open; by the time CteniKartyDokonceno returns, it
        // shows the prompt again.
        TStandIn::duringExec = [&] { during = station.L_PrilozteKartu->text(); };
        station.CteniKartyDokonceno(QStringLiteral("A1"));
        QCOMPARE(TStandIn::created.size(), 1);
        QCOMPARE(TStandIn::created[0].rc, kPrepaid.RC);
        QCOMPARE(TStandIn::created[0].osobniCislo, kPrepaid.OsobniCislo);
        // Checked first because two null pointers would also pass the comparison that follows.
        QVERIFY(TStandIn::context);
        QCOMPARE(TStandIn::context, m_module->security->userSettingCCF->setContext(QStringLiteral("\\TouchScreen"), false));
        QCOMPARE(TStandIn::inactivity, m_module->settings->inactivityTime_TouchScreen());
        QCOMPARE(TStandIn::rows, m_module->settings->typVyskyRadku_TouchScreen());
        QVERIFY(TStandIn::touch);
        QCOMPARE(during, QStringLiteral("Probíhá přihlášení uživatele ..."));
        QCOMPARE(station.L_PrilozteKartu->text(), QStringLiteral("Přiložte identifikační médium ke čtecí hlavě ..."));
        QVERIFY(!station.fTouchscreen);
        // Hiding the station is what ends its reading thread; the pointer must be empty right
        // afterwards.
        station.hide();
        QVERIFY(!station.fReadingThread);
    }

    void cardOfNobody()
    {
        terminal(QStringLiteral("KeyPort=0\r\nFail=readCurrentKeyID"));
        TTouchScreen_CekaniNaKartu_Form station;
        station.show();
        station.CteniKartyDokonceno(QStringLiteral("N1"));
        QVERIFY(TStandIn::created.isEmpty());
        QCOMPARE(station.L_PrilozteKartu->text(), QStringLiteral("Karta není přiřazena žádné osobě!"));
        QCOMPARE(station.L_ZpravaObrazek->text(), QStringLiteral("Karta není přiřazena žádné osobě!"));
        QVERIFY(station.InfoTimer->isActive());
        QCOMPARE(station.InfoTimer->interval(), 3000);
        // The timer's handler is called directly to spare the three seconds. It has to bring the
        // prompt back and stop the timer.
        station.InfoTimerTimer();
        QCOMPARE(station.L_PrilozteKartu->text(), QStringLiteral("Přiložte identifikační médium ke čtecí hlavě ..."));
        QVERIFY(!station.InfoTimer->isActive());
        // The second code finds the holder with its setting on.
        station.CteniKartyDokonceno(QStringLiteral("A2"));
        // init() turned the second code off, so A2 is unknown at first; the same card opens the
        // form once the setting is on.
        QVERIFY(TStandIn::created.isEmpty());
        m_module->settings->setpouzivatProNacitaniKodMedia2(true);
        station.CteniKartyDokonceno(QStringLiteral("A2"));
        QCOMPARE(TStandIn::created.size(), 1);
        QCOMPARE(TStandIn::created[0].rc, kPrepaid.RC);
        // An empty key does nothing.
        station.CteniKartyDokonceno(QString());
        // Still the one form from A2.
        QCOMPARE(TStandIn::created.size(), 1);
    }

    void secondCardSwitchesTheOpenForm()
    {
        terminal(QStringLiteral("KeyPort=0\r\nFail=readCurrentKeyID"));
        TTouchScreen_CekaniNaKartu_Form station;
        station.show();
        QString shownAfterRaise;
        // These cards arrive inside exec() of the form opened by A1, so the station's handler is
        // entered again while it is still running. B1 switches the person, N1 and the empty key
        // change nothing, and the last A1 is refused by the form, whose message must end up on the
        // label and not escape. That leaves one creation and one switch.
        TStandIn::duringExec = [&] {
            station.CteniKartyDokonceno(QStringLiteral("B1"));
            station.CteniKartyDokonceno(QStringLiteral("N1"));
            station.CteniKartyDokonceno(QString());
            TStandIn::raiseOnSwitch = QStringLiteral("Osoba nemá vlastnosti");
            station.CteniKartyDokonceno(QStringLiteral("A1"));
            shownAfterRaise = station.L_PrilozteKartu->text();
            TStandIn::raiseOnSwitch.clear();
        };
        station.CteniKartyDokonceno(QStringLiteral("A1"));
        QCOMPARE(TStandIn::created.size(), 1);
        QCOMPARE(TStandIn::switched.size(), 1);
        QCOMPARE(TStandIn::switched[0].rc, kBilled.RC);
        QCOMPARE(shownAfterRaise, QStringLiteral("Osoba nemá vlastnosti"));
        QVERIFY(!station.fTouchscreen);
    }

    void lostDatabaseIsReconnected()
    {
        terminal(QStringLiteral("KeyPort=0\r\nFail=readCurrentKeyID"));
        TTouchScreen_CekaniNaKartu_Form station;
        station.show();
        auto logRows = [&] {
            TADOQuery q;
            q.setConnection(c);
            q.SQL().setText(QStringLiteral("SELECT COUNT(*) AS n FROM SYS_LOG WHERE GCategory = 'Touchscreen' AND "
                                           "GDecription = 'Obnoveno připojení k databázi'"));
            q.Open();
            return q.FieldByName(QStringLiteral("n")).AsInteger();
        };
        // A baseline, because the log table may already hold such rows; the check is for exactly
        // one more.
        const int before = logRows();
        m_module->Connection->Close();
        QString shown;
        // The label is changed again once the connection is back, so the text is caught during the
        // pause.
        TTouchScreen_CekaniNaKartu_Form::SetReconnectPauseSeam([&](int) { shown = station.L_PrilozteKartu->text(); });
        station.CteniKartyDokonceno(QStringLiteral("A1"));
        // Put back before the checks: the hook refers to shown and station, and a failed check
        // would leave the case with it still installed.
        TTouchScreen_CekaniNaKartu_Form::SetReconnectPauseSeam([](int) {});
        QCOMPARE(shown, QStringLiteral("Databáze není připojena!"));
        QVERIFY(m_module->Connection->Connected());
        QVERIFY(station.fDatabaseConnected);
        // The card that met the closed connection is used up by the reconnecting; the person has
        // to present it again, as the second read below does.
        QVERIFY(TStandIn::created.isEmpty());
        QCOMPARE(logRows(), before + 1);
        QCOMPARE(station.L_PrilozteKartu->text(), QStringLiteral("Přiložte identifikační médium ke čtecí hlavě ..."));
        station.CteniKartyDokonceno(QStringLiteral("A1"));
        QCOMPARE(TStandIn::created.size(), 1);
    }

    void databaseErrorInTheLookUpReconnects()
    {
        terminal(QStringLiteral("KeyPort=0\r\nFail=readCurrentKeyID"));
        TTouchScreen_CekaniNaKartu_Form station;
        station.show();
        // Renaming the table makes the look-up fail while the connection itself stays open, which
        // is a different way into the reconnecting than a closed connection.
        c->Execute(QStringLiteral("ALTER TABLE PrirazeniKarty RENAME TO PrirazeniKartyStranou"));
        station.CteniKartyDokonceno(QStringLiteral("A1"));
        // Undone before the first check, since a failed one would return and leave the table
        // missing for the following cases.
        c->Execute(QStringLiteral("ALTER TABLE PrirazeniKartyStranou RENAME TO PrirazeniKarty"));
        QVERIFY(!station.fDatabaseConnected);
        QVERIFY(TStandIn::created.isEmpty());
        // The next read only reconnects; the one after it opens the form.
        station.CteniKartyDokonceno(QStringLiteral("A1"));
        QVERIFY(station.fDatabaseConnected);
        QVERIFY(TStandIn::created.isEmpty());
        QCOMPARE(station.L_PrilozteKartu->text(), QStringLiteral("Přiložte identifikační médium ke čtecí hlavě ..."));
        station.CteniKartyDokonceno(QStringLiteral("A1"));
        QCOMPARE(TStandIn::created.size(), 1);
    }

    void maintenanceUntilTheFlagIsCleared()
    {
        terminal(QStringLiteral("KeyPort=0\r\nFail=readCurrentKeyID"));
        TTouchScreen_CekaniNaKartu_Form station;
        station.show();
        // The flag is set before the connection is closed, so the station meets it as soon as it
        // tries to reconnect.
        c->Execute(QStringLiteral("INSERT INTO SYS_VAR (applicationID, Name, Val) VALUES ('REFEKTA', "
                                  "'UncompleteRestruct', '1')"));
        m_module->Connection->Close();
        QStringList shown;
        TTouchScreen_CekaniNaKartu_Form::SetReconnectPauseSeam(
            [&](int) { shown << station.L_PrilozteKartu->text(); });
        // Two reads with the flag set: the station must remain in maintenance and count as not
        // connected after both.
        station.CteniKartyDokonceno(QStringLiteral("A1"));
        station.CteniKartyDokonceno(QStringLiteral("A1"));
        QVERIFY(station.fUdrzbaSystemu);
        QVERIFY(!station.fDatabaseConnected);
        // With the flag gone, the third read reconnects and ends the maintenance state, but opens
        // no form.
        c->Execute(QStringLiteral("DELETE FROM SYS_VAR WHERE Name = 'UncompleteRestruct'"));
        station.CteniKartyDokonceno(QStringLiteral("A1"));
        TTouchScreen_CekaniNaKartu_Form::SetReconnectPauseSeam([](int) {});
        // The label as seen in the pauses of the three reads together. The last entry still speaks
        // of maintenance because the text changes only after that pause.
        QCOMPARE(shown,
            (QStringList { QStringLiteral("Databáze není připojena!"), QStringLiteral("Probíhá údržba systému!"),
                QStringLiteral("Probíhá údržba systému!") }));
        QVERIFY(station.fDatabaseConnected);
        QVERIFY(!station.fUdrzbaSystemu);
        QVERIFY(TStandIn::created.isEmpty());
        QCOMPARE(station.L_PrilozteKartu->text(), QStringLiteral("Přiložte identifikační médium ke čtecí hlavě ..."));
    }

    void reloadDriverTimer()
    {
        terminal(QStringLiteral("KeyPort=0\r\nFail=readCurrentKeyID"));
        {
            // In its own block so that this station is destroyed before the setting changes and
            // the second one is made.
            TTouchScreen_CekaniNaKartu_Form station;
            station.show();
            QVERIFY(!station.UnloadDriverTimer->isActive());
        }
        // The setting is in seconds and the timer in milliseconds: 1 becomes 1000.
        m_module->settings->setTouchscreenReloadDriverTime(1);
        TTouchScreen_CekaniNaKartu_Form station;
        station.show();
        QVERIFY(station.UnloadDriverTimer->isActive());
        QCOMPARE(station.UnloadDriverTimer->interval(), 1000);
        station.hide();
        QVERIFY(!station.UnloadDriverTimer->isActive());
        QVERIFY(!station.fReadingThread);
    }

    void productScreenWithoutAPicture()
    {
        terminal(QStringLiteral("KeyPort=0\r\nFail=readCurrentKeyID"));
        TTouchScreen_CekaniNaKartu_Form station;
        station.show();
        QVERIFY(station.P_ObrazovkaVel->isVisible());
        QVERIFY(!station.P_Obrazek->isVisible());
        QCOMPARE(station.windowTitle(), QStringLiteral("Refekta - Přiložte identifikační médium"));
        QVERIFY(station.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(station.windowFlags() & Qt::WindowStaysOnTopHint);
    }

    void pictureScreen()
    {
        terminal(QStringLiteral("KeyPort=0\r\nFail=readCurrentKeyID"));
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        TPicture picture;
        picture.setImage(image, pkPng);
        // Stored before the station is made; a stored picture is what makes it show P_Obrazek in
        // place of P_ObrazovkaVel.
        m_module->settings->UlozObrazekProTouchscreen(&picture);
        TTouchScreen_CekaniNaKartu_Form station;
        station.show();
        // Taken out of the settings before the checks, so that a failed one does not leave the
        // picture to later cases. The station on screen goes on showing its own.
        m_module->settings->UlozObrazekProTouchscreen(nullptr);
        QVERIFY(!station.P_ObrazovkaVel->isVisible());
        QVERIFY(station.P_Obrazek->isVisible());
        QVERIFY(!station.L_ZpravaObrazek->isVisible());
        // A card of nobody is told on the picture too; the prompt is not.
        station.CteniKartyDokonceno(QStringLiteral("N1"));
        QVERIFY(station.L_ZpravaObrazek->isVisible());
        QCOMPARE(station.L_ZpravaObrazek->text(), QStringLiteral("Karta není přiřazena žádné osobě!"));
        // Going back to the prompt hides the label on the picture, which is for messages only.
        station.InfoTimerTimer();
        QVERIFY(!station.L_ZpravaObrazek->isVisible());
    }

    void debugLinesInOrder()
    {
        terminal(QStringLiteral("KeyPort=0\r\nFail=readCurrentKeyID"));
        // The debug file is named after this path: REFEKTA in the temporary folder gives
        // REFEKTA.debug there. It is set before the file is removed, as the file name depends on
        // it.
        SetTouchscreenDebugProgramPath(m_dir.filePath(QStringLiteral("REFEKTA")));
        SetTouchscreenDebug(true);
        QFile::remove(TouchscreenDebugFileName());
        // Execute() blocks in a modal loop, so the closing is queued beforehand and runs once that
        // loop handles events.
        QTimer::singleShot(0, qApp, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                d->close();
        });
        TTouchScreen_CekaniNaKartu_Form::Execute(nullptr);
        // Switched off before the checks, so a failed one does not leave the debug output on for
        // the next cases.
        SetTouchscreenDebug(false);
        SetTouchscreenDebugProgramPath(QString());
        QFile f(m_dir.filePath(QStringLiteral("REFEKTA.debug")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QStringList station;
        // Other lines are skipped and anything before the phrase is cut off. The order matters:
        // the wait for the reader is logged at hiding, before the form is freed and destroyed.
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (line.contains(QStringLiteral("Cekani na kartu")))
                station << line.mid(line.indexOf(QStringLiteral("Cekani na kartu")));
        QCOMPARE(station,
            (QStringList { QStringLiteral("Cekani na kartu - FormShow"),
                QStringLiteral("Cekani na kartu - FormHide - cekani na ukonceni komunikace se cteckou"),
                QStringLiteral("Cekani na kartu - FormHide - ukoncena komunikace se cteckou"),
                QStringLiteral("Cekani na kartu - bude Free"), QStringLiteral("Cekani na kartu - Destroy") }));
    }

    // The form must be reachable by its class name, so the string has to match the name used at
    // registration.
    void registeredEntry()
    {
        TFrameClassRegistry registry;
        registerTerminalClasses(registry);
        QVERIFY(registry.modalEntry(QStringLiteral("TTouchScreen_CekaniNaKartu_Form")));
    }
};

// Makes the application object that the widgets and event loops above need, then runs the cases.
// The moc file is included because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TestCardWait)
#include "tst_cardwait.moc"
