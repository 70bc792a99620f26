/*
 * Shared ground for the tests of the access-group browser. A test constructs BrowserEnv, calls
 * openWorld to fill the database and then members to open browser, record form and member page in
 * one go; showMembers does the last step alone for a form the test has built itself. Shown lists
 * and stored memberships are both turned into sorted text of one format, so they can be compared
 * with each other and with literals. A scripted answer for the validity dialog is supplied as
 * well.
 */
#pragma once

// The access-group browser over the seeded canteen database of the
// access-group rights (admin/tests/access_group_rights), today fixed at
// 20 March 2024, with three more employments of one person ending
// yesterday, today and later, members of C; kBilled also an expired member
// of A.

#include "admin/tests/access_group_rights/AccessGroupFixture.h"

#include "admin/B_PristupoveSkupiny.h"
#include "admin/F_PristupovaSkupina.h"
#include "admin/SF_ClenovePristupoveSkupiny.h"
#include "frame/ABrForm.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBGrids.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QPushButton>
#include <QRadioButton>

namespace abtest {

using namespace agtest;
using refektatest::TEmployment;

// The names refer to the end dates given in openWorld; the date here goes into DatumNastupu. The
// shared RC makes the three employments belong to one person.
inline const TEmployment kYesterday { QStringLiteral("9001019999"), QStringLiteral("201"), QDate(2023, 1, 1) };
inline const TEmployment kToday { QStringLiteral("9001019999"), QStringLiteral("202"), QDate(2023, 2, 1) };
inline const TEmployment kLater { QStringLiteral("9001019999"), QStringLiteral("203"), QDate(2023, 3, 1) };

class BrowserEnv : public Env {
public:
    explicit BrowserEnv(
        const QString& user = QStringLiteral("admin"), const QString& password = QStringLiteral("Heslo1"))
        : Env(user, password)
    {
        SetClock([] { return QDateTime(QDate(2024, 3, 20), QTime(12, 0)); });
    }
    ~BrowserEnv()
    {
        // The form was created on the browser and its dataset, so it goes first. The clock is
        // released last, so that the fixed day does not outlive this object.
        form.reset();
        browser.reset();
        SetClock(nullptr);
    }

    bool openWorld()
    {
        // A false result means the database could not be opened and nothing was inserted; callers
        // then leave the test.
        if (!open())
            return false;
        canteen.person(kYesterday.RC, QStringLiteral("Konečná"), QStringLiteral("Eva"));
        canteen.employment(kYesterday, QDate(2024, 3, 19));
        canteen.employment(kToday, QDate(2024, 3, 20));
        canteen.employment(kLater, QDate(2024, 4, 30));
        // The person and the employments are in place before the memberships that refer to them.
        // The empty braces give a null PlatnostDo, a membership without end.
        for (const TEmployment& e : { kYesterday, kToday, kLater })
            member(QStringLiteral("C"), e, QDate(2024, 1, 1), {});
        member(QStringLiteral("A"), kBilled, QDate(2023, 1, 1), QDate(2023, 12, 31));
        return true;
    }
    void member(const QString& group, const TEmployment& e, const QDate& from, const QVariant& to)
    {
        canteen.insert(QStringLiteral("PrirazeniOsobDoPristSkup"),
            { { "Kod", group }, { "RC", e.RC }, { "OsobniCislo", e.OsobniCislo }, { "DatumNastupu", e.DatumNastupu },
                { "PlatnostOd", from }, { "PlatnostDo", to } });
    }

    // The browser, its record form on the group and the member page shown.
    TSForm_ClenovePristupoveSkupiny* members(const QString& group)
    {
        // Replaces the browser before the form, so a form left from an earlier call has to be
        // reset first. Returns null when the group does not exist.
        browser.reset(TAbstractBrowser::Create<TCSB_PristupoveSkupiny>(nullptr, settings.get(), QString(), nullptr));
        TCustomADODataSet* ds = browser->mainDataSet();
        // The form is given this same dataset, so the row located here is the group it shows.
        if (!ds->Locate(QStringLiteral("Kod"), group))
            return nullptr;
        form.reset(TAbstractBrowserForm::Create<TFormMP_PristupovaSkupina>(browser.get(), settings.get(), ds));
        form->show();
        return showMembers();
    }
    TSForm_ClenovePristupoveSkupiny* showMembers()
    {
        form->PageControl->setActivePage(form->TabSheetClenove);
        form->PageControlChange();
        // Null when the panel holds no nested form or one of another class, hence the check in the
        // callers.
        return qobject_cast<TSForm_ClenovePristupoveSkupiny*>(
            TAbstractShiftForm::findFirstNestedShiftForm(form->PanelClenove));
    }

    // "RC/OsobniCislo" of a list's rows, sorted; the right list adds
    // "|from|to" (to empty when open).
    static QStringList rows(TCustomADODataSet* d, bool withValidity = false)
    {
        // Walks the dataset itself and leaves its cursor at the end. With validity, an open
        // membership ends in a bare bar, as in "|2024-01-01|", while an ended one reads
        // "|2023-01-01|2023-12-31".
        QStringList out;
        for (d->First(); !d->Eof(); d->Next()) {
            QString row = d->FieldByName(QStringLiteral("RC")).AsString().trimmed() + QLatin1Char('/')
                + d->FieldByName(QStringLiteral("OsobniCislo")).AsString().trimmed();
            if (withValidity) {
                const auto day = [&](const char* f) {
                    const TField& field = d->FieldByName(QString::fromLatin1(f));
                    return field.IsNull() ? QString() : DateOf(field.AsDateTime()).toString(Qt::ISODate);
                };
                row += QLatin1Char('|') + day("PlatnostOd") + QLatin1Char('|') + day("PlatnostDo");
            }
            out << row;
        }
        out.sort();
        return out;
    }
    // The memberships of a group as stored.
    QStringList stored(const QString& group)
    {
        QStringList out;
        TADOQuery q;
        q.setConnection(&data());
        // Reads the table without any join or filter, so it also returns memberships that the
        // form's lists leave out.
        q.SQL().setText(QStringLiteral("select * from PrirazeniOsobDoPristSkup where Kod = :p0"));
        q.Parameters().ParamByName(QStringLiteral("p0")).Value = group;
        q.Open();
        return rows(&q, true);
    }
    // Has to keep the format of rows without validity, since tests compare the two as plain
    // strings.
    static QString key(const TEmployment& e) { return e.RC + QLatin1Char('/') + e.OsobniCislo; }

    std::unique_ptr<TCSB_PristupoveSkupiny> browser;
    std::unique_ptr<TFormMP_PristupovaSkupina> form;
};

// The validity dialog answered: "Platnost do" ticked or not, OK.
inline TScriptedDialogService::DialogAnswer validity(bool withEnd, const QDate& end = QDate())
{
    // Captured by value, because the answer runs after this function has returned. The box is
    // clicked only if its state differs, as a click toggles it; the click also runs the dialog's
    // own handlers, which setting the date afterwards relies on for an enabled picker.
    return [=](QDialog* dialog) {
        auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("CB_PlatnostDo"));
        if (box->isChecked() != withEnd)
            box->click();
        if (withEnd)
            dialog->findChild<QDateTimeEdit*>(QStringLiteral("DTP_PlatnostDo"))->setDate(end);
        dialog->findChild<QPushButton*>(QStringLiteral("B_OK"))->click();
        return dialog->result();
    };
}

} // namespace abtest
