#pragma once

#include "foundation/Exceptions.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <optional>

class QDialog;
class QWidget;

// Modal results of the programs' boxes and dialogs (stored and compared as numbers).
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrClose = 8,
};

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
};
using TMsgDlgButtons = unsigned;

struct TMessageRequest {
    QString caption;
    QString text;
    TMsgDlgType type = TMsgDlgType::mtInformation;
    TMsgDlgButtons buttons = mbOK;
    TModalResult defaultResult = mrOk; // the button Enter presses
    QWidget* owner = nullptr;
};

enum class TFileDialogKind { Open, Save };

// A file dialog's filter in Qt's form ("Text (*.txt);;All (*.*)"). A filter
// written as "description|patterns|description|patterns" (patterns apart by
// ';') is turned into it; one already in Qt's form is kept.
QString QtFileDialogFilter(const QString& filter);

struct TFileRequest {
    TFileDialogKind kind = TFileDialogKind::Open;
    QString caption;
    QString fileName;
    QString filter;
    QString defaultExtension;
    QWidget* owner = nullptr;
};

// A folder choice; `folder` is where it starts.
struct TFolderRequest {
    QString caption;
    QString folder;
    bool allowCreate = false; // the user may make a new folder in the dialog
    QWidget* owner = nullptr;
};

// Every box, dialog and file choice that the programs show goes through the
// one service in force, so that tests can answer it and a program without a
// screen refuses it with a defined result instead of blocking or crashing.
class TDialogService {
public:
    virtual ~TDialogService();
    virtual TModalResult messageBox(const TMessageRequest& request) = 0;
    // Shows a dialog modally; `closedResult` is what closing it without a
    // button gives, and what a program without a screen answers.
    virtual int execDialog(QDialog* dialog, int closedResult, const QString& description) = 0;
    // Shows a dialog without blocking (viewers that free themselves).
    virtual void showDialog(QWidget* dialog) = 0;
    // An empty text means cancelled.
    virtual QString chooseFile(const TFileRequest& request) = 0;
    // Several existing files at once (the request's kind is ignored); an
    // empty list means cancelled.
    virtual QStringList chooseFiles(const TFileRequest& request);
    // An empty text means cancelled.
    virtual QString chooseFolder(const TFolderRequest& request);
    // False means cancelled; the value is changed only when confirmed.
    virtual bool chooseColor(QColor& color, QWidget* owner);
    virtual bool chooseFont(QFont& font, QWidget* owner);
    virtual bool hasScreen() const = 0;
};

// Widgets live on the thread of the application object only. Whatever would
// make a window (a box, a dialog, a script's form) asks this first and so
// fails with EWindowThread on another thread (a report prepared by the print
// service) instead of bringing the program down.
REFEKTA_DECLARE_EXCEPTION(EWindowThread, Exception)
void CheckWindowThread();

// The service in force: the widget service when a QApplication exists,
// otherwise the service of a program without a screen.
TDialogService& DialogService();
// Replaces the service (tests, programs); null restores the default. Answers
// the service it replaced, for a caller that puts it back.
std::shared_ptr<TDialogService> SetDialogService(std::shared_ptr<TDialogService> service);

// What a program without a screen writes about each question and its answer;
// programs point it at their log.
using TDialogLogger = std::function<void(const QString& line)>;
void SetDialogLogger(TDialogLogger logger);
void LogDialogLine(const QString& line);

// The answer a box gives when it is closed without a button, and so the one
// a program without a screen takes: Cancel where there is one, else No, else OK.
TModalResult ClosedBoxResult(TMsgDlgButtons buttons);

// Shows real widgets.
class TWidgetDialogService : public TDialogService {
public:
    TModalResult messageBox(const TMessageRequest& request) override;
    int execDialog(QDialog* dialog, int closedResult, const QString& description) override;
    void showDialog(QWidget* dialog) override;
    QString chooseFile(const TFileRequest& request) override;
    QStringList chooseFiles(const TFileRequest& request) override;
    QString chooseFolder(const TFolderRequest& request) override;
    bool chooseColor(QColor& color, QWidget* owner) override;
    bool chooseFont(QFont& font, QWidget* owner) override;
    bool hasScreen() const override { return true; }
};

// A program without a screen: never blocks, never confirms by default.
class THeadlessDialogService : public TDialogService {
public:
    TModalResult messageBox(const TMessageRequest& request) override;
    int execDialog(QDialog* dialog, int closedResult, const QString& description) override;
    void showDialog(QWidget* dialog) override;
    QString chooseFile(const TFileRequest& request) override;
    bool hasScreen() const override { return false; }
};

// Answers by script, in order; records what was asked. A dialog answer may
// change the dialog (type a text) before it gives its result.
class TScriptedDialogService : public TDialogService {
public:
    using MessageAnswer = std::function<TModalResult(const TMessageRequest&)>;
    using DialogAnswer = std::function<int(QDialog*)>;

    void answerMessage(TModalResult result);
    void answerMessage(MessageAnswer answer);
    void answerDialog(DialogAnswer answer);
    // An input box answered with a text: it goes into the dialog's edit
    // (the one named "Edit", else the first) and the dialog ends with result.
    void answerText(const QString& text, int result = mrOk);
    void answerFile(const QString& fileName);
    // An empty list answers Storno.
    void answerFiles(const QStringList& fileNames);
    // An empty text answers Storno.
    void answerFolder(const QString& folder);
    // An invalid colour, or no font, answers Storno.
    void answerColor(const QColor& color);
    void answerFont(const std::optional<QFont>& font);

    // The texts of the messages shown so far, in order.
    QStringList messageTexts() const;

    QList<TMessageRequest> messages;
    QStringList dialogs;
    QList<TFileRequest> files; // single and multiple choices alike
    QList<TFolderRequest> folders;
    QList<QWidget*> shown;
    QList<QColor> colors; // the colour each colour dialog opened on
    QList<QFont> fonts;

    TModalResult messageBox(const TMessageRequest& request) override;
    int execDialog(QDialog* dialog, int closedResult, const QString& description) override;
    void showDialog(QWidget* dialog) override;
    QString chooseFile(const TFileRequest& request) override;
    QStringList chooseFiles(const TFileRequest& request) override;
    QString chooseFolder(const TFolderRequest& request) override;
    bool chooseColor(QColor& color, QWidget* owner) override;
    bool chooseFont(QFont& font, QWidget* owner) override;
    bool hasScreen() const override { return true; }
    int pendingAnswers() const
    {
        return int(m_messageAnswers.size() + m_dialogAnswers.size() + m_fileAnswers.size() + m_colorAnswers.size()
            + m_fontAnswers.size() + m_filesAnswers.size() + m_folderAnswers.size());
    }

private:
    QList<QColor> m_colorAnswers;
    QList<std::optional<QFont>> m_fontAnswers;
    QList<MessageAnswer> m_messageAnswers;
    QList<DialogAnswer> m_dialogAnswers;
    QStringList m_fileAnswers;
    QList<QStringList> m_filesAnswers;
    QStringList m_folderAnswers;
};

// The main window of the program, when it has one; forms ask it for their
// placement and hint setting.
QWidget* ApplicationMainForm();
void SetApplicationMainForm(QWidget* form);
QString ApplicationTitle();
// Whether the widget lives in a child window of a multi-document main window.
bool IsMdiChild(const QWidget* widget);
