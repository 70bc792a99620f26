/*
 * Lets a test press the cash dialog's actions and then read back what reached the database, the
 * message list and the printer. Cash opens the data, installs a fixed clock and a reporting
 * factory, and builds forms; the recorder behind that factory writes to printed() and then runs
 * the onPrint() hook. CashTest owns one Cash per program and calls clearRows() after a case,
 * because the print list, the hook, the commit seam and the queued messages outlive the case that
 * used them. openAt() must succeed before a form is built.
 */
#pragma once

// The cash operation dialog over the canteen fixture on 6 March 2024 with
// March the current period, a reporting implementation that records what it
// is asked to print, and one database for a program's cases.

#include "terminals/ui/tests/manual_base/ManualBaseFixture.h"

#include "domain/accounting/Mgr_UctovaniStravy.h"
#include "domain/testing/SchemaProbe.h"
#include "foundation/ConfigurationContainer.h"
#include "frame/ReportingInterface.h"
#include "platform/data/DataErrors.h"
#include "terminals/ui/F_ManualniVkladVyberHotovosti.h"

#include <QLineEdit>

using namespace manualbasetest;

namespace cashtest {

const QDate kDay(2024, 3, 6);
const QString kDone = QStringLiteral("Záznam pohybu na účtu úspěšně vložen do databáze.");
const QString kAgain = QStringLiteral("Tento pohyb již byl zapsán. Opravdu ho chcete zapsat znovu?");

// One print request as the dialog made it. The ids are read from the dataset handed over, so they
// show which rows would have been on paper.
struct PrintCall {
    QString browserClass, report;
    QStringList ids;
    int columns = 0;
    bool company = false;
};

// The list lives outside the recorder because the factory makes a new recorder on request, and a
// record kept in the object would die with it.
inline QList<PrintCall>& printed()
{
    static QList<PrintCall> calls;
    return calls;
}
// Runs inside a print, after the call is recorded. A case may capture its own locals by reference
// here, so the hook must be emptied before another case prints.
inline std::function<void()>& onPrint()
{
    static std::function<void()> f;
    return f;
}

// Records printReportByName() only. The browser, preview and export calls do nothing and leave no
// trace, so an empty printed() does not prove that none of them was made.
class RecordingReporting : public IReporting {
public:
    TReportGeneratorClass fastReportGenerator() override { return { QStringLiteral("TFastReportGenerator"), {} }; }
    void showReportsBrowser(QWidget*, TGConfigurationContainer*, const QString&, TCustomADODataSet*, TDBGrid*,
        const TReportGeneratorClass&, bool, TGConfigurationContainer*) override
    {
    }
    void getReportsList(const QString&, QStringList&, bool) override { }
    void previewReportByName(const QString&, const QString&, TCustomADODataSet*, TDBGrid*, bool,
        const TReportGeneratorClass&, TGConfigurationContainer*, bool) override
    {
    }
    void printReportByName(const QString& cls, const QString& report, TCustomADODataSet* ds, TDBGrid*, bool,
        const TReportGeneratorClass&, TGConfigurationContainer* vars, bool, int, int, bool) override
    {
        PrintCall call { cls, report, {}, ds->FieldCount(), false };
        // The walk leaves the dataset at its end; a hook that reads the dataset would have to go
        // back to the first row.
        for (ds->First(); !ds->Eof(); ds->Next())
            call.ids << ds->FieldByName(QStringLiteral("ID")).AsString();
        // A null vars ends the loop before its first pass, so company stays false. One name
        // starting with COMPANY_ is enough to set it.
        for (int i = 0; vars && i < vars->currentGetCountOfElements(); ++i)
            if (vars->currentGetNameOfElement(i).startsWith(QStringLiteral("COMPANY_")))
                call.company = true;
        // Stored before the hook runs, so a hook that throws still leaves its call in the list.
        printed() << call;
        if (onPrint())
            onPrint()();
    }
    void showListExports(QWidget*, const QString&, TCustomADODataSet*, TDBGrid*, bool) override { }
};

struct Cash : Manual {
    bool openAt()
    {
        if (!open())
            return false;
        // The clock says 10:15 while the expected rows say 00:00, so a movement stamped with the
        // time of the press instead of the picked day would fail the comparison.
        SetClock([] { return QDateTime(kDay, QTime(10, 15)); });
        module->period = std::make_unique<MonthPeriod>(3);
        SetReportingFactory([] { return std::make_unique<RecordingReporting>(); });
        return true;
    }
    ~Cash()
    {
        SetReportingFactory(nullptr);
        TADOConnection::SetCommitSeam(nullptr);
    }
    void clearRows()
    {
        // The triggers go first and with "if exists", since only the settlement case creates them.
        // The delete is limited to kinds 21, 22 and 23, which leaves other movements of the
        // fixture in place. With the cash rows gone, the next case expects its cash numbers to
        // start at 1 again.
        for (const char* sql : { "drop trigger if exists FailedSettlement", "drop trigger if exists FailedSettlement2",
                 "delete from PohybNaUctu where TypPohybu in (21, 22, 23)", "delete from SYS_DB_LOG" })
            c().Execute(QString::fromLatin1(sql));
        dialogs->messages.clear();
        dialogs->dialogs.clear();
        security->noFieldEdit.clear();
        module->settings->setSestavaProPotvrzeniPlatby(QString());
        printed().clear();
        onPrint() = nullptr;
        TADOConnection::SetCommitSeam(nullptr);
    }
    // A null who opens the dialog with empty keys and a zero entry date, that is, with no diner
    // chosen. The caller owns the form.
    std::unique_ptr<TForm_ManualniVkladVyberHotovosti> form(const TEmployment* who = &kPrepaid)
    {
        auto f = std::make_unique<TForm_ManualniVkladVyberHotovosti>(nullptr, who ? who->RC : QString(),
            who ? who->OsobniCislo : QString(), who ? t(who->DatumNastupu) : 0);
        f->show();
        // Delivers what showing the form has queued, so the case does not touch a half-prepared
        // dialog.
        QCoreApplication::sendPostedEvents();
        return f;
    }
    static void kind(TForm_ManualniVkladVyberHotovosti& f, int kod)
    {
        f.DBLCB_TypPohybu->setKeyValue(kod);
        // The click is emitted by hand to stand for a user picking from the list; the info text is
        // checked right after it.
        emit f.DBLCB_TypPohybu->Click();
    }
    // "ID:kind:amount:day:description:cash number" of the cash movements, by ID.
    QStringList movements()
    {
        TADOQuery q;
        q.setConnection(&c());
        q.SQL().setText(QStringLiteral("select * from PohybNaUctu where TypPohybu in (21, 22, 23) order by ID"));
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next()) {
            const TField& popis = q.FieldByName(QStringLiteral("PopisPohybu"));
            // The first part is the diner's OsobniCislo, not the row's ID, and Mnozstvi stands
            // before the cash number: "101:21:20:2024-03-06 00:00:null:1:2" is diner 101, a
            // deposit of 20, no description, quantity 1, cash number 2. The brackets tell an empty
            // description from null and keep its outer blanks visible.
            out << QStringLiteral("%1:%2:%3:%4:%5:%6:%7")
                       .arg(q.FieldByName(QStringLiteral("OsobniCislo")).AsString(),
                           q.FieldByName(QStringLiteral("TypPohybu")).AsString(),
                           QString::number(q.FieldByName(QStringLiteral("Castka")).AsFloat(), 'g', 12),
                           QDateTimeFromDateTime(q.FieldByName(QStringLiteral("DatumCasPohybu")).AsDateTime())
                               .toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                           popis.IsNull() ? QStringLiteral("null") : QLatin1Char('[') + popis.AsString() + QLatin1Char(']'),
                           q.FieldByName(QStringLiteral("Mnozstvi")).AsString())
                       .arg(q.FieldByName(QStringLiteral("PoradiHotovostiOperace")).AsInteger());
        }
        return out;
    }
    qint64 count(const QString& sql, const QVariantList& values = {}) { return refektatest::count(&c(), sql, values); }
    double balance(const TEmployment& e)
    {
        return refektatest::scalar(&c(),
            QStringLiteral("select castka_AktualniStav from UcetStravnikaZaObdobi where rc = ? and osobniCislo = ? and "
                           "obdobi = '2024-03-01 00:00:00'"),
            { e.RC, e.OsobniCislo })
            .toDouble();
    }
};

// The programs of the area open the database once and empty the rows their
// cases wrote after each one, so that every case starts from the fixture;
// without a database each case is skipped.
class CashTest : public QObject {
    Q_OBJECT

protected:
    // Null when the database could not be opened; init() then skips the case, and cleanup() has to
    // check it too.
    std::unique_ptr<Cash> m_p;

private Q_SLOTS:
    void initTestCase()
    {
        m_p = std::make_unique<Cash>();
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
        // Drops the classes a case registered, so the next one starts with an empty registry.
        FrameClassRegistry().clear();
        if (m_p)
            m_p->clearRows();
    }
};

} // namespace cashtest
