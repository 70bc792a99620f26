/*
 * Gives list code the database engine, the bounds of the current period, a rights condition, WHERE
 * text and ready-made controls. The getters ask the global data modules on each call and fall back
 * to a neutral value when there is none. listQuery and combo go together: the source filled by the
 * first is the list handed to the second.
 */
#pragma once

// Small helpers shared by the account lists.

#include "client/mainDM.h"
#include "database/DBPlatform.h"
#include "domain/persons/divisions/CodeListQuery.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/ui/DBCtrls.h"

#include <QCheckBox>
#include <QStringList>

#include <memory>

namespace accountlists {

inline TConnectedDatabaseType engine()
{
    TAbstractDataModule* dm = MainDataModule();
    return dm && dm->Connection ? GetConnectedDatabaseType(*dm->Connection) : cdtSQLite;
}

inline TDateTime periodFirstDay()
{
    TMainDataModule* dm = MainDM();
    return dm && dm->period ? dm->period->firstDay() : 0;
}

inline TDateTime periodLastDay()
{
    TMainDataModule* dm = MainDM();
    return dm && dm->period ? dm->period->lastDay() : 0;
}

inline QString accessGroupCondition(const QString& table)
{
    TMainDataModule* dm = MainDM();
    return dm ? dm->FiltrPodlePravaNaPristupoveSkupiny(table, false) : QString();
}

inline QString joined(const QStringList& parts)
{
    // Blank parts drop out, and the brackets keep an OR inside one part: "a=1 OR b=2" with "c=3"
    // gives "(a=1 OR b=2) AND (c=3)".
    QStringList wrapped;
    for (const QString& p : parts)
        if (!p.trimmed().isEmpty())
            wrapped << QLatin1Char('(') + p + QLatin1Char(')');
    return wrapped.join(QStringLiteral(" AND "));
}

inline QVariant keyOf(const TDBLookupComboBox* c)
{
    // Null and an empty string both come back as an invalid QVariant, so callers test one case.
    const QVariant v = c->KeyValue();
    return v.isValid() && !v.isNull() && !v.toString().isEmpty() ? v : QVariant();
}

inline TDBLookupComboBox* combo(QWidget* parent, const char* name, TDataSource* list, const char* key, const char* shown)
{
    auto* c = new TDBLookupComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setListSource(list);
    c->setKeyField(QString::fromLatin1(key));
    c->setListField(QString::fromLatin1(shown));
    c->setMinimumWidth(140);
    return c;
}

inline QCheckBox* box(QWidget* parent, const char* name, const QString& caption)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

inline std::unique_ptr<TADOQuery> listQuery(const char* name, const QString& sql, std::unique_ptr<TDataSource>& source)
{
    auto q = CodeListQuery(name, sql);
    q->LockType = ltReadOnly;
    // The source holds a plain pointer to the query; the caller keeps both alive together.
    source = std::make_unique<TDataSource>(q.get());
    return q;
}

} // namespace accountlists
