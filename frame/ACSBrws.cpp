/*
 * Keeps a browser list's query in step with what the user picks, by rebuilding its SELECT text so
 * that the database does the filtering and sorting. The original SQL is split into clause parts;
 * the named filter, the quick search and the order setting each write a part of their own, and
 * applyWhereAndOrder composes them into a new text. applySQL then swaps the text in and goes back
 * to the previous one if the new one cannot be opened. A part must therefore be set before
 * applyWhereAndOrder is called, and the caller decides what to do with it when false comes back.
 */
#include "frame/ACSBrws.h"

#include "database/DBPlatform.h"
#include "database/DBSQLUtils.h"
#include "database/DBSecurity.h"
#include "database/DBUtils.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "frame/DbGrColS.h"
#include "frame/DbGrFilterS.h"
#include "frame/OrdGrpSet.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBGrids.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace {

// Keys in the browser's configuration container for the remembered quick search choices. Under a
// changed key the stored choices are no longer found and the defaults apply.
const QString KeyQuickSearchType = QStringLiteral("QuickSearchType");
const QString KeySubstring = QStringLiteral("QuickSearchSelectionAccordingSubstring");
const QString KeyFieldName = QStringLiteral("QuickSearchFieldName");
// A lookup column can be sorted only when its field name ends in this 9-character suffix; the rest
// of the name tells which field to sort by.
const QString LookOrdSuffix = QStringLiteral("_LOOK_ORD");
// Caption of the filter menu item that stands for no filter; checkFilterMenuItem does not mark it
// as the active one.
const QString NoFilterCaption = QStringLiteral("< Nefiltrovat >");

// Shown as the heading of composing and opening errors, with the text of the caught exception
// added below it.
const QString SQLErrorText
    = QStringLiteral("Chyba při aktivaci nového SQL dotazu.\r\nSQL dotaz je chybný, bude aktivován původní SQL dotaz!");

// Types that are searched with LIKE; they are also the ones that take part in a search over all
// text columns.
bool isQuickSearchTextType(TFieldType t)
{
    switch (t) {
    case ftString:
    case ftMemo:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
    case ftWideMemo:
        return true;
    default:
        return false;
    }
}

// Types for which the typed text must parse as a 64-bit whole number before it gets into the SQL.
bool isQuickSearchIntegerType(TFieldType t)
{
    switch (t) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftShortint:
    case ftByte:
    case ftLongWord:
        return true;
    default:
        return false;
    }
}

// Apostrophes inside the text are doubled so that they cannot end the literal early: d'or becomes
// 'd''or'.
QString stringLiteral(const QString& text)
{
    QString inner = text;
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

// The name kept in the action's data comes first, because the visible text cannot give it back: a
// setting "A&B" is shown as "A&&B", and stripping the ampersands would leave "AB".
QString menuCaption(const QAction* a)
{
    return a->data().isValid() ? a->data().toString() : QString(a->text()).remove(QLatin1Char('&'));
}

// The engine the query talks to; SQLite when it cannot be told.
TConnectedDatabaseType engineOf(const TADOQuery* q)
{
    // The query's own connection decides; the main data module is asked only when the query has
    // none.
    if (q && q->Connection())
        return GetConnectedDatabaseType(*q->Connection());
    if (TAbstractDataModule* dm = MainDataModule())
        return dm->getDatabaseType();
    return cdtSQLite;
}

// The first item of an order list without its direction.
QString firstOrderField(const QString& orderList)
{
    return TOrderAndGroupingSettings::getFieldNameFromOrderFieldsListItem(orderList.section(QLatin1Char(','), 0, 0))
        .trimmed();
}

} // namespace

// ---------------------------------------------------------------- construction

TAbstractClientServerBrowser::TAbstractClientServerBrowser(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    buildQuickSearchControls();
}

TAbstractClientServerBrowser::~TAbstractClientServerBrowser()
{
    // The handler captures this, so it has to leave the data set before the browser is gone. A
    // negative number means that none was added.
    if (m_afterOpenHandler >= 0)
        if (TCustomADODataSet* ds = mainDataSet())
            ds->AfterOpen.remove(m_afterOpenHandler);
    orderSettings.reset();
}

// Extends the base class's quick search panel. The panel's layout must be a QHBoxLayout, since the
// cast does not check it. The new widgets are children of the panel and the action is a child of
// the browser, so Qt deletes them.
void TAbstractClientServerBrowser::buildQuickSearchControls()
{
    auto* layout = static_cast<QHBoxLayout*>(QuickSearchPanel->layout());
    QuickSearchEdit->setMaximumWidth(160);

    A_DisableQuickSearch = new QAction(QStringLiteral("Zrušení výběru"), this);
    A_DisableQuickSearch->setObjectName(QStringLiteral("A_DisableQuickSearch"));
    A_DisableQuickSearch->setToolTip(QStringLiteral("Zrušení výběru"));
    B_DisableQuickSearch = new QToolButton(QuickSearchPanel);
    B_DisableQuickSearch->setObjectName(QStringLiteral("B_DisableQuickSearch"));
    B_DisableQuickSearch->setDefaultAction(A_DisableQuickSearch);
    // Set after setDefaultAction, which takes the button's text over from the action and would
    // replace the short caption.
    B_DisableQuickSearch->setText(QStringLiteral("X"));
    layout->addWidget(B_DisableQuickSearch);

    LabelQuickSearchField = new QLabel(QStringLiteral("v poli"), QuickSearchPanel);
    layout->addWidget(LabelQuickSearchField);
    QuickSearchFieldCombo = new QComboBox(QuickSearchPanel);
    QuickSearchFieldCombo->setObjectName(QStringLiteral("QuickSearchFieldCombo"));
    layout->addWidget(QuickSearchFieldCombo);

    RadioButtonQuickSearchTypeLocation = new QRadioButton(QStringLiteral("Vy&hledání"), QuickSearchPanel);
    RadioButtonQuickSearchTypeLocation->setObjectName(QStringLiteral("RadioButtonQuickSearchTypeLocation"));
    RadioButtonQuickSearchTypeSelection = new QRadioButton(QStringLiteral("Vý&běr"), QuickSearchPanel);
    RadioButtonQuickSearchTypeSelection->setObjectName(QStringLiteral("RadioButtonQuickSearchTypeSelection"));
    RadioButtonQuickSearchTypeSelection->setChecked(true);
    layout->addWidget(RadioButtonQuickSearchTypeLocation);
    layout->addWidget(RadioButtonQuickSearchTypeSelection);
    CB_QuickSearch_SelectAccordindToSubstring
        = new QCheckBox(QStringLiteral("Vybírat podle podřetězce"), QuickSearchPanel);
    CB_QuickSearch_SelectAccordindToSubstring->setObjectName(
        QStringLiteral("CB_QuickSearch_SelectAccordindToSubstring"));
    layout->addWidget(CB_QuickSearch_SelectAccordindToSubstring);
    layout->addStretch();

    // The signals connected below come from user actions only. Setting the radio buttons, the
    // check box or the combo from code, as CreateCustom and fillQuickSearchFields do, starts no
    // search and stores nothing.
    connect(A_DisableQuickSearch, &QAction::triggered, this, [this] { DisableQuickSearch(); });
    connect(QuickSearchFieldCombo, &QComboBox::activated, this, [this](int) { QuickSearchFieldComboClick(); });
    connect(RadioButtonQuickSearchTypeSelection, &QRadioButton::clicked, this,
        [this] { RadioButtonQuickSearchTypeSelectionClick(); });
    connect(RadioButtonQuickSearchTypeLocation, &QRadioButton::clicked, this,
        [this] { RadioButtonQuickSearchTypeLocationClick(); });
    connect(CB_QuickSearch_SelectAccordindToSubstring, &QCheckBox::clicked, this,
        [this] { CB_QuickSearch_SelectAccordindToSubstringClick(); });
}

// Starts the browser from a clean state, lets the base class create the list, and then brings the
// quick search controls in line with the stored settings. The clearing must come first, because
// SQL may already be composed during the base class's creation.
void TAbstractClientServerBrowser::CreateCustom()
{
    // An empty select part is the sign by which decomposeOriginalSQL knows that originalSQL has
    // yet to be split; leaving the old one would keep composing from the old query.
    originalSelectPart.clear();
    originalFromPart.clear();
    originalWherePart.clear();
    originalGroupByPart.clear();
    originalHavingPart.clear();
    originalUnionPart.clear();
    originalOrderByPart.clear();
    currentOrderByPart.clear();
    currentFilterWherePart.clear();
    currentQuickSearchWherePart.clear();
    orderSettings.reset();
    // While this is set, applyWhereAndOrder shows an unchanged quick filter error only once. It
    // has to be taken back on an exception too, hence the catch that rethrows.
    m_constructing = true;
    try {
        TAbstractBrowser::CreateCustom();
    } catch (...) {
        m_constructing = false;
        throw;
    }
    m_constructing = false;
    m_lastFastFilterError.clear();
    // The substring box and the field combo shape the WHERE condition only, so they are disabled
    // while the search merely moves to a row.
    const bool location = quickSearchType() == 1;
    RadioButtonQuickSearchTypeLocation->setChecked(location);
    RadioButtonQuickSearchTypeSelection->setChecked(!location);
    CB_QuickSearch_SelectAccordindToSubstring->setChecked(quickSearchSelectionAccordingSubstring());
    CB_QuickSearch_SelectAccordindToSubstring->setEnabled(!location);
    QuickSearchFieldCombo->setEnabled(!location);
    if (onlyOriginalOrder())
        A_OrderSetting->setEnabled(false);
    // An open without rows scrolls nowhere: an empty detail would go on
    // showing its previous count.
    if (mainDataSetIsDetail())
        m_afterOpenHandler = mainDataSet()->AfterOpen.add([this](TCustomADODataSet& ds) {
            if (ds.IsEmpty()) {
                countRecords();
                showRecordState();
            }
        });
    recoverFromFailedOpen();
}

// Finds out whether the open query runs a text other than the last one composed. If so, the named
// filter is reported and dropped and the SQL is composed again without it. Before the first
// successful composition there is nothing to compare with, so nothing is done.
void TAbstractClientServerBrowser::recoverFromFailedOpen()
{
    TADOQuery* q = mainQuery();
    if (!userCanReadTable || !q || !q->Active() || !m_composedOnce || q->SQL().Text() == m_lastComposedText)
        return;
    // The saved SQL knows nothing of the user's row restriction: the list
    // must not stay on it.
    const QString name = filter ? filter->GetActualFilter() : QString();
    if (!name.isEmpty()) {
        ErrorMsg(Format(QStringLiteral("Filtr: \"%s\" je zadán chybně. Filtr není aktivován!"), { name }));
        filter->SetActualFilter(QString());
    }
    currentFilterWherePart.clear();
    showCurrentFilterName(QString());
    checkFilterMenuItem(QString());
    // When even the SQL without the named filter is refused and a row restriction applies, the
    // list is closed: showing no rows is preferred to showing rows the user is restricted from.
    if (!applyWhereAndOrder() && !dataSetRestrictionFilter.isEmpty())
        q->Close();
    countRecords();
    showRecordState();
}

// Gives null both when there is no data set and when it is of another type; callers have to be
// ready for that or call checkQueryDataSet first.
TADOQuery* TAbstractClientServerBrowser::mainQuery() const
{
    return dynamic_cast<TADOQuery*>(mainDataSet());
}

void TAbstractClientServerBrowser::checkQueryDataSet()
{
    if (!mainQuery())
        throw Exception(Format(QStringLiteral("Ve třídě client/server browseru \"%s\" je nutno, aby přiřazený DataSet "
                                              "přes DataSource byl typu TADOQuery!"),
            { ClassName() }));
}

// ---------------------------------------------------------------- settings

int TAbstractClientServerBrowser::quickSearchType() const
{
    // 0 selects rows by adding a condition to the query, 1 moves to a matching row in the loaded
    // list. Without a stored value the search selects.
    return ccf->currentGetIntegerDefault(KeyQuickSearchType, 0);
}

void TAbstractClientServerBrowser::setQuickSearchType(int value)
{
    ccf->currentSetIntegerDefault(KeyQuickSearchType, value, 0);
}

bool TAbstractClientServerBrowser::quickSearchSelectionAccordingSubstring() const
{
    return ccf->currentGetBooleanDefault(KeySubstring, false);
}

void TAbstractClientServerBrowser::setQuickSearchSelectionAccordingSubstring(bool value)
{
    ccf->currentSetBooleanDefault(KeySubstring, value, false);
}

// An empty name means that all text fields are searched, which matches the first item of the field
// combo.
QString TAbstractClientServerBrowser::quickSearchFieldName() const
{
    return ccf->currentGetStringDefault(KeyFieldName, QString());
}

void TAbstractClientServerBrowser::setQuickSearchFieldName(const QString& value)
{
    ccf->currentSetStringDefault(KeyFieldName, value, QString());
}

// ---------------------------------------------------------------- composition

QString TAbstractClientServerBrowser::conjunctionOfWhereParts(const QStringList& parts)
{
    return ConcatenateWherePartsOfSQL(parts);
}

// Tells whether a condition can be joined with others without changing their meaning: quotes and
// block comments closed, parentheses balanced, no semicolon and no line comment. The depth may not
// drop below zero even for a moment: "a=1) or (b=2" has equal numbers of both parentheses, but its
// first ")" takes the depth to -1 and the answer is false.
bool TAbstractClientServerBrowser::isSelfContainedCondition(const QString& condition)
{
    const qsizetype n = condition.size();
    int depth = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = condition.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            qsizetype j = i + 1;
            for (;; ++j) {
                if (j >= n)
                    return false;
                if (condition.at(j) != close)
                    continue;
                // A doubled closing quote is a character of the text, not its end: in 'it''s' the
                // scan steps over the pair and stops at the last apostrophe. Square brackets are
                // not treated so and end at the first "]".
                if (close != QLatin1Char(']') && j + 1 < n && condition.at(j + 1) == close) {
                    ++j;
                    continue;
                }
                break;
            }
            // i is left on the closing character and the loop's own step moves past it.
            i = j;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && condition.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = condition.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                return false;
            i = end + 1;
            continue;
        }
        // A line comment would swallow whatever is joined behind it on the same line, so it is
        // refused wherever it stands outside quotes and block comments.
        if (c == QLatin1Char('-') && i + 1 < n && condition.at(i + 1) == QLatin1Char('-'))
            return false;
        if (c == QLatin1Char(';'))
            return false;
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && --depth < 0)
            return false;
    }
    return depth == 0;
}

// Splits originalSQL once; later calls return at once until CreateCustom clears the parts. The
// original parts are not changed by filters, so each composition starts from the same base.
void TAbstractClientServerBrowser::decomposeOriginalSQL()
{
    if (!originalSelectPart.isEmpty())
        return;
    DecomposeSQLSelectClause(originalSQL, originalSelectPart, originalFromPart, originalWherePart, originalGroupByPart,
        originalHavingPart, originalUnionPart, originalOrderByPart);
}

// The restriction in dataSetRestrictionFilter goes into the WHERE part of the first SELECT only,
// so the SELECTs behind UNION need one of their own. The text comes back unchanged when there is
// no union, no security object, an administrator, or no rights check for this browser.
QString TAbstractClientServerBrowser::restrictedUnionPart()
{
    if (originalUnionPart.isEmpty())
        return originalUnionPart;
    TAbstractDataModule* dm = MainDataModule();
    TSecurity* sec = dm ? dm->security.get() : nullptr;
    if (!sec || sec->admin || !checkDBRights())
        return originalUnionPart;
    // The rewrite restricts each SELECT from its own FROM part; "all" is
    // no part of a SELECT.
    QString text = originalUnionPart;
    QString prefix;
    if (text.startsWith(QLatin1String("all "), Qt::CaseInsensitive)) {
        // The four characters are kept as they were written and put back in front of the rewritten
        // text, so "ALL select ..." stays a UNION ALL.
        prefix = text.left(4);
        text = text.mid(4);
    }
    // Serves only to carry the text to the security object and back; it gets no connection here
    // and is not opened.
    TADOQuery scratch;
    scratch.SQL().setText(text);
    sec->setQuerySQLRestrictionFilter(scratch);
    return prefix + scratch.SQL().Text();
}

// Builds the complete SELECT into SQL, or throws without touching the query. On an exception
// m_userFastFilterFailed tells whether the user's quick filter was the cause. The ordering passed
// on is currentOrderByPart, not the one of the original SQL.
void TAbstractClientServerBrowser::composeSQL(QStringList& SQL)
{
    m_userFastFilterFailed = false;
    QString userPart;
    if (m_userFastFilterBlocked) {
        // A condition that no row meets: it stands in for a quick filter that cannot be used, so
        // the list opens empty.
        userPart = QStringLiteral("0=1");
    } else {
        try {
            userPart = getUserFastFilterWhere();
        } catch (...) {
            m_userFastFilterFailed = true;
            throw;
        }
    }
    // The user's quick filter must stay last in this list, because the check below recognises it
    // by its position.
    const QStringList parts = { originalWherePart, getStaticFilter(), dataSetRestrictionFilter, currentFilterWherePart,
        currentQuickSearchWherePart, userPart };
    // The parts are checked one by one, not joined: "(a=1" and "b=2)" would balance each other
    // once put together, yet neither is a condition by itself.
    for (int i = 0; i < parts.size(); ++i) {
        if (parts[i].trimmed().isEmpty() || isSelfContainedCondition(parts[i]))
            continue;
        if (i == parts.size() - 1)
            m_userFastFilterFailed = true;
        throw Exception(Format(
            QStringLiteral("Podmínka \"%s\" není samostatná podmínka: závorky, středník nebo komentář v ní nejsou "
                           "uzavřeny!"),
            { parts[i] }));
    }
    ComposeSQLSelectClause(SQL, originalSelectPart, originalFromPart, conjunctionOfWhereParts(parts),
        originalGroupByPart, originalHavingPart, restrictedUnionPart(), currentOrderByPart);
}

// Composes the SQL from the current parts and puts it into the query. It returns true when the
// query holds the new text, and also when the data set is no TADOQuery and there is nothing to do.
// On false the user has normally seen the reason already, and m_userFastFilterFailed tells the
// caller that its own filter or ordering was not to blame.
bool TAbstractClientServerBrowser::applyWhereAndOrder()
{
    TADOQuery* q = mainQuery();
    if (!q)
        return true;
    TWaitCursor hourglass;
    m_userFastFilterFailed = false;
    QStringList SQL;
    try {
        decomposeOriginalSQL();
        composeSQL(SQL);
    } catch (const std::exception& e) {
        if (!m_userFastFilterFailed) {
            ErrorMsg(SQLErrorText + QStringLiteral("\r\n\r\n") + ExceptionMessage(e));
            return false;
        }
        // A quick filter that cannot be used keeps the list as it was; a list
        // that has shown nothing yet opens empty rather than unfiltered.
        const QString message = ExceptionMessage(e);
        // SQL may be composed more than once while the browser is being created; the same message
        // is then shown only the first time. Later each failure is reported.
        if (!m_constructing || message != m_lastFastFilterError)
            ErrorMsg(message);
        if (m_constructing)
            m_lastFastFilterError = message;
        // Nothing has been composed yet, so there is no earlier list to keep. The SQL is composed
        // again with the quick filter replaced by 0=1, while the row restriction and the other
        // parts still apply.
        if (!m_composedOnce) {
            m_userFastFilterBlocked = true;
            try {
                SQL.clear();
                composeSQL(SQL);
                if (applySQL(SQL))
                    m_composedOnce = true;
            } catch (const std::exception&) {
                // The saved SQL stays; the error is shown.
            }
            m_userFastFilterBlocked = false;
        }
        // Set again because the second composeSQL above has reset it, and the callers read it to
        // decide whether to keep the chosen filter or ordering.
        m_userFastFilterFailed = true;
        return false;
    }
    const bool ok = applySQL(SQL);
    if (ok)
        m_composedOnce = true;
    return ok;
}

// Replaces the query's text and reopens it if it was open; a closed query only gets the text. If
// the new text fails, the previous one is put back, reopened where possible, and false is
// returned.
bool TAbstractClientServerBrowser::applySQL(const QStringList& SQL)
{
    TADOQuery* q = mainQuery();
    if (!q)
        return true;
    TWaitCursor hourglass;
    q->DisableControls();
    // Enables the controls again on every way out, including an early return or an exception, so
    // that each DisableControls has its counterpart.
    struct Enable {
        TADOQuery* q;
        ~Enable() { q->EnableControls(); }
    } enable { q };
    const QString previous = q->SQL().Text();
    const QString next = SQL.join(QLatin1Char('\n'));
    // An unchanged text needs no reopening; the loaded rows and the current position stay. It
    // still counts as composed, so the text is remembered.
    if (next == previous) {
        m_lastComposedText = previous;
        return true;
    }
    const bool wasOpen = q->Active();
    try {
        if (wasOpen)
            q->Close();
        q->SQL().setText(next);
        if (wasOpen)
            q->Open();
    } catch (const std::exception& e) {
        ErrorMsg(SQLErrorText + QStringLiteral("\r\n\r\n") + ExceptionMessage(e));
        if (q->Active())
            q->Close();
        q->SQL().setText(previous);
        if (wasOpen) {
            try {
                q->Open();
            } catch (const std::exception&) {
                // The previous SQL opened before; a list left closed is shown empty.
            }
        }
        return false;
    }
    // Read back from the query rather than taken from next, so that recoverFromFailedOpen compares
    // two texts in the same form.
    m_lastComposedText = q->SQL().Text();
    return true;
}

// ---------------------------------------------------------------- fields

void TAbstractClientServerBrowser::createDataSetFields()
{
    // Must pass before mainQuery is used below without a null check.
    checkQueryDataSet();
    TADOQuery* q = mainQuery();
    // With fields already present the base class needs no help, and the SQL is left alone.
    if (q->FieldCount() > 0) {
        TAbstractBrowser::createDataSetFields();
        return;
    }
    // Opening to learn the fields must fetch no rows.
    const QString kept = q->SQL().Text();
    QStringList lines = q->SQL().lines();
    AppendToWherePartOfSQLSelectClause(lines, QStringLiteral("0=1"));
    q->SQL().setText(lines.join(QLatin1Char('\n')));
    try {
        TAbstractBrowser::createDataSetFields();
    } catch (...) {
        // The saved text is put back into a closed query, so that a failure does not leave the 0=1
        // condition behind.
        if (q->Active())
            q->Close();
        q->SQL().setText(kept);
        throw;
    }
    // If the base class left the query open, it holds no rows because of 0=1; it is opened again
    // with the real text to load them.
    const bool wasActive = q->Active();
    if (wasActive)
        q->Close();
    q->SQL().setText(kept);
    if (wasActive)
        q->Open();
}

// ---------------------------------------------------------------- ordering

void TAbstractClientServerBrowser::createOrderSettings()
{
    if (orderSettings)
        return;
    checkQueryDataSet();
    // Has to be asked before NeedChildContainer, since afterwards the node is there in either
    // case. Only a new node is marked as unsorted; an existing one keeps its state.
    const bool existed = ChildContainer(ccf, QStringLiteral("OrderSettings")) != nullptr;
    TGConfigurationContainer* node = NeedChildContainer(ccf, QStringLiteral("OrderSettings"));
    if (!existed)
        node->SetisUnSortedContainer(true);
    orderSettings = std::make_unique<TOrderAndGroupingSettings>(node, mainDataSet());
}

// Rebuilds the menu from the stored settings, creating the settings object on first use. When only
// the original order is allowed the menu stays empty.
void TAbstractClientServerBrowser::fillOrderMenu()
{
    TWaitCursor hourglass;
    PopupMenuOrderSetting->clear();
    if (onlyOriginalOrder())
        return;
    createOrderSettings();
    QStringList names;
    orderSettings->getListOfSettings(names);
    const QString current = orderSettings->getCurrentSetting();
    for (const QString& name : names) {
        // Doubled ampersands keep Qt from turning the next letter into a shortcut; the true name
        // is stored in the item's data, where menuCaption finds it.
        QAction* item = PopupMenuOrderSetting->addAction(QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")));
        item->setData(name);
        item->setCheckable(true);
        // The label is filled only after a setting has been applied, so a setting that is chosen
        // but not in effect gets no mark.
        item->setChecked(name == current && !LabelOrderSetting->text().isEmpty());
        connect(item, &QAction::triggered, this, [this, item] { orderMenuClick(item); });
    }
}

void TAbstractClientServerBrowser::orderMenuClick(QAction* item)
{
    if (!orderSettings || !item)
        return;
    orderSettings->setCurrentSetting(menuCaption(item));
    // The menu is not refilled here: clearing it would delete the item whose signal is still being
    // handled.
    activateCurrentOrderSetting();
}

void TAbstractClientServerBrowser::editOrderSettings()
{
    if (!orderSettings)
        return;
    orderSettings->ExecuteOrderSettingsEditor(false, this);
    // The editor may have added, renamed or removed settings, so the menu must be rebuilt before
    // activation marks an item in it.
    fillOrderMenu();
    activateCurrentOrderSetting();
}

// Marks the item of that name and takes the mark off the others; an empty name leaves nothing
// marked.
void TAbstractClientServerBrowser::checkOrderMenuItem(const QString& name)
{
    for (QAction* a : PopupMenuOrderSetting->actions()) {
        a->setCheckable(true);
        a->setChecked(!name.isEmpty() && menuCaption(a) == name);
    }
}

// Puts the chosen order setting into effect. With no setting chosen the label is cleared and the
// query keeps its ordering. A setting that fails is deselected, unless the quick filter caused the
// failure; in both cases the former order part is restored.
void TAbstractClientServerBrowser::activateCurrentOrderSetting()
{
    if (onlyOriginalOrder()) {
        // Here only the searched field and the column mark are derived from the original ORDER BY;
        // the query is not composed again.
        currentOrderByPart = GetOrderByPartOfSQLSelectClause(originalSQL);
        findSearchedField();
        lastClickedTitleOfColumn = nullptr;
        return;
    }
    if (!orderSettings) {
        lastClickedTitleOfColumn = nullptr;
        return;
    }
    LabelOrderSetting->clear();
    // A list refused by isValidOrderFieldsList never reaches applyWhereAndOrder, which resets this
    // flag. A value left from an earlier call would then send the failure into the wrong branch.
    m_userFastFilterFailed = false;
    const QString remembered = currentOrderByPart;
    const QString name = orderSettings->getCurrentSetting();
    if (!name.isEmpty()) {
        TWaitCursor hourglass;
        QString list;
        orderSettings->loadOrderSettingFromCCF(name, list);
        // A stored list goes into the query's text: only the dataset's
        // fields may stand in it.
        bool ok = orderSettings->isValidOrderFieldsList(list);
        if (ok) {
            // Assigned before the call because composeSQL reads the ordering from this member.
            currentOrderByPart = list;
            ok = applyWhereAndOrder();
        }
        if (ok) {
            markOrderedColumn(firstOrderField(list));
            LabelOrderSetting->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(name.toHtmlEscaped()));
            PanelSelectedFilter->setVisible(true);
            checkOrderMenuItem(name);
            if (columnSettings)
                columnSettings->changeKeyColumnsReadOnlyStatusAccordingToDataSetState();
        } else if (m_userFastFilterFailed) {
            // The quick filter's error is shown; the setting stays chosen.
            currentOrderByPart = remembered;
        } else {
            ErrorMsg(Format(QStringLiteral("Nastavení řazení: \"%s\" nelze aktivovat!"), { name }));
            orderSettings->setCurrentSetting(QString());
            currentOrderByPart = remembered;
            checkOrderMenuItem(QString());
        }
    }
    lastClickedTitleOfColumn = nullptr;
}

// Answers a click on a column title. If the current setting already starts with that column, its
// opposite is activated; otherwise an existing setting starting with the column is used, and only
// when there is none is a new one made and named after the title. Where just the original order is
// allowed, the click opens the record for editing instead.
void TAbstractClientServerBrowser::orderByColumn(TColumn* column)
{
    if (onlyOriginalOrder()) {
        A_EditRecord->trigger();
        return;
    }
    if (!orderSettings || !column)
        return;
    TField* field = column->Field();
    if (!field)
        return;
    const TFieldKind kind = field->FieldKind();
    if (kind != fkData && kind != fkLookup && kind != fkInternalCalc)
        return;
    const TFieldType type = field->DataType();
    // Blob and binary columns are not offered for ordering.
    if (IsBlobType(type) || type == ftBytes || type == ftVarBytes)
        return;
    QString expression;
    if (kind == fkLookup) {
        const QString name = field->FieldName();
        // At least one character must stand before the suffix, hence 10 as the shortest length.
        if (name.size() < 10 || !name.endsWith(LookOrdSuffix, Qt::CaseInsensitive))
            return;
        // For example CITY_LOOK_ORD sorts by CITY, or by that field's Origin, say C.CITY, when it
        // is set.
        const QString standsFor = name.left(name.size() - LookOrdSuffix.size());
        TField* target = mainDataSet()->FindField(standsFor);
        expression = target && !target->Origin.trimmed().isEmpty() ? target->Origin.trimmed() : standsFor;
    } else {
        expression = field->Origin.trimmed().isEmpty() ? field->FieldName() : field->Origin.trimmed();
    }
    const QString current = orderSettings->getCurrentSetting();
    if (!current.isEmpty()) {
        QString list;
        orderSettings->loadOrderSettingFromCCF(current, list);
        // With a current list "NAME DESC, ID" and a click on NAME the first item matches, so the
        // direction is to be turned. If no opposite setting exists, the ordering stays as it is.
        if (firstOrderField(list).compare(expression, Qt::CaseInsensitive) == 0) {
            const QString opposite = orderSettings->findOpositeOrderSetting(current);
            if (!opposite.isEmpty()) {
                orderSettings->setCurrentSetting(opposite);
                fillOrderMenu();
                activateCurrentOrderSetting();
            }
            return;
        }
    }
    const QString found = orderSettings->findOrderSettingByFirstOrderField(expression);
    if (!found.isEmpty()) {
        orderSettings->setCurrentSetting(found);
        // The menu already contains this setting, so unlike below it need not be refilled before
        // activation marks the item.
        activateCurrentOrderSetting();
        return;
    }
    QString name = column->TitleCaption();
    orderSettings->createNewSetting(name);
    // The new list holds the expression without a direction, which SQL takes as ascending.
    orderSettings->storeOrderSettingToCCF(name, expression);
    orderSettings->setCurrentSetting(name);
    fillOrderMenu();
    activateCurrentOrderSetting();
}

// Finds the field that a quick search without a chosen column works on: the first one of the
// ordering. The list may name it by its origin, such as T.NAME, while Locate and FindField need
// the field name; if no field has that origin, the text from the list is kept.
void TAbstractClientServerBrowser::findSearchedField()
{
    nameOfSearchedField = firstOrderField(currentOrderByPart);
    if (TCustomADODataSet* ds = mainDataSet(); ds && !nameOfSearchedField.isEmpty())
        if (TField* f = FindFieldByOrigin(*ds, nameOfSearchedField))
            nameOfSearchedField = f->FieldName();
    markOrderedColumn(nameOfSearchedField);
}

// ---------------------------------------------------------------- filters

QString TAbstractClientServerBrowser::getUserFastFilterWhere()
{
    // Errors are left to the callers: composeSQL notes that this filter failed and passes the
    // exception on, while reportFilter goes on without it.
    if (!userFilterSettings)
        return {};
    TCustomADODataSet* ds = mainDataSet();
    return userFilterSettings->GetActualSQLFilter(ds ? ds->Connection() : nullptr);
}

void TAbstractClientServerBrowser::checkFilterMenuItem(const QString& name)
{
    for (QAction* a : PopupMenuFilterSetting->actions()) {
        if (a->isSeparator())
            continue;
        const QString caption = menuCaption(a);
        const bool mark = !name.isEmpty() && caption == name && caption != NoFilterCaption;
        // Items become checkable only when first marked, so entries that are plain commands do not
        // get a check box. Those already checkable lose the mark when another name is active.
        if (mark)
            a->setCheckable(true);
        if (a->isCheckable())
            a->setChecked(mark);
    }
}

// Puts the named filter into effect and closes the quick search. If the filter fails, its former
// condition returns and no filter stays chosen; if the user's quick filter was the cause, the
// named filter remains chosen.
void TAbstractClientServerBrowser::activateCurrentFilter()
{
    TAbstractBrowser::activateCurrentFilter();
    const QString remembered = currentFilterWherePart;
    if (QuickSearchPanel->isVisible()) {
        // The text has to go first, because hideQuickSearch leaves the panel open in selection
        // mode while there is text in it.
        QuickSearchEdit->clear();
        currentQuickSearchWherePart.clear();
        hideQuickSearch();
    }
    // Without named filters the rest of the conditions still apply: the
    // user's quick filters come here too.
    const QString name = filter ? filter->GetActualFilter() : QString();
    // When GetQueryFilter throws, applyWhereAndOrder is not called and would not reset the flag;
    // an old value would blame the quick filter for the named filter's error.
    m_userFastFilterFailed = false;
    bool ok = true;
    if (!name.isEmpty()) {
        TGContainerPtr parameters = TGConfigurationContainer::Create();
        setSQLFilterParameters(parameters.get());
        try {
            currentFilterWherePart = filter->GetQueryFilter(name, parameters.get());
        } catch (const std::exception& e) {
            ErrorMsg(ExceptionMessage(e));
            ok = false;
        }
    } else {
        showCurrentFilterName(QString());
        currentFilterWherePart.clear();
    }
    if (ok)
        ok = applyWhereAndOrder();
    if (!ok && m_userFastFilterFailed) {
        // The quick filter's error is shown; the named filter stays chosen.
        currentFilterWherePart = remembered;
        showCurrentFilterName(name);
        checkFilterMenuItem(name);
        return;
    }
    if (!ok) {
        ErrorMsg(Format(QStringLiteral("Filtr: \"%s\" je zadán chybně. Filtr není aktivován!"), { name }));
        currentFilterWherePart = remembered;
        if (filter)
            filter->SetActualFilter(QString());
        showCurrentFilterName(QString());
        checkFilterMenuItem(QString());
        return;
    }
    showCurrentFilterName(name);
    checkFilterMenuItem(name);
    countRecords();
    showRecordState();
}

// ---------------------------------------------------------------- quick search

void TAbstractClientServerBrowser::startQuickSearch()
{
    TAbstractBrowser::startQuickSearch();
    // Filled anew at each start of a search, so the choice follows the grid's present columns.
    fillQuickSearchFields();
}

// Offers the grid columns that are real data fields, since calculated and lookup ones are no
// columns that a WHERE part could name. The first item has empty data and stands for all text
// fields; it is also selected when the remembered field is no longer among the columns.
void TAbstractClientServerBrowser::fillQuickSearchFields()
{
    QuickSearchFieldCombo->clear();
    QuickSearchFieldCombo->addItem(QStringLiteral("(všechna textová pole)"), QString());
    const QString chosen = quickSearchFieldName();
    int selected = 0;
    TDBGridColumns& columns = DBGrid->Columns();
    for (int i = 0; i < columns.Count(); ++i) {
        TField* f = columns[i]->Field();
        if (!f || f->FieldKind() != fkData)
            continue;
        QuickSearchFieldCombo->addItem(f->DisplayLabel(), f->FieldName());
        if (!chosen.isEmpty() && f->FieldName().compare(chosen, Qt::CaseInsensitive) == 0)
            selected = QuickSearchFieldCombo->count() - 1;
    }
    QuickSearchFieldCombo->setCurrentIndex(selected);
    QuickSearchFieldCombo->setEnabled(quickSearchType() != 1);
}

// Turns the typed text into a condition for one field, according to its type. A missing field or
// an empty text gives an empty condition. Text that is no number throws an exception with a
// message, while text that is no date or time throws EAbort, which runQuickSearch passes over in
// silence, as the user may still be typing.
void TAbstractClientServerBrowser::getQuickSearchCondition(TField* field, QString& condition)
{
    condition.clear();
    if (!field)
        return;
    const QString origin = field->Origin.trimmed();
    if (origin.contains(QLatin1Char('"'))) {
        TCustomADODataSet* ds = mainDataSet();
        throw Exception(Format(QStringLiteral("Pole se jménem: \"%s\" v DateSetu : \"%s\" má chybně nastavenou "
                                              "vlastnost origin, Hodnota této vlastnosti nesmí obsahovat uvozovky!"),
            { nameOfSearchedField, ds ? ds->Name : QString() }));
    }
    // The origin comes first because it can name the table as well, which a query over several
    // tables may need.
    const QString X = origin.isEmpty() ? field->FieldName() : origin;
    const QString T = QuickSearchEdit->text();
    if (T.isEmpty())
        return;
    const TFieldType type = field->DataType();
    const TConnectedDatabaseType engine = engineOf(mainQuery());
    if (isQuickSearchTextType(type)) {
        const bool substring = quickSearchSelectionAccordingSubstring();
        auto pattern = [&](const QString& t) {
            return stringLiteral(substring ? QLatin1Char('%') + t + QLatin1Char('%') : t + QLatin1Char('%'));
        };
        // Four spellings are tried so that a LIKE that tells case apart still finds the usual
        // ones: for "bRNO" they are bRNO, BRNO, brno and Brno. Each is followed by %, and in
        // substring mode also preceded by it.
        const QString capital = T.left(1).toUpper() + T.mid(1).toLower();
        QStringList likes;
        for (const QString& t : { T, T.toUpper(), T.toLower(), capital })
            likes << QStringLiteral("(%1 LIKE %2)").arg(X, pattern(t));
        // The outer parentheses hold the alternatives together; without them an AND joined behind
        // would bind to the last one only.
        condition = QLatin1Char('(') + likes.join(QStringLiteral(" OR ")) + QLatin1Char(')');
        return;
    }
    if (isQuickSearchIntegerType(type)) {
        qint64 n = 0;
        if (!TryStrToInt64(T.trimmed(), n))
            throw Exception(QStringLiteral("Špatně zadané číslo!"));
        // The parsed number is written, not the typed text, so nothing but digits and a sign gets
        // into the SQL.
        condition = QStringLiteral("(%1 = %2)").arg(X, QString::number(n));
        return;
    }
    if (IsFloatType(type)) {
        double v = 0;
        if (!TryStrToFloat(T, v))
            throw Exception(QStringLiteral("Špatně zadané číslo!"));
        // The text is read by the user's regional settings, but SQL wants a decimal point and no
        // thousand separators: 1,5 typed with a decimal comma is written as 1.5.
        TFormatSettings sql = FormatSettings();
        sql.DecimalSeparator = QLatin1Char('.');
        sql.ThousandSeparator = QChar();
        condition = QStringLiteral("(%1 = %2)").arg(X, FloatToStr(v, sql));
        return;
    }
    switch (type) {
    case ftDate: {
        TDateTime d = 0;
        if (!TryStrToDate(T, d))
            throw EAbort(QString());
        condition = QStringLiteral("(%1 = %2)").arg(X, DB_DateToSQLConst(engine, false, d));
        return;
    }
    case ftDateTime:
    case ftTimeStamp: {
        TDateTime d = 0;
        // A date alone is tried first and means the whole day, from its midnight up to but not
        // including the next one. A row of 23:59:59 matches and one of 0:00 on the following day
        // does not.
        if (TryStrToDate(T, d)) {
            // A value below 1 has no real date in it: 0.5 is just noon on day 0.
            if (d < 1)
                throw EAbort(QString());
            condition = QStringLiteral("((%1 >= %2) and (%1 < %3))")
                            .arg(X, DB_DateToSQLConst(engine, false, d), DB_DateToSQLConst(engine, false, d + 1));
            return;
        }
        // With a time given, only rows of exactly that moment match.
        if (!TryStrToDateTime(T, d) || d < 1)
            throw EAbort(QString());
        condition = QStringLiteral("(%1 = %2)").arg(X, DB_DateTimeToSQLConst(engine, false, d));
        return;
    }
    case ftTime: {
        // Only the time of day is compared; a day number left by the parsing is cut off, so 3.25
        // becomes 0.25, which is 6:00.
        TDateTime t = 0;
        if (!TryStrToTime(T, t))
            throw EAbort(QString());
        // Stored times carry day 0 where the engine has no time type of its own.
        const QString literal = engine == cdtFirebird ? stringLiteral(TimeOf(t).toString(QStringLiteral("HH:mm:ss")))
                                                      : DB_DateTimeToSQLConst(engine, false, t - std::floor(t));
        condition = QStringLiteral("(%1 = %2)").arg(X, literal);
        return;
    }
    default:
        // Other types are compared with the typed text as a quoted literal, leaving the conversion
        // to the database.
        condition = QStringLiteral("(%1 = %2)").arg(X, stringLiteral(T));
        return;
    }
}

// Joins the conditions of the text columns in the grid by OR. Columns of other types are skipped,
// so a word typed here does not fail for being no number or date. Without text columns or without
// a typed text the result is empty and the list is not narrowed.
void TAbstractClientServerBrowser::getAllTextFieldsCondition(QString& condition)
{
    condition.clear();
    QStringList parts;
    TDBGridColumns& columns = DBGrid->Columns();
    for (int i = 0; i < columns.Count(); ++i) {
        TField* f = columns[i]->Field();
        if (!f || f->FieldKind() != fkData || !isQuickSearchTextType(f->DataType()))
            continue;
        QString one;
        getQuickSearchCondition(f, one);
        if (!one.isEmpty())
            parts << QLatin1Char('(') + one + QLatin1Char(')');
    }
    if (!parts.isEmpty())
        condition = QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

// While the field combo is visible its choice decides; otherwise the field of the ordering is
// searched. A field that is not in the data set yields an empty condition, which narrows nothing.
void TAbstractClientServerBrowser::composeQuickSearchCondition()
{
    QString condition;
    TCustomADODataSet* ds = mainDataSet();
    if (QuickSearchFieldCombo->isVisible()) {
        const int index = QuickSearchFieldCombo->currentIndex();
        const QString fieldName = index > 0 ? QuickSearchFieldCombo->itemData(index).toString() : QString();
        if (fieldName.isEmpty())
            getAllTextFieldsCondition(condition);
        else if (TField* f = ds ? ds->FindField(fieldName) : nullptr)
            getQuickSearchCondition(f, condition);
    } else if (!nameOfSearchedField.isEmpty()) {
        if (TField* f = ds ? ds->FindField(nameOfSearchedField) : nullptr)
            getQuickSearchCondition(f, condition);
    }
    // Written only at the end, so an exception from the steps above leaves the former condition in
    // place.
    currentQuickSearchWherePart = condition;
}

// Carries out the quick search. In mode 1 it only moves within the loaded rows: to the first one
// for an empty text, otherwise to one whose searched field begins with the text, ignoring case. In
// selection mode it rebuilds the condition and runs the query again.
void TAbstractClientServerBrowser::runQuickSearch()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds)
        return;
    if (quickSearchType() == 1) {
        if (!ds->Active())
            return;
        const QString text = QuickSearchEdit->text();
        if (text.isEmpty())
            ds->First();
        else if (!nameOfSearchedField.isEmpty())
            ds->Locate(nameOfSearchedField, text, loPartialKey | loCaseInsensitive);
        return;
    }
    const QString previous = currentQuickSearchWherePart;
    try {
        composeQuickSearchCondition();
    } catch (const EAbort&) {
        // An unfinished date ends here without a message, and the list keeps the selection it had.
        currentQuickSearchWherePart = previous;
        return;
    } catch (const std::exception& e) {
        currentQuickSearchWherePart = previous;
        ErrorMsg(ExceptionMessage(e));
        return;
    }
    if (applyWhereAndOrder()) {
        countRecords();
        showRecordState();
    } else {
        ErrorMsg(QStringLiteral("Nelze vyhledat!"));
        QuickSearchEdit->clear();
        // The refused condition must not stay, or the next change of filter or ordering would
        // compose it into the SQL again.
        currentQuickSearchWherePart.clear();
    }
}

// In location mode the panel can be hidden at any time. In selection mode it stays while it
// contains text, because that text still narrows the list and the user has to see why.
void TAbstractClientServerBrowser::hideQuickSearch()
{
    if (quickSearchType() == 1) {
        QuickSearchTimer->stop();
        QuickSearchPanel->setVisible(false);
        return;
    }
    if (!QuickSearchEdit->text().isEmpty())
        return;
    currentQuickSearchWherePart.clear();
    // A running timer means that the last change of the text has not been searched for yet. The
    // search is done at once with the empty text; otherwise the old selection would stay in the
    // query after the panel is gone.
    if (QuickSearchTimer->isActive()) {
        QuickSearchTimer->stop();
        runQuickSearch();
    }
    QuickSearchPanel->setVisible(false);
}

void TAbstractClientServerBrowser::focusQuickSearchEdit()
{
    if (QuickSearchEdit->isVisible())
        QuickSearchEdit->setFocus();
}

void TAbstractClientServerBrowser::QuickSearchFieldComboClick()
{
    // The search reads the field straight from the combo, so it does not matter that the choice is
    // stored only afterwards.
    runQuickSearch();
    const int index = QuickSearchFieldCombo->currentIndex();
    setQuickSearchFieldName(index > 0 ? QuickSearchFieldCombo->itemData(index).toString() : QString());
}

// Empties the text first, since otherwise hideQuickSearch would refuse to close in selection mode.
// The query must then run without the condition; if hideQuickSearch has already done that,
// applySQL finds the same text and does not open it again.
void TAbstractClientServerBrowser::DisableQuickSearch()
{
    QuickSearchEdit->clear();
    if (quickSearchType() == 1) {
        hideQuickSearch();
        return;
    }
    hideQuickSearch();
    runQuickSearch();
}

void TAbstractClientServerBrowser::RadioButtonQuickSearchTypeSelectionClick()
{
    focusQuickSearchEdit();
    // Stored before the search is started, because runQuickSearch reads the mode from the settings
    // and not from the radio button.
    setQuickSearchType(0);
    CB_QuickSearch_SelectAccordindToSubstring->setEnabled(true);
    QuickSearchFieldCombo->setEnabled(true);
    QuickSearchTimerTimer();
}

void TAbstractClientServerBrowser::RadioButtonQuickSearchTypeLocationClick()
{
    focusQuickSearchEdit();
    CB_QuickSearch_SelectAccordindToSubstring->setEnabled(false);
    QuickSearchFieldCombo->setEnabled(false);
    if (!QuickSearchEdit->text().isEmpty()) {
        // Still in selection mode: the search with an empty text removes the selection.
        QuickSearchEdit->clear();
        QuickSearchTimerTimer();
    }
    // Comes last: in mode 1 runQuickSearch would only move in the list, and the old condition
    // would stay in the query.
    setQuickSearchType(1);
}

void TAbstractClientServerBrowser::CB_QuickSearch_SelectAccordindToSubstringClick()
{
    // Has to be stored before the search, as getQuickSearchCondition asks the setting and not the
    // check box.
    setQuickSearchSelectionAccordingSubstring(CB_QuickSearch_SelectAccordindToSubstring->isChecked());
    focusQuickSearchEdit();
    if (!QuickSearchEdit->text().isEmpty())
        QuickSearchTimerTimer();
}

// ---------------------------------------------------------------- reports and scrolling

QString TAbstractClientServerBrowser::reportFilter()
{
    // Collects the conditions added to the list for use in reports; the WHERE part of the original
    // SQL is not among them. Unlike in composeSQL, a part that is not self-contained is left out
    // instead of raising an error, so a report can still be made.
    QString user;
    try {
        user = getUserFastFilterWhere();
    } catch (const std::exception&) {
        // The list itself runs without it.
    }
    QStringList parts;
    for (const QString& part :
        { getStaticFilter(), dataSetRestrictionFilter, currentFilterWherePart, currentQuickSearchWherePart, user })
        if (!part.trimmed().isEmpty() && isSelfContainedCondition(part))
            parts << part;
    return conjunctionOfWhereParts(parts);
}

void TAbstractClientServerBrowser::addReportVariables(TGConfigurationContainer* repVar)
{
    TAbstractBrowser::addReportVariables(repVar);
    if (!repVar)
        return;
    // The report reads the list's conditions and its ordering under these two names.
    repVar->currentSetString(QStringLiteral("FILTER"), reportFilter(), true);
    repVar->currentSetString(QStringLiteral("ORDERING"), currentOrderByPart, true);
}

void TAbstractClientServerBrowser::afterScrollAction()
{
    TAbstractBrowser::afterScrollAction();
    // The rows of a detail list change along with its master, so the count is taken again here. An
    // open without rows is covered by the AfterOpen handler added in CreateCustom.
    if (mainDataSetIsDetail()) {
        countRecords();
        showRecordState();
    }
}
