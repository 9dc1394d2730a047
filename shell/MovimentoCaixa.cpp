/*
 * Books a cash supply or withdrawal at the till and prints its receipt. Lancar collects the
 * movement from the dialog, takes one timestamp and passes both first to RegistrarMovimentoCaixa
 * and then to the printing. The booking writes the till entry, the shop account and the ledger on
 * the default transaction, the last two only when they apply, and commits or rolls back all of it
 * together. Printing starts only after the commit and reports its exceptions instead of raising
 * them, so it can't undo the booking.
 */
#include "shell/MovimentoCaixa.h"

#include <QDateTime>
#include <memory>

#include "commerce/TransacaoContabil.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Instalacao.h"
#include "data/LocalConfig.h"
#include "data/Usuarios.h"
#include "printing/Comprovante.h"
#include "printing/ComprovantesCaixa.h"
#include "printing/ImpressorComprovante.h"
#include "records/Contas.h"
#include "records/ContasContabeis.h"
#include "salecore/Caixa.h"
#include "salecore/OperacaoCaixa.h"
#include "shell/DlgMovimentCx.h"
#include "shell/Dm1.h"
#include "shell/SistemaPDV.h"

namespace shell {

using core::Variant;

namespace {

// Fixing the offset makes the ISO text carry it: 14:30 local time at three hours behind UTC ends
// in "T14:30:00.000-03:00", where a plain local time would have no suffix. The offset is the one
// in force at that moment, so daylight saving is respected.
QString Iso(const core::DateTime& dataHora)
{
    const QDateTime local = dataHora.toQDateTime();
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

QString Nome(bool sangria)
{
    return sangria ? QStringLiteral("sangria") : QStringLiteral("suprimento");
}

} // namespace

// The cut falls on the end of the reason. With station 3 a withdrawal uses 20 + 1 + 3 = 24
// characters before it, leaving 26; a supply uses 27, leaving 23.
QString HistoricoMovimentoCaixa(bool sangria, int estacao, const QString& motivo)
{
    const QString prefixo = sangria ? QStringLiteral("Sangria - Caixa No: ") : QStringLiteral("Suprimento - Caixa No: ");
    return (prefixo + QString::number(estacao) + QStringLiteral(" - ") + motivo).left(50);
}

int RegistrarMovimentoCaixa(const TMovimentoCaixa& movimento, const core::DateTime& dataHora)
{
    data::TConnection& conexao = data::Connection();
    platform::TIBTransaction* transacao = conexao.GetDefaultTransaction();
    // Stays outside the try, so a failed start is not followed by a rollback. If the transaction
    // is already active, work pending on it shares the commit or rollback below.
    data::IniciarSeInativa(transacao);
    try {
        salecore::TCaixa& caixa = salecore::Caixa();
        const salecore::TVinculosMovimento semVinculos;
        // The direction comes from the choice of call and totaliser, not from a sign: valor is
        // passed unchanged in both cases.
        const int id = movimento.sangria
                           ? caixa.LancarSaidaTotalizada(salecore::TOperacaoCaixa::kSangria, movimento.codPagamento,
                                                         semVinculos, records::TCodigoPagamento::kTotalRetirado, dataHora, movimento.valor,
                                                         movimento.motivo)
                           : caixa.LancarEntradaTotalizada(salecore::TOperacaoCaixa::kSuprimento, movimento.codPagamento,
                                                           semVinculos, records::TCodigoPagamento::kTotalSuprido, dataHora, movimento.valor,
                                                           movimento.motivo);

        // The comparison is strict: 0.01 leaves the account alone and 0.02 moves it. The till
        // entry above is made in either case.
        if (!movimento.conta.isNull() && movimento.valor > 0.01) {
            records::TContas contas;
            // An account gone meanwhile must not leave the money booked on the till alone.
            if (!contas.Localizar(movimento.conta))
                throw core::EValidationError(kMsgContaMovimentoInvalida);
            const QString historico = HistoricoMovimentoCaixa(movimento.sangria, salecore::EstacaoAtual(), movimento.motivo);
            if (movimento.sangria)
                contas.Creditar(historico, salecore::UsuarioAtual(), movimento.valor, dataHora, Variant::null(),
                                Variant::null());
            else
                contas.Debitar(historico, salecore::UsuarioAtual(), movimento.valor, dataHora, Variant(records::TCodigoPagamento::kDinheiro.Texto()),
                               Variant::null());
        }

        // The order of the tests counts: ChaveInteira has to fill contaFinanceira before it is
        // compared with -1, the mark for no ledger account.
        int contaFinanceira = -1;
        if (data::Config().GetCodCliente() == data::ciContabil &&
            data::ChaveInteira(movimento.contaFinanceira, contaFinanceira) && contaFinanceira != -1) {
            const int contaCaixa = records::TContasContabeis::LocalizarIDPorCICC(kCICCCaixa);
            // Receives the same transaction as the till entry, so the posting belongs to the same
            // commit or rollback.
            commerce::TTransacaoContabil transacaoContabil(conexao.GetDatabase(), transacao, movimento.motivo,
                                                           Variant::null(), Variant::null(), dataHora,
                                                           QStringLiteral("M"));
            // Both cases post the same amount between the same two accounts, only in opposite
            // order; exchanging the arguments would reverse the direction of the money in the
            // ledger.
            if (movimento.sangria)
                transacaoContabil.AdicionarLancamento(contaFinanceira, contaCaixa, movimento.valor, QString(), false);
            else
                transacaoContabil.AdicionarLancamento(contaCaixa, contaFinanceira, movimento.valor, QString(), false);
            transacaoContabil.Gravar();
        }

        // Commits but keeps the transaction open, so the next movement normally finds it active.
        transacao->CommitRetaining();
        // Logged after the commit, so the line never announces a movement that was rolled back.
        core::Logger()->Info(core::Format(QStringLiteral("Lançamento de %s registrado. (No. Caixa: %d, Movimento: %d, "
                                                         "Valor: %.2n)"),
                                          Nome(movimento.sangria), caixa.GetNumeroCaixa(), id, movimento.valor));
        return id;
    } catch (...) {
        // Catches everything, so that no failure leaves part of the movement pending, and
        // rethrows; Lancar then never gets to the receipt.
        transacao->RollbackRetaining();
        throw;
    }
}

core::JsonValue DadosComprovanteMovimentoCaixa(const TMovimentoCaixa& movimento, int movimentoId,
                                               const core::DateTime& dataHora)
{
    core::JsonValue doc = core::JsonValue::Object();
    printing::EscreverEmpresaComprovante(doc, false);
    doc.Put(QStringLiteral("pgto.codigo"), movimento.codPagamento.Texto());
    data::TConnection& conexao = data::Connection();
    // Read through the lookup transaction, apart from the default one that booked the movement.
    const Variant descricao = data::ValorEscalar(conexao.GetDatabase(), conexao.GetLookupTransaction(),
                                                 QStringLiteral("select descricao from formas_pgto where codigo = :c"),
                                                 {{QStringLiteral("c"), Variant(movimento.codPagamento.Texto())}});
    // Without a description a withdrawal prints "DESCONHECIDO", while a supply leaves the key out
    // of the document, so readers can't count on it being there.
    if (!descricao.isNull())
        doc.Put(QStringLiteral("pgto.descricao"), descricao.toString().trimmed());
    else if (movimento.sangria)
        doc.Put(QStringLiteral("pgto.descricao"), QStringLiteral("DESCONHECIDO"));
    doc.Put(QStringLiteral("data_hora"), Iso(dataHora));
    doc.Put(QStringLiteral("valor"), movimento.valor);
    doc.Put(QStringLiteral("operador.cod"), salecore::UsuarioAtual());
    doc.Put(QStringLiteral("operador.nome"), salecore::NomeUsuarioAtual());
    salecore::TCaixa& caixa = salecore::Caixa();
    doc.Put(QStringLiteral("caixa.numero"), caixa.GetNumeroCaixa());
    const Variant sessao = caixa.GetSessaoId();
    // A till without a session id is written as 0, so the key is always present and numeric.
    doc.Put(QStringLiteral("caixa.sessao"), sessao.isNull() ? 0 : sessao.toInt());
    doc.Put(QStringLiteral("motivo"), movimento.motivo);
    doc.Put(QStringLiteral("cgo"), movimentoId);
    return doc;
}

void ImprimirComprovanteMovimentoCaixa(const TMovimentoCaixa& movimento, int movimentoId,
                                       const core::DateTime& dataHora)
{
    // After the commit: whatever goes wrong here is told, and the movement stands.
    try {
        // Held by shared_ptr to const: the receipt object shares the document and can't change it.
        auto dados = std::make_shared<const core::JsonValue>(
            DadosComprovanteMovimentoCaixa(movimento, movimentoId, dataHora));
        printing::IComprovantePtr comprovante;
        if (movimento.sangria)
            comprovante = std::make_shared<printing::TComprovanteSangria>(dados);
        else
            comprovante = std::make_shared<printing::TComprovanteSuprimento>(dados);
        // A false result is only logged as a warning; the box for the operator belongs to the
        // exceptions caught below.
        if (!printing::TImpressorComprovante::Imprimir(comprovante->GerarTexto()))
            core::Logger()->Warn(core::Format(QStringLiteral("O comprovante de %s não foi impresso. (No. Caixa: %d, "
                                                             "Movimento: %d)"),
                                              Nome(movimento.sangria), salecore::Caixa().GetNumeroCaixa(), movimentoId));
    } catch (const std::exception& e) {
        // The message says first that the movement was registered, so the operator isn't led to
        // enter it again.
        const QString mensagem =
            core::Format(movimento.sangria ? kMsgComprovanteSangriaFalhou : kMsgComprovanteSuprimentoFalhou,
                         core::ExceptionMessage(e));
        core::Logger()->Error(mensagem);
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Aviso, mensagem, kTituloAplicacao,
                                          core::TFormaMensagem::Operador);
    }
}

namespace {

bool Lancar(bool sangria)
{
    TMovimentoCaixa movimento;
    movimento.sangria = sangria;
    // Only a supply starts with cash as its payment form; a withdrawal starts with an empty code
    // for the dialog to work on.
    movimento.codPagamento = sangria ? records::TCodigoPagamento() : records::TCodigoPagamento::kDinheiro;
    movimento.motivo = sangria ? QStringLiteral("SANGRIA") : QStringLiteral("SUPRIMENTO");
    // The fields serve as starting values and receive what the operator chose. On a cancel nothing
    // has been written yet, so there is nothing to undo.
    if (!TfrmDlgMovimentCx::Executar(sangria ? mmcSangria : mmcSuprimento, movimento.codPagamento,
                                     movimento.contaFinanceira, movimento.conta, movimento.motivo, movimento.valor))
        return false;
    // Taken once, after the dialog closes, so the till, the account, the ledger and the receipt
    // all carry the same instant, however long the dialog stayed open.
    const core::DateTime dataHora = core::DateTime::now();
    // An exception here passes on to the caller and skips the printing, so no receipt exists for a
    // movement that was rolled back.
    const int id = RegistrarMovimentoCaixa(movimento, dataHora);
    ImprimirComprovanteMovimentoCaixa(movimento, id, dataHora);
    return true;
}

} // namespace

bool LancarSuprimento()
{
    return Lancar(false);
}

bool LancarSangria()
{
    return Lancar(true);
}

void TSistemaPDV::LancarSuprimento()
{
    // The shell:: prefix is needed: inside the class the bare name would find this method and call
    // itself without end. The result is dropped, so a cancel and a registered supply look the same
    // to the caller.
    shell::LancarSuprimento();
}

void TSistemaPDV::LancarSangria()
{
    // Qualified for the same reason as in LancarSuprimento.
    shell::LancarSangria();
}

} // namespace shell
