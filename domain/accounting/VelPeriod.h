#pragma once

// The client's current accounting period over Obdobi: loaded from the user's
// stored first day, chosen in a look-up browser, closed and opened by the
// administrator. Built without widgets, so that agents and scripts link it;
// what it shows and the browser it opens are services the windowed program
// installs.

#include "client/core/RefektaPeriod.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class TADOConnection;
class TCustomADODataSet;
class TGConfigurationContainer;

REFEKTA_DECLARE_EXCEPTION(EPeriodException, Exception)

// What the period choice needs of its look-up browser.
class IPeriodBrowser {
public:
    virtual ~IPeriodBrowser();
    // Positions the list on the period that begins on that day.
    virtual void locateFirstDay(TDateTime firstDay) = 0;
    // True when the browser was closed with OK.
    virtual bool showModal() = 0;
    // The chosen row's pocatekObdobi; null when no row was chosen.
    virtual QVariant resultValue() const = 0;
};

// Makes a period look-up browser with its application ID, its settings
// container and ID parameter; stands for the browser's class reference.
using TPeriodBrowserFactory = std::function<std::unique_ptr<IPeriodBrowser>(
    const QString& applicationID, TGConfigurationContainer* settings, const QString& idParameter)>;
// The browser classes by name; a second registration of a name is refused.
void RegisterPeriodBrowserClass(const QString& className, TPeriodBrowserFactory factory);
void UnregisterPeriodBrowserClass(const QString& className);
// Null when no class of that name is registered.
TPeriodBrowserFactory FindPeriodBrowserClass(const QString& className);

// What the period reads of the running program: the logged user's settings
// container, whether the database structure loaded, and the warning box.
struct TPeriodServices {
    std::function<TGConfigurationContainer*()> userSettings;
    std::function<bool()> structureLoaded;
    std::function<void(const QString& text)> warning;
};
void SetPeriodServices(TPeriodServices services);
const TPeriodServices& PeriodServices();

class TVelPeriod {
public:
    // The last day of a period without an end: 22 February 2995.
    static constexpr TDateTime OpenEndLastDay = 399995.0;

    TVelPeriod(const QString& applicationID, TADOConnection* connection, const QString& browserClass);
    virtual ~TVelPeriod();
    TVelPeriod(const TVelPeriod&) = delete;
    TVelPeriod& operator=(const TVelPeriod&) = delete;

    virtual bool load(TDateTime firstDay);
    virtual void loadPropertiesFromCurrentPeriodRecord(const TCustomADODataSet& dataSet);
    bool loadCurrentUserDefaultPeriod();
    bool selectPeriod();

    const QString& applicationID() const { return FApplicationID; }
    TADOConnection* connection() const { return FConnection; }
    void setConnection(TADOConnection* connection) { FConnection = connection; }
    const QString& browserClass() const { return FBrowserClass; }
    void setBrowserClass(const QString& browserClass) { FBrowserClass = browserClass; }
    bool loaded() const { return FFirstDay != 0; }
    TDateTime firstDay() const { return FFirstDay; }
    TDateTime lastDay() const { return FLastDay; }
    QString firstDayStr() const;
    QString lastDayStr() const;
    // Literals of the connection's dialect; zero stays a date.
    QString firstDaySQLConst() const;
    QString lastDaySQLConst() const;
    const QString& description() const { return FDescription; }

    // The context of the user's settings that keeps his period.
    QString seasonContext() const;

protected:
    TADOConnection* requireConnection(const char* method) const;

    QString FApplicationID;
    TADOConnection* FConnection;
    QString FBrowserClass;
    TDateTime FFirstDay = 0;
    TDateTime FLastDay = 0;
    QString FDescription;
};

class TRefektaPeriod : public TVelPeriod, public IRefektaPeriod {
public:
    using TVelPeriod::TVelPeriod;

    void loadPropertiesFromCurrentPeriodRecord(const TCustomADODataSet& dataSet) override;

    bool isClosed() const override { return FIsClosed; }
    void setIsClosed(bool closed) override;

    // ---- the client's view of the period
    void setConnection(TADOConnection* connection) override { TVelPeriod::setConnection(connection); }
    void loadCurrentUserDefaultPeriod() override { TVelPeriod::loadCurrentUserDefaultPeriod(); }
    bool loaded() const override { return TVelPeriod::loaded(); }
    TDateTime firstDay() const override { return TVelPeriod::firstDay(); }
    TDateTime lastDay() const override { return TVelPeriod::lastDay(); }
    QString description() const override { return TVelPeriod::description(); }
    QString firstDaySQLConst() const override { return TVelPeriod::firstDaySQLConst(); }
    QString lastDaySQLConst() const override { return TVelPeriod::lastDaySQLConst(); }
    bool selectPeriod(bool selectionRequired) override;
    bool canSelectPeriod() const override { return FindPeriodBrowserClass(browserClass()) != nullptr; }

protected:
    bool FIsClosed = false;
};
