/*
 * Builds the pages that show and edit rights kept in configuration containers: custom rights, menu
 * items, tables with their columns, and reports. Each page has its own container, filled from a
 * blob column of a data set row or from another container, and paints its list or tree from it.
 * Toggles change the container at once, except for custom rights, which are gathered from the
 * check marks when stored; storing writes the blob only when it differs. The table and report
 * pages also keep plain pointers to nodes inside the container, so these must be mapped again
 * after a reload or after empty nodes are dropped.
 */
#include "admin/DBRightsPages.h"

#include "database/DBPublicVariables.h"
#include "database/DBSecurity.h"
#include "database/DBStructure.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Format.h"
#include "foundation/NameCollation.h"
#include "foundation/ui/GMessags.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// These strings are element names inside the stored containers, so changing one would hide
// whatever has already been saved under it.
const QString Read = QStringLiteral("__READ__");
const QString Edit = QStringLiteral("__EDIT__");
const QString Insert = QStringLiteral("__INSERT__");
const QString Delete = QStringLiteral("__DELETE__");
const QString Restriction = QStringLiteral("__RESTRICTION__");
const QString RestrictionType = QStringLiteral("__RT__");
// Qt::UserRole itself holds the menu tree's state text, InfoRole a node's key or info pointer, and
// InfoRole + 1 the shown flag of a menu leaf. A further role has to start above these.
constexpr int InfoRole = Qt::UserRole + 1;

// A child container of the node, created when missing.
TGConfigurationContainer* childNode(TGConfigurationContainer* node, const QString& name)
{
    TGConfigurationContainer* child = node->currentFindElement(name);
    // An element of this name that is not a container cannot hold children, so it is dropped with
    // its value and an empty container takes its place.
    if (child && !child->isContainer()) {
        node->currentDeleteItem(name);
        child = nullptr;
    }
    if (!child) {
        // Merely asking for a node can therefore add an empty one. The table and report pages drop
        // such nodes with Optimalization before they store.
        node->currentAddItem(name, TGConfigurationContainer::Create());
        child = node->currentFindElement(name);
    }
    return child;
}

bool booleanOf(const TGConfigurationContainer* node, const QString& name)
{
    // A null node, a missing element and an element of another type all read as false, so a right
    // that was never stored counts as not granted.
    const TGConfigurationContainer* e = node ? node->currentFindElement(name) : nullptr;
    return e && e->isBoolean() && e->asBoolean();
}

// A right switched off leaves no element behind.
void setRight(TGConfigurationContainer* node, const QString& name, bool value)
{
    // Since booleanOf reads a missing element as false, deleting is enough to withdraw a right,
    // and a node with nothing granted can become empty.
    if (value)
        node->currentSetBoolean(name, true, true);
    else if (node->currentFindElement(name))
        node->currentDeleteItem(name);
}

QString menuCaption(const QAction* action)
{
    QString text = action->text();
    // Removes each & that is not followed by another one. "&Open" becomes "Open", and "A && B"
    // loses its second sign and becomes "A & B", so a doubled sign survives as the single one the
    // menu displays.
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return text.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

// Report tree nodes own their info objects.
class TReportNode : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // loadReportManagerStructure sets exactly one of the three: manager on a top node, category
    // below it, report below that. The other methods tell the kinds apart by which pointer is set.
    std::unique_ptr<TReportManagerRightInfo> manager;
    std::unique_ptr<TRMCategoryRightInfo> category;
    std::unique_ptr<TRMReportRightInfo> report;
};

TReportNode* reportNode(QTreeWidgetItem* item)
{
    // The cast is unchecked. It holds only for trees filled by loadReportManagerStructure, which
    // creates no other kind of item.
    return static_cast<TReportNode*>(item);
}

void markChecked(QTreeWidgetItem* node, bool checked)
{
    node->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

} // namespace

// ---- info objects

bool TRMCategoryRightInfo::visible() const
{
    // The container is assigned by mapRights. A call before that raises an error instead of
    // passing for a right that is not granted.
    if (!ccf)
        throw Exception(Format(
            QStringLiteral("Ke kategorii s názvem: \"%s\" není namapován kontejner s právy pro danou kategorii!"),
            { name }));
    return booleanOf(ccf, QStringLiteral("Visible"));
}

void TRMCategoryRightInfo::setVisible(bool value)
{
    if (!ccf)
        throw Exception(Format(
            QStringLiteral("Ke kategorii s názvem: \"%s\" není namapován kontejner s právy pro danou kategorii!"),
            { name }));
    // The category's right is an element of its own container, which also holds the list of its
    // reports' rights.
    setRight(ccf, QStringLiteral("Visible"), value);
}

bool TRMReportRightInfo::visible() const
{
    if (!ccf)
        throw Exception(Format(QStringLiteral("K sestavě s názvem: \"%s\" není namapován kontejner s právy pro danou "
                                              "kategorii sestav!"),
            { name }));
    // A report has no container of its own: ccf is the list shared by all reports of the category,
    // and the report's name is the key within it.
    return booleanOf(ccf, name);
}

void TRMReportRightInfo::setVisible(bool value)
{
    if (!ccf)
        throw Exception(Format(QStringLiteral("K sestavě s názvem: \"%s\" není namapován kontejner s právy pro danou "
                                              "kategorii sestav!"),
            { name }));
    setRight(ccf, name, value);
}

// Both showFieldRestriction and commitFieldRestriction ask this function, so a restriction can be
// stored only for the types whose panel is shown.
bool IsRestrictableFieldType(TFieldType type)
{
    // The column kinds a restriction element can be compared with: text,
    // numbers, logical values and dates.
    static const TFieldType restrictable[]
        = { ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate, ftTime, ftDateTime,
              ftAutoInc, ftFixedChar, ftWideString, ftLargeint, ftTimeStamp, ftFixedWideChar };
    return std::find(std::begin(restrictable), std::end(restrictable), type) != std::end(restrictable);
}

void LoadRightsContainer(TCustomADODataSet* row, const QString& column, TGConfigurationContainer* ccf)
{
    // Cleared before the row is tested, so that without a usable row the container ends empty and
    // does not keep the rights of the row loaded before.
    ccf->currentClear();
    if (!row || !row->Active() || row->IsEmpty())
        return;
    ccf->loadFromBlobField(&row->FieldByName(column));
}

void StoreRightsContainer(TCustomADODataSet* row, const QString& column, const TGConfigurationContainer* ccf)
{
    if (!row || !row->Active() || row->IsEmpty())
        return;
    TField& field = row->FieldByName(column);
    // Equal content ends here, so an unchanged row is neither put into edit state nor posted.
    if (ccf->currentIsEqualWithBLOB(&field))
        return;
    try {
        row->Edit();
        ccf->storeToBlobField(&field);
        row->Post();
    } catch (...) {
        // Takes the row out of edit state before the error is passed on; otherwise the half-made
        // change would stay pending in the data set.
        row->Cancel();
        throw;
    }
}

// ---- class functions

bool TDatabaseUsersEditorForm::isTableRestricted(const TGConfigurationContainer* tableCCF)
{
    if (!tableCCF)
        return false;
    for (qint32 i = 0; i < tableCCF->currentCount(); ++i) {
        const TGConfigurationContainer* field = tableCCF->currentItems(i);
        // The table's own rights are plain elements lying beside the column containers, so they
        // are passed over here.
        if (!field->isContainer())
            continue;
        const TGConfigurationContainer* text = field->currentFindElement(Restriction);
        if (text && text->isString() && !text->asString().isEmpty())
            return true;
        // A type of 1 or 2 counts as a restriction even without a text, because it departs from
        // the default 0. A column with no text and type 2 therefore makes the whole table
        // restricted.
        const TGConfigurationContainer* type = field->currentFindElement(RestrictionType);
        if (type && type->isInteger() && type->asInteger() > 0)
            return true;
    }
    return false;
}

void TDatabaseUsersEditorForm::loadReportManagerStructure(
    QTreeWidget* tree, TADOConnection* connection, const QString& applicationID)
{
    // Both queries take the application as their only parameter. A failed open is raised again
    // with the table's name in front, and the original exception is kept as the inner one.
    auto open = [&](TADOQuery& q, const QString& table, const QString& sql) {
        q.setConnection(connection);
        q.SQL().Add(sql);
        q.Parameters().ParamByName(QStringLiteral("app")).Value = applicationID;
        try {
            q.Open();
        } catch (const Exception& e) {
            Exception failure(Format(QStringLiteral("Nelze otevřít tabulku: \"%s\" !"), { table })
                + QStringLiteral("\r") + e.Message());
            failure.setInner(e);
            throw failure;
        }
    };
    // One batch: the tree is painted once, whatever is built.
    tree->setUpdatesEnabled(false);
    // The destructor switches painting on again on every way out, including an exception raised by
    // either open.
    struct Restore {
        QTreeWidget* t;
        ~Restore() { t->setUpdatesEnabled(true); }
    } restore { tree };
    TADOQuery categories;
    open(categories, QStringLiteral("SYS_RMRC"),
        QStringLiteral("SELECT ManagerNumber, CategoryName, CategoryTitle, OwnerName, GFixed FROM SYS_RMRC WHERE "
                       "ApplicationID = :app ORDER BY ManagerNumber, GFixed DESC, CategoryName"));
    struct Category {
        int manager;
        QString name;
        TReportNode* node;
    };
    // A flat list of the category nodes built so far, used below to find the parent of each
    // report.
    QList<Category> made;
    TReportNode* managerNode = nullptr;
    int managerNumber = 0;
    for (categories.First(); !categories.Eof(); categories.Next()) {
        const int number = categories.FieldByName(QStringLiteral("ManagerNumber")).AsInteger();
        // The rows come ordered by manager, so a changed number starts a new top node: numbers 1,
        // 1, 2 give two nodes with two and one categories. Without that order one manager could
        // appear several times.
        if (!managerNode || number != managerNumber) {
            managerNode = new TReportNode(tree, QStringList { QString::number(number) });
            managerNode->manager = std::make_unique<TReportManagerRightInfo>();
            managerNode->manager->managerNumber = number;
            managerNumber = number;
        }
        auto* node = new TReportNode(managerNode);
        node->category = std::make_unique<TRMCategoryRightInfo>();
        TRMCategoryRightInfo& c = *node->category;
        // Trimming keeps padding blanks out of the comparison with the reports' category and out
        // of the key used in the rights container.
        c.name = categories.FieldByName(QStringLiteral("CategoryName")).AsString().trimmed();
        c.title = categories.FieldByName(QStringLiteral("CategoryTitle")).AsString().trimmed();
        c.ownerName = categories.FieldByName(QStringLiteral("OwnerName")).AsString().trimmed();
        c.fixed = categories.FieldByName(QStringLiteral("GFixed")).AsInteger() == 1;
        node->setText(0, c.title);
        node->setData(0, InfoRole, c.fixed ? QStringLiteral("fixed") : QStringLiteral("user"));
        node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
        markChecked(node, false);
        // The category stays unchecked until mapRights connects it with a container and reads the
        // right.
        made.append({ number, c.name, node });
    }
    categories.Close();
    TADOQuery reports;
    open(reports, QStringLiteral("SYS_RMRE"),
        QStringLiteral("SELECT ManagerNumber, CategoryName, ReportName, ReportTitle, OwnerName, GFixed FROM SYS_RMRE "
                       "WHERE ApplicationID = :app ORDER BY CategoryName, GFixed DESC, ReportName"));
    for (reports.First(); !reports.Eof(); reports.Next()) {
        const int number = reports.FieldByName(QStringLiteral("ManagerNumber")).AsInteger();
        const QString category = reports.FieldByName(QStringLiteral("CategoryName")).AsString().trimmed();
        auto owner = std::find_if(made.begin(), made.end(), [&](const Category& c) {
            // The number must be equal, while the category name is compared without regard to
            // case.
            return c.manager == number && c.name.compare(category, Qt::CaseInsensitive) == 0;
        });
        // A report whose category was not loaded has no parent node. It is left out of the tree,
        // so its right cannot be edited here.
        if (owner == made.end())
            continue;
        auto* node = new TReportNode(owner->node);
        node->report = std::make_unique<TRMReportRightInfo>();
        TRMReportRightInfo& r = *node->report;
        r.name = reports.FieldByName(QStringLiteral("ReportName")).AsString().trimmed();
        r.title = reports.FieldByName(QStringLiteral("ReportTitle")).AsString().trimmed();
        r.ownerName = reports.FieldByName(QStringLiteral("OwnerName")).AsString().trimmed();
        r.fixed = reports.FieldByName(QStringLiteral("GFixed")).AsInteger() == 1;
        node->setText(0, r.title);
        node->setData(0, InfoRole, QStringLiteral("report"));
        node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
        markChecked(node, false);
    }
    reports.Close();
}

// ---- custom rights

TCustomRightsPage::TCustomRightsPage(TSecurity* security, QWidget* parent)
    : QWidget(parent)
    , m_security(security)
    , m_ccf(TGConfigurationContainer::Create())
{
    auto* layout = new QVBoxLayout(this);
    CLB_CustomRights = new QListWidget(this);
    CLB_CustomRights->setObjectName(QStringLiteral("CLB_CustomRights"));
    layout->addWidget(CLB_CustomRights);
    // The lines follow the order of customRightList. Loading and storing find a right by its row
    // number, so the list must not be sorted or filtered on its own.
    if (m_security)
        for (const auto& right : m_security->customRightList) {
            auto* line = new QListWidgetItem(right->title, CLB_CustomRights);
            line->setFlags(line->flags() | Qt::ItemIsUserCheckable);
            line->setCheckState(Qt::Unchecked);
        }
}

TCustomRightsPage::~TCustomRightsPage() = default;

void TCustomRightsPage::loadCustomRightsFrom(const TGConfigurationContainer* ccf)
{
    // A null source leaves the container empty and so unchecks all lines.
    m_ccf->currentClear();
    if (ccf)
        ccf->currentCopyTo(m_ccf.get(), true);
    // Without a row the blob is not read, and the call only sets the check marks from the
    // container just filled.
    loadCustomRights(nullptr);
}

void TCustomRightsPage::loadCustomRights(TCustomADODataSet* row)
{
    if (row)
        LoadRightsContainer(row, QStringLiteral("CustomRightsCCF"), m_ccf.get());
    if (!m_security)
        return;
    // Both lengths limit the loop, because the lines were made in the constructor and the list of
    // rights may have another length by now.
    for (int i = 0; i < CLB_CustomRights->count() && i < int(m_security->customRightList.size()); ++i) {
        const TCustomRight& right = *m_security->customRightList[size_t(i)];
        // An element stored under the right's title is accepted as well. storeCustomRights writes
        // names only, so such an entry moves to the name at the next store.
        const bool granted = booleanOf(m_ccf.get(), right.name) || booleanOf(m_ccf.get(), right.title);
        CLB_CustomRights->item(i)->setCheckState(granted ? Qt::Checked : Qt::Unchecked);
    }
}

bool TCustomRightsPage::storeCustomRights(TCustomADODataSet* row)
{
    // The container is rebuilt from the check marks rather than changed in place, so elements that
    // match no listed right disappear.
    m_ccf->currentClear();
    if (m_security)
        for (int i = 0; i < CLB_CustomRights->count() && i < int(m_security->customRightList.size()); ++i)
            if (CLB_CustomRights->item(i)->checkState() == Qt::Checked)
                m_ccf->currentSetBoolean(m_security->customRightList[size_t(i)]->name, true, true);
    // A failure is shown here and reported as false, whereas the store methods of the other pages
    // let the exception through to their caller.
    try {
        StoreRightsContainer(row, QStringLiteral("CustomRightsCCF"), m_ccf.get());
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
        return false;
    }
    return true;
}

void TCustomRightsPage::setReadOnly(bool readOnly)
{
    CLB_CustomRights->setEnabled(!readOnly);
}

// ---- menu rights

TMenuRightsPage::TMenuRightsPage(QWidget* parent)
    : QWidget(parent)
    , m_ccf(TGConfigurationContainer::Create())
{
    auto* layout = new QVBoxLayout(this);
    TV_Menu = new QTreeWidget(this);
    TV_Menu->setObjectName(QStringLiteral("TV_Menu"));
    TV_Menu->setHeaderHidden(true);
    layout->addWidget(TV_Menu);
    // The clicked item is not passed on, because toggleMenuItemRight works with the tree's current
    // item.
    connect(TV_Menu, &QTreeWidget::itemDoubleClicked, this, [this] { toggleMenuItemRight(); });
}

TMenuRightsPage::~TMenuRightsPage() = default;

QString TMenuRightsPage::elementName(const QTreeWidgetItem* node)
{
    // The key is the object name saved by buildMenuTree, not the caption, so translating or
    // rewording a menu text does not lose its right.
    return node ? node->data(0, InfoRole).toString() : QString();
}

bool TMenuRightsPage::isLeaf(const QTreeWidgetItem* node)
{
    // The parent test excludes the root, which would otherwise pass for a menu item when the menu
    // is empty.
    return node && node->parent() && node->childCount() == 0;
}

bool TMenuRightsPage::isShown(const QTreeWidgetItem* node)
{
    return node && node->data(0, InfoRole + 1).toBool();
}

void TMenuRightsPage::buildMenuTree(QMenuBar* menu, const QStringList& invisibleMenuItems)
{
    TV_Menu->clear();
    auto* root = new QTreeWidgetItem(TV_Menu, QStringList { QStringLiteral("Hlavní menu aplikace") });
    // A std::function rather than auto, because the lambda has to call itself for submenus.
    std::function<void(QTreeWidgetItem*, const QList<QAction*>&)> walk
        = [&](QTreeWidgetItem* parent, const QList<QAction*>& actions) {
              for (QAction* action : actions) {
                  if (action->isSeparator() || action->text() == QLatin1String("-"))
                      continue;
                  // An action that opens a submenu often has no name of its own; the name of its
                  // menu then serves as the key.
                  QString name = action->objectName();
                  if (name.isEmpty() && action->menu())
                      name = action->menu()->objectName();
                  // Skipping happens before the descent, so hiding a submenu leaves out all items
                  // below it too.
                  if (invisibleMenuItems.contains(name, Qt::CaseInsensitive))
                      continue;
                  auto* node = new QTreeWidgetItem(parent, QStringList { menuCaption(action) });
                  node->setData(0, InfoRole, name);
                  if (action->menu())
                      walk(node, action->menu()->actions());
                  // Decided only after the walk: a submenu whose items were all skipped has no
                  // children, and so it is treated as a leaf with a right of its own.
                  if (node->childCount() > 0)
                      node->setData(0, Qt::UserRole, QStringLiteral("submenu"));
                  else
                      markLeaf(node, false);
              }
          };
    if (menu)
        walk(root, menu->actions());
    root->setExpanded(true);
}

// Records the state in InfoRole + 1, where isShown reads it, and makes it visible by colour and
// tool tip. It changes only the node; a caller that alters a right must write the container as
// well.
void TMenuRightsPage::markLeaf(QTreeWidgetItem* node, bool shown)
{
    node->setData(0, InfoRole + 1, shown);
    node->setData(0, Qt::UserRole, shown ? QStringLiteral("visible") : QStringLiteral("hidden"));
    node->setForeground(0, shown ? palette().text() : palette().placeholderText());
    node->setIcon(0, QIcon());
    node->setText(1, QString());
    node->setToolTip(0, shown ? QStringLiteral("+") : QStringLiteral("-"));
}

void TMenuRightsPage::loadMenuRights(TCustomADODataSet* row)
{
    LoadRightsContainer(row, QStringLiteral("MenuRightsCCF"), m_ccf.get());
    loadMenuRightsFrom(nullptr);
}

void TMenuRightsPage::loadMenuRightsFrom(const TGConfigurationContainer* ccf)
{
    // With null the present container is just painted again, which is how loadMenuRights uses it
    // after reading the blob.
    if (ccf)
        ccf->currentCopyTo(m_ccf.get(), true);
    QTreeWidgetItemIterator it(TV_Menu);
    for (; *it; ++it)
        if (isLeaf(*it))
            markLeaf(*it, booleanOf(m_ccf.get(), elementName(*it)));
}

void TMenuRightsPage::toggleMenuItemRight()
{
    QTreeWidgetItem* node = TV_Menu->currentItem();
    // The root and submenus carry no right, so a double click on them changes nothing here.
    if (!isLeaf(node) || !TV_Menu->isEnabled() || m_readOnly)
        return;
    const bool shown = !isShown(node);
    // Container and node change together, so storing needs no pass over the tree.
    setRight(m_ccf.get(), elementName(node), shown);
    markLeaf(node, shown);
}

void TMenuRightsPage::setAllMenuRights(bool value)
{
    // Only leaves present in the tree are touched. Elements of items left out as invisible keep
    // the value they had.
    QTreeWidgetItemIterator it(TV_Menu);
    for (; *it; ++it)
        if (isLeaf(*it)) {
            setRight(m_ccf.get(), elementName(*it), value);
            markLeaf(*it, value);
        }
}

void TMenuRightsPage::storeMenuRights(TCustomADODataSet* row)
{
    // The toggles have kept the container current, so it can be compared and written as it stands.
    StoreRightsContainer(row, QStringLiteral("MenuRightsCCF"), m_ccf.get());
}

// ---- database rights

TDatabaseRightsPage::TDatabaseRightsPage(TKind _kind, TDBStructure* _structure, QWidget* parent)
    : QWidget(parent)
    , kind(_kind)
    , structure(_structure)
    , m_ccf(TGConfigurationContainer::Create())
    , m_descriptions(TGConfigurationContainer::Create())
{
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    LV_Tables = new QTreeWidget(this);
    LV_Tables->setObjectName(QStringLiteral("LV_Tables"));
    LV_Tables->setRootIsDecorated(false);
    LV_Tables->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LV_Tables->setHeaderLabels({ QStringLiteral("Tabulka"), QStringLiteral("Práva") });
    L_TableComment = new QLabel(this);
    L_TableComment->setObjectName(QStringLiteral("L_TableComment"));
    L_TableComment->setWordWrap(true);
    left->addWidget(LV_Tables, 1);
    left->addWidget(L_TableComment);
    auto* right = new QVBoxLayout;
    LV_Fields = new QTreeWidget(this);
    LV_Fields->setObjectName(QStringLiteral("LV_Fields"));
    LV_Fields->setRootIsDecorated(false);
    LV_Fields->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LV_Fields->setHeaderLabels({ QStringLiteral("Sloupec"), QStringLiteral("Práva") });
    L_FieldComment = new QLabel(this);
    L_FieldComment->setObjectName(QStringLiteral("L_FieldComment"));
    L_FieldComment->setWordWrap(true);
    right->addWidget(LV_Fields, 1);
    right->addWidget(L_FieldComment);

    P_Restriction = new QWidget(this);
    P_Restriction->setObjectName(QStringLiteral("P_Restriction"));
    auto* panel = new QGridLayout(P_Restriction);
    L_FieldTitle = new QLabel(P_Restriction);
    L_FieldTitle->setObjectName(QStringLiteral("L_FieldTitle"));
    L_Restriction = new QLabel(QStringLiteral("Omezení hodnoty sloupce:"), P_Restriction);
    L_Restriction->setObjectName(QStringLiteral("L_Restriction"));
    E_Restriction = new QLineEdit(P_Restriction);
    E_Restriction->setObjectName(QStringLiteral("E_Restriction"));
    L_Restriction->setBuddy(E_Restriction);
    panel->addWidget(L_FieldTitle, 0, 0, 1, 3);
    panel->addWidget(L_Restriction, 1, 0, 1, 3);
    panel->addWidget(E_Restriction, 2, 0, 1, 3);
    // A user's restriction can be merged with that of the groups, replace it or be lifted, which
    // takes three buttons. The other kind needs only the choice to lift it, so a check box is
    // enough.
    if (kind == UsersEditor) {
        RB_Merge = new QRadioButton(QStringLiteral("Sloučit s omezením skupin"), P_Restriction);
        RB_OnlyUser = new QRadioButton(QStringLiteral("Jen omezení uživatele"), P_Restriction);
        RB_NoRestriction = new QRadioButton(QStringLiteral("Neomezovat"), P_Restriction);
        RB_Merge->setObjectName(QStringLiteral("RB_Merge"));
        RB_OnlyUser->setObjectName(QStringLiteral("RB_OnlyUser"));
        RB_NoRestriction->setObjectName(QStringLiteral("RB_NoRestriction"));
        RB_Merge->setChecked(true);
        panel->addWidget(RB_Merge, 3, 0);
        panel->addWidget(RB_OnlyUser, 3, 1);
        panel->addWidget(RB_NoRestriction, 3, 2);
        for (QRadioButton* b : { RB_Merge, RB_OnlyUser, RB_NoRestriction })
            connect(b, &QRadioButton::clicked, this, [this] {
                // The commit comes first, because showFieldRestriction reads the type it stores.
                // The clicked signal is not sent by setChecked, so showing a field does not come
                // back here as a commit.
                commitFieldRestriction();
                showFieldRestriction();
            });
    } else {
        CB_NoRestriction = new QCheckBox(QStringLiteral("Neomezovat"), P_Restriction);
        CB_NoRestriction->setObjectName(QStringLiteral("CB_NoRestriction"));
        panel->addWidget(CB_NoRestriction, 3, 0);
        connect(CB_NoRestriction, &QCheckBox::clicked, this, [this] {
            commitFieldRestriction();
            showFieldRestriction();
        });
    }
    right->addWidget(P_Restriction);
    P_Restriction->hide();
    layout->addLayout(left, 1);
    layout->addLayout(right, 1);

    // The order matters: the column rows must exist before loadFieldRights can map them, and the
    // comments depend on the selection that results.
    connect(LV_Tables, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (m_showing)
            return;
        loadFieldList();
        loadFieldRights();
        showComments();
    });
    // m_showing silences the handler while the list is being rebuilt, when the selection changes
    // without the user.
    connect(LV_Fields, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (m_showing)
            return;
        showFieldRestriction();
        showComments();
    });
    connect(E_Restriction, &QLineEdit::editingFinished, this, [this] { commitFieldRestriction(); });
}

TDatabaseRightsPage::~TDatabaseRightsPage()
{
    // Clearing a list that has a selection would otherwise call the handlers during destruction.
    // The items go first, while the info objects they point to still exist.
    LV_Tables->blockSignals(true);
    LV_Fields->blockSignals(true);
    LV_Tables->clear();
    LV_Fields->clear();
}

// The item holds a plain pointer; the object belongs to m_tables. A row outside the list gives
// null.
TDBRightsInfo* TDatabaseRightsPage::tableInfo(int row) const
{
    QTreeWidgetItem* item = LV_Tables->topLevelItem(row);
    return item ? static_cast<TDBRightsInfo*>(item->data(0, InfoRole).value<void*>()) : nullptr;
}

// The same scheme as tableInfo, with m_fields as the owner. These objects live only until the next
// loadFieldList.
TDBRightsInfo* TDatabaseRightsPage::fieldInfo(int row) const
{
    QTreeWidgetItem* item = LV_Fields->topLevelItem(row);
    return item ? static_cast<TDBRightsInfo*>(item->data(0, InfoRole).value<void*>()) : nullptr;
}

TDBRightsInfo* TDatabaseRightsPage::selectedTable() const
{
    const QList<QTreeWidgetItem*> s = LV_Tables->selectedItems();
    // With none or several tables selected there is no single one to describe, so null is returned
    // and the callers show no columns, restriction or comment.
    if (s.size() != 1)
        return nullptr;
    return static_cast<TDBRightsInfo*>(s.constFirst()->data(0, InfoRole).value<void*>());
}

TDBRightsInfo* TDatabaseRightsPage::selectedField() const
{
    const QList<QTreeWidgetItem*> s = LV_Fields->selectedItems();
    if (s.size() != 1)
        return nullptr;
    return static_cast<TDBRightsInfo*>(s.constFirst()->data(0, InfoRole).value<void*>());
}

// A restricted table shows "r!" in place of "R", or "!" alone when it cannot be read. Read and
// edit rights with a restricted column give "r! E"; the same rights without a restriction give "R
// E".
QString TDatabaseRightsPage::tableMarks(const TDBRightsInfo& info)
{
    const bool restricted = TDatabaseUsersEditorForm::isTableRestricted(info.ccf);
    QStringList marks;
    if (info.rightRead)
        marks << (restricted ? QStringLiteral("r!") : QStringLiteral("R"));
    else if (restricted)
        marks << QStringLiteral("!");
    if (info.rightWrite)
        marks << QStringLiteral("E");
    if (info.rightInsert)
        marks << QStringLiteral("I");
    if (info.rightDelete)
        marks << QStringLiteral("D");
    return marks.join(QLatin1Char(' '));
}

QString TDatabaseRightsPage::fieldMarks(const TDBRightsInfo& info)
{
    QStringList marks;
    if (info.rightRead)
        marks << QStringLiteral("R");
    if (info.rightWrite)
        marks << QStringLiteral("E");
    // The type outranks the text: a readable column with type 2 shows "R 2" even if a text is
    // stored, while type 0 with a text shows "R !".
    if (info.fieldRestrictionType == 1)
        marks << QStringLiteral("1");
    else if (info.fieldRestrictionType == 2)
        marks << QStringLiteral("2");
    else if (!info.fieldRestriction.isEmpty())
        marks << QStringLiteral("!");
    return marks.join(QLatin1Char(' '));
}

void TDatabaseRightsPage::loadTableList()
{
    // Clearing may change the selection, and the handlers would then work with lists that are only
    // partly rebuilt.
    m_showing = true;
    // The items go before the info objects, because they hold plain pointers to them.
    LV_Tables->clear();
    m_tables.clear();
    for (int i = 0; structure && i < structure->getCountOfTables(); ++i) {
        QString name, title;
        int number = 0;
        bool system = false;
        structure->getTableByIndex(i, name, title, number, system);
        // A table is left out if either the flag or the name marks it as a system one, so no
        // rights for it are offered on this page.
        if (system || structure->isSystemTable(name))
            continue;
        m_tables.push_back(std::make_unique<TDBRightsInfo>(name, title));
    }
    // Sorted by the upper-case title, so case does not matter; tables with equal titles keep the
    // order of the structure.
    std::stable_sort(m_tables.begin(), m_tables.end(), [](const auto& a, const auto& b) {
        return CompareNames(a->displayLabel.toUpper(), b->displayLabel.toUpper()) < 0;
    });
    for (const auto& t : m_tables) {
        auto* item = new QTreeWidgetItem(LV_Tables, QStringList { t->displayLabel });
        // The pointer refers to the object on the heap, not to its slot in the vector, so it stays
        // valid for as long as m_tables owns the object.
        item->setData(0, InfoRole, QVariant::fromValue<void*>(t.get()));
    }
    LV_Tables->clearSelection();
    LV_Tables->setCurrentItem(nullptr);
    m_showing = false;
    // Nothing is selected now, so this empties the column list and hides the restriction panel.
    // The new table rows show no rights until loadTableRights or loadTableRightsFrom maps them.
    loadFieldList();
}

void TDatabaseRightsPage::loadFieldList()
{
    // The former value is put back at the end instead of false, so that a caller which has already
    // silenced the handlers keeps them silent.
    const bool wasShowing = m_showing;
    m_showing = true;
    LV_Fields->clear();
    m_fields.clear();
    // Unless exactly one table is selected and a structure is present, the list stays empty.
    if (TDBRightsInfo* table = selectedTable(); table && structure) {
        for (int i = 0; i < structure->getCountOfFields(table->name); ++i) {
            QString name, title;
            TFieldType type = ftUnknown;
            quint16 size = 0;
            bool required = false, primary = false;
            structure->getFieldByIndex(table->name, i, name, title, type, size, required, primary);
            auto info = std::make_unique<TDBRightsInfo>(name, title);
            // Kept because the type decides whether the restriction panel is offered and how the
            // restriction text is checked.
            info->fieldType = type;
            auto* item = new QTreeWidgetItem(LV_Fields, QStringList { title });
            item->setData(0, InfoRole, QVariant::fromValue<void*>(info.get()));
            m_fields.push_back(std::move(info));
        }
    }
    m_showing = wasShowing;
    showFieldRestriction();
}

void TDatabaseRightsPage::loadTableRights(TCustomADODataSet* row)
{
    LoadRightsContainer(row, QStringLiteral("DBRightsCCF"), m_ccf.get());
    loadTableRightsFrom(nullptr);
}

void TDatabaseRightsPage::loadTableRightsFrom(const TGConfigurationContainer* ccf)
{
    // Null means that the container is used as it stands. Loading from a row and the mapping after
    // a store both rely on this.
    if (ccf)
        ccf->currentCopyTo(m_ccf.get(), true);
    for (int i = 0; i < LV_Tables->topLevelItemCount(); ++i) {
        TDBRightsInfo* t = tableInfo(i);
        // Gives each row a node inside m_ccf into which the toggles write directly. The pointer is
        // good only until the container is reloaded or its empty nodes are dropped.
        t->ccf = childNode(m_ccf.get(), t->name);
        t->rightRead = booleanOf(t->ccf, Read);
        t->rightWrite = booleanOf(t->ccf, Edit);
        t->rightInsert = booleanOf(t->ccf, Insert);
        t->rightDelete = booleanOf(t->ccf, Delete);
        refreshTableRow(i);
    }
    // The columns come last, because their nodes lie under the table nodes mapped just above.
    loadFieldRights();
}

void TDatabaseRightsPage::loadFieldRights()
{
    TDBRightsInfo* table = selectedTable();
    for (int i = 0; i < LV_Fields->topLevelItemCount(); ++i) {
        TDBRightsInfo* f = fieldInfo(i);
        // Without a mapped table the column gets no node, and the toggle and commit methods then
        // leave the container alone.
        if (!table || !table->ccf) {
            f->ccf = nullptr;
            continue;
        }
        f->ccf = childNode(table->ccf, f->name);
        f->rightRead = booleanOf(f->ccf, Read);
        f->rightWrite = booleanOf(f->ccf, Edit);
        // A missing element reads as an empty text and type 0, that is, no restriction of its own.
        f->fieldRestriction = f->ccf->currentGetStringDefault(Restriction, QString());
        f->fieldRestrictionType = f->ccf->currentGetIntegerDefault(RestrictionType, 0);
        refreshFieldRow(i);
    }
    showFieldRestriction();
}

void TDatabaseRightsPage::refreshTableRow(int row)
{
    if (TDBRightsInfo* t = tableInfo(row))
        LV_Tables->topLevelItem(row)->setText(1, tableMarks(*t));
}

void TDatabaseRightsPage::refreshFieldRow(int row)
{
    if (TDBRightsInfo* f = fieldInfo(row))
        LV_Fields->topLevelItem(row)->setText(1, fieldMarks(*f));
}

void TDatabaseRightsPage::toggleTableRight(int rightKind)
{
    if (m_readOnly)
        return;
    QList<int> rows;
    for (int i = 0; i < LV_Tables->topLevelItemCount(); ++i)
        if (LV_Tables->topLevelItem(i)->isSelected())
            rows << i;
    if (rows.isEmpty())
        return;
    // The order is that of rightKind, which must lie between 0 and 3: 0 reads, 1 edits, 2 inserts,
    // 3 deletes. The switch below and the hook use the same numbers.
    static const QString elements[] = { Read, Edit, Insert, Delete };
    auto flag = [rightKind](TDBRightsInfo& t) -> bool& {
        switch (rightKind) {
        case 1:
            return t.rightWrite;
        case 2:
            return t.rightInsert;
        case 3:
            return t.rightDelete;
        default:
            return t.rightRead;
        }
    };
    // The first selected row, counted from the top, decides for all. If the right is on, off, on
    // in three selected rows, it is switched off in all three, so a mixed selection becomes
    // uniform.
    const bool value = !flag(*tableInfo(rows.first()));
    for (int i : rows) {
        TDBRightsInfo* t = tableInfo(i);
        flag(*t) = value;
        if (t->ccf)
            setRight(t->ccf, elements[std::clamp(rightKind, 0, 3)], value);
        refreshTableRow(i);
        // The hook is told about each table separately, after the container and the row have
        // changed.
        if (tableRightHook)
            tableRightHook(std::clamp(rightKind, 0, 3), rowName, t->name, value);
    }
}

void TDatabaseRightsPage::toggleFieldRight(int rightKind)
{
    if (m_readOnly)
        return;
    QList<int> rows;
    for (int i = 0; i < LV_Fields->topLevelItemCount(); ++i)
        if (LV_Fields->topLevelItem(i)->isSelected())
            rows << i;
    if (rows.isEmpty())
        return;
    // A column knows only two rights: 1 means edit, any other number read.
    const bool edit = rightKind == 1;
    // As with tables, the first selected row sets the new value for the whole selection.
    const bool value = edit ? !fieldInfo(rows.first())->rightWrite : !fieldInfo(rows.first())->rightRead;
    for (int i : rows) {
        TDBRightsInfo* f = fieldInfo(i);
        (edit ? f->rightWrite : f->rightRead) = value;
        if (f->ccf)
            setRight(f->ccf, edit ? Edit : Read, value);
        refreshFieldRow(i);
    }
    for (int i = 0; i < LV_Tables->topLevelItemCount(); ++i)
        refreshTableRow(i);
}

void TDatabaseRightsPage::setAllDatabaseRights(bool value)
{
    for (int i = 0; i < LV_Tables->topLevelItemCount(); ++i) {
        TDBRightsInfo* t = tableInfo(i);
        // The rows may not have been mapped by a load yet, so a missing node is made here.
        if (!t->ccf)
            t->ccf = childNode(m_ccf.get(), t->name);
        t->rightRead = t->rightWrite = t->rightInsert = t->rightDelete = value;
        setRight(t->ccf, Read, value);
        setRight(t->ccf, Edit, value);
        setRight(t->ccf, Insert, value);
        setRight(t->ccf, Delete, value);
        if (tableRightHook)
            for (int k = 0; k < 4; ++k)
                tableRightHook(k, rowName, t->name, value);
        // The columns are taken from the structure rather than from LV_Fields, which shows those
        // of the selected table at most.
        QStringList fields;
        if (structure)
            structure->getListOfDBFields(t->name, fields, false);
        for (const QString& name : fields) {
            // Only the read and edit elements are set; restriction texts and types stay as they
            // are.
            TGConfigurationContainer* f = childNode(t->ccf, name);
            setRight(f, Read, value);
            setRight(f, Edit, value);
        }
        refreshTableRow(i);
    }
    // The container was written past the column infos, so those on display are read again from
    // their nodes.
    loadFieldRights();
}

int TDatabaseRightsPage::restrictionTypeChoice() const
{
    // The numbers are the stored types: 2 lifts the restriction, 1 uses only the user's own, 0
    // merges it with that of the groups. On the other kind of page type 1 cannot be chosen.
    if (kind == UsersEditor)
        return RB_NoRestriction->isChecked() ? 2 : RB_OnlyUser->isChecked() ? 1 : 0;
    return CB_NoRestriction->isChecked() ? 2 : 0;
}

void TDatabaseRightsPage::showFieldRestriction()
{
    TDBRightsInfo* f = selectedField();
    const bool show = f && IsRestrictableFieldType(f->fieldType);
    // Keeps the edit silent throughout the method, so that filling, disabling or hiding it cannot
    // start a commit through editingFinished.
    const QSignalBlocker block(E_Restriction);
    if (!show) {
        L_FieldTitle->clear();
        E_Restriction->clear();
        // The controls return to the default, so that the choice made for the previous column does
        // not linger while the panel is hidden.
        if (kind == UsersEditor)
            RB_Merge->setChecked(true);
        else
            CB_NoRestriction->setChecked(false);
        P_Restriction->hide();
        return;
    }
    L_FieldTitle->setText(f->displayLabel);
    E_Restriction->setText(f->fieldRestriction);
    if (kind == UsersEditor)
        (f->fieldRestrictionType == 2          ? RB_NoRestriction
                : f->fieldRestrictionType == 1 ? RB_OnlyUser
                                               : RB_Merge)
            ->setChecked(true);
    else
        CB_NoRestriction->setChecked(f->fieldRestrictionType == 2);
    // With type 2 the text has no effect, so it is greyed but kept, and choosing another type
    // makes it editable again.
    const bool editable = f->fieldRestrictionType != 2 && !m_readOnly;
    for (QWidget* w : { static_cast<QWidget*>(E_Restriction), static_cast<QWidget*>(L_Restriction),
             static_cast<QWidget*>(L_FieldTitle) })
        w->setEnabled(editable);
    P_Restriction->show();
}

void TDatabaseRightsPage::commitFieldRestriction()
{
    TDBRightsInfo* f = selectedField();
    TDBRightsInfo* table = selectedTable();
    // The handlers may call this at any time; without one editable column of a restrictable type
    // that has a node there is nowhere to store.
    if (m_readOnly || !f || !table || !f->ccf || !IsRestrictableFieldType(f->fieldType))
        return;
    // Only a changed text is checked and written. A click on the type buttons alone skips this and
    // goes on to the type below.
    if (E_Restriction->text() != f->fieldRestriction) {
        const QString text = E_Restriction->text().trimmed();
        try {
            // Only the check: the condition itself is built at run time.
            TSecurity::restrictionBuilder() ? (void)TSecurity::restrictionBuilder()->getFilterFromFieldRestriction(
                table->name + QLatin1Char('.') + f->name, text, f->fieldType)
                                            : (void)0;
        } catch (...) {
            // The check precedes any write, so a refused text leaves both the info object and the
            // container as they were, and the user returns to the edit to correct it.
            E_Restriction->setFocus();
            throw;
        }
        f->fieldRestriction = text;
        // An empty text deletes the element, so that the column's node can become empty.
        if (text.isEmpty()) {
            if (f->ccf->currentFindElement(Restriction))
                f->ccf->currentDeleteItem(Restriction);
        } else {
            f->ccf->currentSetString(Restriction, text, true);
        }
        // Shows the trimmed text without sending signals from the edit.
        const QSignalBlocker block(E_Restriction);
        E_Restriction->setText(text);
    }
    // Stored even when the text has not changed, since the type buttons also commit through this
    // method.
    f->fieldRestrictionType = restrictionTypeChoice();
    f->ccf->currentSetIntegerDefault(RestrictionType, f->fieldRestrictionType, 0);
    for (int i = 0; i < LV_Fields->topLevelItemCount(); ++i)
        if (fieldInfo(i) == f)
            refreshFieldRow(i);
    // A restriction changes the mark of its table, for example from "R" to "r!", so the table rows
    // are painted again as well.
    for (int i = 0; i < LV_Tables->topLevelItemCount(); ++i)
        refreshTableRow(i);
}

void TDatabaseRightsPage::storeDatabaseRights(TCustomADODataSet* row)
{
    // Takes over a text still being typed. If it is refused, the exception leaves here before
    // anything is dropped or stored.
    commitFieldRestriction();
    // Dropping the empty nodes frees those the rows point to: the rows are
    // mapped again whatever the store gives.
    m_ccf->Optimalization();
    // A destructor does the mapping, so it also happens when the store raises. As it runs after
    // the store, the empty nodes it creates again do not get into the blob.
    struct Remap {
        TDatabaseRightsPage* page;
        ~Remap() { page->loadTableRightsFrom(nullptr); }
    } remap { this };
    StoreRightsContainer(row, QStringLiteral("DBRightsCCF"), m_ccf.get());
}

void TDatabaseRightsPage::loadDescriptions(TADOConnection* connection, const QString& applicationID)
{
    m_descriptions->currentClear();
    try {
        TDBPublicBlobVariables::DBLoadCCF(
            connection, applicationID, QStringLiteral("DBObjectsDescriptions"), m_descriptions.get());
    } catch (const std::exception&) {
        // No comments: the lists stay usable without them.
        m_descriptions->currentClear();
    }
    showComments();
}

void TDatabaseRightsPage::showComments()
{
    // Follows the names down from the root and returns the UserDescription found at the end. For a
    // column the path is table, then column; a missing step or one that is not a container gives
    // an empty text.
    auto comment = [this](const QStringList& path) {
        const TGConfigurationContainer* node = m_descriptions.get();
        for (const QString& name : path) {
            node = node ? node->currentFindElement(name) : nullptr;
            if (node && !node->isContainer())
                return QString();
        }
        const TGConfigurationContainer* text
            = node ? node->currentFindElement(QStringLiteral("UserDescription")) : nullptr;
        return text && text->isString() ? text->asString() : QString();
    };
    TDBRightsInfo* table = selectedTable();
    TDBRightsInfo* field = selectedField();
    L_TableComment->setText(table ? comment({ table->name }) : QString());
    L_FieldComment->setText(table && field ? comment({ table->name, field->name }) : QString());
}

void TDatabaseRightsPage::setReadOnly(bool readOnly)
{
    // The toggles and commitFieldRestriction test this flag themselves; the widget settings below
    // only make the state visible.
    m_readOnly = readOnly;
    E_Restriction->setReadOnly(readOnly);
    // Which of the two sets of controls exists depends on the kind of page, so each is tested
    // before use.
    if (RB_Merge)
        for (QRadioButton* b : { RB_Merge, RB_OnlyUser, RB_NoRestriction })
            b->setEnabled(!readOnly);
    if (CB_NoRestriction)
        CB_NoRestriction->setEnabled(!readOnly);
}

// ---- report rights

TReportRightsPage::TReportRightsPage(QWidget* parent)
    : QWidget(parent)
    , m_ccf(TGConfigurationContainer::Create())
{
    auto* layout = new QVBoxLayout(this);
    TV_Reports = new QTreeWidget(this);
    TV_Reports->setObjectName(QStringLiteral("TV_Reports"));
    TV_Reports->setHeaderHidden(true);
    layout->addWidget(TV_Reports);
    connect(TV_Reports, &QTreeWidget::itemDoubleClicked, this, [this] { toggleReportRight(); });
}

TReportRightsPage::~TReportRightsPage() = default;

void TReportRightsPage::loadReportManagerStructure(TADOConnection* connection, const QString& applicationID)
{
    // The nodes own their info objects, which are freed here too. The loader only appends, so
    // without clearing, a second load would double the tree.
    TV_Reports->clear();
    // The new nodes have no containers yet; rights have to be loaded afterwards so that mapRights
    // connects them.
    TDatabaseUsersEditorForm::loadReportManagerStructure(TV_Reports, connection, applicationID);
}

// Walks the tree and the container side by side. The right of report R in category C of manager 3
// lies under 3, CategoryRightList, C, ReportRightList, R, and the category's own right is the
// Visible element of C.
void TReportRightsPage::mapRights()
{
    for (int m = 0; m < TV_Reports->topLevelItemCount(); ++m) {
        TReportNode* manager = reportNode(TV_Reports->topLevelItem(m));
        if (!manager->manager)
            continue;
        manager->manager->ccf = childNode(m_ccf.get(), QString::number(manager->manager->managerNumber));
        // Without categories no list is needed, so none is created.
        if (manager->childCount() == 0)
            continue;
        TGConfigurationContainer* list = childNode(manager->manager->ccf, QStringLiteral("CategoryRightList"));
        for (int c = 0; c < manager->childCount(); ++c) {
            TReportNode* category = reportNode(manager->child(c));
            category->category->ccf = childNode(list, category->category->name);
            markChecked(category, category->category->visible());
            if (category->childCount() == 0)
                continue;
            TGConfigurationContainer* reports = childNode(category->category->ccf, QStringLiteral("ReportRightList"));
            for (int r = 0; r < category->childCount(); ++r) {
                TReportNode* report = reportNode(category->child(r));
                // All reports of a category get the same container and are told apart by name, as
                // visible() and setVisible() expect.
                report->report->ccf = reports;
                markChecked(report, report->report->visible());
            }
        }
    }
}

void TReportRightsPage::loadReportRights(TCustomADODataSet* row)
{
    LoadRightsContainer(row, QStringLiteral("RMRightsCCF"), m_ccf.get());
    mapRights();
}

void TReportRightsPage::loadReportRightsFrom(const TGConfigurationContainer* ccf)
{
    // With null only the mapping is repeated over the present container.
    if (ccf)
        ccf->currentCopyTo(m_ccf.get(), true);
    mapRights();
}

void TReportRightsPage::toggleReportRight()
{
    QTreeWidgetItem* item = TV_Reports->currentItem();
    if (!item || !TV_Reports->isEnabled() || m_readOnly)
        return;
    TReportNode* node = reportNode(item);
    // A manager node has neither pointer, so a double click on it changes no right.
    if (node->category) {
        node->category->setVisible(!node->category->visible());
        // The mark is set from what the container now says, not from the intended value.
        markChecked(node, node->category->visible());
    } else if (node->report) {
        node->report->setVisible(!node->report->visible());
        markChecked(node, node->report->visible());
    }
}

void TReportRightsPage::setAllReportRights(bool value)
{
    QTreeWidgetItemIterator it(TV_Reports);
    for (; *it; ++it) {
        TReportNode* node = reportNode(*it);
        // Nodes that have not been mapped are passed over, because setVisible would raise an error
        // for them.
        if (node->category && node->category->ccf) {
            node->category->setVisible(value);
            markChecked(node, value);
        } else if (node->report && node->report->ccf) {
            node->report->setVisible(value);
            markChecked(node, value);
        }
    }
}

void TReportRightsPage::storeReportRights(TCustomADODataSet* row)
{
    // Dropping empty nodes frees some that the tree's info objects still point to, so from here
    // until the mapping is repeated those pointers must not be used.
    m_ccf->Optimalization();
    // The mapping is repeated on leaving, even after a failed store, and only once the blob has
    // been written, so the empty nodes it adds are not stored.
    struct Remap {
        TReportRightsPage* page;
        ~Remap() { page->mapRights(); }
    } remap { this };
    StoreRightsContainer(row, QStringLiteral("RMRightsCCF"), m_ccf.get());
}
