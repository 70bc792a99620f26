/*
 * Shows a prepared report in a window and offers printing, export, search, page setup and
 * prepared-report files from its toolbar and tools menu. The constructor creates the commands that
 * the report's button mask asks for, then applies the stored size and zoom, which the destructor
 * saves again. Page and zoom commands go to the preview widget, whose PageChanged and ZoomChanged
 * signals update the page and zoom boxes. Printing, export, saving, search and the outline read
 * the report through Shown(), while page setup and editing change m_report and prepare it again.
 * Loading a file into m_loaded switches those two off.
 */
#include "platform/report/ui/ReportPreviewForm.h"

#include "platform/os/SettingsStore.h"
#include "platform/report/ReportPreparedFile.h"
#include "platform/report/ui/ReportExportFilters.h"
#include "platform/report/ui/ReportPrinters.h"
#include "platform/report/ui/ReportUI.h"
#include "platform/ui/DialogService.h"
#include "platform/os/Translation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

// Kept untranslated and passed through _() at each use. The list entry, the shown text and the
// comparison in SetZoomText must go through the same translation to match.
const QString kPageWidth = QStringLiteral("Šířka stránky");
const QString kWholePage = QStringLiteral("Celá stránka");

// Closes the dialog with mrOk or mrCancel through done(), because the callers compare the dialog
// service's result with mrOk.
QDialogButtonBox* OkCancel(QDialog& dialog, const QString& okText)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(okText);
    buttons->button(QDialogButtonBox::Cancel)->setText(_(QStringLiteral("Storno")));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog] { dialog.done(mrOk); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, [&dialog] { dialog.done(mrCancel); });
    return buttons;
}

// The spin box limits and rounds what it is given: 120 would show as 100, and further decimals are
// reduced to one.
QDoubleSpinBox* MarginEdit(QDialog& dialog, const QString& name, double value)
{
    auto* e = new QDoubleSpinBox(&dialog);
    e->setObjectName(name);
    e->setRange(0, 100);
    e->setDecimals(1);
    e->setValue(value);
    return e;
}

} // namespace

// LoadSettings and SaveSettings both open the store by this name, so a change here makes stored
// sizes and zooms unreachable.
QString FrxEngineSettingsStore() { return QStringLiteral("Fast Reports"); }

// Commands missing from the button mask are not created, which is why later methods test m_zoom,
// m_pageEdit and m_toolsMenu before use. The report must outlive the window, as it is held by
// reference.
TfrxPreviewForm::TfrxPreviewForm(TfrxReport& report, QWidget* parent) : QDialog(parent), m_report(report)
{
    setObjectName(QStringLiteral("TfrxPreviewForm"));
    setWindowTitle(report.ReportName().isEmpty() ? _(QStringLiteral("Náhled sestavy"))
                                                 : _(QStringLiteral("Náhled sestavy - %1")).arg(report.ReportName()));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar"));
    layout->addWidget(m_toolBar);
    auto* splitter = new QSplitter(this);
    m_outline = new QTreeWidget(splitter);
    m_outline->setObjectName(QStringLiteral("OutlineTree"));
    m_outline->setHeaderHidden(true);
    // Starts hidden to agree with the outline button, which starts unchecked.
    m_outline->hide();
    m_preview = new TfrxPreviewWidget(splitter);
    m_preview->setObjectName(QStringLiteral("Preview"));
    // Gives extra width to the preview, the second pane, and not to the outline.
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    const TfrxPreviewButtons buttons = report.PreviewButtons();
    if (buttons & pbPrint)
        AddButton(pbPrint, QStringLiteral("PrintB"), _(QStringLiteral("Tisk")), [this] { PrintReport(); })
            ->setShortcut(QKeySequence::Print);
    if (buttons & pbLoad)
        AddButton(pbLoad, QStringLiteral("LoadB"), _(QStringLiteral("Načíst")), [this] { LoadFromFile(); })
            ->setShortcut(QKeySequence::Open);
    if (buttons & pbSave)
        AddButton(pbSave, QStringLiteral("SaveB"), _(QStringLiteral("Uložit")), [this] { SaveToFile(); })
            ->setShortcut(QKeySequence::Save);
    if (buttons & pbExport) {
        // The empty run function makes AddButton connect nothing; the action just carries the
        // menu.
        QAction* a = AddButton(pbExport, QStringLiteral("ExportB"), QStringLiteral("Export"), {});
        m_exportMenu = new QMenu(this);
        m_exportMenu->setObjectName(QStringLiteral("ExportMenu"));
        // The menu is filled once, so a filter registered later does not appear in this window.
        // The entries keep the filter's name and look it up again when chosen.
        for (const auto& f : FrxExportFilters()) {
            const QString name = f->Name();
            m_exportMenu->addAction(name, this, [this, name] { RunExport(name); });
        }
        a->setMenu(m_exportMenu);
        // Makes a click anywhere on the button open the menu, since the action has no command of
        // its own.
        if (auto* b = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(a)))
            b->setPopupMode(QToolButton::InstantPopup);
    }
    if (buttons & pbExportQuick)
        AddButton(pbExportQuick, QStringLiteral("QuickExportB"), _(QStringLiteral("Export do PDF")), [this] { QuickExport(); });
    if (buttons & pbZoom) {
        m_zoom = new QComboBox(this);
        m_zoom->setObjectName(QStringLiteral("ZoomCB"));
        m_zoom->setEditable(true);
        // Keeps typed values such as "130 %" from being added to the list.
        m_zoom->setInsertPolicy(QComboBox::NoInsert);
        for (int p : {25, 50, 75, 100, 150, 200})
            m_zoom->addItem(QStringLiteral("%1 %").arg(p));
        m_zoom->addItem(_(kPageWidth));
        m_zoom->addItem(_(kWholePage));
        // textActivated is raised by the user's choice and not by setEditText, so UpdateZoomText
        // does not lead back into SetZoomText.
        connect(m_zoom, &QComboBox::textActivated, this, &TfrxPreviewForm::SetZoomText);
        // Widgets do not pass through AddButton, so their toolbar actions get the same
        // "previewButton" property here.
        m_toolBar->addWidget(m_zoom)->setProperty("previewButton", FrxPreviewButtonName(pbZoom));
    }
    if (buttons & pbFind) {
        AddButton(pbFind, QStringLiteral("FindB"), _(QStringLiteral("Hledat")), [this] { Find(); })
            ->setShortcut(QKeySequence::Find);
        AddButton(pbFind, QStringLiteral("FindNextB"), _(QStringLiteral("Hledat další")), [this] { FindNext(); })
            ->setShortcut(QKeySequence::FindNext);
    }
    if (buttons & pbOutline) {
        QAction* a = AddButton(pbOutline, QStringLiteral("OutlineB"), _(QStringLiteral("Osnova")), {});
        a->setCheckable(true);
        connect(a, &QAction::toggled, m_outline, &QWidget::setVisible);
    }
    // Collected so that UpdateReprepareCommands can switch them off while a loaded file is shown;
    // the matching tools menu entries join the same list.
    if (buttons & pbPageSetup)
        m_reprepareCommands << AddButton(pbPageSetup, QStringLiteral("PageSetupB"), _(QStringLiteral("Vzhled stránky")),
                                         [this] { PageSetup(); });
    if (buttons & pbTools) {
        QAction* a = AddButton(pbTools, QStringLiteral("ToolsB"), _(QStringLiteral("Nástroje")), {});
        m_toolsMenu = new QMenu(this);
        m_toolsMenu->setObjectName(QStringLiteral("ToolsMenu"));
        a->setMenu(m_toolsMenu);
        if (auto* b = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(a)))
            b->setPopupMode(QToolButton::InstantPopup);
    }
    // Three conditions must hold: the button is asked for, the report allows editing, and an
    // editor is present.
    if ((buttons & pbEdit) && report.PreviewAllowEdit() && FrxHasReportEditor())
        m_reprepareCommands << AddButton(pbEdit, QStringLiteral("EditB"), _(QStringLiteral("Upravit")),
                                         [this] { EditReport(); });
    if (buttons & pbNavigator) {
        AddButton(pbNavigator, QStringLiteral("FirstB"), _(QStringLiteral("První")), [this] { m_preview->FirstPage(); });
        AddButton(pbNavigator, QStringLiteral("PriorB"), _(QStringLiteral("Předchozí")), [this] { m_preview->PriorPage(); });
        m_pageEdit = new QSpinBox(this);
        m_pageEdit->setObjectName(QStringLiteral("PageE"));
        // The box counts from 1 and the preview from 0, so 5 in the box opens page index 4.
        connect(m_pageEdit, &QSpinBox::valueChanged, this, [this](int v) { m_preview->SetPageIndex(v - 1); });
        m_toolBar->addWidget(m_pageEdit)->setProperty("previewButton", FrxPreviewButtonName(pbNavigator));
        m_pageCount = new QLabel(this);
        m_pageCount->setObjectName(QStringLiteral("PageCountL"));
        m_toolBar->addWidget(m_pageCount)->setProperty("previewButton", FrxPreviewButtonName(pbNavigator));
        AddButton(pbNavigator, QStringLiteral("NextB"), _(QStringLiteral("Další")), [this] { m_preview->NextPage(); });
        AddButton(pbNavigator, QStringLiteral("LastB"), _(QStringLiteral("Poslední")), [this] { m_preview->LastPage(); });
    }
    QAction* close = m_toolBar->addAction(_(QStringLiteral("Zavřít")));
    close->setObjectName(QStringLiteral("CloseB"));
    connect(close, &QAction::triggered, this, [this] { done(mrOk); });

    connect(m_preview, &TfrxPreviewWidget::PageChanged, this, &TfrxPreviewForm::UpdateNavigator);
    connect(m_preview, &TfrxPreviewWidget::ZoomChanged, this, &TfrxPreviewForm::UpdateZoomText);
    // Both signals are connected so that an entry also works when activated from the keyboard.
    connect(m_outline, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { OutlineClicked(item); });
    connect(m_outline, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { OutlineClicked(item); });
    // Comes after the connections, so signals from here on already reach the boxes. The outline
    // needs the report in place, and the last two calls show the page and zoom left by SetReport
    // and LoadSettings.
    m_preview->SetReport(&report);
    FillToolsMenu();
    LoadSettings();
    FillOutline();
    UpdateNavigator();
    UpdateZoomText();
}

// Child widgets are deleted later, in the base class destructor, so the preview can still be asked
// for its zoom here.
TfrxPreviewForm::~TfrxPreviewForm() { SaveSettings(); }

// Adds a toolbar action and marks it with the name of the mask button it belongs to. Several
// actions can share one mask button, as the navigator's do. An empty run leaves the action
// unconnected, for callers that attach a menu or a toggle.
QAction* TfrxPreviewForm::AddButton(unsigned button, const QString& name, const QString& text,
                                    std::function<void()> run)
{
    QAction* a = m_toolBar->addAction(text);
    a->setObjectName(name);
    a->setProperty("previewButton", FrxPreviewButtonName(TfrxPreviewButton(button)));
    if (run)
        connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
    return a;
}

// The mode numbers 1 and 2 must agree with SaveSettings; any other value means a fixed zoom. A
// stored zoom goes before the report's PreviewZoom, which serves only as the default when nothing
// is stored.
void TfrxPreviewForm::LoadSettings()
{
    auto store = OpenSettingsStore(FrxEngineSettingsStore());
    store->beginGroup(QStringLiteral("Preview"));
    const int width = store->value(QStringLiteral("Width"), 860).toInt();
    const int height = store->value(QStringLiteral("Height"), 900).toInt();
    // Keeps a very small or negative stored size from making the window unusable.
    resize(std::max(width, 200), std::max(height, 200));
    switch (store->value(QStringLiteral("ZoomMode"), 0).toInt()) {
    case 1:
        m_preview->SetZoomMode(TfrxPreviewWidget::ZoomMode::PageWidth);
        break;
    case 2:
        m_preview->SetZoomMode(TfrxPreviewWidget::ZoomMode::WholePage);
        break;
    default:
        m_preview->SetZoom(store->value(QStringLiteral("Zoom"), m_report.PreviewZoom()).toDouble());
        break;
    }
}

// Zoom is written in every mode, but LoadSettings reads it only for mode 0.
void TfrxPreviewForm::SaveSettings()
{
    auto store = OpenSettingsStore(FrxEngineSettingsStore());
    store->beginGroup(QStringLiteral("Preview"));
    int mode = 0;
    if (m_preview->Mode() == TfrxPreviewWidget::ZoomMode::PageWidth)
        mode = 1;
    else if (m_preview->Mode() == TfrxPreviewWidget::ZoomMode::WholePage)
        mode = 2;
    store->setValue(QStringLiteral("ZoomMode"), mode);
    store->setValue(QStringLiteral("Zoom"), m_preview->Zoom());
    store->setValue(QStringLiteral("Width"), width());
    store->setValue(QStringLiteral("Height"), height());
}

// Accepts the two fitted modes by their translated names, or a percentage with or without the
// sign. "75,5 %" loses the sign, becomes "75.5" and sets a zoom of 0.755. Text that is no number,
// zero or a negative value changes nothing and the box returns to the current zoom.
void TfrxPreviewForm::SetZoomText(const QString& text)
{
    const QString t = text.trimmed();
    if (t == _(kPageWidth)) {
        m_preview->SetZoomMode(TfrxPreviewWidget::ZoomMode::PageWidth);
        return;
    }
    if (t == _(kWholePage)) {
        m_preview->SetZoomMode(TfrxPreviewWidget::ZoomMode::WholePage);
        return;
    }
    QString number = t;
    number.remove(QLatin1Char('%'));
    bool ok = false;
    const double percent = number.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (ok && percent > 0)
        m_preview->SetZoom(percent / 100);
    else
        UpdateZoomText();
}

// A fitted mode shows its name instead of the number. Percentages are rounded for display only: a
// zoom of 0.333 shows as "33 %".
void TfrxPreviewForm::UpdateZoomText()
{
    if (!m_zoom)
        return;
    QString text = QStringLiteral("%1 %").arg(qRound(m_preview->Zoom() * 100));
    if (m_preview->Mode() == TfrxPreviewWidget::ZoomMode::PageWidth)
        text = _(kPageWidth);
    else if (m_preview->Mode() == TfrxPreviewWidget::ZoomMode::WholePage)
        text = _(kWholePage);
    // Changing the text from code must not look like input to the box's listeners.
    const QSignalBlocker block(m_zoom);
    m_zoom->setEditText(text);
}

// Does nothing without navigator buttons; m_pageEdit and m_pageCount are created together, so one
// test covers both.
void TfrxPreviewForm::UpdateNavigator()
{
    if (!m_pageEdit)
        return;
    // setRange may clamp the old value and would then raise valueChanged, which turns the page.
    // Going from page 10 to a report of 3 pages would otherwise call SetPageIndex(2) in the middle
    // of the update.
    const QSignalBlocker block(m_pageEdit);
    // An empty report still gets the range 1 to 1, since a spin box needs a valid one.
    m_pageEdit->setRange(1, std::max(1, m_preview->PageCount()));
    m_pageEdit->setValue(m_preview->PageIndex() + 1);
    m_pageCount->setText(_(QStringLiteral("z %1")).arg(m_preview->PageCount()));
}

void TfrxPreviewForm::FillOutline()
{
    m_outline->clear();
    // Each entry goes under the latest one of a lower level.
    std::vector<std::pair<int, QTreeWidgetItem*>> open;
    for (const TfrxOutlineItem& o : Shown().Outline()) {
        // Closes entries of the same or a deeper level, so the last one left is the parent. With
        // levels 0, 1, 1, 2, 0 the second 1 goes under the first 0, the 2 under that 1, and the
        // final 0 becomes a new top entry.
        while (!open.empty() && open.back().first >= o.Level)
            open.pop_back();
        QTreeWidgetItem* item =
            open.empty() ? new QTreeWidgetItem(m_outline) : new QTreeWidgetItem(open.back().second);
        item->setText(0, o.Text);
        // Page index and vertical position travel with the item in two user roles; OutlineClicked
        // reads them under the same numbers.
        item->setData(0, Qt::UserRole, o.PageIndex);
        item->setData(0, Qt::UserRole + 1, o.Top);
        open.emplace_back(o.Level, item);
    }
    m_outline->expandAll();
}

void TfrxPreviewForm::OutlineClicked(QTreeWidgetItem* item)
{
    if (item)
        m_preview->ShowPlace(item->data(0, Qt::UserRole).toInt(), item->data(0, Qt::UserRole + 1).toDouble());
}

// Runs the report again after a change to its design and rebuilds what depends on its pages.
// PageSetup and EditReport call it only while no loaded file is shown.
void TfrxPreviewForm::Reprepare()
{
    m_report.PrepareReport();
    // The old hit points into pages that have been replaced. With -1, FindNext starts again from
    // the page on view.
    m_hitPage = m_hitObject = m_hitLine = -1;
    m_preview->Refresh();
    FillOutline();
    UpdateNavigator();
}

// Errors end in a message box, because an exception must not leave a Qt slot. The page number
// passed on counts from 1.
void TfrxPreviewForm::PrintReport()
{
    try {
        FrxPrintReport(Shown(), Shown().PrintOptions, m_preview->PageIndex() + 1);
    } catch (const Exception& e) {
        FrxShowErrorBox(this, _(QStringLiteral("Tisk")), e.Message());
    }
}

// A name that no longer finds a filter is ignored.
void TfrxPreviewForm::RunExport(const QString& filterName)
{
    const auto filter = FrxFindExportFilter(filterName);
    if (!filter)
        return;
    // The filter object is shared through the registry, so another preview may have set its own
    // page; it is set anew just before the run.
    if (auto* pdf = dynamic_cast<TfrxPDFExport*>(filter.get()))
        pdf->CurrentPage = m_preview->PageIndex() + 1;
    try {
        FrxRunExport(*filter, Shown());
    } catch (const Exception& e) {
        FrxShowErrorBox(this, QStringLiteral("Export"), e.Message());
    }
}

// Writes a PDF after asking for nothing but the file. It uses fresh options with just the title
// set, so choices held by the registered PDF filter have no effect here.
void TfrxPreviewForm::QuickExport()
{
    TFileRequest request;
    request.kind = TFileDialogKind::Save;
    request.caption = _(QStringLiteral("Export do PDF"));
    request.filter = _(QStringLiteral("Dokument PDF (*.pdf)"));
    request.defaultExtension = QStringLiteral("pdf");
    const QString base = Shown().ReportName().isEmpty() ? QStringLiteral("sestava") : Shown().ReportName();
    request.fileName = base + QStringLiteral(".pdf");
    request.owner = this;
    const QString file = DialogService().chooseFile(request);
    if (file.isEmpty())
        return;
    try {
        TfrxPDFExportOptions options;
        options.Title = Shown().ReportName();
        FrxExportToPDFFile(Shown(), file, options);
    } catch (const Exception& e) {
        FrxShowErrorBox(this, _(QStringLiteral("Export do PDF")), e.Message());
    }
}

// Offers the last text and case setting again; they are replaced only after OK. An accepted search
// drops the old position, even when the text is empty.
void TfrxPreviewForm::Find()
{
    QDialog dialog(this);
    dialog.setWindowTitle(_(QStringLiteral("Hledat")));
    auto* form = new QFormLayout(&dialog);
    auto* edit = new QLineEdit(m_findText, &dialog);
    edit->setObjectName(QStringLiteral("FindEdit"));
    form->addRow(_(QStringLiteral("Hledaný text:")), edit);
    auto* matchCase = new QCheckBox(_(QStringLiteral("Rozlišovat velká a malá písmena")), &dialog);
    matchCase->setObjectName(QStringLiteral("CaseCB"));
    matchCase->setChecked(m_findCase);
    form->addRow(QString(), matchCase);
    form->addRow(OkCancel(dialog, _(QStringLiteral("Hledat"))));
    if (DialogService().execDialog(&dialog, mrCancel, _(QStringLiteral("Hledat"))) != mrOk)
        return;
    m_findText = edit->text();
    m_findCase = matchCase->isChecked();
    m_hitPage = m_hitObject = m_hitLine = -1;
    if (m_findText.isEmpty())
        return;
    // From the shown page to the end, then from the first page.
    if (!FindFrom(m_preview->PageIndex(), 0, 0) && !FindFrom(0, 0, 0))
        NotFound();
}

// Continues one line after the last hit, in the same object. Unlike Find, it does not go on from
// the first page when it reaches the end. Without a text to look for it opens the search dialog.
void TfrxPreviewForm::FindNext()
{
    if (m_findText.isEmpty()) {
        Find();
        return;
    }
    const bool found = m_hitPage < 0 ? FindFrom(m_preview->PageIndex(), 0, 0)
                                     : FindFrom(m_hitPage, m_hitObject, m_hitLine + 1);
    if (!found)
        NotFound();
}

void TfrxPreviewForm::NotFound()
{
    TMessageRequest r;
    r.caption = _(QStringLiteral("Hledat"));
    r.text = _(QStringLiteral("Hledaný text \"%1\" nebyl nalezen.")).arg(m_findText);
    r.type = TMsgDlgType::mtInformation;
    r.owner = this;
    DialogService().messageBox(r);
}

// Searches forward from the given place and stops at the first hit, which it stores and
// highlights. A failed search leaves the stored position alone. At most one hit is taken per line,
// as the next search starts on the following line. m_findText must not be empty, because an empty
// string is found in any line.
bool TfrxPreviewForm::FindFrom(int page, int object, int line)
{
    const auto& pages = Shown().PreparedPages();
    const Qt::CaseSensitivity cs = m_findCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (int p = std::max(0, page); p < int(pages.size()); ++p) {
        const auto& objects = pages[size_t(p)].Objects;
        for (int i = p == page ? object : 0; i < int(objects.size()); ++i) {
            const TfrxPreparedObject& o = objects[size_t(i)];
            if (o.ObjectKind != TfrxPreparedObject::Kind::Memo)
                continue;
            // A start line past the end simply skips the loop, so FindNext can pass the last hit's
            // line plus one without checking.
            for (int l = p == page && i == object ? line : 0; l < o.Lines.size(); ++l) {
                const TfrxTextLine& tl = o.Lines[l];
                const qsizetype at = tl.Text.indexOf(m_findText, 0, cs);
                if (at < 0)
                    continue;
                // The hit's share of the line's width.
                const double chars = double(std::max<qsizetype>(1, tl.Text.size()));
                // LinePositions runs parallel to Lines and is relative to the object's corner.
                const QPointF base = o.Rect.topLeft() + o.LinePositions[l];
                const QRectF hit(base.x() + tl.Width * double(at) / chars, base.y() - (o.LineHeight - o.Descent),
                                 tl.Width * double(m_findText.size()) / chars, o.LineHeight);
                m_hitPage = p;
                m_hitObject = i;
                m_hitLine = l;
                m_preview->SetHighlight(p, hit);
                return true;
            }
        }
    }
    return false;
}

// Shows the first page's settings and, after OK, gives them to all pages of the report, including
// those that had different ones. It returns at once for a loaded file or a report without pages.
void TfrxPreviewForm::PageSetup()
{
    if (m_loaded)
        return;
    const QList<TfrxReportPage*> pages = m_report.Pages();
    if (pages.isEmpty())
        return;
    const TfrxReportPage* first = pages.first();
    QDialog dialog(this);
    dialog.setWindowTitle(_(QStringLiteral("Vzhled stránky")));
    auto* form = new QFormLayout(&dialog);
    auto* paper = new QComboBox(&dialog);
    paper->setObjectName(QStringLiteral("PaperCB"));
    // The item data is the number compared with PaperSize() and handed to SetPaperSize, so the
    // texts can change freely.
    paper->addItem(QStringLiteral("A3"), 8);
    paper->addItem(QStringLiteral("A4"), 9);
    paper->addItem(QStringLiteral("A5"), 11);
    const int current = paper->findData(first->PaperSize());
    if (current < 0)
        paper->addItem(_(QStringLiteral("Vlastní")), 0); // left as it is
    // For a size not in the list, the entry just added is the last one and is selected.
    paper->setCurrentIndex(current < 0 ? paper->count() - 1 : current);
    form->addRow(_(QStringLiteral("Papír:")), paper);
    auto* portrait = new QRadioButton(_(QStringLiteral("Na výšku")), &dialog);
    portrait->setObjectName(QStringLiteral("PortraitRB"));
    auto* landscape = new QRadioButton(_(QStringLiteral("Na šířku")), &dialog);
    landscape->setObjectName(QStringLiteral("LandscapeRB"));
    (first->Landscape() ? landscape : portrait)->setChecked(true);
    form->addRow(_(QStringLiteral("Orientace:")), portrait);
    form->addRow(QString(), landscape);
    auto* left = MarginEdit(dialog, QStringLiteral("LeftMarginE"), first->LeftMargin());
    auto* top = MarginEdit(dialog, QStringLiteral("TopMarginE"), first->TopMargin());
    auto* right = MarginEdit(dialog, QStringLiteral("RightMarginE"), first->RightMargin());
    auto* bottom = MarginEdit(dialog, QStringLiteral("BottomMarginE"), first->BottomMargin());
    form->addRow(_(QStringLiteral("Levý okraj (mm):")), left);
    form->addRow(_(QStringLiteral("Horní okraj (mm):")), top);
    form->addRow(_(QStringLiteral("Pravý okraj (mm):")), right);
    form->addRow(_(QStringLiteral("Dolní okraj (mm):")), bottom);
    form->addRow(OkCancel(dialog, QStringLiteral("OK")));
    // Cancel returns before any page is touched, so the prepared pages stay valid.
    if (DialogService().execDialog(&dialog, mrCancel, _(QStringLiteral("Vzhled stránky"))) != mrOk)
        return;
    for (TfrxReportPage* p : pages) {
        p->SetLandscape(landscape->isChecked());
        p->SetPaperSize(paper->currentData().toInt());
        p->SetMargins(left->value(), top->value(), right->value(), bottom->value());
    }
    Reprepare();
}

// Prepares the report again only when the editor reports a change by returning true.
void TfrxPreviewForm::EditReport()
{
    if (m_loaded)
        return;
    if (FrxEditReport(m_report, this))
        Reprepare();
}

// ---------------------------------------------------------------- prepared-report files

void TfrxPreviewForm::SaveToFile()
{
    const QString caption = _(QStringLiteral("Uložit připravenou sestavu"));
    TFileRequest request;
    request.kind = TFileDialogKind::Save;
    request.caption = caption;
    request.filter = _(FrxPreparedFileFilter());
    request.defaultExtension = FrxPreparedFileExtension();
    const QString base = Shown().ReportName().isEmpty() ? QStringLiteral("sestava") : Shown().ReportName();
    request.fileName = base + QLatin1Char('.') + FrxPreparedFileExtension();
    request.owner = this;
    const QString file = DialogService().chooseFile(request);
    // An empty name means the file choice was cancelled.
    if (file.isEmpty())
        return;
    try {
        FrxSavePreparedReport(FrxPreparedReportOf(Shown()), file);
    } catch (const Exception& e) {
        FrxShowErrorBox(this, caption, e.Message());
    }
}

void TfrxPreviewForm::LoadFromFile()
{
    const QString caption = _(QStringLiteral("Načíst připravenou sestavu"));
    TFileRequest request;
    request.kind = TFileDialogKind::Open;
    request.caption = caption;
    request.filter = _(FrxPreparedFileFilter());
    request.defaultExtension = FrxPreparedFileExtension();
    request.owner = this;
    const QString file = DialogService().chooseFile(request);
    if (file.isEmpty())
        return;
    // Read into a local first, so a file that cannot be loaded leaves the window unchanged.
    TfrxPreparedReport prepared;
    try {
        prepared = FrxLoadPreparedReport(file);
    } catch (const Exception& e) {
        // The pages shown before stay.
        FrxShowErrorBox(this, caption, e.Message());
        return;
    }
    // This report holds just a name, print options and finished pages; the print options come from
    // the original report.
    auto loaded = std::make_unique<TfrxReport>();
    loaded->SetReportName(prepared.Name);
    loaded->PrintOptions = m_report.PrintOptions;
    loaded->SetPreparedPages(std::move(prepared.Pages), std::move(prepared.Outline));
    // The preview must change over before m_loaded is assigned, because the assignment destroys a
    // previously loaded report that the preview may still be showing.
    m_preview->SetReport(loaded.get());
    m_loaded = std::move(loaded);
    m_hitPage = m_hitObject = m_hitLine = -1;
    // Page -1 removes a highlight that belonged to the old pages.
    m_preview->SetHighlight(-1, QRectF());
    m_preview->FirstPage();
    setWindowTitle(m_loaded->ReportName().isEmpty()
                       ? _(QStringLiteral("Náhled sestavy"))
                       : _(QStringLiteral("Náhled sestavy - %1")).arg(m_loaded->ReportName()));
    FillOutline();
    UpdateNavigator();
    UpdateReprepareCommands();
}

// Switches the toolbar and menu versions of page setup and editing together, since both are in the
// list. PageSetup and EditReport also check m_loaded themselves.
void TfrxPreviewForm::UpdateReprepareCommands()
{
    for (QAction* a : m_reprepareCommands)
        a->setEnabled(!m_loaded);
}

// Runs after the toolbar is built, as m_toolsMenu exists only when the tools button was asked for.
void TfrxPreviewForm::FillToolsMenu()
{
    if (!m_toolsMenu)
        return;
    // Every command of the window, also those the toolbar leaves off.
    auto add = [this](const QString& name, const QString& text, std::function<void()> run) {
        QAction* a = m_toolsMenu->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
        return a;
    };
    add(QStringLiteral("ToolPrint"), _(QStringLiteral("Tisk")), [this] { PrintReport(); });
    add(QStringLiteral("ToolLoad"), _(QStringLiteral("Načíst")), [this] { LoadFromFile(); });
    add(QStringLiteral("ToolSave"), _(QStringLiteral("Uložit")), [this] { SaveToFile(); });
    QMenu* exports = m_toolsMenu->addMenu(QStringLiteral("Export"));
    exports->setObjectName(QStringLiteral("ToolExportMenu"));
    for (const auto& f : FrxExportFilters()) {
        const QString name = f->Name();
        exports->addAction(name, this, [this, name] { RunExport(name); });
    }
    add(QStringLiteral("ToolQuickExport"), _(QStringLiteral("Export do PDF")), [this] { QuickExport(); });
    add(QStringLiteral("ToolFind"), _(QStringLiteral("Hledat")), [this] { Find(); });
    add(QStringLiteral("ToolFindNext"), _(QStringLiteral("Hledat další")), [this] { FindNext(); });
    add(QStringLiteral("ToolOutline"), _(QStringLiteral("Osnova")), [this] { m_outline->setVisible(!m_outline->isVisible()); });
    // The entries that prepare the report again join the list that is switched off after loading a
    // file.
    m_reprepareCommands << add(QStringLiteral("ToolPageSetup"), _(QStringLiteral("Vzhled stránky")), [this] { PageSetup(); });
    // Same conditions as the toolbar button, except that the button mask is not asked.
    if (m_report.PreviewAllowEdit() && FrxHasReportEditor())
        m_reprepareCommands << add(QStringLiteral("ToolEdit"), _(QStringLiteral("Upravit")), [this] { EditReport(); });
    m_toolsMenu->addSeparator();
    add(QStringLiteral("ToolFirst"), _(QStringLiteral("První")), [this] { m_preview->FirstPage(); });
    add(QStringLiteral("ToolPrior"), _(QStringLiteral("Předchozí")), [this] { m_preview->PriorPage(); });
    add(QStringLiteral("ToolNext"), _(QStringLiteral("Další")), [this] { m_preview->NextPage(); });
    add(QStringLiteral("ToolLast"), _(QStringLiteral("Poslední")), [this] { m_preview->LastPage(); });
    m_toolsMenu->addSeparator();
    // Goes through SetZoomText with the translated name, so the menu and the zoom box share one
    // path.
    add(QStringLiteral("ToolZoomWidth"), _(kPageWidth), [this] { SetZoomText(_(kPageWidth)); });
    add(QStringLiteral("ToolZoomPage"), _(kWholePage), [this] { SetZoomText(_(kWholePage)); });
    add(QStringLiteral("ToolZoom100"), QStringLiteral("100 %"), [this] { SetZoomText(QStringLiteral("100 %")); });
}
