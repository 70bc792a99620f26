/*
 * Assigns divisions of one type to a working relation, and withdraws them, as rows are moved
 * between a left and a right grid. Both queries are tied to the relation by RC, OsobniCislo and
 * DatumNastupu, while the static filters add the type. A move starts in canMoveRecords, which asks
 * and clears ErrorList; moveRecordRight or moveRecordLeft then handles one row, and
 * afterMoveRecords reports what ErrorList gathered. Dates edited in the right grid go through
 * KontrolaUpravyClenstvi before the post.
 */
#include "domain/persons/divisions/SF_RozdeleniOsoby.h"

#include "client/mainDM.h"
#include "database/DBSecurity.h"
#include "domain/persons/divisions/F_Rozdeleni.h"
#include "domain/persons/divisions/F_RozdeleniDatumy.h"
#include "domain/persons/divisions/U_ClenstviRozdeleni.h"
#include "domain/persons/divisions/U_RozdeleniUtils.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/DBGrids.h"

#include <QAction>
#include <QCheckBox>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString KeyJenPlatna = QStringLiteral("JenPlatnaRozdeleni");

TField& addField(TADOQuery* q, const char* name, TFieldType type, const QString& label, int size = 0)
{
    TField& f = q->AddField(QString::fromLatin1(name), type, size);
    f.setDisplayLabel(label);
    return f;
}

} // namespace

TSForm_RozdeleniOsoby::TSForm_RozdeleniOsoby(
    QWidget* AOwner, TGConfigurationContainer* _ccf, TDataSource* AMasterDataSource)
    : TAbstractShiftForm(AOwner, _ccf, AMasterDataSource)
{
    setWindowTitle(_(QStringLiteral("Rozdělení osoby")));
    TAbstractDataModule* dm = MainDataModule();
    TADOConnection* connection = dm ? dm->Connection.get() : nullptr;

    Q_Neprirazene = createDataSet<TADOQuery>(QStringLiteral("Q_Neprirazene"));
    Q_Neprirazene->setConnection(connection);
    // Only a membership without an end date takes a division off this list. One held until 31.12.
    // is offered again here while its row still stands on the right, so the relation can join the
    // same division a second time.
    Q_Neprirazene->SQL().setText(QStringLiteral(
        "select * from Rozdeleni\n"
        "where not exists (select * from RozdeleniOsob RO where RO.KodTypuRozdeleni = Rozdeleni.KodTypuRozdeleni and "
        "RO.Rozdeleni = Rozdeleni.Kod and RO.RC = :RC and RO.OsobniCislo = :OsobniCislo and RO.DatumNastupu = "
        ":DatumNastupu and RO.PlatnostDo is null)"));
    NastavParametryPracovnihoPomeru(Q_Neprirazene->Parameters());
    LeftDataSource->setDataSet(Q_Neprirazene);

    Q_Prirazene = createDataSet<TADOQuery>(QStringLiteral("Q_Prirazene"));
    Q_Prirazene->setConnection(connection);
    Q_Prirazene->SQL().setText(
        QStringLiteral("select Rozdeleni.Popis, RozdeleniOsob.*\n"
                       "from RozdeleniOsob\n"
                       "join Rozdeleni on Rozdeleni.KodTypuRozdeleni = RozdeleniOsob.KodTypuRozdeleni and "
                       "Rozdeleni.Kod = RozdeleniOsob.Rozdeleni\n"
                       "where RozdeleniOsob.RC = :RC and RozdeleniOsob.OsobniCislo = :OsobniCislo and "
                       "RozdeleniOsob.DatumNastupu = :DatumNastupu"));
    NastavParametryPracovnihoPomeru(Q_Prirazene->Parameters());
    // Code and description are read-only, and the key fields below are hidden as well, which
    // leaves the two validity dates as the only fields to edit.
    addField(Q_Prirazene, "Rozdeleni", ftString, _(QStringLiteral("Kód")), 30).ReadOnly = true;
    addField(Q_Prirazene, "Popis", ftString, _(QStringLiteral("Popis")), 80).ReadOnly = true;
    NastavPolePlatnosti(
        Q_Prirazene->AddField(QStringLiteral("PlatnostOd"), ftDateTime), _(QStringLiteral("Platnost od")));
    TField& platnostDo = Q_Prirazene->AddField(QStringLiteral("PlatnostDo"), ftDateTime);
    NastavPolePlatnosti(platnostDo, _(QStringLiteral("Platnost do")));
    platnostDo.OnSetText = [](TField& f, const QString& text) { NastavPlatnostDoText(f, text); };
    // moveRecordLeft and KontrolaUpravyClenstvi read these by name to identify the membership, so
    // they have to stay in the data set although the grid hides them.
    for (const char* name : { "KodTypuRozdeleni", "RC", "OsobniCislo", "DatumNastupu" }) {
        const bool date = QByteArray(name) == "DatumNastupu";
        const bool type = QByteArray(name) == "KodTypuRozdeleni";
        TField& f = Q_Prirazene->AddField(QString::fromLatin1(name),
            date       ? ftDateTime
                : type ? ftSmallint
                       : ftString,
            date || type ? 0 : 15);
        f.Visible = false;
        f.ReadOnly = true;
    }
    // The rows come from a join, so ADO has to be told after each opening that updates go to
    // RozdeleniOsob and not to Rozdeleni.
    Q_Prirazene->AfterOpen += [](TCustomADODataSet& ds) { ds.setUniqueTable(RozdeleniOsobTable); };
    // An exception raised by the check keeps the edit from being posted.
    m_beforePostHandler = Q_Prirazene->BeforePost.add([](TCustomADODataSet& ds) { KontrolaUpravyClenstvi(ds); });
    RightDataSource->setDataSet(Q_Prirazene);

    P_Nevybrane->setText(_(QStringLiteral("Není členem")));
    P_Vybrane->setText(_(QStringLiteral("Je členem")));

    CB_JenPlatnaRozdeleni = new QCheckBox(_(QStringLiteral("Jen platná rozdělení")), LeftPanel);
    CB_JenPlatnaRozdeleni->setObjectName(QStringLiteral("CB_JenPlatnaRozdeleni"));
    static_cast<QVBoxLayout*>(LeftPanel->layout())->insertWidget(1, CB_JenPlatnaRozdeleni);
    // setChecked does not emit clicked, so restoring the stored state neither rewrites the
    // configuration nor filters the list.
    CB_JenPlatnaRozdeleni->setChecked(ccf->currentGetBooleanDefault(KeyJenPlatna, true));
    boldCheckBox();
    connect(CB_JenPlatnaRozdeleni, &QCheckBox::clicked, this, [this] { CB_JenPlatnaRozdeleniClick(); });
}

TSForm_RozdeleniOsoby::~TSForm_RozdeleniOsoby()
{
    if (m_beforePostHandler >= 0)
        Q_Prirazene->BeforePost.remove(m_beforePostHandler);
}

TSForm_RozdeleniOsoby* TSForm_RozdeleniOsoby::CreateNastedShiftFormRozdeleni(
    QWidget* AOwner, TGConfigurationContainer* _ccf, int typ, QWidget* ParentWinControl, TDataSource* MasterDataSource)
{
    // The cast holds because the class passed in is this very form. TypRozdeleni is 0 until the
    // next call, which filters again any side that is already open.
    auto* form = static_cast<TSForm_RozdeleniOsoby*>(CreateNestedShiftForm(
        AOwner, _ccf, TShiftFormClass::of<TSForm_RozdeleniOsoby>(), MasterDataSource, ParentWinControl));
    form->SetTypRozdeleni(typ);
    return form;
}

void TSForm_RozdeleniOsoby::SetTypRozdeleni(int typ)
{
    TypRozdeleni = typ;
    if (Q_Neprirazene->Active())
        ApplyLeftStaticFilter();
    if (Q_Prirazene->Active())
        ApplyRightStaticFilter();
}

void TSForm_RozdeleniOsoby::CreateCustom()
{
    TAbstractShiftForm::CreateCustom();
    // The left grid is only for picking, so whole rows are selected. The right grid needs single
    // cells for editing the dates, hence no dgRowSelect there.
    LeftBrowser->DBGrid->setReadOnly(true);
    LeftBrowser->DBGrid->setOptions(LeftBrowser->DBGrid->Options() | dgRowSelect);
    LeftBrowser->A_PostCurrentRecord->setVisible(false);
    LeftBrowser->A_CancelCurrentRecord->setVisible(false);
    RightBrowser->DBGrid->setReadOnly(false);
    RightBrowser->DBGrid->setOptions((RightBrowser->DBGrid->Options() & ~dgRowSelect) | dgAlwaysShowSelection);
    RightBrowser->A_PostCurrentRecord->setVisible(true);
    RightBrowser->A_CancelCurrentRecord->setVisible(true);
    const TAbstractDataModule* dm = MainDataModule();
    const TSecurity* sec = dm ? dm->security.get() : nullptr;
    // Without a data module or a security object the rights count as granted. They are tested
    // again when a move starts.
    const bool canDelete = !sec || sec->getRightTableDelete(RozdeleniOsobTable);
    const bool canInsert = !sec || sec->getRightTableInsert(RozdeleniOsobTable);
    A_MoveLeft->setEnabled(canDelete);
    A_MoveAllLeft->setEnabled(canDelete);
    A_MoveRight->setEnabled(canInsert);
    A_MoveAllRight->setEnabled(canInsert);
}

// The cancellation date matters only while the box is checked. With a first day of 1.5., a
// division cancelled on 15.5. stays, one cancelled on 30.4. goes, and one without a cancellation
// date stays.
void TSForm_RozdeleniOsoby::getLeftStaticFilter(QString& filter)
{
    filter = QStringLiteral("(Rozdeleni.KodTypuRozdeleni = ") + QString::number(TypRozdeleni) + QLatin1Char(')');
    if (CB_JenPlatnaRozdeleni && CB_JenPlatnaRozdeleni->isChecked()) {
        // The loaded period sets the day from which divisions count as valid; today's date is used
        // when no period is loaded.
        const TMainDataModule* main = MainDM();
        QString firstDay;
        if (main && main->period && main->period->loaded())
            firstDay = main->period->firstDaySQLConst();
        else if (const TAbstractDataModule* dm = MainDataModule())
            firstDay = dm->dateToSQLConst(Date(), false);
        filter += QStringLiteral(" and ((Rozdeleni.DatumZruseni >= ") + firstDay
            + QStringLiteral(") or (DatumZruseni is null))");
    }
}

// The table prefix is needed, because the query also has KodTypuRozdeleni from RozdeleniOsob. The
// check box has no say here, so memberships of cancelled divisions stay listed.
void TSForm_RozdeleniOsoby::getRightStaticFilter(QString& filter)
{
    filter = QStringLiteral("(Rozdeleni.kodTypuRozdeleni = ") + QString::number(TypRozdeleni) + QLatin1Char(')');
}

TBrowserFormClass TSForm_RozdeleniOsoby::getLeftBrowserExtraData()
{
    return TBrowserFormClass::of<TFormMP_Rozdeleni>();
}

void TSForm_RozdeleniOsoby::boldCheckBox()
{
    QFont font = CB_JenPlatnaRozdeleni->font();
    font.setBold(CB_JenPlatnaRozdeleni->isChecked());
    CB_JenPlatnaRozdeleni->setFont(font);
}

void TSForm_RozdeleniOsoby::CB_JenPlatnaRozdeleniClick()
{
    boldCheckBox();
    ccf->currentSetBooleanDefault(KeyJenPlatna, CB_JenPlatnaRozdeleni->isChecked(), true);
    ApplyLeftStaticFilter();
}

// Works on the current rows of the left query and the master, with the dates confirmed in the
// dialog during canMoveRecords. A refusal only adds to ErrorList and raises nothing.
void TSForm_RozdeleniOsoby::moveRecordRight()
{
    VlozClenstviDleVoleb(*Q_Neprirazene, *MasterDataSource->DataSet(), ErrorList);
}

// The row is identified down to PlatnostOd, as one division can be held several times. A missing
// right raises an exception, while a failed deletion is shown at once and not passed on.
void TSForm_RozdeleniOsoby::moveRecordLeft()
{
    const TAbstractDataModule* dm = MainDataModule();
    if (dm && dm->security && !dm->security->getRightTableDelete(RozdeleniOsobTable))
        throw Exception(
            Format(_(QStringLiteral("Na rušení záznamů v tabulce: \"%s\" nemáte právo!")), { RozdeleniOsobTitle() }));
    try {
        SmazClenstvi(QString::number(TypRozdeleni), Q_Prirazene->FieldByName(QStringLiteral("Rozdeleni")).AsString(),
            Q_Prirazene->FieldByName(QStringLiteral("RC")).AsString(),
            Q_Prirazene->FieldByName(QStringLiteral("OsobniCislo")).AsString(),
            Q_Prirazene->FieldByName(QStringLiteral("DatumNastupu")).AsDateTime(),
            Q_Prirazene->FieldByName(QStringLiteral("PlatnostOd")).AsDateTime(), getDBLogSrcDescription());
    } catch (const std::exception& e) {
        ErrorMsg(
            _(QStringLiteral("Chyba při mazání rozlišení osoby!")) + QLatin1Char('\r') + QString::fromUtf8(e.what()));
    }
}

bool TSForm_RozdeleniOsoby::canMoveRecords(bool onlySelected, bool toLeft)
{
    // PovolitPresunClenstvi picks the question by index, so the order here is fixed: adding before
    // removing, selected before all.
    return PovolitPresunClenstvi(this, onlySelected, toLeft,
        { _(QStringLiteral("Přiřadit vybraná rozdělení?")), _(QStringLiteral("Přiřadit všechna rozdělení?")),
            _(QStringLiteral("Zrušit vybraná přiřazení rozdělení?")),
            _(QStringLiteral("Zrušit všechna přiřazení rozdělení?")) },
        ErrorList);
}

void TSForm_RozdeleniOsoby::afterMoveRecords(bool, bool)
{
    // Removals add nothing to ErrorList, so after a move to the left this stays silent.
    ZobrazChybyPresunuClenstvi(ErrorList);
}
