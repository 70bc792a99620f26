/*
 * Shows a modal dialog with the icons of an image list and hands the chosen one, or a file the
 * user opens, to the caller's picture. SelectImage builds the form on the stack and runs it, and
 * both B_OKClick and B_OpenClick end in done(mrOk) once the choice has gone into fPicture. The
 * image list and the picture are held as plain pointers, so they must outlive the dialog. fPicture
 * may be null, in which case opening a file is not offered and a click on an image stores just its
 * index.
 */
#include "F_SelectImage.h"

#include "foundation/Picture.h"
#include "foundation/ui/GMessags.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TSelectImageForm::TSelectImageForm(QWidget* AOwner, TPicture* APicture, const TImageList* ASelectImageList)
    : TAbstractForm(AOwner)
    , fSelectImageList(ASelectImageList ? ASelectImageList : &ImageList)
    , fPicture(APicture)
{
    setWindowTitle(QStringLiteral("Výběr obrázku"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(543, 341);

    auto* layout = new QVBoxLayout(this);
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("HeaderPanel"));
    header->setFixedHeight(22);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(4, 0, 4, 0);
    L_Caption = new QLabel(QStringLiteral("Vyberte obrázek ..."), header);
    L_Caption->setObjectName(QStringLiteral("L_Caption"));
    headerLayout->addWidget(L_Caption);
    DBT_Popis = new TDBText(header);
    DBT_Popis->setObjectName(QStringLiteral("DBT_Popis"));
    DBT_Popis->setDataField(QStringLiteral("popis"));
    headerLayout->addWidget(DBT_Popis, 1);
    layout->addWidget(header);

    LV_Images = new QListWidget(this);
    LV_Images->setObjectName(QStringLiteral("LV_Images"));
    LV_Images->setViewMode(QListView::IconMode);
    LV_Images->setSelectionMode(QAbstractItemView::SingleSelection);
    LV_Images->setMovement(QListView::Static);
    // The floor of 16 keeps the icons visible when the list reports a tiny or zero size: a 0 x 0
    // list is shown at 16 x 16, a 32 x 32 one at its own size.
    LV_Images->setIconSize(QSize(qMax(16, fSelectImageList->Width), qMax(16, fSelectImageList->Height)));
    for (int i = 0; i < fSelectImageList->Count(); ++i) {
        auto* item = new QListWidgetItem(fSelectImageList->Images.at(i), QString::number(i), LV_Images);
        // B_OKClick reads this index back to find the icon in fSelectImageList, so it must stay
        // the position in that list.
        item->setData(Qt::UserRole, i);
    }
    layout->addWidget(LV_Images, 1);

    auto* buttons = new QHBoxLayout;
    B_Open = new QPushButton(QStringLiteral("Ze souboru ..."), this);
    B_Open->setObjectName(QStringLiteral("B_Open"));
    B_Open->setAutoDefault(false);
    B_Open->setVisible(fPicture != nullptr);
    buttons->addWidget(B_Open);
    buttons->addStretch(1);
    B_OK = new QPushButton(QStringLiteral("OK"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setDefault(true);
    buttons->addWidget(B_OK);
    B_Storno = new QPushButton(QStringLiteral("Storno"), this);
    B_Storno->setObjectName(QStringLiteral("B_Storno"));
    B_Storno->setAutoDefault(false);
    buttons->addWidget(B_Storno);
    layout->addLayout(buttons);

    // OK waits for a choice: without one it would close with nothing chosen.
    B_OK->setEnabled(false);
    connect(LV_Images, &QListWidget::currentItemChanged, this,
        [this](QListWidgetItem* current) { B_OK->setEnabled(current != nullptr); });
    // One click both chooses and accepts. The item is made current first because B_OKClick takes
    // its choice from currentItem; moving with the keyboard changes the current item without
    // closing the form.
    connect(LV_Images, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        LV_Images->setCurrentItem(item);
        B_OKClick();
    });
    connect(B_OK, &QPushButton::clicked, this, &TSelectImageForm::B_OKClick);
    connect(B_Storno, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(B_Open, &QPushButton::clicked, this, &TSelectImageForm::B_OpenClick);
}

void TSelectImageForm::B_OKClick()
{
    QListWidgetItem* item = LV_Images->currentItem();
    if (!item)
        return;
    fSelectedImageIndex = item->data(Qt::UserRole).toInt();
    if (fPicture) {
        const QIcon& icon = fSelectImageList->Images.at(fSelectedImageIndex);
        const QList<QSize> sizes = icon.availableSizes();
        // An icon may report no sizes of its own; the picture is then rendered at the size of the
        // list's images. Otherwise the first size reported is used, which need not be the size
        // shown in the dialog.
        const QSize size = sizes.isEmpty() ? QSize(fSelectImageList->Width, fSelectImageList->Height) : sizes.first();
        fPicture->setImage(icon.pixmap(size).toImage(), pkIcon);
    }
    done(mrOk);
}

void TSelectImageForm::B_OpenClick()
{
    if (!fPicture)
        return;
    TFileRequest request;
    request.kind = TFileDialogKind::Open;
    request.caption = QStringLiteral("Otevřít obrázek");
    request.filter = QStringLiteral("Obrázky (*.bmp *.ico *.jpg *.jpeg *.gif *.png *.wmf *.emf);;"
                                    "Všechny soubory (*)");
    request.defaultExtension = QStringLiteral("ico");
    request.owner = this;
    const QString fileName = DialogService().chooseFile(request);
    if (fileName.isEmpty())
        return;
    if (!QFileInfo(fileName).isFile()) {
        ErrorMsg(QStringLiteral("Soubor \"%1\" neexistuje!").arg(fileName));
        return;
    }
    // The file is read into a local picture, so a failed load leaves the caller's picture as it
    // was and the dialog open for another try.
    TPicture loaded;
    if (!loaded.loadFromFile(fileName)) {
        ErrorMsg(QStringLiteral("Soubor \"%1\" není obrázek, který lze načíst!").arg(fileName));
        return;
    }
    *fPicture = loaded;
    done(mrOk);
}

bool TSelectImageForm::SelectImage(QWidget* AOwner, TPicture* APicture, const TImageList* ASelectImageList)
{
    TSelectImageForm form(AOwner, APicture, ASelectImageList);
    // Any result other than mrOk, such as Storno, comes back as false.
    return DialogService().execDialog(&form, mrCancel, form.windowTitle()) == mrOk;
}

void TSelectImageForm::showEvent(QShowEvent* event)
{
    TAbstractForm::showEvent(event);
    PositionDialogOverOwner(this, ApplicationMainForm());
}
