/*
 * A three-page wizard that adds a diner: the person with an optional photo and the working
 * relation, then an identification medium, then a canteen and a price category. The inputs sit in
 * datasets that stay in insert state while the user pages, and postCurrentRecord stores them in
 * one transaction, the person first because the other records carry its keys. The entry date
 * drives the look-up lists: changing it rebuilds the free media, canteens and price categories for
 * that day. FormShow must open the datasets before newRecord fills them, and FormHide closes them
 * again. A transaction begins with the first write, which may be a new medium registered on page
 * two, and ends in the commit of the save or in the rollback of a cancel or the destructor.
 */
#include "domain/persons/F_OsobaPruvodce.h"

#include "client/mainDM.h"
#include "database/DBSecurity.h"
#include "database/DBStructure.h"
#include "database/DBUtils.h"
#include "domain/persons/FotografieDB.h"
#include "domain/persons/OsobaPruvodceDotazy.h"
#include "domain/persons/RefektaGuiUtils.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/Picture.h"
#include "foundation/ui/GMessags.h"
#include "frame/ABrowser.h"
#include "frame/ADModule.h"
#include "frame/LookBrws.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataErrors.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Image.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>
#include <memory>
#include <tuple>
#include <utility>

namespace {

// Semicolon-separated field names, handed on to the look-up browser as its columns.
const QString kMediaColumns
    = QStringLiteral("OznaceniMedia;Kod;Kod2;DatumPorizeni;DatumVyrazeni;ZpusobVyrazeniLook;Blokovana;ZalohaNaKartu");
const QString kDivisionColumns = QStringLiteral("Kod;Popis;DatumVytvoreni;DatumZruseni");
// These codes go into KodTypuRozdeleni and also select the look-up lists, so a list and the record
// made from it have to use the same constant.
constexpr int kCanteenType = 8;
constexpr int kPriceCategoryType = 10;

// A null or closed dataset counts as not being edited, so callers may pass mainDataSet() or a
// closed query without a check of their own.
bool editing(const TCustomADODataSet* ds)
{
    return ds && ds->Active() && (ds->State() == dsEdit || ds->State() == dsInsert);
}

// An insert in progress is left alone; calling Edit again is needed only when the record was
// posted or cancelled before.
void editUnlessEditing(TCustomADODataSet& ds)
{
    if (ds.State() != dsEdit && ds.State() != dsInsert)
        ds.Edit();
}

// Null without a main data module; newRecord then skips the default values and sets its own fixed
// ones.
TDBStructure* dbStructure()
{
    TAbstractDataModule* dm = MainDataModule();
    return dm ? dm->structure.get() : nullptr;
}

// Null without a main data module, which rebuildEntryDateLookups checks before it uses the result.
TSecurity* dbSecurity()
{
    TAbstractDataModule* dm = MainDataModule();
    return dm ? dm->security.get() : nullptr;
}

// The query comes back closed and has no owner, so whoever calls this must delete it; the
// destructor does so for the wizard's eight. An empty sql leaves the text to be set later, as for
// the canteens and price categories.
TADOQuery* newQuery(TADOConnection* connection, const QString& sql)
{
    auto* q = new TADOQuery;
    q->setConnection(connection);
    q->CursorLocation = clUseClient;
    if (!sql.isEmpty())
        q->SQL().setText(sql);
    return q;
}

// The new field shows the result column of the row in list whose listKey equals keyField of the
// edited record. For example, KodKartyLook shows OznaceniMedia of the Q_VolneKarty row whose Kod
// equals KodKarty. The stored value is the key field; the look-up field itself is no column of the
// table.
TField& addLookupField(TCustomADODataSet& ds, const QString& name, const QString& label, const QString& keyField,
    TCustomADODataSet* list, const QString& listKey, const QString& result, int size)
{
    TField& f = ds.AddField(name, ftString, size, fkLookup);
    f.setDisplayLabel(label);
    f.KeyFields = keyField;
    f.LookupDataSet = list;
    f.LookupKeyFields = listKey;
    f.LookupResultField = result;
    return f;
}

} // namespace

// Builds the queries, sources and pages but opens nothing: the data is read in FormShow. The base
// form's constructor has run by then, so its panels and actions exist and can be hidden or rewired
// here.
TForm_OsobaPruvodce::TForm_OsobaPruvodce(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserForm(AOwner, _ccf, _extraData)
{
    setObjectName(QStringLiteral("Form_OsobaPruvodce"));
    setWindowTitle(QStringLiteral("Průvodce přidáním nového strávníka"));
    HelpContext = 12300;
    TADOConnection* connection = nullptr;
    if (TAbstractDataModule* dm = MainDataModule())
        connection = dm->Connection.get();
    // Without a data module the connection comes from the dataset the opener passed. The cast from
    // void* requires that the opener passed exactly a TCustomADODataSet pointer; a pointer to
    // another type would be misread.
    if (!connection && _extraData)
        connection = static_cast<TCustomADODataSet*>(_extraData)->Connection();
    m_connection = connection;

    Q_TypOsoby = newQuery(connection, QStringLiteral("select * from S_TypOsoby order by kod"));
    Q_VolneKarty = newQuery(connection, FreeMediaSQL(*connection, Date()));
    // These two get their text in rebuildEntryDateLookups, because it depends on the entry date
    // and on the user's restrictions.
    Q_Refekty = newQuery(connection, QString());
    Q_CenoveKategorie = newQuery(connection, QString());
    Q_PPomer = newQuery(connection, QStringLiteral("select * from PracovniPomer"));
    Q_PrirazeniKarty = newQuery(connection, QStringLiteral("select * from PrirazeniKarty"));
    // The condition is false for each row, so the query brings the columns and no data: it serves
    // purely to insert a new record.
    Q_RozdeleniRefekta = newQuery(connection, QStringLiteral("select * from RozdeleniOsob where (0 = 1)"));
    Q_RozdeleniCenKat = newQuery(connection, QStringLiteral("select * from RozdeleniOsob where (0 = 1)"));
    addLookupField(*Q_PrirazeniKarty, QStringLiteral("KodKartyLook"), QStringLiteral("Identifikační médium"),
        QStringLiteral("KodKarty"), Q_VolneKarty, QStringLiteral("Kod"), QStringLiteral("OznaceniMedia"), 30);
    addLookupField(*Q_RozdeleniRefekta, QStringLiteral("RozdeleniLook"), QStringLiteral("Refekta"),
        QStringLiteral("Rozdeleni"), Q_Refekty, QStringLiteral("Kod"), QStringLiteral("Popis"), 80);
    addLookupField(*Q_RozdeleniCenKat, QStringLiteral("RozdeleniLook"), QStringLiteral("Cenová kategorie"),
        QStringLiteral("Rozdeleni"), Q_CenoveKategorie, QStringLiteral("Kod"), QStringLiteral("Popis"), 80);
    // A canteen or a price category added from its look-up is of its type.
    Q_Refekty->OnNewRecord +=
        [](TCustomADODataSet& d) { d.FieldByName(QStringLiteral("KodTypuRozdeleni")).setAsInteger(kCanteenType); };
    Q_CenoveKategorie->OnNewRecord += [](TCustomADODataSet& d) {
        d.FieldByName(QStringLiteral("KodTypuRozdeleni")).setAsInteger(kPriceCategoryType);
    };

    DS_TypOsoby = new TDataSource(Q_TypOsoby);
    DS_VolneKarty = new TDataSource(Q_VolneKarty);
    DS_Refekty = new TDataSource(Q_Refekty);
    DS_CenoveKategorie = new TDataSource(Q_CenoveKategorie);
    DS_PPomer = new TDataSource(Q_PPomer);
    DS_PrirazeniKarty = new TDataSource(Q_PrirazeniKarty);
    DS_RozdeleniRefekta = new TDataSource(Q_RozdeleniRefekta);
    DS_RozdeleniCenKat = new TDataSource(Q_RozdeleniCenKat);

    buildPages();

    // The wizard's own buttons move and finish; the record form's bar and
    // record actions have no part in it.
    const int barHeight = BottomPanel ? BottomPanel->sizeHint().height() : 0;
    if (BottomPanel)
        BottomPanel->setVisible(false);
    if (ToolBar)
        ToolBar->setVisible(false);
    hideRecordActions();
    // The height of the hidden bar is taken off the form, but not below 200. A form of 500 with a
    // bar of 40 becomes 460; one of 220 would become 180 and is held at 200.
    resize(width(), qMax(200, height() - barHeight));
    // The connections from A_Storno to this form are dropped first, otherwise one click would run
    // the cancel twice. The new one calls this class's A_StornoExecute, which also refreshes the
    // owner browser.
    disconnect(A_Storno, &QAction::triggered, this, nullptr);
    connect(A_Storno, &QAction::triggered, this, [this] { A_StornoExecute(); });
}

TForm_OsobaPruvodce::~TForm_OsobaPruvodce()
{
    // A wizard destroyed with an unfinished transaction gives up its writes here. An exception
    // leaving a destructor would end the program, so it is swallowed.
    try {
        rollbackTransaction();
    } catch (const std::exception&) {
        // A broken connection has ended the transaction itself.
    }
    // The controls let go of the wizard's sources before these go.
    const QList<TDataSource*> sources { DS_TypOsoby, DS_VolneKarty, DS_Refekty, DS_CenoveKategorie, DS_PPomer,
        DS_PrirazeniKarty, DS_RozdeleniRefekta, DS_RozdeleniCenKat };
    // The child controls are destroyed later, by the QWidget base, and would still point to
    // deleted sources. A look-up control may hold two of them, its data source and its list
    // source, so both are cleared.
    for (QWidget* w : findChildren<QWidget*>())
        if (TDBControl* c = DBControlOf(w)) {
            if (sources.contains(c->DataSource()))
                c->setDataSource(nullptr);
            if (auto* lookup = qobject_cast<TDBLookupControl*>(w); lookup && sources.contains(lookup->ListSource()))
                lookup->setListSource(nullptr);
        }
    for (TDataSource* s : sources)
        delete s;
    // The datasets with look-up fields before the lists they look into.
    for (TADOQuery* q : { Q_PPomer, Q_PrirazeniKarty, Q_RozdeleniRefekta, Q_RozdeleniCenKat, Q_VolneKarty, Q_Refekty,
             Q_CenoveKategorie, Q_TypOsoby })
        delete q;
}

// ---------------------------------------------------------------- building

void TForm_OsobaPruvodce::buildPages()
{
    // Widgets get their parent on creation and Qt deletes them with it, so the raw pointers kept
    // in members need no delete. The small helpers below set the object name, the source and the
    // field in one place.
    auto* layout = new QVBoxLayout(DataPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    PageControl = new QStackedWidget(DataPanel);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(PageControl);

    auto page = [&](const char* name) {
        auto* w = new QWidget(PageControl);
        w->setObjectName(QString::fromLatin1(name));
        PageControl->addWidget(w);
        return w;
    };
    auto button = [](QWidget* parent, const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, parent);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    auto edit = [](QWidget* parent, const char* name, TDataSource* source, const QString& field) {
        auto* e = new TDBEdit(parent);
        e->setObjectName(QString::fromLatin1(name));
        e->setDataSource(source);
        e->setDataField(field);
        return e;
    };
    auto combo = [](QWidget* parent, const char* name, TDataSource* source, const QString& field) {
        auto* c = new TDBLookupComboBox(parent);
        c->setObjectName(QString::fromLatin1(name));
        c->setDataSource(source);
        c->setDataField(field);
        return c;
    };
    auto note = [](QWidget* parent, const QString& text) {
        auto* l = new QLabel(text, parent);
        l->setWordWrap(true);
        return l;
    };
    auto buttonRow = [](QVBoxLayout* v, const QList<QPushButton*>& buttons) {
        auto* row = new QHBoxLayout;
        row->addStretch();
        for (QPushButton* b : buttons)
            row->addWidget(b);
        v->addLayout(row);
    };

    // ---- page 1
    TS_Osoba = page("TS_Osoba");
    {
        auto* v = new QVBoxLayout(TS_Osoba);
        auto* grid = new QGridLayout;
        v->addLayout(grid);
        int row = 0;
        // Each call fills the next grid row: the label goes to column 0 and the control to column
        // 1, and row moves on after the second use. The order of the calls is therefore the order
        // on the page.
        auto labelled = [&](QWidget* control, const QString& label) {
            auto* l = new QLabel(label, TS_Osoba);
            l->setBuddy(control);
            grid->addWidget(l, row, 0);
            grid->addWidget(control, row++, 1);
        };
        DBE_RC = edit(TS_Osoba, "DBE_RC", DataSource, QStringLiteral("RC"));
        labelled(DBE_RC, QStringLiteral("Rodné číslo"));
        DBE_Titul = edit(TS_Osoba, "DBE_Titul", DataSource, QStringLiteral("Titul"));
        labelled(DBE_Titul, QStringLiteral("Titul"));
        DBE_Jmeno = edit(TS_Osoba, "DBE_Jmeno", DataSource, QStringLiteral("Jmeno"));
        labelled(DBE_Jmeno, QStringLiteral("Jméno"));
        DBE_Prijmeni = edit(TS_Osoba, "DBE_Prijmeni", DataSource, QStringLiteral("Prijmeni"));
        labelled(DBE_Prijmeni, QStringLiteral("Příjmení"));
        DBE_TitulZa = edit(TS_Osoba, "DBE_TitulZa", DataSource, QStringLiteral("TitulZa"));
        labelled(DBE_TitulZa, QStringLiteral("Titul za"));
        DBM_Poznamka = new TDBMemo(TS_Osoba);
        DBM_Poznamka->setObjectName(QStringLiteral("DBM_Poznamka"));
        DBM_Poznamka->setDataSource(DataSource);
        DBM_Poznamka->setDataField(QStringLiteral("Poznamka"));
        DBM_Poznamka->setMaximumHeight(60);
        labelled(DBM_Poznamka, QStringLiteral("Poznámka"));
        // From here the fields belong to the working relation, not to the person, hence the other
        // data source on the same page.
        DBE_DatumNastupu = edit(TS_Osoba, "DBE_DatumNastupu", DS_PPomer, QStringLiteral("DatumNastupu"));
        labelled(DBE_DatumNastupu, QStringLiteral("Datum nástupu"));
        DBE_OsobniCislo = edit(TS_Osoba, "DBE_OsobniCislo", DS_PPomer, QStringLiteral("OsobniCislo"));
        labelled(DBE_OsobniCislo, QStringLiteral("Osobní číslo"));
        DBLCB_TypOsoby = combo(TS_Osoba, "DBLCB_TypOsoby", DS_PPomer, QStringLiteral("Zamestnanec"));
        DBLCB_TypOsoby->setListSource(DS_TypOsoby);
        DBLCB_TypOsoby->setKeyField(QStringLiteral("kod"));
        DBLCB_TypOsoby->setListField(QStringLiteral("popis"));
        labelled(DBLCB_TypOsoby, QStringLiteral("Typ osoby"));

        auto* fotoLabel = new QLabel(QStringLiteral("Foto"), TS_Osoba);
        grid->addWidget(fotoLabel, 0, 2);
        Image_Foto = new TImage(TS_Osoba);
        Image_Foto->setObjectName(QStringLiteral("Image_Foto"));
        Image_Foto->setFixedSize(96, 128);
        Image_Foto->setFrameShape(QFrame::Box);
        Image_Foto->setCenter(true);
        Image_Foto->setProportional(true);
        Image_Foto->setToolTip(QStringLiteral("Pravým tlačítkem vyvoláte nabídku."));
        Image_Foto->setContextMenuPolicy(Qt::CustomContextMenu);
        // The picture starts in row 1 under its label and spans five rows in column 2, beside the
        // personal fields.
        grid->addWidget(Image_Foto, 1, 2, 5, 1, Qt::AlignTop);
        A_NacistFotku = new QAction(QStringLiteral("&Načíst fotku ze souboru"), this);
        A_NacistFotku->setObjectName(QStringLiteral("A_NacistFotku"));
        connect(A_NacistFotku, &QAction::triggered, this, [this] { A_NacistFotkuExecute(); });
        A_SmazatFotku = new QAction(QStringLiteral("&Smazat fotku"), this);
        A_SmazatFotku->setObjectName(QStringLiteral("A_SmazatFotku"));
        A_SmazatFotku->setShortcut(QKeySequence(Qt::Key_F8));
        // With the widget context F8 deletes the photo just while the image has the focus, so the
        // key does nothing to it while the user types in a field.
        A_SmazatFotku->setShortcutContext(Qt::WidgetShortcut);
        Image_Foto->addAction(A_SmazatFotku);
        connect(A_SmazatFotku, &QAction::triggered, this, [this] { A_SmazatFotkuExecute(); });
        PopupMenuFoto = new QMenu(this);
        PopupMenuFoto->addAction(A_NacistFotku);
        PopupMenuFoto->addAction(A_SmazatFotku);
        connect(Image_Foto, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            if (Image_Foto->isEnabled())
                PopupMenuFoto->popup(Image_Foto->mapToGlobal(at));
        });

        v->addWidget(note(TS_Osoba, QStringLiteral("Po vyplnění osobních údajů pokračujte tlačítkem \"Dále\".")));
        v->addStretch();
        B_Osoba_Next = button(TS_Osoba, "B_Osoba_Next", QStringLiteral("Dále"));
        B_Osoba_Storno = button(TS_Osoba, "B_Osoba_Storno", QStringLiteral("Storno"));
        buttonRow(v, { B_Osoba_Next, B_Osoba_Storno });
    }

    // ---- page 2
    TS_IDMedium = page("TS_IDMedium");
    {
        auto* v = new QVBoxLayout(TS_IDMedium);
        auto* grid = new QGridLayout;
        v->addLayout(grid);
        L_Karta = new QLabel(QStringLiteral("Identifikační médium"), TS_IDMedium);
        L_Karta->setObjectName(QStringLiteral("L_Karta"));
        L_Karta->setCursor(Qt::PointingHandCursor);
        // The combo is bound to the look-up field, so the user sees the medium's label while
        // KodKarty holds its code.
        DBLCB_Karta = combo(TS_IDMedium, "DBLCB_Karta", DS_PrirazeniKarty, QStringLiteral("KodKartyLook"));
        DBLCB_Karta->setDropDownRows(20);
        B_NacteniIDMedia = button(TS_IDMedium, "B_NacteniIDMedia", QStringLiteral("ID"));
        grid->addWidget(L_Karta, 0, 0);
        grid->addWidget(DBLCB_Karta, 0, 1);
        grid->addWidget(B_NacteniIDMedia, 0, 2);
        grid->addWidget(
            note(TS_IDMedium, QStringLiteral("Identifikační médium, které je strávníkovi přiřazeno.")), 1, 1, 1, 2);
        DBE_PIN = edit(TS_IDMedium, "DBE_PIN", DS_PrirazeniKarty, QStringLiteral("PIN"));
        // The same limit of 10 is set on the field in openDataSets; change both together.
        DBE_PIN->setMaxLength(10);
        grid->addWidget(new QLabel(QStringLiteral("PIN"), TS_IDMedium), 2, 0);
        grid->addWidget(DBE_PIN, 2, 1);
        v->addStretch();
        B_IDMedium_Back = button(TS_IDMedium, "B_IDMedium_Back", QStringLiteral("Zpět"));
        B_IDMedium_Next = button(TS_IDMedium, "B_IDMedium_Next", QStringLiteral("Dále"));
        B_IDMedium_Storno = button(TS_IDMedium, "B_IDMedium_Storno", QStringLiteral("Storno"));
        buttonRow(v, { B_IDMedium_Back, B_IDMedium_Next, B_IDMedium_Storno });
    }

    // ---- page 3
    TS_Rozdeleni = page("TS_Rozdeleni");
    {
        auto* v = new QVBoxLayout(TS_Rozdeleni);
        auto* grid = new QGridLayout;
        v->addLayout(grid);
        L_Refekta = new QLabel(QStringLiteral("Refekta"), TS_Rozdeleni);
        L_Refekta->setObjectName(QStringLiteral("L_Refekta"));
        L_Refekta->setCursor(Qt::PointingHandCursor);
        DBLCB_Refekta = combo(TS_Rozdeleni, "DBLCB_Refekta", DS_RozdeleniRefekta, QStringLiteral("RozdeleniLook"));
        grid->addWidget(L_Refekta, 0, 0);
        grid->addWidget(DBLCB_Refekta, 0, 1);
        grid->addWidget(note(TS_Rozdeleni,
                            QStringLiteral("Strávník si může objednávat stravu pouze v refektách, které jsou mu "
                                           "přiřazeny.")),
            1, 1);
        L_CenovaKategorie = new QLabel(QStringLiteral("Cenová kategorie"), TS_Rozdeleni);
        L_CenovaKategorie->setObjectName(QStringLiteral("L_CenovaKategorie"));
        L_CenovaKategorie->setCursor(Qt::PointingHandCursor);
        DBLCB_CenovaKategorie
            = combo(TS_Rozdeleni, "DBLCB_CenovaKategorie", DS_RozdeleniCenKat, QStringLiteral("RozdeleniLook"));
        grid->addWidget(L_CenovaKategorie, 2, 0);
        grid->addWidget(DBLCB_CenovaKategorie, 2, 1);
        grid->addWidget(note(TS_Rozdeleni,
                            QStringLiteral("Cenová kategorie obsahuje pravidla účtování stravy. Každý strávník musí "
                                           "být zařazen do cenové kategorie.")),
            3, 1);
        v->addStretch();
        B_Rozdeleni_Back = button(TS_Rozdeleni, "B_Rozdeleni_Back", QStringLiteral("Zpět"));
        B_Rozdeleni_OK = button(TS_Rozdeleni, "B_Rozdeleni_OK", QStringLiteral("Dokončit"));
        B_Rozdeleni_Storno = button(TS_Rozdeleni, "B_Rozdeleni_Storno", QStringLiteral("Storno"));
        buttonRow(v, { B_Rozdeleni_Back, B_Rozdeleni_OK, B_Rozdeleni_Storno });
    }
    PageControl->setCurrentWidget(TS_Osoba);

    // Makes an action that runs a method of this class through a member pointer. Adding it to the
    // form is what lets its shortcut work in the whole window, since these actions sit in no menu
    // or toolbar. Actions without a key are reached by the labels or by F5.
    auto action = [this](const char* name, const QString& caption, const QKeySequence& key, const QString& hint,
                      void (TForm_OsobaPruvodce::*run)()) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        if (!hint.isEmpty())
            a->setToolTip(hint);
        addAction(a);
        connect(a, &QAction::triggered, this, [this, run] { (this->*run)(); });
        return a;
    };
    A_StiskF5 = action("A_StiskF5", QStringLiteral("Výběr"), QKeySequence(Qt::Key_F5), QString(),
        &TForm_OsobaPruvodce::A_StiskF5Execute);
    A_VyberKartu = action("A_VyberKartu", QStringLiteral("Výběr identifikačního média"), QKeySequence(), QString(),
        &TForm_OsobaPruvodce::A_VyberKartuExecute);
    A_VyberRefekty = action("A_VyberRefekty", QStringLiteral("Výběr refekty"), QKeySequence(), QString(),
        &TForm_OsobaPruvodce::A_VyberRefektyExecute);
    A_VyberCenoveKategorie = action("A_VyberCenoveKategorie", QStringLiteral("Výběr cenové kategorie"), QKeySequence(),
        QString(), &TForm_OsobaPruvodce::A_VyberCenoveKategorieExecute);
    A_NacteniIDMedia = action("A_NacteniIDMedia", QStringLiteral("ID"), QKeySequence(Qt::CTRL | Qt::Key_I),
        QStringLiteral("Načtení ID média"), &TForm_OsobaPruvodce::A_NacteniIDMediaExecute);
    B_NacteniIDMedia->setToolTip(QStringLiteral("Načtení ID média"));

    connect(B_Osoba_Next, &QPushButton::clicked, this, [this] { B_Osoba_NextClick(); });
    connect(B_IDMedium_Back, &QPushButton::clicked, this, [this] { B_IDMedium_BackClick(); });
    connect(B_IDMedium_Next, &QPushButton::clicked, this, [this] { B_IDMedium_NextClick(); });
    connect(B_Rozdeleni_Back, &QPushButton::clicked, this, [this] { B_Rozdeleni_BackClick(); });
    connect(B_NacteniIDMedia, &QPushButton::clicked, A_NacteniIDMedia, &QAction::trigger);
    // Finishing goes through the record form's own A_OK, and the three Storno buttons through
    // A_Storno, so the wizard adds no second way of saving or cancelling.
    connect(B_Rozdeleni_OK, &QPushButton::clicked, A_OK, &QAction::trigger);
    for (QPushButton* b : { B_Osoba_Storno, B_IDMedium_Storno, B_Rozdeleni_Storno })
        connect(b, &QPushButton::clicked, A_Storno, &QAction::trigger);
    B_Rozdeleni_OK->setDefault(true);
}

// Disabling comes on top of hiding because trigger() on a disabled QAction does nothing. Actions
// the base form did not make are null and are skipped. This runs after construction, after each
// state change and after showing, so that the actions stay off whatever the base form sets.
void TForm_OsobaPruvodce::hideRecordActions()
{
    for (QAction* a : { A_NewRecord, A_NewRecordFromCopy, A_DeleteRecord, A_MoveToFirstRecord, A_MoveToPrevRecord,
             A_LookupMove, A_MoveToNextRecord, A_MoveToLastRecord, A_PostCurrentRecord, A_CancelCurrentRecord,
             A_NewRecord_F4, A_DeleteRecord_F8 })
        if (a) {
            a->setVisible(false);
            a->setEnabled(false);
        }
}

void TForm_OsobaPruvodce::DataSourceStateChange()
{
    // The base handler goes first, so that whatever it does to the record actions is undone by the
    // call after it.
    TAbstractBrowserForm::DataSourceStateChange();
    hideRecordActions();
}

// ---------------------------------------------------------------- showing

void TForm_OsobaPruvodce::FormShow()
{
    // Done once per opening: FormHide clears the flag. A repeated show while the data is open
    // keeps the chosen page and what has been typed.
    if (!m_lookupsOpen) {
        TWaitCursor hourglass;
        // The opener's operation has to be read before it is overwritten below. Editing means the
        // person exists already and the wizard only adds a working relation, a medium and
        // divisions to it.
        m_existingPerson = browserFormInitialOperation == bfEditRecord;
        openDataSets();
        for (QWidget* w :
            { static_cast<QWidget*>(DBE_RC), static_cast<QWidget*>(DBE_Titul), static_cast<QWidget*>(DBE_Jmeno),
                static_cast<QWidget*>(DBE_Prijmeni), static_cast<QWidget*>(Image_Foto) })
            w->setEnabled(!m_existingPerson);
        // From here the form works as one for a new record in both cases; m_existingPerson alone
        // keeps the difference.
        browserFormInitialOperation = bfNewRecord;
        PageControl->setCurrentWidget(TS_Osoba);
    }
    TAbstractBrowserForm::FormShow();
    hideRecordActions();
    // A disabled control cannot take the focus, so for an existing person the entry starts at the
    // start date.
    if (DBE_RC->isEnabled())
        DBE_RC->setFocus();
    else
        DBE_DatumNastupu->setFocus();
}

void TForm_OsobaPruvodce::openDataSets()
{
    // The lists are opened before the datasets whose look-up fields read from them. The entry date
    // is not known yet, so the date-dependent lists start with today. The field properties are set
    // after the opening because they belong to the fields of that opening.
    TAbstractDataModule* dm = MainDataModule();
    auto open = [dm](TCustomADODataSet& ds) {
        if (dm)
            dm->openWithReferenceWithLookUps(ds);
        else
            ds.Open();
    };
    open(*Q_TypOsoby);
    rebuildEntryDateLookups(Date());
    for (TADOQuery* q : { Q_PPomer, Q_PrirazeniKarty, Q_RozdeleniRefekta, Q_RozdeleniCenKat })
        open(*q);
    m_lookupsOpen = true;
    TField& kod = Q_PrirazeniKarty->FieldByName(QStringLiteral("KodKarty"));
    // A medium is still optional: postCurrentRecord cancels the assignment when its code is empty,
    // before a post could demand it.
    kod.Required = true;
    kod.setDisplayLabel(QStringLiteral("Identifikační médium"));
    // FindField gives null for an absent column, so a table without PIN is accepted here, while
    // the FieldByName calls insist on their columns.
    if (TField* pin = Q_PrirazeniKarty->FindField(QStringLiteral("PIN")))
        pin->Size = 10;
    TField& refekta = Q_RozdeleniRefekta->FieldByName(QStringLiteral("Rozdeleni"));
    refekta.Required = true;
    refekta.setDisplayLabel(QStringLiteral("Kód refekty"));
    TField& kategorie = Q_RozdeleniCenKat->FieldByName(QStringLiteral("Rozdeleni"));
    kategorie.Required = true;
    kategorie.setDisplayLabel(QStringLiteral("Kód cenové kategorie"));
    // The fields of an open are new each time: the entry date's handler too.
    Q_PPomer->FieldByName(QStringLiteral("DatumNastupu")).OnChange +=
        [this](TField& f) { rebuildEntryDateLookups(f.IsNull() ? Date() : std::floor(f.AsDateTime())); };
}

void TForm_OsobaPruvodce::FormHide()
{
    TAbstractBrowserForm::FormHide();
    if (!m_lookupsOpen)
        return;
    // Cleared first, so that the next FormShow opens everything anew even if a close below fails.
    m_lookupsOpen = false;
    TWaitCursor hourglass;
    TAbstractDataModule* dm = MainDataModule();
    // The edited datasets come before the lists they look into, the reverse of the opening order.
    for (TADOQuery* q : { Q_PPomer, Q_PrirazeniKarty, Q_RozdeleniRefekta, Q_RozdeleniCenKat, Q_VolneKarty, Q_Refekty,
             Q_CenoveKategorie, Q_TypOsoby }) {
        if (!q->Active())
            continue;
        // Pending inserts are dropped explicitly, so that closing does not have to decide what
        // becomes of them.
        if (editing(q))
            q->Cancel();
        if (dm)
            dm->closeWithReferenceWithLookUps(*q);
        else
            q->Close();
        // Closed directly as well, so the next opening starts from closed queries whatever the
        // module's call has left.
        q->Close();
    }
}

// Reloads what may be chosen for a person who starts on the given day. It runs at opening and
// again at each change of DatumNastupu, so moving the date from today to the first of next month
// offers the media and divisions of that later day.
void TForm_OsobaPruvodce::rebuildEntryDateLookups(TDateTime day)
{
    TWaitCursor hourglass;
    TADOConnection& connection = *m_connection;
    Q_VolneKarty->Close();
    Q_VolneKarty->SQL().setText(FreeMediaSQL(connection, day));
    Q_VolneKarty->Open();
    TSecurity* sec = dbSecurity();
    for (auto [q, type] :
        { std::pair { Q_Refekty, kCanteenType }, std::pair { Q_CenoveKategorie, kPriceCategoryType } }) {
        q->Close();
        q->SQL().setText(DivisionsOnDaySQL(connection, type, day));
        // The restriction works on the query's text, so it must follow setText, which would wipe
        // it out, and precede Open, which reads the rows.
        if (sec)
            sec->setQuerySQLRestrictionFilter(*q);
        q->Open();
    }
}

// The start date as a whole day, or today when the relation is closed or the date is empty.
// TDateTime counts days with the time as the fraction, so 45000.75 becomes 45000.
TDateTime TForm_OsobaPruvodce::entryDate() const
{
    if (!Q_PPomer->Active())
        return Date();
    const TField& f = Q_PPomer->FieldByName(QStringLiteral("DatumNastupu"));
    return f.IsNull() ? Date() : std::floor(f.AsDateTime());
}

// ---------------------------------------------------------------- pages

void TForm_OsobaPruvodce::B_Osoba_NextClick()
{
    // What the person and the working relation cannot be stored without is
    // asked for here, where it is typed, not at the end of the wizard.
    QPointer<QWidget> active = focusWidget();
    // Text still standing in the focused control is written to its field first, otherwise the
    // check below would judge the old value. The button need not have taken the focus, for example
    // when it is pressed by a key.
    if (active)
        if (TDBControl* c = DBControlOf(active))
            c->UpdateRecord();
    for (TDBEdit* edit : { DBE_RC, DBE_Titul, DBE_Jmeno, DBE_Prijmeni, DBE_TitulZa, DBE_DatumNastupu, DBE_OsobniCislo }) {
        TField* f = edit ? edit->Field() : nullptr;
        // Disabled edits are passed over: with an existing person the user could not fill them in
        // here.
        if (!f || !edit->isEnabled())
            continue;
        // These three are demanded even when the field is not marked Required, because the later
        // records copy them to refer to the person and the relation.
        const bool key = f->FieldName().compare(QLatin1String("RC"), Qt::CaseInsensitive) == 0
            || f->FieldName().compare(QLatin1String("OsobniCislo"), Qt::CaseInsensitive) == 0
            || f->FieldName().compare(QLatin1String("DatumNastupu"), Qt::CaseInsensitive) == 0;
        // A value of spaces alone counts as empty. The focus is set before the throw, so the user
        // lands on the field named in the message and the page does not change.
        if ((f->Required || key) && (f->IsNull() || f->AsString().trimmed().isEmpty())) {
            edit->setFocus();
            throw Exception(Format(QStringLiteral("Položka \"%s\" musí být vyplněna!"), { f->DisplayName() }));
        }
    }
    PageControl->setCurrentWidget(TS_IDMedium);
    DBLCB_Karta->setFocus();
}

void TForm_OsobaPruvodce::B_IDMedium_BackClick()
{
    PageControl->setCurrentWidget(TS_Osoba);
    DBE_DatumNastupu->setFocus();
}

void TForm_OsobaPruvodce::B_IDMedium_NextClick()
{
    // Nothing is checked here, since a person may be stored without a medium.
    PageControl->setCurrentWidget(TS_Rozdeleni);
    DBLCB_Refekta->setFocus();
}

void TForm_OsobaPruvodce::B_Rozdeleni_BackClick()
{
    PageControl->setCurrentWidget(TS_IDMedium);
    DBLCB_Karta->setFocus();
}

// ---------------------------------------------------------------- record operations

void TForm_OsobaPruvodce::newRecord()
{
    TWaitCursor hourglass;
    // Puts the person and the four dependent records into insert state, so all pages can be edited
    // in any order before anything is written.
    TCustomADODataSet* person = mainDataSet();
    // A change the opener left pending is its own, not the wizard's.
    if (editing(person))
        person->Post();
    // The picture lives in the control, not in a field, so a new insert does not clear it.
    Image_Foto->clearPicture();
    // For an existing person the dataset stays on that person's row, and its RC read below is the
    // key the new records need.
    if (!m_existingPerson)
        person->Insert();
    TDBStructure* st = dbStructure();
    const QString rc = person->FieldByName(QStringLiteral("RC")).AsString();
    for (TADOQuery* q : { Q_PPomer, Q_PrirazeniKarty, Q_RozdeleniRefekta, Q_RozdeleniCenKat }) {
        // An unfinished insert from an earlier run is dropped, so each dataset holds exactly one
        // new record.
        if (editing(q))
            q->Cancel();
        q->Insert();
        // The general defaults come first, so the fixed values set further down win over them.
        if (st)
            st->setDefaultValuesToDataSetFields(q, true);
    }
    TCustomADODataSet& pp = *Q_PPomer;
    pp.FieldByName(QStringLiteral("RC")).setAsString(rc);
    pp.FieldByName(QStringLiteral("OsobniCislo")).setAsString(QStringLiteral("1"));
    pp.FieldByName(QStringLiteral("TypPracovnihoPomeru")).setAsString(QStringLiteral("HPP"));
    pp.FieldByName(QStringLiteral("DatumZapisu")).setAsDateTime(Now());
    for (const char* name : { "StatutarniZastupce", "ZmenaZamestnaniNastup", "ZmenaZamestnaniVystup" })
        pp.FieldByName(QString::fromLatin1(name)).setAsInteger(0);
    // This also fires the change handler hung on in openDataSets, which rebuilds the lists for
    // today. It therefore stands before the loop that takes the first canteen and price category
    // from those lists.
    pp.FieldByName(QStringLiteral("DatumNastupu")).setAsDateTime(Date());
    for (auto [q, list, type] : { std::tuple { Q_RozdeleniRefekta, Q_Refekty, kCanteenType },
             std::tuple { Q_RozdeleniCenKat, Q_CenoveKategorie, kPriceCategoryType } }) {
        q->FieldByName(QStringLiteral("KodTypuRozdeleni")).setAsInteger(type);
        // The first row of each list is preselected, and an empty list leaves the choice open. No
        // medium is preselected, so leaving page two untouched stores none.
        if (list->Active() && !list->IsEmpty()) {
            list->First();
            q->FieldByName(QStringLiteral("Rozdeleni"))
                .setAsString(list->FieldByName(QStringLiteral("Kod")).AsString());
        }
    }
    PageControl->setCurrentWidget(TS_Osoba);
}

// Zero stands for no transaction of the wizard, as BeginTrans numbers levels from 1. Both
// newMedium and postCurrentRecord call this; the second call joins what the first began, so a
// medium registered on page two is undone together with a cancelled person.
void TForm_OsobaPruvodce::beginTransactionOnce()
{
    if (m_transactionLevel == 0)
        m_transactionLevel = m_connection->BeginTrans();
}

void TForm_OsobaPruvodce::commitTransaction()
{
    if (m_transactionLevel == 0)
        return;
    m_transactionLevel = 0;
    m_connection->CommitTrans();
}

void TForm_OsobaPruvodce::rollbackTransaction()
{
    if (m_transactionLevel == 0)
        return;
    // Cleared before the call, so a rollback that fails is not tried again by the destructor. The
    // connection is asked too, as the server may have ended the transaction already.
    m_transactionLevel = 0;
    if (m_connection->InTransaction())
        m_connection->RollbackTrans();
}

void TForm_OsobaPruvodce::beforePostAction()
{
    TAbstractBrowserForm::beforePostAction();
    // The photo belongs to the person the wizard makes; a change the
    // opener posts, and a person the wizard only adds to, keep theirs.
    if (!m_saving || m_existingPerson)
        return;
    TCustomADODataSet& person = *mainDataSet();
    const QString description = person.FieldByName(QStringLiteral("Prijmeni")).AsString() + QLatin1Char(' ')
        + person.FieldByName(QStringLiteral("Jmeno")).AsString();
    // The photo is stored before the person's post goes through, so its number is part of the same
    // record. The transaction is open by then, so a rollback takes the photo back as well.
    TField& idField = person.FieldByName(QStringLiteral("idFotografie"));
    if (Image_Foto->Picture().isEmpty()) {
        idField.setValue(QVariant());
        return;
    }
    const int id = SaveImageControlToDatabase(*m_connection, description, Image_Foto, 0);
    // A result of 0 means there is no photo row to refer to, so the field becomes null instead of
    // pointing at 0.
    if (id != 0)
        idField.setAsInteger(id);
    else
        idField.setValue(QVariant());
}

void TForm_OsobaPruvodce::postCurrentRecord()
{
    // Stores the records in the order of their dependence. When a step throws, the transaction
    // stays open and the wizard keeps its data; on the next try the datasets already posted are no
    // longer in edit state and are skipped, so saving goes on at the step that failed.
    TCustomADODataSet* person = mainDataSet();
    if (!editing(person) && !editing(Q_PPomer) && !editing(Q_PrirazeniKarty) && !editing(Q_RozdeleniRefekta)
        && !editing(Q_RozdeleniCenKat))
        return;
    TWaitCursor hourglass;
    // 1. The active control's edit goes into its field first.
    QPointer<QWidget> active = focusWidget();
    // Gives the focus back on every way out, a thrown exception included. The QPointer turns null
    // if the control is destroyed meanwhile, and a hidden or disabled control is left alone.
    struct FocusBack {
        QPointer<QWidget>& control;
        ~FocusBack()
        {
            if (control && control->isVisible() && control->isEnabled())
                control->setFocus();
        }
    } focusBack { active };
    if (active) {
        if (TDBControl* c = DBControlOf(active))
            c->UpdateRecord();
        active->clearFocus();
    }
    beginTransactionOnce();
    // Tells beforePostAction that this post is the wizard's own save; the guard below resets it
    // even when a step throws.
    m_saving = true;
    struct SavingEnd {
        bool& flag;
        ~SavingEnd() { flag = false; }
    } savingEnd { m_saving };

    // 2. The person.
    if (editing(person)) {
        person->Post();
        // Remembered until the commit, so that a cancel after a failed later step knows the
        // dataset shows a person the rollback removes.
        m_personPosted = true;
    }
    // Read after the post, since the person may have been typed or changed after newRecord copied
    // the key.
    const QString rc = person->FieldByName(QStringLiteral("RC")).AsString();

    // 3. The working relation.
    TCustomADODataSet& pp = *Q_PPomer;
    if (editing(&pp)) {
        TMainDataModule* main = MainDM();
        if (main && main->settings && main->settings->KontrolovatDuplicituOsobnichCisel()) {
            const QString oc = pp.FieldByName(QStringLiteral("OsobniCislo")).AsString();
            // A true result leads to the question, and a refusal aborts silently. The person is
            // posted but not committed at that point, so the user can correct the number and
            // finish again, or cancel everything.
            if (CheckPersonalNumberUnique(*m_connection, rc, oc, entryDate()) && !ConfirmDuplicatePersonalNumber())
                Abort();
        }
        pp.FieldByName(QStringLiteral("RC")).setAsString(rc);
        pp.FieldByName(QStringLiteral("TypPracovnihoPomeru")).setAsString(QStringLiteral("HPP"));
        pp.FieldByName(QStringLiteral("DatumZapisu")).setAsDateTime(Now());
        // A new relation gets its ID from the serial number helper, and the callback has to write
        // the ID and post in one go. A relation that is merely edited keeps its ID.
        if (pp.State() == dsInsert)
            InsertWithNextSerialNumber(
                *m_connection, QStringLiteral("PracovniPomer"), QStringLiteral("ID"), {}, [&pp](int id) {
                    pp.FieldByName(QStringLiteral("ID")).setAsInteger(id);
                    pp.Post();
                });
        else
            pp.Post();
    }
    // Read outside the block above, so a repeated save finds the values although the relation was
    // posted the first time. dn is copied unchanged, so the dependent records carry exactly the
    // relation's start date; day is the same date without a time, used for the start of validity.
    const QString oc = pp.FieldByName(QStringLiteral("OsobniCislo")).AsString();
    const QVariant dn = pp.FieldByName(QStringLiteral("DatumNastupu")).Value();
    const TDateTime day = entryDate();

    // 4. The medium, when one was chosen.
    TCustomADODataSet& karta = *Q_PrirazeniKarty;
    if (editing(&karta)) {
        TField& kod = karta.FieldByName(QStringLiteral("KodKarty"));
        // No medium chosen: the prepared insert is dropped and the save goes on without it.
        if (kod.IsNull() || kod.AsString().isEmpty()) {
            karta.Cancel();
        } else {
            karta.FieldByName(QStringLiteral("RC")).setAsString(rc);
            karta.FieldByName(QStringLiteral("OsobniCislo")).setAsString(oc);
            karta.FieldByName(QStringLiteral("DatumNastupu")).setValue(dn);
            karta.FieldByName(QStringLiteral("DatumPrideleni")).setAsDateTime(day);
            karta.FieldByName(QStringLiteral("Primarni")).setAsInteger(1);
            karta.Post();
        }
    }

    // 5. and 6. The canteen and the price category.
    for (auto [q, type] :
        { std::pair { Q_RozdeleniRefekta, kCanteenType }, std::pair { Q_RozdeleniCenKat, kPriceCategoryType } }) {
        // Already stored by an earlier, failed attempt.
        if (!editing(q))
            continue;
        q->FieldByName(QStringLiteral("KodTypuRozdeleni")).setAsInteger(type);
        q->FieldByName(QStringLiteral("RC")).setAsString(rc);
        q->FieldByName(QStringLiteral("OsobniCislo")).setAsString(oc);
        q->FieldByName(QStringLiteral("DatumNastupu")).setValue(dn);
        q->FieldByName(QStringLiteral("PlatnostOd")).setAsDateTime(day);
        q->Post();
    }

    // 7.
    commitTransaction();
    // Reached only when the commit went through; before that a cancel still has to undo the
    // person.
    m_personPosted = false;
    FRecordPosted = true;
}

void TForm_OsobaPruvodce::cancelCurrentRecord()
{
    TAbstractBrowserForm::cancelCurrentRecord();
    // The dependent inserts are dropped before the transaction is rolled back, so none is left
    // pending.
    for (TADOQuery* q : { Q_PPomer, Q_PrirazeniKarty, Q_RozdeleniRefekta, Q_RozdeleniCenKat })
        if (editing(q))
            q->Cancel();
    // Must be worked out before the rollback, which closes the transaction the answer depends on.
    const bool undoesPerson = m_personPosted && transactionOpen();
    rollbackTransaction();
    m_personPosted = false;
    // Tells A_StornoExecute that the cancel was really carried out.
    m_cancelled = true;
    // A person posted by a failed save is gone with the rollback: the
    // dataset must not go on showing it.
    TCustomADODataSet* person = mainDataSet();
    if (undoesPerson && person && person->Active())
        person->Requery();
}

void TForm_OsobaPruvodce::A_StornoExecute()
{
    // The flag is reset before the base handler and set in cancelCurrentRecord. If the base
    // handler returns without getting there, nothing was undone and the owner browser is not
    // reloaded.
    m_cancelled = false;
    TAbstractBrowserForm::A_StornoExecute();
    if (!m_cancelled)
        return;
    if (TAbstractBrowser* browser = ownerBrowser())
        browser->refreshDataSet(false);
}

// Dismissing the dialog without a button takes the same way as Storno, so pending inserts and an
// open transaction are given up here too.
void TForm_OsobaPruvodce::reject()
{
    A_StornoExecute();
}

// ---------------------------------------------------------------- look-ups

void TForm_OsobaPruvodce::chooseFromLookup(TCustomADODataSet& edited, const QString& lookupField,
    const QString& caption, const QString& formClass, const QString& columns)
{
    // Without the field or with a closed dataset there is nothing to choose into, and the call
    // ends quietly.
    TField* field = edited.FindField(lookupField);
    if (!field || !edited.Active())
        return;
    TLookUpClientServerBrowser::showLookupBrowser(
        this, caption, field, RegisteredBrowserFormClass(formClass), columns, nullptr);
}

void TForm_OsobaPruvodce::A_VyberKartuExecute()
{
    chooseFromLookup(*Q_PrirazeniKarty, QStringLiteral("KodKartyLook"), QStringLiteral("Výběr identifikačního média"),
        QStringLiteral("TForm_Karta"), kMediaColumns);
}

void TForm_OsobaPruvodce::A_VyberRefektyExecute()
{
    chooseFromLookup(*Q_RozdeleniRefekta, QStringLiteral("RozdeleniLook"), QStringLiteral("Výběr refekty"),
        QStringLiteral("TFormMP_Refekta"), kDivisionColumns);
}

void TForm_OsobaPruvodce::A_VyberCenoveKategorieExecute()
{
    chooseFromLookup(*Q_RozdeleniCenKat, QStringLiteral("RozdeleniLook"), QStringLiteral("Výběr cenové kategorie"),
        QStringLiteral("TFormMP_CenovaKategorie"), kDivisionColumns);
}

// One key serves three combos: the focused one decides which list opens, and F5 does nothing
// elsewhere.
void TForm_OsobaPruvodce::A_StiskF5Execute()
{
    QWidget* focused = focusWidget();
    if (focused == DBLCB_Karta)
        A_VyberKartuExecute();
    else if (focused == DBLCB_Refekta)
        A_VyberRefektyExecute();
    else if (focused == DBLCB_CenovaKategorie)
        A_VyberCenoveKategorieExecute();
}

// ---------------------------------------------------------------- the medium

void TForm_OsobaPruvodce::setMediumCode(const QString& code)
{
    TCustomADODataSet& karta = *Q_PrirazeniKarty;
    // After a cancelled or posted assignment the dataset is no longer editable, and setting the
    // field would fail.
    editUnlessEditing(karta);
    TField& f = karta.FieldByName(QStringLiteral("KodKarty"));
    // An empty code is stored as null, the state that postCurrentRecord reads as no medium.
    if (code.isEmpty())
        f.setValue(QVariant());
    else
        f.setAsString(code);
}

// Reads a medium from the device and decides by its state on the entry date. No reading clears the
// choice, a free medium is taken over, a held one brings a message and leaves the earlier choice
// as it was, and an unknown one is offered for registration.
void TForm_OsobaPruvodce::A_NacteniIDMediaExecute()
{
    if (!Q_PrirazeniKarty->Active())
        return;
    QString code;
    if (TMainDataModule* main = MainDM())
        code = main->readCurrentIDMedium(5000, true);
    const TDateTime day = entryDate();
    switch (ClassifyReadMedium(*m_connection, code, day)) {
    case TReadMedium::None:
        setMediumCode(QString());
        return;
    case TReadMedium::Free:
        setMediumCode(code);
        return;
    case TReadMedium::Held:
        ErrorMsg(kMediumHeldMessage);
        return;
    case TReadMedium::Unknown:
        break;
    }
    // If the registration is cancelled newMedium returns an empty string, so the previous choice
    // is cleared.
    setMediumCode(newMedium(code));
}

// Opens the card form on the wizard's own list of free media to register the code that was read.
// Returns the code as stored, or an empty string when the form is not registered or was not
// confirmed.
QString TForm_OsobaPruvodce::newMedium(const QString& code)
{
    const TBrowserFormClass formClass = RegisteredBrowserFormClass(QStringLiteral("TForm_Karta"));
    if (!formClass)
        return QString();
    // The card form's insert is the wizard's first write, or joins it.
    beginTransactionOnce();
    TCustomADODataSet& media = *Q_VolneKarty;
    TADOConnection& connection = *m_connection;
    // Prefills the record the card form is about to insert. The handler keeps its own copy of the
    // code, and it must be removed afterwards, or later inserts into this list would get the same
    // code.
    const int newHandler = media.OnNewRecord.add([code, &connection](TCustomADODataSet& d) {
        d.FieldByName(QStringLiteral("Kod")).setAsString(code);
        d.FieldByName(QStringLiteral("Kod2")).setAsString(code);
        d.FieldByName(QStringLiteral("ID"))
            .setAsInteger(getNextRecordSerialNumber(connection, QStringLiteral("Karta"), QStringLiteral("ID")));
    });
    // The card form owns the post: a number taken meanwhile by another
    // writer is given up for the next one and the post tried again.
    int failed = 0;
    const int errorHandler
        = media.OnPostError.add([&connection, &failed](TCustomADODataSet& d, EDatabaseError& e, TDataAction& action) {
              // Only a key collision of an insert is retried; other errors go on to the form. Each
              // collision raises the count, so 49 are answered with a retry and the 50th is
              // reported.
              if (d.State() != dsInsert || ErrorKindOf(e) != TDBErrorKind::PrimaryKeyViolation || ++failed >= 50)
                  return;
              TField& id = d.FieldByName(QStringLiteral("ID"));
              const int next = getNextRecordSerialNumber(connection, QStringLiteral("Karta"), QStringLiteral("ID"));
              // The new number is at least one above the refused one, so the retry cannot repeat
              // it. With 120 refused, a next number of 120 gives 121, while a next number of 125
              // is taken as it is.
              id.setAsInteger(qMax(next, id.AsInteger() + 1));
              action = daRetry;
          });
    // Both handlers refer to things of this call, the error handler to the local counter, so they
    // are removed on every way out, exceptions included.
    struct Unhook {
        TCustomADODataSet& ds;
        int newHandler, errorHandler;
        ~Unhook()
        {
            ds.OnNewRecord.remove(newHandler);
            ds.OnPostError.remove(errorHandler);
        }
    } unhook { media, newHandler, errorHandler };
    // Declared after the guard, so the form is destroyed before the handlers are removed, also
    // when showing it throws.
    std::unique_ptr<TAbstractBrowserForm> form(
        formClass.create(this, NeedChildContainer(ccf, formClass.ClassName), &media));
    const int result = form->showBrowserForm(TAbstractBrowserForm::bfmNew);
    QString stored;
    // The code is read back from the row because the user may have changed it in the form. It
    // counts only after a confirmation that left a stored row: a list still in insert state or
    // empty yields no code.
    if (result == mrOk && media.Active() && media.State() == dsBrowse && !media.IsEmpty())
        stored = media.FieldByName(QStringLiteral("Kod")).AsString();
    form.reset();
    return stored;
}

// ---------------------------------------------------------------- the photo

void TForm_OsobaPruvodce::A_NacistFotkuExecute()
{
    // Checked here as well, because the double click arrives through the event filter and not
    // through the menu, which has its own check.
    if (!Image_Foto->isEnabled())
        return;
    TPicture picture;
    if (!ChoosePictureFile(this, QStringLiteral("Foto"), picture))
        return;
    // The picture stays in the control alone until beforePostAction stores it during the save, so
    // a cancel needs no cleanup for it.
    Image_Foto->setPicture(picture);
}

void TForm_OsobaPruvodce::A_SmazatFotkuExecute()
{
    if (Image_Foto->isEnabled())
        Image_Foto->clearPicture();
}

bool TForm_OsobaPruvodce::eventFilter(QObject* watched, QEvent* event)
{
    // Every form filters the whole application's events: the wizard's own
    // controls are told by their address.
    auto guarded = [](const std::function<void()>& fn) {
        try {
            fn();
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
        }
    };
    // Returning true ends the event here, so the image does not handle the double click a second
    // time.
    if (watched == Image_Foto && event->type() == QEvent::MouseButtonDblClick) {
        guarded([this] { A_NacistFotkuExecute(); });
        return true;
    }
    // The three labels act as links: a QLabel has no clicked signal, so the release of a mouse
    // button over it opens the matching look-up.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == L_Karta) {
            guarded([this] { A_VyberKartuExecute(); });
            return true;
        }
        if (watched == L_Refekta) {
            guarded([this] { A_VyberRefektyExecute(); });
            return true;
        }
        if (watched == L_CenovaKategorie) {
            guarded([this] { A_VyberCenoveKategorieExecute(); });
            return true;
        }
    }
    // Everything else belongs to the base form's filter, which depends on seeing these events.
    return TAbstractBrowserForm::eventFilter(watched, event);
}
