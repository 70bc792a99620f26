/*
 * Checks what terminal drivers share: a list that creates, finds and drops driver objects by
 * handle, the answers of the base driver class, and the parsing of "Key=value" parameter text. The
 * list tests mostly start from newList(), which plugs a small driver class into the list, so its
 * parameter text decides whether a registration succeeds. The parser tests are table driven: Qt
 * Test calls the function ending in _data first, then the function of the same name once for each
 * row. Expected messages are literal Czech text, so rewording one in the driver code breaks the
 * tests that compare it.
 */
#include "drivers/common/AbstractTerminalAPI.h"
#include "drivers/common/TerminalAPIList.h"

#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {
// Fails its construction when its parameters say Fail=1.
class TTestTerminalAPI : public TAbstractTerminalAPI {
public:
    using TAbstractTerminalAPI::TAbstractTerminalAPI;
    static const char* ClassName() { return "TTestTerminalAPI"; }
    // Answers with an empty name, where the base version raises EAbstractError, as
    // baseOperationsSupportNothing() checks.
    static QString getNameOfParamsEditorLibrary() { return QString(); }
    // Port is read before Fail, so a bad port raises first and the Fail switch is not reached. An
    // absent Port gives 18000; the lower bound is 1 and the -1 leaves the upper side open.
    void loadParameters(const QString& parameters) override
    {
        const QStringList list = parameterLines(parameters);
        port = getIntegerParameter(QStringLiteral("Port"), list, 18000, 1, -1);
        if (getBooleanParameter(QStringLiteral("Fail"), list, false))
            throw TAbstractTerminalAPIException(QStringLiteral("nelze"));
    }
    // Has to be filled after construction is complete: a virtual call from the base constructor
    // would not reach the override above, and this initialiser would leave 0.
    int port = 0;
};

// Start of the range message. The tests append the bounds, and an open side stays blank: "(1 - )
// !" means at least 1 with no upper limit.
const QString kTooHigh = QStringLiteral("Hodnota parametru terminálu je mimo povolený rozsah ");
// The carriage return belongs to the expected text and parts the parameter's name from the reason
// after it.
const QString kPortError = QStringLiteral("Chybně zadán parametr: \"Port\"!\r");
} // namespace

// The list tests each build their own list, so numbering starts at 1 in each of them and the order
// in which the slots run does not matter.
class TerminalApiListTest : public QObject {
    Q_OBJECT

private:
    // The caller owns the result. The class has to be set before the first registration, because a
    // list left at its default refuses to register, as defaultClassCannotBeRegistered() shows.
    TTerminalAPIList* newList()
    {
        auto* list = new TTerminalAPIList;
        list->setTerminalAPIClass(TerminalAPIClassOf<TTestTerminalAPI>());
        return list;
    }

private Q_SLOTS:
    void handlesCountFromOneAndRestartWhenEmpty()
    {
        std::unique_ptr<TTerminalAPIList> list(newList());
        QCOMPARE(list->registerTerminal("A", ktOrderTerminal, 0, ""), 1);
        QCOMPARE(list->registerTerminal("B", ktOrderTerminal, 0, ""), 2);
        list->unRegisterTerminal(1);
        list->unRegisterTerminal(2);
        // Both earlier handles are gone, so the empty list counts from 1 again.
        QCOMPARE(list->registerTerminal("C", ktOrderTerminal, 0, ""), 1);
        QCOMPARE(list->registerTerminal("D", ktOrderTerminal, 0, ""), 2);
        // Frees handle 1 while D still holds 2. The gap is not filled: E gets 3, so a stale handle
        // 1 cannot suddenly lead to E.
        list->unRegisterTerminal(1);
        QCOMPARE(list->registerTerminal("E", ktOrderTerminal, 0, ""), 3);
        // Lookup goes by handle, not by position: D is found under 2 although only two items are
        // left and handle 1 is gone.
        QCOMPARE(list->getItemsByHandle(2)->terminalID(), QStringLiteral("D"));
        QCOMPARE(list->getItemsByHandle(3)->terminalID(), QStringLiteral("E"));
        QCOMPARE(list->getItemsByHandle(3)->tHandle(), 3);
    }

    void failedConstructorUsesNoNumber()
    {
        std::unique_ptr<TTerminalAPIList> list(newList());
        QCOMPARE(list->registerTerminal("A", ktOrderTerminal, 0, ""), 1);
        try {
            // Port=0 lies below the minimum of 1 that loadParameters() passes. The driver's
            // exception must come through registerTerminal() with its type and text intact.
            list->registerTerminal("B", ktOrderTerminal, 0, "Port=0");
            QFAIL("registration of Port=0 succeeded");
        } catch (const TAbstractTerminalAPIException& e) {
            QCOMPARE(e.Message(), kPortError + kTooHigh + "(1 - ) !");
        }
        // The failed attempt may leave neither an item nor a used number behind, so the next
        // registration gets 2, not 3.
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->registerTerminal("C", ktDispenseTerminal, 3, "Port=7"), 2);
        // The cast is not checked at run time; it holds because newList() chose the class that the
        // list creates.
        auto api = std::static_pointer_cast<TTestTerminalAPI>(list->getItemsByHandle(2));
        QCOMPARE(api->port, 7);
        QCOMPARE(api->kind(), ktDispenseTerminal);
        QCOMPARE(api->generateDaysAhead(), 3);
        QCOMPARE(api->parameters(), QStringLiteral("Port=7"));
        QCOMPARE(api->lastErrorMessage(), QString());
    }

    void unknownHandleRaisesGeneralException()
    {
        std::unique_ptr<TTerminalAPIList> list(newList());
        list->registerTerminal("A", ktOrderTerminal, 0, "");
        list->registerTerminal("B", ktOrderTerminal, 0, "");
        list->unRegisterTerminal(2);
        list->unRegisterTerminal(7); // never registered: nothing happens
        QCOMPARE(list->count(), 1);
        try {
            // Handle 2 was valid until it was unregistered above. The miss must be reported as a
            // general Exception, so the handler for the driver's own type comes first and counts
            // as a failure.
            list->getItemsByHandle(2);
            QFAIL("lookup of an unregistered handle succeeded");
        } catch (const TAbstractTerminalAPIException&) {
            QFAIL("the lookup raised the driver exception");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), QStringLiteral("API k danému handle (2) neexistuje!"));
        }
    }

    void unregisteringKeepsAnInstanceInUseAlive()
    {
        std::unique_ptr<TTerminalAPIList> list(newList());
        const int h = list->registerTerminal("A", ktOrderTerminal, 0, "");
        std::shared_ptr<TAbstractTerminalAPI> inUse = list->getItemsByHandle(h);
        // A weak pointer watches the object without owning it, so it shows when the object is
        // destroyed and does not delay that.
        std::weak_ptr<TAbstractTerminalAPI> watch = inUse;
        // The list gives up its share here, but inUse still owns the object. Code that fetched a
        // driver can therefore finish its work after the handle is unregistered.
        list->unRegisterTerminal(h);
        QVERIFY(!watch.expired());
        QCOMPARE(inUse->terminalID(), QStringLiteral("A"));
        // This was the last owner. If the list had kept a hidden reference, the object would
        // survive and the next check would fail.
        inUse.reset();
        QVERIFY(watch.expired());
    }

    void defaultClassCannotBeRegistered()
    {
        // Made without newList(), so the class is still the abstract base. Registration raises,
        // and the count must stay 0 afterwards.
        TTerminalAPIList list;
        QCOMPARE(list.TerminalAPIClass()->className, "TAbstractTerminalAPI");
        QVERIFY_THROWS_EXCEPTION(EAbstractError, list.registerTerminal("A", ktOrderTerminal, 0, ""));
        QCOMPARE(list.count(), 0);
    }

    // Four writers each run 300 rounds of register, look up and unregister, while three readers
    // look up handles that may vanish at any moment. The threads only count failures; the checks
    // run on the test's own thread once all of them are joined.
    void concurrentRegisterAndLookup()
    {
        std::unique_ptr<TTerminalAPIList> list(newList());
        std::atomic<bool> stop{false};
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        for (int w = 0; w < 4; ++w) {
            // w is captured by value because the loop changes it while the thread runs. The rest
            // is captured by reference and stays valid, since the threads are joined before the
            // function ends.
            threads.emplace_back([&, w] {
                for (int i = 0; i < 300; ++i) {
                    const QString id = QStringLiteral("W%1-%2").arg(w).arg(i);
                    const int h = list->registerTerminal(id, ktOrderTerminal, 0, "");
                    // The handle just received must lead to this thread's own object. If two
                    // writers were given the same number, one of them could read the other's id
                    // here.
                    if (list->getItemsByHandle(h)->terminalID() != id)
                        ++failures;
                    list->unRegisterTerminal(h);
                }
            });
        }
        for (int r = 0; r < 3; ++r) {
            threads.emplace_back([&] {
                int h = 1;
                while (!stop) {
                    // A miss is expected, since writers remove handles all the time, so the
                    // exception is ignored. Only an object found under a wrong handle counts as a
                    // failure.
                    try {
                        // The shared pointer keeps the object alive for the check below even if a
                        // writer unregisters it in between.
                        auto api = list->getItemsByHandle(h);
                        if (api->tHandle() != h)
                            ++failures;
                    } catch (const Exception&) {
                    }
                    // Cycles through 1 to 8: 1 gives 2, and 8 gives 8 % 8 + 1 = 1.
                    h = h % 8 + 1;
                }
            });
        }
        // Threads 0 to 3 are the writers and end by themselves. The readers loop until stop is
        // set, so joining one of them before that would wait forever.
        for (int w = 0; w < 4; ++w)
            threads[w].join();
        stop = true;
        for (size_t t = 4; t < threads.size(); ++t)
            threads[t].join();
        QCOMPARE(failures.load(), 0);
        QCOMPARE(list->count(), 0);
        // After 1200 registrations and as many removals the list is empty, so numbering must be
        // back at 1.
        QCOMPARE(list->registerTerminal("A", ktOrderTerminal, 0, ""), 1);
    }

    void baseOperationsSupportNothing()
    {
        // Built directly and not through a list, so it has no handle and reports -1.
        TAbstractTerminalAPI api("T1", ktOrderTerminal, 2, "x=1");
        QCOMPARE(api.tHandle(), -1);
        QCOMPARE(api.reasonOfCommunication(), 0);
        // The reason and the connection string last from this call until endCommunication(), which
        // must put them back to 0 and an empty text.
        api.beginCommunication(16, "db");
        QCOMPARE(api.reasonOfCommunication(), 16);
        QCOMPARE(api.connectionString(), QStringLiteral("db"));
        api.endCommunication();
        QCOMPARE(api.reasonOfCommunication(), 0);
        QCOMPARE(api.connectionString(), QString());
        QCOMPARE(api.testOfConnection(), QStringLiteral("Terminál nepodporuje test spojení!"));
        try {
            api.readCurrentKeyID(2000, false);
            QFAIL("key read succeeded");
        } catch (const TAbstractTerminalAPIException& e) {
            QCOMPARE(e.Message(),
                     QStringLiteral("Funkce čtení čísla naposleny načteného ID média není terminálem podporována!"));
        }
        try {
            std::int32_t size = 0;
            api.readCurrentTemplate(nullptr, size);
            QFAIL("template read succeeded");
        } catch (const TAbstractTerminalAPIException& e) {
            QCOMPARE(e.Message(),
                     QStringLiteral("Funkce čtení aktuální biometrické šablony není terminálem podporována!"));
        }
        // Starts as true so that the check proves the call writes false into it; threaded is used
        // the same way below.
        bool required = true;
        QVERIFY(!api.userInformaitonsAreSupported(required));
        QVERIFY(!required);
        // Here the base class must leave the argument alone, so an arbitrary start value has to
        // come back unchanged.
        std::int32_t recordType = 77;
        QVERIFY(!api.ordersAreSupported(recordType));
        QCOMPARE(recordType, 77);
        bool threaded = true;
        QCOMPARE(api.beginLOGMessagesReceiving(threaded), 0);
        QVERIFY(!threaded);
        // The call before has cleared the flag, so it is set again to make the next check mean
        // something.
        threaded = true;
        QCOMPARE(api.beginOfOredrsReceiving(threaded), 0);
        QVERIFY(!threaded);
        QVERIFY(!api.sendExchangeOrder("K", "P", 1, 1, 1, 1, 0, 0, false, true));
        QString a = "a", b = "b", c = "c", d = "d";
        // Returns true although LOGMessagesSupported() is false, and leaves the four texts as they
        // were.
        QVERIFY(api.receiveLOGMessage(a, b, c, d));
        QCOMPARE(a + b + c + d, QStringLiteral("abcd"));
        QVERIFY(!api.menuSupported() && !api.dispenseTimesSupported() && !api.menuTypeDescriptionSupported() &&
                !api.templatesAreSupported() && !api.exchangeOrdersAreSupported() && !api.LOGMessagesSupported() &&
                !api.ordersReceivingSupported() && !api.dispenseReceivingSupported());
        QCOMPARE(TAbstractTerminalAPI::getDeafutParams(), QString());
        QVERIFY_THROWS_EXCEPTION(EAbstractError, TAbstractTerminalAPI::getNameOfParamsEditorLibrary());
    }

    // A bound of -1 leaves that side open. The expected column matters only in rows whose error is
    // empty.
    void integerParameter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("def");
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("error"); // empty: no failure

        QTest::newRow("absent") << "Host=x" << 18000 << 1 << -1 << 18000 << "";
        // A key without a value is treated like an absent one and gives the default.
        QTest::newRow("empty value") << "Port=" << 18000 << 1 << -1 << 18000 << "";
        QTest::newRow("key case") << "pORT=25" << 18000 << 1 << -1 << 25 << "";
        QTest::newRow("first line wins") << "Port=5\r\nPort=6" << 0 << -1 << -1 << 5 << "";
        // The blank before the equals sign stays part of the key, so "Port " does not match "Port"
        // and the default 9 comes back.
        QTest::newRow("key not trimmed") << "Port =5" << 9 << -1 << -1 << 9 << "";
        QTest::newRow("lf lines") << "A=1\nPort=44\n" << 0 << 0 << 100 << 44 << "";
        QTest::newRow("below min") << "Port=0" << 18000 << 1 << -1 << 0 << kPortError + kTooHigh + "(1 - ) !";
        QTest::newRow("above max") << "Port=4" << 0 << 0 << 3 << 0 << kPortError + kTooHigh + "(0 - 3) !";
        QTest::newRow("max only") << "Port=11" << 0 << -1 << 10 << 0 << kPortError + kTooHigh + "( - 10) !";
        QTest::newRow("bounds inclusive") << "Port=3" << 0 << 0 << 3 << 3 << "";
        // The default passes through the same range check: without a Port line the 0 is tested
        // against the minimum of 1 and raises.
        QTest::newRow("default checked") << "" << 0 << 1 << -1 << 0 << kPortError + kTooHigh + "(1 - ) !";
        QTest::newRow("no number") << "Port=12a" << 0 << -1 << -1 << 0 << kPortError + "'12a'";
    }

    void integerParameter()
    {
        QFETCH(QString, text);
        QFETCH(int, def);
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(int, expected);
        QFETCH(QString, error);
        const QStringList list = TAbstractTerminalAPI::parameterLines(text);
        try {
            const int value = TAbstractTerminalAPI::getIntegerParameter("Port", list, def, min, max);
            QVERIFY2(error.isEmpty(), "no failure");
            QCOMPARE(value, expected);
        } catch (const TAbstractTerminalAPIException& e) {
            QVERIFY2(!error.isEmpty(), qPrintable(e.Message()));
            // Compares only the beginning, because the "no number" row gives the message just up
            // to the quoted text.
            QVERIFY2(e.Message().startsWith(error), qPrintable(e.Message()));
        }
    }

    void booleanParameter_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("def");
        QTest::addColumn<bool>("expected");
        QTest::newRow("yes") << "yes" << false << true;
        QTest::newRow("TRUE") << "TRUE" << false << true;
        QTest::newRow("ano") << "ano" << false << true;
        QTest::newRow("1") << "1" << false << true;
        QTest::newRow("0") << "0" << true << false;
        QTest::newRow("NE") << "NE" << true << false;
        QTest::newRow("no") << "no" << true << false;
        // Text that is not one of the accepted words for true gives false; the default true does
        // not step in.
        QTest::newRow("2") << "2" << true << false;
        // The value is not trimmed, so the leading blank turns "yes" into an unknown word.
        QTest::newRow("padded") << " yes" << true << false;
        QTest::newRow("empty, default true") << "" << true << true;
        QTest::newRow("empty, default false") << "" << false << false;
    }

    void booleanParameter()
    {
        QFETCH(QString, value);
        QFETCH(bool, def);
        QFETCH(bool, expected);
        // Written as "Flag" but read as "flag", so each row also checks that the case of the key
        // is ignored.
        const QStringList list{QStringLiteral("Flag=") + value};
        QCOMPARE(TAbstractTerminalAPI::getBooleanParameter("flag", list, def), expected);
    }

    void dateTimeParameter_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<double>("expected");
        QTest::addColumn<bool>("fails");
        // Must equal the default that dateTimeParameter() passes, or the "blanks only" and
        // "absent" rows fail.
        const double def = 1234.5;
        const double xmas = EncodeDateTime(QDate(2015, 12, 24));
        // Times are fractions of a day: 13:45 is 825 minutes, and 825 / 1440 is about 0.5729.
        const double quarterToTwo = (13 * 60 + 45) / 1440.0;
        QTest::newRow("date and time") << "24.12.2015 13:45" << xmas + quarterToTwo << false;
        QTest::newRow("seconds ignored") << "24.12.2015 13:45:30" << xmas + quarterToTwo << false;
        QTest::newRow("runs of blanks") << "  24.12.2015    13:45 " << xmas + quarterToTwo << false;
        QTest::newRow("date only") << "24.12.2015" << xmas << false;
        QTest::newRow("time only") << "13:45" << quarterToTwo << false;
        QTest::newRow("blanks only") << "   " << def << false;
        // A null string marks a row whose key is missing altogether; dateTimeParameter() tells it
        // from an empty one with isNull().
        QTest::newRow("absent") << QString() << def << false;
        QTest::newRow("31 February") << "31.02.2015" << 0.0 << true;
        QTest::newRow("hour 24") << "24:00" << 0.0 << true;
        QTest::newRow("letters") << "x.12.2015" << 0.0 << true;
        QTest::newRow("bad time part") << "24.12.2015 13:6x" << 0.0 << true;
    }

    void dateTimeParameter()
    {
        QFETCH(QString, value);
        QFETCH(double, expected);
        QFETCH(bool, fails);
        const QStringList list = value.isNull() ? QStringList{QStringLiteral("Jiny=1")}
                                                : QStringList{QStringLiteral("Od=") + value};
        try {
            const double result = TAbstractTerminalAPI::getDateTimeParameter("od", list, 1234.5);
            QVERIFY(!fails);
            // The tolerance is in days, and 1e-9 of a day is about 0.09 ms, enough to absorb
            // rounding in the sum of date and time.
            QVERIFY2(qAbs(result - expected) < 1e-9, qPrintable(QString::number(result, 'f', 10)));
        } catch (const TAbstractTerminalAPIException& e) {
            QVERIFY2(fails, qPrintable(e.Message()));
            const QString prefix = QStringLiteral("Chybně zadán parametr: \"od\"!");
            QVERIFY2(e.Message().startsWith(prefix), qPrintable(e.Message()));
            // The size is checked first so that at() below has a valid index. The reason follows
            // the exclamation mark directly, without the carriage return that the integer message
            // has.
            QVERIFY(e.Message().size() > prefix.size());
            QVERIFY(e.Message().at(prefix.size()) != QLatin1Char('\r'));
        }
    }
};

QTEST_GUILESS_MAIN(TerminalApiListTest)
#include "tst_terminal_api_list.moc"
