/*
 * Declares a message type that adds typed accessors but no data members of its own. The values
 * live in the store inherited from TNotificationMessage, so copying that store, as
 * TNotificationClient does before sending, takes the event's fields along without code specific to
 * this class.
 */
#pragma once

#include "terminal-agents/notification/NotificationMessage.h"

#include "foundation/DateTimeValue.h"

// One dispense as the notification server gets it ("CANTEEN_EVENT"). Each
// key is left out while it holds its default.
class TNM_CanteenEvent : public TNotificationMessage {
public:
    TNM_CanteenEvent();

    QString terminalID() const;
    void setTerminalID(const QString& value);
    QString keyID() const;
    void setKeyID(const QString& value);
    // Reads 0 when absent, while menuType, menuCount and appMenuItem read -1.
    int menuItem() const;
    void setMenuItem(int value);
    int menuType() const;
    void setMenuType(int value);
    int menuCount() const;
    void setMenuCount(int value);
    TDateTime day() const;
    void setDay(TDateTime value);
    TDateTime timeStamp() const;
    void setTimeStamp(TDateTime value);
    int overrideSameMealType() const;
    void setOverrideSameMealType(int value);
    // A failed dispense must be marked explicitly, because an untouched event counts as
    // successful.
    bool successful() const;
    void setSuccessful(bool value);
    QString RC() const;
    void setRC(const QString& value);
    QString osobniCislo() const;
    void setOsobniCislo(const QString& value);
    TDateTime datumNastupu() const;
    void setDatumNastupu(TDateTime value);
    QString jmeno() const;
    void setJmeno(const QString& value);
    QString prijmeni() const;
    void setPrijmeni(const QString& value);
    QString appMenuType() const;
    void setAppMenuType(const QString& value);
    int appMenuItem() const;
    void setAppMenuItem(int value);
};
