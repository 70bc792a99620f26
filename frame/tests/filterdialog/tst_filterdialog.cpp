/*
 * Drives TEditFilterForm from Qt Test with no user: menus are answered by a script and dialogs by
 * a scripted service. A test builds a configuration container from text, opens the form on it
 * through open(), calls the form's click handlers directly, then checks the widgets, the condition
 * lists and, after A_Ulozit, the container. The fixture and its dataset last for the whole run,
 * while the dialog service, the menu script and the access rights are renewed before each test. A
 * pick or a dialog answer has to be set before the click that uses it. Conditions and nested lists
 * removed by a click go away only when posted events are delivered.
 */
#include "frame/tests/filtersql/FilterFixture.h"

#include "frame/Editfilt.h"

#include "foundation/ConfigurationContainer.h"
#include "platform/data/DataErrors.h"
#include "platform/data/Fields.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>

using namespace flttest;

namespace {

// Gives the body of one condition without braces, so callers wrap it as "Line0 { %1 }". The three
// values go in by a single arg() call, so a "%" sequence inside one of them is not replaced again.
// cond("POCET", ">", "5") yields FieldName POCET, Operator ">", LeftOperand 5 and an empty
// RightOperand.
QString cond(const char* field, const char* op, const char* value)
{
    return QStringLiteral("FieldName = \"%1\" Operator = \"%2\" LeftOperand = \"%3\" RightOperand = \"\" "
                          "IsOwnCondition = false")
        .arg(QString::fromUtf8(field), QString::fromUtf8(op), QString::fromUtf8(value));
}

// The menus the dialog pops up: what they offered, and the item the test picks.
struct MenuScript {
    // Texts of the last menu shown, in menu order, with the disabled items included.
    QStringList offered;
    // The subset of the offered items that could not be chosen.
    QStringList disabled;
    // Compared with the whole item text, trailing spaces included. It stays set between menus
    // until a test changes it.
    QString pick;
    // Stands in for running the menu: it records the items and returns the picked action, or null
    // when no text matches, as QMenu::exec does when nothing is chosen. A disabled item is
    // returned too if it was picked, so the form itself has to cope with that.
    QAction* operator()(QMenu& menu, QWidget*)
    {
        offered.clear();
        disabled.clear();
        QAction* chosen = nullptr;
        for (QAction* a : menu.actions()) {
            offered << a->text();
            if (!a->isEnabled())
                disabled << a->text();
            if (a->text() == pick)
                chosen = a;
        }
        return chosen;
    }
};

// Null when entry i is not a list, so a test can check the kind of an entry with QVERIFY. The
// pointer is only borrowed from Lines and must not be used once the entry has been removed.
TSQLList* listAt(TSQLConditionList* list, int i)
{
    return dynamic_cast<TSQLList*>(list->Lines.at(size_t(i)).get());
}

// The same for a plain condition. An own SQL condition is a TSQLOwnLine, and the tests cast to
// that type themselves.
TSQLLine* lineAt(TSQLConditionList* list, int i)
{
    return dynamic_cast<TSQLLine*>(list->Lines.at(size_t(i)).get());
}

} // namespace

// Qt Test runs the private slots in the order of declaration, with init() and cleanup() around
// each test and around each data row. The helpers sit in the plain private section so that they
// are not run as tests.
class TestFilterDialog : public QObject {
    Q_OBJECT

private:
    // Created in initTestCase() and deleted by hand in cleanupTestCase(); its connection serves ds
    // and the queries that tests open.
    Fixture* fx = nullptr;
    // The dataset open() falls back on when a test passes none.
    std::unique_ptr<TADOQuery> ds;
    // Shared with the dialog service, so a test can queue answers here and read back the messages
    // and dialogs that came up.
    std::shared_ptr<TScriptedDialogService> dialogs;
    // Shared with the forms opened during the test, so a pick made after open() still reaches
    // them.
    std::shared_ptr<MenuScript> menus;

    // The form gets raw pointers to the container and the dataset, so both must outlive it. Tests
    // therefore declare them before the form, which is then destroyed first. An error raised while
    // the form is built leaves this method as an exception; missingFieldFails() relies on that.
    std::unique_ptr<TEditFilterForm> open(TGConfigurationContainer* c, TCustomADODataSet* dataSet = nullptr)
    {
        auto form = std::make_unique<TEditFilterForm>(
            nullptr, c, dataSet ? dataSet : ds.get(), QStringLiteral("Můj filtr"), true, nullptr);
        // The lambda keeps its own reference to the script instead of capturing this, so the
        // form's menu callback stays valid even after init() has put a new script in menus.
        auto script = menus;
        form->popupMenu = [script](QMenu& m, QWidget* w) { return (*script)(m, w); };
        return form;
    }
    // Entry 0 of the global list is the top list, and its conditions are what the tests look at.
    // It needs the complex page to have been built: GlobalComplexFilterList is null after a
    // cancel, and no check is made here.
    TSQLConditionList* topList(TEditFilterForm& f)
    {
        return listAt(f.GlobalComplexFilterList.get(), 0)->ConditionList.get();
    }
    void pick(const QString& item) { menus->pick = item; }

private slots:
    void initTestCase()
    {
        fx = new Fixture;
        ds = Fixture::query(fx->module->Connection.get());
    }
    void cleanupTestCase()
    {
        // The query uses the fixture's connection, so it has to go before the fixture.
        ds.reset();
        delete fx;
    }
    // Undoes what an earlier test may have left: admin, ownSQL and unreadable are set by single
    // tests and live in the shared fixture. Without the reset, the menus and fields offered would
    // depend on the order of the tests.
    void init()
    {
        dialogs = std::make_shared<TScriptedDialogService>();
        SetDialogService(dialogs);
        menus = std::make_shared<MenuScript>();
        fx->module->security->admin = false;
        fx->module->testSecurity().ownSQL = false;
        fx->module->testSecurity().unreadable.clear();
    }
    void cleanup() { SetDialogService(nullptr); }

    // An empty container opens on the simple page. Turning to the complex page creates the top
    // list with one ready condition, on the first field with "=" and a blank value.
    void newFilter()
    {
        TGContainerPtr c = TGConfigurationContainer::Create();
        auto f = open(c.get());
        QCOMPARE(f->PageControlFilter->currentIndex(), 0);
        QCOMPARE(f->LabelFilterName->text(), QStringLiteral("Můj filtr"));
        QVERIFY(f->setComplexPage(true));
        QCOMPARE(f->GlobalComplexFilterList->count(), 1);
        TSQLList* top = listAt(f->GlobalComplexFilterList.get(), 0);
        QVERIFY(top);
        QCOMPARE(top->VisualSpojka->text(), QStringLiteral("každá"));
        QCOMPARE(top->ConditionList->count(), 1);
        TSQLLine* line = lineAt(top->ConditionList.get(), 0);
        QVERIFY(line);
        QCOMPARE(line->VisualField->text(), QStringLiteral("ID"));
        QCOMPARE(line->VisualOperator->text(), QStringLiteral("="));
        // A blank value is one space, not an empty string. The other tests rely on the same form.
        QCOMPARE(line->LeftOperand, QStringLiteral(" "));
        // The line sits one indent right of its list, below it.
        QCOMPARE(top->Posit, QPoint(6, 6));
        QCOMPARE(line->Posit, QPoint(42, 34));
    }

    // Line numbers need not be contiguous on reading: Line0 and Line5 become entries 0 and 1.
    // Saving numbers them afresh, so POCET moves from Line5 to Line1 and Line5 disappears.
    void gapsReadAndWrittenWithout()
    {
        TGContainerPtr c = filter(QStringLiteral("Line0 { SpojkaSQL = \"OR\" Line0 { %1 } Line5 { %2 } }")
                                      .arg(cond("JMENO", "obsahuje", "a"), cond("POCET", ">", "5")));
        auto f = open(c.get());
        // A container with Line0 and no SimpleFilter opens straight on the complex page.
        QVERIFY(f->isComplexPage());
        TSQLConditionList* top = topList(*f);
        QCOMPARE(top->count(), 2);
        QCOMPARE(lineAt(top, 1)->VisualField->text(), QStringLiteral("POCET"));
        QCOMPARE(listAt(f->GlobalComplexFilterList.get(), 0)->VisualSpojka->text(), QStringLiteral("alespoň jedna"));
        f->A_Ulozit->trigger();
        QCOMPARE(f->result(), int(mrOk));
        const TGConfigurationContainer* list = ChildContainer(c.get(), QStringLiteral("Line0"));
        QVERIFY(list);
        QCOMPARE(list->currentGetString(QStringLiteral("SpojkaSQL")), QStringLiteral("OR"));
        QVERIFY(ChildContainer(list, QStringLiteral("Line1")));
        QVERIFY(!list->currentFindElement(QStringLiteral("Line5")));
        QCOMPARE(ChildContainer(list, QStringLiteral("Line1"))->currentGetString(QStringLiteral("FieldName")),
            QStringLiteral("POCET"));
        QCOMPARE(ChildContainer(list, QStringLiteral("Line1"))->currentGetString(QStringLiteral("LeftOperand")),
            QStringLiteral("5"));
        QVERIFY(!ChildContainer(list, QStringLiteral("Line1"))->currentGetBoolean(QStringLiteral("IsOwnCondition")));
    }

    // Taking out the only condition of a list takes the list with it, and this repeats upwards:
    // without b the inner list is empty and goes, then the outer one, so the top count drops from
    // 2 to 1. The top list itself is the exception and stays even when empty.
    void removalCleansUpEmptyLists()
    {
        // each: a, any: [ each: [ b ] ]
        TGContainerPtr c = filter(QStringLiteral("Line0 { SpojkaSQL = \"AND\" Line0 { %1 } Line1 { SpojkaSQL = \"OR\" "
                                                 "Line0 { SpojkaSQL = \"AND\" Line0 { %2 } } } }")
                                      .arg(cond("JMENO", "=", "a"), cond("POCET", "=", "1")));
        auto f = open(c.get());
        TSQLConditionList* top = topList(*f);
        TSQLList* outer = listAt(top, 1);
        TSQLList* inner = listAt(outer->ConditionList.get(), 0);
        TSQLLine* b = lineAt(inner->ConditionList.get(), 0);
        pick(QStringLiteral("odstranit podmínku"));
        f->conditionButtonClick(b);
        // The removal waits until the click has been handled.
        QCOMPARE(top->count(), 2);
        // Delivers the posted removal. After this outer, inner and b must not be used any more,
        // while top is still valid.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(top->count(), 1);
        QCOMPARE(lineAt(top, 0)->VisualField->text(), QStringLiteral("JMENO"));

        // The last condition of the top list leaves the top list, empty.
        pick(QStringLiteral("odstranit podmínku"));
        f->conditionButtonClick(lineAt(top, 0));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(f->GlobalComplexFilterList->count(), 1);
        QCOMPARE(topList(*f)->count(), 0);
    }

    // Removing a nested list as a whole also clears an outer list left empty by it. The nested
    // list offers its own removal but not "odstranit vše", which belongs to the top list.
    void removingTheLastNestedList()
    {
        TGContainerPtr c = filter(QStringLiteral("Line0 { SpojkaSQL = \"AND\" Line0 { %1 } Line1 { SpojkaSQL = \"OR\" "
                                                 "Line0 { SpojkaSQL = \"AND\" Line0 { %2 } } } }")
                                      .arg(cond("JMENO", "=", "a"), cond("POCET", "=", "1")));
        auto f = open(c.get());
        TSQLConditionList* top = topList(*f);
        TSQLList* inner = listAt(listAt(top, 1)->ConditionList.get(), 0);
        pick(QStringLiteral("odstranit seznam"));
        f->listButtonClick(inner);
        QCOMPARE(top->count(), 2);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(top->count(), 1);
        QVERIFY(menus->offered.contains(QStringLiteral("odstranit seznam")));
        QVERIFY(!menus->offered.contains(QStringLiteral("odstranit vše")));

        // "odstranit vše" asks first; the top list stays.
        pick(QStringLiteral("odstranit vše"));
        dialogs->answerMessage(mrNo);
        f->listButtonClick(listAt(f->GlobalComplexFilterList.get(), 0));
        // The answer No leaves the remaining condition in place.
        QCOMPARE(top->count(), 1);
        dialogs->answerMessage(mrYes);
        f->listButtonClick(listAt(f->GlobalComplexFilterList.get(), 0));
        // Unlike the removal of a single entry, emptying the top list takes effect within the
        // click, so no posted events are delivered before this check.
        QCOMPARE(top->count(), 0);
        QCOMPARE(dialogs->messages.last().text, QStringLiteral("Odstranit všechny podmínky ?"));
        QCOMPARE(f->GlobalComplexFilterList->count(), 1);
    }

    // Whether the value is shown depends on the operator and not on the field, so a change of
    // field under "je prázdné " keeps it hidden. The trailing space belongs to the operator's
    // text, both in the container and in the menu.
    void valueFollowsOperator()
    {
        TGContainerPtr c = filter(
            QStringLiteral("Line0 { SpojkaSQL = \"AND\" Line0 { %1 } }").arg(cond("POCET", "je prázdné ", " ")));
        auto f = open(c.get());
        TSQLLine* line = lineAt(topList(*f), 0);
        // isHidden() reads the widget's own flag. isVisible() would also depend on the form being
        // on the screen.
        QVERIFY(line->VisualOperand->isHidden());
        pick(QStringLiteral("JMENO"));
        f->fieldClick(line);
        QCOMPARE(line->VisualField->text(), QStringLiteral("JMENO"));
        QVERIFY(line->VisualOperand->isHidden());
        // An operator with a value shows it again, blank.
        pick(QStringLiteral("obsahuje"));
        f->operatorClick(line);
        QVERIFY(!line->VisualOperand->isHidden());
        QCOMPARE(line->LeftOperand, QStringLiteral(" "));
        // One without a value blanks it and hides it.
        line->setOperands(QStringLiteral("x"), QStringLiteral("y"));
        pick(QStringLiteral("není prázdné "));
        f->operatorClick(line);
        QVERIFY(line->VisualOperand->isHidden());
        QCOMPARE(line->LeftOperand, QStringLiteral(" "));
        QCOMPARE(line->RightOperand, QString());
    }

    // One row for each item of the value menu, with the stored value and the text stored beside
    // it.
    void booleanValues_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::newRow("true") << QStringLiteral("True /ANO/") << QStringLiteral("True") << QStringLiteral("ANO");
        QTest::newRow("false") << QStringLiteral("False /NE/") << QStringLiteral("False") << QStringLiteral("NE");
    }
    // The field's type in the structure wins over the dataset's: only equality and emptiness are
    // offered as operators, and the value comes from a two-item menu. "True /ANO/" is stored as
    // True on the left and ANO on the right, then shown joined again.
    void booleanValues()
    {
        QFETCH(QString, item);
        QFETCH(QString, left);
        QFETCH(QString, right);
        // AKTIVNI is a SMALLINT in the dataset and Boolean in the structure.
        QCOMPARE(ds->FieldByName(QStringLiteral("AKTIVNI")).DataType(), ftSmallint);
        TGContainerPtr c
            = filter(QStringLiteral("Line0 { SpojkaSQL = \"AND\" Line0 { %1 } }").arg(cond("AKTIVNI", "=", " ")));
        auto f = open(c.get());
        TSQLLine* line = lineAt(topList(*f), 0);
        // An empty pick chooses nothing, so the click only records what the menu offers.
        pick(QString());
        f->operatorClick(line);
        QCOMPARE(menus->offered,
            (QStringList { QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("je prázdné "),
                QStringLiteral("není prázdné ") }));
        pick(item);
        f->operandClick(line);
        QCOMPARE(menus->offered, (QStringList { QStringLiteral("True /ANO/"), QStringLiteral("False /NE/") }));
        QCOMPARE(line->LeftOperand, left);
        QCOMPARE(line->RightOperand, right);
        QCOMPARE(line->VisualOperand->text(), item);
        // The value was taken from the menu alone, with no entry dialog.
        QVERIFY(dialogs->dialogs.isEmpty());
    }

    // A number typed directly replaces the left operand and drops the right one, which may hold
    // the text of an earlier choice from a code list.
    void directEntryOfNumber()
    {
        TGContainerPtr c
            = filter(QStringLiteral("Line0 { SpojkaSQL = \"AND\" Line0 { %1 } }").arg(cond("POCET", "=", " ")));
        auto f = open(c.get());
        TSQLLine* line = lineAt(topList(*f), 0);
        line->setOperands(QStringLiteral("1"), QStringLiteral("x"));
        QString refused;
        // The answer is only queued here; it runs when operandClick() brings up the dialog. It
        // captures locals by reference, so they must still be alive at that point.
        dialogs->answerDialog([&](QDialog* d) {
            auto* e = d->findChild<QLineEdit*>();
            e->setText(QStringLiteral("-12"));
            // setText() is not stopped by a validator, so acceptance has to be asked for. An empty
            // result means that -12 is a valid value.
            refused = e->hasAcceptableInput() ? QString() : e->text();
            e->setText(QString());
            // Key clicks do pass through the validator: the minus after the 4 and the letter are
            // dropped, which leaves 42.
            QTest::keyClicks(e, QStringLiteral("4-2a"));
            return int(mrOk);
        });
        f->operandClick(line);
        QCOMPARE(refused, QString());
        QCOMPARE(line->LeftOperand, QStringLiteral("42"));
        QCOMPARE(line->RightOperand, QString());
        // Cancel keeps the value and still clears the code-list text.
        line->setOperands(QStringLiteral("7"), QStringLiteral("x"));
        dialogs->answerDialog([](QDialog*) { return int(mrCancel); });
        f->operandClick(line);
        QCOMPARE(line->LeftOperand, QStringLiteral("7"));
        QCOMPARE(line->RightOperand, QString());
    }

    // With neither admin nor ownSQL, as init() leaves them, an own SQL condition can be seen,
    // removed and kept, but not edited or added.
    void ownConditionsWithoutTheRight()
    {
        TGContainerPtr c = filter(QStringLiteral("Line0 { SpojkaSQL = \"AND\" Line0 { IsOwnCondition = true "
                                                 "OwnCondition = \"POCET > 1\" } Line1 { %1 } }")
                                      .arg(cond("JMENO", "=", "a")));
        auto f = open(c.get());
        TSQLConditionList* top = topList(*f);
        auto* own = dynamic_cast<TSQLOwnLine*>(top->Lines.at(0).get());
        QVERIFY(own);
        QCOMPARE(own->VisualCondition->text(), QStringLiteral("POCET > 1"));
        pick(QString());
        f->listButtonClick(listAt(f->GlobalComplexFilterList.get(), 0));
        // The item for a new SQL condition is left out altogether, not merely disabled.
        QCOMPARE(menus->offered,
            (QStringList { QStringLiteral("nová podmínka"), QStringLiteral("nový seznam podmínek"),
                QStringLiteral("odstranit vše") }));
        // No answer is queued because no dialog may open.
        f->ownConditionClick(own);
        QVERIFY(dialogs->dialogs.isEmpty());
        QCOMPARE(own->VisualCondition->text(), QStringLiteral("POCET > 1"));
        pick(QStringLiteral("odstranit podmínku"));
        f->conditionButtonClick(own);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(top->count(), 1);
        // The condition kept is applied, written back as it was.
        TGContainerPtr kept = filter(QStringLiteral("Line0 { SpojkaSQL = \"AND\" Line0 { IsOwnCondition = true "
                                                    "OwnCondition = \"POCET > 1\" } }"));
        auto g = open(kept.get());
        g->A_Ulozit->trigger();
        QCOMPARE(TEditFilterForm::LoadToSQLExpr(ds.get(), kept.get(), nullptr), QStringLiteral("(POCET > 1)"));
    }

    // The rows give one permission at a time, so each is shown to be enough without the other.
    void ownConditionsWithTheRight_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::newRow("right") << false;
        QTest::newRow("administrator") << true;
    }
    void ownConditionsWithTheRight()
    {
        QFETCH(bool, admin);
        fx->module->security->admin = admin;
        // The right is held only in the row that is not an administrator.
        fx->module->testSecurity().ownSQL = !admin;
        TGContainerPtr c = TGConfigurationContainer::Create();
        auto f = open(c.get());
        QVERIFY(f->setComplexPage(true));
        pick(QStringLiteral("nová podmínka SQL výrazem"));
        f->listButtonClick(listAt(f->GlobalComplexFilterList.get(), 0));
        TSQLConditionList* top = topList(*f);
        // The complex page began with its default condition, so the new one is entry 1 and is
        // later saved as Line1.
        QCOMPARE(top->count(), 2);
        auto* own = dynamic_cast<TSQLOwnLine*>(top->Lines.at(1).get());
        QVERIFY(own);
        QCOMPARE(own->VisualCondition->text(), QStringLiteral("ID="));
        dialogs->answerDialog([](QDialog* d) {
            d->findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("ID = 1\nOR ID = 2"));
            return int(mrOk);
        });
        // Taken before the edit, because the two-line text has to make the row taller.
        const int before = own->FHeight;
        f->ownConditionClick(own);
        QCOMPARE(dialogs->dialogs.size(), 1);
        QCOMPARE(own->VisualCondition->text(), QStringLiteral("ID = 1\nOR ID = 2"));
        QVERIFY(own->FHeight > before);
        f->A_Ulozit->trigger();
        const TGConfigurationContainer* line
            = ChildContainer(ChildContainer(c.get(), QStringLiteral("Line0")), QStringLiteral("Line1"));
        QVERIFY(line);
        QVERIFY(line->currentGetBoolean(QStringLiteral("IsOwnCondition")));
        QCOMPARE(line->currentGetString(QStringLiteral("OwnCondition")), QStringLiteral("ID = 1\nOR ID = 2"));
    }

    // A container may hold both kinds of filter, and then the simple page comes first. Saving
    // keeps only the kind on the page in use and removes the other from the container.
    void savingOnEitherPage()
    {
        const QString both = QStringLiteral("Line0 { SpojkaSQL = \"AND\" Line0 { %1 } } SimpleFilter { JMENO { "
                                            "TypPodminky = 1 } }")
                                 .arg(cond("POCET", "=", "1"));
        {
            TGContainerPtr c = filter(both);
            auto f = open(c.get());
            QVERIFY(!f->isComplexPage());
            // Row 1 is JMENO and column 2 shows the condition; TypPodminky 1 appears as NULL.
            QCOMPARE(f->StringGridFilter->item(1, 2)->text(), QStringLiteral("NULL"));
            f->A_Ulozit->trigger();
            QCOMPARE(f->result(), int(mrOk));
            QVERIFY(!c->currentFindElement(QStringLiteral("Line0")));
            QVERIFY(ChildContainer(c.get(), QStringLiteral("SimpleFilter")));
        }
        {
            TGContainerPtr c = filter(both);
            auto f = open(c.get());
            QVERIFY(f->setComplexPage(true));
            f->A_Ulozit->trigger();
            QCOMPARE(f->result(), int(mrOk));
            QVERIFY(!c->currentFindElement(QStringLiteral("SimpleFilter")));
            QVERIFY(ChildContainer(c.get(), QStringLiteral("Line0")));
        }
    }

    // ID is left out because it may not be read and VYPOCET because it is calculated, which leaves
    // two fields. The display label is used only for showing: the grid's column 1 and the saved
    // FieldName keep the real name JMENO.
    void eligibleFields()
    {
        fx->module->testSecurity().unreadable = QStringList { QStringLiteral("ID") };
        TADOQuery q;
        q.setConnection(fx->module->Connection.get());
        q.SQL().setText(QStringLiteral("SELECT ID, JMENO, POCET FROM FLTT"));
        q.AddField(QStringLiteral("VYPOCET"), ftInteger, 0, fkCalculated);
        q.Open();
        q.FieldByName(QStringLiteral("JMENO")).setDisplayLabel(QStringLiteral("Jméno osoby"));
        TGContainerPtr c = TGConfigurationContainer::Create();
        auto f = open(c.get(), &q);
        QCOMPARE(f->FieldStrings, (QStringList { QStringLiteral("Jméno osoby"), QStringLiteral("POCET") }));
        QCOMPARE(f->StringGridFilter->item(0, 1)->text(), QStringLiteral("JMENO"));
        QVERIFY(f->setComplexPage(true));
        TSQLLine* line = lineAt(topList(*f), 0);
        QCOMPARE(line->VisualField->text(), QStringLiteral("Jméno osoby"));
        f->A_Ulozit->trigger();
        QCOMPARE(ChildContainer(ChildContainer(c.get(), QStringLiteral("Line0")), QStringLiteral("Line0"))
                     ->currentGetString(QStringLiteral("FieldName")),
            QStringLiteral("JMENO"));
    }

    // On the simple page each change goes into the container at once, without waiting for a save.
    // Column 2 of the grid follows it.
    void simplePageRows()
    {
        TGContainerPtr c = TGConfigurationContainer::Create();
        auto f = open(c.get());
        QCOMPARE(f->StringGridFilter->rowCount(), 8);
        QCOMPARE(f->StringGridFilter->item(2, 0)->text(), QStringLiteral("POCET"));
        QVERIFY(f->selectSimpleRow(2));
        QCOMPARE(f->LabelFieldName->text(), QStringLiteral("POCET"));
        QVERIFY(f->RadioButtonBezOmezeni->isChecked());
        f->RadioButtonBezHodnoty->click();
        const TGConfigurationContainer* pocet
            = ChildContainer(ChildContainer(c.get(), QStringLiteral("SimpleFilter")), QStringLiteral("POCET"));
        QVERIFY(pocet);
        QCOMPARE(pocet->currentGetInteger(QStringLiteral("TypPodminky")), 1);
        QCOMPARE(f->StringGridFilter->item(2, 2)->text(), QStringLiteral("NULL"));
        f->RadioButtonNeprazdna->click();
        QCOMPARE(f->StringGridFilter->item(2, 2)->text(), QStringLiteral("!NULL"));

        // The from and to edits join into the whole text...
        f->EditOd->setText(QStringLiteral("1"));
        f->EditDo->setText(QStringLiteral("5"));
        QCOMPARE(f->EditVycet->text(), QStringLiteral("1..5"));
        QVERIFY(f->RadioButtonRozsah->isChecked());
        // Looked up again after the edits instead of trusting the earlier pointer, since a change
        // of condition may alter the nodes; clearing the text further down removes this one.
        pocet = ChildContainer(ChildContainer(c.get(), QStringLiteral("SimpleFilter")), QStringLiteral("POCET"));
        QCOMPARE(pocet->currentGetInteger(QStringLiteral("TypPodminky")), 3);
        QCOMPARE(pocet->currentGetString(QStringLiteral("RozsahHodnotVycet")), QStringLiteral("1..5"));
        QCOMPARE(f->StringGridFilter->item(2, 2)->text(), QStringLiteral("1..5"));
        // ...and the whole text splits into them.
        const std::tuple<const char*, const char*, const char*> splits[]
            = { { "2;3..4", "", "" }, { "..9", "", "9" }, { "7", "7", "" }, { "3..4..5", "3", "4..5" } };
        // The split is at the first "..", so "3..4..5" gives 3 and 4..5. A single value goes to
        // the from edit alone, and a list such as "2;3..4" fits neither edit, so both are left
        // blank.
        for (const auto& [whole, from, to] : splits) {
            f->EditVycet->setText(QString::fromUtf8(whole));
            QCOMPARE(f->EditOd->text(), QString::fromUtf8(from));
            QCOMPARE(f->EditDo->text(), QString::fromUtf8(to));
        }
        f->EditVycet->clear();
        QVERIFY(f->RadioButtonBezOmezeni->isChecked());
        // No restriction is stored as a missing node, not as a node with an empty value.
        QVERIFY(!ChildContainer(ChildContainer(c.get(), QStringLiteral("SimpleFilter")), QStringLiteral("POCET")));
        QCOMPARE(f->StringGridFilter->item(2, 2)->text(), QString());

        // A row left and shown again comes back from the container.
        f->EditVycet->setText(QStringLiteral("4..6"));
        QVERIFY(f->selectSimpleRow(1));
        QCOMPARE(f->EditVycet->text(), QString());
        QVERIFY(f->selectSimpleRow(2));
        QCOMPARE(f->EditOd->text(), QStringLiteral("4"));
        QCOMPARE(f->EditDo->text(), QStringLiteral("6"));
        QVERIFY(f->RadioButtonRozsah->isChecked());
    }

    // A range that cannot be read blocks every way out tried here: another row, the other page and
    // saving. Each attempt shows one message, hence 1 after the first and 3 after the last, and
    // the result stays 0 until the text is corrected.
    void invalidRangeKeepsTheRow()
    {
        TGContainerPtr c = TGConfigurationContainer::Create();
        auto f = open(c.get());
        QVERIFY(f->selectSimpleRow(2));
        f->EditVycet->setText(QStringLiteral("5..x"));
        QVERIFY(!f->selectSimpleRow(3));
        QCOMPARE(f->StringGridFilter->currentRow(), 2);
        QCOMPARE(dialogs->messages.size(), 1);
        QVERIFY(!f->setComplexPage(true));
        QCOMPARE(f->PageControlFilter->currentIndex(), 0);
        f->A_Ulozit->trigger();
        QCOMPARE(f->result(), 0);
        QCOMPARE(dialogs->messages.size(), 3);
        f->EditVycet->setText(QStringLiteral("5..8"));
        QVERIFY(f->selectSimpleRow(3));
        f->A_Ulozit->trigger();
        QCOMPARE(f->result(), int(mrOk));
    }

    // A memo field cannot be filtered on, so with it alone the grid has no rows and the complex
    // page starts without its default condition.
    void noEligibleField()
    {
        TADOQuery memoOnly;
        memoOnly.AddField(QStringLiteral("POZN"), ftMemo);
        TGContainerPtr c = TGConfigurationContainer::Create();
        // Makes the item for an SQL condition appear, so that it can be seen to be disabled as
        // well.
        fx->module->security->admin = true;
        auto f = open(c.get(), &memoOnly);
        QCOMPARE(f->StringGridFilter->rowCount(), 0);
        QVERIFY(f->setComplexPage(true));
        QCOMPARE(topList(*f)->count(), 0);
        pick(QStringLiteral("nová podmínka"));
        f->listButtonClick(listAt(f->GlobalComplexFilterList.get(), 0));
        QCOMPARE(menus->disabled,
            (QStringList { QStringLiteral("nová podmínka"), QStringLiteral("nová podmínka SQL výrazem"),
                QStringLiteral("nový seznam podmínek") }));
        // The script handed back the disabled item all the same, and still nothing was added.
        QCOMPARE(topList(*f)->count(), 0);
    }

    // The unknown field is found when the complex page is built. With conditions alone that
    // happens on opening, so the error escapes from open(); with SimpleFilter present it happens
    // on the change of page, which reports a message and returns false.
    void missingFieldFails()
    {
        TGContainerPtr c
            = filter(QStringLiteral("Line0 { SpojkaSQL = \"AND\" Line0 { %1 } }").arg(cond("NENI", "=", "1")));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, open(c.get()));
        // The failed opening must not leave a form registered as open.
        QVERIFY(!OpenEditFilterForm());
        // Entered from the simple page, the error keeps the simple page.
        TGContainerPtr both = filter(
            QStringLiteral("Line0 { SpojkaSQL = \"AND\" Line0 { %1 } } SimpleFilter { }").arg(cond("NENI", "=", "1")));
        auto f = open(both.get());
        QVERIFY(!f->setComplexPage(true));
        QCOMPARE(f->PageControlFilter->currentIndex(), 0);
        QCOMPARE(dialogs->messages.size(), 1);
    }

    // The lookup field KOD_NAZEV is not offered itself, but it ties KOD to the code list, so the
    // value of KOD can be searched for there. The chosen code becomes the left operand and its
    // name the right one.
    void codeListChoice()
    {
        // Declared before q, whose lookup field points to it, so it is destroyed after q.
        TADOQuery codes;
        codes.setConnection(fx->module->Connection.get());
        codes.SQL().setText(QStringLiteral("SELECT KOD, NAZEV FROM CIS ORDER BY KOD"));
        codes.Open();
        TADOQuery q;
        q.setConnection(fx->module->Connection.get());
        q.SQL().setText(QStringLiteral("SELECT ID, KOD FROM FLTT"));
        TField& name = q.AddField(QStringLiteral("KOD_NAZEV"), ftString, 20, fkLookup);
        name.KeyFields = QStringLiteral("KOD");
        name.LookupDataSet = &codes;
        name.LookupKeyFields = QStringLiteral("KOD");
        name.LookupResultField = QStringLiteral("NAZEV");
        q.Open();
        TGContainerPtr c
            = filter(QStringLiteral("Line0 { SpojkaSQL = \"AND\" Line0 { %1 } }").arg(cond("KOD", "=", " ")));
        auto f = open(c.get(), &q);
        QCOMPARE(f->FieldStrings, (QStringList { QStringLiteral("ID"), QStringLiteral("KOD") }));
        TSQLLine* line = lineAt(topList(*f), 0);
        QStringList offered;
        int preselected = -1;
        dialogs->answerDialog([&](QDialog* d) {
            auto* combo = d->findChild<QComboBox*>();
            for (int i = 0; i < combo->count(); ++i)
                offered << combo->itemText(i);
            // The value is still blank, and the first entry is then selected.
            preselected = combo->currentIndex();
            combo->setCurrentIndex(1);
            return int(mrOk);
        });
        pick(QStringLiteral("Najít v číselníku..."));
        f->operandClick(line);
        QCOMPARE(menus->offered,
            (QStringList { QStringLiteral("Najít v číselníku..."), QStringLiteral("Přímo zadat hodnotu") }));
        QCOMPARE(offered, (QStringList { QStringLiteral("Jedna  1"), QStringLiteral("Dvě  2") }));
        QCOMPARE(preselected, 0);
        QCOMPARE(line->LeftOperand, QStringLiteral("2"));
        QCOMPARE(line->RightOperand, QStringLiteral("Dvě"));
        QCOMPARE(line->VisualOperand->text(), QStringLiteral("2 /Dvě/"));
        // The current value is preselected next time.
        dialogs->answerDialog([&](QDialog* d) {
            preselected = d->findChild<QComboBox*>()->currentIndex();
            return int(mrCancel);
        });
        // The earlier pick is still set, so this click opens the code list again.
        f->operandClick(line);
        QCOMPARE(preselected, 1);
        QCOMPARE(line->LeftOperand, QStringLiteral("2"));
    }

    // The added condition lives only in the form's lists, so cancelling drops it and the container
    // keeps its single Line0 entry.
    void cancelWritesNothing()
    {
        TGContainerPtr c
            = filter(QStringLiteral("Line0 { SpojkaSQL = \"AND\" Line0 { %1 } }").arg(cond("POCET", "=", "1")));
        auto f = open(c.get());
        pick(QStringLiteral("nová podmínka"));
        f->listButtonClick(listAt(f->GlobalComplexFilterList.get(), 0));
        f->A_Cancel->trigger();
        QCOMPARE(f->result(), int(mrCancel));
        // The lists are gone after a cancel, so topList() cannot be used from here on.
        QVERIFY(!f->GlobalComplexFilterList);
        QVERIFY(!ChildContainer(ChildContainer(c.get(), QStringLiteral("Line0")), QStringLiteral("Line1")));
    }
};

// Supplies main(), which creates the application object that widgets need before it runs the
// tests. The moc output is included below because the Q_OBJECT class is defined in a source file
// and not in a header.
QTEST_MAIN(TestFilterDialog)
#include "tst_filterdialog.moc"
