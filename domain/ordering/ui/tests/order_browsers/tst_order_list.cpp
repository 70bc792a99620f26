// The order list's columns, formats, colours and edit, the individual
// ordering of persons, and the main window's commands.

#include "OrderBrowsersSupport.h"

#include "domain/ordering/ui/F_Objednavani.h"
#include "domain/persons/F_Osoba.h"
#include "foundation/ConfigurationContainer.h"
#include "platform/data/Fields.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QRadioButton>

// The tests share the Program opened in initTestCase, and each opens its lists on new containers.
// Those that draw, edit or order also show the window and wait for it to be exposed. Modal forms
// are answered by a callback registered beforehand, which copies what it needs out of the form and
// cancels it.
class TestOrderList : public QObject {
    Q_OBJECT

    std::unique_ptr<Program> p;

    // Gives ccf a new container, fills it, and only then opens the list, which reads its keys on
    // opening.
    template <class T> std::unique_ptr<T> list(const char* name, const Fill& fill, TGContainerPtr& ccf)
    {
        ccf = TGConfigurationContainer::Create();
        fill(ccf.get());
        return p->openList<T>(QString::fromLatin1(name), ccf.get());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // One Program serves the whole class; if the database cannot be opened, Qt Test skips all
        // the functions.
        p = std::make_unique<Program>();
        if (!p->open())
            QSKIP("no database");
    }
    void cleanupTestCase() { p.reset(); }

    void orderListColumnsAndFormats()
    {
        const TSeed& s = seed();
        TGContainerPtr ccf;
        auto b = list<TCSB_ObjednaneJidlo>("TCSB_ObjednaneJidlo", none, ccf);
        QStringList captions;
        TDBGridColumns& columns = b->DBGrid->Columns();
        for (int i = 0; i < columns.Count(); ++i)
            captions << columns[i]->TitleCaption();
        // The whole list is compared, so adding, renaming or moving a column in the grid has to be
        // matched here.
        QCOMPARE(captions,
            QStringList({ "Rodné číslo", "Jméno", "Příjmení", "Titul", "Osobní číslo", "Datum nástupu",
                "Ukonční prac. poměru", "Den", "Č. nabídky", "Popis jídla", "Typ jídla", "Refekta",
                "Datum čas objednání", "Datum čas vydání", "Pořadí výdeje", "Datum čas zrušení", "Typ jídla (kód)",
                "ID", "Uživatel", "Čas vložení na burzu", "Stav vložení na burzu", "ID objednávky z burzy",
                "Stav převzetí z burzy" }));
        TCustomADODataSet* ds = b->mainDataSet();
        // O4 is both dispensed and cancelled, so none of the date columns checked below is empty.
        QVERIFY(ds->Locate(QStringLiteral("ID"), s.O4));
        // DisplayText applies the format of the field, which AsString would not show. The prefix
        // is the Czech short name of the weekday: 6 March 2024 was a Wednesday, středa.
        QCOMPARE(ds->FieldByName(QStringLiteral("DEN")).DisplayText(), QStringLiteral("st 06.03.2024"));
        QCOMPARE(ds->FieldByName(QStringLiteral("DATUMCASVYDANI")).DisplayText(), QStringLiteral("06.03.2024 12:00"));
        QCOMPARE(ds->FieldByName(QStringLiteral("DATUMCASZRUSENI")).DisplayText(), QStringLiteral("06.03.2024 09:00"));
        QCOMPARE(ds->FieldByName(QStringLiteral("DATUMCASOBJEDNANI")).DisplayText(), QStringLiteral("01.03.2024 09:00"));
        QCOMPARE(ds->FieldByName(QStringLiteral("POPIS_REFEKTA")).AsString(), QStringLiteral("Jídelna Sever"));
        QCOMPARE(ds->FieldByName(QStringLiteral("POPIS_TYPJIDLA")).AsString(), QStringLiteral("Oběd"));
        // The records of the list itself cannot be changed; the edit command opens the person
        // instead.
        QVERIFY(!ds->CanModify());
    }

    void orderListColours()
    {
        const TSeed& s = seed();
        // The buttons are stored as pointers to members, so the table can be written before a list
        // exists. Each row narrows the list to a state that contains its order. The last one shows
        // that dispensed takes precedence: O4 is also cancelled and still has the dispensed
        // colour.
        struct {
            const char* name;
            QRadioButton* TCSB_ObjednaneJidlo::*vydej;
            QRadioButton* TCSB_ObjednaneJidlo::*zruseni;
            int id;
            QColor colour;
        } rows[] = { { "cancelled", &TCSB_ObjednaneJidlo::RB_Nevydane, &TCSB_ObjednaneJidlo::RB_Zrusene, s.O3,
                         QColor(238, 215, 204) },
            { "dispensed", &TCSB_ObjednaneJidlo::RB_Vydane, &TCSB_ObjednaneJidlo::RB_Nezrusene, s.O1,
                QColor(228, 243, 230) },
            { "cancelled and dispensed", &TCSB_ObjednaneJidlo::RB_Vydane, &TCSB_ObjednaneJidlo::RB_Zrusene, s.O4,
                QColor(228, 243, 230) } };
        TGContainerPtr ccf;
        auto b = list<TCSB_ObjednaneJidlo>("TCSB_ObjednaneJidlo", none, ccf);
        b->show();
        // The colours are read from the painted grid, so the window has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(b.get()));
        for (const auto& r : rows) {
            ((*b).*r.vydej)->click();
            ((*b).*r.zruseni)->click();
            TCustomADODataSet* ds = b->mainDataSet();
            int row = 0;
            // Counts the records before the wanted one, which gives its row in the grid as long as
            // the grid shows the records in dataset order. Reaching the end means that the order
            // is not in the filtered list.
            for (ds->First(); !ds->Eof() && ds->FieldByName(QStringLiteral("ID")).AsInteger() != r.id; ds->Next())
                ++row;
            QVERIFY2(!ds->Eof(), r.name);
            // No cell is current, so no highlight covers the row.
            b->DBGrid->clearSelection();
            b->DBGrid->setCurrentIndex(QModelIndex());
            const QRect cell = b->DBGrid->visualRect(b->DBGrid->model()->index(row, 3));
            const QImage image = b->DBGrid->viewport()->grab().toImage();
            // The colours must match exactly, so the pixel is taken just inside the left edge of
            // the cell, where background and not text is expected.
            const QColor got = image.pixelColor(cell.left() + 2, cell.center().y());
            QVERIFY2(got == r.colour,
                (QByteArray(r.name) + " " + got.name().toLatin1() + " for " + r.colour.name().toLatin1()).constData());
        }
    }

    void editOpensThePersonOfTheRow()
    {
        const TSeed& s = seed();
        TGContainerPtr ccf;
        auto b = list<TCSB_ObjednaneJidlo>("TCSB_ObjednaneJidlo", none, ccf);
        b->show();
        QVERIFY(QTest::qWaitForWindowExposed(b.get()));
        QVERIFY(b->A_EditRecord->isEnabled());
        QVERIFY(b->mainDataSet()->Locate(QStringLiteral("ID"), s.O4));
        QString shown;
        // Registered before the command is triggered, because the form is modal and trigger
        // returns only after it has closed. The RC is copied while the form still exists.
        p->f.dialogs->answerDialog([&](QDialog* d) {
            if (auto* form = qobject_cast<TFormMP_Osoba*>(d))
                shown = form->DataSource->DataSet()->FieldByName(QStringLiteral("RC")).AsString();
            return int(mrCancel);
        });
        b->A_EditRecord->trigger();
        // If another kind of dialog opened, or none, shown would stay empty and this check would
        // fail.
        QCOMPARE(shown, kBilled.RC);
        // Editing leaves a child node for the person form in the container of the list.
        QVERIFY(ChildContainer(ccf.get(), QStringLiteral("FormularOsoby")));
        // An empty list opens nothing.
        TGContainerPtr ccf2;
        // Limiting the menu days to d8 alone gives a list without rows.
        auto empty = list<TCSB_ObjednaneJidlo>("TCSB_ObjednaneJidlo",
            sub("QF_DatumJidelnicku", [](TGConfigurationContainer* c) { range(c, at(d8, 0, 0), at(d8, 0, 0)); }), ccf2);
        QVERIFY(empty->mainDataSet()->IsEmpty());
        const int before = p->f.dialogs->dialogs.size();
        // Called directly rather than through the action, so the method itself must cope with the
        // empty list. The number of dialogs before and after shows that it opened none.
        empty->editRecord();
        QCOMPARE(p->f.dialogs->dialogs.size(), before);
    }

    void individualOrderingOpensTheDeskFormForTheRow()
    {
        // Both settings are stored before the form is created, so that it can take them over. The
        // 45 seconds must reach the inactivity timer as 45000 milliseconds.
        p->module()->settings->setinactivityTime_TouchScreen(45);
        p->module()->settings->settypVyskyRadku_TouchScreen(1);
        TGContainerPtr ccf;
        auto b = list<TCSB_ObjednavkyJidel_PodleOsob>("TCSB_ObjednavkyJidel_PodleOsob", none, ccf);
        QVERIFY(b);
        b->show();
        QVERIFY(QTest::qWaitForWindowExposed(b.get()));
        QCOMPARE(b->L_Informace->text(),
            QStringLiteral("Zobrazení formuláře pro objednání jídel provedete dvojklikem na dané osobě"));
        const QList<QAction*> menu = b->PopupMenuDBGrid->actions();
        QVERIFY(menu.contains(b->A_ObjednatJidlo));
        QCOMPARE(b->A_ObjednatJidlo->text(), QStringLiteral("Objednat jídlo..."));
        // The usual record commands must not be offered in the pop-up menu, which has the ordering
        // command instead.
        for (QAction* a : { b->A_NewRecord, b->A_NewRecordFromCopy, b->A_EditRecord, b->A_DeleteRecord })
            QVERIFY2(!menu.contains(a), qPrintable(a->objectName()));
        TCustomADODataSet* ds = b->mainDataSet();
        bool found = false;
        // Leaving the loop at the match keeps the dataset on that person, and the double click
        // below orders for the current row.
        for (ds->First(); !ds->Eof(); ds->Next())
            if (ds->FieldByName(QStringLiteral("OsobniCislo")).AsString() == kBilled.OsobniCislo) {
                found = true;
                break;
            }
        QVERIFY(found);
        // The starting values are the opposite of what is expected, for example -1 rows and touch
        // true, so the checks fail if the callback never meets the ordering form.
        struct {
            QString rc, osobniCislo;
            QDate entry;
            int rows = -1, interval = -1;
            bool touch = true, owned = false, modal = false, scripts = false;
        } seen;
        p->f.dialogs->answerDialog([&](QDialog* d) {
            if (auto* form = qobject_cast<TObjednavaniForm*>(d)) {
                // Everything is copied while the form is open, since it is destroyed before the
                // checks run.
                seen = { form->rc, form->osobniCislo, DateOf(form->datumNastupu), form->typVyskyRadku,
                    form->TimerInactivity->interval(), form->touchscreen, form->parentWidget() == b.get(), true,
                    TObjednavaniScriptEventManager::Existing() != nullptr };
            }
            return int(mrCancel);
        });
        // Emitting the signal stands in for the user's double click and returns once the form has
        // been answered.
        Q_EMIT b->DBGrid->DblClick();
        QCOMPARE(seen.rc, kBilled.RC);
        QCOMPARE(seen.osobniCislo, kBilled.OsobniCislo);
        QCOMPARE(seen.entry, kBilled.DatumNastupu);
        QCOMPARE(seen.rows, 1);
        QCOMPARE(seen.interval, 45000);
        QVERIFY(!seen.touch);
        QVERIFY(seen.owned);
        QVERIFY(seen.scripts);
        // The form is gone; its script events stay registered until the
        // list shows again, and the next form registers them afresh.
        QVERIFY(b->findChildren<TObjednavaniForm*>().isEmpty());
        QVERIFY(TObjednavaniScriptEventManager::Existing());
        b->hide();
        b->show();
        QVERIFY(!TObjednavaniScriptEventManager::Existing());
        // The pop-up's command orders the same way.
        seen.rc.clear();
        // rc was emptied just before, so a match below can only come from the form opened by the
        // menu command.
        p->f.dialogs->answerDialog([&](QDialog* d) {
            if (auto* form = qobject_cast<TObjednavaniForm*>(d))
                seen.rc = form->rc;
            return int(mrCancel);
        });
        b->A_ObjednatJidlo->trigger();
        QCOMPARE(seen.rc, kBilled.RC);
    }

    void theMainWindowsCommandsFindTheirBrowsers()
    {
        const struct {
            const char* name;
            const char* caption;
            int help;
        } lists[] = { { "TCSB_PuvodniOdber", "Seznam odběrů jídel", 16600 },
            { "TCSB_ZrusenyPuvodniOdber", "Seznam zrušených odběrů jídel", 16700 },
            { "TCSB_ObjednaneJidlo", "Seznam objednávek", 16520 },
            { "TCSB_ObjednavkyJidel_PodleOsob", "Individuální objednávky osob", 16400 } };
        // Each list is created from its name alone and handled through the base type. Comparing
        // ClassName with that name catches a name that leads to the wrong class.
        for (const auto& l : lists) {
            TGContainerPtr ccf;
            auto b = list<TAbstractBrowser>(l.name, none, ccf);
            QVERIFY2(b, l.name);
            QCOMPARE(b->ClassName(), QString::fromLatin1(l.name));
            QCOMPARE(b->windowTitle(), QString::fromUtf8(l.caption));
            QCOMPARE(b->HelpContext, l.help);
        }
    }

    // With ORDER_LIST_SCREENSHOT naming a file: the order list of March.
    void screenshot()
    {
        // Without the variable, the test is skipped, so an ordinary run writes no picture.
        const QString path = qEnvironmentVariable("ORDER_LIST_SCREENSHOT");
        if (path.isEmpty())
            QSKIP("ORDER_LIST_SCREENSHOT names no file");
        TGContainerPtr ccf;
        auto b = list<TCSB_ObjednaneJidlo>("TCSB_ObjednaneJidlo", none, ccf);
        b->resize(1400, 500);
        b->show();
        QVERIFY(QTest::qWaitForWindowExposed(b.get()));
        // Handles the events still pending after the window is exposed, so that layout and
        // painting are up to date in the picture.
        QCoreApplication::processEvents();
        QVERIFY(b->grab().save(path));
    }
};

// Supplies main with the application object for the widgets; the moc output follows because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestOrderList)
#include "tst_order_list.moc"
