/*
 * Runs the division browsers, the record form and the class registration against SQLite and
 * Firebird databases, with scripted answers in place of the user's. The use method supplies a
 * fixture for the engine a case asks for, and seed fills a new database once. Cases share those
 * rows, so one that changes them has to put them back before the next begins. Each case gets new
 * settings, through which a browser can hand its chosen type to the next browser of the same case.
 */
#include "DivisionsFixture.h"

#include "client/mainWin.h"
#include "domain/persons/PersonsClasses.h"
#include "domain/persons/divisions/B_HierarchieRozdeleni.h"
#include "domain/persons/divisions/B_Rozdeleni.h"
#include "domain/persons/divisions/F_Rozdeleni.h"
#include "domain/persons/divisions/SF_ClenoveRozdeleni.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "frame/AHierarchy.h"
#include "frame/ClassRegistry.h"
#include "frame/LookBrws.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

#include <map>
#include <memory>

using divtest::Engine;

// Lets the enum travel through the engine column of the data tables and be read back by QFETCH.
Q_DECLARE_METATYPE(refektatest::Engine)

namespace {

// A null that still has the date type, bound as the end of a membership that has none.
const QVariant NoDay { QMetaType(QMetaType::QDate) };

// The values seed writes to PracovniPomer and membership repeats in RozdeleniOsob, so that a
// membership matches its person's seeded row.
struct Member {
    const char* rc;
    const char* oc;
    QDate entry;
};
const Member Novak { "7001011111", "101", QDate(2020, 1, 1) };
const Member Dvorak { "7502022222", "102", QDate(2021, 5, 1) };

// A null day becomes "-", so an open end is visible in a comparison instead of leaving an empty
// place.
QString dayText(const QVariant& v)
{
    return v.isNull() ? QStringLiteral("-") : v.toDate().toString(Qt::ISODate);
}

// The codes of the tree's divisions in tree order, children in brackets.
QString treeText(THierarchyList& list, QTreeWidget* tree, QTreeWidgetItem* parent = nullptr)
{
    // Without a parent the top level is read, otherwise the parent's children, and each node with
    // children calls this again. A over B over C, with D beside A, gives "A[B[C]],D".
    QStringList parts;
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* n = parent ? parent->child(i) : tree->topLevelItem(i);
        const THierarchyListItem* item = list.GetItemToNode(n);
        // The second key value is the division's code. A node with no list item shows its own
        // text, so an unexpected node appears in the result instead of vanishing.
        QString part = item ? item->keys.value(1).toString().trimmed() : n->text(0);
        if (n->childCount())
            part += QLatin1Char('[') + treeText(list, tree, n) + QLatin1Char(']');
        parts << part;
    }
    return parts.join(QLatin1Char(','));
}

// Returns the first match in tree order, or null when the tree has no such code.
QTreeWidgetItem* nodeOf(THierarchieRozdeleniBrowser& b, const QString& code)
{
    for (QTreeWidgetItemIterator it(b.HierarchyTreeView); *it; ++it)
        if (const THierarchyListItem* item = b.fHierarchyList->GetItemToNode(*it);
            item && item->keys.value(1).toString().trimmed() == code)
            return *it;
    return nullptr;
}

// Message boxes show line ends as the platform writes them.
QString shown(QString text)
{
    // The pairs must be replaced first; otherwise each \r\n would end up as two line ends. A lone
    // \r becomes \n as well.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// Sorts its own copy. It is used where the order of the rows is not part of the expectation.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Gives the zero-based row that SelectRow takes: with types 1, 2, 3 listed in that order, key 2
// gives 1. The list is left on the row found, or at its end when the result is -1.
int rowOfKey(TCustomADODataSet& list, int key)
{
    int row = 0;
    for (list.First(); !list.Eof(); list.Next(), ++row)
        if (list.FieldByName(QStringLiteral("kod")).AsInteger() == key)
            return row;
    return -1;
}

// Holds \r\n pairs, so it is compared with the shown message only after both have gone through
// shown.
const QString CheckQuestion = QStringLiteral(
    "Tabulku \"hierarchie rozdělení\" je nutno aktualizovat. Zřejmě došlo ke změně (přesunu) některých rozdělení. "
    "Program provede aktualizaci tabulky automaticky. Při větším počtu rozdělení to může chvíli trvat. \r\n\r\n"
    "Aktualizace se nesmí provádět na více počítačích najednou! Přejete si provést aktualizaci?");
const QString RegenerateQuestion = QStringLiteral(
    "Opravdu si přejete přegenerovat tabulku s hierarchií rozdělení?\r\nPři větším počtu rozdělení může operace "
    "chvíli trvat.");

} // namespace

class TestDivisions : public QObject {
    Q_OBJECT

    std::unique_ptr<divtest::Fixture> fx;
    // Tells which engine fx was opened for and means something only while fx is set, which is why
    // use tests both.
    Engine engine = Engine::SQLite;
    TGContainerPtr settings;

    // One database per engine, made and seeded once; the module connects to
    // the one of the case's engine. False when the engine is absent.
    std::map<Engine, std::unique_ptr<refektatest::TRefektaTestDatabase>> databases;
    bool use(Engine e)
    {
        // The same engine again keeps its module. What the earlier case left in it, restrictions
        // and recorded dialogs, has been cleared by init.
        if (fx && engine == e)
            return true;
        // The old fixture must be gone before the new one is built. Its destructor resets the
        // clock, the period factory and the program type, and with a single assignment it would
        // run after the new constructor and undo its settings.
        fx.reset();
        fx = std::make_unique<divtest::Fixture>();
        engine = e;
        // The first lookup creates an empty entry, and that marks the database as fresh. For an
        // absent engine the entry stays empty, so each later case tries again and records its own
        // skip.
        auto& db = databases[e];
        const bool fresh = !db;
        if (fresh)
            db = divtest::Fixture::makeDatabase(e);
        if (!db || !fx->open(*db, e)) {
            // Without a fixture the next call cannot take the early return for an engine that did
            // not open.
            fx.reset();
            return false;
        }
        // The dialog script belongs to the fixture, so each new fixture has to install its own.
        SetDialogService(fx->dialogs);
        // Seeding writes through the module's connection and so has to wait until open has
        // succeeded.
        if (fresh)
            seed();
        return true;
    }
    divtest::TestModule& dm() { return *fx->module; }
    TScriptedDialogService& dialogs() { return *fx->dialogs; }

    // Types 1 and 2 active, 3 inactive, 7 and -1 the system's. Type 1: A over
    // B over C, and D; type 2: E (its parent A is of type 1) and F.
    void seed()
    {
        // Starts from an empty type table, so that the type lists can be compared with exactly the
        // five types added here.
        fx->data().Execute(QStringLiteral("DELETE FROM TypRozdeleni"));
        fx->type(1, QStringLiteral("Střediska"), 1);
        fx->type(2, QStringLiteral("Dílny"), 1);
        fx->type(3, QStringLiteral("Staré"), 0);
        fx->type(7, QStringLiteral("Systémové"), 1);
        fx->type(-1, QStringLiteral("Skryté"), 1);
        fx->division(1, QStringLiteral("A"));
        fx->division(1, QStringLiteral("B"), 1, QStringLiteral("A"));
        fx->division(1, QStringLiteral("C"), 1, QStringLiteral("B"));
        fx->division(1, QStringLiteral("D"));
        fx->division(2, QStringLiteral("E"), 1, QStringLiteral("A"));
        fx->division(2, QStringLiteral("F"));
        // Only A gets an address. The town lookup expects to start on its Praha, and the copy
        // cases look for it in the new record; its municipality and state stay null.
        fx->data().Execute(QStringLiteral("UPDATE Rozdeleni SET Mesto = 'Praha', PSC = '11000' WHERE Kod = 'A'"));
        // The hierarchy table is derived from the parent columns, which plain inserts do not carry
        // over. It is built once all divisions exist; with a stale table the hierarchy browser
        // would open with its question about an update.
        RegenerateDivisionHierarchy(&fx->data());
        for (const Member& m : { Novak, Dvorak }) {
            fx->insert(
                QStringLiteral("Osoba"), { "RC", "Prijmeni" }, { QString::fromLatin1(m.rc), QStringLiteral("Osoba") });
            // The year of entry serves as the ID, here 2020 and 2021. A further member entering in
            // one of these years would repeat an ID.
            fx->insert(QStringLiteral("PracovniPomer"), { "RC", "OsobniCislo", "DatumNastupu", "ID" },
                { QString::fromLatin1(m.rc), QString::fromLatin1(m.oc), m.entry, int(m.entry.year()) });
        }
        fx->insert(QStringLiteral("Stat"), { "Kod", "Popis" }, { QStringLiteral("CZ"), QStringLiteral("Česko") });
        fx->insert(QStringLiteral("Stat"), { "Kod", "Popis" }, { QStringLiteral("SK"), QStringLiteral("Slovensko") });
        fx->insert(QStringLiteral("Okres"), { "Kod", "Popis" }, { QStringLiteral("BM"), QStringLiteral("Brno-město") });
        // The district comes before the municipality that names it, and the municipality before
        // the town that names it.
        fx->insert(QStringLiteral("Obec"), { "Kod", "Popis", "Okres" },
            { QStringLiteral("582786"), QStringLiteral("Brno"), QStringLiteral("BM") });
        fx->insert(QStringLiteral("Mesto"), { "PSC", "Mesto", "Obec", "Stat" },
            { QStringLiteral("11000"), QStringLiteral("Praha"), QVariant(QMetaType(QMetaType::QString)),
                QStringLiteral("CZ") });
        // Unlike Praha, this town has all four values, and the town lookup expects every one of
        // them in the division.
        fx->insert(QStringLiteral("Mesto"), { "PSC", "Mesto", "Obec", "Stat" },
            { QStringLiteral("60200"), QStringLiteral("Brno"), QStringLiteral("582786"), QStringLiteral("CZ") });
    }
    // Writes for type 1 only. The division itself need not exist yet: copyWithMembers adds a
    // membership for "#A" before that division is made.
    void membership(const QString& division, const Member& m, const QDate& from, const QVariant& to)
    {
        fx->insert(QStringLiteral("RozdeleniOsob"),
            { "KodTypuRozdeleni", "Rozdeleni", "RC", "OsobniCislo", "DatumNastupu", "PlatnostOd", "PlatnostDo" },
            { 1, division, QString::fromLatin1(m.rc), QString::fromLatin1(m.oc), m.entry, from, to });
    }
    // "RC|od|do" of the division's memberships, sorted.
    QStringList members(const QString& division)
    {
        TADOQuery q;
        q.setConnection(&fx->data());
        q.SQL().setText(QStringLiteral("SELECT RC, PlatnostOd, PlatnostDo FROM RozdeleniOsob WHERE "
                                       "KodTypuRozdeleni = 1 AND Rozdeleni = :kod"));
        q.Parameters().ParamByName(QStringLiteral("kod")).Value = division;
        q.Open();
        QStringList out;
        // A closed membership reads like "7001011111|2020-01-01|2024-12-31". As ISO dates sort as
        // text, the memberships of one person come out in order of their start.
        for (q.First(); !q.Eof(); q.Next())
            out << q.Fields()[0]->AsString().trimmed() + QLatin1Char('|') + dayText(q.Fields()[1]->Value())
                    + QLatin1Char('|') + dayText(q.Fields()[2]->Value());
        q.Close();
        out.sort();
        return out;
    }
    // Empties the whole membership table, A's rows included, because seed leaves it empty and
    // other cases count on that. The hierarchy is rebuilt last, when "#A" is gone from the
    // divisions.
    void dropCopies()
    {
        fx->data().Execute(QStringLiteral("DELETE FROM RozdeleniOsob"));
        fx->data().Execute(QStringLiteral("DELETE FROM Rozdeleni WHERE Kod = '#A'"));
        RegenerateDivisionHierarchy(&fx->data());
    }
    // Takes ownership of the raw pointer Create returns. The settings are only lent; init replaces
    // them between cases, when the browsers, being locals of a case, no longer exist.
    template <class B> std::unique_ptr<B> browser()
    {
        return std::unique_ptr<B>(TAbstractBrowser::Create<B>(nullptr, settings.get(), QString(), nullptr));
    }
    // Called first in a data method, because the rows stream the engine as their first value.
    void addEngines() { QTest::addColumn<Engine>("engine"); }

private slots:
    void initTestCase()
    {
        // Done once, before any browser is made; the registry case later looks the classes up by
        // name.
        registerPersonsClasses(FrameClassRegistry());
        // SQLite is required: a failure here stops the whole run, whereas the Firebird rows can be
        // skipped.
        QVERIFY(use(Engine::SQLite));
    }
    void cleanupTestCase()
    {
        // The module must let go of its database before the database is destroyed. Member
        // destruction would go the other way round, since databases is declared after fx.
        fx.reset();
        databases.clear();
    }
    void init()
    {
        // New settings keep a type or filter chosen in one case from becoming the starting state
        // of the next.
        settings = TGConfigurationContainer::Create();
        // There is no fixture after a case whose engine was absent. A fixture that is kept carries
        // its restrictions and recorded dialogs along, so they are emptied here.
        if (fx) {
            fx->module->fakeSecurity().restrictions.clear();
            dialogs().messages.clear();
            dialogs().dialogs.clear();
        }
    }

    // ---- the type lists

    void typeLists_data()
    {
        QTest::addColumn<bool>("hierarchy");
        QTest::addColumn<QString>("restriction");
        QTest::addColumn<QStringList>("types");
        // The hierarchy browser leaves out the inactive type 3, while the plain list below keeps
        // it. Types 7 and -1 appear in neither.
        QTest::newRow("hierarchy") << true << "" << QStringList { "1", "2" };
        // The restriction is a condition on the rows that comes on top of the browser's own
        // choice: of 1 and 2 it leaves 1, and of 1, 2 and 3 below it leaves 1 and 3.
        QTest::newRow("hierarchy, restricted") << true << "Kod <> 2" << QStringList { "1" };
        QTest::newRow("plain") << false << "" << QStringList { "1", "2", "3" };
        QTest::newRow("plain, restricted") << false << "Kod <> 2" << QStringList { "1", "3" };
    }
    void typeLists()
    {
        QFETCH(bool, hierarchy);
        QFETCH(QString, restriction);
        QFETCH(QStringList, types);
        QVERIFY(use(Engine::SQLite));
        // The key is in lower case, as the fake security looks it up, and it must be there before
        // the browser opens its type list.
        if (!restriction.isEmpty())
            dm().fakeSecurity().restrictions.insert(QStringLiteral("typrozdeleni"), restriction);
        if (hierarchy) {
            auto b = browser<THierarchieRozdeleniBrowser>();
            QCOMPARE(divtest::Fixture::keys(*b->QL_TypRozdeleni, QStringLiteral("kod")), types);
            // With nothing in the settings the browser starts on type 1, also when the list is
            // restricted.
            QCOMPARE(b->DBLCB_DruhRozdeleni->KeyValue().toInt(), 1);
        } else {
            auto b = browser<TCSB_Rozdeleni>();
            QCOMPARE(divtest::Fixture::keys(*b->QL_TypRozdeleni, QStringLiteral("kod")), types);
            QCOMPARE(b->DBLCB_DruhRozdeleni->KeyValue().toInt(), 1);
        }
    }

    // ---- the hierarchy browser

    // Without the filter the grid follows the tree's cursor.
    void gridFollowsTree()
    {
        QVERIFY(use(Engine::SQLite));
        auto b = browser<THierarchieRozdeleniBrowser>();
        b->HierarchyTreeView->setCurrentItem(nodeOf(*b, QStringLiteral("C")));
        QCOMPARE(b->mainDataSet()->FieldByName(QStringLiteral("Kod")).AsString(), QStringLiteral("C"));
        // All four divisions of type 1 are still listed, so choosing C moved the cursor and did
        // not narrow the list.
        QCOMPARE(b->mainDataSet()->RecordCount(), 4);
    }

    // The municipality and the state show by name.
    void plainListColumns()
    {
        QVERIFY(use(Engine::SQLite));
        // Written before the browser is made, so that its first reading already has the values.
        // The last statement of the case clears them again for the cases that follow.
        fx->data().Execute(QStringLiteral("UPDATE Rozdeleni SET Obec = '582786', Stat = 'SK' WHERE Kod = 'B'"));
        auto b = browser<TCSB_Rozdeleni>();
        QStringList columns;
        for (int i = 0; i < b->DBGrid->Columns().Count(); ++i)
            columns << b->DBGrid->Columns()[i]->FieldName();
        // The two code columns are represented by their lookup fields, Obec_Look and Stat_Look, in
        // the places the grid shows them.
        QCOMPARE(columns,
            (QStringList { "Kod", "Popis", "Vedouci", "DatumVytvoreni", "DatumZruseni", "Ulice", "Mesto", "Obec_Look",
                "PSC", "Stat_Look", "Telefon", "Fax", "Email" }));
        TCustomADODataSet* ds = b->mainDataSet();
        QVERIFY(ds->Locate(QStringLiteral("Kod"), QStringLiteral("B")));
        QCOMPARE(ds->FieldByName(QStringLiteral("Obec_Look")).AsString(), QStringLiteral("Brno"));
        QCOMPARE(ds->FieldByName(QStringLiteral("Stat_Look")).AsString(), QStringLiteral("Slovensko"));
        // The lookup fields carry the plain captions, so the user does not see their technical
        // names.
        QCOMPARE(ds->FieldByName(QStringLiteral("Obec_Look")).DisplayLabel(), QStringLiteral("Obec"));
        QCOMPARE(ds->FieldByName(QStringLiteral("Stat_Look")).DisplayLabel(), QStringLiteral("Stát"));
        fx->data().Execute(QStringLiteral("UPDATE Rozdeleni SET Obec = NULL, Stat = NULL WHERE Kod = 'B'"));
    }

    void plainTypeChange()
    {
        QVERIFY(use(Engine::SQLite));
        {
            // The first browser lives in a block of its own, so it is gone before the second one
            // opens and reads the type from the settings.
            auto b = browser<TCSB_Rozdeleni>();
            QCOMPARE(sorted(divtest::Fixture::keys(*b->mainDataSet(), QStringLiteral("Kod"))),
                (QStringList { "A", "B", "C", "D" }));
            // C exists only in type 1. The change of type thus starts from a row that the new list
            // does not have.
            b->mainDataSet()->Locate(QStringLiteral("Kod"), QStringLiteral("C"));
            b->DBLCB_DruhRozdeleni->SelectRow(rowOfKey(*b->QL_TypRozdeleni, 2));
            QCOMPARE(
                sorted(divtest::Fixture::keys(*b->mainDataSet(), QStringLiteral("Kod"))), (QStringList { "E", "F" }));
            QCOMPARE(b->recordCountText(), QStringLiteral("2 záznamy"));
        }
        auto b = browser<TCSB_Rozdeleni>();
        QCOMPARE(b->DBLCB_DruhRozdeleni->KeyValue().toInt(), 2);
        QCOMPARE(sorted(divtest::Fixture::keys(*b->mainDataSet(), QStringLiteral("Kod"))), (QStringList { "E", "F" }));
    }

    void underTreeNode_data()
    {
        addEngines();
        QTest::newRow("SQLite") << Engine::SQLite;
        QTest::newRow("Firebird") << Engine::Firebird;
    }
    // One browser walks the tree: each node lists itself and what is under
    // it of the chosen type (E, of another type, sits under A too).
    void underTreeNode()
    {
        QFETCH(Engine, engine);
        if (!use(engine))
            return;
        // A comes again at the end to show that the list widens once more after the narrow ones of
        // C and D.
        const std::pair<const char*, QStringList> cases[] = {
            { "A", { "A", "B", "C" } },
            { "B", { "B", "C" } },
            { "C", { "C" } },
            { "D", { "D" } },
            { "A", { "A", "B", "C" } },
        };
        // The value 1 chooses the filter by tree node and has to be in the settings before the
        // browser is made.
        settings->currentSetIntegerDefault(QF_KteraRozdeleni, 1, 0);
        auto b = browser<THierarchieRozdeleniBrowser>();
        QVERIFY(b->RB_PodrizenaRozdeleni->isChecked());
        QCOMPARE(treeText(*b->fHierarchyList, b->HierarchyTreeView), QStringLiteral("A[B[C]],D"));
        // Reading the tree ends on its last division; the list follows the
        // node the tree shows selected.
        QCOMPARE(b->HierarchyTreeView->currentItem(), nodeOf(*b, QStringLiteral("A")));
        QCOMPARE(b->treeDataSet()->FieldByName(QStringLiteral("Kod")).AsString(), QStringLiteral("A"));
        QCOMPARE(
            sorted(divtest::Fixture::keys(*b->mainDataSet(), QStringLiteral("Kod"))), (QStringList { "A", "B", "C" }));
        for (const auto& [node, listed] : cases) {
            QTreeWidgetItem* n = nodeOf(*b, QString::fromLatin1(node));
            QVERIFY(n);
            b->HierarchyTreeView->setCurrentItem(n);
            QCOMPARE(sorted(divtest::Fixture::keys(*b->mainDataSet(), QStringLiteral("Kod"))), listed);
        }
        // All divisions of the type again, and the choice is kept.
        b->HierarchyTreeView->setCurrentItem(nodeOf(*b, QStringLiteral("B")));
        b->RB_VsechnaRozdeleni->click();
        QCOMPARE(sorted(divtest::Fixture::keys(*b->mainDataSet(), QStringLiteral("Kod"))),
            (QStringList { "A", "B", "C", "D" }));
        // Showing all divisions is the default, and a default is kept by removing the entry, not
        // by writing a value.
        QVERIFY(!settings->currentFindElement(QF_KteraRozdeleni));
        b->RB_PodrizenaRozdeleni->click();
        QCOMPARE(settings->currentGetIntegerDefault(QF_KteraRozdeleni, 0), 1);
        // B is still the tree's current node, so switching the filter back lists B and C without a
        // new selection.
        QCOMPARE(sorted(divtest::Fixture::keys(*b->mainDataSet(), QStringLiteral("Kod"))), (QStringList { "B", "C" }));
        QVERIFY(dialogs().messages.isEmpty());
    }

    // The engines' rows alternate in order from case to case, so that each
    // engine's database is made as seldom as possible.
    void typeChange_data()
    {
        addEngines();
        QTest::newRow("Firebird") << Engine::Firebird;
        QTest::newRow("SQLite") << Engine::SQLite;
    }
    void typeChange()
    {
        QFETCH(Engine, engine);
        if (!use(engine))
            return;
        {
            auto b = browser<THierarchieRozdeleniBrowser>();
            QCOMPARE(treeText(*b->fHierarchyList, b->HierarchyTreeView), QStringLiteral("A[B[C]],D"));
            b->DBLCB_DruhRozdeleni->SelectRow(rowOfKey(*b->QL_TypRozdeleni, 2));
            QCOMPARE(b->DBLCB_DruhRozdeleni->KeyValue().toInt(), 2);
            // E stands at the top level although it has a parent: that parent, A, is of type 1 and
            // so has no node in the tree of type 2.
            QCOMPARE(treeText(*b->fHierarchyList, b->HierarchyTreeView), QStringLiteral("E,F"));
            QCOMPARE(
                sorted(divtest::Fixture::keys(*b->mainDataSet(), QStringLiteral("Kod"))), (QStringList { "E", "F" }));
            // The default passed here is 1, so a missing entry would read as 1 and fail the
            // comparison.
            QCOMPARE(settings->currentGetIntegerDefault(KodZvolenehoDruhuRozdeleni, 1), 2);
        }
        // The next start shows the type chosen last.
        auto b = browser<THierarchieRozdeleniBrowser>();
        QCOMPARE(b->DBLCB_DruhRozdeleni->KeyValue().toInt(), 2);
        QCOMPARE(treeText(*b->fHierarchyList, b->HierarchyTreeView), QStringLiteral("E,F"));
        QCOMPARE(sorted(divtest::Fixture::keys(*b->mainDataSet(), QStringLiteral("Kod"))), (QStringList { "E", "F" }));
        // Back to the default type: nothing is kept for it.
        b->DBLCB_DruhRozdeleni->SelectRow(rowOfKey(*b->QL_TypRozdeleni, 1));
        QCOMPARE(treeText(*b->fHierarchyList, b->HierarchyTreeView), QStringLiteral("A[B[C]],D"));
        QVERIFY(!settings->currentFindElement(KodZvolenehoDruhuRozdeleni));
    }

    void hierarchyCheck_data()
    {
        addEngines();
        QTest::addColumn<bool>("yes");
        for (Engine e : { Engine::SQLite, Engine::Firebird }) {
            QTest::newRow(qPrintable(refektatest::engineName(e) + " Yes")) << e << true;
            QTest::newRow(qPrintable(refektatest::engineName(e) + " No")) << e << false;
        }
    }
    void hierarchyCheck()
    {
        QFETCH(Engine, engine);
        QFETCH(bool, yes);
        if (!use(engine))
            return;
        TADOConnection* c = &fx->data();
        // A failed comparison returns from the method at once, so putting C back under B is left
        // to a destructor. The hierarchy must be rebuilt after the update, or the next browser
        // would ask its question too.
        struct Restore {
            TADOConnection* c;
            ~Restore()
            {
                c->Execute(QStringLiteral("UPDATE Rozdeleni SET Rodic = 'B' WHERE Kod = 'C'"));
                RegenerateDivisionHierarchy(c);
            }
        } restore { c };
        // C left its place under B without the table hearing of it.
        c->Execute(QStringLiteral("UPDATE Rozdeleni SET Rodic = 'A' WHERE Kod = 'C'"));
        // Makes sure that the move really left the table out of step before the browser is tested
        // on it.
        QVERIFY(!CheckDivisionHierarchy(c));
        // The answer has to be waiting beforehand, because the browser asks while it is being
        // created.
        dialogs().answerMessage(yes ? mrYes : mrNo);
        {
            auto b = browser<THierarchieRozdeleniBrowser>();
            QCOMPARE(dialogs().messages.size(), 1);
            QCOMPARE(shown(dialogs().messages[0].text), shown(CheckQuestion));
            QCOMPARE(dialogs().messages[0].defaultResult, mrYes);
            // Yes rebuilds the table and No leaves it as it was, so the check returns the very
            // answer that was given.
            QCOMPARE(CheckDivisionHierarchy(c), yes);
            // The tree shows C beside B after either answer. It therefore follows the parent
            // columns and not the hierarchy table, which is still stale after No.
            QCOMPARE(treeText(*b->fHierarchyList, b->HierarchyTreeView), QStringLiteral("A[B,C],D"));
        }
    }

    void regenerateAction_data()
    {
        addEngines();
        QTest::newRow("Firebird") << Engine::Firebird;
        QTest::newRow("SQLite") << Engine::SQLite;
    }
    void regenerateAction()
    {
        QFETCH(Engine, engine);
        if (!use(engine))
            return;
        TADOConnection* c = &fx->data();
        auto b = browser<THierarchieRozdeleniBrowser>();
        QVERIFY(dialogs().messages.isEmpty());
        // Deleted only after the browser has opened, so the opening itself has nothing to ask
        // about.
        c->Execute(QStringLiteral("DELETE FROM HierarchieRozdeleni WHERE KodPodrizene = 'C'"));
        // Enter answers the default, No.
        b->A_RegenerovatHierarchii->trigger();
        QCOMPARE(dialogs().messages.size(), 1);
        QCOMPARE(shown(dialogs().messages[0].text), shown(RegenerateQuestion));
        QCOMPARE(dialogs().messages[0].defaultResult, mrNo);
        // The default answer changed nothing: the rows of C are still missing.
        QVERIFY(!CheckDivisionHierarchy(c));
        dialogs().answerMessage(mrYes);
        b->A_RegenerovatHierarchii->trigger();
        QVERIFY(CheckDivisionHierarchy(c));
        // The table pairs a division with each one above it and with itself, so C has three rows:
        // A, B and C. The pair with itself matches the node listing itself in the filtered grid.
        // The rebuild also restores the deleted rows for later cases.
        QCOMPARE(fx->column(QStringLiteral("SELECT KodNadrazene FROM HierarchieRozdeleni WHERE KodPodrizene = 'C' "
                                           "ORDER BY KodNadrazene")),
            (QStringList { "A", "B", "C" }));
    }

    // ---- new records

    void newDivision_data()
    {
        QTest::addColumn<int>("where"); // 0 hierarchy grid, 1 hierarchy tree, 2 plain list
        QTest::newRow("hierarchy grid") << 0;
        QTest::newRow("hierarchy tree") << 1;
        QTest::newRow("plain list") << 2;
    }
    void newDivision()
    {
        QFETCH(int, where);
        QVERIFY(use(Engine::SQLite));
        // Type 2 is chosen beforehand, so a new record with 2 must have taken it from the choice
        // and not from the default 1.
        settings->currentSetIntegerDefault(KodZvolenehoDruhuRozdeleni, 2, 1);
        std::unique_ptr<TAbstractBrowser> b;
        TCustomADODataSet* ds = nullptr;
        if (where < 2) {
            auto h = browser<THierarchieRozdeleniBrowser>();
            ds = where == 0 ? h->mainDataSet() : h->treeDataSet();
            // The move changes only the owner. The browser stays where it is, and so ds remains
            // valid.
            b = std::move(h);
        } else {
            b = browser<TCSB_Rozdeleni>();
            ds = b->mainDataSet();
        }
        ds->Insert();
        QCOMPARE(ds->FieldByName(QStringLiteral("KodTypuRozdeleni")).AsInteger(), 2);
        QCOMPARE(ds->FieldByName(QStringLiteral("DatumVytvoreni")).Value().toDate(), divtest::Today);
        // The record was never posted, so cancelling leaves the shared tables as they were.
        ds->Cancel();
    }

    // ---- the record form

    void townLookup_data()
    {
        QTest::addColumn<bool>("chosen");
        QTest::newRow("chosen") << true;
        QTest::newRow("cancelled") << false;
    }
    void townLookup()
    {
        QFETCH(bool, chosen);
        QVERIFY(use(Engine::SQLite));
        auto b = browser<TCSB_Rozdeleni>();
        TCustomADODataSet* ds = b->mainDataSet();
        QVERIFY(ds->Locate(QStringLiteral("Kod"), QStringLiteral("A")));
        std::unique_ptr<TFormMP_Rozdeleni> form(
            TAbstractBrowserForm::Create<TFormMP_Rozdeleni>(b.get(), settings.get(), ds));
        QString positionedOn;
        // Runs in place of the modal dialog, and its result is the dialog's result. A dialog of
        // another class is cancelled, which leaves positionedOn empty and fails the comparison
        // below.
        dialogs().answerDialog([&](QDialog* d) {
            auto* list = qobject_cast<TLookUpClientServerBrowser*>(d);
            if (!list)
                return int(mrCancel);
            TCustomADODataSet* towns = list->mainDataSet();
            // Read before anything is located, so it is the town the lookup itself chose to start
            // on, that of the division.
            positionedOn = towns->FieldByName(QStringLiteral("Mesto")).AsString();
            if (!chosen)
                return int(mrCancel);
            towns->Locate(QStringLiteral("Mesto"), QStringLiteral("Brno"));
            list->A_OKExecute();
            return list->result();
        });
        QCOMPARE(form->MestoLookup(), chosen);
        QCOMPARE(positionedOn, QStringLiteral("Praha"));
        // A chosen town puts the record into editing, while a cancelled lookup must leave it
        // untouched.
        QCOMPARE(ds->State(), chosen ? dsEdit : dsBrowse);
        // The choice brings all four values from the row of Brno. After a cancel they are A's own:
        // postal code and town, with no municipality or state.
        const QStringList expected
            = chosen ? QStringList { "60200", "Brno", "582786", "CZ" } : QStringList { "11000", "Praha", "", "" };
        QStringList values;
        for (const char* f : { "PSC", "Mesto", "Obec", "Stat" })
            values << ds->FieldByName(QString::fromLatin1(f)).AsString();
        QCOMPARE(values, expected);
        // Drops the edit, so that A keeps Praha for the copy cases.
        if (ds->State() == dsEdit)
            ds->Cancel();
    }

    void codeListLookups_data()
    {
        QTest::addColumn<bool>("state");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("municipality") << false << "Výběr obce"
                                      << "582786";
        QTest::newRow("state") << true << "Výběr státu"
                               << "SK";
    }
    void codeListLookups()
    {
        QFETCH(bool, state);
        QFETCH(QString, caption);
        QFETCH(QString, chosen);
        QVERIFY(use(Engine::SQLite));
        auto b = browser<TCSB_Rozdeleni>();
        TCustomADODataSet* ds = b->mainDataSet();
        // D has neither a municipality nor a state, so the value found afterwards can only have
        // come from the lookup.
        QVERIFY(ds->Locate(QStringLiteral("Kod"), QStringLiteral("D")));
        std::unique_ptr<TFormMP_Rozdeleni> form(
            TAbstractBrowserForm::Create<TFormMP_Rozdeleni>(b.get(), settings.get(), ds));
        dialogs().answerDialog([&](QDialog* d) {
            auto* list = qobject_cast<TLookUpClientServerBrowser*>(d);
            // If the code is not in the list, the dialog is cancelled and the lookup is expected
            // to report it, failing the check that follows.
            if (!list || !list->mainDataSet()->Locate(QStringLiteral("kod"), chosen))
                return int(mrCancel);
            list->A_OKExecute();
            return list->result();
        });
        QVERIFY(state ? form->StatLookup() : form->ObecLookup());
        // The recorded caption shows that the right one of the two lists was opened, and only
        // once.
        QCOMPARE(dialogs().dialogs, QStringList { caption });
        QCOMPARE(ds->State(), dsEdit);
        QCOMPARE(ds->FieldByName(QLatin1String(state ? "Stat" : "Obec")).AsString(), chosen);
        ds->Cancel();
    }

    // F5 opens the list of the address field that has the focus, unless
    // the field is read-only.
    void lookupKey()
    {
        QVERIFY(use(Engine::SQLite));
        auto b = browser<TCSB_Rozdeleni>();
        std::unique_ptr<TFormMP_Rozdeleni> form(
            TAbstractBrowserForm::Create<TFormMP_Rozdeleni>(b.get(), settings.get(), b->mainDataSet()));
        form->show();
        // The case depends on keyboard focus, so the window has to be on the screen and active
        // before the first key is sent.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        const QString towns = QStringLiteral("Seznam pro výběr");
        // The town and the postal code share one list. The street has none, so F5 there must open
        // nothing, as on a read-only field.
        const struct {
            const char* control;
            bool readOnly;
            QString opened;
        } cases[] = {
            { "DBEditMesto", false, towns },
            { "DBEditPSC", false, towns },
            { "DBLCB_Obec", false, QStringLiteral("Výběr obce") },
            { "DBLCB_Stat", false, QStringLiteral("Výběr státu") },
            { "DBEditUlice", false, QString() },
            { "DBEditMesto", true, QString() },
            { "DBLCB_Stat", true, QString() },
        };
        for (const auto& c : cases) {
            auto* w = form->findChild<QWidget*>(QString::fromLatin1(c.control));
            QVERIFY(w);
            // Set anew for each row, since the same control comes up both writable and read-only.
            dynamic_cast<TDBControl*>(w)->setReadOnly(c.readOnly);
            w->setFocus();
            // Makes sure the control took the focus; otherwise an empty result would say nothing
            // about the read-only rows.
            QCOMPARE(form->focusWidget(), w);
            // Emptied before each key, so that the comparison sees only what this one opened.
            dialogs().dialogs.clear();
            QTest::keyClick(w, Qt::Key_F5);
            QCOMPARE(dialogs().dialogs, c.opened.isEmpty() ? QStringList() : QStringList { c.opened });
        }
        form->hide();
    }

    // The page tree holds the record page; the header names the type.
    void recordFormShows()
    {
        QVERIFY(use(Engine::SQLite));
        settings->currentSetIntegerDefault(KodZvolenehoDruhuRozdeleni, 2, 1);
        auto b = browser<THierarchieRozdeleniBrowser>();
        std::unique_ptr<TFormMP_Rozdeleni> form(
            TAbstractBrowserForm::Create<TFormMP_Rozdeleni>(b.get(), settings.get(), b->mainDataSet()));
        // No type has been shown yet. Showing the form loads the caption of type 2, and the field
        // holds 2 afterwards.
        QCOMPARE(form->lastDisplayedTypRozdeleni, -1);
        form->show();
        QCOMPARE(form->TreeView->topLevelItemCount(), 2);
        QCOMPARE(form->TreeView->topLevelItem(0)->text(0), QStringLiteral("Rozdělení"));
        QCOMPARE(form->TreeView->topLevelItem(1)->text(0), QStringLiteral("Členové rozdělení"));
        QCOMPARE(form->L_TypRozdeleni->text(), QStringLiteral("Dílny"));
        // The members page makes its shift form over the division at its
        // first visit and keeps it.
        QVERIFY(!TAbstractShiftForm::findFirstNestedShiftForm(form->PanelClenove));
        form->TreeView->setCurrentItem(form->TreeView->topLevelItem(1));
        QCOMPARE(form->PageControl->ActivePage(), form->TabSheetClenove);
        auto* members
            = qobject_cast<TSForm_ClenoveRozdeleni*>(TAbstractShiftForm::findFirstNestedShiftForm(form->PanelClenove));
        QVERIFY(members);
        // The members page uses the form's own data source as its master, so both stand on the
        // same division.
        QCOMPARE(members->MasterDataSource, form->DataSource);
        form->TreeView->setCurrentItem(form->TreeView->topLevelItem(0));
        form->TreeView->setCurrentItem(form->TreeView->topLevelItem(1));
        // The same pointer after leaving and coming back proves that the page was not built a
        // second time.
        QCOMPARE(TAbstractShiftForm::findFirstNestedShiftForm(form->PanelClenove), members);
        QCOMPARE(form->lastDisplayedTypRozdeleni, 2);
        QVERIFY(form->QL_Obec->Active());
        QVERIFY(form->QL_Stat->Active());
        form->hide();
        // The two code lists are open only while the form is visible.
        QVERIFY(!form->QL_Obec->Active());
        QVERIFY(!form->QL_Stat->Active());
    }

    void copyWithMembers_data()
    {
        addEngines();
        QTest::addColumn<bool>("withMembers");
        QTest::addColumn<bool>("failing");
        for (Engine e : { Engine::SQLite, Engine::Firebird }) {
            const QString name = refektatest::engineName(e);
            QTest::newRow(qPrintable(name + " with members")) << e << true << false;
            QTest::newRow(qPrintable(name + " plain copy")) << e << false << false;
            QTest::newRow(qPrintable(name + " member copy fails")) << e << true << true;
        }
    }
    void copyWithMembers()
    {
        QFETCH(Engine, engine);
        QFETCH(bool, withMembers);
        QFETCH(bool, failing);
        if (!use(engine))
            return;
        // Novak has two memberships, one ended and one open, and Dvorak an ended one. The copy
        // thus meets both a repeated person and end dates.
        membership(QStringLiteral("A"), Novak, QDate(2020, 1, 1), QDate(2024, 12, 31));
        membership(QStringLiteral("A"), Novak, QDate(2025, 2, 1), NoDay);
        membership(QStringLiteral("A"), Dvorak, QDate(2021, 5, 1), QDate(2023, 6, 30));
        // Remembered to prove that copying leaves the original division's memberships alone.
        const QStringList ofA = members(QStringLiteral("A"));
        // Cleans up on an early return as well. As it is declared before the browser and the form,
        // it is destroyed after them, when neither holds the rows it deletes.
        struct Drop {
            TestDivisions* t;
            ~Drop() { t->dropCopies(); }
        } drop { this };
        // It has the same person and start day as the first membership to be copied, so the insert
        // of that one collides with it.
        if (failing) // left behind by an earlier division of that code
            membership(QStringLiteral("#A"), Novak, QDate(2020, 1, 1), QDate(2020, 6, 30));
        auto b = browser<TCSB_Rozdeleni>();
        TCustomADODataSet* ds = b->mainDataSet();
        QVERIFY(ds->Locate(QStringLiteral("Kod"), QStringLiteral("A")));
        std::unique_ptr<TFormMP_Rozdeleni> form(
            TAbstractBrowserForm::Create<TFormMP_Rozdeleni>(b.get(), settings.get(), ds));
        // Queued first, because newRecordFromCopy asks its question before it returns.
        dialogs().answerMessage(withMembers ? mrYes : mrNo);
        form->newRecordFromCopy();
        QCOMPARE(dialogs().messages[0].text, QStringLiteral("Vytvořit kopii rozdělení včetně členů ?"));
        QCOMPARE(dialogs().messages[0].defaultResult, mrYes);
        QCOMPARE(members(QStringLiteral("A")), ofA);
        if (!withMembers) {
            // The frame's copy waits in the form, unposted, without members.
            QCOMPARE(ds->State(), dsInsert);
            QCOMPARE(ds->FieldByName(QStringLiteral("Kod")).AsString(), QStringLiteral("A"));
            QCOMPARE(ds->FieldByName(QStringLiteral("Mesto")).AsString(), QStringLiteral("Praha"));
            ds->Cancel();
            // Nothing may reach the database before the user posts the record, neither members nor
            // the division.
            QVERIFY(members(QStringLiteral("#A")).isEmpty());
            QVERIFY(fx->column(QStringLiteral("SELECT Kod FROM Rozdeleni WHERE Kod = '#A'")).isEmpty());
        } else {
            // Here the copy is already posted, under the code of the original with "#" in front,
            // so that stored memberships can refer to it.
            QCOMPARE(ds->State(), dsBrowse);
            QCOMPARE(ds->FieldByName(QStringLiteral("Kod")).AsString(), QStringLiteral("#A"));
            QCOMPARE(
                fx->column(QStringLiteral("SELECT Mesto FROM Rozdeleni WHERE KodTypuRozdeleni = 1 AND Kod = '#A'")),
                QStringList { "Praha" });
            if (failing) {
                QCOMPARE(dialogs().messages.size(), 2);
                // The wording after the fixed head depends on the engine, so it is only required
                // not to be empty.
                const QString text = shown(dialogs().messages[1].text);
                const QString head = shown(QStringLiteral("Chyba při vkládání členů skupiny.\rChyba "));
                QVERIFY2(text.startsWith(head) && text.size() > head.size(), qPrintable(text));
                QCOMPARE(dialogs().messages[1].type, TMsgDlgType::mtError);
                // The division stays, but none of the three memberships was added, not even those
                // without a collision. Only the row put there beforehand is left.
                QCOMPARE(members(QStringLiteral("#A")), QStringList { "7001011111|2020-01-01|2020-06-30" });
            } else {
                QCOMPARE(dialogs().messages.size(), 1);
                // The copies keep their start days and lose their end days: the membership that
                // ended on 2024-12-31 is open in the new division.
                QCOMPARE(members(QStringLiteral("#A")),
                    (QStringList { "7001011111|2020-01-01|-", "7001011111|2025-02-01|-", "7502022222|2021-05-01|-" }));
            }
        }
    }

    // ---- registration

    void registry()
    {
        QVERIFY(use(Engine::SQLite));
        // The factory is found by class name alone and returns the base form type, so the cast
        // below proves which class it makes.
        const TNonModalFormFactory make = FrameClassRegistry().nonModalFormFactory(QStringLiteral("TCSB_Rozdeleni"));
        QVERIFY(make);
        std::unique_ptr<TAbstractNonModalForm> form(make(nullptr, settings.get(), QString(), nullptr));
        auto* plain = qobject_cast<TCSB_Rozdeleni*>(form.get());
        QVERIFY(plain);
        QCOMPARE(sorted(divtest::Fixture::keys(*plain->mainDataSet(), QStringLiteral("Kod"))),
            (QStringList { "A", "B", "C", "D" }));
        form.reset();

        TMainWindow w;
        // The main window's action leads to the hierarchy browser and not to the plain list made
        // above.
        QCOMPARE(w.registeredNameOf(w.A_Rozdeleni), QStringLiteral("THierarchieRozdeleniBrowser"));
        w.A_Rozdeleni->trigger();
        // Looked up under the same registered name, with an empty second argument, to show that
        // the window keeps track of the form its action opened.
        TAbstractNonModalForm* opened = w.findNonModalForm(QStringLiteral("THierarchieRozdeleniBrowser"), QString());
        QVERIFY(qobject_cast<THierarchieRozdeleniBrowser*>(opened));
        QCOMPARE(opened->windowTitle(), QStringLiteral("Hierarchie rozdělení osob"));
    }
};

// Supplies main with a GUI application, which the browsers and forms need. The moc file is
// included below because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(TestDivisions)
#include "tst_divisions.moc"
