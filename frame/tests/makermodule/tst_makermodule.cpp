/*
 * Exercises the maker-level data module against a real SQLite database in a temporary folder: its
 * row in the connection registry, the company variables handed to reports and scripts, the
 * organisation profile, the contact cards and the backup dialogs. Cases that need a database build
 * a Maker first, which sets the program type and puts the database file in place, and then create
 * a VelModule, which connects and loads its data. Stored profiles and ini files therefore have to
 * be written before the Create call. The module is declared after the Maker, so it is destroyed
 * first, while its database still exists.
 */
#include "frame/tests/datamodule/DataModuleFixture.h"

#include "database/DBPublicVariables.h"
#include "foundation/GSysUtil.h"
#include "foundation/Picture.h"
#include "foundation/RegionalSettings.h"
#include "frame/VelADMod.h"
#include "frame/VelProcessedFirmForm.h"
#include "platform/report/ReportExpression.h"
#include "platform/script/fsExpression.h"
#include "platform/script/fsScript.h"

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace dmtest;

namespace {

// A maker-level module that counts the registry calls.
class VelModule : public TVelAbstractDataModule {
public:
    // Stays 0 when the connect fails, which lets failedConnectWritesNoRow tell a call that was
    // never made from one that merely wrote nothing.
    int connectedCalls = 0;
    void CL_SetConnected() override
    {
        // Counted ahead of the base call, so the call is recorded even if the base method throws.
        // The base call has to stay, or the registry cases would find no row.
        ++connectedCalls;
        TVelAbstractDataModule::CL_SetConnected();
    }
};

// A module whose connect fails: its database path runs through a regular file.
struct Maker : Fixture {
    Maker()
    {
        // Must be set before a module is created: with type 0 the creation aborts with exit code
        // 1, as missingProgramTypeExitsWithOne shows. The value is static and outlives this
        // object, so the destructor has to put it back.
        TVelAbstractDataModule::SetTypeOfProgram(25);
        // One restructured database serves every case as a fresh copy.
        static QTemporaryDir templateDir;
        const QString templateFile = templateDir.filePath(QStringLiteral("template.sqlite"));
        // The first Maker of the run builds the database and saves a copy. Later ones find that
        // file and skip the building, which keeps the many cases quick. The folder is a function
        // static, so it lasts until the program ends.
        if (!QFileInfo::exists(templateFile)) {
            makeDatabase();
            QVERIFY(QFile::copy(databasePath(), templateFile));
        } else {
            // makeDatabase is skipped on this path, so the structure text is written on its own.
            // Only the database file itself comes from the template.
            writeStructure(Version1);
            // QFile::copy never overwrites and returns false when the target exists, so the
            // database must not have been created in this fixture before this point.
            QVERIFY(QFile::copy(templateFile, databasePath()));
        }
        // Comes after both branches, so the database is in place before it is selected for the
        // modules created later.
        useDatabase();
    }
    // Clears the static program type, so a case without a Maker does not depend on which case ran
    // before it.
    ~Maker() { TVelAbstractDataModule::SetTypeOfProgram(0); }

    // "name|value|comment" of the registry rows.
    QStringList registryRows()
    {
        // A connection of its own keeps the check independent of the module: it sees what has
        // really reached the database file, and it still works after the module has been
        // destroyed.
        TADOConnection c;
        c.setConnectionString(sqliteText(databasePath()));
        c.Open();
        TADOQuery q;
        q.setConnection(&c);
        q.SQL().Add(QStringLiteral("SELECT Name, Val, GComment FROM SYS_VAR_CONTEXT WHERE applicationID = :a AND "
                                   "GContext = 'CONNECTION' ORDER BY Name"));
        q.Parameters().ParamByName(QStringLiteral("a")).Value = App;
        q.Open();
        QStringList rows;
        // An empty result gives an empty list, which the cases compare with QStringList {}.
        // Trimming removes padding around the values, and a row reads like "PC2|user|time".
        for (q.First(); !q.Eof(); q.Next())
            rows << q.FieldByName(QStringLiteral("Name")).AsString().trimmed() + QLatin1Char('|')
                    + q.FieldByName(QStringLiteral("Val")).AsString().trimmed() + QLatin1Char('|')
                    + q.FieldByName(QStringLiteral("GComment")).AsString().trimmed();
        q.Close();
        c.Close();
        return rows;
    }

    // Writes the profile under the variable name from which the module loads it. Call it before
    // the module is created, because a module that already exists keeps the profile it has.
    void storeProfile(const TGConfigurationContainer& ccf)
    {
        TADOConnection c;
        c.setConnectionString(sqliteText(databasePath()));
        c.Open();
        TDBPublicBlobVariables::DBStoreCCF(&c, App, QStringLiteral("ProcessedFirm"), &ccf, QString());
        c.Close();
    }
    // Reads the profile back from the database, not from the module's memory. When nothing was
    // stored the load throws TDBPublicBlobVariablesException, and dialogStornoChangesNothing
    // relies on this to prove that no write took place.
    TGContainerPtr storedProfile()
    {
        TADOConnection c;
        c.setConnectionString(sqliteText(databasePath()));
        c.Open();
        TGContainerPtr ccf = TGConfigurationContainer::Create();
        TDBPublicBlobVariables::DBLoadCCF(&c, App, QStringLiteral("ProcessedFirm"), ccf.get());
        c.Close();
        return ccf;
    }
};

// The names of a container's elements.
QStringList names(const TGConfigurationContainer* ccf)
{
    // The names come in the container's own index order, so the expected lists depend on that
    // order as well as on the content.
    QStringList n;
    for (qint32 i = 0; i < ccf->currentCount(); ++i)
        n << ccf->currentNames(i);
    return n;
}

// A report's expression context that knows the report variables of a
// container and hands the rest to the script engine, as the report engine does.
class VariablesContext : public TfrxExpressionContext {
public:
    // Keeps only the pointer, so the container must outlive the context.
    explicit VariablesContext(const TGConfigurationContainer* v) : m_v(v) {}
    bool FieldValue(const QString&, const QString&, QVariant&) override { return false; }
    bool NamedValue(const QString& name, QVariant& value) override
    {
        // False means that the name is unknown here, which is different from a variable that
        // exists with an empty value.
        const TGConfigurationContainer* e = m_v->currentFindElement(name);
        if (!e)
            return false;
        // An integer keeps its type, because the logo handle has to arrive in the TPicture cast as
        // a number. Everything else is passed on as text.
        value = e->isInteger() ? QVariant(e->asInteger()) : QVariant(e->asString());
        return true;
    }
    bool AggregateValue(const QString&, QVariant&) override { return false; }
    // In the logo case both overrides take part: NamedValue supplies the number for the bracketed
    // name, and the script engine evaluates the cast and the property.
    QVariant Hook(const QString& expression) override { return fsEvaluate(expression); }

private:
    // Not owned.
    const TGConfigurationContainer* m_v;
};

// The width of the picture behind the handle, read by a script.
qint64 scriptPictureWidth(qint64 handle)
{
    TfsScript s;
    // The script text uses H and W without declaring them, so both have to be added before
    // Compile. W starts at 0 and carries the result out of the script.
    s.AddVariable(QStringLiteral("H"), QStringLiteral("Integer"), TfsVariant(handle));
    s.AddVariable(QStringLiteral("W"), QStringLiteral("Integer"), TfsVariant(qint64(0)));
    s.SetLines(QStringLiteral("begin W := TPicture(H).Width; end."));
    // A compile failure is thrown as a plain Exception, so it cannot pass for the EfsScriptError
    // that the cases expect when a handle is refused at run time.
    if (!s.Compile())
        throw Exception(s.ErrorMsg());
    s.Execute();
    return s.GetVariable(QStringLiteral("W")).toInt();
}

// Encodes a plain image in memory. Only the size matters to the callers, which recognise a picture
// by its width and height, so each picks two different sides.
QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// QtTest runs the private slots in the order of their declaration. A slot whose name ends in _data
// supplies the rows for the slot of the same name without the ending.
class TestMakerModule : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- the connection registry

    void registryRowFromConnectToDisconnect()
    {
        Maker f;
        // The clock is frozen before the creation, because the registry row is written while the
        // module connects. The expected text has day, month and hour without a leading zero, but
        // minutes and seconds with two digits.
        SetClock([] { return QDateTime(QDate(2026, 3, 4), QTime(7, 5, 9)); });
        auto m = TAbstractDataModule::Create<VelModule>();
        // Released as soon as the row is written, so the fixed time does not leak into later
        // cases.
        SetClock(nullptr);
        QVERIFY(m->Connection->Connected());
        QCOMPARE(VelMainDataModule(), m.get());
        QCOMPARE(f.registryRows(), QStringList { QStringLiteral("PC2|%1|4.3.2026 7:05:09").arg(GetCurrentUserName()) });
        // Destroying the module disconnects it, and this must remove its row. The rows can still
        // be read afterwards because registryRows opens the file by itself.
        m.reset();
        QCOMPARE(f.registryRows(), QStringList {});
        QCOMPARE(VelMainDataModule(), nullptr);
    }

    void registryNeedsAValidStructure()
    {
        Maker f;
        auto m = TAbstractDataModule::Create<VelModule>();
        // The creation has already registered this computer. Its row is removed so that the next
        // check shows only what the direct CL_SetConnected call does once the structure has been
        // cleared.
        f.execute(QStringLiteral("DELETE FROM SYS_VAR_CONTEXT"));
        m->structure->clearDBStructure();
        m->CL_SetConnected();
        QCOMPARE(f.registryRows(), QStringList {});
        // Nor is a row of another program of the same computer deleted then.
        f.execute(QStringLiteral("INSERT INTO SYS_VAR_CONTEXT (applicationID, GContext, Name, Val) VALUES (?, "
                                 "'CONNECTION', 'PC2', 'jiny')"),
            { App });
        m->CL_SetDisconnected();
        // The one row left is the one inserted above, so the disconnect did not touch the registry
        // either.
        QCOMPARE(f.registryRows().size(), 1);
    }

    void registryErrorsAreSwallowed()
    {
        Maker f;
        auto m = TAbstractDataModule::Create<VelModule>();
        // Without the table the registry statements must fail. The two direct calls and the
        // disconnect in reset() may neither throw, which would fail the case, nor leave a message
        // for the user.
        m->Connection->Execute(QStringLiteral("DROP TABLE SYS_VAR_CONTEXT"));
        m->CL_SetConnected();
        m->CL_SetDisconnected();
        m.reset();
        QCOMPARE(f.messageTexts(), QStringList {});
    }

    void failedConnectWritesNoRow()
    {
        Maker f;
        f.writeText(QStringLiteral("file"), "x");
        // "file" was just written as a regular file, so a path leading through it cannot be opened
        // or created. The module is still created, only without a connection, and the copied
        // database must stay without a row.
        Fixture::useDatabase(f.dir.filePath(QStringLiteral("file/data.sqlite")));
        auto m = TAbstractDataModule::Create<VelModule>();
        QVERIFY(!m->Connection->Connected());
        QCOMPARE(m->connectedCalls, 0);
        QCOMPARE(f.registryRows(), QStringList {});
    }

    // ---- program type and version

    void missingProgramTypeExitsWithOne()
    {
        Maker f;
        TVelAbstractDataModule::SetTypeOfProgram(0);
        // The type was set back to 0 after Maker had set it. The creation ends in EAbort, while
        // the fixture records the exit code and the message, so the test program keeps running and
        // can compare both.
        QVERIFY_THROWS_EXCEPTION(EAbort, TAbstractDataModule::Create<VelModule>());
        QCOMPARE(f.exitCodes, QList<int> { 1 });
        QCOMPARE(f.messageTexts(),
            QStringList { "V projektovém souboru není nastaven typ programu (metodou "
                          "TVelAbstractDataModule.setTypeOfProgram)!" });
        // An aborted creation must not leave a half-built object behind as the main module.
        QCOMPARE(MainDataModule(), nullptr);
    }

    void versionDateFromStructureFile()
    {
        Maker f;
        QCOMPARE(TVelAbstractDataModule::GetVersionDate(), EncodeDate(2024, 3, 5));
        QFile::remove(f.programFile(QStringLiteral(".sdf")));
        // A missing structure file gives the date 0.0 and no exception, and the module below can
        // still be created without the file.
        QCOMPARE(TVelAbstractDataModule::GetVersionDate(), 0.0);
        auto m = TAbstractDataModule::Create<VelModule>();
        QCOMPARE(m->GetApplicationIdForActualization(), App);
        QCOMPARE(m->getFirstStartCreationDatabaseType(), fscdAccess);
    }

    // ---- company variables

    void companyVariables()
    {
        Maker f;
        TGContainerPtr profile = TGConfigurationContainer::Create();
        profile->currentSetString(QStringLiteral("nazev1"), QStringLiteral("Jídelna Horní"), true);
        profile->currentSetString(QStringLiteral("nazev2"), QStringLiteral("s.r.o."), true);
        profile->currentSetInteger(QStringLiteral("TypDS"), 2, true);
        profile->currentSetString(QStringLiteral("Mesto"), QStringLiteral("Brno"), true);
        profile->currentSetString(QStringLiteral("ICO"), QStringLiteral("12345678"), true);
        profile->currentSetString(QStringLiteral("e_mail"), QStringLiteral("a@b.cz"), true);
        // Stored ahead of the creation, since the module takes its profile from the database at
        // that time. Ulice is left out on purpose: COMPANY_STREET has to come out empty below.
        f.storeProfile(*profile);
        // The footer text comes from the main configuration container and not from the
        // organisation profile.
        TAbstractDataModule::getMainConfigurationContainer()->currentSetString(
            QStringLiteral("CommonFooterText"), QStringLiteral("Tiskl systém"), true);
        auto m = TAbstractDataModule::Create<VelModule>();

        TGContainerPtr rep = TGConfigurationContainer::Create();
        // An item of the same name but another type gives way.
        rep->currentSetInteger(QStringLiteral("COMPANY_NAME1"), 5, true);
        m->addReportVariables(rep.get());
        QCOMPARE(rep->currentGetString(QStringLiteral("COMPANY_NAME1")), QStringLiteral("Jídelna Horní"));
        QCOMPARE(rep->currentGetString(QStringLiteral("COMPANY_NAME2")), QStringLiteral("s.r.o."));
        // The default of -1 differs from the expected 2, so a missing variable cannot pass for a
        // correct one.
        QCOMPARE(rep->currentGetIntegerDefault(QStringLiteral("COMPANY_TYPDS"), -1), 2);
        QCOMPARE(rep->currentGetString(QStringLiteral("COMPANY_TOWN")), QStringLiteral("Brno"));
        QCOMPARE(rep->currentGetString(QStringLiteral("COMPANY_ICO")), QStringLiteral("12345678"));
        QCOMPARE(rep->currentGetString(QStringLiteral("COMPANY_EMAIL")), QStringLiteral("a@b.cz"));
        QCOMPARE(rep->currentGetString(QStringLiteral("COMPANY_STREET")), QString());
        QCOMPARE(rep->currentGetString(QStringLiteral("COMMON_FOOTER_TEXT")), QStringLiteral("Tiskl systém"));
        // No logo was stored, yet the variable is there and is an integer, so a report that names
        // it always finds a number.
        QVERIFY(rep->currentFindElement(QStringLiteral("COMPANY_LOGO_POINTER"))->isInteger());
        QVERIFY(rep->currentFindElement(QStringLiteral("UserName")));
        QVERIFY(!rep->currentFindElement(QStringLiteral("IsExecutingByAgent")));
        // These names were never set in the profile. The loop checks only that they exist, because
        // a report may refer to any of them whether or not the organisation filled them in.
        for (const char* name : { "COMPANY_PHONE", "COMPANY_FAX", "COMPANY_WWW", "COMPANY_CONTACT", "COMPANY_DIC",
                 "COMPANY_REG", "COMPANY_ZIP", "COMPANY_COUNTRY" })
            QVERIFY2(rep->currentFindElement(QString::fromLatin1(name)), name);

        TGContainerPtr script = TGConfigurationContainer::Create();
        // Scripts get the company values too, but with two differences: IsExecutingByAgent is
        // added, and the logo handle and the footer text are left to reports.
        m->addScriptVariables(script.get());
        QCOMPARE(script->currentGetString(QStringLiteral("COMPANY_NAME1")), QStringLiteral("Jídelna Horní"));
        QCOMPARE(script->currentGetIntegerDefault(QStringLiteral("COMPANY_TYPDS"), -1), 2);
        QVERIFY(script->currentFindElement(QStringLiteral("IsExecutingByAgent"))->isBoolean());
        // The default is the opposite of the expected value, so false can only come from the
        // variable itself.
        QCOMPARE(script->currentGetBooleanDefault(QStringLiteral("IsExecutingByAgent"), true), false);
        QVERIFY(!script->currentFindElement(QStringLiteral("COMPANY_LOGO_POINTER")));
        QVERIFY(!script->currentFindElement(QStringLiteral("COMMON_FOOTER_TEXT")));
    }

    void footerTextEmptyWhenAbsent()
    {
        Maker f;
        auto m = TAbstractDataModule::Create<VelModule>();
        TGContainerPtr rep = TGConfigurationContainer::Create();
        m->addReportVariables(rep.get());
        // The variable is defined as an empty string and not left out, so a report that uses it
        // still finds it.
        QVERIFY(rep->currentFindElement(QStringLiteral("COMMON_FOOTER_TEXT"))->isString());
        QCOMPARE(rep->currentGetString(QStringLiteral("COMMON_FOOTER_TEXT")), QString());
    }

    void logoHandleReachesScriptsAndReports()
    {
        Maker f;
        auto m = TAbstractDataModule::Create<VelModule>();
        // The logo goes straight into the profile of the live module, without the database. Its
        // sides of 40 and 20 differ, so the checks below would notice width and height being
        // swapped.
        QVERIFY(m->ProcessedFirm->Logo_picture.loadFromData(pkPng, pngBytes(40, 20)));
        TGContainerPtr rep = TGConfigurationContainer::Create();
        m->addReportVariables(rep.get());
        const qint64 handle = rep->currentGetIntegerDefault(QStringLiteral("COMPANY_LOGO_POINTER"), 0);
        QVERIFY(handle != 0);
        // The number given to reports is a key and not the address of the picture, so a script
        // cannot turn an arbitrary address into an object.
        QVERIFY(handle != qint64(reinterpret_cast<quintptr>(&m->ProcessedFirm->Logo_picture)));
        // The same logo keeps its handle for every report.
        TGContainerPtr again = TGConfigurationContainer::Create();
        m->addReportVariables(again.get());
        QCOMPARE(again->currentGetIntegerDefault(QStringLiteral("COMPANY_LOGO_POINTER"), 0), handle);

        QCOMPARE(scriptPictureWidth(handle), 40);
        VariablesContext context(rep.get());
        QCOMPARE(FrxEvaluate(QStringLiteral("TPicture(<COMPANY_LOGO_POINTER>).Height"), context).toInt(), 20);

        // A number that no one was given, or an address, reaches nothing.
        QVERIFY_THROWS_EXCEPTION(EfsScriptError, scriptPictureWidth(handle + 1));
        // The picture is alive at this point, and its real address is still refused: only a number
        // that was handed out as a handle is accepted.
        QVERIFY_THROWS_EXCEPTION(EfsScriptError,
            scriptPictureWidth(qint64(reinterpret_cast<quintptr>(&m->ProcessedFirm->Logo_picture))));
        // The handle dies with the profile.
        m.reset();
        // The number was valid a moment ago. Once the module and its profile are gone it must
        // raise an error and not reach a destroyed picture.
        QVERIFY_THROWS_EXCEPTION(EfsScriptError, scriptPictureWidth(handle));
    }

    // ---- the organisation profile

    void missingVariableGivesEmptyProfile()
    {
        Maker f;
        auto m = TAbstractDataModule::Create<VelModule>();
        TProcessedFirm& p = *m->ProcessedFirm;
        // The fields are filled first so that the load has something to clear. With a fresh
        // profile the checks would pass even if loadFromDatabase did nothing.
        p.nazev1 = QStringLiteral("x");
        p.TypDS = 1;
        QVERIFY(p.Logo_picture.loadFromData(pkPng, pngBytes(2, 1)));
        p.loadFromDatabase();
        QCOMPARE(p.nazev1, QString());
        QCOMPARE(p.TypDS, 0);
        QVERIFY(p.Logo_picture.isEmpty());
    }

    void emptyProfileStoresOnlyTheLogo()
    {
        Maker f;
        auto m = TAbstractDataModule::Create<VelModule>();
        m->ProcessedFirm->storeToDatabase();
        TGContainerPtr stored = f.storedProfile();
        // Empty texts and a zero TypDS are not written at all. The logo is the exception: it is
        // stored with size 0, so an earlier picture does not survive in the database.
        QCOMPARE(names(stored.get()), QStringList { QStringLiteral("Logo_picture") });
        QCOMPARE(stored->currentGetBinaryObjectSizeDefault(QStringLiteral("Logo_picture")), 0);
    }

    void profileRoundTrip()
    {
        Maker f;
        auto m = TAbstractDataModule::Create<VelModule>();
        TProcessedFirm& p = *m->ProcessedFirm;
        p.nazev1 = QStringLiteral("Závodní jídelna");
        p.TypDS = 2;
        p.DIC_PlatcovaPokladna = QStringLiteral("CZ999");
        QVERIFY(p.Logo_picture.loadFromData(pkPng, pngBytes(8, 4)));
        p.storeToDatabase();
        TGContainerPtr stored = f.storedProfile();
        // Only the fields that were set appear, besides the logo. The expected order is
        // alphabetical without regard to case: D, L, n, T.
        QCOMPARE(names(stored.get()),
            (QStringList { "DIC_PlatcovaPokladna", "Logo_picture", "nazev1", "TypDS" }));
        // A second profile object, loaded with an explicit connection and application, proves that
        // the values come from the database and not from the memory of p.
        TProcessedFirm q;
        q.loadFromDatabase(m->Connection.get(), App);
        QCOMPARE(q.nazev1, p.nazev1);
        QCOMPARE(q.TypDS, 2);
        QCOMPARE(q.DIC_PlatcovaPokladna, QStringLiteral("CZ999"));
        QCOMPARE(q.Logo_picture.width(), 8);
    }

    void damagedProfileGivesDefaults()
    {
        Maker f;
        {
            TADOConnection c;
            c.setConnectionString(Fixture::sqliteText(f.databasePath()));
            c.Open();
            QByteArray garbage("\x01\x02not a container");
            QBuffer b(&garbage);
            b.open(QIODevice::ReadOnly);
            // The raw stream bypasses the container writer, the only way to get unreadable content
            // under the profile's name. The enclosing block ends the connection before the module
            // opens its own.
            TDBPublicBlobVariables::DBStoreStream(&c, App, QStringLiteral("ProcessedFirm"), &b, QString());
        }
        auto m = TAbstractDataModule::Create<VelModule>();
        QCOMPARE(m->ProcessedFirm->nazev1, QString());
        // The creation has already survived the damaged data. Setting a value and loading again
        // shows that a direct load also falls back to defaults and does not keep old content.
        m->ProcessedFirm->nazev1 = QStringLiteral("x");
        m->ProcessedFirm->loadFromDatabase();
        QCOMPARE(m->ProcessedFirm->nazev1, QString());
        // A logo that cannot be read leaves no picture, the rest stays.
        TGContainerPtr profile = TGConfigurationContainer::Create();
        profile->currentSetString(QStringLiteral("nazev1"), QStringLiteral("Firma"), true);
        // The bytes are no readable picture. The name beside them must still load, so one bad item
        // does not discard the profile.
        profile->currentSetBinaryObjectDefault(QStringLiteral("Logo_picture"), QByteArray("PNGnot a png"));
        TProcessedFirm p;
        p.loadFromCCF(profile.get());
        QCOMPARE(p.nazev1, QStringLiteral("Firma"));
        QVERIFY(p.Logo_picture.isEmpty());
    }

    void dialogShowsCashOfficeTaxNumberOnlyForThirdKind()
    {
        // The form needs no database or module, just a profile that outlives it.
        TProcessedFirm p;
        TProcessedFirmForm form(nullptr, &p);
        QCOMPARE(form.windowTitle(), QStringLiteral("Údaje zpracovávané firmy"));
        // isHidden is used because the form is never shown: isVisible would be false for every
        // child here and would prove nothing.
        QVERIFY(form.L_DIC_PlatcovaPokladna->isHidden());
        QCOMPARE(form.L_DIC_PlatcovaPokladna->text(), QStringLiteral("DIČ plátcovy pokladny"));
        form.CB_TypDS->setCurrentIndex(2);
        QVERIFY(!form.L_DIC_PlatcovaPokladna->isHidden());
        QVERIFY(!form.E_DIC_PlatcovaPokladna->isHidden());
        form.CB_TypDS->setCurrentIndex(1);
        QVERIFY(form.L_DIC_PlatcovaPokladna->isHidden());
        QVERIFY(form.E_DIC_PlatcovaPokladna->isHidden());
        QCOMPARE(form.E_Stat->maxLength(), 2);
        // The combo box index equals TypDS, so 2 is the third kind. This second form must show the
        // field from the start, without the user changing the selection first.
        p.TypDS = 2;
        TProcessedFirmForm third(nullptr, &p);
        QVERIFY(!third.L_DIC_PlatcovaPokladna->isHidden());
    }

    void dialogOkCopiesBackAndStores()
    {
        Maker f;
        auto m = TAbstractDataModule::Create<VelModule>();
        m->ProcessedFirm->Ulice = QStringLiteral("Stará 1");
        // The answer is queued before the dialog is opened. The fixture calls it with the dialog
        // in place of a user, and the number it returns becomes the result of the dialog.
        f.dialogs->answerDialog([](QDialog* d) {
            auto* form = static_cast<TProcessedFirmForm*>(d);
            // Checks that the form was filled from the profile. QVERIFY returns without a value
            // and cannot be used in a lambda that returns int, so a wrong text ends in mrAbort,
            // which makes processedFirmDialog fail below.
            if (form->E_Ulice->text() != QStringLiteral("Stará 1"))
                return int(mrAbort);
            form->E_Nazev1->setText(QStringLiteral("Nová firma"));
            form->E_Ulice->setText(QStringLiteral("Nová 2"));
            form->CB_TypDS->setCurrentIndex(1);
            return int(mrOk);
        });
        QVERIFY(m->processedFirmDialog());
        QCOMPARE(m->ProcessedFirm->nazev1, QStringLiteral("Nová firma"));
        QCOMPARE(m->ProcessedFirm->Ulice, QStringLiteral("Nová 2"));
        QCOMPARE(m->ProcessedFirm->TypDS, 1);
        // The profile in memory was compared above. This reads the database, because OK has to do
        // both.
        TGContainerPtr stored = f.storedProfile();
        QCOMPARE(stored->currentGetString(QStringLiteral("nazev1")), QStringLiteral("Nová firma"));
    }

    void dialogStornoChangesNothing()
    {
        Maker f;
        auto m = TAbstractDataModule::Create<VelModule>();
        m->ProcessedFirm->nazev1 = QStringLiteral("Původní");
        QVERIFY(m->ProcessedFirm->Logo_picture.loadFromData(pkPng, pngBytes(4, 2)));
        f.dialogs->answerDialog([](QDialog* d) {
            auto* form = static_cast<TProcessedFirmForm*>(d);
            form->E_Nazev1->setText(QStringLiteral("Jiná"));
            form->clearLogo();
            return int(mrCancel);
        });
        // Text and logo were both changed in the form before the cancel, so the form must work on
        // its own copies until OK.
        QVERIFY(!m->processedFirmDialog());
        QCOMPARE(m->ProcessedFirm->nazev1, QStringLiteral("Původní"));
        QVERIFY(!m->ProcessedFirm->Logo_picture.isEmpty());
        // Nothing was ever stored in this database, and a load that throws proves that the cancel
        // did not store anything either.
        QVERIFY_THROWS_EXCEPTION(TDBPublicBlobVariablesException, f.storedProfile());
    }

    // ---- contact cards

    void contactCards_data()
    {
        // The first two columns are the contents of REFEKTA.cards.ini and REFEKTA.ini, where an
        // empty value means that the file is not written. The other two are the cards expected in
        // DealerInfo and VyrobceHwInfo.
        QTest::addColumn<QByteArray>("cards");
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("dealer");
        QTest::addColumn<QStringList>("hardware");
        const QByteArray cards = "[Dealer]\r\nFirma=Servis Kraj\r\nMesto=Praha\r\nUlice=Dlouhá 5\r\nPSC=11000\r\n"
                                 "Telefon=222\r\nFax=333\r\nInternet=www.servis.cz\r\nEMail=servis@kraj.cz\r\n";
        // The order is that of the card lambda in the test: name, street, town, post code, phone,
        // fax, web, e-mail. The ini text above lists the town before the street.
        const QStringList builtIn { "Servis Kraj", "Dlouhá 5", "Praha", "11000", "222", "333", "www.servis.cz",
            "servis@kraj.cz" };
        const QStringList empty(8);
        QTest::newRow("no files") << QByteArray() << QByteArray() << empty << empty;
        QTest::newRow("built-in card only") << cards << QByteArray() << builtIn << empty;
        // Firma decides whether a section of REFEKTA.ini counts. When it is empty or missing the
        // whole section is ignored, so the town Brno must not show up in the built-in card.
        QTest::newRow("empty Firma keeps the built-in card")
            << cards << QByteArray("[Dealer]\nFirma=\nMesto=Brno\n") << builtIn << empty;
        QTest::newRow("missing Firma keeps the built-in card")
            << cards << QByteArray("[dealer]\nMesto=Brno\n") << builtIn << empty;
        // A section with a Firma replaces the built-in card as a whole: the street and phone from
        // the cards file do not fill the gaps. The row also covers a key in lower case, blanks
        // around the equals sign, and a value with an equals sign of its own, where only the first
        // one separates.
        QTest::newRow("a present card fills both, missing keys empty")
            << cards
            << QByteArray("[Dealer]\r\nfirma = Jih s.r.o.\r\nMesto=Brno\r\n[Hardware]\r\nFirma=Tech\r\n"
                          "EMail=hw@tech.cz\r\nInternet=a=b\r\n")
            << QStringList { "Jih s.r.o.", "", "Brno", "", "", "", "", "" }
            << QStringList { "Tech", "", "", "", "", "", "a=b", "hw@tech.cz" };
        // The literal is split after \xC8 because the following "e" is a hexadecimal digit and
        // would be read as part of the escape. In code page 1250 the two bytes are the letters Č
        // and ý of the expected name.
        QTest::newRow("code page 1250 file") << QByteArray() << QByteArray("[Hardware]\nFirma=\xC8" "ern\xFD\n")
                                             << empty << QStringList { "Černý", "", "", "", "", "", "", "" };
    }
    void contactCards()
    {
        QFETCH(QByteArray, cards);
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, dealer);
        QFETCH(QStringList, hardware);
        Maker f;
        if (!cards.isEmpty())
            f.writeText(QStringLiteral("REFEKTA.cards.ini"), cards);
        if (!ini.isEmpty())
            f.writeText(QStringLiteral("REFEKTA.ini"), ini);
        auto m = TAbstractDataModule::Create<VelModule>();
        const auto card = [](const TDealerInfo& d) {
            return QStringList { d.firma, d.ulice, d.mesto, d.PSC, d.telefon, d.fax, d.internet, d.e_mail };
        };
        QCOMPARE(card(*m->DealerInfo), dealer);
        QCOMPARE(card(*m->VyrobceHwInfo), hardware);
    }

    // ---- backup and restore

    void backupAndRestoreThroughAdministration()
    {
        Maker f;
        auto m = TAbstractDataModule::Create<VelModule>();
        TGConfigurationContainer* main = TAbstractDataModule::getMainConfigurationContainer();
        QVERIFY(!m->backupDialog());
        // Pointers are compared: the administration must receive the very BackupSetting element of
        // the main container and not a copy, or changes made in the dialog would be lost.
        QCOMPARE(f.administration->contexts.value(QStringLiteral("archive")),
            main->currentFindElement(QStringLiteral("BackupSetting")));
        f.administration->results[QStringLiteral("dearchive")] = mrOk;
        // The file is removed so that its existence after the restore can only come from a new
        // save.
        QFile::remove(TAbstractDataModule::mainConfigurationFileName());
        QVERIFY(m->restoreDialog());
        QCOMPARE(f.administration->contexts.value(QStringLiteral("dearchive")),
            main->currentFindElement(QStringLiteral("RestoreSetting")));
        // The comparison above would also hold for two null pointers, so the element is checked to
        // exist.
        QVERIFY(f.administration->contexts.value(QStringLiteral("dearchive")));
        // OK saved the main container.
        QVERIFY(QFileInfo::exists(TAbstractDataModule::mainConfigurationFileName()));
        QVERIFY(f.administration->calls.contains(QStringLiteral("archive")));

        // With no administration both dialogs simply report false and need no special handling by
        // the caller.
        SetAdministrationFactory(nullptr);
        QVERIFY(!m->backupDialog());
        QVERIFY(!m->restoreDialog());
    }
};

int main(int argc, char** argv)
{
    // Qt reads the platform plugin while the application object is constructed, so this has to
    // come first. It lets the forms work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestMakerModule t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_makermodule.moc"
