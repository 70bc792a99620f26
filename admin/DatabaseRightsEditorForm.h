#pragma once

#include "frame/ASSForm.h"

#include <QList>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QBoxLayout;
class QMenuBar;
class QPushButton;
class QSplitter;
class QTabWidget;
class QVBoxLayout;
class TADOConnection;
class TADOQuery;
class TAbstractDataModule;
class TCustomRightsPage;
class TDatabaseRightsPage;
class TMenuRightsPage;
class TReportRightsPage;
class TDataSource;
class TDBGrid;
class TField;
class TDBStructure;
class TGConfigurationContainer;
class TSecurity;
class TSecurityDialogs;
struct TFileRequest;

// What the users editor and the groups editor share: the list on the left,
// the four rights pages with the page protocol, the members list, the rights
// actions, the panel sizes kept under "\WindowState", find, close and the
// file dialogs. Each editor adds its first page and its own operations.
class TDatabaseRightsEditorForm : public TAbstractStatusSavingForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TDatabaseRightsEditorForm")
public:
    ~TDatabaseRightsEditorForm() override;

    TAbstractDataModule* dataModule = nullptr;
    TADOConnection* connection = nullptr;
    TSecurity* security = nullptr;
    TDBStructure* structure = nullptr;
    QString applicationID;
    TSecurityDialogs* securityDialogs = nullptr;
    QMenuBar* mainMenu = nullptr;
    QStringList invisibleMenuItems;

    // The rows edited (users or groups) and the members of the current one.
    std::unique_ptr<TADOQuery> Q_Rows, Q_Members;
    std::unique_ptr<TDataSource> DS_Rows, DS_Members;

    QSplitter *S_Main = nullptr, *S_Basic = nullptr, *S_Bottom = nullptr;
    TDBGrid* DBG_List = nullptr;
    QTabWidget* PageControl = nullptr;
    TCustomRightsPage* customPage = nullptr;
    TMenuRightsPage* menuPage = nullptr;
    TDatabaseRightsPage* databasePage = nullptr;
    TReportRightsPage* reportPage = nullptr;
    TDBGrid* DBG_Members = nullptr;

    QAction *A_Close = nullptr, *A_TableRead = nullptr, *A_TableWrite = nullptr, *A_TableInsert = nullptr,
            *A_TableDelete = nullptr, *A_FieldRead = nullptr, *A_FieldWrite = nullptr,
            *A_ChangeTableOrFieldReadRight = nullptr, *A_ChangeTableOrFieldWriteRight = nullptr,
            *A_ChangeTableInsertRight = nullptr, *A_ChangeTableDeleteRight = nullptr,
            *A_ChangeItemVisibility = nullptr, *A_AllDatabaseRights = nullptr, *A_NoDatabaseRights = nullptr,
            *A_VisibleAllMenuItems = nullptr, *A_UnvisibleAllMenuItems = nullptr,
            *A_VisibleAllCategoriesAndReportstems = nullptr, *A_UnvisibleAllCategoriesAndReportstems = nullptr;

    // The name of the current row, trimmed; empty without one.
    QString currentName() const;
    // Names are compared upper-cased in the program: SQL's UPPER knows only
    // ASCII on SQLite.
    bool nameExists(const QString& name) const;

    // The page protocol: the visible page is stored before the row or the
    // page changes, and loaded after.
    void storeVisiblePage();
    void loadVisiblePage();
    // Shows the page when the visible one could be stored; false otherwise.
    bool showPage(int index);

    int panelSize(int panel) const;
    void setPanelSize(int panel, int size);

    void A_CloseExecute();
    void SaveFormState() override;

protected:
    TDatabaseRightsEditorForm(QWidget* owner, TGConfigurationContainer* _ccf, int databasePageKind);
    // Builds the window and opens the lists; call once, after construction.
    void setUp();

    // What each editor says of itself.
    virtual QString rowsTable() const = 0;
    virtual QString nameColumn() const = 0;
    virtual void prepareRowsQuery() = 0;
    virtual QString listTitle() const = 0;
    virtual QString membersCaption() const = 0;
    virtual QString membersColumn() const = 0;   // the column the members list shows
    virtual QString membersKeyColumn() const = 0; // the column that holds the current row's name
    virtual QString membersTitle() const = 0;
    virtual QString panelSettingKey(int panel) const = 0;
    // Both editors keep the same panels; only the list and the first page's
    // bottom-left panel are named after what they hold.
    static QString sharedPanelKey(int panel, const QString& listPanel, const QString& firstPageLeftPanel);
    static int panelSettingDefault(int panel);
    // The question before all rights of a page are set; empty asks nothing.
    virtual QString allRightsQuestion(int page, bool on) const = 0;
    virtual bool allRightsDefaultAnswer() const = 0;
    virtual void callTableHook(int kind, const QString& name, const QString& table, bool value) = 0;
    // The editor's widgets above the list, on the first page's top and at
    // its bottom left; its own actions and the buttons of the members list.
    virtual void buildListTop(QVBoxLayout*) { }
    virtual void buildFirstPageTop(QWidget* top, QBoxLayout* layout) = 0;
    virtual QWidget* buildFirstPageLeft(QSplitter* parent) = 0;
    virtual void buildOwnActions(QBoxLayout* bar) = 0;
    virtual QList<QPushButton*> membersButtons(QWidget* parent) = 0;
    // The actions available only on the first page.
    virtual QList<QAction*> firstPageActions() const = 0;

    // The rights columns as the rows and their files name them.
    static constexpr const char* RightsColumns[] = { "CustomRightsCCF", "MenuRightsCCF", "DBRightsCCF", "RMRightsCCF" };
    // A rights or settings column as a container; NULL or empty is an empty one.
    static std::unique_ptr<TGConfigurationContainer> containerOf(TField& field);
    // Files keep texts without the padding the columns give them.
    static QString trimmedRight(const QString& s);

    // An action whose errors reach the error box.
    QAction* newAction(const QString& name, const QString& caption, const QString& hint, const QKeySequence& key,
        std::function<void()> run);
    void addBarButton(QBoxLayout* bar, QAction* action);
    void reopenMembers();
    void postPendingEdits();
    // The page protocol of one page; an editor with pages of its own adds
    // theirs.
    virtual void storePage(int index);
    virtual void loadPage(int index);
    virtual void updateActions();
    // Moves to the first row whose name begins with the text, case ignored.
    void findByPrefix(const QString& title, const QString& prompt);
    // The names picked in a list dialog; empty when it is cancelled.
    QStringList chooseNames(const QString& dialogName, const QString& title, const QString& caption,
        const QString& listName, const QStringList& names);
    // The name typed in a loop until it is free; empty when cancelled.
    QString askNewName(const QString& title, const QString& prompt, const QString& offered, const QString& taken);
    // A file to write or read through the dialog service; empty when none.
    QString chooseFile(bool save, const QString& caption, const QString& filter, const QString& extension,
        const QString& fileName);
    void FormShow() override;

    class ScrollGuard {
    public:
        explicit ScrollGuard(TDatabaseRightsEditorForm* form)
            : m_form(form)
        {
            ++m_form->m_scrollGuard;
        }
        ~ScrollGuard() { --m_form->m_scrollGuard; }
        ScrollGuard(const ScrollGuard&) = delete;
        ScrollGuard& operator=(const ScrollGuard&) = delete;

    private:
        TDatabaseRightsEditorForm* m_form;
    };

    static constexpr int MaxNameLength = 25;

    int m_page = 0;
    int m_scrollGuard = 0;
    bool m_closing = false;
    std::array<int, 4> m_panelSizes {};

private:
    void buildLayout();
    void buildRightsActions();
    int m_databasePageKind;
};
