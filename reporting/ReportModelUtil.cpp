/*
 * Gives the report manager's objects one way to reach the data module, the signed-in user and his
 * rights, and to raise their failures. The user and rights helpers all go through security() and
 * fall back to full rights and the owner kOwner when it returns null, whereas module() raises.
 */
#include "reporting/ReportModelUtil.h"

#include "database/DBSecurity.h"
#include "frame/ADModule.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "reporting/ReportStore.h"

namespace ReportModelUtil {

TAbstractDataModule& module()
{
    TAbstractDataModule* dm = MainDataModule();
    if (!dm || !dm->Connection)
        throw TReportManagerException(QStringLiteral("Není vytvořen datový modul aplikace."));
    return *dm;
}

TSecurity* security()
{
    TAbstractDataModule* dm = MainDataModule();
    return dm ? dm->security.get() : nullptr;
}

bool hasRight(const QString& right)
{
    TSecurity* s = security();
    return !s || s->getCustomRight(right);
}

bool isAdministrator()
{
    TSecurity* s = security();
    return !s || s->admin;
}

QString currentUser()
{
    TSecurity* s = security();
    return s ? s->userName : kOwner;
}

void refuse(const QString& text)
{
    throw TReportManagerException(text);
}

void raiseWithCause(const QString& message, const std::exception& cause)
{
    TReportManagerException failure(message);
    // A cause that is an Exception is handed on as the inner failure; another one is wrapped in an
    // Exception made from its what() text, read as UTF-8.
    if (const auto* e = dynamic_cast<const Exception*>(&cause))
        failure.setInner(*e);
    else
        failure.setInner(Exception(QString::fromUtf8(cause.what())));
    throw failure;
}

QString keyText(const TCustomADODataSet& row, const QString& field)
{
    QString s = row.FieldByName(field).AsString();
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

} // namespace ReportModelUtil
