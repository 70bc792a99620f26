/*
 * Edits the text of an export format, one definition per line, and can fill it by converting a
 * definition file of the older program. The import action lets the user pick a file, passes its
 * bytes through the two free conversion functions and replaces the editor's text with the result.
 * Callers put text in with setLines(), learn from ShowModal() whether the user accepted, and fetch
 * the text with lines(); nothing is written to storage here, so an accepted text is lost unless
 * the caller takes it.
 */
#include "F_DefiniceFormatuExportu.h"

#include "foundation/Exceptions.h"
#include "platform/os/CodePage1250.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QFile>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QToolBar>
#include <QVBoxLayout>

QString ConvertOldHolvaImpLine(const QString& line)
{
    if (line.trimmed().isEmpty())
        return {};
    static const QRegularExpression separators(QStringLiteral("[ ;]+"));
    const QStringList words = line.split(separators, Qt::SkipEmptyParts);
    // Words are counted from 1. value() gives an empty string past the end, so a line with fewer
    // than five words still converts, with empty parts.
    auto word = [&](int n) { return words.value(n - 1); };
    auto zeroOr = [&](int n, const char* placeholder) {
        // A word of exactly 1 turns the field into a constant 0; anything else, a missing word
        // included, keeps the placeholder. So "310 521 0 1 0" becomes
        // V?310:%rc%;%osobniCislo%;%datumNastupu%;%mesic%;521;%PopisCasoveSlozkyMzdy%;%hodiny%;0;%kalendarniDny%.
        return word(n) == QLatin1String("1") ? QStringLiteral(";0") : QLatin1Char(';') + QLatin1String(placeholder);
    };
    return QStringLiteral("V?") + word(1) + QStringLiteral(":%rc%;%osobniCislo%;%datumNastupu%;%mesic%;") + word(2)
        + QStringLiteral(";%PopisCasoveSlozkyMzdy%") + zeroOr(3, "%hodiny%") + zeroOr(4, "%dny%")
        + zeroOr(5, "%kalendarniDny%");
}

QStringList ConvertOldHolvaImp(const QByteArray& fileBytes)
{
    // The two-character break stands first in the pattern so that it is matched as one break, not
    // as two with a blank line between them.
    static const QRegularExpression lineBreaks(QStringLiteral("\r\n|\n|\r"));
    QStringList out;
    for (const QString& line : FromCP1250(fileBytes).split(lineBreaks))
        if (const QString converted = ConvertOldHolvaImpLine(line); !converted.isEmpty())
            out << converted;
    return out;
}

TForm_DefiniceFormatuExportu::TForm_DefiniceFormatuExportu(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractNonModalForm(AOwner, _ccf, _IDParameter, _extraData)
{
    setObjectName(QStringLiteral("Form_DefiniceFormatuExportu"));
    setWindowTitle(QStringLiteral("Definice formátu exportu"));
    HelpContext = 52477;
    A_OK = new QAction(QStringLiteral("&OK"), this);
    A_OK->setObjectName(QStringLiteral("A_OK"));
    A_OK->setShortcut(QKeySequence(Qt::Key_F12));
    A_Storno = new QAction(QStringLiteral("&Storno"), this);
    A_Storno->setObjectName(QStringLiteral("A_Storno"));
    A_Storno->setShortcut(QKeySequence(Qt::Key_Escape));
    A_Import_OLDHOLVA_IMP = new QAction(QStringLiteral("Import"), this);
    A_Import_OLDHOLVA_IMP->setObjectName(QStringLiteral("A_Import_OLDHOLVA_IMP"));
    A_Import_OLDHOLVA_IMP->setToolTip(
        QStringLiteral("Import starého nastavení exportu do programu  OLDHOLVA (ze souboru HOLVA.IMP)"));
    for (QAction* a : { A_OK, A_Storno, A_Import_OLDHOLVA_IMP })
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    ToolBar->addAction(A_OK);
    ToolBar->addAction(A_Storno);
    ToolBar->addSeparator();
    ToolBar->addAction(A_Import_OLDHOLVA_IMP);
    M_Format = new QPlainTextEdit(this);
    M_Format->setObjectName(QStringLiteral("M_Format"));
    M_Format->setTabChangesFocus(false);
    // Without wrapping, one line on the screen is one line of the format.
    M_Format->setLineWrapMode(QPlainTextEdit::NoWrap);
    M_Format->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    M_Format->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ClientLayout->addWidget(M_Format);
    connect(A_OK, &QAction::triggered, this, [this] { done(mrOk); });
    connect(A_Storno, &QAction::triggered, this, [this] { done(mrCancel); });
    connect(
        A_Import_OLDHOLVA_IMP, &QAction::triggered, this, &TForm_DefiniceFormatuExportu::A_Import_OLDHOLVA_IMPExecute);
    resize(560, 360);
}

QStringList TForm_DefiniceFormatuExportu::lines() const
{
    QStringList out = M_Format->toPlainText().split(QLatin1Char('\n'));
    // Only one empty line at the end is dropped: "a\nb\n" gives a and b, and an empty editor gives
    // an empty list instead of one empty line.
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

void TForm_DefiniceFormatuExportu::setLines(const QStringList& lines)
{
    M_Format->setPlainText(lines.join(QLatin1Char('\n')));
}

bool TForm_DefiniceFormatuExportu::ShowModal()
{
    return DialogService().execDialog(this, mrCancel, windowTitle()) == mrOk;
}

void TForm_DefiniceFormatuExportu::A_Import_OLDHOLVA_IMPExecute()
{
    TFileRequest request;
    request.kind = TFileDialogKind::Open;
    request.filter = QStringLiteral("Původní nastavení exportu (*.imp)");
    request.defaultExtension = QStringLiteral("imp");
    request.owner = this;
    const QString fileName = DialogService().chooseFile(request);
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Soubor \"%1\" nelze otevřít: %2").arg(fileName, file.errorString()));
    const QStringList converted = ConvertOldHolvaImp(file.readAll());
    // The file has been opened and converted by now, so a cancelled choice or a failed open leaves
    // the edited text as it was.
    M_Format->clear();
    setLines(converted);
}
