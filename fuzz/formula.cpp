// Formulas that users type: parse, and evaluate what parses, with fixed variables.
#include "foundation/Exceptions.h"
#include "frame/Formula.h"

#include <QDateTime>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Answers every query with one row of one value, so that evaluation reaches
// the parameter replacement and the result checks.
class FixedConnection : public TEvaluatorConnection {
public:
    // The text goes in without quotes or escaping, which will do here because the SQL is never
    // run.
    QString SQLLiteral(const QVariant& value) const override { return value.toString(); }
    void OpenQuery(const QString& sql, int& columnCount, int& rowCount, QVariant& firstValue) override
    {
        columnCount = 1;
        // The length of the SQL picks 0, 1 or 2 rows: 15 characters give none, 16 give one. The
        // first value is filled in even when there are no rows.
        rowCount = int(sql.size() % 3);
        firstValue = sql.size();
    }
};

} // namespace

// Gives the evaluator variables of several types, including a null one, then parses the input and
// evaluates it in three ways.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FixedConnection connection;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TExpressionEvaluator ev;
    ev.setADOConnection(&connection);
    ev.addVariable(QStringLiteral("x"), QString(), 4);
    ev.addVariable(QStringLiteral("y"), QString(), 2.5);
    ev.addVariable(QStringLiteral("n"), QString(), QVariant());
    ev.addVariable(QStringLiteral("s"), QString(), QStringLiteral("abc"));
    ev.addVariable(QStringLiteral("d"), QString(), QDateTime(QDate(2024, 1, 31), QTime(8, 0)));
    ev.addVariable(QStringLiteral("b"), QString(), true);
    try {
        ev.setFormula(text);
    } catch (const TEvaluatorException& e) {
        // An error may point just past the end of the text, so for three characters positions 0 to
        // 4 are accepted.
        if (e.position < 0 || e.position > text.size() + 1)
            std::abort();
        return 0;
    } catch (const Exception&) {
        return 0;
    }
    // A text that was accepted must leave a formula behind; only an empty one may leave none.
    if (!text.isEmpty() && !ev.hasFormula())
        std::abort();
    // The first evaluation that throws skips the rest.
    try {
        (void)ev.EvaluateAsVariant();
        (void)ev.EvaluateAsBoolean();
        (void)ev.getResultOfFormula();
    } catch (const Exception&) {
    }
    return 0;
}
