#pragma once
// The product register: one module over PRODUTOS (with the manufacturer's name from
// FORNECEDOR), positioned on one product at a time. Every part of the program finds a
// product here, reads its prices and tax data and moves its stock through it.
//
// Lookups (code, barcode, reference, key) run one statement each, prepared once per
// connection with the values bound, on an index of PRODUTOS, and always within the current
// company (data::EmpresaAtual()); the codes of one document may be prepared so that their
// rows are read a block of codes per statement (PrepararCodigos). A module made on the global connection's default
// transaction reads on the connection's read-only lookup transaction (the sale path); a
// module made on another transaction (an order's, a fiscal note's) reads in that
// transaction, so it sees the rows its own unit of work wrote. Searches (AbrirTodos,
// PesquisarPorCriteria) read their rows a page at a time.
//
// The stock operations (sector, order, reservations, movements, initial stock) are
// declared here and live in BaseProdutosEstoque.cpp. A service (type "2" or "3") has no
// stock: its operations return at once.
//
// The module never commits: the caller ends the unit of work.
//
// Threads: a module is used by the thread that owns its connection.
#include <QByteArray>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "commerce/BlocosCodigos.h"
#include "commerce/Estoque.h"
#include "core/DateTime.h"
#include "core/Variant.h"
#include "core/Bundle.h"
#include "data/Connection.h"
#include "data/Criteria.h"
#include "data/DataSetBizObj.h"

namespace platform {
class TIBDatabase;
class TIBTransaction;
class TIBSQL;
} // namespace platform

namespace data {
class TClientDataSet;
} // namespace data

namespace commerce {

class ITabelaPrecos;

// The description of a tax-rate legend: "T" "Tributado", "F" "Substituição tributária",
// "I" "Isento", "N" "Não tributado", "S" "Tributado pelo ISS", else "(Não suportado)".
QString DescricaoLegendaAliquota(const QString& legenda);
// The description of a two-digit ICMS CST ("00" ... "90"), else "(Não suportado)".
QString DescricaoCST(const QString& cst);
// The check digit of a product code: the digits weighted 2, 3, 4... from the rightmost,
// the sum taken modulo 11, a remainder of 10 giving "0" ("123" gives "5"). A character
// that is not a digit weighs nothing.
QString CalcularDigitoVerificador(const QString& digitos);

// A product search by criteria: the rows of the current company that meet them.
class IPesquisaProdutos
{
public:
    virtual ~IPesquisaProdutos() = default;
    // Opens the matching rows in the criteria's order; `count` takes their number. True
    // when at least one row was found.
    virtual bool PesquisarPorCriteria(const data::ICriteriaPtr& criteria, int& count) = 0;
};

class TBaseProdutos : public data::TDataSetBizObj, public IPesquisaProdutos
{
public:
    // On the global connection's default transaction (the till's module); lookups on the
    // connection's lookup transaction. Check reservations off, history kind 0.
    TBaseProdutos();
    // On the caller's database and transaction (orders, deliveries, fiscal notes): every
    // statement in that transaction; the data set is not refreshed after a save. The
    // caller keeps both alive.
    TBaseProdutos(platform::TIBDatabase* database, platform::TIBTransaction* transaction, bool verificarReservas,
                  short tipoHistorico);
    static std::shared_ptr<TBaseProdutos> CreateWithTransaction(platform::TIBDatabase* database,
                                                                platform::TIBTransaction* transaction,
                                                                bool verificarReservas, short tipoHistorico);
    ~TBaseProdutos() override;

    // ---- lookups: true when a product was found; a failed one leaves no current product ----

    // By code (the key as text, blanks trimmed); the order is cleared.
    bool Localizar(const core::Variant& key) override;
    // By code, blanks trimmed.
    bool LocalizarPorCodigo(const QString& codigo);
    // By barcode, blanks trimmed.
    bool LocalizarPorCodBarras(const QString& codBarras);
    // By reference exactly as given (no trimming: " R1" does not find "R1").
    bool LocalizarPorReferencia(const QString& referencia);
    // ---- the products of one document ----
    //
    // Until DescartarCodigos (or the next PrepararCodigos), a lookup by code (Localizar,
    // LocalizarPorCodigo) of one of these codes (trimmed, each read once) positions the main
    // query on its row without a statement of its own: the rows are read by blocks of up to
    // kCodigosPorLeitura codes in the order given, one statement per block, on the lookups'
    // transaction, when a code of the block is first looked up. The data set then holds the
    // block's rows. A code of no row, one whose last-sale date this module wrote in the
    // transaction it reads, and a lookup after the company changed take the one-row path; so
    // do the other lookups and searches. An open, an edit, an insert or a write of the main
    // query leaves the block: the next code of it reads its block again. The stock strategy
    // gets the same codes (IEstoque::PrepararCodigos) until DescartarCodigos.
    void PrepararCodigos(const QStringList& codigos);
    void DescartarCodigos();
    static constexpr int kCodigosPorLeitura = TBlocosCodigos::kCodigosPorBloco;
    // Every product of the current company in the order given (column names, each
    // optionally followed by ASC or DESC, separated by commas; anything else raises
    // core::EArgumentoInvalido). The flags are not used. Read a page at a time.
    bool AbrirTodos(const QString& orderBy, int flags) override;
    // Whether the current company has a product with the code (the key as text, exactly:
    // blanks are not trimmed), without moving the data set.
    bool Existe(const core::Variant& key) override;
    // The current company's products that meet the criteria (values bound), in their
    // order; `count` takes their number.
    bool PesquisarPorCriteria(const data::ICriteriaPtr& criteria, int& count) override;

    // ---- typed accessors of the current row ----

    int GetID();
    void SetID(int value);
    QString GetCodProduto();
    void SetCodProduto(const QString& value);
    QString GetCodBarras();
    void SetCodBarras(const QString& value);
    QString GetReferencia();
    void SetReferencia(const QString& value);
    QString GetDescricao();
    void SetDescricao(const QString& value);
    QString GetDescricaoFiscal();
    QString GetUnidade();
    void SetUnidade(const QString& value);
    QString GetLegendaAliquota();
    void SetLegendaAliquota(const QString& value);
    int GetPosicaoAliquota();
    void SetPosicaoAliquota(int value);
    QString GetSituacaoTributaria();
    void SetSituacaoTributaria(const QString& value);
    QString GetClassFiscal();
    void SetClassFiscal(const QString& value);
    QString GetClassFiscalServico();
    QString GetCEST();
    core::Variant GetCodANP(); // Null when empty
    core::Variant GetClasse();
    void SetClasse(const core::Variant& value);
    QString GetTipoProduto();
    void SetTipoProduto(const QString& value);
    bool GetInativo();
    void SetInativo(bool value);
    bool GetPesavel();
    void SetPesavel(bool value);
    bool GetVendaFracionada();
    void SetVendaFracionada(bool value);
    double GetPrecoVenda();
    double GetPrecoVendaLiq();
    double GetPrecoA();
    double GetPrecoB();
    double GetPrecoAtacadoAV();
    double GetPrecoAtacadoAP();
    double GetQtdeAtacado();
    double GetPrecoCompra();
    double GetPrecoCusto();
    double GetPrecoContabil();
    double GetAliquotaISS();
    core::DateTime GetDataEncerramento();
    // Calculated: NLUCRO minus NOUTROS, and NLUCRO2 minus NOUTROS.
    double GetLucroVV();
    double GetLucroAV();

    // Fired with the module when a price, cost or rate column of the current row changes.
    // The module recalculates no price; a form that edits products does it here.
    std::function<void(TBaseProdutos&)> OnAlteracaoPreco;

    // False for a service (type "2" or "3"); an empty type counts as controlled.
    bool ControlaEstoque();
    // False only for a service without ICMS (type "3").
    bool IncideICMS();

    // The current product's price of the price-table kind (core::TTipoTabelaPrecos; any
    // other kind the sale price), through sp_get_precos_produto. Raises
    // core::EOperacaoInvalida when there is no current product or the procedure gives it
    // no price row: an unpriced item is never sold at 0.
    double GetPreco(int tipo);
    // The same kinds read from the row itself.
    double GetPrecoCadastro(int tipo);
    // The photo column's bytes (empty for none).
    QByteArray CarregarFoto();
    // DULTIMAVENDA of the current company's product with the code, in the module's
    // transaction.
    void AtualizarDataUltimaVenda(const QString& codProduto, const core::DateTime& data);
    // The same for each code of the list, in its order, one row by its key at a time.
    void AtualizarDataUltimaVenda(const QStringList& codigos, const core::DateTime& data);

    // ---- field checks: the setters run them before changing the field, and a post runs
    // them on the row (a failing post leaves the row in edit) ----

    // Empty passes; else origin digit 0-8 followed by a two-digit ICMS CST of the list.
    static void ValidarSituacaoTributaria(const QString& valor);
    // Empty passes; else one of 50,51,52,53,54,55,99.
    static void ValidarCSTIPI(const QString& valor);
    // Above 0 and at most 1 under a tolerance of 0.001.
    static void ValidarFatorReducao(double valor);

    static inline const QString kMsgCSTICMSInvalido = QStringLiteral("Código CST ICMS inválido");
    static inline const QString kMsgCSTIPIInvalido = QStringLiteral("Código CST IPI inválido");
    static inline const QString kMsgFatorReducaoInvalido =
        QStringLiteral("Fator de redução inválido. Deve ser maior que 0(zero) e menor ou igual a 1(um)");
    static inline const QString kMsgProdutoNaoEncontrado =
        QStringLiteral("Não é possível executar operação: Produto não encontrado");
    static inline const QString kMsgSemPreco =
        QStringLiteral("O produto %s não tem preço cadastrado para a tabela de preços escolhida");

    // ---- stock: sector and order (BaseProdutosEstoque.cpp) ----

    // Unassigned: core::EValidationError "Setor inválido"; below 0: the strategy's default
    // sector; any other value (0 and Null included) as given.
    void SetSetorEstoque(const core::Variant& setor);
    const core::Variant& GetSetorEstoque() const { return m_setorEstoque; }
    void SetPedidoId(int pedidoId);
    int GetPedidoId() const { return m_pedidoId; }
    void CancelarReservasDoPedido(int pedidoId);

    // ---- stock queries: 0 for a service, else a current product is required ----

    // Kind: TTipoEstoque; sectors: one, an array, or Null for all.
    double GetEstoqueSetor(const core::Variant& setores, int tipo);
    double GetEstoqueSetores(const core::Variant& setores); // reserved
    // The sectors' stock kept under a code, without reading the product's row: what
    // GetEstoqueSetor gives when that code is current and controls its stock.
    double GetEstoqueSetorDoCodigo(const QString& codigo, const core::Variant& setores, int tipo);
    double GetEstoqueDisponivel();
    double GetEstoqueReservado();

    // ---- stock operations ----

    virtual void BaixaEstoque(double quantidade);
    virtual void BaixarReserv(double quantidade);
    virtual void ValidarInicializacaoEstoque();
    virtual void ReservarQuantidade(double quantidade);
    virtual IEstoquePtr CriarEstrategiaEstoque();
    virtual void MovimentarEstoqueFornecedor(const core::Variant& numNota, const core::Variant& fornecedor,
                                             const core::DateTime& data, double quantidade,
                                             const core::Variant& devolucaoId, const QString& observacao);
    virtual void MovimentarEstoqueCliente(const core::Variant& numNota, const core::Variant& cliente,
                                          const core::DateTime& data, double quantidade, const QString& observacao);
    virtual void MovimentarEstoque(const QString& observacao, const core::DateTime& data, double quantidade,
                                   bool reservado);
    virtual void MovimentarEstoqueDocumento(const QString& observacao, const core::Variant& numNota,
                                            const core::DateTime& data, double quantidade, bool reservado);
    virtual void Reservar(double quantidade);
    virtual void RecupReserv(double quantidade);
    virtual void ReservarPedido(int pedidoId, bool verificar, bool limitarAoDisponivel);
    virtual void InicializarEstoque(double quantidade, const core::DateTime& data);
    virtual void EntradaEstoqueBloqueado(const core::Variant& numNota, const core::Variant& fornecedor,
                                         const core::DateTime& data, double quantidade, const QString& observacao);
    virtual void SaidaEstoqueBloqueado(const core::Variant& numNota, const core::Variant& fornecedor,
                                       const core::DateTime& data, double quantidade, const QString& observacao);
    virtual void InicializarEstoqueSetor(const core::Variant& setor, double quantidade, const core::DateTime& data);

    void InicializarSeNecessario(const core::DateTime& data, double quantidade);
    void VerificarDataInicializacao(const core::DateTime& data);

    // The stock strategy, made by CriarEstrategiaEstoque on first use and kept for the
    // module's life.
    IEstoque& Estoque();

    // ---- saving (BaseProdutosGravacao.cpp) ----
    //
    // A post checks the row (ValidarProduto and the field checks), draws its ID, fills a
    // missing code (GerarCodigo with LDIGITO_VERIFICADOR; with cod_cliente 5 the first
    // free code of the company, searched behind a status window whose "Interromper" stops
    // the statement; else the company's highest all-digit code plus one, zero-filled to
    // QtdeDigCodProduto digits) and a missing barcode (the code). The apply that follows
    // at once refuses to delete a product with fiscal items and to change the type of one
    // used in orders or fiscal items, seals the row (MD5) and writes it. A generated code
    // that another station took meanwhile (the unique key on company and code) is
    // replaced by the next candidate, a few times at most. A failing post leaves the row
    // in edit; a failing apply leaves the change pending.

    // The record checks run first when a row is posted, in their fixed order; each failure
    // raises core::EValidationError with the operator's text. Reads the dataset's current
    // row (the module's or a client dataset's being edited).
    virtual void ValidarProduto(platform::TDataSet& dataSet);
    // A new product code from the generator PRODUTOS_COD_IDGEN, zero-filled to
    // QtdeDigCodProduto digits; with check digit, the number followed by its digit plus
    // TABPARAM.INC_DV_PROD of the current company (generator 15, increment 0 and six
    // digits give "000152").
    QString GerarCodigo(bool comDigitoVerificador);
    // The record seal of the current row (the change being applied while a write runs).
    QString CalcularMD5();
    // After a post or a delete: writes the pending changes, runs a pending stock
    // initialisation, re-reads the current row (not for a module made on the caller's
    // transaction).
    virtual void ApplyChanges();

    // A client dataset over the module's rows, applying its changes as the module's
    // provider: it opens with the fields and rows the main query holds now, checks a
    // posted row with ValidarProduto, and writes each change in the module's transaction
    // through the provider's handlers around the module's own writer (guards, seal, code
    // retry). Inserted rows get their ID, code and barcode, and with the WMS link on
    // (tem_integracao_wms and usa_fotos_servidor_wms) the product's id on the WMS; a
    // modified row sends its code, description, reference and barcode to the WMS
    // (tem_integracao_wms), or obtains the product there when it has no id yet. A failure
    // of any step (the WMS's included, raised as core::EValidationError with its message)
    // leaves nothing of the row written and the change pending. Refresh re-reads the rows
    // from the database, inserted ones included. One client dataset per module; it must
    // not outlive the module.
    void LigarClientDataSet(data::TClientDataSet& cliente);

    static inline const QString kMsgNcmObrigatorio = QStringLiteral(
        "Atenção, para empresas do regime de tributação NORMAL, é necessário informar o código NCM, pois essa "
        "informação e necessária para gerar o SPED.");
    static inline const QString kMsgAliquotaIncompativel = QStringLiteral(
        "A alíquota ICMS venda do produto '%s' está incompatível com o tipo de tributação %s(%s). Verifique no "
        "cadastro de produtos, na aba Parâmetros tributários e de Custo.");
    static inline const QString kMsgCSTIncompativel = QStringLiteral(
        "O CST do produto '%s' não está compatível com o tipo de tributação escolhido.Verifique no cadastro de "
        "produtos, na aba Parâmetros tributários e de Custo. O CST está %s(%s) e o tipo de tributação %s(%s)");
    static inline const QString kMsgNcmNaoCadastrado =
        QStringLiteral("Erro: O NCM digitado não está cadastrado ou não existe");
    static inline const QString kMsgNcmInvalido =
        QStringLiteral("Código do NCM inválido.\r\nFormatos válidos: 99, 99999999 ou 99999999-9 para importados");
    static inline const QString kMsgCestTamanho = QStringLiteral(
        "Código Especificador da Substituição Tributária (CEST) inválido, o tamanho deve ser 7 dígitos");
    static inline const QString kMsgCestNumeros = QStringLiteral(
        "Código Especificador da Substituição Tributária (CEST) inválido, só serão permitidos números");
    static inline const QString kMsgBarrasDuplicado =
        QStringLiteral("Já existe um produto cadastrado com esse mesmo código de barras.");
    static inline const QString kMsgBarrasOutroFabricante = QStringLiteral(
        "Já existe um produto cadastrado com esse mesmo código de barras, porém de um fabricante diferente");
    static inline const QString kMsgExclusaoComMovimento =
        QStringLiteral("Não é possível excluir um produto com movimentação fiscal");
    static inline const QString kMsgMudancaTipo = QStringLiteral(
        "Não é possível mudar o tipo do produto se o mesmo tiver vinculado a pedidos, serviços e/ou documentos "
        "fiscais");
    static inline const QString kMsgAguardeCodigo =
        QStringLiteral("Aguarde... Localizando o próximo código disponível no cadastro de produtos");
    static inline const QString kMsgBuscaInterrompida = QStringLiteral(
        "A busca do próximo código disponível foi interrompida. O produto não foi gravado.");
    static inline const QString kMsgCodigoNaoGerado = QStringLiteral(
        "O código do produto (ACODPRODUTO) deve ser informado: a quantidade de dígitos do código de produto "
        "da empresa não permite gerá-lo.");
    static inline const QString kMsgSemCodigoLivre = QStringLiteral(
        "Não foi possível obter um código livre para o produto: outras estações usaram os %d códigos "
        "seguintes. Grave o produto novamente.");

    // ---- similar products (BaseProdutosSemelhantes.cpp) ----

    // Empties `destino` and fills it with the similar products of `codigoPai`, read
    // recursively in the company `codEmpresa`; `destino` ends on its first row. First the
    // quantities on open purchase orders (TBL_TMP_PROJ_ITENS_PED_COMPRA) are refreshed in
    // the session; without a session a new session of the global connection is used and
    // released (rolled back) at the end. Options: the bundle's "apenas_sai_lista_precos"
    // (false without one). `destino` is an in-memory dataset with the declared fields pai,
    // filho, areferencia, acodbarras, adescricao, nprecovenda, nipi_venda, vr_ipi,
    // nprecovenda_ipi, nestoqatual, marca, fabricante, unidade, qtde_solicitada and
    // e_tabela; media, qtde_ag_chegada, aobservacao, alocalizacao, product_id and
    // dias_limite_venda_prod_desat are filled when it has them. Its rows are its own data:
    // nothing reaches its writer and no change is left pending. Its views are told once, at
    // the end.
    void CarregarSemelhantes(platform::TDataSet& destino, const QString& codigoPai,
                             const data::IConnectionSessionPtr& sessao, const core::IBundlePtr& opcoes,
                             const QString& codEmpresa);

    bool GetVerificarEstoque() const { return m_verificarEstoque; }
    bool GetVerificarReservas() const { return m_verificarReservas; }
    short GetTipoHistorico() const { return m_tipoHistorico; }

protected:
    // The recursive step of CarregarSemelhantes: lists the similar products of `codigo`,
    // then theirs. A branch deeper than 100 levels stops with a warning.
    void LerSemelhantes(platform::TDataSet& destino, const QString& codigo, const data::IConnectionSessionPtr& sessao,
                        const QString& codEmpresa);

    // Similar-products state of one fill: the parent code and the depth are empty and 0
    // outside a fill; the flag keeps its last value.
    bool m_apenasSaiListaPrecos = false;
    QString m_codigoPaiSemelhantes;
    int m_nivelSemelhantes = 0;
    // The products reached in this fill, listed or left out: each is read once, so every
    // cycle ends, also through a product the price-list option leaves out.
    QSet<QString> m_visitadosSemelhantes;

    // Runs the pending initialisation (IEstoque::_InicializeEstoque with the row's
    // DENCERRAMENTO, the sector chosen when it was asked for and the logged user) and
    // clears it; nothing when none is pending. Called after a post has been written.
    void AplicarInicializacaoPendente();
    // The initial stock of the current sector made pending on the row (NESTOQINICIAL,
    // DENCERRAMENTO); a row not yet being edited is posted at once, which applies it.
    void MarcarInicializacao(double quantidade, const core::DateTime& data);

    // Stock state (the stock operations' own).
    core::Variant m_setorEstoque{1};
    int m_pedidoId = 0;
    bool m_verificarEstoque = true;
    bool m_verificarReservas = false;
    short m_tipoHistorico = 0;
    bool m_semRefresh = false;
    bool m_inicializacaoPendente = false;
    double m_quantidadeInicializacao = 0.0;
    // The sector chosen when the initialisation was asked for: a post that comes later
    // (the caller was already editing) must not land it in the sector current by then.
    core::Variant m_setorInicializacao;
    IEstoquePtr m_estoque;

private:
    struct TCodigosPreparados;
    std::unique_ptr<TCodigosPreparados> m_preparados;
    // True when the code is prepared and its block holds its row, now current.
    bool PosicionarNoPreparado(const QString& codigo);
    void SoltarBlocoAberto();
    // The prepared codes handed to the stock strategy, when it was made.
    void PrepararCodigosEstoque();

    void Init();
    // Closes and reopens the main query on the current company's rows that also meet
    // `condicao`; the SQL text is rebuilt only when it changes, so each kind of lookup
    // keeps one prepared statement. `empresaSoFiltro`: the company only filters the rows that
    // `condicao`'s key finds (see the prepared blocks).
    bool Abrir(const QString& condicao, const data::TParamValues& params, const QString& orderBy, int maxRows,
               int skipRows, int chunk, bool empresaSoFiltro = false);
    void NovoRegistro();

    // ---- saving (BaseProdutosGravacao.cpp) ----
    enum class TRegraCodigo { Nenhuma, Gerador, PrimeiroLivre, Maximo, MaximoSemZeros };
    void qryDadosBeforePost();
    void qryDadosUpdateRecord(platform::TUpdateKind kind, platform::TUpdateAction& action);
    // The write of the change being applied on `dataSet` (qryDados or the client
    // dataset): guards, seal, statement, and the next candidate when a code this module
    // generated was taken meanwhile.
    void GravarAlteracao(platform::TDataSet& dataSet, platform::TUpdateKind kind);
    void VerificarExclusao(platform::TDataSet& dataSet);
    void VerificarMudancaTipo(platform::TDataSet& dataSet);
    QString Selo(platform::TDataSet& dataSet);
    // A new code by the rule in force (empty: none); `depois` is the candidate refused last.
    QString NovoCodigo(TRegraCodigo regra, const QString& depois);
    TRegraCodigo RegraCodigo() const;
    // The company's highest all-digit code as a number (0 for none).
    qint64 MaiorCodigoNumerico();
    QString PrimeiroCodigoLivre(const QString& depois);
    // Whether the module's transaction still holds the product of the company and code.
    bool AindaGravado(const QString& empresa, const QString& codigo);
    void RecarregarLinhaAtual();
    void CarregarCliente(data::TClientDataSet& cliente, bool refresh);
    void AplicarCliente(data::TClientDataSet& cliente, platform::TUpdateKind kind);
    void dspDadosBeforeUpdateRecord(platform::TDataSet& delta, platform::TUpdateKind kind);
    void dspDadosAfterUpdateRecord(platform::TDataSet& delta, platform::TUpdateKind kind);

    // The code this module generated in the post now being written (empty: typed), with
    // the rule that made it.
    QString m_codigoGerado;
    TRegraCodigo m_regraCodigoGerado = TRegraCodigo::Nenhuma;
    // The highest code of the maximum rule this module wrote (its unit of work may not be
    // committed yet), as a number and as written, and its company.
    qint64 m_maiorCodigoGerado = 0;
    QString m_textoMaiorCodigoGerado;
    QString m_empresaCodigoGerado;
    // The last first-free code this module wrote, and its company.
    QString m_ultimoLivreGerado;
    QString m_empresaLivreGerado;
    data::TClientDataSet* m_cliente = nullptr;
    std::vector<int> m_idsCliente;
    void ExigirProduto();
    bool Flag(const char* campo);
    void SetFlag(const char* campo, bool value);
    // Where the lookups read: the connection's lookup transaction for the till's module,
    // else the module's own.
    platform::TIBTransaction* TransacaoLeitura() const { return m_leitura; }

    int m_observadorPrecos = 0;
    platform::TIBTransaction* m_leitura = nullptr;
    std::shared_ptr<platform::TIBTransaction> m_leituraAnchor;
    std::unique_ptr<platform::TIBSQL> m_existe;
    std::unique_ptr<platform::TIBQuery> m_contagem;
    std::unique_ptr<ITabelaPrecos> m_tabelaPrecos;
};
using TBaseProdutosPtr = std::shared_ptr<TBaseProdutos>;

// PrepararCodigos for one scope (a stage of the closing): the codes are dropped when it ends,
// also after a failure.
template <class TModulo>
class TPreparacaoCodigos
{
public:
    TPreparacaoCodigos(TModulo& modulo, const QStringList& codigos) : m_modulo(modulo)
    {
        m_modulo.PrepararCodigos(codigos);
    }
    ~TPreparacaoCodigos() { m_modulo.DescartarCodigos(); }
    TPreparacaoCodigos(const TPreparacaoCodigos&) = delete;
    TPreparacaoCodigos& operator=(const TPreparacaoCodigos&) = delete;

private:
    TModulo& m_modulo;
};

} // namespace commerce
