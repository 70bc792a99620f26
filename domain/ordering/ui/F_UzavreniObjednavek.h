#pragma once

#include "foundation/DateTimeValue.h"
#include "frame/ASSForm.h"

#include <QStringList>

#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QTreeWidget;
class QTreeWidgetItem;
class TADOQuery;
class TDataSource;
class TDateTimePicker;
class TDBLookupComboBox;

// The object of a meal-type node of the tree.
struct TMenuTypeInfo {
    QString code;
    QString description;
    bool selected = false;
};

// The object of an offer node of the tree.
struct TMenuItemInfo {
    qint32 ID = 0;
    QString description;
    qint32 menuIndex = 0;
    bool selected = false;
};

// Ends ordering of chosen menu items of one canteen and day now, before
// their advertised deadline, and then settles the diners' accounts and
// regenerates the ordering terminals through the background agents.
class TForm_UzavreniObjednavek : public TAbstractStatusSavingForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TForm_UzavreniObjednavek")
public:
    TForm_UzavreniObjednavek(
        QWidget* AOwner, void* extraData, const QString& IDParameter, TGConfigurationContainer* _ccf);
    ~TForm_UzavreniObjednavek() override;

    static constexpr const char* TerminalAgent = "Refekta_Agent_Terminal.exe";
    static constexpr const char* ProcessingAgent = "Refekta_Agent_Processing.exe";

    TDateTimePicker* DTP_Den = nullptr;
    std::unique_ptr<TADOQuery> QL_Refekta;
    std::unique_ptr<TDataSource> DS_Refekta;
    TDBLookupComboBox* DBLCB_Refekta = nullptr;
    QTreeWidget* TreeView = nullptr;
    QCheckBox* CB_generovatTerminaly = nullptr;
    QCheckBox* CB_ProvestVyuctovani = nullptr;
    QAction* A_OK = nullptr;
    QAction* A_Cancel = nullptr;

    // The day and canteen shown.
    TDateTime Den() const;
    QString Refekta() const;

    void A_OKExecute();
    void A_CancelExecute();
    void DTP_DenChange();
    void DBLCB_RefektaChange();
    // 1 when the node's object is ticked, else 0 (also set as its icon).
    int TreeViewGetImageIndex(QTreeWidgetItem* node);
    // A press at (x, y) of the tree's viewport: on a node's icon it ticks.
    void TreeViewMouseDown(int x, int y);
    void NaplnStrom();

    TMenuTypeInfo* TypeInfo(QTreeWidgetItem* node) const;
    TMenuItemInfo* ItemInfo(QTreeWidgetItem* node) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clearTree();
    void refreshImages();
    void runAgent(const QString& fileName, const QStringList& arguments, QStringList& errList);
    std::vector<std::unique_ptr<TMenuTypeInfo>> m_types;
    std::vector<std::unique_ptr<TMenuItemInfo>> m_items;
};
