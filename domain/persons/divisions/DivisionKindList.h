#pragma once

// What the lists of one kind of division (canteens, price categories) share:
// a static query over that kind's rows with only the kind's own columns
// shown, the code, description and the two dates in the grid, and a new row
// of the kind created today.

#include <QString>

#include <initializer_list>
#include <memory>
#include <optional>

class TADOQuery;
class TCustomADODataSet;
class TDBGrid;

namespace divisionlist {

struct TShownField {
    const char* name;
    QString label = {};
    int size = 0;
    // Unset keeps what the table says.
    std::optional<bool> required = {};
    // Dates are shown as "d/m/yyyy".
    bool date = false;
};

// The query (named name, over sql) on the main connection with its
// persistent fields, all hidden but fields; without a main connection it has
// neither.
std::unique_ptr<TADOQuery> KindQuery(
    const QString& name, const QString& sql, std::initializer_list<TShownField> fields);

// Kod, Popis, DatumVytvoreni and DatumZruseni, as the list's own columns.
void SetKindGridColumns(TDBGrid* grid);

// A new row: the division kind and today as its creation date.
void InitNewKindRow(TCustomADODataSet* ds, int kind);

} // namespace divisionlist
