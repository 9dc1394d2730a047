#pragma once
// The walk both code-table tests make: each member, by ordinal, writes the text at its
// position; the ordinal just past the table writes nothing, so a damaged stored ordinal never
// becomes some other code.
#include <gtest/gtest.h>

#include <QString>
#include <cstddef>
#include <vector>

#include "tests/TestUtil.h"

namespace confere_tabelas {

template <typename E>
void ConfereParaTexto(const char* tabela, QString (*paraTexto)(E), const std::vector<const char*>& textos)
{
    SCOPED_TRACE(tabela);
    for (std::size_t i = 0; i < textos.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(testutil::S(paraTexto(static_cast<E>(i))), textos[i]);
    }
    EXPECT_EQ(testutil::S(paraTexto(static_cast<E>(textos.size()))), "");
}

} // namespace confere_tabelas
