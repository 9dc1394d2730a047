/*
 * Takes products into the open sale and applies discounts and surcharges to it. An entry typed or
 * scanned is split into quantity and code, the product is looked up and weighed if needed, and
 * VenderItem checks it before adding it to the sale. Discount keys put the controller into a
 * discount state, and a later Enter reads the amount and applies it. Everything works on the
 * shared context: the sale, the screen, the coupon view and the recovery writer, so a change
 * usually has to reach all four. The NCM and class caches last for one sale and are emptied before
 * the next one opens.
 */
#include "salecore/ItensVenda.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "commerce/BaseProdutos.h"
#include "commerce/Desconto.h"
#include "commerce/Estoque.h"
#include "core/Bundle.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/FormatSettings.h"
#include "core/LimiteValor.h"
#include "core/Logger.h"
#include "core/Rounding.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "platform/Balanca.h"
#include "salecore/VisaoCupom.h"

namespace salecore {

namespace {

constexpr int kTempoLimiteBalancaMs = 5000;
// The position of a type in this string is the number the item stores: "2" gives 1, "3" gives 2,
// "S" gives 8. VendaTemServicos and ApenasServicosNaVenda test those numbers, so reordering the
// string would change which stored items count as services.
const QString kTiposProduto = QStringLiteral("12345678SAP");

bool EhServico(const QString& tipo)
{
    // These two types are the ones stored as 1 and 2 through kTiposProduto, so this test and the
    // numeric one in VendaTemServicos must change together.
    return tipo == u"2" || tipo == u"3";
}

// An order is loaded when its id holds a value (neither Null nor unassigned).
bool TemFracao(double quantidade)
{
    // Compares what is left after the whole part with the tolerance, so 1.5 has a fraction and 3
    // has none, and floating-point noise just above a whole number does not make a sale
    // fractional.
    return std::fabs(quantidade - std::trunc(quantidade)) > core::AmountTolerance;
}

// The money-text conversion: pt-BR decimal comma; false for anything else.
bool TextoParaValor(const QString& texto, double& valor)
{
    long double v = 0;
    // On a failed conversion `valor` keeps what the caller put there, so callers that ignore the
    // result must set it first, as the price label does with 0.
    if (!core::TryStrToFloat(texto, v))
        return false;
    valor = static_cast<double>(v);
    return true;
}

core::ILoggerPtr Log()
{
    return core::Logger();
}

// The volumes of the sale: its items, a cancelled one no more.
int ItensNaoCancelados(const commerce::TDFItems& itens)
{
    int n = 0;
    for (int i = 0; i < itens.Count(); ++i)
        n += itens.GetItem(i)->GetCancelado() ? 0 : 1;
    return n;
}

} // namespace

TItensVenda::TItensVenda(TContextoVenda& contexto)
    : m_ctx(contexto)
{
    // The setting is read once here, so a change to it reaches stock checking only with a new
    // object.
    try {
        m_venderSemEstoque = data::Config().GetVenderSemEstoque();
    } catch (const std::exception&) {
        // No company parameters (a screen without a database): stock is checked.
        m_venderSemEstoque = false;
    }
    LigarEventosVenda();
}

// The handlers hold a reference to the screen, and the sale belongs to the context, so it may live
// on after this object. Left in place they could call a screen already gone. The sale has one slot
// for each event: a second TItensVenda on the same sale would replace these handlers, and the
// first one destroyed would clear them.
TItensVenda::~TItensVenda()
{
    m_ctx.venda.OnItemInsertion = nullptr;
    m_ctx.venda.OnItemDeletion = nullptr;
    m_ctx.venda.OnTotalChange = nullptr;
}

void TItensVenda::LigarEventosVenda()
{
    ITelaOperacoesVenda& tela = m_ctx.tela;
    // The lambdas capture the screen and not `this`, so they depend only on the screen's lifetime.
    // The item count shown leaves out cancelled items, the same count CancelarItemPorNumero shows.
    m_ctx.venda.OnItemInsertion = [&tela](commerce::TzvDocFiscal* doc, commerce::TDFItem* item) {
        tela.MostrarUltimoItem(static_cast<double>(item->GetQuant()), item->GetUnidade(),
                               static_cast<double>(item->GetValorUnit()), ItensNaoCancelados(doc->Itens()));
    };
    m_ctx.venda.OnItemDeletion = [&tela](commerce::TzvDocFiscal* doc, commerce::TDFItem*) {
        tela.MostrarItemRemovido(ItensNaoCancelados(doc->Itens()));
    };
    m_ctx.venda.OnTotalChange = [&tela](commerce::TzvDocFiscal* doc) {
        // A list being emptied shows its totals once, when empty: each total of the way
        // would weigh every remaining item again.
        if (doc->Esvaziando() && doc->Itens().Count() > 0)
            return;
        // The subtotal is worked out once and handed to GetTotalDoSubtotal, so the total is built
        // on the same figure that is shown beside it.
        const core::Extended subtotal = doc->GetSubtotal();
        tela.MostrarTotais(static_cast<double>(subtotal), static_cast<double>(doc->GetTotalDoSubtotal(subtotal)));
    };
}

bool TItensVenda::VendaAberta() const
{
    // Estado is a set of bits, several of which may be on together, so it is masked and not
    // compared for equality.
    return m_ctx.venda.Estado() & commerce::TzvDocFiscal::EstadoAberto;
}

void TItensVenda::EscreverDisplay(const QString& texto)
{
    m_ctx.tela.LimparDisplay();
    m_ctx.tela.EscreverDisplay(texto);
}

// ---- entry points ----------------------------------------------------------------------------

bool TItensVenda::ExecutarEnter(TRotinaEnter rotina, const QString& entrada)
{
    // The result tells whether the routine was handled here, not whether an item was sold or a
    // discount given; false leaves the Enter to the caller. Refusals still return true or leave as
    // an exception.
    switch (rotina) {
    case TRotinaEnter::NovoItem:
        // A screen without a products module (no database) leaves item entry to others.
        if (!m_ctx.produtos)
            return false;
        LocalizarProduto(entrada);
        return true;
    case TRotinaEnter::DescontoUnit:
        EnterDescontoUnit(entrada);
        return true;
    case TRotinaEnter::DescontoSubtotal:
        EnterDescontoSubtotal(entrada);
        return true;
    default:
        return false;
    }
}

bool TItensVenda::ExecutarAcao(TAcaoVenda acao)
{
    switch (acao) {
    case TAcaoVenda::actDescontoUnitValor: return TeclaDesconto(true, false);
    case TAcaoVenda::actDescontoUnitPercentual: return TeclaDesconto(true, true);
    case TAcaoVenda::actDescontoSubtotalValor: return TeclaDesconto(false, false);
    case TAcaoVenda::actDescontoSubtotalPercentual: return TeclaDesconto(false, true);
    default: return false;
    }
}

// ---- item entry ------------------------------------------------------------------------------

bool TItensVenda::InterpretarCodigo(const QString& texto, double& quantidade, QString& codigo)
{
    Log()->Debug(core::Format(QStringLiteral("Interpretando código digitado: %s"), texto));
    quantidade = 0;
    bool ok = false;
    if (texto.size() == 13 && texto.startsWith(u'2') && !texto.contains(u'*')) {
        // The configured start counts from 1 and mid counts from 0, hence the minus one; the max
        // calls keep a zero or negative setting from reaching mid. With start 2 and size 4, label
        // 2001200012507 gives code 0012.
        const int ini = std::max(1, m_ctx.config.cbInternoIniCod);
        const int tam = std::max(0, m_ctx.config.cbInternoTamCod);
        codigo = texto.mid(ini - 1, tam);
        if (m_ctx.config.etiquetaBalancaPeso) {
            // Kilograms with three decimals: positions 8-9 and 10-12.
            double peso = 0;
            // Label 2001230015007 gives "01" and "500", read as 1,500, so the quantity is 1.5. An
            // unreadable weight leaves 0 and false, which the caller reports as an invalid
            // quantity.
            ok = TextoParaValor(texto.mid(7, 2) + u',' + texto.mid(9, 3), peso);
            quantidade = ok ? static_cast<double>(core::RoundABNT(peso, 3)) : 0;
        } else {
            double precoEtiqueta = 0;
            // The label carries the amount to pay: five digits of whole money and two of cents.
            // Label 2001200012507 gives 00012,50; at a price of 5.00 the quantity sold is 12.50 /
            // 5.00 = 2.5. A product not found or without a price leaves the quantity at 0, since
            // there is nothing to divide by.
            TextoParaValor(texto.mid(5, 5) + u',' + texto.mid(10, 2), precoEtiqueta);
            commerce::IProdutos* produtos = m_ctx.produtos.get();
            if (produtos && produtos->LocalizarPorCodigo(codigo)) {
                const double preco = produtos->GetPreco(static_cast<int>(m_ctx.dados.tipoTabelaPrecos));
                if (std::fabs(preco) > core::AmountTolerance) {
                    quantidade = static_cast<double>(core::RoundABNT(precoEtiqueta / preco, 3));
                    ok = true;
                }
            }
        }
    } else if (texto.contains(u'*')) {
        const int pos = texto.indexOf(u'*');
        const QString antes = texto.left(pos);
        // Only digits and commas count as a quantity, so signs and letters are turned away before
        // conversion. "1,5*789" gives 1.5 of code 789; "1,2,3*789" passes this test but fails the
        // conversion and ends with quantity 0.
        const bool numerico =
            std::all_of(antes.begin(), antes.end(), [](QChar c) { return c.isDigit() || c == u','; });
        codigo = texto.mid(pos + 1);
        double valor = 0;
        if (numerico && !antes.isEmpty() && TextoParaValor(antes, valor) && std::fabs(valor) > core::AmountTolerance) {
            quantidade = valor;
            ok = true;
        } else if (!antes.isEmpty()) {
            // "0*code", "-2*code", "A*code": a quantity was typed and it is no positive number.
            quantidade = 0;
        } else {
            // "*code": nothing was typed as quantity.
            quantidade = 1;
        }
    } else {
        codigo = texto;
        quantidade = 1;
        ok = true;
    }
    if (ok)
        Log()->Debug(core::Format(QStringLiteral("Código interpretado com sucesso: Codigo=%s; Quant=%f"), codigo,
                                  quantidade));
    return ok;
}

// Runs one entry from text to item. Refusals come out in two ways: invalid quantities and sale
// rules are thrown, while an unknown or inactive product and a failed weighing leave their text in
// m_recusa, show it and return normally. A caller that needs to know whether the item was sold
// must look at both.
void TItensVenda::LocalizarProduto(const QString& entrada)
{
    m_recusa.clear();
    if (entrada.isEmpty())
        return;
    // The destructor clears the entry line on each way out from here, exceptions included, so a
    // refused code does not stay in front of the next one. It runs last, after `entrada` has been
    // used in the messages.
    struct LimparEntrada
    {
        ControladorVenda& c;
        ~LimparEntrada() { c.LimparEntrada(); }
    } limpar{m_ctx.controlador};

    double quantidade = 0;
    QString codigo;
    if (!InterpretarCodigo(entrada, quantidade, codigo)) {
        // Separates the two false results of InterpretarCodigo: "0*789" arrives with 0 and is
        // reported, "*789" arrives with 1 and simply ends here.
        if (quantidade <= core::AmountTolerance)
            throw core::EValidationError(
                QStringLiteral("Quantidade do produto %s inválida. Apenas são permitidas quantidades positivas "
                               "maiores que zero."),
                codigo);
        return;
    }
    commerce::IProdutos* produtos = m_ctx.produtos.get();
    if (!produtos)
        throw core::EOperacaoInvalida(QStringLiteral("O cadastro de produtos não está disponível neste caixa."));

    bool achou = false;
    // One lookup is made, by the first setting that is on: bar code, then reference, then internal
    // code. A code missing under the chosen key is not tried under the others.
    if (m_ctx.config.usarCodBarras) {
        Log()->Debug(core::Format(QStringLiteral("Localizando produto por Código de Barras: %s"), codigo));
        achou = produtos->LocalizarPorCodBarras(codigo);
    } else if (m_ctx.config.referenciaOuCodigo) {
        Log()->Debug(core::Format(QStringLiteral("Localizando produto por Referência: %s"), codigo));
        achou = produtos->LocalizarPorReferencia(codigo);
    } else {
        Log()->Debug(core::Format(QStringLiteral("Localizando produto por Código: %s"), codigo));
        achou = produtos->LocalizarPorCodigo(codigo);
    }
    if (!achou) {
        EscreverDisplay(core::Format(QStringLiteral("Produto não cadastrado: %s"), entrada));
        m_ctx.tela.SomAviso();
        m_recusa = core::Format(QStringLiteral("PRODUTO NÃO CADASTRADO: %s"), entrada);
        MensagemOperadorVenda(m_recusa, QStringLiteral("AVISO IMPORTANTE"), true);
        m_ctx.tela.Bipes(3);
        return;
    }
    Log()->Debug(QStringLiteral("Produto localizado"));
    if (produtos->GetInativo()) {
        Log()->Warn(QStringLiteral("Produto Inativo"));
        m_recusa = QStringLiteral("Produto Inativo");
        AvisoVenda(m_recusa);
        m_ctx.tela.MostrarLinha(0, QString());
        return;
    }

    // Only a real scale label carries the weight; any other code of a weighed product is weighed.
    const bool etiqueta = entrada.size() == 13 && entrada.startsWith(u'2') && !entrada.contains(u'*');
    if (produtos->GetPesavel() && m_ctx.config.usarBalanca && !etiqueta) {
        Log()->Debug(QStringLiteral("Produto pesável"));
        // The scale reading below replaces the quantity, so a typed one would be silently lost;
        // the entry is refused instead.
        if (entrada.contains(u'*'))
            throw core::EValidationError(kMsgProdutoPesavelComQuantidade);
        Log()->Debug(QStringLiteral("Lendo peso..."));
        double peso = 0;
        try {
            // A scale that is not there is raised inside the try, so it takes the same path as a
            // reading that fails: logged, told to the operator, and nothing sold.
            if (!m_ctx.balanca)
                throw platform::EBalancaError(QStringLiteral("Balança não ativada"));
            // The weight is rounded to three decimals, the precision of a weight label and of the
            // quantity line on the screen. A reading of 0 is not refused here; VenderItem turns it
            // away as an invalid quantity.
            peso = static_cast<double>(core::RoundABNT(m_ctx.balanca->LerPeso(kTempoLimiteBalancaMs), 3));
        } catch (const std::exception& erro) {
            Log()->LogException(erro);
            m_recusa = QStringLiteral("Não foi possível ler o peso da Balança. Erro: \r\n") +
                       core::ExceptionMessage(erro);
            MensagemOperadorVenda(m_recusa, QStringLiteral("Vendalux - Caixa"));
            return;
        }
        Log()->Debug(core::Format(QStringLiteral("Peso lido com sucesso: %f"), peso));
        quantidade = peso;
    }
    Log()->Debug(QStringLiteral("Vendendo item..."));
    // `produtos` is passed on still positioned on the product just found: VenderItem and its
    // checks read description, unit, stock and tax data from that record, so no other lookup may
    // be made on it in between.
    VenderItem(*produtos, QString(), produtos->GetPreco(static_cast<int>(m_ctx.dados.tipoTabelaPrecos)), quantidade);
}

// Throws when the quantity asked, plus what the sale already holds of the same code, exceeds the
// stock. A sale being recovered and one with a loaded order are exempt, so their items are not
// measured against today's stock.
void TItensVenda::VerificarEstoqueDisponivel(commerce::IProdutos& produtos, double quantidade)
{
    if (m_ctx.dados.recuperando || m_ctx.dados.PedidoCarregado())
        return;
    // A service keeps no stock.
    if (!produtos.ControlaEstoque())
        return;
    double disponivel = 0;
    // When issuing, the limit is the available stock, unless the station may sell without stock.
    // Otherwise it is what sector 1 holds beyond the available stock, never below zero, and there
    // the sell-without-stock setting does not lift the check.
    if (m_ctx.controlador.ModoEmissao()) {
        if (m_venderSemEstoque)
            return;
        disponivel = produtos.GetEstoqueDisponivel();
    } else {
        disponivel = std::max(0.0, produtos.GetEstoqueSetor(core::Variant(1), commerce::teAtual) -
                                       produtos.GetEstoqueDisponivel());
    }
    const QString codigo = produtos.GetCodProduto();
    // The same product may sit on several lines, so they are added up; cancelled lines no longer
    // take stock. With 10 available and 8 on the coupon, 3 more gives 10 - 11 = -1 and is refused,
    // while 2 more gives 0 and passes.
    double noCupom = 0;
    const commerce::TDFItems& itens = m_ctx.venda.Itens();
    for (int i = 0; i < itens.Count(); ++i) {
        const commerce::TDFItem* item = itens.GetItem(i);
        if (!item->GetCancelado() && item->GetCodigo() == codigo)
            noCupom += static_cast<double>(item->GetQuant());
    }
    if (disponivel - (quantidade + noCupom) < -core::AmountTolerance) {
        const QString unidade = produtos.GetUnidade();
        if (noCupom > core::AmountTolerance)
            throw core::EValidationError(
                QStringLiteral("Não há estoque suficiente do produto %s. Quantidade disponível: %2:g %1:s. Consta no "
                               "Cupom: %3:g %1:s, totalizando: %4:g"),
                codigo, unidade, disponivel, noCupom, quantidade + noCupom);
        throw core::EValidationError(
            QStringLiteral("Não há estoque suficiente do produto %s. Quantidade disponível: %g %s"), codigo,
            disponivel, unidade);
    }
}

// Throws at the first tax field that would not do, so the cashier is told one problem at a time.
// The NCM part is remembered for the sale; the CST belongs to the product and is checked each
// time.
void TItensVenda::ValidarDadosFiscais(commerce::IProdutos& produtos)
{
    const QString ncm = produtos.GetClassFiscal().trimmed();
    // The NCM register is the back office's and does not change under one sale: an NCM the
    // sale already accepted costs no trip to the server. A refusal is never kept, so a
    // register corrected meanwhile sells at the next scan, and each sale asks afresh.
    if (ncm.isEmpty() || !m_ncmsAceitos.contains(ncm)) {
        // One statement prepared once for the screen, on the read-only lookup session.
        if (!m_consultaNcm) {
            m_consultaNcm = data::Connection().GetLookupSession()->NewConsulta();
            m_consultaNcm->SetSQL({QStringLiteral("select codigo_cst_pis, codigo_cst_cofins from tabela_ncm"),
                                   QStringLiteral("where codigo = cast(:codigo as varchar(100))")});
        }
        data::IConsulta& q = *m_consultaNcm;
        if (!ncm.isEmpty()) {
            // The prepared query is used again for each NCM, and a refusal below leaves it open,
            // so it is closed before the new parameter goes in.
            q.Close();
            q.ParamByName(QStringLiteral("codigo")).SetValue(core::Variant(ncm));
            q.Open();
        }
        if (ncm.isEmpty() || q.IsEmpty())
            throw core::EValidationError(QStringLiteral("O código NCM do item não foi informado ou é inválido"));
        if (q.GetFields()[0].AsString().trimmed().isEmpty())
            throw core::EValidationError(QStringLiteral("O código CST do PIS não foi informado ou é inválido"));
        if (q.GetFields()[1].AsString().trimmed().isEmpty())
            throw core::EValidationError(QStringLiteral("O código CST do COFINS não foi informado ou é inválido"));
        // Reached only after the NCM was found with both CST codes filled in. Inserting any
        // earlier would let a refused NCM pass at its second scan.
        m_ncmsAceitos.insert(ncm);
    }
    const QString cst = produtos.GetSituacaoTributaria();
    // The code must have exactly three characters, the first being the origin digit that the next
    // test looks at.
    if (cst.size() != 3)
        throw core::EValidationError(
            QStringLiteral("O CST (Código da Situação Tributária) do item não foi informado ou é inválido"));
    if (cst.startsWith(u'1'))
        throw core::EValidationError(
            QStringLiteral("  - CST (A=1) do ICMS do item inválido para emissão de cupom fiscal. \r\n"
                           "    De acordo com o RIPI/2010, decreto nº 7.212, de 2010, art.407, inciso I, \r\n"
                           "    estabelecimento industrial ou equiparado a ele deverá, quando da saída de \r\n"
                           "    produtos tributados pelo IPI, mesmo que isento ou de alíquota zero, \r\n"
                           "    ou quando imune, obrigatariamente emitir nota fiscal modelo 1 ou 1A \r\n"
                           "    (ou NFe como sua substituta), mesmo quando efetuar vendas a varejo, \r\n"
                           "    inclusive se destinadas a consumidores, não contribuintes."));
}

// Adds the class and its three commission percentages to the item's data text. A product without a
// class, or with a class not in the table, leaves `dadosItem` as it came.
void TItensVenda::AcrescentarComissaoClasse(commerce::IProdutos& produtos, QString& dadosItem)
{
    const core::Variant classe = produtos.GetClasse();
    if (classe.isNull() || classe.toString().trimmed().isEmpty())
        return;
    // The classes' percentages are the back office's and do not change under one sale: a
    // class the open sale already looked up costs no trip to the server.
    const QString chave = classe.toString();
    auto achada = m_comissoesClasses.constFind(chave);
    if (achada == m_comissoesClasses.constEnd()) {
        if (!m_consultaClasse) {
            m_consultaClasse = data::Connection().GetLookupSession()->NewConsulta();
            m_consultaClasse->SetSQL({QStringLiteral("select "),
                                      QStringLiteral("c.ncomissao_vend, c.ncomissao_corretor, c.ncomissao_gerente from "
                                                     "classes c"),
                                      QStringLiteral("where acodclasse = :acodclasse")});
        }
        data::IConsulta& q = *m_consultaClasse;
        q.Close();
        q.ParamByName(QStringLiteral("acodclasse")).SetValue(classe);
        q.Open();
        // A class that is not found is stored too, with `achada` false, so its next item does not
        // ask the server again. This differs from the NCM cache, which keeps accepted codes only.
        TComissaoClasse comissao;
        if (!q.IsEmpty()) {
            comissao.achada = true;
            comissao.vendedor = q.GetFields()[0].AsFloat();
            comissao.corretor = q.GetFields()[1].AsFloat();
            comissao.gerente = q.GetFields()[2].AsFloat();
        }
        q.Close();
        achada = m_comissoesClasses.insert(chave, comissao);
    }
    if (!achada->achada)
        return;
    auto bundle = core::TBundle::Create();
    // The text already there is loaded first, so the entries the caller passed survive and only
    // the four names set below are written over them.
    if (!dadosItem.isEmpty())
        bundle->SetText(dadosItem);
    bundle->SetVariant(QStringLiteral("CodGrupo"), classe);
    bundle->SetFloat(QStringLiteral("PercComissaoGrupoVendedor"), achada->vendedor);
    bundle->SetFloat(QStringLiteral("PercComissaoGrupoCorretor"), achada->corretor);
    bundle->SetFloat(QStringLiteral("PercComissaoGrupoGerente"), achada->gerente);
    dadosItem = bundle->GetText();
}

// Validates the product `produtos` stands on, then shows it and adds it to the sale. The checks
// come before the sale is opened, so a refused first item does not leave an empty sale behind.
// With an order loaded the tax data is not checked, and during recovery the stock is not.
void TItensVenda::VenderItem(commerce::IProdutos& produtos, const QString& dadosItem, double precoUnitario,
                             double quantidade)
{
    Log()->Debug(m_ctx.dados.recuperando ? QStringLiteral("Inicialização: [Recuperação] Iniciando a venda de item")
                                         : QStringLiteral("Iniciando a venda de item"));
    if (TemFracao(quantidade) && !produtos.GetVendaFracionada())
        throw core::EOperacaoInvalida(
            QStringLiteral("Este produto não está configurado no cadastro do produto para venda fracionada."));
    // Once the sale is in payment its total is what the customer is paying, so no item may change
    // it.
    if (m_ctx.controlador.State() == TfrmVendaState::vsEmPagamento)
        throw core::EOperacaoInvalida(QStringLiteral("Não é possível adicionar novos itens. Cupom totalizado"));
    const QString codigo = produtos.GetCodProduto();
    if (precoUnitario <= core::AmountTolerance)
        throw core::EValidationError(QStringLiteral("Valor unitário do produto %s inválido. Apenas são permitidos "
                                                    "valores positivos maiores que zero. Atualmente: %.2m"),
                                     codigo, precoUnitario);
    if (quantidade <= core::AmountTolerance)
        throw core::EValidationError(QStringLiteral("Quantidade do produto %s inválida. Apenas são permitidas "
                                                    "quantidades positivas maiores que zero. Atualmente: %.2m"),
                                     codigo, quantidade);
    // The price and the quantity typed size the money the sale stores: the item's total and
    // the sale's stay within what the station keeps (checked before any cut to the cent,
    // which only holds amounts of that size).
    core::VerificarValor(precoUnitario, kCampoValorUnitario);
    const core::Extended bruto = static_cast<core::Extended>(precoUnitario) * quantidade;
    core::VerificarValor(static_cast<double>(bruto), kCampoTotalItem);
    // The total the sale sums, stores and prints: by the price and quantity it keeps.
    const double total = static_cast<double>(m_ctx.venda.TotalDoItem(precoUnitario, quantidade));
    core::VerificarValor(static_cast<double>(m_ctx.venda.GetSubtotal()) + total, kCampoTotalVenda);
    // Each sale asks the back office's registers afresh: what the last one learned is gone.
    if (!VendaAberta()) {
        m_ncmsAceitos.clear();
        m_comissoesClasses.clear();
    }
    VerificarEstoqueDisponivel(produtos, quantidade);
    if (!m_ctx.dados.PedidoCarregado())
        ValidarDadosFiscais(produtos);

    // In consultation mode the product is checked and shown with its price, but the sale is
    // neither opened nor changed: the method returns right after the screen lines.
    const bool consulta = m_ctx.controlador.ModoConsulta();
    if (!VendaAberta() && !consulta) {
        m_ctx.tela.IniciarNovaVenda();
        // A session nobody watches has no screen to open the sale and paint its header.
        if (!VendaAberta())
            m_ctx.venda.Abrir();
    }

    const QString totalTexto = core::Format(QStringLiteral("%.2n"), total);
    const QString descricao = produtos.GetDescricao();
    const QString unidade = produtos.GetUnidade();
    m_ctx.tela.MostrarFotoProduto(produtos.CarregarFoto());
    m_ctx.tela.LimparLinhas();
    m_ctx.tela.LimparDisplay();
    m_ctx.tela.MostrarLinha(0, descricao);
    // The price the sale keeps, cut to the cent, which the total is made of.
    m_ctx.tela.MostrarLinha(1, core::Format(QStringLiteral("%.3f %s  x  %.2n  =   %s"), quantidade, unidade,
                                            commerce::TDFItem::PrecoGuardado(precoUnitario), totalTexto));
    if (consulta)
        return;

    const QString tipo = produtos.GetTipoProduto();
    const QString legenda = EhServico(tipo) ? QStringLiteral("S") : produtos.GetLegendaAliquota();
    QString dados = dadosItem;
    auto item = std::make_unique<commerce::TDFItem>();
    // The item is filled in completely before it joins the sale, so a failure here, such as the
    // class lookup losing the server, leaves the sale as it was. The price line is blanked because
    // it announced a sale that did not happen.
    try {
        item->SetCodigo(codigo);
        item->SetDisplayText(codigo);
        item->SetDescricao(descricao);
        item->SetValorUnit(precoUnitario);
        item->SetTaxa(produtos.GetPosicaoAliquota());
        item->SetUnidade(unidade);
        item->SetQuant(quantidade);
        item->SetLegenda(legenda);
        item->SetIsento(legenda == u"I");
        item->SetDesconto(0);
        // Only a one-character type is searched, since a longer text such as "12" would also match
        // inside the string. An unknown, empty or longer type is stored as 0, the same number as
        // type "1".
        const int indice = tipo.size() == 1 ? kTiposProduto.indexOf(tipo) : -1;
        item->SetTipoProduto(static_cast<uint8_t>(std::max(0, indice)));
        AcrescentarComissaoClasse(produtos, dados);
        item->SetDadosItem(dados);
    } catch (...) {
        m_ctx.tela.MostrarLinha(1, QString());
        throw;
    }
    // The move hands the item over to the sale's list, so `item` must not be used after this line;
    // the returned pointer is the one to read from.
    commerce::TDFItem* adicionado = m_ctx.venda.Itens().Adicionar(std::move(item));
    // While a sale is being rebuilt from its recovery data, saving after each item would overwrite
    // that data with a sale only partly restored.
    if (!m_ctx.dados.recuperando)
        m_ctx.gravacao.SalvarVenda();
    m_ctx.cupom.Item(adicionado->Numero(), codigo, adicionado->GetQuant(), adicionado->GetValorUnit(), unidade,
                     descricao);
}

// ---- item helpers ---------------------------------------------------------------------------

bool TItensVenda::CancelarItemPorNumero(int numero)
{
    commerce::TDFItem* item = m_ctx.venda.Itens().LocalizarPorNumero(numero);
    if (!item)
        return false;
    Log()->Debug(core::Format(QStringLiteral("Cancelando item nº %d"), numero));
    // The item is marked and stays in the list, so the other items keep their places and the
    // coupon can still refer to it by number. False means that no item has this number; in that
    // case nothing is saved or shown.
    item->SetCancelado(true);
    m_ctx.cupom.ItemCancelado(numero, item->GetDesconto(), item->GetQuant(), item->GetValorUnit());
    // A cancelled item leaves the volumes as a removed one does.
    m_ctx.tela.MostrarItemRemovido(ItensNaoCancelados(m_ctx.venda.Itens()));
    EscreverDisplay(core::Format(QStringLiteral("Item cancelado %.3d : %.2n"), numero,
                                 static_cast<double>(item->GetValorLiquido())));
    Log()->Debug(core::Format(QStringLiteral("Item cancelado com sucesso, ID: %.d, Código: %s, Descrição: %s"),
                              numero, item->GetCodigo(), item->GetDescricao()));
    m_ctx.gravacao.SalvarVenda();
    return true;
}

bool TItensVenda::ExisteItemNaoCancelado() const
{
    return ItensNaoCancelados(m_ctx.venda.Itens()) > 0;
}

// The items of a loaded order are in the sale too, so one walk serves both cases.
bool VendaTemServicos(const commerce::TDFItems& itens)
{
    for (int i = 0; i < itens.Count(); ++i) {
        const uint8_t tipo = itens.GetItem(i)->GetTipoProduto();
        if (tipo == 1 || tipo == 2)
            return true;
    }
    return false;
}

bool TItensVenda::TemServicosNaVenda() const
{
    Log()->Debug(QStringLiteral("Verificando se tem serviços na venda..."));
    const bool tem = VendaTemServicos(m_ctx.venda.Itens());
    Log()->Debug(QStringLiteral("Verificado se tem serviços na venda. Resultado = ") +
                 (tem ? QStringLiteral("Sim") : QStringLiteral("Não")));
    return tem;
}

bool TItensVenda::ApenasServicosNaVenda() const
{
    Log()->Debug(QStringLiteral("Verificando se tem apenas serviços na venda..."));
    // Starting from "has a service" makes an empty sale answer false; starting from true would
    // call it a sale of services only. The walk stops at the first item that is not a service.
    bool apenas = TemServicosNaVenda();
    const commerce::TDFItems& itens = m_ctx.venda.Itens();
    for (int i = 0; i < itens.Count() && apenas; ++i) {
        const uint8_t tipo = itens.GetItem(i)->GetTipoProduto();
        apenas = tipo == 1 || tipo == 2;
    }
    Log()->Debug(QStringLiteral("Verificado se tem apenas serviços na venda. Resultado = ") +
                 (apenas ? QStringLiteral("Sim") : QStringLiteral("Não")));
    return apenas;
}

// ---- discount keys ---------------------------------------------------------------------------

bool TItensVenda::Recusar(const QString& texto)
{
    // Always returns true, so a key handler can show the refusal and report the key as dealt with
    // in one statement.
    m_ctx.controlador.MostrarMensagemTeclado(texto);
    return true;
}

// Every refusal that holds for a discount of the last item (`unitario`) or of the subtotal, in
// the order the cashier is told. The key stops at the first; the checks it then runs
// (`naTecla` false) look at the loaded order first, tell every refusal and look at the screen's
// state only for the item discount.
QStringList TItensVenda::RecusasDesconto(bool unitario, bool naTecla) const
{
    using S = TfrmVendaState;
    const uint8_t estado = m_ctx.venda.Estado();
    const S state = m_ctx.controlador.State();
    QStringList recusas;
    // The key's first pass leaves out the loaded order; it is caught by the second pass, which
    // TeclaDesconto runs through MostrarRecusasDesconto before changing any state.
    if (!naTecla && m_ctx.dados.PedidoCarregado())
        recusas << (unitario ? QStringLiteral("Não é possível dar desconto em um item de um(a) PV/DAV.")
                             : QStringLiteral("Não é possível dar desconto em PV/DAV."));
    if (!(estado & commerce::TzvDocFiscal::EstadoAberto))
        recusas << QStringLiteral("A venda ainda não foi aberta");
    // Last() is looked at only when the list has items. A discount given to an earlier item does
    // not matter here, as the key acts on the last one alone.
    if (m_ctx.venda.Itens().Count() == 0)
        recusas << QStringLiteral("Não há itens na venda");
    else if (unitario && m_ctx.venda.Itens().Last()->GetDesconto() > 0)
        recusas << QStringLiteral("Já foi dado um desconto unitário neste item");
    if (estado & commerce::TzvDocFiscal::EstadoPago)
        recusas << QStringLiteral("Pagamento já foi realizado");
    if (estado & commerce::TzvDocFiscal::EstadoPagamento)
        recusas << (unitario ? QStringLiteral("A venda está em pagamento")
                             : QStringLiteral("A venda já está em pagamento"));
    if (!naTecla && !unitario)
        return recusas;
    // Looks for the other kind of discount being typed: an item discount waits for a subtotal one
    // to end, and the reverse. Its own kind is no refusal, because TeclaDesconto lets a repeated
    // key pass without effect.
    if (state == (unitario ? S::vsDescontoSubtotal : S::vsDescontoUnit))
        recusas << (!unitario ? QStringLiteral("Conclua o desconto unitario e tente novamente")
                              : naTecla ? QStringLiteral("Conclua o desconto no SubTotal e tente novamente")
                                        : QStringLiteral("Conclua o desconto no subtotal e tente novamente"));
    if (state == S::vsEmPagamento)
        recusas << QStringLiteral("Conclua a operação ou tecle ESC para sair.");
    return recusas;
}

// Shows each refusal found, not just the first, and returns true when there was none.
// PodeDarDescontoUnit and PodeDarDescontoSubtotal therefore put messages on the screen; they are
// not silent queries.
bool TItensVenda::MostrarRecusasDesconto(bool unitario)
{
    const QStringList recusas = RecusasDesconto(unitario, false);
    for (const QString& texto : recusas)
        m_ctx.controlador.MostrarMensagemTeclado(texto);
    return recusas.isEmpty();
}

bool TItensVenda::PodeDarDescontoUnit()
{
    return MostrarRecusasDesconto(true);
}

bool TItensVenda::PodeDarDescontoSubtotal()
{
    return MostrarRecusasDesconto(false);
}

// Prepares the entry of a discount. The order matters: refusals first, then the repeated key, then
// the full check, and only then the state. True means the key was dealt with, not that a discount
// was given.
bool TItensVenda::TeclaDesconto(bool unitario, bool porPercentual)
{
    using S = TfrmVendaState;
    if (m_ctx.tela.SessaoVencida())
        return true;
    const QStringList recusas = RecusasDesconto(unitario, true);
    if (!recusas.isEmpty())
        return Recusar(recusas.first());
    const S alvo = unitario ? S::vsDescontoUnit : S::vsDescontoSubtotal;
    if (m_ctx.controlador.State() == alvo)
        return true;
    if (!unitario)
        m_ctx.controlador.LimparEntrada();
    if (!MostrarRecusasDesconto(unitario))
        return true;
    // The controller has logged the key and its processing.
    m_ctx.controlador.SetState(alvo);
    m_ctx.controlador.SetWaitState(porPercentual ? TWaitState::wsPercentual : TWaitState::wsValor);
    m_ctx.controlador.ProcessarEnter();
    return true;
}

// False means nothing was typed, and the callers then leave without changing anything. Text that
// is not an accepted number throws, so the discount state remains and another amount can be typed.
bool TItensVenda::LerValor(const QString& entrada, double& valor) const
{
    const QString texto = entrada.trimmed();
    if (texto.isEmpty())
        return false;
    // A refused amount must not stay in front of the next one typed (the entry may be the
    // controller's own line, so it was copied first).
    m_ctx.controlador.LimparEntrada();
    const QString campo = m_ctx.controlador.WaitState() == TWaitState::wsPercentual ? kCampoPercentualDesconto
                                                                                    : kCampoValorDesconto;
    if (!core::LerValorDigitado(texto, campo, valor))
        throw core::EValidationError(QStringLiteral("Valor inválido: %s"), texto);
    return true;
}

void TItensVenda::EnterDescontoUnit(const QString& entrada)
{
    double valor = 0;
    if (!LerValor(entrada, valor))
        return;
    ControladorVenda& c = m_ctx.controlador;
    const commerce::TDFItem* ultimo = m_ctx.venda.Itens().Last();
    if (!ultimo) {
        Recusar(QStringLiteral("Não há itens na venda"));
        return;
    }
    const double maximo = m_ctx.config.maiorDescUnit;
    if (c.WaitState() == TWaitState::wsPercentual) {
        if (valor > maximo + core::AmountTolerance) {
            AvisoVenda(QStringLiteral("Desconto Unitário maior do que o desconto máximo permitido!"));
            c.SetWaitState(TWaitState::wsValor);
            return;
        }
        DarDescontoUltimoItem(true, valor);
    } else {
        // The typed money is turned into a percentage of the item's net value to compare it with
        // the limit: 5.00 on 50.00 is 10%. A net value of zero or less is refused first, which
        // also avoids dividing by zero. The tolerance lets a discount exactly at the limit
        // through.
        const double liquido = static_cast<double>(ultimo->GetValorLiquido());
        if (liquido <= 0 || valor / liquido * 100 > maximo + core::AmountTolerance) {
            AvisoVenda(QStringLiteral("Desconto Unitário maior do que o desconto máximo permitido!"));
            c.SetWaitState(TWaitState::wsValor);
            return;
        }
        DarDescontoUltimoItem(false, valor);
    }
    c.SetState(TfrmVendaState::vsAdicionandoItem);
    // A discount is a save point too: a stop must not lose it.
    m_ctx.gravacao.SalvarVenda();
}

void TItensVenda::EnterDescontoSubtotal(const QString& entrada)
{
    double valor = 0;
    if (!LerValor(entrada, valor))
        return;
    ControladorVenda& c = m_ctx.controlador;
    const double maximo = m_ctx.config.maiorDescGlobal;
    const QString msg = QStringLiteral("Desconto Global maior do que o desconto máximo permitido!");
    if (c.WaitState() == TWaitState::wsPercentual) {
        if (valor > maximo + core::AmountTolerance) {
            AvisoVenda(msg);
            c.SetWaitState(TWaitState::wsValor);
            return;
        }
        DarDescontoSubtotalPercentual(valor);
    } else {
        // Value discounts add up, so the limit applies to what the sale would then carry.
        const double base = static_cast<double>(m_ctx.venda.GetSubtotal());
        const double acumulado = static_cast<double>(m_ctx.venda.GetValorDesconto()) + valor;
        // With a subtotal of 200.00, 10.00 already given and 15.00 typed, the sale would carry
        // 25.00, or 12.5%, so a limit of 10% refuses it although 15.00 alone is 7.5%. Percentages
        // need no such sum, since DarDescontoSubtotalPercentual refuses a second one.
        if (base <= 0 || acumulado / base * 100 > maximo + core::AmountTolerance) {
            AvisoVenda(msg);
            c.SetWaitState(TWaitState::wsValor);
            return;
        }
        DarDescontoSubtotalValor(valor);
    }
    c.SetWaitState(TWaitState::wsNone);
    c.SetState(TfrmVendaState::vsAguardandoPagamento);
    m_ctx.gravacao.SalvarVenda();
}

// ---- discounts -------------------------------------------------------------------------------

void TItensVenda::DarDescontoUltimoItem(bool porPercentual, double valor)
{
    const int n = m_ctx.venda.Itens().Count();
    if (n == 0) {
        m_ctx.controlador.MostrarMensagemTeclado(QStringLiteral("Não há itens na venda"));
        return;
    }
    // GetItem counts from 0, so the last item is at n - 1; this is a position in the list, not the
    // item number printed on the coupon.
    DarDescontoItem(n - 1, porPercentual, false, valor);
}

// Gives one item its discount, which is stored as money even when it was asked as a percentage.
// `indice` is the position in the list, and it must exist. The sale is not saved here;
// EnterDescontoUnit does that after the call.
void TItensVenda::DarDescontoItem(int indice, bool porPercentual, bool atacado, double valor)
{
    using S = TfrmVendaState;
    commerce::TDFItem* item = m_ctx.venda.Itens().GetItem(indice);
    const S state = m_ctx.controlador.State();
    // An item takes one discount. The two payment states are exempt, so there a new discount
    // replaces the one it has.
    if (item->GetDesconto() > 0 && state != S::vsPagamentoRealizado && state != S::vsCancelandoPgto) {
        m_ctx.controlador.MostrarMensagemTeclado(QStringLiteral("Desconto já foi dado neste item"));
        return;
    }
    double desconto = valor;
    if (porPercentual) {
        commerce::TDescontoPtr calculo = commerce::TDescontoFactory::Instance()->CriarDesconto();
        // The percentage is applied to quantity times unit price: 10% on 2 x 10.00 gives 2.00.
        // From here on both kinds follow the same path.
        desconto = static_cast<double>(calculo->ValorDesconto(item->GetQuant(), item->GetValorUnit(), valor));
    }
    const double bruto = static_cast<double>(item->GetValorTotal());
    // A discount equal to the item's value is refused too, so a discounted item never becomes
    // free: on 20.00 a discount of 20.00 fails and 19.99 passes. The small margin catches results
    // a hair below the full value.
    if (desconto >= bruto - 0.00001) {
        m_ctx.controlador.MostrarMensagemTeclado(
            QStringLiteral("Desconto de item inválido! O desconto não pode ser maior que o valor do item"));
        return;
    }
    if (porPercentual) {
        // The wholesale mark joins the item's data; the class commission it holds stays.
        auto bundle = core::TBundle::Create();
        if (!item->GetDadosItem().isEmpty())
            bundle->SetText(item->GetDadosItem());
        bundle->SetBoolean(QStringLiteral("DescAtacado"), atacado);
        item->SetDadosItem(bundle->GetText());
    }
    item->SetValorDesconto(desconto);
    m_ctx.cupom.DescontoUnitario(item->Numero(), desconto);
    EscreverDisplay(core::Format(QStringLiteral("Desconto unitário no item %.3d: %.2n%% = %.2n"), item->Numero(),
                                 static_cast<double>(item->GetDesconto()), desconto));
}

void TItensVenda::CancelarDescontoItem(int indice)
{
    using S = TfrmVendaState;
    commerce::TDFItem* item = m_ctx.venda.Itens().GetItem(indice);
    const S state = m_ctx.controlador.State();
    // Mirrors the guard of DarDescontoItem: an item without a discount is refused except in the
    // two payment states, where the cancellation is written to the coupon anyway.
    if (item->GetValorDesconto() == 0 && state != S::vsPagamentoRealizado && state != S::vsCancelandoPgto) {
        m_ctx.controlador.MostrarMensagemTeclado(QStringLiteral("Desconto deste item já foi cancelado"));
        return;
    }
    item->SetValorDesconto(0);
    m_ctx.cupom.CancelamentoDesconto(item->Numero());
    EscreverDisplay(core::Format(QStringLiteral("Cancelando desconto unitário no item %.3d"), item->Numero()));
    m_ctx.gravacao.SalvarVenda();
}

void TItensVenda::DarDescontoSubtotalPercentual(double percentual)
{
    commerce::TzvVenda& venda = m_ctx.venda;
    // Percentages do not add up, so a second one is refused. Zero passes this test and is set like
    // any other percentage.
    if (percentual > 0 && venda.GetPercDesconto() > 0) {
        m_ctx.controlador.MostrarMensagemTeclado(core::Format(QStringLiteral("Já foi aplicado um desconto de %.2n%% na venda"),
                                                              static_cast<double>(venda.GetPercDesconto())));
        return;
    }
    // Taken before the change because setting the percentage, the coupon or the display may throw.
    // What is kept is the money amount, which covers a discount given either way.
    const core::Extended anterior = venda.GetValorDesconto();
    try {
        venda.SetPercDesconto(percentual);
        m_ctx.cupom.DescontoSubtotal(venda.GetValorDesconto());
        EscreverDisplay(core::Format(QStringLiteral("Desconto Subtotal: %.2n%% = %.2n"), percentual,
                                     static_cast<double>(venda.GetValorDesconto())));
    } catch (...) {
        // A refused one leaves the discount the sale had.
        venda.SetValorDesconto(anterior);
        throw;
    }
}

void TItensVenda::DarDescontoSubtotalValor(double valor)
{
    commerce::TzvVenda& venda = m_ctx.venda;
    const core::Extended anterior = venda.GetValorDesconto();
    try {
        // Money discounts add up, unlike percentages. With 10.00 already given, a further 5.00
        // makes the sale carry 15.00; the coupon gets only the new 5.00, while the display shows
        // the 15.00 and its percentage.
        venda.SetValorDesconto(anterior + valor);
        m_ctx.cupom.DescontoSubtotal(valor);
        EscreverDisplay(core::Format(QStringLiteral("Desconto Subtotal: %.2n%% = %.2n"),
                                     static_cast<double>(venda.GetPercDesconto()),
                                     static_cast<double>(venda.GetValorDesconto())));
    } catch (...) {
        venda.SetValorDesconto(anterior);
        throw;
    }
}

void TItensVenda::IniciarPagamento()
{
    // The callback is optional; without one a surcharge is applied and the payment is simply not
    // started.
    if (m_iniciarPagamento)
        m_iniciarPagamento();
}

void TItensVenda::DarAcrescimoSubtotalPercentual(double percentual)
{
    commerce::TzvVenda& venda = m_ctx.venda;
    // Like the discount, a second percentage is refused, and that return comes before
    // IniciarPagamento, so a refused surcharge does not move the sale to payment.
    if (percentual > 0 && venda.GetPercAcrescimo() > 0) {
        m_ctx.controlador.MostrarMensagemTeclado(core::Format(
            QStringLiteral("Já foi aplicado um Acrescimo de %.2n%% na venda"), static_cast<double>(venda.GetPercAcrescimo())));
        return;
    }
    try {
        venda.SetPercAcrescimo(percentual);
        m_ctx.cupom.AcrescimoSubtotal(venda.GetValorAcrescimo());
        EscreverDisplay(core::Format(QStringLiteral("Acrescimo Subtotal: %.2n%% = %.2n"), percentual,
                                     static_cast<double>(venda.GetValorAcrescimo())));
    } catch (...) {
        venda.SetPercAcrescimo(0);
        throw;
    }
    IniciarPagamento();
}

void TItensVenda::DarAcrescimoSubtotalValor(double valor)
{
    commerce::TzvVenda& venda = m_ctx.venda;
    try {
        // Surcharges in money add up, and the coupon gets only the amount added now. Payment
        // starts after the try block, so a failure that is thrown on never reaches it.
        venda.SetValorAcrescimo(venda.GetValorAcrescimo() + valor);
        m_ctx.cupom.AcrescimoSubtotal(valor);
        EscreverDisplay(core::Format(QStringLiteral("Acréscimo Subtotal: %.2n%% = %.2n"),
                                     static_cast<double>(venda.GetPercAcrescimo()),
                                     static_cast<double>(venda.GetValorAcrescimo())));
    } catch (...) {
        venda.SetValorAcrescimo(0);
        throw;
    }
    IniciarPagamento();
}

void TItensVenda::AplicarPrecosAtacado()
{
    // Only retail prices are repriced, once, and never while a sale is rebuilt.
    const TTipoTabelaPrecos tabela = m_ctx.dados.tipoTabelaPrecos;
    if ((tabela != TTipoTabelaPrecos::ttpVarejoAV && tabela != TTipoTabelaPrecos::ttpVarejoAP) ||
        m_ctx.controlador.State() == TfrmVendaState::vsEmPagamento || m_ctx.dados.recuperando)
        return;
    struct Linha
    {
        double quant = 0;
        double qtAtacado = 0;
        double prAtacado = 0;
        double prVarejo = 0;
    };
    // Quantities are gathered by product code, because the wholesale minimum is for the product
    // and may be reached over several lines: two lines of 6 meet a minimum of 12.
    std::map<QString, Linha> linhas;
    commerce::TDFItems& itens = m_ctx.venda.Itens();
    std::shared_ptr<commerce::TBaseProdutos> produtos;
    for (int i = 0; i < itens.Count(); ++i) {
        const commerce::TDFItem* item = itens.GetItem(i);
        const QString codigo = item->GetCodigo();
        auto it = linhas.find(codigo);
        if (it == linhas.end()) {
            Linha linha;
            // The product register is created only when there is an item to look up, and it is
            // separate from m_ctx.produtos. Each code is looked up once, at its first line, whose
            // unit price becomes the retail price for the group.
            if (!produtos)
                produtos = std::make_shared<commerce::TBaseProdutos>();
            if (produtos->LocalizarPorCodigo(codigo)) {
                linha.qtAtacado = produtos->GetQtdeAtacado();
                linha.prAtacado = produtos->GetPrecoAtacadoAV();
            }
            linha.prVarejo = static_cast<double>(item->GetValorUnit());
            it = linhas.emplace(codigo, linha).first;
        }
        it->second.quant += static_cast<double>(item->GetQuant());
    }
    for (const auto& [codigo, linha] : linhas) {
        // A product not found keeps a minimum of 0 and is passed over here, as is one without a
        // wholesale minimum. A quantity equal to the minimum already qualifies.
        if (std::fabs(linha.qtAtacado) <= core::AmountTolerance || linha.quant < linha.qtAtacado)
            continue;
        const double varejo = static_cast<double>(core::RoundABNT(linha.prVarejo * linha.quant, 2));
        const double atacado = static_cast<double>(core::RoundABNT(linha.prAtacado * linha.quant, 2));
        if (varejo <= 0)
            continue;
        // The wholesale price is given as a percentage discount, so the unit price on the item
        // stays the retail one. With 12 units at 10.00 retail and 8.00 wholesale, 120.00 against
        // 96.00 gives 20%, applied to each line of that code. The test above keeps a retail value
        // of zero out of the division.
        const double percentual = (1 - atacado / varejo) * 100;
        for (int i = 0; i < itens.Count(); ++i) {
            if (itens.GetItem(i)->GetCodigo() == codigo)
                DarDescontoItem(i, true, true, percentual);
        }
    }
}

TItensVenda::TTotaisCupom TItensVenda::TotalizarCupom()
{
    // Only reads the sale's discount and surcharge into a copy and logs them; later changes to the
    // sale do not reach the result.
    TTotaisCupom totais;
    totais.desconto = static_cast<double>(m_ctx.venda.GetValorDesconto());
    totais.acrescimo = static_cast<double>(m_ctx.venda.GetValorAcrescimo());
    Log()->Debug(core::Format(QStringLiteral("[E=%d] Totalizando o cupom fiscal... Vr Desc = %.2m, Vr Acres = %.2m"),
                              m_ctx.dados.estagio, totais.desconto, totais.acrescimo));
    return totais;
}

} // namespace salecore
