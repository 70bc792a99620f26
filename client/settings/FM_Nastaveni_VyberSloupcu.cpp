/*
 * Builds the settings pages where an administrator puts together a list of columns, rows or menu
 * items that is saved as one text, with entries split by ";" and fields by ":". The base frame
 * parses that text into tree rows, and the rows are the working copy until the text is built
 * again. Selecting a row loads it into the edit controls; leaving an edit or pressing Enter writes
 * the controls back to the selected row. The derived frames fill the source panel and replace the
 * hooks that translate between the saved value and what is shown.
 */
#include "FM_Nastaveni_VyberSloupcu.h"

#include "foundation/Exceptions.h"
#include "foundation/ui/GMessags.h"
#include "platform/data/DataSet.h"
#include "platform/os/Translation.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The icon comes from the owner's current style, so no image resource is needed. The hint serves
// both as the action's text and as its tooltip, which matters for icons used twice, such as the up
// arrow of A_MoveFirst and A_MoveUp. The owner also becomes the parent that deletes the action.
QAction* imageAction(QWidget* owner, const char* name, const QString& hint, QStyle::StandardPixmap image)
{
    auto* a = new QAction(owner->style()->standardIcon(image), hint, owner);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(hint);
    return a;
}

// The default action supplies icon, tooltip and enabled state and is triggered by the click, so
// the frame connects to the actions and not to the buttons.
QToolButton* buttonFor(QWidget* parent, QAction* action)
{
    auto* b = new QToolButton(parent);
    b->setDefaultAction(action);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return b;
}

// Accepts the main Return key and the keypad Enter. The type test has to come first, because the
// cast to QKeyEvent is valid only for key events.
bool isEnter(QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The parent must already have a layout, since the box is appended to it without a test; the
// source panel gets its layout in the base constructor.
QCheckBox* checkBox(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QCheckBox(text, parent);
    b->setObjectName(QLatin1String(name));
    parent->layout()->addWidget(b);
    return b;
}

} // namespace

// ---- the base frame

TFrame_Nastaveni_VyberSloupcu::TFrame_Nastaveni_VyberSloupcu(QWidget* AOwner)
    : QFrame(AOwner)
{
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    layout->addLayout(top, 1);

    ListViewSloupce = new QTreeWidget(this);
    ListViewSloupce->setObjectName(QStringLiteral("ListViewSloupce"));
    ListViewSloupce->setRootIsDecorated(false);
    ListViewSloupce->setSelectionMode(QAbstractItemView::SingleSelection);
    ListViewSloupce->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewSloupce->setEditTriggers(QAbstractItemView::NoEditTriggers);
    top->addWidget(ListViewSloupce, 1);
    // Default headings; a derived constructor calls setColumns again when it needs other texts or
    // a third column.
    setColumns({ QStringLiteral("Nadpis sloupce"), QStringLiteral("Vzoreček") });

    m_buttonPanel = new QWidget(this);
    auto* buttons = new QVBoxLayout(m_buttonPanel);
    buttons->setContentsMargins(0, 0, 0, 0);
    A_MoveFirst = imageAction(this, "A_MoveFirst", QStringLiteral("Přesunout na začátek"), QStyle::SP_ArrowUp);
    A_MoveUp = imageAction(this, "A_MoveUp", QStringLiteral("Přesunout nahoru"), QStyle::SP_ArrowUp);
    A_MoveDown = imageAction(this, "A_MoveDown", QStringLiteral("Přesunout dolů"), QStyle::SP_ArrowDown);
    A_MoveLast = imageAction(this, "A_MoveLast", QStringLiteral("Přesunout na konec"), QStyle::SP_ArrowDown);
    A_Novy = imageAction(this, "A_Novy", QStringLiteral("Nová položka"), QStyle::SP_FileIcon);
    A_Smazat = imageAction(this, "A_Smazat", QStringLiteral("Smazat položku"), QStyle::SP_TrashIcon);
    A_Pridat = imageAction(this, "A_Pridat", QStringLiteral("Přidat položku"), QStyle::SP_ArrowLeft);
    for (QAction* a : { A_Pridat, A_Novy, A_Smazat, A_MoveFirst, A_MoveUp, A_MoveDown, A_MoveLast })
        buttons->addWidget(buttonFor(m_buttonPanel, a));
    buttons->addStretch();
    top->addWidget(m_buttonPanel);

    // Left empty here with just a layout. Derived constructors run later and fill it through
    // sourcePanel()->layout(), so the layout has to exist by the end of this constructor.
    m_sourcePanel = new QWidget(this);
    auto* source = new QVBoxLayout(m_sourcePanel);
    source->setContentsMargins(0, 0, 0, 0);
    top->addWidget(m_sourcePanel);

    auto* edits = new QHBoxLayout;
    layout->addLayout(edits);
    L_NadpisSloupce = new QLabel(QStringLiteral("Nadpis sloupce:"), this);
    E_NadpisSloupce = new QLineEdit(this);
    E_NadpisSloupce->setObjectName(QStringLiteral("E_NadpisSloupce"));
    L_Hodnota = new QLabel(QStringLiteral("Vzoreček:"), this);
    E_Hodnota = new QLineEdit(this);
    E_Hodnota->setObjectName(QStringLiteral("E_Hodnota"));
    edits->addWidget(L_NadpisSloupce);
    edits->addWidget(E_NadpisSloupce, 1);
    edits->addWidget(L_Hodnota);
    edits->addWidget(E_Hodnota, 1);
    // The filter is what carries typed text into the list: eventFilter sees focus loss and Enter
    // on these two edits and calls UpdateListViewItem.
    E_NadpisSloupce->installEventFilter(this);
    E_Hodnota->installEventFilter(this);
    // No row is selected yet, so there is nothing the edits could write to. ListChanged enables
    // them with the first selection.
    E_NadpisSloupce->setEnabled(false);
    E_Hodnota->setEnabled(false);

    // The lambdas call the methods when the signal arrives, long after construction, so the
    // version of the derived frame is the one that runs. A derived frame that wants another
    // reaction to an action must disconnect this one first, as the menu frame does with A_Novy.
    connect(A_MoveFirst, &QAction::triggered, this, [this] { MoveSelectedItemFirst(); });
    connect(A_MoveUp, &QAction::triggered, this, [this] { MoveSelectedItemUp(); });
    connect(A_MoveDown, &QAction::triggered, this, [this] { MoveSelectedItemDown(); });
    connect(A_MoveLast, &QAction::triggered, this, [this] { MoveSelectedItemLast(); });
    connect(A_Novy, &QAction::triggered, this, [this] { NovaPolozka(); });
    connect(A_Smazat, &QAction::triggered, this, [this] { SmazatPolozku(); });
    connect(A_Pridat, &QAction::triggered, this, [this] { PridatPolozku(); });
    connect(ListViewSloupce, &QTreeWidget::itemSelectionChanged, this, [this] { ListChanged(); });
}

TFrame_Nastaveni_VyberSloupcu::~TFrame_Nastaveni_VyberSloupcu() = default;

// The translated word in the cell is itself the stored state of the edit flag. Code that sets or
// tests the flag has to go through flagYes and flagNo; comparing with a fixed word would fail as
// soon as a translation is active.
QString TFrame_Nastaveni_VyberSloupcu::flagYes()
{
    return _(QStringLiteral("Ano"));
}
QString TFrame_Nastaveni_VyberSloupcu::flagNo()
{
    return _(QStringLiteral("Ne"));
}

void TFrame_Nastaveni_VyberSloupcu::setColumns(const QStringList& headings)
{
    ListViewSloupce->setColumnCount(int(headings.size()));
    ListViewSloupce->setHeaderLabels(headings);
}

// Hook run on caption and value while the saved text is being read; the default shows them as they
// are. An override needs a matching UpravDataProZapis, or the text changes by being loaded and
// saved.
void TFrame_Nastaveni_VyberSloupcu::UpravDataProZobrazeni(QString&, QString&)
{
}
void TFrame_Nastaveni_VyberSloupcu::UpravDataProZapis(QString&)
{
}
// Together with NastavControlyPodleVzorecku this forms an inverse pair: one builds the value from
// the controls, the other spreads it over them. If they disagree, merely selecting a row and
// leaving the edit alters its value.
QString TFrame_Nastaveni_VyberSloupcu::VratVzorecekPodleControlu()
{
    return E_Hodnota->text();
}
void TFrame_Nastaveni_VyberSloupcu::NastavControlyPodleVzorecku(const QString& value)
{
    E_Hodnota->setText(value);
}
// Null says that this frame has no check box for the edit flag; a frame that has one passes it
// instead.
void TFrame_Nastaveni_VyberSloupcu::ListChanged()
{
    ListViewChange(nullptr);
}

// The list is in single-selection mode, so the first selected item is the whole selection. Returns
// null when no row is selected, which callers must expect.
QTreeWidgetItem* TFrame_Nastaveni_VyberSloupcu::selectedItem() const
{
    const QList<QTreeWidgetItem*> selected = ListViewSloupce->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

// Turns the saved text into rows. With editing allowed, "Práce:*#H_01;Svátek:#D_12" gives the row
// Práce with "#H_01" marked editable and the row Svátek with "#D_12" not editable. Since each
// inserted row is selected in turn, the last one ends up selected and shown in the edits.
void TFrame_Nastaveni_VyberSloupcu::NaplnDataZRetezce(const QString& text)
{
    E_NadpisSloupce->clear();
    E_Hodnota->clear();
    const QStringList entries = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& entry : entries) {
        const QStringList parts = entry.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        // value() yields an empty string for a missing part, so an entry such as "Nový:" loads
        // with an empty formula instead of failing.
        QString caption = parts.value(0);
        QString value = parts.value(1);
        UpravDataProZobrazeni(caption, value);
        bool editable = false;
        // The leading "*" is the edit flag and moves into its own column. When editing is not
        // allowed it stays part of the value, so it is written back unchanged and the flag is not
        // lost.
        if (JeEditacePovolena() && value.startsWith(QLatin1Char('*'))) {
            value.remove(0, 1);
            editable = true;
        }
        VlozPolozkuDoListView(caption, value, editable);
    }
}

// The reverse of NaplnDataZRetezce, with the steps in opposite order: the "*" goes back in front
// first, then UpravDataProZapis sees the value in the same form as UpravDataProZobrazeni did on
// loading. An empty list gives an empty string.
QString TFrame_Nastaveni_VyberSloupcu::VytvorRetezecZListView()
{
    QStringList entries;
    for (int i = 0; i < ListViewSloupce->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ListViewSloupce->topLevelItem(i);
        QString value = item->text(colHodnota);
        if (JeEditacePovolena() && item->text(colEditace) == flagYes())
            value.prepend(QLatin1Char('*'));
        UpravDataProZapis(value);
        entries << item->text(colNadpis) + QLatin1Char(':') + value;
    }
    return entries.join(QLatin1Char(';'));
}

// Appends a row at the end and selects it. The flag column is filled only while editing is
// allowed; UpdateListViewItem relies on that and leaves an empty flag cell alone.
void TFrame_Nastaveni_VyberSloupcu::VlozPolozkuDoListView(const QString& caption, const QString& value, bool editable)
{
    auto* item = new QTreeWidgetItem(ListViewSloupce);
    item->setText(colNadpis, caption);
    item->setText(colHodnota, value);
    if (JeEditacePovolena())
        item->setText(colEditace, editable ? flagYes() : flagNo());
    // Has to follow the texts: the selection change runs ListChanged, which copies the cells into
    // the edits and would otherwise pick up an unfinished row.
    ListViewSloupce->setCurrentItem(item);
    item->setSelected(true);
}

// Commits the controls to the selected row and does nothing without one. The value goes through
// VratVzorecekPodleControlu, so a derived frame can add what its other controls hold, such as the
// unit prefix.
void TFrame_Nastaveni_VyberSloupcu::UpdateListViewItem()
{
    QTreeWidgetItem* item = selectedItem();
    if (!item)
        return;
    item->setText(colNadpis, E_NadpisSloupce->text());
    item->setText(colHodnota, VratVzorecekPodleControlu());
    if (JeEditacePovolena() && !item->text(colEditace).isEmpty())
        item->setText(colEditace, JeSloupecEditovatelny() ? flagYes() : flagNo());
}

// Loads the selected row into the controls, or empties and disables them when nothing is selected.
// The check box may be null; if given, it follows the flag cell, and a cell that does not hold the
// yes word counts as unticked.
void TFrame_Nastaveni_VyberSloupcu::ListViewChange(QCheckBox* editCheckBox)
{
    if (QTreeWidgetItem* item = selectedItem()) {
        E_NadpisSloupce->setText(item->text(colNadpis));
        NastavControlyPodleVzorecku(item->text(colHodnota));
        E_NadpisSloupce->setEnabled(true);
        E_Hodnota->setEnabled(true);
        if (editCheckBox) {
            editCheckBox->setEnabled(true);
            editCheckBox->setChecked(item->text(colEditace) == flagYes());
        }
    } else {
        E_NadpisSloupce->clear();
        E_Hodnota->clear();
        E_NadpisSloupce->setEnabled(false);
        E_Hodnota->setEnabled(false);
        if (editCheckBox) {
            editCheckBox->setChecked(false);
            editCheckBox->setEnabled(false);
        }
    }
}

// The index is the position the row has after the move. Taking the row out first makes this work
// without correction: in A, B, C, moving A to 2 leaves B, C, and inserting at 2 gives B, C, A.
void TFrame_Nastaveni_VyberSloupcu::moveSelectedTo(int index)
{
    QTreeWidgetItem* item = selectedItem();
    if (!item)
        return;
    const int from = ListViewSloupce->indexOfTopLevelItem(item);
    const int last = ListViewSloupce->topLevelItemCount() - 1;
    // Catches the ends of the list, so moving the first row up (-1) or the last row down (last +
    // 1) changes nothing.
    if (index < 0 || index > last || index == from)
        return;
    // Removing the selected row changes the selection for a moment. Without the blocker
    // ListChanged would run in the middle of the move and reload the edits from another row or
    // clear them.
    const QSignalBlocker quiet(ListViewSloupce);
    // The tree gives up ownership of the item here and takes it back at the insertion; a return
    // between the two calls would leak the row.
    ListViewSloupce->takeTopLevelItem(from);
    ListViewSloupce->insertTopLevelItem(index, item);
    ListViewSloupce->setCurrentItem(item);
    item->setSelected(true);
}

void TFrame_Nastaveni_VyberSloupcu::MoveSelectedItemFirst()
{
    moveSelectedTo(0);
}
// An empty list would give -1 here, but moveSelectedTo already returns because no row is selected.
void TFrame_Nastaveni_VyberSloupcu::MoveSelectedItemLast()
{
    moveSelectedTo(ListViewSloupce->topLevelItemCount() - 1);
}

void TFrame_Nastaveni_VyberSloupcu::MoveSelectedItemUp()
{
    if (QTreeWidgetItem* item = selectedItem())
        moveSelectedTo(ListViewSloupce->indexOfTopLevelItem(item) - 1);
}

void TFrame_Nastaveni_VyberSloupcu::MoveSelectedItemDown()
{
    if (QTreeWidgetItem* item = selectedItem())
        moveSelectedTo(ListViewSloupce->indexOfTopLevelItem(item) + 1);
}

// The insertion selects the row, and that enables the caption edit. Focus is set afterwards
// because a disabled edit cannot take it.
void TFrame_Nastaveni_VyberSloupcu::NovaPolozka()
{
    VlozPolozkuDoListView(_(QStringLiteral("Nový")), QString(), false);
    E_NadpisSloupce->setFocus();
}

void TFrame_Nastaveni_VyberSloupcu::SmazatPolozku()
{
    // Deleting a QTreeWidgetItem also detaches it from its tree, so no separate removal is needed.
    if (QTreeWidgetItem* item = selectedItem())
        delete item;
    // Called directly so the edits match whatever is selected after the deletion, and do not keep
    // the texts of the deleted row if nothing is.
    ListChanged();
}

// A click on another row takes the focus from the edit before the selection moves, so the text
// still lands in the row it was typed for. The event is passed on, and the edit handles it as
// usual.
bool TFrame_Nastaveni_VyberSloupcu::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == E_NadpisSloupce || watched == E_Hodnota) && (event->type() == QEvent::FocusOut || isEnter(event)))
        UpdateListViewItem();
    return QFrame::eventFilter(watched, event);
}

// ---- the time-component grid

QTableWidget* CreateTimeComponentGrid(QWidget* parent, TADOConnection* connection)
{
    // The grid belongs to the parent widget. Column 0 holds the code and column 1 the description;
    // currentTimeComponent reads them by these positions.
    auto* grid = new QTableWidget(0, 2, parent);
    grid->setObjectName(QStringLiteral("DBGrid_CasoveSlozky"));
    grid->setHorizontalHeaderLabels({ QStringLiteral("Kód"), QStringLiteral("Popis") });
    grid->horizontalHeader()->resizeSection(0, 60);
    grid->horizontalHeader()->resizeSection(1, 146);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    // Without a connection the frame still gets a usable, empty grid.
    if (!connection)
        return grid;
    // The list only helps to pick a code; a database without the table still
    // lets the administrator type values.
    try {
        TADOQuery query;
        query.setConnection(connection);
        query.SQL().setText(QStringLiteral("select kod, popis from TypCasoveSlozkyMzdy order by kod"));
        query.Open();
        for (; !query.Eof(); query.Next()) {
            const int row = grid->rowCount();
            grid->insertRow(row);
            grid->setItem(row, 0, new QTableWidgetItem(query.FieldByName(QStringLiteral("kod")).AsString()));
            grid->setItem(row, 1, new QTableWidgetItem(query.FieldByName(QStringLiteral("popis")).AsString()));
        }
    } catch (const Exception&) {
        // An error may come after some rows were read; dropping them leaves the list either
        // complete or empty, not cut short.
        grid->setRowCount(0);
    }
    // Picks the first row, so that the add action has a component to work with before the user
    // clicks into the grid.
    if (grid->rowCount() > 0)
        grid->setCurrentCell(0, 0);
    return grid;
}

namespace {

// Caption = description, value = "_" + code of the grid's current row.
bool currentTimeComponent(const QTableWidget* grid, QString& caption, QString& value)
{
    const int row = grid->currentRow();
    // An empty grid has current row -1, so the add action then does nothing.
    if (row < 0 || row >= grid->rowCount())
        return false;
    caption = grid->item(row, 1)->text();
    // Code "12" becomes the value "_12".
    value = QLatin1Char('_') + grid->item(row, 0)->text();
    return true;
}

} // namespace

// ---- daily results

TFrame_Nastaveni_DenniVysledky::TFrame_Nastaveni_DenniVysledky(QWidget* AOwner, TADOConnection* connection)
    : TFrame_Nastaveni_VyberSloupcu(AOwner)
{
    // The third column shows the edit flag, which the base frame fills and reads.
    setColumns({ QStringLiteral("Nadpis sloupce"), QStringLiteral("Vzoreček"), QStringLiteral("Edit.") });
    QLayout* source = sourcePanel()->layout();
    source->addWidget(new QLabel(QStringLiteral("Seznam časových složek"), sourcePanel()));
    DBGrid_CasoveSlozky = CreateTimeComponentGrid(sourcePanel(), connection);
    source->addWidget(DBGrid_CasoveSlozky);
    source->addWidget(new QLabel(QStringLiteral("Jednotka"), sourcePanel()));
    CB_Jednotka = new QComboBox(sourcePanel());
    CB_Jednotka->setObjectName(QStringLiteral("CB_Jednotka"));
    // The order is tied to the unit numbers 0, 1 and 2 used in VratVzorecekPodleControlu and
    // NastavControlyPodleVzorecku; reordering the items would change the meaning of saved
    // formulas.
    CB_Jednotka->addItems({ QStringLiteral("Hodiny"), QStringLiteral("Dny"), QStringLiteral("Kal. dny") });
    source->addWidget(CB_Jednotka);
    CB_PovolitEditaci = checkBox(sourcePanel(), "CB_PovolitEditaci", QStringLiteral("Povolit editaci hodnot"));
    CB_PovolitEditaci->setEnabled(false);
    CHB_ZobrazovatPrazdne
        = checkBox(sourcePanel(), "CHB_ZobrazovatPrazdne", QStringLiteral("Zobrazovat prázdné kolonky"));
    auto* note = new QLabel(
        QStringLiteral(
            "Upozornění: kódy zobrazovaných časových složek nesmí obsahovat podtržítka ani jiné speciální znaky!"),
        sourcePanel());
    note->setWordWrap(true);
    source->addWidget(note);
    A_PridatPoznamku = new QAction(QStringLiteral("Přidat sloupec s denní poznámkou"), this);
    A_PridatPoznamku->setObjectName(QStringLiteral("A_PridatPoznamku"));
    auto* noteButton = new QToolButton(sourcePanel());
    noteButton->setDefaultAction(A_PridatPoznamku);
    source->addWidget(noteButton);

    // These two signals are raised by the user's action and not by setCurrentIndex or setChecked.
    // Loading a row into the controls therefore does not write it straight back.
    connect(CB_Jednotka, &QComboBox::activated, this, [this] { UpdateListViewItem(); });
    connect(CB_PovolitEditaci, &QCheckBox::clicked, this, [this] { UpdateListViewItem(); });
    connect(A_PridatPoznamku, &QAction::triggered, this,
        [this] { VlozPolozkuDoListView(_(QStringLiteral("Poznámka")), QStringLiteral("Poznamka"), false); });
}

// Switching editing off hides the box and also makes JeSloupecEditovatelny answer false, whatever
// the tick in the hidden box says.
void TFrame_Nastaveni_DenniVysledky::NastavEditaci(bool allow)
{
    m_editace = allow;
    CB_PovolitEditaci->setVisible(allow);
}

bool TFrame_Nastaveni_DenniVysledky::JeSloupecEditovatelny() const
{
    return m_editace && CB_PovolitEditaci->isChecked();
}

// Puts the unit in front of the typed text: "_12" with the second unit gives "#D_12". The daily
// note column has no unit, so "Poznamka" in any letter case is returned as typed.
QString TFrame_Nastaveni_DenniVysledky::VratVzorecekPodleControlu()
{
    const QString value = E_Hodnota->text();
    if (value.compare(QLatin1String("Poznamka"), Qt::CaseInsensitive) == 0)
        return value;
    static const char* const prefixes[] = { "#H", "#D", "#K" };
    // A combo box with nothing chosen reports -1, which is taken as unit 0, so the index into the
    // prefixes stays within 0 to 2.
    const int unit = qBound(0, CB_Jednotka->currentIndex(), 2);
    return QLatin1String(prefixes[unit]) + value;
}

// Splits a value into unit and text: "#K_07" selects unit 2 and shows "_07". A value without a
// prefix, such as "_07" fresh from the grid or "Poznamka", selects unit 0 and is shown whole. The
// next commit then turns "_07" into "#H_07".
void TFrame_Nastaveni_DenniVysledky::NastavControlyPodleVzorecku(const QString& value)
{
    int unit = 0;
    QString shown = value;
    if (value.startsWith(QLatin1String("#D")))
        unit = 1;
    else if (value.startsWith(QLatin1String("#K")))
        unit = 2;
    // Unit 0 stands both for "#H" and for no prefix at all; the second test tells them apart, so
    // two characters are cut only where a prefix is present.
    if (unit != 0 || value.startsWith(QLatin1String("#H")))
        shown = value.mid(2);
    CB_Jednotka->setCurrentIndex(unit);
    E_Hodnota->setText(shown);
}

void TFrame_Nastaveni_DenniVysledky::PridatPolozku()
{
    QString caption, value;
    if (currentTimeComponent(DBGrid_CasoveSlozky, caption, value))
        VlozPolozkuDoListView(caption, value, false);
}

// Handing over the check box lets the base method load, enable or reset it together with the
// edits.
void TFrame_Nastaveni_DenniVysledky::ListChanged()
{
    ListViewChange(CB_PovolitEditaci);
}

// ---- monthly results and head counts

TFrame_Nastaveni_MesicniVysledky::TFrame_Nastaveni_MesicniVysledky(QWidget* AOwner, TADOConnection* connection)
    : TFrame_Nastaveni_VyberSloupcu(AOwner)
{
    setColumns({ QStringLiteral("Nadpis řádku"), QStringLiteral("Vzoreček") });
    L_NadpisSloupce->setText(QStringLiteral("Nadpis řádku:"));
    QLayout* source = sourcePanel()->layout();
    source->addWidget(new QLabel(QStringLiteral("Seznam časových složek"), sourcePanel()));
    DBGrid_CasoveSlozky = CreateTimeComponentGrid(sourcePanel(), connection);
    source->addWidget(DBGrid_CasoveSlozky);
    CHB_PouzeNastaveneRadky
        = checkBox(sourcePanel(), "CHB_PouzeNastaveneRadky", QStringLiteral("Zobrazovat pouze nastavené řádky"));
    CHB_NezobrazovatNulove
        = checkBox(sourcePanel(), "CHB_NezobrazovatNulove", QStringLiteral("Nezobrazovat nulové řádky"));
    auto* heading = new QLabel(QStringLiteral("Řádky sestavy"), this);
    // Position 0 puts the heading above the list and panels. The cast holds because the base
    // constructor gives the frame a QVBoxLayout; another layout type there would break it.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, heading);
}

void TFrame_Nastaveni_MesicniVysledky::PridatPolozku()
{
    QString caption, value;
    if (currentTimeComponent(DBGrid_CasoveSlozky, caption, value))
        VlozPolozkuDoListView(caption, value, false);
}

TFrame_Nastaveni_PoctyOsob::TFrame_Nastaveni_PoctyOsob(QWidget* AOwner, TADOConnection* connection)
    : TFrame_Nastaveni_VyberSloupcu(AOwner)
{
    // The base headings for caption and formula fit here, so setColumns is not called again.
    QLayout* source = sourcePanel()->layout();
    source->addWidget(new QLabel(QStringLiteral("Seznam časových složek"), sourcePanel()));
    DBGrid_CasoveSlozky = CreateTimeComponentGrid(sourcePanel(), connection);
    source->addWidget(DBGrid_CasoveSlozky);
    CHB_ZobrazovatPrazdne
        = checkBox(sourcePanel(), "CHB_ZobrazovatPrazdne", QStringLiteral("Zobrazovat prázdné kolonky"));
}

void TFrame_Nastaveni_PoctyOsob::PridatPolozku()
{
    QString caption, value;
    if (currentTimeComponent(DBGrid_CasoveSlozky, caption, value))
        VlozPolozkuDoListView(caption, value, false);
}

// ---- monitoring

QList<QPair<QString, QString>> TFrame_Nastaveni_Monitorovani::Polozky()
{
    // Pairs of the code kept in the saved text and the description shown to the user. Descriptions
    // must be unique even after translation, because UpravDataProZapis finds the code by its
    // description.
    QList<QPair<QString, QString>> items {
        { "rc", "Rodné číslo" },
        { "osobni", "Osobní číslo" },
        { "datumnastupu", "Datum nástupu" },
        { "cislosmlouvy", "Číslo smlouvy" },
        { "kodtypupomeru", "Kod typu pracovního poměru" },
        { "datumukonceni", "Datum ukončení" },
        { "jmeno", "Jméno" },
        { "prijmeni", "Příjmení" },
        { "celejmeno", "Jméno a příjmení" },
        { "titul", "Titul" },
        { "zamestnanec", "Zaměstnanec" },
        { "casoperace", "Čas operace" },
        { "terminal", "Terminál" },
        { "operace", "Operace" },
        { "pritomnost", "Přítomnost" },
        { "umisteni", "Umístění" },
        { "poznamka", "Poznámka" },
    };
    for (int i = 1; i <= 9; ++i)
        items.append({ QStringLiteral("uzivatelska%1").arg(i), QStringLiteral("Uživatelská data %1").arg(i) });
    items.append({ QStringLiteral("foto"), QStringLiteral("Fotografie") });
    // Translated in one pass at the end, so the numbered user fields and the photo are covered
    // too. The list is built anew on each call and follows the translation in force at that time.
    for (auto& item : items)
        item.second = _(item.second);
    return items;
}

QList<QPair<QString, QString>> TFrame_Nastaveni_Monitorovani::Trideni()
{
    const QList<QPair<QString, QString>> all = Polozky();
    // The entry without a code comes first and is what a newly filled combo box shows.
    QList<QPair<QString, QString>> choices { { QString(), _(QStringLiteral("Netřídit")) } };
    for (const auto& item : all) {
        // Three named codes and the codes uzivatelska1 to uzivatelska9 qualify, which together
        // with the first entry makes 13 choices, in the order of Polozky.
        if (item.first == QLatin1String("kodtypupomeru") || item.first == QLatin1String("titul")
            || item.first == QLatin1String("zamestnanec") || item.first.startsWith(QLatin1String("uzivatelska")))
            choices.append(item);
    }
    return choices;
}

TFrame_Nastaveni_Monitorovani::TFrame_Nastaveni_Monitorovani(QWidget* AOwner)
    : TFrame_Nastaveni_VyberSloupcu(AOwner)
{
    setColumns({ QStringLiteral("Nadpis sloupce"), QStringLiteral("Zobrazená data") });
    // Hidden but still in use: it holds the description of the selected row, so when the caption
    // is changed UpdateListViewItem writes the same data back beside it.
    E_Hodnota->hide();
    L_Hodnota->hide();
    A_Novy->setVisible(false);
    QLayout* source = sourcePanel()->layout();
    source->addWidget(new QLabel(QStringLiteral("Seznam všech položek"), sourcePanel()));
    LB_SeznamPolozek = new QListWidget(sourcePanel());
    LB_SeznamPolozek->setObjectName(QStringLiteral("LB_SeznamPolozek"));
    for (const auto& item : Polozky())
        LB_SeznamPolozek->addItem(item.second);
    // After sorting, a row number here no longer matches a position in Polozky, which is why
    // PridatPolozku works with the item's text.
    LB_SeznamPolozek->setSortingEnabled(true);
    LB_SeznamPolozek->sortItems();
    source->addWidget(LB_SeznamPolozek);
    CHB_RychleMonitorovani
        = checkBox(sourcePanel(), "CHB_RychleMonitorovani", QStringLiteral("Použít rychlé monitorování"));
    CHB_BezPrihlaseni
        = checkBox(sourcePanel(), "CHB_BezPrihlaseni", QStringLiteral("Povolit monitorování bez přihlášení"));
    source->addWidget(new QLabel(QStringLiteral("Počet dnů pro dohledání poslední operace"), sourcePanel()));
    SE_PocetDnu = new QSpinBox(sourcePanel());
    SE_PocetDnu->setObjectName(QStringLiteral("SE_PocetDnu"));
    SE_PocetDnu->setRange(1, 999);
    source->addWidget(SE_PocetDnu);
    CB_Trideni = new QComboBox(sourcePanel());
    CB_Trideni->setObjectName(QStringLiteral("CB_Trideni"));
    // The code travels as item data, where NastavTrideni looks it up.
    for (const auto& choice : Trideni())
        CB_Trideni->addItem(choice.second, choice.first);
    source->addWidget(CB_Trideni);
    auto* note = new QLabel(
        QStringLiteral("Monitorování bez přihlášení je dostupné na stránce portálu mon.php místo korva.php."),
        sourcePanel());
    note->setWordWrap(true);
    source->addWidget(note);
}

// Replaces a saved code by its description, "jmeno" by "Jméno". A code not in the list stays as it
// is, and since UpravDataProZapis leaves unknown texts alone as well, it survives loading and
// saving.
void TFrame_Nastaveni_Monitorovani::UpravDataProZobrazeni(QString&, QString& value)
{
    for (const auto& item : Polozky()) {
        if (item.first == value) {
            value = item.second;
            return;
        }
    }
}

void TFrame_Nastaveni_Monitorovani::UpravDataProZapis(QString& value)
{
    for (const auto& item : Polozky()) {
        if (item.second == value) {
            value = item.first;
            return;
        }
    }
}

void TFrame_Nastaveni_Monitorovani::PridatPolozku()
{
    const QListWidgetItem* item = LB_SeznamPolozek->currentItem();
    // The current item can be unselected, so both are checked. The description serves as caption
    // and value at first; the user may then change the caption, while the value still leads back
    // to the code.
    if (item && item->isSelected())
        VlozPolozkuDoListView(item->text(), item->text(), false);
}

// For an unknown code findData gives -1, which leaves nothing chosen in the combo box; VratTrideni
// then returns an empty text.
void TFrame_Nastaveni_Monitorovani::NastavTrideni(const QString& code)
{
    CB_Trideni->setCurrentIndex(CB_Trideni->findData(code));
}

// Looks the shown text up in a freshly built list, and returns the text itself if no choice
// matches.
QString TFrame_Nastaveni_Monitorovani::VratTrideni() const
{
    const QString shown = CB_Trideni->currentText();
    for (const auto& choice : Trideni()) {
        if (choice.second == shown)
            return choice.first;
    }
    return shown;
}

// ---- personal data

TFrame_Nastaveni_OsobniUdaje::TFrame_Nastaveni_OsobniUdaje(QWidget* AOwner, TADOConnection* connection)
    : TFrame_Nastaveni_VyberSloupcu(AOwner)
{
    setColumns({ QStringLiteral("Nadpis řádku"), QStringLiteral("Zobrazená data") });
    // With both edits hidden the base commit on focus loss has no part here; captions are changed
    // in the list itself and pass through captionEdited.
    E_Hodnota->hide();
    L_Hodnota->hide();
    E_NadpisSloupce->hide();
    L_NadpisSloupce->hide();
    ListViewSloupce->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    QLayout* source = sourcePanel()->layout();
    source->addWidget(new QLabel(QStringLiteral("Vybraná pole"), sourcePanel()));
    LB_PoleProOsobni = new QListWidget(sourcePanel());
    LB_PoleProOsobni->setObjectName(QStringLiteral("LB_PoleProOsobni"));
    source->addWidget(LB_PoleProOsobni);
    auto* note
        = new QLabel(QStringLiteral("Poznámka: Nastavení je společné pro všechny aplikace a proto nejsou některá "
                                    "pole v některých aplikacích dostupná!"),
            sourcePanel());
    note->setWordWrap(true);
    source->addWidget(note);

    for (const char* name : { "Osoba", "PracovniPomer" }) {
        const QString table = QLatin1String(name);
        TADOQuery query;
        query.setConnection(connection);
        // The condition is false for every row, so the query brings back no data, just the field
        // names of the table. They are listed with the table in front, as "Osoba." plus the field
        // name.
        query.SQL().setText(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE 0 = 1"));
        // Not guarded, unlike the time-component grid: an exception here ends the construction of
        // the frame.
        query.Open();
        for (int i = 0; i < query.FieldCount(); ++i)
            LB_PoleProOsobni->addItem(table + QLatin1Char('.') + query.Fields()[i]->FieldName());
    }
    connect(ListViewSloupce, &QTreeWidget::itemChanged, this, &TFrame_Nastaveni_OsobniUdaje::captionEdited);
}

void TFrame_Nastaveni_OsobniUdaje::PridatPolozku()
{
    const QListWidgetItem* field = LB_PoleProOsobni->currentItem();
    if (!field || !field->isSelected())
        return;
    VlozPolozkuDoListView(field->text(), field->text(), false);
    // The insertion has just selected the new row, so this is that row and not null.
    QTreeWidgetItem* item = selectedItem();
    item->setData(colNadpis, Qt::UserRole, field->text());
    // Tree items are not editable by default; without the flag the edit triggers of the list have
    // no effect on the row.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
}

// Accepts or rejects a caption and returns which. ":" and ";" are the separators of the saved
// text, so a caption holding one would be split apart on the next load. A caption with both is
// reported for the colon, as that test comes first here and again when the sign is chosen.
bool TFrame_Nastaveni_OsobniUdaje::PrejmenujPolozku(QTreeWidgetItem* item, const QString& caption)
{
    const char* forbidden = nullptr;
    if (caption.contains(QLatin1Char(':')))
        forbidden = "Nadpis řádku nesmí obsahovat znak dvojtečka (";
    else if (caption.contains(QLatin1Char(';')))
        forbidden = "Nadpis řádku nesmí obsahovat znak středník (";
    // The changes below would raise itemChanged and lead back here through captionEdited.
    const QSignalBlocker quiet(ListViewSloupce);
    if (forbidden) {
        // Restores the last accepted caption before the message opens, so the list already shows
        // it while the message is up.
        item->setText(colNadpis, item->data(colNadpis, Qt::UserRole).toString());
        const QChar sign = caption.contains(QLatin1Char(':')) ? QLatin1Char(':') : QLatin1Char(';');
        // Closes the bracket opened in the translated part; for a colon the text ends in (":")!
        ErrorMsg(_(QString::fromUtf8(forbidden)) + QLatin1Char('"') + sign + QStringLiteral("\")!"));
        return false;
    }
    item->setText(colNadpis, caption);
    // Remembers the caption as the one to return to after a later rejected edit.
    item->setData(colNadpis, Qt::UserRole, caption);
    return true;
}

// Reacts to caption changes that differ from the remembered text, which filters out other columns.
// A newly inserted row comes through here as well: its remembered caption is still empty, so its
// first caption gets checked and remembered.
void TFrame_Nastaveni_OsobniUdaje::captionEdited(QTreeWidgetItem* item, int column)
{
    if (column == colNadpis && item->text(colNadpis) != item->data(colNadpis, Qt::UserRole).toString())
        PrejmenujPolozku(item, item->text(colNadpis));
}

// ---- the portal's own menu items

TFrame_Nastaveni_Uzivatelske::TFrame_Nastaveni_Uzivatelske(QWidget* AOwner)
    : TFrame_Nastaveni_VyberSloupcu(AOwner)
{
    // The third column holds the PHP path here and not the edit flag, so this frame reads and
    // writes its rows with methods of its own.
    setColumns({ QStringLiteral("Menu Id"), QStringLiteral("Položka menu"), QStringLiteral("PHP soubor") });
    A_Pridat->setVisible(false);
    L_NadpisSloupce->setText(QStringLiteral("Menu Id"));
    L_Hodnota->setText(QStringLiteral("Položka menu"));
    QLayout* source = sourcePanel()->layout();
    source->addWidget(new QLabel(
        QStringLiteral("(Id musí být jedinečný text a nesmí obsahovat žádné speciální znaky)"), sourcePanel()));
    source->addWidget(
        new QLabel(QStringLiteral("(pokud není položka menu zadaná, nebude se zobrazovat) "), sourcePanel()));
    source->addWidget(new QLabel(QStringLiteral("Cesta k PHP souboru"), sourcePanel()));
    E_PHPSoubor = new QLineEdit(sourcePanel());
    E_PHPSoubor->setObjectName(QStringLiteral("E_PHPSoubor"));
    E_PHPSoubor->setEnabled(false);
    E_PHPSoubor->installEventFilter(this);
    source->addWidget(E_PHPSoubor);
    // The base constructor tied A_Novy to NovaPolozka. With that connection left in place, one
    // click would add two rows.
    disconnect(A_Novy, &QAction::triggered, this, nullptr);
    connect(A_Novy, &QAction::triggered, this, [this] { NovaUzivatelska(); });
}

// Empty fields inside an entry are kept, because the position tells what a field is:
// "novapolozka::user/test.php" has an empty menu text and the path still comes third. Missing
// trailing fields become empty cells.
void TFrame_Nastaveni_Uzivatelske::NactiUzivatelske(const QString& text)
{
    ListViewSloupce->clear();
    for (const QString& entry : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList fields = entry.split(QLatin1Char(':'));
        auto* item = new QTreeWidgetItem(ListViewSloupce);
        item->setText(colId, fields.value(0));
        item->setText(colMenu, fields.value(1));
        item->setText(colPHP, fields.value(2));
    }
    // The loop selects no row, so the edits are brought in line with the new list by hand.
    ListChanged();
}

// Writes both colons even around empty fields, which keeps the positions NactiUzivatelske depends
// on.
QString TFrame_Nastaveni_Uzivatelske::VratNastaveni() const
{
    QStringList entries;
    for (int i = 0; i < ListViewSloupce->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ListViewSloupce->topLevelItem(i);
        entries << item->text(colId) + QLatin1Char(':') + item->text(colMenu) + QLatin1Char(':') + item->text(colPHP);
    }
    return entries.join(QLatin1Char(';'));
}

void TFrame_Nastaveni_Uzivatelske::NovaUzivatelska()
{
    auto* item = new QTreeWidgetItem(ListViewSloupce);
    // Each new row starts with the same id, which the user has to replace, as ids must be unique.
    // The menu text stays empty, and by the note on the page such an item is not displayed.
    item->setText(colId, QStringLiteral("novapolozka"));
    item->setText(colPHP, QStringLiteral("user/test.php"));
    ListViewSloupce->setCurrentItem(item);
    item->setSelected(true);
    E_NadpisSloupce->setFocus();
}

// Copies the edits to the selected row; with phpOnly the id and menu text of the row are left as
// they were.
void TFrame_Nastaveni_Uzivatelske::ZapisUzivatelske(bool phpOnly)
{
    QTreeWidgetItem* item = selectedItem();
    if (!item)
        return;
    if (!phpOnly) {
        item->setText(colId, E_NadpisSloupce->text());
        item->setText(colMenu, E_Hodnota->text());
    }
    item->setText(colPHP, E_PHPSoubor->text());
}

// Takes the place of the base version because three edits have to follow the selection. Disabling
// an edit that has the focus makes it lose it and calls ZapisUzivatelske, which finds no selected
// row and returns.
void TFrame_Nastaveni_Uzivatelske::ListChanged()
{
    const QTreeWidgetItem* item = selectedItem();
    const bool on = item != nullptr;
    E_NadpisSloupce->setText(on ? item->text(colId) : QString());
    E_Hodnota->setText(on ? item->text(colMenu) : QString());
    E_PHPSoubor->setText(on ? item->text(colPHP) : QString());
    for (QLineEdit* e : { E_NadpisSloupce, E_Hodnota, E_PHPSoubor })
        e->setEnabled(on);
}

bool TFrame_Nastaveni_Uzivatelske::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == E_NadpisSloupce || watched == E_Hodnota || watched == E_PHPSoubor) {
        if (event->type() == QEvent::FocusOut)
            ZapisUzivatelske(false);
        else if (watched != E_PHPSoubor && event->type() == QEvent::KeyPress)
            ZapisUzivatelske(!isEnter(event));
        // Goes past the base filter on purpose: it would run UpdateListViewItem on the same event
        // and write the row a second time by the base rules.
        return QFrame::eventFilter(watched, event);
    }
    return TFrame_Nastaveni_VyberSloupcu::eventFilter(watched, event);
}
