#pragma once

#include "foundation/DateTimeValue.h"
#include "foundation/ui/AbstractForm.h"

#include <memory>

class QAction;
class QLabel;
class TADOConnection;
class TADOQuery;
class TDataSource;
class TDBCtrlGrid;
class TDBText;

// The choice of one of the canteens a working relation belongs to today, a
// large panel for each, for a finger.
class TVyberRefekty_Form : public TAbstractForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TVyberRefekty_Form")
public:
    // Raises when the relation belongs to no canteen today.
    TVyberRefekty_Form(QWidget* AOwner, TADOConnection* _connection, const QString& _rc, const QString& _osobniCislo,
        TDateTime _datumNastupu);
    ~TVyberRefekty_Form() override;

    static constexpr int PanelHeight = 80;

    QLabel* TopPanel = nullptr;
    TDBCtrlGrid* DBCG_Refekta = nullptr;
    TDBText* DBT_Refekta = nullptr;
    std::unique_ptr<TADOQuery> Q_Refekta;
    std::unique_ptr<TDataSource> DS_Refekta;
    QAction* A_OK = nullptr;
    QAction* A_Cancel = nullptr;

    // The canteen chosen, standing first on kodRefekty; empty when cancelled.
    static QString Execute(QWidget* AOwner, TADOConnection* _connection, const QString& _rc,
        const QString& _osobniCislo, TDateTime _datumNastupu, const QString& kodRefekty);
    // Opens the query on the canteens (kod, popis) the relation belongs to
    // on the day, the most recent membership first.
    static void Set_Q_Refekta(
        TADOQuery* Q_Refekta, const QString& _rc, const QString& _osobniCislo, TDateTime _datumNastupu, TDateTime _den);

    // Fits the window to one panel per canteen.
    void Q_RefektaAfterOpen();

public Q_SLOTS:
    void A_OKExecute();
    void A_CancelExecute();

protected:
    bool HandleEnterKey(Qt::KeyboardModifiers shift) override;
    void keyPressEvent(QKeyEvent* event) override;
};
