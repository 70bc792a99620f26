/*
 * Lists the daily meal types, paints their colour columns as swatches and keeps the goods type
 * from being deleted. The constructor installs the painter on the grid. Column settings go through
 * the base class before the portion columns are adjusted, and a deletion is checked against the
 * current row's Kod before the base class takes over.
 */
#include "domain/ordering/ui/B_TypDennihoJidla.h"

#include "domain/ordering/ui/F_TypDennihoJidla.h"
#include "domain/ordering/ui/MealsCommon.h"
#include "foundation/Exceptions.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBGrids.h"

#include <QPainter>

void DrawTypeColorCells(TDBGrid* grid)
{
    grid->setOnDrawColumnCell([](const TDBGridDrawCellRequest& cell) {
        const QString name = cell.Column ? cell.Column->FieldName() : QString();
        if (name.compare(QLatin1String("BarvaPozadi"), Qt::CaseInsensitive) != 0
            && name.compare(QLatin1String("BarvaFont"), Qt::CaseInsensitive) != 0)
            return;
        const QVariant value = cell.FieldValue(name);
        // The whole cell gets its background first, so a NULL colour ends as an empty cell and a
        // swatch keeps a margin around it.
        cell.painter->fillRect(cell.Rect, cell.background);
        if (value.isNull())
            return;
        // Windows colours keep red in the lowest byte, so a stored 255 means red, not blue. In a
        // cell of 100 by 20 pixels the swatch measures 92 by 16.
        const QColor color = WinColorToQColor(TColor(value.toInt()));
        if (color.isValid())
            cell.painter->fillRect(cell.Rect.adjusted(4, 2, -4, -2), color);
    });
}

TCSB_TypDennihoJidla::TCSB_TypDennihoJidla(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractClientServerBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(QStringLiteral("Typy denních jídel"));
    DrawTypeColorCells(DBGrid);
}

TCSB_TypDennihoJidla::~TCSB_TypDennihoJidla() = default;

TCustomADODataSet* TCSB_TypDennihoJidla::getBrowserDataSet()
{
    if (!m_ownedQuery) {
        m_ownedQuery = mealsui::ListQuery("Q_TypDennihoJidla", QStringLiteral("SELECT *  FROM TypDennihoJidla"));
        m_ownedQuery->LockType = ltOptimistic;
    }
    return m_ownedQuery.get();
}

TBrowserFormClass TCSB_TypDennihoJidla::getBrowserFormClass()
{
    return TBrowserFormClass::of<TForm_TypDennihoJidla>();
}

void TCSB_TypDennihoJidla::applyCurrentColumnsSetting()
{
    // The base applies its settings first; the portion columns are adjusted on top of the result,
    // and the reverse order would let the base overwrite them.
    TAbstractClientServerBrowser::applyCurrentColumnsSetting();
    mealsui::ApplyPortionNormColumns(DBGrid);
}

bool TCSB_TypDennihoJidla::deleteRecord()
{
    TCustomADODataSet* ds = mainDataSet();
    // The checks run left to right, so Kod is read only from an open list with a current row;
    // otherwise the call goes straight to the base.
    if (ds && ds->Active() && !ds->IsEmpty()
        && ds->FieldByName(QStringLiteral("Kod")).AsString().compare(QLatin1String("ZB"), Qt::CaseInsensitive) == 0)
        throw Exception(QStringLiteral("Nelze smazat typ jídla zboží!"));
    return TAbstractClientServerBrowser::deleteRecord();
}
