/*
 * Browses menu items of one day, one refekta and, optionally, one meal type, all picked in a fast
 * filter panel above a read-only grid. The panel's controls hold the filter state; getStaticFilter
 * turns them into SQL conditions, and user changes go through reapply, which activates the filter
 * again. That path stays closed until initializeBrowser has opened the lookup lists and restored
 * the stored choices. Date changes made in the open calendar are held back until its popup hides,
 * and the destructor saves the type choice.
 */
#include "domain/ordering/ui/BI_JidelnicekProKopii_Jidelnicek.h"

#include "database/DBPlatform.h"
#include "database/DBSQLUtils.h"
#include "domain/ordering/ui/JidelnicekOwner.h"
#include "domain/ordering/ui/MealsCommon.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/RegionalSettings.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QToolButton>

#include <cmath>

namespace {

const QString kTypSet = QStringLiteral("Filter_TypDennihoJidla_Set");
const QString kTyp = QStringLiteral("Filter_TypDennihoJidla");
const QString kBrowserMime = QStringLiteral("application/x-refekta-browser");

// A null key, meaning nothing is selected, becomes an empty string, which TypDennihoJidla_Filter's
// caller treats as no condition.
QString keyText(const TDBLookupComboBox* box)
{
    const QVariant v = box->KeyValue();
    return v.isNull() ? QString() : v.toString();
}

} // namespace

// The search starts at the given widget itself and climbs the parents, so the nearest implementer
// wins; the result is null when none is found.
IJidelnicekOwner* FindJidelnicekOwner(QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (auto* owner = dynamic_cast<IJidelnicekOwner*>(w))
            return owner;
    return nullptr;
}

TCSBI_JidelnicekProKopii_Jidelnicek::TCSBI_JidelnicekProKopii_Jidelnicek(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractNestedBrowser(AOwner, _ccf, _IDParameter, _extraData)
    , Q_Refekta(mealsui::ListQuery(
          "Q_Refekta", QStringLiteral("SELECT kod, popis FROM Rozdeleni WHERE kodTypuRozdeleni = 8 ORDER BY kod")))
    , Q_TypJidla(
          mealsui::ListQuery("Q_TypJidla", QStringLiteral("SELECT kod, popis FROM TypDennihoJidla ORDER BY poradi")))
    , DS_Refekta(std::make_unique<TDataSource>(Q_Refekta.get()))
    , DS_TypJidla(std::make_unique<TDataSource>(Q_TypJidla.get()))
{
    auto* fast = new QHBoxLayout(PanelFastFilter);
    fast->setContentsMargins(4, 2, 4, 2);
    B_PredchoziDen = new QToolButton(PanelFastFilter);
    B_PredchoziDen->setObjectName(QStringLiteral("B_PredchoziDen"));
    B_PredchoziDen->setArrowType(Qt::LeftArrow);
    B_PredchoziDen->setToolTip(QStringLiteral("Předchozí den"));
    DTP_Datum = new TDateTimePicker(PanelFastFilter);
    // The starting day is a week before today. It is set before dateChanged is connected, so it
    // triggers no reload.
    DTP_Datum->setDate(DateOf(Date() - 7));
    DTP_Datum->setObjectName(QStringLiteral("DTP_Datum"));
    B_DalsiDen = new QToolButton(PanelFastFilter);
    B_DalsiDen->setObjectName(QStringLiteral("B_DalsiDen"));
    B_DalsiDen->setArrowType(Qt::RightArrow);
    B_DalsiDen->setToolTip(QStringLiteral("Další den"));
    LabelDenVTydnu = new QLabel(PanelFastFilter);
    LabelDenVTydnu->setObjectName(QStringLiteral("LabelDenVTydnu"));
    LabelDenVTydnu->setMinimumWidth(24);
    auto lookup = [this](const char* name, TDataSource* list) {
        auto* box = new TDBLookupComboBox(PanelFastFilter);
        box->setObjectName(QString::fromLatin1(name));
        box->setListSource(list);
        box->setKeyField(QStringLiteral("kod"));
        box->setListField(QStringLiteral("kod;popis"));
        box->setListFieldIndex(0);
        box->setMinimumWidth(120);
        return box;
    };
    DBLCB_Refekta = lookup("DBLCB_Refekta", DS_Refekta.get());
    CB_TypJidla = new QCheckBox(QStringLiteral("Typ jídla"), PanelFastFilter);
    CB_TypJidla->setObjectName(QStringLiteral("CB_TypJidla"));
    DBLCB_TypJidla = lookup("DBLCB_TypJidla", DS_TypJidla.get());
    fast->addWidget(B_PredchoziDen);
    fast->addWidget(DTP_Datum);
    fast->addWidget(B_DalsiDen);
    fast->addWidget(LabelDenVTydnu);
    fast->addSpacing(8);
    fast->addWidget(new QLabel(QStringLiteral("Refekta"), PanelFastFilter));
    fast->addWidget(DBLCB_Refekta);
    fast->addSpacing(8);
    fast->addWidget(CB_TypJidla);
    fast->addWidget(DBLCB_TypJidla);
    fast->addStretch(1);
    PanelFastFilter->setVisible(true);

    // The two day buttons only change the date; the reload follows from the dateChanged signal
    // connected below.
    connect(B_PredchoziDen, &QToolButton::clicked, this, [this] { B_PredchoziDenClick(); });
    connect(B_DalsiDen, &QToolButton::clicked, this, [this] { B_DalsiDenClick(); });
    connect(DTP_Datum, &QDateTimeEdit::dateChanged, this, [this] { DTP_DatumChange(); });
    // The popup is the calendar widget's top-level window. Its Hide event is what tells
    // eventFilter that the user has finished choosing a day.
    m_calendarPopup = DTP_Datum->calendarWidget()->window();
    m_calendarPopup->installEventFilter(this);
    connect(DBLCB_Refekta, &TDBLookupControl::Click, this, [this] { mealsui::RunGuarded([this] { reapply(); }); });
    // The clicked signal fires for user clicks but not for setChecked, so restoring the stored
    // state in initializeBrowser does not start a reload from here.
    connect(CB_TypJidla, &QCheckBox::clicked, this, [this] {
        DBLCB_TypJidla->setEnabled(CB_TypJidla->isChecked());
        mealsui::RunGuarded([this] { reapply(); });
    });
    connect(DBLCB_TypJidla, &TDBLookupControl::Click, this, [this] {
        // While the box is unticked the type plays no part in the filter, so a new type needs no
        // reload.
        if (CB_TypJidla->isChecked())
            mealsui::RunGuarded([this] { reapply(); });
    });

    DBGrid->setReadOnly(true);
    // Drag events arrive at the viewport rather than at the grid around it, so both the drop
    // permission and the event filter belong there.
    DBGrid->viewport()->setAcceptDrops(true);
    DBGrid->viewport()->installEventFilter(this);
    LabelDenVTydnu->setText(FormatDateTime(QStringLiteral("ddd"), DatumJidelnicku()));
}

TCSBI_JidelnicekProKopii_Jidelnicek::~TCSBI_JidelnicekProKopii_Jidelnicek()
{
    // Settings are read from the controls, which are still alive here because the widget base
    // class deletes its children later. The data sources are members and go before those children,
    // so the boxes must let go of them first.
    storeSettings();
    DBLCB_Refekta->setListSource(nullptr);
    DBLCB_TypJidla->setListSource(nullptr);
}

void TCSBI_JidelnicekProKopii_Jidelnicek::loadRowSettings()
{
    TAbstractNestedBrowser::loadRowSettings();
    // Wrapping the hook again on a later call would capture this lambda as the previous hook and
    // lengthen the chain each time.
    if (m_rowHookChained)
        return;
    m_rowHookChained = true;
    // The grid reads a row with the dataset on its record.
    DBGrid->setRowColorHook([this, settings = DBGrid->rowColorHook()](
                                const TDBGridCellColorRequest& request, TColor& background, TColor& text) {
        // The earlier hook runs first, so a meal type's own colour overrides the text colour it
        // set. The background stays as that hook left it, and a null colour changes nothing.
        if (settings)
            settings(request, background, text);
        TCustomADODataSet* ds = mainDataSet();
        const TField* f = ds ? ds->FindField(QStringLiteral("barvaFontTypu")) : nullptr;
        if (f && !f->IsNull())
            text = TColor(f->AsInteger());
    });
}

TCustomADODataSet* TCSBI_JidelnicekProKopii_Jidelnicek::getBrowserDataSet()
{
    // The query is built on first request and kept by this object; callers get a plain pointer to
    // the same instance each time. The outer join keeps items whose type has no matching row, with
    // a null colour.
    if (!m_ownedQuery)
        m_ownedQuery = mealsui::ListQuery("Q_PolozkaJidelnicku",
            QStringLiteral("SELECT PolozkaJidelnicku.*, TypDennihoJidla.BarvaFont AS barvaFontTypu\n"
                           "FROM PolozkaJidelnicku LEFT OUTER JOIN TypDennihoJidla ON (TypDennihoJidla.Kod = "
                           "PolozkaJidelnicku.TypDennihoJidla)\n"
                           "ORDER BY TypDennihoJidla.Poradi, PolozkaJidelnicku.CisloNabidky"));
    return m_ownedQuery.get();
}

void TCSBI_JidelnicekProKopii_Jidelnicek::createDataSetFields()
{
    TAbstractNestedBrowser::createDataSetFields();
    // The joined colour serves only the row colour hook, so it is kept in the dataset but not
    // shown as a column.
    if (TField* f = mainDataSet()->FindField(QStringLiteral("barvaFontTypu")))
        f->Visible = false;
}

void TCSBI_JidelnicekProKopii_Jidelnicek::initializeBrowser()
{
    TAbstractNestedBrowser::initializeBrowser();
    // The lists must be open before the stored type can be located below; without a connection
    // they stay closed and the type is not restored.
    for (TADOQuery* q : { Q_Refekta.get(), Q_TypJidla.get() })
        if (q->Connection() && !q->Active())
            q->Open();
    if (IJidelnicekOwner* owner = FindJidelnicekOwner(parentWidget()))
        DBLCB_Refekta->setKeyValue(owner->refekta().isEmpty() ? QVariant() : QVariant(owner->refekta()));
    const bool set = ccf && ccf->currentGetBooleanDefault(kTypSet, false);
    const QString type = ccf ? ccf->currentGetStringDefault(kTyp, QString()) : QString();
    CB_TypJidla->setChecked(set);
    // A type deleted meanwhile is not restored.
    if (!type.isEmpty() && Q_TypJidla->Active() && Q_TypJidla->Locate(QStringLiteral("kod"), type))
        DBLCB_TypJidla->setKeyValue(type);
    DBLCB_TypJidla->setEnabled(set);
    // Set last, so that a reapply during the setup above could only refresh the weekday label.
    m_ready = true;
}

void TCSBI_JidelnicekProKopii_Jidelnicek::storeSettings()
{
    if (!ccf)
        return;
    ccf->currentSetBooleanDefault(kTypSet, CB_TypJidla->isChecked(), false);
    // The type key is saved even when the box is unticked, so the last choice is there again when
    // the user ticks it.
    ccf->currentSetStringDefault(kTyp, keyText(DBLCB_TypJidla), QString());
}

TDateTime TCSBI_JidelnicekProKopii_Jidelnicek::DatumJidelnicku() const
{
    return EncodeDateTime(DTP_Datum->date());
}

QString TCSBI_JidelnicekProKopii_Jidelnicek::Refekta() const
{
    return keyText(DBLCB_Refekta);
}

QString TCSBI_JidelnicekProKopii_Jidelnicek::TypDennihoJidla_Filter() const
{
    return CB_TypJidla->isChecked() ? keyText(DBLCB_TypJidla) : QString();
}

// The day and refekta conditions are always added, the type condition only when the box is ticked
// and a type is selected. With type 2 selected and the box ticked there are three parts; after
// unticking it there are two.
QString TCSBI_JidelnicekProKopii_Jidelnicek::getStaticFilter()
{
    TADOConnection* c = mainDataSet()->Connection();
    QStringList parts;
    parts << QStringLiteral("PolozkaJidelnicku.Den = %1")
                 .arg(DB_DateToSQLConst(*c, false, std::floor(DatumJidelnicku())));
    parts << QStringLiteral("PolozkaJidelnicku.Refekta = %1").arg(DB_VariantToSQLConst(c, Refekta(), false));
    if (!TypDennihoJidla_Filter().isEmpty())
        parts << QStringLiteral("PolozkaJidelnicku.TypDennihoJidla = %1")
                     .arg(DB_VariantToSQLConst(c, TypDennihoJidla_Filter(), false));
    return ConcatenateWherePartsOfSQL(parts);
}

void TCSBI_JidelnicekProKopii_Jidelnicek::reapply()
{
    // The label is refreshed even before the browser is ready, since it depends on the date alone.
    LabelDenVTydnu->setText(FormatDateTime(QStringLiteral("ddd"), DatumJidelnicku()));
    if (m_ready)
        activateCurrentFilter();
}

void TCSBI_JidelnicekProKopii_Jidelnicek::DTP_DatumChange()
{
    // A day chosen while the calendar is open counts when it closes.
    if (DTP_Datum->calendarWidget()->isVisible()) {
        // Paging through several days in the open calendar thus costs one reload instead of one
        // for each change. The weekday label waits as well.
        m_pendingDate = true;
        return;
    }
    mealsui::RunGuarded([this] { reapply(); });
}

void TCSBI_JidelnicekProKopii_Jidelnicek::B_PredchoziDenClick()
{
    // addDays crosses month and year ends, so going back from 1 January gives 31 December of the
    // year before.
    DTP_Datum->setDate(DTP_Datum->date().addDays(-1));
}

void TCSBI_JidelnicekProKopii_Jidelnicek::B_DalsiDenClick()
{
    DTP_Datum->setDate(DTP_Datum->date().addDays(1));
}

bool TCSBI_JidelnicekProKopii_Jidelnicek::eventFilter(QObject* watched, QEvent* event)
{
    // Closing the calendar without a date change leaves the flag unset and reloads nothing. The
    // event is not consumed here, so it goes on to the base class.
    if (m_calendarPopup && watched == m_calendarPopup && event->type() == QEvent::Hide && m_pendingDate) {
        m_pendingDate = false;
        mealsui::RunGuarded([this] { reapply(); });
    }
    if (DBGrid && watched == DBGrid->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases. Both
            // must be accepted for a drop to follow; drags without the browser format fall through
            // to the base class.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (drag->mimeData() && drag->mimeData()->hasFormat(kBrowserMime)) {
                drag->acceptProposedAction();
                return true;
            }
            break;
        }
        case QEvent::Drop: {
            // Accepted from any grid, and nothing comes of it.
            auto* drop = static_cast<QDropEvent*>(event);
            drop->acceptProposedAction();
            return true;
        }
        default:
            break;
        }
    }
    return TAbstractNestedBrowser::eventFilter(watched, event);
}
