#pragma once

#include "foundation/DateTimeValue.h"
#include "foundation/TObject.h"

#include <QString>

// One request of a terminal as the handlers carry it: the terminal's record
// and, once found, the card's holder and the application's meal.
class TOnLinePendingRecord : public TObject {
public:
    TOnLinePendingRecord() = default;

    bool isOrderRec = true;
    QString inTerminalID;
    QString keyID;
    int menuItem = 0;
    int menuType = -1;
    int menuCount = 0;
    TDateTime day = 0;
    TDateTime timeStamp = 0;
    int overrideSameMealType = 0;
    bool successful = true;

    QString RC;
    QString OsobniCislo;
    TDateTime DatumNastupu = 0;
    QString Jmeno;
    QString Prijmeni;
    QString appMenuType;
    int appMenuItem = -1;
};
