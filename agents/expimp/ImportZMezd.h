#pragma once

// The payroll import's writers: each puts one imported value into the
// canteen database (a person, an employment, a row of a code list, an
// assignment with validity dates) through the manager's one query, which
// it leaves closed. A writer joins the caller's open transaction (a
// savepoint), so that a whole source row can be one transaction.

#include "foundation/DateTimeValue.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TADOConnection;
class TADOQuery;
class TAgentStatusNotificator;
class TGConfigurationContainer;

struct TImportEmploymentKey {
    QString rc, osobniCislo;
    TDateTime datumNastupu = 0;
};

// What one line of an import file holds, read in the steps the row takes:
// each reader raises on a value that does not convert, with the step's
// prefix where the row has one.
struct TImportPersonFields {
    QString rc, prijmeni, jmeno, titul, titulZa, rodneJmeno;
    TDateTime datumNarozeni = 0; // 0: not given
    QStringList uzivatelska;
    QString portalisLogin, portalisPassword, eMail, skupinaPT, uzivatelAD;
};
struct TImportEmploymentFields {
    int zamestnanec = 1;
    QString osobniCislo;
    TDateTime datumNastupu = 0, datumUkonceni = 0;
    QString typPracovnihoPomeru;
    int typMzdy = 0;
};
struct TImportCentreFields {
    QString kalendar, stredisko, strediskoPopis, personalniStredisko, personalniStrediskoPopis;
    TDateTime platnostOd = 0;
};
struct TImportMediumFields {
    QString kod, oznaceni;
    TDateTime datumPrideleni = 0;
};
struct TImportMembershipFields {
    QString kod, popis;
    TDateTime platnostOd = 0;
};
struct TImportGroupFields {
    QString kod, popis, rc, osobniCislo;
    TDateTime datumNastupu = 0, platnostOd = 0, platnostDo = 0;
};

// The lines of an import file: UTF-8 or UTF-16 behind a byte-order mark,
// otherwise code page 1250; a last line break ends the last line.
QStringList DecodeImportFileLines(const QByteArray& bytes);

// Whether the text is a table name a query may select from: names of
// letters, digits, '_' and '$', or quoted, joined by '.'.
bool IsPlainTableName(const QString& text);

class TManagerImportuZMezd {
public:
    TManagerImportuZMezd(TADOConnection* connection, const QString& applicationID, const QString& userName,
                         TADOQuery* tempQuery);
    // One run of the definition at the container's current node, with a
    // query of its own. connectionStringKey opens the stored "ConnectionString"
    // (PayrollConnectionString).
    TManagerImportuZMezd(const TGConfigurationContainer* _impCCF, const QString& _userName,
                         const QString& _applicationID, TADOConnection* _connection,
                         const QString& connectionStringKey = QString());
    ~TManagerImportuZMezd();
    TManagerImportuZMezd(const TManagerImportuZMezd&) = delete;
    TManagerImportuZMezd& operator=(const TManagerImportuZMezd&) = delete;

    void import(TAgentStatusNotificator& n);
    void textImport(TAgentStatusNotificator& n);
    void dbImport(TAgentStatusNotificator& n);

    // Field n (from 1) of a line cut at every ';'; empty past the last.
    static QString extractField(const QString& line, int n);
    static TImportPersonFields readPersonFields(const QString& line);
    static TImportEmploymentFields readEmploymentFields(const QString& line);
    static TImportCentreFields readCentreFields(const QString& line, TDateTime datumNastupu);
    static TImportMediumFields readMediumFields(const QString& line, TDateTime datumNastupu);
    // The code, description and start of a membership at firstField.
    static TImportMembershipFields readMembershipFields(const QString& line, int firstField, TDateTime datumNastupu);
    static TImportGroupFields readGroupFields(const QString& line);

    // The public context variable that holds how far a file was imported.
    static inline const QString ProgressContext = QStringLiteral("PayrollImport");
    static QString progressVariableName(const QString& path);

    void writePerson(const QString& rc, const QString& prijmeni, const QString& jmeno, const QString& titul,
                     const QString& titulZa, const QString& rodneJmeno, const QString& poznamka,
                     TDateTime datumNarozeni, const QStringList& uzivatelska, const QString& portalisLogin,
                     const QString& portalisPassword, const QString& skupinaPT, const QString& eMail,
                     const QString& uzivatelAD);
    void writeEmployment(const QString& rc, const QString& osobniCislo, TDateTime datumNastupu,
                         TDateTime datumUkonceni, const QString& typPracovnihoPomeru, int typMzdy,
                         int poradoveCisloPP, int zamestnanec, int zkusebniDoba);

    void ensureEmploymentType(const QString& kod);
    void ensureCalendar(const QString& kod);
    void ensurePortalGroup(const QString& kod);
    void ensureDivision(int typ, const QString& kod, const QString& popis);
    void ensurePersonGroup(const QString& kod, const QString& popis) { ensureDivision(7, kod, popis); }
    void ensurePayrollItemType(const QString& kod, const QString& popis, int mzdovaSekce, int systemovaPolozka,
                               int druhMzdovePolozky);
    void ensureCard(const QString& kod, const QString& oznaceniMedia, TDateTime datumPorizeni);

    void assignCalendar(const TImportEmploymentKey& pp, const QString& kalendar, TDateTime platnostOd);
    void assignDivision(const TImportEmploymentKey& pp, int typ, const QString& rozdeleni, TDateTime platnostOd);
    void assignPersonGroup(const TImportEmploymentKey& pp, const QString& skupina, TDateTime platnostOd,
                           TDateTime platnostDo);
    void assignCard(const TImportEmploymentKey& pp, const QString& kodKarty, TDateTime datumPrideleni);

    // The first SYS_VAR row "PasswordType", "Vel" without one; read once.
    QString getPortalPasswordType();
    QString encodePortalPassword(const QString& password);

    TADOConnection* connection() const { return m_connection; }
    TADOQuery& tempQuery() const { return *m_query; }

    // Tests only: hears "number" right after a new employment's or
    // medium's number was taken and before its row is stored.
    static void SetWriterSeam(std::function<void(const QString& point)> seam);
    // Tests only: hears "person" right after the person of a file's line or
    // of a source record was written (the line's or record's number), inside
    // its transaction; what it raises that is no Exception leaves the run as
    // a kill would, nothing of the row committed.
    static void SetImportSeam(std::function<void(const QString& point, int row)> seam);

    int typ = 0;
    int impTypRozdeleni1 = 1, impTypRozdeleni2 = 2;
    QString impExpDirectory;
    bool ImpOnlyPPomer = false;
    QString impConnectionString;
    QString personTableName;
    bool ImpCalendars = false, ImpIDMediums = false, ImpRozdeleni1 = false, ImpRozdeleni2 = false;
    bool ImpCategories = false;
    int ImpCategoriesTypeCode = 3;
    bool ImpFunctions = false;
    int ImpFunctionsTypeCode = 4;
    bool ImpActivities = false;
    int ImpActivitiesTypeCode = 5;
    bool ImpProcessor = false;
    int ImpProcessorTypeCode = 6;

private:
    struct TRemembered;
    void importFile(TAgentStatusNotificator& n, const QString& fileName,
                    const std::function<void(const QString& line, int number)>& processLine,
                    const std::function<void()>& rowLost);
    void importEmploymentFile(TAgentStatusNotificator& n);
    void importGroupFile(TAgentStatusNotificator& n);
    void importPayrollItemFile(TAgentStatusNotificator& n);
    void importTable(TAgentStatusNotificator& n);
    void employmentLine(const QString& line, int number, TRemembered& r);
    void sourceRecord(const TADOQuery& source, int number, TRemembered& r);
    void ensureDivisionOnce(QString& remembered, int typ, const QString& kod, const QString& popis);
    std::unique_ptr<TADOConnection> openSource(TADOQuery& source);

    struct TAssignment;
    void assign(const TAssignment& a, const TImportEmploymentKey& pp, const QString& value, TDateTime start);
    void run(const QString& text, const QString& label, const QString& separator, const std::function<void()>& body);

    TADOConnection* m_connection;
    QString m_applicationID, m_userName;
    TADOQuery* m_query;
    std::unique_ptr<TADOQuery> m_ownQuery;
    QString m_connectionStringError;
    QString m_passwordType;
    bool m_passwordTypeRead = false;
};
