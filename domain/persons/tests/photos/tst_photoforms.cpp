/*
 * Tests the photo list, its use as a lookup dialog and the record form against a small database
 * with one table. Each test builds its own Program, which prepares the database, inserts three
 * photos and makes the browser through the class registry, so registerPersonsClasses must have run
 * before. The forms take their settings from the container ccf, which a test can fill before it
 * opens a form. Answers to dialogs are registered on the fixture first; only then is the action
 * that needs them started.
 */
#include "frame/tests/dbappwindow/DBAppFixture.h"

#include "database/DBSecurity.h"
#include "domain/persons/B_Fotografie.h"
#include "domain/persons/F_Fotografie.h"
#include "domain/persons/PersonsClasses.h"
#include "foundation/Picture.h"
#include "frame/ClassRegistry.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/Image.h"

#include <QBuffer>
#include <QCheckBox>
#include <QSplitter>
#include <QStatusBar>
#include <QtTest>

using namespace dmtest;
using namespace dbapptest;

namespace {

// The raw string needs its delimiter x: a type such as "VARCHAR(10)" contains a bracket followed
// by a quote, which would end a plain raw string early.
const QString Structure = QStringLiteral(R"x(
ApplicationID = "TESTAPP"
ApplicationTitle = "Zkušební aplikace"
VersionTimeStamp = datetime "2024-03-05 14:30:00"
DatabaseStructure {
  Fotografie {
    Title = "Fotografie a obrázky"
    Number = 1
    Fields [
      id    { Type = "INTEGER" Title = "Id" Primary = true Required = true }
      typ   { Type = "VARCHAR(10)" Title = "Typ" }
      popis { Type = "VARCHAR(120)" Title = "Popis" }
      foto  { Type = "BLOB(0,0)" Title = "Foto" }
    ]
  }
}
DBObjectList { }
DefaultRecords { }
DBObjectsDescriptions { }
)x");

// The smallest GIF: one white pixel.
const QByteArray kGif
    = QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b");

// Encodes a real 4 x 3 image, because the tests check the kind of the loaded picture. The buffer
// must be open for writing before the image is saved into it.
QByteArray pngBytes()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(QColor(10, 120, 200));
    QByteArray b;
    QBuffer buffer(&b);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return b;
}

// Every right but the edit right of the tables the test names.
class FakeSecurity : public TSecurity {
public:
    using TSecurity::TSecurity;
    // Read afresh on each call of getRightTableEdit, without regard to case, so a test can take
    // the right away and give it back while a form is open.
    QStringList noEdit;
    bool getRightTableRead(const QString&) const override { return true; }
    bool getRightTableEdit(const QString& t) const override { return !noEdit.contains(t, Qt::CaseInsensitive); }
    bool getRightTableInsert(const QString&) const override { return true; }
    bool getRightTableDelete(const QString&) const override { return true; }
    bool getRightDataSetRead(const TCustomADODataSet&) const override { return true; }
    bool getRightTFieldRead(const TField*) const override { return true; }
    bool getRightTFieldEdit(const TField*) const override { return true; }
    bool getRightTableFieldRead(const QString&, const QString&) const override { return true; }
    bool getRightTableFieldEdit(const QString&, const QString&) const override { return true; }
    bool getCustomRight(const QString&) const override { return false; }
    QString getDataSetRestrictionFilter(const TCustomADODataSet&) const override { return {}; }
    void checkDataSetRecordValueAccordingToRestriction(const TCustomADODataSet&) const override { }
};

// Inserts ids 3, 5 and 8 each time, so it needs a Fotografie table that does not hold them yet.
struct Program {
    Program()
    {
        f.makeDatabaseOnceFrom(Structure);
        f.useDatabase();
        module = TAbstractDataModule::Create<TestModule>();
        security = useSecurity<FakeSecurity>(*module, QStringLiteral("EVA"));
        // The factory is set through a free function and would outlive this object; the destructor
        // therefore resets it.
        SetScriptingFactory([] { return std::make_unique<FakeScripting>(std::make_shared<ScriptingScript>()); });
        ccf = TGConfigurationContainer::Create();
        // Only id 5 is a PNG, so a step from the first row to the second changes the picture kind.
        // The gap at 4 serves as an id without a row, and the maximum 8 makes 9 the next number.
        for (const auto& [id, popis] : { std::pair { 3, "Novák Jan" }, { 5, "Malá Eva" }, { 8, "Oběd" } })
            connection().Execute(QStringLiteral("INSERT INTO Fotografie (id, typ, popis, foto) VALUES (?, ?, ?, ?)"),
                { id, id == 5 ? QStringLiteral("PNG") : QStringLiteral("GIF"), QString::fromUtf8(popis),
                    id == 5 ? pngBytes() : kGif });
    }
    ~Program() { SetScriptingFactory(nullptr); }
    TADOConnection& connection() { return *module->Connection; }
    // Asks the database with a query of its own, so it sees what is stored and not the unposted
    // changes of a form's dataset. No row gives an invalid QVariant.
    QVariant scalar(const QString& sql)
    {
        TADOQuery q;
        q.setConnection(&connection());
        q.SQL().setText(sql);
        q.Open();
        return q.IsEmpty() ? QVariant() : q.Fields()[0]->Value();
    }
    std::unique_ptr<TFotografieBrowser> browser()
    {
        // Goes through the registry by class name, so the registration is tested along with the
        // form. An unregistered class ends the whole run with qFatal.
        const TNonModalFormFactory factory
            = FrameClassRegistry().nonModalFormFactory(QStringLiteral("TFotografieBrowser"));
        if (!factory)
            qFatal("not registered");
        return std::unique_ptr<TFotografieBrowser>(
            static_cast<TFotografieBrowser*>(factory(nullptr, ccf.get(), QString(), nullptr)));
    }
    int currentId(TFotografieBrowser& b) { return b.mainDataSet()->FieldByName(QStringLiteral("id")).AsInteger(); }

    // Declared first and so destroyed last, after the module and the container.
    Fixture f;
    std::unique_ptr<TestModule> module;
    // A plain pointer for changing the rights during a test; Program does not delete it.
    FakeSecurity* security = nullptr;
    TGContainerPtr ccf;
};

} // namespace

class TestPhotoForms : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { registerPersonsClasses(FrameClassRegistry()); }

    void listAndItsColumns()
    {
        Program p;
        auto b = p.browser();
        QVERIFY(qobject_cast<TFotografieBrowser*>(b.get()));
        QCOMPARE(b->windowTitle(), QStringLiteral("Seznam fotografií a obrázků"));
        QStringList columns;
        for (int i = 0; i < b->DBGrid->Columns().Count(); ++i)
            columns << b->DBGrid->Columns()[i]->FieldName();
        // The blob column foto must not appear in the grid; the picture is shown in the preview
        // instead.
        QCOMPARE(columns, (QStringList { "id", "typ", "popis" }));
        QCOMPARE(b->DBGrid->Columns()[0]->Width(), 47);
        QCOMPARE(b->getBrowserFormClass().ClassName, QStringLiteral("TFotografieFormular"));
    }

    void previewFollowsTheSetting()
    {
        Program p;
        auto b = p.browser();
        b->show();
        // No key was stored in the new container, so this is the default: preview on.
        QVERIFY(b->CB_ZobrazitNahled->isChecked());
        QCOMPARE(b->ImagePreview->Picture().kind(), pkGif);
        b->mainDataSet()->Next();
        QCOMPARE(b->ImagePreview->Picture().kind(), pkPng);

        // Off: stored under its key, and the preview stays empty while scrolling.
        b->CB_ZobrazitNahled->click();
        QVERIFY(!b->CB_ZobrazitNahled->isChecked());
        const TGConfigurationContainer* key = p.ccf->currentFindElement(QStringLiteral("ZobrazitNahled"));
        QVERIFY(key);
        QCOMPARE(key->asBoolean(), false);
        // Switching off empties the preview at once, without waiting for the next change of row.
        QVERIFY(b->ImagePreview->Picture().isEmpty());
        QVERIFY(b->PreviewPanel->isHidden());
        // Back on row 3, whose GIF would appear if scrolling still loaded pictures.
        b->mainDataSet()->Prior();
        QVERIFY(b->ImagePreview->Picture().isEmpty());

        // On again: the default is the absence of the key.
        b->CB_ZobrazitNahled->click();
        QVERIFY(!p.ccf->currentFindElement(QStringLiteral("ZobrazitNahled")));
        QVERIFY(!b->PreviewPanel->isHidden());
        // The picture of the current row 3 returns without another scroll.
        QCOMPARE(b->ImagePreview->Picture().kind(), pkGif);
    }

    void previewOffFromTheStart()
    {
        Program p;
        // Stored before the browser is made, so the form has to pick the setting up while it
        // opens.
        p.ccf->currentSetBoolean(QStringLiteral("ZobrazitNahled"), false, true);
        auto b = p.browser();
        b->show();
        QVERIFY(!b->CB_ZobrazitNahled->isChecked());
        QVERIFY(b->ImagePreview->Picture().isEmpty());
        b->mainDataSet()->Last();
        QVERIFY(b->ImagePreview->Picture().isEmpty());
    }

    void lookup_data()
    {
        // start is the id passed in, shown the id of the row the dialog stands on when it opens,
        // and result what LookupFoto returns.
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("choose");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("result");
        QTest::newRow("0 starts on the first row") << 0 << true << 3 << 3;
        QTest::newRow("positioned on the id") << 5 << true << 5 << 5;
        // Id 4 lies in the gap between 3 and 5, so the dialog falls back to the first row, id 3.
        QTest::newRow("an id without a row") << 4 << true << 3 << 3;
        QTest::newRow("Storno") << 8 << false << 8 << 0;
    }
    void lookup()
    {
        QFETCH(int, start);
        QFETCH(bool, choose);
        QFETCH(int, shown);
        QFETCH(int, result);
        Program p;
        // Both start with failing values: if the handler never runs or meets another dialog, the
        // checks at the end fail.
        int seen = -1;
        bool lookupForm = false;
        p.f.dialogs->answerDialog([&](QDialog* d) {
            auto* b = qobject_cast<TFotografieBrowser*>(d);
            if (!b)
                return int(mrCancel);
            seen = p.currentId(*b);
            lookupForm = b->ButtonsPanel && b->StatusBar->isHidden() && !b->MainMenuGroup->menuAction()->isVisible();
            if (choose) {
                b->A_OK->trigger();
            } else {
                // Moves from row 8 to row 3 before cancelling, so a result of 0 cannot come from
                // either row.
                b->mainDataSet()->First();
                b->A_Cancel->trigger();
            }
            return b->result();
        });
        QCOMPARE(TFotografieBrowser::LookupFoto(nullptr, p.ccf.get(), start), result);
        QCOMPARE(seen, shown);
        QVERIFY(lookupForm);
    }

    void recordForm()
    {
        Program p;
        auto b = p.browser();
        TCustomADODataSet* ds = b->mainDataSet();
        // The form works on the browser's own dataset, so moving ds below also moves the form.
        auto* form = TAbstractBrowserForm::Create<TFotografieFormular>(
            b.get(), NeedChildContainer(p.ccf.get(), QStringLiteral("TFotografieFormular")), ds);
        QCOMPARE(form->windowTitle(), QStringLiteral("Fotografie (obrázek)"));
        form->show();
        QCOMPARE(form->Image->Picture().kind(), pkGif);
        // A new current row loads its picture.
        ds->Next();
        QCOMPARE(form->Image->Picture().kind(), pkPng);

        // Without the edit right a double click says so and changes nothing.
        p.security->noEdit << QStringLiteral("Fotografie");
        QTest::mouseDClick(form->Image, Qt::LeftButton);
        // value(0) yields an empty text when no message came, so the comparison fails instead of
        // reading past the end of the list.
        QCOMPARE(p.f.messageTexts().value(0),
            QStringLiteral("Na editaci záznamů v tabulce: \"Fotografie a obrázky\" nemáte právo!"));
        QCOMPARE(ds->State(), dsBrowse);
        QVERIFY(p.f.dialogs->files.isEmpty());

        // With it, the chosen file goes into the row, which waits unposted.
        p.security->noEdit.clear();
        const QString file = p.f.dir.filePath(QStringLiteral("obrazek.gif"));
        {
            // The inner block destroys the QFile, which flushes and closes it before the form
            // reads the file.
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(kGif);
        }
        p.f.dialogs->answerFile(file);
        QTest::mouseDClick(form->Image, Qt::LeftButton);
        QCOMPARE(ds->State(), dsEdit);
        QCOMPARE(ds->FieldByName(QStringLiteral("typ")).AsString(), QStringLiteral("GIF"));
        QCOMPARE(form->Image->Picture().kind(), pkGif);
        // The dataset already says GIF while the table still says PNG for row 5, which proves that
        // nothing was posted.
        QCOMPARE(p.scalar(QStringLiteral("SELECT typ FROM Fotografie WHERE id = 5")).toString(), QStringLiteral("PNG"));
        ds->Cancel();

        // A new row takes the next number, maximum plus one.
        ds->Append();
        ds->FieldByName(QStringLiteral("popis")).setAsString(QStringLiteral("nový"));
        // Called directly, without a post: the number is assigned in this step. With 3, 5 and 8
        // stored it is 9.
        form->beforePostAction();
        QCOMPARE(ds->FieldByName(QStringLiteral("id")).AsInteger(), 9);
        ds->Cancel();
        form->hide();
        // The form uses the dataset of b, so it is deleted before b and p go at the end of the
        // scope.
        delete form;
    }
};

// The forms are widgets and need the application object this macro creates.
QTEST_MAIN(TestPhotoForms)
#include "tst_photoforms.moc"
