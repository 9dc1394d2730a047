/*
 * Settles one receivable title at the till. Carregar finds the title by document and split and
 * keeps it in m_titulo; the discount, interest, fine and payable amount are then held in members
 * that the validation, the settlement and the receipt all read. The expected order is Carregar,
 * AlterarDesconto as often as the operator changes the discount, Validar, then Gravar, which marks
 * the title paid, debits the customer's account, moves the seller's commission and writes the
 * receipt rows. Those writes share the connection's default transaction, which nothing here
 * commits or rolls back, so the caller must end it. The remaining methods describe the receipt to
 * the payment code and fill and print its voucher.
 */
#include "salecore/RecebimentoTitulo.h"

#include <QJsonObject>
#include <QStringList>
#include <memory>
#include <optional>

#include "commerce/Clientes.h"
#include "commerce/FaturaComissoes.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "core/Rounding.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Empresas.h"
#include "data/Sequencias.h"
#include "data/SysEventLog.h"
#include "data/Usuarios.h"
#include "core/CryptService.h"
#include "platform/DbTypes.h"
#include "printing/ComprovantesLiquidacao.h"
#include "printing/ImpressorComprovante.h"
#include "records/Contas.h"
#include "records/ContasReceber.h"
#include "salecore/Caixa.h"
#include "salecore/OperacaoCaixa.h"

namespace salecore {

using core::DateTime;
using core::Variant;

namespace {

// The left join keeps a title whose customer row is missing. The nullif turns an empty acpf into
// null, so coalesce falls back to acgc and one column serves both kinds of customer.
const QStringList kSelectTitulos = {
    QStringLiteral("select"),
    QStringLiteral("cr.id, cr.documento, cr.desdobramento, cr.tipo_doc, cr.cliente_id, c.anome, "
                   "coalesce(nullif(c.acpf, ''), c.acgc) cpf_cnpj,"),
    QStringLiteral("cr.data_emissao, cr.data_vencto, cr.data_vencto_real, cr.status, cr.valor_nominal, "
                   "cr.vr_abatimento, cr.observacao,"),
    QStringLiteral("cr.lenviarconta"),
    QStringLiteral("from contasreceber cr left join cliente c on (cr.cliente_id = c.acodcliente)"),
    // Every status: a paid title offers its reprint, a cancelled one says so, and two open
    // rows of one document and split are refused instead of one of them being paid blindly.
    QStringLiteral("where (cr.documento = :documento) and (cr.desdobramento = :desdobramento)"),
    QStringLiteral("order by cr.id"),
};

// By the id loaded and only while open: a title another till paid meanwhile, or a second open
// row of the same document, is never touched.
const QString kBaixar = QStringLiteral(
    "update contasreceber cr set  cr.data_pgto = :data_pgto,  cr.status = :status,  cr.juros = :juros,  "
    "cr.multa = :multa,  cr.vr_abatimento = :vr_abatimento,  cr.desconto = :desconto,  cr.valor_pago = :valor_pago,  "
    "cr.lenviarconta = 'F' where (cr.id = :id) and (cr.status = 'A') ");

// Reaches the seller through the commission entries posted for the title; a title without such
// entries gives no row, and BaixarTitulo then skips the commission step.
const QString kVendedorDoTitulo = QStringLiteral(
    "select vendedor_id from tbl_comissoes_fatura f inner join tbl_comissoes_lanc l on (f.id = l.comissoes_fatura_id) "
    "where contas_receber_id = :contas_receber_id");

// The amount parameters carry the same names as in kInserirTitulo, which lets RegistrarRecebimento
// fill both statements from one list. A column added here needs its value there too.
const QString kInserirRecebimento = QStringLiteral(
    "insert into caixa_sessao_rec"
    "(id, numero, caixa_id, cliente_id, dh_pgto, vr_nominal, vr_abatimento, vr_juros, vr_multa, vr_desconto, vr_pago, "
    "md5)"
    "values"
    "(:id, :numero, :caixa_id, :cliente_id, :dh_pgto, :vr_nominal, :vr_abatimento, :vr_juros, :vr_multa, :vr_desconto, "
    ":vr_pago, :md5)");

// Ties the receipt to the title it paid. kRecebimentoDoTitulo searches this table when a paid
// title is asked for again, so without this row a reprint could not find its receipt.
const QString kInserirTitulo = QStringLiteral(
    "insert into caixa_sessao_rec_titulos"
    "(recebimento_id, contas_receber_id, dt_vencto, dh_pgto, vr_nominal, vr_abatimento, vr_juros, vr_multa, "
    "vr_desconto, vr_pago, md5)"
    "values"
    "(:recebimento_id, :contas_receber_id, :dt_vencto, :dh_pgto, :vr_nominal, :vr_abatimento, :vr_juros, :vr_multa, "
    ":vr_desconto, :vr_pago, :md5)");

// Newest receipt first, because the caller takes a single value and wants the latest one recorded
// for the title.
const QString kRecebimentoDoTitulo = QStringLiteral(
    "select csr.id from  caixa_sessao_rec csr  inner join caixa_sessao_rec_titulos rt on (csr.id = rt.recebimento_id) "
    "where rt.contas_receber_id = :contas_receber_id order by csr.id desc");

// CompletarComprovante reads these columns by position, 0 for numero up to 9 for descr_fp, so a
// column inserted or moved here must be moved there as well. The left joins keep a receipt that
// has no till movement, and with several movements the one with the lowest id supplies the payment
// form.
const QString kDadosRecibo = QStringLiteral(
    "select r.numero, r.dh_pgto, r.vr_nominal, r.vr_abatimento, r.vr_juros, r.vr_multa, r.vr_desconto, r.vr_pago, "
    "m.pagamento cod_fp, fp.descricao descr_fp "
    "from caixa_sessao_rec r left join movcaixa m on (r.id = m.recebimento_id) "
    "left join formas_pgto fp on (m.pagamento = fp.codigo) where r.id = :id order by m.id");

// Money kept as credit: an entry of the customer's credit posted by this receipt.
const QString kCreditoGerado =
    QStringLiteral("select count(*) from creditos_lanc where recebimento_id = :id and valor > 0");

// A form is offered when its code is 00, when flag bit 16 is set, or when bits 128 and 4 are both
// set (132 = 128 + 4; one of the two is not enough). The union admits code 97 whatever its flags,
// but like the others it must exist in formas_pgto and have linativo = 'F'.
const QString kFormasOferecidas = QStringLiteral(
    "select f.codigo, f.descricao, c.anome nome_adm from formas_pgto f"
    " left join cliente c on (f.adm_cartao_id = c.acodcliente)"
    " where f.codigo in (select codigo from formas_pgto where (codigo = '00') or (bin_and(flags, 16) = 16)"
    " or (bin_and(flags, 132) = 132) union select '97' from rdb$database) and f.linativo = 'F' "
    "order by f.codigo");

// Digest over a fixed layout: till number, key, payment time to the millisecond, then the six
// amounts. The array reference makes the compiler reject a list of any other length. Changing a
// width, a separator or the order of the amounts changes every digest, so rows already stored
// would no longer match a recalculation.
QString Selo(int caixa, const QString& chave, const DateTime& dataHoraPgto, const double (&valores)[6])
{
    // The precision pads with zeros: till 7 gives 007, and with customer 42 the text starts
    // 007000042 before the date.
    QString texto = core::Format(QStringLiteral("%.3d"), caixa) + chave +
                    core::FormatDateTime(QStringLiteral("yyyy-mm-dd'T'hh:nn:ss,zzz"), dataHoraPgto);
    // Each amount is set in 18 columns with two decimals, which keeps neighbouring amounts apart
    // in the joined text.
    for (double v : valores)
        texto += core::Format(QStringLiteral("%18.2n"), v);
    return core::TCryptService::MD5(texto);
}

} // namespace

TRecebimentoTitulo::TRecebimentoTitulo() : m_conexao(&data::Connection()) {}
// Only the address is kept, so the connection must outlive this object.
TRecebimentoTitulo::TRecebimentoTitulo(data::TConnection& conexao) : m_conexao(&conexao) {}
TRecebimentoTitulo::~TRecebimentoTitulo() = default;

platform::TIBDatabase* TRecebimentoTitulo::Banco() const
{
    return m_conexao->GetDatabase();
}

// The same transaction serves loading, settling and the receipt, which is what lets the caller
// undo all of them together.
platform::TIBTransaction* TRecebimentoTitulo::Transacao() const
{
    return m_conexao->GetDefaultTransaction();
}

// The base for the payable amount, before interest, fine and discount: a nominal 100.00 with a
// rebate of 10.00 gives 90.00.
double TRecebimentoTitulo::Subtotal() const
{
    return core::RoundCents(m_titulo.valorNominal - m_titulo.vrAbatimento);
}

// Returns to the state with no title. The -1 in m_descontoAutorizado means that no discount has
// been approved, since RegrasDesconto only accepts a stored approval of zero or more.
void TRecebimentoTitulo::Descarregar()
{
    m_titulo = TTituloReceber();
    m_carregado = false;
    m_diasAtraso = 0;
    m_juros = 0;
    m_multa = 0;
    m_desconto = 0;
    m_valorAPagar = 0;
    m_descontoAutorizado = -1;
}

void TRecebimentoTitulo::Limpar()
{
    core::TEntradaMetodo metodo(QStringLiteral("TfrmDlgRecebimentoContas.LimparControles"));
    Descarregar();
}

// Returns true with an open title loaded and its amounts calculated, and false when the title was
// already paid, whether or not the operator wanted a reprint. The other outcomes throw. A blank
// document or split is refused before anything is touched, so a title loaded earlier stays in
// place in that case.
bool TRecebimentoTitulo::Carregar(const QString& documento, const QString& desdobramento)
{
    core::TEntradaMetodo metodo(QStringLiteral("TfrmDlgRecebimentoContas.CarregarDadosDoDocumento"));
    if (documento.trimmed().isEmpty())
        throw core::EValidationError(kMsgDocumentoNaoInformado);
    if (desdobramento.trimmed().isEmpty())
        throw core::EValidationError(kMsgDesdobramentoNaoInformado);
    core::Logger()->Debug(core::Format(QStringLiteral("[RNF] Carregando dados do documento %s/%s..."), documento, desdobramento));

    data::TConsulta q(Banco(), Transacao());
    data::IniciarSeInativa(Transacao());
    q.SetSQL(kSelectTitulos);
    q.ParamByName(QStringLiteral("documento")).SetAsString(documento);
    q.ParamByName(QStringLiteral("desdobramento")).SetAsString(desdobramento);
    q.Open();

    std::vector<TTituloReceber> abertos;
    // With several paid rows the last one read wins, which is the highest id because the query
    // orders by id.
    std::optional<int> baixado;
    bool cancelado = false;
    for (q.First(); !q.GetEof(); q.Next()) {
        const QString status = q.FieldByName(QStringLiteral("status")).AsString().trimmed();
        const int id = q.FieldByName(QStringLiteral("id")).AsInteger();
        if (status == QLatin1String("B"))
            baixado = id;
        else if (status == QLatin1String("C"))
            cancelado = true;
        // Only open rows become candidates; paid and cancelled ones have left their mark above and
        // matter only if no open row turns up.
        if (status != QLatin1String("A"))
            continue;
        TTituloReceber t;
        t.id = id;
        t.documento = q.FieldByName(QStringLiteral("documento")).AsString();
        t.desdobramento = q.FieldByName(QStringLiteral("desdobramento")).AsString();
        t.tipoDoc = q.FieldByName(QStringLiteral("tipo_doc")).AsString();
        t.clienteId = q.FieldByName(QStringLiteral("cliente_id")).AsInteger();
        t.nomeCliente = q.FieldByName(QStringLiteral("anome")).AsString();
        t.cpfCnpj = q.FieldByName(QStringLiteral("cpf_cnpj")).AsString().trimmed();
        t.dataEmissao = q.FieldByName(QStringLiteral("data_emissao")).AsDateTime().datePart();
        t.dataVencto = q.FieldByName(QStringLiteral("data_vencto")).AsDateTime();
        const platform::TField& venctoReal = q.FieldByName(QStringLiteral("data_vencto_real"));
        // A missing real due date is kept as a default DateTime, so that ValidarValores can refuse
        // the title with its own message.
        t.dataVenctoReal = venctoReal.IsNull() ? DateTime() : venctoReal.AsDateTime().datePart();
        t.status = status;
        t.valorNominal = q.FieldByName(QStringLiteral("valor_nominal")).AsFloat();
        t.vrAbatimento = q.FieldByName(QStringLiteral("vr_abatimento")).AsFloat();
        abertos.push_back(t);
    }
    q.Close();

    // Two open rows cannot be told apart by document and split, so neither is loaded and the
    // message lists their ids for the operator to sort out.
    if (abertos.size() > 1) {
        QStringList ids;
        for (const auto& t : abertos)
            ids << QString::number(t.id);
        Descarregar();
        throw core::EValidationError(
            core::Format(kMsgDuplicado, documento, desdobramento, ids.join(QStringLiteral(", "))));
    }
    // With no open row, a paid one takes precedence over a cancelled one: if both exist the
    // operator is offered the reprint, not told of the cancellation.
    if (abertos.empty()) {
        Descarregar();
        if (baixado) {
            if (core::MensagensOperador().Perguntar(kMsgReimprimir, kTitulo, core::TTipoMensagem::Pergunta, true)) {
                const Variant recebimento = data::ValorEscalar(Banco(), Transacao(), kRecebimentoDoTitulo,
                                                               {{QStringLiteral("contas_receber_id"), Variant(*baixado)}});
                // The title can be marked paid without having a receipt row of its own, and then
                // there is nothing to reprint.
                if (recebimento.isNull())
                    throw core::EValidationError(kMsgRecebimentoNaoLocalizado);
                // The reprint is a callback that may be unset; the method then still ends normally
                // with false.
                if (reimprimirComprovante)
                    reimprimirComprovante(recebimento.toInt());
            }
            return false;
        }
        if (cancelado)
            throw core::EValidationError(kMsgCancelado);
        throw core::ERecNotFoundError(core::Format(kMsgNaoLocalizado, documento, desdobramento));
    }

    m_titulo = abertos.front();
    core::Logger()->Debug(core::Format(QStringLiteral("[RNF] Dados do documento carregados com sucesso. Vencto=%s; Valor=%.2m"),
                              core::DateToStr(m_titulo.dataVenctoReal), m_titulo.valorNominal));
    // Set before the calculation below because CalcJurosEMulta does nothing without a loaded
    // title.
    m_carregado = true;
    // A discount belongs to the title it was typed for.
    m_desconto = 0;
    // Dropped with the discount, otherwise an approval given for the previous title would cover an
    // equal amount on this one.
    m_descontoAutorizado = -1;
    m_diasAtraso = 0;
    m_juros = 0;
    m_multa = 0;
    m_valorAPagar = 0;
    // This validates first, so a title without a real due date or with a nominal value of zero or
    // less makes Carregar throw here. Validar and BaixarTitulo repeat the same check before
    // anything is written.
    CalcJurosEMulta();
    return true;
}

// Says nothing when no title is loaded, so a caller that needs one must test m_carregado itself,
// as Validar and BaixarTitulo do. The interest and fine tested are those of the last calculation.
void TRecebimentoTitulo::ValidarValores() const
{
    if (!m_carregado)
        return;
    if (m_titulo.dataVenctoReal.value() == 0)
        throw core::EValidationError(kMsgVenctoInvalido);
    if (m_titulo.valorNominal <= 0)
        throw core::EValidationError(kMsgValorDocumento);
    if (m_desconto < 0)
        throw core::EValidationError(kMsgDescontoNegativo);
    if (m_juros < 0)
        throw core::EValidationError(kMsgJurosNegativos);
    if (m_multa < 0)
        throw core::EValidationError(kMsgMultaNegativa);
}

// Recalculates days late, interest, fine and payable from the loaded title and the current
// discount. It has to run after every change to m_desconto, because the settlement and the receipt
// write the stored results and do not calculate again.
void TRecebimentoTitulo::CalcJurosEMulta()
{
    core::TEntradaMetodo metodo(QStringLiteral("TfrmDlgRecebimentoContas.CalcJurosEMulta"));
    ValidarValores();
    if (!m_carregado)
        return;
    core::Logger()->Debug(QStringLiteral("[RNF] Calculando juros e multa..."));
    // The title as the receivables calculator reads an open one; its fine is the company's
    // rate on the subtotal, so no fixed fine is passed.
    QJsonObject dados;
    dados.insert(QStringLiteral("status"), QStringLiteral("A"));
    dados.insert(QStringLiteral("data_pgto"), 0.0);
    dados.insert(QStringLiteral("data_vencto"), m_titulo.dataVencto.value());
    dados.insert(QStringLiteral("data_vencto_real"), m_titulo.dataVenctoReal.value());
    dados.insert(QStringLiteral("valor_nominal"), m_titulo.valorNominal);
    dados.insert(QStringLiteral("vr_abatimento"), m_titulo.vrAbatimento);
    dados.insert(QStringLiteral("multa"), 0.0);
    dados.insert(QStringLiteral("juros"), 0.0);
    dados.insert(QStringLiteral("valor_pago"), 0.0);
    // Rounded in the same way as in the payable below, so the calculator and the total work with
    // one discount figure.
    dados.insert(QStringLiteral("desconto"), core::RoundCents(m_desconto));
    int dias = 0;
    double juros = 0, multa = 0, atualizado = 0;
    records::TContasReceber::CalcularJurosMultaJson(dados, dias, juros, multa, atualizado);
    m_diasAtraso = dias;
    m_juros = juros;
    m_multa = multa;
    // With a subtotal of 90.00, interest of 1.50, a fine of 2.00 and a discount of 5.00, the
    // payable is 88.50. The calculator's own total in atualizado is not used for it.
    m_valorAPagar = core::RoundCents(Subtotal() + m_juros + m_multa - core::RoundCents(m_desconto));
    core::Logger()->Debug(QStringLiteral("[RNF] Atualizando totais..."));
    core::Logger()->Debug(core::Format(QStringLiteral("[RNF] Atualizado com sucesso. Dias Atraso=%d; Vr Juros=%.2m; Vr Multa=%.2m; "
                                             "Vr Desconto=%.2m; Vr Total=%.2m"),
                              m_diasAtraso, m_juros, m_multa, m_desconto, m_valorAPagar));
}

// Decides whether the current discount may stand. True means it is zero, within the configured
// limit or approved; false means the supervisor did not approve it, and it has been set to zero.
// It throws for a discount on a zero nominal value or on an overdue title. It relies on
// m_diasAtraso, so the title must have been calculated before.
bool TRecebimentoTitulo::RegrasDesconto()
{
    const double maximo = data::Config().GetDescMaxRecbtoTitulos();
    const double n = m_titulo.valorNominal;
    const double x = m_desconto;
    if (core::IsZero(n) && !core::IsZero(x))
        throw core::EValidationError(kMsgDescontoMaior);
    if (core::IsZero(n) || core::IsZero(x))
        return true;
    // Being overdue rules out a discount of any size, before the percentage or a supervisor comes
    // into play.
    if (m_diasAtraso > 0)
        throw core::EValidationError(kMsgDescontoAtrasado);
    const double percentual = x / n * 100;
    // Only a percentage above the limit by more than the tolerance goes on to the supervisor. With
    // a limit of 5, a discount of 10.00 on 200.00 is exactly 5% and passes, while 11.00 is 5.5%
    // and needs approval.
    if (core::CompareValue(percentual, maximo, 0.0001) != 1)
        return true;
    // The approval holds for one amount. If 20.00 was approved, asking for 20.00 again passes
    // silently, but 25.00, or 15.00 if that is still over the limit, asks anew.
    if (m_descontoAutorizado >= 0 && core::IsZero(m_descontoAutorizado - x))
        return true;
    QString supervisor;
    // With no callback set, nobody can approve, and the discount is refused just as when the
    // supervisor declines.
    if (solicitarSupervisor && solicitarSupervisor(supervisor)) {
        // Kept whatever becomes of the receipt: the authorisation happened.
        const QString texto = core::Format(QStringLiteral("Desconto de %g%% no recbto do título %s/%s autorizado por %s"),
                                           percentual, m_titulo.documento, m_titulo.desdobramento, supervisor);
        data::ExecutarEmTransacaoPropria(Banco(), {}, [&](platform::TIBTransaction& propria) {
            data::TSysEventLogger(Banco(), &propria).RegistrarEventoUsuarioAtual(data::TipoEvento::AutorizacaoCaixa, texto);
        });
        m_descontoAutorizado = x;
        return true;
    }
    // Removed here so that the recalculation both callers do next charges the amount without the
    // discount.
    m_desconto = 0;
    return false;
}

// The new value is stored first because RegrasDesconto judges the member, and the totals come last
// because that call may reset it to zero. If the rules throw, the typed value stays in m_desconto
// and the totals keep their earlier figures until the next calculation. Returns false only for a
// discount that was not approved.
bool TRecebimentoTitulo::AlterarDesconto(double desconto)
{
    if (!m_carregado)
        return true;
    m_desconto = desconto;
    const bool autorizado = RegrasDesconto();
    if (!autorizado)
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Aviso, kMsgDescontoNaoAutorizado, kTitulo,
                                          core::TFormaMensagem::Operador);
    CalcJurosEMulta();
    return autorizado;
}

// The last check before Gravar. It throws when the receipt may not go ahead and otherwise leaves
// freshly calculated amounts behind.
void TRecebimentoTitulo::Validar()
{
    // Cleared since it was loaded: no due date to settle.
    if (!m_carregado)
        throw core::EValidationError(kMsgVenctoInvalido);
    ValidarValores();
    // The rules again: a refused discount that stayed in the field is never written, and one
    // the supervisor approved is not asked twice.
    const bool autorizado = RegrasDesconto();
    // Recalculated even when the discount was refused, so the totals already exclude it when the
    // exception reaches the operator.
    CalcJurosEMulta();
    if (!autorizado)
        throw core::EValidationError(kMsgDescontoNaoAutorizado);
}

// The title's update comes first because it decides which till gets the title; the log, the
// account and the commission follow only once it has succeeded. An exception further down leaves
// the earlier writes pending in the transaction, so the caller must roll back.
void TRecebimentoTitulo::BaixarTitulo(const DateTime& dataHoraPgto)
{
    core::TEntradaMetodo metodo(QStringLiteral("TfrmDlgRecebimentoContas.BaixarTitulo"));
    ValidarValores();
    if (!m_carregado)
        throw core::EValidationError(kMsgVenctoInvalido);
    const TTituloReceber& t = m_titulo;
    core::Logger()->Debug(core::Format(QStringLiteral("[RNF] Baixando o título %s/%s..."), t.documento, t.desdobramento));

    int alteradas = 0;
    try {
        // The stored amounts are those of the last calculation. The statement matches only an open
        // row, so a title paid since it was loaded changes no row.
        alteradas = data::ExecutarComando(Banco(), Transacao(), kBaixar,
                                          {{QStringLiteral("data_pgto"), Variant(dataHoraPgto)},
                                           {QStringLiteral("status"), Variant(QStringLiteral("B"))},
                                           {QStringLiteral("juros"), data::ValorCentavos(m_juros)},
                                           {QStringLiteral("multa"), data::ValorCentavos(m_multa)},
                                           {QStringLiteral("vr_abatimento"), data::ValorCentavos(t.vrAbatimento)},
                                           {QStringLiteral("desconto"), data::ValorCentavos(m_desconto)},
                                           {QStringLiteral("valor_pago"), data::ValorCentavos(m_valorAPagar)},
                                           {QStringLiteral("id"), Variant(t.id)}});
    } catch (const platform::EDatabaseError& e) {
        // Another till is settling it right now.
        if (!e.IsLockConflict())
            throw;
        throw core::EValidationError(kMsgJaPago);
    }
    // Zero rows means the title stopped being open after Carregar read it; going on would debit
    // the account a second time.
    if (alteradas != 1)
        throw core::EValidationError(kMsgJaPago);

    const QString codigoCliente = core::Format(QStringLiteral("%.5d"), t.clienteId);
    data::TSysEventLogger logSistema(Banco(), Transacao());
    logSistema.RegistrarEventoUsuarioAtual(
        data::TipoEvento::TituloBaixadoNoCaixa,
        core::Format(QStringLiteral("Título CR Baixado no Caixa: N° Doc: %s/%s Cliente: %s - %s Vr Nomimal: R$ %8.2f  "
                                    "Vr Pago: R$ %8.2f"),
                     t.documento, t.desdobramento, codigoCliente, t.nomeCliente, t.valorNominal, m_valorAPagar));

    records::TContas contas(Banco(), Transacao());
    contas.IgnorarBloqueio = true;
    commerce::TClientes clientes(Banco(), Transacao());
    // The account is reached through the customer. A missing customer, a customer without an
    // account and an account that cannot be found all end in the same refusal.
    const Variant contaId = clientes.Localizar(Variant(t.clienteId)) ? clientes.GetContaId() : Variant::null();
    if (contaId.isNull() || !contas.Localizar(contaId))
        throw core::ERecNotFoundError(kMsgContaCliente);
    contas.DesabilitarVerificacaoLimite();
    core::Logger()->Debug(QStringLiteral("[RNF] Conta do cliente localizada"));

    // The account owes the title's worth; interest and fine are the till's.
    const QString historico = QStringLiteral("RC ") + t.documento;
    core::Logger()->Debug(QStringLiteral("[RNF] Registrando lançamento..."));
    // Undoes the adjustments to get back to the nominal value: a payable of 88.50, plus a rebate
    // of 10.00 and a discount of 5.00, less interest of 1.50 and a fine of 2.00, debits 100.00.
    contas.Debitar(historico, UsuarioAtual(),
                   core::RoundCents(m_valorAPagar + t.vrAbatimento + m_desconto - m_juros - m_multa), dataHoraPgto,
                   Variant::null(), Variant::null());
    core::Logger()->Debug(QStringLiteral("[RNF] Lançamento registrado com sucesso"));

    const Variant vendedor = data::ValorEscalar(Banco(), Transacao(), kVendedorDoTitulo,
                                                {{QStringLiteral("contas_receber_id"), Variant(t.id)}});
    if (!vendedor.isNull()) {
        // The commission invoice is addressed by a number built from the seller's code: seller 7
        // gives 007-000000/A. The title's entries are transferred to that invoice now that it is
        // paid.
        auto fatura = commerce::TFaturaComissoes::CreatePorNumero(
            m_conexao->GetDefaultSession(), core::Format(QStringLiteral("%.3d-000000/A"), vendedor.toInt()));
        fatura->TransferirLancamentosDoTitulo(t.id);
    }

    // Written after the account and commission steps, whereas the first entry follows the title's
    // update directly. Both use the settlement's transaction and vanish if it is rolled back.
    logSistema.RegistrarEventoUsuarioAtual(
        data::TipoEvento::TituloBaixadoNoCaixa,
        core::Format(QStringLiteral("Título CR Baixado: N° Doc: %s, cliente: %.5d - %s, valor nomimal: R$ %8.2f, valor "
                                    "pago: R$ %8.2f"),
                     TextoDocumento(), t.clienteId, t.nomeCliente, t.valorNominal, m_valorAPagar));
}

// The key is the customer id in six digits, so customer 42 enters the digest as 000042. The
// amounts must come in the order nominal, rebate, interest, fine, discount, paid.
QString TRecebimentoTitulo::SeloRecebimento(int caixa, int clienteId, const DateTime& dataHoraPgto,
                                            const double (&valores)[6])
{
    return Selo(caixa, core::Format(QStringLiteral("%.6d"), clienteId), dataHoraPgto, valores);
}

// Same layout as the receipt's seal, but keyed by the title id in ten digits: title 42 enters as
// 0000000042.
QString TRecebimentoTitulo::SeloTitulo(int caixa, int tituloId, const DateTime& dataHoraPgto, const double (&valores)[6])
{
    return Selo(caixa, core::Format(QStringLiteral("%.10d"), tituloId), dataHoraPgto, valores);
}

// Writes the receipt and its title row from the amounts last calculated and returns the new
// receipt id, by which the voucher and the payments refer to it. A payable of zero is refused
// before an id or a number is drawn.
int TRecebimentoTitulo::RegistrarRecebimento(const DateTime& dataHoraPgto)
{
    if (core::IsZero(m_valorAPagar))
        throw core::EValidationError(core::Format(kMsgValorInvalido, m_valorAPagar));
    const TTituloReceber& t = m_titulo;
    const int id = data::ProximoValorGerador(Banco(), Transacao(), QStringLiteral("gen_caixa_sessao_rec_id")).toInt();
    // The number belongs to the RECEBIMENTO sequence of the current company and is separate from
    // the id, which links the tables.
    const int numero = data::TSequencias::CreateWith(Banco(), Transacao())->ObterValorSequencia(QStringLiteral("RECEBIMENTO"),
                                                                         data::EmpresaAtual(), 1);
    const int caixa = Caixa().GetNumeroCaixa();
    // Rounded once and shared by both rows and both seals, so the stored amounts and the digests
    // cannot differ by a fraction of a cent. The positions must follow the order the seals expect.
    const double valores[6] = {core::RoundCents(t.valorNominal), core::RoundCents(t.vrAbatimento),
                               core::RoundCents(m_juros),        core::RoundCents(m_multa),
                               core::RoundCents(m_desconto),     core::RoundCents(m_valorAPagar)};
    // Builds a new list on each call, because each insert appends its own keys and its own md5 to
    // the shared amounts.
    const auto montantes = [&valores]() {
        return data::TParamValues{{QStringLiteral("vr_nominal"), Variant(valores[0])},
                                  {QStringLiteral("vr_abatimento"), Variant(valores[1])},
                                  {QStringLiteral("vr_juros"), Variant(valores[2])},
                                  {QStringLiteral("vr_multa"), Variant(valores[3])},
                                  {QStringLiteral("vr_desconto"), Variant(valores[4])},
                                  {QStringLiteral("vr_pago"), Variant(valores[5])}};
    };

    data::TParamValues recebimento = montantes();
    recebimento.insert(recebimento.end(),
                       {{QStringLiteral("id"), Variant(id)},
                        {QStringLiteral("numero"), Variant(numero)},
                        {QStringLiteral("caixa_id"), Variant(caixa)},
                        {QStringLiteral("cliente_id"), Variant(t.clienteId)},
                        {QStringLiteral("dh_pgto"), Variant(dataHoraPgto)},
                        {QStringLiteral("md5"), Variant(SeloRecebimento(caixa, t.clienteId, dataHoraPgto, valores))}});
    // The receipt goes in before the title row, which refers to it through recebimento_id.
    data::ExecutarComando(Banco(), Transacao(), kInserirRecebimento, recebimento);

    data::TParamValues titulo = montantes();
    titulo.insert(titulo.end(), {{QStringLiteral("recebimento_id"), Variant(id)},
                                 {QStringLiteral("contas_receber_id"), Variant(t.id)},
                                 {QStringLiteral("dt_vencto"), Variant(t.dataVenctoReal.datePart())},
                                 {QStringLiteral("dh_pgto"), Variant(dataHoraPgto)},
                                 {QStringLiteral("md5"), Variant(SeloTitulo(caixa, t.id, dataHoraPgto, valores))}});
    data::ExecutarComando(Banco(), Transacao(), kInserirTitulo, titulo);
    return id;
}

// Settling first means that a title already paid elsewhere is refused before a receipt number is
// drawn. Both steps get the same moment, so the title and its receipt carry one payment time.
// Validar must have run before, as the discount rules are not applied again here.
int TRecebimentoTitulo::Gravar(const DateTime& dataHoraPgto)
{
    BaixarTitulo(dataHoraPgto);
    return RegistrarRecebimento(dataHoraPgto);
}

// Reads on the lookup transaction, so filling the list of forms does not involve the transaction
// that carries the settlement.
std::vector<TFormaLiquidacao> TRecebimentoTitulo::FormasOferecidas()
{
    data::TConsulta q(Banco(), m_conexao->GetLookupTransaction());
    q.SetSQL({kFormasOferecidas});
    q.Open();
    std::vector<TFormaLiquidacao> formas;
    for (q.First(); !q.GetEof(); q.Next())
        formas.push_back({q.FieldByName(QStringLiteral("codigo")).AsString(),
                          q.FieldByName(QStringLiteral("descricao")).AsString()});
    return formas;
}

// Null tells the caller that no title is loaded, which a plain zero id would leave unclear.
Variant TRecebimentoTitulo::ClienteId() const
{
    return m_carregado ? Variant(m_titulo.clienteId) : Variant::null();
}

QString TRecebimentoTitulo::TextoDocumento() const
{
    return m_titulo.documento + QLatin1Char('/') + m_titulo.desdobramento;
}

QString TRecebimentoTitulo::CodigoOperacao() const
{
    return TOperacaoCaixa::kRecebimento;
}

QString TRecebimentoTitulo::DescricaoMovimento() const
{
    return core::Format(QStringLiteral("RECB TITULO %s/%s"), m_titulo.documento, m_titulo.desdobramento);
}

QString TRecebimentoTitulo::HistoricoCRCartao() const
{
    return core::Format(QStringLiteral("RECB CONTA: %s/%s"), m_titulo.documento, m_titulo.desdobramento);
}

// The receipt id is the one link set. kDadosRecibo joins movcaixa on recebimento_id, so a movement
// saved without it would leave the voucher with no payment form.
TVinculosMovimento TRecebimentoTitulo::Vinculos(int id) const
{
    TVinculosMovimento v;
    v.recebimentoId = Variant(id);
    return v;
}

// Goes together with ColunaDocumentoPagamentos, which names the column for the receipt id; change
// them as a pair.
QString TRecebimentoTitulo::TabelaPagamentos() const
{
    return QStringLiteral("caixa_sessao_rec_pgtos");
}

QString TRecebimentoTitulo::ColunaDocumentoPagamentos() const
{
    return QStringLiteral("recebimento_id");
}

QString TRecebimentoTitulo::Titulo() const
{
    return kTitulo;
}

// Adds the receipt's data to the voucher document. It reads them back by id and not from m_titulo,
// so it also works for a reprint, when no title is loaded. The key names are what the voucher
// looks up, and the indexes follow the column order of kDadosRecibo.
void TRecebimentoTitulo::CompletarComprovante(int id, core::JsonValue& documento)
{
    const auto linha = data::PrimeiraLinha(Banco(), Transacao(), kDadosRecibo, {{QStringLiteral("id"), Variant(id)}});
    if (!linha)
        throw core::EValidationError(kMsgRecebimentoNaoLocalizado);
    const auto& l = *linha;
    // A null amount is shown as zero, so an empty column does not stop the voucher.
    const auto numero = [](const Variant& v) { return v.isNull() ? 0.0 : v.toDouble(); };
    documento.Put(QStringLiteral("recbto.numero"), l[0].isNull() ? 0 : l[0].toInt());
    // The form code is text and becomes a number here, so 01 turns into 1; a receipt without a
    // movement gives 0.
    documento.Put(QStringLiteral("recbto.cod_fp"), l[8].isNull() ? 0 : l[8].toString().trimmed().toInt());
    documento.Put(QStringLiteral("recbto.descr_fp"), l[9].isNull() ? QString() : l[9].toString());
    // The date goes in as its numeric value, with 0 standing for no date.
    documento.Put(QStringLiteral("recbto.dt_pgto"), l[1].isNull() ? 0.0 : l[1].toDateTime().value());
    documento.Put(QStringLiteral("recbto.vr_nominal"), numero(l[2]));
    documento.Put(QStringLiteral("recbto.vr_abatimento"), numero(l[3]));
    documento.Put(QStringLiteral("recbto.vr_juros"), numero(l[4]));
    documento.Put(QStringLiteral("recbto.vr_multa"), numero(l[5]));
    documento.Put(QStringLiteral("recbto.vr_desconto"), numero(l[6]));
    documento.Put(QStringLiteral("recbto.vr_total"), numero(l[7]));
    // Read from what the receipt wrote, so a reprint tells it as the first print did.
    const Variant creditos =
        data::ValorEscalar(Banco(), Transacao(), kCreditoGerado, {{QStringLiteral("id"), Variant(id)}});
    documento.Put(QStringLiteral("gerado_adiantamento"), !creditos.isNull() && creditos.toInt() > 0);
}

// The voucher gets its own shared copy of the document, independent of the caller's. A failed
// print is only logged and does not throw, so it cannot interrupt the caller.
void TRecebimentoTitulo::ImprimirComprovante(int, const core::JsonValue& documento)
{
    const QString texto =
        printing::TComprovanteRecebimento(std::make_shared<const core::JsonValue>(documento)).GerarTexto();
    if (!printing::TImpressorComprovante::Imprimir(texto))
        core::Logger()->Warn(QStringLiteral("[RNF] O comprovante do recebimento não foi impresso"));
}

} // namespace salecore
