/*
 * Keeps one accounting and one ordering service for the person lists, each in a static slot
 * created on first use, so installing does not depend on the order of static initialization. The
 * getters hand out shared ownership: a caller's copy stays alive when the slot is replaced.
 */
#include "domain/persons/PersonListServices.h"

namespace {

std::shared_ptr<IPersonListAccounting>& accountingSlot()
{
    static std::shared_ptr<IPersonListAccounting> slot;
    return slot;
}

std::shared_ptr<IPersonListOrdering>& orderingSlot()
{
    static std::shared_ptr<IPersonListOrdering> slot;
    return slot;
}

} // namespace

IPersonListAccounting::~IPersonListAccounting() = default;
IPersonListOrdering::~IPersonListOrdering() = default;

void SetPersonListAccounting(std::shared_ptr<IPersonListAccounting> accounting)
{
    accountingSlot() = std::move(accounting);
}

std::shared_ptr<IPersonListAccounting> PersonListAccounting()
{
    return accountingSlot();
}

void SetPersonListOrdering(std::shared_ptr<IPersonListOrdering> ordering)
{
    orderingSlot() = std::move(ordering);
}

std::shared_ptr<IPersonListOrdering> PersonListOrdering()
{
    return orderingSlot();
}
