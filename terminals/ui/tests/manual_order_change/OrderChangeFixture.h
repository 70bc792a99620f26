#pragma once

// The manual order change over the canteen fixture, on 6 March 2024 with
// March as the current period; one database for a program's cases.

#include "terminals/ui/tests/manual_base/ManualBaseFixture.h"

#include "domain/testing/SchemaProbe.h"
#include "terminals/ui/F_ManualniZmenaObjednavky.h"

#include <QCheckBox>
#include <QPushButton>

using namespace manualbasetest;

namespace ordertest {


// Today is 6 March 2024: the 5th is past, the 7th to come.
const QDate kThisDay(2024, 3, 6);
const QDateTime kNow(kThisDay, QTime(9, 30));
const QString kClosed = QStringLiteral("Pro den 01/2024 nelze smazat objednávku stravy, období je uzavřené!");
const QString kDispensed = QStringLiteral("Objednávku nelze smazat, jídlo je již vydáno!");
const QString kAsk = QStringLiteral("Zrušit vybranou objednávku?");
const QString kTodayAsk = QStringLiteral("Opravdu chcete zrušit objednávku na dnešní den?");
const QString kLapsed = QStringLiteral("Objednávka již propadla. Opravdu ji chcete zrušit?");

struct Orders : Manual {
    bool openAt()
    {
        if (!open())
            return false;
        SetClock([] { return kNow; });
        module->period = std::make_unique<MonthPeriod>(3);
        canteen->menu(QStringLiteral("J1"), QDate(2024, 1, 15), true);
        january = canteen->item(QStringLiteral("J1"), QDate(2024, 1, 15), QStringLiteral("OB"), 1);
        return true;
    }
    void clearRows()
    {
        for (const char* sql : { "drop trigger if exists FailedInsert", "delete from ObjednaneJidlo", "delete from SYS_DB_LOG" })
            c().Execute(QString::fromLatin1(sql));
        dialogs->messages.clear();
        security->noEdit.clear();
        security->noInsert.clear();
        module->settings->setPovolitPoruseniPravidelManual(true);
        CB = false;
    }
    int item(const QDate& day, const QString& type = QStringLiteral("OB"), int offer = 1)
    {
        return canteen->itemAt(day, type, offer);
    }
    std::unique_ptr<TForm_ManualniZmenaObjednavky> form(const QDate& day, const TEmployment* who,
        const QString& type = QString(), int offer = 0)
    {
        auto f = std::make_unique<TForm_ManualniZmenaObjednavky>(nullptr, t(day), who ? who->RC : QString(),
            who ? who->OsobniCislo : QString(), who ? t(who->DatumNastupu) : 0, type, offer);
        f->show();
        QCoreApplication::sendPostedEvents();
        return f;
    }
    QStringList listed(TForm_ManualniZmenaObjednavky& f)
    {
        return column(*f.Q_ObjednaneJidlo, QStringLiteral("ID"));
    }
    static void select(TForm_ManualniZmenaObjednavky& f, int order)
    {
        QVERIFY(f.Q_ObjednaneJidlo->Locate(QStringLiteral("ID"), order));
    }
    QString cancelledAt(int order)
    {
        const QVariant v = refektatest::scalar(&c(), QStringLiteral("select DatumCasZruseni from ObjednaneJidlo where ID = ?"), { order });
        return v.isNull() ? QString() : DateTimeFromQDateTime(v.toDateTime()) == 0 ? QString() : v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    qint64 count(const QString& sql, const QVariantList& values = {}) { return refektatest::count(&c(), sql, values); }
    int january = 0;
    bool CB = false;
};

// The programs of the area open the database once and empty the rows their
// cases wrote after each one, so that every case starts from the fixture;
// without a database each case is skipped.
class OrdersTest : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<Orders> m_p;

private Q_SLOTS:
    void initTestCase()
    {
        m_p = std::make_unique<Orders>();
        if (!m_p->openAt())
            m_p.reset();
    }
    void cleanupTestCase() { m_p.reset(); }
    void init()
    {
        if (!m_p)
            QSKIP("no database");
    }
    void cleanup()
    {
        FrameClassRegistry().clear();
        if (m_p)
            m_p->clearRows();
    }
};

} // namespace ordertest
