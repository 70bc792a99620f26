/*
 * Routes message boxes, dialogs and file, folder, colour and font choices to one replaceable
 * service. A caller asks for the service in force and gets the installed one, or else a default
 * picked by whether a QApplication exists. The widget service opens real windows after a thread
 * check, the one without a screen logs the question and declines, and the scripted one records
 * each request and takes its answers from queues. The installed service, the logger and the main
 * form share one state under a mutex.
 */
#include "DialogService.h"

#include <QApplication>
#include <QDialog>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <QThread>

#include <cstdio>

TDialogService::~TDialogService() = default;

namespace {

// The mutex guards the other three fields, so they are read and written only while it is held. The
// main form is a QPointer and turns null by itself when the window is destroyed.
struct ServiceState {
    QMutex mutex;
    std::shared_ptr<TDialogService> service;
    TDialogLogger logger;
    QPointer<QWidget> mainForm;
};

// Built at the first call, so it is ready even for code that runs during static initialisation.
ServiceState& state()
{
    static ServiceState s;
    return s;
}

// Results without a text here are logged as their number, for example mrClose as "8".
QString resultName(int r)
{
    switch (r) {
    case mrOk: return QStringLiteral("OK");
    case mrCancel: return QStringLiteral("Storno");
    case mrYes: return QStringLiteral("Ano");
    case mrNo: return QStringLiteral("Ne");
    default: return QString::number(r);
    }
}

} // namespace

// The reference carries no ownership: whoever replaces a service must keep the old one alive until
// the calls running on it have returned.
TDialogService& DialogService()
{
    ServiceState& s = state();
    QMutexLocker lock(&s.mutex);
    if (s.service)
        return *s.service;
    static TWidgetDialogService widgets;
    static THeadlessDialogService headless;
    // Decided anew at each call, so a program that asks before its QApplication exists gets the
    // service without a screen, and the widgets later.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        return widgets;
    return headless;
}

std::shared_ptr<TDialogService> SetDialogService(std::shared_ptr<TDialogService> service)
{
    QMutexLocker lock(&state().mutex);
    // The swap leaves the old service in the parameter, which is then returned, so its destructor
    // does not run here under the lock.
    std::swap(state().service, service);
    return service;
}

void SetDialogLogger(TDialogLogger logger)
{
    QMutexLocker lock(&state().mutex);
    state().logger = std::move(logger);
}

void LogDialogLine(const QString& line)
{
    TDialogLogger logger;
    {
        // The logger is copied under the lock but called after it is released. The mutex is not
        // recursive, so a logger that itself logs a line or sets another logger would otherwise
        // block forever.
        QMutexLocker lock(&state().mutex);
        logger = state().logger;
    }
    if (logger)
        logger(line);
    else
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
}

// Yes with No gives mrNo, Yes with No and Cancel gives mrCancel, and a lone Yes falls through to
// mrOk although the box has no such button.
TModalResult ClosedBoxResult(TMsgDlgButtons buttons)
{
    if (buttons & mbCancel)
        return mrCancel;
    if (buttons & mbNo)
        return mrNo;
    return mrOk;
}

void CheckWindowThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no thread to compare with, and the check passes.
    if (app && QThread::currentThread() != app->thread())
        throw EWindowThread(QStringLiteral("Okno nelze otevřít mimo hlavní vlákno programu: sestavy a skripty "
                                           "zpracovávané na pozadí nesmějí zobrazovat zprávy, dialogy ani formuláře."));
}

// This and the three methods below are the base answers: they log the request and decline. The
// service without a screen inherits them, while the widget and scripted services override all
// four.
QStringList TDialogService::chooseFiles(const TFileRequest& request)
{
    LogDialogLine(request.caption);
    LogDialogLine(QStringLiteral("Odpověď bez obrazovky: Storno"));
    return {};
}

QString TDialogService::chooseFolder(const TFolderRequest& request)
{
    LogDialogLine(request.caption);
    LogDialogLine(QStringLiteral("Odpověď bez obrazovky: Storno"));
    return {};
}

bool TDialogService::chooseColor(QColor& color, QWidget*)
{
    LogDialogLine(QStringLiteral("Barva %1").arg(color.name()));
    LogDialogLine(QStringLiteral("Odpověď bez obrazovky: Storno"));
    return false;
}

bool TDialogService::chooseFont(QFont& font, QWidget*)
{
    LogDialogLine(QStringLiteral("Písmo %1").arg(font.family()));
    LogDialogLine(QStringLiteral("Odpověď bez obrazovky: Storno"));
    return false;
}

// ---- widgets

TModalResult TWidgetDialogService::messageBox(const TMessageRequest& r)
{
    // Comes before the box is built, since even constructing a widget on another thread is not
    // allowed by Qt.
    CheckWindowThread();
    QMessageBox box(r.owner ? r.owner : QApplication::activeWindow());
    box.setWindowTitle(r.caption);
    box.setText(r.text);
    switch (r.type) {
    case TMsgDlgType::mtError: box.setIcon(QMessageBox::Critical); break;
    case TMsgDlgType::mtWarning: box.setIcon(QMessageBox::Warning); break;
    case TMsgDlgType::mtConfirmation: box.setIcon(QMessageBox::Question); break;
    case TMsgDlgType::mtInformation: box.setIcon(QMessageBox::Information); break;
    case TMsgDlgType::mtCustom: break;
    }
    box.setWindowModality(Qt::ApplicationModal);
    QList<QPair<QPushButton*, TModalResult>> buttons;
    // Adds only the buttons the request asks for and remembers which result each stands for,
    // because the clicked button is later looked up by pointer. A defaultResult without a matching
    // button sets no default.
    auto add = [&](TMsgDlgBtn flag, const QString& text, QMessageBox::ButtonRole role, TModalResult result) {
        if (r.buttons & flag) {
            QPushButton* b = box.addButton(text, role);
            buttons.append({b, result});
            if (result == r.defaultResult)
                box.setDefaultButton(b);
        }
    };
    add(mbYes, QStringLiteral("&Ano"), QMessageBox::YesRole, mrYes);
    add(mbNo, QStringLiteral("&Ne"), QMessageBox::NoRole, mrNo);
    add(mbOK, QStringLiteral("OK"), QMessageBox::AcceptRole, mrOk);
    add(mbCancel, QStringLiteral("Storno"), QMessageBox::RejectRole, mrCancel);
    // Escape and the window's close button press the button that matches ClosedBoxResult(): No in
    // a Yes/No box, Cancel wherever there is one. A user who closes the box so gives the same
    // answer as a program without a screen.
    for (const auto& [b, result] : buttons)
        if (result == mrCancel || (!(r.buttons & mbCancel) && result == ClosedBoxResult(r.buttons)))
            box.setEscapeButton(b);
    box.exec();
    for (const auto& [b, result] : buttons)
        if (box.clickedButton() == b)
            return result;
    return ClosedBoxResult(r.buttons);
}

int TWidgetDialogService::execDialog(QDialog* dialog, int closedResult, const QString&)
{
    CheckWindowThread();
    // Buttons end the dialog with their modal result; the window's close
    // button rejects it with 0.
    const int r = dialog->exec();
    // QDialog::Rejected is 0, so a button that should be told apart from closing must end the
    // dialog with another number; mrCancel, being 2, is passed on unchanged.
    return r == QDialog::Rejected ? closedResult : r;
}

void TWidgetDialogService::showDialog(QWidget* dialog)
{
    CheckWindowThread();
    dialog->show();
}

// "Text|*.txt;*.log|All|*.*" splits into four parts and becomes "Text (*.txt *.log);;All (*.*)".
QString QtFileDialogFilter(const QString& filter)
{
    if (!filter.contains(QLatin1Char('|')) || filter.contains(QLatin1String(";;")))
        return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Steps over pairs; the bound i + 1 keeps an unpaired last part out of the loop, and it is
    // added after it.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns)
            p = p.trimmed();
        entries << parts[i].trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    // A description without its patterns still names the choice.
    if (parts.size() % 2)
        entries << parts.last().trimmed();
    return entries.join(QStringLiteral(";;"));
}

QString TWidgetDialogService::chooseFile(const TFileRequest& r)
{
    CheckWindowThread();
    QFileDialog dlg(r.owner, r.caption, r.fileName, QtFileDialogFilter(r.filter));
    dlg.setAcceptMode(r.kind == TFileDialogKind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // The overwrite question is the programs' own.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    // Qt appends this suffix to a name typed without an extension.
    if (!r.defaultExtension.isEmpty())
        dlg.setDefaultSuffix(r.defaultExtension);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().constFirst();
}

QStringList TWidgetDialogService::chooseFiles(const TFileRequest& r)
{
    CheckWindowThread();
    QFileDialog dlg(r.owner, r.caption, r.fileName, QtFileDialogFilter(r.filter));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFiles);
    if (!r.defaultExtension.isEmpty())
        dlg.setDefaultSuffix(r.defaultExtension);
    if (dlg.exec() != QDialog::Accepted)
        return {};
    return dlg.selectedFiles();
}

QString TWidgetDialogService::chooseFolder(const TFolderRequest& r)
{
    CheckWindowThread();
    QFileDialog dlg(r.owner, r.caption, r.folder);
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly, true);
    // A read-only dialog offers no "new folder" button.
    dlg.setOption(QFileDialog::ReadOnly, !r.allowCreate);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().constFirst();
}

bool TWidgetDialogService::chooseColor(QColor& color, QWidget* owner)
{
    CheckWindowThread();
    const QColor chosen = QColorDialog::getColor(color, owner);
    // The Qt dialog reports a cancel as an invalid colour, so the caller's colour stays as it was.
    if (!chosen.isValid())
        return false;
    color = chosen;
    return true;
}

bool TWidgetDialogService::chooseFont(QFont& font, QWidget* owner)
{
    CheckWindowThread();
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, owner);
    if (ok)
        font = chosen;
    return ok;
}

// ---- without a screen

TModalResult THeadlessDialogService::messageBox(const TMessageRequest& r)
{
    const TModalResult answer = ClosedBoxResult(r.buttons);
    // A box with OK alone asks nothing, so only its text is logged. Yes with No is 3, which leaves
    // bits outside mbOK and adds the answer line.
    const bool question = (r.buttons & ~mbOK) != 0;
    // Both values go in with a single arg() call, so a "%1" or "%2" inside the caption or text is
    // not replaced in turn.
    LogDialogLine(QStringLiteral("%1: %2").arg(r.caption.trimmed(), r.text));
    if (question)
        LogDialogLine(QStringLiteral("Odpověď bez obrazovky: %1").arg(resultName(answer)));
    return answer;
}

int THeadlessDialogService::execDialog(QDialog*, int closedResult, const QString& description)
{
    LogDialogLine(description);
    LogDialogLine(QStringLiteral("Odpověď bez obrazovky: %1").arg(resultName(closedResult)));
    return closedResult;
}

void THeadlessDialogService::showDialog(QWidget* dialog)
{
    LogDialogLine(dialog->windowTitle());
    // The window is never shown and so can never be closed to free itself; it is freed here
    // instead, once the event loop runs. Callers must not use it afterwards.
    dialog->deleteLater();
}

QString THeadlessDialogService::chooseFile(const TFileRequest& r)
{
    LogDialogLine(r.caption);
    LogDialogLine(QStringLiteral("Odpověď bez obrazovky: Storno"));
    return QString();
}

// ---- scripted

void TScriptedDialogService::answerMessage(TModalResult result)
{
    // Wrapped as a function that ignores the request, so fixed and computed answers share one
    // queue and keep their order.
    m_messageAnswers.append([result](const TMessageRequest&) { return result; });
}

void TScriptedDialogService::answerMessage(MessageAnswer answer)
{
    m_messageAnswers.append(std::move(answer));
}

void TScriptedDialogService::answerDialog(DialogAnswer answer)
{
    m_dialogAnswers.append(std::move(answer));
}

void TScriptedDialogService::answerText(const QString& text, int result)
{
    // Runs only when a dialog is executed, hence the text and result are captured by value. A
    // dialog without any line edit still ends with the result.
    m_dialogAnswers.append([text, result](QDialog* dialog) {
        QLineEdit* edit = dialog->findChild<QLineEdit*>(QStringLiteral("Edit"));
        if (!edit)
            edit = dialog->findChild<QLineEdit*>();
        if (edit)
            edit->setText(text);
        return result;
    });
}

void TScriptedDialogService::answerFile(const QString& fileName)
{
    m_fileAnswers.append(fileName);
}

void TScriptedDialogService::answerFiles(const QStringList& fileNames)
{
    m_filesAnswers.append(fileNames);
}

QStringList TScriptedDialogService::messageTexts() const
{
    QStringList t;
    for (const TMessageRequest& m : messages)
        t << m.text;
    return t;
}

void TScriptedDialogService::answerFolder(const QString& folder)
{
    m_folderAnswers.append(folder);
}

QStringList TScriptedDialogService::chooseFiles(const TFileRequest& request)
{
    // Single and multiple choices are recorded in one list but answered from separate queues, so
    // an answerFile() entry never serves this call.
    files.append(request);
    return m_filesAnswers.isEmpty() ? QStringList() : m_filesAnswers.takeFirst();
}

QString TScriptedDialogService::chooseFolder(const TFolderRequest& request)
{
    folders.append(request);
    return m_folderAnswers.isEmpty() ? QString() : m_folderAnswers.takeFirst();
}

void TScriptedDialogService::answerColor(const QColor& color)
{
    m_colorAnswers.append(color);
}

void TScriptedDialogService::answerFont(const std::optional<QFont>& font)
{
    m_fontAnswers.append(font);
}

bool TScriptedDialogService::chooseColor(QColor& color, QWidget*)
{
    colors.append(color);
    if (m_colorAnswers.isEmpty())
        return false;
    const QColor answer = m_colorAnswers.takeFirst();
    // An invalid colour uses up its place in the queue, so the next colour dialog gets the answer
    // after it.
    if (!answer.isValid())
        return false;
    color = answer;
    return true;
}

bool TScriptedDialogService::chooseFont(QFont& font, QWidget*)
{
    fonts.append(font);
    if (m_fontAnswers.isEmpty())
        return false;
    const std::optional<QFont> answer = m_fontAnswers.takeFirst();
    if (!answer)
        return false;
    font = *answer;
    return true;
}

TModalResult TScriptedDialogService::messageBox(const TMessageRequest& request)
{
    messages.append(request);
    // With no answer left the box acts as if Enter was pressed, unlike the dialogs and choices
    // here, which then count as closed or cancelled.
    if (m_messageAnswers.isEmpty())
        return request.defaultResult; // Enter
    // The answer leaves the queue before it is called, so one that opens a further box gets the
    // next answer and not itself again.
    return m_messageAnswers.takeFirst()(request);
}

// The dialog is not run: the answer function works on the object directly, and its return value
// stands for the modal result.
int TScriptedDialogService::execDialog(QDialog* dialog, int closedResult, const QString& description)
{
    dialogs.append(description);
    if (m_dialogAnswers.isEmpty())
        return closedResult;
    return m_dialogAnswers.takeFirst()(dialog);
}

void TScriptedDialogService::showDialog(QWidget* dialog)
{
    // The list keeps plain pointers and owns nothing; a dialog that frees itself leaves its entry
    // behind.
    shown.append(dialog);
    dialog->show();
}

QString TScriptedDialogService::chooseFile(const TFileRequest& request)
{
    files.append(request);
    return m_fileAnswers.isEmpty() ? QString() : m_fileAnswers.takeFirst();
}

// ---- application

QWidget* ApplicationMainForm()
{
    QMutexLocker lock(&state().mutex);
    return state().mainForm.data();
}

void SetApplicationMainForm(QWidget* form)
{
    QMutexLocker lock(&state().mutex);
    state().mainForm = form;
}

QString ApplicationTitle()
{
    const QString display = QGuiApplication::applicationDisplayName();
    return display.isEmpty() ? QCoreApplication::applicationName() : display;
}

bool IsMdiChild(const QWidget* widget)
{
    // The search starts at the widget itself, so a QMdiSubWindow counts as well, and null gives
    // false.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (qobject_cast<const QMdiSubWindow*>(w))
            return true;
    return false;
}
