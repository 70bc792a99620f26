// The terminal lists over the canteen fixture, on SQLite and on Firebird:
// attributing a dispense time to a terminal menu type, the meal mapping both
// ways, and the ordering and dispensing terminals with their properties.

#include "terminals/DispenseTimeList.h"
#include "terminals/MenuItemMappingList.h"
#include "terminals/TerminalPropertiesInfoList.h"

#include "domain/testing/CanteenFixture.h"
#include "foundation/Exceptions.h"
#include "platform/data/ADOConnection.h"

#include <QApplication>
#include <QtTest>

using namespace refektatest;

namespace {

const QString CRLF = QStringLiteral("\r\n");
const QString kTimeTitle = QStringLiteral("Chyba při zpětném mapování času výdeje na typ denního jídla na terminálu!");
const QString kMapTitle = QStringLiteral("Chyba při mapování položky jídelníčku do terminálu!");
const QString kRemapTitle = QStringLiteral("Chyba při zpětném mapování položky jídelníčku z terminálu!");
const QString kNotFound = QStringLiteral("Nenalezena položka mapování!");

// Day zero of TDateTime is 30 December 1899, so a preset's time carries no day of its own: 13:30
// is the plain fraction 0.5625.
QDateTime timeOfDay(int hour, int minute)
{
    return QDateTime(QDate(1899, 12, 30), QTime(hour, minute));
}

// The presets lie on day zero and this moment in March 2024, so a match between them has to come
// from the time of day alone.
TDateTime at(int h, int mi, int s = 0)
{
    // A dispense carries its own day.
    return EncodeDateTime(QDate(2024, 3, 5), QTime(h, mi, s));
}

} // namespace

// The rows are inserted once per engine in initTestCase and shared by the test methods, which run
// in the order of their declaration. A method that adds rows has to take them out again, because
// the expected values of the others hold just for this data.
class TestTerminalLists : public QObject {
    Q_OBJECT
public:
    explicit TestTerminalLists(Engine engine)
        : m_engine(engine)
    {
    }

private:
    Engine m_engine;
    std::unique_ptr<TCanteenFixture> m_f;
    // Borrowed from the fixture: m_f hands it out in initTestCase, and cleanupTestCase clears it
    // before m_f goes.
    TADOConnection* c = nullptr;

    // The kind lands in KodUrceni: 4 is read back as a dispensing terminal, 3 as an ordering one,
    // and 1 is left out of the list. The log flag and the log file are separate arguments because
    // one case needs the flag on with a blank file name. An omitted text becomes a null in the
    // table.
    void terminal(const QString& code, int kind, int log, const QVariant& logFile, const QVariant& text = {})
    {
        m_f->insert(QStringLiteral("Terminal"),
            { { "Kod", code }, { "Popis", QStringLiteral("Terminál ") + code }, { "TextNaTerminalu", text },
                { "Driver", QStringLiteral("Skalda_R") }, { "KodUrceni", kind }, { "Parametry", QVariant() },
                { "NazevPocitace", QStringLiteral("pc-") + code }, { "PouzitKodKarty2", 1 },
                { "PouzitJenPrimarniIDMedia", 0 }, { "ZapisovatDoLOGSouboru", log }, { "LOGSoubor", logFile },
                { "GenerovatNastaveniBezCasu", 1 }, { "NegenerovatSablony", QVariant() },
                { "KodRozdeleni", QStringLiteral("J1") }, { "remoteBrokerLineCode", QStringLiteral("L7") },
                { "generovatMaxDnuDopredu", 3 } });
    }
    // The two side dishes are further terminal types belonging to the same window as the main
    // type; previous is 1 when the menu of the day before applies to the three of them.
    void preset(const QString& code, QDateTime from, QDateTime to, int type, int side1, int side2, int previous)
    {
        m_f->insert(QStringLiteral("CasovaPredvolbaVydeje"),
            { { "Terminal", code }, { "CasOd", from }, { "CasDo", to }, { "kodTypuVTerminalu", type },
                { "Priloha1", side1 }, { "Priloha2", side2 }, { "JidelnicekZPredchozihoDne", previous } });
    }
    // Several meals may share one pair of terminal type and item, so the way back from the
    // terminal is not unique; the load order then decides.
    void addMapping(const QString& code, const QString& type, int offer, int terminalType, int terminalItem)
    {
        m_f->insert(QStringLiteral("MapovaniJidlaVTerminalu"),
            { { "Terminal", code }, { "TypDennihoJidla", type }, { "CisloNabidky", offer },
                { "kodTypuVTerminalu", terminalType }, { "kodVTerminalu", terminalItem },
                { "CisloTlacitkaVTerminalu", 1 } });
    }

private Q_SLOTS:
    // Without a connection there is no database to fill, so the method ends before the inserts.
    void initTestCase()
    {
        m_f = std::make_unique<TCanteenFixture>(m_engine);
        c = m_f->createOrSkip(__FILE__, __LINE__);
        if (!c)
            return;
        // The fixture has T1 (11:00-13:00) and T2 (10:30-12:00), both of
        // kind 4, each mapping OB 1 to type 1, item 1.
        terminal(QStringLiteral("TL"), 4, 1, QStringLiteral("   "), QStringLiteral("Dobrou chuť"));
        // The counterpart of TL: the flag is on and the file has a name, so writeToLOG has to read
        // as true.
        terminal(QStringLiteral("TO"), 3, 1, QStringLiteral("/var/log/refekta/TO.log"));
        terminal(QStringLiteral("TK"), 1, 0, QVariant());
        // Inserted out of their order: the list reads them by time.
        preset(QStringLiteral("TL"), timeOfDay(22, 0), timeOfDay(2, 0), 3, 0, 0, 0);
        // This window and the next one touch at 13:30, which lets dispenseTimes check which of the
        // two wins there.
        preset(QStringLiteral("TL"), timeOfDay(13, 30), timeOfDay(15, 0), 2, 0, 0, 0);
        // One window with three types, 1, 7 and 8; the last argument turns on the previous day's
        // menu for them.
        preset(QStringLiteral("TL"), timeOfDay(11, 0), timeOfDay(13, 30), 1, 7, 8, 1);
        // VE 1 goes in before OB 2 although both are type 1, item 5. The remapping is expected to
        // give OB/2, so the order of insertion must not decide.
        addMapping(QStringLiteral("TL"), QStringLiteral("PO"), 1, 2, 6);
        addMapping(QStringLiteral("TL"), QStringLiteral("VE"), 1, 1, 5);
        addMapping(QStringLiteral("TL"), QStringLiteral("OB"), 2, 1, 5);
        addMapping(QStringLiteral("TL"), QStringLiteral("OB"), 1, 1, 4);
    }
    void cleanupTestCase()
    {
        c = nullptr;
        m_f.reset();
    }

    // On TL, 11:00-13:30 is type 1, 13:30-15:00 is type 2 and 22:00-2:00 is type 3. Both ends of a
    // window belong to it, and where two windows meet the earlier one wins.
    void dispenseTimes_data()
    {
        QTest::addColumn<QString>("terminal");
        QTest::addColumn<TDateTime>("time");
        QTest::addColumn<QString>("result"); // the type, or the failure
        QTest::newRow("start of the first") << "TL" << at(11, 0) << "1";
        QTest::newRow("13:30:00 takes the first") << "TL" << at(13, 30) << "1";
        // One second past the shared end leaves just the second window.
        QTest::newRow("13:30:01") << "TL" << at(13, 30, 1) << "2";
        QTest::newRow("end of the second") << "TL" << at(15, 0) << "2";
        // The end of a window is a double of its own: 13:30 as computed from
        // parts still meets a preset ending at 13:30.
        QTest::newRow("13:30 as a sum") << "TL" << EncodeDateTime(QDate(2024, 3, 5)) + 13.0 / 24 + 30.0 / 1440 << "1";
        // The message ends with the time without its day and with no leading zero on the hour, so
        // 03:00 is written as 3:00:00.
        const QString none = kTimeTitle + CRLF + kNotFound + CRLF + QStringLiteral("Čas výdeje na terminálu: ");
        QTest::newRow("03:00") << "TL" << at(3, 0) << none + QStringLiteral("3:00:00 !");
        // The window 22:00-2:00 ends before it starts. No time is both after 22:00 and before
        // 2:00, so 23:00 and 1:00 are expected to fail instead of giving type 3.
        QTest::newRow("past midnight 23:00") << "TL" << at(23, 0) << none + QStringLiteral("23:00:00 !");
        QTest::newRow("past midnight 01:00") << "TL" << at(1, 0) << none + QStringLiteral("1:00:00 !");
        QTest::newRow("T2 at 10:30") << "T2" << at(10, 30) << "1";
        // T1 exists and is open at 12:00, but codes are compared with their letter case, so t1
        // fails as an unknown terminal and not as an unmatched time.
        QTest::newRow("letter case") << "t1" << at(12, 0)
                                     << kTimeTitle + CRLF + QStringLiteral("Terminál t1 nenalezen!");
    }
    // A found type and the message of an exception end up in the same string, so one comparison
    // serves both kinds of row. The list is made anew for each row and remembers no terminal from
    // the row before.
    void dispenseTimes()
    {
        QFETCH(QString, terminal);
        QFETCH(TDateTime, time);
        QFETCH(QString, result);
        TDispenseTimeList list(c);
        QString got;
        try {
            got = QString::number(list.getTerminalMenuType(terminal, time));
        } catch (const Exception& e) {
            got = e.Message();
        }
        QCOMPARE(got, result);
    }

    // Types 1, 7 and 8 belong to the TL window with the previous day's menu, type 2 to a window
    // without it. Type 9 has no preset and TX does not exist; both have to answer false.
    void menuFromPreviousDay_data()
    {
        QTest::addColumn<QString>("terminal");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("previous");
        QTest::newRow("main meal") << "TL" << 1 << true;
        QTest::newRow("first side dish") << "TL" << 7 << true;
        QTest::newRow("second side dish") << "TL" << 8 << true;
        QTest::newRow("other window") << "TL" << 2 << false;
        QTest::newRow("no preset") << "TL" << 9 << false;
        QTest::newRow("unknown terminal") << "TX" << 1 << false;
    }
    void menuFromPreviousDay()
    {
        QFETCH(QString, terminal);
        QFETCH(int, type);
        QFETCH(bool, previous);
        // There is no try around the call: an unknown type or terminal must give an answer here,
        // not an exception.
        TDispenseTimeList list(c);
        QCOMPARE(list.terminalMenuTypeUsesMenuFromPrevoiusDay(terminal, type), previous);
    }

    // What the look-ups give for each case: "type/item" or the failure.
    void mapping_data()
    {
        // A look-up is a word, the terminal and the arguments: map takes a meal type and offer,
        // remap a terminal type and item, time a time of day and item, type a terminal type.
        QTest::addColumn<QString>("lookUp");
        QTest::addColumn<QString>("result");
        QTest::newRow("map OB 2") << "map TL OB 2"
                                  << "1/5";
        QTest::newRow("map PO 1") << "map TL PO 1"
                                  << "2/6";
        // VE is mapped for offer 1 but not for 2: the meal type alone does not make a match.
        QTest::newRow("map unmapped") << "map TL VE 2"
                                      << kMapTitle + CRLF + kNotFound + CRLF
                + QStringLiteral("Typ jídla: VE, číslo nabídky: 2 !");
        QTest::newRow("map letter case") << "map tl OB 1"
                                         << kMapTitle + CRLF + QStringLiteral("Terminál tl nenalezen!");
        // OB 2 and VE 1 are both type 1, item 5: the first in load order.
        QTest::newRow("remap shared item") << "remap TL 1 5"
                                           << "OB/2";
        QTest::newRow("remap item 4") << "remap TL 1 4"
                                      << "OB/1";
        // Item 5 exists under type 1, while type 2 has just item 6, so both numbers have to agree.
        QTest::newRow("remap other type") << "remap TL 2 5"
                                          << kRemapTitle + CRLF + kNotFound + CRLF
                + QStringLiteral("Typ nabídky v terminálu: 2, číslo nabídky v terminálu: 5 !");
        QTest::newRow("remap letter case")
            << "remap t1 1 1" << kRemapTitle + CRLF + QStringLiteral("Terminál t1 nenalezen!");
        // 12:00 falls into 11:00-13:30 and gives type 1; type 1 with item 5 is then remapped to
        // OB/2. At 14:00 the type is 2, and item 6 leads to PO/1.
        QTest::newRow("by time 12:00") << "time TL 12:00 5"
                                       << "OB/2";
        QTest::newRow("by time 14:00") << "time TL 14:00 6"
                                       << "PO/1";
        // The time fails before a mapping is looked for, so the message carries the title of the
        // time look-up, not that of the remapping.
        QTest::newRow("by time 03:00") << "time TL 03:00 5"
                                       << kTimeTitle + CRLF + kNotFound + CRLF
                + QStringLiteral("Čas výdeje na terminálu: 3:00:00 !");
        QTest::newRow("by time letter case")
            << "time t1 12:00 1" << kTimeTitle + CRLF + QStringLiteral("Terminál t1 nenalezen!");
        // Type 1 stands for OB 1, OB 2 and VE 1; the first in load order gives the meal type.
        QTest::newRow("type 1") << "type TL 1"
                                << "OB";
        QTest::newRow("type 2") << "type TL 2"
                                << "PO";
        // Type 3 has a preset on TL but no mapping, and a preset alone is not enough.
        QTest::newRow("type unmapped") << "type TL 3"
                                       << QStringLiteral("Chyba při zpětném mapování typu jídla z terminálu!") + CRLF
                + QStringLiteral("Nenalezena žádna položka mapování s dným typem jídla v terminálu!") + CRLF
                + QStringLiteral("Typ jídla v terminálu: 3!");
        // An unknown terminal is reported under the title of the item remapping, unlike the
        // unmapped type above, which has a title of its own.
        QTest::newRow("type letter case")
            << "type t1 1" << kRemapTitle + CRLF + QStringLiteral("Terminál t1 nenalezen!");
        QTest::newRow("T1 of the fixture") << "remap T1 1 1"
                                           << "OB/1";
    }
    void mapping()
    {
        QFETCH(QString, lookUp);
        QFETCH(QString, result);
        TMenuItemMappingList list(c);
        // The words are split at single spaces, so no argument in the table may contain one.
        const QStringList a = lookUp.split(QLatin1Char(' '));
        QString got;
        try {
            if (a[0] == QLatin1String("map")) {
                // The item is returned and the type comes back through the last argument. Were
                // that argument left alone, the result would show it, as in -1/5.
                int type = -1;
                const int item = list.mapMenuItem(a[1], a[2], a[3].toInt(), type);
                got = QStringLiteral("%1/%2").arg(type).arg(item);
            } else if (a[0] == QLatin1String("remap")) {
                QString type;
                const int offer = list.remapMenuItem(a[1], a[2].toInt(), a[3].toInt(), type);
                got = QStringLiteral("%1/%2").arg(type).arg(offer);
            } else if (a[0] == QLatin1String("time")) {
                const QTime t = QTime::fromString(a[2], QStringLiteral("HH:mm"));
                QString type;
                const int offer = list.remapMenuItemByDispenseTime(a[1], at(t.hour(), t.minute()), a[3].toInt(), type);
                got = QStringLiteral("%1/%2").arg(type).arg(offer);
            } else {
                got = list.remapMenuType(a[1], a[2].toInt());
            }
        } catch (const Exception& e) {
            got = e.Message();
        }
        QCOMPARE(got, result);
    }

    // Looking up another terminal after one finds the other; the remembered
    // terminal is the one looked up last.
    void foundTerminalFollowsTheCode()
    {
        // One list serves the whole method, because what it remembers between the calls is what is
        // checked.
        TMenuItemMappingList mapping(c);
        QString type;
        QCOMPARE(mapping.remapMenuItem(QStringLiteral("TL"), 1, 4, type), 1);
        QCOMPARE(mapping.foundTerminal->terminalID, QStringLiteral("TL"));
        QCOMPARE(mapping.remapMenuItem(QStringLiteral("T2"), 1, 1, type), 1);
        QCOMPARE(mapping.foundTerminal->terminalID, QStringLiteral("T2"));
        // TL has an item 4 of type 1 and T2 has not. The failure proves that the entries of TL,
        // looked up earlier, are no longer used.
        QVERIFY_THROWS_EXCEPTION(Exception, mapping.remapMenuItem(QStringLiteral("T2"), 1, 4, type));
        // A failed search clears the remembered terminal instead of leaving T2 there, and the next
        // look-up of TL has to recover from that.
        QVERIFY(!mapping.findTerminal(QStringLiteral("TX")));
        QVERIFY(!mapping.foundTerminal);
        QCOMPARE(mapping.remapMenuItem(QStringLiteral("TL"), 1, 4, type), 1);

        // The dispense times reached through the mapping list remember a terminal of their own,
        // checked in the same way.
        TDispenseTimeList& times = *mapping.dtList;
        QCOMPARE(times.getTerminalMenuType(QStringLiteral("TL"), at(14, 0)), 2);
        QCOMPARE(times.foundTerminal->terminalID, QStringLiteral("TL"));
        // T1 covers 11:00-13:00 only, TL until 15:00.
        QVERIFY_THROWS_EXCEPTION(Exception, times.getTerminalMenuType(QStringLiteral("T1"), at(14, 0)));
        // The terminal was found and just the time was not, so T1 stays remembered after the
        // exception.
        QCOMPARE(times.foundTerminal->terminalID, QStringLiteral("T1"));
        QCOMPARE(times.getTerminalMenuType(QStringLiteral("TL"), at(14, 0)), 2);
    }

    // The lists are what the tables held when they were made.
    void listsAreSnapshots()
    {
        TMenuItemMappingList mapping(c);
        TTerminalPropertiesInfoList terminals(c);
        // Type 9, item 9 is used by no other row, so finding it can come from this insert alone.
        addMapping(QStringLiteral("T2"), QStringLiteral("PO"), 1, 9, 9);
        terminal(QStringLiteral("TN"), 4, 0, QVariant());
        QString type;
        QVERIFY_THROWS_EXCEPTION(Exception, mapping.remapMenuItem(QStringLiteral("T2"), 9, 9, type));
        QVERIFY(!terminals.findByID(QStringLiteral("TN")));
        // A list made now finds the row, which shows that the misses above come from the age of
        // the lists and not from a failed insert.
        TMenuItemMappingList fresh(c);
        QCOMPARE(fresh.remapMenuItem(QStringLiteral("T2"), 9, 9, type), 1);
        // terminalProperties runs next and expects exactly four codes; TN, a dispensing terminal,
        // would be a fifth.
        c->Execute(
            QStringLiteral("DELETE FROM MapovaniJidlaVTerminalu WHERE Terminal = 'T2' AND TypDennihoJidla = 'PO'"));
        c->Execute(QStringLiteral("DELETE FROM Terminal WHERE Kod = 'TN'"));
    }

    void terminalProperties()
    {
        const TTerminalPropertiesInfoList list(c);
        // The codes are joined as the list gives them, so the comparison checks the order as well
        // as the choice of terminals.
        QStringList codes;
        for (int i = 0; i < list.count(); ++i)
            codes << list.getPropertiesItems(i)->terminalID;
        // TK, of kind 1, is neither an ordering nor a dispensing terminal.
        QCOMPARE(codes.join(QLatin1Char(',')), QStringLiteral("T1,T2,TL,TO"));
        QVERIFY(!list.findByID(QStringLiteral("TK")));
        QVERIFY(!list.findByID(QStringLiteral("tl")));

        const TTerminalPropertiesInfo* tl = list.findByID(QStringLiteral("TL"));
        QVERIFY(tl);
        QCOMPARE(tl->terminalName, QStringLiteral("Terminál TL"));
        QCOMPARE(tl->terminalText, QStringLiteral("Dobrou chuť"));
        QCOMPARE(tl->computerName, QStringLiteral("pc-TL"));
        QCOMPARE(tl->lineCode, QStringLiteral("L7"));
        QCOMPARE(tl->driverName, QStringLiteral("Skalda_R"));
        // Parametry was inserted as null and reads as an empty text; NegenerovatSablony, null as
        // well, reads as false.
        QCOMPARE(tl->parameters, QString());
        QCOMPARE(tl->kindOfTerminal, ktDispenseTerminal);
        QCOMPARE(tl->useKeyID2, true);
        QCOMPARE(tl->useOnlyPrimaryKeyID, false);
        QCOMPARE(tl->generateWithoutDateTime, true);
        QCOMPARE(tl->notGenerateTemplates, false);
        // The flag is on, but there is no file to write to.
        QCOMPARE(tl->writeToLOG, false);
        // The name keeps its three blanks: it counts as blank for writeToLOG but is not trimmed.
        QCOMPARE(tl->LOGFile, QStringLiteral("   "));
        QCOMPARE(tl->canteenCode, QStringLiteral("J1"));
        QCOMPARE(tl->generateDaysAhead, 3);

        const TTerminalPropertiesInfo* to = list.findByID(QStringLiteral("TO"));
        QVERIFY(to);
        QCOMPARE(to->kindOfTerminal, ktOrderTerminal);
        QCOMPARE(to->writeToLOG, true);
        QCOMPARE(to->LOGFile, QStringLiteral("/var/log/refekta/TO.log"));
        // Null texts read as empty ones.
        QCOMPARE(to->terminalText, QString());

        const TTerminalPropertiesInfo* t1 = list.findByID(QStringLiteral("T1"));
        QVERIFY(t1);
        QCOMPARE(t1->kindOfTerminal, ktDispenseTerminal);
        QCOMPARE(t1->LOGFile, QString());
        QCOMPARE(t1->writeToLOG, false);
        QCOMPARE(t1->generateDaysAhead, 7);
    }
};

// Runs the whole class once per engine, with a new object and so a new fixture. The results are
// joined by OR: 0 and 2 give 2, so a failure on one engine keeps the exit code from being zero
// whatever the other returns.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int status = 0;
    for (Engine engine : { Engine::SQLite, Engine::Firebird }) {
        TestTerminalLists test(engine);
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "tst_terminal_lists.moc"
