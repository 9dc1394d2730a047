// The demo payment forms (db/demo) pass the payment-forms module's own checks: each one's
// FLAGS is what its flag columns give, its payment-means codes are accepted, and saving it
// again raises nothing (the system forms refuse any change, and pass the other checks);
// the forms the till and the sale name are there with the brands of the NFC-e.
#include <gtest/gtest.h>

#include "../commerce/CommerceFixture.h"
#include "core/Exceptions.h"
#include "data/Connection.h"
#include "platform/Database.h"
#include "platform/DataSet.h"
#include "records/CodigoPagamento.h"
#include "records/FormasPgto.h"
#include "tests/TestUtil.h"

namespace {

using records::TFormasPgto;
using testutil::MessageOf;
using testutil::S;

// The global connection and company "01" over a database made from the schema and the
// demo data.
class DemoFormasPgtoTest : public CommerceFixture
{
protected:
    void SetUp() override
    {
        CommerceFixture::SetUp();
        CreateStation(false);
        platform::CreateDatabaseFromSchema(Location(), {QStringLiteral(PDV_DB_SCHEMA_DIR), QStringLiteral(PDV_DB_DEMO_DIR)},
                                           dbtest::ConnectionParams(IsServer()));
        data::CreateConnection();
        ASSERT_TRUE(data::OpenConnection());
        data::CreateConsultaFactory();
        data::CreateEmpresas();
        data::CreateConfig(QStringLiteral("01"));
    }
};

INSTANTIATE_TEST_SUITE_P(Db, DemoFormasPgtoTest, ::testing::Values(dbtest::Backends().front()), dbtest::BackendName);

TEST_P(DemoFormasPgtoTest, FormasEBandeirasQueALojaUsa)
{
    EXPECT_EQ(CommittedRows(QStringLiteral("select codigo, acodnfce, tipo_doc, a_vista, is_cash, permite_troco, "
                                           "e_ressarcivel, sistema from formas_pgto where codigo in "
                                           "('00', '02', '04', '05', '06', '08', '17', '97', '80', '81', '82') "
                                           "order by codigo")),
              QStringList({"00|01|O|T|T|T|T|F", "02|03|T|T|F|F|F|F", "04|04|T|T|F|F|F|F", "05|05|F|T|F|F|F|F",
                           "06|05|D|F|F|F|F|F", "08|02|C|F|F|F|F|F", "17|17|X|T|F|F|F|F", "80|01|O|T|T|F|F|T",
                           "81|01|O|T|T|F|F|T", "82|99|O|F|F|F|F|T", "97|05|O|F|F|F|F|F"}));
    EXPECT_EQ(CommittedRows(QStringLiteral("select codigo from formas_pgto where bin_and(flags, 32) <> 0 and pix = 'F'")),
              QStringList({"04"}));
    EXPECT_EQ(CommittedRows(QStringLiteral("select codigo from formas_pgto where pix = 'T'")), QStringList({"17"}));
    EXPECT_GE(CommittedCount(QStringLiteral("formas_pgto where pode_emitir_romaneio = 'T' and linativo = 'F'")), 1);
    EXPECT_LE(CommittedCount(QStringLiteral("formas_pgto where e_deposito_em_conta = 'T'")), 1);
    EXPECT_EQ(CommittedRows(QStringLiteral("select descricao from cartoes_bandeiras where codigo in (1, 2, 3, 6, 7) "
                                           "order by codigo")),
              QStringList({"VISA", "MASTERCARD", "AMERICAN EXPRESS", "ELO", "HIPERCARD"}));
    EXPECT_EQ(CommittedCount(QStringLiteral("cartoes_bandeiras where id > gen_id(gen_cartoes_bandeiras_id, 0)")), 0);
}

// The forms the program names by code are the demo's forms of that code, so a renamed
// constant cannot drift from the data.
TEST_P(DemoFormasPgtoTest, CodigosNomeadosSaoAsFormasDaDemo)
{
    using records::TCodigoPagamento;
    const std::pair<TCodigoPagamento, const char*> nomeados[] = {
        {TCodigoPagamento::kDinheiro, "DINHEIRO"},
        {TCodigoPagamento::kCartao, "CARTAO DE CREDITO"},
        {TCodigoPagamento::kAPrazo, "A PRAZO"},
        {TCodigoPagamento::kCheque, "CHEQUE"},
        {TCodigoPagamento::kTroco, "TROCO"},
        {TCodigoPagamento::kTrocoEntrega, "TROCO ENTREGA"},
        {TCodigoPagamento::kPagamentoEntrega, "PAGAMENTO NA ENTREGA"},
        {TCodigoPagamento::kCreditoCliente, "CREDITO DO CLIENTE"},
    };
    for (const auto& [codigo, descricao] : nomeados) {
        SCOPED_TRACE(descricao);
        QString lida;
        ASSERT_TRUE(TFormasPgto::ObterDescricaoPorCodigo(codigo.Texto(), lida));
        EXPECT_EQ(S(lida.trimmed()), descricao);
    }
    // Every demo form's code is a payment code.
    for (const QString& codigo : CommittedRows(QStringLiteral("select codigo from formas_pgto")))
        EXPECT_TRUE(TCodigoPagamento::DeTexto(codigo).has_value()) << S(codigo);
}

TEST_P(DemoFormasPgtoTest, CadaFormaPassaNasChecagensDoModulo)
{
    TFormasPgto formas;
    ASSERT_TRUE(formas.AbrirTodos(QStringLiteral("codigo"), -1));
    QStringList codigos;
    for (formas.First(); !formas.GetEof(); formas.Next())
        codigos << formas.GetCodigo();
    ASSERT_GE(codigos.size(), 11);

    for (const QString& codigo : codigos) {
        const std::string c = S(codigo);
        ASSERT_TRUE(formas.Localizar(codigo)) << c;
        const int gravado = formas.GetFlags();
        const bool sistema = formas.FieldByName(QStringLiteral("SISTEMA")).AsString() == QLatin1String("T");
        EXPECT_EQ(formas.GetDoSistema(), sistema ? 1 : 0) << c;
        EXPECT_EQ(gravado & (TFormasPgto::kFlagForma | TFormasPgto::kFlagPrazoComoDinheiro), TFormasPgto::kFlagForma)
            << c;

        formas.Edit();
        // Each flag column set again to its own value rebuilds its bit: nothing may change.
        for (const char* coluna : {"A_VISTA", "PGT_FUT", "CARTAO", "DEBITO", "PIX"}) {
            platform::TField& campo = formas.FieldByName(QLatin1String(coluna));
            campo.SetAsString(campo.AsString());
        }
        EXPECT_EQ(formas.GetFlags(), gravado) << c;
        for (const char* coluna : {"ACODNFCE", "ACODCFE"}) {
            platform::TField& campo = formas.FieldByName(QLatin1String(coluna));
            EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { campo.SetAsString(campo.AsString()); })),
                      "<no exception>")
                << c << " " << coluna;
        }
        if (sistema) {
            EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { formas.Save(); })), S(TFormasPgto::kMsgSistema)) << c;
            formas.FieldByName(QStringLiteral("SISTEMA")).SetAsString(QStringLiteral("F"));
        }
        EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { formas.Save(); })), "<no exception>") << c;
        formas.Cancel();
    }
    data::Connection().GetDefaultTransaction()->RollbackRetaining();
}

} // namespace
