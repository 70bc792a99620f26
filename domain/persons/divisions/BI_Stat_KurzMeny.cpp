/*
 * Keeps the exchange-rate history of one state and currency, and keeps the validity periods of
 * neighbouring rates joined up. A post or delete runs in steps: the before-action checks the rule
 * and begins a transaction, the base class writes the row, and the after-action adjusts the
 * preceding rate and commits. The error handlers of the query roll back when the write itself is
 * refused. Between the steps, maxPlatnostOd carries the start day of the rate to adjust, and
 * m_transaction tells whether a transaction of this browser is open. Separately, PrepocetKurzu
 * stops the rate and its reverse from recomputing each other endlessly.
 */
#include "domain/persons/divisions/BI_Stat_KurzMeny.h"

#include "domain/persons/divisions/CodeListQuery.h"
#include "domain/persons/divisions/F_KurzMeny.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GNumbers.h"
#include "foundation/RegionalSettings.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBGrids.h"

#include <cmath>

const QString KurzMenyPlatnostOdText
    = QStringLiteral("Platnot od musí být větší než platnost od předchozího záznamu (%s)!");
const QString KurzMenyZrusitText = QStringLiteral("Zrušit lze pouze poslední záznam kurzu měny!");

// With amount 1, quantity 100 and rate 25 the result is 100 / 25 = 4; with quantity 1 and rate 30
// it is 0.0333. The rate must not be zero, which the callers check beforehand.
double PrepocetKurzuHodnota(double amount, double quantity, double rate)
{
    return FltRound(amount * quantity / rate, 4);
}

namespace {

const QString kBlanks = QStringLiteral("        ");

// Gives an empty text when the data set is missing, closed or empty, or has no such field, so
// callers need no checks of their own.
QString fieldText(TCustomADODataSet* ds, const char* name)
{
    if (!ds || !ds->Active() || ds->IsEmpty())
        return QString();
    TField* f = ds->FindField(QString::fromLatin1(name));
    return f ? f->AsString().trimmed() : QString();
}

// Drops the time of day, so 45000.75 becomes 45000 and comparisons work on whole days. A null date
// becomes 0, the same value that stands for "no rate" in maxPlatnostOd.
TDateTime dayOf(const TField& f)
{
    return f.IsNull() ? 0 : std::floor(f.AsDateTime());
}

} // namespace

TNBR_Stat_KurzMeny::TNBR_Stat_KurzMeny(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractNestedBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
}

TNBR_Stat_KurzMeny::~TNBR_Stat_KurzMeny()
{
    // A write that never reached its after-action must not leave its transaction open on the
    // connection.
    if (m_transaction)
        finishTransaction(false);
    // The query belongs to a base class and outlives this destructor's body, so handlers that
    // captured this are taken off first.
    if (m_ownedQuery) {
        m_ownedQuery->OnPostError.remove(m_postErrorHandler);
        m_ownedQuery->AfterCancel.remove(m_cancelHandler);
        m_ownedQuery->OnDeleteError.remove(m_deleteErrorHandler);
    }
}

QString TNBR_Stat_KurzMeny::menaStatu() const
{
    return fieldText(masterDataSet(), "MenaStatu");
}

QString TNBR_Stat_KurzMeny::mena() const
{
    return fieldText(masterDataSet(), "KodMeny_ISO");
}

QString TNBR_Stat_KurzMeny::stat() const
{
    return fieldText(masterDataSet(), "Stat");
}

TCustomADODataSet* TNBR_Stat_KurzMeny::getBrowserDataSet()
{
    if (!m_ownedQuery) {
        m_ownedQuery = CodeListQuery("ADOQuery",
            QStringLiteral(
                "select * from KurzMeny where Stat = :Stat and Mena = :KodMeny_ISO order by PlatnostOd desc"));
        // A refused write gives up the transaction that its follow-up joins.
        m_postErrorHandler = m_ownedQuery->OnPostError.add([this](TCustomADODataSet&, EDatabaseError&, TDataAction&) {
            if (m_transaction)
                finishTransaction(false);
            // Forgets the rate to adjust, as the new row that would have ended it was not written.
            // The next attempt to post looks it up again.
            maxPlatnostOd = 0;
        });
        m_deleteErrorHandler
            = m_ownedQuery->OnDeleteError.add([this](TCustomADODataSet&, EDatabaseError&, TDataAction&) {
                  if (m_transaction)
                      finishTransaction(false);
              });
        // A cancelled new row never reaches afterPostAction, so the recomputation that
        // onNewRecordAction switched off is switched on again here.
        m_cancelHandler = m_ownedQuery->AfterCancel.add([this](TCustomADODataSet&) { PrepocetKurzu = false; });
    }
    return m_ownedQuery.get();
}

TBrowserFormClass TNBR_Stat_KurzMeny::getBrowserFormClass()
{
    return TBrowserFormClass::of<TBRF_KurzMeny>();
}

void TNBR_Stat_KurzMeny::createDataSetFields()
{
    TAbstractNestedBrowser::createDataSetFields();
    TCustomADODataSet* ds = mainDataSet();
    // The presence of this field marks the set-up as done; a second pass would add the fields and
    // the change handlers twice.
    if (ds->FindField(QStringLiteral("PopisKurzu_Calc")))
        return;
    // The fields are added while the data set is closed, and it is reopened at the end only if it
    // was open before.
    const bool wasActive = ds->Active();
    ds->Close();
    for (const char* name :
        { "PopisKurzu_Calc", "PopisKurzuZpetny_Calc", "PopisMnozstvi_Calc", "PopisMnozstviZpetne_Calc" })
        ds->AddField(QString::fromLatin1(name), ftString, 60, fkCalculated);
    ds->AddField(QStringLiteral("MenaStatu_Calc"), ftString, 10, fkCalculated);
    ds->OnCalcFields.add([this](TCustomADODataSet& d) { calcFields(d); });
    for (const char* name : { "Kurz", "Mnozstvi" })
        ds->FieldByName(QString::fromLatin1(name)).OnChange.add([this](TField& f) { rateChanged(f); });
    for (const char* name : { "KurzZpetny", "MnozstviZpetne" })
        ds->FieldByName(QString::fromLatin1(name)).OnChange.add([this](TField& f) { reverseRateChanged(f); });
    if (wasActive)
        ds->Open();
}

void TNBR_Stat_KurzMeny::createDBGridColumns()
{
    static const char* const fields[]
        = { "platnostOd", "platnostDo", "Mnozstvi", "Kurz", "MnozstviZpetne", "KurzZpetny" };
    SetCodeListColumns(DBGrid->Columns(), fields, int(std::size(fields)));
    TAbstractNestedBrowser::createDBGridColumns();
}

// With CZK as the state's currency and EUR as the chosen one, Kurz is titled "CZK -> EUR" and
// KurzZpetny "EUR -> CZK", while Mnozstvi names EUR and MnozstviZpetne CZK. Field names are
// compared without regard to case, and other columns keep their titles.
void TNBR_Stat_KurzMeny::retitleColumns()
{
    const QString m = menaStatu();
    const QString c = mena();
    TDBGridColumns& columns = DBGrid->Columns();
    for (int i = 0; i < columns.Count(); ++i) {
        TColumn* column = columns[i];
        const QString name = column->FieldName();
        if (name.compare(QLatin1String("Mnozstvi"), Qt::CaseInsensitive) == 0)
            column->setTitleCaption(QStringLiteral("Množství ") + c);
        else if (name.compare(QLatin1String("Kurz"), Qt::CaseInsensitive) == 0)
            column->setTitleCaption(m + QStringLiteral(" -> ") + c);
        else if (name.compare(QLatin1String("MnozstviZpetne"), Qt::CaseInsensitive) == 0)
            column->setTitleCaption(QStringLiteral("Množství ") + m);
        else if (name.compare(QLatin1String("KurzZpetny"), Qt::CaseInsensitive) == 0)
            column->setTitleCaption(c + QStringLiteral(" -> ") + m);
    }
}

// The texts depend on the master's current row alone, so they are the same for each rate in the
// list.
void TNBR_Stat_KurzMeny::calcFields(TCustomADODataSet& ds)
{
    const QString m = menaStatu();
    const QString c = mena();
    ds.FieldByName(QStringLiteral("PopisKurzu_Calc")).setAsString(kBlanks + m + QStringLiteral(" -> ") + c);
    ds.FieldByName(QStringLiteral("PopisKurzuZpetny_Calc")).setAsString(kBlanks + c + QStringLiteral(" -> ") + m);
    ds.FieldByName(QStringLiteral("PopisMnozstvi_Calc")).setAsString(QStringLiteral("Množství ") + c);
    ds.FieldByName(QStringLiteral("PopisMnozstviZpetne_Calc")).setAsString(QStringLiteral("Množství ") + m);
    ds.FieldByName(QStringLiteral("MenaStatu_Calc")).setAsString(m);
}

// Runs when Kurz or Mnozstvi changes and derives KurzZpetny from them. With Mnozstvi 1,
// MnozstviZpetne 100 and Kurz 25 it stores 100 * 1 / 25 = 4.
void TNBR_Stat_KurzMeny::rateChanged(TField& field)
{
    if (PrepocetKurzu)
        return;
    TCustomADODataSet* ds = field.DataSet();
    const double kurz = ds->FieldByName(QStringLiteral("Kurz")).AsFloat();
    // Written as a negation so that NaN is turned away along with zero and negative rates; the
    // reverse rate then stays as it was.
    if (!(kurz > 0))
        return;
    // Storing KurzZpetny fires reverseRateChanged, which returns at once while this is set.
    // Otherwise rounding would alter the typed rate: 30 gives 0.0333, and 1 / 0.0333 would come
    // back as 30.03.
    PrepocetKurzu = true;
    try {
        ds->FieldByName(QStringLiteral("KurzZpetny"))
            .setAsFloat(PrepocetKurzuHodnota(ds->FieldByName(QStringLiteral("MnozstviZpetne")).AsFloat(),
                ds->FieldByName(QStringLiteral("Mnozstvi")).AsFloat(), kurz));
    } catch (...) {
        // Left set after a failure, the flag would silently stop later recomputation.
        PrepocetKurzu = false;
        throw;
    }
    PrepocetKurzu = false;
}

// The mirror of rateChanged, run when KurzZpetny or MnozstviZpetne changes. The quantities keep
// their places in the call because the product of both rates equals the product of both
// quantities: from KurzZpetny 4 it gets 100 * 1 / 4 = 25.
void TNBR_Stat_KurzMeny::reverseRateChanged(TField& field)
{
    if (PrepocetKurzu)
        return;
    TCustomADODataSet* ds = field.DataSet();
    const double zpetny = ds->FieldByName(QStringLiteral("KurzZpetny")).AsFloat();
    if (!(zpetny > 0))
        return;
    PrepocetKurzu = true;
    try {
        ds->FieldByName(QStringLiteral("Kurz"))
            .setAsFloat(PrepocetKurzuHodnota(ds->FieldByName(QStringLiteral("MnozstviZpetne")).AsFloat(),
                ds->FieldByName(QStringLiteral("Mnozstvi")).AsFloat(), zpetny));
    } catch (...) {
        PrepocetKurzu = false;
        throw;
    }
    PrepocetKurzu = false;
}

void TNBR_Stat_KurzMeny::onNewRecordAction()
{
    // The defaults of a new row are no typing: nothing is recomputed until
    // the new rate is posted or given up.
    PrepocetKurzu = true;
    TAbstractNestedBrowser::onNewRecordAction();
    TCustomADODataSet* ds = mainDataSet();
    ds->FieldByName(QStringLiteral("Stat")).setAsString(stat());
    ds->FieldByName(QStringLiteral("mena")).setAsString(mena());
}

// Asks the database instead of the list, on the same connection, so after a delete it sees the
// history without the deleted row, even before the commit. The descending order puts the latest
// start in the first row.
TDateTime TNBR_Stat_KurzMeny::latestPlatnostOd()
{
    TCustomADODataSet* ds = mainDataSet();
    TADOQuery q;
    q.setConnection(ds->Connection());
    q.CursorLocation = clUseClient;
    q.SQL().Add(QStringLiteral("select PlatnostOd from KurzMeny where Stat = :Stat and mena = :mena"));
    q.SQL().Add(QStringLiteral("order by PlatnostOd desc"));
    q.Parameters().ParamByName(QStringLiteral("Stat")).Value = ds->FieldByName(QStringLiteral("Stat")).AsString();
    q.Parameters().ParamByName(QStringLiteral("mena")).Value = ds->FieldByName(QStringLiteral("mena")).AsString();
    q.Open();
    const TDateTime latest = q.IsEmpty() ? 0 : dayOf(*q.Fields()[0]);
    q.Close();
    return latest;
}

void TNBR_Stat_KurzMeny::setPlatnostDo(TDateTime from, const QVariant& value)
{
    TCustomADODataSet* ds = mainDataSet();
    TADOConnection* connection = ds->Connection();
    TAbstractDataModule* dm = MainDataModule();
    const QString sql
        = QStringLiteral("update KurzMeny set PlatnostDo = ? where Stat = ? and mena = ? and PlatnostOd = ?");
    // The values are bound by position and must keep the order of the question marks in the
    // statement.
    const QVariantList values { value, ds->FieldByName(QStringLiteral("Stat")).AsString(),
        ds->FieldByName(QStringLiteral("mena")).AsString(), QVariant(DateOf(from)) };
    try {
        connection->Execute(sql, values);
    } catch (const std::exception& e) {
        // The statement is logged only if it ran on the main data module's connection. A failure
        // is logged and passed on, so that settlePreviousRate can roll back.
        if (dm && dm->Connection.get() == connection)
            dm->DBLogExecuteError(sql, QString::fromUtf8(e.what()), getDBLogSrcDescription());
        throw;
    }
    if (dm && dm->Connection.get() == connection)
        dm->DBLogExecute(sql, getDBLogSrcDescription());
}

void TNBR_Stat_KurzMeny::finishTransaction(bool commit)
{
    m_transaction = false;
    TADOConnection* connection = mainDataSet() ? mainDataSet()->Connection() : nullptr;
    // Nothing is left to end if the connection has no open transaction, for example when a failure
    // follows a completed commit.
    if (!connection || !connection->InTransaction())
        return;
    if (commit)
        connection->CommitTrans();
    else
        connection->RollbackTrans();
}

void TNBR_Stat_KurzMeny::beforePostAction()
{
    TCustomADODataSet* ds = mainDataSet();
    if (ds->State() == dsInsert) {
        maxPlatnostOd = latestPlatnostOd();
        // The new start must be strictly later: if the latest rate starts on 1 March, 1 March is
        // refused and 2 March passes. With no history the limit is 0, which still refuses an empty
        // start day.
        if (dayOf(ds->FieldByName(QStringLiteral("platnostOd"))) <= maxPlatnostOd)
            throw Exception(Format(KurzMenyPlatnostOdText, { DateToStr(maxPlatnostOd) }));
    } else {
        // Editing an existing rate leaves its neighbour alone, since 0 means there is no
        // follow-up.
        maxPlatnostOd = 0;
    }
    TAbstractNestedBrowser::beforePostAction();
    // The last step before the write: the write and the end of the previous
    // rate go into the database together or not at all.
    ds->Connection()->BeginTrans();
    m_transaction = true;
}

void TNBR_Stat_KurzMeny::afterPostAction()
{
    PrepocetKurzu = false;
    // Comes before the inherited action and the refresh of the state form, so both run with the
    // transaction already ended.
    settlePreviousRate(false);
    TAbstractNestedBrowser::afterPostAction();
    refreshStateForm();
}

void TNBR_Stat_KurzMeny::settlePreviousRate(bool deleted)
{
    TCustomADODataSet* ds = mainDataSet();
    try {
        // The row is already gone at this point, so the latest remaining rate is the one to
        // reopen. For a post, the value found by beforePostAction before the write is used.
        if (deleted)
            maxPlatnostOd = latestPlatnostOd();
        const bool followUp = maxPlatnostOd > 0;
        // A new rate starting on 10 March ends the previous one on 9 March; after a delete the end
        // is set to a null date instead.
        if (followUp)
            setPlatnostDo(maxPlatnostOd,
                deleted ? QVariant(QMetaType::fromType<QDate>())
                        : QVariant(DateOf(dayOf(ds->FieldByName(QStringLiteral("platnostOd"))) - 1)));
        maxPlatnostOd = 0;
        finishTransaction(true);
        // The previous rate shows its new end, which the delete rule reads.
        if (followUp)
            ds->Requery();
    } catch (...) {
        maxPlatnostOd = 0;
        finishTransaction(false);
        // The write is undone: the list shows what is stored.
        try {
            // A failed reload is ignored here so that the caller gets the original error and not
            // this one.
            ds->Requery();
        } catch (const std::exception&) {
        }
        throw;
    }
}

void TNBR_Stat_KurzMeny::beforeDeleteAction()
{
    TCustomADODataSet* ds = mainDataSet();
    // Only an open-ended rate may go, as deleting an earlier one would leave a gap between its
    // neighbours.
    if (!ds->FieldByName(QStringLiteral("platnostDo")).IsNull())
        throw Exception(KurzMenyZrusitText);
    TAbstractNestedBrowser::beforeDeleteAction();
    // Begun after the rule check and the inherited action, so a refusal by either leaves no
    // transaction open.
    ds->Connection()->BeginTrans();
    m_transaction = true;
}

void TNBR_Stat_KurzMeny::afterDeleteAction()
{
    settlePreviousRate(true);
    TAbstractNestedBrowser::afterDeleteAction();
    refreshStateForm();
}

bool TNBR_Stat_KurzMeny::deleteRecord()
{
    try {
        return TAbstractNestedBrowser::deleteRecord();
    } catch (...) {
        // A delete given up with its follow-up leaves the row in the list.
        refreshDataSet(true);
        throw;
    }
}

void TNBR_Stat_KurzMeny::refreshStateForm()
{
    // The callback is optional; without one the state form is simply not refreshed.
    if (OnRefreshStateForm)
        OnRefreshStateForm();
}
