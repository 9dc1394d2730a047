// The model's owning lists: items in order at fixed addresses, checked positions, and every
// item freed with its list.
#include <gtest/gtest.h>

#include "core/Exceptions.h"
#include "nfe_xml/DfeObjectList.h"

namespace {

// Items alive at this moment, shared by the tests of this file. An item leaked by an earlier test
// would upset the count of 5 below.
int g_vivos = 0;

struct Item
{
    Item() { ++g_vivos; }
    ~Item() { --g_vivos; }
    // Deleting the copy also leaves the type without a move, so a list that shifted its items in
    // memory would not compile with it.
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;
    int numero = 0;
};

TEST(DfeObjectListTest, ItemsKeepTheirOrderAndAddressAsTheListGrows)
{
    nfe_xml::TDfeObjectList<Item> lista;
    EXPECT_EQ(lista.Count(), 0);
    Item& primeiro = lista.NovoItem();
    primeiro.numero = 1;
    for (int i = 2; i <= 100; ++i)
        lista.NovoItem().numero = i;
    // Filled after 99 more items were added.
    primeiro.numero = 10;
    ASSERT_EQ(lista.Count(), 100);
    // The reference taken before the growth must still name the first item. Were items stored by
    // value in a growing array, writing through it above would touch freed memory.
    EXPECT_EQ(&lista.Items(0), &primeiro);
    EXPECT_EQ(lista.Items(0).numero, 10);
    EXPECT_EQ(lista.Items(99).numero, 100);
    const auto& constante = lista;
    // Numbers start at 1 and positions at 0, hence 51 at position 50.
    EXPECT_EQ(constante.Items(50).numero, 51);
}

TEST(DfeObjectListTest, APositionOutsideTheListIsAnError)
{
    nfe_xml::TDfeObjectList<Item> lista;
    EXPECT_THROW(lista.Items(0), core::EListError);
    lista.NovoItem();
    EXPECT_NO_THROW(lista.Items(0));
    EXPECT_THROW(lista.Items(1), core::EListError);
    EXPECT_THROW(lista.Items(-1), core::EListError);
}

TEST(DfeObjectListTest, TheListFreesItsItems)
{
    {
        nfe_xml::TDfeObjectList<Item> lista;
        for (int i = 0; i < 5; ++i)
            lista.NovoItem();
        EXPECT_EQ(g_vivos, 5);
    }
    EXPECT_EQ(g_vivos, 0);
}

} // namespace
