/*
 * Builds a form with two nested lists side by side and moves records between them. The constructor
 * makes the panels, actions and data sources; CreateCustom must follow, since it creates the two
 * lists that the moves and the embedding use. Each move asks canMoveRecords, walks the giving list
 * in MoveRecords, refreshes both lists and ends with afterMoveRecords. The left panel's share of
 * the form's width is kept in the settings and applied again on each resize. Static functions put
 * such a form into a control and find, refresh, post, cancel or destroy the forms found there.
 */
#include "AShiftForm.h"

#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "foundation/ui/GProgress.h"
#include "foundation/ui/GSysUtilUI.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Setting that holds the left panel's width as a fraction of the form's width, so it survives a
// change of size.
const QString kPanelsRatio = QStringLiteral("PanelsRatio");
// Least width of a side in pixels, kept by the layout, by a splitter drag and by FormResize.
constexpr int kMinPanelWidth = 50;
constexpr TColor kCaptionColor = 14997709;

QLabel* captionPanel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    // A label leaves its background unpainted by default; without this the caption colour would
    // not show.
    label->setAutoFillBackground(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, ColorToQColor(kCaptionColor));
    pal.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(pal);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    font.setBold(true);
    label->setFont(font);
    label->setFixedHeight(20);
    return label;
}

QFrame* plainPanel(QWidget* parent, const char* name)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    return panel;
}

// The application's handling of an error that ended an operation: the
// silent abort shows nothing.
void showError(const std::exception& e)
{
    if (dynamic_cast<const EAbort*>(&e))
        return;
    ShowExceptionMessage(e);
}

// Depth first over the windowed children in their order; a shift form is
// not searched within.
template <class F> void forEachShiftForm(QWidget* parent, const F& visit)
{
    if (!parent)
        return;
    // Direct children only, as the recursion goes down by itself; a search of all descendants
    // would visit forms more than once.
    const QList<QWidget*> children = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (auto* form = qobject_cast<TAbstractShiftForm*>(child))
            visit(form);
        else
            forEachShiftForm(child, visit);
    }
}

} // namespace

// ---------------------------------------------------------------- splitter

TShiftFormSplitter::TShiftFormSplitter(QWidget* parent, QWidget* leftPanel)
    : QFrame(parent)
    , m_leftPanel(leftPanel)
{
    setObjectName(QStringLiteral("BrowserSplitter"));
    setFixedWidth(4);
    setCursor(Qt::SplitHCursor);
}

// Records where the drag began, how wide the left panel was and how many pixels the right one can
// give up. The moves are measured from this start and not from each other, so no rounding adds up.
void TShiftFormSplitter::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QFrame::mousePressEvent(event);
    m_dragging = true;
    // A global position, because the splitter itself shifts as the panel's width changes and a
    // local one would shift with it.
    m_pressX = int(event->globalPosition().x());
    m_pressWidth = m_leftPanel->width();
    // The right side keeps its minimum width as well.
    m_room = m_rightPanel ? qMax(0, m_rightPanel->width() - kMinPanelWidth) : 0;
}

// With the left panel at 280 and the right at 320, the room is 270. A mouse 100 pixels to the
// right of the press gives 380; one 400 pixels to the right is held at 550, which leaves the right
// side its 50. The inner qMax keeps the upper bound from falling below the lower one.
void TShiftFormSplitter::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return QFrame::mouseMoveEvent(event);
    const int width = qBound(kMinPanelWidth, m_pressWidth + int(event->globalPosition().x()) - m_pressX,
        qMax(kMinPanelWidth, m_pressWidth + m_room));
    m_leftPanel->setFixedWidth(width);
}

void TShiftFormSplitter::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return QFrame::mouseReleaseEvent(event);
    m_dragging = false;
    // Sent once at the end of a drag, so the ratio is stored once and not for every mouse move.
    Q_EMIT moved();
}

// ---------------------------------------------------------------- form

TAbstractShiftForm::TAbstractShiftForm(QWidget* AOwner, TGConfigurationContainer* _ccf, TDataSource* AMasterDataSource)
    : TAbstractNonModalForm(AOwner, _ccf, QString(), nullptr)
    , MasterDataSource(AMasterDataSource)
    , m_leftDataSource(std::make_unique<TDataSource>())
    , m_rightDataSource(std::make_unique<TDataSource>())
{
    // Plain pointers to objects the form owns through its unique_ptr members; they must not be
    // deleted through these.
    LeftDataSource = m_leftDataSource.get();
    RightDataSource = m_rightDataSource.get();
    setWindowTitle(QStringLiteral("Abstraktní přesouvací formulář"));
    buildComponents();
}

TAbstractShiftForm::~TAbstractShiftForm()
{
    // The lists go before the form's members: they were handed the data sets and extra data kept
    // there. Left to the widget base class, which deletes its children last, they would outlive
    // both.
    delete LeftBrowser;
    LeftBrowser = nullptr;
    delete RightBrowser;
    RightBrowser = nullptr;
}

// Lays out the left panel, splitter, button column and right panel in one row, with the bottom
// panel beneath. The side lists are not made here; CreateSideBrowser adds them under the captions
// later.
void TAbstractShiftForm::buildComponents()
{
    resize(640, 420);
    ToolBarPanel->hide();

    BrowsersPanel = plainPanel(this, "BrowsersPanel");
    auto* row = new QHBoxLayout(BrowsersPanel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    LeftPanel = plainPanel(BrowsersPanel, "LeftPanel");
    LeftPanel->setMinimumWidth(kMinPanelWidth);
    // Fixed, so that the layout leaves this panel alone: the right panel alone has a stretch and
    // takes up what a resize adds or removes.
    LeftPanel->setFixedWidth(280);
    auto* left = new QVBoxLayout(LeftPanel);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    P_Nevybrane = captionPanel(LeftPanel, "P_Nevybrane", QStringLiteral("Nevybrané záznamy"));
    left->addWidget(P_Nevybrane);
    row->addWidget(LeftPanel);

    BrowserSplitter = new TShiftFormSplitter(BrowsersPanel, LeftPanel);
    connect(BrowserSplitter, &TShiftFormSplitter::moved, this, &TAbstractShiftForm::BrowserSplitterMoved);
    row->addWidget(BrowserSplitter);

    MidPanel = plainPanel(BrowsersPanel, "MidPanel");
    MidPanel->setFixedWidth(36);
    auto* mid = new QVBoxLayout(MidPanel);
    mid->setContentsMargins(2, 0, 2, 0);
    mid->addStretch(1);
    row->addWidget(MidPanel);

    RightPanel = plainPanel(BrowsersPanel, "RightPanel");
    RightPanel->setMinimumWidth(kMinPanelWidth);
    auto* right = new QVBoxLayout(RightPanel);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    P_Vybrane = captionPanel(RightPanel, "P_Vybrane", QStringLiteral("Vybrané záznamy"));
    right->addWidget(P_Vybrane);
    row->addWidget(RightPanel, 1);
    // Given late because the splitter is built before the right panel. Without it a drag would
    // find no room and could not widen the left side.
    BrowserSplitter->setRightPanel(RightPanel);
    ClientLayout->addWidget(BrowsersPanel, 1);

    BottomPanel = plainPanel(this, "BottomPanel");
    auto* bottom = new QHBoxLayout(BottomPanel);
    bottom->setContentsMargins(4, 4, 4, 4);
    bottom->addStretch(1);
    ButtonsPanel = plainPanel(BottomPanel, "ButtonsPanel");
    auto* buttons = new QHBoxLayout(ButtonsPanel);
    buttons->setContentsMargins(0, 0, 0, 0);
    bottom->addWidget(ButtonsPanel);
    ClientLayout->addWidget(BottomPanel);

    // Takes the image at the index if the list is long enough, else the style's icon: index 16
    // needs at least 17 images.
    auto icon = [this](int index, QStyle::StandardPixmap fallback) {
        return ImageList.Count() > index ? ImageList.Images.at(index) : style()->standardIcon(fallback);
    };
    auto action = [this](const char* name, const QString& caption, const QString& hint, const QIcon& image,
                      void (TAbstractShiftForm::*run)()) {
        auto* a = new QAction(image, caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setProperty("Category", QStringLiteral("ShiftForm"));
        if (!hint.isEmpty())
            a->setToolTip(hint);
        // The shortcut works while the focus is in the form or in a widget inside it, such as a
        // grid of either list. It needs addAction below, since Qt ties a shortcut to the widgets
        // that hold the action.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, [this, run] { (this->*run)(); });
        return a;
    };
    A_ExitForm = action("A_ExitForm", QStringLiteral("Zavřít"), QString(), icon(16, QStyle::SP_DialogCloseButton),
        &TAbstractShiftForm::A_ExitFormExecute);
    // Esc closes the form only while it stands alone: embedding disables this action, and
    // keyPressEvent leaves the key to the host.
    A_ExitForm->setShortcut(QKeySequence(Qt::Key_Escape));
    const QString selected = QStringLiteral("Přesune vybrané záznamy.");
    const QString all = QStringLiteral("Přesune všechny záznamy.");
    A_MoveLeft = action(
        "A_MoveLeft", QString(), selected, icon(32, QStyle::SP_ArrowLeft), &TAbstractShiftForm::A_MoveLeftExecute);
    A_MoveRight = action(
        "A_MoveRight", QString(), selected, icon(33, QStyle::SP_ArrowRight), &TAbstractShiftForm::A_MoveRightExecute);
    A_MoveAllLeft = action("A_MoveAllLeft", QString(), all, icon(31, QStyle::SP_MediaSeekBackward),
        &TAbstractShiftForm::A_MoveAllLeftExecute);
    A_MoveAllRight = action("A_MoveAllRight", QString(), all, icon(34, QStyle::SP_MediaSeekForward),
        &TAbstractShiftForm::A_MoveAllRightExecute);

    auto moveButton = [this, mid](const char* name, QAction* a) {
        auto* b = new QToolButton(MidPanel);
        b->setObjectName(QString::fromLatin1(name));
        // The default action gives the button its icon, hint and enabled state, so disabling the
        // action is enough to disable the button.
        b->setDefaultAction(a);
        b->setFixedSize(30, 26);
        mid->addWidget(b);
        return b;
    };
    B_MoveRight = moveButton("B_MoveRight", A_MoveRight);
    B_MoveAllRight = moveButton("B_MoveAllRight", A_MoveAllRight);
    B_MoveLeft = moveButton("B_MoveLeft", A_MoveLeft);
    B_MoveAllLeft = moveButton("B_MoveAllLeft", A_MoveAllLeft);
    // Together with the stretch added before the buttons, this keeps them in the middle of the
    // column's height.
    mid->addStretch(1);

    B_ExitForm = new QPushButton(ButtonsPanel);
    B_ExitForm->setObjectName(QStringLiteral("B_ExitForm"));
    // In a dialog an auto-default button can be pressed by Enter, which here would close the form.
    B_ExitForm->setAutoDefault(false);
    B_ExitForm->setText(A_ExitForm->text());
    B_ExitForm->setIcon(A_ExitForm->icon());
    connect(B_ExitForm, &QPushButton::clicked, A_ExitForm, &QAction::trigger);
    // A push button has no default action, so its enabled state is carried over by hand. Text and
    // icon were copied once above and do not follow later changes of the action.
    connect(A_ExitForm, &QAction::changed, B_ExitForm, [this] { B_ExitForm->setEnabled(A_ExitForm->isEnabled()); });
    buttons->addWidget(B_ExitForm);
}

// Makes a side's query a detail of the master data source. Without a data set or a master there is
// nothing to bind; a data set of another class than TADOQuery raises an exception, which ends
// CreateCustom before a list exists.
void TAbstractShiftForm::bindDetail(TDataSource* side)
{
    if (!side->DataSet() || !MasterDataSource)
        return;
    auto* q = dynamic_cast<TADOQuery*>(side->DataSet());
    if (!q)
        throw Exception(ClassName() + QStringLiteral(": Chyba - detailní dataset není TADOQuery"));
    q->setDataSource(MasterDataSource);
}

void TAbstractShiftForm::CreateCustom()
{
    // Has to come first: the binding and the creation of the lists below read the data sets of the
    // two side data sources, so these must be assigned by then.
    initializeShiftForm();
    bindDetail(LeftDataSource);
    bindDetail(RightDataSource);
    LeftBrowser = createLeftBrowser();
    RightBrowser = createRightBrowser();
    // Filters come last because they are set on the lists; with a list still null the call would
    // do nothing.
    ApplyLeftStaticFilter();
    ApplyRightStaticFilter();
}

TShiftBrowserClass TAbstractShiftForm::getLeftBrowserClass()
{
    return TShiftBrowserClass::of<TAbstractNestedShiftBrowser>();
}

TShiftBrowserClass TAbstractShiftForm::getRightBrowserClass()
{
    return TShiftBrowserClass::of<TAbstractNestedShiftBrowser>();
}

TAbstractNestedShiftBrowser* TAbstractShiftForm::createLeftBrowser()
{
    // Each list gets a child node of its own in the form's settings, so that the two sides do not
    // overwrite each other's.
    return CreateSideBrowser(NeedChildContainer(ccf, QStringLiteral("LeftBrowser")), getLeftBrowserClass(),
        getLeftBrowserExtraData(), LeftPanel, LeftDataSource->DataSet(), MasterDataSource);
}

TAbstractNestedShiftBrowser* TAbstractShiftForm::createRightBrowser()
{
    return CreateSideBrowser(NeedChildContainer(ccf, QStringLiteral("RightBrowser")), getRightBrowserClass(),
        getRightBrowserExtraData(), RightPanel, RightDataSource->DataSet(), MasterDataSource);
}

// Creates a list over the side's own data set or, when it has none, over the data source passed
// in, here the master's. With neither, the list is created without extra data.
TAbstractNestedShiftBrowser* TAbstractShiftForm::CreateSideBrowser(TGConfigurationContainer* settings,
    const TShiftBrowserClass& browserClass, const TBrowserFormClass& formClass, QWidget* panel,
    TCustomADODataSet* dataSet, TDataSource* dataSource)
{
    TWaitCursor hourglass;
    // The extra data is a member and not a local because the list receives its address. Each side
    // has its own, so creating the right list leaves the left one's data untouched.
    TBrowserExtraData& extra = panel == LeftPanel ? m_leftExtra : m_rightExtra;
    // Cleared first, so that a data set and a data source from two creations never stand in it
    // together.
    extra = TBrowserExtraData();
    if (dataSet)
        extra.dataSet = dataSet;
    else
        extra.dataSource = dataSource;
    // The form is passed as owner, and this is how the list's shiftForm() finds it after the
    // change of parent below.
    TAbstractNestedShiftBrowser* browser = browserClass.create(
        this, settings, QString(), extra.dataSet || extra.dataSource ? &extra : nullptr, formClass);
    browser->setParent(panel, Qt::Widget);
    panel->layout()->addWidget(browser);
    // Needed because setParent hides a widget.
    browser->show();
    return browser;
}

void TAbstractShiftForm::ApplyLeftStaticFilter()
{
    if (!LeftBrowser)
        return;
    // Starts afresh on each call, so that nothing of the filter set before remains when
    // getLeftStaticFilter adds no text.
    QString filter;
    getLeftStaticFilter(filter);
    LeftBrowser->setStaticFilter(filter);
}

void TAbstractShiftForm::ApplyRightStaticFilter()
{
    if (!RightBrowser)
        return;
    QString filter;
    getRightStaticFilter(filter);
    RightBrowser->setStaticFilter(filter);
}

// ---------------------------------------------------------------- moves

void TAbstractShiftForm::MoveRecords(TAbstractNestedShiftBrowser* browser, bool onlySelected, bool toLeft)
{
    // Errors derived from std::exception are reported here and go no further; others are passed
    // on. Both lists are refreshed either way, since records moved before the error or a cancel
    // must show on their new side.
    try {
        std::unique_ptr<TDataSetMover> mover = browser->getDataSetMover(onlySelected);
        std::unique_ptr<TProgressObject> progress(
            TProgressObject::CreateProgressBar(QStringLiteral("Probíhá přesun záznamů"), true, true, false));
        // Points to the progress window only while it exists: it is cleared after the loop and in
        // the inner handler, before the unique_ptr frees the object.
        m_progress = progress.get();
        try {
            // Counts the rows the mover will visit, so three selected rows make three steps.
            progress->SetMaxValue(mover->GetIncludedRecordCount());
            progress->Show();
            mover->MoveFirst();
            bool storno = false;
            // A cancel is honoured between records, never in the middle of one.
            while (!mover->Eof() && !storno) {
                toLeft ? moveRecordLeft() : moveRecordRight();
                // One step per record, true when the user cancels. If the third of five steps
                // answers true, three records have been moved and the other two stay where they
                // were.
                storno = progress->Step(1);
                mover->MoveNext();
            }
        } catch (...) {
            m_progress = nullptr;
            throw;
        }
        m_progress = nullptr;
    } catch (const std::exception& e) {
        showError(e);
    } catch (...) {
        // Reached by exceptions not derived from std::exception; the refresh must come before the
        // rethrow, which skips the one at the end.
        RefreshDataSets();
        throw;
    }
    RefreshDataSets();
}

// Asked before each move; false stops it before anything is touched, and afterMoveRecords is then
// not called. The first argument tells whether only selected rows move, the second whether they go
// left.
bool TAbstractShiftForm::canMoveRecords(bool, bool)
{
    return true;
}

// Called after each permitted move with the same arguments as canMoveRecords; does nothing by
// default.
void TAbstractShiftForm::afterMoveRecords(bool, bool)
{
}

void TAbstractShiftForm::MoveSelectedRecordsLeft()
{
    if (!canMoveRecords(true, true))
        return;
    // The giving list is the one opposite to the direction: records that go left are walked in the
    // right list.
    MoveRecords(RightBrowser, true, true);
    // Runs after a cancel and after a reported error too, so an override must not take it as a
    // sign that every record was moved.
    afterMoveRecords(true, true);
}

void TAbstractShiftForm::MoveSelectedRecordsRight()
{
    if (!canMoveRecords(true, false))
        return;
    MoveRecords(LeftBrowser, true, false);
    afterMoveRecords(true, false);
}

void TAbstractShiftForm::MoveAllRecordsLeft()
{
    if (!canMoveRecords(false, true))
        return;
    MoveRecords(RightBrowser, false, true);
    afterMoveRecords(false, true);
}

void TAbstractShiftForm::MoveAllRecordsRight()
{
    if (!canMoveRecords(false, false))
        return;
    MoveRecords(LeftBrowser, false, false);
    afterMoveRecords(false, false);
}

void TAbstractShiftForm::RefreshDataSets()
{
    TWaitCursor hourglass;
    if (LeftBrowser)
        LeftBrowser->refreshDataSet(true);
    if (RightBrowser)
        RightBrowser->refreshDataSet(true);
}

void TAbstractShiftForm::ActivateBrowserFilters()
{
    TWaitCursor hourglass;
    ApplyLeftStaticFilter();
    ApplyRightStaticFilter();
}

void TAbstractShiftForm::PostNestedBrowserDataSets()
{
    if (LeftBrowser)
        LeftBrowser->postCurrentRecord();
    if (RightBrowser)
        RightBrowser->postCurrentRecord();
}

// Drops unsaved edits on both sides; a list that is missing or whose data set is closed is passed
// over.
void TAbstractShiftForm::CancelNestedBrowserDataSets()
{
    for (TAbstractNestedShiftBrowser* b : { LeftBrowser, RightBrowser })
        if (b && b->mainDataSet() && b->mainDataSet()->Active())
            b->mainDataSet()->Cancel();
}

// ---------------------------------------------------------------- size

void TAbstractShiftForm::BrowserSplitterMoved()
{
    // Guards the division below.
    if (width() <= 0)
        return;
    // A left panel of 280 in a form of 640 is stored as 0.4375.
    ccf->currentSetFloatDefault(kPanelsRatio, double(LeftPanel->width()) / double(width()), 0.0);
}

// Turns the stored fraction back into pixels: 0.4375 of a form 1000 wide is 437.5, rounded to 438.
// A ratio of 0.0 counts as nothing stored and leaves the width as it is; a small result is raised
// to 50.
void TAbstractShiftForm::FormResize()
{
    const double ratio = ccf->currentGetFloatDefault(kPanelsRatio, 0.0);
    if (ratio != 0.0)
        LeftPanel->setFixedWidth(qMax(kMinPanelWidth, int(std::lround(ratio * width()))));
}

void TAbstractShiftForm::resizeEvent(QResizeEvent* event)
{
    TAbstractNonModalForm::resizeEvent(event);
    FormResize();
}

// ---------------------------------------------------------------- closing and embedding

void TAbstractShiftForm::A_ExitFormExecute()
{
    setResult(mrNone);
    close();
}

void TAbstractShiftForm::keyPressEvent(QKeyEvent* event)
{
    // An embedded form is no dialog of its own: Esc belongs to its host.
    if (!isWindow() && event->key() == Qt::Key_Escape) {
        // Qt passes an ignored key event on to the parent widget; returning at once keeps the base
        // class from acting on Esc.
        event->ignore();
        return;
    }
    TAbstractNonModalForm::keyPressEvent(event);
}

int TAbstractShiftForm::showModal()
{
    // Set while the form is still hidden, as Qt does not apply a change of modality to a visible
    // window.
    setWindowModality(Qt::ApplicationModal);
    return DialogService().execDialog(this, mrNone, ClassName());
}

void TAbstractShiftForm::setFormColor(TColor color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColorToQColor(color));
    setPalette(pal);
    // A child widget paints no background of its own by default, so an embedded form needs this
    // for the colour to show.
    setAutoFillBackground(true);
}

// Turns the form into a child of the control and gives it and both lists one background colour.
// CreateCustom must have run, since both lists are used without a test.
void TAbstractShiftForm::InsertFormToControl(QWidget* ParentWinControl)
{
    if (!ParentWinControl)
        throw Exception(ClassName() + QStringLiteral(": není zadán ovládací prvek pro vložení formuláře"));
    setParent(ParentWinControl, Qt::Widget);
    // A control that has a layout keeps it and the form is added to it; otherwise the form gets
    // one without margins and fills the control.
    if (!ParentWinControl->layout()) {
        auto* layout = new QVBoxLayout(ParentWinControl);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    ParentWinControl->layout()->addWidget(this);
    // An embedded form is not closed by its own button or Esc; the button follows through the
    // action's changed signal.
    A_ExitForm->setEnabled(false);
    // Asked after the change of parent, as the host is found from where the form now stands.
    const TColor color = GetHostPanelOrFormValue(this, QColorToColor(palette().color(QPalette::Window)));
    setFormColor(color);
    LeftBrowser->SetBrowserColor(color);
    RightBrowser->SetBrowserColor(color);
    // Shown last, with the colours already set; setParent had hidden it.
    show();
}

TAbstractShiftForm* TAbstractShiftForm::CreateNestedShiftForm(QWidget* AOwner, TGConfigurationContainer* _ccf,
    const TShiftFormClass& AShiftFormClass, TDataSource* MasterDataSource, QWidget* ParentWinControl)
{
    // Owns the form until it is in place, so an exception from InsertFormToControl, such as for a
    // null control, deletes it. After release the control owns it as its parent.
    std::unique_ptr<TAbstractShiftForm> form;
    {
        TWaitCursor hourglass;
        // The create function must return a form whose lists exist already, because the insertion
        // colours them.
        form.reset(AShiftFormClass.create(AOwner, _ccf, MasterDataSource));
    }
    form->InsertFormToControl(ParentWinControl);
    return form.release();
}

TAbstractShiftForm* TAbstractShiftForm::CreateOrRefreshNestedShiftForm(QWidget* AOwner, TGConfigurationContainer* _ccf,
    const TShiftFormClass& AShiftFormClass, TDataSource* MasterDataSource, QWidget* ParentWinControl)
{
    // The first form found is reused whatever its class, settings or master; the other arguments
    // count only when a new one is made.
    if (TAbstractShiftForm* form = findFirstNestedShiftForm(ParentWinControl)) {
        form->RefreshDataSets();
        return form;
    }
    return CreateNestedShiftForm(AOwner, _ccf, AShiftFormClass, MasterDataSource, ParentWinControl);
}

void TAbstractShiftForm::DestroyNestedShiftForms(QWidget* _parentWinControl)
{
    if (!_parentWinControl)
        return;
    // The list is a copy, so deleting a form does not disturb the walk. Pointers that callers hold
    // to these forms are invalid afterwards.
    const QList<QWidget*> children = _parentWinControl->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Last child first. A form is deleted whole with what it contains; only other widgets are
    // searched further.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if (auto* form = qobject_cast<TAbstractShiftForm*>(*it))
            delete form;
        else
            DestroyNestedShiftForms(*it);
    }
}

// Searches each child's whole subtree before the next child, so a form deep in the first child is
// found before one directly in the second. Null means none was found or no control was given.
TAbstractShiftForm* TAbstractShiftForm::findFirstNestedShiftForm(QWidget* _parentWinControl)
{
    if (!_parentWinControl)
        return nullptr;
    const QList<QWidget*> children = _parentWinControl->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (auto* form = qobject_cast<TAbstractShiftForm*>(child))
            return form;
        if (TAbstractShiftForm* form = findFirstNestedShiftForm(child))
            return form;
    }
    return nullptr;
}

void TAbstractShiftForm::postAllNestedShiftFormDataSets(QWidget* _parentWinControl)
{
    TWaitCursor hourglass;
    // Saves the record being edited in both lists of each form found; a null control does nothing.
    forEachShiftForm(_parentWinControl, [](TAbstractShiftForm* form) { form->PostNestedBrowserDataSets(); });
}

void TAbstractShiftForm::cancelAllNestedShiftFormDataSets(QWidget* _parentWinControl)
{
    TWaitCursor hourglass;
    forEachShiftForm(_parentWinControl, [](TAbstractShiftForm* form) { form->CancelNestedBrowserDataSets(); });
}
