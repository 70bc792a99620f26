#pragma once

// Pieces the payment lists and forms share: a browser query that owns the
// lists of its look-up fields, the header line of a record form, and the
// guard that shows a failure instead of raising it out of a click.

#include "platform/data/DataSet.h"

#include <functional>
#include <memory>
#include <vector>

class QFrame;
class QLabel;
class QWidget;
class TCustomADODataSet;
class TDataSource;

namespace bankui {

// A browser's query that owns the lists its look-up fields read.
class TQueryWithLists : public TADOQuery {
public:
    using TADOQuery::TADOQuery;
    ~TQueryWithLists() override;
    TADOQuery* addList(const char* name, const QString& sql);
    std::vector<std::unique_ptr<TADOQuery>> lists;
};

// A query over the code lists' connection.
std::unique_ptr<TQueryWithLists> BrowserQuery(const QString& sql);

// A look-up field shown in the grid; the dataset is reopened around it.
void AddLookupField(TCustomADODataSet* ds, const QString& name, const QString& label, const QString& keyField,
    TADOQuery* list, const QString& listKey, const QString& listResult);

// The field's text; empty when the dataset or the field is missing.
QString FieldText(TCustomADODataSet* ds, const char* field);

// A bold header line over the form that follows its record.
QLabel* AddHeaderLabel(QFrame* panel);

// Calls refresh on every change of the source's record; answers the handler.
int FollowRecord(TDataSource* source, std::function<void()> refresh);

// The town look-up of a record with "Mesto" and "PSC" ("mesto;PSC" of the
// towns, settings in the user's "LookupBrowsers"), opened on the current
// town, or on the postcode alone when the town is not listed; OK puts the
// record into edit and fills both. False when nothing was chosen.
bool RunTownPostcodeLookup(QWidget* owner, TCustomADODataSet* record);

// Runs fn; a failure is shown, a silent abort is swallowed.
void RunGuarded(const std::function<void()>& fn);

} // namespace bankui
