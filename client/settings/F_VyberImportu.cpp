/*
 * Lets the user pick one entry of a container by name. Execute creates the form, fill lists the
 * names, and after the modal run the list's current item gives the result. OK, its shortcuts and a
 * double click all run through A_OK, so there is a single way to confirm.
 */
#include "F_VyberImportu.h"

#include "foundation/ConfigurationContainer.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TVyberImportuForm::TVyberImportuForm(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractStatusSavingForm(AOwner, _ccf, _IDParameter, _extraData)
{
    setObjectName(QStringLiteral("VyberImportuForm"));
    setWindowTitle(QStringLiteral("Výběr importu"));
    setWindowFlag(Qt::Tool, true);
    setSizeGripEnabled(true);
    HelpContext = 54200;
    LB_Imports = new QListWidget(this);
    LB_Imports->setObjectName(QStringLiteral("LB_Imports"));
    A_OK = new QAction(QStringLiteral("&OK"), this);
    A_OK->setObjectName(QStringLiteral("A_OK"));
    A_OK->setShortcuts({ QKeySequence(Qt::Key_F12), QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter) });
    A_Storno = new QAction(QStringLiteral("&Storno"), this);
    A_Storno->setObjectName(QStringLiteral("A_Storno"));
    A_Storno->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(A_OK);
    addAction(A_Storno);
    auto* buttons = new QDialogButtonBox(this);
    for (QAction* a : { A_OK, A_Storno }) {
        QPushButton* b = buttons->addButton(a->text(), QDialogButtonBox::ActionRole);
        // No button turns into the dialog's default, so Enter reaches the shortcuts of A_OK.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LB_Imports, 1);
    layout->addWidget(buttons);
    connect(A_OK, &QAction::triggered, this, [this] { done(mrOk); });
    connect(A_Storno, &QAction::triggered, this, [this] { done(mrCancel); });
    connect(LB_Imports, &QListWidget::itemDoubleClicked, A_OK, &QAction::trigger);
    resize(300, 320);
}

void TVyberImportuForm::fill(const TGConfigurationContainer* importy)
{
    LB_Imports->clear();
    if (importy)
        for (qint32 i = 0; i < importy->currentCount(); ++i)
            LB_Imports->addItem(importy->currentNames(i));
    // Preselecting the first row lets the user confirm at once; an empty or null container leaves
    // no current item.
    if (LB_Imports->count() > 0)
        LB_Imports->setCurrentRow(0);
}

bool TVyberImportuForm::Execute(QWidget* owner, TGConfigurationContainer* stateCCF,
    const TGConfigurationContainer* importy, void* extraData, const QString& identifier, QString& name)
{
    // Cleared before the dialog runs, so each return of false leaves name empty.
    name.clear();
    TVyberImportuForm form(owner, stateCCF, identifier, extraData);
    form.fill(importy);
    if (DialogService().execDialog(&form, mrCancel, form.windowTitle()) != mrOk)
        return false;
    // The current item can be deselected, for example with Ctrl and a click, and still stay
    // current. Both tests are therefore needed, and such a close counts as no choice.
    const QListWidgetItem* chosen = form.LB_Imports->currentItem();
    if (!chosen || !chosen->isSelected())
        return false;
    // The item belongs to the form, which is destroyed on return, so its text is copied out here.
    name = chosen->text();
    return true;
}
