// The filter dialog: the simple page (a restriction per field) and the
// complex page (a tree of condition lists drawn as lines of controls).
#include "Editfilt.h"

#include "frame/ADModule.h"

#include "database/DBSecurity.h"
#include "database/DBStructure.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ui/GMessags.h"
#include "frame/DBSQLEditor.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Edits a stored filter either as one restriction per field or as a tree of nested condition
// lists. The simple page writes each change to FilterCcf at once, while the complex page holds its
// state in line objects and their labels and writes it out when the page is left or saved. Saving
// drops the form that is not on show, and what remains decides which page opens first next time.
// Lines added to or removed from the open tree are placed again by a relayout. The pointer below
// names the dialog now open and is null when there is none.
TEditFilterForm* g_openForm = nullptr;

// These are the node and value names a filter is stored under, so changing one makes existing
// filters unreadable. A simple filter is a SimpleFilter node with one child per field name. A
// complex filter is a tree of Line0, Line1 and so on, where a node holding SpojkaSQL is a list and
// a node without it is a condition.
const QString kLine = QStringLiteral("Line");
const QString kSpojka = QStringLiteral("SpojkaSQL");
const QString kSimple = QStringLiteral("SimpleFilter");
const QString kTyp = QStringLiteral("TypPodminky");
const QString kRozsah = QStringLiteral("RozsahHodnotVycet");
const QString kOwnRight = QStringLiteral("Define_own_sql_conditions_in_filters");

constexpr int kTopX = 6;
constexpr int kTopY = 6;
constexpr int kIndent = 36;
constexpr int kLineHeight = 20;
constexpr int kListGap = 8;
constexpr int kConditionGap = 4;
constexpr int kButtonWidth = 28;
constexpr int kLabelGap = 6;

// The text has two parts divided by '|', and a translation must keep the bar: makeButton shows the
// part before it as the tool tip and the rest as the status tip.
QString listHint()
{
    return _(QStringLiteral("Klikněte pro zobrazení menu|Stisknutím zobrazíte menu pro práci s aktuálním seznamem "
                            "podmínek"));
}

QString conditionHint()
{
    return _(QStringLiteral("Klikněte pro zobrazení menu|Stisknutím zobrazíte menu pro práci s aktuální podmínkou"));
}

// Decides in directValueEntry which fields are typed into a masked text edit.
bool isStringType(TFieldType t)
{
    return t == ftString || t == ftFixedChar || t == ftWideString || t == ftFixedWideChar;
}

// Labels that open a menu take the click through this filter.
class ClickFilter : public QObject {
public:
    ClickFilter(QObject* parent, std::function<void()> onClick)
        : QObject(parent)
        , m_onClick(std::move(onClick))
    {
    }
    // Acts on the release of any mouse button and swallows the event, so the label does not handle
    // it as well. The callback runs inside the event handling and may open a menu, so it returns
    // only after that menu has closed.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            m_onClick();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onClick;
};

void onClick(QWidget* w, std::function<void()> fn)
{
    w->setCursor(Qt::PointingHandCursor);
    // The filter is a child of the widget it watches, so it goes away together with the label and
    // needs no other owner.
    w->installEventFilter(new ClickFilter(w, std::move(fn)));
}

// A list ("a;b") has no single bounds; a range "from..to" splits at its
// first "..", and a lone value is the lower bound.
void showRangeBounds(const QString& whole, QLineEdit* from, QLineEdit* to)
{
    if (whole.contains(QLatin1Char(';'))) {
        from->clear();
        to->clear();
    } else if (whole.contains(QLatin1String(".."))) {
        // The split is at the first "..": "10..20" gives 10 and 20, "10.." gives 10 and an empty
        // upper bound, and "..20" gives an empty lower bound and 20.
        const int at = int(whole.indexOf(QLatin1String("..")));
        from->setText(whole.left(at));
        to->setText(whole.mid(at + 2));
    } else {
        from->setText(whole);
        to->clear();
    }
}

} // namespace

TEditFilterForm* OpenEditFilterForm()
{
    return g_openForm;
}

// ---- lines

TVisualFilterLine::TVisualFilterLine(
    TEditFilterForm* form, TSQLConditionList* owner, TVflType type, int height, int spaceAfter)
    : FVisualFilterLineType(type)
    , FHeight(height)
    , FVertSpaceAfter(spaceAfter)
    , m_form(form)
    , m_owner(owner)
{
}

TVisualFilterLine::~TVisualFilterLine()
{
    // The controls are children of DesignArea, so Qt may have deleted them before the line goes.
    // QPointer turns null in that case and the delete then does nothing.
    for (const QPointer<QWidget>& w : m_controls)
        delete w.data();
}

// Counts the lists that enclose this line by climbing from its owner list to the list line heading
// it, and on. The outermost list has depth 0, a condition or list directly inside it has 1, and
// one level deeper has 2. ReDraw takes this modulo 3 to pick a glyph colour.
int TVisualFilterLine::depth() const
{
    int d = 0;
    for (TSQLList* p = m_owner ? m_owner->GetParentStartPointer() : nullptr; p;
         p = p->ownerList() ? p->ownerList()->GetParentStartPointer() : nullptr)
        ++d;
    return d;
}

QLabel* TVisualFilterLine::makeLabel(bool bordered, bool bold)
{
    auto* l = new QLabel(m_form->DesignArea);
    if (bordered) {
        l->setFrameShape(QFrame::Box);
        l->setFrameShadow(QFrame::Plain);
        l->setMargin(1);
    }
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    // A child added to a parent that is already on screen stays hidden until it is shown, and
    // placeInRow passes over hidden controls.
    l->show();
    m_controls.emplace_back(l);
    return l;
}

QToolButton* TVisualFilterLine::makeButton(const QString& hint)
{
    auto* b = new QToolButton(m_form->DesignArea);
    b->setAutoRaise(true);
    b->setIconSize(QSize(14, 12));
    b->setToolTip(hint.section(QLatin1Char('|'), 0, 0));
    b->setStatusTip(hint.section(QLatin1Char('|'), 1));
    b->setCursor(Qt::PointingHandCursor);
    b->show();
    m_controls.emplace_back(b);
    return b;
}

// Lays the controls left to right after the button, each as wide as its size hint and with a gap
// before it. With Posit.x() at 6 the first one starts at 6 + 28 + 6 = 40. It has to run again
// whenever a label's text changes, because a wider text pushes the ones after it.
void TVisualFilterLine::placeInRow(const QList<QWidget*>& controls)
{
    int x = Posit.x() + kButtonWidth;
    for (QWidget* c : controls) {
        // isHidden tells whether the control itself was hidden, as the operand is for an operator
        // without a value. isVisible would also be false while the dialog or the page is not on
        // screen, and nothing would be placed then.
        if (c->isHidden())
            continue;
        x += kLabelGap;
        const QSize hint = c->sizeHint();
        c->setGeometry(x, Posit.y(), hint.width(), FHeight);
        x += hint.width();
    }
}

// Builds the heading of a list together with its own, still empty, ConditionList. That list gets
// this line as its parent, which is the upward link that depth and cleanUpAfterRemoval climb. The
// handlers hold a raw pointer to the line, but the controls that call them are deleted with the
// line.
TSQLList::TSQLList(TEditFilterForm* form, TSQLConditionList* owner, const QString& conjunctionCaption)
    : TVisualFilterLine(form, owner, vflList, kLineHeight, kListGap)
    , ConditionList(std::make_unique<TSQLConditionList>(form, this))
{
    VisualButton = makeButton(listHint());
    VisualSpojka = makeLabel(false, true);
    VisualSpojka->setObjectName(QStringLiteral("VisualSpojka"));
    VisualSpojka->setText(conjunctionCaption);
    VisualZbytek = makeLabel(false, false);
    VisualZbytek->setText(_(QStringLiteral("z následujících podmínek :")));
    QObject::connect(VisualButton, &QToolButton::clicked, form, [form, this] { form->listButtonClick(this); });
    onClick(VisualSpojka, [form, this] { form->spojkaClick(this); });
}

TSQLList::~TSQLList()
{
    // The nested lines are freed here while the heading still stands; the base destructor deletes
    // the heading's own controls afterwards.
    ConditionList.reset();
}

// The label text is the only place the conjunction is kept, so it must be one of the captions that
// FilterConjunctionToSQL can turn back into SQL.
QString TSQLList::spojkaSQL() const
{
    return FilterConjunctionToSQL(VisualSpojka->text());
}

void TSQLList::ReDraw()
{
    // The outermost list sits in an owner list that has no parent line. It gets the black glyph 9,
    // while nested lists use 6 to 8 by depth, so a list of depth 1 gets 7.
    const bool top = m_owner && !m_owner->GetParentStartPointer();
    VisualButton->setIcon(m_form->glyph(top ? 9 : 6 + depth() % 3));
    VisualButton->setGeometry(Posit.x(), Posit.y(), kButtonWidth, FHeight);
    placeInRow({ VisualSpojka, VisualZbytek });
}

TSQLLine::TSQLLine(TEditFilterForm* form, TSQLConditionList* owner, const QString& fieldCaption,
    const QString& operatorCaption, const QString& leftOperand, const QString& rightOperand)
    : TVisualFilterLine(form, owner, vflPlainCondition, kLineHeight, kConditionGap)
    , LeftOperand(leftOperand)
    , RightOperand(rightOperand)
{
    VisualButton = makeButton(conditionHint());
    VisualField = makeLabel(true, false);
    VisualField->setObjectName(QStringLiteral("VisualField"));
    VisualField->setText(fieldCaption);
    VisualOperator = makeLabel(true, true);
    VisualOperator->setObjectName(QStringLiteral("VisualOperator"));
    VisualOperand = makeLabel(true, false);
    VisualOperand->setObjectName(QStringLiteral("VisualOperand"));
    // The operator is set before the operand text is built, since an operator that takes no value
    // blanks the operands passed in.
    setOperator(operatorCaption);
    VisualOperand->setText(operandText());
    QObject::connect(VisualButton, &QToolButton::clicked, form, [form, this] { form->conditionButtonClick(this); });
    onClick(VisualField, [form, this] { form->fieldClick(this); });
    onClick(VisualOperator, [form, this] { form->operatorClick(this); });
    onClick(VisualOperand, [form, this] { form->operandClick(this); });
}

TSQLLine::~TSQLLine() = default;

// The left operand is the value itself and the right one a readable text for it, shown between
// slashes: "12" and "Praha" give "12 /Praha/". With both empty the result is a single space, so
// the label stays wide enough to be clicked.
QString TSQLLine::operandText() const
{
    if (!RightOperand.isEmpty())
        return LeftOperand + QStringLiteral(" /") + RightOperand + QLatin1Char('/');
    if (!LeftOperand.isEmpty())
        return LeftOperand;
    return QStringLiteral(" ");
}

// Redraws only this row. The height of a plain condition is fixed, so the lines below need not
// move.
void TSQLLine::setOperands(const QString& left, const QString& right)
{
    LeftOperand = left;
    RightOperand = right;
    VisualOperand->setText(operandText());
    ReDraw();
}

// Shows the caption and hides the operand when the operator takes no value, clearing a value that
// no longer applies. It does not place the controls again: an open line needs ReDraw afterwards,
// while a new one is placed by the relayout that follows its creation.
void TSQLLine::setOperator(const QString& caption)
{
    VisualOperator->setText(caption);
    const int op = FindFilterOperator(caption);
    // A stored caption the table lacks keeps its value shown, so that it can be seen and replaced.
    const bool takesValue = op < 0 || FilterOperatorTakesValue(op);
    if (!takesValue) {
        LeftOperand = QStringLiteral(" ");
        RightOperand.clear();
        VisualOperand->setText(operandText());
    }
    VisualOperand->setVisible(takesValue);
}

void TSQLLine::setField(const QString& caption)
{
    VisualField->setText(caption);
    ReDraw();
}

void TSQLLine::ReDraw()
{
    VisualButton->setIcon(m_form->glyph(depth() % 3));
    VisualButton->setGeometry(Posit.x(), Posit.y(), kButtonWidth, FHeight);
    placeInRow({ VisualField, VisualOperator, VisualOperand });
}

TSQLOwnLine::TSQLOwnLine(TEditFilterForm* form, TSQLConditionList* owner, const QString& conditionText)
    : TVisualFilterLine(form, owner, vflOwnSQLCondition, kLineHeight, kConditionGap)
{
    VisualButton = makeButton(conditionHint());
    VisualCondition = makeLabel(true, false);
    VisualCondition->setObjectName(QStringLiteral("VisualCondition"));
    VisualCondition->setTextFormat(Qt::PlainText);
    setCondition(conditionText);
    QObject::connect(VisualButton, &QToolButton::clicked, form, [form, this] { form->conditionButtonClick(this); });
    onClick(VisualCondition, [form, this] { form->ownConditionClick(this); });
}

TSQLOwnLine::~TSQLOwnLine() = default;

// The height follows the number of text lines but is never below that of a plain line. With a line
// spacing of 16, one line gives 20 and three lines give 3 * 16 + 4 = 52. Lines further down are
// not moved here, so the caller has to run relayout.
void TSQLOwnLine::setCondition(const QString& text)
{
    VisualCondition->setText(text);
    const QFontMetrics fm(VisualCondition->font());
    const QStringList lines = text.split(QLatin1Char('\n'));
    SetHeight(qMax(kLineHeight, int(lines.size()) * fm.lineSpacing() + 4));
}

void TSQLOwnLine::ReDraw()
{
    VisualButton->setIcon(m_form->glyph(3 + depth() % 3));
    VisualButton->setGeometry(Posit.x(), Posit.y(), kButtonWidth, kLineHeight);
    const QFontMetrics fm(VisualCondition->font());
    // The width of "XXX" is the least the label gets, which leaves a blank condition something to
    // click on. Otherwise the longest text line decides.
    int width = fm.horizontalAdvance(QStringLiteral("XXX"));
    for (const QString& l : VisualCondition->text().split(QLatin1Char('\n')))
        width = qMax(width, fm.horizontalAdvance(l));
    VisualCondition->setGeometry(Posit.x() + kButtonWidth + kLabelGap, Posit.y(), width + 6, FHeight);
}

// ---- the lists

TSQLConditionList::TSQLConditionList(TEditFilterForm* form, TSQLList* parent)
    : m_form(form)
    , m_parent(parent)
{
}

TSQLConditionList::~TSQLConditionList()
{
    DeleteAllDown();
}

// The new line is put into Lines before relayout runs, because relayout places just the lines it
// can reach from the top of the tree. The list owns the line, and the returned pointer is good
// until the line is removed.
TSQLLine* TSQLConditionList::AddCondition(const QString& FieldCaption, const QString& OperatorCaption,
    const QString& LeftOperand, const QString& RightOperand)
{
    auto line = std::make_unique<TSQLLine>(m_form, this, FieldCaption, OperatorCaption, LeftOperand, RightOperand);
    TSQLLine* raw = line.get();
    Lines.push_back(std::move(line));
    m_form->relayout();
    return raw;
}

TSQLOwnLine* TSQLConditionList::AddOwnCondition(const QString& ConditionText)
{
    auto line = std::make_unique<TSQLOwnLine>(m_form, this, ConditionText);
    TSQLOwnLine* raw = line.get();
    Lines.push_back(std::move(line));
    m_form->relayout();
    return raw;
}

// Takes the SQL form of the conjunction, such as "AND", and shows its caption. The result is the
// new list's inner condition list, not its heading line, so the caller can add conditions to it
// straight away.
TSQLConditionList* TSQLConditionList::AddList(const QString& RealSQLSpojka)
{
    auto line = std::make_unique<TSQLList>(m_form, this, FilterConjunctionCaptionOfSQL(RealSQLSpojka));
    TSQLList* raw = line.get();
    Lines.push_back(std::move(line));
    m_form->relayout();
    return raw->ConditionList.get();
}

// Rebuilds the lines from the container, one level per call. The node kind is told by its values:
// SpojkaSQL makes a list, which is then filled from the same node, a true IsOwnCondition makes a
// condition of free SQL text, and anything else is a plain condition. A failure part way leaves
// the lines added so far, which enterPage clears up.
void TSQLConditionList::CreateStructureAndVisualizeCcfFilter(const TGConfigurationContainer* Ccf)
{
    for (const TGConfigurationContainer* line : TEditFilterForm::listLines(Ccf)) {
        // The stored conjunction goes through FilterConjunctionToSQL first, because AddList
        // expects the SQL form and turns it into a caption itself.
        if (line->currentFindElement(kSpojka)) {
            AddList(FilterConjunctionToSQL(line->currentGetString(kSpojka)))
                ->CreateStructureAndVisualizeCcfFilter(line);
        } else if (line->currentGetBooleanDefault(QStringLiteral("IsOwnCondition"), false)) {
            AddOwnCondition(line->currentGetString(QStringLiteral("OwnCondition")));
        } else {
            // The container holds the field name while the line shows and keeps the caption, so
            // the name is translated here and back again in WriteListToCCF.
            const TField& field = m_form->DataSet->FieldByName(line->currentGetString(QStringLiteral("FieldName")));
            AddCondition(field.DisplayName(), line->currentGetString(QStringLiteral("Operator")),
                line->currentGetString(QStringLiteral("LeftOperand")),
                line->currentGetStringDefault(QStringLiteral("RightOperand"), QString()));
        }
    }
}

// Writes line i to the node Line<i> and a nested list into the node of its heading, the layout
// that CreateStructureAndVisualizeCcfFilter reads. Nodes numbered past the last line are not
// touched, which is why callers remove the old tree first.
void TSQLConditionList::WriteListToCCF(TGConfigurationContainer* Ccf) const
{
    for (size_t i = 0; i < Lines.size(); ++i) {
        TGConfigurationContainer* c = NeedChildContainer(Ccf, kLine + QString::number(i));
        // A reused node may hold values of another kind of line. A SpojkaSQL left behind, for
        // example, would make a condition load as a list.
        c->currentClear();
        const TVisualFilterLine* line = Lines[i].get();
        switch (line->GetVisualFilterLineType()) {
        case vflList: {
            const auto* list = static_cast<const TSQLList*>(line);
            c->currentSetString(kSpojka, list->spojkaSQL(), true);
            list->ConditionList->WriteListToCCF(c);
            break;
        }
        case vflPlainCondition: {
            const auto* plain = static_cast<const TSQLLine*>(line);
            // A caption that matches no field is stored as it stands, so the condition is not lost
            // from the container.
            const TField* field = m_form->fieldOfCaption(plain->VisualField->text());
            c->currentSetString(
                QStringLiteral("FieldName"), field ? field->FieldName() : plain->VisualField->text(), true);
            c->currentSetString(QStringLiteral("Operator"), plain->VisualOperator->text(), true);
            c->currentSetString(QStringLiteral("LeftOperand"), plain->LeftOperand, true);
            c->currentSetString(QStringLiteral("RightOperand"), plain->RightOperand, true);
            c->currentSetBoolean(QStringLiteral("IsOwnCondition"), false, true);
            break;
        }
        case vflOwnSQLCondition: {
            const auto* own = static_cast<const TSQLOwnLine*>(line);
            c->currentSetString(QStringLiteral("OwnCondition"), own->VisualCondition->text(), true);
            c->currentSetBoolean(QStringLiteral("IsOwnCondition"), true, true);
            break;
        }
        }
    }
}

// A list counts as empty when it holds no condition at any depth, so one that contains nothing but
// empty lists is empty too. cleanUpAfterRemoval relies on this to find a whole branch that has
// become useless.
bool TSQLConditionList::IsEmpty() const
{
    for (const auto& line : Lines) {
        if (line->GetVisualFilterLineType() != vflList)
            return false;
        if (!static_cast<const TSQLList*>(line.get())->ConditionList->IsEmpty())
            return false;
    }
    return true;
}

int TSQLConditionList::CountWholeListHeight() const
{
    int h = 0;
    for (const auto& line : Lines) {
        h += line->FHeight + line->FVertSpaceAfter;
        if (line->GetVisualFilterLineType() == vflList)
            h += static_cast<const TSQLList*>(line.get())->ConditionList->CountWholeListHeight();
    }
    return h;
}

void TSQLConditionList::MoveBy(bool Down, int PrevPosY, int MoveHeight)
{
    for (const auto& line : Lines) {
        if (line->Posit.y() >= PrevPosY) {
            line->Posit.ry() += Down ? MoveHeight : -MoveHeight;
            line->ReDraw();
        }
        if (line->GetVisualFilterLineType() == vflList)
            static_cast<TSQLList*>(line.get())->ConditionList->MoveBy(Down, PrevPosY, MoveHeight);
    }
}

void TSQLConditionList::DeleteAllDown()
{
    // Depth first: a list frees its lines before itself.
    while (!Lines.empty()) {
        // The line is taken out of Lines before it is destroyed, so the vector does not hold an
        // entry that is being torn down.
        std::unique_ptr<TVisualFilterLine> last = std::move(Lines.back());
        Lines.pop_back();
        if (last->GetVisualFilterLineType() == vflList)
            static_cast<TSQLList*>(last.get())->ConditionList->DeleteAllDown();
        last.reset();
    }
}

// Frees the line with everything under it and does nothing for a line that is not directly in this
// list. The pointer passed in is dead afterwards, so the caller must fetch what it needs from the
// line, such as its owner list, beforehand.
void TSQLConditionList::removeLine(TVisualFilterLine* line)
{
    const int i = indexOf(line);
    if (i < 0)
        return;
    std::unique_ptr<TVisualFilterLine> taken = std::move(Lines[size_t(i)]);
    Lines.erase(Lines.begin() + i);
    if (taken->GetVisualFilterLineType() == vflList)
        static_cast<TSQLList*>(taken.get())->ConditionList->DeleteAllDown();
    taken.reset();
}

int TSQLConditionList::indexOf(const TVisualFilterLine* line) const
{
    for (size_t i = 0; i < Lines.size(); ++i)
        if (Lines[i].get() == line)
            return int(i);
    return -1;
}

// ---- the dialog

TEditFilterForm::TEditFilterForm(QWidget* AOwner, TGConfigurationContainer* CcfFilter, TCustomADODataSet* dataSet,
    const QString& FilterName, bool CanModify, TGConfigurationContainer* parameters)
    : TAbstractDBForm(AOwner)
    , FilterCcf(CcfFilter)
    , DataSet(dataSet)
    , SQLFilterParametersCCF(parameters)
{
    // OpenEditFilterForm returns this pointer. It is cleared by the destructor and by the handler
    // around the first enterPage, which covers a construction that fails there.
    g_openForm = this;
    setObjectName(QStringLiteral("EditFilterForm"));
    setWindowTitle(_(QStringLiteral("Podmínky filtru")));
    HelpContext = 2132;
    resize(640, 460);

    auto* layout = new QVBoxLayout(this);
    auto* strip = new QHBoxLayout;
    strip->addWidget(new QLabel(_(QStringLiteral("Filtr :")), this));
    LabelFilterName = new QLabel(FilterName, this);
    LabelFilterName->setObjectName(QStringLiteral("LabelFilterName"));
    QFont bold = LabelFilterName->font();
    bold.setBold(true);
    LabelFilterName->setFont(bold);
    strip->addWidget(LabelFilterName, 1);
    layout->addLayout(strip);

    PageControlFilter = new QTabWidget(this);
    PageControlFilter->setObjectName(QStringLiteral("PageControlFilter"));
    layout->addWidget(PageControlFilter, 1);

    // -- the simple page
    TabSheetJednoduchyFiltr = new QWidget;
    TabSheetJednoduchyFiltr->setObjectName(QStringLiteral("TabSheetJednoduchyFiltr"));
    auto* simple = new QVBoxLayout(TabSheetJednoduchyFiltr);
    StringGridFilter = new QTableWidget(0, 3, TabSheetJednoduchyFiltr);
    StringGridFilter->setObjectName(QStringLiteral("StringGridFilter"));
    StringGridFilter->setHorizontalHeaderLabels(
        { _(QStringLiteral("Pole")), QString(), _(QStringLiteral("Podmínka")) });
    StringGridFilter->setColumnWidth(0, 200);
    StringGridFilter->setColumnWidth(2, 350);
    // The hidden column carries the field name of each row. simpleFieldName reads it, because the
    // container is keyed by name while the visible column shows the caption.
    StringGridFilter->setColumnHidden(1, true);
    StringGridFilter->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGridFilter->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGridFilter->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGridFilter->verticalHeader()->hide();
    simple->addWidget(StringGridFilter, 1);
    auto* panel = new QWidget(TabSheetJednoduchyFiltr);
    auto* panelLayout = new QVBoxLayout(panel);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(_(QStringLiteral("Podmínka pole:")), panel));
    LabelFieldName = new QLabel(panel);
    LabelFieldName->setObjectName(QStringLiteral("LabelFieldName"));
    LabelFieldName->setFont(bold);
    nameRow->addWidget(LabelFieldName, 1);
    panelLayout->addLayout(nameRow);
    auto radio = [&](const char* name, const QString& text) {
        auto* r = new QRadioButton(text, panel);
        r->setObjectName(QString::fromLatin1(name));
        panelLayout->addWidget(r);
        return r;
    };
    RadioButtonBezOmezeni = radio("RadioButtonBezOmezeni", _(QStringLiteral("Bez omezení")));
    RadioButtonBezHodnoty = radio("RadioButtonBezHodnoty", _(QStringLiteral("Bez zadané hodnoty")));
    RadioButtonNeprazdna = radio("RadioButtonNeprazdna", _(QStringLiteral("Libovolná neprázdná hodnota")));
    RadioButtonRozsah = radio("RadioButtonRozsah", _(QStringLiteral("Rozsah hodnot ...")));
    auto* edits = new QHBoxLayout;
    auto edit = [&](const char* name, const QString& caption) {
        edits->addWidget(new QLabel(caption, panel));
        auto* e = new QLineEdit(panel);
        e->setObjectName(QString::fromLatin1(name));
        edits->addWidget(e, 1);
        return e;
    };
    EditOd = edit("EditOd", _(QStringLiteral("Od")));
    EditDo = edit("EditDo", _(QStringLiteral("Do")));
    EditVycet = edit("EditVycet", _(QStringLiteral("Výčet")));
    panelLayout->addLayout(edits);
    simple->addWidget(panel);
    PageControlFilter->addTab(TabSheetJednoduchyFiltr, _(QStringLiteral("Jednoduchý filtr")));

    // -- the complex page
    TabSheetSlozityFiltr = new QWidget;
    TabSheetSlozityFiltr->setObjectName(QStringLiteral("TabSheetSlozityFiltr"));
    TabSheetSlozityFiltr->setProperty("HelpContext", 2133);
    auto* complex = new QVBoxLayout(TabSheetSlozityFiltr);
    DesignScrollBox = new QScrollArea(TabSheetSlozityFiltr);
    DesignScrollBox->setObjectName(QStringLiteral("DesignScrollBox"));
    DesignArea = new QWidget;
    DesignArea->setObjectName(QStringLiteral("DesignArea"));
    DesignScrollBox->setWidget(DesignArea);
    // relayout computes the size of DesignArea from the placed lines. A resizable scroll area
    // would take that size over and fit it to the viewport.
    DesignScrollBox->setWidgetResizable(false);
    complex->addWidget(DesignScrollBox);
    PageControlFilter->addTab(TabSheetSlozityFiltr, _(QStringLiteral("Složitý filtr")));

    PopMenu = new QMenu(this);
    PopMenu->setObjectName(QStringLiteral("PopMenu"));
    FilterImageList.Width = 14;
    FilterImageList.Height = 12;
    const QColor colours[] = { QColor(0, 128, 0), QColor(0, 0, 192), QColor(160, 0, 0) };
    // The order fixes the glyph numbers used by the ReDraw methods: 0 to 2 are circles for plain
    // conditions, 3 to 5 squares for SQL conditions and 6 to 8 larger boxes for nested lists, each
    // in green, blue and red. The black one added after the loop is 9, for the outermost list.
    for (int kind = 0; kind < 3; ++kind)
        for (const QColor& c : colours) {
            QPixmap p(14, 12);
            p.fill(Qt::transparent);
            QPainter painter(&p);
            painter.setBrush(c);
            painter.setPen(Qt::NoPen);
            if (kind == 0)
                painter.drawEllipse(3, 2, 8, 8);
            else if (kind == 1)
                painter.drawRect(3, 2, 8, 8);
            else
                painter.drawRect(1, 1, 12, 10);
            FilterImageList.Add(QIcon(p));
        }
    {
        QPixmap p(14, 12);
        p.fill(Qt::black);
        FilterImageList.Add(QIcon(p));
    }

    // -- actions
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Makes an action with a shortcut and a button that triggers it, so key and click run the same
    // code. The button is named after the action with the first letter replaced: "A_Ulozit" gives
    // "B_Ulozit".
    auto makeAction = [&](const char* name, const QString& caption, const QString& hint, const QKeySequence& key) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        a->setStatusTip(hint);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QStringLiteral("B") + QString::fromLatin1(name).mid(1));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        // The button follows the action's enabled state through this signal, so the action must be
        // enabled or disabled after this connection exists, as is done for A_Ulozit below.
        connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
        buttons->addWidget(b);
        return a;
    };
    A_Ulozit = makeAction(
        "A_Ulozit", _(QStringLiteral("&Uložit")), _(QStringLiteral("Uložit filtr")), QKeySequence(Qt::Key_F12));
    A_Cancel = makeAction("A_Cancel", _(QStringLiteral("&Storno")), _(QStringLiteral("Návrat bez uložení změn")),
        QKeySequence(Qt::Key_Escape));
    A_Ulozit->setEnabled(CanModify);
    connect(A_Ulozit, &QAction::triggered, this, &TEditFilterForm::A_UlozitExecute);
    connect(A_Cancel, &QAction::triggered, this, &TEditFilterForm::A_CancelExecute);
    layout->addLayout(buttons);

    popupMenu
        = [](QMenu& menu, QWidget* control) { return menu.exec(control->mapToGlobal(QPoint(0, control->height()))); };

    // -- eligible fields
    const TSecurity* security = MainDataModule() ? MainDataModule()->security.get() : nullptr;
    // Collects the captions offered for filtering: plain data fields that are not blobs and that
    // the user may read. When there is no security object the read test is skipped. Both pages
    // draw on this list, and without entries the simple grid is empty and no plain condition can
    // be added.
    if (DataSet)
        for (TField* f : DataSet->Fields()) {
            if (f->FieldKind() != fkData || f->IsBlob())
                continue;
            if (security && !security->getRightTFieldRead(f))
                continue;
            FieldStrings << f->DisplayName();
        }

    // -- the simple page's events
    connect(StringGridFilter, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        // Moving to another column of the same row changes nothing, and m_rowGuard marks row
        // changes made by the code itself.
        if (m_rowGuard || row == previous)
            return;
        // The edits hold the restriction of m_simpleRow, so the check makes sense just for that
        // row. If it throws, the selection goes back under the guard; otherwise going back would
        // start this handler again.
        if (previous >= 0 && previous == m_simpleRow) {
            try {
                checkSimpleRow(previous);
            } catch (const Exception& e) {
                ShowExceptionMessage(e);
                m_rowGuard = true;
                StringGridFilter->setCurrentCell(previous, 0);
                m_rowGuard = false;
                return;
            }
        }
        showSimpleRow(row);
    });
    // clicked comes from the user and not from setChecked, unlike the textChanged signal connected
    // below, which also fires when code fills the edits and therefore needs
    // propertySettingOrGettingIsPerformed.
    connect(RadioButtonBezOmezeni, &QRadioButton::clicked, this, [this] { radioClicked(0); });
    connect(RadioButtonBezHodnoty, &QRadioButton::clicked, this, [this] { radioClicked(1); });
    connect(RadioButtonNeprazdna, &QRadioButton::clicked, this, [this] { radioClicked(2); });
    connect(RadioButtonRozsah, &QRadioButton::clicked, this, [this] { radioClicked(3); });
    for (QLineEdit* e : { EditOd, EditDo, EditVycet })
        connect(e, &QLineEdit::textChanged, this, [this, e] { rangeEdited(e); });

    // -- opening
    const bool complexFirst
        = FilterCcf && !FilterCcf->currentFindElement(kSimple) && FilterCcf->currentGetCountOfElements() > 0;
    m_page = complexFirst ? 1 : 0;
    m_pageGuard = true;
    PageControlFilter->setCurrentIndex(m_page);
    m_pageGuard = false;
    try {
        enterPage(complexFirst);
    } catch (...) {
        // No destructor runs for a dialog that fails here.
        releaseComplexPage();
        g_openForm = nullptr;
        throw;
    }
    // Connected after the first page has been entered, so opening the dialog does not pass through
    // leavePage. From here on m_page is the page whose content is live, and it can differ from the
    // tab index for a moment while a switch is being decided.
    connect(PageControlFilter, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_pageGuard || index == m_page)
            return;
        const int previous = m_page;
        try {
            // The old page is stored before the new one is built, because both work from
            // FilterCcf. If it refuses, for instance over a range that cannot be read, the tab is
            // turned back and the page stays live with its content unchanged.
            leavePage(previous == 1);
        } catch (const Exception& e) {
            ShowExceptionMessage(e);
            m_pageGuard = true;
            PageControlFilter->setCurrentIndex(previous);
            m_pageGuard = false;
            return;
        }
        m_page = index;
        try {
            enterPage(index == 1);
        } catch (const Exception& e) {
            // The page left has been stored: it is entered again from the container.
            ShowExceptionMessage(e);
            m_page = previous;
            m_pageGuard = true;
            PageControlFilter->setCurrentIndex(previous);
            m_pageGuard = false;
            try {
                enterPage(previous == 1);
            } catch (const Exception& again) {
                ShowExceptionMessage(again);
            }
        }
    });
}

TEditFilterForm::~TEditFilterForm()
{
    releaseComplexPage();
    if (g_openForm == this)
        g_openForm = nullptr;
}

QIcon TEditFilterForm::glyph(int index) const
{
    return index >= 0 && index < FilterImageList.Count() ? FilterImageList.Images[index] : QIcon();
}

bool TEditFilterForm::isComplexPage() const
{
    return m_page == 1;
}

// The switch runs through the tab's change handler, which may refuse it, so the result tells
// whether the wanted page is really the live one.
bool TEditFilterForm::setComplexPage(bool complex)
{
    PageControlFilter->setCurrentIndex(complex ? 1 : 0);
    return isComplexPage() == complex;
}

// Fills a page from FilterCcf. The simple page gets one row per entry of FieldStrings, and the
// complex page gets a new tree, replacing any earlier one. An exception while the tree is loaded
// frees the half-built tree before it is passed on.
void TEditFilterForm::enterPage(bool complex)
{
    if (!complex) {
        propertySettingOrGettingIsPerformed = true;
        m_rowGuard = true;
        StringGridFilter->setRowCount(int(FieldStrings.size()));
        const TGConfigurationContainer* simple = ChildContainer(FilterCcf, kSimple);
        for (int row = 0; row < FieldStrings.size(); ++row) {
            const TField* f = fieldOfCaption(FieldStrings[row]);
            StringGridFilter->setItem(row, 0, new QTableWidgetItem(FieldStrings[row]));
            StringGridFilter->setItem(row, 1, new QTableWidgetItem(f ? f->FieldName() : QString()));
            QString text;
            if (const TGConfigurationContainer* c = ChildContainer(simple, f ? f->FieldName() : QString())) {
                // The grid shows type 1 as NULL, type 2 as !NULL and type 3 as its range text.
                // Type 0 or an unknown type leaves the cell empty, meaning no restriction.
                switch (c->currentGetIntegerDefault(kTyp, 0)) {
                case 1:
                    text = QStringLiteral("NULL");
                    break;
                case 2:
                    text = QStringLiteral("!NULL");
                    break;
                case 3:
                    text = c->currentGetStringDefault(kRozsah, QString());
                    break;
                default:
                    break;
                }
            }
            StringGridFilter->setItem(row, 2, new QTableWidgetItem(text));
        }
        m_rowGuard = false;
        propertySettingOrGettingIsPerformed = false;
        // The first row is selected under the guard and shown by a direct call, since
        // setCurrentCell emits nothing when that cell is already current.
        m_simpleRow = -1;
        if (!FieldStrings.isEmpty()) {
            m_rowGuard = true;
            StringGridFilter->setCurrentCell(0, 0);
            m_rowGuard = false;
            showSimpleRow(0);
        }
        return;
    }
    releaseComplexPage();
    GlobalComplexFilterList = std::make_unique<TSQLConditionList>(this, nullptr);
    // Without a stored tree the page starts with an AND list holding one condition on the first
    // field. The later steps count on such an outermost list: new conditions are added through its
    // menu, and it cannot be removed.
    if (!ChildContainer(FilterCcf, kLine + QLatin1Char('0'))) {
        TSQLConditionList* top = GlobalComplexFilterList->AddList(QStringLiteral("AND"));
        addPlainCondition(top);
    }
    try {
        GlobalComplexFilterList->CreateStructureAndVisualizeCcfFilter(FilterCcf);
    } catch (...) {
        releaseComplexPage();
        throw;
    }
    relayout();
}

// Stores the page before it is given up. The simple page has already written its values, so it
// just checks the current range and empties the grid. The complex page replaces the stored tree
// with the one on screen and frees its lines. A failed check leaves the page as it was.
void TEditFilterForm::leavePage(bool complex)
{
    if (!complex) {
        checkSimpleRow(simpleRow());
        // Removing the rows changes the current cell, and without the guard the handler would
        // check and show rows that are going away.
        m_rowGuard = true;
        StringGridFilter->setRowCount(0);
        m_rowGuard = false;
        m_simpleRow = -1;
        return;
    }
    if (!GlobalComplexFilterList)
        return;
    // The old Line0 goes first so that deeper nodes of the former tree do not survive beside the
    // new ones. The SimpleFilter node stays, which lets the user switch back to the simple page
    // and find it as before.
    FilterCcf->currentDeleteItem(kLine + QLatin1Char('0'));
    GlobalComplexFilterList->WriteListToCCF(FilterCcf);
    releaseComplexPage();
}

// Destroys the tree of lines and with it their widgets. It may be called when there is no tree,
// and relayout and holdsLine accept the null pointer it leaves.
void TEditFilterForm::releaseComplexPage()
{
    GlobalComplexFilterList.reset();
}

// Leaves just the form on show in the container: from the simple page the Line0 tree is deleted,
// from the complex page everything is cleared before the tree is written. The choice of the
// opening page depends on this, as a leftover SimpleFilter node would hide a complex filter. An
// error keeps the dialog open.
void TEditFilterForm::A_UlozitExecute()
{
    try {
        if (!isComplexPage()) {
            checkSimpleRow(simpleRow());
            FilterCcf->currentDeleteItem(kLine + QLatin1Char('0'));
        } else {
            FilterCcf->currentClear();
            if (GlobalComplexFilterList)
                GlobalComplexFilterList->WriteListToCCF(FilterCcf);
        }
    } catch (const Exception& e) {
        ShowExceptionMessage(e);
        return;
    }
    releaseComplexPage();
    done(mrOk);
}

void TEditFilterForm::A_CancelExecute()
{
    reject();
}

// Closing by Storno or Escape ends here, and the lines are freed before the dialog finishes with
// mrCancel.
void TEditFilterForm::reject()
{
    releaseComplexPage();
    done(mrCancel);
}

// ---- the simple page

int TEditFilterForm::simpleRow() const
{
    return m_simpleRow;
}

QString TEditFilterForm::simpleFieldName(int row) const
{
    const QTableWidgetItem* item = row >= 0 ? StringGridFilter->item(row, 1) : nullptr;
    return item ? item->text() : QString();
}

// Returns false when the row being left has a range that fails its check, as the selection has
// then gone back to it.
bool TEditFilterForm::selectSimpleRow(int row)
{
    StringGridFilter->setCurrentCell(row, 0);
    return m_simpleRow == row;
}

// Tests the range text by having the security object build the SQL condition from it. The
// condition itself is thrown away; what matters is the exception a bad range raises. The text
// comes from EditVycet, so the row must be the one shown. An empty text, a missing data set or a
// missing security object ends the check without an error.
void TEditFilterForm::checkSimpleRow(int row)
{
    if (row < 0 || !DataSet)
        return;
    const QString range = EditVycet->text();
    if (range.isEmpty())
        return;
    const TField& field = DataSet->FieldByName(simpleFieldName(row));
    const TFilterSQLContext context = TFilterSQLContext::ofDataSet(DataSet);
    QString expression;
    TFieldType type = ftUnknown;
    getSimpleFieldExpression(context, field, expression, type);
    if (!context.security)
        return;
    (void)context.security->getFilterFromFieldRestriction(expression, range, type);
}

void TEditFilterForm::showSimpleRow(int row)
{
    m_simpleRow = row;
    // The flag keeps rangeEdited from treating the texts set below as typed by the user and
    // writing them back to the container.
    propertySettingOrGettingIsPerformed = true;
    const QString name = simpleFieldName(row);
    LabelFieldName->setText(row >= 0 && row < FieldStrings.size() ? FieldStrings[row] : QString());
    const TGConfigurationContainer* c = ChildContainer(ChildContainer(FilterCcf, kSimple), name);
    const int kind = c ? c->currentGetIntegerDefault(kTyp, 0) : 0;
    QString whole;
    if (kind == 3)
        whole = c->currentGetStringDefault(kRozsah, QString());
    // An unknown stored type is shown as no restriction, so one of the four buttons is checked in
    // each case.
    RadioButtonBezOmezeni->setChecked(kind < 1 || kind > 3);
    RadioButtonBezHodnoty->setChecked(kind == 1);
    RadioButtonNeprazdna->setChecked(kind == 2);
    RadioButtonRozsah->setChecked(kind == 3);
    EditVycet->setText(whole);
    showRangeBounds(whole, EditOd, EditDo);
    propertySettingOrGettingIsPerformed = false;
}

// Writes one field's restriction to FilterCcf and mirrors it in the grid, with kind 0 for none, 1
// for empty, 2 for not empty and 3 for a range. Kind 0 deletes the field's node instead of storing
// a zero. A row without a field name is ignored.
void TEditFilterForm::setSimpleKind(int row, int kind, const QString& range)
{
    const QString name = simpleFieldName(row);
    if (name.isEmpty())
        return;
    TGConfigurationContainer* simple = NeedChildContainer(FilterCcf, kSimple);
    QString cell;
    if (kind == 0) {
        simple->currentDeleteItem(name);
    } else {
        TGConfigurationContainer* c = NeedChildContainer(simple, name);
        c->currentSetInteger(kTyp, kind, true);
        // The range text belongs to kind 3 alone. It is deleted for the other kinds and for an
        // empty range, so that an old text does not stay beside a new type.
        if (kind == 3 && !range.isEmpty())
            c->currentSetString(kRozsah, range, true);
        else
            c->currentDeleteItem(kRozsah);
        cell = kind == 1 ? QStringLiteral("NULL") : kind == 2 ? QStringLiteral("!NULL") : range;
    }
    if (QTableWidgetItem* item = StringGridFilter->item(row, 2))
        item->setText(cell);
}

void TEditFilterForm::radioClicked(int kind)
{
    if (propertySettingOrGettingIsPerformed || m_simpleRow < 0)
        return;
    // Clearing the edits below emits textChanged. Without the flag rangeEdited would see an empty
    // text and set the restriction to none, undoing the kind just clicked.
    propertySettingOrGettingIsPerformed = true;
    if (kind == 3) {
        setSimpleKind(m_simpleRow, 3, EditVycet->text());
        // The focus moves to the lower bound unless the user is already in one of the three edits.
        if (!EditOd->hasFocus() && !EditDo->hasFocus() && !EditVycet->hasFocus())
            EditOd->setFocus();
    } else {
        EditOd->clear();
        EditDo->clear();
        EditVycet->clear();
        setSimpleKind(m_simpleRow, kind, QString());
    }
    propertySettingOrGettingIsPerformed = false;
}

// Keeps the two bounds and the whole text in step, whichever was typed into, then stores the
// result. Bounds 10 and 20 give "10..20", and a lower bound of 10 alone gives "10..". Typing "1;3"
// into EditVycet empties both bounds, since a list has none. When everything is empty the field
// goes back to no restriction.
void TEditFilterForm::rangeEdited(QLineEdit* edit)
{
    if (propertySettingOrGettingIsPerformed || m_simpleRow < 0)
        return;
    propertySettingOrGettingIsPerformed = true;
    // EditVycet is not rewritten when it is the one being typed into, so a single value "5" stays
    // "5" and does not turn into "5..".
    if (edit == EditVycet) {
        showRangeBounds(EditVycet->text(), EditOd, EditDo);
    } else {
        const QString from = EditOd->text(), to = EditDo->text();
        EditVycet->setText(from.isEmpty() && to.isEmpty() ? QString() : from + QStringLiteral("..") + to);
    }
    const QString whole = EditVycet->text();
    if (whole.isEmpty()) {
        RadioButtonBezOmezeni->setChecked(true);
        setSimpleKind(m_simpleRow, 0, QString());
    } else {
        RadioButtonRozsah->setChecked(true);
        setSimpleKind(m_simpleRow, 3, whole);
    }
    propertySettingOrGettingIsPerformed = false;
}

// ---- the complex page

TField* TEditFilterForm::fieldOfCaption(const QString& caption) const
{
    if (!DataSet)
        return nullptr;
    for (TField* f : DataSet->Fields())
        if (f->DisplayName() == caption)
            return f;
    return nullptr;
}

bool TEditFilterForm::fieldIsBoolean(const TField* field) const
{
    const TAbstractDataModule* module = MainDataModule();
    return field && IsFilterBooleanField(*field, module ? module->structure.get() : nullptr);
}

// Needs a security object, and within it either an administrator or the named custom right. The
// answer decides both whether the menu offers a new SQL condition and whether an existing one can
// be opened for editing.
bool TEditFilterForm::mayDefineOwnConditions() const
{
    const TAbstractDataModule* module = MainDataModule();
    const TSecurity* security = module ? module->security.get() : nullptr;
    return security && (security->admin || security->getCustomRight(kOwnRight));
}

QString TEditFilterForm::firstFieldCaption() const
{
    return FieldStrings.isEmpty() ? QString() : FieldStrings.first();
}

void TEditFilterForm::addPlainCondition(TSQLConditionList* list)
{
    if (FieldStrings.isEmpty())
        return;
    // The operand starts as a single space, which stands for "no value yet" throughout the complex
    // page; codeListChoice tests for it as well.
    list->AddCondition(firstFieldCaption(), FilterOperatorCaption(0), QStringLiteral(" "), QString());
}

// Blocks until the menu closes and returns null when it was dismissed. Events run in the meantime,
// so callers check with holdsLine that their line still exists before they touch it.
QAction* TEditFilterForm::popup(QMenu& menu, QWidget* control)
{
    return popupMenu ? popupMenu(menu, control) : nullptr;
}

void TEditFilterForm::scrollToLine(const TVisualFilterLine* line)
{
    if (line)
        DesignScrollBox->ensureVisible(line->Posit.x(), line->Posit.y());
}

// Places the whole tree from the top, each line under the one before and each nested list one
// indent further right. With the outermost list at (6, 6), its first line is at x = 6 + 36 = 42
// and y = 6 + 20 + 8 = 34, and the line after a plain condition at y = 34 + 20 + 4 = 58. It
// returns at once when there is no tree.
void TEditFilterForm::relayout()
{
    if (!GlobalComplexFilterList)
        return;
    int y = kTopY;
    int width = 0;
    // y is shared by all levels of the recursion, so a line after a nested list continues below
    // the last line of that list, while x belongs to each level.
    std::function<void(TSQLConditionList*, int)> place = [&](TSQLConditionList* list, int x) {
        for (const auto& line : list->Lines) {
            line->Posit = QPoint(x, y);
            line->ReDraw();
            y += line->FHeight + line->FVertSpaceAfter;
            if (line->GetVisualFilterLineType() == vflList)
                place(static_cast<TSQLList*>(line.get())->ConditionList.get(), x + kIndent);
        }
    };
    place(GlobalComplexFilterList.get(), kTopX);
    for (QWidget* w : DesignArea->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        width = qMax(width, w->geometry().right());
    // The area is at least as wide as the viewport and otherwise grows with the rightmost control,
    // which gives the scroll box its range.
    DesignArea->resize(qMax(width + kTopX, DesignScrollBox->viewport()->width()), y + kTopY);
}

// Searches the tree for the pointer by comparing addresses, without reading through it. It can
// therefore be asked about a line that may have been deleted while a menu or a dialog was open.
bool TEditFilterForm::holdsLine(const TVisualFilterLine* line) const
{
    std::function<bool(const TSQLConditionList*)> in = [&](const TSQLConditionList* list) {
        for (const auto& l : list->Lines) {
            if (l.get() == line)
                return true;
            if (l->GetVisualFilterLineType() == vflList
                && in(static_cast<const TSQLList*>(l.get())->ConditionList.get()))
                return true;
        }
        return false;
    };
    return GlobalComplexFilterList && in(GlobalComplexFilterList.get());
}

// Offers the actions for one list and carries out the one chosen. The outermost list can be
// emptied but not removed, and a nested list can be removed but not emptied. Adding is disabled
// when there are no fields to filter on.
void TEditFilterForm::listButtonClick(TSQLList* list)
{
    const bool top = list->ownerList() == GlobalComplexFilterList.get();
    const bool fields = !FieldStrings.isEmpty();
    PopMenu->clear();
    QAction* addCondition = PopMenu->addAction(_(QStringLiteral("nová podmínka")));
    addCondition->setEnabled(fields);
    QAction* addOwn = nullptr;
    if (mayDefineOwnConditions()) {
        addOwn = PopMenu->addAction(_(QStringLiteral("nová podmínka SQL výrazem")));
        addOwn->setEnabled(fields);
    }
    QAction* addList = PopMenu->addAction(_(QStringLiteral("nový seznam podmínek")));
    addList->setEnabled(fields);
    QAction* removeAll = nullptr;
    QAction* removeThis = nullptr;
    if (top && list->ConditionList->count() > 0)
        removeAll = PopMenu->addAction(_(QStringLiteral("odstranit vše")));
    if (!top)
        removeThis = PopMenu->addAction(_(QStringLiteral("odstranit seznam")));
    QAction* chosen = popup(*PopMenu, list->VisualButton);
    // The null test must come before the comparisons below. Entries that were not offered are null
    // pointers, so a dismissed menu would otherwise match the first of them.
    if (!chosen || !chosen->isEnabled() || !holdsLine(list))
        return;
    scrollToLine(list);
    if (chosen == addCondition) {
        addPlainCondition(list->ConditionList.get());
    } else if (chosen == addOwn) {
        const TField* f = fieldOfCaption(firstFieldCaption());
        // A new SQL condition starts with the name of the first field and an equals sign, a
        // beginning for the user to complete.
        list->ConditionList->AddOwnCondition((f ? f->FieldName() : firstFieldCaption()) + QLatin1Char('='));
    } else if (chosen == addList) {
        // A new list gets a condition at once, as an empty nested list would have nothing to
        // restrict.
        addPlainCondition(list->ConditionList->AddList(QStringLiteral("AND")));
    } else if (chosen == removeAll) {
        if (QuestMsg(_(QStringLiteral("Odstranit všechny podmínky ?")), true)) {
            // The lines inside go at once, since the button being clicked belongs to the heading,
            // which stays.
            list->ConditionList->DeleteAllDown();
            relayout();
        }
    } else if (chosen == removeThis) {
        // The list's own button is still handling its click.
        QMetaObject::invokeMethod(this, [this, list] { removeList(list); }, Qt::QueuedConnection);
    }
}

void TEditFilterForm::conditionButtonClick(TVisualFilterLine* line)
{
    PopMenu->clear();
    QAction* remove = PopMenu->addAction(_(QStringLiteral("odstranit podmínku")));
    if (popup(*PopMenu, line->VisualButton) != remove)
        return;
    // The line goes after its button's click has been handled.
    QMetaObject::invokeMethod(
        this, [this, line] { removeLine(line); }, Qt::QueuedConnection);
}

void TEditFilterForm::removeLine(TVisualFilterLine* line)
{
    // The call was queued, and the tree may have changed before it ran, so the line is looked up
    // again.
    if (!holdsLine(line))
        return;
    scrollToLine(line);
    // The owner list is fetched while the line still exists, because the clean-up works on the
    // list after the line is gone.
    TSQLConditionList* list = line->ownerList();
    list->removeLine(line);
    cleanUpAfterRemoval(list);
    relayout();
}

void TEditFilterForm::removeList(TSQLList* list)
{
    if (!holdsLine(list) || list->ownerList() == GlobalComplexFilterList.get())
        return;
    TSQLConditionList* holder = list->ownerList();
    holder->removeLine(list);
    cleanUpAfterRemoval(holder);
    relayout();
}

// Removes the nested lists that a removal has left without a condition. It climbs from the emptied
// list as long as the list above is empty too, then removes the highest one, which takes the
// branch below it along. If the outermost list holds A, A holds B and B loses its only condition,
// A is removed. The outermost list stays. The list passed in may be freed here and must not be
// used afterwards.
void TEditFilterForm::cleanUpAfterRemoval(TSQLConditionList* list)
{
    // True for the contents of a list other than the outermost one, so it is the condition that
    // stops the climb.
    auto nested = [this](const TSQLConditionList* l) {
        const TSQLList* parent = l->GetParentStartPointer();
        return parent && parent->ownerList() != GlobalComplexFilterList.get();
    };
    if (!list->IsEmpty() || !nested(list))
        return;
    TSQLList* L = list->GetParentStartPointer();
    while (L->ownerList()->IsEmpty() && nested(L->ownerList()))
        L = L->ownerList()->GetParentStartPointer();
    L->ownerList()->removeLine(L);
}

void TEditFilterForm::spojkaClick(TSQLList* list)
{
    PopMenu->clear();
    QList<QAction*> items;
    for (int i = 0; i < FilterConjunctionCount; ++i)
        items << PopMenu->addAction(FilterConjunctionCaption(i));
    QAction* chosen = popup(*PopMenu, list->VisualSpojka);
    if (!chosen || !holdsLine(list))
        return;
    // The label is the stored state, so setting its text is the whole change. The redraw makes
    // room for a caption of another width.
    list->VisualSpojka->setText(chosen->text());
    list->ReDraw();
}

void TEditFilterForm::fieldClick(TSQLLine* line)
{
    PopMenu->clear();
    for (const QString& caption : FieldStrings)
        PopMenu->addAction(caption);
    QAction* chosen = popup(*PopMenu, line->VisualField);
    if (!chosen || !holdsLine(line))
        return;
    line->setField(chosen->text());
    // The value stays shown exactly when the operator takes one.
    line->setOperator(line->VisualOperator->text());
    line->ReDraw();
}

// Offers the operators that suit the field's type. A field that counts as boolean by the structure
// is treated as ftBoolean whatever its data type, and a caption without a field is looked up as
// ftUnknown.
void TEditFilterForm::operatorClick(TSQLLine* line)
{
    const TField* field = fieldOfCaption(line->VisualField->text());
    const TFieldType type = !field ? ftUnknown : fieldIsBoolean(field) ? ftBoolean : field->DataType();
    PopMenu->clear();
    for (int op : FilterOperatorsOffered(type))
        PopMenu->addAction(FilterOperatorCaption(op));
    QAction* chosen = popup(*PopMenu, line->VisualOperator);
    if (!chosen || !holdsLine(line))
        return;
    const bool wasHidden = line->VisualOperand->isHidden();
    line->setOperator(chosen->text());
    if (wasHidden && !line->VisualOperand->isHidden())
        line->setOperands(QStringLiteral(" "), QString());
    line->ReDraw();
}

// Finds a lookup field whose key is the given field, so that the operand can be picked from a code
// list. The key text is compared as a whole and without regard to case, so a lookup over several
// key fields does not match.
TField* TEditFilterForm::lookupFieldFor(const TField* field) const
{
    if (!DataSet || !field)
        return nullptr;
    for (TField* f : DataSet->Fields())
        if (f->Lookup() && f->LookupDataSet && f->KeyFields.compare(field->FieldName(), Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

void TEditFilterForm::operandClick(TSQLLine* line)
{
    TField* field = fieldOfCaption(line->VisualField->text());
    TField* lookup = lookupFieldFor(field);
    // The code list is offered just for the kinds of data set that codeListChoice can copy. For
    // the others the value is typed in directly.
    const bool copyable = lookup
        && (dynamic_cast<TADOQuery*>(lookup->LookupDataSet) || dynamic_cast<TADOTable*>(lookup->LookupDataSet)
            || dynamic_cast<TADODataSet*>(lookup->LookupDataSet));
    if (copyable) {
        PopMenu->clear();
        QAction* codeList = PopMenu->addAction(_(QStringLiteral("Najít v číselníku...")));
        QAction* direct = PopMenu->addAction(_(QStringLiteral("Přímo zadat hodnotu")));
        QAction* chosen = popup(*PopMenu, line->VisualOperand);
        if (!holdsLine(line))
            return;
        if (chosen == codeList)
            codeListChoice(line, lookup);
        else if (chosen == direct)
            directValueEntry(line);
        return;
    }
    directValueEntry(line);
}

// Asks for a value in a way that fits the field's type: a menu for booleans, a masked edit for
// texts and times with dates, a checked edit for numbers and a picker for a date or a time. A
// typed value has no readable text beside it, so the right operand is cleared.
void TEditFilterForm::directValueEntry(TSQLLine* line)
{
    TField* field = fieldOfCaption(line->VisualField->text());
    if (!field)
        return;
    if (fieldIsBoolean(field)) {
        PopMenu->clear();
        QAction* yes = PopMenu->addAction(QStringLiteral("True /ANO/"));
        QAction* no = PopMenu->addAction(QStringLiteral("False /NE/"));
        QAction* chosen = popup(*PopMenu, line->VisualOperand);
        if (!holdsLine(line))
            return;
        if (chosen == yes)
            line->setOperands(QStringLiteral("True"), QStringLiteral("ANO"));
        else if (chosen == no)
            line->setOperands(QStringLiteral("False"), QStringLiteral("NE"));
        return;
    }
    const TFieldType type = field->DataType();
    const QString start = line->VisualOperand->text();
    QDialog window(this, Qt::Popup | Qt::FramelessWindowHint);
    window.setObjectName(QStringLiteral("ValueEntry"));
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(2, 2, 2, 2);
    std::function<QString()> value;
    const TFormatSettings& fs = FormatSettings();
    if (isStringType(type) || type == ftDateTime || type == ftTimeStamp) {
        auto* e = new TDBEdit(&window);
        e->setEditMask(field->EditMask);
        e->setText(start);
        layout->addWidget(e);
        value = [e] { return e->text(); };
    } else if (IsIntegerType(type) || type == ftFloat) {
        auto* e = new QLineEdit(&window);
        // The pattern allows an optional minus, digits and, for ftFloat, one decimal separator.
        // With a comma as the separator "-12,5" is accepted, while an integer field takes no more
        // than "-12".
        const QString decimal
            = type == ftFloat ? QStringLiteral("(\\") + fs.DecimalSeparator + QStringLiteral("\\d*)?") : QString();
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d*") + decimal), e));
        e->setText(start);
        layout->addWidget(e);
        value = [e] { return e->text(); };
    } else if (type == ftDate) {
        auto* e = new TDateTimePicker(&window);
        TDateTime d = 0;
        // When the present text is not a date, as with the blank of a new condition, the picker
        // keeps its own starting value.
        if (TryStrToDate(start.trimmed(), d))
            e->setDate(DateOf(d));
        layout->addWidget(e);
        value = [e] { return DateToStr(EncodeDateTime(e->date())); };
    } else if (type == ftTime) {
        auto* e = new TDateTimePicker(&window, dtkTime);
        TDateTime t = 0;
        if (TryStrToTime(start.trimmed(), t))
            e->setTime(TimeOf(t));
        layout->addWidget(e);
        value = [e] { return TimeToStr(EncodeDateTime(DateTimeBaseDate(), e->time())); };
    } else {
        // For the remaining types there is no editor, and the value is left as it is.
        line->setOperands(line->LeftOperand, QString());
        return;
    }
    auto* ok = new QPushButton(QStringLiteral("OK"), &window);
    ok->setObjectName(QStringLiteral("OK"));
    auto* cancel = new QPushButton(_(QStringLiteral("Storno")), &window);
    cancel->setObjectName(QStringLiteral("Cancel"));
    layout->addWidget(ok);
    layout->addWidget(cancel);
    connect(ok, &QPushButton::clicked, &window, [&window] { window.done(mrOk); });
    connect(cancel, &QPushButton::clicked, &window, [&window] { window.done(mrCancel); });
    window.move(line->VisualOperand->mapToGlobal(QPoint(0, line->VisualOperand->height())));
    const int result = DialogService().execDialog(&window, mrCancel, QStringLiteral("ValueEntry"));
    if (!holdsLine(line))
        return;
    // value reads from a widget that belongs to window, so it has to be called before window goes
    // out of scope.
    const QString left = result == mrOk ? value() : line->LeftOperand;
    line->setOperands(left, QString());
}

// Lets the user pick the value from the rows of a lookup field's data set. The key of the chosen
// row becomes the left operand and its readable text the right one, so a row with key 12 and text
// Praha shows as "12 /Praha/".
void TEditFilterForm::codeListChoice(TSQLLine* line, TField* lookup)
{
    TCustomADODataSet* source = lookup->LookupDataSet;
    // The rows are read from a copy of its own. Walking through the original would move the record
    // position of a data set that the lookup field is using.
    std::unique_ptr<TCustomADODataSet> copy;
    if (auto* q = dynamic_cast<TADOQuery*>(source)) {
        auto c = std::make_unique<TADOQuery>();
        c->SQL().setText(q->SQL().Text());
        copy = std::move(c);
    } else if (auto* t = dynamic_cast<TADOTable*>(source)) {
        auto c = std::make_unique<TADOTable>();
        c->setTableName(t->TableName());
        copy = std::move(c);
    } else if (auto* d = dynamic_cast<TADODataSet*>(source)) {
        auto c = std::make_unique<TADODataSet>();
        c->CommandType = d->CommandType;
        c->setCommandText(d->CommandText());
        copy = std::move(c);
    } else {
        directValueEntry(line);
        return;
    }
    copy->setConnection(source->Connection());
    try {
        copy->Open();
    } catch (const Exception& e) {
        ShowExceptionMessage(e);
        return;
    }
    const QString keyName = lookup->LookupKeyFields;
    const QString resultName = lookup->LookupResultField;
    QDialog window(this, Qt::Popup | Qt::FramelessWindowHint);
    window.setObjectName(QStringLiteral("CodeListChoice"));
    auto* layout = new QHBoxLayout(&window);
    auto* combo = new QComboBox(&window);
    combo->setObjectName(QStringLiteral("CodeList"));
    combo->setMaxVisibleItems(20);
    int width = 10;
    try {
        // The two references stay bound to the fields while the loop moves through the records, so
        // AsString gives the value of the current row each time.
        const TField& key = copy->FieldByName(keyName);
        const TField& shown = copy->FieldByName(resultName);
        const QFontMetrics fm(combo->font());
        // The width is estimated from the fields' display widths, with at least 10 characters for
        // the text and 5 for the key. At 7 pixels a digit that is 10 + 7 * 15 = 115.
        width += fm.horizontalAdvance(QLatin1Char('0')) * (qMax(shown.DisplayWidth, 10) + qMax(key.DisplayWidth, 5));
        for (copy->First(); !copy->Eof(); copy->Next())
            combo->addItem(shown.AsString().trimmed() + QStringLiteral("  ") + key.AsString().trimmed(),
                QStringList { key.AsString().trimmed(), shown.AsString().trimmed() });
    } catch (const Exception& e) {
        ShowExceptionMessage(e);
        return;
    }
    if (QScreen* screen = QApplication::primaryScreen()) {
        const int right = screen->availableGeometry().right();
        const int left = line->VisualOperand->mapToGlobal(QPoint(0, 0)).x();
        // The list is cut at the right edge of the screen but keeps at least 40 pixels, also when
        // the operand lies beyond that edge.
        width = qMin(width, qMax(40, right - left));
    }
    combo->setMinimumWidth(width);
    const QString current = line->LeftOperand;
    // The row whose key equals the present value is preselected. Without a match the first row is,
    // and an empty code list has no selection, which the test after the dialog turns into no
    // change.
    int index = 0;
    if (current != QLatin1String(" "))
        for (int i = 0; i < combo->count(); ++i)
            if (combo->itemData(i).toStringList().value(0) == current.trimmed())
                index = i;
    combo->setCurrentIndex(combo->count() ? index : -1);
    layout->addWidget(combo);
    auto* ok = new QPushButton(QStringLiteral("OK"), &window);
    auto* cancel = new QPushButton(_(QStringLiteral("Storno")), &window);
    layout->addWidget(ok);
    layout->addWidget(cancel);
    connect(ok, &QPushButton::clicked, &window, [&window] { window.done(mrOk); });
    connect(cancel, &QPushButton::clicked, &window, [&window] { window.done(mrCancel); });
    window.move(line->VisualOperand->mapToGlobal(QPoint(0, line->VisualOperand->height())));
    const int result = DialogService().execDialog(&window, mrCancel, QStringLiteral("CodeListChoice"));
    if (result != mrOk || combo->currentIndex() < 0 || !holdsLine(line))
        return;
    const QStringList chosen = combo->currentData().toStringList();
    line->setOperands(chosen.value(0), chosen.value(1));
}

void TEditFilterForm::ownConditionClick(TSQLOwnLine* line)
{
    // The right withholds the SQL text itself: a condition someone else
    // wrote is applied and can be removed, but not rewritten.
    if (!mayDefineOwnConditions())
        return;
    // The editor works on a copy of the label's text, and the line changes only after OK and when
    // it is still in the tree.
    TForm_SQLEditor editor(this, line->VisualCondition->text(), SQLFilterParametersCCF);
    if (DialogService().execDialog(&editor, mrCancel, editor.ClassName()) != mrOk || !holdsLine(line))
        return;
    const QString text = editor.GetSQLText();
    // A blank replaces an emptied text. The number of text lines may have changed, so the whole
    // tree is laid out and not just this row.
    line->setCondition(text.isEmpty() ? QStringLiteral(" ") : text);
    relayout();
}
