/*
 * Runs the modal editor for a grid's appearance: column layouts, row colouring rules, quick
 * filters and lookup columns. Execute writes the grid's current state into the settings container,
 * the constructor loads a working set of columns from it, and Execute reloads the grid from the
 * container once the dialog is gone. Column edits stay in the working set until they are stored,
 * while rules, filters and user columns are edited directly in their managers. OK writes
 * everything to the containers; the other ways out go through restoreManagers. Two flags,
 * propertySettingOrGettingIsPerformed and loadingrowsettings, keep programmatic filling of
 * controls from being taken for user input.
 */
#include "frame/DBGridColorsForm.h"

#include "database/DBSecurity.h"
#include "foundation/Exceptions.h"
#include "foundation/ui/GMessags.h"
#include "foundation/ui/GSysUtilUI.h"
#include "frame/ABrowser.h"
#include "frame/ADModule.h"
#include "frame/DbGrColS.h"
#include "frame/DbGrFilterS.h"
#include "frame/DbGrRowS.h"
#include "frame/DbGrUserColumns.h"
#include "frame/F_FormulaEditor.h"
#include "frame/F_SelectCCFItem.h"
#include "frame/UserBrowserParam.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/WinColors.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Thrown with ErrLoad by the handlers for common copies when BrowserName() is empty, because those
// copies are stored and found under the browser's name.
const QString ErrSave = QStringLiteral("Chyba ve třídě TDBGridColumnsEditorForm - nelze uložit nastavení!");
const QString ErrLoad = QStringLiteral("Chyba ve třídě TDBGridColumnsEditorForm - nelze načíst nastavení!");
// Serves both as the text of the exception raised on a duplicate name and as the message shown
// before the user is asked again.
const QString NameClash = QStringLiteral("Nastavení s takovým názvem již existuje. Zadejte jiný název!");
const QString BadNameChars = QStringLiteral("Název ani kód nesmí obsahovat znaky '/', '\\' ani '|'.");

// Tells whether a name holds one of the three refused characters. It guards filter codes,
// parameter codes and user column names: "A/B" is refused, "A-B" passes, and an empty string also
// passes, so callers that need a value must check for that themselves.
bool hasPathChars(const QString& s)
{
    return s.contains(QLatin1Char('/')) || s.contains(QLatin1Char('\\')) || s.contains(QLatin1Char('|'));
}

// The colour cells of the rule list: a filled box with a black outline.
class RuleColorDelegate : public QStyledItemDelegate {
public:
    // The manager is borrowed, not owned, and is read again at each paint, so it must outlive the
    // list that carries this delegate.
    explicit RuleColorDelegate(TDBGridRowSettingsManager* manager, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_manager(manager)
    {
    }
    // Relies on the list rows standing in the same order as the manager's rules, since the row
    // number is used directly as the rule index. Columns 2 and 3 get no text from FillRowSettings;
    // their whole content is the box drawn here.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int row = index.row();
        // The row is checked against the manager's count because the list can be repainted between
        // a change in the manager and the refilling of the list.
        if ((index.column() == 2 || index.column() == 3) && row >= 0 && row < m_manager->GetCount()) {
            const TDBGridRowSettingsRec r = m_manager->GetGridRowSettings(row);
            const TColor c = index.column() == 2 ? r.backgroundcolor : r.textcolor;
            // A negative colour means the rule sets none; such a cell falls through to the default
            // painting and stays empty.
            if (c >= 0) {
                const QRect box = option.rect.adjusted(5, 2, -5, -2);
                painter->save();
                painter->fillRect(box, WinColorToQColor(c));
                painter->setPen(Qt::black);
                // A one pixel pen draws the right and bottom edges just outside the given
                // rectangle. A cell of 60 x 20 gives a box of 50 x 16, and drawing 49 x 15 puts
                // the outline exactly on the border of the filled area.
                painter->drawRect(box.adjusted(0, 0, -1, -1));
                painter->restore();
                return;
            }
        }
        QStyledItemDelegate::paint(painter, option, index);
    }

private:
    TDBGridRowSettingsManager* m_manager;
};

// Shared by the save and load actions of the rules, filters and user columns. An empty result
// means no file was chosen, and each caller must test for it before touching its manager.
QString chooseExchangeFile(QWidget* owner, TFileDialogKind kind, const QString& filter, const QString& extension)
{
    TFileRequest req { kind, QString(), QString(), filter, extension, owner };
    return kind == TFileDialogKind::Save ? ChooseFileToSave(req) : DialogService().chooseFile(req);
}

// Valid only for 0 to 2, as there is no range check. The position is also the alignment value
// itself: the combo box index is passed to the column's alignment setter and the getter's result
// is used as the index, so reordering the texts would change what is stored.
QString alignmentText(int i)
{
    static const char* texts[] = { "vlevo (odsazeni)", "vpravo", "na střed" };
    // The literals are narrow strings with Czech letters, so they have to be decoded as UTF-8
    // explicitly.
    return QString::fromUtf8(texts[i]);
}

} // namespace

TColorSwatch::TColorSwatch(QWidget* parent)
    : QPushButton(parent)
{
    // A flat button draws no raised panel, so together with the automatic background fill the
    // widget shows as a plain patch of its palette colour.
    setFlat(true);
    setAutoFillBackground(true);
    setFixedSize(40, 20);
    setColor(clBtnFace);
}

// Keeps the Windows colour value in m_color beside the palette, so reading the swatch back gives
// the value that was set, including system colours such as clBtnFace, and not one rebuilt from a
// QColor.
void TColorSwatch::setColor(TColor color)
{
    m_color = color;
    QPalette p = palette();
    // Both roles get the colour, so the patch looks the same whichever of them the style uses for
    // the background.
    p.setColor(QPalette::Button, WinColorToQColor(color));
    p.setColor(QPalette::Window, WinColorToQColor(color));
    setPalette(p);
    update();
}

// ---- building

QAction* TDBGridColumnsEditorForm::action(const QString& name, const QString& caption, const QString& hint)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    a->setToolTip(hint);
    a->setStatusTip(hint);
    // Adding the action to the form itself keeps its shortcut working without depending on which
    // page or button currently shows it.
    addAction(a);
    return a;
}

namespace {
QToolButton* buttonFor(QAction* a, QWidget* parent)
{
    // The button takes its text, icon, tooltip and enabled state from the action, so the rest of
    // the code switches the action and never the button.
    auto* b = new QToolButton(parent);
    b->setDefaultAction(a);
    // The style is picked once, from the text at this moment: an action with an empty caption gets
    // an icon button, any other a text button. Giving an action a caption later would not change
    // the button.
    b->setToolButtonStyle(a->text().isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextOnly);
    return b;
}
QLabel* labelFor(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    // The buddy link makes a mnemonic in the label move the focus to the control it describes.
    l->setBuddy(buddy);
    return l;
}
} // namespace

// The filter and user column managers may be null, in which case their tabs are left out. The
// column settings and the rule manager are used without a check and must be given. None of the
// four is owned here, so all must outlive the form.
TDBGridColumnsEditorForm::TDBGridColumnsEditorForm(QWidget* AOwner, TDBGridColumnsSettings* _DBGridColumnsSettings,
    TDBGridRowSettingsManager* _DBGridRowSettingsManager, TUserFilterManager* _FilterManager,
    TDBGridUserColumnsManager* _UserColumnsManager)
    : TAbstractForm(AOwner)
    , DBGridColumnsSettings(_DBGridColumnsSettings)
    , DBGridRowSettingsManager(_DBGridRowSettingsManager)
    , UserFilterManager(_FilterManager)
    , UserColumnsManager(_UserColumnsManager)
{
    setWindowTitle(QStringLiteral("Editor nastavení vzhledu"));
    HelpContext = 2210;
    resize(833, 592);
    A_OK = action(QStringLiteral("A_OK"), QStringLiteral("&OK"),
        QStringLiteral("Zavřít editor a použít aktuální nastavení sloupců"));
    A_Cancel = action(QStringLiteral("A_Cancel"), QStringLiteral("&Storno"),
        QStringLiteral("Zavřít editor a zrušit  poslední změny aktuálního nastavení sloupců"));
    // Escape triggers the action and so runs A_CancelExecute. Other routes to a dialog's rejection
    // end in reject(), which does the same rollback.
    A_Cancel->setShortcut(QKeySequence(Qt::Key_Escape));

    auto* layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    layout->addWidget(PageControl);
    // All four pages are built even when a manager is null, because FormShow addresses the actions
    // of every page. Only the adding of the tabs and the filling of the lists depend on the
    // managers.
    TS_Columns = buildColumnsPage();
    TS_Rows = buildRowsPage();
    TS_Filters = buildFiltersPage();
    TS_UserColumns = buildUserColumnsPage();
    PageControl->addTab(TS_Columns, QStringLiteral("Nastavení sloupců"));
    PageControl->addTab(TS_Rows, QStringLiteral("Nastavení řádků"));
    if (UserFilterManager)
        PageControl->addTab(TS_Filters, QStringLiteral("Rychlé filtry"));
    if (UserColumnsManager)
        PageControl->addTab(TS_UserColumns, QStringLiteral("Uživatelské sloupce"));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(buttonFor(A_OK, this));
    bottom->addWidget(buttonFor(A_Cancel, this));
    layout->addLayout(bottom);
    connect(A_OK, &QAction::triggered, this, [this] { A_OKExecute(); });
    connect(A_Cancel, &QAction::triggered, this, [this] { A_CancelExecute(); });

    // What Storno gives back: the state the browser built.
    if (UserColumnsManager) {
        // The snapshot has to be taken before the first FillUserColumns, since from then on the
        // editors write straight into the manager's columns.
        m_storedUserColumns = TGConfigurationContainer::Create();
        UserColumnsManager->Save(m_storedUserColumns.get());
    }

    // These columns are a working set separate from the grid's own. The editors change only this
    // set, and the grid sees the result when Execute reloads it from the container.
    columns = std::make_unique<TDBGridColumns>(DBGridColumnsSettings->DBGrid, nullptr);
    // The factory must be set before loading, because FillListViewColumns casts every column to
    // TExtendedColumn without a check.
    columns->setColumnFactory(TExtendedColumn::factory());
    // The returned container belongs to the current layout and is needed later for visibility and
    // fonts. Whenever the current layout changes, this member has to be replaced along with it.
    ccfOfCurentSetting = DBGridColumnsSettings->loadColumnsFromCCF(
        *columns, DBGridColumnsSettings->getCurrentSetting(), false);
    FillComboBoxJmenoNastaveniSloupcu();
    FillListViewColumns();
    // Comes after the columns are loaded, because the field list for the rule conditions is filled
    // from them.
    FillRowSettings();
    if (UserFilterManager)
        FillFilters(0);
    if (UserColumnsManager)
        FillUserColumns(0);
    PageControl->setCurrentWidget(TS_Columns);
    FormShow();
}

TDBGridColumnsEditorForm::~TDBGridColumnsEditorForm() = default;

// Builds the layout page: choice of layout on top, the column list with its move buttons on the
// left, and the property groups on the right. The controls are connected here but stay empty until
// the constructor calls the Fill methods.
QWidget* TDBGridColumnsEditorForm::buildColumnsPage()
{
    auto* page = new QWidget(this);
    page->setProperty("HelpContext", 2420);
    auto* grid = new QGridLayout(page);
    A_New = action(QStringLiteral("A_New"), QStringLiteral("&Nové"), QStringLiteral("Nové nastavení sloupců"));
    A_Rename = action(QStringLiteral("A_Rename"), QStringLiteral("Přej&menovat"),
        QStringLiteral("Přejmenovat aktuální nastavení sloupců"));
    A_Delete = action(
        QStringLiteral("A_Delete"), QStringLiteral("&Zrušit"), QStringLiteral("Zrušit aktuální nastavení sloupců"));
    A_RestoreDefaultSetting = action(QStringLiteral("A_RestoreDefaultSetting"),
        QStringLiteral("Obnovit implicitní nastavení sloupců"),
        QStringLiteral("Obnovit původní pořadí a hodnoty vlastností všech sloupců"));
    A_TitleFont = action(QStringLiteral("A_TitleFont"), QString(),
        QStringLiteral("Výběr písma pro názvy sloupců (titulky) v seznamu"));
    A_ListFont = action(
        QStringLiteral("A_ListFont"), QString(), QStringLiteral("Výběr písma pro všechny sloupce v seznamu"));
    A_Col_First = action(
        QStringLiteral("A_Col_First"), QString(), QStringLiteral("Přesunout označené sloupce na začátek seznamu"));
    A_Col_Up = action(
        QStringLiteral("A_Col_Up"), QString(), QStringLiteral("Přesunout označené sloupce o jednu pozici nahoru"));
    A_Col_Down = action(
        QStringLiteral("A_Col_Down"), QString(), QStringLiteral("Přesunout označené sloupce o jednu pozici dolů"));
    A_Col_Last = action(
        QStringLiteral("A_Col_Last"), QString(), QStringLiteral("Přesunout označené sloupce na konec seznamu"));
    A_Col_readOnly = action(
        QStringLiteral("A_Col_readOnly"), QString(), QStringLiteral("Nastavení označených sloupců pouze pro čtení"));
    A_Col_Invisible = action(
        QStringLiteral("A_Col_Invisible"), QString(), QStringLiteral("Nastavení neviditelnosti označených sloupců"));
    QStyle* st = style();
    A_Col_First->setIcon(st->standardIcon(QStyle::SP_ArrowUp));
    A_Col_Up->setIcon(st->standardIcon(QStyle::SP_ArrowUp));
    A_Col_Down->setIcon(st->standardIcon(QStyle::SP_ArrowDown));
    A_Col_Last->setIcon(st->standardIcon(QStyle::SP_ArrowDown));
    // This is the same icon FillListViewColumns gives to columns made read-only by the user, so
    // button and list mark match.
    A_Col_readOnly->setIcon(st->standardIcon(QStyle::SP_DialogNoButton));
    A_Col_Invisible->setIcon(st->standardIcon(QStyle::SP_TitleBarMinButton));

    ComboBoxJmenoNastaveniSloupcu = new QComboBox(page);
    ComboBoxJmenoNastaveniSloupcu->setEditable(false);
    auto* top = new QHBoxLayout;
    top->addWidget(labelFor(QStringLiteral("Aktuální nastavení sloupců:"), ComboBoxJmenoNastaveniSloupcu, page));
    top->addWidget(ComboBoxJmenoNastaveniSloupcu, 1);
    for (QAction* a : { A_New, A_Rename, A_Delete })
        top->addWidget(buttonFor(a, page));
    grid->addLayout(top, 0, 0, 1, 3);

    ListViewColumns = new QTreeWidget(page);
    ListViewColumns->setHeaderLabels({ QStringLiteral("Seznam sloupců") });
    // Several columns can be selected at once; the property editors then show the values the
    // selection has in common and write to all of it.
    ListViewColumns->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListViewColumns->setRootIsDecorated(false);
    grid->addWidget(ListViewColumns, 1, 0, 3, 1);
    auto* moves = new QVBoxLayout;
    for (QAction* a : { A_Col_First, A_Col_Up, A_Col_Down, A_Col_Last, A_Col_readOnly, A_Col_Invisible })
        moves->addWidget(buttonFor(a, page));
    moves->addStretch();
    grid->addLayout(moves, 1, 1, 3, 1);

    auto* whole = new QGroupBox(QStringLiteral("Celý seznam"), page);
    auto* wl = new QGridLayout(whole);
    EditFontTitulku = new QLineEdit(whole);
    EditFontTitulku->setReadOnly(true);
    EditFontSeznamu = new QLineEdit(whole);
    EditFontSeznamu->setReadOnly(true);
    wl->addWidget(labelFor(QStringLiteral("Písmo titulků"), EditFontTitulku, whole), 0, 0);
    wl->addWidget(EditFontTitulku, 0, 1);
    wl->addWidget(buttonFor(A_TitleFont, whole), 0, 2);
    wl->addWidget(labelFor(QStringLiteral("Písmo seznamu"), EditFontSeznamu, whole), 1, 0);
    wl->addWidget(EditFontSeznamu, 1, 1);
    wl->addWidget(buttonFor(A_ListFont, whole), 1, 2);
    grid->addWidget(whole, 1, 2);

    auto* title = new QGroupBox(QStringLiteral("Titulek"), page);
    auto* tl = new QGridLayout(title);
    E_Nazev = new QLineEdit(title);
    P_TitleFontColor = new TColorSwatch(title);
    P_TitleBackgroundColor = new TColorSwatch(title);
    ComboBoxTitleAlignment = new QComboBox(title);
    tl->addWidget(labelFor(QStringLiteral("Název"), E_Nazev, title), 0, 0);
    tl->addWidget(E_Nazev, 0, 1);
    tl->addWidget(labelFor(QStringLiteral("Barva písma"), P_TitleFontColor, title), 1, 0);
    tl->addWidget(P_TitleFontColor, 1, 1);
    tl->addWidget(labelFor(QStringLiteral("Barva pozadí"), P_TitleBackgroundColor, title), 2, 0);
    tl->addWidget(P_TitleBackgroundColor, 2, 1);
    tl->addWidget(labelFor(QStringLiteral("Zarovnání"), ComboBoxTitleAlignment, title), 3, 0);
    tl->addWidget(ComboBoxTitleAlignment, 3, 1);
    grid->addWidget(title, 2, 2);

    auto* col = new QGroupBox(QStringLiteral("Sloupec"), page);
    auto* cl = new QGridLayout(col);
    EditWidth = new QLineEdit(col);
    P_FontColor = new TColorSwatch(col);
    P_BackgroundColor = new TColorSwatch(col);
    ComboBoxAlignment = new QComboBox(col);
    cl->addWidget(labelFor(QStringLiteral("Šířka sloupce"), EditWidth, col), 0, 0);
    cl->addWidget(EditWidth, 0, 1);
    cl->addWidget(labelFor(QStringLiteral("Barva písma"), P_FontColor, col), 1, 0);
    cl->addWidget(P_FontColor, 1, 1);
    cl->addWidget(labelFor(QStringLiteral("Barva pozadí"), P_BackgroundColor, col), 2, 0);
    cl->addWidget(P_BackgroundColor, 2, 1);
    cl->addWidget(labelFor(QStringLiteral("Zarovnání"), ComboBoxAlignment, col), 3, 0);
    cl->addWidget(ComboBoxAlignment, 3, 1);
    grid->addWidget(col, 3, 2);
    grid->addWidget(buttonFor(A_RestoreDefaultSetting, page), 4, 0, 1, 3);

    // Both boxes are filled in index order, because the index is used as the alignment value.
    for (int i = 0; i < 3; ++i) {
        ComboBoxTitleAlignment->addItem(alignmentText(i));
        ComboBoxAlignment->addItem(alignmentText(i));
    }

    // The activated signal comes only from a choice made by the user. With currentIndexChanged,
    // the refill in FillComboBoxJmenoNastaveniSloupcu would start another switch of layout.
    connect(ComboBoxJmenoNastaveniSloupcu, &QComboBox::activated, this,
        [this] { ComboBoxJmenoNastaveniSloupcuChange(); });
    connect(ListViewColumns, &QTreeWidget::itemSelectionChanged, this, [this] { ListViewColumnsChange(); });
    // textEdited is raised by typing but not by setText, so showing another column's title does
    // not write it back into the selection.
    connect(E_Nazev, &QLineEdit::textEdited, this, [this] { E_NazevChange(); });
    connect(EditWidth, &QLineEdit::textEdited, this, [this] { EditWidthChange(); });
    connect(ComboBoxTitleAlignment, &QComboBox::activated, this, [this] { ComboBoxTitleAlignmentChange(); });
    connect(ComboBoxAlignment, &QComboBox::activated, this, [this] { ComboBoxAlignmentChange(); });
    // Each swatch is paired with the TColumn setter for its property, so one handler serves all
    // four colours.
    connect(P_TitleFontColor, &QPushButton::clicked, this,
        [this] { swatchClick(P_TitleFontColor, &TColumn::setTitleFontColor); });
    connect(P_TitleBackgroundColor, &QPushButton::clicked, this,
        [this] { swatchClick(P_TitleBackgroundColor, &TColumn::setTitleColor); });
    connect(P_FontColor, &QPushButton::clicked, this, [this] { swatchClick(P_FontColor, &TColumn::setFontColor); });
    connect(P_BackgroundColor, &QPushButton::clicked, this,
        [this] { swatchClick(P_BackgroundColor, &TColumn::setColor); });
    // The argument selects the direction in moveColumns: 0 to the start, 1 up by one, 2 down by
    // one, 3 to the end. The rule list uses the same codes in moveRule.
    connect(A_Col_First, &QAction::triggered, this, [this] { moveColumns(0); });
    connect(A_Col_Up, &QAction::triggered, this, [this] { moveColumns(1); });
    connect(A_Col_Down, &QAction::triggered, this, [this] { moveColumns(2); });
    connect(A_Col_Last, &QAction::triggered, this, [this] { moveColumns(3); });
    connect(A_Col_readOnly, &QAction::triggered, this, [this] { A_Col_readOnlyExecute(); });
    connect(A_Col_Invisible, &QAction::triggered, this, [this] { A_Col_InvisibleExecute(); });
    connect(A_RestoreDefaultSetting, &QAction::triggered, this, [this] { A_RestoreDefaultSettingExecute(); });
    connect(A_New, &QAction::triggered, this, [this] { A_NewExecute(); });
    connect(A_Rename, &QAction::triggered, this, [this] { A_RenameExecute(); });
    connect(A_Delete, &QAction::triggered, this, [this] { A_DeleteExecute(); });
    connect(A_TitleFont, &QAction::triggered, this, [this] { chooseFont(true); });
    connect(A_ListFont, &QAction::triggered, this, [this] { chooseFont(false); });
    return page;
}

// Builds the rule page: the list on top, the editor of the selected rule below it and the actions
// at the side. Nearly every control leads to C_RowSettingsChange, which writes the whole editor
// back into the selected rule.
QWidget* TDBGridColumnsEditorForm::buildRowsPage()
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    A_Row_New = action(QStringLiteral("A_Row_New"), QString(), QStringLiteral("Nový řádek"));
    A_Row_Delete = action(QStringLiteral("A_Row_Delete"), QString(), QStringLiteral("Zrušit řádek"));
    A_Row_First = action(
        QStringLiteral("A_Row_First"), QString(), QStringLiteral("Přesunout označený řádek na začátek seznamu"));
    A_Row_Up = action(
        QStringLiteral("A_Row_Up"), QString(), QStringLiteral("Přesunout označený řádek o jednu pozici nahoru"));
    A_Row_Down = action(
        QStringLiteral("A_Row_Down"), QString(), QStringLiteral("Přesunout označený řádek o jednu pozici dolů"));
    A_Row_Last = action(
        QStringLiteral("A_Row_Last"), QString(), QStringLiteral("Přesunout označený řádek na konec seznamu"));
    A_Row_Save = action(QStringLiteral("A_Row_Save"), QString(), QStringLiteral("Uložit nastavení do souboru"));
    A_Row_Load = action(QStringLiteral("A_Row_Load"), QString(), QStringLiteral("Načíst nastavení ze souboru"));
    A_Row_SaveForAll = action(QStringLiteral("A_Row_SaveForAll"), QStringLiteral("Uložit pro všechny"),
        QStringLiteral("Uložit nastavení pro všechny uživatele"));
    A_Row_LoadCommon = action(QStringLiteral("A_Row_LoadCommon"), QStringLiteral("Načíst společné"), QString());
    A_Row_EditFormula
        = action(QStringLiteral("A_Row_EditFormula"), QString(), QStringLiteral("Otevřít vzorec v editoru"));
    A_Row_Source = action(QStringLiteral("A_Row_Source"), QString(), QString());
    QStyle* st = style();
    A_Row_New->setIcon(st->standardIcon(QStyle::SP_FileIcon));
    A_Row_Delete->setIcon(st->standardIcon(QStyle::SP_TrashIcon));
    A_Row_First->setIcon(st->standardIcon(QStyle::SP_ArrowUp));
    A_Row_Up->setIcon(st->standardIcon(QStyle::SP_ArrowUp));
    A_Row_Down->setIcon(st->standardIcon(QStyle::SP_ArrowDown));
    A_Row_Last->setIcon(st->standardIcon(QStyle::SP_ArrowDown));
    A_Row_Save->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    A_Row_Load->setIcon(st->standardIcon(QStyle::SP_DialogOpenButton));
    A_Row_EditFormula->setIcon(st->standardIcon(QStyle::SP_FileDialogDetailedView));

    LV_RowSettings = new QTreeWidget(page);
    LV_RowSettings->setHeaderLabels(
        { QStringLiteral("Popis"), QStringLiteral("Podmínka"), QStringLiteral("Pozadí"), QStringLiteral("Text") });
    LV_RowSettings->setRootIsDecorated(false);
    LV_RowSettings->setSelectionBehavior(QAbstractItemView::SelectRows);
    const int widths[] = { 185, 431, 62, 62 };
    for (int i = 0; i < 4; ++i)
        LV_RowSettings->setColumnWidth(i, widths[i]);
    // The list does not own its delegate, so the list is also passed as the parent that deletes
    // it.
    LV_RowSettings->setItemDelegate(new RuleColorDelegate(DBGridRowSettingsManager, LV_RowSettings));
    grid->addWidget(LV_RowSettings, 0, 0);
    auto* buttons = new QVBoxLayout;
    for (QAction* a : { A_Row_New, A_Row_Delete, A_Row_First, A_Row_Up, A_Row_Down, A_Row_Last, A_Row_Save,
             A_Row_Load, A_Row_SaveForAll, A_Row_LoadCommon, A_Row_Source })
        buttons->addWidget(buttonFor(a, page));
    buttons->addStretch();
    grid->addLayout(buttons, 0, 1, 2, 1);

    auto* panel = new QGroupBox(page);
    auto* pl = new QGridLayout(panel);
    E_Popis = new QLineEdit(panel);
    RB_BezPodminky = new QRadioButton(QStringLiteral("Bez podmínky"), panel);
    RB_RozsahHodnot = new QRadioButton(QStringLiteral("Rozsah hodnot"), panel);
    RB_SlozitaPodminka = new QRadioButton(QStringLiteral("Složitá podmínka"), panel);
    CB_JmenoPole = new QComboBox(panel);
    E_Hodnoty = new QLineEdit(panel);
    M_SlozitaPodminka = new QPlainTextEdit(panel);
    // The row choice sits in its own group box because radio buttons exclude each other among
    // siblings. With all six in one parent, picking odd rows would clear the chosen condition
    // type.
    auto* rows = new QGroupBox(panel);
    auto* rl = new QVBoxLayout(rows);
    RB_VsechnyRadky = new QRadioButton(QStringLiteral("Všechny řádky"), rows);
    RB_LicheRadky = new QRadioButton(QStringLiteral("Liché řádky"), rows);
    RB_SudeRadky = new QRadioButton(QStringLiteral("Sudé řádky"), rows);
    rl->addWidget(RB_VsechnyRadky);
    rl->addWidget(RB_LicheRadky);
    rl->addWidget(RB_SudeRadky);
    CB_BarvaPozadi = new QCheckBox(QStringLiteral("Barva pozadí"), panel);
    P_BarvaPozadi = new TColorSwatch(panel);
    CB_BarvaTextu = new QCheckBox(QStringLiteral("Barva textu"), panel);
    P_BarvaTextu = new TColorSwatch(panel);
    CB_UprednostnitPredSloupci = new QCheckBox(QStringLiteral("Ignorovat nastavení sloupců"), panel);
    pl->addWidget(labelFor(QStringLiteral("Popis"), E_Popis, panel), 0, 0);
    pl->addWidget(E_Popis, 0, 1, 1, 3);
    pl->addWidget(RB_BezPodminky, 1, 0);
    pl->addWidget(RB_RozsahHodnot, 2, 0);
    pl->addWidget(CB_JmenoPole, 2, 1);
    pl->addWidget(E_Hodnoty, 2, 2, 1, 2);
    pl->addWidget(RB_SlozitaPodminka, 3, 0);
    pl->addWidget(M_SlozitaPodminka, 3, 1, 1, 2);
    pl->addWidget(buttonFor(A_Row_EditFormula, panel), 3, 3);
    pl->addWidget(rows, 4, 0, 3, 1);
    pl->addWidget(CB_BarvaPozadi, 4, 1);
    pl->addWidget(P_BarvaPozadi, 4, 2);
    pl->addWidget(CB_BarvaTextu, 5, 1);
    pl->addWidget(P_BarvaTextu, 5, 2);
    pl->addWidget(CB_UprednostnitPredSloupci, 6, 1, 1, 2);
    grid->addWidget(panel, 1, 0);

    auto change = [this] { C_RowSettingsChange(); };
    // Text is committed when editing ends, on Enter or on leaving the box, so the rule is not
    // rewritten at every keystroke.
    connect(E_Popis, &QLineEdit::editingFinished, this, change);
    connect(E_Hodnoty, &QLineEdit::editingFinished, this, change);
    connect(CB_JmenoPole, &QComboBox::activated, this, change);
    // The element type is spelled out because the list mixes radio buttons and check boxes, from
    // which the compiler could not deduce a common one. The clicked signal is used since
    // setChecked, called by ShowRowSettings, does not raise it.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*> { RB_BezPodminky, RB_RozsahHodnot,
             RB_SlozitaPodminka, RB_VsechnyRadky, RB_LicheRadky, RB_SudeRadky, CB_BarvaPozadi, CB_BarvaTextu,
             CB_UprednostnitPredSloupci })
        connect(b, &QAbstractButton::clicked, this, change);
    connect(P_BarvaPozadi, &QPushButton::clicked, this, [this] { rowSwatchClick(P_BarvaPozadi, CB_BarvaPozadi); });
    connect(P_BarvaTextu, &QPushButton::clicked, this, [this] { rowSwatchClick(P_BarvaTextu, CB_BarvaTextu); });
    connect(LV_RowSettings, &QTreeWidget::itemSelectionChanged, this, [this] { ShowRowSettings(); });

    connect(A_Row_New, &QAction::triggered, this, [this] {
        DBGridRowSettingsManager->NewSettings();
        FillRowSettings();
        // FillRowSettings rebuilds the list without a selection, so the last rule is selected
        // afterwards to open it in the editor.
        selectRule(DBGridRowSettingsManager->GetCount() - 1);
    });
    connect(A_Row_Delete, &QAction::triggered, this, [this] {
        const int i = selectedRule();
        if (i < 0 || !QuestMsg(QStringLiteral("Opravdu chcete smazat vybraný řádek?"), true))
            return;
        DBGridRowSettingsManager->DeleteSettings(i);
        FillRowSettings();
        // Keeps the selection near the removed rule. Deleting index 4 of five rules gives min(4,
        // 3) = 3; deleting the only rule gives -1, for which selectRule just empties the editor.
        selectRule(std::min(i, DBGridRowSettingsManager->GetCount() - 1));
    });
    connect(A_Row_First, &QAction::triggered, this, [this] { moveRule(0); });
    connect(A_Row_Up, &QAction::triggered, this, [this] { moveRule(1); });
    connect(A_Row_Down, &QAction::triggered, this, [this] { moveRule(2); });
    connect(A_Row_Last, &QAction::triggered, this, [this] { moveRule(3); });
    connect(A_Row_EditFormula, &QAction::triggered, this, [this] {
        const int i = selectedRule();
        if (i < 0)
            return;
        TDBGridRowSettingsRec r = DBGridRowSettingsManager->GetGridRowSettings(i);
        // The dialog works on a copy of the formula, so the rule changes only when the dialog
        // reports acceptance with 1.
        QString formula = r.formulastr;
        // The evaluator is owned by this handler and is passed to the dialog as a plain pointer,
        // so it lives exactly as long as the dialog runs.
        std::unique_ptr<TExpressionEvaluator> evaluator = DBGridRowSettingsManager->CreateEvaluator();
        TAbstractDataModule* dm = MainDataModule();
        if (TFormulaEditorForm::Execute(this, dm ? dm->Connection.get() : nullptr, evaluator.get(), formula) == 1) {
            r.formulastr = formula;
            DBGridRowSettingsManager->SetGridRowSettings(i, r);
            // The text box is updated as well, because C_RowSettingsChange takes the formula from
            // there and would otherwise write the old one back at the next change of any control.
            M_SlozitaPodminka->setPlainText(formula);
            if (QTreeWidgetItem* item = LV_RowSettings->topLevelItem(i))
                item->setText(1, DBGridRowSettingsManager->GetConditionText(i));
        }
    });
    connect(A_Row_Save, &QAction::triggered, this, [this] {
        const QString file = chooseExchangeFile(this, TFileDialogKind::Save,
            QStringLiteral("Nastavení řádků (*.rowset)"), QStringLiteral("rowset"));
        if (!file.isEmpty())
            DBGridRowSettingsManager->StoreSettingsToFile(file, BrowserName());
    });
    connect(A_Row_Load, &QAction::triggered, this, [this] {
        const QString file = chooseExchangeFile(this, TFileDialogKind::Open,
            QStringLiteral("Nastavení řádků (*.rowset)"), QStringLiteral("rowset"));
        // The warning follows the choice of file, so backing out at either step leaves the rules
        // as they were. Loading replaces the whole set.
        if (file.isEmpty()
            || !WarnQuestMsg(QStringLiteral("Současné nastavení bude ztraceno. Přejete si pokračovat?"), false))
            return;
        DBGridRowSettingsManager->LoadSettingsFromFile(file, BrowserName());
        FillRowSettings();
    });
    connect(A_Row_SaveForAll, &QAction::triggered, this, [this] { A_Row_SaveForAllExecute(); });
    connect(A_Row_LoadCommon, &QAction::triggered, this, [this] { A_Row_LoadCommonExecute(); });
    connect(A_Row_Source, &QAction::triggered, this, [this] {
        ShowStringListViewer(QStringLiteral("Nastavení řádků"), DBGridRowSettingsManager->GetSourceStrings());
    });
    return page;
}

// Builds the filter page: the list of filters, the code and condition of the selected one, the
// shared parameter list and a view of the application's parameters. The handlers use
// UserFilterManager without a check, which holds because the tab is added only when that manager
// exists.
QWidget* TDBGridColumnsEditorForm::buildFiltersPage()
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    A_Filter_New = action(QStringLiteral("A_Filter_New"), QStringLiteral("Nový"), QString());
    A_Filter_Delete = action(QStringLiteral("A_Filter_Delete"), QStringLiteral("Zrušit"), QString());
    A_Filter_Save = action(QStringLiteral("A_Filter_Save"), QStringLiteral("Uložit do souboru"), QString());
    A_Filter_Load = action(QStringLiteral("A_Filter_Load"), QStringLiteral("Načíst ze souboru"), QString());
    A_Filter_SaveForAll = action(QStringLiteral("A_Filter_SaveForAll"), QStringLiteral("Uložit pro všechny"),
        QStringLiteral("Uložit nastavení pro všechny uživatele"));
    A_Filter_LoadCommon = action(QStringLiteral("A_Filter_LoadCommon"), QStringLiteral("Načíst společné"), QString());
    A_Filter_NewParameter = action(QStringLiteral("A_Filter_NewParameter"), QString(), QStringLiteral("Nový parametr"));
    A_Filter_DeleteParameter
        = action(QStringLiteral("A_Filter_DeleteParameter"), QString(), QStringLiteral("Zrušit parametr"));
    A_Filter_ParameterUp
        = action(QStringLiteral("A_Filter_ParameterUp"), QString(), QStringLiteral("Posunout paramter nahoru"));
    A_Filter_ParameterDown
        = action(QStringLiteral("A_Filter_ParameterDown"), QString(), QStringLiteral("Posunout paramter dolů"));
    QStyle* st = style();
    A_Filter_NewParameter->setIcon(st->standardIcon(QStyle::SP_FileIcon));
    A_Filter_DeleteParameter->setIcon(st->standardIcon(QStyle::SP_TrashIcon));
    A_Filter_ParameterUp->setIcon(st->standardIcon(QStyle::SP_ArrowUp));
    A_Filter_ParameterDown->setIcon(st->standardIcon(QStyle::SP_ArrowDown));

    LV_UserFilters = new QTreeWidget(page);
    LV_UserFilters->setHeaderLabels({ QStringLiteral("Kód filtru") });
    LV_UserFilters->setRootIsDecorated(false);
    grid->addWidget(new QLabel(QStringLiteral("Seznam filtrů"), page), 0, 0);
    grid->addWidget(LV_UserFilters, 1, 0, 4, 1);
    E_Filter_Name = new QLineEdit(page);
    M_Filter_Condition = new QPlainTextEdit(page);
    // QPlainTextEdit has no editingFinished signal, so the end of editing is caught as a loss of
    // focus in eventFilter.
    M_Filter_Condition->installEventFilter(this);
    grid->addWidget(labelFor(QStringLiteral("Kód"), E_Filter_Name, page), 0, 1);
    grid->addWidget(E_Filter_Name, 0, 2);
    grid->addWidget(labelFor(QStringLiteral("Podmínka"), M_Filter_Condition, page), 1, 1);
    grid->addWidget(M_Filter_Condition, 1, 2);
    LV_Parameters = new QTreeWidget(page);
    LV_Parameters->setHeaderLabels({ QStringLiteral("Kód"), QStringLiteral("Typ"), QStringLiteral("Nadpis") });
    LV_Parameters->setRootIsDecorated(false);
    grid->addWidget(labelFor(QStringLiteral("Parametry"), LV_Parameters, page), 2, 1);
    grid->addWidget(LV_Parameters, 2, 2);
    auto* pb = new QVBoxLayout;
    for (QAction* a : { A_Filter_NewParameter, A_Filter_DeleteParameter, A_Filter_ParameterUp, A_Filter_ParameterDown })
        pb->addWidget(buttonFor(a, page));
    grid->addLayout(pb, 2, 3);
    LV_AppParameters = new QTreeWidget(page);
    LV_AppParameters->setHeaderLabels(
        { QStringLiteral("Kód"), QStringLiteral("Typ"), QStringLiteral("Aktuální hodnota") });
    LV_AppParameters->setRootIsDecorated(false);
    grid->addWidget(labelFor(QStringLiteral("Parametry aplikace"), LV_AppParameters, page), 3, 1);
    grid->addWidget(LV_AppParameters, 3, 2);
    auto* fb = new QHBoxLayout;
    for (QAction* a : { A_Filter_New, A_Filter_Delete, A_Filter_Save, A_Filter_Load, A_Filter_SaveForAll,
             A_Filter_LoadCommon })
        fb->addWidget(buttonFor(a, page));
    grid->addLayout(fb, 5, 0, 1, 4);

    connect(LV_UserFilters, &QTreeWidget::itemSelectionChanged, this, [this] { ShowFilter(); });
    connect(E_Filter_Name, &QLineEdit::editingFinished, this, [this] { Filter_OnExit(false); });
    connect(A_Filter_New, &QAction::triggered, this, [this] {
        // The suggested name uses the count before adding: with two filters present the new one is
        // called "Nový filtr 3".
        const int i = UserFilterManager->AddFilter(QStringLiteral("Nový filtr %1").arg(UserFilterManager->Count() + 1));
        FillFilters(i);
    });
    connect(A_Filter_Delete, &QAction::triggered, this, [this] {
        const int i = selectedFilter();
        if (i < 0)
            return;
        if (!QuestMsg(QStringLiteral("Opravdu chcete smazat filtr %1?")
                    .arg(UserFilterManager->GetUserFilterItem(i)->filtername),
                false))
            return;
        UserFilterManager->RemoveFilter(i);
        // The old index is passed on and limited by FillFilters, so the filter that moved into the
        // gap is selected, or the last one when the end was removed.
        FillFilters(i);
        InfoMsg(QStringLiteral("Uživatelský filtr byl smazán. Zkontrolujte nastavení parametrů."));
    });
    connect(A_Filter_NewParameter, &QAction::triggered, this, [this] { A_Filter_NewParameterExecute(); });
    // With no current item the index is -1, which editParameter ignores. The handlers for deleting
    // and moving a parameter make the same test themselves.
    connect(LV_Parameters, &QTreeWidget::itemDoubleClicked, this,
        [this] { editParameter(LV_Parameters->indexOfTopLevelItem(LV_Parameters->currentItem())); });
    connect(A_Filter_DeleteParameter, &QAction::triggered, this, [this] {
        const int i = LV_Parameters->indexOfTopLevelItem(LV_Parameters->currentItem());
        if (i < 0)
            return;
        TUserBrowserParameterList& list = UserFilterManager->Parameters();
        if (!QuestMsg(
                QStringLiteral("Opravdu chcete smazat parametr \"%1\"?").arg(list.GetParameterItem(i)->name), false))
            return;
        list.RemoveParameter(i);
        // The parameter after the removed one takes over its index and gets selected; at the end
        // of the list FillParameters steps back to the last.
        FillParameters(i);
    });
    connect(A_Filter_ParameterUp, &QAction::triggered, this, [this] {
        const int i = LV_Parameters->indexOfTopLevelItem(LV_Parameters->currentItem());
        // The list is refilled only if the parameter really moved, and the selection follows it to
        // its new place.
        if (i >= 0 && UserFilterManager->Parameters().MoveParameterUp(i))
            FillParameters(i - 1);
    });
    connect(A_Filter_ParameterDown, &QAction::triggered, this, [this] {
        const int i = LV_Parameters->indexOfTopLevelItem(LV_Parameters->currentItem());
        if (i >= 0 && UserFilterManager->Parameters().MoveParameterDown(i))
            FillParameters(i + 1);
    });
    connect(A_Filter_Save, &QAction::triggered, this, [this] {
        const QString file = chooseExchangeFile(this, TFileDialogKind::Save,
            QStringLiteral("Nastavení filtrů (*.userfilter)"), QStringLiteral("userfilter"));
        if (!file.isEmpty())
            UserFilterManager->SaveToFile(file, BrowserName());
    });
    connect(A_Filter_Load, &QAction::triggered, this, [this] {
        const QString file = chooseExchangeFile(this, TFileDialogKind::Open,
            QStringLiteral("Nastavení filtrů (*.userfilter)"), QStringLiteral("userfilter"));
        if (file.isEmpty())
            return;
        // The question is skipped when there are no filters to lose.
        if (UserFilterManager->Count() > 0
            && !QuestMsg(
                QStringLiteral("Současné nastavení se ztratí! Opravdu chcete načíst nastavení ze souboru?"), false))
            return;
        UserFilterManager->LoadFromFile(file, BrowserName());
        // selectedFilter() is evaluated before FillFilters clears the list, so the old position
        // can still be read from it and is kept where the loaded set is long enough.
        FillFilters(selectedFilter());
    });
    connect(A_Filter_SaveForAll, &QAction::triggered, this, [this] { A_Filter_SaveForAllExecute(); });
    connect(A_Filter_LoadCommon, &QAction::triggered, this, [this] { A_Filter_LoadCommonExecute(); });
    return page;
}

// Builds the page for lookup columns, whose values are found by an SQL query through pairs of key
// fields. As on the filter page, the handlers count on the tab being present only together with
// its manager.
QWidget* TDBGridColumnsEditorForm::buildUserColumnsPage()
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    A_UserColumn_New = action(QStringLiteral("A_UserColumn_New"), QStringLiteral("Nový"), QString());
    A_UserColumn_Delete = action(QStringLiteral("A_UserColumn_Delete"), QStringLiteral("Zrušit"), QString());
    A_UserColumn_Save = action(QStringLiteral("A_UserColumn_Save"), QStringLiteral("Uložit do souboru"), QString());
    A_UserColumn_Load = action(QStringLiteral("A_UserColumn_Load"), QStringLiteral("Načíst ze souboru"), QString());
    A_UserColumn_SaveForAll
        = action(QStringLiteral("A_UserColumn_SaveForAll"), QStringLiteral("Uložit pro všechny"), QString());
    A_UserColumn_LoadCommon
        = action(QStringLiteral("A_UserColumn_LoadCommon"), QStringLiteral("Načíst společné"), QString());

    LV_UserColumns = new QTreeWidget(page);
    LV_UserColumns->setHeaderLabels({ QStringLiteral("Název sloupce") });
    LV_UserColumns->setRootIsDecorated(false);
    grid->addWidget(new QLabel(QStringLiteral("Seznam sloupců"), page), 0, 0);
    grid->addWidget(LV_UserColumns, 1, 0, 8, 1);
    E_ColumnName = new QLineEdit(page);
    E_ColumnCaption = new QLineEdit(page);
    CB_ColumnEnabled = new QCheckBox(QStringLiteral("Aktivní"), page);
    M_LookupSQL = new QPlainTextEdit(page);
    // As with the filter condition, the SQL text is committed in eventFilter when the box loses
    // focus.
    M_LookupSQL->installEventFilter(this);
    E_KeyFields = new QLineEdit(page);
    E_LookupKeyFields = new QLineEdit(page);
    E_ResultField = new QLineEdit(page);
    int row = 0;
    // Places one labelled editor with an optional note and moves on to the next grid row through
    // the captured counter. The check box has no label and advances the counter itself: name in
    // row 0, title in 1, check box in 2, SQL in 3.
    auto addRow = [&](const QString& label, QWidget* w, const QString& note) {
        grid->addWidget(labelFor(label, w, page), row, 1);
        grid->addWidget(w, row, 2);
        if (!note.isEmpty())
            grid->addWidget(new QLabel(note, page), row, 3);
        ++row;
    };
    addRow(QStringLiteral("Název"), E_ColumnName, QString());
    addRow(QStringLiteral("Titulek"), E_ColumnCaption, QString());
    grid->addWidget(CB_ColumnEnabled, row++, 2);
    addRow(QStringLiteral("Lookup SQL"), M_LookupSQL, QString());
    addRow(QStringLiteral("Klíčová pole"), E_KeyFields,
        QStringLiteral("Zadejte jména polí seznamu, podle kterých se bude vyhledávat.  Můžete zadat více polí "
                       "oddělených středníkem."));
    addRow(QStringLiteral("Klíč (lookup)"), E_LookupKeyFields,
        QStringLiteral("Zadejte jména polí vyhledávací tabulky, podle kterých se bude vyhledávat. Jednotlivá pole "
                       "musí odpovídat příslušným klíčovým polím ze seznamu."));
    addRow(QStringLiteral("Výsledné pole"), E_ResultField,
        QStringLiteral("Zadejte jméno pole vyhledávací tabulky, které bude zobrazeno."));
    grid->addWidget(
        new QLabel(QStringLiteral("UPOZORNĚNÍ: změna se projeví až po uzavření a novém otevření seznamu!"), page),
        row++, 1, 1, 3);
    B_UserColumnTest = new QPushButton(QStringLiteral("Test"), page);
    B_ColParameter = new QPushButton(QStringLiteral("Vložit parametr"), page);
    auto* bl = new QHBoxLayout;
    for (QAction* a : { A_UserColumn_New, A_UserColumn_Delete, A_UserColumn_Save, A_UserColumn_Load,
             A_UserColumn_SaveForAll, A_UserColumn_LoadCommon })
        bl->addWidget(buttonFor(a, page));
    bl->addWidget(B_UserColumnTest);
    bl->addWidget(B_ColParameter);
    grid->addLayout(bl, row, 0, 1, 4);

    connect(LV_UserColumns, &QTreeWidget::itemSelectionChanged, this, [this] { ShowUserColumn(); });
    // Only a change of the name passes true, because the list on the left shows names and has to
    // be refilled; the other editors leave the list alone.
    connect(E_ColumnName, &QLineEdit::editingFinished, this, [this] { UserColumn_OnExit(true); });
    for (QLineEdit* e : { E_ColumnCaption, E_KeyFields, E_LookupKeyFields, E_ResultField })
        connect(e, &QLineEdit::editingFinished, this, [this] { UserColumn_OnExit(false); });
    connect(CB_ColumnEnabled, &QCheckBox::clicked, this, [this] { UserColumn_OnExit(false); });
    connect(B_UserColumnTest, &QPushButton::clicked, this, [this] { B_UserColumnTestClick(); });
    connect(B_ColParameter, &QPushButton::clicked, this, [this] { B_ColParameterClick(); });
    connect(A_UserColumn_New, &QAction::triggered, this, [this] {
        const int i = UserColumnsManager->AddColumn(QStringLiteral("NovySloupec%1").arg(UserColumnsManager->Count() + 1));
        // The label is set before FillUserColumns, which selects the new column and copies its
        // label into the editor.
        UserColumnsManager->GetField(i)->DisplayLabel = QStringLiteral("Nový sloupec");
        FillUserColumns(i);
    });
    connect(A_UserColumn_Delete, &QAction::triggered, this, [this] {
        const int i = selectedUserColumn();
        if (i < 0
            || !QuestMsg(
                QStringLiteral("Opravdu chcete smazat sloupec %1?").arg(UserColumnsManager->GetField(i)->FieldName),
                false))
            return;
        UserColumnsManager->RemoveColumn(i);
        FillUserColumns(i);
    });
    connect(A_UserColumn_Save, &QAction::triggered, this, [this] {
        const QString file = chooseExchangeFile(this, TFileDialogKind::Save,
            QStringLiteral("Nastavení uživatelských sloupců (*.usercolumn)"), QStringLiteral("usercolumn"));
        if (!file.isEmpty())
            UserColumnsManager->SaveToFile(file, BrowserName());
    });
    connect(A_UserColumn_Load, &QAction::triggered, this, [this] {
        const QString file = chooseExchangeFile(this, TFileDialogKind::Open,
            QStringLiteral("Nastavení uživatelských sloupců (*.usercolumn)"), QStringLiteral("usercolumn"));
        if (file.isEmpty())
            return;
        if (UserColumnsManager->Count() > 0
            && !QuestMsg(
                QStringLiteral("Současné nastavení se ztratí! Opravdu chcete načíst nastavení ze souboru?"), false))
            return;
        UserColumnsManager->LoadFromFile(file, BrowserName());
        // The position is read from the old list before it is rebuilt, just as when filters are
        // loaded.
        FillUserColumns(selectedUserColumn());
    });
    connect(A_UserColumn_SaveForAll, &QAction::triggered, this, [this] { A_UserColumn_SaveForAllExecute(); });
    connect(A_UserColumn_LoadCommon, &QAction::triggered, this, [this] { A_UserColumn_LoadCommonExecute(); });
    return page;
}

// Gives the name under which common copies are kept and which goes along with exported files. It
// is taken from the form's parent, first through the IAppearanceOwner interface and then through
// the browser class. Any other parent, or none, gives an empty string, and the common copies are
// then unavailable.
QString TDBGridColumnsEditorForm::BrowserName() const
{
    if (auto* owner = dynamic_cast<const IAppearanceOwner*>(parentWidget()))
        return owner->getBrowserClassNameForReports();
    // Every browser of the frame names itself, nested ones included.
    if (auto* browser = qobject_cast<TAbstractBrowser*>(parentWidget()))
        return browser->getBrowserClassNameForReports();
    return QString();
}

void TDBGridColumnsEditorForm::FormShow()
{
    loadingrowsettings = false;
    TAbstractDataModule* dm = MainDataModule();
    // Each pointer is tested before it is followed, so without a data module or security object
    // the user counts as not being an administrator.
    const bool admin = dm && dm->security && dm->security->admin;
    // Saving for all users needs an administrator and also a browser name to save under. Loading
    // the common copy stays open to everyone.
    const bool visible = admin && !BrowserName().isEmpty();
    A_Row_SaveForAll->setVisible(visible);
    A_Filter_SaveForAll->setVisible(visible);
    A_UserColumn_SaveForAll->setVisible(visible);
}

// ---- column layouts

void TDBGridColumnsEditorForm::FillComboBoxJmenoNastaveniSloupcu()
{
    QStringList names;
    DBGridColumnsSettings->getListOfSettings(names);
    ComboBoxJmenoNastaveniSloupcu->clear();
    ComboBoxJmenoNastaveniSloupcu->addItems(names);
    // When the current layout is not among the names, indexOf gives -1 and the box shows nothing
    // selected.
    ComboBoxJmenoNastaveniSloupcu->setCurrentIndex(int(names.indexOf(DBGridColumnsSettings->getCurrentSetting())));
}

// Rebuilds the column list from the working columns and then loads the fonts of the current
// layout. The items hold raw pointers to the columns, so this must run after every load or copy
// into the working set. Font choices not yet stored are overwritten, which is why callers store
// them first or set them again afterwards.
void TDBGridColumnsEditorForm::FillListViewColumns()
{
    if (propertySettingOrGettingIsPerformed)
        return;
    // clear() can raise a selection change; with the flag set, ListViewColumnsChange returns at
    // once instead of reading a half-built list.
    propertySettingOrGettingIsPerformed = true;
    ListViewColumns->clear();
    QStyle* st = style();
    for (int i = 0; i < columns->Count(); ++i) {
        auto* c = static_cast<TExtendedColumn*>(columns->Items(i));
        // Properties fixed by the design, such as being a key, are read from the referenced column
        // and not from the working copy, whose read-only state the user can change. The pointer is
        // null when there is no reference or it is not a TExtendedColumn.
        auto* twin = qobject_cast<TExtendedColumn*>(c->columnReference.data());
        auto* item = new QTreeWidgetItem(ListViewColumns);
        item->setText(0, c->Field() ? c->Field()->DisplayLabel() : c->FieldName());
        // Stored explicitly as QObject*, because the readers ask the variant for exactly that type
        // and cast down from it. Storing another pointer type could make the lookup fail.
        item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<QObject*>(c)));
        // The marks are ordered by strength: a key wins over read-only by design, and that over
        // read-only set by the user. A_Col_readOnlyExecute uses the result to skip columns the
        // user may not change.
        int image = imgNone;
        if (twin && twin->primary)
            image = imgKey;
        else if (twin && twin->ReadOnly())
            image = imgDesignedReadOnly;
        else if (c->ReadOnly())
            image = imgUserReadOnly;
        item->setData(0, ImageRole, image);
        // Visibility is looked up by field name in the layout's container; it is not a property of
        // the working column.
        const bool hidden = !DBGridColumnsSettings->getColumnVisibility(c->FieldName(), ccfOfCurentSetting);
        // State 0 marks a hidden column and -1 means no state mark. A_Col_InvisibleExecute writes
        // the same two values.
        item->setData(0, StateImageRole, hidden ? 0 : -1);
        QIcon icon;
        if (image == imgKey)
            icon = st->standardIcon(QStyle::SP_DialogApplyButton);
        else if (image == imgDesignedReadOnly)
            icon = st->standardIcon(QStyle::SP_MessageBoxCritical);
        else if (image == imgUserReadOnly)
            icon = st->standardIcon(QStyle::SP_DialogNoButton);
        // Being hidden takes precedence over the other marks, since an item has room for a single
        // icon.
        if (hidden)
            icon = st->standardIcon(QStyle::SP_TitleBarMinButton);
        item->setIcon(0, icon);
    }
    // Cleared before the first item is selected, so that the selection change is handled normally
    // from here on.
    propertySettingOrGettingIsPerformed = false;
    if (ListViewColumns->topLevelItemCount() > 0) {
        ListViewColumns->setCurrentItem(ListViewColumns->topLevelItem(0));
        ListViewColumns->topLevelItem(0)->setSelected(true);
    }
    // Called directly too, because an empty list raises no selection change and the property
    // editors would keep the values of the previous layout.
    ListViewColumnsChange();
    DBGridColumnsSettings->loadDBGridSetting(titleFont, listFont, ccfOfCurentSetting);
    showFonts();
}

void TDBGridColumnsEditorForm::showFonts()
{
    EditFontTitulku->setText(titleFont.Name);
    EditFontSeznamu->setText(listFont.Name);
}

// Returns the selected columns from top to bottom, whatever order they were clicked in.
// moveColumns depends on this: the first and last entries are taken as the ends of the selection.
QList<TColumn*> TDBGridColumnsEditorForm::SelectedColumns() const
{
    QList<TColumn*> result;
    for (int i = 0; i < ListViewColumns->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListViewColumns->topLevelItem(i);
        if (item->isSelected())
            result.append(static_cast<TColumn*>(item->data(0, Qt::UserRole).value<QObject*>()));
    }
    return result;
}

// Shows the properties of the selection. A property is displayed only if all the selected columns
// agree on it; otherwise, and with no selection, its editor turns blank or grey.
void TDBGridColumnsEditorForm::ListViewColumnsChange()
{
    if (propertySettingOrGettingIsPerformed)
        return;
    propertySettingOrGettingIsPerformed = true;
    const QList<TColumn*> sel = SelectedColumns();
    // Takes the first column's value and compares the others with it. Widths 80 and 80 give true
    // with 80; widths 80 and 120 give false, and the value left in the variable must not be used
    // then.
    auto shared = [&](auto getter, auto& value) {
        if (sel.isEmpty())
            return false;
        value = (sel.first()->*getter)();
        for (TColumn* c : sel)
            if ((c->*getter)() != value)
                return false;
        return true;
    };
    auto swatch = [&](TColorSwatch* s, TColor (TColumn::*getter)() const) {
        TColor v = 0;
        // The button face colour stands for "no common value", so such a swatch looks neutral.
        s->setColor(shared(getter, v) ? v : clBtnFace);
    };
    swatch(P_TitleFontColor, &TColumn::TitleFontColor);
    swatch(P_TitleBackgroundColor, &TColumn::TitleColor);
    swatch(P_FontColor, &TColumn::FontColor);
    swatch(P_BackgroundColor, &TColumn::Color);
    QString caption;
    E_Nazev->setText(shared(&TColumn::TitleCaption, caption) ? caption : QString());
    int v = 0;
    EditWidth->setText(shared(&TColumn::Width, v) ? QString::number(v) : QString());
    // Index -1 leaves the box without a choice; the two alignment handlers ignore it, so a mixed
    // selection is not levelled by accident.
    ComboBoxTitleAlignment->setCurrentIndex(shared(&TColumn::TitleAlignment, v) ? v : -1);
    ComboBoxAlignment->setCurrentIndex(shared(&TColumn::Alignment, v) ? v : -1);
    propertySettingOrGettingIsPerformed = false;
}

void TDBGridColumnsEditorForm::E_NazevChange()
{
    if (propertySettingOrGettingIsPerformed)
        return;
    const QString text = E_Nazev->text().trimmed();
    // An empty box also stands for a selection with differing titles, and it occurs while a title
    // is being retyped, so it is never written to the columns.
    if (text.isEmpty())
        return;
    for (TColumn* c : SelectedColumns())
        c->setTitleCaption(text);
}

// Runs at every keystroke: typing 120 sets the widths 1, 12 and 120 in turn on all selected
// columns. An empty box changes nothing, while text that is not a whole number raises
// EConvertError before any column is touched.
void TDBGridColumnsEditorForm::EditWidthChange()
{
    if (propertySettingOrGettingIsPerformed)
        return;
    const QString text = EditWidth->text().trimmed();
    if (text.isEmpty())
        return;
    bool ok = false;
    const int width = text.toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' není platná celočíselná hodnota").arg(text));
    for (TColumn* c : SelectedColumns())
        c->setWidth(width);
}

void TDBGridColumnsEditorForm::ComboBoxTitleAlignmentChange()
{
    if (propertySettingOrGettingIsPerformed || ComboBoxTitleAlignment->currentIndex() < 0)
        return;
    for (TColumn* c : SelectedColumns())
        c->setTitleAlignment(ComboBoxTitleAlignment->currentIndex());
}

void TDBGridColumnsEditorForm::ComboBoxAlignmentChange()
{
    if (propertySettingOrGettingIsPerformed || ComboBoxAlignment->currentIndex() < 0)
        return;
    for (TColumn* c : SelectedColumns())
        c->setAlignment(ComboBoxAlignment->currentIndex());
}

// The dialog starts from the colour now shown, which is the neutral grey when the selected columns
// differ. The colour picked goes to every selected column through the given setter; cancelling
// changes neither the swatch nor the columns.
void TDBGridColumnsEditorForm::swatchClick(TColorSwatch* swatch, void (TColumn::*setter)(TColor))
{
    QColor color = WinColorToQColor(swatch->color());
    if (!DialogService().chooseColor(color, this))
        return;
    const TColor c = QColorToWinColor(color);
    swatch->setColor(c);
    for (TColumn* col : SelectedColumns())
        (col->*setter)(c);
}

void TDBGridColumnsEditorForm::chooseFont(bool title)
{
    // A reference to the member, so the one body edits either font in place. The fonts belong to
    // the whole layout and reach the container through storeDBGridSetting on OK, on switching
    // layouts or on creating a new one.
    TGridFont& f = title ? titleFont : listFont;
    QFont qf = f.toQFont();
    if (!DialogService().chooseFont(qf, this))
        return;
    f.assignQFont(qf);
    showFonts();
}

// Switches the layout without losing edits: the working columns and fonts are first stored under
// the old layout, and only then is the chosen one made current and loaded. Picking the layout that
// is already current just stores and reloads it.
void TDBGridColumnsEditorForm::ComboBoxJmenoNastaveniSloupcuChange()
{
    // Read before the box is refilled further down, which clears it.
    const QString chosen = ComboBoxJmenoNastaveniSloupcu->currentText();
    DBGridColumnsSettings->storeColumnsToCCF(*columns, DBGridColumnsSettings->getCurrentSetting());
    // Still the container of the old layout; it must be used before the load below replaces it.
    DBGridColumnsSettings->storeDBGridSetting(titleFont, listFont, ccfOfCurentSetting);
    DBGridColumnsSettings->setCurrentSetting(chosen);
    ccfOfCurentSetting = DBGridColumnsSettings->loadColumnsFromCCF(*columns, chosen, false);
    FillComboBoxJmenoNastaveniSloupcu();
    FillListViewColumns();
}

// Moves all selected columns by one common shift, so the gaps between them are kept. To the start
// with columns 2 and 4 selected, the shift is -2 and they end at 0 and 2. To the end in a set of
// six with 4 as the last selected, the shift is +1.
void TDBGridColumnsEditorForm::moveColumns(int kind)
{
    QList<TColumn*> sel = SelectedColumns();
    if (sel.isEmpty())
        return;
    const int first = columns->IndexOf(sel.first());
    const int last = columns->IndexOf(sel.last());
    int shift = 0;
    switch (kind) {
    case 0: shift = -first; break;
    // A selection that already touches the edge gets shift 0 and stays where it is, so no index
    // can leave the range.
    case 1: shift = first > 0 ? -1 : 0; break;
    case 2: shift = last < columns->Count() - 1 ? 1 : 0; break;
    case 3: shift = columns->Count() - 1 - last; break;
    }
    if (shift == 0)
        return;
    // When moving down, the lowest column must go first. With 1 and 2 selected and shift +1, the
    // order 2 to 3, then 1 to 2 is right; starting with 1 would push the other back to 1, and its
    // own move would then undo the first.
    if (shift > 0)
        std::reverse(sel.begin(), sel.end());
    // The index is looked up anew for each column, as every move may shift the others.
    for (TColumn* c : sel)
        columns->Move(columns->IndexOf(c), columns->IndexOf(c) + shift);
    // The list follows the new positions; the selection stays on the moved columns.
    propertySettingOrGettingIsPerformed = true;
    QList<QTreeWidgetItem*> items;
    // The items are taken out and put back rather than rebuilt, which keeps their icons and roles
    // and does not reload the fonts. While out of the tree they belong to this function, so each
    // must be added again.
    while (ListViewColumns->topLevelItemCount() > 0)
        items.append(ListViewColumns->takeTopLevelItem(0));
    std::sort(items.begin(), items.end(), [](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        auto* ca = static_cast<TColumn*>(a->data(0, Qt::UserRole).value<QObject*>());
        auto* cb = static_cast<TColumn*>(b->data(0, Qt::UserRole).value<QObject*>());
        return ca->Index() < cb->Index();
    });
    ListViewColumns->addTopLevelItems(items);
    // Taking an item out of the tree drops its selection, so it is set again from the list of
    // moved columns. The property editors need no refresh, because the same columns are selected
    // as before.
    for (QTreeWidgetItem* item : items)
        item->setSelected(sel.contains(static_cast<TColumn*>(item->data(0, Qt::UserRole).value<QObject*>())));
    propertySettingOrGettingIsPerformed = false;
}

// Switches read-only for the selection as a whole. The first changeable column decides: if it is
// read-only, all become writable, otherwise all become read-only, so a mixed selection ends up
// uniform. Keys and columns read-only by design are skipped and do not take part in the decision.
void TDBGridColumnsEditorForm::A_Col_readOnlyExecute()
{
    bool decided = false;
    bool makeReadOnly = false;
    for (int i = 0; i < ListViewColumns->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListViewColumns->topLevelItem(i);
        const int image = item->data(0, ImageRole).toInt();
        if (!item->isSelected() || image == imgKey || image == imgDesignedReadOnly)
            continue;
        auto* c = static_cast<TColumn*>(item->data(0, Qt::UserRole).value<QObject*>());
        if (!decided) {
            decided = true;
            makeReadOnly = !c->ReadOnly();
        }
        c->setReadOnly(makeReadOnly);
        item->setData(0, ImageRole, makeReadOnly ? int(imgUserReadOnly) : int(imgNone));
        item->setIcon(0, makeReadOnly ? style()->standardIcon(QStyle::SP_DialogNoButton) : QIcon());
    }
}

// Shows or hides all selected columns according to the first: if that one is hidden, all are
// shown, otherwise all are hidden. The change goes straight into the layout's container, not into
// the working columns.
void TDBGridColumnsEditorForm::A_Col_InvisibleExecute()
{
    const QList<TColumn*> sel = SelectedColumns();
    if (sel.isEmpty())
        return;
    const bool show = !DBGridColumnsSettings->getColumnVisibility(sel.first()->FieldName(), ccfOfCurentSetting);
    for (int i = 0; i < ListViewColumns->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListViewColumns->topLevelItem(i);
        if (!item->isSelected())
            continue;
        auto* c = static_cast<TColumn*>(item->data(0, Qt::UserRole).value<QObject*>());
        DBGridColumnsSettings->setColumnVisibility(c->FieldName(), ccfOfCurentSetting, show);
        item->setData(0, StateImageRole, show ? -1 : 0);
    }
}

// Brings back the original columns and fonts in the working state of the current layout, after a
// warning. Layouts other than the current one are not touched.
void TDBGridColumnsEditorForm::A_RestoreDefaultSettingExecute()
{
    if (!WarnQuestMsg(QStringLiteral("Všechny nastavené vlastnosti všech sloupců budou ztraceny!")
                + QLatin1Char('\n')
                + QStringLiteral("Opravdu si přejete obnovit původni hodnoty vlasností všech sloupců?"),
            false))
        return;
    DBGridColumnsSettings->copyColumns(*DBGridColumnsSettings->originalColumns, *columns, false);
    // Must precede the refill, which reads visibility from the container to mark the hidden
    // columns.
    for (int i = 0; i < columns->Count(); ++i)
        DBGridColumnsSettings->setColumnVisibility(columns->Items(i)->FieldName(), ccfOfCurentSetting, true);
    FillListViewColumns();
    // Set only after FillListViewColumns, because that call loads the layout's stored fonts into
    // the same members and would overwrite the originals.
    titleFont = DBGridColumnsSettings->originalTitleFont;
    listFont = DBGridColumnsSettings->originalFont;
    showFonts();
}

// Asks for a name until one works or the user cancels. The edits so far are stored under the
// present layout before the new one is created, so both keep what belongs to them.
void TDBGridColumnsEditorForm::A_NewExecute()
{
    // Declared outside the loop, so after a refusal the prompt offers the name just typed for
    // correction.
    QString name = QStringLiteral("Nové nastavení");
    for (;;) {
        if (!Input(this, QStringLiteral("Vytvoření nového nastavení sloupců"), QStringLiteral("Název nastavení:"), 30,
                name))
            return;
        try {
            QStringList names;
            DBGridColumnsSettings->getListOfSettings(names);
            // Thrown rather than handled on the spot, so that a duplicate found here takes the
            // same path as an exception from the calls below: message, then another prompt.
            if (names.contains(name))
                throw Exception(NameClash);
            DBGridColumnsSettings->storeColumnsToCCF(*columns, DBGridColumnsSettings->getCurrentSetting());
            DBGridColumnsSettings->storeDBGridSetting(titleFont, listFont, ccfOfCurentSetting);
            DBGridColumnsSettings->createSetting(name);
            ccfOfCurentSetting = DBGridColumnsSettings->loadColumnsFromCCF(*columns, name, false);
            FillComboBoxJmenoNastaveniSloupcu();
            FillListViewColumns();
            return;
        } catch (const Exception&) {
            WarnInfoMsg(NameClash);
        }
    }
}

void TDBGridColumnsEditorForm::A_RenameExecute()
{
    const QString current = DBGridColumnsSettings->getCurrentSetting();
    QString name = current;
    for (;;) {
        if (!Input(this, QStringLiteral("Změna názvu aktuálního nastavení sloupců"),
                QStringLiteral("Název nastavení:"), 30, name))
            return;
        // Confirming the unchanged name counts as no rename and ends the loop quietly.
        if (name == current)
            return;
        try {
            // The returned container replaces the old one, since later visibility and font changes
            // are written through this member. The columns themselves stay as edited, so only the
            // box of names is refilled.
            ccfOfCurentSetting = DBGridColumnsSettings->renameCurrentSetting(name);
            FillComboBoxJmenoNastaveniSloupcu();
            return;
        } catch (const Exception&) {
            WarnInfoMsg(NameClash);
        }
    }
}

// Deletes the current layout and loads the one that becomes current. The working columns are not
// stored beforehand, so unsaved edits of the deleted layout go with it.
void TDBGridColumnsEditorForm::A_DeleteExecute()
{
    const QString current = DBGridColumnsSettings->getCurrentSetting();
    if (!WarnQuestMsg(QStringLiteral("Opravdu si přejete zrušit nastavení sloupců s názvem: \"%1\" ?").arg(current),
            false))
        return;
    DBGridColumnsSettings->deletetSetting(current);
    // The editor needs a current layout to load from and store to, so when the last one is gone a
    // default one is created before the load below.
    if (DBGridColumnsSettings->getCurrentSetting().isEmpty())
        DBGridColumnsSettings->createSetting(QStringLiteral("Implicitní nastavení"));
    ccfOfCurentSetting
        = DBGridColumnsSettings->loadColumnsFromCCF(*columns, DBGridColumnsSettings->getCurrentSetting(), false);
    FillComboBoxJmenoNastaveniSloupcu();
    FillListViewColumns();
}

// ---- row rules

int TDBGridColumnsEditorForm::selectedRule() const
{
    // An item can be current without being selected, for instance after the selection is cleared,
    // so both are required. The result -1 means no rule and is what the callers test for.
    QTreeWidgetItem* item = LV_RowSettings->currentItem();
    return item && item->isSelected() ? LV_RowSettings->indexOfTopLevelItem(item) : -1;
}

// Selects the rule and refreshes the editor. An index out of range, such as -1 for an empty list,
// selects nothing, but the editor is still brought up to date.
void TDBGridColumnsEditorForm::selectRule(int index)
{
    if (index >= 0 && index < LV_RowSettings->topLevelItemCount()) {
        LV_RowSettings->setCurrentItem(LV_RowSettings->topLevelItem(index));
        LV_RowSettings->topLevelItem(index)->setSelected(true);
    }
    ShowRowSettings();
}

// Rebuilds the rule list and the field choice. It leaves no rule selected, so callers that want
// one selected call selectRule afterwards.
void TDBGridColumnsEditorForm::FillRowSettings()
{
    // The earlier value is restored at the end instead of plain false, so that nested calls do not
    // lift the guard of an outer one.
    const bool was = loadingrowsettings;
    loadingrowsettings = true;
    LV_RowSettings->clear();
    for (int i = 0; i < DBGridRowSettingsManager->GetCount(); ++i) {
        auto* item = new QTreeWidgetItem(LV_RowSettings);
        item->setText(0, DBGridRowSettingsManager->GetGridRowSettings(i).description);
        item->setText(1, DBGridRowSettingsManager->GetConditionText(i));
    }
    // The fields offered are those of the working columns, so the box has to be refilled with
    // them.
    CB_JmenoPole->clear();
    for (int i = 0; i < columns->Count(); ++i)
        CB_JmenoPole->addItem(columns->Items(i)->FieldName());
    loadingrowsettings = was;
    ShowRowSettings();
}

// Copies the selected rule into the editor, or empties and disables it when there is none. The
// flag is raised meanwhile, so C_RowSettingsChange cannot write a partly filled editor back into
// the rule.
void TDBGridColumnsEditorForm::ShowRowSettings()
{
    const bool was = loadingrowsettings;
    loadingrowsettings = true;
    const int i = selectedRule();
    const bool any = i >= 0;
    for (QWidget* w : std::initializer_list<QWidget*> { E_Popis, RB_BezPodminky, RB_RozsahHodnot, RB_SlozitaPodminka,
             CB_JmenoPole, E_Hodnoty, M_SlozitaPodminka, RB_VsechnyRadky, RB_LicheRadky, RB_SudeRadky, CB_BarvaPozadi,
             P_BarvaPozadi, CB_BarvaTextu, P_BarvaTextu, CB_UprednostnitPredSloupci })
        w->setEnabled(any);
    A_Row_EditFormula->setEnabled(any);
    if (!any) {
        E_Popis->clear();
        E_Hodnoty->clear();
        M_SlozitaPodminka->clear();
        CB_JmenoPole->setCurrentIndex(-1);
        RB_BezPodminky->setChecked(true);
        CB_BarvaPozadi->setChecked(false);
        CB_BarvaTextu->setChecked(false);
        P_BarvaPozadi->setColor(clBtnFace);
        P_BarvaTextu->setColor(clBtnFace);
        // This early return has to restore the flag too; left raised, it would block every later
        // edit of the rules.
        loadingrowsettings = was;
        return;
    }
    const TDBGridRowSettingsRec r = DBGridRowSettingsManager->GetGridRowSettings(i);
    E_Popis->setText(r.description);
    CB_UprednostnitPredSloupci->setChecked(r.ignorecolumns);
    (r.conditiontype == rctVALUES ? RB_RozsahHodnot
            : r.conditiontype == rctFORMULA ? RB_SlozitaPodminka
                                             : RB_BezPodminky)
        ->setChecked(true);
    CB_JmenoPole->setCurrentIndex(r.fieldname.isEmpty() ? -1 : CB_JmenoPole->findText(r.fieldname));
    E_Hodnoty->setText(r.values);
    M_SlozitaPodminka->setPlainText(r.formulastr);
    // Inverse of the coding in C_RowSettingsChange: a colour of 0 or more ticks the box and fills
    // the swatch, while -1 clears the box and shows grey.
    CB_BarvaPozadi->setChecked(r.backgroundcolor >= 0);
    P_BarvaPozadi->setColor(r.backgroundcolor >= 0 ? r.backgroundcolor : clBtnFace);
    CB_BarvaTextu->setChecked(r.textcolor >= 0);
    P_BarvaTextu->setColor(r.textcolor >= 0 ? r.textcolor : clBtnFace);
    (r.rowtype == rrtODD ? RB_LicheRadky : r.rowtype == rrtEVEN ? RB_SudeRadky : RB_VsechnyRadky)->setChecked(true);
    // Narrows the enabling done above to the inputs of the chosen condition type. Disabled inputs
    // keep their text, so switching from values to a formula and back loses neither.
    CB_JmenoPole->setEnabled(r.conditiontype == rctVALUES);
    E_Hodnoty->setEnabled(r.conditiontype == rctVALUES);
    M_SlozitaPodminka->setEnabled(r.conditiontype == rctFORMULA);
    A_Row_EditFormula->setEnabled(r.conditiontype == rctFORMULA);
    loadingrowsettings = was;
}

// Writes the whole editor into the selected rule, whichever control was changed. Does nothing
// while the editor is being filled or when no rule is selected.
void TDBGridColumnsEditorForm::C_RowSettingsChange()
{
    const int i = selectedRule();
    if (loadingrowsettings || i < 0)
        return;
    // Starts from the existing record, so anything in it without a control of its own is carried
    // over.
    TDBGridRowSettingsRec r = DBGridRowSettingsManager->GetGridRowSettings(i);
    r.description = E_Popis->text();
    r.conditiontype = RB_RozsahHodnot->isChecked() ? rctVALUES
        : RB_SlozitaPodminka->isChecked()            ? rctFORMULA
                                                     : rctNONE;
    r.rowtype = RB_LicheRadky->isChecked() ? rrtODD : RB_SudeRadky->isChecked() ? rrtEVEN : rrtALL;
    r.fieldname = CB_JmenoPole->currentIndex() >= 0 ? CB_JmenoPole->currentText() : QString();
    r.values = E_Hodnoty->text();
    r.formulastr = M_SlozitaPodminka->toPlainText();
    // An unticked box is stored as -1, which both the list delegate and ShowRowSettings read as
    // "no colour", whatever the swatch shows.
    r.backgroundcolor = CB_BarvaPozadi->isChecked() ? P_BarvaPozadi->color() : TColor(-1);
    r.textcolor = CB_BarvaTextu->isChecked() ? P_BarvaTextu->color() : TColor(-1);
    r.ignorecolumns = CB_UprednostnitPredSloupci->isChecked();
    DBGridRowSettingsManager->SetGridRowSettings(i, r);
    if (QTreeWidgetItem* item = LV_RowSettings->topLevelItem(i)) {
        item->setText(0, r.description);
        item->setText(1, DBGridRowSettingsManager->GetConditionText(i));
    }
    // Needed after a change of condition type, so that the inputs of the new type are enabled and
    // the others disabled.
    ShowRowSettings();
}

void TDBGridColumnsEditorForm::rowSwatchClick(TColorSwatch* swatch, QCheckBox* box)
{
    if (selectedRule() < 0)
        return;
    QColor color = WinColorToQColor(swatch->color());
    if (!DialogService().chooseColor(color, this))
        return;
    swatch->setColor(QColorToWinColor(color));
    // Picking a colour also switches it on. The box must be ticked before the write below, which
    // would store -1 otherwise, and the write is called directly because setChecked does not raise
    // clicked.
    box->setChecked(true);
    C_RowSettingsChange();
}

// Moves the selected rule using the codes 0 first, 1 up, 2 down and 3 last, then rebuilds the list
// and selects the rule at its new place.
void TDBGridColumnsEditorForm::moveRule(int kind)
{
    const int i = selectedRule();
    const int n = DBGridRowSettingsManager->GetCount();
    if (i < 0)
        return;
    int to = kind == 0 ? 0 : kind == 1 ? i - 1 : kind == 2 ? i + 1 : n - 1;
    // Clamping turns moves past the ends into no move: the last of five rules moved down gives 5,
    // limited to 4, its own index. A selected rule implies n is at least 1, so the bounds are
    // valid.
    to = std::clamp(to, 0, n - 1);
    if (to != i)
        DBGridRowSettingsManager->MoveSettings(i, to);
    FillRowSettings();
    selectRule(to);
}

// ---- quick filters

int TDBGridColumnsEditorForm::selectedFilter() const
{
    QTreeWidgetItem* item = LV_UserFilters->currentItem();
    return item && item->isSelected() ? LV_UserFilters->indexOfTopLevelItem(item) : -1;
}

// Rebuilds the filter list and selects the given position, limited to the last filter: position 3
// with three filters becomes 2. A position of -1, or an empty set, leaves nothing selected, and
// ShowFilter then clears the editors.
void TDBGridColumnsEditorForm::FillFilters(int position)
{
    // Signals are held back so that ShowFilter does not run for the intermediate states; it is
    // called once below, when list and manager agree again.
    LV_UserFilters->blockSignals(true);
    LV_UserFilters->clear();
    for (int i = 0; i < UserFilterManager->Count(); ++i)
        new QTreeWidgetItem(LV_UserFilters, { UserFilterManager->GetUserFilterItem(i)->filtername });
    if (position >= UserFilterManager->Count())
        position = UserFilterManager->Count() - 1;
    if (position >= 0) {
        LV_UserFilters->setCurrentItem(LV_UserFilters->topLevelItem(position));
        LV_UserFilters->topLevelItem(position)->setSelected(true);
    }
    LV_UserFilters->blockSignals(false);
    ShowFilter();
    // Parameters belong to the manager as a whole, not to one filter, so they are reloaded here
    // but not when another filter is selected.
    FillParameters(0);
    TUserBrowserParameterList::LoadAppParametersToListView(LV_AppParameters);
}

void TDBGridColumnsEditorForm::ShowFilter()
{
    const int i = selectedFilter();
    E_Filter_Name->setEnabled(i >= 0);
    M_Filter_Condition->setEnabled(i >= 0);
    E_Filter_Name->setText(i >= 0 ? UserFilterManager->GetUserFilterItem(i)->filtername : QString());
    M_Filter_Condition->setPlainText(i >= 0 ? UserFilterManager->GetUserFilterItem(i)->filtersql : QString());
}

// The order of the rows is used as the parameter index by the handlers, so the list has to be
// reloaded after each change. The position is limited to the last row, and an empty list selects
// nothing.
void TDBGridColumnsEditorForm::FillParameters(int position)
{
    UserFilterManager->LoadParametersToListView(LV_Parameters);
    if (position >= LV_Parameters->topLevelItemCount())
        position = LV_Parameters->topLevelItemCount() - 1;
    if (position >= 0) {
        LV_Parameters->setCurrentItem(LV_Parameters->topLevelItem(position));
        LV_Parameters->topLevelItem(position)->setSelected(true);
    }
}

// Writes the code and the condition into the selected filter. The argument tells which editor was
// left: the code is checked for refused characters and the filter list refreshed, while the
// condition is searched for parameters.
void TDBGridColumnsEditorForm::Filter_OnExit(bool fromCondition)
{
    const int i = selectedFilter();
    if (i < 0)
        return;
    TUserFilter* f = UserFilterManager->GetUserFilterItem(i);
    if (!fromCondition && hasPathChars(E_Filter_Name->text())) {
        // The old code is put back before the exception, so the box shows what the filter really
        // holds once the message is closed.
        E_Filter_Name->setText(f->filtername);
        throw Exception(BadNameChars);
    }
    f->filtername = E_Filter_Name->text();
    f->filtersql = M_Filter_Condition->toPlainText();
    if (fromCondition) {
        // Parameters named in the new SQL are added to the manager's list, which is then shown
        // again from its first entry.
        UserFilterManager->AddParametersFromSQL(f->filtersql);
        FillParameters(0);
    } else {
        // The list shows filter codes, so a changed one needs a refill; the same position stays
        // selected.
        FillFilters(i);
    }
}

// Asks for a code, adds the parameter and opens its editor right away. An empty code or one with
// refused characters raises an exception before anything is added.
void TDBGridColumnsEditorForm::A_Filter_NewParameterExecute()
{
    QString code = QStringLiteral("parametr");
    if (!Input(this, QStringLiteral("Uživatelské seznamy"), QStringLiteral("Zadejte kód nového parametru"), 0, code))
        return;
    if (code.isEmpty())
        throw Exception(QStringLiteral("Kód parametru musí být zadán!"));
    if (hasPathChars(code))
        throw Exception(BadNameChars);
    const int i = UserFilterManager->Parameters().AddParameter(code);
    FillParameters(i);
    // The parameter is already in the list at this point, so leaving its editor without confirming
    // keeps it there with the code entered.
    editParameter(i);
}

void TDBGridColumnsEditorForm::editParameter(int index)
{
    if (index < 0)
        return;
    TUserBrowserParameter* p = UserFilterManager->Parameters().GetParameterItem(index);
    if (TUserBrowserParameterForm::Execute(this, BrowserName(), p))
        FillParameters(index);
}

// ---- user columns

int TDBGridColumnsEditorForm::selectedUserColumn() const
{
    QTreeWidgetItem* item = LV_UserColumns->currentItem();
    return item && item->isSelected() ? LV_UserColumns->indexOfTopLevelItem(item) : -1;
}

// Same scheme as FillFilters: signals are blocked during the rebuild, the position is limited to
// the last column, and the editors are refreshed once at the end, also when nothing is selected.
void TDBGridColumnsEditorForm::FillUserColumns(int position)
{
    LV_UserColumns->blockSignals(true);
    LV_UserColumns->clear();
    for (int i = 0; i < UserColumnsManager->Count(); ++i)
        new QTreeWidgetItem(LV_UserColumns, { UserColumnsManager->GetField(i)->FieldName });
    if (position >= UserColumnsManager->Count())
        position = UserColumnsManager->Count() - 1;
    if (position >= 0) {
        LV_UserColumns->setCurrentItem(LV_UserColumns->topLevelItem(position));
        LV_UserColumns->topLevelItem(position)->setSelected(true);
    }
    LV_UserColumns->blockSignals(false);
    ShowUserColumn();
}

// Copies the selected column into the editors, or clears and disables them. No guard flag is
// needed, because setText and setChecked do not raise editingFinished or clicked, the signals that
// lead to UserColumn_OnExit.
void TDBGridColumnsEditorForm::ShowUserColumn()
{
    const int i = selectedUserColumn();
    TDBGridUserColumn* c = i >= 0 ? UserColumnsManager->GetField(i) : nullptr;
    for (QWidget* w : std::initializer_list<QWidget*> { E_ColumnName, E_ColumnCaption, CB_ColumnEnabled, M_LookupSQL,
             E_KeyFields, E_LookupKeyFields, E_ResultField })
        w->setEnabled(c != nullptr);
    E_ColumnName->setText(c ? c->FieldName : QString());
    E_ColumnCaption->setText(c ? c->DisplayLabel : QString());
    CB_ColumnEnabled->setChecked(c ? c->Enabled : true);
    M_LookupSQL->setPlainText(c ? c->LookupSQL : QString());
    E_KeyFields->setText(c ? c->KeyFields : QString());
    E_LookupKeyFields->setText(c ? c->LookupKeyFields : QString());
    E_ResultField->setText(c ? c->LookupResultField : QString());
}

// Writes every editor into the selected column, whichever one was left. The name is checked on
// each call for that reason, and on a refused character the stored name is put back and nothing
// else is written.
void TDBGridColumnsEditorForm::UserColumn_OnExit(bool fromName)
{
    const int i = selectedUserColumn();
    if (i < 0)
        return;
    TDBGridUserColumn* c = UserColumnsManager->GetField(i);
    if (hasPathChars(E_ColumnName->text())) {
        E_ColumnName->setText(c->FieldName);
        throw Exception(BadNameChars);
    }
    c->FieldName = E_ColumnName->text();
    c->DisplayLabel = E_ColumnCaption->text();
    c->Enabled = CB_ColumnEnabled->isChecked();
    c->LookupSQL = M_LookupSQL->toPlainText();
    c->KeyFields = E_KeyFields->text();
    c->LookupKeyFields = E_LookupKeyFields->text();
    c->LookupResultField = E_ResultField->text();
    // Refilling the list also reloads the editors, so it may come only after all the values have
    // been stored.
    if (fromName)
        FillUserColumns(i);
}

// Tries the lookup as it stands in the editors: the SQL and the three field boxes must not be
// blank, the query must open and the result field must exist in it. The key fields are checked
// only for being filled in. Nothing is written to the column.
void TDBGridColumnsEditorForm::B_UserColumnTestClick()
{
    if (M_LookupSQL->toPlainText().trimmed().isEmpty()) {
        // The focus goes to the blank box first, so the user is in the right place once the
        // message is closed.
        M_LookupSQL->setFocus();
        throw Exception(QStringLiteral("Není zadán SQL dotaz pro vyhledávací tabulku!"));
    }
    for (QLineEdit* e : { E_KeyFields, E_LookupKeyFields, E_ResultField })
        if (e->text().trimmed().isEmpty()) {
            e->setFocus();
            throw Exception(QStringLiteral("Nejsou zadána klíčová pole!"));
        }
    TAbstractDataModule* dm = MainDataModule();
    TADOQuery query;
    query.setConnection(dm ? dm->Connection.get() : nullptr);
    query.SQL().setText(M_LookupSQL->toPlainText());
    try {
        query.Open();
    } catch (const Exception& e) {
        // The database message is kept and prefixed, so the user sees that the fault lies in the
        // lookup SQL and what it is.
        throw Exception(QStringLiteral("Chyba v SQL dotazu:") + QLatin1Char('\n') + e.Message());
    }
    if (!query.FindField(E_ResultField->text().trimmed()))
        throw Exception(QStringLiteral("Výsledné pole v tabulce neexistuje!"));
    InfoMsg(QStringLiteral("Test proběhl v pořádku"));
}

// Lets the user pick one of the variables supplied by the data module and inserts it as a
// parameter, so the name X goes in as ":X". Without a data module nothing is added to the offered
// set.
void TDBGridColumnsEditorForm::B_ColParameterClick()
{
    TGContainerPtr variables = TGConfigurationContainer::Create();
    if (TAbstractDataModule* dm = MainDataModule())
        dm->addUserBrowserVariables(variables.get());
    QString name;
    if (!TSelectCCFItemForm::Execute(
            this, variables.get(), QStringLiteral("Výběr parametru"), QStringLiteral("Seznam parametrů"), name)
        || !M_LookupSQL->isEnabled())
        return;
    // Straight into the text: the user's clipboard is theirs.
    M_LookupSQL->textCursor().insertText(QLatin1Char(':') + name);
    M_LookupSQL->setFocus();
    // Stores the text at once, because an insertion from code is no edit that would end in a loss
    // of focus by itself.
    UserColumn_OnExit(false);
}

// ---- common copies

void TDBGridColumnsEditorForm::A_Row_SaveForAllExecute()
{
    // The common copy is stored under the browser's name, so without one the save is refused
    // before the user is asked anything.
    if (BrowserName().isEmpty())
        throw Exception(ErrSave);
    if (QuestMsg(QStringLiteral("Opravdu chcete uložit současné nastavení pro všechny uživatele?"), true))
        DBGridRowSettingsManager->StoreAllUsersSettings(BrowserName());
}

// Replaces the rules with the common set. The confirmation is asked only when there are rules to
// lose, and the list comes back without a selection.
void TDBGridColumnsEditorForm::A_Row_LoadCommonExecute()
{
    if (BrowserName().isEmpty())
        throw Exception(ErrLoad);
    if (DBGridRowSettingsManager->GetCount() > 0
        && !QuestMsg(
            QStringLiteral("Současné nastavení se ztratí! Opravdu chcete načíst společné nastavení?"), false))
        return;
    DBGridRowSettingsManager->LoadAllUsersSettings(BrowserName());
    FillRowSettings();
}

void TDBGridColumnsEditorForm::A_Filter_SaveForAllExecute()
{
    if (BrowserName().isEmpty())
        throw Exception(ErrSave);
    if (QuestMsg(QStringLiteral("Opravdu chcete uložit současné nastavení pro všechny uživatele?"), true))
        UserFilterManager->SaveAllUsersSettings(BrowserName());
}

void TDBGridColumnsEditorForm::A_Filter_LoadCommonExecute()
{
    if (BrowserName().isEmpty())
        throw Exception(ErrLoad);
    if (UserFilterManager->Count() > 0
        && !QuestMsg(
            QStringLiteral("Současné nastavení se ztratí! Opravdu chcete načíst společné nastavení?"), false))
        return;
    // Taken while the list still shows the old filters; FillFilters limits it if the common set is
    // shorter.
    const int pos = selectedFilter();
    UserFilterManager->LoadAllUsersSettings(BrowserName());
    FillFilters(pos);
}

void TDBGridColumnsEditorForm::A_UserColumn_SaveForAllExecute()
{
    if (BrowserName().isEmpty())
        throw Exception(ErrSave);
    if (QuestMsg(QStringLiteral("Opravdu chcete uložit současné nastavení pro všechny uživatele?"), true))
        UserColumnsManager->StoreAllUsersSettings(BrowserName());
}

// Replaces all user columns with the common set, asking first if there are any, and keeps the
// selected position as far as the new number of columns allows.
void TDBGridColumnsEditorForm::A_UserColumn_LoadCommonExecute()
{
    if (BrowserName().isEmpty())
        throw Exception(ErrLoad);
    if (UserColumnsManager->Count() > 0
        && !QuestMsg(
            QStringLiteral("Současné nastavení se ztratí! Opravdu chcete načíst společné nastavení?"), false))
        return;
    const int pos = selectedUserColumn();
    UserColumnsManager->LoadAllUsersSettings(BrowserName());
    FillUserColumns(pos);
}

// ---- closing

void TDBGridColumnsEditorForm::A_OKExecute()
{
    // Each part goes into its own container: columns and fonts into the current layout, then
    // rules, filters and user columns through their managers. Execute passes the layout on to the
    // grid after the form has closed.
    DBGridColumnsSettings->storeColumnsToCCF(*columns, DBGridColumnsSettings->getCurrentSetting());
    DBGridColumnsSettings->storeDBGridSetting(titleFont, listFont, ccfOfCurentSetting);
    DBGridRowSettingsManager->StoreSettingsToCCF(DBGridRowSettingsManager->ccf);
    if (UserFilterManager)
        UserFilterManager->SaveToCcf(UserFilterManager->Ccf());
    if (UserColumnsManager)
        UserColumnsManager->Save(UserColumnsManager->Ccf());
    // Set before done(), so that a reject or close event arriving during the closing does not roll
    // back what was just saved.
    m_closing = true;
    done(mrOk);
}

// Undoes edits made directly in the filter and user column managers. Filters are read again from
// their container, which only OK writes to from this form; user columns come from the snapshot
// taken in the constructor.
void TDBGridColumnsEditorForm::restoreManagers()
{
    if (UserFilterManager) {
        UserFilterManager->LoadFromCcf(UserFilterManager->Ccf());
        // With no filters of the user's own, the common set for the browser is loaded, provided
        // there is a browser name to look it up by.
        if (UserFilterManager->Count() == 0 && !BrowserName().isEmpty())
            UserFilterManager->LoadAllUsersSettingsWhenEmpty(BrowserName());
    }
    if (UserColumnsManager && m_storedUserColumns)
        UserColumnsManager->Load(m_storedUserColumns.get(), true);
}

void TDBGridColumnsEditorForm::A_CancelExecute()
{
    restoreManagers();
    m_closing = true;
    done(mrCancel);
}

// Covers rejections that do not come through the Cancel action. The flag makes sure the rollback
// runs once, however many closing paths are passed.
void TDBGridColumnsEditorForm::reject()
{
    if (!m_closing)
        restoreManagers();
    m_closing = true;
    // The qualified call goes straight to QDialog and skips any override of done() in between.
    QDialog::done(mrCancel);
}

// Covers closing from the window frame. The rollback and the flag come before the base handler, so
// if that goes on to reject(), the managers are not restored a second time.
void TDBGridColumnsEditorForm::closeEvent(QCloseEvent* event)
{
    if (!m_closing)
        restoreManagers();
    m_closing = true;
    TAbstractForm::closeEvent(event);
}

// Commits the two multi-line editors when they lose focus, which also happens when the whole
// window is deactivated. The event is then passed on, so the editors still handle it themselves.
bool TDBGridColumnsEditorForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == M_Filter_Condition)
            Filter_OnExit(true);
        else if (watched == M_LookupSQL)
            UserColumn_OnExit(false);
    }
    return TAbstractForm::eventFilter(watched, event);
}

// Entry point of the editor; returns true only when it was closed with OK. The steps depend on
// their order: grid to container, edit, container to grid.
bool TDBGridColumnsEditorForm::Execute(QWidget* AOwner, TDBGridColumnsSettings* DBGridColumnsSettings,
    TDBGridRowSettingsManager* DBGridRowSettingsManager, TUserFilterManager* FilterManager,
    TDBGridUserColumnsManager* UserColumnsManager)
{
    // The form loads its columns from the container, so changes made directly in the grid, such as
    // dragged widths, have to be written there first.
    DBGridColumnsSettings->storeColumnsSettingToCCF(DBGridColumnsSettings->getCurrentSetting());
    int result = mrCancel;
    {
        TDBGridColumnsEditorForm form(
            AOwner, DBGridColumnsSettings, DBGridRowSettingsManager, FilterManager, UserColumnsManager);
        if (QWidget* main = ApplicationMainForm())
            CenterFormOverControl(&form, main);
        result = DialogService().execDialog(&form, mrCancel, form.windowTitle());
        // Catches a dialog run that ended without passing through any of the form's own closing
        // paths, so the managers are still rolled back.
        if (!form.m_closing)
            form.restoreManagers();
    }
    // Runs after the block has destroyed the form and its working columns. It is done for both
    // results and reads the current layout afresh, as the user may have switched to another one in
    // the editor.
    DBGridColumnsSettings->loadColumnsSettingFromCCF(DBGridColumnsSettings->getCurrentSetting(), true);
    return result == mrOk;
}
