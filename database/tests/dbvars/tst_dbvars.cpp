/*
 * Checks how the TDBPublic classes store text and BLOB variables, per application, per context or
 * globally, in database tables. The setup slot opens one set of engine connections on a temporary
 * folder and creates the tables, and the data-driven tests then run once per engine on those same
 * connections. Values are written and read through the classes under test, while raw SQL is used
 * to see what a row really holds. The tables are shared between tests, so the tests on them delete
 * their variables at the end, and some check that the table is empty again.
 */
#include "database/DBPublicVariables.h"

#include "database/DBUtils.h"
#include "database/tests/TestFirebirdDatabase.h"
#include "database/DatabaseCreator.h"
#include "foundation/ConfigurationContainer.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/CodePage1250.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>


// QTest runs the private slots in the order they are declared and calls a slot's _data function
// before it. A slot without one, such as closedConnection, runs once.
class TestDBVars : public QObject {
    Q_OBJECT

private:
    // Declared before the connections, so it is destroyed after them and the folder is removed
    // when they are gone.
    QTemporaryDir m_dir;
    testdb::EngineConnections m_engines;

    // Handed to open() as the callback that prepares the database. The second list holds the two
    // application IDs that the tests use with the tables.
    static void createVariableTables(TADOConnection& c)
    {
        testdb::createSystemTables(c, {SYS_DDEF, SYS_VAR, SYS_VAR_CONTEXT, SYS_BVAR, SYS_BVAR_CONTEXT, SYS_BVAR_GLOBAL},
                                   {QStringLiteral("REFEKTA"), QStringLiteral("JINA")});
    }

    static QVariant column(TADOConnection& c, const QString& sql, const QString& field)
    {
        TADOQuery q;
        q.setConnection(&c);
        q.SQL().Add(sql);
        q.Open();
        if (q.IsEmpty())
            return QStringLiteral("<none>");
        const TField& f = q.FieldByName(field);
        return f.IsNull() ? QVariant() : f.Value();
    }

    // Counts the whole table, whatever the application, so a row left behind by an earlier test on
    // the same engine shows up here.
    static int rows(TADOConnection& c, const QString& table)
    {
        return column(c, QStringLiteral("select count(*) as N from ") + table, QStringLiteral("N")).toInt();
    }

private slots:
    // QTest calls this before the tests, and a failed check here stops them from running. The
    // folder is checked first because the database path is built inside it.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_engines.open(m_dir.filePath(QStringLiteral("v.db")), QStringLiteral("dbvars_"), createVariableTables);
    }

    // Runs after the last test, while the temporary folder still exists.
    void cleanupTestCase()
    {
        m_engines.close();
    }

    void textVariables_data() { testdb::EngineConnections::addRows(); }
    void textVariables()
    {
        // Sets c to the connection of the engine named in the current data row.
        ROW_CONNECTION(m_engines, c);
        TDBPublicVariables v(c, QStringLiteral("REFEKTA"));
        v.setValue(QStringLiteral("PP"), QStringLiteral("1;2;3"), QStringLiteral("Politika"));
        QCOMPARE(v.getValue(QStringLiteral("PP")), QStringLiteral("1;2;3"));
        // An empty comment keeps the stored one.
        v.setValue(QStringLiteral("PP"), QStringLiteral("4;5;6"), QString());
        QCOMPARE(v.getValue(QStringLiteral("PP")), QStringLiteral("4;5;6"));
        // Read by SQL to look at the stored comment itself. It is trimmed so that padding added by
        // an engine does not matter.
        QCOMPARE(column(*c, QStringLiteral("select GComment from SYS_VAR where Name = 'PP'"), QStringLiteral("GComment"))
                     .toString()
                     .trimmed(),
                 QStringLiteral("Politika"));
        // A new variable with an empty comment has none.
        v.setValue(QStringLiteral("Nova"), QStringLiteral("x"), QString());
        QVERIFY(column(*c, QStringLiteral("select GComment from SYS_VAR where Name = 'Nova'"), QStringLiteral("GComment"))
                    .isNull());
        // Another application does not see it.
        QCOMPARE(TDBPublicVariables(c, QStringLiteral("JINA")).getValueDefault(QStringLiteral("PP"), QStringLiteral("d")),
                 QStringLiteral("d"));
        // A value at its default takes no row.
        v.setValueDefault(QStringLiteral("PP"), QStringLiteral("0;0;0"), QStringLiteral("0;0;0"), QString());
        // PP held "4;5;6" until the call above, so setting it to its default has to remove the
        // existing row, not just skip a write. The default comes back here, and the SQL below
        // finds no row.
        QCOMPARE(v.getValueDefault(QStringLiteral("PP"), QStringLiteral("0;0;0")), QStringLiteral("0;0;0"));
        QCOMPARE(column(*c, QStringLiteral("select Val from SYS_VAR where Name = 'PP'"), QStringLiteral("Val")).toString(),
                 QStringLiteral("<none>"));
        try {
            v.getValue(QStringLiteral("PP"));
            // QFAIL records the failure and returns from the test, so a getValue that does not
            // throw cannot pass unnoticed.
            QFAIL("no exception");
        } catch (const TDBPublicVariablesException& e) {
            QCOMPARE(e.Message(), QStringLiteral("Chyba v metodě TDBPublicVariables.getValue !\r\n"
                                                 "Veřejná proměnná se jménem: \"PP\" neexistuje!"));
        }
        v.deleteVariable(QStringLiteral("Nova"));
        // The second delete finds nothing and must pass quietly: deleting an absent variable is
        // not an error.
        v.deleteVariable(QStringLiteral("Nova"));
        // PP lost its row when it was set to its default and Nova was deleted, so nothing is left.
        QCOMPARE(rows(*c, SYS_VAR), 0);
        // Class operations.
        TDBPublicVariables::DBSetValue(c, QStringLiteral("REFEKTA"), QStringLiteral("ST"), QStringLiteral("2"), QString());
        QCOMPARE(TDBPublicVariables::DBGetValue(c, QStringLiteral("REFEKTA"), QStringLiteral("ST")), QStringLiteral("2"));
        TDBPublicVariables::DBDeleteVariable(c, QStringLiteral("REFEKTA"), QStringLiteral("ST"));
        QCOMPARE(TDBPublicVariables::DBGetValueDefault(c, QStringLiteral("REFEKTA"), QStringLiteral("ST"),
                                                       QStringLiteral("0")),
                 QStringLiteral("0"));
    }

    // A name that differs only in letter case is another variable.
    void namesMatchExactly_data() { testdb::EngineConnections::addRows(); }
    void namesMatchExactly()
    {
        ROW_CONNECTION(m_engines, c);
        TDBPublicVariables v(c, QStringLiteral("REFEKTA"));
        v.setValue(QStringLiteral("Barva"), QStringLiteral("modrá"), QString());
        // Only Barva is stored at this point. A lookup that ignored case would return "modrá"
        // instead of the default.
        QCOMPARE(v.getValueDefault(QStringLiteral("BARVA"), QStringLiteral("žádná")), QStringLiteral("žádná"));
        // Must add a second row. An update that ignored case would overwrite Barva, and the next
        // check would read "zelená".
        v.setValue(QStringLiteral("BARVA"), QStringLiteral("zelená"), QString());
        QCOMPARE(v.getValue(QStringLiteral("Barva")), QStringLiteral("modrá"));
        QCOMPARE(v.getValue(QStringLiteral("BARVA")), QStringLiteral("zelená"));
        v.deleteVariable(QStringLiteral("Barva"));
        v.deleteVariable(QStringLiteral("BARVA"));
    }

    // Uses its own connection, which has a valid path but is never opened. Reads with a default
    // fall back to it, whereas plain reads and constructors throw.
    void closedConnection()
    {
        TADOConnection closed;
        closed.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + m_dir.filePath(QStringLiteral("v.db")));
        QCOMPARE(TDBPublicVariables::DBGetValueDefault(&closed, QStringLiteral("REFEKTA"), QStringLiteral("PP"),
                                                       QStringLiteral("0;0;0")),
                 QStringLiteral("0;0;0"));
        // A null connection is treated like a closed one: the default comes back and nothing is
        // thrown.
        QCOMPARE(TDBPublicVariables::DBGetValueDefault(nullptr, QStringLiteral("REFEKTA"), QStringLiteral("PP"),
                                                       QStringLiteral("d")),
                 QStringLiteral("d"));
        try {
            // The expected message is about creating the instance, so the static call fails before
            // any variable is looked up.
            TDBPublicVariables::DBGetValue(&closed, QStringLiteral("REFEKTA"), QStringLiteral("PP"));
            QFAIL("no exception");
        } catch (const TDBPublicVariablesException& e) {
            QCOMPARE(e.Message(), QStringLiteral("Chyba při vytvoření instance TDBPublicVariables, databáze s tabulkou "
                                                 "proměnných není připojená!"));
        }
        // The exception types matter to callers. The context BLOB class is caught here as
        // TDBPublicVariablesException, while its failed load in contextAndGlobalBlobs is caught as
        // TDBPublicContextBlobVariablesException.
        QVERIFY_THROWS_EXCEPTION(TDBPublicVariablesException, TDBPublicContextBlobVariables{&closed, QStringLiteral("A")});
        // The braces are needed: as a statement, the same text with parentheses would declare a
        // reference named closed instead of building an object.
        QVERIFY_THROWS_EXCEPTION(TDBPublicGlobalVariablesException, TDBPublicGlobalBlobVariables{&closed});
        QVERIFY_THROWS_EXCEPTION(TDBPublicBlobVariablesException, TDBPublicBlobVariables{&closed, QStringLiteral("A")});
        QVERIFY_THROWS_EXCEPTION(TDBPublicContextVariablesException,
                                 TDBPublicContextVariables{&closed, QStringLiteral("A")});
    }

    void contextVariables_data() { testdb::EngineConnections::addRows(); }
    void contextVariables()
    {
        ROW_CONNECTION(m_engines, c);
        TDBPublicContextVariables v(c, QStringLiteral("REFEKTA"));
        v.setValue(QStringLiteral("CONNECTION"), QStringLiteral("PC1"), QStringLiteral("novak"), QStringLiteral("16.12.2026"));
        // The same name, PC1, in a second context. The two values must stay separate, so both are
        // read back below.
        v.setValue(QStringLiteral("JINY"), QStringLiteral("PC1"), QStringLiteral("dvorak"), QString());
        QCOMPARE(v.getValue(QStringLiteral("CONNECTION"), QStringLiteral("PC1")), QStringLiteral("novak"));
        QCOMPARE(v.getValue(QStringLiteral("JINY"), QStringLiteral("PC1")), QStringLiteral("dvorak"));
        v.deleteVariable(QStringLiteral("CONNECTION"), QStringLiteral("PC1"));
        try {
            v.getValue(QStringLiteral("CONNECTION"), QStringLiteral("PC1"));
            QFAIL("no exception");
        } catch (const TDBPublicContextVariablesException& e) {
            QCOMPARE(e.Message(), QStringLiteral("Chyba v metodě TDBPublicContextVariables.getValue !\r\n"
                                                 "Veřejná kontextová proměnná se jménem: \"PC1\" v kontextu: "
                                                 "\"CONNECTION\" neexistuje!"));
        }
        // Deleting PC1 from CONNECTION must leave the one in JINY alone. The default is an empty
        // string, so "dvorak" can come only from the stored row.
        QCOMPARE(v.getValueDefault(QStringLiteral("JINY"), QStringLiteral("PC1"), QString()), QStringLiteral("dvorak"));
        v.deleteVariable(QStringLiteral("JINY"), QStringLiteral("PC1"));
    }

    void blobVariables_data() { testdb::EngineConnections::addRows(); }
    void blobVariables()
    {
        ROW_CONNECTION(m_engines, c);
        TDBPublicBlobVariables v(c, QStringLiteral("REFEKTA"));
        // The length is given because the data starts with a zero byte, where a plain C string
        // would end. It counts bytes: three escapes, a space and eight for the word, as "š" takes
        // two in UTF-8.
        QByteArray bytes("\x00\x01\xff zkouška", 12);
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        // The stream is left in the middle on purpose. All 12 bytes are expected back, so
        // storeStream has to start from the beginning and not from the current position.
        in.seek(5);
        v.storeStream(QStringLiteral("Data"), &in, QStringLiteral("Bajty"));
        // The target already holds text, which the load must replace instead of appending to it.
        QByteArray out("stary obsah");
        QBuffer outBuffer(&out);
        outBuffer.open(QIODevice::ReadWrite);
        v.loadStream(QStringLiteral("Data"), &outBuffer);
        QCOMPARE(out, bytes);
        // After a load the position stands at the end of the data, here 12, so a caller who wants
        // to read the buffer has to seek back first.
        QCOMPARE(outBuffer.pos(), qint64(bytes.size()));

        // An empty stream stores an empty value.
        QByteArray none;
        QBuffer empty(&none);
        empty.open(QIODevice::ReadOnly);
        v.storeStream(QStringLiteral("Data"), &empty, QString());
        QVERIFY(column(*c, QStringLiteral("select Val from SYS_BVAR where Name = 'Data'"), QStringLiteral("Val")).isNull());
        QCOMPARE(column(*c, QStringLiteral("select GComment from SYS_BVAR where Name = 'Data'"), QStringLiteral("GComment"))
                     .toString()
                     .trimmed(),
                 QStringLiteral("Bajty"));
        // The buffer still holds the 12 bytes from the first load, so an empty result shows that
        // loading also cuts off old content.
        v.loadStream(QStringLiteral("Data"), &outBuffer);
        QCOMPARE(out, QByteArray());
        TGContainerPtr ccf = TGConfigurationContainer::Create();
        // An empty value is not a valid container, so loading it throws instead of giving an empty
        // one.
        QVERIFY_THROWS_EXCEPTION(Exception, v.loadCCF(QStringLiteral("Data"), ccf.get()));

        // Containers in their stream form.
        ccf->currentSetString(QStringLiteral("Barva"), QStringLiteral("červená"), true);
        ccf->currentSetInteger(QStringLiteral("Pocet"), 3, true);
        TDBPublicBlobVariables::DBStoreCCF(c, QStringLiteral("REFEKTA"), QStringLiteral("GlobalApplicationSettings"),
                                           ccf.get(), QStringLiteral("Contents of the global application settings"));
        TGContainerPtr back = TGConfigurationContainer::Create();
        // An entry that ccf does not have. If loading merged into the container instead of
        // replacing its contents, the comparison below would find a difference.
        back->currentSetInteger(QStringLiteral("Stare"), 1, true);
        TDBPublicBlobVariables::DBLoadCCF(c, QStringLiteral("REFEKTA"), QStringLiteral("GlobalApplicationSettings"),
                                          back.get());
        QVERIFY(back->currentIsEqual(ccf.get()));

        // Absent variables.
        try {
            v.loadString(QStringLiteral("Chybi"));
            QFAIL("no exception");
        } catch (const TDBPublicBlobVariablesException& e) {
            // The message names loadStream although loadString was called, because the string form
            // reports the failure of the stream load.
            QCOMPARE(e.Message(), QStringLiteral("Chyba v metodě TDBPublicBlobVariables.loadStream !\r\n"
                                                 "Veřejná BLOB proměnná se jménem: \"Chybi\" neexistuje!"));
        }
        v.deleteVariable(QStringLiteral("Data"));
        TDBPublicBlobVariables::DBDeleteVariable(c, QStringLiteral("REFEKTA"), QStringLiteral("GlobalApplicationSettings"));
        QCOMPARE(rows(*c, SYS_BVAR), 0);
    }

    // Czech text keeps its code page 1250 bytes; text outside it survives.
    void blobStrings_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("stored");
        const QString czech = QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy");
        const QString foreign = QStringLiteral("Łódź → 東京 €");
        for (const QString& engine : testdb::EngineConnections::names()) {
            // Letters after a hex escape are written as escapes too when they are hex digits
            // themselves: "\xe1" followed by a plain "be" would be read as one long number. Hence
            // \x62\x65 for "be" and \x64 for "d".
            QTest::addRow("%s czech", qPrintable(engine)) << engine << czech
                                                          << QByteArray("P\xf8\xedli\x9a \x9elu\x9dou\xe8k\xfd k\xf9\xf2 "
                                                                        "\xfap\xecl \xef\xe1\x62\x65lsk\xe9 \xf3\x64y");
            // The arrow and the two Japanese characters do not exist in code page 1250, so the
            // whole text is stored as UTF-8 behind the three-byte mark EF BB BF, including letters
            // such as "ó" that the code page does have.
            QTest::addRow("%s foreign", qPrintable(engine)) << engine << foreign
                                                            << QByteArray("\xEF\xBB\xBF") + foreign.toUtf8();
        }
    }
    void blobStrings()
    {
        ROW_CONNECTION(m_engines, c);
        QFETCH(QString, text);
        QFETCH(QByteArray, stored);
        TDBPublicBlobVariables::DBStoreString(c, QStringLiteral("REFEKTA"), QStringLiteral("Text"), text, QString());
        QByteArray raw;
        QBuffer buffer(&raw);
        buffer.open(QIODevice::ReadWrite);
        // Loading as a stream gives the stored bytes without decoding, so the format is checked
        // apart from the round trip through DBLoadString below. An error made the same way in both
        // directions would otherwise stay hidden.
        TDBPublicBlobVariables::DBLoadStream(c, QStringLiteral("REFEKTA"), QStringLiteral("Text"), &buffer);
        QCOMPARE(raw, stored);
        QCOMPARE(TDBPublicBlobVariables::DBLoadString(c, QStringLiteral("REFEKTA"), QStringLiteral("Text")), text);
        TDBPublicBlobVariables::DBDeleteVariable(c, QStringLiteral("REFEKTA"), QStringLiteral("Text"));
    }

    // Values written by older programs read as code page 1250.
    void oldBlobStringReads()
    {
        // Runs on SQLite alone and has no data rows.
        TADOConnection* c = m_engines.sqlite.get();
        // Inserts the bytes directly, bypassing DBStoreString. E8 65 73 6B FD carries no UTF-8
        // mark, so it must be decoded as code page 1250: E8 is "č" and FD is "ý".
        c->Execute(QStringLiteral("insert into SYS_BVAR (applicationID, Name, Val) values ('REFEKTA', 'Stary', :v)"),
                   {QByteArray("\xe8\x65sk\xfd")});
        QCOMPARE(TDBPublicBlobVariables::DBLoadString(c, QStringLiteral("REFEKTA"), QStringLiteral("Stary")),
                 QStringLiteral("český"));
        TDBPublicBlobVariables::DBDeleteVariable(c, QStringLiteral("REFEKTA"), QStringLiteral("Stary"));
    }

    void contextAndGlobalBlobs_data() { testdb::EngineConnections::addRows(); }
    void contextAndGlobalBlobs()
    {
        ROW_CONNECTION(m_engines, c);
        TDBPublicContextBlobVariables::DBStoreString(c, QStringLiteral("REFEKTA"), QStringLiteral("Grid1"),
                                                     QStringLiteral("BrowserRowColors"), QStringLiteral("řádky"),
                                                     QStringLiteral("Společné nastavení řádků"));
        QCOMPARE(TDBPublicContextBlobVariables::DBLoadString(c, QStringLiteral("REFEKTA"), QStringLiteral("Grid1"),
                                                             QStringLiteral("BrowserRowColors")),
                 QStringLiteral("řádky"));
        try {
            // The same application and name exist under Grid1, so the exception proves that the
            // context is part of the key.
            TDBPublicContextBlobVariables::DBLoadString(c, QStringLiteral("REFEKTA"), QStringLiteral("Grid2"),
                                                        QStringLiteral("BrowserRowColors"));
            QFAIL("no exception");
        } catch (const TDBPublicContextBlobVariablesException& e) {
            QCOMPARE(e.Message(), QStringLiteral("Chyba v metodě TDBPublicContextBlobVariables.loadStream !\r\n"
                                                 "Veřejná kontextová BLOB proměnná se jménem: \"BrowserRowColors\" v "
                                                 "kontextu: \"Grid2\" neexistuje!"));
        }
        TDBPublicContextBlobVariables::DBDeleteVariable(c, QStringLiteral("REFEKTA"), QStringLiteral("Grid1"),
                                                        QStringLiteral("BrowserRowColors"));

        // The global variables are known by name alone.
        TDBPublicGlobalBlobVariables::DBStoreString(c, QStringLiteral("AciveDirectorySettings"), QStringLiteral("ldap"),
                                                    QString());
        // A separate instance reads what the static call stored, so the value has to come from the
        // database.
        TDBPublicGlobalBlobVariables other(c);
        QCOMPARE(other.loadString(QStringLiteral("AciveDirectorySettings")), QStringLiteral("ldap"));
        other.deleteVariable(QStringLiteral("AciveDirectorySettings"));
        try {
            other.loadString(QStringLiteral("AciveDirectorySettings"));
            QFAIL("no exception");
        } catch (const TDBPublicGlobalBlobVariablesException& e) {
            QCOMPARE(e.Message(), QStringLiteral("Chyba v metodě TDBPublicGlobalBlobVariables.loadStream !\r\n"
                                                 "Veřejná globální BLOB proměnná se jménem: \"AciveDirectorySettings\" "
                                                 "neexistuje!"));
        }
    }

    void missingTable()
    {
        // Opening a path that does not exist yet makes SQLite create an empty database, so the
        // connection is good but has no SYS_VAR table.
        TADOConnection c;
        c.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + m_dir.filePath(QStringLiteral("bez.db")));
        c.Open();
        try {
            // The constructor accepts the open connection without noticing the absent table. The
            // failure appears at the first write, and the message names setValue.
            TDBPublicVariables(&c, QStringLiteral("A")).setValue(QStringLiteral("X"), QStringLiteral("1"), QString());
            QFAIL("no exception");
        } catch (const TDBPublicVariablesException& e) {
            QCOMPARE(e.Message(), QStringLiteral("Chyba v metodě TDBPublicVariables.setValue !\r\n"
                                                 "Nelze otevřít tabulku: \"SYS_VAR\" !"));
            // The original database error must stay attached, since the message itself gives just
            // the table name and not the cause.
            QVERIFY(e.inner() != nullptr);
        }
    }
};

// Supplies main(), which runs the slots of the class. The moc output is included below because a
// Q_OBJECT class defined in a .cpp file needs its generated code in the same translation unit.
QTEST_MAIN(TestDBVars)
#include "tst_dbvars.moc"
