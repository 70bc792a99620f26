#pragma once

#include "foundation/ConfigurationContainer.h"
#include "foundation/GSysUtil.h"
#include "frame/ADBForm.h"
#include "frame/Formula.h"

#include <QString>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QTextEdit;
class QToolButton;
class QWidget;
class TADOConnection;

enum TFormulaTokenCategory {
    ftcComparison,
    ftcArithmetic,
    ftcLeftBracket,
    ftcRightBracket,
    ftcEof,
    ftcLogicalOp,
    ftcVariable,
    ftcFunction,
    ftcConstant,
    ftcSQLStartWord,
    ftcSQLEndWord,
    ftcSQLBody,
    ftcSeparator,
    ftcUnknown,
};

// One coloured piece of a formula text; offsets are 0-based, the end exclusive.
struct TFormulaToken {
    QString token;
    int startPos = 0;
    int endPos = 0;
    TFormulaTokenCategory tokenCategory = ftcUnknown;
    TColor color = clWindowText;
    bool operator==(const TFormulaToken& o) const = default;
};

class TFormulaTokenList {
public:
    int Count() const { return int(m_items.size()); }
    const TFormulaToken& operator[](int i) const { return *m_items.at(size_t(i)); }
    TFormulaToken& operator[](int i) { return *m_items.at(size_t(i)); }
    void AddToken(const QString& token, int startPos, int endPos, TFormulaTokenCategory category, TColor color);
    void DeleteToken(const QString& token, int startPos, int endPos);
    int IndexOfToken(
        const QString& token, int startPos, int endPos, TFormulaTokenCategory category, TColor color) const;
    void ClearWithItems() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TFormulaToken>> m_items;
};

// The help table of the language's functions, in its order.
struct TFormulaFunctionHelp {
    const char* czech;
    const char* english;
    const char* parameters;
    const char* description;
};
const std::vector<TFormulaFunctionHelp>& FormulaFunctionHelp();
// A, NEBO, NE or AND, OR, NOT.
QStringList FormulaLogicalWords(bool czech);

// The colouring tokens of a whole text in one language; isVariable tells the
// names of the variables (any letter case).
TFormulaTokenList TokenizeFormula(
    const QString& text, bool czech, const std::function<bool(const QString&)>& isVariable = {});
// The text with its logical words and function names in the other language
// (as the tables spell them); everything else as it stands.
QString TranslateFormula(const QString& text, bool fromCzech);

// The modal editor of one formula: colouring, insertions, the variables the
// caller offers, the functions' help, the language switch, the syntax test
// and the .frm files.
class TFormulaEditorForm : public TAbstractDBForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TFormulaEditorForm")
public:
    TFormulaEditorForm(QWidget* AOwner, TADOConnection* _connection);
    ~TFormulaEditorForm() override;

    // 1 after OK (the formula then holds the text), 2 after Storno.
    static int Execute(QWidget* AOwner, TADOConnection* _connection, TExpressionEvaluator* evaluator, QString& formula);
    int ShowFormulaEditor(QString& formula);

    void addVariable(const QString& varName, const QString& varDesc, const QVariant& value, TEvaluatorField* varField);
    void removeVariable(const QString& varName);
    void clearVariables();
    void RemoveEmptyLines();

    // Parses the text; raises the message the user sees, the caret moved to
    // where parsing stopped.
    void checkFormula();
    void testClick();
    void okClick();
    void loadFromFile(const QString& fileName);
    void saveToFile(const QString& fileName) const;
    void loadClick();
    void saveClick();
    void setLanguage(int index);
    void setColouring(bool on);
    // Insertions at the caret (replacing the selection); caretAt counts from
    // the start of the inserted text, -1 puts the caret after it.
    void insertText(const QString& text, int caretAt = -1);
    void insertFunction(int row);
    void insertLogicalWord(int row);
    void insertVariable(int row);
    void runQuickSearch();
    void showQuickSearch();
    void cancelQuickSearch();
    // The variables the grid shows now, by name.
    QStringList shownVariables() const;
    QTimer& quickSearchTimer() { return m_searchTimer; }

    TGConfigurationContainer* ccf = nullptr;
    TExpressionEvaluator expressionEvaluator;
    TFormulaTokenList currFormulaTokenList;
    TFormulaTokenList prevFormulaTokenList;
    bool currFormulaLang_CZ = true;

    QTextEdit* RE_Formula = nullptr;
    QCheckBox* CB_BarevnaSyntaxe = nullptr;
    QListWidget* LB_LogicalWords = nullptr;
    QTabWidget* PageControl = nullptr;
    QTableWidget* SG_Variables = nullptr;
    QTableWidget* SG_Functions = nullptr;
    QWidget* PanelOperators = nullptr;
    QRadioButton* RB_Czech = nullptr;
    QRadioButton* RB_International = nullptr;
    QPushButton* B_OK = nullptr;
    QPushButton* B_Storno = nullptr;
    QPushButton* B_Test = nullptr;
    QPushButton* B_Load = nullptr;
    QPushButton* B_Save = nullptr;
    QWidget* PanelQuickSearch = nullptr;
    QToolButton* B_QuickSearch = nullptr;
    QLineEdit* E_QuickSearch = nullptr;
    QRadioButton* RB_Selection = nullptr;
    QRadioButton* RB_Location = nullptr;
    QCheckBox* CB_Substring = nullptr;
    QAction* A_QuickSearch = nullptr;
    QAction* A_CancelQuickSearch = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillLanguageTables();
    void fillVariableGrid(const QString& filter);
    void onTextChanged();
    void paintTokens(bool all);
    void paintRange(int start, int end, TColor color);
    bool isVariable(const QString& name) const;

    struct Variable {
        QString name;
        QString description;
    };
    std::vector<Variable> m_variables;
    TGContainerPtr m_ownSettings;
    QTimer m_searchTimer;
    bool m_painting = false;
};
