/*
 * Exercises TDBGridColumnsSettings, which saves and restores a grid's columns and fonts as named
 * layouts in a configuration container. One SQLite table is made for the whole run, while each
 * test gets a fresh query, data source, form with grid, container and scripted dialog service. A
 * typical test builds the settings object over the grid, creates layout "L", changes the grid or
 * the container, stores or loads, and then compares the grid with the entries in the container.
 * The settings object must be built after the grid has its data source, because it copies the
 * columns it finds at that moment as the designed ones. Later loads start from those copies.
 */
#include "frame/DbGrColS.h"

#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/ui/GSysUtilUI.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/DialogService.h"

#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The form that holds the grid; its class name appears in the creation failure.
class TFormZkouska : public QWidget {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TFormZkouska")
public:
    TFormZkouska()
    {
        // The form is the Qt parent and deletes the grid with itself, so the public pointer is
        // valid only as long as the form lives.
        grid = new TDBGrid(this);
        auto* l = new QVBoxLayout(this);
        l->addWidget(grid);
    }
    TDBGrid* grid;
};

// Runs fn and returns the message of the Exception it throws. The marker text for a normal return
// matches no expected message, so a call that unexpectedly succeeds fails the comparison. Other
// exception types are not caught here.
QString failureOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<no failure>");
}

// Joins the field names in column order, so one string comparison checks which columns are present
// and in what order, for example "E A C". No columns give an empty string.
QString fieldsOf(const TDBGridColumns& columns)
{
    QStringList names;
    for (int i = 0; i < columns.Count(); ++i)
        names << columns[i]->FieldName();
    return names.join(QLatin1Char(' '));
}

} // namespace

// Qt Test calls the private slots by name: initTestCase once, then init and cleanup around each
// test, and around each data row of storedIndexes. Only the table and its single row are shared
// between tests, so a test must leave that row as it found it.
class TestColumnLayouts : public QObject {
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the connection goes before the directory holding
    // its database file is removed. Keep the directory declared ahead of the connection.
    QTemporaryDir dir;
    TADOConnection connection;
    std::unique_ptr<TADOQuery> ds;
    std::unique_ptr<TDataSource> source;
    std::unique_ptr<TFormZkouska> form;
    TGContainerPtr ccf;
    std::shared_ptr<TScriptedDialogService> dialogs;

    // Goes through the current form on each call, so it stays right in a test that replaces the
    // form.
    TDBGrid& grid() { return *form->grid; }

    // Follows the path layout, "columns", field name to the entry of one column. It only looks up
    // and does not create, so tests call it once the entry has been written. The const cast lets
    // the result be used like the pointers that createSetting returns.
    TGConfigurationContainer* entry(TGConfigurationContainer* layout, const QString& field)
    {
        return const_cast<TGConfigurationContainer*>(
            ChildContainer(ChildContainer(layout, QStringLiteral("columns")), field));
    }

private slots:
    void initTestCase()
    {
        connection.setConnectionString(
            QStringLiteral("Provider=SQLite;Data Source=%1").arg(dir.filePath(QStringLiteral("l.db"))));
        connection.Open();
        // KAT is left out of the query in init, which gives the usual five columns A to E. Only
        // lookupKeyColumn selects it.
        connection.Execute(QStringLiteral("CREATE TABLE T (A INTEGER PRIMARY KEY, B VARCHAR(20), C VARCHAR(20), "
                                          "D INTEGER, E INTEGER, KAT INTEGER)"));
        connection.Execute(QStringLiteral("INSERT INTO T (A, B, C, D, E, KAT) VALUES (1, 'x', 'y', 2, 3, 1)"));
    }

    void init()
    {
        // Messages are answered from a script instead of waiting for a user. The test keeps its
        // own shared pointer so it can queue answers and read what was shown.
        dialogs = std::make_shared<TScriptedDialogService>();
        SetDialogService(dialogs);
        ds = std::make_unique<TADOQuery>();
        ds->setConnection(&connection);
        ds->SQL().setText(QStringLiteral("SELECT A, B, C, D, E FROM T"));
        // The query is open before the grid is connected, so the grid can derive its default
        // columns from the fields.
        ds->Open();
        source = std::make_unique<TDataSource>(ds.get());
        form = std::make_unique<TFormZkouska>();
        grid().setDataSource(source.get());
        // Replaces the container of the previous test, so no layout carries over.
        ccf = TGConfigurationContainer::Create();
    }

    void cleanup()
    {
        // An answer still queued means that a message the test expected was never shown.
        QCOMPARE(dialogs->pendingAnswers(), 0);
        // Taken down in the reverse order of use: the grid refers to the data source, and the data
        // source to the query. The test's settings object is a local and is already gone by now.
        form.reset();
        source.reset();
        ds.reset();
        SetDialogService(nullptr);
    }

    void gridBecomesLinkedCopiesOfTheDesignedColumns()
    {
        // Without explicit columns the grid is in the default state. Building the settings object
        // alone turns it to customized and leaves two sets of columns: the designed ones in
        // originalColumns and the ones the grid shows.
        QCOMPARE(grid().Columns().State(), TDBGridColumns::csDefault);
        TDBGridColumnsSettings s(ccf.get(), &grid(), nullptr, false);
        QCOMPARE(grid().Columns().State(), TDBGridColumns::csCustomized);
        QCOMPARE(fieldsOf(*s.originalColumns), QStringLiteral("A B C D E"));
        QCOMPARE(fieldsOf(grid().Columns()), QStringLiteral("A B C D E"));
        for (int i = 0; i < 5; ++i) {
            auto* c = qobject_cast<TExtendedColumn*>(grid().Columns()[i]);
            auto* d = qobject_cast<TExtendedColumn*>(s.originalColumns->Items(i));
            QVERIFY(c && d);
            // The link runs both ways: a shown column finds its designed counterpart and the
            // designed one finds the shown column.
            QCOMPARE(c->columnReference.data(), d);
            QCOMPARE(d->columnReference.data(), c);
        }
    }

    void equalToDesignedStoresOnlyTheTime()
    {
        TDBGridColumnsSettings s(ccf.get(), &grid(), nullptr, false);
        TGConfigurationContainer* layout = s.createSetting(QStringLiteral("L"));
        // Storing returns the layout's own container, the same pointer createSetting gave.
        QCOMPARE(s.storeColumnsToCCF(grid().Columns(), QStringLiteral("L")), layout);
        // The two elements are the saving time and the "columns" container. Only differences from
        // the design are written, so the five column entries exist but are empty.
        QCOMPARE(layout->currentCount(), 2);
        QVERIFY(layout->currentFindElement(QStringLiteral("lastSavingDateTime"))->isDateTime());
        const TGConfigurationContainer* columns = ChildContainer(layout, QStringLiteral("columns"));
        QVERIFY(columns);
        QCOMPARE(columns->currentCount(), 5);
        for (int i = 0; i < 5; ++i) {
            QVERIFY(columns->currentItems(i)->isContainer());
            QCOMPARE(columns->currentItems(i)->currentCount(), 0);
        }
    }

    void defaultReadOnlyStatus()
    {
        // The last argument makes read-only the default status, so the stored exception is a
        // column that can be edited.
        TDBGridColumnsSettings s(ccf.get(), &grid(), nullptr, true);
        TGConfigurationContainer* layout = s.createSetting(QStringLiteral("L"));
        for (int i = 0; i < 5; ++i)
            grid().Columns()[i]->setReadOnly(i != 1);
        s.storeColumnsToCCF(grid().Columns(), QStringLiteral("L"));
        // A and C are read-only, which equals the default, so nothing is written. B is editable
        // and gets the single key ReadOnly = false.
        QCOMPARE(entry(layout, QStringLiteral("A"))->currentCount(), 0);
        QCOMPARE(entry(layout, QStringLiteral("B"))->currentCount(), 1);
        QCOMPARE(entry(layout, QStringLiteral("B"))->currentGetBoolean(QStringLiteral("ReadOnly")), false);
        QCOMPARE(entry(layout, QStringLiteral("C"))->currentCount(), 0);
        // Read back: without the key a column is read-only.
        s.loadColumnsFromCCF(grid().Columns(), QStringLiteral("L"), false);
        QCOMPARE(grid().Columns()[1]->ReadOnly(), false);
        QCOMPARE(grid().Columns()[0]->ReadOnly(), true);
        QCOMPARE(grid().Columns()[2]->ReadOnly(), true);
    }

    void positionsOfShownAndHiddenColumns()
    {
        TDBGridColumnsSettings s(ccf.get(), &grid(), nullptr, false);
        TGConfigurationContainer* layout = s.createSetting(QStringLiteral("L"));
        // Visibility is written straight into the layout. The grid changes only with the load that
        // follows, whose second argument true leaves hidden columns out.
        s.setColumnVisibility(QStringLiteral("B"), layout, false);
        s.setColumnVisibility(QStringLiteral("D"), layout, false);
        s.loadColumnsSettingFromCCF(QStringLiteral("L"), true);
        QCOMPARE(fieldsOf(grid().Columns()), QStringLiteral("A C E"));
        grid().Columns().Move(2, 0); // E dragged to the front
        s.storeColumnsSettingToCCF(QStringLiteral("L"));
        // Stored indexes count places among all five columns, not among the shown ones. A, C and E
        // held places 0, 2 and 4, and the new order E A C is dealt onto those same places: E 0, A
        // 2, C 4. Hidden B and D keep places 1 and 3 and need no index.
        QCOMPARE(entry(layout, QStringLiteral("E"))->currentGetInteger(QStringLiteral("Index")), 0);
        QCOMPARE(entry(layout, QStringLiteral("A"))->currentGetInteger(QStringLiteral("Index")), 2);
        QCOMPARE(entry(layout, QStringLiteral("C"))->currentGetInteger(QStringLiteral("Index")), 4);
        QVERIFY(entry(layout, QStringLiteral("B"))->currentIndexOf(QStringLiteral("Index")) < 0);
        QVERIFY(entry(layout, QStringLiteral("D"))->currentIndexOf(QStringLiteral("Index")) < 0);
        // With false the hidden columns are loaded too, which shows the full order: B and D are
        // still at places 1 and 3.
        s.loadColumnsSettingFromCCF(QStringLiteral("L"), false);
        QCOMPARE(fieldsOf(grid().Columns()), QStringLiteral("E B A D C"));
        s.loadColumnsSettingFromCCF(QStringLiteral("L"), true);
        QCOMPARE(fieldsOf(grid().Columns()), QStringLiteral("E A C"));
        // Written again unchanged, the places stay.
        s.storeColumnsSettingToCCF(QStringLiteral("L"));
        s.loadColumnsSettingFromCCF(QStringLiteral("L"), false);
        QCOMPARE(fieldsOf(grid().Columns()), QStringLiteral("E B A D C"));
    }

    // Supplies the rows for storedIndexes, which runs once per row. The expected orders follow
    // from taking the fields in designed order and exchanging each one with whatever stands at its
    // stored place.
    void storedIndexes_data()
    {
        QTest::addColumn<QList<int>>("indexes"); // per designed column A..E, -1 none
        QTest::addColumn<QString>("order");
        QTest::newRow("a permutation") << QList<int> { 4, 3, 2, 1, 0 } << "E D C B A";
        // A goes to 2 by changing places with C, giving C B A D E. Then C goes to 2 by changing
        // places with A, which brings back A B C D E.
        QTest::newRow("two storing one index: the later exchange decides")
            << QList<int> { 2, -1, 2, -1, -1 } << "A B C D E";
        // 99 is held to 4, so A and E change places. E is then already at its stored place 0.
        QTest::newRow("beyond the end is the last place") << QList<int> { 99, -1, -1, -1, 0 } << "E B C D A";
        // -5 is held to 0, so C and A change places. The value -1 cannot be tried as a stored
        // index, since it marks a field without one.
        QTest::newRow("negative is the first place") << QList<int> { -1, -1, -5, -1, -1 } << "C B A D E";
        QTest::newRow("none stored") << QList<int> { -1, -1, -1, -1, -1 } << "A B C D E";
    }
    void storedIndexes()
    {
        QFETCH(QList<int>, indexes);
        QFETCH(QString, order);
        TDBGridColumnsSettings s(ccf.get(), &grid(), nullptr, false);
        TGConfigurationContainer* layout = s.createSetting(QStringLiteral("L"));
        const QStringList fields { "A", "B", "C", "D", "E" };
        // Writes the indexes directly into the container, creating the entries on the way, because
        // storing from a grid would not produce duplicate or out-of-range values.
        for (int i = 0; i < 5; ++i)
            if (indexes[i] != -1)
                NeedChildContainer(NeedChildContainer(layout, QStringLiteral("columns")), fields[i])
                    ->currentSetInteger(QStringLiteral("Index"), indexes[i], true);
        s.loadColumnsSettingFromCCF(QStringLiteral("L"), false);
        QCOMPARE(fieldsOf(grid().Columns()), order);
    }

    void allHiddenKeepsTheFirst()
    {
        TDBGridColumnsSettings s(ccf.get(), &grid(), nullptr, false);
        TGConfigurationContainer* layout = s.createSetting(QStringLiteral("L"));
        for (const char* f : { "A", "B", "C", "D", "E" })
            s.setColumnVisibility(QString::fromLatin1(f), layout, false);
        // The caption is changed and stored so that the warning can be seen to use the layout's
        // title instead of the field name.
        grid().Columns()[0]->setTitleCaption(QStringLiteral("Klíč"));
        s.storeColumnsSettingToCCF(QStringLiteral("L"));
        // The answer has to be queued before the load, because the message comes up during it.
        dialogs->answerMessage(mrOk);
        s.loadColumnsSettingFromCCF(QStringLiteral("L"), true);
        QCOMPARE(fieldsOf(grid().Columns()), QStringLiteral("A"));
        QCOMPARE(dialogs->messages.size(), 1);
        QCOMPARE(dialogs->messages[0].type, TMsgDlgType::mtWarning);
        QCOMPARE(dialogs->messages[0].text,
            QStringLiteral(
                "Alespoň jeden sloupec musí zůstat viditelný.\nSlupec: \"Klíč\" bude nastaven jako viditelný!"));
        // The load also corrects the layout itself: A is now marked visible there, while B stays
        // hidden.
        QVERIFY(s.getColumnVisibility(QStringLiteral("A"), layout));
        QVERIFY(!s.getColumnVisibility(QStringLiteral("B"), layout));
    }

    void missingLayoutChangesNothing()
    {
        TDBGridColumnsSettings s(ccf.get(), &grid(), nullptr, false);
        s.createSetting(QStringLiteral("L"));
        // Puts the grid into a state unlike the design. After the move the order is E A B C D, so
        // the width goes to A.
        grid().Columns().Move(4, 0);
        grid().Columns()[1]->setWidth(123);
        TGridFont f = grid().Font();
        f.Name = QStringLiteral("DejaVu Serif");
        f.Size = 15;
        grid().setFont(f);
        // An unknown name must be refused before anything in the grid is touched. The order, width
        // and font set above are therefore compared after the failure.
        QCOMPARE(failureOf([&] { s.loadColumnsSettingFromCCF(QStringLiteral("Nic"), true); }),
            QStringLiteral("Stav sloupců nelze obnovit z nastavení sloupců s názvem: \"Nic\". Nastavení sloupců s "
                           "takovým názvem neexistuje!"));
        QCOMPARE(fieldsOf(grid().Columns()), QStringLiteral("E A B C D"));
        QCOMPARE(grid().Columns()[1]->Width(), 123);
        QCOMPARE(grid().Font(), f);
        QCOMPARE(failureOf([&] { s.storeColumnsToCCF(grid().Columns(), QStringLiteral("Nic")); }),
            QStringLiteral("Aktuální stav sloupců nelze uložit do nastavení sloupců s názvem: \"Nic\". Nastavení "
                           "sloupců s takovým názvem neexistuje!"));
        // An empty name: the designed columns and fonts, and nothing read or written.
        const auto before = ccf->clone();
        // An empty name is not an error like an unknown one. Both calls return false, and the load
        // still puts the grid back to its design.
        QVERIFY(!s.storeColumnsSettingToCCF(QString()));
        QVERIFY(!s.loadColumnsSettingFromCCF(QString(), true));
        QCOMPARE(fieldsOf(grid().Columns()), QStringLiteral("A B C D E"));
        QCOMPARE(grid().Font(), s.originalFont);
        // The copy taken before the two calls shows that neither of them wrote to the container.
        QVERIFY(ccf->isEqual(before.get()));
    }

    void fontsRoundTrip()
    {
        // The two fonts get different names, sizes, charsets and styles, so mixing up title and
        // cell values would show in the comparison.
        TDBGridColumnsSettings s(ccf.get(), &grid(), nullptr, false);
        TGConfigurationContainer* layout = s.createSetting(QStringLiteral("L"));
        TGridFont title = grid().TitleFont();
        title.Name = QStringLiteral("DejaVu Sans Mono");
        title.Size = 13;
        title.Charset = 238;
        title.Bold = true;
        title.StrikeOut = true;
        TGridFont cells = grid().Font();
        cells.Name = QStringLiteral("DejaVu Serif");
        cells.Size = 7;
        cells.Charset = 204;
        cells.Italic = true;
        cells.Underline = true;
        grid().setTitleFont(title);
        grid().setFont(cells);
        s.storeColumnsSettingToCCF(QStringLiteral("L"));
        const TGConfigurationContainer* g = ChildContainer(layout, QStringLiteral("DBGrid"));
        QVERIFY(g);
        QCOMPARE(g->currentGetInteger(QStringLiteral("TitleFontCharset")), 238);
        QCOMPARE(g->currentGetBoolean(QStringLiteral("TitleFontStyle_fsStrikeOut")), true);
        QCOMPARE(g->currentGetBoolean(QStringLiteral("FontStyle_fsUnderline")), true);
        // Bold was not changed in the cell font, so its key is absent. Styles are stored one by
        // one, and only where they differ from the design.
        QVERIFY(g->currentIndexOf(QStringLiteral("FontStyle_fsBold")) < 0);
        // Puts the original fonts back first, so the values compared below can only have come from
        // the stored layout.
        grid().setTitleFont(s.originalTitleFont);
        grid().setFont(s.originalFont);
        s.loadColumnsSettingFromCCF(QStringLiteral("L"), true);
        QCOMPARE(grid().TitleFont(), title);
        QCOMPARE(grid().Font(), cells);
    }

    void columnEntriesRoundTrip()
    {
        TDBGridColumnsSettings s(ccf.get(), &grid(), nullptr, false);
        TGConfigurationContainer* layout = s.createSetting(QStringLiteral("L"));
        TColumn* b = grid().Columns()[1];
        b->setWidth(77);
        b->setAlignment(AlignCenter);
        b->setColor(clBtnFace);
        b->setFontColor(RGBColor(1, 2, 3));
        b->setTitleCaption(QStringLiteral("Bé"));
        b->setTitleAlignment(AlignRightJustify);
        b->setTitleColor(RGBColor(4, 5, 6));
        b->setTitleFontColor(RGBColor(7, 8, 9));
        s.storeColumnsSettingToCCF(QStringLiteral("L"));
        const TGConfigurationContainer* e = entry(layout, QStringLiteral("B"));
        // A system colour goes in as the RGB value it has now.
        const TColor face = ResolveSysColor(clBtnFace);
        QVERIFY(!IsSystemColor(face));
        QCOMPARE(e->currentGetInteger(QStringLiteral("ColumnColor")), face);
        QCOMPARE(e->currentGetInteger(QStringLiteral("Width")), 77);
        // Loading with an empty name returns the grid to its design, so the next load has to bring
        // every changed property back from the container.
        s.loadColumnsSettingFromCCF(QString(), true);
        QCOMPARE(grid().Columns()[1]->Width(), s.originalColumns->Items(1)->Width());
        s.loadColumnsSettingFromCCF(QStringLiteral("L"), true);
        // The column is fetched again after the loads; do not rely on a column pointer taken
        // before a load.
        b = grid().Columns()[1];
        QCOMPARE(b->Width(), 77);
        QCOMPARE(b->Alignment(), AlignCenter);
        QCOMPARE(b->Color(), face);
        QCOMPARE(b->FontColor(), RGBColor(1, 2, 3));
        QCOMPARE(b->TitleCaption(), QStringLiteral("Bé"));
        QCOMPARE(b->TitleAlignment(), AlignRightJustify);
        QCOMPARE(b->TitleColor(), RGBColor(4, 5, 6));
        QCOMPARE(b->TitleFontColor(), RGBColor(7, 8, 9));
        // A load must also restore the link to the designed column, since storing compares against
        // it.
        QCOMPARE(qobject_cast<TExtendedColumn*>(b)->columnReference.data(), s.originalColumns->Items(1));
    }

    void keyColumnsEditableOnlyWhileInserting()
    {
        // Lower case "a" has to match field A, and a key name without a matching column is passed
        // over.
        const QStringList keys { "a", "NIC" };
        TDBGridColumnsSettings s(ccf.get(), &grid(), &keys, false);
        auto* a = qobject_cast<TExtendedColumn*>(grid().Columns()[0]);
        QVERIFY(a->primary);
        QVERIFY(a->ReadOnly());
        QVERIFY(!qobject_cast<TExtendedColumn*>(grid().Columns()[1])->primary);
        // The read-only status follows the data set only when the method is called, so each change
        // of state here is followed by a call. Inserting opens the key column, while browsing and
        // editing keep it read-only.
        ds->Insert();
        s.changeKeyColumnsReadOnlyStatusAccordingToDataSetState();
        QVERIFY(!a->ReadOnly());
        QVERIFY(!grid().Columns()[1]->ReadOnly());
        ds->Cancel();
        s.changeKeyColumnsReadOnlyStatusAccordingToDataSetState();
        QVERIFY(a->ReadOnly());
        ds->Edit();
        s.changeKeyColumnsReadOnlyStatusAccordingToDataSetState();
        QVERIFY(a->ReadOnly());
        // Insert and Edit are both cancelled, so the shared row stays unchanged.
        ds->Cancel();
    }

    void lookupKeyColumn()
    {
        // The query is closed while its fields and SQL text are changed.
        ds->Close();
        TField& look = ds->AddField(QStringLiteral("KAT_LOOK"), ftString, 20, fkLookup);
        look.KeyFields = QStringLiteral("KAT");
        ds->SQL().setText(QStringLiteral("SELECT A, KAT FROM T"));
        ds->Open();
        // A new form gives a grid that has not seen the earlier field list. Its columns are then
        // set by hand so that KAT_LOOK is shown but KAT itself is not.
        form = std::make_unique<TFormZkouska>();
        grid().setDataSource(source.get());
        grid().Columns().Clear();
        grid().Columns().Add()->setFieldName(QStringLiteral("A"));
        grid().Columns().Add()->setFieldName(QStringLiteral("KAT_LOOK"));
        const QStringList keys { "KAT" };
        TDBGridColumnsSettings s(ccf.get(), &grid(), &keys, false);
        // A lookup column counts as a key column when the field in its KeyFields is a key:
        // KAT_LOOK is filled through KAT. A is not in the key list here, although it is the
        // table's primary key.
        QVERIFY(qobject_cast<TExtendedColumn*>(s.originalColumns->Items(1))->primary);
        QVERIFY(!qobject_cast<TExtendedColumn*>(s.originalColumns->Items(0))->primary);
    }

    void updateDefaultColumnColors()
    {
        const TColor old = RGBColor(10, 10, 10), now = RGBColor(20, 20, 20), own = RGBColor(1, 2, 3);
        grid().setColor(old);
        // Customized state comes first so that columns 1 and 2 can carry colours of their own,
        // which the settings object then copies into the design.
        grid().Columns().setState(TDBGridColumns::csCustomized);
        grid().Columns()[1]->setColor(old);
        grid().Columns()[2]->setColor(own);
        TDBGridColumnsSettings s(ccf.get(), &grid(), nullptr, false);
        // The grid must already have the new colour, because the method is given only the old one.
        // Columns holding exactly the old colour change to the new one, in the grid and in the
        // design. A different colour such as own is kept, and column 0, with no colour set,
        // follows the grid.
        grid().setColor(now);
        s.UpdateDefaultColumnColors(old);
        QCOMPARE(grid().Columns()[1]->Color(), now);
        QCOMPARE(grid().Columns()[2]->Color(), own);
        QCOMPARE(grid().Columns()[0]->Color(), now);
        QCOMPARE(s.originalColumns->Items(1)->Color(), now);
        QCOMPARE(s.originalColumns->Items(2)->Color(), own);
    }

    void columnWithoutFieldStopsTheCreation()
    {
        grid().Columns().Clear();
        grid().Columns().Add()->setFieldName(QStringLiteral("A"));
        grid().Columns().Add()->setFieldName(QStringLiteral("NIC"));
        // The message names the form by its ClassName class info. The failed creation leaves the
        // grid's columns as they were.
        QCOMPARE(failureOf([&] { TDBGridColumnsSettings s(ccf.get(), &grid(), nullptr, false); }),
            QStringLiteral(
                "Sloupec: \"NIC\" v DBGridu ve formuláři: \"TFormZkouska\", nemá vazbu na žádnou položku dataSetu!"));
        QCOMPARE(fieldsOf(grid().Columns()), QStringLiteral("A NIC"));
    }

    void layoutList()
    {
        TDBGridColumnsSettings s(ccf.get(), &grid(), nullptr, false);
        s.createSetting(QStringLiteral("Široké"));
        s.createSetting(QStringLiteral("Úzké"));
        s.createSetting(QStringLiteral("Implicitní nastavení"));
        QStringList names;
        s.getListOfSettings(names);
        // Names come back sorted, not in order of creation. Š goes before Ú, as in the alphabet,
        // though its character code is higher.
        QCOMPARE(names, QStringList({ "Implicitní nastavení", "Široké", "Úzké" }));
        QCOMPARE(s.getCurrentSetting(), QStringLiteral("Implicitní nastavení"));
        // Names are compared without regard to case, also for accented letters, so "široké"
        // collides with "Široké".
        QCOMPARE(failureOf([&] { s.createSetting(QStringLiteral("široké")); }),
            QStringLiteral("Nastavení sloupců s názvem: \"široké\" nelze vytvořit. Nastavení sloupců s takovým názvem "
                           "již existuje!"));
        QCOMPARE(failureOf([&] { s.setCurrentSetting(QStringLiteral("Nic")); }),
            QStringLiteral("Nastavení sloupců s názvem: \"Nic\" nelze nastavit jako aktuální, nastavení s takovým "
                           "názvem neexistuje!"));
        QCOMPARE(failureOf([&] { s.renameCurrentSetting(QStringLiteral("Úzké")); }),
            QStringLiteral(
                "Aktulní nastavení sloupců s názvem: \"Implicitní nastavení\" nelze přejmenovat na: \"Úzké\", "
                "nastavení sloupců s takovým názvem již existuje!"));
        QCOMPARE(failureOf([&] { s.deletetSetting(QStringLiteral("Nic")); }),
            QStringLiteral("Nastavení sloupců s názvem: \"Nic\" nelze zrušit. Nastavení sloupců s takovým názvem "
                           "neexistuje!"));
        s.renameCurrentSetting(QStringLiteral("Vlastní"));
        QCOMPARE(s.getCurrentSetting(), QStringLiteral("Vlastní"));
        QVERIFY(s.getCurrentSettingCCF());
        s.deletetSetting(QStringLiteral("Úzké"));
        // The deleted layout was not the current one, yet the current layout moves from "Vlastní"
        // to "Široké". Callers have to read the current name again after a deletion.
        QCOMPARE(s.getCurrentSetting(), QStringLiteral("Široké"));
        // An empty name is accepted and means that no layout is current. Renaming then has nothing
        // to work on and fails.
        s.setCurrentSetting(QString());
        QCOMPARE(failureOf([&] { s.renameCurrentSetting(QStringLiteral("X")); }),
            QStringLiteral("Chyba v metodě TDBGridColumnsSettings.renameCurrentSetting ! Není nastaveno aktulní "
                           "nastavení sloupců!"));
        s.deletetSetting(QStringLiteral("Široké"));
        s.deletetSetting(QStringLiteral("Vlastní"));
        // With the last layout gone, the current name is empty and there is no container for it.
        QCOMPARE(s.getCurrentSetting(), QString());
        QVERIFY(!s.getCurrentSettingCCF());
    }
};

// The classes with Q_OBJECT are defined in this source file, so the generated moc code is included
// here, after their definitions.
QTEST_MAIN(TestColumnLayouts)
#include "tst_column_layouts.moc"
