#pragma once

#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"

#include <QString>

#include <memory>

REFEKTA_DECLARE_EXCEPTION(TDatabaseConnectionParametersException, Exception)

// A local database file cannot be protected by a password: raises
// TDatabaseConnectionParametersException naming the file.
[[noreturn]] void RaiseDatabaseFilePasswordRefused(const QString& path);

// What a connection dialog may offer; the description itself is not limited.
enum TDatabaseConnectionRestrictionType { dcrtNone, dcrtOnlyMDB, dcrtOnlyLocalFB, dcrtOnlySQL };

// How one program reaches its database, kept in the elements of a
// configuration container node (ConnectionType, ConnectionStr, the legacy
// ConnectionString, MDBDatabasePath, creationDateTime). Connection type 0 is
// a local database file, opened as SQLite; 1 MS SQL Server, 2 any connection
// text as entered, 3 Firebird. Every operation works on the node itself, its
// current context is neither used nor moved.
class TDatabaseConnectionParameters {
public:
    // Bound to _ccf itself: changes reach the caller's container at once.
    static std::unique_ptr<TDatabaseConnectionParameters>
    Create(TGConfigurationContainer* _ccf, const QString& _MDBDatabasePassword,
           TDatabaseConnectionRestrictionType restriction = dcrtNone);
    // Bound to a copy of the children of _ccf: changes stay in the copy.
    static std::unique_ptr<TDatabaseConnectionParameters>
    CreateAsCopyFromCCF(const TGConfigurationContainer* _ccf, const QString& _MDBDatabasePassword,
                        TDatabaseConnectionRestrictionType restriction = dcrtNone);
    ~TDatabaseConnectionParameters();
    TDatabaseConnectionParameters(const TDatabaseConnectionParameters&) = delete;
    TDatabaseConnectionParameters& operator=(const TDatabaseConnectionParameters&) = delete;

    TGConfigurationContainer* connectionParametersCCF() const { return ccf; }
    const QString& MDBDatabasePassword() const { return FMDBDatabasePassword; }
    TDatabaseConnectionRestrictionType restrictionType() const { return FRestriction; }

    TDateTime creationDateTime() const;
    void setCreationDateTime(TDateTime value);

    // Without a stored type: 2 when a connection text is stored, else 0.
    int connectionType() const;
    void setConnectionType(int value);

    // The stored connection text of types 1 to 3 in clear; never raises, an
    // unreadable one gives the empty text.
    QString GetSQLConnectionString() const;
    void SetSQLConnectionString(const QString& value);
    QString SQLConnectionString() const { return GetSQLConnectionString(); }
    // True when a connection text is stored but cannot be read back (damaged
    // bytes, a wrong element type): such an entry is not "no database".
    bool SQLConnectionStringUnreadable() const;

    QString GetMDBDatabasePath() const;
    void SetMDBDatabasePath(const QString& value);
    QString MDBDatabasePath() const { return GetMDBDatabasePath(); }

    // The text to open: for type 0 the SQLite form of the database file (empty
    // without a path), otherwise the stored text. A database password given
    // for a type-0 file raises TDatabaseConnectionParametersException: the
    // file could not be protected by it.
    QString connectionString() const;

    // The Jet form of an Access file, values quoted as needed.
    static QString BuildMDBConnectionStrigFromDatabasePath(const QString& _MDBDatabasePath,
                                                          const QString& _MDBDatabasePassword);
    // "Provider=SQLite;Data Source=<path>".
    static QString BuildSQLiteConnectionStringFromDatabasePath(const QString& databasePath);

private:
    TDatabaseConnectionParameters(TGConfigurationContainer* node, std::unique_ptr<TGConfigurationContainer> own,
                                  const QString& password, TDatabaseConnectionRestrictionType restriction);
    // The stored text, and whether one is stored but unreadable.
    QString readStoredText(bool& unreadable) const;

    TGConfigurationContainer* ccf;
    std::unique_ptr<TGConfigurationContainer> ownCCF;
    bool internalCCF;
    QString FMDBDatabasePassword;
    TDatabaseConnectionRestrictionType FRestriction;
};
