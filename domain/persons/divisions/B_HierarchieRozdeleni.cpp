/*
 * Shows the divisions of one type as a tree built from their parent links, beside a grid of either
 * all divisions of that type or those under the current node. Both datasets select from the same
 * table and are narrowed by filters built from two stored settings, the chosen type and the grid
 * mode. The tree dataset's events drive the rest: before it opens, the closure table is checked
 * and, if the user agrees, rebuilt; when its record changes, the grid is refiltered or moved.
 * m_rebuilding mutes that second reaction while the tree is being filled.
 */
#include "domain/persons/divisions/B_HierarchieRozdeleni.h"

#include "database/DBPlatform.h"
#include "domain/persons/divisions/B_Rozdeleni.h"
#include "domain/persons/divisions/F_Rozdeleni.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "frame/AHierarchy.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>

namespace {

const QString BaseTable = QStringLiteral("Rozdeleni");
// A division is identified by type and code together, so each key list here names two fields in
// that order. KodTypuRozdeleni corresponds to RozdeleniRodice, TypNadrazene and TypPodrizene, and
// Kod to Rodic, KodNadrazene and KodPodrizene; swapping one pair would link unrelated divisions.
const QString KeyFields = QStringLiteral("KodTypuRozdeleni;Kod");
const QString LinkFields = QStringLiteral("RozdeleniRodice;Rodic");
const QString HierarchyTable = QStringLiteral("HierarchieRozdeleni");
const QString SuperiorKeys = QStringLiteral("TypNadrazene;KodNadrazene");
const QString SubordinateKeys = QStringLiteral("TypPodrizene;KodPodrizene");

// Null when there is no main data module or it holds no connection; treeBeforeOpen relies on this
// to skip the check.
TADOConnection* connection()
{
    TAbstractDataModule* dm = MainDataModule();
    return dm ? dm->Connection.get() : nullptr;
}

// The SQL carries no condition of its own: getTreeStaticFilter and getStaticFilter narrow it to
// the chosen type.
std::unique_ptr<TADOQuery> divisionQuery(const char* name, bool staticCursor)
{
    auto q = std::make_unique<TADOQuery>(QString::fromLatin1(name));
    q->setConnection(connection());
    if (staticCursor)
        q->CursorType = ctStatic;
    q->SQL().Add(QStringLiteral("select * from Rozdeleni"));
    return q;
}

// Used around the slots, because Qt does not support exceptions that leave a slot. EAbort ends the
// action without a message; other standard exceptions are shown to the user.
void runGuarded(const std::function<void()>& run)
{
    try {
        run();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
}

} // namespace

// Has to pass the same table and field lists as RegenerateDivisionHierarchy, otherwise a table
// just rebuilt could still be reported as out of step.
bool CheckDivisionHierarchy(TADOConnection* connection)
{
    return THierarchyList::CheckHierarchy(
        connection, BaseTable, KeyFields, LinkFields, HierarchyTable, SuperiorKeys, SubordinateKeys);
}

void RegenerateDivisionHierarchy(TADOConnection* connection)
{
    THierarchyList::RegenerateHierarchy(
        connection, BaseTable, KeyFields, LinkFields, HierarchyTable, SuperiorKeys, SubordinateKeys);
}

// Defined here, where TADOQuery is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
THierarchieRozdeleniQueries::~THierarchieRozdeleniQueries() = default;

THierarchieRozdeleniBrowser::THierarchieRozdeleniBrowser(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractHierarchyBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(QStringLiteral("Hierarchie rozdělení osob"));
    HelpContext = 1720;
    Q_RozdeleniTree = divisionQuery("Q_RozdeleniTree", true);
    Q_RozdeleniBrowser = divisionQuery("Q_RozdeleniBrowser", false);
    TreeDataSource->setDataSet(Q_RozdeleniTree.get());
    Q_RozdeleniTree->BeforeOpen.add([this](TCustomADODataSet&) { treeBeforeOpen(); });
    Q_RozdeleniTree->AfterScroll.add([this](TCustomADODataSet&) { treeAfterScroll(); });
    Q_RozdeleniTree->OnNewRecord.add([this](TCustomADODataSet& d) { setNewDivisionDefaults(d); });

    QL_TypRozdeleni = DivisionLookupList("QL_TypRozdeleni", DivisionTypeListSQL(true).join(QLatin1Char('\n')));
    DS_TypRozdeleni.setDataSet(QL_TypRozdeleni.get());

    auto* fast = new QHBoxLayout(PanelFastFilter);
    fast->setContentsMargins(4, 2, 4, 2);
    DBLCB_DruhRozdeleni = NewDivisionTypeFilter(PanelFastFilter, &DS_TypRozdeleni, &LabelTypRozdeleni);
    LabelZobrazit = new QLabel(QStringLiteral("Zobrazit :"), PanelFastFilter);
    RB_VsechnaRozdeleni = new QRadioButton(QStringLiteral("Všechna rozdělení"), PanelFastFilter);
    RB_VsechnaRozdeleni->setObjectName(QStringLiteral("RB_VsechnaRozdeleni"));
    RB_PodrizenaRozdeleni
        = new QRadioButton(QStringLiteral("Rozdělení podřízená položce vybrané ve stromu"), PanelFastFilter);
    RB_PodrizenaRozdeleni->setObjectName(QStringLiteral("RB_PodrizenaRozdeleni"));
    fast->addWidget(LabelTypRozdeleni);
    fast->addWidget(DBLCB_DruhRozdeleni);
    fast->addSpacing(12);
    fast->addWidget(LabelZobrazit);
    fast->addWidget(RB_VsechnaRozdeleni);
    fast->addWidget(RB_PodrizenaRozdeleni);
    fast->addStretch();
    PanelFastFilter->setVisible(true);

    A_RegenerovatHierarchii = new QAction(this);
    A_RegenerovatHierarchii->setObjectName(QStringLiteral("A_RegenerovatHierarchii"));
    A_RegenerovatHierarchii->setText(QStringLiteral("Přegenerovat hierarchii"));
    A_RegenerovatHierarchii->setToolTip(QStringLiteral("Přegenerovat tabulku s hierarchií rozdělení"));
    auto* button = new QToolButton(TreeActionsPanel);
    button->setObjectName(QStringLiteral("SB_RegenerovatHierarchii"));
    button->setDefaultAction(A_RegenerovatHierarchii);
    auto* actions = static_cast<QHBoxLayout*>(TreeActionsPanel->layout());
    // Index count() - 1 puts the button before the last item of the layout: with three items it
    // goes in at 2 and the last one moves to 3.
    actions->insertWidget(actions->count() - 1, button);
    connect(A_RegenerovatHierarchii, &QAction::triggered, this,
        [this] { runGuarded([this] { A_RegenerovatHierarchiiExecute(); }); });

    if (QL_TypRozdeleni->Connection())
        QL_TypRozdeleni->Open();
    // The stored choices go into the controls before the signals are connected below, so restoring
    // them cannot run the click handlers and write the settings back.
    DBLCB_DruhRozdeleni->setKeyValue(kodZvolenehoDruhuRozdeleni());
    (kteraRozdeleni() == 1 ? RB_PodrizenaRozdeleni : RB_VsechnaRozdeleni)->setChecked(true);
    connect(DBLCB_DruhRozdeleni, &TDBLookupControl::Click, this,
        [this] { runGuarded([this] { DBLCB_DruhRozdeleniClick(); }); });
    connect(RB_VsechnaRozdeleni, &QRadioButton::clicked, this,
        [this] { runGuarded([this] { RB_KteraRozdeleniClick(); }); });
    connect(RB_PodrizenaRozdeleni, &QRadioButton::clicked, this,
        [this] { runGuarded([this] { RB_KteraRozdeleniClick(); }); });
}

THierarchieRozdeleniBrowser::~THierarchieRozdeleniBrowser()
{
    // The combo sits on a panel of the base and outlives this class's members, so it must let go
    // of DS_TypRozdeleni before that source and its query are destroyed.
    DBLCB_DruhRozdeleni->setListSource(nullptr);
    QL_TypRozdeleni->Close();
    // The tree and its list go with the base; the dataset's handlers must
    // not reach this part any more.
    Q_RozdeleniTree->BeforeOpen.clear();
    Q_RozdeleniTree->AfterScroll.clear();
    Q_RozdeleniTree->OnNewRecord.clear();
}

// Falls back to type 1 without a configuration container or a stored choice.
// StoreChosenDivisionType passes the same default when writing, so the two values belong together.
int THierarchieRozdeleniBrowser::kodZvolenehoDruhuRozdeleni() const
{
    return ccf ? ccf->currentGetIntegerDefault(KodZvolenehoDruhuRozdeleni, 1) : 1;
}

int THierarchieRozdeleniBrowser::kteraRozdeleni() const
{
    return ccf ? ccf->currentGetIntegerDefault(QF_KteraRozdeleni, 0) : 0;
}

TCustomADODataSet* THierarchieRozdeleniBrowser::getBrowserDataSet()
{
    return Q_RozdeleniBrowser.get();
}

TBrowserFormClass THierarchieRozdeleniBrowser::getBrowserFormClass()
{
    return TBrowserFormClass::of<TFormMP_Rozdeleni>();
}

TBrowserFormClass THierarchieRozdeleniBrowser::getTreeFormClass()
{
    return TBrowserFormClass::of<TFormMP_Rozdeleni>();
}

// Built from the settings at each call, so a newly stored type counts from the next filtering on.
// Type 3 gives "(KodTypuRozdeleni = 3)".
QString THierarchieRozdeleniBrowser::getTreeStaticFilter()
{
    return QStringLiteral("(KodTypuRozdeleni = %1)").arg(kodZvolenehoDruhuRozdeleni());
}

// In mode 1, with type 2 chosen and the tree on division 15 of that type, a type 2 division is
// kept only if the closure table has a row with (2, 15) as superior and that division as
// subordinate. If the tree is closed or empty there is no superior to ask for, and the filter
// falls back to the whole type.
QString THierarchieRozdeleniBrowser::getStaticFilter()
{
    QString where = QStringLiteral("(KodTypuRozdeleni = %1)").arg(kodZvolenehoDruhuRozdeleni());
    TADOQuery* tree = Q_RozdeleniTree.get();
    if (kteraRozdeleni() == 1 && tree->Active() && !tree->IsEmpty()) {
        where += QStringLiteral(" and exists (select * from HierarchieRozdeleni H where (H.typPodrizene = "
                                "Rozdeleni.KodTypuRozdeleni) and (H.kodPodrizene = Rozdeleni.Kod) and "
                                "(H.typNadrazene = %1) and (H.kodNadrazene = %2))")
                     .arg(tree->FieldByName(QStringLiteral("KodTypuRozdeleni")).AsInteger())
                     .arg(DB_VariantToSQLConst(connection(), tree->FieldByName(QStringLiteral("Kod")).Value()));
    }
    return where;
}

void THierarchieRozdeleniBrowser::setupHierarchyList(THierarchyList* list)
{
    list->SetFieldNames(QStringLiteral("kod;popis"), KeyFields, LinkFields);
    list->SetHierarchyTable(connection(), HierarchyTable, SuperiorKeys, SubordinateKeys);
    setEnableDragAndDropFromGrid(false);
}

// Without the flag, each record passed while the tree is filled would reach treeAfterScroll and
// refilter or move the grid.
void THierarchieRozdeleniBrowser::CreateHierarchyTree()
{
    {
        const bool was = m_rebuilding;
        m_rebuilding = true;
        // Puts back the former value, not simply false, so a nested rebuild does not unmute the
        // outer one; being a destructor, it also runs when an exception leaves the block.
        struct Back {
            bool& flag;
            bool value;
            ~Back() { flag = value; }
        } back { m_rebuilding, was };
        TAbstractHierarchyBrowser::CreateHierarchyTree();
        // Filling the tree walks its dataset to the end: the record under the
        // selected node becomes current again.
        if (fHierarchyList && HierarchyTreeView->currentItem())
            fHierarchyList->TreeNodeChanged(HierarchyTreeView->currentItem());
    }
    // The scroll events were ignored during the rebuild, so in mode 1 the grid's filter is applied
    // once here for the division that is now current.
    if (kteraRozdeleni() == 1 && mainDataSet() && mainDataSet()->Active())
        activateCurrentFilter();
}

// The mode button is set again from the settings before the filter is applied. QRadioButton does
// not emit clicked on setChecked, so this does not run RB_KteraRozdeleniClick.
void THierarchieRozdeleniBrowser::FormShow()
{
    TAbstractHierarchyBrowser::FormShow();
    (kteraRozdeleni() == 1 ? RB_PodrizenaRozdeleni : RB_VsechnaRozdeleni)->setChecked(true);
    runGuarded([this] { activateCurrentFilter(); });
}

// With no type chosen the lists stay as they are. The type must be stored before the refresh,
// since both static filters read it from the settings and not from the combo.
void THierarchieRozdeleniBrowser::DBLCB_DruhRozdeleniClick()
{
    if (!StoreChosenDivisionType(DBLCB_DruhRozdeleni, ccf))
        return;
    refreshDataSet(true);
    applyTreeFilter();
}

// The mode is stored before refiltering because getStaticFilter reads it from the settings, not
// from the buttons.
void THierarchieRozdeleniBrowser::RB_KteraRozdeleniClick()
{
    if (ccf)
        ccf->currentSetIntegerDefault(QF_KteraRozdeleni, RB_PodrizenaRozdeleni->isChecked() ? 1 : 0, 0);
    activateCurrentFilter();
}

// In mode 1 the new current division changes the grid's filter; in mode 0 the rows stay and the
// grid only moves to the same division.
void THierarchieRozdeleniBrowser::treeAfterScroll()
{
    if (!fHierarchyList || m_rebuilding)
        return;
    TADOQuery* tree = Q_RozdeleniTree.get();
    if (kteraRozdeleni() == 1) {
        activateCurrentFilter();
        return;
    }
    TCustomADODataSet* grid = mainDataSet();
    // The code alone is enough to find the row, because the grid's filter already limits it to the
    // chosen type.
    if (!tree->ControlsDisabled() && grid && grid->Active())
        grid->Locate(QStringLiteral("kod"), tree->FieldByName(QStringLiteral("Kod")).Value());
}

// Answering No leaves the closure table untouched and does not stop the opening, so the question
// comes back at the next opening for as long as the check fails.
void THierarchieRozdeleniBrowser::treeBeforeOpen()
{
    TADOConnection* c = connection();
    if (!c || CheckDivisionHierarchy(c))
        return;
    if (QuestMsg(QStringLiteral("Tabulku \"hierarchie rozdělení\" je nutno aktualizovat. Zřejmě došlo ke změně "
                                "(přesunu) některých rozdělení. Program provede aktualizaci tabulky automaticky. "
                                "Při větším počtu rozdělení to může chvíli trvat. ")
                + QStringLiteral("\r\n\r\n")
                + QStringLiteral("Aktualizace se nesmí provádět na více počítačích najednou! Přejete si provést "
                                 "aktualizaci?"),
            true)) {
        TWaitCursor hourglass;
        RegenerateDivisionHierarchy(c);
    }
}

// Rebuilds without consulting CheckDivisionHierarchy, so the user can force it even when the table
// appears to agree.
bool THierarchieRozdeleniBrowser::A_RegenerovatHierarchiiExecute()
{
    if (!QuestMsg(QStringLiteral("Opravdu si přejete přegenerovat tabulku s hierarchií rozdělení?")
                + QStringLiteral("\r\n") + QStringLiteral("Při větším počtu rozdělení může operace chvíli trvat."),
            false))
        return false;
    TWaitCursor hourglass;
    RegenerateDivisionHierarchy(connection());
    return true;
}

// Shared by the tree dataset's OnNewRecord and the grid's onNewRecordAction. The type has to be
// the one both filters use, or the new division would drop out of the lists it was added in.
void THierarchieRozdeleniBrowser::setNewDivisionDefaults(TCustomADODataSet& dataSet)
{
    dataSet.FieldByName(QStringLiteral("KodTypuRozdeleni")).setValue(kodZvolenehoDruhuRozdeleni());
    dataSet.FieldByName(QStringLiteral("DatumVytvoreni")).setAsDateTime(Date());
}

void THierarchieRozdeleniBrowser::onNewRecordAction()
{
    TAbstractHierarchyBrowser::onNewRecordAction();
    setNewDivisionDefaults(*mainDataSet());
}
