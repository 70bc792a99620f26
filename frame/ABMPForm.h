#pragma once

#include "frame/ABrHForm.h"
#include "frame/ANestBrw.h"
#include "frame/AShiftForm.h"

#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

#include <functional>

// One page of a page control, with the help context that the form takes
// while the page shows.
class TTabSheet : public QWidget {
    Q_OBJECT
public:
    explicit TTabSheet(QWidget* parent = nullptr)
        : QWidget(parent)
    {
    }
    int HelpContext = 0;
};

// A page control that asks before the user leaves a page and tells after
// the user chose another one; pages chosen by the program pass silently,
// as the callers run the handlers themselves.
class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget* parent = nullptr);

    // False keeps the current page.
    std::function<bool()> OnChanging;
    std::function<void()> OnChange;

    TTabSheet* ActivePage() const { return qobject_cast<TTabSheet*>(currentWidget()); }
    void setActivePage(QWidget* page) { setCurrentWidget(page); }

    // Runs a change that the user asked for: asks first, tells after when
    // the page did change.
    void userChange(const std::function<void()>& change);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The record form whose first page "Formulář záznamu" holds the record's own
// fields and whose further pages hold its detail lists and membership
// editors. The pages' nested browsers and shift forms are made on the first
// visit of the page by the concrete form's PageControlChange, bound to the
// form's data source, and posted or cancelled with the record while their
// page is the active one. Record-level actions work only on the record page.
class TAbstractBrowserMultiPageForm : public TAbstractBrowserHeaderForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TAbstractBrowserMultiPageForm")
public:
    TAbstractBrowserMultiPageForm(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TAbstractBrowserMultiPageForm() override;

    TPageControl* PageControl = nullptr;
    TTabSheet* TabSheetForm = nullptr;
    bool originalInsertRecordRight = false;
    bool originalDeleteRecordRight = false;

    // A further page of the page control, after the others.
    TTabSheet* AddPage(const QString& caption);

    // ---- overrides of the record form
    void postCurrentRecord() override;
    void cancelCurrentRecord() override;
    void adjustActionsAccordingToRights() override;
    void DataSourceStateChange() override;

    // ---- over the nested lists, for the concrete forms' page handlers
    virtual TAbstractNestedBrowser* createNestedBrowsers(const QList<TNestedBrowserClass>& _browserClasses,
        const QList<void*>& _extraData, QWidget* _parentWinControl, bool _withSplitters, const QString& _IDParameter);
    virtual TAbstractNestedBrowser* createOrRefreshNestedBrowsers(const QList<TNestedBrowserClass>& _browserClasses,
        const QList<void*>& _extraData, QWidget* _parentWinControl, bool _withSplitters, const QString& _IDParameter);
    virtual void destroyNestedBrowsers(QWidget* _parentWinControl);
    virtual TAbstractNestedBrowser* findActiveNestedBrowser();
    virtual TAbstractNestedBrowser* findFirstNestedBrowser(QWidget* _parentWinControl);
    virtual void postAllNestedBrowsersDataSets(QWidget* _parentWinControl);
    virtual void cancelAllNestedBrowsersDataSets(QWidget* _parentWinControl);
    virtual void openAllNestedBrowsersDataSets(QWidget* _parentWinControl);
    virtual void closeAllNestedBrowsersDataSets(QWidget* _parentWinControl);
    virtual TAbstractShiftForm* CreateNestedShiftForm(
        const TShiftFormClass& AShiftFormClass, TDataSource* MasterDataSource, QWidget* ParentWinControl);
    virtual TAbstractShiftForm* CreateOrRefreshNestedShiftForm(
        const TShiftFormClass& AShiftFormClass, TDataSource* MasterDataSource, QWidget* ParentWinControl);
    virtual void DestroyNestedShiftForms(QWidget* _parentWinControl);
    virtual TAbstractShiftForm* findFirstNestedShiftForm(QWidget* _parentWinControl);
    virtual void postAllNestedShiftFormDataSets(QWidget* _parentWinControl);
    virtual void cancelAllNestedShiftFormDataSets(QWidget* _parentWinControl);

    // Leaving a page posts the record; false, with the error shown, keeps
    // the page.
    virtual bool PageControlChanging();
    // Concrete forms run this first and then make or refresh the lists of
    // the page that became active.
    virtual void PageControlChange();

    // The settings of the nested browsers and of one class of shift forms.
    TGConfigurationContainer* embeddedBrowsersCCF();
    TGConfigurationContainer* shiftFormCCF(const QString& shiftFormClassName);

protected:
    bool IsShortCut(QKeyEvent* Message) override;
    // Makes the record page the active one, as an insert wants it.
    virtual void showRecordPage();
};
