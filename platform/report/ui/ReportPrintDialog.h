#pragma once

// The engine's print dialog over its printer list: printer, copies, collate
// and the pages (all, the current one, or numbers such as "1,3,5-12").

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
struct TfrxPrintOptions;

class TfrxPrintDialog : public QDialog {
    Q_OBJECT
public:
    TfrxPrintDialog(int pageCount, int currentPage, const TfrxPrintOptions& options, QWidget* parent = nullptr);
    // Writes the choices into the options (printer by name).
    void Apply(TfrxPrintOptions& options) const;
    bool CurrentPageOnly() const;

private:
    void Accept();

    QComboBox* m_printer;
    QSpinBox* m_copies;
    QCheckBox* m_collate;
    QRadioButton* m_all;
    QRadioButton* m_current;
    QRadioButton* m_numbers;
    QLineEdit* m_pageNumbers;
    int m_pageCount;
};
