/*
 * Lets the user watch and change a scheduler's tasks in a modal window, with the connector as the
 * source of the data. The constructor loads the task catalogue first, because the rows and the
 * filter look names up in it, then the list, then the saved window settings. A triggered action
 * runs through guarded(), which shows exceptions; handlers that change a task call the connector
 * and then refreshList(), which reads tasks and statuses anew and rebuilds the rows. The selection
 * is carried across a rebuild by task code, since the task objects are replaced. The destructor
 * writes the window settings back.
 */
#include "SCH_SchedulerEditor.h"

#include "SCH_SMTP_SettingsForm.h"
#include "SCH_ScheduledTaskForm.h"

#include "scheduler/model/SCH_AbstractSchedulerConnector.h"
#include "scheduler/model/SCH_TaskList.h"
#include "scheduler/model/SCH_ThreadedScheduledTaskList.h"

#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ui/GMessags.h"

#include "platform/ui/DialogService.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// In milliseconds, as QTimer takes it: one refresh request every five seconds.
constexpr int AutoRefreshInterval = 5000;
constexpr int MaxVisibleFilterRows = 30;
// The size used when the configuration holds no complete saved geometry.
constexpr int DesignedWidth = 900;
constexpr int DesignedHeight = 450;

const QString FileFilter = QStringLiteral("Nastavení plánovače (*.NSC);;Všechny soubory (*.*)");
const QString FileExtension = QStringLiteral("NSC");

// The key names a width inside the ListView node. readSettings() and writeSettings() index the
// table below by column up to ColumnCount, so a new column needs an entry at the same position.
struct TColumnSetting {
    const char* key;
    int defaultWidth;
};
// In the order of the list's columns.
const TColumnSetting ColumnSettings[] = {{"Code_width", 100},       {"Task_width", 150},
                                         {"Parameters_width", 200}, {"Scheduling_width", 150},
                                         {"ExecTime_width", 150},   {"Message_width", 150}};

// setPicture() stores these numbers in the row under PictureRole besides drawing them, so a row's
// state can be read back without comparing icons.
enum TPicture {
    picRunning = 10,
    picIdle = 11,
    picFailed = 12,
    picAborted = 13,
    picDisabled = 14,
    picConcurrent = 18,
};

// The list's pictures, drawn here: a dot of a colour per state, a bar for a
// blocked task and two bars for one that may run beside others.
QIcon picture(int index)
{
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined content, so it is cleared before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel offsets put the one-pixel outline on whole pixels: the circle runs from 2.5
    // to 13.5 and is centred on 8 in the 16-pixel square.
    auto dot = [&](const QColor& c) {
        p.setBrush(c);
        p.setPen(c.darker(150));
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    };
    switch (index) {
    case picRunning:
        dot(QColor(40, 160, 40));
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        // A white triangle pointing right, laid over the green dot.
        p.drawPolygon(QPolygonF({QPointF(6, 5), QPointF(11, 8), QPointF(6, 11)}));
        break;
    case picIdle:
        dot(QColor(170, 170, 170));
        break;
    case picFailed:
        dot(QColor(210, 40, 40));
        break;
    case picAborted:
        dot(QColor(230, 160, 20));
        break;
    case picDisabled:
        p.fillRect(QRect(2, 6, 12, 4), QColor(200, 30, 30));
        break;
    case picConcurrent:
        p.fillRect(QRect(2, 4, 12, 3), QColor(40, 90, 200));
        p.fillRect(QRect(2, 9, 12, 3), QColor(40, 90, 200));
        break;
    // An unlisted number gives a fully transparent picture of the usual size.
    default:
        break;
    }
    return QIcon(pixmap);
}

void setPicture(QTreeWidgetItem* item, int column, int index)
{
    // A negative index means no picture. It is still stored, and the empty icon removes what the
    // cell showed before.
    item->setData(column, TSchedulerEditor::PictureRole, index);
    item->setIcon(column, index >= 0 ? picture(index) : QIcon());
}

QAction* action(QObject* owner, const char* name, const QString& caption, const QKeySequence& shortcut,
                const QString& hint)
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    // Without a hint the tooltip falls back on the caption, while the status tip stays empty;
    // A_Abort is created this way.
    a->setToolTip(hint.isEmpty() ? caption : hint);
    a->setStatusTip(hint);
    return a;
}

TGConfigurationContainer* childNode(TGConfigurationContainer* node, const QString& name)
{
    // A missing element and one that is not a container both give null, which readSettings() takes
    // as nothing saved.
    TGConfigurationContainer* child = node->currentFindElement(name);
    return child && child->isContainer() ? child : nullptr;
}

// Loading and saving the planner's settings offer the same kind of file.
QString chooseSettingsFile(TFileDialogKind kind, const QString& caption, QWidget* owner)
{
    // Both callers take an empty name as a cancelled choice and stop without touching anything.
    TFileRequest request;
    request.kind = kind;
    request.caption = caption;
    request.filter = FileFilter;
    request.defaultExtension = FileExtension;
    request.owner = owner;
    return DialogService().chooseFile(request);
}

} // namespace

// ---------------------------------------------------------------- the timer around actions

class TSchedulerEditor::TTimerPause {
public:
    // Keeps the timer from ticking for the life of a handler, including the time its modal dialogs
    // are open. As a local object it also ends on an early return or an exception.
    explicit TTimerPause(TSchedulerEditor* editor) : m_editor(editor) { editor->Timer_AutoRefresh->stop(); }
    ~TTimerPause()
    {
        // The check is read at the end rather than remembered, so the timer follows its current
        // state. Starting anew gives a full interval before the next tick.
        if (m_editor->A_AutoRefresh->isChecked())
            m_editor->Timer_AutoRefresh->start();
    }
    // A copy's destructor would restart the timer while the first pause still lasts.
    TTimerPause(const TTimerPause&) = delete;
    TTimerPause& operator=(const TTimerPause&) = delete;

private:
    TSchedulerEditor* m_editor;
};

// ---------------------------------------------------------------- texts of the list

QString TSchedulerEditor::schedulingText(const TScheduledTaskValues& t)
{
    const TFormatSettings& fs = FormatSettings();
    switch (t.schedulingType) {
    case schtOnce:
        return Format(QStringLiteral("Jednou v %s"), {DateTimeToStr(t.exec_date + t.exec_time)});
    case schtInterval: {
        QString text = Format(QStringLiteral("V intervalu %s"), {TimeToStr(t.exec_interval)});
        // The window is shown when either limit is set, so one from midnight to 06:00 appears
        // although its start is zero. Two zeros leave only the interval.
        if (t.exec_time != 0 || t.exec_timeTo != 0)
            text += QStringLiteral(" (") + TimeToStr(t.exec_time) + QStringLiteral("  -  ") + TimeToStr(t.exec_timeTo)
                + QStringLiteral(")");
        return text;
    }
    case schtDaily:
        return Format(QStringLiteral("Denně v %s"), {TimeToStr(t.exec_time)});
    case schtWeekly:
        // The day is counted from 1 and the names from 0: day 1 takes the first name.
        return Format(QStringLiteral("Týdně: %s v %s"),
                      {fs.LongDayNames.value(t.exec_dayOfWeek - 1), TimeToStr(t.exec_time)});
    case schtMonthly:
        return Format(QStringLiteral("Měsíčně %d. - %d. den v %s"),
                      {int(t.exec_day_from), int(t.exec_day_to), TimeToStr(t.exec_time)});
    case schtYearly:
        // Months are counted from 1 as well, so month 3 takes the name at index 2.
        return Format(QStringLiteral("Ročně  %d. - %d. %s v %s"),
                      {int(t.exec_day_from), int(t.exec_day_to), fs.LongMonthNames.value(t.exec_month - 1),
                       TimeToStr(t.exec_time)});
    case schtOnLine:
        return QStringLiteral("On line");
    // An unknown type leaves the column empty.
    default:
        return QString();
    }
}

QString TSchedulerEditor::execTimeText(const TAgentStatus& status, TDateTime now)
{
    // A zero start means there is no run to show, so the cell stays empty.
    const TDateTime start = status.startTime();
    if (start == 0)
        return QString();
    // A running task is measured up to now and grows with each refresh; a finished one shows its
    // whole duration. Started at 10:00:00 and ended at 10:05:30, it shows five and a half minutes.
    const TDateTime elapsed = (status.isRunning() ? now : status.endTime()) - start;
    return DateTimeToStr(start) + QStringLiteral(" (") + TimeToStr(elapsed) + QStringLiteral(")");
}

QString TSchedulerEditor::messageText(const TAgentStatus& status)
{
    // The cell has room for one line, so a final message is cut at its first CR:
    // "Failed\r\nDetails" shows as "Failed". logLines() gives the full text.
    if (!status.isRunning()) {
        const QString final = status.finalMessage();
        const qsizetype cr = final.indexOf(QLatin1Char('\r'));
        return cr < 0 ? final : final.left(cr);
    }
    QString text = status.progressMessage();
    // Type 3 is shown as a percentage and type 2 as a plain count. Widening to 64 bits keeps the
    // multiplication by 100 from overflowing, and the division drops the fraction: 2 of 3 gives
    // 66%. A maximum of zero gets no suffix, which avoids a division by zero.
    if (status.statusType() == 3 && status.progressMax() > 0)
        text += QStringLiteral(" (")
            + QString::number(qint64(status.progressCurr()) * 100 / status.progressMax()) + QStringLiteral("%)");
    else if (status.statusType() == 2)
        text += QStringLiteral(" (") + QString::number(status.progressCurr()) + QStringLiteral(")");
    return text.isEmpty() ? QStringLiteral("Provádí se...") : text;
}

QRect TSchedulerEditor::fittedGeometry(const QRect& saved, const QRect& screen)
{
    // Only a corner beyond the right or bottom limit is moved: a left of 2500 on a screen 1920
    // wide becomes 0. Moving keeps the size, where setLeft() would change the width. Sizes under
    // 100 are raised, larger ones are left alone.
    QRect r = saved;
    if (r.left() > screen.width())
        r.moveLeft(0);
    if (r.top() > screen.height())
        r.moveTop(0);
    if (r.width() < 100)
        r.setWidth(100);
    if (r.height() < 100)
        r.setHeight(100);
    return r;
}

// ---------------------------------------------------------------- construction

TSchedulerEditor::TSchedulerEditor(QWidget* AOwner, TAbstractSechdulerConnector* connector,
                                   TGConfigurationContainer* node)
    : TAbstractForm(AOwner)
    , ccf(node)
    , taskList(std::make_unique<TTaskList>())
    , schTaskList(std::make_unique<TThreadedScheduledTaskList>())
    , schConnector(connector)
{
    setObjectName(QStringLiteral("SchedulerEditor"));
    setWindowTitle(QStringLiteral("Plánovač úloh"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    auto* root = new QVBoxLayout(this);
    // A saved size under the layout's minimum still holds (the smallest is 100 by 100).
    root->setSizeConstraint(QLayout::SetNoConstraint);

    // Created before readSettings(), which may start it.
    Timer_AutoRefresh = new QTimer(this);
    Timer_AutoRefresh->setObjectName(QStringLiteral("Timer_AutoRefresh"));
    Timer_AutoRefresh->setInterval(AutoRefreshInterval);
    // The timer posts a request rather than refreshing in its own slot, so a
    // refresh never runs inside another event's handling.
    connect(Timer_AutoRefresh, &QTimer::timeout, this, [this] { emit autoRefreshRequested(); });
    connect(this, &TSchedulerEditor::autoRefreshRequested, this, [this] { guarded([this] { refreshList(); }); },
            Qt::QueuedConnection);

    // The toolbar, the context menu and readSettings() all use the actions, so they must exist
    // first.
    createActions();
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QAction* a : {A_New, A_NewAsCopy, A_Edit, A_Delete})
        ToolBar->addAction(a);
    ToolBar->addSeparator();
    ToolBar->addAction(A_MoveUp);
    ToolBar->addAction(A_MoveDown);
    ToolBar->addSeparator();
    ToolBar->addAction(A_Execute);
    ToolBar->addAction(A_Abort);
    ToolBar->addSeparator();
    ToolBar->addAction(A_ShowLog);
    ToolBar->addSeparator();
    ToolBar->addAction(A_Refresh);
    ToolBar->addSeparator();
    ToolBar->addAction(A_Load);
    ToolBar->addAction(A_Save);
    ToolBar->addSeparator();
    ToolBar->addAction(A_AutoRefresh);
    ToolBar->addAction(A_SuspendRestoreScheduler);
    ToolBar->addSeparator();
    ToolBar->addAction(A_SMTP_Settings);
    root->addWidget(ToolBar);

    auto* filter = new QHBoxLayout;
    CHB_QuickFilter = new QCheckBox(QStringLiteral("Jen úloha"), this);
    CHB_QuickFilter->setObjectName(QStringLiteral("CHB_QuickFilter"));
    CB_QuickFilter = new QComboBox(this);
    CB_QuickFilter->setObjectName(QStringLiteral("CB_QuickFilter"));
    CB_QuickFilter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    filter->addWidget(CHB_QuickFilter);
    filter->addWidget(CB_QuickFilter);
    filter->addStretch();
    root->addLayout(filter);

    LV_ScheduledTasks = new QTreeWidget(this);
    LV_ScheduledTasks->setObjectName(QStringLiteral("LV_ScheduledTasks"));
    LV_ScheduledTasks->setColumnCount(ColumnCount);
    LV_ScheduledTasks->setHeaderLabels({QStringLiteral("Kód"), QStringLiteral("Úloha"), QStringLiteral("Parametry"),
                                        QStringLiteral("Plánování"), QStringLiteral("Čas provedení"),
                                        QStringLiteral("Hlášení")});
    LV_ScheduledTasks->setRootIsDecorated(false);
    LV_ScheduledTasks->setUniformRowHeights(true);
    LV_ScheduledTasks->setSelectionMode(QAbstractItemView::SingleSelection);
    LV_ScheduledTasks->header()->setStretchLastSection(false);
    // With this policy the list emits customContextMenuRequested instead of handling the menu
    // itself.
    LV_ScheduledTasks->setContextMenuPolicy(Qt::CustomContextMenu);
    root->addWidget(LV_ScheduledTasks, 1);

    PM_List = new QMenu(this);
    PM_List->setObjectName(QStringLiteral("PM_List"));
    // The menu holds the same action objects as the toolbar, so setActionStates() enables and
    // disables both at once.
    for (QAction* a : {A_New, A_NewAsCopy, A_Edit, A_Delete})
        PM_List->addAction(a);
    PM_List->addSeparator();
    PM_List->addAction(A_Execute);
    PM_List->addAction(A_Abort);
    PM_List->addSeparator();
    PM_List->addAction(A_ShowLog);
    // The shortcuts work while the list has the focus.
    addActions(ToolBar->actions());

    // An item view reports the position in its viewport's coordinates, which exclude the header,
    // so the viewport does the mapping.
    connect(LV_ScheduledTasks, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PM_List->popup(LV_ScheduledTasks->viewport()->mapToGlobal(at)); });
    // Going through the action keeps its rules: trigger() does nothing while the action is
    // disabled, and the handler runs inside guarded().
    connect(LV_ScheduledTasks, &QTreeWidget::itemDoubleClicked, this, [this] { A_Edit->trigger(); });
    connect(LV_ScheduledTasks, &QTreeWidget::itemSelectionChanged, this, [this] { setActionStates(); });
    connect(CHB_QuickFilter, &QCheckBox::toggled, this, [this] { guarded([this] { refreshList(); }); });
    // activated comes only from the user's choice, so filling the box and clearing its index below
    // cause no refresh.
    connect(CB_QuickFilter, &QComboBox::activated, this, [this] { guarded([this] { refreshList(); }); });

    // The catalogue, the list (nothing selected) and the filter's names.
    {
        // The catalogue comes before the list, because fillRow() turns task IDs into names through
        // it.
        auto catalogue = TGConfigurationContainer::Create();
        schConnector->saveTaskListToCCF(catalogue.get());
        taskList->loadFromCCF(catalogue.get());
    }
    // Called without guarded(): a failing connector makes the constructor throw, so the window
    // does not open and the destructor writes no settings.
    refreshList();
    LV_ScheduledTasks->clearSelection();
    LV_ScheduledTasks->setCurrentItem(nullptr);
    QStringList names;
    taskList->getListOfNames(names);
    CB_QuickFilter->addItems(names);
    // With no name chosen, ticking the filter alone still shows the whole list, since
    // refreshList() filters only from index 0 up.
    CB_QuickFilter->setCurrentIndex(-1);
    // An empty catalogue gives 1 and 45 names give 30, after which the popup scrolls.
    CB_QuickFilter->setMaxVisibleItems(std::clamp(int(names.size()), 1, MaxVisibleFilterRows));
    readSettings();
    setActionStates();
}

TSchedulerEditor::~TSchedulerEditor()
{
    // The child widgets still exist here, as QObject deletes them only after this body, so check
    // states and column widths can be read. The configuration node must outlive the editor.
    writeSettings();
}

void TSchedulerEditor::Execute(QWidget* owner, TAbstractSechdulerConnector* connector, TGConfigurationContainer* node)
{
    TSchedulerEditor editor(owner, connector, node);
    // The dialog's result is not used: each change has already gone to the connector when its
    // action ran, so closing the window neither confirms nor cancels anything.
    DialogService().execDialog(&editor, mrCancel, editor.ClassName());
}

void TSchedulerEditor::createActions()
{
    A_New = action(this, "A_New", QStringLiteral("Nová"), QKeySequence(Qt::ALT | Qt::Key_Insert),
                   QStringLiteral("Naplánovat novou úlohu"));
    A_NewAsCopy = action(this, "A_NewAsCopy", QStringLiteral("Nová z kopie"), QKeySequence(Qt::CTRL | Qt::Key_K),
                         QStringLiteral("Naplánovat novou úlohu jako kopii aktuální"));
    A_Edit = action(this, "A_Edit", QStringLiteral("Editovat"), QKeySequence(Qt::CTRL | Qt::Key_Return),
                    QStringLiteral("Editovat vybranou naplánovanou úlohu"));
    A_Delete = action(this, "A_Delete", QStringLiteral("Zrušit"), QKeySequence(Qt::ALT | Qt::Key_Delete),
                      QStringLiteral("Zrušit vybranou naplánovanou úlohu"));
    A_MoveUp = action(this, "A_MoveUp", QStringLiteral("Nahoru"), QKeySequence(Qt::CTRL | Qt::Key_Up),
                      QStringLiteral("Přesunutí úlohy o pozici nahoru"));
    A_MoveDown = action(this, "A_MoveDown", QStringLiteral("Dolů"), QKeySequence(Qt::CTRL | Qt::Key_Down),
                        QStringLiteral("Přesunutí úlohy o pozici dolů"));
    A_Execute = action(this, "A_Execute", QStringLiteral("Spustit"), QKeySequence(Qt::CTRL | Qt::Key_E),
                       QStringLiteral("Stustit úlohu"));
    A_Abort = action(this, "A_Abort", QStringLiteral("Přerušit"), QKeySequence(Qt::CTRL | Qt::Key_B), QString());
    A_ShowLog = action(this, "A_ShowLog", QStringLiteral("Zobrazit LOG"), QKeySequence(Qt::CTRL | Qt::Key_G),
                       QStringLiteral("Zobrazí aktuální LOG úlohy"));
    A_Refresh = action(this, "A_Refresh", QStringLiteral("Obnovit"), QKeySequence(Qt::Key_F5),
                       QStringLiteral("Obnovení seznamu plánovaných úloh"));
    A_Load = action(this, "A_Load", QStringLiteral("Načíst"), QKeySequence(Qt::CTRL | Qt::Key_L),
                    QStringLiteral("Načíst nastavení plánovače úloh ze souboru"));
    A_Save = action(this, "A_Save", QStringLiteral("Uložit"), QKeySequence(Qt::CTRL | Qt::Key_S),
                    QStringLiteral("Uložit nastavení plánovače do souboru"));
    A_AutoRefresh = action(this, "A_AutoRefresh", QStringLiteral("Automatická obnova"), QKeySequence(),
                           QStringLiteral("Automatická obnova seznamu plánovaných úloh"));
    A_AutoRefresh->setCheckable(true);
    A_SuspendRestoreScheduler
        = action(this, "A_SuspendRestoreScheduler", QStringLiteral("Pozastavit/Spustit plánovač"), QKeySequence(),
                 QStringLiteral("Pozastavit/Spustit plánování úloh"));
    A_SuspendRestoreScheduler->setCheckable(true);
    A_SMTP_Settings = action(this, "A_SMTP_Settings", QStringLiteral("Nastavení SMTP severu"), QKeySequence(),
                             QStringLiteral("Nastavení SMTP serveru"));

    // Ties each action to its handler. An action missing here would show in the window and do
    // nothing.
    const std::pair<QAction*, void (TSchedulerEditor::*)()> handlers[] = {
        {A_New, &TSchedulerEditor::A_NewExecute},
        {A_NewAsCopy, &TSchedulerEditor::A_NewAsCopyExecute},
        {A_Edit, &TSchedulerEditor::A_EditExecute},
        {A_Delete, &TSchedulerEditor::A_DeleteExecute},
        {A_MoveUp, &TSchedulerEditor::A_MoveUpExecute},
        {A_MoveDown, &TSchedulerEditor::A_MoveDownExecute},
        {A_Execute, &TSchedulerEditor::A_ExecuteExecute},
        {A_Abort, &TSchedulerEditor::A_AbortExecute},
        {A_ShowLog, &TSchedulerEditor::A_ShowLogExecute},
        {A_Refresh, &TSchedulerEditor::A_RefreshExecute},
        {A_Load, &TSchedulerEditor::A_LoadExecute},
        {A_Save, &TSchedulerEditor::A_SaveExecute},
        {A_AutoRefresh, &TSchedulerEditor::A_AutoRefreshExecute},
        {A_SuspendRestoreScheduler, &TSchedulerEditor::A_SuspendRestoreSchedulerExecute},
        {A_SMTP_Settings, &TSchedulerEditor::A_SMTP_SettingsExecute},
    };
    // guarded() keeps standard exceptions from leaving the slot, which Qt's event loop does not
    // support. The handler is captured by initialisation because a structured binding cannot be
    // captured by plain name before C++20.
    for (const auto& [a, handler] : handlers)
        connect(a, &QAction::triggered, this, [this, handler = handler] { guarded([this, handler] { (this->*handler)(); }); });
}

// ---------------------------------------------------------------- settings

void TSchedulerEditor::readSettings()
{
    const bool autoRefresh = ccf->currentGetBooleanDefault(QStringLiteral("AutoRefresh"), false);
    TGConfigurationContainer* listView = childNode(ccf, QStringLiteral("ListView"));
    for (int c = 0; c < ColumnCount; ++c)
        LV_ScheduledTasks->setColumnWidth(
            c, listView ? listView->currentGetIntegerDefault(QString::fromLatin1(ColumnSettings[c].key),
                                                              ColumnSettings[c].defaultWidth)
                        : ColumnSettings[c].defaultWidth);
    // setChecked() does not emit triggered, so A_AutoRefreshExecute() is not run and the timer has
    // to be started here.
    A_AutoRefresh->setChecked(autoRefresh);
    if (autoRefresh)
        Timer_AutoRefresh->start();

    // Set first, so that it remains when no complete place was saved. It is also the size to
    // return to if only the maximized state is restored.
    resize(DesignedWidth, DesignedHeight);
    TGConfigurationContainer* state = childNode(ccf, QStringLiteral("WindowState"));
    const QStringList keys{QStringLiteral("Left"), QStringLiteral("Top"), QStringLiteral("Width"),
                           QStringLiteral("Height")};
    // A place counts only with all four values; three of them are ignored. The short circuit in
    // the loop also keeps a null state from being used.
    bool complete = state != nullptr;
    for (const QString& key : keys)
        complete = complete && state->currentIndexOf(key) >= 0;
    if (complete) {
        setGeometry(state->currentGetInteger(QStringLiteral("Left")), state->currentGetInteger(QStringLiteral("Top")),
                    state->currentGetInteger(QStringLiteral("Width")),
                    state->currentGetInteger(QStringLiteral("Height")));
        // Tells showEvent() not to centre the window.
        m_placed = true;
    }
    // Applied after the geometry, so the restored place remains the one the window returns to when
    // it is no longer maximized.
    if (state && state->currentGetBooleanDefault(QStringLiteral("Maximized"), false))
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TSchedulerEditor::writeSettings()
{
    ccf->currentSetBooleanDefault(QStringLiteral("AutoRefresh"), A_AutoRefresh->isChecked(), false);
    TGConfigurationContainer* listView = ccf->setContext(QStringLiteral("ListView"), true);
    for (int c = 0; c < ColumnCount; ++c)
        listView->currentSetIntegerDefault(QString::fromLatin1(ColumnSettings[c].key),
                                           LV_ScheduledTasks->columnWidth(c), ColumnSettings[c].defaultWidth);
    // A ListView node without entries is removed rather than kept; readSettings() then takes the
    // default width for each column.
    const bool listViewEmpty = listView->currentCount() == 0;
    ccf->setContext(QString(), false);
    if (listViewEmpty)
        ccf->currentDeleteItem(QStringLiteral("ListView"));
    TGConfigurationContainer* state = ccf->setContext(QStringLiteral("WindowState"), true);
    // While maximized, the geometry from before maximizing is stored; otherwise the next start
    // would use the full-screen size as the normal one.
    const QRect r = isMaximized() ? normalGeometry() : geometry();
    state->currentSetInteger(QStringLiteral("Left"), r.left(), true);
    state->currentSetInteger(QStringLiteral("Top"), r.top(), true);
    state->currentSetInteger(QStringLiteral("Width"), r.width(), true);
    state->currentSetInteger(QStringLiteral("Height"), r.height(), true);
    state->currentSetBooleanDefault(QStringLiteral("Maximized"), isMaximized(), false);
    ccf->setContext(QString(), false);
}

void TSchedulerEditor::showEvent(QShowEvent* event)
{
    TAbstractForm::showEvent(event);
    // Spontaneous events come from the window system, for example on return from the minimized
    // state, and must not move the window.
    if (event->spontaneous())
        return;
    if (!m_placed) {
        // Without a saved place: centred over the program's window.
        PositionDialogOverOwner(this, parentWidget() ? parentWidget() : ApplicationMainForm());
        m_placed = true;
    }
    // Runs on each show by the program, for a saved place as well as a centred one. A maximized
    // window is left to the window system.
    if (!isMaximized()) {
        const QScreen* s = screen();
        if (s)
            setGeometry(fittedGeometry(geometry(), s->geometry()));
    }
}

// ---------------------------------------------------------------- the list

TScheduledTask* TSchedulerEditor::selectedTask() const
{
    // A null code stands for no selection. The pointer belongs to schTaskList and must not be used
    // after refreshList(), which replaces the tasks; callers keep the code instead.
    const QString code = selectedCode();
    return code.isNull() ? nullptr : schTaskList->findByCode(code);
}

QString TSchedulerEditor::selectedCode() const
{
    const QList<QTreeWidgetItem*> selected = LV_ScheduledTasks->selectedItems();
    if (selected.isEmpty())
        return QString();
    // The code is stored in the row as data, so a row needs no pointer to a task object.
    return selected.first()->data(colCode, Qt::UserRole).toString();
}

void TSchedulerEditor::fillRow(QTreeWidgetItem* item, TScheduledTask* task) const
{
    const TScheduledTaskValues v = task->values();
    const TAgentStatus& status = *task->status();
    item->setData(colCode, Qt::UserRole, v.code);
    item->setText(colCode, v.code);
    // A current run outranks the last result, so a task started again after a failure shows as
    // running. Results other than 1 and 2 show as idle.
    int codePicture = picIdle;
    if (status.isRunning())
        codePicture = picRunning;
    else if (status.agentResult() == 1)
        codePicture = picFailed;
    else if (status.agentResult() == 2)
        codePicture = picAborted;
    setPicture(item, colCode, codePicture);
    item->setText(colTask, taskList->getNameByID(v.taskID));
    // replace() works in place and the values are const, so a copy is changed. Lines "A=1" and
    // "B=2" become "A=1 B=2", which keeps the row one line high.
    item->setText(colParameters, QString(v.parameters).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
    item->setText(colScheduling, schedulingText(v));
    // Being disabled outranks concurrent execution; a task that is neither gets no picture.
    setPicture(item, colScheduling, v.disabled ? picDisabled : v.concurentExecution ? picConcurrent : -1);
    item->setText(colExecTime, execTimeText(status, Now()));
    item->setText(colMessage, messageText(status));
}

void TSchedulerEditor::refreshList(const QString& codeToSelect)
{
    TWaitCursor wait;
    // A code given by the caller wins over the current selection. It must be read before the rows
    // are cleared.
    const QString code = codeToSelect.isEmpty() ? selectedCode() : codeToSelect;
    // Everything is read before anything changes, so a failed call leaves the list as it was.
    auto list = TGConfigurationContainer::Create();
    schConnector->saveSheduledTaskListToCCF(list.get());
    auto statuses = TGConfigurationContainer::Create();
    schConnector->saveSheduledTaskStatusListToCCF(statuses.get());
    const bool suspended = schConnector->tasksExecutingSuspended();
    auto tasks = TThreadedScheduledTaskList::readTasks(list.get());
    schTaskList->replaceTasks(std::move(tasks));
    // Statuses are loaded after the tasks are replaced, so that they go to the new task objects.
    schTaskList->loadSheduledTaskStatusListFromCCF(statuses.get());

    // -1 means no filter. It also remains when the chosen name is not found in the catalogue, and
    // then all tasks are listed.
    int filterTaskID = -1;
    if (CHB_QuickFilter->isChecked() && CB_QuickFilter->currentIndex() >= 0)
        if (const TTask* t = taskList->findByName(CB_QuickFilter->currentText(), true))
            filterTaskID = t->id();

    LV_ScheduledTasks->setUpdatesEnabled(false);
    // Clearing and selecting would otherwise run setActionStates() in the middle of the rebuild.
    // The block lasts to the end of the method, hence the explicit call there.
    const QSignalBlocker block(LV_ScheduledTasks);
    LV_ScheduledTasks->clear();
    QTreeWidgetItem* toSelect = nullptr;
    for (int i = 0; i < schTaskList->count(); ++i) {
        TScheduledTask* task = schTaskList->items(i);
        if (filterTaskID >= 0 && task->taskID() != filterTaskID)
            continue;
        auto* item = new QTreeWidgetItem(LV_ScheduledTasks);
        fillRow(item, task);
        // If the task was deleted or the filter hides it, no row matches and the list ends without
        // a selection.
        if (!code.isEmpty() && task->code() == code)
            toSelect = item;
    }
    if (toSelect) {
        LV_ScheduledTasks->setCurrentItem(toSelect);
        toSelect->setSelected(true);
    }
    LV_ScheduledTasks->setUpdatesEnabled(true);
    // Only a click emits triggered, so setting the check here does not suspend or resume anything.
    A_SuspendRestoreScheduler->setChecked(suspended);
    setActionStates();
}

void TSchedulerEditor::setActionStates()
{
    QFont font = CHB_QuickFilter->font();
    // The bold caption shows that the list is filtered.
    font.setBold(CHB_QuickFilter->isChecked());
    CHB_QuickFilter->setFont(font);
    TScheduledTask* task = selectedTask();
    const bool selected = task != nullptr;
    const bool running = selected && task->status()->isRunning();
    for (QAction* a : {A_Edit, A_MoveUp, A_MoveDown, A_ShowLog})
        a->setEnabled(selected);
    // A running task can be neither deleted nor started again. The state is the one read at the
    // last refresh.
    A_Delete->setEnabled(selected && !running);
    A_Execute->setEnabled(selected && !running);
    // running implies a selected task, so the pointer is used only when it is not null.
    A_Abort->setEnabled(running && task->status()->abortAvailable());
}

void TSchedulerEditor::guarded(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
    // Also runs after a failure, so the buttons match the list whatever point the action reached.
    setActionStates();
}

// ---------------------------------------------------------------- actions

void TSchedulerEditor::addNewTask(TScheduledTask& task)
{
    // The form writes into the task only on OK, so after a cancel there is nothing to send.
    if (!TScheduledTaskForm::Execute(this, true, &task, schTaskList.get(), taskList.get()))
        return;
    auto node = TGConfigurationContainer::Create();
    task.saveToCCF(node.get());
    schConnector->addScheduledTask(node.get());
    // Selects the new row by the code as it stands after the form, which may differ from the one
    // it opened with.
    refreshList(task.code());
}

void TSchedulerEditor::A_NewExecute()
{
    TTimerPause pause(this);
    TScheduledTask task;
    addNewTask(task);
}

void TSchedulerEditor::A_NewAsCopyExecute()
{
    TTimerPause pause(this);
    TScheduledTask* selected = selectedTask();
    if (!selected)
        return;
    TScheduledTask copy(*selected);
    // Gives the copy a code other than the original's, "A1" becoming "#A1"; it can still be
    // changed in the form.
    copy.setCode(QStringLiteral("#") + selected->code());
    addNewTask(copy);
}

void TSchedulerEditor::A_EditExecute()
{
    TTimerPause pause(this);
    TScheduledTask* task = selectedTask();
    if (!task)
        return;
    // Kept from before the edit, because the user may change it. When "A" is renamed to "B", the
    // update is addressed to "A" and the refresh selects "B".
    const QString code = task->code();
    // The service may have changed the task since the last refresh.
    auto node = TGConfigurationContainer::Create();
    schConnector->saveSheduledTaskToCCF(code, node.get());
    auto status = TGConfigurationContainer::Create();
    // Both answers are fetched before the task is changed, so a failed call leaves task and row as
    // they were.
    schConnector->saveSheduledTaskStatusToCCF(code, status.get());
    task->setValues(TScheduledTaskValues::loadFromCCF(node.get()));
    task->status()->loadFromCCF(status.get());
    // The row is redrawn now, so it matches the form even if the edit is then cancelled.
    if (QTreeWidgetItem* item = LV_ScheduledTasks->currentItem())
        fillRow(item, task);
    // The form edits a copy: the list's copy changes only through the refresh.
    TScheduledTask edited(*task);
    if (!TScheduledTaskForm::Execute(this, false, &edited, schTaskList.get(), taskList.get()))
        return;
    auto changed = TGConfigurationContainer::Create();
    edited.saveToCCF(changed.get());
    schConnector->updateScheduledTask(code, changed.get());
    refreshList(edited.code());
}

void TSchedulerEditor::A_DeleteExecute()
{
    TTimerPause pause(this);
    TScheduledTask* task = selectedTask();
    if (!task || task->status()->isRunning())
        return;
    const QString code = task->code();
    if (!QuestMsg(Format(QStringLiteral("Opravdu si přejete zrušit naplánovanou úlohu s kódem: %s ?"), {code}), false))
        return;
    schConnector->deleteScheduledTask(code);
    // No code is passed: the deleted task's row is gone, so nothing ends up selected.
    refreshList();
}

void TSchedulerEditor::moveSelected(bool up)
{
    TTimerPause pause(this);
    const QString code = selectedCode();
    if (code.isNull())
        return;
    schConnector->moveScheduledTask(code, up);
    // Passing the code keeps the moved task selected, so the command can be repeated to move it
    // further.
    refreshList(code);
}

void TSchedulerEditor::A_MoveUpExecute()
{
    moveSelected(true);
}

void TSchedulerEditor::A_MoveDownExecute()
{
    moveSelected(false);
}

void TSchedulerEditor::A_ExecuteExecute()
{
    TTimerPause pause(this);
    TScheduledTask* task = selectedTask();
    if (!task || task->status()->isRunning())
        return;
    schConnector->executeScheduledTask(task->code());
    refreshList();
}

void TSchedulerEditor::A_AbortExecute()
{
    TTimerPause pause(this);
    // The request needs only the code, so the task object is not looked up.
    const QString code = selectedCode();
    if (code.isNull())
        return;
    schConnector->requestAbortScheduledTask(code);
    refreshList();
}

void TSchedulerEditor::A_ShowLogExecute()
{
    TTimerPause pause(this);
    TScheduledTask* task = selectedTask();
    if (!task)
        return;
    // Shows the status held since the last refresh, without asking the connector again.
    ShowStringListViewer(QStringLiteral("LOG"), logLines(*task->status()));
}

QStringList TSchedulerEditor::logLines(const TAgentStatus& status)
{
    // The final message comes first and uncut, followed by the collected log lines.
    QStringList lines{status.finalMessage() + QLatin1Char('\r')};
    QStringList log;
    status.getLog(log);
    return lines + log;
}

void TSchedulerEditor::A_RefreshExecute()
{
    // The timer is not paused here, so its five-second rhythm runs on.
    refreshList();
}

void TSchedulerEditor::A_LoadExecute()
{
    TTimerPause pause(this);
    const QString fileName = chooseSettingsFile(TFileDialogKind::Open, QStringLiteral("Načíst nastavení plánovače"), this);
    if (fileName.isEmpty())
        return;
    // isFile() is false for a folder as well as for a missing path. guarded() shows the thrown
    // message.
    if (!QFileInfo(fileName).isFile())
        throw Exception(Format(QStringLiteral("Soubor \"%s\" neexistuje!"), {fileName}));
    if (!QuestMsg(Format(QStringLiteral("Atuální naplánované úlohy budou zrušeny.\r\nOpravdu si přejete načíst "
                                        "nastavení plánovače ze souboru \"%s\" ?"),
                         {fileName}),
                  false))
        return;
    auto content = TGConfigurationContainer::Create();
    // The file is read into a local container first; the connector is called only after that.
    content->loadFromFile(fileName);
    schConnector->loadSheduledTaskListFromCCF(content.get());
    refreshList();
}

void TSchedulerEditor::A_SaveExecute()
{
    TTimerPause pause(this);
    // Brings in the service's current tasks before they are written. The quick filter does not
    // shorten the file, since it limits only the rows and schTaskList holds all tasks.
    refreshList();
    const QString fileName = chooseSettingsFile(TFileDialogKind::Save, QStringLiteral("Uložit nastavení plánovače"), this);
    if (fileName.isEmpty())
        return;
    if (QFileInfo::exists(fileName)
        && !QuestMsg(Format(QStringLiteral("Soubor \"%s\" již existuje. Přejete si jej přepsat?"), {fileName}), false))
        return;
    auto content = TGConfigurationContainer::Create();
    schTaskList->saveToCCF(content.get());
    content->saveToFile(fileName);
}

void TSchedulerEditor::A_AutoRefreshExecute()
{
    // A checkable action has toggled itself already.
    if (A_AutoRefresh->isChecked())
        Timer_AutoRefresh->start();
    else
        Timer_AutoRefresh->stop();
}

void TSchedulerEditor::A_SuspendRestoreSchedulerExecute()
{
    // The check follows what the service does, not the click.
    const bool checkedBefore = !A_SuspendRestoreScheduler->isChecked();
    try {
        // The direction is decided by the service's own state, which may have changed since the
        // last refresh.
        if (schConnector->tasksExecutingSuspended()) {
            schConnector->resumeTasksExecuting();
            A_SuspendRestoreScheduler->setChecked(false);
        } else {
            schConnector->suspendTasksExecuting(false, true);
            A_SuspendRestoreScheduler->setChecked(true);
        }
    } catch (...) {
        // The toggle by the click is undone when a call fails, and the exception goes on to
        // guarded() for its message.
        A_SuspendRestoreScheduler->setChecked(checkedBefore);
        throw;
    }
    refreshList();
}

void TSchedulerEditor::A_SMTP_SettingsExecute()
{
    auto settings = TGConfigurationContainer::Create();
    // The form works on a freshly read container, which is sent back only after OK; a cancel
    // simply drops it.
    schConnector->saveSMTPSettingsToCCF(settings.get());
    if (!TSMTP_SettingsForm::Execute(this, settings.get()))
        return;
    schConnector->loadSMTPSettingsFromCCF(settings.get());
    refreshList();
}
