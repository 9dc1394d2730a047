/*
 * Moves stock for the items of a fiscal document, out when it is sold and back when it is
 * cancelled. Each route reads the rows of notas_items with status E, locates each product on a
 * products object and records one movement per line read, with a negative quantity for a sale and
 * a positive one for a return. The stock sector is state of that products object and has to be set
 * before the movement. The routes differ on a product that is not found: the closing and the
 * returns raise, while the other two skip it. No function here commits, so the caller decides when
 * the movements become final.
 */
#include "salecore/EstoqueVenda.h"

#include <QDateTime>
#include <vector>

#include "commerce/Produtos.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "core/ModoOperacao.h"
#include "data/Connection.h"
#include "platform/LoteEscrita.h"
#include "data/Consulta.h"
#include "nfe/Notas.h"
#include "records/DocumentosFiscais.h"
#include "records/Pedidos.h"
#include "salecore/ContextoVenda.h"
#include "salecore/ControladorVenda.h"
#include "salecore/FechamentoVenda.h"
#include "salecore/VerificacoesVenda.h"

namespace salecore {

using core::Variant;

namespace {

// One line to move. The quantity is a single item's or a sum, depending on the statement, and
// unidade stays empty unless the statement selected it.
struct TLinhaItem
{
    QString produto;
    QString unidade;
    double quantidade = 0;
};

// The rows of a statement on the default transaction, read whole before any movement runs.
std::vector<TLinhaItem> LerItens(const QStringList& sql, int notaId, bool comUnidade)
{
    // The statement must have an :id parameter and return the columns acodproduto and quant, plus
    // aunidade when comUnidade is true. Sums therefore need the alias quant.
    data::TConsulta q;
    q.SetSQL(sql);
    q.ParamByName(QStringLiteral("id")).SetAsInteger(notaId);
    q.Open();
    std::vector<TLinhaItem> itens;
    for (; !q.GetEof(); q.Next()) {
        TLinhaItem l;
        // The trimmed code is the one used for the later lookup, the log and the date of last
        // sale.
        l.produto = q.FieldByName(QStringLiteral("acodproduto")).AsString().trimmed();
        if (comUnidade)
            l.unidade = q.FieldByName(QStringLiteral("aunidade")).AsString();
        l.quantidade = q.FieldByName(QStringLiteral("quant")).AsFloat();
        itens.push_back(l);
    }
    q.Close();
    return itens;
}

// Keeps the order and any repetition: a product sold in two units appears twice.
QStringList Codigos(const std::vector<TLinhaItem>& itens)
{
    QStringList codigos;
    for (const TLinhaItem& item : itens)
        codigos << item.produto;
    return codigos;
}

// Items in force of a document, one row each, in their order.
std::vector<TLinhaItem> ItensEmVigor(int notaId)
{
    // Nothing is summed here, so a product entered on two lines gives two movements.
    return LerItens({QStringLiteral("select acodproduto, nqtde as quant"), QStringLiteral("from notas_items"),
                     QStringLiteral("where nota_id = :id and astatus = 'E'"), QStringLiteral("order by item_id")},
                    notaId, false);
}

// The order's label and number, for the movement text.
bool LerPedido(int pedidoId, QString& sigla, int& numero)
{
    data::TConsulta q;
    q.SetSQL({QStringLiteral("select tipo, numero from pedidos where id = :id")});
    q.ParamByName(QStringLiteral("id")).SetAsInteger(pedidoId);
    q.Open();
    // When the order does not exist the two outputs keep the values the caller gave them.
    if (q.GetEof())
        return false;
    records::TBasePedidos::SiglaTipo(q.FieldByName(QStringLiteral("tipo")).AsString(), sigla);
    numero = q.FieldByName(QStringLiteral("numero")).AsInteger();
    q.Close();
    return true;
}

// The module's order and sector put back whatever happens.
class RestauraProdutos
{
public:
    explicit RestauraProdutos(commerce::IProdutos& p) : m_p(p) {}
    ~RestauraProdutos()
    {
        // The destructor also runs while an exception is on its way up, and a second one leaving
        // it would end the program, so failures in the resetting are swallowed.
        try {
            m_p.SetPedidoId(0);
            m_p.SetSetorEstoque(Variant(1));
        } catch (...) {
        }
    }

private:
    commerce::IProdutos& m_p;
};

// The caller sets the sector on produtos beforehand. Quantities go in positive, which brings the
// goods back. A product not found raises in the middle of the list, after earlier items were
// moved, so the caller must treat the whole return as failed and not commit it.
void RetornarItens(commerce::TProdutos& produtos, int notaId, const QString& documento, const Variant& cliente,
                   const core::DateTime& dataHora, const QString& prefixoLog)
{
    for (const TLinhaItem& item : ItensEmVigor(notaId)) {
        if (!produtos.LocalizarPorCodigo(item.produto))
            throw EFalhaAssercao(QStringLiteral("Erro: Produto: %s não encontrado"), item.produto);
        core::Logger()->Debug(core::Format(QStringLiteral("%sRetornando ao estoque %f %s do produto "), prefixoLog,
                                           item.quantidade, produtos.GetUnidade()) +
                              u'"' + item.produto + QStringLiteral("\"..."));
        produtos.MovimentarEstoqueCliente(Variant(notaId), cliente, dataHora, item.quantidade,
                                          core::Format(QStringLiteral("CAN %s"), documento));
    }
}

// Sector and customer are kept as Variants so that a Null column can be passed on as Null rather
// than as 0 or blank.
struct TCabecalhoNota
{
    QString documento;
    Variant setor = Variant::null();
    Variant cliente = Variant::null();
};

TCabecalhoNota LerCabecalho(int notaId)
{
    data::TConsulta q;
    q.SetSQL({QStringLiteral("select documento, setor_id, acodcliente from notas where id = :id")});
    q.ParamByName(QStringLiteral("id")).SetAsInteger(notaId);
    q.Open();
    // Raising here stops a cancellation before any stock is touched.
    if (q.GetEof())
        throw EFalhaAssercao(QStringLiteral("Documento fiscal (Id: %d) não encontrado"), notaId);
    TCabecalhoNota c;
    c.documento = q.FieldByName(QStringLiteral("documento")).AsString();
    c.setor = q.FieldByName(QStringLiteral("setor_id")).Value();
    c.cliente = q.FieldByName(QStringLiteral("acodcliente")).Value();
    q.Close();
    return c;
}

} // namespace

// Both conditions are needed for kSetorRomaneio: the mode moSemTransmissao without the permission,
// or the permission in another mode, takes from sector 1.
int SetorEstoqueVenda(int modoOperacao, bool permiteEmissaoRomaneio)
{
    return modoOperacao == core::moSemTransmissao && permiteEmissaoRomaneio ? kSetorRomaneio : 1;
}

void BaixarEstoqueDocumento(commerce::IProdutos& produtos, const TBaixaEstoqueDocumento& baixa,
                            const core::DateTime& dataHora)
{
    core::TEntradaMetodo metodo(QStringLiteral("TfrmVenda.BaixarEstoque"));
    auto log = core::Logger();
    const int e = baixa.estagio;
    log->Debug(core::Format(QStringLiteral("[E=%d] Agrupando itens p/ baixar estoque..."), e));
    // Lines are summed by product and unit: 2 UN and 3 UN of one product become a single movement
    // of 5, while the same product in CX remains a separate one.
    const std::vector<TLinhaItem> itens =
        LerItens({QStringLiteral("select acodproduto, aunidade, sum(nqtde) as quant"), QStringLiteral("from notas_items"),
                  QStringLiteral("where nota_id = :id and astatus = 'E'"), QStringLiteral("group by 1, 2"),
                  // Every station takes the shared stock rows in one order: no two closings
                  // wait for each other's rows.
                  QStringLiteral("order by 1, 2")},
                 baixa.notaId, true);

    // Created before the sector and order are changed, so that every way out, including an
    // exception, resets them. The products object is shared with the rest of the sale, and a
    // leftover order id would be attached to later movements. Being declared first, it is
    // destroyed after preparados and lote.
    RestauraProdutos restaura(produtos);
    produtos.SetSetorEstoque(Variant(baixa.setor));
    const bool comPedido = !baixa.pedidoId.isNull() && !baixa.pedidoId.isEmpty();
    QString texto = core::Format(QStringLiteral("VDA %s"), baixa.documento);
    if (comPedido) {
        const int pedidoId = baixa.pedidoId.toInt();
        log->Debug(core::Format(QStringLiteral("[E=%d] Baixando estoque referente ao pedido ID %d"), e, pedidoId));
        QString sigla;
        int numero = 0;
        LerPedido(pedidoId, sigla, numero);
        // Document 1234 with an order labelled PV and numbered 57 gives "VDA 1234 PV0000000057".
        // An order that is not found does not stop the stock movement; the label is then empty and
        // the number all zeros.
        texto = core::Format(QStringLiteral("VDA %s %s%.10d"), baixa.documento, sigla, numero);
        produtos.SetPedidoId(pedidoId);
    } else {
        log->Debug(core::Format(QStringLiteral("[E=%d] Baixando estoque... (não há pedido)"), e));
    }
    // The products' rows read a block of codes at a time; each movement and date still goes
    // by its own row, in the products' order.
    const commerce::TPreparacaoCodigos<commerce::IProdutos> preparados(produtos, Codigos(itens));
    // The movements, stock rows and dates go to the server in a few blocks, in this order,
    // instead of three statements per product; the shared stock rows are held for less.
    platform::TLoteEscrita lote(data::Connection().GetDefaultTransaction());
    for (const TLinhaItem& item : itens) {
        // One missing product fails the whole closing step: the exception leaves before the rest
        // is moved and before lote.Enviar is called.
        if (!produtos.LocalizarPorCodigo(item.produto))
            throw EFalhaAssercao(QStringLiteral("[E=%d] Falha ao baixar o estoque. Produto '%s' não encontrado"), e,
                                 item.produto);
        // Tested first so that the message is not built for each product when debug logging is
        // off.
        if (log->IsEnabledFor(core::LogLevel::Debug)) {
            const QString inicio = core::Format(QStringLiteral("[E=%d] Baixando estoque do produto "), e) + u'"' +
                                   item.produto + u'"';
            log->Debug(comPedido
                           ? inicio + core::Format(QStringLiteral(". Quant = %f %s"), item.quantidade, item.unidade)
                           : inicio + core::Format(QStringLiteral(". Quant = %f"), item.quantidade));
        }
        produtos.MovimentarEstoqueDocumento(texto, Variant(baixa.notaId), dataHora, -item.quantidade, false);
        // Right after its stock, in the products' order: a station that read every product first
        // and stamped them all at the end would hold rows that others' reads wait for while it
        // waits for theirs (twenty stations deadlocked that way).
        produtos.AtualizarDataUltimaVenda(item.produto, dataHora);
    }
    // Has to follow the last product, because it sends what the loop has gathered. A database
    // error in those writes may therefore appear here and not at the product that caused it.
    lote.Enviar();
}

void BaixarEstoque(TFechamentoEmCurso& f, const core::DateTime& dataHora)
{
    TBaixaEstoqueDocumento baixa;
    baixa.notaId = f.notaId;
    baixa.documento = f.documentos.GetDocumento();
    // The order id counts only while an order is loaded; otherwise Null is passed, so that a
    // leftover id cannot tie the movement to it.
    baixa.pedidoId = f.contexto.dados.PedidoCarregado() ? f.contexto.dados.pedidoId : Variant::null();
    baixa.setor = SetorEstoqueVenda(f.contexto.dados.modoOperacao, f.contexto.config.permiteRomaneio);
    baixa.estagio = f.estagio;
    BaixarEstoqueDocumento(*f.contexto.produtos, baixa, dataHora);
}

// Works on its own products object, so there is no shared sector to restore. Units are ignored in
// the grouping: all lines of a product are added into one quantity. Unlike BaixarEstoqueDocumento,
// it reports a missing product or a short stock in the log and carries on.
void BaixarEstoqueAgrupado(int notaId, const QString& documento, const core::DateTime& dataHora)
{
    auto log = core::Logger();
    log->Debug(QStringLiteral("Agrupando itens p/ baixar estoque ex..."));
    const std::vector<TLinhaItem> itens =
        LerItens({QStringLiteral("select acodproduto, sum(nqtde) as quant"), QStringLiteral("from notas_items"),
                  QStringLiteral("where nota_id = :id and astatus = 'E'"), QStringLiteral("group by acodproduto"),
                  QStringLiteral("order by acodproduto")},
                 notaId, false);
    commerce::TProdutosExP produtos;
    produtos.SetSetorEstoque(Variant(kSetorEstoqueCaixa));
    const commerce::TPreparacaoCodigos<commerce::TBaseProdutos> preparados(produtos, Codigos(itens));
    for (const TLinhaItem& item : itens) {
        if (!produtos.LocalizarPorCodigo(item.produto)) {
            log->Warn(core::Format(QStringLiteral("Baixa de estoque: produto \"%s\" não encontrado; %f não baixado(s)"),
                                   item.produto, item.quantidade));
            continue;
        }
        const double estoque = produtos.GetEstoqueSetor(Variant(kSetorEstoqueCaixa), commerce::teAtual);
        // The margin absorbs floating-point noise from the sums: selling 0.3 with 0.3 in stock
        // stays quiet even if the difference is a tiny fraction, while 2 against 1.5 warns. The
        // warning does not reduce the movement, which goes out for the full quantity.
        if (item.quantidade - estoque > 0.00001)
            log->Warn(core::Format(QStringLiteral("Baixa de estoque: produto \"%s\" com estoque %f no setor %d, "
                                                  "menor que a quantidade vendida %f"),
                                   item.produto, estoque, kSetorEstoqueCaixa, item.quantidade));
        log->Debug(QStringLiteral("Baixando estoque do produto \"") + item.produto +
                   core::Format(QStringLiteral("\". Quant = %f"), item.quantidade));
        produtos.MovimentarEstoqueDocumento(core::Format(QStringLiteral("VDA %s"), documento), Variant(notaId), dataHora,
                                            -item.quantidade, false);
    }
}

// The goods go back to the sector recorded on the document, whatever the current configuration
// says. The flags serve only to mark the log lines.
void RetornarEstoque(int notaId, int flagsCancelamento, const core::DateTime& dataHora)
{
    const TCabecalhoNota nota = LerCabecalho(notaId);
    commerce::TProdutos produtos;
    produtos.SetSetorEstoque(nota.setor);
    RetornarItens(produtos, notaId, nota.documento, nota.cliente, dataHora,
                  core::Format(QStringLiteral("[E=%d] Cancelando cupom fiscal: "), flagsCancelamento));
}

void RetornarEstoqueComplementar(records::TDocumentosFiscais& documento, const core::DateTime& dataMovimentoCaixa)
{
    commerce::TProdutosExP produtos;
    produtos.SetSetorEstoque(documento.GetSetorID());
    // Joins the day of the till's movement with the present time of day. A till opened on the 10th
    // and a cancellation at 00:20 on the 11th are recorded as the 10th at 00:20, keeping the
    // return on the till's day.
    const core::DateTime dataHora =
        core::DateTime::fromQDateTime(QDateTime(dataMovimentoCaixa.toQDateTime().date(), QTime::currentTime()));
    RetornarItens(produtos, documento.GetID(), documento.GetDocumento(), documento.GetACodCliente(), dataHora,
                  QStringLiteral("Cancelando cupom fiscal: "));
}

void BaixarEstoqueUltimoDocumento(records::TDocumentosFiscais& documento)
{
    commerce::TProdutosHack produtos;
    const int notaId = documento.GetID();
    const QString texto = core::Format(QStringLiteral("VDA %s"), documento.GetDocumento());
    for (const TLinhaItem& item : ItensEmVigor(notaId)) {
        // A product not found is passed over without a log line and the remaining items are still
        // moved.
        if (!produtos.LocalizarPorCodigo(item.produto))
            continue;
        // The clock is read for each item, and the same instant goes to InicializarSeNecessario
        // and to the movement. The sector must be set before both, since they work on the product
        // just located.
        const core::DateTime agora = core::DateTime::now();
        produtos.SetSetorEstoque(Variant(kSetorEstoqueCaixa));
        produtos.InicializarSeNecessario(agora, 0);
        produtos.MovimentarEstoqueDocumento(texto, Variant(notaId), agora, -item.quantidade, false);
    }
}

} // namespace salecore
