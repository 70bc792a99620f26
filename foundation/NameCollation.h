#pragma once

#include <QCollatorSortKey>
#include <QString>

// Names in settings trees and lists compare in Czech, case ignored, accents
// significant ("ch" after "h", 'á' apart from 'a'), whatever the machine's
// locale, so that sorted order is the same on every machine.
int CompareNames(const QString& a, const QString& b);
bool SameName(const QString& a, const QString& b);
QCollatorSortKey NameSortKey(const QString& name);
