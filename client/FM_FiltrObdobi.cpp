/*
 * Offers the rows of Obdobi in a combo box and builds SQL conditions from the chosen one. The
 * constructor opens the list, LoadDefaultValues preselects the data module's current period, and
 * the condition methods find the chosen row again through locateChosen. A start of 0 stands for no
 * restriction and yields an empty condition. Only the check box is kept in the container, not the
 * chosen period.
 */
#include "client/FM_FiltrObdobi.h"

#include "client/FilterFrameOwner.h"
#include "client/mainDM.h"
#include "foundation/Exceptions.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/DBCtrls.h"

#include <QCheckBox>
#include <QHBoxLayout>

#include <cmath>

namespace {

const QString KeyJenObdobi = QStringLiteral("OmezeniNaJednoObdobiAktivovano");

} // namespace

TFiltrObdobi_Frame::TFiltrObdobi_Frame(QWidget* AOwner)
    : QFrame(AOwner)
    , QL_Obdobi(std::make_unique<TADOQuery>(QStringLiteral("QL_Obdobi")))
    , m_owner(AOwner)
{
    setObjectName(QStringLiteral("FiltrObdobi_Frame"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    CB_JenObdobi = new QCheckBox(_(QStringLiteral("Jen období")), this);
    CB_JenObdobi->setObjectName(QStringLiteral("CB_JenObdobi"));
    DBLCB_Obdobi = new TDBLookupComboBox(this);
    DBLCB_Obdobi->setObjectName(QStringLiteral("DBLCB_Obdobi"));
    layout->addWidget(CB_JenObdobi);
    layout->addWidget(DBLCB_Obdobi, 1);

    QL_Obdobi->LockType = ltReadOnly;
    QL_Obdobi->SQL().Add(QStringLiteral("SELECT * FROM Obdobi WHERE Aplikace = :aplikace ORDER BY PocatekObdobi DESC"));
    DS_Obdobi.setDataSet(QL_Obdobi.get());
    DBLCB_Obdobi->setListSource(&DS_Obdobi);
    DBLCB_Obdobi->setKeyField(QStringLiteral("PocatekObdobi"));
    DBLCB_Obdobi->setListField(QStringLiteral("Popis"));
    DBLCB_Obdobi->setDropDownRows(15);
    if (TMainDataModule* dm = MainDM()) {
        // Connection and parameter must be set before Open. With no data module the query stays
        // closed, and locateChosen then reports no period.
        QL_Obdobi->setConnection(dm->Connection.get());
        QL_Obdobi->Parameters().ParamByName(QStringLiteral("aplikace")).Value = TAbstractDataModule::getApplicationID();
        QL_Obdobi->Open();
    }

    connect(CB_JenObdobi, &QCheckBox::clicked, this, [this] { CB_JenObdobiClick(); });
    connect(DBLCB_Obdobi, &TDBLookupControl::Click, this, [this] { DBLCB_ObdobiClick(); });
}

// The combo box is a child widget, deleted by the QWidget base destructor after the members
// DS_Obdobi and QL_Obdobi are gone, so it has to let go of the source here.
TFiltrObdobi_Frame::~TFiltrObdobi_Frame()
{
    DBLCB_Obdobi->setListSource(nullptr);
}

void TFiltrObdobi_Frame::SetCcf(TGConfigurationContainer* _ccf, bool loadvalues)
{
    ccf = _ccf;
    if (loadvalues)
        LoadDefaultValues();
}

void TFiltrObdobi_Frame::LoadDefaultValues()
{
    if (!ccf)
        throw Exception(
            QStringLiteral("Chyba v metodě TFiltrObdobi_Frame.LoadDefaultValues - není přiřazen ccf kontejner!"));
    const TMainDataModule* dm = MainDM();
    // If the current period is not in the list, the key is cleared, and nothing is restricted even
    // with the switch on, until the user picks a period.
    if (dm && dm->period && QL_Obdobi->Active()
        && QL_Obdobi->Locate(QStringLiteral("PocatekObdobi"), QVariant(dm->period->firstDay())))
        DBLCB_Obdobi->setKeyValue(QL_Obdobi->FieldByName(QStringLiteral("PocatekObdobi")).Value());
    else
        DBLCB_Obdobi->setKeyValue(QVariant());
    CB_JenObdobi->setChecked(ccf->currentGetBooleanDefault(KeyJenObdobi, true));
    DBLCB_Obdobi->setEnabled(CB_JenObdobi->isChecked());
}

// Moves the cursor of QL_Obdobi despite being const; callers read their field from the row it
// stops on, so a true result must come first.
bool TFiltrObdobi_Frame::locateChosen() const
{
    const QVariant key = DBLCB_Obdobi->KeyValue();
    if (!QL_Obdobi->Active() || !CB_JenObdobi->isChecked() || !key.isValid() || key.isNull())
        return false;
    return QL_Obdobi->Locate(QStringLiteral("PocatekObdobi"), key);
}

TDateTime TFiltrObdobi_Frame::PocatekObdobi() const
{
    return locateChosen() ? std::floor(QL_Obdobi->FieldByName(QStringLiteral("PocatekObdobi")).AsDateTime()) : 0;
}

TDateTime TFiltrObdobi_Frame::KonecObdobi() const
{
    return locateChosen() ? std::floor(QL_Obdobi->FieldByName(QStringLiteral("KonecObdobi")).AsDateTime()) : 0;
}

QString TFiltrObdobi_Frame::GetSQLFilterText(const QString& jmenoPoleOd, const QString& jmenoPoleDo) const
{
    const TDateTime first = PocatekObdobi();
    if (first == 0)
        return {};
    // An end of 0 narrows the period to its first day, which gives a range of exactly one day
    // below.
    TDateTime last = KonecObdobi();
    if (last == 0)
        last = first;
    const TMainDataModule* dm = MainDM();
    const QString firstSQL = dm->dateToSQLConst(first, false);
    // The whole last day, whatever time of day the field holds.
    const QString afterSQL = dm->dateToSQLConst(last + 1, false);
    // For March 2014 the single field must be >= 1 March and < 1 April. With two fields, a
    // validity from 15 February to 10 March meets the period, while one that ended on 28 February
    // does not.
    if (jmenoPoleDo.isEmpty())
        return QStringLiteral("(%1 >= %2) AND (%1 < %3)").arg(jmenoPoleOd, firstSQL, afterSQL);
    // A validity that begins before the period ends and has not ended before
    // it begins meets the period.
    return QStringLiteral("(%1 < %3) AND ((%2 >= %4) OR (%2 IS NULL))")
        .arg(jmenoPoleOd, jmenoPoleDo, afterSQL, firstSQL);
}

// Compares with the first day at midnight, so a field that also carries a time of day does not
// match.
QString TFiltrObdobi_Frame::GetSQLFilterText_Equal(const QString& jmenoPole) const
{
    const TDateTime first = PocatekObdobi();
    if (first == 0)
        return {};
    return QStringLiteral("(%1 = %2)").arg(jmenoPole, MainDM()->dateToSQLConst(first, false));
}

void TFiltrObdobi_Frame::CB_JenObdobiClick()
{
    if (ccf)
        ccf->currentSetBooleanDefault(KeyJenObdobi, CB_JenObdobi->isChecked(), true);
    DBLCB_Obdobi->setEnabled(CB_JenObdobi->isChecked());
    NotifyOwnerBrowser(m_owner);
}

// The choice is not stored, so the next LoadDefaultValues returns to the data module's period.
void TFiltrObdobi_Frame::DBLCB_ObdobiClick()
{
    NotifyOwnerBrowser(m_owner);
}
