/*
 * Tests the list of identification media and the form of a single medium, including the reading of
 * codes and templates from a terminal. Each case builds its own Cards object, opens it, adds media
 * and assignments, and then works with the list or form through its actions. When a code is read,
 * a KeySender plays the person at the reader: it is started first, and the action then waits for
 * its key. Results are checked in the widgets, in the database and in the driver's call log.
 * Drivers, binding and class registry are shared by the whole process, so they are set up and
 * taken down around each case.
 */
#include "domain/persons/tests/personform/PersonFormFixture.h"

#include "terminals/TerminalDriverInterface.h"
#include "terminals/tests/driver_binding/KeySender.h"
#include "terminals/ui/B_Karta.h"
#include "terminals/ui/F_Karta.h"
#include "terminals/ui/SF_Karta_Osoby.h"
#include "terminals/ui/TerminalClasses.h"

#include <QAction>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace personformtest;

namespace {

// Asks the system for a free UDP port by binding to port 0 and reading back the number it got. The
// socket is closed again, since the driver has to bind that port itself.
quint16 freePort()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    // The braces set the whole structure to zero, and with it the port, which is what makes the
    // system choose one.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // Goes in as the size of the buffer and comes back as the size of the address.
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    // The socket structure holds the port in network byte order, while the callers need the plain
    // number.
    return ntohs(address.sin_port);
}

// The replacement leaves plain line feeds in the text, the form in which it is compared with the
// messages shown.
const QString kNoTerminal = QStringLiteral(
    "V nastavení aplikace není nastaven terminál ze kterého se bude číst kód ID média!\r\nTerminál je možno nastavit "
    "ve formuláři nastavení aplikace na záložce: Načítání ID média.")
                                .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

// The main data module of the person tests with the reading terminal T9 of
// the scripted driver, whose calls go to a log.
struct Cards : Program {
    // The driver folder and the binding belong to the process, not to this object, which is why
    // the destructor takes both back.
    Cards()
    {
        TTerminalDriverInterface::setDriverFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/drivers"));
        InstallTerminalDriverBinding();
    }
    ~Cards()
    {
        SetTerminalDriverBindingFactory(nullptr);
        TTerminalDriverInterface::setDriverFolder(QString());
    }
    bool open()
    {
        // The database and the data module have to be there first. The registration that follows
        // fills a global registry, which cleanup() empties after the case.
        if (!Program::open())
            return false;
        registerTerminalClasses(FrameClassRegistry());
        return true;
    }
    // The reading terminal; a key port for the codes it reads.
    void readingTerminal(quint16 keyPort = 0, quint16 readyPort = 0, int templateSize = 0)
    {
        // Both ports stay 0 when a case reads no code, as with the templates. TemplateSize is the
        // number of bytes the driver delivers as a template.
        QString params = QStringLiteral("CallLog=%1\r\nKeyPort=%2\r\nReadyPort=%3\r\nTemplateSize=%4")
                             .arg(dir.filePath(QStringLiteral("calls.log")))
                             .arg(keyPort)
                             .arg(readyPort)
                             .arg(templateSize);
        // A case may call this repeatedly with other ports, so the previous T9 is removed before
        // the new row goes in.
        db->Execute(QStringLiteral("delete from Terminal where Kod = 'T9'"));
        canteen->insert(QStringLiteral("Terminal"),
            { { "Kod", QStringLiteral("T9") }, { "Popis", QStringLiteral("Čtečka") },
                { "Driver", QStringLiteral("Scripted_R") }, { "KodUrceni", 1 }, { "Parametry", params },
                { "generovatMaxDnuDopredu", 5 } });
        // This setting tells the application which terminal to read from. The cases that expect
        // kNoTerminal trigger the action before it is made.
        module->settings->setkodTerminaluProNacitaniKoduIDMedia(QStringLiteral("T9"));
    }
    // Gives the names of the calls in the order they were made. Without a log file the list is
    // empty, so an empty list also means that the driver was not called.
    QStringList calls() const
    {
        QFile f(dir.filePath(QStringLiteral("calls.log")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList names;
        // Takes the word at the start of a line: beginCommunication(16|...) gives
        // beginCommunication.
        const QRegularExpression call(QStringLiteral("^(\\w+)"));
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            names << call.match(line).captured(1);
        return names;
    }
    std::unique_ptr<TCSB_Karta> list()
    {
        std::unique_ptr<TCSB_Karta> l(TAbstractBrowser::Create<TCSB_Karta>(nullptr, ccf.get(), QString(), nullptr));
        l->show();
        QCoreApplication::sendPostedEvents();
        return l;
    }
    // Walks through the list's own data set, so the current record is a different one afterwards.
    // The codes are sorted to make the comparison independent of the order in the grid.
    QStringList codes(TCSB_Karta& l)
    {
        QStringList out;
        TCustomADODataSet* ds = l.mainDataSet();
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName(QStringLiteral("Kod")).AsString();
        out.sort();
        return out;
    }
    // The caller owns the query and has to keep it for as long as a form works on it. The cases
    // declare it before the form, so the form is destroyed first.
    std::unique_ptr<TADOQuery> media(const QString& where = QStringLiteral("1 = 1"))
    {
        auto q = std::make_unique<TADOQuery>(QStringLiteral("Q_Karta"));
        q->setConnection(&c());
        q->SQL().setText(QStringLiteral("select * from Karta where ") + where + QStringLiteral(" order by Kod"));
        q->Open();
        return q;
    }
    // The form works on the record that is current in ds and takes no ownership here. The caller
    // may have put ds into insert mode beforehand.
    std::unique_ptr<TForm_Karta> form(TCustomADODataSet* ds)
    {
        std::unique_ptr<TForm_Karta> f(TAbstractBrowserForm::Create<TForm_Karta>(nullptr, ccf.get(), ds));
        f->show();
        QCoreApplication::sendPostedEvents();
        return f;
    }
    QTemporaryDir dir;
};

} // namespace

class TestCards : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after the case's locals are gone, so no list or form is left when the registry is
    // emptied. The next open() registers the classes again.
    void cleanup() { FrameClassRegistry().clear(); }

    // -------------------------------------------------------------- the list

    void filterByAssignment_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QStringList>("listed");
        // The choice is the number of the radio button. The lists hold for 10 March 2024, the day
        // the case sets.
        QTest::newRow("Všechny") << 0 << QStringList { "M1", "M2", "M3", "M4" };
        QTest::newRow("Přiřazené") << 1 << QStringList { "M1" };
        QTest::newRow("Nepřiřazené") << 2 << QStringList { "M2", "M3", "M4" };
    }
    void filterByAssignment()
    {
        QFETCH(int, choice);
        QFETCH(QStringList, listed);
        Cards p;
        if (!p.open())
            return;
        for (const char* kod : { "M1", "M2", "M3", "M4" })
            p.card(QString::fromLatin1(kod));
        // On 10 March M1 is held, with no end given. M2 ends on that very day and no longer counts
        // as held, M3 starts a day later, and M4 has no assignment.
        p.assignment(kPrepaid, QStringLiteral("M1"), QDate(2024, 3, 1));
        p.assignment(kBilled, QStringLiteral("M2"), QDate(2024, 3, 1), QDate(2024, 3, 10));
        p.assignment(kSecondNew, QStringLiteral("M3"), QDate(2024, 3, 11));
        {
            // The block destroys the first list before the second one is created. The second can
            // then show that the day and the choice outlast the list.
            std::unique_ptr<TCSB_Karta> l = p.list();
            QCOMPARE(l->windowTitle(), QStringLiteral("Identifikační médium"));
            QCOMPARE(l->HelpContext, 2720);
            QVERIFY(l->CheckBoxAktualniDen->isChecked());
            QVERIFY(!l->DateTimePickerDen->isEnabled());
            QCOMPARE(p.codes(*l).size(), 4);
            // The click turns the current day off, which enables the date field so that a fixed
            // day can be set.
            l->CheckBoxAktualniDen->click();
            QVERIFY(l->DateTimePickerDen->isEnabled());
            l->DateTimePickerDen->setDate(QDate(2024, 3, 10));
            l->RadioGroup->button(choice)->click();
            QCOMPARE(p.codes(*l), listed);
        }
        // A new list opens with the stored choice and day, and the filter is already applied to
        // its records.
        std::unique_ptr<TCSB_Karta> again = p.list();
        QVERIFY(!again->CheckBoxAktualniDen->isChecked());
        QCOMPARE(again->DateTimePickerDen->date(), QDate(2024, 3, 10));
        QVERIFY(again->RadioGroup->button(choice)->isChecked());
        QCOMPARE(p.codes(*again), listed);
        // Today (15 June) M1 and M3 are held.
        again->CheckBoxAktualniDen->click();
        QVERIFY(!again->DateTimePickerDen->isEnabled());
        // By 15 June the assignment of M3 has begun and that of M2 is long over, so M3 moves to
        // the assigned media, while M2 and M4 remain unassigned.
        const QStringList today = choice == 0 ? QStringList { "M1", "M2", "M3", "M4" }
            : choice == 1                     ? QStringList { "M1", "M3" }
                                              : QStringList { "M2", "M4" };
        QCOMPARE(p.codes(*again), today);
    }

    void oneOrTwoCodes_data()
    {
        QTest::addColumn<bool>("twoCodes");
        QTest::newRow("one code") << false;
        QTest::newRow("two codes") << true;
    }
    void oneOrTwoCodes()
    {
        QFETCH(bool, twoCodes);
        Cards p;
        if (!p.open())
            return;
        // Setting 3 decides whether the second code is used. It is made before the list and the
        // form are created, as they arrange columns and fields by it.
        p.module->settings->setBoolean(3, twoCodes);
        std::unique_ptr<TCSB_Karta> l = p.list();
        QCOMPARE(IndexOfGridColumn(*l->DBGrid, QStringLiteral("kod2")) >= 0, twoCodes);
        QStringList columns;
        for (int i = 0; i < l->DBGrid->Columns().Count(); ++i)
            columns << l->DBGrid->Columns()[i]->FieldName();
        QStringList expected { "ID", "Kod", "kod2", "OznaceniMedia", "DatumPorizeni", "DatumVyrazeni",
            "ZpusobVyrazeniLook", "ZalohaNaKartu", "BlokovanaLook", "sablona" };
        if (!twoCodes)
            expected.removeAll(QStringLiteral("kod2"));
        QCOMPARE(columns, expected);
        TCustomADODataSet* ds = l->mainDataSet();
        // The data set is put into insert mode first, so the form opens on a new record.
        ds->Insert();
        std::unique_ptr<TForm_Karta> form = p.form(ds);
        QCOMPARE(form->DBE_Kod2->isVisible(), twoCodes);
        QCOMPARE(form->L_Kod2->isVisible(), twoCodes);
        QCOMPARE(form->L_Kod2Popis->isVisible(), twoCodes);
        QCOMPARE(form->B_NacteniKodu2->isVisible(), twoCodes);
        // The second code is written first on purpose. With one code, writing Kod copies A1 over
        // B2, and with two codes B2 stays.
        ds->FieldByName(QStringLiteral("Kod2")).setAsString(QStringLiteral("B2"));
        ds->FieldByName(QStringLiteral("Kod")).setAsString(QStringLiteral("A1"));
        QCOMPARE(
            ds->FieldByName(QStringLiteral("Kod2")).AsString(), twoCodes ? QStringLiteral("B2") : QStringLiteral("A1"));
        // Written again after Kod to test the saving itself. With one code the stored value is A1
        // all the same, so the codes are made equal once more when the record is posted.
        ds->FieldByName(QStringLiteral("Kod2")).setAsString(QStringLiteral("B3"));
        ds->FieldByName(QStringLiteral("OznaceniMedia")).setAsString(QStringLiteral("Nová"));
        form->postCurrentRecord();
        QCOMPARE(p.scalar(QStringLiteral("select Kod2 from Karta where Kod = 'A1'")).toString(),
            twoCodes ? QStringLiteral("B3") : QStringLiteral("A1"));
    }

    void newMediaTakeConsecutiveNumbers()
    {
        Cards p;
        if (!p.open())
            return;
        // One medium has to exist, since max(ID) of an empty table would be null.
        p.card(QStringLiteral("K1"));
        const int first = p.scalar(QStringLiteral("select max(ID) from Karta")).toInt() + 1;
        std::unique_ptr<TCSB_Karta> l = p.list();
        TCustomADODataSet* ds = l->mainDataSet();
        for (const char* kod : { "N1", "N2" }) {
            ds->Insert();
            // These values are filled in by the insert alone, before the case writes a field:
            // today's date, not blocked and no way of disposal.
            QCOMPARE(ds->FieldByName(QStringLiteral("DatumPorizeni")).AsDateTime(), t(kToday));
            QCOMPARE(ds->FieldByName(QStringLiteral("Blokovana")).AsInteger(), 0);
            QVERIFY(ds->FieldByName(QStringLiteral("ZpusobVyrazeni")).IsNull());
            ds->FieldByName(QStringLiteral("Kod")).setAsString(QString::fromLatin1(kod));
            ds->FieldByName(QStringLiteral("OznaceniMedia")).setAsString(QString::fromLatin1(kod));
            l->postCurrentRecord();
        }
        // The numbers go on from the highest one in the table. If K1 had 1, N1 would get 2 and N2
        // would get 3.
        QCOMPARE(p.scalar(QStringLiteral("select ID from Karta where Kod = 'N1'")).toInt(), first);
        QCOMPARE(p.scalar(QStringLiteral("select ID from Karta where Kod = 'N2'")).toInt(), first + 1);
        // The date of acquisition is stored as a day, with the time at midnight.
        QCOMPARE(p.scalar(QStringLiteral("select DatumPorizeni from Karta where Kod = 'N2'")).toDateTime(),
            QDateTime(kToday, QTime(0, 0)));
    }

    void findByCard()
    {
        Cards p;
        if (!p.open())
            return;
        p.card(QStringLiteral("K1"));
        p.card(QStringLiteral("K2"));
        p.card(QStringLiteral("K3"));
        std::unique_ptr<TCSB_Karta> l = p.list();
        // Without a reading terminal.
        l->A_VyhledatPodlenacteneKarty->trigger();
        QCOMPARE(p.messageTexts(), QStringList { kNoTerminal });

        const quint16 port = freePort();
        {
            // The sender comes first because the terminal's parameters need its ready port. It has
            // to be started before the action, which does not return until the code has been read.
            KeySender sender(port, QByteArrayLiteral("K2"));
            p.readingTerminal(port, sender.readyPort());
            sender.start();
            // Starting values that no form would give, so the comparisons fail if the form is not
            // opened.
            int mode = -1;
            QString kod;
            p.dialogs->answerDialog([&](QDialog* dialog) {
                auto* form = qobject_cast<TForm_Karta*>(dialog);
                if (form) {
                    mode = int(form->browserFormInitialOperation);
                    kod = form->DataSource->DataSet()->FieldByName(QStringLiteral("Kod")).AsString();
                }
                return int(mrCancel);
            });
            l->A_VyhledatPodlenacteneKarty->trigger();
            QCOMPARE(kod, QStringLiteral("K2"));
            QCOMPARE(mode, int(bfEditRecord));
        }
        // One search is one complete session with the terminal, from registering it to
        // unregistering it, with a single read in between.
        QCOMPARE(p.calls(),
            (QStringList { "registerTerminal", "beginCommunication", "readCurrentKeyID", "endCommunication",
                "unRegisterTerminal" }));
        // An unknown code leaves the list where it stood.
        l->mainDataSet()->Locate(QStringLiteral("Kod"), QStringLiteral("K3"));
        const int shown = p.dialogs->dialogs.size();
        {
            KeySender sender(port, QByteArrayLiteral("X9"));
            p.readingTerminal(port, sender.readyPort());
            sender.start();
            l->A_VyhledatPodlenacteneKarty->trigger();
        }
        // The code X9 belongs to no medium: no form is opened, no message is added and the list
        // still has its three records.
        QCOMPARE(p.dialogs->dialogs.size(), shown);
        QCOMPARE(l->mainDataSet()->FieldByName(QStringLiteral("Kod")).AsString(), QStringLiteral("K3"));
        QCOMPARE(l->mainDataSet()->RecordCount(), 3);
        QCOMPARE(p.messageTexts(), QStringList { kNoTerminal });
    }

    // -------------------------------------------------------------- the form

    void readingCodes()
    {
        Cards p;
        if (!p.open())
            return;
        // The second code has to be in use for its reading action to have a field to fill.
        p.module->settings->setBoolean(3, true);
        p.card(QStringLiteral("K1"));
        auto ds = p.media();
        std::unique_ptr<TForm_Karta> form = p.form(ds.get());
        QCOMPARE(form->A_NacteniKoduZterminalu->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
        QCOMPARE(form->A_NacteniKodu2Zterminalu->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R));
        // Without the setting: the text and no driver call.
        form->A_NacteniKoduZterminalu->trigger();
        QCOMPARE(p.messageTexts(), QStringList { kNoTerminal });
        // A refused reading must not start an edit, or the record would count as changed.
        QCOMPARE(ds->State(), dsBrowse);
        QVERIFY(p.calls().isEmpty());

        const quint16 port = freePort();
        for (int which : { 1, 2 }) {
            // Each turn has a sender of its own, which is gone before the next one starts on the
            // same key port. The terminal is rewritten each time because the ready port changes
            // with the sender.
            KeySender sender(port, which == 1 ? QByteArrayLiteral("C-1") : QByteArrayLiteral("C-2"));
            p.readingTerminal(port, sender.readyPort());
            sender.start();
            (which == 1 ? form->A_NacteniKoduZterminalu : form->A_NacteniKodu2Zterminalu)->trigger();
            // Reading puts the record into edit mode by itself. The second reading finds it there
            // already and goes on in the same edit.
            QCOMPARE(ds->State(), dsEdit);
        }
        // Both fields are compared after both readings, which also shows that reading the second
        // code left the first one alone.
        QCOMPARE(ds->FieldByName(QStringLiteral("Kod")).AsString(), QStringLiteral("C-1"));
        QCOMPARE(ds->FieldByName(QStringLiteral("Kod2")).AsString(), QStringLiteral("C-2"));
        QCOMPARE(p.messageTexts().size(), 1);
        // Ends the open edit before the form and the query are destroyed, without storing the
        // codes.
        ds->Cancel();
    }

    void templates()
    {
        Cards p;
        if (!p.open())
            return;
        p.card(QStringLiteral("K1"));
        auto ds = p.media();
        std::unique_ptr<TForm_Karta> form = p.form(ds.get());
        QCOMPARE(form->E_Sablona->text(), QStringLiteral("<Nenačteno>"));
        // No key is involved in reading a template, so the ports stay 0 and just the size of 100
        // bytes is given.
        p.readingTerminal(0, 0, 100);
        form->A_NacteniSablony->trigger();
        QCOMPARE(form->E_Sablona->text(), QStringLiteral("<100 Bytes>"));
        QCOMPARE(ds->FieldByName(QStringLiteral("sablona")).AsBytes().size(), 100);
        // The loading is logged at once, before the record is posted, with the terminal, the code
        // of the medium and the size.
        QCOMPARE(p.scalar(QStringLiteral("select count(*) from SYS_LOG where GCategory = :p0 and GDecription = :p1 "
                                         "and GComment = :p2"),
                      { QStringLiteral("Biometrická šablona"),
                          QStringLiteral("Načtena šablona z terminálu: T9 do ID média s kódem: K1."),
                          QStringLiteral("Velikost biometrické šablony: 100") })
                     .toInt(),
            1);
        // The template is stored here, so that the cancelling at the end has a saved value to go
        // back to.
        form->postCurrentRecord();
        QCOMPARE(ds->State(), dsBrowse);

        // Clearing asks, No the default.
        p.dialogs->answerMessage(mrNo);
        form->A_VymazatSablonu->trigger();
        QCOMPARE(p.dialogs->messages.last().text,
            QStringLiteral("Opravdu si přejete vymazat aktuální biometrickou šablonu?"));
        QCOMPARE(p.dialogs->messages.last().defaultResult, mrNo);
        QCOMPARE(form->E_Sablona->text(), QStringLiteral("<100 Bytes>"));
        p.dialogs->answerMessage(mrYes);
        form->A_VymazatSablonu->trigger();
        QCOMPARE(form->E_Sablona->text(), QStringLiteral("<Nenačteno>"));
        // The clearing is logged when it is confirmed. The earlier No has left no entry, so the
        // count is 1.
        QCOMPARE(
            p.scalar(QStringLiteral("select count(*) from SYS_LOG where GCategory = :p0 and GDecription = :p1"),
                 { QStringLiteral("Biometrická šablona"), QStringLiteral("Zrušena šablona z ID média s kódem: K1.") })
                .toInt(),
            1);
        // Stored only with the record: cancelling brings it back.
        form->cancelCurrentRecord();
        QCOMPARE(form->E_Sablona->text(), QStringLiteral("<100 Bytes>"));
        QCOMPARE(ds->FieldByName(QStringLiteral("sablona")).AsBytes().size(), 100);
    }

    void rights_data()
    {
        QTest::addColumn<QString>("field");
        // Each row takes the right to edit one field. The actions that fill the other fields have
        // to stay enabled.
        QTest::newRow("Kod") << "Karta.Kod";
        QTest::newRow("Kod2") << "Karta.Kod2";
        QTest::newRow("sablona") << "Karta.sablona";
    }
    void rights()
    {
        QFETCH(QString, field);
        Cards p;
        if (!p.open())
            return;
        p.module->settings->setBoolean(3, true);
        p.card(QStringLiteral("K1"));
        // Set before the form is created, because the form decides on its actions from these
        // rights.
        p.security->noFieldEdit << field;
        auto ds = p.media();
        std::unique_ptr<TForm_Karta> form = p.form(ds.get());
        QCOMPARE(form->A_NacteniKoduZterminalu->isEnabled(), field != QStringLiteral("Karta.Kod"));
        QCOMPARE(form->A_NacteniKodu2Zterminalu->isEnabled(), field != QStringLiteral("Karta.Kod2"));
        // Loading and clearing both change the field sablona, so they depend on the same right.
        // The field that shows the size stays enabled in each row.
        QCOMPARE(form->A_NacteniSablony->isEnabled(), field != QStringLiteral("Karta.sablona"));
        QCOMPARE(form->A_VymazatSablonu->isEnabled(), field != QStringLiteral("Karta.sablona"));
        QVERIFY(form->E_Sablona->isEnabled());
    }

    void templateCell()
    {
        Cards p;
        if (!p.open())
            return;
        p.card(QStringLiteral("K1"));
        p.card(QStringLiteral("K2"));
        // K1 alone gets a template, which leaves K2 for comparison.
        p.db->Execute(QStringLiteral("update Karta set sablona = ? where Kod = 'K1'"), { QByteArray(40, 'x') });
        std::unique_ptr<TCSB_Karta> l = p.list();
        // Wide enough for the template column to be drawn. The events have to be processed before
        // positions in the grid are asked for.
        l->resize(1400, 300);
        QCoreApplication::processEvents();
        const int column = IndexOfGridColumn(*l->DBGrid, QStringLiteral("sablona"));
        QVERIFY(column >= 0);
        TCustomADODataSet* ds = l->mainDataSet();
        QVERIFY(ds->Locate(QStringLiteral("Kod"), QStringLiteral("K2")));
        TDBGridModel& model = l->DBGrid->gridModel();
        const int kodColumn = IndexOfGridColumn(*l->DBGrid, QStringLiteral("Kod"));
        // The rows are looked up by code, as the order in the grid is not given. Both start at -1,
        // so a missing row is noticed before its index is used.
        int k1 = -1, k2 = -1;
        for (int r = 0; r < model.rowCount(); ++r) {
            const QString kod = model.data(model.index(r, kodColumn), Qt::DisplayRole).toString();
            if (kod == QStringLiteral("K1"))
                k1 = r;
            else if (kod == QStringLiteral("K2"))
                k2 = r;
        }
        QVERIFY(k1 >= 0 && k2 >= 0);
        QVERIFY(ds->Locate(QStringLiteral("Kod"), QStringLiteral("K2")));
        // Scrolling comes before the picture is taken and the rectangles are read, so that both
        // belong to the same position of the grid.
        l->DBGrid->scrollTo(model.index(k1, column));
        QCoreApplication::processEvents();
        const QImage shot = l->DBGrid->viewport()->grab().toImage();
        const QRect cell1 = l->DBGrid->visualRect(model.index(k1, column));
        const QRect cell2 = l->DBGrid->visualRect(model.index(k2, column));
        // The rectangles are in logical pixels and the picture is in device pixels. At a ratio of
        // 2, the point (50, 10) is found at (100, 20) in the picture.
        const qreal dpr = shot.devicePixelRatio();
        QCOMPARE(shot.pixelColor((cell1.center() * dpr)), QColor(119, 145, 196));
        // Without a template: the cell's background, as in the next column's free space.
        const QColor free = shot.pixelColor(QPoint(cell2.right() - 2, cell2.top() + 2) * dpr);
        QCOMPARE(shot.pixelColor(cell2.center() * dpr), free);
        // Without this the comparison above would also hold if the whole cell of K2 were filled
        // with the colour of the mark.
        QVERIFY(free != QColor(119, 145, 196));
    }

    void historyPage()
    {
        Cards p;
        if (!p.open())
            return;
        // The medium goes from one person to another on 1 February, so its history has two
        // entries.
        p.card(QStringLiteral("K1"));
        p.assignment(kBilled, QStringLiteral("K1"), QDate(2024, 1, 1), QDate(2024, 2, 1));
        p.assignment(kPrepaid, QStringLiteral("K1"), QDate(2024, 2, 1));
        auto ds = p.media();
        std::unique_ptr<TForm_Karta> form = p.form(ds.get());
        QCOMPARE(form->PageControl->tabText(0), QStringLiteral("Formulář záznamu"));
        QCOMPARE(form->PageControl->tabText(1), QStringLiteral("Historie přiřazení osobám"));
        QCOMPARE(form->TabSheetForm->HelpContext, 2700);
        QCOMPARE(form->TabSheetHistorie->HelpContext, 2710);
        QVERIFY(form->L_Historie->text().startsWith(QStringLiteral("Každé ID médium musí mít přiřazeno vždy pouze")));
        // The browser of the holders is not created with the form, but when its page is opened for
        // the first time.
        QVERIFY(!form->findFirstNestedShiftForm(form->PanelHistorie));
        form->PageControl->setActivePage(form->TabSheetHistorie);
        // The page change is reported by hand after setActivePage(), here and at the later
        // switches.
        form->PageControlChange();
        auto* holders = qobject_cast<TSForm_OsobyKIdMediu*>(form->findFirstNestedShiftForm(form->PanelHistorie));
        QVERIFY(holders);
        QCOMPARE(holders->RightBrowser->mainDataSet()->RecordCount(), 2);
        form->PageControl->setActivePage(form->TabSheetForm);
        form->PageControlChange();
        // Added while the other page is open. The return to the history has to read the data again
        // to show the third entry.
        p.assignment(kSecondNew, QStringLiteral("K1"), QDate(2023, 1, 1), QDate(2023, 6, 1));
        form->PageControl->setActivePage(form->TabSheetHistorie);
        form->PageControlChange();
        // The same object is found again, so the page refreshes its browser instead of building a
        // second one.
        QCOMPARE(form->findFirstNestedShiftForm(form->PanelHistorie), holders);
        QCOMPARE(holders->RightBrowser->mainDataSet()->RecordCount(), 3);
    }

    void registeredByName()
    {
        Cards p;
        if (!p.open())
            return;
        // The list and the form are kept in separate registries, and both are looked up by the
        // class name as text.
        QVERIFY(FrameClassRegistry().isRegistered(QStringLiteral("TCSB_Karta")));
        QCOMPARE(RegisteredBrowserFormClass(QStringLiteral("TForm_Karta")).ClassName, QStringLiteral("TForm_Karta"));
        // The object is created through the registry as its base class. The cast that follows
        // shows that the factory behind the name makes the right type.
        std::unique_ptr<TAbstractNonModalForm> list(FrameClassRegistry().nonModalFormFactory(
            QStringLiteral("TCSB_Karta"))(nullptr, p.ccf.get(), QString(), nullptr));
        QVERIFY(qobject_cast<TCSB_Karta*>(list.get()));
        auto ds = p.media();
        std::unique_ptr<TAbstractBrowserForm> form(
            RegisteredBrowserFormClass(QStringLiteral("TForm_Karta")).create(nullptr, p.ccf.get(), ds.get()));
        QVERIFY(qobject_cast<TForm_Karta*>(form.get()));
    }

    void screenshot()
    {
        Cards p;
        if (!p.open())
            return;
        p.card(QStringLiteral("K1"));
        p.card(QStringLiteral("K2"));
        p.db->Execute(QStringLiteral("update Karta set sablona = ? where Kod = 'K1'"), { QByteArray(40, 'x') });
        p.assignment(kBilled, QStringLiteral("K1"), QDate(2024, 1, 1));
        std::unique_ptr<TCSB_Karta> l = p.list();
        l->resize(1000, 360);
        auto ds = p.media(QStringLiteral("Kod = 'K1'"));
        std::unique_ptr<TForm_Karta> form = p.form(ds.get());
        form->resize(640, 560);
        QCoreApplication::processEvents();
        // Pictures are saved when this variable names a folder. Otherwise the case ends here,
        // having still built and laid out the list and the form.
        const QString folder = qEnvironmentVariable("REFEKTA_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        l->grab().save(folder + QStringLiteral("/cards_list.png"));
        form->grab().save(folder + QStringLiteral("/cards_form.png"));
        // The history is built on opening its page, so events are processed before and after the
        // resize to have it laid out for the picture.
        form->PageControl->setActivePage(form->TabSheetHistorie);
        form->PageControlChange();
        QCoreApplication::processEvents();
        form->resize(900, 560);
        QCoreApplication::processEvents();
        form->grab().save(folder + QStringLiteral("/cards_history.png"));
    }
};

QTEST_MAIN(TestCards)
#include "tst_cards.moc"
