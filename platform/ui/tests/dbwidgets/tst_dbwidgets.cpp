/*
 * Drives the data-aware controls, the grid, the colour translation and the scripted dialog
 * service, largely through key and mouse events. A typical test ties a query to a control through
 * a TDataSource, acts on the control and then compares three places: what the control shows, the
 * state and fields of the dataset, and the value stored in the database. The tables are rebuilt
 * and a new dialog service is installed before each test, so changes made to the rows by one test
 * do not reach the next.
 */
#include "WidgetsFixture.h"

#include "platform/os/Translation.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/WinColors.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

// Text is smoothed at its edges: the pixels of a glyph lie near its colour.
bool near(const QColor& a, const QColor& b)
{
    // With 80 allowed per channel, (200, 40, 0) still counts as red (255, 0, 0), while pure red
    // and pure blue differ by 255 in two channels and are never confused.
    return qAbs(a.red() - b.red()) <= 80 && qAbs(a.green() - b.green()) <= 80 && qAbs(a.blue() - b.blue()) <= 80;
}

// The rows of pixels in the rectangle that hold the colour somewhere.
QVector<int> rowsWithColor(const QImage& image, const QRect& area, const QColor& color)
{
    // The rows come in ascending order and each once, because the first matching pixel ends the
    // search of its row. The area is clipped to the image, so no pixel outside is read, and an
    // area wholly outside gives an empty list.
    QVector<int> rows;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (near(image.pixelColor(x, y), color)) {
                rows << y;
                break;
            }
    return rows;
}

bool hasColor(const QImage& image, const QRect& area, const QColor& color)
{
    return !rowsWithColor(image, area, color).isEmpty();
}

} // namespace

// A grid over a query of the people, shown on the screen.
struct ShownGrid {
    explicit ShownGrid(std::unique_ptr<TADOQuery> query, TDBGridOptions extra = 0)
        : ds(std::move(query))
        , src(ds.get())
    {
        // The extra options are added to the grid's defaults and do not replace them; with 0 the
        // defaults stay as they are.
        grid.setOptions(grid.Options() | extra);
        grid.setDataSource(&src);
        grid.resize(600, 300);
        grid.show();
        // The wait can time out, and a constructor cannot return that as a test failure. The
        // result is kept so that the tests which send mouse events can check it first.
        exposed = QTest::qWaitForWindowExposed(&grid);
    }

    // The order of these members matters: the source is built from the dataset, and on destruction
    // the grid goes first, then the source, then the dataset, so none of them is left pointing at
    // something already gone.
    std::unique_ptr<TADOQuery> ds;
    TDataSource src;
    TDBGrid grid;
    bool exposed = false;
};

// One fixture serves all the tests from initTestCase to cleanupTestCase. What they share through
// it, the two tables and the dialog service, is set up anew by init(); a table that a test creates
// for itself has to be dropped by that test.
class TestDbWidgets : public QObject {
    Q_OBJECT

private:
    WidgetsFixture* db = nullptr;
    // Shared with the installed service, so a test can script the answers beforehand and read the
    // recorded messages after the code has asked its questions.
    std::shared_ptr<TScriptedDialogService> dialogs;

    // Ordering by ID makes record number, key and person agree: Adam is record 1 and Fanda record
    // 6. Model rows count from zero, so Adam is row 0. The column order matters too, as some grid
    // tests address columns by number.
    std::unique_ptr<TADOQuery> people()
    {
        return db->query(QStringLiteral("SELECT ID, JMENO, AKTIVNI, STAV, POZNAMKA, KATEGORIE_ID, POCET FROM OSOBY "
                                        "ORDER BY ID"));
    }

private Q_SLOTS:
    void initTestCase() { db = new WidgetsFixture(); }
    void cleanupTestCase() { delete db; }
    void init()
    {
        // QTest calls init() before each data row as well as before each plain test. The new
        // service carries no answers or messages over from the test before.
        db->reset();
        dialogs = std::make_shared<TScriptedDialogService>();
        SetDialogService(dialogs);
    }
    void cleanup() { SetDialogService(nullptr); }

    // ------------------------------------------------------------ colours

    void colors_data()
    {
        // The values are held in 64 bits because system colours use the top bits: 0xFF0000FF is
        // 4278190335, too large for a signed 32-bit number.
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QColor>("expected");
        QPalette p;
        QTest::newRow("red in the low byte") << qint64(0x0000FF) << QColor(255, 0, 0);
        QTest::newRow("blue in the third byte") << qint64(0xFF0000) << QColor(0, 0, 255);
        // 14997709 is 0xE4D8CD. The low byte CD is red, D8 is green and E4 is blue, the reverse of
        // the usual RGB notation.
        QTest::newRow("browser fixed colour") << qint64(14997709) << QColor(0xCD, 0xD8, 0xE4);
        QTest::newRow("window") << qint64(quint32(clWindow)) << QColor(1, 2, 3);
        QTest::newRow("window text") << qint64(quint32(clWindowText)) << QColor(4, 5, 6);
        QTest::newRow("button face") << qint64(quint32(clBtnFace)) << QColor(7, 8, 9);
        QTest::newRow("highlight") << qint64(quint32(clHighlight)) << QColor(10, 11, 12);
        // An invalid QColor is the expected answer where no palette entry stands for the value.
        QTest::newRow("no colour") << qint64(quint32(clNone)) << QColor();
        QTest::newRow("default colour") << qint64(quint32(clDefault)) << QColor();
        // The index here is 0xFF, that is 255, far beyond the end of the role table, whose last
        // index is 30.
        QTest::newRow("unknown system index") << qint64(0xFF0000FFu) << QColor();
    }
    void colors()
    {
        QFETCH(qint64, value);
        QFETCH(QColor, expected);
        QPalette pal;
        // Each role gets a colour of its own, so a system colour mapped to the wrong role shows up
        // as a wrong number instead of matching by chance.
        pal.setColor(QPalette::Active, QPalette::Base, QColor(1, 2, 3));
        pal.setColor(QPalette::Active, QPalette::Text, QColor(4, 5, 6));
        pal.setColor(QPalette::Active, QPalette::Button, QColor(7, 8, 9));
        pal.setColor(QPalette::Active, QPalette::Highlight, QColor(10, 11, 12));
        const QColor got = WinColorToQColor(TColor(quint32(value)), pal);
        QCOMPARE(got.isValid(), expected.isValid());
        if (expected.isValid())
            QCOMPARE(got.rgb(), expected.rgb());
        // The way back is checked for ordinary colours only. A system colour turns into plain RGB,
        // and its index cannot be recovered from that.
        if (expected.isValid() && !IsSystemColor(TColor(quint32(value))))
            QCOMPARE(QColorToWinColor(got), TColor(value));
    }

    void resolvedSystemColorIsItsPaletteValue()
    {
        // The expected value is read from the running application's palette, since it depends on
        // the platform and style. Ordinary colours and clNone must come back unchanged.
        const QColor base = QGuiApplication::palette().color(QPalette::Active, QPalette::Base);
        QCOMPARE(ResolveWinColor(clWindow), RGBColor(base.red(), base.green(), base.blue()));
        QCOMPARE(ResolveWinColor(RGBColor(1, 2, 3)), RGBColor(1, 2, 3));
        QCOMPARE(ResolveWinColor(clNone), clNone);
        TSysColorRole role;
        QVERIFY(SysColorPaletteRole(clBtnFace, role));
        QCOMPARE(role.role, QPalette::Button);
        // An ordinary colour has no palette role, so the function returns false for it.
        QVERIFY(!SysColorPaletteRole(RGBColor(1, 2, 3), role));
    }

    // ------------------------------------------------------------ edit

    void editTypingEditsAndPostReachesDatabase()
    {
        // Follows one edit all the way: typing puts the dataset into dsEdit, Post returns it to
        // dsBrowse, and stored() shows that the text reached the table.
        auto ds = people();
        TDataSource src(ds.get());
        TDBEdit edit;
        edit.setDataSource(&src);
        edit.setDataField(QStringLiteral("JMENO"));
        edit.show();
        QCOMPARE(edit.text(), QStringLiteral("Adam"));
        QVERIFY(!edit.isReadOnly());
        edit.setFocus();
        // With the whole text selected the typed keys replace Adam; otherwise they would be added
        // to the old name.
        edit.selectAll();
        QTest::keyClicks(&edit, QStringLiteral("Alois"));
        QCOMPARE(ds->State(), dsEdit);
        QCOMPARE(edit.text(), QStringLiteral("Alois"));
        ds->Post();
        QCOMPARE(ds->State(), dsBrowse);
        QCOMPARE(
            db->stored(QStringLiteral("SELECT JMENO FROM OSOBY WHERE ID = 1")).toString(), QStringLiteral("Alois"));
        // The control follows the dataset to the next record.
        ds->Next();
        QCOMPARE(edit.text(), QStringLiteral("Běla"));
    }

    void editReadOnly_data()
    {
        // The number says where the read-only state comes from. editReadOnly() tests for the same
        // four numbers, so a new row here needs its own branch there.
        QTest::addColumn<int>("how");
        QTest::newRow("field read-only") << 0;
        QTest::newRow("dataset read-only") << 1;
        QTest::newRow("control read-only") << 2;
        QTest::newRow("calculated field") << 3;
    }
    void editReadOnly()
    {
        QFETCH(int, how);
        // people() cannot be used here, as it returns an open query. The lock type and the
        // calculated field are set before Open, the field's own flag after it, when the field can
        // be found by name.
        auto ds = std::make_unique<TADOQuery>();
        ds->setConnection(&db->connection());
        ds->SQL().setText(QStringLiteral("SELECT ID, JMENO FROM OSOBY ORDER BY ID"));
        if (how == 1)
            ds->LockType = ltReadOnly;
        if (how == 3)
            ds->AddField(QStringLiteral("SPOCTENO"), ftString, 20, fkCalculated);
        ds->Open();
        if (how == 0)
            ds->FieldByName(QStringLiteral("JMENO")).ReadOnly = true;
        TDataSource src(ds.get());
        TDBEdit edit;
        edit.setDataSource(&src);
        edit.setDataField(how == 3 ? QStringLiteral("SPOCTENO") : QStringLiteral("JMENO"));
        if (how == 2)
            edit.setReadOnly(true);
        edit.show();
        edit.setFocus();
        QVERIFY(edit.isReadOnly());
        // Typing must not even begin an edit: the dataset stays in dsBrowse and the stored name
        // stays Adam, whichever of the four ways made the control read-only.
        QTest::keyClicks(&edit, QStringLiteral("x"));
        QCOMPARE(ds->State(), dsBrowse);
        QCOMPARE(db->stored(QStringLiteral("SELECT JMENO FROM OSOBY WHERE ID = 1")).toString(), QStringLiteral("Adam"));
    }

    void editRefusedConversionKeepsRecord()
    {
        auto ds = people();
        TDataSource src(ds.get());
        TDBEdit edit;
        edit.setDataSource(&src);
        edit.setDataField(QStringLiteral("POCET"));
        edit.show();
        edit.setFocus();
        edit.selectAll();
        // POCET is an integer field, yet the control accepts 12x while it is being typed. The
        // conversion is tried only when the record is posted.
        QTest::keyClicks(&edit, QStringLiteral("12x"));
        QCOMPARE(ds->State(), dsEdit);
        // Post takes the typed text first, and the field refuses it.
        QVERIFY_THROWS_EXCEPTION(Exception, ds->Post());
        // A failed Post leaves the record in edit, so a user could still correct the text. Cancel
        // then brings the control back to 10, the value that never changed in the table.
        QCOMPARE(ds->State(), dsEdit);
        ds->Cancel();
        QCOMPARE(db->stored(QStringLiteral("SELECT POCET FROM OSOBY WHERE ID = 1")).toInt(), 10);
        QCOMPARE(edit.text(), QStringLiteral("10"));
    }

    void editMask_data()
    {
        // A mask has up to three parts divided by semicolons: the pattern, 1 or 0 for storing the
        // literals or not, and the character shown for a blank. A Qt mask has no place for the
        // middle part, so it comes back separately.
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("qtMask");
        QTest::addColumn<bool>("saveLiterals");
        // In the source mask 9 is an optional digit and 0 a required one; Qt uses them the other
        // way round, so 99 becomes 00 and 0000 becomes 9999. The slash comes out as a dot.
        QTest::newRow("date") << "!99/99/0000;1;_"
                              << "00.00.9999;_" << true;
        // L, a required letter, is A in Qt, and 000 becomes 999. The sign for upper case is the
        // same in both. The middle part 0 gives saveLiterals false.
        QTest::newRow("code without literals") << ">LL-000;0;_"
                                               << ">AA-999;_" << false;
        // The backslash keeps A a literal, which matters because a bare A is a required letter in
        // Qt. The blank character here is a space.
        QTest::newRow("literal letter") << "\\A99;1; "
                                        << "\\A00; " << true;
        // The pair of signs at the start switches case conversion off, which Qt writes as an
        // exclamation mark. The letters c and C become x and X, and as the mask names no blank
        // character, an underscore is used.
        QTest::newRow("case off and any character") << "<>cC:c"
                                                    << "!xX:x;_" << true;
        // H and B mean hexadecimal and binary digits to Qt but are plain text in the source mask,
        // so each needs a backslash.
        QTest::newRow("Qt's own letters are literals") << "HB0"
                                                       << "\\H\\B9;_" << true;
        QTest::newRow("empty") << ""
                               << "" << true;
    }
    void editMask()
    {
        QFETCH(QString, mask);
        QFETCH(QString, qtMask);
        QFETCH(bool, saveLiterals);
        // save starts as the opposite of the expected value, so the comparison passes only if the
        // function has really written it.
        bool save = !saveLiterals;
        QCOMPARE(EditMaskToInputMask(mask, &save), qtMask);
        QCOMPARE(save, saveLiterals);
    }

    void editMaskWithoutLiteralsStoresDigitsOnly()
    {
        auto ds = people();
        TDataSource src(ds.get());
        TDBEdit edit;
        edit.setDataSource(&src);
        edit.setDataField(QStringLiteral("JMENO"));
        // The middle part 0 keeps the literals out of the value: the hyphen belongs to the mask,
        // while fieldText() and the table hold 123456. JMENO is a text column, so a hyphen that
        // slipped through would be stored and found.
        edit.setEditMask(QStringLiteral("000-000;0;_"));
        edit.show();
        edit.setFocus();
        edit.setCursorPosition(0);
        edit.selectAll();
        QTest::keyClicks(&edit, QStringLiteral("123456"));
        QCOMPARE(ds->State(), dsEdit);
        QCOMPARE(edit.fieldText(), QStringLiteral("123456"));
        ds->Post();
        QCOMPARE(
            db->stored(QStringLiteral("SELECT JMENO FROM OSOBY WHERE ID = 1")).toString(), QStringLiteral("123456"));
    }

    // ------------------------------------------------------------ memo, text

    void memoAndLabel()
    {
        // Memo and label hang on one source, so a single move of the dataset must refresh them
        // both.
        auto ds = people();
        TDataSource src(ds.get());
        TDBMemo memo;
        memo.setDataSource(&src);
        memo.setDataField(QStringLiteral("POZNAMKA"));
        TDBText label;
        label.setDataSource(&src);
        label.setDataField(QStringLiteral("JMENO"));
        memo.show();
        QCOMPARE(memo.toPlainText(), QStringLiteral("první"));
        QCOMPARE(label.text(), QStringLiteral("Adam"));
        memo.setFocus();
        // Keys go in at the cursor, so it is moved to the end first; the typed part then follows
        // the old text.
        memo.moveCursor(QTextCursor::End);
        QTest::keyClicks(&memo, QStringLiteral(" radek"));
        QCOMPARE(ds->State(), dsEdit);
        ds->Post();
        QCOMPARE(db->stored(QStringLiteral("SELECT POZNAMKA FROM OSOBY WHERE ID = 1")).toString(),
            QStringLiteral("první radek"));
        ds->Next();
        // Běla has no note, so the memo must become empty and not keep the text of Adam's record.
        QCOMPARE(memo.toPlainText(), QString());
        QCOMPARE(label.text(), QStringLiteral("Běla"));
    }

    // ------------------------------------------------------------ check box

    void checkBoxReads_data()
    {
        // The ids pick people by their STAV: 1 has A, 2 has N, 3 has X and 4 has a lower-case a.
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("state");
        QTest::newRow("checked value") << 1 << int(Qt::Checked);
        QTest::newRow("unchecked value") << 2 << int(Qt::Unchecked);
        QTest::newRow("neither value") << 3 << int(Qt::PartiallyChecked);
        QTest::newRow("letter case ignored") << 4 << int(Qt::Checked);
    }
    void checkBoxReads()
    {
        QFETCH(int, id);
        QFETCH(int, state);
        auto ds = people();
        TDataSource src(ds.get());
        TDBCheckBox box;
        // Several checked values may be listed with semicolons between them; A and Y both count as
        // checked. A value found in neither list, such as X, gives the partly checked state.
        box.setValueChecked(QStringLiteral("A;Y"));
        box.setValueUnchecked(QStringLiteral("N"));
        box.setDataSource(&src);
        box.setDataField(QStringLiteral("STAV"));
        // The record is chosen after the control is bound, so for ids 2 to 4 the state has to
        // follow a move of the dataset and not just the first load.
        QVERIFY(ds->Locate(QStringLiteral("ID"), id));
        QCOMPARE(int(box.checkState()), state);
    }

    void checkBoxWritesConfiguredValues_data()
    {
        // The two rows differ in the type of the column, text and number. With A;Y as the checked
        // values a second click stores A: the first value of the list is the one written.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QString>("unchecked");
        QTest::addColumn<QString>("afterFirstClick");
        QTest::addColumn<QString>("afterSecondClick");
        // Adam: STAV "A", AKTIVNI 1.
        QTest::newRow("letters") << "STAV"
                                 << "A;Y"
                                 << "N"
                                 << "N"
                                 << "A";
        QTest::newRow("numbers") << "AKTIVNI"
                                 << "1"
                                 << "0"
                                 << "0"
                                 << "1";
    }
    void checkBoxWritesConfiguredValues()
    {
        QFETCH(QString, field);
        QFETCH(QString, checked);
        QFETCH(QString, unchecked);
        QFETCH(QString, afterFirstClick);
        QFETCH(QString, afterSecondClick);
        auto ds = people();
        TDataSource src(ds.get());
        TDBCheckBox box;
        box.setValueChecked(checked);
        box.setValueUnchecked(unchecked);
        box.setDataSource(&src);
        box.setDataField(field);
        box.show();
        QCOMPARE(box.checkState(), Qt::Checked);
        // The click itself begins the edit and sets the field, before any Post. For STAV it turns
        // A into N, and the database has N only after Post.
        QTest::mouseClick(&box, Qt::LeftButton);
        QCOMPARE(ds->State(), dsEdit);
        QCOMPARE(box.checkState(), Qt::Unchecked);
        QCOMPARE(ds->FieldByName(field).Text(), afterFirstClick);
        ds->Post();
        QCOMPARE(
            db->stored(QStringLiteral("SELECT %1 FROM OSOBY WHERE ID = 1").arg(field)).toString(), afterFirstClick);
        // Post has returned the dataset to browsing, so this click has to begin a new edit on its
        // own and restore the checked value.
        QTest::mouseClick(&box, Qt::LeftButton);
        ds->Post();
        QCOMPARE(
            db->stored(QStringLiteral("SELECT %1 FROM OSOBY WHERE ID = 1").arg(field)).toString(), afterSecondClick);
    }

    void checkBoxOnReadOnlyDataSetDoesNotToggle()
    {
        auto ds = std::make_unique<TADOQuery>();
        ds->setConnection(&db->connection());
        ds->SQL().setText(QStringLiteral("SELECT ID, STAV FROM OSOBY ORDER BY ID"));
        // Only the dataset is read-only here; nothing is set on the box itself. A click must leave
        // both the tick and the dataset state as they were, so the box has to ask the dataset
        // before it toggles.
        ds->LockType = ltReadOnly;
        ds->Open();
        TDataSource src(ds.get());
        TDBCheckBox box;
        box.setValueChecked(QStringLiteral("A"));
        box.setValueUnchecked(QStringLiteral("N"));
        box.setDataSource(&src);
        box.setDataField(QStringLiteral("STAV"));
        box.show();
        QTest::mouseClick(&box, Qt::LeftButton);
        QCOMPARE(box.checkState(), Qt::Checked);
        QCOMPARE(ds->State(), dsBrowse);
    }

    // ------------------------------------------------------------ combo boxes

    void comboBoxWritesChosenItem()
    {
        auto ds = people();
        TDataSource src(ds.get());
        TDBComboBox combo;
        combo.setStyle(TDBComboBox::csDropDownList);
        combo.setItems({ QStringLiteral("A"), QStringLiteral("N"), QStringLiteral("X") });
        combo.setDataSource(&src);
        combo.setDataField(QStringLiteral("STAV"));
        combo.show();
        QCOMPARE(combo.currentText(), QStringLiteral("A"));
        combo.setFocus();
        // The list stays closed: the key steps from A to the next item N, and the field takes the
        // new value at once, before Post.
        QTest::keyClick(&combo, Qt::Key_Down);
        QCOMPARE(ds->State(), dsEdit);
        QCOMPARE(ds->FieldByName(QStringLiteral("STAV")).AsString(), QStringLiteral("N"));
        ds->Post();
        QCOMPARE(db->stored(QStringLiteral("SELECT STAV FROM OSOBY WHERE ID = 1")).toString(), QStringLiteral("N"));
    }

    void lookupComboShowsListFieldAndStoresKey()
    {
        // Two datasets take part. The people hold the key in KATEGORIE_ID, and the categories turn
        // it into a text: the control finds the list record whose ID equals the key and shows its
        // description.
        auto ds = people();
        auto cats = db->query(QStringLiteral("SELECT ID, POPIS, KOD FROM KATEGORIE ORDER BY ID"));
        TDataSource src(ds.get());
        TDataSource listSrc(cats.get());
        TDBLookupComboBox combo;
        combo.setDataSource(&src);
        combo.setDataField(QStringLiteral("KATEGORIE_ID"));
        combo.setListSource(&listSrc);
        combo.setKeyField(QStringLiteral("ID"));
        // Of the fields listed, the first gives the text of the closed combo box: for key 2 it
        // shows Nápoje and not the code N.
        combo.setListField(QStringLiteral("POPIS;KOD"));
        combo.show();
        // Adam has category 2.
        QCOMPARE(combo.currentText(), QStringLiteral("Nápoje"));
        QCOMPARE(combo.KeyValue().toInt(), 2);
        QCOMPARE(combo.ListCount(), 3);
        ds->Next(); // Běla: 1
        QCOMPARE(combo.currentText(), QStringLiteral("Strava"));
        // Showing another record changes the combo's text but must not count as a choice by the
        // user, so the dataset is still browsing.
        QCOMPARE(ds->State(), dsBrowse);

        // The list is first opened and closed without a choice, which must give one signal each.
        // The click count is read only after the later key press, so its value of 1 also shows
        // that opening and closing alone sent no click.
        QSignalSpy dropped(&combo, &TDBLookupControl::DropDown);
        QSignalSpy closed(&combo, &TDBLookupControl::CloseUpSignal);
        QSignalSpy clicked(&combo, &TDBLookupControl::Click);
        combo.showPopup();
        QVERIFY(combo.ListVisible());
        combo.hidePopup();
        QCOMPARE(dropped.count(), 1);
        QCOMPARE(closed.count(), 1);

        combo.setFocus();
        QTest::keyClick(&combo, Qt::Key_Down); // the next record of the list: Nápoje
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(ds->State(), dsEdit);
        QCOMPARE(ds->FieldByName(QStringLiteral("KATEGORIE_ID")).AsInteger(), 2);
        QCOMPARE(combo.currentText(), QStringLiteral("Nápoje"));
        ds->Post();
        QCOMPARE(db->stored(QStringLiteral("SELECT KATEGORIE_ID FROM OSOBY WHERE ID = 2")).toInt(), 2);
        // The list dataset stands on the chosen record.
        QCOMPARE(cats->FieldByName(QStringLiteral("POPIS")).AsString(), QStringLiteral("Nápoje"));
    }

    void lookupComboOverLookupFieldWritesKeyField()
    {
        auto cats = db->query(QStringLiteral("SELECT ID, POPIS, KOD FROM KATEGORIE ORDER BY ID"));
        auto ds = std::make_unique<TADOQuery>();
        ds->setConnection(&db->connection());
        ds->SQL().setText(QStringLiteral("SELECT ID, JMENO, KATEGORIE_ID FROM OSOBY ORDER BY ID"));
        // KATEGORIE is no column of the query. The dataset takes KATEGORIE_ID, finds it among the
        // IDs of the categories and gives the matching POPIS.
        TField& look = ds->AddField(QStringLiteral("KATEGORIE"), ftString, 30, fkLookup);
        look.KeyFields = QStringLiteral("KATEGORIE_ID");
        look.LookupDataSet = cats.get();
        look.LookupKeyFields = QStringLiteral("ID");
        look.LookupResultField = QStringLiteral("POPIS");
        ds->Open();
        TDataSource src(ds.get());
        TDBLookupComboBox combo;
        combo.setDataSource(&src);
        // The combo gets neither a list source nor a key field, so it has to take both from the
        // definition of the look-up field.
        combo.setDataField(QStringLiteral("KATEGORIE"));
        combo.show();
        QCOMPARE(combo.currentText(), QStringLiteral("Nápoje"));
        // SelectRow counts from zero, so 2 is the third category, ID 3. The choice is written to
        // KATEGORIE_ID, and the look-up field then gives Ostatní from the new key.
        combo.SelectRow(2);
        QCOMPARE(ds->FieldByName(QStringLiteral("KATEGORIE_ID")).AsInteger(), 3);
        QCOMPARE(ds->FieldByName(QStringLiteral("KATEGORIE")).AsString(), QStringLiteral("Ostatní"));
        ds->Post();
        QCOMPARE(db->stored(QStringLiteral("SELECT KATEGORIE_ID FROM OSOBY WHERE ID = 1")).toInt(), 3);
    }

    void lookupComboWithoutDataSourceMovesItsList()
    {
        // A jump list: the list is the form's own dataset, and choosing moves it.
        auto ds = people();
        TDataSource listSrc(ds.get());
        TDBLookupComboBox combo;
        combo.setListSource(&listSrc);
        combo.setKeyField(QStringLiteral("ID"));
        combo.setListField(QStringLiteral("JMENO;STAV"));
        combo.setDropDownRows(10);
        // No data field is bound, so the key is set on the control directly; 1 finds Adam in the
        // list.
        combo.setKeyValue(1);
        QCOMPARE(combo.currentText(), QStringLiteral("Adam"));
        QSignalSpy clicked(&combo, &TDBLookupControl::Click);
        // Row 3, counted from zero, is Dana with ID 4. The choice moves the list's dataset to
        // record 4 and leaves it browsing, since there is no field to write to.
        combo.SelectRow(3);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(combo.KeyValue().toInt(), 4);
        QCOMPARE(ds->RecNo(), 4);
        QCOMPARE(ds->State(), dsBrowse);
        QCOMPARE(combo.currentText(), QStringLiteral("Dana"));
        QCOMPARE(combo.maxVisibleItems(), 10);
    }

    // ------------------------------------------------------------ radio group, image

    void radioGroupWritesValueOfItem()
    {
        auto ds = people();
        TDataSource src(ds.get());
        TDBRadioGroup group;
        // Items and values are paired by position: Aktivní stands for A and Neaktivní for N, while
        // the third item has no partner in the shorter list.
        group.setItems({ QStringLiteral("Aktivní"), QStringLiteral("Neaktivní"), QStringLiteral("J") });
        group.setValues({ QStringLiteral("A"), QStringLiteral("N") });
        group.setDataSource(&src);
        group.setDataField(QStringLiteral("STAV"));
        group.show();
        QCOMPARE(group.ItemIndex(), 0);
        auto buttons = group.findChildren<QAbstractButton*>();
        QCOMPARE(buttons.size(), 3);
        // On the indicator: a short caption leaves the button's middle empty.
        QTest::mouseClick(buttons[2], Qt::LeftButton, {}, QPoint(6, buttons[2]->height() / 2));
        QCOMPARE(ds->State(), dsEdit);
        // An item without a value writes its caption (the field is one letter
        // wide, and a longer text is refused).
        QCOMPARE(ds->FieldByName(QStringLiteral("STAV")).AsString(), QStringLiteral("J"));
        // Cancel drops the J before the move, so Next has nothing pending to save.
        ds->Cancel();
        ds->Next(); // N
        QCOMPARE(group.ItemIndex(), 1);
        ds->Next(); // X: no item
        // The index -1 leaves no item chosen; the group must not go on showing the choice of the
        // record before.
        QCOMPARE(group.ItemIndex(), -1);
    }

    void imageShowsBlob()
    {
        db->connection().Execute(QStringLiteral("CREATE TABLE OBRAZKY (ID INTEGER PRIMARY KEY, FOTO BLOB)"));
        // The sides differ, so swapped dimensions would be noticed. PNG loses nothing, which
        // allows the pixel colour to be compared exactly.
        QImage picture(4, 3, QImage::Format_RGB32);
        picture.fill(QColor(200, 10, 10));
        QByteArray bytes;
        {
            // The block ends the buffer's life before bytes is used, so the array is complete by
            // then.
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
        }
        db->connection().Execute(QStringLiteral("INSERT INTO OBRAZKY (ID, FOTO) VALUES (1, ?)"), { bytes });
        db->connection().Execute(QStringLiteral("INSERT INTO OBRAZKY (ID, FOTO) VALUES (2, NULL)"));
        auto ds = db->query(QStringLiteral("SELECT ID, FOTO FROM OBRAZKY ORDER BY ID"));
        TDataSource src(ds.get());
        TDBImage image;
        image.setDataSource(&src);
        image.setDataField(QStringLiteral("FOTO"));
        QCOMPARE(image.Picture().size(), QSize(4, 3));
        QCOMPARE(image.Picture().pixelColor(1, 1), QColor(200, 10, 10));
        ds->Next();
        // The second record holds NULL, so the picture of the first must disappear.
        QVERIFY(image.Picture().isNull());
        // Loading a picture starts an edit just as typing does. The stored bytes are compared with
        // the very bytes given, so saving the image encoded anew could fail here.
        QVERIFY(image.LoadPicture(bytes));
        QCOMPARE(ds->State(), dsEdit);
        ds->Post();
        QCOMPARE(db->stored(QStringLiteral("SELECT FOTO FROM OBRAZKY WHERE ID = 2")).toByteArray(), bytes);
        // reset() drops only its own two tables, so this one has to go here, or a second run of
        // the test in the same database could not create it.
        db->connection().Execute(QStringLiteral("DROP TABLE OBRAZKY"));
    }

    void classNamesForTranslation_data()
    {
        // Each row pairs a class name with a property that its class must have.
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("property");
        QTest::newRow("edit") << "TDBEdit"
                              << "DataField";
        QTest::newRow("memo") << "TDBMemo"
                              << "DataField";
        QTest::newRow("check box") << "TDBCheckBox"
                                   << "ValueChecked";
        QTest::newRow("check box unchecked") << "TDBCheckBox"
                                             << "ValueUnchecked";
        QTest::newRow("combo box") << "TDBComboBox"
                                   << "DataField";
        QTest::newRow("look-up key") << "TDBLookupControl"
                                     << "KeyField";
        QTest::newRow("look-up list") << "TDBLookupControl"
                                      << "ListField";
        QTest::newRow("look-up combo") << "TDBLookupComboBox"
                                       << "DataField";
        QTest::newRow("label") << "TDBText"
                               << "DataField";
        QTest::newRow("image") << "TDBImage"
                               << "DataField";
        QTest::newRow("radio group") << "TDBRadioGroup"
                                     << "DataField";
        QTest::newRow("grid column") << "TColumn"
                                     << "FieldName";
    }
    void classNamesForTranslation()
    {
        QFETCH(QString, className);
        QFETCH(QString, property);
        TDBEdit edit;
        TDBMemo memo;
        TDBCheckBox check;
        TDBComboBox combo;
        TDBLookupComboBox lookup;
        TDBText text;
        TDBImage image;
        TDBRadioGroup radio;
        TDBGrid grid;
        TColumn* column = grid.Columns().Add();
        // The set holds one object of each kind. Every name from the data is tried against all of
        // them, and exactly one may match, directly or through a base class.
        const QList<QObject*> objects { &edit, &memo, &check, &combo, &lookup, &text, &image, &radio, column };
        int found = 0;
        for (QObject* o : objects)
            if (ObjectInheritsName(o, className)) {
                ++found;
                // The property is sought by name in the meta-object, so renaming or removing it in
                // a control breaks this test even though all the code still compiles.
                QVERIFY(o->metaObject()->indexOfProperty(property.toLatin1().constData()) >= 0);
            }
        // The look-up combo box is also a look-up control.
        QCOMPARE(found, 1);
    }

    void controlOutlivesDataSource()
    {
        auto ds = people();
        TDBEdit edit;
        {
            // The source lives only in this block and dies before the control that uses it. The
            // control must then forget it: DataSource() is null, and the later move of the dataset
            // no longer changes the text.
            TDataSource src(ds.get());
            edit.setDataSource(&src);
            edit.setDataField(QStringLiteral("JMENO"));
            QCOMPARE(edit.text(), QStringLiteral("Adam"));
        }
        QCOMPARE(edit.DataSource(), nullptr);
        ds->Next();
        QCOMPARE(edit.text(), QStringLiteral("Adam"));
    }

    void savedDataSetHandlersOutliveControl()
    {
        // A form keeps the dataset's handlers and puts them back when it closes,
        // after its controls are gone.
        auto ds = people();
        TDataSource src(ds.get());
        TCustomADODataSet::DataSetEvent saved;
        {
            TDBEdit edit;
            edit.setDataSource(&src);
            edit.setDataField(QStringLiteral("JMENO"));
            // The handler is copied while the edit is bound to the dataset and put back once the
            // edit is destroyed. Post then runs it, so nothing that a control adds to the handler
            // may rely on the control still being alive.
            saved = ds->BeforePost;
        }
        ds->BeforePost = saved;
        ds->Edit();
        ds->FieldByName(QStringLiteral("JMENO")).setAsString(QStringLiteral("Alena"));
        ds->Post();
        QCOMPARE(
            db->stored(QStringLiteral("SELECT JMENO FROM OSOBY WHERE ID = 1")).toString(), QStringLiteral("Alena"));
    }

    // ------------------------------------------------------------ grid

    void gridHonoursHiddenAndReadOnlyColumns()
    {
        ShownGrid g(people());
        auto& ds = g.ds;
        TDBGrid& grid = g.grid;
        TDBGridModel& m = grid.gridModel();
        QCOMPARE(grid.Columns().Count(), 7);
        QCOMPARE(m.columnCount(), 7);
        QCOMPARE(m.rowCount(), 6);
        QCOMPARE(m.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("JMENO"));

        // Column names are found whatever their letter case. A hidden column leaves the model
        // altogether, which therefore has 6 columns instead of 7.
        grid.Columns().FindColumn(QStringLiteral("poznamka"))->setVisible(false);
        grid.Columns().FindColumn(QStringLiteral("JMENO"))->setReadOnly(true);
        QCOMPARE(m.columnCount(), 6);
        for (int i = 0; i < m.columnCount(); ++i)
            QVERIFY(m.column(i)->FieldName() != QStringLiteral("POZNAMKA"));
        // Hiding a column shifts the sections after it, so the section numbers are asked for only
        // now. A number taken before the change could point at a different column.
        const int name = m.sectionOf(grid.Columns().FindColumn(QStringLiteral("JMENO")));
        const int count = m.sectionOf(grid.Columns().FindColumn(QStringLiteral("POCET")));
        QVERIFY(!(m.flags(m.index(0, name)) & Qt::ItemIsEditable));
        QVERIFY(m.flags(m.index(0, count)) & Qt::ItemIsEditable);
        // The read-only column is tried in three ways: by writing to the model, by making the cell
        // current and by typing. None of them may open an editor or put the dataset into edit.
        QVERIFY(!m.setData(m.index(0, name), QStringLiteral("Zdeněk"), Qt::EditRole));
        QCOMPARE(ds->State(), dsBrowse);
        grid.setCurrentIndex(m.index(0, name));
        QVERIFY(!grid.isPersistentEditorOpen(m.index(0, name)));
        QTest::keyClicks(grid.viewport(), QStringLiteral("Z"));
        QCOMPARE(ds->State(), dsBrowse);

        // A read-only field or grid: nothing editable.
        ds->FieldByName(QStringLiteral("POCET")).ReadOnly = true;
        // The same index gives a new answer as soon as the field's flag changes, without any
        // refresh of the grid, and the answer turns back when the flag is cleared.
        QVERIFY(!(m.flags(m.index(0, count)) & Qt::ItemIsEditable));
        ds->FieldByName(QStringLiteral("POCET")).ReadOnly = false;
        grid.setReadOnly(true);
        QVERIFY(!(m.flags(m.index(0, count)) & Qt::ItemIsEditable));
    }

    void gridCheckBoxColumn()
    {
        ShownGrid g(people());
        auto& ds = g.ds;
        TDBGrid& grid = g.grid;
        QVERIFY(g.exposed);
        TDBGridModel& m = grid.gridModel();
        TColumn* active = grid.Columns().FindColumn(QStringLiteral("AKTIVNI"));
        // The two texts are the values for ticked and unticked. The column is then drawn as a box
        // and no longer as text.
        active->setCheckBox(QStringLiteral("1"), QStringLiteral("0"));
        const int col = m.sectionOf(active);
        // Ticked where the text is the checked value; no text shown, no text editor.
        QCOMPARE(m.data(m.index(0, col), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(m.data(m.index(1, col), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(m.data(m.index(0, col), Qt::DisplayRole).toString(), QString());
        QVERIFY(m.flags(m.index(1, col)) & Qt::ItemIsUserCheckable);
        QVERIFY(!(m.flags(m.index(1, col)) & Qt::ItemIsEditable));
        // Even the valid text 1 is refused through the edit role, as this column is changed by
        // toggling its box.
        QVERIFY(!m.setData(m.index(1, col), QStringLiteral("1"), Qt::EditRole));
        QCOMPARE(ds->State(), dsBrowse);

        // A click in the cell ticks it: the record is edited with the checked value.
        grid.setFocus();
        // Row 1 is Běla, whose AKTIVNI is 0, so a working toggle must give 1. Making the cell
        // current first also moves the dataset to record 2.
        grid.setCurrentIndex(m.index(1, col));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(m.index(1, col)).center());
        QCOMPARE(ds->State(), dsEdit);
        QCOMPARE(ds->RecNo(), 2);
        QCOMPARE(ds->FieldByName(QStringLiteral("AKTIVNI")).AsInteger(), 1);
        QCOMPARE(m.data(m.index(1, col), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        ds->Post();
        QCOMPARE(db->stored(QStringLiteral("SELECT AKTIVNI FROM OSOBY WHERE ID = 2")).toInt(), 1);
        // The space bar clears it again.
        QTest::keyClick(grid.viewport(), Qt::Key_Space);
        // This second change is only in the edited record; Cancel drops it, and the table keeps
        // the 1 posted before.
        QCOMPARE(ds->FieldByName(QStringLiteral("AKTIVNI")).AsInteger(), 0);
        ds->Cancel();

        // A read-only column (or field) cannot be toggled.
        active->setReadOnly(true);
        QVERIFY(!(m.flags(m.index(0, col)) & Qt::ItemIsUserCheckable));
        // With a read-only column the flag, the model and the mouse must all agree: the cell is
        // not checkable, a write is refused, and a click neither starts an edit nor alters the
        // stored 1.
        QVERIFY(!m.setData(m.index(0, col), int(Qt::Unchecked), Qt::CheckStateRole));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(m.index(0, col)).center());
        QCOMPARE(ds->State(), dsBrowse);
        QCOMPARE(db->stored(QStringLiteral("SELECT AKTIVNI FROM OSOBY WHERE ID = 1")).toInt(), 1);
        active->setReadOnly(false);
        ds->FieldByName(QStringLiteral("AKTIVNI")).ReadOnly = true;
        QVERIFY(!(m.flags(m.index(0, col)) & Qt::ItemIsUserCheckable));
        ds->FieldByName(QStringLiteral("AKTIVNI")).ReadOnly = false;

        // Values other than the two show unticked; the copy of a column keeps the box.
        TDBGridColumns copy(&grid, nullptr);
        // Assign takes over the box together with its checked value for AKTIVNI, and gives none to
        // JMENO, which had none.
        copy.Assign(grid.Columns());
        QVERIFY(copy.FindColumn(QStringLiteral("AKTIVNI"))->CheckBox());
        QCOMPARE(copy.FindColumn(QStringLiteral("AKTIVNI"))->CheckedValue(), QStringLiteral("1"));
        QVERIFY(!copy.FindColumn(QStringLiteral("JMENO"))->CheckBox());
        // Without the box the column behaves as text again: no check state, the value 1 shown and
        // the cell editable.
        active->clearCheckBox();
        QCOMPARE(m.data(m.index(0, col), Qt::CheckStateRole), QVariant());
        QCOMPARE(m.data(m.index(0, col), Qt::DisplayRole).toString(), QStringLiteral("1"));
        QVERIFY(m.flags(m.index(0, col)) & Qt::ItemIsEditable);
    }

    void gridPostsInPlaceEdit()
    {
        ShownGrid g(people());
        auto& ds = g.ds;
        TDBGrid& grid = g.grid;
        QVERIFY(g.exposed);
        TDBGridModel& m = grid.gridModel();
        const int name = m.sectionOf(grid.Columns().FindColumn(QStringLiteral("JMENO")));
        grid.setFocus();
        grid.setCurrentIndex(m.index(1, name));
        QCOMPARE(ds->RecNo(), 2);
        // The in-place editor is a child widget of the viewport, and that is where the next line
        // looks for it.
        grid.edit(m.index(1, name));
        auto* editor = grid.viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("Běla"));
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("Bohdana"));
        QTest::keyClick(editor, Qt::Key_Return);
        // Qt's delegate commits the text through a queued call after Return, so the state changes
        // only once events have run. A plain comparison could look too early.
        QTRY_COMPARE(ds->State(), dsEdit);
        QCOMPARE(m.data(m.index(1, name), Qt::DisplayRole).toString(), QStringLiteral("Bohdana"));
        // Still unposted: the database has the old text.
        QCOMPARE(db->stored(QStringLiteral("SELECT JMENO FROM OSOBY WHERE ID = 2")).toString(), QStringLiteral("Běla"));
        // Leaving the row posts it.
        QTest::keyClick(grid.viewport(), Qt::Key_Down);
        // Return only moved the text into the dataset; the key that leaves the row is what causes
        // the Post, and the dataset then stands on record 3.
        QCOMPARE(ds->State(), dsBrowse);
        QCOMPARE(ds->RecNo(), 3);
        QCOMPARE(
            db->stored(QStringLiteral("SELECT JMENO FROM OSOBY WHERE ID = 2")).toString(), QStringLiteral("Bohdana"));
        QCOMPARE(m.data(m.index(1, name), Qt::DisplayRole).toString(), QStringLiteral("Bohdana"));
    }

    void gridRefusedCellTextShowsErrorAndKeepsValue()
    {
        auto ds = people();
        TDataSource src(ds.get());
        TDBGrid grid;
        grid.setDataSource(&src);
        TDBGridModel& m = grid.gridModel();
        const int count = m.sectionOf(grid.Columns().FindColumn(QStringLiteral("POCET")));
        // The word cannot become an integer. The model answers false and reports the refusal as
        // one error message through the dialog service, so no exception leaves setData, which Qt's
        // views call from event handlers.
        QVERIFY(!m.setData(m.index(0, count), QStringLiteral("dvanáct"), Qt::EditRole));
        QCOMPARE(dialogs->messages.size(), 1);
        QCOMPARE(dialogs->messages[0].type, TMsgDlgType::mtError);
        // Cancel ends whatever edit the refused text may have begun, and the field must still give
        // 10.
        ds->Cancel();
        QCOMPARE(ds->FieldByName(QStringLiteral("POCET")).AsInteger(), 10);
    }

    void gridFollowsDataSet()
    {
        ShownGrid g(people());
        auto& ds = g.ds;
        TDBGrid& grid = g.grid;
        TDBGridModel& m = grid.gridModel();
        ds->Last();
        QCOMPARE(grid.currentIndex().row(), 5);
        // An inserted record gets a row of its own before the current one.
        ds->Insert();
        QCOMPARE(m.rowCount(), 7);
        // The new record takes row 5 and pushes Fanda to row 6. It counts as a row of the model
        // although the database does not hold it yet.
        QCOMPARE(grid.currentIndex().row(), 5);
        QVERIFY(m.isInsertRow(5));
        const int name = m.sectionOf(grid.Columns().FindColumn(QStringLiteral("JMENO")));
        QCOMPARE(m.data(m.index(6, name), Qt::DisplayRole).toString(), QStringLiteral("Fanda"));
        // Keys 1 to 6 are in use, so 7 lets the Post succeed. The grid shows the name from the
        // edited record before it is posted.
        ds->FieldByName(QStringLiteral("ID")).setAsInteger(7);
        ds->FieldByName(QStringLiteral("JMENO")).setAsString(QStringLiteral("Gita"));
        QCOMPARE(m.data(m.index(5, name), Qt::DisplayRole).toString(), QStringLiteral("Gita"));
        ds->Post();
        // The count stays 7: the inserted row has become an ordinary record and is not counted
        // twice.
        QCOMPARE(m.rowCount(), 7);
        ds->Close();
        // Closing the dataset empties the model. After opening again the rows are back, the posted
        // one among them, and the columns are still 7, so they were not added a second time.
        QCOMPARE(m.rowCount(), 0);
        ds->Open();
        QCOMPARE(m.rowCount(), 7);
        QCOMPARE(grid.Columns().Count(), 7);
    }

    void gridMultiSelectByBookmark()
    {
        ShownGrid g(people(), dgMultiSelect);
        auto& ds = g.ds;
        TDBGrid& grid = g.grid;
        QVERIFY(g.exposed);
        TDBGridModel& m = grid.gridModel();
        // Clicks the middle of the cell in column 1 of the given row, with rows counted from zero
        // as in the model.
        auto click = [&](int row, Qt::KeyboardModifiers mods) {
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, mods, grid.visualRect(m.index(row, 1)).center());
        };
        click(1, Qt::ControlModifier);
        click(3, Qt::ControlModifier);
        QCOMPARE(grid.SelectedRows().Count(), 2);
        QVERIFY(grid.SelectedRows().CurrentRowSelected());
        QStringList names;
        // The selection holds bookmarks and not row numbers, so each one is visited to read the
        // name. Rows 1 and 3 give Běla and Dana.
        for (int i = 0; i < grid.SelectedRows().Count(); ++i) {
            ds->GotoBookmark(grid.SelectedRows()[i]);
            names << ds->FieldByName(QStringLiteral("JMENO")).AsString();
        }
        QCOMPARE(names, QStringList({ QStringLiteral("Běla"), QStringLiteral("Dana") }));
        // The model reports the selection for each cell's row under a role of its own; row 2 lies
        // between the two selected rows and must not be marked.
        QVERIFY(m.data(m.index(1, 1), TDBGridModel::RowSelectedRole).toBool());
        QVERIFY(!m.data(m.index(2, 1), TDBGridModel::RowSelectedRole).toBool());
        click(3, Qt::ControlModifier); // off again
        // The second Ctrl click took row 3 out and left row 1. The Shift click then adds rows 3, 4
        // and 5, which makes four.
        QCOMPARE(grid.SelectedRows().Count(), 1);
        click(5, Qt::ShiftModifier); // from row 3 to 5
        QCOMPARE(grid.SelectedRows().Count(), 4);
        click(0, Qt::NoModifier);
        // A click without a modifier clears the whole selection, and the clicked row itself is not
        // added.
        QCOMPARE(grid.SelectedRows().Count(), 0);
    }

    void gridTitleClickAndDoubleClick()
    {
        ShownGrid g(people(), dgTitleClick);
        auto& ds = g.ds;
        TDBGrid& grid = g.grid;
        QVERIFY(g.exposed);
        QSignalSpy titles(&grid, &TDBGrid::TitleClick);
        QSignalSpy doubles(&grid, &TDBGrid::DblClick);
        QHeaderView* header = grid.horizontalHeader();
        // The middle of section 2 keeps the click clear of the section's borders, where pressing
        // would resize the column.
        const int x = header->sectionViewportPosition(2) + header->sectionSize(2) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        QCOMPARE(titles.count(), 1);
        // The signal carries the column itself. Section 2 is the third column of the query, after
        // ID and JMENO.
        QCOMPARE(titles[0][0].value<TColumn*>()->FieldName(), QStringLiteral("AKTIVNI"));
        const QPoint cell = grid.visualRect(grid.gridModel().index(2, 1)).center();
        // Row 2 is record 3. The double click moves the dataset there and sends its signal, but
        // must not start an edit.
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cell);
        QCOMPARE(doubles.count(), 1);
        QCOMPARE(ds->RecNo(), 3);
        QCOMPARE(ds->State(), dsBrowse);
    }

    void gridPaintsWithItsFonts()
    {
        auto ds = people();
        TDataSource src(ds.get());
        TDBGrid grid;
        grid.setDataSource(&src);
        // Title and cells differ in size and in colour, so the pixels of one can be told from
        // those of the other in the same image.
        TGridFont title;
        title.Name = QStringLiteral("DejaVu Sans");
        title.Size = 22;
        title.Bold = true;
        title.Color = RGBColor(255, 0, 0);
        grid.setTitleFont(title);
        TGridFont cells;
        cells.Name = QStringLiteral("DejaVu Sans");
        cells.Size = 7;
        cells.Color = RGBColor(0, 0, 255);
        grid.setFont(cells);
        grid.resize(700, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const QImage image = grid.grab().toImage();
        const QRect header(grid.horizontalHeader()->geometry());
        const QRect data(grid.viewport()->geometry());
        const QColor red(255, 0, 0), blue(0, 0, 255);
        QVERIFY(hasColor(image, header, red));
        // Each colour must be missing where the other font is used, which shows that neither font
        // leaks into the other area.
        QVERIFY(!hasColor(image, data, red));
        QVERIFY(hasColor(image, data, blue));
        QVERIFY(!hasColor(image, header, blue));
        // A 22-point title is far taller than 7-point cell text.
        const QVector<int> titleRows = rowsWithColor(image, header, red);
        const int titleHeight = titleRows.last() - titleRows.first() + 1;
        // visualRect counts from the corner of the viewport, whereas the image begins at the
        // corner of the grid, so the rectangle has to be moved by the viewport's position.
        const QRect firstRow = grid.visualRect(grid.gridModel().index(0, 1)).translated(data.topLeft());
        const QVector<int> cellRows = rowsWithColor(image, firstRow, blue);
        QVERIFY(!cellRows.isEmpty());
        const int cellHeight = cellRows.last() - cellRows.first() + 1;
        // The sizes 22 and 7 stand at about three to one. The test asks only for double, as the
        // two texts consist of different letters.
        QVERIFY2(titleHeight >= 2 * cellHeight, qPrintable(QStringLiteral("%1 %2").arg(titleHeight).arg(cellHeight)));
        QVERIFY(header.height() >= QFontMetrics(title.toQFont()).height());
        // The style shows in the glyphs: a bold title has more ink than a regular one.
        title.Bold = false;
        grid.setTitleFont(title);
        const QImage regular = grid.grab().toImage();
        // Counts the pixels near red in the header rectangle; near() adds 1 or 0 for each. Both
        // images are measured over the same rectangle, so the counts can be compared.
        auto ink = [&](const QImage& img) {
            int n = 0;
            for (int y = header.top(); y <= header.bottom(); ++y)
                for (int x = header.left(); x <= header.right(); ++x)
                    n += near(img.pixelColor(x, y), red);
            return n;
        };
        QVERIFY(ink(image) > ink(regular));
    }

    void gridRenderedRowsEqualModelRows()
    {
        auto ds = people();
        TDataSource src(ds.get());
        TDBGrid grid;
        grid.setDataSource(&src);
        const QColor odd(255, 255, 0), even(0, 255, 255);
        QVector<int> asked;
        // The hook is called while the grid paints and sets the background through its reference
        // parameter. A failed QCOMPARE inside it leaves only the lambda, but the test is still
        // marked as failed.
        grid.setRowColorHook([&](const TDBGridCellColorRequest& r, TColor& background, TColor&) {
            // The dataset stands on the painted record.
            QCOMPARE(r.grid->DataSet()->RecNo(), r.recNo);
            asked << ds->FieldByName(QStringLiteral("ID")).AsInteger();
            background = r.odd ? QColorToWinColor(odd) : QColorToWinColor(even);
        });
        grid.resize(700, 400);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.setCurrentIndex(QModelIndex());
        grid.clearFocus();
        // The dataset is put on record 6 before the painting. The hook sees it on other records
        // meanwhile, so the final check of RecNo shows that the grid has put it back.
        ds->Last();
        const QImage image = grid.grab().toImage();
        const QRect data = grid.viewport()->geometry();
        // Not blank: more than one colour in the data area.
        QSet<QRgb> colours;
        // Taking each third pixel both ways reads about a ninth of the area, which is enough to
        // collect the colours.
        for (int y = data.top(); y < data.bottom(); y += 3)
            for (int x = data.left(); x < data.right(); x += 3)
                colours.insert(image.pixel(x, y));
        QVERIFY(colours.size() > 3);
        // Bands of row colour down the right edge of the last column.
        TDBGridModel& m = grid.gridModel();
        const QRect last = grid.visualRect(m.index(0, m.columnCount() - 1));
        const int x = data.left() + last.right() - 3;
        int bands = 0;
        // Zero matches neither row colour, as both are opaque, so the first band is always
        // counted.
        QRgb previous = 0;
        for (int y = data.top(); y < data.bottom(); ++y) {
            const QRgb c = image.pixel(x, y);
            // A band is counted when a row colour differs from the last row colour met. Pixels of
            // other colours, such as grid lines, are passed over and do not split a band. Six
            // alternating rows give six bands; two neighbours of one colour would merge into one
            // and give fewer.
            if ((c == odd.rgb() || c == even.rgb()) && c != previous)
                ++bands;
            if (c == odd.rgb() || c == even.rgb())
                previous = c;
        }
        QCOMPARE(m.rowCount(), 6);
        QCOMPARE(bands, 6);
        QVERIFY(!asked.isEmpty());
        QCOMPARE(ds->RecNo(), 6);
        QCOMPARE(ds->State(), dsBrowse);
    }

    void gridScrollsManyRows()
    {
        db->connection().Execute(QStringLiteral("CREATE TABLE VELKA (ID INTEGER PRIMARY KEY, TEXT VARCHAR(20))"));
        // The recursive query makes the numbers 1 to 100000 within the database, so one statement
        // fills the table in place of 100000 separate inserts.
        db->connection().Execute(
            QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 100000) "
                           "INSERT INTO VELKA (ID, TEXT) SELECT I, 'Řádek ' || I FROM N"));
        auto ds = db->query(QStringLiteral("SELECT ID, TEXT FROM VELKA ORDER BY ID"));
        TDataSource src(ds.get());
        TDBGrid grid;
        grid.setDataSource(&src);
        grid.resize(400, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        TDBGridModel& m = grid.gridModel();
        QCOMPARE(m.rowCount(), 100000);
        grid.scrollToBottom();
        // Lets waiting events run, so the view has scrolled before it is asked what lies near its
        // lower edge.
        QTest::qWait(1);
        const QModelIndex bottom = grid.indexAt(QPoint(5, grid.viewport()->height() - 5));
        QVERIFY(bottom.isValid());
        QCOMPARE(m.data(m.index(99999, 1), Qt::DisplayRole).toString(), QStringLiteral("Řádek 100000"));
        // Model rows count from zero, so row 50000 shows record 50001. The middle row is read
        // after the last one, which also tries a jump backwards.
        QCOMPARE(m.data(m.index(50000, 1), Qt::DisplayRole).toString(), QStringLiteral("Řádek 50001"));
        // Reading rows far away through the model must not move the dataset from the first record.
        QCOMPARE(ds->RecNo(), 1);
        // No cell has a widget of its own; with this many rows such widgets would be very costly.
        QVERIFY(grid.viewport()->findChildren<QWidget*>().isEmpty());
        // The dataset is closed before its table is dropped, and reset() would not remove this
        // table.
        ds->Close();
        db->connection().Execute(QStringLiteral("DROP TABLE VELKA"));
    }

    void gridColumnsCopyKeepsSettings()
    {
        auto ds = people();
        TDataSource src(ds.get());
        TDBGrid grid;
        grid.setDataSource(&src);
        TColumn* c = grid.Columns().FindColumn(QStringLiteral("JMENO"));
        // Unset values follow the grid.
        grid.setColor(RGBColor(1, 2, 3));
        QCOMPARE(c->Color(), RGBColor(1, 2, 3));
        QVERIFY(!grid.ColumnColorDefined(c));
        // From here on the column has a colour of its own and no longer follows the grid. The
        // system colour is kept as it is: the copy below gives clWindow back and not its present
        // RGB value.
        c->setColor(clWindow);
        c->setTitleCaption(QStringLiteral("Jméno"));
        c->setWidth(123);
        QVERIFY(grid.ColumnColorDefined(c));
        TDBGridColumns copy(&grid, nullptr);
        copy.Assign(grid.Columns());
        QCOMPARE(copy.Count(), grid.Columns().Count());
        TColumn* d = copy.FindColumn(QStringLiteral("JMENO"));
        QCOMPARE(d->TitleCaption(), QStringLiteral("Jméno"));
        QCOMPARE(d->Width(), 123);
        QCOMPARE(d->Color(), clWindow);
        // No caption was set for ID, so the copy shows the field name there, as the original does.
        QCOMPARE(copy.FindColumn(QStringLiteral("ID"))->TitleCaption(), QStringLiteral("ID"));
        // Moving a column reorders what the grid shows.
        c->setIndex(0);
        // The model follows the new order at once, and the caption moves along with its column.
        QCOMPARE(grid.gridModel().column(0)->FieldName(), QStringLiteral("JMENO"));
        QCOMPARE(grid.gridModel().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Jméno"));
    }

    // ------------------------------------------------------------ dialog service

    void dialogServiceAnswersScriptedQuestion()
    {
        // An answer serves one question only. The first call uses it up and gives mrNo, although
        // the default is mrYes, so the script comes before the default.
        dialogs->answerMessage(mrNo);
        TMessageRequest q;
        q.caption = QStringLiteral("Otázka");
        q.text = QStringLiteral("Zrušit provedené změny?");
        q.type = TMsgDlgType::mtConfirmation;
        q.buttons = mbYes | mbNo;
        q.defaultResult = mrYes;
        QCOMPARE(DialogService().messageBox(q), mrNo);
        // Unscripted questions take the default button.
        QCOMPARE(DialogService().messageBox(q), mrYes);
        // Both questions are recorded, with a scripted answer or without one.
        QCOMPARE(dialogs->messages.size(), 2);
        QCOMPARE(dialogs->messages[0].text, QStringLiteral("Zrušit provedené změny?"));

        QDialog box;
        auto* edit = new QLineEdit(&box);
        edit->setObjectName(QStringLiteral("Edit"));
        // The scripted text is put into the dialog's line edit and the dialog ends with mrOk, with
        // nobody at the screen. The mrCancel passed in is not the result once an answer has been
        // scripted.
        dialogs->answerText(QStringLiteral("nový text"));
        QCOMPARE(DialogService().execDialog(&box, mrCancel, QStringLiteral("Zadejte text")), int(mrOk));
        QCOMPARE(edit->text(), QStringLiteral("nový text"));
        QCOMPARE(dialogs->dialogs, QStringList { QStringLiteral("Zadejte text") });
        // The path is handed back as it stands; the test creates no file under that name.
        dialogs->answerFile(QStringLiteral("/tmp/a.rowset"));
        TFileRequest f;
        f.caption = QStringLiteral("Otevřít");
        QCOMPARE(DialogService().chooseFile(f), QStringLiteral("/tmp/a.rowset"));
        // Each scripted answer must have been used: one left over would mean that an expected
        // question was never asked.
        QCOMPARE(dialogs->pendingAnswers(), 0);
    }
};

// The controls need a QApplication, which QTEST_MAIN creates before it runs the tests. The moc
// file is included below because the test class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestDbWidgets)
#include "tst_dbwidgets.moc"
