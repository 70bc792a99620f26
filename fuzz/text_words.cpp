// Texts that users type or settings hold: word lists, named values, numbers.
#include "foundation/Exceptions.h"
#include "foundation/GStrUtil.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Several word functions work on one text and must agree with each other: the count, the position,
// the extracted word and the text left after a deletion. Any disagreement aborts the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // First byte: the delimiter; the rest: the text.
    const TSysCharSet delims{char(data[0]), ';'};
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    for (bool skip : {true, false}) {
        const int count = WordCount(text, delims, skip);
        for (int n = 1; n <= count; ++n) {
            const int pos = WordPosition(n, text, delims, skip);
            // Positions count from 1, and the upper bound leaves room for an empty word behind the
            // last character: in a text of 2 characters, 3 is still accepted.
            if (pos < 1 || pos > text.size() + 1)
                std::abort();
            const QString word = ExtractWord(n, text, delims, skip);
            if (text.mid(pos - 1, word.size()) != word)
                std::abort();
        }
        // Asking for one word more than were counted must give 0.
        if (WordPosition(count + 1, text, delims, skip) != 0)
            std::abort();
    }
    const int count = WordCount(text, delims);
    if (count > 0 && WordCount(DeleteNthWord(1, text, delims), delims) != count - 1)
        std::abort();
    int pos = 1;
    // The loop ends only because ExtractWordAt moves pos forward.
    while (pos <= text.size())
        (void)ExtractWordAt(text, pos, delims);
    (void)GetNamedValueFromList(text, QStringLiteral("Password"), delims);
    (void)FirstCharsUpper(text, delims);
    if (DecodePassword(EncodePassword(text)) != text)
        std::abort();
    try {
        (void)StrToFloatTolerant(text);
    } catch (const Exception&) {
    }
    return 0;
}
