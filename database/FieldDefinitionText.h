#pragma once

#include <QString>

// The words of a field-definition text NAME(size,second): the name (word 1 at
// "(" and ")", in upper case), the parameter list (word 2) and its n-th item
// (at ","); empty words are skipped. The structure description and the schema
// statements read the text alike.
QString FieldTypeBaseName(const QString& definition);
QString FieldTypeParameters(const QString& definition);
QString FieldTypeParameter(const QString& parameters, int n);
