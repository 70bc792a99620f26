#pragma once

// The day's bookkeeping of the subsidy assignment: the subsidies given to
// meals on their own, and the instances of subsidy groups opened that day
// with the meals each holds. No database.

#include "foundation/TObject.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class TDotaceStore : public TObject {
public:
    TDotaceStore() = default;
    ~TDotaceStore() override;
    void Destroy() { Clear(); }

    void Clear();
    void Add_Dotace_TypJidla(const QString& _typDennihoJidla);
    // Opens a new instance of the group holding this one meal.
    void Add_Dotace_DotacniSkupina_TypJidla(const QString& _dotacniSkupina, const QString& _typDennihoJidla);
    // Raises when the group has no instance of that order number (from 1).
    void Add_TypJidla_To_DotacniSkupina(const QString& _dotacniSkupina, int _poradiInstanceSkupiny,
        const QString& _typDennihoJidla);

    int PocetDotaci_Celkem() const;
    // Meal types compare without regard to case.
    int Get_PocetDotaci_TypDennihoJidla(const QString& _typDennihoJidla) const;
    int PocetDotaci_TypDennihoJidla(const QString& t) const { return Get_PocetDotaci_TypDennihoJidla(t); }
    // Group IDs and the meal types inside an instance compare exactly.
    int Get_PocetInstanci_DotacniSkupiny(const QString& _dotacniSkupina) const;
    int PocetInstanci_DotacniSkupiny(const QString& g) const { return Get_PocetInstanci_DotacniSkupiny(g); }
    int Get_PocetJidel_VInstanciDotacniSkupiny(const QString& _dotacniSkupina, int _poradiInstance) const;
    int PocetJidel_VInstanciDotacniSkupiny(const QString& g, int n) const
    {
        return Get_PocetJidel_VInstanciDotacniSkupiny(g, n);
    }
    int Get_PocetTypuDennihoJidla_VInstanciDotacniSkupiny(const QString& _dotacniSkupina, int _poradiInstance,
        const QString& _typDennihoJidla) const;
    int PocetTypuDennihoJidla_VInstanciDotacniSkupiny(const QString& g, int n, const QString& t) const
    {
        return Get_PocetTypuDennihoJidla_VInstanciDotacniSkupiny(g, n, t);
    }
    // The order number of the first instance of the group that takes one
    // more meal of the type within the limits, or -1.
    int NajdiDotacniSkupinuProVlozeniTypuJidla(const QString& IdDotacniSkupiny, const QString& TypDennihoJidla,
        bool OmezitPocetVeSkupine, int MaximalniPocetVeSkupine, bool OmezitCelkovyPocetVeSkupine,
        int MaximalniCelkovyPocetVeSkupine) const;

    QStringList list_dotace_TypDennihoJidla;
    std::vector<std::pair<QString, QStringList>> list_dotace_DotacniSkupina;

private:
    // The instance of that order number among the group's: its index in
    // the list of instances (-1 when there is none), or its meals (null).
    int instanceIndex(const QString& group, int order) const;
    const QStringList* instance(const QString& group, int order) const;
};
