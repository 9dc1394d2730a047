// The rows of a till session's page reports and the lines of its synthetic closing report.
// Every statement has a fixed text with its values bound and runs on the caller's session;
// nothing here writes or commits.
#include "salecore/RelatoriosCaixa.h"

#include <utility>

#include "core/CryptService.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/FormatSettings.h"
#include "core/Rounding.h"
#include "data/ComandoSql.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Empresas.h"
#include "platform/DataSet.h"
#include "records/CodigoPagamento.h"
#include "salecore/Caixa.h"
#include "salecore/CaixaDados.h"

namespace salecore {

using core::Variant;

namespace {

using TValores = std::vector<std::pair<QString, Variant>>;

// Runs one of the fixed statements on the caller's session. The names in valores have to match the
// colon parameters in the text, so a statement that gains a parameter needs its value added where
// the key is built.
data::IConsultaPtr Abrir(data::IConnectionSession& sessao, const QString& sql, const TValores& valores)
{
    return data::AbrirConsulta(sessao, sql, valores);
}

// A till session is identified by the till number together with the session id. The two names here
// are the parameters that the statements in this unit use, so one key serves them all; the
// analytic report adds the company to it.
TValores ChaveSessao(int numeroCaixa, int sessaoId)
{
    return {{QStringLiteral("caixa_id"), Variant(numeroCaixa)}, {QStringLiteral("sessao_id"), Variant(sessaoId)}};
}

// ---- reading the fields ------------------------------------------------------------------------

QString Texto(const platform::TField& f)
{
    return f.IsNull() ? QString() : f.AsString();
}

// CHAR columns come padded.
QString TextoAparado(const platform::TField& f)
{
    return f.IsNull() ? QString() : f.AsString().trimmed();
}

// Keeps a null apart from a zero. The report rows hold the optional as it is, so a movement
// without a linked receipt, delivery or customer does not look as if it were linked to number 0.
std::optional<qint64> Numero(const platform::TField& f)
{
    if (f.IsNull())
        return std::nullopt;
    return f.AsLargeInt();
}

// A null date stays empty here. Rows whose date field is not optional turn it into a default
// DateTime with value_or at the call.
std::optional<core::DateTime> DataHora(const platform::TField& f)
{
    if (f.IsNull())
        return std::nullopt;
    return f.AsDateTime();
}

// Null counts as zero, which the analytic report relies on: its sums have no else branch, so a
// group with no entries gives null in the entry column. Rounding to the cent takes off the binary
// residue a summed float may carry.
double Valor(const platform::TField& f)
{
    return f.IsNull() ? 0.0 : core::RoundCents(f.AsFloat());
}

// The columns of one row, read by position in the order the statement lists them.
class TLeitor
{
public:
    // Binds to the fields of the query's current row, so a new reader is made on each pass of a
    // loop, which sets the position back to the first column.
    explicit TLeitor(const data::IConsultaPtr& q) : m_campos(q->GetFields()) {}
    // Each call moves on by one column, so a column cannot be skipped or read twice. Keep two
    // calls out of one expression where C++ leaves the evaluation order open, as the columns could
    // then be swapped.
    const platform::TField& Proximo() { return m_campos[m_indice++]; }

private:
    // A reference into the query, not a copy: the query has to outlive the reader.
    platform::TFields& m_campos;
    int m_indice = 0;
};

// ---- analytic movement report ------------------------------------------------------------------

// Grouped as the movement list is; the last column only orders the groups, by time and then
// by their first movement, so the running balance follows the till.
const QString kAnalitico = QStringLiteral(
    "select m.hora, m.descricao, u.anomeusuario, n.documento,"
    " (trim(case p.tipo when 'P' then 'PV' when 'V' then 'DAV' when 'T' then 'DAT' when 'C' then 'C'"
    "  when 'S' then 'OSP' when 'O' then 'OCP' when 'R' then 'OSS' when 'X' then 'OCP' end)"
    "  || lpad(cast(p.numero as varchar(11)), 11, '0')),"
    " r.numero, pg.numero, e.numero, a.numero, rs.numero, d.numero,"
    " sum(case when m.operacao = 'E' then m.nvalorrecebido end),"
    " sum(case when m.operacao = 'S' then m.nvalorrecebido end),"
    " min(m.id)"
    " from movcaixa m"
    // The till number on both sides lets the session's index on MOVCAIXA find the rows.
    " inner join caixa c on c.pk_id = m.sessao_id and c.id = m.cxid"
    " left join notas n on n.id = m.nota_id"
    " left join pedidos p on p.id = n.pedido_id"
    " left join caixa_sessao_rec r on r.id = m.recebimento_id"
    " left join caixa_sessao_pag pg on pg.id = m.pagamento_id"
    " left join entregas e on e.id = m.entrega_id"
    " left join adiantamentos a on a.id = m.adiantamento_id"
    " left join ressarcimentos rs on rs.id = m.ressarcimento_id"
    " left join despesas d on d.id = m.despesa_id"
    " left join usuarios u on u.acodusuario = m.icodusuario"
    " where c.id = :caixa_id and c.pk_id = :sessao_id and m.acodempresa = :acodempresa and m.cod_op <> '13'"
    " group by 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11"
    " order by 1, 14");

// ---- detailed closing report -------------------------------------------------------------------

const QString kSessao = QStringLiteral(
    "select c.data, c.cod_operador, u.anomeusuario"
    " from caixa c left join usuarios u on u.acodusuario = c.cod_operador"
    " where c.id = :caixa_id and c.pk_id = :sessao_id");

// The column a movement's amount lands in: exactly one. A form flagged as a card is a card
// whatever its code, since shops give card forms the codes of other kinds; PIX is the form's
// PIX flag (bit 1 is on every form, so it tells nothing).
#define PDV_COLUNA_FORMA                                                                 \
    " (case when m.pagamento in ('00', '92') then 1"                                     \
    " when bin_and(coalesce(fp.flags, 0), 48) <> 0 then 6"                               \
    " when m.pagamento in ('01', '08') then 3"                                           \
    " when m.pagamento = '04' then 4"                                                    \
    " when m.pagamento = '03' then 5"                                                    \
    " when m.pagamento in ('97', '98') then 7"                                           \
    " when bin_and(coalesce(fp.flags, 0), 64) <> 0 then 2"                               \
    " else 8 end) forma"
// Entries add, exits subtract.
#define PDV_VALOR_ENTRADA " (case when m.operacao = 'E' then m.nvalorrecebido else -m.nvalorrecebido end) valor"
// Money paid out for a payable: exits add.
#define PDV_VALOR_SAIDA " (case when m.operacao = 'S' then m.nvalorrecebido else -m.nvalorrecebido end) valor"
// The per-form sums, in the order of TValoresPorForma, then the total and the cancelled amount.
#define PDV_SOMAS_FORMAS                                                                             \
    " sum(case when d.forma = 1 then d.valor else 0 end), sum(case when d.forma = 2 then d.valor else 0 end)," \
    " sum(case when d.forma = 3 then d.valor else 0 end), sum(case when d.forma = 4 then d.valor else 0 end)," \
    " sum(case when d.forma = 5 then d.valor else 0 end), sum(case when d.forma = 6 then d.valor else 0 end)," \
    " sum(case when d.forma = 7 then d.valor else 0 end), sum(case when d.forma = 8 then d.valor else 0 end)," \
    " sum(d.valor), sum(d.canc)"
// Ends inside the where clause, so a statement that uses it goes on with "and". The inner join
// leaves out movements whose payment code is not in formas_pgto, and it supplies the fp alias the
// select lists need.
#define PDV_MOVIMENTOS_DA_SESSAO                                            \
    " from movcaixa m inner join formas_pgto fp on fp.codigo = m.pagamento" \
    " where m.cxid = :caixa_id and m.sessao_id = :sessao_id"

// The inner select gives one row per movement with its form column and signed amount; the outer
// one folds them into one row per document. A sale paid with 30.00 in cash and 20.00 by card has
// two movements and comes out as dinheiro 30.00, cartao 20.00, total 50.00. For the cancelled sum,
// operation 60 adds the movement's amount, 61 the note's whole value and the others 0. The eleven
// leading columns are read by position in LerVendas, and "group by" counts them too, so a new
// column changes all three places.
const QString kVendas = QStringLiteral(
    "select d.documento, d.valor_contabil, d.dh_emissao, d.status_cf, d.cod_cliente, d.nome_cliente,"
    " d.num_entrega, d.nome_vendedor, d.tipo_ped, d.num_ped, d.status_entrega," PDV_SOMAS_FORMAS
    " from (select coalesce(n.documento, m.descricao) documento, n.valor_contabil, n.dvenda dh_emissao,"
    " n.astatus status_cf, n.acodcliente cod_cliente, n.anomecliente nome_cliente, e.numero num_entrega,"
    " v.anome nome_vendedor, p.tipo tipo_ped, p.numero num_ped, e.status status_entrega," PDV_COLUNA_FORMA ","
    PDV_VALOR_ENTRADA ","
    " (case m.cod_op when '60' then m.nvalorrecebido when '61' then n.valor_contabil else 0 end) canc"
    " from movcaixa m inner join formas_pgto fp on fp.codigo = m.pagamento"
    " left join notas n on n.id = m.nota_id"
    " left join vendedores v on v.acodvendedor = n.acodvendedor"
    " left join pedidos p on p.id = n.pedido_id"
    " left join entregas e on e.id = m.entrega_id"
    " where m.cxid = :caixa_id and m.sessao_id = :sessao_id and m.pagamento <> '93' and m.nota_id is not null) d"
    " group by 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11"
    " order by 1, 3");

// Takes movements tied to an order but to no note; those with a note belong to kVendas, so no
// movement is counted in both. An order of type V numbered 123 shows as DAV0000000123. A type
// outside the case makes the whole concatenation null, and coalesce then falls back to the
// movement's description.
const QString kPedidos = QStringLiteral(
    "select d.documento, d.valorpedido, d.dh_emissao, d.status_ped, d.cod_cliente, d.nome_cliente,"
    " d.num_entrega, d.nome_vendedor, d.status_entrega," PDV_SOMAS_FORMAS
    " from (select coalesce(trim(case p.tipo when 'V' then 'DAV' when 'S' then 'PED-OS' when 'P' then 'PV'"
    " when 'R' then 'SERV-OS' end) || right('0000000000' || p.numero, 10), m.descricao) documento,"
    " p.valorpedido, p.dataemissao dh_emissao, p.status status_ped, p.cliente_id cod_cliente,"
    " p.nomecliente nome_cliente, e.numero num_entrega, v.anome nome_vendedor, e.status status_entrega,"
    PDV_COLUNA_FORMA "," PDV_VALOR_ENTRADA ","
    " (case m.cod_op when '60' then m.nvalorrecebido when '61' then p.valorpedido else 0 end) canc"
    " from movcaixa m inner join formas_pgto fp on fp.codigo = m.pagamento"
    " inner join pedidos p on p.id = m.pedido_id"
    " left join vendedores v on v.acodvendedor = p.vendedor_id"
    " left join entregas e on e.id = m.entrega_id"
    // The note's test is an expression, so that it reads no index entry of the movements
    // without a note of every session.
    " where m.cxid = :caixa_id and m.sessao_id = :sessao_id and m.pagamento <> '93'"
    " and m.pedido_id is not null and (m.nota_id + 0) is null) d"
    " group by 1, 2, 3, 4, 5, 6, 7, 8, 9"
    " order by 1, 3");

// A customer's row deleted since still leaves its receipts and refunds on the report.
const QString kRecebimentos = QStringLiteral(
    "select d.num_recebimento, d.dh_pgto, d.vr_pago, d.cod_cliente, d.nome_cliente," PDV_SOMAS_FORMAS
    " from (select r.numero num_recebimento, r.dh_pgto, r.vr_pago, r.cliente_id cod_cliente,"
    " c.anome nome_cliente," PDV_COLUNA_FORMA "," PDV_VALOR_ENTRADA ", 0 canc"
    " from movcaixa m inner join formas_pgto fp on fp.codigo = m.pagamento"
    " inner join caixa_sessao_rec r on r.id = m.recebimento_id"
    " left join cliente c on c.acodcliente = r.cliente_id"
    " where m.cxid = :caixa_id and m.sessao_id = :sessao_id and m.pagamento <> '93') d"
    " group by 1, 2, 3, 4, 5"
    " order by 1, 2");

// Amounts use the exit sign: a movement out of 100.00 counts as +100.00 and one coming back in as
// -100.00. The left joins keep a payment on the report when its payable or supplier row is not
// found. The cancelled column is a constant 0, there so that LerFormas finds its ten columns.
const QString kPagamentos = QStringLiteral(
    "select d.num_pagamento, d.dh_pgto, d.vr_pago, d.cod_forn, d.nome_forn, d.documento," PDV_SOMAS_FORMAS
    " from (select p.numero num_pagamento, p.dh_pgto, p.vr_pago, cp.fornecedor_id cod_forn,"
    " f.arazaosocial nome_forn, cp.documento," PDV_COLUNA_FORMA "," PDV_VALOR_SAIDA ", 0 canc"
    " from movcaixa m inner join formas_pgto fp on fp.codigo = m.pagamento"
    " inner join caixa_sessao_pag p on p.id = m.pagamento_id"
    " left join contaspagar cp on cp.id = p.contas_pagar_id"
    " left join fornecedor f on f.acodfornecedor = cp.fornecedor_id"
    " where m.cxid = :caixa_id and m.sessao_id = :sessao_id and m.pagamento <> '93') d"
    " group by 1, 2, 3, 4, 5, 6"
    " order by 1, 2");

// Has no payment form column and no join to formas_pgto, so it must be read with the Simples
// layout. The movement id settles the order of movements with the same time.
const QString kSuprimentos = QStringLiteral(
    "select m.hora, m.descricao, m.nvalorrecebido from movcaixa m"
    " where m.cxid = :caixa_id and m.sessao_id = :sessao_id and m.cod_op in ('01', '49')"
    " order by m.hora, m.id");

// Withdrawals and expenses.
const QString kSangrias = QStringLiteral(
    "select m.hora, m.descricao, fp.descricao, m.nvalorrecebido" PDV_MOVIMENTOS_DA_SESSAO
    " and m.cod_op = '50' order by m.hora, m.id");
// Same column layout as the withdrawals, told apart by the operation code alone; both are read as
// ComForma.
const QString kDespesas = QStringLiteral(
    "select m.hora, m.descricao, fp.descricao, m.nvalorrecebido" PDV_MOVIMENTOS_DA_SESSAO
    " and m.cod_op = '82' order by m.hora, m.id");

// The customer comes through the advance, and both joins are left joins, so the movement stays
// listed with an empty customer when either row is absent. The two customer columns follow the
// amount, as the ComCliente layout expects.
const QString kAdiantamentos = QStringLiteral(
    "select m.hora, m.descricao, fp.descricao, m.nvalorrecebido, a.cliente_id, c.anome"
    " from movcaixa m inner join formas_pgto fp on fp.codigo = m.pagamento"
    " left join adiantamentos a on a.id = m.adiantamento_id"
    " left join cliente c on c.acodcliente = a.cliente_id"
    " where m.cxid = :caixa_id and m.sessao_id = :sessao_id and m.cod_op = '20'"
    " order by m.hora, m.id");

// Adds the refund's own number and remarks after the customer, the eight columns of the
// Ressarcimento layout.
const QString kRessarcimentos = QStringLiteral(
    "select m.hora, m.descricao, fp.descricao, m.nvalorrecebido, r.cliente_id, c.anome, r.numero, r.observacoes"
    " from movcaixa m inner join formas_pgto fp on fp.codigo = m.pagamento"
    " left join ressarcimentos r on r.id = m.ressarcimento_id"
    " left join cliente c on c.acodcliente = r.cliente_id"
    " where m.cxid = :caixa_id and m.sessao_id = :sessao_id and m.cod_op = '70'"
    " order by m.hora, m.id");

// The card payments of the session's sales, receipts and advances, each record once
// however many movements link it. The note's number is text; receipts and advances give
// their integer number (the third and fourth columns: one of them is null on every row).
#define PDV_VINCULADOS(COLUNA, FILTRO)                                                   \
    " from (select distinct m." COLUNA " id from movcaixa m"                             \
    " where m.cxid = :caixa_id and m.sessao_id = :sessao_id and m." COLUNA " is not null" \
    FILTRO ") s"
// Three selects of nine columns each, joined with "union all", so two card payments with equal
// data both stay. The distinct inside PDV_VINCULADOS is what stops repeats: a sale with three
// movements yields its note once, and then one row per card payment of that note. The casts of
// null give the document and number columns the same type in all branches. Flag 16 picks the card
// forms and flag 32 is passed on for LerOperacoesPos to name the type. Sales also need note status
// E.
const QString kOperacoesPos = QStringLiteral(
    "select pos.serial, 'V', n.documento, cast(null as integer), bin_and(fp.flags, 32),"
    " np.nsu, np.num_aut, np.valor, np.qtd_parc"
    PDV_VINCULADOS("nota_id", " and m.cod_op in ('10', '11', '12')")
    " inner join notas n on n.id = s.id"
    " inner join notas_pgtos np on np.nota_id = n.id"
    " inner join formas_pgto fp on fp.codigo = np.pgto_id"
    " left join pos on pos.id = np.pos_id"
    " where n.astatus = 'E' and bin_and(fp.flags, 16) <> 0"
    " union all"
    " select pos.serial, 'R', cast(null as varchar(20)), r.numero, bin_and(fp.flags, 32),"
    " rp.nsu, rp.num_aut, rp.valor, rp.qtd_parc"
    PDV_VINCULADOS("recebimento_id", "")
    " inner join caixa_sessao_rec r on r.id = s.id"
    " inner join caixa_sessao_rec_pgtos rp on rp.recebimento_id = r.id"
    " inner join formas_pgto fp on fp.codigo = rp.cod_fp"
    " left join pos on pos.id = rp.pos_id"
    " where bin_and(fp.flags, 16) <> 0"
    " union all"
    " select pos.serial, 'A', cast(null as varchar(20)), a.numero, bin_and(fp.flags, 32),"
    " ap.nsu, ap.num_aut, ap.valor, ap.qtd_parc"
    PDV_VINCULADOS("adiantamento_id", "")
    " inner join adiantamentos a on a.id = s.id"
    " inner join adiantamentos_pgtos ap on ap.adiantamento_id = a.id"
    " inner join formas_pgto fp on fp.codigo = ap.pgto_id"
    " left join pos on pos.id = ap.pos_id"
    " where bin_and(fp.flags, 16) <> 0"
    " order by 1, 2, 3, 4, 5");

// Reads the amounts kept per form in caixa_fp instead of adding up movements. Forms with flag 2
// are left out except codes 81, 82 and 97; a form with null flags counts as having none and stays
// in.
const QString kResumoFormas = QStringLiteral(
    "select fp.codigo, fp.descricao, sum(f.valor_em_cx)"
    " from caixa_fp f inner join formas_pgto fp on fp.codigo = f.pagamento"
    " where f.caixa_id = :caixa_id and f.sessao_id = :sessao_id"
    " and (bin_and(coalesce(fp.flags, 0), 2) = 0 or fp.codigo in ('81', '82', '97'))"
    " group by fp.codigo, fp.descricao"
    " order by 1");

#undef PDV_VINCULADOS
#undef PDV_MOVIMENTOS_DA_SESSAO
#undef PDV_SOMAS_FORMAS
#undef PDV_VALOR_SAIDA
#undef PDV_VALOR_ENTRADA
#undef PDV_COLUNA_FORMA

// Consumes the ten columns that PDV_SOMAS_FORMAS writes, so it is called last, once the row's own
// columns have been read.
TValoresPorForma LerFormas(TLeitor& l)
{
    TValoresPorForma v;
    // The order of this list is what ties a column to its field: forma 1 is dinheiro, 2 pix, and
    // so on to 8 outros, then the total and the cancelled amount. Moving an entry here without
    // moving it in the macro would print amounts under the wrong form with no error.
    for (double* campo : {&v.dinheiro, &v.pix, &v.cheque, &v.boleto, &v.duplicata, &v.cartao, &v.valeCredito,
                          &v.outros, &v.total, &v.cancelado})
        *campo = Valor(l.Proximo());
    return v;
}

// The four texts are padded to ten characters, so the trailing blanks matter for alignment. Any
// other status, including the empty text of a document without a delivery, gives an empty string
// and not ten blanks.
QString TextoStatusEntrega(const QString& status)
{
    if (status == QLatin1String("E"))
        return QStringLiteral("Em andam. ");
    if (status == QLatin1String("F"))
        return QStringLiteral("Finalizada");
    if (status == QLatin1String("C"))
        return QStringLiteral("Cancelada ");
    if (status == QLatin1String("D"))
        return QStringLiteral("Devolvida ");
    return QString();
}

// Gives the prefix of the order number on a sale's line. Codes other than these three give no
// prefix, so the number prints alone. The prefixes are not those of kPedidos, where type S reads
// PED-OS.
QString TipoPedidoVenda(const QString& tipo)
{
    if (tipo == QLatin1String("V"))
        return QStringLiteral("DAV");
    if (tipo == QLatin1String("S"))
        return QStringLiteral("OS");
    if (tipo == QLatin1String("P"))
        return QStringLiteral("PV");
    return QString();
}

// The customer, the delivery's number and the seller, in the statement's order after the
// document's status.
void LerDetalhe(TLeitor& l, TDetalheDocumento& d)
{
    // Moves the reader on by four columns. The caller must have read the document's status just
    // before; it also fills the emission date and the delivery status itself, as those columns lie
    // outside this run.
    d.codCliente = Numero(l.Proximo());
    d.nomeCliente = Texto(l.Proximo());
    d.numEntrega = Numero(l.Proximo());
    d.nomeVendedor = Texto(l.Proximo());
}

// Turns each row of kVendas into a line, reading strictly in select order. A session without sales
// gives an empty vector, since the end is tested before the first read.
std::vector<TLinhaVendaFechamento> LerVendas(data::IConnectionSession& sessao, const TValores& chave)
{
    std::vector<TLinhaVendaFechamento> linhas;
    for (data::IConsultaPtr q = Abrir(sessao, kVendas, chave); !q->GetEof(); q->Next()) {
        TLeitor l(q);
        TLinhaVendaFechamento v;
        v.documento = Texto(l.Proximo());
        v.valorContabil = Valor(l.Proximo());
        v.detalhe.dhEmissao = DataHora(l.Proximo());
        // The status is trimmed before the comparison because a padded CHAR value would not equal
        // the single letter.
        v.cancelada = TextoAparado(l.Proximo()) == QLatin1String("C");
        LerDetalhe(l, v.detalhe);
        // A sale without an order prints ten zeros.
        const QString tipo = TipoPedidoVenda(TextoAparado(l.Proximo()));
        // Type and number are taken in separate statements, so the type column is sure to be read
        // first. With type P and number 123 the line below gives PV0000000123: the zeros are put
        // in front and the last ten characters kept.
        const platform::TField& numero = l.Proximo();
        v.pedido = tipo + (QStringLiteral("0000000000") + Texto(numero)).right(10);
        // In this statement the order's type and number stand between the seller and the delivery
        // status, which is why the status is read here and not in LerDetalhe.
        v.detalhe.statusEntrega = TextoStatusEntrega(TextoAparado(l.Proximo()));
        v.formas = LerFormas(l);
        linhas.push_back(std::move(v));
    }
    return linhas;
}

// Follows LerVendas, but kPedidos has no type and number columns: the order is itself the
// document, and its prefix and zeros are already built in the SQL.
std::vector<TLinhaPedidoFechamento> LerPedidos(data::IConnectionSession& sessao, const TValores& chave)
{
    std::vector<TLinhaPedidoFechamento> linhas;
    for (data::IConsultaPtr q = Abrir(sessao, kPedidos, chave); !q->GetEof(); q->Next()) {
        TLeitor l(q);
        TLinhaPedidoFechamento p;
        p.documento = Texto(l.Proximo());
        p.valorPedido = Valor(l.Proximo());
        p.detalhe.dhEmissao = DataHora(l.Proximo());
        p.cancelado = TextoAparado(l.Proximo()) == QLatin1String("C");
        LerDetalhe(l, p.detalhe);
        // Comes directly after the seller here, unlike in the sales statement.
        p.detalhe.statusEntrega = TextoStatusEntrega(TextoAparado(l.Proximo()));
        p.formas = LerFormas(l);
        linhas.push_back(std::move(p));
    }
    return linhas;
}

// The receipt's own paid amount and the per-form sums come from different tables: valor is the one
// stored in the receipt, formas is added up from the session's movements.
std::vector<TLinhaRecebimentoFechamento> LerRecebimentos(data::IConnectionSession& sessao, const TValores& chave)
{
    std::vector<TLinhaRecebimentoFechamento> linhas;
    for (data::IConsultaPtr q = Abrir(sessao, kRecebimentos, chave); !q->GetEof(); q->Next()) {
        TLeitor l(q);
        TLinhaRecebimentoFechamento r;
        r.numRecebimento = Numero(l.Proximo());
        r.dhPgto = DataHora(l.Proximo());
        r.valor = Valor(l.Proximo());
        // The code is taken from the receipt and the name from the customer table, so a deleted
        // customer leaves the code with an empty name.
        r.codCliente = Numero(l.Proximo());
        r.nomeCliente = Texto(l.Proximo());
        r.formas = LerFormas(l);
        linhas.push_back(std::move(r));
    }
    return linhas;
}

// Supplier and document come through the payable. A payment whose payable is not found has no
// supplier code and empty texts, but keeps its number, date and amounts.
std::vector<TLinhaPagamentoFechamento> LerPagamentos(data::IConnectionSession& sessao, const TValores& chave)
{
    std::vector<TLinhaPagamentoFechamento> linhas;
    for (data::IConsultaPtr q = Abrir(sessao, kPagamentos, chave); !q->GetEof(); q->Next()) {
        TLeitor l(q);
        TLinhaPagamentoFechamento p;
        p.numPagamento = Numero(l.Proximo());
        p.dhPgto = DataHora(l.Proximo());
        p.valor = Valor(l.Proximo());
        p.codFornecedor = Numero(l.Proximo());
        p.nomeFornecedor = Texto(l.Proximo());
        p.documento = Texto(l.Proximo());
        p.formas = LerFormas(l);
        linhas.push_back(std::move(p));
    }
    return linhas;
}

// Names the column layout of a movement statement, each one extending the one before: Simples has
// 3 columns, ComForma 4, ComCliente 6 and Ressarcimento 8.
enum class TColunasMovimento { Simples, ComForma, ComCliente, Ressarcimento };

// One reader for the five movement lists. The statement and the layout must be passed as a
// matching pair: columns are read by position, so a wrong layout would, for example, read the
// form's description as the amount.
std::vector<TLinhaMovimentoFechamento> LerMovimentos(data::IConnectionSession& sessao, const QString& sql,
                                                     const TValores& chave, TColunasMovimento colunas)
{
    std::vector<TLinhaMovimentoFechamento> linhas;
    for (data::IConsultaPtr q = Abrir(sessao, sql, chave); !q->GetEof(); q->Next()) {
        TLeitor l(q);
        TLinhaMovimentoFechamento m;
        m.dataHora = DataHora(l.Proximo()).value_or(core::DateTime());
        m.descricao = Texto(l.Proximo());
        // The form's description stands between the movement's description and the amount, so it
        // has to be consumed before the amount is read.
        if (colunas != TColunasMovimento::Simples)
            m.descFormaPgto = Texto(l.Proximo());
        m.valor = Valor(l.Proximo());
        // The refund layout includes the customer columns, hence both values in the test; the
        // number and remarks that follow belong to refunds alone.
        if (colunas == TColunasMovimento::ComCliente || colunas == TColunasMovimento::Ressarcimento) {
            m.codCliente = Numero(l.Proximo());
            m.nomeCliente = Texto(l.Proximo());
        }
        if (colunas == TColunasMovimento::Ressarcimento) {
            m.numero = Numero(l.Proximo());
            m.observacoes = Texto(l.Proximo());
        }
        linhas.push_back(std::move(m));
    }
    return linhas;
}

// Gives one line per card payment. The amounts are already part of the card column of the sale and
// receipt lists, so this list is a detail of those and not something to add to them.
std::vector<TLinhaOperacaoCartaoPos> LerOperacoesPos(data::IConnectionSession& sessao, const TValores& chave)
{
    std::vector<TLinhaOperacaoCartaoPos> linhas;
    for (data::IConsultaPtr q = Abrir(sessao, kOperacoesPos, chave); !q->GetEof(); q->Next()) {
        TLeitor l(q);
        TLinhaOperacaoCartaoPos o;
        o.serial = Texto(l.Proximo());
        o.op = TextoAparado(l.Proximo());
        o.documento = Texto(l.Proximo());
        // The text and integer columns are both read on every row to keep the position right. A
        // sale has a null number and keeps its note text; receipt 57 replaces the empty text with
        // 000000057. Numbers longer than nine digits are not cut.
        if (const std::optional<qint64> numero = Numero(l.Proximo()))
            o.documento = QString::number(*numero).rightJustified(9, u'0');
        // The column holds the flag's bit as it is, 32 or 0, so the test is against zero and not
        // against 1.
        o.tipo = l.Proximo().AsInteger() != 0 ? QStringLiteral("Déb") : QStringLiteral("Créd");
        o.nsu = Texto(l.Proximo());
        o.numAut = Texto(l.Proximo());
        o.valor = Valor(l.Proximo());
        o.qtdParcelas = l.Proximo().AsInteger();
        linhas.push_back(std::move(o));
    }
    return linhas;
}

} // namespace

// Shared by the detailed closing report and callers from outside, so it builds its own session key
// instead of taking one.
std::vector<TLinhaResumoForma> LerResumoFormas(data::IConnectionSession& sessao, int numeroCaixa, int sessaoId)
{
    std::vector<TLinhaResumoForma> linhas;
    for (data::IConsultaPtr q = Abrir(sessao, kResumoFormas, ChaveSessao(numeroCaixa, sessaoId)); !q->GetEof();
         q->Next()) {
        TLeitor l(q);
        TLinhaResumoForma r;
        r.codigo = TextoAparado(l.Proximo());
        r.descricao = Texto(l.Proximo());
        r.valor = Valor(l.Proximo());
        // Tested after rounding, so a sum of 0.004 is already 0.00 and is dropped. Forms with a
        // negative balance are left out too, so these lines need not add up to the session's full
        // balance.
        if (r.valor > 0)
            linhas.push_back(std::move(r));
    }
    return linhas;
}

namespace {

// ---- synthetic closing report ------------------------------------------------------------------

QString DataDoDocumento(const core::JsonValue& doc, const QString& path, const QString& formato)
{
    // When no date can be read at the path the result is an empty text, and the caller still
    // prints the label with nothing after it.
    core::DateTime valor;
    if (!doc.DataHoraIso(path, valor))
        return QString();
    return core::FormatDateTime(formato, valor);
}

} // namespace

// Accumulates line sums into a report total. Rounding at each addition keeps binary residue from
// building up over many lines: 0.10 + 0.20 is brought back to 0.30. The total is added like the
// other columns and not recomputed from them. A new form column has to be added here, in LerFormas
// and in the SQL sums.
TValoresPorForma& TValoresPorForma::operator+=(const TValoresPorForma& outro)
{
    dinheiro = core::RoundCents(dinheiro + outro.dinheiro);
    pix = core::RoundCents(pix + outro.pix);
    cheque = core::RoundCents(cheque + outro.cheque);
    boleto = core::RoundCents(boleto + outro.boleto);
    duplicata = core::RoundCents(duplicata + outro.duplicata);
    cartao = core::RoundCents(cartao + outro.cartao);
    valeCredito = core::RoundCents(valeCredito + outro.valeCredito);
    outros = core::RoundCents(outros + outro.outros);
    total = core::RoundCents(total + outro.total);
    cancelado = core::RoundCents(cancelado + outro.cancelado);
    return *this;
}

// Gives one line per group of movements sharing time, description, user and links, such as the
// several payments of one coupon. The running balance is left to the caller; the lines come in the
// order it needs.
std::vector<TLinhaMovimentoAnalitico> LerMovimentoAnalitico(data::IConnectionSession& sessao, int numeroCaixa,
                                                            int sessaoId)
{
    TValores valores = ChaveSessao(numeroCaixa, sessaoId);
    // This is the one statement here that filters by company, so the extra value goes into this
    // local copy of the key.
    valores.emplace_back(QStringLiteral("acodempresa"), Variant(data::EmpresaAtual()));
    std::vector<TLinhaMovimentoAnalitico> linhas;
    for (data::IConsultaPtr q = Abrir(sessao, kAnalitico, valores); !q->GetEof(); q->Next()) {
        TLeitor l(q);
        TLinhaMovimentoAnalitico m;
        m.hora = DataHora(l.Proximo()).value_or(core::DateTime());
        m.descricao = Texto(l.Proximo());
        m.nomeUsuario = Texto(l.Proximo());
        m.numCupom = Texto(l.Proximo());
        // Empty for a movement without an order, and also for an order type the case does not
        // list, as the null prefix makes the whole text null.
        m.numPedido = Texto(l.Proximo());
        m.numRecebimento = Numero(l.Proximo());
        m.numPagamento = Numero(l.Proximo());
        m.numEntrega = Numero(l.Proximo());
        m.numAdiantamento = Numero(l.Proximo());
        m.numRessarcimento = Numero(l.Proximo());
        m.numDespesa = Numero(l.Proximo());
        // The last two columns read. The statement's fourteenth, the smallest movement id, exists
        // for the ordering and is left unread.
        m.vrEntrada = Valor(l.Proximo());
        m.vrSaida = Valor(l.Proximo());
        linhas.push_back(std::move(m));
    }
    return linhas;
}

// Lets a report cell show a dash for a missing link, while a number goes through the same format
// as elsewhere in the till's movements.
QString TextoNumeroVinculo(const std::optional<qint64>& numero)
{
    return numero ? TextoNumeroMovimento(*numero) : QStringLiteral("-");
}

// Gathers the detailed closing report, one statement after another on the same session. The
// session row is looked up first, since a missing session is reported through sessaoEncontrada and
// not through an exception; callers must test it before using the lists.
TRelatorioFechamentoCaixa LerFechamentoCaixa(data::IConnectionSession& sessao, int numeroCaixa, int sessaoId)
{
    TRelatorioFechamentoCaixa r;
    r.numeroCaixa = numeroCaixa;
    r.sessaoId = sessaoId;
    const TValores chave = ChaveSessao(numeroCaixa, sessaoId);
    {
        // The inner block ends this query's life before the lists below open their own.
        data::IConsultaPtr q = Abrir(sessao, kSessao, chave);
        // The till number and session id are already filled in at this point; the lists stay empty
        // and sessaoEncontrada is not set.
        if (q->IsEmpty())
            return r;
        TLeitor l(q);
        r.sessaoEncontrada = true;
        r.dataMovimento = DataHora(l.Proximo()).value_or(core::DateTime());
        r.codOperador = l.Proximo().AsInteger();
        r.nomeOperador = Texto(l.Proximo());
    }
    // A movement with a note goes to the sales and one with just an order to the orders. The card
    // operations and the summary per form further down show money from another side, so a grand
    // total must not add them to these lists.
    r.vendas = LerVendas(sessao, chave);
    r.pedidos = LerPedidos(sessao, chave);
    r.recebimentos = LerRecebimentos(sessao, chave);
    r.pagamentos = LerPagamentos(sessao, chave);
    r.suprimentos = LerMovimentos(sessao, kSuprimentos, chave, TColunasMovimento::Simples);
    r.sangrias = LerMovimentos(sessao, kSangrias, chave, TColunasMovimento::ComForma);
    r.despesas = LerMovimentos(sessao, kDespesas, chave, TColunasMovimento::ComForma);
    r.adiantamentos = LerMovimentos(sessao, kAdiantamentos, chave, TColunasMovimento::ComCliente);
    r.ressarcimentos = LerMovimentos(sessao, kRessarcimentos, chave, TColunasMovimento::Ressarcimento);
    r.operacoesPos = LerOperacoesPos(sessao, chave);
    r.resumoFormas = LerResumoFormas(sessao, numeroCaixa, sessaoId);
    return r;
}

// Builds the report's text from the JSON document alone, with no database access, so the same
// document gives the same lines under the same format settings. Labels are 20 characters wide and
// numbers 31, which makes 51 columns; a new label should keep that width.
QStringList LinhasFechamentoSintetico(const core::JsonValue& doc)
{
    using core::Format;
    QStringList linhas;
    // F brings out the closing time near the top and the cash comparison at the end. The status
    // line tests for A instead.
    const bool fechada = doc.Texto(QStringLiteral("caixa.status")) == QLatin1String("F");
    const auto inteiro = [&](const char* path) { return static_cast<long long>(doc.Inteiro(QLatin1String(path))); };
    const auto numero = [&](const QString& path) { return doc.Numero(path); };

    linhas << Format(QStringLiteral("Data Movimento       : %s"),
                     DataDoDocumento(doc, QStringLiteral("caixa.dt_mov"), QStringLiteral("dd/mm/yyyy")));
    if (fechada)
        linhas << Format(QStringLiteral("Data/Hora Fechamento : %s"),
                         DataDoDocumento(doc, QStringLiteral("caixa.dh_fechamento"), QStringLiteral("dd/mm/yyyy hh:nn:ss")));
    // The precision pads with zeros: till 7 prints as 007 and, on the next line, session 42 as
    // 000042.
    linhas << Format(QStringLiteral("PDV                  : %.3d"), inteiro("caixa.numero"));
    linhas << Format(QStringLiteral("Sessão               : %.6d"), inteiro("caixa.sessao"));
    linhas << Format(QStringLiteral("Status               : %s"),
                     doc.Texto(QStringLiteral("caixa.status")) == QLatin1String("A") ? QStringLiteral("Aberto")
                                                                                  : QStringLiteral("Fechado"));
    linhas << Format(QStringLiteral("Operador(a)          : %.3d-%s"), inteiro("caixa.operador.codigo"),
                     doc.Texto(QStringLiteral("caixa.operador.nome")));

    // Inicial, Final and Qtde Total of one counter block.
    const auto contador = [&](const QString& titulo, const QString& chave, const QString& formatoNumeros) {
        // Takes the path of a counter block and reads its ini, fin and qtd_total members. The
        // format is a parameter because the number of digits differs by block, while the total
        // count has four digits in all of them.
        linhas << QStringLiteral("<h>CONTADORES - ") + titulo;
        linhas << Format(QStringLiteral("Inicial:            ") + formatoNumeros,
                         static_cast<long long>(doc.Inteiro(chave + QStringLiteral(".ini"))));
        linhas << Format(QStringLiteral("Final:              ") + formatoNumeros,
                         static_cast<long long>(doc.Inteiro(chave + QStringLiteral(".fin"))));
        linhas << Format(QStringLiteral("Qtde Total:         %31.4d"),
                         static_cast<long long>(doc.Inteiro(chave + QStringLiteral(".qtd_total"))));
    };
    // Right-aligned in 31 columns with at least six digits, so 123 prints as 000123. NFCe numbers
    // use nine digits.
    const QString seis = QStringLiteral("%31.6d");
    contador(QStringLiteral("CFe"), QStringLiteral("contadores.cfe"), seis);
    linhas << Format(QStringLiteral("Qtde Emitidos:      %31.4d"), inteiro("contadores.cfe.qtd_emitidos"));
    linhas << Format(QStringLiteral("Qtde Cancelados:    %31.4d"), inteiro("contadores.cfe.qtd_cancelados"));
    contador(QStringLiteral("NFCe"), QStringLiteral("contadores.nfce"), QStringLiteral("%31.9d"));
    linhas << Format(QStringLiteral("Qtde Emitidos:      %31.4d"), inteiro("contadores.nfce.qtd_emitidos"));
    linhas << Format(QStringLiteral("Qtde Cancelados:    %31.4d"), inteiro("contadores.nfce.qtd_cancelados"));
    contador(QStringLiteral("ENTREGAS"), QStringLiteral("contadores.entregas"), seis);
    linhas << Format(QStringLiteral("Qtde Finalizadas:   %31.4d"), inteiro("contadores.entregas.qtd_finalizadas"));
    linhas << Format(QStringLiteral("Qtde Canceladas:    %31.4d"), inteiro("contadores.entregas.qtd_canceladas"));
    // From here on the blocks have the three common lines and no breakdown of finished, issued or
    // cancelled counts.
    contador(QStringLiteral("RECEBIMENTOS"), QStringLiteral("contadores.recebimentos"), seis);
    contador(QStringLiteral("PAGAMENTOS"), QStringLiteral("contadores.pagamentos"), seis);
    contador(QStringLiteral("DESPESAS"), QStringLiteral("contadores.despesas"), seis);
    contador(QStringLiteral("ADIANTAMENTOS"), QStringLiteral("contadores.adiantamentos"), seis);
    contador(QStringLiteral("RESSARCIMENTOS"), QStringLiteral("contadores.ressarcimentos"), seis);

    // The labels are plain ASCII on purpose of fromLatin1: in a UTF-8 source an accented letter
    // would come out as two characters and also push the amount out of line.
    const auto total = [&](const char* rotulo, const char* chave) {
        linhas << Format(QString::fromLatin1(rotulo) + QStringLiteral("%31.2n"),
                         numero(QStringLiteral("totalizadores.") + QLatin1String(chave)));
    };
    linhas << QStringLiteral("<h>TOTALIZADORES");
    total("Venda Bruta Diaria: ", "vr_venda_bruta");
    total("Cancelamentos:      ", "vr_cancelamentos");
    total("Venda Liquida:      ", "vr_venda_liquida");
    linhas << QString(55, u'-');
    total("Suprimentos:        ", "vr_suprimentos");
    total("Sangrias:           ", "vr_sangrias");
    total("Adiantamentos:      ", "vr_adiantamentos");
    total("Ressarcimentos:     ", "vr_ressarcimentos");
    total("Recebimentos:       ", "vr_recebimentos");
    total("Pagamentos/Despesas:", "vr_pagamentos");

    linhas << QStringLiteral("<h>MEIOS PAGAMENTO");
    linhas << Format(QStringLiteral("%-36.36s %15.15s"), QStringLiteral("Forma de Pagamento"), QStringLiteral("Valor (R$)"));
    const core::JsonValue& meios = doc.Lista(QStringLiteral("meios_pagamentos"));
    // The cash code comes from the shared payment code table, so the comparison in the loop does
    // not depend on a literal here.
    const QString codigoDinheiro = records::TCodigoPagamento::kDinheiro.Texto();
    double soma = 0;
    double dinheiro = 0;
    if (meios.Size() == 0) {
        // With no payment forms a row of asterisks fills the same columns and no total line is
        // printed; cash then stays 0 for the comparison below.
        linhas << Format(QStringLiteral("%s-%-32.32s %15.15s"), QStringLiteral("**"), QString(28, u'*'), QString(15, u'*'));
    } else {
        for (int i = 0; i < meios.Size(); ++i) {
            const core::JsonValue& meio = meios.At(i);
            const QString codigo = meio.Texto(QStringLiteral("codigo"));
            const double valor = meio.Numero(QStringLiteral("valor"));
            // A two-digit code, the dash and 32 characters of description take 35 columns, the
            // width of the label on the total line, so the amounts line up. Longer descriptions
            // are cut.
            linhas << Format(QStringLiteral("%s-%-32.32s %15.2n"), codigo, meio.Texto(QStringLiteral("descricao")), valor);
            soma += valor;
            // Cash is summed apart because the closing comparison concerns the money in the drawer
            // and not cards or the other forms.
            if (codigo == codigoDinheiro)
                dinheiro += valor;
        }
        // Binary sums brought back to the cent before they print.
        linhas << Format(QStringLiteral("%-35.35s %15.2n"), QStringLiteral("Total"), core::RoundCents(soma));
    }
    if (fechada) {
        const double informado = numero(QStringLiteral("totalizadores.vr_fechamento"));
        linhas << QString(55, u'-');
        linhas << Format(QStringLiteral("Vr Dinh. Informado: %31.2n"), informado);
        // Positive when more was declared than the cash lines add up to. With 480.00 declared and
        // 500.00 in cash it prints -20.00. Rounded because a difference of two binary values may
        // carry a residue.
        linhas << Format(QStringLiteral("Diferenca:          %31.2n"), core::RoundCents(informado - dinheiro));
    }
    return linhas;
}

// Takes the till's closing document, puts in the operator recorded in the session and seals it
// again. The result is what LinhasFechamentoSintetico prints. Raises when the default connection
// is not open or the session does not exist.
core::JsonValue DadosFechamentoSintetico(int numeroCaixa, int sessaoId)
{
    core::JsonValue doc = TCaixa::ObterDadosFechamento(numeroCaixa, sessaoId);
    data::IConnectionSessionPtr sessao = data::Connection().GetDefaultSession();
    if (!sessao)
        throw core::EOperacaoInvalida(QStringLiteral("A conexão com o banco de dados não está aberta"));
    data::IConsultaPtr q = Abrir(*sessao, kSessao, ChaveSessao(numeroCaixa, sessaoId));
    if (q->IsEmpty())
        throw core::EValidationError(QStringLiteral("Sessão não encontrada"));
    // The operator who worked the session, not the one logged in now; the seal again covers
    // exactly the document without it.
    doc.Remove(QStringLiteral("md5"));
    // Fields 1 and 2 are the operator's code and name in kSessao's select list; changing that list
    // means changing these positions. An operator without a user row gives an empty name.
    doc.Put(QStringLiteral("caixa.operador.codigo"), q->GetFields()[1].AsInteger());
    doc.Put(QStringLiteral("caixa.operador.nome"), Texto(q->GetFields()[2]));
    // Both values have been copied into the document, so the query can be released before the seal
    // is computed.
    q.reset();
    // The JSON text is produced before Put adds the member, so the hash covers the document
    // without its md5. A check has to remove the member and serialise in the same way, and any
    // change to the document after this line calls for a new seal.
    doc.Put(QStringLiteral("md5"), core::TCryptService::MD5(doc.ToJson()));
    return doc;
}

} // namespace salecore
