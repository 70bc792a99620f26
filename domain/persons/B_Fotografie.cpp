/*
 * Lists the stored pictures beside a preview of the current row, and can also run as a modal
 * dialog that returns the id of a chosen picture. Each data change of the list's data source
 * reloads the preview, unless the preview setting is off. That setting lives in the configuration:
 * the checkbox writes it, and applyPreviewSetting reads it back and brings the panel, splitter
 * handle and checkbox into line. LookupFoto is the entry to the dialog form; it builds the browser
 * through CreateLookup, which adds the choice buttons that the plain list does not have.
 */
#include "domain/persons/B_Fotografie.h"

#include "domain/persons/F_Fotografie.h"
#include "domain/persons/FotografieDB.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Image.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString kZobrazitNahled = QStringLiteral("ZobrazitNahled");

} // namespace

TFotografieBrowser::TFotografieBrowser(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractClientServerBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(QStringLiteral("Seznam fotografií a obrázků"));
    HelpContext = 1940;

    // The preview stands right of the list, the splitter between them.
    const int at = ClientLayout->indexOf(GridPanel);
    // The position was read before the removal, so the splitter can take the exact place of the
    // grid in the layout. The grid panel then becomes the splitter's first widget, which makes the
    // preview its second.
    ClientLayout->removeWidget(GridPanel);
    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->addWidget(GridPanel);
    PreviewPanel = new QFrame(Splitter);
    PreviewPanel->setObjectName(QStringLiteral("PreviewPanel"));
    PreviewPanel->setFrameShape(QFrame::StyledPanel);
    auto* preview = new QVBoxLayout(PreviewPanel);
    preview->setContentsMargins(2, 2, 2, 2);
    ImagePreview = new TImage(PreviewPanel);
    ImagePreview->setObjectName(QStringLiteral("ImagePreview"));
    ImagePreview->setCenter(true);
    ImagePreview->setProportional(true);
    ImagePreview->setMinimumSize(120, 120);
    preview->addWidget(ImagePreview, 1);
    Splitter->addWidget(PreviewPanel);
    // Extra width is shared 3 to 2 between the list and the preview.
    Splitter->setStretchFactor(0, 3);
    Splitter->setStretchFactor(1, 2);
    ClientLayout->insertWidget(at, Splitter, 1);

    auto* fast = new QHBoxLayout(PanelFastFilter);
    fast->setContentsMargins(4, 2, 4, 2);
    CB_ZobrazitNahled = new QCheckBox(QStringLiteral("Zobrazit náhled"), PanelFastFilter);
    CB_ZobrazitNahled->setObjectName(QStringLiteral("CB_ZobrazitNahled"));
    fast->addWidget(CB_ZobrazitNahled);
    fast->addStretch();
    PanelFastFilter->setVisible(true);
    connect(CB_ZobrazitNahled, &QCheckBox::clicked, this, [this] { CB_ZobrazitNahledClick(); });

    // Editing in cells is switched off and whole rows are selected, several at a time if wanted;
    // the other options of the base grid are kept.
    DBGrid->setOptions((DBGrid->Options() & ~(dgEditing | dgAlwaysShowEditor)) | dgRowSelect | dgMultiSelect);
    DBGrid->setReadOnly(true);

    // Registered last, when the preview widgets that the handler uses already exist.
    m_dataChangeHandler = DataSource->OnDataChange.add([this](TDataSource&, TField*) { DataSourceDataChange(); });
}

TFotografieBrowser::~TFotografieBrowser()
{
    // The handler captures this, and the data source belongs to the base class, which is destroyed
    // later. Without the removal, a change during that teardown would call into a half-destroyed
    // browser.
    if (m_dataChangeHandler >= 0)
        DataSource->OnDataChange.remove(m_dataChangeHandler);
}

TBrowserFormClass TFotografieBrowser::getBrowserFormClass()
{
    return TBrowserFormClass::of<TFotografieFormular>();
}

TCustomADODataSet* TFotografieBrowser::getBrowserDataSet()
{
    // Creates a new query on each call and frees the one held before. To reach the current
    // dataset, use mainDataSet() or Q_Fotografie; another call here would invalidate pointers to
    // the old query.
    auto q = std::make_unique<TADOQuery>(QStringLiteral("Q_Fotografie"));
    if (TAbstractDataModule* dm = MainDataModule())
        q->setConnection(dm->Connection.get());
    // A client-side cursor holds a static copy of the rows, so moving through the list does not go
    // back to the server.
    q->CursorLocation = clUseClient;
    q->CursorType = ctStatic;
    q->SQL().setText(QStringLiteral("SELECT * FROM Fotografie"));
    m_ownedQuery = std::move(q);
    Q_Fotografie = m_ownedQuery.get();
    return Q_Fotografie;
}

void TFotografieBrowser::createDBGridColumns()
{
    TAbstractClientServerBrowser::createDBGridColumns();
    TDBGridColumns& columns = DBGrid->Columns();
    columns.BeginUpdate();
    // Keeps id, typ and popis and drops the other columns that the select brings in. The loop runs
    // backwards because a deletion shifts the later columns: removing index 3 moves index 4 down
    // to 3, which has already been handled.
    for (int i = columns.Count() - 1; i >= 0; --i) {
        const QString name = columns[i]->FieldName();
        if (name.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0)
            columns[i]->setWidth(47);
        else if (name.compare(QLatin1String("typ"), Qt::CaseInsensitive) != 0
            && name.compare(QLatin1String("popis"), Qt::CaseInsensitive) != 0)
            columns.Delete(i);
    }
    columns.EndUpdate();
}

bool TFotografieBrowser::ZobrazitNahled() const
{
    // The preview is on by default, both without a configuration and with nothing stored yet. The
    // write in CB_ZobrazitNahledClick passes the same default.
    return !ccf || ccf->currentGetBooleanDefault(kZobrazitNahled, true);
}

void TFotografieBrowser::applyPreviewSetting()
{
    const bool on = ZobrazitNahled();
    PreviewPanel->setVisible(on);
    // In a Qt splitter, handle 1 is the one between the first and second widget; handle 0 is never
    // shown. Hiding it with the panel leaves no dead grip at the edge of the list.
    Splitter->handle(1)->setVisible(on);
    // setChecked does not emit clicked, so this does not call back into CB_ZobrazitNahledClick.
    CB_ZobrazitNahled->setChecked(on);
    // Turning the preview on loads the current row at once, without waiting for the next row
    // change. Turning it off drops the picture.
    if (on)
        DataSourceDataChange();
    else
        ImagePreview->clearPicture();
}

void TFotografieBrowser::FormShow()
{
    TAbstractClientServerBrowser::FormShow();
    applyPreviewSetting();
}

void TFotografieBrowser::CB_ZobrazitNahledClick()
{
    // The setting has to be stored first, because applyPreviewSetting reads it from the
    // configuration and not from the checkbox.
    if (ccf)
        ccf->currentSetBooleanDefault(kZobrazitNahled, CB_ZobrazitNahled->isChecked(), true);
    applyPreviewSetting();
}

void TFotografieBrowser::DataSourceDataChange()
{
    // With the preview off, the picture is not even decoded, which keeps scrolling through the
    // list cheap.
    if (!ImagePreview || !ZobrazitNahled())
        return;
    if (!Q_Fotografie || !Q_Fotografie->Active()) {
        ImagePreview->clearPicture();
        return;
    }
    // A picture that cannot be loaded is reported to the user, and the exception stops here
    // instead of breaking off the row change that raised the event.
    try {
        LoadImageFromDataSet(*Q_Fotografie, ImagePreview);
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
}

// ---------------------------------------------------------------- look-up

TFotografieBrowser* TFotografieBrowser::CreateLookup(QWidget* AOwner, TGConfigurationContainer* _ccf)
{
    // Made without an owner, so that it never becomes a child window of the
    // main window; the owner is set right after.
    TFotografieBrowser* browser = TAbstractBrowser::Create<TFotografieBrowser>(nullptr, _ccf, QString(), nullptr);
    // The dialog flag keeps the browser a separate window although it now has a parent.
    if (AOwner)
        browser->setParent(AOwner, Qt::Dialog);
    browser->setVisible(false);
    // Only the look-up form gets these components, so in a plain list A_OK, A_Cancel and the
    // buttons are not built.
    browser->buildLookupComponents();
    browser->StatusBar->setVisible(false);
    browser->MainMenuGroup->menuAction()->setVisible(false);
    browser->LookupResultValue = 0;
    return browser;
}

void TFotografieBrowser::buildLookupComponents()
{
    A_OK = new QAction(QStringLiteral("Výběr"), this);
    A_OK->setObjectName(QStringLiteral("A_OK"));
    A_OK->setShortcuts({ QKeySequence(Qt::Key_F12) });
    addAction(A_OK);
    connect(A_OK, &QAction::triggered, this, [this] { A_OKExecute(); });
    A_Cancel = new QAction(QStringLiteral("Storno"), this);
    A_Cancel->setObjectName(QStringLiteral("A_Cancel"));
    A_Cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(A_Cancel);
    connect(A_Cancel, &QAction::triggered, this, [this] { B_CancelClick(); });

    ButtonsPanel = new QFrame(this);
    ButtonsPanel->setObjectName(QStringLiteral("ButtonsPanel"));
    auto* buttons = new QHBoxLayout(ButtonsPanel);
    buttons->setContentsMargins(4, 4, 4, 4);
    buttons->addStretch();
    B_OK = new QPushButton(A_OK->text(), ButtonsPanel);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_Cancel = new QPushButton(A_Cancel->text(), ButtonsPanel);
    B_Cancel->setObjectName(QStringLiteral("B_Cancel"));
    // The buttons trigger the actions instead of calling the methods, so a click and the F12 or
    // Escape key take the same path.
    connect(B_OK, &QPushButton::clicked, A_OK, &QAction::trigger);
    connect(B_Cancel, &QPushButton::clicked, A_Cancel, &QAction::trigger);
    buttons->addWidget(B_OK);
    buttons->addWidget(B_Cancel);
    ClientLayout->addWidget(ButtonsPanel);
}

void TFotografieBrowser::A_OKExecute()
{
    TCustomADODataSet* ds = mainDataSet();
    // A pending edit is saved before the id is read. If the post throws, the dialog stays open,
    // since done is not reached.
    if (ds && (ds->State() == dsEdit || ds->State() == dsInsert))
        ds->Post();
    // A result of 0 stands for no picture, as when OK is pressed on an empty or closed list.
    LookupResultValue = ds && ds->Active() && !ds->IsEmpty() ? ds->FieldByName(QStringLiteral("id")).AsInteger() : 0;
    done(mrOk);
}

void TFotografieBrowser::B_CancelClick()
{
    done(mrCancel);
}

int TFotografieBrowser::LookupFoto(QWidget* AOwner, TGConfigurationContainer* ccf, int id)
{
    // The pointer owns the browser even though it has a parent; a deleted QObject leaves its
    // parent's child list, so it is not freed twice.
    std::unique_ptr<TFotografieBrowser> browser(CreateLookup(AOwner, ccf));
    TCustomADODataSet* ds = browser->mainDataSet();
    // An id of 0 means no preselection. The inner block ends the wait cursor before the dialog
    // appears.
    if (id != 0 && ds && ds->Active()) {
        TWaitCursor hourglass;
        ds->Locate(QStringLiteral("id"), id);
    }
    browser->setResult(mrNone);
    const int result = DialogService().execDialog(browser.get(), mrCancel, browser->windowTitle());
    // Called with id 7, the dialog opens with that row located, and OK on row 12 returns 12.
    // Cancelling returns 0 and not 7, so a caller has to keep its old value on 0.
    return result == mrOk ? browser->LookupResultValue : 0;
}
