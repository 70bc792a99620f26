#include "domain/accounting/ui/BankUi.h"

#include "domain/persons/divisions/CodeListQuery.h"
#include "foundation/Exceptions.h"
#include "foundation/ui/GMessags.h"
#include "platform/data/Fields.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

namespace bankui {

TQueryWithLists::~TQueryWithLists()
{
    for (int i = 0; i < FieldCount(); ++i)
        if (TField* f = Fields()[i]; f->FieldKind() == fkLookup)
            f->LookupDataSet = nullptr;
}

TADOQuery* TQueryWithLists::addList(const char* name, const QString& sql)
{
    lists.push_back(CodeListQuery(name, sql));
    return lists.back().get();
}

std::unique_ptr<TQueryWithLists> BrowserQuery(const QString& sql)
{
    auto q = std::make_unique<TQueryWithLists>(QStringLiteral("ADOQuery"));
    std::unique_ptr<TADOQuery> model = CodeListQuery("ADOQuery", sql);
    q->setConnection(model->Connection());
    q->CursorType = model->CursorType;
    q->SQL().setText(model->SQL().Text());
    return q;
}

void AddLookupField(TCustomADODataSet* ds, const QString& name, const QString& label, const QString& keyField,
    TADOQuery* list, const QString& listKey, const QString& listResult)
{
    if (ds->FindField(name))
        return;
    const bool wasActive = ds->Active();
    ds->Close();
    TField& look = ds->AddField(name, ftString, 80, fkLookup);
    look.setDisplayLabel(label);
    look.KeyFields = keyField;
    look.LookupDataSet = list;
    look.LookupKeyFields = listKey;
    look.LookupResultField = listResult;
    if (list->Connection() && !list->Active())
        list->Open();
    if (wasActive)
        ds->Open();
}

QString FieldText(TCustomADODataSet* ds, const char* field)
{
    TField* f = ds ? ds->FindField(QString::fromLatin1(field)) : nullptr;
    return f ? f->AsString() : QString();
}

QLabel* AddHeaderLabel(QFrame* panel)
{
    auto* header = new QHBoxLayout(panel);
    header->setContentsMargins(6, 4, 6, 4);
    auto* text = new QLabel(panel);
    text->setObjectName(QStringLiteral("HeaderText"));
    QFont bold = text->font();
    bold.setBold(true);
    text->setFont(bold);
    header->addWidget(text, 1);
    return text;
}

int FollowRecord(TDataSource* source, std::function<void()> refresh)
{
    return source->OnDataChange.add([refresh = std::move(refresh)](TDataSource&, TField*) { refresh(); });
}

void RunGuarded(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
}

} // namespace bankui
