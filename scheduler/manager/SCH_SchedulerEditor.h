#pragma once

#include "scheduler/model/SCH_ScheduledTask.h"

#include "foundation/ui/AbstractForm.h"

#include <QRect>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QMenu;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TAbstractSechdulerConnector;
class TAgentStatus;
class TGConfigurationContainer;
class TTaskList;
class TThreadedScheduledTaskList;

// The schedule of one service: local copies of its catalogue and schedule,
// every change sent through the connector and followed by a refresh from the
// service, so the copies never hold a change the service has not made.
class TSchedulerEditor : public TAbstractForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TSchedulerEditor")
public:
    // The node holds the editor's settings and gets them back at the end.
    TSchedulerEditor(QWidget* AOwner, TAbstractSechdulerConnector* connector, TGConfigurationContainer* node);
    ~TSchedulerEditor() override;

    // Shows the editor modally.
    static void Execute(QWidget* owner, TAbstractSechdulerConnector* connector, TGConfigurationContainer* node);

    TGConfigurationContainer* ccf;
    std::unique_ptr<TTaskList> taskList;
    std::unique_ptr<TThreadedScheduledTaskList> schTaskList;
    TAbstractSechdulerConnector* schConnector;

    QToolBar* ToolBar = nullptr;
    QCheckBox* CHB_QuickFilter = nullptr;
    QComboBox* CB_QuickFilter = nullptr;
    QTreeWidget* LV_ScheduledTasks = nullptr;
    QMenu* PM_List = nullptr;
    QTimer* Timer_AutoRefresh = nullptr;

    QAction* A_New = nullptr;
    QAction* A_NewAsCopy = nullptr;
    QAction* A_Edit = nullptr;
    QAction* A_Delete = nullptr;
    QAction* A_MoveUp = nullptr;
    QAction* A_MoveDown = nullptr;
    QAction* A_Execute = nullptr;
    QAction* A_Abort = nullptr;
    QAction* A_ShowLog = nullptr;
    QAction* A_Refresh = nullptr;
    QAction* A_Load = nullptr;
    QAction* A_Save = nullptr;
    QAction* A_AutoRefresh = nullptr;
    QAction* A_SuspendRestoreScheduler = nullptr;
    QAction* A_SMTP_Settings = nullptr;

    enum TColumn { colCode, colTask, colParameters, colScheduling, colExecTime, colMessage, ColumnCount };
    // The picture of a cell, kept in the item under this role (-1 for none).
    static constexpr int PictureRole = Qt::UserRole + 1;

    // The texts of the list's cells.
    static QString schedulingText(const TScheduledTaskValues& task);
    static QString execTimeText(const TAgentStatus& status, TDateTime now);
    static QString messageText(const TAgentStatus& status);
    // What Show log shows: the final message and a CR, then the log's lines.
    static QStringList logLines(const TAgentStatus& status);
    // A saved window rectangle brought onto the screen.
    static QRect fittedGeometry(const QRect& saved, const QRect& screen);

    // Rebuilds the list from the service; selects codeToSelect when given,
    // else keeps the selected row's code.
    void refreshList(const QString& codeToSelect = QString());
    void setActionStates();
    // The scheduled task of the selected row; null without one.
    TScheduledTask* selectedTask() const;
    QString selectedCode() const;

    void A_NewExecute();
    void A_NewAsCopyExecute();
    void A_EditExecute();
    void A_DeleteExecute();
    void A_MoveUpExecute();
    void A_MoveDownExecute();
    void A_ExecuteExecute();
    void A_AbortExecute();
    void A_ShowLogExecute();
    void A_RefreshExecute();
    void A_LoadExecute();
    void A_SaveExecute();
    void A_AutoRefreshExecute();
    void A_SuspendRestoreSchedulerExecute();
    void A_SMTP_SettingsExecute();

signals:
    // Posted by the auto-refresh timer; the list refreshes when it arrives.
    void autoRefreshRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Stops the auto-refresh timer for the life of an action.
    class TTimerPause;
    void createActions();
    void fillRow(QTreeWidgetItem* item, TScheduledTask* task) const;
    void addNewTask(TScheduledTask& task);
    void moveSelected(bool up);
    // Runs an action; a raised error is shown and the list keeps its state.
    void guarded(const std::function<void()>& action);
    void readSettings();
    void writeSettings();
    bool m_placed = false;
};
