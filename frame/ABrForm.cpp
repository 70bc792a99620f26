/*
 * Runs the dialog in which one record is shown, edited, inserted, copied, deleted, printed and
 * stepped through. The constructor builds panels and actions, CreateCustom binds settings, scripts
 * and dataset, FormShow opens the dataset and hooks its events, and FormHide or the destructor
 * takes the hooks away. Two datasets matter: mainDataSet is edited and posted, masterDataSet is
 * navigated; they differ when the form's query is a detail of the owning browser's data source.
 * Moves, printing and OK first go through postCurrentRecord, and script events are switched off
 * around steps that would raise them wrongly.
 */
#include "frame/ABrForm.h"
#include "frame/ToolIcons.h"

#include "database/DBSQLUtils.h"
#include "database/DBSecurity.h"
#include "database/DBStructure.h"
#include "database/DBUtils.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "frame/ABrowser.h"
#include "frame/ADModule.h"
#include "frame/ClassRegistry.h"
#include "frame/ReportingInterface.h"
#include "frame/ScriptingInterface.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString ActionCategory = QStringLiteral("AbstractBrowserForm");
// Name of the dynamic property in which the jump list keeps the widget that had the focus;
// LookupMoveCloseUp reads it back.
const char* const TagProperty = "LookupMoveTag";

// Null without a main data module or without its security object; rightRead and lookupMoveSource
// take null as "no restriction".
TSecurity* security()
{
    TAbstractDataModule* dm = MainDataModule();
    return dm ? dm->security.get() : nullptr;
}

// Null under the same conditions as security(); no table then counts as a system table and no key
// names are known.
TDBStructure* structure()
{
    TAbstractDataModule* dm = MainDataModule();
    return dm ? dm->structure.get() : nullptr;
}

// A menu caption without its hot-key marks ("&&" stands for one '&').
QString withoutHotKey(const QString& caption)
{
    // "&Tisk && náhled" becomes "Tisk & náhled": the mark before T is dropped and the pair gives
    // one character. A single mark at the end is dropped too.
    QString out;
    out.reserve(caption.size());
    for (int i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += caption[i];
    }
    return out;
}

// The reverse of withoutHotKey: a report "A&B" is shown from "A&&B" and read back as "A&B".
// Reports are found by the text of their menu item, so the two functions must stay in step.
QString menuCaption(const QString& name)
{
    QString c = name;
    return c.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Hidden parents count too, since isVisible is false below them; null is refused.
bool canTakeFocus(const QWidget* w)
{
    return w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus;
}

// A null dataset counts as not being edited, so callers need no check of their own.
bool editingOrInserting(const TCustomADODataSet* ds)
{
    return ds && (ds->State() == dsEdit || ds->State() == dsInsert);
}

} // namespace

// ---------------------------------------------------------------- jump-list columns

bool LookupMoveFieldTypeUsable(TFieldType t)
{
    // A list of exclusions: a type not named here counts as usable, so a new field type with
    // binary or nested contents has to be added.
    switch (t) {
    case ftUnknown:
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftCursor:
    case ftADT:
    case ftArray:
    case ftReference:
    case ftDataSet:
    case ftOraBlob:
    case ftOraClob:
    case ftVariant:
    case ftInterface:
    case ftIDispatch:
    case ftWideMemo:
        return false;
    default:
        return true;
    }
}

TLookupMoveColumns ChooseLookupMoveColumns(const TLookupMoveSource& source)
{
    // Two passes, so a field's own name wins over an origin even when the field with that origin
    // stands earlier. Case does not matter, and the first of several equal names is taken.
    auto find = [&](const QString& name) -> const TLookupMoveField* {
        for (const TLookupMoveField& f : source.fields)
            if (f.name.compare(name, Qt::CaseInsensitive) == 0)
                return &f;
        for (const TLookupMoveField& f : source.fields)
            if (!f.origin.isEmpty() && f.origin.compare(name, Qt::CaseInsensitive) == 0)
                return &f;
        return nullptr;
    };
    TLookupMoveColumns result;
    QStringList& columns = result.columns;
    auto addOnce = [&](const QString& name) {
        // A name of the structure may be a field's origin: counted as that field.
        const TLookupMoveField* f = find(name);
        // A name that matches no field, such as a key column the query does not select, is kept
        // for now. It counts towards the four columns below and drops out when listField is built.
        const QString column = f ? f->name : name;
        if (!columns.contains(column, Qt::CaseInsensitive))
            columns << column;
    };
    if (source.isQuery) {
        static const QRegularExpression blanks(QStringLiteral("[\t\n\r ]"));
        for (const QString& item : source.orderBy.split(QLatin1Char(','))) {
            // Only the first word of each part counts: "Jmeno desc, t.Kod" gives "Jmeno" and
            // "t.Kod", the second being found where a field has that origin. A call such as
            // "isnull(a, 0)" falls into "isnull(a" and "0)", which match no field and are skipped.
            const QString word = item.split(blanks, Qt::SkipEmptyParts).value(0);
            if (word.isEmpty())
                continue;
            if (const TLookupMoveField* f = find(word); f && f->readable)
                addOnce(f->name);
        }
    }
    if (source.isTable)
        for (const QString& part : source.indexFieldNames.split(QLatin1Char(';'))) {
            const QString name = part.trimmed();
            if (!name.isEmpty())
                addOnce(name);
        }
    // Every readable key column is listed, but the lookup key is a single field, so only the first
    // key column can become it.
    for (int i = 0; i < source.primaryKeys.size(); ++i) {
        const auto& [name, readable] = source.primaryKeys[i];
        if (readable)
            addOnce(name);
        if (i == 0 && readable)
            result.keyField = name;
    }
    // With no key known, or an unreadable first one, the first field whose type can be compared
    // and shown takes its place.
    if (result.keyField.isEmpty())
        for (const TLookupMoveField& f : source.fields)
            if (LookupMoveFieldTypeUsable(f.type)) {
                result.keyField = f.name;
                break;
            }
    for (const TLookupMoveField& f : source.fields) {
        // Four is the limit for filling up, not for the list: an order by five columns keeps all
        // five, while one sort column and one key column leave room for two more fields.
        if (columns.size() >= 4)
            break;
        if (f.readable && LookupMoveFieldTypeUsable(f.type))
            addOnce(f.name);
    }
    QStringList list;
    // Only names that lead to a field get into the list, in the dataset's spelling; "Jmeno" and
    // "Id" give "Jmeno;Id".
    for (const QString& c : columns)
        if (const TLookupMoveField* f = find(c))
            list << f->name;
    result.listField = list.join(QLatin1Char(';'));
    // A key named by its table column is turned into the name of the field that carries it. If no
    // field does, the name stays and A_LookupMoveExecute starts without a key value.
    if (const TLookupMoveField* f = find(result.keyField))
        result.keyField = f->name;
    return result;
}

// ---------------------------------------------------------------- construction

TAbstractBrowserForm::TAbstractBrowserForm(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractStatusSavingForm(AOwner, nullptr, QString(), _extraData)
    , contextCCF(_ccf)
    , m_owner(AOwner)
{
    setWindowTitle(QStringLiteral("Abstraktní formulář pro browser"));
    // Asking for the title alone leaves the window without the usual buttons of its frame, so it
    // is dismissed by the form's own actions.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    HelpContext = 2020;
    // Installed only while the form shows.
    KeyPreview = false;
    // Made without a parent: the destructor deletes it, after the controls have been detached from
    // it.
    DataSource = new TDataSource();
    buildComponents();
    buildActions();
    // The handler may fire from now on, but DataSourceStateChange ignores it until m_showing is
    // set. The returned handle is needed to remove it.
    m_stateHandler = DataSource->OnStateChange.add([this](TDataSource&) { DataSourceStateChange(); });
}

void TAbstractBrowserForm::buildComponents()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FormPanel = new QFrame(this);
    FormPanel->setObjectName(QStringLiteral("FormPanel"));
    auto* formLayout = new QVBoxLayout(FormPanel);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(0);
    // The stretching part of the form, where concrete forms put their fields.
    // DataSourceStateChange looks for the first field among its direct children.
    DataPanel = new QFrame(FormPanel);
    DataPanel->setObjectName(QStringLiteral("DataPanel"));
    DataPanel->setAutoFillBackground(true);
    QPalette pal = DataPanel->palette();
    // 15790320 in the stored blue-green-red order.
    pal.setColor(QPalette::Window, QColor(240, 240, 240));
    DataPanel->setPalette(pal);
    formLayout->addWidget(DataPanel, 1);
    layout->addWidget(FormPanel, 1);

    BottomPanel = new QFrame(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    auto* bottom = new QHBoxLayout(BottomPanel);
    bottom->setContentsMargins(2, 2, 2, 2);
    ToolBar = new QToolBar(BottomPanel);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    bottom->addWidget(ToolBar);
    bottom->addStretch();

    PrintPanel = new QFrame(BottomPanel);
    PrintPanel->setObjectName(QStringLiteral("PrintPanel"));
    auto* print = new QHBoxLayout(PrintPanel);
    print->setContentsMargins(0, 0, 0, 0);
    SB_SelectReport = new QToolButton(PrintPanel);
    SB_SelectReport->setObjectName(QStringLiteral("SB_SelectReport"));
    SB_SelectReport->setToolTip(QStringLiteral("Výběr sestavy pro tlačítka"));
    B_Print = new QPushButton(PrintPanel);
    B_Print->setObjectName(QStringLiteral("B_Print"));
    B_Preview = new QPushButton(PrintPanel);
    B_Preview->setObjectName(QStringLiteral("B_Preview"));
    print->addWidget(SB_SelectReport);
    print->addWidget(B_Print);
    print->addWidget(B_Preview);
    // Hidden at the start, so a form that wants the print buttons has to show the panel.
    PrintPanel->setVisible(false);
    bottom->addWidget(PrintPanel);

    AlignButtonPanel = new QFrame(BottomPanel);
    AlignButtonPanel->setObjectName(QStringLiteral("AlignButtonPanel"));
    auto* align = new QHBoxLayout(AlignButtonPanel);
    align->setContentsMargins(0, 0, 0, 0);
    B_OK = new QPushButton(AlignButtonPanel);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_Storno = new QPushButton(AlignButtonPanel);
    B_Storno->setObjectName(QStringLiteral("B_Storno"));
    // Enter belongs to the moves between fields, not to a default button.
    B_OK->setAutoDefault(false);
    B_Storno->setAutoDefault(false);
    B_Print->setAutoDefault(false);
    B_Preview->setAutoDefault(false);
    align->addWidget(B_OK);
    align->addWidget(B_Storno);
    bottom->addWidget(AlignButtonPanel);
    layout->addWidget(BottomPanel);

    PopupMenuReports = new QMenu(this);
    PopupMenuReports->setObjectName(QStringLiteral("PopupMenuReports"));
    // The signal comes before the menu opens, on which popupReportsMenu relies.
    connect(PopupMenuReports, &QMenu::aboutToShow, this, [this] { PopupMenuReportsPopup(); });
}

QAction* TAbstractBrowserForm::newAction(const char* name, const QString& caption, const QKeySequence& key, int image,
    const QString& hint, const std::function<void()>& run)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setProperty("Category", ActionCategory);
    a->setProperty("ImageIndex", image);
    a->setProperty("Hint", hint);
    // The part before '|' is the tool tip and the part after it the status text: "Nový záznam|Nový
    // záznam (Alt+Ins,F4)" gives both. Without '|' the two are the same whole text.
    if (!hint.isEmpty()) {
        a->setToolTip(hint.section(QLatin1Char('|'), 0, 0));
        a->setStatusTip(hint.section(QLatin1Char('|'), -1));
    }
    if (!key.isEmpty())
        a->setShortcut(key);
    // The shortcut works anywhere in the active window, but only for an action that belongs to a
    // widget. Adding it to the form is what makes keys without a button work, such as Escape or
    // F4.
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
    connect(a, &QAction::triggered, this, [run] { run(); });
    return a;
}

QToolButton* TAbstractBrowserForm::addToolButton(QAction* action, const char* name)
{
    ToolBar->addAction(action);
    // The tool bar makes the button itself, so it can be named only after the action has been
    // added.
    auto* button = qobject_cast<QToolButton*>(ToolBar->widgetForAction(action));
    if (button)
        button->setObjectName(QString::fromLatin1(name));
    return button;
}

void TAbstractBrowserForm::buildActions()
{
    using K = QKeySequence;
    A_OK = newAction("A_OK", QStringLiteral("&OK"), K(Qt::Key_F12), 13,
        QStringLiteral("Zapsat změny záznamu do databáze a uzavřít formulář"), [this] { A_OKExecute(); });
    A_Storno = newAction("A_Storno", QStringLiteral("&Storno"), K(), 14,
        QStringLiteral("Obnovit původní hodnoty položek záznamu z databáze a uzavřít formulář"),
        [this] { A_StornoExecute(); });
    // The buttons call newRecord, deleteRecord and the like as virtual or plain members at the
    // time of the click, so the actions can be made here, before the dataset is known.
    A_NewRecord = newAction("A_NewRecord", QStringLiteral("&Nový"), K(Qt::ALT | Qt::Key_Insert), 0,
        QStringLiteral("Nový záznam|Nový záznam (Alt+Ins,F4)"), [this] { newRecord(); });
    A_NewRecordFromCopy = newAction("A_NewRecordFromCopy", QStringLiteral("Nový z &kopie"), K(Qt::CTRL | Qt::Key_K), 1,
        QStringLiteral("Nový záznam z kopie aktuálního|Nový záznam z kopie aktuálního záznamu (Ctrl+K)"),
        [this] { newRecordFromCopy(); });
    A_DeleteRecord = newAction("A_DeleteRecord", QStringLiteral("&Zrušit"), K(Qt::ALT | Qt::Key_Delete), 3,
        QStringLiteral("Zrušit záznam|Zrušit aktuální záznam  (Alt+Del,F8)"), [this] { deleteRecord(); });
    // The four moves differ only in the dataset method they pass; moveMaster posts the record
    // first and then calls it on the master.
    A_MoveToFirstRecord = newAction("A_MoveToFirstRecord", QStringLiteral("První záznam"), K(Qt::CTRL | Qt::Key_Home),
        23, QStringLiteral("Skok na první záznam"), [this] { moveMaster(&TCustomADODataSet::First); });
    A_MoveToPrevRecord
        = newAction("A_MoveToPrevRecord", QStringLiteral("Předchozí záznam"), K(Qt::CTRL | Qt::Key_PageUp), 24,
            QStringLiteral("Skok na předchozí záznam"), [this] { moveMaster(&TCustomADODataSet::Prior); });
    A_LookupMove = newAction("A_LookupMove", QString(), K(Qt::CTRL | Qt::Key_S), 22,
        QStringLiteral("Změna akt. záznamu výběrem ze seznamu"), [this] { A_LookupMoveExecute(); });
    A_MoveToNextRecord
        = newAction("A_MoveToNextRecord", QStringLiteral("Následující záznam"), K(Qt::CTRL | Qt::Key_PageDown), 25,
            QStringLiteral("Skok na následující záznam"), [this] { moveMaster(&TCustomADODataSet::Next); });
    A_MoveToLastRecord = newAction("A_MoveToLastRecord", QStringLiteral("Poslední záznam"), K(Qt::CTRL | Qt::Key_End),
        26, QStringLiteral("Skok na poslední záznam"), [this] { moveMaster(&TCustomADODataSet::Last); });
    A_PostCurrentRecord = newAction("A_PostCurrentRecord", QStringLiteral("Zapsat změny"), K(), 11,
        QStringLiteral("Zapsat změny záznamu do databáze"), [this] { postCurrentRecord(); });
    A_CancelCurrentRecord = newAction("A_CancelCurrentRecord", QStringLiteral("Obnovit původní hodnoty"),
        K(Qt::ALT | Qt::Key_Backspace), 12, QStringLiteral("Obnovit původní hodnoty položek záznamu z databáze"),
        [this] { cancelCurrentRecord(); });
    A_Reports = newAction("A_Reports", QStringLiteral("Nastavení a &tisk sestav..."), K(Qt::CTRL | Qt::Key_T), 9,
        QStringLiteral("Tiskové setavy|Nastavení tiskových sestav pro akt. seznam a jejich tisk (Ctrl+T)"),
        [this] { showReportsBrowser(); });
    A_PrintDefaultReport = newAction("A_PrintDefaultReport", QStringLiteral("Tisk"), K(), 9,
        QStringLiteral("Tisk vybrané sestavy."), [this] { A_PrintDefaultReportExecute(); });
    A_PreviewDefaultReport = newAction("A_PreviewDefaultReport", QStringLiteral("Náhled"), K(), 15,
        QStringLiteral("Náhled vybrané sestavy."), [this] { A_PreviewDefaultReportExecute(); });
    // As a shortcut, Escape reaches A_EscapeKeyDownExecute first, which can close an open list or
    // calendar instead of the whole dialog.
    A_EscapeKeyDown = newAction(
        "A_EscapeKeyDown", QString(), K(Qt::Key_Escape), -1, QString(), [this] { A_EscapeKeyDownExecute(); });
    // newAction takes one shortcut, so a second key has an action of its own that triggers the
    // main one.
    A_NewRecord_F4 = newAction("A_NewRecord_F4", QStringLiteral("&Nový"), K(Qt::Key_F4), -1,
        QStringLiteral("Nový záznam (Alt+Ins,F4)"), [this] { A_NewRecord->trigger(); });
    A_DeleteRecord_F8 = newAction("A_DeleteRecord_F8", QStringLiteral("&Zrušit"), K(Qt::Key_F8), -1,
        QStringLiteral("Zrušit aktuální záznam  (Alt+Del,F8)"), [this] { A_DeleteRecord->trigger(); });
    A_ShowChangesInfo = newAction("A_ShowChangesInfo", QString(), K(Qt::CTRL | Qt::Key_I), -1, QString(), [this] {
        if (TAbstractDataModule* dm = MainDataModule(); dm && mainDataSet())
            dm->showRecordChangesInfo(*mainDataSet());
    });

    ToolButtonNewRecord = addToolButton(A_NewRecord, "ToolButtonNewRecord");
    ToolButtonNewFromCopy = addToolButton(A_NewRecordFromCopy, "ToolButtonNewFromCopy");
    ToolButtonDeleteRecord = addToolButton(A_DeleteRecord, "ToolButtonDeleteRecord");
    ToolBar->addSeparator();
    ToolButton_MoveToFirstRecord = addToolButton(A_MoveToFirstRecord, "ToolButton_MoveToFirstRecord");
    ToolButton_MoveToPrevRecord = addToolButton(A_MoveToPrevRecord, "ToolButton_MoveToPrevRecord");
    ToolButton_LookupMove = addToolButton(A_LookupMove, "ToolButton_LookupMove");
    ToolButton_MoveToNextRecord = addToolButton(A_MoveToNextRecord, "ToolButton_MoveToNextRecord");
    ToolButton_MoveToLastRecord = addToolButton(A_MoveToLastRecord, "ToolButton_MoveToLastRecord");
    ToolBar->addSeparator();
    ToolButton_PostCurrentRecord = addToolButton(A_PostCurrentRecord, "ToolButton_PostCurrentRecord");
    ToolButton_CancelCurrentRecord = addToolButton(A_CancelCurrentRecord, "ToolButton_CancelCurrentRecord");
    GiveToolBarStandardIcons(ToolBar);
    ToolBar->addSeparator();
    B_Reports = new QToolButton(ToolBar);
    B_Reports->setObjectName(QStringLiteral("B_Reports"));
    // The reports button joins the tool bar after the standard icons were given out, so its action
    // gets its icon here.
    if (A_Reports->icon().isNull())
        A_Reports->setIcon(StandardActionIcon(A_Reports->objectName()));
    B_Reports->setDefaultAction(A_Reports);
    B_Reports->setMenu(PopupMenuReports);
    // The button itself opens the reports browser, while its arrow opens the menu of reports.
    B_Reports->setPopupMode(QToolButton::MenuButtonPopup);
    QAction* reportsButton = ToolBar->addWidget(B_Reports);
    // A widget in a tool bar is shown and hidden through the action that addWidget returned;
    // hiding the button itself would not do.
    connect(A_Reports, &QAction::changed, this,
        [this, reportsButton] { reportsButton->setVisible(A_Reports->isVisible()); });

    // Text and tool tip are copied once, while the enabled and visible states follow later changes
    // of the action. A text changed afterwards would have to be set on the button as well.
    auto bind = [](QAbstractButton* button, QAction* action) {
        button->setText(action->text());
        button->setToolTip(action->toolTip());
        QObject::connect(button, &QAbstractButton::clicked, action, &QAction::trigger);
        QObject::connect(action, &QAction::changed, button, [button, action] {
            button->setEnabled(action->isEnabled());
            button->setVisible(action->isVisible());
        });
    };
    bind(B_OK, A_OK);
    bind(B_Storno, A_Storno);
    bind(B_Print, A_PrintDefaultReport);
    bind(B_Preview, A_PreviewDefaultReport);
    connect(SB_SelectReport, &QToolButton::clicked, this, [this] { SB_SelectReportClick(); });

    // The reporting subsystem shows the reports; without it nothing can.
    if (!HasReporting())
        for (QWidget* w : { static_cast<QWidget*>(SB_SelectReport) })
            w->setVisible(false);
    // This has to come after the bindings above: they carry the hiding on to B_Print, B_Preview
    // and the reports button.
    if (!HasReporting())
        for (QAction* a : { A_Reports, A_PrintDefaultReport, A_PreviewDefaultReport })
            a->setVisible(false);
}

// The second half of construction, to be run once the concrete form exists, because it uses that
// form's ClassName and the dataset it put into DataSource. It throws when no dataset is found;
// without this step FormShow does no record work.
void TAbstractBrowserForm::CreateCustom()
{
    TWaitCursor hourglass;
    TSecurity* sec = security();
    // The settings lie under "DBForms" and the class name, so forms of one class share them.
    // Without user settings a private container takes their place and lasts as long as the form.
    if (sec && sec->userSettingCCF) {
        userCCF = NeedChildContainer(NeedChildContainer(sec->userSettingCCF, QStringLiteral("DBForms")), ClassName());
    } else {
        m_ownCcf = TGConfigurationContainer::Create();
        userCCF = NeedChildContainer(NeedChildContainer(m_ownCcf.get(), QStringLiteral("DBForms")), ClassName());
    }
    ccf = userCCF;
    KeyPreview = false;
    originalCaption = windowTitle();
    FOldBeforePost = nullptr;
    FOldAfterPost = nullptr;
    FOldOnNewRecord = nullptr;
    FOldBeforeScroll = nullptr;
    FOldAfterScroll = nullptr;
    FMainDataSetIsDetail = false;
    FRecordPosted = false;
    selLookup = nullptr;
    selectReportSenderControl = nullptr;
    // The field the concrete form has focused by now; DataSourceStateChange returns to it for each
    // new record.
    originalActiveControl = focusWidget();
    browserFormInitialOperation = bfNone;

    const QString category = ClassName();
    RegisterScriptEventCategory(category, { QStringLiteral("OPEN_REC"), QStringLiteral("CLOSE_REC") });
    if (TAbstractDataModule* dm = MainDataModule())
        if (std::unique_ptr<IScripting> scripting = CreateScripting()) {
            // The manager starts disabled. FormShow enables it after the first record is ready, so
            // that opening and inserting raise no script event.
            scriptEventManager = scripting->createScriptEventManager(dm->Connection.get(),
                TAbstractDataModule::getApplicationID(), dm->userName(), category,
                [dm](TGConfigurationContainer& variables) { dm->addScriptVariables(&variables); });
            if (scriptEventManager)
                scriptEventManager->setEnabled(false);
        }

    // A void pointer tells nothing of its kind: the owning browser's data
    // source is recognised as such, anything else is a dataset.
    TAbstractBrowser* browser = ownerBrowser();
    // Here the form works on a detail: its own query is linked to the browser's data source and
    // follows the browser's current row.
    if (extraData && browser && extraData == static_cast<void*>(browser->DataSource)) {
        auto* source = static_cast<TDataSource*>(extraData);
        if (!DataSource->DataSet())
            throw Exception(
                Format(QStringLiteral("Ve třídě browseru formu \"%s\" není do dataSource přiřazen detailní dataSet!"),
                    { ClassName() }));
        // The link to a master source is a property of the query class, so another kind of dataset
        // cannot serve as the detail.
        auto* q = dynamic_cast<TADOQuery*>(DataSource->DataSet());
        if (!q)
            throw Exception(Format(
                QStringLiteral("Ve třídě browseru formu \"%s\" je potřeba aby detailní dataSet byl třídou TADOQuery!"),
                { ClassName() }));
        q->setDataSource(source);
        FMainDataSetIsDetail = true;
    } else if (extraData) {
        // The cast from void cannot check anything: the caller must have passed a pointer of
        // exactly the type TCustomADODataSet*, converted before it became void*.
        DataSource->setDataSet(static_cast<TCustomADODataSet*>(extraData));
    }
    if (!DataSource->DataSet())
        throw Exception(
            Format(QStringLiteral("Ve třídě browseru formu \"%s\" není přiřazen dataSource.dataSet"), { ClassName() }));
    // The controls stay cut off from the data until FormShow has opened the dataset.
    DataSource->Enabled = false;
    withSourceEnabled([this] {
        addDateButtonsToDBEdits(this);
        setDateTimeEditsEvents(this);
    });
    // From here on FormShow may open and hook the dataset.
    m_constructed = true;
    adjustActionsAccordingToRights();
}

TAbstractBrowserForm::~TAbstractBrowserForm()
{
    // The jump list may still have this form's data source as its list source, so it goes first.
    // Deleting null is harmless.
    delete selLookup.data();
    // A form destroyed while it shows has not passed through FormHide. Its handlers capture this
    // form and must leave the datasets, which may live longer.
    if (m_showing) {
        m_showing = false;
        unhookDataSets();
    }
    // The fields may be the browser's and outlive the form.
    if (DataSource)
        withSourceEnabled([this] { resetDateTimeEditsEvents(this); });
    scriptEventManager.reset();
    if (DataSource) {
        DataSource->OnStateChange.remove(m_stateHandler);
        // The child controls are destroyed later, by the base class. They must let go of the data
        // source before it is deleted below.
        for (QWidget* w : findChildren<QWidget*>())
            if (TDBControl* c = DBControlOf(w)) {
                if (c->DataSource() == DataSource)
                    c->setDataSource(nullptr);
                // A lookup control can hold the source a second time, as the source of its list.
                if (auto* lookup = qobject_cast<TDBLookupControl*>(w); lookup && lookup->ListSource() == DataSource)
                    lookup->setListSource(nullptr);
            }
        delete DataSource;
        DataSource = nullptr;
    }
}

// ---------------------------------------------------------------- properties

TCustomADODataSet* TAbstractBrowserForm::mainDataSet() const
{
    return DataSource ? DataSource->DataSet() : nullptr;
}

TCustomADODataSet* TAbstractBrowserForm::masterDataSet() const
{
    // In the detail case this is the dataset behind the query's data source. In the other cases,
    // or when the query has no source, it is the main dataset itself.
    TCustomADODataSet* main = mainDataSet();
    if (FMainDataSetIsDetail)
        if (auto* q = dynamic_cast<TADOQuery*>(main); q && q->DataSource())
            return q->DataSource()->DataSet();
    return main;
}

TAbstractBrowser* TAbstractBrowserForm::ownerBrowser() const
{
    // Null when the owner is no browser, for instance when the form was opened from another
    // window; callers then fall back to their own defaults.
    return qobject_cast<TAbstractBrowser*>(m_owner.data());
}

// ---------------------------------------------------------------- rights

bool TAbstractBrowserForm::ownerCheckDBRights() const
{
    TAbstractBrowser* b = ownerBrowser();
    // Without a browser the rights are checked; only a browser can switch the check off.
    return !b || b->checkDBRights();
}

bool TAbstractBrowserForm::mainTableIsProtected() const
{
    TSecurity* sec = security();
    TDBStructure* st = structure();
    TCustomADODataSet* ds = mainDataSet();
    TAbstractBrowser* b = ownerBrowser();
    // Administrators are exempt, as are forms whose browser has switched off the rights check or
    // the protection of system tables.
    if (!sec || !st || !ds || sec->admin || !ownerCheckDBRights() || (b && !b->protectSystemTables()))
        return false;
    return st->isSystemTable(GetDataSetTableName(*ds));
}

bool TAbstractBrowserForm::rightRead() const
{
    TSecurity* sec = security();
    TCustomADODataSet* ds = mainDataSet();
    // Without a security object or a dataset there is nothing to refuse by, and reading is
    // allowed.
    return !sec || !ds || sec->getRightTableRead(GetDataSetTableName(*ds));
}

bool TAbstractBrowserForm::rightInsert() const
{
    // The right is asked again when the state changes to insert, so disabling the actions is not
    // what enforces it.
    return tableChangeRight(security(), mainDataSet(), TTableChange::Insert, mainTableIsProtected());
}

bool TAbstractBrowserForm::rightEdit() const
{
    // No action stands for editing, so this right is applied when typing brings the data source
    // into the edit state.
    return tableChangeRight(security(), mainDataSet(), TTableChange::Edit, mainTableIsProtected());
}

bool TAbstractBrowserForm::rightDelete() const
{
    return tableChangeRight(security(), mainDataSet(), TTableChange::Delete, mainTableIsProtected());
}

QString TAbstractBrowserForm::mainTableTitle() const
{
    return dataSetTableTitle(structure(), mainDataSet());
}

// Actions are switched off here and never on, so a further call can only narrow what is allowed.
void TAbstractBrowserForm::adjustActionsAccordingToRights()
{
    if (mainDataSet()) {
        if (!rightInsert()) {
            A_NewRecord->setEnabled(false);
            A_NewRecordFromCopy->setEnabled(false);
        }
        if (!rightDelete())
            A_DeleteRecord->setEnabled(false);
    }
    // What the list does not offer, its record form does not offer either, whatever the table
    // rights say.
    if (TAbstractBrowser* b = ownerBrowser()) {
        if (!b->A_NewRecord->isEnabled())
            A_NewRecord->setEnabled(false);
        if (!b->A_NewRecordFromCopy->isEnabled())
            A_NewRecordFromCopy->setEnabled(false);
        if (!b->A_DeleteRecord->isEnabled())
            A_DeleteRecord->setEnabled(false);
    }
    applyControlRights();
}

void TAbstractBrowserForm::withSourceEnabled(const std::function<void()>& fn)
{
    // The controls reach their fields only through an enabled source; it
    // passes nothing on meanwhile, since nothing changes.
    const bool enabled = DataSource->Enabled;
    // The former value is put back on both ways out, not simply false, so the call also works
    // while the form shows and the source is enabled already.
    DataSource->Enabled = true;
    try {
        fn();
    } catch (...) {
        DataSource->Enabled = enabled;
        throw;
    }
    DataSource->Enabled = enabled;
}

void TAbstractBrowserForm::applyControlRights()
{
    withSourceEnabled([this] {
        if (TSecurity* sec = security()) {
            bool editable = true;
            sec->adjustControlAccordingToDBRights(this, editable);
        }
        // Runs last and only adds read-only marks, so it cannot loosen what the rights have just
        // set.
        protectSystemControls();
    });
}

// Data controls over fields of system tables stay read-only for users who
// are not administrators, as the lists show them: anything stored there
// (filters, public variables) runs in other users' sessions.
void TAbstractBrowserForm::protectSystemControls()
{
    TSecurity* sec = security();
    TDBStructure* st = structure();
    TAbstractBrowser* b = ownerBrowser();
    if (!sec || !st || sec->admin || !ownerCheckDBRights() || (b && !b->protectSystemTables()))
        return;
    // When the whole table is protected, its controls need no look at their fields.
    const bool whole = mainTableIsProtected();
    for (QWidget* w : findChildren<QWidget*>()) {
        TDBControl* c = DBControlOf(w);
        if (!c || !c->DataSource() || c->DataField().isEmpty())
            continue;
        bool system = whole && c->DataSet() == mainDataSet();
        if (!system)
            if (TField* f = c->Field()) {
                // A query may join columns of a system table to those of an ordinary one. The
                // field's own table decides then, so just those controls are locked.
                QString table, name;
                if (sec->structure && sec->structure->getTableAndFieldNameFromField(*f, table, name))
                    system = st->isSystemTable(table);
            }
        if (system)
            c->setReadOnly(true);
    }
}

// ---------------------------------------------------------------- showing

int TAbstractBrowserForm::showBrowserForm(int BFIOType)
{
    // 0 means that the form was not shown at all; otherwise the dialog's result is returned.
    if (!rightRead()) {
        ErrorMsg(Format(QStringLiteral("Na prohlížení záznamů v tabulce: \"%s\" nemáte právo!"), { mainTableTitle() }));
        return 0;
    }
    // Kept until FormShow carries it out and sets it back to bfNone.
    browserFormInitialOperation = static_cast<TTypeOfBrowserFormInitialOperation>(BFIOType);
    return DialogService().execDialog(this, mrCancel, windowTitle());
}

// Puts the form's handlers in front of those already on the datasets and keeps the old ones, which
// the new handlers call in turn. Post and new-record events belong to the main dataset, scrolling
// to the master; both may be one dataset.
void TAbstractBrowserForm::hookDataSets()
{
    TCustomADODataSet* main = mainDataSet();
    TCustomADODataSet* master = masterDataSet();
    FOldBeforePost = main->BeforePost;
    FOldAfterPost = main->AfterPost;
    FOldOnNewRecord = main->OnNewRecord;
    main->BeforePost = [this](TCustomADODataSet& d) { DataSetBeforePost(d); };
    main->AfterPost = [this](TCustomADODataSet& d) { DataSetAfterPost(d); };
    main->OnNewRecord = [this](TCustomADODataSet& d) { DataSetNewRecord(d); };
    if (master) {
        FOldBeforeScroll = master->BeforeScroll;
        FOldAfterScroll = master->AfterScroll;
        master->BeforeScroll = [this](TCustomADODataSet& d) { MasterBeforeScroll(d); };
        master->AfterScroll = [this](TCustomADODataSet& d) { MasterAfterScroll(d); };
    }
    // Remembered so that unhookDataSets can tell whether the datasets are still the ones hooked
    // here.
    m_hookedMain = main;
    m_hookedMaster = master;
    m_hooked = true;
}

void TAbstractBrowserForm::unhookDataSets()
{
    if (!m_hooked)
        return;
    // The flag goes down first, so a second call, from the destructor after FormHide, does
    // nothing.
    m_hooked = false;
    // The datasets that were hooked, where they still exist: a detail
    // query's master is reached through its data source.
    TCustomADODataSet* main = mainDataSet();
    TCustomADODataSet* master = masterDataSet();
    // A dataset exchanged in the meantime is left alone. The old handlers are written back over
    // whatever is there, so code that replaces them for a while must restore them first, as
    // A_LookupMoveExecute does.
    if (main && main == m_hookedMain) {
        main->BeforePost = FOldBeforePost;
        main->AfterPost = FOldAfterPost;
        main->OnNewRecord = FOldOnNewRecord;
    }
    if (master && master == m_hookedMaster) {
        master->BeforeScroll = FOldBeforeScroll;
        master->AfterScroll = FOldAfterScroll;
    }
    // Drops the copies, with anything their handlers have captured.
    FOldBeforePost = nullptr;
    FOldAfterPost = nullptr;
    FOldOnNewRecord = nullptr;
    FOldBeforeScroll = nullptr;
    FOldAfterScroll = nullptr;
    m_hookedMain = m_hookedMaster = nullptr;
}

void TAbstractBrowserForm::FormShow()
{
    TAbstractStatusSavingForm::FormShow();
    // A form shown as a plain window (not made through its class, or
    // without a dataset) has no record to work on.
    if (m_showing || !m_constructed || !mainDataSet())
        return;
    // Errors are shown here and go no further, since this runs while the window is being shown.
    try {
        {
            TWaitCursor hourglass;
            FRecordPosted = false;
            // The list is read anew at each show, so reports added elsewhere appear.
            fillReportsMenu();
            TCustomADODataSet* main = mainDataSet();
            if (TAbstractDataModule* dm = MainDataModule())
                dm->openWithReferenceWithLookUps(*main);
            else
                main->Open();
            // Set after a successful open, so FormHide closes only what was opened here.
            m_openedWithReference = true;
            // Whether the dataset can be changed is known after the open; an unchangeable one
            // offers no insert, whatever the rights.
            if (!main->CanModify()) {
                A_NewRecord->setEnabled(false);
                A_NewRecordFromCopy->setEnabled(false);
            }
            if (TCustomADODataSet* master = masterDataSet(); master && master->Active() && !master->CanModify())
                A_DeleteRecord->setEnabled(false);
            // Fields made at the open are known only now.
            applyControlRights();
            // Hooked after the open, so that opening raises none of the form's handlers, and
            // before the first operation below, whose insert needs DataSetNewRecord.
            hookDataSets();
            // Has to precede enabling the source, as DataSourceStateChange does nothing without
            // it.
            m_showing = true;
            DataSource->Enabled = true;
            // The controls show the record that the source now passes on.
            DataSource->OnDataChange(*DataSource, nullptr);
            KeyPreview = true;
            switch (browserFormInitialOperation) {
            case bfNewRecord:
                // A failed insert is reported and the form stays open on the current record.
                try {
                    newRecord();
                } catch (const std::exception& e) {
                    ShowExceptionMessage(e);
                }
                break;
            case bfNewRecordFromCopy:
                try {
                    newRecordFromCopy();
                } catch (const std::exception& e) {
                    try {
                        // The half-made copy is dropped before the message appears.
                        cancelCurrentRecord();
                    } catch (const std::exception&) {
                        // The copy's own error is the one to show.
                    }
                    ErrorMsg(QStringLiteral("Chyba při vytváření kopie záznamu!") + QLatin1Char('\r')
                        + QString::fromUtf8(e.what()));
                    // The window is still being shown at this point, so closing it waits for the
                    // event loop.
                    QMetaObject::invokeMethod(
                        this, [this] { done(mrCancel); }, Qt::QueuedConnection);
                }
                break;
            case bfEditRecord:
            case bfNone:
                break;
            }
            // Otherwise showing the same form again would insert once more.
            browserFormInitialOperation = bfNone;
            // Sets caption and buttons for the state reached by now, even if no state change was
            // reported since the source was enabled.
            DataSourceStateChange();
        }
        // From here on scripts take part. The first OPEN_REC is queued and so arrives after the
        // form has been prepared.
        setScriptEventsActive(true);
        postOpenRecordMessage();
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
}

void TAbstractBrowserForm::hideEvent(QHideEvent* event)
{
    TAbstractStatusSavingForm::hideEvent(event);
    // A spontaneous hide comes from the window system, as when the window is minimized, and must
    // not close the record.
    if (!event->spontaneous())
        FormHide();
}

// Undoes FormShow: scripts and source are switched off before the hooks go and the dataset closes,
// so the closing reaches neither the scripts nor the controls.
void TAbstractBrowserForm::FormHide()
{
    if (!m_showing)
        return;
    TWaitCursor hourglass;
    m_showing = false;
    setScriptEventsActive(false);
    DataSource->Enabled = false;
    unhookDataSets();
    KeyPreview = false;
    // The dataset is closed in the same manner in which it was opened, with or without the data
    // module.
    if (m_openedWithReference) {
        m_openedWithReference = false;
        if (TCustomADODataSet* main = mainDataSet()) {
            if (TAbstractDataModule* dm = MainDataModule())
                dm->closeWithReferenceWithLookUps(*main);
            else
                main->Close();
        }
    }
}

bool TAbstractBrowserForm::IsFormStateSaved() const
{
    // Size and place are worth keeping only for a window the user can resize.
    return BorderStyle == bsSizeable || BorderStyle == bsSizeToolWin;
}

void TAbstractBrowserForm::reject()
{
    // Every way of dismissing the form goes through Storno, with its question.
    A_StornoExecute();
}

// ---------------------------------------------------------------- script events

void TAbstractBrowserForm::raiseScriptEvent(const char* eventCode)
{
    // The scripts get the main dataset, which in the detail case is the form's record and not the
    // browser's row.
    if (scriptEventManager)
        scriptEventManager->executeEvent(QString::fromLatin1(eventCode), mainDataSet());
}

void TAbstractBrowserForm::setScriptEventsActive(bool enabled)
{
    if (scriptEventManager)
        scriptEventManager->setEnabled(enabled);
}

void TAbstractBrowserForm::postOpenRecordMessage()
{
    // Queued, so the script runs after the dataset has finished its move and not in the middle of
    // its event. The method is found by name and has to stay invokable under it.
    QMetaObject::invokeMethod(this, "openRecordMessage", Qt::QueuedConnection);
}

void TAbstractBrowserForm::openRecordMessage()
{
    // Asked on arrival: the events may have been switched off, or the form hidden, since the
    // message was queued.
    if (scriptEventsEnabled())
        raiseScriptEvent("OPEN_REC");
}

// ---------------------------------------------------------------- dataset handlers

void TAbstractBrowserForm::DataSetBeforePost(TCustomADODataSet& dataSet)
{
    // The form's checks come first: an exception here keeps the earlier handler from running.
    beforePostAction();
    FOldBeforePost(dataSet);
}

void TAbstractBrowserForm::DataSetAfterPost(TCustomADODataSet& dataSet)
{
    // The earlier handler completes its work before the form records the post and runs its own
    // action.
    FOldAfterPost(dataSet);
    FRecordPosted = true;
    afterPostAction();
}

void TAbstractBrowserForm::DataSetNewRecord(TCustomADODataSet& dataSet)
{
    // Values come in the order earlier handler, structure and concrete form, check boxes; the loop
    // below fills only what those left null.
    FOldOnNewRecord(dataSet);
    onNewRecordAction();
    // A yes/no column that neither the structure nor the form gave a value
    // would show its check box in the third state and be stored empty, and
    // lists that ask for 1 or 0 would miss the row: it starts unticked.
    for (TDBCheckBox* box : findChildren<TDBCheckBox*>()) {
        TField* f = box->Field();
        // Skips boxes without a field, fields of another dataset, values already set, read-only
        // fields and fields not stored in the table.
        if (!f || f->DataSet() != &dataSet || !f->IsNull() || f->ReadOnly || f->FieldKind() != fkData)
            continue;
        if (f->DataType() == ftBoolean)
            f->setAsBoolean(false);
        else
            f->setText(box->ValueUnchecked().section(QLatin1Char(';'), 0, 0));
    }
}

void TAbstractBrowserForm::MasterBeforeScroll(TCustomADODataSet& dataSet)
{
    // The form acts before the earlier handler, while the dataset still stands on the record being
    // left.
    beforeScrollAction();
    FOldBeforeScroll(dataSet);
}

void TAbstractBrowserForm::MasterAfterScroll(TCustomADODataSet& dataSet)
{
    FOldAfterScroll(dataSet);
    afterScrollAction();
}

void TAbstractBrowserForm::beforeScrollAction()
{
    // CLOSE_REC comes before the post, so a script still sees the record in its editing state.
    if (scriptEventsEnabled())
        raiseScriptEvent("CLOSE_REC");
    // In the detail case this saves the detail before its master row changes.
    postCurrentRecord();
}

void TAbstractBrowserForm::afterScrollAction()
{
    // The buttons depend on the new position; OPEN_REC for the new record follows through the
    // event queue.
    updateNavigationActions();
    postOpenRecordMessage();
}

void TAbstractBrowserForm::onNewRecordAction()
{
    if (TDBStructure* st = structure())
        st->setDefaultValuesToDataSetFields(mainDataSet(), true);
}

void TAbstractBrowserForm::beforePostAction()
{
    TCustomADODataSet* ds = mainDataSet();
    // A system table's record is shown to such a user, never written.
    if (mainTableIsProtected())
        throw Exception(Format(ds->State() == dsInsert
                ? QStringLiteral("Na vkládání nových záznamů do tabulky: \"%s\" nemáte právo!")
                : QStringLiteral("Na editaci záznamů v tabulce: \"%s\" nemáte právo!"),
            { mainTableTitle() }));
    TAbstractBrowser* b = ownerBrowser();
    // With a shared dataset the form adds nothing more: DataSetBeforePost goes on to the handler
    // that was there before.
    if (b && b->mainDataSet() == ds)
        return;
    TSecurity* sec = security();
    // The browser's own post checks the row restriction; a detail query's
    // post must not slip past it.
    if (sec && ownerCheckDBRights())
        sec->checkDataSetRecordValueAccordingToRestriction(*ds);
    // Comes after the check of the row, so a refused record gets no user name or time. Without a
    // security object the name is empty.
    SetAuditFields(*ds, sec ? sec->userName : QString(), Now());
}

// ---------------------------------------------------------------- record operations

void TAbstractBrowserForm::focusBack(QWidget* control)
{
    if (control && canTakeFocus(control))
        control->setFocus();
}

// Brings pending input into the record and stores it. With nothing being edited it returns at
// once, so moves, reports and OK may call it freely; a failed post leaves by exception and stops
// the caller's next step.
void TAbstractBrowserForm::postCurrentRecord()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!editingOrInserting(ds))
        return;
    TWaitCursor hourglass;
    QPointer<QWidget> active = focusWidget();
    // A destructor gives the focus back even when the post throws, so the user returns to the
    // field just left. The weak pointer covers a control deleted in the meantime.
    struct FocusBack {
        TAbstractBrowserForm* form;
        QPointer<QWidget>& control;
        ~FocusBack() { form->focusBack(control); }
    } focusBack { this, active };
    if (active) {
        // Text still in the control is written to its field first, or the last entry would be
        // missing from the post.
        if (TDBControl* c = DBControlOf(active))
            c->UpdateRecord();
        // Taking the focus away lets the control run its own handling of being left.
        active->clearFocus();
    }
    // That handling may itself have posted or cancelled, so the state is asked again.
    if (!editingOrInserting(ds))
        return;
    // Read now, as the post ends the edit state.
    const bool wasEditing = ds->State() == dsEdit;
    TCustomADODataSet* master = masterDataSet();
    auto* query = FMainDataSetIsDetail ? dynamic_cast<TADOQuery*>(ds) : nullptr;
    if (query && master && master->Active() && master->IsEmpty()) {
        // Over an empty master the link points at no record while the
        // detail posts, and where it pointed afterwards, whatever happens.
        const int former = query->MasterLinkActiveRecord();
        query->setMasterLinkActiveRecord(-1);
        try {
            ds->Post();
        } catch (...) {
            query->setMasterLinkActiveRecord(former);
            throw;
        }
        query->setMasterLinkActiveRecord(former);
    } else {
        ds->Post();
    }
    // After an edit the browser's row is read again to show the stored values. An insert is left
    // out, as is a master that is empty or in the middle of a change.
    if (wasEditing && query && master && master->Active() && !master->IsEmpty() && master->State() == dsBrowse)
        master->Resync();
}

void TAbstractBrowserForm::cancelCurrentRecord()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds)
        return;
    // An edit is undone in place, so there is no move to guard against.
    if (ds->State() != dsInsert) {
        ds->Cancel();
        return;
    }
    // Dropping the new record moves the master: that move neither posts nor
    // closes the record for the scripts.
    TCustomADODataSet* master = masterDataSet();
    if (!master) {
        ds->Cancel();
        return;
    }
    const TCustomADODataSet::DataSetEvent saved = master->BeforeScroll;
    // Only BeforeScroll is taken away; the after-scroll handler stays and refreshes the buttons
    // for the record the master lands on.
    master->BeforeScroll = nullptr;
    try {
        ds->Cancel();
    } catch (...) {
        master->BeforeScroll = saved;
        throw;
    }
    master->BeforeScroll = saved;
}

void TAbstractBrowserForm::newRecord()
{
    // A pending record that cannot be stored throws here, and nothing is inserted.
    postCurrentRecord();
    mainDataSet()->Insert();
}

void TAbstractBrowserForm::newRecordFromCopy()
{
    TWaitCursor hourglass;
    // The copy is made from the current record, so its changes have to be stored before.
    postCurrentRecord();
    if (TAbstractDataModule* dm = MainDataModule())
        dm->insertRecordAsCopyFromCurrent(*mainDataSet(), false, true);
}

bool TAbstractBrowserForm::deleteRecord()
{
    // Deletes the master's row, the one chosen in the browser, with the data module's question.
    // False also when either of them is missing.
    TCustomADODataSet* master = masterDataSet();
    TAbstractDataModule* dm = MainDataModule();
    if (!master || !dm)
        return false;
    return dm->deleteWithQuestion(*master, true, false, QString());
}

void TAbstractBrowserForm::moveMaster(void (TCustomADODataSet::*move)())
{
    TWaitCursor hourglass;
    // The scroll handler would post as well, but by then nothing is pending; here an error stops
    // the move before it starts.
    postCurrentRecord();
    if (TCustomADODataSet* master = masterDataSet())
        (master->*move)();
}

// ---------------------------------------------------------------- state

void TAbstractBrowserForm::updateNavigationActions()
{
    TCustomADODataSet* master = masterDataSet();
    // Without a dataset there is nothing to move in or to post.
    if (!master) {
        for (QAction* a : { A_MoveToFirstRecord, A_MoveToPrevRecord, A_MoveToNextRecord, A_MoveToLastRecord,
                 A_PostCurrentRecord, A_CancelCurrentRecord })
            a->setEnabled(false);
        return;
    }
    // On the first or last record the dataset may not yet know it stands at
    // its edge: the record number tells it where it can.
    const bool active = master->Active();
    // -1 stands for an unknown count, in a closed or forward-only dataset; then Bof and Eof alone
    // decide.
    const int count = active && !master->IsUniDirectional() ? master->RecordCount() : -1;
    const int recNo = active && count >= 0 ? master->RecNo() : 0;
    // Of 5 records at number 5, recNo >= count holds and "next" goes off although Eof may still be
    // false. An empty dataset gives count 0 and number 0, which switches off all four moves.
    const bool atBeginning = !active || master->Bof() || (count >= 0 && recNo <= 1);
    const bool atEnd = !active || master->Eof() || (count >= 0 && recNo >= count);
    A_MoveToFirstRecord->setEnabled(!atBeginning);
    A_MoveToPrevRecord->setEnabled(!atBeginning);
    A_MoveToNextRecord->setEnabled(!atEnd);
    A_MoveToLastRecord->setEnabled(!atEnd);
    // Posting and cancelling follow the main dataset, while the moves above follow the master.
    const bool editing = editingOrInserting(mainDataSet());
    A_PostCurrentRecord->setEnabled(editing);
    A_CancelCurrentRecord->setEnabled(editing);
}

void TAbstractBrowserForm::DataSourceStateChange()
{
    // Before FormShow is through and after FormHide the changes come from opening and closing, not
    // from the user.
    if (!m_showing)
        return;
    TCustomADODataSet* ds = mainDataSet();
    if (ds && ds->State() == dsInsert) {
        if (!rightInsert()) {
            // The new record is dropped and caption and buttons are put right before the
            // exception, so the form is in order when the message shows.
            cancelCurrentRecord();
            setWindowTitle(originalCaption);
            updateNavigationActions();
            throw Exception(Format(
                QStringLiteral("Na vkládání nových záznamů do tabulky: \"%s\" nemáte právo!"), { mainTableTitle() }));
        }
        // Each new record starts in the first field, provided it lies directly on DataPanel and
        // can take the focus now.
        if (originalActiveControl && originalActiveControl->parentWidget() == DataPanel
            && canTakeFocus(originalActiveControl))
            originalActiveControl->setFocus();
        setWindowTitle(originalCaption + QStringLiteral(" - [") + QStringLiteral("Režim vkládání") + QLatin1Char(']'));
    } else if (DataSource->State() == dsEdit) {
        if (!rightEdit()) {
            // Same order as for an insert: the edit is undone first, then the refusal is raised.
            cancelCurrentRecord();
            setWindowTitle(originalCaption);
            updateNavigationActions();
            throw Exception(
                Format(QStringLiteral("Na editaci záznamů v tabulce: \"%s\" nemáte právo!"), { mainTableTitle() }));
        }
        setWindowTitle(originalCaption + QStringLiteral(" - [") + QStringLiteral("Režim editace") + QLatin1Char(']'));
    } else {
        setWindowTitle(originalCaption);
    }
    updateNavigationActions();
}

// ---------------------------------------------------------------- closing and keys

void TAbstractBrowserForm::A_OKExecute()
{
    // CLOSE_REC is raised once here. The events are off for the rest, so the post cannot bring a
    // second one.
    if (scriptEventsEnabled())
        raiseScriptEvent("CLOSE_REC");
    setScriptEventsActive(false);
    // A failed post throws past done, and the form stays open with the input in it.
    postCurrentRecord();
    done(mrOk);
}

void TAbstractBrowserForm::A_StornoExecute()
{
    if (scriptEventsEnabled())
        raiseScriptEvent("CLOSE_REC");
    setScriptEventsActive(false);
    QPointer<QWidget> active = focusWidget();
    struct FocusBack {
        TAbstractBrowserForm* form;
        QPointer<QWidget>& control;
        ~FocusBack() { form->focusBack(control); }
    } focusBack { this, active };
    if (active) {
        // Moves typed text into the field, so Modified below also notices a change that was still
        // in the control.
        if (TDBControl* c = DBControlOf(active))
            c->UpdateRecord();
        active->clearFocus();
    }
    TCustomADODataSet* ds = mainDataSet();
    // An untouched new record is dropped without a question.
    if (editingOrInserting(ds) && ds->Modified())
        if (!WarnQuestMsg(QStringLiteral("Zrušit provedené změny?"), false))
            return;
    // The focus is returned when this method ends, also after "no", where the user goes on in the
    // same field.
    cancelCurrentRecord();
    done(mrCancel);
}

void TAbstractBrowserForm::A_EscapeKeyDownExecute()
{
    // The application's focus may lie in another window; then the widget this form last had in
    // focus is taken.
    QWidget* w = QApplication::focusWidget();
    if (!w || (w != this && !isAncestorOf(w)))
        w = focusWidget();
    // Escape closes the innermost open thing first: a drop-down list, the jump list, a calendar,
    // then quick search. Each step ends the method, so one key press never closes two things.
    if (auto* lookup = qobject_cast<TDBLookupControl*>(w)) {
        if (lookup->ListVisible()) {
            lookup->CloseUp(false);
            return;
        }
    } else if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->view() && combo->view()->isVisible()) {
        combo->hidePopup();
        return;
    }
    if (selLookup && selLookup->ListVisible()) {
        selLookup->CloseUp(false);
        return;
    }
    // Climbs from the focused widget, as the focus may be inside the calendar, which is a child of
    // the edit. The nearest edit decides and the search ends there.
    for (QWidget* p = w; p && p != this; p = p->parentWidget())
        if (auto* edit = qobject_cast<TDBEdit*>(p)) {
            auto* picker = edit->findChild<QCalendarWidget*>(QStringLiteral("DatePicker"));
            if (picker && picker->isVisible()) {
                picker->close();
                return;
            }
            break;
        }
    // In a nested list's search box Escape leads back to the grid and does not dismiss the form.
    if (w && w->objectName() == QLatin1String("QuickSearchEdit") && w->parentWidget()
        && w->parentWidget()->objectName() == QLatin1String("QuickSearchPanel"))
        for (QWidget* p = w->parentWidget(); p && p != this; p = p->parentWidget())
            if (auto* browser = qobject_cast<TAbstractBrowser*>(p)) {
                if (browser->DBGrid && canTakeFocus(browser->DBGrid))
                    browser->DBGrid->setFocus();
                return;
            }
    // Nothing was open, so Escape means Storno.
    A_Storno->trigger();
}

// ---------------------------------------------------------------- jump by list

TLookupMoveSource TAbstractBrowserForm::lookupMoveSource() const
{
    // Gathers plain names, types and rights, so that ChooseLookupMoveColumns can decide without
    // touching a dataset.
    TLookupMoveSource source;
    TCustomADODataSet* master = masterDataSet();
    if (!master)
        return source;
    TSecurity* sec = security();
    for (TField* f : master->Fields())
        source.fields.append({ f->FieldName(), f->Origin, f->DataType(), !sec || sec->getRightTFieldRead(f) });
    // A query tells its sort order by its SQL text and a table by its index fields. Another kind
    // of dataset gives neither, and keys and fields alone decide.
    if (auto* q = dynamic_cast<TADOQuery*>(master)) {
        source.isQuery = true;
        source.orderBy = GetOrderByPartOfSQLSelectClause(q->SQL().lines());
    } else if (dynamic_cast<TADOTable*>(master)) {
        source.isTable = true;
        source.indexFieldNames = master->IndexFieldNames;
    }
    if (TDBStructure* st = structure()) {
        const QString table = GetDataSetTableName(*master);
        QStringList keys;
        st->getListOfPrimaryKeyFieldsNames(keys, table);
        for (const QString& k : keys)
            source.primaryKeys.append({ k, !sec || sec->getRightTableFieldRead(table, k) });
    }
    return source;
}

void TAbstractBrowserForm::A_LookupMoveExecute()
{
    // One jump list at a time: selLookup stays set until LookupMoveCloseUp has run.
    if (selLookup || !DataSource->DataSet())
        return;
    if (scriptEventsEnabled())
        raiseScriptEvent("CLOSE_REC");
    // Choosing a row moves the master, so the record is stored before the list opens.
    postCurrentRecord();
    QPointer<QWidget> formerActive = focusWidget();
    // Needed when the list cannot be made; the normal end is LookupMoveCloseUp, which switches the
    // events on.
    const bool eventsWereEnabled = scriptEventManager && scriptEventManager->Enabled();
    auto* combo = new TDBLookupComboBox(this);
    combo->setObjectName(QStringLiteral("selLookup"));
    selLookup = combo;
    try {
        // The combo lies under the panel at the place of the button, so the user sees just its
        // list.
        combo->lower();
        // The choice moves the master first; the combo goes afterwards.
        connect(combo, &TDBLookupControl::CloseUpSignal, this, [this] {
            // Queued, because the combo is still in its own signal and must not be taken apart
            // there.
            QMetaObject::invokeMethod(
                this, [this] { LookupMoveCloseUp(); }, Qt::QueuedConnection);
        });
        // The three positions are each relative to the parent, so their sum is in the form's
        // coordinates: (0, 400) + (2, 2) + (90, 0) gives (92, 402).
        const QPoint at = BottomPanel->pos() + ToolBar->pos() + ToolButton_LookupMove->pos();
        combo->setGeometry(QRect(at, ToolButton_LookupMove->size()));
        // Reaches from the button to the panel's right edge; with a panel 600 wide and offsets 2
        // and 90 that is 508.
        combo->setDropDownWidth(BottomPanel->width() - ToolBar->x() - ToolButton_LookupMove->x());
        // A row is taken as 1.3 times the font's pixel size, cut to a whole number: 13 pixels give
        // 16.9 and so 16.
        const int fontHeight = int(std::trunc(std::fabs(1.3 * QFontInfo(combo->font()).pixelSize())));
        // A form 510 high with rows of 16 gets (510 - 30) / 16 = 30 rows; a low form still gets
        // 10.
        combo->setDropDownRows(qMax(10, fontHeight > 0 ? (height() - 30) / fontHeight : 10));

        TCustomADODataSet* master = masterDataSet();
        const TLookupMoveColumns columns = ChooseLookupMoveColumns(lookupMoveSource());
        combo->setKeyField(columns.keyField);
        combo->setListField(columns.listField);
        TField* key = master->FindField(columns.keyField);
        // The list opens on the current record; an empty dataset or an unknown key field gives no
        // value.
        combo->setKeyValue(key && !master->IsEmpty() ? key->Value() : QVariant());

        TCustomADODataSet* main = mainDataSet();
        const TCustomADODataSet::DataSetEvent beforeScroll = master->BeforeScroll;
        const TCustomADODataSet::DataSetEvent afterScroll = master->AfterScroll;
        // Filling the list can move the master about. Without its scroll handlers that neither
        // posts nor counts as opening a record.
        master->BeforeScroll = nullptr;
        master->AfterScroll = nullptr;
        main->DisableControls();
        // Both names may mean one dataset, which is then disabled once and, in restore, enabled
        // once.
        if (master != main)
            master->DisableControls();
        auto restore = [&] {
            if (master != main)
                master->EnableControls();
            main->EnableControls();
            master->BeforeScroll = beforeScroll;
            master->AfterScroll = afterScroll;
        };
        try {
            auto* q = FMainDataSetIsDetail ? dynamic_cast<TADOQuery*>(main) : nullptr;
            // The list shows the rows that are navigated: in the detail case those of the
            // browser's source.
            combo->setListSource(q ? q->DataSource() : DataSource);
            setScriptEventsActive(false);
            combo->show();
            combo->showPopup();
        } catch (...) {
            restore();
            throw;
        }
        // The handlers are back before the user chooses, so the chosen move posts and updates the
        // buttons like any other. Script events stay off until the list has gone.
        restore();
        combo->setProperty(TagProperty, QVariant::fromValue(static_cast<QObject*>(formerActive.data())));
        combo->setFocus();
    } catch (const std::exception&) {
        // The jump is a convenience: a list that cannot be made is no error.
        selLookup = nullptr;
        delete combo;
        setScriptEventsActive(eventsWereEnabled);
    }
}

void TAbstractBrowserForm::LookupMoveCloseUp()
{
    TDBLookupComboBox* combo = selLookup;
    // A second close-up signal finds the pointer cleared and does nothing.
    if (!combo)
        return;
    auto* former = qobject_cast<QWidget*>(combo->property(TagProperty).value<QObject*>());
    focusBack(former);
    // Cleared before the combo goes, so that the next jump can begin.
    selLookup = nullptr;
    // The combo lives on until the event loop deletes it and must not follow the dataset
    // meanwhile.
    combo->setListSource(nullptr);
    combo->hide();
    combo->deleteLater();
    setScriptEventsActive(true);
}

// ---------------------------------------------------------------- reports

QString TAbstractBrowserForm::getClassNameForReports()
{
    // The form shares the reports of its browser; on its own it uses its class name, cut to 40
    // characters.
    if (TAbstractBrowser* b = ownerBrowser())
        return b->getBrowserClassNameForReports();
    return ClassName().left(40);
}

void TAbstractBrowserForm::addReportVariables(TGConfigurationContainer* variables)
{
    if (TAbstractBrowser* b = ownerBrowser())
        b->addReportVariables(variables);
}

QString TAbstractBrowserForm::getDefaultReportName()
{
    // An empty name means that no default report has been chosen, and then the print and preview
    // buttons open the menu.
    return userCCF ? userCCF->currentGetStringDefault(QStringLiteral("DefaultReportName"), QString()) : QString();
}

void TAbstractBrowserForm::setDefaultReportName(const QString& name)
{
    if (userCCF)
        userCCF->currentSetStringDefault(QStringLiteral("DefaultReportName"), name, QString());
}

void TAbstractBrowserForm::fillReportsMenu()
{
    TWaitCursor hourglass;
    const QString defaultName = getDefaultReportName();
    PopupMenuReports->clear();
    std::unique_ptr<IReporting> reporting = CreateReporting();
    // Without reporting the menu stays empty.
    if (!reporting)
        return;
    QStringList names;
    reporting->getReportsList(getClassNameForReports(), names, true);
    for (const QString& name : names) {
        // The name is doubled at '&' here and read back by withoutHotKey, so the menu text serves
        // as the report's key.
        QAction* item = PopupMenuReports->addAction(menuCaption(name));
        item->setCheckable(true);
        item->setChecked(name == defaultName);
        connect(item, &QAction::triggered, this, [this, item] {
            // The check mark shows the default report, not the last click.
            item->setChecked(withoutHotKey(item->text()) == getDefaultReportName());
            reportsMenuClick(item);
        });
    }
}

QStringList TAbstractBrowserForm::reportsMenuItems() const
{
    QStringList items;
    // The default report carries a leading star, as in "*Faktura".
    for (QAction* a : PopupMenuReports->actions())
        items << (a->isChecked() ? QStringLiteral("*") : QString()) + withoutHotKey(a->text());
    return items;
}

void TAbstractBrowserForm::PopupMenuReportsPopup()
{
    // Runs at each opening. A menu opened from the reports button thus has no sender, and a click
    // in it shows the report.
    selectReportSenderControl = nullptr;
}

void TAbstractBrowserForm::popupReportsMenu(QWidget* control)
{
    if (!control)
        return;
    // The menu stays open on its own; the item chosen later sees the control.
    PopupMenuReports->popup(control->mapToGlobal(QPoint(0, control->height())));
    // To be set after popup, because opening the menu clears it through PopupMenuReportsPopup.
    selectReportSenderControl = control;
}

void TAbstractBrowserForm::reportsMenuClick(QAction* Sender)
{
    if (!Sender)
        return;
    const QString name = withoutHotKey(Sender->text());
    // The same menu has two uses: with a sender the click chooses the default report, without one
    // it previews the report.
    if (selectReportSenderControl)
        selectDefaultReport(name);
    else
        runReport(name, true);
}

void TAbstractBrowserForm::selectDefaultReport(const QString& name)
{
    setDefaultReportName(name);
    // Exactly the item of that name is marked, without reading the list of reports again.
    for (QAction* a : PopupMenuReports->actions())
        a->setChecked(withoutHotKey(a->text()) == name);
}

void TAbstractBrowserForm::SB_SelectReportClick()
{
    popupReportsMenu(SB_SelectReport);
}

void TAbstractBrowserForm::A_PrintDefaultReportExecute()
{
    // Stored first, so the report shows what the user has just typed.
    postCurrentRecord();
    const QString name = getDefaultReportName();
    // Without a default the menu opens under the button; the choice there only sets the default,
    // and the next click prints.
    if (!name.isEmpty())
        runReport(name, false);
    else
        popupReportsMenu(B_Print);
}

void TAbstractBrowserForm::A_PreviewDefaultReportExecute()
{
    postCurrentRecord();
    const QString name = getDefaultReportName();
    // As for printing, but the report goes to the preview.
    if (!name.isEmpty())
        runReport(name, true);
    else
        popupReportsMenu(B_Preview);
}

void TAbstractBrowserForm::runReport(const QString& name, bool preview)
{
    setScriptEventsActive(false);
    // The destructor switches the script events on again on every way out, including an exception
    // and missing reporting.
    struct Enable {
        TAbstractBrowserForm* form;
        ~Enable() { form->setScriptEventsActive(true); }
    } enable { this };
    postCurrentRecord();
    std::unique_ptr<IReporting> reporting = CreateReporting();
    if (!reporting)
        return;
    TGContainerPtr variables = TGConfigurationContainer::Create();
    addReportVariables(variables.get());
    if (preview)
        reporting->previewReportByName(getClassNameForReports(), name, mainDataSet(), nullptr, true,
            reporting->fastReportGenerator(), variables.get(), false);
    else
        reporting->printReportByName(getClassNameForReports(), name, mainDataSet(), nullptr, true,
            reporting->fastReportGenerator(), variables.get(), true, 0, 1, false);
}

void TAbstractBrowserForm::showReportsBrowser()
{
    std::unique_ptr<IReporting> reporting = CreateReporting();
    if (!reporting)
        return;
    setScriptEventsActive(false);
    TCustomADODataSet* ds = mainDataSet();
    // The reports browser gets the form's dataset and may move in it, so the place is kept; a
    // closed dataset has none.
    const TBookmark bookmark = ds && ds->Active() ? ds->GetBookmark() : TBookmark();
    TGContainerPtr variables = TGConfigurationContainer::Create();
    // Runs after success and after an exception, before that is passed on.
    auto finish = [&] {
        variables.reset();
        // The record may have gone in the meantime, so the bookmark is tested before the jump.
        if (ds && ds->Active() && !bookmark.isNull() && ds->BookmarkValid(bookmark))
            ds->GotoBookmark(bookmark);
        // Going back can queue an OPEN_REC message. Delivering it now, with the events still off,
        // makes it pass without effect.
        QCoreApplication::sendPostedEvents();
        setScriptEventsActive(true);
    };
    try {
        addReportVariables(variables.get());
        reporting->showReportsBrowser(this, NeedChildContainer(userCCF, QStringLiteral("Reports")),
            getClassNameForReports(), ds, nullptr, reporting->fastReportGenerator(), true, variables.get());
        // Reports may have been added, renamed or removed in the browser.
        fillReportsMenu();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

TBrowserFormClass RegisteredBrowserFormClass(const QString& className)
{
    TBrowserFormFactory factory = FrameClassRegistry().browserFormFactory(className);
    // An unregistered name gives an empty class, without a factory, which the caller can test for.
    if (!factory)
        return {};
    return { className, std::move(factory) };
}

void registerBrowserFormClass(TFrameClassRegistry& registry, const QString& className, const TBrowserFormClass& form)
{
    // Registered under className; the name held in the form class itself plays no part.
    registry.registerBrowserForm(className, form.create);
}
