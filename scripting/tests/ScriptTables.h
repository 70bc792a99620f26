/*
 * Creates the two tables of the script store in a test database and writes single script rows into
 * one of them. createScriptTables has to run on a connection first, because storeScriptRow opens a
 * dataset on SYS_SCR and inserts through it. The rows are written past the script manager, so the
 * test alone decides what the blobs hold.
 */
#pragma once

// Shared by the scripting tests: the script store's tables and its rows as
// the script manager reads them.

#include "foundation/ConfigurationContainer.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/data/tests/dataset/DataSetFixture.h"

namespace scripttest {

inline void createScriptTables(TADOConnection& c, const TestDatabase& db)
{
    // Blob and memo types differ between databases, so the test database names them. Both places
    // marked %1 get the blob type here and %2 gets the memo type; in the SYS_LOG statement below,
    // %1 is the memo type.
    c.Execute(
        QStringLiteral("CREATE TABLE SYS_SCR (applicationID CHAR(15) NOT NULL, ScriptCategoryName CHAR(40) NOT NULL,"
                       " ScriptName CHAR(40) NOT NULL, ScriptCCF %1, UserVarValuesCCF %1,"
                       " GSystem SMALLINT DEFAULT 0 NOT NULL, GModified SMALLINT DEFAULT 0 NOT NULL, GComment %2,"
                       " PRIMARY KEY (applicationID, ScriptCategoryName, ScriptName))")
            .arg(db.blobType(), db.memoType()));
    c.Execute(
        QStringLiteral("CREATE TABLE SYS_LOG (applicationID CHAR(15) NOT NULL, GTimeStamp TIMESTAMP NOT NULL,"
                       " GTimeStampAddValue SMALLINT NOT NULL, UserName CHAR(25) NOT NULL, GComputerName CHAR(25),"
                       " GNetUser CHAR(25), GCategory CHAR(25), GDecription CHAR(120), GComment %1,"
                       " PRIMARY KEY (applicationID, GTimeStamp, GTimeStampAddValue, UserName))")
            .arg(db.memoType()));
}

// One stored script: a system script with the comment "Popis <name>".
inline void storeScriptRow(TADOConnection& c, const QString& applicationID, const QString& category,
    const QString& name, const TGConfigurationContainer* ccf, const TGConfigurationContainer* userValues = nullptr)
{
    TADOQuery q;
    q.setConnection(&c);
    // The condition 1 = 0 selects no rows, but the open dataset still has the table's columns, so
    // a new row can be filled by field name.
    q.SQL().setText(QStringLiteral("SELECT * FROM SYS_SCR WHERE 1 = 0"));
    q.Open();
    q.Insert();
    q.FieldByName(QStringLiteral("applicationID")).setAsString(applicationID);
    q.FieldByName(QStringLiteral("ScriptCategoryName")).setAsString(category);
    q.FieldByName(QStringLiteral("ScriptName")).setAsString(name);
    q.FieldByName(QStringLiteral("GSystem")).setAsInteger(1);
    q.FieldByName(QStringLiteral("GModified")).setAsInteger(0);
    q.FieldByName(QStringLiteral("GComment")).setAsString(QStringLiteral("Popis ") + name);
    // A null container leaves its column unset, which gives a script without contents or without
    // user values.
    if (ccf)
        ccf->storeToBlobField(&q.FieldByName(QStringLiteral("ScriptCCF")));
    if (userValues)
        userValues->storeToBlobField(&q.FieldByName(QStringLiteral("UserVarValuesCCF")));
    q.Post();
}

} // namespace scripttest
