/*
 * Runs the dataset helpers against live database connections and checks what they leave behind.
 * initTestCase opens the engines and lets createTables build the shared tables; tests that run per
 * engine take their connection through ROW_CONNECTION, empty the tables they fill and insert their
 * own rows. A transfer goes from an open source query to an open target query, and its result is
 * read back separately. Rows that fail ask through a scripted dialog service, which is global and
 * has to be taken down again. The combo box test uses the SQLite connection alone and makes its
 * own tables.
 */
#include "database/DBInteractionUI.h"
#include "database/DBUtils.h"

#include "database/tests/TestFirebirdDatabase.h"
#include "foundation/DateTimeValue.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Rows copied between datasets, rows found by date-time keys, field origins
// from the engine, and the lists of look-up combo boxes.

class TestTransfer : public QObject {
    Q_OBJECT

private:
    // Declared before m_engines and so destroyed after it: the directory that holds t.db has to
    // outlast the connections.
    QTemporaryDir m_dir;
    testdb::EngineConnections m_engines;

    // Handed to m_engines.open as a callback, so the statements have to stay within the SQL that
    // the tested engines share.
    static void createTables(TADOConnection& c)
    {
        // F, B and N have other types in DST, which forces a conversion in each direction: double
        // to integer, Boolean to integer and integer to Boolean.
        c.Execute(QStringLiteral("create table SRC (K INTEGER NOT NULL PRIMARY KEY, F DOUBLE PRECISION, B BOOLEAN, "
                                 "N INTEGER, G_AUTO_SERIAL_ID INTEGER, T VARCHAR(10))"));
        // REQ, DEF and OPT have no counterpart in SRC. They show what becomes of a target column
        // without a source: REQ gets a substitute, DEF its default, and OPT stays null.
        c.Execute(QStringLiteral("create table DST (K INTEGER NOT NULL PRIMARY KEY, F INTEGER, B INTEGER, N BOOLEAN, "
                                 "G_AUTO_SERIAL_ID INTEGER, T VARCHAR(10), REQ VARCHAR(10) NOT NULL, "
                                 "DEF INTEGER NOT NULL, OPT VARCHAR(10))"));
        c.Execute(QStringLiteral("create table ESRC (K INTEGER NOT NULL PRIMARY KEY, V INTEGER)"));
        // V may repeat in ESRC but is the primary key here, so copying a repeated V is a sure way
        // to make a row fail.
        c.Execute(QStringLiteral("create table EDST (V INTEGER NOT NULL PRIMARY KEY)"));
        c.Execute(QStringLiteral("create table VYDEJ (ID INTEGER NOT NULL PRIMARY KEY, CAS TIMESTAMP, "
                                 "DEN DATE, POZN VARCHAR(20))"));
        c.Execute(QStringLiteral("create table OSOBY_B (ID INTEGER, JMENO VARCHAR(20), PLAT INTEGER)"));
    }

    // The table name is pasted into the statement, since a parameter cannot stand for a table;
    // pass plain identifiers.
    static int count(TADOConnection& c, const QString& table)
    {
        TADOQuery q;
        q.setConnection(&c);
        // The alias gives the computed column a name that FieldByName can find on each engine.
        q.SQL().Add(QStringLiteral("select count(*) as N from ") + table);
        q.Open();
        return q.FieldByName(QStringLiteral("N")).AsInteger();
    }

private slots:
    void initTestCase()
    {
        InstallDatabaseWindows();
        // A failed QVERIFY leaves the function, so no database path is built from a directory that
        // could not be created.
        QVERIFY(m_dir.isValid());
        m_engines.open(m_dir.filePath(QStringLiteral("t.db")), QStringLiteral("transfer_"), createTables);
    }

    void cleanupTestCase()
    {
        // A failed check inside the catch block of failedRows returns before that test removes its
        // service, so it is removed here once more.
        SetDialogService(nullptr);
        m_engines.close();
    }

    // Floats into integers (a representation error snapped first), Booleans
    // both ways, the serial column left to the database, required columns
    // filled and reported once per field.
    void conversionsAndReport_data() { testdb::EngineConnections::addRows(); }
    void conversionsAndReport()
    {
        ROW_CONNECTION(m_engines, c);
        // The tables are created once for the whole class, so rows of an earlier run would
        // otherwise break the key and the counts.
        c->Execute(QStringLiteral("delete from SRC"));
        c->Execute(QStringLiteral("delete from DST"));
        // The value is bound as a parameter and keeps its full precision. It lies about 4e-16
        // below 3, and plain truncation would make it 2. The 77 must not reach DST, where the
        // serial column is expected to be null.
        c->Execute(QStringLiteral("insert into SRC (K, F, B, N, G_AUTO_SERIAL_ID, T) values (1, :f, TRUE, 0, 77, 'a')"),
                   {2.9999999999999996});
        // The null T has to be replaced in the target, which is the one record the report counts
        // for T.
        c->Execute(QStringLiteral("insert into SRC (K, F, B, N, G_AUTO_SERIAL_ID, T) values (2, :f, FALSE, 5, 78, NULL)"),
                   {2.7});
        // Truncation goes towards zero, so -2.7 gives -2 and not -3. N = -1 checks that a nonzero
        // number other than 1 also becomes true.
        c->Execute(QStringLiteral("insert into SRC (K, F, B, N, G_AUTO_SERIAL_ID, T) values (3, :f, TRUE, -1, 79, 'c')"),
                   {-2.7});
        // The null B has to arrive as null and not as false.
        c->Execute(QStringLiteral("insert into SRC (K, F, B, N, G_AUTO_SERIAL_ID, T) values (4, :f, NULL, 0, 80, 'd')"),
                   {-0.99999});
        TADOQuery src;
        src.setConnection(c);
        src.SQL().Add(QStringLiteral("select * from SRC order by K"));
        src.Open();
        TADOQuery dst;
        dst.setConnection(c);
        dst.SQL().Add(QStringLiteral("select * from DST"));
        dst.Open();
        dst.FieldByName(QStringLiteral("REQ")).Required = true;
        // The table itself allows a null T; only this flag makes the field required for the
        // transfer.
        dst.FieldByName(QStringLiteral("T")).Required = true;
        dst.FieldByName(QStringLiteral("DEF")).Required = true;
        // A required field with a default takes that value, 5, and is not listed in the report.
        dst.FieldByName(QStringLiteral("DEF")).DefaultExpression = QStringLiteral("5");
        QStringList errors, report;
        // The result is the number of source rows left out, so 0 means that the four rows were
        // stored.
        QCOMPARE(SQL_transferData(nullptr, 0, src, dst, 2, false, &errors, &report), 0);
        QCOMPARE(errors, QStringList());
        QCOMPARE(report, (QStringList{
                             QStringLiteral("Přenos dat tabulky: \"SRC\" - povinné pole: \"T\" bez zdrojové hodnoty bylo "
                                            "vyplněno náhradní hodnotou v 1 záznamech."),
                             QStringLiteral("Přenos dat tabulky: \"SRC\" - povinné pole: \"REQ\" bez zdrojové hodnoty "
                                            "bylo vyplněno náhradní hodnotou v 4 záznamech.")}));
        // Read back through a new query, so the comparison sees stored rows and not the buffers of
        // dst. The column order matches the lists in expected.
        TADOQuery check;
        check.setConnection(c);
        check.SQL().Add(QStringLiteral("select K, F, B, N, G_AUTO_SERIAL_ID, T, REQ, DEF, OPT from DST order by K"));
        check.Open();
        // F: 2.9999999999999996 -> 3, 2.7 -> 2, -2.7 -> -2; -0.99999 is
        // farther than 1e-8 from -1 and truncates to 0.
        const QList<QVariantList> expected{
            {1, 3, 1, 0, QVariant(), QStringLiteral("a"), QStringLiteral("¤"), 5, QVariant()},
            {2, 2, 0, 1, QVariant(), QStringLiteral("¤"), QStringLiteral("¤"), 5, QVariant()},
            {3, -2, 1, 1, QVariant(), QStringLiteral("c"), QStringLiteral("¤"), 5, QVariant()},
            {4, 0, QVariant(), 0, QVariant(), QStringLiteral("d"), QStringLiteral("¤"), 5, QVariant()}};
        QCOMPARE(check.RecordCount(), 4);
        // expected and check advance together, one Next per list, which works only because the
        // query is sorted by K.
        for (const QVariantList& e : expected) {
            for (int i = 0; i < e.size(); ++i) {
                const TField* f = check.Fields().Fields(i);
                // Names the row and column in the failure text, which the bare condition would not
                // show.
                const QString where = QStringLiteral("K=%1 %2").arg(check.FieldByName(QStringLiteral("K")).AsInteger())
                                          .arg(f->FieldName());
                if (e[i].isNull())
                    QVERIFY2(f->IsNull(), qPrintable(where));
                else if (e[i].typeId() == QMetaType::Int)
                    QVERIFY2(f->AsInteger() == e[i].toInt(), qPrintable(where + QStringLiteral(": ") + f->AsString()));
                else
                    QVERIFY2(f->AsString().trimmed() == e[i].toString(), qPrintable(where));
            }
            check.Next();
        }
    }

    // A row that cannot be written, answered each way; the answer to
    // "Ignorovat vše" and ignoreAllErrors stop the questions.
    void failedRows_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("ignoreAll");
        QTest::addColumn<bool>("aborted");
        QTest::addColumn<int>("rowsStored");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("leftOut");
        for (const QString& engine : testdb::EngineConnections::names()) {
            // Kept in a variable so that the pointer from constData stays valid for the four rows
            // below.
            const QByteArray e = engine.toLatin1();
            // The second row fails, so one row is stored and one question asked. The 0 for leftOut
            // is a filler: an aborted transfer returns nothing to compare.
            QTest::addRow("%s Přerušit", e.constData()) << engine << QList<int>{1} << false << true << 1 << 1 << 0;
            // K = 2 and K = 4 fail, one question each, while K = 1 and K = 3 are stored.
            QTest::addRow("%s Ignorovat", e.constData()) << engine << QList<int>{2, 2} << false << false << 2 << 2 << 2;
            QTest::addRow("%s Ignorovat vše", e.constData()) << engine << QList<int>{3} << false << false << 2 << 1 << 2;
            QTest::addRow("%s ignoreAllErrors", e.constData()) << engine << QList<int>{} << true << false << 2 << 0 << 2;
        }
    }
    void failedRows()
    {
        ROW_CONNECTION(m_engines, c);
        QFETCH(QList<int>, answers);
        QFETCH(bool, ignoreAll);
        QFETCH(bool, aborted);
        QFETCH(int, rowsStored);
        QFETCH(int, asked);
        QFETCH(int, leftOut);
        c->Execute(QStringLiteral("delete from ESRC"));
        c->Execute(QStringLiteral("delete from EDST"));
        for (int k = 1; k <= 4; ++k) // V: 1, 1, 2, 2
            c->Execute(QStringLiteral("insert into ESRC (K, V) values (:k, :v)"), {k, (k + 1) / 2});
        // The test keeps its own share of the service, so the dialogs can still be read after it
        // is no longer installed.
        auto service = std::make_shared<TScriptedDialogService>();
        // One answer is queued for each expected question.
        for (int a : answers)
            service->answerDialog([a](QDialog*) { return a; });
        SetDialogService(service);
        TADOQuery src;
        src.setConnection(c);
        src.SQL().Add(QStringLiteral("select * from ESRC order by K"));
        src.Open();
        TADOQuery dst;
        dst.setConnection(c);
        dst.SQL().Add(QStringLiteral("select V from EDST"));
        dst.Open();
        QStringList errors;
        bool raised = false;
        // Stays -1 when the transfer throws; the returned count is compared only when it did not.
        int left = -1;
        try {
            left = SQL_transferData(nullptr, 0, src, dst, 0, ignoreAll, &errors, nullptr);
        } catch (const Exception& e) {
            raised = true;
            QVERIFY(e.Message().startsWith(QStringLiteral("Chyba při přenosu dat tabulky: \"ESRC\".\r")));
        }
        // Removed before the checks below, because a failed check returns at once and would leave
        // the service to later tests.
        SetDialogService(nullptr);
        QCOMPARE(raised, aborted);
        if (!aborted)
            QCOMPARE(left, leftOut);
        QCOMPARE(service->dialogs.size(), asked);
        for (const QString& d : service->dialogs)
            QVERIFY2(d.startsWith(QStringLiteral("Chyba při přenosu dat: Chyba při přenosu dat tabulky: \"ESRC\".")),
                     qPrintable(d));
        // An answer left over would mean that fewer questions were asked than the row plans for.
        QCOMPARE(service->pendingAnswers(), 0);
        QCOMPARE(count(*c, QStringLiteral("EDST")), rowsStored);
        // The same failure twice is listed once per change of its text.
        QVERIFY(!errors.isEmpty());
        QCOMPARE(errors.first(), QStringLiteral("Chyba při přenosu dat tabulky: \"ESRC\"."));
    }

    // A number given for a date-time key is that date-time; for a DATE
    // column it stays a number.
    void locateDateTime_data() { testdb::EngineConnections::addRows(); }
    void locateDateTime()
    {
        ROW_CONNECTION(m_engines, c);
        c->Execute(QStringLiteral("delete from VYDEJ"));
        // Both rows share the same DEN, so only the time of day in CAS tells them apart.
        const TDateTime noon = EncodeDateTime(QDate(2026, 12, 17), QTime(12, 30, 0));
        const TDateTime evening = EncodeDateTime(QDate(2026, 12, 17), QTime(18, 0, 0));
        const TDateTime day = EncodeDateTime(QDate(2026, 12, 17));
        c->Execute(QStringLiteral("insert into VYDEJ (ID, CAS, DEN, POZN) values (1, :c, :d, 'oběd')"),
                   {QDateTimeFromDateTime(noon), QDateTimeFromDateTime(day).date()});
        c->Execute(QStringLiteral("insert into VYDEJ (ID, CAS, DEN, POZN) values (2, :c, :d, 'večeře')"),
                   {QDateTimeFromDateTime(evening), QDateTimeFromDateTime(day).date()});
        TADOQuery q;
        q.setConnection(c);
        q.SQL().Add(QStringLiteral("select * from VYDEJ order by ID"));
        q.Open();
        int scrolled = 0;
        // Counts the moves seen from outside; the successful search from row 1 to row 2 has to
        // raise the event exactly once.
        q.AfterScroll += [&scrolled](TCustomADODataSet&) { ++scrolled; };
        QVERIFY(q.Locate(QStringLiteral("CAS"), QVariant(evening)));
        QCOMPARE(q.FieldByName(QStringLiteral("ID")).AsInteger(), 2);
        QCOMPARE(scrolled, 1);
        // Names split by semicolons pair with the values by position, and a row has to match them
        // all.
        QVERIFY(q.Locate(QStringLiteral("ID;CAS"), QVariantList{1, noon}));
        QCOMPARE(q.FieldByName(QStringLiteral("POZN")).AsString(), QStringLiteral("oběd"));
        // 1.0 / 24 of a day is one hour: 13:30 belongs to no row.
        QVERIFY(!q.Locate(QStringLiteral("CAS"), QVariant(noon + 1.0 / 24)));
        // Both values exist, but in different rows, so there is no match, and the cursor stays on
        // row 1.
        QVERIFY(!q.Locate(QStringLiteral("ID;CAS"), QVariantList{2, noon}));
        QCOMPARE(q.FieldByName(QStringLiteral("ID")).AsInteger(), 1);
        // An edit in progress is finished before the search.
        q.Last();
        q.Edit();
        q.FieldByName(QStringLiteral("POZN")).setAsString(QStringLiteral("svačina"));
        QVERIFY(q.Locate(QStringLiteral("CAS"), QVariant(noon)));
        QCOMPARE(q.State(), dsBrowse);
        // Finding the new text in row 2 proves that the edit was posted and not cancelled.
        QVERIFY(q.Locate(QStringLiteral("POZN"), QStringLiteral("svačina")));
        QCOMPARE(q.FieldByName(QStringLiteral("ID")).AsInteger(), 2);
    }

    // The select list settles what it can; the engine's column description
    // gives the rest, never overriding the select list.
    void queryBaseFieldNames_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("onlyEmpty");
        QTest::addColumn<QString>("jmeno");
        for (const QString& engine : testdb::EngineConnections::names()) {
            // Without onlyEmpty the preset X.Y is replaced; with it, a filled Origin is kept.
            QTest::addRow("%s all", qPrintable(engine)) << engine << false << "O.JMENO";
            QTest::addRow("%s only empty", qPrintable(engine)) << engine << true << "X.Y";
        }
    }
    void queryBaseFieldNames()
    {
        ROW_CONNECTION(m_engines, c);
        QFETCH(bool, onlyEmpty);
        QFETCH(QString, jmeno);
        TADOQuery q(QStringLiteral("qOsoby"));
        q.setConnection(c);
        q.SQL().Add(QStringLiteral("select O.*, O.PLAT*2 as DVOJ"));
        q.SQL().Add(QStringLiteral("from OSOBY_B O"));
        q.Open();
        // A single space has to count as empty: ID and PLAT are expected to be filled in the
        // onlyEmpty row too.
        for (int i = 0; i < q.FieldCount(); ++i)
            q.Fields().Fields(i)->Origin = QStringLiteral(" ");
        // Set after the loop, which would overwrite it.
        q.FieldByName(QStringLiteral("JMENO")).Origin = QStringLiteral("X.Y");
        GetQueryBaseFieldNames(q, onlyEmpty);
        // "O.*" names no column: the engine tells ID and PLAT.
        QCOMPARE(q.FieldByName(QStringLiteral("ID")).Origin.toUpper(), QStringLiteral("O.ID"));
        QCOMPARE(q.FieldByName(QStringLiteral("JMENO")).Origin.toUpper(), jmeno);
        QCOMPARE(q.FieldByName(QStringLiteral("PLAT")).Origin.toUpper(), QStringLiteral("O.PLAT"));
        // A computed column has no base field and gets its position: O.* yields three columns, so
        // DVOJ is the fourth.
        QCOMPARE(q.FieldByName(QStringLiteral("DVOJ")).Origin, QStringLiteral("4"));
    }

    // Only look-up combos with a list dataset and a data field are reopened,
    // at any depth; a cloned list is the combo's own and goes with it.
    void lookupComboLists()
    {
        TADOConnection& c = *m_engines.sqlite;
        c.Execute(QStringLiteral("create table JIDLA (ID INTEGER PRIMARY KEY, NAZEV VARCHAR(20))"));
        c.Execute(QStringLiteral("create table OBJ (ID INTEGER PRIMARY KEY, JIDLO INTEGER)"));
        c.Execute(QStringLiteral("insert into JIDLA values (1, 'polévka')"));
        c.Execute(QStringLiteral("insert into OBJ values (1, 1)"));
        TADOQuery obj;
        obj.setConnection(&c);
        obj.SQL().Add(QStringLiteral("select * from OBJ"));
        obj.Open();
        TDataSource objSource(&obj);
        // Makes an open list query with a bound parameter, so that the clone can later be checked
        // for carrying the value over.
        auto listOf = [&c](const char* name) {
            auto q = std::make_unique<TADOQuery>(QString::fromLatin1(name));
            q->setConnection(&c);
            q->SQL().Add(QStringLiteral("select * from JIDLA where ID >= :od order by ID"));
            q->Parameters().ParamByName(QStringLiteral("od")).Value = 1;
            q->Open();
            return q;
        };
        auto bound = listOf("bound"), unbound = listOf("unbound");
        // Declared after the queries and before the form, so widgets go first, then the sources,
        // then the datasets.
        TDataSource boundSource(bound.get()), unboundSource(unbound.get());
        QWidget form;
        auto* panel = new QWidget(&form);
        auto* inner = new QWidget(panel);
        // Sits two levels below the form, out of reach of a search through direct children only.
        auto* deep = new TDBLookupComboBox(inner);
        deep->setDataSource(&objSource);
        deep->setDataField(QStringLiteral("JIDLO"));
        deep->setListSource(&boundSource);
        deep->setKeyField(QStringLiteral("ID"));
        deep->setListField(QStringLiteral("NAZEV"));
        // Has a list but no data field, so its list must stay as it was opened.
        auto* loose = new TDBLookupComboBox(panel);
        loose->setListSource(&unboundSource);
        loose->setKeyField(QStringLiteral("ID"));
        loose->setListField(QStringLiteral("NAZEV"));
        // Has a data field but no list source, the case both helpers have to pass over.
        auto* empty = new TDBLookupComboBox(&form);
        empty->setDataSource(&objSource);
        empty->setDataField(QStringLiteral("JIDLO"));
        // Added while both lists are open with one row; a count of 2 can come only from reopening.
        c.Execute(QStringLiteral("insert into JIDLA values (2, 'řízek')"));
        ReopenLookupComboLists(&form);
        QCOMPARE(bound->RecordCount(), 2);
        QCOMPARE(unbound->RecordCount(), 1);
        QCOMPARE(deep->ListCount(), 2);

        CloneLookupListSource(*deep);
        TDataSource* own = deep->ListSource();
        QVERIFY(own != &boundSource);
        auto* clone = dynamic_cast<TADOQuery*>(own->DataSet());
        QVERIFY(clone && clone != bound.get());
        QVERIFY(clone->Active());
        QCOMPARE(clone->Connection(), &c);
        QCOMPARE(clone->SQL().Text(), bound->SQL().Text());
        QCOMPARE(clone->Parameters().ParamByName(QStringLiteral("od")).Value.toInt(), 1);
        QCOMPARE(clone->RecordCount(), 2);
        // The clone moves on its own.
        clone->Last();
        // bound stays on its first row although the clone went to its last.
        QCOMPARE(bound->RecNo(), 1);
        deep->setKeyValue(2);
        QCOMPARE(deep->Text(), QStringLiteral("řízek"));
        // No list dataset, nothing to clone.
        CloneLookupListSource(*empty);
        QCOMPARE(empty->ListSource(), nullptr);
        // The own list goes with the combo; the shared one stays.
        delete deep;
        // bound is still open, so deleting the combo took only the clone.
        QVERIFY(bound->Active());
        // The form now lacks the deleted combo, and the second call has no form at all; both must
        // simply return.
        ReopenLookupComboLists(&form);
        ReopenLookupComboLists(nullptr);
    }
};

// Starts a QApplication, which the combo boxes and dialogs need.
QTEST_MAIN(TestTransfer)
#include "tst_transfer.moc"
