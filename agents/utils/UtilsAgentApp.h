#pragma once

// The utilities agent: keeps parts of the organisation structure in step
// with others. Task 0 rebuilds the access groups of the application's
// security from one division type, task 1 the groups of persons (division
// type 7) from another type, task 2 copies the divisions and memberships of
// a source type into a destination type (optionally only chosen source
// divisions, or all their members into one chosen destination division).

#include "agents/framework/AbstractAgentApp.h"

#include <QStringList>

#include <functional>

class TUtilsAgentApplication : public TAbstractAgentApplication {
public:
    using TAbstractAgentApplication::TAbstractAgentApplication;

    // -subDivType: and -dstSubDivType: as whole numbers, -1 when missing or
    // empty; a value that is no number raises EConvertError naming the
    // option.
    int subdivisionType() const;
    int dstSubdivisionType() const;
    // -srcSubDivList: split at ";", empty entries left out.
    QStringList srcSubdivisionList() const;
    QString dstSubdivision() const;

    QString getHelpText() const override;
    void execute() override;

private:
    void runTask(TADOConnection& connection, int task, int t1, int t2);
    void syncAccessGroups(TADOConnection& connection, int t1);
    void syncPersonGroups(TADOConnection& connection, int t1);
    void syncDivisionType(TADOConnection& connection, int t1, int t2);
};

// The agent's program block, titled "REFEKTA Utils Agent"; prepare sees the
// agent before it runs.
int RunUtilsAgent(int argc, char** argv, const std::function<void(TUtilsAgentApplication&)>& prepare = {});
