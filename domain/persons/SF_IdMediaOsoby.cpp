/*
 * Lets the user give ID cards to a working relation and take them back: the left list shows rows
 * of Karta free on one day, the right list the assignments stored in PrirazeniKarty. The move
 * overrides end in assign or remove, which ask the user, check the table right, write through
 * AddIDMedium or RemoveIDMedium and then call RefreshDataSets. The day filter shapes the left list
 * alone; the start of a new assignment comes from assignmentStart. Missing application settings
 * count as the stricter case: one open medium per relation, one code per card and a question
 * before a move.
 */
#include "domain/persons/SF_IdMediaOsoby.h"

#include "client/mainDM.h"
#include "database/DBSecurity.h"
#include "database/DBStructure.h"
#include "domain/persons/SB_IdMediaOsoby_Prirazene.h"
#include "domain/persons/U_PrirazeniIDMedia.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/ui/GMessags.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBGrids.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace {

const QString kTable = QStringLiteral("PrirazeniKarty");

// Null when the main data module is absent, of another class or without settings, so callers test
// the result. The module keeps ownership of the settings.
const TRefektaApplicationSettings* settings()
{
    const auto* dm = dynamic_cast<TMainDataModule*>(MainDataModule());
    return dm ? dm->settings.get() : nullptr;
}

QString tableTitle()
{
    TAbstractDataModule* dm = MainDataModule();
    return dm && dm->structure ? dm->structure->getTableTitle(kTable) : kTable;
}

// A null date becomes 0. AssignmentOverlaps reads a 0 end as still open, and AddIDMedium turns a 0
// start into today.
TDateTime fieldDate(const TField& f)
{
    return f.IsNull() ? 0 : f.AsDateTime();
}

} // namespace

TSForm_IdMediaOsoby::TSForm_IdMediaOsoby(
    QWidget* AOwner, TGConfigurationContainer* _ccf, TDataSource* AMasterDataSource)
    : TAbstractShiftForm(AOwner, _ccf, AMasterDataSource)
{
    P_Nevybrane->setText(QStringLiteral("Volná ID média"));
    P_Vybrane->setText(QStringLiteral("Přiřazená ID média"));
    B_MoveAllLeft->hide();
    B_MoveAllRight->hide();
    // Hiding a button leaves its action usable from elsewhere, so the actions are disabled as
    // well.
    A_MoveAllLeft->setEnabled(false);
    A_MoveAllRight->setEnabled(false);

    FilterPanel = new QFrame(LeftPanel);
    FilterPanel->setObjectName(QStringLiteral("FilterPanel"));
    auto* row = new QHBoxLayout(FilterPanel);
    row->setContentsMargins(2, 2, 2, 2);
    row->addWidget(new QLabel(QStringLiteral("K datu"), FilterPanel));
    CB_Dnes = new QCheckBox(QStringLiteral("Dnes"), FilterPanel);
    CB_Dnes->setObjectName(QStringLiteral("CB_Dnes"));
    CB_Dnes->setChecked(true);
    DTP_KDatu = new TDateTimePicker(FilterPanel);
    DTP_KDatu->setObjectName(QStringLiteral("DTP_KDatu"));
    // The saved day is loaded before the signals are connected, so loading it neither writes the
    // setting back nor filters the list. The picker starts disabled because "Dnes" starts checked,
    // whatever day was saved.
    DTP_KDatu->setDate(DateOf(ccf ? ccf->currentGetDateTimeDefault(QStringLiteral("Filtr_KDatu"), Date()) : Date()));
    DTP_KDatu->setEnabled(false);
    row->addWidget(CB_Dnes);
    row->addWidget(DTP_KDatu);
    row->addStretch(1);
    if (auto* layout = qobject_cast<QVBoxLayout*>(LeftPanel->layout()))
        layout->insertWidget(1, FilterPanel);
    connect(CB_Dnes, &QCheckBox::clicked, this, [this] { CB_DnesClick(); });
    connect(DTP_KDatu, &TDateTimePicker::dateChanged, this, [this] { DTP_KDatuChange(); });

    m_free = std::make_unique<TADOQuery>(QStringLiteral("Q_Volne"));
    Q_Volne = m_free.get();
    if (TAbstractDataModule* dm = MainDataModule()) {
        Q_Volne->setConnection(dm->Connection.get());
        Q_Volne->SQL().setText(QStringLiteral("select * from Karta"));
        // The labels and the Kod handler below are attached to field objects, so the fields have
        // to be created first; a field that FindField does not return is skipped.
        dm->createPersistentFields(*Q_Volne, false);
    }
    const struct {
        const char* field;
        const char* label;
    } labels[] = { { "OznaceniMedia", "Označení média" }, { "DatumPorizeni", "Pořízeno" }, { "Kod", "Kód" },
        { "Kod2", "Kód 2" }, { "DatumVyrazeni", "Vyřazeno" }, { "sablona", "Šablona" }, { "Blokovana", "Blokována" },
        { "ZalohaNaKartu", "Záloha na kartu" } };
    for (const auto& l : labels)
        if (TField* f = Q_Volne->FindField(QString::fromUtf8(l.field)))
            f->setDisplayLabel(QString::fromUtf8(l.label));
    if (TField* kod = Q_Volne->FindField(QStringLiteral("Kod")))
        kod->OnChange = [this](TField&) { Q_VolneKodChange(); };
    LeftDataSource->setDataSet(Q_Volne);
}

TSForm_IdMediaOsoby::~TSForm_IdMediaOsoby()
{
    // m_free is destroyed right after this body and before the base class, so the query is closed
    // while the form's own members still stand.
    if (Q_Volne)
        Q_Volne->Close();
}

TShiftBrowserClass TSForm_IdMediaOsoby::getRightBrowserClass()
{
    return TShiftBrowserClass::of<TPrideleneMediaOsobyBrowser>();
}

TBrowserFormClass TSForm_IdMediaOsoby::getLeftBrowserExtraData()
{
    return RegisteredBrowserFormClass(QStringLiteral("TForm_Karta"));
}

TBrowserFormClass TSForm_IdMediaOsoby::getRightBrowserExtraData()
{
    return RegisteredBrowserFormClass(QStringLiteral("TForm_PrirazeneIDMedium"));
}

TAbstractNestedShiftBrowser* TSForm_IdMediaOsoby::createLeftBrowser()
{
    TAbstractNestedShiftBrowser* browser = TAbstractShiftForm::createLeftBrowser();
    TDBGrid* grid = browser->DBGrid;
    grid->setReadOnly(true);
    // assign reads just the current row of this list, so the grid selects a whole row and never
    // several.
    grid->setOptions((grid->Options() | dgRowSelect | dgAlwaysShowSelection) & ~TDBGridOptions(dgMultiSelect));
    const TRefektaApplicationSettings* s = settings();
    if (!s || !s->pouzivat2KodyIDMedia()) {
        TDBGridColumns& columns = grid->Columns();
        // Runs from the last column to the first, because a deletion moves the later columns down
        // by one and a forward loop would skip the next one.
        for (int i = columns.Count() - 1; i >= 0; --i)
            if (columns[i]->FieldName().compare(QLatin1String("kod2"), Qt::CaseInsensitive) == 0)
                columns.Delete(i);
    }
    return browser;
}

TDateTime TSForm_IdMediaOsoby::filterDay() const
{
    // The picker keeps its day while "Dnes" is checked, but that day is then ignored.
    return CB_Dnes->isChecked() ? Date() : EncodeDateTime(DTP_KDatu->date());
}

void TSForm_IdMediaOsoby::getLeftStaticFilter(QString& filter)
{
    TAbstractDataModule* dm = MainDataModule();
    if (!dm) {
        filter.clear();
        return;
    }
    // The limits are strict on the side of D. With D the 10th, a card held from the 5th to the
    // 10th is listed, since a return on D frees it; one held from the 5th to the 11th is not, and
    // neither is one whose DatumVyrazeni is the 10th. One arg call fills every %1 with the same
    // day.
    const QString D = dm->dateTimeToSQLConst(filterDay(), false);
    // Free at D: in use, not blocked, and held by nobody on that day; a
    // card assigned only after D is free at D.
    filter = QStringLiteral("((Karta.DatumVyrazeni is null) or (Karta.DatumVyrazeni > %1)) and "
                            "((Karta.Blokovana = 0) or (Karta.Blokovana is null)) and "
                            "(not exists (select P.KodKarty from PrirazeniKarty P where (P.KodKarty = Karta.Kod) and "
                            "(P.DatumPrideleni <= %1) and ((P.DatumVraceni is null) or (P.DatumVraceni > %1))))")
                 .arg(D);
}

void TSForm_IdMediaOsoby::CB_DnesClick()
{
    DTP_KDatu->setEnabled(!CB_Dnes->isChecked());
    ApplyLeftStaticFilter();
}

void TSForm_IdMediaOsoby::DTP_KDatuChange()
{
    // Stored under the same name, and with the same default of today, as the constructor uses to
    // read it.
    if (ccf)
        ccf->currentSetDateTimeDefault(QStringLiteral("Filtr_KDatu"), EncodeDateTime(DTP_KDatu->date()), Date());
    ApplyLeftStaticFilter();
}

// Without the second code the Kod2 column is removed from the grid in createLeftBrowser, so Kod2
// is kept equal to Kod here. With two codes in use, Kod2 is left as it was entered.
void TSForm_IdMediaOsoby::Q_VolneKodChange()
{
    const TRefektaApplicationSettings* s = settings();
    if (s && s->pouzivat2KodyIDMedia())
        return;
    if (TField* kod2 = Q_Volne->FindField(QStringLiteral("Kod2")))
        kod2->setAsString(Q_Volne->FieldByName(QStringLiteral("Kod")).AsString());
}

// With today the 20th, an entry date of the 1st and the card last returned on the 10th, a relation
// with an empty right list gets the 10th, because the return day is later than the entry. If the
// right list already has a row, the result is the 20th. A null entry date gives 0, which the
// card's latest return may still raise.
TDateTime TSForm_IdMediaOsoby::assignmentStart(const QString& KodKarty) const
{
    TDateTime start = Date();
    TCustomADODataSet* right = RightBrowser ? RightBrowser->mainDataSet() : nullptr;
    TCustomADODataSet* relation = MasterDataSource ? MasterDataSource->DataSet() : nullptr;
    if ((!right || !right->Active() || right->IsEmpty()) && relation)
        start = fieldDate(relation->FieldByName(QStringLiteral("DatumNastupu")));
    // A recycled card is free from its latest return day on.
    if (TAbstractDataModule* dm = MainDataModule())
        start = std::max(start, LatestReturnOfCard(*dm->Connection, KodKarty));
    return start;
}

void TSForm_IdMediaOsoby::moveRecordLeft()
{
    remove();
}

void TSForm_IdMediaOsoby::moveRecordRight()
{
    assign();
}

void TSForm_IdMediaOsoby::MoveSelectedRecordsLeft()
{
    try {
        remove();
    } catch (...) {
        // A refused or failed move may leave the lists out of step with the table, so they are
        // reloaded before the exception goes on to the caller.
        RefreshDataSets();
        throw;
    }
}

void TSForm_IdMediaOsoby::MoveSelectedRecordsRight()
{
    try {
        assign();
    } catch (...) {
        RefreshDataSets();
        throw;
    }
}

void TSForm_IdMediaOsoby::assign()
{
    // Pending changes in the right list are posted first, because the checks below read the table
    // and not the grid.
    if (RightBrowser)
        RightBrowser->postCurrentRecord();
    TAbstractDataModule* dm = MainDataModule();
    TCustomADODataSet* relation = MasterDataSource ? MasterDataSource->DataSet() : nullptr;
    if (!dm || !relation || !relation->Active() || relation->IsEmpty())
        return;
    const QString RC = relation->FieldByName(QStringLiteral("RC")).AsString();
    const QString OsobniCislo = relation->FieldByName(QStringLiteral("OsobniCislo")).AsString();
    const TDateTime DatumNastupu = fieldDate(relation->FieldByName(QStringLiteral("DatumNastupu")));
    const TRefektaApplicationSettings* s = settings();
    // Asks the table for an open row of this relation, whatever card it names. A row with a return
    // date does not block, so a returned medium can be followed by a new one.
    if (!s || !s->povolitZamestnanciViceIDMedii()) {
        TADOQuery q;
        q.setConnection(dm->Connection.get());
        q.SQL().setText(QStringLiteral("select KodKarty from PrirazeniKarty where RC = :RC and OsobniCislo = "
                                       ":OsobniCislo and DatumNastupu = :DatumNastupu and DatumVraceni is null"));
        q.Parameters().ParamByName(QStringLiteral("RC")).Value = RC;
        q.Parameters().ParamByName(QStringLiteral("OsobniCislo")).Value = OsobniCislo;
        TParameter& dn = q.Parameters().ParamByName(QStringLiteral("DatumNastupu"));
        // The entry date is bound as a plain date without its time of day, to match the day that
        // assignmentValues stores.
        dn.DataType = ftDate;
        dn.Value = DateOf(DatumNastupu);
        q.Open();
        if (!q.IsEmpty()) {
            InfoMsg(QStringLiteral("Nelze přiřadit identifikační médium, dokuď je platné jiné přiřazení!"));
            return;
        }
    }
    if ((!s || s->PotvrzovatPresunMeziSeznamy()) && !QuestMsg(QStringLiteral("Přiřadit vybrané ID médium osobě?")))
        return;
    if (dm->security && !dm->security->getRightTableInsert(kTable))
        throw Exception(
            Format(QStringLiteral("Na vkládání nových záznamů do tabulky: \"%s\" nemáte právo!"), { tableTitle() }));
    TCustomADODataSet* free = LeftBrowser ? LeftBrowser->mainDataSet() : nullptr;
    if (free && free->Active() && !free->IsEmpty()) {
        const QString card = free->FieldByName(QStringLiteral("Kod")).AsString();
        // The start is passed with 0 as excluded start and 0 as end: no row is left out, and the
        // period is open. With a start on the 10th, a card already assigned from the 12th can
        // stand in the free list, but its start lies after ours, so the move is refused here.
        const TDateTime start = assignmentStart(card);
        // The free list looks at one day; the assignment may reach back
        // over days on which another diner held the card.
        if (CardAssignmentOverlaps(*dm->Connection, card, RC, OsobniCislo, DatumNastupu, 0, start, 0))
            throw Exception(kOverlapMessage);
        AddIDMedium(RC, OsobniCislo, DatumNastupu, card, start);
    }
    // Reached after a database error too, since AddIDMedium shows that error and does not raise
    // it.
    RefreshDataSets();
}

void TSForm_IdMediaOsoby::remove()
{
    const TRefektaApplicationSettings* s = settings();
    if ((!s || s->PotvrzovatPresunMeziSeznamy()) && !QuestMsg(QStringLiteral("Odebrat vybrané ID médium osobě?")))
        return;
    TAbstractDataModule* dm = MainDataModule();
    if (dm && dm->security && !dm->security->getRightTableDelete(kTable))
        throw Exception(Format(QStringLiteral("Na rušení záznamů v tabulce: \"%s\" nemáte právo!"), { tableTitle() }));
    TCustomADODataSet* right = RightBrowser ? RightBrowser->mainDataSet() : nullptr;
    // The key is taken from the row itself and not from the master relation, because the right
    // list can show media of the person's other relations. DatumPrideleni belongs to the key, as
    // one relation can hold the same card in several separate periods.
    if (right && right->Active() && !right->IsEmpty())
        RemoveIDMedium(right->FieldByName(QStringLiteral("RC")).AsString(),
            right->FieldByName(QStringLiteral("OsobniCislo")).AsString(),
            fieldDate(right->FieldByName(QStringLiteral("DatumNastupu"))),
            right->FieldByName(QStringLiteral("KodKarty")).AsString(),
            fieldDate(right->FieldByName(QStringLiteral("DatumPrideleni"))));
    RefreshDataSets();
}
