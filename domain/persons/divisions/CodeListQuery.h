#pragma once

#include <QString>

#include <memory>

class TADOQuery;

// A query of the code lists over the main data module's connection.
std::unique_ptr<TADOQuery> CodeListQuery(const char* name, const QString& sql);

class TDBGridColumns;
// The grid's columns, in order, by field name.
void SetCodeListColumns(TDBGridColumns& columns, const char* const* fields, int count);
