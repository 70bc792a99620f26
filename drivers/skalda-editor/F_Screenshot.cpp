/*
 * Shows a PNG picture in a modal window and lets the user save it. Loading keeps the full-size
 * pixmap in m_picture, and fit() makes the displayed copy from it again after each load or resize,
 * so resizing does not wear the picture down and saving writes the original pixels. A failed save
 * ends as a message in the button's handler, while a failed load is raised to the caller.
 */
#include "drivers/skalda-editor/F_Screenshot.h"

#include "foundation/Exceptions.h"
#include "foundation/ui/GMessags.h"
#include "platform/os/Translation.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIODevice>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace skaldape {

TImageForm::TImageForm(QWidget* AOwner)
    : TAbstractForm(AOwner)
{
    setObjectName(QStringLiteral("ImageForm"));
    setWindowTitle(QStringLiteral("Obrázek"));
    auto* main = new QVBoxLayout(this);
    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setAlignment(Qt::AlignCenter);
    // With the default policy the label would ask for the size of its pixmap, and the window could
    // not be made smaller than the picture shown.
    Image->setMinimumSize(1, 1);
    Image->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    main->addWidget(Image, 1);
    auto* buttons = new QHBoxLayout;
    B_UlozitObrazek = new QPushButton(QStringLiteral("Uložit obrázek"), this);
    B_UlozitObrazek->setObjectName(QStringLiteral("B_UlozitObrazek"));
    A_Zavrit = new QAction(QStringLiteral("Zavřít"), this);
    A_Zavrit->setObjectName(QStringLiteral("A_Zavrit"));
    A_Zavrit->setToolTip(QStringLiteral("Zavřít (ESC)"));
    A_Zavrit->setShortcut(QKeySequence(Qt::Key_Escape));
    // The Escape shortcut works only while the action belongs to a widget of the window.
    addAction(A_Zavrit);
    B_Zavrit = new QPushButton(QStringLiteral("Zavřít"), this);
    B_Zavrit->setObjectName(QStringLiteral("B_Zavrit"));
    B_Zavrit->setToolTip(A_Zavrit->toolTip());
    buttons->addStretch();
    buttons->addWidget(B_UlozitObrazek);
    buttons->addWidget(B_Zavrit);
    main->addLayout(buttons);
    connect(A_Zavrit, &QAction::triggered, this, &QDialog::reject);
    connect(B_Zavrit, &QPushButton::clicked, A_Zavrit, &QAction::trigger);
    connect(B_UlozitObrazek, &QPushButton::clicked, this, [this] {
        // An exception must not leave a slot and run through Qt's event loop, so it ends here.
        try {
            B_UlozitObrazekClick();
        } catch (const Exception& e) {
            ShowExceptionMessage(e);
        }
    });
    resize(800, 600);
}

TImageForm::~TImageForm() = default;

void TImageForm::LoadImageFromStream(QIODevice* stream)
{
    QPixmap picture;
    if (!stream || !stream->seek(0) || !picture.loadFromData(stream->readAll(), "PNG"))
        throw Exception(_(QStringLiteral("Přijatá data nejsou obrázek ve formátu PNG!")));
    // Replaced only after decoding succeeded, so a failed load keeps the previous picture.
    m_picture = picture;
    fit();
}

void TImageForm::ShowImageFromStream(QWidget* AOwner, QIODevice* stream)
{
    auto form = std::make_unique<TImageForm>(AOwner);
    // Loaded before the window is shown: bad data raises here, and the form is freed unseen.
    form->LoadImageFromStream(stream);
    DialogService().execDialog(form.get(), mrCancel, form->windowTitle());
}

bool TImageForm::B_UlozitObrazekClick()
{
    TFileRequest request;
    request.kind = TFileDialogKind::Save;
    request.caption = QStringLiteral("Uložit obrázek");
    request.filter = QStringLiteral("Obrázek PNG (*.png);;Obrázek JPEG (*.jpg *.jpeg);;Obrázek BMP (*.bmp)");
    request.defaultExtension = QStringLiteral("png");
    request.owner = this;
    const QString file = ChooseFileToSave(request);
    if (file.isEmpty())
        return false;
    // The format follows the extension; one Qt cannot write is refused.
    if (!m_picture.save(file))
        throw Exception(_(QStringLiteral("Obrázek se nepodařilo uložit do souboru \"%1\"!")).arg(file));
    return true;
}

void TImageForm::resizeEvent(QResizeEvent* event)
{
    TAbstractForm::resizeEvent(event);
    fit();
}

void TImageForm::fit()
{
    // Before layout the label may have no usable size, so the pixmap is set unscaled.
    if (m_picture.isNull() || Image->width() <= 1 || Image->height() <= 1) {
        Image->setPixmap(m_picture);
        return;
    }
    // The tighter side decides: a 1600x900 picture in an 800x500 label becomes 800x450.
    Image->setPixmap(m_picture.scaled(Image->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace skaldape
