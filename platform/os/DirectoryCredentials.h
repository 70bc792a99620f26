#pragma once

#include <QSettings>
#include <QString>

#include <memory>

// Checking a directory user's password. The caller has already split what the
// user typed: 'DOMAIN\user' is the account "user" in domain DOMAIN,
// 'user@domain' is a principal passed whole, a bare name carries the
// machine's domain (often empty here).
struct TCredentialRequest {
    QString account;
    QString domain;
    bool principal = false;
    QString password;
};

class TCredentialChecker {
public:
    virtual ~TCredentialChecker();
    // True only when the directory accepts the password. Never raises.
    virtual bool check(const TCredentialRequest& request) = 0;
};

// Settings of the directory the programs authenticate against, read from the
// settings store group "DirectoryLogon".
struct TDirectoryLogonSettings {
    QString method = QStringLiteral("ldap"); // "ldap" or "pam"
    QString serverUrl;                        // ldap://host:port, ldaps://host, ldapi://...
    QString searchBase;
    QString userAttribute = QStringLiteral("uid");
    QString principalAttribute = QStringLiteral("mail");
    // The one domain whose users the directory holds; a request naming another
    // domain is refused.
    QString domain;
    // "auto": StartTLS is required on ldap:// to any host but the loopback, so
    // that passwords never cross the network in the clear; "always"; "never".
    QString startTls = QStringLiteral("auto");
    int timeoutSeconds = 5;
    QString pamService = QStringLiteral("refekta");

    static TDirectoryLogonSettings read(QSettings& settings);
    void write(QSettings& settings) const;
};

// Simple bind as the directory entry found by the user (or principal) attribute;
// the search itself is anonymous.
class TLdapCredentialChecker : public TCredentialChecker {
public:
    explicit TLdapCredentialChecker(TDirectoryLogonSettings settings);
    bool check(const TCredentialRequest& request) override;
    // The text of the last refusal, for logs (never holds the password).
    QString lastError() const { return m_lastError; }

private:
    TDirectoryLogonSettings m_settings;
    QString m_lastError;
};

// Authentication through a PAM service; a principal is passed whole as the
// user name.
class TPamCredentialChecker : public TCredentialChecker {
public:
    explicit TPamCredentialChecker(TDirectoryLogonSettings settings);
    bool check(const TCredentialRequest& request) override;
    QString lastError() const { return m_lastError; }

private:
    TDirectoryLogonSettings m_settings;
    QString m_lastError;
};

// The checker of the given settings ("pam" gives the PAM checker, anything
// else the LDAP checker).
std::shared_ptr<TCredentialChecker> CreateCredentialChecker(const TDirectoryLogonSettings& settings);

// The process's checker: the one installed, else one made from the settings
// store of the current application ID each time it is asked for.
std::shared_ptr<TCredentialChecker> CurrentCredentialChecker();
void SetCredentialChecker(std::shared_ptr<TCredentialChecker> checker);

// An LDAP filter value with the characters of RFC 4515 escaped.
QString LdapEscapeFilterValue(const QString& value);
