#include "nfe/AcertoEnvios.h"

#include <QRegularExpression>
#include <atomic>
#include <functional>
#include <vector>

#include "core/Exceptions.h"
#include "core/Format.h"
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
#include "platform/NfeCoreErro.h"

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

// The exchange itself failed: SEFAZ could not be reached, or nothing readable came back.
// Everything else (settings, certificate, signing, a thread-bound read) is no silence of SEFAZ.
bool FalhaDeComunicacao(const std::exception& e)
{
    return dynamic_cast<const platform::EComunicacaoSefaz*>(&e) || dynamic_cast<const ENfeTimeOutException*>(&e) ||
           dynamic_cast<const ENfeRespostaInvalida*>(&e);
}

// SEFAZ's part, behind the operator's waiting window. The program runs the work on a worker
// thread: it touches only the controller and what the caller read before.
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

void ExigirChave(const QString& chave)
{
    static const QRegularExpression digitos(QStringLiteral("^[0-9]{44}$"));
    if (!digitos.match(chave).hasMatch())
        throw core::EArgumentoInvalido(core::Format(QStringLiteral("Chave de acesso inválida: \"%s\""), chave));
}

enum class TResultadoCancelamento { Cancelada, JaCancelada, Recusada, SemResposta };

struct TCancelamentoChave
{
    TResultadoCancelamento resultado = TResultadoCancelamento::SemResposta;
    int cStat = 0;
    QString protocolo;
    QString mensagem;
    QString xml;
};

// The exchanges of one key on a controller the caller made on its own thread.
class TSefazChave
{
public:
    explicit TSefazChave(INFeControladorPtr controlador) : m_controlador(std::move(controlador)) {}

    TConsultaChave Consultar(const QString& chave)
    {
        TConsultaChave consulta;
        TnfeDocumentoPtr resposta;
        try {
            Trocar([&] { m_controlador->ConsultarSituacaoNFe(chave, resposta); });
        } catch (const std::exception& e) {
            if (!FalhaDeComunicacao(e))
                throw;
            consulta.falha = core::ExceptionMessage(e);
            return consulta;
        }
        if (!resposta) {
            consulta.falha = QStringLiteral("A SEFAZ não respondeu à consulta da situação.");
            return consulta;
        }
        const TSituacaoNFe situacao = LerSituacaoNFe(*resposta);
        consulta.cStat = situacao.cStat;
        consulta.xMotivo = situacao.xMotivo;
        consulta.nProt = situacao.nProt;
        consulta.protocoloCancelamento = situacao.protocoloCancelamento;
        if (situacao.protNFe.Existe()) {
            consulta.protNFe = situacao.protNFe.Xml();
            const TnfeElemento infProt = situacao.protNFe.Filho(QStringLiteral("infProt"));
            consulta.cStat = situacao.cStatProtocolo.toInt();
            consulta.xMotivo = infProt.TextoFilho(QStringLiteral("xMotivo")).trimmed();
        }
        if (situacao.Cancelada())
            consulta.situacao = TSituacaoChave::Cancelada;
        else if (situacao.Autorizada())
            consulta.situacao = TSituacaoChave::Autorizada;
        else if (situacao.Denegada())
            consulta.situacao = TSituacaoChave::Denegada;
        else if (situacao.Desconhecida())
            consulta.situacao = TSituacaoChave::Desconhecida;
        else if (ServicoParado(situacao.cStat))
            consulta.falha = QStringLiteral("%1-%2").arg(situacao.cStat).arg(situacao.xMotivo);
        else
            throw ENfeException::CreateStatus(situacao.cStat, situacao.xMotivo,
                                              resposta->Raiz().TextoFilho(QStringLiteral("tpAmb")).toInt(),
                                              resposta->Xml());
        return consulta;
    }

    TInutilizacaoChave Inutilizar(const QString& chave)
    {
        const TCamposChave campos(chave);
        TInutilizacaoChave inutilizacao;
        QString pedido, retorno;
        try {
            Trocar([&] {
                m_controlador->InutilizarNumeracao(static_cast<uint8_t>(campos.cUF), campos.cnpj,
                                                   static_cast<uint16_t>(campos.ano), campos.serie, campos.numero,
                                                   campos.numero, kJustificativaInutilizacaoAcerto, pedido, retorno,
                                                   campos.modelo);
            });
        } catch (const ENfeException& e) {
            inutilizacao.resultado = ServicoParado(e.CStat())   ? TResultadoInutilizacao::SemResposta
                                     : JaInutilizada(e.CStat()) ? TResultadoInutilizacao::JaInutilizada
                                                                : TResultadoInutilizacao::Recusada;
            inutilizacao.cStat = e.CStat();
            inutilizacao.mensagem = TextoRecusa(e);
            inutilizacao.xml = retorno.isEmpty() ? e.XmlRetorno() : retorno;
            return inutilizacao;
        } catch (const std::exception& e) {
            if (!FalhaDeComunicacao(e))
                throw;
            inutilizacao.mensagem = core::ExceptionMessage(e);
            return inutilizacao;
        }
        inutilizacao.resultado = TResultadoInutilizacao::Inutilizada;
        inutilizacao.cStat = 102;
        inutilizacao.mensagem = QStringLiteral("Numeração inutilizada pela SEFAZ");
        inutilizacao.xml = retorno;
        try {
            inutilizacao.protocolo = CriarDocumentoXml(retorno)
                                         ->Filho(QStringLiteral("infInut"))
                                         .TextoFilho(QStringLiteral("nProt"))
                                         .trimmed();
        } catch (const std::exception& e) {
            core::Logger()->LogException(e);
        }
        return inutilizacao;
    }

    // `lote` is drawn by the caller, on its own thread.
    TCancelamentoChave Cancelar(const QString& chave, const QString& nProt, int lote)
    {
        const TCamposChave campos(chave);
        TCancelamentoChave cancelamento;
        QString pedido;
        try {
            Trocar([&] {
                TnfeDocumentoPtr resposta;
                m_controlador->CancelarNFe(chave, campos.cnpj, kJustificativaCancelamentoAcerto, nProt, lote,
                                           cancelamento.protocolo, pedido, cancelamento.xml, false, resposta);
            });
        } catch (const ENfeException& e) {
            cancelamento.resultado = ServicoParado(e.CStat()) ? TResultadoCancelamento::SemResposta
                                     : JaCancelada(e.CStat()) ? TResultadoCancelamento::JaCancelada
                                                              : TResultadoCancelamento::Recusada;
            cancelamento.cStat = e.CStat();
            cancelamento.mensagem = TextoRecusa(e);
            cancelamento.xml = e.XmlRetorno();
            return cancelamento;
        } catch (const std::exception& e) {
            if (!FalhaDeComunicacao(e))
                throw;
            cancelamento.mensagem = core::ExceptionMessage(e);
            return cancelamento;
        }
        cancelamento.resultado = TResultadoCancelamento::Cancelada;
        cancelamento.mensagem = QStringLiteral("Cancelada pela SEFAZ");
        return cancelamento;
    }

private:
    INFeControladorPtr m_controlador;
};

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
    TAcerto(platform::TIBDatabase* banco, INFeControladorPtr controlador, TResultadoAcerto& resultado)
        : m_banco(banco), m_sefaz(std::move(controlador)), m_resultado(resultado)
    {
    }

    // False when the pass ends here: SEFAZ could not be reached, or something that is no
    // answer of SEFAZ failed.
    bool Acertar(const TEnvioPendente& envio)
    {
        m_envio = &envio;
        try {
            return AcertarComSefaz();
        } catch (const EnfeCoreError& e) {
            // SEFAZ refused the query itself, or the request was not one it takes.
            const auto* recusa = dynamic_cast<const ENfeException*>(&e);
            Recusar(recusa ? TextoRecusa(*recusa) : e.message(), recusa ? recusa->XmlRetorno() : QString());
            return true;
        } catch (const std::exception& e) {
            core::Logger()->ErrorFmt(QStringLiteral("Acerto da NFC-e %s adiado: %s"),
                                     {m_envio->chave, core::ExceptionMessage(e)});
            m_resultado.interrompido = true;
            return false;
        }
    }

private:
    bool AcertarComSefaz()
    {
        const TConsultaChave situacao = m_sefaz.Consultar(m_envio->chave);
        switch (situacao.situacao) {
        case TSituacaoChave::SemResposta: return Interromper(situacao.falha);
        case TSituacaoChave::Cancelada:
            Registrar(QStringLiteral("C"), situacao.protocoloCancelamento, situacao.xMotivo, {});
            ++m_resultado.cancelados;
            return true;
        case TSituacaoChave::Autorizada: return Cancelar(situacao);
        case TSituacaoChave::Denegada:
            Registrar(QStringLiteral("D"), situacao.nProt, situacao.xMotivo, situacao.protNFe);
            ++m_resultado.denegados;
            return true;
        case TSituacaoChave::Desconhecida: return Inutilizar();
        }
        return true;
    }

    bool Cancelar(const TConsultaChave& situacao)
    {
        const int lote = TNfeProxy::ProximoNumeroLote(1, true);
        const TCancelamentoChave cancelamento = m_sefaz.Cancelar(m_envio->chave, situacao.nProt, lote);
        switch (cancelamento.resultado) {
        case TResultadoCancelamento::SemResposta: return Interromper(cancelamento.mensagem);
        case TResultadoCancelamento::Cancelada:
            Registrar(QStringLiteral("C"), cancelamento.protocolo, cancelamento.mensagem, cancelamento.xml);
            ++m_resultado.cancelados;
            return true;
        case TResultadoCancelamento::JaCancelada: {
            // Another station settled it first: the next query gives its protocol.
            const TConsultaChave depois = m_sefaz.Consultar(m_envio->chave);
            if (depois.situacao == TSituacaoChave::SemResposta)
                return Interromper(depois.falha);
            if (depois.situacao == TSituacaoChave::Cancelada) {
                Registrar(QStringLiteral("C"), depois.protocoloCancelamento, depois.xMotivo, {});
                ++m_resultado.cancelados;
                return true;
            }
            break;
        }
        case TResultadoCancelamento::Recusada: break;
        }
        Recusar(cancelamento.mensagem, cancelamento.xml);
        return true;
    }

    bool Inutilizar()
    {
        const TInutilizacaoChave inutilizacao = m_sefaz.Inutilizar(m_envio->chave);
        switch (inutilizacao.resultado) {
        case TResultadoInutilizacao::SemResposta: return Interromper(inutilizacao.mensagem);
        case TResultadoInutilizacao::Recusada: Recusar(inutilizacao.mensagem, inutilizacao.xml); return true;
        case TResultadoInutilizacao::Inutilizada:
        case TResultadoInutilizacao::JaInutilizada:
            Registrar(QStringLiteral("I"), inutilizacao.protocolo, inutilizacao.mensagem, inutilizacao.xml);
            ++m_resultado.inutilizados;
            return true;
        }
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

    // SEFAZ's silence: the pass ends and the row waits for the next one.
    bool Interromper(const QString& falha)
    {
        core::Logger()->WarnFmt(QStringLiteral("Acerto da NFC-e %s adiado: a SEFAZ não respondeu (%s)"),
                                {m_envio->chave, falha});
        m_resultado.interrompido = true;
        return false;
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

    platform::TIBDatabase* m_banco;
    TSefazChave m_sefaz;
    TResultadoAcerto& m_resultado;
    const TEnvioPendente* m_envio = nullptr;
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
    // Made here, on the caller's thread: the company parameters belong to it.
    INFeControladorPtr controlador;
    try {
        controlador = data::Config().GetControladorNFCe();
    } catch (const std::exception& e) {
        core::Logger()->ErrorFmt(QStringLiteral("Acerto das NFC-e sem venda adiado: %s"), {core::ExceptionMessage(e)});
        resultado.interrompido = true;
        return resultado;
    }
    TAcerto acerto(m_banco, std::move(controlador), resultado);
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

TConsultaChave ConsultarChave(const QString& chave)
{
    ExigirChave(chave);
    return TSefazChave(data::Config().GetControladorNFCe()).Consultar(chave);
}

TInutilizacaoChave InutilizarChave(const QString& chave)
{
    ExigirChave(chave);
    return TSefazChave(data::Config().GetControladorNFCe()).Inutilizar(chave);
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
