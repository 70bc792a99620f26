/*
 * Compares how the ID key column comes out in a plain nested browser and in a side list of a shift
 * form. Both browsers are built over the same one-row table, each with its own query from a shared
 * lambda and its own child container. The designed column is read from the column settings right
 * after creation, and the shown one from the grid after activation.
 */
#include "frame/tests/dbappwindow/DBAppFixture.h"

#include "frame/AShiftBrws.h"
#include "frame/DbGrColS.h"
#include "platform/ui/DBGrids.h"

#include <QtTest>

using namespace dmtest;
using namespace dbapptest;

namespace {

const QString Structure = QStringLiteral(R"x(
ApplicationID = "TESTAPP"
ApplicationTitle = "Zkušební aplikace"
VersionTimeStamp = datetime "2024-03-05 14:30:00"
DatabaseStructure {
  OSOBA {
    Title = "Osoby"
    Number = 1
    Fields [
      ID { Type = "INTEGER" Title = "Číslo" Primary = true Required = true }
      Jmeno { Type = "varchar(30)" Title = "Jméno" }
    ]
  }
}
DBObjectList { }
DefaultRecords { }
DBObjectsDescriptions { }
)x");

class TPlainNested : public TAbstractNestedBrowser {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TPlainNested")
public:
    TPlainNested(QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra)
        : TAbstractNestedBrowser(owner, ccf, id, extra)
    {
    }
};

// The designed column of the key field, as the column layouts keep it.
TExtendedColumn* designedKeyColumn(TAbstractBrowser* b)
{
    // These are the designed columns, kept apart from the grid's own Columns(), so they can be
    // read before FormActivate(). The cast gives null when the column is of another class, which
    // is why callers test the pointer first.
    TDBGridColumns& designed = *b->columnSettings->originalColumns;
    return qobject_cast<TExtendedColumn*>(designed.FindColumn(QStringLiteral("ID")));
}

} // namespace

// The key columns of the side lists stay editable where another list
// protects them while no record is inserted.
class TestShiftBrowserKeys : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The plain browser is the control case: its key is primary and read-only. Without it, the
    // side list checks would also pass if no browser protected its key at all.
    void keyColumnsStayEditable()
    {
        Fixture f;
        f.makeDatabaseFrom(Structure);
        f.useDatabase();
        std::unique_ptr<TestModule> module(TAbstractDataModule::Create<TestModule>());
        module->security->admin = true;
        module->Connection->Execute(QStringLiteral("INSERT INTO OSOBA (ID, Jmeno) VALUES (1, 'Eva')"));
        TGContainerPtr ccf = TGConfigurationContainer::Create();
        auto query = [&] {
            auto q = std::make_unique<TADOQuery>(QStringLiteral("Q"));
            q->setConnection(module->Connection.get());
            q->SQL().setText(QStringLiteral("SELECT * FROM OSOBA"));
            module->createPersistentFields(*q, false);
            return q;
        };

        auto plainQuery = query();
        // The extra data carries a raw pointer to the query. The query is declared before the
        // browser, so it is destroyed after it; keep that order.
        TBrowserExtraData plainExtra { plainQuery.get(), nullptr, nullptr };
        std::unique_ptr<TPlainNested> plain(TAbstractBrowser::Create<TPlainNested>(
            nullptr, NeedChildContainer(ccf.get(), QStringLiteral("Plain")), QString(), &plainExtra));
        TExtendedColumn* plainKey = designedKeyColumn(plain.get());
        QVERIFY(plainKey);
        QVERIFY(plainKey->primary);
        QVERIFY(plainKey->ReadOnly());

        auto sideQuery = query();
        TBrowserExtraData sideExtra { sideQuery.get(), nullptr, nullptr };
        std::unique_ptr<TAbstractNestedShiftBrowser> side(TShiftBrowserClass::of<TAbstractNestedShiftBrowser>().create(
            nullptr, NeedChildContainer(ccf.get(), QStringLiteral("Side")), QString(), &sideExtra, {}));
        TExtendedColumn* sideKey = designedKeyColumn(side.get());
        QVERIFY(sideKey);
        QVERIFY(!sideKey->primary);
        QVERIFY(!sideKey->ReadOnly());
        side->FormActivate();
        // The designed column was already checked, so this shows that activation does not turn the
        // protection back on in the grid.
        TColumn* shownKey = side->DBGrid->Columns().FindColumn(QStringLiteral("ID"));
        QVERIFY(shownKey);
        QVERIFY(!shownKey->ReadOnly());
        QVERIFY(!side->A_NewRecord->isEnabled());
        QVERIFY(!side->A_DeleteRecord->isEnabled());
    }
};

QTEST_MAIN(TestShiftBrowserKeys)
#include "tst_shiftbrowser_keys.moc"
