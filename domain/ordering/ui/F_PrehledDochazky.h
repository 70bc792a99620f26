#pragma once

#include "foundation/DateTimeValue.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/AbstractForm.h"
#include "frame/Formula.h"

#include <QHash>
#include <QTableWidget>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QPushButton;
class TADOConnection;
class TADOQuery;

enum TZobrazenaDataDochazky {
    Doch_PuvodniDochazka = 0,
    Doch_ZpracovanaDochazka = 1,
    Doch_DenniVysledky = 2,
    Doch_MesicniVysledky = 3,
};

// A string grid of cells drawn by its owner; the first FixedRows rows are
// fixed (drawn in FixedColor).
class TDochazkaGrid : public QTableWidget {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TDochazkaGrid")
public:
    explicit TDochazkaGrid(QWidget* parent = nullptr);

    int RowCount() const { return rowCount(); }
    void setRowCount(int rows) { QTableWidget::setRowCount(rows); }
    int ColCount() const { return columnCount(); }
    void setColCount(int cols) { QTableWidget::setColumnCount(cols); }
    QString Cells(int col, int row) const;
    void setCells(int col, int row, const QString& text);
    int FixedRows = 0;
    TColor Color = RGBColor(255, 255, 255);
    TColor FixedColor = RGBColor(248, 195, 1);
    // Empties every cell and sets the size.
    void Reset(int cols, int rows);
    int DefaultRowHeight() const;
    void setDefaultRowHeight(int height);

    std::function<void(int col, int row, const QRect& rect, QPainter& canvas)> OnDrawCell;
    std::function<void()> OnResize;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// One month of a diner's attendance, as the attendance application keeps
// it, in four views; only reads.
class TPrehledDochazkyFormular : public TAbstractForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TPrehledDochazkyFormular")
public:
    // With a parent control the form fills it as a borderless child and shows.
    TPrehledDochazkyFormular(QWidget* AOwner, TADOConnection* AConnection, const QString& ARC,
        const QString& AOsobniCislo, TDateTime ADatumNastupu, const QString& ASloupceDennichVysledku,
        QWidget* ParentControl);
    ~TPrehledDochazkyFormular() override;

    TADOConnection* Connection = nullptr;
    QString RC, OsobniCislo;
    TDateTime DatumNastupu = 0;
    QString SloupceDennichVysledku;
    TZobrazenaDataDochazky zobrazenadata = Doch_PuvodniDochazka;
    std::unique_ptr<TADOQuery> Q_Obdobi;

    QWidget* P_VyberObdobi = nullptr;
    QPushButton* SB_PuvodniDochazka = nullptr;
    QPushButton* SB_ZpracovanaDochazka = nullptr;
    QPushButton* SB_DenniVysledky = nullptr;
    QPushButton* SB_MesicniVysledky = nullptr;
    QWidget* P_Obdobi = nullptr;
    QLabel* DBT_Obdobi = nullptr;
    QPushButton* SB_PredchoziObdobi = nullptr;
    QPushButton* SB_DalsiObdobi = nullptr;
    QAction* A_PredchoziObdobi = nullptr;
    QAction* A_DalsiObdobi = nullptr;
    QWidget* TS_PuvodniDochazka = nullptr;
    TDochazkaGrid* G_Dochazka = nullptr;

    void ZobrazOsobu(const QString& ARC, const QString& AOsobniCislo, TDateTime ADatumNastupu);
    // A new evaluator with "_" + code of every time component at 0; the
    // caller owns it.
    static std::unique_ptr<TExpressionEvaluator> CreateEvaluator(TADOConnection* connection);
    void ZobrazData(TZobrazenaDataDochazky view);
    void Obnov();
    void A_DalsiObdobiExecute();
    void A_PredchoziObdobiExecute();
    void TS_PuvodniDochazkaResize();
    void G_DochazkaDrawCell(int col, int row, const QRect& rect, QPainter& canvas);

    // The period shown.
    TDateTime PocatekObdobi() const;
    TDateTime KonecObdobi() const;

private:
    // The day rows below F fixed rows; false without a period.
    bool dayRows(int F);
    // The row of the day, -1 when outside the rows.
    int rowOfDay(TDateTime day, int F) const;
    void fillRaw();
    void fillProcessed();
    void fillDaily();
    void fillMonthly();
    void putIntoDay(int row, const QString& text, QHash<int, int>& nextColumn);
    void fitRowsAndColumns();
    void showPeriod();
    int m_dayCount = 0;
};
