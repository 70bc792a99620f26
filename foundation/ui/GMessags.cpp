/*
 * Gives the programs their message boxes, input prompts, record lookup, text viewer and save-file
 * question. The simple messages all pass through box, which prepares the text and hands a request
 * to DialogService. The larger dialogs are built here as widgets and run by the same service; when
 * it has no screen, they write their texts to the log and return at once, the questions with a
 * fixed answer. Functions that return an answer treat an unexpected dialog result as a refusal or
 * as the default.
 */
#include "GMessags.h"

#include "F_StringListViewer.h"
#include "F_ThreeButtonsDialog.h"

#include "foundation/Exceptions.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QFileInfo>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <memory>

// Every bar becomes a carriage return, with no way to escape one: "a|b" gives "a\rb". shownText
// later turns that into the '\n' Qt needs.
QString BarToLineBreaks(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('|'), QLatin1Char('\r'));
    return out;
}

namespace {

// Qt breaks lines at '\n'; the programs' texts use carriage returns.
QString shownText(const QString& text)
{
    QString out = text;
    // Pairs go first, so that "a\r\nb" becomes "a\nb" and not "a\n\nb".
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

// With bars false a '|' in the text is shown as it stands; otherwise it breaks the line.
TModalResult box(const QString& caption, const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                 TModalResult defaultResult, bool bars = true)
{
    TMessageRequest r;
    r.caption = caption;
    r.text = shownText(bars ? BarToLineBreaks(text) : text);
    r.type = type;
    r.buttons = buttons;
    r.defaultResult = defaultResult;
    // The cast gives null when only a QCoreApplication runs, and the request then keeps its
    // initial owner.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        r.owner = app->activeWindow();
    return DialogService().messageBox(r);
}

} // namespace

void ErrorMsg(const QString& SText)
{
    box(QStringLiteral(" Chyba "), SText, TMsgDlgType::mtError, mbOK, mrOk);
}

void InfoMsg(const QString& SText)
{
    box(QStringLiteral(" Zpráva "), SText, TMsgDlgType::mtInformation, mbOK, mrOk);
}

void WarnInfoMsg(const QString& SText)
{
    box(QStringLiteral(" Varování "), SText, TMsgDlgType::mtWarning, mbOK, mrOk);
}

// OKActive only chooses the preselected answer. Any result other than mrOk counts as a refusal.
bool WarnQuestMsg(const QString& SText, bool OKActive)
{
    return box(QStringLiteral(" Varování "), SText, TMsgDlgType::mtWarning, mbOK | mbCancel,
               OKActive ? mrOk : mrCancel)
           == mrOk;
}

bool QuestMsg(const QString& SText, bool AnoActive)
{
    return box(QStringLiteral(" Dotaz "), SText, TMsgDlgType::mtConfirmation, mbYes | mbNo, AnoActive ? mrYes : mrNo)
           == mrYes;
}

// Returns mrYes, mrNo or mrCancel; any other result is folded into mrCancel, so callers need to
// handle just these three.
int CancelQuestMsg(const QString& SText, bool AnoActive)
{
    const TModalResult r = box(QStringLiteral(" Dotaz "), SText, TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel,
                               AnoActive ? mrYes : mrNo);
    return r == mrYes || r == mrNo ? int(r) : int(mrCancel);
}

// Passes false for bars, because an exception's text may hold a '|' that belongs to it, for
// example in a quoted SQL statement.
void ShowExceptionMessage(const Exception& e)
{
    box(ApplicationTitle(), e.Message(), TMsgDlgType::mtError, mbOK, mrOk, false);
}

void ShowExceptionMessage(const std::exception& e)
{
    // An Exception caught as std::exception is sent to the other overload, so that its own Message
    // is shown. Other exceptions have their what() text read as UTF-8.
    if (const auto* own = dynamic_cast<const Exception*>(&e)) {
        ShowExceptionMessage(*own);
        return;
    }
    box(ApplicationTitle(), QString::fromUtf8(e.what()), TMsgDlgType::mtError, mbOK, mrOk, false);
}

// Centres the dialog over the first fitting window: the owner, then the active window, then the
// main form. An owner that is an embedded widget or an MDI child is passed over.
void PositionDialogOverOwner(QWidget* dialog, QWidget* owner)
{
    auto usable = [](QWidget* w) { return w && w->isWindow() && !IsMdiChild(w); };
    QWidget* ref = nullptr;
    if (usable(owner))
        ref = owner;
    else if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()); app && usable(app->activeWindow()))
        ref = app->activeWindow();
    else
        ref = ApplicationMainForm();
    // The active window may be the dialog itself; centring it over itself would leave it in place,
    // so the screen is used instead.
    if (ref == dialog)
        ref = nullptr;
    QRect frame = dialog->frameGeometry();
    if (ref) {
        // A reference frame of 800 x 600 at (100, 100) puts a dialog frame of 400 x 200 at (300,
        // 300).
        frame.moveCenter(ref->frameGeometry().center());
    } else if (QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen()) {
        frame.moveCenter(screen->availableGeometry().center());
    }
    dialog->move(frame.topLeft());
}

// EditText is both the initial text and the result. It changes only when the user confirms with
// OK; on cancel, or without a screen, it keeps its value and the function returns false.
bool InputPassword(QWidget* OwnerForm, const QString& FormTitle, const QString& MessageTitle, int MaxChars,
                   QChar PasswordChar, QString& EditText)
{
    if (!DialogService().hasScreen()) {
        LogDialogLine(FormTitle + QStringLiteral(": ") + MessageTitle);
        LogDialogLine(QStringLiteral("Odpověď bez obrazovky: Storno"));
        return false;
    }
    auto form = std::make_unique<QDialog>(OwnerForm, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    form->setWindowTitle(FormTitle);
    form->setFixedSize(395, 90);
    auto* label = new QLabel(MessageTitle, form.get());
    label->move(15, 15);
    label->adjustSize();
    auto* edit = new QLineEdit(EditText, form.get());
    edit->setObjectName(QStringLiteral("Edit"));
    edit->setGeometry(15, 45, 280, edit->sizeHint().height());
    // Zero or a negative MaxChars leaves Qt's own limit. A smaller limit also cuts the initial
    // text: "abcdef" with 4 starts as "abcd".
    if (MaxChars > 0)
        edit->setMaxLength(MaxChars);
    // A null character means plain input, which is how Input uses this function. The style sheet
    // takes the character as its Unicode number, so '*' is passed as 42.
    if (!PasswordChar.isNull()) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: %1").arg(PasswordChar.unicode()));
    }
    auto* ok = new QPushButton(QStringLiteral("OK"), form.get());
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setGeometry(310, 10, 75, 25);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Storno"), form.get());
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->setGeometry(310, 42, 75, 25);
    QDialog* dlg = form.get();
    QObject::connect(ok, &QPushButton::clicked, dlg, [dlg] { dlg->done(mrOk); });
    QObject::connect(cancel, &QPushButton::clicked, dlg, [dlg] { dlg->done(mrCancel); });
    PositionDialogOverOwner(dlg, OwnerForm);
    const int r = DialogService().execDialog(dlg, mrCancel, FormTitle + QStringLiteral(": ") + MessageTitle);
    if (r != mrOk)
        return false;
    EditText = edit->text();
    return true;
}

namespace {
// Frees the non-QObject data classes together with their owner widget.
class TOwnedDataHolder : public QObject {
public:
    TOwnedDataHolder(QObject* owner, TADOQuery* query, TDataSource* source)
        : QObject(owner)
        , m_query(query)
        , m_source(source)
    {
    }
    ~TOwnedDataHolder() override
    {
        // The source is detached and deleted before the query it points to.
        m_source->setDataSet(nullptr);
        delete m_source;
        delete m_query;
    }

private:
    TADOQuery* m_query;
    TDataSource* m_source;
};
} // namespace

// With an owner, both objects are freed together with it and the caller must not delete them. With
// a null owner they belong to the caller.
void OpenLookupQuery(QWidget* owner, TADOConnection* connection, const QString& SQL, TADOQuery*& query,
                     TDataSource*& dataSource)
{
    // Held by the unique_ptr until Open succeeds, so an exception frees the query and leaves both
    // output parameters untouched.
    auto q = std::make_unique<TADOQuery>();
    q->setConnection(connection);
    q->SQL().setText(SQL);
    q->Open();
    query = q.release();
    dataSource = new TDataSource(query);
    if (owner)
        new TOwnedDataHolder(owner, query, dataSource);
}

// Returns the key value of the chosen row, or an invalid QVariant on cancel. Without a screen the
// SQL is not run at all.
QVariant SelectSQLRecord(QWidget* owner, const QString& FormCaption, const QString& FormLabel,
                         TADOConnection* connection, const QString& SQL, const QString& keyfield,
                         const QString& listfield)
{
    if (!DialogService().hasScreen()) {
        LogDialogLine(FormCaption + QStringLiteral(": ") + FormLabel);
        LogDialogLine(QStringLiteral("Odpověď bez obrazovky: Storno"));
        return QVariant();
    }
    auto form = std::make_unique<QDialog>(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    form->setWindowTitle(FormCaption);
    form->setFixedSize(395, 90);
    TADOQuery* query = nullptr;
    TDataSource* source = nullptr;
    // A query that cannot be opened raises before anything shows.
    OpenLookupQuery(form.get(), connection, SQL, query, source);
    auto* label = new QLabel(FormLabel, form.get());
    label->move(15, 15);
    label->adjustSize();
    auto* combo = new TDBLookupComboBox(form.get());
    combo->setObjectName(QStringLiteral("LookupCombo"));
    combo->setListSource(source);
    combo->setKeyField(keyfield);
    combo->setListField(listfield);
    combo->setDropDownRows(25);
    combo->setGeometry(15, 45, 280, combo->sizeHint().height());
    auto* ok = new QPushButton(QStringLiteral("OK"), form.get());
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setGeometry(310, 10, 75, 25);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Storno"), form.get());
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->setGeometry(310, 42, 75, 25);
    QDialog* dlg = form.get();
    QObject::connect(ok, &QPushButton::clicked, dlg, [dlg] { dlg->done(mrOk); });
    QObject::connect(cancel, &QPushButton::clicked, dlg, [dlg] { dlg->done(mrCancel); });
    PositionDialogOverOwner(dlg, owner);
    const int r = DialogService().execDialog(dlg, mrCancel, FormCaption + QStringLiteral(": ") + FormLabel);
    // The value is taken while the form still exists; on return the form goes, and the query and
    // source with it.
    return r == mrOk ? combo->KeyValue() : QVariant();
}

bool Input(QWidget* OwnerForm, const QString& FormTitle, const QString& MessageTitle, int MaxChars, QString& EditText)
{
    return InputPassword(OwnerForm, FormTitle, MessageTitle, MaxChars, QChar(), EditText);
}

int ShowThreeButtonsDialog(QWidget* owner, const QString& caption, const QString& textMessage,
                           const QString& butt1_caption, const QString& butt2_caption, const QString& butt3_caption,
                           int defaultButton)
{
    // The answer for a dialog closed without a button: 2 stays 2, while 0 or 7 becomes 1. It also
    // keeps the index into names within 0 to 2.
    const int closed = defaultButton >= 1 && defaultButton <= 3 ? defaultButton : 1;
    if (!DialogService().hasScreen()) {
        LogDialogLine(caption + QStringLiteral(": ") + textMessage);
        const QString names[] = {butt1_caption, butt2_caption, butt3_caption};
        LogDialogLine(QStringLiteral("Odpověď bez obrazovky: %1").arg(names[closed - 1]));
        return closed;
    }
    std::unique_ptr<TThreeButtonsDialogForm> dlg(TThreeButtonsDialogForm::createDialog(
        owner, caption, textMessage, butt1_caption, butt2_caption, butt3_caption, defaultButton));
    const int r = DialogService().execDialog(dlg.get(), 0, caption + QStringLiteral(": ") + textMessage);
    // Results 1 to 3 come from the buttons. Anything else, such as the 0 passed as the fallback,
    // yields resultButton, which createDialog set to the same value as closed.
    return r >= 1 && r <= 3 ? r : dlg->resultButton;
}

// Without a screen the caption and each line are logged, and showModal and stayOnTop have no
// effect.
void ShowStringListViewer(const QString& viewerCaption, const QStringList& contents, bool showModal, bool stayOnTop)
{
    if (!DialogService().hasScreen()) {
        LogDialogLine(viewerCaption);
        for (const QString& line : contents)
            LogDialogLine(line);
        return;
    }
    TStringListViewerForm* viewer = TStringListViewerForm::createCustom(nullptr, contents);
    viewer->setWindowTitle(viewerCaption);
    // Set before showing, since changing window flags hides a widget that is already visible.
    if (stayOnTop)
        viewer->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // A modal viewer is destroyed here once it ends. A modeless one outlives this call and deletes
    // itself on closing, so nothing here may own it.
    if (showModal) {
        std::unique_ptr<TStringListViewerForm> owned(viewer);
        DialogService().execDialog(viewer, mrCancel, viewerCaption);
    } else {
        viewer->setAttribute(Qt::WA_DeleteOnClose, true);
        DialogService().showDialog(viewer);
    }
}

// Works on a copy, so the caller's request keeps its kind. An empty result means either that no
// file was chosen or that the user declined to overwrite; No is the preselected answer. The file
// itself is not touched.
QString ChooseFileToSave(const TFileRequest& request)
{
    TFileRequest save = request;
    save.kind = TFileDialogKind::Save;
    const QString file = DialogService().chooseFile(save);
    if (!file.isEmpty() && QFileInfo::exists(file)
        && !QuestMsg(QStringLiteral("Soubor \"%1\" již existuje. Přejete si ho přepsat?").arg(file), false))
        return QString();
    return file;
}
