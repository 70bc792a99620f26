#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class TDBLookupControl;

// What the manager keeps of one look-up combo box.
class TDBComboFilterInfo {
public:
    QPointer<TDBLookupControl> combobox;
    QString filter;    // filter expression of the list's dataset
    QString sqlfilter; // condition added to the list query's where part
    bool originalfiltered = false;
    QString original; // the dataset's filter, or the query's whole SQL text
    // The manager's hold on the combo's drop-down and close-up: the combo's
    // own connections stay and run before it.
    QMetaObject::Connection originalOnComboDropDown;
    QMetaObject::Connection originalOnComboCloseUp;
    // What stands applied on the list now (between drop-down and close-up):
    // 0 nothing, 1 the filter expression, 2 the SQL condition.
    int applied = 0;
};

// Narrows what look-up combo boxes offer while their list is open: a filter
// expression on the list's dataset or a condition added to the list's query.
// The list is restored when it closes, so the combo still shows a stored
// value outside the filter.
class TDBComboFilterManager : public QObject {
    Q_OBJECT
public:
    explicit TDBComboFilterManager(QObject* parent = nullptr);
    ~TDBComboFilterManager() override;

    // A combo that has an entry already gets it changed, as the Set...
    // operations do; its drop-down and close-up are taken only once.
    void AddFilterToCombo(TDBLookupControl* Combo, const QString& filter);
    void AddSQLFilterToCombo(TDBLookupControl* Combo, const QString& filter);
    void SetFilterToCombo(TDBLookupControl* Combo, const QString& filter);
    void SetSQLFilterToCombo(TDBLookupControl* Combo, const QString& filter);
    void RemoveFilterFromCombo(TDBLookupControl* Combo);
    void RemoveAllFilters();

    int Count() const { return int(m_items.size()); }
    TDBComboFilterInfo* find(const TDBLookupControl* Combo) const;

    // Raise their errors; the combo's signals reach them through a guard
    // that shows the error instead.
    void OnComboDropDown(QObject* Sender);
    void OnComboCloseUp(QObject* Sender);

private:
    TDBComboFilterInfo* entryFor(TDBLookupControl* Combo);
    void ActivateSQLFilter(TDBComboFilterInfo& info);

    std::vector<std::unique_ptr<TDBComboFilterInfo>> m_items;
};
