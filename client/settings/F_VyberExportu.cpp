/*
 * Lets the user tick entries of a container by name and returns the ticked names as one string.
 * Execute builds the form on the stack, fill turns the container's entries into checkable rows,
 * and the modal run normally ends through A_OK or A_Storno. The choice lives just in the list
 * items, so Execute reads it from the form after the dialog has closed. Buttons and shortcuts
 * trigger the same actions, so both take one path.
 */
#include "F_VyberExportu.h"

#include "foundation/ConfigurationContainer.h"
#include "foundation/ui/GMessags.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TVyberExportuForm::TVyberExportuForm(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractStatusSavingForm(AOwner, _ccf, _IDParameter, _extraData)
{
    setObjectName(QStringLiteral("VyberExportuForm"));
    setWindowTitle(QStringLiteral("Výběr exportu"));
    setWindowFlag(Qt::Tool, true);
    setSizeGripEnabled(true);
    HelpContext = 54200;
    CLB_Exports = new QListWidget(this);
    CLB_Exports->setObjectName(QStringLiteral("CLB_Exports"));
    A_VybratVse = new QAction(QStringLiteral("&Vybrat vše"), this);
    A_VybratVse->setObjectName(QStringLiteral("A_VybratVse"));
    A_VybratVse->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    A_VybratVse->setToolTip(QStringLiteral("Vybrat všechny exporty"));
    A_ZrusitVyber = new QAction(QStringLiteral("&Zrušit výběr"), this);
    A_ZrusitVyber->setObjectName(QStringLiteral("A_ZrusitVyber"));
    A_ZrusitVyber->setToolTip(QStringLiteral("Zrušit výběr všech exportů"));
    A_OK = new QAction(QStringLiteral("&OK"), this);
    A_OK->setObjectName(QStringLiteral("A_OK"));
    A_OK->setShortcuts({ QKeySequence(Qt::Key_F12), QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter) });
    A_Storno = new QAction(QStringLiteral("&Storno"), this);
    A_Storno->setObjectName(QStringLiteral("A_Storno"));
    A_Storno->setShortcut(QKeySequence(Qt::Key_Escape));
    auto* buttons = new QDialogButtonBox(this);
    for (QAction* a : { A_VybratVse, A_ZrusitVyber, A_OK, A_Storno }) {
        // An action's shortcut works only while a widget holds the action; the button that
        // triggers it would not be enough.
        addAction(a);
        // For ActionRole the button box emits neither accepted nor rejected, so a click does
        // nothing beyond triggering its action.
        QPushButton* b = buttons->addButton(a->text(), QDialogButtonBox::ActionRole);
        b->setToolTip(a->toolTip());
        // Keeps a focused button from acting as the dialog's default, so Enter is left to the
        // shortcuts of A_OK.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CLB_Exports, 1);
    layout->addWidget(buttons);
    connect(A_VybratVse, &QAction::triggered, this, [this] { checkAll(true); });
    connect(A_ZrusitVyber, &QAction::triggered, this, [this] { checkAll(false); });
    connect(A_OK, &QAction::triggered, this, &TVyberExportuForm::A_OKExecute);
    connect(A_Storno, &QAction::triggered, this, [this] { done(mrCancel); });
    resize(340, 360);
}

void TVyberExportuForm::fill(const TGConfigurationContainer* exporty)
{
    CLB_Exports->clear();
    // A null container leaves the list empty, and A_OKExecute then refuses to close.
    if (exporty)
        for (qint32 i = 0; i < exporty->currentCount(); ++i) {
            // Created with the list as its parent, the item appends itself and belongs to the
            // list.
            auto* item = new QListWidgetItem(exporty->currentNames(i), CLB_Exports);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
}

QStringList TVyberExportuForm::checkedNames() const
{
    QStringList out;
    for (int i = 0; i < CLB_Exports->count(); ++i)
        if (CLB_Exports->item(i)->checkState() == Qt::Checked)
            out << CLB_Exports->item(i)->text();
    return out;
}

void TVyberExportuForm::checkAll(bool checked)
{
    for (int i = 0; i < CLB_Exports->count(); ++i)
        CLB_Exports->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TVyberExportuForm::A_OKExecute()
{
    if (checkedNames().isEmpty()) {
        ErrorMsg(QStringLiteral("Není vybrán žádný export!"));
        return;
    }
    done(mrOk);
}

bool TVyberExportuForm::Execute(
    QWidget* owner, TGConfigurationContainer* stateCCF, const TGConfigurationContainer* exporty, QString& names)
{
    // Cleared first, so a cancelled dialog leaves an empty string and not the caller's old value.
    names.clear();
    TVyberExportuForm form(owner, stateCCF);
    form.fill(exporty);
    if (DialogService().execDialog(&form, mrCancel, form.windowTitle()) != mrOk)
        return false;
    const QStringList checked = form.checkedNames();
    // A_OKExecute already refuses an empty choice; this keeps true tied to a non-empty result if
    // the form ends with mrOk another way.
    if (checked.isEmpty())
        return false;
    // With A, B and C listed and B unticked, the caller gets "A;C".
    names = checked.join(QLatin1Char(';'));
    return true;
}
