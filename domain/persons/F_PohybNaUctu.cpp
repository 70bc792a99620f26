/*
 * Builds the edit form of one account movement on top of the shared employee record form, binding
 * its controls to the inherited DataSource. The constructor only prepares the query behind the
 * movement type list; openLists opens it later, and the destructor detaches the list before the
 * query goes away.
 */
#include "domain/persons/F_PohybNaUctu.h"

#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DBCtrls.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>

TForm_PohybNaUctu::TForm_PohybNaUctu(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TZamestnanecRecordForm(AOwner, _ccf, _extraData, false)
{
    setWindowTitle(QStringLiteral("Pohyb na účtu"));
    Q_TypPohybu = std::make_unique<TADOQuery>(QStringLiteral("Q_TypPohybu"));
    if (TAbstractDataModule* dm = MainDataModule())
        Q_TypPohybu->setConnection(dm->Connection.get());
    Q_TypPohybu->CursorLocation = clUseClient;
    Q_TypPohybu->LockType = ltReadOnly;
    Q_TypPohybu->SQL().setText(QStringLiteral("select * from TypPohybu"));
    DS_TypPohybu = std::make_unique<TDataSource>(Q_TypPohybu.get());

    DBEditMnozstvi = addEdit(QStringLiteral("Množství"), QStringLiteral("mnozstvi"), false, "DBEditMnozstvi");
    DBEditCastka = addEdit(QStringLiteral("Částka"), QStringLiteral("castka"), false, "DBEditCastka");
    DBEditDatumCasPohybu
        = addEdit(QStringLiteral("Datum čas pohybu"), QStringLiteral("datumCasPohybu"), false, "DBEditDatumCasPohybu");
    // This edit is put together by hand because it shares its form row with a label, so its data
    // source, field and read-only state are set here.
    DBEditIDObjednavky = new TDBEdit(DataPanel);
    DBEditIDObjednavky->setObjectName(QStringLiteral("DBEditIDObjednavky"));
    DBEditIDObjednavky->setDataSource(DataSource);
    DBEditIDObjednavky->setDataField(QStringLiteral("IDObjednavky"));
    DBEditIDObjednavky->setReadOnly(true);
    L_PouzeProCteni = new QLabel(QStringLiteral("(pouze pro čtení)"), DataPanel);
    L_PouzeProCteni->setObjectName(QStringLiteral("L_PouzeProCteni"));
    auto* row = new QHBoxLayout;
    row->addWidget(DBEditIDObjednavky);
    row->addWidget(L_PouzeProCteni);
    DataLayout->addRow(QStringLiteral("ID objednávky"), row);
    DBEditPopisPohybu
        = addEdit(QStringLiteral("Popis pohybu"), QStringLiteral("popisPohybu"), false, "DBEditPopisPohybu");
    DBLCB_TypPohybu = new TDBLookupComboBox(DataPanel);
    DBLCB_TypPohybu->setObjectName(QStringLiteral("DBLCB_TypPohybu"));
    DBLCB_TypPohybu->setDataSource(DataSource);
    DBLCB_TypPohybu->setDataField(QStringLiteral("typPohybu"));
    DBLCB_TypPohybu->setListSource(DS_TypPohybu.get());
    // The record's typPohybu is matched against Kod and the matching row's Popis is shown: a
    // stored 3 displays the Popis of the row whose Kod is 3.
    DBLCB_TypPohybu->setKeyField(QStringLiteral("Kod"));
    DBLCB_TypPohybu->setListField(QStringLiteral("Popis"));
    DataLayout->addRow(QStringLiteral("Typ pohybu"), DBLCB_TypPohybu);
}

TForm_PohybNaUctu::~TForm_PohybNaUctu()
{
    // The combo box belongs to DataPanel and outlives the list source, which is a member destroyed
    // before the base class part.
    DBLCB_TypPohybu->setListSource(nullptr);
}

void TForm_PohybNaUctu::openLists()
{
    // An open list is closed first, so each call reads TypPohybu afresh. Without a connection the
    // list stays closed.
    if (Q_TypPohybu->Active())
        Q_TypPohybu->Close();
    if (Q_TypPohybu->Connection())
        Q_TypPohybu->Open();
}
