/*
 * Rebuilds the application's access groups from the divisions of one chosen type. The constructor
 * offers the types and restores the last choice from the database variables. A_OKExecute validates
 * the choice, asks for confirmation, stores it and calls synchronize, which leaves the work to
 * SyncAccessGroups_Run and shows its steps in a splash window. Errors found before the run are
 * thrown to the action's handler, while those of the run itself are logged and shown inside
 * synchronize.
 */
#include "domain/persons/divisions/F_SynchronizacePristSkupin.h"

#include "database/DBPublicVariables.h"
#include "domain/persons/divisions/RozdeleniUtils.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ui/GMessags.h"
#include "foundation/ui/GProgress.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Names under which the last choice is stored for the application ID; the constructor reads them
// and A_OKExecute writes them, so a renamed one loses the saved setting.
const QString TypeVariable = QStringLiteral("AccGrpSynSubDivType");
const QString HierarchyVariable = QStringLiteral("AccGrpSynAppHierarchy");
const QString SystemCategory = QStringLiteral("Systém");

// Null when there is no data module or it has no connection, so callers test the result before
// asking whether it is connected.
TADOConnection* mainConnection()
{
    TAbstractDataModule* m = MainDataModule();
    return m && m->Connection ? m->Connection.get() : nullptr;
}

} // namespace

TSynchronizacePristupovychSkupinForm::TSynchronizacePristupovychSkupinForm(
    QWidget* AOwner, TGConfigurationContainer* _ccf)
    : TAbstractStatusSavingForm(AOwner, _ccf, QString())
{
    TWaitCursor hourglass;
    setObjectName(QStringLiteral("SynchronizacePristupovychSkupinForm"));
    setWindowTitle(QStringLiteral("Synchronizace skupin osob pro zabezpečení v aplikaci"));
    HelpContext = 2670;
    DBLCB_TypRozdeleni = new TDBLookupComboBox(this);
    DBLCB_TypRozdeleni->setObjectName(QStringLiteral("DBLCB_TypRozdeleni"));
    CB_UplatnitHierarchii = new QCheckBox(QStringLiteral("Uplatnit hierarchii rozdělení"), this);
    CB_UplatnitHierarchii->setObjectName(QStringLiteral("CB_UplatnitHierarchii"));
    A_OK = new QAction(QStringLiteral("S&ynchronizovat"), this);
    A_OK->setObjectName(QStringLiteral("A_OK"));
    A_OK->setToolTip(QStringLiteral("Synchronizovat přístupové skupiny podle rozdělení zadaného typu"));
    // Return and Enter start the synchronization from anywhere in the form. The buttons below have
    // autoDefault switched off so that none of them claims Enter for itself.
    A_OK->setShortcuts({ QKeySequence(Qt::Key_F12), QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter) });
    A_Cancel = new QAction(QStringLiteral("&Storno"), this);
    A_Cancel->setObjectName(QStringLiteral("A_Cancel"));
    A_Cancel->setToolTip(QStringLiteral("Uzavřít formulář bez syncronizace"));
    A_Cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    auto* buttons = new QDialogButtonBox(this);
    // Adding the actions to the form is what makes their shortcuts work; the buttons merely
    // trigger them, so a key and a click take the same path.
    for (QAction* a : { A_OK, A_Cancel }) {
        addAction(a);
        QPushButton* b = buttons->addButton(a->text(), QDialogButtonBox::ActionRole);
        b->setToolTip(a->toolTip());
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
    }
    // Exceptions must not escape from a Qt slot, so they end here as messages, including the one
    // A_OKExecute throws when no type is chosen. The more specific Exception has to be caught
    // first.
    connect(A_OK, &QAction::triggered, this, [this] {
        try {
            A_OKExecute();
        } catch (const Exception& e) {
            ShowExceptionMessage(e);
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
        }
    });
    connect(A_Cancel, &QAction::triggered, this, &TSynchronizacePristupovychSkupinForm::A_CancelExecute);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Typ rozdělení"), DBLCB_TypRozdeleni);
    form->addRow(QString(), CB_UplatnitHierarchii);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    TADOConnection* c = mainConnection();
    m_types = std::make_unique<TADOQuery>();
    m_types->setConnection(c);
    m_types->SQL().setText(QStringLiteral("select kod, popis from typRozdeleni order by popis"));
    m_typesSource = std::make_unique<TDataSource>(m_types.get());
    DBLCB_TypRozdeleni->setKeyField(QStringLiteral("kod"));
    DBLCB_TypRozdeleni->setListField(QStringLiteral("popis;kod"));
    DBLCB_TypRozdeleni->setDropDownRows(15);
    DBLCB_TypRozdeleni->setListSource(m_typesSource.get());
    // Without a live connection the list stays empty and the form still opens; typeExists then
    // refuses the choice on OK.
    if (c && c->Connected())
        m_types->Open();
    const QString appID = TAbstractDataModule::getApplicationID();
    bool isNumber = false;
    // A stored "3" selects type 3, while a text that is no number, such as "abc", falls back to 7,
    // the same value used when nothing is stored.
    int type = TDBPublicVariables::DBGetValueDefault(c, appID, TypeVariable, QStringLiteral("7")).trimmed().toInt(&isNumber);
    DBLCB_TypRozdeleni->setKeyValue(isNumber ? type : 7);
    // Ticked is stored as "-1" and unticked as "0"; any other text, even "1", reads as unticked.
    CB_UplatnitHierarchii->setChecked(
        TDBPublicVariables::DBGetValueDefault(c, appID, HierarchyVariable, QStringLiteral("0")).trimmed()
        == QLatin1String("-1"));
}

// m_typesSource is destroyed before the base class deletes the combo, so the combo is detached
// from it first.
TSynchronizacePristupovychSkupinForm::~TSynchronizacePristupovychSkupinForm()
{
    DBLCB_TypRozdeleni->setListSource(nullptr);
}

// Nothing is stored or changed until the type has passed its checks and the user has confirmed. A
// null key leaves isNumber false and so counts as no choice.
void TSynchronizacePristupovychSkupinForm::A_OKExecute()
{
    const QVariant key = DBLCB_TypRozdeleni->KeyValue();
    bool isNumber = false;
    const int type = key.isNull() ? 0 : key.toString().trimmed().toInt(&isNumber);
    // The stored type stays the combo's key even when the database holds no
    // such type: the combo then shows nothing, and nothing counts as chosen.
    if (isNumber && !typeExists(type))
        isNumber = false;
    if (!isNumber) {
        DBLCB_TypRozdeleni->setFocus();
        throw Exception(QStringLiteral("Není zadán typ rozdělení!"));
    }
    if (!QuestMsg(QStringLiteral("Aktuální nastavení skupin osob pro zabezpečení v aplikaci bude ztraceno!\r\n"
                                 "Opravdu si přejete synchronizovat nastavení skupin osob pro zabezpečení v aplikaci "
                                 "podle zadaného typu rozdělení osob?"),
            true))
        return;
    TADOConnection* c = mainConnection();
    const QString appID = TAbstractDataModule::getApplicationID();
    // Written before the run starts, so the choice does not depend on how the synchronization
    // ends.
    TDBPublicVariables::DBSetValue(c, appID, TypeVariable, QString::number(type), {});
    TDBPublicVariables::DBSetValue(
        c, appID, HierarchyVariable, CB_UplatnitHierarchii->isChecked() ? QStringLiteral("-1") : QStringLiteral("0"), {});
    synchronize(type, CB_UplatnitHierarchii->isChecked());
    // Also reached after a failed run, because synchronize reports its errors itself and does not
    // pass them on.
    done(mrOk);
}

// Asks the database afresh instead of searching the combo's list, which was loaded when the form
// was built. Without a connection the answer is false.
bool TSynchronizacePristupovychSkupinForm::typeExists(int divisionType) const
{
    TADOConnection* c = mainConnection();
    if (!c || !c->Connected())
        return false;
    TADOQuery q;
    q.setConnection(c);
    q.CursorLocation = clUseClient;
    q.SQL().setText(QStringLiteral("select kod from typRozdeleni where kod = :kod"));
    q.Parameters().ParamByName(QStringLiteral("kod")).Value = divisionType;
    q.Open();
    const bool found = !q.IsEmpty();
    q.Close();
    return found;
}

// Escape is this action's shortcut, so with the list dropped down the first press closes just the
// list and the second one the form.
void TSynchronizacePristupovychSkupinForm::A_CancelExecute()
{
    if (DBLCB_TypRozdeleni->hasFocus() && DBLCB_TypRozdeleni->ListVisible()) {
        DBLCB_TypRozdeleni->CloseUp(false);
        return;
    }
    done(mrCancel);
}

// Reports both success and failure to the log and to the user, and lets no std::exception out.
void TSynchronizacePristupovychSkupinForm::synchronize(int divisionType, bool applyHierarchy)
{
    TAbstractDataModule* m = MainDataModule();
    const QString type = QString::number(divisionType);
    // Declared outside the try block so that the catch branch can close the window before it shows
    // its message.
    std::unique_ptr<TSplashWindow> splash;
    try {
        // Thrown inside the try so that a missing connection is reported the same way as a failed
        // run.
        if (!m || !m->Connection)
            throw Exception(QStringLiteral("Není připojena databáze!"));
        TADOConnection& c = *m->Connection;
        const QString appID = TAbstractDataModule::getApplicationID();
        const QString user = m->userName();
        // One transaction: a failure leaves the groups, and the rights
        // restricted by them, as they were.
        SyncAccessGroups_Run(c, divisionType, appID, user, applyHierarchy, [&](int step) {
            // Step 1 removes the old groups, step 2 creates the new ones, and any other number is
            // taken as the assignment of persons. The first call creates the window and later
            // calls only change its text.
            const QString text = step == 1
                ? QStringLiteral("Rušení seznamu přístupových skupin...")
                : step == 2 ? QStringLiteral("Vytváření seznamu přístupových skupin podle rozdělení typu: ") + type
                        + QStringLiteral("...")
                            : QStringLiteral("Synchronizace přiřazení osob do přístupových skupin podle rozdělení typu: ")
                        + type + QStringLiteral("...");
            if (!splash)
                splash.reset(TSplashWindow::CreateSplashWindow(this, text, false, false, false));
            else
                splash->setTextMessage(text);
        });
        // Closed before the final message, so that the progress text does not stay on screen
        // behind it.
        splash.reset();
        m->addRecordToLog(QStringLiteral("Synchronizace přístupových skupin podle rozdělení typu: ") + type
                + QStringLiteral("."),
            SystemCategory, {});
        InfoMsg(QStringLiteral("Synchronizace přístupových skupin podle rozdělení typu: %1, k datu: %2, proběhla v pořádku.")
                    .arg(type, DateToStr(Date())));
    } catch (const std::exception& e) {
        splash.reset();
        // Exception carries its text as a QString in Message(); for other exceptions what() is
        // read as UTF-8.
        const QString text
            = dynamic_cast<const Exception*>(&e) ? static_cast<const Exception&>(e).Message() : QString::fromUtf8(e.what());
        // m can be null here, as the missing data module is one of the errors that lead to this
        // branch; the message is then shown without a log entry.
        if (m)
            m->addRecordToLog(QStringLiteral("Chyba při synchronizaci přístupových skupin podle rozdělení osob!"),
                SystemCategory, QStringLiteral("Text chyby:\r") + text);
        if (auto* ex = dynamic_cast<const Exception*>(&e))
            ShowExceptionMessage(*ex);
        else
            ShowExceptionMessage(e);
    }
}
