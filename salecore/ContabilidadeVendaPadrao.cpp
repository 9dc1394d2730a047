/*
 * Posts sales in the ledger and reverses them on cancellation, for installations whose code is
 * ciContabil. A closing sums the sale's items into service and goods revenue, posts both against
 * cash and hands back a transaction object to which the payments add their postings. That object's
 * m_rowId is the state that matters: zero means nothing is stored, and a positive value sends
 * further postings to the stored transaction. A resumed closing rebuilds the same object from the
 * database by document id. The reversal works from the stored document, order and cash payments,
 * without the sale in memory.
 */
#include "salecore/ContabilidadeVendaPadrao.h"

#include <cmath>

#include "commerce/DocFiscal.h"
#include "commerce/TransacaoContabil.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "core/Rounding.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Instalacao.h"
#include "nfe/Notas.h"
#include "records/ContasContabeis.h"
#include "records/ContasReceber.h"
#include "salecore/ContextoVenda.h"
#include "salecore/ControladorVenda.h"
#include "salecore/PagamentosDocumento.h"

namespace salecore {

using core::Variant;

namespace {

// Credits of this account in a normal transaction carry no status (as the ledger writes them).
const QString kCICCSemStatus = QStringLiteral("1.1.01.07");

// Rounds to four decimals, halves away from zero: 10.12346 becomes 10.1235 and -10.12346 becomes
// -10.1235.
double Quatro(double valor)
{
    return std::round(valor * 10000.0) / 10000.0;
}

int Conta(const QString& cicc)
{
    return records::TContasContabeis::LocalizarIDPorCICC(cicc);
}

} // namespace

// Cancelled items are left out of both sums. An item of 100.00 with 2.00 of apportioned surcharge,
// 5.00 of own discount and 1.00 of apportioned discount adds 96.00 to services when its trimmed
// legend is "S", otherwise to goods.
TReceitasVenda ReceitasVenda(const commerce::TzvVenda& venda)
{
    TReceitasVenda r;
    const commerce::TDFItems& itens = venda.Itens();
    for (int i = 0; i < itens.Count(); ++i) {
        const commerce::TDFItem& item = *itens.GetItem(i);
        if (item.GetCancelado())
            continue;
        const double valor = static_cast<double>(item.GetValorTotal() + item.GetAcrescimoRateado() -
                                                 item.GetValorDesconto() - item.GetDescontoRateado());
        if (item.GetLegenda().trimmed() == QLatin1String("S"))
            r.servicos += valor;
        else
            r.mercadorias += valor;
    }
    // Rounding comes after the sum, so the items' own fractions are not rounded one by one and
    // cannot add up to a drift.
    r.servicos = Quatro(r.servicos);
    r.mercadorias = Quatro(r.mercadorias);
    return r;
}

TTransacaoContabilVendaPadrao::TTransacaoContabilVendaPadrao(const QString& descricao, const Variant& notaId,
                                                             const Variant& pedidoId, const core::DateTime& data,
                                                             int rowId)
    : m_descricao(descricao), m_notaId(notaId), m_pedidoId(pedidoId), m_data(data), m_rowId(rowId)
{
}

// Both codes are turned into account ids here, and the single posting then follows the same path
// as a group, so m_rowId is handled in one place.
void TTransacaoContabilVendaPadrao::Lancar(const QString& contaDebito, const QString& contaCredito, double valor)
{
    LancarVarios({{Conta(contaDebito), Conta(contaCredito), valor}});
}

// The debit side is already an id and goes through unchanged; the credit side alone is looked up
// by its code.
void TTransacaoContabilVendaPadrao::LancarDaConta(int contaDebitoId, const QString& contaCredito, double valor)
{
    LancarVarios({{contaDebitoId, Conta(contaCredito), valor}});
}

// The state of m_rowId picks the path: not positive, the whole list is written as a new
// transaction of type "N"; positive, each posting becomes a row of the stored one. Calling it
// twice on one object therefore extends a single transaction instead of starting a second.
void TTransacaoContabilVendaPadrao::LancarVarios(const std::vector<std::tuple<int, int, double>>& lancamentos)
{
    data::TConnection& conexao = data::Connection();
    if (m_rowId <= 0) {
        commerce::TTransacaoContabil t(conexao.GetDatabase(), conexao.GetDefaultTransaction(), m_descricao, m_notaId,
                                       m_pedidoId, m_data, QStringLiteral("N"));
        for (const auto& [debito, credito, valor] : lancamentos)
            t.AdicionarLancamento(debito, credito, valor, QString(), false);
        t.Gravar();
        // Keeping the row id is what moves later calls to the insert path. While it is not
        // positive, the next call tries again to write a new transaction.
        m_rowId = t.GetRowId();
        return;
    }
    // The transaction is stored: its further postings join it with the status a normal
    // transaction gives them.
    const int semStatus = Conta(kCICCSemStatus);
    for (const auto& [debito, credito, valor] : lancamentos) {
        // A value that is zero at four decimals leaves no row: 0.00004 is skipped, 0.0001 is
        // inserted. Negative values are kept.
        if (std::round(valor * 10000.0) == 0.0)
            continue;
        // The status depends on the credited account: null when it is the one in kCICCSemStatus,
        // "N" for the others. The debited account plays no part.
        data::ExecutarComando(
            conexao.GetDatabase(), conexao.GetDefaultTransaction(),
            QStringLiteral("insert into contas_contabeis_lanc (transacao_id, conta_deb_id, conta_cred_id, valor, "
                           "lancado_por_baixa_titulo, status) values (:transacao_id, :deb, :cred, :valor, 'F', :status)"),
            {{QStringLiteral("transacao_id"), Variant(m_rowId)},
             {QStringLiteral("deb"), Variant(debito)},
             {QStringLiteral("cred"), Variant(credito)},
             {QStringLiteral("valor"), Variant(valor)},
             {QStringLiteral("status"), credito == semStatus ? Variant::null() : Variant(QStringLiteral("N"))}});
    }
}

std::shared_ptr<TTransacaoContabilVendaPadrao> GerarTransacaoContabilVenda(const commerce::TzvVenda& venda,
                                                                           const Variant& notaId,
                                                                           const Variant& pedidoId,
                                                                           const core::DateTime& data,
                                                                           const QString& descricao)
{
    // The object starts without a row id and is returned even when no revenue was posted, so the
    // first payment posting can still create the transaction.
    auto transacao = std::make_shared<TTransacaoContabilVendaPadrao>(descricao, notaId, pedidoId, data);
    const TReceitasVenda receitas = ReceitasVenda(venda);
    std::vector<std::tuple<int, int, double>> lancamentos;
    // Revenue within AmountTolerance of zero gives no posting. A sale of goods alone, for example,
    // yields one entry, cash against "4.1.02", and none for services.
    if (std::fabs(receitas.servicos) > core::AmountTolerance)
        lancamentos.emplace_back(Conta(kCICCCaixa), Conta(kCICCReceitaServicos), receitas.servicos);
    if (std::fabs(receitas.mercadorias) > core::AmountTolerance)
        lancamentos.emplace_back(Conta(kCICCCaixa), Conta(kCICCReceitaMercadorias), receitas.mercadorias);
    // Both revenues go in one call so that they are stored together as the new transaction.
    if (!lancamentos.empty())
        transacao->LancarVarios(lancamentos);
    return transacao;
}

ITransacaoContabilVendaPtr TContabilidadeVendaPadrao::GerarTransacaoContabil(TContextoVenda& contexto,
                                                                             nfe::TNotas& documentos,
                                                                             const QString& descricao)
{
    if (contexto.config.codigoInstalacao != data::ciContabil)
        return nullptr;
    const TDadosVenda& d = contexto.dados;
    // The document and the order are optional: an empty document set or a sale without a loaded
    // order is passed on as null, not as an id of zero.
    return GerarTransacaoContabilVenda(contexto.venda, documentos.IsEmpty() ? Variant::null() : Variant(documentos.GetID()),
                                       d.PedidoCarregado() ? d.pedidoId : Variant::null(), d.dataHoraVenda, descricao);
}

ITransacaoContabilVendaPtr TContabilidadeVendaPadrao::LocalizarTransacaoContabil(int notaId)
{
    data::TConsulta t;
    // Several transactions may carry the same document id; the order by row_id makes the choice
    // the lowest one. Its row id goes into the object, so postings added by the resumed closing
    // join it.
    t.SetSQL({QStringLiteral("select first 1 t.row_id, t.descricao, t.dt_ocorrencia, t.pedido_id"),
              QStringLiteral("from contas_contabeis_trans t"), QStringLiteral("where t.nota_id = :id"),
              QStringLiteral("order by t.row_id")});
    t.ParamByName(QStringLiteral("id")).SetAsInteger(notaId);
    t.Open();
    if (!t.GetEof()) {
        auto transacao = std::make_shared<TTransacaoContabilVendaPadrao>(
            t.FieldByName(QStringLiteral("descricao")).AsString(), Variant(notaId),
            t.FieldByName(QStringLiteral("pedido_id")).Value(),
            t.FieldByName(QStringLiteral("dt_ocorrencia")).Value().toDateTime(),
            t.FieldByName(QStringLiteral("row_id")).AsInteger());
        t.Close();
        return transacao;
    }
    t.Close();
    // Nothing is stored for the document yet, so the header data is rebuilt from notas and the
    // object keeps row id zero. Its first posting then writes the transaction. A blank sale date
    // is replaced by the current time.
    data::TConsulta n;
    n.SetSQL({QStringLiteral("select modelo, documento, pedido_id, dvenda from notas where id = :id")});
    n.ParamByName(QStringLiteral("id")).SetAsInteger(notaId);
    n.Open();
    if (n.GetEof())
        return nullptr;
    const Variant dvenda = n.FieldByName(QStringLiteral("dvenda")).Value();
    auto transacao = std::make_shared<TTransacaoContabilVendaPadrao>(
        TextoDocumentoVenda(n.FieldByName(QStringLiteral("modelo")).AsString(),
                            n.FieldByName(QStringLiteral("documento")).AsString()),
        Variant(notaId), n.FieldByName(QStringLiteral("pedido_id")).Value(),
        core::VarIsNullOrEmpty(dvenda) ? core::DateTime::now() : dvenda.toDateTime());
    n.Close();
    return transacao;
}

// Has to run before a sale of installation code 4 is closed, because ContabilidadeVenda() raises
// while no implementation is registered.
void RegistrarContabilidadeVendaPadrao()
{
    core::RegistrarServico<IContabilidadeVenda>(kContabilidadeVenda, std::make_shared<TContabilidadeVendaPadrao>());
}

void EstornarTransacaoContabil(int notaId, const core::DateTime& dataHora, int codigoInstalacao)
{
    if (codigoInstalacao != data::ciContabil)
        return;
    auto log = core::Logger();
    log->Debug(QStringLiteral("Iniciando o cancelamento do lancamento contabil"));
    Variant pedidoId = Variant::null();
    // Without an order the document's goods revenue is reversed: its sale was posted as goods
    // unless its items were services, which an order of type "S" tells.
    QString contaReceita = kCICCReceitaMercadorias;
    {
        data::TConsulta q;
        // The order is found through its nota_id. It settles two things: the revenue account to
        // debit and the order id given to the reversal, which stays null when there is no order.
        q.SetSQL({QStringLiteral("select p.tipo, p.id as ped_id "),
                  QStringLiteral("from pedidos p inner join notas n on (p.nota_id = n.id) "),
                  QStringLiteral("where n.id = :nota_id")});
        q.ParamByName(QStringLiteral("nota_id")).SetAsInteger(notaId);
        q.Open();
        if (!q.GetEof()) {
            if (q.FieldByName(QStringLiteral("tipo")).AsString().trimmed() == QLatin1String("S"))
                contaReceita = kCICCReceitaServicos;
            pedidoId = q.FieldByName(QStringLiteral("ped_id")).Value();
        }
        q.Close();
    }
    QString documento;
    std::vector<double> valores;
    {
        data::TConsulta q;
        // The left join keeps the document's row even without a cash payment, so its number is
        // still read; the value is then null and is not collected. Absolute values keep the
        // reversal's amounts positive, since the direction comes from the swapped accounts.
        q.SetSQL({QStringLiteral("select n.documento, g.valor from notas n"),
                  QStringLiteral("left join notas_pgtos g on g.nota_id = n.id and g.pgto_id = '00'"),
                  QStringLiteral("where n.id = :nota_id order by g.id")});
        q.ParamByName(QStringLiteral("nota_id")).SetAsInteger(notaId);
        for (q.Open(); !q.GetEof(); q.Next()) {
            documento = q.FieldByName(QStringLiteral("documento")).AsString();
            const Variant valor = q.FieldByName(QStringLiteral("valor")).Value();
            if (!core::VarIsNullOrEmpty(valor))
                valores.push_back(std::fabs(valor.toDouble()));
        }
        q.Close();
    }
    log->Debug(QStringLiteral("Efetuando o lancamento contabil do cancelamento"));
    data::TConnection& conexao = data::Connection();
    commerce::TTransacaoContabil t(conexao.GetDatabase(), conexao.GetDefaultTransaction(),
                                   core::Format(QStringLiteral("CAN CF %s "), documento), Variant(notaId), pedidoId,
                                   dataHora, QStringLiteral("C"));
    // A document without cash payments ends here, before a posting is added or Gravar is called.
    if (valores.empty())
        return;
    // The sale debited cash and credited revenue; here the sides are exchanged. Two cash payments
    // of 30.00 and 20.00 give two postings, not one of 50.00.
    const int debito = Conta(contaReceita);
    const int credito = Conta(kCICCCaixa);
    // All cash rows in one transaction: a stored transaction takes no second write.
    for (const double valor : valores)
        t.AdicionarLancamento(debito, credito, valor, QString(), false);
    t.Gravar();
}

// Unlike the ledger reversal, this does not depend on the installation code.
void CancelarTitulos(int notaId)
{
    records::TContasReceber::CancelarTitulosDaVenda(notaId);
}

} // namespace salecore
