/*
 * Builds the record form for a kind of meal: two edits in the base form's data panel, tied to its
 * data source by the field names Kod and Popis.
 */
#include "domain/ordering/ui/F_DruhJidla.h"

#include "domain/persons/divisions/CodeListLookups.h"
#include "platform/ui/DBCtrls.h"

#include <QGridLayout>

TDruhJidlaFormular::TDruhJidlaFormular(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserForm(AOwner, _ccf, _extraData)
{
    setWindowTitle(QStringLiteral("Druh jídla"));
    auto* grid = new QGridLayout(DataPanel);
    int row = 0;
    DBEditKod = AddCodeListEdit(grid, row, DataSource, "DBEditKod", QStringLiteral("Kod"), QStringLiteral("Kód"));
    DBEditPopis
        = AddCodeListEdit(grid, row, DataSource, "DBEditPopis", QStringLiteral("Popis"), QStringLiteral("Popis"));
    // The counter passed through both calls names the row that takes the spare height.
    grid->setRowStretch(row, 1);
}

TDruhJidlaFormular::~TDruhJidlaFormular() = default;
