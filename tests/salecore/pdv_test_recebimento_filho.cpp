// pdv_test_recebimento_filho <antes | depois> <client folder>: the demo station of the program
// folder (PDV_HOME) with no screen and TEF over the payment client of the folder; the demo
// customer's late title 900000501/1 is loaded, paid with the credit card by TEF (approved and
// left pending) and confirmed, and the process kills itself (SIGKILL):
//   antes    once the title's rows are written, before the commit;
//   depois   after the commit, as the card's vouchers are about to print (before the card is
//            confirmed to the client).
// It prints "mensagem <text>" for what the operator is told and "aprovada <nsu>" once the card
// is approved.
#include <QCoreApplication>
#include <csignal>
#include <cstdio>

#include "DialogosSemEscolha.h"
#include "core/Bundle.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "core/Servicos.h"
#include "payments/ServicosPagamento.h"
#include "records/CodigoPagamento.h"
#include "salecore/LiquidacaoCaixa.h"
#include "salecore/RecebimentoTitulo.h"
#include "tef/TefService.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/salecore/EstacaoSemTela.h"
#include "tests/tef/simulador/ConfiguracaoSimulador.h"

namespace {

void Linha(const QString& texto)
{
    std::fputs(texto.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

[[noreturn]] void Morrer()
{
    std::fflush(stdout);
    std::raise(SIGKILL);
    std::abort(); // not reached
}

// The operator picks the credit card, VISA, at once.
class OperadorCartao final : public DialogosSemEscolha
{
public:
    bool SelecionarCartao(payments::TEscolhaPagamento& e, const QString&) override
    {
        e.formaPgto = records::TCodigoPagamento::kCartao.Texto();
        e.tipoFinanciamento = 0;
        e.parcelas = 1;
        e.bandeiraId = 1;
        e.codigoBandeira = QStringLiteral("01");
        e.nomeBandeira = QStringLiteral("VISA");
        e.posId = -1;
        return true;
    }
};

// The title whose rows, once written in the open transaction, are the end of the run.
class TituloQueMorreAoGravar final : public salecore::TRecebimentoTitulo
{
public:
    int Gravar(const core::DateTime& dataHoraPgto) override
    {
        const int id = TRecebimentoTitulo::Gravar(dataHoraPgto);
        Morrer();
        return id;
    }
};

int Rodar(const QStringList& argumentos)
{
    const QString momento = argumentos.value(1);
    semtela::Estacao estacao;
    core::RegistrarServico<payments::IDialogosPagamento>(payments::kDialogosPagamento,
                                                         std::make_shared<OperadorCartao>());
    const core::IConfigurationPtr configuracao = ConfiguracaoTefSimulador(argumentos.value(2), 10);
    const tef::ITefServicePtr tef = tef::CriarTefService(configuracao);
    tef->Inicializar();

    std::unique_ptr<salecore::TRecebimentoTitulo> titulo;
    if (momento == QLatin1String("antes"))
        titulo = std::make_unique<TituloQueMorreAoGravar>();
    else
        titulo = std::make_unique<salecore::TRecebimentoTitulo>();
    if (momento == QLatin1String("depois"))
        tef->SetOnAntesImprimirComprovantes([] { Morrer(); });
    if (!titulo->Carregar(QStringLiteral("900000501"), QStringLiteral("1")))
        throw core::EOperacaoInvalida(QStringLiteral("título da demonstração não carregado"));
    salecore::TLiquidacaoCaixa liquidacao(*titulo);
    if (!liquidacao.Lancar(records::TCodigoPagamento::kCartao.Texto(), titulo->ValorAPagar()))
        throw core::EOperacaoInvalida(QStringLiteral("cartão não aprovado"));
    Linha(QStringLiteral("aprovada"));
    liquidacao.Confirmar();
    Linha(QStringLiteral("o recebimento terminou sem parar em %1").arg(momento));
    return 4;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    core::InitVarConst();
    auto mensagens = std::make_shared<testutil::TMensagensOperadorTeste>();
    mensagens->observar = [](const testutil::TMensagemOperador& m) { Linha(QStringLiteral("mensagem ") + m.texto); };
    core::RegistrarServico<core::IMensagensOperador>(core::kMensagensOperador, mensagens);
    salecore::RegistrarServicosDominio();
    try {
        return Rodar(QCoreApplication::arguments());
    } catch (const std::exception& e) {
        Linha(QStringLiteral("erro ") + core::ExceptionMessage(e));
        return 3;
    }
}
