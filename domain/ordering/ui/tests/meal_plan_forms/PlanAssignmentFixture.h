/*
 * Opens a person-form test program on its database, seeds meal plans, and drives the two-list
 * assignment form over one working relation. Assignments owns the program: open() has to succeed
 * before the other helpers are used, and clear() undoes a case's rows, rights, setting and
 * registrations. Page puts a query and a data source under the form, and its moves locate a row
 * and trigger the form's own actions. Results are read back from the table by a separate query, so
 * they show what was stored and not what the form displays. A Page uses the program's connection
 * and must be gone before the program is.
 */
#pragma once

// The meal plans of one working relation over the person form's fixture
// (today 15 June 2024): three plans, a second canteen membership of the
// prepaid diner, the page over one working relation and the assignments
// read back.

#include "domain/persons/tests/personform/PersonFormFixture.h"

#include "domain/ordering/ui/BI_StravovaciPlanOsoby.h"
#include "domain/ordering/ui/F_StravovaciPlan.h"
#include "domain/ordering/ui/OrderingClasses.h"
#include "domain/ordering/ui/SF_StravovaciPlanOsoby.h"
#include "frame/AShiftBrws.h"
#include "frame/AShiftForm.h"

#include <QAction>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

namespace planassignmenttest {

using namespace personformtest;

// Written in the ISO form that assignments() produces, so it can be joined straight into an
// expected row.
const QString kTodayText = QStringLiteral("2024-06-15");
const QString kNoCanteen = QStringLiteral("Chyba! Strávník není přiřazen v žádné refektě!");
const QString kNotIndividual = QStringLiteral(
    "Plán není individuální! Upravte jej v seznamu stravovacích plánů (menu Seznamy - Stravovací plány).");

// The page over one working relation, as the person form shows it.
struct Page {
    Page(Program& p, const TEmployment& e)
    {
        // The relation is opened before the form is created, so the form finds its master record
        // in place from the start.
        relation.setConnection(&p.c());
        relation.SQL().setText(
            QStringLiteral("select * from PracovniPomer where RC = :RC and OsobniCislo = :OsobniCislo"));
        relation.Parameters().ParamByName(QStringLiteral("RC")).Value = e.RC;
        relation.Parameters().ParamByName(QStringLiteral("OsobniCislo")).Value = e.OsobniCislo;
        relation.Open();
        source.setDataSet(&relation);
        form.reset(TAbstractShiftForm::Create<TSForm_StravovaciPlanOsoby>(nullptr, p.ccf.get(), &source));
        form->show();
        // Delivers what was posted while the form was being shown, so a case starts with that work
        // done.
        QCoreApplication::sendPostedEvents();
    }
    // The form reads through source and relation and has to go first. The order of the members
    // below gives the same result; keep the form declared last.
    ~Page() { form.reset(); }
    TCustomADODataSet* free() { return form->LeftBrowser->mainDataSet(); }
    TCustomADODataSet* assigned() { return form->RightBrowser->mainDataSet(); }
    // The cast is unchecked: it holds as long as the form's right browser is a
    // TStravovaciPlanOsobyBrowser.
    TStravovaciPlanOsobyBrowser* right() { return static_cast<TStravovaciPlanOsobyBrowser*>(form->RightBrowser); }
    QStringList freeIds()
    {
        // Walking the rows leaves the cursor at the end, so Locate a plan again before any move.
        // The ids are sorted as text, which would put "10" before "2".
        QStringList out;
        for (free()->First(); !free()->Eof(); free()->Next())
            out << free()->FieldByName(QStringLiteral("Id")).AsString();
        out.sort();
        return out;
    }
    void assign(int plan)
    {
        // A failed QVERIFY returns from this helper and not from the case: the move is left out,
        // the failure is recorded and the case runs on.
        QVERIFY(free()->Locate(QStringLiteral("Id"), plan));
        form->A_MoveRight->trigger();
    }
    void remove(int plan)
    {
        // Finds the row by plan alone, so a case that assigns one plan from two different days
        // could not choose between them here.
        QVERIFY(assigned()->Locate(QStringLiteral("IdPlanu"), plan));
        form->A_MoveLeft->trigger();
    }
    TADOQuery relation;
    TDataSource source;
    std::unique_ptr<TSForm_StravovaciPlanOsoby> form;
};

// One database for a test program's cases: each leaves it as it found it.
struct Assignments {
    std::unique_ptr<Program> p;

    bool open()
    {
        p = std::make_unique<Program>();
        // On failure p is null again, which is what the test classes and clear() go by.
        if (!p->open()) {
            p.reset();
            return false;
        }
        // Id, description and Individualni flag. Ids 1 to 3 are the seeded range: clear() deletes
        // plans and items above 3, so a fourth plan added here would need that limit raised.
        for (const auto& plan : { std::make_tuple(1, "Obědy", 0), std::make_tuple(2, "Večeře", 0),
                 std::make_tuple(3, "Individuální plán - Bártová Bára", 1) })
            p->canteen->insert(QStringLiteral("StravovaciPlan"),
                { { "Id", std::get<0>(plan) }, { "Popis", QString::fromUtf8(std::get<1>(plan)) }, { "Typ", 0 },
                    { "Perioda", 0 }, { "Individualni", std::get<2>(plan) } });
        // A second canteen beside J1, valid today as well.
        p->canteen->membership(kPrepaid, 8, QStringLiteral("J2"), QDate(2024, 1, 1));
        return true;
    }
    void clear()
    {
        if (!p)
            return;
        // The order matters: the FailDelete trigger would refuse the delete that follows it, and
        // the items of a plan go before the plan itself.
        for (const char* sql : { "drop trigger if exists FailDelete", "delete from StravovaciPlanOsoby",
                 "delete from PolozkaStravovacihoPlanu where IdPlanu > 3", "delete from StravovaciPlan where Id > 3",
                 "delete from SYS_DB_LOG" })
            p->c().Execute(QString::fromLatin1(sql));
        p->dialogs->messages.clear();
        p->security->noInsert.clear();
        p->security->noDelete.clear();
        p->module->settings->setBoolean(1, false);
        // The registry is shared by the whole process; classes left in it would add pages to the
        // person forms of later cases.
        FrameClassRegistry().clear();
    }
    // "plan:from:to:canteen" of the relation's assignments, by start and plan.
    QStringList assignments(const TEmployment& e)
    {
        TADOQuery q;
        q.setConnection(&p->c());
        q.SQL().setText(QStringLiteral("select IdPlanu, PlatnostOd, PlatnostDo, KodRefekty from StravovaciPlanOsoby "
                                       "where RC = :RC and OsobniCislo = :OC order by PlatnostOd, IdPlanu"));
        q.Parameters().ParamByName(QStringLiteral("RC")).Value = e.RC;
        q.Parameters().ParamByName(QStringLiteral("OC")).Value = e.OsobniCislo;
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next()) {
            // An open end is stored as null and gives an empty third part: plan 1 from today in J1
            // reads "1:2024-06-15::J1".
            const TField& to = q.FieldByName(QStringLiteral("PlatnostDo"));
            out << QStringLiteral("%1:%2:%3:%4")
                       .arg(q.FieldByName(QStringLiteral("IdPlanu")).AsString(),
                           DateOf(q.FieldByName(QStringLiteral("PlatnostOd")).AsDateTime()).toString(Qt::ISODate),
                           to.IsNull() ? QString() : DateOf(to.AsDateTime()).toString(Qt::ISODate),
                           q.FieldByName(QStringLiteral("KodRefekty")).AsString());
        }
        return out;
    }
    // Counts since the last clear(), which empties the log, so a case can expect exact numbers.
    int logRows(const QString& description)
    {
        return p->scalar(QStringLiteral("select count(*) from SYS_DB_LOG where GSrcDescription = :p0"), { description })
            .toInt();
    }
};

} // namespace planassignmenttest
