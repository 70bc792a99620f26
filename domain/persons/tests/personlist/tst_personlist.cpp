#include "PersonListFixture.h"

#include "domain/persons/B_HierarchieOsob.h"
#include "domain/persons/B_HierarchieOsobRefekta.h"
#include "domain/persons/B_PrehledPracovnichPomeru.h"
#include "domain/persons/PersonListServices.h"
#include "domain/persons/PersonsClasses.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ui/GProgress.h"
#include "frame/AHierarchy.h"
#include "frame/ClassRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTreeWidget>

using namespace pltest;

Q_DECLARE_METATYPE(pltest::Engine)

namespace {

// The world of the lists, March 2026, today the 4th:
// 1001 active, in division A (type 2);       1002 ends 10 March, in B under A;
// 1003 ended 15 February;                    1004 has no working relation;
// 1005 active, but no employee kind (0);     1006 of person type 2, in A, with
//                                            a second relation ended in 2025;
// 1007 starts 20 March, in Z1 (type 3);      1008 ends on the 4th.
// Access group G1 holds 1001 and 1002. Media: 1001 K1 and K2 (primary), 1002
// K3 and K4 (neither primary).
struct Relation {
    const char* rc;
    const char* oc;
    QDate entry;
    QDate end;
    int kind;
};
const Relation kRelations[] = {
    { "1001", "1", QDate(2020, 1, 1), QDate(), 1 },
    { "1002", "2", QDate(2021, 1, 1), QDate(2026, 3, 10), 1 },
    { "1003", "3", QDate(2019, 1, 1), QDate(2026, 2, 15), 1 },
    { "1005", "5", QDate(2022, 1, 1), QDate(), 0 },
    { "1006", "6", QDate(2020, 6, 1), QDate(), 2 },
    { "1006", "6b", QDate(2015, 1, 1), QDate(2025, 6, 30), 2 },
    { "1007", "7", QDate(2026, 3, 20), QDate(), 1 },
    { "1008", "8", QDate(2018, 1, 1), QDate(2026, 3, 4), 1 },
};

QVariant day(const QDate& d)
{
    return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate));
}

void exec(TADOConnection& c, const QString& table, const QStringList& columns, const QVariantList& values)
{
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    c.Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
        values);
}

void seed(TADOConnection& c)
{
    for (const char* rc : { "1001", "1002", "1003", "1004", "1005", "1006", "1007", "1008" })
        exec(c, QStringLiteral("Osoba"), { "RC", "Jmeno", "Prijmeni" },
            { QString::fromLatin1(rc), QStringLiteral("J%1").arg(QString::fromLatin1(rc)),
                QStringLiteral("P%1").arg(QString::fromLatin1(rc)) });
    int id = 0;
    for (const Relation& r : kRelations)
        exec(c, QStringLiteral("PracovniPomer"), { "RC", "OsobniCislo", "DatumNastupu", "DatumUkonceni", "Zamestnanec", "ID" },
            { QString::fromLatin1(r.rc), QString::fromLatin1(r.oc), r.entry, day(r.end), r.kind, ++id });
    exec(c, QStringLiteral("S_TypOsoby"), { "kod", "popis" }, { 2, QStringLiteral("Brigádník") });
    exec(c, QStringLiteral("TypRozdeleni"), { "Kod", "Popis", "Aktivni" }, { 2, QStringLiteral("Středisko"), 1 });
    exec(c, QStringLiteral("TypRozdeleni"), { "Kod", "Popis", "Aktivni" }, { 3, QStringLiteral("Oddělení"), 1 });
    struct Division {
        int type;
        const char *code, *name;
        int parentType;
        const char* parent;
    };
    for (const Division& d : { Division { 2, "A", "Alfa", 0, nullptr }, Division { 2, "B", "Beta", 2, "A" },
             Division { 3, "Y2", "Ypsilon", 0, nullptr }, Division { 3, "Z1", "Alfa tři", 0, nullptr } })
        exec(c, QStringLiteral("Rozdeleni"), { "KodTypuRozdeleni", "Kod", "Popis", "DatumVytvoreni", "RozdeleniRodice", "Rodic" },
            { d.type, QString::fromLatin1(d.code), QString::fromUtf8(d.name), QDate(2000, 1, 1),
                d.parent ? QVariant(d.parentType) : QVariant(QMetaType(QMetaType::Int)),
                d.parent ? QVariant(QString::fromLatin1(d.parent)) : QVariant(QMetaType(QMetaType::QString)) });
    struct Membership {
        const char *rc, *oc;
        int type;
        const char* division;
        QDate from, to;
    };
    for (const Membership& m : { Membership { "1001", "1", 2, "A", QDate(2020, 1, 1), QDate() },
             Membership { "1002", "2", 2, "B", QDate(2021, 1, 1), QDate(2026, 3, 10) },
             Membership { "1006", "6", 2, "A", QDate(2020, 6, 1), QDate() },
             // Ended before the period: 1008 is unclassified in March.
             Membership { "1008", "8", 2, "A", QDate(2018, 1, 1), QDate(2026, 2, 28) },
             Membership { "1007", "7", 3, "Z1", QDate(2026, 3, 20), QDate() } }) {
        QDate entry;
        for (const Relation& r : kRelations)
            if (qstrcmp(r.rc, m.rc) == 0 && qstrcmp(r.oc, m.oc) == 0)
                entry = r.entry;
        exec(c, QStringLiteral("RozdeleniOsob"),
            { "KodTypuRozdeleni", "Rozdeleni", "RC", "OsobniCislo", "DatumNastupu", "PlatnostOd", "PlatnostDo" },
            { m.type, QString::fromLatin1(m.division), QString::fromLatin1(m.rc), QString::fromLatin1(m.oc), entry,
                m.from, day(m.to) });
    }
    THierarchieOsobBrowser::regenerateHierarchyTable(&c);
    exec(c, QStringLiteral("PristupovaSkupinaOsob"), { "Kod", "Popis" }, { QStringLiteral("G1"), QStringLiteral("Skupina") });
    for (const auto& [rc, oc, entry] : { std::tuple { "1001", "1", QDate(2020, 1, 1) }, std::tuple { "1002", "2", QDate(2021, 1, 1) } })
        exec(c, QStringLiteral("PrirazeniOsobDoPristSkup"), { "Kod", "RC", "OsobniCislo", "DatumNastupu", "PlatnostOd" },
            { QStringLiteral("G1"), QString::fromLatin1(rc), QString::fromLatin1(oc), entry, QDate(2020, 1, 1) });
    struct Medium {
        const char *code, *code2, *rc, *oc;
        QDate entry;
        int primary;
    };
    for (const Medium& m : { Medium { "K1", "X1", "1001", "1", QDate(2020, 1, 1), 0 },
             Medium { "K2", "X2", "1001", "1", QDate(2020, 1, 1), 1 }, Medium { "K4", "X4", "1002", "2", QDate(2021, 1, 1), 0 },
             Medium { "K3", "X3", "1002", "2", QDate(2021, 1, 1), 0 } }) {
        exec(c, QStringLiteral("Karta"), { "Kod", "Kod2", "OznaceniMedia", "ID" },
            { QString::fromLatin1(m.code), QString::fromLatin1(m.code2), QStringLiteral("M") + QString::fromLatin1(m.code), ++id });
        exec(c, QStringLiteral("PrirazeniKarty"), { "RC", "OsobniCislo", "DatumNastupu", "KodKarty", "DatumPrideleni", "Primarni" },
            { QString::fromLatin1(m.rc), QString::fromLatin1(m.oc), m.entry, QString::fromLatin1(m.code), QDateTime(QDate(2025, 1, 1), QTime(0, 0)),
                m.primary });
    }
}

// The settlement and the period checks as the list calls them.
class FakeAccounting : public IPersonListAccounting {
public:
    QStringList calls;
    QString failingRC;
    bool closed = false;
    QList<std::pair<TDateTime, TDateTime>> checkedRanges;
    void Vyuctovani_PracovniPomer(TADOConnection&, const QString& RC, const QString& oc, TDateTime, QStringList& errors) override
    {
        calls << RC + QLatin1Char('/') + oc;
        if (RC == failingRC) {
            errors << QStringLiteral("Chyba %1").arg(oc);
            throw Exception(QStringLiteral("Selhalo %1").arg(oc));
        }
    }
    TDateTime Get_PocatekPrvnihoOtevrenehoObdobi(TADOConnection&) override { return EncodeDate(2026, 3, 1); }
    bool JeUzavreneObdobiVIntervalu(TADOConnection&, TDateTime od, TDateTime do_) override
    {
        checkedRanges << std::pair { od, do_ };
        return closed;
    }
};

class FakeOrdering : public IPersonListOrdering {
public:
    QStringList calls;
    void VygenerujObjednavkyOsoby(TADOConnection&, const QString& RC, const QString& oc, TDateTime, TDateTime od,
        TDateTime do_, QStringList&) override
    {
        calls << QStringLiteral("%1/%2 %3-%4").arg(RC, oc, DateOf(od).toString(Qt::ISODate), DateOf(do_).toString(Qt::ISODate));
    }
};

// The person form as the list opens it: it records the person it shows.
QStringList g_formLog;
class PersonForm : public TAbstractBrowserForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TFormMP_Osoba")
public:
    PersonForm(QWidget* owner, TGConfigurationContainer* ccf, void* extra)
        : TAbstractBrowserForm(owner, ccf, extra)
    {
    }
    int showBrowserForm(int mode) override
    {
        TCustomADODataSet* ds = DataSource ? DataSource->DataSet() : nullptr;
        g_formLog << QStringLiteral("%1 %2").arg(mode).arg(ds ? ds->FieldByName(QStringLiteral("RC")).AsString() : QString());
        return mrOk;
    }
};

class ListFixture : public Fixture {
public:
    ListFixture()
    {
        listCcf = TGConfigurationContainer::Create();
    }
    ~ListFixture()
    {
        list.reset();
        SetPersonListAccounting(nullptr);
        SetPersonListOrdering(nullptr);
        THierarchieOsobRefektaBrowser::SetRangeDialog(nullptr);
        THierarchieOsobRefektaBrowser::SetMediumReader(nullptr);
        THierarchieOsobRefektaBrowser::SetProgressObserver(nullptr);
    }

    TestModule* openWorld(Engine engine)
    {
        db = std::make_unique<refektatest::TRefektaTestDatabase>(engine);
        if (!db->createPreparedOrSkip(__FILE__, __LINE__, QStringLiteral("personlist"), seed))
            return nullptr;
        auto params = TDatabaseConnectionParameters::Create(
            TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\Database"), true), {});
        TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\"), false);
        if (engine == Engine::SQLite) {
            params->setConnectionType(0);
            params->SetMDBDatabasePath(ConnectionStringValue(db->connectionString(), QStringLiteral("Data Source")));
        } else {
            params->setConnectionType(3);
            params->SetSQLConnectionString(db->connectionString());
        }
        module = TAbstractDataModule::Create<TestModule>();
        if (!module->Connection->Connected())
            return nullptr;
        return module.get();
    }

    void store(const QString& key, const QVariant& value) { store(listCcf.get(), key, value); }
    static void store(TGConfigurationContainer* ccf, const QString& key, const QVariant& value)
    {
        TGConfigurationContainer* listCcf = ccf;
        switch (value.typeId()) {
        case QMetaType::QDate:
            listCcf->currentSetDateTime(key, EncodeDate(value.toDate().year(), value.toDate().month(), value.toDate().day()), true);
            break;
        case QMetaType::Bool:
            listCcf->currentSetBoolean(key, value.toBool(), true);
            break;
        case QMetaType::Int:
            listCcf->currentSetInteger(key, value.toInt(), true);
            break;
        default:
            listCcf->currentSetString(key, value.toString(), true);
        }
    }

    template <class T> T* open()
    {
        list.reset(TAbstractBrowser::Create<T>(nullptr, listCcf.get(), QString(), nullptr));
        list->resize(900, 600);
        list->show();
        return static_cast<T*>(list.get());
    }

    QStringList rowsOf(const QString& column) { return rowsOf(list.get(), column); }
    static QStringList rowsOf(TAbstractBrowser* list, const QString& column)
    {
        QStringList values;
        TCustomADODataSet* ds = list->mainDataSet();
        for (ds->First(); !ds->Eof(); ds->Next())
            values << ds->FieldByName(column).AsString().trimmed();
        ds->First();
        values.sort();
        return values;
    }

    QStringList personsWhere(const QString& condition)
    {
        return column(QStringLiteral("SELECT RC FROM Osoba WHERE %1 ORDER BY RC").arg(condition));
    }

    static QTreeWidgetItem* treeItem(QTreeWidget* tree, const QString& caption)
    {
        QTreeWidgetItemIterator it(tree);
        for (; *it; ++it)
            if ((*it)->text(0) == caption)
                return *it;
        return nullptr;
    }

    QStringList logRows()
    {
        return column(QStringLiteral("SELECT GDecription %1 ' | ' %1 GCategory %1 ' | ' %1 GComment FROM SYS_LOG WHERE GCategory IN ('Vyúčtování', 'Stravovací plán') ORDER BY "
                                     "GTimeStamp, GTimeStampAddValue")
                          .arg(module->SQLStrConcatOperator()));
    }

    TGContainerPtr listCcf, treeCcf;
    std::unique_ptr<TAbstractBrowser> list;
};

void addEngines()
{
    QTest::addColumn<Engine>("engine");
    QTest::newRow("SQLite") << Engine::SQLite;
    QTest::newRow("Firebird") << Engine::Firebird;
}

QStringList split(const char* words)
{
    return QString::fromLatin1(words).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

class tst_personlist : public QObject {
    Q_OBJECT

private slots:
    void plainStaticFilter_data() { addEngines(); }
    void plainStaticFilter();
    void canteenActiveMeansOnTheDay_data() { addEngines(); }
    void canteenActiveMeansOnTheDay();
    void divisionTypeChoiceSelectsFirstByName();
    void hierarchyCheckAndRegeneration();
    void overviewStatus_data() { addEngines(); }
    void overviewStatus();
    void overviewColumnsAndMedia_data() { addEngines(); }
    void overviewColumnsAndMedia();
    void overviewTextWithoutTypesAndOnAccess();
    void overviewRefusesNewRecords();
    void settlementCollectsErrorsAndGoesOn();
    void settlementStoppedByStorno();
    void settlementWithoutErrors();
    void settlementOncePerOverviewRow();
    void actionsHiddenWithoutServices();
    void orderingRange_data();
    void orderingRange();
    void orderingRefusesClosedPeriod();
    void orderingAsksAndSettles();
    void findingByMedium_data();
    void findingByMedium();
    void registeredByClassName();
};

// ---------------------------------------------------------------- the plain list

namespace {

struct FilterCase {
    const char* name;
    QVariantMap state;
    const char* treeItem;
    const char* accessGroup;
    const char* expected;
};

QList<FilterCase> plainFilterCases()
{
    using K = THierarchieOsobBrowser;
    const QVariantMap active { { K::KeyRadioGroup, 1 } };
    auto with = [](QVariantMap m, const QString& k, const QVariant& v) {
        m.insert(k, v);
        return m;
    };
    return {
        // Persons without any relation belong to "all"; 1005 is no employee kind.
        { "all", {}, "", "", "1001 1002 1003 1004 1006 1007 1008" },
        { "all of type 1", { { K::KeyJenTypOsoby, true } }, "", "", "1001 1002 1003 1004 1007 1008" },
        { "active in the period", active, "", "", "1001 1002 1006 1007 1008" },
        { "active on the day", with(active, K::KeyKeDni, true), "", "", "1001 1002 1006 1008" },
        { "active on a stored day",
            with(with(with(active, K::KeyKeDni, true), K::KeyAktualniDen, false), K::KeyDen, QDate(2026, 3, 25)), "", "",
            "1001 1006 1007" },
        { "active of type 2", with(with(active, K::KeyJenTypOsoby, true), K::KeyTypOsoby, 2), "", "", "1006" },
        { "active of type 0", with(with(active, K::KeyJenTypOsoby, true), K::KeyTypOsoby, 0), "", "", "1005" },
        { "inactive in the period", { { K::KeyRadioGroup, 2 } }, "", "", "1003" },
        { "inactive on the day", { { K::KeyRadioGroup, 2 }, { K::KeyKeDni, true } }, "", "", "1003 1007" },
        { "division with subordinates",
            with(with(with(active, K::KeyJenRozdeleni, true), K::KeyTypRozdeleni, 2), K::KeyRozdeleni, QStringLiteral("A")), "",
            "", "1001 1002 1006" },
        { "division without subordinates",
            with(with(with(with(active, K::KeyJenRozdeleni, true), K::KeyTypRozdeleni, 2), K::KeyRozdeleni, QStringLiteral("A")),
                K::KeyPodrizene, false),
            "", "", "1001 1006" },
        { "stored division without Jen rozdělení", with(with(active, K::KeyTypRozdeleni, 2), K::KeyRozdeleni, QStringLiteral("A")),
            "", "", "1001 1002 1006 1007 1008" },
        { "tree node A", with(with(active, K::KeyTypRozdeleni, 2), K::KeyHierarchie, true), "Alfa", "", "1001 1002 1006" },
        { "tree node B", with(with(active, K::KeyTypRozdeleni, 2), K::KeyHierarchie, true), "Beta", "", "1002" },
        { "unclassified", with(with(active, K::KeyTypRozdeleni, 2), K::KeyHierarchie, true), "Nezařazení", "", "1007 1008" },
        { "access group", {}, "", "PristupovaSkupinaOsob.Kod = 'G1'", "1001 1002" },
        { "access group of nobody", active, "", "PristupovaSkupinaOsob.Kod = 'G9'", "" },
    };
}

} // namespace

void tst_personlist::plainStaticFilter()
{
    // One list for the table: each case sets the whole fast-filter state
    // and filters again, as the list's controls do.
    QFETCH(Engine, engine);
    ListFixture f;
    TestModule* m = f.openWorld(engine);
    if (!m)
        return;
    using K = THierarchieOsobBrowser;
    const QVariantMap defaults { { K::KeyRadioGroup, 0 }, { K::KeyKeDni, false }, { K::KeyAktualniDen, true },
        { K::KeyJenRozdeleni, false }, { K::KeyTypRozdeleni, 7 }, { K::KeyRozdeleni, QString() },
        { K::KeyJenTypOsoby, false }, { K::KeyTypOsoby, 1 }, { K::KeyPodrizene, true } };
    THierarchieOsobBrowser* plain = f.open<THierarchieOsobBrowser>();
    std::unique_ptr<THierarchieOsobBrowser> tree;
    for (const FilterCase& c : plainFilterCases()) {
        const QByteArray name(c.name);
        m->fakeSecurity().restrictions.clear();
        if (*c.accessGroup)
            m->fakeSecurity().restrictions.insert(QStringLiteral("PristupovaSkupinaOsob"), QString::fromLatin1(c.accessGroup));
        const QString treeItem = QString::fromUtf8(c.treeItem);
        THierarchieOsobBrowser* list = plain;
        if (!treeItem.isEmpty()) {
            if (!tree) {
                // The tree's list keeps its own settings.
                TGContainerPtr own = TGConfigurationContainer::Create();
                own->currentSetBoolean(K::KeyHierarchie, true, true);
                own->currentSetInteger(K::KeyTypRozdeleni, 2, true);
                f.treeCcf = std::move(own);
                tree.reset(TAbstractBrowser::Create<THierarchieOsobBrowser>(nullptr, f.treeCcf.get(), QString(), nullptr));
                tree->resize(900, 600);
                tree->show();
            }
            list = tree.get();
        }
        TGConfigurationContainer* settings = list == plain ? f.listCcf.get() : f.treeCcf.get();
        for (auto it = defaults.begin(); it != defaults.end(); ++it)
            if (list == plain || it.key() != K::KeyTypRozdeleni)
                f.store(settings, it.key(), it.value());
        for (auto it = c.state.begin(); it != c.state.end(); ++it)
            f.store(settings, it.key(), it.value());
        if (!treeItem.isEmpty()) {
            QTreeWidgetItem* item = ListFixture::treeItem(list->HierarchyTreeView, treeItem);
            QVERIFY2(item, name.constData());
            list->HierarchyTreeView->setCurrentItem(item);
            QVERIFY2(list->nezarazeniSelected() == (treeItem == QStringLiteral("Nezařazení")), name.constData());
        }
        list->activateCurrentFilter();
        const QStringList expected = split(c.expected);
        const QStringList byFilter = f.personsWhere(list->getStaticFilter());
        QVERIFY2(byFilter == expected, (name + ": " + byFilter.join(QLatin1Char(' ')).toUtf8()).constData());
        // The list itself shows the same persons.
        const QStringList shown = ListFixture::rowsOf(list, QStringLiteral("RC"));
        QVERIFY2(shown == expected, (name + " shown: " + shown.join(QLatin1Char(' ')).toUtf8()).constData());
    }
}

void tst_personlist::canteenActiveMeansOnTheDay()
{
    QFETCH(Engine, engine);
    ListFixture f;
    if (!f.openWorld(engine))
        return;
    f.store(THierarchieOsobBrowser::KeyRadioGroup, 1);
    // "Ke dni" does not enter the canteen list's condition; without "Jen typ
    // osoby" no person type is required, and 1008 ends on the day.
    auto* canteen = f.open<THierarchieOsobRefektaBrowser>();
    QCOMPARE(f.rowsOf(QStringLiteral("RC")), split("1001 1002 1005 1006"));
    f.store(THierarchieOsobBrowser::KeyKeDni, true);
    QCOMPARE(f.personsWhere(canteen->getStaticFilter()), split("1001 1002 1005 1006"));
    f.store(THierarchieOsobBrowser::KeyRadioGroup, 2);
    QCOMPARE(f.personsWhere(canteen->getStaticFilter()), split("1003 1007 1008"));
    f.store(THierarchieOsobBrowser::KeyJenTypOsoby, true);
    QCOMPARE(f.personsWhere(canteen->getStaticFilter()), split("1003 1007 1008"));
    f.store(THierarchieOsobBrowser::KeyRadioGroup, 1);
    f.store(THierarchieOsobBrowser::KeyAktualniDen, false);
    f.store(THierarchieOsobBrowser::KeyDen, QDate(2026, 3, 10));
    QCOMPARE(f.personsWhere(canteen->getStaticFilter()), split("1001"));
    // Unclassified in type 2: no membership of the type in the period.
    f.store(THierarchieOsobBrowser::KeyRadioGroup, 0);
    f.store(THierarchieOsobBrowser::KeyJenTypOsoby, false);
    f.store(THierarchieOsobBrowser::KeyTypRozdeleni, 2);
    canteen->CB_Hierarchie->setChecked(true);
    canteen->CB_HierarchieClick();
    canteen->HierarchyTreeView->setCurrentItem(ListFixture::treeItem(canteen->HierarchyTreeView, QStringLiteral("Nezařazení")));
    QCOMPARE(f.rowsOf(QStringLiteral("RC")), split("1003 1004 1005 1007 1008"));

    // The plain list with "Ke dni" off: active at some time in the period.
    f.list.reset();
    f.store(THierarchieOsobBrowser::KeyRadioGroup, 1);
    f.store(THierarchieOsobBrowser::KeyKeDni, false);
    f.store(THierarchieOsobBrowser::KeyHierarchie, false);
    f.open<THierarchieOsobBrowser>();
    QCOMPARE(f.rowsOf(QStringLiteral("RC")), split("1001 1002 1006 1007 1008"));
}

void tst_personlist::divisionTypeChoiceSelectsFirstByName()
{
    ListFixture f;
    if (!f.openWorld(Engine::SQLite))
        return;
    f.store(THierarchieOsobBrowser::KeyRadioGroup, 1);
    f.store(THierarchieOsobBrowser::KeyJenRozdeleni, true);
    f.store(THierarchieOsobBrowser::KeyTypRozdeleni, 2);
    f.store(THierarchieOsobBrowser::KeyRozdeleni, QStringLiteral("A"));
    auto* list = f.open<THierarchieOsobBrowser>();
    QCOMPARE(f.rowsOf(QStringLiteral("RC")), split("1001 1002 1006"));
    QCOMPARE(list->DBLCB_skupina->currentData().toString(), QStringLiteral("A"));
    QCOMPARE(list->DBLCB_skupina_kod->currentData().toString(), QStringLiteral("A"));

    list->DBLCB_TypRozdeleni->setCurrentIndex(list->DBLCB_TypRozdeleni->findData(3));
    list->DBLCB_TypRozdeleniClick();
    // "Alfa tři" (Z1) comes before "Ypsilon" (Y2) by name, not by code.
    QCOMPARE(f.listCcf->currentGetIntegerDefault(THierarchieOsobBrowser::KeyTypRozdeleni, 7), 3);
    QCOMPARE(f.listCcf->currentGetStringDefault(THierarchieOsobBrowser::KeyRozdeleni, QString()), QStringLiteral("Z1"));
    QCOMPARE(list->DBLCB_skupina->currentData().toString(), QStringLiteral("Z1"));
    QCOMPARE(list->DBLCB_skupina_kod->currentData().toString(), QStringLiteral("Z1"));
    QCOMPARE(f.rowsOf(QStringLiteral("RC")), split("1007"));
    // The other combo follows a choice by code.
    list->DBLCB_skupina_kod->setCurrentIndex(list->DBLCB_skupina_kod->findData(QStringLiteral("Y2")));
    list->DBLCB_skupina_kodClick();
    QCOMPARE(list->DBLCB_skupina->currentData().toString(), QStringLiteral("Y2"));
    QCOMPARE(f.rowsOf(QStringLiteral("RC")), QStringList());
    // The same type again changes nothing.
    list->DBLCB_TypRozdeleniClick();
    QCOMPARE(f.listCcf->currentGetStringDefault(THierarchieOsobBrowser::KeyRozdeleni, QString()), QStringLiteral("Y2"));
}

void tst_personlist::hierarchyCheckAndRegeneration()
{
    ListFixture f;
    if (!f.openWorld(Engine::SQLite))
        return;
    // A moved division leaves the hierarchy table behind.
    f.data().Execute(QStringLiteral("UPDATE Rozdeleni SET RozdeleniRodice = NULL, Rodic = NULL WHERE Kod = 'B'"));
    QVERIFY(!THierarchieOsobBrowser::hierarchyTableConsistent(&f.data()));
    f.store(THierarchieOsobBrowser::KeyTypRozdeleni, 2);
    f.store(THierarchieOsobBrowser::KeyHierarchie, true);
    f.dialogs->answerMessage(mrNo);
    f.open<THierarchieOsobBrowser>();
    QVERIFY(!f.dialogs->messages.isEmpty());
    QVERIFY(f.dialogs->messages.first().text.startsWith(QStringLiteral("Tabulku \"hierarchie rozdělení\" je nutno aktualizovat.")));
    QVERIFY(f.dialogs->messages.first().text.endsWith(
        QStringLiteral("\n\nAktualizace se nesmí provádět na více počítačích najednou! Přejete si provést aktualizaci?")));
    QCOMPARE(f.dialogs->messages.first().defaultResult, mrYes);
    QVERIFY(!THierarchieOsobBrowser::hierarchyTableConsistent(&f.data()));

    auto* list = static_cast<THierarchieOsobBrowser*>(f.list.get());
    f.dialogs->messages.clear();
    f.dialogs->answerMessage(mrNo);
    list->A_PregenerovatHierarchiiExecute();
    QCOMPARE(f.dialogs->messages.size(), 1);
    QCOMPARE(f.dialogs->messages.first().text,
        QStringLiteral("Opravdu si přejete přegenerovat tabulku s hierarchií rozdělení?\nPři větším počtu rozdělení může "
                       "operace chvíli trvat."));
    QCOMPARE(f.dialogs->messages.first().defaultResult, mrNo);
    QVERIFY(!THierarchieOsobBrowser::hierarchyTableConsistent(&f.data()));
    f.dialogs->answerMessage(mrYes);
    list->A_PregenerovatHierarchiiExecute();
    QVERIFY(THierarchieOsobBrowser::hierarchyTableConsistent(&f.data()));
    // B no longer counts under A.
    QCOMPARE(f.column(QStringLiteral("SELECT KodNadrazene FROM HierarchieRozdeleni WHERE KodPodrizene = 'B'")),
        QStringList { QStringLiteral("B") });
}

// ---------------------------------------------------------------- the overview

void tst_personlist::overviewStatus()
{
    QFETCH(Engine, engine);
    ListFixture f;
    if (!f.openWorld(engine))
        return;
    auto* overview = f.open<TPrehledPracovnichPomeruBrowser>();
    QCOMPARE(f.rowsOf(QStringLiteral("OsobniCislo")), split("1 2 3 5 6 6b 7 8"));
    auto filterAgain = [&](const QString& key, const QVariant& value) {
        f.store(key, value);
        overview->activateCurrentFilter();
        return f.rowsOf(QStringLiteral("OsobniCislo"));
    };
    QCOMPARE(filterAgain(THierarchieOsobBrowser::KeyRadioGroup, 1), split("1 2 5 6 7 8"));
    QCOMPARE(filterAgain(THierarchieOsobBrowser::KeyKeDni, true), split("1 2 5 6 8"));
    // Ended by the reference day: without "Ke dni" the period's first day.
    f.store(THierarchieOsobBrowser::KeyRadioGroup, 2);
    QCOMPARE(filterAgain(THierarchieOsobBrowser::KeyKeDni, false), split("3 6b"));
    QCOMPARE(filterAgain(THierarchieOsobBrowser::KeyKeDni, true), split("3 6b 8"));
    f.store(THierarchieOsobBrowser::KeyRadioGroup, 0);
    f.store(THierarchieOsobBrowser::KeyJenTypOsoby, true);
    QCOMPARE(filterAgain(THierarchieOsobBrowser::KeyTypOsoby, 2), split("6 6b"));
    // A division on the reference day, or in the period without "Ke dni".
    f.store(THierarchieOsobBrowser::KeyJenTypOsoby, false);
    f.store(THierarchieOsobBrowser::KeyJenRozdeleni, true);
    f.store(THierarchieOsobBrowser::KeyTypRozdeleni, 2);
    f.store(THierarchieOsobBrowser::KeyAktualniDen, false);
    f.store(THierarchieOsobBrowser::KeyDen, QDate(2026, 3, 20));
    QCOMPARE(filterAgain(THierarchieOsobBrowser::KeyRozdeleni, QStringLiteral("A")), split("1 6"));
    QCOMPARE(filterAgain(THierarchieOsobBrowser::KeyKeDni, false), split("1 2 6"));
    // The access group restricts whole working relations.
    f.store(THierarchieOsobBrowser::KeyJenRozdeleni, false);
    f.module->fakeSecurity().restrictions.insert(
        QStringLiteral("PristupovaSkupinaOsob"), QStringLiteral("PristupovaSkupinaOsob.Kod = 'G1'"));
    QCOMPARE(filterAgain(THierarchieOsobBrowser::KeyRadioGroup, 0), split("1 2"));
    f.module->fakeSecurity().restrictions.clear();

    // Working relations without a membership of type 2 in the period.
    f.list.reset();
    f.store(THierarchieOsobBrowser::KeyHierarchie, true);
    overview = f.open<TPrehledPracovnichPomeruBrowser>();
    overview->HierarchyTreeView->setCurrentItem(ListFixture::treeItem(overview->HierarchyTreeView, QStringLiteral("Nezařazení")));
    QCOMPARE(f.rowsOf(QStringLiteral("OsobniCislo")), split("3 5 6b 7 8"));
    overview->HierarchyTreeView->setCurrentItem(ListFixture::treeItem(overview->HierarchyTreeView, QStringLiteral("Beta")));
    QCOMPARE(f.rowsOf(QStringLiteral("OsobniCislo")), split("2"));
}

void tst_personlist::overviewColumnsAndMedia()
{
    QFETCH(Engine, engine);
    ListFixture f;
    TestModule* m = f.openWorld(engine);
    if (!m)
        return;
    m->settings->setTypyRozdeleniProPracovniPomery(QStringLiteral("2;;3"));
    f.store(THierarchieOsobBrowser::KeyKeDni, true);
    auto* overview = f.open<TPrehledPracovnichPomeruBrowser>();
    TCustomADODataSet* ds = overview->mainDataSet();
    QCOMPARE(ds->FieldByName(QStringLiteral("Rozdeleni1")).DisplayLabel(), QStringLiteral("Středisko (kód)"));
    QCOMPARE(ds->FieldByName(QStringLiteral("PopisRozdeleni1")).DisplayLabel(), QStringLiteral("Středisko"));
    QCOMPARE(ds->FieldByName(QStringLiteral("Rozdeleni2")).DisplayLabel(), QStringLiteral("Oddělení (kód)"));
    QCOMPARE(ds->FieldByName(QStringLiteral("PopisRozdeleni2")).DisplayLabel(), QStringLiteral("Oddělení"));
    QCOMPARE(ds->FieldByName(QStringLiteral("PrijmeniAJmeno")).DisplayLabel(), QStringLiteral("Příjmení a jméno"));
    QVERIFY(!ds->FindField(QStringLiteral("Rozdeleni3")));
    QMap<QString, QString> rows;
    for (ds->First(); !ds->Eof(); ds->Next())
        rows.insert(ds->FieldByName(QStringLiteral("OsobniCislo")).AsString().trimmed(),
            QStringList { ds->FieldByName(QStringLiteral("KodKarty")).AsString().trimmed(),
                ds->FieldByName(QStringLiteral("Rozdeleni1")).AsString().trimmed(),
                ds->FieldByName(QStringLiteral("PopisRozdeleni1")).AsString().trimmed(),
                ds->FieldByName(QStringLiteral("PrijmeniAJmeno")).AsString().trimmed() }
                .join(QLatin1Char('|')));
    // One row per relation; the primary medium, else the lowest code.
    QCOMPARE(rows.size(), 8);
    QCOMPARE(rows.value(QStringLiteral("1")), QStringLiteral("K2|A|Alfa|P1001 J1001"));
    QCOMPARE(rows.value(QStringLiteral("2")), QStringLiteral("K3|B|Beta|P1002 J1002"));
    QCOMPARE(rows.value(QStringLiteral("8")), QStringLiteral("|||P1008 J1008"));
    QCOMPARE(rows.value(QStringLiteral("6")), QStringLiteral("|A|Alfa|P1006 J1006"));
}

void tst_personlist::overviewTextWithoutTypesAndOnAccess()
{
    const QStringList none = TPrehledPracovnichPomeruBrowser::overviewSQL(cdtSQLite, {}, QStringLiteral("D"), QStringLiteral("F"));
    QVERIFY(!none.contains(QStringLiteral("( (")));
    QVERIFY(!none.join(QLatin1Char('\n')).contains(QStringLiteral("Rozdeleni")));
    QVERIFY(none.contains(QStringLiteral("Osoba.Prijmeni||' '||Osoba.Jmeno AS PrijmeniAJmeno,")));
    const QStringList two = TPrehledPracovnichPomeruBrowser::overviewSQL(cdtFirebird, { 2, 3 }, QStringLiteral("D"), QStringLiteral("F"));
    QCOMPARE(two.count(QStringLiteral("( (")), 2);
    QVERIFY(two.contains(QStringLiteral("RO2.Rozdeleni AS Rozdeleni2, R2.Popis AS PopisRozdeleni2,")));
    QVERIFY(two.contains(QStringLiteral("AND RO2.KodTypuRozdeleni = 3")));
    QVERIFY(two.contains(QStringLiteral("AND (RO1.PlatnostDo >= D OR RO1.PlatnostDo IS NULL)")));
    const QStringList oracle = TPrehledPracovnichPomeruBrowser::overviewSQL(cdtOracle, { 2 }, QStringLiteral("D"), QStringLiteral("F"));
    QVERIFY(oracle.contains(QStringLiteral("AND (COALESCE(RO1.PlatnostDo,F) >= D)")));
    QCOMPARE(TPrehledPracovnichPomeruBrowser::configuredDivisionTypes(QStringLiteral(";2;;3;")), (QList<int> { 2, 3 }));
    QVERIFY(TPrehledPracovnichPomeruBrowser::configuredDivisionTypes(QString()).isEmpty());

    const QStringList access = TPrehledPracovnichPomeruBrowser::overviewSQL(cdtAccess, { 2, 3 }, QStringLiteral("D"), QStringLiteral("F"));
    const QString text = access.join(QLatin1Char('\n'));
    QVERIFY(!text.contains(QStringLiteral("Karta"), Qt::CaseInsensitive));
    QVERIFY(!text.contains(QStringLiteral("Rozdeleni")));
    QVERIFY(!text.contains(QStringLiteral("( (")));
    QVERIFY(access.contains(QStringLiteral("Osoba.Prijmeni + ' ' + Osoba.Jmeno AS PrijmeniAJmeno,")));
    QCOMPARE(access.mid(access.size() - 3),
        (QStringList { QStringLiteral("FROM"), QStringLiteral("Osoba, PracovniPomer"), QStringLiteral("WHERE PracovniPomer.RC = Osoba.RC") }));
}

void tst_personlist::overviewRefusesNewRecords()
{
    ListFixture f;
    if (!f.openWorld(Engine::SQLite))
        return;
    auto* overview = f.open<TPrehledPracovnichPomeruBrowser>();
    QCOMPARE(errorOf([&] { overview->A_NewRecordExecute(); }),
        QStringLiteral("Pro přidání nového strávníka použijte menu Seznamy - Strávníci."));
    QCOMPARE(errorOf([&] { overview->newRecord(); }),
        QStringLiteral("Pro přidání nového strávníka použijte menu Seznamy - Strávníci."));
    QVERIFY(!overview->A_NewRecordFromCopy->isEnabled());
    QVERIFY(overview->DBGrid->ReadOnly());
}

// ---------------------------------------------------------------- settlement

void tst_personlist::settlementCollectsErrorsAndGoesOn()
{
    ListFixture f;
    if (!f.openWorld(Engine::SQLite))
        return;
    auto accounting = std::make_shared<FakeAccounting>();
    accounting->failingRC = QStringLiteral("1002");
    SetPersonListAccounting(accounting);
    f.store(THierarchieOsobBrowser::KeyRadioGroup, 1);
    auto* canteen = f.open<THierarchieOsobRefektaBrowser>();
    QVERIFY(canteen->A_Vyuctovani->isVisible());
    canteen->mainDataSet()->Last();
    f.dialogs->answerMessage(mrYes);
    f.dialogs->answerMessage(mrOk);
    f.dialogs->answerDialog([](QDialog*) { return int(mrOk); });
    canteen->A_Vyuctovani->trigger();
    // Relations ended before the first open period are not settled.
    QCOMPARE(accounting->calls, split("1001/1 1002/2 1005/5 1006/6"));
    QCOMPARE(f.dialogs->messages.size(), 2);
    QCOMPARE(f.dialogs->messages[0].text, QStringLiteral("Opravdu si přejete provést vyúčtování pro všechny osoby v seznamu?"));
    QCOMPARE(f.dialogs->messages[0].defaultResult, mrYes);
    QCOMPARE(f.dialogs->messages[1].text, QStringLiteral("Při vyúčtování se vyskytly chyby!\nPřejete si zobrazit seznam chyb?"));
    QCOMPARE(f.dialogs->messages[1].type, TMsgDlgType::mtWarning);
    QCOMPARE(f.dialogs->messages[1].defaultResult, mrOk);
    QCOMPARE(f.dialogs->dialogs.size(), 1);
    QVERIFY(f.dialogs->dialogs.first().contains(QStringLiteral("Chyby")));
    QCOMPARE(f.logRows(),
        QStringList { QStringLiteral("Chyby při vyúčtování stravy | Vyúčtování | Při vyúčtování stravy ze seznamu strávníků se "
                                     "vyskytly chyby!\r\rChyba 2\r\nSelhalo 2") });
    // The list returns to its first row.
    QCOMPARE(canteen->mainDataSet()->RecNo(), 1);
}

void tst_personlist::settlementStoppedByStorno()
{
    ListFixture f;
    if (!f.openWorld(Engine::SQLite))
        return;
    auto accounting = std::make_shared<FakeAccounting>();
    SetPersonListAccounting(accounting);
    f.store(THierarchieOsobBrowser::KeyRadioGroup, 1);
    auto* canteen = f.open<THierarchieOsobRefektaBrowser>();
    THierarchieOsobRefektaBrowser::SetProgressObserver([](TProgressObject& progress, int row) {
        if (row == 1)
            progress.ClickedStorno = true;
    });
    f.dialogs->answerMessage(mrYes);
    f.dialogs->answerMessage(mrCancel);
    canteen->A_VyuctovaniExecute();
    QCOMPARE(accounting->calls.size(), 2);
    QCOMPARE(f.dialogs->messages.size(), 2);
    QCOMPARE(f.dialogs->messages[1].text, QStringLiteral("Při vyúčtování se vyskytly chyby!\nPřejete si zobrazit seznam chyb?"));
    QVERIFY(f.dialogs->dialogs.isEmpty());
    QCOMPARE(f.logRows(),
        QStringList { QStringLiteral("Chyby při vyúčtování stravy | Vyúčtování | Při vyúčtování stravy ze seznamu strávníků se "
                                     "vyskytly chyby!\r\rPřeruršeno uživatelem") });
}

void tst_personlist::settlementWithoutErrors()
{
    ListFixture f;
    if (!f.openWorld(Engine::SQLite))
        return;
    auto accounting = std::make_shared<FakeAccounting>();
    SetPersonListAccounting(accounting);
    f.store(THierarchieOsobBrowser::KeyRadioGroup, 1);
    auto* canteen = f.open<THierarchieOsobRefektaBrowser>();
    f.dialogs->answerMessage(mrNo);
    canteen->A_VyuctovaniExecute();
    QVERIFY(accounting->calls.isEmpty());
    QVERIFY(f.logRows().isEmpty());
    f.dialogs->answerMessage(mrYes);
    f.dialogs->answerMessage(mrOk);
    canteen->A_VyuctovaniExecute();
    QCOMPARE(accounting->calls.size(), 4);
    QCOMPARE(f.dialogs->messages.last().text, QStringLiteral("Vyúčtování proběhlo v pořádku."));
    QCOMPARE(f.dialogs->messages.last().type, TMsgDlgType::mtInformation);
    QCOMPARE(f.logRows(),
        QStringList { QStringLiteral("Vyúčtování stravy | Vyúčtování | Vyúčtování stravy ze seznamu strávníků proběhlo v pořádku.") });
}

void tst_personlist::settlementOncePerOverviewRow()
{
    ListFixture f;
    if (!f.openWorld(Engine::SQLite))
        return;
    auto accounting = std::make_shared<FakeAccounting>();
    SetPersonListAccounting(accounting);
    f.store(THierarchieOsobBrowser::KeyJenTypOsoby, true);
    f.store(THierarchieOsobBrowser::KeyTypOsoby, 2);
    auto* overview = f.open<TPrehledPracovnichPomeruBrowser>();
    QCOMPARE(f.rowsOf(QStringLiteral("OsobniCislo")), split("6 6b"));
    f.dialogs->answerMessage(mrYes);
    f.dialogs->answerMessage(mrOk);
    overview->A_VyuctovaniExecute();
    // Each row settles the person's relations not ended before the first open period.
    QCOMPARE(accounting->calls, split("1006/6 1006/6"));
}

void tst_personlist::actionsHiddenWithoutServices()
{
    ListFixture f;
    if (!f.openWorld(Engine::SQLite))
        return;
    auto* canteen = f.open<THierarchieOsobRefektaBrowser>();
    QVERIFY(!canteen->A_Vyuctovani->isVisible());
    QVERIFY(!canteen->A_ObjednaniPodlePlanu->isVisible());
    QVERIFY(canteen->A_VyhledatPodleNacteneKarty->isVisible());
    f.list.reset();
    SetPersonListAccounting(std::make_shared<FakeAccounting>());
    canteen = f.open<THierarchieOsobRefektaBrowser>();
    QVERIFY(canteen->A_Vyuctovani->isVisible());
    QVERIFY(!canteen->A_ObjednaniPodlePlanu->isVisible());
    f.list.reset();
    SetPersonListOrdering(std::make_shared<FakeOrdering>());
    canteen = f.open<THierarchieOsobRefektaBrowser>();
    QVERIFY(canteen->A_ObjednaniPodlePlanu->isVisible());
    QVERIFY(canteen->A_ObjednaniPodlePlanu->isEnabled());
}

// ---------------------------------------------------------------- ordering by plans

void tst_personlist::orderingRange_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::newRow("before the period") << QDate(2026, 2, 27) << QDate(2026, 3, 1) << QDate(2026, 3, 31);
    QTest::newRow("on the first day") << QDate(2026, 3, 1) << QDate(2026, 3, 2) << QDate(2026, 3, 31);
    QTest::newRow("inside") << QDate(2026, 3, 4) << QDate(2026, 3, 5) << QDate(2026, 3, 31);
    QTest::newRow("on the last day") << QDate(2026, 3, 31) << QDate(2026, 4, 1) << QDate(2026, 4, 1);
    QTest::newRow("after the period") << QDate(2026, 4, 10) << QDate(2026, 4, 11) << QDate(2026, 4, 11);
}

void tst_personlist::orderingRange()
{
    QFETCH(QDate, today);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    TDateTime f = 0, t = 0;
    THierarchieOsobRefektaBrowser::proposedOrderingRange(
        EncodeDate(2026, 3, 1), EncodeDate(2026, 3, 31), EncodeDate(today.year(), today.month(), today.day()), f, t);
    QCOMPARE(DateOf(f), from);
    QCOMPARE(DateOf(t), to);
}

void tst_personlist::orderingRefusesClosedPeriod()
{
    ListFixture f;
    if (!f.openWorld(Engine::SQLite))
        return;
    auto accounting = std::make_shared<FakeAccounting>();
    accounting->closed = true;
    auto ordering = std::make_shared<FakeOrdering>();
    SetPersonListAccounting(accounting);
    SetPersonListOrdering(ordering);
    auto* canteen = f.open<THierarchieOsobRefektaBrowser>();
    QList<std::pair<QDate, QDate>> proposed;
    THierarchieOsobRefektaBrowser::SetRangeDialog([&](TDateTime& from, TDateTime& to) {
        proposed << std::pair { DateOf(from), DateOf(to) };
        return true;
    });
    QCOMPARE(errorOf([&] { canteen->A_ObjednaniPodlePlanuExecute(); }),
        QStringLiteral("Nelze provést objednávky pro zadaný rozsah datumů! Některé období je již uzavřeno!"));
    QCOMPARE(proposed, (QList<std::pair<QDate, QDate>> { { QDate(2026, 3, 5), QDate(2026, 3, 31) } }));
    QCOMPARE(accounting->checkedRanges.size(), 1);
    QVERIFY(f.dialogs->messages.isEmpty());
    QVERIFY(ordering->calls.isEmpty());
    // Cancelling the range dialog ends without a check.
    THierarchieOsobRefektaBrowser::SetRangeDialog([](TDateTime&, TDateTime&) { return false; });
    canteen->A_ObjednaniPodlePlanuExecute();
    QCOMPARE(accounting->checkedRanges.size(), 1);
}

void tst_personlist::orderingAsksAndSettles()
{
    ListFixture f;
    if (!f.openWorld(Engine::SQLite))
        return;
    auto accounting = std::make_shared<FakeAccounting>();
    auto ordering = std::make_shared<FakeOrdering>();
    SetPersonListAccounting(accounting);
    SetPersonListOrdering(ordering);
    f.store(THierarchieOsobBrowser::KeyRadioGroup, 1);
    auto* canteen = f.open<THierarchieOsobRefektaBrowser>();
    THierarchieOsobRefektaBrowser::SetRangeDialog([](TDateTime& from, TDateTime& to) {
        from = EncodeDate(2026, 3, 9);
        to = EncodeDate(2026, 3, 12);
        return true;
    });
    f.dialogs->answerMessage(mrYes); // order
    f.dialogs->answerMessage(mrYes); // then settle
    f.dialogs->answerMessage(mrOk);  // settled
    canteen->A_ObjednaniPodlePlanuExecute();
    QCOMPARE(f.dialogs->messages.size(), 3);
    QCOMPARE(f.dialogs->messages[0].text,
        QStringLiteral("Opravdu si přejete hromadně objednat pro všechny osoby v seznamu na období od %1 do %2?")
            .arg(DateToStr(EncodeDate(2026, 3, 9)), DateToStr(EncodeDate(2026, 3, 12))));
    QCOMPARE(f.dialogs->messages[0].defaultResult, mrYes);
    QCOMPARE(f.dialogs->messages[1].text, QStringLiteral("Objednávání proběhlo v pořádku. Přejete si provést vyúčtování?"));
    QCOMPARE(f.dialogs->messages[1].defaultResult, mrYes);
    QCOMPARE(f.dialogs->messages[2].text, QStringLiteral("Vyúčtování proběhlo v pořádku."));
    // Relations not begun by the range end or ended before its start are left out.
    QCOMPARE(ordering->calls,
        (QStringList { QStringLiteral("1001/1 2026-03-09-2026-03-12"), QStringLiteral("1002/2 2026-03-09-2026-03-12"),
            QStringLiteral("1005/5 2026-03-09-2026-03-12"), QStringLiteral("1006/6 2026-03-09-2026-03-12") }));
    QCOMPARE(accounting->calls.size(), 4);
    QCOMPARE(f.logRows(),
        (QStringList { QStringLiteral("Objednávání podle plánů | Stravovací plán | Objednání podle stravovacích plánů ze "
                                      "seznamu strávníků proběhlo v pořádku."),
            QStringLiteral("Vyúčtování stravy | Vyúčtování | Vyúčtování stravy ze seznamu strávníků proběhlo v pořádku.") }));

    // No to the settlement question: nothing settled.
    accounting->calls.clear();
    f.dialogs->messages.clear();
    f.dialogs->answerMessage(mrYes);
    f.dialogs->answerMessage(mrNo);
    canteen->A_ObjednaniPodlePlanuExecute();
    QCOMPARE(f.dialogs->messages.size(), 2);
    QVERIFY(accounting->calls.isEmpty());
}

// ---------------------------------------------------------------- finding by medium

void tst_personlist::findingByMedium_data()
{
    QTest::addColumn<bool>("secondCode");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QStringList>("opened");
    QTest::newRow("first code") << false << "K1" << QStringList { QStringLiteral("3 1001") };
    QTest::newRow("second code unused") << false << "X1" << QStringList();
    QTest::newRow("second code") << true << "X3" << QStringList { QStringLiteral("3 1002") };
    QTest::newRow("first code with setting 16") << true << "K1" << QStringList();
    QTest::newRow("nothing read") << false << "" << QStringList();
    QTest::newRow("unknown medium") << false << "K9" << QStringList();
}

void tst_personlist::findingByMedium()
{
    QFETCH(bool, secondCode);
    QFETCH(QString, read);
    QFETCH(QStringList, opened);
    ListFixture f;
    TestModule* m = f.openWorld(Engine::SQLite);
    if (!m)
        return;
    FrameClassRegistry().clear();
    registerBrowserFormClass(FrameClassRegistry(), QStringLiteral("TFormMP_Osoba"), TBrowserFormClass::of<PersonForm>());
    m->settings->setpouzivatProNacitaniKodMedia2(secondCode);
    g_formLog.clear();
    auto* canteen = f.open<THierarchieOsobRefektaBrowser>();
    canteen->mainDataSet()->Last();
    QList<int> timeouts;
    THierarchieOsobRefektaBrowser::SetMediumReader([&](int timeout) {
        timeouts << timeout;
        return read;
    });
    canteen->A_VyhledatPodleNacteneKartyExecute();
    QCOMPARE(timeouts, QList<int> { 5000 });
    QCOMPARE(g_formLog, opened);
    if (!opened.isEmpty())
        QCOMPARE(canteen->mainDataSet()->FieldByName(QStringLiteral("RC")).AsString(), opened.first().mid(2));
    FrameClassRegistry().clear();
}

// ---------------------------------------------------------------- registration

void tst_personlist::registeredByClassName()
{
    ListFixture f;
    if (!f.openWorld(Engine::SQLite))
        return;
    TFrameClassRegistry registry;
    registerPersonsClasses(registry);
    // The names the main window's "&Strávníci" and "Strávníci - pracovní
    // poměry" open, and the plain list that other subsystems derive from.
    const QStringList names { QStringLiteral("THierarchieOsobRefektaBrowser"), QStringLiteral("TPrehledPracovnichPomeruBrowser"),
        QStringLiteral("THierarchieOsobBrowser") };
    for (const QString& name : names) {
        const TNonModalFormFactory factory = registry.nonModalFormFactory(name);
        QVERIFY2(factory, qPrintable(name));
        std::unique_ptr<TAbstractNonModalForm> form(factory(nullptr, f.listCcf.get(), QString(), nullptr));
        QVERIFY(form);
        QCOMPARE(form->ClassName(), name);
    }
    std::unique_ptr<TAbstractNonModalForm> diners(
        registry.nonModalFormFactory(names[0])(nullptr, f.listCcf.get(), QString(), nullptr));
    QCOMPARE(diners->windowTitle(), QStringLiteral("Seznam strávníků"));
    std::unique_ptr<TAbstractNonModalForm> overview(
        registry.nonModalFormFactory(names[1])(nullptr, f.listCcf.get(), QString(), nullptr));
    QCOMPARE(overview->windowTitle(), QStringLiteral("Seznam pracovních poměrů"));
    std::unique_ptr<TAbstractNonModalForm> plain(
        registry.nonModalFormFactory(names[2])(nullptr, f.listCcf.get(), QString(), nullptr));
    QCOMPARE(plain->windowTitle(), QStringLiteral("Seznam zaměstnanců"));
}

QTEST_MAIN(tst_personlist)
#include "tst_personlist.moc"
