/*
 * Tests the services a data module offers on top of its connection: counted opening, temporary
 * closing, field creation, record copying, deletion with a question, the change log, compaction
 * and the administration dialogs. Services sets up a filled SQLite database, and its helpers
 * create modules, tie queries to their connection and read the log back. A dialog's answer is
 * queued in the fixture before the call that asks, and the text shown is read from the fixture
 * afterwards. Small subclasses replace one virtual method each to force a refused right or a
 * failed compaction.
 */
#include "frame/tests/datamodule/DataModuleFixture.h"
#include "database/tests/TestFailures.h"

#include "database/DBDBLogDataSetManager.h"
#include "database/DBUtils.h"
#include "foundation/RegionalSettings.h"

#include <QApplication>
#include <QFileInfo>
#include <QtTest>

using namespace dmtest;

namespace {

// Dishes of kinds; JIDLO carries a picture, replica and identity columns
// and the change information, and three columns titled alike.
const QString Structure = QStringLiteral(R"x(
ApplicationID = "TESTAPP"
ApplicationTitle = "Zkušební aplikace"
VersionTimeStamp = datetime "2024-03-05 14:30:00"
DatabaseStructure {
  DRUH {
    Title = "Druhy jídel"
    Number = 1
    Fields [
      Kod { Type = "SMALLINT" Title = "Kód" Primary = true Required = true }
      Nazev { Type = "varchar(30)" Title = "Název" }
    ]
  }
  JIDLO {
    Title = "Jídla"
    Number = 2
    Fields [
      Kod { Type = "INTEGER" Title = "Kód" Primary = true Required = true }
      Nazev { Type = "varchar(40)" Title = "Název" }
      Popis { Type = "varchar(40)" Title = "Název" }
      Poznamka { Type = "varchar(40)" Title = "Název" }
      Druh { Type = "SMALLINT" Title = "Druh" }
      Foto { Type = "BLOB(0,0)" Title = "Fotografie" }
      Gen_Cislo { Type = "INTEGER" Title = "Generace" }
      rowguid { Type = "varchar(38)" Title = "GUID" }
      G_AUTO_SERIAL_ID { Type = "INTEGER" Title = "Pořadí" }
      Insert_UserName { Type = "varchar(25)" Title = "Vložil" }
      Insert_Timestamp { Type = "TIMESTAMP" Title = "Vloženo" }
      Update_UserName { Type = "varchar(25)" Title = "Editoval" }
      Update_Timestamp { Type = "TIMESTAMP" Title = "Editováno" }
    ]
    ForeignKeys {
      PatriDruhu { MasterTableName = "DRUH" MasterTableFields = "Kod" DetailTableFields = "Druh" UpdateRule = 0 DeleteRule = 1 }
    }
  }
}
DBObjectList { }
DefaultRecords { }
DBObjectsDescriptions { }
)x");

using testdb::failureOf;

// The user may do everything but delete.
class NoDeleteSecurity : public TSecurity {
public:
    using TSecurity::TSecurity;
    // Refuses for whatever table is asked about; the inherited constructors let the module build
    // this class like the base one.
    bool getRightTableDelete(const QString&) const override { return false; }
};
class NoDeleteModule : public TAbstractDataModule {
public:
    // The module takes its security class from here, so a test can change a right without touching
    // user data.
    TSecurityClass getSecurityClass() override { return SecurityClassOf<NoDeleteSecurity>(); }
};

// A compaction that fails.
class FailingCompactionModule : public TAbstractDataModule {
public:
    // Lets the test tell that the error came from the compaction step, and that the step was not
    // repeated.
    int compactions = 0;
    void compactDatabaseFile(const QString&, const QString&) override
    {
        // Counted before the throw, so that a failed attempt is recorded too.
        ++compactions;
        throw Exception(QStringLiteral("soubor je zamčen"));
    }
};

// Presents a single dataset as the list the log manager expects from its owner. It holds a plain
// pointer and owns nothing, so the dataset must outlive it.
class OneDataSet : public IDataSetOwner {
public:
    explicit OneDataSet(TCustomADODataSet* d)
        : m_dataSet(d)
    {
    }
    std::vector<TCustomADODataSet*> ownedDataSets() const override { return { m_dataSet }; }

private:
    TCustomADODataSet* m_dataSet;
};

// Tests declare it as their first local, so it is destroyed last, after the modules and queries
// that use its database.
class Services {
public:
    Services()
    {
        f.makeDatabaseFrom(Structure);
        f.useDatabase();
        // Kinds go in before dishes, because the dish below refers to kind 1 by a foreign key.
        // Kind 2 stays unreferenced, so it can be deleted.
        f.execute(QStringLiteral("INSERT INTO DRUH (Kod, Nazev) VALUES (1, 'polévky'), (2, 'saláty')"));
        // The picture is bound as a parameter with an explicit length of 7: it contains a zero
        // byte, and without the length QByteArray would stop after 4 bytes. The Update columns are
        // left out and so stay NULL.
        f.execute(QStringLiteral("INSERT INTO JIDLO (Kod, Nazev, Popis, Druh, Foto, Gen_Cislo, rowguid, "
                                 "G_AUTO_SERIAL_ID, Insert_UserName, Insert_Timestamp) VALUES (10, 'gulášová', "
                                 "'hustá', 1, ?, 7, '{A}', 3, 'NOVAK', '2024-03-05 10:15:00')"),
            { QByteArray("\x89PNG\0\x01\x02", 7) });
    }
    // Tests that need an overridden method name their own module class; the others get the plain
    // one.
    template <class T = TAbstractDataModule>
    std::unique_ptr<T> module()
    {
        return TAbstractDataModule::Create<T>();
    }
    // The query comes back closed. It works on the module's own connection, so it takes part in
    // that connection's transactions, and it should be destroyed before the module.
    std::unique_ptr<TADOQuery> query(TAbstractDataModule& m, const QString& sql, const QString& name = {})
    {
        auto q = std::make_unique<TADOQuery>();
        q->Name = name.isEmpty() ? QStringLiteral("Query") : name;
        q->setConnection(m.Connection.get());
        q->SQL().Add(sql);
        return q;
    }
    // "table|event" of the data-change log rows, oldest first.
    QStringList logRows()
    {
        QStringList rows;
        // A connection of its own sees only committed rows, and it works whatever state the
        // module's connection is in.
        TADOConnection c;
        c.setConnectionString(Fixture::sqliteText(f.databasePath()));
        c.Open();
        TADOQuery q;
        q.setConnection(&c);
        // The second column settles the order of rows that share one time stamp.
        q.SQL().Add(QStringLiteral("SELECT GTableName, GEventType, GComment FROM SYS_DB_LOG ORDER BY GTimeStamp, "
                                   "GTimeStampAddValue"));
        q.Open();
        // Both values are trimmed, so padding in the columns cannot upset an exact comparison.
        for (q.First(); !q.Eof(); q.Next())
            rows << q.FieldByName(QStringLiteral("GTableName")).AsString().trimmed() + QLatin1Char('|')
                    + q.FieldByName(QStringLiteral("GEventType")).AsString().trimmed();
        q.Close();
        return rows;
    }
    // Asks the database through the fixture, so the result does not depend on what a dataset under
    // test currently holds.
    int count(const QString& sql) { return f.scalar(sql).toInt(); }

    Fixture f;
};

} // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for its
// namesake. The class has no fields, so the tests pass nothing to one another through it.
class TestDataModuleServices : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void countedOpenAndClose()
    {
        Services s;
        auto m = s.module();
        auto q = s.query(*m, QStringLiteral("SELECT * FROM DRUH"));
        // The count goes 1, 2, then 1 after the first close, which leaves the query open, and 0
        // after the second, which closes it.
        m->openWithReference(*q);
        m->openWithReference(*q);
        m->closeWithReference(*q);
        QVERIFY(q->Active());
        m->closeWithReference(*q);
        QVERIFY(!q->Active());
        // The counts live in the configuration container under this context. After the last close
        // no entry may remain, or stale counts would pile up there.
        QVERIFY(!m->ccf->setContext(QStringLiteral("\\Temp\\openReferences"), true)->currentCount());
        // setContext moves the container's current position, so the test returns to the root
        // before using the module again.
        m->ccf->setContext(QStringLiteral("\\"), false);
        // Opened without a count: the first counted close closes it.
        q->Open();
        m->closeWithReference(*q);
        QVERIFY(!q->Active());
        // A further close does not go below zero.
        m->closeWithReference(*q);
        // Counting starts afresh after the surplus close: one open is again matched by one close.
        m->openWithReference(*q);
        // The helper that builds the query does not set the timeout; it is checked here after a
        // counted open.
        QCOMPARE(q->CommandTimeout, 900);
        m->closeWithReference(*q);
        QVERIFY(!q->Active());
    }

    void twoDataSetsOfOneNameCountApart()
    {
        Services s;
        auto m = s.module();
        auto a = s.query(*m, QStringLiteral("SELECT * FROM DRUH"), QStringLiteral("Druhy"));
        auto b = s.query(*m, QStringLiteral("SELECT * FROM DRUH"), QStringLiteral("Druhy"));
        m->openWithReference(*a);
        m->openWithReference(*b);
        // With a count kept by Name, the two opens would add up to 2 and this close would leave
        // the first query open. The count therefore belongs to the dataset object.
        m->closeWithReference(*a);
        QVERIFY(!a->Active());
        QVERIFY(b->Active());
    }

    void lookUps()
    {
        Services s;
        auto m = s.module();
        auto names = s.query(*m, QStringLiteral("SELECT * FROM DRUH"), QStringLiteral("Nazvy"));
        auto kinds = s.query(*m, QStringLiteral("SELECT * FROM DRUH"), QStringLiteral("Druhy"));
        auto dishes = s.query(*m, QStringLiteral("SELECT * FROM JIDLO"), QStringLiteral("Jidla"));
        // Builds a chain of two lookups: dishes look into kinds, and kinds look into names.
        // Opening the first must open all three.
        TField& kindName = dishes->AddField(QStringLiteral("DruhNazev"), ftWideString, 30, fkLookup);
        kindName.KeyFields = QStringLiteral("Druh");
        kindName.LookupDataSet = kinds.get();
        kindName.LookupKeyFields = QStringLiteral("Kod");
        kindName.LookupResultField = QStringLiteral("Nazev");
        TField& again = kinds->AddField(QStringLiteral("Znovu"), ftWideString, 30, fkLookup);
        again.KeyFields = QStringLiteral("Kod");
        again.LookupDataSet = names.get();
        again.LookupKeyFields = QStringLiteral("Kod");
        again.LookupResultField = QStringLiteral("Nazev");
        m->openWithReferenceWithLookUps(*dishes);
        QVERIFY(dishes->Active() && kinds->Active() && names->Active());
        // Dish 10 has Druh 1, and the kind with Kod 1 is named polévky.
        QCOMPARE(dishes->FieldByName(QStringLiteral("DruhNazev")).AsString(), QStringLiteral("polévky"));
        // The close goes one level down.
        m->closeWithReferenceWithLookUps(*dishes);
        QVERIFY(!dishes->Active());
        QVERIFY(!kinds->Active());
        QVERIFY(names->Active());

        // A lookup field without a dataset must be reported by field and dataset name, and the
        // main dataset must not be left open.
        kindName.LookupDataSet = nullptr;
        QCOMPARE(failureOf([&] { m->openWithReferenceWithLookUps(*dishes); }),
            QStringLiteral("Lookup pole: \"DruhNazev\" v DataSet komponentě: \"Jidla\", nemá nastavenou vlastnost "
                           "LookupDataSet!"));
        QVERIFY(!dishes->Active());
    }

    void temporaryClose()
    {
        Services s;
        auto m = s.module();
        auto a = s.query(*m, QStringLiteral("SELECT * FROM DRUH"), QStringLiteral("A"));
        auto b = s.query(*m, QStringLiteral("SELECT * FROM JIDLO"), QStringLiteral("B"));
        auto closed = s.query(*m, QStringLiteral("SELECT * FROM DRUH"), QStringLiteral("C"));
        a->Open();
        b->Open();
        // Only datasets open at this moment are noted for reopening. A second call before they are
        // reopened is an error.
        m->temporaryCloseAllDataSets();
        QVERIFY(!a->Active() && !b->Active());
        QCOMPARE(failureOf([&] { m->temporaryCloseAllDataSets(); }),
            QStringLiteral("Chyba v metodě TAbstractDataModule.temporaryCloseAllDataSets !\r\nDataSety jsou již, "
                           "voláním této metody, dočasně uzavřeny!"));
        // A reopen that fails keeps the list: the next call starts again.
        b->SQL().Clear();
        // A missing table makes the reopening fail at the second query, when the first is already
        // open again.
        b->SQL().Add(QStringLiteral("SELECT * FROM NEEXISTUJE"));
        QVERIFY_THROWS_EXCEPTION(std::exception, m->openAllTemporaryClosedDataSets());
        QVERIFY(a->Active());
        // Closed by hand, so that the retry has to open both queries and not just the one that
        // failed.
        a->Close();
        b->SQL().Clear();
        b->SQL().Add(QStringLiteral("SELECT * FROM JIDLO"));
        m->openAllTemporaryClosedDataSets();
        QVERIFY(a->Active() && b->Active());
        // It was closed before the temporary close, so the reopening must leave it alone.
        QVERIFY(!closed->Active());
        QCOMPARE(failureOf([&] { m->openAllTemporaryClosedDataSets(); }),
            QStringLiteral("Chyba v metodě TAbstractDataModule.openAllTemporaryClosedDataSets !\r\nDataSety nejsou "
                           "dočasně uzavřeny!"));
        // A dataset freed while closed is left out.
        m->temporaryCloseAllDataSets();
        // Destroys the query while the module still has it noted; reopening must not touch the
        // freed object.
        b.reset();
        m->openAllTemporaryClosedDataSets();
        QVERIFY(a->Active());
    }

    void persistentFieldsAndLabels()
    {
        Services s;
        auto m = s.module();
        auto q = s.query(*m, QStringLiteral("SELECT j.Kod, j.Nazev, j.Popis, j.Poznamka, j.rowguid, j.Gen_Cislo, "
                                            "d.Nazev AS DruhNazev FROM JIDLO j JOIN DRUH d ON d.Kod = j.Druh"));
        // The fields are created without leaving the query open.
        m->createPersistentFields(*q, true);
        QVERIFY(!q->Active());
        QStringList names;
        QStringList labels;
        for (TField* field : q->Fields()) {
            names << field->FieldName();
            labels << field->DisplayLabel();
        }
        // Seven columns are selected and five fields result: rowguid and Gen_Cislo are left out,
        // the rest keep the order of the SELECT.
        QCOMPARE(names, (QStringList { "Kod", "Nazev", "Popis", "Poznamka", "DruhNazev" }));
        // Labels come from the titles in the structure. Four columns share the title Název, so the
        // repeats are numbered from 2. DruhNazev is an alias, yet it gets the title of the column
        // behind it.
        QCOMPARE(labels, (QStringList { "Kód", "Název", "Název 2", "Název 3", "Název 4" }));
        q->Open();
        // The origin leads from the alias back to the column in the query, with the table alias in
        // front.
        QCOMPARE(q->FieldByName(QStringLiteral("DruhNazev")).Origin, QStringLiteral("d.Nazev"));
        QCOMPARE(q->FieldByName(QStringLiteral("Popis")).AsString(), QStringLiteral("hustá"));
    }

    void copyOfCurrentRecord_data()
    {
        QTest::addColumn<bool>("skipChangeInfo");
        QTest::newRow("with change information") << false;
        QTest::newRow("without change information") << true;
    }
    void copyOfCurrentRecord()
    {
        QFETCH(bool, skipChangeInfo);
        Services s;
        auto m = s.module();
        auto q = s.query(*m, QStringLiteral("SELECT j.*, d.Nazev AS DruhNazev FROM JIDLO j JOIN DRUH d ON d.Kod = "
                                            "j.Druh"));
        // The query joins two tables, and this names the one the record belongs to. DruhNazev
        // comes from the other table and so stays empty in the copy.
        q->setUniqueTable(QStringLiteral("JIDLO"));
        q->Open();
        // The copy is left in insert state and is not posted. Its key is copied too, so posting it
        // unchanged would collide with dish 10.
        m->insertRecordAsCopyFromCurrent(*q, true, skipChangeInfo);
        QCOMPARE(q->State(), dsInsert);
        QCOMPARE(q->FieldByName(QStringLiteral("Kod")).AsInteger(), 10);
        QCOMPARE(q->FieldByName(QStringLiteral("Nazev")).AsString(), QStringLiteral("gulášová"));
        QCOMPARE(q->FieldByName(QStringLiteral("Foto")).AsBytes(), QByteArray("\x89PNG\0\x01\x02", 7));
        // Replica and identity values belong to one record only, so the copy must start without
        // them.
        QVERIFY(q->FieldByName(QStringLiteral("Gen_Cislo")).IsNull());
        QVERIFY(q->FieldByName(QStringLiteral("rowguid")).IsNull());
        QVERIFY(q->FieldByName(QStringLiteral("G_AUTO_SERIAL_ID")).IsNull());
        QVERIFY(q->FieldByName(QStringLiteral("DruhNazev")).IsNull());
        // The insert information is carried over or left empty depending on the flag, so NULL is
        // expected exactly when it is skipped.
        QCOMPARE(q->FieldByName(QStringLiteral("Insert_UserName")).IsNull(), skipChangeInfo);
        QCOMPARE(q->FieldByName(QStringLiteral("Insert_Timestamp")).IsNull(), skipChangeInfo);
        // Drops the pending insert, so nothing reaches the table.
        q->Cancel();
    }

    void deleteAnsweredNo()
    {
        Services s;
        auto m = s.module();
        auto q = s.query(*m, QStringLiteral("SELECT * FROM DRUH WHERE Kod = 2"));
        q->Open();
        // The answer has to be queued before the call, because the question is asked inside it.
        s.f.dialogs->answerMessage(mrNo);
        QVERIFY(!m->deleteWithQuestion(*q, true, true, QStringLiteral("test")));
        // The reference points into the fixture's list, so it is used before another dialog can be
        // recorded.
        const TMessageRequest& question = s.f.dialogs->messages.last();
        // The question shows the table's title from the structure, not its name DRUH. Only the
        // beginning is compared, as more text follows.
        QVERIFY2(question.text.startsWith(QStringLiteral("Opravdu si přejete zrušit aktuální záznam tabulky: \"Druhy "
                                                         "jídel\" ?\n\n")),
            qPrintable(question.text));
        QCOMPARE(question.defaultResult, mrNo);
        QCOMPARE(s.count(QStringLiteral("SELECT COUNT(*) FROM DRUH WHERE Kod = 2")), 1);
        QVERIFY(s.logRows().isEmpty());
        // Closing the connection closes the query with it. The next call must then fail with its
        // own message, and no answer is queued for it.
        m->Connection->Close();
        QCOMPARE(failureOf([&] { m->deleteWithQuestion(*q, false, false, {}); }),
            QStringLiteral("Chyba: Pokus o zrušení záznamu uzavřené tabulky!"));
    }

    void deleteWithoutRight()
    {
        Services s;
        auto m = s.module<NoDeleteModule>();
        auto q = s.query(*m, QStringLiteral("SELECT * FROM DRUH WHERE Kod = 2"));
        q->Open();
        s.f.dialogs->answerMessage(mrYes);
        QCOMPARE(failureOf([&] { m->deleteWithQuestion(*q, true, true, QStringLiteral("test")); }),
            QStringLiteral("Na rušení záznamů v tabulce: \"Druhy jídel\" nemáte právo!"));
        // One message shows that the question came first and the missing right was reported only
        // after the answer Yes.
        QCOMPARE(s.f.dialogs->messages.size(), 1);
        QCOMPARE(s.count(QStringLiteral("SELECT COUNT(*) FROM DRUH WHERE Kod = 2")), 1);
        QVERIFY(s.logRows().isEmpty());
        // Without the check the user's rights do not matter.
        s.f.dialogs->answerMessage(mrYes);
        QVERIFY(m->deleteWithQuestion(*q, false, false, QStringLiteral("test")));
        QCOMPARE(s.count(QStringLiteral("SELECT COUNT(*) FROM DRUH WHERE Kod = 2")), 0);
    }

    void failedDeleteLeavesOnlyItsError()
    {
        Services s;
        auto m = s.module();
        // Kind 1 is used by dish 10, so the database refuses to delete it.
        auto q = s.query(*m, QStringLiteral("SELECT * FROM DRUH WHERE Kod = 1"));
        OneDataSet owner(q.get());
        // Declared after the query and its owner, so it is destroyed before the objects it points
        // to.
        TDBLogDataSetManager manager(&owner, m->Connection.get(), App, m->userName(), QStringLiteral("formulář"));
        q->Open();
        s.f.dialogs->answerMessage(mrYes);
        QVERIFY_THROWS_EXCEPTION(std::exception, m->deleteWithQuestion(*q, true, true, QStringLiteral("test")));
        // The failed delete must end the transaction it worked in, or later work on this
        // connection would fall into it.
        QVERIFY(!m->Connection->InTransaction());
        QCOMPARE(s.count(QStringLiteral("SELECT COUNT(*) FROM DRUH WHERE Kod = 1")), 1);
        // Only the error stays in the log; a DELETE row would report a removal that did not
        // happen.
        QCOMPARE(s.logRows(), QStringList { QStringLiteral("DRUH|ERROR") });
    }

    void deleteInsideCallersTransaction()
    {
        Services s;
        auto m = s.module();
        auto q = s.query(*m, QStringLiteral("SELECT * FROM DRUH WHERE Kod = 2"));
        q->Open();
        m->Connection->BeginTrans();
        s.f.dialogs->answerMessage(mrYes);
        QVERIFY(m->deleteWithQuestion(*q, true, true, QStringLiteral("test")));
        // A delete called inside a transaction must neither commit it nor roll it back; that is
        // left to whoever began it.
        QVERIFY(m->Connection->InTransaction());
        m->Connection->RollbackTrans();
        QCOMPARE(s.count(QStringLiteral("SELECT COUNT(*) FROM DRUH WHERE Kod = 2")), 1);
        // The rollback takes back the log row together with the delete, so the log matches the
        // data.
        QVERIFY(s.logRows().isEmpty());
    }

    void deleteWritesOneRow()
    {
        Services s;
        auto m = s.module();
        auto q = s.query(*m, QStringLiteral("SELECT * FROM DRUH WHERE Kod = 2"));
        q->Open();
        s.f.dialogs->answerMessage(mrYes);
        QVERIFY(m->deleteWithQuestion(*q, true, true, QStringLiteral("test")));
        QCOMPARE(s.count(QStringLiteral("SELECT COUNT(*) FROM DRUH WHERE Kod = 2")), 0);
        // The module alone logs the delete; no log manager is attached to the query here.
        QCOMPARE(s.logRows(), QStringList { QStringLiteral("DRUH|DELETE") });
    }

    void recordChangesInfo()
    {
        Services s;
        auto m = s.module();
        auto q = s.query(*m, QStringLiteral("SELECT Kod, Nazev, Insert_UserName, Insert_Timestamp, Update_UserName, "
                                            "Update_Timestamp FROM JIDLO"));
        q->Open();
        m->showRecordChangesInfo(*q);
        const QString text = s.f.messageTexts().last();
        QVERIFY2(text.startsWith(QStringLiteral("Záznam tabulky: JIDLO\n") + QString(60, QLatin1Char('_'))
                     + QStringLiteral("\n\n")),
            qPrintable(text));
        // The expected time is formatted by the same kind of call, not written out, so the test
        // does not depend on the regional settings.
        const QString stamp = DateTimeToStr(EncodeDateTime(QDate(2024, 3, 5), QTime(10, 15, 0)));
        // The record was never edited, so the last line has its label and two tabs with nothing
        // after them.
        QVERIFY2(text.endsWith(QString(60, QLatin1Char('_')) + QStringLiteral("\n\nVložil:\tNOVAK\t") + stamp
                     + QStringLiteral("\nEditoval:\t\t")),
            qPrintable(text));
        // Without any of the columns nothing is shown.
        auto plain = s.query(*m, QStringLiteral("SELECT * FROM DRUH"));
        plain->Open();
        const int shown = s.f.dialogs->messages.size();
        m->showRecordChangesInfo(*plain);
        QCOMPARE(s.f.dialogs->messages.size(), shown);
    }

    void executeSQL()
    {
        Services s;
        auto m = s.module();
        // The last argument decides what a failure does: with true it is thrown, with false it is
        // only logged.
        m->ExecuteSQL(QStringLiteral("UPDATE DRUH SET Nazev = 'polévky a saláty' WHERE Kod = 1"), QStringLiteral("test"),
            true);
        QCOMPARE(s.logRows(), QStringList { QStringLiteral("DRUH|UPDATE") });
        m->ExecuteSQL(QStringLiteral("UPDATE NEEXISTUJE SET X = 1"), QStringLiteral("test"), false);
        // The table name in the log comes from the statement, so it is there even though no such
        // table exists.
        QCOMPARE(s.logRows().last(), QStringLiteral("NEEXISTUJE|ERROR"));
        QVERIFY_THROWS_EXCEPTION(std::exception,
            m->ExecuteSQL(QStringLiteral("DELETE FROM NEEXISTUJE"), QStringLiteral("test"), true));
        // One update and two errors: the failure that was thrown is logged just like the one that
        // was not.
        QCOMPARE(s.logRows().size(), 3);
    }

    void compaction()
    {
        Services s;
        auto m = s.module();
        auto q = s.query(*m, QStringLiteral("SELECT * FROM DRUH"));
        q->Open();
        s.f.dialogs->answerMessage(mrNo);
        m->ShrinkDatabase();
        QCOMPARE(s.f.messageTexts().last(),
            QStringLiteral("Akt. databáze: ") + s.f.databasePath()
                + QStringLiteral("\nOpravdu si přejete komprimovat aktuální databázi?"));
        // The default answer is No, so a hasty Enter does not start a compaction.
        QCOMPARE(s.f.dialogs->messages.last().defaultResult, mrNo);
        s.f.dialogs->answerMessage(mrYes);
        m->ShrinkDatabase();
        // After the compaction both the connection and the query that was open before must be open
        // again, with its two rows.
        QVERIFY(m->Connection->Connected());
        QVERIFY(q->Active());
        QCOMPARE(q->RecordCount(), 2);
    }

    void failedCompactionReopens()
    {
        Services s;
        auto m = s.module<FailingCompactionModule>();
        auto q = s.query(*m, QStringLiteral("SELECT * FROM DRUH"));
        q->Open();
        s.f.dialogs->answerMessage(mrYes);
        // The error must reach the caller unchanged, but only after the connection and the
        // datasets are open again.
        QCOMPARE(failureOf([&] { m->ShrinkDatabase(); }), QStringLiteral("soubor je zamčen"));
        QCOMPARE(m->compactions, 1);
        QVERIFY(m->Connection->Connected());
        QVERIFY(q->Active());
        // Nothing is left temporarily closed.
        m->temporaryCloseAllDataSets();
        m->openAllTemporaryClosedDataSets();
    }

    void serverStatements()
    {
        // The statements are built as plain text and need no server. The database name is taken
        // from the Initial Catalog part of the connection string.
        QCOMPARE(ShrinkMSSQLDatabaseStatement(
                     QStringLiteral("Provider=SQLOLEDB.1;Data Source=server;Initial Catalog=REFEKTA;User ID=sa")),
            QStringLiteral("DBCC SHRINKDATABASE (REFEKTA)"));
        QCOMPARE(ReindexMSSQLTableStatement(QStringLiteral("OSOBA")), QStringLiteral("DBCC DBREINDEX (OSOBA)"));
    }

    void dialogsWithoutAdministration()
    {
        Services s;
        auto m = s.module();
        // Removed first, so that its absence at the end shows that dialogs which could not run
        // saved nothing.
        QFile::remove(s.f.programFile(QStringLiteral(".CCF")));
        // With no factory there is no administration to show a dialog, and each call must simply
        // return false.
        SetAdministrationFactory(nullptr);
        QVERIFY(!m->setDatabaseParametersDialog());
        QVERIFY(!m->backupDatabaseDialog());
        QVERIFY(!m->restoreDatabaseDialog());
        QVERIFY(!m->createReplicaDialog());
        QVERIFY(!m->synchronizeWithReplicaDialog());
        QVERIFY(!QFileInfo::exists(s.f.programFile(QStringLiteral(".CCF"))));
    }

    void dialogsSaveOnOK_data()
    {
        // The name selects the dialog and is also the key for its result in the fixture; the
        // context is where its settings are kept.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("context");
        QTest::newRow("backup") << "backup" << "BackupDatabaseSetting";
        QTest::newRow("restore") << "restore" << "RestoreDatabaseSetting";
        QTest::newRow("replica") << "replica" << "CreateDatabaseReplicaSetting";
        QTest::newRow("synchronize") << "synchronize" << "SynchronizeDatabaseWithReplicaSetting";
    }
    void dialogsSaveOnOK()
    {
        QFETCH(QString, name);
        QFETCH(QString, context);
        Services s;
        auto m = s.module();
        const QString file = s.f.programFile(QStringLiteral(".CCF"));
        // Maps the row's name to the module method; the last return serves the synchronize row.
        auto run = [&] {
            if (name == QLatin1String("backup"))
                return m->backupDatabaseDialog();
            if (name == QLatin1String("restore"))
                return m->restoreDatabaseDialog();
            if (name == QLatin1String("replica"))
                return m->createReplicaDialog();
            return m->synchronizeWithReplicaDialog();
        };
        QFile::remove(file);
        // No result has been set for this dialog yet, so it counts as not confirmed and no
        // settings file may appear.
        QVERIFY(!run());
        QVERIFY(!QFileInfo::exists(file));
        TGConfigurationContainer* expected = m->ccf->setContext(QStringLiteral("\\") + context, false);
        m->ccf->setContext(QStringLiteral("\\"), false);
        // The dialog must receive this very container, not a copy, so that what it changes ends up
        // in the saved settings.
        QCOMPARE(s.f.administration->contexts.value(name), expected);
        // From here on the dialog reports OK, and the settings must be written to the file.
        s.f.administration->results[name] = 1;
        QVERIFY(run());
        QVERIFY(QFileInfo::exists(file));
    }
};

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin in the constructor. With
    // offscreen the tests run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestDataModuleServices t;
    // The result is the number of failed tests, so the exit code is zero only when none failed.
    return QTest::qExec(&t, argc, argv);
}

#include "tst_datamodule_services.moc"
