/*
 * Holds the steps around a change of division membership: permission and questions before a move,
 * the insertion or deletion of one row, the report afterwards, and the check of dates edited in
 * place. For a move the order matters: PovolitPresunClenstvi runs the dates dialog, and
 * VlozClenstviDleVoleb later reads back what was chosen there. The error list belongs to the
 * caller, who passes it to each of these stages. Dates are compared and bound as whole days.
 */
#include "domain/persons/divisions/U_ClenstviRozdeleni.h"

#include "client/mainDM.h"
#include "database/DBSecurity.h"
#include "database/DBStructure.h"
#include "domain/persons/divisions/F_RozdeleniDatumy.h"
#include "domain/persons/divisions/U_RozdeleniUtils.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"

#include <cmath>

namespace {

// Raises instead of returning null, so callers can use Connection without a test of their own.
TAbstractDataModule& module()
{
    TAbstractDataModule* dm = MainDataModule();
    if (!dm || !dm->Connection)
        throw Exception(QStringLiteral("Není vytvořen datový modul aplikace."));
    return *dm;
}

QVariant dayValue(TDateTime value)
{
    return QVariant(QDateTimeFromDateTime(std::floor(value)));
}

QString textLiteral(const QString& s)
{
    return DB_VariantToSQLConst(std::nullopt, QVariant(s), false);
}

// 0 stands for an empty date here and in dayOfValue, so a field and its old value can be compared
// directly.
TDateTime dayOfField(const TField& f)
{
    return f.IsNull() ? 0 : std::floor(f.AsDateTime());
}

TDateTime dayOfValue(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return 0;
    return std::floor(DateTimeFromQDateTime(v.toDateTime()));
}

} // namespace

QString RozdeleniOsobTitle()
{
    TAbstractDataModule* dm = MainDataModule();
    if (dm && dm->structure) {
        const QString title = dm->structure->getTableTitle(RozdeleniOsobTable);
        if (!title.isEmpty())
            return title;
    }
    return RozdeleniOsobTable;
}

// The order is rights, question, dialog: a missing right raises before anything is asked, and a
// declined question never opens the dialog. The list of errors is cleared only on the way to true,
// so a declined move leaves it as it was.
bool PovolitPresunClenstvi(
    QWidget* owner, bool onlySelected, bool toLeft, const QStringList& questions, QStringList& errors)
{
    TAbstractDataModule& dm = module();
    const TSecurity* sec = dm.security.get();
    if (!toLeft && sec && !sec->getRightTableInsert(RozdeleniOsobTable))
        throw Exception(Format(_(QStringLiteral("Na vkládání nových záznamů do tabulky: \"%s\" nemáte právo!")),
            { RozdeleniOsobTitle() }));
    if (toLeft && sec && !sec->getRightTableDelete(RozdeleniOsobTable))
        throw Exception(
            Format(_(QStringLiteral("Na rušení záznamů v tabulce: \"%s\" nemáte právo!")), { RozdeleniOsobTitle() }));
    const TMainDataModule* main = MainDM();
    const bool ask = !main || !main->settings || main->settings->PotvrzovatPresunMeziSeznamy();
    if (ask) {
        // Removing all rows gives 2 + 1 = 3, the last of the four questions; adding the selected
        // ones gives 0.
        const int index = (toLeft ? 2 : 0) + (onlySelected ? 0 : 1);
        if (!QuestMsg(questions.value(index), true))
            return false;
    }
    if (!toLeft && !TForm_RozdeleniDatumy::Execute(owner))
        return false;
    errors.clear();
    return true;
}

void NastavParametryPracovnihoPomeru(TParameters& parameters)
{
    for (const char* name : { "RC", "OsobniCislo" }) {
        TParameter& text = parameters.ParamByName(QString::fromLatin1(name));
        text.DataType = ftString;
        text.Size = 15;
    }
    parameters.ParamByName(QStringLiteral("DatumNastupu")).DataType = ftDate;
}

// The choices are read anew for each row. The returned flag is dropped, because
// VlozOsobuDoRozdeleni has by then either put the refusal into errors or shown the database
// failure itself.
void VlozClenstviDleVoleb(TCustomADODataSet& division, TCustomADODataSet& person, QStringList& errors)
{
    const TRozdeleniDatumyVolby v = TForm_RozdeleniDatumy::NactiVolby();
    VlozOsobuDoRozdeleni(division.FieldByName(QStringLiteral("KodTypuRozdeleni")).AsString(),
        division.FieldByName(QStringLiteral("Kod")).AsString(), person.FieldByName(QStringLiteral("RC")).AsString(),
        person.FieldByName(QStringLiteral("OsobniCislo")).AsString(),
        person.FieldByName(QStringLiteral("DatumNastupu")).AsDateTime(), v.platnostOd, v.platnostDo, v.sKoncem,
        v.pokracovatVZaznamu, v.prvniDleNastupu, errors);
}

void ZobrazChybyPresunuClenstvi(const QStringList& errors)
{
    if (errors.isEmpty())
        return;
    const QString title = _(QStringLiteral("Chyby při vkládání osob do rozdělení"));
    // Logged before the question, so the refusals are kept even when the user does not want to see
    // them.
    module().addRecordToLog(title, KategorieSkupinyRozdeleni,
        _(QStringLiteral("Chyby :")) + QLatin1Char('\r') + errors.join(QStringLiteral("\r\n"))
            + QStringLiteral("\r\n"));
    if (QuestMsg(_(QStringLiteral("Při vkládání osob došlo k chybám")) + QLatin1Char('\r')
                + _(QStringLiteral("Zobrazit tyto chyby?")),
            true))
        ShowStringListViewer(title, errors);
}

void SmazClenstvi(const QString& typ, const QString& rozdeleni, const QString& RC, const QString& osobniCislo,
    TDateTime datumNastupu, TDateTime platnostOd, const QString& srcDescription)
{
    TWaitCursor hourglass;
    TAbstractDataModule& dm = module();
    bool ok = false;
    const int typeCode = typ.trimmed().toInt(&ok);
    const QVariant typValue = ok ? QVariant(typeCode) : QVariant(typ);
    // This bound statement is what runs; logText repeats it with literals for the log, so a
    // changed condition has to be changed in both. PlatnostOd belongs to the key, because the same
    // division can be held in several periods.
    const QString sql = QStringLiteral("delete from RozdeleniOsob where KodTypuRozdeleni = ? and Rozdeleni = ? and "
                                       "RC = ? and OsobniCislo = ? and DatumNastupu = ? and PlatnostOd = ?");
    const QString logText = QStringLiteral("delete from RozdeleniOsob where KodTypuRozdeleni = ")
        + (ok ? QString::number(typeCode) : textLiteral(typ)) + QStringLiteral(" and Rozdeleni = ")
        + textLiteral(rozdeleni) + QStringLiteral(" and RC = ") + textLiteral(RC)
        + QStringLiteral(" and OsobniCislo = ") + textLiteral(osobniCislo) + QStringLiteral(" and DatumNastupu = ")
        + dm.dateToSQLConst(std::floor(datumNastupu), false) + QStringLiteral(" and PlatnostOd = ")
        + dm.dateToSQLConst(std::floor(platnostOd), false);
    try {
        dm.Connection->Execute(
            sql, { typValue, rozdeleni, RC, osobniCislo, dayValue(datumNastupu), dayValue(platnostOd) });
    } catch (const std::exception& e) {
        dm.DBLogExecuteError(logText, QString::fromUtf8(e.what()), srcDescription);
        throw;
    }
    dm.DBLogExecute(logText, srcDescription);
}

void KontrolaUpravyClenstvi(TCustomADODataSet& ds)
{
    if (ds.State() != dsEdit)
        return;
    TField& od = ds.FieldByName(QStringLiteral("PlatnostOd"));
    TField& dO = ds.FieldByName(QStringLiteral("PlatnostDo"));
    const TDateTime oldOd = dayOfValue(od.OldValue());
    const TDateTime oldDo = dayOfValue(dO.OldValue());
    const TDateTime newOd = dayOfField(od);
    const TDateTime newDo = dayOfField(dO);
    // Whole days are compared, so an edit that alters only the time of day, or another field,
    // needs no check.
    if (oldOd == newOd && oldDo == newDo)
        return;
    TField& rozdeleni = ds.FieldByName(QStringLiteral("Rozdeleni"));
    const QVariant oldRozdeleni = rozdeleni.OldValue();
    // The stored row still carries the old division and start, so these identify the row to leave
    // out. If a start moves from 1.1. to 1.2., a search for 1.2. would miss the row, and it could
    // be found overlapping itself.
    KontrolaZmenyPlatnostiClenstvi(ds.FieldByName(QStringLiteral("KodTypuRozdeleni")).AsString(),
        ds.FieldByName(QStringLiteral("RC")).AsString(), ds.FieldByName(QStringLiteral("OsobniCislo")).AsString(),
        ds.FieldByName(QStringLiteral("DatumNastupu")).AsDateTime(),
        { oldRozdeleni.isNull() ? rozdeleni.AsString() : oldRozdeleni.toString(), oldOd }, newOd, newDo);
}

void NastavPlatnostDoText(TField& field, const QString& text)
{
    QString compact = text;
    compact.remove(QLatin1Char(' '));
    if (compact.isEmpty() || compact == QStringLiteral(".."))
        field.Clear();
    else
        field.setAsString(text);
}

// The 1 in the mask keeps the separators in the text, so an emptied field arrives as separators
// and blanks. That is why PlatnostDo also needs NastavPlatnostDoText.
void NastavPolePlatnosti(TField& field, const QString& label)
{
    field.setDisplayLabel(label);
    field.DisplayFormat = QStringLiteral("d/m/yyyy");
    field.EditMask = QStringLiteral("!99/99/0000;1; ");
}
