#pragma once

#include "frame/LookBrws.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;
class TGConfigurationContainer;

// What the record choice needs of a look-up browser of one table whose grid
// selects several rows at once.
class TRecordChoiceBrowser {
public:
    virtual ~TRecordChoiceBrowser();
    virtual void setCaption(const QString& caption) = 0;
    // Locates the row whose key field holds the key and selects it;
    // false when no row does.
    virtual bool selectRow(const QString& keyField, const QString& key) = 0;
    // Shows the browser modally; true when it ends with OK.
    virtual bool execute() = 0;
    // The key-field values of the selected rows, in the order they were selected.
    virtual QStringList selectedKeys(const QString& keyField) const = 0;
};

// Makes the browser over a table with the form-state container.
using TRecordChoiceBrowserFactory = std::function<std::unique_ptr<TRecordChoiceBrowser>(
    QWidget* owner, const QString& tableName, TGConfigurationContainer* stateContainer)>;

// The look-up browser of one table whose grid selects several rows at
// once; edits a text of keys ("key;key;key") of that table.
class TVyberZaznamuDoStringuBrowser : public TLookUpClientServerBrowser {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TVyberZaznamuDoStringuBrowser")
public:
    // The browser over the table with all its columns, edited in the grid.
    static TVyberZaznamuDoStringuBrowser* createCustom(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _tableName);
    ~TVyberZaznamuDoStringuBrowser() override;

    // The key field.
    QString fPrimaryFieldName;

    // Locates the row whose key field equals the key and adds it to the
    // grid's selection; false when no row does.
    bool selectRecord(const QString& key);
    // The key-field values of the selected rows in the order they were selected.
    QStringList selectedRecords();

    // On OK the text becomes the keys of the selected rows; otherwise it
    // stays. Keys that the browser cannot locate are skipped.
    static bool VyberZaznamu(QString& records, QWidget* owner, const QString& primaryFieldName,
        const QString& tableName, TGConfigurationContainer* stateContainer, const QString& caption);

    // The browser the look-up browsers provide; without one the choice fails.
    static void setBrowserFactory(TRecordChoiceBrowserFactory factory);
    // Makes this browser the one VyberZaznamu shows.
    static void registerBrowser();

protected:
    friend class TAbstractBrowser;
    TVyberZaznamuDoStringuBrowser(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter,
        void* _extraData, const TCustomArguments& arguments, std::unique_ptr<TBrowserExtraData> extra);
    void CreateCustom();
};
