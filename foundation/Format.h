#pragma once

#include <QString>
#include <QVariant>

#include <initializer_list>

// The formatting routine behind every composed text: %s (text), %d (integer),
// %u, %x, %f/%n with an optional precision (".2f"), %g and %% ; arguments are
// used in order. A placeholder without an argument, or an argument of the
// wrong kind for %d, raises EConvertError rather than producing a wrong text.
QString Format(const QString& format, std::initializer_list<QVariant> args);
// The same with the arguments collected at run time (a script's array of const).
QString Format(const QString& format, const QVariantList& args);
