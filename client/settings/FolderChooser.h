#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

// The folder chooser of the settings pages: the folder as text with a
// button to browse for it. A folder that does not exist yet is created after
// a question.
class TFolderChooserDialog : public QDialog {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TFolderChooserDialog")
public:
    TFolderChooserDialog(QWidget* owner, const QString& caption, const QString& folder);
    QLineEdit* Edit = nullptr;
};

// True when a folder was chosen (and exists); folder then holds it.
bool SelectFolder(QWidget* owner, const QString& caption, QString& folder);
