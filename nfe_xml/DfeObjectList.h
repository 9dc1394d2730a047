#pragma once
// The model's repeated groups: an ordered list that owns its items. Each item lives at a
// fixed address from its creation to the list's end, so a group obtained from NovoItem may
// be filled after others were added.
#include <memory>
#include <vector>

#include "core/Exceptions.h"

namespace nfe_xml {

template <typename T>
class TDfeObjectList
{
public:
    TDfeObjectList() = default;
    TDfeObjectList(const TDfeObjectList&) = delete;
    TDfeObjectList& operator=(const TDfeObjectList&) = delete;

    int Count() const { return static_cast<int>(m_itens.size()); }

    // The item at a 0-based position; any other position raises EListError.
    T& Items(int indice) { return *m_itens[Posicao(indice)]; }
    const T& Items(int indice) const { return *m_itens[Posicao(indice)]; }

    // A new item with its defaults and its own groups, appended at the end.
    T& NovoItem()
    {
        m_itens.push_back(std::make_unique<T>());
        return *m_itens.back();
    }

private:
    size_t Posicao(int indice) const
    {
        if (indice < 0 || indice >= Count())
            core::ListIndexError(indice);
        return static_cast<size_t>(indice);
    }

    std::vector<std::unique_ptr<T>> m_itens;
};

} // namespace nfe_xml
