/*
 * Declares access to named variables stored in a database, as text or BLOB, with an object form
 * and a static form of the operations. Each public class fixes a table kind and a key shape, and
 * passes its calls on to a TDBVariableTable. The BLOB classes share their conversions through the
 * privately inherited TDBBlobVariableAccess, so callers see only the methods with named arguments.
 * A missing variable raises on a plain read, while deleting one that is missing passes quietly.
 */
#pragma once

#include "foundation/Exceptions.h"
#include "foundation/TObject.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;
class TADOConnection;
class TGConfigurationContainer;

// The exception type tells which sort of variable failed. TDBVariableTable::raise picks it by the
// table kind and can attach the database error as the inner exception.
REFEKTA_DECLARE_EXCEPTION(TDBPublicVariablesException, Exception)
REFEKTA_DECLARE_EXCEPTION(TDBPublicContextVariablesException, Exception)
REFEKTA_DECLARE_EXCEPTION(TDBPublicBlobVariablesException, Exception)
REFEKTA_DECLARE_EXCEPTION(TDBPublicContextBlobVariablesException, Exception)
REFEKTA_DECLARE_EXCEPTION(TDBPublicGlobalBlobVariablesException, Exception)
REFEKTA_DECLARE_EXCEPTION(TDBPublicGlobalVariablesException, Exception)

// One variable table: its key columns and the way its failures are told.
// Rows are found by their key as given, letter case included.
class TDBVariableTable {
public:
    // The kind drives every difference between the tables: name, key columns, error type and
    // whether Val is read as text or as bytes. A new kind needs a case in each switch of the
    // source file, since values without one end in a default or in the branch for the global
    // table.
    enum Kind { Text, TextContext, Blob, BlobContext, BlobGlobal };
    // Stores its arguments and does nothing else; whether the connection is usable is checked by
    // the classes that own the table object.
    TDBVariableTable(TADOConnection* connection, Kind kind, const QString& applicationID);

    // The stored row of the key; false when there is none.
    bool find(const QString& method, const QStringList& key, QVariant* value) const;
    // Inserts or updates, depending on what find reports. An empty comment is not written, so an
    // existing one survives an update.
    void write(const QString& method, const QStringList& key, const QVariant& value, const QString& comment) const;
    // Does not report whether a row was there.
    void remove(const QStringList& key) const;
    [[noreturn]] void raiseNotFound(const QString& method, const QStringList& key) const;

    // Held as a plain pointer and not deleted by this class, so the connection has to outlive the
    // table object and the variable object around it.
    TADOConnection* connection;
    Kind kind;
    // Part of each key except in the global table, where it is ignored.
    QString applicationID;

private:
    // keyColumns and keyValues must agree in order and length, because find pairs them by index.
    // The public methods pass their key in the same order, without the application.
    QStringList keyColumns() const;
    QVariantList keyValues(const QStringList& key) const;
    QString condition() const;
    QString table() const;
    QString className() const;
    // Does not return, so code after a call, for example after the catch block in find, can count
    // on success.
    [[noreturn]] void raise(const QString& text, const Exception* inner = nullptr) const;
};

// Text variables of an application (SYS_VAR).
class TDBPublicVariables : public TObject {
public:
    // Raises when the connection is null or closed, so no object comes into being without an open
    // connection.
    TDBPublicVariables(TADOConnection* _connection, const QString& _applicationID);
    // The object is made with new and nothing here deletes it, so whoever calls create has to see
    // to that. If the constructor raises, the memory is released by the language and no pointer is
    // returned.
    static TDBPublicVariables* create(TADOConnection* _connection, const QString& _applicationID)
    {
        return new TDBPublicVariables(_connection, _applicationID);
    }

    // m_table got its own copy of this pointer and of applicationID in the constructor. Assigning
    // either field later does not change which rows the methods work on.
    TADOConnection* connection;
    QString applicationID;

    void setValue(const QString& variableName, const QString& value, const QString& comment);
    // A value equal to the default is not stored; its row is deleted instead. The same default
    // should therefore be given to getValueDefault when reading.
    void setValueDefault(const QString& variableName, const QString& value, const QString& defaultValue,
                         const QString& comment);
    // Raises TDBPublicVariablesException when the variable does not exist.
    QString getValue(const QString& variableName);
    // Gives the default for a missing variable only; a failing query raises here, unlike in the
    // static form.
    QString getValueDefault(const QString& variableName, const QString& defaultValue);
    void deleteVariable(const QString& variableName);

    static void DBSetValue(TADOConnection* _connection, const QString& _applicationID, const QString& variableName,
                           const QString& value, const QString& comment);
    static void DBSetValueDefault(TADOConnection* _connection, const QString& _applicationID,
                                  const QString& variableName, const QString& value, const QString& defaultValue,
                                  const QString& comment);
    static QString DBGetValue(TADOConnection* _connection, const QString& _applicationID, const QString& variableName);
    // Never raises: the default also on a closed connection or any failure.
    static QString DBGetValueDefault(TADOConnection* _connection, const QString& _applicationID,
                                     const QString& variableName, const QString& defaultValue);
    static void DBDeleteVariable(TADOConnection* _connection, const QString& _applicationID,
                                 const QString& variableName);

private:
    TDBVariableTable m_table;
};

// Text variables of an application per context (SYS_VAR_CONTEXT).
class TDBPublicContextVariables : public TObject {
public:
    TDBPublicContextVariables(TADOConnection* _connection, const QString& _applicationID);
    static TDBPublicContextVariables* create(TADOConnection* _connection, const QString& _applicationID)
    {
        return new TDBPublicContextVariables(_connection, _applicationID);
    }

    TADOConnection* connection;
    QString applicationID;

    // All methods of this class take the context first and the name second. The same name can hold
    // a different value in each context.
    void setValue(const QString& context, const QString& variableName, const QString& value, const QString& comment);
    void setValueDefault(const QString& context, const QString& variableName, const QString& value,
                         const QString& defaultValue, const QString& comment);
    QString getValue(const QString& context, const QString& variableName);
    QString getValueDefault(const QString& context, const QString& variableName, const QString& defaultValue);
    void deleteVariable(const QString& context, const QString& variableName);

    static void DBSetValue(TADOConnection* _connection, const QString& _applicationID, const QString& context,
                           const QString& variableName, const QString& value, const QString& comment);
    static void DBSetValueDefault(TADOConnection* _connection, const QString& _applicationID, const QString& context,
                                  const QString& variableName, const QString& value, const QString& defaultValue,
                                  const QString& comment);
    static QString DBGetValue(TADOConnection* _connection, const QString& _applicationID, const QString& context,
                              const QString& variableName);
    // Returns the default for a closed connection, a failed query and a missing variable alike,
    // without raising.
    static QString DBGetValueDefault(TADOConnection* _connection, const QString& _applicationID,
                                     const QString& context, const QString& variableName,
                                     const QString& defaultValue);
    static void DBDeleteVariable(TADOConnection* _connection, const QString& _applicationID, const QString& context,
                                 const QString& variableName);

private:
    TDBVariableTable m_table;
};

// The operations of the three BLOB variable classes over their key.
class TDBBlobVariableAccess {
protected:
    // Takes the table by value and moves it in, so each BLOB object owns its own. The derived
    // class chooses the kind, and with it the number of key entries that the methods below expect.
    explicit TDBBlobVariableAccess(TDBVariableTable table) : m_table(std::move(table)) {}
    // storeText and storeContainer turn their argument into a buffer and call this, just as
    // loadText and loadContainer start from loadBytes. A change in how bytes are stored or emptied
    // therefore reaches all forms at once.
    void storeBytes(const QStringList& key, QIODevice* stream, const QString& comment);
    void storeText(const QStringList& key, const QString& str, const QString& comment);
    void storeContainer(const QStringList& key, const TGConfigurationContainer* _ccf, const QString& comment);
    void loadBytes(const QStringList& key, QIODevice* stream);
    QString loadText(const QStringList& key);
    void loadContainer(const QStringList& key, TGConfigurationContainer* _ccf);
    void removeVariable(const QStringList& key) { m_table.remove(key); }

    TDBVariableTable m_table;
};

// BLOB variables of an application (SYS_BVAR).
class TDBPublicBlobVariables : public TObject, private TDBBlobVariableAccess {
public:
    TDBPublicBlobVariables(TADOConnection* _connection, const QString& _applicationID);
    static TDBPublicBlobVariables* create(TADOConnection* _connection, const QString& _applicationID)
    {
        return new TDBPublicBlobVariables(_connection, _applicationID);
    }

    TADOConnection* connection;
    QString applicationID;

    // Stores the stream from its beginning, whatever its position. A null or empty stream creates
    // or updates the row with a null Val.
    void storeStream(const QString& variableName, QIODevice* stream, const QString& comment);
    // In code page 1250 when the text fits it; otherwise UTF-8 behind a byte
    // order mark, which loadString recognises.
    void storeString(const QString& variableName, const QString& str, const QString& comment);
    void storeCCF(const QString& variableName, const TGConfigurationContainer* _ccf, const QString& comment);
    // A buffer or file is emptied before the bytes go in, and the position stays at their end. If
    // the variable does not exist, this raises and the stream keeps its content.
    void loadStream(const QString& variableName, QIODevice* stream);
    QString loadString(const QString& variableName);
    // The container must exist already; it is loaded in place, not created.
    void loadCCF(const QString& variableName, TGConfigurationContainer* _ccf);
    void deleteVariable(const QString& variableName);

    static void DBStoreStream(TADOConnection* _connection, const QString& _applicationID, const QString& variableName,
                              QIODevice* stream, const QString& comment);
    static void DBStoreString(TADOConnection* _connection, const QString& _applicationID, const QString& variableName,
                              const QString& str, const QString& comment);
    static void DBStoreCCF(TADOConnection* _connection, const QString& _applicationID, const QString& variableName,
                           const TGConfigurationContainer* _ccf, const QString& comment);
    static void DBLoadStream(TADOConnection* _connection, const QString& _applicationID, const QString& variableName,
                             QIODevice* stream);
    static void DBLoadCCF(TADOConnection* _connection, const QString& _applicationID, const QString& variableName,
                          TGConfigurationContainer* _ccf);
    static QString DBLoadString(TADOConnection* _connection, const QString& _applicationID,
                                const QString& variableName);
    static void DBDeleteVariable(TADOConnection* _connection, const QString& _applicationID,
                                 const QString& variableName);
};

// BLOB variables of an application per context (SYS_BVAR_CONTEXT).
class TDBPublicContextBlobVariables : public TObject, private TDBBlobVariableAccess {
public:
    TDBPublicContextBlobVariables(TADOConnection* _connection, const QString& _applicationID);
    static TDBPublicContextBlobVariables* create(TADOConnection* _connection, const QString& _applicationID)
    {
        return new TDBPublicContextBlobVariables(_connection, _applicationID);
    }

    TADOConnection* connection;
    QString applicationID;

    // The pair of context and name identifies the row within the application. Storing the same
    // pair again replaces the value.
    void storeStream(const QString& context, const QString& variableName, QIODevice* stream, const QString& comment);
    void storeString(const QString& context, const QString& variableName, const QString& str, const QString& comment);
    void storeCCF(const QString& context, const QString& variableName, const TGConfigurationContainer* _ccf,
                  const QString& comment);
    // Raises if the name is not stored under this very context; no other context is searched.
    void loadStream(const QString& context, const QString& variableName, QIODevice* stream);
    QString loadString(const QString& context, const QString& variableName);
    void loadCCF(const QString& context, const QString& variableName, TGConfigurationContainer* _ccf);
    void deleteVariable(const QString& context, const QString& variableName);

    static void DBStoreStream(TADOConnection* _connection, const QString& _applicationID, const QString& context,
                              const QString& variableName, QIODevice* stream, const QString& comment);
    static void DBStoreString(TADOConnection* _connection, const QString& _applicationID, const QString& context,
                              const QString& variableName, const QString& str, const QString& comment);
    static void DBStoreCCF(TADOConnection* _connection, const QString& _applicationID, const QString& context,
                           const QString& variableName, const TGConfigurationContainer* _ccf,
                           const QString& comment);
    static void DBLoadStream(TADOConnection* _connection, const QString& _applicationID, const QString& context,
                             const QString& variableName, QIODevice* stream);
    static void DBLoadCCF(TADOConnection* _connection, const QString& _applicationID, const QString& context,
                          const QString& variableName, TGConfigurationContainer* _ccf);
    static QString DBLoadString(TADOConnection* _connection, const QString& _applicationID, const QString& context,
                                const QString& variableName);
    static void DBDeleteVariable(TADOConnection* _connection, const QString& _applicationID, const QString& context,
                                 const QString& variableName);
};

// BLOB variables shared by all applications (SYS_BVAR_GLOBAL), known by name alone.
class TDBPublicGlobalBlobVariables : public TObject, private TDBBlobVariableAccess {
public:
    // Explicit, so a connection pointer is not silently turned into a variable object where one is
    // expected.
    explicit TDBPublicGlobalBlobVariables(TADOConnection* _connection);
    static TDBPublicGlobalBlobVariables* create(TADOConnection* _connection)
    {
        return new TDBPublicGlobalBlobVariables(_connection);
    }

    TADOConnection* connection;

    // Overwrites the variable for all applications on this database, since no application is part
    // of the key.
    void storeStream(const QString& variableName, QIODevice* stream, const QString& comment);
    void storeString(const QString& variableName, const QString& str, const QString& comment);
    void storeCCF(const QString& variableName, const TGConfigurationContainer* _ccf, const QString& comment);
    void loadStream(const QString& variableName, QIODevice* stream);
    // Recognises both encodings written by storeString, as in the other BLOB classes, because the
    // three share loadText.
    QString loadString(const QString& variableName);
    void loadCCF(const QString& variableName, TGConfigurationContainer* _ccf);
    void deleteVariable(const QString& variableName);

    static void DBStoreStream(TADOConnection* _connection, const QString& variableName, QIODevice* stream,
                              const QString& comment);
    static void DBStoreString(TADOConnection* _connection, const QString& variableName, const QString& str,
                              const QString& comment);
    static void DBStoreCCF(TADOConnection* _connection, const QString& variableName,
                           const TGConfigurationContainer* _ccf, const QString& comment);
    static void DBLoadStream(TADOConnection* _connection, const QString& variableName, QIODevice* stream);
    static void DBLoadCCF(TADOConnection* _connection, const QString& variableName, TGConfigurationContainer* _ccf);
    static QString DBLoadString(TADOConnection* _connection, const QString& variableName);
    static void DBDeleteVariable(TADOConnection* _connection, const QString& variableName);
};
