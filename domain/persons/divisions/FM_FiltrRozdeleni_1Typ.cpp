/*
 * Narrows a browser to one division of a type fixed by the caller. The constructor only wires the
 * controls; SetFrame() must follow, because the list cannot be built before the type is known. The
 * chosen code and the on/off state live in the configuration container, and the two
 * GetSQLFilterText() overloads read the code from there, one for a membership condition, the other
 * for a plain comparison of columns.
 */
#include "domain/persons/divisions/FM_FiltrRozdeleni_1Typ.h"

#include "client/FilterFrameOwner.h"
#include "client/mainDM.h"
#include "database/DBPlatform.h"
#include "domain/persons/divisions/FM_FiltrRozdeleni.h"
#include "foundation/Exceptions.h"
#include "platform/data/ADOConnection.h"
#include "platform/os/Translation.h"
#include "platform/ui/DBCtrls.h"

#include <QCheckBox>
#include <QHBoxLayout>

namespace {

// The same key texts as in TFiltrRozdeleni_Frame, so two frames over one container share the
// on/off state and the division code.
const QString KeyJenRozdeleni = QStringLiteral("FM_Rozdeleni_JenRozdeleni");
const QString KeyKodRozdeleni = QStringLiteral("FM_Rozdeleni_KodRozdeleni");

} // namespace

TFiltrRozdeleni_1Typ_Frame::TFiltrRozdeleni_1Typ_Frame(QWidget* AOwner)
    : QFrame(AOwner)
    , QL_Skupina(std::make_unique<TADOQuery>(QStringLiteral("QL_Skupina")))
    , m_owner(AOwner)
{
    setObjectName(QStringLiteral("FiltrRozdeleni_1Typ_Frame"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    CB_QF_JenRozdeleni = new QCheckBox(_(QStringLiteral("... jen rozdělení")), this);
    CB_QF_JenRozdeleni->setObjectName(QStringLiteral("CB_QF_JenRozdeleni"));
    DBLCB_skupina = new TDBLookupComboBox(this);
    DBLCB_skupina->setObjectName(QStringLiteral("DBLCB_skupina"));
    layout->addWidget(CB_QF_JenRozdeleni);
    layout->addWidget(DBLCB_skupina, 1);

    QL_Skupina->LockType = ltReadOnly;
    if (MainDM())
        QL_Skupina->setConnection(MainDM()->Connection.get());
    DS_Skupina.setDataSet(QL_Skupina.get());
    DBLCB_skupina->setListSource(&DS_Skupina);
    DBLCB_skupina->setKeyField(QStringLiteral("kod"));
    DBLCB_skupina->setListField(QStringLiteral("popis;kod"));
    DBLCB_skupina->setDropDownRows(25);

    connect(CB_QF_JenRozdeleni, &QCheckBox::clicked, this, [this] { CB_QF_JenRozdeleniClick(); });
    connect(DBLCB_skupina, &TDBLookupControl::Click, this, [this] { DBLCB_skupinaClick(); });
}

// The child combo is deleted after the members, so it must let go of DS_Skupina first.
TFiltrRozdeleni_1Typ_Frame::~TFiltrRozdeleni_1Typ_Frame()
{
    DBLCB_skupina->setListSource(nullptr);
}

// The type is set before NastavObdobi(), which writes it into the SQL. The zeros select the
// current accounting period. A null container raises an exception in LoadDefaultValues(), after
// the list has been opened.
void TFiltrRozdeleni_1Typ_Frame::SetFrame(TGConfigurationContainer* _ccf, int _typRozdeleni)
{
    ccf = _ccf;
    TypRozdeleni = _typRozdeleni;
    NastavObdobi(0, 0);
    LoadDefaultValues();
}

void TFiltrRozdeleni_1Typ_Frame::NastavObdobi(TDateTime obdobiod, TDateTime obdobido)
{
    // The type goes in as a literal number, so no master query is needed. The call also closes
    // QL_Skupina, so the Open() below reads the rows afresh.
    BuildDivisionQueries(nullptr, *QL_Skupina, QString::number(TypRozdeleni), obdobiod, obdobido);
    QL_Skupina->Open();
}

QString TFiltrRozdeleni_1Typ_Frame::GetSQLFilterText(
    bool aktObdobi, TDateTime datum, bool vcetnevnorenych, const QString& jmenotabulky, bool filtrJenRC) const
{
    if (!ccf || !CB_QF_JenRozdeleni->isChecked())
        return {};
    return TFiltrRozdeleni_Frame::FiltrPodleRozdeleni(TypRozdeleni,
        ccf->currentGetStringDefault(KeyKodRozdeleni, QString()), aktObdobi, datum, vcetnevnorenych, jmenotabulky,
        filtrJenRC);
}

// Compares the caller's own columns instead of testing membership. With code 12, type 7 and
// columns K and T it gives (K = '12') AND (T = 7); an empty fieldNameTyp drops the second part.
QString TFiltrRozdeleni_1Typ_Frame::GetSQLFilterText(const QString& fieldNameKod, const QString& fieldNameTyp) const
{
    if (!ccf || !CB_QF_JenRozdeleni->isChecked())
        return {};
    // An empty code stays '' and is no NULL.
    const QString code = DB_VariantToSQLConst(
        QL_Skupina->Connection(), QVariant(ccf->currentGetStringDefault(KeyKodRozdeleni, QString())), false);
    // Both texts go in through one arg() call, so a "%1" inside the code is not taken for a
    // placeholder.
    QString sql = QStringLiteral("(%1 = %2)").arg(fieldNameKod, code);
    if (!fieldNameTyp.isEmpty())
        sql += QStringLiteral(" AND (%1 = %2)").arg(fieldNameTyp).arg(TypRozdeleni);
    return sql;
}

void TFiltrRozdeleni_1Typ_Frame::LoadDefaultValues()
{
    if (!ccf)
        throw Exception(
            QStringLiteral("Chyba v metodě TFiltrRozdeleni_Frame.LoadDefaultValues - není přiřazen ccf kontejner!"));
    CB_QF_JenRozdeleni->setChecked(ccf->currentGetBooleanDefault(KeyJenRozdeleni, false));
    const QString code = ccf->currentGetStringDefault(KeyKodRozdeleni, QString());
    DBLCB_skupina->setKeyValue(code.isEmpty() ? QVariant() : QVariant(code));
    EnableControls();
}

void TFiltrRozdeleni_1Typ_Frame::EnableControls()
{
    DBLCB_skupina->setEnabled(CB_QF_JenRozdeleni->isChecked());
}

void TFiltrRozdeleni_1Typ_Frame::CB_QF_JenRozdeleniClick()
{
    if (ccf)
        ccf->currentSetBooleanDefault(KeyJenRozdeleni, CB_QF_JenRozdeleni->isChecked(), false);
    EnableControls();
    NotifyOwnerBrowser(m_owner);
}

// The code is stored before the browser is told, because the filter reads it from the container.
// With the restriction off the choice is kept but the browser is not notified.
void TFiltrRozdeleni_1Typ_Frame::DBLCB_skupinaClick()
{
    if (!ccf)
        return;
    const QVariant key = DBLCB_skupina->KeyValue();
    ccf->currentSetStringDefault(
        KeyKodRozdeleni, key.isValid() && !key.isNull() ? key.toString().trimmed() : QString(), QString());
    if (ccf->currentGetBooleanDefault(KeyJenRozdeleni, false))
        NotifyOwnerBrowser(m_owner);
}
