/*
 * Builds the profile dialog in code and lets the user edit copies. The constructor fills the
 * widgets and Logo from the profile, and nothing goes back until the caller runs storeToProfile
 * after OK. The button, the context menu and a double click on the logo box all end in loadLogo.
 * The box holds only a rendered pixmap, so a change of Logo has to be followed by showLogo.
 */
#include "frame/VelProcessedFirmForm.h"

#include "foundation/ui/GMessags.h"
#include "frame/VelProcessedFirm.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// Adds one captioned row and returns its edit. Both widgets get the form as parent, so Qt frees
// them with it; the buddy link lets a mnemonic in the caption lead to the edit.
QLineEdit* addEdit(QWidget* owner, QFormLayout* form, const QString& name, const QString& label, const QString& value)
{
    auto* edit = new QLineEdit(value, owner);
    edit->setObjectName(name);
    auto* caption = new QLabel(label, owner);
    caption->setBuddy(edit);
    form->addRow(caption, edit);
    return edit;
}

} // namespace

TProcessedFirmForm::TProcessedFirmForm(QWidget* AOwner, TProcessedFirm* AProcessedFirm)
    : TOkCancelForm(AOwner)
    , m_firm(AProcessedFirm)
{
    setWindowTitle(QStringLiteral("Údaje zpracovávané firmy"));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Zpracovávaná firma"), this);
    heading->setObjectName(QStringLiteral("L_Heading"));
    layout->addWidget(heading);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    TProcessedFirm& f = *m_firm;
    E_Nazev1 = addEdit(this, form, QStringLiteral("E_Nazev1"), QStringLiteral("Název"), f.nazev1);
    // The second line of the name has no caption of its own, so it is built without addEdit.
    E_Nazev2 = new QLineEdit(f.nazev2, this);
    E_Nazev2->setObjectName(QStringLiteral("E_Nazev2"));
    form->addRow(QString(), E_Nazev2);
    CB_TypDS = new QComboBox(this);
    CB_TypDS->setObjectName(QStringLiteral("CB_TypDS"));
    // The order has to match the tds constants, because the index itself is stored as TypDS: the
    // third item has index 2, which is tdsPlatcovaPokladna.
    CB_TypDS->addItems(
        { QStringLiteral("Právnická osoba"), QStringLiteral("Fyzická osoba"), QStringLiteral("Plátcova pokladna") });
    form->addRow(QStringLiteral("Typ subjektu"), CB_TypDS);
    E_Ulice = addEdit(this, form, QStringLiteral("E_Ulice"), QStringLiteral("Ulice"), f.Ulice);
    E_Mesto = addEdit(this, form, QStringLiteral("E_Mesto"), QStringLiteral("Město"), f.Mesto);
    E_PSC = addEdit(this, form, QStringLiteral("E_PSC"), QStringLiteral("PSČ"), f.PSC);
    E_Stat = addEdit(this, form, QStringLiteral("E_Stat"), QStringLiteral("Stát"), f.Stat);
    // The limit also applies to the text already in the edit: a stored "CZE" would show as "CZ".
    E_Stat->setMaxLength(2);
    E_RegistraceUSoudu = addEdit(
        this, form, QStringLiteral("E_RegistraceUSoudu"), QStringLiteral("Reg. u soudu"), f.RegistraceUSoudu);
    E_Telefon = addEdit(this, form, QStringLiteral("E_Telefon"), QStringLiteral("Telefon"), f.Telefon);
    E_Fax = addEdit(this, form, QStringLiteral("E_Fax"), QStringLiteral("Fax"), f.Fax);
    E_Email = addEdit(this, form, QStringLiteral("E_Email"), QStringLiteral("e-mail"), f.e_mail);
    E_www = addEdit(this, form, QStringLiteral("E_www"), QStringLiteral("www"), f.www);
    E_KontaktniOsoba
        = addEdit(this, form, QStringLiteral("E_KontaktniOsoba"), QStringLiteral("Kontaktní osoba"), f.kontaktniOsoba);
    E_ICO = addEdit(this, form, QStringLiteral("E_ICO"), QStringLiteral("IČO"), f.ICO);
    E_DIC = addEdit(this, form, QStringLiteral("E_DIC"), QStringLiteral("DIČ "), f.DIC);
    E_DIC_PlatcovaPokladna = new QLineEdit(f.DIC_PlatcovaPokladna, this);
    E_DIC_PlatcovaPokladna->setObjectName(QStringLiteral("E_DIC_PlatcovaPokladna"));
    // The caption is kept in a member, unlike those made by addEdit, because showSubjectKind hides
    // it together with the edit.
    L_DIC_PlatcovaPokladna = new QLabel(QStringLiteral("DIČ plátcovy pokladny"), this);
    L_DIC_PlatcovaPokladna->setObjectName(QStringLiteral("L_DIC_PlatcovaPokladna"));
    L_DIC_PlatcovaPokladna->setBuddy(E_DIC_PlatcovaPokladna);
    form->addRow(L_DIC_PlatcovaPokladna, E_DIC_PlatcovaPokladna);

    auto* logoCaption = new QLabel(QStringLiteral("Logo firmy (poměr 2:1)"), this);
    layout->addWidget(logoCaption);
    I_Logo = new QLabel(this);
    I_Logo->setObjectName(QStringLiteral("I_Logo"));
    // 200 by 100 is the 2:1 ratio named in the caption. The contents are scaled to the box, so a
    // picture of another ratio looks stretched.
    I_Logo->setFixedSize(200, 100);
    I_Logo->setFrameShape(QFrame::Box);
    I_Logo->setScaledContents(true);
    // With this policy Qt builds the context menu from the label's own actions, so the two actions
    // below must be added to I_Logo.
    I_Logo->setContextMenuPolicy(Qt::ActionsContextMenu);
    // QLabel has no signal for a double click; the form catches it in eventFilter.
    I_Logo->installEventFilter(this);
    auto* loadAction = new QAction(QStringLiteral("&Nahrát logo"), I_Logo);
    loadAction->setObjectName(QStringLiteral("A_NahratLogo"));
    auto* clearAction = new QAction(QStringLiteral("&Zrušit logo"), I_Logo);
    clearAction->setObjectName(QStringLiteral("A_ZrusitLogo"));
    I_Logo->addAction(loadAction);
    I_Logo->addAction(clearAction);
    connect(loadAction, &QAction::triggered, this, &TProcessedFirmForm::loadLogo);
    connect(clearAction, &QAction::triggered, this, &TProcessedFirmForm::clearLogo);
    layout->addWidget(I_Logo);
    auto* loadButton = new QPushButton(QStringLiteral("&Nahrát logo"), this);
    loadButton->setObjectName(QStringLiteral("B_NahratLogo"));
    // In a dialog an auto-default button can react to Enter, which would open the file choice in
    // the middle of typing.
    loadButton->setAutoDefault(false);
    connect(loadButton, &QPushButton::clicked, this, &TProcessedFirmForm::loadLogo);
    layout->addWidget(loadButton);

    auto* buttons = new QWidget(this);
    buttons->setFixedHeight(33);
    layout->addWidget(buttons);
    // Has to run before the two lines that move B_OK and B_Cancel into the strip of fixed height.
    createButtons(0, 4);
    B_OK->setParent(buttons);
    B_Cancel->setParent(buttons);
    auto* f12 = new QShortcut(QKeySequence(Qt::Key_F12), this);
    // F12 ends the dialog with the result that processedFirmDialog takes as consent to store.
    connect(f12, &QShortcut::activated, this, [this] { done(mrOk); });

    Logo = f.Logo_picture;
    showLogo();
    connect(CB_TypDS, &QComboBox::currentIndexChanged, this, &TProcessedFirmForm::showSubjectKind);
    // A stored kind outside the list is brought to its nearest end: 7 gives 2 and -1 gives 0.
    CB_TypDS->setCurrentIndex(qBound(0, f.TypDS, 2));
    // The combo box already stands at 0 after addItems, so setting 0 again sends no signal.
    // Without this call the cash office row would stay visible for kind 0.
    showSubjectKind(CB_TypDS->currentIndex());
}

void TProcessedFirmForm::showSubjectKind(int kind)
{
    // Hiding does not empty the edit: its text is kept and storeToProfile writes it for the other
    // kinds too.
    const bool cashOffice = kind == TProcessedFirm::tdsPlatcovaPokladna;
    L_DIC_PlatcovaPokladna->setVisible(cashOffice);
    E_DIC_PlatcovaPokladna->setVisible(cashOffice);
}

void TProcessedFirmForm::showLogo()
{
    // A null pixmap empties the box, which is how clearLogo removes the picture from view.
    I_Logo->setPixmap(Logo.isEmpty() ? QPixmap() : QPixmap::fromImage(Logo.image()));
}

void TProcessedFirmForm::loadLogo()
{
    TFileRequest request;
    request.kind = TFileDialogKind::Open;
    request.caption = QStringLiteral("Nahrát logo");
    request.filter = QStringLiteral("Obrázky (*.bmp *.ico *.jpg *.jpeg *.gif *.png *.wmf *.emf);;"
                                    "Všechny soubory (*)");
    request.owner = this;
    const QString fileName = DialogService().chooseFile(request);
    if (fileName.isEmpty())
        return;
    // Loaded into a local picture first, so a file that cannot be read leaves the current logo as
    // it was.
    TPicture loaded;
    if (!QFileInfo(fileName).isFile() || !loaded.loadFromFile(fileName)) {
        ErrorMsg(QStringLiteral("Soubor \"%1\" není obrázek, který lze načíst!").arg(fileName));
        return;
    }
    Logo = loaded;
    showLogo();
}

void TProcessedFirmForm::clearLogo()
{
    Logo.clear();
    showLogo();
}

bool TProcessedFirmForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == I_Logo && event->type() == QEvent::MouseButtonDblClick) {
        loadLogo();
        // The double click is used up here; other events go on to the base form.
        return true;
    }
    return TOkCancelForm::eventFilter(watched, event);
}

// The counterpart of the constructor: a new profile field needs a line in both, or the dialog
// shows a value it does not keep.
void TProcessedFirmForm::storeToProfile()
{
    TProcessedFirm& f = *m_firm;
    f.nazev1 = E_Nazev1->text();
    f.nazev2 = E_Nazev2->text();
    f.TypDS = CB_TypDS->currentIndex();
    f.Ulice = E_Ulice->text();
    f.Mesto = E_Mesto->text();
    f.PSC = E_PSC->text();
    f.Stat = E_Stat->text();
    f.RegistraceUSoudu = E_RegistraceUSoudu->text();
    f.Telefon = E_Telefon->text();
    f.Fax = E_Fax->text();
    f.e_mail = E_Email->text();
    f.www = E_www->text();
    f.kontaktniOsoba = E_KontaktniOsoba->text();
    f.ICO = E_ICO->text();
    f.DIC = E_DIC->text();
    f.DIC_PlatcovaPokladna = E_DIC_PlatcovaPokladna->text();
    f.Logo_picture = Logo;
}
