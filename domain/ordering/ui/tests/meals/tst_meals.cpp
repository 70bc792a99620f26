// Meals, daily meal types, meal kinds and dispensing points: their lists,
// record forms and the menu editor's two sub-browsers.

#include "domain/ordering/ui/tests/meals/MealsTestSupport.h"

class TestMeals : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mealSerialsAndTypeDefaults()
    {
        Fixture f;
        OPEN_OR_SKIP(f, seedMeals);
        f.data().Execute(QStringLiteral("INSERT INTO Jidlo (SERIAL, POPIS) VALUES (7, 'Knedlíky')"));
        auto list = browser<TCSB_Jidlo>(f);
        TCustomADODataSet* ds = list->mainDataSet();
        auto meal = form<TForm_Jidlo>(f, ds);
        for (const char* popis : { "První", "Druhé" }) {
            ds->Insert();
            ds->FieldByName(QStringLiteral("POPIS")).setAsString(QString::fromUtf8(popis));
            meal->postCurrentRecord();
        }
        QCOMPARE(f.text(QStringLiteral("SELECT SERIAL FROM Jidlo WHERE POPIS = 'První'")), QStringLiteral("8"));
        QCOMPARE(f.text(QStringLiteral("SELECT SERIAL FROM Jidlo WHERE POPIS = 'Druhé'")), QStringLiteral("9"));

        f.data().Execute(
            QStringLiteral("UPDATE TypDennihoJidla SET BarvaFont = 16711680, BarvaPozadi = 255 WHERE Kod = 'VE'"));
        auto types = f.query(QStringLiteral("SELECT * FROM TypDennihoJidla ORDER BY Poradi"));
        auto type = form<TForm_TypDennihoJidla>(f, types.get());
        type->show();
        type->newRecord();
        QCOMPARE(types->FieldByName(QStringLiteral("BarvaPozadi")).AsInteger(), 16777215);
        QCOMPARE(types->FieldByName(QStringLiteral("BarvaFont")).AsInteger(), 0);
        QCOMPARE(types->FieldByName(QStringLiteral("ImplicNabizetProObjednani")).AsInteger(), 1);
        types->Cancel();
        QVERIFY(types->Locate(QStringLiteral("Kod"), QStringLiteral("VE")));
        type->newRecordFromCopy();
        QCOMPARE(types->State(), dsInsert);
        QCOMPARE(types->FieldByName(QStringLiteral("BarvaFont")).AsInteger(), 16711680);
        QCOMPARE(types->FieldByName(QStringLiteral("BarvaPozadi")).AsInteger(), 255);
        types->Cancel();
    }

    void deletingTypes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("refused");
        QTest::newRow("goods") << "ZB" << true;
        QTest::newRow("goods in lower case") << "zb" << true;
        QTest::newRow("another type") << "XX" << false;
    }
    void deletingTypes()
    {
        QFETCH(QString, code);
        QFETCH(bool, refused);
        Fixture f;
        OPEN_OR_SKIP(f, {});
        f.data().Execute(QStringLiteral("INSERT INTO TypDennihoJidla (Kod, Popis, Poradi) VALUES ('zb', 'malé', 20)"));
        f.data().Execute(QStringLiteral("INSERT INTO TypDennihoJidla (Kod, Popis, Poradi) VALUES ('XX', 'jiný', 21)"));
        auto list = browser<TCSB_TypDennihoJidla>(f);
        TCustomADODataSet* ds = list->mainDataSet();
        QVERIFY(ds->Locate(QStringLiteral("Kod"), code));
        f.dialogs->answerMessage(mrYes);
        const QString error = failureOf([&] { list->deleteRecord(); });
        const QString count = f.text(QStringLiteral("SELECT COUNT(*) FROM TypDennihoJidla WHERE Kod = '%1'").arg(code));
        if (refused) {
            QCOMPARE(error, QStringLiteral("Nelze smazat typ jídla zboží!"));
            QCOMPARE(count, QStringLiteral("1"));
            QCOMPARE(f.dialogs->pendingAnswers(), 1);
        } else {
            QCOMPARE(error, QStringLiteral("none"));
            QCOMPARE(count, QStringLiteral("0"));
        }
    }

    void typeSubBrowserOffersNoDeletion()
    {
        Fixture f;
        OPEN_OR_SKIP(f, {});
        auto sub = browser<TCSBI_TypDennihoJidla_Jidelnicek>(f);
        QVERIFY(!sub->A_DeleteRecord->isVisible());
        QVERIFY(sub->mainDataSet()->Locate(QStringLiteral("Kod"), QStringLiteral("VE")));
        QVERIFY(!sub->deleteRecord());
        QCOMPARE(f.text(QStringLiteral("SELECT COUNT(*) FROM TypDennihoJidla WHERE Kod = 'VE'")), QStringLiteral("1"));
        QVERIFY(f.dialogs->messages.isEmpty());
    }

    void mealFilters_data()
    {
        QTest::addColumn<bool>("subBrowser");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("typeBox");
        QTest::addColumn<bool>("kindBox");
        QTest::addColumn<QStringList>("serials");
        for (bool sub : { false, true }) {
            const QByteArray p = sub ? "sub-browser: " : "list: ";
            QTest::newRow((p + "type only").constData()) << sub << "OB"
                                                         << "" << true << false << QStringList { "1", "3" };
            QTest::newRow((p + "kind only").constData()) << sub << ""
                                                         << "K2" << false << true << QStringList { "3", "4" };
            QTest::newRow((p + "both").constData()) << sub << "OB"
                                                    << "K2" << true << true << QStringList { "3" };
            QTest::newRow((p + "ticked without a choice").constData())
                << sub << ""
                << "" << true << true << QStringList { "1", "2", "3", "4" };
            QTest::newRow((p + "chosen but not ticked").constData())
                << sub << "OB"
                << "K2" << false << false << QStringList { "1", "2", "3", "4" };
        }
    }
    void mealFilters()
    {
        QFETCH(bool, subBrowser);
        QFETCH(QString, type);
        QFETCH(QString, kind);
        QFETCH(bool, typeBox);
        QFETCH(bool, kindBox);
        QFETCH(QStringList, serials);
        Fixture f;
        OPEN_OR_SKIP(f, seedMeals);
        std::unique_ptr<TAbstractClientServerBrowser> list;
        mealsui::TMealFilters* filters = nullptr;
        if (subBrowser) {
            auto b = browser<TCSBI_Jidlo_Jidelnicek>(f);
            filters = b->Filters;
            list = std::move(b);
        } else {
            auto b = browser<TCSB_Jidlo>(f);
            filters = b->Filters;
            list = std::move(b);
        }
        TCustomADODataSet* ds = list->mainDataSet();
        QCOMPARE(Fixture::column(ds, QStringLiteral("SERIAL")).size(), 4);
        if (!type.isEmpty())
            filters->DBLCB_TypJidla->setKeyValue(type);
        if (!kind.isEmpty())
            filters->DBLCB_DruhJidla->setKeyValue(kind);
        // A tick reapplies the filter at once.
        if (typeBox)
            filters->CB_TypJidla->click();
        if (kindBox)
            filters->CB_DruhJidla->click();
        QStringList shown = Fixture::column(ds, QStringLiteral("SERIAL"));
        shown.sort();
        QCOMPARE(shown, serials);
    }

    void choiceInATickedBoxReapplies()
    {
        Fixture f;
        OPEN_OR_SKIP(f, seedMeals);
        auto list = browser<TCSB_Jidlo>(f);
        list->Filters->CB_TypJidla->click();
        list->Filters->DBLCB_TypJidla->setKeyValue(QStringLiteral("PO"));
        Q_EMIT list->Filters->DBLCB_TypJidla->Click();
        QCOMPARE(Fixture::column(list->mainDataSet(), QStringLiteral("SERIAL")), QStringList { "2" });
    }

    void codeWithApostropheFilters()
    {
        Fixture f;
        OPEN_OR_SKIP(f, seedMeals);
        f.data().Execute(QStringLiteral("INSERT INTO TypDennihoJidla (Kod, Popis, Poradi) VALUES ('A''B', 'x', 30)"));
        f.data().Execute(
            QStringLiteral("INSERT INTO Jidlo (SERIAL, POPIS, TYPDENNIHOJIDLA) VALUES (9, 'Apo', 'A''B')"));
        auto list = browser<TCSB_Jidlo>(f);
        list->Filters->DBLCB_TypJidla->setKeyValue(QStringLiteral("A'B"));
        list->Filters->CB_TypJidla->click();
        QCOMPARE(Fixture::column(list->mainDataSet(), QStringLiteral("SERIAL")), QStringList { "9" });
    }

    void listKeepsItsCodesTheSubBrowserStartsWithout()
    {
        Fixture f;
        OPEN_OR_SKIP(f, seedMeals);
        {
            auto list = browser<TCSB_Jidlo>(f);
            list->Filters->DBLCB_TypJidla->setKeyValue(QStringLiteral("OB"));
            list->Filters->DBLCB_DruhJidla->setKeyValue(QStringLiteral("K2"));
        }
        {
            auto list = browser<TCSB_Jidlo>(f);
            QCOMPARE(list->Filters->typeCode(), QStringLiteral("OB"));
            QCOMPARE(list->Filters->kindCode(), QStringLiteral("K2"));
        }
        auto sub = browser<TCSBI_Jidlo_Jidelnicek>(f);
        QCOMPARE(sub->Filters->typeCode(), QString());
        QCOMPARE(sub->Filters->kindCode(), QString());
        QCOMPARE(sub->Filters->CB_TypJidla->text(), QStringLiteral("Jen typ jídla"));
        QCOMPARE(sub->Filters->CB_DruhJidla->text(), QStringLiteral("Jen druh jídla"));
    }

    void mealSubBrowserWritesTheMealAlone()
    {
        Fixture f;
        OPEN_OR_SKIP(f, seedMeals);
        auto sub = browser<TCSBI_Jidlo_Jidelnicek>(f);
        TCustomADODataSet* ds = sub->mainDataSet();
        QVERIFY(ds->Locate(QStringLiteral("SERIAL"), 4));
        QVERIFY(ds->FieldByName(QStringLiteral("popisTypuJidla")).IsNull());
        QVERIFY(ds->Locate(QStringLiteral("SERIAL"), 1));
        QCOMPARE(ds->FieldByName(QStringLiteral("popisTypuJidla")).AsString(), QStringLiteral("Oběd"));
        const QString typesBefore
            = f.text(QStringLiteral("SELECT GROUP_CONCAT(Kod || Popis || IFNULL(cenaJidla_A, '-')) "
                                    "FROM TypDennihoJidla"));
        auto meal = form<TForm_Jidlo>(f, ds);
        ds->Edit();
        ds->FieldByName(QStringLiteral("cenaJidla_A")).setAsFloat(33.5);
        meal->postCurrentRecord();
        QCOMPARE(f.text(QStringLiteral("SELECT cenaJidla_A FROM Jidlo WHERE SERIAL = 1")), QStringLiteral("33.5"));
        QCOMPARE(f.text(QStringLiteral("SELECT GROUP_CONCAT(Kod || Popis || IFNULL(cenaJidla_A, '-')) FROM "
                                       "TypDennihoJidla")),
            typesBefore);
        QCOMPARE(sub->getBrowserClassNameForReports(), QStringLiteral("TCSB_Jidlo"));
        QVERIFY(sub->dragDropSupport());
        QStringList shown;
        for (int i = 0; i < sub->DBGrid->Columns().Count(); ++i)
            if (sub->DBGrid->Columns()[i]->Visible())
                shown << sub->DBGrid->Columns()[i]->FieldName();
        QCOMPARE(shown, (QStringList { "POPIS", "druhJidla", "TYPDENNIHOJIDLA", "cenaJidla_A" }));

        auto types = browser<TCSBI_TypDennihoJidla_Jidelnicek>(f);
        QVERIFY(types->onlyOriginalOrder());
        QVERIFY(types->dragDropSupport());
        QCOMPARE(
            Fixture::column(types->mainDataSet(), QStringLiteral("Kod")), (QStringList { "PO", "OB", "VE", "ZB" }));
        QStringList typeColumns;
        for (int i = 0; i < types->DBGrid->Columns().Count(); ++i)
            typeColumns << types->DBGrid->Columns()[i]->FieldName();
        QCOMPARE(typeColumns, (QStringList { "Kod", "Popis", "pocatecniCisloNabidky", "pocetPolozekJidelnicku" }));
    }

    void portionNorms_data()
    {
        QTest::addColumn<bool>("norms");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }
    void portionNorms()
    {
        QFETCH(bool, norms);
        Fixture f;
        OPEN_OR_SKIP(f, [norms](TCanteenFixture& c) {
            seedMeals(c);
            c.setGlobalBoolean(4, norms);
        });
        auto list = browser<TCSB_Jidlo>(f);
        TDBGridColumns& columns = list->DBGrid->Columns();
        QCOMPARE(columns.FindColumn(QStringLiteral("cenaJidla_A"))->TitleCaption(),
            norms ? QStringLiteral("Cena A") : QStringLiteral("Cena jídla"));
        for (const char* c : { "cenaJidla_B", "cenaJidla_C", "cenaJidla_D", "cenaJidla_E" })
            QCOMPARE(columns.FindColumn(QString::fromLatin1(c))->Visible(), norms);
        auto typeList = browser<TCSB_TypDennihoJidla>(f);
        QCOMPARE(typeList->DBGrid->Columns().FindColumn(QStringLiteral("cenaJidla_E"))->Visible(), norms);

        auto meal = form<TForm_Jidlo>(f, list->mainDataSet());
        QCOMPARE(meal->LabelCenaPoznamka->isVisibleTo(meal.get()), norms);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(meal->LabelNorma[i]->isVisibleTo(meal.get()), norms);
            QCOMPARE(meal->DBEditCena[i]->isVisibleTo(meal.get()), i == 0 || norms);
        }
        auto type = form<TForm_TypDennihoJidla>(f, typeList->mainDataSet());
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(type->LabelNorma[i]->isVisibleTo(type.get()), norms);
            QCOMPARE(type->DBEditCena[i]->isVisibleTo(type.get()), i == 0 || norms);
        }
    }

    void retitledPriceColumnKeepsItsTitle()
    {
        Fixture f;
        OPEN_OR_SKIP(f, seedMeals);
        auto list = browser<TCSB_Jidlo>(f);
        TColumn* price = list->DBGrid->Columns().FindColumn(QStringLiteral("cenaJidla_A"));
        price->setTitleCaption(QStringLiteral("Moje cena"));
        mealsui::ApplyPortionNormColumns(list->DBGrid);
        QCOMPARE(price->TitleCaption(), QStringLiteral("Moje cena"));
    }

    void colourBoxAndSample()
    {
        Fixture f;
        OPEN_OR_SKIP(f, {});
        f.data().Execute(QStringLiteral("UPDATE TypDennihoJidla SET BarvaFont = 255 WHERE Kod = 'PO'"));
        auto types = f.query(QStringLiteral("SELECT * FROM TypDennihoJidla ORDER BY Poradi"));
        auto type = form<TForm_TypDennihoJidla>(f, types.get());
        type->show();
        QVERIFY(types->Locate(QStringLiteral("Kod"), QStringLiteral("PO")));
        QCOMPARE(type->ColorBoxBarvaFont->Selected(), TColor(255));
        QCOMPARE(type->LabelUkazka->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QCOMPARE(type->LabelUkazka->palette().color(QPalette::Window), QColor(Qt::white));
        QVERIFY(types->Locate(QStringLiteral("Kod"), QStringLiteral("OB")));
        QCOMPARE(type->LabelUkazka->palette().color(QPalette::WindowText), QColor(0, 0, 0));
        // "Modrá": blue is 0xFF0000 stored.
        const int blue = type->ColorBoxBarvaFont->findText(QStringLiteral("Modrá"));
        QVERIFY(blue >= 0);
        type->ColorBoxBarvaFont->setCurrentIndex(blue);
        Q_EMIT type->ColorBoxBarvaFont->activated(blue);
        QCOMPARE(types->State(), dsEdit);
        QCOMPARE(types->FieldByName(QStringLiteral("BarvaFont")).AsInteger(), 0xFF0000);
        QCOMPARE(type->LabelUkazka->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        type->postCurrentRecord();
        QCOMPARE(f.text(QStringLiteral("SELECT BarvaFont FROM TypDennihoJidla WHERE Kod = 'OB'")),
            QStringLiteral("16711680"));
        type->hide();
    }

    void typeListDrawsColourCells()
    {
        Fixture f;
        OPEN_OR_SKIP(f, {});
        // Green as stored: red in the low byte, then green, then blue.
        f.data().Execute(QStringLiteral("UPDATE TypDennihoJidla SET BarvaPozadi = 65280, BarvaFont = 65280"));
        auto list = browser<TCSB_TypDennihoJidla>(f);
        list->resize(900, 400);
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));
        TDBGrid* grid = list->DBGrid;
        TColumn* column = grid->Columns().FindColumn(QStringLiteral("BarvaPozadi"));
        QVERIFY(column);
        const int section = grid->gridModel().sectionOf(column);
        QVERIFY(section >= 0);
        grid->scrollTo(grid->gridModel().index(1, section));
        const QRect cell = grid->visualRect(grid->gridModel().index(1, section));
        const QImage image = grid->viewport()->grab().toImage();
        QCOMPARE(QColor(image.pixel(cell.topLeft() + QPoint(4, 2))), QColor(0, 255, 0));
        QVERIFY(QColor(image.pixel(cell.topLeft())) != QColor(0, 255, 0));
        list->hide();
    }
};

QTEST_MAIN(TestMeals)
#include "tst_meals.moc"
