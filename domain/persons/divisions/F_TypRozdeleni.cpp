/*
 * Checks the memberships of a division type for overlaps or gaps and builds the form that edits
 * the type. The scan reads RozdeleniOsob in an order that puts the rows of one working relation
 * next to each other, then judges each row against the one before it. The form runs that scan
 * twice over: as advice when a rule box is ticked, and as a condition of saving in
 * beforePostAction, where an offence throws before the base class is called. A ticked box alone
 * therefore promises nothing about the stored rows.
 */
#include "domain/persons/divisions/F_TypRozdeleni.h"

#include "database/DBSecurity.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/DBCtrls.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Drops the time of day, so two moments of one day compare as equal: 45000.75 becomes 45000. A
// null date becomes 0, which the scan reads as "no date".
TDateTime dayField(TADOQuery& q, const QString& name)
{
    TField& f = q.FieldByName(name);
    return f.IsNull() ? 0 : std::floor(f.AsDateTime());
}

// Both texts are kept untranslated and go through _() where they are used, so the click handlers
// and beforePostAction share one wording.
const QString NelzeDuplicitu = QStringLiteral("Nelze zapnout kontrolu duplicity. Odstraňte chyby uvedené v hlášení.");
const QString NelzeMezery = QStringLiteral("Nelze zapnout kontrolu mezer. Odstraňte nejdříve chyby uvedené v hlášení.");

} // namespace

// One pass over neighbouring rows is enough to tell whether an offence exists. The result is one
// line per offending pair, so a working relation with three bad pairs appears three times. The
// last row of a relation is not judged for its end, which may stay open.
QStringList ScanTypuRozdeleni(TADOConnection& connection, const QString& typ, bool gaps)
{
    TADOQuery q;
    q.setConnection(&connection);
    q.CursorLocation = clUseClient;
    q.SQL().Add(QStringLiteral("select RC, OsobniCislo, DatumNastupu, PlatnostOd, PlatnostDo from RozdeleniOsob"));
    q.SQL().Add(QStringLiteral("where KodTypuRozdeleni = :typ"));
    // The comparison below looks one row back, so this order is part of the algorithm: the first
    // three columns keep a working relation together and the dates put its memberships in
    // sequence.
    q.SQL().Add(QStringLiteral("order by RC, OsobniCislo, DatumNastupu, PlatnostOd, PlatnostDo"));
    bool ok = false;
    // A code that reads as a whole number is bound as a number, anything else as the text it came
    // in.
    const int code = typ.trimmed().toInt(&ok);
    q.Parameters().ParamByName(QStringLiteral("typ")).Value = ok ? QVariant(code) : QVariant(typ);
    q.Open();
    QStringList lines;
    if (q.IsEmpty())
        return lines;
    // The first row only primes the "previous row" variables; the loop starts with the second.
    q.First();
    QString rc = q.FieldByName(QStringLiteral("RC")).AsString();
    QString oc = q.FieldByName(QStringLiteral("OsobniCislo")).AsString();
    TDateTime dn = std::floor(q.FieldByName(QStringLiteral("DatumNastupu")).AsDateTime());
    TDateTime od = dayField(q, QStringLiteral("PlatnostOd"));
    TDateTime dO = dayField(q, QStringLiteral("PlatnostDo"));
    for (q.Next(); !q.Eof(); q.Next()) {
        const QString rc2 = q.FieldByName(QStringLiteral("RC")).AsString();
        const QString oc2 = q.FieldByName(QStringLiteral("OsobniCislo")).AsString();
        const TDateTime dn2 = std::floor(q.FieldByName(QStringLiteral("DatumNastupu")).AsDateTime());
        const TDateTime od2 = dayField(q, QStringLiteral("PlatnostOd"));
        const TDateTime do2 = dayField(q, QStringLiteral("PlatnostDo"));
        if (rc2 == rc && oc2 == oc && dn2 == dn) {
            // Say the previous row runs from day 100 to 110. A next start of 110 is an overlap
            // (110 <= 110), 111 passes both tests, and 113 passes the overlap test but fails the
            // gap test, since 113 is not 110 + 1. An open end (0) followed by another row fails
            // both.
            const bool error = gaps ? (dO == 0 || od2 != dO + 1) : (od2 <= od || dO == 0 || od2 <= dO);
            if (error)
                lines << (gaps ? QStringLiteral("Chyba mezer u zaměstnance s RČ : ")
                               : QStringLiteral("Chyba duplicity u zaměstnance s RČ : "))
                        + rc + QStringLiteral(", Os.č.: ") + oc + QStringLiteral(", Nástupem : ") + DateToStr(dn);
        }
        // The row becomes the previous one even when it was an offender or began a new working
        // relation, so each pair is judged on its own dates.
        rc = rc2;
        oc = oc2;
        dn = dn2;
        od = od2;
        dO = do2;
    }
    return lines;
}

TForm_TypRozdeleni::TForm_TypRozdeleni(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserForm(AOwner, _ccf, _extraData)
{
    setWindowTitle(_(QStringLiteral("Typ rozdělení")));
    HelpContext = 1730;
    auto* grid = new QGridLayout(DataPanel);
    int row = 0;
    // The helper puts label and edit in one grid row and then advances the shared row counter, so
    // the order of the calls is the order on the screen.
    auto edit = [&](const char* name, const QString& field, const QString& label) {
        auto* e = new TDBEdit(DataPanel);
        e->setObjectName(QString::fromLatin1(name));
        e->setDataSource(DataSource);
        e->setDataField(field);
        auto* l = new QLabel(label, DataPanel);
        l->setBuddy(e);
        grid->addWidget(l, row, 0);
        grid->addWidget(e, row++, 1);
        return e;
    };
    // Makes the box but does not place it: the rule boxes share their row with a note, the others
    // span both columns.
    auto check = [&](const char* name, const QString& field, const QString& caption) {
        auto* c = new TDBCheckBox(DataPanel);
        c->setObjectName(QString::fromLatin1(name));
        c->setText(caption);
        c->setDataSource(DataSource);
        c->setDataField(field);
        // These values go to the field, and beforePostAction compares the same field with 1. The
        // two must stay in step.
        c->setValueChecked(QStringLiteral("1"));
        c->setValueUnchecked(QStringLiteral("0"));
        return c;
    };
    // The note's label is returned through the last argument, so the form's own pointer is set
    // along with the box.
    auto rule
        = [&](const char* name, const QString& field, const QString& caption, const QString& note, QLabel*& label) {
              TDBCheckBox* c = check(name, field, caption);
              label = new QLabel(note, DataPanel);
              label->setWordWrap(true);
              grid->addWidget(c, row, 0);
              grid->addWidget(label, row++, 1);
              return c;
          };
    DBEditKod = edit("DBEditKod", QStringLiteral("Kod"), _(QStringLiteral("Kód")));
    DBEditPopis = edit("DBEditPopis", QStringLiteral("Popis"), _(QStringLiteral("Popis")));
    CB_ZakazatDuplicitu = rule("CB_ZakazatDuplicitu", QStringLiteral("ZakazatDuplicitu"),
        _(QStringLiteral("Zakázat duplicitní záznamy")),
        _(QStringLiteral("(povolí nebo zakáže u zaměstnanců překrývání platností rozdělení s tímto typem)")),
        LabelZakazatDuplicitu);
    CB_ZakazatMezery = rule("CB_ZakazatMezery", QStringLiteral("ZakazatMezery"), _(QStringLiteral("Zakázat mezery")),
        _(QStringLiteral("(povolí nebo zakáže u zaměstnanců mezery mezi záznamy platností rozdělení s tímto typem)")),
        LabelZakazatMezery);
    CB_ZakazatZmenuVUzavObdobi = rule("CB_ZakazatZmenuVUzavObdobi", QStringLiteral("ZakazatZmenuVUzavObdobi"),
        _(QStringLiteral("Zakázat změny v uzavřeném období")),
        _(QStringLiteral("(povolí nebo zakáže u zaměstnanců provádět změny platností rozdělení s tímto typem v "
                         "obdobích, která jsou již uzavřena)")),
        LabelZakazatZmenuVUzavObdobi);
    CB_Aktivni = check("CB_Aktivni", QStringLiteral("Aktivni"), _(QStringLiteral("Aktivní")));
    grid->addWidget(CB_Aktivni, row++, 0, 1, 2);
    BevelAgendy = new QFrame(DataPanel);
    BevelAgendy->setObjectName(QStringLiteral("BevelAgendy"));
    BevelAgendy->setFrameShape(QFrame::HLine);
    grid->addWidget(BevelAgendy, row++, 0, 1, 2);
    // The first text of a pair is both the field name and the tail of the object name: "Cinnosti"
    // gives the box CB_Cinnosti. The captions contain Czech letters and are therefore read as
    // UTF-8 below.
    const std::pair<const char*, const char*> agendas[] = { { "Cinnosti", "Povolit agendu činností" },
        { "Dokumenty", "Povolit agendu dokumentů" }, { "Pomucky", "Povolit agendu pracovních pomůcek" },
        { "Povinnosti", "Povolit agendu povinností" }, { "Dovednosti", "Povolit agendu dovedností" },
        { "Skoleni", "Povolit agendu školení" }, { "LekarskeProhlidky", "Povolit agendu zdravotních prohlídek" },
        { "Rizika", "Povolit agendu rizik" }, { "Hodnoceni", "Povolit agendu účelů hodnocení" } };
    for (const auto& [field, caption] : agendas) {
        const QByteArray name = QByteArray("CB_") + field;
        TDBCheckBox* c = check(name.constData(), QString::fromLatin1(field), _(QString::fromUtf8(caption)));
        grid->addWidget(c, row++, 0, 1, 2);
        agendaCheckBoxes << c;
    }
    // The clicked signal comes from a user's click and not from setChecked, so code that merely
    // sets a box starts no scan.
    connect(CB_ZakazatDuplicitu, &QCheckBox::clicked, this, [this] { CB_ZakazatDuplicituClick(); });
    connect(CB_ZakazatMezery, &QCheckBox::clicked, this, [this] { CB_ZakazatMezeryClick(); });
    connect(CB_Aktivni, &QCheckBox::clicked, this, [this] { CB_AktivniClick(); });
}

TForm_TypRozdeleni::~TForm_TypRozdeleni() = default;

void TForm_TypRozdeleni::FormShow()
{
    TAbstractBrowserForm::FormShow();
    // The agendas are kept with the row for other programs; this one has none.
    BevelAgendy->setVisible(false);
    for (TDBCheckBox* c : agendaCheckBoxes)
        c->setVisible(false);
    // The layouts take in the hidden boxes first, or their minimum keeps
    // the old height.
    for (QWidget* w = DataPanel; w; w = w == this ? nullptr : w->parentWidget())
        if (w->layout())
            w->layout()->activate();
    resize(width(), 370);
    // The click handler has not run yet when the form opens, so the boxes get their first enabled
    // state here.
    adjustRuleCheckBoxes();
}

QString TForm_TypRozdeleni::recordType() const
{
    TCustomADODataSet* ds = mainDataSet();
    return ds ? ds->FieldByName(QStringLiteral("Kod")).AsString() : QString();
}

// Shared by both checks. The result says whether the rule holds, not what the user answered:
// declining to see the list still gives false. Without a data module or connection nothing is
// scanned and the result is true.
bool TForm_TypRozdeleni::scan(const QString& typ, bool gaps)
{
    TAbstractDataModule* dm = MainDataModule();
    if (!dm || !dm->Connection)
        return true;
    QStringList lines;
    {
        // The inner block destroys the wait cursor before the question is asked.
        TWaitCursor hourglass;
        lines = ScanTypuRozdeleni(*dm->Connection, typ, gaps);
    }
    if (lines.isEmpty())
        return true;
    const QString what = gaps ? QStringLiteral("Při kontrole mezer došlo k chybám ")
                              : QStringLiteral("Při kontrole duplicity došlo k chybám ");
    if (QuestMsg(what + QLatin1Char('\r') + QStringLiteral("Zobrazit tyto chyby?"), true))
        ShowStringListViewer(
            gaps ? QStringLiteral("Chyby výpočtu mezer") : QStringLiteral("Chyby výpočtu duplicity"), lines);
    return false;
}

bool TForm_TypRozdeleni::KontrolaDuplicityTypu(const QString& typ)
{
    return scan(typ, false);
}

bool TForm_TypRozdeleni::KontrolaMezerTypu(const QString& typ)
{
    return scan(typ, true);
}

// Unticking needs no scan. An offence is only reported here and the box is left as it is; the
// refusal comes in beforePostAction.
void TForm_TypRozdeleni::CB_ZakazatDuplicituClick()
{
    if (CB_ZakazatDuplicitu->isChecked() && !KontrolaDuplicityTypu(recordType()))
        InfoMsg(_(NelzeDuplicitu));
}

void TForm_TypRozdeleni::CB_ZakazatMezeryClick()
{
    if (CB_ZakazatMezery->isChecked() && !KontrolaMezerTypu(recordType()))
        InfoMsg(_(NelzeMezery));
}

void TForm_TypRozdeleni::CB_AktivniClick()
{
    adjustRuleCheckBoxes();
}

// A rule box is enabled when the type is active and the user may edit that column. With no
// security object the right counts as given. Only the enabled state changes; the ticks and the
// field values stay.
void TForm_TypRozdeleni::adjustRuleCheckBoxes()
{
    TAbstractDataModule* dm = MainDataModule();
    TSecurity* sec = dm ? dm->security.get() : nullptr;
    auto mayEdit = [sec](const char* column) {
        return !sec || sec->getRightTableFieldEdit(QStringLiteral("TypRozdeleni"), QString::fromLatin1(column));
    };
    const bool active = CB_Aktivni->isChecked();
    CB_ZakazatDuplicitu->setEnabled(active && mayEdit("ZakazatDuplicitu"));
    CB_ZakazatMezery->setEnabled(active && mayEdit("ZakazatMezery"));
    CB_ZakazatZmenuVUzavObdobi->setEnabled(active && mayEdit("ZakazatZmenuVUzavObdobi"));
}

// Looks at the fields of the record rather than at the boxes, so a rule is enforced on each save
// that carries it, whether or not it was ticked just now.
void TForm_TypRozdeleni::beforePostAction()
{
    TCustomADODataSet* ds = mainDataSet();
    // A null field counts as a rule that is switched off.
    auto on = [ds](const char* column) {
        TField& f = ds->FieldByName(QString::fromLatin1(column));
        return !f.IsNull() && f.AsInteger() == 1;
    };
    // One list of offenders at a time: the overlap scan waits until the
    // gaps are mended.
    if (on("ZakazatMezery") && !KontrolaMezerTypu(recordType()))
        throw Exception(_(NelzeMezery));
    if (on("ZakazatDuplicitu") && !KontrolaDuplicityTypu(recordType()))
        throw Exception(_(NelzeDuplicitu));
    // Reached when neither scan has thrown, so the base class does its part only for a record
    // whose rules hold.
    TAbstractBrowserForm::beforePostAction();
}
