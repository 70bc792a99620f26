/*
 * Embeds database lists in a control of a host window. Creation stacks the browsers in the
 * control's vertical layout, optionally with splitters between them, and the later operations find
 * them again by walking the child widgets, so there is no separate list to keep in step. Finding
 * the direct browsers and destroying them look one level deep, while the first-browser search and
 * the post, cancel, open and close operations go down through the panels. Each browser hides the
 * inherited tool bar and shows a compact one, whose post and cancel actions follow the state of
 * the dataset.
 */
#include "frame/ANestBrw.h"

#include "foundation/GSysUtil.h"
#include "foundation/ui/GSysUtilUI.h"
#include "frame/DbGrColS.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr TColor kNestedToolBarColor = 14997709;
constexpr TColor kSplitterColor = 8421504;

QString colorStyle(const char* selector, TColor color)
{
    return QStringLiteral("%1 { background-color: %2; }")
        .arg(QString::fromLatin1(selector), ColorToQColor(color).name());
}

// Reuses a vertical layout that the control already has and creates one only when it has none. A
// layout of another kind gives null, because Qt allows one layout per widget; the caller then
// still creates the browsers but does not arrange them.
QVBoxLayout* hostLayout(QWidget* parent)
{
    if (auto* l = qobject_cast<QVBoxLayout*>(parent->layout()))
        return l;
    if (parent->layout())
        return nullptr;
    auto* l = new QVBoxLayout(parent);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    return l;
}

} // namespace

// ---------------------------------------------------------------- splitter

TNestedBrowserSplitter::TNestedBrowserSplitter(QWidget* parent, QWidget* resized)
    : QFrame(parent)
    , m_resized(resized)
{
    // The pointer to the resized browser is plain and unguarded, so a splitter has to be deleted
    // together with the browser above it, as DestroyNestedBrowsers does.
    setObjectName(QStringLiteral("NestedBrowserSplitter"));
    setFixedHeight(3);
    setCursor(Qt::SplitVCursor);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, ColorToQColor(kSplitterColor));
    setPalette(p);
}

void TNestedBrowserSplitter::mousePressEvent(QMouseEvent* event)
{
    // Global coordinates are needed because the splitter itself moves as the browser above it
    // grows or shrinks; local ones would shift under the mouse during the drag.
    m_pressY = event->globalPosition().toPoint().y();
    m_pressHeight = m_resized ? m_resized->height() : 0;
}

void TNestedBrowserSplitter::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_resized || !(event->buttons() & Qt::LeftButton))
        return;
    // The height is counted from the press, not from the previous move. Pressed at y 500 with
    // height 200, a move to 530 gives 230 and a move to 250 gives -50, which becomes 0; coming
    // back to 500 restores 200.
    const int h = std::max(0, m_pressHeight + event->globalPosition().toPoint().y() - m_pressY);
    m_resized->setFixedHeight(h);
}

// ---------------------------------------------------------------- the browser

TAbstractNestedBrowser::TAbstractNestedBrowser(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractClientServerBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    // A part of its host: no frame of its own, hidden until placed.
    setWindowFlags(Qt::Widget);
    setVisible(false);
    // The inherited bar and menu are only hidden. Their actions stay alive, and buildNestedToolBar
    // puts several of them on the compact bar.
    ToolBarPanel->setVisible(false);
    ToolBar->setVisible(false);
    MainMenuGroup->menuAction()->setVisible(false);
    StatusBar->setVisible(true);
    StatusBar->setSizeGripEnabled(false);
    DBGrid->setFrameShape(QFrame::Box);
    DBGrid->setLineWidth(1);
    buildNestedToolBar();
    // Registered after the tool bar is built, because the handler uses both record actions without
    // a null check. The direct call that follows sets their first state without waiting for a
    // change.
    m_nestedStateHandler = DataSource->OnStateChange.add([this](TDataSource&) { NestedDataSourceStateChange(); });
    NestedDataSourceStateChange();
}

TAbstractNestedBrowser::~TAbstractNestedBrowser()
{
    // The handler captures this object, so it is removed before the base destructors run. An index
    // of -1 means that none was registered.
    if (DataSource && m_nestedStateHandler >= 0)
        DataSource->OnStateChange.remove(m_nestedStateHandler);
}

void TAbstractNestedBrowser::buildNestedToolBar()
{
    ToolBarNestedPanel = new QFrame(this);
    ToolBarNestedPanel->setObjectName(QStringLiteral("ToolBarNestedPanel"));
    ToolBarNestedPanel->setFixedHeight(22);
    ToolBarNestedPanel->setStyleSheet(colorStyle("QFrame#ToolBarNestedPanel", kNestedToolBarColor));
    auto* l = new QHBoxLayout(ToolBarNestedPanel);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    ToolBarNested = new QToolBar(ToolBarNestedPanel);
    ToolBarNested->setObjectName(QStringLiteral("ToolBarNested"));
    ToolBarNested->setIconSize(QSize(16, 16));
    l->addWidget(ToolBarNested);
    l->addStretch();
    // Position 0 puts the compact bar above whatever the base class has already placed in the
    // client layout.
    ClientLayout->insertWidget(0, ToolBarNestedPanel);

    A_PostCurrentRecord = new QAction(QStringLiteral("Zapsat změny"), this);
    A_PostCurrentRecord->setObjectName(QStringLiteral("A_PostCurrentRecord"));
    A_PostCurrentRecord->setToolTip(QStringLiteral("Zapsat změny záznamu do databáze"));
    A_PostCurrentRecord->setProperty("ImageIndex", 11);
    // Limits a shortcut of this action to the focus being inside this browser, so several browsers
    // in one window do not compete for it. For that the action must also belong to the browser
    // itself, hence the addAction call.
    A_PostCurrentRecord->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(A_PostCurrentRecord);
    connect(A_PostCurrentRecord, &QAction::triggered, this, [this] { A_PostCurrentRecordExecute(); });
    A_CancelCurrentRecord = new QAction(QStringLiteral("Obnovit původní hodnoty"), this);
    A_CancelCurrentRecord->setObjectName(QStringLiteral("A_CancelCurrentRecord"));
    A_CancelCurrentRecord->setToolTip(QStringLiteral("Obnovit původní hodnoty položek záznamu z databáze"));
    A_CancelCurrentRecord->setProperty("ImageIndex", 12);
    A_CancelCurrentRecord->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(A_CancelCurrentRecord);
    connect(A_CancelCurrentRecord, &QAction::triggered, this, [this] { A_CancelCurrentRecordExecute(); });

    // The tool bar creates the button for an action itself, so the menu can be attached only after
    // the action is added. A click on the button runs the action, and its arrow opens the menu.
    auto withMenu = [this](QAction* a, QMenu* menu) {
        ToolBarNested->addAction(a);
        if (auto* b = qobject_cast<QToolButton*>(ToolBarNested->widgetForAction(a))) {
            b->setMenu(menu);
            b->setPopupMode(QToolButton::MenuButtonPopup);
        }
    };
    for (QAction* a : { A_NewRecord, A_NewRecordFromCopy, A_EditRecord, A_DeleteRecord })
        ToolBarNested->addAction(a);
    ToolBarNested->addSeparator();
    ToolBarNested->addAction(A_PostCurrentRecord);
    ToolBarNested->addAction(A_CancelCurrentRecord);
    ToolBarNested->addSeparator();
    ToolBarNested->addAction(A_Refresh);
    ToolBarNested->addSeparator();
    ToolBarNested->addAction(A_QuickSearch);
    ToolBarNested->addSeparator();
    withMenu(A_OrderSetting, PopupMenuOrderSetting);
    ToolBarNested->addSeparator();
    withMenu(A_FilterSetting, PopupMenuFilterSetting);
    ToolBarNested->addSeparator();
    withMenu(A_ColumnsSetting, PopupMenuColumnsSetting);
    ToolBarNested->addSeparator();
    withMenu(A_Reports, PopupMenuReports);
    ToolBarNested->addSeparator();
    ToolBarNested->addAction(A_Exports);
}

void TAbstractNestedBrowser::A_PostCurrentRecordExecute()
{
    postCurrentRecord();
}

void TAbstractNestedBrowser::A_CancelCurrentRecordExecute()
{
    if (TCustomADODataSet* ds = DataSource->DataSet(); ds && ds->Active())
        ds->Cancel();
}

void TAbstractNestedBrowser::NestedDataSourceStateChange()
{
    const TCustomADODataSet* ds = DataSource ? DataSource->DataSet() : nullptr;
    // A missing data source or dataset counts as not editing, so both actions are then disabled.
    const bool editing = ds && (ds->State() == dsEdit || ds->State() == dsInsert);
    A_PostCurrentRecord->setEnabled(editing);
    A_CancelCurrentRecord->setEnabled(editing);
}

void TAbstractNestedBrowser::FormShow()
{
    TAbstractClientServerBrowser::FormShow();
    // Read before setColor replaces it, since the column settings are told below which colour the
    // grid had until now.
    const TColor old = ResolveSysColor(DBGrid->Color());
    const TColor host = GetHostPanelOrFormValue(this, old);
    QPalette p = palette();
    p.setColor(QPalette::Window, ColorToQColor(host));
    setPalette(p);
    setAutoFillBackground(true);
    DBGrid->setColor(host);
    if (columnSettings)
        columnSettings->UpdateDefaultColumnColors(old);
}

// ---------------------------------------------------------------- class operations

TAbstractNestedBrowser* TAbstractNestedBrowser::CreateNestedBrowsers(QWidget* AOwner, TGConfigurationContainer* _ccf,
    const QList<TNestedBrowserClass>& _browserClasses, const QList<void*>& _extraData, QWidget* _parentWinControl,
    bool _withSplitters, const QString& _IDParameter)
{
    if (!_parentWinControl)
        return nullptr;
    TWaitCursor hourglass;
    QVBoxLayout* layout = hostLayout(_parentWinControl);
    const int count = int(_browserClasses.size());
    // The height is shared out once, from the control's current size, so the control should have
    // its final size by now. With 600 pixels and three browsers, two are fixed at 200 and the last
    // one stretches over the rest, which is 194 when two 3 pixel splitters are used. The count
    // test avoids dividing by zero.
    const int height = count > 0 ? _parentWinControl->contentsRect().height() / count : 0;
    TAbstractNestedBrowser* first = nullptr;
    for (int i = 0; i < count; ++i) {
        const TNestedBrowserClass& cls = _browserClasses.at(i);
        // The list of extra data may be shorter than the list of classes; the browsers beyond its
        // end get null.
        void* extra = i < _extraData.size() ? _extraData.at(i) : nullptr;
        // The settings node is named after the class, so two entries of the same class ask for the
        // same node.
        TGConfigurationContainer* settings = _ccf ? NeedChildContainer(_ccf, cls.ClassName) : nullptr;
        TAbstractNestedBrowser* b = cls.create(AOwner, settings, _IDParameter, extra);
        // The browser is created with the owner but must end up as a direct child of the host
        // control, where the other operations look for it. Changing the parent hides a widget, so
        // it is shown explicitly at the end of the loop.
        b->setParent(_parentWinControl, Qt::Widget);
        if (!first)
            first = b;
        const bool last = i == count - 1;
        if (count > 1 && !last) {
            b->setFixedHeight(height);
            if (layout)
                layout->addWidget(b);
            if (_withSplitters) {
                auto* s = new TNestedBrowserSplitter(_parentWinControl, b);
                if (layout)
                    layout->addWidget(s);
                s->show();
            }
        } else if (layout) {
            layout->addWidget(b, 1);
        }
        b->show();
    }
    // Null when the list of classes is empty.
    return first;
}

TAbstractNestedBrowser* TAbstractNestedBrowser::CreateOrRefreshNestedBrowsers(QWidget* AOwner,
    TGConfigurationContainer* _ccf, const QList<TNestedBrowserClass>& _browserClasses, const QList<void*>& _extraData,
    QWidget* _parentWinControl, bool _withSplitters, const QString& _IDParameter)
{
    if (!_parentWinControl)
        return nullptr;
    // Only the presence of a browser is tested, not its class. To show a different set in the same
    // control, call DestroyNestedBrowsers first; otherwise the old browsers are just refreshed and
    // the other arguments are ignored.
    const QList<TAbstractNestedBrowser*> present = DirectNestedBrowsers(_parentWinControl);
    if (present.isEmpty())
        return CreateNestedBrowsers(
            AOwner, _ccf, _browserClasses, _extraData, _parentWinControl, _withSplitters, _IDParameter);
    for (TAbstractNestedBrowser* b : present)
        b->refreshDataSet(true);
    return present.constFirst();
}

QList<TAbstractNestedBrowser*> TAbstractNestedBrowser::DirectNestedBrowsers(QWidget* _parentWinControl)
{
    QList<TAbstractNestedBrowser*> out;
    if (!_parentWinControl)
        return out;
    for (QObject* o : _parentWinControl->children())
        if (auto* b = qobject_cast<TAbstractNestedBrowser*>(o))
            out << b;
    return out;
}

void TAbstractNestedBrowser::DestroyNestedBrowsers(QWidget* _parentWinControl)
{
    if (!_parentWinControl)
        return;
    TWaitCursor hourglass;
    // A copy, because each delete removes the object from the parent's own list. Going backwards
    // deletes a splitter before the browser it resizes, as they were created in the opposite
    // order. The layout stays and is reused by the next creation.
    const QObjectList children = _parentWinControl->children();
    for (qsizetype i = children.size() - 1; i >= 0; --i) {
        QObject* o = children.at(i);
        if (qobject_cast<TAbstractNestedBrowser*>(o) || qobject_cast<TNestedBrowserSplitter*>(o))
            delete o;
    }
}

TAbstractNestedBrowser* TAbstractNestedBrowser::FindActiveNestedBrowser(QWidget* _activeControl)
{
    // Climbs from the control towards the main form, so the innermost browser around the control
    // wins. A null control gives null.
    const QWidget* mainForm = ApplicationMainForm();
    for (QWidget* w = _activeControl; w && w != mainForm; w = w->parentWidget())
        if (auto* b = qobject_cast<TAbstractNestedBrowser*>(w))
            return b;
    return nullptr;
}

TAbstractNestedBrowser* TAbstractNestedBrowser::FindFirstNestedBrowser(QWidget* _parentWinControl)
{
    if (!_parentWinControl)
        return nullptr;
    // Searches depth first in child order: a browser inside an earlier panel is found before one
    // that is a later direct child.
    for (QObject* o : _parentWinControl->children()) {
        if (auto* b = qobject_cast<TAbstractNestedBrowser*>(o))
            return b;
        if (auto* w = qobject_cast<QWidget*>(o))
            if (TAbstractNestedBrowser* b = FindFirstNestedBrowser(w))
                return b;
    }
    return nullptr;
}

void TAbstractNestedBrowser::forEachNestedBrowser(
    QWidget* parent, const std::function<void(TAbstractNestedBrowser*)>& run)
{
    // Does not descend into a browser it has found, so one embedded in another is not visited. The
    // loop runs over the live child list, so the callback must not add or remove children of the
    // widgets being walked.
    for (QObject* o : parent->children()) {
        if (auto* b = qobject_cast<TAbstractNestedBrowser*>(o))
            run(b);
        else if (auto* w = qobject_cast<QWidget*>(o))
            forEachNestedBrowser(w, run);
    }
}

void TAbstractNestedBrowser::PostAllNestedBrowsersDataSets(QWidget* _parentWinControl)
{
    if (!_parentWinControl)
        return;
    TWaitCursor hourglass;
    forEachNestedBrowser(_parentWinControl, [](TAbstractNestedBrowser* b) { b->postCurrentRecord(); });
}

void TAbstractNestedBrowser::CancelAllNestedBrowsersDataSets(QWidget* _parentWinControl)
{
    if (!_parentWinControl)
        return;
    TWaitCursor hourglass;
    forEachNestedBrowser(_parentWinControl, [](TAbstractNestedBrowser* b) {
        // Only an open dataset is cancelled, the same condition as in the browser's own cancel
        // action.
        if (TCustomADODataSet* ds = b->DataSource->DataSet(); ds && ds->Active())
            ds->Cancel();
    });
}

void TAbstractNestedBrowser::OpenAllNestedBrowsersDataSets(QWidget* _parentWinControl)
{
    if (!_parentWinControl)
        return;
    TWaitCursor hourglass;
    forEachNestedBrowser(_parentWinControl, [](TAbstractNestedBrowser* b) {
        // A browser without a dataset is passed over. An exception from Open ends the walk,
        // leaving the browsers after it as they were.
        if (TCustomADODataSet* ds = b->DataSource->DataSet())
            ds->Open();
    });
}

void TAbstractNestedBrowser::CloseAllNestedBrowsersDataSets(QWidget* _parentWinControl)
{
    if (!_parentWinControl)
        return;
    TWaitCursor hourglass;
    forEachNestedBrowser(_parentWinControl, [](TAbstractNestedBrowser* b) {
        if (TCustomADODataSet* ds = b->DataSource->DataSet())
            ds->Close();
    });
}

void TAbstractNestedBrowser::InstallNestedBrowserFinder()
{
    // Handed over as a function, so the base form can look up the focused browser without
    // depending on this class.
    TAbstractDBForm::SetNestedBrowserFinder(
        [](QWidget* activeControl) -> QWidget* { return FindActiveNestedBrowser(activeControl); });
}
