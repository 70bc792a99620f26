// The overview by person in its window over the seeded month: the table of
// the prepaid diner's March, its drawing, another employment and the claim
// editor.

#include "domain/ordering/ui/tests/person_overview/PersonOverviewSupport.h"

// Checks what the overview shows: which actions are visible, the table's contents, its painted
// pixels, the reload on another employment and the claim editor. One Program and one configuration
// container serve the whole run, while each test opens its own browser through overview(). The
// order of the slots matters: the first test needs the modal entries unregistered and registers
// the fakes as its last step, and the double-click test relies on them.
class TestPersonOverview : public QObject, PersonOverviewFixture {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        setUp();
    }
    void cleanupTestCase() { tearDown(); }
    void init() { calls().clear(); }

    // Must stay the first test, since the registry keeps the fakes once they are added. Only the
    // three actions that open a modal entry are hidden; settlement, cancelling and ordering by
    // plan need none and stay visible.
    void unregisteredEntriesHideTheirActions()
    {
        auto b = overview();
        QVERIFY(b);
        QVERIFY(!b->A_ZmenaObjednavky->isVisible());
        QVERIFY(!b->A_VlozitOdber->isVisible());
        QVERIFY(!b->A_VkladHotovosti->isVisible());
        QVERIFY(b->A_VyuctovaniPrehledu->isVisible());
        QVERIFY(b->A_ZrusitObjednavky->isVisible());
        QVERIFY(b->A_ObjednatDlePlanu->isVisible());
        // A double-click on a claim then opens nothing either.
        b->DenniTabulkaDblClick(rowOf(*b, d4), column(*b, QStringLiteral("Nárok")));
        QVERIFY(calls().isEmpty());
        registerFakes();
    }

    void theTableOfThePrepaidDinersMarch()
    {
        auto b = overview();
        QCOMPARE(b->windowTitle(), QStringLiteral("Přehled podle osob"));
        QCOMPARE(b->HelpContext, 16550);
        QCOMPARE(b->L_Jmeno->text(), QStringLiteral("Adámek Adam"));
        // Every meal type with a menu item in March; the claims of rule 2.
        QCOMPARE(b->tabulka.titles, QStringList({ "Datum", "PO", "OB", "VE", "Nárok", "Dotace", "Vklady", "Celkem" }));
        const int ob = column(*b, QStringLiteral("OB"));
        const int r4 = rowOf(*b, d4), r5 = rowOf(*b, d5);
        QCOMPARE(b->tabulka.cells[size_t(r4)][0].text, QStringLiteral("4 po"));
        TPolozkaPrehleduPodleOsob* o1 = b->tabulka.cells[size_t(r4)][size_t(ob)].polozka;
        QVERIFY(o1);
        // Menu number, then ordered/picked up: "1 1/1" is menu 1 with one order and one pick-up.
        // The 5th has its order but no pick-up yet.
        QCOMPARE(QStringLiteral("%1 %2/%3").arg(o1->cisloNabidky).arg(o1->pocetObjednavek).arg(o1->pocetOdberu),
            QStringLiteral("1 1/1"));
        QCOMPARE(b->tabulka.cells[size_t(r4)][size_t(column(*b, QStringLiteral("Nárok")))].text, QStringLiteral("1"));
        TPolozkaPrehleduPodleOsob* o2 = b->tabulka.cells[size_t(r5)][size_t(ob)].polozka;
        QVERIFY(o2 && o2->pocetObjednavek == 1 && o2->pocetOdberu == 0);
        // P1's movement is matched to its meal.
        QCOMPARE(o1->castka, -60.0);
        QCOMPARE(b->tabulka.cells[size_t(b->tabulka.sumRow)][0].text, QStringLiteral("Součet"));
        // The selected meal's description is the hint.
        b->SG_Prehled->setCurrentCell(r4, ob);
        // Called directly, so the hint is checked without waiting for events.
        b->ObnovAkce();
        QCOMPARE(b->SG_Prehled->toolTip(), o1->popis);
    }

    // Judges the painting by counting red or black pixels inside single cells of a grabbed image.
    void drawing()
    {
        auto b = overview();
        TPrehledPodleOsobGrid* g = b->SG_Prehled;
        // A current or selected cell could be painted in highlight colours and distort the counts.
        g->setCurrentCell(-1, -1);
        g->clearSelection();
        QCoreApplication::processEvents();
        // Grabs the viewport, not the whole grid, because visualRect() answers in viewport
        // coordinates.
        auto image = [&] { return g->viewport()->grab().toImage(); };
        // The cell scrolled into view.
        auto rect = [&](int row, int col) {
            g->scrollTo(g->model()->index(row, col));
            QCoreApplication::processEvents();
            const QRect r = g->visualRect(g->model()->index(row, col));
            return g->viewport()->rect().contains(r) ? r : QRect();
        };
        auto count = [](const QImage& img, const QRect& r, const std::function<bool(QColor)>& test) {
            int n = 0;
            // QRect's bottom() and right() are the last pixels inside it, hence the inclusive
            // bounds.
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    n += test(img.pixelColor(x, y)) ? 1 : 0;
            return n;
        };
        // The thresholds leave room for smoothed text edges: (200, 50, 50) counts as red and (50,
        // 50, 50) as black, while a pale pink or mid grey counts as neither.
        auto red = [](QColor c) { return c.red() > 180 && c.green() < 80 && c.blue() < 80; };
        auto black = [](QColor c) { return c.red() < 60 && c.green() < 60 && c.blue() < 60; };
        // Saturday 9.3 in red, Friday 8.3 not.
        const QRect saturday = rect(rowOf(*b, QDate(2024, 3, 9)), 0);
        QVERIFY(saturday.isValid());
        QVERIFY(count(image(), saturday, red) > 0);
        const QRect friday = rect(rowOf(*b, d8), 0);
        QVERIFY(friday.isValid());
        QCOMPARE(count(image(), friday, red), 0);
        // The offer's box: a black frame at the left of the meal cell.
        const QRect meal = rect(rowOf(*b, d4), column(*b, QStringLiteral("OB")));
        QVERIFY(meal.isValid());
        const QImage shot = image();
        // A strip one pixel wide, two pixels in from the cell's left edge and shortened by two at
        // the top and bottom.
        const QRect frame(meal.left() + 2, meal.top() + 2, 1, meal.height() - 4);
        // A third of the height is enough, as the box needn't fill the cell: for a cell 24 pixels
        // high the strip has 20 pixels and at least 8 must be black.
        QVERIFY(count(shot, frame, black) >= meal.height() / 3);
        // The line under the titles.
        const QRect title = rect(0, 1);
        QVERIFY(title.isValid());
        // Here the cell's whole bottom pixel row must be black, so a title 80 pixels wide needs
        // exactly 80.
        QCOMPARE(count(image(), QRect(title.left(), title.bottom(), title.width(), 1), black), title.width());
        // The sum row drawn bold: more ink than the same row drawn plain.
        const QRect sum = rect(b->tabulka.sumRow, 0);
        QVERIFY(sum.isValid());
        const int boldInk = count(image(), sum, black);
        // With -1 no row counts as the sum row, so the next grab paints the same cell and text in
        // the plain font. The table belongs to this test's browser, so nothing needs restoring.
        b->tabulka.sumRow = -1;
        const int plainInk = count(image(), sum, black);
        QVERIFY2(boldInk > plainInk, qPrintable(QStringLiteral("%1 vs %2").arg(boldInk).arg(plainInk)));
    }

    void anotherEmploymentReloads()
    {
        QVERIFY(p->f.registry.nonModalFormFactory(QStringLiteral("TPrehledPodleOsobBrowser")));
        auto b = overview(kBilled);
        QCOMPARE(b->L_Jmeno->text(), QStringLiteral("Bártová Bára"));
        // Billed afterwards (rule 1): no claims.
        QCOMPARE(b->tabulka.narok, -1);
        TCustomADODataSet* ds = b->mainDataSet();
        // Unlike overview(), this doesn't call NactiPrehled() afterwards: moving the cursor alone
        // has to bring in the new person and table.
        for (ds->First(); !ds->Eof(); ds->Next())
            if (ds->FieldByName(QStringLiteral("OsobniCislo")).AsString() == kPrepaid.OsobniCislo)
                break;
        QCOMPARE(b->L_Jmeno->text(), QStringLiteral("Adámek Adam"));
        // Column 0 is the date, so a claims column that exists has an index above 0.
        QVERIFY(b->tabulka.narok > 0);
    }

    // Calls the double-click handler with a row and column directly, so no mouse position is
    // involved. The fake entry then shows which editor was opened, with which context and for
    // which day.
    void aDoubleClickOnAClaimOpensItsEditor()
    {
        auto b = overview();
        const int narok = column(*b, QStringLiteral("Nárok"));
        b->DenniTabulkaDblClick(rowOf(*b, d5), narok);
        QCOMPARE(calls().size(), 1);
        QCOMPARE(calls()[0].entry, QStringLiteral("TForm_DenniDotace"));
        // Compared by pointer: the editor must receive the very child container kept under ccf,
        // not an equal one.
        QCOMPARE(calls()[0].context, ChildContainer(ccf.get(), QStringLiteral("DenniDotace")));
        QCOMPARE(calls()[0].claimDay, QStringLiteral("2024-03-05"));
        // No claim on the 9th, and another column opens nothing.
        b->DenniTabulkaDblClick(rowOf(*b, QDate(2024, 3, 9)), narok);
        b->DenniTabulkaDblClick(rowOf(*b, d5), column(*b, QStringLiteral("OB")));
        // Still the one call from the 5th; neither later double-click added another.
        QCOMPARE(calls().size(), 1);
    }

    void screenshot()
    {
        // Runs only on request; without the variable the test is skipped, not failed.
        const QString path = qEnvironmentVariable("PERSON_OVERVIEW_SCREENSHOT");
        if (path.isEmpty())
            QSKIP("PERSON_OVERVIEW_SCREENSHOT names no file");
        auto b = overview();
        b->resize(1400, 800);
        // Lets the new size take effect in the layout before the window is grabbed.
        QCoreApplication::processEvents();
        QVERIFY(b->grab().save(path));
    }
};

// Builds a main() with a QApplication, which the widgets need. The .moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestPersonOverview)
#include "tst_person_overview.moc"
