/*
 * Shows a list of strings as read-only text in a dialog and can write that text to a file.
 * createCustom builds the widgets and connects the two actions, while the caption, the window
 * flags and the way of showing are left to the caller. Saving goes from the action through a file
 * chooser to saveLinesTo, which asks before it replaces a file. What gets saved is read back from
 * the editor, not from the list passed in.
 */
#include "F_StringListViewer.h"

#include "GMessags.h"

#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

TStringListViewerForm::TStringListViewerForm(QWidget* owner)
    : QDialog(owner)
{
}

TStringListViewerForm* TStringListViewerForm::createCustom(QWidget* owner, const QStringList& contents)
{
    auto* f = new TStringListViewerForm(owner);
    f->resize(640, 480);
    auto* layout = new QVBoxLayout(f);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(f);
    f->A_SaveToFile = new QAction(QStringLiteral("Uložit"), f);
    f->A_SaveToFile->setObjectName(QStringLiteral("A_SaveToFile"));
    f->A_SaveToFile->setToolTip(QStringLiteral("Uložit do souboru"));
    f->A_Close = new QAction(QStringLiteral("Zavřít"), f);
    f->A_Close->setObjectName(QStringLiteral("A_Close"));
    f->A_Close->setToolTip(QStringLiteral("Zavřít prohlížeč"));
    f->A_Close->setShortcut(QKeySequence(Qt::Key_Escape));
    bar->addAction(f->A_SaveToFile);
    bar->addAction(f->A_Close);
    f->addAction(f->A_Close);
    layout->addWidget(bar);
    f->Memo = new QPlainTextEdit(f);
    f->Memo->setReadOnly(true);
    f->Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    f->Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    f->Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    f->Memo->setPlainText(contents.join(QLatin1Char('\n')));
    layout->addWidget(f->Memo);
    QObject::connect(f->A_SaveToFile, &QAction::triggered, f, &TStringListViewerForm::A_SaveToFileExecute);
    QObject::connect(f->A_Close, &QAction::triggered, f, &TStringListViewerForm::A_CloseExecute);
    // Without a primary screen the dialog is not moved.
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        QRect r = f->frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        f->move(r.topLeft());
    }
    return f;
}

// Also returns false when opening or writing fails, after showing the error. Lines {"a", "b"} are
// written as "a\r\nb\r\n"; an empty list still writes one "\r\n", because splitting an empty text
// gives one empty line.
bool TStringListViewerForm::saveLinesTo(const QString& fileName)
{
    if (QFileInfo::exists(fileName)
        && !QuestMsg(Format(QStringLiteral("Soubor: \"%s\" již existuje.\r\nMá být tento soubor přepsán?"), {fileName}),
                     true))
        return false;
    TWaitCursor wait;
    // QSaveFile replaces the target only in commit, so a failed write leaves the old file as it
    // was. commit also reports earlier write errors, which is why the single writes are not
    // checked.
    QSaveFile file(fileName);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        const QStringList lines = Memo->toPlainText().split(QLatin1Char('\n'));
        for (const QString& line : lines)
            file.write((line + QStringLiteral("\r\n")).toUtf8());
        ok = file.commit();
    }
    if (!ok)
        ErrorMsg(file.errorString());
    return ok;
}

void TStringListViewerForm::A_SaveToFileExecute()
{
    TFileRequest r;
    r.kind = TFileDialogKind::Save;
    r.caption = QStringLiteral("Uložit");
    r.defaultExtension = QStringLiteral("txt");
    r.owner = this;
    QString name = DialogService().chooseFile(r);
    if (name.isEmpty())
        return;
    // Completed before saveLinesTo, so that the overwrite question concerns the final name:
    // "report" becomes "report.txt", "report.log" stays.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".txt");
    saveLinesTo(name);
}

void TStringListViewerForm::A_CloseExecute()
{
    close();
}
