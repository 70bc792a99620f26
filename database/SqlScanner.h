#pragma once

#include <QString>

// Where literals, quoted names and comments of SQL text begin and end, for
// code that must not look inside them (formulas, script files, checks of
// outside SQL).

// The index after the span (a '...', "...", `...` or [...] quote, doubled
// closers inside; a "--" comment to the line's end; a /* */ comment)
// starting at i; i itself when none starts there; -1 when it is not closed.
int skipSqlSpan(const QString& s, int i);

// True when the text is one SELECT statement (literals, quoted names and
// comments skipped, one trailing ";" allowed, no SELECT ... INTO).
bool IsSingleSelectStatement(const QString& sql);
