/*
 * Keeps one row of Obdobi in memory as the current period and lets the user change it. The day
 * stored in the user's settings and the day picked in a look-up browser both end in load(), which
 * reads the row and passes it to the virtual loadPropertiesFromCurrentPeriodRecord, where the
 * derived class adds its closed flag. The services and the browser factories live in process-wide
 * statics, which the program has to fill before a period can be chosen. A first day of zero stands
 * for no period loaded.
 */
#include "domain/accounting/VelPeriod.h"

#include "database/DBPlatform.h"
#include "domain/accounting/ReadQuery.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Format.h"
#include "foundation/RegionalSettings.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <map>

namespace {

const QString kFirstDay = QStringLiteral("FirstDay");

std::map<QString, TPeriodBrowserFactory>& browserClasses()
{
    // Built on the first call, so a registration made during static initialization of another unit
    // already finds a usable map.
    static std::map<QString, TPeriodBrowserFactory> classes;
    return classes;
}

TPeriodServices& services()
{
    static TPeriodServices s;
    return s;
}

TGConfigurationContainer* userSettings()
{
    // A service that is not installed and one that returns null end in the same exception, so
    // callers get a container they need not test.
    TGConfigurationContainer* settings = services().userSettings ? services().userSettings() : nullptr;
    if (!settings)
        throw EPeriodException(QStringLiteral("Nastavení přihlášeného uživatele nejsou k dispozici!"));
    return settings;
}

void warn(const QString& text)
{
    // Without an installed warning service the text is dropped and the caller carries on.
    if (services().warning)
        services().warning(text);
}

// The browser gives the day as a date-time number or as a date value of the field.
TDateTime dayOf(const QVariant& value)
{
    // Numbers are taken as date-times unchanged, so 45000.5 keeps its half day; load() compares
    // the day exactly, so such a fraction matters there.
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toDouble();
    case QMetaType::QDate:
        return EncodeDateTime(value.toDate());
    default:
        return EncodeDateTime(value.toDateTime().date(), value.toDateTime().time());
    }
}

} // namespace

IPeriodBrowser::~IPeriodBrowser() = default;

void RegisterPeriodBrowserClass(const QString& className, TPeriodBrowserFactory factory)
{
    // emplace leaves an existing entry untouched and reports false, so the first factory stays
    // registered when a duplicate name throws.
    if (!browserClasses().emplace(className, std::move(factory)).second)
        throw EPeriodException(Format(QStringLiteral("Třída prohlížeče %s je již registrována!"), { className }));
}

void UnregisterPeriodBrowserClass(const QString& className)
{
    browserClasses().erase(className);
}

TPeriodBrowserFactory FindPeriodBrowserClass(const QString& className)
{
    const auto it = browserClasses().find(className);
    // The factory is returned as a copy, so one already fetched still works after its class is
    // unregistered.
    return it == browserClasses().end() ? TPeriodBrowserFactory() : it->second;
}

void SetPeriodServices(TPeriodServices s)
{
    // Replaces the whole set at once: a service left empty in s is switched off even if it was
    // installed before.
    services() = std::move(s);
}

const TPeriodServices& PeriodServices()
{
    return services();
}

// ---------------------------------------------------------------- TVelPeriod

TVelPeriod::TVelPeriod(const QString& applicationID, TADOConnection* connection, const QString& browserClass)
    : FApplicationID(applicationID)
    , FConnection(connection)
    , FBrowserClass(browserClass)
{
}

TVelPeriod::~TVelPeriod() = default;

// The connection may be null from construction on, so the methods that build SQL fetch it here and
// fail with their own name in the message.
TADOConnection* TVelPeriod::requireConnection(const char* method) const
{
    if (!FConnection)
        throw EPeriodException(
            MethodErrorText(QString::fromLatin1(method)) + QStringLiteral("\rObdobí nemá připojení k databázi!"));
    return FConnection;
}

// Spells as a path the same nesting, Season and then the application ID, that the stored first day
// is read from and saved to.
QString TVelPeriod::seasonContext() const
{
    return QStringLiteral("Season\\") + FApplicationID;
}

bool TVelPeriod::load(TDateTime firstDay)
{
    // Zero unloads the period and needs no connection. A day whose row is not found returns false
    // below but leaves the earlier period in place.
    if (firstDay == 0) {
        FFirstDay = 0;
        FLastDay = 0;
        FDescription.clear();
        return false;
    }
    TADOConnection* connection = requireConnection("TVelPeriod.load");
    const auto q = OpenReadOnlyQuery(connection,
        QStringLiteral("select * from Obdobi where (aplikace = :aplikace) and (pocatekObdobi = %1)")
            .arg(DB_DateToSQLConst(*connection, false, firstDay)),
        { { "aplikace", FApplicationID } });
    // Eof is tested first, as an empty result has no row to read. The start is then compared with
    // the requested day as a full date-time, so a row that differs in its time part is refused.
    if (q->Eof() || q->FieldByName(QStringLiteral("pocatekObdobi")).AsDateTime() != firstDay)
        return false;
    loadPropertiesFromCurrentPeriodRecord(*q);
    return true;
}

void TVelPeriod::loadPropertiesFromCurrentPeriodRecord(const TCustomADODataSet& dataSet)
{
    FFirstDay = dataSet.FieldByName(QStringLiteral("pocatekObdobi")).AsDateTime();
    const TField& end = dataSet.FieldByName(QStringLiteral("konecObdobi"));
    // A null end becomes a far future day, so comparisons against the last day need no separate
    // case for open periods.
    FLastDay = end.IsNull() ? OpenEndLastDay : end.AsDateTime();
    FDescription = dataSet.FieldByName(QStringLiteral("popis")).AsString();
}

bool TVelPeriod::loadCurrentUserDefaultPeriod()
{
    TDateTime stored = 0;
    // Read without moving the container's current context, which other
    // readers of the user's settings rely on.
    const TGConfigurationContainer* season
        = ChildContainer(ChildContainer(userSettings(), QStringLiteral("Season")), FApplicationID);
    // A missing container or an unreadable value counts as nothing stored: stored is 0, and
    // load(0) clears the period and returns false.
    try {
        if (season)
            stored = season->currentGetDateTime(kFirstDay);
    } catch (const TGContainerException&) {
        stored = 0;
    }
    return load(stored);
}

bool TVelPeriod::selectPeriod()
{
    // A missing service counts as a structure that is not loaded, so the choice ends before any
    // browser is made.
    if (!services().structureLoaded || !services().structureLoaded())
        return false;
    const TPeriodBrowserFactory factory = FindPeriodBrowserClass(FBrowserClass);
    if (!factory)
        throw EPeriodException(Format(QStringLiteral("Prohlížeč období %s není k dispozici!"), { FBrowserClass }));
    // Each turn makes a new browser; the loop ends by cancelling, by a loaded period or by an
    // exception. After a failed choice the earlier period is still loaded, so the next browser
    // opens on it again.
    for (;;) {
        std::unique_ptr<IPeriodBrowser> browser = factory(
            FApplicationID, NeedChildContainer(userSettings(), QStringLiteral("LookupBrowsers")), QStringLiteral("Obdobi"));
        if (loaded())
            browser->locateFirstDay(FFirstDay);
        // Cancelling returns false even when a period stays loaded, so the result tells whether a
        // choice was made and loaded() whether there is a period.
        if (!browser->showModal()) {
            browser.reset();
            // The browser may have changed the current row (its description, its closed flag).
            load(FFirstDay);
            return false;
        }
        const QVariant chosen = browser->resultValue();
        // The value was copied out before this, because the browser is destroyed before a warning
        // or the next browser appears.
        browser.reset();
        if (!chosen.isValid() || chosen.isNull()) {
            warn(QStringLiteral("Je nutné vybrat období \r\nPokud ještě žádné neexistuje, vytvořte nové!"));
            continue;
        }
        const TDateTime day = dayOf(chosen);
        // The day is saved as the user's default once its row has loaded, so a failed choice
        // leaves the stored one unchanged.
        if (load(day)) {
            NeedChildContainer(NeedChildContainer(userSettings(), QStringLiteral("Season")), FApplicationID)
                ->currentSetDateTime(kFirstDay, day, true);
            return true;
        }
        warn(QStringLiteral("Nelze načíst zadané období!"));
    }
}

QString TVelPeriod::firstDayStr() const
{
    return DateToStr(FFirstDay);
}

QString TVelPeriod::lastDayStr() const
{
    return DateToStr(FLastDay);
}

QString TVelPeriod::firstDaySQLConst() const
{
    return DB_DateToSQLConst(*requireConnection("TVelPeriod.firstDaySQLConst"), false, FFirstDay);
}

QString TVelPeriod::lastDaySQLConst() const
{
    return DB_DateToSQLConst(*requireConnection("TVelPeriod.lastDaySQLConst"), false, FLastDay);
}

// ---------------------------------------------------------------- TRefektaPeriod

void TRefektaPeriod::loadPropertiesFromCurrentPeriodRecord(const TCustomADODataSet& dataSet)
{
    TVelPeriod::loadPropertiesFromCurrentPeriodRecord(dataSet);
    // Any value but 0 closes, as the accounting reads it.
    FIsClosed = dataSet.FieldByName(QStringLiteral("Uzavreno")).AsInteger() != 0;
}

void TRefektaPeriod::setIsClosed(bool closed)
{
    TADOConnection* connection = requireConnection("TRefektaPeriod.setIsClosed");
    // The row is keyed by the application ID, bound to the question mark, and the first day,
    // written as a literal. FIsClosed changes after the update succeeds, so a database error
    // leaves it as it was.
    const int changed = connection->Execute(
        QStringLiteral("update Obdobi set Uzavreno = %1 where (aplikace = ?) and (pocatekObdobi = %2)")
            .arg(closed ? 1 : 0)
            .arg(DB_DateToSQLConst(*connection, false, FFirstDay)),
        { FApplicationID });
    // Without its row the flag would show a state that the database does not hold.
    if (changed < 1)
        throw EPeriodException(Format(
            QStringLiteral("Období %s v databázi již neexistuje, jeho uzavření nelze změnit!"), { FDescription }));
    FIsClosed = closed;
}

bool TRefektaPeriod::selectPeriod(bool)
{
    return TVelPeriod::selectPeriod();
}
