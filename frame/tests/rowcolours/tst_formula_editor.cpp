/*
 * Drives formula translation, tokenizing and the editor window from Qt Test. The free functions
 * TranslateFormula and TokenizeFormula are checked on plain strings first, then TFormulaEditorForm
 * is built without a parent and its widgets and slots are worked directly. A scripted dialog
 * service stands in for message boxes, file dialogs and modal runs, so answers have to be queued
 * before the call that asks for them. The service is replaced for each test, while the temporary
 * directory lives as long as the test object. Czech literals are part of the expectations, so
 * changing a text in the form means changing it here.
 */
#include "frame/F_FormulaEditor.h"

#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "platform/ui/DialogService.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

namespace {

// Runs fn and turns its outcome into a string, so that one comparison covers both the failure and
// its wording. Exceptions of other types pass through and fail the test by themselves.
QString failureOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<no failure>");
}

// The colours of the tokens of one category, in text order.
QList<TColor> coloursOf(const TFormulaTokenList& tokens, TFormulaTokenCategory category)
{
    QList<TColor> out;
    for (int i = 0; i < tokens.Count(); ++i)
        if (tokens[i].tokenCategory == category)
            out << tokens[i].color;
    return out;
}

// The first five are the bracket colours in order of depth, from green for the outermost to black
// for the fifth. Red marks a closing bracket without a partner, and purple marks the SQL
// delimiters.
const TColor green = RGBColor(0, 128, 0), olive = RGBColor(128, 128, 0), fuchsia = RGBColor(255, 0, 255),
             lime = RGBColor(0, 255, 0), black = RGBColor(0, 0, 0), red = RGBColor(255, 0, 0),
             purple = RGBColor(128, 0, 128);

} // namespace

class TestFormulaEditor : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;
    // Shared with the global service set in init, so a test can queue answers here and read the
    // recorded messages afterwards.
    std::shared_ptr<TScriptedDialogService> dialogs;

private slots:
    void init()
    {
        // A new service for each test function and data row, so no message or queued answer
        // carries over from the one before.
        dialogs = std::make_shared<TScriptedDialogService>();
        SetDialogService(dialogs);
    }

    void cleanup()
    {
        // A queued answer that was not used means an expected dialog did not open.
        QCOMPARE(dialogs->pendingAnswers(), 0);
        SetDialogService(nullptr);
    }

    void languageSwitch()
    {
        // The formula is chosen so that the pair is exact in both directions: KDYZ/IF, A/AND and
        // PRUMER/AVERAGE, with names, numbers and brackets untouched.
        const QString cz = QStringLiteral("KDYZ(A(x>1;y>1);PRUMER(1;2);0)");
        const QString en = QStringLiteral("IF(AND(x>1;y>1);AVERAGE(1;2);0)");
        QCOMPARE(TranslateFormula(cz, true), en);
        QCOMPARE(TranslateFormula(en, false), cz);
        // Words in any case come out as the tables spell them; other words stay.
        QCOMPARE(TranslateFormula(QStringLiteral("kdyz(ne(x);zaokrouhlit(y;2);null) nebo of"), true),
            QStringLiteral("IF(NOT(x);ROUND(y;2);null) OR of"));
        // Text between SQL and SQLEND is left alone. The argument a is also the Czech word for
        // AND, so translating inside the block would turn max(a) into max(AND).
        QCOMPARE(TranslateFormula(QStringLiteral("SQL select max(a) SQLEND"), true),
            QStringLiteral("SQL select max(a) SQLEND"));
    }

    // The same translation through the radio buttons: choosing a language rewrites the formula and
    // refills the function and word lists together with it.
    void languageSwitchInTheWindow()
    {
        TFormulaEditorForm form(nullptr, nullptr);
        // The window starts in Czech with one row for each function, the name in column 0 and the
        // parameter pattern in column 1.
        QCOMPARE(form.SG_Functions->rowCount(), 19);
        QCOMPARE(form.SG_Functions->item(0, 0)->text(), QStringLiteral("KDYZ"));
        QCOMPARE(form.SG_Functions->item(0, 1)->text(), QStringLiteral("(podmínka;ano;ne)"));
        QVERIFY(form.SG_Functions->item(0, 0)->font().bold());
        QCOMPARE(form.LB_LogicalWords->item(1)->text(), QStringLiteral("NEBO"));
        form.RE_Formula->setPlainText(QStringLiteral("KDYZ(A(x>1;y>1);PRUMER(1;2);0)"));
        form.RB_International->setChecked(true);
        QCOMPARE(form.RE_Formula->toPlainText(), QStringLiteral("IF(AND(x>1;y>1);AVERAGE(1;2);0)"));
        // Replacing the whole text puts the caret back at the start, since an old position has no
        // meaning in the translated formula.
        QCOMPARE(form.RE_Formula->textCursor().position(), 0);
        QVERIFY(!form.currFormulaLang_CZ);
        QCOMPARE(form.SG_Functions->item(0, 0)->text(), QStringLiteral("IF"));
        QCOMPARE(form.LB_LogicalWords->item(0)->text(), QStringLiteral("AND"));
        // Switching back has to give the first text again, which proves that the window translates
        // its current content in both directions.
        form.RB_Czech->setChecked(true);
        QCOMPARE(form.RE_Formula->toPlainText(), QStringLiteral("KDYZ(A(x>1;y>1);PRUMER(1;2);0)"));
        QVERIFY(form.currFormulaLang_CZ);
    }

    void bracketColours()
    {
        // Six levels against five colours: depth 6 wraps round to green. On the way out the depths
        // run 6, 5, 4, 3, 2, 1, which gives green, black, lime, fuchsia, olive, green.
        const TFormulaTokenList t = TokenizeFormula(QStringLiteral("((((((x))))))"), true);
        QCOMPARE(coloursOf(t, ftcLeftBracket), QList<TColor>({ green, olive, fuchsia, lime, black, green }));
        // Each closing bracket like its opening one: the innermost first.
        QCOMPARE(coloursOf(t, ftcRightBracket), QList<TColor>({ green, black, lime, fuchsia, olive, green }));
        QCOMPARE(coloursOf(TokenizeFormula(QStringLiteral("x)"), true), ftcRightBracket), QList<TColor>({ red }));
        // A fresh count for each pass, and [ { count as brackets.
        QCOMPARE(
            coloursOf(TokenizeFormula(QStringLiteral("[{1}]"), true), ftcLeftBracket), QList<TColor>({ green, olive }));
    }

    // The SQL delimiters count only in upper case, and everything between them is body text,
    // whatever it would be elsewhere.
    void sqlWords()
    {
        const TFormulaTokenList t = TokenizeFormula(QStringLiteral("SQL select (1) SQLEND"), true);
        QCOMPARE(coloursOf(t, ftcSQLStartWord), QList<TColor>({ purple }));
        QCOMPARE(coloursOf(t, ftcSQLEndWord), QList<TColor>({ purple }));
        // The seven body tokens are the space, select, the space, the opening bracket, 1, the
        // closing bracket and the last space.
        QCOMPARE(coloursOf(t, ftcSQLBody).size(), 7);
        for (TColor c : coloursOf(t, ftcSQLBody))
            QCOMPARE(c, clWindowText);
        // Brackets inside the block belong to the body, so they neither take a bracket colour nor
        // add to the depth.
        QVERIFY(coloursOf(t, ftcLeftBracket).isEmpty());
        const TFormulaTokenList lower = TokenizeFormula(QStringLiteral("sql select 1 sqlend"), true);
        QVERIFY(coloursOf(lower, ftcSQLStartWord).isEmpty());
        QVERIFY(coloursOf(lower, ftcSQLEndWord).isEmpty());
        QVERIFY(coloursOf(lower, ftcSQLBody).isEmpty());
        // The lower-case word falls back to an unknown token in the normal text colour, so the
        // colouring does not treat it as the start of a block.
        QCOMPARE(lower[0].tokenCategory, ftcUnknown);
        QCOMPARE(lower[0].color, clWindowText);
        // ... and it still parses.
        TFormulaEditorForm form(nullptr, nullptr);
        // Colouring and parsing differ here: the parser accepts the lower-case delimiters that the
        // tokenizer leaves uncoloured. A failure would leave checkFormula as an exception and fail
        // the test.
        form.RE_Formula->setPlainText(QStringLiteral("sql select 1 sqlend = 1"));
        form.checkFormula();
    }

    // Each row names a formula, its language, one token to look for and the category and colour
    // expected of it. Category and colour travel as int, so the test converts them back when it
    // compares.
    void tokenCategories_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("czech");
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("color");
        QTest::newRow("comparison run") << "x<>1" << true << "<>" << int(ftcComparison) << RGBColor(0, 0, 255);
        // Neighbouring characters of the same kind form one token, so +- is a single arithmetic
        // token here and is not split into an operator and a sign.
        QTest::newRow("arithmetic run") << "x+-1" << true << "+-" << int(ftcArithmetic) << RGBColor(128, 0, 0);
        QTest::newRow("semicolons") << "1;;2" << true << ";;" << int(ftcEof) << clWindowText;
        QTest::newRow("logical word, any case") << "x nebo y" << true << "nebo" << int(ftcLogicalOp) << fuchsia;
        // Words are looked up in the chosen language alone. OR in Czech text is no logical word,
        // and as the lookup does not know it as a variable either, it ends as unknown.
        QTest::newRow("English word in Czech text") << "x OR y" << true << "OR" << int(ftcUnknown) << clWindowText;
        QTest::newRow("English logical word") << "not x" << false << "not" << int(ftcLogicalOp) << fuchsia;
        QTest::newRow("function") << "Prumer(1)" << true << "Prumer" << int(ftcFunction) << RGBColor(0, 0, 128);
        QTest::newRow("variable, any case") << "CENA > 1" << true << "CENA" << int(ftcVariable) << clWindowText;
        QTest::newRow("constant with a comma") << "1,5" << true << "1,5" << int(ftcConstant) << RGBColor(0, 128, 128);
        // A number may hold one decimal separator. With the second one the whole run 1.5.2 stays a
        // single token but is no longer a constant.
        QTest::newRow("two separators") << "1.5.2" << true << "1.5.2" << int(ftcUnknown) << clWindowText;
        QTest::newRow("white space run") << "1 \t\r\n2" << true << " \t\r\n" << int(ftcSeparator) << clWindowText;
        QTest::newRow("quoted text") << "'a'" << true << "'a'" << int(ftcUnknown) << clWindowText;
    }
    void tokenCategories()
    {
        QFETCH(QString, text);
        QFETCH(bool, czech);
        QFETCH(QString, token);
        QFETCH(int, category);
        QFETCH(int, color);
        // The callback decides which names are variables. It knows cena in any case, so CENA is a
        // variable while x and y are not.
        const TFormulaTokenList t = TokenizeFormula(
            text, czech, [](const QString& n) { return n.compare(QLatin1String("cena"), Qt::CaseInsensitive) == 0; });
        // Stays -1 when no token has the wanted text; the check below has to come before the list
        // is indexed. If the text occurs more than once, the last occurrence is used.
        int found = -1;
        for (int i = 0; i < t.Count(); ++i)
            if (t[i].token == token)
                found = i;
        QVERIFY(found >= 0);
        QCOMPARE(int(t[found].tokenCategory), category);
        QCOMPARE(t[found].color, TColor(color));
        // startPos is the first character and endPos the one after the last, both counted from 0.
        // In x<>1 the token <> has 1 and 3, and mid(1, 2) gives it back.
        QCOMPARE(text.mid(t[found].startPos, t[found].endPos - t[found].startPos), token);
    }

    // Lookup compares the colour too, so the same bracket with another colour is not found and
    // gives -1. Deletion needs just the text and the two positions.
    void tokenList()
    {
        TFormulaTokenList l;
        l.AddToken(QStringLiteral("x"), 0, 1, ftcVariable, clWindowText);
        l.AddToken(QStringLiteral("("), 1, 2, ftcLeftBracket, green);
        QCOMPARE(l.IndexOfToken(QStringLiteral("("), 1, 2, ftcLeftBracket, green), 1);
        QCOMPARE(l.IndexOfToken(QStringLiteral("("), 1, 2, ftcLeftBracket, olive), -1);
        l.DeleteToken(QStringLiteral("x"), 0, 1);
        QCOMPARE(l.Count(), 1);
        l.ClearWithItems();
        QCOMPARE(l.Count(), 0);
    }

    // Typing with the box ticked colours the text as it changes, without moving the caret away
    // from where the user is writing.
    void colouringInTheWindow()
    {
        TFormulaEditorForm form(nullptr, nullptr);
        form.CB_BarevnaSyntaxe->setChecked(true);
        // The choice goes into the configuration at once, without waiting for the window to close.
        QCOMPARE(form.ccf->currentGetBoolean(QStringLiteral("BarevnaSyntaxe")), true);
        form.RE_Formula->setFocus();
        QTest::keyClicks(form.RE_Formula, QStringLiteral("(x)"));
        QTextCursor c(form.RE_Formula->document());
        // A cursor without a selection reports the format of the character before it, so position
        // 1 reads the opening bracket.
        c.setPosition(1);
        QCOMPARE(c.charFormat().foreground().color(), QColor(0, 128, 0));
        QCOMPARE(c.charFormat().fontWeight(), int(QFont::Bold));
        QCOMPARE(form.RE_Formula->textCursor().position(), 3);
        form.CB_BarevnaSyntaxe->setChecked(false);
        // Unticking removes the key instead of storing false, so an absent key means the default.
        QVERIFY(form.ccf->currentIndexOf(QStringLiteral("BarevnaSyntaxe")) < 0);
        c.setPosition(1);
        QCOMPARE(c.charFormat().foreground().color(), form.RE_Formula->palette().color(QPalette::Text));
    }

    // Each insertion places the caret where the user goes on writing, and the next insertion
    // starts from there, so the order of the calls matters.
    void insertions()
    {
        TFormulaEditorForm form(nullptr, nullptr);
        // The second argument is the caret offset inside the inserted text: 4 is just after the
        // bracket in SQL()SQLEND.
        form.insertText(QStringLiteral("SQL()SQLEND"), 4);
        QCOMPARE(form.RE_Formula->textCursor().position(), 4);
        form.RE_Formula->clear();
        form.insertFunction(0);
        QCOMPARE(form.RE_Formula->toPlainText(), QStringLiteral("KDYZ(podmínka;ano;ne)"));
        // KDYZ( has five characters, so the caret stands before the first parameter.
        QCOMPARE(form.RE_Formula->textCursor().position(), 5);
        // With everything selected the next insertion replaces the old text instead of adding to
        // it.
        form.RE_Formula->selectAll();
        form.insertLogicalWord(1);
        QCOMPARE(form.RE_Formula->toPlainText(), QStringLiteral("NEBO()"));
        QCOMPARE(form.RE_Formula->textCursor().position(), 5);
        form.addVariable(QStringLiteral("cena"), QStringLiteral("Cena jídla"), 10, nullptr);
        // The caret was left between the brackets of NEBO(), so the variable lands inside them.
        form.insertVariable(0);
        QCOMPARE(form.RE_Formula->toPlainText(), QStringLiteral("NEBO(cena)"));
    }

    // checkFormula reports by exception, testClick turns that into a message, and okClick accepts
    // the formula and closes with mrOk.
    void testAndOk()
    {
        TFormulaEditorForm form(nullptr, nullptr);
        form.RE_Formula->setPlainText(QStringLiteral("1 +"));
        const QString failure = failureOf([&] { form.checkFormula(); });
        // The formula counts positions from 1: its end is 4, which puts the caret after the last character.
        QCOMPARE(failure, QStringLiteral("Výraz je chybný. Pozice: 4\r\nOčekává se číslo nebo proměnná"));
        QCOMPARE(form.RE_Formula->textCursor().position(), 3);
        // The dialog count is 1 after this call, so the direct checkFormula above opened none. The
        // message box text also has a plain line feed where the exception has a carriage return
        // and line feed.
        form.testClick();
        QCOMPARE(dialogs->messages.size(), 1);
        QCOMPARE(dialogs->messages[0].type, TMsgDlgType::mtError);
        QVERIFY(dialogs->messages[0].text.startsWith(QStringLiteral("Výraz je chybný. Pozice: 4\n")));
        QCOMPARE(form.RE_Formula->toPlainText(), QStringLiteral("1 +"));
        // Not a single SELECT: the other message.
        form.RE_Formula->setPlainText(QStringLiteral("SQL delete from T SQLEND"));
        QVERIFY(failureOf([&] {
            form.checkFormula();
        }).startsWith(QStringLiteral("Výraz nelze správně rozpoznat. Chyba: \r\n")));
        form.addVariable(QStringLiteral("x"), QStringLiteral("Iks"), 2, nullptr);
        // The blank lines and the tab at the end do not disturb the parser, and okClick cuts them
        // off, leaving x > 1.
        form.RE_Formula->setPlainText(QStringLiteral("x > 1\n\n  \n\t"));
        form.testClick();
        QCOMPARE(dialogs->messages.last().text, QStringLiteral("Výraz je korektní."));
        form.okClick();
        QCOMPARE(form.result(), int(mrOk));
        QCOMPARE(form.RE_Formula->toPlainText(), QStringLiteral("x > 1"));
    }

    // Execute works on copies: the form gets the caller's variables, and the formula argument is
    // written back when the dialog ends with mrOk.
    void executeCopiesTheVariablesAndGivesTheText()
    {
        TExpressionEvaluator caller;
        caller.addVariable(QStringLiteral("cena"), QStringLiteral("Cena jídla"), 12);
        caller.addVariable(QStringLiteral("pocet"), QStringLiteral("Počet porcí"), 3);
        QString formula = QStringLiteral("cena > 1");
        QStringList shown;
        // The callback runs in place of the modal loop and plays the user. Its return value
        // becomes the dialog's result, so it has to call okClick before reading result().
        dialogs->answerDialog([&](QDialog* d) {
            auto* form = static_cast<TFormulaEditorForm*>(d);
            shown = form->shownVariables();
            form->RE_Formula->setPlainText(QStringLiteral("cena * pocet > 30\n\n\n"));
            form->okClick();
            return d->result();
        });
        QCOMPARE(TFormulaEditorForm::Execute(nullptr, nullptr, &caller, formula), int(mrOk));
        QCOMPARE(shown, QStringList({ "cena", "pocet" }));
        QCOMPARE(formula, QStringLiteral("cena * pocet > 30"));
        // The caller's own list still has its two variables after the form is gone.
        QCOMPARE(caller.getVariablesList()->Count(), 2);
        // Cancel leaves the formula from the previous run as it was.
        dialogs->answerDialog([](QDialog*) { return int(mrCancel); });
        QCOMPARE(TFormulaEditorForm::Execute(nullptr, nullptr, &caller, formula), int(mrCancel));
        QCOMPARE(formula, QStringLiteral("cena * pocet > 30"));
    }

    void formulaFilesRoundTrip()
    {
        // Tabs, spaces before a line end, a final line feed and accented letters are all in the
        // text, as these are what a careless store would lose.
        const QString text = QStringLiteral("KDYZ(cena > 1;\n\tPRUMER(1;2);  \n'žluťoučký kůň')\n");
        const QString file = dir.filePath(QStringLiteral("v.frm"));
        {
            TFormulaEditorForm form(nullptr, nullptr);
            form.RE_Formula->setPlainText(text);
            form.saveToFile(file);
        }
        // Reading the file with a bare container pins the format itself: context /Formula, entry
        // Text. A round trip through the form alone would not notice a renamed entry.
        TGConfigurationContainer stored;
        stored.loadFromFile(file);
        stored.setContext(QStringLiteral("/Formula"), false);
        QCOMPARE(stored.getString(QStringLiteral("Text")), text);
        TFormulaEditorForm form(nullptr, nullptr);
        // Colouring is on during the load to show that it changes formats and not the text.
        form.CB_BarevnaSyntaxe->setChecked(true);
        form.loadFromFile(file);
        QCOMPARE(form.RE_Formula->toPlainText(), text);
        QCOMPARE(form.RE_Formula->textCursor().position(), 0);
        // Without Text the box is empty; a file that is no container changes nothing.
        TGConfigurationContainer bare;
        bare.setContext(QStringLiteral("/Formula"), true);
        const QString bareFile = dir.filePath(QStringLiteral("bare.frm"));
        bare.saveToFile(bareFile);
        form.loadFromFile(bareFile);
        QCOMPARE(form.RE_Formula->toPlainText(), QString());
        form.RE_Formula->setPlainText(QStringLiteral("x"));
        QFile junk(dir.filePath(QStringLiteral("junk.frm")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("junk");
        // Closing writes the buffered bytes out, so the load below reads the full junk content.
        junk.close();
        QVERIFY(failureOf([&] { form.loadFromFile(junk.fileName()); }) != QStringLiteral("<no failure>"));
        QCOMPARE(form.RE_Formula->toPlainText(), QStringLiteral("x"));
        // loadClick asks for the path through the dialog service, which hands back this file and
        // records the caption and extension it was asked with.
        dialogs->answerFile(file);
        form.loadClick();
        QCOMPARE(form.RE_Formula->toPlainText(), text);
        QCOMPARE(dialogs->files.last().defaultExtension, QStringLiteral("frm"));
        QCOMPARE(dialogs->files.last().caption, QStringLiteral("Cesta ke zdrojovému souboru vzorce"));
    }

    // Typing starts a delay, and the search runs when it ends. The test stops the timer and calls
    // runQuickSearch itself, so the outcome doesn't depend on timing.
    void quickSearch()
    {
        TFormulaEditorForm form(nullptr, nullptr);
        form.addVariable(QStringLiteral("cena"), QStringLiteral("Cena jídla"), 1, nullptr);
        form.addVariable(QStringLiteral("pocet"), QStringLiteral("Počet porcí"), 1, nullptr);
        form.addVariable(QStringLiteral("dph"), QStringLiteral("Sazba DPH z ceny"), 1, nullptr);
        // The window has to be shown first, because isVisible is false for a child of a hidden
        // window.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.A_QuickSearch->trigger();
        QVERIFY(form.PanelQuickSearch->isVisible());
        QVERIFY(!form.B_QuickSearch->isVisible());
        QTimer& timer = form.quickSearchTimer();
        QVERIFY(!timer.isActive());
        QTest::keyClick(form.E_QuickSearch, Qt::Key_C);
        QVERIFY(timer.isActive());
        QCOMPARE(timer.interval(), 800);
        QVERIFY(timer.isSingleShot());
        // Stopped by hand so that the next key press can be seen to start it again.
        timer.stop();
        QTest::keyClick(form.E_QuickSearch, Qt::Key_E);
        QVERIFY(timer.isActive());
        // What the timer runs when it fires: selection by the start of the description.
        form.runQuickSearch();
        QVERIFY(!timer.isActive());
        QCOMPARE(form.shownVariables(), QStringList({ "cena" }));
        // Ticking the box searches again at once. The text ce now also matches the middle of Sazba
        // DPH z ceny, while Počet porcí has č and cí but no ce.
        form.CB_Substring->setChecked(true);
        QCOMPARE(form.shownVariables(), QStringList({ "cena", "dph" }));
        QCOMPARE(form.ccf->currentGetBoolean(QStringLiteral("QuickSearchSelectionAccordingSubstring")), true);
        // Enter in the box neither closes the window nor reaches the box.
        QTest::keyClick(form.E_QuickSearch, Qt::Key_Return);
        QTest::keyClick(form.E_QuickSearch, Qt::Key_Escape);
        QVERIFY(form.isVisible());
        QCOMPARE(form.result(), 0);
        // Location: all shown again, the text cleared, the first match selected.
        form.RB_Location->setChecked(true);
        QCOMPARE(form.ccf->currentGetInteger(QStringLiteral("QuickSearchType")), 1);
        QVERIFY(!form.CB_Substring->isEnabled());
        QCOMPARE(form.E_QuickSearch->text(), QString());
        QCOMPARE(form.shownVariables(), QStringList({ "cena", "pocet", "dph" }));
        form.E_QuickSearch->setText(QStringLiteral("poč"));
        form.runQuickSearch();
        // Location keeps every row and moves the current one: poč is the start of the description
        // in row 1.
        QCOMPARE(form.SG_Variables->currentRow(), 1);
        form.A_CancelQuickSearch->trigger();
        QVERIFY(!form.PanelQuickSearch->isVisible());
        QVERIFY(form.B_QuickSearch->isVisible());
        QCOMPARE(form.E_QuickSearch->text(), QString());
        QVERIFY(!timer.isActive());
        form.RB_Selection->setChecked(true);
        // Selection is the default type, so choosing it removes the key, as with the colouring
        // box.
        QVERIFY(form.ccf->currentIndexOf(QStringLiteral("QuickSearchType")) < 0);
    }

    void variablesList()
    {
        TFormulaEditorForm form(nullptr, nullptr);
        // An empty list still has one blank row. The first variable fills it, which is why the
        // count stays 1 after that call.
        QCOMPARE(form.SG_Variables->rowCount(), 1);
        QCOMPARE(form.SG_Variables->columnWidth(0), 200);
        QCOMPARE(form.SG_Variables->columnWidth(1), 390);
        form.addVariable(QStringLiteral("a"), QStringLiteral("A"), 1, nullptr);
        QCOMPARE(form.SG_Variables->rowCount(), 1);
        form.addVariable(QStringLiteral("b"), QStringLiteral("B"), 1, nullptr);
        form.addVariable(QStringLiteral("c"), QStringLiteral("C"), 1, nullptr);
        form.removeVariable(QStringLiteral("B"));
        QCOMPARE(form.shownVariables(), QStringList({ "a", "c" }));
        // Removal has to reach the evaluator as well as the grid, or a formula could still use a
        // variable that is no longer shown.
        QVERIFY(!form.expressionEvaluator.getVariablesList()->Find(QStringLiteral("b")));
        form.clearVariables();
        // Clearing brings back the single blank row, and shownVariables doesn't count it.
        QCOMPARE(form.SG_Variables->rowCount(), 1);
        QVERIFY(form.shownVariables().isEmpty());
    }
};

QTEST_MAIN(TestFormulaEditor)
#include "tst_formula_editor.moc"
