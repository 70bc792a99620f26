// Stored filters (containers of filter files and of filter rows) turned into
// WHERE texts over a fixed dataset: errors are fine, crashes are not.
#include "database/ContainerText.h"
#include "database/DBSecurity.h"
#include "database/DBSecurityRestrictions.h"
#include "database/DBStructure.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "frame/Editfilt.h"
#include "platform/data/DataSet.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// Holds the dataset, structure, security and parameters that stored filters are turned into SQL
// against. It is built once and then shared by all runs, while each run loads its own filter
// container and converts it without and with parameters. Settings are declared before the security
// object that receives their address, so they are destroyed after it.
struct Fixed {
    TADOQuery dataSet;
    TDBStructure structure { nullptr, QStringLiteral("FUZZ") };
    TGConfigurationContainer settings;
    std::unique_ptr<TSecurity> security;
    TGContainerPtr parameters = TGConfigurationContainer::Create();
    TFilterSQLContext context;

    Fixed()
    {
        dataSet.SQL().setText(QStringLiteral("SELECT * FROM FLTT"));
        // The fields cover different types, and some differ from the structure text below on
        // purpose of coverage: AKTIVNI is a smallint here but BOOLEAN there, while PLATNY and POZN
        // are missing there.
        dataSet.AddField(QStringLiteral("ID"), ftInteger);
        dataSet.AddField(QStringLiteral("JMENO"), ftString, 20);
        dataSet.AddField(QStringLiteral("CENA"), ftFloat);
        dataSet.AddField(QStringLiteral("NASTUP"), ftDate);
        dataSet.AddField(QStringLiteral("PRICHOD"), ftTime);
        dataSet.AddField(QStringLiteral("ZMENA"), ftDateTime);
        dataSet.AddField(QStringLiteral("AKTIVNI"), ftSmallint);
        dataSet.AddField(QStringLiteral("PLATNY"), ftBoolean);
        dataSet.AddField(QStringLiteral("POZN"), ftMemo);
        TGContainerPtr s = ReadContainerText(QStringLiteral(R"x(
dbStructureCCF { FLTT { Title = "F" Number = 1 Fields [
  ID { Type = "INTEGER" Primary = true } JMENO { Type = "varchar(20)" } CENA { Type = "FLOAT" }
  NASTUP { Type = "DATE" } PRICHOD { Type = "TIME" } ZMENA { Type = "TIMESTAMP" } AKTIVNI { Type = "BOOLEAN" }
] } }
FMDBReplicaType = 0 FDatabaseVersionTimeStamp = datetime 0 FReportsVersionTimeStamp = datetime 0
FRestructuringUncompleted = 0 FUncompleteRestructuringApplicationCode = ""
)x"),
            QStringLiteral("fuzz"));
        structure.loadFromCCF(s.get());
        security = std::make_unique<TSecurity>(nullptr, nullptr, &settings);
        // The builder is set on the class, not on this security object, and uses the same database
        // type as the context below.
        TSecurity::setRestrictionBuilder(std::make_shared<const TSecurityRestrictionBuilder>(cdtSQLite));
        parameters->setInteger(QStringLiteral("MIN"), 4, true);
        // The apostrophe makes this a value that cannot be put between SQL quotes unchanged.
        parameters->setString(QStringLiteral("TEXT"), QStringLiteral("a'b"), true);
        context.databaseType = cdtSQLite;
        context.security = security.get();
        // The context points into this very object, so a copied or moved Fixed would still refer
        // to the old one.
        context.structure = &structure;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built on the first call only; whatever a conversion changes in it carries over to later
    // inputs.
    static Fixed fixed;
    TGConfigurationContainer filter;
    QBuffer stream;
    stream.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    stream.open(QIODevice::ReadOnly);
    try {
        filter.loadFromStream(&stream);
    } catch (const Exception&) {
        return 0;
    }
    // The casts give both list items one type, without which the loop's list could not be deduced
    // from nullptr and a pointer.
    for (const TGConfigurationContainer* parameters : { static_cast<const TGConfigurationContainer*>(nullptr),
             static_cast<const TGConfigurationContainer*>(fixed.parameters.get()) }) {
        // Catching inside the loop lets the pass with parameters run even when the one without
        // them was refused.
        try {
            (void)TEditFilterForm::LoadToSQLExpr(fixed.context, fixed.dataSet, &filter, parameters);
        } catch (const Exception&) {
        }
    }
    return 0;
}
