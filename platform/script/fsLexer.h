#pragma once

#include <QString>

#include <vector>

namespace fs {

enum class Tk : uint8_t { End, Ident, Keyword, Int, Float, Str, DQStr, Op };

struct Token {
    Tk t = Tk::End;
    QString text; // identifiers as written, operators, string values
    QString low;  // identifiers and key words lower-cased
    qint64 iv = 0;
    double fv = 0;
    int line = 1, col = 1;
    int pos = 0, endPos = 0;
};

// Splits a script or an expression into tokens; raises EfsScriptError with
// the position of a character it cannot read. In the expression mode a
// name may end with '#' (PAGE#, LINE#) and double-quoted names are tokens.
std::vector<Token> tokenize(const QString& src, bool expression);

bool isKeyword(const QString& low);

} // namespace fs
