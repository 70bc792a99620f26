/*
 * Shows several records at once with a single set of live controls. Each refresh goes through
 * dataChanged, which scrolls the current record into sight, walks the data set over the shown
 * records, loads the controls on each and grabs the panel as a picture. It then puts the live
 * panel at the current record's place, and paintEvent draws the pictures around it. Mouse presses
 * and releases are turned into record numbers, and a matching pair moves the data set.
 */
#include "platform/ui/DBCGrids.h"

#include "platform/data/DataSet.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/WinColors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

namespace {

// A colour that converts to an invalid QColor leaves its palette role unchanged, which is how the
// text colour can be left out.
void setBackground(QWidget* w, TColor color, TColor text = clNone)
{
    QPalette p = w->palette();
    const QColor c = WinColorToQColor(color);
    if (c.isValid())
        p.setColor(QPalette::Window, c);
    const QColor t = WinColorToQColor(text);
    if (t.isValid())
        p.setColor(QPalette::WindowText, t);
    w->setPalette(p);
}

} // namespace

TDBCtrlGrid::TDBCtrlGrid(QWidget* parent)
    : QWidget(parent)
    , m_panel(new QWidget(this))
{
    m_panel->setObjectName(QStringLiteral("Panel"));
    m_panel->setAutoFillBackground(true);
    setAutoFillBackground(true);
    setBackground(this, Color);
    setBackground(m_panel, SelectedColor, SelectedFontColor);
    m_link.onDataChange = [this](TField* field) {
        // A change of one field of the current record leaves the other
        // panels' pictures as they are.
        TCustomADODataSet* ds = activeDataSet();
        // Taking pictures moves the data set itself; without the visiting test those moves would
        // ask for another refresh.
        if (field || (ds && IsVisitingRecords(ds)))
            return;
        dataChanged();
    };
    m_link.onStateChange = [this] { dataChanged(); };
    resize(300, m_rowCount * m_panelHeight);
    placePanel();
}

TDBCtrlGrid::~TDBCtrlGrid() = default;

void TDBCtrlGrid::setDataSource(TDataSource* source)
{
    m_link.setDataSource(source);
    // The search goes through nested children too. A control that already has a source keeps it.
    for (QObject* child : m_panel->findChildren<QObject*>())
        if (auto* control = dynamic_cast<TDBControl*>(child); control && !control->DataSource())
            control->setDataSource(source);
    dataChanged();
}

void TDBCtrlGrid::setPanelHeight(int height)
{
    m_panelHeight = qMax(1, height);
    resize(width(), m_rowCount * m_panelHeight);
    dataChanged();
}

void TDBCtrlGrid::setRowCount(int count)
{
    m_rowCount = qMax(1, count);
    resize(width(), m_rowCount * m_panelHeight);
    dataChanged();
}

TCustomADODataSet* TDBCtrlGrid::activeDataSet() const
{
    TCustomADODataSet* ds = m_link.DataSet();
    return ds && ds->Active() ? ds : nullptr;
}

int TDBCtrlGrid::PanelIndex() const
{
    TCustomADODataSet* ds = activeDataSet();
    if (!ds || ds->RecNo() < 1)
        return -1;
    // With m_topRow 4 and three rows, record 6 gives panel 2, while record 7 gives 3, which is out
    // of sight and becomes -1.
    const int index = ds->RecNo() - m_topRow;
    return index >= 0 && index < m_rowCount ? index : -1;
}

int TDBCtrlGrid::RecordAt(const QPoint& point) const
{
    TCustomADODataSet* ds = activeDataSet();
    if (!ds || point.y() < 0 || point.x() < 0 || point.x() >= width())
        return 0;
    const int index = point.y() / m_panelHeight;
    if (index >= m_rowCount)
        return 0;
    // With 72-pixel panels and m_topRow 4, a point at y 150 falls on panel 2 and so on record 6;
    // past the last record the answer is 0.
    const int recNo = m_topRow + index;
    return recNo <= ds->RecordCount() ? recNo : 0;
}

void TDBCtrlGrid::Refresh()
{
    dataChanged();
}

void TDBCtrlGrid::dataChanged()
{
    // Taking a picture delivers the grid's own pending resize.
    if (m_refreshing)
        return;
    m_refreshing = true;
    // Clears the flag on every way out, early returns and exceptions included; a flag left set
    // would stop all later refreshes.
    struct TDone {
        bool& flag;
        ~TDone() { flag = false; }
    } done { m_refreshing };
    TCustomADODataSet* ds = activeDataSet();
    setBackground(this, Color);
    // While the current record is edited in the live panel the other
    // records cannot be visited: their pictures stay as they were.
    if (ds && ds->State() != dsBrowse && m_pictures.size() == m_rowCount) {
        placePanel();
        update();
        return;
    }
    m_pictures.fill(QPixmap(), m_rowCount);
    if (!ds) {
        m_topRow = 1;
        m_panel->hide();
        update();
        return;
    }
    // The current record stays in sight.
    const int current = ds->RecNo();
    // With three rows and m_topRow 1, current record 10 moves the top to 8, so it becomes the last
    // panel.
    if (current >= 1) {
        if (current < m_topRow)
            m_topRow = current;
        else if (current >= m_topRow + m_rowCount)
            m_topRow = current - m_rowCount + 1;
    }
    const int count = ds->RecordCount();
    // Pulls the top back when records went away: 4 records in three rows allow a top of 2 at most.
    // Fewer records than rows would give zero or less, hence the lower bound of 1.
    m_topRow = qMax(1, qMin(m_topRow, count - m_rowCount + 1));
    placePanel();
    const int last = qMin(count, m_topRow + m_rowCount - 1);
    if (last >= m_topRow && !ds->IsUniDirectional()) {
        setBackground(m_panel, Color, FontColor);
        // The one panel poses for every record in turn. The current record is skipped, so its
        // picture stays null and the live panel shows there instead.
        WithRecords(*ds, m_topRow, last, [&](int recNo) {
            if (recNo == current)
                return;
            refreshControls();
            if (OnPaintPanel) {
                // Set again for each record, so that colours OnPaintPanel gave the previous one do
                // not carry over.
                setBackground(m_panel, Color, FontColor);
                OnPaintPanel(this, recNo - m_topRow, m_panel, false);
            }
            m_pictures[recNo - m_topRow] = m_panel->grab();
        });
        setBackground(m_panel, SelectedColor, SelectedFontColor);
        // The controls still hold the texts of the last record visited, so they are loaded once
        // more for the live panel.
        refreshControls();
        if (OnPaintPanel && PanelIndex() >= 0)
            OnPaintPanel(this, PanelIndex(), m_panel, true);
    }
    update();
}

void TDBCtrlGrid::refreshControls()
{
    for (QObject* child : m_panel->findChildren<QObject*>())
        if (auto* control = dynamic_cast<TDBControl*>(child))
            control->refresh();
}

void TDBCtrlGrid::placePanel()
{
    // The size is set even when the panel ends up hidden, because the pictures are grabbed at this
    // size.
    m_panel->setGeometry(0, 0, width(), m_panelHeight);
    const int index = PanelIndex();
    if (index < 0) {
        m_panel->hide();
        return;
    }
    m_panel->move(0, index * m_panelHeight);
    m_panel->show();
}

void TDBCtrlGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (int i = 0; i < m_pictures.size(); ++i)
        if (!m_pictures[i].isNull())
            painter.drawPixmap(0, i * m_panelHeight, m_pictures[i]);
}

void TDBCtrlGrid::resizeEvent(QResizeEvent* event)
{
    // The setters that change the height refresh by themselves; only a new width makes the
    // pictures unfit here.
    if (event->size().width() != event->oldSize().width())
        dataChanged();
}

void TDBCtrlGrid::mousePressEvent(QMouseEvent* event)
{
    m_pressedRecord = event->button() == Qt::LeftButton ? RecordAt(event->position().toPoint()) : 0;
}

void TDBCtrlGrid::mouseReleaseEvent(QMouseEvent* event)
{
    const int recNo = event->button() == Qt::LeftButton ? RecordAt(event->position().toPoint()) : 0;
    const int pressed = m_pressedRecord;
    m_pressedRecord = 0;
    // A finger that slid to another panel chose neither.
    if (recNo == 0 || recNo != pressed)
        return;
    // Not null here: RecordAt gives a number other than 0 only with an active data set.
    TCustomADODataSet* ds = activeDataSet();
    if (ds->RecNo() != recNo)
        ds->setRecNo(recNo);
    if (OnClick)
        OnClick(this);
}
