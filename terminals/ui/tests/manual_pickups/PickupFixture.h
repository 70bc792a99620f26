/*
 * Opens the two manual pick-up dialogs, makes choices in them and reads the resulting rows back as
 * plain text that a case can compare whole. The cases open a dialog with meal() or goods(),
 * trigger an insert and then look at the rows through pickUpIds(), row() and orders(). The readers
 * use the same connection c() that clearRows() cleans between cases.
 */
#pragma once

// The manual pick-up dialogs over the canteen fixture: the main data module
// of the manual operation tests, a day of the fixture's confirmed menu and
// the pick-up rows read back.

#include "terminals/ui/tests/manual_base/ManualBaseFixture.h"

#include "domain/testing/SchemaProbe.h"
#include "terminals/ui/F_ManualniVkladaniOdberuJidla.h"
#include "terminals/ui/F_ManualniVkladaniOdberuZbozi.h"

#include <QLineEdit>
#include <QSpinBox>

namespace pickuptest {

using namespace manualbasetest;

const QDate kDay(2024, 3, 5);
const QString kClosed = QStringLiteral("Na den 15.1.2024 nelze vložit odběr stravy, období leden 2024 je uzavřené!");
const QString kDone = QStringLiteral("Záznam odberu jídla úspěšně vložen do databáze.");

struct Pickups : Manual {
    // What a case wrote or changed, gone again.
    void clearRows()
    {
        // The menu and Rozdeleni are not among these tables, so a case that changes them has to
        // put them back itself. The trigger is made by a single case, hence "if exists".
        for (const char* sql : { "drop trigger if exists ThirdPortion", "delete from PuvodniOdber",
                 "delete from ObjednaneJidlo", "delete from SYS_DB_LOG", "delete from Zbozi" })
            c().Execute(QString::fromLatin1(sql));
        dialogs->messages.clear();
        security->noFieldEdit.clear();
    }
    // Without a diner the form gets empty keys and a zero date. Posted events are delivered before
    // returning, so work the form queued while showing is done when the case starts. The caller
    // owns the form.
    std::unique_ptr<TForm_ManualniVkladaniOdberuJidla> meal(
        const QDate& day = kDay, const TEmployment* who = nullptr, const QString& type = QString())
    {
        auto f = std::make_unique<TForm_ManualniVkladaniOdberuJidla>(nullptr, t(day), who ? who->RC : QString(),
            who ? who->OsobniCislo : QString(), who ? t(who->DatumNastupu) : 0, type);
        f->show();
        QCoreApplication::sendPostedEvents();
        return f;
    }
    std::unique_ptr<TForm_ManualniVkladaniOdberuZbozi> goods(const QDate& day = kDay, const TEmployment* who = nullptr)
    {
        auto f = std::make_unique<TForm_ManualniVkladaniOdberuZbozi>(nullptr, t(day), who ? who->RC : QString(),
            who ? who->OsobniCislo : QString(), who ? t(who->DatumNastupu) : 0, QString());
        f->show();
        QCoreApplication::sendPostedEvents();
        return f;
    }
    // The item chosen as a user chooses it in the combo by description.
    static void chooseItem(TForm_ManualniVkladaniOdberuJidla& f, int id)
    {
        // The click handler is called by hand so that the form's reaction to a user's choice runs
        // too, such as bringing the combo by offer number to the same item.
        f.DBLCB_PolozkaJidelnicku->setKeyValue(id);
        f.DBLCB_PolozkaJidelnickuClick();
    }
    static void chooseDiner(TManualniOperaceForm& f, const TEmployment& e) { f.setZvolenyKlic(keyOf(e)); }
    int item(const QString& type = QStringLiteral("OB"), int offer = 1) { return canteen->itemAt(kDay, type, offer); }
    qint64 count(const QString& sql, const QVariantList& values = {})
    {
        return refektatest::count(&c(), sql, values);
    }
    // One pick-up row as "column=value" texts in the insert's order.
    QStringList row(int id, const QStringList& columns)
    {
        TADOQuery q;
        q.setConnection(&c());
        q.SQL().setText(QStringLiteral("select * from PuvodniOdber where ID = %1").arg(id));
        q.Open();
        QStringList out;
        for (const QString& col : columns) {
            const TField& f = q.FieldByName(col);
            QString v;
            // Null is spelled out so that it differs from an empty text. Dates are cut to the
            // minute, and other values come as the field's own text, for example "Mnozstvi=2,5".
            if (f.IsNull())
                v = QStringLiteral("null");
            else if (f.DataType() == ftDateTime || f.DataType() == ftDate)
                v = QDateTimeFromDateTime(f.AsDateTime()).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
            else
                v = f.AsString();
            out << col + QLatin1Char('=') + v;
        }
        return out;
    }
    // Ascending IDs let a case match the first entry to the first portion written, the second to
    // the second, and so on.
    QList<int> pickUpIds()
    {
        QList<int> ids;
        TADOQuery q;
        q.setConnection(&c());
        q.SQL().setText(QStringLiteral("select ID from PuvodniOdber order by ID"));
        q.Open();
        for (; !q.Eof(); q.Next())
            ids << q.Fields()[0]->AsInteger();
        return ids;
    }
    // "order:pick-up:time dispensed" of the orders of the item, in the order made.
    QStringList orders(int item)
    {
        // An order not dispensed has two empty parts: order 7 gives "7::", and served by pick-up 3
        // at ten it gives "7:3:10:00".
        TADOQuery q;
        q.setConnection(&c());
        q.SQL().setText(QStringLiteral(
            "select ID, IDPuvodnihoOdberu, DatumCasVydani from ObjednaneJidlo where IDPolozkyJidelnicku = %1 "
            "order by ID")
                            .arg(item));
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next())
            out << QStringLiteral("%1:%2:%3")
                       .arg(q.Fields()[0]->AsString(), q.Fields()[1]->AsString(),
                           q.Fields()[2]->IsNull()
                               ? QString()
                               : QDateTimeFromDateTime(q.Fields()[2]->AsDateTime()).toString(QStringLiteral("HH:mm")));
        return out;
    }
};

} // namespace pickuptest
