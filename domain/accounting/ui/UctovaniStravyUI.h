#pragma once

// The settlement of one employment as the overviews by diner start it: the
// errors it collects are offered in the text viewer.

#include "foundation/DateTimeValue.h"

#include <QString>

class TADOConnection;

void VyuctujPracovniPomerSeSeznamemChyb(
    TADOConnection* connection, const QString& RC, const QString& OsobniCislo, TDateTime DatumNastupu);
