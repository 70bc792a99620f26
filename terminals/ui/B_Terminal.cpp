/*
 * Shows the rows of table Terminal in a browser grid, with an optional narrowing to kinds 3 and 4.
 * The query is built once, and its look-up fields turn three code columns into readable names that
 * the grid columns then refer to by field name. The check box above the grid is both the stored
 * choice and the source of the filter text. Kinds 3 and 4 are written out separately in the edit
 * check, the filter and the row colours, so a change to one has to be carried to the others.
 */
#include "terminals/ui/B_Terminal.h"

#include "client/mainDM.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "frame/DbGrRowS.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/DBGrids.h"
#include "terminals/ui/B_Karta.h"
#include "terminals/ui/F_Terminal.h"

#include <QCheckBox>
#include <QHBoxLayout>

namespace {

// The configuration key shared by the constructor, which reads the choice, and the click handler,
// which writes it; renaming it loses choices already stored.
const QString kJenRefektove = QStringLiteral("QF_JenRefektove");

// Returns the list unopened and owned by the caller. Without a main data module it has no
// connection either, which addTerminalLookups checks before opening.
std::unique_ptr<TADOQuery> lookupList(const char* name, const QString& sql)
{
    auto q = std::make_unique<TADOQuery>(QString::fromLatin1(name));
    q->CursorLocation = clUseClient;
    q->LockType = ltReadOnly;
    q->SQL().setText(sql);
    if (TAbstractDataModule* dm = MainDataModule())
        q->setConnection(dm->Connection.get());
    return q;
}

} // namespace

// Null or non-numeric values give false, because the conversion either fails or yields a number
// other than 3 or 4. So 3 and "4" pass, while 5 and "abc" do not.
bool IsRefektaTerminalKind(const QVariant& kodUrceni)
{
    bool ok = false;
    const int kind = kodUrceni.toInt(&ok);
    return ok && (kind == 3 || kind == 4);
}

TTerminalLookupLists::~TTerminalLookupLists() = default;

// The look-up fields keep plain pointers to the three lists, so the lists must outlive q; they are
// members here for that reason.
void TTerminalLookupLists::addTerminalLookups(TADOQuery& q)
{
    m_refekty = lookupList("Q_Refekty",
        QStringLiteral("select Kod, Popis from Rozdeleni where KodTypuRozdeleni = 8 order by Popis"));
    m_urceni = lookupList("Q_UrceniTerminalu", QStringLiteral("select Kod, Popis from S_UrceniTerminalu order by Kod"));
    m_umisteni = lookupList("Q_Umisteni", QStringLiteral("select Kod, Popis from Umisteni order by Kod"));
    // Each field takes the row's key, finds the list row with the same Kod and shows its Popis: a
    // terminal with KodUrceni 3 shows the Popis of the S_UrceniTerminalu row whose Kod is 3.
    auto lookup = [&](const char* name, const QString& label, const char* key, TADOQuery* list) {
        TField& look = q.AddField(QString::fromLatin1(name), ftString, 80, fkLookup);
        look.setDisplayLabel(label);
        look.KeyFields = QString::fromLatin1(key);
        look.LookupDataSet = list;
        look.LookupKeyFields = QStringLiteral("Kod");
        look.LookupResultField = QStringLiteral("Popis");
    };
    lookup("PopisRefekty", _(QStringLiteral("Refekta")), "KodRozdeleni", m_refekty.get());
    lookup("PopisUrceni", _(QStringLiteral("Určení terminálu")), "KodUrceni", m_urceni.get());
    lookup("PopisUmisteni", _(QStringLiteral("Umístění")), "KodUmisteni", m_umisteni.get());
    for (TADOQuery* list : { m_refekty.get(), m_urceni.get(), m_umisteni.get() })
        if (list->Connection())
            list->Open();
}

TCSB_Terminaly::TCSB_Terminaly(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractClientServerBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(_(QStringLiteral("Terminály")));
    auto* row = new QHBoxLayout(PanelFastFilter);
    row->setContentsMargins(4, 2, 4, 2);
    CB_JenRefektove = new QCheckBox(_(QStringLiteral("Jen refektí terminály")), PanelFastFilter);
    CB_JenRefektove->setObjectName(QStringLiteral("CB_JenRefektove"));
    row->addWidget(CB_JenRefektove);
    row->addStretch(1);
    PanelFastFilter->setVisible(true);
    // The stored choice, before the handler listens.
    CB_JenRefektove->setChecked(ccf && ccf->currentGetBooleanDefault(kJenRefektove, false));
    // Qt emits clicked for user action but not for setChecked, so restoring the choice neither
    // stores nor filters. Exceptions are caught here because they must not leave a slot into Qt's
    // event loop; EAbort ends the action silently.
    connect(CB_JenRefektove, &QCheckBox::clicked, this, [this] {
        try {
            CB_JenRefektoveClick();
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
        }
    });
}

TCSB_Terminaly::~TCSB_Terminaly() = default;

// Later calls return the query made by the first. m_ownedQuery owns it and ADOQuery is just a
// second pointer to it. Without a connection the query gets no fields, labels or look-ups here.
TCustomADODataSet* TCSB_Terminaly::getBrowserDataSet()
{
    if (m_ownedQuery)
        return m_ownedQuery.get();
    auto q = std::make_unique<TADOQuery>(QStringLiteral("ADOQuery"));
    ADOQuery = q.get();
    q->CursorType = ctStatic;
    q->SQL().setText(QStringLiteral("select * from Terminal"));
    q->setUniqueTable(QStringLiteral("Terminal"));
    if (TAbstractDataModule* dm = MainDataModule(); dm && dm->Connection) {
        q->setConnection(dm->Connection.get());
        // The fields have to exist before the loop below can label them and before look-up fields
        // are added beside them.
        dm->createPersistentFields(*q, false);
        const struct {
            const char* field;
            const char* label;
        } labels[] = { { "Kod", "Kód" }, { "Popis", "Popis" }, { "TextNaTerminalu", "Text na terminálu" },
            { "KodRozdeleni", "Kód refekty" }, { "Driver", "Driver" }, { "NazevPocitace", "Název počítače" },
            { "PouzitKodKarty2", "Použít kód karty 2" }, { "PouzitJenPrimarniIDMedia", "Použít jen primární ID média" },
            { "ZapisovatDoLOGSouboru", "Zapisovat do Log souboru" }, { "LOGSoubor", "Log soubor" },
            { "generovatMaxDnuDopredu", "Generovat max. dnů dopředu" } };
        // FindField gives null for a column the table lacks, so that label is skipped instead of
        // raising an error.
        for (const auto& l : labels)
            if (TField* f = q->FindField(QString::fromLatin1(l.field)))
                f->setDisplayLabel(_(QString::fromUtf8(l.label)));
        addTerminalLookups(*q);
    }
    m_ownedQuery = std::move(q);
    return m_ownedQuery.get();
}

TBrowserFormClass TCSB_Terminaly::getBrowserFormClass()
{
    return TBrowserFormClass::of<TForm_Terminal>();
}

// Replaces the whole column set between BeginUpdate and EndUpdate, in the order of the name list.
// The three Popis... look-up names must match those given in addTerminalLookups.
void TCSB_Terminaly::createDBGridColumns()
{
    TDBGridColumns& columns = DBGrid->Columns();
    columns.BeginUpdate();
    columns.Clear();
    const bool twoCodes = UsesTwoMediumCodes();
    for (const char* name : { "Kod", "Popis", "TextNaTerminalu", "KodRozdeleni", "PopisRefekty", "PopisUrceni",
             "PopisUmisteni", "Driver", "NazevPocitace", "PouzitKodKarty2", "PouzitJenPrimarniIDMedia",
             "ZapisovatDoLOGSouboru", "LOGSoubor", "generovatMaxDnuDopredu" }) {
        // The second-code column appears just where the installation gives media two codes.
        if (!twoCodes && qstrcmp(name, "PouzitKodKarty2") == 0)
            continue;
        columns.Add()->setFieldName(QString::fromLatin1(name));
    }
    columns.setState(TDBGridColumns::csCustomized);
    columns.EndUpdate();
    TAbstractClientServerBrowser::createDBGridColumns();
}

// Colours rows by KodUrceni: 3 takes the first setting, 4 the second, and other kinds match
// neither. The second is copied once the first is complete, so text colour, condition type and
// field name carry over.
void TCSB_Terminaly::loadDefaultRowSettings()
{
    TDBGridRowSettingsRec ordering;
    ordering.description = _(QStringLiteral("Objednávací"));
    ordering.backgroundcolor = RGBColor(186, 220, 220);
    ordering.textcolor = -1;
    ordering.conditiontype = rctVALUES;
    ordering.fieldname = QStringLiteral("KodUrceni");
    ordering.values = QStringLiteral("3");
    TDBGridRowSettingsRec dispensing = ordering;
    dispensing.description = _(QStringLiteral("Výdajový"));
    dispensing.backgroundcolor = RGBColor(255, 226, 198);
    dispensing.values = QStringLiteral("4");
    rowSettings->LoadSettingsFromArray({ ordering, dispensing });
}

// The condition repeats the kinds of IsRefektaTerminalKind as filter text; an unticked box yields
// an empty string.
QString TCSB_Terminaly::getStaticFilter()
{
    return CB_JenRefektove->isChecked() ? QStringLiteral("(KodUrceni = 3) OR (KodUrceni = 4)") : QString();
}

// The choice is stored even when the user may not read the table; only the refiltering depends on
// that right. The filter reads the box itself, so it also works without a configuration.
void TCSB_Terminaly::CB_JenRefektoveClick()
{
    if (ccf)
        ccf->currentSetBooleanDefault(kJenRefektove, CB_JenRefektove->isChecked(), false);
    if (userCanReadTable)
        activateCurrentFilter();
}

// The computer name is set after the base has handled the new record, so this empty value replaces
// whatever was there.
void TCSB_Terminaly::onNewRecordAction()
{
    TAbstractClientServerBrowser::onNewRecordAction();
    mainDataSet()->FieldByName(QStringLiteral("NazevPocitace")).setValue(QString());
}

// Throws before the base starts editing when the current row's kind is neither 3 nor 4, a null
// kind included. The tests run left to right, so the field is read only from an open dataset with
// rows; otherwise the call goes straight to the base.
void TCSB_Terminaly::editRecord()
{
    TCustomADODataSet* ds = mainDataSet();
    if (ds && ds->Active() && !ds->IsEmpty() && !IsRefektaTerminalKind(ds->FieldByName(QStringLiteral("KodUrceni")).Value()))
        throw Exception(_(QStringLiteral("Nelze editovat vybraný terminál. Není určen pro refektu!")));
    TAbstractClientServerBrowser::editRecord();
}
