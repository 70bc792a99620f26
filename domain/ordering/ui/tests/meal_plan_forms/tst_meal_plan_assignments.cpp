// Assigning meal plans to a working relation: the shared plans offered, the
// canteen of today, removal by start day.
#include "domain/ordering/ui/tests/meal_plan_forms/PlanAssignmentFixture.h"

using namespace planassignmenttest;

// The cases share one database, and cleanup() takes their assignments away again. Moves go through
// the form's actions, while some rows are inserted directly where a start day other than today is
// needed.
class TestMealPlanAssignments : public QObject {
    Q_OBJECT

    Assignments m_a;
    // Not owned: it points into m_a and stays null when open() fails.
    Program* m_p = nullptr;

    QStringList assignments(const TEmployment& e) { return m_a.assignments(e); }
    int logRows(const QString& description) { return m_a.logRows(description); }

private Q_SLOTS:
    void initTestCase()
    {
        if (m_a.open())
            m_p = m_a.p.get();
    }
    void cleanupTestCase()
    {
        m_p = nullptr;
        m_a.p.reset();
    }
    void init()
    {
        // Skipping here leaves the case body unrun, so the cases may use m_p without a test of
        // their own.
        if (!m_p)
            QSKIP("no database");
    }
    void cleanup() { m_a.clear(); }

    void sharedPlansOnTheLeftOnly()
    {
        Page page(*m_p, kPrepaid);
        QCOMPARE(page.form->P_Nevybrane->text(), QStringLiteral("Dostupné plány"));
        QCOMPARE(page.form->P_Vybrane->text(), QStringLiteral("Přiřazené plány"));
        // Plan 3 has Individualni set and is therefore not offered; the ids are compared as sorted
        // text.
        QCOMPARE(page.freeIds(), (QStringList { "1", "2" }));
        QVERIFY(page.assigned()->IsEmpty());
        // Moving everything at once is off in both directions, while the single move to the right
        // stays available.
        QVERIFY(!page.form->B_MoveAllRight->isVisible());
        QVERIFY(!page.form->A_MoveAllRight->isEnabled());
        QVERIFY(!page.form->A_MoveAllLeft->isEnabled());
        QVERIFY(page.form->A_MoveRight->isEnabled());
        // The left list is for choosing and cannot be edited; posting a changed record belongs to
        // the right side.
        QVERIFY(page.form->LeftBrowser->DBGrid->ReadOnly());
        QVERIFY(!page.form->LeftBrowser->A_PostCurrentRecord->isVisible());
        QVERIFY(page.form->RightBrowser->A_PostCurrentRecord->isVisible());
        QCOMPARE(page.right()->A_NovyIndividualni->text(), QStringLiteral("Nový individuální plán"));
        QCOMPARE(page.right()->A_NovyIndividualni->toolTip(), QStringLiteral("Vytvoří nový individuální plán"));
    }

    void assignAndRemove()
    {
        Page page(*m_p, kPrepaid);
        page.assign(1);
        QCOMPARE(m_p->messageTexts(), QStringList());
        // The lowest code among the canteens valid today: J1 beside J2.
        QCOMPARE(assignments(kPrepaid), QStringList { "1:" + kTodayText + "::J1" });
        QCOMPARE(logRows(QStringLiteral("Přiřazen stravovací plán osobě")), 1);
        QCOMPARE(page.assigned()->RecordCount(), 1);
        QCOMPARE(page.assigned()->FieldByName(QStringLiteral("Popis")).AsString(), QStringLiteral("Obědy"));
        // The row stores the code J1; the lookup field turns it into the canteen's description.
        QCOMPARE(page.assigned()->FieldByName(QStringLiteral("RefektaLookup")).AsString(), QStringLiteral("Jídelna Sever"));
        // A second plan on the same day meets the key of the assignment.
        page.assign(2);
        QCOMPARE(m_p->messageTexts().size(), 1);
        QVERIFY2(m_p->messageTexts().first().startsWith(
                     QStringLiteral("Chyba při přiřazení stravovacího plánu osobě!\n")),
            qPrintable(m_p->messageTexts().first()));
        // The expected first line is 46 characters long with its line break, so a size above 50
        // demands at least five more: the reason has to follow the heading.
        QVERIFY(m_p->messageTexts().first().size() > 50);
        QCOMPARE(assignments(kPrepaid), QStringList { "1:" + kTodayText + "::J1" });
        // The refused assignment left its message behind, and the removal is expected to add none.
        m_p->dialogs->messages.clear();
        page.remove(1);
        QCOMPARE(m_p->messageTexts(), QStringList());
        QVERIFY(assignments(kPrepaid).isEmpty());
        QCOMPARE(logRows(QStringLiteral("Zrušeno přiřazení stravovacího plánu osobě")), 1);
        QVERIFY(page.assigned()->IsEmpty());
    }

    void editsValidityAndCanteenInThePanel()
    {
        Page page(*m_p, kPrepaid);
        page.assign(1);
        TStravovaciPlanOsobyBrowser* right = page.right();
        QCOMPARE(right->DBE_PlatnostOd->text(), QStringLiteral("15.6.2024"));
        right->DBLCB_Refekta->setFocus();
        page.assigned()->Edit();
        page.assigned()->FieldByName(QStringLiteral("KodRefekty")).setAsString(QStringLiteral("J2"));
        page.assigned()->FieldByName(QStringLiteral("PlatnostDo")).setAsDateTime(EncodeDate(2024, 12, 31));
        // Checked before the trigger, since a disabled action would ignore it and the edit would
        // stay unposted.
        QVERIFY(right->A_PostCurrentRecord->isEnabled());
        right->A_PostCurrentRecord->trigger();
        QCOMPARE(m_p->messageTexts(), QStringList());
        // End and canteen have changed in the same row, while plan and start day are as assigned.
        QCOMPARE(assignments(kPrepaid), QStringList { "1:" + kTodayText + ":2024-12-31:J2" });
        QCOMPARE(right->DBLCB_Refekta->Text(), QStringLiteral("Jídelna Jih"));
    }

    void removingDeletesEveryAssignmentOfThatDay()
    {
        // The loop variable is also the day: plan 1 starts on 1 May and plan 2 on 2 May. The days
        // must differ because a second plan on the same day would meet the key. The rows are
        // inserted before the page opens, so it reads them at once.
        for (int plan : { 1, 2 })
            m_p->canteen->insert(QStringLiteral("StravovaciPlanOsoby"),
                { { "RC", kPrepaid.RC }, { "OsobniCislo", kPrepaid.OsobniCislo }, { "DatumNastupu", kPrepaid.DatumNastupu },
                    { "PlatnostOd", QDate(2024, 5, plan) }, { "IdPlanu", plan }, { "KodTypuRozdeleni", 8 },
                    { "KodRefekty", QStringLiteral("J1") } });
        Page page(*m_p, kPrepaid);
        page.remove(2);
        // The row of 2 May is gone and the one of 1 May stays, so the removal did not reach past
        // its own start day.
        QCOMPARE(assignments(kPrepaid), QStringList { "1:2024-05-01::J1" });
    }
};

QTEST_MAIN(TestMealPlanAssignments)
#include "tst_meal_plan_assignments.moc"
