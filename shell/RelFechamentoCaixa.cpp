/*
 * Lays out the closing report of one till session, section by section. The data is loaded into one
 * structure first, and the layout then only reads it, adding bands to the page assembly in
 * printing order. Each section sets its heading, adds its rows while summing them, and ends with a
 * footer that also removes the heading. Rows and footers must therefore list their values in the
 * order of the section's columns.
 */
#include "shell/RelFechamentoCaixa.h"

#include <QCoreApplication>

#include "core/Format.h"
#include "core/FormatSettings.h"
#include "core/Rounding.h"
#include "core/ZvFunc.h"

namespace shell {

namespace {

using salecore::TDetalheDocumento;
using salecore::TValoresPorForma;

constexpr int kDireita = Qt::AlignRight;
// Sized for the widest section: the sales need 28 + 26 + 22 mm plus ten of these columns, 281 mm
// of the 297 mm of a landscape A4 page.
constexpr double kLarguraForma = 20.5;
constexpr double kEspacoSecoes = 2;
const QColor kVermelho(255, 0, 0);

// Positions of the detail items, in millimetres.
constexpr double kXDetalhe1 = 5;
// The detail positions are fixed, so an item left out does not shift the others; the item before
// the gap gets the free width.
constexpr double kXDetalhe2 = 60;
constexpr double kXDetalhe3 = 110;
constexpr double kXDetalhe4 = 175;

// An amount with thousands separators and two decimals.
QString Dinheiro(double valor)
{
    // Rounded to cents before the zero test, so that a tiny negative remainder such as -0.004
    // prints as "0,00" and not with a minus sign.
    const double centavos = core::RoundCents(valor);
    return core::FloatToStrFixed(core::IsZero(centavos) ? 0.0 : centavos, 2, true);
}

// The rows of sections 1 to 4 print "-" for a zero amount.
QString DinheiroOuTraco(double valor)
{
    const QString texto = Dinheiro(valor);
    // Compares the finished text, so an amount that rounds to zero becomes a dash as well. It
    // depends on the exact "0,00" that the two-decimal format gives.
    return texto == QStringLiteral("0,00") ? QStringLiteral("-") : texto;
}

// Nothing for an absent number.
QString Digitos(const std::optional<qint64>& numero, int largura)
{
    return numero ? core::zvfunc::IntToStrZero(*numero, largura) : QString();
}

QString TextoDataHora(const core::DateTime& valor)
{
    return core::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), valor);
}

QString TextoDataHora(const std::optional<core::DateTime>& valor)
{
    // A missing date prints as an empty text, leaving its label or cell in place.
    return valor ? TextoDataHora(*valor) : QString();
}

// The per-form block: Dinheiro, Pix, Cheque, Boleto, Duplicata, Cartão, Vale Créd., Outros,
// Total, and Cancelado where present.
std::vector<TColunaSecao> ColunasFormas(bool comCancelado)
{
    std::vector<TColunaSecao> colunas;
    // The order must match the list built in ValoresFormas, because heading and value are paired
    // only by position. The accented titles are plain char literals, hence the UTF-8 conversion.
    for (const char* titulo : {"Dinheiro", "Pix", "Cheque", "Boleto", "Duplicata", "Cartão", "Vale Créd.", "Outros", "Total"})
        colunas.push_back({QString::fromUtf8(titulo), kLarguraForma, kDireita});
    if (comCancelado)
        colunas.push_back({QStringLiteral("Cancelado"), kLarguraForma, kDireita});
    return colunas;
}

// Gives nine values, or ten with the cancelled amount; comCancelado must be the same as in the
// ColunasFormas call of the section. The formatter is passed in because rows show a dash for zero
// while footers show "0,00".
QStringList ValoresFormas(const TValoresPorForma& f, bool comCancelado, QString (*formato)(double))
{
    QStringList valores{formato(f.dinheiro), formato(f.pix),         formato(f.cheque),
                        formato(f.boleto),   formato(f.duplicata),   formato(f.cartao),
                        formato(f.valeCredito), formato(f.outros),   formato(f.total)};
    if (comCancelado)
        valores << formato(f.cancelado);
    return valores;
}

// Takes the leading columns by value and appends to that copy, so neither the caller's list nor
// the second one changes.
std::vector<TColunaSecao> Mais(std::vector<TColunaSecao> inicio, const std::vector<TColunaSecao>& resto)
{
    inicio.insert(inicio.end(), resto.begin(), resto.end());
    return inicio;
}

// The sales and orders detail: date and time, delivery, seller, customer; with `ocultar`
// an item whose value is missing is left out.
std::vector<TItemDetalhe> DetalheDocumento(const TDetalheDocumento& d, bool ocultar)
{
    // Date and time is the one item that is present even with ocultar set.
    std::vector<TItemDetalhe> itens{{kXDetalhe1, QStringLiteral("Data/Hora:"), TextoDataHora(d.dhEmissao)}};
    if (!ocultar || d.numEntrega) {
        // The delivery number and its status share one item. With ocultar the number alone
        // decides: without it, a status is not printed either.
        QString entrega = Digitos(d.numEntrega, 6);
        if (!d.statusEntrega.isEmpty())
            entrega += u' ' + d.statusEntrega;
        itens.push_back({kXDetalhe2, QStringLiteral("Entrega:"), entrega});
    }
    if (!ocultar || !d.nomeVendedor.isEmpty())
        itens.push_back({kXDetalhe3, QStringLiteral("Vend:"), d.nomeVendedor});
    // The name decides whether the customer appears, not the code; an absent code leaves only the
    // name after the space.
    if (!ocultar || !d.nomeCliente.isEmpty())
        itens.push_back({kXDetalhe4, QStringLiteral("Cliente:"), Digitos(d.codCliente, 6) + u' ' + d.nomeCliente});
    return itens;
}

// Lays a section out: its heading band reprinted on new pages while it lasts, the rows,
// the footer. A section without rows prints nothing unless `sempre`.
class TSecao
{
public:
    // Installs the heading at once, so a section must be created only when it is to be printed,
    // and after the previous one's footer. The band is built from the member, since the parameter
    // has already been moved from. The page assembly is held by reference and must outlive the
    // section.
    TSecao(ui::TMontagemPaginas& montagem, const QString& titulo, std::vector<TColunaSecao> colunas)
        : m_montagem(montagem), m_colunas(std::move(colunas))
    {
        m_montagem.DefinirCabecalhoColunas({TqrCustomFechamentoCaixa::BandaCabecalhoSecao(titulo, m_colunas)});
    }
    void Linha(const QStringList& valores, const QColor& cor = Qt::black)
    {
        m_montagem.Adicionar(TqrCustomFechamentoCaixa::BandaValores(m_colunas, valores, cor));
    }
    void Detalhe(const std::vector<TItemDetalhe>& itens)
    {
        m_montagem.Adicionar(TqrCustomFechamentoCaixa::BandaDetalhe(itens));
    }
    // Must be the last call on the section: without it the heading would stay set for whatever
    // follows.
    void Rodape(const QStringList& valores)
    {
        m_montagem.Adicionar(TqrCustomFechamentoCaixa::BandaValores(m_colunas, valores, Qt::black, true));
        // Cleared after the totals, so they can still have the heading above them on a new page,
        // and before the gap, so that the gap cannot bring the heading back on an otherwise
        // finished section.
        m_montagem.LimparCabecalhoColunas();
        m_montagem.Adicionar(TqrCustomFechamentoCaixa::Espaco(kEspacoSecoes));
    }

private:
    ui::TMontagemPaginas& m_montagem;
    std::vector<TColunaSecao> m_colunas;
};

} // namespace

// Only keeps the session's identity and the detail switch; no data is read until AbrirDados.
TqrFechamentoCaixa::TqrFechamentoCaixa(int numeroCaixa, int sessaoId, bool exibirDetalhes)
    : m_numeroCaixa(numeroCaixa), m_sessaoId(sessaoId), m_exibirDetalhes(exibirDetalhes)
{
    SetTitulo(QString::fromUtf8(kTitulo));
    // A session without movements still gets its report, with the session line and the summary per
    // payment form.
    SetImprimirSeVazio(true);
}

void TqrFechamentoCaixa::Executar(int numeroCaixa, int sessaoId, bool exibirDetalhes)
{
    {
        TqrFechamentoCaixa relatorio(numeroCaixa, sessaoId, exibirDetalhes);
        relatorio.Mostrar();
    }
    // The inner block has destroyed the report by now, so pending events are handled after it is
    // gone.
    QCoreApplication::processEvents();
}

void TqrFechamentoCaixa::AbrirDados()
{
    // Cleared first: if the read below raises, the figures of an earlier opening do not remain.
    // Data supplied beforehand takes precedence over reading the session from the database.
    m_dados = salecore::TRelatorioFechamentoCaixa();
    m_dados = m_dadosDados ? *m_dadosDados : salecore::LerFechamentoCaixa(Sessao(), m_numeroCaixa, m_sessaoId);
}

// Expects AbrirDados to have filled m_dados. The order of the blocks below is the order on paper,
// and a section whose list is empty is skipped with its heading, except the last.
void TqrFechamentoCaixa::MontarBandas(ui::TMontagemPaginas& montagem)
{
    const salecore::TRelatorioFechamentoCaixa& dados = m_dados;

    // The session line.
    const QString sessao = core::zvfunc::IntToStrZero(dados.sessaoId, 6);
    const QString dataMov = core::FormatDateTime(QStringLiteral("dd/mm/yyyy"), dados.dataMovimento);
    const QString operador = core::Format(QStringLiteral("%.3d-%s"), dados.codOperador, dados.nomeOperador);
    // The drawing function captures the prepared texts by value, because the locals of this method
    // may be gone when the band is drawn. The extra 2 mm separate the line from the first section.
    montagem.Adicionar(ui::TBanda{kAlturaLinha + 2, [=](const ui::TDesenhoBanda& d) {
                                      const QFont negrito = ui::FonteRelatorioFixa(8, true);
                                      const QFont fonte = ui::FonteRelatorioFixa(8);
                                      const int meio = Qt::AlignLeft | Qt::AlignVCenter;
                                      d.Texto(0.5, 0, 20, kAlturaLinha, QStringLiteral("Nº Sessão"), negrito, meio);
                                      d.Texto(20.5, 0, 25, kAlturaLinha, sessao, fonte, meio);
                                      d.Texto(50, 0, 20, kAlturaLinha, QStringLiteral("Data Mov."), negrito, meio);
                                      d.Texto(70, 0, 25, kAlturaLinha, dataMov, fonte, meio);
                                      d.Texto(100, 0, 20, kAlturaLinha, QStringLiteral("Operador"), negrito, meio);
                                      d.Texto(120, 0, d.LarguraMm() - 120, kAlturaLinha, operador, fonte, meio);
                                  }});

    // 1. Sales.
    if (!dados.vendas.empty()) {
        // Three own columns precede the ten of the payment forms, so each row and the footer must
        // supply thirteen values.
        TSecao secao(montagem, QStringLiteral("Vendas"),
                     Mais({{QStringLiteral("Documento"), 28}, {QStringLiteral("Pedido"), 26},
                           {QStringLiteral("Vr Cupom"), 22, kDireita}},
                          ColunasFormas(true)));
        // Summed from the raw amounts and rounded only when printed, so the cells' rounding does
        // not add up in the footer.
        double total = 0;
        TValoresPorForma formas;
        for (const salecore::TLinhaVendaFechamento& v : dados.vendas) {
            total += v.valorContabil;
            formas += v.formas;
            // A cancelled sale differs only in its colour here; its amounts are added to the
            // totals like those of the other rows.
            secao.Linha(QStringList{v.documento, v.pedido, DinheiroOuTraco(v.valorContabil)} +
                            ValoresFormas(v.formas, true, DinheiroOuTraco),
                        v.cancelada ? kVermelho : QColor(Qt::black));
            // Sales leave out the detail items that have no value, and the whole line when details
            // are switched off.
            if (m_exibirDetalhes)
                secao.Detalhe(DetalheDocumento(v.detalhe, true));
        }
        // The empty text stands under the order column, which moves the total under the coupon
        // value. The footer uses Dinheiro, so a form without movement shows "0,00" where the rows
        // show a dash.
        secao.Rodape(QStringList{QStringLiteral("Totais"), QString(), Dinheiro(total)} +
                     ValoresFormas(formas, true, Dinheiro));
    }

    // 2. Orders: their detail lines print whatever the switch.
    if (!dados.pedidos.empty()) {
        // One leading column fewer than the sales: document and value, then the ten payment form
        // columns, 35 + 22 + 205 = 262 mm.
        TSecao secao(montagem, QStringLiteral("Pedidos"),
                     Mais({{QStringLiteral("Documento"), 35}, {QStringLiteral("Vr Pedido"), 22, kDireita}},
                          ColunasFormas(true)));
        double total = 0;
        TValoresPorForma formas;
        for (const salecore::TLinhaPedidoFechamento& p : dados.pedidos) {
            total += p.valorPedido;
            formas += p.formas;
            secao.Linha(QStringList{p.documento, DinheiroOuTraco(p.valorPedido)} +
                            ValoresFormas(p.formas, true, DinheiroOuTraco),
                        p.cancelado ? kVermelho : QColor(Qt::black));
            // With false the labels of missing items are printed too, so each order shows the same
            // four.
            secao.Detalhe(DetalheDocumento(p.detalhe, false));
        }
        secao.Rodape(QStringList{QStringLiteral("Totais"), Dinheiro(total)} + ValoresFormas(formas, true, Dinheiro));
    }

    // 3. Receipts of titles.
    if (!dados.recebimentos.empty()) {
        // Receipts have no cancelled column. The false passed here must be repeated for the rows
        // and the footer, or the value lists would no longer fit the columns.
        TSecao secao(montagem, QStringLiteral("Recebimentos"),
                     Mais({{QStringLiteral("Nº Receb."), 25}, {QStringLiteral("Valor"), 22, kDireita}},
                          ColunasFormas(false)));
        double total = 0;
        TValoresPorForma formas;
        for (const salecore::TLinhaRecebimentoFechamento& r : dados.recebimentos) {
            total += r.valor;
            formas += r.formas;
            // Eleven values: number, amount and the nine payment forms. An absent receipt number
            // leaves its cell blank and the rest in place.
            secao.Linha(QStringList{Digitos(r.numRecebimento, 9), DinheiroOuTraco(r.valor)} +
                        ValoresFormas(r.formas, false, DinheiroOuTraco));
            // The customer takes the second position here, where sales print the delivery, and so
            // has the rest of the line for the name.
            if (m_exibirDetalhes)
                secao.Detalhe({{kXDetalhe1, QStringLiteral("Data/Hora:"), TextoDataHora(r.dhPgto)},
                               {kXDetalhe2, QStringLiteral("Cliente:"), Digitos(r.codCliente, 6) + u' ' + r.nomeCliente}});
        }
        secao.Rodape(QStringList{QStringLiteral("Totais"), Dinheiro(total)} + ValoresFormas(formas, false, Dinheiro));
    }

    // 4. Payments of payables.
    if (!dados.pagamentos.empty()) {
        // Like the receipts, with a document column between number and amount; the footer
        // therefore needs an empty text in second place.
        TSecao secao(montagem, QStringLiteral("Pagamentos"),
                     Mais({{QStringLiteral("Nº Pagam."), 25},
                           {QStringLiteral("Documento"), 30},
                           {QStringLiteral("Valor"), 22, kDireita}},
                          ColunasFormas(false)));
        double total = 0;
        TValoresPorForma formas;
        for (const salecore::TLinhaPagamentoFechamento& p : dados.pagamentos) {
            total += p.valor;
            formas += p.formas;
            secao.Linha(QStringList{Digitos(p.numPagamento, 9), p.documento, DinheiroOuTraco(p.valor)} +
                        ValoresFormas(p.formas, false, DinheiroOuTraco));
            // Label and supplier are printed whether or not a name exists; only the switch
            // suppresses the line.
            if (m_exibirDetalhes)
                secao.Detalhe({{kXDetalhe1, QStringLiteral("Data/Hora:"), TextoDataHora(p.dhPgto)},
                               {kXDetalhe2, QStringLiteral("Fornecedor:"),
                                Digitos(p.codFornecedor, 6) + u' ' + p.nomeFornecedor}});
        }
        secao.Rodape(QStringList{QStringLiteral("Totais"), QString(), Dinheiro(total)} +
                     ValoresFormas(formas, false, Dinheiro));
    }

    // 5 to 9: supplies, withdrawals, expenses, advances, refunds.
    const TColunaSecao dataHora{QStringLiteral("Data/Hora"), 36};
    const TColunaSecao descricao{QString::fromUtf8("Descrição"), 80};
    const TColunaSecao formaPgto{QStringLiteral("Forma Pgto"), 40};
    const TColunaSecao valor{QStringLiteral("Valor"), 25, kDireita};
    // Selects the optional parts of the shared layout below: Suprimento drops the payment form,
    // Adiantamento adds the customer column, Ressarcimento adds a detail line, and Movimento is
    // the plain form used for withdrawals and expenses.
    enum class TTipo
    {
        Suprimento,
        Movimento,
        Adiantamento,
        Ressarcimento
    };
    // One routine lays out these five sections. It captures the column definitions and the page
    // assembly by reference, which holds because it is called only within this method.
    const auto movimentos = [&](const QString& titulo, const std::vector<salecore::TLinhaMovimentoFechamento>& linhas,
                                TTipo tipo) {
        if (linhas.empty())
            return;
        // Columns are added in printing order, and the row and footer code below repeats the same
        // conditions. A change to one of the three places must be made in the others, or amounts
        // end up under the wrong heading.
        std::vector<TColunaSecao> colunas{dataHora, descricao};
        if (tipo != TTipo::Suprimento)
            colunas.push_back(formaPgto);
        colunas.push_back(valor);
        if (tipo == TTipo::Adiantamento)
            colunas.push_back({QStringLiteral("Cliente"), 80});
        TSecao secao(montagem, titulo, colunas);
        double total = 0;
        for (const salecore::TLinhaMovimentoFechamento& m : linhas) {
            total += m.valor;
            QStringList valores{TextoDataHora(m.dataHora), m.descricao};
            if (tipo != TTipo::Suprimento)
                valores << m.descFormaPgto;
            // A zero prints as "0,00" here, without the dash used in sections 1 to 4.
            valores << Dinheiro(m.valor);
            if (tipo == TTipo::Adiantamento)
                valores << Digitos(m.codCliente, 6) + u' ' + m.nomeCliente;
            secao.Linha(valores);
            // The detail holds only what the refund has. With a customer at 175 the note starting
            // at 60 gets 114 mm; without one it runs to the right edge of the band.
            if (tipo == TTipo::Ressarcimento && m_exibirDetalhes) {
                std::vector<TItemDetalhe> itens;
                if (m.numero)
                    itens.push_back({kXDetalhe1, QStringLiteral("DOCUMENTO:"), Digitos(m.numero, 6)});
                if (!m.observacoes.isEmpty())
                    itens.push_back({kXDetalhe2, QString::fromUtf8("OBSERVAÇÂO:"), m.observacoes});
                if (m.codCliente)
                    itens.push_back({kXDetalhe4, QStringLiteral("Cliente:"), Digitos(m.codCliente, 6) + u' ' + m.nomeCliente});
                secao.Detalhe(itens);
            }
        }
        // The blanks put the total under the amount: third cell for supplies, fourth where a
        // payment form column exists. For advances the list ends there, and the customer cell
        // stays empty.
        QStringList rodape{QStringLiteral("Total"), QString()};
        if (tipo != TTipo::Suprimento)
            rodape << QString();
        rodape << Dinheiro(total);
        secao.Rodape(rodape);
    };
    // These calls fix the printing order; an empty list adds nothing, not even the gap after a
    // section.
    movimentos(QStringLiteral("Suprimentos"), dados.suprimentos, TTipo::Suprimento);
    movimentos(QStringLiteral("Sangrias"), dados.sangrias, TTipo::Movimento);
    movimentos(QStringLiteral("Despesas"), dados.despesas, TTipo::Movimento);
    movimentos(QStringLiteral("Adiantamentos"), dados.adiantamentos, TTipo::Adiantamento);
    movimentos(QStringLiteral("Ressarcimentos"), dados.ressarcimentos, TTipo::Ressarcimento);

    // 10. Card operations on POS terminals.
    if (!dados.operacoesPos.empty()) {
        TSecao secao(montagem, QString::fromUtf8("Operações no Cartão (POS)"),
                     {{QStringLiteral("POS"), 35},
                      {QStringLiteral("Op"), 10},
                      {QStringLiteral("Documento"), 30},
                      {QStringLiteral("Tipo"), 15},
                      {QStringLiteral("NSU"), 30},
                      {QString::fromUtf8("Nº Aut"), 30},
                      {QStringLiteral("Valor"), 25, kDireita},
                      {QStringLiteral("Parcelas"), 20, kDireita}});
        double total = 0;
        for (const salecore::TLinhaOperacaoCartaoPos& o : dados.operacoesPos) {
            total += o.valor;
            // Eight values for eight columns, in heading order; the instalments are a plain count
            // without decimals.
            secao.Linha({o.serial, o.op, o.documento, o.tipo, o.nsu, o.numAut, Dinheiro(o.valor),
                         QString::number(o.qtdParcelas)});
        }
        // Six texts come before the total, which lands in the seventh column, the amount. The
        // eighth, the instalments, gets no value and stays blank, as they are not summed.
        secao.Rodape({QStringLiteral("Total"), QString(), QString(), QString(), QString(), QString(), Dinheiro(total)});
    }

    // 11. Amounts per payment form: heading and footer even without rows.
    {
        // Not guarded by an empty test like the other sections: with no rows the total prints as
        // "0,00".
        TSecao secao(montagem, QStringLiteral("Resumo por Forma de Pagamento"),
                     {{QString::fromUtf8("Cód"), 15}, {QString::fromUtf8("Descrição"), 80}, {QStringLiteral("Valor"), 25, kDireita}});
        double total = 0;
        for (const salecore::TLinhaResumoForma& r : dados.resumoFormas) {
            // The total comes from the summary's own rows and is not compared with the totals of
            // the sections above.
            total += r.valor;
            secao.Linha({r.codigo, r.descricao, Dinheiro(r.valor)});
        }
        secao.Rodape({QStringLiteral("Total"), QString(), Dinheiro(total)});
    }
}

} // namespace shell
