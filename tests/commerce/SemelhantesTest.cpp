// Similar products on real databases: the recursive list (cycles, "B" links, the price-list
// option, the depth limit), the values of each row, the order by stock, the quantities on
// purchase orders refreshed in the caller's session or rolled back with the module's own,
// and the target dataset's state whatever happens.
#include <gtest/gtest.h>

#include <functional>

#include "CommerceFixture.h"
#include "commerce/BaseProdutos.h"
#include "core/Bundle.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "data/Empresas.h"
#include "platform/DataSet.h"
#include "tests/TestUtil.h"

namespace {

using commerce::TBaseProdutos;
using platform::FieldType;
using testutil::S;

// The module with the fill's state in sight.
class Produtos : public TBaseProdutos
{
public:
    using TBaseProdutos::m_codigoPaiSemelhantes;
    using TBaseProdutos::m_nivelSemelhantes;
};

// The warnings the process-wide logger writes.
class Avisos : public core::TCustomAppender
{
public:
    void Configure(const core::IConfigurationPtr&) override {}
    QStringList mensagens;

protected:
    void Append(const core::ILoggingEventPtr& event) override
    {
        if (event->GetLevel() == core::LogLevel::Warn)
            mensagens << event->GetMessage();
    }
};

const QString kAvisoLimite = QStringLiteral("LerSemelhantes: Limite de recursividade atingido");

// The fields every target has, then the optional ones.
void CamposObrigatorios(platform::TDataSet& ds)
{
    ds.AddField(QStringLiteral("pai"), FieldType::VarChar, 14);
    ds.AddField(QStringLiteral("filho"), FieldType::VarChar, 14);
    ds.AddField(QStringLiteral("areferencia"), FieldType::VarChar, 100);
    ds.AddField(QStringLiteral("acodbarras"), FieldType::VarChar, 14);
    ds.AddField(QStringLiteral("adescricao"), FieldType::VarChar, 45);
    ds.AddField(QStringLiteral("nprecovenda"), FieldType::Double);
    ds.AddField(QStringLiteral("nipi_venda"), FieldType::Double);
    ds.AddField(QStringLiteral("vr_ipi"), FieldType::Double);
    ds.AddField(QStringLiteral("nprecovenda_ipi"), FieldType::Double);
    ds.AddField(QStringLiteral("nestoqatual"), FieldType::Double);
    ds.AddField(QStringLiteral("marca"), FieldType::VarChar, 30);
    ds.AddField(QStringLiteral("fabricante"), FieldType::VarChar, 55);
    ds.AddField(QStringLiteral("unidade"), FieldType::VarChar, 6);
    ds.AddField(QStringLiteral("qtde_solicitada"), FieldType::Double);
    ds.AddField(QStringLiteral("e_tabela"), FieldType::Boolean);
}

void CamposOpcionais(platform::TDataSet& ds)
{
    ds.AddField(QStringLiteral("media"), FieldType::Double);
    ds.AddField(QStringLiteral("qtde_ag_chegada"), FieldType::Double);
    ds.AddField(QStringLiteral("aobservacao"), FieldType::VarChar, 500);
    ds.AddField(QStringLiteral("alocalizacao"), FieldType::VarChar, 22);
    ds.AddField(QStringLiteral("product_id"), FieldType::VarChar, 36);
    ds.AddField(QStringLiteral("dias_limite_venda_prod_desat"), FieldType::Integer);
}

std::unique_ptr<platform::TDataSet> Destino(bool opcionais = true)
{
    auto ds = std::make_unique<platform::TDataSet>();
    CamposObrigatorios(*ds);
    if (opcionais)
        CamposOpcionais(*ds);
    return ds;
}

core::IBundlePtr ApenasListaPrecos()
{
    auto opcoes = core::TBundle::Create();
    opcoes->SetBoolean(QStringLiteral("apenas_sai_lista_precos"), true);
    return opcoes;
}

class SemelhantesTest : public CommerceFixture
{
protected:
    void SetUp() override
    {
        CommerceFixture::SetUp();
        core::ShutdownLogger();
        m_avisos = std::make_shared<Avisos>();
        core::Logger()->SetLevel(core::LogLevel::Warn);
        core::Logger()->GetAppenders().Add(m_avisos);
        StartGlobal();
    }

    void TearDown() override
    {
        core::ShutdownLogger();
        CommerceFixture::TearDown();
    }

    // Committed at once, in one transaction of a connection of its own.
    void Sql(const QStringList& comandos) const
    {
        auto connection = OpenOther();
        auto session = connection->NewSession();
        session->StartTransaction();
        auto query = session->NewConsulta();
        for (const QString& comando : comandos) {
            query->GetSQL().SetText(comando);
            query->Execute();
        }
        query.reset();
        session->Commit();
    }

    // A product of company "01" (its id its position in `codigos`), then "COLUMN = literal"
    // updates of the rows.
    static QString Produto(int id, const QString& codigo, const QString& extras = QString(),
                           const QString& empresa = QStringLiteral("01"))
    {
        QString sql = QStringLiteral("insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, AREFERENCIA, "
                                     "ACODBARRAS, NPRECOVENDA) values (%1, '%2', '%3', 'PRODUTO %2', 'REF %2', "
                                     "'789%1', 10)")
                          .arg(id)
                          .arg(QString(codigo).replace(u'\'', QStringLiteral("''")), empresa);
        if (!extras.isEmpty())
            sql += QStringLiteral(";update PRODUTOS set %1 where ID = %2").arg(extras).arg(id);
        return sql;
    }

    static QString Ligacao(const QString& de, const QString& para, const QString& tipo = QStringLiteral("U"))
    {
        return QStringLiteral("insert into PRODUTOS_SEMELHANTES (ACODPRODUTO, ACODPRODUTO_SEMELHANTE, TIPO) "
                              "values ('%1', '%2', '%3')")
            .arg(QString(de).replace(u'\'', QStringLiteral("''")), QString(para).replace(u'\'', QStringLiteral("''")),
                 tipo);
    }

    // Products (id, code[, extras]) and links, each "A>B" or "A>B:T".
    void Cadastrar(const std::vector<std::pair<QString, QString>>& produtos, const QStringList& ligacoes)
    {
        QStringList comandos;
        int id = 100;
        for (const auto& [codigo, extras] : produtos)
            comandos += Produto(++id, codigo, extras).split(u';');
        for (const QString& l : ligacoes) {
            const QStringList tipo = l.split(u':');
            const QStringList par = tipo[0].split(u'>');
            comandos << Ligacao(par[0], par[1], tipo.size() > 1 ? tipo[1] : QStringLiteral("U"));
        }
        Sql(comandos);
    }

    // "pai>filho" of each row, in order.
    static QStringList Linhas(platform::TDataSet& ds)
    {
        QStringList linhas;
        const int antes = ds.RecNo();
        for (ds.First(); !ds.Eof(); ds.Next())
            linhas << ds.FieldByName(QStringLiteral("pai")).AsString() + u'>' +
                          ds.FieldByName(QStringLiteral("filho")).AsString();
        ds.SetRecNo(antes);
        return linhas;
    }

    // Moves to the row of `filho`; false when absent.
    static bool Ir(platform::TDataSet& ds, const QString& filho)
    {
        for (ds.First(); !ds.Eof(); ds.Next())
            if (ds.FieldByName(QStringLiteral("filho")).AsString() == filho)
                return true;
        return false;
    }

    void Carregar(Produtos& produtos, platform::TDataSet& ds, const QString& pai,
                  const core::IBundlePtr& opcoes = nullptr, const data::IConnectionSessionPtr& sessao = nullptr)
    {
        produtos.CarregarSemelhantes(ds, pai, sessao, opcoes, QStringLiteral("01"));
        EXPECT_EQ(produtos.m_nivelSemelhantes, 0);
        EXPECT_TRUE(produtos.m_codigoPaiSemelhantes.isEmpty());
    }

    std::shared_ptr<Avisos> m_avisos;
};

PDV_DB_BACKENDS(SemelhantesTest);

TEST_P(SemelhantesTest, CadaProdutoUmaVezEmCiclosELigacoesB)
{
    AbrirEmpresa();
    Cadastrar({{"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}, {"E", ""}, {"F", ""}},
              {// A and B similar to each other, C similar to B, C back to A
               "A>B", "B>A", "B>C", "C>A",
               // a "B" link from D to A lists D among A's; a one-way link from E to A does not
               "D>A:B", "E>A",
               // a "B" link from F to D lists F among D's
               "F>D:B"});
    // Stock orders the rows of one product: from B, A (5) before C (1).
    Sql({QStringLiteral("insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, NESTOQATUAL) "
                        "values ('A', '01', 1, 5)"),
         QStringLiteral("insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, NESTOQATUAL) "
                        "values ('C', '01', 1, 1)"),
         QStringLiteral("insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, NESTOQATUAL) "
                        "values ('B', '01', 1, 9)")});
    Produtos produtos;
    auto ds = Destino();

    Carregar(produtos, *ds, QStringLiteral("A"));

    EXPECT_EQ(S(Linhas(*ds).join(u' ')), "A>B B>C A>D D>F");
    EXPECT_EQ(ds->RecNo(), 1);
    EXPECT_TRUE(m_avisos->mensagens.isEmpty());

    // From B the reverse "B" link of D is not B's: A comes first, then A's.
    Carregar(produtos, *ds, QStringLiteral("B"));
    EXPECT_EQ(S(Linhas(*ds).join(u' ')), "B>A A>D D>F B>C");
}

TEST_P(SemelhantesTest, ListaDePrecosDeixaDeForaMasLeOsSemelhantesDoExcluido)
{
    AbrirEmpresa();
    Cadastrar({{"A", ""},
               {"X", "LSAINALISTADEPRECOS = 'F'"},
               {"Z", "LSAINALISTADEPRECOS = 'F'"},
               {"Y", ""},
               {"W", ""}},
              {// X and Z, both off the list, form a cycle; X brings Y, Z brings W
               "A>X", "X>Z", "Z>X", "X>Y", "Z>W", "W>Z"});
    Produtos produtos;
    auto ds = Destino();

    struct Caso
    {
        const char* nome;
        core::IBundlePtr opcoes;
        const char* linhas;
    };
    const std::vector<Caso> casos = {
        {"sem opcoes", nullptr, "A>X X>Z Z>W X>Y"},
        {"opcao desligada", core::TBundle::Create(), "A>X X>Z Z>W X>Y"},
        {"apenas lista de precos", ApenasListaPrecos(), "Z>W X>Y"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Stock orders the rows; none here, so the statement's order stays the links'.
        Carregar(produtos, *ds, QStringLiteral("A"), c.opcoes);
        QStringList linhas = Linhas(*ds);
        QStringList esperadas = QString::fromLatin1(c.linhas).split(u' ');
        linhas.sort();
        esperadas.sort();
        EXPECT_EQ(S(linhas.join(u' ')), S(esperadas.join(u' ')));
    }
    // The cycle through the left-out products ended without reaching the depth limit.
    EXPECT_TRUE(m_avisos->mensagens.isEmpty()) << S(m_avisos->mensagens.join(u'|'));
}

TEST_P(SemelhantesTest, CadeiaMaisFundaQue100ParaComAvisoEOProximoComecaDoZero)
{
    AbrirEmpresa();
    // C0 > C1 > ... > C101, in two statements.
    const QString numeros = QStringLiteral("with recursive n as (select 0 i from rdb$database "
                                           "union all select i + 1 from n where i < 101) ");
    Sql({QStringLiteral("insert into produtos (id, acodproduto, acodempresa, adescricao) %1"
                        "select 1000 + i, 'C' || i, '01', 'CADEIA ' || i from n")
             .arg(numeros),
         QStringLiteral("insert into produtos_semelhantes (acodproduto, acodproduto_semelhante, tipo) %1"
                        "select 'C' || (i - 1), 'C' || i, 'U' from n where i > 0")
             .arg(numeros)});
    Produtos produtos;
    auto ds = Destino();

    Carregar(produtos, *ds, QStringLiteral("C0"));

    // Read to depth 100: C1 to C100 listed, C101 not reached.
    EXPECT_EQ(ds->RecordCount(), 100);
    EXPECT_TRUE(Ir(*ds, QStringLiteral("C100")));
    EXPECT_FALSE(Ir(*ds, QStringLiteral("C101")));
    EXPECT_EQ(S(m_avisos->mensagens.join(u'|')), S(kAvisoLimite));

    // The next fill starts again at depth 0: the 51 links below C50 end without the limit.
    m_avisos->mensagens.clear();
    Carregar(produtos, *ds, QStringLiteral("C50"));
    EXPECT_EQ(ds->RecordCount(), 51);
    EXPECT_TRUE(Ir(*ds, QStringLiteral("C101")));
    EXPECT_TRUE(m_avisos->mensagens.isEmpty()) << S(m_avisos->mensagens.join(u'|'));
}

TEST_P(SemelhantesTest, ValoresDaLinhaPrecosArredondadosEOpcionaisQuandoExistem)
{
    AbrirEmpresa(QStringLiteral("DIAS_LIMITE_VENDA_PROD_DESAT"), QStringLiteral("30"));
    Sql({QStringLiteral("insert into FORNECEDOR (ACODFORNECEDOR, ARAZAOSOCIAL, DIAS_ATUALIZACAO_PRECOS) "
                        "values (7, 'FABRICA SETE', 0)"),
         QStringLiteral("insert into FORNECEDOR (ACODFORNECEDOR, ARAZAOSOCIAL, DIAS_ATUALIZACAO_PRECOS) "
                        "values (8, 'FORNECEDOR OITO', 12)"),
         QStringLiteral("insert into TBL_MEDIA_VENDAS_PROD (ACODPRODUTO, MEDIA) values ('B', 3.5)")});
    Cadastrar({{"A", ""},
               {"B", "NPRECOVENDA = 12.346, NIPI_VENDA = 10, MARCA = 'MARCA B', FABRICANTE_ID = 7, ICODFORN = 7, "
                     "AUNIDADE = 'CX', ALOCALIZACAO = 'CORREDOR 3', AOBSERVACAO = 'FRAGIL', "
                     "PRODUCT_ID = 'b-uuid'"},
               {"C", "NPRECOVENDA = 0.125, ICODFORN = 8"}},
              {"A>B", "A>C"});
    Sql({QStringLiteral("insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, NESTOQATUAL) "
                        "values ('B', '01', 1, 4.5)")});
    Produtos produtos;

    auto ds = Destino();
    Carregar(produtos, *ds, QStringLiteral("A"));
    ASSERT_TRUE(Ir(*ds, QStringLiteral("B")));
    auto v = [&](const char* campo) { return ds->FieldByName(QLatin1String(campo)).Value(); };
    auto t = [&](const char* campo) { return S(ds->FieldByName(QLatin1String(campo)).AsString()); };
    auto d = [&](const char* campo) { return ds->FieldByName(QLatin1String(campo)).AsFloat(); };
    EXPECT_EQ(t("pai"), "A");
    EXPECT_EQ(t("areferencia"), "REF B");
    EXPECT_EQ(t("acodbarras"), "789102");
    EXPECT_EQ(t("adescricao"), "PRODUTO B");
    EXPECT_EQ(d("nprecovenda"), 12.35);
    EXPECT_EQ(d("vr_ipi"), 1.23);           // 1.2346
    EXPECT_EQ(d("nprecovenda_ipi"), 13.58); // 13.5806
    EXPECT_DOUBLE_EQ(d("nipi_venda"), 10.0);
    EXPECT_DOUBLE_EQ(d("nestoqatual"), 4.5);
    EXPECT_EQ(t("marca"), "MARCA B");
    EXPECT_EQ(t("fabricante"), "FABRICA SETE");
    EXPECT_EQ(t("unidade"), "CX");
    EXPECT_EQ(d("qtde_solicitada"), 0.0);
    EXPECT_FALSE(v("e_tabela").isNull());
    EXPECT_FALSE(ds->FieldByName(QStringLiteral("e_tabela")).AsBoolean());
    EXPECT_DOUBLE_EQ(d("media"), 3.5);
    EXPECT_EQ(d("qtde_ag_chegada"), 0.0);
    EXPECT_EQ(t("aobservacao"), "FRAGIL");
    EXPECT_EQ(t("alocalizacao"), "CORREDOR 3");
    EXPECT_EQ(t("product_id"), "b-uuid");
    // The supplier's 0 days give way to the company's limit.
    EXPECT_EQ(ds->FieldByName(QStringLiteral("dias_limite_venda_prod_desat")).AsInteger(), 30);

    ASSERT_TRUE(Ir(*ds, QStringLiteral("C")));
    EXPECT_EQ(d("nprecovenda"), 0.12); // a half goes to the even cent
    EXPECT_TRUE(v("nestoqatual").isNull());
    EXPECT_TRUE(v("fabricante").isNull());
    EXPECT_TRUE(v("media").isNull());
    EXPECT_EQ(ds->FieldByName(QStringLiteral("dias_limite_venda_prod_desat")).AsInteger(), 12);

    // Without the optional fields the same rows fill.
    auto minimo = Destino(false);
    Carregar(produtos, *minimo, QStringLiteral("A"));
    EXPECT_EQ(minimo->RecordCount(), 2);
    ASSERT_TRUE(Ir(*minimo, QStringLiteral("B")));
    EXPECT_EQ(minimo->FieldByName(QStringLiteral("nprecovenda")).AsFloat(), 12.35);
}

TEST_P(SemelhantesTest, MaiorEstoquePrimeiroNoSetorPadraoDaEmpresa)
{
    struct Caso
    {
        bool romaneio;
        int setor;
    };
    for (const Caso& c : {Caso{false, 1}, Caso{true, 1001}}) {
        SCOPED_TRACE(c.setor);
        if (c.romaneio) {
            Sql({QStringLiteral("update TABPARAM set PERMITE_EMISSAO_ROMANEIO = 'T' where ACODEMPRESA = '01'")});
            data::Config().Recarregar();
        } else {
            AbrirEmpresa();
            Cadastrar({{"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}}, {"A>B", "A>C", "A>D"});
            Sql({QStringLiteral("insert into CADEMP (ACODEMP, ARAZAOSOCIAL) values ('02', 'OUTRA')"),
                 QStringLiteral("insert into TABPARAM (ACODEMPRESA) values ('02')"),
                 // B only in company "02" is not listed for "01"
                 Produto(900, QStringLiteral("E"), QString(), QStringLiteral("02")),
                 Ligacao(QStringLiteral("A"), QStringLiteral("E"))});
            QStringList estoque;
            // sector 1: D 30, B 20, C 10; sector 1001 the other way round; company "02"
            // holds a larger stock of C that is not "01"'s.
            const std::vector<std::tuple<const char*, const char*, int, int>> linhas = {
                {"B", "01", 1, 20}, {"C", "01", 1, 10}, {"D", "01", 1, 30}, {"B", "01", 1001, 2},
                {"C", "01", 1001, 3}, {"D", "01", 1001, 1}, {"C", "02", 1, 500}, {"C", "02", 1001, 500}};
            for (const auto& [produto, empresa, setor, quant] : linhas)
                estoque << QStringLiteral("insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, "
                                          "NESTOQATUAL) values ('%1', '%2', %3, %4)")
                               .arg(QLatin1String(produto), QLatin1String(empresa))
                               .arg(setor)
                               .arg(quant);
            Sql(estoque);
        }
        Produtos produtos;
        auto ds = Destino();
        Carregar(produtos, *ds, QStringLiteral("A"));
        EXPECT_EQ(S(Linhas(*ds).join(u' ')), c.romaneio ? "A>C A>B A>D" : "A>D A>B A>C");
        ASSERT_TRUE(Ir(*ds, QStringLiteral("C")));
        EXPECT_DOUBLE_EQ(ds->FieldByName(QStringLiteral("nestoqatual")).AsFloat(), c.romaneio ? 3.0 : 10.0);
    }
}

TEST_P(SemelhantesTest, QuantidadeEmPedidosDeCompraAbertosEZeroQuandoOPedidoTermina)
{
    AbrirEmpresa();
    Cadastrar({{"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}}, {"A>B", "A>C", "A>D"});
    QStringList pedidos;
    // (id, company, type, status)
    const std::vector<std::tuple<int, const char*, const char*, const char*>> cabecalhos = {
        {1, "01", "C", "P"}, // open purchase
        {2, "01", "C", "P"}, // open purchase, only C
        {3, "01", "V", "P"}, // a sale
        {4, "01", "C", "F"}, // a finished purchase
        {5, "02", "C", "P"}, // another company's purchase
    };
    for (const auto& [id, empresa, tipo, status] : cabecalhos)
        pedidos << QStringLiteral("insert into PEDIDOS (ID, ACODEMPRESA, TIPO, STATUS) values (%1, '%2', '%3', '%4')")
                       .arg(id)
                       .arg(QLatin1String(empresa), QLatin1String(tipo), QLatin1String(status));
    // (order, product, quantity, units, status)
    const std::vector<std::tuple<int, const char*, double, double, const char*>> itens = {
        {1, "B", 2, 12, "E"}, {1, "B", 1, 1, "E"}, {1, "B", 7, 1, "R"}, // B: 2*12 + 1, the received one apart
        {2, "C", 5, 1, "E"},                                            // C: 5 while order 2 is open
        {3, "D", 9, 1, "E"}, {4, "D", 9, 1, "E"}, {5, "D", 9, 1, "E"}, // D: nothing
    };
    for (const auto& [pedido, produto, qtde, unidades, status] : itens)
        pedidos << QStringLiteral("insert into ITEMSPEDIDO (PEDIDO_ID, PRODUTO_ID, QTDE, NUNID_TRANS, STATUS) "
                                  "values (%1, '%2', %3, %4, '%5')")
                       .arg(pedido)
                       .arg(QLatin1String(produto))
                       .arg(qtde)
                       .arg(unidades)
                       .arg(QLatin1String(status));
    Sql(pedidos);

    Produtos produtos;
    auto ds = Destino();
    auto chegando = [&](const char* produto) {
        EXPECT_TRUE(Ir(*ds, QLatin1String(produto))) << produto;
        return ds->FieldByName(QStringLiteral("qtde_ag_chegada")).AsFloat();
    };

    // In the caller's session the refresh stays in the caller's hands.
    auto sessao = data::Connection().NewSession();
    sessao->StartTransaction();
    Carregar(produtos, *ds, QStringLiteral("A"), nullptr, sessao);
    EXPECT_DOUBLE_EQ(chegando("B"), 25.0);
    EXPECT_DOUBLE_EQ(chegando("C"), 5.0);
    EXPECT_DOUBLE_EQ(chegando("D"), 0.0);

    // Order 2 finishes: the next refresh brings C back to 0 in the table itself.
    auto consulta = sessao->NewConsulta();
    consulta->GetSQL().SetText(QStringLiteral("update PEDIDOS set STATUS = 'F' where ID = 2"));
    consulta->Execute();
    Carregar(produtos, *ds, QStringLiteral("A"), nullptr, sessao);
    EXPECT_DOUBLE_EQ(chegando("B"), 25.0);
    EXPECT_DOUBLE_EQ(chegando("C"), 0.0);
    consulta->GetSQL().SetText(QStringLiteral(
        "select coalesce(sum(QUANT), -1) from TBL_TMP_PROJ_ITENS_PED_COMPRA where ACODPRODUTO = 'C'"));
    consulta->Open();
    EXPECT_DOUBLE_EQ(consulta->GetFields()[0].AsFloat(), 0.0);
    consulta.reset();
    sessao->Commit();
    EXPECT_EQ(CommittedCount(QStringLiteral("TBL_TMP_PROJ_ITENS_PED_COMPRA where QUANT <> 0")), 1);
}

TEST_P(SemelhantesTest, SemSessaoARenovacaoNaoFica)
{
    AbrirEmpresa();
    Cadastrar({{"A", ""}, {"B", ""}}, {"A>B"});
    Sql({QStringLiteral("insert into PEDIDOS (ID, ACODEMPRESA, TIPO, STATUS) values (1, '01', 'C', 'P')"),
         QStringLiteral("insert into ITEMSPEDIDO (PEDIDO_ID, PRODUTO_ID, QTDE, NUNID_TRANS, STATUS) "
                        "values (1, 'B', 4, 1, 'E')")});
    Produtos produtos;
    auto ds = Destino();

    Carregar(produtos, *ds, QStringLiteral("A"));

    ASSERT_TRUE(Ir(*ds, QStringLiteral("B")));
    EXPECT_DOUBLE_EQ(ds->FieldByName(QStringLiteral("qtde_ag_chegada")).AsFloat(), 4.0);
    EXPECT_EQ(CommittedCount(QStringLiteral("TBL_TMP_PROJ_ITENS_PED_COMPRA")), 0);
    // Nor is the row held: another station writes the same key without waiting.
    Sql({QStringLiteral("insert into TBL_TMP_PROJ_ITENS_PED_COMPRA (ACODPRODUTO, QUANT) values ('B', 1)")});
    EXPECT_EQ(CommittedCount(QStringLiteral("TBL_TMP_PROJ_ITENS_PED_COMPRA")), 1);
}

TEST_P(SemelhantesTest, CodigoComAspaEApenasUmValor)
{
    AbrirEmpresa();
    Cadastrar({{"A'B", ""}, {"X", ""}, {"Y", ""}}, {"A'B>X", "Y>A'B:B"});
    Produtos produtos;
    auto ds = Destino();

    Carregar(produtos, *ds, QStringLiteral("A'B"));
    QStringList linhas = Linhas(*ds);
    linhas.sort();
    EXPECT_EQ(S(linhas.join(u' ')), "A'B>X A'B>Y");

    Carregar(produtos, *ds, QStringLiteral("' or ''='"));
    EXPECT_TRUE(ds->IsEmpty());
}

TEST_P(SemelhantesTest, DestinoEsvaziadoControlesReligadosEEstadoLimpoMesmoComErro)
{
    AbrirEmpresa();
    Cadastrar({{"A", ""}, {"B", ""}, {"C", ""}}, {"A>B", "B>C"});
    Produtos produtos;

    // A client dataset with cached updates and an old row: emptied, filled, nothing pending,
    // and its views told once.
    data::TClientDataSet cds;
    CamposObrigatorios(cds);
    cds.SetCachedUpdates(true);
    cds.Open();
    cds.Append();
    cds.FieldByName(QStringLiteral("filho")).SetAsString(QStringLiteral("VELHO"));
    cds.Post();
    int avisosDaVista = 0;
    cds.AddObserver([&](platform::TDataEvent, platform::TField*) { ++avisosDaVista; });
    Carregar(produtos, cds, QStringLiteral("A"));
    EXPECT_EQ(avisosDaVista, 1);
    EXPECT_EQ(cds.DisableCount(), 0);
    EXPECT_FALSE(cds.UpdatesPending());
    EXPECT_EQ(S(Linhas(cds).join(u' ')), "A>B B>C");

    // Without cached updates and with nowhere to write, it fills as well.
    data::TClientDataSet semCache;
    CamposObrigatorios(semCache);
    Carregar(produtos, semCache, QStringLiteral("A"));
    EXPECT_EQ(semCache.RecordCount(), 2);

    // A blank parent code.
    auto ds = Destino();
    EXPECT_EQ(S(testutil::MessageOf<core::EValidationError>(
                  [&] { produtos.CarregarSemelhantes(*ds, QStringLiteral("  "), nullptr, nullptr, QStringLiteral("01")); })),
              "Erro: O código do produto semelhante (pai) não foi informado.");
    EXPECT_EQ(ds->DisableCount(), 0);
    EXPECT_EQ(produtos.m_nivelSemelhantes, 0);

    // A target missing a required field fails on the first row, which is dropped; the
    // module's state and the target's controls are back.
    platform::TDataSet incompleto;
    incompleto.AddField(QStringLiteral("pai"), FieldType::VarChar, 14);
    incompleto.AddField(QStringLiteral("filho"), FieldType::VarChar, 14);
    EXPECT_THROW(produtos.CarregarSemelhantes(incompleto, QStringLiteral("A"), nullptr, nullptr, QStringLiteral("01")),
                 core::Exception);
    EXPECT_EQ(incompleto.DisableCount(), 0);
    EXPECT_EQ(incompleto.State(), core::DataSetState::Browse);
    EXPECT_TRUE(incompleto.IsEmpty());
    EXPECT_EQ(produtos.m_nivelSemelhantes, 0);
    EXPECT_TRUE(produtos.m_codigoPaiSemelhantes.isEmpty());

    // The module still fills afterwards.
    Carregar(produtos, *ds, QStringLiteral("A"));
    EXPECT_EQ(ds->RecordCount(), 2);
}

} // namespace
