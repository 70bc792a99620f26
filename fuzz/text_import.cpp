// Import files: the column list on the first line, then lines of values, into
// a table of mixed column types held in memory.
#include "frame/ImportTextFrm.h"
#include "platform/data/DataSet.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

TADOConnection& connection()
{
    static std::unique_ptr<TADOConnection> c = [] {
        auto made = std::make_unique<TADOConnection>();
        made->setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=:memory:"));
        made->Open();
        made->Execute(
            QStringLiteral("CREATE TABLE T (id INTEGER NOT NULL PRIMARY KEY, kod VARCHAR(10), "
                           "pocet INTEGER, cena DECIMAL(10,2), datum DATE, cas TIMESTAMP, pozn VARCHAR(30))"));
        // A line may ask for any number of copies; the replay stays short.
        TImportTextForm::SetCopyCountCapSeam(20);
        return made;
    }();
    return *c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TADOConnection& c = connection();
    c.Execute(QStringLiteral("DELETE FROM T"));
    TADOQuery q;
    q.setConnection(&c);
    q.SQL().Add(QStringLiteral("select * from T where 0=1"));
    q.Open();
    const QString text
        = TImportTextForm::DecodeImportFile(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    try {
        TImportTextForm::ImportDataFromText(q, text, QStringLiteral("T"), QString(), false);
    } catch (const Exception&) {
    }
    // Whatever the input, no line is left half-imported: no open
    // transaction, no record being inserted, and the rows held are the table's.
    if (c.InTransaction() || q.State() != dsBrowse)
        std::abort();
    TADOQuery count;
    count.setConnection(&c);
    count.SQL().Add(QStringLiteral("select count(*) as N from T"));
    count.Open();
    if (count.FieldByName(QStringLiteral("N")).AsInteger() != q.RecordCount())
        std::abort();
    return 0;
}
