/*
 * Lets the user narrow a browser to one division, chosen through a type combo and a dependent
 * division combo. The type query is the master of the division query, whose :Kod parameter follows
 * the current type row, so the master has to be open and positioned first. Choices are written to
 * the configuration container as soon as they are clicked, and the filter text is built from those
 * stored values, not from the combos. Each handler therefore stores its value before it notifies
 * the owning browser.
 */
#include "domain/persons/divisions/FM_FiltrRozdeleni.h"

#include "client/FilterFrameOwner.h"
#include "client/mainDM.h"
#include "database/DBSecurity.h"
#include "foundation/Exceptions.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/DBCtrls.h"

#include <QCheckBox>
#include <QGridLayout>

namespace {

const QString KeyJenRozdeleni = QStringLiteral("FM_Rozdeleni_JenRozdeleni");
const QString KeyTypRozdeleni = QStringLiteral("FM_Rozdeleni_TypRozdeleni");
const QString KeyKodRozdeleni = QStringLiteral("FM_Rozdeleni_KodRozdeleni");
const QString KeyVcetnePodrizenych = QStringLiteral("FM_Rozdeleni_VcetnePodrizenych");
// Kept as text because the container stores the type as a string. It serves as the default both
// when reading and when writing the type.
const QString DefaultTyp = QStringLiteral("7");

TMainDataModule& module()
{
    TMainDataModule* dm = MainDM();
    if (!dm)
        throw Exception(QStringLiteral("Není vytvořen datový modul aplikace!"));
    return *dm;
}

// Empty when no security object exists; callers then leave the extra condition out.
QString restrictionOf(const TMainDataModule& dm, const QString& table)
{
    return dm.security ? dm.security->getTableRestrictionFilter(table) : QString();
}

// Turns a combo key into the stored form: trimmed text, with an empty string for no selection.
QString keyText(const QVariant& key)
{
    return key.isValid() && !key.isNull() ? key.toString().trimmed() : QString();
}

} // namespace

// Rewrites the SQL and leaves both queries closed, so the caller has to open them. typeCondition
// is pasted into the text as it stands: ":Kod" makes a parameter fed by the master row, "7" a
// fixed type. A null typeQuery skips the type list.
void BuildDivisionQueries(
    TADOQuery* typeQuery, TADOQuery& divisionQuery, const QString& typeCondition, TDateTime od, TDateTime do_)
{
    TMainDataModule& dm = module();
    // A zero od replaces both ends of the range, so a do_ passed along with it is ignored.
    if (od == 0) {
        if (!dm.period)
            throw Exception(QStringLiteral("Není nastaveno účetní období!"));
        od = dm.period->firstDay();
        do_ = dm.period->lastDay();
    }
    if (typeQuery) {
        typeQuery->Close();
        TSQLStrings& sql = typeQuery->SQL();
        sql.Clear();
        sql.Add(QStringLiteral("SELECT Kod, Popis FROM TypRozdeleni"));
        sql.Add(QStringLiteral("WHERE (Aktivni = 1)"));
        if (const QString f = restrictionOf(dm, QStringLiteral("TypRozdeleni")); !f.isEmpty())
            sql.Add(QStringLiteral("AND (%1)").arg(f));
        sql.Add(QStringLiteral("ORDER BY Popis"));
    }
    divisionQuery.Close();
    TSQLStrings& sql = divisionQuery.SQL();
    sql.Clear();
    sql.Add(QStringLiteral("SELECT Kod, Popis FROM Rozdeleni"));
    sql.Add(QStringLiteral("WHERE (KodTypuRozdeleni = %1)").arg(typeCondition));
    // Overlap test: created by the last day and not ended before the first. For 1 to 31 March, a
    // division created on 15 March with no end date passes, one ended on 28 February fails, and so
    // does one created on 1 April.
    sql.Add(QStringLiteral("AND (DatumVytvoreni <= %1)").arg(dm.dateToSQLConst(do_, false)));
    sql.Add(QStringLiteral("AND ((DatumZruseni >= %1) OR (DatumZruseni IS NULL))").arg(dm.dateToSQLConst(od, false)));
    if (const QString f = restrictionOf(dm, QStringLiteral("Rozdeleni")); !f.isEmpty())
        sql.Add(QStringLiteral("AND (%1)").arg(f));
    sql.Add(QStringLiteral("ORDER BY Popis"));
}

TFiltrRozdeleni_Frame::TFiltrRozdeleni_Frame(QWidget* AOwner)
    : QFrame(AOwner)
    , QL_TypRozdeleni(std::make_unique<TADOQuery>(QStringLiteral("QL_TypRozdeleni")))
    , QL_Skupina(std::make_unique<TADOQuery>(QStringLiteral("QL_Skupina")))
    , m_owner(AOwner)
{
    setObjectName(QStringLiteral("FiltrRozdeleni_Frame"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    CB_QF_JenRozdeleni = new QCheckBox(_(QStringLiteral("Jen rozdělení")), this);
    CB_QF_JenRozdeleni->setObjectName(QStringLiteral("CB_QF_JenRozdeleni"));
    DBLCB_TypRozdeleni = new TDBLookupComboBox(this);
    DBLCB_TypRozdeleni->setObjectName(QStringLiteral("DBLCB_TypRozdeleni"));
    CB_QF_VcetnePodrizenychRozdeleni = new QCheckBox(_(QStringLiteral("Včetně podřízených")), this);
    CB_QF_VcetnePodrizenychRozdeleni->setObjectName(QStringLiteral("CB_QF_VcetnePodrizenychRozdeleni"));
    DBLCB_skupina = new TDBLookupComboBox(this);
    DBLCB_skupina->setObjectName(QStringLiteral("DBLCB_skupina"));
    layout->addWidget(CB_QF_JenRozdeleni, 0, 0);
    layout->addWidget(DBLCB_TypRozdeleni, 0, 1);
    layout->addWidget(CB_QF_VcetnePodrizenychRozdeleni, 1, 0);
    layout->addWidget(DBLCB_skupina, 1, 1);
    layout->setColumnStretch(1, 1);

    TADOConnection* connection = MainDM() ? MainDM()->Connection.get() : nullptr;
    QL_TypRozdeleni->LockType = ltReadOnly;
    QL_TypRozdeleni->setConnection(connection);
    DS_TypRozdeleni.setDataSet(QL_TypRozdeleni.get());
    QL_Skupina->LockType = ltReadOnly;
    QL_Skupina->setConnection(connection);
    // The divisions of the type list's current row.
    QL_Skupina->setDataSource(&DS_TypRozdeleni);
    DS_Skupina.setDataSet(QL_Skupina.get());

    DBLCB_TypRozdeleni->setListSource(&DS_TypRozdeleni);
    DBLCB_TypRozdeleni->setKeyField(QStringLiteral("Kod"));
    DBLCB_TypRozdeleni->setListField(QStringLiteral("Popis;Kod"));
    DBLCB_TypRozdeleni->setDropDownRows(15);
    DBLCB_skupina->setListSource(&DS_Skupina);
    DBLCB_skupina->setKeyField(QStringLiteral("kod"));
    DBLCB_skupina->setListField(QStringLiteral("popis;kod"));
    DBLCB_skupina->setDropDownRows(25);

    // ccf is still null here, so OpenQueries() does not position the type list;
    // LoadDefaultValues() does that later.
    if (connection) {
        BuildDivisionQueries(QL_TypRozdeleni.get(), *QL_Skupina, QStringLiteral(":Kod"), 0, 0);
        OpenQueries();
    }

    connect(CB_QF_JenRozdeleni, &QCheckBox::clicked, this, [this] { CB_QF_JenRozdeleniClick(); });
    connect(DBLCB_TypRozdeleni, &TDBLookupControl::Click, this, [this] { DBLCB_TypRozdeleniClick(); });
    connect(DBLCB_skupina, &TDBLookupControl::Click, this, [this] { DBLCB_skupinaClick(); });
    connect(CB_QF_VcetnePodrizenychRozdeleni, &QCheckBox::clicked, this,
        [this] { CB_QF_VcetnePodrizenychRozdeleniClick(); });
}

// The data sources and queries are members and are destroyed before QFrame deletes the child
// combos. Detaching them here keeps the combos and the detail query from pointing at destroyed
// objects.
TFiltrRozdeleni_Frame::~TFiltrRozdeleni_Frame()
{
    DBLCB_skupina->setListSource(nullptr);
    DBLCB_TypRozdeleni->setListSource(nullptr);
    QL_Skupina->setDataSource(nullptr);
}

void TFiltrRozdeleni_Frame::SetCcf(TGConfigurationContainer* _ccf, bool loadvalues)
{
    ccf = _ccf;
    if (loadvalues)
        LoadDefaultValues();
}

void TFiltrRozdeleni_Frame::OpenQueries()
{
    QL_TypRozdeleni->Open();
    // The detail's parameter follows the type shown, not the list's first row.
    if (ccf)
        QL_TypRozdeleni->Locate(QStringLiteral("Kod"), QVariant(storedType()));
    QL_Skupina->Open();
}

// The detail closes before its master, the reverse of OpenQueries().
void TFiltrRozdeleni_Frame::CloseQueries()
{
    QL_Skupina->Close();
    QL_TypRozdeleni->Close();
}

// The new dates change the SQL text, so the lists are closed, rebuilt and reopened; OpenQueries()
// then returns to the stored type.
void TFiltrRozdeleni_Frame::NastavObdobi(TDateTime obdobiod, TDateTime obdobido)
{
    CloseQueries();
    BuildDivisionQueries(QL_TypRozdeleni.get(), *QL_Skupina, QStringLiteral(":Kod"), obdobiod, obdobido);
    OpenQueries();
}

// Tolerates surrounding blanks: " 5 " gives 5, while "abc" or an empty text gives 7. Without a
// container the default is used too.
int TFiltrRozdeleni_Frame::storedType() const
{
    if (!ccf)
        return DefaultTyp.toInt();
    bool ok = false;
    const int type = ccf->currentGetStringDefault(KeyTypRozdeleni, DefaultTyp).trimmed().toInt(&ok);
    return ok ? type : DefaultTyp.toInt();
}

QString TFiltrRozdeleni_Frame::FiltrPodleRozdeleni(int typrozdeleni, const QString& kodrozdeleni, bool aktObdobi,
    TDateTime datum, bool vcetnevnorenych, const QString& jmenotabulky, bool _filtrJenRC)
{
    return module().FiltrPodleRozdeleni(
        typrozdeleni, kodrozdeleni, aktObdobi, datum, vcetnevnorenych, jmenotabulky, _filtrJenRC);
}

// The check box decides whether there is a filter at all; type, code and the subordinate flag come
// from the container.
QString TFiltrRozdeleni_Frame::GetSQLFilterText(
    bool aktObdobi, TDateTime datum, const QString& jmenotabulky, bool filtrJenRC) const
{
    if (!ccf || !CB_QF_JenRozdeleni->isChecked())
        return {};
    return FiltrPodleRozdeleni(storedType(), ccf->currentGetStringDefault(KeyKodRozdeleni, QString()), aktObdobi, datum,
        ccf->currentGetBooleanDefault(KeyVcetnePodrizenych, false), jmenotabulky, filtrJenRC);
}

// Setting the check boxes from code does not emit clicked, so their handlers neither write the
// values back nor notify the browser.
void TFiltrRozdeleni_Frame::LoadDefaultValues()
{
    if (!ccf)
        throw Exception(
            QStringLiteral("Chyba v metodě TFiltrRozdeleni_Frame.LoadDefaultValues - není přiřazen ccf kontejner!"));
    CB_QF_JenRozdeleni->setChecked(ccf->currentGetBooleanDefault(KeyJenRozdeleni, false));
    const int type = storedType();
    DBLCB_TypRozdeleni->setKeyValue(type);
    // The division list shows the divisions of the stored type.
    if (QL_TypRozdeleni->Active())
        QL_TypRozdeleni->Locate(QStringLiteral("Kod"), QVariant(type));
    const QString code = ccf->currentGetStringDefault(KeyKodRozdeleni, QString());
    DBLCB_skupina->setKeyValue(code.isEmpty() ? QVariant() : QVariant(code));
    CB_QF_VcetnePodrizenychRozdeleni->setChecked(ccf->currentGetBooleanDefault(KeyVcetnePodrizenych, false));
    EnableControls();
}

void TFiltrRozdeleni_Frame::EnableControls()
{
    const bool on = CB_QF_JenRozdeleni->isChecked();
    DBLCB_TypRozdeleni->setEnabled(on);
    DBLCB_skupina->setEnabled(on);
    CB_QF_VcetnePodrizenychRozdeleni->setEnabled(on);
}

void TFiltrRozdeleni_Frame::CB_QF_JenRozdeleniClick()
{
    if (ccf)
        ccf->currentSetBooleanDefault(KeyJenRozdeleni, CB_QF_JenRozdeleni->isChecked(), false);
    EnableControls();
    NotifyOwnerBrowser(m_owner);
}

// Changing the type also replaces the division, since the stored code belongs to the old type.
// Choosing the type already stored does nothing and keeps the current division.
void TFiltrRozdeleni_Frame::DBLCB_TypRozdeleniClick()
{
    const QString type = keyText(DBLCB_TypRozdeleni->KeyValue());
    if (!ccf || type.isEmpty() || type == ccf->currentGetStringDefault(KeyTypRozdeleni, DefaultTyp).trimmed())
        return;
    ccf->currentSetStringDefault(KeyTypRozdeleni, type, DefaultTyp);
    // The first division of the new type, as if the user had chosen it.
    QVariant first;
    // Moving the master row makes the detail query follow, so the first row read below belongs to
    // the new type.
    if (QL_TypRozdeleni->Active() && QL_TypRozdeleni->Locate(QStringLiteral("Kod"), QVariant(type.toInt()))
        && QL_Skupina->Active() && !QL_Skupina->IsEmpty()) {
        QL_Skupina->First();
        first = QL_Skupina->FieldByName(QStringLiteral("kod")).Value();
    }
    // With no division found, first is still an invalid variant: the combo is cleared and the
    // handler below stores an empty code. That handler also sends the notification, when type and
    // code are both stored.
    DBLCB_skupina->setKeyValue(first);
    DBLCB_skupinaClick();
}

void TFiltrRozdeleni_Frame::DBLCB_skupinaClick()
{
    if (!ccf)
        return;
    ccf->currentSetStringDefault(KeyKodRozdeleni, keyText(DBLCB_skupina->KeyValue()), QString());
    // While the restriction is off the filter text is empty, so a changed division would not alter
    // the browser's rows.
    if (ccf->currentGetBooleanDefault(KeyJenRozdeleni, false))
        NotifyOwnerBrowser(m_owner);
}

void TFiltrRozdeleni_Frame::CB_QF_VcetnePodrizenychRozdeleniClick()
{
    if (ccf)
        ccf->currentSetBooleanDefault(KeyVcetnePodrizenych, CB_QF_VcetnePodrizenychRozdeleni->isChecked(), false);
    NotifyOwnerBrowser(m_owner);
}
