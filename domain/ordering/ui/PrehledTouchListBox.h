#pragma once

#include "domain/ordering/ui/touch/TouchListBox.h"
#include "foundation/DateTimeValue.h"

class TADOConnection;

enum TPrehledTouchListBoxObsah { prehled_NIC = 0, prehled_OBJEDNAVKY = 1, prehled_POHYBYNAUCTU = 2 };

// A diner's orders or account movements of one month in a touch list; it
// reads them itself and only reads.
class TPrehledTouchListBox : public TTouchListBox {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TPrehledTouchListBox")
public:
    TPrehledTouchListBox(QWidget* AOwner, TADOConnection* connection);
    ~TPrehledTouchListBox() override;

    TADOConnection* connection = nullptr;
    TPrehledTouchListBoxObsah obsah = prehled_NIC;
    QString RC, OsobniCislo;
    TDateTime DatumNastupu = 0;
    TDateTime Obdobi = 0;

    // Obdobi is the first day of the month shown.
    void NactiObjednavky(const QString& _RC, const QString& _OsobniCislo, TDateTime _DatumNastupu, TDateTime _Obdobi);
    void NactiPohybyNaUctu(const QString& _RC, const QString& _OsobniCislo, TDateTime _DatumNastupu, TDateTime _Obdobi);
    // Another month of the kept relation; nothing before the first load.
    void NastavObdobi(TDateTime _Obdobi);

private:
    void addColumn(const QString& caption, int ratio, TTouchAlignment align = taLeftJustify);
    void keep(const QString& _RC, const QString& _OsobniCislo, TDateTime _DatumNastupu, TDateTime _Obdobi);
};
