// A child process for the crash tests: a card payment through the real TEF service against
// the simulated client, killed (SIGKILL) by itself at the point it is told, or by the parent;
// a second run resumes what the first left. Vouchers are "printed" to a file, each once it is
// handed over, so the parent can count them; what the operator is told and the sale's
// cancellation the service asks for are written to the output.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "core/Bundle.h"
#include "core/Exceptions.h"
#include "core/MensagensOperador.h"
#include "tef/ArquivoEstado.h"
#include "tef/TefDiscadoService.h"

namespace {

[[noreturn]] void Morrer()
{
    std::fflush(stdout);
    ::kill(::getpid(), SIGKILL);
    for (;;)
        ::pause();
}

// Dies in the middle of the n-th write of the state file: half the new text in the temporary
// file, the file itself untouched.
class ServicoQueMorre : public tef::TTefDiscadoService
{
public:
    using TTefDiscadoService::TTefDiscadoService;
    int morrerNaGravacao = 0;
    int gravacoes = 0;

protected:
    void GravarEstado(const QString& caminho, const QByteArray& conteudo) override
    {
        if (++gravacoes == morrerNaGravacao) {
            QFile tmp(caminho + QStringLiteral(".tmp"));
            if (tmp.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                tmp.write(conteudo.left(conteudo.size() / 2));
                tmp.flush();
                ::fsync(tmp.handle());
            }
            Morrer();
        }
        TTefDiscadoService::GravarEstado(caminho, conteudo);
    }
};

// The program's message sink as the parent sees it: every message on the output, every
// question answered Não.
class MensagensNaSaida final : public core::IMensagensOperador
{
public:
    void Mostrar(core::TTipoMensagem, const QString& texto, const QString&, core::TFormaMensagem) override
    {
        std::printf("operador %s\n", texto.simplified().toUtf8().constData());
    }
    bool Perguntar(const QString& texto, const QString& titulo, core::TTipoMensagem tipo, bool,
                   core::TFormaMensagem forma) override
    {
        Mostrar(tipo, texto, titulo, forma);
        return false;
    }
    bool Confirmar(const QString& texto, const QString& titulo) override
    {
        return Perguntar(texto, titulo, core::TTipoMensagem::Pergunta, false, core::TFormaMensagem::Caixa);
    }
    void Aguardar(const QString&, const std::function<void(core::IProgressoOperador&)>&, bool) override
    {
        throw core::EOperacaoInvalida(QStringLiteral("Aguardar não é usado pelo serviço de TEF"));
    }
    void AbrirStatus(const QString&) override {}
    void TextoStatus(const QString&) override {}
    void FecharStatus() override {}
};

void Acrescentar(const QString& arquivo, const QByteArray& texto)
{
    QFile f(arquivo);
    if (f.open(QIODevice::Append)) {
        f.write(texto);
        f.flush();
        ::fsync(f.handle());
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addOption({QStringLiteral("gp"), QStringLiteral("client folder"), QStringLiteral("pasta")});
    p.addOption({QStringLiteral("pasta"), QStringLiteral("program folder"), QStringLiteral("pasta")});
    // venda: a card payment and its conclusion; retomar: start and settle what is left.
    p.addOption({QStringLiteral("modo"), QStringLiteral("venda|retomar"), QStringLiteral("modo")});
    // aprovacao, impressao (half the voucher out), comprovante (after it printed), gravacao:N
    p.addOption({QStringLiteral("queda"), QStringLiteral("where to die"), QStringLiteral("ponto")});
    // concluir or cancelar what a restart finds.
    p.addOption({QStringLiteral("desfecho"), QStringLiteral("concluir|cancelar"), QStringLiteral("desfecho")});
    p.process(app);
    const QString pasta = p.value(QStringLiteral("pasta"));
    const QString queda = p.value(QStringLiteral("queda"));
    QDir().mkpath(pasta + QStringLiteral("/tef"));

    auto config = core::TConfiguration::Create();
    config->SetString(QStringLiteral("tef.cfg.pasta_gp"), p.value(QStringLiteral("gp")));
    config->SetString(QStringLiteral("tef.cfg.pasta_tef"), pasta + QStringLiteral("/tef"));
    config->SetString(QStringLiteral("tef.cfg.arquivo_dat"), pasta + QStringLiteral("/transacoes_tef.dat"));
    config->SetInteger(QStringLiteral("tef.cfg.tempo_entre_tentativas"), 1);
    config->SetInteger(QStringLiteral("tef.cfg.qtde_tentativas"), 5000);
    config->SetInteger(QStringLiteral("tef.cfg.tempo_destaque_comprovante"), 0);
    config->SetBoolean(QStringLiteral("tef.cfg.ativar_gp_auto"), false);
    config->SetString(QStringLiteral("tef.cfg.nome_automacao"), QStringLiteral("VENDALUX"));
    config->SetString(QStringLiteral("tef.cfg.registro_certificacao"), QStringLiteral("12345"));
    config->SetString(QStringLiteral("tef.cfg.logger.level"), QStringLiteral("DEBUG"));
    config->SetString(QStringLiteral("tef.cfg.logger.appender.FileAppender.FileName"), pasta + QStringLiteral("/tef.log"));
    auto servico = std::make_shared<ServicoQueMorre>(config);
    if (queda.startsWith(QLatin1String("gravacao:")))
        servico->morrerNaGravacao = queda.mid(9).toInt();

    const QString comprovantes = pasta + QStringLiteral("/comprovantes.txt");
    core::RegistrarServico(core::kMensagensOperador,
                           std::shared_ptr<core::IMensagensOperador>(std::make_shared<MensagensNaSaida>()));
    servico->SetOnImprimirComprovante([&](const QString& via1, const QString& via2) {
        const QByteArray texto = (via1 + QStringLiteral("|") + via2 + QStringLiteral("\n----\n")).toUtf8();
        if (queda == QLatin1String("impressao")) {
            Acrescentar(comprovantes, texto.left(texto.size() / 2));
            Morrer();
        }
        Acrescentar(comprovantes, texto);
    });
    servico->SetOnCancelamentoImpressao([] { std::printf("cancelar documento\n"); });
    servico->SetOnDepoisImprimirComprovante([&](tef::TTipoComprovante, const tef::ITransacaoPtr&) {
        if (queda == QLatin1String("comprovante"))
            Morrer();
    });
    servico->SetOnMensagemAoOperador([](const QString& texto, int tipo) {
        if (!texto.isEmpty())
            std::printf("mensagem %d %s\n", tipo, texto.simplified().toUtf8().constData());
    });
    try {
        servico->Inicializar();
        if (p.value(QStringLiteral("modo")) == QLatin1String("venda")) {
            auto pedido = servico->NovaSolicitacaoCartao(QStringLiteral("03"), QStringLiteral("CARTAO CREDITO"),
                                                         QStringLiteral("0000001234"), 10.50);
            pedido->SetCampo(QStringLiteral("730-000"), QStringLiteral("1"));
            pedido->SetCampo(QStringLiteral("731-000"), QStringLiteral("1"));
            pedido->SetCampo(QStringLiteral("732-000"), QStringLiteral("1"));
            pedido->SetCampo(QStringLiteral("018-000"), QStringLiteral("1"));
            const tef::ITransacaoPtr resposta = servico->EnviarSolicitacaoCartao(pedido);
            std::printf("retorno %s\n", resposta->GetCodigoRetorno().toUtf8().constData());
            if (queda == QLatin1String("aprovacao"))
                Morrer();
            servico->ConcluirOperacoesPendentes();
        } else if (servico->GetTransacoes()->Count() > 0) {
            if (p.value(QStringLiteral("desfecho")) == QLatin1String("concluir"))
                servico->ConcluirOperacoesPendentes();
            else
                servico->CancelarTransacoes();
        }
        std::printf("fim transacoes=%d pendentes=%d\n", servico->GetTransacoes()->Count(),
                    servico->QtdeSolicitacoesPendentes());
    } catch (const std::exception& erro) {
        std::printf("erro %s\n", core::ExceptionMessage(erro).toUtf8().constData());
        return 2;
    }
    return 0;
}
