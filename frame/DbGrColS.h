#pragma once

#include "foundation/ConfigurationContainer.h"
#include "frame/NamedSettings.h"
#include "platform/ui/DBGrids.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

// A grid column that knows its twin in the other collection: a grid's
// column (or an editor's) points to its designed column, a designed column
// to its latest copy.
class TExtendedColumn : public TColumn {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TExtendedColumn")
public:
    explicit TExtendedColumn(TDBGridColumns* collection);

    // Cleared when the twin goes (a layout's hidden columns leave the grid).
    QPointer<TColumn> columnReference;
    // The column shows a key field of the table.
    bool primary = false;

    // The factory that makes a collection's columns of this class.
    static TDBGridColumns::ColumnFactory factory();
};

// The named column layouts of one grid: the grid's columns as designed, a
// layout storing only what differs from them, and the current layout's name
// in "CurrentColumnsSetting". A column is known in a layout by its field name
// alone, so two columns on one field share one entry.
class TDBGridColumnsSettings {
public:
    TDBGridColumnsSettings(TGConfigurationContainer* _ccf, TDBGrid* _DBGrid, const QStringList* primaryColumnNames,
        bool _defaultReadOnlyColumnStatus);
    virtual ~TDBGridColumnsSettings();

    void copyColumns(TDBGridColumns& columnsFrom, TDBGridColumns& columnsTo, bool TestFieldAssignment);
    TGConfigurationContainer* storeColumnsToCCF(TDBGridColumns& columns, const QString& nameOfColumnSetting);
    TGConfigurationContainer* loadColumnsFromCCF(
        TDBGridColumns& columns, const QString& nameOfColumnSetting, bool removeInvisibleColumns);
    void storeDBGridSetting(
        const TGridFont& titleFont, const TGridFont& font, TGConfigurationContainer* currentSettingCCF);
    void loadDBGridSetting(TGridFont& titleFont, TGridFont& font, TGConfigurationContainer* currentSettingCCF);
    bool getColumnVisibility(const QString& columnFieldName, TGConfigurationContainer* currentSettingCCF) const;
    void setColumnVisibility(const QString& columnFieldName, TGConfigurationContainer* currentSettingCCF, bool visible);
    TGConfigurationContainer* storeColumnsSettingToCCF(const QString& nameOfColumnSetting);
    TGConfigurationContainer* loadColumnsSettingFromCCF(
        const QString& nameOfColumnSetting, bool removeInvisibleColumns);

    void getListOfSettings(QStringList& list) const;
    TGConfigurationContainer* createSetting(const QString& nameOfSetting);
    QString getCurrentSetting() const;
    TGConfigurationContainer* getCurrentSettingCCF() const;
    TGConfigurationContainer* setCurrentSetting(const QString& nameOfSetting);
    TGConfigurationContainer* renameCurrentSetting(const QString& newNameOfSetting);
    TGConfigurationContainer* deletetSetting(const QString& nameOfSetting);

    void UpdateDefaultColumnColors(TColor olddefaultcolor);
    void changeKeyColumnsReadOnlyStatusAccordingToDataSetState();

    TGConfigurationContainer* ccf;
    TDBGrid* DBGrid;
    std::unique_ptr<TDBGridColumns> originalColumns;
    TGridFont originalTitleFont;
    TGridFont originalFont;
    bool defaultReadOnlyColumnStatus;

private:
    TColumn* twinOf(TColumn* column) const;
    TNamedSettings m_settings;
};
