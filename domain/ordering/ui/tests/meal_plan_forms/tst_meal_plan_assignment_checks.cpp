// What stops a move of a meal plan: no canteen today, a failing removal, the
// questions of the setting and the rights.
#include "domain/ordering/ui/tests/meal_plan_forms/PlanAssignmentFixture.h"

using namespace planassignmenttest;

// The cases share one database, opened in initTestCase() and wiped by cleanup() after each of
// them. A refusal is judged by the message shown and by the table behind it, so a move that
// complains but still writes is caught.
class TestMealPlanAssignmentChecks : public QObject {
    Q_OBJECT

    Assignments m_a;
    // Borrowed from m_a; null means that the database did not open, and init() then skips the
    // case.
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
        // Dropped before its owner is reset, so it does not dangle.
        m_p = nullptr;
        m_a.p.reset();
    }
    void init()
    {
        if (!m_p)
            QSKIP("no database");
    }
    void cleanup() { m_a.clear(); }

    void noCanteenToday()
    {
        // This relation is expected to have no canteen valid today: the move ends in the message,
        // with neither a row nor a log entry.
        Page page(*m_p, kSecondOld);
        page.assign(1);
        QCOMPARE(m_p->messageTexts(), QStringList { kNoCanteen });
        QVERIFY(assignments(kSecondOld).isEmpty());
        QCOMPARE(logRows(QStringLiteral("Přiřazen stravovací plán osobě")), 0);
    }

    void failingRemovalIsShown()
    {
        Page page(*m_p, kPrepaid);
        page.assign(1);
        // Created after the assignment and before the removal, so the delete alone fails. The text
        // given to raise() comes back as the database error and must show up in the message.
        m_p->c().Execute(QStringLiteral("create trigger FailDelete before delete on StravovaciPlanOsoby begin "
                                        "select raise(abort, 'delete refused'); end"));
        page.remove(1);
        // The count is checked first, since QCOMPARE leaves the case on failure and first() is
        // then not called on an empty list.
        QCOMPARE(m_p->messageTexts().size(), 1);
        QVERIFY2(m_p->messageTexts().first().startsWith(QStringLiteral("Chyba při rušení přiřazení plánu osobě!\n")),
            qPrintable(m_p->messageTexts().first()));
        QVERIFY(m_p->messageTexts().first().contains(QStringLiteral("delete refused")));
        QCOMPARE(assignments(kPrepaid).size(), 1);
    }

    void questionsFollowTheSetting()
    {
        m_p->module->settings->setBoolean(1, true);
        Page page(*m_p, kPrepaid);
        QList<TModalResult> defaults;
        // Arms the reply to a question and notes which button the form proposed. The inner lambda
        // copies result, because the parameter is gone by the time the question comes; defaults is
        // held by reference and outlives the moves.
        auto answer = [&](TModalResult result) {
            m_p->dialogs->answerMessage([&defaults, result](const TMessageRequest& r) {
                defaults << r.defaultResult;
                return result;
            });
        };
        // Each move is tried with No and then with Yes: No must leave the table as it was, Yes
        // must carry the move out.
        answer(mrNo);
        page.assign(1);
        QVERIFY(assignments(kPrepaid).isEmpty());
        answer(mrYes);
        page.assign(1);
        QCOMPARE(assignments(kPrepaid).size(), 1);
        answer(mrNo);
        page.remove(1);
        QCOMPARE(assignments(kPrepaid).size(), 1);
        answer(mrYes);
        page.remove(1);
        QVERIFY(assignments(kPrepaid).isEmpty());
        QCOMPARE(m_p->messageTexts(),
            (QStringList { "Opravdu chcete strávníkovi přiřadit vybraný stravovací plán?",
                "Opravdu chcete strávníkovi přiřadit vybraný stravovací plán?",
                "Opravdu chcete strávníkovi odebrat vybraný stravovací plán?",
                "Opravdu chcete strávníkovi odebrat vybraný stravovací plán?" }));
        // In the order of the four moves: assigning proposes Yes, removing proposes No.
        QCOMPARE(defaults, (QList<TModalResult> { mrYes, mrYes, mrNo, mrNo }));
    }

    void movesNeedTheirRights()
    {
        // Taken away before the page is built, so the action is already disabled when the form
        // shows.
        m_p->security->noInsert << QStringLiteral("StravovaciPlanOsoby");
        {
            Page page(*m_p, kPrepaid);
            QVERIFY(!page.form->A_MoveRight->isEnabled());
            QVERIFY(page.free()->Locate(QStringLiteral("Id"), 1));
            // Triggering a disabled QAction does nothing, so the method is called directly to
            // reach its own check of the right.
            page.form->MoveSelectedRecordsRight();
            QCOMPARE(m_p->messageTexts(),
                QStringList { "Na vkládání nových záznamů do tabulky: \"StravovaciPlanOsoby\" nemáte právo!" });
            QVERIFY(assignments(kPrepaid).isEmpty());
        }
        m_p->dialogs->messages.clear();
        m_p->security->noInsert.clear();
        // Inserting is allowed again, because the second half needs a row that it can then fail to
        // remove.
        m_p->security->noDelete << QStringLiteral("StravovaciPlanOsoby");
        Page page(*m_p, kPrepaid);
        page.assign(1);
        QVERIFY(!page.form->A_MoveLeft->isEnabled());
        QVERIFY(page.assigned()->Locate(QStringLiteral("IdPlanu"), 1));
        // Called past the disabled action as above; the assignment must still be there afterwards.
        page.form->MoveSelectedRecordsLeft();
        QCOMPARE(m_p->messageTexts(),
            QStringList { "Na rušení záznamů v tabulce: \"StravovaciPlanOsoby\" nemáte právo!" });
        QCOMPARE(assignments(kPrepaid).size(), 1);
    }
};

QTEST_MAIN(TestMealPlanAssignmentChecks)
#include "tst_meal_plan_assignment_checks.moc"
