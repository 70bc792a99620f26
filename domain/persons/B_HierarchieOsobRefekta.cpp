/*
 * Lists diners with a status filter taken at a reference day, and runs batch settlement and
 * ordering over the listed rows. The actions are built in the constructor and shown or hidden
 * later in CreateCustom, by what PersonListAccounting and PersonListOrdering return. Both batches
 * go through forEachListedPerson, which walks the main dataset, looks up each person's working
 * relations and gathers failures in one list of errors. That list decides the ending: empty means
 * a success entry in the log, anything else an error report. The range dialog, medium reader and
 * progress observer are process-wide and replace or extend the built-in steps when set.
 */
#include "domain/persons/B_HierarchieOsobRefekta.h"

#include "client/mainDM.h"
#include "database/DBSQLUtils.h"
#include "domain/persons/PersonListServices.h"
#include "domain/persons/hierarchy/F_DatumOdDo.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/GDatutil.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ui/GMessags.h"
#include "foundation/ui/GProgress.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QAction>
#include <QMenu>

#include <memory>

namespace {

// Goes into the list of errors when the user stops a batch, so that a stopped run is never
// reported as a successful one.
const QString Interrupted = QStringLiteral("Přeruršeno uživatelem");

// The function-local static is built on first use, so a setter may be called at any point of
// start-up. An empty function means that the built-in dialog is used; the two accessors below
// follow the same pattern.
THierarchieOsobRefektaBrowser::TRangeDialog& rangeDialog()
{
    static THierarchieOsobRefektaBrowser::TRangeDialog dialog;
    return dialog;
}

THierarchieOsobRefektaBrowser::TMediumReader& mediumReader()
{
    static THierarchieOsobRefektaBrowser::TMediumReader reader;
    return reader;
}

THierarchieOsobRefektaBrowser::TProgressObserver& progressObserver()
{
    static THierarchieOsobRefektaBrowser::TProgressObserver observer;
    return observer;
}

// Positions the dataset on its first row again and lets its controls go,
// whatever happens in between.
struct ControlsOffFromFirst {
    // A reference only: the dataset must outlive this guard.
    TCustomADODataSet& ds;
    explicit ControlsOffFromFirst(TCustomADODataSet& d)
        : ds(d)
    {
        ds.DisableControls();
    }
    ~ControlsOffFromFirst()
    {
        // First may throw, and a destructor that runs during unwinding must not. Swallowing the
        // error also makes sure that EnableControls is reached; without it the grid would stay
        // frozen.
        try {
            if (ds.Active())
                ds.First();
        } catch (...) {
        }
        ds.EnableControls();
    }
    // A copy would enable the controls a second time for a single DisableControls.
    ControlsOffFromFirst(const ControlsOffFromFirst&) = delete;
    ControlsOffFromFirst& operator=(const ControlsOffFromFirst&) = delete;
};

} // namespace

void THierarchieOsobRefektaBrowser::SetRangeDialog(TRangeDialog dialog)
{
    rangeDialog() = std::move(dialog);
}

void THierarchieOsobRefektaBrowser::SetMediumReader(TMediumReader reader)
{
    mediumReader() = std::move(reader);
}

void THierarchieOsobRefektaBrowser::SetProgressObserver(TProgressObserver observer)
{
    progressObserver() = std::move(observer);
}

THierarchieOsobRefektaBrowser::THierarchieOsobRefektaBrowser(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : THierarchieOsobBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    // A virtual call in a constructor reaches this class's listCaption, not an override further
    // down, so a derived list has to set its title again in its own constructor.
    setWindowTitle(listCaption());
    buildActions();
}

THierarchieOsobRefektaBrowser::~THierarchieOsobRefektaBrowser() = default;

QString THierarchieOsobRefektaBrowser::listCaption() const
{
    return QStringLiteral("Seznam strávníků");
}

void THierarchieOsobRefektaBrowser::buildActions()
{
    // Each action gets the same wrapper: an abort ends it silently, other standard exceptions are
    // shown to the user. The Execute methods may therefore simply throw, and such an exception
    // does not escape into Qt's signal delivery.
    auto make = [this](const char* name, const QString& caption, const QString& hint,
                    void (THierarchieOsobRefektaBrowser::*run)()) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        connect(a, &QAction::triggered, this, [this, run] {
            try {
                (this->*run)();
            } catch (const EAbort&) {
            } catch (const std::exception& e) {
                ShowExceptionMessage(e);
            }
        });
        // Either group may be absent; the action then exists without an entry there.
        if (MainMenuGroup)
            MainMenuGroup->addAction(a);
        if (PopupMenuDBGrid)
            PopupMenuDBGrid->addAction(a);
        return a;
    };
    A_Vyuctovani = make("A_Vyuctovani", QStringLiteral("Vyúčtování"),
        QStringLiteral("Provede vyúčtování pro všechny osoby v seznamu"),
        &THierarchieOsobRefektaBrowser::A_VyuctovaniExecute);
    A_ObjednaniPodlePlanu = make("A_ObjednaniPodlePlanu", QStringLiteral("Objednání dle plánu"),
        QStringLiteral("Objednání dle plánu"), &THierarchieOsobRefektaBrowser::A_ObjednaniPodlePlanuExecute);
    A_VyhledatPodleNacteneKarty = make("A_VyhledatPodleNacteneKarty", QStringLiteral("Vyhledat podle karty"),
        QStringLiteral("Načte kartu a vyhledá v seznamu strávníka s touto kartou."),
        &THierarchieOsobRefektaBrowser::A_VyhledatPodleNacteneKartyExecute);
}

void THierarchieOsobRefektaBrowser::CreateCustom()
{
    // The actions already exist here, since the constructor built them; only their visibility is
    // still to be settled.
    THierarchieOsobBrowser::CreateCustom();
    adjustServiceActions();
}

void THierarchieOsobRefektaBrowser::adjustServiceActions()
{
    // An action whose subsystem is not in the program is not offered.
    const bool accounting = bool(PersonListAccounting());
    A_Vyuctovani->setVisible(accounting);
    A_Vyuctovani->setEnabled(accounting);
    // Ordering needs the accounting too, because A_ObjednaniPodlePlanuExecute asks it whether the
    // chosen range touches a closed period.
    const bool ordering = accounting && PersonListOrdering();
    A_ObjednaniPodlePlanu->setVisible(ordering);
    A_ObjednaniPodlePlanu->setEnabled(ordering);
}

// ---------------------------------------------------------------- the static filter

QString THierarchieOsobRefektaBrowser::getStaticFilter()
{
    TMainDataModule* dm = MainDM();
    if (!dm)
        return {};
    // The day is a whole day: its date literal means the same as the
    // date-and-time one, which Firebird cannot compare with a DATE column.
    const QString D = dateSQL(referenceDay());
    const QString base = QStringLiteral("select P.RC from PracovniPomer P where (P.RC = Osoba.RC)");
    QString status;
    // Each branch leaves its last "exists(" open. The person type condition can then be appended
    // inside that subquery, and the bracket added after it closes the whole. A new branch must end
    // the same way or the SQL no longer balances.
    switch (radioGroupItemIndex()) {
    case 1:
        // Active means started by D and not ended by D, the end day itself being excluded. A
        // relation ending on 31 May is active at D = 30 May but not at D = 31 May.
        status = QStringLiteral("exists(") + base + QStringLiteral(" and (P.DatumNastupu <= ") + D
            + QStringLiteral(") and  ((P.DatumUkonceni is null) or (P.DatumUkonceni > ") + D + QStringLiteral("))");
        break;
    case 2:
        // Persons with no relation active at D but with at least one relation at all. The person
        // type, when set, narrows only the second subquery.
        status = QStringLiteral("(not exists(") + base + QStringLiteral(" and (P.DatumNastupu <= ") + D
            + QStringLiteral(") and ((P.DatumUkonceni is null) or (P.DatumUkonceni > ") + D
            + QStringLiteral(")))) AND exists(") + base;
        break;
    default:
        // True for every person as it stands. With a person type set, it keeps persons without a
        // relation and those having a relation of that type.
        status = QStringLiteral("(not exists(") + base + QStringLiteral(")) OR exists(") + base;
    }
    if (jenTypOsoby())
        status += QStringLiteral(" and (P.Zamestnanec = %1)").arg(typOsoby());
    status += QStringLiteral(")");
    QStringList parts { status, dm->FiltrPodlePravaNaPristupoveSkupiny(QStringLiteral("Osoba"), true) };
    const int type = typRozdeleni();
    // The tree's item of unassigned persons takes precedence over a division code. A person is
    // left out as soon as one assignment of the type overlaps the period: it starts by the last
    // day and ends on or after the first, or has no end.
    if (nezarazeniSelected())
        parts << QStringLiteral("NOT EXISTS (SELECT * FROM RozdeleniOsob  WHERE RozdeleniOsob.RC = Osoba.RC    AND "
                                "RozdeleniOsob.KodTypuRozdeleni = ")
                + QString::number(type) + QStringLiteral("   AND (RozdeleniOsob.PlatnostOd <= ") + periodLastSQL()
                + QStringLiteral(")   AND ((RozdeleniOsob.PlatnostDo >= ") + periodFirstSQL()
                + QStringLiteral(") OR (RozdeleniOsob.PlatnostDo IS NULL)))");
    else if (const QString code = restrictingDivision(); !code.isEmpty())
        parts << dm->FiltrPodleRozdeleni(type, code, true, 0, vcetnePodrizenych(), QStringLiteral("Osoba"), true);
    return ConcatenateWherePartsOfSQL(parts);
}

// ---------------------------------------------------------------- batch work over the list

void THierarchieOsobRefektaBrowser::forEachListedPerson(const QString& caption, const QString& relationsWhere,
    const std::function<void(const QString& RC, const QString& OsobniCislo, TDateTime DatumNastupu)>& work,
    QStringList& errors)
{
    // Work is called once for each matching working relation, so a person with two of them gets
    // two calls within one progress step. A closed or missing dataset ends the method without an
    // error.
    TCustomADODataSet* ds = mainDataSet();
    if (!ds || !ds->Active())
        return;
    std::unique_ptr<TProgressObject> progress(TProgressObject::CreateProgressBar(caption, true, true, false));
    // An empty list still gets a maximum of 1, so the bar never has a zero range.
    progress->SetMaxValue(qMax(1, ds->RecordCount()));
    progress->Show();
    TADOQuery relations;
    relations.setConnection(MainDM()->Connection.get());
    // relationsWhere is pasted straight after the RC condition, so it must be empty or begin with
    // " and". Relations are handled from the oldest entry date on.
    relations.SQL().setText(QStringLiteral("select RC, OsobniCislo, DatumNastupu from PracovniPomer where (RC = :RC)")
        + relationsWhere + QStringLiteral(" order by DatumNastupu"));
    // The loop moves the grid's own dataset. The guard keeps the grid still meanwhile and returns
    // to the first row on each way out, an exception included.
    ControlsOffFromFirst off(*ds);
    int row = 0;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        progress->SetDetailLabelCaption(ds->FieldByName(QStringLiteral("jmeno")).AsString() + QLatin1Char(' ')
            + ds->FieldByName(QStringLiteral("prijmeni")).AsString());
        const QString RC = ds->FieldByName(QStringLiteral("rc")).AsString();
        relations.Close();
        relations.Parameters().ParamByName(QStringLiteral("RC")).Value = RC;
        relations.Open();
        for (relations.First(); !relations.Eof(); relations.Next()) {
            const QString oc = relations.FieldByName(QStringLiteral("OsobniCislo")).AsString();
            const TDateTime entry = relations.FieldByName(QStringLiteral("DatumNastupu")).AsDateTime();
            // A failure in one relation is noted and the next one goes on. An abort is passed up
            // instead and ends the whole batch, so the caller's closing log entry and messages are
            // skipped as well.
            try {
                work(RC, oc, entry);
            } catch (const EAbort&) {
                throw;
            } catch (const std::exception& e) {
                errors << ExceptionMessage(e);
            }
        }
        relations.Close();
        if (progressObserver())
            progressObserver()(*progress, row);
        ++row;
        // The stop is looked at only after a row is finished, so a person's relations are never
        // left half walked by it. Work done up to then stays.
        if (progress->Step()) {
            errors << Interrupted;
            break;
        }
    }
    progress->Hide();
}

void THierarchieOsobRefektaBrowser::reportErrors(
    const QString& description, const QString& category, const QString& comment, const QStringList& errors)
{
    MainDM()->addRecordToLog(
        description, category, comment + QStringLiteral("\r\r") + errors.join(QStringLiteral("\r\n")));
}

void THierarchieOsobRefektaBrowser::A_VyuctovaniExecute()
{
    if (!PersonListAccounting())
        return;
    if (!QuestMsg(QStringLiteral("Opravdu si přejete provést vyúčtování pro všechny osoby v seznamu?"), true))
        return;
    settleListedPersons();
}

void THierarchieOsobRefektaBrowser::settleListedPersons()
{
    // Fetched again here because the ordering also calls this method directly. The shared pointer
    // keeps the service alive for the whole run.
    const std::shared_ptr<IPersonListAccounting> accounting = PersonListAccounting();
    if (!accounting)
        return;
    TADOConnection& c = *MainDM()->Connection;
    const TDateTime S = accounting->Get_PocatekPrvnihoOtevrenehoObdobi(c);
    QStringList errors;
    // Relations that ended before the first open period are skipped. With S = 1 May, one that
    // ended on 30 April is left out and one that ended on 1 May is settled. Errors arrive in two
    // ways: added by the service itself, or caught by the loop.
    forEachListedPerson(
        QStringLiteral("Vyúčtování"),
        QStringLiteral(" and ((DatumUkonceni >= %1) or (DatumUkonceni is null))").arg(dateSQL(S)),
        [&](const QString& RC, const QString& oc, TDateTime entry) {
            accounting->Vyuctovani_PracovniPomer(c, RC, oc, entry, errors);
        },
        errors);
    if (errors.isEmpty()) {
        MainDM()->addRecordToLog(QStringLiteral("Vyúčtování stravy"), QStringLiteral("Vyúčtování"),
            QStringLiteral("Vyúčtování stravy ze seznamu strávníků proběhlo v pořádku."));
        InfoMsg(QStringLiteral("Vyúčtování proběhlo v pořádku."));
        return;
    }
    reportErrors(QStringLiteral("Chyby při vyúčtování stravy"), QStringLiteral("Vyúčtování"),
        QStringLiteral("Při vyúčtování stravy ze seznamu strávníků se vyskytly chyby!"), errors);
    if (WarnQuestMsg(QStringLiteral("Při vyúčtování se vyskytly chyby!\r\nPřejete si zobrazit seznam chyb?"), true))
        ShowStringListViewer(QStringLiteral("Chyby"), errors, true);
}

// Ordering is proposed from tomorrow at the earliest. For the period 1 to 31 May, today 20 April
// gives 1 to 31 May and today 10 May gives 11 to 31 May. Today 31 May moves the start to 1 June,
// and the end is raised to 1 June too, so the range is never reversed.
void THierarchieOsobRefektaBrowser::proposedOrderingRange(
    TDateTime periodFirst, TDateTime periodLast, TDateTime today, TDateTime& from, TDateTime& to)
{
    from = CutTime(periodFirst);
    if (CutTime(today) >= from)
        from = CutTime(today) + 1;
    to = CutTime(periodLast);
    if (to < from)
        to = from;
}

void THierarchieOsobRefektaBrowser::A_ObjednaniPodlePlanuExecute()
{
    const std::shared_ptr<IPersonListAccounting> accounting = PersonListAccounting();
    const std::shared_ptr<IPersonListOrdering> ordering = PersonListOrdering();
    if (!accounting || !ordering)
        return;
    TDateTime from = 0, to = 0;
    proposedOrderingRange(periodFirstDay(), periodLastDay(), Date(), from, to);
    // The dialog changes from and to in place, so everything below works with the user's range and
    // not with the proposal.
    const bool chosen = rangeDialog()
        ? rangeDialog()(from, to)
        : TDatumOdOdForm::VratDatumOdDo(
            this, from, to, QStringLiteral("Objednání podle stravovacího plánu"), QStringLiteral("Objednat"));
    if (!chosen)
        return;
    TADOConnection& c = *MainDM()->Connection;
    // Checked before the question, so that nothing is ordered when even a part of the range is
    // closed. The exception is shown by the action's wrapper.
    if (accounting->JeUzavreneObdobiVIntervalu(c, from, to))
        throw Exception(
            QStringLiteral("Nelze provést objednávky pro zadaný rozsah datumů! Některé období je již uzavřeno!"));
    if (!QuestMsg(
            QStringLiteral("Opravdu si přejete hromadně objednat pro všechny osoby v seznamu na období od %1 do %2?")
                .arg(DateToStr(from), DateToStr(to)),
            true))
        return;
    QStringList errors;
    // Takes relations that overlap the range: begun by its last day and not ended before its
    // first.
    forEachListedPerson(
        QStringLiteral("Objednání podle stravovacích plánů"),
        QStringLiteral(" and (DatumNastupu <= %1) and ((DatumUkonceni >= %2) or (DatumUkonceni is null))")
            .arg(dateSQL(to), dateSQL(from)),
        [&](const QString& RC, const QString& oc, TDateTime entry) {
            ordering->VygenerujObjednavkyOsoby(c, RC, oc, entry, from, to, errors);
        },
        errors);
    if (errors.isEmpty()) {
        MainDM()->addRecordToLog(QStringLiteral("Objednávání podle plánů"), QStringLiteral("Stravovací plán"),
            QStringLiteral("Objednání podle stravovacích plánů ze seznamu strávníků proběhlo v pořádku."));
        // The settlement starts without its own question, since this one has just been answered.
        // It is offered only after a run without errors.
        if (QuestMsg(QStringLiteral("Objednávání proběhlo v pořádku. Přejete si provést vyúčtování?"), true))
            settleListedPersons();
        return;
    }
    reportErrors(QStringLiteral("Chyby při objednávání podle plánů"), QStringLiteral("Stravovací plán"),
        QStringLiteral("Při objednávání podle stravovacích plánů se vyskytly chyby!"), errors);
    if (WarnQuestMsg(QStringLiteral("Při objednávání se vyskytly chyby!\r\nPřejete si zobrazit seznam chyb?"), true))
        ShowStringListViewer(QStringLiteral("Chyby"), errors, true);
}

void THierarchieOsobRefektaBrowser::A_VyhledatPodleNacteneKartyExecute()
{
    TMainDataModule* dm = MainDM();
    if (!dm)
        return;
    TWaitCursor hourglass;
    // Waits up to 5000 ms for a medium; an empty key ends the search without a message.
    const QString key = mediumReader() ? mediumReader()(5000) : dm->readCurrentIDMedium(5000, true);
    if (key.isEmpty())
        return;
    QString RC, oc;
    TDateTime entry = 0;
    const bool second = dm->settings && dm->settings->pouzivatProNacitaniKodMedia2();
    if (!dm->findWorkingRelationAccordingToIDMedium(key, RC, oc, entry, second))
        return;
    // Only rows of the current list are searched. A person hidden by the filters is not found, and
    // the method ends quietly.
    TCustomADODataSet* ds = mainDataSet();
    if (!ds || !ds->Active() || !ds->Locate(QStringLiteral("rc"), RC))
        return;
    // Locate has made the found person's row current, and that is the row to be edited.
    editRecord();
}
