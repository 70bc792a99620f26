/*
 * Ties one control to a data source through hooks on the source's events and on BeforePost of the
 * dataset behind it. Each data or state change first rechecks which dataset is hooked and then
 * reaches the control's callback; before a post the control may write its pending value. The
 * second half lets code read other records unnoticed: a scope object parks the scroll handlers and
 * holds the controls, while a shared set tells notification handlers that such a visit is running.
 */
#include "DataLink.h"

#include <QSet>

#include <utility>

// ---------------------------------------------------------------- TDataLink

void TDataLink::setDataSource(TDataSource* source)
{
    m_dataHook.reset();
    m_stateHook.reset();
    m_postHook.reset();
    m_hookedDataSet = nullptr;
    m_source = source;
    if (!source)
        return;
    m_dataHook.set(source->OnDataChange, [this](TDataSource&, TField* field) {
        hookDataSet();
        if (onDataChange)
            onDataChange(field);
    });
    m_stateHook.set(source->OnStateChange, [this](TDataSource&) {
        hookDataSet();
        if (onStateChange)
            onStateChange();
    });
    hookDataSet();
}

TDataSource* TDataLink::DataSource() const
{
    // The raw pointer is handed out only while the source's event still lives, so a source
    // destroyed before the control reads as null.
    return m_dataHook.alive() ? m_source : nullptr;
}

TCustomADODataSet* TDataLink::DataSet() const
{
    TDataSource* s = DataSource();
    return s && s->Enabled ? s->DataSet() : nullptr;
}

bool TDataLink::Active() const
{
    TCustomADODataSet* ds = DataSet();
    return ds && ds->Active();
}

bool TDataLink::Editing() const
{
    TCustomADODataSet* ds = DataSet();
    return ds && (ds->State() == dsEdit || ds->State() == dsInsert);
}

bool TDataLink::CanModify() const
{
    TCustomADODataSet* ds = DataSet();
    return !ReadOnly && ds && ds->Active() && ds->CanModify();
}

bool TDataLink::Edit()
{
    if (Editing())
        return true;
    TCustomADODataSet* ds = DataSet();
    if (!ds || !CanModify() || !DataSource()->AutoEdit || ds->State() != dsBrowse)
        return false;
    ds->Edit();
    return Editing();
}

void TDataLink::hookDataSet()
{
    TCustomADODataSet* ds = DataSource() ? DataSource()->DataSet() : nullptr;
    // An unchanged pointer is not enough: a destroyed dataset takes its event along, and a new one
    // at the same address must be hooked again.
    if (ds == m_hookedDataSet && (m_postHook.alive() || !ds))
        return;
    m_postHook.reset();
    m_hookedDataSet = ds;
    // A post takes what the user typed but the control has not yet written.
    if (ds)
        m_postHook.set(ds->BeforePost, [this](TCustomADODataSet&) {
            // The hook stays on while the source is disabled; DataSet() is null then, so the
            // control writes nothing.
            if (onUpdateData && DataSet())
                onUpdateData();
        });
}

// ---------------------------------------------------------------- TFieldDataLink

TField* TFieldDataLink::Field() const
{
    TCustomADODataSet* ds = DataSet();
    if (!ds || FieldName.isEmpty())
        return nullptr;
    return ds->FindField(FieldName);
}

bool TFieldDataLink::CanModify() const
{
    TField* f = Field();
    return f && !f->ReadOnly && !f->Calculated() && TDataLink::CanModify();
}

// ---------------------------------------------------------------- silent visits

namespace {

QSet<const TCustomADODataSet*>& visiting()
{
    static QSet<const TCustomADODataSet*> set;
    return set;
}

// Takes the scroll handlers away and holds the controls for the visit, and
// puts the dataset back where it stood.
class SilentVisit {
public:
    explicit SilentVisit(TCustomADODataSet& ds)
        : m_ds(ds)
        , m_recNo(ds.RecNo())
        , m_bof(ds.Bof())
        , m_eof(ds.Eof())
        , m_outer(visiting().contains(&ds))
    {
        // The members start empty, so the swap leaves the dataset without scroll handlers until
        // the destructor swaps them back.
        std::swap(m_before, ds.BeforeScroll);
        std::swap(m_after, ds.AfterScroll);
        visiting().insert(&ds);
        ds.DisableControls();
    }
    ~SilentVisit()
    {
        try {
            if (m_ds.RecNo() != m_recNo)
                m_ds.setRecNo(m_recNo);
            if (m_bof)
                m_ds.Prior();
            else if (m_eof)
                m_ds.Next();
        } catch (...) {
        }
        // Controls see one notification at most, which the visitors ignore.
        m_ds.EnableControls();
        // Done after EnableControls(), so a notification it sends still counts as part of the
        // visit; a nested visit leaves the entry to the outer one.
        if (!m_outer)
            visiting().remove(&m_ds);
        std::swap(m_before, m_ds.BeforeScroll);
        std::swap(m_after, m_ds.AfterScroll);
    }

private:
    TCustomADODataSet& m_ds;
    int m_recNo;
    bool m_bof, m_eof, m_outer;
    TCustomADODataSet::DataSetEvent m_before, m_after;
};

} // namespace

bool IsVisitingRecords(const TCustomADODataSet* dataSet)
{
    return visiting().contains(dataSet);
}

bool WithRecords(TCustomADODataSet& ds, int first, int last, const std::function<void(int)>& fn)
{
    if (!ds.Active() || ds.IsUniDirectional())
        return false;
    const int current = ds.RecNo();
    const int count = ds.RecordCount();
    // Numbers below 1 are cut off without making the result false, but recNo 0 alone gives the
    // empty range 1..0 and so false.
    first = qMax(first, 1);
    bool all = last >= first;
    if (ds.State() != dsBrowse) {
        // Another record would have to be left, which posts the edit.
        for (int r = first; r <= last; ++r) {
            if (r == current)
                fn(r);
            else
                all = false;
        }
        return all;
    }
    // With 5 records, the range 4..8 visits 4 and 5 and still returns false.
    if (last > count) {
        all = false;
        last = count;
    }
    if (first > last)
        return false;
    if (first == last && first == current) {
        fn(current);
        return true;
    }
    SilentVisit visit(ds);
    for (int r = first; r <= last; ++r) {
        // Checked in each round, because fn may itself have moved the dataset.
        if (ds.RecNo() != r)
            ds.setRecNo(r);
        fn(r);
    }
    return all;
}

bool WithRecord(TCustomADODataSet& ds, int recNo, const std::function<void()>& fn)
{
    return WithRecords(ds, recNo, recNo, [&fn](int) { fn(); });
}
