#include "nfe/AcertoEnvios.h"

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

#include "core/Exceptions.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Empresas.h"
#include "data/NFCeConfig.h"
#include "nfe/NfeErros.h"
#include "nfe/NfeProxy.h"
#include "nfe/SituacaoNFe.h"
#include "nfe_xml/ValidacoesDfe.h"
#include "platform/IBSQL.h"

namespace nfe {

using core::Variant;

namespace {

// Until a pass says otherwise, a start may find rows left by an earlier run.
std::atomic<bool> g_pendente{true};

struct TEnvioPendente
{
    int id = 0;
    QString chave;
};

// The fields of an access key: cUF, year and month, CNPJ, model, series, number.
struct TCamposChave
{
    explicit TCamposChave(const QString& chave)
        : cUF(chave.left(2).toInt()), ano(2000 + chave.mid(2, 2).toInt()), cnpj(chave.mid(6, 14)),
          modelo(chave.mid(20, 2)), serie(chave.mid(22, 3).toInt()), numero(chave.mid(25, 9).toInt())
    {
    }
    int cUF;
    int ano;
    QString cnpj;
    QString modelo;
    int serie;
    int numero;
};

// SEFAZ's codes for a service that is not answering: the row waits for the next pass.
bool ServicoParado(int cStat)
{
    return cStat == 108 || cStat == 109;
}

// The event refused because SEFAZ holds the note cancelled already.
bool JaCancelada(int cStat)
{
    return cStat == 573 || cStat == 218 || cStat == 101;
}

// The range refused because SEFAZ holds it voided already.
bool JaInutilizada(int cStat)
{
    return cStat == 206 || cStat == 256;
}

// SEFAZ's refusal with its code, which its text alone may not carry.
QString TextoRecusa(const ENfeException& e)
{
    const QString codigo = QString::number(e.CStat());
    return e.CStat() == 0 || e.message().contains(codigo) ? e.message() : codigo + QStringLiteral("-") + e.message();
}

// SEFAZ's part of the settling, behind the operator's waiting window.
void Trocar(const std::function<void()>& troca)
{
    const auto mensagens = core::ServicoOpcional(core::kMensagensOperador);
    if (!mensagens) {
        troca();
        return;
    }
    mensagens->Aguardar(QStringLiteral("Aguarde... Acertando a numeração da NFC-e com a SEFAZ"),
                        [&troca](core::IProgressoOperador&) { troca(); }, false);
}

std::vector<TEnvioPendente> LerPendentes(platform::TIBDatabase* banco)
{
    std::vector<TEnvioPendente> pendentes;
    data::ExecutarEmTransacaoPropria(banco, QStringLiteral("read,read_committed,rec_version,nowait"),
                       [&](platform::TIBTransaction& t) {
                           platform::TIBSQL sql(banco, &t);
                           sql.SetSQL(QStringLiteral(
                               "select e.id, e.chave_acesso from notas_envios e where e.astatus = 'A' and "
                               "e.acerto is null and e.ambiente = :ambiente and not exists (select 1 from notas n "
                               "where n.id = e.nota_id) order by e.id"));
                           sql.ParamByName(QStringLiteral("ambiente"))
                               .SetValue(Variant(data::Config().GetNFCeConfig().GetAmbiente() == 1 ? 1 : 2));
                           sql.ExecQuery();
                           for (; !sql.Eof(); sql.Next())
                               pendentes.push_back({sql.Field(0).toInt(), sql.Field(1).toString().trimmed()});
                       });
    return pendentes;
}

class TAcerto
{
public:
    TAcerto(platform::TIBDatabase* banco, TResultadoAcerto& resultado) : m_banco(banco), m_resultado(resultado) {}

    // False when SEFAZ could not be reached: the pass ends there.
    bool Acertar(const TEnvioPendente& envio)
    {
        m_envio = &envio;
        TSituacaoNFe situacao;
        if (!Consultar(situacao))
            return false;
        if (situacao.Cancelada()) {
            Registrar(QStringLiteral("C"), situacao.protocoloCancelamento, situacao.xMotivo, {});
            ++m_resultado.cancelados;
            return true;
        }
        if (situacao.Autorizada())
            return Cancelar(situacao);
        if (situacao.Denegada()) {
            Registrar(QStringLiteral("D"), situacao.nProt, situacao.xMotivo, situacao.protNFe.Xml());
            ++m_resultado.denegados;
            return true;
        }
        if (situacao.Desconhecida())
            return Inutilizar();
        if (ServicoParado(situacao.cStat))
            return false;
        Recusar(QStringLiteral("%1-%2").arg(situacao.cStat).arg(situacao.xMotivo), {});
        return true;
    }

private:
    bool Consultar(TSituacaoNFe& situacao)
    {
        try {
            Trocar([&] {
                TnfeDocumentoPtr resposta;
                Controlador().ConsultarSituacaoNFe(m_envio->chave, resposta);
                if (!resposta)
                    throw core::Exception(QStringLiteral("A SEFAZ não respondeu à consulta da situação."));
                situacao = LerSituacaoNFe(*resposta);
            });
            return true;
        } catch (const std::exception& e) {
            Interromper(e);
            return false;
        }
    }

    // How a settling's request ended: SEFAZ did it; SEFAZ answered otherwise and the row says
    // so; SEFAZ could not be reached.
    enum class TDesfecho { Feito, Respondido, Interrompido };

    // `jaFeito` settles a refusal that says the work was done before (nullopt: a refusal).
    TDesfecho Pedir(const std::function<void()>& pedido,
                    const std::function<std::optional<TDesfecho>(const ENfeException&)>& jaFeito)
    {
        try {
            pedido();
            return TDesfecho::Feito;
        } catch (const ENfeException& e) {
            if (ServicoParado(e.CStat())) {
                Interromper(e);
                return TDesfecho::Interrompido;
            }
            if (const auto desfecho = jaFeito(e))
                return *desfecho;
            Recusar(TextoRecusa(e), e.XmlRetorno());
        } catch (const EnfeCoreError& e) {
            Recusar(e.message(), {});
        } catch (const std::exception& e) {
            Interromper(e);
            return TDesfecho::Interrompido;
        }
        return TDesfecho::Respondido;
    }

    bool Cancelar(const TSituacaoNFe& situacao)
    {
        const TCamposChave campos(m_envio->chave);
        QString protocolo, pedido, retorno;
        const TDesfecho desfecho = Pedir(
            [&] {
                const int lote = TNfeProxy::ProximoNumeroLote(1, true);
                Trocar([&] {
                    TnfeDocumentoPtr resposta;
                    Controlador().CancelarNFe(m_envio->chave, campos.cnpj, kJustificativaCancelamentoAcerto,
                                              situacao.nProt, lote, protocolo, pedido, retorno, false, resposta);
                });
            },
            [&](const ENfeException& e) -> std::optional<TDesfecho> {
                // Another station settled it first: the next query gives its protocol.
                if (!JaCancelada(e.CStat()))
                    return std::nullopt;
                TSituacaoNFe depois;
                if (!Consultar(depois))
                    return TDesfecho::Interrompido;
                if (!depois.Cancelada())
                    return std::nullopt;
                Registrar(QStringLiteral("C"), depois.protocoloCancelamento, depois.xMotivo, {});
                ++m_resultado.cancelados;
                return TDesfecho::Respondido;
            });
        if (desfecho == TDesfecho::Feito) {
            Registrar(QStringLiteral("C"), protocolo, QStringLiteral("Cancelada pela SEFAZ"), retorno);
            ++m_resultado.cancelados;
        }
        return desfecho != TDesfecho::Interrompido;
    }

    bool Inutilizar()
    {
        const TCamposChave campos(m_envio->chave);
        QString pedido, retorno;
        const TDesfecho desfecho = Pedir(
            [&] {
                Trocar([&] {
                    Controlador().InutilizarNumeracao(static_cast<uint8_t>(campos.cUF), campos.cnpj,
                                                      static_cast<uint16_t>(campos.ano), campos.serie, campos.numero,
                                                      campos.numero, kJustificativaInutilizacaoAcerto, pedido,
                                                      retorno, campos.modelo);
                });
            },
            [&](const ENfeException& e) -> std::optional<TDesfecho> {
                if (!JaInutilizada(e.CStat()))
                    return std::nullopt;
                Registrar(QStringLiteral("I"), {}, e.message(), e.XmlRetorno());
                ++m_resultado.inutilizados;
                return TDesfecho::Respondido;
            });
        if (desfecho != TDesfecho::Feito)
            return desfecho != TDesfecho::Interrompido;
        QString protocolo;
        try {
            protocolo = CriarDocumentoXml(retorno)->Filho(QStringLiteral("infInut")).TextoFilho(QStringLiteral("nProt"));
        } catch (const std::exception& e) {
            core::Logger()->LogException(e);
        }
        Registrar(QStringLiteral("I"), protocolo.trimmed(), QStringLiteral("Numeração inutilizada pela SEFAZ"),
                  retorno);
        ++m_resultado.inutilizados;
        return true;
    }

    void Recusar(const QString& mensagem, const QString& xml)
    {
        core::Logger()->ErrorFmt(QStringLiteral("A SEFAZ recusou o acerto da NFC-e %s, que ficou sem venda; acerte-a "
                                                "no portal da SEFAZ: %s"),
                                 {m_envio->chave, mensagem});
        Registrar(QStringLiteral("F"), {}, mensagem, xml);
        ++m_resultado.recusados;
    }

    void Interromper(const std::exception& e)
    {
        core::Logger()->WarnFmt(QStringLiteral("Acerto da NFC-e %s adiado: a SEFAZ não respondeu (%s)"),
                                {m_envio->chave, core::ExceptionMessage(e)});
        m_resultado.interrompido = true;
    }

    // Written at once: SEFAZ has acted, and a stop now must not lose what it did.
    void Registrar(const QString& acerto, const QString& protocolo, const QString& mensagem, const QString& xml)
    {
        data::ExecutarEmTransacaoPropria(m_banco, QStringLiteral("read_committed,rec_version,nowait"),
                           [&](platform::TIBTransaction& t) {
                               data::ExecutarComando(
                                   m_banco, &t,
                                   QStringLiteral("update notas_envios set acerto = :acerto, acerto_protocolo = "
                                                  ":protocolo, acerto_datahora = current_timestamp, "
                                                  "acerto_mensagem = :mensagem, acerto_xml = :xml where id = :id "
                                                  "and acerto is null"),
                                   {{QStringLiteral("acerto"), Variant(acerto)},
                                    {QStringLiteral("protocolo"), protocolo.isEmpty() ? Variant::null() : Variant(protocolo)},
                                    {QStringLiteral("mensagem"), Variant(mensagem.left(500))},
                                    {QStringLiteral("xml"), xml.isEmpty() ? Variant::null() : Variant(xml)},
                                    {QStringLiteral("id"), Variant(m_envio->id)}});
                           });
        if (acerto != QLatin1String("F"))
            core::Logger()->InfoFmt(QStringLiteral("NFC-e %s sem venda acertada com a SEFAZ (%s, protocolo %s)"),
                                    {m_envio->chave, acerto, protocolo});
    }

    INFeControlador& Controlador()
    {
        if (!m_controlador)
            m_controlador = data::Config().GetControladorNFCe();
        return *m_controlador;
    }

    platform::TIBDatabase* m_banco;
    TResultadoAcerto& m_resultado;
    const TEnvioPendente* m_envio = nullptr;
    INFeControladorPtr m_controlador;
};

} // namespace

TAcertoEnvios::TAcertoEnvios(platform::TIBDatabase* banco) : m_banco(banco) {}

TResultadoAcerto TAcertoEnvios::Acertar()
{
    TResultadoAcerto resultado;
    const std::vector<TEnvioPendente> pendentes = LerPendentes(m_banco);
    if (pendentes.empty())
        return resultado;
    const QString cnpj = nfe_xml::SoDigitos(data::Empresas().GetACGC());
    TAcerto acerto(m_banco, resultado);
    for (const TEnvioPendente& envio : pendentes) {
        // Another company's numbers are its own to settle.
        if (envio.chave.size() != 44 || envio.chave.mid(6, 14) != cnpj)
            continue;
        if (!acerto.Acertar(envio))
            break;
    }
    return resultado;
}

void MarcarAcertoEnviosPendente()
{
    g_pendente = true;
}

bool AcertoEnviosPendente()
{
    return g_pendente;
}

void AcertarEnviosPendentes()
{
    if (!g_pendente)
        return;
    try {
        const TResultadoAcerto resultado = TAcertoEnvios(data::Connection().GetDatabase()).Acertar();
        if (!resultado.interrompido)
            g_pendente = false;
    } catch (const std::exception& e) {
        core::Logger()->LogException(e);
    }
}

} // namespace nfe
