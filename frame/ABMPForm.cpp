/*
 * Puts a tab control into the record form, so that lists and shift forms on further pages are
 * saved or dropped together with the record. A click, key or wheel on the tabs passes through
 * TPageControl::userChange, which asks OnChanging, lets Qt make the change and then calls
 * OnChange. The form binds these to PageControlChanging, which posts the record, and to
 * PageControlChange, which sets the record actions for the new page. The nested-list methods hand
 * their work to static functions of TAbstractNestedBrowser and TAbstractShiftForm; those that
 * create also pass this form and a settings node under userCCF.
 */
#include "frame/ABMPForm.h"

#include "foundation/ConfigurationContainer.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// The tab bar lets its page control ask before a click, a key or the wheel
// chooses another page.
class TPageTabBar : public QTabBar {
public:
    explicit TPageTabBar(TPageControl* control)
        : QTabBar(control)
        , m_control(control)
    {
    }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        const int at = tabAt(e->position().toPoint());
        // tabAt gives -1 beside the tabs. Such a press, or one on the current tab, cannot leave
        // the page and so must not post the record.
        if (e->button() == Qt::LeftButton && at >= 0 && at != currentIndex())
            m_control->userChange([&] { QTabBar::mousePressEvent(e); });
        else
            QTabBar::mousePressEvent(e);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        switch (e->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
            // The question comes before Qt looks at the key, so Left on the first tab still posts
            // the record, while OnChange stays quiet because the index is the same.
            m_control->userChange([&] { QTabBar::keyPressEvent(e); });
            break;
        default:
            QTabBar::keyPressEvent(e);
        }
    }
    void wheelEvent(QWheelEvent* e) override
    {
        m_control->userChange([&] { QTabBar::wheelEvent(e); });
    }

private:
    // Also the parent widget, which owns this tab bar, so the plain pointer is never deleted here.
    TPageControl* m_control;
};

// Accepts null. isVisible is false under a hidden parent too, so a control on a page that is not
// showing does not qualify.
bool canTakeFocus(const QWidget* w)
{
    return w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus;
}

// Runs the first enabled action of the browser that has the pressed key and tells whether there
// was one. An action that is both a child and an added action is in the list twice, which does no
// harm as the search ends at the first hit.
bool handlesShortcut(QWidget* browser, QKeyEvent* Message)
{
    const QKeySequence pressed(Message->keyCombination());
    const QList<QAction*> actions = browser->findChildren<QAction*>() + browser->actions();
    for (QAction* action : actions) {
        if (!action->isEnabled())
            continue;
        // A shortcut of several strokes is no exact match for a single key press and is not run
        // here.
        for (const QKeySequence& key : action->shortcuts())
            if (key.matches(pressed) == QKeySequence::ExactMatch) {
                action->trigger();
                return true;
            }
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------- page control

TPageControl::TPageControl(QWidget* parent)
    : QTabWidget(parent)
{
    // Qt wants its tab bar replaced before the first page is added.
    setTabBar(new TPageTabBar(this));
}

// An unset OnChanging counts as consent. From page 0 a click on tab 2 gives before = 0 and index 2
// afterwards, so OnChange runs; the wheel on the last page leaves the index alone and nothing is
// told.
void TPageControl::userChange(const std::function<void()>& change)
{
    if (OnChanging && !OnChanging())
        return;
    const int before = currentIndex();
    change();
    if (currentIndex() != before && OnChange)
        OnChange();
}

void TPageControl::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // These keys may turn the page in the tab widget itself, past the tab bar, so they need the
    // question here as well.
    if (ctrl
        && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab || event->key() == Qt::Key_PageUp
            || event->key() == Qt::Key_PageDown))
        userChange([&] { QTabWidget::keyPressEvent(event); });
    else
        QTabWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------- form

TAbstractBrowserMultiPageForm::TAbstractBrowserMultiPageForm(
    QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserHeaderForm(AOwner, _ccf, _extraData)
{
    setWindowTitle(QStringLiteral("Abstraktní více stránkový formulář pro browser"));
    auto* layout = new QHBoxLayout(DataPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    PageControl = new TPageControl(DataPanel);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(PageControl, 1);
    TabSheetForm = new TTabSheet(PageControl);
    TabSheetForm->setObjectName(QStringLiteral("TabSheetForm"));
    // The first page added becomes the current one, so the form starts on the record page; the
    // callbacks are set only afterwards.
    PageControl->addTab(TabSheetForm, QStringLiteral("Formulář záznamu"));
    PageControl->OnChanging = [this] { return PageControlChanging(); };
    PageControl->OnChange = [this] {
        // A page's lists fail in the window's own handler: the user sees
        // the error, and the event loop goes on.
        try {
            PageControlChange();
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
        }
    };
}

TAbstractBrowserMultiPageForm::~TAbstractBrowserMultiPageForm()
{
    // The lists go while the form is still whole: they may reach it when
    // they close.
    PageControl->OnChanging = nullptr;
    // Both callbacks capture the form, so neither may fire while the lists below are closing.
    PageControl->OnChange = nullptr;
    for (int i = 0; i < PageControl->count(); ++i) {
        // In a destructor virtual calls stop at this class: what a concrete form overrides in
        // these two methods does not run here.
        DestroyNestedShiftForms(PageControl->widget(i));
        destroyNestedBrowsers(PageControl->widget(i));
    }
}

TTabSheet* TAbstractBrowserMultiPageForm::AddPage(const QString& caption)
{
    // The page control owns the page and deletes it; the caller gets an empty page without a
    // layout.
    auto* page = new TTabSheet(PageControl);
    PageControl->addTab(page, caption);
    return page;
}

TGConfigurationContainer* TAbstractBrowserMultiPageForm::embeddedBrowsersCCF()
{
    // userCCF is set in CreateCustom, so this cannot be called from a constructor.
    return NeedChildContainer(userCCF, QStringLiteral("EmbeddedBrowsers"));
}

TGConfigurationContainer* TAbstractBrowserMultiPageForm::shiftFormCCF(const QString& shiftFormClassName)
{
    // One node for each class: userCCF, then "ShiftForms", then the class name.
    return NeedChildContainer(NeedChildContainer(userCCF, QStringLiteral("ShiftForms")), shiftFormClassName);
}

// ---------------------------------------------------------------- record

void TAbstractBrowserMultiPageForm::postCurrentRecord()
{
    TWaitCursor hourglass;
    // The record goes first: if its post throws, the nested lists are left as they were.
    TAbstractBrowserHeaderForm::postCurrentRecord();
    // The current page is enough here, because a page the user leaves has been posted on the way
    // out by PageControlChanging.
    postAllNestedBrowsersDataSets(PageControl->currentWidget());
    postAllNestedShiftFormDataSets(PageControl->currentWidget());
}

void TAbstractBrowserMultiPageForm::cancelCurrentRecord()
{
    TWaitCursor hourglass;
    TAbstractBrowserHeaderForm::cancelCurrentRecord();
    cancelAllNestedBrowsersDataSets(PageControl->currentWidget());
    cancelAllNestedShiftFormDataSets(PageControl->currentWidget());
}

void TAbstractBrowserMultiPageForm::adjustActionsAccordingToRights()
{
    TAbstractBrowserHeaderForm::adjustActionsAccordingToRights();
    // Taken after the base class has applied the rights, since PageControlChange puts these values
    // back whenever the record page returns.
    originalInsertRecordRight = A_NewRecord->isEnabled();
    originalDeleteRecordRight = A_DeleteRecord->isEnabled();
}

void TAbstractBrowserMultiPageForm::showRecordPage()
{
    // Without this return each insert would run the page handler again, with whatever lists a
    // concrete form refreshes in it.
    if (PageControl->currentWidget() == TabSheetForm)
        return;
    PageControl->setActivePage(TabSheetForm);
    // The record's actions come back with its page.
    PageControlChange();
}

void TAbstractBrowserMultiPageForm::DataSourceStateChange()
{
    // The base class throws when the user may not insert, and then the page is not turned.
    TAbstractBrowserHeaderForm::DataSourceStateChange();
    if (!isVisible() || DataSource->State() != dsInsert)
        return;
    showRecordPage();
    // The base class tried the focus before the page was turned, when fields of the record page
    // could still be hidden; it also looks at children of DataPanel alone.
    QWidget* control = originalActiveControl;
    if (control && (control->parentWidget() == DataPanel || control->parentWidget() == TabSheetForm)
        && canTakeFocus(control))
        control->setFocus();
}

bool TAbstractBrowserMultiPageForm::IsShortCut(QKeyEvent* Message)
{
    // The focused list comes first, then the first list of a further page, then the form, so a key
    // that list and form share goes to the list.
    TAbstractNestedBrowser* browser = findActiveNestedBrowser();
    if (!browser && PageControl->currentWidget() != TabSheetForm)
        browser = findFirstNestedBrowser(PageControl->currentWidget());
    if (browser && handlesShortcut(browser, Message))
        return true;
    return TAbstractBrowserHeaderForm::IsShortCut(Message);
}

// ---------------------------------------------------------------- pages

bool TAbstractBrowserMultiPageForm::PageControlChanging()
{
    try {
        // The page being left is still the current one, so its nested lists are posted with the
        // record.
        postCurrentRecord();
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
        return false;
    }
    return true;
}

void TAbstractBrowserMultiPageForm::PageControlChange()
{
    if (PageControl->currentWidget() == TabSheetForm) {
        A_NewRecord->setEnabled(originalInsertRecordRight);
        A_NewRecordFromCopy->setEnabled(originalInsertRecordRight);
        A_DeleteRecord->setEnabled(originalDeleteRecordRight);
    } else {
        // On a further page "new" and "delete" would act on the record behind the list the user is
        // looking at.
        A_NewRecord->setEnabled(false);
        A_NewRecordFromCopy->setEnabled(false);
        A_DeleteRecord->setEnabled(false);
    }
}

// ---------------------------------------------------------------- nested lists

TAbstractNestedBrowser* TAbstractBrowserMultiPageForm::createNestedBrowsers(
    const QList<TNestedBrowserClass>& _browserClasses, const QList<void*>& _extraData, QWidget* _parentWinControl,
    bool _withSplitters, const QString& _IDParameter)
{
    return TAbstractNestedBrowser::CreateNestedBrowsers(
        this, embeddedBrowsersCCF(), _browserClasses, _extraData, _parentWinControl, _withSplitters, _IDParameter);
}

TAbstractNestedBrowser* TAbstractBrowserMultiPageForm::createOrRefreshNestedBrowsers(
    const QList<TNestedBrowserClass>& _browserClasses, const QList<void*>& _extraData, QWidget* _parentWinControl,
    bool _withSplitters, const QString& _IDParameter)
{
    return TAbstractNestedBrowser::CreateOrRefreshNestedBrowsers(
        this, embeddedBrowsersCCF(), _browserClasses, _extraData, _parentWinControl, _withSplitters, _IDParameter);
}

void TAbstractBrowserMultiPageForm::destroyNestedBrowsers(QWidget* _parentWinControl)
{
    TAbstractNestedBrowser::DestroyNestedBrowsers(_parentWinControl);
}

TAbstractNestedBrowser* TAbstractBrowserMultiPageForm::findActiveNestedBrowser()
{
    // The form's own focus child is known even while its window is inactive; the application's
    // focus widget is a fallback and counts only inside this form.
    QWidget* active = focusWidget();
    if (!active) {
        QWidget* focused = QApplication::focusWidget();
        if (focused && isAncestorOf(focused))
            active = focused;
    }
    return TAbstractNestedBrowser::FindActiveNestedBrowser(active);
}

TAbstractNestedBrowser* TAbstractBrowserMultiPageForm::findFirstNestedBrowser(QWidget* _parentWinControl)
{
    return TAbstractNestedBrowser::FindFirstNestedBrowser(_parentWinControl);
}

void TAbstractBrowserMultiPageForm::postAllNestedBrowsersDataSets(QWidget* _parentWinControl)
{
    TAbstractNestedBrowser::PostAllNestedBrowsersDataSets(_parentWinControl);
}

void TAbstractBrowserMultiPageForm::cancelAllNestedBrowsersDataSets(QWidget* _parentWinControl)
{
    TAbstractNestedBrowser::CancelAllNestedBrowsersDataSets(_parentWinControl);
}

void TAbstractBrowserMultiPageForm::openAllNestedBrowsersDataSets(QWidget* _parentWinControl)
{
    TAbstractNestedBrowser::OpenAllNestedBrowsersDataSets(_parentWinControl);
}

void TAbstractBrowserMultiPageForm::closeAllNestedBrowsersDataSets(QWidget* _parentWinControl)
{
    TAbstractNestedBrowser::CloseAllNestedBrowsersDataSets(_parentWinControl);
}

TAbstractShiftForm* TAbstractBrowserMultiPageForm::CreateNestedShiftForm(
    const TShiftFormClass& AShiftFormClass, TDataSource* MasterDataSource, QWidget* ParentWinControl)
{
    return TAbstractShiftForm::CreateNestedShiftForm(
        this, shiftFormCCF(AShiftFormClass.ClassName), AShiftFormClass, MasterDataSource, ParentWinControl);
}

TAbstractShiftForm* TAbstractBrowserMultiPageForm::CreateOrRefreshNestedShiftForm(
    const TShiftFormClass& AShiftFormClass, TDataSource* MasterDataSource, QWidget* ParentWinControl)
{
    return TAbstractShiftForm::CreateOrRefreshNestedShiftForm(
        this, shiftFormCCF(AShiftFormClass.ClassName), AShiftFormClass, MasterDataSource, ParentWinControl);
}

void TAbstractBrowserMultiPageForm::DestroyNestedShiftForms(QWidget* _parentWinControl)
{
    TAbstractShiftForm::DestroyNestedShiftForms(_parentWinControl);
}

TAbstractShiftForm* TAbstractBrowserMultiPageForm::findFirstNestedShiftForm(QWidget* _parentWinControl)
{
    return TAbstractShiftForm::findFirstNestedShiftForm(_parentWinControl);
}

void TAbstractBrowserMultiPageForm::postAllNestedShiftFormDataSets(QWidget* _parentWinControl)
{
    TAbstractShiftForm::postAllNestedShiftFormDataSets(_parentWinControl);
}

void TAbstractBrowserMultiPageForm::cancelAllNestedShiftFormDataSets(QWidget* _parentWinControl)
{
    TAbstractShiftForm::cancelAllNestedShiftFormDataSets(_parentWinControl);
}
