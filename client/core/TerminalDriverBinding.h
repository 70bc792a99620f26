#pragma once

#include "foundation/Exceptions.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

// A failure of a terminal driver: it could not be bound, or one of its
// calls answered false (the text is the driver's last error).
REFEKTA_DECLARE_EXCEPTION(TTerminalDriverInterfaceException, Exception)

// One bound terminal driver library, as the client calls it. The terminals'
// subsystem installs the implementation over the driver libraries; only a
// bare library name under the drivers folder may be bound.
class ITerminalDriverBinding {
public:
    virtual ~ITerminalDriverBinding();

    // The terminal kind the driver expects for the stored KodUrceni.
    virtual int getKindOfTerminalFromDBValue(int KodUrceni) = 0;
    virtual int registerTerminal(
        const QString& code, int kind, const QString& parameters, int daysAhead) = 0;
    virtual void unRegisterTerminal(int handle) = 0;
    virtual void beginCommunication(int handle, int reason, const QString& connectionString) = 0;
    virtual void endCommunication(int handle) = 0;
    // Empty after the time-out; the driver may show its own waiting window.
    virtual QString readCurrentKeyID(int handle, int timeoutMS, bool showSplash) = 0;
    virtual QByteArray readCurrentTemplate(int handle) = 0;
};

// Binds the driver library of that name; raises
// TTerminalDriverInterfaceException when it cannot.
using TTerminalDriverBindingFactory = std::function<std::unique_ptr<ITerminalDriverBinding>(const QString& driver)>;
void SetTerminalDriverBindingFactory(TTerminalDriverBindingFactory factory);
// Raises TTerminalDriverInterfaceException when no binding is installed.
std::unique_ptr<ITerminalDriverBinding> CreateTerminalDriverBinding(const QString& driver);
