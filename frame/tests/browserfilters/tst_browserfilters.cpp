/*
 * Checks TBrowserFilter, which lists stored filters and turns them into SQL conditions, and
 * TListFilterForm, the dialog that manages them, against real tables in SQLite and, where a test
 * has an engine column, on each engine offered. A database test starts with useEngine, which
 * refills SYS_FLT from rows(), makes ADAM the user and builds a new handler over empty settings.
 * The dialog is never run modally: tests trigger its actions, and scripted answers play the name
 * box, the filter editor, the file dialogs and the messages. Results are read back from the table,
 * or by running the condition and comparing the selected IDs.
 */
#include "frame/tests/filtersql/FilterFixture.h"

#include "database/tests/TestFirebirdDatabase.h"
#include "frame/BrwsrFlt.h"
#include "frame/Editfilt.h"

#include "foundation/ConfigurationContainer.h"
#include "platform/data/DataErrors.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace flttest;

namespace {

// With Browser, the context under test: filters belong to an application and a browser class, and
// rows of other pairs must stay unseen.
const QString App = QStringLiteral("TESTAPP");
const QString Browser = QStringLiteral("TBrwOsoby");

// Text of a filter with a single condition: an outer Line0 group joined by AND holds an inner
// Line0. cond("CENA", "<", "2") gives FieldName "CENA", Operator "<" and LeftOperand "2". The
// value is put between quotes as it is, so it must not contain one.
QString cond(const char* field, const char* op, const char* value)
{
    return QStringLiteral("Line0 { SpojkaSQL = \"AND\" Line0 { FieldName = \"%1\" Operator = \"%2\" LeftOperand = "
                          "\"%3\" RightOperand = \"\" IsOwnCondition = false } }")
        .arg(QString::fromUtf8(field), QString::fromUtf8(op), QString::fromUtf8(value));
}
// The same nesting, but the inner line is a condition written directly in SQL. Loading such a
// filter takes a right of its own, which loadingFiles checks.
const QString OwnSQL
    = QStringLiteral("Line0 { SpojkaSQL = \"AND\" Line0 { IsOwnCondition = true OwnCondition = \"ID = 2\" } }");

// Rights the test hands out; the user, the administrator flag and the
// security type are set on the object itself.
class BFSecurity : public TSecurity {
public:
    using TSecurity::TSecurity;
    // The rights list is the whole source; a name not in it is refused, and the administrator flag
    // is not considered here.
    bool getCustomRight(const QString& name) const override { return rights.contains(name); }
    QStringList rights;
};

// A data module that opens a given connection with no login of its own; who the user is gets set
// afterwards through sec().
class BFModule : public TAbstractDataModule {
public:
    explicit BFModule(const QString& connectionString)
        : m_cs(connectionString)
    {
    }
    // sec() casts to BFSecurity without a check and depends on this class being the one created.
    TSecurityClass getSecurityClass() override { return SecurityClassOf<BFSecurity>(); }
    bool checkMaintenanceLock() override { return false; }
    // Both arguments are ignored; the connection string given to the constructor is opened as it
    // is.
    int connectToDatabase(bool, bool) override
    {
        Connection->setConnectionString(m_cs);
        Connection->Open();
        return 2;
    }
    BFSecurity& sec() { return static_cast<BFSecurity&>(*security); }

private:
    QString m_cs;
};

// One row of SYS_FLT. Texts are UTF-8, an empty filter is stored as an empty container, and
// browser and app default to the context under test.
struct Row {
    const char* user;
    const char* name;
    int gPublic;
    QString filter;
    QString browser = Browser;
    QString app = App;
};

// Three users' filters of the browser, one of the program without users,
// and two of other contexts that never show.
QList<Row> rows()
{
    // "Aktivní" exists for two users, so a name alone does not identify a filter. The conditions
    // select different IDs: 1 and 2 for ADAM's "Aktivní", 3 for BETA's, 1 for "Levné" and 4 for
    // "Tajný".
    return {
        { "ADAM", "Aktivní", 0, cond("AKTIVNI", "=", "True") },
        { "ADAM", "Levné", 1, cond("CENA", "<", "2") },
        { "BETA", "Aktivní", 1, cond("POCET", ">", "5") },
        { "BETA", "Tajný", 0, cond("ID", "=", "4") },
        { "CYRIL", "Cyrilův", 1, QString() },
        { "¤", "Společný", 0, cond("ID", "=", "1") },
        { "ADAM", "Jiný seznam", 1, cond("ID", "=", "1"), QStringLiteral("TBrwJiny") },
        { "ADAM", "Jiná aplikace", 1, cond("ID", "=", "1"), Browser, QStringLiteral("JINA") },
    };
}

// "user/name" of the rows a dataset holds, sorted.
QStringList rowsOf(TCustomADODataSet& ds)
{
    QStringList r;
    // Reading all rows moves the cursor of the dialog's own dataset, so the position is kept and
    // restored at the end.
    const TBookmark at = ds.GetBookmark();
    // The values are trimmed, so padding a database adds to fixed width columns does not matter.
    for (ds.First(); !ds.Eof(); ds.Next())
        r << ds.FieldByName(QStringLiteral("UserName")).AsString().trimmed() + QLatin1Char('/')
                + ds.FieldByName(QStringLiteral("FilterName")).AsString().trimmed();
    ds.GotoBookmark(at);
    // Sorted here, so the comparison does not depend on how an engine orders accented letters.
    r.sort();
    return r;
}

// What an input box proposed and allowed.
struct NameBox {
    QString proposal;
    // Stays -1 when no input box was seen, which a real limit cannot be.
    int maxLength = -1;
    QString title;
};

// What the scripted filter editor was given.
struct EditorSeen {
    // Stays false when the editor did not come up, which tells a missing editor from one that
    // cannot save.
    bool opened = false;
    bool canModify = false;
    QString name;
    QByteArray given;
};

} // namespace

// The module and its connections live for the whole run, while the handler, its query and its
// settings are made anew for each test. The handler gets plain pointers to the query and the
// settings, so it has to be released before them.
class TestBrowserFilters : public QObject {
    Q_OBJECT

private:
    // Holds the SQLite database and the filter files. Being declared first it is destroyed last,
    // after the connections that use files in it.
    QTemporaryDir dir;
    // Names the engine whose connection is in the module now. It must change together with the
    // swap in useEngine.
    QString engineNow;
    std::unique_ptr<BFModule> module;
    // The connection of the engine not in use.
    std::unique_ptr<TADOConnection> otherConnection;
    std::unique_ptr<TADOQuery> data;
    TGContainerPtr settings;
    std::unique_ptr<TBrowserFilter> handler;
    std::shared_ptr<TScriptedDialogService> dialogs;

    // The module on the engine with the fixture's rows afresh; false when
    // the engine is absent (the row skipped, or failed in CI). The module is
    // made once; the two engines' connections take turns in it.
    bool useEngine(const QString& engine)
    {
        // The handler goes first, because it points to the query.
        handler.reset();
        data.reset();
        // The first call always starts on SQLite, even when another engine was asked for; the
        // exchange below then brings in the other one.
        if (!module) {
            // The application is set before the module is made, and it is the one the rows of
            // rows() belong to.
            TAbstractDataModule::setApplicationID(App);
            module = TAbstractDataModule::Create<BFModule>(
                QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("bf.db")));
            prepare(*module->Connection, false);
            // The description of the tables is loaded once and serves both engines, since the
            // module stays and just its connection changes.
            module->structure->loadFromCCF(ReadContainerText(StructureText, QStringLiteral("structure")).get());
            engineNow = QStringLiteral("SQLite");
        }
        // The first call for Firebird creates its connection and swaps it in, leaving SQLite in
        // otherConnection; the next call for SQLite swaps them back. Neither connection is closed
        // in between.
        if (engine != engineNow) {
            if (!otherConnection) {
                QString why;
                const QString cs = testdb::createFirebirdDatabase(QStringLiteral("bf"), why);
                // Nothing has been swapped yet, so the module is still consistent for the next
                // test. The caller has to return at once on false, as handler and data are null.
                if (cs.isEmpty()) {
                    testdb::skipOrFail(why, __FILE__, __LINE__);
                    return false;
                }
                otherConnection = std::make_unique<TADOConnection>();
                otherConnection->setConnectionString(cs);
                otherConnection->Open();
                prepare(*otherConnection, true);
            }
            std::swap(module->Connection, otherConnection);
            engineNow = engine;
        }
        // The fixture has to know the engine as well; a name other than Firebird counts as SQLite.
        Fixture::useEngine(engine == QLatin1String("Firebird") ? cdtFirebird : cdtSQLite);
        // The table outlives a test, so rows added, renamed or deleted by the previous one are
        // cleared before the standard set goes in.
        module->Connection->Execute(QStringLiteral("DELETE FROM SYS_FLT"));
        for (const Row& r : rows())
            insert(r);
        // Every test begins as the ordinary user ADAM without special rights. A test that needs
        // someone else calls as() after useEngine, otherwise it would be overwritten here.
        as(stSecurityByUsersAndRights, QStringLiteral("ADAM"), false);
        // Made after the swap, so that the query uses the connection of the chosen engine.
        data = Fixture::query(module->Connection.get());
        // New settings drop the actual filter and the "only own" choice of the test before.
        settings = TGConfigurationContainer::Create();
        handler = std::make_unique<TBrowserFilter>(QStringLiteral("SYS_FLT"), 0, Browser, data.get(), settings.get());
        return true;
    }
    // Creates the system tables, the users and the data table on a new connection; it runs once
    // for each engine.
    static void prepare(TADOConnection& c, bool firebird)
    {
        // Filter rows belong to users of an application.
        testdb::createSystemTables(c,
            { QStringLiteral("SYS_DDEF"), QStringLiteral("SYS_USR"), QStringLiteral("SYS_FLT") },
            { App, QStringLiteral("JINA") });
        // Every user must exist in both applications before a filter row can name him. The row of
        // the program without users needs its own user "¤".
        for (const QString& app : { App, QStringLiteral("JINA") })
            for (const char* user : { "ADAM", "BETA", "CYRIL", "¤" })
                c.Execute(QStringLiteral("INSERT INTO SYS_USR (applicationID, UserName, GActive, ADAuthentication) "
                                         "VALUES (?, ?, 1, 0)"),
                    { app, QString::fromUtf8(user) });
        createTable(c, firebird);
    }
    // Stores the filter in the form the handler reads: the text is parsed to a container and saved
    // as bytes. The type number 0 is the one the handler of useEngine is created with.
    void insert(const Row& r)
    {
        TGContainerPtr f = r.filter.isEmpty() ? TGConfigurationContainer::Create() : filter(r.filter);
        module->Connection->Execute(
            QStringLiteral("INSERT INTO SYS_FLT (applicationID, UserName, TypeNumber, BrowserClassName, FilterName, "
                           "FilterCCF, GPublic) VALUES (?, ?, 0, ?, ?, ?, ?)"),
            { r.app, QString::fromUtf8(r.user), r.browser, QString::fromUtf8(r.name), f->saveToBytes(), r.gPublic });
    }
    // Changes the security object in place, with no new login. Leaving out the last argument
    // clears the rights. A dialog already open does not learn of the change from here.
    void as(TSecuritType type, const QString& user, bool admin, const QStringList& rights = {})
    {
        module->sec().typeOfSecurity = type;
        module->sec().userName = user;
        module->sec().admin = admin;
        module->sec().rights = rights;
    }
    // A column of a filter row of the user.
    QVariant stored(const char* column, const QString& user, const QString& name)
    {
        // The column goes into the text of the statement, so it can be an expression too; count()
        // passes COUNT(*). Application and browser are not in the condition, which works because
        // no user has the same name twice in rows().
        TADOQuery q;
        q.setConnection(module->Connection.get());
        q.SQL().setText(QStringLiteral("SELECT %1 FROM SYS_FLT WHERE UserName = :u AND FilterName = :n")
                            .arg(QString::fromLatin1(column)));
        q.Parameters().ParamByName(QStringLiteral("u")).Value = user;
        q.Parameters().ParamByName(QStringLiteral("n")).Value = name;
        q.Open();
        // Just the first row is read; when there is none the value is null, which toInt() turns to
        // 0.
        return q.Eof() ? QVariant() : q.Fields()[0]->Value();
    }
    // Through an aggregate, so there is a row to read even when nothing matches.
    int count(const QString& user, const QString& name) { return stored("COUNT(*)", user, name).toInt(); }
    // The IDs of FLTT that a condition selects.
    QList<int> idsOf(const QString& condition)
    {
        // The condition is run by the database, so a test checks what a filter selects and not how
        // its SQL is written.
        auto q = Fixture::query(module->Connection.get(), condition);
        return Fixture::ids(*q);
    }
    // The form is created but not executed. The caller must destroy it before the handler, to
    // which it holds a pointer.
    std::unique_ptr<TListFilterForm> openDialog()
    {
        return std::make_unique<TListFilterForm>(nullptr, handler.get(), nullptr);
    }
    bool moveTo(TListFilterForm& f, const QString& user, const QString& name)
    {
        // User and name are both needed, because "Aktivní" belongs to two users.
        return f.Q_SysFilter->Locate(QStringLiteral("UserName;FilterName"), QVariantList { user, name });
    }
    QModelIndex publicCell(TListFilterForm& f)
    {
        // RecNo counts from 1 and model rows from 0, so the first record is row 0. The column is
        // found by its field name, so its place in the grid does not matter.
        TDBGridModel& m = f.DBCtrlGridFilters->gridModel();
        return m.index(f.Q_SysFilter->RecNo() - 1,
            m.sectionOf(f.DBCtrlGridFilters->Columns().FindColumn(QStringLiteral("GPublic"))));
    }
    bool publicCheckable(TListFilterForm& f)
    {
        return f.DBCtrlGridFilters->gridModel().flags(publicCell(f)) & Qt::ItemIsUserCheckable;
    }
    // Queues one answer for an input box. The objects given by pointer are written when the box
    // comes up, so they must still exist at the time the action runs.
    void answerName(const QString& text, NameBox* seen = nullptr, int result = mrOk)
    {
        dialogs->answerDialog([text, seen, result](QDialog* d) {
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("Edit"));
            // What the box proposed is read before the text is replaced below.
            if (seen && edit) {
                seen->proposal = edit->text();
                seen->maxLength = edit->maxLength();
                seen->title = d->windowTitle();
            }
            // QLineEdit cuts a text that is longer than its maximum length, so the answer may
            // arrive shortened, as nameLongerThanTheColumn expects.
            if (edit)
                edit->setText(text);
            return result;
        });
    }
    // The scripted filter editor: notes whether it could save and what it
    // was given, puts `replacement` (when given) in, and ends with `result`.
    void answerEditor(EditorSeen* seen, const QString& replacement, int result = mrOk)
    {
        dialogs->answerDialog([seen, replacement, result](QDialog* d) {
            // Some other dialog in place of the editor is cancelled and leaves seen.opened false.
            auto* editor = qobject_cast<TEditFilterForm*>(d);
            if (!editor)
                return int(mrCancel);
            seen->opened = true;
            // The state of the save action is how the test learns whether the filter may be
            // changed.
            seen->canModify = editor->A_Ulozit->isEnabled();
            seen->name = editor->LabelFilterName->text();
            // Taken before the replacement, so it is the filter the editor was opened with.
            seen->given = editor->FilterCcf->saveToBytes();
            // A null string leaves the filter alone. The replacement is loaded into the container
            // the editor already has, as that is the one the dialog reads afterwards.
            if (!replacement.isNull())
                editor->FilterCcf->loadFromBytes(filter(replacement)->saveToBytes());
            return result;
        });
    }
    QStringList messageTexts() const
    {
        return dialogs->messageTexts();
    }
    static void failPosts(TListFilterForm& f)
    {
        // Throws before anything is written, so each later post of this dialog fails. Other
        // dialogs are not affected, as the handler is attached to this form's dataset.
        f.Q_SysFilter->BeforePost += [](TCustomADODataSet&) { throw EDatabaseError(QStringLiteral("Zápis odmítnut")); };
    }

private slots:
    void init()
    {
        // A new service per test, so that no answers or messages remain from the one before.
        dialogs = std::make_shared<TScriptedDialogService>();
        SetDialogService(dialogs);
    }
    void cleanup()
    {
        SetDialogService(nullptr);
        // Same order as in useEngine: the handler before the query it points to.
        handler.reset();
        data.reset();
    }
    void cleanupTestCase()
    {
        // The connections are closed here, before the temporary folder with the database is
        // removed.
        module.reset();
        otherConnection.reset();
        TSecurity::setRestrictionBuilder(nullptr);
    }

    // menu is what GetFiltersList offers for choosing, dialog what the managing form shows. The
    // two differ when the program has no users.
    void visibleFilters_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("onlyOwn");
        QTest::addColumn<QStringList>("menu");
        QTest::addColumn<QStringList>("dialog");
        QTest::addColumn<bool>("jenVlastniShown");
        // All six filters of this browser and application; "Aktivní" is there twice, since the
        // menu shows names without their users.
        const QStringList all { "Aktivní", "Aktivní", "Cyrilův", "Levné", "Společný", "Tajný" };
        const QStringList allRows { "ADAM/Aktivní", "ADAM/Levné", "BETA/Aktivní", "BETA/Tajný", "CYRIL/Cyrilův",
            "¤/Společný" };
        const QStringList noUserRows { "¤/Společný" };
        for (const QString& e : testdb::EngineConnections::names()) {
            // Puts the engine into the first column, so the values after the call begin with the
            // type.
            auto row = [&](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(e + QLatin1Char(' ') + QString::fromUtf8(name))) << e;
            };
            // Without users nothing is private, so the menu has all six names, while the dialog is
            // limited to the rows of "¤".
            row("no security") << int(stNoSecurity) << "¤" << false << false << all << noUserRows << false;
            // A "Jen vlastní" stored earlier counts for nothing without users.
            row("password, only own stored")
                << int(stSecurityByPassword) << "¤" << false << true << all << noUserRows << false;
            // ADAM sees his own two and the public ones of others. "Tajný" of BETA and "Společný"
            // of "¤" are private and left out.
            row("user") << int(stSecurityByUsersAndRights) << "ADAM" << false << false
                        << QStringList { "Aktivní", "Aktivní", "Cyrilův", "Levné" }
                        << QStringList { "ADAM/Aktivní", "ADAM/Levné", "BETA/Aktivní", "CYRIL/Cyrilův" } << true;
            row("user, only own") << int(stSecurityByUsersAndRights) << "ADAM" << false << true
                                  << QStringList { "Aktivní", "Levné" } << QStringList { "ADAM/Aktivní", "ADAM/Levné" }
                                  << true;
            // The administrator sees private filters of others too.
            row("administrator") << int(stSecurityByUsersAndRights) << "CYRIL" << true << false << all << allRows
                                 << true;
            // The restriction to own filters applies to the administrator as well; CYRIL is left
            // with his single one.
            row("administrator, only own") << int(stSecurityByUsersAndRights) << "CYRIL" << true << true
                                           << QStringList { "Cyrilův" } << QStringList { "CYRIL/Cyrilův" } << true;
        }
    }
    void visibleFilters()
    {
        QFETCH(QString, engine);
        QFETCH(int, type);
        QFETCH(QString, user);
        QFETCH(bool, admin);
        QFETCH(bool, onlyOwn);
        QFETCH(QStringList, menu);
        QFETCH(QStringList, dialog);
        QFETCH(bool, jenVlastniShown);
        if (!useEngine(engine))
            return;
        // After useEngine, which makes ADAM the user.
        as(TSecuritType(type), user, admin);
        handler->SetOnlyUserFilters(onlyOwn);
        QStringList list;
        // The result is the index of the actual filter in the list; none is set here, hence -1.
        QCOMPARE(handler->GetFiltersList(list), -1);
        QCOMPARE(list, menu);
        auto f = openDialog();
        QCOMPARE(rowsOf(*f->Q_SysFilter), dialog);
        // isVisibleTo asks whether the box would show if the form did, since the form itself is
        // not on screen.
        QCOMPARE(f->CheckBoxJenVlastni->isVisibleTo(f.get()), jenVlastniShown);
        QCOMPARE(f->BevelJenVlastni->isVisibleTo(f.get()), jenVlastniShown);
        // A stored choice must not appear as checked where there are no users to restrict to.
        QCOMPARE(f->CheckBoxJenVlastni->isChecked(), jenVlastniShown && onlyOwn);
    }

    void filtersListIndexOfActual_data() { testdb::EngineConnections::addRows(); }
    void filtersListIndexOfActual()
    {
        QFETCH(QString, engine);
        if (!useEngine(engine))
            return;
        handler->SetActualFilter(QStringLiteral("Cyrilův"));
        QStringList list { QStringLiteral("< Nefiltrovat >") };
        // The list is added to, not cleared, and the index counts the entry already there: 0 is "<
        // Nefiltrovat >", 1 and 2 are the two "Aktivní", 3 is "Cyrilův".
        QCOMPARE(handler->GetFiltersList(list), 3);
        QCOMPARE(list, QStringList({ "< Nefiltrovat >", "Aktivní", "Aktivní", "Cyrilův", "Levné" }));
        // Compared exactly: another case is another name.
        handler->SetActualFilter(QStringLiteral("cyrilův"));
        // Emptied by the test, because the call would append to it.
        list.clear();
        QCOMPARE(handler->GetFiltersList(list), -1);
        handler->SetActualFilter(QString());
        // An empty name removes the element from the settings instead of storing an empty text.
        QVERIFY(!settings->currentFindElement(QStringLiteral("actualFilter")));
        QCOMPARE(handler->GetActualFilter(), QString());
    }

    void queryFilter_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QList<int>>("ids");
        for (const QString& e : testdb::EngineConnections::names()) {
            auto row = [&](const char* n) -> QTestData& {
                return QTest::newRow(qPrintable(e + QLatin1Char(' ') + QString::fromUtf8(n))) << e;
            };
            // Four cases lead to an empty condition: no name, an unknown name, a filter without
            // lines, and a private filter of another user.
            row("empty name") << "ADAM" << false << "" << true << QList<int>();
            row("absent") << "ADAM" << false << "Neexistuje" << true << QList<int>();
            row("empty filter") << "ADAM" << false << "Cyrilův" << true << QList<int>();
            row("another's private") << "ADAM" << false << "Tajný" << true << QList<int>();
            // Two rows named "Aktivní": each user gets his own.
            row("own of two, ADAM") << "ADAM" << false << "Aktivní" << false << QList<int> { 1, 2 };
            row("own of two, BETA") << "BETA" << false << "Aktivní" << false << QList<int> { 3 };
            // A public filter of another user works when the user has none of that name himself.
            row("another's public") << "BETA" << false << "Levné" << false << QList<int> { 1 };
            // The administrator may use a private filter as well, unlike ADAM above.
            row("administrator, another's private") << "CYRIL" << true << "Tajný" << false << QList<int> { 4 };
        }
    }
    void queryFilter()
    {
        QFETCH(QString, engine);
        QFETCH(QString, user);
        QFETCH(bool, admin);
        QFETCH(QString, name);
        QFETCH(bool, empty);
        QFETCH(QList<int>, ids);
        if (!useEngine(engine))
            return;
        as(stSecurityByUsersAndRights, user, admin);
        const QString where = handler->GetQueryFilter(name, nullptr);
        // An empty string means no restriction, and running it would select everything, so the IDs
        // are not compared.
        if (empty) {
            QCOMPARE(where, QString());
            return;
        }
        // The brackets let the condition be joined to others by AND or OR without changing its
        // meaning.
        QVERIFY2(where.startsWith(QLatin1Char('(')) && where.endsWith(QLatin1Char(')')), qPrintable(where));
        QCOMPARE(idsOf(where), ids);
    }

    void deletedActualFilter_data() { testdb::EngineConnections::addRows(); }
    void deletedActualFilter()
    {
        QFETCH(QString, engine);
        if (!useEngine(engine))
            return;
        handler->SetActualFilter(QStringLiteral("Levné"));
        // Used once before the deletion, so that a result remembered from this call would show up
        // below.
        QVERIFY(!handler->GetQueryFilter(QStringLiteral("Levné"), nullptr).isEmpty());
        // Deleted directly in the table; the handler is not told and still holds the name as the
        // actual filter.
        module->Connection->Execute(
            QStringLiteral("DELETE FROM SYS_FLT WHERE FilterName = ?"), { QStringLiteral("Levné") });
        QStringList list;
        // The name is no longer in the list, so there is no index for it, and asking for its
        // condition is no error.
        QCOMPARE(handler->GetFiltersList(list), -1);
        QVERIFY(!list.contains(QStringLiteral("Levné")));
        QCOMPARE(handler->GetQueryFilter(QStringLiteral("Levné"), nullptr), QString());
    }

    void openingMovesToActual()
    {
        if (!useEngine(QStringLiteral("SQLite")))
            return;
        // Set before the form is made, since the form looks up the actual filter when it opens.
        handler->SetActualFilter(QStringLiteral("Levné"));
        auto f = openDialog();
        QCOMPARE(f->Q_SysFilter->FieldByName(QStringLiteral("FilterName")).AsString(), QStringLiteral("Levné"));
        QCOMPARE(f->windowTitle(), QStringLiteral("Seznam filtrů"));
        QCOMPARE(f->HelpContext, 2120);
    }

    void rightsPerRow()
    {
        if (!useEngine(QStringLiteral("SQLite")))
            return;
        auto f = openDialog();
        TDBGridModel& m = f->DBCtrlGridFilters->gridModel();

        // Another user's public filter: no rename, no delete, "Veřejný" fixed.
        QVERIFY(moveTo(*f, QStringLiteral("BETA"), QStringLiteral("Aktivní")));
        // The filter can be used and looked at, but nothing of it can be changed by ADAM.
        QVERIFY(!f->A_Rename->isEnabled());
        QVERIFY(!f->A_Delete->isEnabled());
        QVERIFY(f->A_Edit->isEnabled());
        QVERIFY(f->A_Use_Filter->isEnabled());
        QVERIFY(!publicCheckable(*f));
        // The model must refuse the value itself, besides not offering the check box, and must not
        // start an edit of the record.
        QVERIFY(!m.setData(publicCell(*f), int(Qt::Unchecked), Qt::CheckStateRole));
        QCOMPARE(f->Q_SysFilter->State(), dsBrowse);
        // "Editovat" opens the editor that cannot save, and stores nothing.
        const QByteArray before = stored("FilterCCF", QStringLiteral("BETA"), QStringLiteral("Aktivní")).toByteArray();
        EditorSeen seen;
        // The editor is made to change the filter and to end with OK, the strongest attempt; the
        // stored bytes still have to be the same.
        answerEditor(&seen, cond("ID", "=", "1"));
        f->A_Edit->trigger();
        QVERIFY(seen.opened);
        QVERIFY(!seen.canModify);
        QCOMPARE(seen.name, QStringLiteral("Aktivní"));
        QCOMPARE(stored("FilterCCF", QStringLiteral("BETA"), QStringLiteral("Aktivní")).toByteArray(), before);

        // An own row: rename and delete; "Veřejný" only with the right to publish.
        QVERIFY(moveTo(*f, QStringLiteral("ADAM"), QStringLiteral("Levné")));
        QVERIFY(f->A_Rename->isEnabled());
        QVERIFY(f->A_Delete->isEnabled());
        // Owning the filter is not enough to change whether it is public; that needs the right
        // added below.
        QVERIFY(!publicCheckable(*f));
        module->sec().rights = QStringList { QStringLiteral("Publish_Filters") };
        QVERIFY(moveTo(*f, QStringLiteral("ADAM"), QStringLiteral("Aktivní")));
        QVERIFY(publicCheckable(*f));
        // The right to publish covers own filters and does not extend to those of BETA.
        QVERIFY(moveTo(*f, QStringLiteral("BETA"), QStringLiteral("Aktivní")));
        QVERIFY(!publicCheckable(*f));

        // The administrator may change every row.
        as(stSecurityByUsersAndRights, QStringLiteral("CYRIL"), true);
        // The current record stays at BETA's "Aktivní" while the user changes, so the rights have
        // to be applied by hand.
        f->applyRights();
        QVERIFY(f->A_Rename->isEnabled());
        QVERIFY(f->A_Delete->isEnabled());
        QVERIFY(publicCheckable(*f));
        EditorSeen admin;
        // The null replacement and Cancel leave the row as it is; only the state of the editor
        // matters here.
        answerEditor(&admin, QString(), mrCancel);
        f->A_Edit->trigger();
        QVERIFY(admin.canModify);
    }

    void noRowsDisablesActions()
    {
        if (!useEngine(QStringLiteral("SQLite")))
            return;
        // No row has this browser class. The handler is declared before the form, so it is
        // destroyed after it.
        TBrowserFilter empty(QStringLiteral("SYS_FLT"), 0, QStringLiteral("TBrwPrazdny"), data.get(), settings.get());
        TListFilterForm f(nullptr, &empty, nullptr);
        QVERIFY(f.Q_SysFilter->IsEmpty());
        QVERIFY(!f.A_Use_Filter->isEnabled());
        QVERIFY(!f.A_Delete->isEnabled());
        QVERIFY(!f.A_Rename->isEnabled());
        QVERIFY(!f.A_Edit->isEnabled());
        QVERIFY(!f.DBCtrlGridFilters->isEnabled());
        // Creating a filter and switching filtering off need no current row, so they stay
        // available.
        QVERIFY(f.A_New->isEnabled());
        QVERIFY(f.A_NoFilter->isEnabled());
    }

    void newFilterAsksAgain()
    {
        if (!useEngine(QStringLiteral("SQLite")))
            return;
        auto f = openDialog();
        NameBox first, second, third;
        // One action uses up all three answers: the empty name and the name ADAM already has are
        // refused with a message each, and the third is taken.
        answerName(QString(), &first);
        answerName(QStringLiteral("Aktivní"), &second);
        answerName(QStringLiteral("Počet"), &third);
        EditorSeen seen;
        answerEditor(&seen, cond("POCET", ">", "5"));
        f->A_New->trigger();
        QCOMPARE(first.title, QStringLiteral("Nový filtr"));
        QCOMPARE(first.proposal, QStringLiteral("Nový filtr"));
        QCOMPARE(second.proposal, QStringLiteral("Nový filtr"));
        // The box proposes the standard name each time and not the refused one.
        QCOMPARE(third.proposal, QStringLiteral("Nový filtr"));
        QCOMPARE(
            messageTexts(), QStringList({ "Název filtru musí být zadán!", "Filtr s takovým názvem již existuje!" }));
        QVERIFY(seen.canModify);
        QCOMPARE(seen.name, QStringLiteral("Počet"));
        QCOMPARE(count(QStringLiteral("ADAM"), QStringLiteral("Počet")), 1);
        // A new filter starts as private.
        QCOMPARE(stored("GPublic", QStringLiteral("ADAM"), QStringLiteral("Počet")).toInt(), 0);
        // The dialog moves to the row it has just added.
        QCOMPARE(f->Q_SysFilter->FieldByName(QStringLiteral("FilterName")).AsString(), QStringLiteral("Počet"));
        // POCET > 5 selects the row with ID 3, so what the editor wrote is what was stored.
        QCOMPARE(idsOf(handler->GetQueryFilter(QStringLiteral("Počet"), nullptr)), QList<int> { 3 });

        // Cancelled in the editor: nothing stored.
        answerName(QStringLiteral("Zrušený"));
        answerEditor(&seen, cond("ID", "=", "1"), mrCancel);
        f->A_New->trigger();
        QCOMPARE(count(QStringLiteral("ADAM"), QStringLiteral("Zrušený")), 0);
        // No answer is left over, so the name box and the editor did come up before the cancel.
        QCOMPARE(dialogs->pendingAnswers(), 0);
    }

    void failingInsertIsShown()
    {
        if (!useEngine(QStringLiteral("SQLite")))
            return;
        auto f = openDialog();
        // Attached before the action, so the insert itself fails.
        failPosts(*f);
        EditorSeen seen;
        answerName(QStringLiteral("Nezapsaný"));
        answerEditor(&seen, cond("ID", "=", "1"));
        f->A_New->trigger();
        QCOMPARE(dialogs->messages.size(), 1);
        QCOMPARE(dialogs->messages[0].type, TMsgDlgType::mtError);
        QVERIFY(dialogs->messages[0].text.contains(QStringLiteral("Zápis odmítnut")));
        // The insert has to be undone after the failure, otherwise the dataset would stay in
        // insert state with an unsaved row.
        QCOMPARE(f->Q_SysFilter->State(), dsBrowse);
        QCOMPARE(count(QStringLiteral("ADAM"), QStringLiteral("Nezapsaný")), 0);
        // The four rows ADAM sees in the standard set, with no trace of the new one.
        QCOMPARE(rowsOf(*f->Q_SysFilter).size(), 4);
    }

    void newAsCopyEditRenameDelete_data() { testdb::EngineConnections::addRows(); }
    void newAsCopyEditRenameDelete()
    {
        QFETCH(QString, engine);
        if (!useEngine(engine))
            return;
        auto f = openDialog();
        // A copy of "Levné" (CENA < 2).
        QVERIFY(moveTo(*f, QStringLiteral("ADAM"), QStringLiteral("Levné")));
        NameBox box;
        EditorSeen seen;
        answerName(QStringLiteral("Levné 2"), &box);
        // The editor leaves the filter as it came, so a match with ID 1 below shows that the copy
        // started from the condition of "Levné".
        answerEditor(&seen, QString());
        f->A_NewAsCopy->trigger();
        // The name of the source is proposed, although it is taken and has to be changed.
        QCOMPARE(box.proposal, QStringLiteral("Levné"));
        QVERIFY(seen.canModify);
        QCOMPARE(idsOf(handler->GetQueryFilter(QStringLiteral("Levné 2"), nullptr)), QList<int> { 1 });
        QCOMPARE(f->Q_SysFilter->FieldByName(QStringLiteral("FilterName")).AsString(), QStringLiteral("Levné 2"));

        // Editing one's own filter stores what the editor wrote.
        answerEditor(&seen, cond("ID", "=", "2"));
        // The dialog is already at the copy, so the edit goes to "Levné 2" and not to its source.
        f->A_Edit->trigger();
        QCOMPARE(idsOf(handler->GetQueryFilter(QStringLiteral("Levné 2"), nullptr)), QList<int> { 2 });

        // Renamed to a name as long as the column: found under it only.
        const QString longName = QString(40, QLatin1Char('x'));
        // 40 characters fill the column exactly.
        answerName(longName);
        f->A_Rename->trigger();
        QCOMPARE(messageTexts(), QStringList());
        // Renaming changes part of what identifies the row; there must be no row left under the
        // old name.
        QCOMPARE(count(QStringLiteral("ADAM"), QStringLiteral("Levné 2")), 0);
        QCOMPARE(idsOf(handler->GetQueryFilter(longName, nullptr)), QList<int> { 2 });
        QStringList list;
        handler->GetFiltersList(list);
        QVERIFY(list.contains(longName));
        QVERIFY(!list.contains(QStringLiteral("Levné 2")));
        // Renamed again: the row is found by the key it holds now.
        NameBox again;
        answerName(QStringLiteral("Drahé"), &again);
        f->A_Rename->trigger();
        QCOMPARE(again.title, QStringLiteral("Změna názvu filtru"));
        // The box proposes the current name, which shows that the dialog follows the renamed row.
        QCOMPARE(again.proposal, longName);
        QCOMPARE(count(QStringLiteral("ADAM"), QStringLiteral("Drahé")), 1);
        QCOMPARE(count(QStringLiteral("ADAM"), longName), 0);
        // The same name again changes nothing and is no error.
        answerName(QStringLiteral("Drahé"));
        // The check for a name already in use must not count the row being renamed.
        f->A_Rename->trigger();
        QCOMPARE(messageTexts(), QStringList());
        QCOMPARE(count(QStringLiteral("ADAM"), QStringLiteral("Drahé")), 1);

        // Deleting asks first; No keeps the row.
        dialogs->answerMessage(mrNo);
        f->A_Delete->trigger();
        QCOMPARE(dialogs->messages.last().text, QStringLiteral("Opravdu si přejete zrušit filtr \"Drahé\" ?"));
        QCOMPARE(dialogs->messages.last().defaultResult, mrYes);
        QCOMPARE(count(QStringLiteral("ADAM"), QStringLiteral("Drahé")), 1);
        dialogs->answerMessage(mrYes);
        f->A_Delete->trigger();
        QCOMPARE(count(QStringLiteral("ADAM"), QStringLiteral("Drahé")), 0);
        // The copy was added and deleted, so the four rows of the standard set remain.
        QCOMPARE(rowsOf(*f->Q_SysFilter).size(), 4);
    }

    void renameFailureIsShown()
    {
        if (!useEngine(QStringLiteral("SQLite")))
            return;
        auto f = openDialog();
        QVERIFY(moveTo(*f, QStringLiteral("ADAM"), QStringLiteral("Levné")));
        failPosts(*f);
        answerName(QStringLiteral("Jinak"));
        f->A_Rename->trigger();
        QCOMPARE(dialogs->messages.size(), 1);
        // After the failure the edit is cancelled: the dataset shows the old name again and the
        // table was not written.
        QCOMPARE(f->Q_SysFilter->State(), dsBrowse);
        QCOMPARE(f->Q_SysFilter->FieldByName(QStringLiteral("FilterName")).AsString(), QStringLiteral("Levné"));
        QCOMPARE(count(QStringLiteral("ADAM"), QStringLiteral("Levné")), 1);
    }

    void useAndNoFilter()
    {
        if (!useEngine(QStringLiteral("SQLite")))
            return;
        {
            auto f = openDialog();
            // Used although it belongs to CYRIL and has no conditions; being public is enough.
            QVERIFY(moveTo(*f, QStringLiteral("CYRIL"), QStringLiteral("Cyrilův")));
            f->A_Use_Filter->trigger();
            // Only the name is kept in the handler's settings; the dialog closes with OK.
            QCOMPARE(f->result(), int(mrOk));
            QCOMPARE(handler->GetActualFilter(), QStringLiteral("Cyrilův"));
        }
        {
            auto f = openDialog();
            // A second dialog over the same handler opens at the filter chosen in the first.
            QCOMPARE(f->Q_SysFilter->FieldByName(QStringLiteral("FilterName")).AsString(), QStringLiteral("Cyrilův"));
            f->A_NoFilter->trigger();
            // The result is Cancel although the actual filter was changed, so the result alone
            // does not tell a caller that filtering was switched off.
            QCOMPARE(f->result(), int(mrCancel));
            QCOMPARE(handler->GetActualFilter(), QString());
            QVERIFY(!settings->currentFindElement(QStringLiteral("actualFilter")));
        }
    }

    void togglingPublicPostsOnClose()
    {
        if (!useEngine(QStringLiteral("SQLite")))
            return;
        module->sec().rights = QStringList { QStringLiteral("Publish_Filters") };
        auto f = openDialog();
        QVERIFY(moveTo(*f, QStringLiteral("ADAM"), QStringLiteral("Aktivní")));
        // Checking the box only starts an edit of the record; nothing is stored until the dialog
        // is left.
        QVERIFY(f->DBCtrlGridFilters->gridModel().setData(publicCell(*f), int(Qt::Checked), Qt::CheckStateRole));
        QCOMPARE(f->Q_SysFilter->State(), dsEdit);
        // Even the action that leaves without a filter posts the pending change first.
        f->A_NoFilter->trigger();
        QCOMPARE(f->result(), int(mrCancel));
        QCOMPARE(stored("GPublic", QStringLiteral("ADAM"), QStringLiteral("Aktivní")).toInt(), 1);

        // A post that fails keeps the dialog open, the change undone.
        auto g = openDialog();
        QVERIFY(moveTo(*g, QStringLiteral("ADAM"), QStringLiteral("Levné")));
        failPosts(*g);
        // "Levné" is public in the standard set, so here the mark is taken away.
        QVERIFY(g->DBCtrlGridFilters->gridModel().setData(publicCell(*g), int(Qt::Unchecked), Qt::CheckStateRole));
        g->A_Use_Filter->trigger();
        // A result of 0 means that the form was not closed.
        QCOMPARE(g->result(), 0);
        QCOMPARE(dialogs->messages.size(), 1);
        QCOMPARE(g->Q_SysFilter->State(), dsBrowse);
        // The dataset went back to 1, so the dialog does not show a value that was not stored.
        QCOMPARE(g->Q_SysFilter->FieldByName(QStringLiteral("GPublic")).AsInteger(), 1);
        QCOMPARE(stored("GPublic", QStringLiteral("ADAM"), QStringLiteral("Levné")).toInt(), 1);
    }

    void onlyOwnCheckBox()
    {
        if (!useEngine(QStringLiteral("SQLite")))
            return;
        auto f = openDialog();
        QVERIFY(moveTo(*f, QStringLiteral("ADAM"), QStringLiteral("Levné")));
        // The list is read again with the restriction, and the dialog has to find the current
        // filter in it again.
        f->CheckBoxJenVlastni->click();
        QCOMPARE(rowsOf(*f->Q_SysFilter), QStringList({ "ADAM/Aktivní", "ADAM/Levné" }));
        QCOMPARE(f->Q_SysFilter->FieldByName(QStringLiteral("FilterName")).AsString(), QStringLiteral("Levné"));
        QVERIFY(handler->GetOnlyUserFilters());
        f->CheckBoxJenVlastni->click();
        QCOMPARE(rowsOf(*f->Q_SysFilter).size(), 4);
        // The default is kept by the absence of the element, not by a stored false.
        QVERIFY(!settings->currentFindElement(QStringLiteral("OnlyUserFilters")));
    }

    void savedFileCarriesTheKeys()
    {
        if (!useEngine(QStringLiteral("SQLite")))
            return;
        auto f = openDialog();
        QVERIFY(moveTo(*f, QStringLiteral("ADAM"), QStringLiteral("Levné")));
        const QString path = dir.filePath(QStringLiteral("levne.flt"));
        // The answer for the file dialog; the name it proposed is recorded and checked below.
        dialogs->answerFile(path);
        f->A_Save->trigger();
        QCOMPARE(dialogs->files.size(), 1);
        QCOMPARE(dialogs->files[0].kind, TFileDialogKind::Save);
        QCOMPARE(dialogs->files[0].caption, QStringLiteral("Uložení filtru"));
        QCOMPARE(dialogs->files[0].fileName, QStringLiteral("Levné"));
        QCOMPARE(dialogs->files[0].defaultExtension, QStringLiteral("flt"));
        QCOMPARE(dialogs->files[0].filter,
            QStringLiteral("Soubory s nastavením filtru (*.flt)|*.flt|Všechny soubory (*.*)|*.*"));
        TGContainerPtr file = TGConfigurationContainer::Create();
        file->loadFromFile(path);
        // The file carries keys beside the conditions, so that loading can tell whom the filter
        // belongs to.
        QCOMPARE(file->currentGetString(QStringLiteral("BrowserClassName")), Browser);
        // The second class name is written only for handlers that have one, as the report's
        // handler below.
        QVERIFY(!file->currentFindElement(QStringLiteral("ExtendedBrowserClassName")));
        QCOMPARE(file->currentGetInteger(QStringLiteral("GPublic")), 1);
        QCOMPARE(file->currentGetString(QStringLiteral("FileType")), QStringLiteral("FILTER"));
        QVERIFY(ChildContainer(file.get(), QStringLiteral("Line0")));

        // A private one leaves GPublic out; a report's filter names its report.
        QVERIFY(moveTo(*f, QStringLiteral("ADAM"), QStringLiteral("Aktivní")));
        // The same path and container are used again, so GPublic can be missing only if saving and
        // loading both replace the earlier content.
        dialogs->answerFile(path);
        f->A_Save->trigger();
        file->loadFromFile(path);
        QVERIFY(!file->currentFindElement(QStringLiteral("GPublic")));
        // A handler of another table with a second class name. No database row is needed, because
        // the container is built directly.
        TBrowserFilter report(QStringLiteral("SYS_RMRF"), 3, QStringLiteral("Kategorie"), data.get(), settings.get(),
            QStringLiteral("Sestava"));
        TGContainerPtr r = report.FilterFileContainer(*TGConfigurationContainer::Create(), 0);
        QCOMPARE(r->currentGetString(QStringLiteral("ExtendedBrowserClassName")), QStringLiteral("Sestava"));
        QCOMPARE(r->currentGetString(QStringLiteral("BrowserClassName")), QStringLiteral("Kategorie"));
    }

    void loadingFiles_data()
    {
        QTest::addColumn<QString>("fileText");
        QTest::addColumn<QStringList>("rights");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("gPublic");
        const QString plain = cond("ID", "=", "2");
        const QStringList none, publish { "Publish_Filters" }, own { "Define_own_sql_conditions_in_filters" };
        // Puts the keys of the file before the conditions, as text of a single container.
        auto file
            = [](const char* keys, const QString& body) { return QString::fromUtf8(keys) + QLatin1Char(' ') + body; };
        const QString other = QStringLiteral("Filtr nepatří k této kategorii dat !");
        // The comparisons differ: the file type is accepted in any case, while the browser class
        // has to match exactly, as the rows below show.
        QTest::newRow("plain") << file("BrowserClassName = \"TBrwOsoby\" FileType = \"FILTER\"", plain) << none
                               << QString() << 0;
        QTest::newRow("lower-case type") << file("BrowserClassName = \"TBrwOsoby\" FileType = \"filter\"", plain)
                                         << none << QString() << 0;
        QTest::newRow("other browser") << file("BrowserClassName = \"TBrwJiny\" FileType = \"FILTER\"", plain) << none
                                       << other << 0;
        QTest::newRow("other case of the browser")
            << file("BrowserClassName = \"tbrwosoby\" FileType = \"FILTER\"", plain) << none << other << 0;
        // A file with a second class name is refused even though the first one matches, because
        // this browser has none.
        QTest::newRow("a report's file") << file("BrowserClassName = \"TBrwOsoby\" ExtendedBrowserClassName = \"R\" "
                                                 "FileType = \"FILTER\"",
            plain) << none << other << 0;
        QTest::newRow("no type") << file("BrowserClassName = \"TBrwOsoby\"", plain) << none
                                 << QStringLiteral("Neplatný formát souboru!") << 0;
        // Without the right to publish the filter is still loaded, without a message, but as a
        // private one.
        QTest::newRow("public, may not publish")
            << file("BrowserClassName = \"TBrwOsoby\" GPublic = 1 FileType = \"FILTER\"", plain) << none << QString()
            << 0;
        QTest::newRow("public, may publish")
            << file("BrowserClassName = \"TBrwOsoby\" GPublic = 1 FileType = \"FILTER\"", plain) << publish << QString()
            << 1;
        QTest::newRow("own SQL without the right")
            << file("BrowserClassName = \"TBrwOsoby\" FileType = \"FILTER\"", OwnSQL) << none
            << QStringLiteral("Filtr obsahuje vlastní podmínky SQL, které nemáte právo zadávat !") << 0;
        QTest::newRow("own SQL with the right")
            << file("BrowserClassName = \"TBrwOsoby\" FileType = \"FILTER\"", OwnSQL) << own << QString() << 0;
    }
    void loadingFiles()
    {
        QFETCH(QString, fileText);
        QFETCH(QStringList, rights);
        QFETCH(QString, error);
        QFETCH(int, gPublic);
        if (!useEngine(QStringLiteral("SQLite")))
            return;
        // After useEngine, which clears the rights.
        module->sec().rights = rights;
        // The base name of the file becomes the proposed name of the filter.
        const QString path = dir.filePath(QStringLiteral("Načtený.flt"));
        filter(fileText)->saveToFile(path);
        auto f = openDialog();
        dialogs->answerFile(path);
        NameBox box;
        // The answer is needed in the failing cases too: the proposal is checked before them, so
        // the name is asked for before the file is refused.
        answerName(QStringLiteral("Načtený"), &box);
        f->A_Load->trigger();
        QCOMPARE(dialogs->files.value(0).caption, QStringLiteral("Načtení filtru"));
        QCOMPARE(dialogs->files.value(0).kind, TFileDialogKind::Open);
        QCOMPARE(box.proposal, QStringLiteral("Načtený"));
        QCOMPARE(box.title, QStringLiteral("Načtení filtru"));
        // A refused file leaves one message and no row.
        if (!error.isEmpty()) {
            QCOMPARE(messageTexts(), QStringList { error });
            QCOMPARE(count(QStringLiteral("ADAM"), QStringLiteral("Načtený")), 0);
            return;
        }
        QCOMPARE(messageTexts(), QStringList());
        QCOMPARE(count(QStringLiteral("ADAM"), QStringLiteral("Načtený")), 1);
        QCOMPARE(stored("GPublic", QStringLiteral("ADAM"), QStringLiteral("Načtený")).toInt(), gPublic);
        // The file's keys are not kept with the filter.
        TGContainerPtr kept = TGConfigurationContainer::Create();
        // Reads the stored bytes directly, to see what was kept beyond what the dialog shows.
        kept->loadFromBytes(stored("FilterCCF", QStringLiteral("ADAM"), QStringLiteral("Načtený")).toByteArray());
        QVERIFY(!kept->currentFindElement(QStringLiteral("FileType")));
        QVERIFY(!kept->currentFindElement(QStringLiteral("BrowserClassName")));
        QVERIFY(!kept->currentFindElement(QStringLiteral("GPublic")));
        QVERIFY(ChildContainer(kept.get(), QStringLiteral("Line0")));
        QCOMPARE(f->Q_SysFilter->FieldByName(QStringLiteral("FilterName")).AsString(), QStringLiteral("Načtený"));
    }

    void loadingUnderATakenName()
    {
        if (!useEngine(QStringLiteral("SQLite")))
            return;
        const QString path = dir.filePath(QStringLiteral("Levné.flt"));
        filter(QStringLiteral("BrowserClassName = \"TBrwOsoby\" FileType = \"FILTER\" ") + cond("ID", "=", "2"))
            ->saveToFile(path);
        auto f = openDialog();
        dialogs->answerFile(path);
        NameBox box;
        // The first answer accepts the proposed name, which ADAM already has. The question comes
        // again, and the second answer cancels it and ends the loading.
        answerName(QStringLiteral("Levné"), &box);
        answerName(QString(), nullptr, mrCancel);
        f->A_Load->trigger();
        QCOMPARE(box.proposal, QStringLiteral("Levné"));
        QCOMPARE(messageTexts(), QStringList { "Filtr s takovým názvem, pro daného uživatele, již existuje!" });
        // Neither a second row nor a changed one: the four of the standard set.
        QCOMPARE(rowsOf(*f->Q_SysFilter).size(), 4);
    }

    void nameLongerThanTheColumn_data() { testdb::EngineConnections::addRows(); }
    void nameLongerThanTheColumn()
    {
        QFETCH(QString, engine);
        if (!useEngine(engine))
            return;
        // The limit of the name; the input box gets it as its maximum length.
        QCOMPARE(handler->FilterNameSize(), 40);
        auto f = openDialog();
        NameBox box;
        // One character too many, which the box cuts to 40. Editor, table and condition then all
        // work with the shortened name.
        answerName(QString(41, QLatin1Char('n')), &box);
        EditorSeen seen;
        answerEditor(&seen, cond("ID", "=", "1"));
        f->A_New->trigger();
        QCOMPARE(box.maxLength, 40);
        QCOMPARE(seen.name, QString(40, QLatin1Char('n')));
        QCOMPARE(count(QStringLiteral("ADAM"), QString(40, QLatin1Char('n'))), 1);
        QCOMPARE(idsOf(handler->GetQueryFilter(QString(40, QLatin1Char('n')), nullptr)), QList<int> { 1 });
    }

    void readFilterFileAlone()
    {
        // A file of a report with class names K and S. Its public mark is 7 and its type is in
        // mixed case, both still accepted.
        TGContainerPtr file = filter(QStringLiteral(
            "BrowserClassName = \"K\" ExtendedBrowserClassName = \"S\" GPublic = 7 FileType = \"Filter\" X = 1"));
        const TFilterFileContent c
            = TBrowserFilter::ReadFilterFile(*file, QStringLiteral("K"), QStringLiteral("S"), false);
        // Any value other than 0 is expected to count as public: 7 becomes 1.
        QCOMPARE(c.gPublic, 1);
        // The four keys of the file are taken out, so X is all that remains of five elements.
        QCOMPARE(c.filter->currentCount(), 1);
        QVERIFY(c.filter->currentFindElement(QStringLiteral("X")));
        // The file names the report S and the caller expects none, so it is refused.
        QVERIFY_THROWS_EXCEPTION(
            EFilterFileError, TBrowserFilter::ReadFilterFile(*file, QStringLiteral("K"), QString(), false));
        // The type is a number and not text; this must give the same error as a wrong type.
        TGContainerPtr wrongType = filter(QStringLiteral("BrowserClassName = \"K\" FileType = 5"));
        QVERIFY_THROWS_EXCEPTION(
            EFilterFileError, TBrowserFilter::ReadFilterFile(*wrongType, QStringLiteral("K"), QString(), true));
    }
};

// The forms are widgets, so QTEST_MAIN creates the application before the test object.
QTEST_MAIN(TestBrowserFilters)
#include "tst_browserfilters.moc"
