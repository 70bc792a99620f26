#pragma once

#include "F_Settings_Abstract.h"

#include <QStringList>

class QAction;
class QComboBox;
class QTableWidget;
class TADOConnection;

// The picker of payroll items ("MP"), time components ("CS") and deduction
// types ("SR") that user scripts show: one variant is a grid of items, each
// with a unit, a name and its components, kept as sub-containers "001",
// "002"... of string elements.
class TForm_VyberPolozek_CS_MP : public TForm_Settings_Abstract {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TForm_VyberPolozek_CS_MP")
public:
    TForm_VyberPolozek_CS_MP(QWidget* AOwner, TGConfigurationContainer* _mainCcf, const QString& _defaultContainerName);
    ~TForm_VyberPolozek_CS_MP() override;

    enum Column { colTyp = 0, colJednotka = 1, colNazev = 2, colSlozky = 3, colJednotkaText = 4 };

    QTableWidget* SG_Polozky = nullptr;
    QComboBox* CB_MP_Jednotka = nullptr;
    QComboBox* CB_CS_Jednotka = nullptr;
    QComboBox* CB_SR_Jednotka = nullptr;
    QAction* A_Add_MP = nullptr;
    QAction* A_Add_CS = nullptr;
    QAction* A_Add_SR = nullptr;
    QAction* A_Delete = nullptr;
    QAction* A_MoveUp = nullptr;
    QAction* A_MoveDown = nullptr;
    QAction* A_Vybrat = nullptr;

    // Shows the form modally; after "Vybrat" the list holds one line per row
    // with components: type, unit index, name and components, separated.
    bool Show_Select_MzdCas_Slozky(QStringList& _polozkyList, QChar _separator_Pole);

    // The grid has a single row whose type is empty.
    bool gridIsEmpty() const;
    // The unit list of an item type; null for any other type.
    QComboBox* unitListOf(const QString& type) const;
    // The unit list laid over the grid at the moment; null when none is.
    QComboBox* openUnitList() const { return m_openList; }
    // Hides the open unit list, taking its chosen entry into the row.
    void UnitListExit();

    void reject() override;

protected:
    void FillDefaultValues(TGConfigurationContainer* ccf) override;
    void StoreSettingToCcf(TGConfigurationContainer* ccf) override;
    void LoadSettingFromCcf(TGConfigurationContainer* ccf) override;
    void A_SaveSettingExecute() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addItem(const QString& type);
    void deleteItem();
    void moveItem(int step);
    void resetGrid();
    void setCell(int row, int column, const QString& text);
    QString cell(int row, int column) const;
    void paintRow(int row);
    void cellSelected(int row, int column);
    void hideUnitList();

    QComboBox* m_openList = nullptr;
    int m_openRow = -1;
};

// Shows the picker over the variants that the public context BLOB variable
// "Select_MzdCas_Slozky" of the application keeps for the script's context,
// and stores them back afterwards, also when the picker was cancelled.
bool ZobrazVyberPolozek(TADOConnection* connection, const QString& applicationID, const QString& _context,
    QStringList& _polozkyList, QChar _separator_Pole = QLatin1Char('|'));
