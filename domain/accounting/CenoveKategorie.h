#pragma once

// The dated property chain of a price category and the copy of one
// version's subordinate rows: its subsidy groups and its rules per daily
// meal type. Category codes and days go into the statements bound.

#include "foundation/DateTimeValue.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class TADOConnection;

// The division type of price categories.
inline constexpr int TypRozdeleniCenovaKategorie = 10;

// The latest start of the category's property rows; 0 when it has none.
TDateTime MaxPlatnostOdCenoveKategorie(TADOConnection& connection, const QString& kategorie);

// Refuses a new property row that does not start after the latest one: the
// chain would end the later row before it begins.
void ZkontrolujNovouPlatnostOd(TDateTime maxPlatnostOd, TDateTime platnostOd);

// Ends the row that started on maxPlatnostOd on the day before platnostOd.
void UkonciPredchoziVlastnost(
    TADOConnection& connection, const QString& kategorie, TDateTime maxPlatnostOd, TDateTime platnostOd);

// Removes what belonged to the deleted version that started on platnostOd
// (its rules and subsidy groups) and reopens the latest row left.
void UklidPoSmazaniVlastnosti(TADOConnection& connection, const QString& kategorie, TDateTime platnostOd);

// Copies the subsidy groups and the meal-type rules of one version to
// another. The groups take new IDs after the largest one, shifted by one
// offset, and the copied rules point to them; the offset is taken again when
// another writer took an ID of the block first. Returns the offset, 0 when
// the source has no groups. Runs in one transaction (a savepoint of the
// caller's).
int ZkopirujPodrizeneTabulky(TADOConnection& connection, const QString& zdrojKategorie, TDateTime zdrojPlatnostOd,
    const QString& novaKategorie, TDateTime novaPlatnostOd);

// The columns of a meal-type rule in the order ZapisPravidloCenoveKategorie
// takes their values; the group columns are shifted by a copy's offset.
const QStringList& SloupcePravidlaCenoveKategorie();
inline constexpr int SloupcePravidlaSkupiny[] = { 14, 18, 19 };

// Writes one meal-type rule under its key (the first four values), in place
// of the row stored there.
void ZapisPravidloCenoveKategorie(TADOConnection& connection, const QVariantList& values);

// Every statement above is announced to the seam first ("chain", "reopen",
// "cleanup", "groups", "rules"), so that tests can make one fail.
void SetPriceCategorySeamForTests(std::function<void(const char* step)> seam);
