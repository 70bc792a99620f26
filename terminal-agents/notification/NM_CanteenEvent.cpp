/*
 * Builds a notification message whose fields are all entries in the keyed store of the base class.
 * A setter hands over a key, a value and a default, and a value equal to that default is left out;
 * the getter names the same default, so the missing entry reads back as what was set. Both halves
 * of a pair therefore need the same key and default, and changing one alone alters what is read.
 * The setters do not depend on each other, so they can be called in any order.
 */
#include "NM_CanteenEvent.h"

// Sets no field, so a fresh event reads as defaults throughout, with successful() already true.
TNM_CanteenEvent::TNM_CanteenEvent()
    : TNotificationMessage(QStringLiteral("CANTEEN_EVENT"), QString())
{
}

QString TNM_CanteenEvent::terminalID() const
{
    return currentGetStringDefault(QStringLiteral("TerminalID"), QString());
}

void TNM_CanteenEvent::setTerminalID(const QString& value)
{
    currentSetStringDefault(QStringLiteral("TerminalID"), value, QString());
}

QString TNM_CanteenEvent::keyID() const
{
    return currentGetStringDefault(QStringLiteral("KeyID"), QString());
}

void TNM_CanteenEvent::setKeyID(const QString& value)
{
    currentSetStringDefault(QStringLiteral("KeyID"), value, QString());
}

int TNM_CanteenEvent::menuItem() const
{
    return currentGetIntegerDefault(QStringLiteral("MenuItem"), 0);
}

void TNM_CanteenEvent::setMenuItem(int value)
{
    currentSetIntegerDefault(QStringLiteral("MenuItem"), value, 0);
}

int TNM_CanteenEvent::menuType() const
{
    // The default -1 keeps 0 usable as a real type: setMenuType(0) is stored, while
    // setMenuType(-1) leaves no entry and still reads as -1.
    return currentGetIntegerDefault(QStringLiteral("MenuType"), -1);
}

void TNM_CanteenEvent::setMenuType(int value)
{
    currentSetIntegerDefault(QStringLiteral("MenuType"), value, -1);
}

int TNM_CanteenEvent::menuCount() const
{
    return currentGetIntegerDefault(QStringLiteral("MenuCount"), -1);
}

void TNM_CanteenEvent::setMenuCount(int value)
{
    currentSetIntegerDefault(QStringLiteral("MenuCount"), value, -1);
}

TDateTime TNM_CanteenEvent::day() const
{
    return currentGetDateTimeDefault(QStringLiteral("Day"), 0);
}

// A day of 0 is the same as no day at all, so a reader has to check for 0 before using the result
// as a date.
void TNM_CanteenEvent::setDay(TDateTime value)
{
    currentSetDateTimeDefault(QStringLiteral("Day"), value, 0);
}

TDateTime TNM_CanteenEvent::timeStamp() const
{
    // The key has a small s, unlike the method name; getter and setter must keep the same
    // spelling.
    return currentGetDateTimeDefault(QStringLiteral("Timestamp"), 0);
}

void TNM_CanteenEvent::setTimeStamp(TDateTime value)
{
    currentSetDateTimeDefault(QStringLiteral("Timestamp"), value, 0);
}

int TNM_CanteenEvent::overrideSameMealType() const
{
    return currentGetIntegerDefault(QStringLiteral("OverrideSameMealType"), 0);
}

void TNM_CanteenEvent::setOverrideSameMealType(int value)
{
    currentSetIntegerDefault(QStringLiteral("OverrideSameMealType"), value, 0);
}

bool TNM_CanteenEvent::successful() const
{
    return currentGetBooleanDefault(QStringLiteral("Successful"), true);
}

// Only false produces an entry, since a missing one already reads as true.
void TNM_CanteenEvent::setSuccessful(bool value)
{
    currentSetBooleanDefault(QStringLiteral("Successful"), value, true);
}

QString TNM_CanteenEvent::RC() const
{
    return currentGetStringDefault(QStringLiteral("RC"), QString());
}

void TNM_CanteenEvent::setRC(const QString& value)
{
    currentSetStringDefault(QStringLiteral("RC"), value, QString());
}

QString TNM_CanteenEvent::osobniCislo() const
{
    return currentGetStringDefault(QStringLiteral("OsobniCislo"), QString());
}

void TNM_CanteenEvent::setOsobniCislo(const QString& value)
{
    currentSetStringDefault(QStringLiteral("OsobniCislo"), value, QString());
}

TDateTime TNM_CanteenEvent::datumNastupu() const
{
    return currentGetDateTimeDefault(QStringLiteral("DatumNastupu"), 0);
}

void TNM_CanteenEvent::setDatumNastupu(TDateTime value)
{
    currentSetDateTimeDefault(QStringLiteral("DatumNastupu"), value, 0);
}

QString TNM_CanteenEvent::jmeno() const
{
    return currentGetStringDefault(QStringLiteral("Jmeno"), QString());
}

void TNM_CanteenEvent::setJmeno(const QString& value)
{
    currentSetStringDefault(QStringLiteral("Jmeno"), value, QString());
}

QString TNM_CanteenEvent::prijmeni() const
{
    return currentGetStringDefault(QStringLiteral("Prijmeni"), QString());
}

void TNM_CanteenEvent::setPrijmeni(const QString& value)
{
    currentSetStringDefault(QStringLiteral("Prijmeni"), value, QString());
}

// Text under its own key, whereas menuType() is a number; setting one leaves the other as it was.
QString TNM_CanteenEvent::appMenuType() const
{
    return currentGetStringDefault(QStringLiteral("AppMenuType"), QString());
}

void TNM_CanteenEvent::setAppMenuType(const QString& value)
{
    currentSetStringDefault(QStringLiteral("AppMenuType"), value, QString());
}

int TNM_CanteenEvent::appMenuItem() const
{
    return currentGetIntegerDefault(QStringLiteral("AppMenuItem"), -1);
}

// The default differs from that of setMenuItem: 0 is stored here but left out there.
void TNM_CanteenEvent::setAppMenuItem(int value)
{
    currentSetIntegerDefault(QStringLiteral("AppMenuItem"), value, -1);
}
