#pragma once

#include "foundation/DateTimeValue.h"

#include <QString>

#include <memory>
#include <utility>

// One event a terminal reported: an order placed at an ordering terminal, or
// a meal handed out (or refused) at a dispensing terminal. Its text form is
// one line of eleven fields joined by ';', the line the terminal agents keep
// in the terminals' data logs and the log import reads back:
//   kind ("#" order, "$" dispense); terminal; key; item; menu type; count;
//   day (yyyymmdd); date (yyyymmdd) and time (hh:nn:ss) of the time stamp;
//   override code; success ("1" or "0").
class TPendingRecord {
public:
    bool isOrderRec = true;
    QString inTerminalID;
    QString keyID;
    int menuItem = 0;
    // -1: the terminal sent no menu type.
    int menuType = -1;
    int menuCount = 0;
    // Only the date counts.
    TDateTime day = 0;
    // To the second.
    TDateTime timeStamp = 0;
    // Of an order: 0 none, 1 replaces the diner's orders of that daily meal
    // type and day, 2 all of the diner's orders of that day.
    int overrideSameMealType = 0;
    // Of a dispense: false when the terminal refused the meal.
    bool successful = true;

    TPendingRecord() = default;
    TPendingRecord(bool _isOrderRec, const QString& _inTerminalID, const QString& _keyID, int _menuItem, int _menuType,
        int _menuCount, TDateTime _day, TDateTime _timeStamp, int _overrideSameMealType, bool _successful);
    TPendingRecord(const TPendingRecord& _copyFrom) = default;
    TPendingRecord& operator=(const TPendingRecord&) = default;
    // Decoded as setTextRecord decodes it.
    explicit TPendingRecord(const QString& _textRecord);

    // The constructors' forms as factories, for owners that keep records by
    // pointer.
    template <class... Args> static std::unique_ptr<TPendingRecord> create(Args&&... args)
    {
        return std::make_unique<TPendingRecord>(std::forward<Args>(args)...);
    }
    std::unique_ptr<TPendingRecord> clone() const { return std::make_unique<TPendingRecord>(*this); }

    // The text line of the fields. The time stamp is written to the second
    // (after rounding it to the millisecond, so that a value a hair below a
    // whole second keeps that second), always with ':' between its parts.
    // A day or time stamp that is no date raises EConvertError.
    static QString encodeTextRecord(bool _isOrderRec, const QString& _inTerminalID, const QString& _keyID,
        int _menuItem, int _menuType, int _menuCount, TDateTime _day, TDateTime _timeStamp, int _overrideSameMealType,
        bool _successful);

    QString getTextRecord() const;
    // The empty text changes nothing. A line that does not decode raises
    // "Chyba při dekódování textového záznamu objednávky/výdeje!", CR LF, the
    // line, CR LF CR LF and the reason, and leaves the record as it was. A
    // field left empty between two ';' is refused (it would move the later
    // fields up one place); the override code and the success flag may be
    // missing at the end of the line.
    void setTextRecord(const QString& _textRecord);
};
