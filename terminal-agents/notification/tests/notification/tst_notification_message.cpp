// Notification messages as key tables: what each header key and each key of
// the canteen event carries, which defaults leave a key out, and the copies.
#include "terminal-agents/notification/NM_CanteenEvent.h"
#include "terminal-agents/notification/NotificationMessage.h"
#include "terminal-agents/notification/tests/FakeNotificationServer.h"

#include "foundation/DateTimeValue.h"

#include <QtTest>

using notificationtest::dumpContainer;

// Checks a message through its key table as text, so a key that should have been left out fails a
// test just as a wrong value does. The expected texts list the keys in code order: capitals first,
// then the underscore of the header keys, then small letters, with a child container as name{...}.
class NotificationMessageTest : public QObject {
    Q_OBJECT

private slots:
    void headerKeys();
    void canteenEventOfASuccessfulDispense();
    void canteenEventDefaults();
    void copies();
};

// Goes through the header twice: a message built by the constructor with a type alone, then an
// empty one filled and emptied again by the setters.
void NotificationMessageTest::headerKeys()
{
    TNotificationMessage simple(QStringLiteral("PING"), QString());
    // The empty filter tokens given to the constructor and the simple kind leave no key behind, so
    // the type stands alone.
    QCOMPARE(dumpContainer(&simple), QStringLiteral("_MessageType=PING"));
    // Setting a default where the key is absent must not create it; the dump below has to stay as
    // it was.
    simple.setSenderType(QString());
    simple.setSenderID(QString());
    simple.setKind(nmkSimple);
    QCOMPARE(dumpContainer(&simple), QStringLiteral("_MessageType=PING"));
    QCOMPARE(simple.kind(), nmkSimple);
    QCOMPARE(simple.filterTokens(), QString());

    TNotificationMessage m;
    QCOMPARE(dumpContainer(&m), QString());
    m.setKind(nmkAnswer);
    m.setSenderType(QStringLiteral("ZELT_ON_LINE"));
    m.setSenderID(QStringLiteral("C17"));
    m.setMessageType(QStringLiteral("CANTEEN_EVENT"));
    m.setFilterTokens(QStringLiteral("T1 T2"));
    // The setters ran in another order than the keys are listed here, and the kind is stored as a
    // number: nmkAnswer gives _Kind=2.
    QCOMPARE(dumpContainer(&m),
        QStringLiteral("_FilterTokens=T1 T2,_Kind=2,_MessageType=CANTEEN_EVENT,"
                       "_SenderID=C17,_SenderType=ZELT_ON_LINE"));
    QCOMPARE(m.kind(), nmkAnswer);
    QCOMPARE(m.senderType(), QStringLiteral("ZELT_ON_LINE"));
    QCOMPARE(m.senderID(), QStringLiteral("C17"));
    QCOMPARE(m.messageType(), QStringLiteral("CANTEEN_EVENT"));
    QCOMPARE(m.filterTokens(), QStringLiteral("T1 T2"));
    // back to the defaults: every key goes
    m.setKind(nmkSimple);
    // Together with the kind above, these calls have to remove keys that exist, which differs from
    // the first half, where there was nothing to remove.
    m.setSenderType(QString());
    m.setSenderID(QString());
    m.setMessageType(QString());
    m.setFilterTokens(QString());
    QCOMPARE(dumpContainer(&m), QString());
}

// Fills an event through all its setters, then reads it three ways: the key names, the plain
// container by key, and the event's own getters.
void NotificationMessageTest::canteenEventOfASuccessfulDispense()
{
    const TDateTime day = EncodeDate(2024, 3, 5);
    const TDateTime moment = EncodeDateTime(QDate(2024, 3, 5), QTime(12, 1));
    TNM_CanteenEvent e;
    e.setTerminalID(QStringLiteral("T1"));
    e.setKeyID(QStringLiteral("AC00000001"));
    // Zero is the default here and leaves no key, while for the menu type and count the default is
    // -1, so their 1 below is stored and a 0 would be too.
    e.setMenuItem(0);
    e.setMenuType(1);
    e.setMenuCount(1);
    e.setDay(day);
    e.setTimeStamp(moment);
    e.setOverrideSameMealType(0);
    e.setSuccessful(true);
    e.setRC(QStringLiteral("9201010001"));
    e.setOsobniCislo(QStringLiteral("401"));
    e.setDatumNastupu(EncodeDate(2020, 1, 1));
    e.setJmeno(QStringLiteral("Marie"));
    e.setPrijmeni(QStringLiteral("Malá"));
    e.setAppMenuType(QStringLiteral("OB"));
    e.setAppMenuItem(1);
    // Sixteen setters are called, three of them with a default, and the message type comes on top:
    // 16 - 3 + 1 = 14 names.
    QStringList keys;
    for (qint32 i = 0; i < e.currentCount(); ++i)
        keys << e.currentNames(i);
    // Sorting makes the comparison independent of the order in which the container keeps its keys;
    // _MessageType comes last because the underscore follows the capital letters.
    keys.sort();
    // no MenuItem (offer 0), no OverrideSameMealType (0), no Successful (true)
    QCOMPARE(keys,
        (QStringList { "AppMenuItem", "AppMenuType", "DatumNastupu", "Day", "Jmeno", "KeyID", "MenuCount", "MenuType",
            "OsobniCislo", "Prijmeni", "RC", "TerminalID", "Timestamp", "_MessageType" }));
    QCOMPARE(e.messageType(), QStringLiteral("CANTEEN_EVENT"));
    QCOMPARE(e.filterTokens(), QString());
    // a receiver reading the absent keys with their defaults
    const TGConfigurationContainer& plain = e;
    // The reader has to name the same default the setter drops. Asking for Successful with false
    // as the default would turn this successful dispense into a failed one.
    QCOMPARE(plain.currentGetBooleanDefault(QStringLiteral("Successful"), true), true);
    QCOMPARE(plain.currentGetIntegerDefault(QStringLiteral("OverrideSameMealType"), 0), 0);
    QCOMPARE(plain.currentGetIntegerDefault(QStringLiteral("MenuItem"), 0), 0);
    QCOMPARE(plain.currentGetString(QStringLiteral("Prijmeni")), QStringLiteral("Malá"));
    // The time has to come back exactly equal, with its 12:01 and not just the day.
    QCOMPARE(plain.currentGetDateTime(QStringLiteral("Timestamp")), moment);
    QCOMPARE(e.successful(), true);
    QCOMPARE(e.overrideSameMealType(), 0);
    QCOMPARE(e.menuItem(), 0);
    QCOMPARE(e.timeStamp(), moment);
    QCOMPARE(e.day(), day);
}

// Runs one table of cases over all the event's keys, so a new key needs just a new row with its
// value, its default and its text.
void NotificationMessageTest::canteenEventDefaults()
{
    // Each key: set to a value, then back to its default (the key goes).
    struct Case {
        const char* key;
        std::function<void(TNM_CanteenEvent&, bool)> set; // true: the value, false: the default
        // The expected key=value text, or null for the three dates, where only the presence of the
        // key is checked.
        const char* dumped;
    };
    const TDateTime d = EncodeDate(2024, 3, 5);
    // The flag picks value or default, not the value itself: Successful is turned round, since
    // true is its default and false is what gets stored. MenuType, MenuCount and AppMenuItem use 0
    // as their value, to show that zero is kept where the default is -1.
    const std::vector<Case> cases {
        { "TerminalID", [](TNM_CanteenEvent& e, bool v) { e.setTerminalID(v ? "T9" : ""); }, "TerminalID=T9" },
        { "KeyID", [](TNM_CanteenEvent& e, bool v) { e.setKeyID(v ? "AB" : ""); }, "KeyID=AB" },
        { "MenuItem", [](TNM_CanteenEvent& e, bool v) { e.setMenuItem(v ? 3 : 0); }, "MenuItem=3" },
        { "MenuType", [](TNM_CanteenEvent& e, bool v) { e.setMenuType(v ? 0 : -1); }, "MenuType=0" },
        { "MenuCount", [](TNM_CanteenEvent& e, bool v) { e.setMenuCount(v ? 0 : -1); }, "MenuCount=0" },
        { "Day", [d](TNM_CanteenEvent& e, bool v) { e.setDay(v ? d : 0); }, nullptr },
        { "Timestamp", [d](TNM_CanteenEvent& e, bool v) { e.setTimeStamp(v ? d : 0); }, nullptr },
        { "OverrideSameMealType", [](TNM_CanteenEvent& e, bool v) { e.setOverrideSameMealType(v ? 1 : 0); },
            "OverrideSameMealType=1" },
        { "Successful", [](TNM_CanteenEvent& e, bool v) { e.setSuccessful(!v); }, "Successful=false" },
        { "RC", [](TNM_CanteenEvent& e, bool v) { e.setRC(v ? "1" : ""); }, "RC=1" },
        { "OsobniCislo", [](TNM_CanteenEvent& e, bool v) { e.setOsobniCislo(v ? "2" : ""); }, "OsobniCislo=2" },
        { "DatumNastupu", [d](TNM_CanteenEvent& e, bool v) { e.setDatumNastupu(v ? d : 0); }, nullptr },
        { "Jmeno", [](TNM_CanteenEvent& e, bool v) { e.setJmeno(v ? "J" : ""); }, "Jmeno=J" },
        { "Prijmeni", [](TNM_CanteenEvent& e, bool v) { e.setPrijmeni(v ? "P" : ""); }, "Prijmeni=P" },
        { "AppMenuType", [](TNM_CanteenEvent& e, bool v) { e.setAppMenuType(v ? "OB" : ""); }, "AppMenuType=OB" },
        { "AppMenuItem", [](TNM_CanteenEvent& e, bool v) { e.setAppMenuItem(v ? 0 : -1); }, "AppMenuItem=0" },
    };
    TNM_CanteenEvent fresh;
    // A new event already carries its type; the getters below supply the defaults for the absent
    // keys.
    QCOMPARE(dumpContainer(&fresh), QStringLiteral("_MessageType=CANTEEN_EVENT"));
    QCOMPARE(fresh.menuType(), -1);
    QCOMPARE(fresh.menuCount(), -1);
    QCOMPARE(fresh.appMenuItem(), -1);
    QCOMPARE(fresh.successful(), true);
    QCOMPARE(fresh.datumNastupu(), TDateTime(0));
    for (const Case& c : cases) {
        // A new event for each row keeps the keys of earlier rows out of the dump.
        TNM_CanteenEvent e;
        c.set(e, true);
        // The key is passed as the failure message, since the line number alone would not tell
        // which row failed.
        QVERIFY2(e.currentFindElement(QString::fromLatin1(c.key)), c.key);
        // For the MenuItem row the whole text is MenuItem=3,_MessageType=CANTEEN_EVENT, which also
        // shows that the setter touched no other key.
        if (c.dumped)
            QCOMPARE(dumpContainer(&e), QStringLiteral("%1,_MessageType=CANTEEN_EVENT").arg(c.dumped));
        // The key exists at this point, so the setter has to delete it; merely skipping the write
        // would leave the old value.
        c.set(e, false);
        QVERIFY2(!e.currentFindElement(QString::fromLatin1(c.key)), c.key);
    }
}

// Checks load, assign, loadFromCCF and clone for the same two things: the whole content arrives,
// and nothing is left of what the target held.
void NotificationMessageTest::copies()
{
    auto source = TGConfigurationContainer::Create();
    source->currentSetString(QStringLiteral("_MessageType"), QStringLiteral("X"), true);
    source->currentSetInteger(QStringLiteral("n"), 7, true);
    // This pointer leads into source, so a later change through it shows whether the loaded
    // message shares the child.
    TGConfigurationContainer* sub = NeedChildContainer(source.get(), QStringLiteral("sub"));
    sub->currentSetString(QStringLiteral("inner"), QStringLiteral("v"), true);
    const QString dumped = QStringLiteral("_MessageType=X,n=7,sub{inner=v}");

    auto loaded = TNotificationMessage::load(source.get());
    QCOMPARE(dumpContainer(loaded.get()), dumped);
    QCOMPARE(loaded->messageType(), QStringLiteral("X"));
    // a copy, not the same children
    sub->currentSetString(QStringLiteral("inner"), QStringLiteral("changed"), true);
    QCOMPARE(dumpContainer(loaded.get()), dumped);

    // assign and loadFromCCF replace what was there
    TNotificationMessage target(QStringLiteral("OLD"), QStringLiteral("tok"));
    // A merge instead of a replacement would leave this key in the dump, along with the tok filter
    // tokens from the constructor.
    target.currentSetInteger(QStringLiteral("gone"), 1, true);
    target.assign(loaded.get());
    QCOMPARE(dumpContainer(&target), dumped);
    TNotificationMessage other;
    other.currentSetInteger(QStringLiteral("gone"), 1, true);
    other.loadFromCCF(loaded.get());
    QCOMPARE(dumpContainer(&other), dumped);

    // clone: a plain message with a copy
    TNM_CanteenEvent event;
    event.setKeyID(QStringLiteral("K1"));
    NeedChildContainer(&event, QStringLiteral("extra"))->currentSetBoolean(QStringLiteral("b"), true, true);
    // The clone keeps the keys and the child but not the event class, so its event values are read
    // by key name, as done below.
    std::unique_ptr<TNotificationMessage> clone = event.clone();
    QCOMPARE(dumpContainer(clone.get()), QStringLiteral("KeyID=K1,_MessageType=CANTEEN_EVENT,extra{b=true}"));
    QVERIFY(!dynamic_cast<TNM_CanteenEvent*>(clone.get()));
    // Changing the original after cloning shows that the clone has its own values: it still says
    // K1.
    event.setKeyID(QStringLiteral("K2"));
    QCOMPARE(clone->currentGetString(QStringLiteral("KeyID")), QStringLiteral("K1"));
}

// Runs the tests with a core application and no GUI. The moc file is included below because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(NotificationMessageTest)
#include "tst_notification_message.moc"
