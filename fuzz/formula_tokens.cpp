// Formula texts as the editor colours and translates them: the tokens must
// cover the text exactly, and a translation there and back keeps a text
// in the tables' spelling.
#include "frame/F_FormulaEditor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    for (bool czech : { true, false }) {
        const TFormulaTokenList tokens = TokenizeFormula(text, czech, [](const QString& n) { return n.size() == 1; });
        int at = 0;
        for (int i = 0; i < tokens.Count(); ++i) {
            const TFormulaToken& t = tokens[i];
            if (t.startPos != at || t.endPos <= t.startPos || text.mid(t.startPos, t.endPos - t.startPos) != t.token)
                std::abort();
            at = t.endPos;
        }
        if (at != text.size())
            std::abort();
        // Once every word is spelled as the tables spell it, translating
        // there and back gives the same text again.
        const QString there = TranslateFormula(TranslateFormula(text, czech), !czech);
        const QString back = TranslateFormula(there, czech);
        if (TranslateFormula(back, !czech) != there)
            std::abort();
    }
    return 0;
}
