#pragma once

#include "frame/ABrowser.h"

#include <QString>
#include <QStringList>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QToolButton;
class TField;
class TOrderAndGroupingSettings;

// The list over an SQL query: the query's SQL as its author wrote it is split
// into its clauses once, and the SQL is composed again whenever the
// ordering, the named filter, the quick search or a user's quick filter
// changes. The WHERE is the conjunction of the author's condition, the
// list's static filter, the user's row restriction, the named filter, the
// quick search and the user's quick filters; the ORDER BY is the chosen
// ordering setting.
class TAbstractClientServerBrowser : public TAbstractBrowser {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TAbstractClientServerBrowser")
    friend class TAbstractBrowser;

public:
    ~TAbstractClientServerBrowser() override;

    // ---- fields
    std::unique_ptr<TOrderAndGroupingSettings> orderSettings;
    // Clauses of the saved SQL; emptying originalSelectPart makes the next
    // composition split the saved SQL again.
    QString originalSelectPart, originalFromPart, originalWherePart, originalGroupByPart, originalHavingPart,
        originalUnionPart, originalOrderByPart;
    QString currentOrderByPart;
    QString currentFilterWherePart;
    QString currentQuickSearchWherePart;

    // ---- components of the quick-search panel
    QToolButton* B_DisableQuickSearch = nullptr;
    QAction* A_DisableQuickSearch = nullptr;
    QLabel* LabelQuickSearchField = nullptr; // "v poli"
    QComboBox* QuickSearchFieldCombo = nullptr;
    QRadioButton* RadioButtonQuickSearchTypeLocation = nullptr;
    QRadioButton* RadioButtonQuickSearchTypeSelection = nullptr;
    QCheckBox* CB_QuickSearch_SelectAccordindToSubstring = nullptr;

    // ---- quick-search settings of the browser's subtree
    // 0 selection, 1 location.
    int quickSearchType() const;
    void setQuickSearchType(int value);
    bool quickSearchSelectionAccordingSubstring() const;
    void setQuickSearchSelectionAccordingSubstring(bool value);
    // Empty: all text fields.
    QString quickSearchFieldName() const;
    void setQuickSearchFieldName(const QString& value);

    // ---- added overridable operations
    virtual bool onlyOriginalOrder() { return false; }
    virtual void fillQuickSearchFields();
    // The condition for one field; empty for an empty search text. A number
    // that does not parse raises "Špatně zadané číslo!"; a text that is no
    // date raises EAbort, which ends the search without a message.
    virtual void getQuickSearchCondition(TField* field, QString& condition);
    virtual void getAllTextFieldsCondition(QString& condition);
    virtual void composeQuickSearchCondition();
    virtual bool applyWhereAndOrder();
    virtual void decomposeOriginalSQL();
    // Raises when a part of the WHERE is not one self-contained condition.
    virtual void composeSQL(QStringList& SQL);
    virtual bool applySQL(const QStringList& SQL);

    // ---- overridden operations of the abstract browser
    void createDataSetFields() override;
    void editOrderSettings() override;
    void fillOrderMenu() override;
    void orderMenuClick(QAction* item) override;
    void activateCurrentOrderSetting() override;
    void orderByColumn(TColumn* column) override;
    void findSearchedField() override;
    // The user's quick filters' current condition; empty without them. A
    // filter that cannot be expanded raises.
    QString getUserFastFilterWhere() override;
    bool canSearchWithoutOrder() override { return true; }
    void startQuickSearch() override;
    void hideQuickSearch() override;
    void runQuickSearch() override;
    void addReportVariables(TGConfigurationContainer* repVar) override;
    void afterScrollAction() override;
    void activateCurrentFilter() override;

    // ---- events of the quick-search controls
    void QuickSearchFieldComboClick();
    void DisableQuickSearch();
    void RadioButtonQuickSearchTypeSelectionClick();
    void RadioButtonQuickSearchTypeLocationClick();
    void CB_QuickSearch_SelectAccordindToSubstringClick();

    // The conjunction of the parts that are not empty: "( A ) and ( B )".
    static QString conjunctionOfWhereParts(const QStringList& parts);
    // One self-contained condition: outside string literals, quoted
    // identifiers and complete comments its brackets never close more than
    // they opened and all are closed, and it holds no ";", "--" or
    // unterminated comment.
    static bool isSelfContainedCondition(const QString& condition);
    // The FILTER report variable: every part of the composed WHERE but the
    // SQL's own; a part that is not self-contained is left out.
    QString reportFilter();

protected:
    TAbstractClientServerBrowser(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);

    // The abstract browser's construction steps and then the quick-search
    // controls from their settings.
    void CreateCustom();

    TADOQuery* mainQuery() const;

private:
    void buildQuickSearchControls();
    void checkQueryDataSet();
    void createOrderSettings();
    void focusQuickSearchEdit();
    QString restrictedUnionPart();
    void checkFilterMenuItem(const QString& name);
    void checkOrderMenuItem(const QString& name);
    // The open that ends the construction fell back to the saved SQL: the
    // named filter goes and the composed SQL comes back.
    void recoverFromFailedOpen();

    // The user's quick filters raised in the last composition.
    bool m_userFastFilterFailed = false;
    // Stands in a no-rows condition for the user's quick filters.
    bool m_userFastFilterBlocked = false;
    bool m_constructing = false;
    bool m_composedOnce = false;
    int m_afterOpenHandler = -1;
    QString m_lastFastFilterError;
    QString m_lastComposedText;
};
