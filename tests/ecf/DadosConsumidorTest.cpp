// The consumer's one-line address: blank parts left out with their separators, the parts
// trimmed, the number only above zero.
#include <gtest/gtest.h>

#include "ecf/DadosConsumidor.h"
#include "tests/TestUtil.h"

namespace {

using testutil::S;

TEST(DadosConsumidorTest, EnderecoCompleto)
{
    struct Caso
    {
        const char* rua;
        int numero;
        const char* bairro;
        const char* cidade;
        const char* uf;
        const char* esperado;
    };
    // Row four: -5 is dropped as 0 is, and the three empty parts take their separators with them,
    // so only the street remains. The "7" row shows that a number stands without a street, and the
    // last row that a tab counts as blank.
    const Caso casos[] = {
        {"Rua das Flores", 120, "Centro", "Campinas", "SP", "Rua das Flores, 120, Centro, Campinas, SP"},
        {"  Rua das Flores  ", 120, " Centro ", " Campinas ", " SP ", "Rua das Flores, 120, Centro, Campinas, SP"},
        {"Rua das Flores", 0, "Centro", "Campinas", "SP", "Rua das Flores, Centro, Campinas, SP"},
        {"Rua das Flores", -5, "", "", "", "Rua das Flores"},
        {"", 0, "", "Campinas", "SP", "Campinas, SP"},
        {"", 0, "Centro", "", "", "Centro"},
        {"Rua das Flores", 7, "   ", "Campinas", "", "Rua das Flores, 7, Campinas"},
        {"", 7, "", "", "", "7"},
        {"", 0, "", "", "", ""},
        {"  ", 0, " ", "\t", " ", ""},
    };
    for (const Caso& c : casos) {
        // A new object for each row, so no part carries over from the row before.
        ecf::TDadosConsumidor consumidor;
        consumidor.SetNome(QStringLiteral("MARIA"));
        consumidor.SetEndereco(QString::fromUtf8(c.rua));
        consumidor.SetNumero(c.numero);
        consumidor.SetBairro(QString::fromUtf8(c.bairro));
        consumidor.SetCidade(QString::fromUtf8(c.cidade));
        consumidor.SetUF(QString::fromUtf8(c.uf));
        // The inputs are printed on failure because every row fails at this same line.
        EXPECT_EQ(S(consumidor.GetEnderecoCompleto()), c.esperado) << c.rua << "|" << c.numero << "|" << c.bairro;
        // The name is set but must stay out of the address and unchanged by building it.
        EXPECT_EQ(S(consumidor.GetNome()), "MARIA");
    }
}

} // namespace
