// Faults of landed code, each through the path a user or a program takes:
// keys taken meanwhile on Firebird, copy codes that must fit, upgrades over
// repeating rows, decimals bound through Execute, text imports into tables
// without a key, key columns of nested lists, grid appearance for all users,
// events handled twice and the first start's server password.

#include "domain/persons/tests/personform/PersonFormFixture.h"
#include "frame/tests/dbappwindow/DBAppFixture.h"
#include "platform/data/tests/dataset/DataSetFixture.h"

#include "domain/persons/F_Fotografie.h"
#include "domain/persons/PersonsClasses.h"
#include "domain/persons/divisions/B_Refekta.h"
#include "domain/persons/divisions/F_Refekta.h"
#include "foundation/SecretCipher.h"
#include "foundation/ui/AbstractForm.h"
#include "frame/ANestBrw.h"
#include "frame/DBDateTimePickerDialog.h"
#include "frame/DBGridColorsForm.h"
#include "frame/DbGrColS.h"
#include "frame/ImportTextFrm.h"
#include "platform/os/CodePage1250.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using refektatest::Engine;
using refektatest::failureOf;
using refektatest::kPrepaid;

namespace {

// The engine travels as an int column because QFETCH needs a type the meta-type system knows;
// tests that run on both engines cast it back with Engine(engine). The row name tells which engine
// a failure belongs to.
void engineRows()
{
    QTest::addColumn<int>("engine");
    QTest::newRow("SQLite") << int(Engine::SQLite);
    QTest::newRow("Firebird") << int(Engine::Firebird);
}

// The client's data module over the seeded canteen database of an engine,
// with every right, as the person form's tests have it on SQLite.
struct Program : dmtest::Fixture {
    // The application's identity and the clock are process-wide, so they are set before open()
    // creates the module. The clock stands at 10:00 on kToday, which keeps date-dependent defaults
    // and checks the same on whatever day the tests run.
    Program()
    {
        TAbstractDataModule::setApplicationID(TMainDataModule::ApplicationID);
        TVelAbstractDataModule::SetTypeOfProgram(TMainDataModule::TypeOfProgram);
        SetClock([] { return QDateTime(personformtest::kToday, QTime(10, 0)); });
    }
    // The module goes in the body, before the clock, program type and class registry are put back,
    // because members would otherwise be destroyed only after the body and the module would end
    // under changed globals.
    ~Program()
    {
        module.reset();
        SetClock(nullptr);
        TVelAbstractDataModule::SetTypeOfProgram(0);
        FrameClassRegistry().clear();
    }
    // The order matters: the database has to exist before its place is written to the
    // configuration, and that has to happen before the module is created, as the module comes back
    // already connected. False means the test was skipped or has failed, and the caller must
    // return at once without using module or ccf.
    bool open(Engine engine)
    {
        canteen = std::make_unique<refektatest::TCanteenFixture>(engine);
        if (!canteen->createOrSkip(__FILE__, __LINE__))
            return false;
        SetDialogService(dialogs);
        canteen->person(personformtest::kNew.RC, QStringLiteral("Nová"), QStringLiteral("Jana"));
        canteen->employment(personformtest::kNew);
        auto params = TDatabaseConnectionParameters::Create(
            TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\Database"), true), {});
        // Selecting the Database context moved the shared container's current position, so it goes
        // back to the root before the module is created.
        TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\"), false);
        // The engines are reached differently: SQLite takes just the file path, cut out of the
        // connection string's Data Source, while Firebird takes the whole connection string.
        if (engine == Engine::SQLite) {
            params->setConnectionType(0);
            params->SetMDBDatabasePath(
                ConnectionStringValue(canteen->database().connectionString(), QStringLiteral("Data Source")));
        } else {
            params->setConnectionType(3);
            params->SetSQLConnectionString(canteen->database().connectionString());
        }
        module = TAbstractDataModule::Create<TMainDataModule>();
        if (!module->Connection || !module->Connection->Connected()) {
            // QVERIFY expands to a return without a value, which a function returning bool cannot
            // use, so the failure is recorded by hand and false is returned.
            QTest::qFail("the main data module did not connect", __FILE__, __LINE__);
            return false;
        }
        TSecurity& old = *module->security;
        // The replacement borrows the connection, structure and user settings of the security
        // object it replaces, so it must be built completely first: the assignment below destroys
        // the old object, and the reference to it must not be used after that.
        auto fake = std::make_unique<personformtest::FakeSecurity>(old.connection, old.structure, old.userSettingCCF);
        fake->userName = QStringLiteral("EVA");
        module->security = std::move(fake);
        module->settings->setBoolean(1, false);
        ccf = TGConfigurationContainer::Create();
        return true;
    }
    // Valid only after open() has returned true, since the module is null before that.
    TADOConnection& c() { return *module->Connection; }
    // Values are bound by position to parameters named p0, p1 and so on, so the statement has to
    // use those names. The result is the first column of the first row, or an invalid QVariant
    // when there is no row; its toInt() gives 0, so a missing row cannot pass for a positive key.
    QVariant scalar(const QString& sql, const QVariantList& values = {})
    {
        TADOQuery q;
        q.setConnection(&c());
        q.SQL().setText(sql);
        for (int i = 0; i < values.size(); ++i)
            q.Parameters().ParamByName(QStringLiteral("p%1").arg(i)).Value = values.at(i);
        q.Open();
        return q.IsEmpty() ? QVariant() : q.Fields()[0]->Value();
    }

    // The database outlives the module that is connected to it: the destructor drops the module in
    // its body, and the canteen goes later with the other members.
    std::unique_ptr<refektatest::TCanteenFixture> canteen;
    std::unique_ptr<TMainDataModule> module;
    TGContainerPtr ccf;
};

// A plain nested list, as a detail page shows one.
class TPlainNested : public TAbstractNestedBrowser {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TPlainNested")
public:
    // The parameters are the ones TAbstractBrowser::Create is given in NestedList; extra points to
    // the TBrowserExtraData that names the query the list shows.
    TPlainNested(QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra)
        : TAbstractNestedBrowser(owner, ccf, id, extra)
    {
    }
};

// One table is enough: ID is the primary key whose cell must refuse edits, and Jmeno is the
// ordinary column to compare it with.
const QString kPersonsStructure = QStringLiteral(R"x(
ApplicationID = "TESTAPP"
ApplicationTitle = "Zkušební aplikace"
VersionTimeStamp = datetime "2024-03-05 14:30:00"
DatabaseStructure {
  OSOBA {
    Title = "Osoby"
    Number = 1
    Fields [
      ID { Type = "INTEGER" Title = "Číslo" Primary = true Required = true }
      Jmeno { Type = "varchar(30)" Title = "Jméno" }
    ]
  }
}
DBObjectList { }
DefaultRecords { }
DBObjectsDescriptions { }
)x");

// A frame program over OSOBA with one row, its user an administrator, and a
// plain nested list over the table.
struct NestedList {
    // The database is made and selected before the module is created, and the row is inserted
    // before the list is built over the query, so that row 0 exists when a test asks the grid for
    // it.
    NestedList()
    {
        f.makeDatabaseFrom(kPersonsStructure);
        f.useDatabase();
        module.reset(TAbstractDataModule::Create<dbapptest::TestModule>().release());
        // Set before the list is built, because the appearance test expects the commands that save
        // for all users to be visible, and those are meant for an administrator.
        module->security->admin = true;
        module->Connection->Execute(QStringLiteral("INSERT INTO OSOBA (ID, Jmeno) VALUES (1, 'Eva')"));
        ccf = TGConfigurationContainer::Create();
        query = std::make_unique<TADOQuery>(QStringLiteral("Q"));
        query->setConnection(module->Connection.get());
        query->SQL().setText(QStringLiteral("SELECT * FROM OSOBA"));
        module->createPersistentFields(*query, false);
        // The list receives the address of this member, and the member holds a bare pointer to the
        // query; neither is owned through it, so both have to live as long as the list.
        extra = TBrowserExtraData { query.get(), nullptr, nullptr };
        list.reset(TAbstractBrowser::Create<TPlainNested>(
            nullptr, NeedChildContainer(ccf.get(), QStringLiteral("Plain")), QString(), &extra));
    }
    // Users go before what they use: the list works on the query, and the query on the module's
    // connection. The fixture with the database is declared first and is therefore destroyed last.
    ~NestedList()
    {
        list.reset();
        query.reset();
        module.reset();
    }
    dmtest::Fixture f;
    std::unique_ptr<dbapptest::TestModule> module;
    TGContainerPtr ccf;
    std::unique_ptr<TADOQuery> query;
    TBrowserExtraData extra;
    std::unique_ptr<TPlainNested> list;
};

// A form that watches the leaving of its own edit, as the frame's dialogs do.
class TLeavingForm : public TAbstractForm {
public:
    TLeavingForm()
    {
        Edit = new QLineEdit(this);
        // The form filters the events of its own child, so a FocusOut sent to the edit passes
        // through eventFilter before the edit sees it.
        Edit->installEventFilter(this);
    }
    QLineEdit* Edit;
    // Counts the passes of a FocusOut through the filter, not changes of focus, so one event
    // handled twice shows as 2.
    int left = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == Edit && event->type() == QEvent::FocusOut)
            ++left;
        // The event goes on to the base class after counting, so the frame's own handling still
        // takes part and its answer decides whether the edit receives the event.
        return TAbstractForm::eventFilter(watched, event);
    }
};

// The kind of database is a template argument because TAbstractDataModule::Create is given nothing
// but the type, so the choice has to be part of it.
template <TFirstStartCreationDatabaseType Kind>
class FirstStartModule : public TAbstractDataModule {
public:
    TFirstStartCreationDatabaseType getFirstStartCreationDatabaseType() override { return Kind; }
    // The password test decrypts the stored value with this same text, so the two literals have to
    // change together.
    QString getSecretsKey() override { return QStringLiteral("klíč instalace"); }
};

// Both versions of the structure describe the same columns and differ just in the time stamp and
// the index block, so adding indexes is the only change an upgrade from one to the other has to
// make. Both values are put in by a single arg call, which does not look for place marks inside a
// value already inserted.
QString restructureStructure(const char* stamp, const char* indexes)
{
    return QStringLiteral(R"x(
ApplicationID = "REFEKTA"
ApplicationTitle = "Refekta"
VersionTimeStamp = datetime "%1"
DatabaseStructure {
  KARTY {
    Title = "Karty"
    Number = 1
    Fields [
      ID { Type = "INTEGER" Title = "ID" Primary = true Required = true }
      KOD { Type = "VARCHAR(10)" Title = "Kód" }
      POPIS { Type = "VARCHAR(20)" Title = "Popis" }
    ]
    %2
  }
}
DBObjectList { }
DefaultRecords { }
DBObjectsDescriptions { }
)x")
        .arg(QString::fromLatin1(stamp), QString::fromLatin1(indexes));
}

} // namespace

// The slots are run by Qt Test, and a slot whose name ends in _data supplies the rows for the test
// of the same name. Each test builds its own database or fixture, so the tests do not depend on
// the order they run in.
class TestLandedFaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- keys taken meanwhile on Firebird

    // The relation's post runs in the form's transaction, whose snapshot does
    // not show the row another writer committed with the same number: the
    // post is tried again with the number after it.
    void relationKeyTakenMeanwhileOnFirebird()
    {
        Program p;
        if (!p.open(Engine::Firebird))
            return;
        auto person = std::make_unique<TADOQuery>(QStringLiteral("Q_Osoba"));
        person->setConnection(&p.c());
        person->SQL().setText(QStringLiteral("select * from Osoba where RC = :RC"));
        person->Parameters().ParamByName(QStringLiteral("RC")).Value = personformtest::kNew.RC;
        person->Open();
        std::unique_ptr<TFormMP_Osoba> form(
            TAbstractBrowserForm::Create<TFormMP_Osoba>(nullptr, p.ccf.get(), person.get()));
        form->show();
        // Showing the form leaves events in the queue; they are delivered here so that the
        // relation query is open before it is checked and used.
        QCoreApplication::sendPostedEvents();
        TADOQuery* q = form->Q_PPomer;
        QVERIFY(q->Active());
        // A connection of its own gives the other writer its own transaction, so its row is
        // committed while the form's transaction is still running.
        std::unique_ptr<TADOConnection> other = p.canteen->database().openAnother();
        int taken = 0;
        // BeforePost is the moment when the record already has its number but is not yet stored.
        // The handler runs again when the post is retried, and the check of taken lets just the
        // first number be stolen: with number n, the first run commits a foreign row n, the second
        // returns at once, and the record is stored as n + 1. Without the check the next number
        // would be taken as well.
        q->BeforePost.add([&](TCustomADODataSet& d) {
            if (taken != 0)
                return;
            taken = d.FieldByName(QStringLiteral("ID")).AsInteger();
            // The foreign row belongs to another person and has the personal number X1, so the
            // query below, which asks for the new person and number 1, cannot find it by mistake.
            other->Execute(QStringLiteral("INSERT INTO PracovniPomer (RC, OsobniCislo, DatumNastupu, ID) VALUES (?, ?, "
                                          "?, ?)"),
                { kPrepaid.RC, QStringLiteral("X1"), QDate(2024, 6, 15), taken });
        });
        q->Append();
        // failureOf turns an exception into its text and gives "none" when nothing was thrown, so
        // a failed comparison shows the error itself.
        QCOMPARE(failureOf([&] { q->Post(); }), QStringLiteral("none"));
        QVERIFY(taken > 0);
        QCOMPARE(p.scalar(QStringLiteral("select ID from PracovniPomer where RC = :p0 and OsobniCislo = '1'"),
                     { personformtest::kNew.RC })
                     .toInt(),
            taken + 1);
        // The successful retry must also have ended the transaction that was opened for the post.
        QVERIFY(!p.c().InTransaction());
        form->hide();
    }

    // ---- keys of pictures

    // A new picture takes its number and is stored in one transaction; a
    // number another writer stored first is given up for the next one.
    void photoKeyTakenMeanwhileOnFirebird()
    {
        Program p;
        if (!p.open(Engine::Firebird))
            return;
        // A stored picture with number 4 makes the numbers predictable: the new one is first given
        // 5, loses it to the other writer, and ends with 6.
        p.c().Execute(QStringLiteral("INSERT INTO Fotografie (id, typ, popis) VALUES (4, 'GIF', 'stará')"));
        TADOQuery photos(QStringLiteral("Q_Fotografie"));
        photos.setConnection(&p.c());
        photos.SQL().setText(QStringLiteral("select * from Fotografie"));
        photos.Open();
        std::unique_ptr<TFotografieFormular> form(TAbstractBrowserForm::Create<TFotografieFormular>(
            nullptr, NeedChildContainer(p.ccf.get(), QStringLiteral("TFotografieFormular")), &photos));
        form->show();
        std::unique_ptr<TADOConnection> other = p.canteen->database().openAnother();
        int taken = 0;
        // The retry fires this handler a second time; taken is then already 5, so number 6 is left
        // free for it.
        photos.BeforePost.add([&](TCustomADODataSet& d) {
            if (taken != 0)
                return;
            taken = d.FieldByName(QStringLiteral("id")).AsInteger();
            other->Execute(
                QStringLiteral("INSERT INTO Fotografie (id, typ, popis) VALUES (?, 'PNG', 'jiný')"), { taken });
        });
        photos.Append();
        photos.FieldByName(QStringLiteral("popis")).setAsString(QStringLiteral("nová"));
        // The record is posted through the form, not through the dataset's own Post, because it is
        // the form's path that takes the number and stores the picture.
        QCOMPARE(failureOf([&] { form->postCurrentRecord(); }), QStringLiteral("none"));
        QCOMPARE(taken, 5);
        QCOMPARE(photos.State(), dsBrowse);
        QCOMPARE(p.scalar(QStringLiteral("select id from Fotografie where popis = 'nová'")).toInt(), 6);
        // The other writer's picture must still have its own description, which shows that the
        // retry moved to a new number and did not overwrite row 5.
        QCOMPARE(p.scalar(QStringLiteral("select popis from Fotografie where id = 5")).toString(), QStringLiteral("jiný"));
        QVERIFY(!p.c().InTransaction());
        form->hide();
    }

    // ---- copy codes that fit

    // A canteen's copy gets "#" and the code cut to the canteen code's ten
    // characters; when that is taken, "#1", "#2" ... in front of the code
    // cut further.
    void canteenCopyCodeFits_data() { engineRows(); }
    void canteenCopyCodeFits()
    {
        QFETCH(int, engine);
        Program p;
        if (!p.open(Engine(engine)))
            return;
        // The registry is process-wide and is cleared again by the destructor of Program.
        registerPersonsClasses(FrameClassRegistry());
        // One code fills all ten characters, so a copy has to cut it, and one is short enough to
        // take the prefix whole.
        for (const char* code : { "ABCDEFGHIJ", "R1" })
            p.c().Execute(QStringLiteral("INSERT INTO Rozdeleni (KodTypuRozdeleni, Kod, Popis, DatumVytvoreni) VALUES "
                                         "(8, ?, ?, ?)"),
                { QString::fromLatin1(code), QStringLiteral("Jídelna ") + QString::fromLatin1(code), QDate(2020, 1, 1) });
        TGContainerPtr settings = TGConfigurationContainer::Create();
        std::unique_ptr<TCSB_Refekta> list(
            TAbstractBrowser::Create<TCSB_Refekta>(nullptr, settings.get(), QString(), nullptr));
        // Gives the code of the new copy or, when the dataset did not get back to browsing, the
        // text of the failure, so that a comparison reports the reason. The requery makes copies
        // from earlier calls part of the dataset.
        auto copyOf = [&](const QString& code) {
            TCustomADODataSet* ds = list->mainDataSet();
            ds->Requery();
            // The lambda is there because QVERIFY returns without a value, while the function
            // around it returns a string.
            [&] { QVERIFY(ds->Locate(QStringLiteral("Kod"), code)); }();
            std::unique_ptr<TFormMP_Refekta> form(
                TAbstractBrowserForm::Create<TFormMP_Refekta>(list.get(), settings.get(), ds));
            form->show();
            // The answer has to be queued before the copy starts, since the question is asked and
            // answered inside newRecordFromCopy.
            p.dialogs->answerMessage(mrYes);
            const QString failure = failureOf([&] { form->newRecordFromCopy(); });
            const QString made = ds->State() == dsBrowse ? ds->FieldByName(QStringLiteral("Kod")).AsString() : failure;
            form->hide();
            return made;
        };
        // The first copy is "#" with the first nine characters. The same copy again finds that
        // taken and uses "#1" with the first eight, and the third uses "#2" with the same eight.
        // R1 fits uncut both times, giving #R1 and #1R1.
        QCOMPARE(copyOf(QStringLiteral("ABCDEFGHIJ")), QStringLiteral("#ABCDEFGHI"));
        QCOMPARE(copyOf(QStringLiteral("ABCDEFGHIJ")), QStringLiteral("#1ABCDEFGH"));
        QCOMPARE(copyOf(QStringLiteral("ABCDEFGHIJ")), QStringLiteral("#2ABCDEFGH"));
        QCOMPARE(copyOf(QStringLiteral("R1")), QStringLiteral("#R1"));
        QCOMPARE(copyOf(QStringLiteral("R1")), QStringLiteral("#1R1"));
        QStringList codes;
        TADOQuery q;
        q.setConnection(&p.c());
        // J1 and J2 are left out because this test does not create them. Checking the whole list
        // also proves that the originals remain and that no attempt left an extra row.
        q.SQL().setText(QStringLiteral("SELECT Kod FROM Rozdeleni WHERE KodTypuRozdeleni = 8 AND Kod NOT IN ('J1', "
                                       "'J2') ORDER BY Kod"));
        for (q.Open(); !q.Eof(); q.Next())
            codes << q.FieldByName(QStringLiteral("Kod")).AsString().trimmed();
        QCOMPARE(codes, (QStringList { "#1ABCDEFGH", "#1R1", "#2ABCDEFGH", "#ABCDEFGHI", "#R1", "ABCDEFGHIJ", "R1" }));
        list.reset();
    }

    // ---- an upgrade over repeating rows

    // A unique index that the upgrade adds over rows that repeat its columns
    // is left out with a warning; every row stays and the run finishes. An
    // index the rows allow is made.
    void uniqueIndexOverDuplicatesLeftOut_data() { engineRows(); }
    void uniqueIndexOverDuplicatesLeftOut()
    {
        QFETCH(int, engine);
        dmtest::Fixture f;
        TestDatabase db(Engine(engine) == Engine::SQLite ? TestDatabase::SQLite : TestDatabase::Firebird, true);
        std::unique_ptr<TADOConnection> connection = db.connectOrSkip(__FILE__, __LINE__);
        if (!connection)
            return;
        TADOConnection* c = connection.get();
        const TGContainerPtr v1
            = ReadContainerText(restructureStructure("2024-01-01 00:00:00", ""), QStringLiteral("test"));
        QCOMPARE(failureOf([&] { refektatest::restructure(*c, *v1, 1); }), QStringLiteral("none"));
        // Rows 1 and 2 repeat the code A, and rows 4 and 5 have no code: an empty text here is
        // bound as a typed null, not as an empty string. The descriptions a to e all differ.
        for (const auto& [id, kod, popis] : { std::tuple { 1, "A", "a" }, std::tuple { 2, "A", "b" },
                 std::tuple { 3, "B", "c" }, std::tuple { 4, "", "d" }, std::tuple { 5, "", "e" } })
            c->Execute(QStringLiteral("INSERT INTO KARTY (ID, KOD, POPIS) VALUES (?, ?, ?)"),
                { id, *kod ? QVariant(QString::fromLatin1(kod)) : QVariant(QMetaType(QMetaType::QString)),
                    QString::fromLatin1(popis) });
        // KodKarty cannot be made because of the two rows with A, while PopisKarty can. Having
        // both in one upgrade shows that leaving out the first does not stop the second.
        const TGContainerPtr v2 = ReadContainerText(restructureStructure("2024-02-01 00:00:00",
                                                        "Indexes {\n"
                                                        "      KodKarty { indexFields = \"KOD\" Unique = true }\n"
                                                        "      PopisKarty { indexFields = \"POPIS\" Unique = true }\n"
                                                        "    }"),
            QStringLiteral("test"));
        QCOMPARE(failureOf([&] { refektatest::restructure(*c, *v2, 2); }), QStringLiteral("none"));
        QSqlQuery q(c->Database());
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM KARTY")) && q.next());
        QCOMPARE(q.value(0).toInt(), 5);
        TADOQuery log;
        log.setConnection(c);
        // The newest entry comes first, with GTimeStampAddValue deciding between entries of the
        // same time stamp, so the first row belongs to the second restructuring.
        log.SQL().setText(QStringLiteral("SELECT GComment FROM SYS_LOG WHERE GDecription = 'Restrukturalizace "
                                         "databáze' ORDER BY GTimeStamp DESC, GTimeStampAddValue DESC"));
        log.Open();
        const QString comment = log.IsEmpty() ? QString() : log.FieldByName(QStringLiteral("GComment")).AsString();
        // The warning must count 2 rows, not 4: the two rows without a code do not count as
        // repeating each other.
        QVERIFY2(comment.contains(QStringLiteral("Upozornění: jedinečný index \"KodKarty\" tabulky \"KARTY\" nebyl "
                                                 "vytvořen, protože 2 záznamů tabulky má stejné hodnoty sloupců "
                                                 "\"KOD\".")),
            qPrintable(comment));
        QVERIFY(!comment.contains(QStringLiteral("PopisKarty")));
        // The code may still repeat; the description may not.
        QCOMPARE(failureOf([&] { c->Execute(QStringLiteral("INSERT INTO KARTY (ID, KOD, POPIS) VALUES (6, 'A', 'f')")); }),
            QStringLiteral("none"));
        // The number 7 and the code C are both new, so the description a, already held by row 1,
        // is the only thing that can refuse this row. That proves the second index exists and is
        // unique.
        QVERIFY(failureOf([&] { c->Execute(QStringLiteral("INSERT INTO KARTY (ID, KOD, POPIS) VALUES (7, 'C', 'a')")); })
                != QStringLiteral("none"));
    }

    // ---- decimals bound through Execute

    // A value bound for a scaled decimal column is stored as the column
    // keeps it, rounded half away from zero, as a dataset field's is; other
    // columns take the value as it comes.
    void decimalsBoundThroughExecute_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("stored");
        // In binary the sum is 0.30000000000000004, not 0.3, so it shows whether a value was
        // rounded on its way to the column.
        const double sum = 0.1 + 0.2;
        QTest::newRow("insert, marks") << "INSERT INTO CENY (ID, CENA) VALUES (?, ?)" << sum << "CENA" << "0.3";
        QTest::newRow("insert, names") << "INSERT INTO CENY (ID, CENA) VALUES (:ID, :CENA)" << sum << "CENA" << "0.3";
        // 0.125 has an exact binary form and is therefore a true tie at two places. Together with
        // its negative it tells rounding away from zero, 0.13 and -0.13, from rounding to even,
        // which would give 0.12 and -0.12.
        QTest::newRow("insert, half up") << "INSERT INTO CENY (ID, CENA) VALUES (?, ?)" << 0.125 << "CENA" << "0.13";
        QTest::newRow("insert, negative half") << "INSERT INTO CENY (ID, CENA) VALUES (?, ?)" << -0.125 << "CENA"
                                               << "-0.13";
        QTest::newRow("insert, numeric scale 3")
            << "INSERT INTO CENY (ID, MNOZSTVI) VALUES (?, ?)" << 12.3456 << "MNOZSTVI" << "12.346";
        // A double column has no scale, so the sum must arrive with its last digit unchanged.
        QTest::newRow("insert, double column") << "INSERT INTO CENY (ID, KURZ) VALUES (?, ?)" << sum << "KURZ"
                                               << "0.30000000000000004";
        QTest::newRow("update") << "UPDATE CENY SET CENA = ? WHERE ID = ?" << sum << "CENA" << "0.3";
        // The question mark inside the quoted text is not a parameter. If it were counted, the
        // value would be matched with the wrong column and CENA would not be rounded as a decimal.
        QTest::newRow("update, quoted text before")
            << "UPDATE CENY SET POZN = 'a = ?', CENA = ? WHERE ID = ?" << sum << "CENA" << "0.3";
    }
    void decimalsBoundThroughExecute()
    {
        QFETCH(QString, statement);
        QFETCH(double, value);
        QFETCH(QString, column);
        QFETCH(QString, stored);
        QTemporaryDir dir;
        TADOConnection c;
        c.setConnectionString(
            QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(dir.filePath(QStringLiteral("c.db"))));
        c.Open();
        c.Execute(QStringLiteral("CREATE TABLE CENY (ID INTEGER NOT NULL PRIMARY KEY, CENA DECIMAL(10,2), "
                                 "MNOZSTVI NUMERIC(12,3), KURZ DOUBLE PRECISION, POZN VARCHAR(20))"));
        // An update needs a row to work on, so one is stored first with nothing but its ID. The
        // bound values follow the order of the marks: the price and then the ID here, the ID and
        // then the value in the inserts.
        if (statement.startsWith(QLatin1String("UPDATE"))) {
            c.Execute(QStringLiteral("INSERT INTO CENY (ID) VALUES (1)"));
            c.Execute(statement, { value, 1 });
        } else {
            c.Execute(statement, { 1, value });
        }
        // The stored double is exactly the one the expected text names.
        QSqlQuery q(c.Database());
        // The database compares the column with the expected number as a literal, so both sides
        // are doubles of the same engine and one differing bit gives 0. QCOMPARE on doubles allows
        // a small tolerance and would accept 0.30000000000000004 for 0.3.
        QVERIFY(q.exec(QStringLiteral("SELECT %1 = %2, %1 FROM CENY WHERE ID = 1").arg(column, stored)) && q.next());
        // Seventeen significant digits are enough to tell two different doubles apart in the
        // message.
        QVERIFY2(q.value(0).toInt() == 1, qPrintable(QString::number(q.value(1).toDouble(), 'g', 17)));
    }

    // ---- text import into a table without a key

    // The copies of a failing line leave neither the table nor the rows the
    // dataset holds, although the table has no key to find them by.
    void textImportFailingLineWithoutKey()
    {
        QTemporaryDir dir;
        auto dialogs = std::make_shared<TScriptedDialogService>();
        SetDialogService(dialogs);
        TADOConnection c;
        c.setConnectionString(
            QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(dir.filePath(QStringLiteral("i.db"))));
        c.Open();
        c.Execute(QStringLiteral("CREATE TABLE BEZKLICE (kod VARCHAR(10), pocet INTEGER)"));
        // The trigger counts the rows with the same code before each insert and refuses the third.
        // A line asking for three copies thus fails after two are already stored, which is the
        // state the import has to undo.
        c.Execute(QStringLiteral("CREATE TRIGGER TRETI BEFORE INSERT ON BEZKLICE WHEN (SELECT COUNT(*) FROM BEZKLICE "
                                 "WHERE kod = NEW.kod) >= 2 BEGIN SELECT RAISE(ABORT, 'nejvýš dvě'); END"));
        // This row was there before the import and has to survive it, also when the copies of the
        // failing line are removed.
        c.Execute(QStringLiteral("INSERT INTO BEZKLICE (kod) VALUES ('S')"));
        TADOQuery q;
        q.setConnection(&c);
        q.SQL().Add(QStringLiteral("select * from BEZKLICE"));
        q.Open();
        const QString path = dir.filePath(QStringLiteral("in.csv"));
        {
            // The inner block closes the file, and so writes out its buffer, before the import
            // opens it by path.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(ToCP1250(QStringLiteral("kod;$CNT\nE;1\nA;3\n")));
        }
        const QString failure = failureOf(
            [&] { TImportTextForm::ImportDataFromTextFile(q, path, QStringLiteral("BEZKLICE"), QString(), false); });
        QVERIFY2(failure.startsWith(QStringLiteral("Při importu došlo k chybě na řádku 2: \r\n")), qPrintable(failure));
        QVERIFY(!c.InTransaction());
        QSqlQuery t(c.Database());
        // The table is read with a separate query, independent of the dataset, whose own rows are
        // checked afterwards. Both must hold E and S: the finished line stays and the two copies
        // of A are gone.
        QVERIFY(t.exec(QStringLiteral("SELECT kod FROM BEZKLICE ORDER BY kod")));
        QStringList table;
        while (t.next())
            table << t.value(0).toString();
        QCOMPARE(table, (QStringList { "E", "S" }));
        QStringList held;
        for (q.First(); !q.Eof(); q.Next())
            held << q.FieldByName(QStringLiteral("kod")).AsString();
        // The dataset's statement has no ORDER BY, so the rows are sorted before they are
        // compared.
        held.sort();
        QCOMPARE(held, (QStringList { "E", "S" }));
        SetDialogService(nullptr);
    }

    // ---- key columns of nested lists

    // The key cell of a stored row of a plain nested list takes no edit;
    // another cell does.
    void nestedListKeyCellTakesNoEdit()
    {
        NestedList n;
        TDBGrid* grid = n.list->DBGrid;
        TDBGridModel& model = grid->gridModel();
        TColumn* key = grid->Columns().FindColumn(QStringLiteral("ID"));
        TColumn* name = grid->Columns().FindColumn(QStringLiteral("Jmeno"));
        QVERIFY(key && name);
        // A grid column is not addressed by its place among the fields; sectionOf gives the
        // section the model uses for it.
        const QModelIndex keyCell = model.index(0, model.sectionOf(key));
        const QModelIndex nameCell = model.index(0, model.sectionOf(name));
        QVERIFY(!(model.flags(keyCell) & Qt::ItemIsEditable));
        // The flags merely keep a view from opening an editor, so the write itself is tried too
        // and has to be refused by the model.
        QVERIFY(!model.setData(keyCell, QStringLiteral("7"), Qt::EditRole));
        QVERIFY(model.flags(nameCell) & Qt::ItemIsEditable);
        // If the attempt left the dataset editing, the change is dropped here. The query below
        // then reads the stored key from the table, where it must still be 1.
        if (n.query->State() != dsBrowse)
            n.query->Cancel();
        QSqlQuery q(n.module->Connection->Database());
        QVERIFY(q.exec(QStringLiteral("SELECT ID FROM OSOBA")) && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }

    // ---- grid appearance for all users

    // The appearance editor of a real browser knows the browser's name, so an
    // administrator may save for all users and anyone may load the common copy.
    void appearanceEditorOfARealBrowser()
    {
        NestedList n;
        TAbstractBrowser* b = n.list.get();
        const QString name = b->getBrowserClassNameForReports();
        QVERIFY(!name.isEmpty());
        // The editor is given bare pointers to the browser's own settings, so it must not outlive
        // the browser; declared after the list, it is destroyed first.
        TDBGridColumnsEditorForm editor(b, b->columnSettings.get(), b->rowSettings.get(), b->userFilterSettings.get(),
            b->userColumnsSettings.get());
        QCOMPARE(editor.BrowserName(), name);
        // Called directly, without showing the window, as the state of the commands is expected to
        // be settled here.
        editor.FormShow();
        QVERIFY(editor.A_UserColumn_SaveForAll->isVisible());
        QVERIFY(editor.A_Filter_SaveForAll->isVisible());
        QVERIFY(editor.A_Row_SaveForAll->isVisible());
    }

    // ---- events handled twice

    // Leaving a watched control runs the form's handler once.
    void leaveHandlersRunOnce_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("date-time dialog, the time") << "datetime";
        QTest::newRow("a form's own edit") << "own";
    }
    void leaveHandlersRunOnce()
    {
        QFETCH(QString, form);
        auto dialogs = std::make_shared<TScriptedDialogService>();
        SetDialogService(dialogs);
        int runs = 0;
        if (form == QLatin1String("datetime")) {
            TDBDateTimePickerDialogForm d;
            d.show();
            // The text is no time, so leaving the field reports an error, and the number of
            // messages can stand for the number of runs.
            d.E_Time->setText(QStringLiteral("xx:yy"));
            QFocusEvent out(QEvent::FocusOut);
            // sendEvent delivers the event at once through the installed filters, so the result
            // depends neither on real focus nor on the window system.
            QCoreApplication::sendEvent(d.E_Time, &out);
            // Each run shows the time's error once.
            runs = int(dialogs->messages.size());
            d.hide();
        } else {
            TLeavingForm d;
            d.show();
            QFocusEvent out(QEvent::FocusOut);
            QCoreApplication::sendEvent(d.Edit, &out);
            runs = d.left;
            d.hide();
        }
        // Both wrong results are caught: 0 when leaving the control is not handled, and 2 when two
        // paths handle the same event.
        QCOMPARE(runs, 1);
        SetDialogService(nullptr);
    }

    // ---- the first start's server password

    // The administrator's password of a Firebird first start leaves the
    // configuration file once the database is made; when the first start
    // did not get that far, it stays for the next one, encrypted.
    void firstStartServerPassword_data()
    {
        // The value chooses the answer to the first start's question, Yes or No, and with it the
        // expected end: the password removed, or kept in encrypted form.
        QTest::addColumn<bool>("accepted");
        QTest::newRow("database made") << true;
        QTest::newRow("first start declined") << false;
    }
    void firstStartServerPassword()
    {
        QFETCH(bool, accepted);
        dmtest::Fixture f;
        TGConfigurationContainer* main = TAbstractDataModule::getMainConfigurationContainer();
        TGConfigurationContainer* firstStart = main->setContext(QStringLiteral("\\FirstStart"), true);
        // The container goes back to its root before it is saved and before the module reads it;
        // firstStart still points to the context the password is written to.
        main->setContext(QStringLiteral("\\"), false);
        firstStart->currentSetString(QStringLiteral("ServerPassword"), QStringLiteral("tajne"), true);
        TAbstractDataModule::saveMainConfigurationContainerToDisk(false, false, true);
        // The file is there already, so nothing is created on the server.
        const QString file = f.dir.filePath(QStringLiteral("common/REFEKTA/data.fdb"));
        QDir().mkpath(QFileInfo(file).path());
        // The text is not a Firebird database, so opening it cannot succeed. The outcome of Create
        // below is therefore ignored, and the test judges just what is left in the configuration
        // file.
        f.writeText(QStringLiteral("common/REFEKTA/data.fdb"), "no database");
        f.dialogs->answerMessage(accepted ? mrYes : mrNo);
        (void)failureOf([] { TAbstractDataModule::Create<FirstStartModule<fscdFirebird>>(); });
        // The raw bytes are searched, not the parsed values, so the plain password would be found
        // wherever in the file it stood. This must hold for both answers.
        QFile written(TAbstractDataModule::mainConfigurationFileName());
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        QVERIFY2(!bytes.contains("tajne"), bytes.constData());
        // The configuration is loaded again from disk so that the checks see what was saved and
        // not what is still in memory. The pointer to the container is fetched anew afterwards.
        QVERIFY(TAbstractDataModule::loadMainConfigurationContainerFromDisk());
        main = TAbstractDataModule::getMainConfigurationContainer();
        // With false the context is looked up and not created, so the result may be null; a
        // missing context counts as an empty password below.
        const TGConfigurationContainer* stored = main->setContext(QStringLiteral("\\FirstStart"), false);
        main->setContext(QStringLiteral("\\"), false);
        const QString kept = stored ? stored->currentGetStringDefault(QStringLiteral("ServerPassword"), QString()) : QString();
        if (accepted) {
            QCOMPARE(kept, QString());
        } else {
            // Being encrypted is not enough: the next first start needs the password, so the
            // stored value must also decrypt to the original text with the module's key.
            QVERIFY(IsEncryptedSecret(kept));
            QCOMPARE(DecryptSecret(kept, QStringLiteral("klíč instalace")), QStringLiteral("tajne"));
        }
    }
};

// The main function made here creates the application object that the widgets need before the test
// slots run. The moc file after it is included because classes with Q_OBJECT are defined in this
// source file and not in a header.
QTEST_MAIN(TestLandedFaults)
#include "tst_landed_faults.moc"
