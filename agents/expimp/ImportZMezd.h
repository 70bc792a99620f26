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

class TADOConnection;
class TADOQuery;

struct TImportEmploymentKey {
    QString rc, osobniCislo;
    TDateTime datumNastupu = 0;
};

class TManagerImportuZMezd {
public:
    TManagerImportuZMezd(TADOConnection* connection, const QString& applicationID, const QString& userName,
                         TADOQuery* tempQuery);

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

private:
    struct TAssignment;
    void assign(const TAssignment& a, const TImportEmploymentKey& pp, const QString& value, TDateTime start);
    void run(const QString& text, const QString& label, const QString& separator, const std::function<void()>& body);

    TADOConnection* m_connection;
    QString m_applicationID, m_userName;
    TADOQuery* m_query;
    QString m_passwordType;
    bool m_passwordTypeRead = false;
};
