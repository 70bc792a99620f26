/*
 * Edits a formula in Czech or international spelling, with syntax colouring, lists of variables
 * and functions to insert, and a syntax check. The text is cut into runs of like characters, which
 * become tokens with a category and a colour; both the colouring and the translation between the
 * languages work on these tokens. Variables are kept twice, in the evaluator and in the list
 * behind the grid, and must change together. While the code itself alters the text or its formats,
 * m_painting keeps the change handler quiet. The caller's formula is replaced only when the dialog
 * ends with OK, which requires a successful check.
 */
#include "frame/F_FormulaEditor.h"

#include "database/DBSecurity.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/os/Translation.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/WinColors.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

// ---------------------------------------------------------------- tokens

void TFormulaTokenList::AddToken(
    const QString& token, int startPos, int endPos, TFormulaTokenCategory category, TColor color)
{
    // endPos is the position after the last character, so endPos - startPos is the length;
    // TranslateFormula and paintRange rely on this.
    m_items.push_back(std::make_unique<TFormulaToken>(TFormulaToken { token, startPos, endPos, category, color }));
}

void TFormulaTokenList::DeleteToken(const QString& token, int startPos, int endPos)
{
    // Removes the first match only and ignores category and colour. The return must follow the
    // erase, which shifts the remaining items.
    for (size_t i = 0; i < m_items.size(); ++i) {
        const TFormulaToken& t = *m_items[i];
        if (t.token == token && t.startPos == startPos && t.endPos == endPos) {
            m_items.erase(m_items.begin() + long(i));
            return;
        }
    }
}

int TFormulaTokenList::IndexOfToken(
    const QString& token, int startPos, int endPos, TFormulaTokenCategory category, TColor color) const
{
    // All five properties must agree. As the position is among them, the same word moved by one
    // character counts as a different token, which is what paintTokens needs.
    for (size_t i = 0; i < m_items.size(); ++i) {
        const TFormulaToken& t = *m_items[i];
        if (t.token == token && t.startPos == startPos && t.endPos == endPos && t.tokenCategory == category
            && t.color == color)
            return int(i);
    }
    return -1;
}

const std::vector<TFormulaFunctionHelp>& FormulaFunctionHelp()
{
    // One row holds both names of a function, so a row number found in one language gives the name
    // in the other. It is also the row of the function grid. The table is built once, so
    // references to its rows stay valid.
    static const std::vector<TFormulaFunctionHelp> table = {
        { "KDYZ", "IF", "(podmínka;ano;ne)", "Když je splněna podmínka, proveď ano, jinak proveď ne" },
        { "PRUMER", "AVERAGE", "(cislo;...)", "Vrací průměr argumentů" },
        { "MAX", "MAX", "(cislo;...)", "Vrací maximum z argumentů" },
        { "MIN", "MIN", "(cislo;...)", "Vrací minimum z argumentů" },
        { "SUMA", "SUM", "(cislo;...)", "Vrací sumu argumentů" },
        { "SOUCIN", "MULT", "(cislo;...)", "Vrací součin argumentů" },
        { "CELACAST", "INT", "(cislo)", "Vrací celou část" },
        { "USEKNOUT", "TRUNC", "(cislo)", "Odstraní desetinnou část" },
        { "ZAOKROUHLIT", "ROUND", "(cislo;cislice)", "Zaokrouhlí na zadaný počet číslic" },
        { "CASE", "CASE", " výraz OF (podmínka:výsledek1; od .. do:výsledek2; ...)",
            "Vybere výsledek podle hodnoty výrazu" },
        { "FLTROUNDTOINCREMENT", "FLTROUNDTOINCREMENT", "(cislo; smer; nasobek)",
            "Zaokrouhlí číslo na násobek hodnoty \"násobek\" podle směru (-1 dolů/0 normálně/1 nahoru)" },
        { "DESETINNACAST", "FRAC", "(cislo)", "Vrací desetinnou část čísla" },
        { "DENVTYDNU", "DAYOFWEEK", "(datum)", "Vrací den v týdnu: 1=neděle, 2=pondělí, ..." },
        { "DEN", "DAYOF", "(datum)", "Vrací den v měsíci pro zadané datum (1 - 31)" },
        { "MESIC", "MONTHOF", "(datum)", "Vrací měsíc (1 - 12)" },
        { "ROK", "YEAROF", "(datum)", "Vrací rok pro zadané datum" },
        { "INCDAY", "INCDAY", "(datum, počet_dnů)", "Vrací datum zvýšený o zadaný počet dnů" },
        { "INCMONTH", "INCMONTH", "(datum, počet_měsíců)", "Vrací datum zvýšený o zadaný počet měsíců" },
        { "INCYEAR", "INCYEAR", "(datum, počet_roků)", "Vrací datum zvýšený o zadaný počet roků" },
    };
    return table;
}

QStringList FormulaLogicalWords(bool czech)
{
    // Both lists must keep the same order, because TranslateFormula carries an index from one to
    // the other: "NEBO" is 1, and so is "OR".
    return czech ? QStringList { "A", "NEBO", "NE" } : QStringList { "AND", "OR", "NOT" };
}

namespace {

// Classes of single characters. Neighbours of the same class form one token, except for brackets.
enum CharClass { ccComparison, ccArithmetic, ccSemicolon, ccSpace, ccLeft, ccRight, ccOther };

CharClass classOf(QChar c)
{
    // Letters, digits, quotes, the comma and the dot all fall to ccOther, so "1,5" stays one run,
    // while a semicolon separates arguments.
    switch (c.unicode()) {
    case '<':
    case '=':
    case '>':
        return ccComparison;
    case '*':
    case '+':
    case '-':
    case '/':
        return ccArithmetic;
    case ';':
        return ccSemicolon;
    case '\t':
    case '\n':
    case '\r':
    case ' ':
        return ccSpace;
    case '(':
    case '[':
    case '{':
        return ccLeft;
    case ')':
    case ']':
    case '}':
        return ccRight;
    default:
        return ccOther;
    }
}

// The index of a word among the logical words or function names of one language; -1 when none.
int logicalIndex(const QString& word, bool czech)
{
    // Letter case is ignored, so "and" is recognised like "AND"; only the words of the chosen
    // language are tried.
    const QStringList words = FormulaLogicalWords(czech);
    for (int i = 0; i < words.size(); ++i)
        if (words[i].compare(word, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int functionIndex(const QString& word, bool czech)
{
    // The index returned is valid for both languages, as it numbers the rows of the shared table.
    const auto& table = FormulaFunctionHelp();
    for (size_t i = 0; i < table.size(); ++i)
        if (QString::fromUtf8(czech ? table[i].czech : table[i].english).compare(word, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

bool isConstant(const QString& word)
{
    // Digits with at most one comma or dot: "12", "1,5" and ".5" pass, "1.2.3" and a lone "," do
    // not. A sign never gets here, because it is a token of its own.
    int separators = 0, digits = 0;
    for (QChar c : word) {
        if (c == QLatin1Char(',') || c == QLatin1Char('.'))
            ++separators;
        else if (c.isDigit())
            ++digits;
        else
            return false;
    }
    return digits > 0 && separators <= 1;
}

TColor categoryColor(TFormulaTokenCategory c)
{
    // Brackets also end in the default here; TokenizeFormula gives them their colour by depth.
    // Variables and unknown words keep the window's text colour.
    switch (c) {
    case ftcComparison:
        return RGBColor(0, 0, 255);
    case ftcArithmetic:
        return RGBColor(128, 0, 0);
    case ftcLogicalOp:
        return RGBColor(255, 0, 255);
    case ftcFunction:
        return RGBColor(0, 0, 128);
    case ftcConstant:
        return RGBColor(0, 128, 128);
    case ftcSQLStartWord:
    case ftcSQLEndWord:
        return RGBColor(128, 0, 128);
    default:
        return clWindowText;
    }
}

TColor depthColor(int depth)
{
    // Five colours used in turn, so depth 6 looks like depth 1. The depth must be at least 1,
    // since 0 would give the index -1.
    static const TColor colours[5]
        = { RGBColor(0, 128, 0), RGBColor(128, 128, 0), RGBColor(255, 0, 255), RGBColor(0, 255, 0), RGBColor(0, 0, 0) };
    return colours[(depth - 1) % 5];
}

// A run of the text before it has a category; start counts from the beginning of the whole text.
struct RawToken {
    QString text;
    int start;
    CharClass cls;
};

std::vector<RawToken> splitRuns(const QString& text)
{
    // The runs cover the text without gaps. "a>=((b" gives "a", ">=", "(", "(" and "b": brackets
    // are never joined, so that each one can change the depth.
    std::vector<RawToken> out;
    int i = 0;
    while (i < text.size()) {
        const CharClass cls = classOf(text[i]);
        int j = i + 1;
        if (cls != ccLeft && cls != ccRight)
            while (j < text.size() && classOf(text[j]) == cls)
                ++j;
        out.push_back({ text.mid(i, j - i), i, cls });
        i = j;
    }
    return out;
}

} // namespace

TFormulaTokenList TokenizeFormula(
    const QString& text, bool czech, const std::function<bool(const QString&)>& isVariable)
{
    // One pass over the runs with two pieces of state: the depth of open brackets and whether the
    // text is inside an SQL part. White space becomes tokens too, so positions follow the source
    // text exactly.
    TFormulaTokenList list;
    int depth = 0;
    bool inSQL = false;
    for (const RawToken& t : splitRuns(text)) {
        TFormulaTokenCategory cat = ftcUnknown;
        switch (t.cls) {
        case ccComparison:
            cat = ftcComparison;
            break;
        case ccArithmetic:
            cat = ftcArithmetic;
            break;
        case ccSemicolon:
            cat = ftcEof;
            break;
        case ccSpace:
            cat = ftcSeparator;
            break;
        case ccLeft:
            cat = ftcLeftBracket;
            break;
        case ccRight:
            cat = ftcRightBracket;
            break;
        case ccOther:
            // The first match decides. SQL and SQLEND count only in capitals; a word that is both
            // a function and a variable is coloured as a function. isVariable may be empty, and
            // then names stay unknown.
            if (t.text == QLatin1String("SQL"))
                cat = ftcSQLStartWord;
            else if (t.text == QLatin1String("SQLEND"))
                cat = ftcSQLEndWord;
            else if (logicalIndex(t.text, czech) >= 0)
                cat = ftcLogicalOp;
            else if (functionIndex(t.text, czech) >= 0)
                cat = ftcFunction;
            else if (isVariable && isVariable(t.text))
                cat = ftcVariable;
            else if (isConstant(t.text))
                cat = ftcConstant;
            break;
        }
        // Between SQL and SQLEND everything is body, including brackets and words that look like
        // functions, so it is neither counted in the depth nor translated. Without SQLEND this
        // lasts to the end of the text.
        if (inSQL) {
            if (cat == ftcSQLEndWord) {
                inSQL = false;
            } else {
                // Skips the colouring and the bracket count below, which are meant for the formula
                // only.
                list.AddToken(t.text, t.start, t.start + int(t.text.size()), ftcSQLBody, clWindowText);
                continue;
            }
        } else if (cat == ftcSQLStartWord) {
            inSQL = true;
        }
        TColor color = categoryColor(cat);
        if (cat == ftcLeftBracket) {
            // An opening bracket raises the depth before its colour is chosen, a closing one takes
            // its colour before lowering it, so a pair matches: "(())" has depths 1, 2, 2, 1. The
            // kinds are not told apart, so "[" may be closed by ")".
            ++depth;
            color = depthColor(depth);
        } else if (cat == ftcRightBracket) {
            if (depth > 0) {
                color = depthColor(depth);
                --depth;
            } else {
                // A closing bracket with nothing open is red and leaves the depth at 0, so that
                // the following brackets are coloured correctly again.
                color = RGBColor(255, 0, 0);
            }
        }
        list.AddToken(t.text, t.start, t.start + int(t.text.size()), cat, color);
    }
    return list;
}

QString TranslateFormula(const QString& text, bool fromCzech)
{
    // No variable test is passed, so variable names end up in categories that are left alone, as
    // are constants and the body of SQL parts.
    const TFormulaTokenList tokens = TokenizeFormula(text, fromCzech);
    QString out = text;
    // Token positions belong to the original text, and shift is how far out has moved against it.
    // In "KDYZ(PRUMER(1))" IF is two shorter than KDYZ, so PRUMER, found at 5, is replaced at 3.
    int shift = 0;
    for (int i = 0; i < tokens.Count(); ++i) {
        const TFormulaToken& t = tokens[i];
        QString word;
        if (t.tokenCategory == ftcLogicalOp)
            word = FormulaLogicalWords(!fromCzech).at(logicalIndex(t.token, fromCzech));
        else if (t.tokenCategory == ftcFunction) {
            // The index cannot be -1, because the tokenizer gave this category using the same
            // lookup in the same language.
            const TFormulaFunctionHelp& row = FormulaFunctionHelp()[size_t(functionIndex(t.token, fromCzech))];
            word = QString::fromUtf8(fromCzech ? row.english : row.czech);
        } else
            continue;
        // The word is replaced even when both languages share it, so "max" comes out in the
        // spelling of the table, "MAX".
        out.replace(t.startPos + shift, t.endPos - t.startPos, word);
        shift += int(word.size()) - (t.endPos - t.startPos);
    }
    return out;
}

// ---------------------------------------------------------------- TFormulaEditorForm

namespace {
// Keys of the user's options in the settings container; renaming one loses the values already
// stored under it.
const QString kQuickSearchType = QStringLiteral("QuickSearchType");
const QString kSubstring = QStringLiteral("QuickSearchSelectionAccordingSubstring");
const QString kColouring = QStringLiteral("BarevnaSyntaxe");
} // namespace

TFormulaEditorForm::TFormulaEditorForm(QWidget* AOwner, TADOConnection* _connection)
    : TAbstractDBForm(AOwner)
{
    setWindowTitle(_(QStringLiteral("Editor vzorců")));
    resize(760, 560);
    // ccf only points to the settings. They belong to the signed-in user's container, or, when
    // there is none, to m_ownSettings, which lives as long as the form and is not saved by it.
    TAbstractDataModule* dm = MainDataModule();
    if (dm && dm->security && dm->security->userSettingCCF)
        ccf = NeedChildContainer(dm->security->userSettingCCF, QStringLiteral("FormulaEditor"));
    else {
        m_ownSettings = TGConfigurationContainer::Create();
        ccf = m_ownSettings.get();
    }
    if (_connection)
        expressionEvaluator.setADOConnection(_connection);

    auto* label = new QLabel(_(QStringLiteral("Název vzorce")), this);
    RE_Formula = new QTextEdit(this);
    RE_Formula->setObjectName(QStringLiteral("RE_Formula"));
    // Pasted text arrives without formats, so the only formats in the editor are those the
    // colouring sets.
    RE_Formula->setAcceptRichText(false);
    CB_BarevnaSyntaxe = new QCheckBox(_(QStringLiteral("Barevná syntaxe")), this);

    PanelOperators = new QGroupBox(_(QStringLiteral("Operátory")), this);
    auto* ops = new QHBoxLayout(PanelOperators);
    for (const char* op : { "=", "<>", ">", ">=", "<", "<=", "+", "-", "*", "/" }) {
        auto* b = new QPushButton(QString::fromLatin1(op), PanelOperators);
        b->setObjectName(QStringLiteral("B_Op") + QString::fromLatin1(op));
        // A click leaves the focus, and so the caret, in the formula.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, b] { insertText(b->text()); });
        ops->addWidget(b);
    }
    auto* brackets = new QPushButton(QStringLiteral("()"), PanelOperators);
    brackets->setObjectName(QStringLiteral("B_Brackets"));
    connect(brackets, &QPushButton::clicked, this, [this] { insertText(QStringLiteral("()"), 1); });
    ops->addWidget(brackets);
    auto* sql = new QPushButton(QStringLiteral("SQL"), PanelOperators);
    sql->setObjectName(QStringLiteral("B_SQL"));
    // Position 4 is between the brackets of "SQL()SQLEND", where the query is to be typed.
    connect(sql, &QPushButton::clicked, this, [this] { insertText(QStringLiteral("SQL()SQLEND"), 4); });
    ops->addWidget(sql);
    LB_LogicalWords = new QListWidget(PanelOperators);
    LB_LogicalWords->setMaximumHeight(70);
    connect(LB_LogicalWords, &QListWidget::itemDoubleClicked, this,
        [this](QListWidgetItem* item) { insertLogicalWord(LB_LogicalWords->row(item)); });
    ops->addWidget(LB_LogicalWords);

    PageControl = new QTabWidget(this);
    auto* variablesPage = new QWidget;
    SG_Variables = new QTableWidget(1, 2, variablesPage);
    SG_Variables->horizontalHeader()->hide();
    SG_Variables->verticalHeader()->hide();
    SG_Variables->setColumnWidth(0, 200);
    SG_Variables->setColumnWidth(1, 390);
    // Cells cannot be edited, so a double click is free to insert the variable into the formula.
    SG_Variables->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG_Variables->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(SG_Variables, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { insertVariable(row); });
    PanelQuickSearch = new QWidget(variablesPage);
    auto* qs = new QHBoxLayout(PanelQuickSearch);
    E_QuickSearch = new QLineEdit(PanelQuickSearch);
    E_QuickSearch->setObjectName(QStringLiteral("E_QuickSearch"));
    // The form sees the keys of this box first; eventFilter holds back Enter and Escape.
    E_QuickSearch->installEventFilter(this);
    RB_Selection = new QRadioButton(_(QStringLiteral("Vý&běr")), PanelQuickSearch);
    RB_Location = new QRadioButton(_(QStringLiteral("Vy&hledání")), PanelQuickSearch);
    CB_Substring = new QCheckBox(_(QStringLiteral("Podle podřetězce")), PanelQuickSearch);
    auto* cancelSearch = new QToolButton(PanelQuickSearch);
    qs->addWidget(E_QuickSearch);
    qs->addWidget(RB_Selection);
    qs->addWidget(RB_Location);
    qs->addWidget(CB_Substring);
    qs->addWidget(cancelSearch);
    PanelQuickSearch->hide();
    B_QuickSearch = new QToolButton(variablesPage);
    auto* vl = new QVBoxLayout(variablesPage);
    vl->addWidget(SG_Variables);
    vl->addWidget(PanelQuickSearch);
    vl->addWidget(B_QuickSearch);
    PageControl->addTab(variablesPage, _(QStringLiteral("Proměnné")));
    // One grid row per table row in the same order, with fillLanguageTables filling in the texts.
    SG_Functions = new QTableWidget(int(FormulaFunctionHelp().size()), 3);
    SG_Functions->horizontalHeader()->hide();
    SG_Functions->verticalHeader()->hide();
    SG_Functions->setColumnWidth(0, 100);
    SG_Functions->setColumnWidth(1, 120);
    SG_Functions->setColumnWidth(2, 380);
    SG_Functions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG_Functions->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(SG_Functions, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { insertFunction(row); });
    PageControl->addTab(SG_Functions, _(QStringLiteral("Funkce")));
    const int listPage = PageControl->addTab(new QWidget, _(QStringLiteral("Vybrat vzorec ze seznamu")));
    // The page exists but its tab is hidden. The handler below would hide the operators if that
    // page became current.
    PageControl->setTabVisible(listPage, false);
    connect(PageControl, &QTabWidget::currentChanged, this,
        [this, listPage](int page) { PanelOperators->setVisible(page != listPage); });

    auto* language = new QGroupBox(_(QStringLiteral("Jazyk")), this);
    auto* ll = new QVBoxLayout(language);
    RB_Czech = new QRadioButton(_(QStringLiteral("česky")), language);
    RB_International = new QRadioButton(_(QStringLiteral("mezinárodně")), language);
    ll->addWidget(RB_Czech);
    ll->addWidget(RB_International);
    // Set before the handlers are attached, so that the initial choice does not run setLanguage.
    RB_Czech->setChecked(true);
    // Both radio buttons signal a change, one going off and the other on. Acting only on "on" runs
    // setLanguage once for each choice.
    connect(RB_Czech, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setLanguage(0);
    });
    connect(RB_International, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setLanguage(1);
    });

    B_OK = new QPushButton(_(QStringLiteral("OK")), this);
    B_Storno = new QPushButton(_(QStringLiteral("Storno")), this);
    B_Test = new QPushButton(_(QStringLiteral("Test")), this);
    B_Test->setToolTip(_(QStringLiteral("Provést test korektnosti vzorce")));
    B_Load = new QPushButton(_(QStringLiteral("Načíst...")), this);
    B_Load->setToolTip(_(QStringLiteral("Načíst vzorec ze souboru")));
    B_Save = new QPushButton(_(QStringLiteral("Uložit...")), this);
    B_Save->setToolTip(_(QStringLiteral("Uložit vzorec do souboru")));
    // Otherwise Enter in a field of the dialog could press one of these buttons.
    for (QPushButton* b : { B_OK, B_Storno, B_Test, B_Load, B_Save })
        b->setAutoDefault(false);
    connect(B_OK, &QPushButton::clicked, this, [this] { okClick(); });
    connect(B_Storno, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(B_Test, &QPushButton::clicked, this, [this] { testClick(); });
    connect(B_Load, &QPushButton::clicked, this, [this] { loadClick(); });
    connect(B_Save, &QPushButton::clicked, this, [this] { saveClick(); });

    A_QuickSearch = new QAction(this);
    const QString hint = _(QStringLiteral("Rychlé vyhledávání proměnné|Rychlé vyhledávání proměnné (Ctrl+S) "));
    // The text holds a short and a long hint divided by "|": the first becomes the tooltip, the
    // second the status tip.
    A_QuickSearch->setToolTip(hint.section(QLatin1Char('|'), 0, 0));
    A_QuickSearch->setStatusTip(hint.section(QLatin1Char('|'), 1));
    A_QuickSearch->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    addAction(A_QuickSearch);
    B_QuickSearch->setDefaultAction(A_QuickSearch);
    // Must follow setDefaultAction, which takes the button's text over from the action.
    B_QuickSearch->setText(_(QStringLiteral("Rychlé vyhledávání")));
    connect(A_QuickSearch, &QAction::triggered, this, [this] { showQuickSearch(); });
    A_CancelQuickSearch = new QAction(_(QStringLiteral("Zrušení výběru")), this);
    cancelSearch->setDefaultAction(A_CancelQuickSearch);
    connect(A_CancelQuickSearch, &QAction::triggered, this, [this] { cancelQuickSearch(); });

    m_searchTimer.setSingleShot(true);
    // Each keystroke restarts the timer, so the search runs 0.8 seconds after the last one and not
    // for every letter.
    m_searchTimer.setInterval(800);
    connect(&m_searchTimer, &QTimer::timeout, this, [this] { runQuickSearch(); });
    connect(E_QuickSearch, &QLineEdit::textChanged, this, [this] { m_searchTimer.start(); });

    // The options as stored, set before their handlers are attached so that
    // setting them stores nothing.
    const int searchType = ccf->currentGetIntegerDefault(kQuickSearchType, 0);
    (searchType == 1 ? RB_Location : RB_Selection)->setChecked(true);
    CB_Substring->setChecked(ccf->currentGetBooleanDefault(kSubstring, false));
    // The substring choice matters only when the grid is filtered; the search that jumps to a row
    // always compares beginnings.
    CB_Substring->setEnabled(searchType == 0);
    CB_BarevnaSyntaxe->setChecked(ccf->currentGetBooleanDefault(kColouring, false));
    connect(RB_Selection, &QRadioButton::toggled, this, [this](bool on) {
        if (!on)
            return;
        // Stored before the search is run, because runQuickSearch reads the mode from the settings
        // and not from the radio buttons.
        ccf->currentSetIntegerDefault(kQuickSearchType, 0, 0);
        CB_Substring->setEnabled(true);
        runQuickSearch();
    });
    connect(RB_Location, &QRadioButton::toggled, this, [this](bool on) {
        if (!on)
            return;
        CB_Substring->setEnabled(false);
        // Jumping to a row needs the full list, so a filter left from the other mode is removed
        // first.
        fillVariableGrid(QString());
        if (!E_QuickSearch->text().isEmpty()) {
            // Clearing the box starts the search timer through textChanged; the runQuickSearch
            // that follows stops it again.
            E_QuickSearch->clear();
            runQuickSearch();
        }
        ccf->currentSetIntegerDefault(kQuickSearchType, 1, 0);
    });
    connect(CB_Substring, &QCheckBox::toggled, this, [this](bool on) {
        ccf->currentSetBooleanDefault(kSubstring, on, false);
        if (!E_QuickSearch->text().isEmpty())
            runQuickSearch();
    });
    connect(CB_BarevnaSyntaxe, &QCheckBox::toggled, this, [this](bool on) { setColouring(on); });
    connect(RE_Formula, &QTextEdit::textChanged, this, [this] { onTextChanged(); });

    // Also needed at the start: setLanguage returns at once when the language does not change, so
    // it would not fill the tables.
    fillLanguageTables();
    RE_Formula->clear();

    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addStretch();
    top->addWidget(CB_BarevnaSyntaxe);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(language);
    buttons->addStretch();
    for (QPushButton* b : { B_Test, B_Load, B_Save, B_OK, B_Storno })
        buttons->addWidget(b);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(RE_Formula, 2);
    main->addWidget(PanelOperators);
    main->addWidget(PageControl, 3);
    main->addLayout(buttons);
}

TFormulaEditorForm::~TFormulaEditorForm() = default;

int TFormulaEditorForm::Execute(
    QWidget* AOwner, TADOConnection* _connection, TExpressionEvaluator* evaluator, QString& formula)
{
    auto form = std::make_unique<TFormulaEditorForm>(AOwner, _connection);
    // The form checks formulas with an evaluator of its own, so the caller's variables are copied
    // into it one by one. Without an evaluator the form opens with no variables.
    if (evaluator) {
        TEvaluatorVariablesList* vars = evaluator->getVariablesList();
        for (int i = 0; i < vars->Count(); ++i) {
            const TEvaluatorVariable* v = vars->getVariable(i);
            form->addVariable(v->name, v->desc, v->storedValue(), v->field);
        }
    }
    return form->ShowFormulaEditor(formula);
}

int TFormulaEditorForm::ShowFormulaEditor(QString& formula)
{
    // The text is written back only for mrOk; with any other result the caller's formula stays as
    // it was.
    RE_Formula->setPlainText(formula);
    const int r = DialogService().execDialog(this, mrCancel, windowTitle());
    if (r == mrOk)
        formula = RE_Formula->toPlainText();
    return r;
}

void TFormulaEditorForm::addVariable(
    const QString& varName, const QString& varDesc, const QVariant& value, TEvaluatorField* varField)
{
    // The evaluator needs the variable for checking and colouring, m_variables for the grid. The
    // grid is then refilled without a filter, so a running selection is dropped.
    expressionEvaluator.addVariable(varName, varDesc, value, varField);
    m_variables.push_back({ varName, varDesc });
    fillVariableGrid(QString());
}

void TFormulaEditorForm::removeVariable(const QString& varName)
{
    expressionEvaluator.removeVariable(varName);
    // Names are compared without regard to letter case, and only the first match goes. The loop
    // must end after the erase, which moves the later elements.
    for (size_t i = 0; i < m_variables.size(); ++i)
        if (m_variables[i].name.compare(varName, Qt::CaseInsensitive) == 0) {
            m_variables.erase(m_variables.begin() + long(i));
            break;
        }
    fillVariableGrid(QString());
}

void TFormulaEditorForm::clearVariables()
{
    // Both stores are emptied together; a name left in the evaluator would still be coloured and
    // accepted in a formula.
    expressionEvaluator.clearListOfVariables();
    m_variables.clear();
    fillVariableGrid(QString());
}

bool TFormulaEditorForm::isVariable(const QString& name) const
{
    // The cast is needed because the list is reached through a non-const method; here it is only
    // searched.
    return const_cast<TExpressionEvaluator&>(expressionEvaluator).getVariablesList()->Find(name) != nullptr;
}

void TFormulaEditorForm::fillVariableGrid(const QString& filter)
{
    // The filter is compared with the description, not the name, either anywhere in it or at its
    // beginning. An empty filter shows all variables.
    const bool substring = CB_Substring->isChecked();
    // Points into m_variables, so that list must not change before the grid is filled.
    std::vector<const Variable*> shown;
    for (const Variable& v : m_variables)
        if (filter.isEmpty()
            || (substring ? v.description.contains(filter, Qt::CaseInsensitive)
                          : v.description.startsWith(filter, Qt::CaseInsensitive)))
            shown.push_back(&v);
    // A grid always has one row, empty when there is nothing to show.
    SG_Variables->setRowCount(qMax(1, int(shown.size())));
    // Removes the old cells but keeps the rows; without it the single row of an empty result would
    // go on showing an old variable.
    SG_Variables->clearContents();
    for (size_t i = 0; i < shown.size(); ++i) {
        auto* name = new QTableWidgetItem(shown[i]->name);
        name->setForeground(QColor(0, 128, 128));
        SG_Variables->setItem(int(i), 0, name);
        SG_Variables->setItem(int(i), 1, new QTableWidgetItem(shown[i]->description));
    }
}

QStringList TFormulaEditorForm::shownVariables() const
{
    // The placeholder row of an empty grid has no item and is passed over, so the result is then
    // an empty list.
    QStringList out;
    for (int r = 0; r < SG_Variables->rowCount(); ++r)
        if (QTableWidgetItem* item = SG_Variables->item(r, 0))
            out << item->text();
    return out;
}

void TFormulaEditorForm::fillLanguageTables()
{
    const auto& table = FormulaFunctionHelp();
    for (size_t i = 0; i < table.size(); ++i) {
        // setItem deletes the cell it replaces, so this method can run again at each change of
        // language.
        auto* name = new QTableWidgetItem(QString::fromUtf8(currFormulaLang_CZ ? table[i].czech : table[i].english));
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        SG_Functions->setItem(int(i), 0, name);
        SG_Functions->setItem(int(i), 1, new QTableWidgetItem(QString::fromUtf8(table[i].parameters)));
        SG_Functions->setItem(int(i), 2, new QTableWidgetItem(QString::fromUtf8(table[i].description)));
    }
    // addItems appends, so the words of the previous language have to go first.
    LB_LogicalWords->clear();
    LB_LogicalWords->addItems(FormulaLogicalWords(currFormulaLang_CZ));
}

void TFormulaEditorForm::RemoveEmptyLines()
{
    // Only lines at the end are dropped: "a+b", an empty line and a line of spaces leave "a+b",
    // while empty lines in the middle stay.
    QStringList lines = RE_Formula->toPlainText().split(QLatin1Char('\n'));
    const int before = int(lines.size());
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    // The text is set only if something was removed, because setPlainText moves the caret and
    // discards the undo history.
    if (int(lines.size()) != before)
        RE_Formula->setPlainText(lines.join(QLatin1Char('\n')));
}

void TFormulaEditorForm::checkFormula()
{
    // Has the evaluator parse the text, which checks its form. A failure is thrown on as a plain
    // Exception with a readable message, which testClick and okClick show.
    const QString text = RE_Formula->toPlainText();
    try {
        expressionEvaluator.setFormula(text);
    } catch (const TEvaluatorException& e) {
        QTextCursor c = RE_Formula->textCursor();
        // The reported position may lie outside the text, for example when something is missing at
        // the end, so it is limited to 0 up to the length before the caret is moved there.
        c.setPosition(qBound(0, e.position, int(text.size())));
        RE_Formula->setTextCursor(c);
        RE_Formula->setFocus();
        throw Exception(_(QStringLiteral("Výraz je chybný. Pozice: ")) + QString::number(e.position)
            + QStringLiteral("\r\n") + e.Message());
    } catch (const Exception& e) {
        // No position is known for other failures, so only the focus returns to the formula.
        RE_Formula->setFocus();
        throw Exception(
            _(QStringLiteral("Výraz nelze správně rozpoznat. Chyba: ")) + QStringLiteral("\r\n") + e.Message());
    }
}

void TFormulaEditorForm::testClick()
{
    try {
        checkFormula();
    } catch (const Exception& e) {
        ShowExceptionMessage(e);
        return;
    }
    InfoMsg(_(QStringLiteral("Výraz je korektní.")));
}

void TFormulaEditorForm::okClick()
{
    // Runs before the check, so that the text checked is exactly the text handed back to the
    // caller.
    RemoveEmptyLines();
    try {
        checkFormula();
    } catch (const Exception& e) {
        ShowExceptionMessage(e);
        // Leaves without done(), so the form stays open and the formula can be corrected.
        return;
    }
    done(mrOk);
}

void TFormulaEditorForm::loadFromFile(const QString& fileName)
{
    auto root = TGConfigurationContainer::Create();
    // A failure to read throws here, before the editor is touched, so the present formula
    // survives.
    root->loadFromFile(fileName);
    root->setContext(QStringLiteral("/Formula"), true);
    // A file without this entry empties the editor. The text is taken as written, without
    // translation into the language now chosen.
    const QString text = root->getStringDefault(QStringLiteral("Text"), QString());
    // Keeps onTextChanged from painting during the replacement; the whole text is painted once
    // below.
    m_painting = true;
    RE_Formula->setPlainText(text);
    QTextCursor c = RE_Formula->textCursor();
    c.setPosition(0);
    RE_Formula->setTextCursor(c);
    m_painting = false;
    // The old tokens describe the previous text. Dropping both lists before the full painting
    // leaves nothing to compare with.
    currFormulaTokenList.ClearWithItems();
    prevFormulaTokenList.ClearWithItems();
    paintTokens(true);
}

void TFormulaEditorForm::saveToFile(const QString& fileName) const
{
    TWaitCursor wait;
    auto root = TGConfigurationContainer::Create();
    root->setContext(QStringLiteral("/Formula"), true);
    // Same context and key as loadFromFile reads; the two must change together.
    root->setString(QStringLiteral("Text"), RE_Formula->toPlainText(), true);
    root->saveToFile(fileName);
}

namespace {

// Loading and saving ask for a formula file alike and show a failure in
// place, so the form stays open with its text untouched.
template <typename Action>
void withFormulaFile(TFileDialogKind kind, const QString& caption, QWidget* owner, Action action)
{
    TFileRequest r;
    r.kind = kind;
    r.caption = caption;
    r.filter = _(QStringLiteral("Soubory vzorců (*.frm)|*.frm|Všechny soubory (*.*)|*.*"));
    r.defaultExtension = QStringLiteral("frm");
    r.owner = owner;
    const QString file = DialogService().chooseFile(r);
    // An empty name means that no file was chosen.
    if (file.isEmpty())
        return;
    try {
        action(file);
    } catch (const Exception& e) {
        ShowExceptionMessage(e);
    }
}

} // namespace

void TFormulaEditorForm::loadClick()
{
    withFormulaFile(TFileDialogKind::Open, _(QStringLiteral("Cesta ke zdrojovému souboru vzorce")), this,
        [this](const QString& file) { loadFromFile(file); });
}

void TFormulaEditorForm::saveClick()
{
    withFormulaFile(TFileDialogKind::Save, QString(), this, [this](const QString& file) { saveToFile(file); });
}

void TFormulaEditorForm::setLanguage(int index)
{
    const bool czech = index == 0;
    // Ends the call when the language is already set, so the text is not translated a second time.
    if (czech == currFormulaLang_CZ)
        return;
    // Has to run before currFormulaLang_CZ changes, since that flag says which language the
    // present text is written in.
    const QString translated = TranslateFormula(RE_Formula->toPlainText(), currFormulaLang_CZ);
    currFormulaLang_CZ = czech;
    fillLanguageTables();
    // Replacing the text signals a change; with m_painting set, nothing is painted until the new
    // text is complete.
    m_painting = true;
    RE_Formula->setUpdatesEnabled(false);
    RE_Formula->setPlainText(translated);
    QTextCursor c = RE_Formula->textCursor();
    c.setPosition(0);
    RE_Formula->setTextCursor(c);
    RE_Formula->setUpdatesEnabled(true);
    m_painting = false;
    // True only when the call did not come from the radio buttons. Their signals are blocked while
    // they are corrected, so that they do not call back here.
    if (RB_Czech->isChecked() != czech) {
        const QSignalBlocker a(RB_Czech), b(RB_International);
        (czech ? RB_Czech : RB_International)->setChecked(true);
    }
    currFormulaTokenList.ClearWithItems();
    prevFormulaTokenList.ClearWithItems();
    paintTokens(true);
}

void TFormulaEditorForm::setColouring(bool on)
{
    ccf->currentSetBooleanDefault(kColouring, on, false);
    // Brings the box in line when the call came from elsewhere; the blocked signal prevents a
    // second run of this method.
    if (CB_BarevnaSyntaxe->isChecked() != on) {
        const QSignalBlocker block(CB_BarevnaSyntaxe);
        CB_BarevnaSyntaxe->setChecked(on);
    }
    currFormulaTokenList.ClearWithItems();
    prevFormulaTokenList.ClearWithItems();
    // A full pass is needed both ways: switching on colours every token, switching off gives the
    // whole text the window's colour.
    paintTokens(true);
}

void TFormulaEditorForm::onTextChanged()
{
    // Setting formats signals a text change as well, so without this test paintTokens would call
    // itself again and again.
    if (m_painting)
        return;
    paintTokens(false);
}

void TFormulaEditorForm::paintRange(int start, int end, TColor color)
{
    // A separate cursor on the document, so the user's caret and selection do not move with each
    // token.
    QTextCursor c(RE_Formula->document());
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    QTextCharFormat f;
    const QColor q = WinColorToQColor(color, RE_Formula->palette());
    // The window colour may not convert to a valid colour; the palette's text colour then takes
    // its place.
    f.setForeground(q.isValid() ? q : RE_Formula->palette().color(QPalette::Text));
    f.setFontWeight(QFont::Bold);
    // Merging changes only the colour and the weight and leaves other properties of the characters
    // as they are.
    c.mergeCharFormat(f);
}

void TFormulaEditorForm::paintTokens(bool all)
{
    m_painting = true;
    // Saved here and restored at the end, after the painting.
    const int caret = RE_Formula->textCursor().position();
    const QString text = RE_Formula->toPlainText();
    // With colouring off, typing needs no work at all; only a full pass resets the colours.
    if (!CB_BarevnaSyntaxe->isChecked()) {
        if (all)
            paintRange(0, int(text.size()), clWindowText);
    } else {
        // Only what changed is painted again, so that typing stays quick in long formulas.
        std::swap(prevFormulaTokenList, currFormulaTokenList);
        // The swap has just moved the last tokens to the previous list, against which the new ones
        // are compared.
        currFormulaTokenList
            = TokenizeFormula(text, currFormulaLang_CZ, [this](const QString& n) { return isVariable(n); });
        for (int i = 0; i < currFormulaTokenList.Count(); ++i) {
            const TFormulaToken& t = currFormulaTokenList[i];
            // Typing 1 after "a+b" paints only "b1", as "a" and "+" are unchanged. An insertion at
            // the front moves every later token, so all of those are painted again.
            if (!all && prevFormulaTokenList.IndexOfToken(t.token, t.startPos, t.endPos, t.tokenCategory, t.color) >= 0)
                continue;
            paintRange(t.startPos, t.endPos, t.color);
        }
    }
    QTextCursor c = RE_Formula->textCursor();
    // Moving the cursor this way drops any selection, so the format set below applies to what is
    // typed next and not to existing text.
    c.setPosition(qMin(caret, int(text.size())));
    QTextCharFormat plain;
    plain.setForeground(RE_Formula->palette().color(QPalette::Text));
    // Without this, new characters would take on the bold and the colour of the token before the
    // caret.
    c.setCharFormat(plain);
    RE_Formula->setTextCursor(c);
    m_painting = false;
}

void TFormulaEditorForm::insertText(const QString& text, int caretAt)
{
    QTextCursor c = RE_Formula->textCursor();
    // Taken before the insertion, which replaces any selected text. caretAt counts from here, so
    // with a start of 10 and a caretAt of 1 the caret ends at 11; a negative caretAt leaves it
    // behind the inserted text.
    const int start = c.selectionStart();
    c.insertText(text);
    if (caretAt >= 0)
        c.setPosition(start + caretAt);
    RE_Formula->setTextCursor(c);
    RE_Formula->setFocus();
}

void TFormulaEditorForm::insertFunction(int row)
{
    QTableWidgetItem* name = SG_Functions->item(row, 0);
    QTableWidgetItem* params = SG_Functions->item(row, 1);
    if (!name || !params)
        return;
    // The caret goes one character into the parameters: for "MAX(cislo;...)" that is position 4,
    // just after the bracket. CASE begins its parameters with a space, so there it stands after
    // the space.
    insertText(name->text() + params->text(), int(name->text().size()) + 1);
}

void TFormulaEditorForm::insertLogicalWord(int row)
{
    QListWidgetItem* item = LB_LogicalWords->item(row);
    // "NOT" is inserted as "NOT()" with the caret at 4, between the brackets.
    if (item)
        insertText(item->text() + QStringLiteral("()"), int(item->text().size()) + 1);
}

void TFormulaEditorForm::insertVariable(int row)
{
    // The placeholder row of an empty grid has no item, so a double click on it inserts nothing.
    if (QTableWidgetItem* item = SG_Variables->item(row, 0))
        insertText(item->text());
}

void TFormulaEditorForm::showQuickSearch()
{
    // The first call opens the panel in place of its button; a repeated one selects the text so
    // that typing replaces it.
    if (PanelQuickSearch->isHidden()) {
        B_QuickSearch->hide();
        PanelQuickSearch->show();
    } else {
        E_QuickSearch->selectAll();
    }
    E_QuickSearch->setFocus();
}

void TFormulaEditorForm::cancelQuickSearch()
{
    // A search still waiting would otherwise run after the panel is closed.
    m_searchTimer.stop();
    PanelQuickSearch->hide();
    B_QuickSearch->show();
    {
        // Clearing the box signals a change, which would start the timer just stopped.
        const QSignalBlocker block(E_QuickSearch);
        E_QuickSearch->clear();
    }
    // In the other mode the grid already holds all variables, and leaving it alone keeps the row
    // that was found.
    if (RB_Selection->isChecked())
        fillVariableGrid(QString());
}

void TFormulaEditorForm::runQuickSearch()
{
    // The options call this method directly, so a pending timer is stopped to avoid a second run.
    m_searchTimer.stop();
    TWaitCursor wait;
    const QString text = E_QuickSearch->text();
    if (ccf->currentGetIntegerDefault(kQuickSearchType, 0) == 0) {
        fillVariableGrid(text);
        return;
    }
    // An empty search text goes back to the first row.
    int row = 0;
    if (!text.isEmpty()) {
        // Stays -1 when no description begins with the text, and then the present selection is
        // kept.
        row = -1;
        for (int r = 0; r < SG_Variables->rowCount(); ++r)
            if (QTableWidgetItem* d = SG_Variables->item(r, 1); d && d->text().startsWith(text, Qt::CaseInsensitive)) {
                row = r;
                break;
            }
    }
    if (row >= 0)
        SG_Variables->selectRow(row);
}

bool TFormulaEditorForm::eventFilter(QObject* watched, QEvent* event)
{
    // Qt first offers a key as ShortcutOverride and then sends it as KeyPress, so both are caught;
    // catching one alone would let the other through.
    if (watched == E_QuickSearch && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            // Neither closes the window nor reaches the box.
            event->accept();
            return true;
        }
    }
    return TAbstractDBForm::eventFilter(watched, event);
}
