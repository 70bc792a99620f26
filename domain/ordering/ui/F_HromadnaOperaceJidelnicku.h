#pragma once

#include "foundation/DateTimeValue.h"
#include "frame/ADBForm.h"

#include <QString>

class QAction;
class TDateTimePicker;
class QLabel;
class QPushButton;
class TGConfigurationContainer;

// The dialog of the operations on all menus of one canteen over a range of
// days: confirming, withdrawing the confirmation, deleting, and correcting
// the order windows of the items to the ordering rules.
class THromadnaOperaceJidelnickuForm : public TAbstractDBForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "THromadnaOperaceJidelnickuForm")
public:
    THromadnaOperaceJidelnickuForm(QWidget* AOwner, TGConfigurationContainer* _ccf, TDateTime _datumJidelnicku,
        const QString& _refekta, const QString& heading, const QString& verb);
    ~THromadnaOperaceJidelnickuForm() override;

    // Each shows the dialog and, on OK, runs its operation: true when it was
    // done (the correction: when a row changed); false when cancelled,
    // answered No, refused, or a reported failure. A failing deletion or
    // correction raises.
    static bool PotvrzeniJidelnicku(
        QWidget* AOwner, TGConfigurationContainer* _ccf, TDateTime _datumJidelnicku, const QString& _refekta);
    static bool ZruseniPotvrzeniJidelnicku(
        QWidget* AOwner, TGConfigurationContainer* _ccf, TDateTime _datumJidelnicku, const QString& _refekta);
    static bool SmazaniJidelnicku(
        QWidget* AOwner, TGConfigurationContainer* _ccf, TDateTime _datumJidelnicku, const QString& _refekta);
    static bool OpravaCasuObjednavani(
        QWidget* AOwner, TGConfigurationContainer* _ccf, TDateTime _datumJidelnicku, const QString& _refekta);

    // The operations on the dialog's canteen and dates.
    bool Potvrdit(bool confirmed);
    bool Smazat();
    bool Opravit();

    // "pro den %s" or "v rozmezí %s - %s", days as "ddd dd/mm/yyyy".
    static QString RangeText(TDateTime od, TDateTime do_);

    TDateTime DatumOd() const;
    TDateTime DatumDo() const;

    QString refekta;
    QLabel* LabelNadpis = nullptr;
    QLabel* LabelRefektaPopis = nullptr;
    TDateTimePicker* DTP_DatumOd = nullptr;
    TDateTimePicker* DTP_DatumDo = nullptr;
    QAction* A_Provest = nullptr;
    QAction* A_Storno = nullptr;
    QPushButton* B_Provest = nullptr;
    QPushButton* B_Storno = nullptr;

private:
    template <class Run>
    static bool run(QWidget* AOwner, TGConfigurationContainer* _ccf, TDateTime day, const QString& canteen,
        const QString& heading, const QString& verb, Run operation);
};
