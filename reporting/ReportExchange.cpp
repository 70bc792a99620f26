/*
 * Builds, reads and names the files in which reports and categories travel between managers. The
 * content builders clone what they are given, add the origin to the clone and return a new tree,
 * so the caller's containers stay unchanged. Import goes the other way: classify tells the kind of
 * a loaded container, and readCategoryFile takes a category file apart into independent copies.
 * Saving is a separate step that can end in a refusal by the user, while names that cannot be
 * stored raise an exception.
 */
#include "reporting/ReportExchange.h"

#include "foundation/Format.h"
#include "foundation/ui/GMessags.h"
#include "reporting/ReportContents.h"
#include "reporting/ReportStore.h"

#include <QFileInfo>

namespace ReportExchange {

namespace {

// Compares each pair once and reports the first match: for "Mzdy", "Sklad", "mzdy" it names the
// first and the third. Exactly equal titles are refused as well.
void refuseCaseTwins(const QList<QString>& titles, const QString& text)
{
    for (qsizetype i = 0; i < titles.size(); ++i)
        for (qsizetype j = i + 1; j < titles.size(); ++j)
            if (titles[i].compare(titles[j], Qt::CaseInsensitive) == 0)
                throw TReportManagerException(Format(text, { titles[i], titles[j] }));
}

void addByName(TGConfigurationContainer& parent, const QString& name, TGContainerPtr node)
{
    // A negative index means the container did not take the name; without this check the node
    // would be missing from the file unnoticed.
    if (parent.currentAddItem(name, std::move(node)) < 0)
        throw TReportManagerException(Format(QStringLiteral("Název \"%s\" nelze uložit do souboru!"), { name }));
}

} // namespace

TImportKind classify(const TGConfigurationContainer& content)
{
    if (!content.isContainer())
        return TImportKind::Unknown;
    // An element of that name that is not a string makes the content Unknown rather than being
    // converted.
    const TGConfigurationContainer* type = content.currentFindElement(RM::ContainerType);
    if (!type || !type->isString())
        return TImportKind::Unknown;
    const QString value = type->asString();
    if (value == RM::ReportContainer)
        return TImportKind::Report;
    if (value == RM::CategoryContainer)
        return TImportKind::Category;
    if (value == RM::CategoryAndReportsContainer)
        return TImportKind::CategoryAndReports;
    return TImportKind::Unknown;
}

TGContainerPtr reportFileContent(const TGConfigurationContainer& reportContents, int managerNumber,
    const QString& categoryTitle, const QString& categoryName)
{
    TGContainerPtr file = reportContents.clone();
    file->currentSetInteger(RM::ManagerNumber, managerNumber, true);
    file->currentSetString(RM::OwnerCategoryTitle, categoryTitle, true);
    file->currentSetString(RM::OwnerCategoryName, categoryName, true);
    return file;
}

TGContainerPtr categoryFileContent(const TGConfigurationContainer& categoryContents, int managerNumber,
    const QString& categoryTitle, const QString& categoryName, const QList<TExchangeReport>& reports)
{
    QList<QString> titles;
    for (const TExchangeReport& r : reports)
        titles << r.title;
    // Done before anything is built, so the message can name both titles; a failing add further
    // down knows just one.
    refuseCaseTwins(titles,
        QStringLiteral("Sestavy \"%s\" a \"%s\" se liší jen velikostí písmen, do jednoho souboru je uložit nelze!"));
    TGContainerPtr file = TGConfigurationContainer::Create();
    file->currentSetString(RM::ContainerType, RM::CategoryAndReportsContainer, true);
    TGContainerPtr category = categoryContents.clone();
    // The manager number goes into the category alone; the reports beneath it carry the title and
    // name of their category instead.
    category->currentSetInteger(RM::ManagerNumber, managerNumber, true);
    addByName(*file, RM::CatagoryContent, std::move(category));
    TGContainerPtr list = TGConfigurationContainer::Create();
    for (const TExchangeReport& r : reports) {
        // A report without contents is still listed, with nothing but the two owner elements.
        TGContainerPtr report = r.contents ? r.contents->clone() : TGConfigurationContainer::Create();
        report->currentSetString(RM::OwnerCategoryTitle, categoryTitle, true);
        report->currentSetString(RM::OwnerCategoryName, categoryName, true);
        addByName(*list, r.title, std::move(report));
    }
    addByName(*file, RM::ReportList, std::move(list));
    return file;
}

TGContainerPtr wholeContent(const QList<std::pair<QString, const TGConfigurationContainer*>>& categories)
{
    QList<QString> titles;
    for (const auto& c : categories)
        titles << c.first;
    refuseCaseTwins(titles,
        QStringLiteral("Kategorie \"%s\" a \"%s\" se liší jen velikostí písmen, do jednoho souboru je uložit nelze!"));
    TGContainerPtr file = TGConfigurationContainer::Create();
    TGContainerPtr list = TGConfigurationContainer::Create();
    // A category without content becomes an empty container, so its title is kept.
    for (const auto& [title, content] : categories)
        addByName(*list, title, content ? content->clone() : TGConfigurationContainer::Create());
    addByName(*file, RM::Categories, std::move(list));
    return file;
}

TCategoryFile readCategoryFile(const TGConfigurationContainer& content)
{
    // The raising look-ups give the container's own missing-context error.
    TGContainerPtr copy = content.clone();
    // The context is moved on the clone, because content is const. Both pointers lead into that
    // clone and end with it, which is why the result is cloned once more.
    TGConfigurationContainer* category = copy->setContext(RM::CatagoryContent, false);
    copy->setContext(QString(), false);
    TGConfigurationContainer* list = copy->setContext(RM::ReportList, false);
    copy->setContext(QString(), false);
    TCategoryFile result;
    result.category = category->clone();
    // Takes out what categoryFileContent added; the number describes the exporting manager, not
    // the category.
    result.category->currentDeleteItem(RM::ManagerNumber);
    for (qint32 i = 0; i < list->currentCount(); ++i) {
        const TGConfigurationContainer* report = list->currentItems(i);
        // Plain values in the list are skipped without an error.
        if (report->isContainer())
            result.reports.emplace_back(list->currentNames(i), report->clone());
    }
    return result;
}

QString exchangeFileName(const QString& folder, const QString& title, const QString& extension)
{
    if (title.contains(QLatin1Char('/')) || title.contains(QLatin1Char('\\')))
        throw TReportManagerException(Format(
            QStringLiteral("Název \"%s\" obsahuje znak \"/\" nebo \"\\\" a nemůže být názvem souboru!"), { title }));
    // An empty folder stays empty, giving a relative name; "/tmp" and "Mzdy" with ".RMR" give
    // "/tmp/Mzdy.RMR".
    QString path = folder;
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + title + extension;
}

bool saveExchangeFile(const QString& fileName, const TGConfigurationContainer& content)
{
    // The question is asked only when the file exists; a refusal returns before anything is
    // written.
    if (QFileInfo::exists(fileName)
        && !QuestMsg(
            Format(QStringLiteral("Soubor: \"%s\" již existuje.\r\nMá být tento soubor přepsán?"), { fileName }),
            false))
        return false;
    content.saveToFile(fileName);
    return true;
}

QString importTitle(const QString& fileName)
{
    // Cuts at the last dot only, so "Mzdy 2.1.RMR" gives "Mzdy 2.1".
    return QFileInfo(fileName).completeBaseName();
}

} // namespace ReportExchange
