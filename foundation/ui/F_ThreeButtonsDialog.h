#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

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
