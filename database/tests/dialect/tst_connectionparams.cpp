/*
 * Checks how TDatabaseConnectionParameters turns the values of one configuration node into a
 * connection string and writes changes back to that node. QtTest calls init() first, so a test
 * starts with an empty node; it then fills the node directly or through the setters and reads the
 * outcome through the same object, the node itself or a second object. Several results go on to
 * the connection text helpers, which shows that a composed text can be taken apart again. Older
 * storage forms, damaged values and a refused password are covered as well as the normal path.
 */
#include "database/DBPlatform.h"
#include "database/DatabaseConnectionParameters.h"
#include "foundation/ConnectionStringText.h"
#include "foundation/GStrUtil.h"

#include <QtTest>

class TestConnectionParams : public QObject {
    Q_OBJECT
private:
    // root keeps the tree alive between init() and the test; node is a plain pointer taken from
    // it, so both have to be replaced together.
    TGContainerPtr root;
    TGConfigurationContainer* node = nullptr;

private slots:
    // Runs before every test function and again before each data row, so a value stored by one row
    // cannot reach the next.
    void init()
    {
        root = TGConfigurationContainer::Create();
        node = root->setContext(QStringLiteral("Database"), true);
    }

    // A missing connection text is not the same as a damaged one: the text is empty, but the
    // unreadable flag stays false. The restriction falls back to dcrtNone when the third argument
    // is left out.
    void emptyNode()
    {
        auto p = TDatabaseConnectionParameters::Create(node, QString());
        QCOMPARE(p->connectionType(), 0);
        QCOMPARE(p->connectionString(), QString());
        QCOMPARE(p->GetSQLConnectionString(), QString());
        QVERIFY(!p->SQLConnectionStringUnreadable());
        QCOMPARE(p->creationDateTime(), 0.0);
        QCOMPARE(p->restrictionType(), dcrtNone);
        // The object works on the node it was given, not on a copy; copyAndBinding() shows the
        // other way of creating it.
        QCOMPARE(p->connectionParametersCCF(), node);
    }

    // A stored path is enough: no ConnectionType is set, the type stays 0 and the text is composed
    // from the path.
    void fileDatabase()
    {
        node->currentSetString(QStringLiteral("MDBDatabasePath"), QStringLiteral("/var/lib/refekta/jídelna.db"), true);
        auto p = TDatabaseConnectionParameters::Create(node, QString(), dcrtOnlyMDB);
        QCOMPARE(p->connectionType(), 0);
        QCOMPARE(p->restrictionType(), dcrtOnlyMDB);
        QCOMPARE(p->connectionString(), QStringLiteral("Provider=SQLite;Data Source=/var/lib/refekta/jídelna.db"));
        QCOMPARE(GetDatabaseTypeFromConnectionString(p->connectionString(), QString()), cdtSQLite);
        // A path that needs quoting still reads back whole.
        p->SetMDBDatabasePath(QStringLiteral("/tmp/a;Password=x.db"));
        // Unquoted, this path would split at the semicolon into a short Data Source and a Password
        // item. The two lookups show that neither happens.
        QCOMPARE(ConnectionStringValue(p->connectionString(), QStringLiteral("Data Source")),
                 QStringLiteral("/tmp/a;Password=x.db"));
        QCOMPARE(ConnectionStringValue(p->connectionString(), QStringLiteral("Password")), QString());
    }

    // Create() and the password getter accept the password; the refusal comes only when
    // connectionString() has both a path and a password to combine.
    void filePasswordRefused()
    {
        node->currentSetString(QStringLiteral("MDBDatabasePath"), QStringLiteral("/data/a.db"), true);
        auto p = TDatabaseConnectionParameters::Create(node, QStringLiteral("heslo"));
        QCOMPARE(p->MDBDatabasePassword(), QStringLiteral("heslo"));
        try {
            (void)p->connectionString();
            QFAIL("a password for a database file was accepted");
        } catch (const TDatabaseConnectionParametersException& e) {
            // The message has to name the file so that the user can find it, but must not repeat
            // the password.
            QVERIFY(e.Message().contains(QStringLiteral("/data/a.db")));
            QVERIFY(!e.Message().contains(QStringLiteral("heslo")));
        }
        // Without a path there is nothing to open and nothing to refuse.
        p->SetMDBDatabasePath(QString());
        // The object still holds the password here, so it is the missing path alone that turns the
        // exception into an empty text.
        QCOMPARE(p->connectionString(), QString());
    }

    // The system database path is the database path with its extension replaced by .mdw, or with
    // .mdw added when there is none.
    void jetText_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        QTest::newRow("db.mdb") << "C:\\data\\db.mdb" << ""
                                << "Provider=Microsoft.Jet.OLEDB.4.0;User ID=admin;Data Source=C:\\data\\db.mdb;"
                                   "Persist Security Info=False;Jet OLEDB:System database=C:\\data\\db.mdw";
        // The dot in the folder name is not an extension: only the part after the last backslash
        // counts, so the result is db.mdw inside my.data.
        QTest::newRow("no extension") << "C:\\my.data\\db" << ""
                                      << "Provider=Microsoft.Jet.OLEDB.4.0;User ID=admin;Data Source=C:\\my.data\\db;"
                                         "Persist Security Info=False;Jet OLEDB:System database=C:\\my.data\\db.mdw";
        // There is no backslash here at all, and the extension must still be found behind the
        // drive letter.
        QTest::newRow("drive only") << "A:db.mdb" << ""
                                    << "Provider=Microsoft.Jet.OLEDB.4.0;User ID=admin;Data Source=A:db.mdb;"
                                       "Persist Security Info=False;Jet OLEDB:System database=A:db.mdw";
        // A password adds one item at the end; the rows above show that an empty one adds no item.
        QTest::newRow("password") << "C:\\db.mdb" << "tajne"
                                  << "Provider=Microsoft.Jet.OLEDB.4.0;User ID=admin;Data Source=C:\\db.mdb;"
                                     "Persist Security Info=False;Jet OLEDB:System database=C:\\db.mdw;"
                                     "Jet OLEDB:Database Password=tajne";
        QTest::newRow("password with ;") << "C:\\db.mdb" << "a;b"
                                         << "Provider=Microsoft.Jet.OLEDB.4.0;User ID=admin;Data Source=C:\\db.mdb;"
                                            "Persist Security Info=False;Jet OLEDB:System database=C:\\db.mdw;"
                                            "Jet OLEDB:Database Password=\"a;b\"";
    }
    void jetText()
    {
        QFETCH(QString, path);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        const QString text = TDatabaseConnectionParameters::BuildMDBConnectionStrigFromDatabasePath(path, password);
        QCOMPARE(text, expected);
        // This builder keeps the Jet provider and is therefore recognised as Access, while
        // connectionString() in fileDatabase() gives a SQLite text for a path.
        QCOMPARE(GetDatabaseTypeFromConnectionString(text, QString()), cdtAccess);
        // In the rows without a password the key is absent and reads as an empty string, so one
        // comparison serves all rows.
        QCOMPARE(ConnectionStringValue(text, QStringLiteral("Jet OLEDB:Database Password")), password);
    }

    // With a text present and no ConnectionType stored, the type is reported as 2 instead of the 0
    // of an empty node.
    void legacyClearText()
    {
        node->currentSetString(QStringLiteral("ConnectionString"), QStringLiteral("Provider=SQLOLEDB.1;User ID=sa"), true);
        auto p = TDatabaseConnectionParameters::Create(node, QString());
        QCOMPARE(p->connectionType(), 2);
        QCOMPARE(p->connectionString(), QStringLiteral("Provider=SQLOLEDB.1;User ID=sa"));
    }

    void legacyScrambledBytes()
    {
        // Written by earlier versions: code page 1250 bytes rotated left by
        // (position mod 7): 'a' -> C2, 'b' -> 89, then 'č' (E8) at position 3
        // rotated by 3 -> 47.
        node->currentSetBinaryObject(QStringLiteral("ConnectionString"), QByteArray("\xC2\x89\x47"), true);
        auto p = TDatabaseConnectionParameters::Create(node, QString());
        QCOMPARE(p->GetSQLConnectionString(), QStringLiteral("abč"));
        QCOMPARE(p->connectionType(), 2);
    }

    // The setter writes to ConnectionStr and leaves the old ConnectionString element in place, so
    // the getter must prefer the new one or it would return "old".
    void newTextHidesLegacy()
    {
        node->currentSetString(QStringLiteral("ConnectionString"), QStringLiteral("old"), true);
        auto p = TDatabaseConnectionParameters::Create(node, QString());
        p->SetSQLConnectionString(QStringLiteral("Provider=LCPI.IBProvider.3;Location=db"));
        QCOMPARE(p->GetSQLConnectionString(), QStringLiteral("Provider=LCPI.IBProvider.3;Location=db"));
        QVERIFY(node->currentFindElement(QStringLiteral("ConnectionString")) != nullptr);
        // Compares the raw stored bytes, which ties the stored format to EncodePassword(); a
        // change there would make saved configurations unreadable.
        QCOMPARE(node->currentGetBinaryObject(QStringLiteral("ConnectionStr")),
                 EncodePassword(QStringLiteral("Provider=LCPI.IBProvider.3;Location=db")));
    }

    void typeWithoutText_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("1") << 1;
        QTest::newRow("2") << 2;
        QTest::newRow("3") << 3;
    }
    // A stored type is returned as it is, even with no text to go with it, and the connection
    // string is then empty rather than an error.
    void typeWithoutText()
    {
        QFETCH(int, type);
        auto p = TDatabaseConnectionParameters::Create(node, QString());
        p->setConnectionType(type);
        QCOMPARE(node->currentGetInteger(QStringLiteral("ConnectionType")), type);
        QCOMPARE(p->connectionType(), type);
        QCOMPARE(p->connectionString(), QString());
    }

    void defaultsDelete()
    {
        auto p = TDatabaseConnectionParameters::Create(node, QString());
        p->SetMDBDatabasePath(QStringLiteral("/a.db"));
        p->setCreationDateTime(45000.5);
        QCOMPARE(p->creationDateTime(), 45000.5);
        // Two elements exist now. Setting each value back to its default must remove its element,
        // not store an empty path or a zero, so the count returns to 0.
        QCOMPARE(node->currentCount(), 2);
        p->SetMDBDatabasePath(QString());
        p->setCreationDateTime(0);
        QCOMPARE(node->currentCount(), 0);
    }

    // A copy must not write to the source node, while an object from Create() must. The inner
    // blocks end each object's life before the node is checked, so the checks also cover anything
    // done on destruction.
    void copyAndBinding()
    {
        node->currentSetString(QStringLiteral("MDBDatabasePath"), QStringLiteral("/a.db"), true);
        {
            auto copy = TDatabaseConnectionParameters::CreateAsCopyFromCCF(node, QString());
            QVERIFY(copy->connectionParametersCCF() != node);
            copy->SetMDBDatabasePath(QStringLiteral("/b.db"));
            copy->setConnectionType(3);
            QCOMPARE(copy->GetMDBDatabasePath(), QStringLiteral("/b.db"));
        }
        QCOMPARE(node->currentGetString(QStringLiteral("MDBDatabasePath")), QStringLiteral("/a.db"));
        // Had the copy's setConnectionType(3) reached the node, there would be two elements.
        QCOMPARE(node->currentCount(), 1);
        {
            auto bound = TDatabaseConnectionParameters::Create(node, QString());
            bound->setConnectionType(1);
        }
        QCOMPARE(node->currentGetInteger(QStringLiteral("ConnectionType")), 1);
    }

    // The node has a selected child context, "Other". Reads and writes of the parameters must go
    // to the node itself, and the selection must be the same afterwards.
    void nodeContextUntouched()
    {
        TGConfigurationContainer* sub = node->setContext(QStringLiteral("Other"), true);
        QCOMPARE(node->currentContext(), sub);
        auto p = TDatabaseConnectionParameters::Create(node, QString());
        p->SetSQLConnectionString(QStringLiteral("Provider=SQLOLEDB"));
        QCOMPARE(node->currentContext(), sub);
        QVERIFY(node->currentFindElement(QStringLiteral("ConnectionStr")) != nullptr);
        QCOMPARE(sub->currentCount(), 0);
    }

    void passwordRoundTrip()
    {
        // Composed from parts, every value quoted as needed, read back whole.
        const QString password = QStringLiteral("a;b=c\"d'e ");
        // The password holds both kinds of quote, a semicolon, an equals sign and a trailing
        // blank, the characters that a careless composer or parser would lose or split at.
        const QString text = ComposeConnectionString({{QStringLiteral("Provider"), QStringLiteral("SQLOLEDB.1")},
                                                      {QStringLiteral("Password"), password},
                                                      {QStringLiteral("Persist Security Info"), QStringLiteral("True")},
                                                      {QStringLiteral("User ID"), QStringLiteral("sa")}});
        auto p = TDatabaseConnectionParameters::Create(node, QString());
        p->setConnectionType(1);
        p->SetSQLConnectionString(text);
        // A second object on the same node has to read the stored element, so the round trip
        // covers encoding and decoding too.
        auto again = TDatabaseConnectionParameters::Create(node, QString());
        const QString stored = again->connectionString();
        QCOMPARE(stored, text);
        QCOMPARE(ConnectionStringValue(stored, QStringLiteral("Password")), password);
        QCOMPARE(ConnectionStringValue(stored, QStringLiteral("User ID")), QStringLiteral("sa"));
        // Splitting at each semicolon without regard to quotes would find a key "b" inside the
        // password.
        QCOMPARE(ConnectionStringValue(stored, QStringLiteral("b")), QString());
        QCOMPARE(GetDatabaseTypeFromConnectionString(stored, QString()), cdtMSSQL);
        // The whole quoted value goes, quotes included, while the key and the other items stay in
        // order.
        QCOMPARE(MaskConnectionStringPasswords(stored),
                 QStringLiteral("Provider=SQLOLEDB.1;Password=;Persist Security Info=True;User ID=sa"));
    }

    void damagedText_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("invalid UTF-8") << 0;
        QTest::newRow("wrong element type") << 1;
        QTest::newRow("legacy of a wrong type") << 2;
    }
    // Damaged values must not throw: the text reads as empty and only the flag tells this from a
    // node without a text. The byte FF cannot occur in UTF-8; the other two rows store an element
    // type that the reader does not accept under that name.
    void damagedText()
    {
        QFETCH(int, kind);
        if (kind == 0)
            node->currentSetBinaryObject(QStringLiteral("ConnectionStr"), QByteArray("Prov\xFF"), true);
        else if (kind == 1)
            node->currentSetString(QStringLiteral("ConnectionStr"), QStringLiteral("Provider=X"), true);
        else
            node->currentSetInteger(QStringLiteral("ConnectionString"), 7, true);
        auto p = TDatabaseConnectionParameters::Create(node, QString());
        QCOMPARE(p->GetSQLConnectionString(), QString());
        QCOMPARE(p->connectionString(), QString());
        QVERIFY(p->SQLConnectionStringUnreadable());
        // An empty stored text is readable: it is just empty.
        p->SetSQLConnectionString(QString());
        QVERIFY(!p->SQLConnectionStringUnreadable());
    }
};

// No application object is created, as these tests need neither an event loop nor plugins. The
// class is declared in a .cpp file, so the moc output has to be included after it.
QTEST_APPLESS_MAIN(TestConnectionParams)
#include "tst_connectionparams.moc"
