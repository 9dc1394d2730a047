/*
 * Runs the till's operator actions: operator entry and exit, blocking and unblocking, and the TEF
 * administrative request, which can lead to cancelling card titles. The dialogs decide whether an
 * action goes on; a refusal either returns quietly or raises an exception to the caller. The title
 * cancellation reads the open titles first, then logs, debits and updates them one by one on the
 * default transaction, so a failure at any title undoes the ones before it.
 */
#include "shell/OperacoesOperador.h"

#include <vector>

#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Empresas.h"
#include "data/SysEventLog.h"
#include "data/Usuarios.h"
#include "platform/IBSQL.h"
#include "records/Contas.h"
#include "sale/TelaVenda.h"
#include "shell/Autorizacao.h"
#include "salecore/Caixa.h"
#include "shell/DlgEntSaiOperador.h"
#include "shell/Login.h"
#include "shell/SistemaPDV.h"
#include "tef/TefService.h"

namespace shell {

using core::Variant;

namespace {

// One open card title, read whole before anything is written.
struct TTituloCartao
{
    int id = 0;
    QString documento;
    int clienteId = 0;
    QString nomeCliente;
    QString emissao;
    QString vencto;
    double valorNominal = 0;
};

// The left join keeps a title whose customer has no row in cliente; an inner join would leave it
// uncancelled. The order by id fixes the sequence of the log entries and which title is at the
// front of the list.
const QString kTitulosCartao = QStringLiteral(
    "select cr.id, cr.documento, cr.desdobramento, cr.cliente_id, c.anome, cr.data_emissao, cr.data_vencto,"
    " cr.valor_nominal"
    " from contasreceber cr left join cliente c on (c.acodcliente = cr.cliente_id)"
    " where cr.acodempresa = :acodempresa and cr.crt_rede_adq = :rede and cr.crt_nsu = :nsu and cr.status = 'A'"
    " order by cr.id");
// Only a title still open changes: one settled meanwhile is never cancelled.
const QString kCancelarTitulo =
    QStringLiteral("update contasreceber set status = 'C' where id = :id and status = 'A'");
const QString kMsgTituloAlterado =
    QStringLiteral("O título %s foi alterado por outra estação durante o cancelamento. Tente novamente.");

// Collects the open titles of one card transaction for the current company; with no match the list
// is empty. The caller must have the transaction active.
std::vector<TTituloCartao> LerTitulosCartao(platform::TIBDatabase* database, platform::TIBTransaction* transacao,
                                            const QString& rede, const QString& nsu)
{
    std::vector<TTituloCartao> titulos;
    platform::TIBSQL sql(database, transacao);
    sql.SetSQL(kTitulosCartao);
    sql.ParamByName(QStringLiteral("acodempresa")).SetValue(Variant(data::EmpresaAtual()));
    sql.ParamByName(QStringLiteral("rede")).SetValue(Variant(rede));
    sql.ParamByName(QStringLiteral("nsu")).SetValue(Variant(nsu));
    sql.ExecQuery();
    while (!sql.Eof()) {
        TTituloCartao t;
        t.id = sql.FieldByName(QStringLiteral("id")).toInt();
        // The document and its desdobramento form one label for the log, the debit text and the
        // error message: "1234" and "2" give "1234/2".
        t.documento = sql.FieldByName(QStringLiteral("documento")).toString() + QStringLiteral("/") +
                      sql.FieldByName(QStringLiteral("desdobramento")).toString();
        t.clienteId = sql.FieldByName(QStringLiteral("cliente_id")).toInt();
        t.nomeCliente = sql.FieldByName(QStringLiteral("anome")).toString();
        t.emissao = sql.FieldByName(QStringLiteral("data_emissao")).toString();
        t.vencto = sql.FieldByName(QStringLiteral("data_vencto")).toString();
        t.valorNominal = sql.FieldByName(QStringLiteral("valor_nominal")).toDouble();
        titulos.push_back(t);
        sql.Next();
    }
    sql.Close();
    return titulos;
}

// Without a sale screen there is no sale in progress, so the till can then be blocked.
bool VendaEmAndamentoTela(const TSistemaPDV& sistema)
{
    const sale::ITelaVenda* tela = sistema.TelaVenda();
    return tela && tela->DocumentoAberto();
}

} // namespace

int CancelarTitulosCartaoTef(const QString& redeAdquirente, const QString& nsu)
{
    // Tested before the connection is touched: a blank network or NSU, spaces included, leaves the
    // transaction as it was and returns 0.
    if (redeAdquirente.trimmed().isEmpty() || nsu.trimmed().isEmpty()) {
        core::Logger()->Warn(core::Format(
            QStringLiteral("Cancelamento TEF sem rede (%s) ou NSU (%s): nenhum título cancelado"), redeAdquirente,
            nsu));
        return 0;
    }
    data::TConnection& conexao = data::Connection();
    platform::TIBDatabase* database = conexao.GetDatabase();
    platform::TIBTransaction* transacao = conexao.GetDefaultTransaction();
    int cancelados = 0;
    try {
        data::IniciarSeInativa(transacao);
        const std::vector<TTituloCartao> titulos = LerTitulosCartao(database, transacao, redeAdquirente, nsu);
        if (!titulos.empty()) {
            const bool controlarCredito = data::Config().GetControlarCredito();
            records::TContas contas(database, transacao);
            // Looked up before the first write, so a missing account stops the cancellation with
            // no title logged, debited or changed. Without credit control the account is neither
            // needed nor searched.
            if (controlarCredito && !contas.LocalizarPorCliente(Variant(titulos.front().clienteId)))
                throw core::Exception(kMsgContaClienteNaoLocalizada);
            data::TSysEventLogger log(database, transacao);
            const int usuario = data::CodigoUsuarioAtual().value_or(0);
            for (const TTituloCartao& t : titulos) {
                log.RegistrarEventoUsuarioAtual(data::TipoEvento::TituloCancelado,
                                                core::Format(kLogTituloCancelado, t.documento, t.clienteId,
                                                             t.nomeCliente, t.emissao, t.vencto, t.valorNominal));
                // The debit precedes the status change, and both stand or fall together on this
                // transaction. If another station settles the third of three titles meanwhile, its
                // update touches 0 rows, the exception below rolls back, and the first two titles
                // return to "A" with their debits undone.
                if (controlarCredito)
                    contas.Debitar(QStringLiteral("CANC DOC ") + t.documento, usuario, t.valorNominal,
                                   core::DateTime::now(), Variant::null(), Variant::null());
                if (data::ExecutarComando(database, transacao, kCancelarTitulo, {{QStringLiteral("id"), Variant(t.id)}})
                    != 1)
                    throw core::EOperacaoInvalida(core::Format(kMsgTituloAlterado, t.documento));
                ++cancelados;
            }
        }
        // Reached with an empty list too, which commits without having changed a title.
        transacao->CommitRetaining();
    } catch (...) {
        // A failing rollback is only logged here, so that the rethrow below still hands the caller
        // the first error, the one that explains why the cancellation stopped.
        try {
            transacao->RollbackRetaining();
        } catch (const std::exception& e) {
            core::Logger()->Error(QStringLiteral("Falha ao desfazer o cancelamento dos títulos do cartão: ") +
                                  core::ExceptionMessage(e));
        }
        throw;
    }
    return cancelados;
}

// ---- the facade's operations ---------------------------------------------------------------------

void TSistemaPDV::EntradaOperador()
{
    // Both are filled in by the authorisation and name the person who authorised, for the log. A
    // refusal ends the entry with nothing logged and no entry dialog.
    int codUsuario = 0;
    QString nomeUsuario;
    if (!TfrmDlgAutorizacaoCaixa::Autorizar(kPermissaoEntradaOperador, codUsuario, nomeUsuario))
        return;
    // Written before the entry dialog opens, so the authorisation is on record whatever the
    // operator does there.
    data::RegistrarLogSistemaXml(core::Format(kLogEntradaAutorizada, data::EstacaoAtual(), codUsuario, nomeUsuario),
                                 data::TipoEvento::AutorizacaoCaixa, true, QString());
    TfrmDlgEntSaiOperador::Executar(kModoEntradaOperador);
}

// Opens the same dialog as the entry, in exit mode, and asks for no authorisation here.
void TSistemaPDV::SaidaOperador()
{
    TfrmDlgEntSaiOperador::Executar(kModoSaidaOperador);
}

// Works as a switch on the till's blocked-by-user flag. An open sale refuses both directions.
// Unblocking takes the current user's own code or, failing that, a supervisor's password; blocking
// takes a confirmation.
void TSistemaPDV::BloquearDesbloquearCaixa()
{
    if (VendaEmAndamentoTela(*this))
        throw core::EValidationError(kMsgBloqueioComVenda);
    salecore::TCaixa& caixa = salecore::Caixa();
    if (caixa.GetBloqueadoPorUsuario()) {
        QString codigoAcesso;
        const int usuario = data::CodigoUsuarioAtual().value_or(0);
        // The prompt takes any user's code when the current user is the administrator (code 0):
        // only the current user's own code unblocks.
        int digitado = -1;
        // The conditions run in order: a cancelled prompt skips the code check. With user 7 logged
        // in, a valid code of user 3 sets digitado to 3 and fails the comparison. The start value
        // -1 keeps an unread code from equalling administrator 0.
        if (TfrmLogin::Executar(codigoAcesso, kTituloCaixaBloqueado, kInfoDesbloqueio, usuario) &&
            VerificarCodigoAcesso(codigoAcesso, digitado) == TResultadoAcesso::Aceito && digitado == usuario) {
            caixa.SetBloqueadoPorUsuario(false);
            return;
        }
        QString supervisor;
        // Also reached when the prompt was cancelled or the code was wrong. A refusal raises
        // before the flag is cleared, so the till stays blocked.
        if (!SolicitarSenhaSupervisor(supervisor))
            throw core::ESecurityError(kMsgDesbloqueioNegado);
        caixa.SetBloqueadoPorUsuario(false);
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Informacao, kMsgDesbloqueioRealizado, kTituloDesbloqueio,
                                          core::TFormaMensagem::Operador);
        return;
    }
    if (!core::MensagensOperador().Perguntar(kPerguntaBloqueio, kTituloBloqueio))
        return;
    caixa.SetBloqueadoPorUsuario(true);
    core::MensagensOperador().Mostrar(core::TTipoMensagem::Informacao, kMsgBloqueioRealizado, kTituloBloqueio,
                                      core::TFormaMensagem::Operador);
}

void TSistemaPDV::AdministracaoTef()
{
    // Without a TEF service this raises its own clear message.
    const tef::ITefServicePtr tef = tef::TefService();
    const tef::ITransacaoPtr resposta = tef->EnviarSolicitacaoAdministrativa(tef->NovaSolicitacaoAdministrativa());
    // No response means there is nothing to conclude or cancel.
    if (!resposta)
        return;
    // The return code is compared as text; anything but "0" shows the client's message and leaves
    // both pending operations and titles alone.
    if (resposta->GetCodigoRetorno() != QStringLiteral("0")) {
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Aviso, resposta->GetMensagemOperador(),
                                          kTituloAvisoImportanteTef);
        return;
    }
    // Concluded before the titles are touched: an exception here leaves them open, while a later
    // failure in the title cancellation does not undo this step.
    tef->ConcluirOperacoesPendentes();
    // The titles are found by the NSU of the cancelled transaction, not by one belonging to this
    // administrative request.
    if (resposta->GetOperacao() == 51)
        CancelarTitulosCartaoTef(resposta->GetRede(), resposta->GetNSUTransacaoCancelada());
}

} // namespace shell
