// The browser's drop-down menus (named filters, column layouts, reports),
// its exports and the exchange of its rows with XML and text files.
#include "frame/ABrowser.h"

#include "database/DBInteraction.h"
#include "database/DBSecurity.h"
#include "database/DBStructure.h"
#include "database/DBSysConsts.h"
#include "database/DBUtils.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "frame/DBGridColorsForm.h"
#include "frame/DbGrColS.h"
#include "frame/DbGrFilterS.h"
#include "frame/DbGrRowS.h"
#include "frame/DbGrUserColumns.h"
#include "frame/ImportTextFrm.h"
#include "frame/ReportingInterface.h"
#include "frame/RowsetXml.h"
#include "frame/UserBrowserParam.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>

namespace {

// The menu handlers know this entry, and the automatic report entry, by their first position and
// not by their text. A filter or report stored under the same wording therefore still works by its
// name.
const QString NoFilterCaption = QStringLiteral("< Nefiltrovat >");
const QString AutomaticReportCaption = QStringLiteral("< Podle akt. nastavení seznamu >");
// Given to the layout that fillColumnsMenu creates when the browser has none stored.
const QString DefaultLayoutName = QStringLiteral("Implicitní nastavení");

TSecurity* security()
{
    // Null when there is no main data module or it holds no security object, so callers test the
    // result before using it.
    TAbstractDataModule* dm = MainDataModule();
    return dm ? dm->security.get() : nullptr;
}

// A menu caption shows a setting's name as it is: '&' would be taken for
// the accelerator mark.
QString captionOf(const QString& name)
{
    // Doubling keeps the name recoverable: "R&D" becomes "R&&D", and nameOf turns it back.
    // Captions made from stored names must pass through here, otherwise nameOf would drop the '&'
    // and look up a different name.
    return QString(name).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The setting's name back from a caption: the accelerator mark removed.
QString nameOf(const QAction* item)
{
    // Walks the caption once and undoes captionOf: "R&&D" gives "R&D", while "&Open" gives "Open".
    const QString caption = item->text();
    QString name;
    name.reserve(caption.size());
    for (int i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&')) {
            // "&&" stands for one '&'; a lone '&' is the mark.
            if (i + 1 < caption.size() && caption.at(i + 1) == QLatin1Char('&')) {
                name += QLatin1Char('&');
                // Steps over the second '&' of the pair, which would otherwise be read as the
                // start of another mark.
                ++i;
            }
            continue;
        }
        name += caption.at(i);
    }
    return name;
}

// Brings the dataset back to the record that was current, however the
// operation in between ends.
class TKeepRecord {
public:
    explicit TKeepRecord(TCustomADODataSet* ds)
        : m_ds(ds)
    {
        // With a null or closed dataset the bookmark stays null, and the destructor then does
        // nothing.
        if (m_ds && m_ds->Active())
            m_bookmark = m_ds->GetBookmark();
    }
    ~TKeepRecord()
    {
        // Nothing may leave this destructor: it can run while another exception unwinds the stack,
        // and a second one would end the program. The dataset may also have been closed or
        // reopened meanwhile, so its state and the bookmark are tested again.
        try {
            if (m_ds && m_ds->Active() && !m_bookmark.isNull() && m_ds->BookmarkValid(m_bookmark))
                m_ds->GotoBookmark(m_bookmark);
        } catch (const std::exception&) {
            // The record is gone: the dataset stays where it is.
        }
    }
    // A copy would move the dataset back a second time, at a moment nobody expects.
    TKeepRecord(const TKeepRecord&) = delete;
    TKeepRecord& operator=(const TKeepRecord&) = delete;

private:
    // Not owned; the dataset must outlive this object.
    TCustomADODataSet* m_ds;
    TBookmark m_bookmark;
};

bool isStampedColumn(const QString& name)
{
    return name.compare(Insert_UserName, Qt::CaseInsensitive) == 0
        || name.compare(Insert_Timestamp, Qt::CaseInsensitive) == 0;
}

bool isAutoSerialColumn(const QString& name)
{
    return name.compare(QLatin1String("G_AUTO_SERIAL_ID"), Qt::CaseInsensitive) == 0;
}

// The names of fields of the target that an import writes and the user may
// not edit. The audit stamps and the auto-serial column take no value from
// the file, so they never count.
QStringList fieldsNotEditable(const TSecurity& sec, const TCustomADODataSet& target, const QStringList& written)
{
    // Names that the target does not have are passed over here, as there is no field whose right
    // could be asked. The list holds the field's own name, so a field written twice is reported
    // once.
    QStringList refused;
    for (const QString& name : written) {
        if (isStampedColumn(name) || isAutoSerialColumn(name))
            continue;
        const TField* f = target.FindField(name);
        if (f && !sec.getRightTFieldEdit(f) && !refused.contains(f->FieldName()))
            refused << f->FieldName();
    }
    return refused;
}

void refuseNotEditable(const QStringList& refused, const QString& tableTitle)
{
    // An empty list passes silently. Both imports call this before they transfer the first row, so
    // a refusal leaves the table as it was.
    if (!refused.isEmpty())
        throw Exception(Format(QStringLiteral("Import do tabulky: \"%s\" by zapsal hodnoty polí, která nemáte právo "
                                              "měnit: %s. Import nebyl proveden!"),
            { tableTitle, refused.join(QStringLiteral(", ")) }));
}

// Every row an import posts passes the user's row restriction (with the
// rights checked) and takes the audit stamps of the logged user, as any
// post from the browser does.
void guardImportPosts(TCustomADODataSet& target, bool checkRights)
{
    // The handler is added to those already there, so call this once for a dataset. It outlives
    // this function, hence the flag is captured by value, and the security object is looked up
    // anew at each post. The stamps are set even when rights are not checked; without a security
    // object the user name is empty.
    target.BeforePost.add([checkRights](TCustomADODataSet& ds) {
        TSecurity* sec = security();
        if (sec && checkRights)
            sec->checkDataSetRecordValueAccordingToRestriction(ds);
        SetAuditFields(ds, sec ? sec->userName : QString(), Now());
    });
}

// The text import of a list: the rights of its user hold for what it writes.
class TBrowserImportTextForm : public TImportTextForm {
public:
    // The owner arrives as a plain widget. If it is not a browser the cast gives null, and
    // checkRights then answers true.
    TBrowserImportTextForm(
        QWidget* AOwner, const QString& _tablename, const QString& fieldnames, TGConfigurationContainer* _ccf)
        : TImportTextForm(AOwner, _tablename, fieldnames, _ccf)
        , m_browser(dynamic_cast<TAbstractBrowser*>(AOwner))
    {
    }

    void OpenImportDataSet() override
    {
        TImportTextForm::OpenImportDataSet();
        // The dataset may be opened more than once in the life of the form; the flag keeps a
        // second handler from checking and stamping each row twice.
        if (!m_guarded)
            guardImportPosts(*Q_Import, checkRights());
        m_guarded = true;
    }

    void ImportFile(const QString& filename, const QString& fieldnames) override
    {
        // Opened first because the rights are asked of the fields of Q_Import. The order then is:
        // find the column list, check it against the dataset, refuse fields the user may not edit,
        // and only after that import.
        OpenImportDataSet();
        if (TSecurity* sec = security(); sec && checkRights()) {
            QString columns = fieldnames;
            // With no column list given, the first line of the file is taken as the list.
            if (columns.trimmed().isEmpty()) {
                QFile file(filename);
                if (!file.open(QIODevice::ReadOnly))
                    throw Exception(QStringLiteral("Nelze otevřít soubor %1!").arg(filename));
                QString text = DecodeImportFile(file.readAll());
                // Without a line break indexOf gives -1, and left(-1) returns the whole text, so a
                // file of a single line is still read as a column list.
                columns = text.left(text.indexOf(QLatin1Char('\n')));
                // A file with CRLF line ends leaves '\r' after the cut, and it would become part
                // of the last column's name.
                if (columns.endsWith(QLatin1Char('\r')))
                    columns.chop(1);
            }
            const QVector<TImportColumnItem> items = ParseColumnList(columns);
            CheckColumnList(*Q_Import, items);
            // Skip and Count items are left out, so their presence in the list cannot cause a
            // refusal.
            QStringList written;
            for (const TImportColumnItem& item : items)
                if (item.kind != TImportColumnItem::Skip && item.kind != TImportColumnItem::Count)
                    written << item.field;
            refuseNotEditable(fieldsNotEditable(*sec, *Q_Import, written), tableTitle());
        }
        // The import gets fieldnames as it was passed in; the list read from the file above serves
        // the rights check alone.
        ImportDataFromTextFile(*Q_Import, filename, tablename, fieldnames, true);
    }

private:
    // Rights are left unchecked only when a browser is known and says so itself.
    bool checkRights() const { return !m_browser || m_browser->checkDBRights(); }
    QString tableTitle() const
    {
        // Falls back to the bare table name when no structure is at hand, so the refusal message
        // can still name the table.
        TAbstractDataModule* dm = MainDataModule();
        return dm && dm->structure ? dm->structure->getTableTitle(tablename) : tablename;
    }
    // Not owned; null when the form's owner is not a browser.
    TAbstractBrowser* m_browser;
    bool m_guarded = false;
};

} // namespace

// ---------------------------------------------------------------- menus

void TAbstractBrowser::attachSettingMenus()
{
    // The menus are attached once as objects. The fill methods clear and refill these same
    // objects, so they need not be attached again.
    A_FilterSetting->setMenu(PopupMenuFilterSetting);
    A_ColumnsSetting->setMenu(PopupMenuColumnsSetting);
    A_Reports->setMenu(PopupMenuReports);
    const bool reporting = HasReporting();
    A_Reports->setVisible(reporting);
    A_Exports->setVisible(reporting);
}

// ---------------------------------------------------------------- filters

void TAbstractBrowser::fillFilterMenu()
{
    TWaitCursor hourglass;
    // Clearing deletes the actions the menu owns, so no pointer to an earlier entry may be kept
    // across a refill.
    PopupMenuFilterSetting->clear();
    if (!filter)
        return;
    QStringList names;
    filter->GetFiltersList(names);
    // With no named filter the menu stays empty, without even the entry for no filtering.
    if (names.isEmpty())
        return;
    const QString actual = filter->GetActualFilter();
    // This extra first caption shifts the rest by one: captions[i] belongs to names[i - 1]. With
    // the filters A and B, and B the actual one, the mark falls on i = 2.
    QStringList captions { NoFilterCaption };
    for (const QString& name : names)
        captions << captionOf(name);
    for (int i = 0; i < captions.size(); ++i) {
        QAction* item = PopupMenuFilterSetting->addAction(captions[i]);
        item->setCheckable(true);
        // The test of i comes first, as names[-1] would be out of range; the first entry is thus
        // never marked.
        item->setChecked(i > 0 && names[i - 1] == actual);
        connect(item, &QAction::triggered, this, [this, item] { filterMenuClick(item); });
    }
}

void TAbstractBrowser::filterMenuClick(QAction* item)
{
    if (!filter)
        return;
    const QList<QAction*> items = PopupMenuFilterSetting->actions();
    // The first entry passes an empty name instead of its caption. The others pass the stored
    // name, freed of the doubled '&'.
    filter->SetActualFilter(!items.isEmpty() && items.first() == item ? QString() : nameOf(item));
    activateCurrentFilter();
}

void TAbstractBrowser::editFilterSettings()
{
    if (!filter)
        return;
    TGContainerPtr parameters = TGConfigurationContainer::Create();
    setSQLFilterParameters(parameters.get());
    filter->ExecuteListFilterDialog(parameters.get());
    // The dialog may have added, renamed or removed filters, so the menu is rebuilt. Both this and
    // the activation run however the dialog was closed, as its result is not examined.
    fillFilterMenu();
    activateCurrentFilter();
}

// ---------------------------------------------------------------- column layouts

void TAbstractBrowser::fillColumnsMenu()
{
    TWaitCursor hourglass;
    PopupMenuColumnsSetting->clear();
    if (!columnSettings)
        return;
    QStringList names;
    columnSettings->getListOfSettings(names);
    // A browser with column settings has at least one layout: the default one is created if the
    // list is empty, and the list is read again so that the menu shows what was really stored.
    if (names.isEmpty()) {
        columnSettings->createSetting(DefaultLayoutName);
        columnSettings->getListOfSettings(names);
    }
    const QString current = columnSettings->getCurrentSetting();
    for (const QString& name : names) {
        QAction* item = PopupMenuColumnsSetting->addAction(captionOf(name));
        item->setCheckable(true);
        item->setChecked(name == current);
        connect(item, &QAction::triggered, this, [this, item] { columnsMenuClick(item); });
    }
}

void TAbstractBrowser::columnsMenuClick(QAction* item)
{
    if (!columnSettings)
        return;
    try {
        // The grid's present state is saved under the layout being left. This has to precede
        // setCurrentSetting, which changes the name that getCurrentSetting returns; in the other
        // order the old columns would overwrite the layout just chosen. A failure to save is
        // shown, but the switch goes on.
        columnSettings->storeColumnsSettingToCCF(columnSettings->getCurrentSetting());
    } catch (const std::exception& e) {
        ErrorMsg(QString::fromUtf8(e.what()));
    }
    columnSettings->setCurrentSetting(nameOf(item));
    applyCurrentColumnsSetting();
}

void TAbstractBrowser::applyCurrentColumnsSetting()
{
    try {
        if (columnSettings) {
            const QString current = columnSettings->getCurrentSetting();
            columnSettings->loadColumnsSettingFromCCF(current, true);
            // A stored layout may mark any column editable; the user's field
            // rights and the protection of system tables hold over it.
            if (TSecurity* sec = security(); sec && checkDBRights()) {
                // Must follow the load, which could otherwise undo the restrictions set here.
                sec->adjustDBGridAccordingToDBRights(DBGrid);
                protectSystemColumns();
            }
            // Clicking a checkable action toggles only that action, so the marks are set anew on
            // all entries to leave just the current layout marked.
            for (QAction* item : PopupMenuColumnsSetting->actions())
                item->setChecked(nameOf(item) == current);
            findSearchedField();
        }
    } catch (const std::exception& e) {
        ErrorMsg(QString::fromUtf8(e.what()));
    }
    // Cleared even after a failed load, so that a column remembered from before it is not used
    // afterwards.
    lastClickedTitleOfColumn = nullptr;
}

void TAbstractBrowser::editColumnsSettings()
{
    if (!columnSettings)
        return;
    // The editor borrows the four settings objects, some of which may be null. What it changed is
    // then brought back into the browser piece by piece below: menu, searched field, row settings
    // and the panel of fast filters.
    TDBGridColumnsEditorForm::Execute(
        this, columnSettings.get(), rowSettings.get(), userFilterSettings.get(), userColumnsSettings.get());
    fillColumnsMenu();
    findSearchedField();
    if (rowSettings) {
        // The settings are read back from their node first; applying them and preparing their
        // expressions both work on what was read.
        rowSettings->LoadSettingsFromCCF(settingsNode(QStringLiteral("RowSettings"), true));
        loadRowSettings();
        rowSettings->InitExpressions();
    }
    if (userFilterSettings) {
        // The panel is hidden while its controls are replaced, and stays hidden if no user
        // parameter is left. The old controls must go first, or the new ones would be added beside
        // them.
        PanelUserFastFilter->setVisible(false);
        TUserBrowserParameterList::DeleteControlsFromPanel(PanelUserFastFilter);
        if (userFilterSettings->Parameters().Count() > 0) {
            // The controls get a callback that activates the current filter, and a node of their
            // own for the values entered.
            userFilterSettings->Parameters().CreateControlsForUserParameters(
                PanelUserFastFilter, [this] { activateCurrentFilter(); },
                settingsNode(QStringLiteral("UserDefinedFiltersValues")));
            PanelUserFastFilter->setVisible(true);
        }
    }
}

// ---------------------------------------------------------------- reports and exports

void TAbstractBrowser::addReportVariables(TGConfigurationContainer* variables)
{
    if (!variables)
        return;
    // Without a security object the three user variables are still set, as empty strings, so a
    // report that refers to them finds them.
    TSecurity* sec = security();
    variables->currentSetDateTime(QStringLiteral("CURR_DATE"), Date(), true);
    variables->currentSetDateTime(QStringLiteral("CURR_DATETIME"), Now(), true);
    variables->currentSetString(QStringLiteral("CURR_USER"), sec ? sec->userName : QString(), true);
    variables->currentSetString(QStringLiteral("CURR_USER_FIRST_NAME"), sec ? sec->userFirstName : QString(), true);
    variables->currentSetString(QStringLiteral("CURR_USER_LAST_NAME"), sec ? sec->userLastName : QString(), true);
    variables->currentSetBoolean(QStringLiteral("ReportCalledFromScript"), false, true);
}

void TAbstractBrowser::fillReportsMenu()
{
    TWaitCursor hourglass;
    PopupMenuReports->clear();
    // The reporting object lives only until the end of this method. The entries keep nothing of
    // it, and reportsMenuClick creates its own.
    std::unique_ptr<IReporting> reporting = CreateReporting();
    if (!reporting)
        return;
    // With reporting at hand the menu has at least this entry, always at position 0, where
    // reportsMenuClick expects it.
    QStringList captions { AutomaticReportCaption };
    QStringList names;
    reporting->getReportsList(getBrowserClassNameForReports(), names, false);
    for (const QString& name : names)
        captions << captionOf(name);
    for (const QString& caption : captions) {
        QAction* item = PopupMenuReports->addAction(caption);
        connect(item, &QAction::triggered, this, [this, item] { reportsMenuClick(item); });
    }
}

void TAbstractBrowser::showReportsBrowser()
{
    std::unique_ptr<IReporting> reporting = CreateReporting();
    if (!reporting)
        return;
    TCustomADODataSet* ds = mainDataSet();
    {
        // The inner block ends before the menu is refilled, so the record is restored as soon as
        // the reports window is done with the dataset.
        TKeepRecord keep(ds);
        TGContainerPtr variables = TGConfigurationContainer::Create();
        addReportVariables(variables.get());
        reporting->showReportsBrowser(this, settingsNode(QStringLiteral("Reports")), getBrowserClassNameForReports(),
            ds, DBGrid, reporting->fastReportGenerator(), false, variables.get());
    }
    // Reports may have been added or renamed in the window.
    fillReportsMenu();
}

int TAbstractBrowser::askReportRecordSet()
{
    // Returns -1 when cancelled, 0 for the shown records and 1 for the selected ones. Callers must
    // test for the negative value before reading the answer as a choice.
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("RecordSetDialog"));
    dialog.setWindowTitle(QStringLiteral("Volba množiny záznamů"));
    dialog.setWindowFlags((dialog.windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint
        & ~Qt::WindowMinMaxButtonsHint & ~Qt::WindowCloseButtonHint);
    dialog.setFixedSize(200, 120);
    auto* group = new QGroupBox(QStringLiteral("    Sloučit záznamy    "), &dialog);
    group->setObjectName(QStringLiteral("RG_RecordSet"));
    group->setGeometry(20, 10, 200 - 40, 120 - 60);
    auto* shown = new QRadioButton(QStringLiteral(" Zobrazené "), group);
    shown->setObjectName(QStringLiteral("RB_Shown"));
    shown->setGeometry(10, 16, 140, 18);
    shown->setChecked(true);
    auto* selected = new QRadioButton(QStringLiteral(" Vybrané "), group);
    selected->setObjectName(QStringLiteral("RB_Selected"));
    selected->setGeometry(10, 36, 140, 18);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("B_OK"));
    ok->move(21, 85);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Storno"), &dialog);
    cancel->setObjectName(QStringLiteral("B_Storno"));
    cancel->move(108, 85);
    connect(ok, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(mrOk); });
    connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(mrCancel); });
    PositionDialogOverOwner(&dialog, this);
    // Any result other than mrOk counts as a cancel.
    if (DialogService().execDialog(&dialog, mrCancel, dialog.windowTitle()) != mrOk)
        return -1;
    return selected->isChecked() ? 1 : 0;
}

void TAbstractBrowser::reportsMenuClick(QAction* item)
{
    std::unique_ptr<IReporting> reporting = CreateReporting();
    if (!reporting)
        return;
    bool onlySelected = false;
    // The question is asked only when rows are selected in the grid; otherwise the report takes
    // the shown records. A cancel ends the method before anything is prepared.
    if (DBGrid->SelectedRows().Count() > 0) {
        const int choice = askReportRecordSet();
        if (choice < 0)
            return;
        onlySelected = choice == 1;
    }
    TGContainerPtr variables = TGConfigurationContainer::Create();
    addReportVariables(variables.get());
    TCustomADODataSet* ds = mainDataSet();
    // Restores the current record on each way out below, including the early return and an
    // exception from the preview.
    TKeepRecord keep(ds);
    const TReportGeneratorClass generatorClass = reporting->fastReportGenerator();
    const QList<QAction*> items = PopupMenuReports->actions();
    if (!items.isEmpty() && items.first() == item) {
        // The title joins the window title, the layout and one note in brackets, for example
        // "Zakázky - Přehled  (filtr: Letos)". For selected rows the note speaks of the selection
        // and the filter is not mentioned.
        QString title = windowTitle() + QStringLiteral(" - ")
            + (columnSettings ? columnSettings->getCurrentSetting() : QString());
        if (onlySelected)
            title += QStringLiteral("  (") + QStringLiteral("Vybrané záznamy") + QStringLiteral(")");
        else if (const QString name = filter ? filter->GetActualFilter() : QString(); !name.isEmpty())
            title
                += QStringLiteral("  (") + QStringLiteral("filtr") + QStringLiteral(": ") + name + QStringLiteral(")");
        // The automatic report needs a generator to build its definition from the grid's columns;
        // without one nothing is shown.
        if (!generatorClass)
            return;
        std::unique_ptr<TAbstractReportGenerator> generator = generatorClass.create(this);
        TGContainerPtr definition = generator->CR_CreateReportCCFFromDBGrid(title, DBGrid);
        generator->CR_PreviewReport(ds, QStringLiteral("Automaticky gen. sestava podle nast. sloupců"), QString(),
            definition.get(), DBGrid, onlySelected, checkDBRights(), variables.get(), QString(), false);
    } else {
        // A stored report is found by its name, so the caption has to be turned back first.
        reporting->previewReportByName(getBrowserClassNameForReports(), nameOf(item), ds, DBGrid, onlySelected,
            generatorClass, variables.get(), false);
    }
}

void TAbstractBrowser::showExports()
{
    std::unique_ptr<IReporting> reporting = CreateReporting();
    TCustomADODataSet* ds = mainDataSet();
    if (!reporting || !ds)
        return;
    // Each DisableControls needs its EnableControls, hence the catch that enables and rethrows.
    // The record keeper lives inside the try block, so on both paths the record is restored while
    // the controls are still disabled.
    ds->DisableControls();
    try {
        TKeepRecord keep(ds);
        reporting->showListExports(this, getBrowserClassNameForReports(), DBGrid->DataSet(), DBGrid, checkDBRights());
    } catch (...) {
        ds->EnableControls();
        throw;
    }
    ds->EnableControls();
}

// ---------------------------------------------------------------- XML and text files

void TAbstractBrowser::exportToXML()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds || !ds->Active())
        return;
    TFileRequest request;
    request.kind = TFileDialogKind::Save;
    request.filter = QStringLiteral("XML soubor (*.xml)");
    request.defaultExtension = QStringLiteral("xml");
    request.owner = this;
    const QString fileName = DialogService().chooseFile(request);
    if (fileName.isEmpty())
        return;
    // Set only after the file is chosen, so the dialog itself is used with the normal cursor.
    TWaitCursor hourglass;
    TSecurity* sec = security();
    // Stays empty when there is no security object or the browser does not check rights; otherwise
    // it asks the read right of each field it is given.
    std::function<bool(const TField&)> readable;
    if (sec && checkDBRights())
        readable = [sec](const TField& f) { return sec->getRightTFieldRead(&f); };
    TRowset rowset;
    // The structure knows the columns that the engine keeps from being null.
    std::function<bool(const TField&)> required;
    if (TAbstractDataModule* dm = MainDataModule(); dm && dm->structure)
        required = [st = dm->structure.get(), table = GetDataSetTableName(*ds)](const TField& f) {
            // Only true data fields are looked up in the structure; a calculated or lookup field
            // is never reported as required.
            return f.FieldKind() == fkData && st->isFieldRequired(table, f.FieldName());
        };
    ds->DisableControls();
    try {
        // Reading the rows moves the dataset, so the record is kept and the controls are off, just
        // as in showExports.
        TKeepRecord keep(ds);
        rowset = RowsetXml::FromDataSet(*ds, readable, required);
    } catch (...) {
        ds->EnableControls();
        throw;
    }
    ds->EnableControls();
    const QByteArray bytes = RowsetXml::Write(rowset);
    // Written whole or not at all: a file left half-written would be taken
    // for an export by whoever imports it.
    QSaveFile file(fileName);
    // The steps run in this order and stop at the first failure. If the write falls short, commit
    // is not reached and a file already present under that name stays untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(Format(QStringLiteral("Soubor \"%s\" nelze uložit!"), { fileName }));
}

void TAbstractBrowser::importFromXML()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds)
        return;
    // Checked before the file is asked for, so a user without the right does not choose one in
    // vain.
    if (!rightInsert())
        throw Exception(Format(
            QStringLiteral("Na vkládání nových záznamů do tabulky: \"%s\" nemáte právo!"), { mainTableTitle() }));
    TFileRequest request;
    request.kind = TFileDialogKind::Open;
    request.filter = QStringLiteral("XML soubory") + QStringLiteral(" (*.xml)");
    request.defaultExtension = QStringLiteral("xml");
    request.owner = this;
    const QString fileName = DialogService().chooseFile(request);
    if (fileName.isEmpty())
        return;
    TAbstractDataModule* dm = MainDataModule();
    // The main module's connection is preferred; the list's own serves when there is none.
    TADOConnection* connection = dm && dm->Connection ? dm->Connection.get() : ds->Connection();
    if (!connection)
        throw EDatabaseError(QStringLiteral("Q_Import: Missing connection"));
    const QString table = GetDataSetTableName(*ds);
    // The name is joined into the SQL text below, where it cannot be a parameter, so it has to be
    // checked first.
    if (!IsValidTableName(table))
        throw Exception(Format(QStringLiteral("Chybný název tabulky: \"%s\"!"), { table }));

    std::unique_ptr<IDBProgress> progress = DBCreateProgressBar(QStringLiteral("Import"), true, true, false);
    // Hides the progress window on each way out, be it a return for an empty file or an exception.
    // It is declared after the progress object and so destroyed before it, which keeps the pointer
    // valid.
    struct HideAtEnd {
        IDBProgress* p;
        ~HideAtEnd() { p->Hide(); }
    } hideAtEnd { progress.get() };
    progress->SetOneBarPosition(0, 0);
    progress->SetOneDetailLabelCaption(0, QStringLiteral("Načítání souboru"));
    progress->Show();

    QByteArray bytes;
    {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Nelze otevřít soubor %1!").arg(fileName));
        bytes = file.readAll();
    }
    const TRowset rowset = RowsetXml::Read(bytes);
    // A file without rows ends here, before any query is opened.
    if (rowset.rows.isEmpty())
        return;
    progress->SetOneDetailLabelCaption(0, QStringLiteral("Import"));
    progress->SetOneMaxValue(0, int(rowset.rows.size()));

    TADOQuery target(QStringLiteral("Q_ImportXML"));
    target.setConnection(connection);
    // The data layer takes new rows only through a dataset that holds its
    // rows, so the server-side cursor is not a forward-only one.
    const TDBEngine engine = connection->Engine();
    target.CursorLocation = engine == TDBEngine::Firebird || engine == TDBEngine::Oracle ? clUseClient : clUseServer;
    target.CursorType = ctKeyset;
    target.LockType = ltOptimistic;
    target.CommandTimeout = 900;
    // The condition is never true: the query brings the table's fields but no rows, which is
    // enough for a dataset used only to insert.
    target.SQL().setText(QStringLiteral("select * from ") + table + QStringLiteral(" where (0=1)"));
    target.Open();
    // Takes required fields and default expressions from the structure, so it must run after Open,
    // when the fields exist, and before the first row is posted.
    if (TDBStructure* st = dm ? dm->structure.get() : nullptr)
        st->setFieldsRequiredAndDefaultExpressionProperties(&target);

    const bool rights = checkDBRights();
    if (TSecurity* sec = security(); sec && rights) {
        // Every column of the file counts as written, so one column without the edit right refuses
        // the whole import.
        QStringList written;
        for (const TRowsetColumn& c : rowset.columns)
            written << c.name;
        refuseNotEditable(fieldsNotEditable(*sec, target, written), mainTableTitle());
    }
    // Has to be in place before the transfer, since it acts on each post.
    guardImportPosts(target, rights);

    // Presents the rows read from the file as a dataset, so that they can go through the general
    // transfer from one dataset to another.
    RowsetXml::TRowsetDataSet source(rowset);
    source.dataSet().First();
    SQL_transferData(progress.get(), 0, source.dataSet(), target, 1000, false, nullptr);
    target.Close();
}

void TAbstractBrowser::importFromCSV()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds)
        return;
    if (!rightInsert())
        throw Exception(Format(
            QStringLiteral("Na vkládání nových záznamů do tabulky: \"%s\" nemáte právo!"), { mainTableTitle() }));
    // Passing the browser as the owner lets the form find it and ask whether rights are checked.
    // The list is refreshed only when the form reports success.
    if (TImportTextForm::Execute<TBrowserImportTextForm>(
            this, GetDataSetTableName(*ds), QString(), settingsNode(QStringLiteral("ImportZTextu"))))
        refreshDataSet(true);
}

void TAbstractBrowser::showSQL()
{
    // A main dataset that is missing or is not a TADOQuery gives null here, and nothing is shown.
    auto* query = dynamic_cast<TADOQuery*>(mainDataSet());
    if (!query)
        return;
    ShowStringListViewer(
        windowTitle() + QStringLiteral(" - ") + QStringLiteral("aktuální SQL dotaz"), query->SQL().lines(), true);
}
