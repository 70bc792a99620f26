/*
 * Builds the surroundings in which a test can open the person form or the media page on real data.
 * Program fixes the process-wide settings when constructed; open() then creates and seeds the
 * database, starts the data module on it and swaps in the fake security. After that a test adds
 * cards and assignments through the canteen helpers, shows a form, and reads the outcome back
 * through the module's own connection. MediaPage borrows that connection and the configuration
 * container from an opened Program, so it has to be created after open() succeeds and destroyed
 * before the Program.
 */
#pragma once

// The client's main data module over a seeded canteen database with every
// right but those a case takes away, a scripted dialog service and a fixed
// today, for the person form's tests; and the media page of one working
// relation on its own.

#include "frame/tests/datamodule/DataModuleFixture.h"

#include "client/mainDM.h"
#include "database/DBSecurity.h"
#include "database/DBUtils.h"
#include "domain/persons/F_NastaveniHesla.h"
#include "domain/persons/F_Osoba.h"
#include "domain/persons/SB_IdMediaOsoby_Prirazene.h"
#include "domain/persons/SF_IdMediaOsoby.h"
#include "domain/persons/U_PrirazeniIDMedia.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/ConnectionStringText.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Picture.h"
#include "frame/ANestBrw.h"
#include "frame/CCSBrws.h"
#include "frame/ClassRegistry.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Image.h"

#include <QCheckBox>
#include "platform/ui/ComCtrls.h"
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidgetItemIterator>
#include <QtTest>

namespace personformtest {

using namespace refektatest;

// Program sets the clock to 10:00 on this day, so dates in a case are past or future relative to
// it: an assignment returned on 2024-06-14 has ended.
const QDate kToday(2024, 6, 15);
// A person of its own, without rows hanging on it.
const TEmployment kNew { QStringLiteral("9901019999"), QStringLiteral("990"), QDate(2023, 3, 1) };

// The smallest GIF: one white pixel.
const QByteArray kGif
    = QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b");

// An invalid date becomes 0, so a case can pass QDate() where it wants no date.
inline TDateTime t(const QDate& d)
{
    return d.isValid() ? EncodeDateTime(d) : 0;
}

// Every right but those the case takes away.
class FakeSecurity : public TSecurity {
public:
    using TSecurity::TSecurity;
    // The first four lists hold table names, the two field lists hold "Table.Field". They are read
    // at each call, so a case can change them after open(), but an answer already taken by a form
    // stays as it was.
    QStringList noRead, noEdit, noInsert, noDelete, noFieldRead, noFieldEdit;

    // Case does not matter, but the whole entry must match: "osoba" takes away Osoba, while "Oso"
    // takes away nothing.
    static bool in(const QStringList& l, const QString& t) { return l.contains(t, Qt::CaseInsensitive); }
    bool getRightTableRead(const QString& t) const override { return !in(noRead, t); }
    bool getRightTableEdit(const QString& t) const override { return !in(noEdit, t); }
    bool getRightTableInsert(const QString& t) const override { return !in(noInsert, t); }
    bool getRightTableDelete(const QString& t) const override { return !in(noDelete, t); }
    // Questions asked with a data set or field object are granted whatever the lists say; the
    // lists act only on the questions asked by name.
    bool getRightDataSetRead(const TCustomADODataSet&) const override { return true; }
    bool getRightTFieldRead(const TField*) const override { return true; }
    bool getRightTFieldEdit(const TField*) const override { return true; }
    bool getRightTableFieldRead(const QString& t, const QString& f) const override
    {
        // Table "Osoba" and field "RC" are looked up as "Osoba.RC"; an entry of just "RC" would
        // not match.
        return !in(noFieldRead, t + QLatin1Char('.') + f);
    }
    bool getRightTableFieldEdit(const QString& t, const QString& f) const override
    {
        return !in(noFieldEdit, t + QLatin1Char('.') + f);
    }
    bool getCustomRight(const QString&) const override { return true; }
    QString getDataSetRestrictionFilter(const TCustomADODataSet&) const override { return {}; }
    QString getTableRestrictionFilter(const QString&) const override { return {}; }
    void checkDataSetRecordValueAccordingToRestriction(const TCustomADODataSet&) const override { }
};

struct Program : dmtest::Fixture {
    // These settings are static and not tied to one module, so they are in place before open()
    // creates it.
    Program()
    {
        TAbstractDataModule::setApplicationID(TMainDataModule::ApplicationID);
        TVelAbstractDataModule::SetTypeOfProgram(TMainDataModule::TypeOfProgram);
        SetClock([] { return QDateTime(kToday, QTime(10, 0)); });
    }
    ~Program()
    {
        // The module goes first, while the clock, program type and class registry it was created
        // under still stand. The security pointer dangles from here on.
        module.reset();
        SetClock(nullptr);
        TVelAbstractDataModule::SetTypeOfProgram(0);
        FrameClassRegistry().clear();
    }
    // Must return true before the other helpers are used, since module, security and ccf are null
    // until then. On false the test should simply return.
    bool open()
    {
        canteen = std::make_unique<TCanteenFixture>(Engine::SQLite);
        db = canteen->createOrSkip(__FILE__, __LINE__);
        if (!db)
            return false;
        // Making the database answers its own boxes and leaves no service.
        SetDialogService(dialogs);
        canteen->person(kNew.RC, QStringLiteral("Nová"), QStringLiteral("Jana"));
        canteen->employment(kNew);
        auto params = TDatabaseConnectionParameters::Create(
            TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\Database"), true), {});
        // The configuration container is shared, so its context goes back to the root once the
        // parameters have been created from the Database branch.
        TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\"), false);
        params->setConnectionType(0);
        // The path is cut out of the fixture's own connection string, so the parameters name the
        // same database that the canteen helpers fill.
        params->SetMDBDatabasePath(
            ConnectionStringValue(canteen->database().connectionString(), QStringLiteral("Data Source")));
        module = TAbstractDataModule::Create<TMainDataModule>();
        if (!module->Connection || !module->Connection->Connected()) {
            // qFail records the failure but does not leave the function, hence the return after
            // it.
            QTest::qFail("the main data module did not connect", __FILE__, __LINE__);
            return false;
        }
        // The fake takes over the connection, structure and settings of the object it replaces, so
        // they are read before the assignment below; this reference must not be used after it.
        TSecurity& old = *module->security;
        auto fake = std::make_unique<FakeSecurity>(old.connection, old.structure, old.userSettingCCF);
        fake->userName = QStringLiteral("EVA");
        // Taken before the move, which leaves fake empty. The module owns the object; this pointer
        // only lets a case fill the lists.
        security = fake.get();
        module->security = std::move(fake);
        // Media moves ask nothing unless a case wants the question.
        module->settings->setBoolean(1, false);
        ccf = TGConfigurationContainer::Create();
        return true;
    }
    TADOConnection& c() { return *module->Connection; }
    // Values bind by position to :p0, :p1 and so on, so two values need a statement with :p0 and
    // :p1. The result is the first column of the first row, or an invalid QVariant when there is
    // no row.
    QVariant scalar(const QString& sql, const QVariantList& values = {})
    {
        TADOQuery q;
        q.setConnection(&c());
        q.SQL().setText(sql);
        for (int i = 0; i < values.size(); ++i)
            q.Parameters().ParamByName(QStringLiteral("p%1").arg(i)).Value = values.at(i);
        q.Open();
        return q.IsEmpty() ? QVariant() : q.Fields()[0]->Value();
    }
    // The caller owns the query. shownForm takes it as a plain pointer, so keep it alive as long
    // as the form.
    std::unique_ptr<TADOQuery> personQuery(const QString& rc)
    {
        auto q = std::make_unique<TADOQuery>(QStringLiteral("Q_Osoba"));
        q->setConnection(&c());
        q->SQL().setText(QStringLiteral("select * from Osoba where RC = :RC"));
        q->Parameters().ParamByName(QStringLiteral("RC")).Value = rc;
        q->Open();
        return q;
    }
    // The form over the person, shown as the person list shows it.
    std::unique_ptr<TFormMP_Osoba> shownForm(TCustomADODataSet* person)
    {
        std::unique_ptr<TFormMP_Osoba> form(TAbstractBrowserForm::Create<TFormMP_Osoba>(nullptr, ccf.get(), person));
        form->show();
        // Delivers the events posted while showing, so work the form queued for itself is done
        // before the test looks at it.
        QCoreApplication::sendPostedEvents();
        return form;
    }
    // Kod and Kod2 get the same code, and the label is built from it: "K1" is shown as "Karta K1".
    void card(const QString& kod, int blocked = 0, const QVariant& discarded = {})
    {
        canteen->insert(QStringLiteral("Karta"),
            { { "Kod", kod }, { "Kod2", kod }, { "ID", canteen->nextId(QStringLiteral("Karta"), QStringLiteral("ID")) },
                { "OznaceniMedia", QStringLiteral("Karta ") + kod }, { "Blokovana", blocked },
                { "DatumVyrazeni", discarded } });
    }
    // Both ends are stored at midnight, so a time given in to is dropped. Without to, DatumVraceni
    // stays empty and the assignment is open.
    void assignment(const TEmployment& e, const QString& kod, const QDate& from, const QVariant& to = {})
    {
        canteen->insert(QStringLiteral("PrirazeniKarty"),
            { { "RC", e.RC }, { "OsobniCislo", e.OsobniCislo }, { "DatumNastupu", e.DatumNastupu }, { "KodKarty", kod },
                { "DatumPrideleni", QDateTime(from, QTime(0, 0)) },
                { "DatumVraceni", to.isValid() ? QVariant(QDateTime(to.toDate(), QTime(0, 0))) : QVariant() },
                { "Primarni", 0 } });
    }
    // "card:from:to" of the relation's assignments, by card and start.
    QStringList assignments(const TEmployment& e)
    {
        TADOQuery q;
        q.setConnection(&c());
        q.SQL().setText(QStringLiteral("select KodKarty, DatumPrideleni, DatumVraceni from PrirazeniKarty where RC = "
                                       ":RC and OsobniCislo = :OC order by KodKarty, DatumPrideleni"));
        q.Parameters().ParamByName(QStringLiteral("RC")).Value = e.RC;
        q.Parameters().ParamByName(QStringLiteral("OC")).Value = e.OsobniCislo;
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next()) {
            const TField& to = q.FieldByName(QStringLiteral("DatumVraceni"));
            // The three texts go in with one arg call, so a percent sign inside a card code is not
            // taken for a place marker.
            out << QStringLiteral("%1:%2:%3")
                       .arg(q.FieldByName(QStringLiteral("KodKarty")).AsString(),
                           DateOf(q.FieldByName(QStringLiteral("DatumPrideleni")).AsDateTime()).toString(Qt::ISODate),
                           to.IsNull() ? QString() : DateOf(to.AsDateTime()).toString(Qt::ISODate));
        }
        return out;
    }
    QStringList messageTexts() const
    {
        return dialogs->messageTexts();
    }

    std::unique_ptr<TCanteenFixture> canteen;
    TADOConnection* db = nullptr;
    std::unique_ptr<TMainDataModule> module;
    FakeSecurity* security = nullptr;
    TGContainerPtr ccf;
};

// The media page of one working relation, on its own.
struct MediaPage {
    MediaPage(Program& p, const TEmployment& e)
    {
        relation.setConnection(&p.c());
        relation.SQL().setText(
            QStringLiteral("select * from PracovniPomer where RC = :RC and OsobniCislo = :OsobniCislo"));
        relation.Parameters().ParamByName(QStringLiteral("RC")).Value = e.RC;
        relation.Parameters().ParamByName(QStringLiteral("OsobniCislo")).Value = e.OsobniCislo;
        relation.Open();
        // The query is open and attached before the form is created, so the form finds its
        // relation at once.
        source.setDataSet(&relation);
        form.reset(TAbstractShiftForm::Create<TSForm_IdMediaOsoby>(nullptr, p.ccf.get(), &source));
        form->show();
        QCoreApplication::sendPostedEvents();
    }
    // The form is destroyed before the source and query it was given.
    ~MediaPage() { form.reset(); }
    // Walks the left browser's own data set and leaves it at the end, so call selectFree after
    // this, not before. The codes are sorted, so the browser's order does not affect a comparison.
    QStringList freeCodes()
    {
        QStringList out;
        TCustomADODataSet* ds = form->LeftBrowser->mainDataSet();
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName(QStringLiteral("Kod")).AsString();
        out.sort();
        return out;
    }
    void selectFree(const QString& kod)
    {
        // Moves the cursor to the card. QVERIFY on a missing code fails the test but returns only
        // from this function, so the caller runs on.
        QVERIFY(form->LeftBrowser->mainDataSet()->Locate(QStringLiteral("Kod"), kod));
    }
    TCustomADODataSet* assigned() { return form->RightBrowser->mainDataSet(); }
    QString failureOfAssign()
    {
        // Works on the current selection, so selectFree comes first. The move runs inside
        // failureOf, whose text is handed back for the case to compare.
        return failureOf([this] { form->MoveSelectedRecordsRight(); });
    }
    TADOQuery relation;
    TDataSource source;
    std::unique_ptr<TSForm_IdMediaOsoby> form;
};

} // namespace personformtest
