#pragma once

#include "database/DBPlatform.h"
#include "foundation/Exceptions.h"
#include "platform/data/DataTypes.h"

#include "frame/ADBForm.h"

#include "foundation/TObject.h"

#include <QIcon>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QScrollArea;
class QTabWidget;
class QTableWidget;
class QToolButton;
class TADOConnection;
class TCustomADODataSet;
class TDBStructure;
class TField;
class TGConfigurationContainer;
class TSecurity;

// A stored filter that cannot be turned into SQL: an unknown operator or
// conjunction, or a value that is no literal of its field's type.
REFEKTA_DECLARE_EXCEPTION(EEditFilterError, Exception)

// ---- conjunctions of a condition list, by position: "každá" AND,
// "alespoň jedna" OR, "žádná" AND NOT
constexpr int FilterConjunctionCount = 3;
QString FilterConjunctionCaption(int index);
QString FilterConjunctionSQL(int index);
// The position of an SQL conjunction or of a caption; -1 for any other text.
int FilterConjunctionIndex(const QString& sqlOrCaption);
// The SQL of a stored SpojkaSQL: the SQL forms, or the captions older
// filters stored. Anything else raises, as it would otherwise go into the
// WHERE text as written.
QString FilterConjunctionToSQL(const QString& stored);
QString FilterConjunctionCaptionOfSQL(const QString& stored);

// ---- the operators of a condition, numbered as they are stored
constexpr int FilterOperatorCount = 22;
// The caption as the translation layer gives it; this is what a filter
// stores, so it is compared exactly.
QString FilterOperatorCaption(int index);
// F the field, Q the quote, $ the value, TODAY and TOMORROW the dates.
QString FilterOperatorTemplate(int index);
bool FilterOperatorTakesValue(int index);
// -1 when no operator has exactly this caption.
int FindFilterOperator(const QString& caption);
// The operators a field of the type is offered, in table order.
QList<int> FilterOperatorsOffered(TFieldType type);
// A field is Boolean when its dataset says so or the structure describes
// its column as Boolean (BOOLEAN columns are SMALLINT on the engines).
bool IsFilterBooleanField(const TField& field, const TDBStructure* structure);

class TEditFilterForm;
class TSQLConditionList;
class TSQLList;
class TSQLLine;
class TSQLOwnLine;

// ---- the lines of the complex page

enum TVflType { vflList, vflPlainCondition, vflOwnSQLCondition };

class TVisualFilterLine : public TObject {
public:
    TVisualFilterLine(TEditFilterForm* form, TSQLConditionList* owner, TVflType type, int height, int spaceAfter);
    ~TVisualFilterLine() override;

    QPoint Posit;
    TVflType FVisualFilterLineType;
    int FHeight;
    int FVertSpaceAfter;

    virtual TVflType GetVisualFilterLineType() const { return FVisualFilterLineType; }
    virtual void SetHeight(int height) { FHeight = height; }
    // Places the line's controls at Posit.
    virtual void ReDraw() = 0;

    // The list that holds the line.
    TSQLConditionList* ownerList() const { return m_owner; }
    // 0 for the top list, one more for each list further in.
    int depth() const;
    QToolButton* VisualButton = nullptr;

protected:
    QLabel* makeLabel(bool bordered, bool bold);
    QToolButton* makeButton(const QString& hint);
    // Each control 6 pixels right of the previous one, from Posit.
    void placeInRow(const QList<QWidget*>& controls);
    TEditFilterForm* m_form;
    TSQLConditionList* m_owner;
    std::vector<QPointer<QWidget>> m_controls;
};

class TSQLList : public TVisualFilterLine {
public:
    TSQLList(TEditFilterForm* form, TSQLConditionList* owner, const QString& conjunctionCaption);
    ~TSQLList() override;
    void ReDraw() override;
    std::unique_ptr<TSQLConditionList> ConditionList;
    QLabel* VisualSpojka = nullptr;
    QLabel* VisualZbytek = nullptr;
    // The SQL of the caption shown.
    QString spojkaSQL() const;
};

class TSQLLine : public TVisualFilterLine {
public:
    TSQLLine(TEditFilterForm* form, TSQLConditionList* owner, const QString& fieldCaption,
        const QString& operatorCaption, const QString& leftOperand, const QString& rightOperand);
    ~TSQLLine() override;
    void ReDraw() override;
    QLabel* VisualField = nullptr;
    QLabel* VisualOperator = nullptr;
    QLabel* VisualOperand = nullptr;
    QString LeftOperand;
    QString RightOperand;
    // LeftOperand /RightOperand/, LeftOperand, or one blank.
    QString operandText() const;
    void setOperands(const QString& left, const QString& right);
    void setOperator(const QString& caption);
    void setField(const QString& caption);
};

class TSQLOwnLine : public TVisualFilterLine {
public:
    TSQLOwnLine(TEditFilterForm* form, TSQLConditionList* owner, const QString& conditionText);
    ~TSQLOwnLine() override;
    void ReDraw() override;
    QLabel* VisualCondition = nullptr;
    void setCondition(const QString& text);
};

// The lines of one list, which it owns.
class TSQLConditionList {
public:
    TSQLConditionList(TEditFilterForm* form, TSQLList* parent);
    ~TSQLConditionList();

    std::vector<std::unique_ptr<TVisualFilterLine>> Lines;

    TSQLLine* AddCondition(const QString& FieldCaption, const QString& OperatorCaption, const QString& LeftOperand,
        const QString& RightOperand);
    TSQLOwnLine* AddOwnCondition(const QString& ConditionText);
    // The new list's own lines.
    TSQLConditionList* AddList(const QString& RealSQLSpojka);
    // Builds lines from a list container: every Line<n> in number order.
    void CreateStructureAndVisualizeCcfFilter(const TGConfigurationContainer* Ccf);
    // Writes Line0, Line1, ... without gaps.
    void WriteListToCCF(TGConfigurationContainer* Ccf) const;
    // No condition in it or in any list below it.
    bool IsEmpty() const;
    int CountWholeListHeight() const;
    // Moves the lines at or below PrevPosY by MoveHeight (down or up).
    void MoveBy(bool Down, int PrevPosY, int MoveHeight);
    void DeleteAllDown();
    void SetParentStartPointer(TSQLList* list) { m_parent = list; }
    TSQLList* GetParentStartPointer() const { return m_parent; }

    // Takes the line out and frees it (a list with everything under it).
    void removeLine(TVisualFilterLine* line);
    int indexOf(const TVisualFilterLine* line) const;
    int count() const { return int(Lines.size()); }

private:
    TEditFilterForm* m_form;
    TSQLList* m_parent;
};

// What the WHERE text of a filter is built with: the engine of the literals,
// the rights object (the restrictions of the simple form), the structure
// (the simple form's columns, Boolean columns) and the connection of the
// parameters of own conditions.
struct TFilterSQLContext {
    TConnectedDatabaseType databaseType = cdtSQLite;
    const TSecurity* security = nullptr;
    const TDBStructure* structure = nullptr;
    TADOConnection* connection = nullptr;

    // The application's data module; the engine is the dataset's connection's
    // when it has one.
    static TFilterSQLContext ofDataSet(const TCustomADODataSet* dataSet);
};

// The filter dialog and, as class operations, the WHERE text of a stored filter.
class TEditFilterForm : public TAbstractDBForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TEditFilterForm")
public:
    // The dialog over the filter container and the browser's dataset (neither
    // owned); "Uložit" only when CanModify. The simple page writes into the
    // container while the user works: after Cancel the caller discards it.
    TEditFilterForm(QWidget* AOwner, TGConfigurationContainer* CcfFilter, TCustomADODataSet* DataSet,
        const QString& FilterName, bool CanModify, TGConfigurationContainer* SQLFilterParametersCCF);
    ~TEditFilterForm() override;

    // ---- components
    QLabel* LabelFilterName = nullptr;
    QTabWidget* PageControlFilter = nullptr;
    QWidget* TabSheetJednoduchyFiltr = nullptr;
    QWidget* TabSheetSlozityFiltr = nullptr;
    QTableWidget* StringGridFilter = nullptr;
    QLabel* LabelFieldName = nullptr;
    QRadioButton* RadioButtonBezOmezeni = nullptr;
    QRadioButton* RadioButtonBezHodnoty = nullptr;
    QRadioButton* RadioButtonNeprazdna = nullptr;
    QRadioButton* RadioButtonRozsah = nullptr;
    QLineEdit* EditOd = nullptr;
    QLineEdit* EditDo = nullptr;
    QLineEdit* EditVycet = nullptr;
    QScrollArea* DesignScrollBox = nullptr;
    QWidget* DesignArea = nullptr;
    TImageList FilterImageList;
    QMenu* PopMenu = nullptr;
    QAction* A_Ulozit = nullptr;
    QAction* A_Cancel = nullptr;

    // ---- fields
    std::unique_ptr<TSQLConditionList> GlobalComplexFilterList;
    QStringList FieldStrings;
    TGConfigurationContainer* FilterCcf = nullptr;
    TCustomADODataSet* DataSet = nullptr;
    TGConfigurationContainer* SQLFilterParametersCCF = nullptr;
    bool propertySettingOrGettingIsPerformed = false;

    // How a pop-up menu is shown under a control; the chosen item or none.
    // Tests choose an item instead.
    std::function<QAction*(QMenu& menu, QWidget* control)> popupMenu;

    // ---- the pages
    bool isComplexPage() const;
    // Leaves the page shown (checking and storing it) and enters the other;
    // false (the error shown) when the page shown refuses to be left.
    bool setComplexPage(bool complex);
    void A_UlozitExecute();
    void A_CancelExecute();

    // ---- the simple page
    // Checks the restriction of the row's whole-text edit; raises its error.
    void checkSimpleRow(int row);
    int simpleRow() const;
    // Selects the row after checking the one left; false (the error shown)
    // when that one is invalid.
    bool selectSimpleRow(int row);

    // ---- the complex page: what the lines' clicks run
    void listButtonClick(TSQLList* list);
    void conditionButtonClick(TVisualFilterLine* line);
    void spojkaClick(TSQLList* list);
    void fieldClick(TSQLLine* line);
    void operatorClick(TSQLLine* line);
    void operandClick(TSQLLine* line);
    void ownConditionClick(TSQLOwnLine* line);
    // The removal that a condition's menu posts to the dialog.
    void removeLine(TVisualFilterLine* line);
    void removeList(TSQLList* list);
    // Whether the line is still part of the tree.
    bool holdsLine(const TVisualFilterLine* line) const;
    void relayout();

    // ---- what the lines need of the dialog
    TField* fieldOfCaption(const QString& caption) const;
    bool fieldIsBoolean(const TField* field) const;
    bool mayDefineOwnConditions() const;
    QString firstFieldCaption() const;
    QIcon glyph(int index) const;

    // ---- class operations
    // The WHERE condition of the stored filter over the dataset's fields,
    // without outer parentheses; empty when the container holds no filter.
    static QString LoadToSQLExpr(TCustomADODataSet* FilterDataSet, const TGConfigurationContainer* FilterContainer,
        const TGConfigurationContainer* SQLFilterParametersCCF);
    static QString LoadToSQLExpr(const TFilterSQLContext& context, const TCustomADODataSet& FilterDataSet,
        const TGConfigurationContainer* FilterContainer, const TGConfigurationContainer* SQLFilterParametersCCF);

    // The text of a list container (complex form).
    static QString getListSQLText(const TFilterSQLContext& context, const TCustomADODataSet& dataSet,
        const TGConfigurationContainer* list, const TGConfigurationContainer* SQLFilterParametersCCF);
    // The text of one plain condition, in parentheses.
    static QString getConditionSQLText(const TFilterSQLContext& context, const TCustomADODataSet& dataSet,
        const QString& fieldName, const QString& operatorCaption, const QString& value);
    // The text of a SimpleFilter container.
    static QString getSimpleFilterSQLText(
        const TFilterSQLContext& context, const TCustomADODataSet& dataSet, const TGConfigurationContainer* simple);
    // The field expression and column type of the simple form.
    static void getSimpleFieldExpression(
        const TFilterSQLContext& context, const TField& field, QString& expression, TFieldType& type);

    // The lines of a list container in the order of their numbers, gaps
    // included: every child container named "Line" and a number.
    static QList<const TGConfigurationContainer*> listLines(const TGConfigurationContainer* list);

protected:
    // Closing releases the page shown without checking or writing it.
    void reject() override;

private:
    void enterPage(bool complex);
    void leavePage(bool complex);
    void releaseComplexPage();
    void showSimpleRow(int row);
    void radioClicked(int kind);
    void rangeEdited(QLineEdit* edit);
    void setSimpleKind(int row, int kind, const QString& range);
    QString simpleFieldName(int row) const;
    void addPlainCondition(TSQLConditionList* list);
    void cleanUpAfterRemoval(TSQLConditionList* list);
    void directValueEntry(TSQLLine* line);
    void codeListChoice(TSQLLine* line, TField* lookupField);
    TField* lookupFieldFor(const TField* field) const;
    QAction* popup(QMenu& menu, QWidget* control);
    void scrollToLine(const TVisualFilterLine* line);

    int m_page = 0;
    bool m_pageGuard = false;
    bool m_rowGuard = false;
    int m_simpleRow = -1;
};

// The dialog that is open; the lines reach it through this.
TEditFilterForm* OpenEditFilterForm();
