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
#include "frame/ClassRegistry.h"
#include "frame/ANestBrw.h"
#include "frame/CCSBrws.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Image.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidgetItemIterator>
#include <QtTest>

using namespace refektatest;

namespace {

const QDate kToday(2024, 6, 15);
// A person of its own, without rows hanging on it.
const TEmployment kNew { QStringLiteral("9901019999"), QStringLiteral("990"), QDate(2023, 3, 1) };

// The smallest GIF: one white pixel.
const QByteArray kGif
    = QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b");

TDateTime t(const QDate& d)
{
    return d.isValid() ? EncodeDateTime(d) : 0;
}

// Every right but those the case takes away.
class FakeSecurity : public TSecurity {
public:
    using TSecurity::TSecurity;
    QStringList noRead, noEdit, noInsert, noDelete, noFieldRead, noFieldEdit;

    static bool in(const QStringList& l, const QString& t) { return l.contains(t, Qt::CaseInsensitive); }
    bool getRightTableRead(const QString& t) const override { return !in(noRead, t); }
    bool getRightTableEdit(const QString& t) const override { return !in(noEdit, t); }
    bool getRightTableInsert(const QString& t) const override { return !in(noInsert, t); }
    bool getRightTableDelete(const QString& t) const override { return !in(noDelete, t); }
    bool getRightDataSetRead(const TCustomADODataSet&) const override { return true; }
    bool getRightTFieldRead(const TField*) const override { return true; }
    bool getRightTFieldEdit(const TField*) const override { return true; }
    bool getRightTableFieldRead(const QString& t, const QString& f) const override
    {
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

// A detail list standing in for a page that another part of the program fills.
class TFakeDetailBrowser : public TAbstractNestedBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TFakeDetailBrowser")
public:
    TFakeDetailBrowser(QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra)
        : TAbstractNestedBrowser(owner, ccf, id, extra)
    {
        if (extra)
            masterSource = static_cast<TBrowserExtraData*>(extra)->dataSource;
    }
    TCustomADODataSet* getBrowserDataSet() override
    {
        m_ownedQuery = std::make_unique<TADOQuery>(QStringLiteral("Q_Pohyby"));
        m_ownedQuery->setConnection(MainDataModule()->Connection.get());
        m_ownedQuery->SQL().setText(QStringLiteral("select * from PohybNaUctu where RC = :RC and OsobniCislo = "
                                                   ":OsobniCislo and DatumNastupu = :DatumNastupu"));
        return m_ownedQuery.get();
    }
    TDataSource* masterSource = nullptr;
};

struct Program : dmtest::Fixture {
    Program()
    {
        TAbstractDataModule::setApplicationID(TMainDataModule::ApplicationID);
        TVelAbstractDataModule::SetTypeOfProgram(TMainDataModule::TypeOfProgram);
        SetClock([] { return QDateTime(kToday, QTime(10, 0)); });
    }
    ~Program()
    {
        module.reset();
        SetClock(nullptr);
        TVelAbstractDataModule::SetTypeOfProgram(0);
        FrameClassRegistry().clear();
    }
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
        TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\"), false);
        params->setConnectionType(0);
        params->SetMDBDatabasePath(
            ConnectionStringValue(canteen->database().connectionString(), QStringLiteral("Data Source")));
        module = TAbstractDataModule::Create<TMainDataModule>();
        if (!module->Connection || !module->Connection->Connected()) {
            QTest::qFail("the main data module did not connect", __FILE__, __LINE__);
            return false;
        }
        TSecurity& old = *module->security;
        auto fake = std::make_unique<FakeSecurity>(old.connection, old.structure, old.userSettingCCF);
        fake->userName = QStringLiteral("EVA");
        security = fake.get();
        module->security = std::move(fake);
        // Media moves ask nothing unless a case wants the question.
        module->settings->setBoolean(1, false);
        ccf = TGConfigurationContainer::Create();
        return true;
    }
    TADOConnection& c() { return *module->Connection; }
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
        QCoreApplication::sendPostedEvents();
        return form;
    }
    void card(const QString& kod, int blocked = 0, const QVariant& discarded = {})
    {
        canteen->insert(QStringLiteral("Karta"),
            { { "Kod", kod }, { "Kod2", kod }, { "ID", canteen->nextId(QStringLiteral("Karta"), QStringLiteral("ID")) },
                { "OznaceniMedia", QStringLiteral("Karta ") + kod }, { "Blokovana", blocked },
                { "DatumVyrazeni", discarded } });
    }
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
            out << QStringLiteral("%1:%2:%3")
                       .arg(q.FieldByName(QStringLiteral("KodKarty")).AsString(),
                           DateOf(q.FieldByName(QStringLiteral("DatumPrideleni")).AsDateTime()).toString(Qt::ISODate),
                           to.IsNull() ? QString() : DateOf(to.AsDateTime()).toString(Qt::ISODate));
        }
        return out;
    }
    QStringList messageTexts() const
    {
        QStringList texts;
        for (const TMessageRequest& m : dialogs->messages)
            texts << m.text;
        return texts;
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
        source.setDataSet(&relation);
        form.reset(TAbstractShiftForm::Create<TSForm_IdMediaOsoby>(nullptr, p.ccf.get(), &source));
        form->show();
        QCoreApplication::sendPostedEvents();
    }
    ~MediaPage() { form.reset(); }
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
        QVERIFY(form->LeftBrowser->mainDataSet()->Locate(QStringLiteral("Kod"), kod));
    }
    TCustomADODataSet* assigned() { return form->RightBrowser->mainDataSet(); }
    QString failureOfAssign()
    {
        return failureOf([this] { form->MoveSelectedRecordsRight(); });
    }
    TADOQuery relation;
    TDataSource source;
    std::unique_ptr<TSForm_IdMediaOsoby> form;
};

QStringList treeTitles(TFormMP_Osoba& form)
{
    QStringList out;
    for (QTreeWidgetItemIterator it(form.TreeView); *it; ++it)
        out << (*it)->text(0);
    return out;
}

} // namespace

class TestPersonForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { FrameClassRegistry().clear(); }

    // ---------------------------------------------------------------- opening

    void zobrazOsobu()
    {
        Program p;
        if (!p.open())
            return;
        QCOMPARE(failureOf([&] { TFormMP_Osoba::ZobrazOsobu(nullptr, p.ccf.get(), QStringLiteral("0000000000")); }),
            QStringLiteral("Osoba se zadaným číslem neexistuje!"));
        QVERIFY(p.dialogs->dialogs.isEmpty());

        QString shownRC;
        int operation = -1;
        bool modal = false;
        p.dialogs->answerDialog([&](QDialog* d) {
            auto* form = qobject_cast<TFormMP_Osoba*>(d);
            if (!form)
                return int(mrCancel);
            shownRC = form->mainDataSet()->FieldByName(QStringLiteral("RC")).AsString();
            operation = form->browserFormInitialOperation;
            modal = true;
            return int(mrCancel);
        });
        TFormMP_Osoba::ZobrazOsobu(nullptr, p.ccf.get(), kPrepaid.RC);
        QVERIFY(modal);
        QCOMPARE(shownRC, kPrepaid.RC);
        QCOMPARE(operation, int(bfEditRecord));
        QCOMPARE(p.dialogs->dialogs.size(), 1);
    }

    // ---------------------------------------------------------------- working relations

    void newRelationNeedsTheBirthNumber()
    {
        Program p;
        if (!p.open())
            return;
        auto person = p.personQuery(QStringLiteral("nikdo"));
        auto form = p.shownForm(person.get());
        person->Append();
        QCOMPARE(failureOf([&] { form->Q_PPomer->Append(); }),
            QStringLiteral("Nelze vytvořit záznam pracovního poměru, dokuď nebude zadáno RČ zaměstnance."));
        QVERIFY(form->Q_PPomer->State() != dsInsert);
        person->Cancel();
    }

    void enteringThePanelPostsThePerson()
    {
        Program p;
        if (!p.open())
            return;
        auto person = p.personQuery(kNew.RC);
        auto form = p.shownForm(person.get());
        person->Edit();
        person->FieldByName(QStringLiteral("Jmeno")).setAsString(QStringLiteral("Johana"));
        form->PanelPPomerEnter();
        QCOMPARE(person->State(), dsBrowse);
        QCOMPARE(p.scalar(QStringLiteral("select Jmeno from Osoba where RC = :p0"), { kNew.RC }).toString(),
            QStringLiteral("Johana"));

        // A new person without a birth number stays unposted.
        person->Append();
        person->FieldByName(QStringLiteral("Prijmeni")).setAsString(QStringLiteral("Bezčísla"));
        QCOMPARE(failureOf([&] { form->PanelPPomerEnter(); }), QStringLiteral("Rodné číslo nesmí být prázdné!"));
        QCOMPARE(person->State(), dsInsert);
        person->Cancel();
        QCOMPARE(p.scalar(QStringLiteral("select count(*) from Osoba where Prijmeni = 'Bezčísla'")).toInt(), 0);
    }

    void newRelationDefaultsAndItsIdAtPost()
    {
        Program p;
        if (!p.open())
            return;
        auto person = p.personQuery(kNew.RC);
        auto form = p.shownForm(person.get());
        TADOQuery* q = form->Q_PPomer;
        QVERIFY(q->Active());
        const int maxId = p.scalar(QStringLiteral("select max(ID) from PracovniPomer")).toInt();
        q->Append();
        QCOMPARE(q->FieldByName(QStringLiteral("RC")).AsString(), kNew.RC);
        QCOMPARE(q->FieldByName(QStringLiteral("OsobniCislo")).AsString(), QStringLiteral("1"));
        QCOMPARE(DateOf(q->FieldByName(QStringLiteral("DatumNastupu")).AsDateTime()), kToday);
        QCOMPARE(TimeOf(q->FieldByName(QStringLiteral("DatumNastupu")).AsDateTime()), QTime(0, 0));
        QCOMPARE(q->FieldByName(QStringLiteral("TypPracovnihoPomeru")).AsString(), QStringLiteral("HPP"));
        QCOMPARE(q->FieldByName(QStringLiteral("ID")).AsInteger(), maxId + 1);
        QCOMPARE(DateOf(q->FieldByName(QStringLiteral("DatumZapisu")).AsDateTime()), kToday);
        // Another writer takes the number meanwhile.
        p.canteen->insert(QStringLiteral("PracovniPomer"),
            { { "RC", kPrepaid.RC }, { "OsobniCislo", QStringLiteral("X1") }, { "DatumNastupu", kToday },
                { "ID", maxId + 1 } });
        q->Post();
        QCOMPARE(p.scalar(QStringLiteral("select ID from PracovniPomer where RC = :p0 and OsobniCislo = '1'"),
                     { kNew.RC })
                     .toInt(),
            maxId + 2);
        QVERIFY(!p.c().InTransaction());
    }

    void endDateCascade_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("storedEnd");
        QTest::addColumn<QVariant>("newValue");
        QTest::addColumn<bool>("cascade");
        QTest::addColumn<QDate>("membershipEnd");
        QTest::newRow("an end date set") << "DatumUkonceni" << QVariant() << QVariant(QDate(2024, 5, 31)) << true
                                         << QDate(2024, 5, 31);
        QTest::newRow("an end date cleared") << "DatumUkonceni" << QVariant(QDate(2024, 5, 31)) << QVariant() << true
                                             << QDate();
        QTest::newRow("another field alone") << "TypPracovnihoPomeru" << QVariant(QDate(2024, 5, 31))
                                             << QVariant(QStringLiteral("DPP")) << false << QDate(2024, 5, 31);
    }
    void endDateCascade()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, storedEnd);
        QFETCH(QVariant, newValue);
        QFETCH(bool, cascade);
        QFETCH(QDate, membershipEnd);
        Program p;
        if (!p.open())
            return;
        p.module->settings->setBoolean(6, true);
        p.canteen->membership(kNew, 8, QStringLiteral("J1"), kNew.DatumNastupu,
            storedEnd.isValid() ? storedEnd : QVariant());
        if (storedEnd.isValid())
            p.db->Execute(QStringLiteral("update PracovniPomer set DatumUkonceni = ? where RC = ?"),
                { p.db->bindValue(storedEnd.toDate()), kNew.RC });
        auto person = p.personQuery(kNew.RC);
        auto form = p.shownForm(person.get());
        TADOQuery* q = form->Q_PPomer;
        q->Edit();
        if (newValue.typeId() == QMetaType::QDate)
            q->FieldByName(field).setAsDateTime(t(newValue.toDate()));
        else
            q->FieldByName(field).setValue(newValue);
        q->Post();
        QVERIFY(!p.c().InTransaction());
        QCOMPARE(p.messageTexts().size(), cascade ? 1 : 0);
        if (cascade)
            QVERIFY(p.messageTexts().at(0).startsWith(QStringLiteral("Byla provedena změna datumu ukončení.")));
        const QVariant end = p.scalar(
            QStringLiteral("select PlatnostDo from RozdeleniOsob where RC = :p0 and Rozdeleni = 'J1'"), { kNew.RC });
        QCOMPARE(end.isNull() ? QDate() : end.toDateTime().date(), membershipEnd);
    }

    // ---------------------------------------------------------------- user fields

    void typedUserFieldValueJoinsItsList()
    {
        Program p;
        if (!p.open())
            return;
        p.db->Execute(QStringLiteral("update Osoba set uzivatelska3 = 'Sklad' where RC = ?"), { kPrepaid.RC });
        p.module->settings->setTitulekUzivPoleOsoby(3, QStringLiteral("Provoz"));
        auto person = p.personQuery(kNew.RC);
        auto form = p.shownForm(person.get());
        QCOMPARE(form->L_Uzivatelska[2]->text(), QStringLiteral("Provoz"));
        QCOMPARE(form->CB_Uzivatelska[2]->Items(), QStringList { "Sklad" });
        person->Edit();
        person->FieldByName(QStringLiteral("uzivatelska3")).setAsString(QStringLiteral("Kuchyně"));
        person->FieldByName(QStringLiteral("uzivatelska5")).setAsString(QStringLiteral("Noční"));
        person->Post();
        QCOMPARE(form->CB_Uzivatelska[2]->Items(), (QStringList { "Sklad", "Kuchyně" }));
        QCOMPARE(form->CB_Uzivatelska[4]->Items(), QStringList { "Noční" });
        QVERIFY(form->CB_Uzivatelska[0]->Items().isEmpty());
        // A value already listed is not listed twice.
        person->Edit();
        person->FieldByName(QStringLiteral("uzivatelska3")).setAsString(QStringLiteral("Sklad"));
        person->Post();
        QCOMPARE(form->CB_Uzivatelska[2]->Items(), (QStringList { "Sklad", "Kuchyně" }));
    }

    // ---------------------------------------------------------------- photo

    void photo()
    {
        Program p;
        if (!p.open())
            return;
        auto person = p.personQuery(kNew.RC);
        auto form = p.shownForm(person.get());
        QVERIFY(!form->A_UlozitFotku->isEnabled());
        QCOMPARE(form->ImageFoto->Picture().kind(), form->placeholderPicture().kind());
        QVERIFY(!form->placeholderPicture().isEmpty());

        p.security->noEdit << QStringLiteral("Fotografie");
        QCOMPARE(failureOf([&] { form->A_NacistFotkuExecute(); }),
            QStringLiteral("Na editaci záznamů v tabulce: \"Fotografie\" nemáte právo!"));
        p.security->noEdit.clear();
        p.security->noFieldEdit << QStringLiteral("Osoba.IdFotografie");
        QCOMPARE(failureOf([&] { form->A_NacistFotkuExecute(); }),
            QStringLiteral("Nemáte právo pro změnu fotografie osoby!"));
        p.security->noFieldEdit.clear();
        QVERIFY(p.dialogs->files.isEmpty());

        const QString file = p.dir.filePath(QStringLiteral("fotka.gif"));
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(kGif);
        }
        p.dialogs->answerFile(file);
        form->A_NacistFotkuExecute();
        const int id = p.scalar(QStringLiteral("select idFotografie from Osoba where RC = :p0"), { kNew.RC }).toInt();
        QVERIFY(id > 0);
        QCOMPARE(p.scalar(QStringLiteral("select popis from Fotografie where id = :p0"), { id }).toString(),
            QStringLiteral("Nová Jana"));
        QCOMPARE(form->ImageFoto->Picture().kind(), pkGif);
        QCOMPARE(form->ImageHeader->Picture().kind(), pkGif);
        QVERIFY(form->A_UlozitFotku->isEnabled());

        const QString saved = p.dir.filePath(QStringLiteral("ulozena.gif"));
        p.dialogs->answerFile(saved);
        form->A_UlozitFotkuExecute();
        QCOMPARE(p.dialogs->files.last().kind, TFileDialogKind::Save);
        QCOMPARE(p.dialogs->files.last().defaultExtension, QStringLiteral("gif"));
        QVERIFY(QFile::exists(saved));

        p.security->noDelete << QStringLiteral("Fotografie");
        QCOMPARE(failureOf([&] { form->A_SmazatFotkuExecute(); }),
            QStringLiteral("Na rušení záznamů v tabulce: \"Fotografie\" nemáte právo!"));
        p.security->noDelete.clear();
        form->A_SmazatFotkuExecute();
        QVERIFY(p.scalar(QStringLiteral("select idFotografie from Osoba where RC = :p0"), { kNew.RC }).isNull());
        QCOMPARE(p.scalar(QStringLiteral("select count(*) from Fotografie where id = :p0"), { id }).toInt(), 0);
        QVERIFY(!form->A_UlozitFotku->isEnabled());
        const qsizetype asked = p.dialogs->files.size();
        form->A_UlozitFotkuExecute();
        QCOMPARE(p.dialogs->files.size(), asked);
    }

    // ---------------------------------------------------------------- password dialog

    void passwordDialog_data()
    {
        QTest::addColumn<QStringList>("attempts"); // pairs typed before each OK
        QTest::addColumn<bool>("storno");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("refusals");
        QTest::newRow("same texts") << QStringList { "tajne", "tajne" } << false << true << 0;
        QTest::newRow("different, then same")
            << QStringList { "tajne", "tajnE", "nove", "nove" } << false << true << 1;
        QTest::newRow("Storno after typing") << QStringList { "tajne", "tajne" } << true << false << 0;
    }
    void passwordDialog()
    {
        QFETCH(QStringList, attempts);
        QFETCH(bool, storno);
        QFETCH(bool, result);
        QFETCH(int, refusals);
        Program p;
        QString caption;
        bool masked = false;
        p.dialogs->answerDialog([&](QDialog* d) {
            auto* dlg = qobject_cast<TSetPasswordDialog*>(d);
            if (!dlg)
                return int(mrCancel);
            caption = dlg->windowTitle();
            masked = dlg->E_Heslo1->echoMode() == QLineEdit::Password && dlg->E_Heslo2->text().isEmpty();
            for (int i = 0; i + 1 < attempts.size(); i += 2) {
                dlg->E_Heslo1->setText(attempts.at(i));
                dlg->E_Heslo2->setText(attempts.at(i + 1));
                if (storno) {
                    dlg->B_Storno->click();
                    break;
                }
                dlg->B_OK->click();
            }
            return dlg->result();
        });
        QString password = QStringLiteral("původní");
        QCOMPARE(TSetPasswordDialog::GetNewPassword(nullptr, QStringLiteral("Heslo portálu"), password), result);
        QCOMPARE(caption, QStringLiteral("Heslo portálu"));
        QVERIFY(masked);
        QCOMPARE(password, result ? attempts.at(attempts.size() - 1) : QStringLiteral("původní"));
        QCOMPARE(p.messageTexts().count(QStringLiteral("Zadaná hesla nejsou stejná! Zadejte je znovu!")), refusals);
    }

    // ---------------------------------------------------------------- page tree

    void pagesOfTheTree()
    {
        Program p;
        if (!p.open())
            return;
        auto person = p.personQuery(kNew.RC);
        {
            auto form = p.shownForm(person.get());
            QCOMPARE(treeTitles(*form), (QStringList { "Hlavní údaje", "Ostatní údaje", "ID média" }));
        }
        p.security->noRead << QStringLiteral("PrirazeniKarty");
        FrameClassRegistry().registerNonModalForm(QStringLiteral("TCSBI_PohybNaUctu_Osoba"),
            [](QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra)
                -> TAbstractNonModalForm* { return TAbstractBrowser::Create<TFakeDetailBrowser>(owner, ccf, id, extra); });
        auto form = p.shownForm(person.get());
        QCOMPARE(treeTitles(*form), (QStringList { "Hlavní údaje", "Ostatní údaje", "Pohyby na účtu" }));
        TTabSheet* page = form->RegisteredPageSheets.at(3);
        QCOMPARE(page->HelpContext, 13200);
        form->SetActivePage(page);
        auto* detail = qobject_cast<TFakeDetailBrowser*>(TAbstractNestedBrowser::FindFirstNestedBrowser(page));
        QVERIFY(detail);
        QCOMPARE(detail->masterSource, form->DS_PPomer);
        QCOMPARE(form->HelpContext, 13200);
    }

    // ---------------------------------------------------------------- media page

    void overlap_data()
    {
        QTest::addColumn<QDate>("P");
        QTest::addColumn<QDate>("V");
        QTest::addColumn<QDate>("A");
        QTest::addColumn<QDate>("R");
        QTest::addColumn<bool>("overlaps");
        const QDate d1(2024, 3, 1), d5(2024, 3, 5), d10(2024, 3, 10), d15(2024, 3, 15), d20(2024, 3, 20);
        // New period open.
        QTest::newRow("open: other starts on A") << d10 << QDate() << d10 << QDate() << true;
        QTest::newRow("open: other starts after A, returned") << d15 << d20 << d10 << QDate() << true;
        QTest::newRow("open: other began before and is held") << d1 << QDate() << d10 << QDate() << true;
        QTest::newRow("open: other returned after A") << d1 << d15 << d10 << QDate() << true;
        QTest::newRow("open: other returned on A") << d1 << d10 << d10 << QDate() << false;
        QTest::newRow("open: other returned before A") << d1 << d5 << d10 << QDate() << false;
        // New period closed from 10 to 15 March.
        QTest::newRow("closed: other starts inside") << d10 << d20 << d10 << d15 << true;
        QTest::newRow("closed: other starts on R") << d15 << d20 << d10 << d15 << false;
        QTest::newRow("closed: other began before and is held") << d1 << QDate() << d10 << d15 << true;
        QTest::newRow("closed: other returned inside") << d1 << d15 << d10 << d15 << true;
        QTest::newRow("closed: other returned on A") << d1 << d10 << d10 << d15 << false;
        QTest::newRow("closed: other covers the period") << d1 << d20 << d10 << d15 << true;
        QTest::newRow("closed: other wholly before") << d1 << d5 << d10 << d15 << false;
        QTest::newRow("closed: other wholly after") << d20 << QDate() << d10 << d15 << false;
    }
    void overlap()
    {
        QFETCH(QDate, P);
        QFETCH(QDate, V);
        QFETCH(QDate, A);
        QFETCH(QDate, R);
        QFETCH(bool, overlaps);
        QCOMPARE(AssignmentOverlaps(t(P), t(V), t(A), t(R)), overlaps);
    }

    void firstMediumFromEntryLaterFromToday()
    {
        Program p;
        if (!p.open())
            return;
        p.card(QStringLiteral("K1"));
        p.card(QStringLiteral("K2"));
        MediaPage page(p, kNew);
        QCOMPARE(page.form->P_Nevybrane->text(), QStringLiteral("Volná ID média"));
        QCOMPARE(page.freeCodes(), (QStringList { "K1", "K2" }));
        page.selectFree(QStringLiteral("K1"));
        page.form->MoveSelectedRecordsRight();
        QCOMPARE(p.assignments(kNew), QStringList { "K1:2023-03-01:" });
        QCOMPARE(page.freeCodes(), QStringList { "K2" });
        QVERIFY(p.messageTexts().isEmpty());
        QCOMPARE(p.scalar(QStringLiteral("select count(*) from SYS_DB_LOG where GSrcDescription = 'Přiřazení ID média'"))
                     .toInt(),
            1);

        // Setting off: a second open medium is refused with the information.
        page.selectFree(QStringLiteral("K2"));
        page.form->MoveSelectedRecordsRight();
        QCOMPARE(p.messageTexts(),
            QStringList { "Nelze přiřadit identifikační médium, dokuď je platné jiné přiřazení!" });
        QCOMPARE(p.assignments(kNew), QStringList { "K1:2023-03-01:" });

        // A return today posts: the period only narrows.
        auto* right = qobject_cast<TPrideleneMediaOsobyBrowser*>(page.form->RightBrowser);
        QVERIFY(right->A_VraceniKarty->isEnabled());
        right->A_VraceniKarty->trigger();
        QCOMPARE(page.assigned()->State(), dsEdit);
        QVERIFY(right->A_ZapsatZmeny->isEnabled());
        right->A_ZapsatZmeny->trigger();
        QCOMPARE(page.assigned()->State(), dsBrowse);
        QCOMPARE(p.assignments(kNew), QStringList { "K1:2023-03-01:2024-06-15" });

        page.form->RefreshDataSets();
        QCOMPARE(page.freeCodes(), (QStringList { "K1", "K2" }));
        page.selectFree(QStringLiteral("K2"));
        page.form->MoveSelectedRecordsRight();
        QCOMPARE(p.assignments(kNew), (QStringList { "K1:2023-03-01:2024-06-15", "K2:2024-06-15:" }));
    }

    void returnedCardGoesToAnotherRelationFromItsReturnDay()
    {
        Program p;
        if (!p.open())
            return;
        // Returned by kBilled today: free today for kNew, whose first
        // medium would start on its entry date long before.
        p.card(QStringLiteral("K4"));
        p.assignment(kBilled, QStringLiteral("K4"), QDate(2024, 1, 1), QDate(2024, 6, 15));
        MediaPage page(p, kNew);
        QCOMPARE(page.freeCodes(), QStringList { "K4" });
        page.selectFree(QStringLiteral("K4"));
        page.form->MoveSelectedRecordsRight();
        QCOMPARE(p.assignments(kNew), QStringList { "K4:2024-06-15:" });
        QVERIFY(p.messageTexts().isEmpty());

        // Moving the new start back over kBilled's period is refused.
        TCustomADODataSet* right = page.assigned();
        right->Edit();
        right->FieldByName(QStringLiteral("DatumPrideleni")).setAsDateTime(t(QDate(2024, 6, 14)));
        QCOMPARE(failureOf([&] { right->Post(); }), kOverlapMessage);
        QCOMPARE(right->State(), dsEdit);
        right->Cancel();
    }

    void recycledCardAndAnotherHoldersOpenPeriod()
    {
        Program p;
        if (!p.open())
            return;
        p.card(QStringLiteral("K5"));
        p.assignment(kBilled, QStringLiteral("K5"), QDate(2023, 1, 1), QDate(2024, 2, 1));
        p.card(QStringLiteral("K6"));
        p.assignment(kBilled, QStringLiteral("K6"), QDate(2024, 7, 1));
        MediaPage page(p, kNew);
        // K6 is given to kBilled only from July: free today.
        QCOMPARE(page.freeCodes(), (QStringList { "K5", "K6" }));
        page.selectFree(QStringLiteral("K6"));
        QCOMPARE(page.failureOfAssign(), kOverlapMessage);
        QVERIFY(p.assignments(kNew).isEmpty());
        page.selectFree(QStringLiteral("K5"));
        page.form->MoveSelectedRecordsRight();
        QCOMPARE(p.assignments(kNew), QStringList { "K5:2024-02-01:" });
    }

    void moreMediaAllowedStillRefusesAnOverlap()
    {
        Program p;
        if (!p.open())
            return;
        p.module->settings->setBoolean(2, true);
        p.card(QStringLiteral("K1"));
        p.card(QStringLiteral("K3"));
        p.assignment(kNew, QStringLiteral("K1"), QDate(2024, 1, 1));
        p.assignment(kNew, QStringLiteral("K3"), QDate(2024, 5, 1), QDate(2024, 6, 1));
        p.assignment(kBilled, QStringLiteral("K3"), QDate(2024, 6, 1));
        p.card(QStringLiteral("K7"));
        MediaPage page(p, kNew);
        page.selectFree(QStringLiteral("K7"));
        page.form->MoveSelectedRecordsRight();
        QCOMPARE(p.assignments(kNew),
            (QStringList { "K1:2024-01-01:", "K3:2024-05-01:2024-06-01", "K7:2024-06-15:" }));
        // Stretching K3's period over kBilled's is refused all the same.
        TCustomADODataSet* right = page.assigned();
        QVERIFY(right->Locate(QStringLiteral("KodKarty"), QStringLiteral("K3")));
        right->Edit();
        right->FieldByName(QStringLiteral("DatumVraceni")).setAsDateTime(t(QDate(2024, 6, 5)));
        QCOMPARE(failureOf([&] { right->Post(); }), kOverlapMessage);
        // Reopening it is no narrowing either.
        right->FieldByName(QStringLiteral("DatumVraceni")).setValue(QVariant());
        QCOMPARE(failureOf([&] { right->Post(); }), kOverlapMessage);
        right->Cancel();
    }

    void checksBeforePost_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("message");
        QTest::newRow("returned before assigned")
            << QDate(2024, 5, 1) << QDate(2024, 4, 30) << "Datum vrácení nemůže být menší než datum přiřazení!";
        QTest::newRow("assigned before the entry") << QDate(2023, 2, 28) << QDate(2024, 4, 30)
                                                   << "Datum přidělení nemůže být menší než datum nástupu zaměstnance!";
        QTest::newRow("assigned after the leave") << QDate(2024, 6, 1) << QDate()
                                                  << "Datum přidělení nemůže být větší než datum výstupu zaměstnance!";
        QTest::newRow("a second open medium") << QDate(2024, 5, 1) << QDate()
                                              << "Nelze přiřadit více než jedno identifikační médium.\r\nUkončete "
                                                 "platnost aktuálního přiřazení!";
    }
    void checksBeforePost()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, message);
        Program p;
        if (!p.open())
            return;
        if (message.contains(QStringLiteral("výstupu")))
            p.db->Execute(QStringLiteral("update PracovniPomer set DatumUkonceni = ? where RC = ?"),
                { p.db->bindValue(QDate(2024, 5, 31)), kNew.RC });
        p.card(QStringLiteral("K1"));
        p.card(QStringLiteral("K2"));
        p.assignment(kNew, QStringLiteral("K1"), QDate(2024, 1, 1));
        p.assignment(kNew, QStringLiteral("K2"), QDate(2023, 6, 1), QDate(2023, 12, 31));
        MediaPage page(p, kNew);
        TCustomADODataSet* right = page.assigned();
        QVERIFY(right->Locate(QStringLiteral("KodKarty"), QStringLiteral("K2")));
        right->Edit();
        right->FieldByName(QStringLiteral("DatumPrideleni")).setAsDateTime(t(from));
        if (to.isValid())
            right->FieldByName(QStringLiteral("DatumVraceni")).setAsDateTime(t(to));
        else
            right->FieldByName(QStringLiteral("DatumVraceni")).setValue(QVariant());
        QCOMPARE(failureOf([&] { right->Post(); }), message);
        QCOMPARE(right->State(), dsEdit);
        right->Cancel();
    }

    void freeListAtAPastDay()
    {
        Program p;
        if (!p.open())
            return;
        p.card(QStringLiteral("K1"));
        p.assignment(kBilled, QStringLiteral("K1"), QDate(2024, 3, 1));
        p.card(QStringLiteral("K2"), 1);
        p.card(QStringLiteral("K3"), 0, QDate(2024, 2, 10));
        MediaPage page(p, kNew);
        QVERIFY(page.freeCodes().isEmpty());
        page.form->CB_Dnes->click();
        QVERIFY(page.form->DTP_KDatu->isEnabled());
        page.form->DTP_KDatu->setDate(QDate(2024, 2, 1));
        QCOMPARE(page.freeCodes(), (QStringList { "K1", "K3" }));
        QCOMPARE(DateOf(p.ccf->currentGetDateTimeDefault(QStringLiteral("Filtr_KDatu"), 0)), QDate(2024, 2, 1));
        page.form->CB_Dnes->click();
        QVERIFY(page.freeCodes().isEmpty());
    }

    void rightsAndDatabaseErrors()
    {
        Program p;
        if (!p.open())
            return;
        p.card(QStringLiteral("K1"));
        p.card(QStringLiteral("K2"));
        p.assignment(kNew, QStringLiteral("K2"), QDate(2024, 1, 1), QDate(2024, 2, 1));
        MediaPage page(p, kNew);
        p.security->noInsert << QStringLiteral("PrirazeniKarty");
        page.selectFree(QStringLiteral("K1"));
        QCOMPARE(page.failureOfAssign(),
            QStringLiteral("Na vkládání nových záznamů do tabulky: \"PrirazeniKarty\" nemáte právo!"));
        p.security->noDelete << QStringLiteral("PrirazeniKarty");
        QCOMPARE(failureOf([&] { page.form->MoveSelectedRecordsLeft(); }),
            QStringLiteral("Na rušení záznamů v tabulce: \"PrirazeniKarty\" nemáte právo!"));
        QCOMPARE(p.assignments(kNew), QStringList { "K2:2024-01-01:2024-02-01" });
        p.security->noInsert.clear();
        p.security->noDelete.clear();

        // The relation vanished meanwhile: the insert fails on its key, the
        // failure is shown and both lists are read again.
        p.db->Execute(QStringLiteral("delete from PrirazeniKarty where RC = ?"), { kNew.RC });
        p.db->Execute(QStringLiteral("delete from PracovniPomer where RC = ?"), { kNew.RC });
        p.card(QStringLiteral("K9"));
        page.selectFree(QStringLiteral("K1"));
        page.form->MoveSelectedRecordsRight();
        QCOMPARE(p.messageTexts().size(), 1);
        QVERIFY2(p.messageTexts().at(0).startsWith(QStringLiteral("Chyba při vkládání ID média!\n")),
            qPrintable(p.messageTexts().at(0)));
        QVERIFY(p.messageTexts().at(0).size() > QStringLiteral("Chyba při vkládání ID média!\n").size());
        QCOMPARE(page.freeCodes(), (QStringList { "K1", "K2", "K9" }));
        QVERIFY(page.assigned()->IsEmpty());
    }

    void removalRefusedByTheDatabase()
    {
        Program p;
        if (!p.open())
            return;
        p.card(QStringLiteral("K1"));
        p.assignment(kNew, QStringLiteral("K1"), QDate(2024, 1, 1));
        p.db->Execute(QStringLiteral("create trigger NoDelete before delete on PrirazeniKarty begin select "
                                     "raise(abort, 'mazání zakázáno'); end"));
        MediaPage page(p, kNew);
        p.card(QStringLiteral("K2"));
        page.form->MoveSelectedRecordsLeft();
        QCOMPARE(p.messageTexts().size(), 1);
        QVERIFY2(p.messageTexts().at(0).startsWith(QStringLiteral("Chyba při mazání ID média!\n")),
            qPrintable(p.messageTexts().at(0)));
        QVERIFY(p.messageTexts().at(0).contains(QStringLiteral("mazání zakázáno")));
        QCOMPARE(p.assignments(kNew), QStringList { "K1:2024-01-01:" });
        // Both lists were read again.
        QCOMPARE(page.freeCodes(), QStringList { "K2" });
        QCOMPARE(page.assigned()->RecordCount(), 1);
    }

    void assignedListOfOneOrAllRelations()
    {
        Program p;
        if (!p.open())
            return;
        p.card(QStringLiteral("K1"));
        p.card(QStringLiteral("K2"));
        p.assignment(kSecondOld, QStringLiteral("K1"), QDate(2018, 1, 1), QDate(2023, 12, 31));
        p.assignment(kSecondNew, QStringLiteral("K2"), QDate(2024, 1, 1));
        FrameClassRegistry().registerBrowserForm(QStringLiteral("TForm_PrirazeneIDMedium"),
            [](QWidget*, TGConfigurationContainer*, void*) -> TAbstractBrowserForm* { return nullptr; });
        MediaPage page(p, kSecondNew);
        auto* right = qobject_cast<TPrideleneMediaOsobyBrowser*>(page.form->RightBrowser);
        QCOMPARE(right->getBrowserFormClass().ClassName, QStringLiteral("TForm_PrirazeneIDMedium"));
        QVERIFY(!page.form->LeftBrowser->getBrowserFormClass());
        QStringList columns;
        for (int i = 0; i < right->DBGrid->Columns().Count(); ++i)
            columns << right->DBGrid->Columns()[i]->FieldName();
        QCOMPARE(columns,
            (QStringList { "datumPrideleni", "datumVraceni", "OznaceniMedia", "primarni_Look", "PIN", "kodKarty" }));
        QCOMPARE(page.assigned()->RecordCount(), 1);
        QCOMPARE(page.assigned()->FieldByName(QStringLiteral("primarni_Look")).AsString(), QStringLiteral("Ne"));
        QCOMPARE(page.assigned()->FieldByName(QStringLiteral("OznaceniMedia")).AsString(), QStringLiteral("Karta K2"));
        right->CB_VsechnyPP->click();
        QVERIFY(right->VsechnyPP());
        QCOMPARE(page.assigned()->RecordCount(), 2);
        // Newest assignment first.
        page.assigned()->First();
        QCOMPARE(page.assigned()->FieldByName(QStringLiteral("KodKarty")).AsString(), QStringLiteral("K2"));
        right->CB_VsechnyPP->click();
        QVERIFY(!right->VsechnyPP());
        QCOMPARE(page.assigned()->RecordCount(), 1);
    }

    void removeDeletesTheRow()
    {
        Program p;
        if (!p.open())
            return;
        p.card(QStringLiteral("K1"));
        p.assignment(kNew, QStringLiteral("K1"), QDate(2024, 1, 1));
        MediaPage page(p, kNew);
        QVERIFY(page.freeCodes().isEmpty());
        page.form->MoveSelectedRecordsLeft();
        QVERIFY(p.assignments(kNew).isEmpty());
        QCOMPARE(page.freeCodes(), QStringList { "K1" });
        QVERIFY(p.messageTexts().isEmpty());
        QCOMPARE(p.scalar(QStringLiteral("select count(*) from SYS_DB_LOG where GSrcDescription = 'Odebrání ID Média'"))
                     .toInt(),
            1);
    }

    void questionsFollowTheSetting()
    {
        Program p;
        if (!p.open())
            return;
        p.module->settings->setBoolean(1, true);
        p.card(QStringLiteral("K1"));
        MediaPage page(p, kNew);
        page.selectFree(QStringLiteral("K1"));
        p.dialogs->answerMessage(mrNo);
        page.form->MoveSelectedRecordsRight();
        QCOMPARE(p.messageTexts(), QStringList { "Přiřadit vybrané ID médium osobě?" });
        QCOMPARE(p.dialogs->messages.at(0).defaultResult, mrYes);
        QVERIFY(p.assignments(kNew).isEmpty());
        p.dialogs->answerMessage(mrYes);
        page.form->MoveSelectedRecordsRight();
        QCOMPARE(p.assignments(kNew), QStringList { "K1:2023-03-01:" });
        p.dialogs->answerMessage(mrYes);
        page.form->MoveSelectedRecordsLeft();
        QCOMPARE(p.messageTexts().last(), QStringLiteral("Odebrat vybrané ID médium osobě?"));
        QVERIFY(p.assignments(kNew).isEmpty());
    }

    void oneCodePerMedium_data()
    {
        QTest::addColumn<bool>("twoCodes");
        QTest::newRow("one code") << false;
        QTest::newRow("two codes") << true;
    }
    void oneCodePerMedium()
    {
        QFETCH(bool, twoCodes);
        Program p;
        if (!p.open())
            return;
        p.module->settings->setBoolean(3, twoCodes);
        p.card(QStringLiteral("K1"));
        MediaPage page(p, kNew);
        TDBGrid* grid = page.form->LeftBrowser->DBGrid;
        QCOMPARE(IndexOfGridColumn(*grid, QStringLiteral("kod2")) >= 0, twoCodes);
        QVERIFY(IndexOfGridColumn(*grid, QStringLiteral("Kod")) >= 0);
        TCustomADODataSet* free = page.form->Q_Volne;
        free->Edit();
        free->FieldByName(QStringLiteral("Kod")).setAsString(QStringLiteral("K1X"));
        QCOMPARE(free->FieldByName(QStringLiteral("Kod2")).AsString(), twoCodes ? QStringLiteral("K1") : QStringLiteral("K1X"));
        free->Cancel();
    }
};

QTEST_MAIN(TestPersonForm)
#include "tst_personform.moc"
