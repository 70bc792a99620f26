/*
 * Runs bulk operations on one canteen's menus over a range of days. The static entry points hand a
 * heading, a verb and a lambda to run, which shows the dialog and, on OK, calls the operation
 * while the form still exists, because the operation reads canteen and dates from it. Confirming
 * is a single UPDATE whose failure is shown in a message. Deleting works day by day in
 * transactions, and correcting posts only the items whose order window differs from the rules;
 * both let failures out as exceptions.
 */
#include "domain/ordering/ui/F_HromadnaOperaceJidelnicku.h"

#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "domain/ordering/ui/MealsCommon.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "frame/BoundSQL.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

QString dayText(TDateTime day)
{
    return FormatDateTime(QStringLiteral("ddd dd/mm/yyyy"), day);
}

TAbstractDataModule& dataModule()
{
    // Checks the module and its connection together, so callers may dereference Connection without
    // a test of their own.
    TAbstractDataModule* dm = MainDataModule();
    if (!dm || !dm->Connection)
        throw Exception(QStringLiteral("Není připojena databáze."));
    return *dm;
}

// Both an empty column and a zero bound mean none; otherwise equal to the
// second, so that the rounding of a computed window never rewrites a row.
bool sameBound(const TField& field, TDateTime rule)
{
    // NULL becomes 0 here, which lets the next test treat both ways of storing "no bound" alike.
    // One missing and one set bound count as different.
    const TDateTime stored = field.IsNull() ? 0 : field.AsDateTime();
    if (stored == 0 || rule == 0)
        return stored == 0 && rule == 0;
    // A day has 86400 seconds, so 0.5 becomes 43200. A computed bound at 43200.3 seconds rounds to
    // the same number and matches; one at 43200.6 becomes 43201 and counts as changed.
    return std::llround(stored * 86400.0) == std::llround(rule * 86400.0);
}

} // namespace

THromadnaOperaceJidelnickuForm::THromadnaOperaceJidelnickuForm(QWidget* AOwner, TGConfigurationContainer*,
    TDateTime _datumJidelnicku, const QString& _refekta, const QString& heading, const QString& verb)
    : TAbstractDBForm(AOwner)
    , refekta(_refekta)
{
    setObjectName(QStringLiteral("F_HromadnaOperaceJidelnicku"));
    setWindowTitle(QStringLiteral("Jídelníček"));
    auto* main = new QVBoxLayout(this);
    // The helper builds the title, the canteen label and both date pickers; the members below only
    // keep pointers to them, and DatumOd and DatumDo depend on these being set.
    const mealsui::TMenuRangeHead head = mealsui::MenuRangeHead(this, main,
        { heading, QStringLiteral("Datum od"), "DTP_DatumOd", QStringLiteral("do"), "DTP_DatumDo" }, _datumJidelnicku);
    LabelNadpis = head.title;
    LabelRefektaPopis = head.canteenName;
    DTP_DatumOd = head.from;
    DTP_DatumDo = head.to;

    A_Provest = new QAction(verb, this);
    A_Provest->setObjectName(QStringLiteral("A_Provest"));
    A_Storno = new QAction(QStringLiteral("Storno"), this);
    A_Storno->setObjectName(QStringLiteral("A_Storno"));
    A_Storno->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(A_Provest);
    addAction(A_Storno);
    // The dialog's result is what run tests after closing: only mrOk lets the operation start.
    connect(A_Provest, &QAction::triggered, this, [this] {
        setResult(mrOk);
        accept();
    });
    connect(A_Storno, &QAction::triggered, this, [this] {
        setResult(mrCancel);
        reject();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    B_Provest = new QPushButton(verb, this);
    B_Provest->setObjectName(QStringLiteral("B_Provest"));
    B_Storno = new QPushButton(A_Storno->text(), this);
    B_Storno->setObjectName(QStringLiteral("B_Storno"));
    buttons->addWidget(B_Provest);
    buttons->addWidget(B_Storno);
    main->addLayout(buttons);
    // The buttons only trigger the actions, so a click and the Escape shortcut end the dialog
    // along the same path.
    connect(B_Provest, &QPushButton::clicked, A_Provest, &QAction::trigger);
    connect(B_Storno, &QPushButton::clicked, A_Storno, &QAction::trigger);

    // The canteen's name is only a caption: without a connection the lookup is skipped and the
    // dialog still opens, and an unknown code leaves the label empty.
    if (TADOConnection* c = mealsui::MainConnection()) {
        TADOQuery name(QStringLiteral("Q_Refekta"));
        name.setConnection(c);
        name.LockType = ltReadOnly;
        name.SQL().setText(QStringLiteral("SELECT popis FROM Rozdeleni WHERE kodTypuRozdeleni = 8 AND kod = :kod"));
        name.Parameters().ParamByName(QStringLiteral("kod")).Value = refekta;
        name.Open();
        LabelRefektaPopis->setText(name.IsEmpty() ? QString() : name.Fields()[0]->AsString());
    }
}

THromadnaOperaceJidelnickuForm::~THromadnaOperaceJidelnickuForm() = default;

TDateTime THromadnaOperaceJidelnickuForm::DatumOd() const
{
    return EncodeDateTime(DTP_DatumOd->date());
}

TDateTime THromadnaOperaceJidelnickuForm::DatumDo() const
{
    return EncodeDateTime(DTP_DatumDo->date());
}

QString THromadnaOperaceJidelnickuForm::RangeText(TDateTime od, TDateTime do_)
{
    // Whole days are compared, so 10.25 and 10.75 fall on the same day and give the single-day
    // text, while 10.75 and 11.25 give a range.
    if (std::floor(od) == std::floor(do_))
        return Format(_(QStringLiteral("pro den %s")), { dayText(od) });
    return Format(_(QStringLiteral("v rozmezí %s - %s")), { dayText(od), dayText(do_) });
}

template <class Run>
bool THromadnaOperaceJidelnickuForm::run(QWidget* AOwner, TGConfigurationContainer* _ccf, TDateTime day,
    const QString& canteen, const QString& heading, const QString& verb, Run operation)
{
    // The form is owned here and outlives the dialog's closing, so the operation can still read
    // the pickers; it is destroyed once the result has been returned.
    std::unique_ptr<THromadnaOperaceJidelnickuForm> form(
        new THromadnaOperaceJidelnickuForm(AOwner, _ccf, day, canteen, heading, verb));
    if (DialogService().execDialog(form.get(), mrCancel, form->windowTitle()) != mrOk)
        return false;
    return operation(*form);
}

bool THromadnaOperaceJidelnickuForm::PotvrzeniJidelnicku(
    QWidget* AOwner, TGConfigurationContainer* _ccf, TDateTime _datumJidelnicku, const QString& _refekta)
{
    // Confirming and withdrawing share Potvrdit; the flag picks the stored value, 1 or 0, and the
    // wording of every message.
    return run(AOwner, _ccf, _datumJidelnicku, _refekta, QStringLiteral("Potvrzení jídelníčku"),
        QStringLiteral("Potvrdit"), [](THromadnaOperaceJidelnickuForm& f) { return f.Potvrdit(true); });
}

bool THromadnaOperaceJidelnickuForm::ZruseniPotvrzeniJidelnicku(
    QWidget* AOwner, TGConfigurationContainer* _ccf, TDateTime _datumJidelnicku, const QString& _refekta)
{
    return run(AOwner, _ccf, _datumJidelnicku, _refekta, QStringLiteral("Zrušení potvrzení jídelníčku"),
        QStringLiteral("Zrušit potvrzení"), [](THromadnaOperaceJidelnickuForm& f) { return f.Potvrdit(false); });
}

bool THromadnaOperaceJidelnickuForm::SmazaniJidelnicku(
    QWidget* AOwner, TGConfigurationContainer* _ccf, TDateTime _datumJidelnicku, const QString& _refekta)
{
    return run(AOwner, _ccf, _datumJidelnicku, _refekta, QStringLiteral("Smazání jídelníčku"), QStringLiteral("Smazat"),
        [](THromadnaOperaceJidelnickuForm& f) { return f.Smazat(); });
}

bool THromadnaOperaceJidelnickuForm::OpravaCasuObjednavani(
    QWidget* AOwner, TGConfigurationContainer* _ccf, TDateTime _datumJidelnicku, const QString& _refekta)
{
    return run(AOwner, _ccf, _datumJidelnicku, _refekta, QStringLiteral("Oprava času objednávání podle pravidel"),
        QStringLiteral("Opravit"), [](THromadnaOperaceJidelnickuForm& f) { return f.Opravit(); });
}

bool THromadnaOperaceJidelnickuForm::Potvrdit(bool confirmed)
{
    // Both dates are read once, so the check, the question and the UPDATE work with the same
    // range.
    const TDateTime od = DatumOd(), do_ = DatumDo();
    // A reversed range confirms nothing: it is refused rather than reported
    // as done.
    if (do_ < od) {
        ErrorMsg(_(QStringLiteral("Datum \"do\" nesmí být menší než \"Datum od\"!")));
        return false;
    }
    const QString range = RangeText(od, do_);
    if (!QuestMsg(Format(confirmed ? _(QStringLiteral("Potvrdit jídelníček %s?"))
                                   : _(QStringLiteral("Zrušit potvrzení jídelníčku %s?")),
            { range })))
        return false;
    TAbstractDataModule& dm = dataModule();
    TWaitCursor hourglass;
    try {
        // Both ends are inclusive whole days: from the 3rd to the 5th covers the menus of three
        // days. One statement sets them all, whatever their earlier state.
        ExecuteSQL(dm,
            QStringLiteral("UPDATE Jidelnicek SET Potvrzeno = :potvrzeno WHERE KodTypuRozdeleni = 8 AND "
                           "Refekta = :refekta AND Den >= :od AND Den <= :do"),
            { { QStringLiteral("potvrzeno"), confirmed ? 1 : 0 }, { QStringLiteral("refekta"), refekta },
                { QStringLiteral("od"), QDateTimeFromDateTime(std::floor(od)) },
                { QStringLiteral("do"), QDateTimeFromDateTime(std::floor(do_)) } },
            confirmed ? QStringLiteral("Potvrzení jídelníčku") : QStringLiteral("Zrušení potvrzení jídelníčku"), true);
    } catch (const std::exception& e) {
        // The failure is reported here and turned into false, so the caller does not have to catch
        // it.
        ErrorMsg((confirmed ? _(QStringLiteral("Jídelníček se nepodařilo potvrdit!"))
                            : _(QStringLiteral("Potvrzení jídelníčku se nepodařilo zrušit!")))
            + QStringLiteral("\r\n") + QString::fromUtf8(e.what()));
        return false;
    }
    InfoMsg(confirmed ? _(QStringLiteral("Jídelníček potvrzen."))
                      : _(QStringLiteral("Potvrzení jídelníčku bylo zrušeno.")));
    // True means the statement ran without an error; it does not tell whether any menu lay in the
    // range.
    return true;
}

bool THromadnaOperaceJidelnickuForm::Smazat()
{
    // Cut to whole days because these values drive the loop and are compared with Den; a leftover
    // time of day would miss rows stored at midnight.
    const TDateTime od = std::floor(DatumOd()), do_ = std::floor(DatumDo());
    const QString range = RangeText(od, do_);
    if (!QuestMsg(Format(_(QStringLiteral("Smazat jídelníček %s?")), { range }), false))
        return false;
    // A deletion has to be agreed to twice; No to either question returns before the database is
    // touched.
    if (!QuestMsg(Format(_(QStringLiteral("Skutečně smazat jídelníček %s?")), { range }), false))
        return false;
    TAbstractDataModule& dm = dataModule();
    TADOConnection& c = *dm.Connection;
    TWaitCursor hourglass;
    bool deleted = false;
    // Whole days are exact in a floating-point date, so adding 1 lands precisely on the last day
    // and the inclusive test still processes it.
    for (TDateTime day = od; day <= do_; day += 1) {
        const QVariantMap values { { QStringLiteral("refekta"), refekta },
            { QStringLiteral("den"), QDateTimeFromDateTime(day) } };
        // Each day has its own transaction. If the range is the 3rd to the 5th and the 5th fails,
        // the 3rd and 4th are already committed and only the 5th is rolled back.
        c.BeginTrans();
        try {
            // The items go before the menu they belong to. Both deletes share the transaction, so
            // a failure in the second brings the items back as well.
            ExecuteSQL(dm,
                QStringLiteral("DELETE FROM PolozkaJidelnicku WHERE KodTypuRozdeleni = 8 AND Refekta = "
                               ":refekta AND Den = :den"),
                values, QStringLiteral("Smazání jídelníčku"), true);
            ExecuteSQL(dm,
                QStringLiteral("DELETE FROM Jidelnicek WHERE KodTypuRozdeleni = 8 AND Refekta = :refekta "
                               "AND Den = :den"),
                values, QStringLiteral("Smazání jídelníčku"), true);
            c.CommitTrans();
        } catch (const std::exception& e) {
            // The rollback comes before the new exception, which names the failing day and ends
            // the loop; later days are not attempted.
            c.RollbackTrans();
            throw Exception(Format(_(QStringLiteral("Nepodařilo se smazat jídelníček pro den %s.")), { dayText(day) })
                + QStringLiteral("\r\n") + QString::fromUtf8(e.what()));
        }
        // Set once a day has been committed, even if the deletes found no rows for it.
        deleted = true;
    }
    return deleted;
}

bool THromadnaOperaceJidelnickuForm::Opravit()
{
    TAbstractDataModule& dm = dataModule();
    TADOConnection& c = *dm.Connection;
    TWaitCursor hourglass;
    TADOQuery items(QStringLiteral("Q_PolozkaJidelnicku"));
    items.setConnection(&c);
    // The rows are sorted by columns the loop does not write, so posting an item does not change
    // its place in the order.
    items.SQL().setText(QStringLiteral("SELECT * FROM PolozkaJidelnicku WHERE KodTypuRozdeleni = 8 AND Refekta = "
                                       ":refekta AND Den >= :od AND Den <= :do ORDER BY Den, TypDennihoJidla, "
                                       "CisloNabidky"));
    items.Parameters().ParamByName(QStringLiteral("refekta")).Value = refekta;
    items.Parameters().ParamByName(QStringLiteral("od")).Value = QDateTimeFromDateTime(std::floor(DatumOd()));
    items.Parameters().ParamByName(QStringLiteral("do")).Value = QDateTimeFromDateTime(std::floor(DatumDo()));
    items.Open();
    bool changed = false;
    for (items.First(); !items.Eof(); items.Next()) {
        // Reset for every item: a bound left at 0 means no limit, and a value from the previous
        // row must not carry over.
        TDateTime od = 0, do_ = 0;
        // The rule depends on canteen, meal type and day, so it is worked out for each item
        // separately.
        Get_CasovyRozsahPrijmuObjednavek(&c, refekta, items.FieldByName(QStringLiteral("TypDennihoJidla")).AsString(),
            items.FieldByName(QStringLiteral("Den")).AsDateTime(), od, do_);
        TField& from = items.FieldByName(QStringLiteral("prijemObjednavek_Od"));
        TField& to = items.FieldByName(QStringLiteral("prijemObjednavek_Do"));
        // An item is skipped only when both bounds agree; if just one differs, both are written
        // again.
        if (sameBound(from, od) && sameBound(to, do_))
            continue;
        items.Edit();
        // A bound of 0 is stored as NULL, since 0 written as a date would be a real day in 1899.
        if (od == 0)
            from.Clear();
        else
            from.setValue(QDateTimeFromDateTime(od));
        if (do_ == 0)
            to.Clear();
        else
            to.setValue(QDateTimeFromDateTime(do_));
        try {
            items.Post();
        } catch (...) {
            // Drops the pending edit so the data set is not left in edit mode, then passes the
            // same exception on; the remaining items are not processed.
            items.Cancel();
            throw;
        }
        changed = true;
    }
    // False also when every item already matched the rules or the range held no items, so the
    // caller can tell that nothing was rewritten.
    return changed;
}
