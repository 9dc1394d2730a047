/*
 * Builds and runs the statements that move stock: guarded updates of product totals and sector
 * rows, and the journal insert. Changes go through Escrever or Executar, which both call Alterando
 * first, while reads go through Consultar or LerBloco; all of them start the transaction when none
 * is active and run under data::Esperando. After PrepararCodigos, the cache in m_preparados
 * answers stock and initialisation questions for a whole block of codes from one statement. That
 * cache stays right only as long as changes of stock pass through Alterando, which sets the
 * product aside or drops the blocks read.
 */
#include "commerce/EstrategiaEstoque.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <vector>

#include "commerce/BlocosCodigos.h"
#include "core/FormatSettings.h"
#include "core/Logger.h"
#include "data/EsperaBloqueios.h"
#include "platform/DbTypes.h"
#include "platform/IBSQL.h"
#include "platform/Database.h"
#include "platform/LoteEscrita.h"

namespace commerce {

// ---- Movements, reservations and blocked stock

namespace {

QString TextoLogico(bool valor)
{
    return valor ? QStringLiteral("True") : QStringLiteral("False");
}

QString TextoAnulavel(const core::Variant& valor)
{
    // Serves the trace text only; _InsereMovEstoque binds the variants themselves.
    return valor.isNull() || valor.isEmpty() ? QStringLiteral("NULL") : valor.toString();
}

// The guard is written only for a quantity that takes stock away.
bool Negativa(double quantidade)
{
    // The comparison is strict: -0.0001 itself still counts as zero and goes unguarded, while
    // -0.001 is guarded.
    return quantidade < -kToleranciaEstoque;
}

// The change of a stock kind's column on one table, with the guard when it takes stock
// away and `verificar` is set; `condicaoSetor` narrows the row further.
void PrepararBaixa(platform::TIBSQL& sql, const QString& tabela, const QString& condicaoSetor, const QString& produto,
                   const QString& empresa, double quantidade, int tipo, bool verificar)
{
    // Table and column names cannot be bound, so they are put into the text from fixed strings of
    // this file; product, company and quantity are parameters.
    const QString coluna = ColunaEstoque(tipo);
    QString texto = QStringLiteral("update %1 set\n"
                                   "  %2 = %2 + :quant\n"
                                   "where (acodproduto = :acodproduto)\n"
                                   " and (acodempresa = :acodempresa)")
                        .arg(tabela, coluna) +
                    condicaoSetor;
    // For a quantity of -3 the guard reads column >= 3: a stock of 5 becomes 2, while a stock of 2
    // matches no row and the caller's no-rows handler throws. Testing inside the update leaves no
    // gap in which another station could take the stock between check and change. The comparison
    // is exact, without the tolerance.
    if (verificar && Negativa(quantidade))
        texto += QStringLiteral("\n and (%1 >= -:quant)").arg(coluna);
    sql.SetSQL(texto);
    sql.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    sql.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
    sql.ParamByName(QStringLiteral("quant")).SetAsFloat(quantidade);
}

} // namespace

bool TRastreio::Ativo()
{
    return core::Logger()->GetStackTraceEnabled();
}

void TRastreio::Entrar(const QString& texto)
{
    core::Logger()->Enter(texto);
}

TRastreio::~TRastreio()
{
    // Runs as well when the traced method leaves by an exception. It tests the member instead of
    // asking Ativo() again, so tracing switched on or off during the call does not unbalance Enter
    // and Leave.
    if (m_ativo)
        core::Logger()->Leave();
}

// The result is one of four fixed names whatever number comes in, which is why it can be placed
// straight into statement text.
QString ColunaEstoque(int tipo)
{
    switch (tipo) {
    case teReservado:
        return QStringLiteral("nestoqreserv");
    case teBloqueado:
        return QStringLiteral("nestoqbloq");
    case teInicial:
        return QStringLiteral("nestoqinicial");
    default:
        return QStringLiteral("nestoqatual");
    }
}

// The prepared codes and what their blocks' statements answered; a pair is (sector, block).
struct TEstrategiaEstoque::TPreparados
{
    // The cache serves one company; questions about another get block -1 and are asked alone.
    QString empresa;
    TBlocosCodigos blocos;
    // The available stock of the codes of the block that have a row in the sector.
    QHash<QPair<int, int>, QHash<QString, double>> estoques;
    QSet<QString> alterados; // stock changed by this strategy since: asked alone
    // Records which (sector, block) pairs were read, so that a code absent from inicializados can
    // be told from one not looked up yet.
    QSet<QPair<int, int>> inicializacoesLidas;
    // Filled from the block statements and also by _InsereMovEstoque when it writes an initial
    // row.
    QHash<int, QSet<QString>> inicializados; // per sector
    // Blocks with a code no bound value can carry (longer than the column): asked alone.
    QSet<int> semResposta;

    // The block of a prepared code of the company; -1 for any other.
    int Bloco(const QString& produto, const QString& empresaPedida) const
    {
        if (empresaPedida != empresa)
            return -1;
        const int bloco = blocos.Bloco(CodigoComparado(produto));
        return semResposta.contains(bloco) ? -1 : bloco;
    }
};

TEstrategiaEstoque::TEstrategiaEstoque(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : m_database(database), m_transaction(transaction)
{
}

// Defined here because TPreparados is complete only in this file, and destroying m_preparados
// needs the complete type.
TEstrategiaEstoque::~TEstrategiaEstoque() = default;

void TEstrategiaEstoque::PrepararCodigos(const QString& empresa, const QStringList& codigos)
{
    // No statement runs here: each block is read at the first question about one of its codes.
    // Replacing the whole object also forgets the answers and the changed products of the previous
    // document.
    auto preparados = std::make_unique<TPreparados>();
    preparados->empresa = empresa;
    preparados->blocos = TBlocosCodigos(codigos);
    m_preparados = std::move(preparados);
}

void TEstrategiaEstoque::DescartarCodigos()
{
    m_preparados.reset();
}

using TLinhas = std::vector<std::vector<core::Variant>>;

template <typename F>
bool TEstrategiaEstoque::LerBloco(int bloco, int setor, const QString& consulta, F&& linha)
{
    // Callers must have m_preparados set and a valid block number. The query text must end inside
    // its where clause, because the code condition is appended with "and", and it must name
    // :acodempresa and :setor_id.
    TPreparados& p = *m_preparados;
    data::TParamValues codigos;
    const QString em = p.blocos.CondicaoEm(bloco, QStringLiteral("acodproduto"), codigos);
    platform::TIBSQL sql(m_database, m_transaction);
    sql.SetSQL(consulta + QStringLiteral(" and ") + em);
    sql.ParamByName(QStringLiteral("acodempresa")).SetAsString(p.empresa);
    sql.ParamByName(QStringLiteral("setor_id")).SetAsInteger(setor);
    for (const auto& [nome, valor] : codigos)
        sql.ParamByName(nome).SetValue(valor);
    if (m_transaction && !m_transaction->InTransaction())
        m_transaction->StartTransaction();
    TLinhas linhas;
    try {
        // Rows are collected in a list local to the lambda, so an attempt that is run again starts
        // empty and cannot deliver rows twice. The callback sees them only after the whole read
        // has succeeded.
        linhas = data::Esperando(m_transaction, [&sql] {
            TLinhas lidas;
            sql.ExecQuery();
            for (; !sql.Eof(); sql.Next())
                lidas.push_back(sql.Row());
            sql.Close();
            return lidas;
        });
    } catch (const platform::EValorNaoCabe&) {
        // One code that does not fit costs its whole block the shared answer: from now on Bloco
        // gives -1 for all its codes, and the failing statement is not tried again.
        p.semResposta.insert(bloco);
        return false;
    }
    for (const auto& valores : linhas)
        linha(valores);
    return true;
}

// An empty result means "not known here, ask alone", whereas 0 is a real answer: the block was
// read and the product has no row or no stock in the sector.
std::optional<double> TEstrategiaEstoque::EstoquePreparado(const QString& produto, const QString& empresa, int setor)
{
    const int bloco = m_preparados ? m_preparados->Bloco(produto, empresa) : -1;
    // A product changed since preparation stays excluded until the next PrepararCodigos, even if
    // its block is read again.
    if (bloco < 0 || m_preparados->alterados.contains(CodigoComparado(produto)))
        return std::nullopt;
    TPreparados& p = *m_preparados;
    const QPair<int, int> chave(setor, bloco);
    auto lido = p.estoques.constFind(chave);
    if (lido == p.estoques.cend()) {
        QHash<QString, double> estoques;
        const bool lidos = LerBloco(bloco, setor,
                                    QStringLiteral("/* TEstrategiaEstoque.EstoquePreparado() */\n"
                                                   "select acodproduto, nestoqatual\n"
                                                   "from produtos_estoque\n"
                                                   "where (acodempresa = :acodempresa) and (setor_id = :setor_id)"),
                                    [&estoques](const std::vector<core::Variant>& linha) {
                                        // As the one-row statement reads it: Null is 0.
                                        const core::Variant& v = linha[1];
                                        // Keys are stored in the same compared form that the
                                        // lookup below uses; a raw code from the table might not
                                        // match the one asked for.
                                        estoques.insert(CodigoComparado(linha[0].toString()),
                                                        v.isNull() || v.isEmpty() ? 0 : v.toDouble());
                                    });
        if (!lidos)
            return std::nullopt;
        // Stored even when no row came back, so an empty block is not queried again for each of
        // its codes.
        lido = p.estoques.insert(chave, estoques);
    }
    // No row in the sector: 0, as the one-row statement answers.
    return lido->value(CodigoComparado(produto), 0.0);
}

// False covers both "no initial row" and "not answered from the cache", so it cannot by itself be
// taken as proof that the sector was never initialised.
bool TEstrategiaEstoque::InicializadoPreparado(const QString& produto, const QString& empresa, int setor)
{
    const int bloco = m_preparados ? m_preparados->Bloco(produto, empresa) : -1;
    if (bloco < 0)
        return false;
    TPreparados& p = *m_preparados;
    const QString codigo = CodigoComparado(produto);
    const QPair<int, int> chave(setor, bloco);
    // A code already noted as initialised, for instance by _InsereMovEstoque, is answered without
    // reading its block.
    if (!p.inicializados.value(setor).contains(codigo) && !p.inicializacoesLidas.contains(chave)) {
        // The reference is held during LerBloco, which must therefore not insert into
        // p.inicializados: an insertion into a QHash may invalidate it.
        QSet<QString>& inicializados = p.inicializados[setor];
        const bool lidos = LerBloco(bloco, setor,
                                    QStringLiteral("/* TEstrategiaEstoque.InicializadoPreparado() */\n"
                                                   "select distinct acodproduto\n"
                                                   "from movestoq\n"
                                                   "where (acodempresa = :acodempresa) and (setor_id = :setor_id) and "
                                                   "(atipomov = 'I')"),
                                    [&inicializados](const std::vector<core::Variant>& linha) {
                                        inicializados.insert(CodigoComparado(linha[0].toString()));
                                    });
        if (!lidos)
            return false;
        // Marked only after a successful read; a failed block is remembered in semResposta
        // instead.
        p.inicializacoesLidas.insert(chave);
    }
    return p.inicializados.value(setor).contains(codigo);
}

TEstrategiaEstoque::TLinhasAfetadas::operator int() const
{
    // The count is fetched at the conversion and not when the statement ran, so the TIBSQL must
    // still exist and must not have been run again by then.
    return m_sql->RowsAffected();
}

void TEstrategiaEstoque::Alterando(platform::TIBSQL& sql)
{
    // What runs here may change stock. A statement of one product (the strategies' statements
    // name it :acodproduto) changes that product's: it is asked alone from now on; any other
    // statement may change every product's, so the blocks are read again.
    if (!m_preparados)
        return;
    // The product is read from the bound parameter, so values must be set before Escrever or
    // Executar is called. A statement that names :acodproduto but changes further products would
    // leave their prepared stock stale, as only the named one is set aside.
    if (const platform::TParam* produto = sql.Params().FindParam(QStringLiteral("acodproduto")))
        m_preparados->alterados.insert(CodigoComparado(produto->AsString()));
    else
        m_preparados->estoques.clear();
}

void TEstrategiaEstoque::Escrever(platform::TIBSQL& sql, const std::function<void()>& semLinhas)
{
    Alterando(sql);
    if (m_transaction && !m_transaction->InTransaction())
        m_transaction->StartTransaction();
    // The lambda captures a copy of the pointer instead of this, so it does not depend on the
    // strategy object.
    platform::TIBTransaction* transaction = m_transaction;
    platform::ExecutarEscrita(sql, semLinhas,
                              [transaction](const std::function<void()>& enviar) { data::Esperando(transaction, enviar); });
}

TEstrategiaEstoque::TLinhasAfetadas TEstrategiaEstoque::Executar(platform::TIBSQL& sql)
{
    // This call is the only difference from Consultar. A change sent through Consultar would leave
    // old stock in the cache, and a read sent through here would needlessly give up prepared
    // answers.
    Alterando(sql);
    return Consultar(sql);
}

TEstrategiaEstoque::TLinhasAfetadas TEstrategiaEstoque::Consultar(platform::TIBSQL& sql)
{
    if (m_transaction && !m_transaction->InTransaction())
        m_transaction->StartTransaction();
    // Waiting for a row another station changed ends in an update conflict when that
    // station commits: run again, the guard sees the committed stock.
    data::Esperando(m_transaction, [&sql] { sql.ExecQuery(); });
    return TLinhasAfetadas(sql);
}

void TEstrategiaEstoque::_BaixaEstoqueProdutosEstoque(const QString& produto, const QString& empresa, double quantidade,
                                               int tipo, bool verificar)
{
    TRastreio rastreio([&] {
        return core::Format(QStringLiteral("TEstrategiaEstoque._BaixaEstoqueProdutosEstoque('%s', '%s', %g, %d, %s)"),
                            produto, empresa, quantidade, tipo, TextoLogico(verificar));
    });
    platform::TIBSQL sql(m_database, m_transaction);
    PrepararBaixa(sql, QStringLiteral("produtos"), QString(), produto, empresa, quantidade, tipo, verificar);
    // No row updated means an unknown product or, under the guard, too little stock. The statement
    // cannot tell which, so the message names both. The product is captured by copy, so the
    // handler does not rely on the caller's string.
    Escrever(sql, [produto] {
        throw core::Exception(
            QStringLiteral("Não foi possível atualizar o estoque do produto %s. Produto não encontrado ou quantidade insuficiente"),
            produto);
    });
}

// The sector version takes setor before tipo. Leaving the sector out of a call still compiles, but
// selects the overload above and changes the product's totals instead. Each overload touches one
// table, so keeping sector and totals in step takes a call to both.
void TEstrategiaEstoque::_BaixaEstoqueProdutosEstoque(const QString& produto, const QString& empresa,
                                                      double quantidade, int setor, int tipo, bool verificar)
{
    TRastreio rastreio([&] {
        return core::Format(
            QStringLiteral("TEstrategiaEstoque._BaixaEstoqueProdutosEstoque('%s', '%s', %g, %d, %d, %s)"),
            produto, empresa, quantidade, setor, tipo, TextoLogico(verificar));
    });
    platform::TIBSQL sql(m_database, m_transaction);
    PrepararBaixa(sql, QStringLiteral("produtos_estoque"), QStringLiteral("\n and (setor_id = :setor_id)"), produto,
                  empresa, quantidade, tipo, verificar);
    // PrepararBaixa binds only its own three parameters, so the one brought in by the sector
    // condition is bound here.
    sql.ParamByName(QStringLiteral("setor_id")).SetAsInteger(setor);
    Escrever(sql, [produto, setor] {
        throw core::Exception(QStringLiteral("Não foi possível atualizar o estoque do produto %s. Produto não "
                                             "encontrado no setor %d ou quantidade insuficiente"),
                              produto, setor);
    });
}

void TEstrategiaEstoque::_InsereMovEstoque(const QString& produto, const QString& empresa, int setor,
                                           const core::DateTime& data, const QString& tipoMov, double quantidade,
                                           const core::Variant& cliente, const core::Variant& numNota,
                                           const core::Variant& fornecedor, const core::Variant& devolucaoId,
                                           const QString& observacao, int usuario, bool ajuste)
{
    TRastreio rastreio([&] {
        return core::Format(
            QStringLiteral("TEstrategiaEstoque._InsereMovEstoque('%s', '%s', %d, '%s', %g, %s, %s, %s, '%s', %d)"),
            produto, empresa, setor, core::DateToStr(data), quantidade, TextoAnulavel(cliente),
            TextoAnulavel(numNota), TextoAnulavel(fornecedor), observacao, usuario);
    });
    platform::TIBSQL sql(m_database, m_transaction);
    sql.SetSQL(QStringLiteral(
        "insert into movestoq\n"
        "(dimplantacao, acodempresa, acodproduto, nqtdemov, aobservacao, acodusuario,\n"
        " acodcliente, acodfornecedor, anumnota, atipomov, estoqueatual, setor_id, devolucao_id, ajuste)\n"
        "values\n"
        "(:dimplantacao, :acodempresa, :acodproduto, :nqtdemov, :aobservacao, :acodusuario, :acodcliente,\n"
        " :acodfornecedor, :anumnota, :atipomov, 0, :setor_id, :devolucao_id, :ajuste)"));
    sql.ParamByName(QStringLiteral("dimplantacao")).SetAsDateTime(data);
    sql.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    sql.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
    sql.ParamByName(QStringLiteral("nqtdemov")).SetAsFloat(quantidade);
    sql.ParamByName(QStringLiteral("aobservacao")).SetAsString(observacao);
    sql.ParamByName(QStringLiteral("acodusuario")).SetAsInteger(usuario);
    // Customer, supplier, invoice and return are passed on as variants because each may be Null
    // when the movement has none.
    sql.ParamByName(QStringLiteral("acodcliente")).SetValue(cliente);
    sql.ParamByName(QStringLiteral("acodfornecedor")).SetValue(fornecedor);
    sql.ParamByName(QStringLiteral("anumnota")).SetValue(numNota);
    sql.ParamByName(QStringLiteral("atipomov")).SetAsString(tipoMov);
    sql.ParamByName(QStringLiteral("setor_id")).SetAsInteger(setor);
    sql.ParamByName(QStringLiteral("devolucao_id")).SetValue(devolucaoId);
    sql.ParamByName(QStringLiteral("ajuste")).SetAsString(ajuste ? QStringLiteral("T") : QStringLiteral("F"));
    // One row by its values: it went in or the server raised.
    Escrever(sql);
    // The block may have been read before this row existed, and InicializadoPreparado would go on
    // answering false from it. Noting the code corrects that for this sector without marking the
    // block as read, so its other codes are still looked up.
    if (tipoMov == kMovInicial && m_preparados && m_preparados->empresa == empresa)
        m_preparados->inicializados[setor].insert(CodigoComparado(produto));
}

// ---- Initialisation, counts and queries

void TEstrategiaEstoque::InicializarSeNecessario(const QString& produto, const QString& empresa, int setor,
                                                 const core::DateTime& data, double quantidade, int usuario)
{
    // The first movement of a sector finds its initial row (of 0, from the products module).
    if (!EstoqueInicializado(produto, empresa, core::Variant(setor)))
        _InicializeEstoque(produto, empresa, quantidade, data.datePart(), setor, usuario);
}

} // namespace commerce
