/*
 * Checks the colour, window placing, menu, text drawing and wait cursor helpers against real
 * widgets and off-screen images. Drawing is verified by painting into a QImage and reading its
 * pixels back, with colours chosen so that a wrong fill shows. Placing is measured against the
 * primary screen, so expected positions are computed from its geometry. The palette and the
 * override cursor belong to the whole application, so tests that change them have to leave them as
 * they were.
 */
#include "foundation/ui/GSysUtilUI.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QtTest>

class TestSysUtilUI : public QObject {
    Q_OBJECT
    QPalette m_palette;

private slots:
    // The palette is saved once before the first test and put back after each one, because
    // systemColours replaces it for the whole application.
    void initTestCase() { m_palette = QApplication::palette(); }
    void cleanup() { QApplication::setPalette(m_palette); }

    void indexOfStandardColor_data()
    {
        QTest::addColumn<int>("color");
        QTest::addColumn<int>("index");
        QTest::newRow("silver") << RGBColor(192, 192, 192) << 8;
        QTest::newRow("black") << RGBColor(0, 0, 0) << 0;
        QTest::newRow("navy") << RGBColor(0, 0, 128) << 4;
        QTest::newRow("white") << RGBColor(255, 255, 255) << 15;
        QTest::newRow("not in table") << RGBColor(1, 2, 3) << -1;
        // Swapping the red and blue bytes would turn this colour into navy, giving 4 where 1 is
        // expected.
        QTest::newRow("blue and red swapped is another colour") << RGBColor(128, 0, 0) << 1;
    }
    void indexOfStandardColor()
    {
        QFETCH(int, color);
        QFETCH(int, index);
        QCOMPARE(IndexOfStandardColor(color), index);
    }

    void systemColours()
    {
        QPalette pal = QApplication::palette();
        pal.setColor(QPalette::Base, Qt::white);
        // clWindow is read from the Base role and clBtnFace from Button, so the two are set to
        // standard colours with known indexes, 15 and 1.
        pal.setColor(QPalette::Button, QColor(128, 0, 0));
        QApplication::setPalette(pal);
        QCOMPARE(ResolveSysColor(clWindow), RGBColor(255, 255, 255));
        QCOMPARE(IndexOfStandardColor(clWindow), 15);
        QCOMPARE(IndexOfStandardColor(clBtnFace), 1);
        // A colour that is already plain RGB passes through unchanged.
        QCOMPARE(ResolveSysColor(RGBColor(10, 20, 30)), RGBColor(10, 20, 30));
        QCOMPARE(ColorToQColor(RGBColor(10, 20, 30)), QColor(10, 20, 30));
    }

    void centerWindow()
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QWidget w;
        w.resize(300, 200);
        CenterWindow(&w);
        // The window is centred across, but only a third of the free height is left above it. On a
        // screen of 800 by 600 a window of 300 by 200 goes to 250, 133.
        QCOMPARE(w.frameGeometry().topLeft(),
                 screen.topLeft() + QPoint((screen.width() - 300) / 2, (screen.height() - 200) / 3));
        QCOMPARE(w.size(), QSize(300, 200));
        QWidget wide;
        wide.setMinimumSize(1, 1);
        // The excess is odd on purpose: rounding down would give -51 and not -50.
        wide.resize(screen.width() + 101, 50);
        CenterWindow(&wide);
        // (width - (width + 101)) / 2 truncates towards zero: -50
        QCOMPARE(wide.frameGeometry().left(), screen.left() - 50);
    }

    void centerFormOverControl()
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QWidget host;
        host.setGeometry(screen.left() + 100, screen.top() + 100, 400, 300);
        QWidget* control = new QWidget(&host);
        control->setGeometry(50, 40, 200, 100);
        host.show();
        // Global positions are reliable only once the window is really on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QWidget form;
        form.resize(100, 60);
        CenterFormOverControl(&form, control);
        const QPoint c = control->mapToGlobal(QPoint(0, 0));
        // Half the difference in size each way: (200 - 100) / 2 = 50 and (100 - 60) / 2 = 20.
        QCOMPARE(form.frameGeometry().topLeft(), c + QPoint(50, 20));

        // Near the bottom right corner the form is pulled back inside the screen.
        QWidget big;
        big.resize(screen.width() - 10, screen.height() - 10);
        control->move(380, 280);
        CenterFormOverControl(&big, control);
        // The form is 10 pixels smaller than the screen each way, so an offset of 10 puts its
        // right and bottom edges exactly on the screen's edges.
        QCOMPARE(big.frameGeometry().topLeft(), screen.topLeft() + QPoint(10, 10));

        const QPoint before = form.pos();
        // With either argument null the call does nothing, so the form must not have moved.
        CenterFormOverControl(&form, nullptr);
        CenterFormOverControl(nullptr, control);
        QCOMPARE(form.pos(), before);
    }

    void hostPanelColour()
    {
        const TColor fallback = RGBColor(1, 2, 3);
        QWidget window;
        QPalette wp = window.palette();
        wp.setColor(QPalette::Window, QColor(0, 128, 0));
        window.setPalette(wp);
        QFrame* panel = new QFrame(&window);
        QPalette pp = panel->palette();
        pp.setColor(QPalette::Window, QColor(128, 0, 128));
        panel->setPalette(pp);
        QWidget* inPanel = new QWidget(panel);
        // A plain widget is no panel either, so the search passes over it and ends at the window's
        // colour.
        QWidget* plain = new QWidget(&window);
        QWidget* inPlain = new QWidget(plain);
        QLabel* label = new QLabel(&window); // a frame of another kind is no panel
        QWidget* inLabel = new QWidget(label);

        QCOMPARE(GetHostPanelOrFormValue(inPanel, fallback), RGBColor(128, 0, 128));
        QCOMPARE(GetHostPanelOrFormValue(inPlain, fallback), RGBColor(0, 128, 0));
        QCOMPARE(GetHostPanelOrFormValue(inLabel, fallback), RGBColor(0, 128, 0));
        // The search starts above the given widget: a window has no host, so the fallback is
        // returned and not its own colour. A null widget gives the fallback too.
        QCOMPARE(GetHostPanelOrFormValue(&window, fallback), fallback);
        QCOMPARE(GetHostPanelOrFormValue(nullptr, fallback), fallback);
    }

    void clearPopupMenu()
    {
        QMenu menu;
        QPointer<QAction> a = menu.addAction("a");
        QPointer<QAction> b = menu.addAction("b");
        QPointer<QMenu> sub = menu.addMenu("sub");
        ClearPopupMenu(&menu);
        QVERIFY(menu.actions().isEmpty());
        // The actions must be destroyed and not merely taken out of the menu, which the null
        // QPointers prove.
        QVERIFY(a.isNull());
        QVERIFY(b.isNull());
        ClearPopupMenu(nullptr);
    }

    void textOutAligned_data()
    {
        QTest::addColumn<int>("vertical");
        QTest::addColumn<int>("horizontal");
        QTest::newRow("top left") << int(taAlignTop) << int(taLeftJustify);
        QTest::newRow("bottom right") << int(taAlignBottom) << int(taRightJustify);
        QTest::newRow("centre") << int(taVerticalCenter) << int(taCenter);
    }
    void textOutAligned()
    {
        QFETCH(int, vertical);
        QFETCH(int, horizontal);
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        const QRect rect(20, 10, 160, 80);
        const int vm = 5, hm = 7;
        QPainter p(&image);
        p.setPen(Qt::black);
        p.setBackground(Qt::red); // a transparent background never shows it
        CanvasTextOutAligned(&p, rect, "MMMM", vm, hm, TVerticalAlignment(vertical), TAlignment(horizontal));
        // Taken from the painter's font, so it has to come before end.
        const QFontMetrics fm(p.font());
        p.end();
        // Grows into the smallest rectangle around all dark pixels, which is then compared with
        // the margins.
        QRect inked;
        bool red = false;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb px = image.pixel(x, y);
                if (qRed(px) > 200 && qGreen(px) < 80)
                    red = true;
                if (qGray(px) < 128)
                    inked |= QRect(x, y, 1, 1);
            }
        QVERIFY(!red);
        QVERIFY(!inked.isEmpty());
        QVERIFY(rect.contains(inked));
        const int width = fm.horizontalAdvance("MMMM");
        switch (horizontal) {
        // The ink may start up to 3 pixels after the margin, as a glyph has some empty space at
        // its side. With left 20 and margin 7 it must start between 27 and 30.
        case taLeftJustify: QVERIFY(inked.left() >= rect.left() + hm && inked.left() <= rect.left() + hm + 3); break;
        case taRightJustify:
            // The limit is 20 + 160 - 7 = 173, so the last inked column must lie between 169 and
            // 172.
            QVERIFY(inked.right() < rect.left() + rect.width() - hm && inked.right() >= rect.left() + rect.width() - hm - 4);
            break;
        default: QVERIFY(qAbs(inked.center().x() - (rect.left() + rect.width() / 2)) <= 3); Q_UNUSED(width);
        }
        switch (vertical) {
        case taAlignTop: QVERIFY(inked.top() >= rect.top() + vm); break;
        case taAlignBottom: QVERIFY(inked.bottom() < rect.top() + rect.height() - vm); break;
        // The tolerance is half the font height, because capitals have no descender and their ink
        // is not centred within the line.
        default: QVERIFY(qAbs((inked.top() + inked.bottom()) / 2 - (rect.top() + rect.height() / 2)) <= fm.height() / 2);
        }
    }
    void textOutClipped()
    {
        QImage image(200, 60, QImage::Format_RGB32);
        image.fill(Qt::white);
        const QRect rect(10, 10, 40, 40);
        QPainter p(&image);
        p.setPen(Qt::black);
        // Twenty letters are far wider than the 40 pixel rectangle, so any drawing without
        // clipping would leave ink outside it.
        CanvasTextOutAligned(&p, rect, "MMMMMMMMMMMMMMMMMMMM", 0, 0, taAlignTop, taLeftJustify);
        p.end();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (!rect.contains(x, y))
                    QCOMPARE(image.pixel(x, y), QColor(Qt::white).rgb());
    }

    void colorsComboBoxItem()
    {
        QComboBox combo;
        QPalette pal = combo.palette();
        pal.setColor(QPalette::Base, QColor(250, 250, 250));
        pal.setColor(QPalette::Highlight, QColor(0, 0, 200));
        combo.setPalette(pal);
        QImage image(200, 20, QImage::Format_RGB32);
        // Black matches none of the expected colours, so a spot that was not painted fails the
        // comparison.
        image.fill(Qt::black);
        const QRect rect(0, 0, 200, 20);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter p(&image);
            drawColorsComboBoxItem(&combo, &p, 9, rect, QStyle::State_Enabled);
        }
        QCOMPARE(QColor(image.pixel(1, 1)), QColor(250, 250, 250));   // item background
        QCOMPARE(QColor(image.pixel(15, 10)), QColor(255, 0, 0));     // swatch of index 9
        QCOMPARE(QColor(image.pixel(31, 10)), QColor(250, 250, 250)); // past the swatch
        {
            // The image is not cleared in between, so the selected item has to paint over the old
            // one: Highlight as background and blue, index 12, in the swatch.
            QPainter p(&image);
            drawColorsComboBoxItem(&combo, &p, 12, rect, QStyle::State_Selected);
        }
        QCOMPARE(QColor(image.pixel(1, 1)), QColor(0, 0, 200));
        QCOMPARE(QColor(image.pixel(15, 10)), QColor(0, 0, 255));

        QLabel notCombo;
        try {
            QPainter p(&image);
            // The control type is checked at run time, and a wrong one raises an exception with
            // this exact text.
            drawColorsComboBoxItem(&notCombo, &p, 0, rect, QStyle::State_Enabled);
            QFAIL("a control that is no combo box must raise");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), QString("Parametr: \"control\" u procedury: \"drawColorsComboBoxItem\" v jednotce "
                                          "\"GSysUtil\" musí být TComboBox!"));
        }
    }

    void waitCursorShows()
    {
        InstallWindowSystemHooks();
        QVERIFY(!QGuiApplication::overrideCursor());
        BeginWait();
        // Calls nest: after two begins the first EndWait keeps the cursor and the second removes
        // it.
        BeginWait();
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        EndWait();
        QVERIFY(QGuiApplication::overrideCursor());
        EndWait();
        QVERIFY(!QGuiApplication::overrideCursor());
        // One EndWait too many has no effect.
        EndWait();
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(IsCtrlKeyDown(), false);
    }
};

QTEST_MAIN(TestSysUtilUI)
#include "tst_sysutilui.moc"
