/*
 * Shows one large panel for each canteen membership of a working relation valid today and returns
 * the code of the canteen picked. Execute is the way in: the constructor opens the query, fits the
 * window to the rows and raises when there are none, then Execute moves to the suggested canteen
 * and runs the dialog. The current row of Q_Refekta is the selection, shared by the grid, the
 * initial positioning and the result. Touch, Enter and Esc all end in A_OKExecute or
 * A_CancelExecute.
 */
#include "domain/ordering/ui/F_VyberRefekty.h"

#include "domain/ordering/ui/ATouchscreenDialog.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/DBCGrids.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/WinColors.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>

namespace {

constexpr int kTypRefekty = 8;
constexpr int kTopPanelHeight = 60;
constexpr int kWidth = 600;

} // namespace

TVyberRefekty_Form::TVyberRefekty_Form(QWidget* AOwner, TADOConnection* _connection, const QString& _rc,
    const QString& _osobniCislo, TDateTime _datumNastupu)
    : TAbstractForm(AOwner)
{
    TWaitCursor wait;
    setObjectName(QStringLiteral("VyberRefekty_Form"));
    setWindowTitle(QStringLiteral("Výběr Refekty"));
    setFont(TouchscreenFont(27, false));

    TopPanel = new QLabel(QStringLiteral("Výběr refekty"), this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setAlignment(Qt::AlignCenter);
    TopPanel->setFont(TouchscreenFont(27, true));
    TopPanel->setGeometry(0, 0, kWidth, kTopPanelHeight);

    Q_Refekta = std::make_unique<TADOQuery>(QStringLiteral("Q_Refekta"));
    Q_Refekta->setConnection(_connection);
    DS_Refekta = std::make_unique<TDataSource>(Q_Refekta.get());

    DBCG_Refekta = new TDBCtrlGrid(this);
    DBCG_Refekta->setObjectName(QStringLiteral("DBCG_Refekta"));
    DBCG_Refekta->setGeometry(0, kTopPanelHeight, kWidth, PanelHeight);
    DBCG_Refekta->setPanelHeight(PanelHeight);
    DBCG_Refekta->Color = RGBColor(205, 216, 228);
    DBCG_Refekta->SelectedColor = RGBColor(88, 111, 150);
    DBCG_Refekta->FontColor = RGBColor(0, 0, 0);
    DBCG_Refekta->SelectedFontColor = RGBColor(255, 255, 255);
    DBT_Refekta = new TDBText(DBCG_Refekta->Panel());
    DBT_Refekta->setObjectName(QStringLiteral("DBT_Refekta"));
    DBT_Refekta->setAlignment(Qt::AlignCenter);
    // The text keeps 10 pixels free on both sides, which makes it 600 - 20 = 580 wide.
    DBT_Refekta->setGeometry(10, 0, kWidth - 20, PanelHeight);
    DBT_Refekta->setDataField(QStringLiteral("popis"));
    // A touch on a panel accepts at once; there is no separate button to confirm.
    DBCG_Refekta->OnClick = [this](TDBCtrlGrid*) { A_OKExecute(); };

    A_OK = new QAction(this);
    A_OK->setObjectName(QStringLiteral("A_OK"));
    A_OK->setShortcuts({ QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter) });
    connect(A_OK, &QAction::triggered, this, &TVyberRefekty_Form::A_OKExecute);
    addAction(A_OK);
    A_Cancel = new QAction(this);
    A_Cancel->setObjectName(QStringLiteral("A_Cancel"));
    A_Cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(A_Cancel, &QAction::triggered, this, &TVyberRefekty_Form::A_CancelExecute);
    addAction(A_Cancel);

    // The query is opened before the grid is attached, and the size is set last because it needs
    // the row count.
    Set_Q_Refekta(Q_Refekta.get(), _rc, _osobniCislo, _datumNastupu, Date());
    DBCG_Refekta->setDataSource(DS_Refekta.get());
    Q_RefektaAfterOpen();
    // Raised from the constructor, so the dialog is not shown and the caller of Execute gets an
    // exception, which differs from the empty string of a cancelled choice.
    if (Q_Refekta->IsEmpty())
        throw Exception(_(QStringLiteral("Aktuální osoba není zařazena v žádné refektě!")));
}

TVyberRefekty_Form::~TVyberRefekty_Form()
{
    TWaitCursor wait;
    // The grid is deleted by the base class after the query and data source members are gone, so
    // it is detached first.
    DBCG_Refekta->setDataSource(nullptr);
    Q_Refekta->Close();
}

// The parameter hides the member of the same name: being static, the method works on whatever
// query it is given, closing it first if it is open.
void TVyberRefekty_Form::Set_Q_Refekta(
    TADOQuery* Q_Refekta, const QString& _rc, const QString& _osobniCislo, TDateTime _datumNastupu, TDateTime _den)
{
    if (Q_Refekta->Active())
        Q_Refekta->Close();
    // Both ends of a membership count as valid and a missing end means it is still running. One
    // from 1 May to 5 May is found on 5 May but not on 6 May.
    Q_Refekta->SQL().setText(QStringLiteral(
        "select R.kod as kod, R.popis as popis from Rozdeleni R, RozdeleniOsob RO where (RO.KodTypuRozdeleni = "
        "R.KodTypuRozdeleni) "
        "and (RO.Rozdeleni = R.Kod) and (R.KodTypuRozdeleni = %1) and (RO.RC = :RC) and (RO.OsobniCislo = "
        ":OsobniCislo) and (RO.DatumNastupu = :DatumNastupu) and (RO.PlatnostOd <= :Den) and ((RO.PlatnostDo >= "
        ":Den2) or (RO.PlatnostDo is null)) order by RO.PlatnostOd desc, R.kod")
                                 .arg(kTypRefekty));
    TParameters& p = Q_Refekta->Parameters();
    p.ParamByName(QStringLiteral("RC")).Value = _rc;
    p.ParamByName(QStringLiteral("OsobniCislo")).Value = _osobniCislo;
    // The day is needed twice in the text and is bound under two names with the same value.
    const struct {
        const char* name;
        TDateTime value;
    } dates[] = { { "DatumNastupu", _datumNastupu }, { "Den", _den }, { "Den2", _den } };
    for (const auto& d : dates) {
        TParameter& param = p.ParamByName(QString::fromLatin1(d.name));
        param.DataType = ftDate;
        // The time of day is cut off, since 5 May 14:30 would compare as later than a membership
        // ending on 5 May.
        param.Value = DateOf(d.value);
    }
    Q_Refekta->Open();
}

void TVyberRefekty_Form::Q_RefektaAfterOpen()
{
    // Three canteens give a grid of 3 * 80 = 240 pixels and a window of 240 + 60 = 300. An empty
    // result is sized as one panel, so the height does not fall to zero before the constructor
    // raises.
    const int rows = qMax(1, Q_Refekta->RecordCount());
    DBCG_Refekta->setRowCount(rows);
    DBCG_Refekta->resize(DBCG_Refekta->width(), rows * DBCG_Refekta->PanelHeight());
    setFixedSize(kWidth, rows * DBCG_Refekta->PanelHeight() + DBCG_Refekta->y());
}

QString TVyberRefekty_Form::Execute(QWidget* AOwner, TADOConnection* _connection, const QString& _rc,
    const QString& _osobniCislo, TDateTime _datumNastupu, const QString& kodRefekty)
{
    TVyberRefekty_Form form(AOwner, _connection, _rc, _osobniCislo, _datumNastupu);
    // The result is not checked: a suggested code outside the memberships is no error and the
    // dialog still opens.
    if (!kodRefekty.isEmpty())
        form.Q_Refekta->Locate(QStringLiteral("kod"), kodRefekty);
    if (form.exec() != QDialog::Accepted || form.Q_Refekta->IsEmpty())
        return QString();
    // Reads the row that is current when the dialog closes, while the form and its query still
    // exist.
    return form.Q_Refekta->FieldByName(QStringLiteral("kod")).AsString();
}

void TVyberRefekty_Form::A_OKExecute()
{
    accept();
}

void TVyberRefekty_Form::A_CancelExecute()
{
    reject();
}

bool TVyberRefekty_Form::HandleEnterKey(Qt::KeyboardModifiers)
{
    // Chooses whatever modifiers are held, and true reports the key as handled.
    A_OKExecute();
    return true;
}

void TVyberRefekty_Form::keyPressEvent(QKeyEvent* event)
{
    // The form has no field that would take the key: Enter chooses, Esc cancels.
    switch (event->key()) {
    // Key_Return is the main key and Key_Enter the one on the numeric keypad, so both are needed.
    // These cases return without calling the base class, so that one press is not handled twice.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        A_OKExecute();
        return;
    case Qt::Key_Escape:
        A_CancelExecute();
        return;
    default:
        TAbstractForm::keyPressEvent(event);
    }
}
