#pragma once

#include "foundation/ConfigurationContainer.h"

#include <QList>
#include <QString>

#include <utility>
#include <vector>

// The report manager's exchange files: one report (.RMR), a category with
// its reports (.RMC) and the whole content of a manager, all in the
// container's stream form.
namespace ReportExchange {

inline const QString ReportExtension = QStringLiteral(".RMR");
inline const QString CategoryExtension = QStringLiteral(".RMC");

enum class TImportKind { Unknown, Report, Category, CategoryAndReports };

// By ContainerType: "RM_REPORT", "RM_CATEGORY" or "RM_CATEGORYANDREPORTS".
TImportKind classify(const TGConfigurationContainer& content);

// A report of an exchange file: its title (the element name in a category
// file) and its full contents.
struct TExchangeReport {
    QString title;
    const TGConfigurationContainer* contents = nullptr;
};

// An .RMR: a copy of the full contents with the manager number and the
// holding category's title and name.
TGContainerPtr reportFileContent(const TGConfigurationContainer& reportContents, int managerNumber,
    const QString& categoryTitle, const QString& categoryName);
// An .RMC: the category contents with the manager number under
// "CatagoryContent", and each report's contents with the holding category
// under "ReportList", named by its title. Two titles that are one element
// name (case ignored) are refused, naming both.
TGContainerPtr categoryFileContent(const TGConfigurationContainer& categoryContents, int managerNumber,
    const QString& categoryTitle, const QString& categoryName, const QList<TExchangeReport>& reports);
// The whole content: "Categories" with one category file content per
// category, named by its title (titles equal but for case refused).
TGContainerPtr wholeContent(const QList<std::pair<QString, const TGConfigurationContainer*>>& categories);

// What an import reads of a category file: the category contents (without
// the manager number) and the reports in file order. Raises the container's
// missing-context error when "CatagoryContent" or "ReportList" is missing.
struct TCategoryFile {
    TGContainerPtr category;
    std::vector<std::pair<QString, TGContainerPtr>> reports;
};
TCategoryFile readCategoryFile(const TGConfigurationContainer& content);

// The folder (delimiter added), the title and the extension. A title
// holding "/" or "\" is refused: it would leave the folder.
QString exchangeFileName(const QString& folder, const QString& title, const QString& extension);
// Writes the content under that name, replacing an existing file only
// after the question (default No), as a whole; false when the user kept
// the file.
bool saveExchangeFile(const QString& fileName, const TGConfigurationContainer& content);
// The title an imported object takes: the file name without its extension.
QString importTitle(const QString& fileName);

} // namespace ReportExchange
