#pragma once

#include "scripting/ScriptManager.h"

#include <QString>
#include <QStringList>

#include <memory>

class TADOConnection;
class TCustomADODataSet;

// Runs the stored scripts of an owner's category whose names begin with the
// code of the event the owner raises. The registry of categories and codes is
// one per process (the dialog that names a new event script lists it); an
// owner keeps one manager for as long as it lives.
class TScriptEventManager {
public:
    TScriptEventManager(TADOConnection* connection, const QString& applicationID, const QString& userName,
        const QString& scriptCategory, TAddScriptVariablesEvent addScriptVariablesEvent = {});
    virtual ~TScriptEventManager() = default;
    TScriptEventManager(const TScriptEventManager&) = delete;
    TScriptEventManager& operator=(const TScriptEventManager&) = delete;

    // Categories and their codes, each sorted and without duplicates, names
    // compared as the name collation does (letter case ignored).
    static void registerCategory(const QString& category, const QStringList& eventCodes);
    static void getRegisteredCategoryList(QStringList& list);
    static void getRegisteredEventCodeList(const QString& category, QStringList& list);
    static void clearRegisteredCategories();

    // Runs, through one script manager, every script of the category whose
    // name begins with the code (letters A to Z compared without regard to
    // case), in the order the database sorts the names; the event's code and
    // data set are the scripts' event parameters meanwhile. The first failing
    // script ends the event and its error leaves here. True when one ran.
    bool executeEvent(const QString& eventCode, TCustomADODataSet* eventDataSet = nullptr);

    bool enabled() const { return FEnabled; }
    void setEnabled(bool value) { FEnabled = value; }

    TADOConnection* connection;
    QString applicationID;
    QString userName;
    QString scriptCategory;
    // Read once at creation: scripts stored, renamed or deleted later count
    // for owners created afterwards.
    QStringList scriptList;
    TAddScriptVariablesEvent AddScriptVariablesEvent;

    // A name matches a code it begins with, comparing A to Z without regard to case.
    static bool nameMatchesCode(const QString& scriptName, const QString& eventCode);

protected:
    // The manager that runs one event's scripts, freed when the event ends.
    virtual std::unique_ptr<TScriptManager> createScriptManager();

private:
    bool FEnabled = true;
};
