// Filter texts of datasets: parse, then evaluate against a row of mixed values.
#include "platform/data/DataErrors.h"
#include "platform/data/FilterExpression.h"

#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>

// Parses the input as a filter and evaluates it once over six values of different types.
// EFilterError from either step is an ordinary refusal; another exception would end the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        auto e = TFilterExpression::Parse(text);
        const QVariant row[] = {QVariant(42), QVariant(QStringLiteral("Novák")), QVariant(2.5),
                                QVariant(QDateTime(QDate(2020, 1, 31), QTime(10, 0))), QVariant(), QVariant(true)};
        // Indexes from 6 up wrap round, so 7 reads the text at 1.
        e->Evaluate([&](int i) { return row[i % 6]; });
    } catch (const EFilterError&) {
    }
    return 0;
}
