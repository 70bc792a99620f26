#pragma once

// The object tree of a report template. Every object keeps its stored
// properties as ordered name/value texts, so a template read from the
// database is written back exactly as it came, including properties and
// objects this engine does not print. Typed accessors read and write through
// the same texts.

#include "foundation/Exceptions.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

REFEKTA_DECLARE_EXCEPTION(ERepError, Exception)

// Engine units are 1/96 inch.
constexpr double frxUnitsPerMm = 3.77953;

class TfrxComponent {
public:
    explicit TfrxComponent(QString className);
    virtual ~TfrxComponent();
    TfrxComponent(const TfrxComponent&) = delete;
    TfrxComponent& operator=(const TfrxComponent&) = delete;

    const QString& ClassName() const { return m_className; }
    // Known objects are the ones this engine prints or uses; the others are
    // kept for writing back only.
    bool Known() const { return m_known; }
    void SetKnown(bool known) { m_known = known; }

    QString Name() const { return Prop(QStringLiteral("Name")); }
    void SetName(const QString& name) { SetProp(QStringLiteral("Name"), name); }

    bool HasProp(const QString& name) const;
    QString Prop(const QString& name, const QString& defaultValue = {}) const;
    // Keeps the stored position of an existing property, appends a new one.
    void SetProp(const QString& name, const QString& value);
    void RemoveProp(const QString& name);
    const QList<QPair<QString, QString>>& Props() const { return m_props; }

    double FloatProp(const QString& name, double defaultValue = 0) const;
    void SetFloatProp(const QString& name, double value);
    qint64 IntProp(const QString& name, qint64 defaultValue = 0) const;
    void SetIntProp(const QString& name, qint64 value);
    bool BoolProp(const QString& name, bool defaultValue = false) const;
    void SetBoolProp(const QString& name, bool value);

    TfrxComponent* Parent() const { return m_parent; }
    int ChildCount() const { return int(m_children.size()); }
    TfrxComponent* Child(int index) const { return m_children[size_t(index)].get(); }
    TfrxComponent* AddChild(std::unique_ptr<TfrxComponent> child);
    void RemoveChild(TfrxComponent* child);
    void ClearChildren() { m_children.clear(); }
    void ClearProps() { m_props.clear(); }
    // Takes over the other's properties and children, dropping its own.
    void MoveContentsFrom(TfrxComponent& other);
    // First child of that class (exact name), or none.
    TfrxComponent* ChildOfClass(const QString& className) const;
    // Searches this object and everything below it, names compared without case.
    TfrxComponent* FindObject(const QString& name) const;

private:
    QString m_className;
    bool m_known = false;
    QList<QPair<QString, QString>> m_props;
    std::vector<std::unique_ptr<TfrxComponent>> m_children;
    TfrxComponent* m_parent = nullptr;
};

// Creates the object for a stored class name; unknown names give a plain,
// unknown component.
std::unique_ptr<TfrxComponent> CreateFrxComponent(const QString& className);

// Classes that libraries over the engine add (the data-access components):
// the factory receives the stored class name. Registered classes take
// precedence over the engine's own; a name registered twice is refused
// (false). Registration belongs to start-up, before reports are loaded.
using TfrxComponentFactory = std::function<std::unique_ptr<TfrxComponent>(const QString& className)>;
bool FrxRegisterComponentClass(const QString& className, TfrxComponentFactory factory);

// Colours are stored as Windows colour numbers (blue in the high byte).
constexpr qint64 frxClNone = 0x1FFFFFFF;
QColor FrxColorFromValue(qint64 value);
qint64 FrxValueFromColor(const QColor& color);

enum TfrxFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
enum TfrxFrameType { ftLeft = 1, ftRight = 2, ftTop = 4, ftBottom = 8 };
enum class TfrxHAlign { Left, Right, Center, Block };
enum class TfrxVAlign { Top, Bottom, Center };
enum class TfrxStretchMode { DontStretch, ActualHeight, MaxHeight };
// Placement against the band: baWidth spans its width, baClient fills it.
enum class TfrxAlign { None, Left, Right, Center, Width, Bottom, Client };

class TfrxView : public TfrxComponent {
public:
    using TfrxComponent::TfrxComponent;
    double Left() const { return FloatProp(QStringLiteral("Left")); }
    double Top() const { return FloatProp(QStringLiteral("Top")); }
    double Width() const { return FloatProp(QStringLiteral("Width")); }
    double Height() const { return FloatProp(QStringLiteral("Height")); }
    void SetLeft(double v) { SetFloatProp(QStringLiteral("Left"), v); }
    void SetTop(double v) { SetFloatProp(QStringLiteral("Top"), v); }
    void SetWidth(double v) { SetFloatProp(QStringLiteral("Width"), v); }
    void SetHeight(double v) { SetFloatProp(QStringLiteral("Height"), v); }
    void SetBounds(double left, double top, double width, double height);
    bool Visible() const { return BoolProp(QStringLiteral("Visible"), true); }
    void SetVisible(bool v) { SetBoolProp(QStringLiteral("Visible"), v); }

    // Fill ("Color"); clNone means transparent.
    QColor FillColor() const;
    void SetFillColor(const QColor& color);
    int FrameTyp() const;
    void SetFrameTyp(int typ) { SetIntProp(QStringLiteral("Frame.Typ"), typ); }
    double FrameWidth() const { return FloatProp(QStringLiteral("Frame.Width"), 1); }
    void SetFrameWidth(double w) { SetFloatProp(QStringLiteral("Frame.Width"), w); }
    QColor FrameColor() const;
    void SetFrameColor(const QColor& color);
    TfrxStretchMode StretchMode() const;
    void SetStretchMode(TfrxStretchMode mode);
    TfrxAlign Align() const;
    void SetAlign(TfrxAlign align);
    // The data field a view shows, as "DataSet" and "DataField".
    QString DataSetName() const { return Prop(QStringLiteral("DataSetName"), Prop(QStringLiteral("DataSet"))); }
    QString DataField() const { return Prop(QStringLiteral("DataField")); }
    void SetDataField(const QString& dataSetName, const QString& field);
};

class TfrxMemoView : public TfrxView {
public:
    using TfrxView::TfrxView;
    // The text, from whichever of the stored text properties the template uses.
    QString Text() const;
    void SetText(const QString& text);
    QString FontName() const { return Prop(QStringLiteral("Font.Name"), QStringLiteral("Arial")); }
    void SetFontName(const QString& name) { SetProp(QStringLiteral("Font.Name"), name); }
    // Stored as a negative pixel height at 96 dpi.
    double FontSizePt() const;
    void SetFontSizePt(double points);
    int FontStyle() const { return int(IntProp(QStringLiteral("Font.Style"))); }
    void SetFontStyle(int style) { SetIntProp(QStringLiteral("Font.Style"), style); }
    QColor FontColor() const;
    void SetFontColor(const QColor& color);
    TfrxHAlign HAlign() const;
    void SetHAlign(TfrxHAlign a);
    TfrxVAlign VAlign() const;
    void SetVAlign(TfrxVAlign a);
    bool WordWrap() const { return BoolProp(QStringLiteral("WordWrap"), true); }
    void SetWordWrap(bool v) { SetBoolProp(QStringLiteral("WordWrap"), v); }
    bool AutoWidth() const { return BoolProp(QStringLiteral("AutoWidth")); }
    void SetAutoWidth(bool v) { SetBoolProp(QStringLiteral("AutoWidth"), v); }
    bool Underlines() const { return BoolProp(QStringLiteral("Underlines")); }
    void SetUnderlines(bool v) { SetBoolProp(QStringLiteral("Underlines"), v); }
    bool AllowExpressions() const { return BoolProp(QStringLiteral("AllowExpressions"), true); }
    double GapX() const { return FloatProp(QStringLiteral("GapX"), 2); }
    double GapY() const { return FloatProp(QStringLiteral("GapY"), 1); }
    double LineSpacing() const { return FloatProp(QStringLiteral("LineSpacing"), 2); }
    // How values of the text's expressions are written: fkText (as they are),
    // fkNumeric ("%2.2n" style), fkDateTime ("dd.mm.yyyy" style), fkBoolean
    // ("Ne,Ano": the texts for false and true).
    QString DisplayFormatKind() const { return Prop(QStringLiteral("DisplayFormat.Kind"), QStringLiteral("fkText")); }
    QString DisplayFormatStr() const { return Prop(QStringLiteral("DisplayFormat.FormatStr")); }
    void SetDisplayFormat(const QString& kind, const QString& format);
    // What the memo needs for its own text as it stands (expressions not
    // evaluated), by the rules the engine lays out with: the height at the
    // memo's width, and the width on one line per line break.
    double CalcHeight() const;
    double CalcWidth() const;
};

class TfrxLineView : public TfrxView {
public:
    using TfrxView::TfrxView;
    bool Diagonal() const { return BoolProp(QStringLiteral("Diagonal")); }
};

class TfrxShapeView : public TfrxView {
public:
    using TfrxView::TfrxView;
    enum class Shape { Rectangle, RoundRectangle, Ellipse };
    Shape ShapeKind() const;
};

class TfrxPictureView : public TfrxView {
public:
    using TfrxView::TfrxView;
    QString FileLink() const { return Prop(QStringLiteral("FileLink")); }
    void SetFileLink(const QString& path) { SetProp(QStringLiteral("FileLink"), path); }
    bool KeepAspectRatio() const { return BoolProp(QStringLiteral("KeepAspectRatio"), true); }
    bool Center() const { return BoolProp(QStringLiteral("Center")); }
    // An image a report script gave the picture for one preparation; never
    // stored with the template.
    QImage ScriptImage;
};

class TfrxCheckBoxView : public TfrxView {
public:
    using TfrxView::TfrxView;
    bool Checked() const { return BoolProp(QStringLiteral("Checked"), true); }
    void SetChecked(bool v) { SetBoolProp(QStringLiteral("Checked"), v); }
    QString Expression() const { return Prop(QStringLiteral("Expression")); }
    void SetExpression(const QString& e) { SetProp(QStringLiteral("Expression"), e); }
    bool CrossStyle() const { return Prop(QStringLiteral("CheckStyle"), QStringLiteral("csCross")) == QLatin1String("csCross"); }
    QColor CheckColor() const;
};

enum class TfrxBandKind {
    ReportTitle,
    ReportSummary,
    PageHeader,
    PageFooter,
    ColumnHeader,
    ColumnFooter,
    Header,
    Footer,
    MasterData,
    GroupHeader,
    GroupFooter,
    DetailData,
    SubdetailData,
    Child,
    Overlay,
};

class TfrxBand : public TfrxView {
public:
    TfrxBand(QString className, TfrxBandKind kind) : TfrxView(std::move(className)), m_kind(kind) {}
    TfrxBandKind Kind() const { return m_kind; }
    bool Stretched() const { return BoolProp(QStringLiteral("Stretched")); }
    void SetStretched(bool v) { SetBoolProp(QStringLiteral("Stretched"), v); }
    bool StartNewPage() const { return BoolProp(QStringLiteral("StartNewPage")); }
    void SetStartNewPage(bool v) { SetBoolProp(QStringLiteral("StartNewPage"), v); }
    // Master data: the data source's user name; RowCount for a band without one.
    int RowCount() const { return int(IntProp(QStringLiteral("RowCount"))); }
    void SetDataSet(const QString& userName) { SetProp(QStringLiteral("DataSetName"), userName); }
    // Group header: the expression whose change starts a new group.
    QString Condition() const { return Prop(QStringLiteral("Condition")); }
    void SetCondition(const QString& c) { SetProp(QStringLiteral("Condition"), c); }
    bool PrintOnFirstPage() const { return BoolProp(QStringLiteral("PrintOnFirstPage"), true); }
    bool PrintOnLastPage() const { return BoolProp(QStringLiteral("PrintOnLastPage"), true); }
    // Data bands: 1 master, 2 detail, 3 subdetail; 0 for other bands.
    int DataLevel() const;
    // Data bands: rows for which this condition is false are left out.
    QString Filter() const { return Prop(QStringLiteral("Filter")); }
    void SetFilter(const QString& f) { SetProp(QStringLiteral("Filter"), f); }
    bool PrintIfDetailEmpty() const { return BoolProp(QStringLiteral("PrintIfDetailEmpty")); }
    bool FooterAfterEach() const { return BoolProp(QStringLiteral("FooterAfterEach")); }
    bool KeepHeader() const { return BoolProp(QStringLiteral("KeepHeader")); }
    bool KeepFooter() const { return BoolProp(QStringLiteral("KeepFooter")); }
    // Data band: a record with its details; group header: the whole group.
    bool KeepTogether() const { return BoolProp(QStringLiteral("KeepTogether")); }
    // A stretched band that does not fit continues on the next page.
    bool AllowSplit() const { return BoolProp(QStringLiteral("AllowSplit")); }
    bool ReprintOnNewPage() const { return BoolProp(QStringLiteral("ReprintOnNewPage")); }
    bool ResetPageNumbers() const { return BoolProp(QStringLiteral("ResetPageNumbers")); }
    // The child band printed right after this one, by name.
    QString ChildName() const { return Prop(QStringLiteral("Child")); }
    void SetChildName(const QString& name) { SetProp(QStringLiteral("Child"), name); }
    bool KeepChild() const { return BoolProp(QStringLiteral("KeepChild")); }
    bool PrintChildIfInvisible() const { return BoolProp(QStringLiteral("PrintChildIfInvisible")); }
    // An expression whose text becomes an outline entry where the band prints.
    QString OutlineText() const { return Prop(QStringLiteral("OutlineText")); }

private:
    TfrxBandKind m_kind;
};

class TfrxReportPage : public TfrxComponent {
public:
    using TfrxComponent::TfrxComponent;
    // Paper codes of Windows: 8 A3, 9 A4, 11 A5; the stored width and height
    // are the oriented ones.
    void SetPaperSize(int code);
    int PaperSize() const { return int(IntProp(QStringLiteral("PaperSize"), 9)); }
    bool Landscape() const { return Prop(QStringLiteral("Orientation")) == QLatin1String("poLandscape"); }
    void SetLandscape(bool landscape);
    double PaperWidth() const { return FloatProp(QStringLiteral("PaperWidth"), 210); }
    double PaperHeight() const { return FloatProp(QStringLiteral("PaperHeight"), 297); }
    double LeftMargin() const { return FloatProp(QStringLiteral("LeftMargin"), 10); }
    double RightMargin() const { return FloatProp(QStringLiteral("RightMargin"), 10); }
    double TopMargin() const { return FloatProp(QStringLiteral("TopMargin"), 10); }
    double BottomMargin() const { return FloatProp(QStringLiteral("BottomMargin"), 10); }
    void SetMargins(double left, double top, double right, double bottom);
    int Columns() const { return int(IntProp(QStringLiteral("Columns"), 1)); }
    void SetColumns(int n) { SetIntProp(QStringLiteral("Columns"), n); }
    // Millimetres; 0 shares the printable width evenly.
    double ColumnWidth() const { return FloatProp(QStringLiteral("ColumnWidth")); }
    bool TitleBeforeHeader() const { return BoolProp(QStringLiteral("TitleBeforeHeader"), true); }
    // Off: a page whose data bands printed no record is left out.
    bool PrintIfEmpty() const { return BoolProp(QStringLiteral("PrintIfEmpty"), true); }
    // Page numbers and the page total count from this page on.
    bool ResetPageNumbers() const { return BoolProp(QStringLiteral("ResetPageNumbers")); }
    // On: the page goes on below what the page before it printed on its last
    // sheet, when the paper is the same, instead of starting a new sheet.
    bool PrintOnPreviousPage() const { return BoolProp(QStringLiteral("PrintOnPreviousPage")); }

    TfrxBand* AddBand(TfrxBandKind kind, const QString& name);
};

// Prints another page of the template in its place.
class TfrxSubreport : public TfrxView {
public:
    using TfrxView::TfrxView;
    QString PageName() const { return Prop(QStringLiteral("Page")); }
    void SetPageName(const QString& name) { SetProp(QStringLiteral("Page"), name); }
};

class TfrxDataSet;
class TfrxReport;

// An object of the template that supplies rows (its own queries). Preparing
// opens it; one that follows a master data set opens again for each master
// record.
class TfrxDataSetComponent : public TfrxComponent {
public:
    using TfrxComponent::TfrxComponent;
    QString UserName() const { return Prop(QStringLiteral("UserName"), Name()); }
    // The user name or component name of the data set it follows, or empty.
    QString Master() const { return Prop(QStringLiteral("Master")); }
    // The rows bands walk; exists before it is opened (with no rows).
    virtual TfrxDataSet* DataSet() = 0;
    // evaluate yields the value of a parameter's expression. Raises ERepError
    // (or the database layer's error) when it cannot open.
    virtual void OpenDataSet(TfrxReport& report, const std::function<QVariant(const QString&)>& evaluate) = 0;
};

// A query of the template on the report's Qt Sql connection, without
// parameters: the engine's own, used when no data-access library has
// registered its query class.
class TfrxSqlQueryComponent : public TfrxDataSetComponent {
public:
    explicit TfrxSqlQueryComponent(QString className);
    ~TfrxSqlQueryComponent() override;
    QString SQL() const { return Prop(QStringLiteral("SQL.Text")); }
    void SetSQL(const QString& sql) { SetProp(QStringLiteral("SQL.Text"), sql); }
    TfrxDataSet* DataSet() override;
    void OpenDataSet(TfrxReport& report, const std::function<QVariant(const QString&)>& evaluate) override;

private:
    std::unique_ptr<class TfrxQueryDataSet> m_data;
};

QString FrxBandClassName(TfrxBandKind kind);
