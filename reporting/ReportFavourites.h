#pragma once

#include <QString>
#include <QTreeWidgetItem>

#include <memory>

class QAction;
class TReport;
class TReportCategory;

// One favourite list of a user (a SYS_RMFL row) and its dialogs. Only its
// owner or an administrator may change it.
class TFavouriteReportList {
public:
    TFavouriteReportList(int _managerNumber, const QString& _listName, const QString& _username, bool _isPublic);

    int ManagerNumber() const { return FManagerNumber; }
    QString ListName;
    QString UserName;
    bool IsPublic = false;

    // True when the list is gone (its entries with it).
    bool DeleteFavouriteReportListDialog();
    // True when renamed (its entries follow).
    bool RenameFavouriteReportListDialog();
    void ChangePublicStatus();

private:
    int FManagerNumber;
};

// A report as a view shows it: plainly, or as an entry of a favourite list
// under the entry's own name.
class TReportInfoItem {
public:
    // A plain item takes the report's title as its name.
    TReportInfoItem(TReport* _report, bool _isFavouriteReport, const QString& _favouriteReportName,
        const QString& _FRListName, const QString& _FRUserName);

    TReport* Report() const { return FReport; }
    bool IsFavouriteReport() const { return FIsFavouriteReport; }
    QString FavouriteReportName() const { return FFavouriteReportName; }
    QString FRListName() const { return FFRListName; }
    QString FRUserName() const { return FFRUserName; }
    TReportCategory* OwnerCategory() const { return FOwnerCategory; }

    // False for a plain item; true when the entry is gone from its list.
    bool DeleteFavouriteReportDialog();
    // False for a plain item; true when the entry was renamed.
    bool RenameFavouriteReportDialog();

private:
    TReport* FReport;
    bool FIsFavouriteReport;
    QString FFavouriteReportName;
    QString FFRListName;
    QString FFRUserName;
    TReportCategory* FOwnerCategory;
};

// A node or item of the report manager's views: a category, a report (it
// owns its TReportInfoItem) or a favourite list (it owns the list object).
// Freeing the item frees what it owns; Qt::UserRole holds the object.
class TReportViewItem : public QTreeWidgetItem {
public:
    static constexpr int ItemType = QTreeWidgetItem::UserType + 11;
    explicit TReportViewItem(TReportCategory* category);
    explicit TReportViewItem(std::unique_ptr<TReportInfoItem> info);
    explicit TReportViewItem(std::unique_ptr<TFavouriteReportList> list);
    ~TReportViewItem() override;

    TReportCategory* category() const { return m_category; }
    TReportInfoItem* info() const { return m_info.get(); }
    TFavouriteReportList* list() const { return m_list.get(); }
    // The view item, or null for an item of another kind.
    static TReportViewItem* of(QTreeWidgetItem* item);

private:
    TReportCategory* m_category = nullptr;
    std::unique_ptr<TReportInfoItem> m_info;
    std::unique_ptr<TFavouriteReportList> m_list;
};

// The list an action of the favourite-list menu carries; null for
// "<Všechny sestavy>".
TFavouriteReportList* FavouriteListOfAction(const QAction* action);
// The image of the action in the window's image list: 17 for a public
// list, 16 for a private one, -1 for none.
int FavouriteListImageIndex(const QAction* action);
