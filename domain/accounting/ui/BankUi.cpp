/*
 * Shared helpers for browser queries, record header labels and guarded calls, plus a dialog that
 * looks up a town and postcode. BrowserQuery takes its connection and cursor type from a code list
 * query; the lists created by addList belong to the resulting query, and AddLookupField points
 * look-up fields at them. The query must therefore drop those pointers before its lists die. The
 * town look-up works on the connection of the record it is given and writes back to that record
 * only after OK.
 */
#include "domain/accounting/ui/BankUi.h"

#include "domain/persons/divisions/CodeListQuery.h"
#include "domain/persons/divisions/F_Mesto.h"
#include "domain/persons/divisions/F_Rozdeleni.h"
#include "foundation/GSysUtil.h"
#include "frame/LookBrws.h"
#include "platform/ui/DialogService.h"
#include "foundation/Exceptions.h"
#include "foundation/ui/GMessags.h"
#include "platform/data/Fields.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

namespace bankui {

// This body runs before the lists member is destroyed, and the base class is destroyed last.
// Clearing the pointers here keeps the look-up fields from referring to freed queries while the
// base is torn down.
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
    // The model query lends its connection, cursor type and text, and is freed when the function
    // returns.
    std::unique_ptr<TADOQuery> model = CodeListQuery("ADOQuery", sql);
    q->setConnection(model->Connection());
    q->CursorType = model->CursorType;
    q->SQL().setText(model->SQL().Text());
    return q;
}

void AddLookupField(TCustomADODataSet* ds, const QString& name, const QString& label, const QString& keyField,
    TADOQuery* list, const QString& listKey, const QString& listResult)
{
    // A field that already exists is kept as it is, so a repeated call changes nothing and does
    // not close the dataset.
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
    // The list is opened before the main dataset so that its rows are there when the look-up field
    // is read. A list without a connection stays closed.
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

bool RunTownPostcodeLookup(QWidget* owner, TCustomADODataSet* record)
{
    if (!record || !record->Active())
        return false;
    TADOQuery towns(QStringLiteral("Q_Mesto"));
    towns.setConnection(record->Connection());
    towns.SQL().setText(QStringLiteral("select * from Mesto"));
    std::unique_ptr<TLookUpClientServerBrowser> browser(TLookUpClientServerBrowser::createCustom(owner,
        DivisionLookupSettings(), &towns, QString(), TBrowserFormClass::of<TForm_Mesto>(), QStringLiteral("mesto;PSC")));
    if (TCustomADODataSet* list = browser->mainDataSet(); list && list->Active()) {
        TWaitCursor hourglass;
        const QVariant town = record->FieldByName(QStringLiteral("Mesto")).Value();
        const QVariant code = record->FieldByName(QStringLiteral("PSC")).Value();
        // The pair is tried first. With town "A" and code "100", where the list has only "B" with
        // "100", the second Locate stops on "B". A null code skips the second attempt.
        if (!list->Locate(QStringLiteral("Mesto;PSC"), QVariantList { town, code }) && !code.isNull())
            list->Locate(QStringLiteral("PSC"), code);
    }
    browser->setResult(mrNone);
    if (DialogService().execDialog(browser.get(), mrCancel, browser->windowTitle()) != mrOk
        || !browser->resultFieldsValues().isValid())
        return false;
    const QVariantList values = browser->resultFieldsValues().toList();
    // A record already being edited or inserted keeps its state and its pending values.
    if (record->State() != dsEdit && record->State() != dsInsert)
        record->Edit();
    // Positions 0 and 1 follow the order of the result fields "mesto;PSC" given to createCustom.
    record->FieldByName(QStringLiteral("Mesto")).setValue(values.value(0));
    record->FieldByName(QStringLiteral("PSC")).setValue(values.value(1));
    return true;
}

} // namespace bankui
