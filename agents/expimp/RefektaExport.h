#pragma once

// The canteen's payroll export: per employment the template lines filled
// with its data and the figures of its diner account for the month; a line
// naming a value that is missing is left out for that employment.

#include "agents/expimp/ExportDoMezd.h"
#include "platform/data/DataSet.h"

#include <QHash>

class TManagerExportu_Refekta : public TManagerExportuDoMezd {
public:
    using TManagerExportuDoMezd::TManagerExportuDoMezd;
    ~TManagerExportu_Refekta() override;

    void writeEmployee(QIODevice& file, int& lineNumber) override;
    void openAccountRow();
    // The line's text; false when a variable in it resolves nowhere.
    bool expandTemplateLine(int lineIndex, int lineNumber, QString& text);
    bool evaluateVariable(int lineIndex, int lineNumber, const QString& definition, QString& text);
    bool resolveAccountVariable(const QString& definition, TVariableKind& kind, QVariant& value);

private:
    std::unique_ptr<TADOQuery> Q_UcetStravnika;
    // Row numbers of Q_UcetStravnika by employment.
    QHash<QString, int> m_accountRows;
    bool m_hasAccountRow = false;
    // The key fields of the employment query, which stays open for the export.
    const TField* m_zamRC = nullptr;
    const TField* m_zamOsobniCislo = nullptr;
    const TField* m_zamDatumNastupu = nullptr;
};
