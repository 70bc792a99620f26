/*
 * Lists the monthly balances of one working relation and limits them to a calendar year chosen in
 * the filter panel. initializeBrowser fills the year box from the table and preselects a year;
 * from then on getStaticFilter turns the two controls into a condition, and their handlers apply
 * the filter again. The year list and the condition take the year from yearOfObdobi, so both
 * extract it in the same way for the connected database. The accounting method is shown as text
 * through a lookup field over Q_ZpusobUctovani, whose connection also tells the database type.
 */
#include "domain/persons/BI_UcetStravnikaZaObdobi_Osoba.h"

#include "client/mainDM.h"
#include "database/DBPlatform.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>

TCSBI_UcetStravnikaZaObdobi::TCSBI_UcetStravnikaZaObdobi(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TPersonDetailBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(QStringLiteral("Měsíční salda"));
    CB_KalendarniRok = new QCheckBox(QStringLiteral("Kalendářní rok"), PanelFastFilter);
    CB_KalendarniRok->setObjectName(QStringLiteral("CB_KalendarniRok"));
    fastFilterLayout()->addWidget(CB_KalendarniRok);
    CB_Rok = new QComboBox(PanelFastFilter);
    CB_Rok->setObjectName(QStringLiteral("CB_Rok"));
    fastFilterLayout()->addWidget(CB_Rok);
    fastFilterLayout()->addStretch();
    Q_ZpusobUctovani = newListQuery(
        QStringLiteral("Q_ZpusobUctovani"), QStringLiteral("SELECT kod, popis FROM S_ZpusobUctovaniJidel"));
    connect(CB_KalendarniRok, &QCheckBox::clicked, this, [this] { CB_KalendarniRokClick(); });
    // Unlike clicked, currentIndexChanged is also emitted when code changes the index, which is
    // why fillYears blocks the signals of the box.
    connect(CB_Rok, &QComboBox::currentIndexChanged, this, [this] { CB_RokChange(); });
}

TCSBI_UcetStravnikaZaObdobi::~TCSBI_UcetStravnikaZaObdobi() = default;

QString TCSBI_UcetStravnikaZaObdobi::browserSQL()
{
    return QStringLiteral("SELECT * FROM UcetStravnikaZaObdobi\n"
                          "WHERE (rc = :RC) AND (osobniCislo = :OsobniCislo) AND (datumNastupu = :DatumNastupu)\n"
                          "ORDER BY Obdobi DESC");
}

QString TCSBI_UcetStravnikaZaObdobi::yearOfObdobi() const
{
    // With no connection the SQLite form of the expression is returned, so the method still gives
    // valid text.
    TADOConnection* c = Q_ZpusobUctovani ? Q_ZpusobUctovani->Connection() : nullptr;
    return SQLFunc_ExtractYear(c ? GetConnectedDatabaseType(*c) : cdtSQLite, QStringLiteral("obdobi"));
}

void TCSBI_UcetStravnikaZaObdobi::initializeBrowser()
{
    TPersonDetailBrowser::initializeBrowser();
    fillYears();
}

void TCSBI_UcetStravnikaZaObdobi::fillYears()
{
    // Clearing, adding items and setting the index would each emit currentIndexChanged and could
    // start the filter on a half-filled list. The blockers hold until the method returns.
    const QSignalBlocker quietYears(CB_Rok);
    const QSignalBlocker quietBox(CB_KalendarniRok);
    CB_Rok->clear();
    if (Q_ZpusobUctovani->Connection()) {
        // The years come from the whole table, not from this working relation, so a listed year
        // may have no rows here. Descending order puts the newest year at index 0. Null years are
        // skipped, as they could not become a number in getStaticFilter.
        auto q = newDetailQuery(QStringLiteral("Q_Roky"),
            QStringLiteral("SELECT DISTINCT ") + yearOfObdobi()
                + QStringLiteral(" AS Rok\nFROM UcetStravnikaZaObdobi\nORDER BY 1 DESC"));
        q->Open();
        for (q->First(); !q->Eof(); q->Next())
            if (!q->Fields()[0]->IsNull())
                CB_Rok->addItem(IntToStr(q->Fields()[0]->AsInteger()));
    }
    // The newest year is the fallback, and the year of the current period wins if it is listed.
    // With 2024, 2023 and 2022 in the box, a period starting in March 2023 selects index 1, while
    // one in 2025 is not found and leaves index 0. An empty box gives -1, which getStaticFilter
    // treats as no condition.
    int index = CB_Rok->count() > 0 ? 0 : -1;
    TMainDataModule* dm = MainDM();
    if (dm && dm->period && dm->period->loaded()) {
        const int year = QDateTimeFromDateTime(dm->period->firstDay()).date().year();
        const int found = CB_Rok->findText(IntToStr(year));
        if (found >= 0)
            index = found;
    }
    CB_Rok->setCurrentIndex(index);
    // The box starts ticked after each initialization; its state is not kept in the configuration.
    CB_KalendarniRok->setChecked(true);
}

QStringList TCSBI_UcetStravnikaZaObdobi::years() const
{
    QStringList list;
    for (int i = 0; i < CB_Rok->count(); ++i)
        list << CB_Rok->itemText(i);
    return list;
}

void TCSBI_UcetStravnikaZaObdobi::createDataSetFields()
{
    TPersonDetailBrowser::createDataSetFields();
    TCustomADODataSet* ds = mainDataSet();
    // The check lets the method run again on the same dataset without adding the lookup field
    // twice.
    if (!ds->FindField(QStringLiteral("Look_ZpusobUctovani"))) {
        TField& look = ds->AddField(QStringLiteral("Look_ZpusobUctovani"), ftString, 40, fkLookup);
        // The value of zpusobUctovani is looked up in kod and the matching popis is shown, so the
        // list select itself needs no join.
        look.KeyFields = QStringLiteral("zpusobUctovani");
        look.LookupDataSet = Q_ZpusobUctovani;
        look.LookupKeyFields = QStringLiteral("kod");
        look.LookupResultField = QStringLiteral("popis");
    }
    // Shared by the seven castka_ fields; the pocet_ fields are counts and get no format.
    const char* amount = ",#0.00";
    setFieldLabels({ { "Obdobi", "Období", "mm/yyyy" }, { "castka_Celkem", "Částka celkem", amount },
        { "castka_Dotace", "Částka dotace", amount }, { "castka_Uhradit", "Částka uhradit", amount },
        { "castka_VkladyHotove", "Částka vklady hotově", amount },
        { "castka_VyberyHotove", "Částka výběry hotově", amount },
        { "castka_SumaOperaciHotove", "Suma operací hotově", amount },
        { "castka_AktualniStav", "Částka aktuální stav", amount }, { "pocet_NarokNaDotace", "Počet nároků na dotace" },
        { "pocet_Odebrano", "Počet odebraných jídel" }, { "pocet_Dotovano", "Počet dotovaných jídel" },
        { "pocet_Nedotovano", "Počet nedotovaných jídel" }, { "Look_ZpusobUctovani", "Způsob účtování" } });
}

void TCSBI_UcetStravnikaZaObdobi::createDBGridColumns()
{
    setGridColumns({ QStringLiteral("Obdobi"), QStringLiteral("castka_Celkem"), QStringLiteral("castka_Dotace"),
        QStringLiteral("castka_Uhradit"), QStringLiteral("castka_VkladyHotove"), QStringLiteral("castka_VyberyHotove"),
        QStringLiteral("castka_SumaOperaciHotove"), QStringLiteral("castka_AktualniStav"),
        QStringLiteral("pocet_NarokNaDotace"), QStringLiteral("pocet_Odebrano"), QStringLiteral("pocet_Dotovano"),
        QStringLiteral("pocet_Nedotovano"), QStringLiteral("Look_ZpusobUctovani") });
    TPersonDetailBrowser::createDBGridColumns();
}

QString TCSBI_UcetStravnikaZaObdobi::getStaticFilter()
{
    // An unticked box or an empty year list means no condition, so all months of the working
    // relation are shown. With 2023 chosen, the result is the year expression followed by =2023,
    // in parentheses so that it can be joined with other conditions.
    if (!CB_KalendarniRok->isChecked() || CB_Rok->currentIndex() < 0)
        return {};
    bool ok = false;
    const int year = CB_Rok->currentText().toInt(&ok);
    if (!ok)
        return {};
    return QStringLiteral("(") + yearOfObdobi() + QStringLiteral("=") + QString::number(year) + QStringLiteral(")");
}

void TCSBI_UcetStravnikaZaObdobi::loadDefaultRowSettings()
{
    // Two rules colour the rows by parity. The third is picked by a formula instead and marks the
    // row whose Obdobi equals AktualniObdobi.
    TDBGridRowSettingsRec even;
    even.backgroundcolor = RGBColor(0xE1, 0xE1, 0xE1);
    even.rowtype = rrtEVEN;
    TDBGridRowSettingsRec odd;
    odd.backgroundcolor = RGBColor(0xF0, 0xF0, 0xF0);
    odd.rowtype = rrtODD;
    TDBGridRowSettingsRec current;
    current.backgroundcolor = RGBColor(0xEA, 0xE7, 0xB3);
    current.conditiontype = rctFORMULA;
    current.formulastr = QStringLiteral("Obdobi = AktualniObdobi");
    rowSettings->LoadSettingsFromArray({ even, odd, current });
}

void TCSBI_UcetStravnikaZaObdobi::CB_KalendarniRokClick()
{
    activateCurrentFilter();
}

void TCSBI_UcetStravnikaZaObdobi::CB_RokChange()
{
    // While the box is unticked the year is not part of the condition, so a new query would bring
    // back the same rows.
    if (CB_KalendarniRok->isChecked())
        activateCurrentFilter();
}
