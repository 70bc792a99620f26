/*
 * Drives two kinds of multi-page record form, one with tabs and one with a page tree, through
 * mouse clicks, keys and data set calls, and checks pages, rights, posting and nested lists. Each
 * test gets a fresh program object holding a small database, two person rows and a browser. A test
 * sets rights, makes a form, runs a body while the form shows, and compares what it collected
 * afterwards. The fake lists, the shift form and the record's data set append to one shared log,
 * so tests can check the order of events as well as the events themselves.
 */
#include "frame/tests/dbappwindow/DBAppFixture.h"

#include "database/DBUtils.h"
#include "frame/ABMPForm.h"
#include "frame/ABrTMPForm.h"
#include "frame/ABrowser.h"
#include "frame/ANestBrw.h"
#include "frame/AShiftForm.h"
#include "frame/CCSBrws.h"
#include "platform/ui/DBCtrls.h"

#include <QAction>
#include <QKeyEvent>
#include <QTabBar>
#include <QVBoxLayout>
#include <QtTest>

using namespace dmtest;
using namespace dbapptest;

namespace {

// Only OSOBA, the record's table, and ADRESA, a detail table, exist here. SKRYTA, used further
// down, is no table at all: it serves purely as a name for the read right check.
const QString Structure = QStringLiteral(R"x(
ApplicationID = "TESTAPP"
ApplicationTitle = "Zkušební aplikace"
VersionTimeStamp = datetime "2024-03-05 14:30:00"
DatabaseStructure {
  OSOBA {
    Title = "Osoby"
    Number = 2
    Fields [
      ID { Type = "INTEGER" Title = "Číslo" Primary = true Required = true }
      Jmeno { Type = "varchar(30)" Title = "Jméno" }
      Stat { Type = "varchar(10)" Title = "Stát" DefaultValue = "CZ" }
    ]
  }
  ADRESA {
    Title = "Adresy"
    Number = 3
    Fields [
      AdresaID { Type = "INTEGER" Title = "Číslo adresy" Primary = true Required = true }
      ID { Type = "INTEGER" Title = "Osoba" }
      Ulice { Type = "varchar(30)" Title = "Ulice" }
    ]
  }
}
DBObjectList { }
DefaultRecords { }
DBObjectsDescriptions { }
)x");

// Events in the order they happened. Several tests compare the whole list, so a new message
// anywhere in the fakes changes their expected values.
QStringList g_log;

// Rights by table; a record whose Stat is "SK" cannot be posted.
class FakeSecurity : public TSecurity {
public:
    using TSecurity::TSecurity;
    // Names of the tables to refuse, matched without regard to case. An empty list refuses
    // nothing. Tests change these lists directly, also while a form exists.
    QStringList noRead, noInsert, noDelete;

    bool getRightTableRead(const QString& t) const override { return !noRead.contains(t, Qt::CaseInsensitive); }
    bool getRightTableEdit(const QString&) const override { return true; }
    bool getRightTableInsert(const QString& t) const override { return !noInsert.contains(t, Qt::CaseInsensitive); }
    bool getRightTableDelete(const QString& t) const override { return !noDelete.contains(t, Qt::CaseInsensitive); }
    // Goes through the table name of the data set, so one entry in noRead refuses both the table
    // and the data sets over it.
    bool getRightDataSetRead(const TCustomADODataSet& ds) const override
    {
        return getRightTableRead(GetDataSetTableName(ds));
    }
    bool getRightTFieldRead(const TField*) const override { return true; }
    bool getRightTFieldEdit(const TField*) const override { return true; }
    bool getRightTableFieldRead(const QString&, const QString&) const override { return true; }
    bool getRightTableFieldEdit(const QString&, const QString&) const override { return true; }
    bool getCustomRight(const QString&) const override { return false; }
    QString getDataSetRestrictionFilter(const TCustomADODataSet&) const override { return {}; }
    // This is how the tests make saving the record fail. A data set without a Stat field, such as
    // the one over ADRESA, passes, and the text thrown here is the one the tests expect among the
    // messages.
    void checkDataSetRecordValueAccordingToRestriction(const TCustomADODataSet& ds) const override
    {
        if (const TField* f = ds.FindField(QStringLiteral("Stat")); f && f->AsString() == QLatin1String("SK"))
            throw Exception(QStringLiteral("Záznam je mimo omezení uživatele."));
    }
};

// Settings for objects that are created through class factories, where a test cannot pass
// arguments of its own. The data set is read once, when the browser is constructed;
// nestedPostFails is read at each post, so it can be switched while a form shows.
struct Knobs {
    TCustomADODataSet* dataSet = nullptr;
    bool nestedPostFails = false;
};
Knobs g_knobs;

// A detail list that tells what reaches it, with a shortcut of its own.
class TNestedLogged : public TAbstractNestedBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TNestedLogged")
public:
    TNestedLogged(
        QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra, QString tag, QString table)
        : TAbstractNestedBrowser(owner, ccf, id, extra)
        , m_tag(std::move(tag))
        , m_table(std::move(table))
    {
        // Must use the member: the parameter was moved from in the initializer list and no longer
        // holds the text.
        g_log << m_tag + QStringLiteral(" created");
        auto* action = new QAction(this);
        // The same keys that the shortcut test sends. The action is a child of the list and its
        // handler only writes to the log, which shows which list got the key.
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_J));
        connect(action, &QAction::triggered, this, [this] { g_log << m_tag + QStringLiteral(" shortcut"); });
    }
    // The query stays owned by m_ownedQuery and callers get a plain pointer, so another call would
    // replace the query handed out before. The cancel handler captures this, which holds because
    // the list keeps the query.
    TCustomADODataSet* getBrowserDataSet() override
    {
        m_ownedQuery = std::make_unique<TADOQuery>(QStringLiteral("Q_Nested"));
        m_ownedQuery->setConnection(MainDataModule()->Connection.get());
        m_ownedQuery->SQL().setText(QStringLiteral("SELECT * FROM ") + m_table);
        m_ownedQuery->AfterCancel = [this](TCustomADODataSet&) { g_log << m_tag + QStringLiteral(" cancel"); };
        return m_ownedQuery.get();
    }
    // The log entry comes first, so a post that fails is recorded too. The exception is thrown
    // before the inherited post, which is then not reached.
    void postCurrentRecord() override
    {
        g_log << m_tag + QStringLiteral(" post");
        if (g_knobs.nestedPostFails)
            throw Exception(QStringLiteral("Záznam seznamu nelze uložit."));
        TAbstractNestedBrowser::postCurrentRecord();
    }
    void refreshDataSet(bool restore) override
    {
        g_log << m_tag + QStringLiteral(" refresh");
        TAbstractNestedBrowser::refreshDataSet(restore);
    }

private:
    QString m_tag, m_table;
};

// The two lists differ only in log tag and table. They are separate classes because tests find
// them by type and because the form keeps a list's settings under its class name, for example
// TNestedPersons.
class TNestedAddresses : public TNestedLogged {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TNestedAddresses")
public:
    TNestedAddresses(QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra)
        : TNestedLogged(owner, ccf, id, extra, QStringLiteral("addresses"), QStringLiteral("ADRESA"))
    {
    }
};

class TNestedPersons : public TNestedLogged {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TNestedPersons")
public:
    TNestedPersons(QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra)
        : TNestedLogged(owner, ccf, id, extra, QStringLiteral("persons"), QStringLiteral("OSOBA"))
    {
    }
};

// A shift form that records which calls reach it. Refresh still does the inherited work, while
// post and cancel are only logged, so those entries prove the call and not any saving.
class TTestShift : public TAbstractShiftForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TTestShift")
public:
    TTestShift(QWidget* owner, TGConfigurationContainer* ccf, TDataSource* master)
        : TAbstractShiftForm(owner, ccf, master)
    {
        g_log << QStringLiteral("shift created");
        LeftDataSource->setDataSet(query());
        RightDataSource->setDataSet(query());
    }
    // No test moves records between the two sides, so both moves do nothing.
    void moveRecordLeft() override { }
    void moveRecordRight() override { }
    void RefreshDataSets() override
    {
        g_log << QStringLiteral("shift refresh");
        TAbstractShiftForm::RefreshDataSets();
    }
    void PostNestedBrowserDataSets() override { g_log << QStringLiteral("shift post"); }
    void CancelNestedBrowserDataSets() override { g_log << QStringLiteral("shift cancel"); }

private:
    // Makes a new query at each call. The left and right side therefore have the same rows but
    // separate cursors.
    TADOQuery* query()
    {
        auto* q = createDataSet<TADOQuery>(QStringLiteral("Q"));
        q->setConnection(MainDataModule()->Connection.get());
        q->SQL().setText(QStringLiteral("SELECT ID, Jmeno FROM OSOBA"));
        return q;
    }
};

// The record's own fields; the designed active control is EditName.
template <class Base> class PagesForm : public Base {
public:
    // Base is a template parameter, so inherited members are found only through this->. The order
    // of the AddPage calls sets the tab indexes used by the tests: 0 is the record page, 1 Adresy,
    // 2 Souhrn, 3 Poznámky and 4 Tajné.
    PagesForm(QWidget* owner, TGConfigurationContainer* ccf, void* extra)
        : Base(owner, ccf, extra)
    {
        this->setWindowTitle(QStringLiteral("Osoba"));
        auto* layout = new QVBoxLayout(this->TabSheetForm);
        EditName = new TDBEdit(this->TabSheetForm);
        EditName->setObjectName(QStringLiteral("EditName"));
        EditName->setDataSource(this->DataSource);
        EditName->setDataField(QStringLiteral("Jmeno"));
        EditOther = new TDBEdit(this->TabSheetForm);
        EditOther->setDataSource(this->DataSource);
        EditOther->setDataField(QStringLiteral("Stat"));
        layout->addWidget(EditName);
        layout->addWidget(EditOther);
        PageAdresy = this->AddPage(QStringLiteral("Adresy"));
        // The only page given a help context here. One test checks that the form takes it over and
        // keeps it on pages that have none.
        PageAdresy->HelpContext = 4711;
        PageSouhrn = this->AddPage(QStringLiteral("Souhrn"));
        auto* summary = new QVBoxLayout(PageSouhrn);
        // The nested lists and the shift form share this page, so each gets a frame of its own as
        // container.
        SummaryBrowsers = new QFrame(PageSouhrn);
        SummaryShift = new QFrame(PageSouhrn);
        summary->addWidget(SummaryBrowsers);
        summary->addWidget(SummaryShift);
        PagePoznamky = this->AddPage(QStringLiteral("Poznámky"));
        PageTajne = this->AddPage(QStringLiteral("Tajné"));
        EditName->setFocus();
    }
    // The inherited handling runs first, then the page is logged, then its lists are made or
    // refreshed. The first visit to Souhrn therefore logs "page Souhrn", "persons created", "shift
    // created"; a later one logs "page Souhrn", "persons refresh", "shift refresh".
    void PageControlChange() override
    {
        Base::PageControlChange();
        QWidget* page = this->PageControl->currentWidget();
        g_log << QStringLiteral("page %1").arg(this->PageControl->tabText(this->PageControl->indexOf(page)));
        if (page == PageAdresy)
            this->createOrRefreshNestedBrowsers(
                { TNestedBrowserClass::of<TNestedAddresses>() }, { nullptr }, PageAdresy, false, QString());
        if (page == PageSouhrn) {
            this->createOrRefreshNestedBrowsers(
                { TNestedBrowserClass::of<TNestedPersons>() }, { nullptr }, SummaryBrowsers, false, QString());
            this->CreateOrRefreshNestedShiftForm(TShiftFormClass::of<TTestShift>(), this->DataSource, SummaryShift);
        }
    }
    using Base::IsShortCut;

    TDBEdit* EditName = nullptr;
    TDBEdit* EditOther = nullptr;
    TTabSheet *PageAdresy = nullptr, *PageSouhrn = nullptr, *PagePoznamky = nullptr, *PageTajne = nullptr;
    QFrame *SummaryBrowsers = nullptr, *SummaryShift = nullptr;
};

class TestTabsForm : public PagesForm<TAbstractBrowserMultiPageForm> {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TTestTabsForm")
public:
    using PagesForm::PagesForm;
};

// Záznam; Detaily: Adresy (ADRESA), Souhrn; Skryté (SKRYTA): Poznámky;
// Prázdná: Tajné (SKRYTA).
class TestTreeForm : public PagesForm<TAbstractBrowserTreeMultiPageForm> {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TTestTreeForm")
public:
    using PagesForm::PagesForm;
    // The entries point to pages made in the constructor, so this has to run after the AddPage
    // calls there; before them the page pointers are still null.
    void definePages() override
    {
        AddPageInfo(QStringLiteral("Záznam"), TabSheetForm, QString(), nullptr);
        // An entry without a page is a group. Choosing it shows its first child, so Detaily leads
        // to Adresy.
        TTreeViewPageInfo* details = AddPageInfo(QStringLiteral("Detaily"), nullptr, QString(), nullptr);
        AddPageInfo(QStringLiteral("Adresy"), PageAdresy, QStringLiteral("ADRESA"), details);
        AddPageInfo(QStringLiteral("Souhrn"), PageSouhrn, QString(), details);
        // The group's own table is refused, so the group gets no node, but its child names no
        // table and is still shown. Poznámky therefore appears at the top level of the tree.
        TTreeViewPageInfo* hidden = AddPageInfo(QStringLiteral("Skryté"), nullptr, QStringLiteral("SKRYTA"), nullptr);
        AddPageInfo(QStringLiteral("Poznámky"), PagePoznamky, QString(), hidden);
        // The group itself is allowed, but its only child is refused. With nothing left to show
        // below it, the group gets no node either.
        TTreeViewPageInfo* empty = AddPageInfo(QStringLiteral("Prázdná"), nullptr, QString(), nullptr);
        AddPageInfo(QStringLiteral("Tajné"), PageTajne, QStringLiteral("SKRYTA"), empty);
    }
};

// A browser over a data set it does not own. The pointer is copied from g_knobs during
// construction, so it must be set there before the browser is created.
class TestBrowser : public TAbstractBrowser {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSB_Osoby")
public:
    TestBrowser(QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra)
        : TAbstractBrowser(owner, ccf, id, extra)
        , dataSet(g_knobs.dataSet)
    {
    }
    TCustomADODataSet* dataSet;
    TCustomADODataSet* getBrowserDataSet() override { return dataSet; }
    TBrowserFormClass getBrowserFormClass() override { return TBrowserFormClass::of<TestTreeForm>(); }
    bool refreshAfterRecordFormPost() override { return false; }
};

// Delivers what is waiting without an event loop. Deferred deletes are asked for by type, because
// the plain call can leave them for the loop.
void runPosted()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Returns the text of the exception, or an empty string when nothing was thrown. An exception with
// an empty text would look like success.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// The nodes' titles in tree order, children indented by two spaces.
QStringList treeText(const QTreeWidget& tree)
{
    QStringList out;
    // The iterator wants a non-const tree, but nothing is changed through it. It gives a parent
    // before its children.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it; ++it) {
        int depth = 0;
        // The depth is the number of parents: Detaily has none and stays as it is, Adresy has one
        // and becomes "  Adresy".
        for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
            ++depth;
        out << QString(depth * 2, QLatin1Char(' ')) + (*it)->text(0);
    }
    return out;
}

// Searches all levels for the exact title and gives the first match, or null when the tree has no
// such node.
QTreeWidgetItem* node(const QTreeWidget& tree, const QString& title)
{
    const QList<QTreeWidgetItem*> found = tree.findItems(title, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.constFirst();
}

// The item's rectangle is in viewport coordinates, so the click goes to the viewport and not to
// the tree. Posted events run before returning, so anything the click put off is done. A missing
// title fails the test but leaves only this function; the caller's body goes on.
void click(QTreeWidget& tree, const QString& title)
{
    QTreeWidgetItem* item = node(tree, title);
    QVERIFY2(item, qPrintable(title));
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(item).center());
    runPosted();
}

QString selectedTitle(const TAbstractBrowserTreeMultiPageForm& form)
{
    TTreeViewPageInfo* info = form.GetSelectedPageInfo();
    return info ? info->Title : QStringLiteral("<none>");
}

// Reads the title from the tab bar, which works for the tree form too, where the bar is not
// visible.
QString activeTab(const TAbstractBrowserMultiPageForm& form)
{
    return form.PageControl->tabText(form.PageControl->currentIndex());
}

// Cuts the first two characters of the object name, so "A_NewRecord" is listed as "NewRecord". The
// order is that of the loop, which the expected lists must follow.
QStringList enabledRecordActions(const TAbstractBrowserForm& form)
{
    QStringList on;
    for (QAction* a : { form.A_NewRecord, form.A_NewRecordFromCopy, form.A_DeleteRecord })
        if (a->isEnabled())
            on << a->objectName().mid(2);
    return on;
}

// Everything one test needs, built in order of dependence: database, data module, rights,
// settings, rows, record query, browser. The query has to be in g_knobs before the browser is
// created.
struct Program {
    Program()
    {
        f.makeDatabaseOnceFrom(Structure);
        f.useDatabase();
        module = TAbstractDataModule::Create<TestModule>();
        security = useSecurity<FakeSecurity>(*module, QStringLiteral("EVA"));
        // Refused for every test, before any form exists. Tests that refuse more tables for
        // reading add to this list and do not replace it.
        security->noRead << QStringLiteral("SKRYTA");
        ccf = TGConfigurationContainer::Create();
        // Makes the persons "Osoba 1" and "Osoba 2". Their Stat is CZ, so they can be posted until
        // a test changes it to SK.
        for (int i = 1; i <= 2; ++i)
            module->Connection->Execute(QStringLiteral("INSERT INTO OSOBA (ID, Jmeno, Stat) VALUES (?, ?, 'CZ')"),
                { i, QStringLiteral("Osoba %1").arg(i) });
        persons = std::make_unique<TADOQuery>(QStringLiteral("Q"));
        persons->setConnection(module->Connection.get());
        persons->SQL().setText(QStringLiteral("SELECT * FROM OSOBA ORDER BY ID"));
        persons->AfterPost = [](TCustomADODataSet&) { g_log << QStringLiteral("record post"); };
        persons->AfterCancel = [](TCustomADODataSet&) { g_log << QStringLiteral("record cancel"); };
        g_knobs.dataSet = persons.get();
        browser.reset(TAbstractBrowser::Create<TestBrowser>(nullptr, ccf.get(), QString()));
    }
    ~Program()
    {
        // The form goes before the browser that it was created with and whose data set it shows.
        // Deleting null does nothing, so a test that made no form is fine.
        delete browser->browserForm.data();
        browser.reset();
    }
    // Creates the asked class directly and not the browser's own choice, so the same browser
    // serves the tabs form and the tree form. The form is stored in the browser, from where the
    // destructor deletes it. Rights meant for the making of the form must be set before this call.
    template <class T> T* form()
    {
        TGConfigurationContainer* node = NeedChildContainer(browser->ccf, QStringLiteral("Form"));
        auto* made = TBrowserFormClass::of<T>().create(browser.get(), node, browser->mainDataSet());
        browser->browserForm = made;
        return static_cast<T*>(made);
    }
    // Runs the body while the form shows; false when the form closed.
    template <class T> void show(T* form, const std::function<void(T&)>& body)
    {
        // The answer is registered first because showing the form is what runs it. Posted events
        // are handled before the body, so it meets a settled form, and again after it, while the
        // form is still visible.
        f.dialogs->answerDialog([&](QDialog* d) {
            d->show();
            runPosted();
            body(*static_cast<T*>(d));
            runPosted();
            d->hide();
            return -1;
        });
        form->showBrowserForm(bfEditRecord);
    }
    QStringList messages() const
    {
        return f.dialogs->messageTexts();
    }
    // Members are destroyed from the last to the first: browser, query, settings, module and
    // finally the fixture. Moving a declaration would change that order.
    Fixture f;
    std::unique_ptr<TestModule> module;
    FakeSecurity* security = nullptr;
    TGContainerPtr ccf;
    std::unique_ptr<TADOQuery> persons;
    std::unique_ptr<TestBrowser> browser;
};

} // namespace

class TestMultiPage : public QObject {
    Q_OBJECT

    std::unique_ptr<Program> p;

private Q_SLOTS:
    void init()
    {
        // Both globals are reset before the program is built, because its constructor puts the
        // data set into g_knobs. Resetting afterwards would lose it.
        g_log.clear();
        g_knobs = Knobs();
        p = std::make_unique<Program>();
    }
    // Qt Test calls this after a failed test too, so no form or connection is carried over into
    // the next one.
    void cleanup() { p.reset(); }

    // Without the right to ADRESA just its node goes; Detaily stays because Souhrn is still below
    // it.
    void treeByRights_data()
    {
        QTest::addColumn<QStringList>("noRead");
        QTest::addColumn<QStringList>("tree");
        QTest::newRow("all") << QStringList {}
                             << QStringList { "Záznam", "Detaily", "  Adresy", "  Souhrn", "Poznámky" };
        QTest::newRow("no addresses") << QStringList { "ADRESA" }
                                      << QStringList { "Záznam", "Detaily", "  Souhrn", "Poznámky" };
    }
    void treeByRights()
    {
        QFETCH(QStringList, noRead);
        QFETCH(QStringList, tree);
        p->security->noRead << noRead;
        auto* form = p->form<TestTreeForm>();
        QCOMPARE(treeText(*form->TreeView), tree);
        // Every entry that has a node knows it, the others have none.
        QStringList withNode;
        // The definition has eight entries. In the first row five of them have a node; Skryté,
        // Prázdná and Tajné have none.
        for (const auto& info : form->TreeViewPageInfoList)
            if (info->TreeNode)
                withNode << info->Title;
        QCOMPARE(withNode.size(), tree.size());
        QVERIFY(!form->PageControl->tabBar()->isVisible());
        QCOMPARE(form->TreeView->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(form->TreeView->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        // Set by name, so the Qt property itself is tested, and the scroll bar policy has to
        // follow at once without reloading the tree.
        form->setProperty("HideVerticalScrollbar", true);
        QCOMPARE(form->TreeView->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }

    // Clicking the group Detaily must end on Adresy; two presses of Down then lead to Souhrn and
    // Poznámky. The log has no page entry for the group, and "addresses post" stands before "page
    // Souhrn" because a page is posted before it is left.
    void groupClickShowsFirstChild()
    {
        auto* form = p->form<TestTreeForm>();
        QStringList seen;
        int help = 0;
        p->show<TestTreeForm>(form, [&](TestTreeForm& f) {
            seen << selectedTitle(f) + "/" + activeTab(f);
            click(*f.TreeView, QStringLiteral("Detaily"));
            seen << selectedTitle(f) + "/" + activeTab(f);
            help = f.HelpContext;
            QTest::keyClick(f.TreeView, Qt::Key_Down);
            runPosted();
            seen << selectedTitle(f) + "/" + activeTab(f);
            QTest::keyClick(f.TreeView, Qt::Key_Down);
            runPosted();
            seen << selectedTitle(f) + "/" + activeTab(f);
        });
        QCOMPARE(
            seen, QStringList({ "Záznam/Formulář záznamu", "Adresy/Adresy", "Souhrn/Souhrn", "Poznámky/Poznámky" }));
        QCOMPARE(help, 4711);
        // The page handler ran once per move; leaving a page posted its lists.
        QCOMPARE(g_log,
            QStringList({ "page Formulář záznamu", "page Adresy", "addresses created", "addresses post", "page Souhrn",
                "persons created", "shift created", "persons post", "shift post", "page Poznámky" }));
        // A page without a help context leaves the form's as it was.
        QCOMPARE(form->HelpContext, 4711);
    }

    void insertOnDetailPageShowsRecordPage()
    {
        auto* form = p->form<TestTreeForm>();
        QString page, selected;
        QWidget* focused = nullptr;
        QStringList actions;
        p->show<TestTreeForm>(form, [&](TestTreeForm& f) {
            click(*f.TreeView, QStringLiteral("Adresy"));
            // No posted events are run between this and the reads below, so page, tree selection
            // and focus must all have changed by the time Insert returns. The record is cancelled
            // at the end, so the form does not close with an unfinished insert.
            p->persons->Insert();
            page = activeTab(f);
            selected = selectedTitle(f);
            focused = f.focusWidget();
            actions = enabledRecordActions(f);
            p->persons->Cancel();
        });
        QCOMPARE(page, QStringLiteral("Formulář záznamu"));
        QCOMPARE(selected, QStringLiteral("Záznam"));
        QCOMPARE(focused, form->EditName);
        QCOMPARE(actions, QStringList({ "NewRecord", "NewRecordFromCopy", "DeleteRecord" }));
    }

    // Copying a record depends on the insert right as well, so "no insert" leaves DeleteRecord
    // alone.
    void recordActionsByPage_data()
    {
        QTest::addColumn<QStringList>("noInsert");
        QTest::addColumn<QStringList>("noDelete");
        QTest::addColumn<QStringList>("onRecord");
        QTest::newRow("all rights") << QStringList {} << QStringList {}
                                    << QStringList { "NewRecord", "NewRecordFromCopy", "DeleteRecord" };
        QTest::newRow("no insert") << QStringList { "OSOBA" } << QStringList {} << QStringList { "DeleteRecord" };
        QTest::newRow("no delete") << QStringList {} << QStringList { "OSOBA" }
                                   << QStringList { "NewRecord", "NewRecordFromCopy" };
    }
    void recordActionsByPage()
    {
        QFETCH(QStringList, noInsert);
        QFETCH(QStringList, noDelete);
        QFETCH(QStringList, onRecord);
        p->security->noInsert = noInsert;
        p->security->noDelete = noDelete;
        auto* form = p->form<TestTabsForm>();
        // Rights granted later do not count: the form keeps those it was made with.
        p->security->noInsert.clear();
        p->security->noDelete.clear();
        // Each entry is the tab's title followed by the enabled actions. On Adresy the list ends
        // after the title, since the record actions are off there whatever the rights are.
        QList<QStringList> seen;
        p->show<TestTabsForm>(form, [&](TestTabsForm& f) {
            QTabBar* bar = f.PageControl->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
            seen << QStringList { activeTab(f) } + enabledRecordActions(f);
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
            seen << QStringList { activeTab(f) } + enabledRecordActions(f);
        });
        QCOMPARE(seen, QList<QStringList>({ { "Adresy" }, QStringList { "Formulář záznamu" } + onRecord }));
    }

    // The index counts the nodes present, from zero in tree order. Záznam is 0, Detaily 1, Adresy
    // 2 and Souhrn 3; without Adresy, Souhrn moves to 2.
    void setActivePageBeforeShow_data()
    {
        QTest::addColumn<QStringList>("noRead");
        QTest::addColumn<int>("initial");
        QTest::newRow("all") << QStringList {} << 3;
        QTest::newRow("addresses hidden") << QStringList { "ADRESA" } << 2;
    }
    void setActivePageBeforeShow()
    {
        QFETCH(QStringList, noRead);
        QFETCH(int, initial);
        p->security->noRead << noRead;
        auto* form = p->form<TestTreeForm>();
        form->SetActivePage(form->PageSouhrn);
        QCOMPARE(form->InitialTreeViewItem, initial);
        QString shown;
        p->show<TestTreeForm>(form, [&](TestTreeForm& f) { shown = selectedTitle(f) + "/" + activeTab(f); });
        QCOMPARE(shown, QStringLiteral("Souhrn/Souhrn"));
    }

    // The tree has five nodes, 0 to 4, so 5 is the first index past the end. Both values must fall
    // back to the first node and be set to 0.
    void initialItemOutOfRange_data()
    {
        QTest::addColumn<int>("initial");
        QTest::newRow("negative") << -1;
        QTest::newRow("past the end") << 5;
    }
    void initialItemOutOfRange()
    {
        QFETCH(int, initial);
        auto* form = p->form<TestTreeForm>();
        form->InitialTreeViewItem = initial;
        QString shown;
        p->show<TestTreeForm>(form, [&](TestTreeForm& f) { shown = selectedTitle(f) + "/" + activeTab(f); });
        QCOMPARE(shown, QStringLiteral("Záznam/Formulář záznamu"));
        QCOMPARE(form->InitialTreeViewItem, 0);
    }

    // Changing the page posts the record first, and the SK value makes that fail. The click and
    // the key press are each refused, hence two equal messages. The record stays in edit, shown as
    // "1", and the list of the unreached page is not created.
    void failedPostKeepsTreeSelection()
    {
        auto* form = p->form<TestTreeForm>();
        QStringList seen;
        p->show<TestTreeForm>(form, [&](TestTreeForm& f) {
            p->persons->Edit();
            p->persons->FieldByName(QStringLiteral("Stat")).setAsString(QStringLiteral("SK"));
            click(*f.TreeView, QStringLiteral("Adresy"));
            seen << selectedTitle(f) + "/" + activeTab(f);
            QTest::keyClick(f.TreeView, Qt::Key_Down);
            runPosted();
            seen << selectedTitle(f) + "/" + activeTab(f);
            seen << QString::number(p->persons->State() == dsEdit);
            p->persons->Cancel();
        });
        QCOMPARE(seen, QStringList({ "Záznam/Formulář záznamu", "Záznam/Formulář záznamu", "1" }));
        QCOMPARE(
            p->messages(), QStringList({ "Záznam je mimo omezení uživatele.", "Záznam je mimo omezení uživatele." }));
        QVERIFY(!g_log.contains(QStringLiteral("addresses created")));
    }

    void failedPostKeepsTab()
    {
        auto* form = p->form<TestTabsForm>();
        QString page;
        p->show<TestTabsForm>(form, [&](TestTabsForm& f) {
            p->persons->Edit();
            p->persons->FieldByName(QStringLiteral("Stat")).setAsString(QStringLiteral("SK"));
            QTabBar* bar = f.PageControl->tabBar();
            // Index 2 is Souhrn. Posted events run before the tab is read, so the check sees where
            // the form finally stays and not a passing state.
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
            runPosted();
            page = activeTab(f);
            p->persons->Cancel();
        });
        QCOMPARE(page, QStringLiteral("Formulář záznamu"));
        QCOMPARE(p->messages(), QStringList({ "Záznam je mimo omezení uživatele." }));
    }

    void postAndCancelReachActivePageOnly()
    {
        auto* form = p->form<TestTreeForm>();
        QStringList posted, cancelled, elsewhere;
        QString nestedError;
        p->show<TestTreeForm>(form, [&](TestTreeForm& f) {
            click(*f.TreeView, QStringLiteral("Adresy"));
            click(*f.TreeView, QStringLiteral("Souhrn"));
            // Drops the entries from opening the pages, so the log holds just what the next call
            // causes. The addresses list exists by now but must not appear in it, since its page
            // is not active.
            g_log.clear();
            p->persons->Edit();
            f.postCurrentRecord();
            posted = g_log;
            g_log.clear();
            p->persons->Edit();
            // The nested list needs an unfinished record of its own, otherwise its cancel would
            // have nothing to report.
            f.SummaryBrowsers->findChild<TNestedPersons*>()->mainDataSet()->Insert();
            f.cancelCurrentRecord();
            cancelled = g_log;
            click(*f.TreeView, QStringLiteral("Poznámky"));
            g_log.clear();
            // This page has no lists and the record is not being edited, so neither call may log
            // anything.
            f.postCurrentRecord();
            f.cancelCurrentRecord();
            elsewhere = g_log;
            click(*f.TreeView, QStringLiteral("Adresy"));
            g_knobs.nestedPostFails = true;
            // Called directly, the post lets the exception through to the caller. The click after
            // it meets the same failure inside the form, which shows it as a message; that is why
            // one message is expected and not two.
            nestedError = errorOf([&] { f.postCurrentRecord(); });
            // Leaving the page fails the same way and keeps it.
            click(*f.TreeView, QStringLiteral("Poznámky"));
            elsewhere << selectedTitle(f) + "/" + activeTab(f);
        });
        QCOMPARE(posted, QStringList({ "record post", "persons post", "shift post" }));
        QCOMPARE(cancelled, QStringList({ "record cancel", "persons cancel", "shift cancel" }));
        QCOMPARE(elsewhere, QStringList({ "Adresy/Adresy" }));
        QCOMPARE(nestedError, QStringLiteral("Záznam seznamu nelze uložit."));
        QCOMPARE(p->messages(), QStringList({ "Záznam seznamu nelze uložit." }));
    }

    void nestedListsMadeOnFirstVisit()
    {
        auto* form = p->form<TestTreeForm>();
        p->show<TestTreeForm>(form, [&](TestTreeForm& f) {
            click(*f.TreeView, QStringLiteral("Souhrn"));
            click(*f.TreeView, QStringLiteral("Záznam"));
            click(*f.TreeView, QStringLiteral("Souhrn"));
        });
        QCOMPARE(g_log,
            QStringList({ "page Formulář záznamu", "page Souhrn", "persons created", "shift created", "persons post",
                "shift post", "page Formulář záznamu", "page Souhrn", "persons refresh", "shift refresh" }));
        // One object of each kind after two visits: the second visit used the existing ones.
        QCOMPARE(form->findChildren<TNestedPersons*>().size(), 1);
        QCOMPARE(form->findChildren<TTestShift*>().size(), 1);
        // Their settings lie in the form's own settings.
        QVERIFY(ChildContainer(
            ChildContainer(form->userCCF, QStringLiteral("EmbeddedBrowsers")), QStringLiteral("TNestedPersons")));
        QVERIFY(
            ChildContainer(ChildContainer(form->userCCF, QStringLiteral("ShiftForms")), QStringLiteral("TTestShift")));
    }

    void reloadTreeViewEvaluatesRights()
    {
        p->security->noRead << QStringLiteral("ADRESA");
        auto* form = p->form<TestTreeForm>();
        QStringList before, after;
        QString selected;
        p->show<TestTreeForm>(form, [&](TestTreeForm& f) {
            click(*f.TreeView, QStringLiteral("Poznámky"));
            // Giving the right back does not change the tree until it is reloaded. Reloading also
            // selects the first node again, although Poznámky was chosen before. SKRYTA stays
            // refused.
            p->security->noRead.removeAll(QStringLiteral("ADRESA"));
            before = treeText(*f.TreeView);
            f.ReloadTreeView();
            after = treeText(*f.TreeView);
            selected = selectedTitle(f) + "/" + activeTab(f);
        });
        QCOMPARE(before, QStringList({ "Záznam", "Detaily", "  Souhrn", "Poznámky" }));
        QCOMPARE(after, QStringList({ "Záznam", "Detaily", "  Adresy", "  Souhrn", "Poznámky" }));
        QCOMPARE(selected, QStringLiteral("Záznam/Formulář záznamu"));
    }

    void shortcutReachesFirstNestedBrowserOfPage()
    {
        auto* form = p->form<TestTreeForm>();
        QList<bool> handled;
        p->show<TestTreeForm>(form, [&](TestTreeForm& f) {
            // The event is handed straight to the form's check, so no real key press is involved.
            // The focus is on the tree each time, so the list gets the key through the form and
            // not by being focused. The record page has no list and gives false.
            QKeyEvent key(QEvent::ShortcutOverride, Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
            f.TreeView->setFocus();
            handled << f.IsShortCut(&key);
            click(*f.TreeView, QStringLiteral("Souhrn"));
            f.TreeView->setFocus();
            handled << f.IsShortCut(&key);
        });
        QCOMPARE(handled, QList<bool>({ false, true }));
        QCOMPARE(g_log.filter(QStringLiteral("shortcut")), QStringList({ "persons shortcut" }));
    }
};

// Creates the application object and runs the slots. The moc output has to be included below
// because the classes with Q_OBJECT are declared in this source file and not in a header.
QTEST_MAIN(TestMultiPage)
#include "tst_multipage.moc"
