// Menu templates (their forms, the item browser's numbering and overlap
// check, templates made from a day's items) and the menu pre-fill dialog.

#include "domain/ordering/ui/tests/OrderingUiFixture.h"

#include "domain/ordering/ui/BI_PolozkaSablonyJidelnicku.h"
#include "domain/ordering/ui/BI_SablonyJidelnicku.h"
#include "domain/ordering/ui/B_SablonaJidelnicku.h"
#include "domain/ordering/ui/F_ParametryPredplneniJidelnicku.h"
#include "domain/ordering/ui/F_SablonaJidelnicku.h"
#include "foundation/ui/F_StringListViewer.h"
#include "foundation/ui/GProgress.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>

#include <memory>

using namespace orderinguitest;
using TForm = TParametryPredplneniJidelnicku_Form;

namespace {

// The columns that a template item has in common with a menu item. The text is split at the commas
// and each name is put behind both table aliases in one comparison, so a name has to exist in both
// tables. The order window is not among them, as it depends on the day.
const QString kSharedColumns = QStringLiteral(
    "cisloNabidky,typDennihoJidla,popisNabidky,popisNabidky_Jazyk2,popisNabidkyVTerminalu,rozsirujiciPopis,"
    "objednavkyNepovoleny,omezit_MaxPocetObjOsoby,maxPocetObjOsoby,cenaJidla_A,cenaJidla_B,cenaJidla_C,cenaJidla_D,"
    "cenaJidla_E,maxPocetPorci_A,maxPocetPorci_B,maxPocetPorci_C,maxPocetPorci_D,maxPocetPorci_E,kodSerialFoto");

// Seeds one template for J1, one shared and one for J2. The shared one has neither canteen nor
// division type, so tests can tell whether a choice is narrowed to a canteen: J1 sees 1 and 2, J2
// sees 2 and 3.
void templates(TCanteenFixture& c)
{
    c.insert(QStringLiteral("SablonaJidelnicku"),
        { { "serial", 1 }, { "popis", QStringLiteral("Týden J1") }, { "Refekta", QStringLiteral("J1") },
            { "KodTypuRozdeleni", 8 } });
    c.insert(QStringLiteral("SablonaJidelnicku"), { { "serial", 2 }, { "popis", QStringLiteral("Společná") } });
    c.insert(QStringLiteral("SablonaJidelnicku"),
        { { "serial", 3 }, { "popis", QStringLiteral("Týden J2") }, { "Refekta", QStringLiteral("J2") },
            { "KodTypuRozdeleni", 8 } });
}

// A template item of template 2 on the given weekdays (Monday first).
void templateItem(
    TCanteenFixture& c, int serial, const QString& type, int offer, const QString& popis, const QList<int>& weekdays)
{
    // The values differ from column to column, so a mix-up while filling would show in the menu.
    // The terminal text is cut to ten characters: Úterní stays whole, Polévka denní becomes
    // Polévka de.
    TRow row { { "serialSablony", 2 }, { "serial", serial }, { "cisloNabidky", offer }, { "typDennihoJidla", type },
        { "popisNabidky", popis }, { "popisNabidkyVTerminalu", popis.left(10) }, { "cenaJidla_A", 41.5 },
        { "cenaJidla_C", 12.0 }, { "maxPocetPorci_B", 30 }, { "omezit_MaxPocetObjOsoby", 1 }, { "maxPocetObjOsoby", 2 },
        { "objednavkyNepovoleny", 0 } };
    static const char* const days[7]
        = { "denTydne_Po", "denTydne_Ut", "denTydne_St", "denTydne_Ct", "denTydne_Pa", "denTydne_So", "denTydne_Ne" };
    // Weekdays are numbered from 1, the array from 0, so index 0 is Monday and matches weekday 1.
    // All seven flags are written, 0 for a day not listed, which leaves none of them NULL.
    for (int d = 0; d < 7; ++d)
        row.push_back({ QString::fromLatin1(days[d]), weekdays.contains(d + 1) ? 1 : 0 });
    c.insert(QStringLiteral("PolozkaSablonyJidelnicku"), row);
}

// The form has no parent and belongs to the returned pointer. It works on the caller's dataset, so
// the dataset must be declared first and thereby outlive the form.
std::unique_ptr<TSablonaJidelnickuFormular> templateForm(Fixture& f, TCustomADODataSet* ds)
{
    return std::unique_ptr<TSablonaJidelnickuFormular>(
        TAbstractBrowserForm::Create<TSablonaJidelnickuFormular>(nullptr, f.ccf.get(), ds));
}

// Opens the items page as a click on its tab would and calls the change handler itself before
// reading the item browser. The dataset of templates has to stand on the wanted template
// beforehand. Callers check the result for null.
TPolozkaSablonyJidelnickuBrowser* itemsPage(TSablonaJidelnickuFormular& form)
{
    form.PageControl->setCurrentWidget(form.TabSheetPolozky);
    form.PageControlChange();
    return form.itemBrowser();
}

// Writes all seven weekday flags into the current record, which must already be in insert or edit
// state. Nothing is posted here; the caller does that through the page, where the overlap check
// runs.
void setDays(TCustomADODataSet* ds, const QList<int>& weekdays)
{
    for (int d = 0; d < 7; ++d)
        ds->FieldByName(QString::fromLatin1(TPolozkaSablonyJidelnickuBrowser::WeekdayFields[d]))
            .setAsInteger(weekdays.contains(d + 1) ? 1 : 0);
}

// "den|type|offer|popis" of J1's items from..to.
QStringList items(Fixture& f, const QString& from, const QString& to)
{
    // Both ends of the range are included. Comparing dates as text works because year, month and
    // day stand in this order with leading zeros. The result shows the day of the month alone, so
    // a range should stay within one month.
    auto q = f.query(QStringLiteral("SELECT Den, TypDennihoJidla, CisloNabidky, PopisNabidky FROM PolozkaJidelnicku "
                                    "WHERE Refekta = 'J1' AND Den >= '%1 00:00:00' AND Den <= '%2 00:00:00' ORDER BY "
                                    "Den, TypDennihoJidla, CisloNabidky")
                         .arg(from, to));
    QStringList out;
    for (; !q->Eof(); q->Next())
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(q->Fields()[0]->Value().toDateTime().date().toString(QStringLiteral("dd")),
                       q->Fields()[1]->AsString(), q->Fields()[2]->AsString(), q->Fields()[3]->AsString());
    return out;
}

// Lists the menu headers of J1 as day and confirmation flag: 18:0 is an unconfirmed menu for the
// 18th. A day without a header is missing from the list, which separates it from a day that has a
// header but no items.
QStringList headers(Fixture& f, const QString& from, const QString& to)
{
    auto q
        = f.query(QStringLiteral("SELECT Den, Potvrzeno FROM Jidelnicek WHERE Refekta = 'J1' AND Den >= '%1 00:00:00' "
                                 "AND Den <= '%2 00:00:00' ORDER BY Den")
                      .arg(from, to));
    QStringList out;
    for (; !q->Eof(); q->Next())
        out << q->Fields()[0]->Value().toDateTime().date().toString(QStringLiteral("dd")) + QLatin1Char(':')
                + q->Fields()[1]->AsString();
    return out;
}

// Makes the pre-fill dialog for a range without showing it; tests start the run by calling its
// action. Each call builds a new dialog, which lets a test check what an earlier one stored in the
// settings.
std::unique_ptr<TForm> dialog(
    Fixture& f, const QDate& from, const QDate& to, const QString& canteen = QStringLiteral("J1"))
{
    auto d = std::make_unique<TForm>(nullptr, f.ccf.get(), EncodeDateTime(from), canteen);
    d->DTP_Od->setDate(from);
    d->DTP_Do->setDate(to);
    return d;
}

// The error list shown by the viewer, answered by reading it.
void readViewer(Fixture& f, QStringList& lines)
{
    // The handler runs when the dialog opens, after this function has returned, so the caller's
    // list must still exist then. If another kind of dialog opens, the list stays unchanged.
    f.dialogs->answerDialog([&lines](QDialog* d) {
        if (auto* v = qobject_cast<TStringListViewerForm*>(d))
            lines = v->Memo->toPlainText().split(QLatin1Char('\n'));
        return int(mrCancel);
    });
}

// Each error begins with a line of hyphens, 48 for a refused item and 53 for a refused header, so
// counting the lines of one length counts the errors of that kind.
int blocks(const QStringList& lines, int hyphens)
{
    return int(lines.count(QString(hyphens, QLatin1Char('-'))));
}

// A macro and not a function, because its return has to leave the calling test, which must
// therefore return void. The seed is a macro argument: commas inside its round brackets are fine,
// but one directly between its braces would split it.
#define OPEN_OR_SKIP(f, seed)                                                                                          \
    if (!(f).open(seed))                                                                                               \
        return;

} // namespace

// The cases fall into three groups: template forms and their item page, the dialog with its stored
// choices, and the runs that fill a menu by count or by template. The runs are checked in the
// tables and in the error viewer. Two hooks on the dialog class let a test look at the progress
// object or press Storno in the middle of a run.
class TestMenuTemplatesPrefill : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each test function, also after a failed one. The hooks belong to
    // the class, not to a dialog, and hold lambdas that refer to local variables of a finished
    // test, so a hook left in place would reach into variables that no longer exist.
    void cleanup()
    {
        TForm::AfterItemInsertedForTests = {};
        TForm::BetweenDaysForTests = {};
    }

    // ---- templates

    void overlappingOffers()
    {
        Fixture f;
        OPEN_OR_SKIP(f, templates);
        auto list = f.query(QStringLiteral("SELECT * FROM SablonaJidelnicku ORDER BY serial"));
        // The items added below belong to the template on which this list stands, so it is moved
        // to template 2 before the items page is opened.
        QVERIFY(list->Locate(QStringLiteral("serial"), 2));
        auto form = templateForm(f, list.get());
        form->show();
        TPolozkaSablonyJidelnickuBrowser* page = itemsPage(*form);
        QVERIFY(page);
        TCustomADODataSet* ds = page->mainDataSet();
        // Enters one item as a user would and returns the error text, or none when it was stored.
        // The post goes through the page, because the check for overlapping offers belongs to it.
        auto add = [&](const QString& type, int offer, const QList<int>& days) {
            ds->Insert();
            ds->FieldByName(QStringLiteral("typDennihoJidla")).setAsString(type);
            ds->FieldByName(QStringLiteral("cisloNabidky")).setAsInteger(offer);
            ds->FieldByName(QStringLiteral("popisNabidky")).setAsString(type + QString::number(offer));
            setDays(ds, days);
            return failureOf([&] { page->postCurrentRecord(); });
        };
        QCOMPARE(add(QStringLiteral("OB"), 1, { 1, 2, 3 }), QStringLiteral("none"));
        // Number 1 of OB is used twice, but Monday to Wednesday and Thursday to Friday share no
        // day, so both may stand.
        QCOMPARE(add(QStringLiteral("OB"), 1, { 4, 5 }), QStringLiteral("none"));
        // The same number of another type never conflicts.
        QCOMPARE(add(QStringLiteral("PO"), 1, { 1, 2, 3, 4, 5 }), QStringLiteral("none"));
        QCOMPARE(f.text(QStringLiteral("SELECT COUNT(*) FROM PolozkaSablonyJidelnicku WHERE serialSablony = 2")),
            QStringLiteral("3"));
        // Wednesday on the second: refused, the row stays in edit.
        QVERIFY(ds->Locate(QStringLiteral("serial"), 2));
        ds->Edit();
        // The second item covers Thursday and Friday. With Wednesday added it meets the first one,
        // which covers Monday to Wednesday with the same type and number.
        ds->FieldByName(QStringLiteral("denTydne_St")).setAsInteger(1);
        QCOMPARE(failureOf([&] { page->postCurrentRecord(); }),
            QStringLiteral("Chyba - u některých položek pro stejný den se překrývá číslo nabídky!"));
        QCOMPARE(ds->State(), dsEdit);
        // The refused record is still open for editing and has to be cancelled before the list
        // moves to another row.
        ds->Cancel();
        QCOMPARE(f.text(QStringLiteral("SELECT denTydne_St FROM PolozkaSablonyJidelnicku WHERE serialSablony = 2 AND "
                                       "serial = 2")),
            QStringLiteral("0"));
        // Editing an item without changing its weekdays passes.
        QVERIFY(ds->Locate(QStringLiteral("serial"), 1));
        // Item 1 must not be counted as overlapping with its own stored row.
        ds->Edit();
        ds->FieldByName(QStringLiteral("popisNabidky")).setAsString(QStringLiteral("Nový popis"));
        QCOMPARE(failureOf([&] { page->postCurrentRecord(); }), QStringLiteral("none"));
        QCOMPARE(f.text(QStringLiteral("SELECT popisNabidky FROM PolozkaSablonyJidelnicku WHERE serial = 1")),
            QStringLiteral("Nový popis"));
        form->hide();
    }

    void itemNumbersAndTheItemsPage()
    {
        Fixture f;
        OPEN_OR_SKIP(f, templates);
        auto list = f.query(QStringLiteral("SELECT * FROM SablonaJidelnicku ORDER BY serial"));
        auto form = templateForm(f, list.get());
        form->show();
        QVERIFY(list->Locate(QStringLiteral("serial"), 1));
        TPolozkaSablonyJidelnickuBrowser* page = itemsPage(*form);
        QVERIFY(page);
        // Both templates get two items so that the numbering can be compared: an item's serial
        // starts again at 1 in each template, giving 1:1 1:2 2:1 2:2 and not 1 to 4.
        for (int serial : { 1, 2 }) {
            QVERIFY(list->Locate(QStringLiteral("serial"), serial));
            // The page's browser is made once and follows the template shown.
            QCOMPARE(itemsPage(*form), page);
            for (int offer : { 1, 2 }) {
                page->mainDataSet()->Insert();
                page->mainDataSet()->FieldByName(QStringLiteral("typDennihoJidla")).setAsString(QStringLiteral("OB"));
                page->mainDataSet()->FieldByName(QStringLiteral("cisloNabidky")).setAsInteger(offer);
                page->postCurrentRecord();
            }
        }
        QCOMPARE(f.text(QStringLiteral("SELECT GROUP_CONCAT(serialSablony || ':' || serial, ' ') FROM (SELECT * FROM "
                                       "PolozkaSablonyJidelnicku ORDER BY serialSablony, serial)")),
            QStringLiteral("1:1 1:2 2:1 2:2"));
        QVERIFY(list->Locate(QStringLiteral("serial"), 1));
        // Going back to template 1 leaves just its own two rows in the browser, without opening
        // the page again.
        QCOMPARE(Fixture::column(page->mainDataSet(), QStringLiteral("serialSablony")), (QStringList { "1", "1" }));

        // A new template: its serial, and the division type with a canteen only.
        for (const QString& canteen : { QStringLiteral("J1"), QString() }) {
            // The items page is still in front from the part above, so the form page is brought
            // back before a new template is entered.
            form->PageControl->setCurrentWidget(form->TabSheetForm);
            list->Insert();
            list->FieldByName(QStringLiteral("popis")).setAsString(QStringLiteral("Nová ") + canteen);
            if (!canteen.isEmpty())
                list->FieldByName(QStringLiteral("Refekta")).setAsString(canteen);
            form->postCurrentRecord();
        }
        // The seed holds serials 1 to 3, so the new templates get 4 and 5. Division type 8 is
        // filled in for the one with a canteen and stays NULL for the other, whose name ends in a
        // space because the canteen part was empty.
        QCOMPARE(f.text(QStringLiteral("SELECT serial || ':' || IFNULL(KodTypuRozdeleni, '-') FROM SablonaJidelnicku "
                                       "WHERE popis = 'Nová J1'")),
            QStringLiteral("4:8"));
        QCOMPARE(f.text(QStringLiteral("SELECT serial || ':' || IFNULL(KodTypuRozdeleni, '-') FROM SablonaJidelnicku "
                                       "WHERE popis = 'Nová '")),
            QStringLiteral("5:-"));
        form->hide();
    }

    void templateFromADaysItems()
    {
        Fixture f;
        OPEN_OR_SKIP(f, [](TCanteenFixture& c) {
            c.menu(QStringLiteral("J1"), QDate(2024, 3, 18), false);
            c.item(QStringLiteral("J1"), QDate(2024, 3, 18), QStringLiteral("PO"), 1, 15);
            c.item(QStringLiteral("J1"), QDate(2024, 3, 18), QStringLiteral("OB"), 1, 60);
            c.item(QStringLiteral("J1"), QDate(2024, 3, 18), QStringLiteral("OB"), 2, 70);
            // Fills columns of the PO item that would otherwise hardly be tested, so that the
            // comparison of the shared columns also meets real values and not just pairs of NULL.
            c.database().connection()->Execute(QStringLiteral(
                "UPDATE PolozkaJidelnicku SET popisNabidky_Jazyk2 = 'soup', maxPocetPorci_C = 40, kodSerialFoto = 7, "
                "omezit_MaxPocetObjOsoby = 1, maxPocetObjOsoby = 1, cenaJidla_B = 20 WHERE TypDennihoJidla = 'PO' "
                "AND Den = '2024-03-18 00:00:00'"));
        });
        TForm::VytvorSablonuPodlePolozekJidelnicku(
            QStringLiteral("Pondělní"), QStringLiteral("J1"), EncodeDate(2024, 3, 18));
        // The new template carries neither the canteen nor a division type, although it was made
        // from a menu of J1.
        QCOMPARE(f.text(QStringLiteral("SELECT COUNT(*) || popis || IFNULL(Refekta, '-') || IFNULL(KodTypuRozdeleni, "
                                       "'-') FROM SablonaJidelnicku")),
            QStringLiteral("1Pondělní--"));
        const QString serial = f.text(QStringLiteral("SELECT serial FROM SablonaJidelnicku"));
        // The weekday of the source day does not matter: all seven flags are 1 for each of the
        // three items, even though they come from a Monday.
        QCOMPARE(
            f.text(QStringLiteral("SELECT COUNT(*) FROM PolozkaSablonyJidelnicku WHERE serialSablony = %1 AND "
                                  "denTydne_Po = 1 AND denTydne_Ut = 1 AND denTydne_St = 1 AND denTydne_Ct = 1 AND "
                                  "denTydne_Pa = 1 AND denTydne_So = 1 AND denTydne_Ne = 1")
                       .arg(serial)),
            QStringLiteral("3"));
        // The twenty shared columns are equal, item by item.
        QStringList same;
        // IS treats two NULLs as equal. With = such a pair would give NULL, and an item with any
        // empty column would drop out of the count.
        for (const QString& c : kSharedColumns.split(QLatin1Char(',')))
            same << QStringLiteral("(p.%1 IS s.%1)").arg(c);
        QCOMPARE(
            f.text(QStringLiteral("SELECT COUNT(*) FROM PolozkaJidelnicku p JOIN PolozkaSablonyJidelnicku s ON "
                                  "s.typDennihoJidla = p.TypDennihoJidla AND s.cisloNabidky = p.CisloNabidky WHERE "
                                  "p.Den = '2024-03-18 00:00:00' AND %1")
                       .arg(same.join(QStringLiteral(" AND ")))),
            QStringLiteral("3"));

        // A day without items creates nothing.
        TForm::VytvorSablonuPodlePolozekJidelnicku(
            QStringLiteral("Prázdná"), QStringLiteral("J1"), EncodeDate(2024, 3, 19));
        QCOMPARE(f.text(QStringLiteral("SELECT COUNT(*) FROM SablonaJidelnicku")), QStringLiteral("1"));

        // One type's items give only those.
        auto ob = f.query(QStringLiteral("SELECT * FROM PolozkaJidelnicku WHERE Den = '2024-03-18 00:00:00' AND "
                                         "TypDennihoJidla = 'OB' ORDER BY CisloNabidky"));
        // This overload takes the items from a dataset instead of reading a day, so the query
        // alone decides what goes into the template.
        TForm::VytvorSablonuPodlePolozekJidelnicku(QStringLiteral("Obědy"), *ob);
        QCOMPARE(f.text(QStringLiteral("SELECT GROUP_CONCAT(typDennihoJidla || cisloNabidky) FROM "
                                       "PolozkaSablonyJidelnicku s JOIN SablonaJidelnicku t ON t.serial = "
                                       "s.serialSablony WHERE t.popis = 'Obědy'")),
            QStringLiteral("OB1,OB2"));

        // An error at the second item leaves no template.
        f.data().Execute(QStringLiteral("CREATE TRIGGER second_item BEFORE INSERT ON PolozkaSablonyJidelnicku WHEN "
                                        "(SELECT COUNT(*) FROM PolozkaSablonyJidelnicku WHERE serialSablony = "
                                        "NEW.serialSablony) >= 1 BEGIN SELECT RAISE(ABORT, 'druhá položka'); END"));
        QVERIFY(failureOf([&] {
            TForm::VytvorSablonuPodlePolozekJidelnicku(
                QStringLiteral("Chybná"), QStringLiteral("J1"), EncodeDate(2024, 3, 18));
        }).contains(QStringLiteral("druhá položka")));
        QCOMPARE(f.text(QStringLiteral("SELECT COUNT(*) FROM SablonaJidelnicku WHERE popis = 'Chybná'")),
            QStringLiteral("0"));
        // Three items of the first template and two of the OB one; the first item of the failed
        // template is gone as well.
        QCOMPARE(f.text(QStringLiteral("SELECT COUNT(*) FROM PolozkaSablonyJidelnicku")), QStringLiteral("5"));
    }

    void subBrowserListsEveryTemplate()
    {
        Fixture f;
        OPEN_OR_SKIP(f, templates);
        std::unique_ptr<TCSBI_Sablona_Jidelnicek> sub(
            TAbstractBrowser::Create<TCSBI_Sablona_Jidelnicek>(nullptr, f.ccf.get(), QString(), nullptr));
        QStringList shown = Fixture::column(sub->mainDataSet(), QStringLiteral("popis"));
        // Sorted here, so the test does not depend on the order in which the browser lists the
        // templates. Unlike the dialog, this list also shows templates of other canteens.
        shown.sort();
        QCOMPARE(shown, (QStringList { "Společná", "Týden J1", "Týden J2" }));
        QVERIFY(sub->dragDropSupport());
        QCOMPARE(sub->DBGrid->Columns().Count(), 1);
        QCOMPARE(sub->DBGrid->Columns()[0]->TitleCaption(), QStringLiteral("Popis šablony"));
        QCOMPARE(sub->getBrowserFormClass().ClassName, QStringLiteral("TSablonaJidelnickuFormular"));
        QVERIFY(f.registry.nonModalFormFactory(QStringLiteral("TSablonaJidelnickuBrowser")));
    }

    // ---- the dialog

    void dialogKeysAndLookups()
    {
        Fixture f;
        OPEN_OR_SKIP(f, templates);
        {
            // The inner block destroys the dialog before the settings are read and a new one is
            // built, so the second dialog can know the choices just from what was stored.
            auto d = dialog(f, QDate(2024, 3, 18), QDate(2024, 3, 22));
            // Defaults: by count, weekends skipped, no type.
            QVERIFY(d->RB_PodlePoctu->isChecked());
            QVERIFY(d->CB_VikendyNeplnit->isChecked());
            QVERIFY(!d->CB_PouzeTypJidla->isChecked());
            QVERIFY(!d->DBLCB_TypJidla->isEnabled());
            QVERIFY(!d->DBLCB_Sablona->isEnabled());
            QCOMPARE(d->LabelRefektaPopis->text(),
                f.text(QStringLiteral("SELECT popis FROM Rozdeleni WHERE "
                                      "KodTypuRozdeleni = 8 AND Kod = 'J1'")));
            // J1 is offered the shared template and its own, but not the one of J2.
            QStringList offered = Fixture::column(d->Q_Sablona.get(), QStringLiteral("popis"));
            QCOMPARE(offered, (QStringList { "Společná", "Týden J1" }));
            d->RB_PodleSablony->setChecked(true);
            QVERIFY(d->DBLCB_Sablona->isEnabled());
            d->CB_PouzeTypJidla->setChecked(true);
            QVERIFY(d->DBLCB_TypJidla->isEnabled());
            d->DBLCB_TypJidla->setKeyValue(QStringLiteral("OB"));
            d->DBLCB_Sablona->setKeyValue(1);
            d->CB_VikendyNeplnit->setChecked(false);
            // No to the question fills nothing; the choices are stored before it.
            f.dialogs->answerMessage(mrNo);
            d->A_PredplnitExecute();
            QCOMPARE(f.messageTexts(), QStringList { "Předplnit hromadně jídelníček?" });
            QCOMPARE(f.text(QStringLiteral("SELECT COUNT(*) FROM Jidelnicek WHERE Den >= '2024-03-18 00:00:00'")),
                QStringLiteral("0"));
        }
        TGConfigurationContainer* s = NeedChildContainer(f.ccf.get(), QStringLiteral("ParametryPredplneni"));
        // The template is remembered per canteen, with the canteen's code in the key; the way of
        // filling and the meal type have keys without it. The value 1 for the way of filling
        // stands for filling by template.
        QCOMPARE(s->currentGetIntegerDefault(QStringLiteral("Sablona-J1"), 0), 1);
        QCOMPARE(s->currentGetIntegerDefault(QStringLiteral("ZpusobPredplneni"), 0), 1);
        QCOMPARE(s->currentGetStringDefault(QStringLiteral("TypDennihoJidla"), QString()), QStringLiteral("OB"));
        {
            auto d = dialog(f, QDate(2024, 3, 18), QDate(2024, 3, 22));
            QVERIFY(d->RB_PodleSablony->isChecked());
            QCOMPARE(d->chosenTemplate(), 1);
            QVERIFY(d->CB_PouzeTypJidla->isChecked());
            QVERIFY(!d->CB_VikendyNeplnit->isChecked());
            QCOMPARE(d->DBLCB_TypJidla->KeyValue().toString(), QStringLiteral("OB"));
        }
        {
            // Another canteen keeps its own template choice.
            auto d = dialog(f, QDate(2024, 2, 1), QDate(2024, 2, 2), QStringLiteral("J2"));
            // Template 1 was stored for J1, so J2 starts with no template, which reads as 0.
            QCOMPARE(d->chosenTemplate(), 0);
            QStringList offered = Fixture::column(d->Q_Sablona.get(), QStringLiteral("popis"));
            QCOMPARE(offered, (QStringList { "Společná", "Týden J2" }));
        }
    }

    void dialogEndings()
    {
        Fixture f;
        OPEN_OR_SKIP(f, {});
        // With a fixed starting number a second run wants the same offer again and fails, which
        // the second half needs. Without one, numbering would go on after the highest offer.
        f.data().Execute(QStringLiteral("UPDATE TypDennihoJidla SET pocatecniCisloNabidky = 1"));
        auto d = dialog(f, QDate(2024, 3, 18), QDate(2024, 3, 18));
        // Limits the run to one type on one day, so it inserts one item and the repeat gives
        // exactly one error.
        d->CB_PouzeTypJidla->setChecked(true);
        d->DBLCB_TypJidla->setKeyValue(QStringLiteral("PO"));
        f.dialogs->answerMessage(mrYes);
        d->A_PredplnitExecute();
        QCOMPARE(f.messageTexts(), (QStringList { "Předplnit hromadně jídelníček?", "Předplnění ukončeno." }));
        QCOMPARE(d->result(), int(mrOk));
        // Again: the item is refused, the list shows and the dialog stays.
        d->setResult(0);
        QStringList lines;
        readViewer(f, lines);
        f.dialogs->answerMessage(mrYes);
        d->A_PredplnitExecute();
        // Guards the next line, since last() must not be called on an empty list, and prints the
        // messages when no viewer came up.
        QVERIFY2(!f.dialogs->dialogs.isEmpty(), qPrintable(f.messageTexts().join(QLatin1Char('|'))));
        QCOMPARE(f.dialogs->dialogs.last(), QStringLiteral("Chyby během předplnění jídelníčku."));
        QCOMPARE(blocks(lines, 48), 1);
        QCOMPARE(d->result(), 0);
    }

    // ---- by count

    void byCountRanges_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<bool>("skipWeekends");
        QTest::addColumn<QStringList>("days");
        // An end before the start is not an error: the run finishes with its usual message and
        // fills nothing. The 23rd and 24th are a Saturday and a Sunday, so with weekends skipped
        // that range is empty too.
        QTest::newRow("reversed") << QDate(2024, 3, 20) << QDate(2024, 3, 18) << false << QStringList {};
        QTest::newRow("weekend skipped") << QDate(2024, 3, 23) << QDate(2024, 3, 24) << true << QStringList {};
        QTest::newRow("weekend filled") << QDate(2024, 3, 23) << QDate(2024, 3, 24) << false
                                        << QStringList { "23:0", "24:0" };
        // Friday to Monday: the two days between are left out, and the run goes on after them.
        QTest::newRow("a week over a weekend")
            << QDate(2024, 3, 22) << QDate(2024, 3, 25) << true << QStringList { "22:0", "25:0" };
    }
    void byCountRanges()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(bool, skipWeekends);
        QFETCH(QStringList, days);
        Fixture f;
        OPEN_OR_SKIP(f, {});
        auto d = dialog(f, from, to);
        d->CB_VikendyNeplnit->setChecked(skipWeekends);
        f.dialogs->answerMessage(mrYes);
        d->A_PredplnitExecute();
        QCOMPARE(f.messageTexts().last(), QStringLiteral("Předplnění ukončeno."));
        // The range read back is wider than the one filled, so a header on a day outside the
        // request would be noticed.
        QCOMPARE(headers(f, QStringLiteral("2024-03-18"), QStringLiteral("2024-03-31")), days);
        // Every type gets its one offer on each filled day.
        QCOMPARE(items(f, QStringLiteral("2024-03-18"), QStringLiteral("2024-03-31")).size(), days.size() * 4);
    }

    void byCountNumbersAndValues()
    {
        Fixture f;
        OPEN_OR_SKIP(f, [](TCanteenFixture& c) {
            TADOConnection* db = c.database().connection();
            // A starting number of 10 and a count of 3 give the offers PO 10, 11 and 12. The count
            // 0 set next for VE gives no item at all.
            db->Execute(QStringLiteral("UPDATE TypDennihoJidla SET pocatecniCisloNabidky = 10, pocetPolozekJidelnicku "
                                       "= 3, ObjednavkyNepovoleny = 1, cenaJidla_A = 12.5, cenaJidla_C = 3 WHERE Kod = "
                                       "'PO'"));
            db->Execute(QStringLiteral("UPDATE TypDennihoJidla SET pocetPolozekJidelnicku = 0 WHERE Kod = 'VE'"));
            // OB continues after the highest offer of the day.
            c.menu(QStringLiteral("J1"), QDate(2024, 3, 19), false);
            c.item(QStringLiteral("J1"), QDate(2024, 3, 19), QStringLiteral("OB"), 1, 60);
            // Leaves a gap between 1 and 4. The new OB item gets 5, one above the highest, and
            // does not fill the gap with 2.
            c.item(QStringLiteral("J1"), QDate(2024, 3, 19), QStringLiteral("OB"), 4, 60);
        });
        // Starts as true, the opposite of what is expected, so the check would also fail if the
        // hook were never called. A run by count shows no Storno button.
        bool stornoShown = true;
        TForm::AfterItemInsertedForTests
            = [&](TProgressObject& p) { stornoShown = p.ButtonStorno && p.ButtonStorno->isVisible(); };
        auto d = dialog(f, QDate(2024, 3, 19), QDate(2024, 3, 19));
        f.dialogs->answerMessage(mrYes);
        d->A_PredplnitExecute();
        QVERIFY(!stornoShown);
        QCOMPARE(items(f, QStringLiteral("2024-03-19"), QStringLiteral("2024-03-19")),
            (QStringList { "19|OB|1|OB 1 2024-03-19", "19|OB|4|OB 4 2024-03-19", "19|OB|5|Oběd 5",
                "19|PO|10|Polévka 10", "19|PO|11|Polévka 11", "19|PO|12|Polévka 12", "19|ZB|1|Zboží 1" }));
        // Shows what an item takes from its type: the ban on orders, price A of 12.5 and price C
        // of 3.0, while price B stays NULL. PO has no order window.
        QCOMPARE(
            f.text(QStringLiteral(
                "SELECT popisNabidkyVTerminalu || '|' || objednavkyNepovoleny || '|' || omezit_MaxPocetObjOsoby || "
                "'|' || cenaJidla_A || '|' || IFNULL(cenaJidla_B, '-') || '|' || cenaJidla_C || '|' || "
                "IFNULL(prijemObjednavek_Od, '-') FROM PolozkaJidelnicku WHERE TypDennihoJidla = 'PO' AND "
                "CisloNabidky = 11")),
            QStringLiteral("Polévka 11|1|0|12.5|-|3.0|-"));
        // A type without price A gets 0, and the rules' window of Tuesday.
        QCOMPARE(f.text(QStringLiteral("SELECT cenaJidla_A || '|' || IFNULL(cenaJidla_B, '-') || '|' || "
                                       "prijemObjednavek_Od || '|' || prijemObjednavek_Do FROM PolozkaJidelnicku WHERE "
                                       "TypDennihoJidla = 'OB' AND CisloNabidky = 5")),
            QStringLiteral("0.0|-|2024-03-08 06:00:00|2024-03-18 14:00:00"));
        QCOMPARE(f.text(QStringLiteral("SELECT Potvrzeno FROM Jidelnicek WHERE Refekta = 'J1' AND Den = '2024-03-19 "
                                       "00:00:00'")),
            QStringLiteral("0"));
    }

    void byCountTwiceAndRefusedHeader()
    {
        Fixture f;
        OPEN_OR_SKIP(f, {});
        // With a starting number the same run takes the same offers again.
        f.data().Execute(QStringLiteral("UPDATE TypDennihoJidla SET pocatecniCisloNabidky = 1"));
        auto d = dialog(f, QDate(2024, 3, 18), QDate(2024, 3, 18));
        f.dialogs->answerMessage(mrYes);
        d->A_PredplnitExecute();
        QCOMPARE(items(f, QStringLiteral("2024-03-18"), QStringLiteral("2024-03-18")).size(), 4);
        QStringList lines;
        readViewer(f, lines);
        f.dialogs->answerMessage(mrYes);
        d->A_PredplnitExecute();
        QCOMPARE(items(f, QStringLiteral("2024-03-18"), QStringLiteral("2024-03-18")).size(), 4);
        // One error block for each of the four types: a refused item does not stop the ones after
        // it.
        QCOMPARE(blocks(lines, 48), 4);
        QCOMPARE(lines.at(1), QStringLiteral("Během vkládání položky jídelníčku došlo k chybě."));

        // Refuses the header of the 20th and no other, to see what the run does with that day and
        // with the next one.
        f.data().Execute(QStringLiteral("CREATE TRIGGER no_header BEFORE INSERT ON Jidelnicek WHEN NEW.Den = "
                                        "'2024-03-20 00:00:00' BEGIN SELECT RAISE(ABORT, 'hlavička odmítnuta'); END"));
        auto range = dialog(f, QDate(2024, 3, 20), QDate(2024, 3, 21));
        range->CB_PouzeTypJidla->setChecked(true);
        range->DBLCB_TypJidla->setKeyValue(QStringLiteral("OB"));
        // The list still holds the errors of the previous run.
        lines.clear();
        readViewer(f, lines);
        f.dialogs->answerMessage(mrYes);
        range->A_PredplnitExecute();
        // Four lines are one error block. No item errors follow, because the items of a day
        // without a header are not tried, and the run goes on with the 21st.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.at(0), QString(53, QLatin1Char('-')));
        QCOMPARE(lines.at(1), QStringLiteral("Chyba při vkládání hlavičky jídelníčku pro den: 20.03.2024."));
        QVERIFY(lines.at(2).contains(QStringLiteral("hlavička odmítnuta")));
        QCOMPARE(lines.at(3), QStringLiteral("Nebudou předplněny ani položky jídelníčku."));
        // "Pouze typ jídla": the next day gets OB only.
        QCOMPARE(
            items(f, QStringLiteral("2024-03-20"), QStringLiteral("2024-03-21")), QStringList { "21|OB|1|Oběd 1" });
    }

    // ---- by template

    void byTemplate()
    {
        Fixture f;
        OPEN_OR_SKIP(f, [](TCanteenFixture& c) {
            templates(c);
            templateItem(c, 1, QStringLiteral("OB"), 1, QStringLiteral("Úterní"), { 2 });
            templateItem(c, 2, QStringLiteral("PO"), 3, QStringLiteral("Polévka denní"), { 1, 2, 3, 4, 5 });
        });
        // None chosen.
        auto d = dialog(f, QDate(2024, 3, 18), QDate(2024, 3, 24));
        // Filling by template is switched on while no template is chosen. The run must stop before
        // it writes a header, which the empty list below confirms.
        d->RB_PodleSablony->setChecked(true);
        f.dialogs->answerMessage(mrYes);
        d->A_Predplnit->trigger();
        QCOMPARE(f.messageTexts().last(), QStringLiteral("Chyba - není vybrána šablona!"));
        QCOMPARE(headers(f, QStringLiteral("2024-03-18"), QStringLiteral("2024-03-24")), QStringList {});
        // Tuesday's item lands on Tuesdays only; the weekend is skipped.
        d->DBLCB_Sablona->setKeyValue(2);
        // Starts as false here, because a run by template is expected to show the Storno button,
        // unlike a run by count.
        bool stornoShown = false;
        TForm::AfterItemInsertedForTests
            = [&](TProgressObject& p) { stornoShown = p.ButtonStorno && p.ButtonStorno->isVisible(); };
        f.dialogs->answerMessage(mrYes);
        d->A_PredplnitExecute();
        QVERIFY(stornoShown);
        // The range is a whole week, but the soup is marked for Monday to Friday and the other
        // item for Tuesday, so the five filled days hold six items.
        QCOMPARE(items(f, QStringLiteral("2024-03-18"), QStringLiteral("2024-03-24")),
            (QStringList { "18|PO|3|Polévka denní", "19|OB|1|Úterní", "19|PO|3|Polévka denní", "20|PO|3|Polévka denní",
                "21|PO|3|Polévka denní", "22|PO|3|Polévka denní" }));
        // Prices, portions and limit come from the template item, while the order window is worked
        // out for the day filled. The division type is 8 although the shared template has none.
        QCOMPARE(f.text(QStringLiteral(
                     "SELECT popisNabidkyVTerminalu || '|' || cenaJidla_A || '|' || cenaJidla_C || '|' || "
                     "maxPocetPorci_B || '|' || omezit_MaxPocetObjOsoby || '|' || maxPocetObjOsoby || '|' || "
                     "prijemObjednavek_Od || '|' || prijemObjednavek_Do || '|' || KodTypuRozdeleni FROM "
                     "PolozkaJidelnicku WHERE TypDennihoJidla = 'OB' AND Den = '2024-03-19 00:00:00'")),
            QStringLiteral("Úterní|41.5|12.0|30|1|2|2024-03-08 06:00:00|2024-03-18 14:00:00|8"));
        QCOMPARE(f.text(QStringLiteral("SELECT IFNULL(prijemObjednavek_Od, '-') FROM PolozkaJidelnicku WHERE "
                                       "TypDennihoJidla = 'PO' AND Den = '2024-03-19 00:00:00'")),
            QStringLiteral("-"));
    }

    void templateDayWithoutItemsGetsAHeader()
    {
        Fixture f;
        OPEN_OR_SKIP(f, [](TCanteenFixture& c) {
            templates(c);
            templateItem(c, 1, QStringLiteral("OB"), 1, QStringLiteral("Úterní"), { 2 });
        });
        // The function is called directly, without the dialog and its question. The empty text in
        // place of a type means that the items are not narrowed to one type.
        TForm::PredplnJidelnicekPodleSablony(
            EncodeDate(2024, 3, 18), EncodeDate(2024, 3, 19), 2, QStringLiteral("J1"), QString(), true);
        // Monday has no item in the template and still gets its header.
        QCOMPARE(
            headers(f, QStringLiteral("2024-03-18"), QStringLiteral("2024-03-19")), (QStringList { "18:0", "19:0" }));
        QCOMPARE(
            items(f, QStringLiteral("2024-03-18"), QStringLiteral("2024-03-19")), QStringList { "19|OB|1|Úterní" });
        QVERIFY(f.dialogs->dialogs.isEmpty());
        // Again: the errors with their heading and an empty line.
        QStringList lines;
        readViewer(f, lines);
        // The headers of both days exist by now, which is not an error; the single error block
        // belongs to Tuesday's item.
        TForm::PredplnJidelnicekPodleSablony(
            EncodeDate(2024, 3, 18), EncodeDate(2024, 3, 19), 2, QStringLiteral("J1"), QString(), true);
        QCOMPARE(f.dialogs->dialogs, QStringList { "Chyby během předplnění jídelníčku." });
        QCOMPARE(lines.at(0),
            QStringLiteral("Při předplnění došlo k chybám. Pravděpodobně již některá z položek jídelníčku existuje."));
        QCOMPARE(lines.at(1), QString());
        QCOMPARE(lines.at(2), QString(48, QLatin1Char('-')));
        QCOMPARE(blocks(lines, 48), 1);
    }

    void stornoDuringATemplateRun()
    {
        Fixture f;
        OPEN_OR_SKIP(f, [](TCanteenFixture& c) {
            templates(c);
            templateItem(c, 1, QStringLiteral("OB"), 1, QStringLiteral("Oběd"), { 1, 2, 3, 4, 5 });
            templateItem(c, 2, QStringLiteral("PO"), 3, QStringLiteral("Polévka"), { 1, 2, 3, 4, 5 });
        });
        // Pressed after Monday's first item: Monday ends there, Tuesday is whole.
        int inserted = 0;
        // Sets the flag that a press of the button would set, and does so once, after the first
        // item. Tuesday is still filled completely, so a press within a day ends that day and does
        // not carry over to the next.
        TForm::AfterItemInsertedForTests = [&](TProgressObject& p) {
            if (++inserted == 1)
                p.ClickedStorno = true;
        };
        TForm::PredplnJidelnicekPodleSablony(
            EncodeDate(2024, 3, 18), EncodeDate(2024, 3, 19), 2, QStringLiteral("J1"), QString(), true);
        QCOMPARE(items(f, QStringLiteral("2024-03-18"), QStringLiteral("2024-03-19")),
            (QStringList { "18|OB|1|Oběd", "19|OB|1|Oběd", "19|PO|3|Polévka" }));
        // Pressed between days: the run ends.
        TForm::AfterItemInsertedForTests = {};
        int days = 0;
        // Presses Storno at the first pause between two days. The 20th is complete by then, and
        // the 21st and 22nd get not even a header.
        TForm::BetweenDaysForTests = [&](TProgressObject& p) {
            if (++days == 1)
                p.ClickedStorno = true;
        };
        TForm::PredplnJidelnicekPodleSablony(
            EncodeDate(2024, 3, 20), EncodeDate(2024, 3, 22), 2, QStringLiteral("J1"), QString(), true);
        QCOMPARE(items(f, QStringLiteral("2024-03-20"), QStringLiteral("2024-03-22")),
            (QStringList { "20|OB|1|Oběd", "20|PO|3|Polévka" }));
        QCOMPARE(headers(f, QStringLiteral("2024-03-20"), QStringLiteral("2024-03-22")), QStringList { "20:0" });
    }

    // Under a real display with MENU_TEMPLATES_SCREENSHOT set: the template
    // form on its items page and the pre-fill dialog as pictures.
    void screenshot()
    {
        const QString path = qEnvironmentVariable("MENU_TEMPLATES_SCREENSHOT");
        // Without the variable the case is reported as skipped, so normal runs write no pictures.
        if (path.isEmpty())
            QSKIP("MENU_TEMPLATES_SCREENSHOT names no file");
        Fixture f;
        OPEN_OR_SKIP(f, templates);
        auto list = f.query(QStringLiteral("SELECT * FROM SablonaJidelnicku ORDER BY serial"));
        QVERIFY(list->Locate(QStringLiteral("serial"), 2));
        auto form = templateForm(f, list.get());
        form->show();
        TPolozkaSablonyJidelnickuBrowser* page = itemsPage(*form);
        QVERIFY(page);
        if (auto* tabs = form->findChild<QTabWidget*>())
            tabs->setCurrentIndex(tabs->count() - 1);
        // A picture taken before the window is exposed could miss parts that are not painted yet.
        // The short wait after it lets pending events be handled.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTest::qWait(300);
        form->grab().save(path);
        auto d = dialog(f, QDate(2024, 3, 18), QDate(2024, 3, 22));
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        // The second name is derived from the first: menu.png gives menu_prefill.png. The path has
        // to contain .png for this, otherwise both pictures would have the same name.
        d->grab().save(QString(path).replace(QStringLiteral(".png"), QStringLiteral("_prefill.png")));
    }
};

QTEST_MAIN(TestMenuTemplatesPrefill)
#include "tst_menu_templates_prefill.moc"
