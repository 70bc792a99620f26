/*
 * Lets the user tick offers on the confirmed menu of one canteen and day, ends their ordering at
 * the current moment and then runs the background agents that the two check boxes ask for. The
 * constructor restores the stored choices and fills the tree, and a change of day or canteen fills
 * it anew. Tree nodes hold bare addresses of the info objects owned by m_types and m_items, so
 * both are built and cleared together. The ticks live in those objects and the icons are drawn
 * from them. OK works from m_items, not from the nodes.
 */
#include "domain/ordering/ui/F_UzavreniObjednavek.h"

#include "client/mainDM.h"
#include "foundation/AgentStatus.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/AgentExecutor.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/OsEnvironment.h"
#include "platform/os/Translation.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Keys under which the destructor stores the choices and the constructor reads them back. A
// renamed key no longer finds the stored value, so the form starts from the default.
const QString kRefekta = QStringLiteral("Refekta");
const QString kGenerovatTerminaly = QStringLiteral("GenerovatTerminaly");
const QString kProvestVyuctovani = QStringLiteral("ProvestVyuctovani");
// Data roles of the tree nodes. kInfoRole keeps the address of the info object as a plain number,
// which says nothing of its type, so kKindRole must be set with it to tell which struct to cast
// to. The next role, Qt::UserRole + 3, is taken by TreeViewGetImageIndex.
constexpr int kInfoRole = Qt::UserRole + 1;
constexpr int kKindRole = Qt::UserRole + 2; // 1 type, 2 item

// Image 0 (not ticked) and 1 (ticked).
QIcon tickImage(bool ticked)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(Qt::white);
    // A one-pixel outline of a 13 by 13 rectangle covers pixels 1 to 14, which leaves a margin of
    // one pixel in the 16-pixel image.
    p.drawRect(1, 1, 13, 13);
    if (ticked) {
        QPen pen(QColor(20, 120, 40));
        pen.setWidth(2);
        p.setPen(pen);
        p.drawLine(4, 8, 7, 11);
        p.drawLine(7, 11, 12, 4);
    }
    // Painting ends here because the painter would otherwise still be active on the pixmap when
    // the icon takes it.
    p.end();
    return QIcon(pm);
}

} // namespace

TForm_UzavreniObjednavek::TForm_UzavreniObjednavek(
    QWidget* AOwner, void* extraData, const QString& IDParameter, TGConfigurationContainer* _ccf)
    : TAbstractStatusSavingForm(AOwner, _ccf, IDParameter, extraData)
{
    setObjectName(QStringLiteral("Form_UzavreniObjednavek"));
    setWindowTitle(_(QStringLiteral("Uzavření objednávek")));
    TAbstractDataModule* dm = MainDataModule();

    QL_Refekta = std::make_unique<TADOQuery>(QStringLiteral("QL_Refekta"));
    QL_Refekta->setConnection(dm ? dm->Connection.get() : nullptr);
    // A canteen is offered up to and including its cancellation day, and without limit when it has
    // none. One cancelled on 10 May is listed for 10 May but not for 11 May.
    QL_Refekta->SQL().setText(QStringLiteral("SELECT Kod, Popis FROM Rozdeleni WHERE (KodTypuRozdeleni = 8) AND "
                                             "((DatumZruseni IS NULL) OR (DatumZruseni >= :datum)) ORDER BY Popis"));
    DS_Refekta = std::make_unique<TDataSource>(QL_Refekta.get());

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    DTP_Den = new TDateTimePicker(this);
    DTP_Den->setObjectName(QStringLiteral("DTP_Den"));
    form->addRow(_(QStringLiteral("Den")), DTP_Den);
    DBLCB_Refekta = new TDBLookupComboBox(this);
    DBLCB_Refekta->setObjectName(QStringLiteral("DBLCB_Refekta"));
    DBLCB_Refekta->setKeyField(QStringLiteral("kod"));
    DBLCB_Refekta->setListField(QStringLiteral("popis"));
    form->addRow(_(QStringLiteral("Refekta")), DBLCB_Refekta);
    TreeView = new QTreeWidget(this);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setHeaderHidden(true);
    TreeView->setColumnCount(1);
    TreeView->setIconSize(QSize(16, 16));
    // Mouse events of an item view arrive at its viewport, so a filter on the tree itself would
    // not see the presses.
    TreeView->viewport()->installEventFilter(this);
    layout->addWidget(TreeView, 1);
    CB_generovatTerminaly = new QCheckBox(_(QStringLiteral("Přegenerovat objednávací terminály")), this);
    CB_generovatTerminaly->setObjectName(QStringLiteral("CB_generovatTerminaly"));
    CB_ProvestVyuctovani = new QCheckBox(_(QStringLiteral("Provést vyúčtování")), this);
    CB_ProvestVyuctovani->setObjectName(QStringLiteral("CB_ProvestVyuctovani"));
    layout->addWidget(CB_generovatTerminaly);
    layout->addWidget(CB_ProvestVyuctovani);

    A_OK = new QAction(_(QStringLiteral("&OK")), this);
    A_OK->setObjectName(QStringLiteral("A_OK"));
    A_OK->setShortcut(QKeySequence(Qt::Key_F12));
    A_OK->setToolTip(_(QStringLiteral("Provést uzavření objednávání zvolených jídel")));
    A_OK->setStatusTip(A_OK->toolTip());
    A_Cancel = new QAction(_(QStringLiteral("&Storno")), this);
    A_Cancel->setObjectName(QStringLiteral("A_Cancel"));
    A_Cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(A_OK);
    addAction(A_Cancel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // The buttons only trigger the actions, so a click and a shortcut take the same path. Cutting
    // the first two characters turns the name A_OK into B_OK.
    for (QAction* a : { A_OK, A_Cancel }) {
        auto* b = new QPushButton(a->text(), this);
        b->setObjectName(QStringLiteral("B_") + a->objectName().mid(2));
        b->setToolTip(a->toolTip());
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    // A_OKExecute throws when nothing is ticked, and an exception must not travel through Qt's
    // event loop. It is shown here and the form stays open for another try.
    connect(A_OK, &QAction::triggered, this, [this] {
        try {
            A_OKExecute();
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
        }
    });
    connect(A_Cancel, &QAction::triggered, this, &TForm_UzavreniObjednavek::A_CancelExecute);

    // Opening.
    TWaitCursor wait;
    const QDate today = DateOf(Date());
    QL_Refekta->Parameters().ParamByName(QStringLiteral("datum")).Value = today;
    QL_Refekta->Open();
    DBLCB_Refekta->setListSource(DS_Refekta.get());
    // Without a configuration the stored code is empty and no canteen is preselected.
    const QString stored = ccf ? ccf->currentGetStringDefault(kRefekta, QString()) : QString();
    bool found = false;
    // The stored canteen may have been cancelled since, so it is selected only if today's list
    // still has it.
    for (QL_Refekta->First(); !QL_Refekta->Eof(); QL_Refekta->Next())
        if (QL_Refekta->FieldByName(QStringLiteral("kod")).AsString() == stored) {
            found = true;
            break;
        }
    DBLCB_Refekta->setKeyValue(found && !stored.isEmpty() ? QVariant(stored) : QVariant());
    DTP_Den->setDate(today);
    CB_generovatTerminaly->setChecked(ccf && ccf->currentGetBooleanDefault(kGenerovatTerminaly, false));
    CB_ProvestVyuctovani->setChecked(ccf && ccf->currentGetBooleanDefault(kProvestVyuctovani, false));
    // The tree is filled once, after the day and canteen are set. The change signals are connected
    // only afterwards, otherwise setting the date above could already run a fill.
    NaplnStrom();
    connect(DTP_Den, &QDateTimeEdit::dateChanged, this, &TForm_UzavreniObjednavek::DTP_DenChange);
    connect(DBLCB_Refekta, &TDBLookupControl::Click, this, &TForm_UzavreniObjednavek::DBLCB_RefektaChange);
}

TForm_UzavreniObjednavek::~TForm_UzavreniObjednavek()
{
    // The choices are stored however the form was closed, Storno included. They are read before
    // the lookup loses its list below.
    if (ccf) {
        ccf->currentSetStringDefault(kRefekta, Refekta(), QString());
        ccf->currentSetBooleanDefault(kGenerovatTerminaly, CB_generovatTerminaly->isChecked(), false);
        ccf->currentSetBooleanDefault(kProvestVyuctovani, CB_ProvestVyuctovani->isChecked(), false);
    }
    // The child widgets are deleted by the base class, after the members DS_Refekta and QL_Refekta
    // are gone. The lookup must therefore let go of the source here.
    DBLCB_Refekta->setListSource(nullptr);
    QL_Refekta->Close();
    clearTree();
    TreeView->viewport()->removeEventFilter(this);
    // eventFilter tests this pointer, so events that arrive during the rest of the destruction are
    // not taken for presses on the tree.
    TreeView = nullptr;
}

TDateTime TForm_UzavreniObjednavek::Den() const
{
    return EncodeDateTime(DTP_Den->date());
}

// With no canteen chosen the key value is an invalid variant, which converts to an empty string.
QString TForm_UzavreniObjednavek::Refekta() const
{
    return DBLCB_Refekta->KeyValue().toString();
}

// Gives null for a null node and for an offer node, so callers use it to tell the two kinds apart.
// The cast is valid only because the kind is checked first, and the pointer lasts until the next
// clearTree.
TMenuTypeInfo* TForm_UzavreniObjednavek::TypeInfo(QTreeWidgetItem* node) const
{
    return node && node->data(0, kKindRole).toInt() == 1
        ? reinterpret_cast<TMenuTypeInfo*>(node->data(0, kInfoRole).value<quintptr>())
        : nullptr;
}

// The counterpart of TypeInfo for offer nodes, with null for a meal type.
TMenuItemInfo* TForm_UzavreniObjednavek::ItemInfo(QTreeWidgetItem* node) const
{
    return node && node->data(0, kKindRole).toInt() == 2
        ? reinterpret_cast<TMenuItemInfo*>(node->data(0, kInfoRole).value<quintptr>())
        : nullptr;
}

void TForm_UzavreniObjednavek::clearTree()
{
    // The nodes go first, since they hold addresses of the objects freed next. Pointers got from
    // TypeInfo or ItemInfo before this call are dead after it.
    TreeView->clear();
    m_types.clear();
    m_items.clear();
}

// Rebuilds the tree from the database. Ticks are not carried over: the new info objects start
// unticked, so a change of day or canteen drops the selection.
void TForm_UzavreniObjednavek::NaplnStrom()
{
    TWaitCursor wait;
    TreeView->setUpdatesEnabled(false);
    // Turns repainting back on at every way out, including the early return and an exception from
    // the query.
    struct TResume {
        QTreeWidget* t;
        ~TResume() { t->setUpdatesEnabled(true); }
    } resume { TreeView };
    clearTree();
    TAbstractDataModule* dm = MainDataModule();
    if (!dm)
        return;
    TADOQuery q;
    q.setConnection(dm->Connection.get());
    // Takes offers of a confirmed menu that may be ordered and whose deadline is missing or still
    // ahead. An offer closed by OK gets the current time as its deadline and so drops out of later
    // fills. The sorting keeps the rows of one type together, which the loop below relies on.
    q.SQL().setText(QStringLiteral(
        "SELECT t.Kod, t.Popis, p.ID, p.CisloNabidky, p.PopisNabidky FROM Jidelnicek j, PolozkaJidelnicku p, "
        "TypDennihoJidla t WHERE (j.KodTypuRozdeleni = 8) AND (j.Refekta = :refekta) AND (j.Den = :den) AND "
        "(j.Potvrzeno <> 0) AND (p.KodTypuRozdeleni = j.KodTypuRozdeleni) AND (p.Refekta = j.Refekta) AND "
        "(p.Den = j.Den) AND (p.ObjednavkyNepovoleny = 0) AND ((p.prijemObjednavek_Do IS NULL) OR "
        "(p.prijemObjednavek_Do > :ted)) AND (p.TypDennihoJidla = t.Kod) ORDER BY t.Poradi, t.Kod, p.CisloNabidky"));
    TParameters& params = q.Parameters();
    params.ParamByName(QStringLiteral("refekta")).Value = Refekta();
    params.ParamByName(QStringLiteral("den")).Value = DTP_Den->date();
    params.ParamByName(QStringLiteral("ted")).Value = QDateTimeFromDateTime(Now());
    q.Open();
    QTreeWidgetItem* typeNode = nullptr;
    QString lastCode;
    for (; !q.Eof(); q.Next()) {
        const QString code = q.FieldByName(QStringLiteral("Kod")).AsString();
        // A new type node starts when the code changes: rows with codes A, A, B give two nodes
        // with two offers and one. The test for a null node covers the first row even if its code
        // is empty.
        if (!typeNode || code != lastCode) {
            auto info = std::make_unique<TMenuTypeInfo>();
            info->code = code;
            info->description = q.FieldByName(QStringLiteral("Popis")).AsString();
            typeNode = new QTreeWidgetItem(TreeView, QStringList { info->description });
            typeNode->setData(0, kKindRole, 1);
            typeNode->setData(0, kInfoRole, QVariant::fromValue(quintptr(info.get())));
            typeNode->setExpanded(true);
            // The node already holds the object's address. Moving the unique_ptr, or a later
            // growth of the vector, does not move the object itself, so the address stays valid.
            m_types.push_back(std::move(info));
            lastCode = code;
        }
        auto info = std::make_unique<TMenuItemInfo>();
        info->ID = q.FieldByName(QStringLiteral("ID")).AsInteger();
        info->menuIndex = q.FieldByName(QStringLiteral("CisloNabidky")).AsInteger();
        info->description = q.FieldByName(QStringLiteral("PopisNabidky")).AsString();
        // Offer 2 described as "Guláš" is shown as "2. Guláš".
        auto* node = new QTreeWidgetItem(
            typeNode, QStringList { QString::number(info->menuIndex) + QStringLiteral(". ") + info->description });
        node->setData(0, kKindRole, 2);
        node->setData(0, kInfoRole, QVariant::fromValue(quintptr(info.get())));
        m_items.push_back(std::move(info));
    }
    TreeView->expandAll();
    refreshImages();
}

void TForm_UzavreniObjednavek::DTP_DenChange()
{
    // The list of canteens depends on the day, so it is reopened with the new date before the tree
    // is filled.
    QL_Refekta->Close();
    QL_Refekta->Parameters().ParamByName(QStringLiteral("datum")).Value = DTP_Den->date();
    QL_Refekta->Open();
    NaplnStrom();
}

void TForm_UzavreniObjednavek::DBLCB_RefektaChange()
{
    // The tree must show the canteen chosen: OK closes what it shows.
    NaplnStrom();
}

// Works out the icon from the tick in the info object and replaces it only when it has changed.
// The node must not be null.
int TForm_UzavreniObjednavek::TreeViewGetImageIndex(QTreeWidgetItem* node)
{
    bool selected = false;
    if (TMenuTypeInfo* t = TypeInfo(node))
        selected = t->selected;
    else if (TMenuItemInfo* i = ItemInfo(node))
        selected = i->selected;
    const int index = selected ? 1 : 0;
    // The role keeps the index plus one, because unset data reads as 0. A new unticked node has
    // index 0 and compares 0 with 1, so it gets its first icon; on the next call 1 equals 1 and
    // nothing is drawn.
    if (node->data(0, Qt::UserRole + 3).toInt() != index + 1) {
        node->setIcon(0, tickImage(selected));
        node->setData(0, Qt::UserRole + 3, index + 1);
    }
    return index;
}

void TForm_UzavreniObjednavek::refreshImages()
{
    // Two levels are enough, since NaplnStrom puts types at the top and offers directly below
    // them.
    for (int i = 0; i < TreeView->topLevelItemCount(); ++i) {
        QTreeWidgetItem* t = TreeView->topLevelItem(i);
        TreeViewGetImageIndex(t);
        for (int k = 0; k < t->childCount(); ++k)
            TreeViewGetImageIndex(t->child(k));
    }
}

void TForm_UzavreniObjednavek::TreeViewMouseDown(int x, int y)
{
    QTreeWidgetItem* node = TreeView->itemAt(x, y);
    if (!node)
        return;
    const QRect r = TreeView->visualItemRect(node);
    // The sensitive area is the icon width plus 4 pixels from the left edge of the item. With a
    // 16-pixel icon and an item starting at x = 20 it runs from 20 to 39; a press on the text
    // beyond ticks nothing.
    const QRect icon(r.left(), r.top(), TreeView->iconSize().width() + 4, r.height());
    if (!icon.contains(x, y))
        return;
    if (TMenuTypeInfo* t = TypeInfo(node)) {
        // The offers take the new state of the type whatever they had before, so a mixed group
        // becomes uniform.
        t->selected = !t->selected;
        for (int k = 0; k < node->childCount(); ++k)
            if (TMenuItemInfo* i = ItemInfo(node->child(k)))
                i->selected = t->selected;
    } else if (TMenuItemInfo* i = ItemInfo(node)) {
        i->selected = !i->selected;
        // A type must not stay ticked once one of its offers is not. The reverse is not done:
        // ticking the last offer leaves the type unticked, which does not affect OK, as it reads
        // the offers only.
        if (!i->selected)
            if (TMenuTypeInfo* t = TypeInfo(node->parent()))
                t->selected = false;
    }
    refreshImages();
    TreeView->viewport()->update();
}

bool TForm_UzavreniObjednavek::eventFilter(QObject* watched, QEvent* event)
{
    // The second press of a double-click comes as a different event type and does not tick again.
    // The event is passed on afterwards, so the tree still handles selection and folding itself.
    if (TreeView && watched == TreeView->viewport() && event->type() == QEvent::MouseButtonPress) {
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        TreeViewMouseDown(p.x(), p.y());
    }
    return TAbstractStatusSavingForm::eventFilter(watched, event);
}

// Runs one agent and waits for it before reading its status, so successive calls do not overlap.
// For results 1 and 2 the final message and then the log are appended to errList, which collects
// the output of several runs.
void TForm_UzavreniObjednavek::runAgent(const QString& fileName, const QStringList& arguments, QStringList& errList)
{
    TAgentExecutor executor(fileName, arguments, OsProgramFolder());
    executor.launchAgent(true, true, 50);
    executor.waitForAgent(true, false);
    TAgentStatus* status = executor.status();
    const int result = status ? status->agentResult() : 1;
    if (result == 1 || result == 2) {
        if (status) {
            errList << status->finalMessage();
            QStringList log;
            status->getLog(log);
            errList << log;
        }
    }
}

// Closes the ticked offers first and starts the agents after that, so they work with the new
// deadlines. Without a data module nothing happens and the form stays open.
void TForm_UzavreniObjednavek::A_OKExecute()
{
    TAbstractDataModule* dm = MainDataModule();
    if (!dm)
        return;
    int pocet = 0;
    {
        // The inner block ends the wait cursor before a message can appear.
        TWaitCursor wait;
        const QString source = windowTitle() + QStringLiteral(" <TForm_UzavreniObjednavek>");
        for (const auto& item : m_items) {
            if (!item->selected)
                continue;
            // Moves the end of ordering to this moment. The time is read anew for each row, so the
            // deadlines of one run may differ slightly.
            dm->ExecuteSQL(QStringLiteral("UPDATE PolozkaJidelnicku SET prijemObjednavek_Do = %1 WHERE ID = %2")
                               .arg(dm->dateTimeToSQLConst(Now(), false))
                               .arg(item->ID),
                source, true);
            ++pocet;
        }
    }
    // With nothing updated, no agent is started. The handler connected to A_OK shows the message.
    if (pocet == 0)
        throw Exception(_(QStringLiteral("Nebyly vybrány žádné položky jídelníčku pro uzavření!")));

    const QString user = dm->userName();
    const QString timeout = QStringLiteral("-ct:") + QString::number(dm->Connection->ConnectionTimeout);
    // One value per argument: a quote or a blank in a name adds no switch.
    auto terminal = [&](int task) {
        // Task 5 for canteen K1 gives the arguments 5, -canteens:K1, -alwayslog, then the user and
        // the timeout.
        return QStringList { QString::number(task), QStringLiteral("-canteens:") + Refekta(),
            QStringLiteral("-alwayslog"), QStringLiteral("-user:") + user, timeout };
    };
    // Unlike the terminal arguments, these name no canteen.
    const QStringList processing
        = { QStringLiteral("0"), QStringLiteral("-alwayslog"), QStringLiteral("-user:") + user, timeout };
    QStringList errList;
    const bool regenerate = CB_generovatTerminaly->isChecked();
    // With both boxes ticked the order is terminal task 5, processing, terminal task 1. Settlement
    // alone runs just the processing agent, regeneration alone just terminal task 1, and with
    // neither box no agent starts.
    if (CB_ProvestVyuctovani->isChecked()) {
        if (regenerate)
            runAgent(QString::fromLatin1(TerminalAgent), terminal(5), errList);
        runAgent(QString::fromLatin1(ProcessingAgent), processing, errList);
        if (regenerate)
            runAgent(QString::fromLatin1(TerminalAgent), terminal(1), errList);
    } else if (regenerate) {
        runAgent(QString::fromLatin1(TerminalAgent), terminal(1), errList);
    }

    // Agent errors change only the message. The deadlines are already written and are not taken
    // back, and the form closes with mrOk in both cases.
    if (errList.isEmpty()) {
        InfoMsg(_(QStringLiteral("Uzavření objednávání vybraných položek jídelníčku pooběhlo úspěšně."))
            + QStringLiteral("\r\n")
            + _(QStringLiteral("Počet uzavřených položek jídelníčku: %1.")).arg(pocet));
    } else if (WarnQuestMsg(_(QStringLiteral("Při uzavření objednávání vybraných položek jídelníčku došlo k chybám!"))
                       + QStringLiteral("\r\n") + _(QStringLiteral("Přejete si zobrazit seznam chyb?")),
                   true)) {
        ShowStringListViewer(_(QStringLiteral("Chyby")), errList);
    }
    done(mrOk);
}

void TForm_UzavreniObjednavek::A_CancelExecute()
{
    done(mrCancel);
}
