/*
 * Builds a small filter panel, a check box with a person combo box, and turns its state into an
 * SQL condition on a column that the caller names. The constructor prepares the person query
 * without opening it; NastavVyberOsob rewrites and opens it, so the combo has rows only after that
 * call. SetCcf attaches the container that keeps the state of both controls. A click saves to that
 * container, if there is one, and then asks the owner to filter again; GetSQLFilterText reads the
 * controls themselves.
 */
#include "client/FM_FiltrOsoba.h"

#include "client/FilterFrameOwner.h"
#include "client/mainDM.h"
#include "database/DBPlatform.h"
#include "foundation/Exceptions.h"
#include "platform/data/ADOConnection.h"
#include "platform/os/Translation.h"
#include "platform/ui/DBCtrls.h"

#include <QCheckBox>
#include <QHBoxLayout>

namespace {

const QString KeyJenOsoba = QStringLiteral("FM_Osoba_JenOsoba");
const QString KeyRC = QStringLiteral("FM_Osoba_RC");

} // namespace

TFiltrOsoba_Frame::TFiltrOsoba_Frame(QWidget* AOwner)
    : QFrame(AOwner)
    , QL_F_Osoba(std::make_unique<TADOQuery>(QStringLiteral("QL_F_Osoba")))
    , m_owner(AOwner)
{
    setObjectName(QStringLiteral("FiltrOsoba_Frame"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    CB_JenOsoba = new QCheckBox(_(QStringLiteral("Osoba")), this);
    CB_JenOsoba->setObjectName(QStringLiteral("CB_JenOsoba"));
    DBLCB_Osoba = new TDBLookupComboBox(this);
    DBLCB_Osoba->setObjectName(QStringLiteral("DBLCB_Osoba"));
    layout->addWidget(CB_JenOsoba);
    layout->addWidget(DBLCB_Osoba, 1);

    QL_F_Osoba->LockType = ltReadOnly;
    DS_F_Osoba.setDataSet(QL_F_Osoba.get());
    DBLCB_Osoba->setListSource(&DS_F_Osoba);
    DBLCB_Osoba->setKeyField(QStringLiteral("rc"));
    DBLCB_Osoba->setListField(QStringLiteral("Prijmeni_Jmeno;titul"));
    DBLCB_Osoba->setDropDownRows(30);
    if (TMainDataModule* dm = MainDM())
        QL_F_Osoba->setConnection(dm->Connection.get());
    // Both flags are false here, which keeps BuildPersonQuery off the branch that needs the data
    // module for date constants, so this works even while MainDM() is null.
    BuildPersonQuery(false, false, 0, 0);

    // QCheckBox::clicked comes from the user and not from setChecked, so LoadDefaultValues can
    // restore the box without saving or notifying.
    connect(CB_JenOsoba, &QCheckBox::clicked, this, [this] { CB_JenOsobaClick(); });
    connect(DBLCB_Osoba, &TDBLookupControl::Click, this, [this] { DBLCB_OsobaClick(); });
}

TFiltrOsoba_Frame::~TFiltrOsoba_Frame()
{
    // The combo box is a child widget and dies in the QWidget base, after the members DS_F_Osoba
    // and QL_F_Osoba are gone, so it has to let go of the source first.
    DBLCB_Osoba->setListSource(nullptr);
}

void TFiltrOsoba_Frame::SetCcf(TGConfigurationContainer* _ccf, bool loadvalues)
{
    ccf = _ccf;
    if (loadvalues)
        LoadDefaultValues();
}

void TFiltrOsoba_Frame::LoadDefaultValues()
{
    if (!ccf)
        throw Exception(
            QStringLiteral("Chyba v metodě TFiltrOsoba_Frame.LoadDefaultValues - není přiřazen ccf kontejner!"));
    CB_JenOsoba->setChecked(ccf->currentGetBooleanDefault(KeyJenOsoba, false));
    const QString rc = ccf->currentGetStringDefault(KeyRC, QString());
    DBLCB_Osoba->setKeyValue(rc.isEmpty() ? QVariant() : QVariant(rc));
    DBLCB_Osoba->setEnabled(CB_JenOsoba->isChecked());
}

void TFiltrOsoba_Frame::BuildPersonQuery(bool filtrovatAktivni, bool filtrovatPP, TDateTime datumod, TDateTime datumdo)
{
    const TMainDataModule* dm = MainDM();
    // The engine's own operator: "+" joins no texts on Firebird or SQLite.
    const QString concat = dm ? dm->SQLStrConcatOperator() : QStringLiteral("||");
    TSQLStrings& sql = QL_F_Osoba->SQL();
    QL_F_Osoba->Close();
    sql.Clear();
    sql.Add(QStringLiteral("SELECT DISTINCT Osoba.RC, Osoba.Jmeno, Osoba.Prijmeni, Osoba.Titul,"));
    sql.Add(QStringLiteral("Osoba.Prijmeni %1 ' ' %1 Osoba.Jmeno AS Prijmeni_Jmeno").arg(concat));
    // With filtrovatPP the flag filtrovatAktivni has no effect; with both false the list holds
    // everyone in Osoba. The join gives one row per matching PracovniPomer, and DISTINCT above
    // folds these back to one per person.
    if (filtrovatPP) {
        sql.Add(QStringLiteral("FROM Osoba, PracovniPomer WHERE PracovniPomer.RC = Osoba.RC"));
        // The lower bound is included and the upper one is not: for 1 January to 1 February, a
        // relation that ended on 1 January is listed and one that starts on 1 February is not.
        if (datumod != 0)
            sql.Add(QStringLiteral("AND (DatumUkonceni >= %1 OR DatumUkonceni IS NULL)")
                        .arg(dm->dateToSQLConst(datumod, false)));
        if (datumdo != 0)
            sql.Add(QStringLiteral("AND DatumNastupu < %1").arg(dm->dateToSQLConst(datumdo, false)));
    } else {
        sql.Add(QStringLiteral("FROM Osoba"));
        if (filtrovatAktivni)
            sql.Add(QStringLiteral("WHERE Aktivni = 1"));
    }
    sql.Add(QStringLiteral("ORDER BY Prijmeni, Jmeno"));
}

void TFiltrOsoba_Frame::NastavVyberOsob(bool filtrovatAktivni, bool filtrovatPP, TDateTime datumod, TDateTime datumdo)
{
    // BuildPersonQuery uses the data module unchecked for the date constants, so its absence has
    // to stop the call here.
    if (!MainDM())
        throw Exception(QStringLiteral("Není vytvořen datový modul aplikace!"));
    BuildPersonQuery(filtrovatAktivni, filtrovatPP, datumod, datumdo);
    QL_F_Osoba->Open();
}

QString TFiltrOsoba_Frame::GetSQLFilterText(const QString& jmenoPoleRC) const
{
    const QVariant rc = DBLCB_Osoba->KeyValue();
    if (!CB_JenOsoba->isChecked() || !rc.isValid() || rc.isNull() || rc.toString().isEmpty())
        return {};
    // The two-value arg() fills both places in one pass, so a percent sign and digit inside the
    // first value is not taken for a place to fill.
    return QStringLiteral("( %1 = %2)")
        .arg(jmenoPoleRC, DB_VariantToSQLConst(QL_F_Osoba->Connection(), QVariant(rc.toString()), false));
}

void TFiltrOsoba_Frame::CB_JenOsobaClick()
{
    if (ccf)
        ccf->currentSetBooleanDefault(KeyJenOsoba, CB_JenOsoba->isChecked(), false);
    DBLCB_Osoba->setEnabled(CB_JenOsoba->isChecked());
    NotifyOwnerBrowser(m_owner);
}

void TFiltrOsoba_Frame::DBLCB_OsobaClick()
{
    if (ccf) {
        const QVariant rc = DBLCB_Osoba->KeyValue();
        ccf->currentSetStringDefault(KeyRC, rc.isNull() ? QString() : rc.toString(), QString());
    }
    NotifyOwnerBrowser(m_owner);
}
