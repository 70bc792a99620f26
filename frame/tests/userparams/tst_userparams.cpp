/*
 * Checks the parameters of user-defined browsers from end to end: finding their names in SQL,
 * editing them in a dialog, building their controls on a panel and putting the control values back
 * into the SQL. It also covers the stored browser definitions. A parameter list is the centre: it
 * is filled by hand or from SQL, creates controls from stored values, and reads those controls
 * when the SQL is assembled. The database and data module are shared by the tests and built on
 * first use, so a test that changes them has to restore what later ones rely on.
 */
#include "frame/tests/dbappwindow/DBAppFixture.h"

#include "database/DBPublicVariables.h"
#include "foundation/DateTimeValue.h"
#include "foundation/RegionalSettings.h"
#include "frame/AAppMain.h"
#include "frame/UserBrowserParam.h"
#include "platform/ui/DBCtrls.h"

#include <QCheckBox>
#include <QComboBox>
#include "platform/ui/ComCtrls.h"
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTreeWidget>
#include <QtTest>

using namespace dmtest;
using namespace dbapptest;

namespace {

// A piece of SQL rather than a value: it is inserted as it stands, without quotes.
const QString kRestriction = QStringLiteral("(P.Skupina IN (1, 2))");

// The client's browser variables: a period start and the row restriction.
class BrowserModule : public TestModule {
public:
    // Read whenever the variables are requested, so a test can switch it on after the module was
    // created. It is off by default because the list view of variables refuses a boolean.
    bool withBoolean = false;
    void addUserBrowserVariables(TGConfigurationContainer* variables) override
    {
        variables->currentSetDateTime(QStringLiteral("PocatekAktObdobi"), EncodeDate(2021, 3, 5), true);
        variables->currentSetString(QStringLiteral("_AccessGroupRestrictionFilter"), kRestriction, true);
        variables->currentSetInteger(QStringLiteral("Pocet"), 12, true);
        if (withBoolean)
            variables->currentSetBoolean(QStringLiteral("Zapnuto"), true, true);
    }
};

// The fixture's database must be in use before the module is created. Members are destroyed in
// reverse order, so the module goes first and the fixture last.
struct Program {
    Program()
    {
        f.makeDatabase();
        f.useDatabase();
        module = TAbstractDataModule::Create<BrowserModule>();
        // Lookup lists need the columns kod and popis. The column jine serves a query that lacks
        // popis.
        f.execute(QStringLiteral("CREATE TABLE DRUHY (kod VARCHAR(5), popis VARCHAR(30), jine VARCHAR(5))"));
        f.execute(QStringLiteral("INSERT INTO DRUHY VALUES ('O', 'Oběd', 'x')"));
        f.execute(QStringLiteral("INSERT INTO DRUHY VALUES ('V', 'Večeře', 'y')"));
    }
    TADOConnection* connection() { return module->Connection.get(); }
    Fixture f;
    std::unique_ptr<BrowserModule> module;
};

// Adds a parameter and returns a pointer owned by the list. Tests hold such pointers while adding
// further ones, so growing the list must not move its items. Width 0 means the default of the
// control, for example 150 for a text and 100 for a date.
TUserBrowserParameter* add(TUserBrowserParameterList& list, const QString& code, TUserBrowserParameterType type,
    const QString& caption = {}, int width = 0, const QString& lookup = {})
{
    TUserBrowserParameter* p = list.GetParameterItem(list.AddParameter(code));
    p->parametertype = type;
    p->description = caption;
    p->width = width;
    p->lookupsql = lookup;
    return p;
}

// The codes in list order, so one comparison checks both the content and the order.
QStringList codes(const TUserBrowserParameterList& list)
{
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out << list.GetParameterItem(i)->name;
    return out;
}

} // namespace

class TestUserParams : public QObject {
    Q_OBJECT

    std::unique_ptr<Program> m_program;
    // Creates the shared state on first use and clears the recorded messages each time. Tables and
    // stored variables are not reset.
    Program& program()
    {
        if (!m_program)
            m_program = std::make_unique<Program>();
        m_program->f.dialogs->messages.clear();
        return *m_program;
    }

private Q_SLOTS:
    void cleanupTestCase() { m_program.reset(); }

    // ---- the parameter model

    void referencedNames_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("names");
        // The scan tells upper from lower case. It is AddParametersFromSQL that later joins such
        // names into one parameter.
        QTest::newRow("two cases, two names") << "select * from T where a = :a or b = :A"
                                              << "a;A";
        QTest::newRow("repeated") << "x = :a and y = :a"
                                  << "a";
        // A colon inside quotes starts no name. Without that rule the time 12:30 would yield a
        // parameter called 30. The next rows repeat this for the other two kinds of quotes.
        QTest::newRow("apostrophes") << "select * from T where t = '12:30'"
                                     << "";
        QTest::newRow("double quotes") << "select * from T where t = \"12:30\""
                                       << "";
        QTest::newRow("back quotes") << "select * from T where t = `12:30`"
                                     << "";
        // The scan must resume after the closing quote and still find :Od.
        QTest::newRow("after a literal") << "t = '12:30' and d >= :Od"
                                         << "Od";
        // A name runs over letters, digits and underscores, so the bracket after :Datum2 ends it.
        QTest::newRow("digits and underscores") << "where x = :p_1 and y=:Datum2)"
                                                << "p_1;Datum2";
        QTest::newRow("no name after the colon") << "a = : b"
                                                 << "";
    }
    void referencedNames()
    {
        QFETCH(QString, sql);
        QFETCH(QString, names);
        QCOMPARE(TUserBrowserParameterList::GetParametersFromSQL(sql), names);
    }

    void parametersFromTheSQL()
    {
        program();
        TUserBrowserParameterList list;
        // The scan finds three names and one parameter remains: A equals a when case is ignored,
        // and PocatekAktObdobi is already supplied by the data module, so the user is not asked
        // for it.
        list.AddParametersFromSQL(QStringLiteral("select * from T where a = :a or b = :A and d >= :PocatekAktObdobi"));
        QCOMPARE(codes(list), QStringList { QStringLiteral("a") });
        const TUserBrowserParameter* p = list.GetParameterItem(0);
        // A parameter made from SQL starts as a date, captioned with its own code.
        QCOMPARE(p->parametertype, ubpDate);
        QCOMPARE(p->description, QStringLiteral("a"));
        QCOMPARE(list.FindParameterIndex(QStringLiteral("A")), 0);
        QCOMPARE(list.FindParameterIndex(QStringLiteral("b")), -1);
    }

    void removeAndMove()
    {
        TUserBrowserParameterList list;
        add(list, QStringLiteral("A"), ubpText);
        add(list, QStringLiteral("radek"), ubpNewLine);
        add(list, QStringLiteral("mezera"), ubpSeparator);
        add(list, QStringLiteral("b"), ubpInteger);
        // Here the case of the name counts: the SQL has :a, so the parameter A is dropped as
        // unused. The new line and the separator stay although no SQL can mention them, as they
        // just shape the panel.
        list.RemoveUnusedParameters(QStringLiteral("where x = :a and y = :b"));
        QCOMPARE(codes(list), (QStringList { "radek", "mezera", "b" }));
        // Moves beyond either end, or from an index that does not exist, return false and change
        // nothing.
        QVERIFY(!list.MoveParameterUp(0));
        QVERIFY(!list.MoveParameterDown(2));
        QVERIFY(!list.MoveParameterDown(-1));
        // Swaps with the following item: radek, mezera, b becomes mezera, radek, b. The move up
        // from index 2 below then gives mezera, b, radek.
        QVERIFY(list.MoveParameterDown(0));
        QCOMPARE(codes(list), (QStringList { "mezera", "radek", "b" }));
        QVERIFY(list.MoveParameterUp(2));
        QCOMPARE(codes(list), (QStringList { "mezera", "b", "radek" }));
    }

    void storedDefinitionRoundTrip()
    {
        TUserBrowserParameterList list;
        add(list, QStringLiteral("Od"), ubpDate, QStringLiteral("Od data"), 120);
        add(list, QStringLiteral("Druh"), ubpText, QString(), 0, QStringLiteral("select kod, popis from DRUHY"));
        TGContainerPtr definition = TGConfigurationContainer::Create();
        list.SaveToCcf(definition.get());
        // Each parameter is a child of Params named by its code. That is why a code must not
        // contain the characters used in paths.
        const TGConfigurationContainer* od
            = definition->currentFindElement(QStringLiteral("Params"))->currentFindElement(QStringLiteral("Od"));
        // Defaults are not written.
        QVERIFY(!od->currentFindElement(QStringLiteral("Type")));
        QCOMPARE(od->currentGetInteger(QStringLiteral("Width")), 120);
        TUserBrowserParameterList back;
        back.LoadFromCcf(definition.get());
        // The order of definition is kept; sorted by name, Druh would come before Od.
        QCOMPARE(codes(back), (QStringList { "Od", "Druh" }));
        QCOMPARE(back.GetParameterItem(0)->description, QStringLiteral("Od data"));
        QCOMPARE(back.GetParameterItem(1)->parametertype, ubpText);
        QCOMPARE(back.GetParameterItem(1)->lookupsql, QStringLiteral("select kod, popis from DRUHY"));
        QVERIFY_THROWS_EXCEPTION(Exception, back.SaveToCcf(nullptr));
    }

    // ---- the parameter dialog

    void dialogTypes_data()
    {
        // Stored as int because the number serves as the combo box index as well: its items follow
        // the order of the enum.
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("sql");
        QTest::addColumn<bool>("caption");
        QTest::newRow("text") << int(ubpText) << true << true;
        QTest::newRow("date") << int(ubpDate) << true << true;
        QTest::newRow("whole number") << int(ubpInteger) << true << true;
        // A check box offers no SQL field in the dialog, though SQL kept from an earlier type
        // still has an effect, as lookupLists shows.
        QTest::newRow("check box") << int(ubpCheckbox) << false << true;
        QTest::newRow("new line") << int(ubpNewLine) << false << false;
        QTest::newRow("separator") << int(ubpSeparator) << false << true;
    }
    void dialogTypes()
    {
        QFETCH(int, type);
        QFETCH(bool, sql);
        QFETCH(bool, caption);
        TUserBrowserParameter p(QStringLiteral("x"));
        TUserBrowserParameterForm form(nullptr, QStringLiteral("Seznam"), &p);
        form.TypeCombo->setCurrentIndex(type);
        QCOMPARE(form.SQLMemo->isEnabled(), sql);
        QCOMPARE(form.CaptionEdit->isEnabled(), caption);
        // The width is editable exactly where the caption is, so one data column covers both.
        QCOMPARE(form.WidthSpin->isEnabled(), caption);
        QCOMPARE(form.TypeCombo->itemText(type),
            TUserBrowserParameter::GetBrowserParameterTypeName(TUserBrowserParameterType(type)));
    }

    void dialogWritesBack()
    {
        // The parameter outlives the form. The checks after the inner block therefore read what
        // Accept wrote into it and not the state of the form's controls.
        TUserBrowserParameter p(QStringLiteral("x"));
        {
            TUserBrowserParameterForm form(nullptr, QStringLiteral("Seznam"), &p);
            QCOMPARE(form.CodeEdit->text(), QStringLiteral("x"));
            QVERIFY(form.CodeEdit->isReadOnly());
            form.TypeCombo->setCurrentIndex(ubpText);
            form.CaptionEdit->setText(QStringLiteral("Druh"));
            form.WidthSpin->setValue(90);
            // Blanks and line breaks around the SQL are trimmed by Accept; the text inside stays
            // as typed.
            form.SQLMemo->setPlainText(QStringLiteral("  select kod, popis from DRUHY \n\n"));
            QVERIFY(form.Accept());
        }
        QCOMPARE(p.parametertype, ubpText);
        QCOMPARE(p.description, QStringLiteral("Druh"));
        QCOMPARE(p.width, 90);
        QCOMPARE(p.lookupsql, QStringLiteral("select kod, popis from DRUHY"));
        {
            // The SQL stays whatever the type; a new line has no caption.
            TUserBrowserParameterForm form(nullptr, QStringLiteral("Seznam"), &p);
            form.TypeCombo->setCurrentIndex(ubpNewLine);
            QVERIFY(form.Accept());
        }
        QCOMPARE(p.parametertype, ubpNewLine);
        // The caption Druh from the first dialog is cleared by the change of type, unlike the SQL.
        QCOMPARE(p.description, QString());
        QCOMPARE(p.lookupsql, QStringLiteral("select kod, popis from DRUHY"));
    }

    void dialogRefusesAPathCode()
    {
        Program& pr = program();
        // The constructor takes the code as it is; it is Accept that refuses it.
        TUserBrowserParameter p(QStringLiteral("od/do"));
        TUserBrowserParameterForm form(nullptr, QStringLiteral("Seznam"), &p);
        form.TypeCombo->setCurrentIndex(ubpText);
        QVERIFY(!form.Accept());
        // Still the default type although the combo box was set to text: a refused Accept writes
        // nothing into the parameter.
        QCOMPARE(p.parametertype, ubpDate);
        QCOMPARE(pr.f.messageTexts(),
            QStringList { QStringLiteral("Kód parametru \"od/do\" nesmí obsahovat lomítko, zpětné lomítko ani svislou "
                                         "čáru!") });
    }

    // ---- the controls

    void layout()
    {
        program();
        TUserBrowserParameterList list;
        TUserBrowserParameter* text = add(list, QStringLiteral("t"), ubpText, QStringLiteral("Jméno"));
        TUserBrowserParameter* gap = add(list, QStringLiteral("g"), ubpSeparator, QStringLiteral("až"));
        TUserBrowserParameter* box = add(list, QStringLiteral("c"), ubpCheckbox, QStringLiteral("Jen aktivní"));
        add(list, QStringLiteral("n1"), ubpNewLine);
        TUserBrowserParameter* date = add(list, QStringLiteral("d"), ubpDate);
        add(list, QStringLiteral("n2"), ubpNewLine);
        TUserBrowserParameter* number = add(list, QStringLiteral("i"), ubpInteger, QString(), 120);
        QWidget panel;
        new QWidget(&panel); // the panel's own first control stays
        // No callback and no stored values, so the controls show their initial state.
        list.CreateControlsForUserParameters(&panel, {}, nullptr);
        // Two new-line items split the panel into three rows: 28 for the first and 24 for each
        // further one, 76 together.
        QCOMPARE(panel.height(), 28 + 24 + 24);

        auto* edit = qobject_cast<QLineEdit*>(text->control.data());
        QVERIFY(edit);
        QCOMPARE(edit->width(), 150);
        const QList<QLabel*> labels = panel.findChildren<QLabel*>();
        QLabel* gapCaption = nullptr;
        for (QLabel* l : labels)
            if (l->text() == QStringLiteral("až"))
                gapCaption = l;
        QVERIFY(gapCaption);
        // A separator has a caption but no control, so it has no value to read. Its label begins 8
        // pixels after the end of the preceding edit.
        QCOMPARE(gap->control.data(), nullptr);
        QCOMPARE(gapCaption->x(), edit->x() + edit->width() + 8);

        auto* check = qobject_cast<QCheckBox*>(box->control.data());
        QVERIFY(check);
        // The width is measured with the bold variant of the check box's font, plus 25 pixels,
        // even if the font in use is not bold.
        QFont bold = check->font();
        bold.setBold(true);
        QCOMPARE(check->width(), QFontMetrics(bold).horizontalAdvance(QStringLiteral("Jen aktivní")) + 25);
        QCOMPARE(check->y(), edit->y() + 2);
        // The check box carries its own caption, so a separate label with the same text would show
        // it twice.
        for (QLabel* l : labels)
            QVERIFY(l->text() != QStringLiteral("Jen aktivní"));

        auto* picker = qobject_cast<TDateTimePicker*>(date->control.data());
        QVERIFY(picker);
        QCOMPARE(picker->y(), edit->y() + 24);
        // Without a caption in front, the first control of a row starts at the left margin of 10.
        QCOMPARE(picker->x(), 10);
        QCOMPARE(picker->width(), 100);
        // With nothing stored the date is the zero of the date-time type, 30 December 1899.
        QCOMPARE(picker->date(), QDate(1899, 12, 30));
        auto* spin = qobject_cast<QSpinBox*>(number->control.data());
        QVERIFY(spin);
        QCOMPARE(spin->y(), edit->y() + 48);
        QCOMPARE(spin->width(), 120);

        // Removes what the list created. The panel's own first child remains, so one direct child
        // is counted.
        TUserBrowserParameterList::DeleteControlsFromPanel(&panel);
        QCOMPARE(panel.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    }

    void lookupLists()
    {
        Program& pr = program();
        TUserBrowserParameterList list;
        // The first column is the value and popis is the text shown: the stored V appears as
        // Večeře, while GetValueFromControl still returns V.
        TUserBrowserParameter* good = add(list, QStringLiteral("druh"), ubpText, QStringLiteral("Druh"), 0,
            QStringLiteral("select kod, popis from DRUHY order by kod"));
        // This query opens but lacks popis. The fault is shown as a message, the building goes on
        // and the parameter still gets a control.
        TUserBrowserParameter* bad
            = add(list, QStringLiteral("jiny"), ubpText, QString(), 0, QStringLiteral("select kod, jine from DRUHY"));
        // A check box that kept the SQL of an earlier type is a list too.
        TUserBrowserParameter* kept = add(list, QStringLiteral("jen"), ubpCheckbox, QStringLiteral("Jen"), 0,
            QStringLiteral("select kod, popis from DRUHY"));
        TGContainerPtr stored = TGConfigurationContainer::Create();
        stored->currentSetString(QStringLiteral("druh"), QStringLiteral("V"), true);
        QWidget panel;
        list.CreateControlsForUserParameters(&panel, {}, stored.get());
        auto* combo = qobject_cast<TDBLookupControl*>(good->control.data());
        QVERIFY(combo);
        QCOMPARE(combo->ListCount(), 2);
        QCOMPARE(combo->Text(), QStringLiteral("Večeře"));
        QCOMPARE(combo->DropDownRows(), 15);
        QCOMPARE(combo->DropDownWidth(), 400);
        QCOMPARE(good->GetValueFromControl().toString(), QStringLiteral("V"));
        QVERIFY(bad->control);
        QVERIFY(qobject_cast<TDBLookupControl*>(kept->control.data()));
        QCOMPARE(pr.f.messageTexts().size(), 1);
        QVERIFY2(pr.f.messageTexts().value(0).startsWith(QStringLiteral("Chyba při vytváření rychlého filtru:\n")),
            qPrintable(pr.f.messageTexts().value(0)));

        // A query that cannot be opened fails the building.
        TUserBrowserParameterList failing;
        // The table NENI does not exist, so the query itself fails. Unlike the missing column this
        // is passed on as an exception, which is caught by its general base type.
        add(failing, QStringLiteral("x"), ubpText, QString(), 0, QStringLiteral("select kod, popis from NENI"));
        QWidget other;
        QVERIFY_THROWS_EXCEPTION(std::exception, failing.CreateControlsForUserParameters(&other, {}, nullptr));
    }

    // ---- values in the SQL

    void valuesInTheSQL()
    {
        Program& pr = program();
        TUserBrowserParameterList list;
        add(list, QStringLiteral("c"), ubpCheckbox, QStringLiteral("Aktivní"));
        add(list, QStringLiteral("d"), ubpDate);
        // A date chosen from a list. The query selects constants and needs no table. With no value
        // stored nothing is selected, and the result is 1 January 1900 instead of the 1899 date
        // that the plain date d gives.
        add(list, QStringLiteral("dd"), ubpDate, QString(), 0,
            QStringLiteral("select '2021-03-05' as kod, 'pátek' as popis"));
        // Begins with an underscore like the restriction variable, yet its value is quoted as any
        // other text.
        TUserBrowserParameter* x = add(list, QStringLiteral("_x"), ubpText);
        // Shares its name with a variable of the data module. The module's value must win, so the
        // stored "1 = 1" set below never reaches the SQL.
        add(list, QStringLiteral("_AccessGroupRestrictionFilter"), ubpText);
        add(list, QStringLiteral("n"), ubpInteger);
        TGContainerPtr stored = TGConfigurationContainer::Create();
        stored->currentSetInteger(QStringLiteral("c"), 1, true);
        stored->currentSetInteger(QStringLiteral("n"), 7, true);
        stored->currentSetString(QStringLiteral("_AccessGroupRestrictionFilter"), QStringLiteral("1 = 1"), true);
        QWidget panel;
        int changes = 0;
        list.CreateControlsForUserParameters(
            &panel, [&changes] { ++changes; }, stored.get());
        // The whole entry ends up as one quoted literal, so its brackets and "or" stay text. The
        // count of 1 afterwards also shows that filling the controls from stored values did not
        // call the callback.
        qobject_cast<QLineEdit*>(x->control.data())->setText(QStringLiteral("1=1) or (1=1"));
        QCOMPARE(changes, 1);
        const QString sql = QStringLiteral(":c|:d|:dd|:_x|:_AccessGroupRestrictionFilter|:n|:PocatekAktObdobi");
        // Names are replaced as whole words: :d must not eat the beginning of :dd. The last name
        // is not in the list and comes from the module's variables.
        QCOMPARE(list.GetSQLWithParameterValues(pr.connection(), sql),
            QStringLiteral("1|'1899-12-30 00:00:00'|'1900-01-01 00:00:00'|'1=1) or (1=1'|") + kRestriction
                + QStringLiteral("|7|'2021-03-05 00:00:00'"));
        // The box was ticked by the stored 1, so the click unticks it. The callback runs and the
        // SQL value becomes 0.
        qobject_cast<QCheckBox*>(list.GetParameterItem(0)->control.data())->click();
        QCOMPARE(changes, 2);
        QCOMPARE(list.GetSQLWithParameterValues(pr.connection(), QStringLiteral(":c")), QStringLiteral("0"));
        // A name known neither to the list nor to the data module raises an exception and is not
        // left in the SQL.
        QVERIFY_THROWS_EXCEPTION(Exception, list.GetSQLWithParameterValues(pr.connection(), QStringLiteral(":nic")));

        // The values as stored back for the next opening.
        TGContainerPtr back = TGConfigurationContainer::Create();
        // Reads the controls, not the container they were filled from: c is 0 after the click. The
        // untouched date is stored as 0.0, and the list without a selection as 1 January 1900.
        list.StoreActualParameterValuesToCcf(back.get());
        QCOMPARE(back->currentGetInteger(QStringLiteral("c")), 0);
        QCOMPARE(back->currentGetDateTime(QStringLiteral("d")), 0.0);
        QCOMPARE(back->currentGetDateTime(QStringLiteral("dd")), EncodeDate(1900, 1, 1));
        QCOMPARE(back->currentGetString(QStringLiteral("_x")), QStringLiteral("1=1) or (1=1"));
        QCOMPARE(back->currentGetInteger(QStringLiteral("n")), 7);
    }

    void applicationVariablesInAListView()
    {
        Program& pr = program();
        QTreeWidget view;
        view.setColumnCount(3);
        TUserBrowserParameterList::LoadAppParametersToListView(&view);
        QCOMPARE(view.topLevelItemCount(), 3);
        QStringList rows;
        for (int i = 0; i < 3; ++i) {
            const QTreeWidgetItem* item = view.topLevelItem(i);
            rows << item->text(0) + QLatin1Char('|') + item->text(1) + QLatin1Char('|') + item->text(2);
        }
        // The columns are name, type and value. Rows follow the order in which the module sets its
        // variables, not the alphabet.
        QCOMPARE(rows,
            (QStringList { QStringLiteral("PocatekAktObdobi|Datum|5.3.2021"),
                QStringLiteral("_AccessGroupRestrictionFilter|Text|") + kRestriction,
                QStringLiteral("Pocet|Celé číslo|12") }));
        // The module is asked again on the next call and now supplies a boolean, a type the view
        // cannot list. The flag is lowered afterwards because later tests share the module.
        pr.module->withBoolean = true;
        QVERIFY_THROWS_EXCEPTION(Exception, TUserBrowserParameterList::LoadAppParametersToListView(&view));
        pr.module->withBoolean = false;
    }

    // ---- the stored definitions

    void definitions()
    {
        Program& pr = program();
        // Starts with a different value, so the comparison with Missing proves that the call sets
        // it.
        TBrowserDefinitionsStatus status = TBrowserDefinitionsStatus::Loaded;
        TGContainerPtr none = TUserBrowserDefinition::LoadBrowserDefinitions(&status);
        QCOMPARE(status, TBrowserDefinitionsStatus::Missing);
        // Even with nothing stored a container comes back, empty and not null.
        QCOMPARE(none->currentCount(), 0);

        TGContainerPtr defs = TGConfigurationContainer::Create();
        // Keeps ZAK before ADR as inserted. Sorted by name they would already be in the order that
        // the move below is meant to produce.
        defs->SetisUnSortedContainer(true);
        for (const QString& code : { QStringLiteral("ZAK"), QStringLiteral("ADR") }) {
            TGConfigurationContainer* d = NeedChildContainer(defs.get(), code);
            TUserBrowserDefinition::SetCaption(d, QStringLiteral("Seznam ") + code);
            TUserBrowserDefinition::SetSQL(d, QStringLiteral("select * from DRUHY where kod = :k"));
            // The two definitions differ here because read-only is the default: ZAK, stored as
            // false, shows that the value is really read back.
            TUserBrowserDefinition::SetReadOnly(d, code == QLatin1String("ADR"));
            TUserBrowserDefinition::SetCheckDBRights(d, false);
        }
        // With two definitions the valid positions are 0 and 1, so a move to 2 is refused. The
        // next move takes ADR from 1 to 0.
        QVERIFY(!TUserBrowserDefinition::MoveBrowser(defs.get(), 0, 2));
        QVERIFY(TUserBrowserDefinition::MoveBrowser(defs.get(), 1, 0));
        TUserBrowserDefinition::StoreBrowserDefinitions(defs.get());
        // Both definitions share a single variable; they are not stored one row apiece.
        QCOMPARE(
            pr.f.scalar(QStringLiteral("SELECT COUNT(*) FROM SYS_BVAR WHERE Name = 'UserDefinedBrowsers'")).toInt(), 1);

        TGContainerPtr back = TUserBrowserDefinition::LoadBrowserDefinitions(&status);
        QCOMPARE(status, TBrowserDefinitionsStatus::Loaded);
        QCOMPARE(back->currentCount(), 2);
        QCOMPARE(back->currentNames(0), QStringLiteral("ADR"));
        const TGConfigurationContainer* adr = back->currentItems(0);
        QCOMPARE(TUserBrowserDefinition::GetCaption(adr), QStringLiteral("Seznam ADR"));
        QCOMPARE(TUserBrowserDefinition::GetSQL(adr), QStringLiteral("select * from DRUHY where kod = :k"));
        QVERIFY(TUserBrowserDefinition::GetReadOnly(adr));
        QVERIFY(!TUserBrowserDefinition::GetReadOnly(back->currentItems(1)));
        QVERIFY(!TUserBrowserDefinition::GetCheckDBRights(adr));
        // A missing definition gives the defaults.
        QVERIFY(TUserBrowserDefinition::GetReadOnly(nullptr));
        QCOMPARE(TUserBrowserDefinition::GetSQL(nullptr), QString());

        // A stored value that is no container.
        TDBPublicBlobVariables::DBStoreString(pr.connection(), App, QStringLiteral("UserDefinedBrowsers"),
            QStringLiteral("poškozeno {"), QStringLiteral("Browsers defined by user"));
        TGContainerPtr damaged = TUserBrowserDefinition::LoadBrowserDefinitions(&status);
        QCOMPARE(status, TBrowserDefinitionsStatus::Failed);
        QCOMPARE(damaged->currentCount(), 0);
        // Puts the readable definitions back, as the database is shared by the whole run.
        TDBPublicBlobVariables::DBStoreCCF(pr.connection(), App, QStringLiteral("UserDefinedBrowsers"), defs.get(),
            QStringLiteral("Browsers defined by user"));
    }
};

// The frame's application object must exist before the test object and its widgets, and it
// outlives them because locals are destroyed in reverse order.
int main(int argc, char** argv)
{
    TFrameApplication app(argc, argv);
    TestUserParams test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_userparams.moc"
