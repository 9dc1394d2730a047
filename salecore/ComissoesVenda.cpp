/*
 * Works out the commissions of a sale being closed and posts them as entries of a commission
 * invoice or as credits in the participant's money account, whichever the configuration selects.
 * The closing in progress is passed to each posting and supplies the sale, its payments, the
 * cheques and the fiscal document. Broker and seller postings follow one path: percentages,
 * amounts rounded to cents, account check, item lines, then entries, with a log line for an amount
 * too small to post. The posting by product class assigns the document's commission while the
 * seller's adds to it, so where both run the class posting has to come first.
 */
#include "salecore/ComissoesVenda.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <map>
#include <optional>

#include "commerce/DocFiscal.h"
#include "commerce/FaturaComissoes.h"
#include "commerce/Vendedores.h"
#include "core/Bundle.h"
#include "core/CodeTables.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "core/Rounding.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Empresas.h"
#include "data/SysEventLog.h"
#include "data/Usuarios.h"
#include "nfe/Notas.h"
#include "platform/DataSet.h"
#include "records/Contas.h"
#include "records/Notas_Items.h"
#include "records/Pedidos.h"
#include "salecore/ComissoesFaixas.h"
#include "salecore/ContasReceberVenda.h"
#include "salecore/ContextoVenda.h"
#include "salecore/FechamentoVenda.h"

namespace salecore {

using core::Variant;

namespace {

// The broker and seller postings compare with a strict >, so an amount has to be above one cent to
// be posted. The class posting has its own limits and uses this value only in its log text.
constexpr double kMinimo = 0.01;

// Fixed point with four decimals, the form the invoice entries take: 12.34 becomes 123400.
// Rounding to the nearest unit keeps a double that sits slightly below its decimal value from
// losing one.
commerce::TValor4 Valor4(double valor)
{
    return std::llround(valor * 10000.0);
}

// Each line goes both to the application log and to the system event log.
void LogSistema(const QString& texto)
{
    core::Logger()->Info(texto);
    data::RegistrarLogSistemaXml(texto, 2, false, QString());
}

// What the system-log lines name: the till, the document and the loaded order.
struct TRotulos
{
    int caixa = 0;
    bool temDocumento = false;
    QString modelo; // the model's short name
    QString documento;
    bool pedido = false;
    QString siglaPedido;
    int numeroPedido = 0;

    // Takes its texts from the closing once, so that the log lines written later need no further
    // lookup. Without a fiscal document modelo and documento stay empty.
    TRotulos(TFechamentoEmCurso& f, int numeroCaixa) : caixa(numeroCaixa)
    {
        temDocumento = !f.documentos.IsEmpty();
        if (temDocumento) {
            const QString m = f.documentos.GetModelo();
            modelo = m.isEmpty() ? QString() : core::TModelosDocFiscal::GetSigla(m);
            documento = f.documentos.GetDocumento();
        }
        if (f.contexto.dados.PedidoCarregado()) {
            // pedido becomes true only when the order's record is found. If it is not, the texts
            // take the form without an order, even though the sale has an order id.
            records::TPedidos pedidos;
            if (pedidos.Localizar(f.contexto.dados.pedidoId)) {
                pedido = true;
                pedidos.GetSiglaTipo(siglaPedido);
                numeroPedido = pedidos.GetNumero();
            }
        }
    }
    // "Baixa no Caixa %.3d, Doc.: %s.%s[ Ped.: %s%.10d]" followed by the text.
    QString Doc(const QString& resto) const
    {
        // Till 3, modelo "NF", documento "152" and order "PV" number 45 give "Baixa no Caixa 003,
        // Doc.: NF.152 Ped.: PV0000000045". The caller's text follows with no separator, so it has
        // to bring its own colon and space.
        QString texto = core::Format(QStringLiteral("Baixa no Caixa %.3d, Doc.: %s.%s"), caixa, modelo, documento);
        if (pedido)
            texto += core::Format(QStringLiteral(" Ped.: %s%.10d"), siglaPedido, numeroPedido);
        return texto + resto;
    }
    // "Baixa no Caixa (CF: %s)" or, with an order, "Baixa no Caixa (%s%.10d)", then the text.
    QString CF(const QString& resto) const
    {
        // The order takes the place of the document here, so a sale with an order does not show
        // its document number in this form.
        if (pedido)
            return core::Format(QStringLiteral("Baixa no Caixa (%s%.10d)"), siglaPedido, numeroPedido) + resto;
        return core::Format(QStringLiteral("Baixa no Caixa (CF: %s)"), documento) + resto;
    }
};

// The average term and the term checks of the sale.
struct TPrazos
{
    int prazoMedio = 0;
    // This looks at the payments alone, while vendaPrazo also takes the cheques into account. The
    // percentages for sales on term are chosen only when both are true.
    bool pagamentoPrazo = false;
    bool vendaPrazo = false;
};

// A loaded order supplies the down payment and the base date of the average term. Without one, or
// when its record is not found, the down payment is zero and the base is today.
TPrazos Prazos(TFechamentoEmCurso& f)
{
    TContextoVenda& ctx = f.contexto;
    double entrada = 0;
    QDate base = QDate::currentDate();
    if (ctx.dados.PedidoCarregado()) {
        records::TPedidos pedidos;
        if (pedidos.Localizar(ctx.dados.pedidoId)) {
            entrada = pedidos.GetNValorEnt();
            base = pedidos.GetDataEmissao().date();
        }
    }
    TPrazos p;
    p.prazoMedio = PrazoMedioCheques(entrada, base, f.cheques);
    p.pagamentoPrazo = TemPagamentoPrazo(ctx.venda.Pagamentos());
    p.vendaPrazo = VendaPrazo(ctx.venda.Pagamentos(), f.cheques);
    return p;
}

// No value when the closing has no fiscal document, so that an invoice entry is written without a
// note instead of with an invalid id.
std::optional<int> NotaId(TFechamentoEmCurso& f)
{
    if (f.documentos.IsEmpty())
        return std::nullopt;
    return f.documentos.GetID();
}

// Likewise, no value when the sale carries no order.
std::optional<int> PedidoId(TFechamentoEmCurso& f)
{
    if (!f.contexto.dados.PedidoCarregado())
        return std::nullopt;
    return f.contexto.dados.pedidoId.toInt();
}

// The participant's money account, checked: it exists and is not a debit account.
void ValidarConta(records::TContas& contas, commerce::TVendedores& participante, const QString& contaNaoEncontrada,
                  const QString& tipoErrado)
{
    // On return contas is positioned on the participant's account, and the callers credit through
    // that same object. Calling Creditar without passing here first would leave it on no account.
    Variant contaId;
    participante.GetContaId(contaId);
    // The blank test comes first, so a participant without an account id is refused without a
    // lookup.
    if (core::VarIsBlank(contaId) || !contas.Localizar(contaId))
        throw core::EValidationError(contaNaoEncontrada);
    if (contas.GetTipo() == 1)
        throw core::EOperacaoInvalida(tipoErrado);
}

// Stores in each item line of the note the commission on that item's net value. The figure is not
// rounded to cents, so the sum of the lines can differ from the amounts posted, which are worked
// out from the sale's total and rounded.
void CalcularComissaoItens(TFechamentoEmCurso& f, double p1, double p2, double p3, const QString& chaveGrupo,
                           bool vendedor)
{
    const commerce::TDFItems& itens = f.contexto.venda.Itens();
    records::TNotas_Items linhas;
    for (int i = 0; i < itens.Count(); ++i) {
        const commerce::TDFItem& item = *itens.GetItem(i);
        const double v = item.GetValorLiquido();
        // A net value of 200.00 with 2, 1 and 0.5 percent gives 4.00 + 2.00 + 1.00 = 7.00 before
        // the group's share.
        double c = v * p1 / 100.0 + v * p2 / 100.0 + v * p3 / 100.0;
        core::IBundlePtr dados = core::TBundle::Create();
        dados->SetText(item.GetDadosItem());
        // The group's percentage counts only for an item whose data names a group, and a missing
        // percentage counts as zero. At 0.5 percent, a net value of 200.00 gets 1.00 more. This
        // share enters the item line only, not the broker's or seller's posted amounts.
        if (dados->Contains(QStringLiteral("CodGrupo")))
            c += v * dados->GetFloatDef(chaveGrupo, 0) / 100.0;
        // The sale's item and its stored line are matched by the note and this id. An item whose
        // data lacks it searches with -1.
        const int idOriginal = dados->GetIntegerDef(QStringLiteral("IdOriginal"), -1);
        if (!linhas.LocalizarPorNota(f.notaId, Variant(idOriginal)))
            continue; // a cancelled item: never stored
        linhas.Edit();
        if (vendedor)
            linhas.SetNvrComissaoVend(c);
        else
            linhas.SetNvrComissaoCorr(c);
        linhas.Save();
    }
}

// Adds to what the document already holds: 3.00 there and 2.50 here give 5.50. A second call for
// the same sale would therefore count the commission twice. Nothing happens when the closing has
// no document.
void SomarComissaoDocumento(nfe::TNotas& documentos, double valor, bool corretor)
{
    if (documentos.IsEmpty())
        return;
    documentos.Edit();
    if (corretor)
        documentos.SetNValorComissaoCorretor(documentos.GetNValorComissaoCorretor() + valor);
    else
        documentos.SetNValorComissao(documentos.GetNValorComissao() + valor);
    documentos.Save();
}

} // namespace

QString DescricaoComissao(int numeroCaixa, nfe::TNotas& documentos, const QString& tipo, double percentual,
                          double base)
{
    // The trimmed copy only decides whether there is a name. A name made of blanks gives
    // "CONSUMIDOR", while a real one is written as the document holds it.
    const QString nome = documentos.GetANomeCliente().trimmed();
    return core::Format(QStringLiteral("CMS CX/CF %.3d/%s (%% %s: %f%%, BC: %.2f), %s"), numeroCaixa,
                        documentos.GetDocumento(), tipo, percentual, base,
                        nome.isEmpty() ? QStringLiteral("CONSUMIDOR") : documentos.GetANomeCliente());
}

// The three percentages are summed, so their order does not matter, and a caller with fewer passes
// zero. The group's percentage is not an argument: it is read from each item's data under the key
// given here.
void CalcularComissaoVendedorItens(TFechamentoEmCurso& f, double p1, double p2, double p3)
{
    CalcularComissaoItens(f, p1, p2, p3, QStringLiteral("PercComissaoGrupoVendedor"), true);
}

void CalcularComissaoCorretorItens(TFechamentoEmCurso& f, double p1, double p2, double p3)
{
    CalcularComissaoItens(f, p1, p2, p3, QStringLiteral("PercComissaoGrupoCorretor"), false);
}

// Keeps with the invoice entry the figures that led to its percentages: a discount of 5, an
// average term of 30 and a sale on term give
// {"perc_desc_venda":5,"prazo_medio":30,"venda_prazo":true}.
QString DetalhesComissao(double percDesconto, int prazoMedio, bool vendaPrazo)
{
    QJsonObject o;
    o.insert(QStringLiteral("perc_desc_venda"), percDesconto);
    o.insert(QStringLiteral("prazo_medio"), prazoMedio);
    o.insert(QStringLiteral("venda_prazo"), vendaPrazo);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// ---- product groups ----------------------------------------------------------------------

void LancarComissoesPorClasse(TFechamentoEmCurso& f)
{
    const int numeroCaixa = NumeroCaixaFechamento(f);
    TDadosVenda& d = f.contexto.dados;
    const TRotulos rotulos(f, numeroCaixa);
    const bool usarFatura = data::Config().GetUsarFaturaComissoes();
    const int usuario = data::CodigoUsuarioAtual().value_or(0);

    struct TClasse
    {
        int codigo;
        QString descricao;
        double percVendedor, percCorretor;
        double bcVendedor, bcCorretor;
        double vrVendedor, vrCorretor;
    };
    // The classes are copied here and the query closed before the first posting, so no result set
    // is open while invoices and accounts are written.
    std::vector<TClasse> classes;
    {
        data::IConsultaPtr q = data::Connection().GetDefaultSession()->NewConsulta();
        // One row per product class, with the base and commission summed over the note's items of
        // status 'E'. The items have to be stored in notas_items before this runs. The inner joins
        // drop an item whose product or class is not found, so it earns no class commission.
        q->SetSQL({QStringLiteral("select "),
                   QStringLiteral(" c.acodclasse, c.adescricao, c.ncomissao_vend, c.ncomissao_corretor, "
                                  "c.ncomissao_gerente, "),
                   QStringLiteral(" sum(ni.vr_liq) vr_bc_vendedor, sum((ni.vr_liq * c.ncomissao_vend) * 0.01) "
                                  "vr_comissao_vendedor, "),
                   QStringLiteral(" sum(ni.vr_liq) vr_bc_corretor, sum((ni.vr_liq * c.ncomissao_corretor) * 0.01) "
                                  "vr_comissao_corretor, "),
                   QStringLiteral(" sum(ni.vr_liq) vr_bc_gerente, sum((ni.vr_liq * c.ncomissao_gerente) * 0.01) "
                                  "vr_ncomissao_gerente "),
                   QStringLiteral("from produtos p "),
                   QStringLiteral(" inner join notas_items ni on (p.acodproduto = ni.acodproduto) "),
                   QStringLiteral(" inner join notas n on (ni.nota_id = n.id) "),
                   QStringLiteral(" inner join classes c on (p.aclasse = c.acodclasse) "),
                   QStringLiteral("where ni.nota_id = :nota_id and ni.astatus = 'E' "),
                   QStringLiteral("group by 1, 2, 3, 4, 5 ")});
        q->ParamByName(QStringLiteral("nota_id")).SetValue(Variant(f.notaId));
        q->Open();
        while (!q->GetEof()) {
            classes.push_back({q->FieldByName(QStringLiteral("acodclasse")).AsInteger(),
                               q->FieldByName(QStringLiteral("adescricao")).AsString(),
                               q->FieldByName(QStringLiteral("ncomissao_vend")).AsFloat(),
                               q->FieldByName(QStringLiteral("ncomissao_corretor")).AsFloat(),
                               q->FieldByName(QStringLiteral("vr_bc_vendedor")).AsFloat(),
                               q->FieldByName(QStringLiteral("vr_bc_corretor")).AsFloat(),
                               q->FieldByName(QStringLiteral("vr_comissao_vendedor")).AsFloat(),
                               q->FieldByName(QStringLiteral("vr_comissao_corretor")).AsFloat()});
            q->Next();
        }
        q->Close();
    }

    struct TParticipante
    {
        Variant id;
        bool vendedor;
    };
    // Seller and broker go through the same steps for each class and differ only in the
    // percentage, amount and texts picked by the vendedor flag.
    const TParticipante participantes[] = {{d.vendedorId, true}, {d.corretorId, false}};
    std::map<int, commerce::TFaturaComissoesPtr> faturas;
    double total = 0;
    for (const TClasse& c : classes) {
        for (const TParticipante& p : participantes) {
            // Rounded for each class, not on the total: two classes worth 1.004 each post 1.00 and
            // 1.00, and total becomes 2.00.
            const double valor = core::RoundCents(p.vendedor ? c.vrVendedor : c.vrCorretor);
            const double perc = p.vendedor ? c.percVendedor : c.percCorretor;
            const double base = p.vendedor ? c.bcVendedor : c.bcCorretor;
            const bool temParticipante = !core::VarIsBlank(p.id);
            if (usarFatura) {
                // After rounding to cents this lets one cent through and stops zero. A blank
                // participant takes the same way out, which also protects the toInt below from a
                // blank id.
                if (!temParticipante || valor <= 0.001) {
                    const QString quem = p.vendedor ? QStringLiteral("vendedor") : QStringLiteral("corretor");
                    QString texto;
                    if (rotulos.pedido)
                        texto = core::Format(QStringLiteral("Baixa no Caixa %.3d, Doc.: %s.%s, Ped.: %s%.10d: Comissão "
                                                            "sobre as classes de produto para o %s não gerada porque "
                                                            "o valor não chega a %m"),
                                             rotulos.caixa, rotulos.modelo, rotulos.documento, rotulos.siglaPedido,
                                             rotulos.numeroPedido, quem, kMinimo);
                    else
                        texto = core::Format(QStringLiteral("Baixa no Caixa %.3d, Doc.: %s.%s: Comissão sobre as "
                                                            "classes de produto não gerada para o %s porque o valor "
                                                            "não chega a %m"),
                                             rotulos.caixa, rotulos.modelo, rotulos.documento, quem, kMinimo);
                    LogSistema(texto);
                    continue;
                }
                const int id = p.id.toInt();
                // One invoice per participant, opened at the first amount to post and reused for
                // the later classes. The key is the participant's code, so a seller and a broker
                // with the same code share one invoice.
                commerce::TFaturaComissoesPtr& fatura = faturas[id];
                if (!fatura)
                    fatura = commerce::TFaturaComissoes::CreateAtual(data::Connection().GetDefaultSession(),
                                                                     data::EmpresaAtual(), id);
                // The entry's details repeat the note, class, percentage and amount as a list with
                // a single item, so the entry can be traced back to the class that produced it.
                QJsonObject item;
                item.insert(QStringLiteral("nota_id"), f.notaId);
                item.insert(QStringLiteral("cod_classe"), c.codigo);
                item.insert(QStringLiteral("percentual"), perc);
                item.insert(QStringLiteral("valor"), valor);
                QJsonObject detalhes;
                detalhes.insert(QStringLiteral("itens"), QJsonArray{item});
                fatura->AdicionarLancamento(
                    core::Format(QStringLiteral("CMS GRP %.3d-%s"), c.codigo, c.descricao),
                    commerce::TOrigemComissao::Grupo, d.dataHoraVenda, NotaId(f), PedidoId(f), Valor4(base), perc,
                    Valor4(valor), usuario, QString::fromUtf8(QJsonDocument(detalhes).toJson(QJsonDocument::Compact)),
                    std::nullopt);
                total += valor;
            } else if (temParticipante && valor > 0) {
                // In account mode the participant and the account are located again for each
                // class. A blank participant or an amount of zero is passed over without a log
                // line.
                commerce::TVendedores vendedores;
                if (!vendedores.Localizar(p.id))
                    throw core::EValidationError(
                        core::Format(p.vendedor ? QStringLiteral("Vendedor '%s' não cadastrado")
                                                : QStringLiteral("Corretor '%s' não cadastrado"),
                                     p.id.toString()));
                records::TContas contas;
                // Also positions contas on the account that Creditar uses below.
                ValidarConta(contas, vendedores,
                             p.vendedor ? QStringLiteral("Conta do vendedor não encontrada")
                                        : QStringLiteral("Conta do corretor não encontrada"),
                             p.vendedor ? QStringLiteral("O tipo de conta do vendedor deveria ser 'Crédito'")
                                        : QStringLiteral("O tipo de conta do corretor deveria ser 'Crédito'"));
                // Class 7 named "BEBIDAS" gives "GRP (007-BEBIDAS)", which goes into the account
                // entry's description in the place where the other postings put a short tag.
                const QString tag = core::Format(QStringLiteral("GRP (%.3d-%s)"), c.codigo, c.descricao);
                contas.Creditar(DescricaoComissao(numeroCaixa, f.documentos, tag, perc, base), usuario, valor,
                                d.dataHoraVenda, Variant::null(), Variant::null());
                total += valor;
            }
        }
    }
    if (!f.documentos.IsEmpty()) {
        f.documentos.Edit();
        // total holds the seller's and the broker's amounts of all classes together. It replaces
        // the stored value, so an amount the seller's posting had added before would be lost.
        f.documentos.SetNValorComissao(total);
        f.documentos.Save();
    }
}

// ---- broker --------------------------------------------------------------------------------

void LancarComissaoCorretor(TFechamentoEmCurso& f)
{
    const int numeroCaixa = NumeroCaixaFechamento(f);
    // A sale without a broker leaves quietly; the log lines below are for a broker whose
    // commission the configuration turns off.
    if (core::VarIsBlank(f.contexto.dados.corretorId))
        return;
    if (data::Config().GetRegistrarComissoes()) {
        RegistrarComissaoCorretor(f);
        return;
    }
    // Built only on this path, because its constructor may look the order up in the database.
    const TRotulos r(f, numeroCaixa);
    if (r.pedido)
        LogSistema(r.Doc(QStringLiteral(": Comissão não gerada para o corretor, porque está o sistema não está "
                                        "configurado para registrar comissões")));
    else
        LogSistema(r.Doc(QStringLiteral(": Comissão não gerada o corretor, porque está o sistema não está "
                                        "configurado para registrar comissões")));
}

void RegistrarComissaoCorretor(TFechamentoEmCurso& f)
{
    const int numeroCaixa = NumeroCaixaFechamento(f);
    TContextoVenda& ctx = f.contexto;
    TDadosVenda& d = ctx.dados;
    commerce::TVendedores corretores;
    // The tests for a blank broker and for the configuration are in LancarComissaoCorretor. A
    // direct call skips them, and a broker that is not found ends here with an error.
    if (!corretores.Localizar(d.corretorId))
        throw core::EValidationError(QStringLiteral("Cadastro do corretor não encontrado"));

    const TPrazos prazos = Prazos(f);
    const double desconto = ctx.venda.GetPercDesconto();
    const double total = ctx.venda.GetTotal();
    // The range is chosen by the sale's average term and its discount percentage; with no matching
    // range the percentage is 0 and so is the amount.
    const double percFaixa = TComissoes_Faixas::PercentualCorretor(prazos.prazoMedio, desconto);
    const double vrFaixa = core::RoundCents(total * percFaixa * 0.01);
    // The term percentage needs both a payment on term and a sale on term; in the other cases the
    // broker's ordinary percentage applies. A total of 200.00 at 1.5 percent gives 3.00.
    const double percCorretor = prazos.pagamentoPrazo && prazos.vendaPrazo ? corretores.GetPercComissaoPrazo()
                                                                           : corretores.GetPercComissao();
    const double vrCorretor = core::RoundCents(total * percCorretor * 0.01);
    const bool algum = vrCorretor > kMinimo || vrFaixa > kMinimo;
    const bool usarFatura = data::Config().GetUsarFaturaComissoes();

    // Checked before anything is written: the closing goes on after a refusal here.
    records::TContas contas;
    // The account is required only when there is something to credit to it. Invoice mode does not
    // use the account, and a broker with no amount above the minimum passes without one.
    if (algum && !usarFatura)
        ValidarConta(contas, corretores,
                     core::Format(QStringLiteral("Não foi possível registrar a comissão do corretor %d porque a conta "
                                                 "não foi encontrada."),
                                  d.corretorId.toInt()) +
                         QStringLiteral("\nCrie uma Conta do tipo Crédito p/ o Vendedor e tente novamente"),
                     QStringLiteral("O tipo de conta do corretor deveria ser 'Crédito'"));

    // Comes before the test of algum, so the item lines are written even when no amount is large
    // enough to post. The zero stands for the global percentage, which only the seller has.
    CalcularComissaoCorretorItens(f, 0, percCorretor, percFaixa);
    if (!algum)
        return;

    const TRotulos r(f, numeroCaixa);
    const int usuario = data::CodigoUsuarioAtual().value_or(0);
    // The broker's own percentage and the range's percentage become separate entries, each with
    // its own origin, and each is tested against the minimum. One can be posted while the other is
    // only logged.
    if (usarFatura) {
        auto fatura = commerce::TFaturaComissoes::CreateAtual(data::Connection().GetDefaultSession(),
                                                              data::EmpresaAtual(), d.corretorId.toInt());
        const QString detalhes = DetalhesComissao(desconto, prazos.prazoMedio, prazos.vendaPrazo);
        if (vrCorretor > kMinimo)
            fatura->AdicionarLancamento(DescricaoComissao(numeroCaixa, f.documentos, QStringLiteral("CORR"),
                                                          percCorretor, total),
                                        commerce::TOrigemComissao::Corretor, d.dataHoraVenda, NotaId(f), PedidoId(f),
                                        Valor4(total), percCorretor, Valor4(vrCorretor), usuario, detalhes,
                                        std::nullopt);
        else
            LogSistema(r.Doc(QStringLiteral(": Comissão não gerada para o corretor porque o valor não chega a R$ 0,01")));
        if (vrFaixa > kMinimo) {
            fatura->AdicionarLancamento(DescricaoComissao(numeroCaixa, f.documentos, QStringLiteral("FAIXA"),
                                                          percFaixa, total),
                                        commerce::TOrigemComissao::Faixa, d.dataHoraVenda, NotaId(f), PedidoId(f),
                                        Valor4(total), percFaixa, Valor4(vrFaixa), usuario, detalhes, std::nullopt);
        } else {
            const QString resto = QStringLiteral(
                ": Comissão não gerada para o corretor sobre a faixa de descontos, porque o valor não chega a R$ 0,01");
            // Without a fiscal document the usual line would show an empty model and number, so
            // this one names just the till and the order.
            if (!r.temDocumento)
                LogSistema(core::Format(QStringLiteral("Baixa no Caixa %.3d, Ped.: %s%.10d"), r.caixa, r.siglaPedido,
                                        r.numeroPedido) +
                           resto);
            else
                LogSistema(r.Doc(resto));
        }
        return;
    }

    // Reached only with algum true in account mode, so ValidarConta has already positioned contas
    // on the broker's account.
    if (vrCorretor > kMinimo)
        contas.Creditar(DescricaoComissao(numeroCaixa, f.documentos, QStringLiteral("CORR"), percCorretor, total),
                        usuario, vrCorretor, d.dataHoraVenda, Variant::null(), Variant::null());
    else
        LogSistema(r.CF(QStringLiteral(": Comissão (% corretor) não gerada porque o valor não chega a R$ 0,01")));
    if (vrFaixa > kMinimo)
        contas.Creditar(DescricaoComissao(numeroCaixa, f.documentos, QStringLiteral("FAIXA"), percFaixa, total),
                        usuario, vrFaixa, d.dataHoraVenda, Variant::null(), Variant::null());
    else
        LogSistema(r.CF(QStringLiteral(": Comissão (% faixa) não gerada porque o valor não chega a R$ 0,01")));
    SomarComissaoDocumento(f.documentos, vrCorretor + vrFaixa, true);
}

// ---- seller --------------------------------------------------------------------------------

void LancarComissaoVendedor(TFechamentoEmCurso& f)
{
    const int numeroCaixa = NumeroCaixaFechamento(f);
    TContextoVenda& ctx = f.contexto;
    TDadosVenda& d = ctx.dados;
    // A sale without a seller has nothing to post and writes no log line.
    if (core::VarIsBlank(d.vendedorId))
        return;
    if (!data::Config().GetRegistrarComissoes()) {
        const TRotulos r(f, numeroCaixa);
        LogSistema(r.Doc(QStringLiteral(
            ": Comissão não gerada porque está o sistema não está configurado para registrar comissões")));
        return;
    }
    commerce::TVendedores vendedores;
    if (!vendedores.Localizar(d.vendedorId))
        throw core::EValidationError(QStringLiteral("Cadastro do vendedor não encontrado"));

    const TPrazos prazos = Prazos(f);
    const double desconto = ctx.venda.GetPercDesconto();
    const double total = ctx.venda.GetTotal();
    const double percFaixa = TComissoes_Faixas::PercentualVendedor(prazos.prazoMedio, desconto);
    const double vrFaixa = core::RoundCents(total * percFaixa / 100.0);
    const double percVendedor = vendedores.GetPercComissao();
    const double vrVendedor = core::RoundCents(total * percVendedor / 100.0);
    // The global percentage comes from the configuration, not from the seller's record, and is
    // chosen between term and cash by the same double condition as the broker's percentage.
    const double percGlobal = prazos.pagamentoPrazo && prazos.vendaPrazo ? data::Config().GetComissaoPrazo()
                                                                         : data::Config().GetComissaoVista();
    // With a total of 200.00 and 2, 1 and 0.5 percent for seller, range and global, the amounts
    // are 4.00, 2.00 and 1.00. Each is rounded by itself.
    const double vrGlobal = core::RoundCents(total * percGlobal / 100.0);
    const bool algum = vrVendedor > kMinimo || vrFaixa > kMinimo || vrGlobal > kMinimo;
    const bool usarFatura = data::Config().GetUsarFaturaComissoes();

    // Checked before anything is written: the closing goes on after a refusal here.
    records::TContas contas;
    // One amount above the minimum is enough to require the account, since the three are credited
    // to the same one. The check has to stay ahead of the item lines written next, so that a
    // refusal leaves them untouched.
    if (algum && !usarFatura)
        ValidarConta(contas, vendedores,
                     core::Format(QStringLiteral("Não foi possível registrar a comissão do vendedor %d porque a conta "
                                                 "não foi encontrada."),
                                  d.vendedorId.toInt()) +
                         QStringLiteral("\nCrie uma Conta do tipo Crédito p/ o Vendedor e tente novamente"),
                     QStringLiteral("O tipo de conta do vendedor deveria ser 'Crédito'"));

    // Written before the early return below, so the items get their commission even when none of
    // the three amounts is posted.
    CalcularComissaoVendedorItens(f, percFaixa, percVendedor, percGlobal);
    if (!algum)
        return;

    const TRotulos r(f, numeroCaixa);
    const int usuario = data::CodigoUsuarioAtual().value_or(0);
    struct TValor
    {
        double valor, perc;
        commerce::TOrigemComissao origem;
        // The tags are plain ASCII and are read with fromLatin1. The two log texts hold accented
        // letters and have to go through fromUtf8, or they would come out garbled.
        const char* tag;
        const char* semFatura; // the line of the invoice mode, after the document
        const char* semConta;  // the line of the account mode, after the till and document
    };
    // Ties each amount to its percentage, origin, tag and log texts, so both modes can run the
    // same loop. A new kind of seller commission needs a row here and also its share in algum, in
    // the item calculation and in the sum at the end.
    const TValor valores[] = {
        {vrVendedor, percVendedor, commerce::TOrigemComissao::Venda, "VND",
         ": Comissão não gerada para o vendedor, porque o valor não chega a R$ 0,01",
         ": Comissão (% vendedor) não gerada porque o valor não chega a R$ 0,01"},
        {vrFaixa, percFaixa, commerce::TOrigemComissao::Faixa, "FAIXA",
         ": Comissão não gerada para o vendedor sobre a faixa de descontos, porque o valor não chega a R$ 0,01",
         ": Comissão (% faixa) não gerada porque o valor não chega a R$ 0,01"},
        {vrGlobal, percGlobal, commerce::TOrigemComissao::Global, "GBL",
         ": Comissão global não gerada para o vendedor, porque o valor não chega a R$ 0,01",
         ": Comissão (% global) não gerada porque o valor não chega a R$ 0,01"},
    };
    // The invoice is opened once and receives up to three entries, which share the same details
    // because discount and term belong to the sale, not to one percentage.
    if (usarFatura) {
        auto fatura = commerce::TFaturaComissoes::CreateAtual(data::Connection().GetDefaultSession(),
                                                              data::EmpresaAtual(), d.vendedorId.toInt());
        const QString detalhes = DetalhesComissao(desconto, prazos.prazoMedio, prazos.vendaPrazo);
        for (const TValor& v : valores) {
            if (v.valor > kMinimo)
                fatura->AdicionarLancamento(
                    DescricaoComissao(numeroCaixa, f.documentos, QString::fromLatin1(v.tag), v.perc, total), v.origem,
                    d.dataHoraVenda, NotaId(f), PedidoId(f), Valor4(total), v.perc, Valor4(v.valor), usuario,
                    detalhes, std::nullopt);
            else
                LogSistema(r.Doc(QString::fromUtf8(v.semFatura)));
        }
    } else {
        // Each amount is a separate credit in the seller's account, told apart by the tag in its
        // description.
        for (const TValor& v : valores) {
            if (v.valor > kMinimo)
                contas.Creditar(DescricaoComissao(numeroCaixa, f.documentos, QString::fromLatin1(v.tag), v.perc, total),
                                usuario, v.valor, d.dataHoraVenda, Variant::null(), Variant::null());
            else
                LogSistema(r.CF(QString::fromUtf8(v.semConta)));
        }
    }
    // Reached after either mode. In the example of 4.00, 2.00 and 1.00 the document's commission
    // grows by 7.00, on top of any class commission already stored there.
    SomarComissaoDocumento(f.documentos, vrVendedor + vrFaixa + vrGlobal, false);
}

} // namespace salecore
