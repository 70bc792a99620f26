#pragma once

#include "frame/ACSBrws.h"

#include <QFrame>
#include <QList>
#include <QMetaClassInfo>
#include <QString>

#include <functional>

class QToolBar;
class TAbstractNestedBrowser;

// The class reference of a nested browser: the name its settings are kept
// under and its virtual constructor (owner, settings, ID parameter, extra data).
struct TNestedBrowserClass {
    QString ClassName;
    std::function<TAbstractNestedBrowser*(
        QWidget* owner, TGConfigurationContainer* ccf, const QString& IDParameter, void* extraData)>
        create;
    explicit operator bool() const { return bool(create); }

    template <class T> static TNestedBrowserClass of()
    {
        const QMetaObject& mo = T::staticMetaObject;
        const int info = mo.indexOfClassInfo("ClassName");
        return { QString::fromLatin1(info >= 0 ? mo.classInfo(info).value() : mo.className()),
            [](QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra)
                -> TAbstractNestedBrowser* { return TAbstractBrowser::Create<T>(owner, ccf, id, extra); } };
    }
};

// The bar under a nested browser that sets the height of the browser above
// it; it has no other behaviour, so the class operations can tell it apart.
class TNestedBrowserSplitter : public QFrame {
    Q_OBJECT
public:
    explicit TNestedBrowserSplitter(QWidget* parent, QWidget* resized);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QWidget* m_resized;
    int m_pressY = 0;
    int m_pressHeight = 0;
};

// A client-server list inside another window: on a page of a record form, a
// panel of a list or a dialog. It shows the detail rows of the host's record,
// edits in its grid and posts or cancels through a compact tool bar of its
// own. The class operations create, find, post, cancel, open, close and free
// every nested browser inside one control of the host.
class TAbstractNestedBrowser : public TAbstractClientServerBrowser {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TAbstractNestedBrowser")
public:
    ~TAbstractNestedBrowser() override;

    QFrame* ToolBarNestedPanel = nullptr;
    QToolBar* ToolBarNested = nullptr;
    QAction* A_PostCurrentRecord = nullptr;
    QAction* A_CancelCurrentRecord = nullptr;

    bool getDefaultColumnsReadOnlyStatus() override { return false; }

    void A_PostCurrentRecordExecute();
    void A_CancelCurrentRecordExecute();
    // After the rights and the state text: post and cancel work exactly
    // while the dataset is edited or inserted.
    void NestedDataSourceStateChange();

    // ---- class operations over the children of a host control
    static TAbstractNestedBrowser* CreateNestedBrowsers(QWidget* AOwner, TGConfigurationContainer* _ccf,
        const QList<TNestedBrowserClass>& _browserClasses, const QList<void*>& _extraData, QWidget* _parentWinControl,
        bool _withSplitters, const QString& _IDParameter);
    static TAbstractNestedBrowser* CreateOrRefreshNestedBrowsers(QWidget* AOwner, TGConfigurationContainer* _ccf,
        const QList<TNestedBrowserClass>& _browserClasses, const QList<void*>& _extraData, QWidget* _parentWinControl,
        bool _withSplitters, const QString& _IDParameter);
    static void DestroyNestedBrowsers(QWidget* _parentWinControl);
    static TAbstractNestedBrowser* FindActiveNestedBrowser(QWidget* _activeControl);
    static TAbstractNestedBrowser* FindFirstNestedBrowser(QWidget* _parentWinControl);
    static void PostAllNestedBrowsersDataSets(QWidget* _parentWinControl);
    static void CancelAllNestedBrowsersDataSets(QWidget* _parentWinControl);
    static void OpenAllNestedBrowsersDataSets(QWidget* _parentWinControl);
    static void CloseAllNestedBrowsersDataSets(QWidget* _parentWinControl);
    // The nested browsers among the direct children, in order.
    static QList<TAbstractNestedBrowser*> DirectNestedBrowsers(QWidget* _parentWinControl);

    // Lets the data-entry forms send their shortcuts to the nested browser
    // that holds the focus.
    static void InstallNestedBrowserFinder();

protected:
    TAbstractNestedBrowser(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    void FormShow() override;

private:
    void buildNestedToolBar();
    static void forEachNestedBrowser(QWidget* parent, const std::function<void(TAbstractNestedBrowser*)>& run);
    int m_nestedStateHandler = -1;
};
