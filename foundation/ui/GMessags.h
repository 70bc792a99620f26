#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <exception>

class QWidget;
class Exception;
class TADOConnection;
class TADOQuery;
class TDataSource;

// '|' in a message is a line break.
QString BarToLineBreaks(const QString& text);

void ErrorMsg(const QString& SText);
void InfoMsg(const QString& SText);
void WarnInfoMsg(const QString& SText);
bool WarnQuestMsg(const QString& SText, bool OKActive = true);
bool QuestMsg(const QString& SText, bool AnoActive = true);
// 6 yes, 7 no, 2 cancel (also for a box closed otherwise).
int CancelQuestMsg(const QString& SText, bool AnoActive = true);
void ShowExceptionMessage(const Exception& e);
void ShowExceptionMessage(const std::exception& e);

struct TFileRequest;
// A file to write, chosen in the save dialog of the request; a file that
// exists already is taken only after "Soubor ... již existuje. Přejete si ho
// přepsat?" is answered yes (the dialog itself asks nothing). Empty when the
// user gave up.
QString ChooseFileToSave(const TFileRequest& request);

bool Input(QWidget* OwnerForm, const QString& FormTitle, const QString& MessageTitle, int MaxChars,
           QString& EditText);
bool InputPassword(QWidget* OwnerForm, const QString& FormTitle, const QString& MessageTitle, int MaxChars,
                   QChar PasswordChar, QString& EditText);

// An open query over the SQL and a data source on it, both freed with the owner.
void OpenLookupQuery(QWidget* owner, TADOConnection* connection, const QString& SQL, TADOQuery*& query,
                     TDataSource*& dataSource);
// The key of the row the user chose in a look-up list over the SQL; null when cancelled.
QVariant SelectSQLRecord(QWidget* owner, const QString& FormCaption, const QString& FormLabel,
                         TADOConnection* connection, const QString& SQL, const QString& keyfield,
                         const QString& listfield);

// Centres the dialog over its owner form (or the active form, or the main
// window), skipping child windows of a multi-document main window; without
// one, on the screen.
void PositionDialogOverOwner(QWidget* dialog, QWidget* owner);

int ShowThreeButtonsDialog(QWidget* owner, const QString& caption, const QString& textMessage,
                           const QString& butt1_caption, const QString& butt2_caption,
                           const QString& butt3_caption, int defaultButton);

void ShowStringListViewer(const QString& viewerCaption, const QStringList& contents, bool showModal = true,
                          bool stayOnTop = false);
