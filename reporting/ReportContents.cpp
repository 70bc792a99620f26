/*
 * Gives typed access to the container trees in which reports, categories and a user's category
 * settings are stored. The wrapper classes hold a bare pointer to a container they do not own and
 * keep no copy of any value, so each call reads or writes the tree directly. Scalars go through
 * default-aware getters and setters, while sub-containers are found by ChildContainerOf or made by
 * EnsureChildContainer. Many const getters therefore add a missing container to the tree. Whether
 * a container is sorted is settled only when it is created.
 */
#include "reporting/ReportContents.h"

#include <QHash>

namespace {

const QHash<QChar, QChar>& foldTable()
{
    // ó Ó stand twice in the table of the stored names; both fold to o O.
    static const QHash<QChar, QChar> table = [] {
        // Letters are paired by position, so both strings must keep the same length and order; a
        // letter added to one needs its partner at the same index in the other.
        const QString from = QStringLiteral("áÁčČďĎéÉěĚíÍóÓĺĹľĽńŃňŇóÓŕŔřŘśŚšŠťŤůŮúÚýÝźŹžŽäÄëËöÖüÜ");
        const QString to = QStringLiteral("aAcCdDeEeEiIoOlLlLnNnNoOrRrRsSsStTuUuUyYzZzZaAeEoOuU");
        QHash<QChar, QChar> t;
        for (qsizetype i = 0; i < from.size(); ++i)
            t.insert(from[i], to[i]);
        return t;
    }();
    return table;
}

TGConfigurationContainer* childOrCreate(TGConfigurationContainer* parent, const QString& name, bool unSorted)
{
    return EnsureChildContainer(parent, name, unSorted);
}

} // namespace

QString titleToName(const QString& title)
{
    const QHash<QChar, QChar>& table = foldTable();
    QString name;
    name.reserve(title.size());
    // For example "Přehled 'Mezd' 1" becomes "PrehledMezd1". Different titles can meet in one
    // name: "Daň" and "Dan" both give "Dan".
    for (const QChar c : title) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\'') || c == QLatin1Char('"'))
            continue;
        // A character without an entry in the table stands for itself.
        name += table.value(c, c);
    }
    return name;
}

QString TranslationPath(const QString& languageCode)
{
    // Both "cs" and "cs_CZ" give "ReportCCF/Translations/CS".
    return RM::ReportCCF + QLatin1Char('/') + RM::Translations + QLatin1Char('/') + languageCode.left(2).toUpper();
}

TGConfigurationContainer* ChildContainerOf(const TGConfigurationContainer* parent, const QString& name)
{
    // Null is accepted, so look-ups can be chained without a test after each step.
    if (!parent || !parent->isContainer())
        return nullptr;
    const qint32 i = parent->currentIndexOf(name);
    if (i < 0)
        return nullptr;
    TGConfigurationContainer* child = parent->currentItems(i);
    return child->isContainer() ? child : nullptr;
}

TGConfigurationContainer* EnsureChildContainer(TGConfigurationContainer* parent, const QString& name, bool unSorted)
{
    // An existing container is returned as it is, whatever unSorted says. Unlike ChildContainerOf,
    // this needs a parent that is not null.
    if (TGConfigurationContainer* found = ChildContainerOf(parent, name))
        return found;
    // A value of that name gives way to the container.
    if (parent->currentIndexOf(name) >= 0)
        parent->currentDeleteItem(name);
    TGContainerPtr node = TGConfigurationContainer::Create();
    if (unSorted)
        node->SetisUnSortedContainer(true);
    // Taken before the move, since node is empty afterwards; the parent owns the container and the
    // caller only borrows it.
    TGConfigurationContainer* result = node.get();
    parent->currentAddItem(name, std::move(node));
    return result;
}

// ---- contents of both

QString TItemContents::containerType() const
{
    return m_ccf->currentGetStringDefault(RM::ContainerType, QString());
}
QString TItemContents::description() const
{
    return m_ccf->currentGetStringDefault(RM::Description, QString());
}
void TItemContents::setDescription(const QString& value)
{
    m_ccf->currentSetStringDefault(RM::Description, value, QString());
}
QString TItemContents::originalSQLText() const
{
    return m_ccf->currentGetStringDefault(RM::OriginalSQLText, QString());
}
void TItemContents::setOriginalSQLText(const QString& value)
{
    m_ccf->currentSetStringDefault(RM::OriginalSQLText, value, QString());
}
TDateTime TItemContents::createDateTime() const
{
    return m_ccf->currentGetDateTimeDefault(RM::CreateDateTime, 0);
}
void TItemContents::setCreateDateTime(TDateTime value)
{
    m_ccf->currentSetDateTimeDefault(RM::CreateDateTime, value, 0);
}
TDateTime TItemContents::lastChangeDateTime() const
{
    return m_ccf->currentGetDateTimeDefault(RM::LastChangeDateTime, 0);
}
void TItemContents::setLastChangeDateTime(TDateTime value)
{
    m_ccf->currentSetDateTimeDefault(RM::LastChangeDateTime, value, 0);
}
TGConfigurationContainer* TItemContents::filterPanelCCF() const
{
    // The const covers the wrapper, not the tree: asking for the panel adds it when it is missing.
    return childOrCreate(m_ccf, RM::FPanelCCF, false);
}

// ---- report contents

void TReportContents::markAsReport()
{
    m_ccf->currentSetString(RM::ContainerType, RM::ReportContainer, true);
}
QString TReportContents::typeCode() const
{
    return m_ccf->currentGetStringDefault(RM::TypeCode, QString());
}
void TReportContents::setTypeCode(const QString& value)
{
    m_ccf->currentSetStringDefault(RM::TypeCode, value, QString());
}
bool TReportContents::useOwnSQLText() const
{
    return m_ccf->currentGetBooleanDefault(RM::UseOwnSQLText, false);
}
void TReportContents::setUseOwnSQLText(bool value)
{
    m_ccf->currentSetBooleanDefault(RM::UseOwnSQLText, value, false);
}

TGConfigurationContainer* TReportContents::reportCCF(bool create) const
{
    if (!create)
        return ChildContainerOf(m_ccf, RM::ReportCCF);
    // The type code has to be set before the first creating call, because the order is chosen from
    // it here and a later change of type does not touch an existing definition.
    const QString type = typeCode();
    const bool unSorted
        = type.compare(RM::Columnal, Qt::CaseInsensitive) == 0 || type.compare(RM::Export, Qt::CaseInsensitive) == 0;
    return childOrCreate(m_ccf, RM::ReportCCF, unSorted);
}

bool TReportContents::usePVFromCategory() const
{
    // Looks without creating, so reading leaves the tree unchanged; no panel means the default,
    // true.
    const TGConfigurationContainer* panel = ChildContainerOf(m_ccf, RM::FPanelCCF);
    return panel ? panel->currentGetBooleanDefault(RM::UsePVFromCategory, true) : true;
}

void TReportContents::setUsePVFromCategory(bool value)
{
    // The panel is created even when the value is the default and leaves no element in it.
    filterPanelCCF()->currentSetBooleanDefault(RM::UsePVFromCategory, value, true);
}

TGConfigurationContainer* TReportContents::translation(const QString& languageCode, bool create) const
{
    // Must cut and upper-case the code just as TranslationPath does, or the two would name
    // different elements.
    const QString language = languageCode.left(2).toUpper();
    if (!create) {
        // A missing definition gives null here, which the next look-up passes on as null.
        TGConfigurationContainer* translations = ChildContainerOf(reportCCF(false), RM::Translations);
        return ChildContainerOf(translations, language);
    }
    TGConfigurationContainer* translations = childOrCreate(reportCCF(true), RM::Translations, false);
    return childOrCreate(translations, language, false);
}

// ---- category contents

void TCategoryContents::markAsCategory()
{
    m_ccf->currentSetString(RM::ContainerType, RM::CategoryContainer, true);
}

// ---- category settings

bool TCategorySettings::printOnlySums() const
{
    return m_ccf->currentGetBooleanDefault(RM::PrintOnlySums, false);
}
void TCategorySettings::setPrintOnlySums(bool value)
{
    m_ccf->currentSetBooleanDefault(RM::PrintOnlySums, value, false);
}
TGConfigurationContainer* TCategorySettings::orderSettings() const
{
    // Unsorted, because the sequence of the entries is itself part of the setting; the filters
    // below have no such need and are sorted.
    return childOrCreate(m_ccf, RM::OrderSettings, true);
}
TGConfigurationContainer* TCategorySettings::filterSettings() const
{
    return childOrCreate(m_ccf, RM::FilterSettings, false);
}
TGConfigurationContainer* TCategorySettings::groupingSettings() const
{
    return childOrCreate(m_ccf, RM::GroupingSettings, true);
}
TGConfigurationContainer* TCategorySettings::reportOrderSettings(const QString& reportName) const
{
    // Two levels: a sorted container holding one entry per report name, and within it the unsorted
    // orderings of that report. Both are created on the first request.
    return childOrCreate(childOrCreate(m_ccf, RM::ReportOS, false), reportName, true);
}
TGConfigurationContainer* TCategorySettings::reportFilterSettings(const QString& reportName) const
{
    return childOrCreate(childOrCreate(m_ccf, RM::ReportFS, false), reportName, false);
}
TGConfigurationContainer* TCategorySettings::reportGroupingSettings(const QString& reportName) const
{
    return childOrCreate(childOrCreate(m_ccf, RM::ReportGS, false), reportName, true);
}
