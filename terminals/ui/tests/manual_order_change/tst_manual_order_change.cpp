/*
 * Checks what the order change form lists and how its person, date and target fields affect each
 * other, then opens it by name through the registry. Orders are written directly with the fixture,
 * and the form is either built with presets or driven by its fields and handlers. The list follows
 * the chosen person and the date, or the whole period once the box is ticked. A new date also
 * renews the target persons, while the chosen person stays.
 */
#include "terminals/ui/tests/manual_order_change/OrderChangeFixture.h"

using namespace ordertest;

class TestManualOrderChange : public OrdersTest {
    Q_OBJECT

private Q_SLOTS:
    void theList()
    {
        Orders& p = *m_p;
        const QDate day(2024, 3, 5);
        // Inserted out of the expected sequence, so that the order of the list cannot come from
        // the ids.
        const int ve = p.canteen->order(kPrepaid, p.item(day, QStringLiteral("VE")));
        const int ob2 = p.canteen->order(kPrepaid, p.item(day, QStringLiteral("OB"), 2));
        const int po = p.canteen->order(kPrepaid, p.item(day, QStringLiteral("PO")));
        // A dispensed order is still listed in this form; the cancelled one below and the one of
        // kBilled are not.
        const int dispensed = p.canteen->order(kPrepaid, p.item(day), {}, QDateTime(day, QTime(11, 0)));
        p.canteen->order(kPrepaid, p.item(day), QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
        const int other = p.canteen->order(kPrepaid, p.item(QDate(2024, 3, 7)));
        p.canteen->order(kBilled, p.item(day));
        {
            // Nobody chosen: nothing listed.
            auto f = p.form(day, nullptr);
            QCOMPARE(p.listed(*f), QStringList {});
            f->setZvolenyKlic(keyOf(kPrepaid));
            f->DBLCB_OsobaClick();
            // By the type's order (PO 1, OB 2, VE 3), then the offer.
            QCOMPARE(p.listed(*f),
                (QStringList { QString::number(po), QString::number(dispensed), QString::number(ob2), QString::number(ve) }));
            // The whole period, the date disabled.
            f->CB_VsechnyObjednavkyZObdobi->setChecked(true);
            QVERIFY(!f->DTP_Date->isEnabled());
            // The four orders of 5 March plus the one of the 7th. The cancelled order stays out
            // here as well.
            QCOMPARE(p.listed(*f).size(), 5);
            QVERIFY(p.listed(*f).contains(QString::number(other)));
            f->CB_VsechnyObjednavkyZObdobi->setChecked(false);
            QVERIFY(f->DTP_Date->isEnabled());
            QCOMPARE(p.listed(*f).size(), 4);
        }
        {
            // The presets of type and offer narrow it.
            auto f = p.form(day, &kPrepaid, QStringLiteral("OB"), 2);
            QVERIFY(!f->CB_VsechnyObjednavkyZObdobi->isChecked());
            QCOMPARE(p.listed(*f), QStringList { QString::number(ob2) });
            // An offer of 0, the default, does not narrow the list: with type OB alone both offers
            // 1 and 2 appear.
            auto g = p.form(day, &kPrepaid, QStringLiteral("OB"));
            QCOMPARE(p.listed(*g), (QStringList { QString::number(dispensed), QString::number(ob2) }));
        }
    }

    void dateChange()
    {
        Orders& p = *m_p;
        const int order = p.canteen->order(kPrepaid, p.item(QDate(2024, 3, 7)));
        // On 10 February kEnded is still employed and can be set as the target; the change of date
        // below then has something to clear.
        auto f = p.form(QDate(2024, 2, 10), &kPrepaid);
        QCOMPARE(p.listed(*f), QStringList {});
        f->DBLCB_Osoba_Prevest->setKeyValue(keyOf(kEnded));
        const QStringList own = p.column(*f->QL_Osoby, QStringLiteral("osobniCislo"));
        QVERIFY(own.contains(QStringLiteral("103")));
        // kEnded ended on 15 February: no target on 7 March.
        f->DTP_Date->setDate(QDate(2024, 3, 7));
        QCOMPARE(p.listed(*f), QStringList { QString::number(order) });
        // Both target fields show the same choice, so both must be emptied, or one would keep a
        // person who is no longer in the list.
        QVERIFY(f->DBLCB_Osoba_Prevest->KeyValue().isNull());
        QVERIFY(f->DBLCB_Osoba_Prevest_osc->KeyValue().isNull());
        QVERIFY(!p.column(*f->QL_Osoby_Prevest, QStringLiteral("osobniCislo")).contains(QStringLiteral("103")));
        // Only the list of targets depends on the day. The list of persons who ordered keeps
        // number 103, even after that employment ended.
        QCOMPARE(p.column(*f->QL_Osoby, QStringLiteral("osobniCislo")), own);
        QCOMPARE(f->zvolenyKlic().toString(), keyOf(kPrepaid));
        // A target still listed stays.
        f->DBLCB_Osoba_Prevest->setKeyValue(keyOf(kBilled));
        f->DTP_Date->setDate(QDate(2024, 3, 5));
        // kBilled is still employed on the new day, so the reread list holds the key and the
        // choice survives.
        QCOMPARE(f->DBLCB_Osoba_Prevest->KeyValue().toString(), keyOf(kBilled));
        QCOMPARE(p.listed(*f), QStringList {});
    }

    void registryEntry()
    {
        Orders& p = *m_p;
        registerTerminalClasses(FrameClassRegistry());
        QStringList seen;
        p.dialogs->answerDialog([&](QDialog* d) {
            d->show();
            QCoreApplication::sendPostedEvents();
            auto* f = qobject_cast<TForm_ManualniZmenaObjednavky*>(d);
            // With a dialog of another class nothing is collected, and the comparison at the end
            // fails on an empty list.
            if (f)
                seen << f->DTP_Date->date().toString(Qt::ISODate) << f->zvolenyKlic().toString() << f->fTypDennihoJidla
                     << QString::number(f->fCisloNabidky);
            return int(mrCancel);
        });
        // The keys are the names under which the entry looks up its presets. A valid date with an
        // invalid QTime counts as midnight in Qt, so both dates arrive as whole days.
        QVariantMap args { { "Datum", QDateTime(QDate(2024, 3, 7), QTime(0, 0)) }, { "RC", kBilled.RC },
            { "OsobniCislo", kBilled.OsobniCislo }, { "DatumNastupu", QDateTime(kBilled.DatumNastupu, QTime()) },
            { "TypDennihoJidla", QStringLiteral("VE") }, { "CisloNabidky", 2 } };
        const TModalEntry entry = FrameClassRegistry().modalEntry(QStringLiteral("TForm_ManualniZmenaObjednavky"));
        QVERIFY(entry);
        entry(nullptr, nullptr, args);
        QCOMPARE(seen, (QStringList { "2024-03-07", keyOf(kBilled), "VE", "2" }));
    }

    void screenshot()
    {
        Orders& p = *m_p;
        const QDate day(2024, 3, 7);
        for (const auto& [type, offer] : std::vector<std::pair<QString, int>> { { "PO", 1 }, { "OB", 2 }, { "VE", 1 } })
            p.canteen->order(kPrepaid, p.item(day, type, offer));
        auto f = p.form(day, &kPrepaid);
        f->DBLCB_Osoba_Prevest->setKeyValue(keyOf(kBilled));
        f->resize(720, 520);
        // Without the directory variable the case just builds and fills the form. With it, a
        // picture that cannot be saved fails the case.
        const QString out = qEnvironmentVariable("REFEKTA_SCREENSHOT_DIR");
        if (!out.isEmpty())
            QVERIFY(f->grab().save(out + QStringLiteral("/187_manual_order_change.png")));
    }
};

QTEST_MAIN(TestManualOrderChange)
#include "tst_manual_order_change.moc"
