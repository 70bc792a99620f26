#pragma once

#include <QByteArray>

// What a settings tree needs of a BLOB column in the current row of a
// dataset. The dataset layer's fields implement it; the names are those of
// its field class, so a field only has to derive from this.
class IBlobField {
public:
    virtual ~IBlobField() = default;
    // Binary, text memo or graphic column.
    virtual bool IsBlob() const = 0;
    virtual bool IsNull() const = 0;
    virtual QByteArray AsBytes() const = 0;
    // Replaces the whole content; the row is already in edit or insert state.
    virtual void setAsBytes(const QByteArray& value) = 0;
};
