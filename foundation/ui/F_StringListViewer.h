#pragma once

#include <QDialog>
#include <QStringList>

class QAction;
class QPlainTextEdit;

class TStringListViewerForm : public QDialog {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TStringListViewerForm")
public:
    static TStringListViewerForm* createCustom(QWidget* owner, const QStringList& contents);

    QPlainTextEdit* Memo = nullptr;
    QAction* A_SaveToFile = nullptr;
    QAction* A_Close = nullptr;

    void A_SaveToFileExecute();
    void A_CloseExecute();
    // Writes the lines to the file; false when the user kept an existing file.
    bool saveLinesTo(const QString& fileName);

private:
    explicit TStringListViewerForm(QWidget* owner);
};
