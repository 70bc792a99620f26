#pragma once

#include "frame/ABrTMPForm.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <memory>

class QFrame;
class QGridLayout;
class QLabel;
class TADOConnection;
class TADOQuery;
class TCustomADODataSet;
class TDBEdit;
class TDBLookupComboBox;
class TDBText;

// Copies every membership of one division to another division of the same
// type, each from its own start day and without an end, in one statement.
void CopyDivisionMembers(TADOConnection& connection, const QVariant& type, const QString& from, const QString& to);

// The pieces the division form shares with the record forms built on a
// division (the canteen form) and with the division list.

// A read-only client-side list over the main connection, not yet open.
std::unique_ptr<TADOQuery> DivisionLookupList(const char* name, const QString& sql);
// The user's settings of the look-up lists, one layout for every list.
TGConfigurationContainer* DivisionLookupSettings();
// Chooses a town from the towns list, found at the current Mesto and PSC of
// the record, and takes its PSC, Mesto, Obec and Stat into the record. The
// lists are reopened afterwards, whatever the choice, since the user may
// have added a municipality or a state on the way.
bool RunDivisionTownLookup(QWidget* owner, TCustomADODataSet& record, std::initializer_list<TADOQuery*> reopened);
// The code of a copy of the division: "#" + its code, cut to fit
// codeLength; when another division of the type has it, "#1" ... "#9" in
// front of the code cut further. Raises when all of them are taken.
QString DivisionCopyCode(TADOConnection& connection, const QVariant& type, const QString& code, int codeLength);
// Inserts a copy of the current record under its copy code, then the copies
// of its memberships; a failure of the members is shown, the copied record
// stays. post posts the form's current record.
void InsertDivisionCopyWithMembers(
    TCustomADODataSet& record, const std::function<void()>& post, int codeLength = 30);

// The rows of a division's record page, which the canteen form has too:
// from the code to the state of the address, with the look-up lists of the
// municipality and the state.
class TDivisionRecordRows {
public:
    std::unique_ptr<TADOQuery> QL_Obec, QL_Stat;
    TDataSource DS_Obec, DS_Stat;
    TDBEdit *DBEditKod = nullptr, *DBEditPopis = nullptr, *DBEditVedouci = nullptr, *DBEditDatumVytvoreni = nullptr,
            *DBEditDatumZruseni = nullptr, *DBEditTelefon = nullptr, *DBEditFax = nullptr, *DBEditEmail = nullptr,
            *DBEditUlice = nullptr, *DBEditMesto = nullptr, *DBEditPSC = nullptr;
    TDBLookupComboBox *DBLCB_Obec = nullptr, *DBLCB_Stat = nullptr;
    QLabel *L_Mesto = nullptr, *L_PSC = nullptr, *L_Obec = nullptr, *L_Stat = nullptr;

protected:
    // Makes the look-up lists, not yet open, and the rows from `row` on in
    // the grid of the record page; kod is the code's edit, made by the form.
    void buildDivisionRecordRows(QGridLayout* grid, int& row, TDataSource* source, TDBEdit* kod);
    // The combos let go of the lists before the lists go.
    void releaseDivisionLookupLists();
};

// The record form of a division: its record page with the address, whose
// town, municipality and state are chosen from the code lists.
class TFormMP_Rozdeleni : public TAbstractBrowserTreeMultiPageForm, public TDivisionRecordRows {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TFormMP_Rozdeleni")
public:
    TFormMP_Rozdeleni(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TFormMP_Rozdeleni() override;

    // The type whose description the header shows.
    int lastDisplayedTypRozdeleni = -1;

    QLabel* L_TypRozdeleni = nullptr;
    TDBText* DBText_Popis = nullptr;
    TDBEdit* DBEditSpecifikace = nullptr;
    QAction* A_Lookup = nullptr;

    // "Členové rozdělení": the members shift form, made at the page's first
    // visit and refreshed at later ones.
    TTabSheet* TabSheetClenove = nullptr;
    QFrame* PanelClenove = nullptr;

    void definePages() override;
    void PageControlChange() override;
    void afterScrollAction() override;
    void onNewRecordAction() override;
    void newRecordFromCopy() override;

    void zobrazTypRozdeleni();
    // The look-ups of the address; each answers whether a value was taken.
    bool MestoLookup();
    bool ObecLookup();
    bool StatLookup();
    // The look-up of the address field that has the focus.
    void A_LookupExecute();

protected:
    void FormShow() override;
    void FormHide() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openLookupLists();
    void closeLookupLists();
};
