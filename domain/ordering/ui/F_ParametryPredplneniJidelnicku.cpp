/*
 * Fills the menus of one canteen over a range of days, and also builds menu templates from menu
 * items. The dialog loads its choices from the settings container, stores them back when a run is
 * started, and hands over to one of two ways: by the usual number of offers of each meal type, or
 * by a template. Both ways make sure of the day's header before its items and collect item errors
 * in one string list, so a refused item does not stop the rest. The template way is static and can
 * also run without the dialog, with its own progress window. Building a template goes in the other
 * direction, from menu items to template items, in a single transaction.
 */
#include "domain/ordering/ui/F_ParametryPredplneniJidelnicku.h"

#include "database/DBUtils.h"
#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "domain/ordering/ui/MealsCommon.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ui/GMessags.h"
#include "foundation/ui/GProgress.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>

// Both hooks are static, so a function set here applies to every run in the process until it is
// cleared; an empty one is skipped. The first is called by both ways of filling, the second by the
// template way alone.
std::function<void(TProgressObject&)> TParametryPredplneniJidelnicku_Form::AfterItemInsertedForTests;
std::function<void(TProgressObject&)> TParametryPredplneniJidelnicku_Form::BetweenDaysForTests;

namespace {

const QString kZpusob = QStringLiteral("ZpusobPredplneni");
const QString kPouzeTyp = QStringLiteral("PouzeTypJidla");
// Despite its key, this value holds the state of the weekend check box; the code tests only the
// day of the week and looks up no holidays.
const QString kSvatky = QStringLiteral("SvatkyNeplnit");
const QString kTyp = QStringLiteral("TypDennihoJidla");
const QString kCaption = QStringLiteral("Předplnění jídelníčku");

// The twenty columns that menu items and template items share.
const QString kSharedColumns = QStringLiteral(
    "cisloNabidky;typDennihoJidla;popisNabidky;popisNabidky_Jazyk2;popisNabidkyVTerminalu;rozsirujiciPopis;"
    "objednavkyNepovoleny;omezit_MaxPocetObjOsoby;maxPocetObjOsoby;cenaJidla_A;cenaJidla_B;cenaJidla_C;cenaJidla_D;"
    "cenaJidla_E;maxPocetPorci_A;maxPocetPorci_B;maxPocetPorci_C;maxPocetPorci_D;maxPocetPorci_E;kodSerialFoto");

// Indexed by weekdayOf() - 1, so the order must stay Monday to Sunday: a Wednesday gives 3 and
// reads index 2, denTydne_St.
const char* const kWeekdayFields[7]
    = { "denTydne_Po", "denTydne_Ut", "denTydne_St", "denTydne_Ct", "denTydne_Pa", "denTydne_So", "denTydne_Ne" };

// Drops the time of day, which is the fraction of the value: 45000.75 becomes 45000. Menu days are
// stored and compared in this form.
TDateTime dayOf(TDateTime value)
{
    return std::floor(value);
}

// Monday 1 .. Sunday 7.
int weekdayOf(TDateTime day)
{
    return DateOf(day).dayOfWeek();
}

bool workingDay(TDateTime day)
{
    return weekdayOf(day) <= 5;
}

// Used for the ordering times, where the value 0 stands for a time that was not determined.
QVariant boundOf(TDateTime value)
{
    // A zero bound is no bound: stored empty.
    return value == 0 ? QVariant() : QVariant(QDateTimeFromDateTime(value));
}

QString hyphens(int n)
{
    return QString(n, QLatin1Char('-'));
}

// Adds three lines for each failed item: a separator, the general sentence and the database's own
// text.
void addItemError(QStringList& errors, const QString& error)
{
    errors << hyphens(48) << _(QStringLiteral("Během vkládání položky jídelníčku došlo k chybě.")) << error;
}

// The error takes one line of the list: a message of several lines (the
// statement's table, then the database's words) is joined with spaces.
QString oneLine(const QString& text)
{
    // Both line ending styles are split, and the empty parts are removed before joining so that
    // blank lines leave no double spaces: "A\r\n\r\nB" becomes "A B".
    QStringList parts = text.split(QRegularExpression(QStringLiteral("\\r?\\n")));
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' '));
}

QString errorText(const std::exception& e)
{
    return oneLine(QString::fromUtf8(e.what()));
}

// Throws instead of returning null, so the callers can use the reference without a test of their
// own. The constructor asks for the pointer itself, because the dialog may open without a
// connection.
TADOConnection& mainConnection()
{
    TADOConnection* c = mealsui::MainConnection();
    if (!c)
        throw Exception(QStringLiteral("Není připojena databáze."));
    return *c;
}

// The window has two bars. Bar 1 counts the offers within the current step; bar 0 counts meal
// types in the way by number and days in the way by template. The caller owns the window and
// closes it by letting the pointer go.
std::unique_ptr<TProgressObject> progressWindow(bool storno)
{
    std::unique_ptr<TProgressObject> p(TProgressObject::CreateProgressBars(kCaption, 2, storno, true, false));
    p->SetOneDetailLabelCaption(0, _(QStringLiteral("Příprava předplnění")));
    p->Show();
    return p;
}

} // namespace

// The data sources are built on raw pointers to the queries, so the queries must stay declared
// before them in the class: they are then created first and destroyed last.
TParametryPredplneniJidelnicku_Form::TParametryPredplneniJidelnicku_Form(
    QWidget* AOwner, TGConfigurationContainer* _ccf, TDateTime _datumJidelnicku, const QString& _refekta)
    : TAbstractDBForm(AOwner)
    , Q_TypJidla(
          mealsui::ListQuery("Q_TypJidla", QStringLiteral("SELECT kod, popis FROM TypDennihoJidla ORDER BY poradi")))
    , Q_Sablona(mealsui::ListQuery("Q_Sablona",
          QStringLiteral("SELECT serial, popis FROM SablonaJidelnicku WHERE (Refekta IS NULL) OR (Refekta = '') OR "
                         "(Refekta = :refekta) ORDER BY popis")))
    , DS_TypJidla(std::make_unique<TDataSource>(Q_TypJidla.get()))
    , DS_Sablona(std::make_unique<TDataSource>(Q_Sablona.get()))
    , FCcf(_ccf)
    , FRefekta(_refekta)
{
    setWindowTitle(QStringLiteral("Parametry předplnění jídelníčku"));
    auto* main = new QVBoxLayout(this);
    const mealsui::TMenuRangeHead head = mealsui::MenuRangeHead(this, main,
        { kCaption, QStringLiteral("Předplnit od"), "DTP_Od", QStringLiteral("- do"), "DTP_Do" }, _datumJidelnicku);
    LabelNadpis = head.title;
    LabelRefekta = head.canteenCaption;
    LabelRefektaPopis = head.canteenName;
    DTP_Od = head.from;
    DTP_Do = head.to;
    QGridLayout* grid = head.grid;
    CB_VikendyNeplnit = new QCheckBox(QStringLiteral("Víkendy neplnit"), this);
    CB_VikendyNeplnit->setObjectName(QStringLiteral("CB_VikendyNeplnit"));
    grid->addWidget(CB_VikendyNeplnit, 2, 1, 1, 3);
    CB_PouzeTypJidla = new QCheckBox(QStringLiteral("Pouze typ jídla"), this);
    CB_PouzeTypJidla->setObjectName(QStringLiteral("CB_PouzeTypJidla"));
    grid->addWidget(CB_PouzeTypJidla, 3, 1);
    // Both boxes store their key field but show the description. For the key "kod" the list has
    // the two fields kod;popis, and field index 1 selects popis as the one shown; for the template
    // popis is the only field, at index 0.
    auto lookup = [this](const char* name, TDataSource* list, const QString& key) {
        auto* box = new TDBLookupComboBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setListSource(list);
        box->setKeyField(key);
        box->setListField(key == QLatin1String("kod") ? QStringLiteral("kod;popis") : QStringLiteral("popis"));
        box->setListFieldIndex(key == QLatin1String("kod") ? 1 : 0);
        box->setMinimumWidth(200);
        return box;
    };
    DBLCB_TypJidla = lookup("DBLCB_TypJidla", DS_TypJidla.get(), QStringLiteral("kod"));
    grid->addWidget(DBLCB_TypJidla, 3, 2, 1, 2);
    auto* way = new QGroupBox(QStringLiteral("Způsob předplnění"), this);
    auto* wayLayout = new QVBoxLayout(way);
    RB_PodlePoctu = new QRadioButton(QStringLiteral("Podle obvyklého počtu nabídek (nastaveno u typu jídla)"), way);
    RB_PodlePoctu->setObjectName(QStringLiteral("RB_PodlePoctu"));
    RB_PodleSablony = new QRadioButton(QStringLiteral("Podle šablony"), way);
    RB_PodleSablony->setObjectName(QStringLiteral("RB_PodleSablony"));
    wayLayout->addWidget(RB_PodlePoctu);
    auto* templateLine = new QHBoxLayout;
    templateLine->addWidget(RB_PodleSablony);
    DBLCB_Sablona = lookup("DBLCB_Sablona", DS_Sablona.get(), QStringLiteral("serial"));
    templateLine->addWidget(DBLCB_Sablona, 1);
    wayLayout->addLayout(templateLine);
    main->addWidget(way);

    A_Predplnit = new QAction(QStringLiteral("Předplnit..."), this);
    A_Predplnit->setObjectName(QStringLiteral("A_Predplnit"));
    A_Storno = new QAction(QStringLiteral("Storno"), this);
    A_Storno->setObjectName(QStringLiteral("A_Storno"));
    A_Storno->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(A_Predplnit);
    addAction(A_Storno);
    // The run can throw, for example when no template is chosen, and an exception must not escape
    // from a slot into Qt's event loop, so the call goes through RunGuarded.
    connect(A_Predplnit, &QAction::triggered, this, [this] { mealsui::RunGuarded([this] { A_PredplnitExecute(); }); });
    connect(A_Storno, &QAction::triggered, this, [this] { A_StornoExecute(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    B_Predplnit = new QPushButton(A_Predplnit->text(), this);
    B_Predplnit->setObjectName(QStringLiteral("B_Predplnit"));
    B_Storno = new QPushButton(A_Storno->text(), this);
    B_Storno->setObjectName(QStringLiteral("B_Storno"));
    buttons->addWidget(B_Predplnit);
    buttons->addWidget(B_Storno);
    main->addLayout(buttons);
    // The buttons only trigger the actions, so a click takes the same path as the action itself
    // and needs no guard of its own.
    connect(B_Predplnit, &QPushButton::clicked, A_Predplnit, &QAction::trigger);
    connect(B_Storno, &QPushButton::clicked, A_Storno, &QAction::trigger);

    connect(CB_PouzeTypJidla, &QCheckBox::toggled, this, [this] { enableControls(); });
    connect(RB_PodleSablony, &QRadioButton::toggled, this, [this] { enableControls(); });

    // Without a connection the dialog still opens, with empty lists and no canteen name; a run
    // then ends with the exception from mainConnection().
    if (TADOConnection* c = mealsui::MainConnection()) {
        TADOQuery name(QStringLiteral("Q_Refekta"));
        name.setConnection(c);
        name.LockType = ltReadOnly;
        name.SQL().setText(QStringLiteral("SELECT popis FROM Rozdeleni WHERE kodTypuRozdeleni = 8 AND kod = :kod"));
        name.Parameters().ParamByName(QStringLiteral("kod")).Value = FRefekta;
        name.Open();
        // A canteen that has no row in Rozdeleni is shown by its code.
        LabelRefektaPopis->setText(name.IsEmpty() ? FRefekta : name.Fields()[0]->AsString());
        Q_TypJidla->Open();
        Q_Sablona->Parameters().ParamByName(QStringLiteral("refekta")).Value = FRefekta;
        Q_Sablona->Open();
    }
    // The lists are opened before the stored choices are set, so the boxes can find the stored
    // keys among their rows.
    loadChoices();
    // Called explicitly because toggled() fires only on a change: a check box that loadChoices()
    // leaves in its initial state would not update the lookup box beside it.
    enableControls();
}

TParametryPredplneniJidelnicku_Form::~TParametryPredplneniJidelnicku_Form()
{
    // The boxes are child widgets, which Qt deletes in the base destructor, after the members of
    // this class are gone. They are detached here so that they do not keep a pointer to a
    // destroyed data source.
    DBLCB_TypJidla->setListSource(nullptr);
    DBLCB_Sablona->setListSource(nullptr);
}

// Returns null when the dialog was given no container. loadChoices() then falls back to the
// defaults and storeChoices() does nothing.
TGConfigurationContainer* TParametryPredplneniJidelnicku_Form::settings() const
{
    return FCcf ? NeedChildContainer(FCcf, QStringLiteral("ParametryPredplneni")) : nullptr;
}

void TParametryPredplneniJidelnicku_Form::loadChoices()
{
    TGConfigurationContainer* s = settings();
    // Only 1 means the template way; any other stored number selects the way by number of offers.
    const int way = s ? s->currentGetIntegerDefault(kZpusob, 0) : 0;
    (way == 1 ? RB_PodleSablony : RB_PodlePoctu)->setChecked(true);
    // The template is remembered for each canteen separately, under a key that ends with the
    // canteen's code: canteen "02" uses "Sablona-02". The other choices are common to all
    // canteens.
    const int chosen = s ? s->currentGetIntegerDefault(QStringLiteral("Sablona-") + FRefekta, 0) : 0;
    // A stored 0 means no template and becomes an empty key, which chosenTemplate() turns back
    // into 0.
    DBLCB_Sablona->setKeyValue(chosen == 0 ? QVariant() : QVariant(chosen));
    CB_PouzeTypJidla->setChecked(s && s->currentGetBooleanDefault(kPouzeTyp, false));
    // Weekends are skipped by default, both without a settings container and without a stored
    // value.
    CB_VikendyNeplnit->setChecked(!s || s->currentGetBooleanDefault(kSvatky, true));
    const QString type = s ? s->currentGetStringDefault(kTyp, QString()) : QString();
    DBLCB_TypJidla->setKeyValue(type.isEmpty() ? QVariant() : QVariant(type));
}

void TParametryPredplneniJidelnicku_Form::storeChoices()
{
    TGConfigurationContainer* s = settings();
    if (!s)
        return;
    // The last argument of each call is the default value and must agree with the one
    // loadChoices() reads with; change the two together.
    s->currentSetIntegerDefault(kZpusob, RB_PodleSablony->isChecked() ? 1 : 0, 0);
    s->currentSetIntegerDefault(QStringLiteral("Sablona-") + FRefekta, chosenTemplate(), 0);
    s->currentSetBooleanDefault(kPouzeTyp, CB_PouzeTypJidla->isChecked(), false);
    s->currentSetBooleanDefault(kSvatky, CB_VikendyNeplnit->isChecked(), true);
    const QVariant type = DBLCB_TypJidla->KeyValue();
    s->currentSetStringDefault(kTyp, type.isNull() ? QString() : type.toString(), QString());
}

void TParametryPredplneniJidelnicku_Form::enableControls()
{
    DBLCB_TypJidla->setEnabled(CB_PouzeTypJidla->isChecked());
    DBLCB_Sablona->setEnabled(RB_PodleSablony->isChecked());
}

int TParametryPredplneniJidelnicku_Form::chosenTemplate() const
{
    const QVariant v = DBLCB_Sablona->KeyValue();
    return v.isNull() ? 0 : v.toInt();
}

// The form is deleted when the call returns, even though it has a Qt parent; deleting a child
// first is allowed, as it removes itself from the parent.
void TParametryPredplneniJidelnicku_Form::ShowPredplneniJidelnicku(
    QWidget* AOwner, TGConfigurationContainer* _ccf, TDateTime _datumJidelnicku, const QString& _refekta)
{
    std::unique_ptr<TParametryPredplneniJidelnicku_Form> form(
        new TParametryPredplneniJidelnicku_Form(AOwner, _ccf, _datumJidelnicku, _refekta));
    DialogService().execDialog(form.get(), mrCancel, form->windowTitle());
}

void TParametryPredplneniJidelnicku_Form::A_StornoExecute()
{
    setResult(mrCancel);
    reject();
}

void TParametryPredplneniJidelnicku_Form::A_PredplnitExecute()
{
    // Stored before the question, so the choices are remembered even when the user answers no or
    // the run fails.
    storeChoices();
    if (!QuestMsg(_(QStringLiteral("Předplnit hromadně jídelníček?"))))
        return;
    // The inner block below destroys the progress window before a message is shown, so the window
    // does not stay open behind the message or the list of errors.
    QStringList errors;
    {
        const bool byTemplate = RB_PodleSablony->isChecked();
        if (byTemplate && chosenTemplate() == 0)
            throw Exception(QStringLiteral("Chyba - není vybrána šablona!"));
        // The Storno button is offered for the template way alone, because the other way does not
        // react to it.
        std::unique_ptr<TProgressObject> progress = progressWindow(byTemplate);
        if (byTemplate) {
            const QVariant type = DBLCB_TypJidla->KeyValue();
            // The type filter is passed only when the box is ticked and a type is picked;
            // otherwise the text is empty, which PredplnDenZeSablony() takes as every type.
            PredplnObdobiZeSablony(*progress, EncodeDateTime(DTP_Od->date()), EncodeDateTime(DTP_Do->date()),
                chosenTemplate(), FRefekta,
                CB_PouzeTypJidla->isChecked() && !type.isNull() ? type.toString() : QString(),
                CB_VikendyNeplnit->isChecked(), errors);
        } else {
            PredplnPodlePoctu(*progress, errors);
        }
    }
    // The dialog closes only after a run without errors. With errors it stays open with the same
    // choices, and the items inserted so far remain, since no transaction is opened around the
    // run.
    if (errors.isEmpty()) {
        InfoMsg(_(QStringLiteral("Předplnění ukončeno.")));
        setResult(mrOk);
        accept();
    } else {
        ShowStringListViewer(_(QStringLiteral("Chyby během předplnění jídelníčku.")), errors, true);
    }
}

bool TParametryPredplneniJidelnicku_Form::ZajistiHlavicku(
    TADOConnection& c, const QString& refekta, TDateTime den, QStringList& errors)
{
    // An existing header is enough and is left as it is, so a run can add items to a day that was
    // already started.
    if (ExistujeJidelnicek(&c, refekta, den))
        return true;
    QString error;
    bool inserted = false;
    // The insertion can fail in two ways, by returning false with a text in error or by throwing.
    // Both end in the same four lines, and the caller skips the items of that day.
    try {
        inserted = VlozJidelnicek(&c, refekta, den, false, error);
    } catch (const std::exception& e) {
        error = errorText(e);
    }
    if (inserted)
        return true;
    errors << hyphens(53)
           << _(QStringLiteral("Chyba při vkládání hlavičky jídelníčku pro den: "))
            + FormatDateTime(QStringLiteral("dd/mm/yyyy"), den) + QLatin1Char('.')
           << oneLine(error) << _(QStringLiteral("Nebudou předplněny ani položky jídelníčku."));
    return false;
}

void TParametryPredplneniJidelnicku_Form::VlozPolozkuTypu(
    TADOConnection& c, const QString& refekta, TDateTime den, TCustomADODataSet& typ, int cisloNabidky)
{
    // Both times start at 0, and a time still 0 after the call below is stored as NULL by
    // boundOf().
    TDateTime od = 0, do_ = 0;
    const QString kod = typ.FieldByName(QStringLiteral("kod")).AsString();
    Get_CasovyRozsahPrijmuObjednavek(&c, refekta, kod, den, od, do_);
    // The description is made of the type's name and the offer number: the type "Oběd" with number
    // 2 gives "Oběd 2". The text for the terminal is the same, cut to 50 characters.
    const QString popis
        = typ.FieldByName(QStringLiteral("popis")).AsString() + QLatin1Char(' ') + QString::number(cisloNabidky);
    // The prices are treated differently when empty: price A is written as 0, while B to E stay
    // NULL.
    const TField& priceA = typ.FieldByName(QStringLiteral("cenaJidla_A"));
    QVariantList prices;
    for (const char* p : { "cenaJidla_B", "cenaJidla_C", "cenaJidla_D", "cenaJidla_E" }) {
        const TField& f = typ.FieldByName(QString::fromLatin1(p));
        prices << (f.IsNull() ? QVariant() : QVariant(f.AsFloat()));
    }
    const TField& closed = typ.FieldByName(QStringLiteral("ObjednavkyNepovoleny"));
    // The new ID reaches the statement through the lambda's argument, so the INSERT has to be done
    // inside the lambda and not after the call.
    InsertWithNextSerialNumber(c, QStringLiteral("PolozkaJidelnicku"), QStringLiteral("ID"), {}, [&](int id) {
        c.Execute(
            QStringLiteral(
                "INSERT INTO PolozkaJidelnicku (ID, CisloNabidky, Den, KodTypuRozdeleni, Refekta, TypDennihoJidla, "
                "PopisNabidky, popisNabidkyVTerminalu, objednavkyNepovoleny, omezit_MaxPocetObjOsoby, "
                "cenaJidla_A, cenaJidla_B, cenaJidla_C, cenaJidla_D, cenaJidla_E, prijemObjednavek_Od, "
                "prijemObjednavek_Do) VALUES (?, ?, ?, 8, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?)"),
            { id, cisloNabidky, QDateTimeFromDateTime(dayOf(den)), refekta, kod, popis, popis.left(50),
                closed.IsNull() ? QVariant() : QVariant(closed.AsInteger()), priceA.IsNull() ? 0.0 : priceA.AsFloat(),
                prices.at(0), prices.at(1), prices.at(2), prices.at(3), boundOf(od), boundOf(do_) });
    });
}

void TParametryPredplneniJidelnicku_Form::PredplnPodlePoctu(TProgressObject& progress, QStringList& errors)
{
    TWaitCursor hourglass;
    TADOConnection& c = mainConnection();
    TADOQuery types(QStringLiteral("Q_Typy"));
    types.setConnection(&c);
    types.LockType = ltReadOnly;
    const QVariant chosen = DBLCB_TypJidla->KeyValue();
    const bool onlyType = CB_PouzeTypJidla->isChecked();
    types.SQL().setText(onlyType ? QStringLiteral("SELECT * FROM TypDennihoJidla WHERE kod = :kod ORDER BY poradi")
                                 : QStringLiteral("SELECT * FROM TypDennihoJidla ORDER BY poradi"));
    // The parameter exists only in the filtered statement, so it may be set only in that case.
    if (onlyType)
        types.Parameters().ParamByName(QStringLiteral("kod")).Value = chosen.isNull() ? QString() : chosen.toString();
    types.Open();
    progress.SetOneMaxValue(0, types.RecordCount());
    const bool skipWeekends = CB_VikendyNeplnit->isChecked();
    const TDateTime last = EncodeDateTime(DTP_Do->date());
    TDateTime day = EncodeDateTime(DTP_Od->date());
    // Returns the given day itself when it may be filled, otherwise the next Monday. With weekends
    // skipped, the step from a Friday tries Saturday and Sunday and ends on Monday.
    auto nextWorking = [&](TDateTime d) {
        while (skipWeekends && !workingDay(d))
            d += 1;
        return d;
    };
    day = nextWorking(day);
    // The limit is tested after weekends are skipped. A range from Saturday to Sunday therefore
    // moves to Monday, which is past the end, and fills nothing; the same holds when the end
    // precedes the start.
    while (day <= last) {
        if (ZajistiHlavicku(c, FRefekta, day, errors)) {
            progress.SetOneBarPosition(0, 0);
            // The query stays open for the whole run and is rewound for each day.
            // VlozPolozkuTypu() reads the meal type from its current row, so the row must not move
            // in between.
            for (types.First(); !types.Eof(); types.Next()) {
                progress.SetOneDetailLabelCaption(0, types.FieldByName(QStringLiteral("popis")).AsString());
                progress.StepOneBar(0);
                const TField& count = types.FieldByName(QStringLiteral("pocetPolozekJidelnicku"));
                // An empty count means one offer, while a stored 0 means none, as the loop below
                // is then not entered.
                const int n = count.IsNull() ? 1 : count.AsInteger();
                progress.SetOneBarPosition(1, 0);
                progress.SetOneMaxValue(1, n);
                const TField& start = types.FieldByName(QStringLiteral("pocatecniCisloNabidky"));
                for (int i = 1; i <= n; ++i) {
                    // With a starting number the offers are numbered on from it: start 11 and
                    // three offers give 11, 12 and 13. Without one the number is asked for again
                    // before each offer, so it can take account of the items inserted just before.
                    const int number = start.IsNull()
                        ? Get_MaxCisloNabidky(&c, FRefekta, types.FieldByName(QStringLiteral("kod")).AsString(), day)
                        : start.AsInteger() + i - 1;
                    progress.SetOneDetailLabelCaption(1, _(QStringLiteral("Číslo nabídky ")) + QString::number(number));
                    // This way does not stop on Storno.
                    progress.StepOneBar(1);
                    // A failed item is listed and the loop goes on with the next one. EAbort is
                    // caught first and passed on, so that it ends the run instead of becoming a
                    // line in the list.
                    try {
                        VlozPolozkuTypu(c, FRefekta, day, types, number);
                        if (AfterItemInsertedForTests)
                            AfterItemInsertedForTests(progress);
                    } catch (const EAbort&) {
                        throw;
                    } catch (const std::exception& e) {
                        addItemError(errors, errorText(e));
                    }
                }
            }
        }
        day = nextWorking(day + 1);
    }
}

void TParametryPredplneniJidelnicku_Form::PredplnObdobiZeSablony(TProgressObject& progress, TDateTime od, TDateTime do_,
    int sablona, const QString& refekta, const QString& typjidla, bool svatkyneplnit, QStringList& errors)
{
    TADOConnection& c = mainConnection();
    TADOQuery items(QStringLiteral("Q_PolozkySablony"));
    items.setConnection(&c);
    items.LockType = ltReadOnly;
    items.SQL().setText(
        QStringLiteral("SELECT * FROM PolozkaSablonyJidelnicku WHERE serialSablony = :serial ORDER BY cisloNabidky"));
    items.Parameters().ParamByName(QStringLiteral("serial")).Value = sablona;
    items.Open();
    // The condition 1 = 0 returns no rows: the dataset serves only to append new items with the
    // table's columns. It is opened once and shared by all days.
    TADOQuery target(QStringLiteral("Q_PolozkaJidelnicku"));
    target.setConnection(&c);
    target.SQL().setText(QStringLiteral("SELECT * FROM PolozkaJidelnicku WHERE 1 = 0"));
    target.Open();
    // Times of day are cut off so that the difference is a whole number of days. The 10th to the
    // 14th gives 4 + 1 = 5 steps; a reversed range gives 0.
    const TDateTime first = dayOf(od), last = dayOf(do_);
    progress.SetOneMaxValue(0, last < first ? 0 : int(last - first) + 1);
    for (TDateTime day = first; day <= last; day += 1) {
        if (workingDay(day) || !svatkyneplnit) {
            progress.SetOneDetailLabelCaption(0, FormatDateTime(FormatSettings().ShortDateFormat, day));
            // A day without a header gets no items, but the run continues with the next day.
            if (ZajistiHlavicku(c, refekta, day, errors))
                PredplnDenZeSablony(progress, c, items, target, day, refekta, typjidla, errors);
        }
        if (BetweenDaysForTests)
            BetweenDaysForTests(progress);
        // Stepped for skipped weekend days too, because the maximum counts every day of the range.
        // A true result ends the run; days already filled are kept.
        if (progress.StepOneBar(0))
            return;
    }
}

bool TParametryPredplneniJidelnicku_Form::PredplnDenZeSablony(TProgressObject& progress, TADOConnection& c,
    TCustomADODataSet& sablona, TADOQuery& polozky, TDateTime den, const QString& refekta, const QString& typjidla,
    QStringList& errors)
{
    progress.SetOneBarPosition(1, 0);
    // The maximum counts all items of the template, so the bar is stepped after each of them,
    // including those not wanted on this day.
    progress.SetOneMaxValue(1, sablona.RecordCount());
    const QString dayField = QString::fromLatin1(kWeekdayFields[weekdayOf(den) - 1]);
    for (sablona.First(); !sablona.Eof(); sablona.Next()) {
        progress.SetOneDetailLabelCaption(
            1, _(QStringLiteral("Nabídka číslo ")) + sablona.FieldByName(QStringLiteral("cisloNabidky")).AsString());
        const QString type = sablona.FieldByName(QStringLiteral("typDennihoJidla")).AsString();
        const TField& flag = sablona.FieldByName(dayField);
        // An item is used when its type passes the filter and its flag for this weekday is set; an
        // empty flag counts as not set.
        const bool wanted = (typjidla.isEmpty() || type == typjidla) && !flag.IsNull() && flag.AsInteger() != 0;
        if (wanted) {
            // Declared inside the loop so that the times of one item cannot carry over to the
            // next.
            TDateTime od = 0, do_ = 0;
            try {
                Get_CasovyRozsahPrijmuObjednavek(&c, refekta, type, den, od, do_);
                InsertWithNextSerialNumber(
                    c, QStringLiteral("PolozkaJidelnicku"), QStringLiteral("ID"), {}, [&](int id) {
                        // Append needs a dataset with no unfinished row. If an earlier attempt
                        // left one, it is dropped before the new row is started.
                        if (polozky.State() == dsInsert)
                            polozky.Cancel();
                        polozky.Append();
                        // Copies the columns both tables share. The ID, the day, the canteen and
                        // the ordering times are not in that list and are set one by one below.
                        copyFieldVaules(sablona, polozky, kSharedColumns, false);
                        polozky.FieldByName(QStringLiteral("ID")).setAsInteger(id);
                        polozky.FieldByName(QStringLiteral("Den")).setValue(QDateTimeFromDateTime(dayOf(den)));
                        polozky.FieldByName(QStringLiteral("KodTypuRozdeleni")).setAsInteger(8);
                        polozky.FieldByName(QStringLiteral("Refekta")).setAsString(refekta);
                        // A time of 0 is not written, so the column keeps the state it has in a
                        // newly appended row.
                        if (od != 0)
                            polozky.FieldByName(QStringLiteral("prijemObjednavek_Od"))
                                .setValue(QDateTimeFromDateTime(od));
                        if (do_ != 0)
                            polozky.FieldByName(QStringLiteral("prijemObjednavek_Do"))
                                .setValue(QDateTimeFromDateTime(do_));
                        polozky.Post();
                    });
                if (AfterItemInsertedForTests)
                    AfterItemInsertedForTests(progress);
            } catch (const EAbort&) {
                throw;
            } catch (const std::exception& e) {
                // When Post fails, the rejected row can still be open in the shared dataset. It is
                // cancelled here so that it does not get into the way of the following items.
                if (polozky.State() == dsInsert)
                    polozky.Cancel();
                addItemError(errors, errorText(e));
            }
        }
        // Storno is tested after each item, so the item in progress is finished and those before
        // it stay in the menu.
        if (progress.StepOneBar(1))
            return false;
    }
    return true;
}

void TParametryPredplneniJidelnicku_Form::PredplnJidelnicekPodleSablony(TDateTime datumod, TDateTime datumdo,
    int sablona, const QString& refekta, const QString& typjidla, bool svatkyneplnit)
{
    // Errors are gathered here and shown only after the inner block has closed the progress
    // window. A run without errors ends with no message, unlike the one started from the dialog.
    QStringList errors;
    {
        std::unique_ptr<TProgressObject> progress = progressWindow(true);
        PredplnObdobiZeSablony(*progress, datumod, datumdo, sablona, refekta, typjidla, svatkyneplnit, errors);
    }
    if (errors.isEmpty())
        return;
    // Each prepend goes to the front, so the later one comes first: the list starts with the
    // sentence, then the blank line, then the errors.
    errors.prepend(QString());
    errors.prepend(
        _(QStringLiteral("Při předplnění došlo k chybám. Pravděpodobně již některá z položek jídelníčku existuje.")));
    ShowStringListViewer(_(QStringLiteral("Chyby během předplnění jídelníčku.")), errors, true);
}

void TParametryPredplneniJidelnicku_Form::VytvorSablonuPodlePolozekJidelnicku(
    const QString& jmenosablony, TCustomADODataSet& Q_PolozkyJidelnicku)
{
    TWaitCursor hourglass;
    TADOConnection& c = mainConnection();
    // The template and its items are one change: an error leaves neither.
    c.BeginTrans();
    try {
        // The returned serial is the number the template was stored under; every item below refers
        // to it through serialSablony.
        const int serial = InsertWithNextSerialNumber(
            c, QStringLiteral("SablonaJidelnicku"), QStringLiteral("serial"), {}, [&](int n) {
                // Refekta is not given here. The dialog's list offers a template whose Refekta is
                // empty in every canteen.
                c.Execute(
                    QStringLiteral("INSERT INTO SablonaJidelnicku (serial, popis) VALUES (?, ?)"), { n, jmenosablony });
            });
        TADOQuery items(QStringLiteral("Q_PolozkaSablonyJidelnicku"));
        items.setConnection(&c);
        items.SQL().setText(QStringLiteral("SELECT * FROM PolozkaSablonyJidelnicku WHERE 1 = 0"));
        items.Open();
        for (Q_PolozkyJidelnicku.First(); !Q_PolozkyJidelnicku.Eof(); Q_PolozkyJidelnicku.Next()) {
            // The row is filled completely before its number is known; the lambda below only adds
            // the serial and posts.
            items.Append();
            copyFieldVaules(Q_PolozkyJidelnicku, items, kSharedColumns, false);
            items.FieldByName(QStringLiteral("serialSablony")).setAsInteger(serial);
            // All seven flags are set, so the new template's items are used on every day of the
            // week, whichever day they were taken from.
            for (const char* day : kWeekdayFields)
                items.FieldByName(QString::fromLatin1(day)).setAsInteger(1);
            // Numbered over the whole table, as the items of such templates are.
            InsertWithNextSerialNumber(
                c, QStringLiteral("PolozkaSablonyJidelnicku"), QStringLiteral("serial"), {}, [&](int n) {
                    items.FieldByName(QStringLiteral("serial")).setAsInteger(n);
                    items.Post();
                });
        }
    } catch (...) {
        // The transaction is undone before the exception goes on to the caller, so the connection
        // is not left inside an open transaction.
        c.RollbackTrans();
        throw;
    }
    c.CommitTrans();
}

void TParametryPredplneniJidelnicku_Form::VytvorSablonuPodlePolozekJidelnicku(
    const QString& jmenosablony, const QString& refekta, TDateTime datum)
{
    TADOConnection& c = mainConnection();
    TADOQuery items(QStringLiteral("Q_PolozkyJidelnicku"));
    items.setConnection(&c);
    items.LockType = ltReadOnly;
    items.SQL().setText(QStringLiteral("SELECT * FROM PolozkaJidelnicku WHERE KodTypuRozdeleni = 8 AND Refekta = "
                                       ":refekta AND Den = :den ORDER BY cisloNabidky"));
    items.Parameters().ParamByName(QStringLiteral("refekta")).Value = refekta;
    // The time of day is removed because items are stored with the bare day and are compared for
    // equality.
    items.Parameters().ParamByName(QStringLiteral("den")).Value = QDateTimeFromDateTime(dayOf(datum));
    items.Open();
    // Without this test the other overload would still insert the template itself, with no items
    // in it.
    if (items.IsEmpty())
        return;
    VytvorSablonuPodlePolozekJidelnicku(jmenosablony, items);
}
