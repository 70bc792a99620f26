/*
 * Drives the code-list forms and browsers over a SQLite database, with every dialog answered by a
 * script queued beforehand. Cases that need the database build a Fixture, call open() before
 * touching the module, ccf or data(), insert their rows, then act through data sets, clicks and
 * keys. What was stored is read back through a separate query as joined text, so a check does not
 * depend on what a form still holds. The rate cases share showState(), which leaves the state form
 * and its data in the fixture and returns the history browser, and addRate(), which posts one row
 * through that browser.
 */
#include "frame/tests/datamodule/DataModuleFixture.h"

#include "client/core/RefektaPeriod.h"
#include "client/mainDM.h"
#include "database/DBSecurity.h"
#include "domain/persons/PersonsClasses.h"
#include "domain/persons/divisions/BI_Stat_KurzMeny.h"
#include "domain/persons/divisions/B_Mena.h"
#include "domain/persons/divisions/B_TypUmisteni.h"
#include "domain/persons/divisions/B_Umisteni.h"
#include "domain/persons/divisions/F_KurzMeny.h"
#include "domain/persons/divisions/F_Mesto.h"
#include "domain/persons/divisions/F_Obec.h"
#include "domain/persons/divisions/F_Okres.h"
#include "domain/persons/divisions/F_Stat.h"
#include "domain/persons/divisions/F_TypUmisteni.h"
#include "domain/persons/divisions/F_Umisteni.h"
#include "domain/testing/RefektaTestDatabase.h"
#include "foundation/ConnectionStringText.h"
#include "foundation/DateTimeValue.h"
#include "foundation/GSysUtil.h"
#include "frame/ClassRegistry.h"
#include "frame/LookBrws.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QtTest>

#include <cmath>
#include <memory>

using refektatest::Engine;

namespace {

// Answers with one fixed period that is loaded and open from the start. The setters ignore their
// input, so a case cannot change it by accident. The SQL constants are written out separately from
// firstDay and lastDay, so a change of period has to be made in both places.
class FakePeriod : public IRefektaPeriod {
public:
    void setConnection(TADOConnection*) override { }
    void loadCurrentUserDefaultPeriod() override { }
    bool loaded() const override { return true; }
    TDateTime firstDay() const override { return EncodeDate(2024, 3, 1); }
    TDateTime lastDay() const override { return EncodeDate(2024, 3, 31); }
    QString description() const override { return QStringLiteral("březen 2024"); }
    bool isClosed() const override { return false; }
    void setIsClosed(bool) override { }
    // The quotes belong to the text, so it can be put into a statement as it stands. Both
    // constants name midnight, so the last one marks the start of 31 March and not its end.
    QString firstDaySQLConst() const override { return QStringLiteral("'2024-03-01 00:00:00'"); }
    QString lastDaySQLConst() const override { return QStringLiteral("'2024-03-31 00:00:00'"); }
    bool selectPeriod(bool) override { return false; }
};

// Adds no behaviour of its own, so the cases run the client's module code unchanged.
class TestModule : public TMainDataModule { };

const QVariant OpenEnd { QMetaType(QMetaType::QDate) };

// Turns a thrown message into a value that QCOMPARE can show. When nothing is thrown the result is
// "none", so a missing error fails with readable text. The message is read as UTF-8 because the
// expected texts are Czech; a thrown object not derived from std::exception passes through.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("none");
}

// The client's data module over a fresh SQLite database holding the code
// lists; the state CZ pays in CZK and knows EUR and USD (EUR listed first).
class Fixture : public dmtest::Fixture {
public:
    // These settings are static and not part of the module, so they have to be in place before
    // open() creates it. The period factory hands out FakePeriod whatever arguments it gets.
    Fixture()
    {
        TAbstractDataModule::setApplicationID(TMainDataModule::ApplicationID);
        TVelAbstractDataModule::SetTypeOfProgram(TMainDataModule::TypeOfProgram);
        SetRefektaPeriodFactory([](const QString&, const QString&) { return std::make_unique<FakePeriod>(); });
    }
    ~Fixture()
    {
        // The form works on stateData, and stateData on the module's connection, so they go in
        // that order. They are reset by hand because the members would otherwise outlive this
        // body, and the factory and program type would be withdrawn while the module still
        // existed.
        stateForm.reset();
        stateData.reset();
        module.reset();
        SetRefektaPeriodFactory(nullptr);
        TVelAbstractDataModule::SetTypeOfProgram(0);
    }

    // Returns null when the database could not be prepared or the module did not connect; the case
    // must then stop, since module or ccf may be unset. The pointer stays owned by the fixture.
    TestModule* open()
    {
        db = std::make_unique<refektatest::TRefektaTestDatabase>(Engine::SQLite);
        // One database made per run; each case works on a copy.
        if (!db->createPreparedOrSkip(__FILE__, __LINE__, QStringLiteral("codelists"), [](TADOConnection&) {}))
            return nullptr;
        // Making the database answers its own questions; from here the test's script does.
        SetDialogService(dialogs);
        auto params = TDatabaseConnectionParameters::Create(
            TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\Database"), true), {});
        // The call above moved the shared configuration container to \Database for the parameters.
        // This one moves it back to the root, so that the next reader does not start below
        // \Database.
        TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\"), false);
        params->setConnectionType(0);
        // Only the Data Source part of the connection string is passed on, so the module opens the
        // same file that was prepared above.
        params->SetMDBDatabasePath(ConnectionStringValue(db->connectionString(), QStringLiteral("Data Source")));
        // The path must be stored by now: the module is expected to be connected when Create
        // returns, which the next check relies on.
        module = TAbstractDataModule::Create<TestModule>();
        if (!module->Connection->Connected())
            return nullptr;
        // The forms and browsers get this container of their own, separate from the main one used
        // for the connection.
        ccf = TGConfigurationContainer::Create();
        return module.get();
    }

    // Usable only after open() has returned a module, as it dereferences the pointer without a
    // check.
    TADOConnection& data() { return *module->Connection; }
    // Builds one question mark per column and binds the values by position, so both lists need the
    // same length and order. Columns Kod and Popis of Stat give "INSERT INTO Stat (Kod, Popis)
    // VALUES (?, ?)". The names go into the statement unquoted.
    void insert(const QString& table, const QStringList& columns, const QVariantList& values)
    {
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        data().Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
            values);
    }
    // The rows of a statement, their columns joined by '|'.
    QStringList rows(const QString& sql)
    {
        // The query runs on the module's own connection, so it also sees changes of a transaction
        // still open there. That is why cases about failures check InTransaction() as well as the
        // rows.
        TADOQuery q;
        q.setConnection(&data());
        q.SQL().setText(sql);
        q.Open();
        QStringList out;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList values;
            for (int i = 0; i < q.FieldCount(); ++i) {
                TField* f = q.Fields()[i];
                // A null becomes "-", which keeps it apart from an empty text. Dates are cut to
                // the ISO day and other values are trimmed, so padding and times of day do not
                // show in a comparison.
                if (f->IsNull())
                    values << QStringLiteral("-");
                else if (f->DataType() == ftDate || f->DataType() == ftDateTime)
                    values << DateOf(f->AsDateTime()).toString(Qt::ISODate);
                else
                    values << f->AsString().trimmed();
            }
            out << values.join(QLatin1Char('|'));
        }
        return out;
    }
    // The history of CZ in EUR, newest first: "from|to|rate".
    QStringList eurHistory()
    {
        // A rate that has ended reads "2024-01-01|2024-02-29|25"; one still running has no end day
        // and reads "2024-01-01|-|25".
        return rows(QStringLiteral("select platnostOd, platnostDo, Kurz from KurzMeny where Stat = 'CZ' and "
                                   "mena = 'EUR' order by platnostOd desc"));
    }

    // USD is inserted before EUR but has the higher poradi, 3 against 2, so a list that shows EUR
    // first cannot simply be in order of insertion. All three currencies allow payments.
    void seedStates()
    {
        for (const auto& [code, text, order] : QList<std::tuple<QString, QString, int>> {
                 { "CZK", "Koruna česká", 1 }, { "USD", "Americký dolar", 3 }, { "EUR", "Euro", 2 } })
            insert(QStringLiteral("Mena"), { "KodMeny_ISO", "PopisMeny", "povolitPlatby", "poradi" },
                { code, text, 1, order });
        insert(QStringLiteral("Stat"), { "Kod", "Popis", "MenaStatu" },
            { QStringLiteral("CZ"), QStringLiteral("Česká republika"), QStringLiteral("CZK") });
    }
    // The state form of CZ, shown, with its history on EUR.
    TNBR_Stat_KurzMeny* showState()
    {
        // The order matters: the state is located before the form is made over it, the form is
        // shown so that its lists open, and only then can EUR be located among the other
        // currencies. That choice decides whose history the returned browser shows. The browser
        // belongs to the form and is gone once the form is hidden.
        stateData = std::make_unique<TADOQuery>(QStringLiteral("Q_Stat"));
        stateData->setConnection(&data());
        stateData->SQL().setText(QStringLiteral("select * from Stat"));
        stateData->Open();
        stateData->Locate(QStringLiteral("Kod"), QStringLiteral("CZ"));
        stateForm.reset(TAbstractBrowserForm::Create<TStatFormular>(nullptr, ccf.get(), stateData.get()));
        stateForm->show();
        stateForm->Q_OstatniMeny->Locate(QStringLiteral("KodMeny_ISO"), QStringLiteral("EUR"));
        return stateForm->historyBrowser();
    }
    // A new rate of the history from the day: Mnozstvi 1 unit is worth rate.
    static void addRate(TNBR_Stat_KurzMeny* h, const QDate& from, double rate)
    {
        // The state and the currency are not set here: a new row takes them from the state form's
        // current records, so the rate goes to whichever currency is selected there.
        TCustomADODataSet* ds = h->mainDataSet();
        ds->Insert();
        try {
            ds->FieldByName(QStringLiteral("platnostOd")).setValue(from);
            ds->FieldByName(QStringLiteral("Mnozstvi")).setAsFloat(1);
            ds->FieldByName(QStringLiteral("Kurz")).setAsFloat(rate);
            ds->FieldByName(QStringLiteral("MnozstviZpetne")).setAsFloat(1);
            // Recomputing is held off while a row is being inserted, so the reverse rate has to be
            // given too: 25 gives 0.04. It is not rounded here, and a rate of 0 would divide to
            // infinity, so callers pass a positive one.
            ds->FieldByName(QStringLiteral("KurzZpetny")).setAsFloat(1 / rate);
            ds->Post();
        } catch (...) {
            // A failed Post would leave the data set in insert state. Cancel drops the unfinished
            // row so that the case can go on with the same browser, and the rethrow lets errorOf
            // read the message.
            ds->Cancel();
            throw;
        }
    }

    // Declared first and therefore destroyed last, so the database outlasts the module connected
    // to it.
    std::unique_ptr<refektatest::TRefektaTestDatabase> db;
    std::unique_ptr<TestModule> module;
    TGContainerPtr ccf;
    std::unique_ptr<TADOQuery> stateData;
    std::unique_ptr<TStatFormular> stateForm;
};

// A macro and not a function, because the return has to leave the test method itself.
#define OPEN_OR_SKIP(f)                                                                                                \
    if (!(f).open())                                                                                                   \
        return;

// The small PNG and BMP files the picture dialog is answered with.
QString writeImage(const QString& path, const char* format)
{
    // Size and colour do not matter: the picture case compares the stored field with the bytes of
    // the file. The path is returned so that the call can stand in for it.
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(QColor(200, 20, 20));
    image.save(path, format);
    return path;
}

} // namespace

// Qt Test runs each private slot as a case, apart from initTestCase, which runs once before them,
// and the slots ending in _data, which supply the rows for the slot of the same name without that
// ending. The cases share no members, so each can run alone.
class TestCodeLists : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Fills the shared registry once, before the first case. The case on class names at the end
    // fills a registry of its own instead.
    void initTestCase() { registerPersonsClasses(FrameClassRegistry()); }

    // ---- the rate history

    void firstRateIsOpenEnded()
    {
        Fixture f;
        OPEN_OR_SKIP(f);
        f.seedStates();
        TNBR_Stat_KurzMeny* h = f.showState();
        QVERIFY(h);
        // maxPlatnostOd is zero while no write is running. The cases check this before an insert,
        // after it and after a failed one, so that nothing of one write carries over to the next.
        QCOMPARE(h->maxPlatnostOd, 0.0);
        QCOMPARE(h->PrepocetKurzu, false);
        Fixture::addRate(h, QDate(2024, 1, 1), 25);
        QCOMPARE(f.eurHistory(), QStringList { "2024-01-01|-|25" });
        QCOMPARE(h->maxPlatnostOd, 0.0);
    }

    // The end of the earlier rate is the day before the new one starts. With a start on 1 March
    // that is 28 February in 2023 and 29 February in 2024, so the two rows show that the calendar
    // is used.
    void nextRateEndsThePrevious_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("end");
        QTest::newRow("common year") << 2023 << "2023-02-28";
        QTest::newRow("leap year") << 2024 << "2024-02-29";
    }
    void nextRateEndsThePrevious()
    {
        QFETCH(int, year);
        QFETCH(QString, end);
        Fixture f;
        OPEN_OR_SKIP(f);
        f.seedStates();
        TNBR_Stat_KurzMeny* h = f.showState();
        Fixture::addRate(h, QDate(year, 1, 1), 25);
        Fixture::addRate(h, QDate(year, 3, 1), 24.5);
        const QString y = QString::number(year);
        // The new rate comes first and is open; the older one has been given its end day by the
        // insert alone. The text of 24.5 is "24,5" because the field writes a decimal comma.
        QCOMPARE(f.eurHistory(), (QStringList { y + "-03-01|-|24,5", y + "-01-01|" + end + "|25" }));
        QCOMPARE(h->maxPlatnostOd, 0.0);
        // The list shows the same, newest first, and the state's current rate is the new one.
        QCOMPARE(h->mainDataSet()->RecordCount(), 2);
        h->mainDataSet()->First();
        QCOMPARE(DateOf(h->mainDataSet()->FieldByName(QStringLiteral("platnostOd")).AsDateTime()), QDate(year, 3, 1));
        // The calculated rate in the currency list has to follow the insert although the case does
        // not reopen or move that list.
        QCOMPARE(f.stateForm->Q_OstatniMeny->FieldByName(QStringLiteral("Kurz_Calc")).AsFloat(), 24.5);
    }

    // Both sides of the limit: an equal start day is refused as well as an earlier one. A second
    // rate from 1 March would end the existing one on 29 February, before it began.
    void rateNotAfterTheLatestIsRefused_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::newRow("the same day") << QDate(2024, 3, 1);
        QTest::newRow("an earlier day") << QDate(2024, 2, 1);
    }
    void rateNotAfterTheLatestIsRefused()
    {
        QFETCH(QDate, from);
        Fixture f;
        OPEN_OR_SKIP(f);
        f.seedStates();
        TNBR_Stat_KurzMeny* h = f.showState();
        Fixture::addRate(h, QDate(2024, 1, 1), 25);
        Fixture::addRate(h, QDate(2024, 3, 1), 24);
        // The message names the start of the latest stored rate, 1.3.2024, in both rows, and not
        // the day that was entered.
        QCOMPARE(errorOf([&] { Fixture::addRate(h, from, 23); }),
            QStringLiteral("Platnot od musí být větší než platnost od předchozího záznamu (1.3.2024)!"));
        QCOMPARE(f.eurHistory(), (QStringList { "2024-03-01|-|24", "2024-01-01|2024-02-29|25" }));
        // A refusal must not leave a transaction open, or later writes on this connection would
        // become part of it.
        QVERIFY(!f.data().InTransaction());
    }

    void deletingTheLatestReopensThePrevious()
    {
        Fixture f;
        OPEN_OR_SKIP(f);
        f.seedStates();
        TNBR_Stat_KurzMeny* h = f.showState();
        Fixture::addRate(h, QDate(2024, 1, 1), 25);
        Fixture::addRate(h, QDate(2024, 3, 1), 24);
        Fixture::addRate(h, QDate(2024, 5, 1), 23);
        // The list is newest first, so First() stands on the rate from May, the one that may be
        // deleted.
        h->mainDataSet()->First();
        // The answer is queued before the call because deleteRecord asks its question while it
        // runs.
        f.dialogs->answerMessage(mrYes);
        QVERIFY(h->deleteRecord());
        // With May gone, March loses the end day 2024-04-30 that the insert of May had given it.
        // January keeps its end, as its follower is still there.
        QCOMPARE(f.eurHistory(), (QStringList { "2024-03-01|-|24", "2024-01-01|2024-02-29|25" }));
        h->mainDataSet()->First();
        f.dialogs->answerMessage(mrYes);
        QVERIFY(h->deleteRecord());
        QCOMPARE(f.eurHistory(), QStringList { "2024-01-01|-|25" });
        // The only rate can go too; nothing is left to reopen.
        f.dialogs->answerMessage(mrYes);
        h->mainDataSet()->First();
        QVERIFY(h->deleteRecord());
        QCOMPARE(f.eurHistory(), QStringList());
        QVERIFY(!f.data().InTransaction());
    }

    void deletingAnOlderRateIsRefused()
    {
        Fixture f;
        OPEN_OR_SKIP(f);
        f.seedStates();
        TNBR_Stat_KurzMeny* h = f.showState();
        Fixture::addRate(h, QDate(2024, 1, 1), 25);
        Fixture::addRate(h, QDate(2024, 3, 1), 24);
        // Moves off the newest row on purpose, to the rate that March has already ended.
        QVERIFY(h->mainDataSet()->Locate(QStringLiteral("platnostOd"), QDate(2024, 1, 1)));
        f.dialogs->answerMessage(mrYes);
        // The refusal comes as an exception and not as a false result, so it is caught here.
        // Afterwards the row must still be both in the table and in the list on screen.
        const QString error = errorOf([&] { h->deleteRecord(); });
        QCOMPARE(error, QStringLiteral("Zrušit lze pouze poslední záznam kurzu měny!"));
        QCOMPARE(f.eurHistory(), (QStringList { "2024-03-01|-|24", "2024-01-01|2024-02-29|25" }));
        QCOMPARE(h->mainDataSet()->RecordCount(), 2);
        QVERIFY(!f.data().InTransaction());
    }

    // The update of the neighbouring rate fails: the post or delete it
    // belongs to is given up with it.
    void failedFollowUpLeavesTheHistory()
    {
        Fixture f;
        OPEN_OR_SKIP(f);
        f.seedStates();
        TNBR_Stat_KurzMeny* h = f.showState();
        Fixture::addRate(h, QDate(2024, 1, 1), 25);
        // The new rate is an insert and gets past this trigger; ending the January rate is an
        // update and fails. In SQLite, ABORT undoes only the failing statement and keeps the
        // transaction open, so the insert disappears only if the client rolls back.
        f.data().Execute(QStringLiteral("CREATE TRIGGER KurzMenyStop BEFORE UPDATE ON KurzMeny "
                                        "BEGIN SELECT RAISE(ABORT, 'update stopped'); END"));
        // Only part of the message is compared, so text that the database layer puts around it
        // does not matter.
        QVERIFY(errorOf([&] { Fixture::addRate(h, QDate(2024, 3, 1), 24); }).contains(QLatin1String("update stopped")));
        QCOMPARE(f.eurHistory(), QStringList { "2024-01-01|-|25" });
        // The list must drop the row as well; otherwise it would show a rate that the table does
        // not hold.
        QCOMPARE(h->mainDataSet()->RecordCount(), 1);
        QVERIFY(!f.data().InTransaction());

        // The trigger is lifted so that a second rate can be stored properly, then set again for
        // the delete. There the row itself goes without an update, and reopening January is the
        // step that fails.
        f.data().Execute(QStringLiteral("DROP TRIGGER KurzMenyStop"));
        Fixture::addRate(h, QDate(2024, 3, 1), 24);
        f.data().Execute(QStringLiteral("CREATE TRIGGER KurzMenyStop BEFORE UPDATE ON KurzMeny "
                                        "BEGIN SELECT RAISE(ABORT, 'update stopped'); END"));
        h->mainDataSet()->First();
        f.dialogs->answerMessage(mrYes);
        QVERIFY(errorOf([&] { h->deleteRecord(); }).contains(QLatin1String("update stopped")));
        QCOMPARE(f.eurHistory(), (QStringList { "2024-03-01|-|24", "2024-01-01|2024-02-29|25" }));
        QCOMPARE(h->mainDataSet()->RecordCount(), 2);
        QVERIFY(!f.data().InTransaction());

        // A refused write gives up the transaction its follow-up would join.
        f.data().Execute(QStringLiteral("CREATE TRIGGER KurzMenyNoInsert BEFORE INSERT ON KurzMeny "
                                        "BEGIN SELECT RAISE(ABORT, 'insert stopped'); END"));
        // The update trigger is still set, so the text "insert stopped" also tells that the insert
        // was refused before any update of the earlier rate was tried.
        QVERIFY(errorOf([&] { Fixture::addRate(h, QDate(2024, 5, 1), 23); }).contains(QLatin1String("insert stopped")));
        QVERIFY(!f.data().InTransaction());
        QCOMPARE(h->maxPlatnostOd, 0.0);
        QCOMPARE(f.eurHistory(), (QStringList { "2024-03-01|-|24", "2024-01-01|2024-02-29|25" }));
    }

    // ---- rounding of the reverse rate

    void reverseRateValues_data()
    {
        // The expected value is amount * quantity / rate, rounded to four decimals: 1 * 100 / 4.5
        // = 22.22222 becomes 22.2222.
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("expected");
        QTest::newRow("1 / 25") << 1.0 << 1.0 << 25.0 << 0.04;
        QTest::newRow("1 / 0.05") << 1.0 << 1.0 << 0.05 << 20.0;
        QTest::newRow("1 / 3") << 1.0 << 1.0 << 3.0 << 0.3333;
        QTest::newRow("2 / 3 rounds up") << 1.0 << 2.0 << 3.0 << 0.6667;
        // 1 / 32 is 0.03125, which a double holds exactly, so this is a true half in the fifth
        // decimal. Rounding to even would give 0.0312; the rule here goes away from zero to
        // 0.0313, and the next row checks the same for a negative amount.
        QTest::newRow("1 / 32 is a half") << 1.0 << 1.0 << 32.0 << 0.0313;
        QTest::newRow("-1 / 32 away from zero") << -1.0 << 1.0 << 32.0 << -0.0313;
        QTest::newRow("100 units / 4.5") << 1.0 << 100.0 << 4.5 << 22.2222;
    }
    void reverseRateValues()
    {
        QFETCH(double, amount);
        QFETCH(double, quantity);
        QFETCH(double, rate);
        QFETCH(double, expected);
        // QCOMPARE on doubles allows a tiny relative difference, so the expected values can be
        // written as plain decimals. The function works on numbers alone and needs no database.
        QCOMPARE(PrepocetKurzuHodnota(amount, quantity, rate), expected);
    }

    void editingRecomputes()
    {
        Fixture f;
        OPEN_OR_SKIP(f);
        f.seedStates();
        TNBR_Stat_KurzMeny* h = f.showState();
        // The row is posted first because recomputing applies to editing a stored rate. Its rate
        // of 10 differs from the values set below, so none of them can be a leftover.
        Fixture::addRate(h, QDate(2024, 1, 1), 10);
        TCustomADODataSet* ds = h->mainDataSet();
        auto value = [ds](const char* name) { return ds->FieldByName(QString::fromLatin1(name)).AsFloat(); };
        auto set = [ds](const char* name, double v) { ds->FieldByName(QString::fromLatin1(name)).setAsFloat(v); };
        ds->Edit();
        set("Mnozstvi", 1);
        set("MnozstviZpetne", 1);
        set("Kurz", 25);
        QCOMPARE(value("KurzZpetny"), 0.04);
        // Writing the computed reverse must not start a calculation back, or the typed rate would
        // drift: for 3 the reverse is 0.3333, and 1 / 0.3333 would turn the 3 into 3.0003.
        QCOMPARE(value("Kurz"), 25.0);
        set("KurzZpetny", 0.05);
        // The calculation works in the other direction too: 1 / 0.05 = 20, and the reverse rate
        // keeps the 0.05 that was entered.
        QCOMPARE(value("Kurz"), 20.0);
        QCOMPARE(value("KurzZpetny"), 0.05);
        set("Kurz", 3);
        QCOMPARE(value("KurzZpetny"), 0.3333);
        set("Kurz", 32);
        QCOMPARE(value("KurzZpetny"), 0.0313);
        // A zero rate leaves the other side as it was.
        set("Kurz", 0);
        // 0.0313 is what the rate of 32 gave; 0 has no reverse, as it would mean dividing by zero.
        // The zero itself is accepted and gets stored by the Post below.
        QCOMPARE(value("KurzZpetny"), 0.0313);
        QCOMPARE(h->PrepocetKurzu, false);
        ds->Post();
        QCOMPARE(f.eurHistory(), QStringList { "2024-01-01|-|0" });
    }

    void editingInInsertStateDoesNotRecompute()
    {
        Fixture f;
        OPEN_OR_SKIP(f);
        f.seedStates();
        TNBR_Stat_KurzMeny* h = f.showState();
        TCustomADODataSet* ds = h->mainDataSet();
        ds->Insert();
        // PrepocetKurzu is true for as long as the row is being inserted, and meanwhile the two
        // rates can be entered independently of each other.
        QCOMPARE(h->PrepocetKurzu, true);
        // The new row already carries the state and the currency selected in the form, before the
        // user enters anything.
        QCOMPARE(ds->FieldByName(QStringLiteral("Stat")).AsString(), QStringLiteral("CZ"));
        QCOMPARE(ds->FieldByName(QStringLiteral("mena")).AsString(), QStringLiteral("EUR"));
        ds->FieldByName(QStringLiteral("platnostOd")).setValue(QDate(2024, 1, 1));
        ds->FieldByName(QStringLiteral("Mnozstvi")).setAsFloat(1);
        ds->FieldByName(QStringLiteral("MnozstviZpetne")).setAsFloat(1);
        // The reverse rate is set before Kurz, so a calculation started by Kurz would overwrite
        // it. With 25 that would give 0.04, and the 0.5 below shows that none took place.
        ds->FieldByName(QStringLiteral("KurzZpetny")).setAsFloat(0.5);
        ds->FieldByName(QStringLiteral("Kurz")).setAsFloat(25);
        QCOMPARE(ds->FieldByName(QStringLiteral("KurzZpetny")).AsFloat(), 0.5);
        ds->Post();
        QCOMPARE(h->PrepocetKurzu, false);
        // After the insert, typing recomputes again.
        ds->Edit();
        // The stored rate is 25 already. Setting the same value again is enough to replace the
        // reverse rate of 0.5 with 0.04.
        ds->FieldByName(QStringLiteral("Kurz")).setAsFloat(25);
        QCOMPARE(ds->FieldByName(QStringLiteral("KurzZpetny")).AsFloat(), 0.04);
        ds->Cancel();
        // A given-up insert ends it too.
        ds->Insert();
        ds->Cancel();
        QCOMPARE(h->PrepocetKurzu, false);
    }

    // ---- the state form

    void stateListsOnlyOtherCurrencies()
    {
        Fixture f;
        OPEN_OR_SKIP(f);
        f.seedStates();
        f.insert(QStringLiteral("Stat"), { "Kod", "Popis", "MenaStatu" },
            { QStringLiteral("DE"), QStringLiteral("Německo"), QStringLiteral("EUR") });
        // A rate of the state's own currency is never offered.
        f.insert(QStringLiteral("KurzMeny"),
            { "Stat", "mena", "platnostOd", "Kurz", "Mnozstvi", "KurzZpetny", "MnozstviZpetne" },
            { QStringLiteral("DE"), QStringLiteral("USD"), QDate(2024, 2, 1), 0.9, 1, 1.1111, 1 });
        // The form starts on CZ, whose own currency CZK must be missing from the list. The rate
        // inserted above belongs to DE and comes into play only after the move.
        TNBR_Stat_KurzMeny* h = f.showState();
        QVERIFY(h);
        TCustomADODataSet* others = f.stateForm->Q_OstatniMeny.get();
        QStringList codes;
        for (others->First(); !others->Eof(); others->Next())
            codes << others->FieldByName(QStringLiteral("KodMeny_ISO")).AsString();
        QCOMPARE(codes, (QStringList { "EUR", "USD" }));
        // Another state: its own currency goes, the koruna comes.
        f.stateData->Locate(QStringLiteral("Kod"), QStringLiteral("DE"));
        codes.clear();
        for (others->First(); !others->Eof(); others->Next())
            codes << others->FieldByName(QStringLiteral("KodMeny_ISO")).AsString();
        // Moving the state data set is enough to refill the list; the form is not shown again. CZK
        // comes before USD because of its poradi, 1 against 3.
        QCOMPARE(codes, (QStringList { "CZK", "USD" }));
        QVERIFY(others->Locate(QStringLiteral("KodMeny_ISO"), QStringLiteral("USD")));
        QCOMPARE(others->FieldByName(QStringLiteral("Kurz_Calc")).AsFloat(), 0.9);
        QCOMPARE(DateOf(others->FieldByName(QStringLiteral("PlatnostOd_Calc")).AsDateTime()), QDate(2024, 2, 1));
        QVERIFY(others->Locate(QStringLiteral("KodMeny_ISO"), QStringLiteral("CZK")));
        // A currency without a rate for this state shows null and not 0, so a missing rate can be
        // told from a stored zero.
        QVERIFY(others->FieldByName(QStringLiteral("Kurz_Calc")).IsNull());
    }

    void historyColumnsAreRetitled()
    {
        Fixture f;
        OPEN_OR_SKIP(f);
        f.seedStates();
        TNBR_Stat_KurzMeny* h = f.showState();
        // Titles are collected by field name, so the order of the columns plays no part. The map
        // is a copy and has to be fetched again after each change of currency.
        auto titles = [h] {
            QMap<QString, QString> out;
            TDBGridColumns& columns = h->DBGrid->Columns();
            for (int i = 0; i < columns.Count(); ++i)
                out[columns[i]->FieldName()] = columns[i]->TitleCaption();
            return out;
        };
        QMap<QString, QString> t = titles();
        QCOMPARE(t.value("Mnozstvi"), QStringLiteral("Množství EUR"));
        // The rate is titled from the state's currency to the selected one, and the reverse rate
        // the other way round. Each quantity names the currency it counts.
        QCOMPARE(t.value("Kurz"), QStringLiteral("CZK -> EUR"));
        QCOMPARE(t.value("MnozstviZpetne"), QStringLiteral("Množství CZK"));
        QCOMPARE(t.value("KurzZpetny"), QStringLiteral("EUR -> CZK"));
        // Moving to another currency has to retitle the browser already held in h; the case does
        // not fetch a new one.
        f.stateForm->Q_OstatniMeny->Locate(QStringLiteral("KodMeny_ISO"), QStringLiteral("USD"));
        t = titles();
        QCOMPARE(t.value("Mnozstvi"), QStringLiteral("Množství USD"));
        QCOMPARE(t.value("Kurz"), QStringLiteral("CZK -> USD"));
        QCOMPARE(t.value("MnozstviZpetne"), QStringLiteral("Množství CZK"));
        QCOMPARE(t.value("KurzZpetny"), QStringLiteral("USD -> CZK"));
        // The record captions of a rate say the same.
        Fixture::addRate(h, QDate(2024, 1, 1), 22);
        TCustomADODataSet* ds = h->mainDataSet();
        // The eight leading spaces are part of the calculated caption, and the comparison includes
        // them.
        QCOMPARE(ds->FieldByName(QStringLiteral("PopisKurzu_Calc")).AsString(), QStringLiteral("        CZK -> USD"));
        QCOMPARE(
            ds->FieldByName(QStringLiteral("PopisKurzuZpetny_Calc")).AsString(), QStringLiteral("        USD -> CZK"));
        QCOMPARE(ds->FieldByName(QStringLiteral("PopisMnozstvi_Calc")).AsString(), QStringLiteral("Množství USD"));
        QCOMPARE(
            ds->FieldByName(QStringLiteral("PopisMnozstviZpetne_Calc")).AsString(), QStringLiteral("Množství CZK"));
        QCOMPARE(ds->FieldByName(QStringLiteral("MenaStatu_Calc")).AsString(), QStringLiteral("CZK"));
        // Confirms that the rate was stored for the currency selected at that moment, USD, and not
        // for EUR, where showState had started.
        QCOMPARE(f.rows(QStringLiteral("select mena from KurzMeny")), QStringList { "USD" });
    }

    void stateFormHideClosesItsLists()
    {
        Fixture f;
        OPEN_OR_SKIP(f);
        f.seedStates();
        QVERIFY(f.showState());
        f.stateForm->hide();
        // Hiding gives up the history browser, so a pointer obtained from showState must not be
        // used after this point.
        QVERIFY(!f.stateForm->historyBrowser());
        QVERIFY(!f.stateForm->Q_OstatniMeny->Active());
        QVERIFY(!f.stateForm->Q_AktualniKurzy->Active());
        QVERIFY(!f.stateForm->Q_Mena->Active());
    }

    void rateFormStartDayOnlyForANewRate()
    {
        Fixture f;
        OPEN_OR_SKIP(f);
        f.seedStates();
        TNBR_Stat_KurzMeny* h = f.showState();
        Fixture::addRate(h, QDate(2024, 1, 1), 25);
        TCustomADODataSet* ds = h->mainDataSet();
        // The form works on the history browser's own data set, so its controls follow the Edit
        // and Insert calls made below. Being declared after the fixture, it is destroyed before
        // the data it uses.
        std::unique_ptr<TBRF_KurzMeny> form(TAbstractBrowserForm::Create<TBRF_KurzMeny>(nullptr, f.ccf.get(), ds));
        form->show();
        QCOMPARE(form->windowTitle(), QStringLiteral("Kurz"));
        QCOMPARE(form->DBTextPopisKurzu->text(), QStringLiteral("        CZK -> EUR"));
        QCOMPARE(form->DBTextPopisMnozstviZpetne->text(), QStringLiteral("Množství CZK"));
        ds->Edit();
        // The end day of the previous rate was worked out from this start day, so the start of a
        // stored rate is locked and only a new row can set it.
        QVERIFY(form->DBEditPlatnostOd->ReadOnly());
        ds->Cancel();
        ds->Insert();
        QVERIFY(!form->DBEditPlatnostOd->ReadOnly());
        ds->Cancel();
        QVERIFY(form->DBEditPlatnostOd->ReadOnly());
    }

    void stateCurrencyLookup()
    {
        Fixture f;
        OPEN_OR_SKIP(f);
        f.seedStates();
        QVERIFY(f.showState());
        QStringList captions;
        // The script runs when the dialog opens: it selects a row, runs the OK action as the user
        // would and returns mrOk. The captions are collected to prove which dialog opened and that
        // it opened once.
        f.dialogs->answerDialog([&](QDialog* d) {
            captions << d->windowTitle();
            auto* b = qobject_cast<TLookUpClientServerBrowser*>(d);
            b->mainDataSet()->Locate(QStringLiteral("KodMeny_ISO"), QStringLiteral("EUR"));
            b->A_OKExecute();
            return int(mrOk);
        });
        QTest::mouseClick(f.stateForm->LabelMena, Qt::LeftButton);
        QCOMPARE(captions, QStringList { "Výběr měny" });
        QCOMPARE(f.stateData->FieldByName(QStringLiteral("MenaStatu")).AsString(), QStringLiteral("EUR"));
        // The look-up changes only the record being edited; the table has the new currency after
        // this Post.
        f.stateData->Post();
        QCOMPARE(f.rows(QStringLiteral("select MenaStatu from Stat")), QStringList { "EUR" });
    }

    // ---- districts of towns and municipalities

    void districtKeys()
    {
        Fixture f;
        OPEN_OR_SKIP(f);
        f.insert(QStringLiteral("Kraj"), { "Kod", "Popis" }, { QStringLiteral("JM"), QStringLiteral("Jihomoravský") });
        // A district has two codes, and the tables that point to it use different ones:
        // Mesto.Okres holds KodPosta, here BK, while Obec.Okres holds Kod, here 3701. Mixing them
        // up would leave references that find no district.
        f.insert(QStringLiteral("Okres"), { "Kod", "KodPosta", "Popis", "Kraj" },
            { QStringLiteral("3701"), QStringLiteral("BK"), QStringLiteral("Blansko"), QStringLiteral("JM") });
        f.insert(QStringLiteral("Obec"), { "Kod", "Popis", "Okres" },
            { QStringLiteral("581283"), QStringLiteral("Blansko"), QStringLiteral("3701") });
        f.insert(QStringLiteral("Mesto"), { "PSC", "Mesto" }, { QStringLiteral("67801"), QStringLiteral("Blansko") });
        f.insert(QStringLiteral("Stat"), { "Kod", "Popis" }, { QStringLiteral("CZ"), QStringLiteral("Česko") });

        TADOQuery towns(QStringLiteral("Q_Mesto"));
        towns.setConnection(&f.data());
        towns.SQL().setText(QStringLiteral("select * from Mesto"));
        towns.Open();
        std::unique_ptr<TForm_Mesto> town(TAbstractBrowserForm::Create<TForm_Mesto>(nullptr, f.ccf.get(), &towns));
        town->show();
        QVERIFY(town->Q_Okres->Active());
        // The look-up of the district: its caption, and the chosen row's postal code.
        QStringList captions;
        f.dialogs->answerDialog([&](QDialog* d) {
            captions << d->windowTitle();
            auto* b = qobject_cast<TLookUpClientServerBrowser*>(d);
            b->mainDataSet()->Locate(QStringLiteral("Kod"), QStringLiteral("3701"));
            b->A_OKExecute();
            return int(mrOk);
        });
        QTest::keyClick(town->DBLookupComboBoxOkres, Qt::Key_F5);
        QCOMPARE(captions, QStringList { "Výběr okresu" });
        // The row was located by Kod 3701, yet the town receives BK, so the look-up hands over the
        // postal code whatever column was used to find the row.
        QCOMPARE(towns.FieldByName(QStringLiteral("Okres")).AsString(), QStringLiteral("BK"));
        // The region is reached through the district just chosen: BK leads to the Okres row, its
        // Kraj is JM, and that is Jihomoravský.
        QCOMPARE(town->krajText(), QStringLiteral("Jihomoravský"));
        f.dialogs->answerDialog([&](QDialog* d) {
            captions << d->windowTitle();
            auto* b = qobject_cast<TLookUpClientServerBrowser*>(d);
            b->mainDataSet()->Locate(QStringLiteral("Kod"), QStringLiteral("581283"));
            b->A_OKExecute();
            return int(mrOk);
        });
        QTest::keyClick(town->DBLookupComboBoxObec, Qt::Key_F5);
        QCOMPARE(towns.FieldByName(QStringLiteral("Obec")).AsString(), QStringLiteral("581283"));
        towns.Post();
        QCOMPARE(f.rows(QStringLiteral("select Okres, Obec from Mesto")), QStringList { "BK|581283" });
        // F5 on a read-only control opens nothing.
        town->DBLookupComboBoxStat->setReadOnly(true);
        QTest::keyClick(town->DBLookupComboBoxStat, Qt::Key_F5);
        // Still two captions, so the last F5 opened no dialog, and the next check finds no
        // scripted answer left over.
        QCOMPARE(captions, (QStringList { "Výběr okresu", "Výběr obce" }));
        QCOMPARE(f.dialogs->pendingAnswers(), 0);
        town->hide();
        QVERIFY(!town->Q_Okres->Active());
        QVERIFY(!town->Q_Obec->Active());
        QVERIFY(!town->Q_Stat->Active());

        TADOQuery places(QStringLiteral("Q_Obec"));
        places.setConnection(&f.data());
        places.SQL().setText(QStringLiteral("select * from Obec"));
        places.Open();
        places.Edit();
        // The municipality was inserted with district 3701. It is emptied first so that the same
        // value further down can only come from the look-up.
        places.FieldByName(QStringLiteral("Okres")).Clear();
        places.Post();
        std::unique_ptr<TForm_Obec> place(TAbstractBrowserForm::Create<TForm_Obec>(nullptr, f.ccf.get(), &places));
        place->show();
        f.dialogs->answerDialog([&](QDialog* d) {
            captions << d->windowTitle();
            auto* b = qobject_cast<TLookUpClientServerBrowser*>(d);
            b->mainDataSet()->Locate(QStringLiteral("KodPosta"), QStringLiteral("BK"));
            b->A_OKExecute();
            return int(mrOk);
        });
        QTest::mouseClick(place->LabelOkres, Qt::LeftButton);
        QCOMPARE(captions.last(), QStringLiteral("Výběr okresu"));
        // The reverse of the town: the row is located by KodPosta BK, and the municipality
        // receives Kod 3701.
        QCOMPARE(places.FieldByName(QStringLiteral("Okres")).AsString(), QStringLiteral("3701"));
        QCOMPARE(place->LabelKrajOkresu->text(), QStringLiteral("Jihomoravský"));
        places.Post();
        QCOMPARE(f.rows(QStringLiteral("select Okres from Obec")), QStringList { "3701" });
    }

    // The record forms open their lists under the hourglass.
    void listsOpenUnderTheHourglass()
    {
        Fixture f;
        OPEN_OR_SKIP(f);
        f.insert(QStringLiteral("Kraj"), { "Kod", "Popis" }, { QStringLiteral("JM"), QStringLiteral("Jihomoravský") });
        TADOQuery districts(QStringLiteral("Q_Okres"));
        districts.setConnection(&f.data());
        districts.SQL().setText(QStringLiteral("select * from Okres"));
        districts.Open();
        std::unique_ptr<TForm_Okres> form(TAbstractBrowserForm::Create<TForm_Okres>(nullptr, f.ccf.get(), &districts));
        QList<int> countersAtOpen;
        // Added after the form is created but before it is shown, because showing is what opens
        // the list. Closings are recorded as negative counters; both kinds only have to differ
        // from zero.
        const int handler = form->Q_Kraj->AfterOpen.add([&](TCustomADODataSet&) { countersAtOpen << WaitCounter(); });
        const int closeHandler
            = form->Q_Kraj->AfterClose.add([&](TCustomADODataSet&) { countersAtOpen << -WaitCounter(); });
        form->show();
        QVERIFY(form->Q_Kraj->Active());
        form->hide();
        QVERIFY(!form->Q_Kraj->Active());
        // The handlers refer to countersAtOpen, a local declared after the form and so destroyed
        // before it. They are removed here so that nothing the form does while being destroyed can
        // call them.
        form->Q_Kraj->AfterOpen.remove(handler);
        form->Q_Kraj->AfterClose.remove(closeHandler);
        // Without this check the loop below would pass on an empty list, that is, if no handler
        // had been called.
        QVERIFY(!countersAtOpen.isEmpty());
        for (int c : countersAtOpen)
            QVERIFY2(c != 0, "a list opened or closed without the hourglass");
        // Each raising of the counter must have been matched by a lowering, or the hourglass would
        // stay on.
        QCOMPARE(WaitCounter(), 0);
    }

    // ---- locations and their types

    void locationTypePicture()
    {
        Fixture f;
        OPEN_OR_SKIP(f);
        f.insert(QStringLiteral("TypUmisteni"), { "Kod", "Popis" }, { 1, QStringLiteral("Budova") });
        f.insert(QStringLiteral("Umisteni"), { "Kod", "KodTypuUmisteni", "Popis" },
            { QStringLiteral("A1"), 1, QStringLiteral("Hlavní budova") });
        std::unique_ptr<TCSB_TypUmisteni> list(
            TAbstractBrowser::Create<TCSB_TypUmisteni>(nullptr, f.ccf.get(), QString(), nullptr));
        TCustomADODataSet* ds = list->mainDataSet();
        std::unique_ptr<TFormMP_TypUmisteni> form(
            TAbstractBrowserForm::Create<TFormMP_TypUmisteni>(nullptr, f.ccf.get(), ds));
        form->show();
        // The locations of the type on the second page.
        const QList<TAbstractNestedBrowser*> nested
            = TAbstractNestedBrowser::DirectNestedBrowsers(form->TabSheetPrirazeneObjekty);
        QCOMPARE(nested.size(), 1);
        // The one location inserted above has type 1, the current record of the list, and so
        // appears on the page.
        QCOMPARE(nested.constFirst()->mainDataSet()->RecordCount(), 1);

        QTemporaryDir dir;
        const QString bmp = writeImage(dir.filePath(QStringLiteral("typ.bmp")), "BMP");
        f.dialogs->answerFile(bmp);
        QVERIFY(form->A_LoadPictureExecute());
        QCOMPARE(f.dialogs->files.size(), 1);
        const TFileRequest request = f.dialogs->files.constFirst();
        QCOMPARE(request.caption, QStringLiteral("Vyberte obrázek typu umístění v podporovaném formátu."));
        // The filter alternates captions and patterns, separated by '|': entry 0 is the caption of
        // the combined choice, entry 1 its patterns, and the rest are pairs for single formats.
        const QStringList entries = request.filter.split(QLatin1Char('|'));
        QCOMPARE(entries.value(0), QStringLiteral("All (*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)"));
        // Sorted before comparing, so the order of the patterns inside the combined choice is left
        // open. The caption above is compared exactly as it stands.
        QStringList all = entries.value(1).split(QLatin1Char(';'));
        all.sort();
        QCOMPARE(all, (QStringList { "*.bmp", "*.emf", "*.ico", "*.jpeg", "*.jpg" }));
        QCOMPARE(entries.mid(2), (QStringList { "Bitmaps (*.bmp)", "*.bmp", "Icons (*.ico)", "*.ico" }));
        // Loading puts the record into edit state but does not post it, so the user can still
        // cancel the new picture.
        QCOMPARE(ds->State(), dsEdit);
        QFile file(bmp);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The field holds the bytes of the file unchanged; the picture is not converted to another
        // format on the way.
        QCOMPARE(ds->FieldByName(QStringLiteral("Obrazek")).AsBytes(), file.readAll());
        ds->Post();
        QVERIFY(!form->DBImageObrazek->Picture().isNull());
        // A cancelled dialog changes nothing.
        f.dialogs->answerFile(QString());
        // An empty file name stands for a cancelled dialog. The result is false and the data set
        // is not even put into edit state.
        QVERIFY(!form->A_LoadPictureExecute());
        QCOMPARE(ds->State(), dsBrowse);
        form->A_ClearPictureExecute();
        // Clearing works like loading: the field becomes null in edit state, and the table changes
        // with the Post that follows.
        QCOMPARE(ds->State(), dsEdit);
        QVERIFY(ds->FieldByName(QStringLiteral("Obrazek")).IsNull());
        ds->Post();
        QCOMPARE(f.rows(QStringLiteral("select Obrazek from TypUmisteni")), QStringList { "-" });
        form->hide();
        // The nested browser exists only while the form is shown, so it has to be looked up again
        // after each show.
        QVERIFY(TAbstractNestedBrowser::DirectNestedBrowsers(form->TabSheetPrirazeneObjekty).isEmpty());
    }

    void newLocationOfAType()
    {
        Fixture f;
        OPEN_OR_SKIP(f);
        f.insert(QStringLiteral("TypUmisteni"), { "Kod", "Popis" }, { 4, QStringLiteral("Sklad") });
        TADOQuery types(QStringLiteral("Q_Typ"));
        types.setConnection(&f.data());
        types.SQL().setText(QStringLiteral("select * from TypUmisteni"));
        types.Open();
        std::unique_ptr<TFormMP_TypUmisteni> form(
            TAbstractBrowserForm::Create<TFormMP_TypUmisteni>(nullptr, f.ccf.get(), &types));
        form->show();
        TAbstractNestedBrowser* b
            = TAbstractNestedBrowser::DirectNestedBrowsers(form->TabSheetPrirazeneObjekty).constFirst();
        TCustomADODataSet* ds = b->mainDataSet();
        ds->Insert();
        // The new location takes its type, 4, from the record shown in the form. Its own code
        // stays empty for the user to fill in.
        QCOMPARE(ds->FieldByName(QStringLiteral("KodTypuUmisteni")).AsInteger(), 4);
        QCOMPARE(ds->FieldByName(QStringLiteral("Kod")).AsString(), QString());
        ds->FieldByName(QStringLiteral("Kod")).setAsString(QStringLiteral("S1"));
        ds->Post();
        QCOMPARE(f.rows(QStringLiteral("select Kod, KodTypuUmisteni from Umisteni")), QStringList { "S1|4" });
    }

    void locationForm()
    {
        Fixture f;
        OPEN_OR_SKIP(f);
        f.insert(QStringLiteral("TypUmisteni"), { "Kod", "Popis" }, { 2, QStringLiteral("Kancelář") });
        // The location is stored without a type, so the 2 found later can only come from the
        // look-up.
        f.insert(
            QStringLiteral("Umisteni"), { "Kod", "Popis" }, { QStringLiteral("K1"), QStringLiteral("Kancelář 1") });
        std::unique_ptr<TCSB_Umisteni> list(
            TAbstractBrowser::Create<TCSB_Umisteni>(nullptr, f.ccf.get(), QString(), nullptr));
        TCustomADODataSet* ds = list->mainDataSet();
        std::unique_ptr<TForm_Umisteni> form(TAbstractBrowserForm::Create<TForm_Umisteni>(nullptr, f.ccf.get(), ds));
        form->show();
        QVERIFY(form->Q_TypUmisteni->Active());
        QCOMPARE(form->LabelTypUmisteni->toolTip(), QStringLiteral("Výběr ze seznamu typů umístění."));
        QStringList captions;
        f.dialogs->answerDialog([&](QDialog* d) {
            captions << d->windowTitle();
            auto* b = qobject_cast<TLookUpClientServerBrowser*>(d);
            b->mainDataSet()->Locate(QStringLiteral("Kod"), 2);
            b->A_OKExecute();
            return int(mrOk);
        });
        QTest::keyClick(form->DBLookupComboBoxTyp, Qt::Key_F5);
        QCOMPARE(captions, QStringList { "Výběr typu umístění" });
        QCOMPARE(ds->FieldByName(QStringLiteral("KodTypuUmisteni")).AsInteger(), 2);
        // The town and the postcode have no look-up.
        QTest::keyClick(form->DBEditMesto, Qt::Key_F5);
        QTest::keyClick(form->DBEditPSC, Qt::Key_F5);
        // No answer was queued for these two keys and the count stays at one, so neither opened a
        // dialog.
        QCOMPARE(captions.size(), 1);
        ds->Post();
        // The look-up field turns the stored 2 into the description of the type. The location
        // itself is called "Kancelář 1", so taking the wrong table's text would show.
        QCOMPARE(ds->FieldByName(QStringLiteral("TypUmisteniLook")).AsString(), QStringLiteral("Kancelář"));
        form->hide();
        QVERIFY(!form->Q_TypUmisteni->Active());
    }

    // ---- the registration of the program

    void browsersByClassName_data()
    {
        // Each row gives the registered class name, then the title, the help number and the grid's
        // columns from left to right. The order of the columns counts, as the lists are compared
        // whole.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("help");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("locations") << "TCSB_Umisteni"
                                   << "Umístění" << 3000
                                   << QStringList { "Kod", "TypUmisteniLook", "Popis", "PouzivanOd", "PouzivanDo",
                                          "Mesto", "Ulice", "Stat", "PSC", "Telefon", "Fax", "Email", "Patro",
                                          "CisloMistnosti", "KapacitaMistnosti" };
        QTest::newRow("location types") << "TCSB_TypUmisteni"
                                        << "Typy umístění" << 3020 << QStringList { "Kod", "Popis", "Uroven" };
        QTest::newRow("currencies") << "TMenaBrowser"
                                    << "Seznam měn" << 1930
                                    << QStringList { "KodMeny_ISO", "PopisMeny", "povolitPlatby" };
    }
    void browsersByClassName()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(int, help);
        QFETCH(QStringList, columns);
        Fixture f;
        OPEN_OR_SKIP(f);
        // A fresh registry holds just what registerPersonsClasses puts in, so a class found here
        // was registered by that function.
        TFrameClassRegistry registry;
        registerPersonsClasses(registry);
        const TNonModalFormFactory factory = registry.nonModalFormFactory(name);
        // Must come before the call below, since a name that was not registered would leave no
        // factory to call.
        QVERIFY(factory);
        std::unique_ptr<TAbstractNonModalForm> form(factory(nullptr, f.ccf.get(), QString(), nullptr));
        auto* browser = qobject_cast<TAbstractBrowser*>(form.get());
        QVERIFY(browser);
        // The browser must report the name it was registered under, so that this name leads back
        // to the same factory.
        QCOMPARE(browser->ClassName(), name);
        QCOMPARE(browser->windowTitle(), caption);
        QCOMPARE(browser->HelpContext, help);
        // The browser opens its data while being created; the case does not show it first.
        QVERIFY(browser->mainDataSet()->Active());
        QStringList shown;
        TDBGridColumns& grid = browser->DBGrid->Columns();
        for (int i = 0; i < grid.Count(); ++i)
            shown << grid[i]->FieldName();
        QCOMPARE(shown, columns);
    }
};

// Supplies main() with an application object, which the widgets need. The class with Q_OBJECT is
// declared in a .cpp file, so its generated meta-object code has to be included below it.
QTEST_MAIN(TestCodeLists)
#include "tst_codelists.moc"
