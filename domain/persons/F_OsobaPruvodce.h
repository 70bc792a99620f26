#pragma once

#include "foundation/DateTimeValue.h"
#include "frame/ABrForm.h"

#include <QString>

class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class TADOConnection;
class TADOQuery;
class TDBEdit;
class TDBLookupComboBox;
class TDBMemo;
class TDataSource;
class TImage;

// The wizard that creates a person with a first working relation, its
// identification medium, canteen and price category in one transaction;
// or, opened in the edit mode over an existing person, a further working
// relation of that person with the same three. Three pages moved by
// "Dále" and "Zpět"; the record form's own bar is hidden.
//
// The extra data is the person dataset (a TCustomADODataSet* on the main
// connection): the person list's query or the person form's dataset. Shown
// by showBrowserForm(bfmNew) for a new person, by showBrowserForm(bfmEdit)
// to add a working relation to the person the dataset stands on.
//
// The transaction on the main connection begins just before the first write
// (a new medium made by the card form, or the first post of the save), so
// that filling in the pages holds no write lock; from there every write is
// one transaction, which "Dokončit" commits and Storno rolls back. A failed
// save leaves it open for a second try.
class TForm_OsobaPruvodce : public TAbstractBrowserForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TForm_OsobaPruvodce")
public:
    TForm_OsobaPruvodce(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TForm_OsobaPruvodce() override;

    // The form adds a working relation to the existing person.
    bool addsWorkingRelation() const { return m_existingPerson; }
    // The wizard's transaction is open.
    bool transactionOpen() const { return m_transactionLevel > 0; }

    // ---- datasets (all on the main connection)
    TADOQuery* Q_PPomer = nullptr; // the new working relation
    TADOQuery* Q_PrirazeniKarty = nullptr; // the medium assignment
    TADOQuery* Q_RozdeleniRefekta = nullptr; // the canteen membership (type 8)
    TADOQuery* Q_RozdeleniCenKat = nullptr; // the price-category membership (type 10)
    TADOQuery* Q_VolneKarty = nullptr; // the media free on the entry date
    TADOQuery* Q_Refekty = nullptr; // the canteens of the entry date
    TADOQuery* Q_CenoveKategorie = nullptr; // the price categories of the entry date
    TADOQuery* Q_TypOsoby = nullptr;
    TDataSource *DS_PPomer = nullptr, *DS_PrirazeniKarty = nullptr, *DS_RozdeleniRefekta = nullptr,
                *DS_RozdeleniCenKat = nullptr, *DS_VolneKarty = nullptr, *DS_Refekty = nullptr,
                *DS_CenoveKategorie = nullptr, *DS_TypOsoby = nullptr;

    // ---- pages
    QStackedWidget* PageControl = nullptr;
    QWidget *TS_Osoba = nullptr, *TS_IDMedium = nullptr, *TS_Rozdeleni = nullptr;
    QPushButton *B_Osoba_Next = nullptr, *B_Osoba_Storno = nullptr;
    QPushButton *B_IDMedium_Back = nullptr, *B_IDMedium_Next = nullptr, *B_IDMedium_Storno = nullptr;
    QPushButton *B_Rozdeleni_Back = nullptr, *B_Rozdeleni_OK = nullptr, *B_Rozdeleni_Storno = nullptr;
    QPushButton* B_NacteniIDMedia = nullptr;

    // ---- page 1: the person and the working relation
    TDBEdit *DBE_RC = nullptr, *DBE_Titul = nullptr, *DBE_Jmeno = nullptr, *DBE_Prijmeni = nullptr,
            *DBE_TitulZa = nullptr;
    TDBMemo* DBM_Poznamka = nullptr;
    TImage* Image_Foto = nullptr;
    QMenu* PopupMenuFoto = nullptr;
    TDBEdit *DBE_DatumNastupu = nullptr, *DBE_OsobniCislo = nullptr;
    TDBLookupComboBox* DBLCB_TypOsoby = nullptr;
    // ---- page 2: the medium
    TDBLookupComboBox* DBLCB_Karta = nullptr;
    TDBEdit* DBE_PIN = nullptr;
    QLabel* L_Karta = nullptr;
    // ---- page 3: canteen and price category
    TDBLookupComboBox *DBLCB_Refekta = nullptr, *DBLCB_CenovaKategorie = nullptr;
    QLabel *L_Refekta = nullptr, *L_CenovaKategorie = nullptr;

    QAction *A_StiskF5 = nullptr, *A_VyberKartu = nullptr, *A_VyberRefekty = nullptr, *A_VyberCenoveKategorie = nullptr,
            *A_NacteniIDMedia = nullptr, *A_NacistFotku = nullptr, *A_SmazatFotku = nullptr;

    // ---- record operations
    void newRecord() override;
    void postCurrentRecord() override;
    void cancelCurrentRecord() override;
    void beforePostAction() override;

    // ---- actions
    // The record form's Storno, then the owning browser requeries.
    void A_StornoExecute();
    void A_StiskF5Execute();
    void A_VyberKartuExecute();
    void A_VyberRefektyExecute();
    void A_VyberCenoveKategorieExecute();
    void A_NacteniIDMediaExecute();
    void A_NacistFotkuExecute();
    void A_SmazatFotkuExecute();
    void B_Osoba_NextClick();
    void B_IDMedium_BackClick();
    void B_IDMedium_NextClick();
    void B_Rozdeleni_BackClick();

    // Rebuilds the three look-ups of the entry date and reopens them.
    void rebuildEntryDateLookups(TDateTime day);
    // The record actions stay hidden whatever the state.
    void DataSourceStateChange() override;

protected:
    void FormShow() override;
    void FormHide() override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPages();
    void hideRecordActions();
    void openDataSets();
    // Opens the wizard's transaction unless it is open.
    void beginTransactionOnce();
    void commitTransaction();
    void rollbackTransaction();
    TDateTime entryDate() const;
    void chooseFromLookup(TCustomADODataSet& edited, const QString& lookupField, const QString& caption,
        const QString& formClass, const QString& columns);
    void setMediumCode(const QString& code);
    // The card form over the free media with a new medium of the code; the
    // stored medium's code, empty when none was stored.
    QString newMedium(const QString& code);

    TADOConnection* m_connection = nullptr;
    bool m_existingPerson = false;
    int m_transactionLevel = 0;
    bool m_lookupsOpen = false;
    bool m_saving = false;
    bool m_personPosted = false; // by a save whose transaction is still open
    bool m_cancelled = false;
};
