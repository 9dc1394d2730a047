// The POS terminal register on real databases: lookups by id (inactive terminals too) with
// the acquirer's name, the serial by id and its error when no terminal is linked, and a new
// terminal keyed by the database.
#include <gtest/gtest.h>

#include "../commerce/CommerceFixture.h"
#include "core/Exceptions.h"
#include "data/Connection.h"
#include "payments/POS.h"
#include "payments/ServicosPagamento.h"
#include "platform/DataSet.h"
#include "tests/TestUtil.h"

namespace {

using core::Variant;
using payments::TPOS;
using testutil::MessageOf;
using testutil::S;

// Starts every test from the same committed rows: terminal 3, active and tied to acquirer 50, and
// terminal 8, inactive and with a null acquirer.
class POSTest : public CommerceFixture
{
protected:
    void SetUp() override
    {
        CommerceFixture::SetUp();
        StartGlobal();
        AbrirEmpresa();
        ExecCommittedAll(
            {QStringLiteral("insert into CLIENTE (ACODCLIENTE, ANOME, TIPO_CADASTRO) values (50, 'REDE CARTOES', 'A')"),
             QStringLiteral("insert into POS (ID, NOME, SERIAL, ADM_CARTAO_ID, INATIVO) values (3, 'CAIXA 1', 'SN-0003', 50, 'F')"),
             QStringLiteral("insert into POS (ID, NOME, SERIAL, ADM_CARTAO_ID, INATIVO) values (8, 'ANTIGO', 'SN-0008', null, 'T')")});
    }

    void TearDown() override
    {
        // The creator is registered without any owner object, so one left by a test would still be
        // there for the next. The base fixture is torn down last.
        core::RemoverServico(payments::kCriadorPOS);
        CommerceFixture::TearDown();
    }
};

PDV_DB_BACKENDS(POSTest);

TEST_P(POSTest, LocalizarAchaAtivosEInativosComOAdquirente)
{
    TPOS pos;
    ASSERT_TRUE(pos.Localizar(Variant(3)));
    EXPECT_EQ(S(pos.GetNome()), "CAIXA 1");
    EXPECT_EQ(S(pos.GetSerial()), "SN-0003");
    EXPECT_EQ(pos.GetAdmCartaoId().toInt(), 50);
    EXPECT_EQ(S(pos.FieldByName(QStringLiteral("NOME_ADM")).AsString()), "REDE CARTOES");
    EXPECT_FALSE(pos.GetInativo());

    ASSERT_TRUE(pos.Localizar(Variant(8)));
    EXPECT_TRUE(pos.GetInativo());
    EXPECT_TRUE(pos.GetAdmCartaoId().isNull());

    // Id 4 lies between the two stored ones, and null finds nothing. The quoted text would make
    // the condition true for every row if it were pasted into the SQL, so it has to find nothing
    // too.
    EXPECT_FALSE(pos.Localizar(Variant(4)));
    EXPECT_FALSE(pos.Localizar(Variant::null()));
    EXPECT_FALSE(pos.Localizar(Variant(QStringLiteral("3' or '1'='1"))));
    EXPECT_TRUE(pos.Existe(Variant(8)));
    EXPECT_FALSE(pos.Existe(Variant(QStringLiteral("3' or '1'='1"))));

    // Descending ids put 8 ahead of 3, so the current record after opening is the inactive
    // terminal.
    ASSERT_TRUE(pos.AbrirTodos(QStringLiteral("p.id desc")));
    EXPECT_EQ(pos.RecordCount(), 2);
    EXPECT_EQ(S(pos.GetSerial()), "SN-0008");
    EXPECT_THROW(pos.AbrirTodos(QStringLiteral("id; delete from pos")), core::EArgumentoInvalido);
}

TEST_P(POSTest, SerialPorIdOuErroSemPOSVinculado)
{
    EXPECT_EQ(S(TPOS::SerialPorId(8)), "SN-0008"); // inactive too
    EXPECT_EQ(S(MessageOf<core::ERecNotFoundError>([] { TPOS::SerialPorId(99); })),
              "Erro: Não foi vinculado nenhum POS a forma de pagamento");
    // NovoPOS needs the creator this call registers; SerialPorId above is static and works without
    // it.
    payments::RegistrarServicosPagamento();
    payments::IPOSPtr pos = payments::NovoPOS();
    EXPECT_EQ(S(pos->GetSerialPorId(3)), "SN-0003");
    ASSERT_TRUE(pos->Localizar(Variant(3)));
    EXPECT_EQ(pos->GetAdmCartaoId().toInt(), 50);
}

TEST_P(POSTest, NovoTerminalAtivoComChaveDoBanco)
{
    // The sequence restarts at 20 and the row is expected under 21, clear of the seeded 3 and 8.
    ExecCommitted(QStringLiteral("alter sequence GEN_POS_ID restart with 20"));
    TPOS pos;
    pos.Insert();
    // Insert itself must set the flag, before any field is written; the saved row then shows it as
    // 'F'.
    EXPECT_FALSE(pos.GetInativo());
    pos.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("CAIXA 2"));
    pos.FieldByName(QStringLiteral("SERIAL")).SetAsString(QStringLiteral("SN-0021"));
    pos.FieldByName(QStringLiteral("ADM_CARTAO_ID")).SetAsInteger(50);
    pos.Save();
    // The row must be committed before CommittedRows can be expected to see it.
    data::Connection().GetDefaultTransaction()->CommitRetaining();
    EXPECT_EQ(CommittedRows(QStringLiteral("select id || ' ' || nome || ' ' || inativo from POS where serial = 'SN-0021'")),
              QStringList{"21 CAIXA 2 F"});
    EXPECT_EQ(S(TPOS::SerialPorId(21)), "SN-0021");
}

} // namespace
