#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class QLabel;
class QPushButton;

// The layout of a message dialog with buttons: the word-wrapped label as
// wide as the text plus 50 but at most 700, the dialog 50 wider (at least
// minWidth) and 100 higher (at least 125), the buttons (100 x 25, named
// "B_1" on) centred on a bottom panel.
QList<QPushButton*> LayOutMessageButtonsDialog(
    QDialog* dialog, QLabel* label, const QString& textMessage, const QStringList& captions, int minWidth);

class TThreeButtonsDialogForm : public QDialog {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TThreeButtonsDialogForm")
public:
    static TThreeButtonsDialogForm* createDialog(QWidget* AOwner, const QString& _caption, const QString& _textMessage,
                                                 const QString& _butt1_caption, const QString& _butt2_caption,
                                                 const QString& _butt3_caption, int _defaultButton);
    int resultButton = 1;
    QLabel* LabelMessage = nullptr;
    QPushButton* B_1 = nullptr;
    QPushButton* B_2 = nullptr;
    QPushButton* B_3 = nullptr;

    void B_1Click();
    void B_2Click();
    void B_3Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    explicit TThreeButtonsDialogForm(QWidget* owner);
    QWidget* m_owner = nullptr;
};
