// The product register on real databases: the lookups (trimming, bound values, the current
// company, the transaction they read on), the searches, the accessors, the prices, the
// tax-code and reduction-factor checks, and a row written through the module.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "CommerceFixture.h"
#include "commerce/BaseProdutos.h"
#include "core/CodeTables.h"
#include "core/Exceptions.h"
#include "data/Criteria.h"
#include "platform/ContadoresSql.h"
#include "platform/StatementCache.h"
#include "tests/TestUtil.h"

namespace {

using commerce::TBaseProdutos;
using core::Variant;
using testutil::S;

class BaseProdutosTest : public CommerceFixture
{
protected:
    void SetUp() override
    {
        CommerceFixture::SetUp();
        StartGlobal();
        AbrirEmpresa();
    }

    // A committed product row: id, code, company, then further "COLUMN" = SQL literal pairs.
    void Produto(int id, const QString& codigo, const QString& empresa,
                 const std::vector<std::pair<QString, QString>>& colunas = {})
    {
        QString nomes = QStringLiteral("ID, ACODPRODUTO, ACODEMPRESA");
        QString valores = QStringLiteral("%1, '%2', '%3'").arg(id).arg(codigo, empresa);
        if (std::none_of(colunas.begin(), colunas.end(), [](const auto& c) { return c.first == "ADESCRICAO"; })) {
            nomes += QStringLiteral(", ADESCRICAO");
            valores += QStringLiteral(", 'PRODUTO %1'").arg(id);
        }
        for (const auto& [coluna, valor] : colunas) {
            nomes += QStringLiteral(", ") + coluna;
            valores += QStringLiteral(", ") + valor;
        }
        ExecCommitted(QStringLiteral("insert into PRODUTOS (%1) values (%2)").arg(nomes, valores));
    }

    std::shared_ptr<TBaseProdutos> Modulo() { return std::make_shared<TBaseProdutos>(); }

    platform::TStatementCache& Cache() { return data::Connection().GetDatabase()->StatementCache(); }

};

PDV_DB_BACKENDS(BaseProdutosTest);

TEST_P(BaseProdutosTest, CodigoEBarrasSemBrancosReferenciaComoDigitada)
{
    Produto(1, "123", "01", {{"ACODBARRAS", "'7891234567895'"}, {"AREFERENCIA", "'R1'"}});
    auto produtos = Modulo();

    struct Caso
    {
        const char* nome;
        std::function<bool()> localizar;
        bool acha;
    };
    const std::vector<Caso> casos = {
        {"codigo com brancos", [&] { return produtos->LocalizarPorCodigo(QStringLiteral(" 123 ")); }, true},
        {"Localizar com brancos", [&] { return produtos->Localizar(Variant(QStringLiteral(" 123 "))); }, true},
        {"Localizar inteiro", [&] { return produtos->Localizar(Variant(123)); }, true},
        {"barras com brancos", [&] { return produtos->LocalizarPorCodBarras(QStringLiteral(" 7891234567895 ")); }, true},
        {"referencia exata", [&] { return produtos->LocalizarPorReferencia(QStringLiteral("R1")); }, true},
        {"referencia com branco", [&] { return produtos->LocalizarPorReferencia(QStringLiteral(" R1")); }, false},
        {"codigo inexistente", [&] { return produtos->LocalizarPorCodigo(QStringLiteral("124")); }, false},
        {"Localizar nulo", [&] { return produtos->Localizar(Variant::null()); }, false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ASSERT_EQ(caso.localizar(), caso.acha);
        if (caso.acha) {
            EXPECT_EQ(S(produtos->GetCodProduto()), "123");
            EXPECT_EQ(produtos->GetID(), 1);
        } else {
            // A failed lookup leaves no current product.
            EXPECT_TRUE(produtos->IsEmpty());
            EXPECT_EQ(S(MensagemDe<core::EOperacaoInvalida>([&] { produtos->GetPreco(1); })),
                      S(TBaseProdutos::kMsgProdutoNaoEncontrado));
        }
    }
}

// Values are bound: a quote is just a character of the barcode, and each kind of lookup
// keeps one statement text whatever the value.
TEST_P(BaseProdutosTest, BarrasComAspaAchaOProdutoSemMudarOComando)
{
    Produto(1, "1", "01", {{"ACODBARRAS", "'78''90'"}});
    Produto(2, "2", "01", {{"ACODBARRAS", "'7890'"}});
    auto produtos = Modulo();

    ASSERT_TRUE(produtos->LocalizarPorCodBarras(QStringLiteral("7890")));
    EXPECT_EQ(produtos->GetID(), 2);
    EXPECT_TRUE(produtos->Existe(Variant(QStringLiteral("1"))));
    const QString texto = produtos->GetSQL().Text();
    const int preparados = Cache().Count();

    ASSERT_TRUE(produtos->LocalizarPorCodBarras(QStringLiteral("78'90")));
    EXPECT_EQ(produtos->GetID(), 1);
    EXPECT_EQ(S(produtos->GetCodBarras()), "78'90");
    EXPECT_FALSE(produtos->LocalizarPorCodBarras(QStringLiteral("' or 1=1 --")));
    EXPECT_FALSE(produtos->Existe(Variant(QStringLiteral("1' or '1'='1"))));

    EXPECT_EQ(S(produtos->GetSQL().Text()), S(texto));
    EXPECT_FALSE(texto.contains(QStringLiteral("7890")));
    EXPECT_EQ(Cache().Count(), preparados);
}

TEST_P(BaseProdutosTest, OutraEmpresaNaoEAchadaNemListada)
{
    ExecCommitted(QStringLiteral("insert into CADEMP (ACODEMP, ARAZAOSOCIAL) values ('02', 'FILIAL')"));
    Produto(1, "123", "01", {{"ACODBARRAS", "'111'"}, {"AREFERENCIA", "'R1'"}, {"ADESCRICAO", "'CAFE UM'"}});
    Produto(2, "555", "02", {{"ACODBARRAS", "'222'"}, {"AREFERENCIA", "'R2'"}, {"ADESCRICAO", "'CAFE DOIS'"}});
    Produto(3, "123", "02", {{"ACODBARRAS", "'111'"}, {"AREFERENCIA", "'R1'"}, {"ADESCRICAO", "'CAFE TRES'"}});
    auto produtos = Modulo();

    EXPECT_FALSE(produtos->LocalizarPorCodigo(QStringLiteral("555")));
    EXPECT_FALSE(produtos->Localizar(Variant(QStringLiteral("555"))));
    EXPECT_FALSE(produtos->LocalizarPorCodBarras(QStringLiteral("222")));
    EXPECT_FALSE(produtos->LocalizarPorReferencia(QStringLiteral("R2")));
    EXPECT_FALSE(produtos->Existe(Variant(QStringLiteral("555"))));
    EXPECT_TRUE(produtos->Existe(Variant(QStringLiteral("123"))));
    EXPECT_TRUE(produtos->Existe(Variant(123)));
    EXPECT_FALSE(produtos->Existe(Variant(QStringLiteral(" 123 ")))); // not trimmed
    EXPECT_FALSE(produtos->Existe(Variant::null()));

    // The same code, barcode and reference in both companies: always the current one's row.
    for (auto localizar : {std::function<bool()>([&] { return produtos->LocalizarPorCodigo(QStringLiteral("123")); }),
                           std::function<bool()>([&] { return produtos->LocalizarPorCodBarras(QStringLiteral("111")); }),
                           std::function<bool()>([&] { return produtos->LocalizarPorReferencia(QStringLiteral("R1")); })}) {
        ASSERT_TRUE(localizar());
        EXPECT_EQ(produtos->GetID(), 1);
        produtos->Next();
        EXPECT_TRUE(produtos->GetEof());
    }

    auto criteria = data::CriteriaFactory()->NovaCriteria();
    criteria->Add(data::Restricoes()->Como(QStringLiteral("adescricao"), Variant(QStringLiteral("CAFE%")), data::ft::String));
    criteria->AddOrder(data::Restricoes()->Ordem(QStringLiteral("adescricao")));
    int count = -1;
    ASSERT_TRUE(produtos->PesquisarPorCriteria(criteria, count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(produtos->GetID(), 1);
    produtos->Next();
    EXPECT_TRUE(produtos->GetEof());

    // Criteria that would select the other company's rows still stay in the current one.
    auto outra = data::CriteriaFactory()->NovaCriteria();
    outra->Add(data::Restricoes()->Igual(QStringLiteral("p.acodempresa"), Variant(QStringLiteral("02")), data::ft::String));
    EXPECT_FALSE(produtos->PesquisarPorCriteria(outra, count));
    EXPECT_EQ(count, 0);

    // No criterion: every product of the company.
    EXPECT_TRUE(produtos->PesquisarPorCriteria(data::CriteriaFactory()->NovaCriteria(), count));
    EXPECT_EQ(count, 1);

    ASSERT_TRUE(produtos->AbrirTodos(QStringLiteral("adescricao desc"), 0));
    EXPECT_EQ(produtos->FetchAllCount(), 1);
    EXPECT_THROW(produtos->AbrirTodos(QStringLiteral("adescricao; delete from produtos"), 0), core::EArgumentoInvalido);

    // With 02 current, the same module finds 02's rows and no longer 01's.
    data::Empresas().Refresh();
    ASSERT_TRUE(data::Empresas().Localizar(Variant(QStringLiteral("02"))));
    ASSERT_EQ(S(data::EmpresaAtual()), "02");
    ASSERT_TRUE(produtos->LocalizarPorCodigo(QStringLiteral("555")));
    EXPECT_EQ(produtos->GetID(), 2);
    ASSERT_TRUE(produtos->LocalizarPorCodBarras(QStringLiteral("111")));
    EXPECT_EQ(produtos->GetID(), 3);
    EXPECT_TRUE(produtos->PesquisarPorCriteria(criteria, count));
    EXPECT_EQ(count, 2);
}

// A list reads its rows a page at a time, in the order asked.
TEST_P(BaseProdutosTest, AbrirTodosPaginaNaOrdemPedida)
{
    for (int i = 1; i <= 45; ++i)
        Produto(i, QString::number(1000 + i), "01");
    auto produtos = Modulo();
    ASSERT_TRUE(produtos->AbrirTodos(QStringLiteral("acodproduto desc"), 0));
    EXPECT_EQ(S(produtos->GetCodProduto()), "1045");
    EXPECT_FALSE(produtos->GetDataSet().FetchedAll()); // only the first page is read
    EXPECT_LE(produtos->GetDataSet().FetchedCount(), 20);
    EXPECT_EQ(produtos->FetchAllCount(), 45);
}

// The till's module reads on the connection's lookup transaction (committed rows only);
// a module on a unit of work's transaction sees that unit's own rows.
TEST_P(BaseProdutosTest, TransacaoDasConsultas)
{
    auto* padrao = data::Connection().GetDefaultTransaction();
    platform::TIBSQL insert(data::Connection().GetDatabase(), padrao);
    insert.SetSQL(QStringLiteral("insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO) "
                                 "values (7, '777', '01', 'NAO GRAVADO')"));
    if (!padrao->InTransaction())
        padrao->StartTransaction();
    insert.ExecQuery();

    auto till = Modulo();
    EXPECT_FALSE(till->LocalizarPorCodigo(QStringLiteral("777")));
    EXPECT_FALSE(till->Existe(Variant(QStringLiteral("777"))));

    auto pedido = TBaseProdutos::CreateWithTransaction(data::Connection().GetDatabase(), padrao, true, 2);
    EXPECT_TRUE(pedido->GetVerificarReservas());
    EXPECT_EQ(pedido->GetTipoHistorico(), 2);
    EXPECT_TRUE(pedido->LocalizarPorCodigo(QStringLiteral("777")));
    EXPECT_TRUE(pedido->Existe(Variant(QStringLiteral("777"))));

    padrao->CommitRetaining();
    EXPECT_TRUE(till->LocalizarPorCodigo(QStringLiteral("777")));
}

TEST_P(BaseProdutosTest, CSTEFatorDeReducao)
{
    struct Caso
    {
        const char* valor;
        bool aceito;
    };
    for (const Caso& c : std::vector<Caso>{{"060", true}, {"", true}, {" 000 ", true}, {"841", true}, {"890", true},
                                           {"960", false}, {"10,", false}, {"0,1", false}, {"06", false},
                                           {"0600", false}, {"055", false}, {"0A0", false}}) {
        SCOPED_TRACE(c.valor);
        const QString msg = MensagemDe<core::EValidationError>(
            [&] { TBaseProdutos::ValidarSituacaoTributaria(QString::fromLatin1(c.valor)); });
        EXPECT_EQ(S(msg), c.aceito ? "<nada>" : "Código CST ICMS inválido");
    }
    for (const Caso& c : std::vector<Caso>{{"50", true}, {"55", true}, {"99", true}, {"", true}, {"49", false},
                                           {"5", false}, {"50,", false}, {"0,", false}, {"56", false}}) {
        SCOPED_TRACE(c.valor);
        const QString msg =
            MensagemDe<core::EValidationError>([&] { TBaseProdutos::ValidarCSTIPI(QString::fromLatin1(c.valor)); });
        EXPECT_EQ(S(msg), c.aceito ? "<nada>" : "Código CST IPI inválido");
    }
    struct Fator
    {
        double valor;
        bool aceito;
    };
    for (const Fator& f : std::vector<Fator>{{0.0005, false}, {1.002, false}, {0.0, false}, {-0.5, false},
                                             {0.002, true}, {1.0005, true}, {1.0, true}, {0.5, true}}) {
        SCOPED_TRACE(f.valor);
        const QString msg = MensagemDe<core::EValidationError>([&] { TBaseProdutos::ValidarFatorReducao(f.valor); });
        EXPECT_EQ(S(msg), f.aceito ? "<nada>"
                                   : "Fator de redução inválido. Deve ser maior que 0(zero) e menor ou igual a 1(um)");
    }

    // On the row: the setter leaves the field as it was; a post of a bad value fails.
    Produto(1, "1", "01", {{"ASITUACAOTRIB", "'000'"}});
    auto produtos = Modulo();
    ASSERT_TRUE(produtos->LocalizarPorCodigo(QStringLiteral("1")));
    produtos->Edit();
    EXPECT_THROW(produtos->SetSituacaoTributaria(QStringLiteral("960")), core::EValidationError);
    EXPECT_EQ(S(produtos->GetSituacaoTributaria()), "000");
    produtos->SetFieldValue(QStringLiteral("nfatorreducao"), Variant(1.002));
    EXPECT_THROW(produtos->Save(), core::EValidationError);
    produtos->Cancel();
}

TEST_P(BaseProdutosTest, AcessoresDaLinha)
{
    ExecCommitted(QStringLiteral("insert into FORNECEDOR (ACODFORNECEDOR, ARAZAOSOCIAL) values (9, 'FABRICA SA')"));
    Produto(5, "P5", "01",
            {{"ACODBARRAS", "'7890000000055'"}, {"AREFERENCIA", "'REF5'"}, {"ADESCRICAO", "'LEITE 1L'"},
             {"ADESCRICAO_FISCAL", "'LEITE INTEGRAL 1L'"}, {"AUNIDADE", "'LT'"}, {"ALEGENDAALIQUOTA", "'T'"},
             {"APOSICAOALIQUOTA", "'03'"}, {"ASITUACAOTRIB", "'060'"}, {"CLASS_FISCAL", "'04011010'"},
             {"CLASS_FISCAL_SERVICO", "1401"}, {"CEST", "'1700100'"}, {"COD_ANP", "''"}, {"ACLASSE", "12"},
             {"TIPOPRODUTO", "'1'"}, {"LINATIVO", "'T'"}, {"LPESAVEL", "'F'"}, {"VENDA_FRAC", "'T'"},
             {"NPRECOVENDA", "5.5"}, {"NPRECOVENDALIQ", "5.25"}, {"NPRECO_A", "5.1"}, {"NPRECO_B", "5.2"},
             {"NPRECOATACADO_AV", "4.8"}, {"NPRECOATACADO_AP", "4.9"}, {"NQTDEATACADO", "12"},
             {"NPRECOCOMPRA", "3.3"}, {"NPRECOCUSTO", "3.6"}, {"NPRECOCONTABIL", "3.7"}, {"NISS", "2.5"},
             {"DENCERRAMENTO", "'2025-03-11 00:00:00'"}, {"FABRICANTE_ID", "9"}, {"GFOTOPRODUTO", "'JPEG'"}});
    auto produtos = Modulo();
    ASSERT_TRUE(produtos->LocalizarPorCodigo(QStringLiteral("P5")));
    EXPECT_EQ(produtos->GetID(), 5);
    EXPECT_EQ(S(produtos->GetCodBarras()), "7890000000055");
    EXPECT_EQ(S(produtos->GetReferencia()), "REF5");
    EXPECT_EQ(S(produtos->GetDescricao()), "LEITE 1L");
    EXPECT_EQ(S(produtos->GetDescricaoFiscal()), "LEITE INTEGRAL 1L");
    EXPECT_EQ(S(produtos->GetUnidade()), "LT");
    EXPECT_EQ(S(produtos->GetLegendaAliquota()), "T");
    EXPECT_EQ(produtos->GetPosicaoAliquota(), 3);
    EXPECT_EQ(S(produtos->GetSituacaoTributaria()), "060");
    EXPECT_EQ(S(produtos->GetClassFiscal()), "04011010");
    EXPECT_EQ(S(produtos->GetClassFiscalServico()), "1401");
    EXPECT_EQ(S(produtos->GetCEST()), "1700100");
    EXPECT_TRUE(produtos->GetCodANP().isNull());
    EXPECT_EQ(produtos->GetClasse().toInt(), 12);
    EXPECT_EQ(S(produtos->GetTipoProduto()), "1");
    EXPECT_TRUE(produtos->GetInativo());
    EXPECT_FALSE(produtos->GetPesavel());
    EXPECT_TRUE(produtos->GetVendaFracionada());
    EXPECT_EQ(produtos->GetPrecoVenda(), 5.5);
    EXPECT_EQ(produtos->GetPrecoVendaLiq(), 5.25);
    EXPECT_EQ(produtos->GetPrecoA(), 5.1);
    EXPECT_EQ(produtos->GetPrecoB(), 5.2);
    EXPECT_EQ(produtos->GetPrecoAtacadoAV(), 4.8);
    EXPECT_EQ(produtos->GetPrecoAtacadoAP(), 4.9);
    EXPECT_EQ(produtos->GetQtdeAtacado(), 12.0);
    EXPECT_EQ(produtos->GetPrecoCompra(), 3.3);
    EXPECT_EQ(produtos->GetPrecoCusto(), 3.6);
    EXPECT_EQ(produtos->GetPrecoContabil(), 3.7);
    EXPECT_EQ(produtos->GetAliquotaISS(), 2.5);
    EXPECT_EQ(produtos->GetDataEncerramento(), core::DateTime::encodeDate(2025, 3, 11));
    EXPECT_EQ(S(produtos->FieldByName(QStringLiteral("fabricante")).AsString()), "FABRICA SA");
    EXPECT_EQ(produtos->CarregarFoto(), QByteArray("JPEG"));

    // Prices: from the price procedure by kind, and from the row itself.
    struct Preco
    {
        int tipo;
        double valor;
    };
    for (const Preco& p : std::vector<Preco>{{0, 5.25}, {1, 5.5}, {2, 5.1}, {3, 5.2}, {4, 4.8}, {5, 4.9}, {6, 5.5},
                                             {7, 5.5}, {-1, 5.5}}) {
        SCOPED_TRACE(p.tipo);
        EXPECT_EQ(produtos->GetPreco(p.tipo), p.valor);
        EXPECT_EQ(produtos->GetPrecoCadastro(p.tipo), p.valor);
    }
}

TEST_P(BaseProdutosTest, TipoDecideEstoqueEICMS)
{
    struct Caso
    {
        const char* tipo; // SQL literal
        bool estoque;
        bool icms;
    };
    const std::vector<Caso> casos = {{"'1'", true, true}, {"'2'", false, true}, {"'3'", false, false},
                                     {"'4'", true, true}, {"null", true, true}, {"','", true, true}};
    int id = 0;
    for (const Caso& c : casos) {
        ++id;
        Produto(id, QString::number(id), "01", {{"TIPOPRODUTO", QString::fromLatin1(c.tipo)}});
    }
    auto produtos = Modulo();
    id = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        ASSERT_TRUE(produtos->LocalizarPorCodigo(QString::number(++id)));
        EXPECT_EQ(produtos->ControlaEstoque(), c.estoque);
        EXPECT_EQ(produtos->IncideICMS(), c.icms);
    }
}

// A product the price procedure gives no row for is never priced at 0.
TEST_P(BaseProdutosTest, SemLinhaDePrecoRecusa)
{
    Produto(1, "123", "01", {{"NPRECOVENDA", "9.9"}});
    ExecCommitted(QStringLiteral(
        "create or alter procedure sp_get_precos_produto (acodproduto varchar(20)) returns (nprecovenda double precision, "
        "nprecovendaliq double precision, npreco_a double precision, npreco_b double precision, "
        "nprecoatacado_ap double precision, nprecoatacado_av double precision, e_tabela boolean) as begin "
        "if (acodproduto = 'X') then suspend; end"));
    auto produtos = Modulo();
    ASSERT_TRUE(produtos->LocalizarPorCodigo(QStringLiteral("123")));
    EXPECT_EQ(S(MensagemDe<core::EOperacaoInvalida>([&] { produtos->GetPreco(1); })),
              "O produto 123 não tem preço cadastrado para a tabela de preços escolhida");
    EXPECT_EQ(produtos->GetPrecoCadastro(1), 9.9);
}

// A new row takes the defaults, draws its id and is written in the module's transaction
// (the till's module reads on the lookup transaction but writes on the default one);
// an edit never writes the stock totals.
TEST_P(BaseProdutosTest, NovoRegistroEGravacao)
{
    auto produtos = Modulo();
    produtos->Insert();
    EXPECT_EQ(S(produtos->GetUnidade()), "UN");
    EXPECT_EQ(S(produtos->GetLegendaAliquota()), "F");
    EXPECT_EQ(produtos->GetPosicaoAliquota(), 0);
    EXPECT_EQ(S(produtos->GetTipoProduto()), "1");
    EXPECT_EQ(produtos->FieldByName(QStringLiteral("nfatorreducao")).AsFloat(), 1.0);
    EXPECT_EQ(produtos->FieldByName(QStringLiteral("nfatorreducao_compra")).AsFloat(), 1.0);
    EXPECT_EQ(produtos->GetDataEncerramento(), core::DateTime::today());
    EXPECT_FALSE(produtos->GetInativo());
    produtos->SetCodProduto(QStringLiteral("900"));
    produtos->SetDescricao(QStringLiteral("  BISCOITO  "));
    produtos->SetReferencia(QStringLiteral("   "));
    produtos->SetCodBarras(QStringLiteral("7890000009005"));
    produtos->Save();
    data::Connection().GetDefaultTransaction()->CommitRetaining();

    EXPECT_EQ(CommittedCount(QStringLiteral("PRODUTOS where ACODPRODUTO = '900' and ACODEMPRESA = '01' and "
                                            "ADESCRICAO = 'BISCOITO' and AREFERENCIA is null and ID > 0")),
              1);
    ASSERT_TRUE(produtos->LocalizarPorCodBarras(QStringLiteral("7890000009005")));
    const int id = produtos->GetID();

    // Stock totals changed meanwhile by another station stay theirs.
    ExecCommitted(QStringLiteral("update PRODUTOS set NESTOQATUAL = 8 where ID = %1").arg(id));
    ASSERT_TRUE(produtos->LocalizarPorCodigo(QStringLiteral("900")));
    produtos->Edit();
    produtos->SetPesavel(true);
    produtos->SetFieldValue(QStringLiteral("nestoqatual"), Variant(1));
    produtos->Save();
    data::Connection().GetDefaultTransaction()->CommitRetaining();
    EXPECT_EQ(CommittedCount(QStringLiteral("PRODUTOS where ID = %1 and LPESAVEL = 'T' and NESTOQATUAL = 8").arg(id)), 1);
}

TEST_P(BaseProdutosTest, DataDaUltimaVendaSoNaEmpresaAtual)
{
    Produto(1, "123", "01");
    Produto(2, "123", "02");
    auto produtos = Modulo();
    produtos->AtualizarDataUltimaVenda(QStringLiteral("123"), core::DateTime::encodeDate(2025, 3, 10));
    data::Connection().GetDefaultTransaction()->CommitRetaining();
    EXPECT_EQ(CommittedCount(QStringLiteral("PRODUTOS where DULTIMAVENDA = '2025-03-10' and ID = 1")), 1);
    EXPECT_EQ(CommittedCount(QStringLiteral("PRODUTOS where DULTIMAVENDA is null and ID = 2")), 1);
}

// A list of codes, longer than one statement takes, stamps each of its products of the current
// company and nothing else; an empty list stamps nothing.
TEST_P(BaseProdutosTest, DataDaUltimaVendaDeUmaListaDeCodigos)
{
    QStringList codigos;
    for (int i = 1; i <= 53; ++i) {
        Produto(i, QString::number(1000 + i), QStringLiteral("01"));
        codigos << QString::number(1000 + i);
    }
    Produto(60, QStringLiteral("1001"), QStringLiteral("02"));
    Produto(61, QStringLiteral("1060"), QStringLiteral("01"));
    auto produtos = Modulo();
    produtos->AtualizarDataUltimaVenda(QStringList(), core::DateTime::encodeDate(2025, 3, 9));
    produtos->AtualizarDataUltimaVenda(codigos, core::DateTime::encodeDate(2025, 3, 10));
    data::Connection().GetDefaultTransaction()->CommitRetaining();
    EXPECT_EQ(CommittedCount(QStringLiteral("PRODUTOS where DULTIMAVENDA = '2025-03-10' and ID between 1 and 53")), 53);
    EXPECT_EQ(CommittedCount(QStringLiteral("PRODUTOS where DULTIMAVENDA is null and ID in (60, 61)")), 2);
}


// The products of one document: a prepared code is found on its block's row with no statement
// of its own; a code outside the list, one of no row of the company and a lookup after another
// kind of lookup each take one statement, and a code found nowhere leaves no current product.
TEST_P(BaseProdutosTest, CodigosPreparadosLidosPorBloco)
{
    for (int i = 1; i <= 5; ++i)
        Produto(i, QString::number(100 + i), "01");
    Produto(6, "106", "02");
    Produto(7, "107  ", "01"); // trailing blanks stored
    Produto(8, " 108", "01");  // a leading blank is part of the code
    auto produtos = Modulo();
    produtos->PrepararCodigos({QStringLiteral(" 101 "), QStringLiteral("102"), QStringLiteral("103"),
                               QStringLiteral("102"), QStringLiteral("106"), QStringLiteral("107"),
                               QStringLiteral("108"), QStringLiteral("999")});
    struct Caso
    {
        const char* codigo;
        int id; // 0: not found
        int comandos;
    };
    const std::vector<Caso> casos = {
        {"101", 1, 1}, {"103", 3, 0}, {" 102", 2, 0}, {"107", 7, 0}, {"106", 0, 1}, {"102", 2, 1},
        {"108", 0, 1}, {"104", 4, 1}, {"101", 1, 1}, {"999", 0, 1}, {"103", 3, 1}, {"102", 2, 0},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.codigo);
        const uint64_t antes = platform::ContadoresSql().Agora().execucoes;
        ASSERT_EQ(produtos->LocalizarPorCodigo(QLatin1String(caso.codigo)), caso.id != 0);
        EXPECT_EQ(platform::ContadoresSql().Agora().execucoes - antes, static_cast<uint64_t>(caso.comandos));
        if (caso.id != 0)
            EXPECT_EQ(produtos->GetID(), caso.id);
        else
            EXPECT_TRUE(produtos->IsEmpty());
    }

    // A code the column cannot hold finds nothing and keeps the others of its block found.
    produtos->PrepararCodigos({QStringLiteral("101"), QString(40, u'9'), QStringLiteral("102")});
    EXPECT_TRUE(produtos->LocalizarPorCodigo(QStringLiteral("101")));
    EXPECT_FALSE(produtos->Localizar(Variant(QString(40, u'9'))));
    EXPECT_TRUE(produtos->IsEmpty());
    ASSERT_TRUE(produtos->LocalizarPorCodigo(QStringLiteral("102")));
    EXPECT_EQ(produtos->GetID(), 2);

    // Dropped: the module holds its current product alone, as a one-row lookup leaves it, and
    // goes back to one row a lookup.
    produtos->PrepararCodigos({QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("103")});
    ASSERT_TRUE(produtos->LocalizarPorCodigo(QStringLiteral("102")));
    EXPECT_EQ(produtos->RecordCount(), 3);
    produtos->DescartarCodigos();
    EXPECT_EQ(produtos->RecordCount(), 1);
    EXPECT_EQ(produtos->GetID(), 2);
    ASSERT_TRUE(produtos->LocalizarPorCodigo(QStringLiteral("103")));
    EXPECT_EQ(produtos->RecordCount(), 1);
}

// A block reads its codes' rows by their key, not the company's register: with the indexes'
// statistics of the empty table (a database made from the schema and filled since) and a
// register of a few hundred rows, the engine's own choice walked an index that begins with the
// company. The reads of the rows (the monitoring tables, seen from another connection) stay
// near the codes' count.
TEST_P(BaseProdutosTest, CodigosPreparadosLidosPelaChaveComEstatisticasVelhas)
{
    ExecCommitted(QStringLiteral("insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO) "
                                 "with recursive n (i) as (select 1 from rdb$database union all "
                                 "select i + 1 from n where i < 400) "
                                 "select i, 1000 + i, '01', 'PRODUTO ' || i from n"));
    const auto leituras = [this] {
        return CommittedRows(QStringLiteral("select coalesce(sum(r.mon$record_seq_reads + r.mon$record_idx_reads), 0) "
                                            "from mon$attachments a join mon$record_stats r on "
                                            "r.mon$stat_id = a.mon$stat_id where a.mon$attachment_id <> current_connection"))
            .value(0)
            .toLongLong();
    };
    // Twelve codes a block: a statement of 25 markers.
    const auto codigos = [](int primeiro) {
        QStringList lista;
        for (int i = 0; i < 12; ++i)
            lista << QString::number(1000 + primeiro + 17 * i);
        return lista;
    };
    auto produtos = Modulo();
    // The statement prepared first: its first preparing reads the engine's own tables.
    produtos->PrepararCodigos(codigos(1));
    ASSERT_TRUE(produtos->LocalizarPorCodigo(QStringLiteral("1001")));
    produtos->PrepararCodigos(codigos(2));
    const qint64 antes = leituras();
    ASSERT_TRUE(produtos->LocalizarPorCodigo(QStringLiteral("1036")));
    EXPECT_EQ(produtos->GetID(), 36);
    EXPECT_LT(leituras() - antes, 60);
    ASSERT_TRUE(produtos->LocalizarPorCodigo(QStringLiteral("1002")));
    EXPECT_EQ(produtos->GetID(), 2);
}

// More codes than one statement takes: one statement per block, each code on its own row, those
// either side of the boundary included; a block left is read again when one of its codes
// comes back.
TEST_P(BaseProdutosTest, CodigosPreparadosEmMaisDeUmBloco)
{
    const int quantos = TBaseProdutos::kCodigosPorLeitura + 2;
    QStringList codigos;
    for (int i = 1; i <= quantos; ++i) {
        Produto(i, QString::number(1000 + i), "01");
        codigos << QString::number(1000 + i);
    }
    auto produtos = Modulo();
    produtos->PrepararCodigos(codigos);
    const uint64_t antes = platform::ContadoresSql().Agora().execucoes;
    for (int i = 1; i <= quantos; ++i) {
        ASSERT_TRUE(produtos->LocalizarPorCodigo(QString::number(1000 + i))) << i;
        EXPECT_EQ(produtos->GetID(), i);
        EXPECT_EQ(S(produtos->GetCodProduto()), S(QString::number(1000 + i)));
    }
    EXPECT_EQ(platform::ContadoresSql().Agora().execucoes - antes, 2u);
    ASSERT_TRUE(produtos->LocalizarPorCodigo(QStringLiteral("1100")));
    EXPECT_EQ(produtos->GetID(), 100);
    EXPECT_EQ(platform::ContadoresSql().Agora().execucoes - antes, 3u);
}

// What this module wrote is read again: a module reading in its own transaction sees the
// last-sale date it stamped, and a row edited through the module leaves the block.
TEST_P(BaseProdutosTest, CodigoPreparadoEscritoELidoDeNovo)
{
    Produto(1, "101", "01");
    Produto(2, "102", "01");
    const core::DateTime data = core::DateTime::encodeDate(2025, 3, 10);
    auto* padrao = data::Connection().GetDefaultTransaction();
    auto pedido = TBaseProdutos::CreateWithTransaction(data::Connection().GetDatabase(), padrao, false, 0);
    pedido->PrepararCodigos({QStringLiteral("101"), QStringLiteral("102")});
    ASSERT_TRUE(pedido->LocalizarPorCodigo(QStringLiteral("101")));
    EXPECT_TRUE(pedido->FieldByName(QStringLiteral("dultimavenda")).IsNull());
    pedido->AtualizarDataUltimaVenda(QStringLiteral("101"), data);
    ASSERT_TRUE(pedido->LocalizarPorCodigo(QStringLiteral("102")));
    ASSERT_TRUE(pedido->LocalizarPorCodigo(QStringLiteral("101")));
    EXPECT_EQ(pedido->FieldByName(QStringLiteral("dultimavenda")).AsDateTime(), data);
    padrao->CommitRetaining();

    auto produtos = Modulo();
    produtos->PrepararCodigos({QStringLiteral("101"), QStringLiteral("102")});
    ASSERT_TRUE(produtos->LocalizarPorCodigo(QStringLiteral("102")));
    produtos->Edit();
    produtos->SetDescricao(QStringLiteral("NOVA"));
    produtos->Save();
    padrao->CommitRetaining();
    ExecCommitted(QStringLiteral("update PRODUTOS set ADESCRICAO = 'OUTRA' where ID = 1"));
    const uint64_t antes = platform::ContadoresSql().Agora().execucoes;
    ASSERT_TRUE(produtos->LocalizarPorCodigo(QStringLiteral("101")));
    EXPECT_EQ(S(produtos->GetDescricao()), "OUTRA");
    EXPECT_EQ(platform::ContadoresSql().Agora().execucoes - antes, 1u);
    ASSERT_TRUE(produtos->LocalizarPorCodigo(QStringLiteral("102")));
    EXPECT_EQ(S(produtos->GetDescricao()), "NOVA");
}

// Check stock is the negation of the company parameter, read when the module is made.
TEST_P(BaseProdutosTest, VerificarEstoqueSegueOParametro)
{
    auto antes = Modulo();
    EXPECT_TRUE(antes->GetVerificarEstoque());
    EXPECT_FALSE(antes->GetVerificarReservas());
    EXPECT_EQ(antes->GetSetorEstoque().toInt(), 1);
    EXPECT_EQ(antes->GetPedidoId(), 0);

    ExecCommitted(QStringLiteral("update TABPARAM set LVENDERSEMESTOQUE = 'T' where ACODEMPRESA = '01'"));
    data::Config().Recarregar();
    EXPECT_FALSE(Modulo()->GetVerificarEstoque());
    EXPECT_TRUE(antes->GetVerificarEstoque());
}

// A criterion on the manufacturer's name (the joined supplier) is counted with the join.
TEST_P(BaseProdutosTest, PesquisaPeloFabricante)
{
    ExecCommitted(QStringLiteral("insert into FORNECEDOR (ACODFORNECEDOR, ARAZAOSOCIAL) values (9, 'FABRICA SA')"));
    Produto(1, "1", "01", {{"FABRICANTE_ID", "9"}});
    Produto(2, "2", "01");
    Produto(3, "3", "02", {{"FABRICANTE_ID", "9"}});
    auto produtos = Modulo();
    auto criteria = data::CriteriaFactory()->NovaCriteria();
    criteria->Add(
        data::Restricoes()->Igual(QStringLiteral("f.arazaosocial"), Variant(QStringLiteral("FABRICA SA")), data::ft::String));
    int count = -1;
    ASSERT_TRUE(produtos->PesquisarPorCriteria(criteria, count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(produtos->GetID(), 1);
    EXPECT_EQ(S(produtos->FieldByName(QStringLiteral("fabricante")).AsString()), "FABRICA SA");
}

} // namespace

TEST_P(BaseProdutosTest, AlteracaoDePrecoAvisaELucrosCalculados)
{
    Produto(1, QStringLiteral("123"), QStringLiteral("01"),
            {{QStringLiteral("NLUCRO"), QStringLiteral("30")},
             {QStringLiteral("NLUCRO2"), QStringLiteral("25")},
             {QStringLiteral("NOUTROS"), QStringLiteral("4.5")}});
    auto produtos = Modulo();
    ASSERT_TRUE(produtos->LocalizarPorCodigo(QStringLiteral("123")));
    EXPECT_DOUBLE_EQ(produtos->GetLucroVV(), 25.5);
    EXPECT_DOUBLE_EQ(produtos->GetLucroAV(), 20.5);

    int avisos = 0;
    produtos->OnAlteracaoPreco = [&](TBaseProdutos& sender) {
        EXPECT_EQ(&sender, produtos.get());
        ++avisos;
    };
    produtos->Edit();
    // Price, cost and rate columns notify, whatever the case of the name; others do not.
    const struct
    {
        const char* coluna;
        int avisos;
    } casos[] = {{"NPRECOVENDA", 1}, {"nprecocusto", 1}, {"NIPI_VENDA", 1}, {"NOUTROS", 1},
                 {"ADESCRICAO", 0},  {"NESTOQATUAL", 0}, {"NLUCRO_A", 0}};
    for (const auto& caso : casos) {
        avisos = 0;
        const QString coluna = QString::fromLatin1(caso.coluna);
        produtos->SetFieldValue(coluna, coluna == QLatin1String("ADESCRICAO") ? Variant(QStringLiteral("X"))
                                                                               : Variant(7.25));
        EXPECT_EQ(avisos, caso.avisos) << caso.coluna;
    }
    EXPECT_DOUBLE_EQ(produtos->GetLucroVV(), 30 - 7.25);
    produtos->Cancel();

    // Without a handler a change goes on as before.
    produtos->OnAlteracaoPreco = nullptr;
    produtos->Edit();
    produtos->SetFieldValue(QStringLiteral("NPRECOVENDA"), Variant(9.0));
    produtos->Cancel();
}

// A typed or scanned text that no code, barcode or reference column holds is simply not
// found, by every lookup of the register, a search included; one that fits once its
// trailing blanks are set aside is an ordinary lookup.
TEST_P(BaseProdutosTest, TextoQueNaoCabeNaColunaNaoEAchado)
{
    Produto(1, "123", "01", {{"ACODBARRAS", "'7891234567895'"}, {"AREFERENCIA", "'R1'"}});
    auto produtos = Modulo();
    for (const auto& [nome, texto] : testutil::TextosQueNaoCabem()) {
        SCOPED_TRACE(nome);
        EXPECT_FALSE(produtos->LocalizarPorCodigo(texto));
        EXPECT_TRUE(produtos->IsEmpty());
        EXPECT_FALSE(produtos->LocalizarPorCodBarras(texto));
        EXPECT_FALSE(produtos->LocalizarPorReferencia(texto));
        EXPECT_FALSE(produtos->Localizar(Variant(texto)));
        EXPECT_FALSE(produtos->Existe(Variant(texto)));
        // A search by a pattern longer than the column, and by its fixed start.
        auto criterio = data::CriteriaFactory()->NovaCriteria();
        criterio->Add(data::Restricoes()->Como(QStringLiteral("adescricao"), Variant(texto + u'%'), data::ft::String));
        int quantos = -1;
        EXPECT_FALSE(produtos->PesquisarPorCriteria(criterio, quantos));
        EXPECT_EQ(quantos, 0);
    }
    // Blanks the column would not keep.
    const QString brancos(400, u' ');
    EXPECT_TRUE(produtos->LocalizarPorCodBarras(QStringLiteral("7891234567895") + brancos));
    EXPECT_TRUE(produtos->LocalizarPorReferencia(QStringLiteral("R1") + brancos));
    EXPECT_TRUE(produtos->LocalizarPorCodigo(QStringLiteral("123") + brancos));
    EXPECT_EQ(produtos->GetID(), 1);
    // A pattern of the column's whole length with wildcards around it still matches.
    Produto(2, "124", "01", {{"ADESCRICAO", QStringLiteral("'%1'").arg(QString(45, u'D'))}});
    auto criterio = data::CriteriaFactory()->NovaCriteria();
    criterio->Add(data::Restricoes()->Como(QStringLiteral("adescricao"), Variant(u'%' + QString(45, u'D') + u'%'),
                                           data::ft::String));
    int quantos = -1;
    EXPECT_TRUE(produtos->PesquisarPorCriteria(criterio, quantos));
    EXPECT_EQ(quantos, 1);
}
