#include "nfe/NfeProxy.h"

#include <QXmlStreamReader>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Empresas.h"
#include "data/Sequencias.h"
#include "nfe/NFCeControlador400.h"
#include "nfe/NfeDocumento.h"
#include "nfe/NfeErros.h"
#include "platform/IBSQL.h"
#include "platform/NfeCoreErro.h"
#include "platform/NfeWebService.h"

namespace nfe {

namespace {

std::mutex g_travaPausa;
std::function<void(int)> g_pausa;

std::function<void(int)> PausaAtual()
{
    std::lock_guard trava(g_travaPausa);
    if (g_pausa)
        return g_pausa;
    return [](int ms) {
        if (ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    };
}

bool Autorizada(const QString& cStat)
{
    return cStat == QLatin1String("100") || cStat == QLatin1String("150");
}

int ResultadoAutorizada(const QString& cStat)
{
    return cStat == QLatin1String("150") ? TNfeProxy::kAutorizadaForaPrazo : TNfeProxy::kAutorizada;
}

bool Denegada(const QString& cStat)
{
    return cStat == QLatin1String("110") || cStat == QLatin1String("301") || cStat == QLatin1String("302")
           || cStat == QLatin1String("303");
}

// The protocol element of a situation answer; a missing one when it carries no infProt.
TnfeElemento Protocolo(const TnfeDocumentoPtr& resposta)
{
    if (!resposta)
        return {};
    const TnfeElemento protNFe = resposta->Filho(QStringLiteral("protNFe"));
    return protNFe.Filho(QStringLiteral("infProt")).Existe() ? protNFe : TnfeElemento();
}

void CopiarProtocolo(const TnfeElemento& protNFe, TnfeRetornoEnvio& retorno)
{
    const TnfeElemento infProt = protNFe.Filho(QStringLiteral("infProt"));
    retorno.cStat = infProt.TextoFilho(QStringLiteral("cStat"));
    retorno.xMotivo = infProt.TextoFilho(QStringLiteral("xMotivo"));
    retorno.nProt = infProt.TextoFilho(QStringLiteral("nProt"));
    retorno.tpAmb = infProt.TextoFilho(QStringLiteral("tpAmb")).toInt();
    retorno.verAplic = infProt.TextoFilho(QStringLiteral("verAplic"));
    retorno.xmlProt = protNFe.Xml();
}

// The DigestValue of the signed document; empty when it carries none.
QString DigestValue(const QString& xml)
{
    QXmlStreamReader leitor(xml);
    while (!leitor.atEnd()) {
        if (leitor.readNext() == QXmlStreamReader::StartElement && leitor.name() == QLatin1String("DigestValue"))
            return leitor.readElementText().trimmed();
    }
    return {};
}

using Relogio = std::chrono::steady_clock;

// The limits of one exchange, read on the caller's thread: the controller's transport
// time-outs and the company's query count and interval.
struct TLimitesEnvio
{
    int segundosConexao;
    int segundosChamada;
    int tentativas;
    int intervalo; // ms

    // One send and each query bounded by the call time-out, the pauses between queries; a
    // duplicate's one query is made even when no query after a failure is.
    std::chrono::milliseconds Prazo() const
    {
        const int consultas = std::max(0, tentativas);
        return std::chrono::seconds(segundosChamada) * (1 + std::max(1, consultas))
               + std::chrono::milliseconds(std::max(0, intervalo)) * std::max(0, consultas - 1);
    }
};

TLimitesEnvio LerLimites(const INFeControlador& controlador)
{
    // Another controller (a test's) is taken with the transport's default time-outs.
    const auto* nfce = dynamic_cast<const TNFCe_Controlador400*>(&controlador);
    const platform::TOpcoesTransporte opcoes = nfce ? nfce->GetOpcoesTransporte() : platform::TOpcoesTransporte{};
    const data::TConfig& config = data::Config();
    return {std::max(1, opcoes.segundosConexao), std::max(1, opcoes.segundosTotal), config.GetNumMaxTentativasWS(),
            config.GetIntervaloEntreConsultasWS()};
}

QString MensagemConsulta(int i, int n)
{
    return QStringLiteral("Aguarde... Consultando a situação da NFC-e na SEFAZ (%1/%2)").arg(i).arg(n);
}

struct TEnvio
{
    INFeControlador& controlador;
    const QString& chave;
    int lote;
    QString& xml;
    TnfeRetornoEnvio& retorno;
    TLimitesEnvio limites;
    std::function<void(int)> pausa;
    core::IProgressoOperador* progresso = nullptr;
    Relogio::time_point inicio{};
    Relogio::time_point fim{};

    int SegundosDecorridos() const
    {
        return static_cast<int>(std::chrono::round<std::chrono::seconds>(Relogio::now() - inicio).count());
    }

    // The situation of the document; the controller's own errors pass, the others are logged
    // and give no answer.
    TnfeElemento ConsultarProtocolo()
    {
        try {
            TnfeDocumentoPtr resposta;
            controlador.ConsultarSituacaoNFe(chave, resposta);
            return Protocolo(resposta);
        } catch (const EnfeCoreError&) {
            throw;
        } catch (const std::exception& e) {
            core::Logger()->LogException(e);
        }
        return {};
    }

    // A document SEFAZ already holds under this key is ours only when its protocol carries
    // the digest of what we signed; anything else stays the duplicate refusal.
    int ConferirDuplicidade()
    {
        const TnfeElemento protNFe = ConsultarProtocolo();
        const TnfeElemento infProt = protNFe.Filho(QStringLiteral("infProt"));
        const QString cStat = infProt.TextoFilho(QStringLiteral("cStat"));
        const QString nosso = DigestValue(xml);
        if (!Autorizada(cStat) || nosso.isEmpty() || infProt.TextoFilho(QStringLiteral("digVal")).trimmed() != nosso)
            return TNfeProxy::kRejeitada;
        CopiarProtocolo(protNFe, retorno);
        return ResultadoAutorizada(cStat);
    }

    // After a failed exchange: the fate is known only from a protocol SEFAZ returns. The
    // queries stop at the exchange's deadline; there is no pause after the last.
    int ConsultarSituacao()
    {
        const int tentativas = limites.tentativas;
        int feitas = 0;
        for (int i = 1; i <= tentativas; ++i) {
            if (Relogio::now() >= fim) {
                core::Logger()->WarnFmt(QStringLiteral("NFe %s: o prazo de %d ms da troca com a SEFAZ se esgotou"),
                                        {chave, MsPrazo()});
                break;
            }
            core::Logger()->DebugFmt(QStringLiteral("Tentando consultar NFe %d/%d..."), {i, tentativas});
            progresso->Mensagem(MensagemConsulta(i, tentativas));
            ++feitas;
            const TnfeElemento protNFe = ConsultarProtocolo();
            if (protNFe.Existe()) {
                CopiarProtocolo(protNFe, retorno);
                if (Autorizada(retorno.cStat))
                    return ResultadoAutorizada(retorno.cStat);
                return Denegada(retorno.cStat) ? TNfeProxy::kDenegada : TNfeProxy::kRejeitada;
            }
            if (i < tentativas) {
                const auto restante = std::chrono::duration_cast<std::chrono::milliseconds>(fim - Relogio::now());
                pausa(static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(restante.count(), 0, limites.intervalo)));
            }
        }
        // SEFAZ may hold it authorised: what the failed send left stays, and a record that
        // says nothing gets why.
        bool numero = false;
        retorno.cStat.trimmed().toInt(&numero);
        if (!numero)
            retorno.xMotivo = QStringLiteral("A SEFAZ não respondeu em %1 s (o envio e %2 consulta(s) da situação).")
                                  .arg(SegundosDecorridos())
                                  .arg(feitas);
        core::Logger()->WarnFmt(QStringLiteral("NFe %s sem resposta da SEFAZ em %d s: o envio e %d consulta(s) da situação"),
                                {chave, SegundosDecorridos(), feitas});
        return TNfeProxy::kSemResposta;
    }

    int MsPrazo() const { return static_cast<int>(limites.Prazo().count()); }

    int Executar(core::IProgressoOperador& p)
    {
        progresso = &p;
        inicio = Relogio::now();
        fim = inicio + limites.Prazo();
        // No call of this exchange outlasts its deadline, whatever its own time-out.
        const platform::TPrazoTrocasSefaz prazo(fim);
        bool autorizada = false;
        try {
            autorizada = controlador.AutorizarNFe(chave, lote, xml, retorno);
        } catch (const EnfeCoreError&) {
            throw;
        } catch (const platform::ESefazNaoAlcancada& e) {
            // Nothing reached SEFAZ: there is no situation to ask about.
            core::Logger()->LogException(e);
            core::Logger()->WarnFmt(QStringLiteral("NFe %s não enviada (%s): a SEFAZ não foi consultada"),
                                    {chave, e.Causa()});
            retorno.xMotivo = e.Causa();
            return TNfeProxy::kNaoEnviada;
        } catch (const std::exception& e) {
            core::Logger()->LogException(e);
            return ConsultarSituacao();
        }
        core::Logger()->Debug(QStringLiteral("NFe enviada com sucesso"));
        if (autorizada)
            return ResultadoAutorizada(retorno.cStat);
        if (Denegada(retorno.cStat))
            return TNfeProxy::kDenegada;
        if (retorno.cStat.trimmed() == QLatin1String("204"))
            return ConferirDuplicidade();
        return TNfeProxy::kRejeitada;
    }
};

} // namespace

int TNfeProxy::ProximoNumeroLote(int incremento, bool transacaoPropria)
{
    data::TConnection& conexao = data::Connection();
    if (!transacaoPropria)
        return data::TSequencias::CreateWith(conexao.GetDatabase(), conexao.GetDefaultTransaction())
            ->ObterValorSequencia(data::kSeqLoteNFe, data::EmpresaAtual(), incremento);
    // A batch number is handed out once, whatever becomes of the caller's work.
    int lote = 0;
    data::ExecutarEmTransacaoPropria(conexao.GetDatabase(), {}, [&](platform::TIBTransaction& propria) {
        lote = data::TSequencias::CreateWith(conexao.GetDatabase(), &propria)
                   ->ObterValorSequencia(data::kSeqLoteNFe, data::EmpresaAtual(), incremento);
    });
    return lote;
}

int TNfeProxy::EnviarNFe(INFeControlador& controlador, const QString& chave, QString& xml, int& lote,
                         TnfeRetornoEnvio& retorno)
{
    core::Logger()->DebugFmt(QStringLiteral("Enviando NFe %s..."), {chave});
    // The database and settings are read here, on the caller's thread and transaction: the
    // work runs on another thread.
    lote = ProximoNumeroLote(1, false);
    TEnvio envio{controlador, chave, lote, xml, retorno, LerLimites(controlador), PausaAtual()};
    const TLimitesEnvio& limites = envio.limites;
    core::Logger()->DebugFmt(QStringLiteral("NFe %s: conexão em até %d s, cada chamada em até %d s, até %d consulta(s) "
                                            "da situação a %d ms uma da outra; prazo da troca de %d ms"),
                             {chave, limites.segundosConexao, limites.segundosChamada, std::max(0, limites.tentativas),
                              limites.intervalo, envio.MsPrazo()});
    int resultado = kRejeitada;
    core::MensagensOperador().Aguardar(
        QStringLiteral("Aguarde... Contatando WebService da SEFAZ"),
        [&envio, &resultado](core::IProgressoOperador& progresso) { resultado = envio.Executar(progresso); }, false);
    return resultado;
}

void TNfeProxy::DefinirPausa(std::function<void(int ms)> pausa)
{
    std::lock_guard trava(g_travaPausa);
    g_pausa = std::move(pausa);
}

} // namespace nfe
