/*
 * Keeps the permitted access groups of a user or group as one ";"-separated text inside the
 * database rights, and shows them as two complementary lists. The text functions split, extend and
 * shorten that text and turn it into SQL conditions on Kod. The page reads and writes the text in
 * the rights tree held by the editor's database page, while the shift form asks the editor for its
 * filters and hands moved codes back to it. The rights of the current row have to be loaded before
 * the filters are worked out, since both conditions come from the text.
 */
#include "admin/AccessGroupRights.h"

#include "admin/DBRightsPages.h"
#include "admin/DatabaseRightsEditorForm.h"
#include "database/DBPlatform.h"
#include "foundation/ConfigurationContainer.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QAction>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString GroupTable = QStringLiteral("PristupovaSkupinaOsob");
const QString CodeColumn = QStringLiteral("Kod");
const QString Restriction = QStringLiteral("__RESTRICTION__");

// Codes go into the condition only through literal, which does the quoting for the connected
// engine; nothing is escaped here.
QString quotedCodes(const QStringList& codes, const std::function<QString(const QString&)>& literal)
{
    QStringList quoted;
    for (const QString& code : codes)
        quoted << literal(code);
    return quoted.join(QLatin1Char(','));
}

} // namespace

QStringList AccessGroupCodes(const QString& text)
{
    return text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// A separator is added only where one is missing: "A;B" with "C" gives "A;B;C", and "A;" with "C"
// gives "A;C". A code that is already in the text is appended again, as no check is made here.
QString AccessGroupTextWithCode(const QString& text, const QString& code)
{
    if (code.isEmpty())
        return text;
    QString result = text;
    if (!result.isEmpty() && !result.endsWith(QLatin1Char(';')))
        result += QLatin1Char(';');
    return result + code;
}

// Whole words are compared, so removing "A" leaves "AB" alone, and only the first match goes. The
// text is rebuilt from its words, which also drops empty ones: "A;;B;C" without "B" becomes "A;C".
// Removing the last code gives an empty text.
QString AccessGroupTextWithoutCode(const QString& text, const QString& code)
{
    QStringList codes = AccessGroupCodes(text);
    const qsizetype at = codes.indexOf(code);
    if (at < 0)
        return text;
    codes.removeAt(at);
    return codes.join(QLatin1Char(';'));
}

QString AvailableAccessGroupsFilter(const QString& text, const std::function<QString(const QString&)>& literal)
{
    const QStringList codes = AccessGroupCodes(text);
    // An empty list would produce "IN ()", which is not valid SQL, so no condition is returned and
    // every group stays available.
    if (codes.isEmpty())
        return {};
    return QStringLiteral("NOT (Kod IN (") + quotedCodes(codes, literal) + QStringLiteral("))");
}

QString AssignedAccessGroupsFilter(const QString& text, const std::function<QString(const QString&)>& literal)
{
    const QStringList codes = AccessGroupCodes(text);
    // No codes must mean no rows on this side; an empty filter would show every group as
    // permitted.
    if (codes.isEmpty())
        return QStringLiteral("(0=1)");
    return QStringLiteral("Kod IN (") + quotedCodes(codes, literal) + QStringLiteral(")");
}

IAccessGroupRightsEditor::~IAccessGroupRightsEditor() = default;

// ---------------------------------------------------------------- shift form

TAccessGroupsShiftForm::TAccessGroupsShiftForm(
    QWidget* AOwner, TGConfigurationContainer* _ccf, TDataSource* AMasterDataSource)
    : TAbstractShiftForm(AOwner, _ccf, AMasterDataSource)
    , m_editor(dynamic_cast<IAccessGroupRightsEditor*>(AOwner))
{
    // m_editor is null when the owner does not implement the interface; the filters and moves
    // below check for that.
    P_Nevybrane->setText(QStringLiteral("Dostupné přístupové skupiny"));
    P_Vybrane->setText(QStringLiteral("Povolené přístupové skupiny"));
    TAbstractDataModule* dm = MainDataModule();
    // The loop goes over the addresses of the members, so that it can both fill them and tell by
    // address which name the query gets.
    for (TADOQuery** q : { &Q_Available, &Q_Assigned }) {
        *q = createDataSet<TADOQuery>(q == &Q_Available ? QStringLiteral("Q_Available") : QStringLiteral("Q_Assigned"));
        // Without a data module the queries exist but have neither connection nor SQL text.
        if (!dm)
            continue;
        (*q)->setConnection(dm->Connection.get());
        (*q)->SQL().setText(QStringLiteral("select * from PristupovaSkupinaOsob"));
        dm->createPersistentFields(**q, false);
    }
    // Both queries select the same whole table; what separates the two sides is their static
    // filters.
    LeftDataSource->setDataSet(Q_Available);
    RightDataSource->setDataSet(Q_Assigned);
}

TAccessGroupsShiftForm::~TAccessGroupsShiftForm()
{
    for (TADOQuery* q : { Q_Available, Q_Assigned })
        if (q)
            q->Close();
}

// Disabling keeps a shortcut from starting the action, and hiding takes it out of menus and
// toolbars.
void TAccessGroupsShiftForm::hideRecordActions(TAbstractNestedShiftBrowser* browser)
{
    for (QAction* a : { browser->A_NewRecord, browser->A_NewRecordFromCopy, browser->A_EditRecord,
             browser->A_DeleteRecord, browser->A_FilterSetting }) {
        a->setEnabled(false);
        a->setVisible(false);
    }
}

TAbstractNestedShiftBrowser* TAccessGroupsShiftForm::createLeftBrowser()
{
    TAbstractNestedShiftBrowser* browser = TAbstractShiftForm::createLeftBrowser();
    hideRecordActions(browser);
    return browser;
}

TAbstractNestedShiftBrowser* TAccessGroupsShiftForm::createRightBrowser()
{
    TAbstractNestedShiftBrowser* browser = TAbstractShiftForm::createRightBrowser();
    hideRecordActions(browser);
    return browser;
}

void TAccessGroupsShiftForm::getLeftStaticFilter(QString& filter)
{
    // Without an editor both sides act as for an empty restriction: everything on the left,
    // nothing on the right.
    filter = m_editor ? m_editor->getAvailableAccessGroupsFilter() : QString();
}

void TAccessGroupsShiftForm::getRightStaticFilter(QString& filter)
{
    filter = m_editor ? m_editor->getAssignedAccessGroupsFilter() : QStringLiteral("(0=1)");
}

// The code of the browser's current record, or an empty text when there is no browser, no open
// data set or no record. Surrounding blanks are trimmed so that they do not get into the
// restriction text.
QString TAccessGroupsShiftForm::codeOf(TAbstractNestedShiftBrowser* browser) const
{
    TCustomADODataSet* d = browser ? browser->mainDataSet() : nullptr;
    if (!d || !d->Active() || d->IsEmpty())
        return {};
    return d->FieldByName(CodeColumn).AsString().trimmed();
}

// The base move is not called: only the editor's text changes, by the one current record.
void TAccessGroupsShiftForm::moveRecordRight()
{
    if (m_editor)
        m_editor->AddAccesGroup(codeOf(LeftBrowser));
}

void TAccessGroupsShiftForm::moveRecordLeft()
{
    if (m_editor)
        m_editor->RemoveAccesGroup(codeOf(RightBrowser));
}

// The conditions depend on the restriction text, which a move may have changed, so they are
// applied before the base class refreshes the data.
void TAccessGroupsShiftForm::RefreshDataSets()
{
    ApplyLeftStaticFilter();
    ApplyRightStaticFilter();
    TAbstractShiftForm::RefreshDataSets();
}

bool TAccessGroupsShiftForm::canMoveRecords(bool, bool)
{
    return !m_readOnly;
}

void TAccessGroupsShiftForm::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    for (QAction* a : { A_MoveLeft, A_MoveRight, A_MoveAllLeft, A_MoveAllRight })
        a->setEnabled(!readOnly);
    for (QToolButton* b : { B_MoveLeft, B_MoveRight, B_MoveAllLeft, B_MoveAllRight })
        b->setEnabled(!readOnly);
}

// ---------------------------------------------------------------- the page

TAccessGroupsPage::TAccessGroupsPage(
    TDatabaseRightsEditorForm* editor, TGConfigurationContainer* editorSettings, const TShiftFormClass& shiftFormClass)
    : m_editor(editor)
    , m_settings(editorSettings)
    , m_shiftFormClass(shiftFormClass)
{
    // Without the editor's settings the shift form keeps its own for the
    // editor's lifetime.
    if (!m_settings) {
        // m_settings is a plain pointer in either case; m_ownSettings owns only a container
        // created here.
        m_ownSettings = TGConfigurationContainer::Create();
        m_settings = m_ownSettings.get();
    }
    P_PristupoveSkupiny = new QWidget(editor->PageControl);
    P_PristupoveSkupiny->setObjectName(QStringLiteral("P_PristupoveSkupiny"));
    auto* layout = new QVBoxLayout(P_PristupoveSkupiny);
    layout->setContentsMargins(0, 0, 0, 0);
    // The index stays right only as long as no tab is inserted or removed before this one.
    pageIndex = editor->PageControl->addTab(P_PristupoveSkupiny, QStringLiteral("Přístupové skupiny"));

    // They carry the hints of the moves, which the shift form makes.
    A_AddAccessGroup = new QAction(editor);
    A_AddAccessGroup->setObjectName(QStringLiteral("A_AddAccessGroup"));
    A_AddAccessGroup->setStatusTip(QStringLiteral("Přidat zvolené přístupové skupiny do seznamu povolených skupin."));
    A_AddAccessGroup->setToolTip(A_AddAccessGroup->statusTip());
    A_RemoveAccessGroup = new QAction(editor);
    A_RemoveAccessGroup->setObjectName(QStringLiteral("A_RemoveAccessGroup"));
    A_RemoveAccessGroup->setStatusTip(
        QStringLiteral("Zrušit vybrané přístupové skupiny ze seznamu povolených skupin."));
    A_RemoveAccessGroup->setToolTip(A_RemoveAccessGroup->statusTip());
}

// No pointer to the form is kept. It is looked up under the page each time and is null until
// load() has made it.
TAccessGroupsShiftForm* TAccessGroupsPage::shiftForm() const
{
    return qobject_cast<TAccessGroupsShiftForm*>(TAbstractShiftForm::findFirstNestedShiftForm(P_PristupoveSkupiny));
}

// Finds the node rights / PristupovaSkupinaOsob / Kod. Without create, a missing level or one that
// is not a container gives null and the tree is left as it is. With create, setRestriction uses
// the result unchecked, so it must be a container.
TGConfigurationContainer* TAccessGroupsPage::codeNode(bool create) const
{
    TGConfigurationContainer* rights = m_editor->databasePage->rights();
    if (!create) {
        const TGConfigurationContainer* table = rights->currentFindElement(GroupTable);
        if (!table || !table->isContainer())
            return nullptr;
        TGConfigurationContainer* column = table->currentFindElement(CodeColumn);
        return column && column->isContainer() ? column : nullptr;
    }
    return NeedChildContainer(NeedChildContainer(rights, GroupTable), CodeColumn);
}

// A missing node and a missing item both read as an empty text, meaning no restriction is stored.
QString TAccessGroupsPage::restriction() const
{
    const TGConfigurationContainer* node = codeNode(false);
    return node ? node->currentGetStringDefault(Restriction, QString()) : QString();
}

void TAccessGroupsPage::setRestriction(const QString& text)
{
    if (text.isEmpty()) {
        // An empty text is stored as the absence of the item. The lookup does not create nodes, so
        // clearing a restriction that was never set adds nothing to the tree.
        if (TGConfigurationContainer* node = codeNode(false); node && node->currentFindElement(Restriction))
            node->currentDeleteItem(Restriction);
    } else {
        codeNode(true)->currentSetString(Restriction, text, true);
    }
    // The database page shows and stores from its own view of the rights.
    m_editor->databasePage->loadTableRightsFrom(nullptr);
}

QString TAccessGroupsPage::literal(const QString& code) const
{
    return DB_VariantToSQLConst(m_editor->connection, QVariant(code), false);
}

QString TAccessGroupsPage::availableFilter() const
{
    return AvailableAccessGroupsFilter(restriction(), [this](const QString& c) { return literal(c); });
}

QString TAccessGroupsPage::assignedFilter() const
{
    return AssignedAccessGroupsFilter(restriction(), [this](const QString& c) { return literal(c); });
}

void TAccessGroupsPage::add(const QString& code)
{
    if (code.isEmpty())
        return;
    setRestriction(AccessGroupTextWithCode(restriction(), code));
}

// Unknown and empty codes leave the text equal to what it was, and then neither the rights nor the
// database page are touched.
void TAccessGroupsPage::remove(const QString& code)
{
    const QString before = restriction();
    const QString after = AccessGroupTextWithoutCode(before, code);
    if (after != before)
        setRestriction(after);
}

// The rights are loaded first because the filters of the form read the restriction from them.
void TAccessGroupsPage::load()
{
    TCustomADODataSet* row = m_editor->Q_Rows.get();
    if (row->Active() && !row->IsEmpty())
        m_editor->databasePage->loadTableRights(row);
    else
        m_editor->databasePage->loadTableRightsFrom(nullptr);
    // An existing form only needs its filters activated again; otherwise it is created with
    // settings kept under its class name.
    if (TAccessGroupsShiftForm* form = shiftForm()) {
        form->ActivateBrowserFilters();
    } else {
        form = qobject_cast<TAccessGroupsShiftForm*>(TAbstractShiftForm::CreateNestedShiftForm(m_editor,
            NeedChildContainer(m_settings, m_shiftFormClass.ClassName), m_shiftFormClass, nullptr,
            P_PristupoveSkupiny));
        if (form) {
            form->B_MoveRight->setToolTip(A_AddAccessGroup->toolTip());
            form->B_MoveLeft->setToolTip(A_RemoveAccessGroup->toolTip());
        }
    }
    // Looked up again because the pointer above is limited to its if statement. This also gives a
    // new form the read-only state that was set before it existed.
    if (TAccessGroupsShiftForm* form = shiftForm())
        form->setReadOnly(m_readOnly);
}

void TAccessGroupsPage::store()
{
    // Without a current row there is nothing to write the rights to.
    TCustomADODataSet* row = m_editor->Q_Rows.get();
    if (row->Active() && !row->IsEmpty())
        m_editor->databasePage->storeDatabaseRights(row);
}

void TAccessGroupsPage::setReadOnly(bool readOnly)
{
    // Remembered even while there is no form yet; load() applies it later.
    m_readOnly = readOnly;
    if (TAccessGroupsShiftForm* form = shiftForm())
        form->setReadOnly(readOnly);
}
