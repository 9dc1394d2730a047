// A child process for the crash tests: a card payment through the real TEF service against
// the simulated client, killed (SIGKILL) by itself at the point it is told, or by the parent;
// a second run resumes what the first left. Vouchers are "printed" to a file, each once it is
// handed over, so the parent can count them.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "core/Bundle.h"
#include "core/Exceptions.h"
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
    // aprovacao, comprovante, gravacao:N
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
    servico->SetOnImprimirComprovante([&](const QString& via1, const QString& via2) {
        Acrescentar(comprovantes, (via1 + QStringLiteral("|") + via2 + QStringLiteral("\n----\n")).toUtf8());
    });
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
