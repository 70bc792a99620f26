#pragma once

// The payroll export engine: one text file per export definition and month,
// for every selected employment the lines of the definition's template
// filled with its values. What lines an employment gives is the subclass's
// (writeEmployee); the engine selects the employments, names the file,
// parses, resolves and formats the template variables, and puts the file in
// place only when the whole run succeeds.

#include "foundation/DateTimeValue.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QIODevice;
class TADOConnection;
class TADOQuery;
class TAgentStatusNotificator;
class TField;
class TGConfigurationContainer;

class TManagerExportuDoMezd {
public:
    enum TVariableKind { vkNumber, vkDate, vkText };

    TManagerExportuDoMezd(TADOConnection* _connection, const QString& _kodyVybranychRozdeleni,
                          TDateTime _firstDayOfCurrPeriod, const TGConfigurationContainer* _settingCCF,
                          const QString& _exportName, const QString& _userName, const QString& _applicationID);
    virtual ~TManagerExportuDoMezd();
    TManagerExportuDoMezd(const TManagerExportuDoMezd&) = delete;
    TManagerExportuDoMezd& operator=(const TManagerExportuDoMezd&) = delete;

    void exportovat(TAgentStatusNotificator& notificator);

    // ---- the definition's keys
    QString destFile() const; // the "%" sections as the month's first day
    bool appendToDestFile() const;
    QString format() const;
    bool zamestnanciJineFirmy() const;
    bool jenZvoleneRozdeleni() const;
    int typRozdeleni() const;
    bool VolbaRozdeleniPredExportem() const;
    // From the command line or the key, split at blanks, commas and semicolons.
    QStringList kodyRozdeleni() const;
    int platnostPP() const;

    const QStringList& fmtList() const { return m_fmtList; }
    TDateTime firstDayOfCurrPeriod() const { return m_firstDayOfCurrPeriod; }

    // name, optionally "&" and a format, optionally "@" and a width.
    static void parseVariableDefinition(const QString& definition, QString& name, QString& format, int& width);
    virtual bool resolveVariable(int lineIndex, int lineNumber, const QString& definition, TVariableKind& kind,
                                 QVariant& value);
    QString formatVariable(int lineIndex, const QString& definition, TVariableKind kind, const QVariant& value) const;
    static void readFieldValue(const TField& field, TVariableKind& kind, QVariant& value);

    // The lines of the current employment of Q_zam, written into file;
    // lineNumber is the number of the next output line.
    virtual void writeEmployee(QIODevice& file, int& lineNumber) = 0;

    // Tests only: hears "employment" after each employment's lines.
    static void SetExportSeam(std::function<void(const QString& point, int employment)> seam);

protected:
    void openEmployeeQuery();

    TADOConnection* connection;
    QString kodyVybranychRozdeleni;
    const TGConfigurationContainer* settingCCF;
    QString exportName, userName, applicationID;
    std::unique_ptr<TADOQuery> Q_zam;

private:
    TDateTime m_firstDayOfCurrPeriod;
    QStringList m_fmtList;
};
