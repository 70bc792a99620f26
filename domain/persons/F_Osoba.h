#pragma once

#include "domain/persons/F_OsobaCommon.h"
#include "frame/ABrowser.h"
#include "platform/data/DataErrors.h"

#include <QList>
#include <QString>

#include <array>
#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QTabWidget;
class TADOQuery;
class TDBComboBox;
class TDBEdit;
class TDBGrid;
class TDBMemo;
class TDBText;
class TImage;
class TPicture;

// One page of the person form whose content another library of the program
// fills: it is listed only while the class that fills it is registered
// in the frame's class registry.
struct TOsobaRegisteredPage {
    enum TKind { NestedBrowser, ShiftForm };
    QString title;
    QString rightTable;
    QString className;
    TKind kind = NestedBrowser;
    int helpContext = 0;
    // The settings context of a shift form; nested browsers keep theirs
    // under the form's embedded browsers.
    QString settingsContext;
    QString caption;
};

// The person: its own fields, its user fields and everything attached to
// its working relations, one page each, chosen from the tree on the left.
// The header shows the current working relation, which every page below the
// main page works on.
class TFormMP_Osoba : public TOsobaCommonFormular {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TFormMP_Osoba")
public:
    TFormMP_Osoba(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData);
    ~TFormMP_Osoba() override;

    // The registry names of the pages that other parts fill, in tree order.
    static const QList<TOsobaRegisteredPage>& registeredPages();
    // The settings node of the wizard.
    static inline const QString WizardClass = QStringLiteral("TForm_OsobaPruvodce");

    // The tree form's construction, then the placeholder picture and the
    // photo's visibility by the right on Osoba.idFotografie.
    void CreateCustom();

    // Opens the person of the birth number modally in edit mode.
    static void ZobrazOsobu(QWidget* AOwner, TGConfigurationContainer* ccf, const QString& RC);

    // ---- working relations
    TADOQuery* Q_PPomer = nullptr;
    TDataSource* DS_PPomer = nullptr;
    // What the pages' lists get as extra data: the working relation's source.
    TBrowserExtraData PPomerExtraData;
    TDataSource* workingRelationSource() override { return DS_PPomer; }

    // ---- header
    TDBText* DBText_OsobniCislo = nullptr;
    TDBText* DBText_Jmeno = nullptr;
    TDBText* DBText_Prijmeni = nullptr;
    TImage* ImageHeader = nullptr;
    TDBGrid* DBGrid_PPomery = nullptr;

    // ---- main page
    TDBEdit* DBEdit_RC = nullptr;
    TDBEdit* DBEdit_Titul = nullptr;
    TDBEdit* DBEdit_Jmeno = nullptr;
    TDBEdit* DBEdit_Prijmeni = nullptr;
    TDBEdit* DBEdit_DatumNarozeni = nullptr;
    TDBMemo* DBMemo_Poznamka = nullptr;
    TDBEdit* DBEdit_TitulZa = nullptr;
    QLabel* L_Foto = nullptr;
    TImage* ImageFoto = nullptr;
    QMenu* PopupMenuFoto = nullptr;
    QGroupBox* PanelPPomer = nullptr;

    // ---- user fields
    TTabSheet* TabSheetOstatni = nullptr;
    std::array<QLabel*, 9> L_Uzivatelska {};
    std::array<TDBComboBox*, 9> CB_Uzivatelska {};

    // ---- further pages
    TTabSheet* TabSheetKarty = nullptr;
    // One page per registered page, in the order of registeredPages().
    QList<TTabSheet*> RegisteredPageSheets;

    // ---- photo actions
    QAction* A_NacistFotku = nullptr;
    QAction* A_UlozitFotku = nullptr;
    QAction* A_SmazatFotku = nullptr;

    // ---- overrides
    void definePages() override;
    void newRecord() override;
    void afterPostAction() override;
    void afterScrollAction() override;
    void PageControlChange() override;

    // ---- handlers
    void PanelPPomerEnter();
    void Q_PPomerNewRecord(TCustomADODataSet& dataSet);
    void Q_PPomerBeforePost(TCustomADODataSet& dataSet);
    void Q_PPomerAfterPost(TCustomADODataSet& dataSet);
    void Q_PPomerPostError(TCustomADODataSet& dataSet, EDatabaseError& error, TDataAction& action);
    void A_NacistFotkuExecute();
    void A_UlozitFotkuExecute();
    void A_SmazatFotkuExecute();

    // The picture shown where a person has no photo.
    const TPicture& placeholderPicture() const;
    // Reads the current person's photo into both images.
    void loadPhoto();
    // Fills each user-field combo with the values Osoba holds in its column.
    void fillUserFieldLists();

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildHeader();
    void buildMainPage();
    void buildUserFieldsPage();
    void showPicture(const TPicture& picture);
    void createWorkingRelationList();
    // The person wizard for a new person, shown modally and freed; its
    // modal result.
    int runWizard();
    TTabSheet* registeredSheet(const QString& className) const;

    std::unique_ptr<TPicture> m_placeholder;
    std::unique_ptr<TADOQuery> m_ppomer;
    std::unique_ptr<TDataSource> m_ppomerSource;
    TBrowserExtraData m_listExtra;
    bool m_hasPhoto = false;
    bool m_ppomerTransaction = false;
    bool m_cascadeRan = false;
    int m_idAttempts = 0;
};
