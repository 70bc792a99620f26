#pragma once

// The report manager's tables on the Firebird test database: a data module
// on a SQLite program database whose connection is swapped for one to the
// Firebird copy, under the client's application, whose rows it holds.

#include "frame/tests/dbappwindow/DBAppFixture.h"

#include "domain/testing/RefektaTestDatabase.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"

#include <memory>

namespace reportfbtest {

inline const QString ProgramStructure = QStringLiteral(R"x(
ApplicationID = "TESTAPP"
ApplicationTitle = "Zkušební aplikace"
VersionTimeStamp = datetime "2024-03-05 14:30:00"
DatabaseStructure { }
DBObjectList { }
DefaultRecords { }
DBObjectsDescriptions { }
)x");

inline const QString Refekta = QStringLiteral("REFEKTA");

// Kept as a base of the test class, so that its cases reach f and module.
class FirebirdReportFixture {
protected:
    // False when no server answers; the cases then skip.
    bool openFirebird(const char* file, int line)
    {
        db = std::make_unique<refektatest::TRefektaTestDatabase>(refektatest::Engine::Firebird);
        if (!db->createOrSkip(file, line))
            return false;
        f = std::make_unique<dmtest::Fixture>();
        f->makeDatabaseFrom(ProgramStructure);
        f->useDatabase();
        module = TAbstractDataModule::Create<dbapptest::TestModule>();
        // The module's own connection stays alive beside it (its security
        // object refers to it) and comes back before the module goes.
        firebird = db->openAnother();
        std::swap(module->Connection, firebird);
        TAbstractDataModule::setApplicationID(Refekta);
        return true;
    }
    void closeFirebird()
    {
        if (module && firebird)
            std::swap(module->Connection, firebird);
        firebird.reset();
        module.reset();
        f.reset();
        db.reset();
    }

    std::unique_ptr<dmtest::Fixture> f;
    std::unique_ptr<refektatest::TRefektaTestDatabase> db;
    std::unique_ptr<dbapptest::TestModule> module;
    std::unique_ptr<TADOConnection> firebird;
};

} // namespace reportfbtest
