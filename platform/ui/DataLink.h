#pragma once

#include "platform/data/DataSet.h"

#include <QString>

#include <functional>
#include <memory>

// A handler put on an event of a data source or dataset, removed again when
// the hook goes; an event whose owner went first is left alone. The handler's
// captured sentinel dies with the event, which is how the hook knows. A copy
// of the event kept elsewhere (a form saving a dataset's handlers to restore
// them later) may keep the handler, which then does nothing once the hook is gone.
template <typename... Args> class TEventHook {
public:
    TEventHook() = default;
    TEventHook(const TEventHook&) = delete;
    TEventHook& operator=(const TEventHook&) = delete;
    ~TEventHook() { reset(); }

    void set(TEvent<Args...>& event, std::function<void(Args...)> handler)
    {
        reset();
        auto sentinel = std::make_shared<int>(0);
        m_alive = sentinel;
        m_token = std::make_shared<int>(0);
        m_event = &event;
        std::weak_ptr<int> token = m_token;
        m_id = event.add([sentinel, token, handler = std::move(handler)](Args... args) {
            if (!token.expired())
                handler(args...);
        });
    }
    void reset()
    {
        if (m_event && !m_alive.expired())
            m_event->remove(m_id);
        m_event = nullptr;
        m_alive.reset();
        m_token.reset();
    }
    bool alive() const { return m_event && !m_alive.expired(); }

private:
    TEvent<Args...>* m_event = nullptr;
    int m_id = 0;
    std::weak_ptr<int> m_alive;
    std::shared_ptr<int> m_token;
};

// Follows a data source for one control: data changes, state changes, the
// dataset behind it, and a post that should first take the control's pending
// text. The data source may go before the control; the link then reads as
// unbound.
class TDataLink {
public:
    TDataLink() = default;
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;
    ~TDataLink() = default;

    std::function<void(TField* field)> onDataChange; // null field: the whole row or the dataset
    std::function<void()> onStateChange;
    std::function<void()> onUpdateData; // write the pending control value into the field

    void setDataSource(TDataSource* source);
    TDataSource* DataSource() const;
    // The data source's dataset while the source is enabled.
    TCustomADODataSet* DataSet() const;
    bool Active() const;
    bool Editing() const;
    bool ReadOnly = false;

    // Puts the dataset into edit state when it browses and the source lets
    // controls start an edit; true when it is (now) editing or inserting.
    bool Edit();
    bool CanModify() const;

private:
    void hookDataSet();

    TDataSource* m_source = nullptr;
    TCustomADODataSet* m_hookedDataSet = nullptr;
    TEventHook<TDataSource&, TField*> m_dataHook;
    TEventHook<TDataSource&> m_stateHook;
    TEventHook<TCustomADODataSet&> m_postHook;
};

// A data link to one field, found by name in the dataset whenever it is used
// (fields are made again at each open).
class TFieldDataLink : public TDataLink {
public:
    QString FieldName;
    TField* Field() const;
    // The field can take a value typed by the user.
    bool CanModify() const;
};

// Runs the function with the dataset standing on the record with the
// 1-based number recNo of its present view, without scroll events and
// without changing what its controls see afterwards; the dataset is back on
// its own record when the function ends (also when it raises). The current
// record is given directly; any other record only while the dataset browses.
// False when the record cannot be reached.
bool WithRecord(TCustomADODataSet& dataSet, int recNo, const std::function<void()>& fn);
// The same for the records first..last, the function getting each number.
bool WithRecords(TCustomADODataSet& dataSet, int first, int last, const std::function<void(int recNo)>& fn);
// Whether a notification of this dataset comes from such a silent visit.
bool IsVisitingRecords(const TCustomADODataSet* dataSet);
