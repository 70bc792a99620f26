#pragma once

#include "frame/ACSBrws.h"

#include <QString>

#include <memory>

class TADOQuery;

// Keeps a list's own query alive until the browser's base has let go of
// it: a virtual base is destroyed after every other part of the object.
class TBrowserOwnedQuery {
public:
    virtual ~TBrowserOwnedQuery();

protected:
    std::unique_ptr<TADOQuery> m_ownedQuery;
};

// A ready-made client-server list that needs no class of its own: a table by
// name, or a given dataset, with the grid columns and the record form that
// the caller names.
class TCustomClientServerBrowser : public TAbstractClientServerBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCustomClientServerBrowser")
public:
    ~TCustomClientServerBrowser() override;

    // A list over the table: the columns `_tableFields` (';' or ','
    // separated, empty = all) in the grid, of them only `_BDGridFields`
    // (';' separated, empty or "*" = all); `_browserFormClass` edits a record,
    // none edits in the grid.
    static TCustomClientServerBrowser* CreateCustom(QWidget* AOwner, TGConfigurationContainer* _ccf,
        const QString& _tableName, const QString& _tableFields, const QString& _BDGridFields,
        const TBrowserFormClass& _browserFormClass);
    // A list over a dataset of the caller's, which stays the caller's.
    static TCustomClientServerBrowser* CreateCustom(QWidget* AOwner, TGConfigurationContainer* _ccf,
        TCustomADODataSet* _dataSet, const QString& _BDGridFields, const TBrowserFormClass& _browserFormClass);

    QString tableName;
    QString tableFields;
    // The query over tableName, the browser's own (freed after the rest of
    // the browser); null for a dataset of the caller's.
    TADOQuery* query = nullptr;
    QString BDGridFields;
    TBrowserFormClass browserFormClass;

    TBrowserFormClass getBrowserFormClass() override { return browserFormClass; }
    TCustomADODataSet* getBrowserDataSet() override;
    void createDBGridColumns() override;

    // The arguments of the constructors, as the class operations of derived
    // lists hand them on.
    struct TCustomArguments {
        QString tableName;
        QString tableFields;
        TCustomADODataSet* dataSet = nullptr;
        QString BDGridFields;
        TBrowserFormClass browserFormClass;
    };
    // The ID parameter and extra data the constructor passes on.
    static QString idParameterOf(const TCustomArguments& a);

    // Makes the browser of the class T (this one or a derived one taking
    // the same arguments first) by either constructor's arguments.
    template <class T, class... Args>
    static T* createWith(QWidget* AOwner, TGConfigurationContainer* _ccf, const TCustomArguments& a, Args&&... args)
    {
        auto extra = std::make_unique<TBrowserExtraData>();
        extra->dataSet = a.dataSet;
        void* extraData = a.dataSet ? extra.get() : nullptr;
        return TAbstractBrowser::Create<T>(
            AOwner, _ccf, idParameterOf(a), extraData, a, std::move(extra), std::forward<Args>(args)...);
    }

protected:
    friend class TAbstractBrowser;
    // The construction steps, which the class operations above hide.
    using TAbstractClientServerBrowser::CreateCustom;
    TCustomClientServerBrowser(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter,
        void* _extraData, const TCustomArguments& arguments, std::unique_ptr<TBrowserExtraData> extra);

    // The dataset of the second constructor, handed over as extra data.
    std::unique_ptr<TBrowserExtraData> m_extra;
};
