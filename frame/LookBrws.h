#pragma once

#include "frame/CCSBrws.h"

#include <QString>
#include <QVariant>

class QFrame;
class QPushButton;
class TField;

// The modal variant of the custom list for choosing a row: the record
// actions keep working, so the referenced records can be added and edited
// from the list. The class operations showLookupBrowser are how record forms
// let the user pick a foreign key's value.
class TLookUpClientServerBrowser : public TCustomClientServerBrowser {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TLookUpClientServerBrowser")
public:
    ~TLookUpClientServerBrowser() override;

    // Both forms of the custom list's constructor, followed by the names of
    // the result fields (';' separated).
    static TLookUpClientServerBrowser* createCustom(QWidget* AOwner, TGConfigurationContainer* _ccf,
        const QString& _tableName, const QString& _tableFields, const QString& _BDGridFields,
        const TBrowserFormClass& _browserFormClass, const QString& _resultFields);
    static TLookUpClientServerBrowser* createCustom(QWidget* AOwner, TGConfigurationContainer* _ccf,
        TCustomADODataSet* _dataSet, const QString& _BDGridFields, const TBrowserFormClass& _browserFormClass,
        const QString& _resultFields);

    // True when the foreign key took another value.
    // 1. The list over a table by name.
    static bool showLookupBrowser(QWidget* _owner, const QString& _formCaption, TField* _foreignKeyField,
        const QString& _tableName, const QString& _lookupKeyFieldName, const TBrowserFormClass& _browserFormClass,
        const QString& _tableFieldsNames, const QString& _BDGridFieldsNames, TCustomADODataSet* _dependentDataSet);
    // 2. The list over a given look-up query.
    static bool showLookupBrowser(QWidget* _owner, const QString& _formCaption, TField* _foreignKeyField,
        TCustomADODataSet* _lookupDataSet, TField* _lookupKeyField, const TBrowserFormClass& _browserFormClass,
        const QString& _BDGridFieldsNames, TCustomADODataSet* _dependentDataSet);
    // 3. The list over the look-up dataset of a look-up field.
    static bool showLookupBrowser(QWidget* _owner, const QString& _formCaption, TField* _lookupField,
        const TBrowserFormClass& _browserFormClass, const QString& _BDGridFieldsNames,
        TCustomADODataSet* _dependentDataSet);

    QString resultFields;
    // Null until a row is chosen; one value, or a list for several fields.
    QVariant FResultFieldsValues;
    QVariant resultFieldsValues() const { return FResultFieldsValues; }

    QFrame* ButtonsPanel = nullptr;
    QAction* A_OK = nullptr;
    QAction* A_Cancel = nullptr;
    QPushButton* B_OK = nullptr;
    QPushButton* B_Cancel = nullptr;

    void A_OKExecute();
    void A_CancelExecute();

protected:
    friend class TAbstractBrowser;
    TLookUpClientServerBrowser(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter,
        void* _extraData, const TCustomArguments& arguments, std::unique_ptr<TBrowserExtraData> extra,
        const QString& _resultFields);

    void FormShow() override;

private:
    void buildLookupComponents();
    // Positions, shows (or edits at once with Ctrl) and reports the choice.
    static QVariant runLookup(TLookUpClientServerBrowser* browser, const QString& keyFieldNames,
        const QVariant& currentValue, bool& changedData);
    // Shows the list for a foreign key and writes the chosen key into it;
    // false when nothing new was chosen.
    static bool chooseForeignKey(std::unique_ptr<TLookUpClientServerBrowser> browser, const QString& formCaption,
        const QString& keyFieldName, TField* foreignKeyField, TCustomADODataSet* dependentDataSet);
};
