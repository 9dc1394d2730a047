/*
 * Exchanges request and answer files with the payment client through its req and resp folders, and
 * carries approved transactions through printing, confirmation or undoing. A request is written
 * under a temporary name, renamed into place and acknowledged by a status file; CNF, NCN and ATV
 * end there, the others go on to an awaited answer. Pending requests, approved transactions and
 * the conclusion stage are shared by the methods and saved to a state file as work advances, so a
 * restart can resume. Inicializar has to succeed before transactions are concluded, confirmed or
 * cancelled, or those calls raise an error.
 */
#include "tef/TefDiscadoService.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QThread>

#include "core/AppPaths.h"
#include "core/ArquivoPrivado.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/MensagensOperador.h"
#include "core/Servicos.h"
#include "tef/ArquivoEstado.h"
#include "tef/TiposTransacaoTef.h"

namespace tef {

namespace {

// Keys of the settings. The constructor gives most of them a default; nome_automacao,
// versao_automacao, capacidades_automacao and registro_certificacao get none, so when the caller
// leaves them out they read as empty text, or 0 for the capabilities.
const QString kCfgPastaGp = QStringLiteral("tef.cfg.pasta_gp");
const QString kCfgNomeExeGp = QStringLiteral("tef.cfg.nome_exe_gp");
const QString kCfgAtivarGpAuto = QStringLiteral("tef.cfg.ativar_gp_auto");
const QString kCfgPastaTef = QStringLiteral("tef.cfg.pasta_tef");
const QString kCfgArquivoReq = QStringLiteral("tef.cfg.arquivo_req");
const QString kCfgArquivoResp = QStringLiteral("tef.cfg.arquivo_resp");
const QString kCfgArquivoDat = QStringLiteral("tef.cfg.arquivo_dat");
const QString kCfgIntervalo = QStringLiteral("tef.cfg.tempo_entre_tentativas");
const QString kCfgTentativas = QStringLiteral("tef.cfg.qtde_tentativas");
const QString kCfgVersaoInterface = QStringLiteral("tef.cfg.versao_interface");
const QString kCfgNomeAutomacao = QStringLiteral("tef.cfg.nome_automacao");
const QString kCfgVersaoAutomacao = QStringLiteral("tef.cfg.versao_automacao");
const QString kCfgCapacidades = QStringLiteral("tef.cfg.capacidades_automacao");
const QString kCfgRegistro = QStringLiteral("tef.cfg.registro_certificacao");
// How long an answer is awaited before the operator is asked whether to go on waiting.
const QString kCfgTempoMaxResposta = QStringLiteral("tef.cfg.tempo_max_resposta");
// How long "Destaque o comprovante" stays on the status line.
const QString kCfgTempoDestaque = QStringLiteral("tef.cfg.tempo_destaque_comprovante");
// Cancellations sent for one transaction before the operator is told to undo it by hand.
const QString kCfgTentativasCancelamento = QStringLiteral("tef.cfg.qtde_tentativas_cancelamento");
// A prefix rather than one setting: the constructor hands what lies under it to the logger as a
// subset.
const QString kCfgLogger = QStringLiteral("tef.cfg.logger");

const QString kArquivoSts = QStringLiteral("intpos.sts");
const QString kArquivoAtivo = QStringLiteral("ativo.001");
// Takes the field's key and then the file's path. EnviarArquivo uses it when an acknowledgement
// lacks a field or carries another request's identification.
const QString kMsgInconsistencia = QStringLiteral("Inconsistência no campo \"%s\" do arquivo \"%s\"");
const QString kMsgCancelarPeloAdministrativo = QStringLiteral(
    "Não foi possível cancelar a transação TEF (Rede: %s, NSU: %s).\r\nCancele-a pela função administrativa do TEF.");

// The path with its extension replaced ("intpos.001" to "intpos.tmp").
QString TrocarExtensao(const QString& caminho, const QString& extensao)
{
    // Just the last extension goes: "a.b.001" with ".tmp" gives "a.b.tmp". An empty extension
    // simply drops it, which is how the constructor gets the log's name from the program's path.
    const QFileInfo info(caminho);
    return info.path() + u'/' + info.completeBaseName() + extensao;
}

QString SemBarraFinal(QString pasta)
{
    // Stops at one character so that a root folder "/" survives; "C:/gp//" becomes "C:/gp".
    // Callers add their own separator afterwards.
    while (pasta.size() > 1 && (pasta.endsWith(u'/') || pasta.endsWith(u'\\')))
        pasta.chop(1);
    return pasta;
}

} // namespace

// Keyboard and mouse blocked for a scope, as they were before afterwards.
class TTefDiscadoService::TBloqueio
{
public:
    explicit TBloqueio(TTefDiscadoService& s) : m_s(s), m_antes(s.m_entradaBloqueada)
    {
        // Nested scopes are expected: CancelarTransacoesPendentes opens one inside that of
        // ConcluirOperacoesPendentes. The inner one finds the input already blocked and does
        // nothing at either end, so the outer one decides when it is released.
        if (!m_antes)
            m_s.BloquearEntrada();
    }
    ~TBloqueio()
    {
        if (!m_antes)
            m_s.DesbloquearEntrada();
    }

private:
    TTefDiscadoService& m_s;
    bool m_antes;
};

// Input released for a scope (the operator answers something), blocked again afterwards.
class TTefDiscadoService::TLiberacao
{
public:
    explicit TLiberacao(TTefDiscadoService& s) : m_s(s), m_antes(s.m_entradaBloqueada)
    {
        // Outside a blocked scope this does nothing, and the destructor then leaves the input
        // free. Questions can therefore be asked from the same code during a sale and during the
        // conclusion.
        if (m_antes)
            m_s.DesbloquearEntrada();
    }
    ~TLiberacao()
    {
        if (m_antes)
            m_s.BloquearEntrada();
    }

private:
    TTefDiscadoService& m_s;
    bool m_antes;
};

// One wait for the client: its polls go to the application's OnAguardar, which keeps the screen
// alive and hears Esc, and the application is told when the wait is over, however it ends.
class TTefDiscadoService::TEspera
{
public:
    // `oQue` names what is awaited ("resposta do gerenciador padrão"); empty for a pause.
    TEspera(TTefDiscadoService& s, QString oQue, qint64 limiteMs) : m_s(s), m_oQue(std::move(oQue)), m_limite(limiteMs)
    {
        // The clock runs from construction, not from the first poll, so work done before the loop
        // starts counts toward the limit too.
        m_relogio.start();
    }
    ~TEspera() { Terminar(); }
    // A copy would have its own m_emCurso and tell the application twice that the wait is over.
    TEspera(const TEspera&) = delete;
    TEspera& operator=(const TEspera&) = delete;

    qint64 Decorrido() const { return m_relogio.elapsed(); }
    // Called after the operator chose to go on waiting: the full limit counts again from zero. The
    // next Aguardar marks the wait as running once more after a Terminar.
    void Reiniciar() { m_relogio.restart(); }

    // Waits one poll's interval; true when the operator asked to stop waiting.
    bool Aguardar(int milissegundos)
    {
        // With nothing to wait for, the application is not called at all, so a highlight time of 0
        // in the settings skips that pause.
        if (milissegundos <= 0)
            return false;
        // Without a handler there is nobody who could press Esc: the thread just sleeps and the
        // answer is to keep waiting.
        if (!m_s.m_onAguardar) {
            m_s.Esperar(milissegundos);
            return false;
        }
        // Set before the application is called: if the handler throws, the destructor still sends
        // the closing call.
        m_emCurso = true;
        QString texto;
        // The elapsed time rounds down and the limit rounds up, so a limit of 7000 ms shows as 7 s
        // and one of 7250 ms as 8 s. A pause has no name and passes an empty text, but still with
        // its milliseconds, which sets it apart from the closing call.
        if (!m_oQue.isEmpty())
            texto = core::Format(QStringLiteral("Aguardando %s (%d s de %d s).\nEsc: desistir de aguardar"), m_oQue,
                                 static_cast<int>(m_relogio.elapsed() / 1000), static_cast<int>((m_limite + 999) / 1000));
        return m_s.m_onAguardar(texto, milissegundos);
    }

    // The screen is the operator's again (before a question, an error or the answer).
    void Terminar() noexcept
    {
        // Can be called more than once: the loops end the wait before asking a question, and the
        // destructor calls it again. Only a wait that reached the application since the last call
        // is reported.
        if (!m_emCurso)
            return;
        m_emCurso = false;
        // This also runs in the destructor, perhaps while another exception is on its way up. An
        // exception leaving it would end the program, so a failing handler is logged or dropped
        // here.
        try {
            if (m_s.m_onAguardar)
                m_s.m_onAguardar(QString(), 0);
        } catch (const std::exception& erro) {
            m_s.m_log->LogException(erro);
        } catch (...) {
        }
    }

private:
    TTefDiscadoService& m_s;
    QString m_oQue;
    qint64 m_limite;
    QElapsedTimer m_relogio;
    bool m_emCurso = false;
};

TTefDiscadoService::TTefDiscadoService(const core::IBundlePtr& configuracao)
    : m_config(core::TConfiguration::Create()), m_transacoes(std::make_shared<TTransacoes>())
{
    // The defaults go in before the caller's settings are merged; a null configuration leaves them
    // as they stand.
    m_config->SetString(kCfgPastaGp, kPastaGpPadrao);
    m_config->SetString(kCfgNomeExeGp, kNomeExeGpPadrao);
    m_config->SetBoolean(kCfgAtivarGpAuto, true);
    m_config->SetString(kCfgPastaTef, core::ProgramFolder() + QStringLiteral("tef"));
    m_config->SetString(kCfgArquivoReq, QStringLiteral("intpos.001"));
    m_config->SetString(kCfgArquivoResp, QStringLiteral("intpos.001"));
    m_config->SetString(kCfgArquivoDat, QStringLiteral("transacoes_tef.dat"));
    // Together these two bound the first wait for an acknowledgement: 250 ms times 28 polls is 7
    // seconds.
    m_config->SetInteger(kCfgIntervalo, 250);
    m_config->SetInteger(kCfgTentativas, 28);
    m_config->SetString(kCfgVersaoInterface, QStringLiteral("219"));
    // This one is in seconds, unlike the interval above and the highlight time below, which are in
    // milliseconds.
    m_config->SetInteger(kCfgTempoMaxResposta, 300);
    m_config->SetInteger(kCfgTempoDestaque, 2000);
    m_config->SetInteger(kCfgTentativasCancelamento, 3);
    m_config->SetString(kCfgLogger + QStringLiteral(".level"), QStringLiteral("WARN"));
    m_config->SetBoolean(kCfgLogger + QStringLiteral(".stack_trace_enabled"), false);
    m_config->SetString(kCfgLogger + QStringLiteral(".appender"), QStringLiteral("FileAppender"));
    // The log lies beside the program and takes its name: "pdv.exe" would give "pdv-tef.log".
    m_config->SetString(kCfgLogger + QStringLiteral(".appender.FileAppender.FileName"),
                        TrocarExtensao(core::ProgramFilePath(), QString()) + QStringLiteral("-tef.log"));
    m_config->SetString(kCfgLogger + QStringLiteral(".appender.FileAppender.Layout"), QStringLiteral("PatternLayout"));
    if (configuracao)
        m_config->Merge(configuracao);
    // Created after the merge, so the caller's logging settings are already in the subset.
    m_log = core::TLogger::Create(m_config->Subset(kCfgLogger));
    // Read once: the polls must not search the settings every millisecond.
    const QString pastaGp = SemBarraFinal(PastaGpLocal(Texto(kCfgPastaGp)));
    // Both folders keep their final slash, because file names are joined to them directly here and
    // in TentarEnviarSolicitacao.
    m_pastaRequisicao = pastaGp + QStringLiteral("/req/");
    m_pastaResposta = pastaGp + QStringLiteral("/resp/");
    m_arquivoRequisicao = m_pastaRequisicao + Texto(kCfgArquivoReq);
    m_arquivoResposta = m_pastaResposta + Texto(kCfgArquivoResp);
    m_arquivoStatus = m_pastaResposta + kArquivoSts;
    const QString dat = Texto(kCfgArquivoDat);
    // A relative name is resolved against the program's folder rather than the current directory,
    // so a restart from elsewhere still finds the same state. An absolute path is kept.
    m_arquivoEstado = QFileInfo(dat).isAbsolute() ? dat : core::ProgramFolder() + dat;
    m_intervalo = Inteiro(kCfgIntervalo);
    m_tentativas = Inteiro(kCfgTentativas);
    // The 64-bit factor matters: as an int product, anything above 2147483 seconds would overflow
    // before it was stored.
    m_tempoMaxRespostaMs = 1000LL * Inteiro(kCfgTempoMaxResposta);
    m_tempoDestaque = Inteiro(kCfgTempoDestaque);
}

TTefDiscadoService::~TTefDiscadoService()
{
    // An exception must not leave a destructor, so a failure while finishing is swallowed. A
    // service whose Inicializar failed has nothing to finish.
    if (m_inicializado) {
        try {
            Finalizar();
        } catch (...) {
        }
    }
}

int TTefDiscadoService::Inteiro(const QString& chave)
{
    // A setting that is absent reads as 0, so a number without a default needs no check by the
    // callers.
    return m_config->GetIntegerDef(chave, 0);
}

QString TTefDiscadoService::Texto(const QString& chave)
{
    return m_config->GetStringDef(chave, QString());
}

// ---- Paths ------------------------------------------------------------------------------

QString TTefDiscadoService::PastaRequisicao() const { return m_pastaRequisicao; }
QString TTefDiscadoService::PastaResposta() const { return m_pastaResposta; }
QString TTefDiscadoService::ArquivoRequisicao() const { return m_arquivoRequisicao; }
QString TTefDiscadoService::ArquivoResposta() const { return m_arquivoResposta; }
QString TTefDiscadoService::ArquivoStatus() const { return m_arquivoStatus; }
QString TTefDiscadoService::ArquivoEstadoServico() const { return m_arquivoEstado; }

// ---- Life ------------------------------------------------------------------------------

void TTefDiscadoService::Inicializar()
{
    m_log->Debug(QStringLiteral("[TEF] Inicializando..."));
    // Both folders are checked before anything is read or sent, so a wrong path shows up as a
    // message naming the folder instead of as a client that does not answer.
    for (const QString& chave : {kCfgPastaTef, kCfgPastaGp}) {
        const QString pasta = chave == kCfgPastaGp ? PastaGpLocal(Texto(chave)) : Texto(chave);
        if (!QFileInfo(pasta).isDir())
            throw ETefError(core::Format(QStringLiteral("A pasta de arquivos \"%s\" não existe"), pasta));
    }
    // What the last run left is taken in before the client is probed. The probe goes through
    // EnviarArquivo, which empties the answer folder and would delete an answer still waiting
    // there.
    if (ExisteArquivoEstado(ArquivoEstadoServico())) {
        CarregarEstado();
    } else {
        // Without a state file no request is on record, so a complete answer found in the folder
        // belongs to nobody and is set aside by LerRespostaNaInicializacao.
        Resetar();
        LerRespostaNaInicializacao();
    }
    // At most two probes: if the first fails and tef.cfg.ativar_gp_auto allows it, the client is
    // started and probed once more. A second failure ends the initialisation with an error.
    bool ativo = GerenciadorAtivo();
    if (!ativo && m_config->GetBooleanDef(kCfgAtivarGpAuto, true)) {
        IniciarGerenciador();
        ativo = GerenciadorAtivo();
    }
    if (!ativo)
        throw ETefError(kMsgGerenciadorInativo);
    // Set last, so a first call that throws leaves the service unusable: ExigirInicializado keeps
    // refusing and the destructor skips Finalizar.
    m_inicializado = true;
    m_log->Debug(QStringLiteral("[TEF] Inicializado com sucesso"));
}

void TTefDiscadoService::Finalizar()
{
    m_log->Debug(QStringLiteral("[TEF] Finalizando"));
    m_inicializado = false;
    m_log->Debug(QStringLiteral("[TEF] Finalizado"));
}

bool TTefDiscadoService::ExisteTransacaoPendente()
{
    // Looks through the whole list, not just at the newest transaction as the guard in
    // EnviarSolicitacao does.
    for (const TTransacaoPtr& t : m_transacoes->Itens())
        if (t->GetStatus() == stcPendente)
            return true;
    return false;
}

void TTefDiscadoService::ExigirInicializado() const
{
    if (!m_inicializado)
        LevantarErroTef(kTefNaoInicializado);
}

// ---- Requests ---------------------------------------------------------------------------

QString TTefDiscadoService::NovaIdentificacao()
{
    // Two requests in one second would share an identification, and a stale answer of the
    // first would match the second: identifications only go forward.
    QDateTime agora = QDateTime::currentDateTime();
    // The identification has no finer unit than the second. With the milliseconds left in, two
    // moments of the same second would compare as different and still give the same text.
    agora = agora.addMSecs(-agora.time().msec());
    // Two requests at 10:15:30 end in 101530 and 101531, and a third in that second in 101532. A
    // clock set back is covered too, as the last value still wins. The memory is not in the state
    // file, so it lasts for one run.
    if (m_ultimaIdentificacao.isValid() && agora <= m_ultimaIdentificacao)
        agora = m_ultimaIdentificacao.addSecs(1);
    m_ultimaIdentificacao = agora;
    return agora.toString(QStringLiteral("ddMMHHmmss"));
}

TSolicitacaoPtr TTefDiscadoService::NovaSolicitacao(const QString& header)
{
    // An identification is used up when the request is built, whether or not it is ever sent. The
    // constructor has already put the trailer in, and Definir sorts the lines, so the order of
    // these calls does not matter.
    auto s = std::make_shared<TSolicitacao>();
    s->Definir(campo::kHeader, header);
    s->Definir(campo::kIdentificacao, NovaIdentificacao());
    return s;
}

void TTefDiscadoService::CamposAutomacao(TSolicitacao& s, bool completos)
{
    // Requests that open a transaction carry the program's name, version and capabilities as well.
    // A CNF or NCN passes false and gets just the interface version and the certification record.
    if (completos) {
        s.Definir(campo::kCapacidadesAutomacao, QString::number(Inteiro(kCfgCapacidades)));
        s.Definir(campo::kNomeAutomacao, Texto(kCfgNomeAutomacao));
        s.Definir(campo::kVersaoAutomacao, Texto(kCfgVersaoAutomacao));
    }
    s.Definir(campo::kVersaoInterface, Texto(kCfgVersaoInterface));
    s.Definir(campo::kRegistroCertificacao, Texto(kCfgRegistro));
}

ISolicitacaoCartaoPtr TTefDiscadoService::NovaSolicitacaoCartao(const QString& codFormaPgto,
                                                                 const QString& descFormaPgto,
                                                                 const QString& documento, double valor)
{
    TSolicitacaoPtr s = NovaSolicitacao(QStringLiteral("CRT"));
    s->Definir(campo::kDocumento, documento);
    s->DefinirValor(campo::kValor, valor);
    CamposAutomacao(*s, true);
    // These two lines stay on this side. EnviarSolicitacao keeps them in the recorded request and
    // strips them from the file, and RegistrarResposta copies them to the approved answer.
    s->Definir(campo::kCodFormaPgto, codFormaPgto);
    s->Definir(campo::kDescFormaPgto, descFormaPgto);
    return s;
}

ISolicitacaoAdministrativaPtr TTefDiscadoService::NovaSolicitacaoAdministrativa()
{
    TSolicitacaoPtr s = NovaSolicitacao(QStringLiteral("ADM"));
    CamposAutomacao(*s, true);
    return s;
}

ISolicitacaoCancelamentoPtr TTefDiscadoService::NovaSolicitacaoCancelamento(const ITransacaoPtr& transacao)
{
    if (!transacao)
        throw core::EOperacaoInvalida(kMsgSemTransacaoEmAndamento);
    TSolicitacaoPtr s = NovaSolicitacao(QStringLiteral("CNC"));
    // The cancellation has its own new identification and points to the original through these
    // fields. One the original lacks is left out instead of being written empty.
    for (const QString& chave : {campo::kRede, campo::kDocumento, campo::kDataTransacao, campo::kHoraTransacao,
                                 campo::kCampo004, campo::kValor, campo::kNSU})
        if (transacao->ContemCampo(chave))
            s->Definir(chave, transacao->GetCampo(chave));
    CamposAutomacao(*s, true);
    return s;
}

namespace {

// A confirmation or non-confirmation of one transaction carries that transaction's fields.
TSolicitacaoPtr SolicitacaoDeDesfecho(const QString& header, const ITransacao& transacao)
{
    // No new identification is drawn: the outcome carries the transaction's own, and EnviarArquivo
    // then expects the acknowledgement to repeat that one.
    auto s = std::make_shared<TSolicitacao>();
    s->Definir(campo::kHeader, header);
    for (const QString& chave : {campo::kIdentificacao, campo::kDocumento, campo::kRede, campo::kCampo027})
        s->Definir(chave, transacao.GetCampo(chave));
    return s;
}

} // namespace

ISolicitacaoConfirmacaoPtr TTefDiscadoService::NovaSolicitacaoConfirmacao()
{
    // Built for the newest transaction whatever its status. Confirmar does not use this method,
    // since the transaction it settles may stand elsewhere in the list.
    const ITransacaoPtr ultima = m_transacoes->Ultima();
    if (!ultima)
        throw core::EOperacaoInvalida(kMsgSemTransacaoEmAndamento);
    TSolicitacaoPtr s = SolicitacaoDeDesfecho(QStringLiteral("CNF"), *ultima);
    CamposAutomacao(*s, false);
    return s;
}

ISolicitacaoNaoConfirmacaoPtr TTefDiscadoService::NovaSolicitacaoNaoConfirmacao()
{
    const ITransacaoPtr ultima = m_transacoes->Ultima();
    if (!ultima)
        throw core::EOperacaoInvalida(kMsgSemTransacaoEmAndamento);
    TSolicitacaoPtr s = SolicitacaoDeDesfecho(QStringLiteral("NCN"), *ultima);
    CamposAutomacao(*s, false);
    return s;
}

ITransacaoPtr TTefDiscadoService::EnviarSolicitacaoCartao(const ISolicitacaoCartaoPtr& solicitacao)
{
    m_log->Debug(QStringLiteral("[TEF] EnviarSolicitacao(Cartao)"));
    return EnviarSolicitacao(solicitacao);
}

ITransacaoPtr TTefDiscadoService::EnviarSolicitacaoAdministrativa(const ISolicitacaoAdministrativaPtr& solicitacao)
{
    m_log->Debug(QStringLiteral("[TEF] EnviarSolicitacao(Administrativa)"));
    return EnviarSolicitacao(solicitacao);
}

ITransacaoPtr TTefDiscadoService::EnviarSolicitacaoCheque(const ISolicitacaoChequePtr& solicitacao)
{
    m_log->Debug(QStringLiteral("[TEF] EnviarSolicitacao(Cheque)"));
    return EnviarSolicitacao(solicitacao);
}

ITransacaoPtr TTefDiscadoService::EnviarSolicitacaoCancelamento(const ISolicitacaoCancelamentoPtr& solicitacao)
{
    m_log->Debug(QStringLiteral("[TEF] EnviarSolicitacao(Cancelamento)"));
    return EnviarSolicitacao(solicitacao);
}

void TTefDiscadoService::EnviarSolicitacaoConfirmacao(const ISolicitacaoConfirmacaoPtr& solicitacao)
{
    m_log->Debug(QStringLiteral("[TEF] EnviarSolicitacao(Confirmacao)"));
    // The result is always null for a CNF, because EnviarSolicitacao returns once the client has
    // acknowledged it.
    EnviarSolicitacao(solicitacao);
}

void TTefDiscadoService::EnviarSolicitacaoNaoConfirmacao(const ISolicitacaoNaoConfirmacaoPtr& solicitacao)
{
    m_log->Debug(QStringLiteral("[TEF] EnviarSolicitacao(NaoConfirmacao)"));
    EnviarSolicitacao(solicitacao);
}

// ---- The exchange -----------------------------------------------------------------------

ITransacaoPtr TTefDiscadoService::EnviarSolicitacao(const ISolicitacaoPtr& solicitacao)
{
    if (!solicitacao)
        throw core::EArgumentoInvalido(QStringLiteral("Solicitação TEF não informada"));
    // A private copy, so that a caller who changes the request later cannot alter the one on
    // record, against which the answer is matched.
    TSolicitacaoPtr propria = TSolicitacao::CopiaDe(*solicitacao);
    const QString header = propria->Header();
    // An answer the client gave after its request was given up is settled first, or the
    // folder's clearing below would lose a charged card.
    RecolherRespostaAtrasada();
    // The two outcome requests pass while the newest transaction is pending because they are what
    // settles it. Anything else, a cancellation included, raises kTefTransacaoPendente until that
    // is done.
    const bool desfecho = header == QLatin1String("CNF") || header == QLatin1String("NCN");
    if (!desfecho && m_transacoes->Count() > 0 && m_transacoes->Ultima()->GetStatus() == stcPendente)
        LevantarErroTef(kTefTransacaoPendente);
    m_log->DebugFmt(QStringLiteral("[TEF] Enviando: %s ID: %s"), {header, propria->Identificacao()});
    // Two versions from here on: the recorded one keeps the payment form, and this one loses it
    // and is written for the client.
    TSolicitacaoPtr copia = TSolicitacao::CopiaDe(*propria);
    copia->Remover(campo::kCodFormaPgto);
    copia->Remover(campo::kDescFormaPgto);
    if (desfecho) {
        // Not recorded as pending, as no answer file follows. A return without an exception means
        // the client acknowledged the outcome, and Confirmar and NaoConfirmar rely on that before
        // they change a status.
        EnviarArquivo(*copia, false);
        m_log->Debug(QStringLiteral("[TEF] Resposta ignorada"));
        return nullptr;
    }
    // Recorded before the client can see it: whatever happens next, a restart knows an
    // answer may come.
    m_pendentes.push_back(propria);
    SalvarEstado();
    EnviarArquivo(*copia, true);
    return LerResposta();
}

void TTefDiscadoService::EnviarArquivo(const TSolicitacao& solicitacao, bool registrada)
{
    // Takes back the record EnviarSolicitacao has just added at the end of the list. It is used
    // only where the client cannot have taken the request; on later failures the record stays, so
    // that a late answer can still be matched.
    const auto retirarRegistro = [&] {
        if (registrada && !m_pendentes.empty()) {
            m_pendentes.pop_back();
            SalvarEstado();
        }
    };
    // Emptied before the request is visible, so that a status or answer from an earlier exchange
    // cannot be taken for this one's.
    LimparPastaResposta();
    const QString requisicao = ArquivoRequisicao();
    // The client has not picked up an earlier request. Nothing is overwritten; the new request is
    // dropped and the caller gets the error.
    if (QFileInfo::exists(requisicao)) {
        retirarRegistro();
        LevantarErroTef(kTefArquivoExistente);
    }
    // The client looks for the request's final name, "intpos.001" by default. Writing to
    // "intpos.tmp" and renaming means that it does not meet a half-written file.
    const QString temporario = TrocarExtensao(requisicao, QStringLiteral(".tmp"));
    m_log->DebugFmt(QStringLiteral("[TEF] Gerando arquivo \"%s\":\r\n%s"),
                    {temporario, MascararTextoTef(solicitacao.Texto())});
    try {
        solicitacao.Salvar(temporario);
    } catch (...) {
        retirarRegistro();
        throw;
    }
    m_log->DebugFmt(QStringLiteral("[TEF] Renomeando arquivo \"%s\" para \"%s\" ..."), {temporario, requisicao});
    // QFile::rename does not overwrite, so this also fails when a request appeared after the check
    // above. The temporary file is removed and the record taken back, leaving the folders as they
    // were.
    if (!QFile::rename(temporario, requisicao)) {
        QFile::remove(temporario);
        retirarRegistro();
        throw core::EFileError(core::Format(QStringLiteral("Não foi possível renomear o arquivo \"%s\" para \"%s\""),
                                            temporario, requisicao));
    }
    bool desistiu = false;
    if (!AguardarStatus(desistiu)) {
        // Withdrawn untaken, the request can never charge a card after it was counted as
        // failed. If it is gone the client took it, and its acknowledgement is awaited.
        const QString retirada = requisicao + QStringLiteral(".retirada");
        // A file left by an earlier withdrawal would make the rename below fail, and the request
        // would wrongly count as taken.
        QFile::remove(retirada);
        // The rename decides who has the request: it succeeds only while the file is still there,
        // and once it has, the client can no longer find it under the name it looks for.
        if (QFile::rename(requisicao, retirada)) {
            QFile::remove(retirada);
            // An acknowledgement that came in the meantime outweighs the withdrawal. Neither error
            // is raised, the wait below ends at once, and the status file is read as usual.
            if (!QFileInfo::exists(ArquivoStatus())) {
                retirarRegistro();
                if (desistiu)
                    Desistir(solicitacao.Header(), true);
                LevantarErroTef(kTefGerenciadorInativo);
            }
        }
        // Taken by the client: a request given up stays recorded, so a late answer is settled.
        if (desistiu && !QFileInfo::exists(ArquivoStatus()))
            Desistir(solicitacao.Header(), true);
        // A second, longer wait, 300 seconds by default, for a client that took the request but is
        // slow to acknowledge it. At each limit the operator is asked, and a "yes" starts the
        // count anew.
        TEspera espera(*this, QStringLiteral("confirmação de recebimento do gerenciador padrão"), m_tempoMaxRespostaMs);
        while (!QFileInfo::exists(ArquivoStatus())) {
            if (espera.Decorrido() >= m_tempoMaxRespostaMs) {
                espera.Terminar();
                if (!ContinuarAguardando(QStringLiteral("a confirmação de recebimento da solicitação")))
                    Desistir(solicitacao.Header(), false);
                espera.Reiniciar();
            }
            // The file is looked for once more after Esc, so an acknowledgement that arrived
            // during that very poll is still used.
            if (espera.Aguardar(m_intervalo) && !QFileInfo::exists(ArquivoStatus()))
                Desistir(solicitacao.Header(), true);
        }
    }
    const QString caminhoStatus = ArquivoStatus();
    TArquivoStatus status;
    // From here on an error leaves the request on record: the client has shown that it is at work,
    // so an answer may still come and be settled later.
    status.Carregar(caminhoStatus);
    m_log->DebugFmt(QStringLiteral("[TEF] Arquivo de resposta \"%s\" carregado com sucesso:\r\n%s"),
                    {caminhoStatus, MascararTextoTef(status.Texto())});
    // Removed before its content is checked, so that a status with errors does not stay behind in
    // the folder.
    if (!QFile::remove(caminhoStatus))
        throw core::EFileError(core::Format(QStringLiteral("Não foi possível excluir o arquivo \"%s\""), caminhoStatus));
    m_log->Debug(QStringLiteral("[TEF] Arquivo de status excluído com sucesso"));
    if (!status.Contem(campo::kHeader))
        throw ETefError(core::Format(kMsgInconsistencia, campo::kHeader, caminhoStatus));
    // The acknowledgement must repeat the identification of the request just sent; one for another
    // request proves nothing about this one.
    if (!status.Contem(campo::kIdentificacao) || status.Identificacao() != solicitacao.Identificacao())
        throw ETefError(core::Format(kMsgInconsistencia, campo::kIdentificacao, caminhoStatus));
    if (!status.Contem(campo::kTrailer))
        throw ETefError(core::Format(kMsgInconsistencia, campo::kTrailer, caminhoStatus));
}

bool TTefDiscadoService::AguardarStatus(bool& desistiu)
{
    m_log->DebugFmt(QStringLiteral("[TEF] Aguardando confirmação de recebimento do GP (Tempo entre tentativas: %d ms; "
                                   "Qtde tentativas: %d)..."),
                    {m_intervalo, m_tentativas});
    const QString caminho = ArquivoStatus();
    // The limit is only for the countdown text, 7 seconds with the defaults. What ends this wait
    // is the number of polls.
    TEspera espera(*this, QStringLiteral("confirmação de recebimento do gerenciador padrão"),
                   static_cast<qint64>(m_intervalo) * m_tentativas);
    desistiu = false;
    // The file is looked for before each pause, so an acknowledgement already there costs no
    // delay. One that arrives during the last pause gives false here and is found by the checks
    // EnviarArquivo makes afterwards.
    for (int n = 1; n <= m_tentativas; ++n) {
        m_log->DebugFmt(QStringLiteral("[TEF] Aguardando arquivo de status: tentativa nº %d"), {n});
        if (QFileInfo::exists(caminho)) {
            m_log->Debug(QStringLiteral("[TEF] Arquivo de status encontrado"));
            return true;
        }
        if (espera.Aguardar(m_intervalo)) {
            desistiu = true;
            // After Esc the result still tells whether the file is there. If it is, the caller
            // goes on as if nobody had given up.
            return QFileInfo::exists(caminho);
        }
    }
    return false;
}

void TTefDiscadoService::Desistir(const QString& header, bool peloOperador)
{
    // Ends in a throw on both paths, and the loops that call it count on not getting control back.
    // The flag changes just the log line; the header selects the text the operator reads.
    if (peloOperador)
        m_log->Warn(QStringLiteral("[TEF] O operador desistiu de aguardar o gerenciador padrão (Esc)"));
    else
        m_log->Warn(QStringLiteral("[TEF] O operador não quis continuar aguardando o gerenciador padrão"));
    // Code -2 as before, for callers that test it; the operator reads what was not done.
    throw ETefError(MensagemDesistenciaTef(header), kTefTimeout);
}

void TTefDiscadoService::Pausar(int milissegundos)
{
    // Goes through TEspera instead of sleeping directly, so the application can keep its screen
    // alive. The wait has no name and shows no countdown, and an Esc is ignored.
    TEspera espera(*this, QString(), milissegundos);
    espera.Aguardar(milissegundos);
}

bool TTefDiscadoService::ContinuarAguardando(const QString& oQue)
{
    const int segundos = static_cast<int>(m_tempoMaxRespostaMs / 1000);
    m_log->WarnFmt(QStringLiteral("[TEF] Sem resposta do gerenciador padrão em %d segundos"), {segundos});
    // With nobody to ask, the answer is no. The waits then end with an error instead of running on
    // for ever.
    if (!core::ServicoRegistrado(core::kMensagensOperador))
        return false;
    // The question may come up while the conclusion has blocked the keyboard; the input is
    // released until the operator has answered.
    TLiberacao liberacao(*this);
    return core::MensagensOperador().Perguntar(
        core::Format(QStringLiteral("O gerenciador padrão não enviou %s em %d segundos.\r\nDeseja continuar aguardando?"),
                     oQue, segundos),
        QStringLiteral("TEF"));
}

TTransacaoPtr TTefDiscadoService::AguardarResposta()
{
    const QString caminho = ArquivoResposta();
    m_log->DebugFmt(QStringLiteral("[TEF] Aguardando arquivo de resposta \"%s\"..."), {caminho});
    // Taken now for the message of Desistir, which tells the operator what was not done according
    // to the kind of request.
    const QString header = m_pendentes.empty() ? QString() : m_pendentes.back()->Header();
    TEspera espera(*this, QStringLiteral("resposta do gerenciador padrão"), m_tempoMaxRespostaMs);
    for (;;) {
        // An answer already there outweighs an Esc pressed as it came.
        const bool desistiu = espera.Aguardar(m_intervalo);
        // The file may be visible while the client is still writing it. It counts only once it
        // loads and has its trailer; until then any failure leads to another poll, within the same
        // limit and with Esc still heard.
        if (QFileInfo::exists(caminho)) {
            try {
                m_log->Debug(QStringLiteral("[TEF] Arquivo de resposta encontrado"));
                auto transacao = std::make_shared<TTransacao>();
                transacao->Carregar(caminho);
                // Raised only to reach the handler below, which treats a missing trailer like any
                // other unfinished file.
                if (!transacao->Contem(campo::kTrailer))
                    LevantarErroTef(kTefInconsistencia);
                m_log->DebugFmt(QStringLiteral("[TEF] Arquivo de resposta \"%s\" carregado com sucesso\r\n%s"),
                                {caminho, MascararTextoTef(transacao->Texto())});
                return transacao;
            } catch (const std::exception& erro) {
                // Still being written: read again at the next poll.
                m_log->Debug(QStringLiteral("[TEF] Resposta ainda incompleta: ") + core::ExceptionMessage(erro));
            }
        }
        // The request stays recorded: an answer that comes later is settled then.
        if (desistiu)
            Desistir(header, true);
        // Checked after the file, so an answer that arrives as the time runs out is used and no
        // question is asked.
        if (espera.Decorrido() >= m_tempoMaxRespostaMs) {
            espera.Terminar();
            if (!ContinuarAguardando(QStringLiteral("a resposta da transação")))
                Desistir(header, false);
            espera.Reiniciar();
        }
    }
}

TTransacaoPtr TTefDiscadoService::LerResposta()
{
    for (;;) {
        TTransacaoPtr resposta = AguardarResposta();
        // An answer to some other request is deleted and the wait starts again with its full
        // limit. With nothing on record there is no identification to compare, and the answer is
        // taken as it is.
        if (!m_pendentes.empty() && resposta->Identificacao() != m_pendentes.back()->Identificacao()) {
            m_log->Warn(QStringLiteral("O arquivo localizado não corresponde ao aguardado"));
            LimparPastaResposta();
            continue;
        }
        // Complete and meant for this request, but unusable: waiting would never mend it.
        if (RecusarSeInconsistente(resposta))
            LevantarErroTef(kTefInconsistencia);
        // By the time the caller has the transaction it is in the list and in the state file, and
        // the answer folder has been cleared.
        RegistrarResposta(resposta);
        return resposta;
    }
}

void TTefDiscadoService::RegistrarResposta(const TTransacaoPtr& resposta)
{
    // The code is compared as text, and only "0" is an approval. Anything else, an empty code
    // included, is handled as a refusal.
    if (resposta->GetCodigoRetorno() == QLatin1String("0")) {
        m_log->Info(QStringLiteral("[TEF] Transação aprovada"));
        // Read from the pending request before the list is cleared below. The client was not sent
        // these lines, so its answer cannot contain them.
        if (!m_pendentes.empty() && m_pendentes.back()->Header() == QLatin1String("CRT")) {
            resposta->Definir(campo::kCodFormaPgto, m_pendentes.back()->Valor(campo::kCodFormaPgto));
            resposta->Definir(campo::kDescFormaPgto, m_pendentes.back()->Valor(campo::kDescFormaPgto));
        }
        resposta->SetStatus(stcPendente);
        resposta->SetComprovanteImpresso(false);
        // The transaction enters the list and the request leaves it before one single save, so the
        // file goes directly from "awaiting an answer" to "approved and pending", with no version
        // that knows of neither.
        m_transacoes->Adicionar(resposta);
        m_pendentes.clear();
        SalvarEstado();
    } else {
        // If nothing else is in flight, this save removes the state file, so a refusal leaves
        // nothing for the next start.
        m_pendentes.clear();
        SalvarEstado();
        m_log->InfoFmt(QStringLiteral("[TEF] Transação não aprovada. Msg ao Operador: %s"),
                       {resposta->GetMensagemOperador()});
        // The client's reason is shown as type 8, which sets a minimum display time; the empty
        // message of type 0 that follows is the one that clears it.
        MensagemAoOperador(resposta->GetMensagemOperador(), 8);
        MensagemAoOperador(QString(), 0);
    }
    // Last on purpose: the answer is deleted once the state is saved. If the program stops in
    // between, the next start finds an answer no recorded request is waiting for and sets it
    // aside.
    LimparPastaResposta();
}

void TTefDiscadoService::LimparPastaResposta()
{
    m_log->Debug(QStringLiteral("[TEF] Limpando pasta de resposta"));
    // Hidden and system files go as well; subfolders are left alone.
    const QFileInfoList arquivos =
        QDir(PastaResposta()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& arquivo : arquivos) {
        for (;;) {
            m_log->DebugFmt(QStringLiteral("[TEF] Excluindo arquivo \"%s\" ..."), {arquivo.filePath()});
            if (QFile::remove(arquivo.filePath()) || !arquivo.exists())
                break;
            m_log->Error(QStringLiteral("[TEF] Erro excluindo arquivo"));
            // With nobody to ask, or after a "no", the file stays and the loop moves on to the
            // next. No error is raised, so callers cannot assume that the folder is empty.
            if (!core::ServicoRegistrado(core::kMensagensOperador))
                break;
            TLiberacao liberacao(*this);
            if (!core::MensagensOperador().Perguntar(
                    core::Format(QStringLiteral("Erro excluindo arquivo \"%s\". Deseja tentar novamente?"),
                                 arquivo.filePath()),
                    QStringLiteral("Erro"), core::TTipoMensagem::Erro))
                break;
        }
    }
}

void TTefDiscadoService::DescartarResposta(const QString& motivo)
{
    // Set aside, not read as an approval nobody asked for; kept for the shop's IT person.
    const QString origem = ArquivoResposta();
    // The time goes down to the millisecond, so two answers set aside within one second keep
    // separate names.
    const QString destino = SemBarraFinal(Texto(kCfgPastaTef)) + QStringLiteral("/resposta_descartada_") +
                            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz")) +
                            QStringLiteral(".001");
    m_log->WarnFmt(QStringLiteral("[TEF] Resposta do TEF posta de lado (%s): \"%s\""), {motivo, destino});
    // If it cannot be moved it is deleted, as an answer left under its usual name would be met
    // again by the next exchange.
    if (!QFile::rename(origem, destino)) {
        QFile::remove(origem);
        return;
    }
    // It holds the voucher's lines, and the client wrote it with its own rights.
    try {
        core::RestringirAoDono(destino);
    } catch (const std::exception& erro) {
        m_log->LogException(erro);
    }
}

bool TTefDiscadoService::RecusarSeInconsistente(const TTransacaoPtr& resposta)
{
    // Empty text means that the counts agree; otherwise it names what is wrong and goes into the
    // log and the reason for setting the file aside.
    const QString contagem = resposta->ContagemInvalida();
    if (contagem.isEmpty())
        return false;
    m_log->ErrorFmt(QStringLiteral("[TEF] Resposta do TEF inconsistente (%s): recusada"), {contagem});
    // Must come before the non-confirmation below: that one goes through EnviarArquivo, which
    // empties the answer folder and would take this file with it.
    DescartarResposta(QStringLiteral("resposta inconsistente, ") + contagem);
    // Noted before the list is cleared, because the message at the end depends on it.
    const bool cancelamento = !m_pendentes.empty() && m_pendentes.back()->Header() == QLatin1String("CNC");
    m_pendentes.clear();
    SalvarEstado();
    // A refused payment charged nothing, so there is nothing to undo at the client.
    if (resposta->GetCodigoRetorno() != QLatin1String("0"))
        return true;
    // Never recorded, so never confirmed: the client is told at once, as for any approval the
    // program does not take.
    bool desfeita = false;
    try {
        // This calls EnviarSolicitacao again from inside an exchange. It cannot loop, as the
        // pending list is already empty and an NCN reads no answer.
        TSolicitacaoPtr s = SolicitacaoDeDesfecho(QStringLiteral("NCN"), *resposta);
        CamposAutomacao(*s, false);
        EnviarSolicitacaoNaoConfirmacao(s);
        // An answer that needs no confirmation already stands at the client.
        desfeita = resposta->GetTipoConfirmacao() != 1;
    } catch (const std::exception& erro) {
        m_log->LogException(erro);
    }
    // A cancellation refused so is sent again by its caller, who tells the operator.
    if (cancelamento)
        return true;
    // Two outcomes for the operator: the approval was undone, or it stands and has to be cancelled
    // by hand, with the network and NSU needed to find it. Confirmation type 1 always leads to the
    // second.
    MensagemAoOperador(desfeita ? resposta->GetTextoCancelamento()
                                : core::Format(kMsgCancelarPeloAdministrativo, resposta->GetRede(), resposta->GetNSU()),
                       1);
    return true;
}

void TTefDiscadoService::LerRespostaNaInicializacao()
{
    const QString caminho = ArquivoResposta();
    if (!QFileInfo::exists(caminho))
        return;
    m_log->Info(QStringLiteral("Uma resposta pendente foi detectada. Lendo retorno do TEF..."));
    auto resposta = std::make_shared<TTransacao>();
    try {
        // A file that cannot be read stays where it is and does not stop the initialisation.
        resposta->Carregar(caminho);
    } catch (const std::exception& erro) {
        m_log->LogException(erro);
        return;
    }
    // Still being written: the next exchange reads it.
    if (!resposta->Contem(campo::kTrailer))
        return;
    // Just the newest pending request is compared. An approval without its request is not entered
    // in the list, since the program could not say what it pays for.
    if (m_pendentes.empty() || resposta->Identificacao() != m_pendentes.back()->Identificacao()) {
        DescartarResposta(QStringLiteral("nenhuma solicitação aguardava esta resposta"));
        return;
    }
    if (RecusarSeInconsistente(resposta))
        return;
    // An approval found here stays in the list as pending, and ExisteTransacaoPendente reports it,
    // so the application can conclude or cancel it. RecolherRespostaAtrasada, in contrast, undoes
    // what it finds.
    RegistrarResposta(resposta);
}

void TTefDiscadoService::RecolherRespostaAtrasada()
{
    // Without a pending request no answer can be late, and whatever lies in the folder is cleared
    // by the exchange that follows.
    if (m_pendentes.empty() || !QFileInfo::exists(ArquivoResposta()))
        return;
    auto resposta = std::make_shared<TTransacao>();
    try {
        resposta->Carregar(ArquivoResposta());
    } catch (const std::exception& erro) {
        m_log->LogException(erro);
        return;
    }
    if (!resposta->Contem(campo::kTrailer))
        return;
    if (resposta->Identificacao() != m_pendentes.back()->Identificacao()) {
        DescartarResposta(QStringLiteral("não corresponde à solicitação pendente"));
        return;
    }
    if (RecusarSeInconsistente(resposta))
        return;
    m_log->WarnFmt(QStringLiteral("[TEF] Resposta tardia da solicitação %s: retorno %s"),
                   {resposta->Identificacao(), resposta->GetCodigoRetorno()});
    const bool aprovada = resposta->GetCodigoRetorno() == QLatin1String("0");
    // The count before the answer is added is the place it will take: with two transactions in the
    // list, the late one gets index 2.
    const int indice = m_transacoes->Count();
    // This also empties the pending list. The requests DesfazerTransacao sends next call this
    // method again, and it returns at its first check instead of recursing.
    RegistrarResposta(resposta);
    if (!aprovada)
        return;
    // Nobody recorded a payment for it: the approval is undone.
    DesfazerTransacao(indice);
    // Where the undoing did not succeed, the transaction keeps its place in the list, and so in
    // the state file.
    const TTransacaoPtr tardia = m_transacoes->Transacao(indice);
    if (!tardia || (tardia->GetStatus() != stcNaoConfirmada && tardia->GetStatus() != stcCancelada))
        return;
    // Undone, it and its cancellation leave the list: the next conclusion must neither print
    // its voucher nor take the missing print for a failure of the sale's own cards.
    std::vector<TTransacaoPtr> anteriores(m_transacoes->Itens().begin(), m_transacoes->Itens().begin() + indice);
    // The entries before the late one were copied first, as this empties the list. With two sales
    // cards, the late approval at 2 and its cancellation at 3, the first two go back in.
    m_transacoes->Limpar();
    for (TTransacaoPtr& t : anteriores)
        m_transacoes->Adicionar(std::move(t));
    SalvarEstado();
}

// ---- The client --------------------------------------------------------------------------

bool TTefDiscadoService::GerenciadorAtivo()
{
    // An ATV request asks for nothing but the acknowledgement; a client that gives it is running.
    return TentarEnviarSolicitacao(NovaSolicitacao(QStringLiteral("ATV")));
}

bool TTefDiscadoService::TentarEnviarSolicitacao(const ISolicitacaoPtr& solicitacao)
{
    // Done first, since even a probe empties the answer folder.
    RecolherRespostaAtrasada();
    bool ativo = true;
    // The request is deleted too: a probe nobody took would otherwise make the next EnviarArquivo
    // fail with kTefArquivoExistente.
    const auto apagar = [this] {
        m_log->Debug(QStringLiteral("[TEF] Apagando arquivos de comunicação"));
        QFile::remove(ArquivoRequisicao());
        QFile::remove(PastaResposta() + kArquivoAtivo);
        QFile::remove(ArquivoStatus());
    };
    try {
        // Only two error codes mean that the client is not there, kTefGerenciadorInativo and
        // kTefTimeout. Any other ETefError, such as an acknowledgement with a field missing, still
        // counts as a client that is alive. Other exceptions are passed on after the files are
        // deleted.
        EnviarArquivo(*TSolicitacao::CopiaDe(*solicitacao), false);
    } catch (const ETefError& erro) {
        // A client that took the request and never acknowledged it is no more alive than
        // one that never took it.
        ativo = erro.Code() != kTefGerenciadorInativo && erro.Code() != kTefTimeout;
    } catch (...) {
        apagar();
        throw;
    }
    apagar();
    return ativo;
}

void TTefDiscadoService::IniciarGerenciador()
{
    // The client's own folder is also its working directory when it starts.
    const QString pasta = SemBarraFinal(PastaGpLocal(Texto(kCfgPastaGp)));
    const QString programa = pasta + u'/' + NomeExeGpLocal(Texto(kCfgNomeExeGp));
    m_log->InfoFmt(QStringLiteral("[TEF] Iniciando o gerenciador padrão \"%s\""), {programa});
    // Started directly, never through a shell: the path is a setting.
    if (!QProcess::startDetached(programa, {}, pasta))
        m_log->ErrorFmt(QStringLiteral("[TEF] Não foi possível iniciar o gerenciador padrão \"%s\""), {programa});
    // A second for the client to come up before it is probed again. A failed start is only logged,
    // because that probe decides the outcome.
    Pausar(1000);
}

void TTefDiscadoService::Esperar(int milissegundos)
{
    // A negative number turned into an unsigned one would sleep for a very long time.
    if (milissegundos > 0)
        QThread::msleep(static_cast<unsigned long>(milissegundos));
}

// ---- Operator messages and events --------------------------------------------------------

void TTefDiscadoService::MensagemAoOperador(const QString& texto, int tipo)
{
    if (!m_onMensagem) {
        m_log->Warn(QStringLiteral("[TEF] Evento OnMensagemAoOperador não tratado pela aplicação"));
        return;
    }
    m_log->DebugFmt(QStringLiteral("[TEF] Gerando evento OnMensagemAoOperador(\"%s\", %d)"), {texto, tipo});
    // The deadline, five seconds from now, is only noted here; the message goes to the application
    // at once.
    if (tipo == 8) {
        m_prazoMensagem = QDateTime::currentDateTime().addSecs(5);
        m_log->DebugFmt(QStringLiteral("Definido o tempo mínimo p/ exibição da mensagem: %s"),
                        {m_prazoMensagem.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))});
    }
    // Type 1 alone frees the keyboard and mouse while it is shown, so that the operator can answer
    // it during the conclusion. The other types leave the input as it is.
    if (tipo == 1) {
        TLiberacao liberacao(*this);
        m_onMensagem(texto, tipo);
    } else {
        m_onMensagem(texto, tipo);
    }
}

void TTefDiscadoService::Notificar(const TOnNotificacaoTef& evento, const QString& nome)
{
    // What a handler throws goes on to the caller. OnAntesImprimirComprovantes can thus stop the
    // conclusion at stage 0, while the other two uses catch the exception and carry on.
    if (!evento) {
        m_log->WarnFmt(QStringLiteral("[TEF] Evento %s não tratado pela aplicação"), {nome});
        return;
    }
    m_log->DebugFmt(QStringLiteral("[TEF] Gerando evento %s..."), {nome});
    evento();
}

void TTefDiscadoService::NotificarComprovante(const TOnComprovanteTef& evento, const QString& nome,
                                              TTipoComprovante tipo, const TTransacaoPtr& transacao)
{
    if (!evento)
        return;
    m_log->DebugFmt(QStringLiteral("[TEF] Gerando evento %s..."), {nome});
    // Unlike Notificar, an exception ends here: a handler that fails after the voucher is out must
    // not make it look like a printing error.
    try {
        evento(tipo, transacao);
    } catch (const std::exception& erro) {
        m_log->LogException(erro);
    }
}

void TTefDiscadoService::BloquearEntrada()
{
    // The application is called before the flag is set, so if it throws, the input does not count
    // as blocked and nothing tries to release it.
    if (m_onBloquear)
        m_onBloquear(true);
    m_entradaBloqueada = true;
}

void TTefDiscadoService::DesbloquearEntrada()
{
    // The reverse order of BloquearEntrada: the flag falls first and an exception is logged,
    // because this runs in destructors.
    m_entradaBloqueada = false;
    if (m_onBloquear) {
        try {
            m_onBloquear(false);
        } catch (const std::exception& erro) {
            m_log->LogException(erro);
        }
    }
}

// ---- Conclusion ------------------------------------------------------------------------

void TTefDiscadoService::ConcluirOperacoesPendentes()
{
    // The stage is saved after each step, and a step runs only if the saved stage has not passed
    // it. If the program stops during the confirmation the stage is 2, and the next call goes
    // straight there without asking for the printing again.
    ExigirInicializado();
    if (m_transacoes->Count() == 0)
        LevantarErroTef(kTefSemTransacoes);
    m_log->Debug(QStringLiteral("[TEF] Concluindo operações pendentes..."));
    m_log->Debug(QStringLiteral("[TEF] Bloqueando mouse e teclado..."));
    {
        // Released on every way out, an error's included.
        TBloqueio bloqueio(*this);
        if (m_estagio == 0) {
            m_log->Debug(QStringLiteral("[TEF] Decidindo o tipo de comprovante a utilizar. Estagio = 0"));
            Notificar(m_onAntesComprovantes, QStringLiteral("OnAntesImprimirComprovantes"));
            // The first transaction decides for the whole list: a card payment prints its vouchers
            // with the sale's document type, anything else as a management report.
            DefinirTipoComprovante(m_transacoes->Transacao(0)->GetHeader() == QLatin1String("CRT")
                                       ? tcComprovanteNF
                                       : tcRelatorioGerencial);
            m_log->Debug(QStringLiteral("[TEF] Passando para o proximo estágio..."));
            ProximoEstagio();
        }
        if (m_estagio <= 1) {
            m_log->Debug(QStringLiteral("[TEF] Imprimindo comprovantes. Estagio = 1"));
            ImprimirComprovantes();
            ProximoEstagio();
        }
        if (m_estagio <= 2) {
            // Type 1 needs no confirmation, so nothing is sent for it. Looking at the newest is
            // enough in the normal flow, as EnviarSolicitacao refuses a further payment while the
            // newest is pending.
            const bool confirmar = m_transacoes->Ultima()->GetTipoConfirmacao() != 1;
            // Asked again at stage 3: both stages must take the same side, and no voucher is
            // printed between them.
            if (ComprovantesImpressos()) {
                m_log->Debug(QStringLiteral(
                    "[TEF] Confirmando a transação. Comprovantes impressos com sucesso. Estagio = 2"));
                if (confirmar)
                    ConfirmarTransacao();
            } else {
                m_log->Debug(QStringLiteral(
                    "[TEF] Não confirmando a transação. Problema na impressão dos comprovantes. Estagio = 2"));
                if (confirmar)
                    NaoConfirmarTransacao();
            }
            ProximoEstagio();
        }
        if (m_estagio <= 3) {
            // One missing voucher undoes the whole list, including cards confirmed earlier in the
            // sale; those need a cancellation of their own.
            if (!ComprovantesImpressos()) {
                m_log->Debug(QStringLiteral("[TEF] Cancelando transação. Estagio = 3"));
                try {
                    // A failing handler is only logged, as the cards must be undone in any case.
                    Notificar(m_onCancelamento, QStringLiteral("OnCancelamentoImpressao"));
                } catch (const std::exception& erro) {
                    m_log->LogException(erro);
                }
                CancelarTransacoesPendentes();
            }
            ProximoEstagio();
        }
        m_log->Debug(QStringLiteral("[TEF] Desbloqueando mouse e teclado"));
    }
    // After the blocked scope, so that the operator can read it, and before Resetar, which empties
    // the list it goes through.
    AvisarComprovantesInterrompidos();
    if (m_estagio <= 4) {
        try {
            Notificar(m_onDepoisComprovantes, QStringLiteral("OnDepoisImprimirComprovantes"));
        } catch (const std::exception& erro) {
            m_log->LogException(erro);
        }
        ProximoEstagio();
    }
    m_log->Debug(QStringLiteral("[TEF] Resetando TefService..."));
    // Reached only if no stage threw. After an exception the list and the stage stay as saved, and
    // calling the method again resumes from there.
    Resetar();
    m_log->Debug(QStringLiteral("[TEF] Concluído"));
}

void TTefDiscadoService::ImprimirComprovantes()
{
    m_log->Debug(QStringLiteral("[TEF] Imprimindo Comprovantes..."));
    bool tentarNovamente = true;
    // Each round skips the vouchers already printed. If the second of three fails and the operator
    // wants another try, the next round starts at the second.
    while (tentarNovamente) {
        tentarNovamente = false;
        // Goes over a copy, because the events raised inside run application code that could
        // change the list.
        for (const TTransacaoPtr& transacao : std::vector<TTransacaoPtr>(m_transacoes->Itens())) {
            if (transacao->GetComprovanteImpresso())
                continue;
            if (transacao->GetComprovanteEmImpressao()) {
                // Cut short by a crash: it counts as a voucher that did not print, so the card
                // is undone, and the vouchers after it are not printed for nothing.
                m_log->ErrorFmt(QStringLiteral("[TEF] O comprovante da transação ID %s estava sendo impresso quando o "
                                               "programa parou; a transação será desfeita"),
                                {transacao->Identificacao()});
                DefinirTipoComprovante(tcRelatorioGerencial);
                return;
            }
            try {
                if (transacao->TemComprovante()) {
                    m_log->Debug(QStringLiteral("[TEF] Imprimindo comprovante..."));
                    bool mensagem = false;
                    // The messages stay on the screen while the voucher prints and are cleared
                    // after it. A transaction without a voucher has nothing to run alongside, so
                    // its two texts are joined into one message that the operator answers.
                    if (!transacao->GetMensagemOperador().isEmpty()) {
                        MensagemAoOperador(transacao->GetMensagemOperador(), 8);
                        mensagem = true;
                    }
                    if (!transacao->GetMensagemCliente().isEmpty()) {
                        MensagemAoOperador(transacao->GetMensagemCliente(), 2);
                        mensagem = true;
                    }
                    ImprimirComprovante(transacao, m_tipoComprovante);
                    if (mensagem)
                        MensagemAoOperador(QString(), 0);
                    m_log->Debug(QStringLiteral("[TEF] Comprovante Impresso com sucesso"));
                } else {
                    QString texto = transacao->GetMensagemOperador();
                    if (!texto.isEmpty())
                        texto += QStringLiteral("\r\n");
                    texto += transacao->GetMensagemCliente();
                    if (!texto.isEmpty())
                        MensagemAoOperador(texto, 1);
                }
            } catch (const std::exception& erro) {
                // Clears a message that was still showing when the printing failed.
                MensagemAoOperador(QString(), 0);
                m_log->LogException(erro);
                m_log->Debug(QStringLiteral("[TEF] Alterando o tipo de comprovante a utilizar p/ Rel Ger."));
                // The new type holds for the retry and for the vouchers that follow, and it is
                // saved, so a restart keeps it too.
                DefinirTipoComprovante(tcRelatorioGerencial);
                bool repetir = false;
                // Without someone to answer, printing is not tried for ever.
                if (m_onErroImpressao) {
                    m_log->Debug(QStringLiteral("[TEF] Gerando evento OnErroImpressaoComprovante..."));
                    TLiberacao liberacao(*this);
                    m_onErroImpressao(transacao, erro, repetir);
                } else {
                    m_log->Warn(QStringLiteral("[TEF] Evento OnErroImpressaoComprovante não tratado pela aplicação"));
                }
                m_log->InfoFmt(QStringLiteral("Deseja tentar novamente? Resposta do Operador = %s"),
                               {repetir ? QStringLiteral("Sim") : QStringLiteral("Não")});
                tentarNovamente = repetir;
                // Leaves the round at the first failure. After a "no" the remaining vouchers are
                // not printed, ComprovantesImpressos gives false and the conclusion undoes the
                // transactions.
                break;
            }
        }
    }
}

void TTefDiscadoService::ImprimirComprovante(const TTransacaoPtr& transacao, TTipoComprovante tipo)
{
    NotificarComprovante(m_onAntesComprovante, QStringLiteral("OnAntesImprimirComprovante"), tipo, transacao);
    QString via1, via2;
    transacao->ObterVias(via1, via2);
    // "Printed" is recorded only once the printer said so; meanwhile the file says the voucher
    // is in the printer, so a restart after a crash there neither prints it twice nor confirms
    // a card whose voucher may not exist. A print that fails takes the mark back.
    transacao->SetComprovanteEmImpressao(true);
    SalvarEstado();
    try {
        // The handler reports failure by throwing; a normal return is taken as printed.
        if (m_onImprimir)
            m_onImprimir(via1, via2);
    } catch (...) {
        // Whatever was thrown, the mark is removed and saved before the exception goes on. This
        // failure is known, so a restart must not take it for an interrupted print.
        transacao->SetComprovanteEmImpressao(false);
        SalvarEstado();
        throw;
    }
    transacao->SetComprovanteEmImpressao(false);
    transacao->SetComprovanteImpresso(true);
    SalvarEstado();
    // Type 4 is the tear-off notice. Its wording depends on whether a second copy was printed, and
    // it stays for the highlight time before it is cleared.
    MensagemAoOperador(via2.isEmpty() ? QStringLiteral("Destaque o comprovante")
                                      : QStringLiteral("Destaque a 2ª via do comprovante"),
                       4);
    Pausar(m_tempoDestaque);
    MensagemAoOperador(QString(), 0);
    NotificarComprovante(m_onDepoisComprovante, QStringLiteral("OnDepoisImprimirComprovante"), tipo, transacao);
}

void TTefDiscadoService::AvisarComprovantesInterrompidos()
{
    for (const TTransacaoPtr& t : m_transacoes->Itens()) {
        if (!t->GetComprovanteEmImpressao())
            continue;
        // The wording follows the status the undoing left, so this has to run after it. A
        // cancellation comes first because it is kept even when its voucher is in doubt.
        QString desfecho;
        if (t->GetHeader() == QLatin1String("CNC"))
            desfecho = QStringLiteral("O cancelamento foi mantido.");
        else if (t->GetStatus() == stcNaoConfirmada || t->GetStatus() == stcCancelada)
            desfecho = QStringLiteral("A transação foi desfeita.");
        else
            desfecho = QStringLiteral("A transação não pôde ser desfeita: cancele-a pela função administrativa do TEF.");
        const QString texto =
            core::Format(QStringLiteral("O programa parou durante a impressão do comprovante TEF (Rede: %s, NSU: %s), "
                                        "sem a certeza de que ele saiu.\r\n%s"),
                         t->GetRede(), t->GetNSU(), desfecho);
        m_log->Error(QStringLiteral("[TEF] ") + texto);
        // Told once: the next save no longer carries the mark.
        t->SetComprovanteEmImpressao(false);
        // The log has the text in any case; the message box needs the operator service.
        if (core::ServicoRegistrado(core::kMensagensOperador)) {
            TLiberacao liberacao(*this);
            core::MensagensOperador().Mostrar(core::TTipoMensagem::Aviso, texto, QStringLiteral("TEF"));
        }
    }
}

bool TTefDiscadoService::ComprovantesImpressos() const
{
    // A transaction without a voucher does not count against the result, and an empty list gives
    // true.
    for (const TTransacaoPtr& t : m_transacoes->Itens())
        if (t->TemComprovante() && !t->GetComprovanteImpresso())
            return false;
    return true;
}

void TTefDiscadoService::DefinirTipoComprovante(TTipoComprovante tipo)
{
    m_tipoComprovante = tipo;
    SalvarEstado();
}

void TTefDiscadoService::ProximoEstagio()
{
    // If the program stops before this save, the stage runs again. That is why the steps check
    // what is done: printed vouchers are skipped, and only pending transactions are confirmed.
    ++m_estagio;
    SalvarEstado();
}

void TTefDiscadoService::Resetar()
{
    m_log->Debug(QStringLiteral("[TEF] Resetando serviço..."));
    // The pending requests are not cleared here; only an answer that settles them, or a request
    // withdrawn untaken, takes them off the list.
    m_estagio = 0;
    m_tipoComprovante = tcComprovanteNF;
    m_prazoMensagem = QDateTime();
    m_log->Debug(QStringLiteral("[TEF] Apagando arquivos de controle..."));
    m_transacoes->Limpar();
    // A request still awaiting its answer keeps the file, so a restart can settle it.
    if (m_pendentes.empty())
        ApagarArquivoEstado(ArquivoEstadoServico());
    else
        SalvarEstado();
}

TTransacaoPtr TTefDiscadoService::UltimaPendente() const
{
    // Walks from the newest to the oldest; null when nothing is pending.
    const auto& itens = m_transacoes->Itens();
    for (auto it = itens.rbegin(); it != itens.rend(); ++it)
        if ((*it)->GetStatus() == stcPendente)
            return *it;
    return nullptr;
}

void TTefDiscadoService::ConfirmarTransacao()
{
    ExigirInicializado();
    m_log->Debug(QStringLiteral("[TEF] Executando ConfirmarTransacao..."));
    // With nothing pending this does nothing and raises no error, so repeating the stage after the
    // new status was saved sends no second confirmation.
    if (const TTransacaoPtr pendente = UltimaPendente())
        Confirmar(pendente);
}

void TTefDiscadoService::NaoConfirmarTransacao()
{
    ExigirInicializado();
    m_log->Debug(QStringLiteral("[TEF] Executando NaoConfirmarTransacao..."));
    if (const TTransacaoPtr pendente = UltimaPendente())
        NaoConfirmar(pendente);
}

void TTefDiscadoService::Confirmar(const TTransacaoPtr& transacao)
{
    m_log->DebugFmt(QStringLiteral("[TEF] Transacao pendente encontrada: ID %s"), {transacao->Identificacao()});
    // The one found, whatever its place in the list.
    TSolicitacaoPtr s = SolicitacaoDeDesfecho(QStringLiteral("CNF"), *transacao);
    CamposAutomacao(*s, false);
    // Throws unless the client acknowledges, and the status then stays pending, so that the
    // confirmation can be sent again.
    EnviarSolicitacaoConfirmacao(s);
    transacao->SetStatus(stcConfirmada);
    SalvarEstado();
}

void TTefDiscadoService::NaoConfirmar(const TTransacaoPtr& transacao)
{
    m_log->DebugFmt(QStringLiteral("[TEF] Transação pendente encontrada: ID %s"), {transacao->Identificacao()});
    TSolicitacaoPtr s = SolicitacaoDeDesfecho(QStringLiteral("NCN"), *transacao);
    CamposAutomacao(*s, false);
    EnviarSolicitacaoNaoConfirmacao(s);
    transacao->SetStatus(stcNaoConfirmada);
    SalvarEstado();
    // Shown after the save, so a program closed while the message is open has the outcome on file.
    MensagemAoOperador(transacao->GetTextoCancelamento(), 1);
}

ITransacaoPtr TTefDiscadoService::CancelarTransacao(const ITransacaoPtr& transacao)
{
    m_log->DebugFmt(QStringLiteral("[TEF] Cancelando transação ID: %s..."),
                    {transacao ? transacao->GetIdentificacao() : QString()});
    // A null transaction is refused by NovaSolicitacaoCancelamento with an error; the log line
    // above allows for it.
    return EnviarSolicitacaoCancelamento(NovaSolicitacaoCancelamento(transacao));
}

void TTefDiscadoService::CancelarTransacoes()
{
    ExigirInicializado();
    if (m_transacoes->Count() == 0)
        LevantarErroTef(kTefSemTransacoes);
    // The order matters: the notices read the statuses the undoing has set, and Resetar then
    // empties the list.
    CancelarTransacoesPendentes();
    AvisarComprovantesInterrompidos();
    Resetar();
}

void TTefDiscadoService::CancelarTransacoesPendentes()
{
    m_log->Debug(QStringLiteral("[TEF] Cancelando transações..."));
    // Approved cancellations are added at the end of the list while the loop runs downward, so it
    // does not visit them; DesfazerTransacao settles each one itself.
    TBloqueio bloqueio(*this);
    // One pass from the newest: each transaction is settled or given up on, so the loop
    // always ends.
    for (int i = m_transacoes->Count() - 1; i >= 0; --i)
        DesfazerTransacao(i);
}

void TTefDiscadoService::DesfazerTransacao(int indice)
{
    const TTransacaoPtr t = m_transacoes->Transacao(indice);
    if (!t)
        return;
    // What happens depends on the kind. A cancellation is kept and confirmed, the types in
    // kSoNaoConfirmadas are at most non-confirmed, and CRT and ADM are non-confirmed while pending
    // or else cancelled. Any other header is left as it is.
    const int tipoConfirmacao = t->GetTipoConfirmacao();
    m_log->DebugFmt(QStringLiteral("[TEF] Processando transação Id %d. Status=%s; StatusConfirmacao=%d"),
                    {indice, NomeStatus(t->GetStatus()), tipoConfirmacao});
    const QString header = t->GetHeader();
    if (header == QLatin1String("CNC")) {
        // An approved cancellation left unsettled would be undone by the client, and would
        // block the next one.
        if (t->GetStatus() == stcPendente) {
            if (tipoConfirmacao != 1)
                Confirmar(t);
            else {
                // Type 1 needs no message to the client; only the status here changes, so that
                // EnviarSolicitacao no longer sees it as pending.
                t->SetStatus(stcConfirmada);
                SalvarEstado();
            }
        }
        return;
    }
    if (TipoTransacaoEntre(t->GetTipoTransacao(), TTiposTransacaoTef::kSoNaoConfirmadas)) {
        // No cancellation is tried for these types: one that is already confirmed, or of type 1,
        // stays as it is.
        if (t->GetStatus() == stcPendente && tipoConfirmacao != 1)
            NaoConfirmar(t);
        return;
    }
    if (header != QLatin1String("CRT") && header != QLatin1String("ADM"))
        return;
    if (t->GetStatus() == stcPendente) {
        if (tipoConfirmacao != 1) {
            m_log->DebugFmt(QStringLiteral("[TEF] Enviando não confirmação da transação Id %d"), {indice});
            NaoConfirmar(t);
            return;
        }
        // It needed no confirmation, so it already stands: only a cancellation undoes it.
        t->SetStatus(stcConfirmada);
        SalvarEstado();
    }
    // A transaction already undone ends here, so going over the list a second time, after a
    // restart for instance, does not cancel it twice.
    if (t->GetStatus() != stcConfirmada)
        return;
    // Even a setting of 0 or less gives one attempt.
    const int tentativas = std::max(1, Inteiro(kCfgTentativasCancelamento));
    for (int tentativa = 1; tentativa <= tentativas && t->GetStatus() == stcConfirmada; ++tentativa) {
        m_log->DebugFmt(QStringLiteral("[TEF] Cancelando transação Id %d"), {indice});
        try {
            ITransacaoPtr resposta;
            {
                // The operator works in the client's screens meanwhile.
                TLiberacao liberacao(*this);
                resposta = CancelarTransacao(t);
            }
            // A missing or refused answer uses up one attempt, which keeps the loop finite.
            if (!resposta)
                continue;
            if (resposta->GetCodigoRetorno() != QLatin1String("0")) {
                m_log->InfoFmt(QStringLiteral("[TEF] Cancelamento não aprovado: CodErro = %s"),
                               {resposta->GetCodigoRetorno()});
                continue;
            }
            m_log->Info(QStringLiteral("[TEF] Cancelamento aprovado"));
            // Saved before the voucher is printed: a stop from here on must not send a second
            // cancellation for a card already refunded.
            t->SetStatus(stcCancelada);
            SalvarEstado();
            m_log->InfoFmt(QStringLiteral("[TEF] %s"), {resposta->GetMensagemOperador()});
            // RegistrarResposta has just added the cancellation's answer at the end of the list.
            const TTransacaoPtr cancelamento = m_transacoes->Transacao(m_transacoes->Count() - 1);
            if (cancelamento && cancelamento->TemComprovante()) {
                if (!cancelamento->GetMensagemOperador().isEmpty())
                    MensagemAoOperador(cancelamento->GetMensagemOperador(), 8);
                if (!cancelamento->GetMensagemCliente().isEmpty())
                    MensagemAoOperador(cancelamento->GetMensagemCliente(), 2);
                try {
                    ImprimirComprovante(cancelamento, tcRelatorioGerencial);
                } catch (const std::exception& erro) {
                    // The cancellation stands without its voucher: leaving it unconfirmed
                    // would let the client undo it and keep the customer charged.
                    m_log->LogException(erro);
                }
                MensagemAoOperador(QString(), 0);
            }
            if (cancelamento) {
                // Calls itself for the cancellation, which takes the CNC branch above and returns,
                // so it goes one level deep. Without it the cancellation would stay pending, and
                // EnviarSolicitacao would refuse the next one.
                DesfazerTransacao(m_transacoes->Count() - 1);
                const QString texto = cancelamento->GetTextoCancelamento();
                MensagemAoOperador(texto, 1);
                m_log->Info(QStringLiteral("[TEF] Mensagem: ") + texto);
            }
        } catch (const ETefError& erro) {
            // The newest transaction is still unsettled, and every further attempt would be
            // refused for the same reason, so this error goes to the caller. Other TEF errors use
            // up one attempt.
            if (erro.Code() == kTefTransacaoPendente)
                throw;
        } catch (const std::exception& erro) {
            m_log->LogException(erro);
        }
    }
    // Still confirmed means that no attempt worked and the card stays charged, so the operator
    // gets the network and NSU to cancel it by hand.
    if (t->GetStatus() == stcConfirmada) {
        m_log->ErrorFmt(QStringLiteral("[TEF] Transação Id %d não cancelada após %d tentativas"), {indice, tentativas});
        MensagemAoOperador(core::Format(kMsgCancelarPeloAdministrativo, t->GetRede(), t->GetNSU()), 1);
    }
}

// ---- State file --------------------------------------------------------------------------

void TTefDiscadoService::GravarEstado(const QString& caminho, const QByteArray& conteudo)
{
    GravarArquivoEstado(caminho, conteudo);
}

void TTefDiscadoService::SalvarEstado()
{
    const QString caminho = ArquivoEstadoServico();
    // Nothing in flight: no file, so a refusal leaves nothing behind for the next start.
    if (m_pendentes.empty() && m_transacoes->Count() == 0 && m_estagio == 0) {
        ApagarArquivoEstado(caminho);
        return;
    }
    m_log->DebugFmt(QStringLiteral("[TEF] Salvando estado do serviço para o arquivo \"%s\" ..."), {caminho});
    QJsonArray solicitacoes;
    for (size_t i = 0; i < m_pendentes.size(); ++i) {
        m_log->DebugFmt(QStringLiteral("[TEF] Salvando solicitacao %d..."), {static_cast<int>(i)});
        QJsonObject objeto;
        // The recorded version is saved, with the payment form lines the client does not get, so
        // they are still there for an answer read after a restart.
        m_pendentes[i]->ToJSON(objeto);
        solicitacoes.append(objeto);
    }
    QJsonArray transacoes;
    for (int i = 0; i < m_transacoes->Count(); ++i) {
        m_log->DebugFmt(QStringLiteral("[TEF] Salvando transação %d..."), {i});
        QJsonObject objeto;
        m_transacoes->Transacao(i)->ToJSON(objeto);
        transacoes.append(objeto);
    }
    QJsonObject estado;
    estado.insert(QStringLiteral("solicitacoes_pendentes"), solicitacoes);
    estado.insert(QStringLiteral("transacoes_aprovadas"), transacoes);
    estado.insert(QStringLiteral("estagio_conclusao"), m_estagio);
    // Stored by name, which CarregarEstado compares when it reads the file.
    estado.insert(QStringLiteral("tipo_comprovante"), NomeTipoComprovante(m_tipoComprovante));
    GravarEstado(caminho, QJsonDocument(estado).toJson(QJsonDocument::Compact));
    m_log->DebugFmt(QStringLiteral("[TEF] Arquivo \"%s\" salvo com sucesso"), {caminho});
}

namespace {

// The state file's object, or why it cannot be used.
QString LerEstado(const QString& caminho, QJsonObject& estado)
{
    // Empty text means success. The object is assigned before its lists are checked, so callers
    // may use it only when no reason comes back.
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        return arquivo.errorString();
    QJsonParseError erro{};
    const QJsonDocument documento = QJsonDocument::fromJson(arquivo.readAll(), &erro);
    // A file cut short or empty fails to parse and ends here.
    if (erro.error != QJsonParseError::NoError || !documento.isObject())
        return QStringLiteral("não é um objeto JSON");
    estado = documento.object();
    if (!estado.value(QStringLiteral("solicitacoes_pendentes")).isArray() ||
        !estado.value(QStringLiteral("transacoes_aprovadas")).isArray())
        return QStringLiteral("faltam as listas de solicitações e transações");
    // A transaction the service would have refused as an answer cannot be printed or counted.
    const QJsonArray transacoes = estado.value(QStringLiteral("transacoes_aprovadas")).toArray();
    for (int i = 0; i < transacoes.size(); ++i) {
        // A throwaway transaction, read just to have its counts checked; CarregarEstado builds the
        // real ones later.
        TTransacao t;
        t.FromJSON(transacoes[i].toObject());
        const QString contagem = t.ContagemInvalida();
        if (!contagem.isEmpty())
            return core::Format(QStringLiteral("a transação %d tem uma contagem inválida (%s)"), i, contagem);
    }
    return {};
}

// The state for the log: the texts of its files masked, the rest as it is.
QString EstadoParaLog(QJsonObject estado)
{
    // The object is a by-value copy, so masking does not touch the state being loaded. Qt's JSON
    // getters return copies too, so each changed item has to be put back in its array, and the
    // array in the object.
    for (const QString& lista : {QStringLiteral("solicitacoes_pendentes"), QStringLiteral("transacoes_aprovadas")}) {
        QJsonArray itens = estado.value(lista).toArray();
        for (qsizetype i = 0; i < itens.size(); ++i) {
            QJsonObject item = itens[i].toObject();
            item.insert(QStringLiteral("properties"),
                        MascararTextoTef(item.value(QStringLiteral("properties")).toString()));
            itens[i] = item;
        }
        estado.insert(lista, itens);
    }
    return QString::fromUtf8(QJsonDocument(estado).toJson(QJsonDocument::Compact));
}

} // namespace

void TTefDiscadoService::CarregarEstado()
{
    const QString caminho = ArquivoEstadoServico();
    m_log->DebugFmt(QStringLiteral("[TEF] Carregando estado do serviço do arquivo \"%s\" ..."), {caminho});
    QJsonObject estado;
    const QString motivo = LerEstado(caminho, estado);
    if (!motivo.isEmpty()) {
        // A damaged file must not stop card payments while its previous version reads.
        m_log->ErrorFmt(QStringLiteral("[TEF] Arquivo \"%s\" danificado (%s); lendo a versão anterior"), {caminho, motivo});
        // The previous version can be older than the last change, but it is checked just as
        // strictly. If both fail, the initialisation stops with an error instead of starting with
        // an empty list and forgetting charged cards.
        const QString anterior = ArquivoEstadoAnterior(caminho);
        const QString motivoAnterior = LerEstado(anterior, estado);
        if (!motivoAnterior.isEmpty()) {
            m_log->ErrorFmt(QStringLiteral("[TEF] Arquivo \"%s\" também não pôde ser lido (%s)"), {anterior, motivoAnterior});
            throw ETefError(core::Format(
                QStringLiteral("O arquivo de transações TEF \"%s\" está danificado e não pôde ser lido"), caminho));
        }
    }
    // The lists are emptied only after a usable file was found, so the error above leaves them
    // untouched.
    m_pendentes.clear();
    const QJsonArray solicitacoes = estado.value(QStringLiteral("solicitacoes_pendentes")).toArray();
    for (int i = 0; i < solicitacoes.size(); ++i) {
        m_log->DebugFmt(QStringLiteral("[TEF] Carregando solicitação %d..."), {i});
        auto s = std::make_shared<TSolicitacao>();
        s->FromJSON(solicitacoes[i].toObject());
        m_pendentes.push_back(s);
        m_log->DebugFmt(QStringLiteral("[TEF] Solicitação %d carregada com sucesso."), {i});
    }
    m_transacoes->Limpar();
    const QJsonArray transacoes = estado.value(QStringLiteral("transacoes_aprovadas")).toArray();
    for (int i = 0; i < transacoes.size(); ++i) {
        m_log->DebugFmt(QStringLiteral("[TEF] Carregando transação %d..."), {i});
        auto t = std::make_shared<TTransacao>();
        t->FromJSON(transacoes[i].toObject());
        m_transacoes->Adicionar(t);
        m_log->DebugFmt(QStringLiteral("[TEF] Transação %d carregada com sucesso. Status: %s"),
                        {i, NomeStatus(t->GetStatus())});
        if (t->GetComprovanteEmImpressao())
            m_log->WarnFmt(QStringLiteral("[TEF] O comprovante da transação %d estava sendo impresso quando o programa "
                                          "parou"),
                           {i});
    }
    // An absent or non-numeric stage reads as 0, which runs the conclusion from its start;
    // vouchers already marked as printed are skipped there.
    m_estagio = estado.value(QStringLiteral("estagio_conclusao")).toInt();
    // Any name other than the management report's, a missing one included, falls back to
    // tcComprovanteNF.
    m_tipoComprovante = estado.value(QStringLiteral("tipo_comprovante")).toString() ==
                                NomeTipoComprovante(tcRelatorioGerencial)
                            ? tcRelatorioGerencial
                            : tcComprovanteNF;
    // Checked first because masking and serialising the whole state is wasted work when debug
    // lines are not written.
    if (m_log->IsEnabledFor(core::LogLevel::Debug)) {
        auto dados = core::TBundle::Create();
        dados->SetString(QStringLiteral("conteudo_arquivo"), EstadoParaLog(estado));
        m_log->Debug(QStringLiteral("Estado do serviço recuperado com sucesso"), dados);
    }
    // Last, because the answer is matched against the pending requests loaded above.
    LerRespostaNaInicializacao();
}

void RegistrarCriadorTefService()
{
    // Registers a function rather than an object: each call builds a new service with the settings
    // it is given and hands it out by its interface.
    core::RegistrarServico(kCriadorTefService, TCriadorTefService([](const core::IBundlePtr& configuracao) {
                               return std::static_pointer_cast<ITefService>(
                                   std::make_shared<TTefDiscadoService>(configuracao));
                           }));
}

} // namespace tef
