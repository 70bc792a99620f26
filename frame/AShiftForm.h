#pragma once

#include "frame/ABrowser.h"
#include "frame/ANMForm.h"
#include "frame/AShiftBrws.h"

#include <QFrame>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QPushButton;
class QToolButton;
class TProgressObject;
class TAbstractShiftForm;

// The bar between the two lists: dragging it sets the width of the left
// panel, releasing it tells the form.
class TShiftFormSplitter : public QFrame {
    Q_OBJECT
public:
    TShiftFormSplitter(QWidget* parent, QWidget* leftPanel);
    void setRightPanel(QWidget* rightPanel) { m_rightPanel = rightPanel; }

Q_SIGNALS:
    void moved();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* m_leftPanel;
    QWidget* m_rightPanel = nullptr;
    int m_pressX = 0;
    int m_room = 0;
    int m_pressWidth = 0;
    bool m_dragging = false;
};

// The class reference of a shift form: its virtual constructor.
struct TShiftFormClass {
    QString ClassName;
    std::function<TAbstractShiftForm*(QWidget* owner, TGConfigurationContainer* ccf, TDataSource* master)> create;
    explicit operator bool() const { return bool(create); }
    template <class T> static TShiftFormClass of();
};

// The membership editor: the records not chosen on the left, the chosen ones
// on the right, and buttons or drags that move the selected or all rows
// across. What a move writes is the concrete form's moveRecordLeft and
// moveRecordRight; the form walks the records, refreshes both lists and
// keeps the split between them. Shown on its own through Execute, or
// embedded in a page of a record form.
class TAbstractShiftForm : public TAbstractNonModalForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TAbstractShiftForm")
public:
    // The construction is finished by CreateCustom, once the concrete form
    // is whole; Create does both.
    TAbstractShiftForm(QWidget* AOwner, TGConfigurationContainer* _ccf, TDataSource* AMasterDataSource);
    ~TAbstractShiftForm() override;

    template <class T> static T* Create(QWidget* AOwner, TGConfigurationContainer* _ccf, TDataSource* AMasterDataSource)
    {
        std::unique_ptr<T> form(new T(AOwner, _ccf, AMasterDataSource));
        form->CreateCustom();
        return form.release();
    }

    // Shows a form without a master data source modally in a window of its
    // own and frees it; the modal result.
    template <class T> static int Execute(QWidget* AOwner, TGConfigurationContainer* _ccf)
    {
        std::unique_ptr<T> form(Create<T>(AOwner, _ccf, nullptr));
        return form->showModal();
    }

    static TAbstractShiftForm* CreateNestedShiftForm(QWidget* AOwner, TGConfigurationContainer* _ccf,
        const TShiftFormClass& AShiftFormClass, TDataSource* MasterDataSource, QWidget* ParentWinControl);
    static TAbstractShiftForm* CreateOrRefreshNestedShiftForm(QWidget* AOwner, TGConfigurationContainer* _ccf,
        const TShiftFormClass& AShiftFormClass, TDataSource* MasterDataSource, QWidget* ParentWinControl);

    // ---- over the shift forms inside a control
    static void DestroyNestedShiftForms(QWidget* _parentWinControl);
    static TAbstractShiftForm* findFirstNestedShiftForm(QWidget* _parentWinControl);
    static void postAllNestedShiftFormDataSets(QWidget* _parentWinControl);
    static void cancelAllNestedShiftFormDataSets(QWidget* _parentWinControl);

    void InsertFormToControl(QWidget* ParentWinControl);
    TAbstractNestedShiftBrowser* GetLeftBrowser() const { return LeftBrowser; }
    TAbstractNestedShiftBrowser* GetRightBrowser() const { return RightBrowser; }

    // ---- overridable operations, in the order of their slots
    virtual void initializeShiftForm() { }
    virtual TBrowserFormClass getLeftBrowserExtraData() { return {}; }
    virtual TBrowserFormClass getRightBrowserExtraData() { return {}; }
    // The current record of the right list's dataset goes to the left side.
    virtual void moveRecordLeft() = 0;
    // The current record of the left list's dataset goes to the right side.
    virtual void moveRecordRight() = 0;
    // Walks the list's selected or all rows through the two operations
    // above. An error ends the walk and is shown; what moved stays moved and
    // both lists are refreshed in any case.
    virtual void MoveRecords(TAbstractNestedShiftBrowser* browser, bool onlySelected, bool toLeft);
    virtual bool canMoveRecords(bool onlySelected, bool toLeft);
    virtual void afterMoveRecords(bool onlySelected, bool toLeft);
    virtual void CreateCustom();
    virtual void RefreshDataSets();
    virtual void ActivateBrowserFilters();
    virtual void MoveSelectedRecordsLeft();
    virtual void MoveSelectedRecordsRight();
    virtual void MoveAllRecordsLeft();
    virtual void MoveAllRecordsRight();
    // ---- overridable by name
    virtual TShiftBrowserClass getLeftBrowserClass();
    virtual TShiftBrowserClass getRightBrowserClass();
    virtual TAbstractNestedShiftBrowser* createLeftBrowser();
    virtual TAbstractNestedShiftBrowser* createRightBrowser();
    virtual void getLeftStaticFilter(QString& filter) { filter.clear(); }
    virtual void getRightStaticFilter(QString& filter) { filter.clear(); }
    virtual void PostNestedBrowserDataSets();
    virtual void CancelNestedBrowserDataSets();

    TAbstractNestedShiftBrowser* CreateSideBrowser(TGConfigurationContainer* settings,
        const TShiftBrowserClass& browserClass, const TBrowserFormClass& formClass, QWidget* panel,
        TCustomADODataSet* dataSet, TDataSource* dataSource);
    void ApplyLeftStaticFilter();
    void ApplyRightStaticFilter();
    void FormResize();
    void BrowserSplitterMoved();

    void A_MoveLeftExecute() { MoveSelectedRecordsLeft(); }
    void A_MoveRightExecute() { MoveSelectedRecordsRight(); }
    void A_MoveAllLeftExecute() { MoveAllRecordsLeft(); }
    void A_MoveAllRightExecute() { MoveAllRecordsRight(); }
    void A_ExitFormExecute();

    // Shows the form modally in a window of its own; the modal result.
    int showModal();
    // The progress window while records move, else null.
    TProgressObject* moveProgress() const { return m_progress; }

    // ---- fields
    TDataSource* MasterDataSource = nullptr;
    TAbstractNestedShiftBrowser* LeftBrowser = nullptr;
    TAbstractNestedShiftBrowser* RightBrowser = nullptr;

    // ---- components
    QFrame* BrowsersPanel = nullptr;
    QFrame* LeftPanel = nullptr;
    QLabel* P_Nevybrane = nullptr;
    TShiftFormSplitter* BrowserSplitter = nullptr;
    QFrame* MidPanel = nullptr;
    QToolButton *B_MoveRight = nullptr, *B_MoveAllRight = nullptr, *B_MoveLeft = nullptr, *B_MoveAllLeft = nullptr;
    QFrame* RightPanel = nullptr;
    QLabel* P_Vybrane = nullptr;
    QFrame* BottomPanel = nullptr;
    QFrame* ButtonsPanel = nullptr;
    QPushButton* B_ExitForm = nullptr;
    // The designed datasets of the two sides go into these.
    TDataSource* LeftDataSource = nullptr;
    TDataSource* RightDataSource = nullptr;
    QAction *A_ExitForm = nullptr, *A_MoveLeft = nullptr, *A_MoveRight = nullptr, *A_MoveAllLeft = nullptr,
            *A_MoveAllRight = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildComponents();
    void bindDetail(TDataSource* side);
    void setFormColor(TColor color);

    std::unique_ptr<TDataSource> m_leftDataSource, m_rightDataSource;
    // What the side lists are handed; they keep it as long as they live.
    TBrowserExtraData m_leftExtra, m_rightExtra;
    TProgressObject* m_progress = nullptr;
};

template <class T> TShiftFormClass TShiftFormClass::of()
{
    const QMetaObject& mo = T::staticMetaObject;
    const int info = mo.indexOfClassInfo("ClassName");
    return { QString::fromLatin1(info >= 0 ? mo.classInfo(info).value() : mo.className()),
        [](QWidget* owner, TGConfigurationContainer* ccf, TDataSource* master) -> TAbstractShiftForm* {
            return TAbstractShiftForm::Create<T>(owner, ccf, master);
        } };
}
