#pragma once

#include "foundation/DateTimeValue.h"
#include "frame/ASSForm.h"

#include <QIcon>
#include <QString>
#include <QStringList>

class QAction;
class QCheckBox;
class QLabel;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TADOConnection;

// The division a tree node stands for.
class TRozdeleniInfo {
public:
    QString Kod;
    QString Popis;
    bool Selected = false;
};

// "Výběr rozdělení": divisions of one type ticked in a flat list or in the
// tree of the type's hierarchy; the ticked codes go back as one text,
// separated by ';'.
class TVyberRozdeleniForm : public TAbstractStatusSavingForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TVyberRozdeleniForm")
public:
    // Validity dates of 0 are not given; the condition applies only when
    // both are.
    TVyberRozdeleniForm(QWidget* AOwner, TGConfigurationContainer* _ccf, int _typRozdeleni,
        TDateTime _filtrPlatnostOd = 0, TDateTime _filtrPlatnostDo = 0);
    ~TVyberRozdeleniForm() override;

    int TypRozdeleni = 0;
    TDateTime FFiltrPlatnostOd = 0;
    TDateTime FFiltrPlatnostDo = 0;

    QLabel* L_TypRozdeleni = nullptr;
    QStackedWidget* PageControl = nullptr;
    QTreeWidget* LV_Rozdeleni = nullptr; // the list page
    QTreeWidget* TV_Rozdeleni = nullptr; // the tree page
    QCheckBox* CB_ShowHierarchy = nullptr;
    QAction* A_OK = nullptr;
    QAction* A_Cancel = nullptr;
    QAction* A_SelectAll = nullptr;
    QAction* A_DeselectAll = nullptr;

    // Of the page shown. Writing ticks exactly the entries whose code is in
    // the list, compared exactly.
    QString KodyVybranychRozdeleni() const;
    void setKodyVybranychRozdeleni(const QString& codes);

    // Toggles the node and gives every node below it the same state.
    void toggleNode(QTreeWidgetItem* node);
    void selectAll(bool selected);
    // Sorts the list by the column (0 code, 1 description).
    void sortList(int column);
    int SortColumn = -1;
    static TRozdeleniInfo* infoOf(const QTreeWidgetItem* node);

    // On OK the codes become the ticked ones and the answer is true;
    // otherwise they stay.
    static bool Execute(QWidget* owner, TGConfigurationContainer* settings, int _typRozdeleni, QString& KodyRozdeleni,
        TDateTime _filtrPlatnostOd = 0, TDateTime _filtrPlatnostDo = 0);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TADOConnection* connection() const;
    QString validityCondition() const;
    QList<std::pair<QString, QString>> readDivisions(const QString& parentCondition) const;
    void switchPage();
    void fillList();
    void fillTree();
    void fillNode(QTreeWidgetItem* parent, const QString& code);
    void clearTree();
    void setNodeSelected(QTreeWidgetItem* node, bool selected);
    QStringList codesOf(bool tree) const;
    void selectCodes(bool tree, const QStringList& codes);
    bool treeShown() const;
    QIcon m_unticked, m_ticked;
};
