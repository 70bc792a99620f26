/*
 * Asks for a folder in a small modal dialog and hands it over only once it exists as a directory.
 * The dialog merely edits a text; the checks and the creation of a missing folder happen in
 * SelectFolder after OK, so a folder that is typed and one that is browsed for take the same path.
 */
#include "FolderChooser.h"

#include "foundation/Exceptions.h"
#include "foundation/ui/GMessags.h"
#include "platform/ui/DialogService.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFolderChooserDialog::TFolderChooserDialog(QWidget* owner, const QString& caption, const QString& folder)
    : QDialog(owner)
{
    setWindowTitle(caption);
    Edit = new QLineEdit(folder, this);
    Edit->setObjectName(QStringLiteral("Edit"));
    auto* browse = new QPushButton(QStringLiteral("···"), this);
    browse->setObjectName(QStringLiteral("B_Browse"));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Storno"), QDialogButtonBox::RejectRole);
    auto* row = new QHBoxLayout;
    row->addWidget(Edit, 1);
    row->addWidget(browse);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { done(mrOk); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(mrCancel); });
    connect(browse, &QPushButton::clicked, this, [this] {
        // A cancelled browse returns an empty text, and the typed folder then stays.
        const QString chosen = QFileDialog::getExistingDirectory(this, windowTitle(), Edit->text());
        if (!chosen.isEmpty())
            Edit->setText(QDir::toNativeSeparators(chosen));
    });
    resize(480, height());
}

// Leaves folder unchanged whenever it returns false or throws: after a cancel, a blank text, a
// refused creation or a failed one.
bool SelectFolder(QWidget* owner, const QString& caption, QString& folder)
{
    TFolderChooserDialog dialog(owner, caption, folder);
    if (DialogService().execDialog(&dialog, mrCancel, caption) != mrOk)
        return false;
    const QString chosen = dialog.Edit->text().trimmed();
    if (chosen.isEmpty())
        return false;
    if (!QFileInfo(chosen).isDir()) {
        if (!QuestMsg(QStringLiteral("Adresář \"%1\" neexistuje. Přejete si jej vytvořit?").arg(chosen)))
            return false;
        // mkpath also creates the missing parent folders.
        if (!QDir().mkpath(chosen))
            throw EFCreateError(QStringLiteral("Adresář \"%1\" nelze vytvořit!").arg(chosen));
    }
    folder = chosen;
    return true;
}
