/*
 * Drives the grid appearance dialog, TDBGridColumnsEditorForm, and the picker TSelectCCFItemForm
 * through their actions and handlers, then checks the layouts, row rules, quick filters and user
 * columns they leave behind. A single Program, with its database and data module, is built on
 * first use and shared by the tests, while a Browser_ gives a test its own query, grid, containers
 * and managers. Modal questions are answered by a scripted dialog service: a test queues its
 * answers first, then triggers the action that asks. A test must call program() before dialogs(),
 * and an answer left in the queue fails it in cleanup().
 */
#include "frame/tests/dbappwindow/DBAppFixture.h"

#include "database/DBSecurity.h"
#include "frame/DBGridColorsForm.h"
#include "frame/DbGrColS.h"
#include "frame/DbGrFilterS.h"
#include "frame/DbGrRowS.h"
#include "frame/DbGrUserColumns.h"
#include "frame/F_FormulaEditor.h"
#include "frame/F_SelectCCFItem.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBGrids.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtTest>

using namespace dmtest;
using namespace dbapptest;

namespace {

// Supplies two variables, an integer and a string. The parameter test relies on exactly these: it
// expects two names on offer and inserts Limit into the SQL as :Limit.
class BrowserModule : public TestModule {
public:
    void addUserBrowserVariables(TGConfigurationContainer* variables) override
    {
        variables->currentSetInteger(QStringLiteral("Limit"), 3, true);
        variables->currentSetString(QStringLiteral("Firma"), QStringLiteral("Jídelna"), true);
    }
};

// Key under which settings common to all users are stored and found again. Saving and loading must
// use the same name, so the tests take it from here.
const QString Browser = QStringLiteral("TOsobyBrowser");

// The window that owns the grid, named as a browser is.
class Owner : public QWidget, public IAppearanceOwner {
public:
    // The grid and the layout are children of this widget, so Qt deletes them with it; grid stays
    // a plain pointer that is valid as long as the Owner lives.
    explicit Owner(const QString& name)
        : m_name(name)
    {
        grid = new TDBGrid(this);
        auto* l = new QVBoxLayout(this);
        l->addWidget(grid);
    }
    // The dialog gets its storage name for common settings from its owner. An empty one makes the
    // save-for-all and load-common handlers raise an error, which emptyBrowserNameRaisesTheTexts()
    // checks.
    QString getBrowserClassNameForReports() const override { return m_name; }
    TDBGrid* grid;

private:
    QString m_name;
};

// Creates the database, then a module connected to it, then the two tables. OSOBY.STR_ID 1 points
// at STREDISKA.ID 1, the pair of key fields the user column test looks up.
struct Program {
    Program()
    {
        f.makeDatabase();
        f.useDatabase();
        module = TAbstractDataModule::Create<BrowserModule>();
        TADOConnection& c = *module->Connection;
        c.Execute(QStringLiteral("CREATE TABLE STREDISKA (ID INTEGER PRIMARY KEY, NAZEV VARCHAR(60))"));
        c.Execute(QStringLiteral("CREATE TABLE OSOBY (ID INTEGER PRIMARY KEY, JMENO VARCHAR(30), STR_ID INTEGER, "
                                 "MZDA INTEGER, POZN VARCHAR(20))"));
        c.Execute(QStringLiteral("INSERT INTO STREDISKA VALUES (1, 'Kuchyně')"));
        c.Execute(QStringLiteral("INSERT INTO OSOBY VALUES (1, 'Osoba', 1, 100, 'x')"));
    }
    // Declared before the module so that it is destroyed after it: the module goes while the
    // fixture behind it still exists.
    Fixture f;
    std::unique_ptr<BrowserModule> module;
};

// Joins the field names with spaces in column order, so one string comparison checks both which
// columns there are and how they are ordered, as in "ID JMENO MZDA POZN".
QString fieldsOf(const TDBGridColumns& columns)
{
    QStringList names;
    for (int i = 0; i < columns.Count(); ++i)
        names << columns[i]->FieldName();
    return names.join(QLatin1Char(' '));
}

// Turns a raised Exception into its message, so a test can compare the text. The marker returned
// when nothing is raised keeps that case apart from an exception with an empty message. Exceptions
// of other types pass through to the caller.
QString failureOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<no failure>");
}

// One browser: its grid, layouts, rules, quick filters and user columns.
struct Browser_ {
    // Builds the parts in the order they depend on each other: open query, data source, grid, then
    // the managers. The read-only marks are set before the layouts object is created, so that the
    // dialog treats them as part of the design and not as a user's change.
    explicit Browser_(Program& p, const QString& name = Browser, const QStringList& designedReadOnly = {})
    {
        owner = std::make_unique<Owner>(name);
        query.setConnection(p.module->Connection.get());
        query.SQL().setText(QStringLiteral("select ID, JMENO, STR_ID, MZDA, POZN from OSOBY"));
        query.Open();
        source = std::make_unique<TDataSource>(&query);
        owner->grid->setDataSource(source.get());
        for (const QString& f : designedReadOnly) {
            owner->grid->Columns().setState(TDBGridColumns::csCustomized);
            owner->grid->Columns().FindColumn(f)->setReadOnly(true);
        }
        layouts = std::make_unique<TDBGridColumnsSettings>(settings.get(), owner->grid, &keys, false);
        layouts->createSetting(QStringLiteral("Základní"));
        rules = std::make_unique<TDBGridRowSettingsManager>(rowNode.get(), nullptr, &query);
        filters = std::make_unique<TUserFilterManager>(filterNode.get());
        userColumns = std::make_unique<TDBGridUserColumnsManager>(columnNode.get());
    }
    // Builds the dialog without running it modally, so a test can trigger actions and look at the
    // state in between. Without managers the filter and user column pages are missing. The form
    // works on this object's managers, so it has to be destroyed first; a local declared after the
    // Browser_ is.
    std::unique_ptr<TDBGridColumnsEditorForm> editor(bool withManagers = true)
    {
        return std::make_unique<TDBGridColumnsEditorForm>(owner.get(), layouts.get(), rules.get(),
            withManagers ? filters.get() : nullptr, withManagers ? userColumns.get() : nullptr);
    }
    // Members are destroyed from the bottom up: first the managers, then the data source and
    // query, then the owner with its grid, and last the containers and the key list whose
    // addresses the managers were given. Keep that order when adding a member.
    QStringList keys { QStringLiteral("ID") };
    TGContainerPtr settings = TGConfigurationContainer::Create();
    TGContainerPtr rowNode = TGConfigurationContainer::Create();
    TGContainerPtr filterNode = TGConfigurationContainer::Create();
    TGContainerPtr columnNode = TGConfigurationContainer::Create();
    std::unique_ptr<Owner> owner;
    TADOQuery query;
    std::unique_ptr<TDataSource> source;
    std::unique_ptr<TDBGridColumnsSettings> layouts;
    std::unique_ptr<TDBGridRowSettingsManager> rules;
    std::unique_ptr<TUserFilterManager> filters;
    std::unique_ptr<TDBGridUserColumnsManager> userColumns;
};

// Selects exactly the given rows and makes the first of them current. NoUpdate is needed because a
// plain setCurrentItem would also change the selection: for { 1, 3 } rows 1 and 3 stay selected
// and row 1 is current. An empty list clears the selection and leaves the current item alone. The
// rows must exist, as the item pointer is used unchecked.
void selectRows(QTreeWidget* list, const QList<int>& rows)
{
    list->clearSelection();
    for (int r : rows)
        list->topLevelItem(r)->setSelected(true);
    if (!rows.isEmpty())
        list->setCurrentItem(list->topLevelItem(rows.first()), 0, QItemSelectionModel::NoUpdate);
}

// Reads the first column of the top-level items from top to bottom, so the result also shows their
// order.
QStringList texts(QTreeWidget* list)
{
    QStringList t;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        t << list->topLevelItem(i)->text(0);
    return t;
}

} // namespace

// The private slots are the tests; a slot ending in _data supplies the rows for the test of the
// same name, which then runs once per row.
class TestAppearance : public QObject {
    Q_OBJECT

    std::unique_ptr<Program> m_program;
    // Creates the shared Program on the first call and reuses it afterwards. Each call empties the
    // logs of messages and dialogs and drops administrator rights, so a test can count messages
    // from zero and must set admin after this call. Queued answers are left alone; cleanup()
    // watches those.
    Program& program()
    {
        if (!m_program)
            m_program = std::make_unique<Program>();
        m_program->f.dialogs->messages.clear();
        m_program->f.dialogs->dialogs.clear();
        m_program->module->security->admin = false;
        return *m_program;
    }
    // Dereferences m_program, so program() has to have run before.
    TScriptedDialogService& dialogs() { return *m_program->f.dialogs; }

private Q_SLOTS:
    // Runs after each test and each data row. An answer still queued means an expected question
    // was not asked, and it would otherwise be served to the next test.
    void cleanup()
    {
        if (m_program)
            QCOMPARE(dialogs().pendingAnswers(), 0);
    }
    void cleanupTestCase() { m_program.reset(); }

    // ---- opening

    void executeStoresTheGridAndHidesMissingPages()
    {
        Program& p = program();
        Browser_ b(p);
        // The width is changed on the grid after the layout was created. The dialog can show 123
        // only if Execute takes over the grid's present state before it opens.
        b.owner->grid->Columns().FindColumn(QStringLiteral("JMENO"))->setWidth(123);
        // Neither value can come from the form, so the comparisons below also fail if the callback
        // never ran.
        int pages = -1;
        int width = -1;
        // Execute does not return until the dialog ends, so the callback is queued beforehand. It
        // runs in place of the user, and its return value is the dialog's result.
        dialogs().answerDialog([&](QDialog* d) {
            auto* f = static_cast<TDBGridColumnsEditorForm*>(d);
            pages = f->PageControl->count();
            width = f->columns->FindColumn(QStringLiteral("JMENO"))->Width();
            return int(mrCancel);
        });
        QVERIFY(!TDBGridColumnsEditorForm::Execute(b.owner.get(), b.layouts.get(), b.rules.get(), nullptr, nullptr));
        QCOMPARE(pages, 2);
        QCOMPARE(width, 123);
        auto full = b.editor();
        QCOMPARE(full->PageControl->count(), 4);
        QCOMPARE(full->PageControl->tabText(2), QStringLiteral("Rychlé filtry"));
        QCOMPARE(full->PageControl->tabText(3), QStringLiteral("Uživatelské sloupce"));
    }

    // ---- layouts

    void newLayoutStartsAsDesignedAndStaysAfterStorno()
    {
        Program& p = program();
        Browser_ b(p);
        // Font and width are changed after the layouts object was built, so the grid now differs
        // from the originals kept there. That difference lets the test tell the copied state from
        // the designed one.
        TGridFont big = b.owner->grid->TitleFont();
        big.Name = QStringLiteral("Zvláštní");
        big.Size = 20;
        b.owner->grid->setTitleFont(big);
        b.owner->grid->Columns().FindColumn(QStringLiteral("JMENO"))->setWidth(200);
        dialogs().answerDialog([&](QDialog* d) {
            auto* f = static_cast<TDBGridColumnsEditorForm*>(d);
            const int designed = b.layouts->originalColumns->FindColumn(QStringLiteral("JMENO"))->Width();
            // QCOMPARE leaves its function with a bare return, which a callback returning int
            // can't contain, hence the small void lambdas. A failed comparison leaves just that
            // inner lambda: the test is marked as failed, but the callback goes on and still
            // closes the dialog.
            [&] { QCOMPARE(f->columns->FindColumn(QStringLiteral("JMENO"))->Width(), 200); }();
            [&] { QCOMPARE(f->EditFontTitulku->text(), QStringLiteral("Zvláštní")); }();
            // Answer to the name question that A_New asks. It is queued here, while the dialog is
            // already open, right before the action that uses it.
            dialogs().answerText(QStringLiteral("Druhé"));
            f->A_New->trigger();
            [&] { QCOMPARE(f->columns->FindColumn(QStringLiteral("JMENO"))->Width(), designed); }();
            [&] { QCOMPARE(f->titleFont, b.layouts->originalTitleFont); }();
            [&] { QCOMPARE(f->ComboBoxJmenoNastaveniSloupcu->currentText(), QStringLiteral("Druhé")); }();
            f->A_Cancel->trigger();
            return f->result();
        });
        QVERIFY(!TDBGridColumnsEditorForm::Execute(b.owner.get(), b.layouts.get(), b.rules.get(), nullptr, nullptr));
        QStringList names;
        b.layouts->getListOfSettings(names);
        // Cancelling makes Execute return false, yet the layout created in the dialog remains and
        // stays the current one.
        QVERIFY(names.contains(QStringLiteral("Druhé")));
        QVERIFY(names.contains(QStringLiteral("Základní")));
        QCOMPARE(b.layouts->getCurrentSetting(), QStringLiteral("Druhé"));
    }

    void deletingTheOnlyLayoutLeavesTheDefaultOne()
    {
        Program& p = program();
        Browser_ b(p);
        auto f = b.editor(false);
        dialogs().answerMessage(mrOk);
        f->A_Delete->trigger();
        // value(0) gives a default entry when no message was logged, so a missing question shows
        // up as a failed comparison and not as an index out of range.
        QCOMPARE(dialogs().messages.value(0).text,
            QStringLiteral("Opravdu si přejete zrušit nastavení sloupců s názvem: \"Základní\" ?"));
        QCOMPARE(dialogs().messages.value(0).defaultResult, mrCancel);
        QStringList names;
        b.layouts->getListOfSettings(names);
        // There is always a layout to work with: once the last one is deleted, a default one with
        // its own name takes its place, and the combo box shows it.
        QCOMPARE(names, QStringList { QStringLiteral("Implicitní nastavení") });
        QCOMPARE(f->ComboBoxJmenoNastaveniSloupcu->currentText(), QStringLiteral("Implicitní nastavení"));
    }

    void nameClashWarnsAndAsksAgainWithTheLastText_data()
    {
        QTest::addColumn<bool>("rename");
        QTest::newRow("new") << false;
        QTest::newRow("rename") << true;
    }
    void nameClashWarnsAndAsksAgainWithTheLastText()
    {
        QFETCH(bool, rename);
        Program& p = program();
        Browser_ b(p);
        b.layouts->createSetting(QStringLiteral("Jiné"));
        // Makes the original layout current, so that the rename acts on it. This is why the
        // expected list for the rename row no longer contains it.
        b.layouts->setCurrentSetting(QStringLiteral("Základní"));
        auto f = b.editor(false);
        // The first question gets a name that is already taken. The second is answered by a
        // callback, because the test has to read what the line edit starts with before it types a
        // free name.
        dialogs().answerText(QStringLiteral("Jiné"));
        QString secondStart;
        dialogs().answerDialog([&](QDialog* d) {
            secondStart = d->findChild<QLineEdit*>()->text();
            d->findChild<QLineEdit*>()->setText(QStringLiteral("Třetí"));
            return int(mrOk);
        });
        (rename ? f->A_Rename : f->A_New)->trigger();
        QCOMPARE(secondStart, QStringLiteral("Jiné"));
        QCOMPARE(dialogs().messages.size(), 1);
        QCOMPARE(dialogs().messages[0].text,
            QStringLiteral("Nastavení s takovým názvem již existuje. Zadejte jiný název!"));
        QStringList names;
        b.layouts->getListOfSettings(names);
        names.sort();
        // Written in sorted order to match names.sort() above, so the test does not depend on the
        // order in which the layouts are listed. A rename leaves two names, a new layout makes
        // three.
        const QStringList expected = rename ? QStringList { "Jiné", "Třetí" } : QStringList { "Jiné", "Třetí", "Základní" };
        QCOMPARE(names, expected);
        QCOMPARE(b.layouts->getCurrentSetting(), QStringLiteral("Třetí"));
    }

    void hidingEveryColumnKeepsTheFirstShownOnClosing()
    {
        Program& p = program();
        Browser_ b(p);
        dialogs().answerDialog([&](QDialog* d) {
            auto* f = static_cast<TDBGridColumnsEditorForm*>(d);
            selectRows(f->ListViewColumns, { 0, 1, 2, 3, 4 });
            f->A_Col_Invisible->trigger();
            // After the action the state image must be 0, the hidden state, in all five rows. If
            // one differs, the callback leaves with mrNone before A_OK is triggered.
            for (int i = 0; i < 5; ++i)
                if (f->ListViewColumns->topLevelItem(i)->data(0, TDBGridColumnsEditorForm::StateImageRole) != 0)
                    return int(mrNone);
            f->A_OK->trigger();
            return f->result();
        });
        QVERIFY(TDBGridColumnsEditorForm::Execute(b.owner.get(), b.layouts.get(), b.rules.get(), nullptr, nullptr));
        // The list let the user hide all five columns; the rule that one must remain is applied on
        // closing, where the first column, ID, is shown again after a single warning.
        QCOMPARE(fieldsOf(b.owner->grid->Columns()), QStringLiteral("ID"));
        QCOMPARE(dialogs().messages.size(), 1);
        QVERIFY(dialogs().messages[0].text.startsWith(QStringLiteral("Alespoň jeden sloupec musí zůstat viditelný.")));
    }

    void readOnlyToggleSkipsLockedColumns()
    {
        Program& p = program();
        Browser_ b(p, Browser, { QStringLiteral("POZN") });
        auto f = b.editor(false);
        // Reads the icon anew at each call, so the checks after an action see the refreshed list
        // and not a remembered value.
        auto image = [&](int row) {
            return f->ListViewColumns->topLevelItem(row)->data(0, TDBGridColumnsEditorForm::ImageRole).toInt();
        };
        QCOMPARE(image(0), int(TDBGridColumnsEditorForm::imgKey));
        QCOMPARE(image(4), int(TDBGridColumnsEditorForm::imgDesignedReadOnly));
        // Remembers whatever the key column has, since the point is that the toggle leaves it
        // alone, not which value it is.
        const bool keyReadOnly = f->columns->FindColumn(QStringLiteral("ID"))->ReadOnly();
        // A mixed selection: key (0), two editable columns (1, 2) and one locked by design (4).
        // Just 1 and 2 may change; row 3 is left out to show that an unselected column stays as it
        // is.
        selectRows(f->ListViewColumns, { 0, 1, 2, 4 });
        f->A_Col_readOnly->trigger();
        QCOMPARE(image(0), int(TDBGridColumnsEditorForm::imgKey));
        QCOMPARE(image(1), int(TDBGridColumnsEditorForm::imgUserReadOnly));
        QCOMPARE(image(2), int(TDBGridColumnsEditorForm::imgUserReadOnly));
        QCOMPARE(image(3), int(TDBGridColumnsEditorForm::imgNone));
        QCOMPARE(image(4), int(TDBGridColumnsEditorForm::imgDesignedReadOnly));
        QCOMPARE(f->columns->FindColumn(QStringLiteral("ID"))->ReadOnly(), keyReadOnly);
        QVERIFY(f->columns->FindColumn(QStringLiteral("JMENO"))->ReadOnly());
        // Only the designed read-only column selected: nothing to toggle.
        selectRows(f->ListViewColumns, { 4 });
        f->A_Col_readOnly->trigger();
        QCOMPARE(image(4), int(TDBGridColumnsEditorForm::imgDesignedReadOnly));
        // Toggled again, the editable ones come back.
        selectRows(f->ListViewColumns, { 1, 2 });
        f->A_Col_readOnly->trigger();
        QCOMPARE(image(1), int(TDBGridColumnsEditorForm::imgNone));
        QVERIFY(!f->columns->FindColumn(QStringLiteral("STR_ID"))->ReadOnly());
    }

    void widthBoxAndSharedProperties()
    {
        Program& p = program();
        Browser_ b(p);
        auto f = b.editor(false);
        // The dialog's own copy of the columns, not the grid's. Indexes follow the query: 0 ID, 1
        // JMENO, 2 STR_ID, 3 MZDA, 4 POZN.
        TDBGridColumns& c = *f->columns;
        c[1]->setWidth(80);
        c[2]->setWidth(80);
        c[3]->setWidth(50);
        c[1]->setAlignment(1);
        c[2]->setAlignment(1);
        c[3]->setAlignment(2);
        c[1]->setColor(TColor(0x0000FF));
        c[2]->setColor(TColor(0x0000FF));
        selectRows(f->ListViewColumns, { 1, 2 });
        // Fills the property boxes from the selected columns. It is called by hand because the
        // columns were changed directly, without going through the form.
        f->ListViewColumnsChange();
        QCOMPARE(f->EditWidth->text(), QStringLiteral("80"));
        QCOMPARE(f->ComboBoxAlignment->currentIndex(), 1);
        QCOMPARE(f->P_BackgroundColor->color(), TColor(0x0000FF));
        selectRows(f->ListViewColumns, { 1, 3 });
        f->ListViewColumnsChange();
        // The selected columns differ now, with widths 80 and 50 and alignments 1 and 2, so the
        // boxes show a neutral state: empty text, index -1 and the button face colour.
        QCOMPARE(f->EditWidth->text(), QString());
        QCOMPARE(f->ComboBoxAlignment->currentIndex(), -1);
        QCOMPARE(f->P_BackgroundColor->color(), clBtnFace);
        QCOMPARE(f->E_Nazev->text(), QString());

        f->EditWidth->setText(QStringLiteral("12a"));
        // The text is converted before a column is touched: "12a" raises the error and both widths
        // keep their values.
        QVERIFY_THROWS_EXCEPTION(EConvertError, f->EditWidthChange());
        QCOMPARE(c[1]->Width(), 80);
        QCOMPARE(c[3]->Width(), 50);
        // Blanks around the number are ignored, and the result goes to the whole selection:
        // columns 1 and 3 had 80 and 50 and both end at 70.
        f->EditWidth->setText(QStringLiteral(" 70 "));
        f->EditWidthChange();
        QCOMPARE(c[1]->Width(), 70);
        QCOMPARE(c[3]->Width(), 70);
        f->E_Nazev->setText(QStringLiteral("  Společný  "));
        f->E_NazevChange();
        QCOMPARE(c[1]->TitleCaption(), QStringLiteral("Společný"));
        QCOMPARE(c[3]->TitleCaption(), QStringLiteral("Společný"));
        // Column 2 is not selected and keeps its caption, which here equals the field name.
        QCOMPARE(c[2]->TitleCaption(), QStringLiteral("STR_ID"));
        // A colour chosen in the dialog reaches every selected column.
        dialogs().answerColor(QColor(0, 255, 0));
        f->P_FontColor->click();
        QCOMPARE(c[1]->FontColor(), TColor(0x00FF00));
        QCOMPARE(c[3]->FontColor(), TColor(0x00FF00));
        QCOMPARE(c[2]->FontColor(), b.layouts->originalColumns->Items(2)->FontColor());
        // A font cancelled leaves the box.
        const QString before = f->EditFontSeznamu->text();
        // nullopt stands for a font dialog closed without a choice.
        dialogs().answerFont(std::nullopt);
        f->A_ListFont->trigger();
        QCOMPARE(f->EditFontSeznamu->text(), before);
        QFont chosen(QStringLiteral("Nový font"), 14);
        dialogs().answerFont(chosen);
        f->A_ListFont->trigger();
        QCOMPARE(f->EditFontSeznamu->text(), QStringLiteral("Nový font"));
        QCOMPARE(f->listFont.Size, 14);
    }

    // The selection moves as a block and keeps its gaps. From positions 1 and 3, "first" shifts
    // both by one to 0 and 2, giving JMENO ID MZDA STR_ID POZN; gathering them at the top would
    // give JMENO MZDA ID STR_ID POZN. As the block starts one step from either end, "first"
    // matches "up" and "last" matches "down".
    void blockMovesKeepDistances_data()
    {
        QTest::addColumn<QString>("move");
        QTest::addColumn<QString>("order");
        // Selected: JMENO (1) and MZDA (3) of ID JMENO STR_ID MZDA POZN.
        QTest::newRow("first") << "first" << "JMENO ID MZDA STR_ID POZN";
        QTest::newRow("up") << "up" << "JMENO ID MZDA STR_ID POZN";
        QTest::newRow("down") << "down" << "ID STR_ID JMENO POZN MZDA";
        QTest::newRow("last") << "last" << "ID STR_ID JMENO POZN MZDA";
    }
    void blockMovesKeepDistances()
    {
        QFETCH(QString, move);
        QFETCH(QString, order);
        Program& p = program();
        Browser_ b(p);
        auto f = b.editor(false);
        selectRows(f->ListViewColumns, { 1, 3 });
        QAction* a = move == "first" ? f->A_Col_First : move == "up" ? f->A_Col_Up : move == "down" ? f->A_Col_Down : f->A_Col_Last;
        a->trigger();
        // The columns and the visible list are two separate stores, so both are compared. The
        // selection must survive the move, as the next trigger works on the same two columns.
        QCOMPARE(fieldsOf(*f->columns), order);
        QCOMPARE(texts(f->ListViewColumns).join(QLatin1Char(' ')), order);
        QCOMPARE(f->SelectedColumns().size(), 2);
        // At the edge nothing moves.
        a->trigger();
        if (move == "first" || move == "last")
            QCOMPARE(fieldsOf(*f->columns), order);
    }

    // ---- rules

    void rules()
    {
        // One long scenario on a single form: the later steps rely on the count, order and current
        // rule left by the earlier ones, so a step can't be moved or dropped on its own.
        Program& p = program();
        Browser_ b(p);
        auto f = b.editor(false);
        // No rules: loading the common ones asks nothing.
        f->A_Row_LoadCommonExecute();
        QCOMPARE(dialogs().messages.size(), 0);
        f->A_Row_New->trigger();
        f->A_Row_New->trigger();
        f->A_Row_New->trigger();
        QCOMPARE(f->LV_RowSettings->topLevelItemCount(), 3);
        // A new rule goes to the end and becomes current, so after three of them the edits below
        // reach index 2.
        QCOMPARE(f->LV_RowSettings->indexOfTopLevelItem(f->LV_RowSettings->currentItem()), 2);
        f->E_Popis->setText(QStringLiteral("Třetí"));
        // Copies the boxes into the current rule. Setting the text from code is not an edit by the
        // user, so the handler is called explicitly.
        f->C_RowSettingsChange();
        QCOMPARE(b.rules->GetGridRowSettings(2).description, QStringLiteral("Třetí"));
        // A swatch chosen ticks its box.
        QVERIFY(!f->CB_BarvaPozadi->isChecked());
        dialogs().answerColor(QColor(255, 0, 0));
        f->P_BarvaPozadi->click();
        QVERIFY(f->CB_BarvaPozadi->isChecked());
        // TColor keeps red in the lowest byte, so QColor(255, 0, 0) arrives as 0x0000FF. The text
        // colour was not chosen and stays at -1, meaning none.
        QCOMPARE(b.rules->GetGridRowSettings(2).backgroundcolor, TColor(0x0000FF));
        QCOMPARE(b.rules->GetGridRowSettings(2).textcolor, TColor(-1));
        // Moves.
        f->A_Row_First->trigger();
        // The current rule is followed through the moves: 2 to 0 with First, to 1 with Down, to 2
        // with Last and back to 1 with Up. The formula steps below therefore use index 1.
        QCOMPARE(b.rules->GetGridRowSettings(0).description, QStringLiteral("Třetí"));
        f->A_Row_Down->trigger();
        QCOMPARE(b.rules->GetGridRowSettings(1).description, QStringLiteral("Třetí"));
        f->A_Row_Last->trigger();
        QCOMPARE(b.rules->GetGridRowSettings(2).description, QStringLiteral("Třetí"));
        f->A_Row_Up->trigger();
        QCOMPARE(b.rules->GetGridRowSettings(1).description, QStringLiteral("Třetí"));
        QCOMPARE(f->LV_RowSettings->topLevelItem(1)->text(0), QStringLiteral("Třetí"));
        // Formula round trip.
        f->RB_SlozitaPodminka->setChecked(true);
        // Switching to the formula condition is what enables its memo.
        f->C_RowSettingsChange();
        QVERIFY(f->M_SlozitaPodminka->isEnabled());
        QString opened;
        dialogs().answerDialog([&](QDialog* d) {
            auto* e = static_cast<TFormulaEditorForm*>(d);
            opened = e->RE_Formula->toPlainText();
            e->RE_Formula->setPlainText(QStringLiteral("MZDA > 50"));
            return int(mrOk);
        });
        f->A_Row_EditFormula->trigger();
        // The rule had no formula yet, so the editor opens empty; the text accepted there must
        // reach both the rule and the memo on the page.
        QCOMPARE(opened, QString());
        QCOMPARE(b.rules->GetGridRowSettings(1).formulastr, QStringLiteral("MZDA > 50"));
        QCOMPARE(f->M_SlozitaPodminka->toPlainText(), QStringLiteral("MZDA > 50"));
        // The source text.
        QStringList shown;
        dialogs().answerDialog([&](QDialog* d) {
            shown = d->findChild<QPlainTextEdit*>()->toPlainText().split(QLatin1Char('\n'));
            return int(mrCancel);
        });
        f->A_Row_Source->trigger();
        // The window shows the lines joined by newlines, so splitting its text has to give the
        // manager's list back exactly.
        QCOMPARE(shown, b.rules->GetSourceStrings());
        QVERIFY(shown.join(QLatin1Char('\n')).contains(QStringLiteral("MZDA > 50")));
        // Delete asks, Yes preselected; No keeps.
        dialogs().answerMessage(mrNo);
        f->A_Row_Delete->trigger();
        QCOMPARE(b.rules->GetCount(), 3);
        QCOMPARE(dialogs().messages.last().text, QStringLiteral("Opravdu chcete smazat vybraný řádek?"));
        QCOMPARE(dialogs().messages.last().defaultResult, mrYes);
        dialogs().answerMessage(mrYes);
        f->A_Row_Delete->trigger();
        QCOMPARE(b.rules->GetCount(), 2);
        // Row 1 of three was deleted, so the rule that followed moved up into its place and is
        // current now.
        QCOMPARE(f->LV_RowSettings->indexOfTopLevelItem(f->LV_RowSettings->currentItem()), 1);
        // With rules, loading the common ones asks; No keeps them.
        dialogs().messages.clear();
        dialogs().answerMessage(mrNo);
        f->A_Row_LoadCommonExecute();
        QCOMPARE(dialogs().messages.size(), 1);
        QCOMPARE(b.rules->GetCount(), 2);
    }

    void ruleFilesAskBeforeOverwritingAndLoading()
    {
        Program& p = program();
        Browser_ b(p);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("r.rowset"));
        auto f = b.editor(false);
        f->A_Row_New->trigger();
        f->E_Popis->setText(QStringLiteral("Uložené"));
        f->C_RowSettingsChange();
        dialogs().answerFile(file);
        f->A_Row_Save->trigger();
        // program() does not clear the log of file dialogs, so entry 0 is this save as long as no
        // test before it opens a file dialog.
        QCOMPARE(dialogs().files.value(0).defaultExtension, QStringLiteral("rowset"));
        QVERIFY(QFileInfo::exists(file));
        QCOMPARE(dialogs().messages.size(), 0);
        // Saving over it asks; No keeps the file as it was.
        f->A_Row_New->trigger();
        dialogs().answerFile(file);
        dialogs().answerMessage(mrNo);
        f->A_Row_Save->trigger();
        // Still a single message, the overwrite question: the first save, to a file that did not
        // exist, asked nothing.
        QCOMPARE(dialogs().messages.size(), 1);
        dialogs().answerFile(file);
        dialogs().answerMessage(mrOk);
        f->A_Row_Load->trigger();
        QCOMPARE(dialogs().messages.last().text,
            QStringLiteral("Současné nastavení bude ztraceno. Přejete si pokračovat?"));
        // The form held two rules before loading and the file one. A single "Uložené" shows both
        // that the refused save left the file unchanged and that loading replaces the rules
        // instead of adding to them.
        QCOMPARE(texts(f->LV_RowSettings), QStringList { "Uložené" });
    }

    // ---- quick filters

    void quickFilters()
    {
        Program& p = program();
        Browser_ b(p);
        auto f = b.editor();
        f->A_Filter_New->trigger();
        f->A_Filter_New->trigger();
        // New filters get numbered names, and the last one added is current, so the edits below go
        // to "Nový filtr 2".
        QCOMPARE(texts(f->LV_UserFilters), (QStringList { "Nový filtr 1", "Nový filtr 2" }));
        QVERIFY(f->E_Filter_Name->isEnabled());
        QCOMPARE(f->E_Filter_Name->text(), QStringLiteral("Nový filtr 2"));
        f->M_Filter_Condition->setPlainText(QStringLiteral("MZDA > :od and MZDA < :do"));
        // Leaving the condition box stores the text and creates a parameter for each name after a
        // colon, here od and do. The tests pass true after editing the condition and false after
        // editing the name.
        f->Filter_OnExit(true);
        QCOMPARE(b.filters->Parameters().Count(), 2);
        QCOMPARE(f->LV_Parameters->topLevelItemCount(), 2);
        // A name with a path character is refused and the old one stays.
        f->E_Filter_Name->setText(QStringLiteral("a/b"));
        QVERIFY(failureOf([&] { f->Filter_OnExit(false); }).contains(QLatin1Char('/')));
        QCOMPARE(b.filters->GetUserFilterItem(1)->filtername, QStringLiteral("Nový filtr 2"));
        // A new parameter is asked for, then opened in its dialog.
        dialogs().answerText(QStringLiteral("kat"));
        // Cancelling the parameter's own dialog does not take the parameter back; the count below
        // still rises from 2 to 3.
        dialogs().answerDialog([](QDialog*) { return int(mrCancel); });
        f->A_Filter_NewParameterExecute();
        QCOMPARE(b.filters->Parameters().Count(), 3);
        QCOMPARE(b.filters->Parameters().GetParameterItem(2)->name, QStringLiteral("kat"));
        // An empty code and one with '|' are both refused by an exception before a parameter is
        // added, so the count stays at 3.
        dialogs().answerText(QString());
        QCOMPARE(failureOf([&] { f->A_Filter_NewParameterExecute(); }), QStringLiteral("Kód parametru musí být zadán!"));
        dialogs().answerText(QStringLiteral("x|y"));
        QVERIFY(failureOf([&] { f->A_Filter_NewParameterExecute(); }).contains(QLatin1Char('|')));
        QCOMPARE(b.filters->Parameters().Count(), 3);
        // Moves and deletion.
        selectRows(f->LV_Parameters, { 2 });
        f->A_Filter_ParameterUp->trigger();
        QCOMPARE(b.filters->Parameters().GetParameterItem(1)->name, QStringLiteral("kat"));
        // The selection moves along with the parameter, so the Down and Delete steps that follow
        // still act on "kat".
        QCOMPARE(f->LV_Parameters->indexOfTopLevelItem(f->LV_Parameters->currentItem()), 1);
        f->A_Filter_ParameterDown->trigger();
        QCOMPARE(b.filters->Parameters().GetParameterItem(2)->name, QStringLiteral("kat"));
        dialogs().answerMessage(mrYes);
        f->A_Filter_DeleteParameter->trigger();
        QCOMPARE(dialogs().messages.last().text, QStringLiteral("Opravdu chcete smazat parametr \"kat\"?"));
        QCOMPARE(b.filters->Parameters().Count(), 2);
        // Deleting a filter asks (No preselected) and tells.
        dialogs().messages.clear();
        selectRows(f->LV_UserFilters, { 0 });
        dialogs().answerMessage(mrYes);
        f->A_Filter_Delete->trigger();
        // Two messages with one queued answer: the first is the question, the second just tells
        // the user what happened.
        QCOMPARE(dialogs().messages.size(), 2);
        QCOMPARE(dialogs().messages[0].text, QStringLiteral("Opravdu chcete smazat filtr Nový filtr 1?"));
        QCOMPARE(dialogs().messages[0].defaultResult, mrNo);
        QCOMPARE(dialogs().messages[1].text,
            QStringLiteral("Uživatelský filtr byl smazán. Zkontrolujte nastavení parametrů."));
        QCOMPARE(texts(f->LV_UserFilters), QStringList { "Nový filtr 2" });
        // Parameters belong to the manager and not to one filter, so deleting a filter leaves them
        // in place.
        QCOMPARE(b.filters->Parameters().Count(), 2);
    }

    void cancelRestoresStoredFiltersAndColumns_data()
    {
        QTest::addColumn<bool>("titleBar");
        QTest::newRow("Storno") << false;
        QTest::newRow("title bar") << true;
    }
    void cancelRestoresStoredFiltersAndColumns()
    {
        QFETCH(bool, titleBar);
        Program& p = program();
        Browser_ b(p);
        // Both managers write their content to the nodes first, so that cancelling has a stored
        // state to go back to.
        b.filters->AddFilter(QStringLiteral("Uložený"));
        b.filters->SaveToCcf(b.filterNode.get());
        b.userColumns->AddColumn(QStringLiteral("ULOZENY"));
        b.userColumns->Save(b.columnNode.get());
        // Takes the label as it was stored, so the check does not depend on what a new column gets
        // by default.
        const QString label = b.userColumns->GetField(0)->DisplayLabel;
        dialogs().answerDialog([&](QDialog* d) {
            auto* f = static_cast<TDBGridColumnsEditorForm*>(d);
            f->A_Filter_New->trigger();
            f->A_UserColumn_New->trigger();
            // Row 0 is the stored column; the new one was added after it. Cancelling must
            // therefore undo a change to an existing column as well as the additions.
            selectRows(f->LV_UserColumns, { 0 });
            f->E_ColumnCaption->setText(QStringLiteral("Změněný"));
            f->UserColumn_OnExit(false);
            // Returning mrCancel here skips A_Cancel and its code, so in this row the restoring
            // has to happen without it.
            if (titleBar)
                return int(mrCancel); // the window closed without a button
            f->A_Cancel->trigger();
            return f->result();
        });
        QVERIFY(!TDBGridColumnsEditorForm::Execute(
            b.owner.get(), b.layouts.get(), b.rules.get(), b.filters.get(), b.userColumns.get()));
        QCOMPARE(b.filters->Count(), 1);
        QCOMPARE(b.filters->GetUserFilterItem(0)->filtername, QStringLiteral("Uložený"));
        QCOMPARE(b.userColumns->Count(), 1);
        QCOMPARE(b.userColumns->GetField(0)->FieldName, QStringLiteral("ULOZENY"));
        QCOMPARE(b.userColumns->GetField(0)->DisplayLabel, label);
    }

    void titleBarCloseOfTheWindowRestores()
    {
        Program& p = program();
        Browser_ b(p);
        auto f = b.editor();
        f->A_Filter_New->trigger();
        QCOMPARE(b.filters->Count(), 1);
        // Closes the form directly, without Execute around it. Nothing was stored in the filter
        // node, so restoring takes the count from 1 back to 0.
        f->close();
        QCOMPARE(b.filters->Count(), 0);
    }

    void userOnTheCommonFiltersCancels()
    {
        Program& p = program();
        // Storing for all users is done as administrator, then the rights are dropped again so
        // that the rest runs as an ordinary user.
        p.module->security->admin = true;
        {
            // This node is gone at the end of the block, yet the filter is found again below,
            // because SaveAllUsersSettings keeps the common copy under the browser name.
            TGContainerPtr node = TGConfigurationContainer::Create();
            TUserFilterManager common(node.get());
            common.AddFilter(QStringLiteral("Společný"));
            common.SaveAllUsersSettings(Browser);
        }
        p.module->security->admin = false;
        Browser_ b(p);
        // The user has no filters of his own, so the common ones are loaded.
        b.filters->LoadAllUsersSettingsWhenEmpty(Browser);
        QCOMPARE(b.filters->Count(), 1);
        auto f = b.editor();
        QCOMPARE(texts(f->LV_UserFilters), QStringList { "Společný" });
        f->A_Filter_New->trigger();
        f->A_Cancel->trigger();
        // The user's own node is empty, but cancelling must not leave him with nothing: the common
        // filter he started from comes back and the new one is gone.
        QCOMPARE(b.filters->Count(), 1);
        QCOMPARE(b.filters->GetUserFilterItem(0)->filtername, QStringLiteral("Společný"));
        // A non-administrator sees no storing for all, and may load the common copy.
        auto g = b.editor();
        QVERIFY(!g->A_Filter_SaveForAll->isVisible());
        QVERIFY(!g->A_Row_SaveForAll->isVisible());
        QVERIFY(!g->A_UserColumn_SaveForAll->isVisible());
        QVERIFY(g->A_Filter_LoadCommon->isVisible());
        dialogs().answerMessage(mrYes);
        selectRows(g->LV_UserFilters, { 0 });
        g->A_Filter_Delete->trigger();
        QCOMPARE(b.filters->Count(), 0);
        g->A_Filter_LoadCommonExecute();
        QCOMPARE(texts(g->LV_UserFilters), QStringList { "Společný" });
        p.module->security->admin = true;
        // Another form is built after the rights changed, since g was set up for an ordinary user.
        auto h = b.editor();
        QVERIFY(h->A_Filter_SaveForAll->isVisible());
    }

    void emptyBrowserNameRaisesTheTexts()
    {
        Program& p = program();
        // With administrator rights the action could be shown, so its absence here comes from the
        // empty browser name.
        p.module->security->admin = true;
        Browser_ b(p, QString());
        auto f = b.editor();
        QVERIFY(!f->A_Filter_SaveForAll->isVisible());
        const QString save = QStringLiteral("Chyba ve třídě TDBGridColumnsEditorForm - nelze uložit nastavení!");
        const QString load = QStringLiteral("Chyba ve třídě TDBGridColumnsEditorForm - nelze načíst nastavení!");
        // The handlers are called directly, because an action that is hidden would not be a
        // dependable way to reach them.
        QCOMPARE(failureOf([&] { f->A_Filter_SaveForAllExecute(); }), save);
        QCOMPARE(failureOf([&] { f->A_Filter_LoadCommonExecute(); }), load);
        QCOMPARE(failureOf([&] { f->A_Row_SaveForAllExecute(); }), save);
        QCOMPARE(failureOf([&] { f->A_Row_LoadCommonExecute(); }), load);
        QCOMPARE(failureOf([&] { f->A_UserColumn_SaveForAllExecute(); }), save);
        QCOMPARE(failureOf([&] { f->A_UserColumn_LoadCommonExecute(); }), load);
        // The name is checked before the user is asked anything, so the errors come without a
        // question.
        QCOMPARE(dialogs().messages.size(), 0);
    }

    // ---- user columns

    void userColumnTest_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("lookupKeys");
        QTest::addColumn<QString>("result");
        // For the failing rows this is the start of the exception text; for the last row it is the
        // message shown on success.
        QTest::addColumn<QString>("expected");
        const QString good = QStringLiteral("select ID, NAZEV from STREDISKA");
        // Two blanks count as no SQL at all. The three rows after this one leave out one field
        // list each and share the same text.
        QTest::newRow("no sql") << "  " << "STR_ID" << "ID" << "NAZEV" << "Není zadán SQL dotaz pro vyhledávací tabulku!";
        QTest::newRow("no key") << good << "" << "ID" << "NAZEV" << "Nejsou zadána klíčová pole!";
        QTest::newRow("no lookup key") << good << "STR_ID" << "" << "NAZEV" << "Nejsou zadána klíčová pole!";
        QTest::newRow("no result") << good << "STR_ID" << "ID" << "" << "Nejsou zadána klíčová pole!";
        QTest::newRow("sql error") << "select NIC from NIKDE" << "STR_ID" << "ID" << "NAZEV" << "Chyba v SQL dotazu:\n";
        // The query runs, but it returns just ID and NAZEV, so POPIS can't be the result field.
        QTest::newRow("missing result") << good << "STR_ID" << "ID" << "POPIS" << "Výsledné pole v tabulce neexistuje!";
        QTest::newRow("fine") << good << "STR_ID" << "ID" << "NAZEV" << "Test proběhl v pořádku";
    }
    void userColumnTest()
    {
        QFETCH(QString, sql);
        QFETCH(QString, keys);
        QFETCH(QString, lookupKeys);
        QFETCH(QString, result);
        QFETCH(QString, expected);
        Program& p = program();
        Browser_ b(p);
        auto f = b.editor();
        f->A_UserColumn_New->trigger();
        QCOMPARE(f->E_ColumnName->text(), QStringLiteral("NovySloupec1"));
        QCOMPARE(f->E_ColumnCaption->text(), QStringLiteral("Nový sloupec"));
        // A new column starts disabled, with a numbered field name and a general caption.
        QVERIFY(!f->CB_ColumnEnabled->isChecked());
        f->M_LookupSQL->setPlainText(sql);
        f->E_KeyFields->setText(keys);
        f->E_LookupKeyFields->setText(lookupKeys);
        f->E_ResultField->setText(result);
        // The check works on what is in the boxes. A problem arrives as an exception, success as a
        // message, so the two outcomes are read from different places.
        const QString failure = failureOf([&] { f->B_UserColumnTestClick(); });
        if (expected == QStringLiteral("Test proběhl v pořádku")) {
            QCOMPARE(failure, QStringLiteral("<no failure>"));
            QCOMPARE(dialogs().messages.value(0).text, expected);
        } else {
            QVERIFY2(failure.startsWith(expected), qPrintable(failure));
            // An expected text ending in a newline is just a heading; the reason for the SQL error
            // must follow it.
            if (expected.endsWith(QLatin1Char('\n')))
                QVERIFY(failure.size() > expected.size());
        }
        // The test never changes the column.
        QCOMPARE(b.userColumns->GetField(0)->LookupSQL, QString());
    }

    void parameterGoesInAtTheCaretAndTheClipboardStays()
    {
        Program& p = program();
        Browser_ b(p);
        auto f = b.editor();
        f->A_UserColumn_New->trigger();
        f->M_LookupSQL->setPlainText(QStringLiteral("select * from T where A <  order by A"));
        QTextCursor cursor = f->M_LookupSQL->textCursor();
        // Position 26 lies between the two blanks after "<" (the character at index 24), so
        // inserting :Limit there gives "A < :Limit order by A" with one blank on each side.
        cursor.setPosition(26);
        f->M_LookupSQL->setTextCursor(cursor);
        // A known text on the clipboard, compared again at the end, shows that inserting the
        // parameter does not cost the user what he had copied.
        QGuiApplication::clipboard()->setText(QStringLiteral("moje schránka"));
        QStringList offered;
        dialogs().answerDialog([&](QDialog* d) {
            auto* picker = static_cast<TSelectCCFItemForm*>(d);
            for (int i = 0; i < picker->ListBox->count(); ++i)
                offered << picker->ListBox->item(i)->text();
            // Looks the row up by name, so the order in which the variables are offered does not
            // matter.
            picker->ListBox->setCurrentRow(offered.indexOf(QStringLiteral("Limit")));
            return int(mrOk);
        });
        f->B_ColParameterClick();
        QCOMPARE(offered.size(), 2);
        QVERIFY(offered.contains(QStringLiteral("Limit")));
        QCOMPARE(f->M_LookupSQL->toPlainText(), QStringLiteral("select * from T where A < :Limit order by A"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("moje schránka"));
        // The inserted text is stored in the column at once, without a separate call to
        // UserColumn_OnExit.
        QCOMPARE(b.userColumns->GetField(0)->LookupSQL, f->M_LookupSQL->toPlainText());
        // A column name with a path character is refused.
        f->E_ColumnName->setText(QStringLiteral("A\\B"));
        QVERIFY(failureOf([&] { f->UserColumn_OnExit(true); }).contains(QLatin1Char('\\')));
        QCOMPARE(b.userColumns->GetField(0)->FieldName, QStringLiteral("NovySloupec1"));
    }

    // ---- closing

    void okStoresEverythingAndTheGridShowsTheLayout()
    {
        Program& p = program();
        Browser_ b(p);
        dialogs().answerDialog([&](QDialog* d) {
            auto* f = static_cast<TDBGridColumnsEditorForm*>(d);
            // Row 2 is STR_ID. Hiding it does not remove it from the list, so the row numbers stay
            // the same for the steps that follow.
            selectRows(f->ListViewColumns, { 2 });
            f->A_Col_Invisible->trigger();
            selectRows(f->ListViewColumns, { 1 });
            f->EditWidth->setText(QStringLiteral("150"));
            f->EditWidthChange();
            dialogs().answerFont(QFont(QStringLiteral("Titulkové"), 12));
            f->A_TitleFont->trigger();
            f->A_Row_New->trigger();
            f->A_Filter_New->trigger();
            f->A_UserColumn_New->trigger();
            f->A_OK->trigger();
            return f->result();
        });
        QVERIFY(TDBGridColumnsEditorForm::Execute(
            b.owner.get(), b.layouts.get(), b.rules.get(), b.filters.get(), b.userColumns.get()));
        QCOMPARE(fieldsOf(b.owner->grid->Columns()), QStringLiteral("ID JMENO MZDA POZN"));
        QCOMPARE(b.owner->grid->Columns().FindColumn(QStringLiteral("JMENO"))->Width(), 150);
        QCOMPARE(b.owner->grid->TitleFont().Name, QStringLiteral("Titulkové"));
        // Reads the rules back from the container and not from the manager the dialog used, which
        // proves they were really stored.
        QCOMPARE(TDBGridRowSettingsManager::ReadSettings(b.rowNode.get()).size(), size_t(1));
        // A second manager on the same node sees what was saved. Filters need an explicit
        // LoadFromCcf, while the user column manager below reads its node when it is constructed.
        TUserFilterManager filters(b.filterNode.get());
        filters.LoadFromCcf(b.filterNode.get());
        QCOMPARE(filters.Count(), 1);
        TDBGridUserColumnsManager columns(b.columnNode.get());
        QCOMPARE(columns.Count(), 1);
    }

    // ---- element picker

    void pickerListsValueItemsOnly()
    {
        // The result is not needed; the call sets up the shared Program that dialogs() depends on.
        program();
        TGContainerPtr node = TGConfigurationContainer::Create();
        // Unsorted, so that the items keep the order of insertion: Zeta stays ahead of Alfa. The
        // child container added between them must not be listed.
        node->SetisUnSortedContainer(true);
        node->currentSetString(QStringLiteral("Zeta"), QStringLiteral("z"), true);
        NeedChildContainer(node.get(), QStringLiteral("Podřízený"));
        node->currentSetInteger(QStringLiteral("Alfa"), 1, true);
        TSelectCCFItemForm form(nullptr, node.get());
        QStringList items;
        for (int i = 0; i < form.ListBox->count(); ++i)
            items << form.ListBox->item(i)->text();
        QCOMPARE(items, (QStringList { "Zeta", "Alfa" }));

        // Starts with an old value to show that a run without a choice clears it and does not just
        // leave it alone.
        QString picked = QStringLiteral("staré");
        QString title;
        QString header;
        dialogs().answerDialog([&](QDialog* d) {
            title = d->windowTitle();
            header = static_cast<TSelectCCFItemForm*>(d)->L_FormCaption->text();
            // OK with no row chosen counts as no choice: Execute returns false although the dialog
            // was accepted.
            return int(mrOk);
        });
        QVERIFY(!TSelectCCFItemForm::Execute(nullptr, node.get(), QStringLiteral("Okno"), QStringLiteral("Hlavička"), picked));
        QCOMPARE(picked, QString());
        QCOMPARE(title, QStringLiteral("Okno"));
        QCOMPARE(header, QStringLiteral("Hlavička"));

        dialogs().answerDialog([&](QDialog* d) {
            auto* f = static_cast<TSelectCCFItemForm*>(d);
            f->ListBox->setCurrentRow(1);
            // A double click has to accept by itself, so no button is used and the callback passes
            // on the result the form has set.
            emit f->ListBox->itemDoubleClicked(f->ListBox->item(1));
            return f->result();
        });
        QVERIFY(TSelectCCFItemForm::Execute(nullptr, node.get(), QStringLiteral("Okno"), QString(), picked));
        QCOMPARE(picked, QStringLiteral("Alfa"));
    }
};

// The class has Q_OBJECT and is defined in a .cpp, so the moc output is included below, where the
// full class is already known.
QTEST_MAIN(TestAppearance)
#include "tst_appearance.moc"
