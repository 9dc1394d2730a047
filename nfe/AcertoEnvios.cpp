/*
 * Settles with SEFAZ the NFC-e numbers kept in notas_envios whose document no longer exists. Each
 * key is queried first, and the answer decides whether it is cancelled, voided or simply recorded.
 * TAcertoEnvios selects the rows, TAcerto takes them one by one, TSefazChave does the exchanges
 * and RegistrarAcertoEnvio stores the outcome. Silence from SEFAZ ends the pass and leaves the row
 * as it was; a refusal is counted on the row and the pass goes on. The shared g_pendente mark
 * tells AcertarEnviosPendentes whether another pass is needed.
 */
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

// An in-memory copy of one row. The rows are copied out so that the reading transaction is over
// before SEFAZ is asked.
struct TEnvioPendente
{
    int id = 0;
    QString chave;
    bool recusado = false; // "F": SEFAZ refused an earlier try
    int tentativas = 0;    // the tries SEFAZ refused
    int cStatRecusa = 0;   // the code of the last refusal
    QString mensagem;      // SEFAZ's words with it
    bool recente = false;  // the last try is younger than the pause between tries
};

// A settling SEFAZ refused is asked again at most this many times in all.
constexpr int kMaxTentativasAcerto = 5;
// Between two tries of a refused settling, outside the station's start.
constexpr int kMinutosEntreTentativas = 5;
// SEFAZ's refusal of a cancellation out of its time limit: it will not change.
constexpr int kCancelamentoForaDoPrazo = 501;

// SEFAZ's refusal will not change, or it was asked enough: the supervisor is told.
bool RecusaDefinitiva(int cStat, int tentativas)
{
    // The count must already include the refusal being judged: Recusar adds one before asking,
    // while rows read from the table carry it. A row refused 4 times becomes final with its next
    // refusal, the fifth.
    return cStat == kCancelamentoForaDoPrazo || tentativas >= kMaxTentativasAcerto;
}

// The fields of an access key: cUF, year and month, CNPJ, model, series, number.
struct TCamposChave
{
    // Cuts by position and checks nothing, so the caller must have a 44-digit key. Positions 2 and
    // 3 holding "24" give 2024; positions 4 and 5 are not kept. Series and number become integers,
    // so "001" gives 1 and "000000123" gives 123. A slice that is not numeric would turn into 0.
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
    // Such a code is handled like silence, so it does not use up one of the row's tries.
    return cStat == 108 || cStat == 109;
}

// The event refused because SEFAZ holds the note cancelled already.
bool JaCancelada(int cStat)
{
    // These codes are not taken as proof: TAcerto::Cancelar queries the key again before it
    // records a cancellation.
    return cStat == 573 || cStat == 218 || cStat == 101;
}

// The range refused because SEFAZ holds it voided already.
bool JaInutilizada(int cStat)
{
    // Unlike a repeated cancellation, these codes settle the row without a second query.
    return cStat == 206 || cStat == 256;
}

// SEFAZ's refusal with its code, which its text alone may not carry.
QString TextoRecusa(const ENfeException& e)
{
    // With code 999 the message "Texto" becomes "999-Texto"; a message that already holds 999 is
    // kept, and code 0 adds no prefix.
    const QString codigo = QString::number(e.CStat());
    return e.CStat() == 0 || e.message().contains(codigo) ? e.message() : codigo + QStringLiteral("-") + e.message();
}

// The exchange itself failed: SEFAZ could not be reached, or nothing readable came back.
// Everything else (settings, certificate, signing, a thread-bound read) is no silence of SEFAZ.
bool FalhaDeComunicacao(const std::exception& e)
{
    // Decides between waiting and raising: what matches here leaves the row for a later pass,
    // anything else is thrown on by Pedir and Consultar.
    return dynamic_cast<const platform::EComunicacaoSefaz*>(&e) || dynamic_cast<const ENfeTimeOutException*>(&e) ||
           dynamic_cast<const ENfeRespostaInvalida*>(&e);
}

// SEFAZ's part, behind the operator's waiting window. The program runs the work on a worker
// thread: it touches only the controller and what the caller read before.
void Trocar(const std::function<void()>& troca)
{
    // Without the message service the exchange runs directly on the calling thread. Otherwise
    // troca is captured by reference and the callers read their locals right afterwards, so
    // Aguardar must not return before the work has ended.
    const auto mensagens = core::ServicoOpcional(core::kMensagensOperador);
    if (!mensagens) {
        troca();
        return;
    }
    mensagens->Aguardar(QStringLiteral("Aguarde... Acertando a numeração da NFC-e com a SEFAZ"),
                        [&troca](core::IProgressoOperador&) { troca(); }, false);
}

// Checks the form alone: 44 digits. Neither the check digit nor the company of the key is verified
// here.
void ExigirChave(const QString& chave)
{
    static const QRegularExpression digitos(QStringLiteral("^[0-9]{44}$"));
    if (!digitos.match(chave).hasMatch())
        throw core::EArgumentoInvalido(core::Format(QStringLiteral("Chave de acesso inválida: \"%s\""), chave));
}

// What became of one request to SEFAZ: done, refused with SEFAZ's code and words, or not
// answered (the exchange failed, or the service is stopped). Other failures are raised.
struct TPedidoSefaz
{
    // Feito is the starting value, so an exchange that returns without raising counts as done.
    enum TDesfecho { Feito, Recusado, SemResposta } desfecho = Feito;
    int cStat = 0;
    QString mensagem;
    QString xml;
};

// Turns the exceptions of one exchange into an outcome the callers can switch on. ENfeException is
// caught ahead of the general handler because it carries SEFAZ's code and XML.
TPedidoSefaz Pedir(const std::function<void()>& troca)
{
    TPedidoSefaz pedido;
    try {
        Trocar(troca);
    } catch (const ENfeException& e) {
        // A stopped service becomes SemResposta, but its code, words and XML are still filled in
        // for the log.
        pedido.desfecho = ServicoParado(e.CStat()) ? TPedidoSefaz::SemResposta : TPedidoSefaz::Recusado;
        pedido.cStat = e.CStat();
        pedido.mensagem = TextoRecusa(e);
        pedido.xml = e.XmlRetorno();
    } catch (const std::exception& e) {
        // A failure on this side, such as settings or signing, must not look like silence or a
        // refusal, so it goes on to the caller.
        if (!FalhaDeComunicacao(e))
            throw;
        pedido.desfecho = TPedidoSefaz::SemResposta;
        pedido.mensagem = core::ExceptionMessage(e);
    }
    return pedido;
}

enum class TResultadoCancelamento { Cancelada, JaCancelada, Recusada, SemResposta };

// Starts as SemResposta, so a result not filled in cannot pass for a cancellation.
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

    // Returns the situation of the key, or a result with falha filled when SEFAZ gave no usable
    // answer. An answer with any other status is raised as ENfeException, which TAcerto::Acertar
    // records as a refusal.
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
        // The exchange can end without an exception and still leave no document; this must be
        // caught before the pointer is dereferenced.
        if (!resposta) {
            consulta.falha = QStringLiteral("A SEFAZ não respondeu à consulta da situação.");
            return consulta;
        }
        const TSituacaoNFe situacao = LerSituacaoNFe(*resposta);
        consulta.cStat = situacao.cStat;
        consulta.xMotivo = situacao.xMotivo;
        consulta.nProt = situacao.nProt;
        consulta.protocoloCancelamento = situacao.protocoloCancelamento;
        // When the answer carries a protocol, its inner status and reason replace those of the
        // outer answer, since they speak of the note and not of the query.
        if (situacao.protNFe.Existe()) {
            consulta.protNFe = situacao.protNFe.Xml();
            const TnfeElemento infProt = situacao.protNFe.Filho(QStringLiteral("infProt"));
            consulta.cStat = situacao.cStatProtocolo.toInt();
            consulta.xMotivo = infProt.TextoFilho(QStringLiteral("xMotivo")).trimmed();
        }
        // The order matters: an answer that is both cancelled and authorised counts as cancelled,
        // so no second cancellation is sent. The stopped-service test uses the code of the answer
        // itself, not the one taken from the protocol, and comes after the four known situations.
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

    // Voids the single number of the key: campos.numero is passed as both the first and the last
    // of the range. The key must have its 44 digits, since its fields are cut by position.
    TInutilizacaoChave Inutilizar(const QString& chave)
    {
        const TCamposChave campos(chave);
        QString pedido, retorno;
        const TPedidoSefaz troca = Pedir([&] {
            m_controlador->InutilizarNumeracao(static_cast<uint8_t>(campos.cUF), campos.cnpj,
                                               static_cast<uint16_t>(campos.ano), campos.serie, campos.numero,
                                               campos.numero, kJustificativaInutilizacaoAcerto, pedido, retorno,
                                               campos.modelo);
        });
        TInutilizacaoChave inutilizacao;
        inutilizacao.cStat = troca.cStat;
        inutilizacao.mensagem = troca.mensagem;
        // The answer handed back by the controller comes first; the XML carried by the exception
        // is used when that is empty.
        inutilizacao.xml = retorno.isEmpty() ? troca.xml : retorno;
        switch (troca.desfecho) {
        case TPedidoSefaz::SemResposta: inutilizacao.resultado = TResultadoInutilizacao::SemResposta; break;
        case TPedidoSefaz::Recusado:
            inutilizacao.resultado =
                JaInutilizada(troca.cStat) ? TResultadoInutilizacao::JaInutilizada : TResultadoInutilizacao::Recusada;
            break;
        case TPedidoSefaz::Feito:
            inutilizacao.resultado = TResultadoInutilizacao::Inutilizada;
            // Set by hand because Pedir leaves the code at 0 when nothing was raised.
            inutilizacao.cStat = 102;
            inutilizacao.mensagem = QStringLiteral("Numeração inutilizada pela SEFAZ");
            // SEFAZ has already voided the number, so an answer whose protocol cannot be read must
            // not undo the result. The error is logged, the protocol stays empty and is stored as
            // null.
            try {
                inutilizacao.protocolo = CriarDocumentoXml(retorno)
                                             ->Filho(QStringLiteral("infInut"))
                                             .TextoFilho(QStringLiteral("nProt"))
                                             .trimmed();
            } catch (const std::exception& e) {
                core::Logger()->LogException(e);
            }
            break;
        }
        return inutilizacao;
    }

    // `lote` is drawn by the caller, on its own thread.
    TCancelamentoChave Cancelar(const QString& chave, const QString& nProt, int lote)
    {
        // Only the CNPJ of the key is used here; nProt is the authorisation protocol from the
        // query made just before.
        const TCamposChave campos(chave);
        QString protocolo, pedido, retorno;
        // The outputs are captured by reference and read once Pedir has returned. The parsed
        // answer is not needed afterwards and stays inside the lambda.
        const TPedidoSefaz troca = Pedir([&] {
            TnfeDocumentoPtr resposta;
            m_controlador->CancelarNFe(chave, campos.cnpj, kJustificativaCancelamentoAcerto, nProt, lote, protocolo,
                                       pedido, retorno, false, resposta);
        });
        TCancelamentoChave cancelamento;
        cancelamento.cStat = troca.cStat;
        cancelamento.mensagem = troca.mensagem;
        cancelamento.xml = retorno.isEmpty() ? troca.xml : retorno;
        switch (troca.desfecho) {
        case TPedidoSefaz::SemResposta: cancelamento.resultado = TResultadoCancelamento::SemResposta; break;
        case TPedidoSefaz::Recusado:
            // "Already cancelled" is kept apart from a refusal because it brings no cancellation
            // protocol; the caller queries again to get it.
            cancelamento.resultado =
                JaCancelada(troca.cStat) ? TResultadoCancelamento::JaCancelada : TResultadoCancelamento::Recusada;
            break;
        case TPedidoSefaz::Feito:
            cancelamento.resultado = TResultadoCancelamento::Cancelada;
            cancelamento.protocolo = protocolo;
            cancelamento.mensagem = QStringLiteral("Cancelada pela SEFAZ");
            break;
        }
        return cancelamento;
    }

private:
    INFeControladorPtr m_controlador;
};

// The kept numbers of this environment whose document is gone and that are unsettled or
// refused, oldest first.
std::vector<TEnvioPendente> LerPendentes(platform::TIBDatabase* banco)
{
    // Filled inside the transaction and returned after it, so the exchanges that follow hold no
    // transaction open.
    std::vector<TEnvioPendente> pendentes;
    data::ExecutarEmTransacaoPropria(banco, QStringLiteral("read,read_committed,rec_version,nowait"),
                       [&](platform::TIBTransaction& t) {
                           platform::TIBSQL sql(banco, &t);
                           // A refused row without a stored count is taken as tried once. When
                           // acerto_datahora is null the comparison is not true and the row counts
                           // as not recent. The %1 receives the pause in minutes; the environment
                           // is bound as a parameter.
                           sql.SetSQL(QStringLiteral(
                               "select e.id, e.chave_acesso, e.acerto, coalesce(e.acerto_tentativas, 1), "
                               "coalesce(e.acerto_cstat, 0), e.acerto_mensagem, case when e.acerto_datahora > "
                               "dateadd(-%1 minute to current_timestamp) then 1 else 0 end from notas_envios e "
                               "where e.astatus = 'A' and (e.acerto is null or e.acerto = 'F') and e.ambiente = "
                               ":ambiente and not exists (select 1 from notas n where n.id = e.nota_id) order by "
                               "e.id")
                                          .arg(kMinutosEntreTentativas));
                           // Any configured value other than 1 is queried as 2.
                           sql.ParamByName(QStringLiteral("ambiente"))
                               .SetValue(Variant(data::Config().GetNFCeConfig().GetAmbiente() == 1 ? 1 : 2));
                           sql.ExecQuery();
                           for (; !sql.Eof(); sql.Next()) {
                               TEnvioPendente envio;
                               envio.id = sql.Field(0).toInt();
                               envio.chave = sql.Field(1).toString().trimmed();
                               envio.recusado = sql.Field(2).toString().trimmed() == QLatin1String("F");
                               // The query gives 1 for a missing count even on a row never
                               // refused, so the count is used only with "F"; otherwise it starts
                               // at 0.
                               envio.tentativas = envio.recusado ? sql.Field(3).toInt() : 0;
                               envio.cStatRecusa = sql.Field(4).toInt();
                               envio.mensagem = sql.Field(5).toString().trimmed();
                               envio.recente = sql.Field(6).toInt() == 1;
                               pendentes.push_back(envio);
                           }
                       });
    return pendentes;
}

// The kept numbers waiting (LerPendentes) whose key is the current company's.
std::vector<TEnvioPendente> PendentesDaEmpresa(platform::TIBDatabase* banco)
{
    const QString cnpj = nfe_xml::SoDigitos(data::Empresas().GetACGC());
    std::vector<TEnvioPendente> pendentes = LerPendentes(banco);
    // The length is tested before the CNPJ is cut out, so rows with an incomplete key are dropped
    // too. TAcertoEnvios::Acertar applies the same condition.
    std::erase_if(pendentes, [&cnpj](const TEnvioPendente& envio) {
        return envio.chave.size() != 44 || envio.chave.mid(6, 14) != cnpj;
    });
    return pendentes;
}

// Settles one row per call to Acertar. It writes its counts into the caller's TResultadoAcerto,
// which must outlive it, and reaches SEFAZ only through m_sefaz.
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
        // Set before anything else, because the private methods and both handlers read the row
        // through this pointer. The row has to stay in place during the call.
        m_envio = &envio;
        try {
            return AcertarComSefaz();
        } catch (const EnfeCoreError& e) {
            // SEFAZ refused the query itself, or the request was not one it takes.
            const auto* recusa = dynamic_cast<const ENfeException*>(&e);
            // An error that is not an ENfeException has no SEFAZ code: it is recorded with code 0,
            // which is stored as null, and without XML. It still counts as a try.
            Recusar(recusa ? TextoRecusa(*recusa) : e.message(), recusa ? recusa->XmlRetorno() : QString(),
                    recusa ? recusa->CStat() : 0);
            return true;
        } catch (const std::exception& e) {
            // Nothing is recorded against the row here. The pass stops because the same failure
            // would probably meet the following rows as well.
            core::Logger()->ErrorFmt(QStringLiteral("Acerto da NFC-e %s adiado: %s"),
                                     {m_envio->chave, core::ExceptionMessage(e)});
            m_resultado.interrompido = true;
            return false;
        }
    }

private:
    // The query comes first on every pass, even for a row refused before, because the note may
    // have been settled elsewhere in the meantime. The return value has the same meaning as in
    // Acertar.
    bool AcertarComSefaz()
    {
        const TConsultaChave situacao = m_sefaz.Consultar(m_envio->chave);
        switch (situacao.situacao) {
        case TSituacaoChave::SemResposta: return Interromper(situacao.falha);
        case TSituacaoChave::Cancelada:
            // No request is sent: SEFAZ already holds the cancellation, so its protocol is
            // recorded and the XML is left empty.
            Registrar(QStringLiteral("C"), situacao.protocoloCancelamento, situacao.xMotivo, {});
            ++m_resultado.cancelados;
            return true;
        case TSituacaoChave::Autorizada: return Cancelar(situacao);
        case TSituacaoChave::Denegada:
            // A denied note needs no further request either; its protocol XML is kept as the
            // record.
            Registrar(QStringLiteral("D"), situacao.nProt, situacao.xMotivo, situacao.protNFe);
            ++m_resultado.denegados;
            return true;
        case TSituacaoChave::Desconhecida: return Inutilizar();
        }
        return true;
    }

    // A row with that final code still gets here at the station's start. The query has just shown
    // the note authorised, so the pass moves on with nothing written and no try added.
    bool Cancelar(const TConsultaChave& situacao)
    {
        // Out of its time limit: asking again only gets the same refusal.
        if (m_envio->recusado && m_envio->cStatRecusa == kCancelamentoForaDoPrazo)
            return true;
        // Drawn before Cancelar starts the exchange, which may run on a worker thread.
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
            // Silence on this second query leaves the row unwritten, so the next pass starts again
            // from the situation query and should find the cancellation.
            if (depois.situacao == TSituacaoChave::SemResposta)
                return Interromper(depois.falha);
            if (depois.situacao == TSituacaoChave::Cancelada) {
                Registrar(QStringLiteral("C"), depois.protocoloCancelamento, depois.xMotivo, {});
                ++m_resultado.cancelados;
                return true;
            }
            // The second query did not confirm the cancellation, so the first refusal is recorded
            // below, with its own code and words.
            break;
        }
        case TResultadoCancelamento::Recusada: break;
        }
        Recusar(cancelamento.mensagem, cancelamento.xml, cancelamento.cStat);
        return true;
    }

    // Used for a key SEFAZ does not know: no note exists to cancel, so its number is voided
    // instead.
    bool Inutilizar()
    {
        const TInutilizacaoChave inutilizacao = m_sefaz.Inutilizar(m_envio->chave);
        switch (inutilizacao.resultado) {
        case TResultadoInutilizacao::SemResposta: return Interromper(inutilizacao.mensagem);
        case TResultadoInutilizacao::Recusada:
            Recusar(inutilizacao.mensagem, inutilizacao.xml, inutilizacao.cStat);
            return true;
        case TResultadoInutilizacao::Inutilizada:
        // Both outcomes are stored as "I". For a number already voided the protocol is empty and
        // the message is SEFAZ's refusal text, since only a fresh voiding fills the protocol.
        case TResultadoInutilizacao::JaInutilizada:
            Registrar(QStringLiteral("I"), inutilizacao.protocolo, inutilizacao.mensagem, inutilizacao.xml);
            ++m_resultado.inutilizados;
            return true;
        }
        return true;
    }

    // Logs the refusal, stores it and decides whether the pass must be repeated. A final refusal
    // gets the wording that sends the reader to the portal, the others tell how many tries are
    // used.
    void Recusar(const QString& mensagem, const QString& xml, int cStat)
    {
        // Registrar adds the same one on its own when it writes "F"; the two must stay in step, or
        // the log and the table would disagree.
        const int tentativas = m_envio->tentativas + 1;
        if (RecusaDefinitiva(cStat, tentativas))
            core::Logger()->ErrorFmt(QStringLiteral("A SEFAZ recusou o acerto da NFC-e %s, que ficou sem venda; acerte-a "
                                                    "no portal da SEFAZ: %s"),
                                     {m_envio->chave, mensagem});
        else
            core::Logger()->ErrorFmt(QStringLiteral("A SEFAZ recusou o acerto da NFC-e %s, que ficou sem venda (%d de "
                                                    "%d tentativas); ele será pedido de novo: %s"),
                                     {m_envio->chave, tentativas, kMaxTentativasAcerto, mensagem});
        Registrar(QStringLiteral("F"), {}, mensagem, xml, cStat);
        ++m_resultado.recusados;
        // Only a refusal worth repeating raises this flag. Passar keeps the pending mark because
        // of it; a final one waits for the next start of the station.
        if (!RecusaDefinitiva(cStat, tentativas))
            m_resultado.haRecusasATentar = true;
    }

    // SEFAZ's silence: the pass ends and the row waits for the next one.
    bool Interromper(const QString& falha)
    {
        core::Logger()->WarnFmt(QStringLiteral("Acerto da NFC-e %s adiado: a SEFAZ não respondeu (%s)"),
                                {m_envio->chave, falha});
        // The row is not written, so its count of tries stays as it was: silence never brings a
        // refusal closer to being final.
        m_resultado.interrompido = true;
        return false;
    }

    // Written at once: SEFAZ has acted, and a stop now must not lose what it did.
    // A refusal ("F") counts one more try and keeps SEFAZ's code; a settling keeps the count.
    void Registrar(const QString& acerto, const QString& protocolo, const QString& mensagem, const QString& xml,
                   int cStatRecusa = 0)
    {
        // For a row with 2 tries, a refusal stores 3 and the new code, while a settling stores 2
        // and the code of the last refusal, which keeps the history of the row.
        const bool recusa = acerto == QLatin1String("F");
        const int tentativas = m_envio->tentativas + (recusa ? 1 : 0);
        const int cStat = recusa ? cStatRecusa : m_envio->cStatRecusa;
        // Runs in its own transaction for each row, so a failure on a later row does not take back
        // what is recorded here.
        RegistrarAcertoEnvio(m_banco, m_envio->id, {acerto, protocolo, mensagem, xml, tentativas, cStat});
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

// With naPartida true, refused rows are asked again whatever their age, code or count; otherwise
// the pause and the limit apply.
TAcertoEnvios::TAcertoEnvios(platform::TIBDatabase* banco, bool naPartida) : m_banco(banco), m_naPartida(naPartida) {}

// Selects the rows first, then makes the controller, then settles them in order of id. The counts
// and flags returned tell the caller whether another pass is needed.
TResultadoAcerto TAcertoEnvios::Acertar()
{
    TResultadoAcerto resultado;
    const QString cnpj = nfe_xml::SoDigitos(data::Empresas().GetACGC());
    std::vector<TEnvioPendente> aAcertar;
    for (const TEnvioPendente& envio : LerPendentes(m_banco)) {
        // Another company's numbers are its own to settle.
        if (envio.chave.size() != 44 || envio.chave.mid(6, 14) != cnpj)
            continue;
        if (envio.recusado && !m_naPartida) {
            // A refusal is asked again a while later; a final one only when the station starts.
            if (RecusaDefinitiva(envio.cStatRecusa, envio.tentativas))
                continue;
            // Tested after the final refusals on purpose: a row only waiting out its pause keeps
            // the mark on, whereas a final one must not cause pass after pass.
            if (envio.recente) {
                resultado.haRecusasATentar = true;
                continue;
            }
        }
        aAcertar.push_back(envio);
    }
    // With nothing to settle no controller is made, so a fault in the NFC-e settings goes
    // unnoticed here.
    if (aAcertar.empty())
        return resultado;
    // Made here, on the caller's thread: the company parameters belong to it.
    INFeControladorPtr controlador;
    try {
        controlador = data::Config().GetControladorNFCe();
    } catch (const std::exception& e) {
        core::Logger()->ErrorFmt(QStringLiteral("Acerto das NFC-e sem venda adiado: %s"), {core::ExceptionMessage(e)});
        // Marks the pass as interrupted, so the rows stay pending and are tried again once the
        // controller can be made.
        resultado.interrompido = true;
        return resultado;
    }
    // The object keeps a reference to resultado and fills it during the loop; the rows it points
    // at live in aAcertar.
    TAcerto acerto(m_banco, std::move(controlador), resultado);
    // Stops at the first row that gets no answer, which spares the others the same wait. They keep
    // their state for the next pass.
    for (const TEnvioPendente& envio : aAcertar)
        if (!acerto.Acertar(envio))
            break;
    return resultado;
}

// Lists only refusals that are final, by code or by count; rows still to be asked again are left
// out, so the operator is not sent to the portal too early.
std::vector<TAcertoRecusado> AcertosRecusados(platform::TIBDatabase* banco)
{
    std::vector<TAcertoRecusado> recusados;
    for (const TEnvioPendente& envio : PendentesDaEmpresa(banco)) {
        if (!envio.recusado || !RecusaDefinitiva(envio.cStatRecusa, envio.tentativas))
            continue;
        const TCamposChave campos(envio.chave);
        recusados.push_back({envio.chave, campos.numero, campos.serie, envio.mensagem});
    }
    return recusados;
}

// Lists all waiting rows, refused or not yet tried. For a row without a refusal the message comes
// from whatever the table holds, which may be empty.
std::vector<TAcertoPendente> AcertosPendentes(platform::TIBDatabase* banco)
{
    std::vector<TAcertoPendente> pendentes;
    for (const TEnvioPendente& envio : PendentesDaEmpresa(banco)) {
        const TCamposChave campos(envio.chave);
        pendentes.push_back({envio.chave, campos.numero, campos.serie, envio.recusado, envio.mensagem});
    }
    return pendentes;
}

// An empty list gives an empty text, which AvisarAcertosRecusados takes as nothing to show.
// Otherwise there is one introduction with the count, a line for each note and the closing advice.
QString TextoAcertosRecusados(const std::vector<TAcertoRecusado>& recusados)
{
    if (recusados.empty())
        return {};
    QString texto = core::Format(
        QStringLiteral("A SEFAZ recusou o acerto de %d NFC-e sem venda: o caixa não recebeu a resposta da SEFAZ "
                       "quando elas foram emitidas, e as vendas foram fechadas com outros números.\n"),
        static_cast<int>(recusados.size()));
    for (const TAcertoRecusado& r : recusados)
        texto += core::Format(QStringLiteral("\nNFC-e nº %d, série %d, chave %s: %s"), r.numero, r.serie, r.chave,
                              r.mensagem);
    texto += QStringLiteral("\n\nCancele (se autorizada) ou inutilize cada uma delas no portal da SEFAZ, ou chame o "
                            "responsável pela informática da loja.");
    return texto;
}

// Meant to be called without a guard: a database or display error is logged and not passed on.
void AvisarAcertosRecusados()
{
    try {
        const QString texto = TextoAcertosRecusados(AcertosRecusados(data::Connection().GetDatabase()));
        if (texto.isEmpty())
            return;
        // Logged before it is shown, so the text is on record even if the message cannot be
        // displayed.
        core::Logger()->Error(texto);
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Aviso, texto, kTituloAcertosRecusados);
    } catch (const std::exception& e) {
        core::Logger()->LogException(e);
    }
}

// Accepts 1 to 20 digits after trimming. An empty protocol is not valid, and RegistrarAcertoEnvio
// then stores null.
bool ProtocoloValido(const QString& nProt)
{
    static const QRegularExpression digitos(QStringLiteral("^[0-9]{1,20}$"));
    return digitos.match(nProt.trimmed()).hasMatch();
}

// Stores an outcome in its own transaction. The where clause lets only an unsettled or refused row
// change, so a row another station has settled keeps its result; the update then touches nothing
// and no error is raised.
void RegistrarAcertoEnvio(platform::TIBDatabase* banco, int envioId, const TAcertoEnvio& a)
{
    data::ExecutarEmTransacaoPropria(banco, QStringLiteral("read_committed,rec_version,nowait"),
                                     [&](platform::TIBTransaction& t) {
        // Values are fitted before binding: a count of 0, a code outside 1 to 999, an invalid
        // protocol and an empty XML become null, and the message is cut to 500 characters. A null
        // count on a refused row is later read as one try.
        data::ExecutarComando(
            banco, &t,
            QStringLiteral("update notas_envios set acerto = :acerto, acerto_protocolo = :protocolo, acerto_datahora = "
                           "current_timestamp, acerto_mensagem = :mensagem, acerto_xml = :xml, acerto_tentativas = "
                           ":tentativas, acerto_cstat = :cstat where id = :id and (acerto is null or acerto = 'F')"),
            {{QStringLiteral("acerto"), Variant(a.acerto)},
             {QStringLiteral("tentativas"), a.tentativas > 0 ? Variant(a.tentativas) : Variant::null()},
             {QStringLiteral("cstat"), a.cStat > 0 && a.cStat < 1000 ? Variant(a.cStat) : Variant::null()},
             {QStringLiteral("protocolo"), ProtocoloValido(a.protocolo) ? Variant(a.protocolo.trimmed()) : Variant::null()},
             {QStringLiteral("mensagem"), Variant(a.mensagem.left(500))},
             {QStringLiteral("xml"), a.xml.isEmpty() ? Variant::null() : Variant(a.xml)},
             {QStringLiteral("id"), Variant(envioId)}});
    });
}

// Only raises the mark; the work is done by the next call to AcertarEnviosPendentes.
void MarcarAcertoEnviosPendente()
{
    g_pendente = true;
}

bool AcertoEnviosPendente()
{
    return g_pendente;
}

// Queries a single key outside a pass. Nothing is written to notas_envios, and errors go to the
// caller. The key is checked before the controller is made.
TConsultaChave ConsultarChave(const QString& chave)
{
    ExigirChave(chave);
    return TSefazChave(data::Config().GetControladorNFCe()).Consultar(chave);
}

// Sends the voiding without asking for the situation first and records nothing in notas_envios;
// the caller has to deal with the result. The key check matters here, because its fields are cut
// by position.
TInutilizacaoChave InutilizarChave(const QString& chave)
{
    ExigirChave(chave);
    return TSefazChave(data::Config().GetControladorNFCe()).Inutilizar(chave);
}

namespace {

// One pass on the default connection; the mark stays while rows wait for a later pass.
void Passar(bool naPartida)
{
    try {
        const TResultadoAcerto resultado = TAcertoEnvios(data::Connection().GetDatabase(), naPartida).Acertar();
        // The mark is lowered only when the pass ran to its end and left no refusal to repeat;
        // final refusals alone do not keep it up.
        g_pendente = resultado.interrompido || resultado.haRecusasATentar;
    } catch (const std::exception& e) {
        // The mark is not touched here. Both callers get this far only with it raised, so a pass
        // that failed is tried again.
        core::Logger()->LogException(e);
    }
}

} // namespace

// Costs no database access while nothing is pending, so it can be called often.
void AcertarEnviosPendentes()
{
    if (g_pendente)
        Passar(false);
}

void AcertarEnviosNaPartida()
{
    // Raised before the pass, so that it is still up if the pass fails before it can set the mark
    // itself.
    g_pendente = true;
    Passar(true);
}

} // namespace nfe
