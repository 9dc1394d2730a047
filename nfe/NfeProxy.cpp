#include "nfe/NfeProxy.h"

#include <QXmlStreamReader>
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
#include "nfe/NfeDocumento.h"
#include "nfe/NfeErros.h"
#include "platform/IBSQL.h"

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

struct TEnvio
{
    INFeControlador& controlador;
    const QString& chave;
    int lote;
    QString& xml;
    TnfeRetornoEnvio& retorno;
    int tentativas;
    int intervalo;
    std::function<void(int)> pausa;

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

    // After a failed exchange: the fate is known only from a protocol SEFAZ returns.
    int ConsultarSituacao()
    {
        for (int i = 1; i <= tentativas; ++i) {
            core::Logger()->DebugFmt(QStringLiteral("Tentando consultar NFe %d/%d..."), {i, tentativas});
            const TnfeElemento protNFe = ConsultarProtocolo();
            if (protNFe.Existe()) {
                CopiarProtocolo(protNFe, retorno);
                if (Autorizada(retorno.cStat))
                    return ResultadoAutorizada(retorno.cStat);
                return Denegada(retorno.cStat) ? TNfeProxy::kDenegada : TNfeProxy::kRejeitada;
            }
            pausa(intervalo);
        }
        return TNfeProxy::kSemResposta;
    }

    int Executar()
    {
        bool autorizada = false;
        try {
            autorizada = controlador.AutorizarNFe(chave, lote, xml, retorno);
        } catch (const EnfeCoreError&) {
            throw;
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
    // The database is read here, on the caller's thread and transaction: the work runs on
    // another thread.
    lote = ProximoNumeroLote(1, false);
    const data::TConfig& config = data::Config();
    TEnvio envio{controlador, chave, lote, xml, retorno, config.GetNumMaxTentativasWS(),
                 config.GetIntervaloEntreConsultasWS(), PausaAtual()};
    int resultado = kRejeitada;
    core::MensagensOperador().Aguardar(
        QStringLiteral("Aguarde... Contatando WebService da SEFAZ"),
        [&envio, &resultado](core::IProgressoOperador&) { resultado = envio.Executar(); }, false);
    return resultado;
}

void TNfeProxy::DefinirPausa(std::function<void(int ms)> pausa)
{
    std::lock_guard trava(g_travaPausa);
    g_pausa = std::move(pausa);
}

} // namespace nfe
