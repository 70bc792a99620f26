#pragma once

#include <QDialog>

class QAction;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Parametry databáze": the connection of a further database, either as a
// connection string or as a data link file ("FILE NAME=" and its path).
class TConnectionStringDialogForm : public QDialog {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TConnectionStringDialogForm")
public:
    explicit TConnectionStringDialogForm(QWidget* owner = nullptr);

    QString connectionString() const;
    void setConnectionString(const QString& value);

    // The common application data folder followed by "/Data Links".
    static QString dataLinkFolder();

    QRadioButton *RadioButtonUseDataLinkFile = nullptr, *RadioButtonUseConnectionString = nullptr;
    QLineEdit *EditDataLinkFile = nullptr, *EditConnectionString = nullptr;
    QPushButton *ButtonDataLinkFile = nullptr, *ButtonConnectionString = nullptr;
    QAction *A_SelectDataLinkFile = nullptr, *A_BuildConnectionString = nullptr, *A_OK = nullptr, *A_Cancel = nullptr;

    void A_SelectDataLinkFileExecute();
    void A_OKExecute();
    void A_CancelExecute();
    void RadioButtonUseDataLinkFileClick();
    void RadioButtonUseConnectionStringClick();
    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void enableByChoice();
    void focusChoice();
};
