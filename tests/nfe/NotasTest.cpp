// The fiscal stores over the record module: the columns of electronic documents reach NOTAS
// through their accessors and come back, and the coupon store seals like the record module.
#include <gtest/gtest.h>

#include "../records/RecordsFixture.h"
#include "nfe/CuponsFiscaisEletronicos.h"
#include "tests/TestUtil.h"

namespace {

using core::Variant;
using testutil::S;

using TCupons = nfe::TCuponsFiscaisEletronicos;

// The fixture adds nothing of its own; deriving it gives the tests below their own suite name over
// the shared record setup.
class NotasTest : public RecordsFixture
{
};

PDV_DB_BACKENDS(NotasTest);

TEST_P(NotasTest, ColunasDoDocumentoEletronicoGravadasELidas)
{
    // The id is declared outside the block because it is needed after the writing store is gone.
    int id = 0;
    {
        // The inner scope destroys the writing store before a second one reads the row, so the
        // values below cannot come from its memory.
        TCupons cupons;
        cupons.Insert();
        cupons.SetModelo(QStringLiteral("65"));
        cupons.SetEstagioOperacaoVdaCx(3);
        cupons.SetAmbiente(Variant(2));
        cupons.SetChaveAcesso(Variant(QStringLiteral("35261212345678000190650010000001231000001234")));
        cupons.SetNfeXml(QStringLiteral("<NFe/>"));
        cupons.SetDestacarTribIbpt(true);
        cupons.SetNumeroSerieEcf(QStringLiteral("900001234"));
        cupons.SetNumeroSessao(77);
        cupons.SetChaveAcessoCanc(QStringLiteral("CFe35261212345678000190590000001230000011234"));
        cupons.SetCupomId(Variant(9));
        cupons.Save();
        id = cupons.GetID();
        // The row is committed before ValorGravado looks at the table.
        data::Connection().GetDefaultTransaction()->CommitRetaining();
    }
    // Reading the columns in SQL shows their stored form, for instance the boolean as T.
    // Concatenating with a null gives null, so one unwritten column spoils the whole text.
    EXPECT_EQ(ValorGravado(QStringLiteral("select ESTAGIO_OPERACAO_VDA_CX || '|' || AMBIENTE || '|' || NUMERO_SESSAO "
                                          "|| '|' || DESTACAR_TRIB_IBPT from NOTAS where ID = %1")
                               .arg(id)),
              "3|2|77|T");

    TCupons lido;
    // A fatal check, since the reads below need a positioned store.
    ASSERT_TRUE(lido.Localizar(Variant(id)));
    EXPECT_EQ(lido.GetEstagioOperacaoVdaCx(), 3);
    EXPECT_EQ(lido.GetAmbiente().toInt(), 2);
    EXPECT_EQ(S(lido.GetChaveAcesso().toString()), "35261212345678000190650010000001231000001234");
    EXPECT_EQ(S(lido.GetNfeXml()), "<NFe/>");
    EXPECT_TRUE(lido.GetDestacarTribIbpt());
    EXPECT_EQ(S(lido.GetNumeroSerieEcf()), "900001234");
    EXPECT_EQ(lido.GetCupomId().toInt(), 9);
    // The same row must be found by the coupon number 9 set above; the MD5 is then recomputed from
    // the dataset as read back and compared with the stored one.
    EXPECT_TRUE(lido.LocalizarPorCupom(Variant(9)));
    EXPECT_EQ(S(lido.FieldByName(QStringLiteral("MD5")).AsString()),
              S(records::TDocumentosFiscais::CalcularMD5Registro(lido.GetDataSet())));
}

} // namespace
