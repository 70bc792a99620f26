#pragma once

#include "foundation/DateTimeValue.h"
#include "frame/ABrForm.h"

class TDBCheckBox;
class TDBEdit;
class TDBMemo;

// "Přiřazené ID médium": one assignment of a medium to a working relation,
// opened from the card's holders and from the person's media page. The
// dates, the note, the PIN and the primary flag are edited; the code and
// the label of the medium are shown.
class TForm_PrirazeneIDMedium : public TAbstractBrowserForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TForm_PrirazeneIDMedium")
public:
    TForm_PrirazeneIDMedium(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TForm_PrirazeneIDMedium() override;

    // Inserts the assignment from DatumPrirazeni (today for 0); the rights,
    // the log and the error box are those of the assignment helpers. It
    // tests none of the assignment rules: its callers do.
    static void AddID(const QString& RC, const QString& OsobniCislo, TDateTime DatumNastupu, const QString& KodKarty,
        TDateTime DatumPrirazeni);
    // Deletes the assignment row of the five key values.
    static void RemoveID(const QString& RC, const QString& OsobniCislo, TDateTime DatumNastupu, const QString& KodKarty,
        TDateTime DatumPrirazeni);

    TDBEdit* DBE_KodKarty = nullptr;
    TDBEdit* DBE_OznaceniMedia = nullptr;
    TDBEdit* DBE_DatumPrideleni = nullptr;
    TDBEdit* DBE_DatumVraceni = nullptr;
    TDBCheckBox* DBCB_Primarni = nullptr;
    TDBEdit* DBE_PIN = nullptr;
    TDBMemo* DBM_Poznamka = nullptr;
};
