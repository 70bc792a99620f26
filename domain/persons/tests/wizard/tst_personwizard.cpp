// The person wizard over a client data module with a fake reader and a
// scripted dialog service, and the working-relation list: its personal-number
// check and the end-date cascade committed with the relation's post.

#include "frame/tests/datamodule/DataModuleFixture.h"

#include "client/core/TerminalDriverBinding.h"
#include "client/mainDM.h"
#include "database/DBSecurity.h"
#include "domain/persons/BI_PracovniPomer.h"
#include "domain/persons/F_OsobaPruvodce.h"
#include "domain/persons/PersonsClasses.h"
#include "domain/testing/RefektaTestDatabase.h"
#include "foundation/ConnectionStringText.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Picture.h"
#include "frame/ABrowser.h"
#include "frame/CCSBrws.h"
#include "frame/ClassRegistry.h"
#include "frame/LookBrws.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Image.h"

#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

using refektatest::Engine;

namespace {

// The entry day of the cases.
const QDate D(2026, 3, 10);
const QString P0 = QStringLiteral("6001011111"); // a person with one working relation
// The person the cases create; seed() never inserts this number. Queries passed to column() repeat
// it as the literal '9001011234', because column() takes no parameters, so a change here has to be
// made in those texts too.
const QString NewRC = QStringLiteral("9001011234");

// Makes the value for an SQL parameter. An invalid date becomes an empty QVariant, stored as NULL,
// which is how the seed rows say "not dissolved" or "not returned". A valid one is set to
// midnight, so that comparing a stored day for equality works.
QVariant day(const QDate& d)
{
    return d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant();
}

// The counterpart of day() for dataset fields, whose setters take a TDateTime. The date has to be
// valid, as there is no empty case here.
TDateTime dt(const QDate& d)
{
    return EncodeDate(d.year(), d.month(), d.day());
}

// Adds nothing to TSecurity but a type of its own, which TestModule hands out as its security
// class.
class FakeSecurity : public TSecurity {
public:
    using TSecurity::TSecurity;
};

// The client's main data module with one change: it names FakeSecurity as the security class. Its
// connection, settings and queries are those of TMainDataModule.
class TestModule : public TMainDataModule {
public:
    TSecurityClass getSecurityClass() override { return SecurityClassOf<FakeSecurity>(); }
};

// State shared by the fixture and the drivers its factory makes. A case sets keyID before the
// wizard reads a medium and looks at reads afterwards; seed() resets both.
struct Reader {
    QString keyID;
    int reads = 0;
};

// A terminal driver without a device. It owns no answer of its own but reads the shared Reader at
// each call, so a case can change the next code after the driver has been created.
class FakeDriver : public ITerminalDriverBinding {
public:
    explicit FakeDriver(std::shared_ptr<Reader> reader)
        : m_reader(std::move(reader))
    {
    }
    // The stored code goes through unchanged, so the driver works with the same number as the
    // KodUrceni column of the seeded terminal.
    int getKindOfTerminalFromDBValue(int kodUrceni) override { return kodUrceni; }
    // Every registration gets the same handle 1. The other calls ignore the handle, so two
    // registered terminals could not be told apart here.
    int registerTerminal(const QString&, int, const QString&, int) override { return 1; }
    void unRegisterTerminal(int) override { }
    void beginCommunication(int, int, const QString&) override { }
    void endCommunication(int) override { }
    // Counts the call before answering, so a read that yields no code is counted as well.
    // readingMedium relies on this when it expects one read in each of its rows.
    QString readCurrentKeyID(int, int, bool) override
    {
        ++m_reader->reads;
        return m_reader->keyID;
    }
    QByteArray readCurrentTemplate(int) override { return {}; }

private:
    std::shared_ptr<Reader> m_reader;
};

// The card form stands in for the medium form of the terminals' library:
// what it was opened with, and an answer.
struct CardScript {
    // The first four members are written by the dialog answer in readingMedium: how often the form
    // was opened and the values its new record offered. The last one, ok, is set by the case and
    // decides whether the answer confirms or cancels.
    int opened = 0;
    QString kod, kod2;
    int id = 0;
    bool ok = true;
};
CardScript* g_card = nullptr;

// Bears the class name TForm_Karta and is registered under it in initTestCase, so a request for
// that name creates this form. It adds no controls or rules; the cases fill its dataset directly
// and confirm with A_OKExecute.
class TFakeKarta : public TAbstractBrowserForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TForm_Karta")
public:
    using TAbstractBrowserForm::TAbstractBrowserForm;
};

// Holds the database, the data module and the fake reader for the whole run. Creating them is
// costly, so open() is called once and seed() puts the rows and settings back before each case.
class Fixture : public dmtest::Fixture {
public:
    // The application ID, the program type and the driver factory are global and have to be set
    // before open() creates the module. The lambda copies the shared pointer, so drivers made
    // later use the same Reader; the member's initializer has already run when this body starts.
    Fixture()
    {
        TAbstractDataModule::setApplicationID(TMainDataModule::ApplicationID);
        TVelAbstractDataModule::SetTypeOfProgram(TMainDataModule::TypeOfProgram);
        SetTerminalDriverBindingFactory([r = reader](const QString&) -> std::unique_ptr<ITerminalDriverBinding> {
            return std::make_unique<FakeDriver>(r);
        });
    }
    // The module goes first, while the factory and the program type are still in place and the
    // database it is connected to still exists. Only then are the globals put back, so nothing set
    // here outlives the fixture.
    ~Fixture()
    {
        module.reset();
        SetTerminalDriverBindingFactory(nullptr);
        TVelAbstractDataModule::SetTypeOfProgram(0);
    }

    // Creates the SQLite database, points the configuration at it and creates the module on top.
    // Returns null when the database cannot be made or the module is not connected afterwards; the
    // pointer returned stays owned by the fixture. The dialog service is installed before the
    // module, so that a message shown during its creation reaches the script.
    TestModule* open()
    {
        db = std::make_unique<refektatest::TRefektaTestDatabase>(Engine::SQLite);
        const TGContainerPtr structure = tables();
        if (!db->createOrSkip(__FILE__, __LINE__, structure.get()))
            return nullptr;
        SetDialogService(dialogs);
        auto params = TDatabaseConnectionParameters::Create(
            TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\Database"), true), {});
        // The configuration container is shared, so its current context is moved back to the root
        // once the parameters object has been made for the Database branch.
        TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\"), false);
        params->setConnectionType(0);
        // The path is taken from the Data Source entry of the test database's own connection
        // string, so the module opens the same file that db created. noWriteLockWhileFilling opens
        // its second connection with that same string.
        params->SetMDBDatabasePath(ConnectionStringValue(db->connectionString(), QStringLiteral("Data Source")));
        module = TAbstractDataModule::Create<TestModule>();
        if (!module->Connection->Connected())
            return nullptr;
        // The terminal used for reading media is chosen by code, and T1 is the Kod of the row
        // seed() puts into Terminal. The two have to be changed together.
        module->settings->setkodTerminaluProNacitaniKoduIDMedia(QStringLiteral("T1"));
        return module.get();
    }

    // Builds a structure reduced to the tables these cases need: it walks the full structure,
    // collects the names not in the list and has them left out. A case that starts using a further
    // table of that structure has to add it to kept. The version time stamp is carried over from
    // the full structure.
    static TGContainerPtr tables()
    {
        const QStringList kept { "Osoba", "PracovniPomer", "Obdobi", "TypRozdeleni", "Rozdeleni", "RozdeleniOsob",
            "PrirazeniKarty", "Karta", "Fotografie", "S_TypOsoby", "Terminal" };
        const TGContainerPtr all = refektatest::structureSource();
        const TGConfigurationContainer* t = all->currentFindElement(QStringLiteral("DatabaseStructure"));
        QStringList dropped;
        for (qint32 i = 0; i < t->currentCount(); ++i)
            if (!kept.contains(t->currentNames(i)))
                dropped << t->currentNames(i);
        return refektatest::structureWithout(
            dropped, all->currentGetDateTimeDefault(QStringLiteral("VersionTimeStamp"), 0));
    }

    // Valid only after open() has succeeded, since it dereferences the module. The helpers below
    // use it too, and so run on the very connection the wizard writes through.
    TADOConnection& data() { return *module->Connection; }
    // Because this is the module's connection, a statement run while the wizard's transaction is
    // open belongs to that transaction and disappears with its rollback. Run before the
    // transaction begins, it is committed at once. Some cases depend on that difference.
    void exec(const QString& sql, const QVariantList& values = {}) { data().Execute(sql, values); }
    // Answers the first field of the first row as an integer, so the query has to return a row, as
    // select count(*) does. It sees what the module's connection has written but not yet
    // committed.
    int count(const QString& sql, const QVariantList& values = {})
    {
        // The values go in as named parameters, in order.
        QString text = sql;
        // The query object binds by name, so each question mark gets one: "RC = ? and PlatnostOd =
        // ?" becomes "RC = :p0 and PlatnostOd = :p1". The search can go on from the same position
        // because the text put in holds no question mark. One inside a quoted literal would be
        // replaced as well.
        for (int i = 0, at = 0; (at = int(text.indexOf(QLatin1Char('?'), at))) >= 0; ++i)
            text.replace(at, 1, QStringLiteral(":p%1").arg(i));
        TADOQuery q;
        q.setConnection(&data());
        q.SQL().setText(text);
        for (int i = 0; i < values.size(); ++i)
            q.Parameters().ParamByName(QStringLiteral("p%1").arg(i)).Value = values[i];
        q.Open();
        return q.Fields()[0]->AsInteger();
    }
    // Answers the first field of each row as text, in the order of the query. Cases that check
    // several columns join them with || and a separator; in SQL one NULL part makes the whole
    // joined value NULL, so such a check also shows that none of the parts is missing.
    QStringList column(const QString& sql)
    {
        TADOQuery q;
        q.setConnection(&data());
        q.SQL().setText(sql);
        q.Open();
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out << q.Fields()[0]->AsString();
        return out;
    }

    // Canteens R1 (offered on D), R2 (made after D), R3 (dissolved on D),
    // R4 (dissolved the day after D); the price category K1; media M1 free,
    // M2 held by P0, M3 returned after D, M4 returned on D, M5 blocked.
    void seed()
    {
        // Rows that refer to others are deleted before the rows they refer to: assignments and
        // divisions of persons first, then working relations, then persons and the code lists.
        // S_TypOsoby is not emptied, which is why the two inserts below have to bear being
        // repeated.
        for (const char* t : { "RozdeleniOsob", "PrirazeniKarty", "PracovniPomer", "Osoba", "Karta", "Rozdeleni",
                 "TypRozdeleni", "Fotografie", "Terminal" })
            exec(QStringLiteral("delete from %1").arg(QString::fromLatin1(t)));
        // Type 1 is added when the table is empty and type 2 when 1 is there and 2 is not. After
        // the first case neither statement adds anything, so listOverThePersonForm finds each name
        // once.
        if (count(QStringLiteral("select count(*) from S_TypOsoby")) == 0)
            exec(QStringLiteral("insert into S_TypOsoby (kod, popis) values (1, 'Zaměstnanec')"));
        exec(QStringLiteral("insert into S_TypOsoby (kod, popis) select 2, 'Host' from S_TypOsoby where kod = 1 and "
                            "not exists (select 1 from S_TypOsoby where kod = 2)"));
        // 8 is the type of the canteen divisions and 10 that of the price categories.
        // finishingWithoutMedium checks that the wizard's two division rows carry the same
        // numbers.
        for (int type : { 8, 10 })
            exec(QStringLiteral("insert into TypRozdeleni (Kod, Popis, ZakazatDuplicitu, ZakazatMezery, "
                                "ZakazatZmenuVUzavObdobi, Aktivni) values (?, ?, 0, 0, 0, 1)"),
                { type, QStringLiteral("Typ %1").arg(type) });
        // The days lie around D on purpose and are written out, so moving D means moving them as
        // well. An empty dissolved date is stored as NULL through day(). A division is offered
        // from the day it was made up to the day before it was dissolved: R4, dissolved on the
        // 11th, is still offered on the 10th, while R3, dissolved on the 10th, is not.
        const struct {
            int type;
            const char* kod;
            QDate made, dissolved;
        } divisions[] = { { 8, "R1", QDate(2020, 1, 1), {} }, { 8, "R2", QDate(2026, 3, 11), {} },
            { 8, "R3", QDate(2019, 1, 1), QDate(2026, 3, 10) }, { 8, "R4", QDate(2019, 1, 1), QDate(2026, 3, 11) },
            { 10, "K1", QDate(2020, 1, 1), {} } };
        for (const auto& r : divisions)
            exec(QStringLiteral("insert into Rozdeleni (KodTypuRozdeleni, Kod, Popis, DatumVytvoreni, DatumZruseni) "
                                "values (?, ?, ?, ?, ?)"),
                { r.type, QString::fromLatin1(r.kod), QStringLiteral("Popis ") + QString::fromLatin1(r.kod),
                    day(r.made), day(r.dissolved) });
        exec(QStringLiteral("insert into Osoba (RC, Jmeno, Prijmeni) values (?, 'Jan', 'Novák')"), { P0 });
        // The relation takes ID 7, so the next one written by the wizard is expected to get 8. Its
        // personal number 10 is the one the duplicate cases run into.
        exec(QStringLiteral("insert into PracovniPomer (RC, OsobniCislo, DatumNastupu, ID, Zamestnanec) values (?, "
                            "'10', ?, 7, 1)"),
            { P0, day(QDate(2020, 1, 1)) });
        // The media take the IDs 1 to 5, so the next free number is 6; the cases that register a
        // new medium count on it. Kod and Kod2 are the same here, and only the fifth is blocked.
        for (int i = 1; i <= 5; ++i)
            exec(QStringLiteral("insert into Karta (Kod, Kod2, ID, OznaceniMedia, Blokovana) values (?, ?, ?, ?, ?)"),
                { QStringLiteral("C%1").arg(i), QStringLiteral("C%1").arg(i), i, QStringLiteral("M%1").arg(i),
                    i == 5 ? 1 : 0 });
        // C1 has no assignment and is free throughout. C2 is never returned, C3 is free from the
        // 15th and C4 from the 10th, since a medium counts as free on the very day of its return.
        const struct {
            const char* kod;
            QDate from, returned;
        } held[] = { { "C2", QDate(2020, 1, 1), {} }, { "C3", QDate(2020, 1, 1), QDate(2026, 3, 15) },
            { "C4", QDate(2020, 1, 1), QDate(2026, 3, 10) } };
        for (const auto& h : held)
            exec(QStringLiteral("insert into PrirazeniKarty (RC, OsobniCislo, DatumNastupu, KodKarty, DatumPrideleni, "
                                "DatumVraceni) values (?, '10', ?, ?, ?, ?)"),
                { P0, day(QDate(2020, 1, 1)), QString::fromLatin1(h.kod), day(h.from), day(h.returned) });
        exec(QStringLiteral("insert into Terminal (Kod, Popis, Driver, KodUrceni, Parametry, generovatMaxDnuDopredu) "
                            "values ('T1', 'Čtečka', 'Fake', 3, 'COM1', 5)"));
        // The module lives on from case to case, so a setting switched on by one case would
        // otherwise hold in the next. A case turns on the check or cascade it needs after this
        // point.
        module->settings->setKontrolovatDuplicituOsobnichCisel(false);
        module->settings->setUkoncovatRozdeleniDlePP(false);
        module->settings->setUkoncovatKalendarDlePP(false);
        module->settings->setUkoncovatIDMediumDlePP(false);
        // What the dialog service recorded and what the reader holds start empty, so the counts a
        // case checks are its own.
        dialogs->messages.clear();
        dialogs->dialogs.clear();
        reader->keyID.clear();
        reader->reads = 0;
    }

    QStringList messageTexts() const
    {
        return dialogs->messageTexts();
    }

    // Declared in this order so that the reader exists when the constructor passes it to the
    // factory, and so that the module, declared last, would also be destroyed before the database.
    std::shared_ptr<Reader> reader = std::make_shared<Reader>();
    std::unique_ptr<refektatest::TRefektaTestDatabase> db;
    std::unique_ptr<TestModule> module;
};

// Runs the function and answers how it ended: empty when it returned, "abort" for the silent
// EAbort, otherwise the message of the exception. EAbort is caught first so that it is not
// reported by its text like an ordinary error.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EAbort&) {
        return QStringLiteral("abort");
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Walks the dataset from the first row and leaves it at the end, so a caller that needs a certain
// row has to look it up again. Moving the cursor posts a row being edited or inserted, so this is
// for datasets that are just being browsed.
QStringList listOf(TCustomADODataSet& ds, const QString& field)
{
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out << ds.FieldByName(field).AsString();
    return out;
}

} // namespace

// One fixture serves all cases, with init() seeding anew before each. The wizard is modal: a case
// first queues what the dialog service is to do, then shows the form, and the queued function
// works on it from inside that call.
class TestPersonWizard : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> m_f;
    // The configuration container handed to the forms and lists the cases create. It is made once
    // in initTestCase and is separate from the main configuration that open() fills.
    TGContainerPtr m_ccf;
    CardScript m_card;

    // Shows the wizard over the person query as the scripted service runs
    // it; steps work on the shown wizard and answer its result.
    int runWizard(
        TADOQuery& person, int mode, const std::function<int(TForm_OsobaPruvodce&)>& steps, QWidget* owner = nullptr)
    {
        // The query is passed as the form's extra data and becomes the person dataset the wizard
        // works on. The form is owned here and is destroyed on return, so a case checks its
        // controls inside steps and the database afterwards.
        std::unique_ptr<TForm_OsobaPruvodce> w(
            TAbstractBrowserForm::Create<TForm_OsobaPruvodce>(owner, m_ccf.get(), &person));
        int answered = -1;
        // Queued before the form is shown, because showBrowserForm returns only after the service
        // has run this function. The captured references stay valid for that time.
        m_f->dialogs->answerDialog([&](QDialog* d) {
            d->show();
            answered = steps(*w);
            // A save or Storno made in steps may have closed the dialog already; otherwise it is
            // hidden here, so that it is not left on screen once the answer is given.
            if (d->isVisible())
                d->hide();
            return answered;
        });
        // The result is what the wizard itself answers, which lets a case compare it with what
        // steps returned.
        const int result = w->showBrowserForm(mode);
        return result;
    }

    // The card read is new: its form is filled and confirmed, and the wizard
    // goes on to the division page.
    void readNewCardAndGoOn(TForm_OsobaPruvodce& w)
    {
        // The card form opens inside A_NacteniIDMediaExecute, so its answer is queued first. The
        // reader has to hold a code not yet in Karta: for a known medium the form does not open,
        // the answer stays in the queue and cleanup() fails the case.
        m_f->dialogs->answerDialog([&](QDialog* c) {
            c->show();
            auto* form = static_cast<TFakeKarta*>(c);
            form->mainDataSet()->FieldByName(QStringLiteral("OznaceniMedia")).setAsString(QStringLiteral("X"));
            form->A_OKExecute();
            return int(mrOk);
        });
        w.A_NacteniIDMediaExecute();
        w.B_IDMedium_NextClick();
    }
    // Fills the new person and the working relation, but not the canteen or the category. The
    // entry day is set to D in place of today's default, which makes the offers match the seeded
    // rows. Callers that need certain divisions call choose() after it.
    void fillPerson(TForm_OsobaPruvodce& w, const QString& rc, const QString& oc)
    {
        TCustomADODataSet& person = *w.mainDataSet();
        person.FieldByName(QStringLiteral("RC")).setAsString(rc);
        person.FieldByName(QStringLiteral("Jmeno")).setAsString(QStringLiteral("Eva"));
        person.FieldByName(QStringLiteral("Prijmeni")).setAsString(QStringLiteral("Malá"));
        w.Q_PPomer->FieldByName(QStringLiteral("DatumNastupu")).setAsDateTime(dt(D));
        w.Q_PPomer->FieldByName(QStringLiteral("OsobniCislo")).setAsString(oc);
    }
    // An empty QVariant clears the field. That matters because the wizard preselects both values:
    // a case about a missing canteen or category has to remove it explicitly.
    static void choose(TForm_OsobaPruvodce& w, const QVariant& canteen, const QVariant& category)
    {
        w.Q_RozdeleniRefekta->FieldByName(QStringLiteral("Rozdeleni")).setValue(canteen);
        w.Q_RozdeleniCenKat->FieldByName(QStringLiteral("Rozdeleni")).setValue(category);
    }

    // The query is handed over unopened. A case that needs a current row, or wants to read the
    // query after the wizard, opens it with openWithReference first.
    std::unique_ptr<TADOQuery> personQuery()
    {
        auto q = std::make_unique<TADOQuery>();
        q->setConnection(&m_f->data());
        q->SQL().setText(QStringLiteral("select * from Osoba order by RC"));
        return q;
    }

private slots:
    // When the database cannot be opened the fixture is dropped and the failure reported here,
    // after which Qt Test runs none of the cases. They can therefore use m_f without checking it.
    void initTestCase()
    {
        m_f = std::make_unique<Fixture>();
        if (!m_f->open()) {
            m_f.reset();
            QFAIL("no database");
        }
        m_ccf = TGConfigurationContainer::Create();
        g_card = &m_card;
        // The registry is global and hands out forms by class name. From here on a request for
        // TForm_Karta gets a TFakeKarta, which is what lets the dialog answers cast to that type.
        FrameClassRegistry().registerBrowserForm(QStringLiteral("TForm_Karta"),
            [](QWidget* owner, TGConfigurationContainer* ccf, void* extra) -> TAbstractBrowserForm* {
                return TAbstractBrowserForm::Create<TFakeKarta>(owner, ccf, extra);
            });
    }
    // The registered function and the pointer to m_card are taken back before the fixture and its
    // module go.
    void cleanupTestCase()
    {
        FrameClassRegistry().clear();
        g_card = nullptr;
        m_f.reset();
    }
    // A new dialog service for each case means that no answer left by a failed case is given in
    // the next one. It is installed before seed(), which clears the lists of the current service.
    // The seeding runs on the module's connection, so the case before has to have ended its
    // transaction.
    void init()
    {
        m_f->dialogs = std::make_shared<TScriptedDialogService>();
        SetDialogService(m_f->dialogs);
        m_f->seed();
        m_card = CardScript();
    }
    // Every scripted answer was asked for.
    void cleanup() { QCOMPARE(m_f->dialogs->pendingAnswers(), 0); }

    // Walks through the pages without choosing a medium and saves. Expected are a person, a
    // working relation and two division rows, and no row in PrirazeniKarty.
    void finishingWithoutMedium()
    {
        auto person = personQuery();
        const int result = runWizard(*person, TAbstractBrowserForm::bfmNew, [&](TForm_OsobaPruvodce& w) {
            // The new rows' defaults.
            [&] {
                // QVERIFY and QCOMPARE leave the function with a bare return, which does not
                // compile in one that returns int; hence the void lambda called on the spot, here
                // and in the other cases. A failed check leaves just that lambda, so the steps
                // after it still run and close the wizard.
                QVERIFY(!w.addsWorkingRelation());
                QCOMPARE(w.mainDataSet()->State(), dsInsert);
                QCOMPARE(w.Q_PPomer->FieldByName(QStringLiteral("OsobniCislo")).AsString(), QStringLiteral("1"));
                QCOMPARE(w.Q_PPomer->FieldByName(QStringLiteral("DatumNastupu")).AsDateTime(), Date());
                QCOMPARE(
                    w.Q_PPomer->FieldByName(QStringLiteral("TypPracovnihoPomeru")).AsString(), QStringLiteral("HPP"));
                QCOMPARE(w.Q_PPomer->FieldByName(QStringLiteral("Zamestnanec")).AsInteger(), 1);
                QCOMPARE(w.Q_RozdeleniRefekta->FieldByName(QStringLiteral("KodTypuRozdeleni")).AsInteger(), 8);
                QCOMPARE(w.Q_RozdeleniCenKat->FieldByName(QStringLiteral("KodTypuRozdeleni")).AsInteger(), 10);
                // The first canteen and category offered today.
                QCOMPARE(
                    w.Q_RozdeleniRefekta->FieldByName(QStringLiteral("Rozdeleni")).AsString(), QStringLiteral("R1"));
                QCOMPARE(
                    w.Q_RozdeleniCenKat->FieldByName(QStringLiteral("Rozdeleni")).AsString(), QStringLiteral("K1"));
                // Showing the wizard and setting the defaults begins no transaction. It starts
                // with the card form's insert or with the save.
                QVERIFY(!w.transactionOpen());
                QVERIFY(!w.BottomPanel->isVisible());
                QVERIFY(!w.A_DeleteRecord->isEnabled());
                QCOMPARE(w.PageControl->currentWidget(), w.TS_Osoba);
            }();
            fillPerson(w, NewRC, QStringLiteral("500"));
            w.B_Osoba_NextClick();
            w.B_IDMedium_NextClick();
            // R4 replaces the preselected R1, so the rows checked below prove that the choice was
            // saved and not the default. It is a valid choice on D, one day before it is
            // dissolved.
            choose(w, QStringLiteral("R4"), QStringLiteral("K1"));
            w.A_OK->trigger();
            return w.result();
        });
        QCOMPARE(result, int(mrOk));
        QCOMPARE(m_f->count(QStringLiteral("select count(*) from Osoba where RC = ?"), { NewRC }), 1);
        // The parts are the personal number, the employee flag, the default relation type and the
        // ID, 8 following the seeded 7.
        QCOMPARE(m_f->column(QStringLiteral("select OsobniCislo || '|' || Zamestnanec || '|' || TypPracovnihoPomeru "
                                            "|| '|' || ID from PracovniPomer where RC = '9001011234'")),
            QStringList { "500|1|HPP|8" });
        // One row for each division type, both with the personal number typed into the relation.
        QCOMPARE(m_f->column(QStringLiteral("select KodTypuRozdeleni || '|' || Rozdeleni || '|' || OsobniCislo from "
                                            "RozdeleniOsob where RC = '9001011234' order by KodTypuRozdeleni")),
            (QStringList { "8|R4|500", "10|K1|500" }));
        // Both divisions are valid from the entry day, not from the day on which the test runs.
        QCOMPARE(m_f->count(QStringLiteral("select count(*) from RozdeleniOsob where RC = ? and PlatnostOd = ?"),
                     { NewRC, day(D) }),
            2);
        QCOMPARE(m_f->count(QStringLiteral("select count(*) from PrirazeniKarty where RC = ?"), { NewRC }), 0);
        QVERIFY(!m_f->data().InTransaction());
    }

    // Each row gives an entry day, the codes of the media free on it and the canteens offered. On
    // the 9th C4, returned on the 10th, is still held, while R3, dissolved on the 10th, is still
    // offered. C2, never returned, is in none of the lists.
    void entryDateOffers_data()
    {
        QTest::addColumn<QDate>("entry");
        QTest::addColumn<QStringList>("media");
        QTest::addColumn<QStringList>("canteens");
        // Returned after the day: not free; on the day: free; blocked never.
        QTest::newRow("entry day") << D << QStringList { "C1", "C4" } << QStringList { "R1", "R4" };
        // R2 made on the 11th, R4 dissolved on it.
        QTest::newRow("the day after") << D.addDays(1) << QStringList { "C1", "C4" } << QStringList { "R1", "R2" };
        QTest::newRow("after the return of C3")
            << QDate(2026, 3, 15) << QStringList { "C1", "C3", "C4" } << QStringList { "R1", "R2" };
        QTest::newRow("the day before") << D.addDays(-1) << QStringList { "C1" } << QStringList { "R1", "R3", "R4" };
    }
    void entryDateOffers()
    {
        QFETCH(QDate, entry);
        QFETCH(QStringList, media);
        QFETCH(QStringList, canteens);
        auto person = personQuery();
        runWizard(*person, TAbstractBrowserForm::bfmNew, [&](TForm_OsobaPruvodce& w) {
            // Setting this field is the single action of the case: the wizard has to renew its
            // offers from the change alone.
            w.Q_PPomer->FieldByName(QStringLiteral("DatumNastupu")).setAsDateTime(dt(entry));
            [&] {
                // The media are compared in the order the wizard lists them. The canteens are
                // sorted first, so their order is left open.
                QCOMPARE(listOf(*w.Q_VolneKarty, QStringLiteral("Kod")), media);
                QStringList offered = listOf(*w.Q_Refekty, QStringLiteral("Kod"));
                offered.sort();
                QCOMPARE(offered, canteens);
                QCOMPARE(listOf(*w.Q_CenoveKategorie, QStringLiteral("Kod")), QStringList { "K1" });
            }();
            w.cancelCurrentRecord();
            return int(mrCancel);
        });
    }

    // Before the read the field holds C1, and expected is what it holds afterwards. A refused
    // medium leaves C1 and shows the message; a cancelled card form or a read without a code
    // leaves the field empty.
    void readingMedium_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<bool>("cardOk");
        QTest::addColumn<QVariant>("expected"); // kodKarty afterwards
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("cardsOpened");
        // The same text is expected for a blocked medium as for one held by somebody.
        const QString held = QStringLiteral("Načtené ID médium je již přiřazeno jinému zaměstnanci!");
        QTest::newRow("free") << "C4" << true << QVariant(QStringLiteral("C4")) << QStringList {} << 0;
        QTest::newRow("held on the entry day")
            << "C3" << true << QVariant(QStringLiteral("C1")) << QStringList { held } << 0;
        QTest::newRow("blocked") << "C5" << true << QVariant(QStringLiteral("C1")) << QStringList { held } << 0;
        // The apostrophe would end a string literal if the code were pasted into an SQL text as it
        // is. This row shows that such a code is searched for and saved unchanged.
        QTest::newRow("unknown, OK") << "N'9" << true << QVariant(QStringLiteral("N'9")) << QStringList {} << 1;
        QTest::newRow("unknown, Storno") << "N9" << false << QVariant() << QStringList {} << 1;
        QTest::newRow("nothing read") << "" << true << QVariant() << QStringList {} << 0;
    }
    void readingMedium()
    {
        QFETCH(QString, read);
        QFETCH(bool, cardOk);
        QFETCH(QVariant, expected);
        QFETCH(QStringList, messages);
        QFETCH(int, cardsOpened);
        m_f->reader->keyID = read;
        m_card.ok = cardOk;
        auto person = personQuery();
        runWizard(*person, TAbstractBrowserForm::bfmNew, [&](TForm_OsobaPruvodce& w) {
            w.Q_PPomer->FieldByName(QStringLiteral("DatumNastupu")).setAsDateTime(dt(D));
            // A medium chosen earlier is needed to tell the outcomes apart: kept, replaced or
            // cleared.
            w.Q_PrirazeniKarty->FieldByName(QStringLiteral("KodKarty")).setAsString(QStringLiteral("C1"));
            // Queued only in the rows that expect the form. In the others an answer nobody asks
            // for would make cleanup() fail.
            if (cardsOpened)
                m_f->dialogs->answerDialog([&](QDialog* d) {
                    ++m_card.opened;
                    d->show();
                    auto* form = static_cast<TFakeKarta*>(d);
                    TCustomADODataSet* ds = form->mainDataSet();
                    // The offered values are copied out here, as the form's record is gone when
                    // the checks below run.
                    m_card.kod = ds->FieldByName(QStringLiteral("Kod")).AsString();
                    m_card.kod2 = ds->FieldByName(QStringLiteral("Kod2")).AsString();
                    m_card.id = ds->FieldByName(QStringLiteral("ID")).AsInteger();
                    // Storno in the card form: its new record is cancelled before the dialog is
                    // closed with mrCancel, so nothing of it is left to post.
                    if (!m_card.ok) {
                        form->cancelCurrentRecord();
                        form->done(mrCancel);
                        return int(mrCancel);
                    }
                    ds->FieldByName(QStringLiteral("OznaceniMedia")).setAsString(QStringLiteral("Nová"));
                    form->A_OKExecute();
                    return int(mrOk);
                });
            w.A_NacteniIDMediaExecute();
            [&] {
                QCOMPARE(m_f->reader->reads, 1);
                // An empty variant and an empty string give the same text, so the comparison of
                // texts is followed by one of IsNull, which tells a cleared field from one set to
                // an empty text.
                QCOMPARE(w.Q_PrirazeniKarty->FieldByName(QStringLiteral("KodKarty")).Value().toString(),
                    expected.toString());
                QCOMPARE(w.Q_PrirazeniKarty->FieldByName(QStringLiteral("KodKarty")).IsNull(), expected.isNull());
                QCOMPARE(m_f->messageTexts(), messages);
                QCOMPARE(m_card.opened, cardsOpened);
                if (cardsOpened) {
                    // The code read is offered in both code fields, and the ID is the highest
                    // seeded one plus one, 5 + 1 = 6.
                    QCOMPARE(m_card.kod, read);
                    QCOMPARE(m_card.kod2, read);
                    QCOMPARE(m_card.id, 6);
                    // The card form's insert began the wizard's transaction.
                    QVERIFY(w.transactionOpen());
                }
            }();
            w.cancelCurrentRecord();
            return int(mrCancel);
        });
        // Storno rolls the new medium back too.
        QCOMPARE(m_f->count(QStringLiteral("select count(*) from Karta")), 5);
        QVERIFY(!m_f->data().InTransaction());
        // A check that failed inside a lambda did not leave this function, so the failure is asked
        // for here. Without this the second run would add errors that merely follow from the
        // first.
        if (QTest::currentTestFailed())
            return;
        // The second run repeats the read for an unknown medium, but saves the wizard. The script
        // and the messages are cleared first and the reader is given the code again.
        if (cardsOpened && cardOk) {
            // Saved, the new medium goes with its assignment.
            m_f->dialogs->messages.clear();
            m_card = CardScript();
            m_f->reader->keyID = read;
            runWizard(*person, TAbstractBrowserForm::bfmNew, [&](TForm_OsobaPruvodce& w) {
                fillPerson(w, NewRC, QStringLiteral("501"));
                m_f->dialogs->answerDialog([&](QDialog* d) {
                    d->show();
                    auto* form = static_cast<TFakeKarta*>(d);
                    form->mainDataSet()->FieldByName(QStringLiteral("OznaceniMedia")).setAsString(QStringLiteral("X"));
                    form->A_OKExecute();
                    return int(mrOk);
                });
                w.A_NacteniIDMediaExecute();
                // choose() is not called, so the save takes the canteen and the category the
                // wizard has preselected.
                w.A_OK->trigger();
                return w.result();
            });
            // The only medium of the new relation is saved as its primary one.
            QCOMPARE(m_f->column(QStringLiteral("select KodKarty || '|' || Primarni from PrirazeniKarty where RC = "
                                                "'9001011234'")),
                QStringList { read + QStringLiteral("|1") });
            // The ID is 6 again, since the first run was rolled back and its number became free.
            QCOMPARE(m_f->count(QStringLiteral("select count(*) from Karta where Kod = ? and ID = 6"), { read }), 1);
        }
    }

    // Each row names a combo box, the title of the lookup it should open, the code to pick there
    // and the field that should receive it. All three are served by the same action, which goes by
    // the focused control.
    void lookupsOfTheFocusedCombo_data()
    {
        QTest::addColumn<QString>("combo");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("field");
        QTest::newRow("canteens") << "DBLCB_Refekta"
                                  << "Výběr refekty"
                                  << "R4"
                                  << "Rozdeleni";
        QTest::newRow("price categories") << "DBLCB_CenovaKategorie"
                                          << "Výběr cenové kategorie"
                                          << "K1"
                                          << "Rozdeleni";
        QTest::newRow("media") << "DBLCB_Karta"
                               << "Výběr identifikačního média"
                               << "C4"
                               << "KodKarty";
    }
    void lookupsOfTheFocusedCombo()
    {
        QFETCH(QString, combo);
        QFETCH(QString, title);
        QFETCH(QString, chosen);
        QFETCH(QString, field);
        auto person = personQuery();
        runWizard(*person, TAbstractBrowserForm::bfmNew, [&](TForm_OsobaPruvodce& w) {
            w.Q_PPomer->FieldByName(QStringLiteral("DatumNastupu")).setAsDateTime(dt(D));
            // K1 is the preselected category and also the one picked in the lookup. Clearing it
            // first makes sure that the value found afterwards came from the lookup.
            w.Q_RozdeleniCenKat->FieldByName(QStringLiteral("Rozdeleni")).setValue(QVariant());
            QString shownTitle;
            m_f->dialogs->answerDialog([&](QDialog* d) {
                shownTitle = d->windowTitle();
                auto* lookup = static_cast<TLookUpClientServerBrowser*>(d);
                d->show();
                // The lookup answers with its current row, so the row is found first and confirmed
                // after that.
                lookup->mainDataSet()->Locate(QStringLiteral("Kod"), chosen);
                lookup->A_OKExecute();
                return d->result();
            });
            auto* target = w.findChild<TDBLookupComboBox*>(combo);
            // A widget on a hidden page cannot take the focus, so the page holding the combo box
            // is shown before setFocus. Without the focus the F5 action would have nothing to go
            // by.
            w.PageControl->setCurrentWidget(target->parentWidget());
            target->setFocus();
            w.A_StiskF5->trigger();
            TDBControl* c = target;
            [&] {
                QCOMPARE(shownTitle, title);
                QCOMPARE(c->DataSet()->FieldByName(field).AsString(), chosen);
            }();
            w.cancelCurrentRecord();
            return int(mrCancel);
        });
    }

    // Another writer takes the medium's number while the card form is open:
    // the post goes on with the next one.
    void cardNumberTakenMeanwhile()
    {
        // A code missing from Karta, so that the card form opens with a new record.
        m_f->reader->keyID = QStringLiteral("N5");
        auto person = personQuery();
        runWizard(*person, TAbstractBrowserForm::bfmNew, [&](TForm_OsobaPruvodce& w) {
            w.Q_PPomer->FieldByName(QStringLiteral("DatumNastupu")).setAsDateTime(dt(D));
            int offered = 0;
            m_f->dialogs->answerDialog([&](QDialog* d) {
                d->show();
                auto* form = static_cast<TFakeKarta*>(d);
                TCustomADODataSet* ds = form->mainDataSet();
                // The number is noted before the other row is inserted: the form has been offered
                // 6, and 6 is then used up by Z. The post has to notice this and go on to 7.
                offered = ds->FieldByName(QStringLiteral("ID")).AsInteger();
                // This runs on the module's own connection, inside the transaction the wizard has
                // begun. So the row is visible to the post, and it vanishes with the rollback,
                // which is why five media are counted at the end.
                m_f->exec(QStringLiteral("insert into Karta (Kod, ID, OznaceniMedia) values ('Z', 6, 'Z')"));
                ds->FieldByName(QStringLiteral("OznaceniMedia")).setAsString(QStringLiteral("N"));
                form->A_OKExecute();
                return form->result();
            });
            w.A_NacteniIDMediaExecute();
            [&] {
                QCOMPARE(offered, 6);
                QCOMPARE(w.Q_PrirazeniKarty->FieldByName(QStringLiteral("KodKarty")).AsString(), QStringLiteral("N5"));
                QCOMPARE(m_f->column(QStringLiteral("select Kod || '|' || ID from Karta where ID >= 6 order by ID")),
                    (QStringList { "Z|6", "N5|7" }));
            }();
            w.cancelCurrentRecord();
            return int(mrCancel);
        });
        QCOMPARE(m_f->count(QStringLiteral("select count(*) from Karta")), 5);
    }

    void existingPerson()
    {
        auto person = personQuery();
        // In this mode the wizard adds a relation to the query's current person, so the query is
        // opened and placed on P0 before the form is created.
        m_f->module->openWithReference(*person);
        QVERIFY(person->Locate(QStringLiteral("RC"), P0));
        const int result = runWizard(*person, TAbstractBrowserForm::bfmEdit, [&](TForm_OsobaPruvodce& w) {
            [&] {
                QVERIFY(w.addsWorkingRelation());
                // The person's own data are locked while the relation's stay editable. The casts
                // give the list one common element type, which its deduction from the braces
                // needs.
                for (QWidget* c : { static_cast<QWidget*>(w.DBE_RC), static_cast<QWidget*>(w.DBE_Titul),
                         static_cast<QWidget*>(w.DBE_Jmeno), static_cast<QWidget*>(w.DBE_Prijmeni),
                         static_cast<QWidget*>(w.Image_Foto) })
                    QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
                QVERIFY(w.DBE_DatumNastupu->isEnabled());
                // The person's row is not put into edit or insert, so saving the relation cannot
                // change it.
                QCOMPARE(w.mainDataSet()->State(), dsBrowse);
                QCOMPARE(w.Q_PPomer->FieldByName(QStringLiteral("RC")).AsString(), P0);
            }();
            // fillPerson() is not used here because it would write the person's name and number
            // too. The relation's fields are set alone.
            w.Q_PPomer->FieldByName(QStringLiteral("DatumNastupu")).setAsDateTime(dt(D));
            w.Q_PPomer->FieldByName(QStringLiteral("OsobniCislo")).setAsString(QStringLiteral("11"));
            choose(w, QStringLiteral("R1"), QStringLiteral("K1"));
            w.A_OK->trigger();
            return w.result();
        });
        QCOMPARE(result, int(mrOk));
        QCOMPARE(m_f->count(QStringLiteral("select count(*) from Osoba")), 1);
        QCOMPARE(m_f->column(QStringLiteral("select OsobniCislo from PracovniPomer where RC = '6001011111' order by "
                                            "OsobniCislo")),
            (QStringList { "10", "11" }));
        // The canteen and the category are saved for the new number 11; P0 has no such rows from
        // the seed.
        QCOMPARE(m_f->count(
                     QStringLiteral("select count(*) from RozdeleniOsob where RC = ? and OsobniCislo = '11'"), { P0 }),
            2);
    }

    // The wizard here works over the dataset of a real list and has that list as its owner, so
    // that the requery of the list after Storno can be seen.
    void stornoRollsBackAndRequeriesTheList()
    {
        std::unique_ptr<TCustomClientServerBrowser> list(TCustomClientServerBrowser::CreateCustom(
            nullptr, m_ccf.get(), QStringLiteral("Osoba"), QString(), QString(), {}));
        TCustomADODataSet* listed = list->mainDataSet();
        QCOMPARE(listed->RecordCount(), 1);
        m_f->reader->keyID = QStringLiteral("N1");
        std::unique_ptr<TForm_OsobaPruvodce> w(
            TAbstractBrowserForm::Create<TForm_OsobaPruvodce>(list.get(), m_ccf.get(), listed));
        m_f->dialogs->answerDialog([&](QDialog* d) {
            d->show();
            // Up to the card read nothing is written through the wizard's transaction. The foreign
            // person therefore has to be inserted between this step and the read: placed after it,
            // that row would belong to the transaction and be rolled back with the rest.
            fillPerson(*w, NewRC, QStringLiteral("502"));
            w->B_Osoba_NextClick();
            // Written by someone else while the pages are filled: committed,
            // and what the list shows after the requery.
            m_f->exec(QStringLiteral("insert into Osoba (RC, Prijmeni) values ('7707077777', 'Jiný')"));
            readNewCardAndGoOn(*w);
            [&] {
                QCOMPARE(w->PageControl->currentWidget(), w->TS_Rozdeleni);
                QVERIFY(w->transactionOpen());
                // The count runs on the same connection and so sees the new medium before it is
                // committed. The same query answers 0 after Storno.
                QCOMPARE(m_f->count(QStringLiteral("select count(*) from Karta where Kod = 'N1'")), 1);
            }();
            // "Zrušit provedené změny?" answered OK.
            m_f->dialogs->answerMessage(mrOk);
            // With changes made, Storno asks a question from inside trigger(), so its answer has
            // been queued just before.
            w->A_Storno->trigger();
            return w->result();
        });
        QCOMPARE(w->showBrowserForm(TAbstractBrowserForm::bfmNew), int(mrCancel));
        QCOMPARE(m_f->messageTexts(), QStringList { QStringLiteral("Zrušit provedené změny?") });
        QVERIFY(!m_f->data().InTransaction());
        QCOMPARE(m_f->count(QStringLiteral("select count(*) from Karta where Kod = 'N1'")), 0);
        QCOMPARE(m_f->count(QStringLiteral("select count(*) from Osoba where RC = ?"), { NewRC }), 0);
        QCOMPARE(m_f->count(QStringLiteral("select count(*) from PracovniPomer where RC = ?"), { NewRC }), 0);
        // The new person is gone and the one written by somebody else has appeared, which the list
        // could learn only by reading the rows again.
        QCOMPARE(listOf(*listed, QStringLiteral("RC")), (QStringList { P0, "7707077777" }));
        // The wizard is a child of the list, so it is destroyed first; the list would otherwise
        // delete a form that the pointer here still owns.
        w.reset();
    }

    // After Storno the list is requeried and its count is that of the rows
    // it holds again, not of the person the wizard had written.
    void stornoCountsTheListAgain()
    {
        std::unique_ptr<TCustomClientServerBrowser> list(TCustomClientServerBrowser::CreateCustom(
            nullptr, m_ccf.get(), QStringLiteral("Osoba"), QString(), QString(), {}));
        TCustomADODataSet* listed = list->mainDataSet();
        // The count text of the single seeded person. It is compared before the wizard, while the
        // wizard has its own person posted, and after Storno.
        QCOMPARE(list->recordCountText(), QStringLiteral("1 záznam"));
        m_f->reader->keyID = QStringLiteral("N7");
        std::unique_ptr<TForm_OsobaPruvodce> w(
            TAbstractBrowserForm::Create<TForm_OsobaPruvodce>(list.get(), m_ccf.get(), listed));
        m_f->dialogs->answerDialog([&](QDialog* d) {
            d->show();
            fillPerson(*w, NewRC, QStringLiteral("507"));
            w->B_Osoba_NextClick();
            // Reading a card posts the person inside the wizard's transaction.
            readNewCardAndGoOn(*w);
            // The wizard writes through its own transaction: the list shows
            // the rows it read until Storno requeries it.
            [&] { QCOMPARE(list->recordCountText(), QStringLiteral("1 záznam")); }();
            m_f->dialogs->answerMessage(mrOk);
            w->A_Storno->trigger();
            return w->result();
        });
        QCOMPARE(w->showBrowserForm(TAbstractBrowserForm::bfmNew), int(mrCancel));
        QCOMPARE(list->recordCountText(), QStringLiteral("1 záznam"));
        QCOMPARE(listOf(*listed, QStringLiteral("RC")), QStringList { P0 });
        // Destroyed before the list, its owner, as in the case above.
        w.reset();
    }

    // A save stopped by a missing canteen leaves the wizard open with its transaction, so the user
    // can complete the entry and save again.
    void emptyCanteenKeepsTheTransaction()
    {
        auto person = personQuery();
        runWizard(*person, TAbstractBrowserForm::bfmNew, [&](TForm_OsobaPruvodce& w) {
            fillPerson(w, NewRC, QStringLiteral("503"));
            choose(w, QVariant(), QStringLiteral("K1"));
            [&] {
                // postCurrentRecord is called directly rather than through A_OK, so that the
                // exception reaches errorOf and its text can be compared.
                QCOMPARE(
                    errorOf([&] { w.postCurrentRecord(); }), QStringLiteral("Pole 'Kód refekty' musí mít hodnotu"));
                QVERIFY(w.transactionOpen());
                QVERIFY(m_f->data().InTransaction());
                QCOMPARE(w.isVisible(), true);
            }();
            // The second save goes on in the same transaction. The counts of one person and one
            // relation below show that what the first attempt had posted is not written twice.
            choose(w, QStringLiteral("R1"), QStringLiteral("K1"));
            w.A_OK->trigger();
            return w.result();
        });
        QVERIFY(!m_f->data().InTransaction());
        QCOMPARE(m_f->count(QStringLiteral("select count(*) from Osoba where RC = ?"), { NewRC }), 1);
        QCOMPARE(m_f->count(QStringLiteral("select count(*) from PracovniPomer where RC = ?"), { NewRC }), 1);
        QCOMPARE(m_f->column(QStringLiteral("select Rozdeleni from RozdeleniOsob where RC = '9001011234' order by "
                                            "KodTypuRozdeleni")),
            (QStringList { "R1", "K1" }));
    }

    // Storno after a failed save: the person that save posted is rolled back
    // and no longer shown by the person query.
    void stornoAfterAFailedSave()
    {
        auto person = personQuery();
        // Opened beforehand, so that the query itself can be read before and after: it holds P0,
        // then also the posted person, and P0 alone once Storno is done.
        m_f->module->openWithReference(*person);
        runWizard(*person, TAbstractBrowserForm::bfmNew, [&](TForm_OsobaPruvodce& w) {
            fillPerson(w, NewRC, QStringLiteral("506"));
            // The canteen is given and the category cleared, so the save gets as far as the person
            // and stops at the category.
            choose(w, QStringLiteral("R1"), QVariant());
            [&] {
                QCOMPARE(errorOf([&] { w.postCurrentRecord(); }),
                    QStringLiteral("Pole 'Kód cenové kategorie' musí mít hodnotu"));
                // Moving the person would post again: only counted.
                QCOMPARE(person->RecordCount(), 2);
            }();
            w.A_Storno->trigger();
            return w.result();
        });
        QVERIFY(!m_f->data().InTransaction());
        QCOMPARE(listOf(*person, QStringLiteral("RC")), QStringList { P0 });
        QCOMPARE(m_f->count(QStringLiteral("select count(*) from RozdeleniOsob where RC = ?"), { NewRC }), 0);
        QCOMPARE(m_f->count(QStringLiteral("select count(*) from Osoba where RC = ?"), { NewRC }), 0);
    }

    void noWriteLockWhileFilling()
    {
        auto person = personQuery();
        runWizard(*person, TAbstractBrowserForm::bfmNew, [&](TForm_OsobaPruvodce& w) {
            fillPerson(w, NewRC, QStringLiteral("504"));
            w.B_Osoba_NextClick();
            // An existing free medium is chosen without reading a card. No new record goes into
            // Karta, so no transaction is needed at this point.
            w.Q_PrirazeniKarty->FieldByName(QStringLiteral("KodKarty")).setAsString(QStringLiteral("C1"));
            w.B_IDMedium_NextClick();
            choose(w, QStringLiteral("R1"), QStringLiteral("K1"));
            [&] {
                // A second connection to the same file stands for another workstation. SQLite lets
                // one connection write at a time, so the update succeeds only while the wizard
                // holds no write lock. The connection goes out of scope with the lambda, before
                // the wizard saves.
                TADOConnection other;
                other.setConnectionString(m_f->db->connectionString());
                other.Open();
                QCOMPARE(other.Execute(QStringLiteral("update Karta set Poznamka = 'jinde' where Kod = 'C2'")), 1);
                QVERIFY(!w.transactionOpen());
            }();
            w.A_OK->trigger();
            return w.result();
        });
        QCOMPARE(m_f->count(
                     QStringLiteral("select count(*) from PrirazeniKarty where RC = ? and KodKarty = 'C1'"), { NewRC }),
            1);
        // The other connection's change is still there after the wizard has saved.
        QCOMPARE(m_f->count(QStringLiteral("select count(*) from Karta where Poznamka = 'jinde'")), 1);
    }

    void photo()
    {
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        // The picture goes into the fixture's own directory and is really written, as the wizard
        // loads it from the path the file dialog answers.
        const QString file = QDir(m_f->dir.path()).filePath(QStringLiteral("foto.png"));
        QVERIFY(image.save(file, "PNG"));
        auto person = personQuery();
        runWizard(*person, TAbstractBrowserForm::bfmNew, [&](TForm_OsobaPruvodce& w) {
            fillPerson(w, NewRC, QStringLiteral("505"));
            choose(w, QStringLiteral("R1"), QStringLiteral("K1"));
            // The file dialog opens inside A_NacistFotkuExecute, so the path is queued before the
            // call.
            m_f->dialogs->answerFile(file);
            w.A_NacistFotkuExecute();
            w.A_OK->trigger();
            return w.result();
        });
        // The join shows that the person refers to the saved picture. Its description is the
        // surname followed by the first name, as set by fillPerson().
        QCOMPARE(m_f->column(QStringLiteral("select f.popis from Osoba o, Fotografie f where f.id = o.idFotografie "
                                            "and o.RC = '9001011234'")),
            QStringList { "Malá Eva" });
    }

    // The number 10 belongs to P0 in the seed and 77 to nobody. questions is how often the wizard
    // should ask, and saved how many relations of the new person should exist in the end.
    void personalNumberInTheWizard_data()
    {
        QTest::addColumn<bool>("check");
        QTest::addColumn<QString>("oc");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("saved");
        QTest::newRow("duplicate, No stops silently") << true << "10" << int(mrNo) << 1 << 0;
        QTest::newRow("duplicate, Yes saves") << true << "10" << int(mrYes) << 1 << 1;
        QTest::newRow("unused number") << true << "77" << int(mrNo) << 0 << 1;
        QTest::newRow("check off") << false << "10" << int(mrNo) << 0 << 1;
    }
    void personalNumberInTheWizard()
    {
        QFETCH(bool, check);
        QFETCH(QString, oc);
        QFETCH(int, answer);
        QFETCH(int, questions);
        QFETCH(int, saved);
        // Set after init(), whose seed() switches the check off.
        m_f->module->settings->setKontrolovatDuplicituOsobnichCisel(check);
        auto person = personQuery();
        QString failure;
        runWizard(*person, TAbstractBrowserForm::bfmNew, [&](TForm_OsobaPruvodce& w) {
            fillPerson(w, NewRC, oc);
            choose(w, QStringLiteral("R1"), QStringLiteral("K1"));
            if (questions)
                m_f->dialogs->answerMessage(TModalResult(answer));
            // Answering No ends the save with EAbort, which errorOf reports as "abort"; it carries
            // no error for the user. A completed save gives an empty text.
            failure = errorOf([&] { w.postCurrentRecord(); });
            // The cancel runs in each row. It undoes an entry that was refused, while a committed
            // one stays, which the last count tells apart.
            w.cancelCurrentRecord();
            return int(mrCancel);
        });
        QCOMPARE(failure, saved ? QString() : QStringLiteral("abort"));
        // The number of messages also shows that a refusal is not followed by an error message.
        QCOMPARE(int(m_f->dialogs->messages.size()), questions);
        if (questions)
            QCOMPARE(m_f->dialogs->messages.first().text,
                QStringLiteral("Toto osobní číslo je již použito.\rPovolit uložení duplicitního osobního čísla?"));
        // The cancel after the save finds nothing to roll back when it was committed.
        QCOMPARE(m_f->count(QStringLiteral("select count(*) from PracovniPomer where RC = ?"), { NewRC }), saved);
    }

    // The person form reaches the wizard and the list by name.
    void registeredByName()
    {
        // A registry of its own is filled here, so the case tests registerPersonsClasses alone and
        // leaves the global registry as it is.
        TFrameClassRegistry registry;
        registerPersonsClasses(registry);
        const TModalEntry entry = registry.modalEntry(QStringLiteral("TForm_OsobaPruvodce"));
        QVERIFY(entry);
        auto person = personQuery();
        m_f->module->openWithReference(*person);
        QWidget owner;
        m_f->dialogs->answerDialog([&](QDialog* d) {
            auto* w = static_cast<TForm_OsobaPruvodce*>(d);
            d->show();
            [&] {
                QVERIFY(!w->addsWorkingRelation());
                QCOMPARE(w->parentWidget(), &owner);
            }();
            fillPerson(*w, NewRC, QStringLiteral("507"));
            choose(*w, QStringLiteral("R1"), QStringLiteral("K1"));
            w->A_OK->trigger();
            return w->result();
        });
        // The arguments travel as void*, which carries no type: the receiver has to cast back to
        // the type that was put in. That is why the owner is turned into a QWidget* first.
        QVariantMap args { { QStringLiteral("dataSet"), QVariant::fromValue<void*>(person.get()) },
            { QStringLiteral("owner"), QVariant::fromValue<void*>(static_cast<QWidget*>(&owner)) } };
        // The call blocks until the queued answer has saved the wizard, and its result comes back
        // as the entry's value.
        QCOMPARE(entry(nullptr, m_ccf.get(), args).toInt(), int(mrOk));
        QCOMPARE(m_f->count(QStringLiteral("select count(*) from PracovniPomer where RC = ?"), { NewRC }), 1);

        const TNonModalFormFactory factory = registry.nonModalFormFactory(QStringLiteral("TCSBI_PracovniPomer"));
        QVERIFY(factory);
        TADOQuery relations;
        relations.setConnection(&m_f->data());
        relations.SQL().setText(QStringLiteral("select * from PracovniPomer"));
        TBrowserExtraData extra { &relations, nullptr, nullptr };
        std::unique_ptr<TAbstractNonModalForm> list(factory(&owner, m_ccf.get(), QString(), &extra));
        QVERIFY(qobject_cast<TCSBI_PracovniPomer*>(list.get()));
        // P0's seeded relation and the one the wizard has just saved; the list has opened the
        // query handed to it.
        QCOMPARE(relations.RecordCount(), 2);
        // The person form's query owns the cascade.
        QVERIFY(!static_cast<TCSBI_PracovniPomer*>(list.get())->runsEndDateCascade);
    }

    // ---- the working-relation list

    void listOverThePersonForm()
    {
        auto person = personQuery();
        m_f->module->openWithReference(*person);
        QVERIFY(person->Locate(QStringLiteral("RC"), P0));
        // Links the two queries: the :RC parameter of the relations is taken from the person
        // query's current row. The person therefore has to be located before the list opens its
        // query.
        TDataSource personSource(person.get());
        TADOQuery relations;
        relations.setConnection(&m_f->data());
        relations.SQL().setText(
            QStringLiteral("select * from PracovniPomer where (RC = :RC) order by datumNastupu desc"));
        relations.setDataSource(&personSource);
        TBrowserExtraData extra { &relations, nullptr, nullptr };
        QWidget host;
        std::unique_ptr<TCSBI_PracovniPomer> list(
            TAbstractBrowser::Create<TCSBI_PracovniPomer>(&host, m_ccf.get(), QString(), &extra));
        // The list gets the person's dataset through the data source of its query, not as a
        // separate argument. It is the dataset newRecord() works with.
        QCOMPARE(list->personDataSet(), person.get());
        QVERIFY(list->onlyOriginalOrder());
        QVERIFY(!list->getPrimaryColumnsReadOnlyStatusInDBGrid());
        QVERIFY(!list->A_EditRecord->isEnabled());
        QCOMPARE(listOf(*list->Q_TypOsoby, QStringLiteral("popis")), (QStringList { "Zaměstnanec", "Host" }));
        QCOMPARE(relations.RecordCount(), 1);

        // A new working relation: the wizard in its mode for this person.
        bool existing = false;
        m_f->dialogs->answerDialog([&](QDialog* d) {
            auto* w = static_cast<TForm_OsobaPruvodce*>(d);
            d->show();
            // Noted here and checked after newRecord(), because this function returns a value and
            // cannot hold the check macros directly.
            existing = w->addsWorkingRelation();
            w->Q_PPomer->FieldByName(QStringLiteral("OsobniCislo")).setAsString(QStringLiteral("12"));
            choose(*w, QStringLiteral("R1"), QStringLiteral("K1"));
            w->A_OK->trigger();
            return w->result();
        });
        // Opens the wizard and waits for it. Afterwards the relation query holds the new row too,
        // without the case reopening it.
        list->newRecord();
        QVERIFY(existing);
        QCOMPARE(m_f->dialogs->dialogs.size(), 1);
        QCOMPARE(listOf(relations, QStringLiteral("OsobniCislo")).size(), 2);
        QCOMPARE(m_f->count(QStringLiteral("select count(*) from Osoba")), 1);
    }

    // Each row gives the number typed, the answer to the question, the number left in the field
    // and how many questions are expected. Answering No puts the former number 11 back.
    void personalNumberInTheList_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("questions");
        // P0 holds 10 (entry 2020) and 11 (entry 2024) here; the edited one is 11.
        QTest::newRow("own number kept") << "11" << int(mrNo) << "11" << 0;
        QTest::newRow("same person, other entry day, No") << "10" << int(mrNo) << "11" << 1;
        QTest::newRow("same person, other entry day, Yes") << "10" << int(mrYes) << "10" << 1;
        QTest::newRow("another person's number, No") << "20" << int(mrNo) << "11" << 1;
        QTest::newRow("unused") << "99" << int(mrNo) << "99" << 0;
    }
    void personalNumberInTheList()
    {
        QFETCH(QString, typed);
        QFETCH(int, answer);
        QFETCH(QString, after);
        QFETCH(int, questions);
        // A second relation for P0 and one for another person, with the IDs 8 and 9 following the
        // seeded 7.
        m_f->exec(
            QStringLiteral("insert into PracovniPomer (RC, OsobniCislo, DatumNastupu, ID) values (?, '11', ?, 8)"),
            { P0, day(QDate(2024, 1, 1)) });
        m_f->exec(QStringLiteral("insert into Osoba (RC) values ('5005055555')"));
        m_f->exec(QStringLiteral("insert into PracovniPomer (RC, OsobniCislo, DatumNastupu, ID) values "
                                 "('5005055555', '20', ?, 9)"),
            { day(QDate(2021, 1, 1)) });
        m_f->module->settings->setKontrolovatDuplicituOsobnichCisel(true);
        TADOQuery relations;
        relations.setConnection(&m_f->data());
        // The latest entry comes first, so First() stands on the relation from 2024 with number
        // 11, the one edited here.
        relations.SQL().setText(QStringLiteral("select * from PracovniPomer where RC = '6001011111' order by "
                                               "DatumNastupu desc"));
        TBrowserExtraData extra { &relations, nullptr, nullptr };
        QWidget host;
        std::unique_ptr<TCSBI_PracovniPomer> list(
            TAbstractBrowser::Create<TCSBI_PracovniPomer>(&host, m_ccf.get(), QString(), &extra));
        host.show();
        relations.First();
        QCOMPARE(relations.FieldByName(QStringLiteral("OsobniCislo")).AsString(), QStringLiteral("11"));
        // The focus events are sent to the edit directly, so the case does not depend on the
        // window system giving it the focus. Their order is that of real typing: in, change, out.
        QFocusEvent in(QEvent::FocusIn);
        QApplication::sendEvent(list->DBE_OsobniCislo, &in);
        relations.Edit();
        relations.FieldByName(QStringLiteral("OsobniCislo")).setAsString(typed);
        // The question comes while FocusOut is being handled, so its answer is queued before that
        // event is sent.
        if (questions)
            m_f->dialogs->answerMessage(TModalResult(answer));
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(list->DBE_OsobniCislo, &out);
        QCOMPARE(m_f->messageTexts().size(), questions);
        QCOMPARE(relations.FieldByName(QStringLiteral("OsobniCislo")).AsString(), after);
        // The row is still being edited and is dropped unposted: the check belongs to leaving the
        // field, not to the post.
        relations.Cancel();
    }

    // With failing the calendar step is switched on and cannot finish. With ownBeforePost the
    // query brings its own handler and the list is told to leave the cascade alone.
    void cascadeWithTheListPost_data()
    {
        QTest::addColumn<bool>("failing");
        QTest::addColumn<bool>("ownBeforePost");
        QTest::newRow("committed with the post") << false << false;
        QTest::newRow("a failing step leaves all") << true << false;
        QTest::newRow("left to the query's own BeforePost") << false << true;
    }
    void cascadeWithTheListPost()
    {
        QFETCH(bool, failing);
        QFETCH(bool, ownBeforePost);
        // A division of relation 10 without an end date. Whether its PlatnostDo is filled
        // afterwards shows if the cascade ran and was committed.
        m_f->exec(QStringLiteral("insert into RozdeleniOsob (KodTypuRozdeleni, Rozdeleni, RC, OsobniCislo, "
                                 "DatumNastupu, PlatnostOd) values (8, 'R1', ?, '10', ?, ?)"),
            { P0, day(QDate(2020, 1, 1)), day(QDate(2020, 1, 1)) });
        m_f->module->settings->setUkoncovatRozdeleniDlePP(true);
        m_f->module->settings->setUkoncovatKalendarDlePP(failing);
        if (failing) // the calendar step finds the attendance program but not its table
            m_f->exec(QStringLiteral("insert into SYS_DDEF (applicationID) values ('KORVA')"));
        TADOQuery relations;
        relations.setConnection(&m_f->data());
        relations.SQL().setText(QStringLiteral("select * from PracovniPomer where RC = '6001011111'"));
        int ownPosts = 0;
        // Installed before the list is created, so the case also shows that the list leaves a
        // handler already on the query working.
        if (ownBeforePost)
            relations.BeforePost = [&ownPosts](TCustomADODataSet&) { ++ownPosts; };
        TBrowserExtraData extra { &relations, nullptr, nullptr };
        QWidget host;
        std::unique_ptr<TCSBI_PracovniPomer> list(
            TAbstractBrowser::Create<TCSBI_PracovniPomer>(&host, m_ccf.get(), QString(), &extra));
        // Switches off the list's own cascade, the state registeredByName expects of a list made
        // by the registered factory.
        if (ownBeforePost)
            list->setProperty("runsEndDateCascade", false);
        relations.First();
        relations.Edit();
        relations.FieldByName(QStringLiteral("DatumUkonceni")).setAsDateTime(dt(QDate(2026, 3, 31)));
        // The end date is still just in the edited row; this post starts the cascade and stores
        // both together.
        const QString failure = errorOf([&] { relations.Post(); });
        // Checked before the outcomes are told apart: whether the post succeeds or fails, no
        // transaction is left open.
        QVERIFY(!m_f->data().InTransaction());
        if (ownBeforePost) {
            QCOMPARE(failure, QString());
            QCOMPARE(ownPosts, 1);
            QCOMPARE(m_f->messageTexts(), QStringList {});
            // The division is still open, since the handler of the query merely counted its call
            // and the list did nothing.
            QCOMPARE(m_f->count(QStringLiteral("select count(*) from RozdeleniOsob where PlatnostDo is null")), 1);
        } else if (failing) {
            QVERIFY2(failure.startsWith(QStringLiteral("Chyba při změně datumu přiřazeného kalendáře. Chyba :")),
                qPrintable(failure));
            // The failure reaches the caller as the exception alone; no message about changed
            // dates is shown for work that was undone.
            QCOMPARE(m_f->messageTexts(), QStringList {});
            // The division's end date and the relation's own are both missing from the database,
            // so the failing step took the whole post with it.
            QCOMPARE(m_f->count(QStringLiteral("select count(*) from RozdeleniOsob where PlatnostDo is null")), 1);
            QCOMPARE(m_f->count(QStringLiteral("select count(*) from PracovniPomer where DatumUkonceni is null")), 1);
            // After the failed post the row is still being edited, so it is cancelled. The
            // SYS_DDEF row is deleted by hand because seed() does not empty that table, and the
            // row would otherwise stay for later cases.
            relations.Cancel();
            m_f->exec(QStringLiteral("delete from SYS_DDEF where applicationID = 'KORVA'"));
        } else {
            QCOMPARE(failure, QString());
            // The open division now ends on the day the relation ends, 31 March 2026.
            QCOMPARE(m_f->count(QStringLiteral("select count(*) from RozdeleniOsob where PlatnostDo = ?"),
                         { day(QDate(2026, 3, 31)) }),
                1);
            // Exactly one message tells the user that dates were changed.
            QCOMPARE(m_f->dialogs->messages.size(), 1);
            QVERIFY(m_f->dialogs->messages.first().text.startsWith(QStringLiteral("Byla provedena změna datumu")));
        }
    }
};

// Supplies main() with the application object the widgets need. The moc file is included below
// because classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(TestPersonWizard)
#include "tst_personwizard.moc"
