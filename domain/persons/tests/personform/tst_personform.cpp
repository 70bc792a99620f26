/*
 * Drives the person form through its public slots, actions and data sets and checks the outcome
 * both in the form and in the database. A test builds its own Program, opens it where a database
 * is needed and gives up quietly if that fails, then opens a person query and shows a form on it.
 * Answers to dialogs, message boxes and file choosers are queued before the call that raises them,
 * so a modal call returns by itself. The two small classes at the top are registered as page
 * factories to see what the form hands to pages it creates by class name. That registry is shared
 * by the tests and has to be emptied between them.
 */
#include "domain/persons/tests/personform/PersonFormFixture.h"

using namespace personformtest;

namespace {

// A detail list standing in for a page that another library fills.
class TFakeDetailBrowser : public TAbstractNestedBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TFakeDetailBrowser")
public:
    TFakeDetailBrowser(QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra)
        : TAbstractNestedBrowser(owner, ccf, id, extra)
    {
        // The form passes its page parameters as an untyped pointer, so this cast holds only while
        // the caller really sends a TBrowserExtraData.
        if (extra)
            masterSource = static_cast<TBrowserExtraData*>(extra)->dataSource;
    }
    // Builds a fresh query on each call and frees the one before it, so a pointer from an earlier
    // call must not be kept. The caller gets a plain pointer and must not delete it.
    TCustomADODataSet* getBrowserDataSet() override
    {
        m_ownedQuery = std::make_unique<TADOQuery>(QStringLiteral("Q_Pohyby"));
        m_ownedQuery->setConnection(MainDataModule()->Connection.get());
        // The three parameters carry the names of the key fields of a working relation, the record
        // that the master source stands on.
        m_ownedQuery->SQL().setText(QStringLiteral("select * from PohybNaUctu where RC = :RC and OsobniCislo = "
                                                   ":OsobniCislo and DatumNastupu = :DatumNastupu"));
        return m_ownedQuery.get();
    }
    // Stays null if no extra data came; pagesOfTheTree compares it with the form's relation
    // source.
    TDataSource* masterSource = nullptr;
};

// The membership editor of one division type, standing in for the one that
// the divisions library registers.
class TFakeTypeShift : public TAbstractShiftForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TFakeTypeShift")
    Q_PROPERTY(int TypRozdeleni MEMBER typ)
public:
    // Gives both sides a data set of their own over the same list of division types, so that
    // neither side is without data when the form uses it.
    TFakeTypeShift(QWidget* owner, TGConfigurationContainer* ccf, TDataSource* master)
        : TAbstractShiftForm(owner, ccf, master)
    {
        ++made;
        for (TDataSource* side : { LeftDataSource, RightDataSource }) {
            auto* q = createDataSet<TADOQuery>(QStringLiteral("Q"));
            q->setConnection(MainDataModule()->Connection.get());
            q->SQL().setText(QStringLiteral("select Kod, Popis from TypRozdeleni"));
            side->setDataSet(q);
        }
    }
    // The moves are left empty because the tests look only at which type the editor shows, not at
    // moving records.
    void moveRecordLeft() override { }
    void moveRecordRight() override { }
    // Nothing in this class assigns it. It changes through the TypRozdeleni property, so its value
    // tells which type the form has chosen.
    int typ = 0;
    // Counts constructions over the whole test run, not per form, so a test that relies on it has
    // to set it to zero first.
    static inline int made = 0;
};

// Lists the titles in the order of the tree iterator, which visits a parent and then its children.
// A group title is therefore followed directly by the titles of its pages, whether or not the
// group is expanded.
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
    // Qt Test calls this after each test function and each data row. A page class left registered
    // would add its page to the tree in the next test and upset the expected titles.
    void cleanup() { FrameClassRegistry().clear(); }

    // ---------------------------------------------------------------- opening

    void zobrazOsobu()
    {
        Program p;
        if (!p.open())
            return;
        // The unknown number has to fail before a form is shown, which the empty dialog list on
        // the following check confirms.
        QCOMPARE(failureOf([&] { TFormMP_Osoba::ZobrazOsobu(nullptr, p.ccf.get(), QStringLiteral("0000000000")); }),
            QStringLiteral("Osoba se zadaným číslem neexistuje!"));
        QVERIFY(p.dialogs->dialogs.isEmpty());

        QString shownRC;
        int operation = -1;
        bool modal = false;
        // The handler runs in place of the user while the form is modal. It copies the values out,
        // because this is the only point where the test can reach the form that ZobrazOsobu
        // creates.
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
        // Without this check a form of another class would go unnoticed here, since the handler
        // answers it with mrCancel as well.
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
        // No person has this number, so the query opens empty and the appended record has no birth
        // number.
        auto person = p.personQuery(QStringLiteral("nikdo"));
        auto form = p.shownForm(person.get());
        person->Append();
        QCOMPARE(failureOf([&] { form->Q_PPomer->Append(); }),
            QStringLiteral("Nelze vytvořit záznam pracovního poměru, dokuď nebude zadáno RČ zaměstnance."));
        // The refusal must also leave the relation data set out of insert mode, or a half-made
        // relation would wait there without its key.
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
        // Called directly in place of moving the focus. Relations hang on the person's key, so a
        // pending change of the person has to be saved before the user works with them.
        form->PanelPPomerEnter();
        QCOMPARE(person->State(), dsBrowse);
        // Read by a separate query, so it proves that the change reached the table and not only
        // the data set.
        QCOMPARE(p.scalar(QStringLiteral("select Jmeno from Osoba where RC = :p0"), { kNew.RC }).toString(),
            QStringLiteral("Johana"));

        // A new person without a birth number stays unposted.
        person->Append();
        person->FieldByName(QStringLiteral("Prijmeni")).setAsString(QStringLiteral("Bezčísla"));
        QCOMPARE(failureOf([&] { form->PanelPPomerEnter(); }), QStringLiteral("Rodné číslo nesmí být prázdné!"));
        // The failed post keeps the record in insert mode with what was typed, so the user can add
        // the number and go on.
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
        // Taken before the append, as it is the base for both the proposed and the finally stored
        // number.
        const int maxId = p.scalar(QStringLiteral("select max(ID) from PracovniPomer")).toInt();
        q->Append();
        QCOMPARE(q->FieldByName(QStringLiteral("RC")).AsString(), kNew.RC);
        QCOMPARE(q->FieldByName(QStringLiteral("OsobniCislo")).AsString(), QStringLiteral("1"));
        QCOMPARE(DateOf(q->FieldByName(QStringLiteral("DatumNastupu")).AsDateTime()), kToday);
        // The time is checked apart from the date because the entry date is part of the relation's
        // key; a time of day left in it would make later comparisons by date miss the row.
        QCOMPARE(TimeOf(q->FieldByName(QStringLiteral("DatumNastupu")).AsDateTime()), QTime(0, 0));
        QCOMPARE(q->FieldByName(QStringLiteral("TypPracovnihoPomeru")).AsString(), QStringLiteral("HPP"));
        // The number shown now is only a proposal. It is not reserved, so another row can take it
        // before the post.
        QCOMPARE(q->FieldByName(QStringLiteral("ID")).AsInteger(), maxId + 1);
        QCOMPARE(DateOf(q->FieldByName(QStringLiteral("DatumZapisu")).AsDateTime()), kToday);
        // Another writer takes the number meanwhile.
        p.canteen->insert(QStringLiteral("PracovniPomer"),
            { { "RC", kPrepaid.RC }, { "OsobniCislo", QStringLiteral("X1") }, { "DatumNastupu", kToday },
                { "ID", maxId + 1 } });
        // The post has to work out the number again. With a highest ID of 5 the form proposes 6,
        // the other writer stores 6, and this row must end up as 7.
        q->Post();
        QCOMPARE(
            p.scalar(QStringLiteral("select ID from PracovniPomer where RC = :p0 and OsobniCislo = '1'"), { kNew.RC })
                .toInt(),
            maxId + 2);
        // The number is settled inside the post, and no transaction may stay open after it.
        QVERIFY(!p.c().InTransaction());
    }

    void endDateCascade_data()
    {
        // storedEnd is the end held by both the relation and the membership before the edit. An
        // invalid QVariant or QDate means no end date.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("storedEnd");
        QTest::addColumn<QVariant>("newValue");
        QTest::addColumn<bool>("cascade");
        QTest::addColumn<QDate>("membershipEnd");
        QTest::newRow("an end date set") << "DatumUkonceni" << QVariant() << QVariant(QDate(2024, 5, 31)) << true
                                         << QDate(2024, 5, 31);
        QTest::newRow("an end date cleared")
            << "DatumUkonceni" << QVariant(QDate(2024, 5, 31)) << QVariant() << true << QDate();
        // Here the relation has an end date but a different field is edited, so the membership
        // must keep its end and no message may appear.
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
        // Setting 6 is on for all rows, so they differ only in the edited field and the dates.
        p.module->settings->setBoolean(6, true);
        p.canteen->membership(
            kNew, 8, QStringLiteral("J1"), kNew.DatumNastupu, storedEnd.isValid() ? storedEnd : QVariant());
        // The relation gets the same end as the membership, so that clearing it later is a real
        // change of the field.
        if (storedEnd.isValid())
            p.db->Execute(QStringLiteral("update PracovniPomer set DatumUkonceni = ? where RC = ?"),
                { p.db->bindValue(storedEnd.toDate()), kNew.RC });
        auto person = p.personQuery(kNew.RC);
        auto form = p.shownForm(person.get());
        TADOQuery* q = form->Q_PPomer;
        q->Edit();
        // A date goes in through t(). An empty value must take the other branch, where setValue
        // with an invalid QVariant clears the field; the text of the third row goes that way too.
        if (newValue.typeId() == QMetaType::QDate)
            q->FieldByName(field).setAsDateTime(t(newValue.toDate()));
        else
            q->FieldByName(field).setValue(newValue);
        q->Post();
        QVERIFY(!p.c().InTransaction());
        // The user is told once when memberships were changed and not at all otherwise.
        QCOMPARE(p.messageTexts().size(), cascade ? 1 : 0);
        if (cascade)
            QVERIFY(p.messageTexts().at(0).startsWith(QStringLiteral("Byla provedena změna datumu ukončení.")));
        const QVariant end = p.scalar(
            QStringLiteral("select PlatnostDo from RozdeleniOsob where RC = :p0 and Rozdeleni = 'J1'"), { kNew.RC });
        // A null end becomes an invalid QDate, which equals the invalid date expected by the row
        // that clears the end.
        QCOMPARE(end.isNull() ? QDate() : end.toDateTime().date(), membershipEnd);
    }

    void failingCascadeStopsThePost()
    {
        Program p;
        if (!p.open())
            return;
        p.module->settings->setBoolean(6, true);
        p.canteen->membership(kNew, 8, QStringLiteral("J1"), kNew.DatumNastupu);
        // SQLite's raise(abort) makes any update of a membership fail, while the relation itself
        // could still be written. This separates a failure of the cascade from a failure of the
        // post.
        p.db->Execute(QStringLiteral("create trigger NoUpdate before update on RozdeleniOsob begin select "
                                     "raise(abort, 'změna zakázána'); end"));
        auto person = p.personQuery(kNew.RC);
        auto form = p.shownForm(person.get());
        TADOQuery* q = form->Q_PPomer;
        q->Edit();
        q->FieldByName(QStringLiteral("DatumUkonceni")).setAsDateTime(t(QDate(2024, 5, 31)));
        const QString failure = failureOf([&] { q->Post(); });
        QVERIFY2(failure.startsWith(QStringLiteral("Chyba při změně datumů rozdělení.")), qPrintable(failure));
        // The record stays in edit mode, so the user can change the date or cancel.
        QCOMPARE(q->State(), dsEdit);
        QVERIFY(!p.c().InTransaction());
        // The notice about changed memberships must not appear when the change did not go through.
        QVERIFY(p.messageTexts().isEmpty());
        q->Cancel();
        // Checked after the cancel and straight in the table: the relation's new end must not be
        // stored without the memberships that belong to it.
        QVERIFY(
            p.scalar(QStringLiteral("select DatumUkonceni from PracovniPomer where RC = :p0"), { kNew.RC }).isNull());
    }

    void cancelledWizard_data()
    {
        QTest::addColumn<QString>("rc");
        QTest::addColumn<bool>("closes");
        QTest::newRow("a person stays") << kNew.RC << false;
        // The query for this number is empty, so after the cancel the form has nothing to show.
        QTest::newRow("no person left") << QStringLiteral("nikdo") << true;
    }
    void cancelledWizard()
    {
        QFETCH(QString, rc);
        QFETCH(bool, closes);
        Program p;
        if (!p.open())
            return;
        auto person = p.personQuery(rc);
        auto form = p.shownForm(person.get());
        QString wizard;
        // Records which dialog came up and cancels it at once, without entering anything.
        p.dialogs->answerDialog([&](QDialog* d) {
            wizard = d->metaObject()->className();
            return int(mrCancel);
        });
        form->newRecord();
        QCOMPARE(wizard, QStringLiteral("TForm_OsobaPruvodce"));
        // Cancelling closes the form only when there is no person to return to.
        QCOMPARE(form->isVisible(), !closes);
        if (!closes) {
            // The form must come back to the relation it showed before, with its data set open
            // again.
            QVERIFY(form->Q_PPomer->Active());
            QCOMPARE(form->Q_PPomer->FieldByName(QStringLiteral("OsobniCislo")).AsString(), kNew.OsobniCislo);
        }
    }

    // ---------------------------------------------------------------- user fields

    void typedUserFieldValueJoinsItsList()
    {
        Program p;
        if (!p.open())
            return;
        // Another person holds this value, and it is stored before the form opens. It shows that
        // the list is gathered from the whole table, not from the person on display.
        p.db->Execute(QStringLiteral("update Osoba set uzivatelska3 = 'Sklad' where RC = ?"), { kPrepaid.RC });
        p.module->settings->setTitulekUzivPoleOsoby(3, QStringLiteral("Provoz"));
        auto person = p.personQuery(kNew.RC);
        auto form = p.shownForm(person.get());
        // Fields are numbered from 1 and the arrays from 0, so field 3 is at index 2 and field 5
        // at index 4.
        QCOMPARE(form->L_Uzivatelska[2]->text(), QStringLiteral("Provoz"));
        QCOMPARE(form->CB_Uzivatelska[2]->Items(), QStringList { "Sklad" });
        person->Edit();
        person->FieldByName(QStringLiteral("uzivatelska3")).setAsString(QStringLiteral("Kuchyně"));
        person->FieldByName(QStringLiteral("uzivatelska5")).setAsString(QStringLiteral("Noční"));
        person->Post();
        // The new value is added at the end; in alphabetical order it would come before Sklad.
        QCOMPARE(form->CB_Uzivatelska[2]->Items(), (QStringList { "Sklad", "Kuchyně" }));
        QCOMPARE(form->CB_Uzivatelska[4]->Items(), QStringList { "Noční" });
        // Field 1 was never filled in, so posting the person must not put an empty entry in its
        // list.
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
        // With no photo there is nothing to save, so the action is off and the placeholder picture
        // is shown.
        QVERIFY(!form->A_UlozitFotku->isEnabled());
        QCOMPARE(form->ImageFoto->Picture().kind(), form->placeholderPicture().kind());
        QVERIFY(!form->placeholderPicture().isEmpty());

        // Loading a photo needs two rights: editing the photo table and editing the person's link
        // to it. Each is taken away alone to see its own message.
        p.security->noEdit << QStringLiteral("Fotografie");
        QCOMPARE(failureOf([&] { form->A_NacistFotkuExecute(); }),
            QStringLiteral("Na editaci záznamů v tabulce: \"Fotografie\" nemáte právo!"));
        p.security->noEdit.clear();
        p.security->noFieldEdit << QStringLiteral("Osoba.IdFotografie");
        QCOMPARE(failureOf([&] { form->A_NacistFotkuExecute(); }),
            QStringLiteral("Nemáte právo pro změnu fotografie osoby!"));
        p.security->noFieldEdit.clear();
        // Both refusals have to come before the user is asked for a file.
        QVERIFY(p.dialogs->files.isEmpty());

        const QString file = p.dir.filePath(QStringLiteral("fotka.gif"));
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(kGif);
        }
        p.dialogs->answerFile(file);
        form->A_NacistFotkuExecute();
        // A null link would read as 0, so a positive number proves that the person points to a
        // stored photo.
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
        // The proposed extension follows the format of the stored picture.
        QCOMPARE(p.dialogs->files.last().defaultExtension, QStringLiteral("gif"));
        QVERIFY(QFile::exists(saved));
        // Over a file that exists the user is asked first; No leaves it as it was.
        {
            // Seven bytes of plain text mark the old content, so the size alone tells whether the
            // file was overwritten.
            QFile out(saved);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write("puvodni");
        }
        const qsizetype boxes = p.dialogs->messages.size();
        p.dialogs->answerFile(saved);
        p.dialogs->answerMessage(mrNo);
        form->A_UlozitFotkuExecute();
        QCOMPARE(p.dialogs->messages.size(), boxes + 1);
        QCOMPARE(p.dialogs->messages.last().text,
            QStringLiteral("Soubor \"%1\" již existuje. Přejete si ho přepsat?").arg(saved));
        // No is the default answer, so confirming the box without reading it keeps the existing
        // file.
        QCOMPARE(p.dialogs->messages.last().defaultResult, mrNo);
        QCOMPARE(QFileInfo(saved).size(), qint64(7));
        p.dialogs->answerFile(saved);
        p.dialogs->answerMessage(mrYes);
        form->A_UlozitFotkuExecute();
        QCOMPARE(QFileInfo(saved).size(), qint64(kGif.size()));

        p.security->noDelete << QStringLiteral("Fotografie");
        QCOMPARE(failureOf([&] { form->A_SmazatFotkuExecute(); }),
            QStringLiteral("Na rušení záznamů v tabulce: \"Fotografie\" nemáte právo!"));
        p.security->noDelete.clear();
        // Deleting has to clear the person's link and remove the photo row as well, or one of them
        // would be left without the other.
        form->A_SmazatFotkuExecute();
        QVERIFY(p.scalar(QStringLiteral("select idFotografie from Osoba where RC = :p0"), { kNew.RC }).isNull());
        QCOMPARE(p.scalar(QStringLiteral("select count(*) from Fotografie where id = :p0"), { id }).toInt(), 0);
        QVERIFY(!form->A_UlozitFotku->isEnabled());
        const qsizetype asked = p.dialogs->files.size();
        // The method is called past its disabled action, and even then it must return without
        // opening a file dialog.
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
        // The first pair differs only in the case of one letter, so the comparison must be
        // case-sensitive. The dialog stays open after the refusal and takes the second pair.
        QTest::newRow("different, then same") << QStringList { "tajne", "tajnE", "nove", "nove" } << false << true << 1;
        QTest::newRow("Storno after typing") << QStringList { "tajne", "tajne" } << true << false << 0;
    }
    void passwordDialog()
    {
        QFETCH(QStringList, attempts);
        QFETCH(bool, storno);
        QFETCH(bool, result);
        QFETCH(int, refusals);
        // The database is not opened, as the dialog is tested without it.
        Program p;
        QString caption;
        bool masked = false;
        p.dialogs->answerDialog([&](QDialog* d) {
            auto* dlg = qobject_cast<TSetPasswordDialog*>(d);
            if (!dlg)
                return int(mrCancel);
            caption = dlg->windowTitle();
            masked = dlg->E_Heslo1->echoMode() == QLineEdit::Password && dlg->E_Heslo2->text().isEmpty();
            // Each turn types one pair and presses a button. Four texts give turns at 0 and 2, and
            // the bound i + 1 skips a last text without a partner.
            for (int i = 0; i + 1 < attempts.size(); i += 2) {
                dlg->E_Heslo1->setText(attempts.at(i));
                dlg->E_Heslo2->setText(attempts.at(i + 1));
                if (storno) {
                    dlg->B_Storno->click();
                    break;
                }
                dlg->B_OK->click();
            }
            // Hands back what the dialog's own buttons set, so the test does not decide the
            // outcome itself.
            return dlg->result();
        });
        // Filled beforehand to show that Storno leaves the caller's text untouched, even though
        // two equal passwords were typed.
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
            // Shown with full rights and no page class registered. The inner scope keeps this form
            // apart from the one below, which is created after both have changed.
            auto form = p.shownForm(person.get());
            QCOMPARE(treeTitles(*form), (QStringList { "Hlavní údaje", "Ostatní údaje", "ID média" }));
        }
        // Without the right to read assignments the media page must disappear, while the class
        // registered next adds a page.
        p.security->noRead << QStringLiteral("PrirazeniKarty");
        FrameClassRegistry().registerNonModalForm(QStringLiteral("TCSBI_PohybNaUctu_Osoba"),
            [](QWidget* owner, TGConfigurationContainer* ccf, const QString& id,
                void* extra) -> TAbstractNonModalForm* {
                return TAbstractBrowser::Create<TFakeDetailBrowser>(owner, ccf, id, extra);
            });
        auto form = p.shownForm(person.get());
        QCOMPARE(treeTitles(*form), (QStringList { "Hlavní údaje", "Ostatní údaje", "Pohyby na účtu" }));
        // The sheet has index 3 although its title is the third in the tree, so sheet indexes do
        // not follow the visible titles.
        TTabSheet* page = form->RegisteredPageSheets.at(3);
        QCOMPARE(page->HelpContext, 13200);
        // The nested browser is looked up only after its page has been made active.
        form->SetActivePage(page);
        auto* detail = qobject_cast<TFakeDetailBrowser*>(TAbstractNestedBrowser::FindFirstNestedBrowser(page));
        QVERIFY(detail);
        // The page must hang on the relation source, so that its rows follow the relation selected
        // in the form.
        QCOMPARE(detail->masterSource, form->DS_PPomer);
        QCOMPARE(form->HelpContext, 13200);
    }

    void divisionTypePages()
    {
        Program p;
        if (!p.open())
            return;
        // An inactive type must not get a page, although it is in the same table.
        p.canteen->insert(QStringLiteral("TypRozdeleni"),
            { { "Kod", 30 }, { "Popis", QStringLiteral("Zrušený typ") }, { "Aktivni", 0 } });
        p.canteen->insert(QStringLiteral("TypRozdeleni"),
            { { "Kod", 20 }, { "Popis", QStringLiteral("Střediska") }, { "Aktivni", 1 } });
        FrameClassRegistry().registerNonModalForm(QStringLiteral("TSForm_RozdeleniOsoby"),
            [](QWidget* owner, TGConfigurationContainer* ccf, const QString&, void* extra) -> TAbstractNonModalForm* {
                // Only the data source is passed on; the type arrives later through the
                // TypRozdeleni property.
                return TAbstractShiftForm::Create<TFakeTypeShift>(
                    owner, ccf, static_cast<TBrowserExtraData*>(extra)->dataSource);
            });
        auto person = p.personQuery(kNew.RC);
        auto form = p.shownForm(person.get());
        // The last three titles are the children of the group. The active type comes last and the
        // inactive one is absent.
        QCOMPARE(treeTitles(*form),
            (QStringList { "Hlavní údaje", "Ostatní údaje", "ID média", "Rozdělení", "Refekty", "Cenové kategorie",
                "Střediska" }));
        // Reset after the form is shown, so that only editors made by the selections below are
        // counted.
        TFakeTypeShift::made = 0;
        // The group shows its first type.
        QTreeWidgetItem* group = form->TreeView->topLevelItem(3);
        // Selecting the group itself has to behave like selecting its first child, here type 8.
        form->TreeView->setCurrentItem(group);
        auto* shift
            = qobject_cast<TFakeTypeShift*>(TAbstractShiftForm::findFirstNestedShiftForm(form->PanelRozdeleniTyp));
        QVERIFY(shift);
        QCOMPARE(shift->typ, 8);
        QCOMPARE(form->L_RozdeleniTyp->text(), QStringLiteral("Refekty"));
        QCOMPARE(shift->MasterDataSource, form->DS_PPomer);
        form->TreeView->setCurrentItem(group->child(2));
        // Read through the pointer found before the selection changed: the same editor is switched
        // from type 8 to type 20 and no second one is made, as the counter confirms.
        QCOMPARE(shift->typ, 20);
        QCOMPARE(form->L_RozdeleniTyp->text(), QStringLiteral("Střediska"));
        QCOMPARE(TFakeTypeShift::made, 1);
        QCOMPARE(form->currentDivisionType(), 20);
    }
};

// Provides main with a Qt application object, which the widgets need. The moc output is included
// after it because the Q_OBJECT classes are defined in this source file.
QTEST_MAIN(TestPersonForm)
#include "tst_personform.moc"
