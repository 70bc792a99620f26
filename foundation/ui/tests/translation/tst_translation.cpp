/*
 * Checks the choice of language, the lookup of texts and the translation of whole widget trees.
 * The ignore rules and the translation handler are registered once before the tests, and cleanup
 * returns to Czech after each of them. The source texts are Czech, and a text without a
 * translation comes back unchanged, which is why several tests compare a text with itself. The
 * widget tests build controls with Czech captions, switch to English, call TranslateComponent and
 * then look at what changed and what had to stay.
 */
#include "foundation/translationIgnores.h"
#include "foundation/translationUtils.h"
#include "foundation/ui/tanslationHandles.h"
#include "foundation/ui/translationUtils.h"
#include "platform/os/Translation.h"

#include <QtTest>
#include <QtWidgets>

// Stands for a data-aware edit box: its field name must survive translation.
// A name of its own, so that it never meets the real edit box of the data
// controls; the translation matches it by the class name it reports.
class FakeDataEdit : public QLineEdit {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TDBEdit")
    Q_PROPERTY(QString DataField MEMBER m_dataField)
public:
    using QLineEdit::QLineEdit;
    // Q_PROPERTY MEMBER makes this plain field readable and writable as the property DataField,
    // which is how code that walks over properties would reach it.
    QString m_dataField;
};

class TestTranslation : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        RegisterTranslationIgnores();
        TCustomTranslationHandler::ensureRegistered();
        // The tests that expect English words depend on this catalogue. Its absence is reported
        // here once and not as a row of wrong texts later.
        QVERIFY(QFile::exists(QCoreApplication::applicationDirPath() + "/locale/en/LC_MESSAGES/default.mo"));
    }
    void cleanup() { UseLanguage(QStringLiteral("cs")); }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("language");
        QTest::newRow("none") << QStringList{"prog"} << "cs";
        QTest::newRow("slash") << QStringList{"prog", "/LANG:en"} << "en";
        QTest::newRow("dash") << QStringList{"prog", "-LANG:en"} << "en";
        QTest::newRow("lower case switch") << QStringList{"prog", "/lang:sk"} << "sk";
        QTest::newRow("after another switch") << QStringList{"prog", "/x", "/LANG:sk"} << "sk";
        // Two characters after the colon are taken, so "skx" gives "sk".
        QTest::newRow("two characters taken") << QStringList{"prog", "/LANG:skx"} << "sk";
        // The first matching switch decides even when its value is too short: "/LANG:s" ends the
        // search, "/LANG:en" behind it is not reached and the language stays "cs".
        QTest::newRow("one character keeps default") << QStringList{"prog", "/LANG:s", "/LANG:en"} << "cs";
        // The first argument is the program's own name and is skipped, even when it looks like the
        // switch.
        QTest::newRow("program name not examined") << QStringList{"/LANG:en"} << "cs";
        QTest::newRow("prefix must be exact") << QStringList{"prog", "LANG:en"} << "cs";
    }
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, language);
        // QtTest runs cleanup after each row as well, so the language set by one row does not
        // carry over into the next.
        SetLanguageFromCommandLine(args);
        QCOMPARE(GetCurrentLanguage(), language);
    }

    void textsInCode()
    {
        QCOMPARE(_(QStringLiteral("Zpráva")), QStringLiteral("Zpráva"));
        UseLanguage(QStringLiteral("en"));
        QCOMPARE(_(QStringLiteral("Zpráva")), QStringLiteral("Message"));
        // A text without an entry comes back as it was given, even while English is in force.
        QCOMPARE(_(QStringLiteral("Neznámý text")), QStringLiteral("Neznámý text"));
    }

    void missingCatalogueKeepsCzech()
    {
        UseLanguage(QStringLiteral("de"));
        // The language is recorded as chosen although no text is found for it; the lookup below
        // falls back to the Czech source.
        QCOMPARE(GetCurrentLanguage(), QStringLiteral("de"));
        QCOMPARE(_(QStringLiteral("Zpráva")), QStringLiteral("Zpráva"));
    }

    void formCaptionsHintsAndIgnores()
    {
        QWidget form;
        form.setWindowTitle(QStringLiteral("Abstraktní formulář"));
        auto* save = new QPushButton(QStringLiteral("Uložit"), &form);
        save->setToolTip(QStringLiteral("Uloží záznam"));
        // "Soubor" has a translation, as the action below shows by turning into "File". Its
        // staying unchanged in the edit box therefore proves the ignore rule and not a gap in the
        // catalogue.
        auto* edit = new QLineEdit(QStringLiteral("Soubor"), &form);
        auto* bound = new FakeDataEdit(&form);
        // "Jméno" is in the catalogue too: treeAtEveryLevel expects "Name" for it. A field name
        // that was translated would no longer match its column.
        bound->m_dataField = QStringLiteral("Jméno");
        auto* combo = new QComboBox(&form);
        combo->addItems({QStringLiteral("Ano"), QStringLiteral("Ne")});
        auto* rich = new QTextEdit(&form);
        // The same hint as on the button, where it is translated; here it must stay, because the
        // whole class is left out.
        rich->setToolTip(QStringLiteral("Uloží záznam"));
        auto* action = new QAction(QStringLiteral("Soubor"), &form);
        // The object name and the category carry the same translatable word as the caption, so the
        // test can tell that the caption alone is changed.
        action->setObjectName(QStringLiteral("Soubor"));
        action->setProperty("Category", QStringLiteral("Soubor"));

        UseLanguage(QStringLiteral("en"));
        TranslateComponent(&form);
        QCOMPARE(form.windowTitle(), QStringLiteral("Abstract form"));
        QCOMPARE(save->text(), QStringLiteral("Save"));
        QCOMPARE(save->toolTip(), QStringLiteral("Saves the record"));
        QCOMPARE(edit->text(), QStringLiteral("Soubor"));           // edit box Text
        QCOMPARE(bound->m_dataField, QStringLiteral("Jméno"));      // DataField
        QCOMPARE(combo->itemText(0), QStringLiteral("Ano"));        // combo box Items
        QCOMPARE(rich->toolTip(), QStringLiteral("Uloží záznam"));  // rich edit: the whole class
        QCOMPARE(action->text(), QStringLiteral("File"));
        QCOMPARE(action->objectName(), QStringLiteral("Soubor"));
        QCOMPARE(action->property("Category").toString(), QStringLiteral("Soubor"));
    }

    void treeAtEveryLevel()
    {
        QTreeWidget tree;
        auto* root = new QTreeWidgetItem(&tree, {QStringLiteral("Osoby")});
        auto* child = new QTreeWidgetItem(root, {QStringLiteral("Strávníci")});
        auto* grandChild = new QTreeWidgetItem(child, {QStringLiteral("Zaměstnanci")});
        // A second root after a nested branch shows that the walk returns to the top level and
        // goes on there.
        auto* second = new QTreeWidgetItem(&tree, {QStringLiteral("Jméno")});
        UseLanguage(QStringLiteral("en"));
        QWidget holder;
        // The tree is given a parent so that the translation meets it as a child of the widget it
        // starts from.
        tree.setParent(&holder);
        TranslateComponent(&holder);
        QCOMPARE(root->text(0), QStringLiteral("Persons"));
        QCOMPARE(child->text(0), QStringLiteral("Diners"));
        QCOMPARE(grandChild->text(0), QStringLiteral("Employees"));
        QCOMPARE(second->text(0), QStringLiteral("Name"));
        // The tree lives on the stack and holder is destroyed before it. Left as a child, it would
        // be deleted by holder and then destroyed a second time.
        tree.setParent(nullptr);
    }

    void dropDownButtonLaidOutAgain()
    {
        QMainWindow window;
        auto* bar = window.addToolBar(QStringLiteral("bar"));
        auto* button = new QToolButton;
        button->setText(QStringLiteral("Tisk"));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setPopupMode(QToolButton::MenuButtonPopup);
        button->setMenu(new QMenu(button));
        bar->addWidget(button);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Measured after the window is exposed, when the tool bar has laid out the button with its
        // short Czech caption.
        const int before = button->width();
        UseLanguage(QStringLiteral("en"));
        TranslateComponent(&window);
        FixToolBarButtonsAfterTranslation(&window);
        QCOMPARE(button->text(), QStringLiteral("Print every page of the report"));
        QCOMPARE(button->popupMode(), QToolButton::MenuButtonPopup);
        // Growing alone would not do: the new width must also reach the size hint, or the longer
        // caption would be cut off.
        QVERIFY(button->width() > before);
        QVERIFY(button->width() >= button->sizeHint().width());
    }

    void damagedCatalogue()
    {
        QTemporaryDir dir;
        QDir().mkpath(dir.path() + "/xx/LC_MESSAGES");
        QFile f(dir.path() + "/xx/LC_MESSAGES/default.mo");
        QVERIFY(f.open(QIODevice::WriteOnly));
        // right magic, then offsets far past the end
        f.write(QByteArray::fromHex("de120495000000000a000000ffffff00ffffff00"));
        f.write(QByteArray(16, '\0'));
        f.close();
        const QString old = LocaleFolder();
        SetLocaleFolder(dir.path());
        // The language code names the folder made above, so the lookup meets the damaged file. It
        // has to give the source text back and must not read past the end.
        UseLanguage(QStringLiteral("xx"));
        QCOMPARE(_(QStringLiteral("Zpráva")), QStringLiteral("Zpráva"));
        // The folder setting outlives this test, so it is reset and compared with the one noted
        // before.
        SetLocaleFolder(QString());
        QCOMPARE(LocaleFolder(), old);
    }
};

QTEST_MAIN(TestTranslation)
#include "tst_translation.moc"
