/*
 * Tests how pictures are stored in and loaded from the table Fotografie, first directly, then
 * through image controls, then as the photo of a person in Osoba, and last the move of older
 * photos out of FotkaOsoby. Each test makes a Photos object with its own fixture and must call
 * open() before it touches the connection, returning at once if that yields null. Rows are usually
 * prepared by plain inserts and read back by separate queries, so the functions under test are
 * checked against the stored data and not against their own view of it.
 */
#include "client/RefektaDBStructure.h"
#include "database/DatabaseCreator.h"
#include "domain/persons/FotografieDB.h"
#include "domain/persons/PersonsClasses.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Picture.h"
#include "frame/ClassRegistry.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/Image.h"

#include <QBuffer>
#include <QtTest>

using namespace refektatest;

namespace {

// The smallest GIF: one white pixel.
const QByteArray kGif
    = QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b");

// An enhanced metafile as far as its header goes: no decoder reads it here.
QByteArray emfBytes()
{
    // The array is zero apart from the first byte and the mark. Four bytes replace four, so the
    // mark fills positions 40 to 43 and the length stays 88.
    QByteArray b(88, '\0');
    b[0] = 1;
    b.replace(40, 4, " EMF");
    return b;
}

// The size 8 x 6 is checked again in newImageIsEncoded after a trip through the database.
QImage smallImage()
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    return image;
}

QByteArray jpegBytes()
{
    QByteArray b;
    // Without the bytes the tests built on them would mean nothing, so a failure ends the run.
    if (!EncodeJpeg(smallImage(), b, 50))
        qFatal("no JPEG");
    return b;
}

QByteArray pngBytes()
{
    QByteArray b;
    QBuffer buffer(&b);
    buffer.open(QIODevice::WriteOnly);
    smallImage().save(&buffer, "PNG");
    return b;
}

// Builds the picture from finished bytes, so it keeps them as its source. That differs from
// setImage, where the bytes have yet to be encoded.
TPicture pictureOf(TPictureKind kind, const QByteArray& bytes)
{
    TPicture p;
    if (!p.loadFromData(kind, bytes))
        qFatal("picture does not load");
    return p;
}

// Holds the database of one test. c() dereferences the connection, so it may be used only after
// open() has returned a connection.
class Photos {
public:
    Photos()
        : fixture(Engine::SQLite)
    {
    }
    TADOConnection* open() { return fixture.createOrSkip(__FILE__, __LINE__); }
    TADOConnection& c() { return *fixture.connection(); }
    // Returns the first column of the first row, or an invalid QVariant when there is no row.
    // Callers that use isNull() therefore cannot tell a missing row from a null value.
    QVariant value(const QString& sql)
    {
        TADOQuery q;
        q.setConnection(&c());
        q.SQL().setText(sql);
        q.Open();
        return q.Eof() ? QVariant() : q.Fields().Fields(0)->Value();
    }
    // Writes the row without the functions under test, so it can also hold a typ in lower case or
    // one that is not supported.
    void row(int id, const QString& typ, const QString& popis, const QByteArray& foto)
    {
        c().Execute(QStringLiteral("INSERT INTO Fotografie (id, typ, popis, foto) VALUES (?, ?, ?, ?)"),
            { id, typ, popis, foto });
    }
    // A missing row yields an empty array here, as the invalid variant converts to one.
    QByteArray fotoOf(int id)
    {
        return value(QStringLiteral("SELECT foto FROM Fotografie WHERE id = %1").arg(id)).toByteArray();
    }
    QString typOf(int id)
    {
        return value(QStringLiteral("SELECT typ FROM Fotografie WHERE id = %1").arg(id)).toString();
    }
    QString popisOf(int id)
    {
        return value(QStringLiteral("SELECT popis FROM Fotografie WHERE id = %1").arg(id)).toString();
    }
    // The person's row, open for the person procedures.
    std::unique_ptr<TADOQuery> personQuery(const QString& rc)
    {
        // Selects whole rows, because the person procedures both read and edit them. The value
        // goes between quotes in the text, so it must not contain a quote itself. The caller owns
        // the query.
        auto q = std::make_unique<TADOQuery>();
        q->setConnection(&c());
        q->SQL().setText(QStringLiteral("SELECT * FROM Osoba WHERE RC = '%1'").arg(rc));
        q->Open();
        return q;
    }

    // Public, as the person tests add their people through it directly.
    TCanteenFixture fixture;
};

} // namespace

// The upgrade hook that moves the photos, callable alone.
class TUpgrade : public TRefektaDBStructure {
public:
    using TRefektaDBStructure::restructure_after;
    using TRefektaDBStructure::TRefektaDBStructure;
};

class TestPhotos : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- storing and loading

    void roundTrip_data()
    {
        // The kind travels as an int and is cast back to TPictureKind in the test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("typ");
        // JPEG is lossy, so equal bytes after storing can only mean that the picture was not
        // encoded again.
        QTest::newRow("unchanged JPG") << int(pkJpeg) << jpegBytes() << QStringLiteral("JPG");
        QTest::newRow("loaded PNG") << int(pkPng) << pngBytes() << QStringLiteral("PNG");
        QTest::newRow("GIF") << int(pkGif) << kGif << QStringLiteral("GIF");
        QTest::newRow("EMF") << int(pkMetafile) << emfBytes() << QStringLiteral("EMF");
    }
    void roundTrip()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, typ);
        Photos f;
        if (!f.open())
            return;
        const TPicture picture = pictureOf(TPictureKind(kind), bytes);
        const int id = SavePictureToDatabase(f.c(), QStringLiteral("Novák Jan"), &picture, 0);
        // The table is empty and the requested id is 0, so the first number is 1.
        QCOMPARE(id, 1);
        QCOMPARE(f.typOf(id), typ);
        QCOMPARE(f.popisOf(id), QStringLiteral("Novák Jan"));
        QCOMPARE(f.fotoOf(id), bytes);
        TPicture loaded;
        LoadPictureFromDatabase(f.c(), id, &loaded);
        QCOMPARE(int(loaded.kind()), kind);
        // Stored again unchanged: the very bytes.
        QCOMPARE(SavePictureToDatabase(f.c(), QStringLiteral("Novák Jan"), &loaded, id), id);
        QCOMPARE(f.fotoOf(id), bytes);
    }

    void newImageIsEncoded()
    {
        Photos f;
        if (!f.open())
            return;
        TPicture picture;
        // setImage supplies pixels without finished bytes, so saving has to encode them as the
        // requested kind.
        picture.setImage(smallImage(), pkJpeg);
        const int id = SavePictureToDatabase(f.c(), QStringLiteral("Nový"), &picture, 0);
        QCOMPARE(f.typOf(id), QStringLiteral("JPG"));
        const QByteArray stored = f.fotoOf(id);
        // Looks at the stored bytes themselves and not at the typ column, which could claim JPG
        // for something else.
        QCOMPARE(TPicture::kindOfData(stored), pkJpeg);
        TPicture loaded;
        LoadPictureFromDatabase(f.c(), id, &loaded);
        // Compares sizes only, as JPEG compression may change the pixels.
        QCOMPARE(loaded.width(), 8);
        QCOMPARE(loaded.height(), 6);
    }

    void lowerCaseTypLoads()
    {
        Photos f;
        if (!f.open())
            return;
        f.row(5, QStringLiteral("png"), QStringLiteral("malé"), pngBytes());
        TPicture loaded;
        LoadPictureFromDatabase(f.c(), 5, &loaded);
        QCOMPARE(loaded.kind(), pkPng);
    }

    void loadingFailures_data()
    {
        QTest::addColumn<QString>("typ");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // The bytes are a valid PNG, yet loading fails: the typ column decides, not the contents.
        QTest::newRow("unknown typ")
            << QStringLiteral("TIF") << pngBytes()
            << QStringLiteral("Chyba při načítání obrázku z databáze: tento typ obrázku není podporován!");
        // Here the typ is supported and the contents are wrong, which gives the general message
        // without the second half.
        QTest::newRow("bytes of another kind") << QStringLiteral("JPG") << QByteArray("not a picture")
                                               << QStringLiteral("Chyba při načítání obrázku z databáze");
    }
    void loadingFailures()
    {
        QFETCH(QString, typ);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        Photos f;
        if (!f.open())
            return;
        f.row(7, typ, QStringLiteral("x"), bytes);
        // Starts with a loaded picture, so the emptiness checked at the end must come from the
        // failed load.
        TPicture picture = pictureOf(pkGif, kGif);
        QCOMPARE(failureOf([&] { LoadPictureFromDatabase(f.c(), 7, &picture); }), message);
        QVERIFY(picture.isEmpty());
    }

    void missingRowEmptiesPicture()
    {
        Photos f;
        if (!f.open())
            return;
        TPicture picture = pictureOf(pkGif, kGif);
        // A missing row is no error: nothing is raised, and the old GIF is dropped so that it
        // cannot pass for the picture of id 99.
        LoadPictureFromDatabase(f.c(), 99, &picture);
        QVERIFY(picture.isEmpty());
    }

    void unsupportedGraphicLeavesTheRow()
    {
        Photos f;
        if (!f.open())
            return;
        f.row(3, QStringLiteral("GIF"), QStringLiteral("starý"), kGif);
        TPicture other;
        // The image is valid but its kind has no typ to be stored under.
        other.setImage(smallImage(), pkOther);
        TADOQuery q;
        q.setConnection(&f.c());
        q.SQL().setText(QStringLiteral("SELECT * FROM Fotografie WHERE id = 3"));
        q.Open();
        QCOMPARE(failureOf([&] { SavePictureToDataSet(q, &other, true); }),
            QStringLiteral("Chyba při ukládání obrázku do databáze: tento typ obrázku není podporován!"));
        // The refusal must not leave the dataset in edit state, where a later post could write
        // half a change.
        QCOMPARE(q.State(), dsBrowse);
        // Row 3 exists and would be overwritten, so the old popis and foto below show that the
        // refusal comes before the write.
        QCOMPARE(failureOf([&] { SavePictureToDatabase(f.c(), QStringLiteral("nový"), &other, 3); }),
            QStringLiteral("Chyba při ukládání obrázku do databáze: tento typ obrázku není podporován!"));
        QCOMPARE(f.popisOf(3), QStringLiteral("starý"));
        QCOMPARE(f.fotoOf(3), kGif);
    }

    void emptyPictureStoresNothing()
    {
        Photos f;
        if (!f.open())
            return;
        f.row(3, QStringLiteral("GIF"), QStringLiteral("starý"), kGif);
        TPicture empty;
        // The result 0 means nothing was stored, even though row 3 exists. An empty picture
        // neither clears the row nor changes its popis.
        QCOMPARE(SavePictureToDatabase(f.c(), QStringLiteral("nový"), &empty, 3), 0);
        QCOMPARE(SavePictureToDatabase(f.c(), QStringLiteral("nový"), nullptr, 3), 0);
        QCOMPARE(f.popisOf(3), QStringLiteral("starý"));
        QCOMPARE(f.fotoOf(3), kGif);
        // Still one row, so neither call added a new one in place of the update.
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM Fotografie")).toInt(), 1);
    }

    void missingIdGetsMaximumPlusOne()
    {
        Photos f;
        if (!f.open())
            return;
        f.row(3, QStringLiteral("GIF"), QStringLiteral("a"), kGif);
        f.row(8, QStringLiteral("GIF"), QStringLiteral("b"), kGif);
        const TPicture picture = pictureOf(pkGif, kGif);
        // Id 5 has no row, and it is not used for the new one either. The highest id is 8, so the
        // picture goes to 9.
        QCOMPARE(SavePictureToDatabase(f.c(), QStringLiteral("c"), &picture, 5), 9);
        QVERIFY(f.value(QStringLiteral("SELECT id FROM Fotografie WHERE id = 5")).isNull());
        QCOMPARE(f.popisOf(9), QStringLiteral("c"));
    }

    void imageControls()
    {
        Photos f;
        if (!f.open())
            return;
        TImage image;
        image.setPicture(pictureOf(pkGif, kGif));
        const int id = SaveImageControlToDatabase(f.c(), QStringLiteral("obrázek"), &image, 0);
        QCOMPARE(id, 1);
        QCOMPARE(f.fotoOf(id), kGif);
        TImage loaded;
        LoadImageControlFromDatabase(f.c(), id, &loaded);
        QCOMPARE(loaded.Picture().kind(), pkGif);
        // The control keeps the original bytes and not just the decoded pixels, so it can be saved
        // again unchanged.
        QCOMPARE(loaded.Picture().sourceBytes(), kGif);
        // The pixmap is what the control paints, and it has to follow the picture.
        QVERIFY(!loaded.pixmap().isNull());

        // An empty control, or none, stores nothing and leaves the row.
        TImage empty;
        // The id names an existing row, so only the empty control can be the reason for the 0.
        QCOMPARE(SaveImageControlToDatabase(f.c(), QStringLiteral("jiný"), &empty, id), 0);
        QCOMPARE(SaveImageControlToDatabase(f.c(), QStringLiteral("jiný"), nullptr, id), 0);
        QCOMPARE(f.popisOf(id), QStringLiteral("obrázek"));
        LoadImageControlFromDatabase(f.c(), id, nullptr);

        // Into the current row without posting: the row waits in edit state.
        TADOQuery q;
        q.setConnection(&f.c());
        q.SQL().setText(QStringLiteral("SELECT * FROM Fotografie WHERE id = 1"));
        q.Open();
        TImage png;
        png.setPicture(pictureOf(pkPng, pngBytes()));
        // With false as the last argument the row is changed but not posted; the caller decides
        // when to post.
        QVERIFY(SaveImageToDataSet(q, &png, false));
        QCOMPARE(q.State(), dsEdit);
        // typOf runs its own query and still finds GIF, although the dataset already holds the
        // PNG. Only the post below changes the answer.
        QCOMPARE(f.typOf(1), QStringLiteral("GIF"));
        q.Post();
        QCOMPARE(f.typOf(1), QStringLiteral("PNG"));
        // For a dataset the refusal is reported as false, where the functions that take an id
        // return 0.
        QVERIFY(!SaveImageToDataSet(q, &empty, true));
        QVERIFY(!SaveImageToDataSet(q, nullptr, true));
        // The control still held the GIF from above, so the PNG must come from the current row.
        LoadImageFromDataSet(q, &loaded);
        QCOMPARE(loaded.Picture().kind(), pkPng);

        // A row that cannot be read leaves the control empty.
        f.row(2, QStringLiteral("TIF"), QStringLiteral("x"), kGif);
        QCOMPARE(failureOf([&] { LoadImageControlFromDatabase(f.c(), 2, &loaded); }),
            QStringLiteral("Chyba při načítání obrázku z databáze: tento typ obrázku není podporován!"));
        // The control showed a PNG before the failed load. Both the picture and the painted pixmap
        // must go, or the old photo would seem to belong to row 2.
        QVERIFY(loaded.Picture().isEmpty());
        QVERIFY(loaded.pixmap().isNull());
    }

    // ---- a person's photo

    void personPhoto()
    {
        Photos f;
        if (!f.open())
            return;
        f.fixture.person(QStringLiteral("5001"), QStringLiteral("Dvořák"), QStringLiteral("Karel"));
        const TPicture gif = pictureOf(pkGif, kGif);
        auto person = f.personQuery(QStringLiteral("5001"));
        // The person has no photo yet, so the new id must be written to idFotografie and posted.
        // That is why the query is back in browse state afterwards.
        StorePersonPicture(*person, &gif);
        QCOMPARE(person->State(), dsBrowse);
        const int id = f.value(QStringLiteral("SELECT idFotografie FROM Osoba WHERE RC = '5001'")).toInt();
        QCOMPARE(id, 1);
        // The popis is made of surname and first name with a space between them.
        QCOMPARE(f.popisOf(id), QStringLiteral("Dvořák Karel"));

        // The row the person names is overwritten; the person is not posted
        // again: a pending change of the row stays pending.
        person->Edit();
        person->FieldByName(QStringLiteral("Titul")).setAsString(QStringLiteral("Ing."));
        const TPicture png = pictureOf(pkPng, pngBytes());
        StorePersonPicture(*person, &png);
        // The person already names photo 1, so only that photo's row changes and Osoba needs no
        // write. Posting here would also save the half-edited Titul.
        QCOMPARE(person->State(), dsEdit);
        QCOMPARE(f.typOf(id), QStringLiteral("PNG"));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM Fotografie")).toInt(), 1);
        // Drops the pending Titul, so the deletion starts from browse state.
        person->Cancel();

        TPicture loaded;
        // Finds the photo through the person's idFotografie, with no person dataset involved.
        LoadPersonPictureByRC(f.c(), QStringLiteral("5001"), &loaded);
        QCOMPARE(loaded.kind(), pkPng);

        // Removes both sides: the reference in Osoba becomes null and posted, and the photo row
        // goes too.
        DeletePersonPicture(*person);
        QCOMPARE(person->State(), dsBrowse);
        QVERIFY(f.value(QStringLiteral("SELECT idFotografie FROM Osoba WHERE RC = '5001'")).isNull());
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM Fotografie")).toInt(), 0);
        // A person without a photo empties the picture, which still held the PNG, and raises
        // nothing.
        LoadPersonPictureByRC(f.c(), QStringLiteral("5001"), &loaded);
        QVERIFY(loaded.isEmpty());
    }

    void vanishedPhotoRowGetsANewOne()
    {
        Photos f;
        if (!f.open())
            return;
        f.fixture.person(QStringLiteral("5002"), QStringLiteral("Malá"), QStringLiteral("Eva"));
        f.row(4, QStringLiteral("GIF"), QStringLiteral("jiná"), kGif);
        // Points the person at photo 2, which does not exist. The only photo is 4, so the new one
        // must become 5: neither 2 nor an overwritten 4.
        f.c().Execute(QStringLiteral("UPDATE Osoba SET idFotografie = 2 WHERE RC = '5002'"));
        // Opened after the update, so the row it holds already carries the reference to 2.
        auto person = f.personQuery(QStringLiteral("5002"));
        const TPicture gif = pictureOf(pkGif, kGif);
        StorePersonPicture(*person, &gif);
        QCOMPARE(f.value(QStringLiteral("SELECT idFotografie FROM Osoba WHERE RC = '5002'")).toInt(), 5);
    }

    void personLoadFailureText()
    {
        Photos f;
        if (!f.open())
            return;
        f.fixture.person(QStringLiteral("5003"), QStringLiteral("Černý"), QStringLiteral("Petr"));
        f.row(6, QStringLiteral("TIF"), QStringLiteral("x"), kGif);
        f.c().Execute(QStringLiteral("UPDATE Osoba SET idFotografie = 6 WHERE RC = '5003'"));
        TPicture picture;
        // The outer message comes first and the text of the inner failure follows after a carriage
        // return, so the cause stays readable.
        QCOMPARE(failureOf([&] { LoadPersonPictureByRC(f.c(), QStringLiteral("5003"), &picture); }),
            QStringLiteral("Chyba při načtení fotografie z databáze!\r"
                           "Chyba při načítání obrázku z databáze: tento typ obrázku není podporován!"));
    }

    // ---- the move of the older person photos

    void fotkaOsobyMove()
    {
        Photos f;
        if (!f.open())
            return;
        // FotkaOsoby is created here by the test itself, before any data goes in.
        f.c().Execute(QStringLiteral("CREATE TABLE FotkaOsoby (RC VARCHAR(15) NOT NULL PRIMARY KEY, fotka BLOB)"));
        f.fixture.person(QStringLiteral("6001"), QStringLiteral("Horák"), QStringLiteral("Jiří"));
        f.fixture.person(QStringLiteral("6002"), QStringLiteral("Veselá"), QStringLiteral("Jana"));
        f.fixture.person(QStringLiteral("6003"), QStringLiteral("Bílý"), QStringLiteral("Ota"));
        TGContainerPtr withPhoto = TGConfigurationContainer::Create();
        // An older photo is stored as a saved container with the picture under the key
        // Fotka_picture, and not as bare image bytes.
        withPhoto->currentSetPictureAsBinaryObject(QStringLiteral("Fotka_picture"), pictureOf(pkGif, kGif), true);
        TGContainerPtr withoutPhoto = TGConfigurationContainer::Create();
        // A readable container that lacks the picture key: there is nothing to move, which is not
        // an error.
        withoutPhoto->currentSetInteger(QStringLiteral("Jine"), 1, true);
        f.c().Execute(QStringLiteral("INSERT INTO FotkaOsoby (RC, fotka) VALUES (?, ?)"),
            { QStringLiteral("6001"), withPhoto->saveToBytes() });
        // A null that still carries the byte array type, as opposed to a container without a
        // photo.
        f.c().Execute(QStringLiteral("INSERT INTO FotkaOsoby (RC, fotka) VALUES (?, ?)"),
            { QStringLiteral("6002"), QVariant(QMetaType(QMetaType::QByteArray)) });
        f.c().Execute(QStringLiteral("INSERT INTO FotkaOsoby (RC, fotka) VALUES (?, ?)"),
            { QStringLiteral("6003"), withoutPhoto->saveToBytes() });

        ConvertFotkaOsobyToFotografie(f.c());

        QCOMPARE(f.value(QStringLiteral("SELECT idFotografie FROM Osoba WHERE RC = '6001'")).toInt(), 1);
        QCOMPARE(f.popisOf(1), QStringLiteral("Horák Jiří"));
        QCOMPARE(f.fotoOf(1), kGif);
        // value() takes the first row only. The lowest RC left is 6002, so 6001 is gone, and the
        // count of 2 below shows that 6003 stayed.
        QCOMPARE(f.value(QStringLiteral("SELECT RC FROM FotkaOsoby ORDER BY RC")).toString(), QStringLiteral("6002"));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM FotkaOsoby")).toInt(), 2);
        QVERIFY(f.value(QStringLiteral("SELECT idFotografie FROM Osoba WHERE RC = '6002'")).isNull());
        QVERIFY(f.value(QStringLiteral("SELECT idFotografie FROM Osoba WHERE RC = '6003'")).isNull());
        // Neither the null nor the container without a picture produced an empty photo row.
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM Fotografie")).toInt(), 1);
    }

    void upgradeMovesThePhotos()
    {
        Photos f;
        if (!f.open())
            return;
        // Done before the next check, because that check asks whether the move is available to the
        // upgrade.
        registerPersonsClasses(FrameClassRegistry());
        // An unavailable move shows up here and not only as a wrong idFotografie after the
        // upgrade.
        QVERIFY(TRefektaDBStructure::HasPersonPhotoMove());
        f.c().Execute(QStringLiteral("CREATE TABLE FotkaOsoby (RC VARCHAR(15) NOT NULL PRIMARY KEY, fotka BLOB)"));
        f.fixture.person(QStringLiteral("6001"), QStringLiteral("Horák"), QStringLiteral("Jiří"));
        TGContainerPtr withPhoto = TGConfigurationContainer::Create();
        withPhoto->currentSetPictureAsBinaryObject(QStringLiteral("Fotka_picture"), pictureOf(pkGif, kGif), true);
        f.c().Execute(QStringLiteral("INSERT INTO FotkaOsoby (RC, fotka) VALUES (?, ?)"),
            { QStringLiteral("6001"), withPhoto->saveToBytes() });
        TUpgrade s(&f.c(), QStringLiteral("REFEKTA"));
        TDatabaseCreator creator(&f.c(), QStringLiteral("REFEKTA"));
        // The same empty container is passed for both structure arguments, so the hook sees no
        // difference between them.
        TGContainerPtr structure = TGConfigurationContainer::Create();
        s.restructure_after(&f.c(), &creator, EncodeDate(2008, 1, 1), 1, structure.get(), structure.get());
        QCOMPARE(f.value(QStringLiteral("SELECT idFotografie FROM Osoba WHERE RC = '6001'")).toInt(), 1);
        QCOMPARE(f.fotoOf(1), kGif);
        // The only row held a photo, so the table ends up empty.
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM FotkaOsoby")).toInt(), 0);
    }
};

// TImage is a widget, so these tests need an application object as well.
QTEST_MAIN(TestPhotos)
#include "tst_photos.moc"
