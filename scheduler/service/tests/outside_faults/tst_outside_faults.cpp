// What readers that are not ours make of what the programs write: exported
// rowsets, text columns, the service's unit, its mail and its system log,
// and report dates read from a SQLite file.
#include "database/tests/TestFirebirdDatabase.h"

#include "frame/RowsetXml.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataErrors.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/report/ReportDataSet.h"
#include "platform/report/ReportExpression.h"
#include "scheduler/service/RefektaServiceProgram.h"
#include "scheduler/service/SCH_MailNotice.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

namespace {

// An event log that keeps what would reach syslog, one entry a record.
class TRecordingSyslog : public TSyslogEventLog {
public:
    TRecordingSyslog()
        : TSyslogEventLog("REFEKTAServiceTest")
    {
    }
    QStringList records;

protected:
    // Takes the place of the real write, so the records can be compared after the text was split
    // and cleaned.
    void writeRecord(const QByteArray& line) override { records << QString::fromUtf8(line); }
};

// Repeats the sentence until the size is reached, then cuts to exactly that many UTF-16 units.
// Accented letters take two bytes in UTF-8, so the stored text is longer in bytes.
QString longCzechText(int size)
{
    const QString piece = QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy.\n");
    QString text;
    while (text.size() < size)
        text += piece;
    text.truncate(size);
    return text;
}

} // namespace

// The tests share one folder, one set of connections and the tables made in initTestCase. Those
// that fill MEMOS or TEXTS delete the rows first, so they do not depend on what ran before them.
class TstOutsideFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void memoRoundTrip_data() { testdb::EngineConnections::addRows(); }
    void memoRoundTrip();
    void overlongText_data() { testdb::EngineConnections::addRows(); }
    void overlongText();
    void overlongStoredValueReads();
    void unitExecutable_data();
    void unitExecutable();
    void unitRefusesPath_data();
    void unitRefusesPath();
    void mailHeadersForOutsideReader();
    void syslogRecordPerLine();
    void reportDatesFromSQLite();

private:
    QTemporaryDir m_dir;
    // Declared after m_dir and so destroyed before it, while the folder with the SQLite file still
    // exists.
    testdb::EngineConnections m_db;
};

void TstOutsideFaults::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_db.open(m_dir.filePath(QStringLiteral("faults.db")), QStringLiteral("outside_"), [](TADOConnection& c) {
        // The engines name their column types differently: M is a text blob and B a binary one in
        // both, but Firebird tells them apart by the subtype.
        const bool sqlite = c.Engine() == TDBEngine::SQLite;
        c.Execute(QStringLiteral("CREATE TABLE MEMOS (ID INTEGER NOT NULL PRIMARY KEY, M %1, B %2)")
                      .arg(sqlite ? QStringLiteral("MEMO") : QStringLiteral("BLOB SUB_TYPE 1"),
                          sqlite ? QStringLiteral("BLOB") : QStringLiteral("BLOB SUB_TYPE 0")));
        // The limit of 30 is what overlongText runs into. SQLite does not enforce a declared
        // length itself, which overlongStoredValueReads makes use of.
        c.Execute(QStringLiteral("CREATE TABLE TEXTS (ID INTEGER NOT NULL PRIMARY KEY, N VARCHAR(30))"));
    });
}

void TstOutsideFaults::cleanupTestCase()
{
    m_db.close();
}

// Sends text and bytes through the dataset into the database, back out through a second query,
// into rowset XML and back again. A loss at any of these steps shows in the final comparison.
void TstOutsideFaults::memoRoundTrip()
{
    QFETCH(QString, engine);
    TADOConnection* c = m_db.of(engine, __FILE__, __LINE__);
    if (!c)
        return;
    // The first text mixes CR LF, a lone LF and a tab, which an XML reader may normalise when they
    // are not escaped. The second has 102400 characters, to go beyond small buffers.
    const QStringList texts
        = { QStringLiteral("Jídelníček:\r\npondělí – guláš\nÚterý\tsvíčková"), longCzechText(100 * 1024) };
    // Holds each byte value from 0 to 255 once, so a cut at a zero byte or a conversion to text
    // would be noticed.
    QByteArray binary;
    for (int i = 0; i < 256; ++i)
        binary += char(i);
    c->Execute(QStringLiteral("DELETE FROM MEMOS"));
    {
        // The scope ends the writing query before the rows are read again.
        TADOQuery q;
        q.setConnection(c);
        q.SQL().setText(QStringLiteral("SELECT ID, M, B FROM MEMOS"));
        q.Open();
        for (int i = 0; i < texts.size(); ++i) {
            q.Append();
            q.FieldByName(QStringLiteral("ID")).setValue(i + 1);
            q.FieldByName(QStringLiteral("M")).setValue(texts[i]);
            q.FieldByName(QStringLiteral("B")).setValue(binary);
            q.Post();
        }
    }
    TADOQuery q;
    q.setConnection(c);
    // The order by ID ties row i to texts[i], which was stored with ID i + 1.
    q.SQL().setText(QStringLiteral("SELECT ID, M, B FROM MEMOS ORDER BY ID"));
    q.Open();
    const QByteArray xml = RowsetXml::Write(RowsetXml::FromDataSet(q));
    // The text stands in the file as text, not as the digits of its bytes.
    QVERIFY(xml.contains(QStringLiteral("pondělí – guláš").toUtf8()));
    // The binary column has to be declared as hex, unlike the memo beside it.
    QVERIFY(xml.contains("dt:type=\"bin.hex\""));
    const TRowset back = RowsetXml::Read(xml);
    QCOMPARE(back.rows.size(), 2);
    // Either memo type will do, as long as the column does not come back as a plain string or a
    // blob.
    QCOMPARE(back.columns[1].type == ftMemo || back.columns[1].type == ftWideMemo, true);
    for (int i = 0; i < texts.size(); ++i) {
        QCOMPARE(back.rows[i][1].toString(), texts[i]);
        QCOMPARE(back.rows[i][2].toByteArray(), binary);
    }
}

// The dataset itself has to refuse a text that is too long, before Post and with a message giving
// both lengths. Both setters are tried: setAsString with 45 characters and setValue with 31.
void TstOutsideFaults::overlongText()
{
    QFETCH(QString, engine);
    TADOConnection* c = m_db.of(engine, __FILE__, __LINE__);
    if (!c)
        return;
    c->Execute(QStringLiteral("DELETE FROM TEXTS"));
    const QString fits = QStringLiteral("Čtvrtletní vyúčtování stravenek"); // 31 characters
    // The longest text that fits. It has 30 characters but 36 bytes in UTF-8, as six of its
    // letters are accented, so a limit counted in bytes would wrongly refuse it.
    const QString thirty = fits.left(30);
    const QString long45 = QStringLiteral("Vyúčtování stravného za třetí čtvrtletí 2023.");
    QCOMPARE(long45.size(), 45);
    TADOQuery q;
    q.setConnection(c);
    q.SQL().setText(QStringLiteral("SELECT ID, N FROM TEXTS"));
    q.Open();
    q.Append();
    q.FieldByName(QStringLiteral("ID")).setValue(1);
    try {
        q.FieldByName(QStringLiteral("N")).setAsString(long45);
        QFAIL("a text longer than its column was taken");
    } catch (const EDatabaseError& e) {
        QCOMPARE(e.Message(), QStringLiteral("Hodnota pole \"N\" je příliš dlouhá: 45 znaků, nejvýše 30."));
    }
    try {
        q.FieldByName(QStringLiteral("N")).setValue(fits);
        QFAIL("a text one character too long was taken");
    } catch (const EDatabaseError& e) {
        QCOMPARE(e.Message(), QStringLiteral("Hodnota pole \"N\" je příliš dlouhá: 31 znaků, nejvýše 30."));
    }
    // After two refusals the appended record must still be open for editing and take a value that
    // fits.
    q.FieldByName(QStringLiteral("N")).setValue(thirty);
    q.Post();
    // A separate query reads what was stored, not what the first dataset holds in memory.
    TADOQuery r;
    r.setConnection(c);
    r.SQL().setText(QStringLiteral("SELECT N FROM TEXTS WHERE ID = 1"));
    r.Open();
    QCOMPARE(r.FieldByName(QStringLiteral("N")).AsString(), thirty);
}

void TstOutsideFaults::overlongStoredValueReads()
{
    // A file written before the refusal may hold longer texts: they still read.
    TADOConnection* c = m_db.sqlite.get();
    const QString long45 = QStringLiteral("Vyúčtování stravného za třetí čtvrtletí 2023.");
    c->Execute(QStringLiteral("DELETE FROM TEXTS"));
    // A direct INSERT bypasses the length check of the dataset field, and SQLite stores all 45
    // characters in the VARCHAR(30) column.
    c->Execute(QStringLiteral("INSERT INTO TEXTS (ID, N) VALUES (7, :n)"), { long45 });
    TADOQuery q;
    q.setConnection(c);
    q.SQL().setText(QStringLiteral("SELECT ID, N FROM TEXTS"));
    q.Open();
    QCOMPARE(q.FieldByName(QStringLiteral("N")).AsString(), long45);
}

void TstOutsideFaults::unitExecutable_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("written");
    // systemd expands "%" specifiers in the executable but no "$" variable.
    QTest::newRow("plain") << QStringLiteral("refekta") << QStringLiteral("refekta");
    QTest::newRow("dollar") << QStringLiteral("a$b") << QStringLiteral("a$b");
    QTest::newRow("braced dollar") << QStringLiteral("${HOME}") << QStringLiteral("${HOME}");
    // A doubled percent sign is how systemd writes a literal one; a single one would start a
    // specifier.
    QTest::newRow("percent") << QStringLiteral("100%") << QStringLiteral("100%%");
    // The blank and the semicolon need no escape because the path stands in double quotes.
    QTest::newRow("blank") << QStringLiteral("Refekta Service") << QStringLiteral("Refekta Service");
    QTest::newRow("semicolon") << QStringLiteral("a;b") << QStringLiteral("a;b");
    QTest::newRow("czech") << QStringLiteral("Jídelna") << QStringLiteral("Jídelna");
}

// Checks the ExecStart line as text in any case, and with systemd's own verifier where that is
// installed.
void TstOutsideFaults::unitExecutable()
{
    QFETCH(QString, folder);
    QFETCH(QString, written);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(folder));
    const QString program = QDir(dir.filePath(folder)).filePath(QStringLiteral("Refekta_Service"));
    const QString unit = RefektaServiceUnitText(program, QStringLiteral("root"));
    // The temporary folder's own path gets its percent signs doubled too. Both arguments go into
    // one arg call, so a percent sign in the first cannot be taken for a place marker; %S is not
    // one and stays for systemd to expand.
    const QString expected
        = QStringLiteral("ExecStart=\"%1/%2/Refekta_Service\" --foreground --state-dir %S/RefektaService\n")
              .arg(QString(dir.path()).replace(QLatin1Char('%'), QStringLiteral("%%")), written);
    QVERIFY2(unit.contains(expected), qPrintable(unit));
    // systemd's own reader, where the machine has it, takes the unit and finds the program.
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (analyze.isEmpty())
        return;
    // The verifier complains about a missing or non-executable program, so a harmless real one is
    // put at the path.
    QVERIFY(QFile::copy(QStringLiteral("/bin/true"), program));
    QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner));
    const QString unitFile = dir.filePath(QStringLiteral("RefektaService.service"));
    QFile f(unitFile);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(unit.toUtf8());
    // Closing flushes the text before the other process reads the file.
    f.close();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(analyze, { QStringLiteral("verify"), unitFile });
    QVERIFY(p.waitForFinished(30000));
    const QString said = QString::fromUtf8(p.readAll());
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, qPrintable(said));
    // The verifier can print a warning about the unit and still exit with 0, so its output must
    // not mention the unit either.
    QVERIFY2(!said.contains(QLatin1String("RefektaService.service")), qPrintable(said));
}

void TstOutsideFaults::unitRefusesPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("character");
    QTest::newRow("double quote") << QStringLiteral("/opt/a\"b/Refekta_Service") << QStringLiteral("\"");
    QTest::newRow("single quote") << QStringLiteral("/opt/O'Neil/Refekta_Service") << QStringLiteral("'");
    QTest::newRow("backslash") << QStringLiteral("/opt/a\\b/Refekta_Service") << QStringLiteral("\\");
}

// These characters have to end in an exception naming both the character and the path. A returned
// text fails the test and is printed.
void TstOutsideFaults::unitRefusesPath()
{
    QFETCH(QString, path);
    QFETCH(QString, character);
    try {
        const QString unit = RefektaServiceUnitText(path, QStringLiteral("refekta"));
        QFAIL(qPrintable(QStringLiteral("a unit systemd refuses was written:\n") + unit));
    } catch (const Exception& e) {
        QCOMPARE(e.Message(),
            QStringLiteral("Cestu k programu nelze zapsat do jednotky systemd, obsahuje znak %1: \"%2\"")
                .arg(character, path));
    }
}

void TstOutsideFaults::mailHeadersForOutsideReader()
{
    TMailNotice n;
    n.smtp.server = QStringLiteral("127.0.0.1");
    n.smtp.sender = QStringLiteral("sluzba@jidelna.example.cz");
    n.recipients = QStringLiteral("vedouci@jidelna.example.cz");
    n.subject = QStringLiteral("REFEKTA: úloha „Uzávěrka měsíce – výpočet dotací zaměstnavatele a srážek ze mzdy“ "
                               "skončila chybou; agent zpracování hlásí nedostupnou databázi. Zkontrolujte připojení.");
    // Makes sure the subject is too long for one header line, so that folding and several encoded
    // words are really exercised.
    QVERIFY(n.subject.size() > 150);
    n.body = QStringLiteral("Úloha skončila chybou.");
    // The offset is 3600 seconds, that is +01:00, whatever zone the machine runs in.
    n.date = QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9), QTimeZone(3600));
    const QByteArray message = BuildNoticeMessage(n);
    const QByteArray head = message.left(message.indexOf("\r\n\r\n"));
    // Splitting at LF leaves the CR on the line, so the limit of 76 characters becomes 77 here.
    for (const QByteArray& line : head.split('\n'))
        QVERIFY2(line.size() <= 77, line.constData()); // 76 and the CR
    // Matches the encoded words of RFC 2047, =?charset?B or Q?text?=, each of which may have at
    // most 75 characters with its delimiters.
    const QRegularExpression word(QStringLiteral("=\\?[^?]+\\?[BbQq]\\?[^?]*\\?="));
    for (auto m = word.globalMatch(QString::fromLatin1(head)); m.hasNext();)
        QVERIFY(m.next().capturedLength() <= 75);
    QFile file(m_dir.filePath(QStringLiteral("notice.eml")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(message);
    file.close();
    // Python's mail parser as the reader: the subject as written, a
    // Message-ID of the form <left@right>, the date as the instant given.
    const QString script
        = QStringLiteral("import sys, email, email.policy, json\n"
                         "m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=email.policy.default)\n"
                         "print(json.dumps({'subject': str(m['Subject']), 'id': str(m['Message-ID']), 'ids': "
                         "len(m.get_all('Message-ID') or []),\n"
                         "  'date': m['Date'].datetime.isoformat() if m['Date'] else '', 'defects': [str(d) for h in "
                         "m.keys() for d in m[h].defects]}))\n");
    QProcess p;
    p.start(QStringLiteral("python3"), { QStringLiteral("-c"), script, file.fileName() });
    // Also false when python3 cannot be started, so the test needs it on the machine.
    QVERIFY(p.waitForFinished(30000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    QCOMPARE(o.value(QStringLiteral("subject")).toString(), n.subject);
    // Counted through get_all, because a lookup by name would hide a second Message-ID.
    QCOMPARE(o.value(QStringLiteral("ids")).toInt(), 1);
    // The right side must be the domain of the sender's address; the left side may be anything
    // without blanks, angle brackets or an at sign.
    QVERIFY2(QRegularExpression(QStringLiteral("^<[^<>@\\s]+@jidelna\\.example\\.cz>$"))
                 .match(o.value(QStringLiteral("id")).toString())
                 .hasMatch(),
        qPrintable(o.value(QStringLiteral("id")).toString()));
    // The offset has to survive: the same instant written as 06:08:09+00:00 would fail.
    QCOMPARE(o.value(QStringLiteral("date")).toString(), QStringLiteral("2026-03-05T07:08:09+01:00"));
    QCOMPARE(o.value(QStringLiteral("defects")).toArray().size(), 0);
    // Each message its own identifier.
    QVERIFY(BuildNoticeMessage(n) != message);
}

void TstOutsideFaults::syslogRecordPerLine()
{
    TRecordingSyslog log;
    // CR LF, a lone CR and a lone LF each end a record, and the empty line between the two LFs
    // gives none. The tab and the control character \x01 become blanks, so the last record is "
    // později. " and there are four in all.
    log.writeError(
        QStringLiteral("Agent skončil chybou:\r\nDatabáze není dostupná.\rZkuste to znovu\n\n\tpozději.\x01"));
    QCOMPARE(log.records,
        QStringList({ QStringLiteral("Agent skončil chybou:"), QStringLiteral("Databáze není dostupná."),
            QStringLiteral("Zkuste to znovu"), QStringLiteral(" později. ") }));
    // A text without line breaks stays one unchanged record.
    TRecordingSyslog single;
    single.writeError(QStringLiteral("Jeden řádek"));
    QCOMPARE(single.records, QStringList { QStringLiteral("Jeden řádek") });
}

// SQLite keeps these dates as text, so the declared column type has to decide how a value prints.
// D and X hold the same characters, yet D must print as a date and X as it stands.
void TstOutsideFaults::reportDatesFromSQLite()
{
    TADOConnection* c = m_db.sqlite.get();
    c->Execute(QStringLiteral("CREATE TABLE DATES (ID INTEGER, D DATE, T TIMESTAMP, X VARCHAR(20))"));
    c->Execute(QStringLiteral("INSERT INTO DATES VALUES (1, '2023-09-01 00:00:00', '2023-09-01 13:05:07', "
                              "'2023-09-01 00:00:00')"));
    // The report reads through a named connection of its own to the same file, beside the one that
    // made the table.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outside_report"));
    db.setDatabaseName(m_dir.filePath(QStringLiteral("faults.db")));
    QVERIFY(db.open());
    {
        TfrxQueryDataSet report(QStringLiteral("MainDataSet"));
        report.Open(db, QStringLiteral("SELECT D, T, X FROM DATES"));
        // D prints without a time, T with one: 13:05:07 stays and midnight is not shown.
        QCOMPARE(FrxValueToText(report.Value(QStringLiteral("D"))), QStringLiteral("1.9.2023"));
        QCOMPARE(FrxValueToText(report.Value(QStringLiteral("T"))), QStringLiteral("1.9.2023 13:05:07"));
        // A text column stays text whatever it holds.
        QCOMPARE(FrxValueToText(report.Value(QStringLiteral("X"))), QStringLiteral("2023-09-01 00:00:00"));
        // The program's dataset prints the same.
        TADOQuery q;
        q.setConnection(c);
        q.SQL().setText(QStringLiteral("SELECT D, T FROM DATES"));
        q.Open();
        QCOMPARE(FrxValueToText(q.FieldByName(QStringLiteral("D")).Value()), QStringLiteral("1.9.2023"));
        QCOMPARE(FrxValueToText(q.FieldByName(QStringLiteral("T")).Value()), QStringLiteral("1.9.2023 13:05:07"));
    }
    db.close();
    // The handle has to let go of the connection before removeDatabase, which warns about a
    // connection still in use. The datasets went with the scope above for the same reason.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("outside_report"));
}

// Supplies main and runs the private slots in their order of declaration. The moc output is
// included below because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TstOutsideFaults)
#include "tst_outside_faults.moc"
