#pragma once

// What the order and pick-up lists share: field captions and formats, the
// grid's column order, the current period, and the joining of their
// conditions.

#include "foundation/DateTimeValue.h"

#include <QString>
#include <QStringList>

#include <initializer_list>

class TCustomADODataSet;
class TDBGrid;
class TDBLookupComboBox;
class TGConfigurationContainer;

namespace orderbrowsers {

// A day shown with its weekday; a time stamp to the minute.
inline constexpr const char* kDayFormat = "ddd dd/mm/yyyy";
inline constexpr const char* kStampFormat = "dd/mm/yyyy hh:nn";

struct TFieldDefinition {
    const char* field;
    const char* caption;
    bool readOnly = false;
    const char* format = nullptr;
};

// Captions, read-only flags and formats of the fields the dataset has.
void SetFieldDefinitions(TCustomADODataSet* ds, std::initializer_list<TFieldDefinition> definitions);
// The grid's columns in this order (the fields the dataset has).
void SetGridColumns(TDBGrid* grid, TCustomADODataSet* ds, std::initializer_list<const char*> fields);

// The chosen key as text; empty when none is chosen.
QString KeyText(const TDBLookupComboBox* lookup);

TDateTime PeriodFirstDay();
TDateTime PeriodLastDay();
// The rows a user confined to access groups may see, by the whole key.
QString AccessGroupCondition(const QString& table);
// The non-empty conditions, each in parentheses, joined with AND.
QString JoinConditions(const QStringList& parts);
// "CURRENT_PERIOD_FIRST_DAY" and "CURRENT_PERIOD_LAST_DAY" for the user
// filters' formulas.
void SetPeriodParameters(TGConfigurationContainer* parameters);

// Holds a counter up while one control clears another.
class TQuietFilter {
public:
    explicit TQuietFilter(int& counter)
        : m_counter(counter)
    {
        ++m_counter;
    }
    ~TQuietFilter() { --m_counter; }
    TQuietFilter(const TQuietFilter&) = delete;
    TQuietFilter& operator=(const TQuietFilter&) = delete;

private:
    int& m_counter;
};

} // namespace orderbrowsers
