/*
 * Gives a settings form a bar for choosing, creating, copying, renaming, deleting, loading and
 * saving named variants of its settings. The containerManager holds the variants and knows the
 * current one; LoadSettingFromCcf and StoreSettingToCcf carry values between a variant and the
 * form. CreateCustom has to follow the constructor, because the manager does not exist before it.
 * Actions that change the set of variants end in RefreshList, which fills the combo box again and
 * loads the current variant. Edits live in the controls until StoreCurrentSetting is called, so
 * switching, adding or renaming stores them first.
 */
#include "F_Settings_Abstract.h"

#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/ui/GMessags.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

// Pairs of caption and mask separated by '|'; the second pair lists every file.
const QString TForm_Settings_Abstract::SettingFileFilter
    = QStringLiteral("Soubory nastavení (*.stx)|*.stx|Všechny soubory (*.*)|*.*");

TForm_Settings_Abstract::TForm_Settings_Abstract(QWidget* AOwner)
    : TAbstractForm(AOwner)
{
    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("P_Setting"));
    auto* row = new QHBoxLayout(m_bar);
    row->setContentsMargins(0, 0, 0, 0);
    L_Setting = new QLabel(QStringLiteral("Nastavení"), m_bar);
    L_Setting->setObjectName(QStringLiteral("L_Setting"));
    row->addWidget(L_Setting);
    CB_Setting = new QComboBox(m_bar);
    CB_Setting->setObjectName(QStringLiteral("CB_Setting"));
    CB_Setting->setEditable(false);
    CB_Setting->setMaxVisibleItems(15);
    CB_Setting->setMinimumWidth(200);
    row->addWidget(CB_Setting, 1);
    connect(CB_Setting, &QComboBox::currentIndexChanged, this, &TForm_Settings_Abstract::CB_SettingChange);

    // One row per action of the bar. The action field points to the member that receives the new
    // QAction, so the loop below can create the action, its shortcut and its button in the same
    // way for each row.
    struct Spec {
        QAction** action;
        const char* name;
        QString caption;
        QKeySequence shortcut;
        QString hint;
        void (TForm_Settings_Abstract::*execute)();
    };
    const Spec specs[] = {
        { &A_New_Setting, "A_New_Setting", QStringLiteral("&Nové"), QKeySequence(Qt::ALT | Qt::Key_N),
            QStringLiteral("Vytvořit nové nastavení"), &TForm_Settings_Abstract::A_New_SettingExecute },
        { &A_NewFromCopy_Setting, "A_NewFromCopy_Setting", QStringLiteral("Nové z &kopie"),
            QKeySequence(Qt::ALT | Qt::Key_K), QStringLiteral("Vytvořit nové nastavení z kopie aktuálního"),
            &TForm_Settings_Abstract::A_NewFromCopy_SettingExecute },
        { &A_Rename_Setting, "A_Rename_Setting", QStringLiteral("Přej&menovat"), QKeySequence(Qt::ALT | Qt::Key_M),
            QStringLiteral("Přejmenovat nastavení"), &TForm_Settings_Abstract::A_Rename_SettingExecute },
        { &A_Del_Setting, "A_Del_Setting", QStringLiteral("&Zrušit"), QKeySequence(),
            QStringLiteral("Vymazat nastavení"), &TForm_Settings_Abstract::A_Del_SettingExecute },
        { &A_LoadSetting, "A_LoadSetting", QStringLiteral("Načíst ze souboru"), QKeySequence(),
            QStringLiteral("Načíst nové nastavení ze souboru a přidat jej do seznamu"),
            &TForm_Settings_Abstract::A_LoadSettingExecute },
        { &A_SaveSetting, "A_SaveSetting", QStringLiteral("Uložit do souboru"), QKeySequence(),
            QStringLiteral("Uložit aktuální nastavení do souboru"), &TForm_Settings_Abstract::A_SaveSettingExecute },
    };
    for (const Spec& s : specs) {
        auto* a = new QAction(s.caption, this);
        a->setObjectName(QLatin1String(s.name));
        a->setShortcut(s.shortcut);
        a->setShortcutContext(Qt::WindowShortcut);
        a->setToolTip(s.hint);
        a->setStatusTip(s.hint);
        addAction(a);
        // Copied out of the row because specs ends with the constructor, while the lambda runs on
        // later clicks. Going through guarded gives every action of the bar the same error
        // handling.
        const auto execute = s.execute;
        connect(a, &QAction::triggered, this, [this, execute] { guarded(execute); });
        auto* button = new QToolButton(m_bar);
        button->setDefaultAction(a);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        row->addWidget(button);
        *s.action = a;
    }
}

TForm_Settings_Abstract::~TForm_Settings_Abstract() = default;

// The order matters: the default values are filled before the manager receives them, and
// AfterCreate runs before RefreshList loads the first variant into the form. defaultValuesCcf is
// kept as a member while the manager is handed just a plain pointer to it.
void TForm_Settings_Abstract::CreateCustom(TGConfigurationContainer* _mainCcf, const QString& _defaultContainerName)
{
    mainCcf = _mainCcf;
    defaultContainerName = _defaultContainerName;
    defaultValuesCcf = TGConfigurationContainer::Create();
    FillDefaultValues(defaultValuesCcf.get());
    containerManager = std::make_unique<TContainerManager>(mainCcf, defaultContainerName, defaultValuesCcf.get());
    AfterCreate();
    RefreshList();
}

QString TForm_Settings_Abstract::currentSettingName() const
{
    return containerManager ? containerManager->currentContainerName() : QString();
}

// Null before CreateCustom has run; StoreCurrentSetting relies on this check and then does
// nothing.
TGConfigurationContainer* TForm_Settings_Abstract::currentSettingCcf() const
{
    return containerManager ? containerManager->currentContainerCcf() : nullptr;
}

void TForm_Settings_Abstract::StoreCurrentSetting()
{
    if (TGConfigurationContainer* current = currentSettingCcf())
        StoreSettingToCcf(current);
}

// Needs containerManager, so it may be called only after CreateCustom. It never stores the
// controls: by now the current variant may be a different one from the variant they were filled
// from, and storing would overwrite it.
void TForm_Settings_Abstract::RefreshList()
{
    QStringList names;
    containerManager->GetContainerList(names);
    // Clearing, filling and selecting all emit currentIndexChanged. The flag keeps
    // CB_SettingChange from reacting and storing the controls in the middle of the refresh.
    m_refreshing = true;
    CB_Setting->clear();
    CB_Setting->addItems(names);
    m_refreshing = false;
    if (!names.isEmpty()) {
        // MatchFixedString compares whole names without regard to letter case. If the current name
        // is not in the list, the first item is taken, and SetCurrentContainer below brings the
        // manager in line with what the combo box shows.
        const int found = CB_Setting->findText(currentSettingName(), Qt::MatchFixedString);
        m_refreshing = true;
        CB_Setting->setCurrentIndex(found >= 0 ? found : 0);
        m_refreshing = false;
        LoadSettingFromCcf(containerManager->SetCurrentContainer(CB_Setting->currentText()));
    }
    // With no variant left there is nothing to copy, rename, delete or save, so only creating and
    // loading from a file stay enabled.
    const bool any = containerManager->containerCount() > 0;
    for (QAction* a : { A_NewFromCopy_Setting, A_Rename_Setting, A_Del_Setting, A_SaveSetting })
        a->setEnabled(any);
}

void TForm_Settings_Abstract::CB_SettingChange(int index)
{
    // Index -1 means that nothing is selected, as after clearing the combo box.
    if (m_refreshing || index < 0)
        return;
    try {
        // Has to precede SetCurrentContainer, because it writes into whichever variant the manager
        // holds as current; the other way round, the edits would land in the newly chosen one.
        StoreCurrentSetting();
        LoadSettingFromCcf(containerManager->SetCurrentContainer(CB_Setting->itemText(index)));
    } catch (const Exception& e) {
        ShowExceptionMessage(e);
    }
}

// Shows an Exception thrown by the action instead of letting it escape into Qt's event handling.
// The rest of that action is skipped, including its RefreshList.
void TForm_Settings_Abstract::guarded(void (TForm_Settings_Abstract::*action)())
{
    try {
        (this->*action)();
    } catch (const Exception& e) {
        ShowExceptionMessage(e);
    }
}

bool TForm_Settings_Abstract::askName(
    const QString& title, const QString& prompt, int maxChars, const QString& preset, QString& name)
{
    // Repeats until the name is neither empty nor taken, or the user cancels, which returns false.
    // The preset is put back on each round, so a refused entry is not offered again.
    while (true) {
        name = preset;
        if (!Input(ApplicationMainForm(), title, prompt, maxChars, name))
            return false;
        if (name.isEmpty())
            ErrorMsg(QStringLiteral("Název nastavení musí být zadán!"));
        else if (containerManager->ContainerNameExists(name))
            ErrorMsg(QStringLiteral("Nastavení s takovým názvem již existuje!"));
        else
            return true;
    }
}

void TForm_Settings_Abstract::A_New_SettingExecute()
{
    // Done before the name is asked for, so the edits are in the current variant even when the
    // user then cancels.
    StoreCurrentSetting();
    QString name;
    if (!askName(QStringLiteral("Nové nastavení"), QStringLiteral("Název nového nastavení : "), 60,
            QStringLiteral("Nové nastavení"), name))
        return;
    containerManager->CreateContainer(name, true);
    RefreshList();
}

void TForm_Settings_Abstract::A_NewFromCopy_SettingExecute()
{
    StoreCurrentSetting();
    QString name;
    if (!askName(QStringLiteral("Nové nastavení z kopie"), QStringLiteral("Název nového nastavení : "), 60,
            currentSettingName(), name))
        return;
    // The copy is made from the stored variant and not from the controls, so without the store
    // above it would lack the latest edits.
    containerManager->CreateContainerFromCopy(currentSettingName(), name, true);
    RefreshList();
}

void TForm_Settings_Abstract::A_Rename_SettingExecute()
{
    StoreCurrentSetting();
    QString name;
    if (!askName(QStringLiteral("Změna názvu nastavení"), QStringLiteral("Nový název nastavení :"), 30,
            currentSettingName(), name))
        return;
    containerManager->RenameCurrentContainer(name);
    RefreshList();
}

void TForm_Settings_Abstract::A_Del_SettingExecute()
{
    // The controls are not stored first, since their variant is about to go; RefreshList then
    // loads the one that becomes current.
    if (!QuestMsg(QStringLiteral("Vymazat nastavení ") + currentSettingName() + QStringLiteral("?"), true))
        return;
    containerManager->DeleteCurrentContainer();
    RefreshList();
}

// Callers treat an empty result as a cancelled choice.
QString TForm_Settings_Abstract::chooseSettingFile(
    TFileDialogKind kind, const QString& caption, const QString& proposed)
{
    TFileRequest request;
    request.kind = kind;
    request.caption = caption;
    request.fileName = proposed;
    request.filter = SettingFileFilter;
    request.defaultExtension = QStringLiteral("stx");
    request.owner = this;
    return DialogService().chooseFile(request);
}

void TForm_Settings_Abstract::A_LoadSettingExecute()
{
    const QString fileName = chooseSettingFile(TFileDialogKind::Open, QStringLiteral("Cesta k souboru nastavení"));
    if (fileName.isEmpty())
        return;
    if (!QFileInfo::exists(fileName)) {
        ErrorMsg(Format(QStringLiteral("Soubor \"%s\" neexistuje!"), { fileName }));
        return;
    }
    QString proposed = QFileInfo(fileName).fileName();
    const qsizetype dot = proposed.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        proposed.remove(proposed.mid(dot));
    // The edits of the variant shown would be lost when the loaded one is shown.
    StoreCurrentSetting();
    QString name;
    if (!askName(QStringLiteral("Načtení nového nastavení"), QStringLiteral("Název nového nastavení : "), 60, proposed,
            name))
        return;
    containerManager->LoadContainerFromFile(fileName, name, true);
    RefreshList();
}

void TForm_Settings_Abstract::A_SaveSettingExecute()
{
    QString fileName = chooseSettingFile(
        TFileDialogKind::Save, QStringLiteral("Cesta pro uložení souboru nastavení"), currentSettingName());
    if (fileName.isEmpty())
        return;
    // Adds the extension only to a name without one: "zima" becomes "zima.stx", while "zima.txt"
    // and "zima." stay as typed. It comes before the overwrite question so that the question
    // concerns the file really written.
    if (QFileInfo(fileName).suffix().isEmpty() && !fileName.endsWith(QLatin1Char('.')))
        fileName += QStringLiteral(".stx");
    if (QFileInfo::exists(fileName)
        && !QuestMsg(
            Format(QStringLiteral("Soubor \"%s\" již existuje. Přejete si jej přepsat?"), { fileName }), false))
        return;
    containerManager->SaveCurrentContainerToFile(fileName);
}
