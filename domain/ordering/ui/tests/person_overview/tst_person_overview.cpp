// The overview by person in its window over the seeded month: the table of
// the prepaid diner's March, the actions with recording entries, the claim
// editor, cancelling orders, ordering by plan, the settlement and the
// splitter.

#include "domain/ordering/ui/tests/order_browsers/OrderBrowsersSupport.h"

#include "domain/ordering/ui/B_PrehledPodleOsob.h"
#include "domain/persons/PersonListServices.h"
#include "domain/persons/hierarchy/F_DatumOdDo.h"
#include "foundation/ConfigurationContainer.h"
#include "frame/ClassRegistry.h"
#include "platform/data/Fields.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QSplitter>

namespace {

struct Call {
    QString entry;
    QVariantMap args;
    TGConfigurationContainer* context = nullptr;
    QString claimDay;
};

QList<Call>& calls()
{
    static QList<Call> c;
    return c;
}

// Rights refused by name, every other one granted.
class RightsSecurity : public GroupSecurity {
public:
    using GroupSecurity::GroupSecurity;
    QSet<QString> refused;
    bool getRightTableEdit(const QString& t) const override { return !refused.contains(t + QStringLiteral(".edit")); }
    bool getRightTableInsert(const QString& t) const override
    {
        return !refused.contains(t + QStringLiteral(".insert"));
    }
    bool getRightTableFieldEdit(const QString& t, const QString& f) const override
    {
        return !refused.contains(t + QLatin1Char('.') + f);
    }
};

class RecordingOrdering : public IPersonListOrdering {
public:
    QString range;
    bool fail = false;
    void VygenerujObjednavkyOsoby(TADOConnection&, const QString& RC, const QString&, TDateTime, TDateTime od,
        TDateTime do_, QStringList&) override
    {
        range = RC + QLatin1Char(' ') + DateOf(od).toString(QStringLiteral("d.M.")) + QLatin1Char('-')
            + DateOf(do_).toString(QStringLiteral("d.M."));
        if (fail)
            throw Exception(QStringLiteral("plán selhal"));
    }
};

// The range dialog answered with the days given; the days it offered are kept.
struct RangeAnswer {
    QDate offeredFrom, offeredTo;
};

} // namespace

class TestPersonOverview : public QObject {
    Q_OBJECT

    std::unique_ptr<Program> p;
    RightsSecurity* rights = nullptr;
    TGContainerPtr ccf;

    std::unique_ptr<TPrehledPodleOsobBrowser> overview(const TEmployment& e = kPrepaid)
    {
        if (!ccf)
            ccf = TGConfigurationContainer::Create();
        auto b = p->openList<TPrehledPodleOsobBrowser>(QStringLiteral("TPrehledPodleOsobBrowser"), ccf.get());
        if (!b)
            return b;
        b->resize(1300, 700);
        b->show();
        (void)QTest::qWaitForWindowExposed(b.get());
        TCustomADODataSet* ds = b->mainDataSet();
        for (ds->First(); !ds->Eof(); ds->Next())
            if (ds->FieldByName(QStringLiteral("OsobniCislo")).AsString() == e.OsobniCislo)
                break;
        b->NactiPrehled();
        return b;
    }
    static int column(TPrehledPodleOsobBrowser& b, const QString& title) { return int(b.tabulka.titles.indexOf(title)); }
    // The first row of the day.
    static int rowOf(TPrehledPodleOsobBrowser& b, const QDate& d)
    {
        for (int r = 1; r < b.tabulka.rowCount(); ++r)
            if (r != b.tabulka.sumRow && b.tabulka.cells[size_t(r)][0].polozka
                && DateOf(b.tabulka.cells[size_t(r)][0].polozka->den) == d)
                return r;
        return -1;
    }
    void answerRange(const QDate& from, const QDate& to, RangeAnswer* seen = nullptr, int result = mrOk)
    {
        p->f.dialogs->answerDialog([=](QDialog* d) {
            auto* form = qobject_cast<TDatumOdOdForm*>(d);
            if (!form)
                return int(mrCancel);
            if (seen)
                *seen = { form->DTP_DatumOd->date(), form->DTP_DatumDo->date() };
            form->DTP_DatumOd->setDate(from);
            form->DTP_DatumDo->setDate(to);
            return result;
        });
    }
    void registerFakes()
    {
        for (const char* name : { "TForm_ManualniZmenaObjednavky", "TForm_ManualniVkladaniOdberuJidla",
                 "TForm_ManualniVkladVyberHotovosti", "TForm_DenniDotace" }) {
            const QString entry = QString::fromLatin1(name);
            FrameClassRegistry().registerModalEntry(
                entry, [entry](TAbstractAppWindow*, TGConfigurationContainer* context, QVariantMap& args) {
                    Call c { entry, args, context, QString() };
                    if (auto* ds = static_cast<TCustomADODataSet*>(args.value(QStringLiteral("dataSet")).value<void*>()))
                        c.claimDay = DateOf(ds->FieldByName(QStringLiteral("Den")).AsDateTime()).toString(Qt::ISODate);
                    calls() << c;
                    return QVariant(int(mrOk));
                });
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        p = std::make_unique<Program>();
        if (!p->open())
            QSKIP("no database");
        rights = dmtest::useSecurity<RightsSecurity>(*p->module(), QStringLiteral("SYSDBA"));
        rights->admin = true;
        for (const auto& r : { "TS_OBJ_PO_UZAVERCE", "TS_ZRUS_PO_UZAVERCE" })
            rights->addCustomRight(QString::fromLatin1(r), QString::fromLatin1(r));
        p->security = rights;
    }
    void cleanupTestCase()
    {
        ccf.reset();
        p.reset();
    }
    void init() { calls().clear(); }

    void unregisteredEntriesHideTheirActions()
    {
        auto b = overview();
        QVERIFY(b);
        QVERIFY(!b->A_ZmenaObjednavky->isVisible());
        QVERIFY(!b->A_VlozitOdber->isVisible());
        QVERIFY(!b->A_VkladHotovosti->isVisible());
        QVERIFY(b->A_VyuctovaniPrehledu->isVisible());
        QVERIFY(b->A_ZrusitObjednavky->isVisible());
        QVERIFY(b->A_ObjednatDlePlanu->isVisible());
        // A double-click on a claim then opens nothing either.
        b->DenniTabulkaDblClick(rowOf(*b, d4), column(*b, QStringLiteral("Nárok")));
        QVERIFY(calls().isEmpty());
        registerFakes();
    }

    void theTableOfThePrepaidDinersMarch()
    {
        auto b = overview();
        QCOMPARE(b->windowTitle(), QStringLiteral("Přehled podle osob"));
        QCOMPARE(b->HelpContext, 16550);
        QCOMPARE(b->L_Jmeno->text(), QStringLiteral("Adámek Adam"));
        // Every meal type with a menu item in March; the claims of rule 2.
        QCOMPARE(b->tabulka.titles, QStringList({ "Datum", "PO", "OB", "VE", "Nárok", "Dotace", "Vklady", "Celkem" }));
        const int ob = column(*b, QStringLiteral("OB"));
        const int r4 = rowOf(*b, d4), r5 = rowOf(*b, d5);
        QCOMPARE(b->tabulka.cells[size_t(r4)][0].text, QStringLiteral("4 po"));
        TPolozkaPrehleduPodleOsob* o1 = b->tabulka.cells[size_t(r4)][size_t(ob)].polozka;
        QVERIFY(o1);
        QCOMPARE(QStringLiteral("%1 %2/%3").arg(o1->cisloNabidky).arg(o1->pocetObjednavek).arg(o1->pocetOdberu),
            QStringLiteral("1 1/1"));
        QCOMPARE(b->tabulka.cells[size_t(r4)][size_t(column(*b, QStringLiteral("Nárok")))].text, QStringLiteral("1"));
        TPolozkaPrehleduPodleOsob* o2 = b->tabulka.cells[size_t(r5)][size_t(ob)].polozka;
        QVERIFY(o2 && o2->pocetObjednavek == 1 && o2->pocetOdberu == 0);
        // P1's movement is matched to its meal.
        QCOMPARE(o1->castka, -60.0);
        QCOMPARE(b->tabulka.cells[size_t(b->tabulka.sumRow)][0].text, QStringLiteral("Součet"));
        // The selected meal's description is the hint.
        b->SG_Prehled->setCurrentCell(r4, ob);
        b->ObnovAkce();
        QCOMPARE(b->SG_Prehled->toolTip(), o1->popis);
    }

    void actionsByRightsAndCells()
    {
        const QDate d9(2024, 3, 9);
        {
            auto b = overview();
            QVERIFY(b->A_ZmenaObjednavky->isVisible() && b->A_VlozitOdber->isVisible() && b->A_VkladHotovosti->isVisible());
            const int ob = column(*b, QStringLiteral("OB"));
            struct {
                const char* name;
                QDate day;
                QString column;
                bool change, insert;
            } cells[] = { { "a meal with its order", d4, QStringLiteral("OB"), true, true },
                { "an empty meal cell", d9, QStringLiteral("OB"), false, true },
                { "the claims", d4, QStringLiteral("Nárok"), false, true },
                { "the date", d4, QStringLiteral("Datum"), false, true } };
            for (const auto& c : cells) {
                b->SG_Prehled->setCurrentCell(rowOf(*b, c.day), column(*b, c.column));
                b->ObnovAkce();
                QVERIFY2(b->A_ZmenaObjednavky->isEnabled() == c.change, c.name);
                QVERIFY2(b->A_VlozitOdber->isEnabled() == c.insert, c.name);
            }
            // The order change gets the meal and the employment.
            b->SG_Prehled->setCurrentCell(rowOf(*b, d4), ob);
            b->A_ZmenaObjednavky->trigger();
            QCOMPARE(calls().size(), 1);
            const QVariantMap a = calls()[0].args;
            QCOMPARE(a.value(QStringLiteral("Datum")).toDateTime().date(), d4);
            QCOMPARE(a.value(QStringLiteral("RC")).toString(), kPrepaid.RC);
            QCOMPARE(a.value(QStringLiteral("OsobniCislo")).toString(), kPrepaid.OsobniCislo);
            QCOMPARE(a.value(QStringLiteral("DatumNastupu")).toDateTime().date(), kPrepaid.DatumNastupu);
            QCOMPARE(a.value(QStringLiteral("TypDennihoJidla")).toString(), QStringLiteral("OB"));
            QCOMPARE(a.value(QStringLiteral("CisloNabidky")).toInt(), 1);
            // A pick-up only from a meal-type column.
            for (const char* title : { "Nárok", "Dotace", "Vklady", "Celkem", "Datum" }) {
                b->SG_Prehled->setCurrentCell(rowOf(*b, d5), column(*b, QString::fromUtf8(title)));
                b->A_VlozitOdber->trigger();
            }
            QCOMPARE(calls().size(), 1);
            b->SG_Prehled->setCurrentCell(rowOf(*b, d5), column(*b, QStringLiteral("VE")));
            b->A_VlozitOdber->trigger();
            QCOMPARE(calls().size(), 2);
            QCOMPARE(calls()[1].args.value(QStringLiteral("Datum")).toDateTime().date(), d5);
            QCOMPARE(calls()[1].args.value(QStringLiteral("TypDennihoJidla")).toString(), QStringLiteral("VE"));
            QVERIFY(!calls()[1].args.contains(QStringLiteral("CisloNabidky")));
            b->A_VkladHotovosti->trigger();
            QCOMPARE(calls().size(), 3);
            QCOMPARE(calls()[2].args.keys(), QStringList({ "DatumNastupu", "OsobniCislo", "RC" }));
        }
        struct {
            const char* refused;
            bool change, insert, cancel;
        } rows[] = { { "ObjednaneJidlo.edit", false, true, false }, { "PuvodniOdber.insert", true, false, true },
            { "PuvodniOdber.DatumCasOperace", true, false, true } };
        for (const auto& r : rows) {
            rights->refused = { QString::fromLatin1(r.refused) };
            auto b = overview();
            QVERIFY2(b->A_ZmenaObjednavky->isVisible() == r.change, r.refused);
            QVERIFY2(b->A_VlozitOdber->isVisible() == r.insert, r.refused);
            QVERIFY2(b->A_ZrusitObjednavky->isVisible() == r.cancel, r.refused);
        }
        rights->refused.clear();
    }

    void drawing()
    {
        auto b = overview();
        TPrehledPodleOsobGrid* g = b->SG_Prehled;
        g->setCurrentCell(-1, -1);
        g->clearSelection();
        QCoreApplication::processEvents();
        auto image = [&] { return g->viewport()->grab().toImage(); };
        // The cell scrolled into view.
        auto rect = [&](int row, int col) {
            g->scrollTo(g->model()->index(row, col));
            QCoreApplication::processEvents();
            const QRect r = g->visualRect(g->model()->index(row, col));
            return g->viewport()->rect().contains(r) ? r : QRect();
        };
        auto count = [](const QImage& img, const QRect& r, const std::function<bool(QColor)>& test) {
            int n = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    n += test(img.pixelColor(x, y)) ? 1 : 0;
            return n;
        };
        auto red = [](QColor c) { return c.red() > 180 && c.green() < 80 && c.blue() < 80; };
        auto black = [](QColor c) { return c.red() < 60 && c.green() < 60 && c.blue() < 60; };
        // Saturday 9.3 in red, Friday 8.3 not.
        const QRect saturday = rect(rowOf(*b, QDate(2024, 3, 9)), 0);
        QVERIFY(saturday.isValid());
        QVERIFY(count(image(), saturday, red) > 0);
        const QRect friday = rect(rowOf(*b, d8), 0);
        QVERIFY(friday.isValid());
        QCOMPARE(count(image(), friday, red), 0);
        // The offer's box: a black frame at the left of the meal cell.
        const QRect meal = rect(rowOf(*b, d4), column(*b, QStringLiteral("OB")));
        QVERIFY(meal.isValid());
        const QImage shot = image();
        const QRect frame(meal.left() + 2, meal.top() + 2, 1, meal.height() - 4);
        QVERIFY(count(shot, frame, black) >= meal.height() / 3);
        // The line under the titles.
        const QRect title = rect(0, 1);
        QVERIFY(title.isValid());
        QCOMPARE(count(image(), QRect(title.left(), title.bottom(), title.width(), 1), black), title.width());
        // The sum row drawn bold: more ink than the same row drawn plain.
        const QRect sum = rect(b->tabulka.sumRow, 0);
        QVERIFY(sum.isValid());
        const int boldInk = count(image(), sum, black);
        b->tabulka.sumRow = -1;
        const int plainInk = count(image(), sum, black);
        QVERIFY2(boldInk > plainInk, qPrintable(QStringLiteral("%1 vs %2").arg(boldInk).arg(plainInk)));
    }

    void anotherEmploymentReloads()
    {
        QVERIFY(p->f.registry.nonModalFormFactory(QStringLiteral("TPrehledPodleOsobBrowser")));
        auto b = overview(kBilled);
        QCOMPARE(b->L_Jmeno->text(), QStringLiteral("Bártová Bára"));
        // Billed afterwards (rule 1): no claims.
        QCOMPARE(b->tabulka.narok, -1);
        TCustomADODataSet* ds = b->mainDataSet();
        for (ds->First(); !ds->Eof(); ds->Next())
            if (ds->FieldByName(QStringLiteral("OsobniCislo")).AsString() == kPrepaid.OsobniCislo)
                break;
        QCOMPARE(b->L_Jmeno->text(), QStringLiteral("Adámek Adam"));
        QVERIFY(b->tabulka.narok > 0);
    }

    void aDoubleClickOnAClaimOpensItsEditor()
    {
        auto b = overview();
        const int narok = column(*b, QStringLiteral("Nárok"));
        b->DenniTabulkaDblClick(rowOf(*b, d5), narok);
        QCOMPARE(calls().size(), 1);
        QCOMPARE(calls()[0].entry, QStringLiteral("TForm_DenniDotace"));
        QCOMPARE(calls()[0].context, ChildContainer(ccf.get(), QStringLiteral("DenniDotace")));
        QCOMPARE(calls()[0].claimDay, QStringLiteral("2024-03-05"));
        // No claim on the 9th, and another column opens nothing.
        b->DenniTabulkaDblClick(rowOf(*b, QDate(2024, 3, 9)), narok);
        b->DenniTabulkaDblClick(rowOf(*b, d5), column(*b, QStringLiteral("OB")));
        QCOMPARE(calls().size(), 1);
    }

    void cancellingOrdersOfARange()
    {
        TCanteenFixture& c = *p->f.canteen;
        const int earlier = c.order(kPrepaid, c.itemAt(d6, QStringLiteral("OB"), 1), at(QDate(2024, 3, 1), 8, 0));
        const int open = c.order(kPrepaid, c.itemAt(d7, QStringLiteral("OB"), 1));
        auto b = overview();
        auto state = [&] {
            return p->f.text(QStringLiteral("SELECT GROUP_CONCAT(ID || '=' || COALESCE(DatumCasZruseni, '-'), ' ') FROM "
                                            "(SELECT ID, DatumCasZruseni FROM ObjednaneJidlo WHERE RC = '%1' ORDER BY ID)")
                                 .arg(kPrepaid.RC));
        };
        const QString before = state();
        // A range touching the closed January.
        answerRange(QDate(2024, 1, 20), QDate(2024, 3, 31));
        QCOMPARE(failureOf([&] { b->A_ZrusitObjednavkyExecute(); }),
            QStringLiteral("Nelze zrušit objednávky pro zadaný rozsah datumů! Některé období je již uzavřeno!"));
        QCOMPARE(state(), before);
        // Cancel at the question.
        RangeAnswer offered;
        answerRange(QDate(2024, 3, 1), QDate(2024, 3, 31), &offered);
        p->f.dialogs->answerMessage(mrCancel);
        b->A_ZrusitObjednavkyExecute();
        QCOMPARE(offered.offeredFrom, QDate(2024, 3, 1));
        QCOMPARE(offered.offeredTo, QDate(2024, 3, 31));
        QCOMPARE(p->f.dialogs->messages.last().text,
            QStringLiteral("Opravdu si přejete zrušit všechny objednávky strávníka v období 1.3.2024 - 31.3.2024?"));
        QCOMPARE(p->f.dialogs->messages.last().defaultResult, mrCancel);
        QCOMPARE(state(), before);
        // OK: the open orders of the range are cancelled at the clock's time;
        // the dispensed one and the earlier cancellation stay.
        answerRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
        p->f.dialogs->answerMessage(mrOk);
        b->A_ZrusitObjednavkyExecute();
        const TSeed& s = seed();
        QCOMPARE(state(),
            QStringLiteral("%1=- %2=2024-03-10 09:00:00 %3=2024-03-01 08:00:00 %4=2024-03-10 09:00:00")
                .arg(s.O1)
                .arg(s.O2)
                .arg(earlier)
                .arg(open));
        QCOMPARE(p->f.text(QStringLiteral("SELECT GCategory || '|' || GComment FROM SYS_LOG WHERE GDecription = "
                                          "'Zrušení objednávek'")),
            QStringLiteral("TPrehledPodleOsobBrowser|Datum od: 1.3.2024\r\nDatum do: 31.3.2024\r\nAdámek Adam (os. č. 101)"));
        // Reloaded: the cancelled order no longer shows.
        TPolozkaPrehleduPodleOsob* o2
            = b->tabulka.cells[size_t(rowOf(*b, d5))][size_t(column(*b, QStringLiteral("OB")))].polozka;
        QVERIFY(!o2 || o2->pocetObjednavek == 0);
    }

    void orderingByPlan()
    {
        auto ordering = std::make_shared<RecordingOrdering>();
        const std::shared_ptr<IPersonListOrdering> old = PersonListOrdering();
        SetPersonListOrdering(ordering);
        auto b = overview();
        RangeAnswer offered;
        answerRange(QDate(2024, 3, 11), QDate(2024, 3, 20), &offered);
        b->A_ObjednatDlePlanuExecute();
        // Today is 10 March: from tomorrow to the period's end.
        QCOMPARE(offered.offeredFrom, QDate(2024, 3, 11));
        QCOMPARE(offered.offeredTo, QDate(2024, 3, 31));
        QCOMPARE(ordering->range, kPrepaid.RC + QStringLiteral(" 11.3.-20.3."));
        QCOMPARE(p->f.text(QStringLiteral("SELECT GCategory FROM SYS_LOG WHERE GDecription = 'Objednání podle "
                                          "stravovacího plánu'")),
            QStringLiteral("Stravovací plán"));
        // A failure still settles.
        p->f.data().Execute(QStringLiteral("DELETE FROM UcetStravnikaZaObdobi WHERE RC = '%1'").arg(kPrepaid.RC));
        ordering->fail = true;
        answerRange(QDate(2024, 3, 11), QDate(2024, 3, 20));
        QCOMPARE(failureOf([&] { b->A_ObjednatDlePlanuExecute(); }), QStringLiteral("plán selhal"));
        QVERIFY(p->f.scalar(QStringLiteral("SELECT COUNT(*) FROM UcetStravnikaZaObdobi WHERE RC = '%1'").arg(kPrepaid.RC))
                    .toInt()
            > 0);
        // A past period offers tomorrow for both bounds.
        b->DBLCB_Obdobi->setKeyValue(QVariant(QDateTime(QDate(2024, 2, 1), QTime(0, 0))));
        b->NactiPrehled();
        answerRange(QDate(2024, 3, 11), QDate(2024, 3, 11), &offered, mrCancel);
        b->A_ObjednatDlePlanuExecute();
        QCOMPARE(offered.offeredFrom, QDate(2024, 3, 11));
        QCOMPARE(offered.offeredTo, QDate(2024, 3, 11));
        // A closed period refuses.
        ordering->fail = false;
        answerRange(QDate(2024, 1, 30), QDate(2024, 2, 2));
        QCOMPARE(failureOf([&] { b->A_ObjednatDlePlanuExecute(); }),
            QStringLiteral("Nelze provést objednávky pro zadaný rozsah datumů! Některé období je již uzavřeno!"));
        SetPersonListOrdering(old);
    }

    void settlementAccountAndSplitter()
    {
        p->f.data().Execute(QStringLiteral("DELETE FROM UcetStravnikaZaObdobi WHERE RC = '%1'").arg(kPrepaid.RC));
        auto b = overview();
        QVERIFY(b->L_AktualniStav->text().isEmpty());
        b->A_VyuctovaniPrehledu->trigger();
        QVERIFY(!b->L_AktualniStav->text().isEmpty());
        const QString balance = p->f.text(QStringLiteral("SELECT castka_AktualniStav FROM UcetStravnikaZaObdobi WHERE "
                                                         "RC = '%1' AND Obdobi = '2024-03-01 00:00:00'")
                                              .arg(kPrepaid.RC));
        QCOMPARE(b->L_AktualniStav->text().remove(QLatin1Char(' ')).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(),
            balance.toDouble());
        // The list's width survives reopening.
        QSplitter* s = b->TreeSplitter;
        const int list = s->indexOf(b->PanelPrehled) - 1;
        QList<int> sizes = s->sizes();
        sizes[list] = 333;
        s->setSizes(sizes);
        Q_EMIT s->splitterMoved(0, list + 1);
        const int stored = ccf->currentGetIntegerDefault(QStringLiteral("SirkaSeznamuOsob"), 260);
        QVERIFY(stored != 260);
        b.reset();
        auto again = overview();
        QCOMPARE(again->TreeSplitter->sizes().value(list), stored);
    }

    // With PERSON_OVERVIEW_SCREENSHOT naming a file.
    void screenshot()
    {
        const QString path = qEnvironmentVariable("PERSON_OVERVIEW_SCREENSHOT");
        if (path.isEmpty())
            QSKIP("PERSON_OVERVIEW_SCREENSHOT names no file");
        auto b = overview();
        b->resize(1400, 800);
        QCoreApplication::processEvents();
        QVERIFY(b->grab().save(path));
    }
};

QTEST_MAIN(TestPersonOverview)
#include "tst_person_overview.moc"
