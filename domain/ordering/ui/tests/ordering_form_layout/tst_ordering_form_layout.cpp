// The ordering form's layout, paging, row buttons and drawing.
#include "OrderingFormFixture.h"

using namespace refektatest;

// Checks the geometry the form works out from screen height and row kind, the paging that follows
// from it, the state of the row buttons and the painted colours. screen() and rights() have to be
// called before form(), because the layout and the buttons are settled while the form is created.
// The paging cases pick screen heights that leave room for a known number of rows and then load a
// prepared day with showDay(). The drawing cases grab the widgets as images and compare single
// pixels.
class TestOrderingFormLayout : public TOrderingFormTest {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpFixture(); }
    void init() { setUpCase(); }
    void cleanup() { cleanUpCase(); }
    void cleanupTestCase() { tearDownFixture(); }

    // ---- layout

    void resolution_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("vert");
        QTest::addColumn<double>("ratio");
        QTest::newRow("768") << 768 << 768 << 1.0;
        // Heights from 1024 up use the 1024 layout and all lower ones the 768 layout; nothing is
        // scaled to the exact height. The ratio is 1024 / 768 = 4 / 3.
        QTest::newRow("1080 as 1024") << 1080 << 1024 << 4.0 / 3.0;
        QTest::newRow("900 as 768") << 900 << 768 << 1.0;
        QTest::newRow("600 as 768") << 600 << 768 << 1.0;
    }
    void resolution()
    {
        QFETCH(int, height);
        QFETCH(int, vert);
        QFETCH(double, ratio);
        screen(1280, height);
        auto f = form(kPrepaid, 0);
        QCOMPARE(f->vertResolution, vert);
        QCOMPARE(f->ratio_resize, ratio);
        // Exactly one of the two headers is in use, chosen by the layout and not by the real
        // screen height.
        QCOMPARE(f->P_Top_Main1024->isHidden(), vert < 1024);
        QCOMPARE(f->P_Top_Main768->isHidden(), vert >= 1024);
        // Kind 0: the design row of 60 pixels scaled, less 3.
        const int row = int(std::lround(60 * ratio)) - 3;
        QCOMPARE(f->vyskaZaznamuPix, row);
        QCOMPARE(f->row_ratio_resize, ratio);
        // Whole rows and the filler panel below them add up to the free height exactly, so no
        // strip of pixels is left over.
        QCOMPARE(f->pocetZaznamu_Strana_Maximalni * row + f->P_BottomSpace->height(), freeHeight(f.get()));
        QCOMPARE(f->pocetZaznamu_Strana_Maximalni, freeHeight(f.get()) / row);
        // The two buttons of a row share one pixel column, so 57 pixel rows give a width of 113
        // and not 114.
        QCOMPARE(f->P_PlusMinusButtons->width(), 2 * row - 1);
        QCOMPARE(f->size(), QSize(1280, height));
    }

    void rowKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("row");
        QTest::addColumn<double>("scale");
        QTest::newRow("kind 0") << 0 << 57 << 1.0;
        QTest::newRow("kind 1") << 1 << 51 << 1.0;
        // From kind 1 on the scale is measured against 54 pixels: 64 / 54 = 32 / 27 with a row of
        // 64 - 3 = 61, and for kind 3 it is 85 / 54 with 85 - 3 = 82.
        QTest::newRow("kind 2") << 2 << 61 << 32.0 / 27.0;
        QTest::newRow("kind 3") << 3 << 82 << 85.0 / 54.0;
        // An unknown kind falls back to kind 0.
        QTest::newRow("kind 7 as kind 0") << 7 << 57 << 1.0;
    }
    void rowKinds()
    {
        QFETCH(int, kind);
        QFETCH(int, row);
        QFETCH(double, scale);
        auto f = form(kPrepaid, kind);
        QCOMPARE(f->vyskaZaznamuPix, row);
        QCOMPARE(f->row_ratio_resize, scale);
        QCOMPARE(f->LB_Jidelnicek->ItemHeight, row);
        const int rows = f->pocetZaznamu_Strana_Maximalni;
        QCOMPARE(rows * row + f->P_BottomSpace->height(), freeHeight(f.get()));
        // A filler as high as a row would mean that one more row had fitted.
        QVERIFY(f->P_BottomSpace->height() < row);
        // A pair of row buttons per row.
        QCOMPARE(f->plusButtons.size(), rows);
        for (int n = 1; n <= rows; ++n) {
            // The names differ in more than the word: two underscores before the number for plus,
            // one for minus.
            auto* plus = f->findChild<QPushButton*>(QStringLiteral("SB_Plus__%1").arg(n));
            auto* minus = f->findChild<QPushButton*>(QStringLiteral("SB_Minus_%1").arg(n));
            QVERIFY(plus && minus);
            // Tag holds the row number counted from 1, while the lists plusButtons and
            // minusButtons count from 0.
            QCOMPARE(plus->property("Tag").toInt(), n);
            QCOMPARE(minus->property("Tag").toInt(), n);
            QCOMPARE(plus->geometry(), QRect(0, (n - 1) * row, row, row));
            // Starts one pixel early, so that the borders of the two buttons fall on each other.
            QCOMPARE(minus->geometry(), QRect(row - 1, (n - 1) * row, row, row));
        }
        QVERIFY(!f->findChild<QPushButton*>(QStringLiteral("SB_Plus__%1").arg(rows + 1)));
    }

    void headerButtonsFollowRights()
    {
        for (int i = 0; i < 4; ++i) {
            // One right at a time, so a button that follows the wrong right would show.
            rights({ kRights[i] });
            auto f = form(kPrepaid);
            // Both headers are checked, although only one of them is used at this screen height.
            for (TObjednavaniForm::THeader* h : { &f->header768, &f->header1024 }) {
                const QPushButton* buttons[] = { h->B_Refekta, h->B_Prehled, h->B_Ucet, h->B_Dochazka };
                for (int k = 0; k < 4; ++k)
                    QCOMPARE(!buttons[k]->isHidden(), k == i);
            }
        }
    }

    void afterDeadlineRights()
    {
        rights({ QStringLiteral("TS_OBJ_PO_UZAVERCE") });
        auto f = form(kPrepaid);
        QVERIFY(f->mgr_objednavani->ObjednavaniPoUzaverce());
        QVERIFY(!f->mgr_objednavani->ZruseniPoUzaverce());
        // Replaces the first right instead of adding to it, so each form has exactly one of the
        // two.
        rights({ QStringLiteral("TS_ZRUS_PO_UZAVERCE") });
        // The second form is built in desk mode, which shows in the source it writes to the log.
        auto g = form(kPrepaid, 1, 0, false);
        QVERIFY(!g->mgr_objednavani->ObjednavaniPoUzaverce());
        QVERIFY(g->mgr_objednavani->ZruseniPoUzaverce());
        QCOMPARE(f->mgr_objednavani->fDBLogSrcDescription, QStringLiteral("Touchscreen"));
        QCOMPARE(g->mgr_objednavani->fDBLogSrcDescription, QStringLiteral("Individuální objednávky osob"));
    }

    void exchangeColumn()
    {
        auto on = form(kPrepaid);
        QVERIFY(!on->P_Burza->isHidden());
        m_module->settings->setBurzaPovolena(false);
        auto off = form(kPrepaid);
        // Switched on again before the check, as the later cases rely on the exchange being
        // available.
        m_module->settings->setBurzaPovolena(true);
        QVERIFY(off->P_Burza->isHidden());
    }

    void mealTypeButtons()
    {
        // Six daily meal types: five buttons.
        for (int i = 4; i <= 6; ++i)
            m_f->insert(QStringLiteral("TypDennihoJidla"),
                { { "Kod", QStringLiteral("T%1").arg(i) }, { "Popis", QStringLiteral("Typ %1").arg(i) },
                    { "Poradi", 3 + i }, { "poradiProDotaci", 3 + i }, { "KonecBurzy", 30 },
                    { "KonecPrimeBurzy", 15 } });
        auto f = form(kPrepaid);
        // The form has read the types by now, so the added ones can go before a check has the
        // chance to end the case early.
        c->Execute(QStringLiteral("DELETE FROM TypDennihoJidla WHERE Kod IN ('T4', 'T5', 'T6')"));
        // T6 gets no button: five is the limit, and the types that come first in order win.
        QCOMPARE(f->typeButtons.size(), 5);
        QStringList captions;
        for (QPushButton* b : f->typeButtons)
            captions << b->text();
        QCOMPARE(captions, (QStringList { "PO", "OB", "VE", "T4", "T5" }));
        const int c0 = f->SB_Datum_Zpet->width();
        // The buttons are squares as wide as the date button, so the second one starts one width
        // from the left.
        QCOMPARE(f->typeButtons[1]->geometry(), QRect(c0, f->typeButtons[1]->y(), c0, c0));
        for (QPushButton* b : f->typeButtons)
            QVERIFY(b->isCheckable());
        // A button hides and shows its type's rows.
        QCOMPARE(f->LB_Jidelnicek->Count(), 4);
        QPushButton* ob = f->typeButtons[1];
        QVERIFY(ob->isChecked());
        QTest::mouseClick(ob, Qt::LeftButton);
        QVERIFY(!ob->isChecked());
        // Two of the four meals on 6 March are OB, so two rows remain.
        QCOMPARE(f->LB_Jidelnicek->Count(), 2);
        QTest::mouseClick(ob, Qt::LeftButton);
        QCOMPARE(f->LB_Jidelnicek->Count(), 4);
    }

    // ---- paging

    void paging_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("perPage");
        QTest::addColumn<bool>("pageButtons");
        QTest::addColumn<int>("rowsShown");
        // Six items would just fill the six rows, but the day is paged all the same: one row is
        // given up when the page buttons appear. That leaves 5 a page, so pages of 5 and 1.
        QTest::newRow("6 items in 6 rows") << QDate(2024, 3, 13) << 2 << 5 << true << 5;
        QTest::newRow("5 items in 6 rows") << QDate(2024, 3, 14) << 1 << 6 << false << 5;
        // A day without a menu still counts as one page.
        QTest::newRow("empty day") << QDate(2024, 3, 12) << 1 << 6 << false << 0;
    }
    void paging()
    {
        QFETCH(QDate, day);
        QFETCH(int, pages);
        QFETCH(int, perPage);
        QFETCH(bool, pageButtons);
        QFETCH(int, rowsShown);
        // Kind 1 (51 pixels) on 560 pixels: room for 6 rows.
        screen(1024, 560);
        auto f = form(kPrepaid);
        // A precondition for the numbers in the table: they hold only for a room of six rows.
        QCOMPARE(f->pocetZaznamu_Strana_Maximalni, 6);
        showDay(f.get(), day);
        QCOMPARE(f->pocetStran_Jidelnicek, pages);
        QCOMPARE(f->pocetZaznamu_Strana_Aktualni, perPage);
        QCOMPARE(!f->P_PageButtons->isHidden(), pageButtons);
        QCOMPARE(f->LB_Jidelnicek->Count(), rowsShown);
        QCOMPARE(f->aktStrana_Jidelnicek, 1);
        QCOMPARE(f->L_AktualniStrana->text(), QStringLiteral("1 / %1").arg(pages));
        QVERIFY(!f->SB_Page_Up->isEnabled());
        QCOMPARE(f->SB_Page_Down->isEnabled(), pages > 1);
        // The first row is selected after a load; -1 means that there is no row to select.
        QCOMPARE(f->LB_Jidelnicek->ItemIndex(), rowsShown > 0 ? 0 : -1);
    }

    void pageTwoAndBeyond()
    {
        screen(1024, 560);
        auto f = form(kPrepaid);
        showDay(f.get(), QDate(2024, 3, 13));
        f->A_Page_Down->trigger();
        QCOMPARE(f->aktStrana_Jidelnicek, 2);
        // Five of the six items are on page 1, which leaves one here.
        QCOMPARE(f->LB_Jidelnicek->Count(), 1);
        QVERIFY(f->SB_Page_Up->isEnabled());
        QVERIFY(!f->SB_Page_Down->isEnabled());
        QCOMPARE(f->L_AktualniStrana->text(), QStringLiteral("2 / 2"));
        // Row buttons only for the row with an item.
        QVERIFY(!f->plusButtons[0]->isHidden());
        for (int i = 1; i < f->plusButtons.size(); ++i) {
            QVERIFY(f->plusButtons[i]->isHidden());
            QVERIFY(f->minusButtons[i]->isHidden());
        }
        // Past the last page nothing moves.
        f->A_Page_Down->trigger();
        QCOMPARE(f->aktStrana_Jidelnicek, 2);
        // The action stops quietly at the last page, but a direct request for a page out of range
        // is an error.
        QCOMPARE(failureOf([&] { f->ZobrazStranu(3); }),
            QStringLiteral("Počet stran je nižší než strana požadovaná pro zobrazení."));
        // The range is checked before anything changes, so the failed request leaves page and
        // label as they were.
        QCOMPARE(f->L_AktualniStrana->text(), QStringLiteral("2 / 2"));
        QCOMPARE(failureOf([&] { f->ZobrazStranu(0); }),
            QStringLiteral("Číslo strany požadované pro zobrazení nesmí být nižší nebo roven 0."));
        // The refused page 0 has not disturbed the buttons either.
        QVERIFY(f->SB_Page_Up->isEnabled());
        f->A_Page_Up->trigger();
        QCOMPARE(f->aktStrana_Jidelnicek, 1);
        QCOMPARE(f->LB_Jidelnicek->Count(), 5);
    }

    void roomForOneRow()
    {
        // Kind 3 (82 pixels) on 332 pixels: one row, one item a page.
        screen(1024, 332);
        auto f = form(kPrepaid, 3);
        QCOMPARE(f->pocetZaznamu_Strana_Maximalni, 1);
        showDay(f.get(), QDate(2024, 3, 13));
        // Giving up a row for the page buttons would leave 0 here, so the page size is held at 1.
        // Six items then make six pages.
        QCOMPARE(f->pocetZaznamu_Strana_Aktualni, 1);
        QCOMPARE(f->pocetStran_Jidelnicek, 6);
        QCOMPARE(f->LB_Jidelnicek->Count(), 1);
        f->A_Page_Down->trigger();
        QCOMPARE(f->L_AktualniStrana->text(), QStringLiteral("2 / 6"));
    }

    void tooLowScreen()
    {
        // Laid out as 768 on 200 pixels: the free height is negative, yet a
        // row fits and a page holds an item.
        screen(1024, 200);
        auto f = form(kPrepaid, 0);
        // Both values are held at a lower limit, 1 row and 0 pixels of filler. The sum checked in
        // resolution() therefore does not hold on such a screen.
        QCOMPARE(f->pocetZaznamu_Strana_Maximalni, 1);
        QCOMPARE(f->P_BottomSpace->height(), 0);
        QCOMPARE(f->pocetZaznamu_Strana_Aktualni, 1);
    }

    // ---- row buttons

    void rowButtons()
    {
        const QDate d(2024, 3, 8);
        const int ob1 = m_f->itemAt(d, QStringLiteral("OB"), 1);
        const int ob2 = m_f->itemAt(d, QStringLiteral("OB"), 2);
        const int ve1 = m_f->itemAt(d, QStringLiteral("VE"), 1);
        // OB 1 ordered, its deadline passed, no right after it, the exchange
        // on: only the offer is possible. OB 2 open, not ordered. VE 1 open,
        // ordered. PO 1 closed, not ordered.
        const int order1 = m_f->order(kPrepaid, ob1);
        const int order2 = m_f->order(kPrepaid, ve1);
        // The deadline is moved to 8:00, two hours before the clock of the case.
        c->Execute(QStringLiteral("UPDATE PolozkaJidelnicku SET prijemObjednavek_Do = ? WHERE ID = ?"),
            { QDateTime(QDate(2024, 3, 6), QTime(8, 0)), ob1 });
        const int po1 = m_f->itemAt(d, QStringLiteral("PO"), 1);
        c->Execute(QStringLiteral("UPDATE PolozkaJidelnicku SET prijemObjednavek_Do = ? WHERE ID = ?"),
            { QDateTime(QDate(2024, 3, 6), QTime(8, 0)), po1 });
        m_f->insert(QStringLiteral("UcetStravnikaZaObdobi"),
            { { "rc", kPrepaid.RC }, { "osobniCislo", kPrepaid.OsobniCislo }, { "datumNastupu", kPrepaid.DatumNastupu },
                { "obdobi", QDate(2024, 2, 1) }, { "zpusobUctovani", 1 }, { "castka_AktualniStav", 500.0 } });
        // Without the rights after the deadline, a passed deadline blocks both plus and ordinary
        // cancelling.
        rights({});
        auto f = form(kPrepaid);
        showDay(f.get(), d);
        // The form keeps what it has loaded, so the orders, the deadlines and the account can be
        // restored before the checks.
        c->Execute(QStringLiteral("DELETE FROM ObjednaneJidlo WHERE ID IN (?, ?)"), { order1, order2 });
        c->Execute(
            QStringLiteral("UPDATE PolozkaJidelnicku SET prijemObjednavek_Do = NULL WHERE ID IN (?, ?)"), { ob1, po1 });
        c->Execute(QStringLiteral("DELETE FROM UcetStravnikaZaObdobi WHERE rc = ?"), { kPrepaid.RC });
        QCOMPARE(f->LB_Jidelnicek->Count(), 4);
        // Rows in the order of the types: PO 1, OB 1, OB 2, VE 1.
        const struct {
            int id;
            bool plus, minus;
            int glyph;
        } expected[]
            = { { po1, false, false, 1 }, { ob1, false, true, 2 }, { ob2, true, false, 1 }, { ve1, true, true, 1 } };
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(f->LB_Jidelnicek->Item(i).object->ID, expected[i].id);
            QCOMPARE(f->plusButtons[i]->isEnabled(), expected[i].plus);
            QCOMPARE(f->minusButtons[i]->isEnabled(), expected[i].minus);
            // A button that cannot be used is drawn flat as well as disabled.
            QCOMPARE(f->plusButtons[i]->isFlat(), !expected[i].plus);
            QCOMPARE(f->minusButtons[i]->isFlat(), !expected[i].minus);
            // Only OB 1 has image 2, since its minus offers to the exchange. The disabled minus
            // buttons keep image 1.
            QCOMPARE(f->minusButtons[i]->property("ImageIndex").toInt(), expected[i].glyph);
            QCOMPARE(f->plusButtons[i]->property("ImageIndex").toInt(), 0);
            // The form is never shown in this case, so isVisible() would be false for every
            // button; isHidden() tells them apart.
            QVERIFY(!f->plusButtons[i]->isHidden());
        }
        // The day has four items, so buttons for further rows exist but must not be offered.
        for (int i = 4; i < f->plusButtons.size(); ++i)
            QVERIFY(f->plusButtons[i]->isHidden() && f->minusButtons[i]->isHidden());
        QCOMPARE(f->SB_Page_Up->property("ImageIndex").toInt(), 3);
        QCOMPARE(f->SB_Page_Down->property("ImageIndex").toInt(), 4);
    }

    // ---- drawing

    void drawing()
    {
        const QDate d(2024, 3, 7);
        const int ob1 = m_f->itemAt(d, QStringLiteral("OB"), 1);
        const int ob2 = m_f->itemAt(d, QStringLiteral("OB"), 2);
        const int own = m_f->order(kPrepaid, ob1);
        const int offered = m_f->order(kPrepaid, ob2);
        // An exchange time together with state 3 makes the second order count as offered, which
        // gives its row a colour of its own.
        c->Execute(QStringLiteral("UPDATE ObjednaneJidlo SET DatumCasVlozeniNaBurzu = ?, StavVlozeniNaBurzu = 3 WHERE "
                                  "ID = ?"),
            { QDateTime(QDate(2024, 3, 5), QTime(15, 0)), offered });
        auto f = form(kPrepaid);
        showDay(f.get(), d);
        // The calendar keeps its own data for the week, so it is loaded again before the orders
        // are deleted; the painting below uses only what is already loaded.
        f->NactiKalendar(EncodeDateTime(QDate(2024, 3, 4)));
        c->Execute(QStringLiteral("DELETE FROM ObjednaneJidlo WHERE ID IN (?, ?)"), { own, offered });
        f->show();
        QCoreApplication::processEvents();
        const QImage list = f->LB_Jidelnicek->grab().toImage();
        const int h = f->vyskaZaznamuPix;
        // PO 1 none, OB 1 ordered, OB 2 all on the exchange, VE 1 none.
        const QColor expected[] = { QColor(255, 255, 255), rgb(115704), rgb(11843825), QColor(255, 255, 255) };
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(list.pixelColor(2, i * h + 2), expected[i]);
            // The last pixel line of each row is the separator, grey with 128 in all three
            // channels.
            QCOMPARE(list.pixelColor(2, i * h + h - 1), rgb(8421504));
        }
        // The calendar: Thursday current, Monday to Friday confirmed, the
        // weekend without a menu.
        const QImage cal = f->SG_Calendar->grab().toImage();
        auto cell = [&](int col) { return cal.pixelColor(f->SG_Calendar->CellRect(col).left() + 4, 4); };
        // The current day has the same colour as an ordered row in the list.
        QCOMPARE(cell(3), rgb(115704));
        QCOMPARE(cell(0), rgb(14458368));
        QCOMPARE(cell(4), rgb(14458368));
        // Days without a menu are grey with 169 in all three channels.
        QCOMPARE(cell(5), rgb(11119017));
        QCOMPARE(cell(6), rgb(11119017));
        // Markers of OB (its text colour inside, its background on the outline) on Thursday.
        const int cw = f->SG_Calendar->DefaultColWidth;
        // A cell has room for five markers side by side. At a width of 100 pixels, a marker would
        // be 100 / 5 - 4 = 16 pixels.
        const int s = cw / 5 - 4;
        const QRect r = f->SG_Calendar->CellRect(2);
        TDenJidelnicku* day = f->DenBunky(2);
        QVERIFY(day);
        // Wednesday holds no order of this diner and therefore no marker.
        QCOMPARE(day->objednavky.isEmpty(), true);
        TDenJidelnicku* thursday = f->DenBunky(3);
        QVERIFY(thursday && !thursday->objednavky.isEmpty());
        // The text lists markers divided by a bar, each with three parts divided by semicolons:
        // the position counted from 1, the background colour and the text colour.
        const QStringList marker = thursday->objednavky.split(QLatin1Char('|')).first().split(QLatin1Char(';'));
        const int n = marker[0].toInt();
        const QRect r3 = f->SG_Calendar->CellRect(3);
        // The middle of marker n. With s = 16 and n = 2 it lies 2 + 16 + 8 = 26 pixels from the
        // left edge and 24 - 8 = 16 above the bottom.
        const QPoint inside(r3.left() + 2 + s * (n - 1) + s / 2, r3.bottom() - int(1.5 * s) + s / 2);
        QCOMPARE(cal.pixelColor(inside), rgb(TColor(marker[2].toInt())));
        (void)r;
    }

    void markerOfTheSixthTypeIsNotDrawn()
    {
        auto f = form(kPrepaid);
        f->NactiKalendar(EncodeDateTime(QDate(2024, 3, 4)));
        TDenJidelnicku* day = f->DenBunky(1);
        QVERIFY(day);
        // A green that differs from the cell colours checked in drawing(), so a single pixel of it
        // proves the marker.
        const TColor mark = RGBColor(10, 200, 10);
        // Written straight into the loaded day, which spares the database a sixth type. Position 6
        // lies beyond the five places of a cell.
        day->objednavky = QStringLiteral("6;%1;%1").arg(mark);
        f->show();
        QCoreApplication::processEvents();
        QImage cal = f->SG_Calendar->grab().toImage();
        const QRect r = f->SG_Calendar->CellRect(1);
        // Captures cal by reference, so the same search works on the second image once cal has
        // been replaced.
        auto hasMark = [&] {
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if (cal.pixelColor(x, y) == rgb(mark))
                        return true;
            return false;
        };
        QVERIFY(!hasMark());
        // The counter-check: at position 5 the same colour must be found. Without it, a search
        // that never finds anything would pass as well.
        day->objednavky = QStringLiteral("5;%1;%1").arg(mark);
        // Grabbing paints the calendar afresh, so the changed text takes effect without a reload.
        cal = f->SG_Calendar->grab().toImage();
        QVERIFY(hasMark());
    }
};

QTEST_MAIN(TestOrderingFormLayout)
#include "tst_ordering_form_layout.moc"
