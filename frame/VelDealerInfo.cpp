/*
 * Fills a contact card from two ini files found by the executable's name. loadFromINIFile empties
 * the card and then applies the same section from the cards file and from the installation's ini
 * file, so the second replaces the first as a whole and not key by key. Both go through a small
 * parser that returns lower-cased names with their values. A missing file, a failed read and a
 * missing section all give an empty map, which readSection takes as no card.
 */
#include "frame/VelDealerInfo.h"

#include "database/DBStructureFile.h"
#include "foundation/GSysUtil.h"
#include "platform/os/OsEnvironment.h"

#include <QFileInfo>
#include <QHash>

namespace {

// The keys of one section of an ini file, lower-cased names. Our own
// reader: QSettings would rewrite keys and read escapes into the values.
QHash<QString, QString> iniSection(const QString& fileName, const QString& section)
{
    QHash<QString, QString> values;
    if (!QFileInfo(fileName).isFile())
        return values;
    QStringList lines;
    try {
        lines = ReadEditedTextFileLines(fileName);
    } catch (const std::exception&) {
        return values;
    }
    bool inSection = false;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Both the brackets and the inner blanks go, so "[ Servis ]" matches the section
            // "servis". A section that appears twice is read as one.
            inSection = line.mid(1, line.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips a line without "=" (-1) and one with nothing before it (0).
        if (eq <= 0)
            continue;
        const QString name = line.left(eq).trimmed().toLower();
        // The first of two equal names wins. Only the first "=" splits, so "a=b=c" gives the value
        // "b=c".
        if (!values.contains(name))
            values.insert(name, line.mid(eq + 1).trimmed());
    }
    return values;
}

} // namespace

QString TDealerInfo::iniFileName()
{
    return FileNamedAfterExecutable(QStringLiteral(".ini"), OsProgramFilePath());
}

QString TDealerInfo::cardsFileName()
{
    return FileNamedAfterExecutable(QStringLiteral(".cards.ini"), OsProgramFilePath());
}

bool TDealerInfo::readSection(const QString& fileName, const QString& section)
{
    const QHash<QString, QString> v = iniSection(fileName, section);
    // Tested before the first assignment, so a refused section leaves the card untouched.
    if (v.value(QStringLiteral("firma")).isEmpty())
        return false;
    firma = v.value(QStringLiteral("firma"));
    mesto = v.value(QStringLiteral("mesto"));
    ulice = v.value(QStringLiteral("ulice"));
    PSC = v.value(QStringLiteral("psc"));
    telefon = v.value(QStringLiteral("telefon"));
    fax = v.value(QStringLiteral("fax"));
    internet = v.value(QStringLiteral("internet"));
    e_mail = v.value(QStringLiteral("email"));
    return true;
}

void TDealerInfo::loadFromINIFile(const QString& Section)
{
    try {
        *this = TDealerInfo();
        readSection(cardsFileName(), Section);
        readSection(iniFileName(), Section);
    } catch (const std::exception&) {
    }
}
