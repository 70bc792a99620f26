/*
 * Edits the items of one menu template in a grid and in a panel bound to the same data source. A
 * new item is saved through postCurrentRecord, which obtains a serial number and runs the base
 * post inside the numbering callback. Before a post, beforePostAction ties a new item to the
 * master's current template and has checkOverlap compare the item with the stored ones, where a
 * clash ends in an exception. The list of meal types is opened when the browser is shown and
 * closed when it is hidden.
 */
#include "domain/ordering/ui/BI_PolozkaSablonyJidelnicku.h"

#include "database/DBUtils.h"
#include "domain/ordering/ui/MealsCommon.h"
#include "foundation/Exceptions.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>

// The order must match the captions in the constructor, as both arrays are read with the same
// index. The names also serve checkOverlap, which reads them from both the edited and the stored
// record.
const char* const TPolozkaSablonyJidelnickuBrowser::WeekdayFields[7]
    = { "denTydne_Po", "denTydne_Ut", "denTydne_St", "denTydne_Ct", "denTydne_Pa", "denTydne_So", "denTydne_Ne" };

// The type list is created before its data source, which takes a pointer to it; the members'
// declaration order in the class guarantees this.
TPolozkaSablonyJidelnickuBrowser::TPolozkaSablonyJidelnickuBrowser(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractNestedBrowser(AOwner, _ccf, _IDParameter, _extraData)
    , Q_TypDennihoJidla(mealsui::ListQuery(
          "Q_TypDennihoJidla", QStringLiteral("SELECT kod, popis FROM TypDennihoJidla ORDER BY poradi")))
    , DS_TypDennihoJidla(std::make_unique<TDataSource>(Q_TypDennihoJidla.get()))
{
    EditPanel = new QFrame(this);
    EditPanel->setObjectName(QStringLiteral("EditPanel"));
    EditPanel->setFrameShape(QFrame::StyledPanel);
    ClientLayout->addWidget(EditPanel);
    auto* grid = new QGridLayout(EditPanel);
    grid->setContentsMargins(6, 4, 6, 4);
    TDataSource* s = DataSource;
    auto edit = [&](const char* name, const QString& field, int width) {
        return mealsui::BoundEdit(EditPanel, s, name, field, width);
    };
    auto label
        = [&](const QString& text, int row, int column) { grid->addWidget(new QLabel(text, EditPanel), row, column); };
    auto check = [&](const char* name, const QString& field, const QString& caption) {
        return mealsui::BoundCheckBox(EditPanel, s, name, field, caption);
    };
    label(QStringLiteral("Číslo"), 0, 0);
    DBEditCisloNabidky = edit("DBEditCisloNabidky", QStringLiteral("cisloNabidky"), 60);
    grid->addWidget(DBEditCisloNabidky, 0, 1);
    label(QStringLiteral("Typ"), 0, 2);
    DBLCB_TypDennihoJidla = new TDBLookupComboBox(EditPanel);
    DBLCB_TypDennihoJidla->setObjectName(QStringLiteral("DBLCB_TypDennihoJidla"));
    DBLCB_TypDennihoJidla->setDataSource(s);
    DBLCB_TypDennihoJidla->setDataField(QStringLiteral("typDennihoJidla"));
    DBLCB_TypDennihoJidla->setListSource(DS_TypDennihoJidla.get());
    DBLCB_TypDennihoJidla->setKeyField(QStringLiteral("kod"));
    // The combo box stores kod in the item; list field index 1, counted from zero, selects popis
    // from the two list fields.
    DBLCB_TypDennihoJidla->setListField(QStringLiteral("kod;popis"));
    DBLCB_TypDennihoJidla->setListFieldIndex(1);
    grid->addWidget(DBLCB_TypDennihoJidla, 0, 3, 1, 3);
    label(QStringLiteral("Popis"), 1, 0);
    DBEditPopisNabidky = edit("DBEditPopisNabidky", QStringLiteral("popisNabidky"), 0);
    grid->addWidget(DBEditPopisNabidky, 1, 1, 1, 5);
    label(QStringLiteral("- v terminálu"), 2, 0);
    DBEditPopisVTerminalu = edit("DBEditPopisVTerminalu", QStringLiteral("popisNabidkyVTerminalu"), 0);
    grid->addWidget(DBEditPopisVTerminalu, 2, 1, 1, 5);
    label(QStringLiteral("- jazyk 2"), 3, 0);
    DBEditPopisJazyk2 = edit("DBEditPopisJazyk2", QStringLiteral("popisNabidky_Jazyk2"), 0);
    grid->addWidget(DBEditPopisJazyk2, 3, 1, 1, 5);
    DBCheckBoxObjednavkyNepovoleny = check(
        "DBCheckBoxObjednavkyNepovoleny", QStringLiteral("objednavkyNepovoleny"), QStringLiteral("Neobjednávat"));
    grid->addWidget(DBCheckBoxObjednavkyNepovoleny, 4, 1);
    label(QStringLiteral("(informativní položka)"), 4, 2);
    DBCheckBoxOmezitMaxPocet = check("DBCheckBoxOmezitMaxPocet", QStringLiteral("omezit_MaxPocetObjOsoby"),
        QStringLiteral("Max. počet obj. na osobu -->"));
    grid->addWidget(DBCheckBoxOmezitMaxPocet, 4, 3);
    DBEditMaxPocetObjOsoby = edit("DBEditMaxPocetObjOsoby", QStringLiteral("maxPocetObjOsoby"), 60);
    grid->addWidget(DBEditMaxPocetObjOsoby, 4, 4);
    auto* norms = new QGridLayout;
    static const char letters[] = "ABCDE";
    // Each portion size takes two grid columns, label and edit, with the maximum count in row 0
    // and the price in row 1. For i = 1 the letter is B, the fields are maxPocetPorci_B and
    // cenaJidla_B, and the columns are 2 and 3.
    for (int i = 0; i < 5; ++i) {
        const QString l = QString(QLatin1Char(letters[i]));
        norms->addWidget(new QLabel(QStringLiteral("Max. počet -%1-").arg(l), EditPanel), 0, 2 * i);
        // The byte array behind constData() is a temporary that lives until the end of this
        // statement, so the name pointer must not be kept in a variable for later use.
        DBEditMaxPocetPorci[i] = edit(QStringLiteral("DBEditMaxPocetPorci_%1").arg(l).toLatin1().constData(),
            QStringLiteral("maxPocetPorci_") + l, 60);
        norms->addWidget(DBEditMaxPocetPorci[i], 0, 2 * i + 1);
        norms->addWidget(new QLabel(QStringLiteral("Cena -%1-").arg(l), EditPanel), 1, 2 * i);
        DBEditCena[i]
            = edit(QStringLiteral("DBEditCena_%1").arg(l).toLatin1().constData(), QStringLiteral("cenaJidla_") + l, 60);
        norms->addWidget(DBEditCena[i], 1, 2 * i + 1);
    }
    grid->addLayout(norms, 5, 0, 1, 6);
    auto* days = new QGroupBox(QStringLiteral("Vyberte dny, kdy se tato nabídka použije"), EditPanel);
    days->setObjectName(QStringLiteral("GroupBoxDny"));
    auto* dayLine = new QHBoxLayout(days);
    static const char* const captions[7] = { "Pondělí", "Úterý", "Středa", "Čtvrtek", "Pátek", "Sobota", "Neděle" };
    for (int i = 0; i < 7; ++i) {
        DBCheckBoxDen[i] = new TDBCheckBox(days);
        DBCheckBoxDen[i]->setObjectName(QStringLiteral("DBCheckBox_") + QString::fromLatin1(WeekdayFields[i]));
        DBCheckBoxDen[i]->setText(QString::fromUtf8(captions[i]));
        DBCheckBoxDen[i]->setDataSource(s);
        DBCheckBoxDen[i]->setDataField(QString::fromLatin1(WeekdayFields[i]));
        // The day fields hold 1 or 0; the grid's check box columns use the same pair, so a change
        // here has to be made there too.
        DBCheckBoxDen[i]->setValueChecked(QStringLiteral("1"));
        DBCheckBoxDen[i]->setValueUnchecked(QStringLiteral("0"));
        dayLine->addWidget(DBCheckBoxDen[i]);
    }
    grid->addWidget(days, 6, 0, 1, 6);
}

// The combo box is deleted with the base widget's children, after the members DS_TypDennihoJidla
// and Q_TypDennihoJidla are gone. Detaching it here keeps it from holding a pointer to a destroyed
// source.
TPolozkaSablonyJidelnickuBrowser::~TPolozkaSablonyJidelnickuBrowser()
{
    DBLCB_TypDennihoJidla->setListSource(nullptr);
}

TCustomADODataSet* TPolozkaSablonyJidelnickuBrowser::getBrowserDataSet()
{
    // Created once and then reused. The parameter is called serial like the master's key field
    // that templateSerial reads, and it limits the rows to one template.
    if (!m_ownedQuery) {
        m_ownedQuery = mealsui::ListQuery("Q_PolozkaSablonyJidelnicku",
            QStringLiteral("SELECT * FROM PolozkaSablonyJidelnicku WHERE serialSablony = :serial"));
        m_ownedQuery->LockType = ltOptimistic;
    }
    return m_ownedQuery.get();
}

void TPolozkaSablonyJidelnickuBrowser::createDBGridColumns()
{
    TDBGridColumns& columns = DBGrid->Columns();
    columns.BeginUpdate();
    columns.Clear();
    for (const char* name : { "cisloNabidky", "typDennihoJidla", "popisNabidky", "cenaJidla_A", "denTydne_Po",
             "denTydne_Ut", "denTydne_St", "denTydne_Ct", "denTydne_Pa", "denTydne_So", "denTydne_Ne" })
        columns.Add()->setFieldName(QString::fromLatin1(name));
    columns.setState(TDBGridColumns::csCustomized);
    columns.EndUpdate();
    TAbstractNestedBrowser::createDBGridColumns();
    // Titles are set after the base call and looked up by field name, so their order need not
    // follow the columns, and a column that is not found is passed over.
    static const char* const titles[][2]
        = { { "cisloNabidky", "Číslo" }, { "typDennihoJidla", "Typ" }, { "popisNabidky", "Popis" },
              { "cenaJidla_A", "Cena" }, { "denTydne_Po", "Po" }, { "denTydne_Ut", "Út" }, { "denTydne_St", "St" },
              { "denTydne_Ct", "Čt" }, { "denTydne_Pa", "Pá" }, { "denTydne_So", "So" }, { "denTydne_Ne", "Ne" } };
    for (const auto& t : titles)
        if (TColumn* c = columns.FindColumn(QString::fromLatin1(t[0]))) {
            c->setTitleCaption(QString::fromUtf8(t[1]));
            // Only the weekday columns share this prefix; they become narrow check boxes instead
            // of showing the digits.
            if (QString::fromLatin1(t[0]).startsWith(QLatin1String("denTydne_"))) {
                c->setWidth(28);
                c->setCheckBox(QStringLiteral("1"), QStringLiteral("0"));
            }
        }
}

void TPolozkaSablonyJidelnickuBrowser::FormShow()
{
    // The list is opened before the base shows the form, so the type combo box has its rows by
    // then. Without a connection it stays closed.
    if (Q_TypDennihoJidla->Connection() && !Q_TypDennihoJidla->Active())
        Q_TypDennihoJidla->Open();
    TAbstractNestedBrowser::FormShow();
}

void TPolozkaSablonyJidelnickuBrowser::hideEvent(QHideEvent* event)
{
    TAbstractNestedBrowser::hideEvent(event);
    // Closing the list on hiding means that the next FormShow opens it again and reads the types
    // anew.
    if (Q_TypDennihoJidla->Active())
        Q_TypDennihoJidla->Close();
}

// A missing, closed or empty master gives 0, so callers need no check of their own before they
// read the number.
int TPolozkaSablonyJidelnickuBrowser::templateSerial() const
{
    TCustomADODataSet* master = masterDataSet();
    if (!master || !master->Active() || master->IsEmpty())
        return 0;
    return master->FieldByName(QStringLiteral("serial")).AsInteger();
}

void TPolozkaSablonyJidelnickuBrowser::beforePostAction()
{
    TAbstractNestedBrowser::beforePostAction();
    TCustomADODataSet* ds = mainDataSet();
    // Only a new item gets its template and, if still missing, its number here; an edited one
    // keeps both. On the way through postCurrentRecord the serial is already filled, so the second
    // step is skipped. The numbering is restricted to the current template, so a serial identifies
    // an item only together with serialSablony.
    if (ds->State() == dsInsert) {
        ds->FieldByName(QStringLiteral("serialSablony")).setAsInteger(templateSerial());
        // A row posted by the grid itself, outside the numbered insert.
        if (ds->FieldByName(QStringLiteral("serial")).IsNull() && ds->Connection())
            ds->FieldByName(QStringLiteral("serial"))
                .setAsInteger(getNextRecordSerialNumber(*ds->Connection(), QStringLiteral("PolozkaSablonyJidelnicku"),
                    QStringLiteral("serial"), QStringLiteral("serialSablony = %1").arg(templateSerial())));
    }
    // This must follow the assignment above, because the check reads serialSablony from the record
    // being posted.
    checkOverlap();
}

// Looks up the template's stored items with the same offer number and type, then compares them day
// by day. If this item is used on Monday and Tuesday, a stored one for Tuesday and Friday raises
// the exception, while one for Wednesday alone passes. Without a connection nothing is compared.
void TPolozkaSablonyJidelnickuBrowser::checkOverlap()
{
    TCustomADODataSet* ds = mainDataSet();
    TADOConnection* c = ds->Connection();
    if (!c)
        return;
    TADOQuery others(QStringLiteral("Q_Prekryv"));
    others.setConnection(c);
    others.LockType = ltReadOnly;
    QString sql = QStringLiteral("SELECT * FROM PolozkaSablonyJidelnicku WHERE serialSablony = :sablona AND "
                                 "cisloNabidky = :cislo AND typDennihoJidla = :typ");
    // An edited item is itself among the stored rows and would clash with its own days, so its
    // serial is excluded. A new item is not stored yet and needs no exclusion.
    const bool editing = ds->State() == dsEdit;
    if (editing)
        sql += QStringLiteral(" AND serial <> :serial");
    others.SQL().setText(sql);
    others.Parameters().ParamByName(QStringLiteral("sablona")).Value
        = ds->FieldByName(QStringLiteral("serialSablony")).Value();
    others.Parameters().ParamByName(QStringLiteral("cislo")).Value
        = ds->FieldByName(QStringLiteral("cisloNabidky")).Value();
    others.Parameters().ParamByName(QStringLiteral("typ")).Value
        = ds->FieldByName(QStringLiteral("typDennihoJidla")).Value();
    if (editing)
        others.Parameters().ParamByName(QStringLiteral("serial")).Value
            = ds->FieldByName(QStringLiteral("serial")).Value();
    others.Open();
    // A null day counts as not used, the same as 0.
    auto set = [](const TField& f) { return !f.IsNull() && f.AsInteger() != 0; };
    for (; !others.Eof(); others.Next())
        for (const char* day : WeekdayFields) {
            const QString name = QString::fromLatin1(day);
            if (set(ds->FieldByName(name)) && set(others.FieldByName(name)))
                throw Exception(
                    QStringLiteral("Chyba - u některých položek pro stejný den se překrývá číslo nabídky!"));
        }
}

// Only an insert with a connection goes through the numbering; an edit, or a call without a data
// set, is left to the base method.
void TPolozkaSablonyJidelnickuBrowser::postCurrentRecord()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds || ds->State() != dsInsert || !ds->Connection()) {
        TAbstractNestedBrowser::postCurrentRecord();
        return;
    }
    const int serial = templateSerial();
    // The condition includes the word WHERE here, whereas getNextRecordSerialNumber in
    // beforePostAction is given the bare condition. For template 7 it reads "WHERE serialSablony =
    // 7".
    InsertWithNextSerialNumber(*ds->Connection(), QStringLiteral("PolozkaSablonyJidelnicku"), QStringLiteral("serial"),
        QStringLiteral("WHERE serialSablony = %1").arg(serial), [&](int n) {
            // The number is set before the base post, so that beforePostAction finds it filled and
            // does not draw another.
            ds->FieldByName(QStringLiteral("serial")).setAsInteger(n);
            TAbstractNestedBrowser::postCurrentRecord();
            // The base post can return without an exception and still leave the row in insert
            // state. EAbort then keeps the callback from ending as if the row had been saved.
            if (ds->State() == dsInsert)
                throw EAbort(QString());
        });
}
