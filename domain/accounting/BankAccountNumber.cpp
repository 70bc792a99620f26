#include "domain/accounting/BankAccountNumber.h"

#include "foundation/GStrUtil.h"

#include <QStringList>

#include <array>
#include <span>

namespace {

const QStringList& accountSeparators()
{
    static const QStringList separators { QStringLiteral(" "), QStringLiteral("-"), QStringLiteral("/"),
        QStringLiteral("\\") };
    return separators;
}

// Only the ASCII digits count: QChar::isDigit would also take digits of other
// scripts, which no bank number holds.
bool isDecimalDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

enum class PartResult { Passed, Failed, NotNumeric };

// Walks the digits from the right, position 1 being the last character.
PartResult checkPart(const QString& digits, std::span<const int> weights)
{
    int sum = 0;
    for (qsizetype position = 0; position < digits.size(); ++position) {
        const QChar c = digits.at(digits.size() - 1 - position);
        if (!isDecimalDigit(c))
            return PartResult::NotNumeric;
        // The callers refuse parts longer than their weights before the walk.
        sum += (c.unicode() - '0') * weights[static_cast<size_t>(position)];
    }
    return sum == 0 || sum % 11 == 0 ? PartResult::Passed : PartResult::Failed;
}

constexpr std::array<int, 6> kPrefixWeights { 1, 2, 4, 8, 5, 10 };
constexpr std::array<int, 10> kNumberWeights { 1, 2, 4, 8, 5, 10, 9, 7, 3, 6 };

} // namespace

void SplitAccountNumber(const QString& text, QString& prefix, QString& number)
{
    const qsizetype hyphen = text.indexOf(QLatin1Char('-'));
    if (hyphen >= 0) {
        prefix = text.left(hyphen + 1);
        number = text.mid(hyphen);
    } else if (text.size() <= 10) {
        prefix.clear();
        number = text;
    } else {
        number = text.right(10);
        prefix = text.left(text.size() - 10);
    }
    prefix = FilterStr(prefix, accountSeparators());
    number = FilterStr(number, accountSeparators());
}

bool CheckCzechAccountNumber(const QString& text, QString& message)
{
    QString prefix, number;
    SplitAccountNumber(text, prefix, number);
    auto fail = [&](const char* reason) {
        message = text + QString::fromUtf8(reason);
        return false;
    };
    if (prefix.size() > 6)
        return fail(" - první část účtu obsahuje více než 6 čísel");
    if (number.size() > 10)
        return fail(" - druhá část účtu obsahuje více než 10 čísel");

    const char* reason = nullptr;
    switch (checkPart(prefix, kPrefixWeights)) {
    case PartResult::NotNumeric:
        return fail(" - obsahuje nečíselný znak");
    case PartResult::Failed:
        reason = " - chybná kontrola MODULO 11 (první část účtu)";
        break;
    case PartResult::Passed:
        break;
    }
    // The number is checked even after a failed prefix; its reason then wins.
    switch (checkPart(number, kNumberWeights)) {
    case PartResult::NotNumeric:
        return fail(" - obsahuje nečíselný znak");
    case PartResult::Failed:
        reason = " - chybná kontrola MODULO 11 (druhá část účtu)";
        break;
    case PartResult::Passed:
        break;
    }
    return reason ? fail(reason) : true;
}

bool CheckIBAN(const QString& text, QString& message)
{
    auto fail = [&](const char* reason) {
        message = text + QString::fromUtf8(reason);
        return false;
    };
    const QString compact = FilterStr(text, accountSeparators());
    if (compact.size() > 34)
        return fail(" - číslo ve formátu IBAN obsahuje více než 34 znaků");
    const QString rotated = (compact.mid(4) + compact.left(4)).toUpper();

    auto isLetter = [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); };
    // Every IBAN begins with its country code; without that check "1" or "98"
    // would pass, their remainder being 1.
    const QString country = compact.left(2).toUpper();
    if (country.size() < 2 || !isLetter(country.at(0)) || !isLetter(country.at(1)))
        return fail(" - chybná kontrola formátu IBAN");

    // The digit string can be far longer than any integer type: its remainder
    // is taken digit by digit.
    int remainder = 0;
    auto addDigit = [&](int digit) { remainder = (remainder * 10 + digit) % 97; };
    for (QChar c : rotated) {
        if (isDecimalDigit(c)) {
            addDigit(c.unicode() - '0');
        } else if (isLetter(c)) {
            const int code = c.unicode() - 55;
            addDigit(code / 10);
            addDigit(code % 10);
        } else {
            return fail(" - chybná kontrola formátu IBAN");
        }
    }
    return remainder == 1 ? true : fail(" - chybná kontrola formátu IBAN");
}
