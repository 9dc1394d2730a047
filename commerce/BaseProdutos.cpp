/*
 * Finds, reads and edits the current company's products through one main query, and answers prices
 * from a separate price table. Most lookups pass through Abrir, which rebuilds the statement only
 * when its shape changes. A caller with many codes prepares them first; Localizar then reads them
 * a block at a time and moves among the rows already read, until the codes are discarded. Reads
 * may run on a shared lookup transaction, while writes use the module's own transaction and are
 * applied right after each post or delete.
 */
#include "commerce/BaseProdutos.h"

#include <QHash>
#include <QSet>

#include <QRegularExpression>
#include <algorithm>

#include "commerce/BlocosCodigos.h"
#include "commerce/TabelaPrecos.h"
#include "core/CodeTables.h"
#include "core/DBUtils.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Empresas.h"
#include "data/TableDataUpdater.h"
#include "platform/Database.h"
#include "platform/IBQuery.h"
#include "platform/IBSQL.h"
#include "platform/LoteEscrita.h"

namespace commerce {

using core::Variant;

namespace {

// A left join, so a product whose supplier is missing is still found.
const QString kFrom = QStringLiteral("produtos p left join fornecedor f on (p.fabricante_id = f.acodfornecedor)");
const QString kCondEmpresa = QStringLiteral("p.acodempresa = :ACODEMPRESA");
// The same test that no index can serve: for a block of codes, whose key must pick the rows.
// The engine chooses by the indexes' statistics, which stay those of an empty table until
// recomputed, and with them, on a register of a few hundred products, it walked every row of
// the company through an index that begins with the company, for each block.
const QString kCondEmpresaSoFiltro = QStringLiteral("p.acodempresa || '' = :ACODEMPRESA");

// Key lookups read one row; lists a grid page at a time.
constexpr int kChunkChave = 1;
constexpr int kChunkLista = 20;

// The two digits that follow the origin digit; ValidarSituacaoTributaria compares them without it.
const QStringList kCSTICMS = {QStringLiteral("00"), QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30"),
                              QStringLiteral("40"), QStringLiteral("41"), QStringLiteral("50"), QStringLiteral("51"),
                              QStringLiteral("60"), QStringLiteral("70"), QStringLiteral("90")};
const QStringList kCSTIPI = {QStringLiteral("50"), QStringLiteral("51"), QStringLiteral("52"), QStringLiteral("53"),
                             QStringLiteral("54"), QStringLiteral("55"), QStringLiteral("99")};

// Applied at both ends of the range: 0.0005 is refused as zero, 0.002 passes, 1.0005 passes as one
// and 1.002 is refused.
constexpr double kToleranciaFator = 0.001;

// The supplier's name comes from the join, but only PRODUTOS is named as the table to update, with
// ID as its key.
data::TTableDef Tabela()
{
    return {.selectList = QStringLiteral("p.*, f.arazaosocial as fabricante"),
            .fromClause = kFrom,
            .keyFields = {QStringLiteral("ID")},
            .updateTable = QStringLiteral("PRODUTOS")};
}


// The price, cost and rate columns whose change fires OnAlteracaoPreco.
bool ColunaDePreco(const QString& nome)
{
    static const QSet<QString> colunas{
        QStringLiteral("NPRECOCUSTO"),      QStringLiteral("NPRECOCOMPRA"),      QStringLiteral("NPRECOVENDALIQ"),
        QStringLiteral("NPRECOVENDA"),      QStringLiteral("NPRECOSUGERIDO"),    QStringLiteral("NPRECOCONTABIL"),
        QStringLiteral("NICMSCOMPRA"),      QStringLiteral("NICMSVENDA"),        QStringLiteral("NIPI"),
        QStringLiteral("NFRETE"),           QStringLiteral("NDESPESASACESSORIAS"), QStringLiteral("NLUCRO"),
        QStringLiteral("NISS"),             QStringLiteral("NSEGURO"),           QStringLiteral("NCOMISVEND"),
        QStringLiteral("NOUTROS"),          QStringLiteral("NPRECO_A"),          QStringLiteral("NPRECO_B"),
        QStringLiteral("NPRECOCOMPRA_NF"),  QStringLiteral("NFATORREDUCAO_COMPRA"), QStringLiteral("NAGREGADO"),
        QStringLiteral("NPRECOATACADO_AV"), QStringLiteral("NPRECOATACADO_AP"),  QStringLiteral("NLUCRO2"),
        QStringLiteral("BASE_CALCULO_PRECO"), QStringLiteral("NPERCICMSFRETE"),  QStringLiteral("NIPI_VENDA")};
    // The set holds upper-case names while fields are addressed in mixed case elsewhere, so the
    // name is raised before the test. A new price column must be listed here in capitals to fire
    // the event.
    return colunas.contains(nome.toUpper());
}

// Optional texts are kept as null rather than as an empty string, so that a column has one way of
// being blank.
Variant TextoOuNulo(const QString& valor)
{
    return valor.isEmpty() ? Variant::null() : Variant(valor);
}

} // namespace

// The codes of PrepararCodigos split into blocks, and the block the main query holds now.
struct TBaseProdutos::TCodigosPreparados
{
    // The company the codes were prepared for. If the current company changes, the prepared rows
    // no longer answer and lookups go back to the one-row query.
    QString empresa;
    // Kept as given, because PrepararCodigosEstoque passes the whole list on to the stock object.
    QStringList codigos;
    TBlocosCodigos blocos;
    // Written by this module in the transaction it reads: their rows are read again.
    QSet<QString> alterados;
    // -1 when the main query holds no block. Any other value promises that linhaDoCodigo matches
    // the rows now in the query.
    int blocoAberto = -1;
    QHash<QString, int> linhaDoCodigo; // of the open block: its record number
};

TBaseProdutos::TBaseProdutos() : TDataSetBizObj(Tabela())
{
    // The till's module: lookups on the sale path never wait and hold nothing back.
    if (data::ConnectionCreated() && data::Connection().GetLookupTransaction()) {
        // The shared pointer keeps the lookup transaction alive as long as this module; the plain
        // pointer beside it is what the queries use.
        m_leituraAnchor = data::Connection().SharedLookupTransaction();
        m_leitura = m_leituraAnchor.get();
    }
    Init();
}

TBaseProdutos::TBaseProdutos(platform::TIBDatabase* database, platform::TIBTransaction* transaction,
                             bool verificarReservas, short tipoHistorico)
    : TDataSetBizObj(Tabela(), database, transaction)
{
    // These members are set before Init. m_leitura stays null here, so Init makes reads use the
    // given transaction as well, and the module sees its own uncommitted writes.
    m_verificarReservas = verificarReservas;
    m_tipoHistorico = tipoHistorico;
    m_semRefresh = true;
    Init();
}

std::shared_ptr<TBaseProdutos> TBaseProdutos::CreateWithTransaction(platform::TIBDatabase* database,
                                                                    platform::TIBTransaction* transaction,
                                                                    bool verificarReservas, short tipoHistorico)
{
    return std::make_shared<TBaseProdutos>(database, transaction, verificarReservas, tipoHistorico);
}

TBaseProdutos::~TBaseProdutos()
{
    // The observer and these handlers capture this object, so they go before the query is closed
    // and no event reaches a half-destroyed module.
    qryDados.RemoveObserver(m_observadorPrecos);
    qryDados.BeforePost = nullptr;
    qryDados.OnNewRecord = nullptr;
    qryDados.BeforeEdit = nullptr;
    qryDados.AfterOpen = nullptr;
    // The lookup transaction may go with this module: nothing may stay open on it.
    m_tabelaPrecos.reset();
    // These statements were built on the read transaction, so they are released while it still
    // exists.
    m_contagem.reset();
    m_existe.reset();
    qryDados.Close();
    // The query outlives this destructor body as part of the base class, so it is pointed back at
    // the module's own transaction before the lookup one can be released.
    qryDados.SetTransaction(GetTransaction());
}

// The shared end of both constructors. It expects m_leitura to be either chosen or null, builds
// the helper statements on it and connects the main query's events.
void TBaseProdutos::Init()
{
    // Without a lookup transaction, reads and writes share one. AtualizarDataUltimaVenda later
    // compares the two pointers to tell which case applies.
    if (!m_leitura)
        m_leitura = GetTransaction();
    if (m_leitura != GetTransaction())
        qryDados.SetTransaction(m_leitura);

    // With no configuration loaded the stricter choice holds: stock is checked.
    m_verificarEstoque = data::ConfigCreated() ? !data::Config().GetVenderSemEstoque() : true;

    // RDB$DATABASE has exactly one row, so the statement returns one row when the product exists
    // and none when it does not, whatever the number of matches.
    m_existe = std::make_unique<platform::TIBSQL>(GetDatabase(), m_leitura);
    m_existe->SetSQL(QStringLiteral("select 1 from rdb$database where exists (select 1 from produtos "
                                    "where acodempresa = :acodempresa and acodproduto = :acodproduto)"));
    m_contagem = std::make_unique<platform::TIBQuery>(GetDatabase(), m_leitura);
    m_contagem->SetNoRowsWhenValueDoesNotFit(true); // a search that cannot match counts nothing

    // Only changes that name a field count. A RecordChanged event without one says nothing about
    // prices and is passed over.
    m_observadorPrecos = qryDados.AddObserver([this](platform::TDataEvent evento, platform::TField* campo) {
        if (evento == platform::TDataEvent::RecordChanged && campo && OnAlteracaoPreco &&
            ColunaDePreco(campo->FieldName()))
            OnAlteracaoPreco(*this);
    });
    qryDados.OnNewRecord = [this] { NovoRegistro(); };
    qryDados.BeforePost = [this] { qryDadosBeforePost(); };
    // Whatever opens the main query or changes its rows leaves the prepared block behind.
    auto aposAbrir = qryDados.AfterOpen;
    // Wraps the handler already in place instead of replacing it. The block is forgotten on each
    // opening, including the one made by PosicionarNoPreparado, which therefore marks its block as
    // open only afterwards.
    qryDados.AfterOpen = [this, aposAbrir] {
        SoltarBlocoAberto();
        if (aposAbrir)
            aposAbrir();
    };
    auto antesEditar = qryDados.BeforeEdit;
    // The earlier handler runs first: if it refuses the edit by throwing, the block is not
    // released and its row numbers still serve.
    qryDados.BeforeEdit = [this, antesEditar] {
        if (antesEditar)
            antesEditar();
        SoltarBlocoAberto();
    };
    // Rows are written in the module's transaction even when they were read on the
    // lookup transaction.
    qryDados.OnUpdateRecord = [this](platform::TUpdateKind kind, platform::TUpdateAction& action) {
        qryDadosUpdateRecord(kind, action);
    };
    // Written at once after a post or a delete, through the module's own step (subclasses
    // audit before it).
    qryDados.AfterPost = [this] { ApplyChanges(); };
    qryDados.AfterDelete = [this] { ApplyChanges(); };
    // A cancelled record takes its pending initial stock and its generated code with it; left
    // behind, they would be carried over to the next record.
    auto aposCancelar = qryDados.AfterCancel;
    qryDados.AfterCancel = [this, aposCancelar] {
        if (aposCancelar)
            aposCancelar();
        m_inicializacaoPendente = false;
        m_quantidadeInicializacao = 0.0;
        m_codigoGerado.clear();
    };
}

// ---- lookups ----------------------------------------------------------------------------

bool TBaseProdutos::Abrir(const QString& condicao, const data::TParamValues& params, const QString& orderBy,
                          int maxRows, int skipRows, int chunk, bool empresaSoFiltro)
{
    // Closed first, since the conditions, the limits and the parameters below are changed on a
    // closed query.
    qryDados.Close();
    QStringList condicoes{empresaSoFiltro ? kCondEmpresaSoFiltro : kCondEmpresa};
    if (!condicao.trimmed().isEmpty())
        condicoes << condicao;
    // Building the statement is skipped when its shape is the same as last time. Two lookups by
    // code in a row differ only in the value of ACODPRODUTO, so the second just binds and opens; a
    // lookup by bar code after them changes the condition and rebuilds.
    if (qryDados.Conditions != condicoes || qryDados.OrderByClause != orderBy || qryDados.MaxRows != maxRows ||
        qryDados.SkipRows != skipRows || qryDados.SQL().Text().isEmpty()) {
        qryDados.Conditions = condicoes;
        qryDados.OrderByClause = orderBy;
        qryDados.MaxRows = maxRows;
        qryDados.SkipRows = skipRows;
        qryDados.BuildSQL();
    }
    qryDados.SetBufferChunks(chunk);
    // Bound at each opening, as the current company may have changed while the statement text
    // stayed the same.
    qryDados.ParamByName(QStringLiteral("ACODEMPRESA")).SetValue(Variant(data::EmpresaAtual()));
    for (const auto& [name, value] : params)
        qryDados.ParamByName(name).SetValue(value);
    qryDados.Open();
    // True when at least one row was found. On false the query stays open and empty, which is what
    // ExigirProduto tests for.
    return !qryDados.Eof();
}

bool TBaseProdutos::Localizar(const core::Variant& key)
{
    // The key is trimmed, so " 123 " finds product 123. A null or empty key is bound as null,
    // which equals no code, and the query opens empty instead of keeping the previous product
    // current.
    const Variant codigo = key.isNull() || key.isEmpty() ? Variant::null() : Variant(key.toString().trimmed());
    // The prepared rows are tried first. False from there does not mean the product is missing,
    // only that the one-row query has to answer.
    if (m_preparados && !codigo.isNull() && PosicionarNoPreparado(codigo.toString()))
        return true;
    return Abrir(QStringLiteral("p.acodproduto = :ACODPRODUTO"), {{QStringLiteral("ACODPRODUTO"), codigo}}, QString(),
                 -1, 0, kChunkChave);
}

bool TBaseProdutos::LocalizarPorCodigo(const QString& codigo)
{
    return Localizar(Variant(codigo));
}

void TBaseProdutos::PrepararCodigos(const QStringList& codigos)
{
    // Built aside and moved in when complete, so a failure while splitting the codes leaves the
    // previous preparation in force. No product is read here: a block is read when the first of
    // its codes is looked up.
    auto preparados = std::make_unique<TCodigosPreparados>();
    preparados->empresa = data::EmpresaAtual();
    preparados->codigos = codigos;
    preparados->blocos = TBlocosCodigos(codigos);
    m_preparados = std::move(preparados);
    PrepararCodigosEstoque();
}

void TBaseProdutos::PrepararCodigosEstoque()
{
    // The stock answers of the same codes a block at a time too.
    if (m_estoque && m_preparados)
        m_estoque->PrepararCodigos(m_preparados->empresa, m_preparados->codigos);
}

void TBaseProdutos::DescartarCodigos()
{
    // Worked out before the preparation is dropped, because it depends on it. A record being
    // edited or updates still pending rule out the reopening below, which would close the query
    // under them.
    const bool comBloco = m_preparados && m_preparados->blocoAberto >= 0 && qryDados.Active() &&
                          qryDados.State() == core::DataSetState::Browse && !qryDados.UpdatesPending();
    // Dropped before the call to Localizar below, which then has to take the one-row query instead
    // of moving inside the same block.
    m_preparados.reset();
    if (m_estoque)
        m_estoque->DescartarCodigos();
    if (!comBloco)
        return;
    // Left as a one-row lookup leaves it: its current product and no other row for a later
    // walk of the data set to meet. Runs at the end of a scope, also while a failure leaves it.
    try {
        Localizar(Variant(GetCodProduto()));
    } catch (...) {
        // The failure is not passed on, as this may run while another exception is already leaving
        // the scope. Closing the query still ensures that no row of the block remains to be
        // walked.
        qryDados.Close();
    }
}

void TBaseProdutos::SoltarBlocoAberto()
{
    // Forgets only which rows are loaded. The prepared codes stay, so the next lookup of one of
    // them reads its block again.
    if (m_preparados) {
        m_preparados->blocoAberto = -1;
        m_preparados->linhaDoCodigo.clear();
    }
}

// Makes the product current from the prepared block, reading the block if it is not loaded.
// Expects a trimmed code and an existing preparation, both seen to by Localizar. False means that
// this path has no answer.
bool TBaseProdutos::PosicionarNoPreparado(const QString& codigo)
{
    TCodigosPreparados& p = *m_preparados;
    const int bloco = p.blocos.Bloco(codigo);
    // Three cases go to the one-row query: a code that was not prepared, a row this module has
    // since written, and a company other than the one prepared for.
    if (bloco < 0 || p.alterados.contains(codigo) || p.empresa != data::EmpresaAtual())
        return false;
    // The loaded rows are reused only if they are those of this block and nothing is being edited
    // or waiting to be written. With codes A, B and C in one block, looking up A reads all three
    // and B and C then cost no query.
    if (p.blocoAberto != bloco || !qryDados.Active() || qryDados.State() != core::DataSetState::Browse ||
        qryDados.UpdatesPending()) {
        data::TParamValues params;
        const QString condicao = p.blocos.CondicaoEm(bloco, QStringLiteral("p.acodproduto"), params);
        // The fetch size is the block's number of markers, and the company test is the form no
        // index can serve, so that the codes select the rows.
        Abrir(condicao, params, QString(), -1, 0, p.blocos.Marcadores(bloco), true);
        // The rows are numbered below, so the whole block must be in memory first.
        qryDados.FetchAll();
        const int coluna = FieldByName(QStringLiteral("ACodProduto")).Index();
        // Record numbers start at 1, as SetRecNo expects them. The stored code goes through
        // CodigoComparado so that it is held in the form used for comparison.
        for (int linha = 1; linha <= qryDados.RecordCount(); ++linha)
            p.linhaDoCodigo.insert(CodigoComparado(qryDados.RecordValue(linha, coluna).toString()), linha);
        // Must come after Abrir: the AfterOpen handler sets this back to -1. It is also set last,
        // so a failure while reading never leaves a half-filled map marked as open.
        p.blocoAberto = bloco;
    }
    // A code without a row takes the one-row lookup, which leaves no current product.
    const auto linha = p.linhaDoCodigo.constFind(codigo);
    // The one-row query that follows replaces the loaded rows, so the next prepared code reads its
    // block again.
    if (linha == p.linhaDoCodigo.cend())
        return false;
    qryDados.SetRecNo(linha.value());
    return true;
}

bool TBaseProdutos::LocalizarPorCodBarras(const QString& codBarras)
{
    // Blanks around a scanned or typed bar code are dropped. This goes straight to the query, as
    // prepared blocks are indexed by product code only.
    return Abrir(QStringLiteral("p.acodbarras = :ACODBARRAS"),
                 {{QStringLiteral("ACODBARRAS"), Variant(codBarras.trimmed())}}, QString(), -1, 0, kChunkChave);
}

bool TBaseProdutos::LocalizarPorReferencia(const QString& referencia)
{
    // The reference as typed: stored references are trimmed on entry, so blanks around
    // it find nothing.
    return Abrir(QStringLiteral("p.areferencia = :AREFERENCIA"), {{QStringLiteral("AREFERENCIA"), Variant(referencia)}},
                 QString(), -1, 0, kChunkChave);
}

bool TBaseProdutos::AbrirTodos(const QString& orderBy, int)
{
    // The order becomes part of the statement's text and cannot be bound as a parameter, so it is
    // checked before it is used.
    data::VerificarOrdem(orderBy, true);
    // The page comes from the criteria object: its maximum of rows and the number of rows to skip.
    return Abrir(QString(), {}, orderBy.trimmed(), GetCriteria()->GetMaxRes(), GetCriteria()->GetSkipCount(),
                 kChunkLista);
}

// Uses its own statement, so the main query and its current product are not disturbed. Suited to
// checking a code while another record is being edited.
bool TBaseProdutos::Existe(const core::Variant& key)
{
    if (key.isNull() || key.isEmpty())
        return false;
    // The statement is executed directly, so a transaction must already be running. One started
    // here is left open.
    if (!m_leitura->InTransaction())
        m_leitura->StartTransaction();
    m_existe->ParamByName(QStringLiteral("acodempresa")).SetValue(Variant(data::EmpresaAtual()));
    // The code exactly as given, unlike the lookups.
    m_existe->ParamByName(QStringLiteral("acodproduto")).SetValue(Variant(key.toString()));
    try {
        m_existe->ExecQuery();
    } catch (const platform::EValorNaoCabe&) {
        return false; // no stored code can equal it
    }
    // Read before the statement is closed, while its result is still there to be asked.
    const bool existe = !m_existe->Eof();
    m_existe->Close();
    return existe;
}

// Runs two queries over the same conditions: a count of all the matches, then the page to show.
// With 95 matches and a page of 20, count receives 95 while the main query is limited to 20 rows.
bool TBaseProdutos::PesquisarPorCriteria(const data::ICriteriaPtr& criteria, int& count)
{
    if (!criteria)
        throw core::EArgumentoInvalido(QStringLiteral("PesquisarPorCriteria: critério não informado"));
    const data::TBoundSQL where =
        criteria->GetBoundWhere({qryDados.SelectList, kFrom, kCondEmpresa, QStringLiteral(":ACODEMPRESA")});
    const QString condicao = where.text.trimmed();

    // The join adds at most one supplier a product, so it changes no count: it is left out
    // (it doubles the cost of a count over a large register) unless the criteria read it.
    static const QRegularExpression usaFornecedor(QStringLiteral(R"(\bf\.|arazaosocial)"),
                                                  QRegularExpression::CaseInsensitiveOption);
    // The alias p is the same in both forms, so the conditions fit either one.
    const QString from = usaFornecedor.match(condicao).hasMatch() ? kFrom : QStringLiteral("produtos p");
    QString contagem = QStringLiteral("select count(*) from ") + from + QStringLiteral(" where (") + kCondEmpresa +
                       QStringLiteral(")");
    // The brackets keep an "or" inside the criteria from reaching past the company test and
    // counting products of other companies.
    if (!condicao.isEmpty())
        contagem += QStringLiteral(" and (") + condicao + QStringLiteral(")");
    // Closed before its text is replaced, since a failure in an earlier search may have left it
    // open.
    m_contagem->Close();
    m_contagem->SQL().SetText(contagem);
    m_contagem->ParamByName(QStringLiteral("ACODEMPRESA")).SetValue(Variant(data::EmpresaAtual()));
    where.BindTo(m_contagem->Params());
    m_contagem->Open();
    count = m_contagem->Eof() ? 0 : m_contagem->Fields()[0].AsInteger();
    m_contagem->Close();

    // Set up here rather than through Abrir because the values are bound by the criteria object
    // itself. The statement is rebuilt for each search, and binding has to follow BuildSQL, which
    // settles the parameters.
    qryDados.Close();
    const QString orderBy = criteria->GetOrderBy();
    QStringList condicoes{kCondEmpresa};
    if (!condicao.isEmpty())
        condicoes << condicao;
    qryDados.Conditions = condicoes;
    qryDados.OrderByClause = orderBy;
    qryDados.MaxRows = criteria->GetMaxRes();
    qryDados.SkipRows = criteria->GetSkipCount();
    qryDados.BuildSQL();
    qryDados.SetBufferChunks(kChunkLista);
    qryDados.ParamByName(QStringLiteral("ACODEMPRESA")).SetValue(Variant(data::EmpresaAtual()));
    where.BindTo(qryDados.Params());
    qryDados.Open();
    return !qryDados.Eof();
}

// ---- accessors ---------------------------------------------------------------------------

bool TBaseProdutos::Flag(const char* campo)
{
    // Blanks and case are ignored, and whatever is not T reads as false, a blank field included.
    return FieldByName(QLatin1String(campo)).AsString().trimmed().compare(QLatin1String("T"), Qt::CaseInsensitive) == 0;
}

void TBaseProdutos::SetFlag(const char* campo, bool value)
{
    FieldByName(QLatin1String(campo)).SetAsString(value ? QStringLiteral("T") : QStringLiteral("F"));
}

// The accessors work directly on the fields of the current record. After a lookup, or a move
// inside a prepared block, the same call answers for another product.
int TBaseProdutos::GetID() { return FieldByName(QStringLiteral("id")).AsInteger(); }
void TBaseProdutos::SetID(int value) { FieldByName(QStringLiteral("id")).SetAsInteger(value); }
QString TBaseProdutos::GetCodProduto() { return FieldByName(QStringLiteral("ACodProduto")).AsString(); }
void TBaseProdutos::SetCodProduto(const QString& value) { FieldByName(QStringLiteral("ACodProduto")).SetAsString(value); }
QString TBaseProdutos::GetCodBarras() { return FieldByName(QStringLiteral("ACodBarras")).AsString(); }
void TBaseProdutos::SetCodBarras(const QString& value) { FieldByName(QStringLiteral("ACodBarras")).SetAsString(value); }
QString TBaseProdutos::GetReferencia() { return FieldByName(QStringLiteral("AReferencia")).AsString(); }

void TBaseProdutos::SetReferencia(const QString& value)
{
    // Trimmed on entry, which is what lets LocalizarPorReferencia compare the typed text as it is.
    // A blank reference is stored as null.
    FieldByName(QStringLiteral("AReferencia")).SetValue(TextoOuNulo(value.trimmed()));
}

QString TBaseProdutos::GetDescricao() { return FieldByName(QStringLiteral("ADescricao")).AsString(); }

void TBaseProdutos::SetDescricao(const QString& value)
{
    FieldByName(QStringLiteral("ADescricao")).SetValue(TextoOuNulo(value.trimmed()));
}

QString TBaseProdutos::GetDescricaoFiscal() { return FieldByName(QStringLiteral("ADescricao_Fiscal")).AsString(); }
QString TBaseProdutos::GetUnidade() { return FieldByName(QStringLiteral("AUnidade")).AsString(); }
void TBaseProdutos::SetUnidade(const QString& value) { FieldByName(QStringLiteral("AUnidade")).SetAsString(value); }
QString TBaseProdutos::GetLegendaAliquota() { return FieldByName(QStringLiteral("ALegendaAliquota")).AsString(); }

void TBaseProdutos::SetLegendaAliquota(const QString& value)
{
    FieldByName(QStringLiteral("ALegendaAliquota")).SetAsString(value);
}

int TBaseProdutos::GetPosicaoAliquota()
{
    // A position that is not a number reads as 0.
    bool ok = false;
    const int posicao = FieldByName(QStringLiteral("aposicaoaliquota")).AsString().trimmed().toInt(&ok);
    return ok ? posicao : 0;
}

void TBaseProdutos::SetPosicaoAliquota(int value)
{
    // Stored as text of at least two digits: 5 becomes "05" and 12 stays "12". The zero of a new
    // record is likewise "00".
    FieldByName(QStringLiteral("aposicaoaliquota")).SetAsString(QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')));
}

QString TBaseProdutos::GetSituacaoTributaria() { return FieldByName(QStringLiteral("asituacaotrib")).AsString(); }

void TBaseProdutos::SetSituacaoTributaria(const QString& value)
{
    // Checked before the field is touched, so a refused value leaves the record as it was.
    ValidarSituacaoTributaria(value);
    FieldByName(QStringLiteral("asituacaotrib")).SetAsString(value);
}

QString TBaseProdutos::GetClassFiscal() { return FieldByName(QStringLiteral("class_fiscal")).AsString(); }
void TBaseProdutos::SetClassFiscal(const QString& value) { FieldByName(QStringLiteral("class_fiscal")).SetAsString(value); }
QString TBaseProdutos::GetClassFiscalServico() { return FieldByName(QStringLiteral("class_fiscal_servico")).AsString(); }
QString TBaseProdutos::GetCEST() { return FieldByName(QStringLiteral("cest")).AsString(); }
// An empty code is returned as null, so callers can tell "none" without comparing texts.
core::Variant TBaseProdutos::GetCodANP() { return TextoOuNulo(FieldByName(QStringLiteral("cod_anp")).AsString()); }
core::Variant TBaseProdutos::GetClasse() { return FieldByName(QStringLiteral("AClasse")).Value(); }
void TBaseProdutos::SetClasse(const core::Variant& value) { FieldByName(QStringLiteral("AClasse")).SetValue(value); }
QString TBaseProdutos::GetTipoProduto() { return FieldByName(QStringLiteral("tipoproduto")).AsString(); }
void TBaseProdutos::SetTipoProduto(const QString& value) { FieldByName(QStringLiteral("tipoproduto")).SetAsString(value); }
bool TBaseProdutos::GetInativo() { return Flag("linativo"); }
void TBaseProdutos::SetInativo(bool value) { SetFlag("linativo", value); }
bool TBaseProdutos::GetPesavel() { return Flag("lpesavel"); }
void TBaseProdutos::SetPesavel(bool value) { SetFlag("lpesavel", value); }
bool TBaseProdutos::GetVendaFracionada() { return Flag("venda_frac"); }
void TBaseProdutos::SetVendaFracionada(bool value) { SetFlag("venda_frac", value); }
double TBaseProdutos::GetLucroVV()
{
    // The margin less NOUTROS: 30 with 5 gives 25. GetLucroAV does the same from the second
    // margin, NLUCRO2.
    return FieldByName(QStringLiteral("NLUCRO")).AsFloat() - FieldByName(QStringLiteral("NOUTROS")).AsFloat();
}

double TBaseProdutos::GetLucroAV()
{
    return FieldByName(QStringLiteral("NLUCRO2")).AsFloat() - FieldByName(QStringLiteral("NOUTROS")).AsFloat();
}

double TBaseProdutos::GetPrecoVenda() { return FieldByName(QStringLiteral("NPrecoVenda")).AsFloat(); }
double TBaseProdutos::GetPrecoVendaLiq() { return FieldByName(QStringLiteral("NPrecoVendaLiq")).AsFloat(); }
double TBaseProdutos::GetPrecoA() { return FieldByName(QStringLiteral("NPreco_A")).AsFloat(); }
double TBaseProdutos::GetPrecoB() { return FieldByName(QStringLiteral("NPreco_B")).AsFloat(); }
double TBaseProdutos::GetPrecoAtacadoAV() { return FieldByName(QStringLiteral("nprecoatacado_av")).AsFloat(); }
double TBaseProdutos::GetPrecoAtacadoAP() { return FieldByName(QStringLiteral("nprecoatacado_ap")).AsFloat(); }
double TBaseProdutos::GetQtdeAtacado() { return FieldByName(QStringLiteral("NQtdeAtacado")).AsFloat(); }
double TBaseProdutos::GetPrecoCompra() { return FieldByName(QStringLiteral("NPrecoCompra")).AsFloat(); }
double TBaseProdutos::GetPrecoCusto() { return FieldByName(QStringLiteral("NPrecoCusto")).AsFloat(); }
double TBaseProdutos::GetPrecoContabil() { return FieldByName(QStringLiteral("nprecocontabil")).AsFloat(); }
double TBaseProdutos::GetAliquotaISS() { return FieldByName(QStringLiteral("niss")).AsFloat(); }
core::DateTime TBaseProdutos::GetDataEncerramento() { return FieldByName(QStringLiteral("dencerramento")).AsDateTime(); }

// Types 2 and 3 keep no stock; other values do, a blank type included. Compare IncideICMS, which
// leaves out type 3 alone: a product of type 2 has no stock control but is subject to ICMS.
bool TBaseProdutos::ControlaEstoque()
{
    const QString tipo = GetTipoProduto().trimmed();
    return tipo != QLatin1String("2") && tipo != QLatin1String("3");
}

bool TBaseProdutos::IncideICMS()
{
    return GetTipoProduto().trimmed() != QLatin1String("3");
}

// ---- prices ------------------------------------------------------------------------------

void TBaseProdutos::ExigirProduto()
{
    // A query never opened and a lookup that found nothing are treated alike, so a price is not
    // read from an absent row.
    if (!qryDados.Active() || qryDados.IsEmpty())
        throw core::EOperacaoInvalida(kMsgProdutoNaoEncontrado);
}

double TBaseProdutos::GetPreco(int tipo)
{
    ExigirProduto();
    // Made on the first price asked for and then kept. It reads on the same transaction as the
    // lookups, so the destructor has to release it before that transaction can go.
    if (!m_tabelaPrecos)
        m_tabelaPrecos = std::make_unique<TTabelaPrecos>(GetDatabase(), m_leitura);
    const QString codigo = GetCodProduto();
    // An item with no price row would otherwise be sold for nothing.
    if (!m_tabelaPrecos->Localizar(codigo))
        throw core::EOperacaoInvalida(kMsgSemPreco, codigo);
    return PrecoPorTipo(*m_tabelaPrecos, static_cast<core::TTipoTabelaPrecos>(tipo));
}

double TBaseProdutos::GetPrecoCadastro(int tipo)
{
    // Reads the price column of the product record itself. The price table is not consulted, so
    // its error for a product without a price row does not arise here.
    return FieldByName(ColunaPrecoPorTipo(static_cast<core::TTipoTabelaPrecos>(tipo))).AsFloat();
}

QByteArray TBaseProdutos::CarregarFoto()
{
    const Variant foto = FieldByName(QStringLiteral("gfotoproduto")).Value();
    // A product without a photo gives an empty array, not an error.
    return foto.isNull() ? QByteArray() : foto.toBytes();
}

void TBaseProdutos::AtualizarDataUltimaVenda(const QString& codProduto, const core::DateTime& data)
{
    // Once per item of every sale: the date's text (a time-zone lookup) only when it is logged.
    const core::ILoggerPtr log = core::Logger();
    if (log->IsEnabledFor(core::LogLevel::Debug))
        log->Debug(core::Format(QStringLiteral("Atualizando data da ultima venda. Produto '%s'=%s"), codProduto,
                                data.toQDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))));
    // One row by its key: a statement over a list of codes may scan the table, and under
    // the stations' no_rec_version reads every row it passes that another station changed
    // makes it wait for that station (twenty stations closing at once deadlocked that way).
    // A prepared row read in this transaction would no longer be the stored one.
    if (m_preparados && m_leitura == GetTransaction())
        m_preparados->alterados.insert(codProduto.trimmed());
    // A statement of its own, so neither the current record nor an edit in progress on the main
    // query is affected.
    platform::TIBSQL sql(GetDatabase(), GetTransaction());
    sql.SetSQL(QStringLiteral("update produtos set dultimavenda = :dultimavenda "
                              "where acodempresa = :acodempresa and acodproduto = :acodproduto"));
    sql.ParamByName(QStringLiteral("dultimavenda")).SetValue(Variant(data));
    sql.ParamByName(QStringLiteral("acodempresa")).SetValue(Variant(data::EmpresaAtual()));
    sql.ParamByName(QStringLiteral("acodproduto")).SetValue(Variant(codProduto));
    // The update belongs to the module's transaction, even when lookups run on another. It is not
    // committed here: the date is kept or undone together with the rest of that transaction.
    if (!GetTransaction()->InTransaction())
        GetTransaction()->StartTransaction();
    platform::ExecutarEscrita(sql);
}

void TBaseProdutos::AtualizarDataUltimaVenda(const QStringList& codigos, const core::DateTime& data)
{
    // One keyed update for each code: a sale of 30 items runs 30 small statements, and a code
    // listed twice is simply written twice.
    for (const QString& codigo : codigos)
        AtualizarDataUltimaVenda(codigo, data);
}

// ---- field checks ------------------------------------------------------------------------

void TBaseProdutos::ValidarSituacaoTributaria(const QString& valor)
{
    // A blank value means "not informed" and is accepted.
    const QString cst = valor.trimmed();
    if (cst.isEmpty())
        return;
    // Origin digit, then the two-digit CST: exact membership, so "10," never passes.
    const bool origemValida = cst.size() == 3 && cst[0] >= QLatin1Char('0') && cst[0] <= QLatin1Char('8');
    // "060" passes with origin 0 and CST 60. "960" fails on the origin, "045" because 45 is not in
    // the list, and "60" because the origin digit is missing.
    if (!origemValida || !kCSTICMS.contains(cst.mid(1, 2)))
        throw core::EValidationError(kMsgCSTICMSInvalido);
}

void TBaseProdutos::ValidarCSTIPI(const QString& valor)
{
    // Blank is accepted here too. There is no origin digit in this code: "50" passes and "050" is
    // refused.
    const QString cst = valor.trimmed();
    if (!cst.isEmpty() && !kCSTIPI.contains(cst))
        throw core::EValidationError(kMsgCSTIPIInvalido);
}

void TBaseProdutos::ValidarFatorReducao(double valor)
{
    // Within the tolerance a value counts as 0 (refused) or as 1 (taken).
    if (valor - 0.0 <= kToleranciaFator || valor - 1.0 > kToleranciaFator)
        throw core::EValidationError(kMsgFatorReducaoInvalido);
}

// ---- new record and writing --------------------------------------------------------------

void TBaseProdutos::NovoRegistro()
{
    // A new row may shift the record numbers noted for the block, and a later lookup would then
    // land on another product.
    SoltarBlocoAberto();
    auto set = [this](const char* campo, const Variant& valor) { FieldByName(QLatin1String(campo)).SetValue(valor); };
    set("acodempresa", Variant(data::EmpresaAtual()));
    set("aunidade", Variant(QStringLiteral("UN")));
    set("alegendaaliquota", Variant(QStringLiteral("F")));
    set("aposicaoaliquota", Variant(QStringLiteral("00")));
    // The four flags that start off, in the T and F form that Flag reads and SetFlag writes.
    for (const char* flag : {"lpesavel", "linativo", "venda_frac", "lbalanco"})
        set(flag, Variant(QStringLiteral("F")));
    for (const char* flag : {"lsainalistadeprecos", "updated", "lconsimpfed"})
        set(flag, Variant(QStringLiteral("T")));
    // Factors start at 1, which leaves a multiplied value unchanged; 0 would wipe it out and is
    // refused by ValidarFatorReducao.
    for (const char* campo : {"nfatorreducao", "nfatorreducao_compra", "aembalagem"})
        set(campo, Variant(1.0));
    set("tipoproduto", Variant(QStringLiteral("1")));
    // Read once, so both dates agree even when the record is created around midnight.
    const core::DateTime hoje = core::DateTime::today();
    set("dencerramento", Variant(hoje));
    set("dcadastro", Variant(hoje));
    // Amounts start at zero rather than null, so a new product has a number in each of these
    // columns before anything is typed.
    for (const char* campo :
         {"nprecocusto", "nprecocompra", "nprecocompra_nf", "nprecovenda", "nprecovendaliq", "nprecosugerido",
          "nprecocontabil", "nprecoatacado", "nprecousuario1", "nprecousuario2", "nqtdeatacado", "nicmscompra",
          "nicmsvenda", "niss", "nipi", "nipi_venda", "nlucro", "nlucro2", "nfrete", "nseguro", "ndespesasacessorias",
          "ncomisvend", "noutros", "nestoqinicial", "nestoqatual", "nestoqreserv", "nestoquemin", "nestoquemax",
          "npontoressup", "npreco_a", "npreco_b", "nagregado", "nprecoatacado_av", "nprecoatacado_ap", "npeso_bruto",
          "npeso_liq", "modbasecalc_icms", "npercicmsfrete", "nestoq_rma", "nprecocompra_nf_ipi", "nperccustoadic",
          "base_calculo_preco"})
        set(campo, Variant(0));
}

} // namespace commerce
