/*
 * Keeps the named filters of one browser list in a database table and turns a chosen one into an
 * SQL condition. TBrowserFilter builds the conditions that decide which rows a user sees, binds
 * their parameters and keeps the choice in the user's settings container. TListFilterForm is the
 * dialog over the same table, where filters are created, changed, published and moved to and from
 * files. The dialog leaves its result in the settings through SetActualFilter, and GetQueryFilter
 * builds the expression for a given name. Rights come from the main data module's security object,
 * which may be absent.
 */
#include "BrwsrFlt.h"

#include "database/DBSQLUtils.h"
#include "database/DBSecurity.h"
#include "database/DBStructure.h"
#include "database/DatabaseCreator.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "foundation/ui/GSysUtilUI.h"
#include "frame/ADModule.h"
#include "frame/Editfilt.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/DBErrors.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The first two are keys in the user's settings container. Of the others, the class names and
// GPublic serve both as columns of the filter table and as keys of a filter file, so a change here
// affects stored data and exported files.
const QString kActualFilter = QStringLiteral("actualFilter");
const QString kOnlyUserFilters = QStringLiteral("OnlyUserFilters");
const QString kBrowserClassName = QStringLiteral("BrowserClassName");
const QString kExtendedBrowserClassName = QStringLiteral("ExtendedBrowserClassName");
const QString kGPublic = QStringLiteral("GPublic");
const QString kFileType = QStringLiteral("FileType");
const QString kFilterFileType = QStringLiteral("FILTER");
const QString kFilterName = QStringLiteral("FilterName");
const QString kFilterCCF = QStringLiteral("FilterCCF");
const QString kUserName = QStringLiteral("UserName");
// The user under which a program without users works.
const QString kNoUser = QStringLiteral("¤");

// Null when there is no main data module or it has no security object; the callers below test for
// it and fall back to an answer without rights.
const TSecurity* security()
{
    const TAbstractDataModule* module = MainDataModule();
    return module ? module->security.get() : nullptr;
}

// Raises instead of returning null, so callers use the result unchecked.
TADOConnection* connection()
{
    TAbstractDataModule* module = MainDataModule();
    if (!module || !module->Connection)
        throw Exception(QStringLiteral("Filtry seznamu potřebují připojení k databázi."));
    return module->Connection.get();
}

// A read of the handler's own: client-side, forward-only, read-only.
void prepareReadQuery(TADOQuery& q)
{
    q.setConnection(connection());
    q.CursorLocation = clUseClient;
    q.CursorType = ctOpenForwardOnly;
    q.LockType = ltReadOnly;
}

QString fileFilterText()
{
    return _(QStringLiteral("Soubory s nastavením filtru")) + QStringLiteral(" (*.flt)|*.flt|")
        + _(QStringLiteral("Všechny soubory")) + QStringLiteral(" (*.*)|*.*");
}

// Searches the nested containers at any depth and stops at the first flag that is set. Child items
// that are not containers are passed over.
bool holdsOwnCondition(const TGConfigurationContainer& node)
{
    for (qint32 i = 0; i < node.currentCount(); ++i) {
        const TGConfigurationContainer* child = node.currentItems(i);
        if (!child || !child->isContainer())
            continue;
        if (child->currentFindElement(QStringLiteral("IsOwnCondition"))) {
            try {
                if (child->currentGetBoolean(QStringLiteral("IsOwnCondition")))
                    return true;
            } catch (const Exception&) {
                // A flag that does not read as a Boolean cannot be vouched for.
                return true;
            }
        }
        if (holdsOwnCondition(*child))
            return true;
    }
    return false;
}

} // namespace

// ---- TBrowserFilter

TBrowserFilter::TBrowserFilter(const QString& filtersTableName, int typeNumber, const QString& browserClassName,
    TCustomADODataSet* dataSet, TGConfigurationContainer* userSettingCcfFilter, const QString& extendedBrowserClassName)
    : UserSettingCcfFilter(userSettingCcfFilter)
    , FiltersTableName(filtersTableName)
    , TypeNumber(typeNumber)
    , BrowserClassName(browserClassName)
    , ExtendedBrowserClassName(extendedBrowserClassName)
    , BrowserDataSet(dataSet)
{
    // The table name goes into the statements as it is.
    if (!IsValidTableName(FiltersTableName))
        throw Exception(QStringLiteral("Neplatný název tabulky filtrů \"%1\"").arg(FiltersTableName));
}

TBrowserFilter::~TBrowserFilter() = default;

// Decides whether filters belong to individual users. When it is false, rows are stored under
// kNoUser and the visibility rules ignore publishing.
bool TBrowserFilter::UsersAndRights()
{
    const TSecurity* s = security();
    return s && s->typeOfSecurity == stSecurityByUsersAndRights;
}

bool TBrowserFilter::IsAdministrator()
{
    const TSecurity* s = security();
    return s && s->admin;
}

// Trimmed so that it compares equal to the trimmed user name read from a row.
QString TBrowserFilter::CurrentUserName()
{
    const TSecurity* s = security();
    return s ? s->userName.trimmed() : kNoUser;
}

// False without a security object. The dialog therefore tests UsersAndRights first and lets the
// public mark be edited when there are no users.
bool TBrowserFilter::MayPublish()
{
    const TSecurity* s = security();
    return s && (s->admin || s->getCustomRight(QStringLiteral("Publish_Filters")));
}

// Also false without a security object, in which case ReadFilterFile refuses a file holding SQL
// conditions of the user's own.
bool TBrowserFilter::MayDefineOwnConditions()
{
    const TSecurity* s = security();
    return s && (s->admin || s->getCustomRight(QStringLiteral("Define_own_sql_conditions_in_filters")));
}

// Limits a statement to this program, type number and browser class. The extended class is tested
// only when one is set, and the fltExt parameter exists in the text only then. The values are
// parameters that BindParameters fills.
QString TBrowserFilter::ContextCondition() const
{
    QString c = QStringLiteral("applicationID = :fltApp AND TypeNumber = :fltType AND BrowserClassName = :fltClass");
    if (!ExtendedBrowserClassName.isEmpty())
        c += QStringLiteral(" AND ExtendedBrowserClassName = :fltExt");
    return c;
}

// Without users and rights the dialog lists the rows stored under kNoUser, while other reads take
// every row of the context. With them, onlyOwn gives the user's own rows, even for an
// administrator; otherwise an administrator sees all and another user sees the own and the public
// ones. For example, a plain user with onlyOwn false gets the context plus "(UserName = :fltUser
// OR GPublic = 1)".
QString TBrowserFilter::VisibleCondition(bool onlyOwn, bool forDialog) const
{
    const QString context = ContextCondition();
    if (!UsersAndRights())
        return forDialog ? context + QStringLiteral(" AND UserName = :fltUser") : context;
    if (onlyOwn)
        return context + QStringLiteral(" AND UserName = :fltUser");
    if (IsAdministrator())
        return context;
    return context + QStringLiteral(" AND (UserName = :fltUser OR GPublic = 1)");
}

// Call it after the SQL text is set, because the parameters are parsed from that text here. A
// statement's further parameters, such as fltName, are given their values after this call.
void TBrowserFilter::BindParameters(TADOQuery& query) const
{
    query.Parameters().ParseSQL(query.SQL().Text());
    const QString user = UsersAndRights() ? CurrentUserName() : kNoUser;
    auto put = [&](const char* name, const QVariant& value) {
        // The conditions differ in the parameters they contain, so a name missing from the text is
        // skipped.
        if (TParameter* p = query.Parameters().FindParam(QString::fromLatin1(name))) {
            p->Value = value;
            // TypeNumber is the one integer among these values; the rest are bound as strings.
            p->DataType = value.typeId() == QMetaType::Int ? ftInteger : ftString;
        }
    };
    put("fltApp", TAbstractDataModule::getApplicationID());
    put("fltType", TypeNumber);
    put("fltClass", BrowserClassName);
    put("fltExt", ExtendedBrowserClassName);
    put("fltUser", user);
    put("fltOwner", CurrentUserName());
}

// Appends the visible names to the list, leaving what is already there, and returns the position
// of the filter in use within the whole list, or -1 when none is in use or it is not visible. With
// two entries already in the list and the filter in use read second, the result is 3.
int TBrowserFilter::GetFiltersList(QStringList& AStringList) const
{
    TWaitCursor wait;
    TADOQuery q;
    prepareReadQuery(q);
    q.SQL().setText(QStringLiteral("SELECT FilterName FROM %1 WHERE %2 ORDER BY FilterName")
                        .arg(FiltersTableName, VisibleCondition(GetOnlyUserFilters() && UsersAndRights(), false)));
    BindParameters(q);
    const QString actual = GetActualFilter();
    int result = -1;
    for (q.Open(); !q.Eof(); q.Next()) {
        const QString name = q.FieldByName(kFilterName).AsString().trimmed();
        // The first match wins: a user's own filter and another user's public one may share a name
        // and are then both listed.
        if (result < 0 && name == actual && !actual.isEmpty())
            result = int(AStringList.size());
        AStringList << name;
    }
    return result;
}

// Empty means that no filter is in use; a missing settings container or a missing key gives the
// same answer.
QString TBrowserFilter::GetActualFilter() const
{
    if (!UserSettingCcfFilter)
        return {};
    return UserSettingCcfFilter->currentFindElement(kActualFilter)
        ? UserSettingCcfFilter->currentGetStringDefault(kActualFilter, QString())
        : QString();
}

// An empty name removes the key instead of storing an empty text. Without a settings container the
// choice is dropped.
void TBrowserFilter::SetActualFilter(const QString& Value)
{
    if (!UserSettingCcfFilter)
        return;
    if (Value.isEmpty())
        UserSettingCcfFilter->currentDeleteItem(kActualFilter);
    else
        UserSettingCcfFilter->currentSetString(kActualFilter, Value, true);
}

bool TBrowserFilter::GetOnlyUserFilters() const
{
    return UserSettingCcfFilter && UserSettingCcfFilter->currentFindElement(kOnlyUserFilters)
        && UserSettingCcfFilter->currentGetBooleanDefault(kOnlyUserFilters, false);
}

// False is the default on reading, so it is stored by deleting the key.
void TBrowserFilter::SetOnlyUserFilters(bool Value)
{
    if (!UserSettingCcfFilter)
        return;
    if (Value)
        UserSettingCcfFilter->currentSetBoolean(kOnlyUserFilters, true, true);
    else
        UserSettingCcfFilter->currentDeleteItem(kOnlyUserFilters);
}

// The modal result is not used. The dialog writes the choice into the user's settings, so the
// caller reads it with GetActualFilter afterwards.
void TBrowserFilter::ExecuteListFilterDialog(TGConfigurationContainer* SQLFilterParametersCCF)
{
    TListFilterForm form(nullptr, this, SQLFilterParametersCCF);
    CenterFormOverControl(&form, ApplicationMainForm());
    DialogService().execDialog(&form, mrCancel, form.ClassName());
}

// The editor works on FilterCcf itself, and saving it to the table is left to the caller, which
// does so only after true.
bool TBrowserFilter::ExecuteEditFilterDialog(const QString& FilterName, TGConfigurationContainer* FilterCcf,
    bool CanModify, TGConfigurationContainer* SQLFilterParametersCCF)
{
    TEditFilterForm form(nullptr, FilterCcf, BrowserDataSet, FilterName, CanModify, SQLFilterParametersCCF);
    return DialogService().execDialog(&form, mrCancel, form.ClassName()) == mrOk;
}

// Gives an empty text when the name is empty, no visible filter has that name, or the filter
// yields no expression. Otherwise the expression is bracketed, so that an OR inside it keeps its
// meaning when the caller joins it with other conditions: a OR b becomes (a OR b).
QString TBrowserFilter::GetQueryFilter(
    const QString& FilterName, const TGConfigurationContainer* SQLFilterParametersCCF) const
{
    if (FilterName.isEmpty())
        return {};
    TGContainerPtr filter = TGConfigurationContainer::Create();
    {
        TADOQuery q;
        prepareReadQuery(q);
        // The user's own filter first: another user's public filter of the
        // same name must not stand in for it.
        q.SQL().setText(QStringLiteral("SELECT FilterCCF FROM %1 WHERE %2 AND FilterName = :fltName "
                                       "ORDER BY CASE WHEN UserName = :fltOwner THEN 0 ELSE 1 END")
                            .arg(FiltersTableName, VisibleCondition(GetOnlyUserFilters() && UsersAndRights(), false)));
        BindParameters(q);
        TParameter& name = q.Parameters().ParamByName(QStringLiteral("fltName"));
        name.Value = FilterName;
        name.DataType = ftString;
        q.Open();
        if (q.Eof())
            return {};
        // The content is copied into the container here, so the query can be gone before the
        // expression is built.
        filter->loadFromBlobField(&q.FieldByName(kFilterCCF));
    }
    const QString r = TEditFilterForm::LoadToSQLExpr(BrowserDataSet, filter.get(), SQLFilterParametersCCF);
    return r.isEmpty() ? QString() : QLatin1Char('(') + r + QLatin1Char(')');
}

// Looks at the current user's own filters alone: the same name among another user's public filters
// does not count as taken.
bool TBrowserFilter::UserHasFilter(const QString& FilterName) const
{
    TADOQuery q;
    prepareReadQuery(q);
    q.SQL().setText(
        QStringLiteral("SELECT FilterName FROM %1 WHERE %2 AND UserName = :fltOwner AND FilterName = :fltName")
            .arg(FiltersTableName, ContextCondition()));
    BindParameters(q);
    TParameter& name = q.Parameters().ParamByName(QStringLiteral("fltName"));
    name.Value = FilterName;
    name.DataType = ftString;
    q.Open();
    return !q.Eof();
}

// Looks for the length of the FilterName column first in the loaded database structure, then in
// the built-in definitions of the system tables, and settles for 40 when neither gives a length
// above zero. askName cuts names to this length.
int TBrowserFilter::FilterNameSize() const
{
    TFieldType type = ftUnknown;
    quint16 size = 0;
    const TAbstractDataModule* module = MainDataModule();
    if (module && module->structure && module->structure->tableExists(FiltersTableName)) {
        const int n = module->structure->getCountOfFields(FiltersTableName);
        for (int i = 0; i < n; ++i) {
            QString name, title;
            bool required = false, primary = false;
            module->structure->getFieldByIndex(FiltersTableName, i, name, title, type, size, required, primary);
            if (name.compare(kFilterName, Qt::CaseInsensitive) == 0 && size > 0)
                return size;
        }
    }
    TGContainerPtr system = TGConfigurationContainer::Create();
    TDatabaseCreator::addSystemTablesDefinitions(system.get());
    // The definition lies at table, then "Fields", then the column name.
    const TGConfigurationContainer* field = ChildContainer(
        ChildContainer(ChildContainer(system.get(), FiltersTableName), QStringLiteral("Fields")), kFilterName);
    if (field) {
        bool required = false, primary = false;
        TDBStructure::analyseFieldDefinition(FiltersTableName, kFilterName, field, type, size, required, primary);
        if (size > 0)
            return size;
    }
    return 40;
}

bool TBrowserFilter::HoldsOwnCondition(const TGConfigurationContainer& filter)
{
    return holdsOwnCondition(filter);
}

// Checks the file against this browser's class names and the current user's right; the static
// overload does the same with values passed in, without needing a browser filter or a security
// object.
TFilterFileContent TBrowserFilter::ReadFilterFile(const TGConfigurationContainer& file) const
{
    return ReadFilterFile(file, BrowserClassName, ExtendedBrowserClassName, MayDefineOwnConditions());
}

// Checks in turn the file type, the browser the filter belongs to, the public mark and the right
// to own SQL conditions, and raises EFilterFileError at the first that fails. The result holds the
// bare filter, without the keys that describe the file, and the public mark separately.
TFilterFileContent TBrowserFilter::ReadFilterFile(const TGConfigurationContainer& file, const QString& browserClassName,
    const QString& extendedBrowserClassName, bool mayDefineOwnConditions)
{
    // A missing key reads as an empty text, so a file without an extended class name matches a
    // browser that has none. A value that does not read as a string makes the file invalid.
    auto text = [&](const QString& key) -> QString {
        if (!file.currentFindElement(key))
            return {};
        try {
            return file.currentGetString(key);
        } catch (const Exception&) {
            throw EFilterFileError(_(QStringLiteral("Neplatný formát souboru!")));
        }
    };
    if (!file.isContainer() || text(kFileType).compare(kFilterFileType, Qt::CaseInsensitive) != 0)
        throw EFilterFileError(_(QStringLiteral("Neplatný formát souboru!")));
    if (text(kBrowserClassName) != browserClassName || text(kExtendedBrowserClassName) != extendedBrowserClassName)
        throw EFilterFileError(_(QStringLiteral("Filtr nepatří k této kategorii dat !")));
    TFilterFileContent r;
    if (file.currentFindElement(kGPublic)) {
        try {
            // Any non-zero number counts as public and becomes 1, the value that the grid's check
            // box and the visibility condition use.
            r.gPublic = file.currentGetInteger(kGPublic) != 0 ? 1 : 0;
        } catch (const Exception&) {
            throw EFilterFileError(_(QStringLiteral("Neplatný formát souboru!")));
        }
    }
    // The caller's container stays unchanged; the describing keys are removed from a copy.
    r.filter = file.clone();
    for (const QString& key : { kBrowserClassName, kExtendedBrowserClassName, kGPublic, kFileType })
        r.filter->currentDeleteItem(key);
    if (!mayDefineOwnConditions && holdsOwnCondition(*r.filter))
        throw EFilterFileError(_(QStringLiteral("Filtr obsahuje vlastní podmínky SQL, které nemáte právo zadávat !")));
    return r;
}

// The reverse of ReadFilterFile: adds the describing keys to a copy of the filter. Keys that do
// not apply are deleted, so that one left in the stored filter cannot reach the file. An absent
// public key reads back as not public.
TGContainerPtr TBrowserFilter::FilterFileContainer(const TGConfigurationContainer& filter, int gPublic) const
{
    TGContainerPtr file = filter.clone();
    file->currentSetString(kBrowserClassName, BrowserClassName, true);
    if (!ExtendedBrowserClassName.isEmpty())
        file->currentSetString(kExtendedBrowserClassName, ExtendedBrowserClassName, true);
    else
        file->currentDeleteItem(kExtendedBrowserClassName);
    if (gPublic != 0)
        file->currentSetInteger(kGPublic, gPublic, true);
    else
        file->currentDeleteItem(kGPublic);
    file->currentSetString(kFileType, kFilterFileType, true);
    return file;
}

// ---- TListFilterForm

TListFilterForm::TListFilterForm(QWidget* AOwner, TBrowserFilter* ABrowserFilter, TGConfigurationContainer* parameters)
    : TAbstractDBForm(AOwner)
    , Q_SysFilter(std::make_unique<TADOQuery>(QStringLiteral("Q_SysFilter")))
    , D_SYSFilter(std::make_unique<TDataSource>())
    , BrowserFilter(ABrowserFilter)
    , SQLFilterParametersCCF(parameters)
{
    setObjectName(QStringLiteral("ListFilterForm"));
    setWindowTitle(_(QStringLiteral("Seznam filtrů")));
    HelpContext = 2120;
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(560, 360);

    auto* layout = new QHBoxLayout(this);
    DBCtrlGridFilters = new TDBGrid(this);
    DBCtrlGridFilters->setObjectName(QStringLiteral("DBCtrlGridFilters"));
    layout->addWidget(DBCtrlGridFilters, 1);
    auto* side = new QVBoxLayout;
    layout->addLayout(side);

    // Makes an action and its button together. The button takes the action's name with the first
    // letter changed, A_New giving B_New, and buttonOf finds it by that rule, so new actions must
    // keep the "A_" form.
    auto makeAction = [&](const char* name, const QString& caption, const QString& hint) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        a->setStatusTip(hint);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The shortcut of an action works only once the action belongs to a widget; with the
        // context set above it reacts while the focus is within this form.
        addAction(a);
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QStringLiteral("B") + QString::fromLatin1(name).mid(1));
        // Otherwise a focused button in a dialog would take the Enter key for itself, and Enter is
        // meant for A_Use_Filter.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        // applyRights switches the actions alone; this passes the state on to the button.
        connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
        side->addWidget(b);
        return a;
    };
    A_New = makeAction("A_New", _(QStringLiteral("&Nový")), _(QStringLiteral("Vytvořit nový filtr")));
    A_NewAsCopy = makeAction("A_NewAsCopy", _(QStringLiteral("Nový z &kopie")),
        _(QStringLiteral("Vytvořit nový filtr z kopie aktuálního filtru")));
    A_Edit = makeAction("A_Edit", _(QStringLiteral("&Editovat")), _(QStringLiteral("Editovat vybraný filtr")));
    A_Rename
        = makeAction("A_Rename", _(QStringLiteral("Přej&menovat")), _(QStringLiteral("Přejmenovat vybraný filtr")));
    A_Delete = makeAction("A_Delete", _(QStringLiteral("&Zrušit")), _(QStringLiteral("Zrušit vybraný filtr")));
    A_Use_Filter = makeAction("A_Use_Filter", _(QStringLiteral("&Použít")), _(QStringLiteral("Použít vybraný filtr")));
    A_Use_Filter->setShortcuts({ QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_F12) });
    if (auto* b = qobject_cast<QPushButton*>(buttonOf(A_Use_Filter)))
        b->setDefault(true);
    A_NoFilter
        = makeAction("A_NoFilter", _(QStringLiteral("Nefiltr&ovat")), _(QStringLiteral("Návrat bez použití filtru")));
    // Escape runs the same action as the button, so it clears the filter in use as well as closing
    // the dialog.
    A_NoFilter->setShortcut(QKeySequence(Qt::Key_Escape));
    A_Load = makeAction("A_Load", _(QStringLiteral("Načíst...")), QString());
    A_Save = makeAction("A_Save", _(QStringLiteral("Uložit...")), QString());
    side->addStretch(1);
    BevelJenVlastni = new QFrame(this);
    BevelJenVlastni->setObjectName(QStringLiteral("BevelJenVlastni"));
    BevelJenVlastni->setFrameShape(QFrame::HLine);
    side->addWidget(BevelJenVlastni);
    CheckBoxJenVlastni = new QCheckBox(_(QStringLiteral("Jen vlastní")), this);
    CheckBoxJenVlastni->setObjectName(QStringLiteral("CheckBoxJenVlastni"));
    side->addWidget(CheckBoxJenVlastni);

    connect(A_New, &QAction::triggered, this, &TListFilterForm::A_NewExecute);
    connect(A_NewAsCopy, &QAction::triggered, this, &TListFilterForm::A_NewAsCopyExecute);
    connect(A_Edit, &QAction::triggered, this, &TListFilterForm::A_EditExecute);
    connect(A_Rename, &QAction::triggered, this, &TListFilterForm::A_RenameExecute);
    connect(A_Delete, &QAction::triggered, this, &TListFilterForm::A_DeleteExecute);
    connect(A_Use_Filter, &QAction::triggered, this, &TListFilterForm::A_Use_FilterExecute);
    connect(A_NoFilter, &QAction::triggered, this, &TListFilterForm::A_NoFilterExecute);
    connect(A_Load, &QAction::triggered, this, &TListFilterForm::A_LoadExecute);
    connect(A_Save, &QAction::triggered, this, &TListFilterForm::A_SaveExecute);
    // Connected to clicked, which setChecked does not emit, so setting the box below does not
    // reopen a query that is not yet open.
    connect(CheckBoxJenVlastni, &QCheckBox::clicked, this, &TListFilterForm::CheckBoxJenVlastniClick);

    // -- the grid
    TDBGridColumns& columns = DBCtrlGridFilters->Columns();
    columns.setState(TDBGridColumns::csCustomized);
    auto addColumn = [&](const QString& field, const QString& title, int width) {
        TColumn* c = columns.Add();
        c->setFieldName(field);
        c->setTitleCaption(title);
        c->setWidth(width);
        c->setReadOnly(true);
        return c;
    };
    addColumn(kFilterName, _(QStringLiteral("Název filtru")), 250);
    addColumn(kUserName, _(QStringLiteral("Uživatel")), 120);
    TColumn* gPublic = addColumn(kGPublic, _(QStringLiteral("Veřejný")), 60);
    gPublic->setCheckBox(QStringLiteral("1"), QStringLiteral("0"));
    // Remembered because applyRights switches this column between editable and read-only as the
    // current row changes.
    m_gPublicColumn = columns.IndexOf(gPublic);
    // Editing is on for the sake of the public check box; the columns were added as read-only and
    // the other two stay so.
    DBCtrlGridFilters->setOptions(DBCtrlGridFilters->Options() | dgEditing);

    // -- opening
    const bool users = TBrowserFilter::UsersAndRights();
    CheckBoxJenVlastni->setVisible(users);
    BevelJenVlastni->setVisible(users);
    // Must come before setQueryCondition, which reads the box. Without users it stays unchecked,
    // whatever the settings say.
    CheckBoxJenVlastni->setChecked(users && BrowserFilter->GetOnlyUserFilters());
    Q_SysFilter->setConnection(connection());
    Q_SysFilter->CursorLocation = clUseClient;
    D_SYSFilter->setDataSet(Q_SysFilter.get());
    setQueryCondition();
    Q_SysFilter->Open();
    DBCtrlGridFilters->setDataSource(D_SYSFilter.get());
    const QString actual = BrowserFilter->GetActualFilter();
    if (!actual.isEmpty()) {
        // When the list is limited to the user's own filters the user name is part of the key;
        // otherwise the name alone is looked for, since the filter in use may be another user's.
        if (CheckBoxJenVlastni->isChecked())
            Q_SysFilter->Locate(
                QStringLiteral("UserName;FilterName"), QVariantList { TBrowserFilter::CurrentUserName(), actual });
        else
            Q_SysFilter->Locate(kFilterName, actual);
    }
    // Attached once the query is open and placed, so the first applyRights is called by hand
    // below. While a row is being added or edited the rights are left as they are.
    Q_SysFilter->AfterScroll += [this](TCustomADODataSet& ds) {
        if (ds.State() == dsBrowse)
            applyRights();
    };
    applyRights();
}

// The grid and the scroll handler are detached first, since the handler uses this form's widgets
// and cancelling a pending edit may move the cursor. An edit still open here is discarded; closing
// through done has already posted it.
TListFilterForm::~TListFilterForm()
{
    if (DBCtrlGridFilters)
        DBCtrlGridFilters->setDataSource(nullptr);
    Q_SysFilter->AfterScroll = nullptr;
    if (Q_SysFilter->Active() && Q_SysFilter->State() != dsBrowse)
        Q_SysFilter->Cancel();
}

// Relies on the naming rule of makeAction in the constructor.
QWidget* TListFilterForm::buttonOf(QAction* action) const
{
    return findChild<QPushButton*>(QStringLiteral("B") + action->objectName().mid(1));
}

// Writes the statement for the present state of the check box and binds its values, but does not
// open it. reopenAt closes the query before calling this.
void TListFilterForm::setQueryCondition()
{
    const bool only = CheckBoxJenVlastni->isChecked();
    QStringList sql { QStringLiteral("SELECT *"), QStringLiteral("FROM ") + BrowserFilter->FiltersTableName };
    SetWherePartOfSQLSelectClause(sql, BrowserFilter->VisibleCondition(only, true));
    Q_SysFilter->SQL().setText(sql.join(QLatin1Char('\n')));
    BrowserFilter->BindParameters(*Q_SysFilter);
}

// Trimmed because a CHAR column may return the name padded with blanks.
QString TListFilterForm::currentName() const
{
    return Q_SysFilter->FieldByName(kFilterName).AsString().trimmed();
}

QString TListFilterForm::currentUser() const
{
    return Q_SysFilter->FieldByName(kUserName).AsString().trimmed();
}

// Works out from the current row what the user may do. It has to run after anything that changes
// the row or the number of rows, which is why the actions end with it.
void TListFilterForm::applyRights()
{
    const bool rows = Q_SysFilter->Active() && !Q_SysFilter->IsEmpty();
    bool mayChange = rows;
    bool publicEditable = rows;
    // A plain user may rename and delete own filters only, and publishing them needs the
    // publishing right besides. On another user's public filter, Use and Edit stay enabled while
    // Delete, Rename and the public box are off.
    if (rows && TBrowserFilter::UsersAndRights() && !TBrowserFilter::IsAdministrator()) {
        const bool own = currentUser() == TBrowserFilter::CurrentUserName();
        mayChange = own;
        publicEditable = own && TBrowserFilter::MayPublish();
    }
    if (!rows)
        // A row taken in now will be the user's own.
        publicEditable = !TBrowserFilter::UsersAndRights() || TBrowserFilter::MayPublish();
    A_Use_Filter->setEnabled(rows);
    // Enabled even for another user's filter: A_EditExecute then opens the editor without the
    // right to modify.
    A_Edit->setEnabled(rows);
    A_Delete->setEnabled(mayChange);
    A_Rename->setEnabled(mayChange);
    DBCtrlGridFilters->setEnabled(rows);
    // Kept for A_LoadExecute, which uses it to decide whether an imported filter may keep its
    // public mark.
    m_publicEditable = publicEditable;
    DBCtrlGridFilters->Columns()[m_gPublicColumn]->setReadOnly(!(rows && publicEditable));
}

// Asks until the name is acceptable or the user cancels, which returns false and leaves name
// untouched. After an empty or taken name the question returns with the original proposal. A null
// unchanged means that no existing name is accepted; renaming passes the old name there.
bool TListFilterForm::askName(
    const QString& title, const QString& proposal, const QString& takenMessage, const QString& unchanged, QString& name)
{
    const int size = BrowserFilter->FilterNameSize();
    QString text = proposal;
    for (;;) {
        if (!Input(this, title, _(QStringLiteral("Název filtru")) + QLatin1Char(':'), size, text))
            return false;
        // CHAR columns drop trailing blanks: a name is compared without them.
        text = text.trimmed().left(size);
        // Tested before the check for taken names, because the user's own old name would otherwise
        // be reported as existing.
        if (!unchanged.isNull() && text == unchanged) {
            name = text;
            return true;
        }
        if (text.isEmpty()) {
            ErrorMsg(_(QStringLiteral("Název filtru musí být zadán!")));
            text = proposal;
            continue;
        }
        if (BrowserFilter->UserHasFilter(text)) {
            ErrorMsg(takenMessage);
            text = proposal;
            continue;
        }
        name = text;
        return true;
    }
}

// Adds a row for the current context and user. On failure the error has already been shown when
// false is returned, so callers simply skip what follows.
bool TListFilterForm::appendFilter(const QString& name, const TGConfigurationContainer& filter, int gPublic)
{
    try {
        Q_SysFilter->Append();
        Q_SysFilter->FieldByName(QStringLiteral("applicationID")).setAsString(TAbstractDataModule::getApplicationID());
        Q_SysFilter->FieldByName(QStringLiteral("TypeNumber")).setAsInteger(BrowserFilter->TypeNumber);
        Q_SysFilter->FieldByName(kBrowserClassName).setAsString(BrowserFilter->BrowserClassName);
        if (!BrowserFilter->ExtendedBrowserClassName.isEmpty())
            Q_SysFilter->FieldByName(kExtendedBrowserClassName).setAsString(BrowserFilter->ExtendedBrowserClassName);
        Q_SysFilter->FieldByName(kGPublic).setAsInteger(gPublic);
        // reopenAt is given the same choice of user afterwards; the two must agree or the new row
        // is not found.
        Q_SysFilter->FieldByName(kUserName).setAsString(
            TBrowserFilter::UsersAndRights() ? TBrowserFilter::CurrentUserName() : kNoUser);
        Q_SysFilter->FieldByName(kFilterName).setAsString(name);
        filter.storeToBlobField(&Q_SysFilter->FieldByName(kFilterCCF));
        Q_SysFilter->Post();
        return true;
    } catch (const std::exception& e) {
        // A half-filled row left open would be posted by done when the dialog closes.
        if (Q_SysFilter->State() == dsInsert || Q_SysFilter->State() == dsEdit)
            Q_SysFilter->Cancel();
        ShowExceptionMessage(e);
        return false;
    }
}

// Reads the list again and moves to the given row. Whether Locate found it is not checked, as the
// row may have dropped out under the new condition.
void TListFilterForm::reopenAt(const QString& user, const QString& name)
{
    TWaitCursor wait;
    Q_SysFilter->DisableControls();
    try {
        Q_SysFilter->Close();
        setQueryCondition();
        Q_SysFilter->Open();
        Q_SysFilter->Locate(QStringLiteral("UserName;FilterName"), QVariantList { user, name });
    } catch (...) {
        // DisableControls has to be matched on the failing path too, or the grid would stay
        // frozen.
        Q_SysFilter->EnableControls();
        throw;
    }
    Q_SysFilter->EnableControls();
}

// Asks for a name, opens the editor and adds the row, each step running only if the one before
// succeeded, so a cancel at any point stores nothing.
void TListFilterForm::newFilter(bool asCopy)
{
    try {
        TGContainerPtr filter = TGConfigurationContainer::Create();
        QString proposal = _(QStringLiteral("Nový filtr"));
        // With no current row a copy becomes a plain new filter. The copied filter's name is
        // merely the proposal, and askName refuses it if the user already has a filter of that
        // name.
        if (asCopy && Q_SysFilter->Active() && !Q_SysFilter->IsEmpty()) {
            filter->loadFromBlobField(&Q_SysFilter->FieldByName(kFilterCCF));
            proposal = currentName();
        }
        QString name;
        if (askName(_(QStringLiteral("Nový filtr")), proposal,
                _(QStringLiteral("Filtr s takovým názvem již existuje!")), QString(), name)
            && BrowserFilter->ExecuteEditFilterDialog(name, filter.get(), true, SQLFilterParametersCCF)
            && appendFilter(name, *filter, 0)) {
            reopenAt(TBrowserFilter::UsersAndRights() ? TBrowserFilter::CurrentUserName() : kNoUser, name);
            // Puts Use next to hand, so the filter just made can be applied at once.
            buttonOf(A_Use_Filter)->setFocus();
        }
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
    applyRights();
}

void TListFilterForm::A_NewExecute()
{
    newFilter(false);
}

void TListFilterForm::A_NewAsCopyExecute()
{
    newFilter(true);
}

void TListFilterForm::A_EditExecute()
{
    if (!Q_SysFilter->Active() || Q_SysFilter->IsEmpty())
        return;
    try {
        TGContainerPtr filter = TGConfigurationContainer::Create();
        filter->loadFromBlobField(&Q_SysFilter->FieldByName(kFilterCCF));
        // An administrator may change any filter, another user only the own ones; for the rest the
        // editor serves as a viewer.
        const bool canModify = TBrowserFilter::IsAdministrator() || currentUser() == TBrowserFilter::CurrentUserName();
        // An editor that cannot save may still close with OK: nothing is stored then.
        if (BrowserFilter->ExecuteEditFilterDialog(currentName(), filter.get(), canModify, SQLFilterParametersCCF)
            && canModify) {
            try {
                Q_SysFilter->Edit();
                filter->storeToBlobField(&Q_SysFilter->FieldByName(kFilterCCF));
                Q_SysFilter->Post();
            } catch (...) {
                // The edit is cancelled before the error goes on to the outer handler, so the
                // message is shown with the dataset back in browse state.
                if (Q_SysFilter->State() == dsEdit)
                    Q_SysFilter->Cancel();
                throw;
            }
            buttonOf(A_Use_Filter)->setFocus();
        }
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
    applyRights();
}

// An unchanged name ends the action without touching the row.
void TListFilterForm::A_RenameExecute()
{
    if (!Q_SysFilter->Active() || Q_SysFilter->IsEmpty() || !A_Rename->isEnabled())
        return;
    const QString old = currentName();
    QString name;
    try {
        if (!askName(_(QStringLiteral("Změna názvu filtru")), old,
                _(QStringLiteral("Filtr s takovým názvem již existuje!")), old, name)
            || name == old)
            return;
        // The row is found by its old key values, the name among them.
        Q_SysFilter->Edit();
        Q_SysFilter->FieldByName(kFilterName).setAsString(name);
        Q_SysFilter->Post();
    } catch (const std::exception& e) {
        // The old name comes back when the row cannot be posted, for instance because the table
        // refuses the new one.
        if (Q_SysFilter->State() == dsEdit)
            Q_SysFilter->Cancel();
        ShowExceptionMessage(e);
    }
    applyRights();
}

// Needs the same right as renaming, taken from the action's state that applyRights set for this
// row.
void TListFilterForm::A_DeleteExecute()
{
    if (!Q_SysFilter->Active() || Q_SysFilter->IsEmpty() || !A_Delete->isEnabled())
        return;
    if (!QuestMsg(_(QStringLiteral("Opravdu si přejete zrušit filtr \"%1\" ?")).arg(currentName()), true))
        return;
    try {
        Q_SysFilter->Delete();
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
    applyRights();
}

void TListFilterForm::A_Use_FilterExecute()
{
    if (!Q_SysFilter->Active() || Q_SysFilter->IsEmpty())
        return;
    // Stored before closing, because the settings are the one way the choice leaves the dialog.
    BrowserFilter->SetActualFilter(currentName());
    done(mrOk);
}

// Clears the stored choice, so a filter used before the dialog was opened is no longer in use.
void TListFilterForm::A_NoFilterExecute()
{
    BrowserFilter->SetActualFilter(QString());
    done(mrCancel);
}

// Notes the current row first, since reopening loses it, then tries to return to it under the new
// condition.
void TListFilterForm::CheckBoxJenVlastniClick()
{
    QString user, name;
    if (Q_SysFilter->Active() && !Q_SysFilter->IsEmpty()) {
        user = currentUser();
        name = currentName();
    }
    try {
        reopenAt(user, name);
        // Saved after the list has reopened, so a failed query does not change the stored setting.
        BrowserFilter->SetOnlyUserFilters(CheckBoxJenVlastni->isChecked());
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
    applyRights();
}

void TListFilterForm::A_SaveExecute()
{
    if (!Q_SysFilter->Active() || Q_SysFilter->IsEmpty())
        return;
    TFileRequest request;
    request.kind = TFileDialogKind::Save;
    request.caption = _(QStringLiteral("Uložení filtru"));
    request.filter = fileFilterText();
    request.defaultExtension = QStringLiteral("flt");
    // The filter's name is not written into the file by FilterFileContainer; the file name
    // proposed here carries it, and loading proposes it back.
    request.fileName = currentName();
    request.owner = this;
    const QString fileName = DialogService().chooseFile(request);
    if (fileName.isEmpty())
        return;
    try {
        TWaitCursor wait;
        TGContainerPtr filter = TGConfigurationContainer::Create();
        filter->loadFromBlobField(&Q_SysFilter->FieldByName(kFilterCCF));
        BrowserFilter->FilterFileContainer(*filter, Q_SysFilter->FieldByName(kGPublic).AsInteger())
            ->saveToFile(fileName);
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
}

// Reads a filter file into a new row of the current user. The name is settled first, and the file
// is read and checked before anything is appended, so a refused file leaves the table as it was.
void TListFilterForm::A_LoadExecute()
{
    TFileRequest request;
    request.kind = TFileDialogKind::Open;
    request.caption = _(QStringLiteral("Načtení filtru"));
    request.filter = fileFilterText();
    request.defaultExtension = QStringLiteral("flt");
    request.owner = this;
    const QString fileName = DialogService().chooseFile(request);
    if (fileName.isEmpty())
        return;
    try {
        QString name;
        // completeBaseName drops just the last extension: "a.b.flt" proposes "a.b".
        if (!askName(_(QStringLiteral("Načtení filtru")), QFileInfo(fileName).completeBaseName(),
                _(QStringLiteral("Filtr s takovým názvem, pro daného uživatele, již existuje!")), QString(), name))
            return;
        TGContainerPtr file = TGConfigurationContainer::Create();
        file->loadFromFile(fileName);
        const TFilterFileContent content = BrowserFilter->ReadFilterFile(*file);
        // The public mark from the file counts only where the form allows publishing; otherwise
        // the filter comes in as not public.
        if (appendFilter(name, *content.filter, m_publicEditable ? content.gPublic : 0))
            reopenAt(TBrowserFilter::UsersAndRights() ? TBrowserFilter::CurrentUserName() : kNoUser, name);
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
    applyRights();
}

// Posts a pending edit, such as a public box just ticked, whichever way the dialog is closed, a
// cancel included. If posting fails, the edit is dropped, the error shown and the dialog stays
// open, so the user sees that the change was not kept.
void TListFilterForm::done(int r)
{
    if (Q_SysFilter->Active() && (Q_SysFilter->State() == dsEdit || Q_SysFilter->State() == dsInsert)) {
        try {
            Q_SysFilter->Post();
        } catch (const std::exception& e) {
            Q_SysFilter->Cancel();
            ShowExceptionMessage(e);
            applyRights();
            return;
        }
    }
    TAbstractDBForm::done(r);
}
