#pragma once

#include "foundation/DateTimeValue.h"

#include <QString>

class TADOConnection;
class TGConfigurationContainer;

// The password policy of an application: minimum length, the character
// classes a password needs, and how many days it stays valid. Kept in the
// public variable "PP" as "length;level;days".
class TPasswordPolicyManager {
public:
    TPasswordPolicyManager() = default;
    static TPasswordPolicyManager* Create() { return new TPasswordPolicyManager(); }
    virtual ~TPasswordPolicyManager();

    virtual void LoadFromCCF(const TGConfigurationContainer* _ccf);
    virtual void SaveToCCF(TGConfigurationContainer* _ccf) const;

    void LoadFromDB(TADOConnection* _connection, const QString& _applicationID);
    void SaveToDB(TADOConnection* _connection, const QString& _applicationID);
    // The policy from the stored text of "PP": the first three ';'-separated
    // words, a word that is no number reading as 0.
    void LoadFromText(const QString& text);
    QString SaveToText() const;

    // 0 none, 1 upper- and lower-case letters, 2 also digits, 3 also special characters.
    static int getPasswordSecurityLevel(const QString& _password);
    bool ChceckPassword(const QString& _password, QString& _errMessage) const;

    // Whether the password of a user must be changed before he goes on: only
    // with security by users and rights, an expiration time and a known time
    // of the last change, once that day plus the expiration time has come.
    bool passwordExpired(int typeOfSecurity, TDateTime passwordChangeTimestamp, TDateTime today) const;

    int MinimumLength() const { return FMinimumLength; }
    int SecurityLevel() const { return FSecurityLevel; }
    int ExpirationTime() const { return FExpirationTime; }
    void setMinimumLength(int value) { FMinimumLength = value; }
    void setSecurityLevel(int value) { FSecurityLevel = value; }
    void setExpirationTime(int value) { FExpirationTime = value; }

    TADOConnection* Connection = nullptr;
    QString ApplicationID;

private:
    int FMinimumLength = 0;
    int FSecurityLevel = 0;
    int FExpirationTime = 0;
};
