// The overview by person opened over the seeded month, with rights refused by
// name, recording modal entries and a recording ordering by plan.

#pragma once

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

// Opens the person overview on a chosen employment and puts fakes around it: rights refused by
// name, an ordering that records its range, range dialogs answered in advance and modal entries
// that log into calls(). overview() and answerRange() work through the Program made by setUp(), so
// setUp() has to succeed first. The container ccf is created by the first overview() and reused by
// later ones, so settings stored by one browser reach the next until tearDown().
struct Call {
    QString entry;
    QVariantMap args;
    TGConfigurationContainer* context = nullptr;
    // ISO day of the passed data set's current row, taken while the entry runs; empty when the
    // arguments carry no data set.
    QString claimDay;
};

// A function static, so the registered lambdas and the tests of one program share a single list.
// It grows across tests, which is why init() clears it.
QList<Call>& calls()
{
    static QList<Call> c;
    return c;
}

// Rights refused by name, every other one granted.
class RightsSecurity : public GroupSecurity {
public:
    using GroupSecurity::GroupSecurity;
    // Keys are "table.edit", "table.insert" or "table.field", for instance "PuvodniOdber.insert"
    // or "PuvodniOdber.DatumCasOperace".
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
    // The last requested range as RC, a space and both days without the year, such as
    // "11.3.-20.3.".
    QString range;
    bool fail = false;
    void VygenerujObjednavkyOsoby(TADOConnection&, const QString& RC, const QString&, TDateTime, TDateTime od,
        TDateTime do_, QStringList&) override
    {
        range = RC + QLatin1Char(' ') + DateOf(od).toString(QStringLiteral("d.M.")) + QLatin1Char('-')
            + DateOf(do_).toString(QStringLiteral("d.M."));
        // Thrown after the range is stored, so a failing call is still recorded.
        if (fail)
            throw Exception(QStringLiteral("plán selhal"));
    }
};

// The range dialog answered with the days given; the days it offered are kept.
struct RangeAnswer {
    QDate offeredFrom, offeredTo;
};

class PersonOverviewFixture {
protected:
    std::unique_ptr<Program> p;
    RightsSecurity* rights = nullptr;
    TGContainerPtr ccf;

    // Returns null when the list can't be opened. Otherwise the cursor stands on the row whose
    // OsobniCislo matches e, or at the end of the data set if none does.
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
        // Loaded explicitly, because the wanted row may already be the current one and then the
        // search moves nothing.
        b->NactiPrehled();
        return b;
    }
    // Gives -1 for a missing title, so check that the column exists before using the result to
    // index cells.
    static int column(TPrehledPodleOsobBrowser& b, const QString& title) { return int(b.tabulka.titles.indexOf(title)); }
    // The first row of the day.
    static int rowOf(TPrehledPodleOsobBrowser& b, const QDate& d)
    {
        // Row 0 holds the titles. The sum row and rows without an item in column 0 have no day to
        // compare and are passed over; -1 means the day isn't shown.
        for (int r = 1; r < b.tabulka.rowCount(); ++r)
            if (r != b.tabulka.sumRow && b.tabulka.cells[size_t(r)][0].polozka
                && DateOf(b.tabulka.cells[size_t(r)][0].polozka->den) == d)
                return r;
        return -1;
    }
    void answerRange(const QDate& from, const QDate& to, RangeAnswer* seen = nullptr, int result = mrOk)
    {
        // The lambda copies the pointer, not the RangeAnswer, so the caller's object must live
        // until the dialog has been answered.
        p->f.dialogs->answerDialog([=](QDialog* d) {
            auto* form = qobject_cast<TDatumOdOdForm*>(d);
            if (!form)
                return int(mrCancel);
            // Read before the dates are set below, or the offered days would be overwritten by the
            // answer.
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
                    // An absent argument turns into a null pointer here. The cast is unchecked, so
                    // "dataSet" must hold a TCustomADODataSet stored as void*.
                    if (auto* ds = static_cast<TCustomADODataSet*>(args.value(QStringLiteral("dataSet")).value<void*>()))
                        c.claimDay = DateOf(ds->FieldByName(QStringLiteral("Den")).AsDateTime()).toString(Qt::ISODate);
                    calls() << c;
                    return QVariant(int(mrOk));
                });
        }
    }

    void setUp()
    {
        p = std::make_unique<Program>();
        // QSKIP returns from setUp() only, leaving rights null; called from initTestCase() it
        // makes Qt Test skip the test functions.
        if (!p->open())
            QSKIP("no database");
        rights = dmtest::useSecurity<RightsSecurity>(*p->module(), QStringLiteral("SYSDBA"));
        rights->admin = true;
        for (const auto& r : { "TS_OBJ_PO_UZAVERCE", "TS_ZRUS_PO_UZAVERCE" })
            rights->addCustomRight(QString::fromLatin1(r), QString::fromLatin1(r));
        p->security = rights;
    }
    void tearDown()
    {
        // Released in the reverse order of creation, the container before the Program.
        ccf.reset();
        p.reset();
    }
};

} // namespace
