// The global TEF service accessor: refused until a service is registered, released on null.
#include <gtest/gtest.h>

#include "core/Exceptions.h"
#include "tef/TefService.h"
#include "tests/TestUtil.h"

namespace {

class ServicoMinimo : public tef::ITefService
{
public:
    ~ServicoMinimo() override { ++*liberados; }
    void Inicializar() override {}
    void Finalizar() override {}
    bool ExisteTransacaoPendente() override { return false; }
    tef::ITransacoesPtr GetTransacoes() override { return nullptr; }
    tef::ISolicitacaoCartaoPtr NovaSolicitacaoCartao(const QString&, const QString&, const QString&, double) override
    {
        return nullptr;
    }
    tef::ITransacaoPtr EnviarSolicitacaoCartao(const tef::ISolicitacaoCartaoPtr&) override { return nullptr; }
    tef::ISolicitacaoAdministrativaPtr NovaSolicitacaoAdministrativa() override { return nullptr; }
    tef::ITransacaoPtr EnviarSolicitacaoAdministrativa(const tef::ISolicitacaoAdministrativaPtr&) override
    {
        return nullptr;
    }
    void ConfirmarTransacao() override {}
    void ConcluirOperacoesPendentes() override {}
    void CancelarTransacoes() override {}
    tef::TOnMensagemAoOperador GetOnMensagemAoOperador() const override { return {}; }
    void SetOnMensagemAoOperador(tef::TOnMensagemAoOperador) override {}
    tef::TOnImprimirComprovante GetOnImprimirComprovante() const override { return {}; }
    void SetOnImprimirComprovante(tef::TOnImprimirComprovante) override {}
    tef::TOnErroImpressaoComprovante GetOnErroImpressaoComprovante() const override { return {}; }
    void SetOnErroImpressaoComprovante(tef::TOnErroImpressaoComprovante) override {}
    tef::TOnCancelamentoImpressao GetOnCancelamentoImpressao() const override { return {}; }
    void SetOnCancelamentoImpressao(tef::TOnCancelamentoImpressao) override {}

    int* liberados = nullptr;
};

TEST(TefServiceTest, SemServicoRegistradoOAcessoERecusado)
{
    EXPECT_FALSE(tef::ExisteTefService());
    EXPECT_EQ(testutil::MessageOf<core::EOperacaoInvalida>([] { tef::TefService(); }), QStringLiteral("TEF não inicializado"));
    EXPECT_THROW(tef::TefService(), core::EOperacaoInvalida);

    int liberados = 0;
    auto servico = std::make_shared<ServicoMinimo>();
    servico->liberados = &liberados;
    tef::ITefService* bruto = servico.get();
    tef::RegistrarTefService(std::move(servico));
    EXPECT_TRUE(tef::ExisteTefService());
    EXPECT_EQ(tef::TefService().get(), bruto);

    tef::RegistrarTefService(nullptr);
    EXPECT_EQ(liberados, 1);
    EXPECT_THROW(tef::TefService(), core::EOperacaoInvalida);
}

} // namespace
