/*
 * Covers what may go wrong around a booking: a failing print, the same entry pressed twice, a
 * commit whose answer is lost, and the log record of a booking that leaves the form open. The
 * cases count movements after each press, since a message alone would not reveal a row written
 * twice or not at all. The commit seam and the print hook capture locals of the case, and the
 * fixture clears both afterwards.
 */
#include "terminals/ui/tests/cash_operations/CashFixture.h"

using namespace cashtest;

class TestCashRepeats : public CashTest {
    Q_OBJECT

private Q_SLOTS:
    void printing()
    {
        Cash& p = *m_p;
        auto f = p.form();
        f->ME_Castka->setText(QStringLiteral("30"));
        f->A_OKBezUzavreni->trigger();
        // No confirmation report is set yet, so the booking of 30 prints nothing.
        QCOMPARE(printed().size(), 0);
        // Changed while the form is open, so the dialog must read the setting when it books, not
        // when it is built.
        p.module->settings->setSestavaProPotvrzeniPlatby(QStringLiteral("Potvrzení vkladu"));
        f->ME_Castka->setText(QStringLiteral("40"));
        f->A_OKBezUzavreni->trigger();
        QCOMPARE(printed().size(), 1);
        // The newest movement is the 40 just booked; the print must contain that row alone.
        const QString id = QString::number(
            refektatest::scalar(&p.c(), QStringLiteral("select max(ID) from PohybNaUctu")).toInt());
        QCOMPARE(printed()[0].browserClass, QStringLiteral("TCSB_PohybNaUctu"));
        QCOMPARE(printed()[0].report, QStringLiteral("Potvrzení vkladu"));
        QCOMPARE(printed()[0].ids, QStringList { id });
        QCOMPARE(printed()[0].columns,
            int(p.count(QStringLiteral("select count(*) from pragma_table_info('PohybNaUctu')"))));
        QVERIFY(printed()[0].company);
        // A press from inside the print books nothing; a print that fails
        // keeps the movement and settles, its error after the outcome.
        onPrint() = [&] {
            // If either press booked, it would print and enter this hook again. Two prints and
            // three movements (30, 40 and 60) show that both were ignored.
            f->A_OK->trigger();
            f->A_OKBezUzavreni->trigger();
            throw Exception(QStringLiteral("Tiskárna není připojena"));
        };
        p.dialogs->messages.clear();
        f->ME_Castka->setText(QStringLiteral("60"));
        f->A_OKBezUzavreni->trigger();
        QCOMPARE(printed().size(), 2);
        QCOMPARE(p.movements().size(), 3);
        QCOMPARE(p.messageTexts(),
            (QStringList { kDone,
                QStringLiteral("Pohyb na účtu je zapsán, tisk potvrzení se však nezdařil:\nTiskárna není připojena") }));
        QVERIFY(f->isVisible());
    }

    void repeats()
    {
        Cash& p = *m_p;
        auto f = p.form();
        f->ME_Castka->setText(QStringLiteral("70"));
        f->A_OKBezUzavreni->trigger();
        // The same entry again asks, No the default.
        f->A_OKBezUzavreni->trigger();
        QCOMPARE(p.messageTexts(), (QStringList { kDone, kAgain }));
        // No answer was queued, so the default applies and the second press writes nothing.
        QCOMPARE(p.dialogs->messages.at(1).defaultResult, mrNo);
        QCOMPARE(p.movements().size(), 1);
        // Yes books it again; a new amount books without a question.
        p.dialogs->answerMessage(mrYes);
        f->A_OKBezUzavreni->trigger();
        QCOMPARE(p.movements().size(), 2);
        p.dialogs->messages.clear();
        // The amount ends at 70 as before, but it was edited on the way. That alone must count as
        // a new entry, so comparing the final values would not be enough.
        f->ME_Castka->setText(QStringLiteral("7"));
        f->ME_Castka->setText(QStringLiteral("70"));
        f->A_OKBezUzavreni->trigger();
        QCOMPARE(p.messageTexts(), QStringList { kDone });
        QCOMPARE(p.movements().size(), 3);
    }

    void lostCommitAnswer()
    {
        Cash& p = *m_p;
        auto f = p.form();
        f->ME_Castka->setText(QStringLiteral("80"));
        bool once = true;
        TADOConnection::SetCommitSeam([&] {
            // Throws on the first commit only, as exchange() returns the old value and leaves
            // false behind. The row is stored all the same, which the count of 1 confirms.
            if (std::exchange(once, false))
                throw EADOError(QStringLiteral("spojení ztraceno"), TDBErrorKind::ConnectionLost);
        });
        f->A_OKBezUzavreni->trigger();
        QCOMPARE(p.messageTexts(), QStringList { QStringLiteral("spojení ztraceno") });
        QCOMPARE(p.movements().size(), 1);
        // The next press finds the row it wrote: no new one, settled, done.
        p.dialogs->messages.clear();
        // Read between the presses: the change seen at the end then comes from the second press,
        // which writes no row but still has to settle.
        const double before = p.balance(kPrepaid);
        f->A_OKBezUzavreni->trigger();
        QCOMPARE(p.messageTexts(), QStringList { kDone });
        QCOMPARE(p.movements().size(), 1);
        QVERIFY(p.balance(kPrepaid) != before);
    }

    void logRecordWithoutClosing()
    {
        Cash& p = *m_p;
        // The two placeholders are bound in order: the comment, then the source description.
        const QString sql = QStringLiteral("select count(*) from SYS_DB_LOG where GTableName = 'PohybNaUctu' and "
                                           "GEventType = 'INSERT' and GComment = ? and GSrcDescription = ?");
        const QVariantList values { QStringLiteral("Proběhlo vložení hotovosti bez uzavření formuláře!"),
            QStringLiteral("Manuální vklad/výběr hotovosti <TForm_ManualniVkladVyberHotovosti>") };
        auto f = p.form();
        f->ME_Castka->setText(QStringLiteral("10"));
        f->A_OK->trigger();
        QCOMPARE(p.count(sql, values), 0);
        // A second form is needed because A_OK has closed the first.
        auto g = p.form();
        g->ME_Castka->setText(QStringLiteral("10"));
        g->A_OKBezUzavreni->trigger();
        QCOMPARE(p.count(sql, values), 1);
    }
};

QTEST_MAIN(TestCashRepeats)
#include "tst_cash_repeats.moc"
