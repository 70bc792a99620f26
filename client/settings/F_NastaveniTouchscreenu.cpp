/*
 * Edits the touch-screen settings of one terminal, which are stored as a serialized configuration
 * container in that terminal's row of Touchscreen. The constructor builds the controls, takes the
 * terminal code from the dataset's current record and calls NactiTouchscreen, which loads the
 * container into the controls and works out whether the user may write. OK runs UlozTouchscreen,
 * which puts the controls back into the same container and updates or inserts the row. The two
 * methods share m_rowExists and m_editable, so a load has to come before a save.
 */
#include "client/settings/F_NastaveniTouchscreenu.h"

#include "database/DBSecurity.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// TableName serves only the rights check; the SQL texts below spell the table out themselves. The
// other three name elements inside the stored container, so changing one would leave the values
// already stored under the old name unread.
const QString TableName = QStringLiteral("Touchscreen");
const QString KodServisniKarty = QStringLiteral("KodServisniKarty");
const QString VychoziObrazovka = QStringLiteral("VychoziObrazovka");
const QString AutomatickeOdhlaseni = QStringLiteral("AutomatickeOdhlaseni");

// Null when there is no main data module.
TADOConnection* connection()
{
    TAbstractDataModule* module = MainDataModule();
    return module ? module->Connection.get() : nullptr;
}

QLabel* note(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

TNastaveniTouchscreenuFormular::TNastaveniTouchscreenuFormular(QWidget* AOwner, TCustomADODataSet* terminal)
    : TAbstractForm(AOwner)
    , DS_Terminal(std::make_unique<TDataSource>(terminal))
    , m_nastaveni(TGConfigurationContainer::Create())
{
    setObjectName(QStringLiteral("NastaveniTouchscreenuFormular"));
    setWindowTitle(QStringLiteral("Nastavení touchscreenu"));
    auto* layout = new QVBoxLayout(this);
    DBT_Popis = new TDBText(this);
    DBT_Popis->setObjectName(QStringLiteral("DBT_Popis"));
    DBT_Popis->setDataSource(DS_Terminal.get());
    DBT_Popis->setDataField(QStringLiteral("Popis"));
    QFont bold = DBT_Popis->font();
    bold.setBold(true);
    DBT_Popis->setFont(bold);
    layout->addWidget(DBT_Popis);

    PC_Nastaveni = new QTabWidget(this);
    PC_Nastaveni->setObjectName(QStringLiteral("PC_Nastaveni"));
    layout->addWidget(PC_Nastaveni);
    auto* page = new QWidget(PC_Nastaveni);
    page->setObjectName(QStringLiteral("TS_ZakladniNastaveni"));
    PC_Nastaveni->addTab(page, QStringLiteral("Základní nastavení"));
    auto* form = new QFormLayout(page);
    E_KodServisniKarty = new QLineEdit(page);
    E_KodServisniKarty->setObjectName(QStringLiteral("E_KodServisniKarty"));
    form->addRow(QStringLiteral("Kód servisní karty"), E_KodServisniKarty);
    form->addRow(QString(), note(QStringLiteral("Servisní karta umožňuje například vypnutí touchscreenu"), page));
    CB_VychoziObrazovka = new QComboBox(page);
    CB_VychoziObrazovka->setObjectName(QStringLiteral("CB_VychoziObrazovka"));
    // The position in this list is the stored value: "Korva (terminál)" is kept as 2. Reordering
    // the items or inserting one before the end would change the meaning of rows already saved.
    CB_VychoziObrazovka->addItems(
        { QStringLiteral("Poslední použitá"), QStringLiteral("Fabro (přihlášení zaměstnance)"),
            QStringLiteral("Korva (terminál)"), QStringLiteral("Refekta (přihlášení strávníka)") });
    form->addRow(QStringLiteral("Výchozí obrazovka"), CB_VychoziObrazovka);
    SE_Logout = new QSpinBox(page);
    SE_Logout->setObjectName(QStringLiteral("SE_Logout"));
    // The spin box clamps to this range, so a stored 100000 would be shown as 99999 and saved as
    // such on OK.
    SE_Logout->setRange(0, 99999);
    form->addRow(QStringLiteral("Doba pro automatické odhlášení"), SE_Logout);
    form->addRow(QString(),
        note(QStringLiteral("Nastavte, po jaké době nečinnosti (počet sekund) dojde k automatickému odhlášení "
                            "úživatele. Pokud nechcete, aby k automatickému odhlášení docházelo, nastavte 0."),
            page));
    for (int i = 0; i < 2; ++i) {
        auto* empty = new QWidget(PC_Nastaveni);
        empty->setObjectName(QStringLiteral("TS_Prazdna%1").arg(i + 1));
        PC_Nastaveni->addTab(empty, QString());
    }

    A_OK = new QAction(QStringLiteral("&OK"), this);
    A_OK->setObjectName(QStringLiteral("A_OK"));
    A_OK->setShortcut(QKeySequence(Qt::Key_F12));
    A_Storno = new QAction(QStringLiteral("&Storno"), this);
    A_Storno->setObjectName(QStringLiteral("A_Storno"));
    A_Storno->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(A_OK);
    addAction(A_Storno);
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    buttons->addStretch();
    for (QAction* a : { A_OK, A_Storno }) {
        auto* b = new QToolButton(this);
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        buttons->addWidget(b);
    }
    connect(A_OK, &QAction::triggered, this, &TNastaveniTouchscreenuFormular::A_OKExecute);
    connect(A_Storno, &QAction::triggered, this, [this] { done(mrCancel); });

    // Must come before NactiTouchscreen, which looks the row up by this code. Without a current
    // record the code stays empty, and UlozTouchscreen then writes nothing.
    if (terminal && terminal->Active() && !terminal->IsEmpty())
        m_kodTerminalu = terminal->FieldByName(QStringLiteral("Kod")).AsString();
    NactiTouchscreen();
}

// DS_Terminal is a member and is destroyed before the base class deletes the child widgets. The
// label is detached first so that it does not outlive its data source while still pointing to it.
TNastaveniTouchscreenuFormular::~TNastaveniTouchscreenuFormular()
{
    DBT_Popis->setDataSource(nullptr);
}

void TNastaveniTouchscreenuFormular::NactiTouchscreen()
{
    TWaitCursor wait;
    // Container and flag are reset first because a missing row or an empty BLOB loads nothing; the
    // reads below then fall back to their defaults instead of values from an earlier load.
    m_nastaveni->currentClear();
    m_rowExists = false;
    TADOQuery query;
    query.setConnection(connection());
    query.SQL().setText(QStringLiteral("SELECT KodTerminalu, Nastaveni FROM Touchscreen WHERE KodTerminalu = :kod"));
    query.Parameters().ParamByName(QStringLiteral("kod")).Value = m_kodTerminalu;
    query.Open();
    if (!query.IsEmpty()) {
        m_rowExists = true;
        const QByteArray bytes = query.FieldByName(QStringLiteral("Nastaveni")).AsBytes();
        if (!bytes.isEmpty())
            m_nastaveni->loadFromBytes(bytes);
    }
    query.Close();
    E_KodServisniKarty->setText(m_nastaveni->currentGetStringDefault(KodServisniKarty, QString()));
    const int screen = m_nastaveni->currentGetIntegerDefault(VychoziObrazovka, 0);
    // Valid positions are 0 to 3. A stored 2 selects the third item, while a stored 7 selects
    // nothing (-1), which UlozTouchscreen later turns into 0.
    CB_VychoziObrazovka->setCurrentIndex(screen >= 0 && screen < CB_VychoziObrazovka->count() ? screen : -1);
    SE_Logout->setValue(m_nastaveni->currentGetIntegerDefault(AutomatickeOdhlaseni, 0));

    TAbstractDataModule* module = MainDataModule();
    const TSecurity* security = module ? module->security.get() : nullptr;
    // Has to follow the query, since the right needed depends on m_rowExists: edit for an existing
    // row, insert for a missing one. Without a security object editing is allowed.
    m_editable = !security
        || (m_rowExists ? security->getRightTableEdit(TableName) : security->getRightTableInsert(TableName));
    E_KodServisniKarty->setReadOnly(!m_editable);
    CB_VychoziObrazovka->setEnabled(m_editable);
    SE_Logout->setReadOnly(!m_editable);
}

void TNastaveniTouchscreenuFormular::UlozTouchscreen()
{
    // Returns without an error, so A_OKExecute still closes the form with mrOk although nothing
    // was written.
    if (!m_editable || m_kodTerminalu.isEmpty())
        return;
    TWaitCursor wait;
    // F12 can trigger OK while the cursor is still in the spin box; this takes over the typed text
    // before value() is read.
    SE_Logout->interpretText();
    // Just these three elements are set; whatever else was loaded into the container is not
    // touched here.
    m_nastaveni->currentSetStringDefault(KodServisniKarty, E_KodServisniKarty->text(), QString());
    m_nastaveni->currentSetIntegerDefault(VychoziObrazovka, qMax(0, CB_VychoziObrazovka->currentIndex()), 0);
    m_nastaveni->currentSetIntegerDefault(AutomatickeOdhlaseni, SE_Logout->value(), 0);
    const QByteArray bytes = m_nastaveni->saveToBytes();
    // Parameters are bound by position, so their order differs: the UPDATE takes the bytes first,
    // the INSERT the terminal code first.
    if (m_rowExists)
        connection()->Execute(
            QStringLiteral("UPDATE Touchscreen SET Nastaveni = ? WHERE KodTerminalu = ?"), { bytes, m_kodTerminalu });
    else
        connection()->Execute(QStringLiteral("INSERT INTO Touchscreen (KodTerminalu, Nastaveni) VALUES (?, ?)"),
            { m_kodTerminalu, bytes });
    // Reached only when the statement did not throw; another save from the same form then updates
    // the row instead of inserting it twice.
    m_rowExists = true;
}

// After a failed save the message is shown and the form stays open with the entered values, so the
// user can try again or leave with Storno.
void TNastaveniTouchscreenuFormular::A_OKExecute()
{
    try {
        UlozTouchscreen();
    } catch (const Exception& e) {
        ShowExceptionMessage(e);
        return;
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
        return;
    }
    done(mrOk);
}

// The dialog's result is not needed, because A_OKExecute has already saved before the form closes.
void TNastaveniTouchscreenuFormular::Execute(QWidget* owner, TCustomADODataSet* terminal)
{
    auto form = std::make_unique<TNastaveniTouchscreenuFormular>(owner, terminal);
    DialogService().execDialog(form.get(), mrCancel, form->windowTitle());
}
