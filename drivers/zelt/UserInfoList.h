#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>

// A card of a controller and the access plans its orders give it.
class TUserInfo {
public:
    TUserInfo(std::uint16_t _rowNumber, const QString& _keyID, std::uint32_t _relayAccessMask,
              std::uint32_t _relayFullAccessMask)
        : rowNumber(_rowNumber), keyID(_keyID), relayAccessMask(_relayAccessMask),
          relayFullAccessMask(_relayFullAccessMask)
    {
    }
    std::uint16_t rowNumber;
    QString keyID;
    std::uint32_t relayAccessMask, relayFullAccessMask;
    // Sorted as texts without regard to case, no duplicates.
    QStringList accessPlanList;

    void addAccessPlan(const QString& plan);
    QString getAccessPlansText() const { return accessPlanList.join(QLatin1Char(';')); }
};

class TUserInfoList : public std::map<QString, TUserInfo> {
public:
    void AddUser(std::uint16_t rowNumber, const QString& keyID, std::uint32_t relayAccessMask,
                 std::uint32_t relayFullAccessMask);
    void AddAccessPlan(const QString& keyID, const QString& plan);
};
