#include "agents/expimp/RefektaExport.h"

#include "foundation/GStrUtil.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/CodePage1250.h"

#include <QIODevice>

TManagerExportu_Refekta::~TManagerExportu_Refekta() = default;

void TManagerExportu_Refekta::openAccountRow()
{
    if (!Q_UcetStravnika) {
        Q_UcetStravnika = std::make_unique<TADOQuery>();
        Q_UcetStravnika->setConnection(connection);
        Q_UcetStravnika->SQL().setText(QStringLiteral(
            "select * from UcetStravnikaZaObdobi where Obdobi = :obdobi and RC = :rc and OsobniCislo = :osobniCislo "
            "and DatumNastupu = :datumNastupu"));
    }
    TADOQuery& q = *Q_UcetStravnika;
    q.Close();
    auto date = [&](const QString& name, TDateTime value) {
        TParameter& p = q.Parameters().ParamByName(name);
        p.DataType = ftDate;
        p.Value = DateOf(value);
    };
    date(QStringLiteral("obdobi"), firstDayOfCurrPeriod());
    q.Parameters().ParamByName(QStringLiteral("rc")).Value = Q_zam->FieldByName(QStringLiteral("RC")).AsString();
    q.Parameters().ParamByName(QStringLiteral("osobniCislo")).Value
        = Q_zam->FieldByName(QStringLiteral("OsobniCislo")).AsString();
    date(QStringLiteral("datumNastupu"), Q_zam->FieldByName(QStringLiteral("DatumNastupu")).AsDateTime());
    q.Open();
}

void TManagerExportu_Refekta::writeEmployee(QIODevice& file, int& lineNumber)
{
    // The account row of the month is read once per employment: nothing
    // changes it while the export runs.
    openAccountRow();
    for (int i = 0; i < fmtList().size(); ++i) {
        const QString trimmed = fmtList()[i].trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('/')))
            continue;
        QString text;
        if (!expandTemplateLine(i, lineNumber, text))
            continue;
        file.write(ToCP1250(text + QStringLiteral("\r\n")));
        ++lineNumber;
    }
    Q_UcetStravnika->Close();
}

bool TManagerExportu_Refekta::expandTemplateLine(int lineIndex, int lineNumber, QString& text)
{
    const QString& line = fmtList()[lineIndex];
    text.clear();
    qsizetype i = 0;
    while (i < line.size()) {
        const qsizetype open = line.indexOf(QLatin1Char('%'), i);
        if (open < 0) {
            text += QStringView(line).mid(i);
            break;
        }
        text += QStringView(line).mid(i, open - i);
        qsizetype close = line.indexOf(QLatin1Char('%'), open + 1);
        if (close < 0)
            close = line.size();
        const QString definition = line.mid(open + 1, close - open - 1);
        if (definition.isEmpty()) {
            text += QLatin1Char('%');
        } else {
            QString value;
            if (!evaluateVariable(lineIndex, lineNumber, definition, value))
                return false;
            text += value;
        }
        i = close + 1;
    }
    return true;
}

bool TManagerExportu_Refekta::evaluateVariable(
    int lineIndex, int lineNumber, const QString& definition, QString& text)
{
    TVariableKind kind = vkText;
    QVariant value;
    if (!resolveVariable(lineIndex, lineNumber, definition, kind, value)
        && !resolveAccountVariable(definition, kind, value))
        return false;
    text = formatVariable(lineIndex, definition, kind, value);
    return true;
}

bool TManagerExportu_Refekta::resolveAccountVariable(const QString& definition, TVariableKind& kind, QVariant& value)
{
    QString name, format;
    int width = 0;
    parseVariableDefinition(definition, name, format, width);
    if (!Q_UcetStravnika || !Q_UcetStravnika->Active() || Q_UcetStravnika->IsEmpty())
        return false;
    const TField* f = Q_UcetStravnika->FindField(name);
    if (!f || f->IsNull())
        return false;
    readFieldValue(*f, kind, value);
    return true;
}
