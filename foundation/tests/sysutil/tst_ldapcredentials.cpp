/*
 * Tests the check of a user's name and password against a running LDAP directory, and the refusals
 * of the PAM checker. initTestCase comes first: it finds the directory through environment
 * variables, adds the test people, fills m_settings and puts the same settings in the store. The
 * later LDAP tests either call CheckWindowsCredentials, which works from the stored settings, or
 * build a checker from m_settings or a changed copy of it. Without LDAP_URI the tests are skipped,
 * or fail when CI is "true".
 */
#include "foundation/GSysUtil.h"
#include "platform/os/DirectoryCredentials.h"
#include "platform/os/SettingsStore.h"

#include <QTcpServer>
#include <QtTest>

#include <array>
#include <string>
#include <vector>

#include <ldap.h>

namespace {

// The two people the tests log in as; added when the directory lacks them.
const char* const kPeople[][3] = {
    {"jnovak", "Jan Novák", "heslo1"},
    {"pdvorak", "Petra Dvořáková", "heslo2"},
};

// Gives an empty string on success, otherwise the step that failed, with the library's error text
// where there is one. It can be run again on a directory that already has the entries.
QString seedDirectory(const QString& uri, const QString& base, const QString& adminDn, const QString& adminPassword)
{
    LDAP* ld = nullptr;
    if (ldap_initialize(&ld, uri.toUtf8().constData()) != LDAP_SUCCESS)
        return "ldap_initialize";
    // Set before the bind, because the bind request itself carries the protocol version.
    int version = LDAP_VERSION3;
    ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    // A named variable and not a temporary: cred only points at these bytes, which must live until
    // the bind returns.
    QByteArray pw = adminPassword.toUtf8();
    berval cred{ber_len_t(pw.size()), pw.data()};
    int rc = ldap_sasl_bind_s(ld, adminDn.toUtf8().constData(), LDAP_SASL_SIMPLE, &cred, nullptr, nullptr, nullptr);
    if (rc != LDAP_SUCCESS) {
        // Unbinding also frees the handle, so it is needed on this early return as well.
        ldap_unbind_ext_s(ld, nullptr, nullptr);
        return QString("admin bind: ") + ldap_err2string(rc);
    }
    // Attribute and its values; each attribute once, as an add request wants it.
    using Values = std::vector<std::pair<std::string, std::vector<std::string>>>;
    // Builds the C arrays the library wants from a copy of the values. The arrays hold pointers
    // into that copy and into each other, so they are sized before any address is taken and stay
    // alive until the add call returns.
    auto add = [&](const std::string& dn, Values values) -> int {
        std::vector<LDAPMod> mods(values.size());
        std::vector<std::vector<char*>> vals(values.size());
        std::vector<LDAPMod*> list;
        for (size_t i = 0; i < values.size(); ++i) {
            for (std::string& v : values[i].second)
                vals[i].push_back(v.data());
            // The library finds the end of a value list, and of the attribute list below, by a
            // null pointer.
            vals[i].push_back(nullptr);
            mods[i].mod_op = LDAP_MOD_ADD;
            mods[i].mod_type = values[i].first.data();
            mods[i].mod_values = vals[i].data();
            list.push_back(&mods[i]);
        }
        list.push_back(nullptr);
        return ldap_add_ext_s(ld, dn.c_str(), list.data(), nullptr, nullptr);
    };
    const std::string b = base.toStdString();
    // Parents go in before children, as an entry can only be added under an existing one. The dc
    // value is cut from the base: "dc=example,dc=test" gives "dc=example" and then "example", so
    // the base must begin with "dc=".
    add(b, {{"objectClass", {"dcObject", "organization"}},
            {"dc", {base.section(',', 0, 0).mid(3).toStdString()}},
            {"o", {"Example"}}});
    add("ou=people," + b, {{"objectClass", {"organizationalUnit"}}, {"ou", {"people"}}});
    QString failure;
    for (const auto& p : kPeople) {
        rc = add(std::string("uid=") + p[0] + ",ou=people," + b,
                 {{"objectClass", {"inetOrgPerson"}}, {"uid", {p[0]}}, {"cn", {p[1]}}, {"sn", {p[1]}},
                  {"userPassword", {p[2]}}});
        // An entry left by an earlier run is accepted as it stands and not updated. After several
        // failures the last one is reported.
        if (rc != LDAP_SUCCESS && rc != LDAP_ALREADY_EXISTS)
            failure = QString("add %1: %2").arg(p[0], ldap_err2string(rc));
    }
    ldap_unbind_ext_s(ld, nullptr, nullptr);
    return failure;
}

} // namespace

class TestLdapCredentials : public QObject {
    Q_OBJECT
    TDirectoryLogonSettings m_settings;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        const QString uri = qEnvironmentVariable("LDAP_URI");
        if (uri.isEmpty()) {
            // Under CI a missing directory is a failure, so that a run which tested nothing does
            // not pass unnoticed.
            if (qEnvironmentVariable("CI") == "true")
                QFAIL("LDAP_URI is not set: the test directory did not start");
            QSKIP("LDAP_URI is not set: no test directory (./test.sh starts one)");
        }
        const QString base = qEnvironmentVariable("LDAP_BASE");
        const QString seeded = seedDirectory(uri, base, qEnvironmentVariable("LDAP_ADMIN_DN"),
                                             qEnvironmentVariable("LDAP_ADMIN_PASSWORD"));
        QVERIFY2(seeded.isEmpty(), qPrintable(seeded));
        m_settings.serverUrl = uri;
        m_settings.searchBase = base;
        m_settings.domain = "EXAMPLE";
        // The checker the program gets comes from the settings store.
        SetSettingsApplicationID("REFEKTA_TEST");
        auto store = OpenSettingsStore("REFEKTA_TEST");
        // Emptied first, so values from an earlier run cannot mix with the new ones.
        store->clear();
        m_settings.write(*store);
        store->sync();
        // With no checker set, the next check has to make one from the settings, so this comes
        // after they are written.
        SetCredentialChecker(nullptr);
        // Names given without a domain must not depend on the environment of the machine.
        qunsetenv("USERDOMAIN");
    }
    void cleanupTestCase()
    {
        OpenSettingsStore("REFEKTA_TEST")->clear();
    }

    void bind_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("right password") << "jnovak" << "heslo1" << true;
        QTest::newRow("second person") << "pdvorak" << "heslo2" << true;
        // This password exists in the directory but belongs to the other person.
        QTest::newRow("wrong password") << "jnovak" << "heslo2" << false;
        QTest::newRow("empty password") << "jnovak" << "" << false;
        QTest::newRow("unknown person") << "nikdo" << "heslo1" << false;
        // The domain before the backslash is compared with m_settings.domain without regard to
        // case. Another domain is refused even when name and password are right.
        QTest::newRow("directory's domain") << "EXAMPLE\\jnovak" << "heslo1" << true;
        QTest::newRow("domain in other case") << "example\\jnovak" << "heslo1" << true;
        QTest::newRow("foreign domain") << "JINA\\jnovak" << "heslo1" << false;
        // In a search filter * and parentheses have a meaning. Taken that way, "jnov*" would find
        // jnovak, and the password given here is his, so the name must be escaped before the
        // search.
        QTest::newRow("wildcard is a letter") << "jnov*" << "heslo1" << false;
        QTest::newRow("filter injection") << "jnovak)(uid=*" << "heslo1" << false;
        // None of the attributes seeded for the people holds a name with @, so the search finds
        // nobody.
        QTest::newRow("principal not found") << "jnovak@example.test" << "heslo1" << false;
    }
    void bind()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        QCOMPARE(CheckWindowsCredentials(user, password), accepted);
    }

    void emptyPasswordNeverBinds()
    {
        // Straight at the checker: the directory would take an empty password as an anonymous bind.
        TLdapCredentialChecker checker(m_settings);
        QVERIFY(!checker.check({"jnovak", "", false, ""}));
        // The same request with the password passes, which shows that the empty password alone
        // caused the refusal above.
        QVERIFY(checker.check({"jnovak", "", false, "heslo1"}));
    }

    void principalAttribute()
    {
        // Changed on a copy, because the other tests share m_settings.
        TDirectoryLogonSettings s = m_settings;
        // The seeded people have a cn, so it can serve as the principal attribute. The true in the
        // requests below marks the name as a principal, to be looked up there instead of by uid.
        s.principalAttribute = "cn";
        TLdapCredentialChecker checker(s);
        QVERIFY(checker.check({"Jan Novák", "", true, "heslo1"}));
        QVERIFY(!checker.check({"Jan Novák", "", true, "heslo2"}));
    }

    void startTlsRequired()
    {
        // The test directory offers no TLS: where it is demanded the password is never sent.
        TDirectoryLogonSettings s = m_settings;
        s.startTls = "always";
        TLdapCredentialChecker checker(s);
        QVERIFY(!checker.check({"jnovak", "", false, "heslo1"}));
        // The name and password are right, so the error text is what proves that the check stopped
        // at the TLS step.
        QVERIFY(checker.lastError().startsWith("StartTLS"));
    }

    void unreachableDirectory()
    {
        TDirectoryLogonSettings s = m_settings;
        QTcpServer probe;
        // Listening without a port number lets the system pick a free one. After the close a
        // connection to it is refused.
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        s.serverUrl = QString("ldap://127.0.0.1:%1").arg(probe.serverPort());
        probe.close(); // nothing listens there now
        TLdapCredentialChecker checker(s);
        QVERIFY(!checker.check({"jnovak", "", false, "heslo1"}));
        // An empty URL must also end in a plain refusal and not in an exception.
        s.serverUrl.clear();
        QVERIFY(!TLdapCredentialChecker(s).check({"jnovak", "", false, "heslo1"}));
    }

    void pamRefusals()
    {
        TDirectoryLogonSettings s;
        s.method = "pam";
        s.domain = "EXAMPLE";
        auto checker = CreateCredentialChecker(s);
        // The method text picks the class; the cast gives null if another checker was made.
        QVERIFY(dynamic_cast<TPamCredentialChecker*>(checker.get()));
        // The first request has no password and the second names a domain other than the one in
        // the settings.
        QVERIFY(!checker->check({"root", "", false, ""}));
        QVERIFY(!checker->check({"root", "JINA", false, "x"}));
    }
};

QTEST_GUILESS_MAIN(TestLdapCredentials)
#include "tst_ldapcredentials.moc"
