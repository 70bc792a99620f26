/*
 * Holds the installed factory and passes each request for a driver on to it; the factory must be
 * installed before the first request.
 */
#include "client/core/TerminalDriverBinding.h"

#include "foundation/Format.h"

namespace {

TTerminalDriverBindingFactory& factory()
{
    static TTerminalDriverBindingFactory f;
    return f;
}

} // namespace

ITerminalDriverBinding::~ITerminalDriverBinding() = default;

void SetTerminalDriverBindingFactory(TTerminalDriverBindingFactory f)
{
    factory() = std::move(f);
}

std::unique_ptr<ITerminalDriverBinding> CreateTerminalDriverBinding(const QString& driver)
{
    // Calling an empty std::function would throw std::bad_function_call, so the test comes first
    // and raises the exception that callers of drivers expect.
    if (!factory())
        throw TTerminalDriverInterfaceException(
            Format(QStringLiteral("Driver terminálu \"%s\" nelze načíst: komunikace s terminály není v tomto "
                                  "programu k dispozici!"),
                { driver }));
    return factory()(driver);
}
