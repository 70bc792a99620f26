/*
 * Runs the meal-ordering window of one diner: a week calendar, meal-type toggles, a paged menu
 * with plus and minus buttons, and overviews of orders, account and attendance. The ordering
 * manager holds the day, the canteen and the menu items; the list box merely points at those
 * items, so it is emptied before they are reloaded. A change of day passes through menu, paging,
 * row buttons and balance in that order. A press is checked, confirmed, written and followed by a
 * reload of the counts. Modal steps may let another diner's card take over the form, which a
 * generation counter detects.
 */
#include "domain/ordering/ui/F_Objednavani.h"

#include "client/mainDM.h"
#include "database/DBSecurity.h"
#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "domain/ordering/Burza.h"
#include "domain/ordering/ui/ATouchscreenDialog.h"
#include "domain/ordering/ui/F_PrehledDochazky.h"
#include "domain/ordering/ui/F_WaitMessage.h"
#include "domain/ordering/ui/F_TouchscreenMsg.h"
#include "domain/ordering/ui/F_VyberRefekty.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"
#include "foundation/FormatFloat.h"
#include "foundation/GDatutil.h"
#include "foundation/RegionalSettings.h"
#include "frame/ADModule.h"
#include "frame/ANestBrw.h"
#include "frame/ASSForm.h"
#include "frame/ScriptingInterface.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/WinColors.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include <cmath>

namespace {

// Without a main data module the name is empty, so the form can still be built. The name goes to
// the manager's constructor and to the two exchange calls in ZmenaObjednavky.
QString loggedUser()
{
    TMainDataModule* dm = MainDM();
    return dm ? dm->userName() : QString();
}

// A missing data module or missing settings count as "not allowed", so the exchange stays off
// until a setting clearly turns it on.
bool exchangeAllowed()
{
    TMainDataModule* dm = MainDM();
    return dm && dm->settings && dm->settings->BurzaPovolena();
}

} // namespace

TMgr_ObjednavaniRefekta::TMgr_ObjednavaniRefekta(QWidget* AOwner, TADOConnection* _connection,
    bool _objednavaniPoUzaverce, bool _zruseniPoUzaverce, const QString& DBLogSrcDescription)
    : TMgr_Objednavani(_connection, _objednavaniPoUzaverce, _zruseniPoUzaverce, DBLogSrcDescription,
        TAbstractDataModule::getApplicationID(), loggedUser())
{
    // Copied once when the manager is built, and taken from the main data module's settings, not
    // from the connection passed in.
    fBurzaPovolena = exchangeAllowed();
    fOwner = AOwner;
}

TMgr_ObjednavaniRefekta::~TMgr_ObjednavaniRefekta() = default;

// Prompts that the manager raises go through the same message form as those of the ordering form.
// They therefore appear over fOwner, and closeOpenQuestions can take them down when the diner
// changes.
bool TMgr_ObjednavaniRefekta::Question(const QString& Text, bool AnoActive)
{
    return TTouchscreenMessageForm::Question(fOwner, Text, AnoActive, QuestionCloseTime);
}

int TMgr_ObjednavaniRefekta::ShowMessage(
    const QString& Text, const QString& caption1, const QString& caption2, const QString& caption3)
{
    return TTouchscreenMessageForm::ShowMessage(fOwner, Text, caption1, caption2, caption3, QuestionCloseTime);
}

// ================================================================ the form

namespace {

// Design-time sizes of the form, made for a screen 768 pixels high; the
// layout scales them by the screen.
struct TDesign {
    int vertSpaceTop = 4;
    // The two top heights are already final values for their resolution and are used without
    // scaling: 72 * 1024 / 768 = 96. Measures without a resolution in their name mostly pass
    // through x() in computeLayout.
    int topMain768 = 72;
    int topMain1024 = 96;
    int vertSpaceTopMiddle = 4;
    int datumZpet = 64; // SB_Datum_Zpet: the calendar cell and meal-type button size
    int labelHeight = 20; // "Typy jídel", "Výběr dne"
    int vertSpaceMiddleBottom = 4;
    int objLabelsMain = 64;
    int lDatum = 26;
    int plus1 = 60; // SB_Plus__1
    int horizSpace = 6;
    // Column widths of the menu. The meal column has no entry, because it takes whatever the
    // others leave free.
    int cislo = 56, typ = 56, objednano = 84, vydano = 72, cenaDotovana = 84, cenaCelkova = 84, burza = 80;
    int fontLabel = 10, fontCalendar = 10, fontDatum = 14, fontHeader = 9, fontPage = 12, fontButtons = 10;
};
const TDesign kDesign;

// Two of these colours serve twice: kOrdered also fills the selected day in the calendar, and
// kLine is also the weekend text and the dark edge of the calendar cells. Changing one changes
// both places.
constexpr TColor kOrdered = 115704;
constexpr TColor kOffered = 11843825;
constexpr TColor kLine = 8421504;
constexpr TColor kConfirmed = 14458368;
constexpr TColor kNoMenu = 11119017;
constexpr TColor kNotOrderable = 7960953;

QColor col(TColor c)
{
    return WinColorToQColor(c);
}

// Rounds to the nearest whole point and keeps at least 1, since Qt rejects a size of 0 or less.
// For example 10 * 4/3 = 13.33 gives 13, and 9 * 4/3 gives 12. The 12 passed to TouchscreenFont is
// replaced right away by setPointSize.
QFont pointFont(double size, bool bold = false)
{
    QFont f = TouchscreenFont(12, bold);
    f.setPointSize(qMax(1, int(std::lround(size))));
    return f;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, Qt::Alignment align = Qt::AlignCenter)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(align);
    return l;
}

QWidget* panel(QWidget* parent, const char* name)
{
    auto* p = new QWidget(parent);
    p->setObjectName(QString::fromLatin1(name));
    return p;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text = QString())
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // A button that took the focus on a press would draw it away from the menu list, and the arrow
    // keys would stop working there.
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// A two-line column header: the upper label takes half of the panel.
QWidget* twoLineHeader(QWidget* parent, const char* name, const QString& upper, const QString& lower)
{
    QWidget* p = panel(parent, name);
    // The upper label must be created first. findChildren returns the labels in the order of
    // creation, and both placeTwoLineHeader and the deletion of lower labels in buildComponents
    // rely on that order.
    label(p, "L_Upper", upper);
    label(p, "L_Lower", lower);
    return p;
}

// The number of labels decides the layout. Two share the height, the lower one taking the odd
// pixel (a height of 51 gives 25 and 26); a single one fills the whole panel.
void placeTwoLineHeader(QWidget* p)
{
    const QList<QLabel*> labels = p->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    const int half = p->height() / 2;
    if (labels.size() == 2) {
        labels[0]->setGeometry(0, 0, p->width(), half);
        labels[1]->setGeometry(0, half, p->width(), p->height() - half);
    } else if (labels.size() == 1) {
        labels[0]->setGeometry(0, 0, p->width(), p->height());
    }
}

// The row glyphs of our own, drawn for one size.
QIcon glyph(int index, int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The margin keeps round pen ends inside the picture. A size of 40 gives a margin of 7.2 and
    // leaves 25.6 for the figure, drawn with a pen 40 / 8 = 5 wide; the pen never gets thinner
    // than 2.
    const qreal m = size * 0.18;
    const QRectF r(m, m, size - 2 * m, size - 2 * m);
    QPen pen(index == 1 ? QColor(180, 30, 30) : index == 2 ? QColor(200, 120, 0) : QColor(20, 120, 40));
    if (index >= 3)
        pen.setColor(QColor(40, 60, 120));
    pen.setWidthF(qMax(2.0, size / 8.0));
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    switch (index) {
    case 0: // order: a plus
        p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
        p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
        break;
    case 1: // cancel: a minus
        p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
        break;
    case 2: { // offer on the exchange: a minus with an arrow away
        p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
        const QPointF tip(r.right(), r.center().y());
        p.drawLine(tip, QPointF(r.right() - r.width() / 3, r.top() + r.height() / 4));
        p.drawLine(tip, QPointF(r.right() - r.width() / 3, r.bottom() - r.height() / 4));
        break;
    }
    case 3: // previous page: up
    case 4: { // next page: down
        const bool up = index == 3;
        QPolygonF tri;
        tri << QPointF(r.left(), up ? r.bottom() : r.top()) << QPointF(r.right(), up ? r.bottom() : r.top())
            << QPointF(r.center().x(), up ? r.top() : r.bottom());
        p.setBrush(pen.color());
        p.drawPolygon(tri);
        break;
    }
    // Any other index leaves the picture fully transparent.
    default:
        break;
    }
    // Painting has to end before the pixmap is handed to the icon; otherwise the painter would
    // still be active on it while the icon takes its copy.
    p.end();
    return QIcon(pm);
}

TColor settingColor(int c)
{
    return TColor(c);
}

// May return null, so callers test the result and choose their own default. Those defaults differ:
// without settings the card confirmation is skipped, while ProvedVyuctovani still does its work.
TRefektaApplicationSettings* appSettings()
{
    TMainDataModule* dm = MainDM();
    return dm ? dm->settings.get() : nullptr;
}

// A missing data module or security object counts as a right not granted. Header buttons that
// depend on a right then stay hidden.
bool customRight(const QString& name)
{
    TMainDataModule* dm = MainDM();
    return dm && dm->security && dm->security->getCustomRight(name);
}

} // namespace

// Restarts the inactivity timer on every key and mouse button anywhere in
// the application (also those Qt makes from a finger), never on moves or
// the wheel.
class TInactivityHook : public QObject {
public:
    // The form is the parent as well as the target, so the hook cannot outlive it. The form's
    // destructor still removes and deletes the hook itself, before the other parts are torn down.
    explicit TInactivityHook(TObjednavaniForm* form)
        : QObject(form)
        , m_form(form)
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TouchEnd:
            m_form->RestartInactivity();
            break;
        default:
            break;
        }
        // False lets the event travel on to its receiver; true would swallow the input of the
        // whole application. One press can pass through here more than once on its way to a
        // widget, which just restarts the timer again.
        return false;
    }

private:
    TObjednavaniForm* m_form;
};

// ---------------------------------------------------------------- the list

TJidelnicekListBox::TJidelnicekListBox(QWidget* parent)
    : QWidget(parent)
{
    // Without a focus policy the widget would not get key events, and keyPressEvent could not move
    // the selection.
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
}

// Forgets the rows but does not delete the objects behind them, which belong to the ordering
// manager. Callers clear the list before the manager replaces its items, so that no repaint meets
// a stale pointer.
void TJidelnicekListBox::Clear()
{
    m_items.clear();
    m_itemIndex = -1;
    update();
}

void TJidelnicekListBox::AddObject(const QString& text, TInfoJidelnicku* object)
{
    m_items.append({ text, object });
    update();
}

// An index outside the rows clears the selection instead of failing: with three rows both 3 and -1
// give -1.
void TJidelnicekListBox::setItemIndex(int index)
{
    m_itemIndex = index >= 0 && index < Count() ? index : -1;
    update();
}

// Rows start at the top edge and there is no scroll offset. A long menu is split into pages by the
// form, which puts just one page into the list.
QRect TJidelnicekListBox::ItemRect(int index) const
{
    return QRect(0, index * ItemHeight, width(), ItemHeight);
}

void TJidelnicekListBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), WinColorToQColor(Color));
    for (int i = 0; i < Count(); ++i)
        if (OnDrawItem) {
            // Saving and restoring the painter for each row keeps the font and pen set for one row
            // from leaking into the next.
            p.save();
            OnDrawItem(i, ItemRect(i), p);
            p.restore();
        }
}

void TJidelnicekListBox::mousePressEvent(QMouseEvent* event)
{
    // With rows 57 pixels high a press at y = 130 gives 130 / 57 = 2, the third row. qMax guards
    // the division while no height is set. A press below the last row leaves the selection as it
    // was but still takes the focus.
    const int index = int(event->position().y()) / qMax(1, ItemHeight);
    if (index < Count())
        setItemIndex(index);
    setFocus();
}

void TJidelnicekListBox::mouseDoubleClickEvent(QMouseEvent*)
{
    if (OnDblClick)
        OnDblClick();
}

// OnKeyDown is asked first and returns true when it has dealt with the key, as the form does when
// an arrow changes the day. Otherwise the arrows move the selection here, and at the ends of the
// list the key goes to the base class.
void TJidelnicekListBox::keyPressEvent(QKeyEvent* event)
{
    if (OnKeyDown && OnKeyDown(event->key()))
        return;
    if (event->key() == Qt::Key_Up && m_itemIndex > 0)
        setItemIndex(m_itemIndex - 1);
    else if (event->key() == Qt::Key_Down && m_itemIndex < Count() - 1)
        setItemIndex(m_itemIndex + 1);
    else
        QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------- the calendar

TCalendarGrid::TCalendarGrid(QWidget* parent)
    : QWidget(parent)
{
}

// Cells are one pixel apart: with a width of 64, column 2 starts at 2 * 65 = 130.
// SG_CalendarMouseDown divides by the same 65, so the two must change together.
QRect TCalendarGrid::CellRect(int col) const
{
    return QRect(col * (DefaultColWidth + 1), 0, DefaultColWidth, DefaultRowHeight);
}

void TCalendarGrid::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    for (int c = 0; c < ColCount; ++c)
        if (OnDrawCell) {
            p.save();
            OnDrawCell(c, CellRect(c), p);
            p.restore();
        }
}

void TCalendarGrid::mousePressEvent(QMouseEvent* event)
{
    if (OnMouseDown)
        OnMouseDown(int(event->position().x()), int(event->position().y()));
}

// ---------------------------------------------------------------- construction

std::unique_ptr<TObjednavaniForm> TObjednavaniForm::CreateCustom(QWidget* AOwner, TADOConnection* _connection,
    TGConfigurationContainer* _ccf, const QString& _rc, const QString& _osobniCislo, TDateTime _datumNastupu,
    int _inactivityTime_Sec, int _typVyskyRadku, bool _touchscreen)
{
    return std::make_unique<TObjednavaniForm>(
        AOwner, _connection, _ccf, _rc, _osobniCislo, _datumNastupu, _inactivityTime_Sec, _typVyskyRadku, _touchscreen);
}

TObjednavaniForm::TObjednavaniForm(QWidget* AOwner, TADOConnection* _connection, TGConfigurationContainer* _ccf,
    const QString& _rc, const QString& _osobniCislo, TDateTime _datumNastupu, int _inactivityTime_Sec,
    int _typVyskyRadku, bool _touchscreen)
    : TAbstractForm(AOwner)
{
    ZapisTouchscreenDebug(QStringLiteral("TObjednavaniForm - CreateCustom"));
    // An object whose constructor throws gets no destructor call. The registration made at the
    // start of create() therefore has to be undone here before the exception goes on.
    try {
        create(_connection, _ccf, _rc, _osobniCislo, _datumNastupu, _inactivityTime_Sec, _typVyskyRadku, _touchscreen);
    } catch (...) {
        // The shared manager must not keep pointing at a form that never was.
        if (TObjednavaniScriptEventManager* m = TObjednavaniScriptEventManager::Existing())
            if (m->fForm == this)
                m->fForm = nullptr;
        throw;
    }
    ZapisTouchscreenDebug(QStringLiteral("TObjednavaniForm - CreateCustom - konec"));
}

// The order of the steps matters. The widgets must exist before anything is shown in them, the
// manager before the layout, which asks it for the meal types and the exchange, and the layout
// before the data, because paging needs the number of rows that fit.
void TObjednavaniForm::create(TADOConnection* _connection, TGConfigurationContainer* _ccf, const QString& _rc,
    const QString& _osobniCislo, TDateTime _datumNastupu, int _inactivityTime_Sec, int _typVyskyRadku,
    bool _touchscreen)
{
    TObjednavaniScriptEventManager::Instance()->fForm = this;
    setObjectName(QStringLiteral("ObjednavaniForm"));
    setWindowTitle(QStringLiteral("Objednávání jídel"));
    buildComponents();
    TRefektaApplicationSettings* s = appSettings();
    TTouchscreenMessageForm::SetFullScreen(s && s->ZpravyFullscreen_TouchScreen());

    ccf = _ccf;
    TimerInactivity->stop();
    // Given in seconds and kept in milliseconds, so 60 becomes 60000. A negative time counts as 0,
    // which RestartInactivity takes as no time limit.
    TimerInactivity->setInterval(qMax(0, _inactivityTime_Sec) * 1000);
    touchscreen = _touchscreen;
    typVyskyRadku = _typVyskyRadku;

    {
        TWaitCursor wait;
        // The form opens a second connection with the same connection string and owns it. Its
        // canteen query, the manager and the order changes work on this one, so the caller's
        // connection is needed just for its string.
        Connection = std::make_unique<TADOConnection>();
        Connection->setConnectionString(_connection->ConnectionString());
        Connection->Open();
        QL_Refekta = std::make_unique<TADOQuery>(QStringLiteral("QL_Refekta"));
        QL_Refekta->setConnection(Connection.get());
        const QString source
            = touchscreen ? QStringLiteral("Touchscreen") : QStringLiteral("Individuální objednávky osob");
        // The two rights are passed in the order ordering, then cancelling. Both are plain
        // booleans, so swapping them would still compile. The source text tells the kiosk apart
        // from orders entered elsewhere.
        mgr_objednavani = std::make_unique<TMgr_ObjednavaniRefekta>(this, Connection.get(),
            customRight(QStringLiteral("TS_OBJ_PO_UZAVERCE")), customRight(QStringLiteral("TS_ZRUS_PO_UZAVERCE")),
            source);
    }

    rc = _rc;
    osobniCislo = _osobniCislo;
    datumNastupu = _datumNastupu;
    // The person must be chosen before the headers are filled, because the name shown there comes
    // from the manager.
    mgr_objednavani->VyberOsobu(rc, osobniCislo, datumNastupu);
    showRelationInHeaders();

    computeLayout();
    NactiDataOsoby();

    // Installed as the last step, so a failure earlier in create() leaves no filter behind on the
    // application.
    qApp->installEventFilter(m_hook = new TInactivityHook(this));
}

TObjednavaniForm::~TObjednavaniForm()
{
    // The filter goes first, so that no key or press can reach the form through RestartInactivity
    // while its parts are being destroyed.
    if (m_hook) {
        qApp->removeEventFilter(m_hook);
        delete m_hook;
        m_hook = nullptr;
    }
    ZapisTouchscreenDebug(QStringLiteral("TObjednavaniForm - Destroy"));
    // The rows point at the manager's items, so the list is emptied before the manager is reset
    // below.
    LB_Jidelnicek->Clear();
    currInfoJidelnicku = 0;
    if (TObjednavaniScriptEventManager* m = TObjednavaniScriptEventManager::Existing())
        if (m->fForm == this)
            m->fForm = nullptr;
    mgr_objednavani.reset();
    if (QL_Refekta)
        QL_Refekta->Close();
}

// Makes one of the two headers, which differ in height and fonts; the suffix keeps their object
// names apart. Both sets of buttons trigger the same actions, so it makes no difference which
// header is visible. The actions must have been created before this call, since they are connected
// here.
void TObjednavaniForm::buildHeader(THeader& h, const QString& suffix)
{
    h.panel = new QWidget(P_Top_Main);
    h.panel->setObjectName(QStringLiteral("P_Top_Main") + suffix);
    h.L_Jmeno = new QLabel(h.panel);
    h.L_Jmeno->setObjectName(QStringLiteral("L_Jmeno") + suffix);
    h.L_OsobniCislo = new QLabel(h.panel);
    h.L_OsobniCislo->setObjectName(QStringLiteral("L_OsobniCislo") + suffix);
    h.L_Refekta = new QLabel(h.panel);
    h.L_Refekta->setObjectName(QStringLiteral("L_Refekta") + suffix);
    h.B_Refekta = button(h.panel, QStringLiteral("B_Refekta") + suffix, QStringLiteral("Jídelna"));
    h.B_Objednani = button(h.panel, QStringLiteral("B_Objednani") + suffix, QStringLiteral("Objednávání"));
    h.B_Prehled = button(h.panel, QStringLiteral("B_Prehled") + suffix, QStringLiteral("Přehled"));
    h.B_Ucet = button(h.panel, QStringLiteral("B_Ucet") + suffix, QStringLiteral("Účet"));
    // This button sits in a panel of its own because two conditions rule it: FormShow shows the
    // panel according to a setting, computeLayout shows the button according to a right. It can be
    // seen when both agree.
    h.P_Dochazka = new QWidget(h.panel);
    h.P_Dochazka->setObjectName(QStringLiteral("P_Dochazka") + suffix);
    h.B_Dochazka = button(h.P_Dochazka, QStringLiteral("B_Dochazka") + suffix, QStringLiteral("Docházka"));
    h.B_Zavrit = button(h.panel, QStringLiteral("B_Zavrit") + suffix, QStringLiteral("Konec"));
    connect(h.B_Refekta, &QPushButton::clicked, A_VyberRefekty, &QAction::trigger);
    connect(h.B_Objednani, &QPushButton::clicked, A_Objednavani, &QAction::trigger);
    connect(h.B_Prehled, &QPushButton::clicked, A_PrehledObjednavek, &QAction::trigger);
    connect(h.B_Ucet, &QPushButton::clicked, A_Ucet, &QAction::trigger);
    connect(h.B_Dochazka, &QPushButton::clicked, A_Dochazka, &QAction::trigger);
    connect(h.B_Zavrit, &QPushButton::clicked, A_Zavrit, &QAction::trigger);
}

void TObjednavaniForm::buildComponents()
{
    // The member is passed by reference so that the new pointer lands in it. Adding the action to
    // the form is what makes its shortcut work, such as Escape for A_Zavrit.
    auto action = [this](QAction*& a, const char* name) {
        a = new QAction(this);
        a->setObjectName(QString::fromLatin1(name));
        addAction(a);
    };
    action(A_VyberRefekty, "A_VyberRefekty");
    action(A_Objednavani, "A_Objednavani");
    action(A_PrehledObjednavek, "A_PrehledObjednavek");
    action(A_Ucet, "A_Ucet");
    action(A_Dochazka, "A_Dochazka");
    action(A_Zavrit, "A_Zavrit");
    A_Zavrit->setShortcut(QKeySequence(Qt::Key_Escape));
    action(A_Datum_Zpet, "A_Datum_Zpet");
    action(A_Datum_Vpred, "A_Datum_Vpred");
    action(A_Objednavka_Plus, "A_Objednavka_Plus");
    action(A_Objednavka_Minus, "A_Objednavka_Minus");
    action(A_Page_Up, "A_Page_Up");
    action(A_Page_Down, "A_Page_Down");
    action(A_VolbaPoctu, "A_VolbaPoctu");
    action(A_DatumDown_Long, "A_DatumDown_Long");
    action(A_DatumUp_Long, "A_DatumUp_Long");
    connect(A_Zavrit, &QAction::triggered, this, &TObjednavaniForm::A_ZavritExecute);
    connect(A_Datum_Zpet, &QAction::triggered, this, &TObjednavaniForm::A_Datum_ZpetExecute);
    connect(A_Datum_Vpred, &QAction::triggered, this, &TObjednavaniForm::A_Datum_VpredExecute);
    connect(A_Page_Up, &QAction::triggered, this, &TObjednavaniForm::A_Page_UpExecute);
    connect(A_Page_Down, &QAction::triggered, this, &TObjednavaniForm::A_Page_DownExecute);
    connect(A_VyberRefekty, &QAction::triggered, this, &TObjednavaniForm::A_VyberRefektyExecute);
    connect(A_Objednavani, &QAction::triggered, this, &TObjednavaniForm::A_ObjednavaniExecute);
    connect(A_PrehledObjednavek, &QAction::triggered, this, &TObjednavaniForm::A_PrehledObjednavekExecute);
    connect(A_Ucet, &QAction::triggered, this, &TObjednavaniForm::A_UcetExecute);
    connect(A_Dochazka, &QAction::triggered, this, &TObjednavaniForm::A_DochazkaExecute);
    // Without a button (a shortcut) the actions work on the selected row.
    connect(A_Objednavka_Plus, &QAction::triggered, this, [this] {
        // The button lists run in step with the rows of the page, so the selected row's index
        // finds its button. Without a selection the index is -1 and nothing happens.
        const int i = LB_Jidelnicek->ItemIndex();
        if (i >= 0 && i < plusButtons.size())
            A_Objednavka_PlusExecute(plusButtons[i]);
    });
    connect(A_Objednavka_Minus, &QAction::triggered, this, [this] {
        const int i = LB_Jidelnicek->ItemIndex();
        if (i >= 0 && i < minusButtons.size())
            A_Objednavka_MinusExecute(minusButtons[i]);
    });

    TimerInactivity = new QTimer(this);
    TimerInactivity->setObjectName(QStringLiteral("TimerInactivity"));
    connect(TimerInactivity, &QTimer::timeout, this, &TObjednavaniForm::TimerInactivityTimer);

    P_VertSpace_Top = panel(this, "P_VertSpace_Top");
    P_Top_Main = panel(this, "P_Top_Main");
    buildHeader(header768, QStringLiteral("768"));
    buildHeader(header1024, QStringLiteral("1024"));
    P_Top_Main768 = header768.panel;
    P_Top_Main1024 = header1024.panel;
    P_VertSpace_TopMiddle = panel(this, "P_VertSpace_TopMiddle");

    P_TypyJidel_Datum_Main = panel(this, "P_TypyJidel_Datum_Main");
    P_TypyJidel = panel(P_TypyJidel_Datum_Main, "P_TypyJidel");
    L_TypyJidel = label(P_TypyJidel, "L_TypyJidel", QStringLiteral("Typy jídel"), Qt::AlignLeft | Qt::AlignVCenter);
    P_Calendar = panel(P_TypyJidel_Datum_Main, "P_Calendar");
    L_VyberDne = label(P_Calendar, "L_VyberDne", QStringLiteral("Výběr dne"), Qt::AlignLeft | Qt::AlignVCenter);
    SB_Datum_Zpet = button(P_Calendar, QStringLiteral("SB_Datum_Zpet"), QStringLiteral("<<"));
    SG_Calendar = new TCalendarGrid(P_Calendar);
    SG_Calendar->setObjectName(QStringLiteral("SG_Calendar"));
    SB_Datum_Vpred = button(P_Calendar, QStringLiteral("SB_Datum_Vpred"), QStringLiteral(">>"));
    connect(SB_Datum_Zpet, &QPushButton::clicked, A_Datum_Zpet, &QAction::trigger);
    connect(SB_Datum_Vpred, &QPushButton::clicked, A_Datum_Vpred, &QAction::trigger);
    SG_Calendar->OnDrawCell = [this](int c, const QRect& r, QPainter& p) { SG_CalendarDrawCell(c, r, p); };
    SG_Calendar->OnMouseDown = [this](int x, int y) { SG_CalendarMouseDown(x, y); };
    P_VertSpace_MiddleBottom = panel(this, "P_VertSpace_MiddleBottom");

    P_Objednavani = panel(this, "P_Objednavani");
    P_ObjLabels_Main = panel(P_Objednavani, "P_ObjLabels_Main");
    L_Datum = label(P_ObjLabels_Main, "L_Datum", QString(), Qt::AlignLeft | Qt::AlignVCenter);
    P_ObjLabels = panel(P_ObjLabels_Main, "P_ObjLabels");
    P_ObjLabels_Cislo = twoLineHeader(P_ObjLabels, "P_ObjLabels_Cislo", QStringLiteral("Číslo"), QString());
    P_ObjLabels_Typ = twoLineHeader(P_ObjLabels, "P_ObjLabels_Typ", QStringLiteral("Typ"), QString());
    P_ObjLabels_Jidlo = twoLineHeader(P_ObjLabels, "P_ObjLabels_Jidlo", QStringLiteral("Jídlo"), QString());
    // These three headings have a single line. Deleting the second label makes placeTwoLineHeader
    // give the remaining one the full height.
    for (QWidget* p : { P_ObjLabels_Cislo, P_ObjLabels_Typ, P_ObjLabels_Jidlo })
        delete p->findChildren<QLabel*>().last();
    P_ObjLabels_Objednano
        = twoLineHeader(P_ObjLabels, "P_ObjLabels_Objednano", QStringLiteral("Objedn."), QStringLiteral("(pořadí)"));
    P_ObjLabels_Vydano
        = twoLineHeader(P_ObjLabels, "P_ObjLabels_Vydano", QStringLiteral("Vydáno"), QStringLiteral("(počet)"));
    P_ObjLabels_CenaDotovana
        = twoLineHeader(P_ObjLabels, "P_ObjLabels_CenaDotovana", QStringLiteral("Cena"), QStringLiteral("dot."));
    P_ObjLabels_CenaCelkova
        = twoLineHeader(P_ObjLabels, "P_ObjLabels_CenaCelkova", QStringLiteral("Cena"), QStringLiteral("celk."));
    P_Burza = twoLineHeader(P_ObjLabels, "P_Burza", QStringLiteral("Burza"), QStringLiteral("(mých)"));
    P_PlusMinus_Header = panel(P_ObjLabels_Main, "P_PlusMinus_Header");
    label(P_PlusMinus_Header, "L_Dnes", QStringLiteral("Dnes"), Qt::AlignLeft | Qt::AlignVCenter);
    label(P_PlusMinus_Header, "L_Saldo", QStringLiteral("Saldo"), Qt::AlignLeft | Qt::AlignVCenter);
    L_Stav_DnesniDen = label(P_PlusMinus_Header, "L_Stav_DnesniDen", QString(), Qt::AlignRight | Qt::AlignVCenter);
    L_Stav_Saldo = label(P_PlusMinus_Header, "L_Stav_Saldo", QString(), Qt::AlignRight | Qt::AlignVCenter);

    P_Jidelnicek = panel(P_Objednavani, "P_Jidelnicek");
    LB_Jidelnicek = new TJidelnicekListBox(P_Jidelnicek);
    LB_Jidelnicek->setObjectName(QStringLiteral("LB_Jidelnicek"));
    LB_Jidelnicek->OnDrawItem = [this](int i, const QRect& r, QPainter& p) { LB_JidelnicekDrawItem(i, r, p); };
    LB_Jidelnicek->OnKeyDown = [this](int key) { return LB_JidelnicekKeyDown(key); };
    LB_Jidelnicek->OnDblClick = [this] { A_VolbaPoctu->trigger(); };
    P_PlusMinusButtons = panel(P_Jidelnicek, "P_PlusMinusButtons");
    plusButtons << button(P_PlusMinusButtons, QStringLiteral("SB_Plus__1"));
    minusButtons << button(P_PlusMinusButtons, QStringLiteral("SB_Minus_1"));
    // Tag is the row on the page counted from 1; ZmenaObjednavky subtracts 1 to find the item.
    // This first pair is made here and stays, while computeLayout creates and removes the pairs
    // for the other rows.
    plusButtons[0]->setProperty("Tag", 1);
    minusButtons[0]->setProperty("Tag", 1);
    connectRowButtons(plusButtons[0], minusButtons[0]);

    P_PageButtons = panel(P_Objednavani, "P_PageButtons");
    SB_Page_Up = button(P_PageButtons, QStringLiteral("SB_Page_Up"));
    SB_Page_Down = button(P_PageButtons, QStringLiteral("SB_Page_Down"));
    connect(SB_Page_Up, &QPushButton::clicked, A_Page_Up, &QAction::trigger);
    connect(SB_Page_Down, &QPushButton::clicked, A_Page_Down, &QAction::trigger);
    L_Strana = label(P_PageButtons, "L_Strana", QStringLiteral("Strana "), Qt::AlignRight | Qt::AlignVCenter);
    L_AktualniStrana = label(P_PageButtons, "L_AktualniStrana", QString(), Qt::AlignLeft | Qt::AlignVCenter);
    P_BottomSpace = panel(P_Objednavani, "P_BottomSpace");
    P_HorizSpace_Left = panel(this, "P_HorizSpace_Left");
    P_HorizSpace_Right = panel(this, "P_HorizSpace_Right");
    P_Prehledy = panel(this, "P_Prehledy");
    P_Prehledy->hide();
    P_ObdobiTouch = panel(P_Prehledy, "P_ObdobiTouch");
    SB_PrehledPrev = button(P_ObdobiTouch, QStringLiteral("SB_PrehledPrev"), QStringLiteral("<<"));
    L_ObdobiTouch = label(P_ObdobiTouch, "L_ObdobiTouch", QString());
    SB_PrehledNext = button(P_ObdobiTouch, QStringLiteral("SB_PrehledNext"), QStringLiteral(">>"));
    connect(SB_PrehledPrev, &QPushButton::clicked, this, &TObjednavaniForm::SB_PrehledPrevClick);
    connect(SB_PrehledNext, &QPushButton::clicked, this, &TObjednavaniForm::SB_PrehledNextClick);
    auto* obdobiLayout = new QHBoxLayout(P_ObdobiTouch);
    obdobiLayout->setContentsMargins(0, 0, 0, 0);
    obdobiLayout->addWidget(SB_PrehledPrev);
    obdobiLayout->addWidget(L_ObdobiTouch, 1);
    obdobiLayout->addWidget(SB_PrehledNext);
    // ensureOverviewList and A_DochazkaExecute later cast this layout to QVBoxLayout and add their
    // widget with stretch 1, so it has to stay of this type. The period bar keeps its natural
    // height above them.
    auto* prehledyLayout = new QVBoxLayout(P_Prehledy);
    prehledyLayout->setContentsMargins(0, 0, 0, 0);
    prehledyLayout->setSpacing(0);
    prehledyLayout->addWidget(P_ObdobiTouch);
    P_ObdobiTouch->hide();
}

// The row buttons bypass the shared actions and call the methods directly, because an action's
// signal does not tell which button was pressed and so which row is meant.
void TObjednavaniForm::connectRowButtons(QPushButton* plus, QPushButton* minus)
{
    connect(plus, &QPushButton::clicked, this, [this, plus] { A_Objednavka_PlusExecute(plus); });
    connect(minus, &QPushButton::clicked, this, [this, minus] { A_Objednavka_MinusExecute(minus); });
}

// Both headers are filled, although one of them is hidden, so that choosing the header stays a
// matter of the layout alone.
void TObjednavaniForm::showRelationInHeaders()
{
    for (THeader* h : { &header768, &header1024 }) {
        h->L_Jmeno->setText(mgr_objednavani->Jmeno());
        h->L_OsobniCislo->setText(osobniCislo);
    }
}

void TObjednavaniForm::showCanteenInHeaders(const QString& popis)
{
    for (THeader* h : { &header768, &header1024 })
        h->L_Refekta->setText(popis);
}

// ---------------------------------------------------------------- layout

void TObjednavaniForm::computeLayout()
{
    const QRect screen = ScreenRectOf(this);
    screenHeight = screen.height();
    screenWidth = screen.width();
    // 1. The resolution laid out for.
    vertResolution = screenHeight >= 1024 ? 1024 : 768;
    // There are just two scales: 1 below a height of 1024 and 1.3333 from there on, so a design
    // size of 64 becomes 64 or 85. A screen 1080 pixels high is laid out with the larger scale
    // too, and its extra height goes to the rows and the space below them.
    ratio_resize = vertResolution / 768.0;
    auto x = [this](int v) { return int(std::lround(v * ratio_resize)); };

    // 2. The top.
    const int W = screenWidth;
    const int side = x(kDesign.horizSpace);
    const int inner = W - 2 * side;
    int y = 0;
    P_VertSpace_Top->setGeometry(0, y, W, x(kDesign.vertSpaceTop));
    y += P_VertSpace_Top->height();
    const bool big = vertResolution >= 1024;
    P_Top_Main768->setVisible(!big);
    P_Top_Main1024->setVisible(big);
    THeader& h = big ? header1024 : header768;
    const int topHeight = big ? kDesign.topMain1024 : kDesign.topMain768;
    P_Top_Main->setGeometry(side, y, inner, topHeight);
    for (THeader* hh : { &header768, &header1024 }) {
        const int hh_h = hh == &header1024 ? kDesign.topMain1024 : kDesign.topMain768;
        hh->panel->setGeometry(0, 0, inner, hh_h);
        const int bw = int(hh_h * 1.3);
        const QFont nameFont = pointFont((hh == &header1024 ? 18 : 14), true);
        hh->L_Jmeno->setFont(nameFont);
        hh->L_OsobniCislo->setFont(pointFont(hh == &header1024 ? 14 : 11));
        hh->L_Refekta->setFont(pointFont(hh == &header1024 ? 14 : 11, true));
        // The buttons are placed from the right edge leftwards with gaps of 4. With a width of
        // 1012 and a height of 72 a button is 93 wide, the first starts at 919 and the last at
        // 434. What remains to the left of bx is for the name, number and canteen.
        int bx = inner - bw;
        hh->B_Zavrit->setGeometry(bx, 0, bw, hh_h);
        bx -= bw + 4;
        hh->P_Dochazka->setGeometry(bx, 0, bw, hh_h);
        hh->B_Dochazka->setGeometry(0, 0, bw, hh_h);
        bx -= bw + 4;
        hh->B_Ucet->setGeometry(bx, 0, bw, hh_h);
        bx -= bw + 4;
        hh->B_Prehled->setGeometry(bx, 0, bw, hh_h);
        bx -= bw + 4;
        hh->B_Objednani->setGeometry(bx, 0, bw, hh_h);
        bx -= bw + 4;
        hh->B_Refekta->setGeometry(bx, 0, bw, hh_h);
        // The name above, the personal number and the canteen below it.
        const int numberW = hh_h * 3 / 2;
        hh->L_Jmeno->setGeometry(0, 0, qMax(0, bx - 4), hh_h / 2);
        hh->L_OsobniCislo->setGeometry(0, hh_h / 2, numberW, hh_h / 2);
        hh->L_Refekta->setGeometry(numberW, hh_h / 2, qMax(0, bx - 4 - numberW), hh_h / 2);
        for (QPushButton* b :
            { hh->B_Refekta, hh->B_Objednani, hh->B_Prehled, hh->B_Ucet, hh->B_Dochazka, hh->B_Zavrit })
            b->setFont(pointFont(hh == &header1024 ? 13 : 10, true));
        // Hiding a button does not move the others; its place simply stays empty. Ordering and
        // closing are not tied to a right here.
        hh->B_Refekta->setVisible(customRight(QStringLiteral("TS_REFEKTA")));
        hh->B_Prehled->setVisible(customRight(QStringLiteral("TS_PREHLED")));
        hh->B_Ucet->setVisible(customRight(QStringLiteral("TS_UCET")));
        hh->B_Dochazka->setVisible(customRight(QStringLiteral("TS_DOCHAZKA")));
    }
    (void)h;
    y += P_Top_Main->height();
    P_VertSpace_TopMiddle->setGeometry(0, y, W, x(kDesign.vertSpaceTopMiddle));
    y += P_VertSpace_TopMiddle->height();

    // 3. The meal types and the calendar.
    const int c = x(kDesign.datumZpet);
    const int labelH = x(kDesign.labelHeight);
    const QFont labelFont = pointFont(kDesign.fontLabel * ratio_resize, true);
    L_TypyJidel->setFont(labelFont);
    L_VyberDne->setFont(labelFont);
    P_TypyJidel_Datum_Main->setGeometry(side, y, inner, c + labelH);
    // 3.1 The calendar.
    SB_Datum_Zpet->setGeometry(0, labelH, c, c);
    SB_Datum_Zpet->setFont(pointFont(kDesign.fontButtons * ratio_resize, true));
    SG_Calendar->DefaultColWidth = c;
    SG_Calendar->DefaultRowHeight = c - 1;
    SG_Calendar->setGeometry(c, labelH, 7 * (c + 1), c - 1);
    SB_Datum_Vpred->setGeometry(c + 7 * (c + 1) + 1, labelH, c, c);
    SB_Datum_Vpred->setFont(SB_Datum_Zpet->font());
    // QRect::right() is the last pixel inside the rectangle, hence the 1 added to get a width.
    // With c = 64 the button starts at 64 + 455 + 1 = 520 and the calendar is 584 wide.
    const int calendarWidth = SB_Datum_Vpred->geometry().right() + 1;
    P_Calendar->setGeometry(inner - calendarWidth, 0, calendarWidth, c + labelH);
    L_VyberDne->setGeometry(0, 0, calendarWidth, labelH);
    SG_Calendar->setFont(pointFont(kDesign.fontCalendar * ratio_resize));
    // Measured once from the calendar font and reused by SG_CalendarDrawCell to raise its two
    // lines of text, so it must follow the setFont call above.
    calendarTextHeight = QFontMetrics(SG_Calendar->font()).boundingRect(QStringLiteral("W")).height();
    // 3.2 The meal-type buttons: the first five types.
    qDeleteAll(typeButtons);
    typeButtons.clear();
    mgr_objednavani->NactiTypyJidel();
    TListTypyJidel* types = mgr_objednavani->TypyJidel();
    P_TypyJidel->setGeometry(0, 0, qMax(0, P_Calendar->x() - 4), c + labelH);
    L_TypyJidel->setGeometry(0, 0, P_TypyJidel->width(), labelH);
    for (int i = 0; types && i < types->Count() && i < 5; ++i) {
        // The button's text is more than a label: TypJidlaButton_Click passes it back to the
        // manager to say which type was switched. Decorating the text would break that lookup.
        QPushButton* b = button(P_TypyJidel, QStringLiteral("SB_TypJidla_%1").arg(i + 1), types->Items(i)->Kod);
        b->setCheckable(true);
        b->setChecked(types->Items(i)->Zobrazit);
        b->setGeometry(i * c, labelH, c, c);
        b->setFont(pointFont(kDesign.fontButtons * ratio_resize, true));
        connect(b, &QPushButton::clicked, this, [this, b] { TypJidlaButton_Click(b); });
        // A child widget made after its parent has been shown stays hidden until it is shown
        // itself.
        b->show();
        typeButtons << b;
    }
    y += P_TypyJidel_Datum_Main->height();
    P_VertSpace_MiddleBottom->setGeometry(0, y, W, x(kDesign.vertSpaceMiddleBottom));
    y += P_VertSpace_MiddleBottom->height();

    // 4. Margins and the column header band.
    const int objLabelsMain = x(kDesign.objLabelsMain);
    const int lDatum = x(kDesign.lDatum);

    // 5. Rows.
    const int F = screenHeight - P_VertSpace_Top->height() - P_Top_Main->height() - P_VertSpace_TopMiddle->height()
        - P_TypyJidel_Datum_Main->height() - P_VertSpace_MiddleBottom->height() - objLabelsMain;
    int kind = typVyskyRadku;
    // Kinds outside the setting's range count as the default.
    if (kind < 0 || kind > 3)
        kind = 0;
    // Kinds 1 to 3 fix the row height whatever the resolution; the default derives it from the
    // button size, 60 - 3 = 57 or 80 - 3 = 77. row_ratio_resize scales the fonts in the rows, so a
    // 24-point number becomes 28 points under kind 2.
    switch (kind) {
    case 1:
        vyskaZaznamuPix = 51;
        row_ratio_resize = 1.0;
        break;
    case 2:
        vyskaZaznamuPix = 61;
        row_ratio_resize = 32.0 / 27.0;
        break;
    case 3:
        vyskaZaznamuPix = 82;
        row_ratio_resize = 85.0 / 54.0;
        break;
    default:
        vyskaZaznamuPix = x(kDesign.plus1) - 3;
        row_ratio_resize = ratio_resize;
        break;
    }
    const int rowH = vyskaZaznamuPix;
    // At least one row, also on a screen too low for the layout.
    pocetZaznamu_Strana_Maximalni = qMax(1, F / rowH);
    const int bottom = qMax(0, F - pocetZaznamu_Strana_Maximalni * rowH);
    LB_Jidelnicek->ItemHeight = rowH;

    P_HorizSpace_Left->setGeometry(0, y, side, screenHeight - y);
    P_HorizSpace_Right->setGeometry(W - side, y, side, screenHeight - y);
    P_Objednavani->setGeometry(side, y, inner, screenHeight - y);
    P_Prehledy->setGeometry(side, y, inner, screenHeight - y);
    P_ObjLabels_Main->setGeometry(0, 0, inner, objLabelsMain);
    L_Datum->setGeometry(0, 0, inner, lDatum);
    L_Datum->setFont(pointFont(kDesign.fontDatum * ratio_resize, true));

    // 6. Row buttons.
    const int buttonsW = 2 * rowH - 1;
    P_Jidelnicek->setGeometry(0, objLabelsMain, inner, pocetZaznamu_Strana_Maximalni * rowH);
    P_PlusMinusButtons->setGeometry(inner - buttonsW, 0, buttonsW, pocetZaznamu_Strana_Maximalni * rowH);
    LB_Jidelnicek->setGeometry(0, 0, inner - buttonsW, pocetZaznamu_Strana_Maximalni * rowH);
    // The first pair comes from buildComponents and is kept. The rest are removed from both lists
    // together, because the same index must mean the same row in each.
    while (plusButtons.size() > 1) {
        delete plusButtons.takeLast();
        delete minusButtons.takeLast();
    }
    for (int n = 1; n <= pocetZaznamu_Strana_Maximalni; ++n) {
        QPushButton* plus = nullptr;
        QPushButton* minus = nullptr;
        if (n == 1) {
            plus = plusButtons[0];
            minus = minusButtons[0];
        } else {
            plus = button(P_PlusMinusButtons, QStringLiteral("SB_Plus__%1").arg(n));
            minus = button(P_PlusMinusButtons, QStringLiteral("SB_Minus_%1").arg(n));
            plus->setProperty("Tag", n);
            minus->setProperty("Tag", n);
            connectRowButtons(plus, minus);
            plusButtons << plus;
            minusButtons << minus;
        }
        plus->setGeometry(0, (n - 1) * rowH, rowH, rowH);
        minus->setGeometry(rowH - 1, (n - 1) * rowH, rowH, rowH);
        plus->setIconSize(QSize(rowH - 8, rowH - 8));
        minus->setIconSize(QSize(rowH - 8, rowH - 8));
    }

    // 7. Column headers.
    const int objLabelsH = objLabelsMain - lDatum;
    // The column headers and the list both start at the left edge of the ordering panel and have
    // the same width. LB_JidelnicekDrawItem relies on this when it takes the column positions from
    // the headers.
    P_ObjLabels->setGeometry(0, lDatum, inner - buttonsW, objLabelsH);
    const QFont headerFont = pointFont(kDesign.fontHeader * ratio_resize, true);
    P_ObjLabels->setFont(headerFont);
    const bool burza = mgr_objednavani->BurzaPovolena();
    P_Burza->setVisible(burza);
    struct TCol {
        QWidget* panel;
        int width;
    };
    const TCol left[] = { { P_ObjLabels_Cislo, x(kDesign.cislo) }, { P_ObjLabels_Typ, x(kDesign.typ) } };
    const TCol right[] = { { P_ObjLabels_Objednano, x(kDesign.objednano) }, { P_ObjLabels_Vydano, x(kDesign.vydano) },
        { P_ObjLabels_CenaDotovana, x(kDesign.cenaDotovana) }, { P_ObjLabels_CenaCelkova, x(kDesign.cenaCelkova) },
        { P_Burza, kDesign.burza } };
    int lx = 0;
    for (const TCol& cc : left) {
        cc.panel->setGeometry(lx, 0, cc.width, objLabelsH);
        lx += cc.width;
    }
    // The right-hand columns are summed first and then placed against the right edge. With 899
    // pixels, 112 taken on the left and 404 on the right, the meal column gets 383. Without the
    // exchange column the right side takes 324 and the meal 463.
    int rw = 0;
    for (const TCol& cc : right)
        if (cc.panel != P_Burza || burza)
            rw += cc.width;
    int rx = P_ObjLabels->width() - rw;
    P_ObjLabels_Jidlo->setGeometry(lx, 0, qMax(0, rx - lx), objLabelsH);
    for (const TCol& cc : right) {
        if (cc.panel == P_Burza && !burza)
            continue;
        cc.panel->setGeometry(rx, 0, cc.width, objLabelsH);
        rx += cc.width;
    }
    for (QWidget* p : { P_ObjLabels_Cislo, P_ObjLabels_Typ, P_ObjLabels_Jidlo, P_ObjLabels_Objednano,
             P_ObjLabels_Vydano, P_ObjLabels_CenaDotovana, P_ObjLabels_CenaCelkova, P_Burza }) {
        for (QLabel* l : p->findChildren<QLabel*>())
            l->setFont(headerFont);
        placeTwoLineHeader(p);
    }
    P_PlusMinus_Header->setGeometry(inner - buttonsW, lDatum, buttonsW, objLabelsH);
    P_PlusMinus_Header->setFont(headerFont);
    {
        const QList<QLabel*> ls = P_PlusMinus_Header->findChildren<QLabel*>();
        const int half = objLabelsH / 2;
        for (QLabel* l : ls)
            l->setFont(headerFont);
        // The values take what the captions leave, in a smaller font.
        const QFont valueFont = pointFont((kDesign.fontHeader - 2) * ratio_resize);
        L_Stav_DnesniDen->setFont(valueFont);
        L_Stav_Saldo->setFont(valueFont);
        // The caption width is measured with the longer word plus a space, so both values start at
        // the same place and do not cover their captions.
        const int captionW = QFontMetrics(headerFont).horizontalAdvance(QStringLiteral("Saldo ")) + 2;
        // These two captions have no member and are found by object name, so the names given in
        // buildComponents must stay as they are.
        P_PlusMinus_Header->findChild<QLabel*>(QStringLiteral("L_Dnes"))->setGeometry(0, 0, captionW, half);
        P_PlusMinus_Header->findChild<QLabel*>(QStringLiteral("L_Saldo"))->setGeometry(0, half, captionW, half);
        L_Stav_DnesniDen->setGeometry(captionW, 0, qMax(0, buttonsW - captionW), half);
        L_Stav_Saldo->setGeometry(captionW, half, qMax(0, buttonsW - captionW), half);
    }

    // 8. Page buttons: they take the last row when the menu is paged.
    const int pageH = rowH + 2;
    // The bar covers the bottom of the list area instead of taking height of its own.
    // NastavStrankovani makes up for that by putting one row less on a page while the bar is
    // visible.
    P_PageButtons->setGeometry(0, P_Jidelnicek->geometry().bottom() + 1 - pageH, inner, pageH);
    // Ends exactly where the plus column begins: on a width of 1024 the button starts at 842, is
    // 57 wide and ends at 899, which is 1012 - 113.
    SB_Page_Down->setGeometry(W - side - buttonsW - rowH - side, 1, rowH, rowH);
    SB_Page_Up->setGeometry(SB_Page_Down->x() - rowH - x(10), 1, rowH, rowH);
    const QFont pageFont = pointFont(kDesign.fontPage * ratio_resize, true);
    L_Strana->setFont(pageFont);
    L_AktualniStrana->setFont(pageFont);
    L_AktualniStrana->setGeometry(SB_Page_Up->x() - x(60), 1, qMax(x(60) - 4, 1), rowH);
    const int stranaW = QFontMetrics(pageFont).horizontalAdvance(L_Strana->text()) + 2;
    L_Strana->setGeometry(L_AktualniStrana->x() - stranaW - 10, 1, stranaW, rowH);
    P_BottomSpace->setGeometry(0, P_Jidelnicek->geometry().bottom() + 1, inner, bottom);

    // 9. Pictures.
    createImages();

    setFixedSize(W, screenHeight);
}

// Fills the three icon lists, picks one and hands the pictures to the buttons. It has to run after
// the rows are laid out, because it uses their height and needs the row buttons to exist.
void TObjednavaniForm::createImages()
{
    const struct {
        TImageList* list;
        int size;
    } lists[] = { { &IL_PlusMinus_768, 40 }, { &IL_PlusMinus_1024, 56 }, { &IL_PlusMinus_Min, 32 } };
    for (const auto& l : lists) {
        // The pictures are drawn once per form; a list already filled is left as it is.
        if (l.list->Count() > 0)
            continue;
        l.list->Width = l.list->Height = l.size;
        for (int i = 0; i < 5; ++i)
            l.list->Add(glyph(i, l.size));
    }
    // Small rows of kind 1 get the pictures of 32, kind 2 those of 40 and kind 3 those of 56. Kind
    // 0 follows the resolution: 40 below 1024, otherwise 56.
    if (typVyskyRadku == 1)
        plusMinusImages = &IL_PlusMinus_Min;
    else if (typVyskyRadku == 2 || (typVyskyRadku == 0 && vertResolution < 1024))
        plusMinusImages = &IL_PlusMinus_768;
    else
        plusMinusImages = &IL_PlusMinus_1024;
    // Checks the picture before it is used. The exception leaves computeLayout and create(), so a
    // form lacking its pictures is not opened at all.
    auto image = [this](int index) {
        if (!plusMinusImages || index >= plusMinusImages->Count() || plusMinusImages->Images[index].isNull())
            throw Exception(_(QStringLiteral("Nelze nalézt obrazový podklad pro dané rozlišení.")));
        return plusMinusImages->Images[index];
    };
    SB_Page_Up->setIcon(image(3));
    SB_Page_Down->setIcon(image(4));
    // The property notes which picture the button carries, as an icon cannot be asked for its
    // index. NastavTlacitkaRadku keeps it in step when it swaps the icon of a minus button.
    SB_Page_Up->setProperty("ImageIndex", 3);
    SB_Page_Down->setProperty("ImageIndex", 4);
    SB_Page_Up->setIconSize(QSize(vyskaZaznamuPix - 8, vyskaZaznamuPix - 8));
    SB_Page_Down->setIconSize(SB_Page_Up->iconSize());
    for (int i = 0; i < plusButtons.size(); ++i) {
        plusButtons[i]->setIcon(image(0));
        plusButtons[i]->setProperty("ImageIndex", 0);
        minusButtons[i]->setIcon(image(1));
        minusButtons[i]->setProperty("ImageIndex", 1);
    }
}

// ---------------------------------------------------------------- data

void TObjednavaniForm::NactiDataOsoby()
{
    ZapisTouchscreenDebug(QStringLiteral("TObjednavaniForm - NactiDataOsoby"));
    // While the manager has no day yet (0), today's date serves for the canteen query. The current
    // day itself is set from the server's clock further down.
    const TDateTime den = mgr_objednavani->AktualniDen() != 0 ? mgr_objednavani->AktualniDen() : Date();
    TVyberRefekty_Form::Set_Q_Refekta(QL_Refekta.get(), rc, osobniCislo, datumNastupu, den);
    // A diner without a canteen gets an empty code and an empty caption, and loading goes on.
    // Otherwise the first canteen of the query becomes the chosen one, also after a change of
    // diner.
    if (QL_Refekta->IsEmpty()) {
        mgr_objednavani->setRefekta(QString());
        showCanteenInHeaders(QString());
    } else {
        QL_Refekta->First();
        mgr_objednavani->setRefekta(QL_Refekta->FieldByName(QStringLiteral("kod")).AsString());
        showCanteenInHeaders(QL_Refekta->FieldByName(QStringLiteral("popis")).AsString());
    }
    // The day comes from the database server, so a wrong clock on the kiosk does not open the
    // wrong menu. The time is cut off because the calendar compares whole days. The canteen must
    // be set by now, since NactiKalendar loads the days for it.
    mgr_objednavani->setAktualniDen(CutTime(TMgr_Objednavani::CasServeru(*Connection)));
    NactiKalendar(FirstDayOfWeek(mgr_objednavani->AktualniDen()));
    ZobrazDen();
    NactiJidelnicekDne();
    ZapisTouchscreenDebug(QStringLiteral("TObjednavaniForm - NactiDataOsoby - konec"));
}

// The calendar is repainted as well, because its cells find the selected day by asking the manager
// while they are drawn.
void TObjednavaniForm::ZobrazDen()
{
    L_Datum->setText(
        QStringLiteral("   ") + FormatDateTime(QStringLiteral("ddd d.m.yyyy"), mgr_objednavani->AktualniDen()));
    SG_Calendar->update();
}

// Loads one week without touching the selected day, which the callers set themselves. The day
// records come first and the order marks second, as the marks are added to records already in the
// list.
void TObjednavaniForm::NactiKalendar(TDateTime prvniDen)
{
    TWaitCursor wait;
    calendarFirstDate = CutTime(prvniDen);
    TListDenJidelnicku* days = mgr_objednavani->DnyJidelnicku();
    // The first day plus 6 is the last of the seven cells.
    days->NactiDnyJidelnicku(
        Connection.get(), calendarFirstDate, IncDay(calendarFirstDate, 6), mgr_objednavani->Refekta());
    days->NactiInfoOObjednavkach(Connection.get(), mgr_objednavani->Refekta(), rc, osobniCislo, datumNastupu);
    SG_Calendar->update();
}

// Returns null for a column outside the week or before the manager exists. Callers must also be
// ready for a day that the list does not hold, as the drawing code is.
TDenJidelnicku* TObjednavaniForm::DenBunky(int col) const
{
    if (col < 0 || col >= TCalendarGrid::ColCount)
        return nullptr;
    TListDenJidelnicku* days = mgr_objednavani ? mgr_objednavani->DnyJidelnicku() : nullptr;
    return days ? days->NajdiDen(IncDay(calendarFirstDate, col)) : nullptr;
}

void TObjednavaniForm::NactiJidelnicekDne()
{
    // The rows and the remembered item go before RefreshData replaces the items they refer to.
    // Afterwards the number of pages must be set before a page is shown, because ZobrazStranu
    // checks its argument against it.
    LB_Jidelnicek->Clear();
    currInfoJidelnicku = 0;
    mgr_objednavani->RefreshData(false);
    NastavStrankovani();
    ZobrazStranu(1);
    ZobrazStavUctu();
}

void TObjednavaniForm::ZobrazStavUctu()
{
    TWaitCursor wait;
    TRefektaApplicationSettings* s = appSettings();
    const TDateTime den = mgr_objednavani->AktualniDen();
    // The accounting object is made anew on each call for the month of the selected day, so the
    // figures reflect the changes that a press has just written.
    auto ucet = TMgr_UctovaniStravy_PracovniPomer::Create(Connection.get(), s && s->importovatDotaceZKORVA(),
        s ? s->casovaSlozkaProImportDotace() : QString(), rc, osobniCislo, datumNastupu, FirstDayOfMonth(den));
    // Must precede the next lines: Saldo_AktStav is read from what this call loads.
    // JeZalohoveUctovani then decides whether the manager or the accounting object supplies the
    // balance.
    mgr_objednavani->NactiAktualniStavUctu();
    const double saldo
        = mgr_objednavani->JeZalohoveUctovani() ? mgr_objednavani->Saldo_AktStav() : ucet->Get_Saldo_AktualniStav();
    L_Stav_Saldo->setText(FormatFloat(QStringLiteral(",0.00"), saldo));
    double plna = 0, dotovana = 0, dotace = 0;
    // Fills its last three arguments for the selected day. The first two are shown with a slash
    // between them; the third is not displayed.
    ucet->Get_SaldoOdberu_ProDen(den, plna, dotovana, dotace);
    L_Stav_DnesniDen->setText(FormatFloat(QStringLiteral(",0.00"), plna) + QStringLiteral(" / ")
        + FormatFloat(QStringLiteral(",0.00"), dotovana));
}

// ---------------------------------------------------------------- paging

void TObjednavaniForm::NastavStrankovani()
{
    // With room for 9 rows, 8 items fit without paging. From 9 items on the bar appears and a page
    // holds 8, so 9 items make two pages and 17 make three (8, 8 and 1).
    const int N = mgr_objednavani->PocetPolozek();
    const int M = pocetZaznamu_Strana_Maximalni;
    if (N < M) {
        pocetZaznamu_Strana_Aktualni = M;
        P_PageButtons->hide();
    } else {
        // The page buttons take a row; a page holds at least one item.
        pocetZaznamu_Strana_Aktualni = qMax(1, M - 1);
        P_PageButtons->show();
        // The bar shares its place with the last row of the list, so it has to be brought to the
        // front to be seen and pressed.
        P_PageButtons->raise();
    }
    // Rounds up for a partly filled last page. An empty menu still counts as one page, otherwise
    // ZobrazStranu(1) would throw on a day without meals.
    pocetStran_Jidelnicek = N == 0 ? 1 : N / pocetZaznamu_Strana_Aktualni + (N % pocetZaznamu_Strana_Aktualni ? 1 : 0);
}

void TObjednavaniForm::ZobrazStranu(int p)
{
    // The destructor refreshes the buttons on every way out, including the two exceptions below.
    // It runs after aktStrana_Jidelnicek has been set, so the page buttons show the new page.
    struct TAfter {
        TObjednavaniForm* f;
        ~TAfter()
        {
            f->NastavTlacitkaRadku();
            f->NastavTlacitkaStranek();
        }
    } after { this };
    // Both checks come before the list is cleared, so a wrong page number leaves the current page
    // on the screen.
    if (p > pocetStran_Jidelnicek)
        throw Exception(_(QStringLiteral("Počet stran je nižší než strana požadovaná pro zobrazení.")));
    if (p <= 0)
        throw Exception(_(QStringLiteral("Číslo strany požadované pro zobrazení nesmí být nižší nebo roven 0.")));
    TWaitCursor wait;
    LB_Jidelnicek->Clear();
    // Pages count from 1 and items from 0: page 3 with 8 rows starts at item 16. The last page
    // simply ends earlier.
    const int first = (p - 1) * pocetZaznamu_Strana_Aktualni;
    const int N = mgr_objednavani->PocetPolozek();
    for (int i = first; i < N && i < first + pocetZaznamu_Strana_Aktualni; ++i) {
        TInfoJidelnicku* item = mgr_objednavani->Polozka(i);
        LB_Jidelnicek->AddObject(QString::number(item->ID), item);
    }
    if (LB_Jidelnicek->Count() > 0)
        LB_Jidelnicek->setItemIndex(0);
    aktStrana_Jidelnicek = p;
}

void TObjednavaniForm::NastavTlacitkaStranek()
{
    SB_Page_Up->setEnabled(aktStrana_Jidelnicek > 1);
    SB_Page_Down->setEnabled(aktStrana_Jidelnicek < pocetStran_Jidelnicek);
    L_AktualniStrana->setText(QStringLiteral("%1 / %2").arg(aktStrana_Jidelnicek).arg(pocetStran_Jidelnicek));
}

void TObjednavaniForm::NastavTlacitkaRadku()
{
    for (int i = 0; i < plusButtons.size(); ++i) {
        QPushButton* plus = plusButtons[i];
        QPushButton* minus = minusButtons[i];
        // Rows under the page buttons and rows without an item have none.
        if (i >= LB_Jidelnicek->Count()) {
            // Buttons are hidden rather than deleted, since the next page or day may need them
            // again.
            plus->hide();
            minus->hide();
            continue;
        }
        TInfoJidelnicku* item = LB_Jidelnicek->Item(i).object;
        // Plus means an ordinary order when that is possible, otherwise taking the meal over from
        // the exchange, which is asked about just in that case. Either one enables the button.
        const bool objednat = mgr_objednavani->PolozkaJidelnicku_Lze_Objednat(item) != OBJEDNAVANI_NELZE;
        const bool prevzit = !objednat && mgr_objednavani->PolozkaJidelnicku_Lze_PrevzitZBurzy(item);
        const bool zrusit = mgr_objednavani->PolozkaJidelnicku_Lze_Zrusit_Objednani(item) != OBJEDNAVANI_NELZE;
        // Handing a meal to the exchange is not considered while it can still be ordered.
        const bool predat = !objednat && mgr_objednavani->PolozkaJidelnicku_Lze_PredatDoBurzy(item);
        plus->setEnabled(objednat || prevzit);
        minus->setEnabled(zrusit || predat);
        // The arrow picture tells the diner that minus will offer the meal instead of cancelling
        // it. If only predat holds, the picture is 2; as soon as zrusit holds, it is the plain
        // minus, 1.
        const int glyphIndex = predat && !zrusit ? 2 : 1;
        if (plusMinusImages && glyphIndex < plusMinusImages->Count())
            minus->setIcon(plusMinusImages->Images[glyphIndex]);
        minus->setProperty("ImageIndex", glyphIndex);
        // A disabled button loses its frame, so it does not look like something to press.
        plus->setFlat(!plus->isEnabled());
        minus->setFlat(!minus->isEnabled());
        plus->show();
        minus->show();
    }
}

// ---------------------------------------------------------------- drawing

void TObjednavaniForm::LB_JidelnicekDrawItem(int index, const QRect& rect, QPainter& canvas)
{
    const TInfoJidelnicku* item = LB_Jidelnicek->Item(index).object;
    if (!item)
        return;
    // Sizes scale with the height of the rows and not with the resolution, so the text fits the
    // row kind that was chosen.
    auto font = [this](int n, bool bold = false) { return pointFont(n * row_ratio_resize, bold); };
    // 1. Background.
    QColor background = WinColorToQColor(LB_Jidelnicek->Color);
    // A row counts as ordered while at least one of the diner's orders is not on the exchange. Two
    // orders with one offered give kOrdered; two with both offered give kOffered, and so does a
    // meal offered without a remaining order.
    if (item->pocetObjednavek_Osoba > 0 && item->pocetVBurze_Osoba < item->pocetObjednavek_Osoba)
        background = col(kOrdered);
    else if (item->pocetObjednavek_Osoba > 0 || item->pocetVBurze_Osoba > 0)
        background = col(kOffered);
    canvas.fillRect(rect, background);
    // Takes its left edge and width from the header panel above, so a change to the header layout
    // moves the row texts along with it.
    auto column = [&](const QWidget* header) { return QRect(header->x(), rect.top(), header->width(), rect.height()); };
    const QColor typeColor = col(settingColor(item->barvaFont));
    // 2. and 3. Offer number and meal type.
    canvas.setPen(typeColor);
    canvas.setFont(font(24, true));
    canvas.drawText(column(P_ObjLabels_Cislo), Qt::AlignCenter, QString::number(item->cisloNabidky));
    canvas.setFont(font(12));
    canvas.drawText(column(P_ObjLabels_Typ), Qt::AlignCenter, item->typDennihoJidla);
    // 4. The meal.
    const QRect meal(
        P_ObjLabels_Jidlo->x() + 5, rect.top(), P_ObjLabels_Objednano->x() - P_ObjLabels_Jidlo->x() - 5, rect.height());
    canvas.setFont(font(12, true));
    // The dimmed colour follows the flag stored in the item; nothing is asked of the manager while
    // drawing.
    canvas.setPen(item->lzeObjednat != OBJEDNAVANI_NELZE ? QColor(Qt::black) : col(kNotOrderable));
    if (!item->popisNabidky_Jazyk2.isEmpty()) {
        QRect upper = meal, lower = meal;
        upper.setHeight(meal.height() / 2);
        lower.setTop(meal.top() + meal.height() / 2);
        canvas.drawText(upper, Qt::AlignLeft | Qt::AlignVCenter, item->popisNabidky);
        canvas.drawText(lower, Qt::AlignLeft | Qt::AlignVCenter, item->popisNabidky_Jazyk2);
    } else {
        canvas.drawText(meal, Qt::AlignLeft | Qt::AlignVCenter, item->popisNabidky);
    }
    canvas.setPen(Qt::black);
    // Centres one line of text on a given fraction of the row height: in a row of 77 the count
    // sits around 25 and the rank around 51. The height is measured with the painter's current
    // font, so the font must be set before the call.
    auto centredAt = [&](const QRect& c, double fraction, const QString& text) {
        const int mid = rect.top() + int(rect.height() * fraction);
        const QFontMetrics fm(canvas.font());
        canvas.drawText(QRect(c.left(), mid - fm.height() / 2, c.width(), fm.height()), Qt::AlignCenter, text);
    };
    // 5. Orders and rank.
    if (item->pocetObjednavek_Osoba > 0) {
        canvas.setFont(font(18));
        centredAt(column(P_ObjLabels_Objednano), 1.0 / 3, QString::number(item->pocetObjednavek_Osoba));
    }
    if (!item->poradiVydani.isEmpty()) {
        canvas.setFont(font(8));
        centredAt(column(P_ObjLabels_Objednano), 2.0 / 3, QStringLiteral("(") + item->poradiVydani + QLatin1Char(')'));
    }
    // 6. Dispensed.
    if (item->pocetVydanych_Osoba > 0) {
        canvas.setFont(font(18));
        centredAt(column(P_ObjLabels_Vydano), 1.0 / 3, QString::number(item->pocetVydanych_Osoba));
    }
    // 7. The exchange.
    if (mgr_objednavani->BurzaPovolena() && (item->pocetVBurze_Celkem > 0 || item->pocetVBurze_Osoba > 0)) {
        canvas.setFont(font(12));
        const QRect b = column(P_Burza);
        canvas.drawText(QRect(b.left(), b.top(), b.width(), b.height() / 2), Qt::AlignCenter,
            QString::number(item->pocetVBurze_Celkem));
        canvas.drawText(QRect(b.left(), b.top() + b.height() / 2, b.width(), b.height() - b.height() / 2),
            Qt::AlignCenter, QStringLiteral("(%1)").arg(item->pocetVBurze_Osoba));
    }
    // 8. Prices.
    canvas.setFont(font(10));
    if (item->zobrazitDotovanouCenu)
        canvas.drawText(column(P_ObjLabels_CenaDotovana), Qt::AlignCenter,
            FormatFloat(QStringLiteral("0.00"), item->cenaJidlaDotovana));
    if (item->zobrazitPlnouCenu)
        canvas.drawText(
            column(P_ObjLabels_CenaCelkova), Qt::AlignCenter, FormatFloat(QStringLiteral("0.00"), item->cenaJidla_A));
    // 9. The bottom line.
    canvas.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), col(kLine));
}

void TObjednavaniForm::SG_CalendarDrawCell(int c, const QRect& rect, QPainter& canvas)
{
    const TDateTime day = IncDay(calendarFirstDate, c);
    const TDenJidelnicku* den = DenBunky(c);
    // Works because both sides are whole days: calendarFirstDate was cut to midnight when the week
    // was loaded.
    const bool current = CutTime(mgr_objednavani->AktualniDen()) == day;
    const int dow = DayOfTheWeek(day);
    // The edge follows the scale, but both scales in use, 1 and 1.3333, round to 1.
    const int pen = qMax(1, int(std::lround(ratio_resize)));
    canvas.setFont(SG_Calendar->font());
    QColor text = Qt::black;
    // The selected day looks pressed in, with the dark edge at the top and left. Other days have
    // the edges the other way round and look raised.
    if (current) {
        canvas.fillRect(rect, col(kOrdered));
        const QRect in = rect.adjusted(1, 1, -1, -1);
        canvas.fillRect(QRect(in.left(), in.top(), in.width(), pen), col(kLine));
        canvas.fillRect(QRect(in.left(), in.top(), pen, in.height()), col(kLine));
        canvas.fillRect(QRect(in.left(), in.bottom() - pen + 1, in.width(), pen), Qt::white);
        canvas.fillRect(QRect(in.right() - pen + 1, in.top(), pen, in.height()), Qt::white);
    } else {
        // DayOfTheWeek counts Monday as 1, so 6 and 7 are the weekend.
        if (dow >= 6)
            text = col(kLine);
        // A day missing from the list gets the same colour as a day whose jidelnicek is not 2.
        canvas.fillRect(rect, col(den && den->jidelnicek == 2 ? kConfirmed : kNoMenu));
        canvas.fillRect(QRect(rect.left(), rect.top(), rect.width(), pen), Qt::white);
        canvas.fillRect(QRect(rect.left(), rect.top(), pen, rect.height()), Qt::white);
        canvas.fillRect(QRect(rect.left(), rect.bottom() - pen + 1, rect.width(), pen), col(kLine));
        canvas.fillRect(QRect(rect.right() - pen + 1, rect.top(), pen, rect.height()), col(kLine));
    }
    canvas.setPen(text);
    const QFontMetrics fm(canvas.font());
    // Each line is raised by the measured text height above one third and two thirds of the cell.
    // In a cell 63 high with text 12 high the lines start at 9 and 30, which leaves the bottom
    // third for the markers.
    const int top1 = rect.top() + rect.height() / 3 - calendarTextHeight;
    const int top2 = rect.top() + 2 * rect.height() / 3 - calendarTextHeight;
    canvas.drawText(QRect(rect.left(), top1, rect.width(), fm.height()), Qt::AlignHCenter | Qt::AlignTop,
        FormatDateTime(QStringLiteral("ddd"), day));
    canvas.drawText(QRect(rect.left(), top2, rect.width(), fm.height()), Qt::AlignHCenter | Qt::AlignTop,
        FormatDateTime(QStringLiteral("d/m"), day));
    // Markers of the meal types ordered, up to the fifth.
    if (!den || den->objednavky.isEmpty())
        return;
    // Room for five markers side by side: a cell 64 wide gives 64 / 5 - 4 = 8. In cells of 24 or
    // narrower nothing is left and the markers are dropped.
    const int s = rect.width() / 5 - 4;
    if (s <= 0)
        return;
    // Markers are separated by a bar and their parts by semicolons: type number, frame colour,
    // fill colour. "3;0;255" thus puts a square in the third place, 2 + 8 * 2 = 18 pixels from the
    // left. Parts that are missing, and a number outside 1 to 5, skip that marker; text that is no
    // number reads as 0.
    for (const QString& marker : den->objednavky.split(QLatin1Char('|'))) {
        const QStringList parts = marker.split(QLatin1Char(';'));
        if (parts.size() < 3)
            continue;
        const int n = parts[0].toInt();
        if (n < 1 || n > 5)
            continue;
        const QRect square(rect.left() + 2 + s * (n - 1), rect.bottom() - int(1.5 * s), s, s);
        canvas.fillRect(square, col(TColor(parts[2].toInt())));
        canvas.setPen(col(TColor(parts[1].toInt())));
        canvas.setBrush(Qt::NoBrush);
        // A one-pixel outline reaches one pixel beyond the rectangle it is given, so the rectangle
        // is made smaller to keep the frame on the filled square.
        canvas.drawRect(square.adjusted(0, 0, -1, -1));
    }
}

// ---------------------------------------------------------------- navigation

void TObjednavaniForm::SG_CalendarMouseDown(int xPos, int yPos)
{
    if (yPos < 1)
        return;
    // The reverse of CellRect. The gap pixel belongs to the cell on its left: with a width of 64,
    // x = 64 still gives column 0 and x = 65 gives column 1.
    const int c = xPos / (SG_Calendar->DefaultColWidth + 1);
    if (c < 0 || c >= TCalendarGrid::ColCount)
        return;
    mgr_objednavani->setAktualniDen(IncDay(calendarFirstDate, c));
    ZobrazDen();
    NactiJidelnicekDne();
    SG_Calendar->update();
}

void TObjednavaniForm::A_Datum_ZpetExecute()
{
    // Loading the week moves calendarFirstDate, so the next line selects the first day of the new
    // week and not the same weekday as before. Swapping the two lines would select a day of the
    // old week.
    NactiKalendar(IncDay(calendarFirstDate, -7));
    mgr_objednavani->setAktualniDen(calendarFirstDate);
    ZobrazDen();
    NactiJidelnicekDne();
}

void TObjednavaniForm::A_Datum_VpredExecute()
{
    NactiKalendar(IncDay(calendarFirstDate, 7));
    mgr_objednavani->setAktualniDen(calendarFirstDate);
    ZobrazDen();
    NactiJidelnicekDne();
}

bool TObjednavaniForm::LB_JidelnicekKeyDown(int key)
{
    if (key != Qt::Key_Up && key != Qt::Key_Down)
        return false;
    const bool up = key == Qt::Key_Up;
    const int count = LB_Jidelnicek->Count();
    const int index = LB_Jidelnicek->ItemIndex();
    // While the selection can still move within the list, false leaves the key to the list box. At
    // the first or last row, or when the list is empty, the arrow changes the day instead.
    if (count > 0 && (up ? index > 0 : index < count - 1))
        return false;
    TimerInactivity->stop();
    // Starts the timer again on every way out, also when loading a day throws; otherwise the form
    // would stay open without a time limit.
    struct TRestart {
        TObjednavaniForm* f;
        ~TRestart() { f->RestartInactivity(); }
    } restart { this };
    // To the nearest day with menu rows, or to a working day.
    for (;;) {
        // Empty weekend days are skipped, but a working day ends the search even without a menu.
        // From Friday down past an empty Saturday and Sunday the loop stops on Monday, so it
        // cannot run on through a time without menus.
        const TDateTime day = IncDay(mgr_objednavani->AktualniDen(), up ? -1 : 1);
        // The calendar is reloaded just when the step leaves the displayed week.
        if (day < calendarFirstDate || day > IncDay(calendarFirstDate, 6))
            NactiKalendar(FirstDayOfWeek(day));
        mgr_objednavani->setAktualniDen(day);
        ZobrazDen();
        NactiJidelnicekDne();
        if (LB_Jidelnicek->Count() > 0 || DayOfTheWeek(day) <= 5)
            break;
    }
    // The new day is entered at the end nearest to the old one, so the selection seems to carry on
    // in the direction of the key.
    if (LB_Jidelnicek->Count() > 0)
        LB_Jidelnicek->setItemIndex(up ? LB_Jidelnicek->Count() - 1 : 0);
    return true;
}

void TObjednavaniForm::TypJidlaButton_Click(QPushButton* b)
{
    // A checkable button has already changed its state when the click arrives, so isChecked() is
    // the new state. The menu is then reloaded and starts on its first page.
    mgr_objednavani->ZobrazTypJidla(b->text(), b->isChecked());
    NactiJidelnicekDne();
}

void TObjednavaniForm::A_Page_UpExecute()
{
    // The action can be triggered without the button, so the limit is tested here too;
    // ZobrazStranu would throw on page 0.
    if (aktStrana_Jidelnicek > 1)
        ZobrazStranu(aktStrana_Jidelnicek - 1);
}

void TObjednavaniForm::A_Page_DownExecute()
{
    if (aktStrana_Jidelnicek < pocetStran_Jidelnicek)
        ZobrazStranu(aktStrana_Jidelnicek + 1);
}

void TObjednavaniForm::A_ZavritExecute()
{
    reject();
}

// ---------------------------------------------------------------- inactivity

void TObjednavaniForm::RestartInactivity()
{
    TimerInactivity->stop();
    // A Qt timer of 0 would fire at once: 0 leaves it stopped.
    if (TimerInactivity->interval() > 0)
        TimerInactivity->start();
}

void TObjednavaniForm::TimerInactivityTimer()
{
    // A QTimer repeats until it is stopped. Running out of time then closes the form in the same
    // way as the Konec button.
    TimerInactivity->stop();
    reject();
}

void TObjednavaniForm::FormShow()
{
    setWindowState(windowState() | Qt::WindowMaximized);
    // The countdown starts when the window appears; create() merely stores the interval.
    RestartInactivity();
    TRefektaApplicationSettings* s = appSettings();
    const bool dochazka = s && s->TouchScreenPovolitDochazku();
    A_Dochazka->setVisible(dochazka);
    header768.P_Dochazka->setVisible(dochazka);
    header1024.P_Dochazka->setVisible(dochazka);
}

void TObjednavaniForm::FormHide()
{
    TWaitCursor wait;
    TimerInactivity->stop();
}

void TObjednavaniForm::showEvent(QShowEvent* event)
{
    TAbstractForm::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. They must not run the opening steps again.
    if (!event->spontaneous())
        FormShow();
}

void TObjednavaniForm::hideEvent(QHideEvent* event)
{
    TAbstractForm::hideEvent(event);
    // Being minimised is a spontaneous event too, so the inactivity timer goes on running then and
    // can still close the form.
    if (!event->spontaneous())
        FormHide();
}

// ---------------------------------------------------------------- script events

namespace {

// One manager is shared by the forms and lives until Free() or the end of the program. Keeping it
// inside a function delays its creation until first use.
std::unique_ptr<TObjednavaniScriptEventManager>& sharedScriptManager()
{
    static std::unique_ptr<TObjednavaniScriptEventManager> manager;
    return manager;
}

const QString kObjednaniBefore = QStringLiteral("OBJEDNANI_BEFORE");
const QString kObjednaniAfter = QStringLiteral("OBJEDNANI_AFTER");
const QString kZruseniBefore = QStringLiteral("ZRUSENI_BEFORE");
const QString kZruseniAfter = QStringLiteral("ZRUSENI_AFTER");

// Holds an optional replacement for the accounting run. While it is empty, ProvedVyuctovani does
// the real calculation.
TObjednavaniForm::TVyuctovaniSeam& vyuctovaniSeam()
{
    static TObjednavaniForm::TVyuctovaniSeam seam;
    return seam;
}

} // namespace

TObjednavaniScriptEventManager::~TObjednavaniScriptEventManager() = default;

// Returns null when there is no manager yet and does not make one. The form's cleanup uses this,
// so closing a form cannot build a manager just to detach from it.
TObjednavaniScriptEventManager* TObjednavaniScriptEventManager::Existing()
{
    return sharedScriptManager().get();
}

TObjednavaniScriptEventManager* TObjednavaniScriptEventManager::Instance()
{
    std::unique_ptr<TObjednavaniScriptEventManager>& m = sharedScriptManager();
    if (m)
        return m.get();
    const QString category = QString::fromLatin1(Category);
    RegisterScriptEventCategory(category, { kObjednaniBefore, kObjednaniAfter, kZruseniBefore, kZruseniAfter });
    auto created = std::make_unique<TObjednavaniScriptEventManager>();
    // Without a data module or scripting the inner manager stays null, and executeEvent then does
    // nothing. Ordering works the same without scripts.
    if (TAbstractDataModule* dm = MainDataModule())
        if (std::unique_ptr<IScripting> scripting = CreateScripting()) {
            // The lambda needs a plain pointer, because created is moved away below. Moving a
            // unique_ptr does not move the object, so the pointer stays valid as long as the
            // manager exists.
            TObjednavaniScriptEventManager* self = created.get();
            created->manager = scripting->createScriptEventManager(dm->Connection.get(),
                TAbstractDataModule::getApplicationID(), dm->userName(), category,
                [self](TGConfigurationContainer& variables) { self->AddScriptVariables(variables); });
        }
    // Stored as the last step: if something above throws, the shared pointer stays empty and the
    // next call tries again.
    m = std::move(created);
    return m.get();
}

// A later Instance() builds a new manager, which knows no form until create() runs again; its
// scripts would get no variables from a form that is already open.
void TObjednavaniScriptEventManager::Free()
{
    sharedScriptManager().reset();
}

void TObjednavaniScriptEventManager::executeEvent(const QString& eventCode)
{
    if (manager)
        manager->executeEvent(eventCode, nullptr);
}

void TObjednavaniScriptEventManager::AddScriptVariables(TGConfigurationContainer& variables)
{
    // Without a form no variables are set at all, not even the general ones of the data module.
    TObjednavaniForm* f = fForm.data();
    if (!f)
        return;
    if (TAbstractDataModule* dm = MainDataModule())
        dm->addScriptVariables(&variables);
    SetStringVariable(&variables, QStringLiteral("RC"), f->rc);
    SetStringVariable(&variables, QStringLiteral("OsobniCislo"), f->osobniCislo);
    SetDateTimeVariable(&variables, QStringLiteral("DatumNastupu"), f->datumNastupu);
    // The meal's variables exist only while an item is current, that is after a press has set
    // currInfoJidelnicku and until the day or the diner changes.
    if (TInfoJidelnicku* item = f->CurrInfoJidelnicku()) {
        SetIntegerVariable(&variables, QStringLiteral("IDPolozkyJidelnicku"), item->ID);
        SetDateTimeVariable(&variables, QStringLiteral("Den"), f->mgr_objednavani->AktualniDen());
        SetStringVariable(&variables, QStringLiteral("TypDennihoJidla"), item->typDennihoJidla);
        SetIntegerVariable(&variables, QStringLiteral("CisloNabidky"), item->cisloNabidky);
        SetStringVariable(&variables, QStringLiteral("PopisNabidky"), item->popisNabidky);
        variables.currentSetFloat(QStringLiteral("CenaJidla_A"), item->cenaJidla_A, true);
        SetDateTimeVariable(&variables, QStringLiteral("PrijemObjednavekOd"), item->prijemObjednavek_Od);
        SetDateTimeVariable(&variables, QStringLiteral("PrijemObjednavekDo"), item->prijemObjednavek_Do);
    }
}

void TObjednavaniForm::FreeScriptManager()
{
    TObjednavaniScriptEventManager::Free();
}

// The item is kept as an ID and looked up on each call, because reloading a day replaces the
// objects and would leave a stored pointer dangling. 0 stands for no item.
TInfoJidelnicku* TObjednavaniForm::CurrInfoJidelnicku() const
{
    return currInfoJidelnicku && mgr_objednavani ? mgr_objednavani->VratPolozkuJidelnicku(currInfoJidelnicku)
                                                 : nullptr;
}

void TObjednavaniForm::SetVyuctovaniSeam(TVyuctovaniSeam seam)
{
    vyuctovaniSeam() = std::move(seam);
}

// ---------------------------------------------------------------- the card

void TObjednavaniForm::closeOpenQuestions()
{
    // A question or a canteen choice asked of the previous diner must not be
    // answered by the next one.
    TTouchscreenMessageForm::HideLastMessage();
    // The canteen choice is a window of its own, so it is looked for among the top-level widgets.
    // Cancelling ends its modal call in A_VyberRefektyExecute, which then sees that the diner has
    // changed.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* choice = qobject_cast<TVyberRefekty_Form*>(w))
            if (choice->isVisible())
                choice->A_CancelExecute();
}

void TObjednavaniForm::switchRelation(const QString& _rc, const QString& _osobniCislo, TDateTime _datumNastupu)
{
    // Raised before anything is loaded. A press or canteen choice waiting in a modal step gets
    // control back after this call and compares its saved number with this one, so it stops
    // instead of acting for the new diner.
    ++m_relationGeneration;
    rc = _rc;
    osobniCislo = _osobniCislo;
    datumNastupu = _datumNastupu;
    currInfoJidelnicku = 0;
    mgr_objednavani->VyberOsobu(rc, osobniCislo, datumNastupu);
    showRelationInHeaders();
    NactiDataOsoby();
}

void TObjednavaniForm::NactiOsobu(const QString& _rc, const QString& _osobniCislo, TDateTime _datumNastupu)
{
    // The relation is the same only if all three values match; a differing start date alone
    // already counts as a change. The three parts of the answer below depend on this test.
    if (_rc != rc || _osobniCislo != osobniCislo || _datumNastupu != datumNastupu) {
        // False refuses a card confirmation that may be waiting: the card of another diner must
        // not confirm the order of the first.
        TWaitMessageFormular::ZavriZpravu(false);
        closeOpenQuestions();
        switchRelation(_rc, _osobniCislo, _datumNastupu);
        // Overviews of the previous diner would otherwise stay on the screen, so the form goes
        // back to ordering once either of them has been created.
        if (fInfoListBox || fPrehledDochazky)
            showOrdering();
        RestartInactivity();
    } else {
        // The same diner's card is exactly what PotvrzeniKartou waits for, so the waiting message
        // is closed with a yes.
        TWaitMessageFormular::ZavriZpravu(true);
    }
}

// ---------------------------------------------------------------- presses

void TObjednavaniForm::A_Objednavka_PlusExecute(QPushButton* b)
{
    // This runs inside a button click, and an exception must not pass through Qt's event loop. It
    // is therefore turned into a message here.
    try {
        ZmenaObjednavky(b, 1);
    } catch (const std::exception& e) {
        TTouchscreenMessageForm::ErrorMessage(this, QString::fromUtf8(e.what()), 10);
    }
}

void TObjednavaniForm::A_Objednavka_MinusExecute(QPushButton* b)
{
    try {
        ZmenaObjednavky(b, -1);
    } catch (const std::exception& e) {
        TTouchscreenMessageForm::ErrorMessage(this, QString::fromUtf8(e.what()), 10);
    }
}

// True means the press may go on. The question is put on a touchscreen with the setting on, and
// only if the diner already has an undelivered order for the day; the first order passes without
// it.
bool TObjednavaniForm::PotvrzeniDalsiObjednavky()
{
    TRefektaApplicationSettings* s = appSettings();
    if (!touchscreen || !s || !s->PotvrzeniDruheObjednavky_TouchScreen())
        return true;
    if (Get_PocetNevydanychObjednavek_DenTyp(Connection.get(), rc, osobniCislo, false, QString(),
            mgr_objednavani->AktualniDen(), datumNastupu)
        < 1)
        return true;
    // The false argument leaves "yes" unselected as the preset answer, so an order is not added by
    // accident.
    return TTouchscreenMessageForm::Question(this, _(QStringLiteral("Opravdu si přejete objednat další jídlo?")),
        false, s->DobaCekaniNaPotvrzeni_TouchScreen());
}

// True means confirmed, or that no confirmation is wanted. Otherwise a message waits until
// NactiOsobu closes it, with yes for the same diner's card and no for another's, or until its time
// runs out.
bool TObjednavaniForm::PotvrzeniKartou(bool zruseni, bool burza)
{
    TRefektaApplicationSettings* s = appSettings();
    if (!touchscreen || !s || !s->PotvrzeniObjednavkyKartou_TouchScreen())
        return true;
    QString text;
    if (burza)
        text = zruseni ? _(QStringLiteral("Potvrďte vložení jídla do burzy kartou"))
                       : _(QStringLiteral("Potvrďte převzetí objednávky z burzy kartou"));
    else
        text = zruseni ? _(QStringLiteral("Potvrďte zrušení objednávky kartou"))
                       : _(QStringLiteral("Potvrďte objednávku kartou"));
    return TWaitMessageFormular::ZobrazZpravu(this, text, s->DobaCekaniNaPotvrzeni_TouchScreen());
}

// Handles one press: smer is 1 for plus and -1 for minus. The manager first decides whether the
// change is an ordinary order or goes through the exchange, then the diner confirms, then it is
// written and the display brought up to date. The early returns before the writing leave the
// orders unchanged.
void TObjednavaniForm::ZmenaObjednavky(QPushButton* b, int smer)
{
    TimerInactivity->stop();
    struct TRestart {
        TObjednavaniForm* f;
        ~TRestart() { f->RestartInactivity(); }
    } restart { this };
    // Tag counts from 1. No button, or a button without a tag, gives -1 and the press is ignored,
    // as is a row beyond the items on the page.
    const int row = b ? b->property("Tag").toInt() - 1 : -1;
    if (row < 0 || row >= LB_Jidelnicek->Count())
        return;
    const int itemID = LB_Jidelnicek->Item(row).object->ID;
    // Set before the scripts run, as their variables about the meal are taken from this item.
    currInfoJidelnicku = itemID;
    const int generation = m_relationGeneration;
    // Each modal step may let a card of another diner switch the form (and
    // free the day's items): the press then ends, and the item is found anew.
    auto still = [&]() -> TInfoJidelnicku* {
        // The generation is compared first, so an ID of the old diner's menu is not looked up in
        // the new one's. The result is also null when the item is no longer there.
        return generation == m_relationGeneration ? mgr_objednavani->VratPolozkuJidelnicku(itemID) : nullptr;
    };
    bool objednavaniOK = false;
    bool burza = false;
    TInfoJidelnicku* item = still();
    if (smer < 0)
        mgr_objednavani->OverZruseni(item, objednavaniOK, burza);
    else
        mgr_objednavani->OverObjednani(item, objednavaniOK, burza);
    // The check itself may have asked the diner something through the manager's prompts, so the
    // relation is tested again before its result is used.
    if (!still())
        return;
    // The order of the two tests matters: the question may wait for a long time, and the diner can
    // change during it.
    if (smer > 0 && (!PotvrzeniDalsiObjednavky() || !still()))
        return;
    if (!objednavaniOK && !burza)
        return;
    if (!PotvrzeniKartou(smer < 0, burza) || !still())
        return;
    {
        // Refreshes the row buttons however the block ends, also after an exception from the
        // database. For a new diner it is skipped, as the switch has already set up the buttons.
        struct TAfter {
            TObjednavaniForm* f;
            int generation;
            ~TAfter()
            {
                if (generation == f->m_relationGeneration)
                    f->NastavTlacitkaRadku();
            }
        } after { this, generation };
        TObjednavaniScriptEventManager* scripts = TObjednavaniScriptEventManager::Instance();
        if (objednavaniOK) {
            scripts->executeEvent(smer < 0 ? kZruseniBefore : kObjednaniBefore);
            // The script may have taken time or shown a window, so the item is looked up again and
            // its count read afresh.
            item = still();
            if (!item)
                return;
            // The manager gets the new total, not the difference: with one order, plus sends 2 and
            // minus sends 0.
            mgr_objednavani->ZmenaPoctuObjednanychJidel(item, item->pocetObjednavek_Osoba + smer);
            scripts->executeEvent(smer < 0 ? kZruseniAfter : kObjednaniAfter);
        } else if (smer < 0) {
            // Exchange moves do not pass through the script events, which belong to ordinary
            // orders and cancellations.
            VlozPolozkuDoBurzy(Connection.get(), itemID, rc, loggedUser(), datumNastupu, osobniCislo);
        } else {
            VyzvedniPolozkuZBurzy(Connection.get(), itemID, rc, loggedUser(), datumNastupu, osobniCislo);
        }
        if (generation != m_relationGeneration)
            return;
        // The order is fixed: the counts first, then the accounting, and the balance after it, so
        // that it includes the change. Reloading the same week at the end updates the order
        // markers in the calendar.
        mgr_objednavani->Load_PoctyJidelnicku();
        ProvedVyuctovani();
        ZobrazStavUctu();
        LB_Jidelnicek->update();
        NactiKalendar(calendarFirstDate);
    }
}

// ---------------------------------------------------------------- account

void TObjednavaniForm::ProvedVyuctovani()
{
    TRefektaApplicationSettings* s = appSettings();
    // Skips the run only when the settings exist and turn it off; without settings it is carried
    // out.
    if (s && !s->TouchScreenProvestVyuctovani())
        return;
    TWaitCursor wait;
    QStringList errList;
    // The replacement set by SetVyuctovaniSeam comes first and excludes both real runs. Of these,
    // the second is limited to the month of the selected day, while the first is given no period.
    if (vyuctovaniSeam())
        vyuctovaniSeam()(*this, errList);
    else if (mgr_objednavani->JeZalohoveUctovani())
        TMgr_UctovaniStravy_PracovniPomer::Vyuctovani_PracovniPomer(
            Connection.get(), false, QString(), rc, osobniCislo, datumNastupu, errList);
    else
        TMgr_UctovaniStravy_PracovniPomer::Vyuctovani_PracovniPomer_Obdobi(Connection.get(), false, QString(), rc,
            osobniCislo, datumNastupu, FirstDayOfMonth(mgr_objednavani->AktualniDen()), errList);
    // The diner at the kiosk can do nothing about them; the administrator can.
    if (!errList.isEmpty())
        if (TAbstractDataModule* dm = MainDataModule())
            dm->addRecordToLog(_(QStringLiteral("Chyby vyúčtování strávníka")) + QStringLiteral(" ") + rc
                    + QStringLiteral(" / ") + osobniCislo,
                QStringLiteral("Touchscreen"), errList.join(QStringLiteral("\r\n")));
}

// ---------------------------------------------------------------- canteen

void TObjednavaniForm::A_VyberRefektyExecute()
{
    TimerInactivity->stop();
    struct TRestart {
        TObjednavaniForm* f;
        ~TRestart() { f->RestartInactivity(); }
    } restart { this };
    // The choice is modal, and a card read meanwhile may bring another diner. The canteen picked
    // by the first must then not be set for the second.
    const int generation = m_relationGeneration;
    const QString kod
        = TVyberRefekty_Form::Execute(this, Connection.get(), rc, osobniCislo, datumNastupu, mgr_objednavani->Refekta());
    if (kod.isEmpty() || generation != m_relationGeneration)
        return;
    // Looks the caption up in the canteens already loaded for the diner; if the code is not among
    // them, the header keeps its old text.
    if (QL_Refekta->Locate(QStringLiteral("kod"), kod))
        showCanteenInHeaders(QL_Refekta->FieldByName(QStringLiteral("popis")).AsString());
    mgr_objednavani->setRefekta(kod);
    NactiJidelnicekDne();
}

// ---------------------------------------------------------------- overviews

void TObjednavaniForm::ensureOverviewList()
{
    // The list and its period query are made on the first overview and then reused for both orders
    // and account.
    if (fInfoListBox)
        return;
    fInfoListBox = new TPrehledTouchListBox(P_Prehledy, Connection.get());
    fInfoListBox->setObjectName(QStringLiteral("fInfoListBox"));
    static_cast<QVBoxLayout*>(P_Prehledy->layout())->addWidget(fInfoListBox, 1);
    TAbstractDataModule* dm = MainDataModule();
    QL_Obdobi = std::make_unique<TADOQuery>(QStringLiteral("QL_Obdobi"));
    // The periods are read through the main module's connection when there is one, otherwise
    // through the form's own.
    QL_Obdobi->setConnection(dm ? dm->Connection.get() : Connection.get());
    // The descending order is relied on elsewhere: the first record is the latest period, Prior
    // moves to a later one and Next to an earlier one.
    QL_Obdobi->SQL().setText(QStringLiteral("SELECT PocatekObdobi, KonecObdobi, popis FROM Obdobi"
                                            " WHERE Aplikace = :aplikace ORDER BY PocatekObdobi DESC"));
    QL_Obdobi->Parameters().ParamByName(QStringLiteral("aplikace")).Value = QStringLiteral("REFEKTA");
}

void TObjednavaniForm::openPeriods()
{
    // An open query is left alone, so the period chosen in one overview is kept when the diner
    // switches to the other.
    if (QL_Obdobi->Active())
        return;
    QL_Obdobi->Open();
    // The period of this month, else the latest.
    const TDateTime month = FirstDayOfMonth(Date());
    // The query's cursor is the result: returning from inside the loop leaves it on this month's
    // record. If none matches, First() goes back to the latest period.
    for (QL_Obdobi->First(); !QL_Obdobi->Eof(); QL_Obdobi->Next())
        if (CutTime(QL_Obdobi->FieldByName(QStringLiteral("PocatekObdobi")).AsDateTime()) == month)
            return;
    QL_Obdobi->First();
}

void TObjednavaniForm::loadOverview()
{
    if (!fInfoListBox || !QL_Obdobi->Active())
        return;
    // Without periods the overview is loaded with the date 0 and an empty caption.
    const TDateTime obdobi
        = QL_Obdobi->IsEmpty() ? 0 : QL_Obdobi->FieldByName(QStringLiteral("PocatekObdobi")).AsDateTime();
    L_ObdobiTouch->setText(QL_Obdobi->IsEmpty() ? QString() : QL_Obdobi->FieldByName(QStringLiteral("popis")).AsString());
    // m_overview picks the content, so the two actions set it before they call this.
    if (m_overview == prehled_POHYBYNAUCTU)
        fInfoListBox->NactiPohybyNaUctu(rc, osobniCislo, datumNastupu, obdobi);
    else
        fInfoListBox->NactiObjednavky(rc, osobniCislo, datumNastupu, obdobi);
}

// The two overviews share one area, and the argument decides which is visible. The period bar
// belongs to the orders and account list, so it is hidden for attendance.
void TObjednavaniForm::showOverview(bool dochazka)
{
    P_Objednavani->hide();
    P_PageButtons->hide();
    P_Prehledy->show();
    P_Prehledy->raise();
    if (fPrehledDochazky)
        fPrehledDochazky->setVisible(dochazka);
    if (fInfoListBox)
        fInfoListBox->setVisible(!dochazka);
    P_ObdobiTouch->setVisible(!dochazka);
}

void TObjednavaniForm::showOrdering()
{
    P_Prehledy->hide();
    P_Objednavani->show();
    // showOverview hid the page bar, so paging is worked out again to bring it back when needed.
    // The page shown before is kept, but held within the valid range, since ZobrazStranu throws
    // outside it: page 3 of a menu that now has 2 pages becomes 2.
    NastavStrankovani();
    ZobrazStranu(qBound(1, aktStrana_Jidelnicek, pocetStran_Jidelnicek));
}

void TObjednavaniForm::A_PrehledObjednavekExecute()
{
    TWaitCursor wait;
    RestartInactivity();
    ensureOverviewList();
    openPeriods();
    m_overview = prehled_OBJEDNAVKY;
    loadOverview();
    showOverview(false);
}

void TObjednavaniForm::A_UcetExecute()
{
    TWaitCursor wait;
    RestartInactivity();
    ensureOverviewList();
    openPeriods();
    m_overview = prehled_POHYBYNAUCTU;
    loadOverview();
    showOverview(false);
}

void TObjednavaniForm::SB_PrehledNextClick()
{
    RestartInactivity();
    if (!fInfoListBox || !QL_Obdobi || !QL_Obdobi->Active() || QL_Obdobi->IsEmpty())
        return;
    // The query runs from the latest period down.
    if (QL_Obdobi->RecNo() <= 1)
        return;
    QL_Obdobi->Prior();
    loadOverview();
}

void TObjednavaniForm::SB_PrehledPrevClick()
{
    RestartInactivity();
    if (!fInfoListBox || !QL_Obdobi || !QL_Obdobi->Active() || QL_Obdobi->IsEmpty())
        return;
    QL_Obdobi->Next();
    // Beyond the earliest period nothing is loaded, and the overview on the screen stays.
    if (QL_Obdobi->Eof())
        return;
    loadOverview();
}

void TObjednavaniForm::A_DochazkaExecute()
{
    TWaitCursor wait;
    RestartInactivity();
    // Created on first use with the current diner. Later it is given a new person only if one of
    // the three values differs, so opening it again for the same diner does not load it anew.
    if (!fPrehledDochazky) {
        TAbstractDataModule* dm = MainDataModule();
        TRefektaApplicationSettings* s = appSettings();
        fPrehledDochazky = new TPrehledDochazkyFormular(this, dm ? dm->Connection.get() : Connection.get(), rc,
            osobniCislo, datumNastupu, s ? s->TouchscreenDenniVysledky() : QString(), P_Prehledy);
        static_cast<QVBoxLayout*>(P_Prehledy->layout())->addWidget(fPrehledDochazky, 1);
    } else if (fPrehledDochazky->RC != rc || fPrehledDochazky->OsobniCislo != osobniCislo
        || fPrehledDochazky->DatumNastupu != datumNastupu) {
        fPrehledDochazky->ZobrazOsobu(rc, osobniCislo, datumNastupu);
    }
    showOverview(true);
}

// Goes further than the plain showOrdering() used after a change of diner: the nested browsers
// under P_Prehledy are destroyed before the menu comes back.
void TObjednavaniForm::A_ObjednavaniExecute()
{
    TWaitCursor wait;
    RestartInactivity();
    TAbstractNestedBrowser::DestroyNestedBrowsers(P_Prehledy);
    showOrdering();
}
