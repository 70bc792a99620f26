#pragma once

#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"
#include "foundation/TObject.h"
#include "terminals/HistoryPendingRecord.h"

#include <QString>

class TADOConnection;
class TTerminalSettings;

REFEKTA_DECLARE_EXCEPTION(TOnLinePendingRecordException, Exception)

// One request of a terminal as the handlers carry it: the terminal's history
// record and, once found, the card's holder and the application's meal. Each
// look-up works on the connection it is given (the calling handler's own);
// every value goes to the database bound.
class TOnLinePendingRecord : public TPendingRecord, public TObject {
public:
    TOnLinePendingRecord() = default;
    TOnLinePendingRecord(const TOnLinePendingRecord& other) = default;
    TOnLinePendingRecord(bool _isOrderRec, const QString& _inTerminalID, const QString& _keyID, int _menuItem,
                         int _menuType, int _menuCount, TDateTime _day, TDateTime _timeStamp,
                         int _overrideSameMealType, bool _successful, const QString& _RC, const QString& _OsobniCislo,
                         TDateTime _DatumNastupu, const QString& _Jmeno, const QString& _Prijmeni,
                         const QString& _appMenuType, int _appMenuItem);
    TOnLinePendingRecord& operator=(const TOnLinePendingRecord& other) = default;

    void Assign(const TOnLinePendingRecord& other) { *this = other; }
    // Texts and days exactly, the time stamps within a millisecond.
    bool Equal(const TOnLinePendingRecord& other) const;

    // The holder of the card at the record's moment (its day when it has
    // none): the earliest assignment of a card that is not blocked.
    bool FindWorkingRelationship(TADOConnection* connection, bool useKeyId2);
    bool FindWorkingRelationship(TADOConnection* connection, const TTerminalSettings& settings);
    // The application's meal of the terminal's menu type and item; a menu
    // type of -1 is taken from the dispense time presets first.
    void RemapApplicationMenuItem(TADOConnection* connection);
    int getTerminalMenuTypeByTime(TADOConnection* connection, TDateTime time);
    // Whether the holder has menuCount open orders of the meal at the
    // terminal's canteen on the record's day.
    bool ValidOrderExists(TADOConnection* connection, const TTerminalSettings& settings);
    // The holder's price category, valid on the record's day, allows it.
    bool CanDispenseWithoutOrder(TADOConnection* connection, const TTerminalSettings& settings);
    // The balance of the holder's latest period; 0 without one.
    double getUserCredit(TADOConnection* connection);

    // The line of the agent's spool (the history record's text line and the
    // added fields), and back; raises on a line that does not decode.
    QString spoolText() const;
    static TOnLinePendingRecord fromSpoolText(const QString& text);

    QString RC;
    QString OsobniCislo;
    TDateTime DatumNastupu = 0;
    QString Jmeno;
    QString Prijmeni;
    QString appMenuType;
    int appMenuItem = -1;

    // The record's number in the agent's spool while it waits to be stored
    // (-1: not spooled); no part of the record's value.
    qint64 spoolNumber = -1;
};
