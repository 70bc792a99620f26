#include "domain/persons/tests/personform/PersonFormFixture.h"

#include "client/core/RefektaPeriod.h"
#include "foundation/Exceptions.h"
#include "frame/LookBrws.h"
#include "terminals/TerminalDriverInterface.h"
#include "terminals/tests/driver_binding/KeySender.h"
#include "terminals/ui/F_ManualniOperace.h"
#include "terminals/ui/TerminalClasses.h"

#include <QAction>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>

using namespace personformtest;

namespace {

quint16 freePort()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

const QString kNoTerminal = QStringLiteral(
    "V nastavení aplikace není nastaven terminál ze kterého se bude číst kód ID média!\r\nTerminál je možno nastavit "
    "ve formuláři nastavení aplikace na záložce: Načítání ID média.")
                                .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
const QString kNobody = QStringLiteral("Chyba - karta není přiřazena žádné osobě!");
const QString kNoDiner = QStringLiteral("Není zadána osoba!");

// A month of 2024 as the user's current period.
class MonthPeriod : public IRefektaPeriod {
public:
    explicit MonthPeriod(int month)
        : m_first(2024, month, 1)
    {
    }
    void setConnection(TADOConnection*) override { }
    void loadCurrentUserDefaultPeriod() override { }
    bool loaded() const override { return true; }
    TDateTime firstDay() const override { return EncodeDateTime(m_first); }
    TDateTime lastDay() const override { return EncodeDateTime(m_first.addMonths(1).addDays(-1)); }
    QString description() const override { return m_first.toString(QStringLiteral("MM/yyyy")); }
    bool isClosed() const override { return false; }
    void setIsClosed(bool) override { }
    QString firstDaySQLConst() const override { return DB_DateTimeToSQLConst(cdtSQLite, false, firstDay()); }
    QString lastDaySQLConst() const override { return DB_DateTimeToSQLConst(cdtSQLite, false, lastDay()); }
    bool selectPeriod(bool) override { return false; }

private:
    QDate m_first;
};

// A descendant of the tests: its operation takes the chosen employment, or
// refuses without one or when told to.
class TTestOperace : public TManualniOperaceForm {
public:
    TTestOperace(QWidget* owner, const TManualniOperacePresets& p)
        : TManualniOperaceForm(owner, p.RC, p.OsobniCislo, p.DatumNastupu)
    {
        A_OK = addOperationAction("A_OK", QStringLiteral("OK"), QString(), QKeySequence(Qt::Key_F12), true);
        A_Dalsi = addOperationAction("A_Dalsi", QStringLiteral("Další"), QString(), QKeySequence(Qt::Key_F11), false);
    }
    using TManualniOperaceForm::FormHide;
    using TManualniOperaceForm::ZmenaDne;
    QAction* A_OK = nullptr;
    QAction* A_Dalsi = nullptr;
    QStringList done;
    QString refuse;

protected:
    void ProvedOperaci() override
    {
        QString RC, OC;
        TDateTime entry = 0;
        if (!zvolenyZamestnanec(RC, OC, entry))
            throw Exception(kNoDiner);
        if (!refuse.isEmpty())
            throw Exception(refuse);
        done << QStringLiteral("%1/%2/%3").arg(RC, OC, DateOf(entry).toString(Qt::ISODate));
    }
};

QString employment(const TEmployment& e)
{
    return QStringLiteral("%1/%2/%3").arg(e.RC, e.OsobniCislo, e.DatumNastupu.toString(Qt::ISODate));
}

QString keyOf(const TEmployment& e)
{
    return ZamestnanecKey(e.RC, e.OsobniCislo, t(e.DatumNastupu));
}

// Every right, with row restrictions by table.
class RestrictedSecurity : public FakeSecurity {
public:
    using FakeSecurity::FakeSecurity;
    QMap<QString, QString> restrictions;
    QString getTableRestrictionFilter(const QString& t) const override { return restrictions.value(t); }
};

struct Manual : Program {
    Manual()
    {
        TTerminalDriverInterface::setDriverFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/drivers"));
        InstallTerminalDriverBinding();
    }
    ~Manual()
    {
        SetTerminalDriverBindingFactory(nullptr);
        TTerminalDriverInterface::setDriverFolder(QString());
    }
    bool open()
    {
        if (!Program::open())
            return false;
        module->period = std::make_unique<MonthPeriod>(2);
        TSecurity& old = *module->security;
        auto restricted = std::make_unique<RestrictedSecurity>(old.connection, old.structure, old.userSettingCCF);
        restricted->userName = QStringLiteral("EVA");
        security = restricted.get();
        restrictedSecurity = restricted.get();
        module->security = std::move(restricted);
        return true;
    }
    void readingTerminal(quint16 keyPort, quint16 readyPort)
    {
        QString params = QStringLiteral("CallLog=%1\r\nKeyPort=%2\r\nReadyPort=%3\r\nTemplateSize=0")
                             .arg(dir.filePath(QStringLiteral("calls.log")))
                             .arg(keyPort)
                             .arg(readyPort);
        db->Execute(QStringLiteral("delete from Terminal where Kod = 'T9'"));
        canteen->insert(QStringLiteral("Terminal"),
            { { "Kod", QStringLiteral("T9") }, { "Popis", QStringLiteral("Čtečka") },
                { "Driver", QStringLiteral("Scripted_R") }, { "KodUrceni", 1 }, { "Parametry", params },
                { "generovatMaxDnuDopredu", 5 } });
        module->settings->setkodTerminaluProNacitaniKoduIDMedia(QStringLiteral("T9"));
    }
    QString callLog() const
    {
        QFile f(dir.filePath(QStringLiteral("calls.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The card read at the reading terminal, then the action.
    void readCard(TTestOperace& f, const QByteArray& code)
    {
        const quint16 port = freePort();
        KeySender sender(port, code);
        readingTerminal(port, sender.readyPort());
        sender.start();
        f.A_VyhledatPodleNacteneKarty->trigger();
    }
    std::unique_ptr<TTestOperace> form(const TManualniOperacePresets& presets = {})
    {
        auto f = std::make_unique<TTestOperace>(nullptr, presets);
        f->show();
        QCoreApplication::sendPostedEvents();
        return f;
    }
    QStringList column(TADOQuery& q, const QString& name)
    {
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out << q.FieldByName(name).AsString();
        return out;
    }
    QTemporaryDir dir;
    RestrictedSecurity* restrictedSecurity = nullptr;
};

TManualniOperacePresets presetOf(const TEmployment& e)
{
    TManualniOperacePresets p;
    p.RC = e.RC;
    p.OsobniCislo = e.OsobniCislo;
    p.DatumNastupu = t(e.DatumNastupu);
    return p;
}

} // namespace

class TestManualBase : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { FrameClassRegistry().clear(); }

    // -------------------------------------------------------------- the lists

    void statementJoins_data()
    {
        QTest::addColumn<int>("db");
        QTest::addColumn<QString>("op");
        QTest::newRow("Access") << int(cdtAccess) << "+";
        QTest::newRow("SQL Server") << int(cdtMSSQL) << "+";
        QTest::newRow("Sybase") << int(cdtSybaseASA) << "+";
        QTest::newRow("Firebird") << int(cdtFirebird) << "||";
        QTest::newRow("Oracle") << int(cdtOracle) << "||";
        QTest::newRow("SQLite") << int(cdtSQLite) << "||";
    }
    void statementJoins()
    {
        QFETCH(int, db);
        QFETCH(QString, op);
        const QString sql
            = SeznamOsobSQL(TConnectedDatabaseType(db), EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 31), {});
        QVERIFY2(sql.contains(QStringLiteral("Osoba.Prijmeni %1 ' ' %1 Osoba.Jmeno AS Prijmeni_Jmeno").arg(op)),
            qPrintable(sql));
        QVERIFY(!sql.contains(QStringLiteral("ORDER BY")));
    }

    void sameRowsOnEachEngine_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<int>("db");
        QTest::newRow("SQLite") << int(Engine::SQLite) << int(cdtSQLite);
        QTest::newRow("Firebird") << int(Engine::Firebird) << int(cdtFirebird);
    }
    void sameRowsOnEachEngine()
    {
        QFETCH(int, engine);
        QFETCH(int, db);
        TCanteenFixture canteen { Engine(engine) };
        TADOConnection* c = canteen.createOrSkip(__FILE__, __LINE__);
        if (!c)
            return;
        TADOQuery q;
        q.setConnection(c);
        q.SQL().setText(SeznamOsobSQL(TConnectedDatabaseType(db), EncodeDate(2024, 3, 10), EncodeDate(2024, 3, 10), {})
            + QStringLiteral("\nORDER BY PracovniPomer.OsobniCislo"));
        q.Open();
        QStringList rows;
        for (; !q.Eof(); q.Next())
            rows << QStringLiteral("%1/%2/%3/%4")
                        .arg(q.FieldByName(QStringLiteral("RC")).AsString(),
                            q.FieldByName(QStringLiteral("OsobniCislo")).AsString(),
                            DateOf(q.FieldByName(QStringLiteral("DatumNastupu")).AsDateTime()).toString(Qt::ISODate),
                            q.FieldByName(QStringLiteral("Prijmeni_Jmeno")).AsString().trimmed());
        QCOMPARE(rows,
            (QStringList { "7001011111/101/2020-01-01/Adámek Adam", "7502022222/102/2021-05-01/Bártová Bára",
                "8004044444/105/2024-01-01/Dvořáková Dana" }));
    }

    void listedOnTheDay()
    {
        Manual p;
        if (!p.open())
            return;
        // A membership that ends the day before the day.
        p.canteen->membership(kNew, 8, QStringLiteral("J1"), kNew.DatumNastupu, QDate(2024, 3, 9));
        TADOQuery byName(QStringLiteral("QL_Osoby")), byNumber(QStringLiteral("QL_Osoba_osc"));
        byName.setConnection(&p.c());
        byNumber.setConnection(&p.c());
        TManualniOperaceForm::NactiSeznamOsob(byName, byNumber, EncodeDate(2024, 3, 10));
        QStringList numbers = p.column(byNumber, QStringLiteral("osobniCislo"));
        QCOMPARE(numbers, (QStringList { "101", "102", "105" }));
        TManualniOperaceForm::NactiSeznamOsob(byName, byNumber, EncodeDate(2024, 3, 9));
        QVERIFY(p.column(byNumber, QStringLiteral("osobniCislo")).contains(QStringLiteral("990")));
        // An employment beginning after the day.
        TManualniOperaceForm::NactiSeznamOsob(byName, byNumber, EncodeDate(2023, 12, 15));
        QCOMPARE(p.column(byNumber, QStringLiteral("osobniCislo")), (QStringList { "101", "102", "103", "990" }));
        // Ended in mid-period: listed for the period, missing after its end.
        TManualniOperaceForm::NactiSeznamOsob(byName, byNumber, 0);
        QVERIFY(p.column(byNumber, QStringLiteral("osobniCislo")).contains(QStringLiteral("103")));
        TManualniOperaceForm::NactiSeznamOsob(byName, byNumber, EncodeDate(2024, 2, 20));
        QVERIFY(!p.column(byNumber, QStringLiteral("osobniCislo")).contains(QStringLiteral("103")));
        // The orders: by surname, first name, title; by personal number first.
        QStringList names = p.column(byName, QStringLiteral("prijmeni_jmeno"));
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(names, sorted);
        numbers = p.column(byNumber, QStringLiteral("osobniCislo"));
        sorted = numbers;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(numbers, sorted);
    }

    void restrictionsNarrowBoth_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("restriction");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("PracovniPomer") << "PracovniPomer"
                                       << "PracovniPomer.OsobniCislo <> '102'" << QStringList { "101", "103", "105" };
        QTest::newRow("Osoba") << "Osoba"
                               << "Osoba.Prijmeni <> 'Adámek'" << QStringList { "102", "103", "105" };
        QTest::newRow("access groups") << "PristupovaSkupinaOsob"
                                       << "PristupovaSkupinaOsob.Kod = 'A'" << QStringList { "103", "105" };
    }
    void restrictionsNarrowBoth()
    {
        QFETCH(QString, table);
        QFETCH(QString, restriction);
        QFETCH(QStringList, listed);
        Manual p;
        if (!p.open())
            return;
        for (const char* group : { "A", "B" })
            p.canteen->insert(QStringLiteral("PristupovaSkupinaOsob"),
                { { "Kod", QString::fromLatin1(group) }, { "Popis", QString() } });
        auto member = [&](const char* group, const TEmployment& e) {
            p.canteen->insert(QStringLiteral("PrirazeniOsobDoPristSkup"),
                { { "Kod", QString::fromLatin1(group) }, { "RC", e.RC }, { "OsobniCislo", e.OsobniCislo },
                    { "DatumNastupu", e.DatumNastupu }, { "PlatnostOd", QDate(2020, 1, 1) } });
        };
        member("A", kEnded);
        member("A", kSecondNew);
        member("B", kPrepaid);
        p.restrictedSecurity->restrictions.insert(table, restriction);
        std::unique_ptr<TTestOperace> f = p.form();
        QStringList byName = p.column(*f->QL_Osoby, QStringLiteral("osobniCislo"));
        byName.sort();
        QCOMPARE(byName, listed);
        QCOMPARE(p.column(*f->QL_Osoba_osc, QStringLiteral("osobniCislo")), listed);
    }

    // ---------------------------------------------------------------- the key

    void keysApart()
    {
        QVERIFY(ZamestnanecKey(QStringLiteral("80"), QStringLiteral("12"), 0)
            != ZamestnanecKey(QStringLiteral("801"), QStringLiteral("2"), 0));
        QVERIFY(ZamestnanecKey(QStringLiteral("1"), QStringLiteral("7"), EncodeDate(2024, 1, 1))
            != ZamestnanecKey(QStringLiteral("1"), QStringLiteral("7"), EncodeDate(2024, 3, 1)));
        // The time of day is not part of the key.
        QCOMPARE(ZamestnanecKey(QStringLiteral("1"), QStringLiteral("7"), EncodeDate(2024, 1, 1) + 0.5),
            ZamestnanecKey(QStringLiteral("1"), QStringLiteral("7"), EncodeDate(2024, 1, 1)));
    }

    void twoEmploymentsOfOneNumber()
    {
        Manual p;
        if (!p.open())
            return;
        const TEmployment first { QStringLiteral("8505055555"), QStringLiteral("200"), QDate(2024, 1, 1) };
        const TEmployment second { first.RC, first.OsobniCislo, QDate(2024, 3, 1) };
        p.canteen->person(first.RC, QStringLiteral("Dvojí"), QStringLiteral("Petr"));
        p.canteen->employment(first, QDate(2024, 2, 29));
        p.canteen->employment(second);
        p.canteen->membership(first, 8, QStringLiteral("J1"), first.DatumNastupu);
        p.canteen->membership(second, 8, QStringLiteral("J1"), second.DatumNastupu);
        // Over February and March: two rows, two keys.
        {
            TADOQuery both;
            both.setConnection(&p.c());
            both.SQL().setText(SeznamOsobSQL(p.module->getDatabaseType(), EncodeDate(2024, 2, 1),
                EncodeDate(2024, 3, 31), { QStringLiteral("Osoba.RC = '8505055555'") }));
            both.Open();
            QCOMPARE(both.RecordCount(), 2);
            QVERIFY(keyOf(first) != keyOf(second));
        }
        std::unique_ptr<TTestOperace> f = p.form();
        // Chosen by name, then by number: the descendant gets the entry 1.3.
        f->ZmenaDne(EncodeDate(2024, 3, 10));
        f->DBLCB_Osoba->setKeyValue(keyOf(second));
        f->DBLCB_OsobaClick();
        QCOMPARE(f->DBLCB_Osoba_osc->KeyValue().toString(), keyOf(second));
        f->A_Dalsi->trigger();
        f->DBLCB_Osoba_osc->setKeyValue(QVariant());
        f->DBLCB_Osoba_oscClick();
        QVERIFY(f->DBLCB_Osoba->KeyValue().isNull());
        f->DBLCB_Osoba_osc->setKeyValue(keyOf(second));
        f->DBLCB_Osoba_oscClick();
        QCOMPARE(f->DBLCB_Osoba->KeyValue().toString(), keyOf(second));
        f->A_Dalsi->trigger();
        QCOMPARE(f->done, (QStringList { employment(second), employment(second) }));
        QVERIFY(f->isVisible());
        // A preset of the second is located in March.
        f.reset();
        p.module->period = std::make_unique<MonthPeriod>(3);
        std::unique_ptr<TTestOperace> g = p.form(presetOf(second));
        QCOMPARE(g->zvolenyKlic().toString(), keyOf(second));
        g->ZmenaDne(EncodeDate(2024, 3, 10));
        QCOMPARE(g->DBLCB_Osoba_osc->KeyValue().toString(), keyOf(second));
        g->A_Dalsi->trigger();
        QCOMPARE(g->done, QStringList { employment(second) });
    }

    // ------------------------------------------------------------- the presets

    void presetsAndDayChanges()
    {
        Manual p;
        if (!p.open())
            return;
        {
            std::unique_ptr<TTestOperace> f = p.form();
            QVERIFY(f->DBLCB_Osoba->KeyValue().isNull());
            QVERIFY(f->DBLCB_Osoba_osc->KeyValue().isNull());
            f->A_OK->trigger();
            QCOMPARE(p.messageTexts(), QStringList { kNoDiner });
            QVERIFY(f->isVisible());
        }
        {
            // Not listed: kNew has no canteen membership.
            std::unique_ptr<TTestOperace> f = p.form(presetOf(kNew));
            QVERIFY(f->DBLCB_Osoba->KeyValue().isNull());
            QVERIFY(f->DBLCB_Osoba_osc->KeyValue().isNull());
        }
        {
            std::unique_ptr<TTestOperace> f = p.form(presetOf(kBilled));
            QCOMPARE(f->DBLCB_Osoba_osc->KeyValue().toString(), keyOf(kBilled));
            // Kept through a day change, not the list's first row.
            f->ZmenaDne(EncodeDate(2024, 3, 10));
            f->QL_Osoby->First();
            f->A_Dalsi->trigger();
            QCOMPARE(f->done, QStringList { employment(kBilled) });
        }
        {
            std::unique_ptr<TTestOperace> f = p.form(presetOf(kEnded));
            QCOMPARE(f->zvolenyKlic().toString(), keyOf(kEnded));
            // No longer listed after its end.
            f->ZmenaDne(EncodeDate(2024, 2, 20));
            QVERIFY(f->DBLCB_Osoba->KeyValue().isNull());
            QVERIFY(f->DBLCB_Osoba_osc->KeyValue().isNull());
        }
    }

    // --------------------------------------------------------------- the card

    void card()
    {
        Manual p;
        if (!p.open())
            return;
        p.card(QStringLiteral("K1"));
        p.card(QStringLiteral("K2"));
        p.card(QStringLiteral("K3"));
        p.assignment(kBilled, QStringLiteral("K1"), QDate(2024, 1, 1));
        p.assignment(kPrepaid, QStringLiteral("K3"), QDate(2024, 1, 1), QDate(2024, 6, 14));
        std::unique_ptr<TTestOperace> f = p.form();
        // Without a reading terminal.
        f->A_VyhledatPodleNacteneKarty->trigger();
        QCOMPARE(p.messageTexts(), QStringList { kNoTerminal });
        p.readCard(*f, QByteArrayLiteral("K1"));
        QCOMPARE(f->DBLCB_Osoba->KeyValue().toString(), keyOf(kBilled));
        QCOMPARE(f->DBLCB_Osoba_osc->KeyValue().toString(), keyOf(kBilled));
        // Read with 5000 ms and the waiting window.
        QVERIFY2(p.callLog().contains(QStringLiteral("readCurrentKeyID(5000|true)")), qPrintable(p.callLog()));
        // Nobody's card, and one returned yesterday.
        p.readCard(*f, QByteArrayLiteral("K2"));
        p.readCard(*f, QByteArrayLiteral("K3"));
        QCOMPARE(p.messageTexts(), (QStringList { kNoTerminal, kNobody, kNobody }));
        QCOMPARE(f->DBLCB_Osoba->KeyValue().toString(), keyOf(kBilled));
        QVERIFY(f->isVisible());
        // The card of an employment not listed changes nothing.
        p.card(QStringLiteral("K4"));
        p.assignment(kNew, QStringLiteral("K4"), QDate(2024, 1, 1));
        p.readCard(*f, QByteArrayLiteral("K4"));
        QCOMPARE(f->DBLCB_Osoba->KeyValue().toString(), keyOf(kBilled));
        QCOMPARE(p.messageTexts().size(), 3);
        // The second code finds its holder with Boolean 16 on.
        p.canteen->insert(QStringLiteral("Karta"),
            { { "Kod", QStringLiteral("K5") }, { "Kod2", QStringLiteral("Z5") },
                { "ID", p.canteen->nextId(QStringLiteral("Karta"), QStringLiteral("ID")) },
                { "OznaceniMedia", QStringLiteral("Karta K5") }, { "Blokovana", 0 } });
        p.assignment(kPrepaid, QStringLiteral("K5"), QDate(2024, 1, 1));
        p.readCard(*f, QByteArrayLiteral("Z5"));
        QCOMPARE(p.messageTexts().size(), 4);
        QCOMPARE(p.messageTexts().last(), kNobody);
        p.module->settings->setBoolean(16, true);
        p.readCard(*f, QByteArrayLiteral("Z5"));
        QCOMPARE(p.messageTexts().size(), 4);
        QCOMPARE(f->DBLCB_Osoba->KeyValue().toString(), keyOf(kPrepaid));
        QCOMPARE(f->DBLCB_Osoba_osc->KeyValue().toString(), keyOf(kPrepaid));
    }

    // ------------------------------------------------------------- the look-up

    void lookUp()
    {
        Manual p;
        if (!p.open())
            return;
        std::unique_ptr<TTestOperace> f = p.form(presetOf(kBilled));
        QString title, standsOn;
        auto answer = [&](const TEmployment* moveTo, int result) {
            p.dialogs->answerDialog([&, moveTo, result](QDialog* d) {
                auto* b = qobject_cast<TLookUpClientServerBrowser*>(d);
                if (!b)
                    return int(mrCancel);
                title = b->windowTitle();
                TCustomADODataSet* ds = b->mainDataSet();
                standsOn = ds->FieldByName(QStringLiteral("osobniCislo")).AsString();
                if (moveTo)
                    ds->Locate(QStringLiteral("osobniCislo"), moveTo->OsobniCislo);
                if (result == mrOk)
                    b->A_OK->trigger();
                return result;
            });
        };
        // Storno changes nothing.
        answer(&kPrepaid, mrCancel);
        f->L_OsobaClick();
        QCOMPARE(title, QStringLiteral("Výběr osoby"));
        QCOMPARE(standsOn, kBilled.OsobniCislo);
        QCOMPARE(f->DBLCB_Osoba->KeyValue().toString(), keyOf(kBilled));
        // OK on the same row changes nothing; on another row sets both.
        answer(nullptr, mrOk);
        f->L_OsobaClick();
        QCOMPARE(f->DBLCB_Osoba_osc->KeyValue().toString(), keyOf(kBilled));
        answer(&kPrepaid, mrOk);
        f->L_OsobaClick();
        QCOMPARE(standsOn, kBilled.OsobniCislo);
        QCOMPARE(f->DBLCB_Osoba->KeyValue().toString(), keyOf(kPrepaid));
        QCOMPARE(f->DBLCB_Osoba_osc->KeyValue().toString(), keyOf(kPrepaid));
        QVERIFY(f->QL_Osoby->Active());
        f->A_Dalsi->trigger();
        QCOMPARE(f->done, QStringList { employment(kPrepaid) });
        // Freed when showing it raises.
        QPointer<QDialog> shown;
        p.dialogs->answerDialog([&](QDialog* d) -> int {
            shown = d;
            throw Exception(QStringLiteral("Selhalo."));
        });
        QCOMPARE(failureOf([&] { f->L_OsobaClick(); }), QStringLiteral("Selhalo."));
        QVERIFY(shown.isNull());
        QCOMPARE(f->DBLCB_Osoba->KeyValue().toString(), keyOf(kPrepaid));
    }

    // ----------------------------------------------------------- the protocol

    void protocol()
    {
        Manual p;
        if (!p.open())
            return;
        {
            std::unique_ptr<TTestOperace> f = p.form(presetOf(kPrepaid));
            f->A_Dalsi->trigger();
            QVERIFY(f->isVisible());
            f->refuse = QStringLiteral("Nelze.");
            f->A_OK->trigger();
            QVERIFY(f->isVisible());
            QCOMPARE(p.messageTexts(), QStringList { QStringLiteral("Nelze.") });
            f->refuse.clear();
            f->A_OK->trigger();
            QVERIFY(!f->isVisible());
            QCOMPARE(f->result(), int(mrOk));
            QCOMPARE(f->done, (QStringList { employment(kPrepaid), employment(kPrepaid) }));
            QVERIFY(!f->QL_Osoby->Active());
            QVERIFY(!f->QL_Osoba_osc->Active());
        }
        {
            std::unique_ptr<TTestOperace> f = p.form(presetOf(kPrepaid));
            QCOMPARE(f->A_Cancel->shortcut(), QKeySequence(Qt::Key_Escape));
            QCOMPARE(f->A_OK->shortcut(), QKeySequence(Qt::Key_F12));
            QCOMPARE(f->A_Dalsi->shortcut(), QKeySequence(Qt::Key_F11));
            QCOMPARE(f->A_Cancel->text(), QStringLiteral("&Storno"));
            QVERIFY(f->B_VyhledatPodlenacteneKarty->focusPolicy() == Qt::ClickFocus);
            f->A_Cancel->trigger();
            QVERIFY(!f->isVisible());
            QCOMPARE(f->result(), int(mrCancel));
            QVERIFY(f->done.isEmpty());
        }
        {
            std::unique_ptr<TTestOperace> f = p.form(presetOf(kPrepaid));
            f->DBLCB_Osoba->showPopup();
            QVERIFY(f->DBLCB_Osoba->ListVisible());
            f->FormHide();
            QVERIFY(!f->DBLCB_Osoba->ListVisible());
            QVERIFY(!f->QL_Osoby->Active());
        }
    }

    // The dialog as a user sees it, where a folder for pictures is named.
    void screenshot()
    {
        const QString folder = qEnvironmentVariable("REFEKTA_SCREENSHOTS");
        if (folder.isEmpty())
            QSKIP("REFEKTA_SCREENSHOTS names no folder");
        Manual p;
        if (!p.open())
            return;
        std::unique_ptr<TTestOperace> f = p.form(presetOf(kBilled));
        f->HeaderPanel->setText(QStringLiteral("Zkušební operace"));
        f->resize(560, 200);
        QCoreApplication::processEvents();
        QVERIFY(f->grab().save(folder + QStringLiteral("/manual_base.png")));
        f->DBLCB_Osoba->showPopup();
        QCoreApplication::processEvents();
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->grab().save(folder + QStringLiteral("/manual_base_list.png"));
    }

    // ------------------------------------------------------------ the registry

    void registeredByName()
    {
        Manual p;
        if (!p.open())
            return;
        TManualniOperacePresets arrived;
        registerManualOperation(FrameClassRegistry(), QStringLiteral("TTestOperace"),
            [&](QWidget*, const TManualniOperacePresets& presets) {
                arrived = presets;
                return int(mrOk);
            });
        TModalEntry entry = FrameClassRegistry().modalEntry(QStringLiteral("TTestOperace"));
        QVERIFY(entry);
        QVariantMap args { { "Datum", QDateTime(QDate(2024, 3, 5), QTime(0, 0)) }, { "RC", kPrepaid.RC },
            { "OsobniCislo", kPrepaid.OsobniCislo }, { "DatumNastupu", QDateTime(kPrepaid.DatumNastupu, QTime(0, 0)) },
            { "TypDennihoJidla", QStringLiteral("OB") }, { "CisloNabidky", 2 } };
        QCOMPARE(entry(nullptr, nullptr, args).toInt(), int(mrOk));
        QCOMPARE(DateOf(arrived.Datum), QDate(2024, 3, 5));
        QCOMPARE(arrived.RC, kPrepaid.RC);
        QCOMPARE(arrived.OsobniCislo, kPrepaid.OsobniCislo);
        QCOMPARE(DateOf(arrived.DatumNastupu), kPrepaid.DatumNastupu);
        QCOMPARE(arrived.TypDennihoJidla, QStringLiteral("OB"));
        QCOMPARE(arrived.CisloNabidky, 2);
        QVariantMap empty;
        entry(nullptr, nullptr, empty);
        QCOMPARE(arrived.RC, QString());
        QCOMPARE(arrived.Datum, TDateTime(0));
    }
};

QTEST_MAIN(TestManualBase)
#include "tst_manualbase.moc"
