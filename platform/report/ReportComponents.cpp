/*
 * Implements the component tree of a report template. A component keeps its properties as an
 * ordered list of name and text pairs, and the typed accessors convert to and from that text on
 * each call, so a value of the wrong form falls back to a default when it is read. Parents own
 * their children. CreateFrxComponent turns a class name into an object, asking the registered
 * factories before the built-in classes, and keeps a class it does not know as a plain component.
 * The query component at the end owns the data set it opens on the report's connection.
 */
#include "platform/report/ReportComponents.h"

#include "platform/report/Report.h"
#include "platform/report/ReportDataSet.h"

#include <QHash>
#include <QLocale>
#include <QSqlDatabase>

#include <cmath>
#include <mutex>
#include <shared_mutex>

TfrxComponent::TfrxComponent(QString className) : m_className(std::move(className)) {}

TfrxComponent::~TfrxComponent() = default;

// Tells a property stored as an empty text from one that is absent, which Prop() without a default
// cannot. Names are compared with regard to case.
bool TfrxComponent::HasProp(const QString& name) const
{
    for (const auto& p : m_props)
        if (p.first == name)
            return true;
    return false;
}

// The default stands in only for an absent property; a stored empty text is returned as it is.
QString TfrxComponent::Prop(const QString& name, const QString& defaultValue) const
{
    for (const auto& p : m_props)
        if (p.first == name)
            return p.second;
    return defaultValue;
}

// An existing property is replaced in its place and a new one goes to the end, so names stay
// unique here and the order of the list is kept.
void TfrxComponent::SetProp(const QString& name, const QString& value)
{
    for (auto& p : m_props)
        if (p.first == name) {
            p.second = value;
            return;
        }
    m_props.append({name, value});
}

void TfrxComponent::RemoveProp(const QString& name)
{
    m_props.removeIf([&](const QPair<QString, QString>& p) { return p.first == name; });
}

double TfrxComponent::FloatProp(const QString& name, double defaultValue) const
{
    bool ok = false;
    const double v = Prop(name).toDouble(&ok);
    return ok && std::isfinite(v) ? v : defaultValue;
}

void TfrxComponent::SetFloatProp(const QString& name, double value)
{
    // Writes the shortest digits that read back as the same double: 0.1 is stored as "0.1", and
    // saving repeatedly does not drift.
    SetProp(name, QString::number(value, 'g', QLocale::FloatingPointShortest));
}

// The whole text must be an integer: "12" gives 12, while "12.0" or an empty text gives the
// default.
qint64 TfrxComponent::IntProp(const QString& name, qint64 defaultValue) const
{
    bool ok = false;
    const qint64 v = Prop(name).toLongLong(&ok);
    return ok ? v : defaultValue;
}

void TfrxComponent::SetIntProp(const QString& name, qint64 value) { SetProp(name, QString::number(value)); }

// Only True and False count, in any case of letters; other texts, "1" and "0" included, give the
// default.
bool TfrxComponent::BoolProp(const QString& name, bool defaultValue) const
{
    const QString v = Prop(name);
    if (v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (v.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    return defaultValue;
}

void TfrxComponent::SetBoolProp(const QString& name, bool value)
{
    SetProp(name, value ? QStringLiteral("True") : QStringLiteral("False"));
}

// Takes ownership. The returned pointer stays valid when more children are added, as the list
// holds pointers and the object itself does not move; it ends with RemoveChild() or the parent.
TfrxComponent* TfrxComponent::AddChild(std::unique_ptr<TfrxComponent> child)
{
    child->m_parent = this;
    m_children.push_back(std::move(child));
    return m_children.back().get();
}

// Replaces the properties and children of this component, destroying its former children, and
// leaves the other one empty. The class name is not moved.
void TfrxComponent::MoveContentsFrom(TfrxComponent& other)
{
    m_props = std::move(other.m_props);
    other.m_props.clear();
    m_children = std::move(other.m_children);
    other.m_children.clear();
    // The moved children still point to their old parent; without this they would refer to a
    // component that may be gone.
    for (auto& c : m_children)
        c->m_parent = this;
}

// Looks at direct children only and destroys the match, so the caller's pointer is dangling
// afterwards. A component that is not a child is ignored.
void TfrxComponent::RemoveChild(TfrxComponent* child)
{
    for (auto it = m_children.begin(); it != m_children.end(); ++it)
        if (it->get() == child) {
            m_children.erase(it);
            return;
        }
}

TfrxComponent* TfrxComponent::ChildOfClass(const QString& className) const
{
    for (const auto& c : m_children)
        if (c->ClassName() == className)
            return c.get();
    return nullptr;
}

// Searches depth first: a child, then its whole subtree, then the next sibling, so with duplicate
// names the first in that order wins. Case is ignored, and the component the search starts from is
// not itself tested.
TfrxComponent* TfrxComponent::FindObject(const QString& name) const
{
    for (const auto& c : m_children) {
        if (c->Name().compare(name, Qt::CaseInsensitive) == 0)
            return c.get();
        if (TfrxComponent* found = c->FindObject(name))
            return found;
    }
    return nullptr;
}

namespace {

struct BandClass {
    const char* name;
    TfrxBandKind kind;
};

// Read in both directions, from kind to class name and from class name to kind, so a new band kind
// needs a row here.
const BandClass kBandClasses[] = {
    {"TfrxReportTitle", TfrxBandKind::ReportTitle},   {"TfrxReportSummary", TfrxBandKind::ReportSummary},
    {"TfrxPageHeader", TfrxBandKind::PageHeader},     {"TfrxPageFooter", TfrxBandKind::PageFooter},
    {"TfrxColumnHeader", TfrxBandKind::ColumnHeader}, {"TfrxColumnFooter", TfrxBandKind::ColumnFooter},
    {"TfrxHeader", TfrxBandKind::Header},             {"TfrxFooter", TfrxBandKind::Footer},
    {"TfrxMasterData", TfrxBandKind::MasterData},     {"TfrxGroupHeader", TfrxBandKind::GroupHeader},
    {"TfrxGroupFooter", TfrxBandKind::GroupFooter},   {"TfrxDetailData", TfrxBandKind::DetailData},
    {"TfrxSubdetailData", TfrxBandKind::SubdetailData}, {"TfrxChild", TfrxBandKind::Child},
    {"TfrxOverlay", TfrxBandKind::Overlay},
};

struct ClassRegistry {
    std::shared_mutex mutex;
    QHash<QString, TfrxComponentFactory> factories;
};

// A static inside the function is built on first use, so classes can be registered from static
// initialisers of other files whatever their order.
ClassRegistry& Registry()
{
    static ClassRegistry registry;
    return registry;
}

// Containers of the template that hold no printable object themselves.
const char* const kStructural[] = {"TfrxReport", "TfrxDataPage", "Datasets", "Variables", "item",
                                   // Dialog pages and their controls: the report windows show them.
                                   "TfrxDialogPage", "TfrxLabelControl", "TfrxEditControl", "TfrxMemoControl",
                                   "TfrxButtonControl", "TfrxCheckBoxControl", "TfrxRadioButtonControl",
                                   "TfrxListBoxControl", "TfrxComboBoxControl", "TfrxDateEditControl",
                                   "TfrxGroupBoxControl", "TfrxPanelControl", "TfrxBevelControl"};

} // namespace

// A kind without a row in the table gives an empty name.
QString FrxBandClassName(TfrxBandKind kind)
{
    for (const auto& b : kBandClasses)
        if (b.kind == kind)
            return QString::fromLatin1(b.name);
    return {};
}

// The first registration of a name wins; a second one, or an empty factory, is refused with false
// and changes nothing.
bool FrxRegisterComponentClass(const QString& className, TfrxComponentFactory factory)
{
    ClassRegistry& r = Registry();
    std::unique_lock lock(r.mutex);
    if (r.factories.contains(className) || !factory)
        return false;
    r.factories.insert(className, std::move(factory));
    return true;
}

// Never returns null. Registered factories come first, so one can stand in for a built-in class;
// if it returns null, the built-in classes are tried.
std::unique_ptr<TfrxComponent> CreateFrxComponent(const QString& className)
{
    std::unique_ptr<TfrxComponent> c;
    {
        ClassRegistry& r = Registry();
        // The lock is held while the factory runs, so a factory must not register classes itself:
        // that needs the exclusive lock on the same mutex.
        std::shared_lock lock(r.mutex);
        const auto it = r.factories.constFind(className);
        if (it != r.factories.constEnd())
            c = (*it)(className);
    }
    if (c) {
        c->SetKnown(true);
        return c;
    }
    for (const auto& b : kBandClasses)
        if (className == QLatin1String(b.name))
            c = std::make_unique<TfrxBand>(className, b.kind);
    if (!c) {
        if (className == QLatin1String("TfrxMemoView") || className == QLatin1String("TfrxSysMemoView"))
            c = std::make_unique<TfrxMemoView>(className);
        else if (className == QLatin1String("TfrxLineView"))
            c = std::make_unique<TfrxLineView>(className);
        else if (className == QLatin1String("TfrxShapeView"))
            c = std::make_unique<TfrxShapeView>(className);
        else if (className == QLatin1String("TfrxPictureView"))
            c = std::make_unique<TfrxPictureView>(className);
        else if (className == QLatin1String("TfrxCheckBoxView"))
            c = std::make_unique<TfrxCheckBoxView>(className);
        else if (className == QLatin1String("TfrxReportPage"))
            c = std::make_unique<TfrxReportPage>(className);
        else if (className == QLatin1String("TfrxSubreport"))
            c = std::make_unique<TfrxSubreport>(className);
        else if (className == QLatin1String("TfrxADOQuery"))
            c = std::make_unique<TfrxSqlQueryComponent>(className);
    }
    if (c) {
        c->SetKnown(true);
        return c;
    }
    // A class found nowhere becomes a plain component that still carries its class name, so its
    // properties and children have a place in the tree. Only the structural names among these are
    // marked as known.
    c = std::make_unique<TfrxComponent>(className);
    for (const char* s : kStructural)
        if (className == QLatin1String(s))
            c->SetKnown(true);
    return c;
}

// Plain values hold red in the lowest byte, then green, then blue, the reverse of the usual
// RRGGBB: 0x0000FF is red and 0xFF0000 is blue.
QColor FrxColorFromValue(qint64 value)
{
    // An invalid QColor stands for no colour. Without this test 0x20000000 would come out black,
    // because its three low bytes are zero.
    if (value == frxClNone || value == 0x20000000)
        return {};
    // A system colour may be stored as a signed or an unsigned 32-bit number. Both keep the index
    // in the low byte: -2147483643 and 2147483653 (0x80000005) each give 5, so white.
    if (value < 0 || value >= 0x80000000LL) {
        // System colours: only the few that reports use are told apart.
        switch (value & 0xFF) {
        case 5: // window
            return QColor(Qt::white);
        case 15: // button face
            return QColor(0xF0, 0xF0, 0xF0);
        default:
            return QColor(Qt::black);
        }
    }
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// The inverse for plain colours: red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023. Full
// transparency becomes none; partial transparency is lost.
qint64 FrxValueFromColor(const QColor& color)
{
    if (!color.isValid() || color.alpha() == 0)
        return frxClNone;
    return qint64(color.red()) | (qint64(color.green()) << 8) | (qint64(color.blue()) << 16);
}

void TfrxView::SetBounds(double left, double top, double width, double height)
{
    SetLeft(left);
    SetTop(top);
    SetWidth(width);
    SetHeight(height);
}

QColor TfrxView::FillColor() const { return FrxColorFromValue(IntProp(QStringLiteral("Color"), frxClNone)); }
void TfrxView::SetFillColor(const QColor& color) { SetIntProp(QStringLiteral("Color"), FrxValueFromColor(color)); }

// The property may hold a number or a set of names. A number keeps its four low bits, so 31 reads
// as 15; an absent property gives 0, no frame.
int TfrxView::FrameTyp() const
{
    const QString v = Prop(QStringLiteral("Frame.Typ"));
    bool ok = false;
    const int n = v.toInt(&ok);
    if (ok)
        return n & 15;
    // The set form, "[ftLeft,ftTop]".
    int typ = 0;
    if (v.contains(QLatin1String("ftLeft")))
        typ |= ftLeft;
    if (v.contains(QLatin1String("ftRight")))
        typ |= ftRight;
    if (v.contains(QLatin1String("ftTop")))
        typ |= ftTop;
    if (v.contains(QLatin1String("ftBottom")))
        typ |= ftBottom;
    return typ;
}

// A stored none reads as black, so callers always get a valid colour. SetFrameColor() with an
// invalid colour therefore reads back as black.
QColor TfrxView::FrameColor() const
{
    const QColor c = FrxColorFromValue(IntProp(QStringLiteral("Frame.Color"), 0));
    return c.isValid() ? c : QColor(Qt::black);
}
void TfrxView::SetFrameColor(const QColor& color)
{
    SetIntProp(QStringLiteral("Frame.Color"), FrxValueFromColor(color));
}

// Names must match exactly; an absent or unknown one means no stretching.
TfrxStretchMode TfrxView::StretchMode() const
{
    const QString v = Prop(QStringLiteral("StretchMode"));
    if (v == QLatin1String("smActualHeight"))
        return TfrxStretchMode::ActualHeight;
    if (v == QLatin1String("smMaxHeight"))
        return TfrxStretchMode::MaxHeight;
    return TfrxStretchMode::DontStretch;
}

void TfrxView::SetStretchMode(TfrxStretchMode mode)
{
    // Indexed by the enumerator's value, so the names must stand in the order of TfrxStretchMode.
    static const char* const names[] = {"smDontStretch", "smActualHeight", "smMaxHeight"};
    SetProp(QStringLiteral("StretchMode"), QString::fromLatin1(names[int(mode)]));
}

namespace {
// The position is the value of TfrxAlign, for reading as well as writing: "baRight" is at 2. A
// change to the enumeration must be made here and in the loop bound of Align().
const char* const kAlignNames[] = {"baNone", "baLeft", "baRight", "baCenter", "baWidth", "baBottom", "baClient"};
}

TfrxAlign TfrxView::Align() const
{
    const QString v = Prop(QStringLiteral("Align"));
    for (int i = 0; i < 7; ++i)
        if (v == QLatin1String(kAlignNames[i]))
            return TfrxAlign(i);
    return TfrxAlign::None;
}

void TfrxView::SetAlign(TfrxAlign align) { SetProp(QStringLiteral("Align"), QString::fromLatin1(kAlignNames[int(align)])); }

void TfrxView::SetDataField(const QString& dataSetName, const QString& field)
{
    SetProp(QStringLiteral("DataSetName"), dataSetName);
    SetProp(QStringLiteral("DataField"), field);
}

namespace {
// The order is the precedence: the first of these that a memo has is its text. Text() and
// SetText() share the list so that a write lands where the next read looks.
const char* const kTextProps[] = {"Memo.Text", "Text", "Memo.UTF8", "Memo.UTF8W"};
}

QString TfrxMemoView::Text() const
{
    for (const char* p : kTextProps) {
        const QString name = QString::fromLatin1(p);
        // Presence decides, not content: an empty "Memo.Text" hides a filled "Text".
        if (HasProp(name))
            return Prop(name);
    }
    return {};
}

// Writes to the property already in use. Adding "Text" to a memo that has "Memo.Text" would leave
// Text() returning the old words.
void TfrxMemoView::SetText(const QString& text)
{
    for (const char* p : kTextProps) {
        const QString name = QString::fromLatin1(p);
        if (HasProp(name)) {
            SetProp(name, text);
            return;
        }
    }
    SetProp(QStringLiteral("Text"), text);
}

void TfrxMemoView::SetDisplayFormat(const QString& kind, const QString& format)
{
    SetProp(QStringLiteral("DisplayFormat.Kind"), kind);
    SetProp(QStringLiteral("DisplayFormat.FormatStr"), format);
}

// The height is in pixels at 96 per inch, and its sign is ignored: the default -13 gives 13 * 72 /
// 96 = 9.75 points.
double TfrxMemoView::FontSizePt() const
{
    const double h = FloatProp(QStringLiteral("Font.Height"), -13);
    return std::abs(h) * 72.0 / 96.0;
}

void TfrxMemoView::SetFontSizePt(double points)
{
    SetIntProp(QStringLiteral("Font.Height"), -qRound64(points * 96.0 / 72.0));
}

QColor TfrxMemoView::FontColor() const
{
    const QColor c = FrxColorFromValue(IntProp(QStringLiteral("Font.Color"), 0));
    return c.isValid() ? c : QColor(Qt::black);
}
void TfrxMemoView::SetFontColor(const QColor& color)
{
    SetIntProp(QStringLiteral("Font.Color"), FrxValueFromColor(color));
}

// Absent or unknown names give left alignment, as VAlign() gives top and ShapeKind() a rectangle.
TfrxHAlign TfrxMemoView::HAlign() const
{
    const QString v = Prop(QStringLiteral("HAlign"));
    if (v == QLatin1String("haRight"))
        return TfrxHAlign::Right;
    if (v == QLatin1String("haCenter"))
        return TfrxHAlign::Center;
    if (v == QLatin1String("haBlock"))
        return TfrxHAlign::Block;
    return TfrxHAlign::Left;
}

void TfrxMemoView::SetHAlign(TfrxHAlign a)
{
    // The order must be that of TfrxHAlign, whose value is the index.
    static const char* const names[] = {"haLeft", "haRight", "haCenter", "haBlock"};
    SetProp(QStringLiteral("HAlign"), QString::fromLatin1(names[int(a)]));
}

TfrxVAlign TfrxMemoView::VAlign() const
{
    const QString v = Prop(QStringLiteral("VAlign"));
    if (v == QLatin1String("vaBottom"))
        return TfrxVAlign::Bottom;
    if (v == QLatin1String("vaCenter"))
        return TfrxVAlign::Center;
    return TfrxVAlign::Top;
}

void TfrxMemoView::SetVAlign(TfrxVAlign a)
{
    // Bottom comes before center here, because the index is the value of TfrxVAlign.
    static const char* const names[] = {"vaTop", "vaBottom", "vaCenter"};
    SetProp(QStringLiteral("VAlign"), QString::fromLatin1(names[int(a)]));
}

TfrxShapeView::Shape TfrxShapeView::ShapeKind() const
{
    const QString v = Prop(QStringLiteral("Shape"));
    if (v == QLatin1String("skRoundRectangle"))
        return Shape::RoundRectangle;
    if (v == QLatin1String("skEllipse"))
        return Shape::Ellipse;
    return Shape::Rectangle;
}

QColor TfrxCheckBoxView::CheckColor() const
{
    const QColor c = FrxColorFromValue(IntProp(QStringLiteral("CheckColor"), 0));
    return c.isValid() ? c : QColor(Qt::black);
}

// Sizes are listed upright and swapped for a landscape page: code 9 gives 210 by 297, or 297 by
// 210 in landscape. An unlisted code returns before anything is stored, so the code and the
// measures stay in step.
void TfrxReportPage::SetPaperSize(int code)
{
    double w = 0, h = 0;
    switch (code) {
    case 8:
        w = 297, h = 420;
        break;
    case 9:
        w = 210, h = 297;
        break;
    case 11:
        w = 148, h = 210;
        break;
    default:
        return; // other paper codes leave the page as it is
    }
    if (Landscape())
        std::swap(w, h);
    SetIntProp(QStringLiteral("PaperSize"), code);
    SetFloatProp(QStringLiteral("PaperWidth"), w);
    SetFloatProp(QStringLiteral("PaperHeight"), h);
}

// Turning the page swaps width and height, so a call that changes nothing must return early;
// otherwise setting landscape twice would restore the upright measures.
void TfrxReportPage::SetLandscape(bool landscape)
{
    if (landscape == Landscape())
        return;
    // Both measures are read before either is written; reading the width after the first write
    // would give the height twice.
    const double w = PaperWidth(), h = PaperHeight();
    SetProp(QStringLiteral("Orientation"), landscape ? QStringLiteral("poLandscape") : QStringLiteral("poPortrait"));
    SetFloatProp(QStringLiteral("PaperWidth"), h);
    SetFloatProp(QStringLiteral("PaperHeight"), w);
}

void TfrxReportPage::SetMargins(double left, double top, double right, double bottom)
{
    SetFloatProp(QStringLiteral("LeftMargin"), left);
    SetFloatProp(QStringLiteral("TopMargin"), top);
    SetFloatProp(QStringLiteral("RightMargin"), right);
    SetFloatProp(QStringLiteral("BottomMargin"), bottom);
}

// The nesting depth of data bands, 1 being the outermost; 0 marks a band that is not one of these
// three.
int TfrxBand::DataLevel() const
{
    switch (m_kind) {
    case TfrxBandKind::MasterData:
        return 1;
    case TfrxBandKind::DetailData:
        return 2;
    case TfrxBandKind::SubdetailData:
        return 3;
    default:
        return 0;
    }
}

TfrxSqlQueryComponent::TfrxSqlQueryComponent(QString className)
    : TfrxDataSetComponent(std::move(className)), m_data(std::make_unique<TfrxQueryDataSet>())
{
}

TfrxSqlQueryComponent::~TfrxSqlQueryComponent() = default;

// The names are copied on each call, since the component's properties may have changed since the
// last one. The data set stays owned by the component, so the pointer must not outlive it.
TfrxDataSet* TfrxSqlQueryComponent::DataSet()
{
    m_data->SetUserName(UserName());
    m_data->SetName(Name());
    return m_data.get();
}

void TfrxSqlQueryComponent::OpenDataSet(TfrxReport& report, const std::function<QVariant(const QString&)>&)
{
    // Called for its effect alone: the data set takes over the current names before it is opened.
    DataSet();
    m_data->ClearRows();
    // A report without a connection name of its own uses Qt's default connection.
    const QString conn = report.DefaultConnection().isEmpty() ? QString::fromLatin1(QSqlDatabase::defaultConnection)
                                                              : report.DefaultConnection();
    // With false, database() does not open a closed connection, so the program must have opened it
    // beforehand.
    m_data->Open(QSqlDatabase::database(conn, false), SQL());
}

TfrxBand* TfrxReportPage::AddBand(TfrxBandKind kind, const QString& name)
{
    auto band = CreateFrxComponent(FrxBandClassName(kind));
    band->SetName(name);
    // The cast relies on the class name having produced a TfrxBand. A factory registered under a
    // band's class name must therefore return one, and the kind must have a row in kBandClasses.
    return static_cast<TfrxBand*>(AddChild(std::move(band)));
}
