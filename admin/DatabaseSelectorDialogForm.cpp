/*
 * Shows the database entries kept in a configuration container, lets the user edit them, and
 * connects to the selected one. CreateCustom sets the options and then fills the tree, where each
 * row holds parameters built on its own node of the container. Buttons, shortcuts and double
 * clicks all go through QActions, whose handlers work on the selected row. Adding, renaming and
 * deleting change the container at once, so cancelling closes the dialog without taking them back.
 * Connecting checks the database file where there is a local one, then passes the parameters to
 * the caller's callback, remembers the entry's name and closes with mrOk.
 */
#include "admin/DatabaseSelectorDialogForm.h"

#include "admin/DBConnectionParametersDialog.h"
#include "database/DBPlatform.h"
#include "database/DBSecurity.h"
#include "database/DBUtils.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Both names lie side by side in ccf: the first is the container of entries, the second a string
// with the name of the entry last connected.
const QString ListName = QStringLiteral("ListOfDatabases");
const QString SelectedName = QStringLiteral("selectedDatabase");
// Column 0 keeps the engine kind as text under this role, because a QIcon cannot be asked
// afterwards which mark it shows. fillDetails writes it and iconKind reads it.
constexpr int IconKindRole = Qt::UserRole + 1;

// The action is added to the owner as well as parented to it; a shortcut works only when its
// action belongs to a widget, and some actions here have no button.
QAction* newAction(QWidget* owner, const char* name, const QString& caption, const QString& hint)
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    a->setStatusTip(hint);
    a->setToolTip(hint);
    owner->addAction(a);
    return a;
}

// The button follows its action: a click triggers it, and a change of its enabled state is copied
// over. CreateCustom can therefore disable actions after the buttons exist. An empty caption or
// hint takes the action's own text.
QPushButton* buttonFor(
    QAction* action, const char* name, QWidget* parent, const QString& caption = {}, const QString& hint = {})
{
    auto* b = new QPushButton(caption.isEmpty() ? action->text() : caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint.isEmpty() ? action->statusTip() : hint);
    QObject::connect(b, &QPushButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::changed, b, [b, action] { b->setEnabled(action->isEnabled()); });
    // The changed signal reports later changes only, so the present state is copied once here.
    b->setEnabled(action->isEnabled());
    return b;
}

// A small engine mark: a coloured disc with the engine's letter.
QIcon engineIcon(const QString& kind)
{
    // Each kind is painted once and then served from this map. It is filled on demand because a
    // QPixmap needs a running GUI application.
    static QMap<QString, QIcon> icons;
    if (icons.contains(kind))
        return icons.value(kind);
    const struct {
        const char* kind;
        QColor colour;
        const char* letter;
    } marks[] = {
        { "Access", QColor(0xa4, 0x37, 0x3a), "A" },
        { "Firebird", QColor(0xe8, 0x6a, 0x10), "F" },
        { "Oracle", QColor(0xc7, 0x46, 0x34), "O" },
        { "Common", QColor(0x3a, 0x6e, 0xa5), "S" },
    };
    // A kind that matches no mark keeps this transparent pixmap, so the caller gets a blank icon
    // and not a null one.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    for (const auto& m : marks) {
        if (kind != QLatin1String(m.kind))
            continue;
        // The painter lives for one pass of the loop, so it has finished with the pixmap before
        // the icon is made from it.
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(m.colour);
        p.setPen(Qt::NoPen);
        // A 14-pixel disc starting at 1,1 leaves a clear edge of one pixel around it in the
        // 16-pixel square.
        p.drawEllipse(1, 1, 14, 14);
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setPixelSize(10);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::fromLatin1(m.letter));
    }
    icons.insert(kind, QIcon(pixmap));
    return icons.value(kind);
}

// Gives an empty password when there is no main data module.
QString mainDatabasePassword()
{
    TAbstractDataModule* module = MainDataModule();
    return module ? module->getMDBDatabasePassword() : QString();
}

} // namespace

// The form comes back filled but not yet shown. The options must be set before fillList, which
// reads ccf; storeDatabaseParameters is kept and called only by a successful connect.
TDatabaseSelectorDialogForm* TDatabaseSelectorDialogForm::CreateCustom(QWidget* owner,
    bool allowAndPerformCreateDatabase, bool allowEditDBList, TGConfigurationContainer* ccf,
    TStoreDatabaseParameters storeDatabaseParameters, TDatabaseConnectionRestrictionType restrictionType,
    int databaseMaxCount)
{
    auto* form = new TDatabaseSelectorDialogForm(owner);
    form->allowAndPerformCreateDatabase = allowAndPerformCreateDatabase;
    form->allowEditDBList = allowEditDBList;
    form->ccf = ccf;
    form->storeDatabaseParameters = std::move(storeDatabaseParameters);
    form->restrictionType = restrictionType;
    form->databaseMaxCount = databaseMaxCount;
    // Disabling the actions is enough, since their buttons follow them. Connecting and cancelling
    // stay available, so a fixed list can still be chosen from.
    if (!allowEditDBList)
        for (QAction* a : { form->A_New, form->A_NewAsCopy, form->A_SetupDatabase, form->A_Delete, form->A_Rename })
            a->setEnabled(false);
    // The dialog is made for one use: its list is filled once, so that an
    // entry added now stays last until the next opening.
    form->fillList();
    return form;
}

TDatabaseSelectorDialogForm::TDatabaseSelectorDialogForm(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("DatabaseSelectorDialogForm"));
    setWindowTitle(QStringLiteral("Výběr akt. databáze"));

    A_New = newAction(
        this, "A_New", QStringLiteral("&Nová databáze"), QStringLiteral("Vytvořit novou registraci databáze"));
    A_NewAsCopy = newAction(this, "A_NewAsCopy", QStringLiteral("Nová databáze z &kopie"),
        QStringLiteral("Vytvořit novou registraci databáze jako kopii aktuální registrace databáze"));
    A_Rename = newAction(
        this, "A_Rename", QStringLiteral("&Přejmenovat"), QStringLiteral("Přejmenovat aktuální registraci databáze"));
    A_SetupDatabase = newAction(
        this, "A_SetupDatabase", QStringLiteral("Cesta k &databázi"), QStringLiteral("Nastavit cestu k databázi"));
    A_Delete = newAction(
        this, "A_Delete", QStringLiteral("&Zrušit databázi"), QStringLiteral("Zrušit aktuální registraci databáze"));
    A_Connect = newAction(this, "A_Connect", QStringLiteral("&Připojit "),
        QStringLiteral("Zavřít formulář a připojit aktuální databázi "));
    A_Cancel = newAction(this, "A_Cancel", QStringLiteral("&Storno"), QStringLiteral("Zavřít formulář"));
    // A shortcut is handled before QDialog's own Escape key, so Escape ends in A_CancelExecute
    // with mrCancel.
    A_Cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    // This action has no caption and no button; its two shortcuts are the only way to it, and the
    // handler decides whether it may run.
    A_SetConnectionString = newAction(this, "A_SetConnectionString", QString(), QString());
    A_SetConnectionString->setShortcuts(
        { QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D) });
    A_SetConnectionString->setShortcutContext(Qt::WindowShortcut);

    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(QStringLiteral("Seznam databází"), this);
    caption->setObjectName(QStringLiteral("L_Databases"));
    layout->addWidget(caption);
    auto* middle = new QHBoxLayout;
    LV_Databases = new QTreeWidget(this);
    LV_Databases->setObjectName(QStringLiteral("LV_Databases"));
    LV_Databases->setRootIsDecorated(false);
    LV_Databases->setSelectionBehavior(QAbstractItemView::SelectRows);
    LV_Databases->setSelectionMode(QAbstractItemView::SingleSelection);
    // Names are not edited in place: a new name has to pass askName and be changed in the
    // container too.
    LV_Databases->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LV_Databases->setHeaderLabels({ QStringLiteral("Název"), QStringLiteral("Provider"), QStringLiteral("Data Source"),
        QStringLiteral("Initial Catalog"), QStringLiteral("Location") });
    LV_Databases->header()->resizeSection(0, 160);
    LV_Databases->header()->resizeSection(1, 130);
    LV_Databases->header()->resizeSection(2, 200);
    caption->setBuddy(LV_Databases);
    middle->addWidget(LV_Databases, 1);
    auto* side = new QVBoxLayout;
    B_New = buttonFor(A_New, "B_New", this);
    B_NewAsCopy = buttonFor(A_NewAsCopy, "B_NewAsCopy", this);
    B_Rename = buttonFor(A_Rename, "B_Rename", this);
    B_SetupDatabase = buttonFor(A_SetupDatabase, "B_SetupDatabase", this, QStringLiteral("Parametry &databáze"),
        QStringLiteral("Nastavit parametry databáze"));
    B_Delete = buttonFor(A_Delete, "B_Delete", this);
    for (QPushButton* b : { B_New, B_NewAsCopy, B_Rename, B_SetupDatabase, B_Delete })
        side->addWidget(b);
    side->addStretch();
    middle->addLayout(side);
    layout->addLayout(middle);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    B_Connect = buttonFor(A_Connect, "B_Connect", this);
    // Enter connects unless another button has the focus, as a double click on a row does.
    B_Connect->setDefault(true);
    B_Cancel = buttonFor(A_Cancel, "B_Cancel", this);
    bottom->addWidget(B_Connect);
    bottom->addWidget(B_Cancel);
    layout->addLayout(bottom);
    resize(820, 360);

    connect(A_New, &QAction::triggered, this, &TDatabaseSelectorDialogForm::A_NewExecute);
    connect(A_NewAsCopy, &QAction::triggered, this, &TDatabaseSelectorDialogForm::A_NewAsCopyExecute);
    connect(A_Rename, &QAction::triggered, this, &TDatabaseSelectorDialogForm::A_RenameExecute);
    connect(A_SetupDatabase, &QAction::triggered, this, &TDatabaseSelectorDialogForm::A_SetupDatabaseExecute);
    connect(A_Delete, &QAction::triggered, this, &TDatabaseSelectorDialogForm::A_DeleteExecute);
    connect(A_Connect, &QAction::triggered, this, &TDatabaseSelectorDialogForm::A_ConnectExecute);
    connect(A_Cancel, &QAction::triggered, this, &TDatabaseSelectorDialogForm::A_CancelExecute);
    connect(
        A_SetConnectionString, &QAction::triggered, this, &TDatabaseSelectorDialogForm::A_SetConnectionStringExecute);
    // Going through the action and not straight to the handler keeps the double click without
    // effect while A_Connect is disabled.
    connect(LV_Databases, &QTreeWidget::itemDoubleClicked, A_Connect, [this] { A_Connect->trigger(); });
}

TDatabaseSelectorDialogForm::~TDatabaseSelectorDialogForm() = default;

// Returns nullptr without a ccf, whatever create says. An entry of the right name that is not a
// container counts as no list. With create false nothing is written, so merely opening the dialog
// adds no empty list to the configuration.
TGConfigurationContainer* TDatabaseSelectorDialogForm::listOfDatabases(bool create) const
{
    if (!ccf)
        return nullptr;
    TGConfigurationContainer* list = ccf->currentFindElement(ListName);
    if (list && !list->isContainer())
        list = nullptr;
    if (!list && create) {
        ccf->currentAddItem(ListName, TGConfigurationContainer::Create());
        // The list is looked up again so that callers work on the node found in ccf.
        list = ccf->currentFindElement(ListName);
    }
    return list;
}

// The cast holds because the tree is given TDatabaseListItem rows only. A row number out of range
// gives nullptr.
TDatabaseListItem* TDatabaseSelectorDialogForm::item(int row) const
{
    return static_cast<TDatabaseListItem*>(LV_Databases->topLevelItem(row));
}

int TDatabaseSelectorDialogForm::rowCount() const
{
    return LV_Databases->topLevelItemCount();
}

// Goes by the selection and not by the current item, which Qt keeps separately. That is why the
// code that moves to a row also selects it explicitly.
TDatabaseListItem* TDatabaseSelectorDialogForm::selectedItem() const
{
    const QList<QTreeWidgetItem*> selected = LV_Databases->selectedItems();
    return selected.isEmpty() ? nullptr : static_cast<TDatabaseListItem*>(selected.constFirst());
}

QString TDatabaseSelectorDialogForm::iconKind(const QTreeWidgetItem* row)
{
    return row ? row->data(0, IconKindRole).toString() : QString();
}

void TDatabaseSelectorDialogForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

// The list was filled before the window had its final place and size, so the selected row is
// scrolled into view again on showing.
void TDatabaseSelectorDialogForm::FormShow()
{
    PositionDialogOverOwner(this, parentWidget());
    if (TDatabaseListItem* row = selectedItem())
        LV_Databases->scrollToItem(row);
}

// Rebuilds the rows from the container; without a list the tree stays empty.
void TDatabaseSelectorDialogForm::fillList()
{
    TWaitCursor wait;
    LV_Databases->clear();
    TGConfigurationContainer* list = listOfDatabases(false);
    if (!list)
        return;
    const QString selected = ccf->currentGetStringDefault(SelectedName, QString());
    for (qint32 i = 0; i < list->currentCount(); ++i) {
        TGConfigurationContainer* child = list->currentItems(i);
        // Plain values among the entries are skipped, so row numbers and container indexes can
        // differ: with a container, a value and a container, row 1 is item 2. The handlers
        // therefore address entries by name.
        if (!child->isContainer())
            continue;
        auto* row = new TDatabaseListItem;
        row->parameters = TDatabaseConnectionParameters::Create(child, QString());
        row->setText(0, list->currentNames(i));
        LV_Databases->addTopLevelItem(row);
        fillDetails(row);
        // When the remembered name is empty or matches no entry, no row is selected here, and the
        // handlers that need a row return at once.
        if (!selected.isEmpty() && list->currentNames(i) == selected) {
            LV_Databases->setCurrentItem(row);
            row->setSelected(true);
            LV_Databases->scrollToItem(row);
        }
    }
}

// Refreshes everything but the name from the row's parameters; call it after each change to them.
// All details are cleared first, so an early return leaves a bare row and not stale values.
void TDatabaseSelectorDialogForm::fillDetails(TDatabaseListItem* row)
{
    for (int c = 1; c < 5; ++c)
        row->setText(c, QString());
    row->setIcon(0, QIcon());
    row->setData(0, IconKindRole, QString());
    QString text;
    try {
        // An entry whose connection string cannot be built still stays in the list under its name,
        // where it can be repaired or deleted.
        text = row->parameters->connectionString();
    } catch (const std::exception&) {
        return;
    }
    if (text.isEmpty())
        return;
    QString kind;
    try {
        // SQLite shares the mark of Access, and engines without a case of their own get the common
        // one. If the engine cannot be told, only the icon is missing: the text columns below are
        // still filled.
        switch (GetDatabaseTypeFromConnectionString(text, QString())) {
        case cdtAccess:
        case cdtSQLite:
            kind = QStringLiteral("Access");
            break;
        case cdtFirebird:
            kind = QStringLiteral("Firebird");
            break;
        case cdtOracle:
            kind = QStringLiteral("Oracle");
            break;
        default:
            kind = QStringLiteral("Common");
            break;
        }
    } catch (const std::exception&) {
        // An engine that cannot be told leaves the row without an icon.
    }
    if (!kind.isEmpty()) {
        row->setIcon(0, engineIcon(kind));
        row->setData(0, IconKindRole, kind);
    }
    const char* keys[] = { "Provider", "Data Source", "Initial Catalog", "Location" };
    // The keys follow the order of the header, shifted by one for the name: key 0, Provider, goes
    // to column 1 and key 3, Location, to column 4.
    for (int c = 0; c < 4; ++c)
        row->setText(c + 1, GetConnectionStringParam(text, QString::fromLatin1(keys[c])));
}

// Asks until the name is usable or the user cancels. On entry name is the text offered first; it
// is changed only when true is returned. A rename passes the present name as currentName, so
// "Sklad" cannot become "SKLAD"; a new entry passes an empty one.
bool TDatabaseSelectorDialogForm::askName(
    const QString& title, const QString& prompt, QString& name, const QString& currentName)
{
    TGConfigurationContainer* list = listOfDatabases(false);
    // Kept outside the loop, so after a refusal the user corrects the last text and does not start
    // again.
    QString typed = name;
    for (;;) {
        if (!Input(this, title, prompt, 200, typed))
            return false;
        if (typed.isEmpty()) {
            ErrorMsg(QStringLiteral("Databáze nesmí mít prázdný název!"));
            continue;
        }
        // The container's own name rule: case ignored. The entry's own name
        // counts as taken as well.
        const bool exists = (list && list->currentIndexOf(typed) >= 0)
            || (!currentName.isEmpty() && currentName.compare(typed, Qt::CaseInsensitive) == 0);
        if (exists) {
            ErrorMsg(QStringLiteral("Databáze s takovým názvem již v seznamu existuje, zadejte jiný název!"));
            continue;
        }
        name = typed;
        return true;
    }
}

// Adds an entry to the container and a matching row at the end of the tree. Cancelling the name
// leaves both untouched, and the list container is created only after that.
void TDatabaseSelectorDialogForm::newEntry(bool copy)
{
    QString name;
    if (!askName(
            QStringLiteral("Vytvoření nové databáze"), QStringLiteral("Zadejte název nové databáze:"), name, QString()))
        return;
    // The source is taken before the selection moves to the new row. Copying with nothing selected
    // simply makes an empty entry.
    TDatabaseListItem* source = copy ? selectedItem() : nullptr;
    TGConfigurationContainer* list = listOfDatabases(true);
    list->currentAddItem(name, TGConfigurationContainer::Create());
    TGConfigurationContainer* child = list->currentFindElement(name);
    // The values are copied into the node before the new row's parameters are built on it.
    if (source)
        source->parameters->connectionParametersCCF()->currentCopyTo(child, true);
    auto* row = new TDatabaseListItem;
    row->setText(0, name);
    LV_Databases->addTopLevelItem(row);
    LV_Databases->clearSelection();
    LV_Databases->setCurrentItem(row);
    row->setSelected(true);
    row->parameters = TDatabaseConnectionParameters::Create(child, QString());
    // Set after the copy, so that the new entry carries the present time even when values came
    // from another entry.
    row->parameters->setCreationDateTime(Now());
    fillDetails(row);
}

void TDatabaseSelectorDialogForm::A_NewExecute()
{
    newEntry(false);
}

void TDatabaseSelectorDialogForm::A_NewAsCopyExecute()
{
    newEntry(true);
}

void TDatabaseSelectorDialogForm::A_RenameExecute()
{
    TDatabaseListItem* row = selectedItem();
    if (!row)
        return;
    const QString current = row->text(0);
    QString name = current;
    if (!askName(
            QStringLiteral("Přejmenování databáze"), QStringLiteral("Zadejte nový název databáze:"), name, current))
        return;
    // The container is renamed first and the row after it, so an exception from the container
    // leaves the old name on show. Both must agree, because deleting finds the node by the row's
    // text.
    listOfDatabases(true)->currentRenameItem(current, name);
    row->setText(0, name);
}

void TDatabaseSelectorDialogForm::A_SetupDatabaseExecute()
{
    TDatabaseListItem* row = selectedItem();
    if (!row)
        return;
    // The dialog works on the row's own parameters, not on a copy made here.
    std::unique_ptr<TDatabaseConnectionParametersDialog> dialog(TDatabaseConnectionParametersDialog::Create(
        this, allowAndPerformCreateDatabase, row->parameters.get(), TAbstractDataModule::getApplicationID()));
    DialogService().execDialog(dialog.get(), mrCancel, dialog->windowTitle());
    // The dialog's result is not looked at; the row is read again however it was closed.
    fillDetails(row);
}

void TDatabaseSelectorDialogForm::A_DeleteExecute()
{
    TDatabaseListItem* row = selectedItem();
    if (!row)
        return;
    // The name is copied now, because the row that holds it is gone by the time the node is
    // deleted.
    const QString name = row->text(0);
    if (!QuestMsg(QStringLiteral("Rušení datového spojení ze seznamu, data v databázi zůstanou zachována.\r\n")
                + Format(QStringLiteral("Opravdu si přejete zrušit spojení k databázi s názvem: \"%s\" ?"), { name }),
            false))
        return;
    // Has to be read before the delete, which also takes the row out of the tree.
    const int position = LV_Databases->indexOfTopLevelItem(row);
    // The row's description works on the node: it goes before the node.
    delete row;
    if (TGConfigurationContainer* list = listOfDatabases(false))
        list->currentDeleteItem(name);
    LV_Databases->clearSelection();
    // The row that moved up is selected, or the new last one. Of three rows, deleting row 0
    // selects row 0 again, deleting row 2 selects row 1; deleting the only row gives -1 and
    // selects nothing.
    const int next = position < rowCount() ? position : rowCount() - 1;
    if (next >= 0) {
        LV_Databases->setCurrentItem(item(next));
        item(next)->setSelected(true);
    }
}

// Returns true when connecting may go on: the file exists, or the user agreed to its creation and
// create has run. Since create returns no result, only an exception from it stops the connect.
// When creation is not allowed, a missing file is an error and no question is asked.
bool TDatabaseSelectorDialogForm::checkFile(
    const QString& entryName, const QString& file, const std::function<void()>& create)
{
    if (QFileInfo::exists(file))
        return true;
    if (!allowAndPerformCreateDatabase) {
        ErrorMsg(Format(QStringLiteral("K databázi : \"%s\" se nelze připojit, Soubor databáze: \"%s\" neexistuje!"),
            { entryName, file }));
        return false;
    }
    if (!QuestMsg(Format(QStringLiteral("Soubor databáze: \"%s\" neexistuje, má být vytvořen?"), { file }), false))
        return false;
    create();
    return true;
}

// Each check that fails returns with the dialog still open and nothing stored, so the user can
// correct the entry or choose another.
void TDatabaseSelectorDialogForm::A_ConnectExecute()
{
    TDatabaseListItem* row = selectedItem();
    if (!row)
        return;
    const QString name = row->text(0);
    const QString text = row->parameters->connectionString();
    if (text.isEmpty()) {
        ErrorMsg(Format(
            QStringLiteral("K databázi : \"%s\" se nelze připojit, nejsou nastaveny parametry databáze!"), { name }));
        return;
    }
    switch (GetDatabaseTypeFromConnectionString(text, QString())) {
    case cdtAccess:
    case cdtSQLite: {
        const QString file = GetConnectionStringParam(text, QStringLiteral("Data Source"));
        // Without a Data Source there is no file to look for, and the connect goes on without this
        // check.
        if (!file.isEmpty()) {
            if (!checkFile(name, file, [&] { CreateFileDatabase(file, mainDatabasePassword()); }))
                return;
            // Reached for a file that was already there as well as for one just created.
            CreateJetWorkgroupFile(file);
        }
        break;
    }
    case cdtFirebird: {
        const QString location = GetConnectionStringParam(text, QStringLiteral("Location"));
        // A file on a server is not looked at from here.
        if (IsLocalFirebirdLocation(location)) {
            const QString user = GetConnectionStringParam(text, QStringLiteral("User ID"));
            const QString password = GetConnectionStringParam(text, QStringLiteral("Password"));
            if (!checkFile(name, location, [&] { CreateLocalFirebirdDatabase(location, user, password); }))
                return;
        }
        break;
    }
    // Other engines have no file to check here, so their parameters are passed on as they are.
    default:
        break;
    }
    if (storeDatabaseParameters)
        storeDatabaseParameters(row->parameters.get());
    // Written last, after the callback has returned, so an exception there leaves the earlier
    // choice remembered. The next fillList selects the row of this name.
    ccf->currentSetString(SelectedName, name, true);
    done(mrOk);
}

void TDatabaseSelectorDialogForm::A_CancelExecute()
{
    done(mrCancel);
}

// Lets the raw connection string be edited, but only with the maintenance switch on the command
// line and an administrator in the main module's security. Otherwise the shortcut does nothing and
// gives no message.
void TDatabaseSelectorDialogForm::A_SetConnectionStringExecute()
{
    TDatabaseListItem* row = selectedItem();
    if (!row || !TAbstractDataModule::commandLineSwitch(QStringLiteral("maintenance")))
        return;
    TAbstractDataModule* module = MainDataModule();
    if (!module || !module->security || !module->security->admin)
        return;
    QString current;
    try {
        current = row->parameters->connectionString();
    } catch (const std::exception&) {
        // When the full string cannot be built, the stored one is offered, so that a broken entry
        // can still be edited.
        current = row->parameters->GetSQLConnectionString();
    }
    QString text = current;
    if (!Input(this, QStringLiteral("Nastavení parametrů aktuální databáze"), QStringLiteral("Connection String"), 0,
            text))
        return;
    // An unchanged text is not written back, so confirming without an edit leaves the parameters
    // as they were.
    if (text == current)
        return;
    row->parameters->SetSQLConnectionString(text);
    fillDetails(row);
}
