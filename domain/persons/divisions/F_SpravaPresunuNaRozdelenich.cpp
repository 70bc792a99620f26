/*
 * Runs a dialog that copies memberships between division types and then keeps, ends or deletes the
 * old ones. Data flows down both sides the same way: the chosen type fills the division list, the
 * selected divisions fill the person list, and the filters narrow it. Ticked source rows carry
 * their database key in item data, which supplies the transfer's SQL values, one transaction per
 * row. m_filling and blocked signals keep fills made by code from setting off the handlers.
 * Settings must be loaded before the lists are filled, and are written back when the form is
 * destroyed.
 */
#include "domain/persons/divisions/F_SpravaPresunuNaRozdelenich.h"

#include "database/DBSecurity.h"
#include "database/DBStructure.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ui/GMessags.h"
#include "foundation/ui/GProgress.h"
#include "foundation/ui/GSysUtilUI.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QColor HeadingColour(205, 216, 228); // 14997709 as the frame stores colours (blue, green, red)
const QString DateFormat = QStringLiteral("dd/mm/yyyy");
const QString Hyphens = QString(36, QLatin1Char('-'));
// Item data role on column 0 of a person row. fillPersons stores a list of five raw values there
// and clenOf reads it back.
constexpr int KeyRole = Qt::UserRole;

// A NULL date gives an empty cell, so an open-ended membership shows nothing in its end column.
QString shownDate(const TField& f)
{
    return f.IsNull() ? QString() : FormatDateTime(DateFormat, f.AsDateTime());
}

// Variant form for the values kept in a row's key. A value Qt can read as a date-time is converted
// first; otherwise its plain number is handed to FormatDateTime as it stands.
QString shownDate(const QVariant& v)
{
    if (v.isNull())
        return {};
    const QDateTime dt = v.toDateTime();
    return FormatDateTime(DateFormat, dt.isValid() ? DateTimeFromQDateTime(dt) : v.toDouble());
}

// Cuts a stored date-time to its calendar day: 1 March 08:00 becomes 1 March. runTransfer uses it
// when the new membership takes over the old start.
QDate dayOf(const QVariant& v)
{
    const QDateTime dt = v.toDateTime();
    return dt.isValid() ? dt.date() : v.toDate();
}

// The palette colour shows only because autoFillBackground is on; a QLabel does not paint its
// window colour by itself.
QLabel* heading(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, HeadingColour);
    l->setPalette(p);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setContentsMargins(4, 2, 4, 2);
    return l;
}

TDateTimePicker* newPicker(QWidget* parent, const char* name)
{
    auto* picker = new TDateTimePicker(parent);
    picker->setObjectName(QString::fromLatin1(name));
    return picker;
}

QCheckBox* newCheck(QWidget* parent, const char* name, const QString& caption)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// The explicit button group matters: the radio buttons share the form as parent, and without
// separate groups Qt would treat them as one exclusive set, so a choice about the old membership
// would clear the one about the new.
QRadioButton* newRadio(QWidget* parent, QButtonGroup* group, int id, const char* name, const QString& caption)
{
    auto* r = new QRadioButton(caption, parent);
    r->setObjectName(QString::fromLatin1(name));
    group->addButton(r, id);
    return r;
}

// Shared by both sides; the selection mode is what differs. The source allows several divisions at
// once, the target one. Column 0 holds the code, and other methods read the division back from
// that text.
QTreeWidget* newDivisionList(QWidget* parent, const char* name, QAbstractItemView::SelectionMode mode)
{
    auto* l = new QTreeWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setHeaderLabels({ QStringLiteral("Kód"), QStringLiteral("Popis") });
    l->setColumnWidth(0, 60);
    l->setColumnWidth(1, 150);
    l->setRootIsDecorated(false);
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->setSelectionMode(mode);
    l->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The selection stays visible when the list has no focus.
    QPalette p = l->palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    l->setPalette(p);
    return l;
}

// The nine headers and nine widths go together with the nine texts fillPersons puts into a row, in
// the same order. A new column has to be added in all three places and in the loop limit below.
QTreeWidget* newPersonList(QWidget* parent, const char* name)
{
    auto* l = new QTreeWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setHeaderLabels({ QStringLiteral("Os. číslo"), QStringLiteral("Příjmení"), QStringLiteral("Jméno"),
        QStringLiteral("Rodné číslo"), QStringLiteral("Rozdělení"), QStringLiteral("Platnost od"),
        QStringLiteral("Platnost do"), QStringLiteral("Dat. nást."), QStringLiteral("Dat. výst.") });
    const int widths[] = { 55, 85, 70, 70, 60, 70, 70, 70, 70 };
    for (int i = 0; i < 9; ++i)
        l->setColumnWidth(i, widths[i]);
    l->setRootIsDecorated(false);
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->setEditTriggers(QAbstractItemView::NoEditTriggers);
    l->setStyleSheet(
        QStringLiteral("QTreeView::item { border-right: 1px solid #d0d0d0; border-bottom: 1px solid #d0d0d0; }"));
    return l;
}

// With a default action the button takes its text, icon, tooltip and enabled state from the action
// and triggers it, so handlers are connected to the action alone.
QToolButton* buttonFor(QWidget* parent, QAction* a, Qt::ToolButtonStyle style = Qt::ToolButtonTextBesideIcon)
{
    auto* b = new QToolButton(parent);
    b->setDefaultAction(a);
    b->setToolButtonStyle(style);
    return b;
}

// A value bound into the select list of an insert-select: Firebird must be
// told its type, SQLite keeps a date's text only without a cast.
QString selectedParameter(const TADOConnection& c, const QString& name, const QString& type)
{
    // For the name cil and the type SMALLINT this gives ":cil" on SQLite and "CAST(:cil AS
    // SMALLINT)" on the other engine. The parameter name stays the same, so the caller binds its
    // values alike in both cases.
    if (c.Engine() == TDBEngine::SQLite)
        return QLatin1Char(':') + name;
    return QStringLiteral("CAST(:%1 AS %2)").arg(name, type);
}

} // namespace

// Blocks until the dialog closes. The form is then destroyed before Execute returns, and its
// destructor writes the settings, so _ccf has to stay valid until then. Closing with Cancel saves
// them too.
void TSpravaPresunuNaRozdelenichForm::Execute(QWidget* AOwner, TGConfigurationContainer* _ccf)
{
    std::unique_ptr<TSpravaPresunuNaRozdelenichForm> form(new TSpravaPresunuNaRozdelenichForm(AOwner, _ccf));
    DialogService().execDialog(form.get(), mrCancel, form->windowTitle());
}

// Works in a fixed order: widgets, settings, types, divisions and persons, and last the signal
// connections. Connecting at the end means that setting dates, ticks and keys during the set-up
// does not start a query for each change.
TSpravaPresunuNaRozdelenichForm::TSpravaPresunuNaRozdelenichForm(QWidget* AOwner, TGConfigurationContainer* _ccf)
    : TAbstractForm(AOwner)
    , ccf(_ccf)
{
    TWaitCursor hourglass;
    setObjectName(QStringLiteral("SpravaPresunuNaRozdelenichForm"));
    setWindowTitle(QStringLiteral("Správa přesunů na rozděleních"));
    HelpContext = 1270;
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);

    // Takes the picture from the image list when the list is long enough, else a standard icon of
    // the style. Index 16 needs at least 17 images. The index is also kept as a property of the
    // action.
    auto image = [this](QAction* a, int index, QStyle::StandardPixmap fallback) {
        a->setProperty("ImageIndex", index);
        a->setIcon(ImageList.Count() > index ? ImageList.Images.at(index) : style()->standardIcon(fallback));
    };
    // Adding the action to the form itself makes its shortcut work anywhere in the window,
    // whichever control has the focus.
    auto action = [this](const char* name, const QString& caption, const QString& hint) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        if (!hint.isEmpty())
            a->setToolTip(hint);
        addAction(a);
        return a;
    };
    A_Zavrit = action("A_Zavrit", QStringLiteral("Zavřít"), {});
    // Escape therefore closes the form through the same handler as the button, with mrCancel as
    // the result.
    A_Zavrit->setShortcut(QKeySequence(Qt::Key_Escape));
    image(A_Zavrit, 16, QStyle::SP_DialogCloseButton);
    A_Src_Rozdeleni_VybratVse
        = action("A_Src_Rozdeleni_VybratVse", QStringLiteral("Vybrat vše"), QStringLiteral("Vybrat všechna rozdělení"));
    image(A_Src_Rozdeleni_VybratVse, 50, QStyle::SP_DialogApplyButton);
    A_Src_VybratVse
        = action("A_Src_VybratVse", QStringLiteral("Vybrat vše"), QStringLiteral("Označit k výběru všechny položky"));
    image(A_Src_VybratVse, 50, QStyle::SP_DialogApplyButton);
    A_Src_PP_ZrusitVse = action(
        "A_Src_PP_ZrusitVse", QStringLiteral("Zrušit výběr"), QStringLiteral("Zrušit označení vybraných položek"));
    image(A_Src_PP_ZrusitVse, 51, QStyle::SP_DialogCancelButton);
    A_Src_PP_InvertovatVyber = action("A_Src_PP_InvertovatVyber", QStringLiteral("Invertovat"),
        QStringLiteral("Invertovat výběr označených položek"));
    image(A_Src_PP_InvertovatVyber, 52, QStyle::SP_BrowserReload);
    A_SpusteniPrevodu = action("A_SpusteniPrevodu", QStringLiteral("Spustit převod..."), {});
    image(A_SpusteniPrevodu, 49, QStyle::SP_MediaPlay);

    // ---- source band
    auto* srcBand = new QHBoxLayout;
    auto* srcLeft = new QVBoxLayout;
    srcLeft->addWidget(heading(this, QStringLiteral("Původní rozdělení")));
    DBLCB_Src_TypRozdeleni = new TDBLookupComboBox(this);
    DBLCB_Src_TypRozdeleni->setObjectName(QStringLiteral("DBLCB_Src_TypRozdeleni"));
    srcLeft->addWidget(DBLCB_Src_TypRozdeleni);
    // Extended selection lets the user gather persons from several source divisions into one list.
    LV_Src_Rozdeleni = newDivisionList(this, "LV_Src_Rozdeleni", QAbstractItemView::ExtendedSelection);
    srcLeft->addWidget(LV_Src_Rozdeleni, 1);
    srcLeft->addWidget(buttonFor(this, A_Src_Rozdeleni_VybratVse));
    srcBand->addLayout(srcLeft);

    auto* srcRight = new QVBoxLayout;
    srcRight->addWidget(new QLabel(QStringLiteral("Pracovní poměry"), this));
    auto* srcFilters = new QGridLayout;
    CB_Src_PP_KDatu = newCheck(this, "CB_Src_PP_KDatu", QStringLiteral("k datu"));
    DTP_Src_PP_Datum = newPicker(this, "DTP_Src_PP_Datum");
    CB_Src_PP_NeukoncenaPrirazeni
        = newCheck(this, "CB_Src_PP_NeukoncenaPrirazeni", QStringLiteral("Jen neukončená přiřazení"));
    CB_Src_PP_NeukoncenePP = newCheck(this, "CB_Src_PP_NeukoncenePP", QStringLiteral("Jen neukončené pracovní poměry"));
    srcFilters->addWidget(CB_Src_PP_KDatu, 0, 0);
    srcFilters->addWidget(DTP_Src_PP_Datum, 0, 1);
    srcFilters->addWidget(CB_Src_PP_NeukoncenaPrirazeni, 0, 2);
    srcFilters->addWidget(CB_Src_PP_NeukoncenePP, 0, 3);
    srcFilters->setColumnStretch(4, 1);
    srcRight->addLayout(srcFilters);
    // Rows for the transfer are chosen here by their tick boxes; the highlighted row has no part
    // in it.
    LV_Src_PracPomery = newPersonList(this, "LV_Src_PracPomery");
    srcRight->addWidget(LV_Src_PracPomery, 1);
    auto* srcButtons = new QHBoxLayout;
    for (QAction* a : { A_Src_VybratVse, A_Src_PP_ZrusitVse, A_Src_PP_InvertovatVyber })
        srcButtons->addWidget(buttonFor(this, a));
    srcButtons->addWidget(new QLabel(QStringLiteral("(Převod prováděn pouze pro vybrané pracovní poměry)"), this));
    srcButtons->addStretch(1);
    srcButtons->addWidget(new QLabel(QStringLiteral("Počet:"), this));
    L_Src_Pocet = new QLabel(QStringLiteral("0"), this);
    L_Src_Pocet->setObjectName(QStringLiteral("L_Src_Pocet"));
    srcButtons->addWidget(L_Src_Pocet);
    srcButtons->addWidget(new QLabel(QStringLiteral("Vybráno:"), this));
    L_Src_Pocet_Vybrano = new QLabel(QStringLiteral("0"), this);
    L_Src_Pocet_Vybrano->setObjectName(QStringLiteral("L_Src_Pocet_Vybrano"));
    srcButtons->addWidget(L_Src_Pocet_Vybrano);
    srcRight->addLayout(srcButtons);
    srcBand->addLayout(srcRight, 1);

    // ---- options band
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFixedHeight(3);
    auto* options = new QHBoxLayout;
    // One group for each of the three questions: what happens to the old membership, when the new
    // one starts, and which division it goes to. The ids repeat the numbers returned by
    // puvodniPrideleni, novePrideleni and pridelitPod.
    auto* groupPuvodni = new QButtonGroup(this);
    auto* groupNove = new QButtonGroup(this);
    auto* groupPod = new QButtonGroup(this);
    {
        auto* g = new QGridLayout;
        g->addWidget(heading(this, QStringLiteral("Původní přidělení")), 0, 0, 1, 2);
        RB_PuvodniPrideleni_PonechatBezeZmeny = newRadio(
            this, groupPuvodni, 0, "RB_PuvodniPrideleni_PonechatBezeZmeny", QStringLiteral("Ponechat beze změny"));
        RB_PuvodniPrideleni_UkoncitKDatu
            = newRadio(this, groupPuvodni, 1, "RB_PuvodniPrideleni_UkoncitKDatu", QStringLiteral("Ukončit k datu"));
        RB_PuvodniPrideleni_Smazat
            = newRadio(this, groupPuvodni, 2, "RB_PuvodniPrideleni_Smazat", QStringLiteral("Smazat"));
        // This date is used when the option to end the old membership is chosen; with the other
        // two options the transfer leaves it out.
        DTP_PuvodniPrideleni_DatumUkonceni = newPicker(this, "DTP_PuvodniPrideleni_DatumUkonceni");
        g->addWidget(RB_PuvodniPrideleni_PonechatBezeZmeny, 1, 0, 1, 2);
        g->addWidget(RB_PuvodniPrideleni_UkoncitKDatu, 2, 0);
        g->addWidget(DTP_PuvodniPrideleni_DatumUkonceni, 2, 1);
        g->addWidget(RB_PuvodniPrideleni_Smazat, 3, 0, 1, 2);
        options->addLayout(g);
    }
    {
        auto* g = new QGridLayout;
        g->addWidget(heading(this, QStringLiteral("Nové přidělení")), 0, 0, 1, 2);
        RB_NovePrideleni_KDatuPuvodniho = newRadio(this, groupNove, 0, "RB_NovePrideleni_KDatuPuvodniho",
            QStringLiteral("Provést k datu původního přidělení"));
        RB_NovePrideleni_ProvestKDatu
            = newRadio(this, groupNove, 1, "RB_NovePrideleni_ProvestKDatu", QStringLiteral("Provést k datu"));
        // Counts as the start of the new memberships when the second option is chosen; the first
        // one takes the start from the old membership.
        DTP_NovePrideleni_KDatu = newPicker(this, "DTP_NovePrideleni_KDatu");
        g->addWidget(RB_NovePrideleni_KDatuPuvodniho, 1, 0, 1, 2);
        g->addWidget(RB_NovePrideleni_ProvestKDatu, 2, 0);
        g->addWidget(DTP_NovePrideleni_KDatu, 2, 1);
        g->setRowStretch(3, 1);
        options->addLayout(g);
    }
    {
        auto* g = new QVBoxLayout;
        g->addWidget(heading(this, QStringLiteral("Převod přidělení")));
        RB_NovePrideleni_PridelitPodVybraneRozdeleni = newRadio(this, groupPod, 0,
            "RB_NovePrideleni_PridelitPodVybraneRozdeleni", QStringLiteral("Přidělit pod vybrané cílové rozdělení"));
        RB_NovePrideleni_PridelitPodStejneOznaceneRozdeleni
            = newRadio(this, groupPod, 1, "RB_NovePrideleni_PridelitPodStejneOznaceneRozdeleni",
                QStringLiteral("Přidělit pod stejně označené rozdělení"));
        g->addWidget(RB_NovePrideleni_PridelitPodVybraneRozdeleni);
        g->addWidget(RB_NovePrideleni_PridelitPodStejneOznaceneRozdeleni);
        g->addWidget(new QLabel(QStringLiteral("(bude vytvořeno, pokud neexistuje)"), this));
        g->addStretch(1);
        options->addLayout(g);
    }
    options->addStretch(1);
    options->addWidget(buttonFor(this, A_SpusteniPrevodu, Qt::ToolButtonTextUnderIcon));
    options->addWidget(buttonFor(this, A_Zavrit, Qt::ToolButtonTextUnderIcon));

    // ---- target band
    auto* dstBand = new QHBoxLayout;
    auto* dstLeft = new QVBoxLayout;
    dstLeft->addWidget(heading(this, QStringLiteral("Cílové rozdělení")));
    DBLCB_Dst_TypRozdeleni = new TDBLookupComboBox(this);
    DBLCB_Dst_TypRozdeleni->setObjectName(QStringLiteral("DBLCB_Dst_TypRozdeleni"));
    dstLeft->addWidget(DBLCB_Dst_TypRozdeleni);
    // Single selection, because the transfer puts the chosen rows under one target division.
    LV_Dst_Rozdeleni = newDivisionList(this, "LV_Dst_Rozdeleni", QAbstractItemView::SingleSelection);
    dstLeft->addWidget(LV_Dst_Rozdeleni, 1);
    dstBand->addLayout(dstLeft);
    auto* dstRight = new QVBoxLayout;
    dstRight->addWidget(new QLabel(QStringLiteral("Pracovní poměry"), this));
    auto* dstFilters = new QGridLayout;
    CB_Dst_PP_KDatu = newCheck(this, "CB_Dst_PP_KDatu", QStringLiteral("k datu"));
    DTP_Dst_PP_Datum = newPicker(this, "DTP_Dst_PP_Datum");
    CB_Dst_PP_NeukoncenaPrirazeni
        = newCheck(this, "CB_Dst_PP_NeukoncenaPrirazeni", QStringLiteral("Jen neukončená přiřazení"));
    CB_Dst_PP_NeukoncenePP = newCheck(this, "CB_Dst_PP_NeukoncenePP", QStringLiteral("Jen neukončené pracovní poměry"));
    dstFilters->addWidget(CB_Dst_PP_KDatu, 0, 0);
    dstFilters->addWidget(DTP_Dst_PP_Datum, 0, 1);
    dstFilters->addWidget(CB_Dst_PP_NeukoncenaPrirazeni, 0, 2);
    dstFilters->addWidget(CB_Dst_PP_NeukoncenePP, 0, 3);
    dstFilters->setColumnStretch(4, 1);
    dstRight->addLayout(dstFilters);
    LV_Dst_PracPomery = newPersonList(this, "LV_Dst_PracPomery");
    LV_Dst_PracPomery->setSelectionMode(QAbstractItemView::SingleSelection);
    dstRight->addWidget(LV_Dst_PracPomery, 1);
    auto* dstCount = new QHBoxLayout;
    dstCount->addStretch(1);
    dstCount->addWidget(new QLabel(QStringLiteral("Počet:"), this));
    L_Dst_Pocet = new QLabel(QStringLiteral("0"), this);
    L_Dst_Pocet->setObjectName(QStringLiteral("L_Dst_Pocet"));
    dstCount->addWidget(L_Dst_Pocet);
    dstRight->addLayout(dstCount);
    dstBand->addLayout(dstRight, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(srcBand, 1);
    layout->addWidget(rule);
    layout->addLayout(options);
    layout->addLayout(dstBand, 1);
    setFixedSize(869, 562);
    CenterWindow(this);

    // ---- A: settings, then both sides
    loadSettings();
    TADOConnection* c = connection();
    // Prepares the list of types for one side. The query and its data source are members of the
    // form, since the box goes on reading from them after this lambda ends. Without a connection
    // the query stays closed; chooseType then leaves the box alone, the type is empty and both
    // lists of that side stay empty.
    auto openTypes = [c](std::unique_ptr<TADOQuery>& q, std::unique_ptr<TDataSource>& source, TDBLookupComboBox* box) {
        q = std::make_unique<TADOQuery>();
        q->setConnection(c);
        q->SQL().setText(QStringLiteral("SELECT kod, popis FROM TypRozdeleni ORDER BY kod"));
        source = std::make_unique<TDataSource>(q.get());
        box->setKeyField(QStringLiteral("kod"));
        box->setListField(QStringLiteral("kod;popis"));
        box->setDropDownRows(15);
        box->setListSource(source.get());
        if (c)
            q->Open();
    };
    openTypes(m_srcTypes, m_srcTypesSource, DBLCB_Src_TypRozdeleni);
    // The order counts: fillSourceDivisions reads the type from the box, and the persons it loads
    // next depend on the selected divisions and on the filters already set by loadSettings.
    chooseType(DBLCB_Src_TypRozdeleni, *m_srcTypes, m_srcTypeSetting);
    fillSourceDivisions();
    openTypes(m_dstTypes, m_dstTypesSource, DBLCB_Dst_TypRozdeleni);
    chooseType(DBLCB_Dst_TypRozdeleni, *m_dstTypes, m_dstTypeSetting);
    fillTargetDivisions();

    // ---- control events
    connect(A_Zavrit, &QAction::triggered, this, [this] { done(mrCancel); });
    connect(A_Src_Rozdeleni_VybratVse, &QAction::triggered, this, [this] {
        {
            // The list's own signal is held back so that the persons are read once, by the direct
            // call below, and also when everything was selected already.
            const QSignalBlocker quiet(LV_Src_Rozdeleni);
            LV_Src_Rozdeleni->selectAll();
        }
        fillSourcePersons();
    });
    // The argument chooses the mode of setTicks: 0 ticks, 1 clears, 2 inverts.
    connect(A_Src_VybratVse, &QAction::triggered, this, [this] { setTicks(0); });
    connect(A_Src_PP_ZrusitVse, &QAction::triggered, this, [this] { setTicks(1); });
    connect(A_Src_PP_InvertovatVyber, &QAction::triggered, this, [this] { setTicks(2); });
    connect(A_SpusteniPrevodu, &QAction::triggered, this, [this] {
        // Qt does not support exceptions leaving a slot into its event loop, so an error is shown
        // here and goes no further.
        try {
            A_SpusteniPrevoduExecute();
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
        }
    });
    // A change of type reloads the divisions without a code to keep, so the first division of the
    // new type is selected.
    connect(DBLCB_Src_TypRozdeleni, &TDBLookupControl::Click, this, [this] { fillSourceDivisions(); });
    connect(DBLCB_Dst_TypRozdeleni, &TDBLookupControl::Click, this, [this] { fillTargetDivisions(); });
    // Skipped while a fill is running: fillDivisions sets a selection itself, and its callers load
    // the persons afterwards.
    connect(LV_Src_Rozdeleni, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_filling)
            fillSourcePersons();
    });
    connect(LV_Dst_Rozdeleni, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_filling)
            fillTargetPersons();
    });
    // clicked reports what the user does and not calls of setChecked, so changing a box from code
    // does not reload the list.
    for (QCheckBox* b : { CB_Src_PP_KDatu, CB_Src_PP_NeukoncenaPrirazeni, CB_Src_PP_NeukoncenePP })
        connect(b, &QCheckBox::clicked, this, [this] { fillSourcePersons(); });
    for (QCheckBox* b : { CB_Dst_PP_KDatu, CB_Dst_PP_NeukoncenaPrirazeni, CB_Dst_PP_NeukoncenePP })
        connect(b, &QCheckBox::clicked, this, [this] { fillTargetPersons(); });
    // The date has an effect on the query when its box is ticked; otherwise a reload would return
    // the same rows and put back ticks the user had removed.
    connect(DTP_Src_PP_Datum, &TDateTimePicker::dateChanged, this, [this] {
        if (CB_Src_PP_KDatu->isChecked())
            fillSourcePersons();
    });
    connect(DTP_Dst_PP_Datum, &TDateTimePicker::dateChanged, this, [this] {
        if (CB_Dst_PP_KDatu->isChecked())
            fillTargetPersons();
    });
    // Follows a tick changed by mouse or keyboard. While rows are being built the count would be
    // worked out again for each of them, hence the flag.
    connect(LV_Src_PracPomery, &QTreeWidget::itemChanged, this, [this] {
        if (!m_filling)
            updateCheckedCount();
    });
    // A second count for the same click does no harm, as updateCheckedCount starts from zero each
    // time.
    connect(LV_Src_PracPomery, &QTreeWidget::itemClicked, this, [this] { updateCheckedCount(); });
}

// Settings are taken from the widgets first, while the boxes still have their lists. The boxes are
// then detached, because the data sources are members and are destroyed before the child widgets,
// which the QWidget base deletes later; the boxes would otherwise point to destroyed sources.
TSpravaPresunuNaRozdelenichForm::~TSpravaPresunuNaRozdelenichForm()
{
    saveSettings();
    DBLCB_Src_TypRozdeleni->setListSource(nullptr);
    DBLCB_Dst_TypRozdeleni->setListSource(nullptr);
}

// Returns null when there is no data module, no connection object or no open connection. It is
// asked again before each piece of work instead of being stored, so callers have to test the
// result every time. The data module remains the owner.
TADOConnection* TSpravaPresunuNaRozdelenichForm::connection() const
{
    TAbstractDataModule* m = MainDataModule();
    return m && m->Connection && m->Connection->Connected() ? m->Connection.get() : nullptr;
}

// An empty text means that no type is chosen, and the fill methods then leave their lists empty.
// The text is turned into a number where it is bound to SQL.
QString TSpravaPresunuNaRozdelenichForm::srcType() const
{
    const QVariant v = DBLCB_Src_TypRozdeleni->KeyValue();
    return v.isNull() ? QString() : v.toString().trimmed();
}

QString TSpravaPresunuNaRozdelenichForm::dstType() const
{
    const QVariant v = DBLCB_Dst_TypRozdeleni->KeyValue();
    return v.isNull() ? QString() : v.toString().trimmed();
}

// 0 keeps the old membership, 1 ends it on the given day, 2 deletes it. The same numbers are
// stored in the settings and tested in runTransfer and checkRights, so they must not be
// renumbered.
int TSpravaPresunuNaRozdelenichForm::puvodniPrideleni() const
{
    return RB_PuvodniPrideleni_Smazat->isChecked() ? 2 : RB_PuvodniPrideleni_UkoncitKDatu->isChecked() ? 1 : 0;
}

// 0 takes the start day of the old membership, 1 the date from the picker. The number is stored in
// the settings.
int TSpravaPresunuNaRozdelenichForm::novePrideleni() const
{
    return RB_NovePrideleni_ProvestKDatu->isChecked() ? 1 : 0;
}

// 0 means the division selected in the target list, 1 the division of the target type with the
// same code as the source row. The number is stored in the settings.
int TSpravaPresunuNaRozdelenichForm::pridelitPod() const
{
    return RB_NovePrideleni_PridelitPodStejneOznaceneRozdeleni->isChecked() ? 1 : 0;
}

// Selects the remembered type, or the first one when nothing is remembered or the type has gone.
// With types 1, 2 and 5, a wanted "5" selects 5, while "4" or an empty text selects 1. An empty
// table leaves the box as it was.
void TSpravaPresunuNaRozdelenichForm::chooseType(TDBLookupComboBox* box, TADOQuery& types, const QString& wanted)
{
    if (!types.Active())
        return;
    QVariant chosen, first;
    for (types.First(); !types.Eof(); types.Next()) {
        // The text is compared without surrounding spaces, but the box gets the field's own value,
        // so the key keeps the type it has in the query.
        const QVariant kod = types.FieldByName(QStringLiteral("kod")).Value();
        if (first.isNull())
            first = kod;
        if (!wanted.isEmpty() && chosen.isNull() && kod.toString().trimmed() == wanted)
            chosen = kod;
    }
    if (chosen.isNull())
        chosen = first;
    if (!chosen.isNull())
        box->setKeyValue(chosen);
}

// ---------------------------------------------------------------- B

void TSpravaPresunuNaRozdelenichForm::fillDivisions(QTreeWidget* list, const QString& type, const QString& keepCode)
{
    // Reloads one division list and leaves one row selected if there is one. The persons are not
    // touched here; the two callers load them afterwards, when the selection is final.
    TWaitCursor hourglass;
    {
        // Clearing and selecting would otherwise report selection changes half-way through, each
        // of them starting a query for persons.
        const QSignalBlocker quiet(list);
        m_filling = true;
        list->clear();
        TADOConnection* c = connection();
        if (c && !type.isEmpty()) {
            TADOQuery q;
            q.setConnection(c);
            q.SQL().setText(list == LV_Dst_Rozdeleni
                    ? QStringLiteral(
                        "SELECT kod, popis, kodTypuRozdeleni FROM Rozdeleni WHERE (kodTypuRozdeleni = :kod) "
                        "ORDER BY kod")
                    : QStringLiteral("SELECT kod, popis FROM Rozdeleni WHERE (kodTypuRozdeleni = :kod) ORDER BY kod"));
            q.Parameters().ParamByName(QStringLiteral("kod")).Value = type.toInt();
            q.Open();
            // An item created with the list as its parent is appended to it and owned by it;
            // clear() deletes it at the next fill.
            for (q.First(); !q.Eof(); q.Next())
                new QTreeWidgetItem(list,
                    { q.FieldByName(QStringLiteral("kod")).AsString(),
                        q.FieldByName(QStringLiteral("popis")).AsString() });
            q.Close();
        }
        // Looks for the code to keep by its exact text and falls back to the first row. If "B2" is
        // to be kept and the list holds A1 and C3, A1 is selected. An empty list leaves nothing
        // selected, and the persons then come out empty too.
        QTreeWidgetItem* selected = nullptr;
        if (!keepCode.isEmpty())
            for (int i = 0; i < list->topLevelItemCount() && !selected; ++i)
                if (list->topLevelItem(i)->text(0) == keepCode)
                    selected = list->topLevelItem(i);
        if (!selected)
            selected = list->topLevelItem(0);
        if (selected) {
            list->setCurrentItem(selected);
            selected->setSelected(true);
        }
        m_filling = false;
    }
}

void TSpravaPresunuNaRozdelenichForm::fillSourceDivisions(const QString& keepCode)
{
    // Divisions first: fillSourcePersons reads the selection that fillDivisions has just made.
    fillDivisions(LV_Src_Rozdeleni, srcType(), keepCode);
    fillSourcePersons();
}

void TSpravaPresunuNaRozdelenichForm::fillTargetDivisions(const QString& keepCode)
{
    // runTransfer passes a code here so that the division last written to is selected again after
    // the reload.
    fillDivisions(LV_Dst_Rozdeleni, dstType(), keepCode);
    fillTargetPersons();
}

// ---------------------------------------------------------------- C, D

void TSpravaPresunuNaRozdelenichForm::fillPersons(QTreeWidget* list, const QString& type, const QStringList& divisions,
    bool onDay, const QDate& day, bool openMemberships, bool openRelations, bool checkable)
{
    // Reloads a person list from the memberships of the given divisions. Conditions are added to
    // the SQL text as the filters ask, and the values go in as parameters. Without a connection, a
    // type or a division the list is just emptied; this also avoids an empty "IN ()", which is not
    // valid in standard SQL.
    TWaitCursor hourglass;
    const QSignalBlocker quiet(list);
    m_filling = true;
    list->clear();
    TADOConnection* c = connection();
    if (c && !type.isEmpty() && !divisions.isEmpty()) {
        // One parameter for each division: three divisions give ":r0, :r1, :r2". The loop that
        // binds the values has to build the same names.
        QStringList marks;
        for (qsizetype i = 0; i < divisions.size(); ++i)
            marks << QStringLiteral(":r%1").arg(i);
        // The inner joins tie a membership to its employment by three columns together, and that
        // to the person. A membership with no matching employment or person does not appear in the
        // list and so cannot be transferred.
        QString sql
            = QStringLiteral(
                  "SELECT o.RC, o.jmeno, o.prijmeni, ro.kodTypuRozdeleni, ro.rozdeleni, ro.platnostOd, ro.platnostDo, "
                  "pp.osobniCislo, pp.datumNastupu, pp.datumUkonceni "
                  "FROM RozdeleniOsob ro "
                  "JOIN PracovniPomer pp ON pp.RC = ro.RC AND pp.osobniCislo = ro.osobniCislo AND pp.datumNastupu = "
                  "ro.datumNastupu "
                  "JOIN Osoba o ON o.RC = pp.RC "
                  "WHERE ro.kodTypuRozdeleni = :typ AND ro.rozdeleni IN (")
            + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
        // Whole days: a start stored with a time of day still counts for its day.
        if (onDay)
            sql += QStringLiteral(
                " AND ro.platnostOd < :dalsiDen AND (ro.platnostDo >= :den OR ro.platnostDo IS NULL)");
        // A NULL end date marks a membership that is still running.
        if (openMemberships)
            sql += QStringLiteral(" AND ro.platnostDo IS NULL");
        // Tests the end of the employment, which is separate from the end of the membership; both
        // filters may apply together.
        if (openRelations)
            sql += QStringLiteral(" AND pp.datumUkonceni IS NULL");
        sql += QStringLiteral(" ORDER BY o.prijmeni, o.jmeno, pp.osobniCislo");
        TADOQuery q;
        q.setConnection(c);
        q.SQL().setText(sql);
        q.Parameters().ParamByName(QStringLiteral("typ")).Value = type.toInt();
        for (qsizetype i = 0; i < divisions.size(); ++i)
            q.Parameters().ParamByName(QStringLiteral("r%1").arg(i)).Value = divisions[i];
        // These two parameters exist in the text only with the day filter, so they are bound under
        // the same condition. For 10 May they are 11 May and 10 May: a membership starting on 10
        // May at 14:30 is listed, and so is one whose last day is 10 May.
        if (onDay) {
            q.Parameters().ParamByName(QStringLiteral("dalsiDen")).Value = day.addDays(1);
            q.Parameters().ParamByName(QStringLiteral("den")).Value = day;
        }
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            auto f = [&q](const char* name) -> TField& { return q.FieldByName(QString::fromLatin1(name)); };
            auto* row = new QTreeWidgetItem(list,
                { f("osobniCislo").AsString(), f("prijmeni").AsString(), f("jmeno").AsString(), f("RC").AsString(),
                    f("rozdeleni").AsString(), shownDate(f("platnostOd")), shownDate(f("platnostDo")),
                    shownDate(f("datumNastupu")), shownDate(f("datumUkonceni")) });
            // Keeps the untouched database values beside the shown texts. The dates are formatted
            // for display, and the transfer has to find the old record by its exact start, so it
            // cannot use the cells. The order is the one clenOf expects.
            row->setData(0, KeyRole,
                QVariantList { f("RC").AsString(), f("osobniCislo").AsString(), f("datumNastupu").Value(),
                    f("rozdeleni").AsString(), f("platnostOd").Value() });
            // Source rows start ticked, so after a reload the whole list is chosen again and
            // earlier unticking is lost. Target rows get no check state and therefore show no box.
            if (checkable) {
                row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
                row->setCheckState(0, Qt::Checked);
            }
        }
        q.Close();
    }
    m_filling = false;
}

void TSpravaPresunuNaRozdelenichForm::fillSourcePersons()
{
    // Gathers the codes of the selected divisions in list order. With none selected, the person
    // list is emptied.
    QStringList divisions;
    for (int i = 0; i < LV_Src_Rozdeleni->topLevelItemCount(); ++i)
        if (LV_Src_Rozdeleni->topLevelItem(i)->isSelected())
            divisions << LV_Src_Rozdeleni->topLevelItem(i)->text(0);
    fillPersons(LV_Src_PracPomery, srcType(), divisions, CB_Src_PP_KDatu->isChecked(), DTP_Src_PP_Datum->date(),
        CB_Src_PP_NeukoncenaPrirazeni->isChecked(), CB_Src_PP_NeukoncenePP->isChecked(), true);
    // Has to be called here, because the list's signals were blocked during the fill and no
    // itemChanged arrived.
    updateCheckedCount();
    L_Src_Pocet->setText(QString::number(LV_Src_PracPomery->topLevelItemCount()));
}

void TSpravaPresunuNaRozdelenichForm::fillTargetPersons()
{
    QStringList divisions;
    // value(0) gives a null pointer for an empty selection, so with no target division the list of
    // codes stays empty.
    if (QTreeWidgetItem* selected = LV_Dst_Rozdeleni->selectedItems().value(0))
        divisions << selected->text(0);
    // The target's "k datu" restricts as the source's does: a user who ticks
    // it expects the filter.
    fillPersons(LV_Dst_PracPomery, dstType(), divisions, CB_Dst_PP_KDatu->isChecked(), DTP_Dst_PP_Datum->date(),
        CB_Dst_PP_NeukoncenaPrirazeni->isChecked(), CB_Dst_PP_NeukoncenePP->isChecked(), false);
    L_Dst_Pocet->setText(QString::number(LV_Dst_PracPomery->topLevelItemCount()));
}

// ---------------------------------------------------------------- E

void TSpravaPresunuNaRozdelenichForm::updateCheckedCount()
{
    // Counts from the rows themselves instead of keeping a running total, so it may be called at
    // any moment and as often as needed.
    int ticked = 0;
    for (int i = 0; i < LV_Src_PracPomery->topLevelItemCount(); ++i)
        if (LV_Src_PracPomery->topLevelItem(i)->checkState(0) == Qt::Checked)
            ++ticked;
    L_Src_Pocet_Vybrano->setText(QString::number(ticked));
}

// Mode 0 ticks the rows, 2 turns each tick round, and 1 meets neither condition below and so
// clears them. With three of ten rows ticked, mode 2 leaves seven.
void TSpravaPresunuNaRozdelenichForm::setTicks(int how)
{
    {
        // Without this, each changed row would start a count of the whole list. In return, the
        // repaint and the single count have to be asked for after the loop.
        const QSignalBlocker quiet(LV_Src_PracPomery);
        for (int i = 0; i < LV_Src_PracPomery->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = LV_Src_PracPomery->topLevelItem(i);
            const bool tick = how == 0 || (how == 2 && row->checkState(0) != Qt::Checked);
            row->setCheckState(0, tick ? Qt::Checked : Qt::Unchecked);
        }
    }
    LV_Src_PracPomery->viewport()->update();
    updateCheckedCount();
}

// Turns the stored key back into a record. The five positions must match the list written by
// fillPersons. A null row or a shorter list gives a default record instead of reading past the
// end.
TPresunClen TSpravaPresunuNaRozdelenichForm::clenOf(const QTreeWidgetItem* row)
{
    const QVariantList v = row ? row->data(0, KeyRole).toList() : QVariantList();
    if (v.size() < 5)
        return {};
    return { v[0].toString(), v[1].toString(), v[2], v[3].toString(), v[4] };
}

// ---------------------------------------------------------------- F

void TSpravaPresunuNaRozdelenichForm::A_SpusteniPrevoduExecute()
{
    // Nothing is checked or written until the user confirms the question.
    if (QuestMsg(QStringLiteral("Provést převod na základě zvolených parametrů ?"), true))
        runTransfer();
}

// Asks for the rights that the chosen options need: insert on memberships in each case, insert on
// divisions when they may be created, edit when old memberships are ended, delete when they are
// removed. The first right found missing is reported, and false stops the transfer before a write.
bool TSpravaPresunuNaRozdelenichForm::checkRights()
{
    TAbstractDataModule* m = MainDataModule();
    const TSecurity* sec = m ? m->security.get() : nullptr;
    if (!sec)
        return true;
    // The message shows the table's title from the database structure, or its plain name when no
    // structure is loaded.
    auto title = [m](const QString& table) { return m->structure ? m->structure->getTableTitle(table) : table; };
    QString refusal;
    const QString memberships = QStringLiteral("RozdeleniOsob");
    const QString divisions = QStringLiteral("Rozdeleni");
    if (!sec->getRightTableInsert(memberships))
        refusal = QStringLiteral("Na vkládání nových záznamů do tabulky: \"%1\" nemáte právo!").arg(title(memberships));
    else if (pridelitPod() == 1 && !sec->getRightTableInsert(divisions))
        refusal = QStringLiteral("Na vkládání nových záznamů do tabulky: \"%1\" nemáte právo!").arg(title(divisions));
    else if (puvodniPrideleni() == 1 && !sec->getRightTableEdit(memberships))
        refusal = QStringLiteral("Na editaci záznamů v tabulce: \"%1\" nemáte právo!").arg(title(memberships));
    else if (puvodniPrideleni() == 2 && !sec->getRightTableDelete(memberships))
        refusal = QStringLiteral("Na rušení záznamů v tabulce: \"%1\" nemáte právo!").arg(title(memberships));
    if (refusal.isEmpty())
        return true;
    ErrorMsg(refusal);
    return false;
}

// Transfers the ticked rows one after another. A row whose SQL fails is rolled back and noted in
// errors, and the loop goes on with the next. An exception outside the row's own handlers, such as
// a lost connection or no target division, ends the run; rows committed before it stay
// transferred.
void TSpravaPresunuNaRozdelenichForm::runTransfer()
{
    // The window writes the tables itself, so it grants no more than the
    // lists over them would.
    if (!checkRights())
        return;
    TWaitCursor hourglass;
    QStringList errors;
    // The keys are copied out of the tree before the work starts, so the loop does not depend on
    // the source items.
    QList<TPresunClen> rows;
    for (int i = 0; i < LV_Src_PracPomery->topLevelItemCount(); ++i)
        if (LV_Src_PracPomery->topLevelItem(i)->checkState(0) == Qt::Checked)
            rows << clenOf(LV_Src_PracPomery->topLevelItem(i));
    std::unique_ptr<TProgressObject> progress(
        TProgressObject::CreateProgressBar(QStringLiteral("Převod"), false, true, false));
    progress->SetMaxValue(int(rows.size()));
    progress->SetBarPosition(0);
    progress->Show();
    // An optional hook: it gets -1 here, before the first row, and then the index of the row about
    // to be processed.
    if (onTransferStep)
        onTransferStep(*progress, -1);

    const bool hadRows = LV_Src_PracPomery->topLevelItemCount() > 0;
    // The options are read once, so the rows of one run are handled under the same type, dates and
    // choices.
    const QString sourceType = srcType();
    const QString targetType = dstType();
    const int endOption = puvodniPrideleni();
    const int startOption = novePrideleni();
    const int targetOption = pridelitPod();
    const QDate endDay = DTP_PuvodniPrideleni_DatumUkonceni->date();
    const QDate givenStart = DTP_NovePrideleni_KDatu->date();
    // Remembers the target code of the row handled last, for the selection after the reload. It
    // stays empty when no row was ticked.
    QString usedCode;

    TADOConnection* c = connection();
    bool inTransaction = false;
    try {
        if (!c)
            throw Exception(QStringLiteral("Není připojena databáze!"));
        for (int i = 0; i < rows.size(); ++i) {
            const TPresunClen& row = rows[i];
            progress->Step(1);
            if (onTransferStep)
                onTransferStep(*progress, i);
            // A start taken over from the old membership loses its time of day: 1 March 2020 08:00
            // becomes 1 March 2020. The old record is still looked up by its full value further
            // down.
            const QDate start = startOption == 0 ? dayOf(row.platnostOd) : givenStart;
            QString targetCode;
            bool targetMissing = false;
            if (targetOption == 0) {
                QTreeWidgetItem* selected = LV_Dst_Rozdeleni->selectedItems().value(0);
                if (!selected)
                    throw Exception(QStringLiteral("Není vybráno žádné cílové rozdělení."));
                targetCode = selected->text(0);
            } else {
                // The target keeps the row's own code under the other type: a row in division A1
                // of type 2 goes to A1 of type 5 when type 5 is the target. ensureTargetDivision
                // creates that division if needed. It runs before the row's BeginTrans, so it is
                // not part of what the row's rollback undoes.
                if (LV_Src_Rozdeleni->topLevelItemCount() == 0)
                    throw Exception(QStringLiteral("Není vybráno žádné původní rozdělení."));
                targetCode = row.rozdeleni;
                targetMissing = !ensureTargetDivision(sourceType, targetType, errors, targetCode);
            }
            usedCode = targetCode;
            progress->SetDetailLabelCaption(
                QStringLiteral("O.č.: ") + row.osobniCislo + QStringLiteral("  Rozdělení: ") + targetCode);

            const QString rcLine = QStringLiteral("RČ: ") + row.RC + QStringLiteral(". Osobní číslo: ")
                + row.osobniCislo + QStringLiteral(". Datum nástupu: ") + shownDate(row.datumNastupu)
                + QStringLiteral(".");
            const QString sourceLine = QStringLiteral("Typ rozdělení: ") + sourceType + QStringLiteral(". Rozdělení: ")
                + row.rozdeleni + QStringLiteral(". Platnost od: ") + shownDate(row.platnostOd) + QStringLiteral(".");
            // Adds one block to the report: an empty line, a line of hyphens, the title, the
            // details and the message of the exception.
            auto addError = [&errors](const QString& title, const QStringList& details, const std::exception& e) {
                errors << QString() << Hyphens << title << details << ExceptionMessage(e);
            };
            // The flag is cleared first, so the outer handler will not roll back a second time. An
            // error from the rollback itself is swallowed, because the first error is the one to
            // report.
            auto rollback = [&] {
                if (!inTransaction)
                    return;
                inTransaction = false;
                try {
                    c->RollbackTrans();
                } catch (...) {
                }
            };

            const QString targetLine = QStringLiteral("Typ rozdělení: ") + targetType + QStringLiteral(". Rozdělení: ")
                + targetCode + QStringLiteral(". Platnost od: ") + FormatDateTime(DateFormat, EncodeDateTime(start))
                + QStringLiteral(".");
            // A membership never goes under a division that is not there.
            if (targetMissing) {
                // If creating the division failed, ensureTargetDivision has already added its own
                // block, so such a row leaves two: why the division is missing and which person
                // was left out.
                errors << QString() << Hyphens << QStringLiteral("Chyba při vkládání pracovního poměru.") << rcLine
                       << targetLine
                       << QStringLiteral("Rozdělení \"%1\" typu %2 neexistuje.").arg(targetCode, targetType);
                continue;
            }

            // The new membership and what becomes of the old one stand or
            // fall together; a failed insert leaves the old one as it was.
            c->BeginTrans();
            // Set after BeginTrans has succeeded. If that call throws, the flag is still false and
            // the outer handler does not roll back a transaction that never began.
            inTransaction = true;
            try {
                // The values are listed in the order in which the parameters appear in the text.
                // The new membership is open-ended: its platnostDo is NULL whatever the end of the
                // old one was.
                c->Execute(
                    QStringLiteral("INSERT INTO RozdeleniOsob (kodTypuRozdeleni, rozdeleni, RC, osobniCislo, "
                                   "datumNastupu, platnostOd, platnostDo) VALUES (:typ, :rozdeleni, :rc, :oc, :dn, "
                                   ":od, NULL)"),
                    { targetType.toInt(), targetCode, row.RC, row.osobniCislo, row.datumNastupu, start });
            } catch (const std::exception& e) {
                // Moving on to the next row here keeps the old membership out of the UPDATE and
                // DELETE below.
                rollback();
                addError(QStringLiteral("Chyba při vkládání pracovního poměru."), { rcLine, targetLine }, e);
                continue;
            }
            // These six columns together pick out the old membership. The start is compared with
            // the raw value from the list, including a time of day if it was stored with one.
            const QString key = QStringLiteral(" WHERE kodTypuRozdeleni = :typ AND rozdeleni = :rozdeleni AND RC = :rc "
                                               "AND osobniCislo = :oc AND datumNastupu = :dn AND platnostOd = :od");
            const QVariantList keyValues { sourceType.toInt(), row.rozdeleni, row.RC, row.osobniCislo, row.datumNastupu,
                row.platnostOd };
            // Option 0 meets neither branch and the old membership stays unchanged beside the new
            // one.
            if (endOption == 1) {
                try {
                    // The end day goes in front of the key values because :konec stands before the
                    // WHERE part in the text.
                    c->Execute(QStringLiteral("UPDATE RozdeleniOsob SET platnostDo = :konec") + key,
                        QVariantList { endDay } + keyValues);
                } catch (const std::exception& e) {
                    rollback();
                    addError(QStringLiteral("Chyba při ukončení pracovního poměru."),
                        { rcLine, sourceLine,
                            QStringLiteral("Datum ukončení: ") + FormatDateTime(DateFormat, EncodeDateTime(endDay))
                                + QStringLiteral(".") },
                        e);
                    continue;
                }
            } else if (endOption == 2) {
                try {
                    c->Execute(QStringLiteral("DELETE FROM RozdeleniOsob") + key, keyValues);
                } catch (const std::exception& e) {
                    rollback();
                    addError(QStringLiteral("Chyba při mazání pracovního poměru."), { rcLine, sourceLine }, e);
                    continue;
                }
            }
            // The insert and the change to the old membership take effect here together. When the
            // commit throws, the flag is still set, so rollback() does its work and the row is
            // reported like a failed insert.
            try {
                c->CommitTrans();
                inTransaction = false;
            } catch (const std::exception& e) {
                rollback();
                addError(QStringLiteral("Chyba při vkládání pracovního poměru."), { rcLine, targetLine }, e);
            }
        }
    } catch (const std::exception& e) {
        // The flag is true only after BeginTrans has been called on c, so c cannot be null here,
        // even though a missing connection ends up in this handler as well.
        if (inTransaction) {
            try {
                c->RollbackTrans();
            } catch (...) {
            }
        }
        // The progress window is taken down before the message is shown, as on the normal way out.
        progress.reset();
        ShowExceptionMessage(e);
        return;
    }
    progress.reset();
    // Errors of single rows are collected and shown together at the end, so one bad row does not
    // interrupt the run with a message.
    if (errors.isEmpty())
        InfoMsg(QStringLiteral("Převod dokončen."));
    else
        ShowStringListViewer(QStringLiteral("Výsledek převodu"), errors);
    // The source list is read again because old memberships may have been ended or deleted. The
    // target side reloads its divisions too, since the run may have created some, and selects the
    // last one used. For rows going to A1 and then B2, B2 is selected.
    if (hadRows) {
        fillSourcePersons();
        if (!usedCode.isEmpty())
            fillTargetDivisions(usedCode);
    }
}

// ---------------------------------------------------------------- G

bool TSpravaPresunuNaRozdelenichForm::ensureTargetDivision(
    const QString& srcType, const QString& dstType, QStringList& errors, const QString& code)
{
    // Returns true if the division exists under the target type or has just been created, and
    // false if the membership must not be inserted. An empty type or code counts as missing. The
    // parameters srcType and dstType hide the methods of the same names.
    if (srcType.isEmpty() || dstType.isEmpty() || code.isEmpty())
        return false;
    TADOConnection* c = connection();
    if (!c)
        throw Exception(QStringLiteral("Není připojena databáze!"));
    // This query is run twice with the same parameters: here to see whether the division is there,
    // and again after the insert.
    TADOQuery q;
    q.setConnection(c);
    q.SQL().setText(QStringLiteral("SELECT kod FROM Rozdeleni WHERE kodTypuRozdeleni = :typ AND kod = :kod"));
    q.Parameters().ParamByName(QStringLiteral("typ")).Value = dstType.toInt();
    q.Parameters().ParamByName(QStringLiteral("kod")).Value = code;
    q.Open();
    const bool exists = !q.Eof();
    q.Close();
    if (exists)
        return true;
    try {
        // Copies the division with its popis from the source type to the target type and dates it
        // today. Going from type 2 to type 5 with code A1, the values are 5, today, 2 and A1, in
        // the order of the parameters in the text: cil, dnes, zdroj, kod.
        c->Execute(
            QStringLiteral("INSERT INTO Rozdeleni (kodTypuRozdeleni, kod, popis, datumVytvoreni) SELECT %1, kod, "
                           "popis, %2 FROM Rozdeleni WHERE kodTypuRozdeleni = :zdroj AND kod = :kod")
                .arg(selectedParameter(*c, QStringLiteral("cil"), QStringLiteral("SMALLINT")),
                    selectedParameter(*c, QStringLiteral("dnes"), QStringLiteral("DATE"))),
            { dstType.toInt(), DateOf(Date()), srcType.toInt(), code });
    } catch (const std::exception& e) {
        // A failed insert is noted and reported to the caller as false, so the remaining rows can
        // still be transferred.
        errors << QString() << Hyphens << QStringLiteral("Chyba při vkládání nového rozdělení.")
               << QStringLiteral("Typ rozdělení: ") + dstType + QStringLiteral(". Rozdělení: ") + code
                + QStringLiteral(".")
               << ExceptionMessage(e);
        return false;
    }
    // An insert-select that finds no source row inserts nothing and raises no error, so its
    // success proves little. Looking again tells whether the division is really there.
    q.Open();
    const bool made = !q.Eof();
    q.Close();
    return made;
}

// ---------------------------------------------------------------- settings

void TSpravaPresunuNaRozdelenichForm::loadSettings()
{
    // Fills the widgets from the configuration, or from the fallbacks when there is none. It needs
    // the widgets to exist and runs before the signals are connected and the lists are filled.
    const TDateTime today = Date();
    // A date that was not stored falls back to today, and DateOf removes the time of day.
    auto dateOf = [this, today](const char* key) {
        return DateOf(ccf ? ccf->currentGetDateTimeDefault(QString::fromLatin1(key), today) : today);
    };
    auto flag = [this](const char* key, bool fallback) {
        return ccf ? ccf->currentGetBooleanDefault(QString::fromLatin1(key), fallback) : fallback;
    };
    auto number
        = [this](const char* key) { return ccf ? ccf->currentGetIntegerDefault(QString::fromLatin1(key), 0) : 0; };
    // The types are kept aside in members, because the boxes have no list yet; the constructor
    // hands them to chooseType after opening the queries.
    m_srcTypeSetting = ccf ? ccf->currentGetStringDefault(QStringLiteral("Src_TypRozdeleni"), {}).trimmed() : QString();
    m_dstTypeSetting = ccf ? ccf->currentGetStringDefault(QStringLiteral("Dst_TypRozdeleni"), {}).trimmed() : QString();
    DTP_Src_PP_Datum->setDate(dateOf("Src_PP_Datum"));
    CB_Src_PP_KDatu->setChecked(flag("Src_PP_KDatu_Set", false));
    CB_Src_PP_NeukoncenaPrirazeni->setChecked(flag("Src_PP_NeukoncenaPrirazeni_Set", false));
    // On by default, unlike the other two source filters, so finished employments are hidden at
    // first.
    CB_Src_PP_NeukoncenePP->setChecked(flag("Src_PP_NeukoncenePP_Set", true));
    // A stored number other than 1 or 2 ends in the choice that leaves the old membership
    // unchanged, so an unknown value does not lead to deleting.
    const int puvodni = number("PuvodniPrideleni");
    (puvodni == 1          ? RB_PuvodniPrideleni_UkoncitKDatu
            : puvodni == 2 ? RB_PuvodniPrideleni_Smazat
                           : RB_PuvodniPrideleni_PonechatBezeZmeny)
        ->setChecked(true);
    DTP_PuvodniPrideleni_DatumUkonceni->setDate(dateOf("PuvodniPrideleni_DatumUkonceni"));
    (number("NovePrideleni") == 1 ? RB_NovePrideleni_ProvestKDatu : RB_NovePrideleni_KDatuPuvodniho)->setChecked(true);
    DTP_NovePrideleni_KDatu->setDate(dateOf("NovePrideleni_KDatu"));
    (number("NovePrideleni_PridelitPod") == 1 ? RB_NovePrideleni_PridelitPodStejneOznaceneRozdeleni
                                              : RB_NovePrideleni_PridelitPodVybraneRozdeleni)
        ->setChecked(true);
    DTP_Dst_PP_Datum->setDate(dateOf("Dst_PP_Datum"));
    CB_Dst_PP_KDatu->setChecked(flag("Dst_PP_KDatu_Set", false));
    CB_Dst_PP_NeukoncenaPrirazeni->setChecked(flag("Dst_PP_NeukoncenaPrirazeni_Set", false));
    CB_Dst_PP_NeukoncenePP->setChecked(flag("Dst_PP_NeukoncenePP_Set", true));
}

// The counterpart of loadSettings, called from the destructor while the widgets still exist. The
// keys must be spelt the same in both methods. Where a call takes a default, it repeats the
// fallback used when loading, for example true for Src_PP_NeukoncenePP_Set, so the two have to be
// changed together.
void TSpravaPresunuNaRozdelenichForm::saveSettings()
{
    if (!ccf)
        return;
    const TDateTime today = Date();
    auto day = [](const TDateTimePicker* picker) { return EncodeDateTime(picker->date()); };
    ccf->currentSetStringDefault(QStringLiteral("Src_TypRozdeleni"), srcType(), QString());
    ccf->currentSetStringDefault(QStringLiteral("Dst_TypRozdeleni"), dstType(), QString());
    ccf->currentSetDateTimeDefault(QStringLiteral("Src_PP_Datum"), day(DTP_Src_PP_Datum), today);
    ccf->currentSetBooleanDefault(QStringLiteral("Src_PP_KDatu_Set"), CB_Src_PP_KDatu->isChecked(), false);
    ccf->currentSetBooleanDefault(
        QStringLiteral("Src_PP_NeukoncenaPrirazeni_Set"), CB_Src_PP_NeukoncenaPrirazeni->isChecked(), false);
    ccf->currentSetBooleanDefault(QStringLiteral("Src_PP_NeukoncenePP_Set"), CB_Src_PP_NeukoncenePP->isChecked(), true);
    // Stores the option number, so the meaning of 0, 1 and 2 has to stay the same between runs of
    // the program.
    ccf->currentSetIntegerDefault(QStringLiteral("PuvodniPrideleni"), puvodniPrideleni(), 0);
    ccf->currentSetDateTime(
        QStringLiteral("PuvodniPrideleni_DatumUkonceni"), day(DTP_PuvodniPrideleni_DatumUkonceni), true);
    ccf->currentSetIntegerDefault(QStringLiteral("NovePrideleni"), novePrideleni(), 0);
    ccf->currentSetDateTime(QStringLiteral("NovePrideleni_KDatu"), day(DTP_NovePrideleni_KDatu), true);
    ccf->currentSetIntegerDefault(QStringLiteral("NovePrideleni_PridelitPod"), pridelitPod(), 0);
    ccf->currentSetDateTime(QStringLiteral("Dst_PP_Datum"), day(DTP_Dst_PP_Datum), true);
    ccf->currentSetBooleanDefault(QStringLiteral("Dst_PP_KDatu_Set"), CB_Dst_PP_KDatu->isChecked(), false);
    ccf->currentSetBooleanDefault(
        QStringLiteral("Dst_PP_NeukoncenaPrirazeni_Set"), CB_Dst_PP_NeukoncenaPrirazeni->isChecked(), false);
    ccf->currentSetBooleanDefault(QStringLiteral("Dst_PP_NeukoncenePP_Set"), CB_Dst_PP_NeukoncenePP->isChecked(), true);
}
