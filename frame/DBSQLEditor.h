#pragma once

#include "foundation/ui/AbstractForm.h"

class QAction;
class QFrame;
class QPlainTextEdit;
class QPushButton;
class TGConfigurationContainer;

// A plain editor of an SQL text that can put a named parameter (":name") at
// the caret, chosen from the values of a parameter container.
class TForm_SQLEditor : public TAbstractForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TForm_SQLEditor")
    Q_PROPERTY(QString SQLText READ GetSQLText WRITE SetSQLText)
public:
    // The container is not owned and may be none.
    TForm_SQLEditor(QWidget* AOwner, const QString& SQLText, TGConfigurationContainer* SQLParamatersCCF);

    QPlainTextEdit* M_SQLText = nullptr;
    QAction* A_OK = nullptr;
    QAction* A_Cancel = nullptr;
    QAction* A_InsertParameter = nullptr;
    QPushButton* B_OK = nullptr;
    QPushButton* B_Cancel = nullptr;
    QPushButton* B_InsertParameter = nullptr;
    QFrame* B_ButtonSeparator = nullptr;
    TGConfigurationContainer* SQLParamatersCCF = nullptr;

    QString GetSQLText() const;
    void SetSQLText(const QString& text);

    // The names offered by the parameter command: the container's values in
    // its order, without sub-containers.
    QStringList parameterNames() const;
    // Puts ":" and the name at the caret, replacing the selection.
    void insertParameter(const QString& name);
    void A_InsertParameterExecute();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* m_owner;
};
