#pragma once

#include "frame/CCSBrws.h"

class TDBGrid;

// The list of daily meal types "Typy denních jídel"; the colour columns are
// drawn as swatches, and the goods type cannot be deleted.
class TCSB_TypDennihoJidla : public TAbstractClientServerBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSB_TypDennihoJidla")
public:
    TCSB_TypDennihoJidla(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    ~TCSB_TypDennihoJidla() override;

    TCustomADODataSet* getBrowserDataSet() override;
    TBrowserFormClass getBrowserFormClass() override;
    void applyCurrentColumnsSetting() override;
    // Refuses the goods type ("ZB" in any case) before asking.
    bool deleteRecord() override;
};

// Draws the columns BarvaPozadi and BarvaFont of a grid as a rectangle of
// the stored colour, inset 4 pixels left and right and 2 at top and bottom.
void DrawTypeColorCells(TDBGrid* grid);
