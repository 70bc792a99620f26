#pragma once

// What the lists and forms of meals and daily meal types share: the rule of
// the portion norms, the fast filters of the meal lists, and the guard that
// shows a failure of a click instead of raising it.

#include "foundation/DateTimeValue.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QCheckBox;
class QGridLayout;
class QLabel;
class QVBoxLayout;
class TDateTimePicker;
class QHBoxLayout;
class QWidget;
class TADOConnection;
class TADOQuery;
class TDBCheckBox;
class TDBEdit;
class TDBGrid;
class TDataSource;
class TDBLookupComboBox;
class TGConfigurationContainer;

namespace mealsui {

// The head of the menu's dialogs over a range of days: a bold title, the
// canteen row with the canteen's name in bold, and the two pickers of the
// range, both on one day. The caller adds its rows to grid, which is already
// in the dialog's layout.
struct TMenuRangeHead {
    QLabel* title = nullptr;
    QLabel* canteenCaption = nullptr;
    QLabel* canteenName = nullptr;
    TDateTimePicker* from = nullptr;
    TDateTimePicker* to = nullptr;
    QGridLayout* grid = nullptr;
};
struct TMenuRangeCaptions {
    QString title;
    QString from;
    const char* fromName;
    QString to;
    const char* toName;
};
TMenuRangeHead MenuRangeHead(QWidget* dialog, QVBoxLayout* layout, const TMenuRangeCaptions& captions, TDateTime day);

// Prices and portion limits per portion norm A to E (Boolean setting 4);
// off without a data module.
bool PortionNormsUsed();

// The lists show only norm A while the norms are off: the price A column is
// titled "Cena jídla" (unless the user retitled it) and the other price
// columns are hidden.
void ApplyPortionNormColumns(TDBGrid* grid);

// The main connection, null without a data module.
TADOConnection* MainConnection();

// A read-only list query over the main connection.
std::unique_ptr<TADOQuery> ListQuery(const char* name, const QString& sql);

// Runs fn; a failure is shown, a silent abort is swallowed.
void RunGuarded(const std::function<void()>& fn);

// An edit of field in source; a positive width caps it.
TDBEdit* BoundEdit(QWidget* parent, TDataSource* source, const char* name, const QString& field, int width);

// A check box of a field that stores 1 and 0.
TDBCheckBox* BoundCheckBox(
    QWidget* parent, TDataSource* source, const char* name, const QString& field, const QString& caption);

// The two fast filters of the meal lists: the daily meal type and the meal
// kind, each a check box with a look-up.
class TMealFilters : public QObject {
    Q_OBJECT
public:
    TMealFilters(QWidget* panel, QHBoxLayout* layout, const QString& typeCaption, const QString& kindCaption);
    ~TMealFilters() override;

    // Restores the chosen codes (not the boxes) from the container.
    void restoreCodes(TGConfigurationContainer* ccf);
    void storeCodes(TGConfigurationContainer* ccf) const;
    void openLists();
    void closeLists();

    // The conditions of the ticked boxes that have a choice, joined by AND;
    // the codes as the connection's literals.
    QString condition(const TADOConnection* connection, const QString& typeField, const QString& kindField) const;

    QString typeCode() const;
    QString kindCode() const;

    QCheckBox* CB_TypJidla = nullptr;
    TDBLookupComboBox* DBLCB_TypJidla = nullptr;
    QCheckBox* CB_DruhJidla = nullptr;
    TDBLookupComboBox* DBLCB_DruhJidla = nullptr;
    std::unique_ptr<TADOQuery> Q_TypJidla, Q_DruhJidla;
    std::unique_ptr<TDataSource> DS_TypJidla, DS_DruhJidla;

    // A tick, or a choice while its box is ticked.
    std::function<void()> onChange;

private:
    void enableLookups();
};

} // namespace mealsui
