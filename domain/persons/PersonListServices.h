#pragma once

// What the person lists need of the meal accounting and of the meal plans,
// which sit in layers below the persons: those subsystems install their
// implementations when the program registers its classes. A list whose
// service is missing hides the action that needs it.

#include "foundation/DateTimeValue.h"

#include <QString>
#include <QStringList>

#include <memory>

class TADOConnection;

class IPersonListAccounting {
public:
    virtual ~IPersonListAccounting();
    // Settles the working relation for every open period; the errors of the
    // relation go to the list.
    virtual void Vyuctovani_PracovniPomer(TADOConnection& connection, const QString& RC, const QString& OsobniCislo,
        TDateTime DatumNastupu, QStringList& errors)
        = 0;
    // The first day of the earliest open period after which none is closed;
    // 0 when there is none.
    virtual TDateTime Get_PocatekPrvnihoOtevrenehoObdobi(TADOConnection& connection) = 0;
    // Whether a closed period overlaps the days from od to do_.
    virtual bool JeUzavreneObdobiVIntervalu(TADOConnection& connection, TDateTime od, TDateTime do_) = 0;
};

class IPersonListOrdering {
public:
    virtual ~IPersonListOrdering();
    // Orders of the working relation from the person's meal plans for the
    // days from od to do_; errors go to the list.
    virtual void VygenerujObjednavkyOsoby(TADOConnection& connection, const QString& RC, const QString& OsobniCislo,
        TDateTime DatumNastupu, TDateTime od, TDateTime do_, QStringList& errors)
        = 0;
};

// Null removes the implementation.
void SetPersonListAccounting(std::shared_ptr<IPersonListAccounting> accounting);
std::shared_ptr<IPersonListAccounting> PersonListAccounting();
void SetPersonListOrdering(std::shared_ptr<IPersonListOrdering> ordering);
std::shared_ptr<IPersonListOrdering> PersonListOrdering();
