/*
 * Edits one database connection text in either of two shapes: a typed connection string or the
 * path of a data link file. setConnectionString sorts a stored value into one of the two edits by
 * its prefix, and connectionString builds the text again from the edit whose radio button is
 * checked. The radio pair is the sole record of the choice, so enableByChoice has to follow each
 * change of it. The buttons work through actions, and closing only sets the result code, leaving
 * the edits to be read afterwards.
 */
#include "DBCStrDg.h"

#include "platform/os/OsEnvironment.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Matched with exact case; a value with a differently written prefix is taken as a connection
// string.
const QString kFileNamePrefix = QStringLiteral("FILE NAME=");

QAction* newAction(QWidget* owner, const char* name, const QString& caption, const QString& hint)
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    a->setStatusTip(hint);
    // A shortcut works only for an action that has been added to a widget; being its child is not
    // enough. The parent given to the constructor deletes the action.
    owner->addAction(a);
    return a;
}

} // namespace

TConnectionStringDialogForm::TConnectionStringDialogForm(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("ConnectionStringDialogForm"));
    setWindowTitle(QStringLiteral("Parametry databáze"));
    A_SelectDataLinkFile = newAction(
        this, "A_SelectDataLinkFile", QStringLiteral("&Vybrat..."), QStringLiteral("Vybrat soubor typu: Data Link"));
    A_BuildConnectionString = newAction(
        this, "A_BuildConnectionString", QStringLiteral("&Sestavit..."), QStringLiteral("Sestavit řetězec připojení"));
    A_OK = newAction(this, "A_OK", QStringLiteral("&OK"), QStringLiteral("Zapsat změnu a uzavřít formulář"));
    A_OK->setShortcut(QKeySequence(Qt::Key_F12));
    A_Cancel
        = newAction(this, "A_Cancel", QStringLiteral("&Storno"), QStringLiteral("Uzavřít formulář bez uložení změn"));
    A_Cancel->setShortcut(QKeySequence(Qt::Key_Escape));

    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("   Zdroj připojení   "), this);
    auto* grid = new QGridLayout(group);
    // Both radio buttons have the group box as parent, which makes Qt treat them as exclusive:
    // checking one unchecks the other.
    RadioButtonUseDataLinkFile = new QRadioButton(QStringLiteral("Použít soubor typu: Data Link"), group);
    RadioButtonUseDataLinkFile->setObjectName(QStringLiteral("RadioButtonUseDataLinkFile"));
    EditDataLinkFile = new QLineEdit(group);
    EditDataLinkFile->setObjectName(QStringLiteral("EditDataLinkFile"));
    ButtonDataLinkFile = new QPushButton(A_SelectDataLinkFile->text(), group);
    ButtonDataLinkFile->setObjectName(QStringLiteral("ButtonDataLinkFile"));
    ButtonDataLinkFile->setToolTip(A_SelectDataLinkFile->statusTip());
    RadioButtonUseConnectionString = new QRadioButton(QStringLiteral("Použít řetězec připojení"), group);
    RadioButtonUseConnectionString->setObjectName(QStringLiteral("RadioButtonUseConnectionString"));
    EditConnectionString = new QLineEdit(group);
    EditConnectionString->setObjectName(QStringLiteral("EditConnectionString"));
    ButtonConnectionString = new QPushButton(A_BuildConnectionString->text(), group);
    ButtonConnectionString->setObjectName(QStringLiteral("ButtonConnectionString"));
    // No data-link builder exists here; the text is typed.
    ButtonConnectionString->hide();
    A_BuildConnectionString->setVisible(false);
    grid->addWidget(RadioButtonUseDataLinkFile, 0, 0, 1, 2);
    grid->addWidget(EditDataLinkFile, 1, 0);
    grid->addWidget(ButtonDataLinkFile, 1, 1);
    grid->addWidget(RadioButtonUseConnectionString, 2, 0, 1, 2);
    grid->addWidget(EditConnectionString, 3, 0);
    grid->addWidget(ButtonConnectionString, 3, 1);
    layout->addWidget(group);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(A_OK->text(), this);
    ok->setObjectName(QStringLiteral("ButtonOK"));
    auto* cancel = new QPushButton(A_Cancel->text(), this);
    cancel->setObjectName(QStringLiteral("ButtonCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    RadioButtonUseConnectionString->setChecked(true);

    connect(A_SelectDataLinkFile, &QAction::triggered, this, &TConnectionStringDialogForm::A_SelectDataLinkFileExecute);
    connect(A_OK, &QAction::triggered, this, &TConnectionStringDialogForm::A_OKExecute);
    connect(A_Cancel, &QAction::triggered, this, &TConnectionStringDialogForm::A_CancelExecute);
    // A click goes through the action, so it does nothing while enableByChoice has the action
    // disabled.
    connect(ButtonDataLinkFile, &QPushButton::clicked, A_SelectDataLinkFile, &QAction::trigger);
    connect(ok, &QPushButton::clicked, A_OK, &QAction::trigger);
    connect(cancel, &QPushButton::clicked, A_Cancel, &QAction::trigger);
    connect(RadioButtonUseDataLinkFile, &QRadioButton::clicked, this,
        &TConnectionStringDialogForm::RadioButtonUseDataLinkFileClick);
    connect(RadioButtonUseConnectionString, &QRadioButton::clicked, this,
        &TConnectionStringDialogForm::RadioButtonUseConnectionStringClick);
    // setChecked does not emit clicked, so the click handlers have not run and the enabled states
    // must be set here.
    enableByChoice();
}

QString TConnectionStringDialogForm::dataLinkFolder()
{
    // An unknown common folder gives an empty string rather than a bare "/Data Links", so that
    // callers can test for it.
    const QString common = OsCommonDataFolder();
    return common.isEmpty() ? QString() : common + QStringLiteral("/Data Links");
}

// A file lying directly in the data link folder is shown by its name alone. With the folder
// "/common/Data Links", the value "FILE NAME=/common/Data Links/a.udl" shows "a.udl", while "FILE
// NAME=/common/Data Links/sub/a.udl" keeps its whole path, because a slash remains after the
// folder. The edit that is not chosen keeps its former text.
void TConnectionStringDialogForm::setConnectionString(const QString& value)
{
    if (value.startsWith(kFileNamePrefix, Qt::CaseSensitive)) {
        // Takes at most 260 characters after the prefix.
        const QString file = value.mid(kFileNamePrefix.size(), 260);
        const QString folder = dataLinkFolder();
        const QFileInfo info(file);
        if (!folder.isEmpty() && file.startsWith(folder + QLatin1Char('/'))
            && !file.mid(folder.size() + 1).contains(QLatin1Char('/')))
            EditDataLinkFile->setText(info.fileName());
        else
            EditDataLinkFile->setText(file);
        RadioButtonUseDataLinkFile->setChecked(true);
    } else {
        EditConnectionString->setText(value);
        RadioButtonUseConnectionString->setChecked(true);
    }
    // Needed because setChecked above does not reach the click handlers.
    enableByChoice();
}

// The reverse of setConnectionString: a slash marks a path that is used as it stands, and a bare
// name gets the folder back. With the folder "/common/Data Links", "a.udl" becomes "FILE
// NAME=/common/Data Links/a.udl".
QString TConnectionStringDialogForm::connectionString() const
{
    if (!RadioButtonUseDataLinkFile->isChecked())
        return EditConnectionString->text();
    const QString file = EditDataLinkFile->text();
    // An empty edit answers an empty string, not the prefix alone.
    if (file.isEmpty())
        return {};
    if (file.contains(QLatin1Char('/')))
        return kFileNamePrefix + file;
    return kFileNamePrefix + dataLinkFolder() + QLatin1Char('/') + file;
}

// The button is tied to its action only by the click and does not follow the action's enabled
// state, so each is set separately.
void TConnectionStringDialogForm::enableByChoice()
{
    const bool dataLink = RadioButtonUseDataLinkFile->isChecked();
    EditDataLinkFile->setEnabled(dataLink);
    A_SelectDataLinkFile->setEnabled(dataLink);
    ButtonDataLinkFile->setEnabled(dataLink);
    EditConnectionString->setEnabled(!dataLink);
    A_BuildConnectionString->setEnabled(!dataLink);
    ButtonConnectionString->setEnabled(!dataLink);
}

// Call it after enableByChoice: a disabled edit cannot take the focus, and the edit just chosen
// was disabled until then.
void TConnectionStringDialogForm::focusChoice()
{
    QLineEdit* edit = RadioButtonUseDataLinkFile->isChecked() ? EditDataLinkFile : EditConnectionString;
    if (edit->isEnabled())
        edit->setFocus();
}

void TConnectionStringDialogForm::RadioButtonUseDataLinkFileClick()
{
    enableByChoice();
    focusChoice();
}

void TConnectionStringDialogForm::RadioButtonUseConnectionStringClick()
{
    enableByChoice();
    focusChoice();
}

void TConnectionStringDialogForm::FormShow()
{
    focusChoice();
}

void TConnectionStringDialogForm::showEvent(QShowEvent* event)
{
    // The base class goes first. Qt also sends a show event when a minimised window is restored,
    // so the focus returns to the chosen edit then too.
    QDialog::showEvent(event);
    FormShow();
}

void TConnectionStringDialogForm::A_SelectDataLinkFileExecute()
{
    TFileRequest request;
    request.kind = TFileDialogKind::Open;
    request.caption = A_SelectDataLinkFile->statusTip();
    request.filter = QStringLiteral("Data Link (*.udl)");
    request.defaultExtension = QStringLiteral("udl");
    const QString current = EditDataLinkFile->text();
    // A typed path opens the dialog in its own folder, so "/data/x/a.udl" starts in "/data/x/"; a
    // bare name or an empty edit starts in the data link folder. The slash added below marks the
    // text as a folder without a file name.
    const QString folder = current.contains(QLatin1Char('/')) ? QFileInfo(current).absolutePath() : dataLinkFolder();
    request.fileName = folder.isEmpty() ? QString() : folder + QLatin1Char('/');
    request.owner = this;
    const QString chosen = DialogService().chooseFile(request);
    // An empty answer leaves the edit as it was. The answer is entered unshortened, and
    // connectionString accepts it in that form.
    if (!chosen.isEmpty())
        EditDataLinkFile->setText(chosen);
}

void TConnectionStringDialogForm::A_OKExecute()
{
    // The text is not examined here; an empty one closes the dialog with mrOk as well.
    done(mrOk);
}

void TConnectionStringDialogForm::A_CancelExecute()
{
    done(mrCancel);
}
