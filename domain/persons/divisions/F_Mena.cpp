/*
 * Builds the record form of a currency on DataPanel: edits for the ISO code and the description,
 * and a check box that says whether payments in the currency are allowed.
 */
#include "domain/persons/divisions/F_Mena.h"

#include "domain/persons/divisions/CodeListLookups.h"
#include "platform/ui/DBCtrls.h"

#include <QGridLayout>

TMenaFormular::TMenaFormular(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserForm(AOwner, _ccf, _extraData)
{
    setWindowTitle(QStringLiteral("Měna"));
    HelpContext = 1930;
    auto* grid = new QGridLayout(DataPanel);
    int row = 0;
    DBEditKodMeny_ISO = AddCodeListEdit(
        grid, row, DataSource, "DBEditKodMeny_ISO", QStringLiteral("KodMeny_ISO"), QStringLiteral("Kód"));
    DBEditPopisMeny = AddCodeListEdit(
        grid, row, DataSource, "DBEditPopisMeny", QStringLiteral("PopisMeny"), QStringLiteral("Popis"));
    // The check box is set up by hand, so this code must place it in column 1 and move row on
    // itself.
    DBCheckBoxPovolitPlatby = new TDBCheckBox(DataPanel);
    DBCheckBoxPovolitPlatby->setObjectName(QStringLiteral("DBCheckBoxPovolitPlatby"));
    DBCheckBoxPovolitPlatby->setText(QStringLiteral("Povolit platby v této měně"));
    DBCheckBoxPovolitPlatby->setDataSource(DataSource);
    DBCheckBoxPovolitPlatby->setDataField(QStringLiteral("povolitPlatby"));
    // The field holds 1 or 0; these texts tie the two states of the box to those values.
    DBCheckBoxPovolitPlatby->setValueChecked(QStringLiteral("1"));
    DBCheckBoxPovolitPlatby->setValueUnchecked(QStringLiteral("0"));
    grid->addWidget(DBCheckBoxPovolitPlatby, row++, 1);
}

TMenaFormular::~TMenaFormular() = default;
