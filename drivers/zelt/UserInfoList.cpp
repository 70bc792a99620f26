/*
 * Collects cards by key and gives each its access plans, kept sorted and unique.
 */
#include "drivers/zelt/UserInfoList.h"

void TUserInfo::addAccessPlan(const QString& plan)
{
    auto it = accessPlanList.begin();
    for (; it != accessPlanList.end(); ++it) {
        const int c = it->compare(plan, Qt::CaseInsensitive);
        if (c == 0)
            return;
        // The first larger entry marks the insertion point; without one, the plan goes to the end.
        if (c > 0)
            break;
    }
    accessPlanList.insert(it, plan);
}

void TUserInfoList::AddUser(std::uint16_t rowNumber, const QString& keyID, std::uint32_t relayAccessMask,
                            std::uint32_t relayFullAccessMask)
{
    // emplace leaves an existing card with the same key unchanged.
    emplace(keyID, TUserInfo(rowNumber, keyID, relayAccessMask, relayFullAccessMask));
}

void TUserInfoList::AddAccessPlan(const QString& keyID, const QString& plan)
{
    auto it = find(keyID);
    // Plans for an unknown key are dropped silently.
    if (it != end())
        it->second.addAccessPlan(plan);
}
