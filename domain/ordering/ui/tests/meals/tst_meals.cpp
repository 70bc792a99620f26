// Meals, daily meal types, meal kinds and dispensing points: their lists,
// record forms and the menu editor's two sub-browsers.

#include "domain/ordering/ui/tests/OrderingUiFixture.h"

#include "domain/ordering/ui/BI_Jidlo_Jidelnicek.h"
#include "domain/ordering/ui/BI_TypDennihoJidla_Jidelnicek.h"
#include "domain/ordering/ui/B_DruhJidla.h"
#include "domain/ordering/ui/B_Jidlo.h"
#include "domain/ordering/ui/B_TypDennihoJidla.h"
#include "domain/ordering/ui/B_VydejniMisto.h"
#include "domain/ordering/ui/F_DruhJidla.h"
#include "domain/ordering/ui/F_Jidlo.h"
#include "domain/ordering/ui/F_TypDennihoJidla.h"
#include "domain/ordering/ui/F_VydejniMisto.h"
#include "domain/ordering/ui/MealsCommon.h"
#include "domain/persons/B_Fotografie.h"
#include "foundation/Picture.h"
#include "platform/ui/ColorBox.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Image.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace orderinguitest;

namespace {

// Meals: 1 OB/K1, 2 PO/K1, 3 OB/K2, 4 without a type/K2.
void seedMeals(TCanteenFixture& c)
{
    // Kinds come before the meals that name them.
    c.insert(QStringLiteral("DruhJidla"), { { "Kod", QStringLiteral("K1") }, { "Popis", QStringLiteral("Maso") } });
    c.insert(QStringLiteral("DruhJidla"), { { "Kod", QStringLiteral("K2") }, { "Popis", QStringLiteral("Bezmasé") } });
    const struct {
        int serial;
        const char* popis;
        const char* type;
        const char* kind;
    } meals[] = { { 1, "Guláš", "OB", "K1" }, { 2, "Vývar", "PO", "K1" }, { 3, "Rizoto", "OB", "K2" },
        { 4, "Salát", nullptr, "K2" } };
    // Meal 4 has no type: its null pointer becomes an invalid QVariant and so NULL. Names are
    // decoded as UTF-8 because of their accents. All prices start at 50, which a later test
    // changes for one meal.
    for (const auto& m : meals)
        c.insert(QStringLiteral("Jidlo"),
            { { "SERIAL", m.serial }, { "POPIS", QString::fromUtf8(m.popis) },
                { "TYPDENNIHOJIDLA", m.type ? QVariant(QString::fromLatin1(m.type)) : QVariant() },
                { "druhJidla", QString::fromLatin1(m.kind) }, { "cenaJidla_A", 50.0 } });
}

// A small one-coloured picture in the bytes TPicture saves for a bitmap. One colour is enough, as
// the tests compare a single pixel or the whole byte array.
QByteArray bitmapBytes(const QColor& color)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(color);
    TPicture p;
    p.setImage(image, pkBitmap);
    QByteArray bytes;
    p.saveToData(bytes);
    return bytes;
}

// Writes a PNG, so that loading it has to convert it. The file goes away with dir; give a
// different name for a second picture in the same directory.
QString pngFile(const QTemporaryDir& dir, const QColor& color, const QString& name = QStringLiteral("obr.png"))
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(color);
    const QString path = dir.filePath(name);
    image.save(path, "PNG");
    return path;
}

// Created without a parent, so the returned pointer is the only owner. Callers declare it after
// the fixture, and C++ then destroys it first.
template <class T> std::unique_ptr<T> browser(Fixture& f)
{
    return std::unique_ptr<T>(TAbstractBrowser::Create<T>(nullptr, f.ccf.get(), QString(), nullptr));
}

// Binds a record form to a dataset the caller keeps. Tests pass either a browser's main dataset or
// one from query(), and declare it ahead of the form.
template <class T> std::unique_ptr<T> form(Fixture& f, TCustomADODataSet* ds)
{
    return std::unique_ptr<T>(TAbstractBrowserForm::Create<T>(nullptr, f.ccf.get(), ds));
}

// Has to be a macro, as its return must end the test function. The seed may be {} where the
// fixture's own rows suffice.
#define OPEN_OR_SKIP(f, seed)                                                                                          \
    if (!(f).open(seed))                                                                                               \
        return;

} // namespace

// Each test sets up its own Fixture, so no rows or messages pass from one to the next. The
// browsers, forms and tests are joined by datasets: a change is made through a form or filter and
// then checked in the database or in the dataset's rows.
class TestMeals : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mealSerialsAndTypeDefaults()
    {
        Fixture f;
        OPEN_OR_SKIP(f, seedMeals);
        // Serial 7 leaves a gap after the seeded 1 to 4. New meals must continue from the highest
        // serial, giving 8 and 9, and not fill 5 and 6.
        f.data().Execute(QStringLiteral("INSERT INTO Jidlo (SERIAL, POPIS) VALUES (7, 'Knedlíky')"));
        auto list = browser<TCSB_Jidlo>(f);
        TCustomADODataSet* ds = list->mainDataSet();
        auto meal = form<TForm_Jidlo>(f, ds);
        // Nothing here sets SERIAL; it has to be assigned on the way through the insert and the
        // form's post. The second round shows that the first new serial is taken into account.
        for (const char* popis : { "První", "Druhé" }) {
            ds->Insert();
            ds->FieldByName(QStringLiteral("POPIS")).setAsString(QString::fromUtf8(popis));
            meal->postCurrentRecord();
        }
        QCOMPARE(f.text(QStringLiteral("SELECT SERIAL FROM Jidlo WHERE POPIS = 'První'")), QStringLiteral("8"));
        QCOMPARE(f.text(QStringLiteral("SELECT SERIAL FROM Jidlo WHERE POPIS = 'Druhé'")), QStringLiteral("9"));

        // Values unlike the defaults for a new type, so that a copied record can be told from a
        // fresh one.
        f.data().Execute(
            QStringLiteral("UPDATE TypDennihoJidla SET BarvaFont = 16711680, BarvaPozadi = 255 WHERE Kod = 'VE'"));
        auto types = f.query(QStringLiteral("SELECT * FROM TypDennihoJidla ORDER BY Poradi"));
        auto type = form<TForm_TypDennihoJidla>(f, types.get());
        type->show();
        // A fresh type starts with white (16777215 is 0xFFFFFF) as the background, black as the
        // font colour, and is offered for ordering.
        type->newRecord();
        QCOMPARE(types->FieldByName(QStringLiteral("BarvaPozadi")).AsInteger(), 16777215);
        QCOMPARE(types->FieldByName(QStringLiteral("BarvaFont")).AsInteger(), 0);
        QCOMPARE(types->FieldByName(QStringLiteral("ImplicNabizetProObjednani")).AsInteger(), 1);
        // Drops the unsaved record before the dataset moves, so no half-filled type is posted.
        types->Cancel();
        QVERIFY(types->Locate(QStringLiteral("Kod"), QStringLiteral("VE")));
        // The copy is a new record not yet saved, and it carries VE's colours in place of the
        // defaults.
        type->newRecordFromCopy();
        QCOMPARE(types->State(), dsInsert);
        QCOMPARE(types->FieldByName(QStringLiteral("BarvaFont")).AsInteger(), 16711680);
        QCOMPARE(types->FieldByName(QStringLiteral("BarvaPozadi")).AsInteger(), 255);
        types->Cancel();
    }

    // The goods type ZB is protected whatever the case of its code; XX shows that other types can
    // still be deleted.
    void deletingTypes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("refused");
        QTest::newRow("goods") << "ZB" << true;
        QTest::newRow("goods in lower case") << "zb" << true;
        QTest::newRow("another type") << "XX" << false;
    }
    void deletingTypes()
    {
        QFETCH(QString, code);
        QFETCH(bool, refused);
        Fixture f;
        OPEN_OR_SKIP(f, {});
        // Adds 'zb' beside the fixture's ZB. They are separate rows, and the counts below tell
        // them apart by case.
        f.data().Execute(QStringLiteral("INSERT INTO TypDennihoJidla (Kod, Popis, Poradi) VALUES ('zb', 'malé', 20)"));
        f.data().Execute(QStringLiteral("INSERT INTO TypDennihoJidla (Kod, Popis, Poradi) VALUES ('XX', 'jiný', 21)"));
        auto list = browser<TCSB_TypDennihoJidla>(f);
        TCustomADODataSet* ds = list->mainDataSet();
        QVERIFY(ds->Locate(QStringLiteral("Kod"), code));
        // The confirmation is queued for both outcomes. If the deletion is refused, the answer is
        // still waiting, which proves that the check comes before the question.
        f.dialogs->answerMessage(mrYes);
        // failureOf turns an exception into its text and gives "none" if nothing was thrown.
        const QString error = failureOf([&] { list->deleteRecord(); });
        const QString count = f.text(QStringLiteral("SELECT COUNT(*) FROM TypDennihoJidla WHERE Kod = '%1'").arg(code));
        if (refused) {
            QCOMPARE(error, QStringLiteral("Nelze smazat typ jídla zboží!"));
            QCOMPARE(count, QStringLiteral("1"));
            QCOMPARE(f.dialogs->pendingAnswers(), 1);
        } else {
            QCOMPARE(error, QStringLiteral("none"));
            QCOMPARE(count, QStringLiteral("0"));
        }
    }

    // The menu editor's type list must not delete, neither through the action nor by a direct
    // call. The call just returns false: no question, no message and no change to the row.
    void typeSubBrowserOffersNoDeletion()
    {
        Fixture f;
        OPEN_OR_SKIP(f, {});
        auto sub = browser<TCSBI_TypDennihoJidla_Jidelnicek>(f);
        QVERIFY(!sub->A_DeleteRecord->isVisible());
        QVERIFY(sub->mainDataSet()->Locate(QStringLiteral("Kod"), QStringLiteral("VE")));
        QVERIFY(!sub->deleteRecord());
        QCOMPARE(f.text(QStringLiteral("SELECT COUNT(*) FROM TypDennihoJidla WHERE Kod = 'VE'")), QStringLiteral("1"));
        QVERIFY(f.dialogs->messages.isEmpty());
    }

    // Runs the same five cases against the full list and the sub-browser, as both have the same
    // filters. With the seeded meals, OB matches 1 and 3, K2 matches 3 and 4, and both together
    // leave 3.
    void mealFilters_data()
    {
        QTest::addColumn<bool>("subBrowser");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("typeBox");
        QTest::addColumn<bool>("kindBox");
        QTest::addColumn<QStringList>("serials");
        for (bool sub : { false, true }) {
            const QByteArray p = sub ? "sub-browser: " : "list: ";
            QTest::newRow((p + "type only").constData()) << sub << "OB"
                                                         << "" << true << false << QStringList { "1", "3" };
            QTest::newRow((p + "kind only").constData()) << sub << ""
                                                         << "K2" << false << true << QStringList { "3", "4" };
            QTest::newRow((p + "both").constData()) << sub << "OB"
                                                    << "K2" << true << true << QStringList { "3" };
            // A ticked box with no code chosen must add no condition, instead of looking for an
            // empty code.
            QTest::newRow((p + "ticked without a choice").constData())
                << sub << ""
                << "" << true << true << QStringList { "1", "2", "3", "4" };
            // The reverse case: a chosen code has no effect until its box is ticked.
            QTest::newRow((p + "chosen but not ticked").constData())
                << sub << "OB"
                << "K2" << false << false << QStringList { "1", "2", "3", "4" };
        }
    }
    void mealFilters()
    {
        QFETCH(bool, subBrowser);
        QFETCH(QString, type);
        QFETCH(QString, kind);
        QFETCH(bool, typeBox);
        QFETCH(bool, kindBox);
        QFETCH(QStringList, serials);
        Fixture f;
        OPEN_OR_SKIP(f, seedMeals);
        std::unique_ptr<TAbstractClientServerBrowser> list;
        mealsui::TMealFilters* filters = nullptr;
        // The two browsers share only a base class that is used here without Filters, so the
        // pointer is taken before the move. It stays valid, since moving a unique_ptr leaves the
        // browser where it is.
        if (subBrowser) {
            auto b = browser<TCSBI_Jidlo_Jidelnicek>(f);
            filters = b->Filters;
            list = std::move(b);
        } else {
            auto b = browser<TCSB_Jidlo>(f);
            filters = b->Filters;
            list = std::move(b);
        }
        TCustomADODataSet* ds = list->mainDataSet();
        // All four meals must be there at first, or a short result later could not be put down to
        // the filter.
        QCOMPARE(Fixture::column(ds, QStringLiteral("SERIAL")).size(), 4);
        // Codes are set before the boxes are ticked, so each tick finds its choice ready.
        if (!type.isEmpty())
            filters->DBLCB_TypJidla->setKeyValue(type);
        if (!kind.isEmpty())
            filters->DBLCB_DruhJidla->setKeyValue(kind);
        // A tick reapplies the filter at once.
        if (typeBox)
            filters->CB_TypJidla->click();
        if (kindBox)
            filters->CB_DruhJidla->click();
        // Sorted so that the check depends on which meals are shown and not on their order.
        // Sorting as text is enough for one-digit serials.
        QStringList shown = Fixture::column(ds, QStringLiteral("SERIAL"));
        shown.sort();
        QCOMPARE(shown, serials);
    }

    // The opposite order to mealFilters: the box is ticked first, while nothing is chosen, and the
    // code comes afterwards.
    void choiceInATickedBoxReapplies()
    {
        Fixture f;
        OPEN_OR_SKIP(f, seedMeals);
        auto list = browser<TCSB_Jidlo>(f);
        list->Filters->CB_TypJidla->click();
        list->Filters->DBLCB_TypJidla->setKeyValue(QStringLiteral("PO"));
        // The key is set from code, so the signal for a user's choice is sent by hand; the filter
        // is expected to follow it.
        Q_EMIT list->Filters->DBLCB_TypJidla->Click();
        QCOMPARE(Fixture::column(list->mainDataSet(), QStringLiteral("SERIAL")), QStringList { "2" });
    }

    // A code is data and may hold an apostrophe. If the filter put it in quotes as it stands, the
    // text would end after the A and the expression would break.
    void codeWithApostropheFilters()
    {
        Fixture f;
        OPEN_OR_SKIP(f, seedMeals);
        // The doubled apostrophe is SQL for a single one, so the stored code is A'B, the same
        // value the filter is given below.
        f.data().Execute(QStringLiteral("INSERT INTO TypDennihoJidla (Kod, Popis, Poradi) VALUES ('A''B', 'x', 30)"));
        f.data().Execute(
            QStringLiteral("INSERT INTO Jidlo (SERIAL, POPIS, TYPDENNIHOJIDLA) VALUES (9, 'Apo', 'A''B')"));
        auto list = browser<TCSB_Jidlo>(f);
        list->Filters->DBLCB_TypJidla->setKeyValue(QStringLiteral("A'B"));
        list->Filters->CB_TypJidla->click();
        QCOMPARE(Fixture::column(list->mainDataSet(), QStringLiteral("SERIAL")), QStringList { "9" });
    }

    // The chosen codes outlive the list's window. The first block destroys its list before the
    // second one is created, so the codes can only come from what was kept in between.
    void listKeepsItsCodesTheSubBrowserStartsWithout()
    {
        Fixture f;
        OPEN_OR_SKIP(f, seedMeals);
        {
            auto list = browser<TCSB_Jidlo>(f);
            list->Filters->DBLCB_TypJidla->setKeyValue(QStringLiteral("OB"));
            list->Filters->DBLCB_DruhJidla->setKeyValue(QStringLiteral("K2"));
        }
        {
            auto list = browser<TCSB_Jidlo>(f);
            // The codes come back for both filters, each in its own box.
            QCOMPARE(list->Filters->typeCode(), QStringLiteral("OB"));
            QCOMPARE(list->Filters->kindCode(), QStringLiteral("K2"));
        }
        // Created while the list's codes are still kept, so empty codes show that the sub-browser
        // does not take them over.
        auto sub = browser<TCSBI_Jidlo_Jidelnicek>(f);
        QCOMPARE(sub->Filters->typeCode(), QString());
        QCOMPARE(sub->Filters->kindCode(), QString());
        QCOMPARE(sub->Filters->CB_TypJidla->text(), QStringLiteral("Jen typ jídla"));
        QCOMPARE(sub->Filters->CB_DruhJidla->text(), QStringLiteral("Jen druh jídla"));
    }

    // The sub-browser's rows join a meal with the description of its type. Saving such a row must
    // write to Jidlo only and leave the joined table untouched.
    void mealSubBrowserWritesTheMealAlone()
    {
        Fixture f;
        OPEN_OR_SKIP(f, seedMeals);
        auto sub = browser<TCSBI_Jidlo_Jidelnicek>(f);
        TCustomADODataSet* ds = sub->mainDataSet();
        // A meal without a type must still be listed, with the joined description NULL.
        QVERIFY(ds->Locate(QStringLiteral("SERIAL"), 4));
        QVERIFY(ds->FieldByName(QStringLiteral("popisTypuJidla")).IsNull());
        QVERIFY(ds->Locate(QStringLiteral("SERIAL"), 1));
        QCOMPARE(ds->FieldByName(QStringLiteral("popisTypuJidla")).AsString(), QStringLiteral("Oběd"));
        // Puts the whole type table into one string to compare before and after. IFNULL matters:
        // joining text with NULL gives NULL, and GROUP_CONCAT leaves NULL out, so a type without a
        // price would vanish from the comparison.
        const QString typesBefore
            = f.text(QStringLiteral("SELECT GROUP_CONCAT(Kod || Popis || IFNULL(cenaJidla_A, '-')) "
                                    "FROM TypDennihoJidla"));
        auto meal = form<TForm_Jidlo>(f, ds);
        ds->Edit();
        // Differs from the seeded 50, so the check cannot pass without a write.
        ds->FieldByName(QStringLiteral("cenaJidla_A")).setAsFloat(33.5);
        meal->postCurrentRecord();
        QCOMPARE(f.text(QStringLiteral("SELECT cenaJidla_A FROM Jidlo WHERE SERIAL = 1")), QStringLiteral("33.5"));
        QCOMPARE(f.text(QStringLiteral("SELECT GROUP_CONCAT(Kod || Popis || IFNULL(cenaJidla_A, '-')) FROM "
                                       "TypDennihoJidla")),
            typesBefore);
        // Reports made for the full meal list are shared with the sub-browser through this name.
        QCOMPARE(sub->getBrowserClassNameForReports(), QStringLiteral("TCSB_Jidlo"));
        QVERIFY(sub->dragDropSupport());
        // Hidden columns are left out here, and the order counts as well as the set.
        QStringList shown;
        for (int i = 0; i < sub->DBGrid->Columns().Count(); ++i)
            if (sub->DBGrid->Columns()[i]->Visible())
                shown << sub->DBGrid->Columns()[i]->FieldName();
        QCOMPARE(shown, (QStringList { "POPIS", "druhJidla", "TYPDENNIHOJIDLA", "cenaJidla_A" }));

        auto types = browser<TCSBI_TypDennihoJidla_Jidelnicek>(f);
        // The types keep their own order and cannot be re-sorted, which the next check relies on.
        QVERIFY(types->onlyOriginalOrder());
        QVERIFY(types->dragDropSupport());
        // PO stands before OB, so this is not alphabetical order.
        QCOMPARE(
            Fixture::column(types->mainDataSet(), QStringLiteral("Kod")), (QStringList { "PO", "OB", "VE", "ZB" }));
        QStringList typeColumns;
        // Unlike the meal columns above, hidden ones would be counted too: the grid must have just
        // these four.
        for (int i = 0; i < types->DBGrid->Columns().Count(); ++i)
            typeColumns << types->DBGrid->Columns()[i]->FieldName();
        QCOMPARE(typeColumns, (QStringList { "Kod", "Popis", "pocatecniCisloNabidky", "pocetPolozekJidelnicku" }));
    }

    // Portion norms are a setting for the whole program; every check below is made in both states.
    void portionNorms_data()
    {
        QTest::addColumn<bool>("norms");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }
    void portionNorms()
    {
        QFETCH(bool, norms);
        Fixture f;
        // The setting is written while seeding, before any browser or form exists, as they are
        // checked just as created. norms is captured by value, so the function does not depend on
        // the test's variable.
        OPEN_OR_SKIP(f, [norms](TCanteenFixture& c) {
            seedMeals(c);
            c.setGlobalBoolean(4, norms);
        });
        auto list = browser<TCSB_Jidlo>(f);
        TDBGridColumns& columns = list->DBGrid->Columns();
        // With norms the first price is one of five and is called "Cena A"; without them it is the
        // only price and needs no letter.
        QCOMPARE(columns.FindColumn(QStringLiteral("cenaJidla_A"))->TitleCaption(),
            norms ? QStringLiteral("Cena A") : QStringLiteral("Cena jídla"));
        // Price A is left out of the loop because its column stays in use either way.
        for (const char* c : { "cenaJidla_B", "cenaJidla_C", "cenaJidla_D", "cenaJidla_E" })
            QCOMPARE(columns.FindColumn(QString::fromLatin1(c))->Visible(), norms);
        auto typeList = browser<TCSB_TypDennihoJidla>(f);
        QCOMPARE(typeList->DBGrid->Columns().FindColumn(QStringLiteral("cenaJidla_E"))->Visible(), norms);

        auto meal = form<TForm_Jidlo>(f, list->mainDataSet());
        // The form is never shown here, so isVisible() would be false throughout. isVisibleTo asks
        // whether the control would appear if the form did.
        QCOMPARE(meal->LabelCenaPoznamka->isVisibleTo(meal.get()), norms);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(meal->LabelNorma[i]->isVisibleTo(meal.get()), norms);
            // Index 0 is the first price, which can be edited with or without norms; indexes 1 to
            // 4 need them.
            QCOMPARE(meal->DBEditCena[i]->isVisibleTo(meal.get()), i == 0 || norms);
        }
        // The type form follows the same rule as the meal form, over its own five prices.
        auto type = form<TForm_TypDennihoJidla>(f, typeList->mainDataSet());
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(type->LabelNorma[i]->isVisibleTo(type.get()), norms);
            QCOMPARE(type->DBEditCena[i]->isVisibleTo(type.get()), i == 0 || norms);
        }
    }

    // A title that is no longer one of the program's own must survive when the columns are set up
    // again.
    void retitledPriceColumnKeepsItsTitle()
    {
        Fixture f;
        OPEN_OR_SKIP(f, seedMeals);
        auto list = browser<TCSB_Jidlo>(f);
        TColumn* price = list->DBGrid->Columns().FindColumn(QStringLiteral("cenaJidla_A"));
        price->setTitleCaption(QStringLiteral("Moje cena"));
        // Called by hand after the title was changed, as a further setup of the same grid would
        // do.
        mealsui::ApplyPortionNormColumns(list->DBGrid);
        QCOMPARE(price->TitleCaption(), QStringLiteral("Moje cena"));
    }

    // Stored colours have red in the lowest byte and blue in the third, the reverse of the usual
    // RRGGBB notation. The test follows a colour both ways: from the column to the box and sample,
    // and from the box back to the column.
    void colourBoxAndSample()
    {
        Fixture f;
        OPEN_OR_SKIP(f, {});
        // 255 is 0x0000FF, so only the red byte is set.
        f.data().Execute(QStringLiteral("UPDATE TypDennihoJidla SET BarvaFont = 255 WHERE Kod = 'PO'"));
        auto types = f.query(QStringLiteral("SELECT * FROM TypDennihoJidla ORDER BY Poradi"));
        auto type = form<TForm_TypDennihoJidla>(f, types.get());
        type->show();
        QVERIFY(types->Locate(QStringLiteral("Kod"), QStringLiteral("PO")));
        QCOMPARE(type->ColorBoxBarvaFont->Selected(), TColor(255));
        // The sample label is coloured through its palette, which is why the palette is read and
        // not a pixel.
        QCOMPARE(type->LabelUkazka->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QCOMPARE(type->LabelUkazka->palette().color(QPalette::Window), QColor(Qt::white));
        QVERIFY(types->Locate(QStringLiteral("Kod"), QStringLiteral("OB")));
        // The sample has to follow the current record: OB has black, and PO's red must not remain.
        QCOMPARE(type->LabelUkazka->palette().color(QPalette::WindowText), QColor(0, 0, 0));
        // "Modrá": blue is 0xFF0000 stored.
        const int blue = type->ColorBoxBarvaFont->findText(QStringLiteral("Modrá"));
        // findText gives -1 when the name is not in the box.
        QVERIFY(blue >= 0);
        // Setting the index from code does not emit activated(), which Qt keeps for a user's
        // choice, so the signal is sent by hand.
        type->ColorBoxBarvaFont->setCurrentIndex(blue);
        Q_EMIT type->ColorBoxBarvaFont->activated(blue);
        // Choosing a colour has to put the dataset into editing by itself.
        QCOMPARE(types->State(), dsEdit);
        // 0xFF0000 has its blue byte full and its red byte 0, hence QColor(0, 0, 255) in the
        // sample. In decimal it is the 16711680 read back from the database below.
        QCOMPARE(types->FieldByName(QStringLiteral("BarvaFont")).AsInteger(), 0xFF0000);
        QCOMPARE(type->LabelUkazka->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        type->postCurrentRecord();
        QCOMPARE(f.text(QStringLiteral("SELECT BarvaFont FROM TypDennihoJidla WHERE Kod = 'OB'")),
            QStringLiteral("16711680"));
        type->hide();
    }

    void typeListDrawsColourCells()
    {
        Fixture f;
        OPEN_OR_SKIP(f, {});
        // Green as stored: red in the low byte, then green, then blue.
        f.data().Execute(QStringLiteral("UPDATE TypDennihoJidla SET BarvaPozadi = 65280, BarvaFont = 65280"));
        // Created after the update, so its first query already has the new colours.
        auto list = browser<TCSB_TypDennihoJidla>(f);
        list->resize(900, 400);
        list->show();
        // The pixels can be read only once the grid has been painted.
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));
        TDBGrid* grid = list->DBGrid;
        TColumn* column = grid->Columns().FindColumn(QStringLiteral("BarvaPozadi"));
        QVERIFY(column);
        // Translates the column into the section number the model uses; a negative number would
        // mean that it is not in the grid.
        const int section = grid->gridModel().sectionOf(column);
        QVERIFY(section >= 0);
        // The column may lie outside the window. Only the visible part is grabbed, so the cell is
        // scrolled in before its rectangle is taken.
        grid->scrollTo(grid->gridModel().index(1, section));
        const QRect cell = grid->visualRect(grid->gridModel().index(1, section));
        const QImage image = grid->viewport()->grab().toImage();
        // The point 4 to the right and 2 down is inside the coloured area. The corner must have
        // another colour, so the fill leaves a margin and does not cover the whole cell.
        QCOMPARE(QColor(image.pixel(cell.topLeft() + QPoint(4, 2))), QColor(0, 255, 0));
        QVERIFY(QColor(image.pixel(cell.topLeft())) != QColor(0, 255, 0));
        list->hide();
    }

    // Follows one form through the life of an icon: read, unreadable, refused, stored, deleted and
    // failed. The steps build on each other, as each leaves the record or the column in the state
    // the next one expects.
    void icon()
    {
        Fixture f;
        OPEN_OR_SKIP(f, {});
        FakeSecurity* security = f.fakeSecurity();
        QTemporaryDir dir;
        auto types = f.query(QStringLiteral("SELECT * FROM TypDennihoJidla ORDER BY Poradi"));
        auto type = form<TForm_TypDennihoJidla>(f, types.get());
        f.data().Execute(
            QStringLiteral("UPDATE TypDennihoJidla SET ikona = ? WHERE Kod = 'PO'"), { bitmapBytes(Qt::red) });
        f.data().Execute(
            QStringLiteral("UPDATE TypDennihoJidla SET ikona = ? WHERE Kod = 'VE'"), { QByteArray("no picture here") });
        // The icons were written past the dataset, which was opened earlier and would still hold
        // the old rows.
        types->Requery();
        QVERIFY(types->Locate(QStringLiteral("Kod"), QStringLiteral("PO")));
        type->show();
        QVERIFY(!type->ImageIkona->Picture().isEmpty());
        // The pixel's colour proves that the picture was decoded.
        QCOMPARE(type->ImageIkona->Picture().image().pixelColor(1, 1), QColor(Qt::red));

        // Bytes that are no picture: the message with its reason, no picture, and the form still posts.
        QVERIFY(types->Locate(QStringLiteral("Kod"), QStringLiteral("VE")));
        // Just one message so far, caused by moving to VE; showing PO added none.
        QCOMPARE(f.dialogs->messages.size(), 1);
        const QString text = f.dialogs->messages.last().text;
        const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r?\n")));
        QVERIFY2(lines.size() == 2, qPrintable(text));
        QCOMPARE(lines.at(0), QStringLiteral("Chyba při načítání ikony z databáze."));
        QVERIFY(!lines.at(1).isEmpty());
        QVERIFY(type->ImageIkona->Picture().isEmpty());
        // Changes another field only, to show that an unreadable icon does not block saving the
        // record.
        types->Edit();
        types->FieldByName(QStringLiteral("Popis")).setAsString(QStringLiteral("Večeře 2"));
        type->postCurrentRecord();
        QCOMPARE(
            f.text(QStringLiteral("SELECT Popis FROM TypDennihoJidla WHERE Kod = 'VE'")), QStringLiteral("Večeře 2"));

        // Without the field right nothing changes.
        QVERIFY(types->Locate(QStringLiteral("Kod"), QStringLiteral("OB")));
        security->refusedFieldEdit << QStringLiteral("TYPDENNIHOJIDLA.IKONA");
        // Remembers how many messages there were, because the earlier one about VE stays in the
        // list.
        const int before = f.dialogs->messages.size();
        type->A_NactiIkonu->trigger();
        type->A_SmazIkonu->trigger();
        QCOMPARE(f.messageTexts().mid(before),
            (QStringList { "Nemáte práva na editaci ikony", "Nemáte práva na editaci ikony" }));
        // The refusal comes before any file is asked for.
        QCOMPARE(f.dialogs->files.size(), 0);
        QCOMPARE(
            f.text(QStringLiteral("SELECT ikona FROM TypDennihoJidla WHERE Kod = 'OB'")), QStringLiteral("<null>"));

        // With it: a PNG is stored as a bitmap, with a description typed before.
        security->refusedFieldEdit.clear();
        // Leaves an edit open, so that loading the icon has to save the typed description as well.
        types->Edit();
        types->FieldByName(QStringLiteral("Popis")).setAsString(QStringLiteral("Oběd nový"));
        f.dialogs->answerFile(pngFile(dir, Qt::blue));
        type->A_NactiIkonu->trigger();
        QCOMPARE(
            f.text(QStringLiteral("SELECT Popis FROM TypDennihoJidla WHERE Kod = 'OB'")), QStringLiteral("Oběd nový"));
        const QByteArray stored
            = f.scalar(QStringLiteral("SELECT ikona FROM TypDennihoJidla WHERE Kod = 'OB'")).toByteArray();
        // BM are the first two bytes of a bitmap file.
        QVERIFY(stored.startsWith("BM"));
        QCOMPARE(types->State(), dsBrowse);

        type->A_SmazIkonu->trigger();
        QCOMPARE(
            f.text(QStringLiteral("SELECT ikona FROM TypDennihoJidla WHERE Kod = 'OB'")), QStringLiteral("<null>"));
        QVERIFY(type->ImageIkona->Picture().isEmpty());

        // A failing bitmap write: the message with its reason, the column as it was, the form usable.
        const int beforeFailure = f.dialogs->messages.size();
        // Simulates a failing write through a static member, which outlives this form. It is
        // emptied before the checks, as a failed check returns at once and would leave it set for
        // the next test.
        TForm_TypDennihoJidla::IconWriteFailureForTests = QStringLiteral("Zápis selhal.");
        f.dialogs->answerFile(pngFile(dir, Qt::green, QStringLiteral("b.png")));
        type->A_NactiIkonu->trigger();
        TForm_TypDennihoJidla::IconWriteFailureForTests.clear();
        QCOMPARE(f.messageTexts().mid(beforeFailure),
            QStringList { QStringLiteral("Chyba při ukládání ikony do databáze.\nZápis selhal.") });
        // NULL is what the deletion left, so the failed write changed nothing.
        QCOMPARE(
            f.text(QStringLiteral("SELECT ikona FROM TypDennihoJidla WHERE Kod = 'OB'")), QStringLiteral("<null>"));
        QCOMPARE(types->State(), dsBrowse);
        // A further edit and post shows that the failure left neither the form nor the dataset
        // stuck.
        types->Edit();
        types->FieldByName(QStringLiteral("Popis")).setAsString(QStringLiteral("Oběd 3"));
        type->postCurrentRecord();
        QCOMPARE(
            f.text(QStringLiteral("SELECT Popis FROM TypDennihoJidla WHERE Kod = 'OB'")), QStringLiteral("Oběd 3"));
        type->hide();
    }

    void photoFromTheList()
    {
        Fixture f;
        OPEN_OR_SKIP(f, seedMeals);
        // Photo 5 is on offer in the list, while no meal uses it.
        f.data().Execute(
            QStringLiteral("INSERT INTO Fotografie (id, typ, popis, foto) VALUES (5, 'BMP', 'červená', ?)"),
            { bitmapBytes(Qt::red) });
        auto meals = f.query(QStringLiteral("SELECT * FROM Jidlo"));
        auto meal = form<TForm_Jidlo>(f, meals.get());
        QVERIFY(meals->Locate(QStringLiteral("SERIAL"), 1));
        meal->show();
        // Cancelled: nothing changes.
        f.dialogs->answerDialog([](QDialog*) { return int(mrCancel); });
        // The dialog's answer is queued first, since the click does not return until the dialog is
        // closed.
        meal->B_VybratZeSeznamu->click();
        QCOMPARE(f.text(QStringLiteral("SELECT KODSERIALFOTO FROM Jidlo WHERE SERIAL = 1")), QStringLiteral("<null>"));
        QCOMPARE(meals->State(), dsBrowse);
        // Plays a user who picks photo 5. The cast also checks that the right dialog came up;
        // otherwise it cancels and the link check fails.
        f.dialogs->answerDialog([](QDialog* d) {
            auto* b = qobject_cast<TFotografieBrowser*>(d);
            if (!b || !b->mainDataSet()->Locate(QStringLiteral("id"), 5))
                return int(mrCancel);
            b->A_OKExecute();
            return int(mrOk);
        });
        meal->B_VybratZeSeznamu->click();
        // Read from the database with no post in the test, so the choice is saved at once.
        QCOMPARE(f.text(QStringLiteral("SELECT KODSERIALFOTO FROM Jidlo WHERE SERIAL = 1")), QStringLiteral("5"));
        QVERIFY(!meal->ImageFoto->Picture().isEmpty());
        // Removing the picture keeps it in the list.
        meal->B_ZrusitFotografii->click();
        QCOMPARE(f.text(QStringLiteral("SELECT KODSERIALFOTO FROM Jidlo WHERE SERIAL = 1")), QStringLiteral("<null>"));
        QCOMPARE(f.text(QStringLiteral("SELECT COUNT(*) FROM Fotografie WHERE id = 5")), QStringLiteral("1"));
        QVERIFY(meal->ImageFoto->Picture().isEmpty());
        QVERIFY(f.dialogs->messages.isEmpty());
        meal->hide();
    }

    // One refused right for each row, the table or the single field, with the message that belongs
    // to it.
    void newPhotoRights_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        QTest::newRow("table") << "FOTOGRAFIE"
                               << ""
                               << "Na editaci záznamů v tabulce: \"Fotografie\" nemáte právo!";
        QTest::newRow("field") << ""
                               << "JIDLO.KODSERIALFOTO"
                               << "Nemáte právo pro změnu fotografie jídla!";
    }
    void newPhotoRights()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, message);
        Fixture f;
        OPEN_OR_SKIP(f, seedMeals);
        FakeSecurity* security = f.fakeSecurity();
        if (!table.isEmpty())
            security->refusedTableEdit << table;
        if (!field.isEmpty())
            security->refusedFieldEdit << field;
        auto meals = f.query(QStringLiteral("SELECT * FROM Jidlo"));
        auto meal = form<TForm_Jidlo>(f, meals.get());
        QVERIFY(meals->Locate(QStringLiteral("SERIAL"), 1));
        // The form is not shown here; the button's click works all the same. The rights must be
        // tested before a file is asked for or a photo is added.
        meal->B_PridatNovou->click();
        QCOMPARE(f.messageTexts(), QStringList { message });
        QCOMPARE(f.dialogs->files.size(), 0);
        QCOMPARE(f.text(QStringLiteral("SELECT COUNT(*) FROM Fotografie")), QStringLiteral("0"));
    }

    // All four combinations of an existing picture and a refused write, because the two storing
    // paths fail separately.
    void newPhoto_data()
    {
        QTest::addColumn<bool>("hadPicture");
        QTest::addColumn<bool>("refused");
        QTest::newRow("without a picture") << false << false;
        QTest::newRow("with a picture") << true << false;
        QTest::newRow("refused, without a picture") << false << true;
        QTest::newRow("refused, with a picture") << true << true;
    }
    void newPhoto()
    {
        QFETCH(bool, hadPicture);
        QFETCH(bool, refused);
        Fixture f;
        OPEN_OR_SKIP(f, seedMeals);
        QTemporaryDir dir;
        const QByteArray old = bitmapBytes(Qt::red);
        if (hadPicture) {
            f.data().Execute(
                QStringLiteral("INSERT INTO Fotografie (id, typ, popis, foto) VALUES (5, 'BMP', 'stará', ?)"), { old });
            // A second meal on the same photo. If the form inserted a new photo in place of
            // replacing row 5, this meal would keep the old picture.
            f.data().Execute(QStringLiteral("INSERT INTO Jidlo (SERIAL, POPIS, KODSERIALFOTO) VALUES (8, 'Jiné', 5)"));
            f.data().Execute(QStringLiteral("UPDATE Jidlo SET KODSERIALFOTO = 5 WHERE SERIAL = 1"));
        }
        if (refused) {
            // The triggers come last, after row 5 is in, since they stop every insert and update
            // on Fotografie. Which of them fires depends on whether the meal has a picture.
            f.data().Execute(QStringLiteral("CREATE TRIGGER no_photo_insert BEFORE INSERT ON Fotografie BEGIN SELECT "
                                            "RAISE(ABORT, 'obrázky nelze ukládat'); END"));
            f.data().Execute(QStringLiteral("CREATE TRIGGER no_photo_update BEFORE UPDATE ON Fotografie BEGIN SELECT "
                                            "RAISE(ABORT, 'obrázky nelze ukládat'); END"));
        }
        auto meals = f.query(QStringLiteral("SELECT * FROM Jidlo"));
        auto meal = form<TForm_Jidlo>(f, meals.get());
        QVERIFY(meals->Locate(QStringLiteral("SERIAL"), 1));
        meal->show();
        f.dialogs->answerFile(pngFile(dir, Qt::blue));
        meal->B_PridatNovou->click();
        // Taken from the database, so it shows what was saved and not what the form holds.
        const QString link = f.text(QStringLiteral("SELECT KODSERIALFOTO FROM Jidlo WHERE SERIAL = 1"));
        if (refused) {
            QCOMPARE(f.dialogs->messages.size(), 1);
            // After a refusal the meal must neither lose its link nor gain one to a photo that was
            // not stored.
            QCOMPARE(link, hadPicture ? QStringLiteral("5") : QStringLiteral("<null>"));
            QCOMPARE(f.text(QStringLiteral("SELECT COUNT(*) FROM Fotografie")),
                hadPicture ? QStringLiteral("1") : QStringLiteral("0"));
            if (hadPicture)
                QCOMPARE(f.scalar(QStringLiteral("SELECT foto FROM Fotografie WHERE id = 5")).toByteArray(), old);
        } else {
            QVERIFY(f.dialogs->messages.isEmpty());
            QCOMPARE(f.text(QStringLiteral("SELECT COUNT(*) FROM Fotografie")), QStringLiteral("1"));
            const QString id = f.text(QStringLiteral("SELECT id FROM Fotografie"));
            // A replaced photo keeps id 5; a first one gets a new id, to which the meal must
            // point.
            QCOMPARE(link, hadPicture ? QStringLiteral("5") : id);
            // The meal's name becomes the photo's description, even over the earlier 'stará'.
            QCOMPARE(f.text(QStringLiteral("SELECT popis FROM Fotografie")), QStringLiteral("Guláš"));
            QVERIFY(f.scalar(QStringLiteral("SELECT foto FROM Fotografie")).toByteArray() != old);
            // A meal sharing the picture shows the new one too.
            if (hadPicture)
                QCOMPARE(
                    f.text(QStringLiteral("SELECT KODSERIALFOTO FROM Jidlo WHERE SERIAL = 8")), QStringLiteral("5"));
            QVERIFY(!meal->ImageFoto->Picture().isEmpty());
        }
        meal->hide();
    }

    void dispensingPointFlags()
    {
        Fixture f;
        OPEN_OR_SKIP(f, {});
        // The stored 2 tests a flag value that is neither on (1) nor off (0).
        f.data().Execute(QStringLiteral("INSERT INTO VydejniMisto (Kod, Popis, ZobrazitJmeno, ZobrazitPopisJidla) "
                                        "VALUES ('V1', 'Výdej 1', 2, 1)"));
        auto list = browser<TVydejniMistoBrowser>(f);
        TCustomADODataSet* ds = list->mainDataSet();
        auto point = form<TVydejniMistoFormular>(f, ds);
        point->show();
        QVERIFY(ds->Locate(QStringLiteral("Kod"), QStringLiteral("V1")));
        // The 2 is shown as unchecked, not as checked or half-checked.
        QCOMPARE(point->DBCheckBoxZobrazitJmeno->checkState(), Qt::Unchecked);
        QCOMPARE(point->DBCheckBoxZobrazitPopisJidla->checkState(), Qt::Checked);
        QCOMPARE(point->DBCheckBoxZobrazitJmeno->text(), QStringLiteral("Zobrazit jméno"));
        QCOMPARE(
            point->DBEditPocetRadku->toolTip(), QStringLiteral("Zadejte, kolik řádků bude na obrazovce zobrazeno"));
        // Each click is posted separately: the first turns the 2 into 1, the second turns that
        // into 0.
        point->DBCheckBoxZobrazitJmeno->click();
        point->postCurrentRecord();
        QCOMPARE(f.text(QStringLiteral("SELECT ZobrazitJmeno FROM VydejniMisto")), QStringLiteral("1"));
        point->DBCheckBoxZobrazitJmeno->click();
        point->postCurrentRecord();
        QCOMPARE(f.text(QStringLiteral("SELECT ZobrazitJmeno FROM VydejniMisto")), QStringLiteral("0"));
        point->hide();
        // Each browser names the record form that belongs to it; the kinds' browser is checked the
        // same way.
        QVERIFY(list->getBrowserFormClass().ClassName == QStringLiteral("TVydejniMistoFormular"));
        auto kinds = browser<TDruhJidlaBrowser>(f);
        QCOMPARE(kinds->getBrowserFormClass().ClassName, QStringLiteral("TDruhJidlaFormular"));
    }

    void mainWindowCommandsFindTheirBrowsers()
    {
        Fixture f;
        OPEN_OR_SKIP(f, {});
        for (const char* name : { "TCSB_Jidlo", "TCSB_TypDennihoJidla", "TDruhJidlaBrowser", "TVydejniMistoBrowser" }) {
            // The name is all a command has to find its window by. An unregistered one gives an
            // empty factory, and the name is printed with the failure.
            TNonModalFormFactory factory = f.registry.nonModalFormFactory(QString::fromLatin1(name));
            QVERIFY2(bool(factory), name);
            std::unique_ptr<TAbstractNonModalForm> window(factory(nullptr, f.ccf.get(), QString(), nullptr));
            QVERIFY(window);
            // The window states its name in its meta-object's class info. Comparing it catches a
            // factory registered under another window's name.
            QCOMPARE(QString::fromLatin1(
                         window->metaObject()->classInfo(window->metaObject()->indexOfClassInfo("ClassName")).value()),
                QString::fromLatin1(name));
        }
    }

    // Under a real display with MEALS_SCREENSHOT set: the meal form as a picture.
    void screenshot()
    {
        const QString path = qEnvironmentVariable("MEALS_SCREENSHOT");
        // Skipped before the fixture is built, so an ordinary run opens no database for it.
        if (path.isEmpty())
            QSKIP("MEALS_SCREENSHOT names no file");
        Fixture f;
        OPEN_OR_SKIP(f, seedMeals);
        auto list = browser<TCSB_Jidlo>(f);
        QVERIFY(list->mainDataSet()->Locate(QStringLiteral("SERIAL"), 1));
        auto meal = form<TForm_Jidlo>(f, list->mainDataSet());
        meal->show();
        // The window must be on the screen before it is grabbed.
        QVERIFY(QTest::qWaitForWindowExposed(meal.get()));
        meal->grab().save(path);
        // Puts the second picture beside the first: a.png and a_types.png. Without ".png" in the
        // path both would have the same name.
        const QString typesPath = QString(path).replace(QStringLiteral(".png"), QStringLiteral("_types.png"));
        auto types = browser<TCSB_TypDennihoJidla>(f);
        types->resize(900, 300);
        types->show();
        QVERIFY(QTest::qWaitForWindowExposed(types.get()));
        types->grab().save(typesPath);
        meal->hide();
    }
};

QTEST_MAIN(TestMeals)
#include "tst_meals.moc"
