/*
 * Lets the user edit a person's working relations in a panel below the grid, while new ones are
 * created in a wizard form. When an edit moves the end date, beforePostAction() opens a
 * transaction and runs the configured follow-up steps, the post itself is written inside it, and
 * afterPostAction() commits. A failed post, a cancelled edit, the next post or the destructor
 * rolls back whatever is still open. m_cascadeLevel ties these methods together: zero means that
 * no such transaction is pending. Leaving the personal number field can also trigger a check for
 * duplicates.
 */
#include "domain/persons/BI_PracovniPomer.h"

#include "client/mainDM.h"
#include "domain/persons/F_OsobaPruvodce.h"
#include "domain/persons/RefektaGuiUtils.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"

#include <QAction>
#include <QBoxLayout>
#include <QDateTime>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <cmath>
#include <memory>

namespace {

bool editing(const TCustomADODataSet* ds)
{
    return ds && ds->Active() && (ds->State() == dsEdit || ds->State() == dsInsert);
}

// Reduces a field value to a whole day number, so that two values can be compared without their
// time of day; 45000.75 becomes 45000. Null or invalid gives 0, which makes an empty date equal to
// another empty date and different from a real one. A value that is neither a date nor a date with
// time is read as a number of days.
TDateTime dayOf(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return 0;
    if (v.canConvert<QDateTime>() && v.toDateTime().isValid())
        return std::floor(DateTimeFromQDateTime(v.toDateTime()));
    if (v.canConvert<QDate>() && v.toDate().isValid())
        return EncodeDate(v.toDate().year(), v.toDate().month(), v.toDate().day());
    return std::floor(v.toDouble());
}

} // namespace

TCSBI_PracovniPomer::TCSBI_PracovniPomer(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractNestedBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setObjectName(QStringLiteral("CSBI_PracovniPomer"));
    HelpContext = 2010;
    buildEditPanel();
}

TCSBI_PracovniPomer::~TCSBI_PracovniPomer()
{
    // An exception must not leave a destructor, so a failing rollback is swallowed here.
    try {
        rollbackCascade();
    } catch (const std::exception&) {
    }
    // The handlers capture this and have to be removed, but the data set may already be gone; the
    // expired token tells so without touching the pointer.
    if (m_hookedDataSet && !m_hookedAlive.expired()) {
        m_hookedDataSet->OnPostError.remove(m_postErrorHandler);
        m_hookedDataSet->AfterCancel.remove(m_afterCancelHandler);
    }
    // The lookup controls are child widgets and are destroyed only after this body, so they must
    // let go of the list source before it is deleted.
    for (QWidget* w : findChildren<QWidget*>())
        if (auto* lookup = qobject_cast<TDBLookupControl*>(w); lookup && lookup->ListSource() == DS_TypOsoby)
            lookup->setListSource(nullptr);
    delete DS_TypOsoby;
    delete Q_TypOsoby;
}

void TCSBI_PracovniPomer::buildEditPanel()
{
    EditPanel = new QFrame(this);
    EditPanel->setObjectName(QStringLiteral("EditPanel"));
    auto* grid = new QGridLayout(EditPanel);
    int column = 0;
    auto edit = [&](const char* name, const QString& field, const QString& label) {
        auto* e = new TDBEdit(EditPanel);
        e->setObjectName(QString::fromLatin1(name));
        e->setDataSource(DataSource);
        e->setDataField(field);
        auto* l = new QLabel(label, EditPanel);
        l->setBuddy(e);
        grid->addWidget(l, 0, column);
        // The column advances only here, after the label has been placed, so label and edit stand
        // one above the other.
        grid->addWidget(e, 1, column++);
        return e;
    };
    DBE_OsobniCislo = edit("DBE_OsobniCislo", QStringLiteral("OsobniCislo"), QStringLiteral("Osobní číslo"));
    DBE_DatumNastupu = edit("DBE_DatumNastupu", QStringLiteral("DatumNastupu"), QStringLiteral("Datum nástupu"));
    DBE_DatumUkonceni = edit("DBE_DatumUkonceni", QStringLiteral("DatumUkonceni"), QStringLiteral("Datum ukončení"));
    DBE_PoradoveCisloPP
        = edit("DBE_PoradoveCisloPP", QStringLiteral("PoradoveCisloPP"), QStringLiteral("Pořadové číslo PP"));
    DBLCB_TypOsoby = new TDBLookupComboBox(EditPanel);
    DBLCB_TypOsoby->setObjectName(QStringLiteral("DBLCB_TypOsoby"));
    DBLCB_TypOsoby->setDataSource(DataSource);
    DBLCB_TypOsoby->setDataField(QStringLiteral("Zamestnanec"));
    DBLCB_TypOsoby->setKeyField(QStringLiteral("kod"));
    DBLCB_TypOsoby->setListField(QStringLiteral("popis"));
    auto* l = new QLabel(QStringLiteral("Typ osoby"), EditPanel);
    l->setBuddy(DBLCB_TypOsoby);
    grid->addWidget(l, 0, column);
    grid->addWidget(DBLCB_TypOsoby, 1, column++);
    B_NovyPracovniPomer = new QPushButton(QStringLiteral("Nový pracovní poměr"), EditPanel);
    B_NovyPracovniPomer->setObjectName(QStringLiteral("B_NovyPracovniPomer"));
    B_ZrusitPracovniPomer = new QPushButton(QStringLiteral("Zrušit pracovní poměr"), EditPanel);
    B_ZrusitPracovniPomer->setObjectName(QStringLiteral("B_ZrusitPracovniPomer"));
    grid->addWidget(B_NovyPracovniPomer, 0, column);
    grid->addWidget(B_ZrusitPracovniPomer, 1, column);
    // The action is tested at the time of the click, so the button does nothing when there is no
    // such action.
    connect(B_NovyPracovniPomer, &QPushButton::clicked, this, [this] {
        if (A_NewRecord)
            A_NewRecord->trigger();
    });
    connect(B_ZrusitPracovniPomer, &QPushButton::clicked, this, [this] {
        if (A_DeleteRecord)
            A_DeleteRecord->trigger();
    });
    if (auto* box = qobject_cast<QBoxLayout*>(layout()))
        box->addWidget(EditPanel);
}

void TCSBI_PracovniPomer::initializeBrowser()
{
    TAbstractNestedBrowser::initializeBrowser();
    // The main data module's connection is preferred; without it the connection of the data set
    // passed in extraData is used. If neither exists, the query stays closed and the list of
    // person types has no rows.
    TADOConnection* connection = nullptr;
    if (TAbstractDataModule* dm = MainDataModule())
        connection = dm->Connection.get();
    if (!connection && extraData)
        if (TCustomADODataSet* ds = static_cast<TBrowserExtraData*>(extraData)->dataSet)
            connection = ds->Connection();
    Q_TypOsoby = new TADOQuery;
    Q_TypOsoby->setConnection(connection);
    Q_TypOsoby->CursorLocation = clUseClient;
    Q_TypOsoby->SQL().setText(QStringLiteral("select * from S_TypOsoby order by kod"));
    DS_TypOsoby = new TDataSource(Q_TypOsoby);
    DBLCB_TypOsoby->setListSource(DS_TypOsoby);
    if (connection)
        Q_TypOsoby->Open();
    // Rows are edited directly in the panel and copying is not offered, so both actions are
    // switched off. The matching editRecord() and newRecordFromCopy() do nothing either.
    for (QAction* a : { A_EditRecord, A_NewRecordFromCopy })
        if (a) {
            a->setEnabled(false);
            a->setVisible(false);
        }
}

void TCSBI_PracovniPomer::FormShow()
{
    TAbstractNestedBrowser::FormShow();
    // Repeated after the base class's FormShow(), so that the two actions end up hidden and
    // disabled whatever happened to them since initialization.
    for (QAction* a : { A_EditRecord, A_NewRecordFromCopy })
        if (a) {
            a->setEnabled(false);
            a->setVisible(false);
        }
}

TBrowserFormClass TCSBI_PracovniPomer::getBrowserFormClass()
{
    return TBrowserFormClass::of<TForm_OsobaPruvodce>();
}

// Finds the master record: the detail query takes its parameters from a data source, and the data
// set behind that source is the person. Returns null when the main data set is not a query or has
// no data source.
TCustomADODataSet* TCSBI_PracovniPomer::personDataSet() const
{
    auto* q = dynamic_cast<TADOQuery*>(mainDataSet());
    if (q && q->DataSource())
        return q->DataSource()->DataSet();
    return nullptr;
}

void TCSBI_PracovniPomer::newRecord()
{
    // Pending changes in the panel are posted first, even if it then turns out that there is no
    // person to work with.
    postCurrentRecord();
    TCustomADODataSet* person = personDataSet();
    if (!person)
        return;
    const TBrowserFormClass formClass = getBrowserFormClass();
    std::unique_ptr<TAbstractBrowserForm> wizard(
        formClass.create(this, NeedChildContainer(ccf, formClass.ClassName), person));
    // The wizard works on the person's existing record, hence the edit mode. It is destroyed
    // before the refresh, which then reads what it has stored.
    wizard->showBrowserForm(TAbstractBrowserForm::bfmEdit);
    wizard.reset();
    refreshDataSet(true);
}

void TCSBI_PracovniPomer::editRecord()
{
}

void TCSBI_PracovniPomer::newRecordFromCopy()
{
}

// ---------------------------------------------------------------- the personal number

bool TCSBI_PracovniPomer::eventFilter(QObject* watched, QEvent* event)
{
    // Every form filters the whole application's events, the edit's too.
    if (watched == DBE_OsobniCislo) {
        // The value on entry is kept so that DBE_OsobniCisloExit() can put it back if the user
        // rejects a duplicate.
        if (event->type() == QEvent::FocusIn) {
            const TField* f = DBE_OsobniCislo->Field();
            m_osobniCisloOnEntry = f ? f->Value() : QVariant();
        } else if (event->type() == QEvent::FocusOut) {
            // Exceptions must not travel through Qt's event dispatch, so they are shown here. The
            // event itself still goes on to the base class.
            try {
                DBE_OsobniCisloExit();
            } catch (const std::exception& e) {
                ShowExceptionMessage(e);
            }
        }
    }
    return TAbstractNestedBrowser::eventFilter(watched, event);
}

void TCSBI_PracovniPomer::DBE_OsobniCisloExit()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!editing(ds))
        return;
    TMainDataModule* main = MainDM();
    if (!main || !main->settings || !main->settings->KontrolovatDuplicituOsobnichCisel())
        return;
    // The typed text goes into the field before it is judged.
    DBE_OsobniCislo->UpdateRecord();
    const QString rc = ds->FieldByName(QStringLiteral("RC")).AsString();
    const QString oc = ds->FieldByName(QStringLiteral("OsobniCislo")).AsString();
    const TDateTime dn = dayOf(ds->FieldByName(QStringLiteral("DatumNastupu")).Value());
    // Despite the function's name, a true result is what leads to the question about a duplicate.
    // The question is asked only then, and a refusal restores the number held when the field got
    // the focus.
    if (CheckPersonalNumberUnique(*ds->Connection(), rc, oc, dn) && !ConfirmDuplicatePersonalNumber())
        ds->FieldByName(QStringLiteral("OsobniCislo")).setValue(m_osobniCisloOnEntry);
}

// ---------------------------------------------------------------- the end-date cascade

void TCSBI_PracovniPomer::rollbackCascade()
{
    // With nothing pending this returns at once, so the handlers, the destructor and the next post
    // can all call it freely.
    if (m_cascadeLevel == 0)
        return;
    // The state is cleared before the rollback, so a repeated call, or one made after the rollback
    // has thrown, does not try again.
    m_cascadeLevel = 0;
    m_cascadeRan = false;
    TCustomADODataSet* ds = mainDataSet();
    if (ds && ds->Connection() && ds->Connection()->InTransaction())
        ds->Connection()->RollbackTrans();
}

void TCSBI_PracovniPomer::beforePostAction()
{
    // A post that failed before it wrote left its transaction behind.
    rollbackCascade();
    TAbstractNestedBrowser::beforePostAction();
    TCustomADODataSet* ds = mainDataSet();
    // Only an edit of an existing row has an earlier end date to compare with; an insert runs no
    // steps.
    if (!runsEndDateCascade || !ds || ds->State() != dsEdit)
        return;
    TField& end = ds->FieldByName(QStringLiteral("DatumUkonceni"));
    const TDateTime oldEnd = dayOf(end.OldValue());
    const TDateTime newEnd = dayOf(end.Value());
    // Days are compared, not times. Setting an empty end date gives 0 against a day number and
    // counts as a change, as does clearing one.
    if (oldEnd == newEnd)
        return;
    TMainDataModule* main = MainDM();
    const bool memberships = main && main->settings && main->settings->UkoncovatRozdeleniDlePP();
    const bool calendars = main && main->settings && main->settings->UkoncovatKalendarDlePP();
    const bool media = main && main->settings && main->settings->UkoncovatIDMediumDlePP();
    if (!memberships && !calendars && !media)
        return;
    // The rows hang on the key as it is stored.
    const QString rc = ds->FieldByName(QStringLiteral("RC")).OldValue().toString();
    const QString oc = ds->FieldByName(QStringLiteral("OsobniCislo")).OldValue().toString();
    const TDateTime dn = dayOf(ds->FieldByName(QStringLiteral("DatumNastupu")).OldValue());
    TADOConnection& connection = *ds->Connection();
    // The transaction starts before the steps and stays open across the post, so the steps and the
    // changed row are committed or rolled back together.
    m_cascadeLevel = connection.BeginTrans();
    // The handlers are added once for each data set and stay for later posts; they are added anew
    // only when the data set is a different one or the remembered one has died.
    if (m_hookedDataSet != ds || m_hookedAlive.expired()) {
        m_hookedDataSet = ds;
        m_hookedAlive = ds->LivenessToken.watch();
        m_postErrorHandler
            = ds->OnPostError.add([this](TCustomADODataSet&, EDatabaseError&, TDataAction&) { rollbackCascade(); });
        m_afterCancelHandler = ds->AfterCancel.add([this](TCustomADODataSet&) { rollbackCascade(); });
    }
    try {
        m_cascadeRan = RunEmploymentEndDateSteps(connection, rc, oc, dn, oldEnd, newEnd, memberships, calendars, media);
    } catch (...) {
        // The steps may have written some rows already, so they are undone before the exception is
        // passed on to the caller.
        rollbackCascade();
        throw;
    }
}

void TCSBI_PracovniPomer::afterPostAction()
{
    TAbstractNestedBrowser::afterPostAction();
    // An ordinary post that started no cascade ends here.
    if (m_cascadeLevel == 0)
        return;
    // The flag is copied because the state is reset before the commit, while the message comes
    // after it.
    const bool ran = m_cascadeRan;
    m_cascadeLevel = 0;
    m_cascadeRan = false;
    mainDataSet()->Connection()->CommitTrans();
    // After the commit, so that the box holds no write lock.
    if (ran)
        ShowEmploymentEndDateChanged();
}
