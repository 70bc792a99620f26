/*
 * Keeps two in-memory lists, one of meal types subsidised singly and one of group instances with
 * their meals. An instance has no stored number: its order is its position among the entries of
 * the same group, counted from 1, so entries must stay in the order they were added. A caller
 * first asks for an instance with room, then either adds the meal to it or opens another one.
 * Clear empties both lists, so numbering starts again.
 */
#include "DotaceStr.h"

#include "foundation/Exceptions.h"

TDotaceStore::~TDotaceStore()
{
    Clear();
}

void TDotaceStore::Clear()
{
    list_dotace_TypDennihoJidla.clear();
    list_dotace_DotacniSkupina.clear();
}

void TDotaceStore::Add_Dotace_TypJidla(const QString& _typDennihoJidla)
{
    list_dotace_TypDennihoJidla.append(_typDennihoJidla);
}

void TDotaceStore::Add_Dotace_DotacniSkupina_TypJidla(const QString& _dotacniSkupina, const QString& _typDennihoJidla)
{
    list_dotace_DotacniSkupina.emplace_back(_dotacniSkupina, QStringList { _typDennihoJidla });
}

// For the groups A, B, A the second instance of A is index 2. An order of 0 or below never
// matches, as the count is at least 1 when compared.
int TDotaceStore::instanceIndex(const QString& group, int order) const
{
    int seen = 0;
    for (size_t i = 0; i < list_dotace_DotacniSkupina.size(); ++i)
        if (list_dotace_DotacniSkupina[i].first == group && ++seen == order)
            return int(i);
    return -1;
}

// The pointer leads into the vector, so use it before anything is added or cleared.
const QStringList* TDotaceStore::instance(const QString& group, int order) const
{
    const int i = instanceIndex(group, order);
    return i < 0 ? nullptr : &list_dotace_DotacniSkupina[size_t(i)].second;
}

void TDotaceStore::Add_TypJidla_To_DotacniSkupina(const QString& _dotacniSkupina, int _poradiInstanceSkupiny,
    const QString& _typDennihoJidla)
{
    const int i = instanceIndex(_dotacniSkupina, _poradiInstanceSkupiny);
    if (i < 0)
        throw Exception(QStringLiteral("Chyba v metodě Add_TypJidla_To_DotacniSkupina. Nelze nalézt instanci dotační "
                                       "skupiny."));
    list_dotace_DotacniSkupina[size_t(i)].second.append(_typDennihoJidla);
}

// A group instance counts as one subsidy however many meals it holds: two single meals and one
// instance of three meals make 3.
int TDotaceStore::PocetDotaci_Celkem() const
{
    return int(list_dotace_TypDennihoJidla.size() + list_dotace_DotacniSkupina.size());
}

int TDotaceStore::Get_PocetDotaci_TypDennihoJidla(const QString& _typDennihoJidla) const
{
    int n = 0;
    for (const QString& t : list_dotace_TypDennihoJidla)
        if (t.compare(_typDennihoJidla, Qt::CaseInsensitive) == 0)
            ++n;
    return n;
}

int TDotaceStore::Get_PocetInstanci_DotacniSkupiny(const QString& _dotacniSkupina) const
{
    int n = 0;
    for (const auto& entry : list_dotace_DotacniSkupina)
        if (entry.first == _dotacniSkupina)
            ++n;
    return n;
}

// A missing instance also gives 0, so the result does not tell it from an empty one.
int TDotaceStore::Get_PocetJidel_VInstanciDotacniSkupiny(const QString& _dotacniSkupina, int _poradiInstance) const
{
    const QStringList* meals = instance(_dotacniSkupina, _poradiInstance);
    return meals ? int(meals->size()) : 0;
}

int TDotaceStore::Get_PocetTypuDennihoJidla_VInstanciDotacniSkupiny(const QString& _dotacniSkupina,
    int _poradiInstance, const QString& _typDennihoJidla) const
{
    const QStringList* meals = instance(_dotacniSkupina, _poradiInstance);
    return meals ? int(meals->count(_typDennihoJidla)) : 0;
}

// A limit applies only when its flag is set, and an instance already at the limit is passed over.
// With at most one meal per type and instances holding {A} and {B}, another A goes to instance 2.
// A group with no instance yet skips the loop and gives -1, which tells the caller to open one.
int TDotaceStore::NajdiDotacniSkupinuProVlozeniTypuJidla(const QString& IdDotacniSkupiny,
    const QString& TypDennihoJidla, bool OmezitPocetVeSkupine, int MaximalniPocetVeSkupine,
    bool OmezitCelkovyPocetVeSkupine, int MaximalniCelkovyPocetVeSkupine) const
{
    const int instances = Get_PocetInstanci_DotacniSkupiny(IdDotacniSkupiny);
    for (int order = 1; order <= instances; ++order) {
        if (OmezitPocetVeSkupine
            && Get_PocetTypuDennihoJidla_VInstanciDotacniSkupiny(IdDotacniSkupiny, order, TypDennihoJidla)
                >= MaximalniPocetVeSkupine)
            continue;
        if (OmezitCelkovyPocetVeSkupine
            && Get_PocetJidel_VInstanciDotacniSkupiny(IdDotacniSkupiny, order) >= MaximalniCelkovyPocetVeSkupine)
            continue;
        return order;
    }
    return -1;
}
