/*
 * Fills the template lines for one employment at a time and writes them to the export file. A
 * variable is looked up through resolveVariable first and in the employment's account row second;
 * if neither has a value, the whole line is dropped. openAccountRow has to run before the lines
 * are expanded, because it positions the shared account query and sets m_hasAccountRow, on which
 * the account lookup relies.
 */
#include "agents/expimp/RefektaExport.h"

#include "foundation/GStrUtil.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/CodePage1250.h"

#include <QIODevice>

TManagerExportu_Refekta::~TManagerExportu_Refekta() = default;

namespace {
// The 0x1f separator keeps neighbouring parts apart: "1" with "23" and "12" with "3" give
// different keys. The entry date counts as a whole day, so a time of day on one side does not
// prevent a match.
QString accountKey(const QString& rc, const QString& osobniCislo, TDateTime datumNastupu)
{
    return rc + QChar(0x1f) + osobniCislo + QChar(0x1f) + QString::number(DateOf(datumNastupu).toJulianDay());
}
} // namespace

void TManagerExportu_Refekta::openAccountRow()
{
    // The month's account rows are read in one statement at the first
    // employment: nothing changes them while the export runs, and a read per
    // employment costs most of a large export.
    if (!Q_UcetStravnika) {
        Q_UcetStravnika = std::make_unique<TADOQuery>();
        Q_UcetStravnika->setConnection(connection);
        Q_UcetStravnika->SQL().setText(QStringLiteral("select * from UcetStravnikaZaObdobi where Obdobi = :obdobi"));
        TParameter& p = Q_UcetStravnika->Parameters().ParamByName(QStringLiteral("obdobi"));
        p.DataType = ftDate;
        p.Value = DateOf(firstDayOfCurrPeriod());
        Q_UcetStravnika->Open();
        TField& rc = Q_UcetStravnika->FieldByName(QStringLiteral("RC"));
        TField& number = Q_UcetStravnika->FieldByName(QStringLiteral("OsobniCislo"));
        TField& entry = Q_UcetStravnika->FieldByName(QStringLiteral("DatumNastupu"));
        m_accountRows.clear();
        m_zamRC = &Q_zam->FieldByName(QStringLiteral("RC"));
        m_zamOsobniCislo = &Q_zam->FieldByName(QStringLiteral("OsobniCislo"));
        m_zamDatumNastupu = &Q_zam->FieldByName(QStringLiteral("DatumNastupu"));
        // If two rows share a key, the later one wins, because QHash::insert replaces the stored
        // row number.
        for (Q_UcetStravnika->First(); !Q_UcetStravnika->Eof(); Q_UcetStravnika->Next())
            m_accountRows.insert(
                accountKey(rc.AsString(), number.AsString(), entry.AsDateTime()), Q_UcetStravnika->RecNo());
    }
    const auto row = m_accountRows.constFind(
        accountKey(m_zamRC->AsString(), m_zamOsobniCislo->AsString(), m_zamDatumNastupu->AsDateTime()));
    // Without a match the query stays on whatever row it was on, so this flag is what keeps
    // resolveAccountVariable from reading another employment's figures.
    m_hasAccountRow = row != m_accountRows.constEnd();
    if (m_hasAccountRow)
        Q_UcetStravnika->setRecNo(*row);
}

void TManagerExportu_Refekta::writeEmployee(QIODevice& file, int& lineNumber)
{
    openAccountRow();
    for (int i = 0; i < fmtList().size(); ++i) {
        // Trimming serves the test only; the line is expanded untrimmed, so its leading and
        // trailing blanks reach the file.
        const QString trimmed = fmtList()[i].trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('/')))
            continue;
        QString text;
        // A skipped or dropped line does not advance lineNumber, so the written lines are numbered
        // without gaps.
        if (!expandTemplateLine(i, lineNumber, text))
            continue;
        file.write(ToCP1250(text + QStringLiteral("\r\n")));
        ++lineNumber;
    }
}

// Text outside percent signs is copied, and text between a pair is a variable definition.
// "A%%B%X%" gives "A%B" followed by the value of X. On false, text holds only the part built so
// far and must not be written.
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
        // Without a closing sign the rest of the line is the definition, and i then passes the end
        // and stops the loop. A single % as the last character leaves an empty definition and so
        // yields "%".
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

bool TManagerExportu_Refekta::evaluateVariable(int lineIndex, int lineNumber, const QString& definition, QString& text)
{
    TVariableKind kind = vkText;
    QVariant value;
    // The order matters: an account field is reached only under a name that resolveVariable does
    // not resolve.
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
    if (!m_hasAccountRow)
        return false;
    const TField* f = Q_UcetStravnika->FindField(name);
    // A NULL field counts as missing, so the line is left out rather than written with a blank.
    if (!f || f->IsNull())
        return false;
    readFieldValue(*f, kind, value);
    return true;
}
