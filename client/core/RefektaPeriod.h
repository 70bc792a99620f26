#pragma once

#include "foundation/DateTimeValue.h"

#include <QString>

#include <functional>
#include <memory>

class TADOConnection;

// The current accounting period of the client, as every window and the
// agents see it. The accounting installs the implementation (the period
// over Obdobi with its look-up browser); the client only holds it.
class IRefektaPeriod {
public:
    virtual ~IRefektaPeriod();

    // Takes the data module's connection (null detaches).
    virtual void setConnection(TADOConnection* connection) = 0;
    // The period stored as the logged user's default becomes the current one.
    virtual void loadCurrentUserDefaultPeriod() = 0;
    virtual bool loaded() const = 0;
    virtual TDateTime firstDay() const = 0;
    virtual TDateTime lastDay() const = 0;
    virtual QString description() const = 0;
    virtual bool isClosed() const = 0;
    // Writes the period's closed flag (Uzavreno) in the database.
    virtual void setIsClosed(bool closed) = 0;
    // The two days as date literals of the connected platform.
    virtual QString firstDaySQLConst() const = 0;
    virtual QString lastDaySQLConst() const = 0;
    // The user picks a period, which becomes the current one and the user's
    // default; false when none was picked.
    virtual bool selectPeriod(bool selectionRequired) = 0;
    // Whether a window to pick a period from is there at all: the start-up
    // prompt is left out while it is not, instead of failing at every start.
    virtual bool canSelectPeriod() const { return true; }
};

// Makes the period of an application with the class name of its look-up
// browser; the program installs it before the data module is made.
using TRefektaPeriodFactory
    = std::function<std::unique_ptr<IRefektaPeriod>(const QString& applicationID, const QString& browserClass)>;
void SetRefektaPeriodFactory(TRefektaPeriodFactory factory);
// Null when no factory is installed.
std::unique_ptr<IRefektaPeriod> CreateRefektaPeriod(const QString& applicationID, const QString& browserClass);
