#pragma once

#include "frame/ABMPForm.h"

#include <QFrame>
#include <QTreeWidget>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

// One entry of the page tree: a page, or a group of pages when it has none.
struct TTreeViewPageInfo {
    TTreeViewPageInfo(
        const QString& _Title, TTabSheet* _Page, const QString& _RightTableName, TTreeViewPageInfo* _Parent)
        : Title(_Title)
        , Page(_Page)
        , RightTableName(_RightTableName)
        , Parent(_Parent)
    {
    }
    QString Title;
    TTabSheet* Page = nullptr;
    // The node is shown only to users who may read this table; empty for all.
    QString RightTableName;
    TTreeViewPageInfo* Parent = nullptr;
    QTreeWidgetItem* TreeNode = nullptr;
    QVariant UserData;
    QString UserText;
};

// The page tree asks before the user moves its selection, so that a refused
// move leaves the selection where it was.
class TPageTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TPageTreeView(QWidget* parent = nullptr);

    // False keeps the selection; null lets every move pass.
    std::function<bool()> OnChanging;
    // A click that left the selection as it was.
    std::function<void()> OnClickSame;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyboardSearch(const QString& search) override;

private:
    bool m_pressKeptSelection = false;
};

// The multi-page record form whose pages are chosen from a tree on the left
// in place of tabs. Pages may be grouped; a page whose table the user may
// not read has no node, and a group left without pages vanishes. The rights
// are evaluated when the tree is built, at construction and on
// ReloadTreeView.
class TAbstractBrowserTreeMultiPageForm : public TAbstractBrowserMultiPageForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TAbstractBrowserTreeMultiPageForm")
    Q_PROPERTY(bool HideVerticalScrollbar READ HideVerticalScrollbar WRITE setHideVerticalScrollbar)
    Q_PROPERTY(bool HideHorizontalScrollbar READ HideHorizontalScrollbar WRITE setHideHorizontalScrollbar)
public:
    TAbstractBrowserTreeMultiPageForm(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TAbstractBrowserTreeMultiPageForm() override;

    // The record form's construction steps, then the tree of the pages that
    // the concrete form defines; Create and the class reference reach it
    // through the concrete class.
    void CreateCustom();

    QFrame* LeftPanel = nullptr;
    QFrame* TopLeftPanel = nullptr;
    QFrame* BottomLeftPanel = nullptr;
    TPageTreeView* TreeView = nullptr;

    bool HideVerticalScrollbar() const { return fHideVerticalScrollbar; }
    void setHideVerticalScrollbar(bool hide);
    bool HideHorizontalScrollbar() const { return fHideHorizontalScrollbar; }
    void setHideHorizontalScrollbar(bool hide);

    // The node selected when the form shows, counted in tree order.
    int InitialTreeViewItem = 0;
    std::vector<std::unique_ptr<TTreeViewPageInfo>> TreeViewPageInfoList;

    // The concrete form's entries, parents before their children.
    virtual void definePages() = 0;
    // Builds the tree again with the rights as they are now and selects its
    // first node.
    virtual void ReloadTreeView();

    TTreeViewPageInfo* AddPageInfo(
        const QString& Title, TTabSheet* Page, const QString& RightTableName, TTreeViewPageInfo* Parent);
    TTreeViewPageInfo* GetSelectedPageInfo() const;
    void SetActivePage(TTabSheet* Page);
    void fillTreeView();

    void TreeViewChange();
    bool TreeViewChanging();
    void TreeViewClick();

protected:
    void FormShow() override;
    void FormHide() override;
    void showRecordPage() override;

private:
    static TTreeViewPageInfo* infoOf(const QTreeWidgetItem* item);
    void applyScrollbarPolicies();
    void selectSilently(QTreeWidgetItem* item);
    QList<QTreeWidgetItem*> nodesInTreeOrder() const;

    bool fHideVerticalScrollbar = false;
    bool fHideHorizontalScrollbar = true;
    bool m_changingAttached = true;
    bool m_shown = false;
};
