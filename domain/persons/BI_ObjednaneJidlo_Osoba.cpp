/*
 * Shows the meals ordered under one working relation and counts the orders and the dispensed ones
 * below the grid. The constructor builds the filter controls, the total labels and two count
 * queries, and initializeBrowser() then loads the saved filter settings. A change of the date
 * range or of the check box leads to activateCurrentFilter(), which refilters the grid and reopens
 * the counts. Opening a count query fires its AfterOpen handler, and that writes the labels.
 */
#include "domain/persons/BI_ObjednaneJidlo_Osoba.h"

#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>

namespace {

const QString kSkrytZrusene = QStringLiteral("F_SkrytZrusene");

// The working relation's orders of the chosen days; cancelled ones never count.
QString countSQL(bool onlyDispensed)
{
    // With :filtrovatDatum = 0 the date test is true for every row and the bounds don't matter.
    // Otherwise :datumOd is included and :datumDo is not, so a range covering a single day must
    // end on the following day. The %1 takes the extra condition for dispensed orders or nothing.
    return QStringLiteral(
        "SELECT COUNT(*) AS Pocet FROM ObjednaneJidlo INNER JOIN PolozkaJidelnicku ON "
        "(ObjednaneJidlo.IDPolozkyJidelnicku = PolozkaJidelnicku.ID) "
        "WHERE (ObjednaneJidlo.RC = :RC) AND (ObjednaneJidlo.OsobniCislo = :OsobniCislo) AND "
        "(ObjednaneJidlo.DatumNastupu = :DatumNastupu) AND (ObjednaneJidlo.DatumCasZruseni IS NULL)%1 AND "
        "((:filtrovatDatum = 0) OR ((PolozkaJidelnicku.Den >= :datumOd) AND (PolozkaJidelnicku.Den < :datumDo)))")
        .arg(onlyDispensed ? QStringLiteral(" AND (ObjednaneJidlo.DatumCasVydani IS NOT NULL)") : QString());
}

QString countText(const TADOQuery* q)
{
    // A query that is missing, closed or without rows reads as "0", so the labels can be filled at
    // any moment.
    if (!q || !q->Active() || q->IsEmpty())
        return QStringLiteral("0");
    return IntToStr(q->Fields()[0]->AsInteger());
}

} // namespace

TCSBI_ObjednaneJidlo_Osoba::TCSBI_ObjednaneJidlo_Osoba(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TPersonDetailBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(QStringLiteral("Objednávky jídel"));
    DateRange = new TPersonDetailDateRange(PanelFastFilter, fastFilterLayout(), false);
    DateRange->onChange = [this] { activateCurrentFilter(); };
    CB_SkrytZrusene = new QCheckBox(QStringLiteral("Skrýt zrušené"), PanelFastFilter);
    CB_SkrytZrusene->setObjectName(QStringLiteral("CB_SkrytZrusene"));
    fastFilterLayout()->addWidget(CB_SkrytZrusene);
    fastFilterLayout()->addStretch();
    // clicked is emitted for user clicks and not for setChecked(), so loading the saved state
    // doesn't count as a choice by the user.
    connect(CB_SkrytZrusene, &QCheckBox::clicked, this, [this] { CB_SkrytZruseneClick(); });

    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, TotalsPanel);
        l->setObjectName(QString::fromLatin1(name));
        totalsLayout()->addWidget(l);
        return l;
    };
    L_PocetObjednavek = label("L_PocetObjednavek", QStringLiteral("Počet objednávek"));
    L_PocetObjednavekHodnota = label("L_PocetObjednavekHodnota", QString());
    L_Odebrano = label("L_Odebrano", QStringLiteral("z toho odebráno"));
    L_OdebranoHodnota = label("L_OdebranoHodnota", QString());
    totalsLayout()->addStretch();
    TotalsPanel->setVisible(true);
    Q_PocetObjednavek = newDetailQuery(QStringLiteral("Q_PocetObjednavek"), countSQL(false));
    Q_PocetOdebranych = newDetailQuery(QStringLiteral("Q_PocetOdebranych"), countSQL(true));
    // Both queries share one handler that rewrites both labels; a query that is not open at that
    // moment shows as 0.
    for (TADOQuery* q : { Q_PocetObjednavek.get(), Q_PocetOdebranych.get() })
        q->AfterOpen = [this](TCustomADODataSet&) { showTotals(); };
}

TCSBI_ObjednaneJidlo_Osoba::~TCSBI_ObjednaneJidlo_Osoba()
{
    TWaitCursor hourglass;
    DateRange->storeDates();
    DateRange->closeLists();
    for (TADOQuery* q : { Q_PocetObjednavek.get(), Q_PocetOdebranych.get() }) {
        // The handler captures this and writes to labels, so it is removed before the query is
        // closed and detached from its data source.
        q->AfterOpen = nullptr;
        q->Close();
        q->setDataSource(nullptr);
    }
}

QString TCSBI_ObjednaneJidlo_Osoba::browserSQL()
{
    // Neither the dates nor the cancelled state are restricted here; getStaticFilter() supplies
    // those conditions. The inner joins leave out an order without a menu item or without a
    // Rozdeleni row, which is matched by type and code together.
    return QStringLiteral(
        "SELECT PolozkaJidelnicku.den, PolozkaJidelnicku.typDennihoJidla, PolozkaJidelnicku.cisloNabidky, "
        "PolozkaJidelnicku.popisNabidky, Rozdeleni.popis AS popisRefekty, ObjednaneJidlo.*, "
        "PolozkaJidelnicku.kodTypuRozdeleni, PolozkaJidelnicku.refekta\n"
        "FROM (ObjednaneJidlo INNER JOIN PolozkaJidelnicku ON (ObjednaneJidlo.IDPolozkyJidelnicku = "
        "PolozkaJidelnicku.ID)) INNER JOIN Rozdeleni ON ((Rozdeleni.KodTypuRozdeleni = "
        "PolozkaJidelnicku.KodTypuRozdeleni) AND (Rozdeleni.Kod = PolozkaJidelnicku.Refekta))\n"
        "WHERE (ObjednaneJidlo.RC = :RC) AND (ObjednaneJidlo.OsobniCislo = :OsobniCislo) AND "
        "(ObjednaneJidlo.DatumNastupu = :DatumNastupu)");
}

void TCSBI_ObjednaneJidlo_Osoba::initializeBrowser()
{
    TPersonDetailBrowser::initializeBrowser();
    DateRange->initialize(ccf);
    // Restoring the stored state must not look like a change, so the box emits no signals until
    // the end of this method. Without a configuration it starts unchecked.
    const QSignalBlocker quiet(CB_SkrytZrusene);
    CB_SkrytZrusene->setChecked(ccf && ccf->currentGetBooleanDefault(kSkrytZrusene, false));
}

void TCSBI_ObjednaneJidlo_Osoba::createDataSetFields()
{
    TPersonDetailBrowser::createDataSetFields();
    setFieldLabels({ { "popisRefekty", "Refekta (popis)" } });
}

QString TCSBI_ObjednaneJidlo_Osoba::getStaticFilter()
{
    // The check box affects the grid alone: the count queries leave out cancelled orders whether
    // it is checked or not.
    QStringList parts { DateRange->condition(QStringLiteral("PolozkaJidelnicku.den")) };
    if (CB_SkrytZrusene->isChecked())
        parts << QStringLiteral("ObjednaneJidlo.DatumCasZruseni IS NULL");
    return conjunctionOfWhereParts(parts);
}

void TCSBI_ObjednaneJidlo_Osoba::loadDefaultRowSettings()
{
    TDBGridRowSettingsRec cancelled;
    cancelled.backgroundcolor = RGBColor(0xEE, 0xD7, 0xCC);
    cancelled.conditiontype = rctVALUES;
    cancelled.fieldname = QStringLiteral("DatumCasZruseni");
    cancelled.values = QStringLiteral("!NULL");
    // The copy keeps the condition type and the "!NULL" value, so only the colour and the tested
    // field have to be replaced.
    TDBGridRowSettingsRec dispensed = cancelled;
    dispensed.backgroundcolor = RGBColor(0xE4, 0xF3, 0xE6);
    dispensed.fieldname = QStringLiteral("DatumCasVydani");
    rowSettings->LoadSettingsFromArray({ cancelled, dispensed });
}

void TCSBI_ObjednaneJidlo_Osoba::activateCurrentFilter()
{
    TPersonDetailBrowser::activateCurrentFilter();
    // The counts come from separate queries that the base class call does not reopen for this
    // class, so each path that reloads the grid has to reopen them as well.
    reopenTotals();
}

void TCSBI_ObjednaneJidlo_Osoba::refreshDataSet(bool restoreRecPosition)
{
    TPersonDetailBrowser::refreshDataSet(restoreRecPosition);
    reopenTotals();
}

void TCSBI_ObjednaneJidlo_Osoba::CB_SkrytZruseneClick()
{
    // The choice is stored only when there is a configuration, but the filter is applied in both
    // cases.
    if (ccf)
        ccf->currentSetBooleanDefault(kSkrytZrusene, CB_SkrytZrusene->isChecked(), false);
    activateCurrentFilter();
}

QString TCSBI_ObjednaneJidlo_Osoba::pocetObjednavekText() const
{
    return L_PocetObjednavekHodnota->text();
}

QString TCSBI_ObjednaneJidlo_Osoba::odebranoText() const
{
    return L_OdebranoHodnota->text();
}

void TCSBI_ObjednaneJidlo_Osoba::reopenTotals()
{
    // The class name is required: this method hides the base class methods of the same name, and
    // an unqualified call with arguments would not compile.
    TPersonDetailBrowser::reopenTotals(*Q_PocetObjednavek, DateRange);
    TPersonDetailBrowser::reopenTotals(*Q_PocetOdebranych, DateRange);
}

void TCSBI_ObjednaneJidlo_Osoba::showTotals()
{
    L_PocetObjednavekHodnota->setText(countText(Q_PocetObjednavek.get()));
    L_OdebranoHodnota->setText(countText(Q_PocetOdebranych.get()));
}
