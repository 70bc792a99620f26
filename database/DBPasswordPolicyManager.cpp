/*
 * Keeps three policy numbers, carries them to and from a configuration container, a text and a
 * public database variable, and judges passwords and their age by them. The database path goes
 * through the text form, so loading and saving must agree on the order of its words. A zero
 * switches off the rule it belongs to.
 */
#include "database/DBPasswordPolicyManager.h"

#include "database/DBPublicVariables.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Format.h"
#include "foundation/GStrUtil.h"
#include "foundation/RegionalSettings.h"

#include <cmath>

namespace {

const QString PP = QStringLiteral("PP");
// The same text SaveToText gives for a policy of all zeros, so a missing variable reads as no
// policy.
const QString DefaultPP = QStringLiteral("0;0;0");

} // namespace

TPasswordPolicyManager::~TPasswordPolicyManager() = default;

void TPasswordPolicyManager::LoadFromCCF(const TGConfigurationContainer* _ccf)
{
    FMinimumLength = _ccf->currentGetIntegerDefault(QStringLiteral("ML"), 0);
    FSecurityLevel = _ccf->currentGetIntegerDefault(QStringLiteral("SL"), 0);
    FExpirationTime = _ccf->currentGetIntegerDefault(QStringLiteral("ET"), 0);
}

// The default 0 passed with each value must stay the same as in LoadFromCCF.
void TPasswordPolicyManager::SaveToCCF(TGConfigurationContainer* _ccf) const
{
    _ccf->currentSetIntegerDefault(QStringLiteral("ML"), FMinimumLength, 0);
    _ccf->currentSetIntegerDefault(QStringLiteral("SL"), FSecurityLevel, 0);
    _ccf->currentSetIntegerDefault(QStringLiteral("ET"), FExpirationTime, 0);
}

void TPasswordPolicyManager::LoadFromText(const QString& text)
{
    // Words count from 1: "8;2;90" gives a minimum length of 8, level 2 and 90 days.
    const TSysCharSet delims { ';' };
    FMinimumLength = StrToIntDef(ExtractWord(1, text, delims).trimmed(), 0);
    FSecurityLevel = StrToIntDef(ExtractWord(2, text, delims).trimmed(), 0);
    FExpirationTime = StrToIntDef(ExtractWord(3, text, delims).trimmed(), 0);
}

QString TPasswordPolicyManager::SaveToText() const
{
    return QString::number(FMinimumLength) + QLatin1Char(';') + QString::number(FSecurityLevel) + QLatin1Char(';')
        + QString::number(FExpirationTime);
}

void TPasswordPolicyManager::LoadFromDB(TADOConnection* _connection, const QString& _applicationID)
{
    // Only the pointer is kept; the destructor does not delete the connection.
    Connection = _connection;
    ApplicationID = _applicationID;
    LoadFromText(TDBPublicVariables::DBGetValueDefault(_connection, _applicationID, PP, DefaultPP));
}

void TPasswordPolicyManager::SaveToDB(TADOConnection* _connection, const QString& _applicationID)
{
    Connection = _connection;
    ApplicationID = _applicationID;
    TDBPublicVariables::DBSetValueDefault(_connection, _applicationID, PP, SaveToText(), DefaultPP, QString());
}

int TPasswordPolicyManager::getPasswordSecurityLevel(const QString& _password)
{
    bool upper = false, lower = false, digit = false, special = false;
    // Goes by code points, so a character outside the 16-bit range is judged once, not as two
    // surrogates.
    for (const char32_t c : _password.toUcs4()) {
        if (QChar::isLetter(c)) {
            // A letter that is not upper-case counts as lower, including letters of scripts
            // without case.
            if (QChar::category(c) == QChar::Letter_Uppercase)
                upper = true;
            else
                lower = true;
        } else if (QChar::category(c) == QChar::Number_DecimalDigit) {
            digit = true;
        } else {
            special = true;
        }
    }
    // Each level requires the ones below it: "abc1!" gives 0, "Abc!" gives 1 because a special
    // character counts only along with a digit, "Abc1" gives 2 and "Abc1!" gives 3.
    if (!upper || !lower)
        return 0;
    if (!digit)
        return 1;
    return special ? 3 : 2;
}

// Both rules are tested even if the first fails, so the message can hold two lines; it is empty on
// success.
bool TPasswordPolicyManager::ChceckPassword(const QString& _password, QString& _errMessage) const
{
    _errMessage.clear();
    bool ok = true;
    if (_password.toUcs4().size() < FMinimumLength) {
        _errMessage = Format(QStringLiteral("Minimální délka hesla je %d znaků!"), { FMinimumLength });
        ok = false;
    }
    if (getPasswordSecurityLevel(_password) < FSecurityLevel) {
        if (!_errMessage.isEmpty())
            _errMessage += QStringLiteral("\r\n");
        // Lists everything the required level asks for, not just what this password lacks.
        _errMessage
            += QStringLiteral("Heslo musí obsahovat") + QLatin1Char(' ') + QStringLiteral("velká a malá písmena");
        if (FSecurityLevel >= 2)
            _errMessage += QStringLiteral(", ") + QStringLiteral("číslice");
        if (FSecurityLevel >= 3)
            _errMessage += QStringLiteral(", ") + QStringLiteral("speciální znaky");
        _errMessage += QLatin1Char('!');
        ok = false;
    }
    return ok;
}

bool TPasswordPolicyManager::passwordExpired(
    int typeOfSecurity, TDateTime passwordChangeTimestamp, TDateTime today) const
{
    if (typeOfSecurity != 2 || FExpirationTime == 0 || passwordChangeTimestamp == 0.0)
        return false;
    // Whole days are compared: a change at 100.75 with 30 days expires from 130.0 on, not from
    // 130.75.
    return std::floor(passwordChangeTimestamp) + FExpirationTime <= std::floor(today);
}
