/*
 * Checks an account and password against an LDAP directory or the system's PAM service. Settings
 * from one group of the settings store choose the checker, unless one has been installed for the
 * process, which then takes precedence. Both checkers refuse unsuitable requests before contacting
 * anything, return a plain yes or no and keep the reason for a refusal in m_lastError. The LDAP
 * path looks the user up anonymously and then binds as the entry it found; the PAM path answers
 * the modules' password prompt through a callback.
 */
#include "DirectoryCredentials.h"

#include "SettingsStore.h"

#include <QMutex>
#include <QRegularExpression>
#include <QUrl>

#include <ldap.h>
#include <security/pam_appl.h>

#include <cstdlib>
#include <cstring>

TCredentialChecker::~TCredentialChecker() = default;

namespace {

const QString kGroup = QStringLiteral("DirectoryLogon");

bool sameDomain(const QString& requested, const QString& configured)
{
    return requested.compare(configured, Qt::CaseInsensitive) == 0;
}

// A domain other than the directory's own cannot be answered by it.
bool domainAllowed(const TCredentialRequest& r, const TDirectoryLogonSettings& s)
{
    // A request without a domain is taken as meant for this directory. If no domain is configured,
    // every request that names one is refused.
    return r.domain.isEmpty() || sameDomain(r.domain, s.domain);
}

// What no directory is asked about: an empty password (a simple bind with one
// is an unauthenticated bind, which many directories accept, proving nothing),
// an empty account, a domain other than the directory's own.
bool acceptable(const TCredentialRequest& r, const TDirectoryLogonSettings& s, QString* why)
{
    // The text doubles as the result: it is cleared first, so an earlier refusal cannot linger,
    // and empty at the end means acceptable.
    why->clear();
    if (r.password.isEmpty() || r.account.isEmpty())
        *why = QStringLiteral("empty account or password");
    else if (!domainAllowed(r, s))
        *why = QStringLiteral("domain %1 is not the directory's").arg(r.domain);
    return why->isEmpty();
}

bool validAttributeName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^([A-Za-z][A-Za-z0-9-]*|[0-9]+(\\.[0-9]+)*)$"));
    return re.match(name).hasMatch();
}

bool isLoopbackHost(const QString& host)
{
    // A URL without a host counts as this machine.
    return host.isEmpty() || host == QLatin1String("localhost") || host.startsWith(QLatin1String("127.")) ||
           host == QLatin1String("::1") || host == QLatin1String("[::1]");
}

// Releases the connection on every return path of check(). The pointer stays null if the handle
// was never created.
struct LdapHandle {
    LDAP* ld = nullptr;
    ~LdapHandle()
    {
        if (ld)
            ldap_unbind_ext_s(ld, nullptr, nullptr);
    }
};

QMutex& checkerMutex()
{
    // A local static is created at first use, so callers do not depend on the order in which
    // globals are initialised.
    static QMutex m;
    return m;
}

std::shared_ptr<TCredentialChecker>& installedChecker()
{
    static std::shared_ptr<TCredentialChecker> checker;
    return checker;
}

} // namespace

TDirectoryLogonSettings TDirectoryLogonSettings::read(QSettings& settings)
{
    TDirectoryLogonSettings s;
    // Every beginGroup needs its endGroup, or the caller's later keys would land inside this
    // group. A missing key keeps the default that the fresh structure already holds.
    settings.beginGroup(kGroup);
    s.method = settings.value(QStringLiteral("Method"), s.method).toString();
    s.serverUrl = settings.value(QStringLiteral("ServerURL"), s.serverUrl).toString();
    s.searchBase = settings.value(QStringLiteral("SearchBase"), s.searchBase).toString();
    s.userAttribute = settings.value(QStringLiteral("UserAttribute"), s.userAttribute).toString();
    s.principalAttribute = settings.value(QStringLiteral("PrincipalAttribute"), s.principalAttribute).toString();
    s.domain = settings.value(QStringLiteral("Domain"), s.domain).toString();
    s.startTls = settings.value(QStringLiteral("StartTLS"), s.startTls).toString();
    s.timeoutSeconds = settings.value(QStringLiteral("TimeoutSeconds"), s.timeoutSeconds).toInt();
    s.pamService = settings.value(QStringLiteral("PamService"), s.pamService).toString();
    settings.endGroup();
    return s;
}

// The key names must match those in read(). Values equal to the defaults are written too, so a
// later change of a default does not reach stored settings.
void TDirectoryLogonSettings::write(QSettings& settings) const
{
    settings.beginGroup(kGroup);
    settings.setValue(QStringLiteral("Method"), method);
    settings.setValue(QStringLiteral("ServerURL"), serverUrl);
    settings.setValue(QStringLiteral("SearchBase"), searchBase);
    settings.setValue(QStringLiteral("UserAttribute"), userAttribute);
    settings.setValue(QStringLiteral("PrincipalAttribute"), principalAttribute);
    settings.setValue(QStringLiteral("Domain"), domain);
    settings.setValue(QStringLiteral("StartTLS"), startTls);
    settings.setValue(QStringLiteral("TimeoutSeconds"), timeoutSeconds);
    settings.setValue(QStringLiteral("PamService"), pamService);
    settings.endGroup();
}

// Replaces the characters with a meaning in a filter by a backslash and their hex code, so "a*(b)"
// becomes "a\2a\28b\29". One pass over the input keeps the added backslashes from being escaped
// again.
QString LdapEscapeFilterValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\5c"); break;
        case '*': out += QLatin1String("\\2a"); break;
        case '(': out += QLatin1String("\\28"); break;
        case ')': out += QLatin1String("\\29"); break;
        case 0: out += QLatin1String("\\00"); break;
        default: out += c;
        }
    }
    return out;
}

TLdapCredentialChecker::TLdapCredentialChecker(TDirectoryLogonSettings settings) : m_settings(std::move(settings)) {}

bool TLdapCredentialChecker::check(const TCredentialRequest& request)
{
    if (!acceptable(request, m_settings, &m_lastError))
        return false;
    // The request decides whether the account is looked up as a principal name or as a plain user
    // name.
    const QString attribute = request.principal ? m_settings.principalAttribute : m_settings.userAttribute;
    if (m_settings.serverUrl.isEmpty() || !validAttributeName(attribute)) {
        m_lastError = QStringLiteral("directory not configured");
        return false;
    }

    LdapHandle h;
    // This only parses the URL and prepares the handle; no connection is made yet, hence the
    // wording of the error.
    if (ldap_initialize(&h.ld, m_settings.serverUrl.toUtf8().constData()) != LDAP_SUCCESS || !h.ld) {
        m_lastError = QStringLiteral("bad server URL");
        return false;
    }
    // Set before any traffic, because StartTLS is an operation of protocol version 3.
    int version = LDAP_VERSION3;
    ldap_set_option(h.ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    // The library must not follow referrals to servers other than the configured one.
    ldap_set_option(h.ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    // Zero, negative and non-numeric settings all end up as 5 seconds.
    timeval timeout{m_settings.timeoutSeconds > 0 ? m_settings.timeoutSeconds : 5, 0};
    ldap_set_option(h.ld, LDAP_OPT_NETWORK_TIMEOUT, &timeout);
    ldap_set_option(h.ld, LDAP_OPT_TIMEOUT, &timeout);

    const QUrl url(m_settings.serverUrl);
    const bool plainLdap = url.scheme().compare(QLatin1String("ldap"), Qt::CaseInsensitive) == 0;
    const bool needTls = plainLdap && (m_settings.startTls == QLatin1String("always") ||
                                       (m_settings.startTls != QLatin1String("never") && !isLoopbackHost(url.host())));
    if (needTls) {
        const int rc = ldap_start_tls_s(h.ld, nullptr, nullptr);
        // A failed upgrade ends the check here, before any password is sent; there is no fallback
        // to the plain connection.
        if (rc != LDAP_SUCCESS) {
            m_lastError = QStringLiteral("StartTLS: %1").arg(QString::fromUtf8(ldap_err2string(rc)));
            return false;
        }
    }

    // An empty name with an empty password is an anonymous bind, so the directory has to permit
    // anonymous searches below the search base.
    berval anonymous{0, nullptr};
    int rc = ldap_sasl_bind_s(h.ld, nullptr, LDAP_SASL_SIMPLE, &anonymous, nullptr, nullptr, nullptr);
    if (rc != LDAP_SUCCESS) {
        m_lastError = QString::fromUtf8(ldap_err2string(rc));
        return false;
    }
    const QByteArray filter =
        (QLatin1Char('(') + attribute + QLatin1Char('=') + LdapEscapeFilterValue(request.account) + QLatin1Char(')'))
            .toUtf8();
    // Only the entry's name is needed, so the server is asked to send no attributes.
    char noAttributes[] = LDAP_NO_ATTRS;
    char* attrs[] = {noAttributes, nullptr};
    LDAPMessage* result = nullptr;
    const QByteArray base = m_settings.searchBase.toUtf8();
    // A limit of two is enough to tell one match from several. With three matches the server
    // reports the limit as exceeded, which is not treated as a failure but leaves dn empty below.
    rc = ldap_search_ext_s(h.ld, base.constData(), LDAP_SCOPE_SUBTREE, filter.constData(), attrs, 0, nullptr,
                           nullptr, &timeout, 2, &result);
    if (rc != LDAP_SUCCESS && rc != LDAP_SIZELIMIT_EXCEEDED) {
        m_lastError = QString::fromUtf8(ldap_err2string(rc));
        if (result)
            ldap_msgfree(result);
        return false;
    }
    QByteArray dn;
    // Exactly one entry: a name that matches two entries is ambiguous.
    if (rc == LDAP_SUCCESS && ldap_count_entries(h.ld, result) == 1) {
        LDAPMessage* entry = ldap_first_entry(h.ld, result);
        if (char* d = entry ? ldap_get_dn(h.ld, entry) : nullptr) {
            dn = d;
            ldap_memfree(d);
        }
    }
    ldap_msgfree(result);
    // No match and several matches give the same answer. This also keeps an empty name out of the
    // next bind, where it would not identify the user.
    if (dn.isEmpty()) {
        m_lastError = QStringLiteral("no single entry for the user");
        return false;
    }
    QByteArray password = request.password.toUtf8();
    berval cred{ber_len_t(password.size()), password.data()};
    // This bind is the actual test: the server compares the password for the entry just found.
    rc = ldap_sasl_bind_s(h.ld, dn.constData(), LDAP_SASL_SIMPLE, &cred, nullptr, nullptr, nullptr);
    // Overwritten before the result is looked at, so it happens on success and failure alike. The
    // caller's request keeps its own copy.
    password.fill('\0');
    if (rc != LDAP_SUCCESS) {
        m_lastError = QString::fromUtf8(ldap_err2string(rc));
        return false;
    }
    return true;
}

namespace {

struct PamData {
    QByteArray password;
};

// Called by PAM with a batch of messages. PAM later releases the array and each text with free(),
// hence calloc and strdup instead of new. Zeroed memory leaves a null reply for every message that
// is not answered.
int pamConversation(int count, const pam_message** messages, pam_response** responses, void* appdata)
{
    auto* data = static_cast<PamData*>(appdata);
    if (count <= 0)
        return PAM_CONV_ERR;
    auto* replies = static_cast<pam_response*>(std::calloc(size_t(count), sizeof(pam_response)));
    if (!replies)
        return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        // Only a hidden prompt gets the password: a module asking anything else
        // must not be handed it.
        if (messages[i]->msg_style == PAM_PROMPT_ECHO_OFF) {
            replies[i].resp = ::strdup(data->password.constData());
            if (!replies[i].resp) {
                // On failure PAM gets no array, so the replies made so far are released here;
                // freeing the null ones among them does nothing.
                for (int j = 0; j < i; ++j)
                    std::free(replies[j].resp);
                std::free(replies);
                return PAM_BUF_ERR;
            }
        }
    }
    *responses = replies;
    return PAM_SUCCESS;
}

} // namespace

TPamCredentialChecker::TPamCredentialChecker(TDirectoryLogonSettings settings) : m_settings(std::move(settings)) {}

bool TPamCredentialChecker::check(const TCredentialRequest& request)
{
    if (!acceptable(request, m_settings, &m_lastError))
        return false;
    // The conversation holds a pointer to this object, so it must outlive the handle.
    PamData data{request.password.toUtf8()};
    pam_conv conv{pamConversation, &data};
    pam_handle_t* handle = nullptr;
    const QByteArray service = m_settings.pamService.toUtf8();
    const QByteArray user = request.account.toUtf8();
    int rc = pam_start(service.constData(), user.constData(), &conv, &handle);
    if (rc == PAM_SUCCESS)
        rc = pam_authenticate(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    // A correct password is not enough: this step asks whether the account may be used now, for
    // instance whether it has expired.
    if (rc == PAM_SUCCESS)
        rc = pam_acct_mgmt(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    // The text is fetched before pam_end() releases the handle.
    if (rc != PAM_SUCCESS && handle)
        m_lastError = QString::fromLocal8Bit(pam_strerror(handle, rc));
    if (handle)
        pam_end(handle, rc);
    // Wiped only after pam_end(), when no module can call the conversation any more.
    data.password.fill('\0');
    return rc == PAM_SUCCESS;
}

// Only "pam", in any case, selects PAM; an empty or unknown method gets the LDAP checker. The
// checker keeps its own copy of the settings, so later changes do not reach it.
std::shared_ptr<TCredentialChecker> CreateCredentialChecker(const TDirectoryLogonSettings& settings)
{
    if (settings.method.compare(QLatin1String("pam"), Qt::CaseInsensitive) == 0)
        return std::make_shared<TPamCredentialChecker>(settings);
    return std::make_shared<TLdapCredentialChecker>(settings);
}

// Without an installed checker the settings are read afresh on each call, so a change takes effect
// at the next one. The lock is released before the store is opened. The returned pointer keeps a
// checker alive even if it is replaced meanwhile.
std::shared_ptr<TCredentialChecker> CurrentCredentialChecker()
{
    {
        QMutexLocker lock(&checkerMutex());
        if (installedChecker())
            return installedChecker();
    }
    auto store = OpenSettingsStore(SettingsApplicationID());
    return CreateCredentialChecker(TDirectoryLogonSettings::read(*store));
}

// A null pointer removes the installed checker and brings back the one made from the settings.
void SetCredentialChecker(std::shared_ptr<TCredentialChecker> checker)
{
    QMutexLocker lock(&checkerMutex());
    installedChecker() = std::move(checker);
}
