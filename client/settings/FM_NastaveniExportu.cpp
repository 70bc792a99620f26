/*
 * Edits a set of named export definitions in a working copy, exportyCCF, so that nothing reaches
 * the caller's container before StoreSettings. LoadSettings fills the copy, NaplnSeznamDefinic
 * rebuilds the combo box from it, and ZobrazDefinici puts one definition into the widgets.
 * UlozDefinici goes the other way, and lastLoadedExpSettingName tells which definition the widgets
 * belong to. Edits that are to survive a change of the shown definition need UlozDefinici first,
 * because neither NaplnSeznamDefinic nor ZobrazDefinici saves them.
 */
#include "FM_NastaveniExportu.h"

#include "F_DefiniceFormatuExportu.h"
#include "FolderChooser.h"

#include "database/DBSecurity.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString LineEnd = QStringLiteral("\r\n");

QCheckBox* newCheck(QWidget* parent, const char* name, const QString& caption)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

// The caption and tool tip are taken from the action once, at creation; a later change of the
// action's text, hint or enabled state does not reach the button.
QPushButton* buttonFor(QWidget* parent, QAction* a)
{
    auto* b = new QPushButton(a->text(), parent);
    b->setToolTip(a->toolTip());
    QObject::connect(b, &QPushButton::clicked, a, &QAction::trigger);
    return b;
}

QAction* newAction(QObject* parent, const char* name, const QString& caption, const QString& hint = {})
{
    auto* a = new QAction(caption, parent);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(hint);
    return a;
}

} // namespace

TNastaveniExportuFrame::TNastaveniExportuFrame(QWidget* owner, TADOConnection* connection)
    : QFrame(owner)
    , exportyCCF(TGConfigurationContainer::Create())
{
    setObjectName(QStringLiteral("NastaveniExportuFrame"));
    auto* layout = new QVBoxLayout(this);

    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("Název"), this));
    CB_Export = new QComboBox(this);
    CB_Export->setObjectName(QStringLiteral("CB_Export"));
    head->addWidget(CB_Export, 1);
    A_Vytvorit = newAction(
        this, "A_Vytvorit", QStringLiteral("Vytvořit"), QStringLiteral("Vytvoří nové nastavení exportu pod názvem"));
    A_Odstranit = newAction(
        this, "A_Odstranit", QStringLiteral("Odstranit"), QStringLiteral("Odstraní akt. nastavení exportu"));
    A_UlozitDoSouboru = newAction(this, "A_UlozitDoSouboru", QStringLiteral("Uložit"),
        QStringLiteral("Uložit nastavení aktuálního exportu do souboru"));
    A_NacistZeSouboru
        = newAction(this, "A_NacistZeSouboru", QStringLiteral("Načíst"), QStringLiteral("Načíst nastavení ze souboru"));
    for (QAction* a : { A_Vytvorit, A_Odstranit, A_UlozitDoSouboru, A_NacistZeSouboru })
        head->addWidget(buttonFor(this, a));
    layout->addLayout(head);

    L_Nadpis = new QLabel(QStringLiteral("Nastavení aktuálního exportu:"), this);
    L_Nadpis->setStyleSheet(QStringLiteral("color: navy; font-weight: bold;"));
    layout->addWidget(L_Nadpis);

    auto* g = new QGridLayout;
    int row = 0;
    g->addWidget(new QLabel(QStringLiteral("Cílový soubor"), this), row, 0);
    E_Export_CilovySoubor = new QLineEdit(this);
    E_Export_CilovySoubor->setObjectName(QStringLiteral("E_Export_CilovySoubor"));
    g->addWidget(E_Export_CilovySoubor, row++, 1, 1, 2);
    CB_Export_AppendRecords
        = newCheck(this, "CB_Export_AppendRecords", QStringLiteral("Přidávat záznamy do již existujícího souboru"));
    g->addWidget(CB_Export_AppendRecords, row++, 0, 1, 3);
    CB_Export_AllowExportInOpenPeriod
        = newCheck(this, "CB_Export_AllowExportInOpenPeriod", QStringLiteral("Povolit export v neuzavřeném období"));
    g->addWidget(CB_Export_AllowExportInOpenPeriod, row++, 0, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Definice formátu"), this), row, 0);
    A_Editovat = newAction(this, "A_Editovat", QStringLiteral("Editovat"));
    g->addWidget(buttonFor(this, A_Editovat), row++, 2);
    M_Export_Format = new QPlainTextEdit(this);
    M_Export_Format->setObjectName(QStringLiteral("M_Export_Format"));
    M_Export_Format->setReadOnly(true);
    M_Export_Format->setLineWrapMode(QPlainTextEdit::NoWrap);
    M_Export_Format->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    M_Export_Format->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    g->addWidget(M_Export_Format, row++, 0, 1, 3);
    CB_Exp_ZamJineFirmy = newCheck(this, "CB_Exp_ZamJineFirmy", QStringLiteral("Exportovat i zaměstnance jiné firmy"));
    g->addWidget(CB_Exp_ZamJineFirmy, row++, 0, 1, 3);
    CB_Exp_JenZvoleneRozdeleni = newCheck(
        this, "CB_Exp_JenZvoleneRozdeleni", QStringLiteral("Exportovat jen zaměstnance podle zvoleného rozdělení"));
    g->addWidget(CB_Exp_JenZvoleneRozdeleni, row++, 0, 1, 3);
    L_Exp_TypRozdeleni = new QLabel(QStringLiteral("Typ rozdělení"), this);
    L_Exp_TypRozdeleni->setObjectName(QStringLiteral("L_Exp_TypRozdeleni"));
    DBLCB_Exp_TypRozdeleni = new TDBLookupComboBox(this);
    DBLCB_Exp_TypRozdeleni->setObjectName(QStringLiteral("DBLCB_Exp_TypRozdeleni"));
    g->addWidget(L_Exp_TypRozdeleni, row, 0);
    g->addWidget(DBLCB_Exp_TypRozdeleni, row++, 1, 1, 2);
    CB_Exp_VolbaRozdeleniPredExportem
        = newCheck(this, "CB_Exp_VolbaRozdeleniPredExportem", QStringLiteral("Volba rozdělení před exportem"));
    g->addWidget(CB_Exp_VolbaRozdeleniPredExportem, row++, 1, 1, 2);
    L_Exp_KodyRozdeleni = new QLabel(QStringLiteral("Seznam kódů rozdělení"), this);
    L_Exp_KodyRozdeleni->setObjectName(QStringLiteral("L_Exp_KodyRozdeleni"));
    E_Exp_KodyRozdeleni = new QLineEdit(this);
    E_Exp_KodyRozdeleni->setObjectName(QStringLiteral("E_Exp_KodyRozdeleni"));
    g->addWidget(L_Exp_KodyRozdeleni, row, 0);
    g->addWidget(E_Exp_KodyRozdeleni, row++, 1, 1, 2);
    RG_PlatnostPP = new QGroupBox(QStringLiteral("  Platnost pracovních poměrů  "), this);
    RG_PlatnostPP->setObjectName(QStringLiteral("RG_PlatnostPP"));
    PlatnostPP = new QButtonGroup(RG_PlatnostPP);
    auto* radios = new QHBoxLayout(RG_PlatnostPP);
    // The ids 0, 1 and 2 follow the order of the captions and are what UlozDefinici stores as
    // "PlatnostPP". Reordering the captions would change the meaning of stored definitions; a
    // fourth one would also need the range check in setPlatnostPP widened.
    int id = 0;
    for (const QString& caption :
        { QStringLiteral("Aktivní"), QStringLiteral("Ukončené"), QStringLiteral("Všechny") }) {
        auto* r = new QRadioButton(caption, RG_PlatnostPP);
        PlatnostPP->addButton(r, id++);
        radios->addWidget(r);
    }
    g->addWidget(RG_PlatnostPP, row++, 0, 1, 3);
    layout->addLayout(g);
    layout->addStretch(1);

    if (connection && connection->Connected()) {
        Q_TypRozdeleni = std::make_unique<TADOQuery>();
        Q_TypRozdeleni->setConnection(connection);
        Q_TypRozdeleni->SQL().setText(QStringLiteral("select kod,popis from typRozdeleni order by popis"));
        Q_TypRozdeleni->Open();
        DS_TypRozdeleni = std::make_unique<TDataSource>(Q_TypRozdeleni.get());
        DBLCB_Exp_TypRozdeleni->setListSource(DS_TypRozdeleni.get());
    }
    DBLCB_Exp_TypRozdeleni->setKeyField(QStringLiteral("kod"));
    DBLCB_Exp_TypRozdeleni->setListField(QStringLiteral("popis;kod"));
    DBLCB_Exp_TypRozdeleni->setDropDownRows(15);

    connect(A_Vytvorit, &QAction::triggered, this, &TNastaveniExportuFrame::A_VytvoritExecute);
    connect(A_Odstranit, &QAction::triggered, this, &TNastaveniExportuFrame::A_OdstranitExecute);
    connect(A_UlozitDoSouboru, &QAction::triggered, this, &TNastaveniExportuFrame::A_UlozitDoSouboruExecute);
    connect(A_NacistZeSouboru, &QAction::triggered, this, &TNastaveniExportuFrame::A_NacistZeSouboruExecute);
    connect(A_Editovat, &QAction::triggered, this, &TNastaveniExportuFrame::A_EditovatExecute);
    // QComboBox::activated and QCheckBox::clicked report user actions, not setCurrentIndex or
    // setChecked. Filling the widgets from code thus starts no save through CB_ExportChange, but
    // it also leaves the enabled states alone, so ZobrazDefinici calls NastavPovoleni itself.
    connect(CB_Export, &QComboBox::activated, this, &TNastaveniExportuFrame::CB_ExportChange);
    connect(CB_Exp_JenZvoleneRozdeleni, &QCheckBox::clicked, this, &TNastaveniExportuFrame::NastavPovoleni);
    connect(CB_Exp_VolbaRozdeleniPredExportem, &QCheckBox::clicked, this, &TNastaveniExportuFrame::NastavPovoleni);
    ZobrazDefinici(QString());
}

TNastaveniExportuFrame::~TNastaveniExportuFrame()
{
    // The lookup combo box is a child widget, destroyed by the base class after the members.
    // Detaching it here keeps it from pointing to a data source that is already gone by then.
    DBLCB_Exp_TypRozdeleni->setListSource(nullptr);
    if (Q_TypRozdeleni)
        Q_TypRozdeleni->Close();
}

// Replaces the working copy; edits still in the widgets are dropped, because the list is rebuilt
// without a call of UlozDefinici. A null exporty gives an empty list.
void TNastaveniExportuFrame::LoadSettings(const TGConfigurationContainer* exporty)
{
    exportyCCF->currentClear();
    if (exporty)
        exporty->currentCopyTo(exportyCCF.get(), true);
    NaplnSeznamDefinic(QString());
}

void TNastaveniExportuFrame::StoreSettings(TGConfigurationContainer* exporty)
{
    UlozDefinici(lastLoadedExpSettingName);
    exportyCCF->currentCopyTo(exporty, true);
}

// Shows preferredName if the list has it, else the first definition, else none. With the
// definitions "A" and "B", "B" gives index 1, while "C" or an empty name gives index 0; an empty
// container leaves -1. The widgets are overwritten here, so edits worth keeping must be saved
// beforehand.
void TNastaveniExportuFrame::NaplnSeznamDefinic(const QString& preferredName)
{
    TWaitCursor wait;
    const QSignalBlocker block(CB_Export);
    CB_Export->clear();
    for (qint32 i = 0; i < exportyCCF->currentCount(); ++i)
        CB_Export->addItem(exportyCCF->currentNames(i));
    int index = preferredName.isEmpty() ? -1 : CB_Export->findText(preferredName, Qt::MatchExactly);
    if (index < 0 && CB_Export->count() > 0)
        index = 0;
    CB_Export->setCurrentIndex(index);
    ZobrazDefinici(index >= 0 ? CB_Export->itemText(index) : QString());
}

int TNastaveniExportuFrame::platnostPP() const
{
    return std::max(0, PlatnostPP->checkedId());
}

void TNastaveniExportuFrame::setPlatnostPP(int index)
{
    // A stored index outside 0 to 2 falls back to the first choice: 5 or -1 checks button 0. The
    // next UlozDefinici then stores 0 in its place.
    if (QAbstractButton* b = PlatnostPP->button(index >= 0 && index <= 2 ? index : 0))
        b->setChecked(true);
}

QStringList TNastaveniExportuFrame::formatLines() const
{
    const QString text = M_Export_Format->toPlainText();
    // Splitting an empty string would give a list with one empty line, which UlozDefinici would
    // store as a lone line end. An empty text must stay an empty list.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// Fills the widgets from the named definition and records the name for the next UlozDefinici. The
// name is recorded even when no such definition exists; saving under it would then create the
// definition.
void TNastaveniExportuFrame::ZobrazDefinici(const QString& name)
{
    lastLoadedExpSettingName = name;
    const TGConfigurationContainer* d = name.isEmpty() ? nullptr : ChildContainer(exportyCCF.get(), name);
    if (!d) {
        E_Export_CilovySoubor->clear();
        M_Export_Format->clear();
        E_Exp_KodyRozdeleni->clear();
        for (QCheckBox* c : { CB_Export_AppendRecords, CB_Export_AllowExportInOpenPeriod, CB_Exp_ZamJineFirmy,
                 CB_Exp_JenZvoleneRozdeleni })
            c->setChecked(false);
        // The fallback type 7 also stands in the reading below and in UlozDefinici. The places
        // have to agree, or a definition without a stored type would change by being shown and
        // saved.
        DBLCB_Exp_TypRozdeleni->setKeyValue(7);
        setPlatnostPP(0);
        NastavPovoleni();
        return;
    }
    auto boolean = [&](const char* item) { return d->currentGetBooleanDefault(QLatin1String(item), false); };
    E_Export_CilovySoubor->setText(d->currentGetStringDefault(QStringLiteral("DestFile"), QString()));
    CB_Export_AppendRecords->setChecked(boolean("AppendToDestFile"));
    CB_Export_AllowExportInOpenPeriod->setChecked(boolean("AllowExportInOpenPeriod"));
    QString format = d->currentGetStringDefault(QStringLiteral("Format"), QString());
    // Only the last line end is taken off: "a\r\nb\r\n" becomes "a\r\nb" and then "a\nb" in the
    // widget, which UlozDefinici turns back into the stored form. If it stayed, each showing and
    // saving would add an empty line at the end.
    if (format.endsWith(LineEnd))
        format.chop(LineEnd.size());
    M_Export_Format->setPlainText(format.replace(LineEnd, QStringLiteral("\n")));
    CB_Exp_ZamJineFirmy->setChecked(boolean("ZamestnanciJineFirmy"));
    CB_Exp_JenZvoleneRozdeleni->setChecked(boolean("JenZvoleneRozdeleni"));
    DBLCB_Exp_TypRozdeleni->setKeyValue(d->currentGetIntegerDefault(QStringLiteral("TypRozdeleni"), 7));
    CB_Exp_VolbaRozdeleniPredExportem->setChecked(boolean("VolbaRozdeleniPredExportem"));
    E_Exp_KodyRozdeleni->setText(d->currentGetStringDefault(QStringLiteral("KodyRozdeleni"), QString()));
    setPlatnostPP(d->currentGetIntegerDefault(QStringLiteral("PlatnostPP"), 0));
    NastavPovoleni();
}

// Writes the widgets into the named definition of the working copy, creating it if absent; an
// empty name means that no definition is shown. Each item has the same default as in
// ZobrazDefinici, so both methods must be changed together. Disabled widgets are written too, so
// their values outlast a change of the check boxes.
void TNastaveniExportuFrame::UlozDefinici(const QString& name)
{
    if (name.isEmpty())
        return;
    TGConfigurationContainer* d = NeedChildContainer(exportyCCF.get(), name);
    auto boolean = [&](const char* item, QCheckBox* c) {
        d->currentSetBooleanDefault(QLatin1String(item), c->isChecked(), false);
    };
    d->currentSetStringDefault(QStringLiteral("DestFile"), E_Export_CilovySoubor->text(), QString());
    boolean("AppendToDestFile", CB_Export_AppendRecords);
    boolean("AllowExportInOpenPeriod", CB_Export_AllowExportInOpenPeriod);
    QString format;
    for (const QString& line : formatLines())
        format += line + LineEnd;
    d->currentSetStringDefault(QStringLiteral("Format"), format, QString());
    boolean("ZamestnanciJineFirmy", CB_Exp_ZamJineFirmy);
    boolean("JenZvoleneRozdeleni", CB_Exp_JenZvoleneRozdeleni);
    const QVariant type = DBLCB_Exp_TypRozdeleni->KeyValue();
    bool numeric = false;
    // A null key gives 7, and so does a key that does not convert to an integer; a key of "12" is
    // stored as 12.
    const int typRozdeleni = type.isNull() ? 7 : type.toInt(&numeric);
    d->currentSetIntegerDefault(QStringLiteral("TypRozdeleni"), type.isNull() || !numeric ? 7 : typRozdeleni, 7);
    boolean("VolbaRozdeleniPredExportem", CB_Exp_VolbaRozdeleniPredExportem);
    d->currentSetStringDefault(QStringLiteral("KodyRozdeleni"), E_Exp_KodyRozdeleni->text(), QString());
    d->currentSetIntegerDefault(QStringLiteral("PlatnostPP"), platnostPP(), 0);
}

// Works on two levels: without CB_Exp_JenZvoleneRozdeleni everything below it is disabled; with
// it, the list of codes is open only while CB_Exp_VolbaRozdeleniPredExportem is unchecked. Only
// the enabled state changes, no value is cleared.
void TNastaveniExportuFrame::NastavPovoleni()
{
    const bool jen = CB_Exp_JenZvoleneRozdeleni->isChecked();
    L_Exp_TypRozdeleni->setEnabled(jen);
    DBLCB_Exp_TypRozdeleni->setEnabled(jen);
    CB_Exp_VolbaRozdeleniPredExportem->setEnabled(jen);
    const bool kody = jen && !CB_Exp_VolbaRozdeleniPredExportem->isChecked();
    L_Exp_KodyRozdeleni->setEnabled(kody);
    E_Exp_KodyRozdeleni->setEnabled(kody);
}

void TNastaveniExportuFrame::A_VytvoritExecute()
{
    QString name;
    for (;;) {
        if (!Input(this, QStringLiteral("Vytvořit nové nastavení exportu"), QStringLiteral("Název nastavení exportu"),
                40, name))
            return;
        if (name.isEmpty())
            ErrorMsg(QStringLiteral("Název nastavení musí být zadán!"));
        else if (exportyCCF->currentFindElement(name))
            ErrorMsg(QStringLiteral("Nastavení exportu s takovým názvem již existuje!"));
        else
            break;
    }
    TWaitCursor wait;
    UlozDefinici(lastLoadedExpSettingName);
    NeedChildContainer(exportyCCF.get(), name);
    NaplnSeznamDefinic(name);
}

void TNastaveniExportuFrame::A_OdstranitExecute()
{
    const QString name = CB_Export->currentText();
    if (name.isEmpty() || !exportyCCF->currentFindElement(name))
        return;
    if (!QuestMsg(QStringLiteral("Opravdu si přejete odstranit nastavení exportu s názvem: \"%1\"?").arg(name), false))
        return;
    exportyCCF->currentDeleteItem(name);
    // The name of a deleted definition must not stay behind: UlozDefinici creates what it does not
    // find, so a save under it would bring the definition back.
    if (lastLoadedExpSettingName == name)
        lastLoadedExpSettingName.clear();
    NaplnSeznamDefinic(QString());
}

void TNastaveniExportuFrame::A_UlozitDoSouboruExecute()
{
    const QString name = CB_Export->currentText();
    if (name.isEmpty())
        throw Exception(QStringLiteral("Nastavení exportu musí být uloženo pod názvem!"));
    UlozDefinici(name);
    QString folder;
    if (!SelectFolder(this, QStringLiteral("Uložit nastavení aktuálního exportu do souboru"), folder))
        return;
    TGConfigurationContainer* d = NeedChildContainer(exportyCCF.get(), name);
    // Marks the definition as an export setting, which A_NacistZeSouboruExecute demands of a file.
    // The marker goes into the working copy, so it stays with the definition after the file is
    // written.
    d->currentSetBoolean(QStringLiteral("ExpDoMezd"), true, true);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    d->saveToFile(folder + name + QStringLiteral(".nex"));
}

void TNastaveniExportuFrame::A_NacistZeSouboruExecute()
{
    TFileRequest request;
    request.kind = TFileDialogKind::Open;
    request.filter = QStringLiteral("Nastavení exportu (*.nex)");
    request.defaultExtension = QStringLiteral("nex");
    request.owner = this;
    const QString fileName = DialogService().chooseFile(request);
    if (fileName.isEmpty())
        return;
    if (!QFileInfo(fileName).isFile())
        throw EFOpenError(QStringLiteral("Soubor \"%1\" neexistuje!").arg(fileName));
    // The file is read into a container of its own and checked for the marker before the working
    // copy is touched, so a file that fails to load or is no export setting changes nothing.
    TGContainerPtr loaded = TGConfigurationContainer::Create();
    loaded->loadFromFile(fileName);
    if (!loaded->currentGetBooleanDefault(QStringLiteral("ExpDoMezd"), false))
        throw Exception(QStringLiteral("Chybný formát souboru! Načtený soubor není nastavením exportu!"));
    // The file name becomes the definition's name. completeBaseName cuts only the last suffix, so
    // "Mzdy.A.nex" gives "Mzdy.A", the name from which saving built the file name.
    const QString name = QFileInfo(fileName).completeBaseName();
    if (exportyCCF->currentFindElement(name)
        && !QuestMsg(QStringLiteral("Nastavení exportu s názvem: \"%1\" již existuje.\nPřejete si stávající "
                                    "nastavení přepsat?")
                         .arg(name),
            false))
        return;
    // The edits of the definition shown so far would be lost unseen.
    UlozDefinici(lastLoadedExpSettingName);
    // The deletion has to follow the save: if the shown definition is the one being replaced, its
    // edits go with it, whereas a save after the replacement would write the old widget values
    // over the loaded ones.
    exportyCCF->currentDeleteItem(name);
    exportyCCF->currentAddItem(name, std::move(loaded));
    NaplnSeznamDefinic(name);
}

void TNastaveniExportuFrame::A_EditovatExecute()
{
    TGConfigurationContainer* state = formatEditorState;
    if (!state)
        if (TAbstractDataModule* m = MainDataModule(); m && m->security && m->security->userSettingCCF)
            state = NeedChildContainer(m->security->userSettingCCF, QStringLiteral("ExpFormatDef_Editor"));
    // The last resort, when neither formatEditorState nor the user's settings are at hand. It is
    // declared before the form so that it outlives the form that works with it; state kept there
    // is lost on return.
    TGContainerPtr own;
    if (!state) {
        own = TGConfigurationContainer::Create();
        state = own.get();
    }
    TForm_DefiniceFormatuExportu form(this, state);
    form.setLines(formatLines());
    // An accepted edit changes only the text widget; the working copy gets it with the next
    // UlozDefinici.
    if (form.ShowModal())
        M_Export_Format->setPlainText(form.lines().join(QLatin1Char('\n')));
}

void TNastaveniExportuFrame::CB_ExportChange()
{
    // The combo box already shows the new choice, so the edits are saved under the remembered
    // name, not under currentText; the display afterwards moves the remembered name on.
    UlozDefinici(lastLoadedExpSettingName);
    ZobrazDefinici(CB_Export->currentText());
}
