#pragma once

#include "foundation/GSysUtil.h"
#include "platform/ui/DataLink.h"

#include <QPixmap>
#include <QVector>
#include <QWidget>

#include <functional>

class TDataSource;

// A vertical run of equal panels, one per record of its data source. The
// bound controls sit on one panel, Panel(), which stands at the current
// record's place and shows that record; the other panels show pictures of
// it taken on their own records. A tap on a panel makes its record current.
class TDBCtrlGrid : public QWidget {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TDBCtrlGrid")
public:
    explicit TDBCtrlGrid(QWidget* parent = nullptr);
    ~TDBCtrlGrid() override;

    TDataSource* DataSource() const { return m_link.DataSource(); }
    void setDataSource(TDataSource* source);
    // The parent of the bound controls.
    QWidget* Panel() const { return m_panel; }

    int PanelHeight() const { return m_panelHeight; }
    void setPanelHeight(int height);
    // How many panels are shown at once; the grid is that many panels high.
    int RowCount() const { return m_rowCount; }
    void setRowCount(int count);
    // The record number (1-based) of the first panel shown.
    int TopRow() const { return m_topRow; }
    // The panel of the current record, counted from the first shown; -1 without one.
    int PanelIndex() const;
    // The record number a point of the grid falls on; 0 for none.
    int RecordAt(const QPoint& point) const;

    TColor Color = clWindow;
    TColor SelectedColor = clHighlight;
    // The text colours the panel's controls inherit.
    TColor FontColor = clWindowText;
    TColor SelectedFontColor = clHighlightText;

    // A tap on a panel, after its record became current.
    std::function<void(TDBCtrlGrid* Sender)> OnClick;
    // Colours one panel while it shows its record (index counted from the
    // first panel shown): called for the picture of every other record and
    // for the live panel of the current one, after the grid's own colours.
    std::function<void(TDBCtrlGrid* Sender, int Index, QWidget* Panel, bool Current)> OnPaintPanel;

    // Takes the pictures of the panels again (the grid does it on every
    // change of its data source).
    void Refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void dataChanged();
    void refreshControls();
    void placePanel();
    TCustomADODataSet* activeDataSet() const;

    TDataLink m_link;
    QWidget* m_panel = nullptr;
    int m_panelHeight = 72;
    int m_rowCount = 3;
    int m_topRow = 1;
    int m_pressedRecord = 0;
    bool m_refreshing = false;
    // Pictures of the panels shown, by position; null where the panel has
    // no record or shows the live panel.
    QVector<QPixmap> m_pictures;
};
