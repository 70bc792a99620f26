/*
 * Lets the user pick one non-container item of a configuration container and hands back its name.
 * The constructor builds the widgets and fills the list once; the buttons and a double click only
 * end the dialog with a result code. Execute drives the sequence and reads the selection after the
 * dialog has closed, while the form still exists.
 */
#include "frame/F_SelectCCFItem.h"

#include "foundation/ui/GSysUtilUI.h"
#include "platform/ui/DialogService.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TSelectCCFItemForm::TSelectCCFItemForm(QWidget* AOwner, const TGConfigurationContainer* ccf)
    : TAbstractForm(AOwner)
{
    setWindowTitle(QStringLiteral("Výběr"));
    auto* layout = new QVBoxLayout(this);
    L_FormCaption = new QLabel(this);
    L_FormCaption->setObjectName(QStringLiteral("L_FormCaption"));
    QFont bold = L_FormCaption->font();
    bold.setBold(true);
    L_FormCaption->setFont(bold);
    layout->addWidget(L_FormCaption);
    ListBox = new QListWidget(this);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    layout->addWidget(ListBox);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    B_OK = new QPushButton(QStringLiteral("OK"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setDefault(true);
    B_Storno = new QPushButton(QStringLiteral("Storno"), this);
    B_Storno->setObjectName(QStringLiteral("B_Storno"));
    buttons->addWidget(B_OK);
    buttons->addWidget(B_Storno);
    layout->addLayout(buttons);
    connect(B_OK, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(B_Storno, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(ListBox, &QListWidget::itemDoubleClicked, this, [this] { ListBoxDblClick(); });
    // Only direct children are offered, with no descent into nested containers. A null or
    // non-container ccf leaves the list empty, so even OK then makes Execute return false.
    if (ccf && ccf->isContainer())
        for (qint32 i = 0; i < ccf->currentCount(); ++i)
            if (!ccf->currentItems(i)->isContainer())
                ListBox->addItem(ccf->names(i));
}

void TSelectCCFItemForm::ListBoxDblClick()
{
    if (ListBox->currentItem())
        done(mrOk);
}

bool TSelectCCFItemForm::Execute(QWidget* AOwner, const TGConfigurationContainer* ccf, const QString& FormCaption,
    const QString& Caption, QString& selecteditem)
{
    TSelectCCFItemForm form(AOwner, ccf);
    form.setWindowTitle(FormCaption);
    form.L_FormCaption->setText(Caption);
    // Cleared before the dialog runs, so every false return leaves the caller with an empty
    // string, not its old value.
    selecteditem.clear();
    if (AOwner)
        CenterFormOverControl(&form, AOwner);
    if (DialogService().execDialog(&form, mrCancel, FormCaption) != mrOk)
        return false;
    QListWidgetItem* item = form.ListBox->currentItem();
    // In Qt a row can be current without being selected, so OK alone doesn't prove a choice.
    if (!item || !item->isSelected())
        return false;
    selecteditem = item->text();
    return true;
}
