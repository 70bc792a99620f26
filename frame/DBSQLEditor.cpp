/*
 * Builds the SQL editor dialog in code and inserts parameter names into its text. Buttons and
 * shortcuts both run the same three actions: two close the form with a result code, and the third
 * opens a list of names and passes the chosen one to insertParameter. Closing with OK writes
 * nothing back, so the caller has to check the result and read GetSQLText itself.
 */
#include "DBSQLEditor.h"

#include "foundation/ConfigurationContainer.h"
#include "foundation/ui/GMessags.h"
#include "platform/os/Translation.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TForm_SQLEditor::TForm_SQLEditor(QWidget* AOwner, const QString& SQLText, TGConfigurationContainer* parameters)
    : TAbstractForm(AOwner)
    , SQLParamatersCCF(parameters)
    , m_owner(AOwner)
{
    setWindowTitle(QStringLiteral("SQL Editor"));
    // Qt::Tool makes it a small window that stays above its parent. The other flags ask for a
    // title bar and a close button.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    resize(560, 360);

    auto* layout = new QHBoxLayout(this);
    M_SQLText = new QPlainTextEdit(this);
    M_SQLText->setObjectName(QStringLiteral("M_SQLText"));
    M_SQLText->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(M_SQLText, 1);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("P_Buttons"));
    auto* buttons = new QVBoxLayout(panel);
    buttons->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);

    // The action must be added to the form, because a WidgetWithChildrenShortcut works only while
    // the focus is in a widget that holds the action or in one of its children. The caret in
    // M_SQLText therefore still lets F12 and Ctrl+P through to the form.
    auto makeAction = [this](const char* name, const QString& caption, const QString& hint, const QKeySequence& key) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        a->setStatusTip(hint);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        return a;
    };
    // The caption and hint are copied once and a click triggers the action. Later changes to the
    // action's text, visibility or enabled state do not reach the button.
    auto makeButton = [panel, buttons](const char* name, QAction* action) {
        auto* b = new QPushButton(action->text(), panel);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(action->toolTip());
        // Keeps Enter from pressing a button merely because the dialog made it the default.
        b->setAutoDefault(false);
        b->setMinimumWidth(110);
        connect(b, &QPushButton::clicked, action, &QAction::trigger);
        buttons->addWidget(b);
        return b;
    };
    A_OK = makeAction("A_OK", QStringLiteral("&Uložit"), QStringLiteral("Zapsat změny a uzavřít formulář"),
        QKeySequence(Qt::Key_F12));
    A_Cancel = makeAction("A_Cancel", QStringLiteral("&Storno"), QStringLiteral("Uzavřít formulář bez zapsání změn"),
        QKeySequence(Qt::Key_Escape));
    A_InsertParameter = makeAction("A_InsertParameter", QStringLiteral("Vložit &parametr"),
        QStringLiteral("Vloží na aktuální pozici do SQL dotazu zvolený parametr"), QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(A_OK, &QAction::triggered, this, [this] { done(mrOk); });
    connect(A_Cancel, &QAction::triggered, this, [this] { done(mrCancel); });
    connect(A_InsertParameter, &QAction::triggered, this, &TForm_SQLEditor::A_InsertParameterExecute);

    B_OK = makeButton("B_OK", A_OK);
    B_Cancel = makeButton("B_Cancel", A_Cancel);
    B_ButtonSeparator = new QFrame(panel);
    B_ButtonSeparator->setObjectName(QStringLiteral("B_ButtonSeparator"));
    B_ButtonSeparator->setFrameShape(QFrame::HLine);
    B_ButtonSeparator->setFrameShadow(QFrame::Sunken);
    buttons->addWidget(B_ButtonSeparator);
    B_InsertParameter = makeButton("B_InsertParameter", A_InsertParameter);
    buttons->addStretch(1);

    // Without a container, or with an empty one, the command disappears. The button and separator
    // are hidden separately because they do not follow the action, and disabling the action also
    // turns off Ctrl+P.
    const bool withParameters = SQLParamatersCCF && SQLParamatersCCF->getCountOfElements() > 0;
    A_InsertParameter->setVisible(withParameters);
    A_InsertParameter->setEnabled(withParameters);
    B_InsertParameter->setVisible(withParameters);
    B_ButtonSeparator->setVisible(withParameters);

    SetSQLText(SQLText);
}

QString TForm_SQLEditor::GetSQLText() const
{
    return M_SQLText->toPlainText();
}

void TForm_SQLEditor::SetSQLText(const QString& text)
{
    M_SQLText->setPlainText(text);
}

QStringList TForm_SQLEditor::parameterNames() const
{
    QStringList names;
    if (!SQLParamatersCCF)
        return names;
    // Containers nested in this one are skipped and not searched, so a name inside them is not
    // offered.
    for (qint32 i = 0; i < SQLParamatersCCF->getCountOfElements(); ++i)
        if (SQLParamatersCCF->getTypeOfElement(i) != ccContainer)
            names << SQLParamatersCCF->getNameOfElement(i);
    return names;
}

void TForm_SQLEditor::insertParameter(const QString& name)
{
    if (!M_SQLText->isEnabled())
        return;
    // Straight into the text: the clipboard keeps what the user copied.
    M_SQLText->textCursor().insertText(QLatin1Char(':') + name);
    // Returns the caret to the editor, so that typing can go on after the inserted name.
    M_SQLText->setFocus();
}

// Runs a modal choice dialog that lives on the stack and takes its child widgets with it. OK and a
// double click both end with mrOk, and any other result leaves the text unchanged.
void TForm_SQLEditor::A_InsertParameterExecute()
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("ParameterChoice"));
    dialog.setWindowTitle(_(QStringLiteral("Výběr parametru")));
    dialog.setFixedSize(310, 300);
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(_(QStringLiteral("Seznam parametrů")), &dialog);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    layout->addWidget(label);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("ParameterList"));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The text of the chosen item is what gets inserted, so the names must be listed exactly as
    // stored, not translated or decorated.
    list->addItems(parameterNames());
    layout->addWidget(list, 1);
    auto* box = new QDialogButtonBox(&dialog);
    QPushButton* ok = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    box->addButton(QStringLiteral("Storno"), QDialogButtonBox::RejectRole);
    connect(box, &QDialogButtonBox::accepted, &dialog, [&dialog] { dialog.done(mrOk); });
    connect(box, &QDialogButtonBox::rejected, &dialog, [&dialog] { dialog.done(mrCancel); });
    connect(list, &QListWidget::itemDoubleClicked, &dialog, [&dialog] { dialog.done(mrOk); });
    layout->addWidget(box);
    PositionDialogOverOwner(&dialog, this);
    if (DialogService().execDialog(&dialog, mrCancel, dialog.windowTitle()) != mrOk)
        return;
    // A list can have a current item that is not selected, so both are tested. OK without a
    // selection inserts nothing.
    if (QListWidgetItem* item = list->currentItem(); item && item->isSelected())
        insertParameter(item->text());
}

// Runs at each show, so a form that was hidden and is shown again is placed over its owner anew.
void TForm_SQLEditor::showEvent(QShowEvent* event)
{
    TAbstractForm::showEvent(event);
    PositionDialogOverOwner(this, m_owner);
}
