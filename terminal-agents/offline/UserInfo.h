#pragma once

#include "foundation/DateTimeValue.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class TField;

// One person with one identification medium, as a terminal gets it.
class TUserInfo {
public:
    TUserInfo();
    ~TUserInfo();
    TUserInfo(const TUserInfo&) = delete;
    TUserInfo& operator=(const TUserInfo&) = delete;

    // A null field or an empty blob drops the template; any other blob
    // becomes it.
    void loadTemplateFromFiled(const TField& field);
    // The template's size in bytes; 0 without one.
    int templateSize() const { return templateStream ? int(templateBytes.size()) : 0; }

    QString keyID;
    QString keyID2;
    int IDKarty = 0;
    QString birthNumber;
    QString privateNumber;
    TDateTime initialDate = 0;
    QString lastName;
    QString firstName;
    bool zamestnanec = false;
    int category = 0;
    int defaultOrderCount = 1;
    int maxOrderCount = 1;
    int maxDailyDispenseCount = 0;
    bool allowedNegativeCredit = false;
    bool allowedDelete = false;
    bool allowedWithoutOrder = false;
    bool allowedChangeOrderCount = false;
    double credit = 0;
    double negativeCreditLimit = 0;
    QByteArray templateBytes;
    std::unique_ptr<QBuffer> templateStream;
};

using TUserInfoList = std::vector<std::unique_ptr<TUserInfo>>;
