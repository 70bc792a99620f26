// The terminals list, the kinds table and the main window's entry.
#include "TerminalAdminFixture.h"

using namespace terminaladmintest;

// Each test builds its own Admin or database, so rows added in one are not seen by the next.
class TestTerminalList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test function, when its Admin is already gone. The registry outlives the
    // fixture, so the classes registered by open() are removed here.
    void cleanup() { FrameClassRegistry().clear(); }

    // -------------------------------------------------------------- the list

    void listColoursAndFilter()
    {
        Admin p;
        if (!p.open())
            return;
        // T1 and T2 come with the fixture. T3 is an ordering terminal, and T5 has kind 1, which is
        // neither ordering nor dispensing, so it stands for the rows the filter has to hide.
        p.terminal(QStringLiteral("T3"), 3);
        p.terminal(QStringLiteral("T5"), 1);
        {
            // The block closes this window before a second one is opened, which is what lets the
            // end of the test show that the filter is remembered.
            std::unique_ptr<TCSB_Terminaly> l = p.list();
            QCOMPARE(l->windowTitle(), QStringLiteral("Terminály"));
            QCOMPARE(Admin::codes(l->mainDataSet()), (QStringList { "T1", "T2", "T3", "T5" }));
            // Ordering rows on 186/220/220, dispensing rows on 255/226/198,
            // others on the grid's own colours.
            QHash<QString, int> background;
            QAbstractItemModel* model = l->DBGrid->model();
            for (int row = 0; row < model->rowCount(); ++row)
                for (int column = 0; column < model->columnCount(); ++column) {
                    // Each cell is compared with the known codes, so the test does not depend on
                    // which column shows the code. The colour role is read from the cell where the
                    // code was found.
                    const QString kod = model->index(row, column).data().toString();
                    if (QStringList { "T1", "T2", "T3", "T5" }.contains(kod))
                        background[kod] = model->index(row, column).data(TDBGridModel::RowBackgroundRole).toInt();
                }
            QCOMPARE(background.value(QStringLiteral("T3")), int(RGBColor(186, 220, 220)));
            QCOMPARE(background.value(QStringLiteral("T1")), int(RGBColor(255, 226, 198)));
            QCOMPARE(background.value(QStringLiteral("T2")), int(RGBColor(255, 226, 198)));
            // Needed before the two checks below: for a missing key value() returns 0, which
            // differs from both colours and would let them pass without any T5 row.
            QVERIFY(background.contains(QStringLiteral("T5")));
            QVERIFY(background.value(QStringLiteral("T5")) != int(RGBColor(186, 220, 220)));
            QVERIFY(background.value(QStringLiteral("T5")) != int(RGBColor(255, 226, 198)));
            // The second code is off in the fixture: no column for it.
            QStringList fields;
            for (int i = 0; i < l->DBGrid->Columns().Count(); ++i)
                fields << l->DBGrid->Columns()[i]->FieldName();
            QVERIFY(!fields.contains(QStringLiteral("PouzitKodKarty2")));
            QVERIFY(fields.contains(QStringLiteral("PopisUrceni")));
            QVERIFY(!l->CB_JenRefektove->isChecked());
            QCOMPARE(l->CB_JenRefektove->text(), QStringLiteral("Jen refektí terminály"));
            // Only T5 disappears: 3 and 4 are the kinds that belong to this program, and T5 has
            // kind 1.
            l->CB_JenRefektove->click();
            QCOMPARE(Admin::codes(l->mainDataSet()), (QStringList { "T1", "T2", "T3" }));
            // The kind names come from the look-up table.
            QVERIFY(l->mainDataSet()->Locate(QStringLiteral("Kod"), QStringLiteral("T3")));
            QCOMPARE(l->mainDataSet()->FieldByName(QStringLiteral("PopisUrceni")).AsString(),
                QStringLiteral("Objednávací terminál"));
            // T3 was inserted without a division, so there is no canteen to name.
            QCOMPARE(l->mainDataSet()->FieldByName(QStringLiteral("PopisRefekty")).AsString(), QString());
        }
        // The choice outlives the window.
        std::unique_ptr<TCSB_Terminaly> again = p.list();
        QVERIFY(again->CB_JenRefektove->isChecked());
        QCOMPARE(Admin::codes(again->mainDataSet()), (QStringList { "T1", "T2", "T3" }));
        // A second click turns the remembered filter off again and T5 comes back.
        again->CB_JenRefektove->click();
        QCOMPARE(Admin::codes(again->mainDataSet()), (QStringList { "T1", "T2", "T3", "T5" }));
    }

    void secondCodeColumnWithTheSetting()
    {
        Admin p;
        if (!p.open())
            return;
        // Set before the list and the form are made, since both are expected to show the second
        // code from the start.
        p.module->settings->setBoolean(3, true);
        std::unique_ptr<TCSB_Terminaly> l = p.list();
        QStringList fields;
        for (int i = 0; i < l->DBGrid->Columns().Count(); ++i)
            fields << l->DBGrid->Columns()[i]->FieldName();
        QVERIFY(fields.contains(QStringLiteral("PouzitKodKarty2")));
        TForm_Terminal& f = p.form(p.terminals());
        // isVisibleTo asks whether the box would show once the form does, so the answer does not
        // depend on the window being on screen.
        QVERIFY(f.DBChB_PouzitKodKarty2->isVisibleTo(&f));
    }

    // Checks the refusal at three places: editing from the list, a new mapping and a new preset.
    // T1 serves as the counterpart that may be edited.
    void otherKindsAreListedNotEdited()
    {
        Admin p;
        if (!p.open())
            return;
        p.terminal(QStringLiteral("T5"), 1);
        std::unique_ptr<TCSB_Terminaly> l = p.list();
        QVERIFY(l->mainDataSet()->Locate(QStringLiteral("Kod"), QStringLiteral("T5")));
        // The counter tells a refusal before the form from one after it: it must stay 0 for T5 and
        // reach 1 for T1. The handler is set once and is still waiting when T1 opens its form, as
        // T5 opened none.
        int opened = 0;
        p.dialogs->answerDialog([&](QDialog*) {
            ++opened;
            return int(mrCancel);
        });
        QCOMPARE(failureOf([&] { l->editRecord(); }), kNoEdit);
        QCOMPARE(opened, 0);
        // A terminal of this program opens its form.
        QVERIFY(l->mainDataSet()->Locate(QStringLiteral("Kod"), QStringLiteral("T1")));
        l->editRecord();
        QCOMPARE(opened, 1);

        // Its mapping and presets take no new rows.
        TForm_Terminal& f = p.form(p.terminals(QStringLiteral("Kod = 'T5'")));
        auto* mapping = p.page<TNCSB_MapovaniJidlaVTerminalu>(f, f.TabSheetMapovani, f.PanelMapovani);
        QVERIFY(mapping);
        QCOMPARE(failureOf([&] { mapping->newRecord(); }), kNoInsert);
        // The same insert is tried on the dataset itself, past the browser's newRecord(), so the
        // refusal has to hold for both ways in.
        QCOMPARE(failureOf([&] { mapping->mainDataSet()->Insert(); }), kNoInsert);
        // The refused insert must not leave a started row behind, so the dataset is still
        // browsing.
        QCOMPARE(mapping->mainDataSet()->State(), dsBrowse);
        auto* presets = p.page<TNCSB_CasovaPredvolbaVydeje>(f, f.TabSheetCasyVydeje, f.PanelCasyVydeje);
        QVERIFY(presets);
        QCOMPARE(failureOf([&] { presets->newRecord(); }), kNoInsert);
        QCOMPARE(presets->mainDataSet()->State(), dsBrowse);
    }

    // -------------------------------------------------------------- the table and the main window

    void kindsTableInFreshAndUpgradedDatabases()
    {
        {
            // The first database lives in a block of its own and is gone before the upgraded one
            // is created.
            TRefektaTestDatabase db(Engine::SQLite);
            TADOConnection* c = db.createOrSkip(__FILE__, __LINE__);
            if (!c)
                return;
            // Exactly two kinds, 3 and 4. Kind 1, used for T5 in the other tests, has no row here.
            QCOMPARE(count(c, QStringLiteral("select count(*) from S_UrceniTerminalu")), 2);
            QCOMPARE(scalar(c, QStringLiteral("select Popis from S_UrceniTerminalu where Kod = 3")).toString(),
                QStringLiteral("Objednávací terminál"));
            QCOMPARE(scalar(c, QStringLiteral("select Popis from S_UrceniTerminalu where Kod = 4")).toString(),
                QStringLiteral("Výdejový terminál"));
        }
        TRefektaTestDatabase db(Engine::SQLite);
        // The older structure is the current one without the kinds table, so the upgrade has to
        // create it.
        const TGContainerPtr previous = structureWithout({ QStringLiteral("S_UrceniTerminalu") }, previousStamp());
        TADOConnection* c = db.createOrSkip(__FILE__, __LINE__, previous.get());
        if (!c)
            return;
        // Confirms the starting point: were the table already there, the check after the upgrade
        // would prove nothing.
        QVERIFY(!hasTable(c, QStringLiteral("S_UrceniTerminalu")));
        restructure(*c, *structureSource(), 2);
        // Counting the codes shows that the upgrade also fills the table and does not merely
        // create it.
        QCOMPARE(count(c, QStringLiteral("select count(*) from S_UrceniTerminalu where Kod in (3, 4)")), 2);
    }

    void mainWindowOpensTheList()
    {
        Admin p;
        if (!p.open())
            return;
        // The window is looked up by its class name, as open() registered it. The factory returns
        // a plain pointer, and the test takes ownership of it at once.
        TNonModalFormFactory make = FrameClassRegistry().nonModalFormFactory(QStringLiteral("TCSB_Terminaly"));
        QVERIFY(make);
        std::unique_ptr<TAbstractNonModalForm> made(make(nullptr, p.ccf.get(), QString(), nullptr));
        QVERIFY(qobject_cast<TCSB_Terminaly*>(made.get()));
        // For this window only the registration is checked; none is created.
        QVERIFY(FrameClassRegistry().nonModalFormFactory(QStringLiteral("TCSBI_Terminal_Refekta")));
    }
};

QTEST_MAIN(TestTerminalList)
#include "tst_terminal_admin.moc"
