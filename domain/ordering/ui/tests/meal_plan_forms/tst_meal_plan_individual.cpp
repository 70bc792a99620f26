// The individual meal plan of a diner made and edited from the assigned
// plans, and the person form's page that holds them.
#include "domain/ordering/ui/tests/meal_plan_forms/PlanAssignmentFixture.h"

using namespace planassignmenttest;

// Making an individual plan spans two forms: the action in the assigned list opens the plan form,
// and a plan posted there comes back as an assignment from today. The cases answer that dialog
// through a callback and compare the tables afterwards. The database is shared, and cleanup()
// removes plans above id 3.
class TestMealPlanIndividual : public QObject {
    Q_OBJECT

    Assignments m_a;
    // Borrowed from m_a and null without a database, in which case init() skips.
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
        if (!m_p)
            QSKIP("no database");
    }
    void cleanup() { m_a.clear(); }

    void individualPlan()
    {
        Page page(*m_p, kPrepaid);
        // Storno before "Dále ...": no plan, no assignment.
        m_p->dialogs->answerDialog([](QDialog* d) {
            if (auto* form = qobject_cast<TStravovaciPlanFormular*>(d)) {
                form->show();
                form->A_Storno->trigger();
            }
            return int(mrCancel);
        });
        page.right()->A_NovyIndividualni->trigger();
        QVERIFY(assignments(kPrepaid).isEmpty());
        // Still the three seeded plans: the cancelled form stored nothing.
        QCOMPARE(m_p->scalar(QStringLiteral("select count(*) from StravovaciPlan")).toInt(), 3);
        // The plan form's own question on leaving the new record.
        m_p->dialogs->messages.clear();

        // Copied out inside the callback, because the form belongs to the dialog call and is not
        // at hand after it.
        QString shown;
        m_p->dialogs->answerDialog([&shown](QDialog* d) {
            auto* form = qobject_cast<TStravovaciPlanFormular*>(d);
            if (!form)
                return int(mrCancel);
            form->show();
            shown = form->mainDataSet()->FieldByName(QStringLiteral("Popis")).AsString();
            form->mainDataSet()->FieldByName(QStringLiteral("Typ")).setAsInteger(2);
            form->mainDataSet()->FieldByName(QStringLiteral("Perioda")).setAsInteger(7);
            // The button posts the new plan with its kind and period; OK then closes the form, and
            // the result mrOk goes back to the caller.
            form->B_Dale->click();
            form->A_OK->trigger();
            return int(mrOk);
        });
        page.right()->A_NovyIndividualni->trigger();
        QCOMPARE(m_p->messageTexts(), QStringList());
        QCOMPARE(shown, QStringLiteral("Individuální plán - Adámek Adam"));
        // Id 4 follows the seeded plans, and the flag 1 marks the plan as individual.
        QCOMPARE(m_p->scalar(QStringLiteral("select Popis || '|' || Individualni from StravovaciPlan where Id = 4"))
                     .toString(),
            QStringLiteral("Individuální plán - Adámek Adam|1"));
        // The first canteen by description: "Jídelna Jih".
        QCOMPARE(assignments(kPrepaid), QStringList { "4:" + kTodayText + "::J2" });
        // The edit action works on the current assignment, so the row is located first.
        QVERIFY(page.assigned()->Locate(QStringLiteral("IdPlanu"), 4));

        // Its plan opens in the plan form; a shared plan does not.
        bool opened = false;
        m_p->dialogs->answerDialog([&opened](QDialog* d) {
            if (auto* form = qobject_cast<TStravovaciPlanFormular*>(d)) {
                // True only if the form really stands on plan 4, not merely if some plan form came
                // up.
                opened = form->mainDataSet()->FieldByName(QStringLiteral("Id")).AsInteger() == 4;
                form->show();
                form->A_Storno->trigger();
            }
            return int(mrCancel);
        });
        page.right()->A_UpravitIndividualni->trigger();
        QVERIFY(opened);
        // Reset, or the first opening would hide whether the shared plan opened the form as well.
        opened = false;
        // Starts on 1 May because the relation already has plan 4 from today, and a second
        // assignment on the same day would meet the key.
        m_p->canteen->insert(QStringLiteral("StravovaciPlanOsoby"),
            { { "RC", kPrepaid.RC }, { "OsobniCislo", kPrepaid.OsobniCislo }, { "DatumNastupu", kPrepaid.DatumNastupu },
                { "PlatnostOd", QDate(2024, 5, 1) }, { "IdPlanu", 1 }, { "KodTypuRozdeleni", 8 },
                { "KodRefekty", QStringLiteral("J1") } });
        // The row was inserted past the form, so its datasets have to be read again before Locate
        // can find it.
        page.form->RefreshDataSets();
        QVERIFY(page.assigned()->Locate(QStringLiteral("IdPlanu"), 1));
        page.right()->A_UpravitIndividualni->trigger();
        QVERIFY(!opened);
        QCOMPARE(m_p->messageTexts(), QStringList { kNotIndividual });
    }

    void pageOfThePersonForm()
    {
        auto person = m_p->personQuery(kPrepaid.RC);
        // Collects the captions of the whole tree, nested entries included, since the iterator
        // visits every item.
        auto titles = [](TFormMP_Osoba& form) {
            QStringList out;
            for (QTreeWidgetItemIterator it(form.TreeView); *it; ++it)
                out << (*it)->text(0);
            return out;
        };
        {
            // Built while the ordering classes are not registered, so the page must be absent. The
            // block closes this form before the second one is made.
            auto form = m_p->shownForm(person.get());
            QVERIFY(!titles(*form).contains(QStringLiteral("Stravovací plán")));
        }
        // The same person shown after the registration gets the page, so it is the registry that
        // decides. clear() empties it again after the case.
        registerOrderingClasses(FrameClassRegistry());
        auto form = m_p->shownForm(person.get());
        QVERIFY(titles(*form).contains(QStringLiteral("Stravovací plán")));
        TTabSheet* sheet = form->RegisteredPageSheets.at(1);
        // The page is made active and the posted events are delivered before the nested form is
        // looked for.
        form->SetActivePage(sheet);
        QCoreApplication::sendPostedEvents();
        auto* shift = qobject_cast<TSForm_StravovaciPlanOsoby*>(TAbstractShiftForm::findFirstNestedShiftForm(sheet));
        // Also reached when the first search returned a shift form of another class, as the cast
        // then gives null.
        if (!shift)
            shift = sheet->findChild<TSForm_StravovaciPlanOsoby*>();
        QVERIFY(shift);
        // The assignments follow the working relation selected in the person form through this
        // shared data source.
        QCOMPARE(shift->MasterDataSource, form->DS_PPomer);
        const QString dir = qEnvironmentVariable("REFEKTA_SCREENSHOT_DIR");
        // Runs only when a target directory is set: plan 1 is assigned so that the picture has a
        // row on the right, and clear() deletes it afterwards.
        if (!dir.isEmpty()) {
            shift->Q_Neprirazene->Locate(QStringLiteral("Id"), 1);
            shift->A_MoveRight->trigger();
            form->resize(900, 560);
            QCoreApplication::processEvents();
            form->grab().save(dir + QStringLiteral("/meal_plan_assignments.png"));
        }
    }
};

QTEST_MAIN(TestMealPlanIndividual)
#include "tst_meal_plan_individual.moc"
