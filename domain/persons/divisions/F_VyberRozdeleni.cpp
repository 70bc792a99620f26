/*
 * Lets the user tick divisions of one type, either in a flat list or in a tree by parent, and
 * returns their codes joined by semicolons. A page is read from the database when it is first
 * shown, and switching pages carries the ticks from the page being left to the one being entered.
 * The list keeps its ticks in the items; the tree keeps them in a TRozdeleniInfo per node, with
 * the icon as its picture. Execute is the way in: it preselects the given codes, runs the dialog
 * and hands back the codes of the page then shown.
 */
#include "domain/persons/divisions/F_VyberRozdeleni.h"

#include "database/DBPlatform.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/GSysUtil.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

// The constructor reads this setting and the destructor writes it, so both use one key.
const QString ShowHierarchySetting = QStringLiteral("CB_ShowHierarchy.Checked");

// Draws the tree's own check box, 16 pixels wide. The same 16 serves as the fallback width in
// eventFilter, where a press on the image is recognised.
QIcon tickIcon(bool ticked)
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.drawRect(2, 2, 11, 11);
    if (ticked) {
        painter.setPen(QPen(Qt::black, 2));
        painter.drawLine(4, 8, 7, 11);
        painter.drawLine(7, 11, 12, 4);
    }
    return QIcon(p);
}

// Codes and descriptions sort by their characters, letter case included.
class TListItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Compares code units, not words of a language: "B" comes before "a", and "10" before "9". An
    // item outside a tree compares by its first column.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return QString::compare(text(column), other.text(column), Qt::CaseSensitive) < 0;
    }
};

} // namespace

TVyberRozdeleniForm::TVyberRozdeleniForm(QWidget* AOwner, TGConfigurationContainer* _ccf, int _typRozdeleni,
    TDateTime _filtrPlatnostOd, TDateTime _filtrPlatnostDo)
    : TAbstractStatusSavingForm(AOwner, _ccf, QString())
    , TypRozdeleni(_typRozdeleni)
    , FFiltrPlatnostOd(_filtrPlatnostOd)
    , FFiltrPlatnostDo(_filtrPlatnostDo)
    , m_unticked(tickIcon(false))
    , m_ticked(tickIcon(true))
{
    TWaitCursor hourglass;
    setObjectName(QStringLiteral("VyberRozdeleniForm"));
    setWindowTitle(QStringLiteral("Výběr rozdělení"));
    setSizeGripEnabled(true);
    HelpContext = 54200;

    L_TypRozdeleni = new QLabel(this);
    L_TypRozdeleni->setObjectName(QStringLiteral("L_TypRozdeleni"));
    PageControl = new QStackedWidget(this);
    LV_Rozdeleni = new QTreeWidget;
    LV_Rozdeleni->setObjectName(QStringLiteral("LV_Rozdeleni"));
    LV_Rozdeleni->setHeaderLabels({ QStringLiteral("Kód"), QStringLiteral("Popis") });
    LV_Rozdeleni->setRootIsDecorated(false);
    LV_Rozdeleni->setSelectionBehavior(QAbstractItemView::SelectRows);
    LV_Rozdeleni->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LV_Rozdeleni->header()->setSectionsClickable(true);
    connect(LV_Rozdeleni->header(), &QHeaderView::sectionClicked, this, &TVyberRozdeleniForm::sortList);
    TV_Rozdeleni = new QTreeWidget;
    TV_Rozdeleni->setObjectName(QStringLiteral("TV_Rozdeleni"));
    TV_Rozdeleni->setHeaderHidden(true);
    TV_Rozdeleni->setIndentation(19);
    TV_Rozdeleni->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The tree's presses reach eventFilter through the form's filter of the
    // whole application; a filter of its own on the viewport would see each
    // press twice and toggle the node back.
    PageControl->addWidget(LV_Rozdeleni); // "Seznam"
    PageControl->addWidget(TV_Rozdeleni); // "Hierarchie"
    CB_ShowHierarchy = new QCheckBox(QStringLiteral("Zobrazit hierarchii"), this);
    CB_ShowHierarchy->setObjectName(QStringLiteral("CB_ShowHierarchy"));

    A_OK = new QAction(QStringLiteral("&OK"), this);
    A_OK->setObjectName(QStringLiteral("A_OK"));
    // Return and Enter are shortcuts of the action itself and do not rely on a default button.
    A_OK->setShortcuts({ QKeySequence(Qt::Key_F12), QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter) });
    A_Cancel = new QAction(QStringLiteral("&Storno"), this);
    A_Cancel->setObjectName(QStringLiteral("A_Cancel"));
    A_Cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    A_SelectAll = new QAction(QStringLiteral("Vybrat &vše"), this);
    A_SelectAll->setObjectName(QStringLiteral("A_SelectAll"));
    A_DeselectAll = new QAction(QStringLiteral("Zrušit výběr"), this);
    A_DeselectAll->setObjectName(QStringLiteral("A_DeselectAll"));
    auto* buttons = new QDialogButtonBox(this);
    for (QAction* a : { A_SelectAll, A_DeselectAll, A_OK, A_Cancel }) {
        // Adding the action to the form makes its shortcut work there; the button beside it only
        // triggers the action.
        addAction(a);
        QPushButton* b = buttons->addButton(a->text(), QDialogButtonBox::ActionRole);
        // In a dialog a push button is auto-default, so Enter could press "Storno" or a selection
        // button that has the focus. Turning this off leaves the key to A_OK.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
    }
    connect(A_OK, &QAction::triggered, this, [this] { done(mrOk); });
    connect(A_Cancel, &QAction::triggered, this, [this] { done(mrCancel); });
    connect(A_SelectAll, &QAction::triggered, this, [this] { selectAll(true); });
    connect(A_DeselectAll, &QAction::triggered, this, [this] { selectAll(false); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(L_TypRozdeleni);
    layout->addWidget(PageControl, 1);
    layout->addWidget(CB_ShowHierarchy);
    layout->addWidget(buttons);
    resize(420, 480);

    // Without an open connection the heading stays empty and the pages get no rows.
    if (TADOConnection* c = connection()) {
        TADOQuery q;
        q.setConnection(c);
        q.SQL().setText(QStringLiteral("SELECT Popis FROM TypRozdeleni WHERE Kod = %1").arg(TypRozdeleni));
        q.Open();
        if (!q.Eof())
            L_TypRozdeleni->setText(q.Fields()[0]->AsString());
        q.Close();
    }
    // Without a configuration container the dialog starts with the flat list.
    CB_ShowHierarchy->setChecked(ccf && ccf->currentGetBooleanDefault(ShowHierarchySetting, false));
    // setChecked does not emit clicked, so the first page has to be filled by a direct call.
    switchPage();
    connect(CB_ShowHierarchy, &QCheckBox::clicked, this, [this] { switchPage(); });
}

TVyberRozdeleniForm::~TVyberRozdeleniForm()
{
    // Runs however the dialog was closed, so the chosen view is remembered after "Storno" too.
    if (ccf)
        ccf->currentSetBoolean(ShowHierarchySetting, CB_ShowHierarchy->isChecked(), true);
    LV_Rozdeleni->clear();
    // The records behind the nodes are plain allocations that the tree widget knows nothing of;
    // they have to be freed while the nodes still exist.
    clearTree();
}

// Gives null unless the data module has a connection that is open, so callers need a single test.
TADOConnection* TVyberRozdeleniForm::connection() const
{
    TAbstractDataModule* m = MainDataModule();
    return m && m->Connection && m->Connection->Connected() ? m->Connection.get() : nullptr;
}

// The pointer is stored in the node as a number. A missing node, or one without that data, gives
// null.
TRozdeleniInfo* TVyberRozdeleniForm::infoOf(const QTreeWidgetItem* node)
{
    return node ? reinterpret_cast<TRozdeleniInfo*>(node->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

bool TVyberRozdeleniForm::treeShown() const { return PageControl->currentWidget() == TV_Rozdeleni; }

// Keeps divisions whose life touches the filter period. For 1 to 31 May, one created on 10 May and
// cancelled on 12 May stays, while one cancelled on 30 April drops out; no cancellation date means
// still valid. If either bound is 0 there is no condition at all.
QString TVyberRozdeleniForm::validityCondition() const
{
    if (FFiltrPlatnostOd == 0 || FFiltrPlatnostDo == 0)
        return {};
    // The connection is dereferenced without a test, so it has to be checked first, as
    // readDivisions does.
    const TADOConnection& c = *connection();
    return QStringLiteral(" AND DatumVytvoreni <= %1 AND (DatumZruseni >= %2 OR DatumZruseni IS NULL)")
        .arg(DB_DateToSQLConst(c, false, FFiltrPlatnostDo), DB_DateToSQLConst(c, false, FFiltrPlatnostOd));
}

// The condition passed in is appended as it stands, so it must be empty or begin with " AND".
QList<std::pair<QString, QString>> TVyberRozdeleniForm::readDivisions(const QString& parentCondition) const
{
    QList<std::pair<QString, QString>> rows;
    TADOConnection* c = connection();
    if (!c)
        return rows;
    TADOQuery q;
    q.setConnection(c);
    // The three arguments are replaced in a single call, so a percent sign inside one of the
    // conditions is not taken for a placeholder.
    q.SQL().setText(QStringLiteral("SELECT Kod, Popis FROM Rozdeleni WHERE KodTypuRozdeleni = %1%2%3 ORDER BY Kod")
                        .arg(QString::number(TypRozdeleni), validityCondition(), parentCondition));
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        rows.append({ q.Fields()[0]->AsString(), q.Fields()[1]->AsString() });
    q.Close();
    return rows;
}

// A list that already has rows is left alone; refilling it would lose the ticks when the user
// switches back.
void TVyberRozdeleniForm::fillList()
{
    if (LV_Rozdeleni->topLevelItemCount() > 0)
        return;
    TWaitCursor hourglass;
    LV_Rozdeleni->setUpdatesEnabled(false);
    LV_Rozdeleni->clear();
    for (const auto& [code, text] : readDivisions({})) {
        auto* item = new TListItem(LV_Rozdeleni, { code, text });
        item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        item->setCheckState(0, Qt::Unchecked);
    }
    LV_Rozdeleni->setUpdatesEnabled(true);
}

void TVyberRozdeleniForm::fillTree()
{
    if (TV_Rozdeleni->topLevelItemCount() > 0)
        return;
    TWaitCursor hourglass;
    TV_Rozdeleni->setUpdatesEnabled(false);
    clearTree();
    fillNode(nullptr, {});
    TV_Rozdeleni->setUpdatesEnabled(true);
}

// Reads the children of one division and calls itself for each of them, so there is one query per
// node. A null parent stands for the top level, where both parent columns must be empty. As a
// division is reached through its parent, one whose parent fails the validity condition appears in
// the list but not in the tree.
void TVyberRozdeleniForm::fillNode(QTreeWidgetItem* parent, const QString& code)
{
    const QString condition = parent
        ? QStringLiteral(" AND RozdeleniRodice = %1 AND Rodic = %2")
              .arg(QString::number(TypRozdeleni), DB_VariantToSQLConst(connection(), code))
        : QStringLiteral(" AND RozdeleniRodice IS NULL AND (Rodic IS NULL OR Rodic = '')");
    for (const auto& [childCode, text] : readDivisions(condition)) {
        // Owned through the number stored in the node below, and freed by clearTree.
        auto* info = new TRozdeleniInfo { childCode, text, false };
        auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TV_Rozdeleni);
        node->setText(0, childCode + QStringLiteral(" - ") + text);
        node->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(info)));
        node->setIcon(0, m_unticked);
        fillNode(node, childCode);
    }
}

// The records go first: once the nodes are cleared, the pointers to them are lost.
void TVyberRozdeleniForm::clearTree()
{
    for (QTreeWidgetItemIterator it(TV_Rozdeleni); *it; ++it)
        delete infoOf(*it);
    TV_Rozdeleni->clear();
}

// The one place that changes a node's tick, so that the record, which codesOf reads, and the icon,
// which the user sees, stay equal.
void TVyberRozdeleniForm::setNodeSelected(QTreeWidgetItem* node, bool selected)
{
    if (TRozdeleniInfo* info = infoOf(node))
        info->Selected = selected;
    node->setIcon(0, selected ? m_ticked : m_unticked);
}

// The node's new state is imposed on its whole subtree, whatever the nodes below had before:
// pressing an unticked parent with one ticked child ticks them all. Nodes above it are not
// changed.
void TVyberRozdeleniForm::toggleNode(QTreeWidgetItem* node)
{
    TRozdeleniInfo* info = infoOf(node);
    if (!info)
        return;
    const bool selected = !info->Selected;
    setNodeSelected(node, selected);
    // A work list takes the place of recursion; a child is set first and then queued for its own
    // children.
    QList<QTreeWidgetItem*> below { node };
    while (!below.isEmpty()) {
        QTreeWidgetItem* n = below.takeLast();
        for (int i = 0; i < n->childCount(); ++i) {
            setNodeSelected(n->child(i), selected);
            below << n->child(i);
        }
    }
}

bool TVyberRozdeleniForm::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees events of the whole application and may be called before the tree exists,
    // hence the test of the pointer.
    if (event->type() == QEvent::MouseButtonPress && TV_Rozdeleni && watched == TV_Rozdeleni->viewport()) {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (QTreeWidgetItem* node = TV_Rozdeleni->itemAt(pos)) {
            const QRect rect = TV_Rozdeleni->visualItemRect(node);
            const int iconWidth = TV_Rozdeleni->iconSize().isValid() ? TV_Rozdeleni->iconSize().width() : 16;
            // Only the image toggles; a press elsewhere selects as usual.
            if (pos.x() >= rect.left() && pos.x() < rect.left() + iconWidth + 4)
                toggleNode(node);
        }
    }
    // The press is passed on even after a toggle, so the tree still selects the node.
    return TAbstractStatusSavingForm::eventFilter(watched, event);
}

// The codes come in the order of the page: depth first in the tree, in the current row order in
// the list. Collapsed nodes are included.
QStringList TVyberRozdeleniForm::codesOf(bool tree) const
{
    QStringList codes;
    if (tree) {
        for (QTreeWidgetItemIterator it(TV_Rozdeleni); *it; ++it)
            if (TRozdeleniInfo* info = infoOf(*it); info && info->Selected)
                codes << info->Kod;
    } else {
        for (int i = 0; i < LV_Rozdeleni->topLevelItemCount(); ++i)
            if (LV_Rozdeleni->topLevelItem(i)->checkState(0) == Qt::Checked)
                codes << LV_Rozdeleni->topLevelItem(i)->text(0);
    }
    return codes;
}

// Replaces the whole selection of a page: items not named in the codes lose their tick, and codes
// without an item are ignored. Letter case must match.
void TVyberRozdeleniForm::selectCodes(bool tree, const QStringList& codes)
{
    if (tree) {
        for (QTreeWidgetItemIterator it(TV_Rozdeleni); *it; ++it)
            if (TRozdeleniInfo* info = infoOf(*it))
                setNodeSelected(*it, codes.contains(info->Kod, Qt::CaseSensitive));
    } else {
        for (int i = 0; i < LV_Rozdeleni->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = LV_Rozdeleni->topLevelItem(i);
            item->setCheckState(0, codes.contains(item->text(0), Qt::CaseSensitive) ? Qt::Checked : Qt::Unchecked);
        }
    }
}

QString TVyberRozdeleniForm::KodyVybranychRozdeleni() const
{
    return codesOf(treeShown()).join(QLatin1Char(';'));
}

// Undoes the join above: "A;B" ticks A and B. Blanks around a code are not trimmed. An empty text
// splits into one empty code, which clears the ticks of all divisions that have a code.
void TVyberRozdeleniForm::setKodyVybranychRozdeleni(const QString& codes)
{
    selectCodes(treeShown(), codes.split(QLatin1Char(';')));
}

// Acts on the page shown; the hidden one catches up when switchPage copies the ticks.
void TVyberRozdeleniForm::selectAll(bool selected)
{
    if (treeShown()) {
        for (QTreeWidgetItemIterator it(TV_Rozdeleni); *it; ++it)
            setNodeSelected(*it, selected);
    } else {
        for (int i = 0; i < LV_Rozdeleni->topLevelItemCount(); ++i)
            LV_Rozdeleni->topLevelItem(i)->setCheckState(0, selected ? Qt::Checked : Qt::Unchecked);
    }
}

// Asks for ascending order each time, so a second click on the same heading does not reverse it.
void TVyberRozdeleniForm::sortList(int column)
{
    SortColumn = column;
    LV_Rozdeleni->sortItems(column, Qt::AscendingOrder);
}

void TVyberRozdeleniForm::switchPage()
{
    const bool tree = CB_ShowHierarchy->isChecked();
    PageControl->setCurrentWidget(tree ? static_cast<QWidget*>(TV_Rozdeleni) : LV_Rozdeleni);
    if (tree)
        fillTree();
    else
        fillList();
    // The page being left is empty on the call from the constructor, and then there is nothing to
    // carry over. Later its ticks overwrite those of the page being entered, which may be older.
    const bool otherFilled
        = tree ? LV_Rozdeleni->topLevelItemCount() > 0 : TV_Rozdeleni->topLevelItemCount() > 0;
    if (otherFilled)
        selectCodes(tree, codesOf(!tree));
    TV_Rozdeleni->viewport()->update();
}

// True only when the dialog ended with mrOk; otherwise KodyRozdeleni keeps the caller's value.
bool TVyberRozdeleniForm::Execute(QWidget* owner, TGConfigurationContainer* settings, int _typRozdeleni,
    QString& KodyRozdeleni, TDateTime _filtrPlatnostOd, TDateTime _filtrPlatnostDo)
{
    TVyberRozdeleniForm form(owner, settings, _typRozdeleni, _filtrPlatnostOd, _filtrPlatnostDo);
    // Ticks the page that the constructor has already filled. If the user switches afterwards,
    // these ticks move along.
    form.setKodyVybranychRozdeleni(KodyRozdeleni);
    if (DialogService().execDialog(&form, mrCancel, form.windowTitle()) != mrOk)
        return false;
    KodyRozdeleni = form.KodyVybranychRozdeleni();
    return true;
}
