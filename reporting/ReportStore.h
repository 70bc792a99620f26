#pragma once

#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"

#include <QString>
#include <QVariantMap>

#include <memory>

class TADOQuery;
class TCustomADODataSet;

// Failures of the report manager's objects and of their rows.
REFEKTA_DECLARE_EXCEPTION(TReportManagerException, Exception)

// Names and titles fill CHAR(40) columns and stay within them.
inline constexpr int ReportManagerNameLength = 40;

// One row of SYS_RMRC as an object writes it.
struct TCategoryRecord {
    int managerNumber = 0;
    QString name;
    QString title;
    QString ownerName;
    bool system = false;
    bool isPublic = false;
    bool fixed = false;
    bool modified = false;
    // The category contents; a fixed category's row carries none.
    const TGConfigurationContainer* contents = nullptr;
};

// One row of SYS_RMRE as an object writes it.
struct TReportRecord {
    int managerNumber = 0;
    QString categoryName;
    QString name;
    QString title;
    QString ownerName;
    bool system = false;
    bool isPublic = false;
    bool fixed = false;
    bool modified = false;
    // The whole report contents, definition included; it must hold TypeCode.
    const TGConfigurationContainer* contents = nullptr;
};

// The report manager's rows on the main data module's connection, under the
// application's ID; every value is bound.
namespace ReportStore {

// Updates the row of the key when one comes back whose key equals the
// record's exactly, otherwise inserts one. The title is written on insert
// only (renaming writes it otherwise).
void storeCategoryRow(const TCategoryRecord& record);
void storeReportRow(const TReportRecord& record);

// The contents read back from a report row: cleared, the header from
// ContentsCCF, then the definition from ReportCCF when the row set has that
// column. True: fully loaded; false: header only. operation names the
// caller in the failure text.
bool loadReportContents(TCustomADODataSet& row, TGConfigurationContainer& contents, const QString& operation);

// The report row of the full key, open (empty when there is none); without
// the definition column unless asked.
std::unique_ptr<TADOQuery> openReportRow(int managerNumber, const QString& categoryName, const QString& reportName,
    bool withDefinition, const QString& operation);

// The rows of a bound statement, open on a client cursor; a failure names
// the operation and the table, with the cause attached.
std::unique_ptr<TADOQuery> openRows(
    const QString& sql, const QVariantMap& values, const QString& operation, const QString& table);

bool categoryRowExists(int managerNumber, const QString& categoryName);
bool reportRowExists(int managerNumber, const QString& categoryName, const QString& reportName);
bool anyReportRowOfCategory(int managerNumber, const QString& categoryName);

// A user's settings of one category (SYS_RMCS) and of one manager window
// (SYS_RMCC): false and the container cleared when there is no row.
bool loadCategorySettings(
    const QString& userName, int managerNumber, const QString& categoryName, TGConfigurationContainer& settings);
void storeCategorySettings(
    const QString& userName, int managerNumber, const QString& categoryName, const TGConfigurationContainer& settings);
bool loadManagerSettings(const QString& userName, int managerNumber, TGConfigurationContainer& settings);
void storeManagerSettings(const QString& userName, int managerNumber, const TGConfigurationContainer& settings);

// Raises when a name or title would not fit its column.
void checkNameLength(const QString& text);

} // namespace ReportStore
