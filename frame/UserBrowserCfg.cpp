/*
 * Edits the user-defined lists in a dialog: their codes, captions, SQL, parameters and flags.
 * Execute loads the definitions, lets the form change that container directly and stores it only
 * after OK; cancelling drops it. ShowBrowser makes one definition current in actualitem,
 * actualbrowserccf and parameters, and the exit and click handlers write the edits back into it.
 * An edit field is written when it loses the focus, so OK first takes over what is still being
 * typed. Handlers refuse input by throwing, and the wrappers around them show the message.
 */
#include "frame/UserBrowserCfg.h"

#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/ui/GMessags.h"
#include "platform/os/Translation.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The first two are keys in ccf under which the folders last used for loading and saving are
// remembered. The extension is also spelled out in the file filter of A_LoadExecute, so the two
// must change together.
const QString kOpenInitialDir = QStringLiteral("OpenInitialDir");
const QString kSavingDestDir = QStringLiteral("SavingDestDir");
const QString kBrowserFileExtension = QStringLiteral(".brw");

QString settingsTitle()
{
    return _(QStringLiteral("Nastavení uživatelských seznamů"));
}

// The button takes its text, tooltip and enabled state from the action, so
// enableDefinitionControls needs to switch only the actions.
QToolButton* buttonOf(QWidget* parent, QAction* action)
{
    auto* b = new QToolButton(parent);
    b->setDefaultAction(action);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
}

} // namespace

// The form works on the caller's container, which must outlive it. The clone keeps the state
// before editing, against which A_OKExecute checks the rights. The components must exist before
// FormShow fills them.
TUserBrowserConfigurationForm::TUserBrowserConfigurationForm(
    QWidget* AOwner, TGConfigurationContainer* _ccf, TGConfigurationContainer* definitions)
    : TAbstractDBForm(AOwner)
    , ccf(_ccf)
    , browsersccf(definitions)
    , originalbrowsersccf(definitions ? definitions->clone() : TGConfigurationContainer::Create())
{
    setObjectName(QStringLiteral("UserBrowserConfigurationForm"));
    setWindowTitle(settingsTitle());
    setProperty("HelpContext", 1410);
    setSizeGripEnabled(true);
    buildComponents();
    FormShow();
}

TUserBrowserConfigurationForm::~TUserBrowserConfigurationForm() = default;

// The commands run through this wrapper: a method that throws ends in a message and the dialog
// stays open. Adding the action to the form itself makes its shortcut work without a button that
// carries it, as OK and Cancel need.
QAction* TUserBrowserConfigurationForm::newAction(
    const char* name, const QString& caption, const QString& hint, void (TUserBrowserConfigurationForm::*run)())
{
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    a->setStatusTip(hint);
    connect(a, &QAction::triggered, this, [this, run] {
        try {
            (this->*run)();
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
        }
    });
    addAction(a);
    return a;
}

void TUserBrowserConfigurationForm::buildComponents()
{
    using F = TUserBrowserConfigurationForm;
    A_New = newAction(
        "A_New", _(QStringLiteral("&Nový")), _(QStringLiteral("Vytvořit nový uživatelský seznam")), &F::A_NewExecute);
    A_NewAsCopy = newAction("A_NewAsCopy", _(QStringLiteral("Nový z &kopie")),
        _(QStringLiteral("Vytvořit nový uživatelský seznam jako kopii aktuálního seznamu")), &F::A_NewAsCopyExecute);
    A_Delete = newAction("A_Delete", _(QStringLiteral("&Zrušit")),
        _(QStringLiteral("Zrušit vybraný uživatelský seznam")), &F::A_DeleteExecute);
    A_Load = newAction("A_Load", _(QStringLiteral("Načíst...")), QString(), &F::A_LoadExecute);
    A_Save = newAction("A_Save", _(QStringLiteral("Uložit...")), QString(), &F::A_SaveExecute);
    A_ItemUp = newAction("A_ItemUp", QStringLiteral("▲"), QString(), &F::A_ItemUpExecute);
    A_ItemDown = newAction("A_ItemDown", QStringLiteral("▼"), QString(), &F::A_ItemDownExecute);
    A_NewParameter = newAction("A_NewParameter", _(QStringLiteral("Nový")), QString(), &F::A_NewParameterExecute);
    A_DeleteParameter
        = newAction("A_DeleteParameter", _(QStringLiteral("Smazat")), QString(), &F::A_DeleteParameterExecute);
    A_ParamUp = newAction(
        "A_ParamUp", QStringLiteral("▲"), _(QStringLiteral("Posunout paramter nahoru")), &F::A_ParamUpExecute);
    A_ParamDown = newAction(
        "A_ParamDown", QStringLiteral("▼"), _(QStringLiteral("Posunout paramter dolů")), &F::A_ParamDownExecute);
    A_OK = newAction("A_OK", _(QStringLiteral("&OK")), QString(), &F::A_OKExecute);
    A_OK->setShortcut(QKeySequence(Qt::Key_F12));
    A_Cancel = newAction("A_Cancel", _(QStringLiteral("&Storno")), QString(), &F::A_CancelExecute);
    A_Cancel->setShortcut(QKeySequence(Qt::Key_Escape));

    auto* layout = new QVBoxLayout(this);
    L_Nadpis = new QLabel(settingsTitle(), this);
    QFont heading = L_Nadpis->font();
    heading.setBold(true);
    heading.setPointSize(heading.pointSize() + 4);
    L_Nadpis->setFont(heading);
    layout->addWidget(L_Nadpis);

    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    LB_Browsers = new QListWidget(this);
    LB_Browsers->setObjectName(QStringLiteral("LB_Browsers"));
    left->addWidget(LB_Browsers, 1);
    auto* moves = new QHBoxLayout;
    moves->addWidget(buttonOf(this, A_ItemUp));
    moves->addWidget(buttonOf(this, A_ItemDown));
    left->addLayout(moves);
    for (QAction* a : { A_New, A_NewAsCopy, A_Delete, A_Load, A_Save })
        left->addWidget(buttonOf(this, a));
    body->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    auto* form = new QFormLayout;
    E_Kod = new QLineEdit(this);
    E_Kod->setObjectName(QStringLiteral("E_Kod"));
    form->addRow(_(QStringLiteral("Kód")), E_Kod);
    E_Nadpis = new QLineEdit(this);
    E_Nadpis->setObjectName(QStringLiteral("E_Nadpis"));
    form->addRow(_(QStringLiteral("Nadpis")), E_Nadpis);
    M_SQL = new QPlainTextEdit(this);
    M_SQL->setObjectName(QStringLiteral("M_SQL"));
    form->addRow(_(QStringLiteral("SQL")), M_SQL);
    right->addLayout(form, 2);

    auto* params = new QGroupBox(_(QStringLiteral("Parametry")), this);
    auto* paramsLayout = new QHBoxLayout(params);
    LV_Parameters = new QTreeWidget(params);
    LV_Parameters->setObjectName(QStringLiteral("LV_Parameters"));
    LV_Parameters->setRootIsDecorated(false);
    LV_Parameters->setHeaderLabels({ _(QStringLiteral("Kód")), _(QStringLiteral("Typ")), _(QStringLiteral("Nadpis")) });
    LV_Parameters->setColumnWidth(0, 90);
    LV_Parameters->setColumnWidth(1, 80);
    LV_Parameters->setColumnWidth(2, 200);
    paramsLayout->addWidget(LV_Parameters, 1);
    auto* paramButtons = new QVBoxLayout;
    for (QAction* a : { A_NewParameter, A_DeleteParameter, A_ParamUp, A_ParamDown })
        paramButtons->addWidget(buttonOf(params, a));
    paramButtons->addStretch();
    paramsLayout->addLayout(paramButtons);
    right->addWidget(params, 1);

    auto* app = new QGroupBox(_(QStringLiteral("Parametry aplikace")), this);
    auto* appLayout = new QVBoxLayout(app);
    LV_AppParameters = new QTreeWidget(app);
    LV_AppParameters->setObjectName(QStringLiteral("LV_AppParameters"));
    LV_AppParameters->setRootIsDecorated(false);
    LV_AppParameters->setHeaderLabels(
        { _(QStringLiteral("Kód")), _(QStringLiteral("Typ")), _(QStringLiteral("Aktuální hodnota")) });
    LV_AppParameters->setColumnWidth(0, 100);
    LV_AppParameters->setColumnWidth(1, 80);
    LV_AppParameters->setColumnWidth(2, 190);
    appLayout->addWidget(LV_AppParameters);
    right->addWidget(app, 1);

    CB_ReadOnly = new QCheckBox(_(QStringLiteral("Jen k prohlížení (data nelze editovat)")), this);
    CB_ReadOnly->setObjectName(QStringLiteral("CB_ReadOnly"));
    right->addWidget(CB_ReadOnly);
    CB_CheckDBRights = new QCheckBox(_(QStringLiteral("Kontrolvat databázová práva podle uživatele")), this);
    CB_CheckDBRights->setObjectName(QStringLiteral("CB_CheckDBRights"));
    right->addWidget(CB_CheckDBRights);
    body->addLayout(right, 3);
    layout->addLayout(body, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    auto* ok = new QPushButton(A_OK->text(), this);
    ok->setObjectName(QStringLiteral("B_OK"));
    auto* cancel = new QPushButton(A_Cancel->text(), this);
    cancel->setObjectName(QStringLiteral("B_Cancel"));
    // QPushButton takes no default action, so a click triggers the action; the buttons, F12 and
    // Escape thus lead to the same two methods.
    connect(ok, &QPushButton::clicked, A_OK, &QAction::trigger);
    connect(cancel, &QPushButton::clicked, A_Cancel, &QAction::trigger);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    layout->addLayout(bottom);
    resize(760, 600);

    // Wraps a method as newAction does. The returned lambda takes no arguments, which lets it be
    // connected to signals that pass an item, a column or a check state.
    auto guarded = [this](void (TUserBrowserConfigurationForm::*run)()) {
        return [this, run] {
            try {
                (this->*run)();
            } catch (const std::exception& e) {
                ShowExceptionMessage(e);
            }
        };
    };
    connect(LB_Browsers, &QListWidget::itemClicked, this, guarded(&F::LB_BrowsersClick));
    // The clicked signal comes from the user; setChecked in ShowBrowser does not emit it, so
    // showing a definition does not run these two handlers.
    connect(CB_ReadOnly, &QCheckBox::clicked, this, guarded(&F::CB_ReadOnlyClick));
    connect(CB_CheckDBRights, &QCheckBox::clicked, this, guarded(&F::CB_CheckDBRightsClick));
    connect(LV_Parameters, &QTreeWidget::itemDoubleClicked, this, guarded(&F::LV_ParametersDblClick));
    connect(LV_AppParameters, &QTreeWidget::itemDoubleClicked, this, guarded(&F::LV_AppParametersDblClick));
}

// The form already filters the application's events, so leaving an edit
// reaches it here once.
bool TUserBrowserConfigurationForm::eventFilter(QObject* watched, QEvent* event)
{
    // Losing the focus to another window counts as well, so an edit is also stored when the user
    // switches away. The event is only watched and still goes on to the base class.
    if (event->type() == QEvent::FocusOut) {
        try {
            if (watched == E_Kod)
                E_KodExit();
            else if (watched == E_Nadpis)
                E_NadpisExit();
            else if (watched == M_SQL)
                M_SQLExit();
        } catch (const std::exception& e) {
            // The focus is still on its way to the next control: it comes
            // back to the refused edit once it has arrived.
            if (QWidget* edit = qobject_cast<QWidget*>(watched))
                QMetaObject::invokeMethod(
                    edit, [edit] { edit->setFocus(); }, Qt::QueuedConnection);
            ShowExceptionMessage(e);
        }
    }
    return TAbstractDBForm::eventFilter(watched, event);
}

// The container loaded here is edited in place, so nothing is stored unless the dialog ends with
// mrOk. An exception while storing goes to the caller, since the form's wrappers no longer stand
// around it.
bool TUserBrowserConfigurationForm::Execute(QWidget* AOwner, TGConfigurationContainer* ccf)
{
    TBrowserDefinitionsStatus status = TBrowserDefinitionsStatus::Failed;
    TGContainerPtr definitions = TUserBrowserDefinition::LoadBrowserDefinitions(&status);
    // An editor over definitions that could not be read would store its
    // empty set over everyone's lists at OK.
    if (status == TBrowserDefinitionsStatus::Failed) {
        ErrorMsg(_(QStringLiteral("Uživatelské seznamy nelze načíst z databáze, jejich nastavení proto nelze "
                                  "otevřít.")));
        return false;
    }
    TUserBrowserConfigurationForm form(AOwner, ccf, definitions.get());
    PositionDialogOverOwner(&form, ApplicationMainForm() ? ApplicationMainForm() : AOwner);
    if (DialogService().execDialog(&form, mrCancel, form.windowTitle()) != mrOk)
        return false;
    TUserBrowserDefinition::StoreBrowserDefinitions(definitions.get());
    return true;
}

// ---------------------------------------------------------------- showing

void TUserBrowserConfigurationForm::FormShow()
{
    // With nothing chosen yet, the first definition is opened. ShowBrowser runs before the list is
    // filled because it may clear actualitem, and LoadBrowsersList marks the current row by that
    // name.
    if (actualitem.isEmpty() && browsersccf && browsersccf->currentCount() > 0)
        actualitem = browsersccf->currentNames(0);
    ShowBrowser(actualitem);
    LoadBrowsersList();
}

void TUserBrowserConfigurationForm::LoadBrowsersList()
{
    LB_Browsers->clear();
    if (!browsersccf)
        return;
    // Rows follow the container's order one to one, and the move commands rely on it when they
    // pass a list row as a container index. Setting the current row does not emit itemClicked, so
    // filling the list opens no definition.
    for (qint32 i = 0; i < browsersccf->currentCount(); ++i) {
        const QString code = browsersccf->currentNames(i);
        LB_Browsers->addItem(code);
        if (code == actualitem)
            LB_Browsers->setCurrentRow(i);
    }
}

// New, load, OK and Cancel stay usable without a definition. The two list moves are not switched
// either; they check the current row themselves.
void TUserBrowserConfigurationForm::enableDefinitionControls(bool enabled)
{
    for (QWidget* w :
        std::initializer_list<QWidget*> { E_Kod, E_Nadpis, M_SQL, CB_ReadOnly, CB_CheckDBRights, LV_Parameters })
        w->setEnabled(enabled);
    for (QAction* a : { A_Save, A_NewAsCopy, A_Delete, A_NewParameter, A_DeleteParameter, A_ParamUp, A_ParamDown })
        a->setEnabled(enabled);
}

void TUserBrowserConfigurationForm::ShowBrowser(const QString& code)
{
    // Disabling a control that has the focus takes the focus away, and the exit handlers would
    // then write into a definition that is only half shown; m_showing holds them back until the
    // end.
    m_showing = true;
    actualitem = code;
    // An empty or unknown code leaves no current definition: the pointer is null, actualitem is
    // cleared and the definition's controls are disabled.
    actualbrowserccf = code.isEmpty() || !browsersccf ? nullptr : browsersccf->currentFindElement(code);
    if (!actualbrowserccf)
        actualitem.clear();
    // A new list each time, also without a definition, so parameters is not null once the form is
    // built and nothing is left over from the definition shown before.
    parameters = std::make_unique<TUserBrowserParameterList>();
    if (actualbrowserccf) {
        E_Kod->setText(actualitem);
        E_Nadpis->setText(TUserBrowserDefinition::GetCaption(actualbrowserccf));
        M_SQL->setPlainText(TUserBrowserDefinition::GetSQL(actualbrowserccf));
        CB_ReadOnly->setChecked(TUserBrowserDefinition::GetReadOnly(actualbrowserccf));
        CB_CheckDBRights->setChecked(TUserBrowserDefinition::GetCheckDBRights(actualbrowserccf));
        parameters->LoadFromCcf(actualbrowserccf);
    } else {
        E_Kod->clear();
        E_Nadpis->clear();
        M_SQL->clear();
        CB_ReadOnly->setChecked(true);
        CB_CheckDBRights->setChecked(true);
    }
    enableDefinitionControls(actualbrowserccf != nullptr);
    LoadParametersList();
    TUserBrowserParameterList::LoadAppParametersToListView(LV_AppParameters);
    m_showing = false;
}

void TUserBrowserConfigurationForm::LoadParametersList()
{
    parameters->LoadParametersToListView(LV_Parameters);
}

void TUserBrowserConfigurationForm::LB_BrowsersClick()
{
    if (QListWidgetItem* item = LB_Browsers->currentItem())
        ShowBrowser(item->text());
}

// ---------------------------------------------------------------- definitions

QString TUserBrowserConfigurationForm::NewBrowser()
{
    // Takes the first free number: when the codes ending in 1 and 3 exist, the new one ends in 2.
    // The code also serves as the first caption. Adding does not change the current definition;
    // the callers do that through ShowBrowser.
    const QString stem = _(QStringLiteral("Nový seznam "));
    QString code;
    for (int n = 1;; ++n) {
        code = stem + QString::number(n);
        if (!browsersccf->currentFindElement(code))
            break;
    }
    TGConfigurationContainer* d = NeedChildContainer(browsersccf, code);
    TUserBrowserDefinition::SetCaption(d, code);
    return code;
}

void TUserBrowserConfigurationForm::A_NewExecute()
{
    ShowBrowser(NewBrowser());
    LoadBrowsersList();
}

void TUserBrowserConfigurationForm::A_NewAsCopyExecute()
{
    if (!actualbrowserccf)
        return;
    // The source is cloned before NewBrowser adds to the container, so the copy does not depend on
    // the old element staying in place.
    const TGContainerPtr source = actualbrowserccf->clone();
    const QString code = NewBrowser();
    source->currentCopyTo(browsersccf->currentFindElement(code), true);
    ShowBrowser(code);
    LoadBrowsersList();
}

void TUserBrowserConfigurationForm::A_DeleteExecute()
{
    const QListWidgetItem* item = LB_Browsers->currentItem();
    if (!item)
        return;
    const QString code = item->text();
    if (!WarnQuestMsg(Format(_(QStringLiteral("Opravdu chcete zrušit seznam %s?")), { code }), false))
        return;
    // The current definition may be the one deleted here, so ShowBrowser must replace the pointer
    // to it at once. The editor is left empty; no neighbouring definition is opened.
    browsersccf->currentDeleteItem(code);
    ShowBrowser(QString());
    LoadBrowsersList();
}

void TUserBrowserConfigurationForm::A_ItemUpExecute()
{
    const int row = LB_Browsers->currentRow();
    // MoveBrowser has to refuse the target -1 when the first row is current. The container moves
    // first and the list follows, so rows and indexes stay equal.
    if (row < 0 || !TUserBrowserDefinition::MoveBrowser(browsersccf, row, row - 1))
        return;
    LB_Browsers->insertItem(row - 1, LB_Browsers->takeItem(row));
    LB_Browsers->setCurrentRow(row - 1);
    LB_Browsers->setFocus();
}

void TUserBrowserConfigurationForm::A_ItemDownExecute()
{
    const int row = LB_Browsers->currentRow();
    if (row < 0 || !TUserBrowserDefinition::MoveBrowser(browsersccf, row, row + 1))
        return;
    // The insert position counts after the removal: with A, B, C and B current, taking row 1
    // leaves A, C, and inserting at 2 gives A, C, B. The row is set again because taking the item
    // out changes the current row.
    LB_Browsers->insertItem(row + 1, LB_Browsers->takeItem(row));
    LB_Browsers->setCurrentRow(row + 1);
    LB_Browsers->setFocus();
}

// Renames the current definition to the trimmed text of the edit. A refused code throws and leaves
// the definition under its old name, and because of the exception OK does not close the dialog.
void TUserBrowserConfigurationForm::E_KodExit()
{
    if (!actualbrowserccf || m_showing)
        return;
    const QString code = E_Kod->text().trimmed();
    if (code == actualitem)
        return;
    const TGConfigurationContainer* other = browsersccf->currentFindElement(code);
    if (other && other != actualbrowserccf) {
        // Brings the focus back when the check runs from OK. On a focus change eventFilter asks
        // for it again through the event queue.
        E_Kod->setFocus();
        throw Exception(_(QStringLiteral("Seznam se zadaným kódem již existuje. Zadejte jiný kód!")));
    }
    try {
        TUserBrowserDefinition::CheckCode(code);
    } catch (...) {
        E_Kod->setFocus();
        throw;
    }
    if (other) {
        // Only the letters' case changes, which the container's names do not
        // tell apart: the definition is put back under the new spelling.
        const qint32 index = browsersccf->currentIndexOf(actualitem);
        // For example "stock" at index 2 of five becomes "Stock": it is removed, added again,
        // perhaps at index 4, and moved back to 2. A sorted container sets the position itself, so
        // no move is made there.
        TGContainerPtr definition = browsersccf->currentRemove(index);
        const qint32 added = browsersccf->currentAddItem(code, std::move(definition));
        if (browsersccf->isUnSortedContainer())
            browsersccf->currentMove(added, index);
    } else {
        browsersccf->currentRenameItem(actualitem, code);
    }
    actualitem = code;
    actualbrowserccf = browsersccf->currentFindElement(code);
    E_Kod->setText(code);
    LoadBrowsersList();
}

void TUserBrowserConfigurationForm::E_NadpisExit()
{
    if (actualbrowserccf && !m_showing)
        TUserBrowserDefinition::SetCaption(actualbrowserccf, E_Nadpis->text());
}

void TUserBrowserConfigurationForm::M_SQLExit()
{
    if (!actualbrowserccf || m_showing)
        return;
    // Writes the text first, then adds parameters from the SQL and stores the parameter list in
    // the same definition, so the two stay together. On a loss of focus this runs even when the
    // text is unchanged.
    const QString sql = M_SQL->toPlainText();
    TUserBrowserDefinition::SetSQL(actualbrowserccf, sql);
    parameters->AddParametersFromSQL(sql);
    storeParameters();
    LoadParametersList();
}

void TUserBrowserConfigurationForm::CB_ReadOnlyClick()
{
    if (actualbrowserccf && !m_showing)
        TUserBrowserDefinition::SetReadOnly(actualbrowserccf, CB_ReadOnly->isChecked());
}

void TUserBrowserConfigurationForm::CB_CheckDBRightsClick()
{
    if (!actualbrowserccf || m_showing)
        return;
    // Anyone may turn the check on; turning it off needs an administrator. The tick is put back
    // before the exception, and since setChecked does not emit clicked, this handler is not
    // entered again.
    if (!CB_CheckDBRights->isChecked() && !TUserBrowserDefinition::UserIsAdministrator()) {
        CB_CheckDBRights->setChecked(true);
        throw Exception(_(QStringLiteral("Kontrolu databázových práv může u seznamu vypnout jen administrátor!")));
    }
    TUserBrowserDefinition::SetCheckDBRights(actualbrowserccf, CB_CheckDBRights->isChecked());
}

// ---------------------------------------------------------------- files

void TUserBrowserConfigurationForm::A_LoadExecute()
{
    TFileRequest request;
    request.kind = TFileDialogKind::Open;
    request.caption = _(QStringLiteral("Načíst uživatelské seznamy"));
    request.filter = _(QStringLiteral("Uživatelské seznamy (*.brw);;Všechny soubory (*.*)"));
    const QString initial = ccf ? ccf->currentGetStringDefault(kOpenInitialDir, QString()) : QString();
    if (!initial.isEmpty() && QDir(initial).exists())
        request.fileName = initial;
    request.owner = this;
    const QStringList files = DialogService().chooseFiles(request);
    if (files.isEmpty())
        return;
    if (ccf)
        ccf->currentSetString(kOpenInitialDir, QFileInfo(files.constFirst()).absolutePath(), true);
    // Every file is read and checked before anything changes.
    std::vector<std::pair<QString, TGContainerPtr>> loaded;
    for (const QString& file : files) {
        // The code is the file name without its last extension: "stock.main.brw" gives
        // "stock.main", which matches the name A_SaveExecute writes.
        const QString code = QFileInfo(file).completeBaseName();
        TUserBrowserDefinition::CheckCode(code);
        TGContainerPtr c = TGConfigurationContainer::Create();
        c->loadFromFile(file);
        TUserBrowserDefinition::CheckLoadedDefinitionRights(c.get(), QFileInfo(file).fileName());
        loaded.emplace_back(code, std::move(c));
    }
    for (auto& [code, content] : loaded) {
        // Declining the question skips this file alone. A code that differs from an existing one
        // only in case finds that definition, which keeps its spelling and takes the new content.
        TGConfigurationContainer* d = browsersccf->currentFindElement(code);
        if (d) {
            if (!QuestMsg(_(QStringLiteral("Seznam se zadaným kódem již existuje! Chcete jej nahradit?")), false))
                continue;
        } else {
            d = NeedChildContainer(browsersccf, code);
        }
        content->currentCopyTo(d, true);
        // The edits still show the old content of a replaced definition and would write it back
        // when left, so it is shown again.
        if (d == actualbrowserccf)
            ShowBrowser(actualitem);
    }
    LoadBrowsersList();
}

void TUserBrowserConfigurationForm::A_SaveExecute()
{
    if (!actualbrowserccf)
        throw Exception(_(QStringLiteral("Vyberte seznam, který chcete uložit!")));
    TFolderRequest request;
    request.caption = _(QStringLiteral("Uložit uživatelský seznam"));
    request.allowCreate = true;
    request.owner = this;
    const QString initial = ccf ? ccf->currentGetStringDefault(kSavingDestDir, QString()) : QString();
    if (!initial.isEmpty() && QDir(initial).exists())
        request.folder = initial;
    const QString folder = DialogService().chooseFolder(request);
    if (folder.isEmpty())
        return;
    if (ccf)
        ccf->currentSetString(kSavingDestDir, folder, true);
    // The name is built from the code, so loading the file gives the definition the same code
    // again. What is written is the state in the edited container, which OK may not have stored
    // yet.
    const QString file = QDir(folder).filePath(actualitem + kBrowserFileExtension);
    if (QFileInfo::exists(file)
        && !QuestMsg(Format(_(QStringLiteral("Soubor: \"%s\" již existuje.\r\nMá být tento soubor přepsán?")),
                         { QDir::toNativeSeparators(file) }),
            false))
        return;
    actualbrowserccf->saveToFile(file);
}

// ---------------------------------------------------------------- parameters

void TUserBrowserConfigurationForm::storeParameters()
{
    // Changes to parameters reach the definition only through this call, so the commands make it
    // before they refill the view.
    if (actualbrowserccf)
        parameters->SaveToCcf(actualbrowserccf);
}

int TUserBrowserConfigurationForm::selectedParameter() const
{
    const QTreeWidgetItem* item = LV_Parameters->currentItem();
    // The result -1 stands for no selection. The cast is needed because indexOfTopLevelItem takes
    // a pointer to non-const; the item is not changed.
    return item ? LV_Parameters->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) : -1;
}

void TUserBrowserConfigurationForm::selectParameter(int index)
{
    if (QTreeWidgetItem* item = LV_Parameters->topLevelItem(index))
        LV_Parameters->setCurrentItem(item);
}

void TUserBrowserConfigurationForm::A_NewParameterExecute()
{
    if (!actualbrowserccf)
        return;
    QString code = QStringLiteral("parametr");
    if (!Input(
            this, _(QStringLiteral("Uživatelské seznamy")), _(QStringLiteral("Zadejte kód nového parametru")), 0, code))
        return;
    // Trimmed first, so a code of blanks alone is refused too. AddParameter returns the index,
    // which opens the new parameter in the same dialog as a later edit.
    code = code.trimmed();
    if (code.isEmpty())
        throw Exception(_(QStringLiteral("Kód parametru musí být zadán!")));
    EditParameter(parameters->AddParameter(code));
}

void TUserBrowserConfigurationForm::EditParameter(int index)
{
    // A double click without a current row arrives as -1 and ends here. After a confirmed edit the
    // view is filled anew, so the row is selected again.
    if (index < 0 || index >= parameters->Count())
        return;
    if (!TUserBrowserParameterForm::Execute(
            this, TUserBrowserDefinition::GetCaption(actualbrowserccf), parameters->GetParameterItem(index)))
        return;
    storeParameters();
    LoadParametersList();
    selectParameter(index);
}

void TUserBrowserConfigurationForm::LV_ParametersDblClick()
{
    EditParameter(selectedParameter());
}

void TUserBrowserConfigurationForm::A_DeleteParameterExecute()
{
    const int index = selectedParameter();
    if (index < 0)
        return;
    if (!QuestMsg(Format(_(QStringLiteral("Opravdu chcete smazat parametr \"%s\"?")),
                      { parameters->GetParameterItem(index)->name }),
            false))
        return;
    parameters->RemoveParameter(index);
    storeParameters();
    LoadParametersList();
}

void TUserBrowserConfigurationForm::A_ParamUpExecute()
{
    // With no selection -1 goes to MoveParameterUp, which has to refuse it as well as the first
    // row. After a move from 3 the parameter stands at 2, and selecting that row lets the command
    // be repeated.
    const int index = selectedParameter();
    if (!parameters->MoveParameterUp(index))
        return;
    storeParameters();
    LoadParametersList();
    selectParameter(index - 1);
}

void TUserBrowserConfigurationForm::A_ParamDownExecute()
{
    const int index = selectedParameter();
    if (!parameters->MoveParameterDown(index))
        return;
    storeParameters();
    LoadParametersList();
    selectParameter(index + 1);
}

void TUserBrowserConfigurationForm::LV_AppParametersDblClick()
{
    const QTreeWidgetItem* item = LV_AppParameters->currentItem();
    // M_SQL is enabled only while a definition is current. The code in column 0 goes in at the
    // cursor and replaces selected text. The insertion alone does not store it; A_OKExecute
    // notices it by comparing the texts.
    if (!item || !M_SQL->isEnabled())
        return;
    M_SQL->insertPlainText(item->text(0));
}

// ---------------------------------------------------------------- closing

void TUserBrowserConfigurationForm::A_OKExecute()
{
    // The edit that has the focus keeps its text until it is left.
    E_KodExit();
    E_NadpisExit();
    // The comparison avoids going through unchanged SQL for parameters again.
    if (actualbrowserccf && M_SQL->toPlainText() != TUserBrowserDefinition::GetSQL(actualbrowserccf))
        M_SQLExit();
    // Checked after the pending edits are in, so that the final state counts, and before done, so
    // that an exception leaves the dialog open with its edits kept.
    TUserBrowserDefinition::CheckDefinitionsRights(originalbrowsersccf.get(), browsersccf);
    done(mrOk);
}

void TUserBrowserConfigurationForm::A_CancelExecute()
{
    // The edited container is not restored here; Execute returns without storing it. The folders
    // remembered in ccf stay changed.
    done(mrCancel);
}
