/*
 * Builds the record form of a region: three edits bound to Kod, Popis and KodOblasti through the
 * form's DataSource, laid out in a grid on DataPanel.
 */
#include "domain/persons/divisions/F_Kraj.h"

#include "domain/persons/divisions/CodeListLookups.h"
#include "platform/ui/DBCtrls.h"

#include <QGridLayout>

TForm_Kraj::TForm_Kraj(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserForm(AOwner, _ccf, _extraData)
{
    setWindowTitle(QStringLiteral("Kraj"));
    HelpContext = 26300;
    auto* grid = new QGridLayout(DataPanel);
    // Each AddCodeListEdit call moves row on, so the order of the calls is the order on screen.
    int row = 0;
    DBEditKod = AddCodeListEdit(grid, row, DataSource, "DBEditKod", QStringLiteral("Kod"), QStringLiteral("Kód"));
    DBEditPopis
        = AddCodeListEdit(grid, row, DataSource, "DBEditPopis", QStringLiteral("Popis"), QStringLiteral("Popis"));
    DBEditKodOblasti = AddCodeListEdit(
        grid, row, DataSource, "DBEditKodOblasti", QStringLiteral("KodOblasti"), QStringLiteral("Kód oblasti"));
}

TForm_Kraj::~TForm_Kraj() = default;
