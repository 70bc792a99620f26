#pragma once

#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"

#include <QString>

// The name a category or report is keyed by, made from its title: Czech,
// Slovak and German accented letters folded to plain ones, case and every
// other character kept, then blanks, tabs and both quotes removed.
QString titleToName(const QString& title);

// Element names of the report manager's containers; stored data, spelled as
// they stand ("CatagoryContent" included).
namespace RM {
inline const QString ContainerType = QStringLiteral("ContainerType");
inline const QString ReportContainer = QStringLiteral("RM_REPORT");
inline const QString CategoryContainer = QStringLiteral("RM_CATEGORY");
inline const QString CategoryAndReportsContainer = QStringLiteral("RM_CATEGORYANDREPORTS");

inline const QString TypeCode = QStringLiteral("TypeCode");
inline const QString Description = QStringLiteral("Description");
inline const QString UseOwnSQLText = QStringLiteral("UseOwnSQLText");
inline const QString OriginalSQLText = QStringLiteral("OriginalSQLText");
inline const QString ReportCCF = QStringLiteral("ReportCCF");
inline const QString Translations = QStringLiteral("Translations");
inline const QString CreateDateTime = QStringLiteral("CreateDateTime");
inline const QString LastChangeDateTime = QStringLiteral("LastChangeDateTime");
inline const QString PWD = QStringLiteral("PWD");
inline const QString FPanelCCF = QStringLiteral("FPanelCCF");
inline const QString UsePVFromCategory = QStringLiteral("UsePVFromCategory");
inline const QString PV = QStringLiteral("PV");
inline const QString ManagerNumber = QStringLiteral("ManagerNumber");
inline const QString OwnerCategoryTitle = QStringLiteral("OwnerCategoryTitle");
inline const QString OwnerCategoryName = QStringLiteral("OwnerCategoryName");
// The first letter is U+0163, so that no title of a report collides.
inline const QString TranslatedTitle = QStringLiteral("ţTITLE");
inline const QString TranslatedDescription = QStringLiteral("ţDESC");

inline const QString CatagoryContent = QStringLiteral("CatagoryContent");
inline const QString ReportList = QStringLiteral("ReportList");
inline const QString Categories = QStringLiteral("Categories");

inline const QString PrintOnlySums = QStringLiteral("PrintOnlySums");
inline const QString OrderSettings = QStringLiteral("OrderSettings");
inline const QString FilterSettings = QStringLiteral("FilterSettings");
inline const QString GroupingSettings = QStringLiteral("GroupingSettings");
inline const QString ReportOS = QStringLiteral("ReportOS");
inline const QString ReportFS = QStringLiteral("ReportFS");
inline const QString ReportGS = QStringLiteral("ReportGS");

inline const QString Designed = QStringLiteral("DESIGNED");
inline const QString Columnal = QStringLiteral("COLUMNAL");
inline const QString Export = QStringLiteral("EXPORT");
inline const QString OlapTable = QStringLiteral("OLAP_TABLE");
} // namespace RM

// Typed access to what a report's and a category's contents hold alike.
// Values equal to their default are removed; a missing element reads as the
// default.
class TItemContents {
public:
    explicit TItemContents(TGConfigurationContainer* ccf)
        : m_ccf(ccf)
    {
    }
    TGConfigurationContainer* ccf() const { return m_ccf; }

    QString containerType() const;
    QString description() const;
    void setDescription(const QString& value);
    QString originalSQLText() const;
    void setOriginalSQLText(const QString& value);
    TDateTime createDateTime() const;
    void setCreateDateTime(TDateTime value);
    TDateTime lastChangeDateTime() const;
    void setLastChangeDateTime(TDateTime value);
    // The filter panels' visibility (created when missing).
    TGConfigurationContainer* filterPanelCCF() const;

protected:
    TGConfigurationContainer* m_ccf;
};

// Typed access to a report contents container ("RM_REPORT").
class TReportContents : public TItemContents {
public:
    using TItemContents::TItemContents;

    void markAsReport();
    QString typeCode() const;
    void setTypeCode(const QString& value);
    bool useOwnSQLText() const;
    void setUseOwnSQLText(bool value);

    // The definition; created when asked, in insertion order for COLUMNAL
    // and EXPORT reports (their column order is their layout), sorted for
    // the others. Null when missing and not to be created.
    TGConfigurationContainer* reportCCF(bool create) const;
    bool usePVFromCategory() const;
    void setUsePVFromCategory(bool value);

    // The translation of the language (its first two letters count), or
    // null; created on demand.
    TGConfigurationContainer* translation(const QString& languageCode, bool create) const;
};

// Typed access to a category contents container ("RM_CATEGORY").
class TCategoryContents : public TItemContents {
public:
    using TItemContents::TItemContents;

    void markAsCategory();
};

// Typed access to one user's settings of a category. The orderings and
// groupings keep the order they were made in.
class TCategorySettings {
public:
    explicit TCategorySettings(TGConfigurationContainer* ccf)
        : m_ccf(ccf)
    {
    }
    bool printOnlySums() const;
    void setPrintOnlySums(bool value);
    TGConfigurationContainer* orderSettings() const;
    TGConfigurationContainer* filterSettings() const;
    TGConfigurationContainer* groupingSettings() const;
    // The settings of a report that runs its own query, by its name.
    TGConfigurationContainer* reportOrderSettings(const QString& reportName) const;
    TGConfigurationContainer* reportFilterSettings(const QString& reportName) const;
    TGConfigurationContainer* reportGroupingSettings(const QString& reportName) const;

private:
    TGConfigurationContainer* m_ccf;
};

// "ReportCCF/Translations/" and the language's first two letters upper-cased.
QString TranslationPath(const QString& languageCode);
// The direct child container of that exact name, or null (a value of that
// name counts as none). Names holding "/" are looked up as names, never as
// paths.
TGConfigurationContainer* ChildContainerOf(const TGConfigurationContainer* parent, const QString& name);
// The child container, created (sorted or not) when missing.
TGConfigurationContainer* EnsureChildContainer(TGConfigurationContainer* parent, const QString& name, bool unSorted);
