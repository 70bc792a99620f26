/*
 * Extends the groups editor with one more page, for access groups, whose work is done by a
 * TAccessGroupsPage helper. Page loading and storing is routed by index: the helper's own page
 * goes to the helper, other pages go to the base class. The helper is created after setUp, so each
 * method here also has to work while it is still null.
 */
#include "admin/ExtendedDatabaseGroupsEditorForm.h"

#include <QTabWidget>

// The nested forms are destroyed here, while the helper and the panel that hosts them still exist;
// members and base class go after this body.
TExtendedDatabaseGroupsEditorForm::~TExtendedDatabaseGroupsEditorForm()
{
    if (accessGroups)
        TAbstractShiftForm::DestroyNestedShiftForms(accessGroups->P_PristupoveSkupiny);
}

TExtendedDatabaseGroupsEditorForm* TExtendedDatabaseGroupsEditorForm::CreateCustom(QWidget* AOwner,
    const QStringList& invisibleMenuItems, QMenuBar* mainMenu, TSecurityDialogs* securityDialogs,
    TGConfigurationContainer* _ccf)
{
    std::unique_ptr<TExtendedDatabaseGroupsEditorForm> form(new TExtendedDatabaseGroupsEditorForm(AOwner, _ccf));
    form->setObjectName(QStringLiteral("ExtendedDatabaseGroupsEditorForm"));
    form->invisibleMenuItems = invisibleMenuItems;
    form->mainMenu = mainMenu;
    form->securityDialogs = securityDialogs;
    form->setUp();
    // The helper is given the form itself, so it is made once setUp has finished; updateActions
    // then runs with the page in place.
    form->accessGroups = std::make_unique<TAccessGroupsPage>(
        form.get(), form->ccf, TShiftFormClass::of<TSForm_ExtendedDatabaseGroupsEditor_AccessGroups>());
    form->updateActions();
    return form.release();
}

void TExtendedDatabaseGroupsEditorForm::storePage(int index)
{
    if (accessGroups && index == accessGroups->pageIndex) {
        accessGroups->store();
        return;
    }
    TDatabaseGroupsEditorForm::storePage(index);
}

void TExtendedDatabaseGroupsEditorForm::loadPage(int index)
{
    if (accessGroups && index == accessGroups->pageIndex) {
        accessGroups->load();
        return;
    }
    TDatabaseGroupsEditorForm::loadPage(index);
}

QString TExtendedDatabaseGroupsEditorForm::getAvailableAccessGroupsFilter()
{
    return accessGroups ? accessGroups->availableFilter() : QString();
}

QString TExtendedDatabaseGroupsEditorForm::getAssignedAccessGroupsFilter()
{
    // The condition is never true, so no group counts as assigned until the helper exists.
    return accessGroups ? accessGroups->assignedFilter() : QStringLiteral("(0=1)");
}

void TExtendedDatabaseGroupsEditorForm::AddAccesGroup(const QString& code)
{
    if (accessGroups)
        accessGroups->add(code);
}

void TExtendedDatabaseGroupsEditorForm::RemoveAccesGroup(const QString& code)
{
    if (accessGroups)
        accessGroups->remove(code);
}
