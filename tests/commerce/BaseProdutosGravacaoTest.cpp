// Saving a product on real databases: the record checks with their texts, generated codes
// (highest number of the company, check digit, first free code with its "Interromper"),
// two stations creating products at once, the seal, the deletion and type-change guards,
// a text the connection cannot carry, the demo products, and a client dataset applying
// through the module with the WMS link.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <functional>

#include "CommerceFixture.h"
#include "commerce/BaseProdutos.h"
#include "commerce/Financeiro.h"
#include "core/Bundle.h"
#include "core/CryptService.h"
#include "core/Exceptions.h"
#include "data/Empresas.h"
#include "platform/IBSQL.h"
#include "platform/SqlScript.h"
#include "tests/TestUtil.h"
#include "ui/MensagensOperadorTela.h"
#include "ui/StatusDialog.h"

namespace {

using commerce::TBaseProdutos;
using core::Variant;
using testutil::S;

// Decodes the literal as UTF-8 into a text Variant, so the case tables can pass field values that
// way; numbers go in as Variant(18) instead.
Variant V(const char* texto)
{
    return Variant(QString::fromUtf8(texto));
}

// The WMS as the tests see it: every call recorded, the answer or the failure chosen.
struct WmsGravador : commerce::IWmsProdutos
{
    // One list per call, in call order: the verb "obter" or "atualizar" first, then the arguments
    // as received. The tests compare whole lists, so an argument missing or out of place fails.
    std::vector<QStringList> chamadas;
    QString idDevolvido = QStringLiteral("W-1");
    // While this is not empty, both calls throw it as their message. The call is recorded before
    // the throw, so a failed attempt counts in chamadas too.
    QString falha;
    // This and apiKey are filled by the service creator in Registrar(), not by the calls, and show
    // which settings the module handed over.
    QString endPoint;
    QString apiKey;

    void ObterOuCriarProduto(const QString& sku, const QString& nome, const QString& partNumber, const QString& gtin14,
                             QString& productId) override
    {
        chamadas.push_back({QStringLiteral("obter"), sku, nome, partNumber, gtin14});
        if (!falha.isEmpty())
            throw core::EValidationError(falha);
        productId = idDevolvido;
    }
    // Throws plain core::Exception where ObterOuCriarProduto throws core::EValidationError.
    // FalhaDoWmsNaoDeixaNada expects EValidationError with the same text from both paths, so it
    // also covers the conversion.
    void AtualizarProduto(const QString& productId, const QString& sku, const QString& nome,
                          const QString& partNumber, const QString& gtin14) override
    {
        chamadas.push_back({QStringLiteral("atualizar"), productId, sku, nome, partNumber, gtin14});
        if (!falha.isEmpty())
            throw core::Exception(falha);
    }
    // Does nothing, so the ids the tests find in PRODUCT_ID reached the table by another way than
    // this call.
    void GravarProductID(const QString&, const QString&, platform::TIBTransaction*) override {}
};

// Fixture for tests that save through the module on the global connection. Rows written with
// ExecCommitted are visible to other connections at once; what the module saves stays in the
// default transaction until Commit(). That is why there are two kinds of count: ContarNaTransacao
// for the module's uncommitted view and CommittedCount for what was really committed.
class BaseProdutosGravacaoTest : public CommerceFixture
{
protected:
    void SetUp() override
    {
        CommerceFixture::SetUp();
        // The station's own transaction waits for locks, a second at most.
        AddSettings("[Transaction]\r\nLockTimeout=1\r\n");
        // Comes after AddSettings, so the lock timeout is already in the settings when the global
        // objects start.
        StartGlobal();
    }

    void TearDown() override
    {
        // The service registry is global and outlives the fixture object, so a creator left here
        // would be seen by the next test. The creator also holds a share of the recorder, which
        // this releases.
        core::RemoverServico(commerce::kCriadorContas);
        core::RemoverServico(commerce::kPlanoContas);
        core::RemoverServico(commerce::kCriadorServicoWms);
        CommerceFixture::TearDown();
    }

    // Company "01" with its parameters ("QTDEDIGCODPRODUTO", "6", ...).
    void Empresa(const QString& colunas = QStringLiteral("QTDEDIGCODPRODUTO"), const QString& valores = QStringLiteral("6"))
    {
        // The two strings are parallel SQL lists, columns and their values: 'QTDEDIGCODPRODUTO,
        // COD_CLIENTE' goes with '6, 5'. Text values must bring their own quotes.
        AbrirEmpresa(colunas, valores);
        // New rows' ids above those the tests write themselves.
        ExecCommitted(QStringLiteral("alter sequence PRODUTOS_IDGEN restart with 1000"));
    }

    // Clears the six "required" switches from the application configuration. They persist from one
    // case to the next, so one left on would make later products fail for a field they never meant
    // to test.
    static void SemRequeridos()
    {
        for (const char* chave : {"produtos.grupo_requerido", "produtos.subgrupo_requerido", "produtos.fornecedor_requerido",
                                  "produtos.fabricante_requerido", "produtos.marca_requerida",
                                  "produtos.referencia_requerida"})
            core::ConfigAplicacao()->Remove(QString::fromLatin1(chave));
    }

    // Takes the body of an SQL set clause, for example "INC_DV_PROD = 3", and applies it to
    // company '01' only.
    void Parametros(const QString& set)
    {
        ExecCommitted(QStringLiteral("update TABPARAM set %1 where ACODEMPRESA = '01'").arg(set));
        // The configuration is already loaded by then; without reading it again the module would
        // go on with the earlier parameters.
        data::Config().Recarregar();
    }

    void Crt(const QString& crt)
    {
        ExecCommitted(QStringLiteral("update CADEMP set CRT = '%1' where ACODEMP = '01'").arg(crt));
        // Refreshes the loaded companies after the direct update and then positions on '01' again,
        // so that the checks read the new CRT from the right row.
        data::Empresas().Refresh();
        // A failed assertion here ends only this helper, not the calling test, which goes on with
        // its failure recorded.
        ASSERT_TRUE(data::Empresas().Localizar(Variant(QStringLiteral("01"))));
    }

    // Writes and commits the row with plain SQL, past the module: no code is generated, no check
    // runs and no seal is computed. The extra columns carry SQL literals, so a text needs its own
    // quotes, as in {"ACODBARRAS", "'111'"}.
    void Produto(int id, const QString& codigo, const QString& empresa,
                 const std::vector<std::pair<QString, QString>>& colunas = {})
    {
        QString nomes = QStringLiteral("ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO");
        // The number fills both places of %1: id 1 with code 123 gives 1, '123', '01', 'PRODUTO
        // 1'.
        QString valores = QStringLiteral("%1, '%2', '%3', 'PRODUTO %1'").arg(id).arg(codigo, empresa);
        for (const auto& [coluna, valor] : colunas) {
            nomes += QStringLiteral(", ") + coluna;
            valores += QStringLiteral(", ") + valor;
        }
        // Both lists go in with a single arg call, so a percent sign inside a value is not taken
        // for a placeholder.
        ExecCommitted(QStringLiteral("insert into PRODUTOS (%1) values (%2)").arg(nomes, valores));
    }

    std::shared_ptr<TBaseProdutos> Modulo() { return std::make_shared<TBaseProdutos>(); }

    // Rows the global connection's default transaction sees (the module's own unit of work).
    int ContarNaTransacao(const QString& fromAndWhere)
    {
        platform::TIBSQL q(data::Connection().GetDatabase(), data::Connection().GetDefaultTransaction());
        q.SetSQL(QStringLiteral("select count(*) from ") + fromAndWhere);
        // The statement needs an active transaction. An open one is reused, as it holds the
        // module's uncommitted rows; a new one starts only when there is none.
        if (!data::Connection().GetDefaultTransaction()->InTransaction())
            data::Connection().GetDefaultTransaction()->StartTransaction();
        q.ExecQuery();
        const int n = q.Field(0).toInt();
        q.Close();
        return n;
    }

    // Returns the first column of the first row as text, read in the module's own transaction like
    // ContarNaTransacao.
    QString ValorNaTransacao(const QString& select)
    {
        platform::TIBSQL q(data::Connection().GetDatabase(), data::Connection().GetDefaultTransaction());
        q.SetSQL(select);
        if (!data::Connection().GetDefaultTransaction()->InTransaction())
            data::Connection().GetDefaultTransaction()->StartTransaction();
        q.ExecQuery();
        // A marker that no stored value uses, so a row that is missing cannot pass for one whose
        // field is empty.
        const QString v = q.Eof() ? QStringLiteral("<nenhuma>") : q.Field(0).toString();
        q.Close();
        return v;
    }

    // Retaining commits the work but keeps the transaction going, so the module can continue on it
    // after the commit.
    void Commit() { data::Connection().GetDefaultTransaction()->CommitRetaining(); }

    // A new product with a description and nothing else, saved.
    QString NovoProduto(TBaseProdutos& produtos, const QString& descricao)
    {
        // Neither code nor barcode is set, so Save() has to produce them. The code returned is
        // read back from the module after the save, not predicted.
        produtos.Insert();
        produtos.SetDescricao(descricao);
        produtos.Save();
        return produtos.GetCodProduto();
    }

};

// A TEST_P body runs only for a suite that has been instantiated. The derived client fixture is a
// suite of its own and therefore needs its own line further down.
PDV_DB_BACKENDS(BaseProdutosGravacaoTest);

TEST_P(BaseProdutosGravacaoTest, RotinasDaUnidade)
{
    // The pairs fit weights 2, 3, 4... from the right, the sum taken modulo 11, with 10 written as
    // 0. "123" gives 3*2 + 2*3 + 1*4 = 16, remainder 5; "5" gives 10, hence 0. An empty text also
    // gives 0.
    for (const auto& [digitos, dv] : std::vector<std::pair<const char*, const char*>>{
             {"123", "5"}, {"1001", "7"}, {"5", "0"}, {"15", "2"}, {"", "0"}})
        EXPECT_EQ(S(commerce::CalcularDigitoVerificador(QString::fromLatin1(digitos))), dv) << digitos;
    EXPECT_EQ(S(commerce::DescricaoLegendaAliquota(QStringLiteral("F"))), "Substituição tributária");
    EXPECT_EQ(S(commerce::DescricaoLegendaAliquota(QStringLiteral("X"))), "(Não suportado)");
    EXPECT_EQ(S(commerce::DescricaoCST(QStringLiteral("50"))), "Suspenção");
    // A malformed code must get the fallback text rather than an error or a near match.
    EXPECT_EQ(S(commerce::DescricaoCST(QStringLiteral("0,"))), "(Não suportado)");
}

// The highest code of the company plus one, zero-filled; the barcode takes the code, and
// the module shows the row as written (code, barcode, seal).
TEST_P(BaseProdutosGravacaoTest, MaiorCodigoMaisUmEBarrasDoCodigo)
{
    Empresa();
    // The highest of company '01' is 41, so the new code is 42, filled to six digits. The 900 of
    // company '02' would lead to 901 if the search did not filter by company.
    Produto(1, "000041", "01");
    Produto(2, "000007", "01");
    Produto(3, "000900", "02");
    auto produtos = Modulo();
    EXPECT_EQ(S(NovoProduto(*produtos, QStringLiteral("ARROZ"))), "000042");
    EXPECT_EQ(S(produtos->GetCodBarras()), "000042");
    // An MD5 written in hexadecimal has 32 characters. This checks that the module shows a seal
    // after saving, without reading the table.
    EXPECT_EQ(produtos->FieldByName(QStringLiteral("md5")).AsString().size(), 32);
    // CommittedCount sees only committed work, so the count below would be 0 without this.
    Commit();
    EXPECT_EQ(CommittedCount(QStringLiteral("PRODUTOS where ACODPRODUTO = '000042' and ACODBARRAS = '000042' and "
                                            "ACODEMPRESA = '01' and MD5 is not null")),
              1);
}

// Codes are compared as numbers, within the company: "10" is above "9", and another
// company's higher codes or codes that are not numbers do not count.
TEST_P(BaseProdutosGravacaoTest, CodigosSemZerosComoNumerosNaEmpresa)
{
    // One digit is a minimum width, not a limit: the expected "11" is longer than it and is kept
    // whole.
    Empresa(QStringLiteral("QTDEDIGCODPRODUTO"), QStringLiteral("1"));
    ExecCommitted(QStringLiteral("insert into CADEMP (ACODEMP, ARAZAOSOCIAL) values ('02', 'FILIAL')"));
    // As text "9" is the highest of "1" to "10", and one more would give "10", which is taken. As
    // numbers the highest is 10 and the next is 11.
    for (int i = 1; i <= 10; ++i)
        Produto(i, QString::number(i), "01");
    Produto(11, "ABC99", "01");
    Produto(12, "500", "02");
    auto produtos = Modulo();
    EXPECT_EQ(S(NovoProduto(*produtos, QStringLiteral("NOVO"))), "11");
    // Past the code this unit of work wrote, not committed yet; a rolled-back one is free.
    EXPECT_EQ(S(NovoProduto(*produtos, QStringLiteral("OUTRO"))), "12");
    // Undoes both saves of this test, 11 and 12, while the rows from Produto() stay because they
    // were committed. The highest is 10 again, so 11 comes back.
    data::Connection().GetDefaultTransaction()->RollbackRetaining();
    EXPECT_EQ(S(NovoProduto(*produtos, QStringLiteral("DE NOVO"))), "11");
}

TEST_P(BaseProdutosGravacaoTest, GeradorComDigitoVerificador)
{
    Empresa(QStringLiteral("QTDEDIGCODPRODUTO, LDIGITO_VERIFICADOR, INC_DV_PROD"), QStringLiteral("6, 'T', 0"));
    // The sequence is placed so that the first number drawn below is 15. Each later code in this
    // test draws the next one (16, 17, 18), so adding or moving a call shifts all the expected
    // values.
    ExecCommitted(QStringLiteral("alter sequence PRODUTOS_COD_IDGEN restart with 14"));
    auto produtos = Modulo();
    // Number 15 has the check digit 2 (5*2 + 1*3 = 13, remainder 2 by 11), giving 152 and then
    // 000152.
    EXPECT_EQ(S(produtos->GerarCodigo(true)), "000152");
    // Without the check digit the drawn number 16 is only zero-filled.
    EXPECT_EQ(S(produtos->GerarCodigo(false)), "000016");
    // With an increment, and in a post (generator 17: "17" and its digit 6, plus 3).
    Parametros(QStringLiteral("INC_DV_PROD = 3"));
    // The increment is added after the digit is appended: 17 with digit 6 makes 176, plus 3 is
    // 179.
    EXPECT_EQ(S(NovoProduto(*produtos, QStringLiteral("COM DV"))), "000179");
    // No digits: the number and its digit as they are (18 and 8).
    Parametros(QStringLiteral("QTDEDIGCODPRODUTO = 0"));
    // INC_DV_PROD is still 3 here, yet the expected code is 188 and not 191: without a digit count
    // neither the filling nor the increment applies.
    EXPECT_EQ(S(produtos->GerarCodigo(true)), "188");
}

// With no digits to fill and no other rule, no code is made: a clear message, the row
// stays in insert.
TEST_P(BaseProdutosGravacaoTest, SemDigitosNaoHaCodigo)
{
    Empresa(QStringLiteral("QTDEDIGCODPRODUTO"), QStringLiteral("0"));
    auto produtos = Modulo();
    produtos->Insert();
    produtos->SetDescricao(QStringLiteral("SEM CODIGO"));
    EXPECT_EQ(S(MensagemDe<core::EValidationError>([&] { produtos->Save(); })), S(TBaseProdutos::kMsgCodigoNaoGerado));
    EXPECT_EQ(produtos->GetDataSet().State(), core::DataSetState::Insert);
    produtos->Cancel();
}

// Runs the record checks one rule at a time on the same product. Each case edits product '123',
// sets only the fields its rule looks at, calls ValidarProduto directly and cancels, so nothing is
// saved and each case starts from the same row.
TEST_P(BaseProdutosGravacaoTest, ValidarProdutoRegraPorRegra)
{
    Empresa();
    ExecCommitted(QStringLiteral("insert into CADEMP (ACODEMP, ARAZAOSOCIAL) values ('02', 'FILIAL')"));
    ExecCommitted(QStringLiteral("insert into TABELA_NCM (CODIGO) values ('10063021')"));
    // '1234' is in the table on purpose: the case that uses it must be refused for its form, not
    // for being absent, as '99999999' is.
    ExecCommitted(QStringLiteral("insert into TABELA_NCM (CODIGO) values ('1234')"));
    // The starting row has to pass all checks by itself, so that the cases that set nothing about
    // tax fail only on their own rule. Its barcode '111' is the one the unchanged-barcode case
    // sets again.
    Produto(1, "123", "01", {{"ALEGENDAALIQUOTA", "'F'"}, {"ACODBARRAS", "'111'"}});
    // This barcode belongs to company '01' and must count as a duplicate; the next product has its
    // barcode in company '02', which must not.
    Produto(2, "200", "01", {{"ACODBARRAS", "'7890000000017'"}});
    Produto(3, "300", "02", {{"ACODBARRAS", "'7890000000024'"}});

    const QString aliquotaI = QStringLiteral(
        "A alíquota ICMS venda do produto '123' está incompatível com o tipo de tributação I(Isento). Verifique no "
        "cadastro de produtos, na aba Parâmetros tributários e de Custo.");
    const QString aliquotaT = QStringLiteral(
        "A alíquota ICMS venda do produto '123' está incompatível com o tipo de tributação T(Tributado). Verifique "
        "no cadastro de produtos, na aba Parâmetros tributários e de Custo.");
    // The message shows the last two digits of the CST: '060' in the field reads 60 here, and
    // '000' reads 00 in cstF.
    const QString cstT = QStringLiteral(
        "O CST do produto '123' não está compatível com o tipo de tributação escolhido.Verifique no cadastro de "
        "produtos, na aba Parâmetros tributários e de Custo. O CST está 60(ICMS cobrado anteriormente por "
        "substituição tributária) e o tipo de tributação T(Tributado)");
    const QString cstF = QStringLiteral(
        "O CST do produto '123' não está compatível com o tipo de tributação escolhido.Verifique no cadastro de "
        "produtos, na aba Parâmetros tributários e de Custo. O CST está 00(Tributado integralmente) e o tipo de "
        "tributação F(Substituição tributária)");

    // One row of the table below. Fields are applied in the given order, and the name goes into
    // the trace so that a failure tells which case it was.
    struct Caso
    {
        const char* nome;
        std::vector<std::pair<const char*, Variant>> campos;
        QString mensagem; // empty: passes
        // With "3" the NCM becomes mandatory. The default "1" lets the other cases leave it empty.
        const char* crt = "1";
        // Configuration key switched on for this case alone; null means that no field is required.
        const char* requerido = nullptr;
    };
    // The CST cases with T also set the rate position to '01', because '00' is refused by the rate
    // rule with its own message. When adding a case, give it all that the other rules need, so
    // that only the intended one can fail.
    const std::vector<Caso> casos = {
        {"I sem ICMS", {{"alegendaaliquota", V("I")}, {"nicmsvenda", Variant(0)}}, {}},
        {"I com ICMS 18", {{"alegendaaliquota", V("I")}, {"nicmsvenda", Variant(18)}}, aliquotaI},
        {"T na posicao 00", {{"alegendaaliquota", V("T")}, {"aposicaoaliquota", V("00")}}, aliquotaT},
        {"T com CST 010",
         {{"alegendaaliquota", V("T")}, {"aposicaoaliquota", V("01")}, {"asituacaotrib", V("010")}},
         {}},
        {"T com CST 060",
         {{"alegendaaliquota", V("T")}, {"aposicaoaliquota", V("01")}, {"asituacaotrib", V("060")}},
         cstT},
        {"F com CST 060", {{"alegendaaliquota", V("F")}, {"asituacaotrib", V("060")}}, {}},
        {"F com CST 000", {{"alegendaaliquota", V("F")}, {"asituacaotrib", V("000")}}, cstF},
        {"CEST de 7 digitos", {{"cest", V("1234567")}}, {}},
        {"CEST curto", {{"cest", V("123456")}}, TBaseProdutos::kMsgCestTamanho},
        {"CEST com letra", {{"cest", V("12345A7")}}, TBaseProdutos::kMsgCestNumeros},
        {"NCM cadastrado", {{"class_fiscal", V("10063021")}}, {}},
        {"NCM nao cadastrado", {{"class_fiscal", V("99999999")}}, TBaseProdutos::kMsgNcmNaoCadastrado},
        {"NCM invalido", {{"class_fiscal", V("1234")}}, TBaseProdutos::kMsgNcmInvalido},
        {"regime normal sem NCM", {}, TBaseProdutos::kMsgNcmObrigatorio, "3"},
        {"regime normal com NCM", {{"class_fiscal", V("10063021")}}, {}, "3"},
        {"barras de outro da empresa", {{"acodbarras", V("7890000000017")}}, TBaseProdutos::kMsgBarrasDuplicado},
        {"barras de outra empresa", {{"acodbarras", V("7890000000024")}}, {}},
        {"barras inalterado", {{"acodbarras", V("111")}}, {}},
        {"grupo requerido", {}, QStringLiteral("O preenchimento do grupo é obrigatório"), "1", "produtos.grupo_requerido"},
        {"grupo informado", {{"aclasse", Variant(4)}}, {}, "1", "produtos.grupo_requerido"},
        {"subgrupo requerido", {}, QStringLiteral("O preenchimento do subgrupo é obrigatório"), "1",
         "produtos.subgrupo_requerido"},
        {"fornecedor requerido", {}, QStringLiteral("O preenchimento do fornecedor é obrigatório"), "1",
         "produtos.fornecedor_requerido"},
        {"fabricante requerido", {}, QStringLiteral("O preenchimento do fabricante é obrigatório"), "1",
         "produtos.fabricante_requerido"},
        {"marca requerida", {}, QStringLiteral("O preenchimento da marca é obrigatório"), "1",
         "produtos.marca_requerida"},
        {"referencia requerida", {}, QStringLiteral("O preenchimento da referência é obrigatório"), "1",
         "produtos.referencia_requerida"},
    };
    auto produtos = Modulo();
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Regime and switches are set before the product is located and edited. Both are global
        // state left by the previous case, so they are reset each time and then at most one switch
        // is turned on.
        Crt(QString::fromLatin1(caso.crt));
        SemRequeridos();
        if (caso.requerido)
            core::ConfigAplicacao()->SetBoolean(QString::fromLatin1(caso.requerido), true);
        ASSERT_TRUE(produtos->LocalizarPorCodigo(QStringLiteral("123")));
        produtos->Edit();
        for (const auto& [campo, valor] : caso.campos)
            produtos->SetFieldValue(QString::fromLatin1(campo), valor);
        const QString mensagem =
            MensagemDe<core::EValidationError>([&] { produtos->ValidarProduto(produtos->GetDataSet()); });
        // MensagemDe gives "<nada>" when nothing was thrown, so the cases with an empty message
        // check that the record passes.
        EXPECT_EQ(S(mensagem), caso.mensagem.isEmpty() ? "<nada>" : S(caso.mensagem));
        produtos->Cancel();
    }
    // The last case leaves the reference required; without clearing it the save below could fail
    // for that instead of the CEST.
    SemRequeridos();

    // A post runs them first: the row stays in edit.
    Crt(QStringLiteral("1"));
    ASSERT_TRUE(produtos->LocalizarPorCodigo(QStringLiteral("123")));
    produtos->Edit();
    produtos->SetFieldValue(QStringLiteral("cest"), Variant(QStringLiteral("123456")));
    EXPECT_THROW(produtos->Save(), core::EValidationError);
    EXPECT_EQ(produtos->GetDataSet().State(), core::DataSetState::Edit);
    produtos->Cancel();
}

// A product with fiscal items of the company is not deleted; another company's items of the
// same code do not hold it.
TEST_P(BaseProdutosGravacaoTest, ExclusaoComMovimentoFiscal)
{
    Empresa();
    Produto(1, "123", "01");
    Produto(2, "456", "01");
    // Product '123' has an item in its own company. The next statement gives '456' an item too,
    // but in company '02', so the pair shows that the guard compares company as well as code.
    ExecCommitted(QStringLiteral("insert into NOTAS_ITEMS (ID, ACODEMPRESA, ACODPRODUTO) values (1, '01', '123')"));
    ExecCommitted(QStringLiteral("insert into NOTAS_ITEMS (ID, ACODEMPRESA, ACODPRODUTO) values (2, '02', '456')"));
    auto produtos = Modulo();
    ASSERT_TRUE(produtos->LocalizarPorCodigo(QStringLiteral("123")));
    EXPECT_EQ(S(MensagemDe<core::EOperacaoInvalida>([&] { produtos->Delete(); })),
              S(TBaseProdutos::kMsgExclusaoComMovimento));
    // Leaves the refused deletion behind before the row is counted and the next product is
    // located.
    produtos->Cancel();
    EXPECT_EQ(ContarNaTransacao(QStringLiteral("PRODUTOS where ID = 1")), 1);

    ASSERT_TRUE(produtos->LocalizarPorCodigo(QStringLiteral("456")));
    produtos->Delete();
    EXPECT_EQ(ContarNaTransacao(QStringLiteral("PRODUTOS where ID = 2")), 0);
}

TEST_P(BaseProdutosGravacaoTest, MudancaDeTipo)
{
    Empresa();
    Produto(1, "123", "01", {{"TIPOPRODUTO", "'1'"}});
    Produto(2, "124", "01", {{"TIPOPRODUTO", "'1'"}});
    ExecCommitted(QStringLiteral("insert into PEDIDOS (ID, ACODEMPRESA) values (1, '01')"));
    // The item points to the product by its code '123', not by its ID 1. A guard that looked for
    // the ID would find no order here and let the change through.
    ExecCommitted(QStringLiteral("insert into ITEMSPEDIDO (PEDIDO_ID, PRODUTO_ID) values (1, '123')"));
    auto produtos = Modulo();

    // Among goods for resale, with IPI, IT goods and others: free.
    ASSERT_TRUE(produtos->LocalizarPorCodigo(QStringLiteral("123")));
    produtos->Edit();
    produtos->SetTipoProduto(QStringLiteral("7"));
    produtos->Save();
    EXPECT_EQ(S(ValorNaTransacao(QStringLiteral("select TIPOPRODUTO from PRODUTOS where ID = 1"))), "7");

    // To a service: refused for a product in an order, the change pending.
    produtos->Edit();
    produtos->SetTipoProduto(QStringLiteral("2"));
    EXPECT_EQ(S(MensagemDe<core::EValidationError>([&] { produtos->Save(); })), S(TBaseProdutos::kMsgMudancaTipo));
    // Drops the pending "2". The value read next is the "7" saved before, which shows the refused
    // save wrote nothing.
    produtos->Cancel();
    EXPECT_EQ(S(ValorNaTransacao(QStringLiteral("select TIPOPRODUTO from PRODUTOS where ID = 1"))), "7");

    // A product used nowhere may become a service.
    ASSERT_TRUE(produtos->LocalizarPorCodigo(QStringLiteral("124")));
    produtos->Edit();
    produtos->SetTipoProduto(QStringLiteral("2"));
    produtos->Save();
    EXPECT_EQ(S(ValorNaTransacao(QStringLiteral("select TIPOPRODUTO from PRODUTOS where ID = 2"))), "2");
}

// The seal is the MD5 of the seal text and the fields' texts, computed here on its own.
TEST_P(BaseProdutosGravacaoTest, SeloDoRegistro)
{
    Empresa();
    auto produtos = Modulo();
    produtos->Insert();
    // A code given by the caller is kept as it is, without zeros in front, although the company
    // uses six digits; the queries below look for '123'.
    produtos->SetCodProduto(QStringLiteral("123"));
    produtos->SetDescricao(QStringLiteral("ARROZ"));
    produtos->SetFieldValue(QStringLiteral("nprecovenda"), Variant(10.5));
    produtos->SetFieldValue(QStringLiteral("nprecovendaliq"), Variant(10.0));
    produtos->SetFieldValue(QStringLiteral("npreco_a"), Variant(9.99));
    produtos->SetFieldValue(QStringLiteral("asituacaotrib"), Variant(QStringLiteral("060")));
    produtos->Save();

    // Amounts enter the seal as whole ten-thousandths, filled with zeros to 18 places: 10.5
    // becomes 105000 and then 000000000000105000; 9.99 becomes 99900.
    const auto d = [](qint64 n) { return QStringLiteral("%1").arg(n, 18, 10, QLatin1Char('0')); };
    // The order of the parts is part of the seal. "UN", "F" and "00" were not set above, so they
    // are what a new row receives by default, and amounts left unset count as zero. Changing a
    // default, the order or the number of decimals changes the seal of the rows.
    const QString texto = core::TCryptService::RowSealText() + QStringLiteral("123") + QStringLiteral("ARROZ") +
                          QStringLiteral("UN") + d(105000) + d(100000) + d(99900) + d(0) + d(0) + d(0) +
                          QStringLiteral("F") + QStringLiteral("00") + QStringLiteral("060") + d(0) + d(105000);
    // The bytes hashed are Latin-1, not UTF-8, and the digest is upper-case hexadecimal; either
    // choice changed would give another text.
    const QString esperado =
        QString::fromLatin1(QCryptographicHash::hash(texto.toLatin1(), QCryptographicHash::Md5).toHex().toUpper());
    EXPECT_EQ(S(ValorNaTransacao(QStringLiteral("select MD5 from PRODUTOS where ACODPRODUTO = '123'"))), S(esperado));
    EXPECT_EQ(S(produtos->CalcularMD5()), S(esperado));

    // A change of a sealed field seals the row again.
    produtos->Edit();
    produtos->SetDescricao(QStringLiteral("ARROZ 5KG"));
    produtos->Save();
    // Two checks are needed: the stored seal must differ from the old one and also match the
    // module's calculation for the row as it now is.
    EXPECT_NE(S(ValorNaTransacao(QStringLiteral("select MD5 from PRODUTOS where ACODPRODUTO = '123'"))), S(esperado));
    EXPECT_EQ(S(ValorNaTransacao(QStringLiteral("select MD5 from PRODUTOS where ACODPRODUTO = '123'"))),
              S(produtos->CalcularMD5()));
}

// A character the ISO8859_1 connection cannot carry is refused naming the field; nothing
// is written.
TEST_P(BaseProdutosGravacaoTest, TextoQueAConexaoNaoLevaERecusado)
{
    Empresa();
    auto produtos = Modulo();
    // The É does exist in ISO8859_1, so only the euro sign makes the first text fail. The second
    // holds a character outside the 16-bit range, which Qt stores as two units.
    for (const QString& descricao : {QStringLiteral("CAFÉ 5€"), QStringLiteral("CAFE \U0001F600")}) {
        produtos->Insert();
        produtos->SetCodProduto(QStringLiteral("77"));
        produtos->SetDescricao(descricao);
        const QString mensagem = MensagemDe<core::EValidationError>([&] { produtos->Save(); });
        EXPECT_TRUE(mensagem.contains(QStringLiteral("ADESCRICAO"))) << S(mensagem);
        // The failed save leaves the insert pending; it is dropped so that the next round can
        // start its own.
        produtos->Cancel();
        EXPECT_EQ(ContarNaTransacao(QStringLiteral("PRODUTOS where ACODPRODUTO = '77'")), 0);
    }
}

// Two stations post new products at once: each finds the code taken by the other's unit of
// work (not yet committed) and takes the next, the station that does not wait at once, the
// one that waits for locks after its wait; both save.
TEST_P(BaseProdutosGravacaoTest, DuasEstacoesNuncaGravamOMesmoCodigo)
{
    Empresa();
    Produto(1, "000041", "01");
    auto estacaoA = Modulo();
    // A separate connection with its own transaction, so station B cannot see the rows that
    // station A has not committed.
    auto conexaoB = OpenOther();
    auto sessaoB = conexaoB->NewSession();
    sessaoB->StartTransaction();
    auto estacaoB = TBaseProdutos::CreateWithTransaction(sessaoB->GetDatabase(), sessaoB->GetTransaction(), false, 0);

    // A takes 42, uncommitted. B still sees 41 as the highest, would also arrive at 42, meets A's
    // row and moves on to 43.
    EXPECT_EQ(S(NovoProduto(*estacaoA, QStringLiteral("DA ESTACAO A"))), "000042");
    EXPECT_EQ(S(NovoProduto(*estacaoB, QStringLiteral("DA ESTACAO B"))), "000043");
    // The barcode has to follow the code finally saved, not the one tried first and found taken.
    EXPECT_EQ(S(estacaoB->GetCodBarras()), "000043");
    // Both go on drawing distinct codes.
    EXPECT_EQ(S(NovoProduto(*estacaoA, QStringLiteral("A DE NOVO"))), "000044");
    EXPECT_EQ(S(NovoProduto(*estacaoB, QStringLiteral("B DE NOVO"))), "000045");
    Commit();
    sessaoB->Commit();
    // The module works on the session's transaction, so it is released while the session still
    // exists.
    estacaoB.reset();
    // The product written at the start and two from each station.
    EXPECT_EQ(CommittedCount(QStringLiteral("PRODUTOS where ACODEMPRESA = '01'")), 5);
    EXPECT_EQ(CommittedCount(QStringLiteral("PRODUTOS where ACODPRODUTO = '000043' and ACODBARRAS = '000043' and "
                                            "ADESCRICAO = 'DA ESTACAO B'")),
              1);
}

// The first-free-code search runs behind its status window; "Interromper" stops the
// statement, the post fails with its message and the row stays in insert.
TEST_P(BaseProdutosGravacaoTest, InterromperABuscaDoPrimeiroCodigoLivre)
{
    // These parameters lead the save to the search for the first free code instead of the highest
    // plus one.
    Empresa(QStringLiteral("QTDEDIGCODPRODUTO, COD_CLIENTE"), QStringLiteral("6, 5"));
    auto produtos = Modulo();
    produtos->Insert();
    produtos->SetDescricao(QStringLiteral("PRIMEIRO LIVRE"));
    // The screen's sink, for its real window.
    core::TServicoTemporario<core::IMensagensOperador> tela(core::kMensagensOperador,
                                                            std::make_shared<ui::TMensagensOperadorTela>());
    bool clicado = false;
    // Save() does not return until the search ends, so the click cannot be written after it. The
    // timer fires from the events handled while the status window is up, looking again every 150
    // ms until the window is visible.
    QTimer clique;
    clique.setInterval(150);
    QObject::connect(&clique, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* janela = qobject_cast<ui::TfrmDlgStatus*>(w); janela && janela->isVisible()) {
                EXPECT_EQ(S(janela->Label1->text()), S(TBaseProdutos::kMsgAguardeCodigo));
                clicado = true;
                // Stopped before the click, so that a later timeout does not press the button a
                // second time.
                clique.stop();
                janela->CancelarClick();
            }
    });
    clique.start();
    EXPECT_EQ(S(MensagemDe<core::EValidationError>([&] { produtos->Save(); })),
              S(TBaseProdutos::kMsgBuscaInterrompida));
    // Covers the case where the window never appeared. The timer would otherwise remain active,
    // and the check below then reports the missing click.
    clique.stop();
    EXPECT_TRUE(clicado);
    EXPECT_EQ(produtos->GetDataSet().State(), core::DataSetState::Insert);
    // Widgets released with deleteLater go only when their deferred-delete event is handled. No
    // event loop runs at this point, so those events are sent by hand before looking for a window
    // left open.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<ui::TfrmDlgStatus*>(w) && w->isVisible());
    produtos->Cancel();
    // The connection goes on working.
    EXPECT_EQ(ContarNaTransacao(QStringLiteral("PRODUTOS")), 0);
}

// Every demo product passes the record checks, whatever the regime of the demo company.
TEST_P(BaseProdutosGravacaoTest, ProdutosDeDemonstracaoPassam)
{
    {
        // The inner block ends the loading connection before the companies and the configuration
        // are read from the demo data.
        auto conexao = OpenOther();
        for (const QString& arquivo : platform::SqlScriptsOf(QStringLiteral(PDV_DB_DEMO_DIR))) {
            QFile script(arquivo);
            ASSERT_TRUE(script.open(QIODevice::ReadOnly));
            platform::RunSqlScript(*conexao->GetDatabase(), QString::fromUtf8(script.readAll()), arquivo);
        }
    }
    data::CreateEmpresas();
    data::CreateConfig(QStringLiteral("01"));
    auto produtos = Modulo();
    // The same rows are checked under both regimes, since "3" adds the mandatory NCM that "1" does
    // not ask for.
    for (const char* crt : {"1", "3"}) {
        Crt(QString::fromLatin1(crt));
        ASSERT_TRUE(produtos->AbrirTodos(QStringLiteral("acodproduto"), 0));
        int conferidos = 0;
        for (; !produtos->GetEof(); produtos->Next(), ++conferidos) {
            SCOPED_TRACE(S(produtos->GetCodProduto()) + " CRT " + crt);
            produtos->Edit();
            EXPECT_EQ(S(MensagemDe<core::EValidationError>([&] { produtos->ValidarProduto(produtos->GetDataSet()); })),
                      "<nada>");
            produtos->Cancel();
        }
        // Without a fixed count an empty table would pass with nothing checked. Adding or removing
        // a demo product means changing this number.
        EXPECT_EQ(conferidos, 8);
    }
}

// ---- a client dataset applying through the module, with the WMS link -------------------------

class BaseProdutosClienteTest : public BaseProdutosGravacaoTest
{
protected:
    // Prepares one product the WMS already knows (P-41) and one without an id or barcode, so that
    // both the updating and the obtaining path have a row.
    void SetUp() override
    {
        BaseProdutosGravacaoTest::SetUp();
        Empresa(QStringLiteral("QTDEDIGCODPRODUTO, TEM_INTEGRACAO_WMS, USA_FOTOS_SERVIDOR_WMS, END_POINT_WMS, "
                               "API_KEY_WMS"),
                QStringLiteral("6, 'T', 'T', 'https://wms.local/', 'chave'"));
        Produto(1, "000041", "01",
                {{"PRODUCT_ID", "'P-41'"}, {"AREFERENCIA", "'R41'"}, {"ACODBARRAS", "'7890000000413'"}});
        Produto(2, "000005", "01", {{"AREFERENCIA", "'R5'"}});
        wms = std::make_shared<WmsGravador>();
        Registrar();
    }

    void Registrar()
    {
        auto gravador = wms;
        core::RemoverServico(commerce::kCriadorContas);
        core::RemoverServico(commerce::kPlanoContas);
        // The creator is called with the module's configuration, notes the address and key it
        // finds there and returns the shared recorder. It keeps its own share of the recorder, so
        // the object lives as long as the registration does.
        core::RegistrarServico(commerce::kCriadorServicoWms,
                               [gravador](const core::IConfigurationPtr& config) -> commerce::IWmsProdutosPtr {
                                   gravador->endPoint = config->GetString(QStringLiteral("server.end_point"));
                                   gravador->apiKey = config->GetString(QStringLiteral("server.api_key"));
                                   return gravador;
                               });
    }

    void Abrir()
    {
        produtos = Modulo();
        ASSERT_TRUE(produtos->AbrirTodos(QStringLiteral("acodproduto"), 0));
        // The module is opened first, then linked, and only then is the client opened, since the
        // client takes its rows through the module.
        produtos->LigarClientDataSet(cliente);
        cliente.Open();
    }

    void Inserir(const QString& descricao)
    {
        // Post() stores the row only in the client; nothing reaches the database or the WMS before
        // ApplyUpdates. No code or barcode is given, so the module has to supply both.
        cliente.Append();
        cliente.FieldByName(QStringLiteral("ADESCRICAO")).SetValue(Variant(descricao));
        cliente.FieldByName(QStringLiteral("AREFERENCIA")).SetValue(Variant(QStringLiteral("RN")));
        cliente.Post();
    }

    std::shared_ptr<WmsGravador> wms;
    std::shared_ptr<TBaseProdutos> produtos;
    // Declared after the module and therefore destroyed before it, so the client never outlives
    // what it is linked to.
    data::TClientDataSet cliente;
};

PDV_DB_BACKENDS(BaseProdutosClienteTest);

TEST_P(BaseProdutosClienteTest, InseridoGanhaCodigoEIdDoWms)
{
    Abrir();
    Inserir(QStringLiteral("OUTRO"));
    Inserir(QStringLiteral("NOVO"));
    cliente.ApplyUpdates();
    EXPECT_FALSE(cliente.UpdatesPending());
    ASSERT_EQ(wms->chamadas.size(), 2u);
    // Codes given on this path are bare numbers: 41 is the highest, so 42 and 43, without the
    // zeros that Save() adds under the same six-digit setting. The last element is the barcode,
    // which takes the new code before the WMS is called.
    EXPECT_EQ(wms->chamadas[0], (QStringList{"obter", "42", "OUTRO", "RN", "42"}));
    EXPECT_EQ(wms->chamadas[1], (QStringList{"obter", "43", "NOVO", "RN", "43"}));
    EXPECT_EQ(S(wms->endPoint), "https://wms.local/");
    EXPECT_EQ(S(wms->apiKey), "chave");
    EXPECT_EQ(S(cliente.FieldByName(QStringLiteral("PRODUCT_ID")).AsString()), "W-1");
    // The client's current row, the last one inserted, receives the generated code without being
    // read again.
    EXPECT_EQ(S(cliente.FieldByName(QStringLiteral("ACODPRODUTO")).AsString()), "43");
    EXPECT_EQ(ContarNaTransacao(QStringLiteral("PRODUTOS where ACODPRODUTO = '43' and ACODBARRAS = '43' and "
                                               "PRODUCT_ID = 'W-1' and ACODEMPRESA = '01' and MD5 is not null")),
              1);
    // The refresh shows the row as the database has it.
    cliente.Refresh();
    // The two products of SetUp and the two inserted here.
    EXPECT_EQ(cliente.RecordCount(), 4);
}

TEST_P(BaseProdutosClienteTest, AlteradoEnviaOsQuatroTextosAtuais)
{
    Abrir();
    // Rows come ordered by code, so '000005' is first although its ID is the higher one. The moves
    // in these tests rely on this order.
    ASSERT_EQ(S(cliente.FieldByName(QStringLiteral("ACODPRODUTO")).AsString()), "000005");
    cliente.Next();
    ASSERT_EQ(S(cliente.FieldByName(QStringLiteral("ACODPRODUTO")).AsString()), "000041");
    cliente.Edit();
    cliente.FieldByName(QStringLiteral("ADESCRICAO")).SetValue(Variant(QStringLiteral("NOVA DESCRICAO")));
    cliente.Post();
    cliente.ApplyUpdates();
    ASSERT_EQ(wms->chamadas.size(), 1u);
    // Only the description was edited, but reference and barcode are sent as well, taken from the
    // row as it stands.
    EXPECT_EQ(wms->chamadas[0], (QStringList{"atualizar", "P-41", "000041", "NOVA DESCRICAO", "R41", "7890000000413"}));
    EXPECT_EQ(ContarNaTransacao(QStringLiteral("PRODUTOS where ID = 1 and ADESCRICAO = 'NOVA DESCRICAO'")), 1);

    // Without an id on the WMS the product is obtained there, not patched.
    cliente.First();
    cliente.Edit();
    cliente.FieldByName(QStringLiteral("ADESCRICAO")).SetValue(Variant(QStringLiteral("CINCO")));
    cliente.Post();
    cliente.ApplyUpdates();
    ASSERT_EQ(wms->chamadas.size(), 2u);
    // The last text is empty because this product has no barcode, and an update does not generate
    // one as an insert does.
    EXPECT_EQ(wms->chamadas[1], (QStringList{"obter", "000005", "CINCO", "R5", ""}));
    // The id returned by the WMS is saved in the same row as the change that caused the call.
    EXPECT_EQ(ContarNaTransacao(QStringLiteral("PRODUTOS where ID = 2 and PRODUCT_ID = 'W-1'")), 1);
}

// A failing WMS, or none registered, keeps nothing of the row; the change stays pending.
TEST_P(BaseProdutosClienteTest, FalhaDoWmsNaoDeixaNada)
{
    Abrir();
    wms->falha = QStringLiteral("SKU recusado pelo WMS");
    Inserir(QStringLiteral("NAO FICA"));
    EXPECT_EQ(S(MensagemDe<core::EValidationError>([&] { cliente.ApplyUpdates(); })), "SKU recusado pelo WMS");
    EXPECT_TRUE(cliente.UpdatesPending());
    // Counted in the module's own transaction, so the row is really undone there and not merely
    // uncommitted.
    EXPECT_EQ(ContarNaTransacao(QStringLiteral("PRODUTOS where ADESCRICAO = 'NAO FICA'")), 0);

    // Discards the refused insert; it would otherwise be sent again with the next change and fail
    // before that one was tried.
    cliente.CancelUpdates();
    // The last row is '000041', which has an id on the WMS, so this time the failure comes from
    // AtualizarProduto.
    cliente.Last();
    cliente.Edit();
    cliente.FieldByName(QStringLiteral("ADESCRICAO")).SetValue(Variant(QStringLiteral("NAO MUDA")));
    cliente.Post();
    EXPECT_EQ(S(MensagemDe<core::EValidationError>([&] { cliente.ApplyUpdates(); })), "SKU recusado pelo WMS");
    EXPECT_EQ(ContarNaTransacao(QStringLiteral("PRODUTOS where ADESCRICAO = 'NAO MUDA'")), 0);
    cliente.CancelUpdates();

    // From here the recorder cannot be reached, so the failure comes from the missing service and
    // not from the text in falha.
    core::RemoverServico(commerce::kCriadorServicoWms);
    Inserir(QStringLiteral("SEM SERVICO"));
    const QString mensagem = MensagemDe<core::EValidationError>([&] { cliente.ApplyUpdates(); });
    EXPECT_TRUE(mensagem.contains(QStringLiteral("não está disponível"))) << S(mensagem);
    EXPECT_EQ(ContarNaTransacao(QStringLiteral("PRODUTOS where ADESCRICAO = 'SEM SERVICO'")), 0);
    // Rows above ID 2 could only come from this test's inserts, as the generated ids start far
    // higher. None may remain with an id from the WMS.
    EXPECT_EQ(ContarNaTransacao(QStringLiteral("PRODUTOS where PRODUCT_ID is not null and ID > 2")), 0);
}

// The client's rows pass the module's guards.
TEST_P(BaseProdutosClienteTest, ClienteTemAsMesmasGuardas)
{
    ExecCommitted(QStringLiteral("insert into NOTAS_ITEMS (ID, ACODEMPRESA, ACODPRODUTO) values (1, '01', '000005')"));
    Abrir();
    cliente.First();
    // Removes the row only in the client. The guard acts when ApplyUpdates carries the deletion to
    // the module, which is why the error is expected there.
    cliente.Delete();
    EXPECT_EQ(S(MensagemDe<core::EOperacaoInvalida>([&] { cliente.ApplyUpdates(); })),
              S(TBaseProdutos::kMsgExclusaoComMovimento));
    EXPECT_EQ(ContarNaTransacao(QStringLiteral("PRODUTOS where ID = 2")), 1);
}

} // namespace

// A value longer than its column is refused naming the field, on insert and on update,
// and nothing is stored or changed: never cut to fit.
TEST_P(BaseProdutosGravacaoTest, ValorMaiorQueAColunaERecusadoNomeandoOCampo)
{
    // This test stands after the unnamed namespace but can still use the fixture, as names
    // declared there are visible in the rest of the file.
    Empresa();
    auto produtos = Modulo();
    produtos->Insert();
    produtos->SetCodProduto(QStringLiteral("78"));
    // One character above the 45 the column takes, the smallest length that must be refused.
    produtos->SetDescricao(QString(46, u'D'));
    QString mensagem = MensagemDe<core::EValidationError>([&] { produtos->Save(); });
    EXPECT_EQ(S(mensagem), "O valor informado não cabe no campo ADESCRICAO: são aceitos no máximo 45 caracteres e o "
                           "valor tem 46.");
    produtos->Cancel();
    EXPECT_EQ(ContarNaTransacao(QStringLiteral("PRODUTOS where ACODPRODUTO = '78'")), 0);

    Produto(1, "79", "01", {{"AREFERENCIA", "'R1'"}});
    ASSERT_TRUE(produtos->LocalizarPorCodigo(QStringLiteral("79")));
    produtos->Edit();
    produtos->SetReferencia(QString(101, u'R'));
    mensagem = MensagemDe<core::EValidationError>([&] { produtos->Save(); });
    EXPECT_TRUE(mensagem.contains(QStringLiteral("não cabe no campo"))) << S(mensagem);
    EXPECT_TRUE(mensagem.contains(QStringLiteral("AREFERENCIA"), Qt::CaseInsensitive)) << S(mensagem);
    produtos->Cancel();
    // A value cut to fit would show as a row of R's; the old "R1" proves that the update was
    // refused as a whole.
    EXPECT_EQ(S(ValorNaTransacao(QStringLiteral("select AREFERENCIA from PRODUTOS where ID = 1"))), "R1");
}
