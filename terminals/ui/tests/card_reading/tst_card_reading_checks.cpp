// The checks the reading dialog makes before anything starts, and the list
// of media's menu item that opens it.
#include "CardReadingFixture.h"

using namespace cardreadingtest;

// Both cases stop before a terminal is contacted: the first by entries that the dialog refuses,
// the second by cancelling the dialog as soon as it opens.
class TestCardReadingChecks : public QObject, TCardReadingFixture {
    Q_OBJECT

private Q_SLOTS:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // Each row has one thing wrong and everything else in order, so the expected message can come
    // from one check alone. An empty focus means that the focus is not compared in that row.
    void checksStartNothing_data()
    {
        QTest::addColumn<QString>("terminal");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("no terminal") << QString() << QStringLiteral("0001") << QString()
                                     << QStringLiteral("Není zvolen terminál ze kterého se budou ID média načítat!")
                                     << QStringLiteral("DBLCB_Terminal");
        QTest::newRow("blank label") << QStringLiteral("S1") << QStringLiteral("  ") << QString()
                                     << QStringLiteral("Není zadáno počáteční číselné označení ID média!")
                                     << QStringLiteral("ME_OznaceniMedia");
        // A label that is no number is refused by the bulk read, whereas the continuous reading
        // accepts the same A7 and stores cards under it.
        QTest::newRow("A7") << QStringLiteral("S1") << QStringLiteral("A7") << QString()
                            << QStringLiteral("Chybně zadáno počáteční číselné označení ID média!")
                            << QStringLiteral("ME_OznaceniMedia");
        // The form of the date is right, but February has no 31st day, so the check has to look at
        // the calendar and not just at the mask.
        QTest::newRow("bad date") << QStringLiteral("S1") << QStringLiteral("0001") << QStringLiteral("31/02/2024")
                                  << QStringLiteral("Chybně zadáno datum pořízení načtených ID médií!") << QString();
        QTest::newRow("no driver") << QStringLiteral("S2") << QStringLiteral("0001") << QString()
                                   << QStringLiteral("Terminál s kódem: \"S2\" nemá nastavený driver!") << QString();
        QTest::newRow("no parameters") << QStringLiteral("S3") << QStringLiteral("0001") << QString()
                                       << QStringLiteral("Terminál s kódem: \"S3\" nemá nastavené parametry!")
                                       << QString();
        QTest::newRow("not listed")
            << QStringLiteral("S4") << QStringLiteral("0001") << QString()
            << QStringLiteral("Chyba při načítání driveru a parametů terminálu s kódem: \"S4\". Záznam terminálu nelze "
                              "načíst!")
            << QString();
    }
    void checksStartNothing()
    {
        QFETCH(QString, terminal);
        QFETCH(QString, label);
        QFETCH(QString, date);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        const QString log = p->dir.filePath(QStringLiteral("calls.log"));
        // All four terminals are written for every row, and the row picks one of them. S1 is
        // complete, S2 lacks the driver and S3 lacks the parameters.
        p->terminal(QStringLiteral("S1"), 3, QStringLiteral("Scripted_R"), QStringLiteral("CallLog=") + log);
        p->terminal(QStringLiteral("S2"), 3, QStringLiteral(""), QStringLiteral("CallLog=") + log);
        p->terminal(QStringLiteral("S3"), 4, QStringLiteral("Scripted_R"), QStringLiteral(""));
        // Not an ordering or dispensing terminal: not in the list.
        p->terminal(QStringLiteral("S4"), 1, QStringLiteral("Scripted_R"), QStringLiteral("CallLog=") + log);
        const qint64 before = cardCount();
        auto d = dialog(terminal, label, date);
        d->A_Nacist->trigger();
        QCOMPARE(p->dialogs->messageTexts(), QStringList { message });
        if (!focus.isEmpty()) {
            // Checked first because focusWidget() can be null, and the next line dereferences it.
            QVERIFY(d->focusWidget());
            QCOMPARE(d->focusWidget()->objectName(), focus);
        }
        QCOMPARE(cardCount(), before);
        // S1, S2 and S4 name this log in their parameters. The driver writes its calls there, so a
        // file that does not exist shows that none was made.
        QVERIFY(!QFile::exists(log));
        // A refused start keeps the dialog open, so that the entry can be corrected.
        QVERIFY(d->isVisible());
    }

    void listMenuOpensTheDialog()
    {
        // The list is created without being shown, as its action can be triggered directly.
        std::unique_ptr<TCSB_Karta> list(
            TAbstractBrowser::Create<TCSB_Karta>(nullptr, p->ccf.get(), QString(), nullptr));
        QVERIFY(list->A_ImportKaretZterminalu);
        // The ampersand marks the access key of the menu item. The tool tip has the same wording
        // without it and without the verb's menu form.
        QCOMPARE(list->A_ImportKaretZterminalu->text(), QStringLiteral("I&mport ID médií z terminálu"));
        QCOMPARE(list->A_ImportKaretZterminalu->toolTip(), QStringLiteral("Import ID médií z terminálu"));
        QString title;
        // The handler has to be queued first, because trigger() returns once the modal dialog is
        // closed. It notes the title and answers with cancel, which lets the case go on.
        p->dialogs->answerDialog([&](QDialog* dialog) {
            title = dialog->windowTitle();
            return int(mrCancel);
        });
        list->A_ImportKaretZterminalu->trigger();
        QCOMPARE(title, QStringLiteral("Načítání ID médií z terminálu"));
    }
};

QTEST_MAIN(TestCardReadingChecks)
#include "tst_card_reading_checks.moc"
