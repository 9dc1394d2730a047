/*
 * Holds the free functions around the TEF service: mapping of Windows client settings to the Linux
 * ones, names for enum values, error texts, and access to the run's one service. CriarTefService
 * looks up the registered creator, calls it and registers the result under kTefService; TefService
 * and ExisteTefService then read that same registry entry. A creator must therefore be registered
 * before CriarTefService, and CriarTefService must succeed before TefService stops raising.
 */
#include "tef/TefService.h"

#include <QRegularExpression>

namespace tef {

QString PastaGpLocal(const QString& pasta)
{
    static const QRegularExpression barrasFinais(QStringLiteral("[\\\\/]+$"));
    // Trailing separators are stripped from a copy, just for the comparison: "C:\TEF_Dial\" gives
    // "/opt/tef_dial", while another folder comes back with its own ending intact.
    if (QString(pasta).remove(barrasFinais).compare(QStringLiteral("c:\\tef_dial"), Qt::CaseInsensitive) == 0)
        return kPastaGpPadrao;
    return pasta;
}

QString NomeExeGpLocal(const QString& nome)
{
    // The whole text must match, so a name with a folder in front of it is returned unchanged.
    if (nome.compare(QStringLiteral("tef_dial.exe"), Qt::CaseInsensitive) == 0)
        return kNomeExeGpPadrao;
    return nome;
}

QString NomeStatus(TStatusTransacaoTef status)
{
    switch (status) {
    case stcPendente: return QStringLiteral("stcPendente");
    case stcConfirmada: return QStringLiteral("stcConfirmada");
    case stcNaoConfirmada: return QStringLiteral("stcNaoConfirmada");
    case stcCancelada: return QStringLiteral("stcCancelada");
    }
    // Reached only by a value outside the enum, which then reads as still pending.
    return QStringLiteral("stcPendente");
}

QString NomeTipoComprovante(TTipoComprovante tipo)
{
    return tipo == tcRelatorioGerencial ? QStringLiteral("tcRelatorioGerencial") : QStringLiteral("tcComprovanteNF");
}

QString MensagemErroTef(int code)
{
    switch (code) {
    case kTefSucesso: return QStringLiteral("Sucesso");
    case kTefGerenciadorInativo: return QStringLiteral("Gerenciador Padrão inativo");
    case kTefTimeout: return QStringLiteral("Timeout");
    case kTefArquivoExistente: return QStringLiteral("Já existe um arquivo intpos.001 no diretório de destino");
    case kTefTransacaoPendente: return QStringLiteral("Transação pendente");
    case kTefNaoInicializado: return QStringLiteral("Serviço não inicializado");
    case kTefSemTransacoes: return QStringLiteral("Não há transações TEF em andamento");
    case kTefInconsistencia: return QStringLiteral("Inconsistência no arquivo");
    default: return QStringLiteral("Erro desconhecido");
    }
}

QString MensagemDesistenciaTef(const QString& header)
{
    if (header == QLatin1String("CRT"))
        return QStringLiteral("O gerenciador padrão não respondeu; o pagamento não foi feito.");
    if (header == QLatin1String("CNC"))
        return QStringLiteral("O gerenciador padrão não respondeu; o cancelamento não foi feito.");
    return QStringLiteral("O gerenciador padrão não respondeu; a operação não foi feita.");
}

void LevantarErroTef(int code)
{
    throw ETefError(MensagemErroTef(code), code);
}

ITefServicePtr CriarTefService(const core::IBundlePtr& configuracao)
{
    const auto criador = core::ServicoOpcional(kCriadorTefService);
    // Covers both a missing creator and a registered but empty std::function, whose call would
    // throw std::bad_function_call.
    if (!criador || !*criador)
        throw core::EOperacaoInvalida(kMsgTefIndisponivel);
    ITefServicePtr service = (*criador)(configuracao);
    // Checked before registering, so a failed creation leaves the registry entry as it was.
    if (!service)
        throw core::EOperacaoInvalida(kMsgTefIndisponivel);
    // The one replaced goes here, outside the registry's lock: its destruction may call back.
    core::RegistrarServico(kTefService, service);
    return service;
}

ITefServicePtr TefService()
{
    ITefServicePtr service = core::ServicoOpcional(kTefService);
    if (!service)
        throw core::EOperacaoInvalida(kMsgTefNaoInicializado);
    // The caller shares ownership, so the service outlives its replacement in the registry while
    // this pointer is held.
    return service;
}

bool ExisteTefService()
{
    return core::ServicoRegistrado(kTefService);
}

} // namespace tef
