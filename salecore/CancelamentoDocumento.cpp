/*
 * Cancels a fiscal sale document as a series of steps, each a bit in a flags word, run from the
 * highest bit to the lowest. EfetuarCancelamento validates the request and builds an Execucao,
 * whose Executar hands the set bits to Passo. While ConfirmarCadaEtapa is clear, a failure rolls
 * back the whole work; once it is set, finished steps are committed and the bits still pending go
 * to the station's row and to a recovery file. At startup RecuperarCancelamento must run first to
 * read that record, and ContinuarCancelamento then finishes the work.
 */
#include "salecore/CancelamentoDocumento.h"

#include <QFile>
#include <cmath>
#include <vector>

#include "commerce/FaturaComissoes.h"
#include "core/CodeTables.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Empresas.h"
#include "data/LocalConfig.h"
#include "data/SysEventLog.h"
#include "data/Usuarios.h"
#include "nfe/EmissorNFCe.h"
#include "nfe/NFeControlador.h"
#include "nfe/NfeDocumento.h"
#include "nfe/NfeErros.h"
#include "nfe/NfeProxy.h"
#include "nfe/Notas.h"
#include "nfe/SituacaoNFe.h"
#include "payments/Creditos.h"
#include "payments/ServicosPagamento.h"
#include "platform/DataSet.h"
#include "records/CodigoPagamento.h"
#include "records/FormasPgto.h"
#include "records/Pedidos.h"
#include "salecore/CancelamentoEntrega.h"
#include "salecore/ContabilidadeVendaPadrao.h"
#include "salecore/ContextoVenda.h"
#include "salecore/ControladorVenda.h"
#include "salecore/EstoqueVenda.h"
#include "salecore/ExtratosDocumento.h"
#include "salecore/FechamentoVenda.h"
#include "salecore/OperacaoCaixa.h"
#include "salecore/PagamentosDocumento.h"
#include "salecore/RecuperacaoCancelamento.h"
#include "salecore/RecuperacaoVenda.h"
#include "salecore/ValidacaoCancelamento.h"
#include "tef/TefService.h"

namespace salecore {

using core::Variant;

namespace {

// The crash tests' hook under kAposCommitCancelamento, read at each call.
void AvisarCommit(int flags, bool depois)
{
    // With no service, or with one holding an empty function, nothing is called. Efetivar calls
    // this on both sides of its commit, so the hook can tell a stop just before it from one just
    // after.
    if (const auto aviso = core::ServicoOpcional(kAposCommitCancelamento); aviso && *aviso)
        (*aviso)(flags, depois);
}

platform::TIBDatabase* Banco()
{
    return data::Connection().GetDatabase();
}

platform::TIBTransaction* Transacao()
{
    return data::Connection().GetDefaultTransaction();
}

void Debug(const QString& texto)
{
    core::Logger()->Debug(texto);
}

Variant Escalar(const QString& sql, const data::TParamValues& valores)
{
    return data::ValorEscalar(Banco(), Transacao(), sql, valores);
}

int Comando(const QString& sql, const data::TParamValues& valores)
{
    return data::ExecutarComando(Banco(), Transacao(), sql, valores);
}

// With no current user the id is 0, which is then what the ledger entries, the cash movements and
// the reversals get.
int UsuarioAtual()
{
    return data::CodigoUsuarioAtual().value_or(0);
}

// Reads the first column of every row and closes the query before returning, so the caller can
// change the same tables while it walks the list.
std::vector<int> Ids(const QString& sql, const QString& parametro, const Variant& valor)
{
    std::vector<int> ids;
    data::TConsulta q;
    q.SetSQL({sql});
    q.ParamByName(parametro).SetValue(valor);
    q.Open();
    while (!q.GetEof()) {
        ids.push_back(q.GetFields()[0].AsInteger());
        q.Next();
    }
    q.Close();
    return ids;
}

// The authority's answer says the document is cancelled already: a duplicate cancellation
// event, or a document cancelled before.
// SEFAZ's refusal says the document is cancelled already: duplicate cancellation event (573),
// note cancelled (218), cancellation granted (101). The code of the refusing level decides, not
// a code met anywhere in the answer's text.
bool JaCanceladaNaAutoridade(int cStat)
{
    return cStat == 573 || cStat == 218 || cStat == 101;
}

// The protocol of the cancellation SEFAZ already holds for the key, read from the note's
// situation (its granted cancellation event, 110111).
QString ProtocoloCancelamentoNaSefaz(nfe::INFeControlador& controlador, const QString& chave)
{
    // Reached after SEFAZ refused because the note is cancelled already. An answer without a
    // cancellation protocol ends in the exception below rather than in an empty string, so the
    // note's row is not marked cancelled without a protocol.
    nfe::TnfeDocumentoPtr situacao;
    controlador.ConsultarSituacaoNFe(chave, situacao);
    if (situacao)
        if (const QString nProt = nfe::LerSituacaoNFe(*situacao).protocoloCancelamento; !nProt.isEmpty())
            return nProt;
    throw core::EOperacaoInvalida(kMsgProtocoloCancelamentoNaoLocalizado);
}

const QString kTitulo = QStringLiteral("Vendalux - Caixa");
// The long text is what goes to SEFAZ with the request; the short one below is what the note's row
// stores in justificativa_canc.
const QString kJustificativa = QStringLiteral("CANCELAMENTO POR ERRO NA EMISSAO");
const QString kJustificativaCurta = QStringLiteral("CANC. POR ERRO NA EMISSAO");
const QString kMsgSemMFe =
    QStringLiteral("Erro: Não há MFe vinculado a este caixa. O CFe não pode ser cancelado por este sistema.");

QString MensagemFormaNaoCadastrada(const QString& codigo)
{
    return core::Format(QStringLiteral("Forma de pagamento não cadastrada (Cod: %s)"), codigo);
}

} // namespace

// Chooses the starting flags from the status of the document's delivery. Spaces are trimmed first,
// so "A  " counts as "A". No delivery row, a null status or some other letter gives the plain
// CancelamentoCupom set.
int FlagsCancelamentoCupom(int notaId)
{
    const Variant status = Escalar(
        QStringLiteral("select status from entregas e inner join notas n on (e.nota_id = n.id) where n.id = :nota_id"),
        {{QStringLiteral("nota_id"), Variant(notaId)}});
    const QString s = status.isNull() ? QString() : status.toString().trimmed();
    if (s == QLatin1String("A") || s == QLatin1String("E") || s == QLatin1String("D"))
        return fc::CancelamentoCupomEntrega;
    return fc::CancelamentoCupom;
}

// Deletes the document with its dependent rows, children before parents. The additions are found
// through notas_items_di, so they must go while those rows still exist, and the row in notas goes
// last. It does not commit: the caller's transaction decides whether the deletion stands.
void ExcluirLinhasDocumento(int notaId)
{
    const data::TParamValues nota{{QStringLiteral("id"), Variant(notaId)}};
    for (const char* sql :
         {"delete from notas_items_di_adicoes where di_id in (select id from notas_items_di where nota_id = :id)",
          "delete from notas_items_di where nota_id = :id", "delete from notas_items where nota_id = :id",
          "delete from notas_pgtos where nota_id = :id", "delete from notas_cheques where nota_id = :id",
          "delete from notas_ref where nota_id = :id", "delete from notas where id = :id"})
        Comando(QString::fromLatin1(sql), nota);
}

// Reverses the commissions of the seller and of the broker recorded on the note. The configuration
// is tested before the till, so a closed till is an error only where commissions are registered at
// all.
void EstornarComissoes(int notaId, bool caixaAberto)
{
    const bool registrar = data::Config().GetRegistrarComissoes();
    Debug(core::Format(QStringLiteral("Cancelando a comissão do vendedor. Config.RegistrarComissoes = %s"),
                       registrar ? QStringLiteral("True") : QStringLiteral("False")));
    if (!registrar)
        return;
    if (!caixaAberto)
        throw core::EOperacaoInvalida(QStringLiteral("O caixa não está aberto ou não está registrado no sistema"));
    data::TConsulta q;
    q.SetSQL({QStringLiteral("select acodvendedor, acodcorretor from notas where id = :id")});
    q.ParamByName(QStringLiteral("id")).SetAsInteger(notaId);
    q.Open();
    if (q.GetEof())
        throw core::ERecNotFoundError(core::Format(QStringLiteral("Nota não encontrada: Id %d"), notaId));
    const Variant vendedor = q.FieldByName(QStringLiteral("acodvendedor")).Value();
    const Variant corretor = q.FieldByName(QStringLiteral("acodcorretor")).Value();
    q.Close();
    const QString empresa = data::EmpresaAtual();
    const int usuario = UsuarioAtual();
    // A participant without a valid integer key is skipped quietly: a sale with a seller and no
    // broker reverses one commission.
    auto estornar = [&](const Variant& participante, const QString& texto) {
        int id = 0;
        if (!data::ChaveInteira(participante, id))
            return;
        Debug(core::Format(texto, notaId));
        commerce::TFaturaComissoes::CreateAtual(data::Connection().GetDefaultSession(), empresa, id)
            ->EstornarPorNota(notaId, usuario);
    };
    estornar(vendedor, QStringLiteral("Estornando a comissão do vendedor pela nota. Id: %d"));
    estornar(corretor, QStringLiteral("Estornando a comissão do corretor pela nota. Id: %d"));
}

// A null caixa means no open till. The station's id then stands in for the till number, while the
// steps that must post cash movements or reverse registered commissions throw.
TCancelamentoDocumento::TCancelamentoDocumento(TContextoVenda& contexto, ITelaCancelamento& tela,
                                               ICaixaMovimentosVenda* caixa)
    : m_ctx(contexto)
    , m_tela(tela)
    , m_caixa(caixa)
{
}

TCancelamentoDocumento::~TCancelamentoDocumento() = default;

// One run of EfetuarCancelamento.
struct TCancelamentoDocumento::Execucao
{
    TCancelamentoDocumento& c;
    TContextoVenda& ctx;
    ITelaCancelamento& tela;
    // The first five members are filled by position in the braces at the two places that build an
    // Execucao, so their order here must not change without changing those too.
    int notaId;
    // The flags as received, kept apart from Flags(), which loses bits as the steps finish. Code
    // that must know what was asked for, not what is left, reads this one.
    int flagsIniciais;
    nfe::TNotas documentos{Banco(), Transacao()};
    // One timestamp for the stock return, the ledger and the cash movements, set by
    // EfetuarCancelamento just before Executar, so that the entries of one cancellation agree.
    core::DateTime momento;
    // The document's order: read by the postings' or the order's step.
    bool pedidoLido = false;
    // Kept after the first read because RetornarPedido sets notas.pedido_id to NULL and
    // ExcluirDocumento removes the row: a later query would no longer find the order.
    Variant pedidoId = Variant::null();
    // Stays null unless the document is an NFC-e whose row does not yet say cancelled at SEFAZ.
    // CancelarNaSefaz leaves early on that same status and so does not reach the null pointer; the
    // two tests must stay in step.
    nfe::INFeControladorPtr controlador;
    // SEFAZ was asked and gave no answer (yet).
    bool respostaIncerta = false;
    // The row's status before any step ("X": cancelled at SEFAZ already).
    QString statusInicial;

    // A reference into the sale's shared data, not a copy. That is how EfetuarCancelamento, in its
    // handler, sees how far the steps got after an exception.
    int& Flags() { return ctx.dados.flagsCancelamento; }
    // Puts the pending flags in front of a log text: with flags 12 the line starts with "[E=12] ",
    // so the log shows which steps were left at that moment.
    QString E(const QString& texto) { return core::Format(QStringLiteral("[E=%d] "), Flags()) + texto; }
    int NumeroCaixa() const
    {
        return c.m_caixa ? c.m_caixa->NumeroCaixa() : data::LocalConfig()->GetEstacaoID();
    }

    // Returns null for a document without an order. The null is remembered as well, so pedidoLido,
    // not the value, tells whether the query has run.
    Variant Pedido()
    {
        if (!pedidoLido) {
            pedidoId = Escalar(QStringLiteral("select pedido_id from notas where id = :id"),
                               {{QStringLiteral("id"), Variant(notaId)}});
            pedidoLido = true;
        }
        return pedidoId;
    }

    // Reuses the row already loaded when its id matches, which may be the one ValidarCancelamento
    // fetched. The steps can therefore each call this first without a new search, and a missing
    // note stops the cancellation with an exception.
    void LocalizarDocumento()
    {
        if (!documentos.IsEmpty() && documentos.GetID() == notaId)
            return;
        if (!documentos.Localizar(Variant(notaId)))
            throw core::ERecNotFoundError(QStringLiteral("Erro: Cupom fiscal não localizado no banco de dados"));
    }

    // The committed phase: the steps still pending go into the station's row in the same
    // commit; the file follows the commit (a file ahead of the database would skip work).
    void Efetivar()
    {
        Debug(E(QStringLiteral("Efetivando alterações...")));
        // The mark for a request in flight is taken out before saving. What is committed here
        // already includes the outcome of the authority's step, so a restart must not treat the
        // request as unanswered.
        const int pendentes = Flags() & ~fc::AutoridadeSolicitada;
        Comando(QStringLiteral("update estacoes set nota_id_canc = :nota_id, estagio_canc = :estagio where id = :id"),
                 {{QStringLiteral("nota_id"), Variant(notaId)},
                  {QStringLiteral("estagio"), Variant(pendentes)},
                  {QStringLiteral("id"), Variant(NumeroCaixa())}});
        AvisarCommit(pendentes, false);
        Transacao()->CommitRetaining();
        AvisarCommit(pendentes, true);
        // A crash between the commit and this line leaves the file older than the station's row.
        // RecuperarCancelamento takes the row's flags whenever they are pending, so the old file
        // does no harm.
        Salvar(pendentes);
        Debug(E(QStringLiteral("Alterações efetivadas com sucesso")));
    }

    // Writes the recovery file with the given flags, the access key and the controller's states,
    // which a restart needs to put the screen back. With no file path set it does nothing, and
    // only the station's row can then resume the work.
    void Salvar(int flags)
    {
        if (c.m_arquivo.isEmpty())
            return;
        TDadosCancelamento d;
        d.operacao = TOperacao::opCancelandoCupom;
        d.notaId = notaId;
        d.chaveAcesso = c.m_chaveAcesso;
        d.prevState = ctx.controlador.StateAnterior();
        d.state = ctx.controlador.State();
        d.waitState = ctx.controlador.WaitState();
        d.flags = flags;
        SalvarCancelamento(c.m_arquivo, d);
    }

    // Runs the pending steps and then unlinks the document from the station. Exceptions are left
    // to EfetuarCancelamento, which rolls back to the last commit and decides whether the rest
    // stays pending.
    void Executar()
    {
        // The authority's layer must be there before anything changes.
        if (Flags() & fc::DocumentoEmitido) {
            LocalizarDocumento();
            c.m_chaveAcesso = documentos.GetChaveAcesso().toString();
            const QString modelo = documentos.GetModelo().trimmed();
            const QString status = documentos.GetAStatus().trimmed();
            // Read before the steps run, because DocumentoCancelado and others may change the row;
            // CancelarNaSefaz needs the status the document had at the start.
            statusInicial = status;
            // Refused here, ahead of the loop, so that stock, cash and ledger are still untouched
            // when the operator sees the message.
            if (modelo == core::TModelosDocFiscal::CFe())
                throw core::EOperacaoInvalida(kMsgSemMFe);
            if (modelo == core::TModelosDocFiscal::NFCe() && status != core::TStatusDocFiscal::CanceladoNaSefaz())
                controlador = data::Config().CriarControladorNFCe();
        }
        int anterior = Flags();
        // Starts at 0x4000, which is 2 to the 14th, and halves down to 1: fifteen passes. The bit
        // values therefore fix the order of the steps, and renumbering a flag moves its step.
        for (int bit = 0x4000; bit > 0; bit >>= 1) {
            Debug(core::Format(QStringLiteral("[F=%d]"), bit));
            if (Flags() & bit)
                Passo(bit);
            // Commits only when this pass changed the flags. The pass that first sets
            // ConfirmarCadaEtapa commits at once, together with the uncommitted steps before it;
            // passes for clear bits cost nothing.
            if ((Flags() & fc::ConfirmarCadaEtapa) && Flags() != anterior)
                Efetivar();
            anterior = Flags();
        }
        Debug(E(QStringLiteral("Desvinculando o cupom da estação...")));
        // Clearing nota_id_canc and estagio_canc in the same commit as the last work is what ends
        // the cancellation: from then on RecuperarCancelamento finds nothing pending in the
        // database.
        Comando(QStringLiteral(
                     "update estacoes set nota_id = NULL, nota_id_canc = NULL, estagio_canc = NULL where id = :id"),
                 {{QStringLiteral("id"), Variant(NumeroCaixa())}});
        Transacao()->CommitRetaining();
        // Zeroed after the commit, not before: should the commit throw, the flags still hold
        // ConfirmarCadaEtapa if it was set, and the cancellation is kept for the next start.
        Flags() = 0;
        Depois();
    }

    // After the last commit: what cannot be undone and must not undo anything.
    void Depois()
    {
        // Also after a restart: a delivery cancelled and committed but not told yet is told now.
        try {
            // True means there is something to commit for this notice. The cancellation itself is
            // committed by now, so the rollback in the handler undoes no more than the notice.
            if (AvisarCancelamentoEntregaAtivmob(notaId))
                Transacao()->CommitRetaining();
        } catch (const std::exception& erro) {
            core::Logger()->LogException(erro);
            Transacao()->RollbackRetaining();
            MensagemOperadorVenda(QStringLiteral("Não foi possível avisar a plataforma de entregas do cancelamento:\r\n") +
                                      core::ExceptionMessage(erro),
                                  kTitulo);
        }
        // Skipped only when a step read the order and found none. If no step read it, the check is
        // cancelled without asking the database, since the document's row may be gone.
        if (data::Config().GetUsaConferenciaMercadoriasWms() && !(pedidoLido && Pedido().isNull())) {
            Debug(core::Format(QStringLiteral("Cancelando a conferencia das mercadorias. Nota Id: %d"), notaId));
            // Runs after the last commit: a failure is shown and undoes nothing.
            bool aberta = false;
            try {
                // The callback opens the status window at the first text and only changes its
                // wording afterwards. With no text at all, no window is opened.
                CancelarConferenciaWms(notaId, [this, &aberta](const QString& texto) {
                    if (!aberta)
                        core::MensagensOperador().AbrirStatus(texto);
                    else
                        core::MensagensOperador().TextoStatus(texto);
                    aberta = true;
                });
            } catch (const std::exception& erro) {
                // The status window is closed before the message is shown, so it does not stay
                // open behind the operator's dialog.
                core::MensagensOperador().FecharStatus();
                core::Logger()->LogException(erro);
                MensagemOperadorVenda(core::ExceptionMessage(erro), kTitulo);
                return;
            }
            core::MensagensOperador().FecharStatus();
        }
    }

    // Runs the step of one bit. Cases that break have the bit cleared at the end, which marks the
    // step as done; those that return have set the flags themselves. A step that throws leaves its
    // bit set, so it is still pending.
    void Passo(int bit)
    {
        switch (bit) {
        case fc::EstornoContabil: EstornarLedger(); break;
        case fc::LancamentosContabeis: ExcluirLedger(); break;
        case fc::Lancamentos: DesfazerLancamentos(); break;
        case fc::EstornoCaixa: EstornarCaixa(); break;
        case fc::Pedido: RetornarPedido(); break;
        case fc::Entrega:
            Debug(E(QStringLiteral("Cancelando a entrega...")));
            // Gets the flags as they stand now, with the bits of the finished steps already
            // cleared.
            CancelarEntrega(notaId, Flags(), c.m_caixa);
            Debug(E(QStringLiteral("Entrega cancelada com sucesso")));
            break;
        case fc::MovimentosCaixa: ExcluirMovimentos(); break;
        case fc::DocumentoTemporario: ExcluirDocumento(); break;
        case fc::DocumentoCancelado:
            LocalizarDocumento();
            documentos.Cancelar();
            Debug(E(QStringLiteral("Documento cancelado no banco de dados com sucesso")));
            break;
        // Returns rather than breaks because this step and the TEF one also switch on
        // ConfirmarCadaEtapa, which the common line below would not do.
        case fc::DocumentoEmitido: CancelarNaAutoridade(); return;
        case fc::TransacoesTef: NaoConfirmarTef(); return;
        case fc::ImprimirCancelamento: Comprovante(); break;
        default: return; // 0x4000, 0x4 and 0x2 stay
        }
        Flags() &= ~bit;
    }

    // Cancels the ledger postings by adding mirrored ones, so the original entries stay on the
    // books. A document without ledger transactions needs none, and the step then counts as done.
    void EstornarLedger()
    {
        const Variant n = Escalar(QStringLiteral("select count(*) from contas_contabeis_trans where nota_id = :nota_id"),
                                  {{QStringLiteral("nota_id"), Variant(notaId)}});
        if (n.toInt() == 0)
            return;
        data::TConsulta q;
        q.SetSQL({QStringLiteral("insert into contas_contabeis_trans"),
                  QStringLiteral("(descricao, dt_ocorrencia, usuario_id, empresa_id, nota_id, pedido_id)"),
                  QStringLiteral("values"),
                  QStringLiteral("(:descricao, current_timestamp, :usuario_id, :empresa_id, :nota_id, :pedido_id)"),
                  QStringLiteral("returning row_id")});
        q.ParamByName(QStringLiteral("descricao")).SetAsString(QStringLiteral("CAN CF"));
        q.ParamByName(QStringLiteral("usuario_id")).SetAsInteger(UsuarioAtual());
        q.ParamByName(QStringLiteral("empresa_id")).SetAsInteger(data::EmpresaAtual().toInt());
        q.ParamByName(QStringLiteral("nota_id")).SetAsInteger(notaId);
        q.ParamByName(QStringLiteral("pedido_id")).SetValue(Pedido());
        q.Open();
        // The id returned by the insert ties the mirrored lines to their new header.
        const int transacao = q.GetFields()[0].AsInteger();
        q.Close();
        // The select swaps the two accounts: a line debiting account 10 and crediting account 20
        // with 50.00 gets a twin debiting 20 and crediting 10 with 50.00. The new header carries
        // the same nota_id, so it is excluded by its row_id to keep the copy from feeding on its
        // own lines.
        Comando(
            QStringLiteral("insert into contas_contabeis_lanc\n"
                           "(transacao_id, conta_deb_id, conta_cred_id, valor, tipo_operacao_cartao, "
                           "lancado_por_baixa_titulo, status)\n"
                           "select :transacao_id, conta_cred_id, conta_deb_id, valor, tipo_operacao_cartao, "
                           "lancado_por_baixa_titulo, status\n"
                           "from contas_contabeis_lanc l inner join contas_contabeis_trans t on (l.transacao_id = t.row_id)\n"
                           "where t.nota_id = :nota_id and t.row_id <> :transacao_id"),
            {{QStringLiteral("transacao_id"), Variant(transacao)}, {QStringLiteral("nota_id"), Variant(notaId)}});
    }

    // Removes the postings instead of mirroring them. The lines go first because they are found
    // through their header, which the second command deletes.
    void ExcluirLedger()
    {
        const data::TParamValues nota{{QStringLiteral("nota_id"), Variant(notaId)}};
        Comando(QStringLiteral("delete from contas_contabeis_lanc where transacao_id in "
                                "(select row_id from contas_contabeis_trans where nota_id = :nota_id)"),
                 nota);
        Comando(QStringLiteral("delete from contas_contabeis_trans where nota_id = :nota_id"), nota);
    }

    // Undoes what the sale posted: stock, ledger, titles or order, commissions, the pending
    // romaneio and the complementary documents. It all runs in the current transaction, so an
    // exception in any part leaves the bit set and the whole step is repeated or rolled back
    // together.
    void DesfazerLancamentos()
    {
        Debug(E(core::Format(
            QStringLiteral("Cancelando cupom fiscal: Localizando registro no banco de dados... NotaId = %d"), notaId)));
        const Variant pedido = Pedido();
        Debug(E(QStringLiteral("Cancelando cupom fiscal: Retornando estoque...")));
        RetornarEstoque(notaId, Flags(), momento);
        // The ledger counter-entries of the whole document already reverse the sale's cash.
        if (!(flagsIniciais & fc::EstornoContabil))
            EstornarTransacaoContabil(notaId, momento, ctx.config.codigoInstalacao);
        Debug(E(QStringLiteral("Cancelando cupom no banco de dados...")));
        // The titles are cancelled here only for a document without an order. With an order,
        // CancelarPedido below is called for it instead.
        if (pedido.isNull())
            CancelarTitulos(notaId);
        // Passes on whether a till is open; with commissions registered and no till this throws
        // and stops the step.
        EstornarComissoes(notaId, c.m_caixa != nullptr);
        const int caixa = NumeroCaixa();
        Debug(core::Format(QStringLiteral("Armazenando o ID no cupom a ser cancelado na tabela de estacoes. ID: %d"),
                           caixa));
        Debug(E(core::Format(QStringLiteral("Armazenando o ID no cupom a ser cancelado na tabela de estacoes. ID: %d"),
                             caixa)));
        // The note's id alone does not make the cancellation pending: RecuperarCancelamento also
        // wants ConfirmarCadaEtapa in estagio_canc, which Efetivar writes.
        Comando(QStringLiteral("update estacoes set nota_id_canc = :nota_id_canc where id = :id"),
                 {{QStringLiteral("nota_id_canc"), Variant(notaId)}, {QStringLiteral("id"), Variant(caixa)}});
        int idPedido = 0;
        if (data::ChaveInteira(pedido, idPedido))
            records::TBasePedidos::CancelarPedido(idPedido, true, Transacao());
        LocalizarDocumento();
        data::SysEventLogger()->RegistrarEvento(
            data::TipoEvento::AutorizacaoCaixa,
            core::Format(QStringLiteral("Cupom cancelado. COO = %s"), documentos.GetDocumento()),
            ctx.controlador.UsuarioResponsavel(), data::LocalConfig()->GetEstacaoID());
        Debug(E(QStringLiteral("Removendo cupom da lista de pendências de impressão")));
        if (data::Config().GetPermiteEmissaoRomaneio())
            tela.RemoverRomaneioPendente(notaId);
        // Documents tied to this one by cupom_id and still active by their status. Those already
        // marked C, M or X are left out, so a repeated step does not cancel them twice.
        const std::vector<int> complementares =
            Ids(QStringLiteral("select n.id from notas n where n.cupom_id = :cupom_id and fin_cupom = '2' "
                               "and n.astatus not in ('C','M','X')"),
                QStringLiteral("cupom_id"), Variant(notaId));
        for (int id : complementares)
            c.CancelarCupomComplementar(id);
        Debug(E(QStringLiteral("Removido com sucesso")));
    }

    // Posts counter-movements for each payment of the document and leaves the original ones in
    // place, unlike ExcluirMovimentos. It needs an open till, because the reversal belongs to the
    // current session and not to that of the sale.
    void EstornarCaixa()
    {
        Debug(E(QStringLiteral("Estornando movimentação do caixa...")));
        if (!c.m_caixa)
            throw core::EOperacaoInvalida(QStringLiteral("O caixa não está aberto ou não está registrado no sistema"));
        LocalizarDocumento();
        const QString texto = core::Format(QStringLiteral("CAN CF %s"), documentos.GetDocumento());
        // The delivery on the screen comes first and the table is asked only when there is none.
        // Both may be null, and the movements then carry no delivery.
        Variant entrega = ctx.dados.entregaId;
        if (entrega.isNull())
            entrega = Escalar(QStringLiteral("select id from entregas where nota_id = :nota_id"),
                              {{QStringLiteral("nota_id"), Variant(notaId)}});
        struct Linha
        {
            records::TCodigoPagamento pagamento;
            double valor;
            Variant credito;
        };
        // All payments are read and their codes checked before the first movement is posted, and
        // the query is closed by then.
        std::vector<Linha> linhas;
        {
            data::TConsulta q;
            // The change row (TCodigoPagamento::kTroco) is no payment of the document.
            q.SetSQL({QStringLiteral("select pgto_id, valor, credito_lanc_id from notas_pgtos where nota_id = :id "
                                     "and pgto_id <> '80' order by id")});
            q.ParamByName(QStringLiteral("id")).SetAsInteger(notaId);
            q.Open();
            while (!q.GetEof()) {
                const QString pagamento = q.GetFields()[0].AsString().trimmed();
                const auto codigo = records::TCodigoPagamento::DeTexto(pagamento);
                if (!codigo)
                    throw core::ERecNotFoundError(MensagemFormaNaoCadastrada(pagamento));
                linhas.push_back({*codigo, q.GetFields()[1].AsFloat(), q.GetFields()[2].Value()});
                q.Next();
            }
            q.Close();
        }
        payments::ICreditosPtr creditos;
        const int usuario = UsuarioAtual();
        for (const Linha& l : linhas) {
            // The sign picks the direction and the amount posted is positive: a payment of 25.00
            // becomes an exit of 25.00, one of -5.00 an entry of 5.00. Zero takes the entry side.
            const bool saida = l.valor > 0;
            const double valor = saida ? l.valor : -l.valor;
            QString descricao;
            if (!records::TFormasPgto::ObterDescricaoPorCodigo(l.pagamento.Texto(), descricao))
                throw core::ERecNotFoundError(MensagemFormaNaoCadastrada(l.pagamento.Texto()));
            TVinculosMovimento v;
            v.pedidoId = Pedido();
            v.notaId = Variant(notaId);
            v.entregaId = entrega;
            // A payment with customer credit also gives the credit back. The id of the reversing
            // entry goes into the cash movement so the two can be matched; without a valid
            // original entry the step stops.
            if (l.pagamento == records::TCodigoPagamento::kCreditoCliente) {
                int lancamento = 0;
                if (!data::ChaveInteira(l.credito, lancamento))
                    throw core::ERecNotFoundError(
                        QStringLiteral("O lançamento de crédito do pagamento com crédito do cliente não foi encontrado"));
                // Created at the first credit payment and reused for the others, so a sale without
                // credit does not need the service.
                if (!creditos)
                    creditos = payments::NovosCreditos();
                v.creditoLancId = Variant(creditos->EstornarLancamento(lancamento, usuario, false));
            }
            if (saida)
                c.m_caixa->LancarSaida(TOperacaoCaixa::kCancelamentoVenda, l.pagamento, v, usuario, momento, valor,
                                       texto);
            else
                c.m_caixa->LancarEntrada(TOperacaoCaixa::kCancelamentoVenda, l.pagamento, v, usuario, momento, valor,
                                         texto);
        }
        Debug(E(QStringLiteral("Movimentação do caixa estornada com sucesso")));
    }

    // Puts the order back to status 'P' so it can be sold again, renews its stock reservations and
    // cuts its tie to the cancelled document.
    void RetornarPedido()
    {
        Debug(E(QStringLiteral("Retornando pedido para o status 'P'")));
        int idPedido = 0;
        Variant pedido = ctx.dados.pedidoId;
        // The order held in the sale's data has priority; the note's row is the fallback, for
        // instance when that data holds no usable id. If neither gives a key the step throws.
        if (!data::ChaveInteira(pedido, idPedido))
            pedido = Pedido();
        if (!data::ChaveInteira(pedido, idPedido))
            throw core::ERecNotFoundError(
                core::Format(QStringLiteral("Erro: O pedido do documento não foi encontrado. Nota Id: %d"), notaId));
        records::TPedidos pedidos(Banco(), Transacao());
        if (!pedidos.Localizar(Variant(idPedido)))
            throw core::ERecNotFoundError(core::Format(QStringLiteral("Pedido/OS (Id: %d) não cadastrado(a)!"), idPedido));
        pedidos.AlterarStatus(QStringLiteral("P"));
        Debug(E(QStringLiteral("Renovando as reservas de estoque")));
        commerce::IProdutos* produtos = ctx.produtos.get();
        if (produtos) {
            // Old reservations are dropped before the new ones are made, otherwise the same order
            // could hold its goods twice. Without a products service the reservations are left as
            // they are.
            produtos->CancelarReservasDoPedido(idPedido);
            produtos->ReservarPedido(idPedido, false, false);
        }
        Debug(E(QStringLiteral("Desvinculando o cupom do pedido...")));
        // From here on the row no longer names the order, so code that needs it has to use the
        // value Pedido() read earlier.
        Comando(QStringLiteral("update notas set pedido_id = NULL where id = :id"), {{QStringLiteral("id"), Variant(notaId)}});
        Comando(QStringLiteral("delete from pedidos_pgtos where pedido_id = :pedido_id"),
                 {{QStringLiteral("pedido_id"), Variant(idPedido)}});
        Debug(E(QStringLiteral("Desvinculado com sucesso")));
    }

    // Takes the document's movements out of the till as if they had not been made. The order
    // matters: the totals and the credit entries are worked out from movcaixa, so its rows are
    // deleted last.
    void ExcluirMovimentos()
    {
        Debug(E(QStringLiteral("Excluindo a movimentação do caixa...")));
        const Variant sessao = c.m_caixa ? c.m_caixa->SessaoId() : Variant::null();
        const int caixa = NumeroCaixa();
        // Corrects the running total per till, session and payment. Rows with operation 'E' count
        // negative and the others positive: an 'E' of 50.00 and another row of 10.00 give -40.00,
        // so a total of 140.00 becomes 100.00. Groups without a row in caixa_fp are passed over,
        // since there is only an update branch.
        Comando(QStringLiteral("merge into caixa_fp d\n"
                                "using (select cxid caixa_id, sessao_id, pagamento, sum(case when operacao = 'E' then "
                                "-nvalorrecebido else nvalorrecebido end) valor\n"
                                "from movcaixa m\n"
                                "where nota_id = :nota_id\n"
                                "group by 1, 2, 3) s on (s.caixa_id = d.caixa_id and s.sessao_id = d.sessao_id and "
                                "s.pagamento = d.pagamento)\n"
                                "when matched then update set valor_em_cx = valor_em_cx + s.valor"),
                 {{QStringLiteral("nota_id"), Variant(notaId)}});
        // Shared by the query for credit entries and by the final delete, so that both look at the
        // same movements.
        const data::TParamValues filtro{{QStringLiteral("caixa_id"), Variant(caixa)},
                                        {QStringLiteral("sessao_id"), sessao},
                                        {QStringLiteral("nota_id"), Variant(notaId)}};
        std::vector<int> lancamentos;
        {
            data::TConsulta q;
            // Distinct, because several movements may point to one credit entry, which must be
            // reversed once. A '97' movement without a valid entry stops the step before anything
            // is deleted from movcaixa.
            q.SetSQL({QStringLiteral("select distinct credito_lanc_id from movcaixa where cxid = :caixa_id and "
                                     "sessao_id = :sessao_id and nota_id = :nota_id and pagamento = '97'")});
            for (const auto& [nome, valor] : filtro)
                q.ParamByName(nome).SetValue(valor);
            q.Open();
            while (!q.GetEof()) {
                int id = 0;
                if (!data::ChaveInteira(q.GetFields()[0].Value(), id))
                    throw core::ERecNotFoundError(
                        QStringLiteral("O lançamento de crédito do pagamento com crédito do cliente não foi encontrado"));
                lancamentos.push_back(id);
                q.Next();
            }
            q.Close();
        }
        if (!lancamentos.empty()) {
            payments::ICreditosPtr creditos = payments::NovosCreditos();
            for (int id : lancamentos)
                creditos->EstornarLancamento(id, UsuarioAtual(), false);
        }
        Comando(QStringLiteral("delete from movcaixa where cxid = :caixa_id and sessao_id = :sessao_id and nota_id = :nota_id"),
                 filtro);
        Debug(E(QStringLiteral("Movimentação do caixa excluída com sucesso")));
    }

    // Deletes a temporary document for good. The payments made with credit need care first,
    // because their credit entries must be reversed and removed before the general deletion wipes
    // the links to them.
    void ExcluirDocumento()
    {
        Debug(E(QStringLiteral("Excluíndo registro do cupom temporário do banco de dados...")));
        // An NFC-e number leaves with its document: written down for the settling to void.
        nfe::GuardarNumeroParaAcerto(Banco(), Transacao(), notaId);
        std::vector<std::pair<int, int>> comCredito;
        {
            data::TConsulta q;
            q.SetSQL({QStringLiteral("select id, credito_lanc_id from notas_pgtos where nota_id = :id and "
                                     "credito_lanc_id is not null")});
            q.ParamByName(QStringLiteral("id")).SetAsInteger(notaId);
            q.Open();
            while (!q.GetEof()) {
                comCredito.emplace_back(q.GetFields()[0].AsInteger(), q.GetFields()[1].AsInteger());
                q.Next();
            }
            q.Close();
        }
        if (!comCredito.empty()) {
            payments::ICreditosPtr creditos = payments::NovosCreditos();
            for (const auto& [pgto, lancamento] : comCredito) {
                // The payment row goes first so that it no longer refers to the credit entry when
                // ExcluirLancamento removes it.
                Comando(QStringLiteral("delete from notas_pgtos where id = :id"), {{QStringLiteral("id"), Variant(pgto)}});
                // The ledger deletes only reversed entries (the cash movements may have reversed it
                // already): the customer gets the credit back before the entry goes.
                if (Escalar(QStringLiteral("select count(*) from creditos_lanc where lanc_estornado_id = :id"),
                            {{QStringLiteral("id"), Variant(lancamento)}})
                        .toInt() == 0)
                    creditos->EstornarLancamento(lancamento, UsuarioAtual(), true);
                creditos->ExcluirLancamento(lancamento);
            }
        }
        ExcluirLinhasDocumento(notaId);
        // The open dataset may still hold the row just deleted, so it is closed.
        documentos.Close();
        Debug(E(QStringLiteral("Registro do cupom temporário excluído com sucesso do banco de dados...")));
    }

    // Has the document cancelled by the authority when its model calls for it, then marks the
    // point after which the work can only go forward. For models other than CFe and NFC-e nothing
    // is sent and only the flags change.
    void CancelarNaAutoridade()
    {
        LocalizarDocumento();
        const QString modelo = documentos.GetModelo().trimmed();
        const int caixa = NumeroCaixa();
        if (modelo == core::TModelosDocFiscal::CFe()) {
            Debug(E(core::Format(QStringLiteral("Solicitando o cancelamento do cupom: %s ao MFe. Caixa: %d"),
                                 c.m_chaveAcesso, caixa)));
            // Executar stops this model before the loop; the same test here keeps the step from
            // marking a CFe as cancelled without any request.
            throw core::EOperacaoInvalida(kMsgSemMFe);
        }
        if (modelo == core::TModelosDocFiscal::NFCe()) {
            Debug(E(core::Format(QStringLiteral("Solicitando o cancelamento do cupom: %s a sefaz. Caixa: %d"),
                                 documentos.GetChaveAcesso().toString(), caixa)));
            // The intent goes to disk first: a crash after the authority answered and before
            // the commit below is finished at the next start.
            Salvar(flagsIniciais | fc::AutoridadeSolicitada);
            c.CancelarNaSefaz(*this);
        }
        Debug(E(QStringLiteral("Documento cancelado com sucesso")));
        // ConfirmarCadaEtapa makes Executar commit right after this step and after each later one.
        // SEFAZ's answer cannot be rolled back, so the database must not fall back behind it.
        Flags() = (Flags() & ~(fc::DocumentoEmitido | fc::AutoridadeSolicitada)) | fc::ConfirmarCadaEtapa;
    }

    // Cancels the card transactions still pending. With TEF disabled or nothing pending there is
    // no command to send, but the step is marked done all the same.
    void NaoConfirmarTef()
    {
        Debug(E(QStringLiteral("Enviando comando de não confirmação p/ TEF...")));
        if (data::Config().GetTefHabilitado()) {
            const tef::ITefServicePtr servico = tef::TefService();
            if (servico->ExisteTransacaoPendente()) {
                Debug(core::Format(QStringLiteral("[E=%d] Cancelando as transações TEF"), ctx.dados.estagio));
                servico->CancelarTransacoes();
            }
        }
        Debug(E(QStringLiteral("Comando de não confirmação enviado com sucesso p/ TEF")));
        // A cancelled card transaction does not come back with a database rollback, so from here
        // on the progress is committed step by step.
        Flags() = (Flags() & ~fc::TransacoesTef) | fc::ConfirmarCadaEtapa;
    }

    void Comprovante()
    {
        Debug(E(QStringLiteral("Imprimindo comprovante de cancelamento...")));
        // A printing failure is only logged. Passo then clears the bit, so the cancellation goes
        // on and the receipt is not tried again at the next start.
        try {
            // The sale screen asks in the standard question box.
            ImprimirComprovanteCancelamento(notaId, Flags(), c.m_caixa, core::TFormaMensagem::Caixa);
            Debug(E(QStringLiteral("Comprovante de cancelamento impresso com sucesso")));
        } catch (const std::exception& erro) {
            core::Logger()->Error(core::ExceptionMessage(erro));
        }
    }
};

// Validates, runs the steps and tidies up. Validation errors go to the caller; errors of the steps
// are shown here. The result is false only when the steps failed, nothing is pending and the
// document belongs to the sale being closed on the screen; true thus also covers failed
// cancellations whose screen is reset.
bool TCancelamentoDocumento::EfetuarCancelamento(int notaId, int flags)
{
    core::TEntradaMetodo nivel(core::Format(
        QStringLiteral("TfrmVenda.EfetuarCancelamento(pNotaId=%d; pFlagsCancelamento=%d)"), notaId, flags));
    Debug(core::Format(QStringLiteral("[E=%d] Efetuando o cancelamento do cupom..."), flags));
    // The destructor gives the normal cursor back on each way out, including an exception from the
    // validation below.
    struct Cursor
    {
        ITelaCancelamento& tela;
        ~Cursor() { tela.CursorOcupado(false); }
    } cursor{m_tela};
    Execucao e{*this, m_ctx, m_tela, notaId, flags};
    // Taken before the validation overwrites it, so the open sale can get its stage back after a
    // rollback.
    const int estagioAntes = m_ctx.dados.estagio;
    // The sale on the screen is closing this very document (a closing's failure, F2 on a kept
    // closing).
    const bool daVenda = notaId > 0 && m_ctx.dados.notaId == notaId &&
                         m_ctx.controlador.Operacao() == TOperacao::opFechandoCupom;
    // A request SEFAZ may have carried out is finished whatever the checks would say now (the
    // session or the 24 hours may have passed meanwhile).
    if ((flags & fc::DocumentoCancelado) && !(flags & fc::AutoridadeSolicitada)) {
        const core::DateTime agora = m_relogio ? m_relogio() : core::DateTime::now();
        // Stands outside the try block on purpose: a refusal leaves before the operation or the
        // pending flags are touched, so there is nothing to roll back. Without an open till the
        // session passed is null.
        m_ctx.dados.estagio =
            ValidarCancelamento(e.documentos, notaId, flags, m_caixa ? m_caixa->SessaoId() : Variant::null(), agora);
    }
    bool pendente = false;
    bool feito = false;
    try {
        m_tela.CursorOcupado(true);
        m_tela.MostrarAvisoCancelamento(QStringLiteral("Cancelando cupom..."));
        e.momento = core::DateTime::now();
        m_ctx.controlador.SetOperacao(TOperacao::opCancelandoCupom);
        m_ctx.dados.flagsCancelamento = flags;
        e.Executar();
        feito = true;
    } catch (const std::exception& erro) {
        core::Logger()->LogException(erro);
        // Undoes the work since the last commit only. While ConfirmarCadaEtapa is clear that is
        // the whole cancellation; later it is the step that failed.
        Transacao()->RollbackRetaining();
        // Past the point of no return what is left stays recorded for the next start; so
        // does a request SEFAZ may have carried out without answering.
        pendente = (m_ctx.dados.flagsCancelamento & fc::ConfirmarCadaEtapa) != 0 || e.respostaIncerta;
        MensagemOperadorVenda(QStringLiteral("Ocorreu um erro tentanto efetuar o cancelamento:\r\n") +
                                    core::ExceptionMessage(erro),
                                kTitulo);
    }
    // Rolled back whole, the sale of its own document stays: its stage and flags are what its
    // rows still say, its file and screen as they were.
    const bool encerrada = feito || pendente || !daVenda;
    if (encerrada) {
        // The sale's own recovery file, not the one of the cancellation. Left behind, it could
        // bring back at the next start a sale that is over.
        m_ctx.gravacao.ApagarArquivoRecuperacao();
    } else {
        m_ctx.dados.estagio = estagioAntes;
        // The steps cleared bits that the rollback made pending again, so the flags go back to the
        // value received.
        m_ctx.dados.flagsCancelamento = flags;
    }
    // The file survives only while something is pending, as it is what the next start reads.
    if (!pendente && !m_arquivo.isEmpty() && QFile::exists(m_arquivo))
        ApagarArquivoDeCancelamento(m_arquivo);
    // ContinuarCancelamento reads this id; -1 tells it there is nothing to do.
    m_notaIdPendente = pendente ? notaId : -1;
    if (encerrada)
        m_tela.PrepararTela();
    m_ctx.controlador.SetOperacao(TOperacao::opNenhuma);
    return encerrada;
}

// Decides at startup whether a cancellation must be resumed and loads what it needs, without
// running any step. True means that ContinuarCancelamento should follow; false means nothing to
// resume now, with m_aviso holding any text for the operator. The station's row wins over the
// file, because it was committed together with the work it describes.
bool TCancelamentoDocumento::RecuperarCancelamento(bool caixaAberto, bool fechamentoPendente)
{
    Debug(QStringLiteral("Inicialização: [Recuperação de cancelamento]"));
    m_notaIdPendente = -1;
    m_aviso.clear();
    const int caixa = m_caixa ? m_caixa->NumeroCaixa() : data::LocalConfig()->GetEstacaoID();
    int notaBanco = -1;
    int flagsBanco = 0;
    {
        data::TConsulta q;
        q.SetSQL({QStringLiteral("select nota_id_canc, estagio_canc from estacoes where id = :id")});
        q.ParamByName(QStringLiteral("id")).SetAsInteger(caixa);
        q.Open();
        if (!q.GetEof() && data::ChaveInteira(q.GetFields()[0].Value(), notaBanco))
            data::ChaveInteira(q.GetFields()[1].Value(), flagsBanco);
        q.Close();
    }
    // Both parts are required: a note id whose flags lack ConfirmarCadaEtapa had no step
    // committed, so the database has nothing left over to finish.
    const bool pendenteBanco = notaBanco > 0 && (flagsBanco & fc::ConfirmarCadaEtapa);
    bool temArquivo = !m_arquivo.isEmpty() && QFile::exists(m_arquivo);
    if (!pendenteBanco && !temArquivo)
        return false;
    // Read once. A file that cannot be read goes aside for IT, whole; the station's row still
    // says what is left of a cancellation past its first commit.
    TDadosCancelamento lido;
    if (temArquivo) {
        try {
            lido = LerCancelamento(m_arquivo);
        } catch (const std::exception& erro) {
            core::Logger()->LogException(erro);
            QString separado;
            try {
                // Setting the file aside may fail too; that is logged and must not stop the
                // recovery from the station's row.
                separado = SepararArquivoRecuperacao(m_arquivo);
                core::Logger()->Warn(QStringLiteral("Arquivo de recuperação do cancelamento separado em ") + separado);
            } catch (const std::exception& falha) {
                core::Logger()->LogException(falha);
            }
            m_aviso = QStringLiteral("O arquivo de recuperação do cancelamento não pôde ser lido: %1\r\n"
                                     "Ele foi guardado em %2.")
                          .arg(core::ExceptionMessage(erro), separado);
            // From here on the unreadable file counts as absent, so the code below neither uses
            // its data nor deletes it.
            temArquivo = false;
            if (!pendenteBanco) {
                m_aviso += QStringLiteral("\r\nVerifique o último cupom cancelado.");
                return false;
            }
            // With the till closed the branch below says what becomes of the pending steps.
            if (caixaAberto && !fechamentoPendente)
                m_aviso += QStringLiteral("\r\nO cancelamento pendente será concluído com os dados gravados no banco.");
        }
    }
    // Adds to a notice that may already speak of the unreadable file instead of replacing it.
    auto avisar = [this](const QString& texto) {
        m_aviso = m_aviso.isEmpty() ? texto : m_aviso + QStringLiteral("\r\n") + texto;
    };
    // Gives up the pending steps: the station's row is cleared and committed first, and only then
    // is the file deleted. A crash in between leaves a file alone, which a later start judges by
    // its flags.
    auto descartar = [&] {
        Comando(QStringLiteral("update estacoes set nota_id_canc = NULL, estagio_canc = NULL where id = :id"),
                 {{QStringLiteral("id"), Variant(caixa)}});
        Transacao()->CommitRetaining();
        if (temArquivo)
            ApagarArquivoDeCancelamento(m_arquivo);
    };
    if (!caixaAberto || fechamentoPendente) {
        if (temArquivo)
            PodeRecuperarCancelamento(m_arquivo, caixaAberto, fechamentoPendente);
        // SEFAZ may have cancelled that document: the request waits for an open till.
        if (temArquivo && !pendenteBanco && (lido.flags & fc::AutoridadeSolicitada)) {
            avisar(QStringLiteral("O cancelamento de um cupom foi solicitado à SEFAZ e não foi concluído. Ele será "
                                  "retomado quando o caixa for aberto."));
            return false;
        }
        // Reached with the till closed or its closing pending. The steps cannot be resumed, so the
        // record is dropped and the operator is asked to check the document.
        descartar();
        avisar(QStringLiteral("O cancelamento de um cupom ficou incompleto e não pôde ser retomado porque o caixa "
                              "está fechado ou com fechamento pendente.\r\nVerifique o último cupom cancelado."));
        return false;
    }
    // Three cases: pending steps in the row are used as they are; otherwise a file with an
    // unanswered request supplies flags and note; otherwise the file is left over and is deleted.
    int flags = 0;
    int nota = -1;
    if (pendenteBanco) {
        flags = flagsBanco;
        nota = notaBanco;
    } else if (lido.flags & fc::AutoridadeSolicitada) {
        flags = lido.flags;
        nota = lido.notaId;
    } else {
        // The database has nothing pending: the file is behind a cancellation that ended.
        Debug(QStringLiteral("Recuperação abortada"));
        ApagarArquivoDeCancelamento(m_arquivo);
        return false;
    }
    Debug(core::Format(QStringLiteral("Inicialização: [Recuperação] Iniciando recuperação venda. Estagio = %d"), flags));
    ControladorVenda& controlador = m_ctx.controlador;
    controlador.SetOperacao(TOperacao::opCancelandoCupom);
    // The file may be about another note than the station's row. Its key and states are used only
    // when the ids match.
    if (temArquivo && lido.notaId == nota) {
        m_chaveAcesso = lido.chaveAcesso;
        controlador.SetState(TfrmVendaState::vsNone);
        // Both arguments are the state from before the cancellation. The state saved in the middle
        // of it is not restored, so the screen does not return to a half-done operation.
        controlador.RestaurarStates(lido.prevState, lido.prevState);
        controlador.SetWaitState(lido.waitState);
    } else {
        // Only the station's row is left: the key the next saves write comes from the document.
        const Variant chave = Escalar(QStringLiteral("select chave_acesso from notas where id = :id"),
                                      {{QStringLiteral("id"), Variant(nota)}});
        m_chaveAcesso = chave.isNull() ? QString() : chave.toString();
    }
    // Together with m_notaIdPendente on the next line this is the hand-over to
    // ContinuarCancelamento, which passes both to EfetuarCancelamento.
    m_ctx.dados.flagsCancelamento = flags;
    m_notaIdPendente = nota;
    Debug(QStringLiteral("Recuperação de cancelamento concluída com sucesso"));
    return true;
}

// Finishes what RecuperarCancelamento found. It may be called without a pending note and then
// returns at once. If the steps fail again past a commit, EfetuarCancelamento sets the pending id
// anew and the next start retries.
void TCancelamentoDocumento::ContinuarCancelamento()
{
    if (m_notaIdPendente <= 0)
        return;
    const int nota = m_notaIdPendente;
    // EAbort ends the attempt without a log entry or message. Other errors arriving here come from
    // outside the handler of EfetuarCancelamento, such as a refused validation, and are shown to
    // the operator.
    try {
        EfetuarCancelamento(nota, m_ctx.dados.flagsCancelamento);
    } catch (const platform::EAbort&) {
    } catch (const std::exception& erro) {
        core::Logger()->LogException(erro);
        MensagemOperadorVenda(core::ExceptionMessage(erro), kTitulo);
    }
    // RecuperarCancelamento set the operation to cancelling, and a validation that throws leaves
    // before EfetuarCancelamento resets it; this line covers that case.
    m_ctx.controlador.SetOperacao(TOperacao::opNenhuma);
}

// Asks SEFAZ to cancel the NFC-e and writes the result to the note's row, without committing. It
// serves both the main document and the complementary ones. A normal return means SEFAZ holds the
// cancellation; otherwise it throws, and respostaIncerta tells whether SEFAZ may have acted
// without answering.
void TCancelamentoDocumento::CancelarNaSefaz(Execucao& e)
{
    const QString chave = e.documentos.GetChaveAcesso().toString();
    if (e.statusInicial == core::TStatusDocFiscal::CanceladoNaSefaz()) {
        // Cancelled at SEFAZ already: only the row was behind.
        Comando(QStringLiteral("update notas set astatus = 'C' where id = :id"), {{QStringLiteral("id"), Variant(e.notaId)}});
        return;
    }
    const int caixa = e.NumeroCaixa();
    Debug(core::Format(QStringLiteral("Solicitando o cancelamento do cupom: %s junto a SEFAZ. Caixa: %d"), chave, caixa));
    m_tela.CursorOcupado(true);
    core::MensagensOperador().AbrirStatus(QStringLiteral("Aguarde... Contatando WebService da SEFAZ"));
    QString protocoloCanc, xmlPedido, xmlRetorno;
    bool jaCancelada = false;
    try {
        QString protocolo = e.documentos.GetNumProtocolo();
        // Tells whether the note was issued in contingency and still has to be sent; the answer
        // also decides how the batch number is drawn further down.
        const bool enviar = nfe::AguardaEnvioContingencia(chave, protocolo);
        if (enviar) {
            // SEFAZ cancels only what it holds: the note issued off-line goes first, unchanged.
            Debug(core::Format(QStringLiteral("Enviando a NFC-e %s emitida em contingência à SEFAZ antes do "
                                              "cancelamento"),
                               chave));
            try {
                // SEFAZ may authorise it without answering: the intent stays on disk.
                e.respostaIncerta = true;
                nfe::TEmissorNFCe::EnviarContingencia(e.documentos, e.notaId);
            } catch (const nfe::ENfeSemRespostaException& erro) {
                // Here respostaIncerta stays true, so EfetuarCancelamento keeps the recovery file.
                // With any other exception it is set back to false and the failure counts as
                // final.
                core::Logger()->Error(erro.message());
                throw core::EOperacaoInvalida(kMsgContingenciaSemResposta);
            } catch (...) {
                e.respostaIncerta = false;
                throw;
            }
            e.respostaIncerta = false;
            // Read again because the value taken above dates from before the send, and the
            // cancellation request needs the protocol of the authorisation.
            protocolo = Escalar(QStringLiteral("select num_protocolo from notas where id = :id"),
                                {{QStringLiteral("id"), Variant(e.notaId)}})
                            .toString();
        }
        // The send drew its batch number on this transaction, which holds the sequence's row
        // until it ends: a transaction of its own would wait on it.
        const int lote = nfe::TNfeProxy::ProximoNumeroLote(1, !enviar);
        data::TEmpresas empresas;
        empresas.Localizar(Variant(data::EmpresaAtual()));
        nfe::TnfeDocumentoPtr resposta;
        try {
            // Until SEFAZ answers, it may have cancelled the document: a failure without its
            // answer keeps the intent on disk for the next start.
            e.respostaIncerta = true;
            // Three ways out besides success: a refusal before sending and an answer from SEFAZ
            // both clear respostaIncerta, while an exception that neither handler catches leaves
            // it true. Of SEFAZ's refusals only those that say the note is cancelled already are
            // taken as success.
            e.controlador->CancelarNFe(chave, empresas.GetACGC(), kJustificativa, protocolo, lote, protocoloCanc,
                                       xmlPedido, xmlRetorno, false, resposta);
            e.respostaIncerta = false;
        } catch (const nfe::EOperacaoNFeIndisponivel&) {
            e.respostaIncerta = false; // refused before anything was sent
            throw;
        } catch (const nfe::ENfeException& erro) {
            e.respostaIncerta = false;
            if (!JaCanceladaNaAutoridade(erro.CStat()))
                throw;
            core::Logger()->Warn(QStringLiteral("O cupom já estava cancelado na SEFAZ: ") + erro.message());
            jaCancelada = true;
            xmlRetorno = erro.XmlRetorno();
            // The row keeps the protocol of the cancellation SEFAZ holds, never an empty one.
            protocoloCanc = ProtocoloCancelamentoNaSefaz(*e.controlador, chave);
        }
    } catch (...) {
        // Closes the status window on every failure path, then lets the same exception go on.
        core::MensagensOperador().FecharStatus();
        throw;
    }
    core::MensagensOperador().FecharStatus();
    (void)jaCancelada;
    // Selects the row by access key and not by id. Status 'C' together with the protocol records
    // the outcome; until the caller's transaction is committed, the recovery file alone tells of
    // the request.
    Comando(QStringLiteral("update notas set  canc_xml           = :canc_xml,  ped_canc_xml       = :ped_canc_xml,  "
                            "num_protocolo_canc = :num_protocolo_canc,  can_cancel         = 'F',  justificativa_canc "
                            "= :justificativa_canc,  datahora_canc      = :datahora_canc,  astatus = 'C' where "
                            "chave_acesso = :chave_acesso"),
             {{QStringLiteral("canc_xml"), Variant(xmlRetorno)},
              {QStringLiteral("ped_canc_xml"), Variant(xmlPedido)},
              {QStringLiteral("num_protocolo_canc"), Variant(protocoloCanc)},
              {QStringLiteral("justificativa_canc"), Variant(kJustificativaCurta)},
              {QStringLiteral("datahora_canc"), Variant(core::DateTime::now())},
              {QStringLiteral("chave_acesso"), Variant(chave)}});
}

// Cancels one complementary document inside the step of the main one: validation, stock, row,
// event log, then the authority. It commits nothing, so an exception goes up through
// DesfazerLancamentos and the rollback in EfetuarCancelamento takes back its database changes too.
void TCancelamentoDocumento::CancelarCupomComplementar(int id)
{
    nfe::TNotas documento(Banco(), Transacao());
    // The same clock as in EfetuarCancelamento: m_relogio when one is set, the system's time
    // otherwise. One reading serves both the validation and the stock return.
    const core::DateTime agora = m_relogio ? m_relogio() : core::DateTime::now();
    ValidarCupomComplementar(documento, id, agora);
    Debug(core::Format(
        QStringLiteral("Cancelando cupom fiscal complementar: Localizando registro no banco de dados... NotaId = %d"), id));
    RetornarEstoqueComplementar(documento, agora);
    documento.Cancelar();
    data::SysEventLogger()->RegistrarEvento(
        data::TipoEvento::AutorizacaoCaixa,
        core::Format(QStringLiteral("Cupom complementar cancelado. COO = %s"), documento.GetDocumento()),
        m_ctx.controlador.UsuarioResponsavel(), data::LocalConfig()->GetEstacaoID());
    const QString modelo = documento.GetModelo().trimmed();
    const int caixa = m_caixa ? m_caixa->NumeroCaixa() : data::LocalConfig()->GetEstacaoID();
    if (modelo == core::TModelosDocFiscal::CFe()) {
        Debug(core::Format(QStringLiteral("Solicitando o cancelamento do cupom: %s ao MFe. Caixa: %d"),
                           documento.GetChaveAcesso().toString(), caixa));
        // The stock and the row have been changed by now; it is the caller's rollback after this
        // exception that restores them.
        throw core::EOperacaoInvalida(kMsgSemMFe);
    }
    if (modelo == core::TModelosDocFiscal::NFCe()) {
        Debug(core::Format(QStringLiteral("Solicitando o cancelamento do cupom: %s a sefaz. Caixa: %d"),
                           documento.GetChaveAcesso().toString(), caixa));
        // A separate Execucao only to give CancelarNaSefaz its document, status and controller.
        // Its steps are not run, hence the flags 0, but Flags() would still refer to those of the
        // main cancellation.
        Execucao e{*this, m_ctx, m_tela, id, 0};
        e.LocalizarDocumento();
        e.statusInicial = documento.GetAStatus().trimmed();
        // The same condition as in Executar: the controller is created exactly when
        // CancelarNaSefaz is going to use it.
        if (e.statusInicial != core::TStatusDocFiscal::CanceladoNaSefaz())
            e.controlador = data::Config().CriarControladorNFCe();
        CancelarNaSefaz(e);
    }
    Debug(QStringLiteral("Documento cancelado com sucesso"));
}

} // namespace salecore
