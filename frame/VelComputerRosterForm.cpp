/*
 * Looks up which applications are registered for one computer and offers the result as a single
 * roster column. The provider's values function runs the query again on each call, through
 * VelConnectedApplications.
 */
#include "VelComputerRosterForm.h"

#include "VelADMod.h"

#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

QString VelConnectedApplications(TADOConnection* connection, const QString& computerName)
{
    TADOQuery q;
    q.setConnection(connection);
    q.SQL().Add(QStringLiteral("SELECT applicationID FROM SYS_VAR_CONTEXT WHERE GContext = :context AND Name = :name "
                               "ORDER BY applicationID"));
    q.Parameters().ParamByName(QStringLiteral("context")).Value = TVelAbstractDataModule::ConnectionContext;
    q.Parameters().ParamByName(QStringLiteral("name")).Value = computerName.trimmed();
    q.Open();
    QStringList applications;
    for (q.First(); !q.Eof(); q.Next())
        applications << q.FieldByName(QStringLiteral("applicationID")).AsString().trimmed();
    q.Close();
    // With no rows this is an empty string; rows "A" and "B" give "A, B". Repeated IDs stay
    // repeated, since the query has no DISTINCT.
    return applications.join(QStringLiteral(", "));
}

IAdministration::TComputerRosterColumnProvider VelComputerRosterColumns(TADOConnection* connection)
{
    IAdministration::TComputerRosterColumnProvider provider;
    provider.titles = { QStringLiteral("Aplikace") };
    provider.widths = { 150 };
    // The lambda keeps the bare connection pointer, so the connection must outlive the provider.
    provider.values = [connection](const QString& computerName) {
        return QStringList { VelConnectedApplications(connection, computerName) };
    };
    return provider;
}
