/*
 * Logs in a user whose stored rights hold read flags alone and checks that adding and removing
 * members is refused at both levels, by disabled actions and by exceptions from the methods behind
 * them. The rights are stored first and the login comes after, so the form is opened under them.
 */
#include "AccessGroupBrowserFixture.h"

#include "platform/ui/DialogService.h"

using namespace abtest;

// A user without the insert and delete rights on the members.
class TestAccessGroupMemberRights : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withoutRights()
    {
        BrowserEnv e(QStringLiteral("kral"), QStringLiteral("Heslo2"));
        if (!e.openWorld())
            return;
        // He reads everything the form shows and writes no members.
        TGContainerPtr rights = TGConfigurationContainer::Create();
        // The flag goes on the table and again on each field that getListOfDBFields returns for
        // it, so neither level lacks it.
        for (const char* table : { "PristupovaSkupinaOsob", "PrirazeniOsobDoPristSkup", "PracovniPomer", "Osoba" }) {
            TGConfigurationContainer* t = NeedChildContainer(rights.get(), QString::fromLatin1(table));
            t->currentSetBoolean(QStringLiteral("__READ__"), true, true);
            QStringList fields;
            e.module->structure->getListOfDBFields(QString::fromLatin1(table), fields, false);
            for (const QString& field : fields)
                NeedChildContainer(t, field)->currentSetBoolean(QStringLiteral("__READ__"), true, true);
        }
        e.storeRights(QStringLiteral("KRAL"), QStringLiteral("DBRightsCCF"), *rights);
        QVERIFY(e.login());
        TSForm_ClenovePristupoveSkupiny* f = e.members(QStringLiteral("A"));
        QVERIFY2(f, qPrintable(e.messageTexts().join(QLatin1Char('|'))));
        for (QAction* a : { f->A_MoveLeft, f->A_MoveAllLeft, f->A_MoveRight, f->A_MoveAllRight })
            QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
        // Called directly, past the disabled action, so the refusal has to come from the method
        // itself. Left deletes and right inserts, hence the two different texts.
        QCOMPARE(failureOf([&] { f->MoveSelectedRecordsLeft(); }),
            QStringLiteral("Na rušení záznamů v tabulce: \"PrirazeniOsobDoPristSkup\" nemáte právo!"));
        QCOMPARE(failureOf([&] { f->MoveAllRecordsRight(); }),
            QStringLiteral("Na vkládání nových záznamů do tabulky: \"PrirazeniOsobDoPristSkup\" nemáte právo!"));
        // Another count would mean that a refused call had still written.
        QCOMPARE(e.stored(QStringLiteral("A")).size(), 2);
    }
};

QTEST_MAIN(TestAccessGroupMemberRights)
#include "tst_access_group_member_rights.moc"
