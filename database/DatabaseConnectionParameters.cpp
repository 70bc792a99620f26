/*
 * Reads and writes the database connection settings kept in a configuration node and turns them
 * into a connection string. The node either belongs to the caller or is a private copy owned by
 * the object; the accessors work on it the same way through ccf. The connection type decides the
 * route: 0 builds a SQLite string from the stored file path, while other values return the stored
 * string. That string is kept encoded, and an older element is still read when the current one is
 * absent.
 */
#include "DatabaseConnectionParameters.h"

#include "foundation/ConnectionStringText.h"
#include "foundation/GStrUtil.h"
#include "platform/os/CodePage1250.h"

#include <algorithm>

namespace {
// These names are the keys of the stored elements, so changing one makes existing settings look
// absent.
const QString kConnectionType = QStringLiteral("ConnectionType");
const QString kConnectionStr = QStringLiteral("ConnectionStr");
const QString kLegacyConnectionString = QStringLiteral("ConnectionString");
const QString kMDBDatabasePath = QStringLiteral("MDBDatabasePath");
const QString kCreationDateTime = QStringLiteral("creationDateTime");
} // namespace

// Members are initialised in the order the class declares them, so ownCCF has to be declared
// before internalCCF, which tests it after the move. With a null own, the node must outlive this
// object.
TDatabaseConnectionParameters::TDatabaseConnectionParameters(TGConfigurationContainer* node,
                                                             std::unique_ptr<TGConfigurationContainer> own,
                                                             const QString& password,
                                                             TDatabaseConnectionRestrictionType restriction)
    : ccf(node), ownCCF(std::move(own)), internalCCF(ownCCF != nullptr), FMDBDatabasePassword(password),
      FRestriction(restriction)
{
}

TDatabaseConnectionParameters::~TDatabaseConnectionParameters() = default;

std::unique_ptr<TDatabaseConnectionParameters>
TDatabaseConnectionParameters::Create(TGConfigurationContainer* _ccf, const QString& _MDBDatabasePassword,
                                      TDatabaseConnectionRestrictionType restriction)
{
    return std::unique_ptr<TDatabaseConnectionParameters>(
        new TDatabaseConnectionParameters(_ccf, nullptr, _MDBDatabasePassword, restriction));
}

std::unique_ptr<TDatabaseConnectionParameters>
TDatabaseConnectionParameters::CreateAsCopyFromCCF(const TGConfigurationContainer* _ccf,
                                                   const QString& _MDBDatabasePassword,
                                                   TDatabaseConnectionRestrictionType restriction)
{
    auto own = TGConfigurationContainer::Create();
    _ccf->currentCopyTo(own.get(), true);
    // The raw pointer is taken before the call because the order in which arguments are evaluated
    // is unspecified, and own may already be emptied by the move.
    TGConfigurationContainer* node = own.get();
    return std::unique_ptr<TDatabaseConnectionParameters>(
        new TDatabaseConnectionParameters(node, std::move(own), _MDBDatabasePassword, restriction));
}

TDateTime TDatabaseConnectionParameters::creationDateTime() const
{
    return ccf->currentGetDateTimeDefault(kCreationDateTime, 0);
}

void TDatabaseConnectionParameters::setCreationDateTime(TDateTime value)
{
    ccf->currentSetDateTimeDefault(kCreationDateTime, value, 0);
}

int TDatabaseConnectionParameters::connectionType() const
{
    // Here -1 stands for "not stored", so a stored -1 is treated the same way. The type is then
    // inferred: 2 when a non-empty connection string can be read, otherwise 0, which also covers
    // an unreadable one.
    const int type = ccf->currentGetIntegerDefault(kConnectionType, -1);
    if (type != -1)
        return type;
    return GetSQLConnectionString().isEmpty() ? 0 : 2;
}

void TDatabaseConnectionParameters::setConnectionType(int value)
{
    ccf->currentSetInteger(kConnectionType, value, true);
}

// Tells apart three outcomes: text with unreadable false, nothing stored (empty text, false) and
// something stored that cannot be used (empty text, true). The two public readers each pass on one
// half of the answer.
QString TDatabaseConnectionParameters::readStoredText(bool& unreadable) const
{
    unreadable = false;
    try {
        // The current element takes precedence. When it exists but is damaged, the result is
        // unreadable and the legacy element is not consulted.
        if (const TGConfigurationContainer* e = ccf->currentFindElement(kConnectionStr)) {
            if (!e->isBinaryObject()) {
                unreadable = true;
                return {};
            }
            QString text;
            if (!TryDecodePassword(ccf->currentGetBinaryObject(kConnectionStr), text)) {
                unreadable = true;
                return {};
            }
            return text;
        }
        if (const TGConfigurationContainer* e = ccf->currentFindElement(kLegacyConnectionString)) {
            // A binary legacy value goes through ScrambleAnsiPassword and is then read as code
            // page 1250 text; a string element is returned as it is.
            if (e->isBinaryObject())
                return FromCP1250(ScrambleAnsiPassword(ccf->currentGetBinaryObject(kLegacyConnectionString)));
            if (e->isString())
                return e->asString();
            unreadable = true;
            return {};
        }
    } catch (const Exception&) {
        // An Exception raised by the container or the decoding counts as unreadable, so callers
        // get an empty string instead of the error.
        unreadable = true;
    }
    return {};
}

QString TDatabaseConnectionParameters::GetSQLConnectionString() const
{
    bool unreadable = false;
    return readStoredText(unreadable);
}

bool TDatabaseConnectionParameters::SQLConnectionStringUnreadable() const
{
    bool unreadable = false;
    readStoredText(unreadable);
    return unreadable;
}

void TDatabaseConnectionParameters::SetSQLConnectionString(const QString& value)
{
    // A damaged element of another type is replaced, so that saving repairs it.
    if (const TGConfigurationContainer* e = ccf->currentFindElement(kConnectionStr); e && !e->isBinaryObject())
        ccf->currentDeleteItem(kConnectionStr);
    // Stored through EncodePassword, the form readStoredText decodes. A legacy element is left in
    // the node, but is no longer read once this one exists.
    ccf->currentSetBinaryObject(kConnectionStr, EncodePassword(value), true);
}

QString TDatabaseConnectionParameters::GetMDBDatabasePath() const
{
    return ccf->currentGetStringDefault(kMDBDatabasePath, QString());
}

void TDatabaseConnectionParameters::SetMDBDatabasePath(const QString& value)
{
    ccf->currentSetStringDefault(kMDBDatabasePath, value, QString());
}

QString TDatabaseConnectionParameters::connectionString() const
{
    if (connectionType() != 0)
        return GetSQLConnectionString();
    // Type 0 is the file database. Without a path the answer is empty, even when a password was
    // given, because the path is checked first.
    const QString path = GetMDBDatabasePath();
    if (path.isEmpty())
        return {};
    // The call always throws, so a string is built only for a file without a password.
    if (!FMDBDatabasePassword.isEmpty())
        RaiseDatabaseFilePasswordRefused(path);
    return BuildSQLiteConnectionStringFromDatabasePath(path);
}

QString TDatabaseConnectionParameters::BuildMDBConnectionStrigFromDatabasePath(const QString& _MDBDatabasePath,
                                                                              const QString& _MDBDatabasePassword)
{
    // The workgroup file: the extension after the last folder separator replaced.
    qsizetype folderEnd = -1;
    for (QChar sep : {QLatin1Char('\\'), QLatin1Char(':'), QLatin1Char('/')})
        folderEnd = std::max(folderEnd, _MDBDatabasePath.lastIndexOf(sep));
    // The dot counts only after the last separator: C:\data\base.mdb gives C:\data\base.mdw, while
    // C:\data.v1\base has its dot in the folder name and becomes C:\data.v1\base.mdw. With neither
    // dot nor separator both positions are -1, and .mdw is appended to the whole name.
    const qsizetype dot = _MDBDatabasePath.lastIndexOf(QLatin1Char('.'));
    const QString systemDatabase =
        (dot > folderEnd ? _MDBDatabasePath.left(dot) : _MDBDatabasePath) + QStringLiteral(".mdw");
    QList<QPair<QString, QString>> items = {
        {QStringLiteral("Provider"), QStringLiteral("Microsoft.Jet.OLEDB.4.0")},
        {QStringLiteral("User ID"), QStringLiteral("admin")},
        {QStringLiteral("Data Source"), _MDBDatabasePath},
        {QStringLiteral("Persist Security Info"), QStringLiteral("False")},
        {QStringLiteral("Jet OLEDB:System database"), systemDatabase},
    };
    // The password item is added only when there is one, so an empty password leaves no such key
    // in the string.
    if (!_MDBDatabasePassword.isEmpty())
        items.append({QStringLiteral("Jet OLEDB:Database Password"), _MDBDatabasePassword});
    return ComposeConnectionString(items);
}

QString TDatabaseConnectionParameters::BuildSQLiteConnectionStringFromDatabasePath(const QString& databasePath)
{
    return ComposeConnectionString({{QStringLiteral("Provider"), QStringLiteral("SQLite")},
                                    {QStringLiteral("Data Source"), databasePath}});
}

// Never returns normally. The path is put into the message in place of %1, so the user sees which
// file was meant.
void RaiseDatabaseFilePasswordRefused(const QString& path)
{
    throw TDatabaseConnectionParametersException(
        QStringLiteral("Databázový soubor \"%1\" nelze chránit heslem. Heslo databáze zadané pro soubor "
                       "databáze nelze použít, soubor by nebyl chráněn!")
            .arg(path));
}
