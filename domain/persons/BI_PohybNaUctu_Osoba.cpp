/*
 * Shows the account movements of one working relation, with three totals below the grid: all
 * movements, subsidies, and consumption with orders. The totals are separate SQL queries built
 * from one template, bound to the same working relation and date range as the grid. Filtering or
 * refreshing runs the base class step first and then reopens the totals, whose AfterOpen handlers
 * rewrite the labels. The movement type is shown through a lookup field fed by its own list query.
 */
#include "domain/persons/BI_PohybNaUctu_Osoba.h"

#include "domain/persons/F_PohybNaUctu.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

// Both arguments are pasted into the statement as text and not bound as parameters, so they must
// be valid SQL fragments fixed in the code. For example, types "1, 2, 3" adds AND (TypPohybu IN
// (1, 2, 3)), while an empty string leaves movements of every type in the sum.
QString totalsSQL(const QString& select, const QString& types)
{
    QString sql = QStringLiteral("SELECT %1 FROM PohybNaUctu WHERE (RC = :RC) AND (OsobniCislo = :OsobniCislo) AND "
                                 "(DatumNastupu = :DatumNastupu) AND ((:filtrovatDatum = 0) OR ((DatumCasPohybu >= "
                                 ":datumOd) AND (DatumCasPohybu < :datumDo)))")
                      .arg(select);
    if (!types.isEmpty())
        sql += QStringLiteral(" AND (TypPohybu IN (%1))").arg(types);
    return sql;
}

double valueOf(const TADOQuery* q, int column)
{
    // SUM over no rows still returns one row, holding NULL, so the test for an empty result is not
    // enough and the field itself is checked too.
    if (!q || !q->Active() || q->IsEmpty() || q->Fields()[column]->IsNull())
        return 0;
    return q->Fields()[column]->AsFloat();
}

// The amount and, when the count is not zero, the count in parentheses.
QString amountWithCount(double amount, double count)
{
    QString text = PersonDetailAmountText(amount);
    // Comparing with exact zero works because valueOf() returns a plain 0 for a missing value. A
    // count of 3 adds " (3)" to the amount.
    if (count != 0)
        text += QStringLiteral(" (") + FloatToStr(count) + QLatin1Char(')');
    return text;
}

} // namespace

TCSBI_PohybNaUctu_Osoba::TCSBI_PohybNaUctu_Osoba(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TPersonDetailBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(QStringLiteral("Pohyby na účtu"));
    DateRange = new TPersonDetailDateRange(PanelFastFilter, fastFilterLayout(), false);
    DateRange->onChange = [this] { activateCurrentFilter(); };
    fastFilterLayout()->addStretch();

    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, TotalsPanel);
        l->setObjectName(QString::fromLatin1(name));
        totalsLayout()->addWidget(l);
        return l;
    };
    L_Celkem = label("L_Celkem", QStringLiteral("Celkem"));
    L_CelkemHodnota = label("L_CelkemHodnota", QString());
    L_Dotace = label("L_Dotace", QStringLiteral("Dotace"));
    L_DotaceHodnota = label("L_DotaceHodnota", QString());
    L_OdberyAObjednavky = label("L_OdberyAObjednavky", QStringLiteral("Odběry a objednávky"));
    L_OdberyAObjednavkyHodnota = label("L_OdberyAObjednavkyHodnota", QString());
    totalsLayout()->addStretch();
    TotalsPanel->setVisible(true);

    // The list of types must exist before createDataSetFields() runs, which hands it to the lookup
    // field.
    Q_TypPohybu = newListQuery(QStringLiteral("Q_TypPohybu"), QStringLiteral("SELECT kod, popis FROM TypPohybu"));
    Q_Celkem = newDetailQuery(QStringLiteral("Q_Celkem"), totalsSQL(QStringLiteral("SUM(Castka) AS Castka"), {}));
    // The column order matters: showTotals() reads the amount from column 0 and the count from
    // column 1. For subsidies the count is the sum of Mnozstvi, whereas the consumption query
    // below counts rows.
    Q_Dotace = newDetailQuery(QStringLiteral("Q_Dotace"),
        totalsSQL(QStringLiteral("SUM(Castka) AS Castka, SUM(Mnozstvi) AS Pocet"), QStringLiteral("11")));
    Q_OdberyAObjednavky = newDetailQuery(QStringLiteral("Q_OdberyAObjednavky"),
        totalsSQL(QStringLiteral("SUM(Castka) AS Castka, COUNT(*) AS Pocet"), QStringLiteral("1, 2, 3")));
    // Each opening rewrites all three labels, so the order in which the queries open doesn't
    // matter once the last one is open.
    for (TADOQuery* q : { Q_Celkem.get(), Q_Dotace.get(), Q_OdberyAObjednavky.get() })
        q->AfterOpen = [this](TCustomADODataSet&) { showTotals(); };
}

TCSBI_PohybNaUctu_Osoba::~TCSBI_PohybNaUctu_Osoba()
{
    TWaitCursor hourglass;
    DateRange->storeDates();
    DateRange->closeLists();
    for (TADOQuery* q : { Q_Celkem.get(), Q_Dotace.get(), Q_OdberyAObjednavky.get() }) {
        // The handler goes first because it captures this; then the query is closed and detached
        // while the rest of the object still exists.
        q->AfterOpen = nullptr;
        q->Close();
        q->setDataSource(nullptr);
    }
}

QString TCSBI_PohybNaUctu_Osoba::browserSQL()
{
    // Osoba is joined by RC just to add the person's names to each movement. The date range is
    // missing here because getStaticFilter() adds it.
    return QStringLiteral("SELECT PohybNaUctu.*, Osoba.jmeno, Osoba.prijmeni, Osoba.titul FROM PohybNaUctu, Osoba\n"
                          "WHERE (Osoba.RC = PohybNaUctu.RC) AND (PohybNaUctu.RC = :RC) AND (PohybNaUctu.OsobniCislo "
                          "= :OsobniCislo) AND (PohybNaUctu.DatumNastupu = :DatumNastupu)");
}

TBrowserFormClass TCSBI_PohybNaUctu_Osoba::getBrowserFormClass()
{
    return TBrowserFormClass::of<TForm_PohybNaUctu>();
}

QString TCSBI_PohybNaUctu_Osoba::getBrowserClassNameForReports()
{
    return QStringLiteral("TCSB_PohybNaUctu");
}

void TCSBI_PohybNaUctu_Osoba::initializeBrowser()
{
    // The base class goes first, since the lines after it work with the configuration and the
    // browser's data set.
    TPersonDetailBrowser::initializeBrowser();
    DateRange->initialize(ccf);
    // The record form writes the movement only, not the person's names.
    getBrowserDataSet()->setUniqueTable(QStringLiteral("PohybNaUctu"));
}

void TCSBI_PohybNaUctu_Osoba::createDataSetFields()
{
    TPersonDetailBrowser::createDataSetFields();
    TCustomADODataSet* ds = mainDataSet();
    // The check keeps a second call from adding the lookup field twice. The field stores nothing
    // itself: the row's TypPohybu is looked up in kod, and the matching popis is shown.
    if (!ds->FindField(QStringLiteral("TypPohybuLook"))) {
        TField& look = ds->AddField(QStringLiteral("TypPohybuLook"), ftString, 40, fkLookup);
        look.KeyFields = QStringLiteral("TypPohybu");
        look.LookupDataSet = Q_TypPohybu;
        look.LookupKeyFields = QStringLiteral("kod");
        look.LookupResultField = QStringLiteral("popis");
    }
    // Where an entry has a third value, it is the display format, as with the date and the amount.
    setFieldLabels({ { "ID", "ID záznamu" }, { "DatumCasPohybu", "Datum čas pohybu", "dd/mm/yyyy hh:mm" },
        { "TypPohybuLook", "Typ pohybu" }, { "Castka", "Částka", ",0.00" }, { "Mnozstvi", "Množství" },
        { "PopisPohybu", "Popis pohybu" }, { "IDObjednavky", "ID objednávky" },
        { "IDPuvodnihoOdberu", "ID původního odběru" } });
}

void TCSBI_PohybNaUctu_Osoba::createDBGridColumns()
{
    // The column list is set before the base class method runs, so that it is already in place
    // there.
    setGridColumns({ QStringLiteral("ID"), QStringLiteral("DatumCasPohybu"), QStringLiteral("TypPohybuLook"),
        QStringLiteral("Castka"), QStringLiteral("Mnozstvi"), QStringLiteral("PopisPohybu"),
        QStringLiteral("IDObjednavky"), QStringLiteral("IDPuvodnihoOdberu") });
    TPersonDetailBrowser::createDBGridColumns();
}

QString TCSBI_PohybNaUctu_Osoba::getStaticFilter()
{
    return conjunctionOfWhereParts({ DateRange->condition(QStringLiteral("PohybNaUctu.datumCasPohybu")) });
}

void TCSBI_PohybNaUctu_Osoba::loadDefaultRowSettings()
{
    const TColor colours[] = { RGBColor(0xF9, 0xFC, 0xE4), RGBColor(0xD5, 0xE1, 0xEE), RGBColor(0xEF, 0xDC, 0xD1),
        RGBColor(0xE2, 0xF3, 0xE2) };
    TDBGridRowSettingsArray rules;
    for (int i = 0; i < 4; ++i) {
        TDBGridRowSettingsRec r;
        r.description = QString::number(i + 1);
        r.backgroundcolor = colours[i];
        r.conditiontype = rctFORMULA;
        // The formula amounts to the remainder of the day divided by 5, giving movements of
        // neighbouring days different colours. For day 7, 7 / 5 = 1.4, the fraction 0.4 times 5 is
        // 2, and the second rule applies. Rounding removes the small error of the division,
        // without which the equality could fail. Days divisible by 5 give 0 and match none of the
        // four rules.
        r.formulastr = QStringLiteral("ZAOKROUHLIT(5 *  DESETINNACAST(DEN(DatumCasPohybu) / 5); 0) = %1").arg(i + 1);
        rules.push_back(r);
    }
    rowSettings->LoadSettingsFromArray(rules);
}

void TCSBI_PohybNaUctu_Osoba::activateCurrentFilter()
{
    TPersonDetailBrowser::activateCurrentFilter();
    // The totals are queries of their own, so they are reopened after the grid has taken over the
    // new filter.
    reopenTotals();
}

void TCSBI_PohybNaUctu_Osoba::refreshDataSet(bool restoreRecPosition)
{
    TPersonDetailBrowser::refreshDataSet(restoreRecPosition);
    reopenTotals();
}

QString TCSBI_PohybNaUctu_Osoba::celkemText() const
{
    return L_CelkemHodnota->text();
}

QString TCSBI_PohybNaUctu_Osoba::dotaceText() const
{
    return L_DotaceHodnota->text();
}

QString TCSBI_PohybNaUctu_Osoba::odberyAObjednavkyText() const
{
    return L_OdberyAObjednavkyHodnota->text();
}

void TCSBI_PohybNaUctu_Osoba::reopenTotals()
{
    // The qualified name reaches the base class method, which this method of the same name hides.
    for (TADOQuery* q : { Q_Celkem.get(), Q_Dotace.get(), Q_OdberyAObjednavky.get() })
        TPersonDetailBrowser::reopenTotals(*q, DateRange);
}

void TCSBI_PohybNaUctu_Osoba::showTotals()
{
    L_CelkemHodnota->setText(PersonDetailAmountText(valueOf(Q_Celkem.get(), 0)));
    // The same query is read twice, column 0 for the amount and column 1 for the count; a closed
    // or empty query gives zeros, and then no parentheses appear.
    L_DotaceHodnota->setText(amountWithCount(valueOf(Q_Dotace.get(), 0), valueOf(Q_Dotace.get(), 1)));
    L_OdberyAObjednavkyHodnota->setText(
        amountWithCount(valueOf(Q_OdberyAObjednavky.get(), 0), valueOf(Q_OdberyAObjednavky.get(), 1)));
}
