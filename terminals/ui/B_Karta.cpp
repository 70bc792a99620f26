/*
 * Keeps the list of identification media: browsing with a quick filter by assignment on a day, new
 * records, search by a card held to the reader, and import and export of a text file. The filter
 * controls write their choice to the configuration container and then reapply the filter, whose
 * SQL getStaticFilter builds from them. New rows, typed or imported, take their ID from
 * InsertWithNextSerialNumber. Import works in one transaction, and export writes the rows of the
 * current data set through ReplaceFile. The data set is built once and fills two small look-up
 * lists along with it.
 */
#include "terminals/ui/B_Karta.h"
#include "terminals/ui/F_NacteniKaretZTerminalu.h"

#include "client/mainDM.h"
#include "database/DBUtils.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/SafeFile.h"
#include "foundation/ui/GMessags.h"
#include "foundation/ui/GProgress.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/WinColors.h"
#include "terminals/CardFile.h"
#include "terminals/ui/F_Karta.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>

namespace {

// The three keys under which the quick filter is stored. Renaming one makes users' saved choices
// fall back to the defaults.
const QString kRadioGroup = QStringLiteral("RadioGroup_ItemIndex");
const QString kDay = QStringLiteral("DateTimePickerDen_dateTime");
const QString kToday = QStringLiteral("CheckBoxAktualniDen_checked");
// The mark of a stored template.
constexpr TColor kTemplateColor = 12882295;

// Gives null both when there is no data module and when it is of another type, so callers have to
// test the result.
TMainDataModule* mainModule()
{
    return dynamic_cast<TMainDataModule*>(MainDataModule());
}

} // namespace

// Without a data module or its settings the answer is no, and the list behaves as with a single
// code.
bool UsesTwoMediumCodes()
{
    const TMainDataModule* dm = mainModule();
    return dm && dm->settings && dm->settings->pouzivat2KodyIDMedia();
}

// Posts a record, giving a new one its ID first. A record being edited keeps its ID and is posted
// directly, as is a new one when there is no connection to draw a number from.
void PostMediumWithNextID(TCustomADODataSet& dataSet, const std::function<void()>& post)
{
    TAbstractDataModule* dm = MainDataModule();
    if (dataSet.State() != dsInsert || !dm || !dm->Connection) {
        post();
        return;
    }
    // The ID is written and the record posted inside the callback, so the number goes into the row
    // while InsertWithNextSerialNumber is still in charge of it.
    InsertWithNextSerialNumber(
        *dm->Connection, QStringLiteral("Karta"), QStringLiteral("ID"), QString(), [&](int number) {
            dataSet.FieldByName(QStringLiteral("ID")).setAsInteger(number);
            post();
        });
}

// ---------------------------------------------------------------- list

TKartaLookupLists::~TKartaLookupLists() = default;

// The order matters: the controls are made, the stored choice is put into them, and the handlers
// are connected last. Restoring the choice therefore neither writes it back nor starts a query.
TCSB_Karta::TCSB_Karta(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractClientServerBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(_(QStringLiteral("Identifikační médium")));
    HelpContext = 2720;

    auto* row = new QHBoxLayout(PanelFastFilter);
    row->setContentsMargins(4, 2, 4, 2);
    DateTimePickerDen = new TDateTimePicker(PanelFastFilter);
    DateTimePickerDen->setObjectName(QStringLiteral("DateTimePickerDen"));
    L_KeDni = new QLabel(_(QStringLiteral("&Ke dni")), PanelFastFilter);
    L_KeDni->setBuddy(DateTimePickerDen);
    A_AktualniDen = new QAction(_(QStringLiteral("&Aktuální den")), this);
    A_AktualniDen->setObjectName(QStringLiteral("A_AktualniDen"));
    A_AktualniDen->setToolTip(_(QStringLiteral("Zobrazí seznam karet pro aktuální den")));
    A_AktualniDen->setCheckable(true);
    CheckBoxAktualniDen = new QCheckBox(A_AktualniDen->text(), PanelFastFilter);
    CheckBoxAktualniDen->setObjectName(QStringLiteral("CheckBoxAktualniDen"));
    CheckBoxAktualniDen->setToolTip(A_AktualniDen->toolTip());
    RadioGroup = new QButtonGroup(PanelFastFilter);
    RB_Vsechny = new QRadioButton(_(QStringLiteral("&Všechny")), PanelFastFilter);
    RB_Vsechny->setObjectName(QStringLiteral("RB_Vsechny"));
    RB_Prirazene = new QRadioButton(_(QStringLiteral("&Přiřazené")), PanelFastFilter);
    RB_Prirazene->setObjectName(QStringLiteral("RB_Prirazene"));
    RB_Neprirazene = new QRadioButton(_(QStringLiteral("&Nepřiřazené")), PanelFastFilter);
    RB_Neprirazene->setObjectName(QStringLiteral("RB_Neprirazene"));
    // These numbers are both what is stored and what getStaticFilter tests: 0 is no restriction, 1
    // assigned, 2 not assigned. Renumbering them would change the meaning of saved choices.
    RadioGroup->addButton(RB_Vsechny, 0);
    RadioGroup->addButton(RB_Prirazene, 1);
    RadioGroup->addButton(RB_Neprirazene, 2);
    for (QWidget* w : std::initializer_list<QWidget*> {
             L_KeDni, DateTimePickerDen, CheckBoxAktualniDen, RB_Vsechny, RB_Prirazene, RB_Neprirazene })
        row->addWidget(w);
    row->addStretch(1);
    PanelFastFilter->setVisible(true);

    // The stored choice, before any of the handlers listens.
    m_restoring = true;
    // A stored number without a button, 7 for instance, falls back to showing all media, so one
    // button is checked in either case.
    const int index = ccf ? ccf->currentGetIntegerDefault(kRadioGroup, 0) : 0;
    if (QAbstractButton* b = RadioGroup->button(index))
        b->setChecked(true);
    else
        RB_Vsechny->setChecked(true);
    const TDateTime day = ccf ? ccf->currentGetDateTimeDefault(kDay, Now()) : Now();
    DateTimePickerDen->setDate(DateOf(day));
    // With nothing stored the list follows the current day, and the date picker is then disabled.
    const bool today = !ccf || ccf->currentGetBooleanDefault(kToday, true);
    CheckBoxAktualniDen->setChecked(today);
    A_AktualniDen->setChecked(today);
    DateTimePickerDen->setEnabled(!today);
    m_restoring = false;

    // The check box and the action mirror each other. Qt sends clicked and triggered for the
    // user's act and not for setChecked, so setting the other one does not call back in a circle.
    connect(CheckBoxAktualniDen, &QCheckBox::clicked, this, [this](bool checked) {
        A_AktualniDen->setChecked(checked);
        A_AktualniDenExecute();
    });
    connect(A_AktualniDen, &QAction::triggered, this, [this] {
        CheckBoxAktualniDen->setChecked(A_AktualniDen->isChecked());
        A_AktualniDenExecute();
    });
    connect(DateTimePickerDen, &TDateTimePicker::dateChanged, this, [this] { DateTimePickerDenChange(); });
    connect(RadioGroup, &QButtonGroup::idClicked, this, [this] { RadioGroupClick(); });

    A_VyhledatPodlenacteneKarty = new QAction(_(QStringLiteral("Vyhledat podle načtené karty")), this);
    A_VyhledatPodlenacteneKarty->setObjectName(QStringLiteral("A_VyhledatPodlenacteneKarty"));
    A_VyhledatPodlenacteneKarty->setToolTip(_(QStringLiteral("Vyhledat podle načtené karty")));
    A_VyhledatPodlenacteneKarty->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    // With this context the shortcut works while the focus is in this browser or its children,
    // which requires the action to be added to the widget itself.
    A_VyhledatPodlenacteneKarty->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(A_VyhledatPodlenacteneKarty);
    // An exception must not leave a Qt slot, so it is shown here. EAbort is caught first and ends
    // the command without a message.
    connect(A_VyhledatPodlenacteneKarty, &QAction::triggered, this, [this] {
        try {
            A_VyhledatPodlenacteneKartyExecute();
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
        }
    });
    MainMenuGroup->addSeparator();
    MainMenuGroup->addAction(A_VyhledatPodlenacteneKarty);
    // Makes one menu command for a file operation and wraps its run in the same exception handling
    // as the search above.
    auto fileAction = [this](const char* name, const QString& caption, const QString& hint, void (TCSB_Karta::*run)()) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        addAction(a);
        // The member pointer is captured by value, because the parameters of the lambda are gone
        // by the time the command is used.
        connect(a, &QAction::triggered, this, [this, run] {
            try {
                (this->*run)();
            } catch (const EAbort&) {
            } catch (const std::exception& e) {
                ShowExceptionMessage(e);
            }
        });
        MainMenuGroup->addAction(a);
        return a;
    };
    MainMenuGroup->addSeparator();
    A_ExportDoSouboru = fileAction("A_ExportDoSouboru", _(QStringLiteral("E&xport ID médií do souboru")), QString(),
        &TCSB_Karta::A_ExportDoSouboruExecute);
    A_ImportZeSouboru = fileAction("A_ImportZeSouboru", _(QStringLiteral("&Import ID médií ze souboru")),
        _(QStringLiteral("Import nových ID médií ze souboru")), &TCSB_Karta::A_ImportZeSouboruExecute);
    A_ImportKaretZterminalu = fileAction("A_ImportKaretZterminalu", _(QStringLiteral("I&mport ID médií z terminálu")),
        _(QStringLiteral("Import ID médií z terminálu")), &TCSB_Karta::A_ImportKaretZterminaluExecute);

    DBGrid->setItemDelegate(new TKartaGridDelegate(DBGrid));
}

TCSB_Karta::~TCSB_Karta() = default;

// The picker is set again after the base class has done its part, so that it agrees with the check
// box however the base left the controls.
void TCSB_Karta::CreateCustom()
{
    TAbstractClientServerBrowser::CreateCustom();
    DateTimePickerDen->setEnabled(!CheckBoxAktualniDen->isChecked());
}

// Builds the main query and its two look-up lists once; later calls return the same object. The
// look-up fields hold plain pointers to the lists, so these have to live as long as the query is
// in use.
TCustomADODataSet* TCSB_Karta::getBrowserDataSet()
{
    if (m_ownedQuery)
        return m_ownedQuery.get();
    TAbstractDataModule* dm = MainDataModule();
    m_zpusobVyrazeni = std::make_unique<TADOQuery>(QStringLiteral("Q_ZpusobVyrazeni"));
    Q_ZpusobVyrazeni = m_zpusobVyrazeni.get();
    Q_ZpusobVyrazeni->CursorLocation = clUseClient;
    Q_ZpusobVyrazeni->SQL().setText(QStringLiteral("select Kod, Popis from S_ZpusobVyrazeniKarty order by Kod"));
    m_anoNe = std::make_unique<TADOQuery>(QStringLiteral("Q_AnoNe"));
    Q_AnoNe = m_anoNe.get();
    Q_AnoNe->CursorLocation = clUseClient;
    Q_AnoNe->SQL().setText(QStringLiteral("select kod, popis from S_AnoNe order by kod"));
    auto q = std::make_unique<TADOQuery>(QStringLiteral("ADOQuery"));
    ADOQuery = q.get();
    q->CursorType = ctStatic;
    q->SQL().Add(QStringLiteral("select * from Karta"));
    q->setUniqueTable(QStringLiteral("Karta"));
    // Without a connection the queries are returned unopened and without fields. Otherwise the
    // fields are created first, since the captions, formats and look-ups below attach to them.
    if (dm && dm->Connection) {
        for (TADOQuery* list : { Q_ZpusobVyrazeni, Q_AnoNe, q.get() })
            list->setConnection(dm->Connection.get());
        dm->createPersistentFields(*q, false);
        const struct {
            const char* field;
            const char* label;
        } labels[] = { { "Kod", "Kód" }, { "Kod2", "Kód 2" }, { "OznaceniMedia", "Označení média" },
            { "DatumPorizeni", "Datum pořízení" }, { "DatumVyrazeni", "Datum vyřazení" },
            { "ZalohaNaKartu", "Záloha na kartu" }, { "sablona", "Biometrická šablona" } };
        // A column that the table does not have is passed over, so the captions do not depend on
        // an exact set of columns.
        for (const auto& l : labels)
            if (TField* f = q->FindField(QString::fromLatin1(l.field)))
                f->setDisplayLabel(_(QString::fromUtf8(l.label)));
        for (const char* day : { "DatumPorizeni", "DatumVyrazeni" })
            if (TField* f = q->FindField(QString::fromLatin1(day)))
                f->DisplayFormat = QStringLiteral("d.m.yyyy");
        if (TField* f = q->FindField(QStringLiteral("sablona")))
            f->ReadOnly = true;
        // Typing a code in the form or the grid also sets the second code, as long as just one
        // code is in use.
        if (TField* f = q->FindField(QStringLiteral("Kod")))
            f->OnChange = [this](TField&) { ADOQueryKodChange(); };
        // Adds a field that shows a text for a stored key. For Blokovana with the value 0, the row
        // of S_AnoNe whose kod is 0 is found and its popis displayed; the record itself keeps the
        // 0.
        auto lookup = [&](const char* name, const QString& label, const char* key, TADOQuery* list, const char* listKey,
                          const char* result) {
            TField& look = q->AddField(QString::fromLatin1(name), ftString, 80, fkLookup);
            look.setDisplayLabel(label);
            look.KeyFields = QString::fromLatin1(key);
            look.LookupDataSet = list;
            look.LookupKeyFields = QString::fromLatin1(listKey);
            look.LookupResultField = QString::fromLatin1(result);
        };
        lookup("ZpusobVyrazeniLook", _(QStringLiteral("Způsob vyřazení")), "ZpusobVyrazeni", Q_ZpusobVyrazeni, "Kod",
            "Popis");
        lookup("BlokovanaLook", _(QStringLiteral("Blokována")), "Blokovana", Q_AnoNe, "kod", "popis");
        // The lists are opened here so that the look-ups have rows to search; the main query is
        // left closed.
        Q_ZpusobVyrazeni->Open();
        Q_AnoNe->Open();
    }
    m_ownedQuery = std::move(q);
    return m_ownedQuery.get();
}

TBrowserFormClass TCSB_Karta::getBrowserFormClass()
{
    return TBrowserFormClass::of<TForm_Karta>();
}

// Sets the columns and their order. The second code gets a column just when two codes are in use;
// otherwise it repeats the first one.
void TCSB_Karta::createDBGridColumns()
{
    TDBGridColumns& columns = DBGrid->Columns();
    columns.BeginUpdate();
    columns.Clear();
    const bool twoCodes = UsesTwoMediumCodes();
    for (const char* name : { "ID", "Kod", "kod2", "OznaceniMedia", "DatumPorizeni", "DatumVyrazeni",
             "ZpusobVyrazeniLook", "ZalohaNaKartu", "BlokovanaLook", "sablona" }) {
        if (!twoCodes && qstrcmp(name, "kod2") == 0)
            continue;
        TColumn* column = columns.Add();
        column->setFieldName(QString::fromLatin1(name));
        if (qstrcmp(name, "sablona") == 0)
            column->setReadOnly(true);
    }
    columns.setState(TDBGridColumns::csCustomized);
    columns.EndUpdate();
    TAbstractClientServerBrowser::createDBGridColumns();
}

// The day the filter refers to: the present moment while the current day is followed, otherwise
// the stored day. The picker itself is read when there is no container to ask.
TDateTime TCSB_Karta::filterDay() const
{
    if (CheckBoxAktualniDen->isChecked())
        return Now();
    return ccf ? ccf->currentGetDateTimeDefault(kDay, Now()) : EncodeDateTime(DateTimePickerDen->date());
}

// Builds the condition for the chosen radio button. The first button, no button or no data module
// gives an empty text, which means no restriction.
QString TCSB_Karta::getStaticFilter()
{
    const int index = RadioGroup->checkedId();
    TAbstractDataModule* dm = MainDataModule();
    if (index <= 0 || !dm)
        return {};
    const QString D = dm->dateTimeToSQLConst(filterDay(), false);
    // A medium is assigned from the day it was handed out up to, but not including, the moment of
    // its return. Handed out on 1 March and returned on 5 March at midnight, it is assigned on the
    // 4th and free on the 5th. No return date means it is still out. Both %1 take the same day.
    const QString assigned = QStringLiteral("exists (select P.KodKarty from PrirazeniKarty P where (P.KodKarty = "
                                            "Karta.Kod) and (P.DatumPrideleni <= %1) and ((P.DatumVraceni is null) or "
                                            "(P.DatumVraceni > %1)))")
                                 .arg(D);
    // The second choice is the exact negation of the first, so media that were never handed out
    // count as not assigned.
    return index == 1 ? QStringLiteral("(%1)").arg(assigned) : QStringLiteral("(not %1)").arg(assigned);
}

// Does nothing while the stored choice is being restored or when the user may not read the table.
void TCSB_Karta::applyFilter()
{
    if (m_restoring || !userCanReadTable)
        return;
    activateCurrentFilter();
}

// Reached from both the check box and the action, after the one has been brought in line with the
// other.
void TCSB_Karta::A_AktualniDenExecute()
{
    const bool today = CheckBoxAktualniDen->isChecked();
    DateTimePickerDen->setEnabled(!today);
    if (ccf)
        ccf->currentSetBooleanDefault(kToday, today, true);
    applyFilter();
}

void TCSB_Karta::DateTimePickerDenChange()
{
    if (m_restoring)
        return;
    // The day is stored before the filter is applied, because filterDay reads it back from the
    // container and would otherwise still see the old one.
    if (ccf)
        ccf->currentSetDateTimeDefault(kDay, EncodeDateTime(DateTimePickerDen->date()), 0);
    applyFilter();
}

void TCSB_Karta::RadioGroupClick()
{
    // With no button checked the group reports -1, which is stored as 0, the choice without
    // restriction.
    if (ccf)
        ccf->currentSetIntegerDefault(kRadioGroup, qMax(0, RadioGroup->checkedId()), 0);
    applyFilter();
}

// The base class prepares the record first; then it gets today as its day of acquisition, is not
// blocked and has no way of retirement.
void TCSB_Karta::onNewRecordAction()
{
    TAbstractClientServerBrowser::onNewRecordAction();
    TCustomADODataSet* ds = mainDataSet();
    ds->FieldByName(QStringLiteral("DatumPorizeni")).setAsDateTime(Date());
    ds->FieldByName(QStringLiteral("Blokovana")).setAsInteger(0);
    ds->FieldByName(QStringLiteral("ZpusobVyrazeni")).setValue(QVariant());
}

// A new record goes through PostMediumWithNextID, which calls the base class once the ID is set;
// an edited one goes straight to the base class.
void TCSB_Karta::postCurrentRecord()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds || ds->State() != dsInsert) {
        TAbstractClientServerBrowser::postCurrentRecord();
        return;
    }
    PostMediumWithNextID(*ds, [this] { TAbstractClientServerBrowser::postCurrentRecord(); });
}

// With a single code in use Kod2 is kept equal to Kod. With two codes the second is the user's own
// and must not be overwritten.
void TCSB_Karta::ADOQueryKodChange()
{
    if (UsesTwoMediumCodes() || !ADOQuery)
        return;
    if (TField* kod2 = ADOQuery->FindField(QStringLiteral("Kod2")))
        kod2->setAsString(ADOQuery->FieldByName(QStringLiteral("Kod")).AsString());
}

// Reads a card and opens its record. Nothing happens when no code was read or the list is not
// open, and an unknown code opens no form.
void TCSB_Karta::A_VyhledatPodlenacteneKartyExecute()
{
    TMainDataModule* dm = mainModule();
    if (!dm)
        return;
    TWaitCursor hourglass;
    const QString code = dm->readCurrentIDMedium(5000, true);
    TCustomADODataSet* ds = mainDataSet();
    if (code.isEmpty() || !ds || !ds->Active())
        return;
    if (ds->Locate(QStringLiteral("kod"), code))
        editRecord();
}

// ---------------------------------------------------------------- cells

TKartaGridDelegate::TKartaGridDelegate(TDBGrid* grid)
    : TDBGridDelegate(grid)
    , m_grid(grid)
{
}

// The base class paints first, and the template column is then painted over; other columns keep
// what the base drew.
void TKartaGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    TDBGridDelegate::paint(painter, option, index);
    TColumn* column = m_grid->gridModel().column(index.column());
    if (!column || column->FieldName().compare(QLatin1String("sablona"), Qt::CaseInsensitive) != 0)
        return;
    // The frame's text of a template says nothing: the cell is cleared to
    // its background and marked when a template is stored.
    const QPalette& pal = m_grid->palette();
    const QModelIndex current = m_grid->currentIndex();
    const bool currentRow = current.isValid() && current.row() == index.row();
    // The cell is highlighted if its row is selected, or if it is the current cell. With row
    // selection the whole current row counts, and the current one shows just with focus or when
    // the grid keeps its selection visible.
    const bool showSelection = m_grid->hasFocus() || (m_grid->Options() & dgAlwaysShowSelection);
    const bool selected = index.data(TDBGridModel::RowSelectedRole).toBool()
        || (showSelection && currentRow && (current.column() == index.column() || (m_grid->Options() & dgRowSelect)));
    QColor background
        = column->Color() == clWindow ? pal.color(QPalette::Base) : WinColorToQColor(column->Color(), pal);
    // A row colour replaces the column's, with -1 meaning that the row has none. Selection wins
    // over both.
    const TColor rowBackground = TColor(index.data(TDBGridModel::RowBackgroundRole).toInt());
    if (!selected && rowBackground != -1)
        background = WinColorToQColor(rowBackground, pal);
    if (selected)
        background = pal.color(QPalette::Highlight);
    const QRect r = option.rect;
    painter->save();
    painter->fillRect(r, background);
    // A non-empty text means that a template is stored. The circle is as high as the row and
    // centred across: in a cell 100 wide and 20 high it starts 40 from the left edge.
    if (!index.data(Qt::DisplayRole).toString().isEmpty()) {
        const int d = r.height();
        const QRect circle(r.left() + (r.width() - d) / 2, r.top(), d, d);
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(Qt::NoPen);
        painter->setBrush(WinColorToQColor(kTemplateColor));
        painter->drawEllipse(circle);
    }
    painter->restore();
}

// ---------------------------------------------------------------- card file

namespace {

// An empty text is stored as null, so a field left out of the file does not become an empty string
// in the table.
QVariant textValue(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

template <class T> QVariant optionalValue(const std::optional<T>& value)
{
    return value ? QVariant(*value) : QVariant();
}

// A null date becomes 0, which the export takes as no date.
TDateTime fieldDay(const TField& f)
{
    return f.IsNull() ? 0 : f.AsDateTime();
}

} // namespace

// The reading form reports nothing back, so the list is refreshed whether or not cards were added.
void TCSB_Karta::A_ImportKaretZterminaluExecute()
{
    TNacteniKaretZTerminalu_Form::ShowReading();
    refreshDataSet(true);
}

// Adds the media of a text file to the table. The whole file is read and closed before the
// transaction begins, which also gives the number of lines for the progress bar.
void TCSB_Karta::A_ImportZeSouboruExecute()
{
    TFileRequest request;
    request.caption = _(QStringLiteral("Výběr importního souboru nových karet"));
    request.filter = _(QStringLiteral("Importní soubor (*.txt)|*.txt"));
    request.owner = this;
    const QString fileName = DialogService().chooseFile(request);
    TAbstractDataModule* dm = MainDataModule();
    if (fileName.isEmpty() || !dm || !dm->Connection)
        return;
    TADOConnection& c = *dm->Connection;
    std::unique_ptr<TProgressObject> progress(
        TProgressObject::CreateProgressBar(_(QStringLiteral("Import ID médií")), true, true, false));
    progress->SetDetailLabelCaption(_(QStringLiteral("Otevření souboru: ")) + fileName);
    progress->Show();
    // Logged before the file is opened, so an attempt that fails is recorded too.
    dm->addRecordToLog(_(QStringLiteral("Imort ID médií ze souboru:")) + QLatin1Char(' ') + fileName,
        QStringLiteral("Import/Export"), QString());
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(Format(_(QStringLiteral("Soubor \"%s\" nelze otevřít: %s")), { fileName, file.errorString() }));
    const QStringList lines = CardFileLines(file.readAll());
    file.close();
    progress->SetMaxValue(int(lines.size()));
    // The lines stand or fall together: a corrected file can be imported
    // again from its first line.
    c.BeginTrans();
    try {
        int done = 0;
        for (const QString& line : lines) {
            // An error on a line is thrown again with the number of that line, counted from one:
            // when the third line fails, done is 2 and the message says 3. The new exception then
            // reaches the outer handler, which rolls back.
            try {
                const TCardFileRecord r = ParseCardFileLine(line);
                progress->SetDetailLabelCaption(
                    _(QStringLiteral("Karta: ")) + QLatin1Char('\'') + r.Kod + QLatin1Char('\''));
                // The check for a known code uses the same connection and so sees the lines
                // inserted earlier in this transaction. A code that occurs twice in the file is
                // refused at its second line.
                InsertWithNextSerialNumber(c, QStringLiteral("Karta"), QStringLiteral("ID"), QString(), [&](int id) {
                    TADOQuery known;
                    known.setConnection(&c);
                    known.SQL().setText(QStringLiteral("select Kod from Karta where Kod = :Kod"));
                    known.Parameters().ParamByName(QStringLiteral("Kod")).Value = r.Kod;
                    known.Open();
                    if (!known.IsEmpty())
                        throw Exception(
                            Format(_(QStringLiteral("ID médium s kódem \"%s\" již v databázi je!")), { r.Kod }));
                    known.Close();
                    // The values are matched to the columns by position, so both lists have to
                    // change together; the ID comes third, after the two codes.
                    c.Execute(
                        QStringLiteral("insert into Karta (kod, kod2, ID, OznaceniMedia, DatumPorizeni, "
                                       "DatumVyrazeni, Blokovana, ZpusobVyrazeni, ZalohaNaKartu) values (?, ?, ?, "
                                       "?, ?, ?, ?, ?, ?)"),
                        { textValue(r.Kod), textValue(r.Kod2), id, textValue(r.OznaceniMedia),
                            c.bindValue(r.DatumPorizeni.isValid() ? QVariant(r.DatumPorizeni) : QVariant(), ftDateTime),
                            c.bindValue(r.DatumVyrazeni.isValid() ? QVariant(r.DatumVyrazeni) : QVariant(), ftDateTime),
                            optionalValue(r.Blokovana), optionalValue(r.ZpusobVyrazeni),
                            optionalValue(r.ZalohaNaKartu) });
                });
            } catch (const EAbort&) {
                // An abort passes on unchanged, since wrapping it would turn a quiet end into an
                // error message.
                throw;
            } catch (const std::exception& e) {
                throw Exception(Format(_(QStringLiteral("Chyba na řádku %d importního souboru: %s")),
                    { done + 1, QString::fromUtf8(e.what()) }));
            }
            ++done;
            const bool stopped = progress->Step();
            // The hook runs after the step and before the test for a stop, so setting
            // ClickedStorno in it ends the loop at this line.
            if (fileStepSeam)
                fileStepSeam(*progress, done);
            // A stop by the operator leads to the commit: stopped after the third line of ten, the
            // import keeps three media. An error takes the other way, through the rollback.
            if (stopped || progress->ClickedStorno)
                break;
        }
        c.CommitTrans();
    } catch (...) {
        // A failing rollback is swallowed so that the error which caused it is the one passed on.
        try {
            c.RollbackTrans();
        } catch (...) {
        }
        throw;
    }
    // The progress window is closed before the list is read again.
    progress.reset();
    refreshDataSet(false);
}

// Writes the rows of the list to a text file, one line per medium, in the order of the data set;
// the quick filter therefore also limits the export. Nothing is written if no file was chosen or
// the list is not open.
void TCSB_Karta::A_ExportDoSouboruExecute()
{
    TFileRequest request;
    request.filter = _(QStringLiteral("Exportní soubor (*.txt)|*.txt"));
    request.defaultExtension = QStringLiteral("txt");
    request.owner = this;
    const QString fileName = ChooseFileToSave(request);
    TCustomADODataSet* ds = mainDataSet();
    if (fileName.isEmpty() || !ds || !ds->Active())
        return;
    std::unique_ptr<TProgressObject> progress(
        TProgressObject::CreateProgressBar(_(QStringLiteral("Export ID médií")), true, true, false));
    progress->SetDetailLabelCaption(_(QStringLiteral("Vytvoření souboru: ")) + fileName);
    progress->SetMaxValue(ds->RecordCount());
    progress->Show();
    // Two guards restore the list even after an exception. They are destroyed in reverse order:
    // the controls are switched on first, and then the cursor returns to the first row, so the
    // grid follows it.
    struct BackToFirst {
        TCustomADODataSet* ds;
        ~BackToFirst()
        {
            if (ds->Active())
                ds->First();
        }
    } backToFirst { ds };
    ds->DisableControls();
    struct Enable {
        TCustomADODataSet* ds;
        ~Enable() { ds->EnableControls(); }
    } enable { ds };
    // The file is replaced only once every line is written (or the operator
    // stopped); a refusal leaves the old one as it was.
    ReplaceFile(fileName, [&](QIODevice& out) {
        int done = 0;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const QString kod = ds->FieldByName(QStringLiteral("Kod")).AsString();
            progress->SetDetailLabelCaption(_(QStringLiteral("Karta: ")) + kod);
            // The one way out of the loop on a stop. A stop reported by Step sets this same flag
            // below and takes effect here before the next row, so the row just written stays in
            // the file.
            if (progress->ClickedStorno)
                break;
            TCardFileRecord r;
            r.Kod = kod;
            r.Kod2 = ds->FieldByName(QStringLiteral("Kod2")).AsString();
            r.OznaceniMedia = ds->FieldByName(QStringLiteral("OznaceniMedia")).AsString();
            // The check comes before the row is written. One text with a semicolon or a line break
            // refuses the whole export, and the message names the medium by its code.
            for (const QString& text : { r.Kod, r.Kod2, r.OznaceniMedia })
                if (!CardFileFieldWritable(text))
                    throw Exception(Format(_(QStringLiteral("ID médium s kódem \"%s\" nelze exportovat: jeho kód, "
                                                            "kód 2 nebo označení obsahuje středník nebo konec "
                                                            "řádku!")),
                        { kod }));
            // The time of day is dropped: 5 March 14:30 is exported as 5 March. A null date leaves
            // the field of the record unset.
            if (TDateTime d = fieldDay(ds->FieldByName(QStringLiteral("DatumPorizeni"))); d != 0)
                r.DatumPorizeni = DateOf(d);
            if (TDateTime d = fieldDay(ds->FieldByName(QStringLiteral("DatumVyrazeni"))); d != 0)
                r.DatumVyrazeni = DateOf(d);
            // Null numbers leave the optional empty, which the import turns back into null, so a
            // missing value and a zero stay apart.
            for (auto [name, target] :
                { std::pair { "Blokovana", &r.Blokovana }, { "ZpusobVyrazeni", &r.ZpusobVyrazeni } })
                if (const TField& f = ds->FieldByName(QString::fromLatin1(name)); !f.IsNull())
                    *target = f.AsInteger();
            if (const TField& f = ds->FieldByName(QStringLiteral("ZalohaNaKartu")); !f.IsNull())
                r.ZalohaNaKartu = f.AsFloat();
            const QByteArray line = CardFileLine(r);
            // A write that takes fewer bytes than the line has, or reports an error by -1, ends
            // the export.
            if (out.write(line) != line.size())
                throw Exception(Format(_(QStringLiteral("Do souboru \"%s\" nelze zapsat!")), { fileName }));
            ++done;
            const bool stopped = progress->Step();
            if (fileStepSeam)
                fileStepSeam(*progress, done);
            if (stopped)
                progress->ClickedStorno = true;
        }
    });
}
