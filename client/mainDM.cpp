/*
 * Holds the client's current period and application settings beside the frame's connection, and
 * offers both to scripts, reports and browsers as variables. The constructor creates the two
 * objects, constructInProgram hands the period the connection, and a connect that ends with result
 * 2 loads the user's period and settings. The filter methods build SQL text from the access
 * restriction and the period's bounds. Reading a medium or a template runs through
 * withReadingTerminal, which brackets the work with registration and communication. The terminal
 * form and agent launches go through replaceable functions kept process-wide.
 */
#include "client/mainDM.h"
#include "frame/RecordDeletion.h"

#include "client/F_TerminalCommunication.h"
#include "client/RefektaDBStructure.h"

#include "client/core/SecurityKeys.h"
#include "client/core/TerminalDriverBinding.h"
#include "database/DBPlatform.h"
#include "foundation/Format.h"
#include "foundation/GNumbers.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/AgentExecutor.h"
#include "platform/ui/DialogService.h"
#include "frame/Formula.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/OsEnvironment.h"
#include "platform/os/Translation.h"

#include <QBuffer>
#include <QGuiApplication>

#include <cmath>

namespace {

// The terminal communication form over the module's connection, time-out,
// user and the form's context of the user's settings.
void openTerminalCommunicationForm(TMainDataModule& module, int actionType)
{
    // Without a security object or a container of user settings the form gets a null context, so
    // the terminal action still opens.
    TGConfigurationContainer* formSettings = module.security && module.security->userSettingCCF
        ? NeedChildContainer(module.security->userSettingCCF, QStringLiteral("TerminalCommunicationForm"))
        : nullptr;
    TTerminalCommunicationForm form(ApplicationMainForm(), module.Connection.get(),
        module.Connection->ConnectionTimeout, module.userName(), formSettings, actionType);
    DialogService().execDialog(&form, mrCancel, form.windowTitle());
}

// The one process-wide slot for the terminal action. It is a function's static, so it is set up at
// the first call whatever the order of start-up, and it begins with the real form; callers assign
// through the returned reference.
TMainDataModule::TTerminalsActionHook& terminalsHook()
{
    static TMainDataModule::TTerminalsActionHook hook = openTerminalCommunicationForm;
    return hook;
}

TMainDataModule::TAgentRunner& agentRunner()
{
    // Starts empty, and an empty runner means that RunAgent launches the agent itself.
    static TMainDataModule::TAgentRunner runner;
    return runner;
}

// A custom right as constructInProgram registers it. The name is read as Latin-1 and the title as
// UTF-16, so Czech letters belong in the title alone; both are read up to their terminating zero.
struct TCustomRightText {
    const char* name;
    const char16_t* title;
};
constexpr TCustomRightText CustomRights[] = {
    { "TS_REFEKTA", u"Objednávání - výběr refekty" },
    { "TS_PREHLED", u"Objednávání - přehled" },
    { "TS_UCET", u"Objednávání - účet" },
    { "TS_DOCHAZKA", u"Objednávání - docházka" },
    { "TS_OBJ_PO_UZAVERCE", u"Objednávání - objednání jídla po uzávěrce" },
    { "TS_ZRUS_PO_UZAVERCE", u"Objednávání - zrušení objednávky po uzávěrce" },
};

// The reason a driver is told for reading a medium or a template.
constexpr int ReadingReason = 16;

// The table whose restriction filter accessGroupRestriction asks for.
// FiltrPodlePravaNaPristupoveSkupiny writes the same name into its SQL text, so a change here has
// to be made there too.
const QString AccessGroupTable = QStringLiteral("PristupovaSkupinaOsob");

QString languageCode()
{
    // Two capital letters from the front of the current language: a name such as "cs_CZ" gives
    // "CS".
    return GetCurrentLanguage().left(2).toUpper();
}

} // namespace

// ---- the look-up that the stations and the benchmark share

bool FindWorkingRelationByIDMedium(TADOConnection& connection, const QString& keyID, QString& RC,
    QString& osobniCislo, TDateTime& datumNastupu, bool PouzitKod2)
{
    // Cleared before the database is touched, so a miss or a failing query leaves no values of an
    // earlier medium in the outputs.
    RC.clear();
    osobniCislo.clear();
    datumNastupu = 0;
    TADOQuery q;
    q.setConnection(&connection);
    q.SQL().Add(QStringLiteral("SELECT PrirazeniKarty.RC, PrirazeniKarty.OsobniCislo, PrirazeniKarty.DatumNastupu "
                               "FROM PrirazeniKarty"));
    // With the second code the card table has to be joined, because the assignments hold the first
    // code alone; both branches open the WHERE clause that the next line continues with AND.
    if (PouzitKod2)
        q.SQL().Add(QStringLiteral("INNER JOIN Karta ON Karta.Kod = PrirazeniKarty.KodKarty WHERE Karta.Kod2 = :keyID"));
    else
        q.SQL().Add(QStringLiteral("WHERE PrirazeniKarty.KodKarty = :keyID"));
    // The two bounds differ on purpose of the comparison: the assignment is measured against the
    // present moment, the return against today's midnight. A card assigned at 8:00 is found from
    // 8:00 on, and one whose return is stored as today's date still counts for the whole of today.
    q.SQL().Add(QStringLiteral("AND PrirazeniKarty.DatumPrideleni <= %1 AND (PrirazeniKarty.DatumVraceni IS NULL OR "
                               "PrirazeniKarty.DatumVraceni >= %2) ORDER BY PrirazeniKarty.DatumPrideleni")
            .arg(DB_DateTimeToSQLConst(connection, false, Now()), DB_DateTimeToSQLConst(connection, false, Date())));
    q.Parameters().ParamByName(QStringLiteral("keyID")).Value = keyID;
    q.Open();
    const bool found = !q.IsEmpty();
    if (found) {
        // The order by date of assignment makes this the earliest when several assignments are
        // valid at once.
        q.First();
        RC = q.FieldByName(QStringLiteral("RC")).AsString();
        osobniCislo = q.FieldByName(QStringLiteral("OsobniCislo")).AsString();
        datumNastupu = q.FieldByName(QStringLiteral("DatumNastupu")).AsDateTime();
    }
    q.Close();
    return found;
}

TMainDataModule* MainDM()
{
    // The cast also gives null when the process runs with a data module of another kind, so
    // callers have to test the result.
    return dynamic_cast<TMainDataModule*>(MainDataModule());
}

void TMainDataModule::SetTerminalsActionHook(TTerminalsActionHook hook)
{
    // A null hook puts the form back instead of emptying the slot, so terminalsAction has a
    // function to call after any call of this setter.
    terminalsHook() = hook ? std::move(hook) : TTerminalsActionHook(openTerminalCommunicationForm);
}

bool TMainDataModule::HasTerminalsActionHook()
{
    // True with the built-in form as well as with a replacement, as the slot starts filled.
    return bool(terminalsHook());
}

void TMainDataModule::SetAgentRunner(TAgentRunner runner)
{
    agentRunner() = std::move(runner);
}

void TMainDataModule::RunAgent(TAgentExecutor& executor)
{
    // The installed runner replaces both the launch and the waiting; nothing below is reached
    // then.
    if (agentRunner()) {
        agentRunner()(executor);
        return;
    }
    executor.launchAgent(true, true, 50);
    executor.waitForAgent(true, true);
}

// ---- construction

TMainDataModule::TMainDataModule()
{
    setObjectName(QStringLiteral("MainDataModule"));
    // The display name belongs to the GUI application. In a program that runs on a plain
    // QCoreApplication the cast gives null and the name is left alone.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setApplicationDisplayName(_(QStringLiteral("Refekta")));
    // Both exist before any connect: the connect override uses them.
    period = CreateRefektaPeriod(getApplicationID(), PeriodBrowserClass);
    settings = std::make_unique<TRefektaApplicationSettings>();
    // The memberships of persons in a division (canteens, price categories
    // and the other division types) name it by its type and code without a
    // key of the structure.
    RegisterRecordReference(QStringLiteral("Rozdeleni"),
        { QStringLiteral("RozdeleniOsob"), { QStringLiteral("KodTypuRozdeleni"), QStringLiteral("Rozdeleni") },
            { QStringLiteral("KodTypuRozdeleni"), QStringLiteral("Kod") } });
}

TMainDataModule::~TMainDataModule()
{
    // The period was given a bare pointer to the inherited connection, so both objects go here,
    // while the base part of the module still stands.
    settings.reset();
    period.reset();
}

// Runs the frame's construction first, because the rights below are added to the security object
// without a null test and the connection is handed on from here.
void TMainDataModule::constructInProgram()
{
    TVelAbstractDataModule::constructInProgram();
    for (const TCustomRightText& right : CustomRights)
        security->addCustomRight(QString::fromLatin1(right.name), QString::fromUtf16(right.title));
    // The period gets the connection even when it is not open yet; connectToDatabase hands it over
    // again after a successful connect.
    if (period)
        period->setConnection(Connection.get());
    // Local settings are read at this point only if the frame's construction has already left the
    // connection open.
    if (Connection->Connected())
        settings->loadLocalSettings();
}

// ---- overrides

QString TMainDataModule::getSecretsKey()
{
    return DirectoryPasswordKey(getMainConfigurationContainer());
}

bool TMainDataModule::firstApplicationStartProcedure()
{
    const bool result = TVelAbstractDataModule::firstApplicationStartProcedure();
    // The stamp is written only after the frame reports success. The false argument means that the
    // global settings in memory are judged as they are, without reading them again.
    if (result)
        setInstallationTimestamp(false);
    return result;
}

void TMainDataModule::afterUpgradeAction()
{
    TVelAbstractDataModule::afterUpgradeAction();
    setInstallationTimestamp(false);
}

int TMainDataModule::connectToDatabase(bool performLogin, bool lookupParams)
{
    const int result = TVelAbstractDataModule::connectToDatabase(performLogin, lookupParams);
    // Any other result leaves the period and the settings as they were, so a failed reconnect does
    // not reset them here.
    if (result == 2) {
        if (period) {
            // The connection has to be set first, since the default period of the user is loaded
            // right after it.
            period->setConnection(Connection.get());
            period->loadCurrentUserDefaultPeriod();
        }
        settings->getCurrentUserSettings();
        settings->loadGlobalSettings();
    }
    return result;
}

void TMainDataModule::addScriptVariables(TGConfigurationContainer* scriptVariables)
{
    TVelAbstractDataModule::addScriptVariables(scriptVariables);
    SetStringVariable(scriptVariables, QStringLiteral("Language"), languageCode());
    // A program without a period still gets both variables, with the value 0, so scripts that name
    // them find them defined.
    SetDateTimeVariable(scriptVariables, QStringLiteral("PocatekAktObdobi"), period ? period->firstDay() : 0);
    SetDateTimeVariable(scriptVariables, QStringLiteral("KonecAktObdobi"), period ? period->lastDay() : 0);
    // Scripts and reports receive the restriction as it is, empty for an unrestricted user;
    // addUserBrowserVariables puts a neutral condition in its place.
    SetStringVariable(scriptVariables, QStringLiteral("RIGHTS_FiltrNaPristupoveSkupiny"), accessGroupRestriction());
}

TDBStructureClass TMainDataModule::getDBStructureClass()
{
    return DBStructureClassOf<TRefektaDBStructure>();
}

void TMainDataModule::addReportVariables(TGConfigurationContainer* repVar)
{
    TVelAbstractDataModule::addReportVariables(repVar);
    SetStringVariable(repVar, QStringLiteral("Language"), languageCode());
    const struct {
        const char* variable;
        const char* table;
        const char* field;
    } rights[] = {
        { "Rights_Osoba_Prijmeni", "Osoba", "Prijmeni" },
        { "Rights_Osoba_Jmeno", "Osoba", "Jmeno" },
        { "Rights_Osoba_RC", "Osoba", "RC" },
        { "Rights_PP_OsobniCislo", "PracovniPomer", "OsobniCislo" },
        { "Rights_PP_DatumNastupu", "PracovniPomer", "DatumNastupu" },
        { "Rights_PP_DatumUkonceni", "PracovniPomer", "DatumUkonceni" },
    };
    // Each variable becomes 1 when the user may read the field and 0 otherwise; without a security
    // object all six are 0.
    for (const auto& r : rights)
        SetIntegerVariable(repVar, QString::fromLatin1(r.variable),
            security && security->getRightFieldRead(QString::fromLatin1(r.table), QString::fromLatin1(r.field)) ? 1
                                                                                                                 : 0);
    SetStringVariable(repVar, QStringLiteral("RIGHTS_FiltrNaPristupoveSkupiny"), accessGroupRestriction());
}

void TMainDataModule::addUserBrowserVariables(TGConfigurationContainer* browserVariables)
{
    // The frame's current date and time are not offered in the client.
    SetDateTimeVariable(browserVariables, QStringLiteral("PocatekAktObdobi"), period ? period->firstDay() : 0);
    SetDateTimeVariable(browserVariables, QStringLiteral("KonecAktObdobi"), period ? period->lastDay() : 0);
    // An empty restriction becomes the condition 0 = 0, which is true for any row, so a browser's
    // SQL can join the variable with AND without testing whether it is empty.
    const QString restriction = accessGroupRestriction();
    SetStringVariable(browserVariables, QStringLiteral("_AccessGroupRestrictionFilter"),
        restriction.isEmpty() ? QStringLiteral("0 = 0") : restriction);
}

void TMainDataModule::addBrowserRowSettingVariables(TExpressionEvaluator* evaluator)
{
    TVelAbstractDataModule::addBrowserRowSettingVariables(evaluator);
    // DateOf drops any time part, so row conditions can compare the variable with plain dates.
    evaluator->addVariable(QStringLiteral("AktualniObdobi"), _(QStringLiteral("Aktuální zpracovávané období")),
        QVariant(DateOf(period ? period->firstDay() : 0)));
}

// ---- own operations

void TMainDataModule::setInstallationTimestamp(bool AtFirstLoadGlobalSetting)
{
    TWaitCursor wait;
    if (!Connection->Connected())
        return;
    // Reading first matters when the database may hold a stamp that the settings in memory do not
    // show yet; otherwise the test below would take it for missing.
    if (AtFirstLoadGlobalSetting)
        settings->loadGlobalSettings();
    // Zero stands for no stamp. Once one is stored, further calls change nothing, which is why
    // first start, upgrade and restructuring can all call this.
    if (FltIsZero(settings->installationTimestamp())) {
        settings->setInstallationTimestamp(Now());
        settings->storeGlobalSettings();
    }
}

bool TMainDataModule::findWorkingRelationAccordingToIDMedium(
    const QString& keyID, QString& RC, QString& osobniCislo, TDateTime& datumNastupu, bool PouzitKod2)
{
    return FindWorkingRelationByIDMedium(*Connection, keyID, RC, osobniCislo, datumNastupu, PouzitKod2);
}

QString TMainDataModule::accessGroupRestriction() const
{
    // An empty text means no restriction, and that is also the answer while there is no security
    // object.
    return security ? security->getTableRestrictionFilter(AccessGroupTable) : QString();
}

const IRefektaPeriod& TMainDataModule::requirePeriod() const
{
    // SQL text cannot be built without bounds, so a missing period is an error here, unlike in the
    // variables above, which fall back to 0.
    if (!period)
        throw Exception(QStringLiteral("Aktuální období není v tomto programu k dispozici!"));
    return *period;
}

QString TMainDataModule::periodFirstDaySQL() const
{
    return requirePeriod().firstDaySQLConst();
}

QString TMainDataModule::periodLastDaySQL() const
{
    return requirePeriod().lastDaySQLConst();
}

QString TMainDataModule::FiltrPodlePravaNaPristupoveSkupiny(const QString& tabulka, bool jenRC)
{
    // Tested before the period is asked for: an unrestricted user gets the empty text even in a
    // program without a period, while a restricted one gets the exception of requirePeriod.
    const QString restriction = accessGroupRestriction();
    if (restriction.isEmpty())
        return {};
    // The restriction names the group table itself, so it keeps its name here.
    QString sql = QStringLiteral("EXISTS (SELECT 1 FROM PrirazeniOsobDoPristSkup POPS_F INNER JOIN "
                                 "PristupovaSkupinaOsob ON POPS_F.Kod = PristupovaSkupinaOsob.Kod WHERE POPS_F.RC = %1.RC")
                      .arg(tabulka);
    // One person can have several working relations. With jenRC the person's RC alone has to
    // match; otherwise the personal number and the starting date have to match too, so a group of
    // one relation does not count for another.
    if (!jenRC)
        sql += QStringLiteral(" AND POPS_F.OsobniCislo = %1.OsobniCislo AND POPS_F.DatumNastupu = %1.DatumNastupu")
                   .arg(tabulka);
    // A membership counts when it overlaps the period by at least one day: for May, one lasting
    // from 20 April to 3 May passes and one starting on 1 June does not. The brackets around the
    // restriction keep an OR inside it from loosening the other conditions.
    sql += QStringLiteral(" AND POPS_F.PlatnostOd <= %1 AND (POPS_F.PlatnostDo >= %2 OR POPS_F.PlatnostDo IS NULL)"
                          " AND (%3))")
               .arg(periodLastDaySQL(), periodFirstDaySQL(), restriction);
    return sql;
}

QString TMainDataModule::FiltrPodleRozdeleni(int typrozdeleni, const QString& kodrozdeleni, bool aktObdobi,
    TDateTime datum, bool vcetnevnorenych, const QString& jmenotabulky, bool filtrJenRC)
{
    // An empty code stays '' and is no NULL.
    const QString code = DB_VariantToSQLConst(Connection.get(), QVariant(kodrozdeleni), false);
    const QString type = QString::number(typrozdeleni);
    QString sql = QStringLiteral("EXISTS (SELECT 1 FROM RozdeleniOsob RO_F");
    // The hierarchy table is joined by type and code together, as a code by itself does not name a
    // division. Membership is then found through the rows of that table, with the wanted division
    // on the superior side.
    if (vcetnevnorenych)
        sql += QStringLiteral(" INNER JOIN HierarchieRozdeleni HR_F ON HR_F.TypPodrizene = RO_F.KodTypuRozdeleni AND "
                              "HR_F.KodPodrizene = RO_F.Rozdeleni");
    sql += QStringLiteral(" WHERE RO_F.RC = %1.RC").arg(jmenotabulky);
    if (!filtrJenRC)
        sql += QStringLiteral(" AND RO_F.OsobniCislo = %1.osobniCislo AND RO_F.DatumNastupu = %1.datumNastupu")
                   .arg(jmenotabulky);
    // Both values are passed to one arg() call, which fills the markers in a single pass, so a
    // percent sign with a digit inside the division's code is not taken for a marker.
    if (vcetnevnorenych)
        sql += QStringLiteral(" AND HR_F.TypNadrazene = %1 AND HR_F.KodNadrazene = %2").arg(type, code);
    else
        sql += QStringLiteral(" AND RO_F.KodTypuRozdeleni = %1 AND RO_F.Rozdeleni = %2").arg(type, code);
    // With aktObdobi the datum is ignored. Otherwise both bounds are the same day, and the overlap
    // test below turns into "valid on that day".
    const QString first = aktObdobi ? periodFirstDaySQL() : dateToSQLConst(datum, false);
    const QString last = aktObdobi ? periodLastDaySQL() : first;
    sql += QStringLiteral(" AND RO_F.PlatnostOd <= %1 AND (RO_F.PlatnostDo >= %2 OR RO_F.PlatnostDo IS NULL))")
               .arg(last, first);
    return sql;
}

QString TMainDataModule::VratOsobniCisloZamestnance(const QString& RC, TDateTime datum)
{
    TADOQuery q;
    q.setConnection(Connection.get());
    // The end of the relation is not part of the condition, so one that has already ended can be
    // returned. With relations begun in March and June, a day in May gives the March one and a day
    // in July the June one.
    q.SQL().Add(QStringLiteral("SELECT OsobniCislo, DatumNastupu FROM PracovniPomer WHERE RC = :RC AND DatumNastupu <= "
                               "%1 ORDER BY DatumNastupu DESC")
            .arg(dateToSQLConst(datum, false)));
    q.Parameters().ParamByName(QStringLiteral("RC")).Value = RC;
    q.Open();
    QString result;
    if (!q.IsEmpty()) {
        q.First();
        result = q.FieldByName(QStringLiteral("OsobniCislo")).AsString();
    }
    q.Close();
    return result;
}

void TMainDataModule::terminalsAction(int actionType)
{
    terminalsHook()(*this, actionType);
}

void TMainDataModule::doAccountProcessing()
{
    // One argument each: a blank or a quote in the user's name adds no switch.
    TAgentExecutor executor(ProcessingAgent,
        QStringList { QStringLiteral("0"), QStringLiteral("-alwayslog"), QStringLiteral("-user:") + userName(),
            QStringLiteral("-ct:") + QString::number(Connection->ConnectionTimeout) },
        OsProgramFolder());
    RunAgent(executor);
}

void TMainDataModule::withReadingTerminal(const std::function<void(ITerminalDriverBinding& driver, int handle)>& work)
{
    // The terminal's code comes from the application settings; without it there is nothing to look
    // up, and the message tells the user where to set it.
    const QString code = settings->kodTerminaluProNacitaniKoduIDMedia();
    if (code.isEmpty())
        throw Exception(QStringLiteral("V nastavení aplikace není nastaven terminál ze kterého se bude číst kód ID "
                                       "média!\r\nTerminál je možno nastavit ve formuláři nastavení aplikace na "
                                       "záložce: Načítání ID média."));
    QString kod, driverName, parametry;
    int kodUrceni = 0, daysAhead = 0;
    {
        // The query lives in its own block, so it is closed and gone before the driver starts its
        // communication, which can wait long for a medium.
        TADOQuery q;
        q.setConnection(Connection.get());
        q.SQL().Add(QStringLiteral("SELECT kod, popis, KodUrceni, generovatMaxDnuDopredu, driver, parametry FROM "
                                   "Terminal WHERE kod = :kod"));
        q.Parameters().ParamByName(QStringLiteral("kod")).Value = code;
        q.Open();
        if (q.IsEmpty())
            throw Exception(Format(QStringLiteral("Chyba při načítání driveru a parametů terminálu s kódem: \"%s\". "
                                                  "Záznam terminálu nelze načíst!"),
                { code }));
        q.First();
        kod = q.FieldByName(QStringLiteral("kod")).AsString();
        kodUrceni = q.FieldByName(QStringLiteral("KodUrceni")).AsInteger();
        daysAhead = q.FieldByName(QStringLiteral("generovatMaxDnuDopredu")).AsInteger();
        driverName = q.FieldByName(QStringLiteral("driver")).AsString();
        parametry = q.FieldByName(QStringLiteral("parametry")).AsString();
        q.Close();
    }
    // Both tests come before the driver is created, so an incomplete terminal record fails with
    // its own message and leaves nothing to undo.
    if (driverName.isEmpty())
        throw Exception(Format(QStringLiteral("Terminál s kódem: \"%s\" nemá nastavený driver!"), { code }));
    if (parametry.isEmpty())
        throw Exception(Format(QStringLiteral("Terminál s kódem: \"%s\" nemá nastavené parametry!"), { code }));

    std::unique_ptr<ITerminalDriverBinding> driver = CreateTerminalDriverBinding(driverName);
    // Until this call returns there is no handle, so a failure here needs no unregistering. From
    // the next line on the handle has to be released on each way out.
    const int handle = driver->registerTerminal(kod, driver->getKindOfTerminalFromDBValue(kodUrceni), parametry, daysAhead);
    try {
        // A failure to begin skips the inner block: the terminal is unregistered, but no
        // communication that was never opened gets ended.
        driver->beginCommunication(handle, ReadingReason, Connection->ConnectionString());
        try {
            work(*driver, handle);
        } catch (...) {
            // Ends the communication and passes the error of the work on; the outer block then
            // unregisters the terminal.
            driver->endCommunication(handle);
            throw;
        }
        // Stands outside the inner try, so an error while ending is not answered with a second
        // attempt to end; the outer block still unregisters.
        driver->endCommunication(handle);
    } catch (...) {
        driver->unRegisterTerminal(handle);
        throw;
    }
    driver->unRegisterTerminal(handle);
}

QString TMainDataModule::readCurrentIDMedium(int timeoutMS, bool showSplash)
{
    QString result;
    // The work has no return value, so the result is carried out through the captured variable; it
    // stays empty if the driver gives an empty key.
    withReadingTerminal([&](ITerminalDriverBinding& driver, int handle) {
        result = driver.readCurrentKeyID(handle, timeoutMS, showSplash);
    });
    return result;
}

int TMainDataModule::readCurrentTemplate(TField* field)
{
    TWaitCursor wait;
    QByteArray bytes;
    withReadingTerminal(
        [&](ITerminalDriverBinding& driver, int handle) { bytes = driver.readCurrentTemplate(handle); });
    // Checked before the data set is touched, so a reading without a template does not put the
    // record into edit mode.
    if (bytes.isEmpty())
        return 0;
    TCustomADODataSet* dataSet = field->DataSet();
    // A data set already in edit or insert keeps its state and its other unsaved changes. Nothing
    // is posted here: saving or cancelling the record stays with the caller.
    if (dataSet && dataSet->State() != dsEdit && dataSet->State() != dsInsert)
        dataSet->Edit();
    // The buffer reads straight from the byte array, which therefore has to outlive it and stay
    // unchanged during the load.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    field->LoadFromStream(buffer);
    return int(bytes.size());
}
