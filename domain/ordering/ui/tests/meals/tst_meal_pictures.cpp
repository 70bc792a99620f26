// Meals and meal types: icons and photos, dispensing points, the main
// window's commands and the screenshot.

#include "domain/ordering/ui/tests/meals/MealsTestSupport.h"

// Each test that needs data builds its own Fixture, so rows, rights and recorded messages start
// afresh and the tests can run in any order.
class TestMealPictures : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void icon()
    {
        Fixture f;
        OPEN_OR_SKIP(f, {});
        FakeSecurity* security = f.fakeSecurity();
        QTemporaryDir dir;
        // Opened before the icons are written, so the rows it holds are stale until the Requery
        // below.
        auto types = f.query(QStringLiteral("SELECT * FROM TypDennihoJidla ORDER BY Poradi"));
        auto type = form<TForm_TypDennihoJidla>(f, types.get());
        f.data().Execute(
            QStringLiteral("UPDATE TypDennihoJidla SET ikona = ? WHERE Kod = 'PO'"), { bitmapBytes(Qt::red) });
        // Plain text in the icon column stands for damaged picture data.
        f.data().Execute(
            QStringLiteral("UPDATE TypDennihoJidla SET ikona = ? WHERE Kod = 'VE'"), { QByteArray("no picture here") });
        types->Requery();
        // PO is made current before the form is shown, so the first icon loaded is the readable
        // one.
        QVERIFY(types->Locate(QStringLiteral("Kod"), QStringLiteral("PO")));
        type->show();
        QVERIFY(!type->ImageIkona->Picture().isEmpty());
        // A red pixel shows that the stored bytes were really decoded, not just that some picture
        // is present.
        QCOMPARE(type->ImageIkona->Picture().image().pixelColor(1, 1), QColor(Qt::red));

        // Bytes that are no picture: the message with its reason, no picture, and the form still posts.
        QVERIFY(types->Locate(QStringLiteral("Kod"), QStringLiteral("VE")));
        // Moving to the record is enough to load its icon. A total of one also proves that PO
        // caused no message.
        QCOMPARE(f.dialogs->messages.size(), 1);
        const QString text = f.dialogs->messages.last().text;
        // Accepts either line ending. The first line is fixed text; the reason on the second is
        // checked only for not being empty.
        const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r?\n")));
        QVERIFY2(lines.size() == 2, qPrintable(text));
        QCOMPARE(lines.at(0), QStringLiteral("Chyba při načítání ikony z databáze."));
        QVERIFY(!lines.at(1).isEmpty());
        QVERIFY(type->ImageIkona->Picture().isEmpty());
        types->Edit();
        types->FieldByName(QStringLiteral("Popis")).setAsString(QStringLiteral("Večeře 2"));
        type->postCurrentRecord();
        QCOMPARE(
            f.text(QStringLiteral("SELECT Popis FROM TypDennihoJidla WHERE Kod = 'VE'")), QStringLiteral("Večeře 2"));

        // Without the field right nothing changes.
        QVERIFY(types->Locate(QStringLiteral("Kod"), QStringLiteral("OB")));
        // Rights are named TABLE.FIELD in capitals.
        security->refusedFieldEdit << QStringLiteral("TYPDENNIHOJIDLA.IKONA");
        // The message list keeps growing, so the check below looks only at what is added from this
        // point.
        const int before = f.dialogs->messages.size();
        type->A_NactiIkonu->trigger();
        type->A_SmazIkonu->trigger();
        QCOMPARE(f.messageTexts().mid(before),
            (QStringList { "Nemáte práva na editaci ikony", "Nemáte práva na editaci ikony" }));
        // No file was asked for, so the right is tested before the file dialog opens.
        QCOMPARE(f.dialogs->files.size(), 0);
        // text() gives NULL back as "<null>", which keeps it apart from an empty value.
        QCOMPARE(
            f.text(QStringLiteral("SELECT ikona FROM TypDennihoJidla WHERE Kod = 'OB'")), QStringLiteral("<null>"));

        // With it: a PNG is stored as a bitmap, with a description typed before.
        security->refusedFieldEdit.clear();
        // The description is left unposted on purpose: loading the icon has to save it along with
        // the picture and return the dataset to browsing.
        types->Edit();
        types->FieldByName(QStringLiteral("Popis")).setAsString(QStringLiteral("Oběd nový"));
        f.dialogs->answerFile(pngFile(dir, Qt::blue));
        type->A_NactiIkonu->trigger();
        QCOMPARE(
            f.text(QStringLiteral("SELECT Popis FROM TypDennihoJidla WHERE Kod = 'OB'")), QStringLiteral("Oběd nový"));
        const QByteArray stored
            = f.scalar(QStringLiteral("SELECT ikona FROM TypDennihoJidla WHERE Kod = 'OB'")).toByteArray();
        // A bitmap file begins with the letters BM and a PNG does not, so the picture was
        // converted before it was stored.
        QVERIFY(stored.startsWith("BM"));
        QCOMPARE(types->State(), dsBrowse);

        type->A_SmazIkonu->trigger();
        QCOMPARE(
            f.text(QStringLiteral("SELECT ikona FROM TypDennihoJidla WHERE Kod = 'OB'")), QStringLiteral("<null>"));
        QVERIFY(type->ImageIkona->Picture().isEmpty());

        // A failing bitmap write: the message with its reason, the column as it was, the form usable.
        const int beforeFailure = f.dialogs->messages.size();
        // A static hook that makes the next icon write fail with this text. It is cleared straight
        // after the trigger, before any check, because a failed QCOMPARE leaves the function and
        // would carry the failure into later tests.
        TForm_TypDennihoJidla::IconWriteFailureForTests = QStringLiteral("Zápis selhal.");
        f.dialogs->answerFile(pngFile(dir, Qt::green, QStringLiteral("b.png")));
        type->A_NactiIkonu->trigger();
        TForm_TypDennihoJidla::IconWriteFailureForTests.clear();
        QCOMPARE(f.messageTexts().mid(beforeFailure),
            QStringList { QStringLiteral("Chyba při ukládání ikony do databáze.\nZápis selhal.") });
        // The icon was deleted just above, so NULL is the unchanged value here.
        QCOMPARE(
            f.text(QStringLiteral("SELECT ikona FROM TypDennihoJidla WHERE Kod = 'OB'")), QStringLiteral("<null>"));
        QCOMPARE(types->State(), dsBrowse);
        types->Edit();
        types->FieldByName(QStringLiteral("Popis")).setAsString(QStringLiteral("Oběd 3"));
        type->postCurrentRecord();
        QCOMPARE(
            f.text(QStringLiteral("SELECT Popis FROM TypDennihoJidla WHERE Kod = 'OB'")), QStringLiteral("Oběd 3"));
        type->hide();
    }

    void photoFromTheList()
    {
        Fixture f;
        OPEN_OR_SKIP(f, seedMeals);
        // The photo exists in the list but no meal refers to it yet.
        f.data().Execute(
            QStringLiteral("INSERT INTO Fotografie (id, typ, popis, foto) VALUES (5, 'BMP', 'červená', ?)"),
            { bitmapBytes(Qt::red) });
        auto meals = f.query(QStringLiteral("SELECT * FROM Jidlo"));
        auto meal = form<TForm_Jidlo>(f, meals.get());
        QVERIFY(meals->Locate(QStringLiteral("SERIAL"), 1));
        meal->show();
        // Cancelled: nothing changes.
        f.dialogs->answerDialog([](QDialog*) { return int(mrCancel); });
        // The click opens the list as a dialog, and the queued function answers it in place of a
        // user.
        meal->B_VybratZeSeznamu->click();
        QCOMPARE(f.text(QStringLiteral("SELECT KODSERIALFOTO FROM Jidlo WHERE SERIAL = 1")), QStringLiteral("<null>"));
        QCOMPARE(meals->State(), dsBrowse);
        // Acts as the user: finds photo 5 and confirms it. An unexpected dialog or a missing photo
        // is cancelled, so the test fails at the link check below and does not crash.
        f.dialogs->answerDialog([](QDialog* d) {
            auto* b = qobject_cast<TFotografieBrowser*>(d);
            if (!b || !b->mainDataSet()->Locate(QStringLiteral("id"), 5))
                return int(mrCancel);
            b->A_OKExecute();
            return int(mrOk);
        });
        meal->B_VybratZeSeznamu->click();
        // The link is in the database without any post by the test: choosing a photo saves the
        // meal at once.
        QCOMPARE(f.text(QStringLiteral("SELECT KODSERIALFOTO FROM Jidlo WHERE SERIAL = 1")), QStringLiteral("5"));
        QVERIFY(!meal->ImageFoto->Picture().isEmpty());
        // Removing the picture keeps it in the list.
        meal->B_ZrusitFotografii->click();
        QCOMPARE(f.text(QStringLiteral("SELECT KODSERIALFOTO FROM Jidlo WHERE SERIAL = 1")), QStringLiteral("<null>"));
        QCOMPARE(f.text(QStringLiteral("SELECT COUNT(*) FROM Fotografie WHERE id = 5")), QStringLiteral("1"));
        QVERIFY(meal->ImageFoto->Picture().isEmpty());
        QVERIFY(f.dialogs->messages.isEmpty());
        meal->hide();
    }

    // Each row refuses one right and leaves the other column empty, so each message is tied to its
    // own cause.
    void newPhotoRights_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        QTest::newRow("table") << "FOTOGRAFIE"
                               << ""
                               << "Na editaci záznamů v tabulce: \"Fotografie\" nemáte právo!";
        QTest::newRow("field") << ""
                               << "JIDLO.KODSERIALFOTO"
                               << "Nemáte právo pro změnu fotografie jídla!";
    }
    void newPhotoRights()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, message);
        Fixture f;
        OPEN_OR_SKIP(f, seedMeals);
        FakeSecurity* security = f.fakeSecurity();
        if (!table.isEmpty())
            security->refusedTableEdit << table;
        if (!field.isEmpty())
            security->refusedFieldEdit << field;
        auto meals = f.query(QStringLiteral("SELECT * FROM Jidlo"));
        auto meal = form<TForm_Jidlo>(f, meals.get());
        QVERIFY(meals->Locate(QStringLiteral("SERIAL"), 1));
        // Either refusal has to come before the file dialog and before any write, hence no file
        // request and an empty Fotografie table.
        meal->B_PridatNovou->click();
        QCOMPARE(f.messageTexts(), QStringList { message });
        QCOMPARE(f.dialogs->files.size(), 0);
        QCOMPARE(f.text(QStringLiteral("SELECT COUNT(*) FROM Fotografie")), QStringLiteral("0"));
    }

    // Whether the meal already has a picture decides between updating its row and inserting a new
    // one; each way is tried with the write allowed and refused.
    void newPhoto_data()
    {
        QTest::addColumn<bool>("hadPicture");
        QTest::addColumn<bool>("refused");
        QTest::newRow("without a picture") << false << false;
        QTest::newRow("with a picture") << true << false;
        QTest::newRow("refused, without a picture") << false << true;
        QTest::newRow("refused, with a picture") << true << true;
    }
    void newPhoto()
    {
        QFETCH(bool, hadPicture);
        QFETCH(bool, refused);
        Fixture f;
        OPEN_OR_SKIP(f, seedMeals);
        QTemporaryDir dir;
        const QByteArray old = bitmapBytes(Qt::red);
        if (hadPicture) {
            f.data().Execute(
                QStringLiteral("INSERT INTO Fotografie (id, typ, popis, foto) VALUES (5, 'BMP', 'stará', ?)"), { old });
            // Meal 8 shares photo 5 with meal 1, to show that a replacement keeps the photo's id.
            f.data().Execute(QStringLiteral("INSERT INTO Jidlo (SERIAL, POPIS, KODSERIALFOTO) VALUES (8, 'Jiné', 5)"));
            f.data().Execute(QStringLiteral("UPDATE Jidlo SET KODSERIALFOTO = 5 WHERE SERIAL = 1"));
        }
        if (refused) {
            // SQLite triggers make the database itself refuse the write. Both are needed, as the
            // form inserts or updates depending on hadPicture. They are created after photo 5,
            // whose own insert they would otherwise abort.
            f.data().Execute(QStringLiteral("CREATE TRIGGER no_photo_insert BEFORE INSERT ON Fotografie BEGIN SELECT "
                                            "RAISE(ABORT, 'obrázky nelze ukládat'); END"));
            f.data().Execute(QStringLiteral("CREATE TRIGGER no_photo_update BEFORE UPDATE ON Fotografie BEGIN SELECT "
                                            "RAISE(ABORT, 'obrázky nelze ukládat'); END"));
        }
        // Queried after the link to photo 5 is set, so the form sees it.
        auto meals = f.query(QStringLiteral("SELECT * FROM Jidlo"));
        auto meal = form<TForm_Jidlo>(f, meals.get());
        QVERIFY(meals->Locate(QStringLiteral("SERIAL"), 1));
        meal->show();
        f.dialogs->answerFile(pngFile(dir, Qt::blue));
        meal->B_PridatNovou->click();
        const QString link = f.text(QStringLiteral("SELECT KODSERIALFOTO FROM Jidlo WHERE SERIAL = 1"));
        // A refused write gives one message and leaves link, row count and old bytes as they were.
        if (refused) {
            QCOMPARE(f.dialogs->messages.size(), 1);
            QCOMPARE(link, hadPicture ? QStringLiteral("5") : QStringLiteral("<null>"));
            QCOMPARE(f.text(QStringLiteral("SELECT COUNT(*) FROM Fotografie")),
                hadPicture ? QStringLiteral("1") : QStringLiteral("0"));
            if (hadPicture)
                QCOMPARE(f.scalar(QStringLiteral("SELECT foto FROM Fotografie WHERE id = 5")).toByteArray(), old);
        } else {
            QVERIFY(f.dialogs->messages.isEmpty());
            // One row in both cases: either the first photo was inserted or photo 5 was
            // overwritten in place.
            QCOMPARE(f.text(QStringLiteral("SELECT COUNT(*) FROM Fotografie")), QStringLiteral("1"));
            const QString id = f.text(QStringLiteral("SELECT id FROM Fotografie"));
            QCOMPARE(link, hadPicture ? QStringLiteral("5") : id);
            // The photo takes the meal's name, replacing 'stará' where there was a picture before.
            QCOMPARE(f.text(QStringLiteral("SELECT popis FROM Fotografie")), QStringLiteral("Guláš"));
            QVERIFY(f.scalar(QStringLiteral("SELECT foto FROM Fotografie")).toByteArray() != old);
            // A meal sharing the picture shows the new one too.
            if (hadPicture)
                QCOMPARE(
                    f.text(QStringLiteral("SELECT KODSERIALFOTO FROM Jidlo WHERE SERIAL = 8")), QStringLiteral("5"));
            QVERIFY(!meal->ImageFoto->Picture().isEmpty());
        }
        meal->hide();
    }

    void dispensingPointFlags()
    {
        Fixture f;
        OPEN_OR_SKIP(f, {});
        // ZobrazitJmeno is 2, neither of the two values the box writes, to see how it is
        // displayed.
        f.data().Execute(QStringLiteral("INSERT INTO VydejniMisto (Kod, Popis, ZobrazitJmeno, ZobrazitPopisJidla) "
                                        "VALUES ('V1', 'Výdej 1', 2, 1)"));
        auto list = browser<TVydejniMistoBrowser>(f);
        TCustomADODataSet* ds = list->mainDataSet();
        auto point = form<TVydejniMistoFormular>(f, ds);
        point->show();
        QVERIFY(ds->Locate(QStringLiteral("Kod"), QStringLiteral("V1")));
        QCOMPARE(point->DBCheckBoxZobrazitJmeno->checkState(), Qt::Unchecked);
        QCOMPARE(point->DBCheckBoxZobrazitPopisJidla->checkState(), Qt::Checked);
        QCOMPARE(point->DBCheckBoxZobrazitJmeno->text(), QStringLiteral("Zobrazit jméno"));
        QCOMPARE(
            point->DBEditPocetRadku->toolTip(), QStringLiteral("Zadejte, kolik řádků bude na obrazovce zobrazeno"));
        // From the unchecked 2 the first click stores 1 and the second stores 0, so the odd value
        // is gone after one edit.
        point->DBCheckBoxZobrazitJmeno->click();
        point->postCurrentRecord();
        QCOMPARE(f.text(QStringLiteral("SELECT ZobrazitJmeno FROM VydejniMisto")), QStringLiteral("1"));
        point->DBCheckBoxZobrazitJmeno->click();
        point->postCurrentRecord();
        QCOMPARE(f.text(QStringLiteral("SELECT ZobrazitJmeno FROM VydejniMisto")), QStringLiteral("0"));
        point->hide();
        QVERIFY(list->getBrowserFormClass().ClassName == QStringLiteral("TVydejniMistoFormular"));
        auto kinds = browser<TDruhJidlaBrowser>(f);
        QCOMPARE(kinds->getBrowserFormClass().ClassName, QStringLiteral("TDruhJidlaFormular"));
    }

    void mainWindowCommandsFindTheirBrowsers()
    {
        Fixture f;
        OPEN_OR_SKIP(f, {});
        for (const char* name : { "TCSB_Jidlo", "TCSB_TypDennihoJidla", "TDruhJidlaBrowser", "TVydejniMistoBrowser" }) {
            // Commands know their windows only by name, so a missing registration shows up here as
            // an empty factory, with the name in the failure text.
            TNonModalFormFactory factory = f.registry.nonModalFormFactory(QString::fromLatin1(name));
            QVERIFY2(bool(factory), name);
            std::unique_ptr<TAbstractNonModalForm> window(factory(nullptr, f.ccf.get(), QString(), nullptr));
            QVERIFY(window);
            // Reads the class info entry "ClassName" from the window's meta-object, proving the
            // factory makes the window it is registered for.
            QCOMPARE(QString::fromLatin1(
                         window->metaObject()->classInfo(window->metaObject()->indexOfClassInfo("ClassName")).value()),
                QString::fromLatin1(name));
        }
    }

    // Under a real display with MEALS_SCREENSHOT set: the meal form as a picture.
    void screenshot()
    {
        const QString path = qEnvironmentVariable("MEALS_SCREENSHOT");
        if (path.isEmpty())
            QSKIP("MEALS_SCREENSHOT names no file");
        Fixture f;
        OPEN_OR_SKIP(f, seedMeals);
        auto list = browser<TCSB_Jidlo>(f);
        QVERIFY(list->mainDataSet()->Locate(QStringLiteral("SERIAL"), 1));
        auto meal = form<TForm_Jidlo>(f, list->mainDataSet());
        meal->show();
        // Grabbing waits until the window is really on the screen, so its contents are laid out.
        QVERIFY(QTest::qWaitForWindowExposed(meal.get()));
        meal->grab().save(path);
        // For example meals.png gives meals_types.png. The path needs ".png" in it for the two
        // pictures to get different names.
        const QString typesPath = QString(path).replace(QStringLiteral(".png"), QStringLiteral("_types.png"));
        auto types = browser<TCSB_TypDennihoJidla>(f);
        types->resize(900, 300);
        types->show();
        QVERIFY(QTest::qWaitForWindowExposed(types.get()));
        types->grab().save(typesPath);
        meal->hide();
    }
};

QTEST_MAIN(TestMealPictures)
#include "tst_meal_pictures.moc"
