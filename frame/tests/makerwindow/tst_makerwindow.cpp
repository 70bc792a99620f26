/*
 * Exercises the main window of a maker-level program and the dialogs around it: the painted
 * background, the start logo, the about dialog, help, backup on exit, connected computers, the
 * list of changes and the connection string form. Cases that need the whole program create a
 * Program and call start(), which builds the module and then the window. Smaller ones use only a
 * Fixture or a single form. Dialogs, web addresses and administration calls are recorded and not
 * really carried out, and the checks compare those records.
 */
#include "frame/tests/datamodule/DataModuleFixture.h"

#include "frame/ANMForm.h"
#include "frame/ClassRegistry.h"
#include "frame/DBCStrDg.h"
#include "frame/FourButtonsDialog.h"
#include "frame/VelADMod.h"
#include "frame/VelAboutDialog.h"
#include "frame/VelComputerRosterForm.h"
#include "frame/VelDBApp.h"
#include "frame/startLogo.h"

#include "database/DBPublicVariables.h"
#include "foundation/GSysUtil.h"
#include "platform/os/Translation.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QDir>
#include <QtTest>

using namespace dmtest;

namespace {

// Adds nothing to the base. It only gives the cases a concrete module of the kind the window
// demands.
class VelModule : public TVelAbstractDataModule { };

// A child window for the context help case. It is registered in initTestCase and opened by the
// same text that its class information carries, so the two must stay equal.
class THelpTestForm : public TAbstractNonModalForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "THelpTestForm")
public:
    using TAbstractNonModalForm::TAbstractNonModalForm;
};

// A maker-level program: its folder and database (a copy of one
// restructured database), module and window, with a recording URL opener.
struct Program {
    Program()
    {
        // Has to precede every module creation, and the destructor sets it back, because the value
        // is static and shared by all cases.
        TVelAbstractDataModule::SetTypeOfProgram(25);
        static QTemporaryDir templates;
        const QString copy = templates.filePath(QStringLiteral("template.sqlite"));
        // The first Program builds the database and keeps a copy in a folder that lives as long as
        // the process. The others copy that file and write only the structure text, which saves
        // the slow building.
        if (!QFileInfo::exists(copy)) {
            f.makeDatabase();
            QFile::copy(f.databasePath(), copy);
        } else {
            f.writeStructure(Version1);
            QFile::copy(copy, f.databasePath());
        }
        f.useDatabase();
        // The lambda keeps a pointer to this object, so a Program must stay where it was built,
        // and the opener must be removed before it goes. Returning true tells the caller that the
        // address was opened.
        SetUrlOpener([this](const QUrl& url) {
            opened << url.toString();
            return true;
        });
    }
    ~Program()
    {
        // The window goes before the module on which it was built, and both go while the database
        // folder in f still exists. Both pointers may be null when a case never called start().
        window.reset();
        module.reset();
        SetUrlOpener(nullptr);
        TVelAbstractDataModule::SetTypeOfProgram(0);
    }
    // Kept apart from the constructor so that a case can write an ini file or restrict the
    // administration beforehand.
    void start()
    {
        // The shipped help pages the cases open: a missing page is refused.
        QDir(f.dir.path()).mkpath(QStringLiteral("help"));
        // A case that opens another help page has to add its number here.
        for (const char* page : { "index", "1234", "1400" })
            f.writeText(QStringLiteral("help/%1.html").arg(QLatin1String(page)), "<html></html>");
        // The module must exist before the window, whose constructor throws without a maker
        // module.
        module = TAbstractDataModule::Create<VelModule>();
        window = std::make_unique<TVelAbstractDBAppWindow>();
    }
    // Call it before start(), as the cases do, so that the file is there when the module and the
    // window are built.
    void writeIni(const QByteArray& text) { f.writeText(QStringLiteral("REFEKTA.ini"), text); }

    // Declared first and so destroyed last, after everything that uses its folder and database.
    Fixture f;
    QStringList opened;
    std::unique_ptr<VelModule> module;
    std::unique_ptr<TVelAbstractDBAppWindow> window;
};

// One solid colour makes a single pixel enough to tell whether a picture was painted at a given
// place.
QPixmap filled(int w, int h, const QColor& c)
{
    QPixmap p(w, h);
    p.fill(c);
    return p;
}

// Sends a press and a release straight to the label, which does not have to be visible. sendEvent
// returns after the events are handled, so the effect can be checked at once. The release carries
// no pressed buttons, as in a real click.
void click(QLabel* label)
{
    QMouseEvent press(
        QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(
        QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(label, &press);
    QCoreApplication::sendEvent(label, &release);
}

} // namespace

class TestMakerWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Empties the global registry first, so that it holds exactly the frame's classes and the
        // one test form.
        FrameClassRegistry().clear();
        registerFrameClasses(FrameClassRegistry());
        FrameClassRegistry().registerNonModalForm<THelpTestForm>();
    }

    // ---- background

    void backgroundGeometry_data()
    {
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QSize>("top");
        QTest::addColumn<QSize>("logo");
        QTest::addColumn<int>("organisationTop");
        QTest::addColumn<QRect>("firstColor");
        QTest::addColumn<int>("secondLeft");
        QTest::addColumn<int>("logoLeft");
        // Without a picture strip the first colour is 150 wide. The logo ends 20 pixels from the
        // right: 800 - 200 - 20 = 580. The organisation block starts 180 above the bottom but not
        // higher than 150, so a height of 300 gives 150 and not 120.
        QTest::newRow("300 high") << QSize(800, 300) << QSize() << QSize(200, 50) << 150 << QRect(0, 0, 150, 300) << 150
                                  << 580;
        // The height at which both rules for the organisation block meet: 330 - 180 = 150.
        QTest::newRow("330 high") << QSize(800, 330) << QSize() << QSize(200, 50) << 150 << QRect(0, 0, 150, 330) << 150
                                  << 580;
        QTest::newRow("600 high") << QSize(800, 600) << QSize() << QSize(200, 50) << 420 << QRect(0, 0, 150, 600) << 150
                                  << 580;
        // 150 - 200 - 20 would put the logo at -70, so it starts at 20 and runs out of the area on
        // the right.
        QTest::newRow("narrow: logo from 20")
            << QSize(150, 600) << QSize() << QSize(200, 50) << 420 << QRect(0, 0, 150, 600) << 150 << 20;
        // 300 - 200 - 20 = 80 would lie over the strip, which is 120 wide, so the logo moves to
        // 120 + 20 = 140. The strip replaces the first colour, and the second one begins at 120.
        QTest::newRow("strip: no first colour, logo right of it")
            << QSize(300, 600) << QSize(120, 200) << QSize(200, 50) << 420 << QRect() << 120 << 140;
    }
    void backgroundGeometry()
    {
        QFETCH(QSize, area);
        QFETCH(QSize, top);
        QFETCH(QSize, logo);
        QFETCH(int, organisationTop);
        QFETCH(QRect, firstColor);
        QFETCH(int, secondLeft);
        QFETCH(int, logoLeft);
        // After the area come the sizes of the top, middle and bottom pictures and of the logo.
        // Middle and bottom have the same size in every row.
        const TVelBackgroundLayout l
            = VelBackgroundLayout(QRect(QPoint(0, 0), area), top, QSize(120, 10), QSize(120, 100), logo);
        QCOMPARE(l.organisationTop, organisationTop);
        QCOMPARE(l.firstColor, firstColor);
        QCOMPARE(l.secondColor.left(), secondLeft);
        // QRect::right() is the last column inside the rectangle, hence the - 1.
        QCOMPARE(l.secondColor.right(), area.width() - 1);
        QCOMPARE(l.logo.left(), logoLeft);
        QCOMPARE(l.logo.top(), 0);
        QCOMPARE(l.textRight, area.width() - 20);
        // The top picture alone decides about the strip: the middle and bottom sizes are given in
        // every row, yet there is no strip without a top one.
        QCOMPARE(l.strip.isEmpty(), top.isEmpty());
        if (!top.isEmpty()) {
            QCOMPARE(l.strip, QRect(0, 0, top.width(), area.height()));
            QCOMPARE(l.top, QRect(QPoint(0, 0), top));
            QCOMPARE(l.bottom, QRect(0, area.height() - 100, 120, 100));
            // The middle part fills the gap between the two others. In the strip row the bottom
            // picture starts at 600 - 100 = 500 and the top one ends at 200, which leaves 300 for
            // the middle.
            QCOMPARE(l.middle, QRect(0, top.height(), 120, area.height() - 100 - top.height()));
        }
    }

    void pictureStripWithoutGap()
    {
        // The bottom picture follows the top one when the area is too low.
        const TVelBackgroundLayout l
            = VelBackgroundLayout(QRect(0, 0, 400, 250), QSize(100, 200), QSize(100, 5), QSize(100, 120), QSize());
        // Aligned to the lower edge, the bottom picture would start at 250 - 120 = 130 and cover
        // the top one, which ends at 200. It starts at 200 instead and reaches past the area, with
        // no room left for the middle part.
        QCOMPARE(l.bottom, QRect(0, 200, 100, 120));
        QVERIFY(l.middle.isEmpty());
        QVERIFY(l.logo.isEmpty());
    }

    void backgroundRendered()
    {
        Program p;
        p.start();
        TVelAbstractDBAppWindow& w = *p.window;
        // Set after the window was built, so the painting has to read the profile at the time it
        // runs.
        p.module->ProcessedFirm->nazev1 = QStringLiteral("Jídelna Sever");
        p.module->ProcessedFirm->nazev2 = QStringLiteral("a.s.");
        w.ImageLogo = filled(100, 50, Qt::red);
        QImage image(800, 600, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the image is read, because a QImage must not
            // be examined or refilled while a painter is still active on it.
            QPainter painter(&image);
            QVERIFY(w.PaintClientBackground(painter, image.rect()));
        }
        const QRgb c1 = QColor(32, 74, 146).rgb(), c2 = QColor(119, 117, 123).rgb(), red = QColor(Qt::red).rgb();
        QCOMPARE(image.pixel(0, 599), c1);
        QCOMPARE(image.pixel(149, 300), c1);
        QCOMPARE(image.pixel(150, 300), c2);
        QCOMPARE(image.pixel(799, 599), c2);
        // The logo is 100 by 50, so it covers columns 800 - 100 - 20 = 680 to 779 and rows 0 to
        // 49. The two red checks use its edges, and the next two check the columns just outside.
        QCOMPARE(image.pixel(680, 10), red);
        QCOMPARE(image.pixel(779, 49), red);
        QCOMPARE(image.pixel(679, 10), c2);
        QCOMPARE(image.pixel(780, 10), c2);
        // The organisation block: text from y 420, ending 20 pixels from the right.
        auto inked = [&](const QRect& r) {
            // Any pixel that differs from the second colour counts as ink, so the helper is
            // meaningful only for rectangles that lie wholly on that colour.
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if (image.pixel(x, y) != c2)
                        return true;
            return false;
        };
        // The text band starts at 600 - 180 = 420. The next check takes the space between the logo
        // and this band, which must stay plain.
        QVERIFY(inked(QRect(400, 420, 380, 50)));
        QVERIFY(!inked(QRect(400, 100, 399, 310)));
        // (two pixels of anti-aliasing beside the text's advance)
        QVERIFY(inked(QRect(700, 420, 80, 50)));
        QVERIFY(!inked(QRect(782, 420, 18, 50)));
        QCOMPARE(w.ExtendedStatusPanel0->text(), QStringLiteral("Jídelna Sever"));

        // A top picture: the strip takes the band of the first colour.
        w.Image_App_Top = filled(60, 100, Qt::green);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            w.PaintClientBackground(painter, image.rect());
        }
        // The strip is now 60 wide, so column 70, which had the first colour before, belongs to
        // the second one. The strip itself runs over the full height, although the picture is only
        // 100 high.
        QCOMPARE(image.pixel(10, 10), QColor(Qt::green).rgb());
        QCOMPARE(image.pixel(70, 300), c2);
        QCOMPARE(w.GetPictureStripRect(image.rect()), QRect(0, 0, 60, 600));
    }

    void captionAndNeeds()
    {
        Program p;
        p.start();
        TVelAbstractDBAppWindow& w = *p.window;
        QCOMPARE(w.backcolor1, QColor(32, 74, 146));
        QCOMPARE(w.backcolor2, QColor(119, 117, 123));
        w.originalMainWinCaption = QStringLiteral("Kantýna");
        p.module->ProcessedFirm->nazev1 = QStringLiteral("Jídelna Sever");
        // The profile name was changed after the window was created, so the caption has to be put
        // together from current values on each call.
        QCOMPARE(w.getMainWindowCaption(),
            QStringLiteral("Kantýna (ver. ") + GetOwnFileVersion() + QStringLiteral(") - [Jídelna Sever]"));
        QVERIFY(w.SpravaDatabaze->actions().contains(w.MI_UdajeZpracovavaneFirmy));
        QCOMPARE(w.A_Napoveda_KontextovaNapoveda->shortcut(), QKeySequence(Qt::Key_F1));
    }

    void needsTheMakerModule()
    {
        Program p;
        p.module.reset();
        // A module of the general class becomes the main one. The window must check the type and
        // not merely that some module exists.
        auto plain = TAbstractDataModule::Create();
        try {
            TVelAbstractDBAppWindow w;
            QFAIL("created over a plain data module");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(),
                QStringLiteral("V databázové aplikaci musí být před hlavním oknem aplikace (potomkem třídy "
                               "TVelAbstractDBAppWindow), automaticky vytvořený datamodul jako potomek třídy "
                               "TVelAbstractDataModule!"));
        }
    }

    // ---- four buttons

    void fourButtons()
    {
        Fixture f;
        // Closed by the close box: the default.
        f.dialogs->answerDialog([](QDialog* d) {
            // Closing the window by itself chooses no button, so the call must return the default
            // number passed as the last argument, here 3.
            d->close();
            return int(mrCancel);
        });
        QCOMPARE(
            ShowFourButtonsDialog(nullptr, QStringLiteral("Otázka"), QStringLiteral("Co dál?"), "A", "B", "C", "D", 3),
            3);
        f.dialogs->answerDialog([](QDialog* d) {
            // The buttons are found by object name, B_1 to B_4. The clicked one must win over the
            // default 3.
            d->findChild<QPushButton*>(QStringLiteral("B_2"))->click();
            return d->result();
        });
        QCOMPARE(
            ShowFourButtonsDialog(nullptr, QStringLiteral("Otázka"), QStringLiteral("Co dál?"), "A", "B", "C", "D", 3),
            2);
        // A default outside 1 to 4 falls back to the first button.
        f.dialogs->answerDialog([](QDialog*) { return int(mrCancel); });
        QCOMPARE(
            ShowFourButtonsDialog(nullptr, QStringLiteral("Otázka"), QStringLiteral("Co dál?"), "A", "B", "C", "D", 7),
            1);

        // createDialog only builds the form, so its layout can be measured without running it. The
        // caller owns the result.
        std::unique_ptr<TFourButtonsDialogForm> small(
            TFourButtonsDialogForm::createDialog(nullptr, "Otázka", "Ano?", "A", "B", "C", "D", 4));
        QCOMPARE(small->size(), QSize(510, 125));
        QVERIFY(small->B_4->isDefault());
        QCOMPARE(small->B_1->size(), QSize(100, 25));

        // A message 2000 pixels wide in the label's font.
        QString message;
        // Measured with the label's own font, so the text is about 2000 pixels wide whatever font
        // the platform supplies. The first loop overshoots by up to a word, and the second cuts it
        // back letter by letter.
        const QFontMetrics fm(small->LabelTextMessage->font());
        while (fm.horizontalAdvance(message) < 2000)
            message += QStringLiteral("slovo ");
        while (fm.horizontalAdvance(message) > 2000)
            message.chop(1);
        std::unique_ptr<TFourButtonsDialogForm> wide(
            TFourButtonsDialogForm::createDialog(nullptr, "Otázka", message, "A", "B", "C", "D", 1));
        // The label stops growing at 700 and wraps instead. The form adds 50 to its width, giving
        // 750, and 100 to its height, which never falls below 125.
        QCOMPARE(wide->LabelTextMessage->width(), 700);
        QVERIFY(wide->LabelTextMessage->wordWrap());
        QCOMPARE(wide->width(), 750);
        QCOMPARE(wide->height(), std::max(wide->LabelTextMessage->height() + 100, 125));
        // About 2000 pixels of text in 700 need several lines, so the label has to be higher than
        // one.
        QVERIFY(wide->LabelTextMessage->height() > fm.height());
    }

    // ---- start logo

    void startLogo_data()
    {
        // The two flags say whether the English and the Slovak picture are supplied. The Czech one
        // is supplied in every row, because it is the fallback.
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("english");
        QTest::addColumn<bool>("slovak");
        QTest::addColumn<QString>("shown");
        QTest::newRow("en with picture") << "en" << true << false << "StartAppImage256_EN";
        QTest::newRow("en_GB with picture") << "en_GB" << true << true << "StartAppImage256_EN";
        // The Slovak picture is present here on purpose: a missing English one must lead to the
        // Czech picture and not to just any other. The row for Slovak without a picture is its
        // mirror image.
        QTest::newRow("en without picture") << "en" << false << true << "StartAppImage256_CZ";
        QTest::newRow("sk with picture") << "sk" << false << true << "StartAppImage256_SK";
        QTest::newRow("sk without picture") << "sk" << true << false << "StartAppImage256_CZ";
        QTest::newRow("cs") << "cs" << true << true << "StartAppImage256_CZ";
        QTest::newRow("de") << "de" << true << true << "StartAppImage256_CZ";
    }
    void startLogo()
    {
        QFETCH(QString, language);
        QFETCH(bool, english);
        QFETCH(bool, slovak);
        QFETCH(QString, shown);
        // The language is global to the process, so it is remembered here and put back at the end.
        const QString before = GetCurrentLanguage();
        UseLanguage(language);
        // The form deletes itself after closing. QPointer turns null at that moment, which is how
        // the deletion is checked.
        QPointer<TStartingLogoForm> logo = new TStartingLogoForm;
        QCOMPARE(logo->size(), QSize(404, 291));
        // The pictures are set before show(), because the choice between them depends on which
        // ones are filled.
        logo->StartAppImage256_CZ->setPixmap(filled(10, 10, Qt::blue));
        if (english)
            logo->StartAppImage256_EN->setPixmap(filled(10, 10, Qt::red));
        if (slovak)
            logo->StartAppImage256_SK->setPixmap(filled(10, 10, Qt::green));
        logo->show();
        QStringList visible;
        for (QLabel* image : { logo->StartAppImage256_CZ, logo->StartAppImage256_EN, logo->StartAppImage256_SK })
            if (!image->isHidden())
                visible << image->objectName();
        QCOMPARE(visible, QStringList { shown });
        logo->close();
        // The deletion is only posted by close(), and no event loop is running in a test, so the
        // posted deletions are carried out by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(logo.isNull());
        UseLanguage(before);
    }

    // ---- about dialog

    void safeAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("web");
        QTest::newRow("no scheme") << "www.firma.cz"
                                   << "http://www.firma.cz";
        QTest::newRow("http") << "http://www.firma.cz/podpora"
                              << "http://www.firma.cz/podpora";
        QTest::newRow("https") << "https://firma.cz"
                               << "https://firma.cz";
        // The part before the colon could be taken for a scheme. It must be recognised as a host
        // with a port.
        QTest::newRow("host and port") << "firma.cz:8080/x"
                                       << "http://firma.cz:8080/x";
        QTest::newRow("program path") << "/usr/bin/xterm"
                                      << "";
        // The drive letter looks like a scheme of one letter, yet it must not become an address.
        QTest::newRow("Windows program") << "C:\\Windows\\calc.exe"
                                         << "";
        QTest::newRow("file address") << "file:///etc/passwd"
                                      << "";
        QTest::newRow("other scheme") << "javascript:alert(1)"
                                      << "";
        QTest::newRow("relative path") << "../bin/run"
                                       << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void safeAddresses()
    {
        QFETCH(QString, text);
        QFETCH(QString, web);
        QCOMPARE(SafeWebUrl(text).toString(), web);
    }

    void safeMailAddresses()
    {
        QCOMPARE(SafeMailUrl(QStringLiteral("info@firma.cz")).toString(), QStringLiteral("mailto:info@firma.cz"));
        // Text after a question mark would add further fields to the mail, so the whole address is
        // refused and not just cut short.
        QVERIFY(SafeMailUrl(QStringLiteral("info@firma.cz?attach=/etc/passwd")).isEmpty());
        QVERIFY(SafeMailUrl(QStringLiteral("/usr/bin/xterm")).isEmpty());
        QVERIFY(SafeMailUrl(QString()).isEmpty());
    }

    void aboutDialogCards()
    {
        Program p;
        p.writeIni("[Maker]\nFirma=Tarnel s.r.o.\nHelpdesk=helpdesk.tarnel.cz\n");
        p.start();
        TDealerInfo& hw = *p.module->VyrobceHwInfo;
        TDealerInfo& dealer = *p.module->DealerInfo;
        hw.firma = QStringLiteral("Hardware a.s.");
        // The e-mail field of a card may hold a web address. The label then reads "Podpora", and a
        // click opens a web page instead of a mail.
        hw.e_mail = QStringLiteral("http://podpora.hardware.cz");
        hw.internet = QStringLiteral("/usr/bin/xterm");
        dealer.firma = QStringLiteral("Prodejce s.r.o.");
        dealer.e_mail = QStringLiteral("info@prodejce.cz");
        dealer.internet = QStringLiteral("www.firma.cz");
        // Created after the cards have been filled, because the labels take their texts from them
        // at construction.
        TAboutDialog d(p.window.get());
        QCOMPARE(d.windowTitle(), QStringLiteral("Informace o aplikaci ..."));
        QCOMPARE(d.L_Version->text(), QStringLiteral("verze ") + GetOwnFileVersion());
        QVERIFY(d.L_ADO_Version->text().startsWith(QStringLiteral("QSQLITE, SQLite ")));
        QCOMPARE(d.VelFirma->text(), QStringLiteral("Tarnel s.r.o."));
        QCOMPARE(d.VelPodpora->text(), QStringLiteral("helpdesk.tarnel.cz"));
        QCOMPARE(d.L_HwEMail->text(), QStringLiteral("Podpora"));
        QVERIFY(!d.PanelDealer->isHidden());
        QCOMPARE(d.DealerFirma->text(), QStringLiteral("Prodejce s.r.o."));
        click(d.HwEMail);
        click(d.DealerINet);
        click(d.DealerEMail);
        click(d.HwINet);
        click(d.VelPodpora);
        // Five clicks but four addresses: the web field of the hardware card holds a program path,
        // and clicking it opens nothing. The support address is shown without a scheme and gets
        // one only when opened.
        QCOMPARE(p.opened,
            (QStringList { QStringLiteral("http://podpora.hardware.cz"), QStringLiteral("http://www.firma.cz"),
                QStringLiteral("mailto:info@prodejce.cz"), QStringLiteral("http://helpdesk.tarnel.cz") }));

        // The hardware supplier is the maker: the dealer block goes.
        hw.firma = QStringLiteral("TARNEL Tarnel s.r.o., divize HW");
        hw.e_mail = QStringLiteral("hw@tarnel.cz");
        TAboutDialog same(p.window.get());
        QVERIFY(same.PanelDealer->isHidden());
        QCOMPARE(same.L_Hardware->text(), QStringLiteral("Váš prodejce"));
        // With the supplier also being the maker, the caption changes to that of a dealer, and
        // DealerFirma takes the hardware card's name even though its own panel is hidden.
        QCOMPARE(same.DealerFirma->text(), hw.firma);
        QCOMPARE(same.L_HwEMail->text(), QStringLiteral("E-mail"));
        p.opened.clear();
        click(same.HwEMail);
        QCOMPARE(p.opened, QStringList { QStringLiteral("mailto:hw@tarnel.cz") });
    }

    void emptyMakerNameHidesNothing()
    {
        Program p;
        p.start();
        // No ini file is written, so the maker's name is empty. Every text contains the empty one,
        // and without a separate check for it each supplier would be taken for the maker and the
        // dealer block would vanish.
        p.module->VyrobceHwInfo->firma = QStringLiteral("Hardware a.s.");
        TAboutDialog d(p.window.get());
        QCOMPARE(d.VelFirma->text(), QString());
        QVERIFY(!d.PanelDealer->isHidden());
        QCOMPARE(d.L_Hardware->text(), QStringLiteral("Výrobce hardware"));
    }

    // ---- connected computers

    void applicationsOfAComputer()
    {
        Program p;
        p.start();
        TADOConnection* c = p.module->Connection.get();
        // The two other applications get a row in SYS_DDEF before values are stored under their
        // names.
        for (const char* app : { "KASA", "SKLAD" })
            p.f.execute(
                QStringLiteral("INSERT INTO SYS_DDEF (applicationID) VALUES (?)"), { QString::fromLatin1(app) });
        TDBPublicContextVariables::DBSetValue(c, QStringLiteral("KASA"), QStringLiteral("CONNECTION"),
            QStringLiteral("PC2"), QStringLiteral("jana"), QString());
        TDBPublicContextVariables::DBSetValue(c, QStringLiteral("KASA"), QStringLiteral("CONNECTION"),
            QStringLiteral("PC9"), QStringLiteral("petr"), QString());
        // The same computer, but in a context other than CONNECTION, so SKLAD must not appear in
        // its list.
        TDBPublicContextVariables::DBSetValue(
            c, QStringLiteral("SKLAD"), QStringLiteral("JINY"), QStringLiteral("PC2"), QStringLiteral("x"), QString());
        // The module registered this computer ("PC2") for its own application.
        QCOMPARE(VelConnectedApplications(c, QStringLiteral(" PC2 ")), QStringLiteral("KASA, TESTAPP"));
        QCOMPARE(VelConnectedApplications(c, QStringLiteral("PC9")), QStringLiteral("KASA"));
        // The quotes are just characters of a name that no computer has. Were the name pasted into
        // the statement as text, the condition would hold for every row and the result would not
        // be empty.
        QCOMPARE(VelConnectedApplications(c, QStringLiteral("PC2' OR '1'='1")), QString());
        // Describes the extra roster columns: titles and widths run in parallel, and values
        // returns the texts for one computer in the same order.
        const IAdministration::TComputerRosterColumnProvider columns = p.window->getComputerRosterColumns();
        QCOMPARE(columns.titles, QStringList { QStringLiteral("Aplikace") });
        QCOMPARE(columns.widths, QList<int> { 150 });
        QCOMPARE(columns.values(QStringLiteral("PC9")), QStringList { QStringLiteral("KASA") });
    }

    // ---- backup on exit

    void backupOnExit_data()
    {
        QTest::addColumn<QString>("setting"); // "true", "false", "missing", "damaged", "no context"
        QTest::addColumn<bool>("fileEngine");
        QTest::addColumn<bool>("backup");
        QTest::newRow("on, SQLite") << "true" << true << true;
        QTest::newRow("off, SQLite") << "false" << true << false;
        QTest::newRow("key missing") << "missing" << true << false;
        QTest::newRow("damaged value") << "damaged" << true << false;
        QTest::newRow("no BackupSetting") << "no context" << true << false;
        // The setting is on, but the backup offered at exit is meant for file databases only, so a
        // server connection gets none.
        QTest::newRow("on, MSSQL") << "true" << false << false;
    }
    void backupOnExit()
    {
        QFETCH(QString, setting);
        QFETCH(bool, fileEngine);
        QFETCH(bool, backup);
        Program p;
        p.start();
        TGConfigurationContainer* main = TAbstractDataModule::getMainConfigurationContainer();
        // "no context" leaves the BackupSetting node out entirely, while "missing" creates the
        // node and matches neither branch below, so only the key is absent.
        if (setting != QLatin1String("no context")) {
            TGConfigurationContainer* node = NeedChildContainer(main, QStringLiteral("BackupSetting"));
            if (setting == QLatin1String("true") || setting == QLatin1String("false"))
                node->currentSetBoolean(
                    QStringLiteral("backupFormOnCloseApplication"), setting == QLatin1String("true"), true);
            else if (setting == QLatin1String("damaged"))
                node->currentSetString(QStringLiteral("backupFormOnCloseApplication"), QStringLiteral("ano"), true);
        }
        // Replacing the connection string is enough to make the module look like one on a server.
        // No such server has to exist for the case.
        if (!fileEngine)
            p.module->Connection->setConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Data Source=srv"));
        // Drops whatever was recorded while the program started, so only calls made by the closing
        // remain.
        p.f.administration->calls.clear();
        p.f.dialogs->answerMessage(mrYes);
        // The window may close in every row: the setting decides only whether a backup is offered,
        // not whether the program ends.
        QVERIFY(p.window->FormCloseQuery());
        QCOMPARE(p.f.administration->calls.contains(QStringLiteral("archive")), backup);
        QCOMPARE(p.f.messageTexts(), QStringList { QStringLiteral("Ukončit aplikaci?") });
    }

    void backupAndRestoreOfFileDatabases()
    {
        Program p;
        p.start();
        p.f.administration->calls.clear();
        p.window->A_ZalohovaniDatabazeExecute();
        p.window->A_ObnovaDatabazeZeZalohyExecute();
        // On a file database the two commands lead to the archive entries, in the order in which
        // they were executed.
        QCOMPARE(p.f.administration->calls, (QStringList { QStringLiteral("archive"), QStringLiteral("dearchive") }));
        // The restore said OK: the window connected again.
        QVERIFY(p.module->Connection->Connected());
        QVERIFY(!p.window->reloginFailed);
    }

    void administrationWithoutHelpdesk()
    {
        // The maker window's backup and restore open the archive entries on
        // a file database: an administration without them hides both.
        Program p;
        // Offers the other pair of backup entries, which the window does not use on a file
        // database. They must not keep the commands enabled.
        p.f.administration->available = [](TAdministrationEntry entry) {
            return entry == TAdministrationEntry::ConnectionParameters
                || entry == TAdministrationEntry::BackupDatabase || entry == TAdministrationEntry::RestoreDatabase;
        };
        p.start();
        p.window->AdjustMainMenu();
        QVERIFY(!p.window->MI_Napoveda_Helpdesk->isVisible());
        QVERIFY(!p.window->A_ZalohovaniDatabaze->isEnabled());
        QVERIFY(!p.window->A_ObnovaDatabazeZeZalohy->isEnabled());
        // The option for a backup at exit depends on the same entry as the backup command and goes
        // with it, while the connection parameters stay available.
        QVERIFY(!p.window->A_ZalohovaniPriUkonceni->isEnabled());
        QVERIFY(p.window->A_NastaveniParametruDatabaze->isEnabled());
        p.f.administration->available = [](TAdministrationEntry entry) {
            return entry == TAdministrationEntry::Archivace || entry == TAdministrationEntry::Dearchivace;
        };
        // Availability is worked out again on each call, so the menu has to be adjusted after the
        // administration has changed. Now only the archive pair is offered, and both commands come
        // back.
        p.window->AdjustMainMenu();
        QVERIFY(p.window->A_ZalohovaniDatabaze->isEnabled());
        QVERIFY(p.window->A_ObnovaDatabazeZeZalohy->isEnabled());
    }

    void helpWithoutAdministration()
    {
        Program p;
        p.start();
        // Removed only after the start, so the window has to cope with an administration that was
        // there when it was built.
        SetAdministrationFactory(nullptr);
        p.window->AdjustMainMenu();
        QVERIFY(!p.window->MI_Napoveda_Helpdesk->isVisible());
        QVERIFY(p.window->MI_Napoveda_OAplikaci->isVisible());
        p.window->A_Napoveda_ObsahNapovedyExecute();
        // Neither an active child nor the window has a help number yet, so context help falls back
        // to the index page, the same as the contents command.
        p.window->A_Napoveda_KontextovaNapovedaExecute();
        QCOMPARE(p.opened,
            (QStringList { QUrl::fromLocalFile(p.f.dir.filePath(QStringLiteral("help/index.html"))).toString(),
                QUrl::fromLocalFile(p.f.dir.filePath(QStringLiteral("help/index.html"))).toString() }));
        // The window's own number is read from a property, and 1400 selects the page
        // help/1400.html, which start() has written.
        p.window->setProperty("HelpContext", 1400);
        p.window->A_Napoveda_KontextovaNapovedaExecute();
        QCOMPARE(p.opened.last(), QUrl::fromLocalFile(p.f.dir.filePath(QStringLiteral("help/1400.html"))).toString());
    }

    void contextHelpOfTheActiveChildAndHelpdesk()
    {
        Program p;
        p.writeIni("[Maker]\nHelpdesk=https://helpdesk.tarnel.cz\n");
        p.start();
        // Shown so that the form opened next can become the active child, whose number context
        // help asks for.
        p.window->show();
        auto* form = p.window->showNonModalForm(QStringLiteral("THelpTestForm"));
        // Set after the form is open, so the number has to be read when help is requested. It
        // takes precedence over the index page.
        form->HelpContext = 1234;
        p.window->A_Napoveda_KontextovaNapovedaExecute();
        QCOMPARE(p.opened,
            QStringList { QUrl::fromLocalFile(p.f.dir.filePath(QStringLiteral("help/1234.html"))).toString() });
        p.f.administration->calls.clear();
        p.window->A_Napoveda_HelpdeskExecute();
        // While an administration is present, the helpdesk command goes to it. The address from
        // the ini file is only made available through MakerHelpdeskAddress.
        QCOMPARE(p.f.administration->calls, QStringList { QStringLiteral("helpdesk") });
        QCOMPARE(MakerHelpdeskAddress(), QStringLiteral("https://helpdesk.tarnel.cz"));
    }

    // ---- list of changes

    void listOfChanges()
    {
        Program p;
        p.start();
        const QString name = p.f.programFile(QStringLiteral(".VER"));
        try {
            p.window->A_Napoveda_CoJeNovehoExecute();
            // Reached only when no exception was thrown: a missing file must be reported and not
            // shown as an empty text.
            QFAIL("a missing file was shown");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), QStringLiteral("Chyba při načtení souboru: ") + name + QStringLiteral(" !"));
            // The message names the file, and the inner exception keeps the original cause.
            QVERIFY(e.inner());
        }
        p.f.writeText(QStringLiteral("REFEKTA.VER"), "Verze 2.1\nOprava tisku\n");
        QString shown;
        p.f.dialogs->answerDialog([&](QDialog* d) {
            // The text is read inside the answer, while the dialog is certain to exist. The lambda
            // captures by reference to carry it out.
            shown = d->findChild<QPlainTextEdit*>()->toPlainText();
            return int(mrCancel);
        });
        p.window->A_Napoveda_CoJeNovehoExecute();
        QCOMPARE(p.f.dialogs->dialogs.last(), QStringLiteral("Soubor změn v jednotlivých verzích aplikace"));
        // The last line break of the file does not appear in the text shown.
        QCOMPARE(shown, QStringLiteral("Verze 2.1\nOprava tisku"));
    }

    // ---- connection string dialog

    void connectionStringDialog_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("dataLink");
        QTest::addColumn<QString>("fileEdit");
        QTest::addColumn<QString>("stringEdit");
        // The real folder differs from run to run and is not known to this function, so @ stands
        // for it until the test replaces it.
        const QString folder = QStringLiteral("@/Data Links");
        // A file directly in this folder is shown by its bare name. One elsewhere, or in a folder
        // further down, keeps its full path, as the next two rows show.
        QTest::newRow("file in the data-link folder") << "FILE NAME=" + folder + "/mzdy.udl" << true << "mzdy.udl"
                                                      << "";
        QTest::newRow("file elsewhere") << "FILE NAME=/srv/spojeni/mzdy.udl" << true << "/srv/spojeni/mzdy.udl"
                                        << "";
        QTest::newRow("file in a folder below the data-link folder")
            << "FILE NAME=" + folder + "/jine/mzdy.udl" << true << folder + "/jine/mzdy.udl"
            << "";
        // The prefix counts only in capitals. In lower case the text is treated as an ordinary
        // connection string and kept unchanged.
        QTest::newRow("lower-case prefix") << "file name=/srv/mzdy.udl" << false << ""
                                           << "file name=/srv/mzdy.udl";
        QTest::newRow("connection string") << "Provider=SQLOLEDB.1;Data Source=srv" << false << ""
                                           << "Provider=SQLOLEDB.1;Data Source=srv";
        QTest::newRow("empty") << "" << false << ""
                               << "";
    }
    void connectionStringDialog()
    {
        QFETCH(QString, value);
        QFETCH(bool, dataLink);
        QFETCH(QString, fileEdit);
        QFETCH(QString, stringEdit);
        Fixture f;
        const QString common = f.dir.filePath(QStringLiteral("common"));
        // Both columns may contain the folder, so both are completed before the form sees them.
        value.replace(QLatin1Char('@'), common);
        fileEdit.replace(QLatin1Char('@'), common);
        QCOMPARE(TConnectionStringDialogForm::dataLinkFolder(), common + QStringLiteral("/Data Links"));
        TConnectionStringDialogForm d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Parametry databáze"));
        d.setConnectionString(value);
        QCOMPARE(d.RadioButtonUseDataLinkFile->isChecked(), dataLink);
        QCOMPARE(d.RadioButtonUseConnectionString->isChecked(), !dataLink);
        QCOMPARE(d.EditDataLinkFile->text(), fileEdit);
        QCOMPARE(d.EditConnectionString->text(), stringEdit);
        QCOMPARE(d.EditDataLinkFile->isEnabled(), dataLink);
        QCOMPARE(d.ButtonDataLinkFile->isEnabled(), dataLink);
        QCOMPARE(d.EditConnectionString->isEnabled(), !dataLink);
        // Whatever the fields display, the form must give back exactly the value it received. A
        // bare file name is therefore completed with the folder again.
        QCOMPARE(d.connectionString(), value);
        QVERIFY(d.ButtonConnectionString->isHidden());
    }

    void connectionStringDialogChoices()
    {
        Fixture f;
        TConnectionStringDialogForm d;
        d.show();
        // focusWidget() names the child that would get the keyboard, which works even if the
        // window never becomes the active one.
        QCOMPARE(d.focusWidget(), d.EditConnectionString);
        d.RadioButtonUseDataLinkFile->click();
        QVERIFY(d.EditDataLinkFile->isEnabled());
        QVERIFY(!d.EditConnectionString->isEnabled());
        QCOMPARE(d.focusWidget(), d.EditDataLinkFile);
        // An empty file edit is no reference.
        QCOMPARE(d.connectionString(), QString());
        // A name without a folder is taken to lie in the data-link folder, and the result is a
        // full path behind the prefix.
        d.EditDataLinkFile->setText(QStringLiteral("mzdy.udl"));
        QCOMPARE(d.connectionString(),
            QStringLiteral("FILE NAME=") + TConnectionStringDialogForm::dataLinkFolder() + QStringLiteral("/mzdy.udl"));

        // An empty answer stands for a cancelled file dialog, which must leave the current name as
        // it is.
        f.dialogs->answerFile(QString());
        d.A_SelectDataLinkFile->trigger();
        QCOMPARE(d.EditDataLinkFile->text(), QStringLiteral("mzdy.udl"));
        QCOMPARE(f.dialogs->files.last().filter, QStringLiteral("Data Link (*.udl)"));
        // The dialog opens in the data-link folder. The closing slash marks the path as a folder
        // and not as a file to be preselected.
        QCOMPARE(f.dialogs->files.last().fileName, TConnectionStringDialogForm::dataLinkFolder() + QLatin1Char('/'));
        // A file outside the data-link folder is taken over with its full path.
        f.dialogs->answerFile(QStringLiteral("/srv/b.udl"));
        d.A_SelectDataLinkFile->trigger();
        QCOMPARE(d.connectionString(), QStringLiteral("FILE NAME=/srv/b.udl"));

        d.RadioButtonUseConnectionString->click();
        QVERIFY(!d.EditDataLinkFile->isEnabled());
        // The action has to be disabled along with the field, or the file dialog could still be
        // opened for a choice that no longer applies.
        QVERIFY(!d.A_SelectDataLinkFile->isEnabled());
        QVERIFY(d.EditConnectionString->isEnabled());
        QCOMPARE(d.focusWidget(), d.EditConnectionString);
        d.EditConnectionString->setText(QStringLiteral("Provider=SQLite;Data Source=x"));
        // The file field still holds /srv/b.udl at this point. The selected radio button alone
        // decides which of the two fields is returned.
        QCOMPARE(d.connectionString(), QStringLiteral("Provider=SQLite;Data Source=x"));
    }
};

int main(int argc, char** argv)
{
    // The frame's own application class is used, and it must exist before any widget is created.
    // qExec returns the number of failed cases, which becomes the exit code.
    TFrameApplication app(argc, argv);
    TestMakerWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_makerwindow.moc"
