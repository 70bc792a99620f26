// The logs of generated data of tasks 1, 3 and 5, byte for byte against
// files written by hand, and where their saving fails.
#include "terminal-agents/offline/tests/support/GenerationFixture.h"

#include "platform/os/CodePage1250.h"

#include <QDir>

using namespace refektatest;
using namespace offlinetest;

namespace {

// Runs the generating jobs with the log folder set to a fresh temporary one and compares the files
// they leave with texts spelled out here. Expected texts are kept as UTF-8 and pass through ansi()
// before comparison, since the files are in code page 1250. The later cases give the job a folder
// or file name it cannot write to and check its result, its messages and what remains on disk. The
// file names depend on the fixture's clock, so a case that moves the clock can also move the
// names.
const QByteArray kMenuHeader = QByteArrayLiteral(
    "<Den>;<Typ denního jidla>;<Číslo nabídky>;<Kód typu v terminálu>;<Index tlačítka>;"
    "<Číslo nabídky v terminálu>;<Příjem objednávek do>;<Popis nabídky>\r\n");
const QByteArray kTimesHeader = QByteArrayLiteral("<Čas od>;<Čas do>;<Příloha 1>;<Příloha 2>\r\n");
const QByteArray kUsersHeader = QByteArrayLiteral(
    "<Kód ID média>;<Index ID média>;<Jméno>;<Příjmení>;<Číslo kategorie>;<Implicitní počet porcí>;"
    "<Maximální počet porcí>;<Maximální denní počet výdejů>;<Povolen záporný kredit>;"
    "<Povoleno rušení objednávek>;<Povolen odběr bez objednávky>;<Povolena změna počtu>;<Kredit>;"
    "<Limit záporného kreditu>;<Velikost biometrické šablony>\r\n");
const QByteArray kOrdersHeader = QByteArrayLiteral(
    "<Kód ID média>;<Index ID média>;<Den>;<Index tlačítka terminálu>;<Typ jídla>;<Číslo jídla>;<Počet>;"
    "<Pořadí výdeje>\r\n");

// The hand-written text, in the code page the files use.
QByteArray ansi(const QByteArray& utf8)
{
    // The lengths differ between the two encodings: í takes two bytes in UTF-8 and one in code
    // page 1250, so the raw literals would not match the files.
    return ToCP1250(QString::fromUtf8(utf8));
}

QByteArray contentOf(const QString& file)
{
    QFile f(file);
    // The marker keeps a file that was never written apart from an empty one, so a comparison
    // fails with a telling value.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArrayLiteral("<missing>");
}

class TestOffLineLogs : public QObject, TGenerationFixture {
    Q_OBJECT

    // A new folder for each case.
    std::unique_ptr<QTemporaryDir> m_logs;

    QString logName(const QString& terminal, const char* infix) const
    {
        // The time in the name stops at the minute: O1 with _MENU_ at 10:00 gives
        // O1_MENU_20240304_1000.log.
        return m_logs->filePath(terminal + QLatin1String(infix) + QStringLiteral("20240304_1000.log"));
    }
    QStringList filesIn(const QString& folder) const
    {
        // Folders and hidden entries are listed too, so a leftover temporary file would show up in
        // the counts.
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(setUp());
        // Assigning the new folder destroys the previous QTemporaryDir, which deletes the last
        // case's files.
        m_logs = std::make_unique<QTemporaryDir>();
        m_glogDir = m_logs->path();
    }
    void cleanup() { tearDown(); }

    void orderTerminalLogs()
    {
        // Two days; the soup is served from the previous day's menu.
        c->Execute(QStringLiteral("UPDATE Terminal SET generovatMaxDnuDopredu = 1 WHERE Kod = 'O1'"));
        // The final 1 is the shift in days for item type 2: the soup of the menu of 4 March is
        // logged under 5 March, and that of 5 March under 6 March.
        preset(QStringLiteral("O1"), QTime(6, 0), QTime(8, 0), 2, {}, {}, 1);
        // Noon is still ahead at 10:00, so the item stays orderable. The log shows only the date
        // of the deadline, and items without one show day zero, 30.12.1899.
        c->Execute(QStringLiteral("UPDATE PolozkaJidelnicku SET prijemObjednavek_Do = ? WHERE ID = ?"),
            { c->bindValue(QDateTime(kToday, QTime(12, 0))), m_f->itemAt(kToday, QStringLiteral("OB"), 2) });
        int media = -1;
        QVERIFY(job(QStringLiteral("O1"))->generateOrderTerminalSettings(m_sn.get(), media));
        // The lines follow the day of the menu and not the day of serving, so the soup from 4
        // March comes before the main dishes of 5 March.
        QCOMPARE(contentOf(logName(QStringLiteral("O1"), "_MENU_")),
            ansi(kMenuHeader
                + "4.3.2024;OB;1;1;1;1;30.12.1899;OB 1 2024-03-04\r\n"
                  "4.3.2024;OB;2;1;2;2;4.3.2024;OB 2 2024-03-04\r\n"
                  "5.3.2024;PO;1;2;3;5;30.12.1899;PO 1 2024-03-04\r\n"
                  "5.3.2024;OB;1;1;1;1;30.12.1899;OB 1 2024-03-05\r\n"
                  "5.3.2024;OB;2;1;2;2;30.12.1899;OB 2 2024-03-05\r\n"
                  "6.3.2024;PO;1;2;3;5;30.12.1899;PO 1 2024-03-05\r\n"));
        // Nothing of these kinds was sent: each file holds its header.
        QCOMPARE(contentOf(logName(QStringLiteral("O1"), "_DTIMES_")), ansi(kTimesHeader));
        QCOMPARE(contentOf(logName(QStringLiteral("O1"), "_USERS_")), ansi(kUsersHeader));
        QCOMPARE(contentOf(logName(QStringLiteral("O1"), "_ORDERS_")), ansi(kOrdersHeader));
        QCOMPARE(filesIn(m_logs->path()).size(), 4);
    }

    void dispensingTerminalLogs()
    {
        script(QStringLiteral("T1"));
        // The three mapped numbers 2, 5, 3 appear in the log as 2;3;5: the type code, then the
        // button index, then the item number in the terminal.
        mapping(QStringLiteral("T1"), QStringLiteral("PO"), 1, 2, 5, 3);
        c->Execute(QStringLiteral("UPDATE Terminal SET generovatMaxDnuDopredu = 1 WHERE Kod = 'T1'"));
        preset(QStringLiteral("T1"), QTime(14, 0), QTime(15, 0), 2, {}, {}, 1);
        preset(QStringLiteral("T1"), QTime(6, 0), QTime(9, 0), 3, 4, 5);
        int media = -1, orders = -1;
        QVERIFY(job(QStringLiteral("T1"))->generateDispenseTerminalSettings(m_sn.get(), media, orders));
        // Ordered by the terminal's item alone: the days of one item keep
        // the engine's order, so the lines are compared as a set below the
        // header.
        const QByteArray menu = contentOf(logName(QStringLiteral("T1"), "_MENU_"));
        QVERIFY(menu.startsWith(ansi(kMenuHeader)));
        QStringList lines = FromCP1250(menu.mid(ansi(kMenuHeader).size())).split(QStringLiteral("\r\n"));
        // The text ends with a line break, so splitting leaves one empty last piece. Taking it off
        // also proves that the last line was finished.
        QCOMPARE(lines.takeLast(), QString());
        lines.sort();
        QCOMPARE(lines,
            (QStringList { QStringLiteral("4.3.2024;OB;1;1;1;1;30.12.1899;OB 1 2024-03-04"),
                QStringLiteral("5.3.2024;OB;1;1;1;1;30.12.1899;OB 1 2024-03-05"),
                QStringLiteral("5.3.2024;PO;1;2;3;5;30.12.1899;PO 1 2024-03-04"),
                QStringLiteral("6.3.2024;PO;1;2;3;5;30.12.1899;PO 1 2024-03-05") }));
        // The presets come out by start time although the 14:00 one was inserted first, and
        // attachments that were left out are written as 0.
        QCOMPARE(contentOf(logName(QStringLiteral("T1"), "_DTIMES_")),
            ansi(kTimesHeader + "6:00:00;9:00:00;3;4;5\r\n11:00:00;13:00:00;1;0;0\r\n14:00:00;15:00:00;2;0;0\r\n"));
        QCOMPARE(contentOf(logName(QStringLiteral("T1"), "_USERS_")), ansi(kUsersHeader));
        QCOMPARE(contentOf(logName(QStringLiteral("T1"), "_ORDERS_")), ansi(kOrdersHeader));
    }

    void orderMenuWritesNoLogs()
    {
        QVERIFY(job(QStringLiteral("O1"))->setOrderMenu(m_sn.get()));
        // Sending the menu alone succeeds without a single file, not even one with only a header.
        QVERIFY(filesIn(m_logs->path()).isEmpty());
    }

    void folderOfBlanks()
    {
        // A folder name of blanks turns the logs off: the job succeeds, and no folder of that name
        // may appear in the working directory.
        m_glogDir = QStringLiteral("   ");
        int media = -1;
        QVERIFY(job(QStringLiteral("O1"))->generateOrderTerminalSettings(m_sn.get(), media));
        QVERIFY(!QFileInfo::exists(QStringLiteral("   ")));
        QCOMPARE(m_sn->agentResult(), 0);
    }

    // Everything is sent, then the saving fails: the state row holds both
    // the new success and one failure.
    void missingFolder()
    {
        // The folder is named but not created, and the job does not create it either, so the first
        // save fails.
        m_glogDir = m_logs->filePath(QStringLiteral("missing"));
        int media = -1;
        QVERIFY(!job(QStringLiteral("O1"))->generateOrderTerminalSettings(m_sn.get(), media));
        QStringList log = calls();
        // The last call is the unregistering by the temporary job. The one before it shows that
        // communication was properly ended although saving failed.
        QCOMPARE(log.value(log.size() - 2), QStringLiteral("endCommunication()"));
        QCOMPARE(callsOf(log, QStringLiteral("sendMenuItem")).size(), 3);
        QStringList lines;
        m_sn->getLog(lines);
        QCOMPARE(lines.value(0), QStringLiteral("Chyba při generování nastavení terminálu: O1"));
        // Only the start is compared, since the part after \r gives the cause.
        QVERIFY2(lines.value(1).startsWith(QStringLiteral("Chyba při zápisu LOGu generovaných dat do terminálu!\r")),
            qPrintable(lines.value(1)));
        QCOMPARE(stateRow(QStringLiteral("O1")), QStringLiteral("O1;2024-03-04 10:00:00;1;null;null"));
        QVERIFY(filesIn(m_logs->path()).isEmpty());
    }

    void terminalCodeLeavingTheFolder()
    {
        // The code becomes the start of the log's file name, so ../x would lead out of the log
        // folder into the one above it.
        m_f->insert(QStringLiteral("Terminal"),
            { { "Kod", QStringLiteral("../x") }, { "Popis", QStringLiteral("Cizí") }, { "Driver", QStringLiteral("Scripted_R") },
                { "KodUrceni", 3 }, { "PouzitKodKarty2", 0 }, { "ZapisovatDoLOGSouboru", 0 },
                { "GenerovatNastaveniBezCasu", 0 }, { "KodRozdeleni", QStringLiteral("J1") },
                { "generovatMaxDnuDopredu", 0 } });
        script(QStringLiteral("../x"));
        QDir(m_logs->path()).mkdir(QStringLiteral("inner"));
        // The log folder is placed one level down so that a file written above it would land in
        // m_logs, where the next checks would find it.
        m_glogDir = m_logs->filePath(QStringLiteral("inner"));
        int media = -1;
        QVERIFY(!job(QStringLiteral("../x"))->generateOrderTerminalSettings(m_sn.get(), media));
        // Only the folder made by the test is there, so nothing was written on either level.
        QCOMPARE(filesIn(m_logs->path()), QStringList { QStringLiteral("inner") });
        QVERIFY(filesIn(m_glogDir).isEmpty());
        QStringList lines;
        m_sn->getLog(lines);
        QVERIFY2(lines.value(1).startsWith(QStringLiteral("Chyba při zápisu LOGu generovaných dat do terminálu!\r")),
            qPrintable(lines.join(QLatin1Char('\n'))));
    }

    // The dispense-time log cannot be written (its name is taken by a
    // folder): the menu log saved before it stays, and no half-written or
    // temporary file is left.
    void secondLogFails()
    {
        QVERIFY(QDir(m_logs->path()).mkdir(QStringLiteral("O1_DTIMES_20240304_1000.log")));
        int media = -1;
        QVERIFY(!job(QStringLiteral("O1"))->generateOrderTerminalSettings(m_sn.get(), media));
        // The menu log comes first and the dispense times second. The missing user and order logs
        // show that saving stops at the first failure.
        QCOMPARE(filesIn(m_logs->path()),
            (QStringList { QStringLiteral("O1_DTIMES_20240304_1000.log"), QStringLiteral("O1_MENU_20240304_1000.log") }));
        QVERIFY(contentOf(logName(QStringLiteral("O1"), "_MENU_")).startsWith(ansi(kMenuHeader)));
        // The start and the end are both checked, so the menu log that stays is a complete one.
        QVERIFY(contentOf(logName(QStringLiteral("O1"), "_MENU_")).endsWith("PO 1 2024-03-04\r\n"));
    }

    // A later attempt within the same minute replaces the files.
    void sameMinuteReplaces()
    {
        int media = -1;
        QVERIFY(job(QStringLiteral("O1"))->generateOrderTerminalSettings(m_sn.get(), media));
        // Forbidding orders for the whole day empties the second run's menu, so a replaced file
        // holds only its header, while an appended one would keep the old lines.
        c->Execute(QStringLiteral("UPDATE PolozkaJidelnicku SET objednavkyNepovoleny = 1 WHERE Den = ?"),
            { c->bindValue(kToday) });
        // Forty seconds later the name still ends in 1000, so the second run meets the first run's
        // files.
        m_now = EncodeDateTime(kToday, QTime(10, 0, 40));
        QVERIFY(job(QStringLiteral("O1"))->generateOrderTerminalSettings(m_sn.get(), media));
        QCOMPARE(contentOf(logName(QStringLiteral("O1"), "_MENU_")), ansi(kMenuHeader));
        // Still four files: the second run added none and left no temporary one behind.
        QCOMPARE(filesIn(m_logs->path()).size(), 4);
    }
};

} // namespace

QTEST_GUILESS_MAIN(TestOffLineLogs)
#include "tst_offline_logs.moc"
