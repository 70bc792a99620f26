#pragma once

#include "frame/ADBForm.h"

#include <QString>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class TADOConnection;
class TADOQuery;
class TDBLookupComboBox;
class TDataSource;

// The terminal a reading of identification media talks to, as the terminal
// list has it.
struct TCardReadingTerminal {
    QString kod;
    QString driver;
    QString parametry;
    int kodUrceni = 0;
    int generateDaysAhead = 0;
};

// Raises when a medium with that code is stored already.
void ThrowWhenCardKnown(TADOConnection& connection, const QString& kod);

// "Načítání ID médií z terminálu": new identification media from the card
// codes an ordering or dispensing terminal has stored, labelled by a running
// number from the one entered.
class TNacteniKaretZTerminalu_Form : public TAbstractDBForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TNacteniKaretZTerminalu_Form")
public:
    explicit TNacteniKaretZTerminalu_Form(QWidget* AOwner);
    ~TNacteniKaretZTerminalu_Form() override;

    // The dialog, modal over the main window.
    static void ShowReading();

    TADOQuery* QL_Terminal = nullptr;
    TDBLookupComboBox* DBLCB_Terminal = nullptr;
    QLineEdit* ME_OznaceniMedia = nullptr;
    QLineEdit* ME_DatumPorizeni = nullptr;
    QLabel* L_chyba = nullptr;
    QAction* A_Nacist = nullptr;
    QAction* A_NacitatPostupne = nullptr;
    QAction* A_Cancel = nullptr;
    QPushButton* B_Nacist = nullptr;
    QPushButton* B_NacitatPostupne = nullptr;
    QPushButton* B_Cancel = nullptr;

    void FormCreate();
    void FormShow();
    void FormHide();
    void FormDestroy();

    // The bulk read of the records the terminal stores; raises on a failed
    // check (nothing started) and on a failure that stops the run.
    void A_NacistExecute();
    void A_CancelExecute();

    // The chosen terminal after the checks every reading makes; raises.
    TCardReadingTerminal checkedTerminal();

    // Called after each record of the bulk read with the number of records
    // taken; tests look at the progress window there.
    std::function<void(int done)> recordSeam;
    QString progressDetail; // the progress window's detail when the count was asked

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::unique_ptr<TDataSource> m_terminaly;
};
