/*
 * Drives a real editor window through mouse clicks, key events and actions, then reads the outcome
 * back along three paths: the widgets, the menu model and plain SQL on the database. A case opens
 * the Fixture, installs Clocks and then calls openEditor; the other helpers work on that window or
 * on the fixture's database. Answers to dialogs are queued before the click that raises them. The
 * checks inside clickCell and typeItem return from the helper alone, so a case runs on after one
 * of them fails.
 */
#pragma once

// What the menu editor's tests share: the clocks, the editor opened by
// its registered name, and readers and typists of its controls.

#include "domain/ordering/ui/tests/OrderingUiFixture.h"

#include "client/mainWin.h"
#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "domain/ordering/ListJidelnicek.h"
#include "domain/ordering/Mgr_Objednavani.h"
#include "domain/ordering/ui/F_HromadnaOperaceJidelnicku.h"
#include "domain/ordering/ui/F_Jidelnicek.h"
#include "foundation/ClockSeam.h"
#include "foundation/RegionalSettings.h"
#include "frame/ANestBrw.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace orderinguitest;
using TEditor = TForm_Jidelnicek;

namespace menueditortest {

// A Friday, so the week of Monday 18 to Friday 22 March lies wholly ahead of it.
inline const QDate kToday(2024, 3, 15);

inline QDate day(int d, int m = 3)
{
    return QDate(2024, m, d);
}

// A macro because the bare return has to leave the test slot itself, which a function could not
// do. It fits only functions that return void.
#define MENU_EDITOR_OPEN_OR_SKIP(f, seed)                                                                              \
    if (!(f).open(seed))                                                                                               \
        return;

// The clocks of a case: today and the server's time.
struct Clocks {
    // Both clocks are global, and the lambdas hold copies, so the arguments may be temporaries.
    // The two are set apart on purpose: a case can have today on 15 March and the server on 18
    // March.
    Clocks(const QDate& today, const QDateTime& server)
    {
        SetClockForTests([today] { return EncodeDateTime(today, QTime(9, 0)); });
        TMgr_Objednavani::SetServerClock([server](TADOConnection&) { return DateTimeFromQDateTime(server); });
    }
    ~Clocks()
    {
        // Empty functions take the overrides out again, so a fixed time does not leak into the
        // next case. Declared before the editor, Clocks is destroyed after it, and the editor sees
        // fixed clocks until it is gone.
        SetClockForTests({});
        TMgr_Objednavani::SetServerClock({});
    }
};

// Goes through the registry as the application does. The result is null when the name is not
// registered or gives another class, so callers check it first. The form has no parent: the caller
// owns it and must let it go before the fixture whose connection it was given.
inline std::unique_ptr<TEditor> openEditor(Fixture& f)
{
    TNonModalFormFactory factory = f.registry.nonModalFormFactory(QStringLiteral("TForm_Jidelnicek"));
    if (!factory)
        return {};
    std::unique_ptr<TEditor> e(qobject_cast<TEditor*>(factory(nullptr, f.ccf.get(), QString(), nullptr)));
    if (e) {
        // A fixed size keeps the cell rectangles and the screenshot comparable between runs.
        e->resize(1180, 780);
        e->show();
        e->activateWindow();
        (void)QTest::qWaitForWindowExposed(e.get());
    }
    return e;
}

inline void clickCell(TEditor& e, const QDate& d)
{
    // The point holds the column in x and the row in y, hence the swapped order for the model's
    // index. A negative x means that the shown grid has no such day.
    const QPoint cell = e.SG_Kalendar->cellOf(EncodeDateTime(d));
    QVERIFY2(cell.x() >= 0, qPrintable(d.toString()));
    const QRect r = e.SG_Kalendar->visualRect(e.SG_Kalendar->model()->index(cell.y(), cell.x()));
    QTest::mouseClick(e.SG_Kalendar->viewport(), Qt::LeftButton, {}, r.center());
}

// The rows of the dataset as "type number description price".
inline QStringList rows(TCustomADODataSet* ds)
{
    QStringList out;
    if (!ds->Active() || ds->IsEmpty())
        return out;
    // Walking the rows moves the cursor the editor itself uses, so the place is kept and restored;
    // without it, reading would change the current item.
    const TBookmark at = ds->GetBookmark();
    for (ds->First(); !ds->Eof(); ds->Next())
        out << QStringLiteral("%1 %2 %3")
                   .arg(ds->FieldByName(QStringLiteral("TypDennihoJidla")).AsString(),
                       ds->FieldByName(QStringLiteral("CisloNabidky")).AsString(),
                       ds->FieldByName(QStringLiteral("PopisNabidky")).AsString());
    ds->GotoBookmark(at);
    return out;
}

inline QString current(TEditor& e)
{
    // Reads the row the cursor stands on without moving it, as in "OB 2". The marker keeps an
    // empty menu distinct from a real item.
    TCustomADODataSet* ds = e.Q_Polozky.get();
    if (!ds->Active() || ds->IsEmpty())
        return QStringLiteral("<none>");
    return ds->FieldByName(QStringLiteral("TypDennihoJidla")).AsString() + QLatin1Char(' ')
        + ds->FieldByName(QStringLiteral("CisloNabidky")).AsString();
}

inline bool containsColor(const QImage& image, const QRect& r, const QColor& color)
{
    // Both bounds are inclusive and clipped to the image, so a rectangle outside it gives false.
    // The match is exact: a blended edge pixel does not count.
    for (int y = qMax(0, r.top()); y <= qMin(image.height() - 1, r.bottom()); ++y)
        for (int x = qMax(0, r.left()); x <= qMin(image.width() - 1, r.right()); ++x)
            if (QColor(image.pixel(x, y)) == color)
                return true;
    return false;
}

inline QRect cellRect(TEditor& e, const QDate& d)
{
    const QPoint cell = e.SG_Kalendar->cellOf(EncodeDateTime(d));
    return e.SG_Kalendar->visualRect(e.SG_Kalendar->model()->index(cell.y(), cell.x()));
}

// The cases expect 0 for a day without a menu, 1 for an unconfirmed one and 2 for a confirmed one;
// -1 says that no cell was found.
inline int stateOf(TEditor& e, const QDate& d)
{
    const QPoint cell = e.SG_Kalendar->cellOf(EncodeDateTime(d));
    TJidelnicekKalendarBunka* b = e.SG_Kalendar->bunka(cell.y(), cell.x());
    return b ? b->typJidelnicku : -1;
}

// Types a text into an edit as a user would: focus, select all, keys.
inline void typeInto(QWidget* edit, const QString& text)
{
    edit->setFocus(Qt::OtherFocusReason);
    // With all text selected, the first key replaces the old value; otherwise the new text would
    // be added to it.
    if (auto* line = qobject_cast<QLineEdit*>(edit))
        line->selectAll();
    // Key by key with the text each gives: QTest's own typing knows ASCII only.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// The row of the list holding the key.
inline int rowOfKey(TDBLookupComboBox* box, const QString& key)
{
    // The row counts from 0 in the list's own order, as SelectRow is given it. The first match
    // wins, keys are compared as text, and the list's cursor stays where the search stopped.
    TCustomADODataSet* list = box->ListSource()->DataSet();
    int row = 0;
    for (list->First(); !list->Eof(); list->Next(), ++row)
        if (list->FieldByName(box->KeyField()).AsString() == key)
            return row;
    return -1;
}

// "Nová", the offer typed: number, type, description, price A, "Uložit".
inline void typeItem(TEditor& e, int number, const QString& type, const QString& text, const QString& price)
{
    // The new record must be in insert state with the focus on the number before any key is sent.
    // The return to browse state at the end shows that the save went through.
    e.A_PridatPolozku->trigger();
    QCOMPARE(e.Q_Polozky->State(), dsInsert);
    QCOMPARE(e.focusWidget(), static_cast<QWidget*>(e.DBEdit_CisloNabidky));
    typeInto(e.DBEdit_CisloNabidky, QString::number(number));
    e.DBLCB_Typ->SelectRow(rowOfKey(e.DBLCB_Typ, type));
    typeInto(e.DBEdit_Popis, text);
    typeInto(e.DBEdit_Cena[0], price);
    QTest::mouseClick(e.B_Ulozit, Qt::LeftButton);
    QCOMPARE(e.Q_Polozky->State(), dsBrowse);
}

// One day's confirmed items in the menu model: "type number description
// price od/do" with the window as "d.M. H:mm".
inline QStringList modelOf(Fixture& f, const QDate& d)
{
    // A fresh list is loaded from the database for canteen J1, so the result shows what was stored
    // and not what the editor holds.
    TListJidelnicek list;
    list.NactiJidelnicek(&f.data(), EncodeDateTime(d), QStringLiteral("J1"), nullptr);
    QStringList out;
    // A zero time stands for a missing limit and prints as "-".
    auto t = [](TDateTime v) { return v == 0 ? QStringLiteral("-") : FormatDateTime(QStringLiteral("d.m. h:nn"), v); };
    for (int i = 0; i < list.Count(); ++i) {
        const TInfoJidelnicku* x = list[i];
        out << QStringLiteral("%1 %2 %3 %4 %5/%6")
                   .arg(x->typDennihoJidla)
                   .arg(x->cisloNabidky)
                   .arg(x->popisNabidky)
                   .arg(x->cenaJidla_A)
                   .arg(t(x->prijemObjednavek_Od), t(x->prijemObjednavek_Do));
    }
    return out;
}

// The bulk dialog answered with OK over the range.
inline void answerRange(Fixture& f, const QDate& from, const QDate& to)
{
    // The lambda runs later, when the dialog opens, so it holds the dates by value. A dialog of
    // another class is cancelled and not filled in.
    f.dialogs->answerDialog([=](QDialog* d) {
        auto* form = qobject_cast<THromadnaOperaceJidelnickuForm*>(d);
        if (!form)
            return int(mrCancel);
        form->DTP_DatumOd->setDate(from);
        form->DTP_DatumDo->setDate(to);
        return int(mrOk);
    });
}

inline QString itemText(Fixture& f, const QString& where)
{
    // The condition goes into the SQL as it stands. NULL columns print as "-", because one NULL
    // would make the whole joined text NULL. Descending type puts PO before OB.
    return f.text(
        QStringLiteral("SELECT GROUP_CONCAT(x, ' | ') FROM (SELECT TypDennihoJidla || ' ' || CisloNabidky || "
                       "' ' || IFNULL(PopisNabidky, '-') || ' ' || IFNULL(popisNabidkyVTerminalu, '-') || ' ' "
                       "|| IFNULL(cenaJidla_A, '-') || ' ' || IFNULL(prijemObjednavek_Od, '-') || ' ' || "
                       "IFNULL(prijemObjednavek_Do, '-') || ' ' || objednavkyNepovoleny || ' ' || "
                       "omezit_MaxPocetObjOsoby AS x FROM PolozkaJidelnicku WHERE %1 ORDER BY "
                       "TypDennihoJidla DESC, CisloNabidky)")
            .arg(where));
}

} // namespace menueditortest

using namespace menueditortest;
