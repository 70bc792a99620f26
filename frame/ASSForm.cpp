/*
 * Remembers where a form stood and puts it back there. The first show event applies the stored
 * placement and starts tracking, and the destructor writes the placement to the form's settings
 * node. For a form inside an MDI area, the surrounding subwindow is measured and moved instead of
 * the form. The last normal geometry is kept apart from the maximized flag, so a form closed while
 * maximized can still return to its normal size.
 */
#include "ASSForm.h"

#include "foundation/ConfigurationContainer.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QScreen>

namespace {

QRect& desktopOverride()
{
    static QRect rect;
    return rect;
}

QRect& screenOverride()
{
    static QRect rect;
    return rect;
}

const QString kWindowState = QStringLiteral("WindowState");

} // namespace

QRect DesktopRect()
{
    // A non-empty rectangle from SetDesktopRect replaces the real desktop; setting an empty one
    // returns to the real screens.
    if (!desktopOverride().isEmpty())
        return desktopOverride();
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableVirtualGeometry() : QRect(0, 0, 1024, 768);
}

void SetDesktopRect(const QRect& rect)
{
    desktopOverride() = rect;
}

QRect ScreenRectOf(const QWidget* window)
{
    if (!screenOverride().isEmpty())
        return screenOverride();
    // A window with a parent is judged by the screen of the parent's top-level window, not by its
    // own.
    const QWidget* w = window && window->parentWidget() ? window->parentWidget()->window() : window;
    QScreen* screen = w ? w->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void SetScreenRect(const QRect& rect)
{
    screenOverride() = rect;
}

void StoreInteger(TGConfigurationContainer* node, const QString& name, int value)
{
    // An element of another type under this name is deleted first, so that the value is stored as
    // an integer. The pointer must not be used after that.
    if (const TGConfigurationContainer* e = node->currentFindElement(name); e && !e->isInteger())
        node->currentDeleteItem(name);
    node->currentSetInteger(name, value, true);
}

void KeepOnDesktop(QRect& r)
{
    const QRect desktop = DesktopRect();
    // Only the top left corner is checked; the window may still reach past the right or bottom
    // edge. On a desktop covering 0 to 1919, a left of -5 or 1919 stays, while -6 or 1920 becomes
    // 0.
    if (r.left() > desktop.right() || r.left() < desktop.left() - 5)
        r.moveLeft(0);
    if (r.top() > desktop.bottom() || r.top() < desktop.top() - 5)
        r.moveTop(0);
    r.setWidth(qMax(100, r.width()));
    r.setHeight(qMax(100, r.height()));
}

TAbstractStatusSavingForm::TAbstractStatusSavingForm(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractDBForm(AOwner)
    , IDParameter(_IDParameter)
    , extraData(_extraData)
{
    // A form with an ID parameter keeps its state in a child node of that name, so forms opened
    // with different parameters do not overwrite each other.
    if (_ccf)
        ccf = _IDParameter.isEmpty() ? _ccf : NeedChildContainer(_ccf, _IDParameter);
    setWindowTitle(QStringLiteral("Abstraktní formulář s ukládáním stavu"));
}

TAbstractStatusSavingForm::~TAbstractStatusSavingForm()
{
    // A form that was never shown has no placement worth saving. The flag taken at the first show
    // is needed here because, in a destructor, the virtual IsFormStateSaved no longer reaches a
    // derived override.
    if (m_stateApplied && m_saveState) {
        try {
            SaveFormState();
        } catch (...) {
            // Nothing may leave a destructor; the state is lost, not the program.
        }
    }
}

bool TAbstractStatusSavingForm::IsFormStateSaved() const
{
    return true;
}

QString TAbstractStatusSavingForm::getExtendedClassName(int maxLength) const
{
    // A length of zero or less means no limit.
    const QString name = ClassName() + IDParameter;
    return maxLength > 0 ? name.left(maxLength) : name;
}

QVariant TAbstractStatusSavingForm::dispatchDynamic(int index, const QVariantList& args)
{
    switch (index) {
    case idxRestoreFormState:
        RestoreFormState(args.isEmpty() ? nullptr
                                        : static_cast<const TGConfigurationContainer*>(args.first().value<void*>()));
        return {};
    case idxSaveFormState: SaveFormState(); return {};
    case idxIsFormStateSaved: return IsFormStateSaved();
    case idxGetExtendedClassName: return getExtendedClassName(args.isEmpty() ? 0 : args.first().toInt());
    default: return {};
    }
}

QWidget* TAbstractStatusSavingForm::placementWidget()
{
    // In an MDI area the position and size belong to the subwindow around the form.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()); sub && sub->widget() == this)
        return sub;
    return this;
}

bool TAbstractStatusSavingForm::readPlacement(const TGConfigurationContainer* node, QRect& r, bool& maximized) const
{
    const TGConfigurationContainer* ws = ChildContainer(node, kWindowState);
    if (!ws)
        return false;
    const char* const keys[] = {"Left", "Top", "Width", "Height"};
    int v[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const TGConfigurationContainer* e = ws->currentFindElement(QString::fromLatin1(keys[i]));
        // All four numbers must be present as integers, otherwise the whole placement is refused
        // and r stays unchanged. A missing maximized flag just means not maximized.
        if (!e || !e->isInteger())
            return false;
        v[i] = e->asInteger();
    }
    const TGConfigurationContainer* m = ws->currentFindElement(QStringLiteral("Maximized"));
    maximized = m && m->isBoolean() && m->asBoolean();
    r = QRect(v[0], v[1], v[2], v[3]);
    return true;
}

void TAbstractStatusSavingForm::RestoreFormState(const TGConfigurationContainer* node)
{
    QRect r;
    bool maximized = false;
    try {
        if (!readPlacement(node, r, maximized))
            return;
    } catch (...) {
        return;
    }
    QWidget* w = placementWidget();
    // The coordinates of an MDI child are relative to its area, so the desktop limits do not apply
    // to it.
    if (!IsMdiChild(this))
        KeepOnDesktop(r);
    w->setGeometry(r);
    m_normal = r;
}

void TAbstractStatusSavingForm::ApplyStoredFormState()
{
    if (m_stateApplied)
        return;
    // Set before anything is applied, so later show events do not move the window back to its
    // stored place.
    m_stateApplied = true;
    m_saveState = IsFormStateSaved();
    watchPlacement();
    if (!m_saveState)
        return;
    QWidget* w = placementWidget();
    const bool mdiChild = IsMdiChild(this);
    QRect r;
    bool maximized = false;
    bool stored = false;
    try {
        stored = ccf && readPlacement(ccf, r, maximized);
    } catch (...) {
        stored = false;
    }
    if (stored) {
        if (!mdiChild)
            KeepOnDesktop(r);
        // The normal geometry is set before the maximized state, so that leaving that state
        // returns to it.
        w->setGeometry(r);
        m_normal = r;
        Qt::WindowStates state = w->windowState();
        state.setFlag(Qt::WindowMaximized, maximized);
        w->setWindowState(state);
    } else if (!mdiChild) {
        QWidget* main = ApplicationMainForm();
        // With nothing stored, a window is centred over the visible main form, or over the desktop
        // when there is none. An MDI child is left where its area put it.
        const QRect area = main && main != this && main->isVisible() ? main->frameGeometry() : DesktopRect();
        QRect g = w->geometry();
        g.moveCenter(area.center());
        w->setGeometry(g);
    }
}

void TAbstractStatusSavingForm::watchPlacement()
{
    QWidget* w = placementWidget();
    if (m_watched == w)
        return;
    if (m_watched)
        m_watched->removeEventFilter(this);
    m_watched = w;
    // A filter is needed only for a surrounding subwindow; a form standing alone is not tracked
    // this way.
    if (w != this)
        w->installEventFilter(this);
}

QRect TAbstractStatusSavingForm::normalPlacement()
{
    QWidget* w = placementWidget();
    if (!(w->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
        return w->geometry();
    // Qt keeps a normal geometry only for top-level windows, so a maximized or minimized subwindow
    // falls back to the one recorded by eventFilter.
    if (w->isWindow() && w->normalGeometry().isValid())
        return w->normalGeometry();
    return m_normal.isValid() ? m_normal : w->geometry();
}

void TAbstractStatusSavingForm::SaveFormState()
{
    if (!IsFormStateSaved() || !ccf)
        return;
    QWidget* w = placementWidget();
    const QRect r = normalPlacement();
    TGConfigurationContainer* ws = NeedChildContainer(ccf, kWindowState);
    if (const TGConfigurationContainer* m = ws->currentFindElement(QStringLiteral("Maximized")); m && !m->isBoolean())
        ws->currentDeleteItem(QStringLiteral("Maximized"));
    ws->currentSetBooleanDefault(QStringLiteral("Maximized"), w->windowState().testFlag(Qt::WindowMaximized), false);
    StoreInteger(ws, QStringLiteral("Left"), r.left());
    StoreInteger(ws, QStringLiteral("Top"), r.top());
    StoreInteger(ws, QStringLiteral("Width"), r.width());
    StoreInteger(ws, QStringLiteral("Height"), r.height());
}

void TAbstractStatusSavingForm::FormShow()
{
    if (IsMdiChild(this))
        return;
    QWidget* w = placementWidget();
    if (w->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
        return;
    QRect r = w->geometry();
    KeepOnDesktop(r);
    // Runs at every show, unlike the stored placement, and so also catches a desktop that changed
    // while the form was hidden.
    if (r != w->geometry())
        w->setGeometry(r);
}

void TAbstractStatusSavingForm::showEvent(QShowEvent* event)
{
    // The placement comes first, so that the base handler and FormShow already find the window in
    // its place.
    ApplyStoredFormState();
    TAbstractDBForm::showEvent(event);
    FormShow();
}

void TAbstractStatusSavingForm::FormClose(QCloseEvent*)
{
    // A modal form belongs to whoever showed it.
    if (!isModal())
        setAttribute(Qt::WA_DeleteOnClose);
}

void TAbstractStatusSavingForm::closeEvent(QCloseEvent* event)
{
    // Qt tests the delete attribute after the close event has been handled, so setting it here is
    // early enough. The deletion then saves the state through the destructor.
    FormClose(event);
    TAbstractDBForm::closeEvent(event);
}

bool TAbstractStatusSavingForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watched && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        auto* w = static_cast<QWidget*>(watched);
        // Geometry reported while maximized, minimized or full screen is ignored, which keeps the
        // last normal one. The event itself is passed on.
        if (!(w->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
            m_normal = w->geometry();
    }
    return TAbstractDBForm::eventFilter(watched, event);
}
