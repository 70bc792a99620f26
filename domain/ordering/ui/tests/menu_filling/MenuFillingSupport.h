#pragma once

// What the tests of filling a menu share: the seed (meals, types, a
// template, headers of 18 to 22 March 2024), the editor in creation mode on
// J1 and the drops onto its item grid.

#include "domain/ordering/ui/tests/menu_editor/MenuEditorSupport.h"

#include "client/settings/F_SelectIntNumber.h"
#include "domain/ordering/ui/BI_JidelnicekProKopii_Jidelnicek.h"
#include "domain/ordering/ui/F_DotazNoveJidlo.h"
#include "foundation/ui/F_StringListViewer.h"

#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>

namespace menufillingtest {

// Meals: 1 OB "Svíčková na smetaně" (terminal "Svíčková", second language
// "Sirloin", 89.50); 2 without a type "Palačinky"; 3 OB "Řízek" without a
// price. Type PO starts at 10 with 3 offers and costs 30; OB is ordered
// per the seed's rules. Template 1 has OB 1 and PO 1 on Wednesdays.
inline void seedFilling(TCanteenFixture& c)
{
    c.insert(QStringLiteral("Jidlo"),
        { { "SERIAL", 1 }, { "POPIS", QStringLiteral("Svíčková na smetaně") },
            { "popisVTerminalu", QStringLiteral("Svíčková") }, { "popis_Jazyk2", QStringLiteral("Sirloin") },
            { "TYPDENNIHOJIDLA", QStringLiteral("OB") }, { "cenaJidla_A", 89.5 } });
    c.insert(QStringLiteral("Jidlo"), { { "SERIAL", 2 }, { "POPIS", QStringLiteral("Palačinky") } });
    c.insert(QStringLiteral("Jidlo"),
        { { "SERIAL", 3 }, { "POPIS", QStringLiteral("Řízek") }, { "TYPDENNIHOJIDLA", QStringLiteral("OB") } });
    c.connection()->Execute(QStringLiteral("UPDATE TypDennihoJidla SET pocatecniCisloNabidky = 10, "
                                           "pocetPolozekJidelnicku = 3, cenaJidla_A = 30 WHERE Kod = 'PO'"));
    c.insert(QStringLiteral("SablonaJidelnicku"), { { "serial", 1 }, { "popis", QStringLiteral("Středy") } });
    auto templateItem = [&](int serial, const char* type, const char* popis) {
        c.insert(QStringLiteral("PolozkaSablonyJidelnicku"),
            { { "serialSablony", 1 }, { "serial", serial }, { "cisloNabidky", 1 },
                { "typDennihoJidla", QString::fromLatin1(type) }, { "popisNabidky", QString::fromUtf8(popis) },
                { "cenaJidla_A", 40.0 }, { "objednavkyNepovoleny", 0 }, { "omezit_MaxPocetObjOsoby", 0 },
                { "denTydne_Po", 0 }, { "denTydne_Ut", 0 }, { "denTydne_St", 1 }, { "denTydne_Ct", 0 },
                { "denTydne_Pa", 0 }, { "denTydne_So", 0 }, { "denTydne_Ne", 0 } });
    };
    templateItem(1, "OB", "Guláš");
    templateItem(2, "PO", "Vývar");
    for (int d = 18; d <= 22; ++d)
        c.menu(QStringLiteral("J1"), QDate(2024, 3, d), false);
}

// The editor on 18 March 2024 with every page's browser made.
inline std::unique_ptr<TEditor> fillingEditor(Fixture& f)
{
    auto e = openEditor(f);
    if (!e)
        return e;
    for (int page : { 1, 2, 3, 0 })
        e->PageControlRezimTvorby->setCurrentIndex(page);
    return e;
}

inline QWidget* gridOf(TAbstractNestedBrowser* b)
{
    return b ? static_cast<QWidget*>(b->DBGrid) : nullptr;
}

// A drop of the browser's current row on the item grid: on a row (0 the
// first), or below the last one (-1).
inline void dropOn(TEditor& e, TAbstractNestedBrowser* from, int row)
{
    TDBGrid* g = e.DBGridPolozky;
    QPoint at(40, g->viewport()->height() - 2);
    if (row >= 0)
        at = g->visualRect(g->model()->index(row, 0)).center();
    e.DBGridPolozkyDragDrop(gridOf(from), at);
}

inline void choose(TAbstractNestedBrowser* b, const QString& field, const QVariant& value)
{
    QVERIFY(b && b->mainDataSet()->Active());
    QVERIFY2(b->mainDataSet()->Locate(field, value), qPrintable(value.toString()));
}

// The overwrite question answered: 1 insert, 2 overwrite, 0 Storno; with
// "Příště se již neptat" when told. preselected gets what it showed.
inline void answerQuestion(Fixture& f, int answer, bool dontAsk = false, int* preselected = nullptr)
{
    f.dialogs->answerDialog([=](QDialog* d) {
        auto* q = qobject_cast<TDotazNoveJidloFormular*>(d);
        if (!q)
            return int(mrNone);
        if (preselected)
            *preselected = q->RB_Prepsat->isChecked() ? 2 : 1;
        if (answer == 0)
            return int(mrCancel);
        (answer == 2 ? q->RB_Prepsat : q->RB_VlozitNovou)->setChecked(true);
        q->CB_PristeSeNeptat->setChecked(dontAsk);
        return int(mrOk);
    });
}

inline int setting8(Fixture& f)
{
    return f.module->settings->getInteger(8);
}

// The day's items: "type number description/terminal/language 2 price".
inline QString dayItems(Fixture& f, int d)
{
    return f.text(QStringLiteral("SELECT GROUP_CONCAT(x, ' | ') FROM (SELECT TypDennihoJidla || ' ' || CisloNabidky "
                                 "|| ' ' || IFNULL(PopisNabidky, '-') || '/' || IFNULL(popisNabidkyVTerminalu, '-') || "
                                 "'/' || IFNULL(popisNabidky_Jazyk2, '-') || ' ' || IFNULL(cenaJidla_A, '-') AS x FROM "
                                 "PolozkaJidelnicku WHERE Refekta = 'J1' AND Den = '2024-03-%1 00:00:00' ORDER BY "
                                 "TypDennihoJidla DESC, CisloNabidky)")
                      .arg(d));
}

} // namespace menufillingtest

using namespace menufillingtest;
