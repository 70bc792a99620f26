/*
 * Checks what the dialog service answers when the program has only a QCoreApplication. The filter
 * conversion is a plain string function and is compared row by row. The other tests put a
 * question, a file choice, a folder choice or a modal dialog to the service and expect the
 * refusing or empty answer at once. What would have been shown reaches one shared list through the
 * logger, and that list is emptied before each test row.
 */
#include "platform/ui/DialogService.h"

#include <QCoreApplication>
#include <QDialog>
#include <QTest>

// A program without a screen: no widget can exist, every question gets its
// defined answer at once and is written to the log.
class TestDbWidgetsHeadless : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Installed once for the whole run; the lambda holds this, so the logger must not be
        // called after the test object is gone.
        SetDialogLogger([this](const QString& line) { log << line; });
    }
    // Qt Test calls this before each data row too, so log.first() below belongs to the question
    // just asked.
    void init() { log.clear(); }

    void fileDialogFilters_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected");
        // The description keeps its own bracketed pattern and still gets the converted one, hence
        // the doubled (*.frm).
        QTest::newRow("pairs") << QStringLiteral("Soubory vzorců (*.frm)|*.frm|Všechny soubory (*.*)|*.*")
                               << QStringLiteral("Soubory vzorců (*.frm) (*.frm);;Všechny soubory (*.*) (*.*)");
        QTest::newRow("several patterns") << QStringLiteral("Obrázky|*.jpg; *.jpeg;*.bmp")
                                          << QStringLiteral("Obrázky (*.jpg *.jpeg *.bmp)");
        QTest::newRow("Qt form kept") << QStringLiteral("Text (*.txt);;Vše (*.*)")
                                      << QStringLiteral("Text (*.txt);;Vše (*.*)");
        QTest::newRow("no bar") << QStringLiteral("XML soubor (*.xml)") << QStringLiteral("XML soubor (*.xml)");
        // The third part has no pattern to pair with and becomes a filter of its own.
        QTest::newRow("description left over") << QStringLiteral("Text|*.txt|Jiné")
                                               << QStringLiteral("Text (*.txt);;Jiné");
    }
    void fileDialogFilters()
    {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        QCOMPARE(QtFileDialogFilter(given), expected);
    }

    void questionsRefused_data()
    {
        QTest::addColumn<unsigned>("buttons");
        QTest::addColumn<int>("defaultResult");
        QTest::addColumn<int>("expected");
        // Yes is the default, yet No is expected: the refusing button wins over defaultResult.
        QTest::newRow("yes/no with yes as default") << unsigned(mbYes | mbNo) << int(mrYes) << int(mrNo);
        QTest::newRow("ok/cancel with ok as default") << unsigned(mbOK | mbCancel) << int(mrOk) << int(mrCancel);
        // With both No and Cancel offered, Cancel is the answer.
        QTest::newRow("yes/no/cancel") << unsigned(mbYes | mbNo | mbCancel) << int(mrYes) << int(mrCancel);
        QTest::newRow("information") << unsigned(mbOK) << int(mrOk) << int(mrOk);
    }
    void questionsRefused()
    {
        QFETCH(unsigned, buttons);
        QFETCH(int, defaultResult);
        QFETCH(int, expected);
        QVERIFY(!DialogService().hasScreen());
        TMessageRequest r;
        r.caption = QStringLiteral("Potvrzení");
        r.text = QStringLiteral("Smazat záznam?");
        r.type = TMsgDlgType::mtConfirmation;
        r.buttons = buttons;
        r.defaultResult = TModalResult(defaultResult);
        QCOMPARE(int(DialogService().messageBox(r)), expected);
        QVERIFY(!log.isEmpty());
        QVERIFY(log.first().contains(QStringLiteral("Smazat záznam?")));
    }

    void filesAndDialogsRefused()
    {
        TFileRequest f;
        f.caption = QStringLiteral("Uložit nastavení");
        QVERIFY(DialogService().chooseFile(f).isEmpty());
        // The result handed in comes back, and the text is logged even though the dialog pointer
        // is null.
        QCOMPARE(DialogService().execDialog(nullptr, mrCancel, QStringLiteral("Zadejte heslo")), int(mrCancel));
        QVERIFY(log.contains(QStringLiteral("Zadejte heslo")));
    }

    void severalFilesAndFoldersRefused()
    {
        TFileRequest f;
        f.caption = QStringLiteral("Načíst seznamy");
        QVERIFY(DialogService().chooseFiles(f).isEmpty());
        TFolderRequest d;
        d.caption = QStringLiteral("Uložit do složky");
        d.folder = QStringLiteral("/tmp");
        d.allowCreate = true;
        QVERIFY(DialogService().chooseFolder(d).isEmpty());
        // Compares the whole log, so order and count matter: caption, then answer, for each
        // request. The outer parentheses keep the commas in the braces from splitting the macro's
        // arguments.
        QCOMPARE(log,
            (QStringList { QStringLiteral("Načíst seznamy"), QStringLiteral("Odpověď bez obrazovky: Storno"),
                QStringLiteral("Uložit do složky"), QStringLiteral("Odpověď bez obrazovky: Storno") }));
    }

private:
    QStringList log;
};

QTEST_GUILESS_MAIN(TestDbWidgetsHeadless)
#include "tst_dbwidgets_headless.moc"
