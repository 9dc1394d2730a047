// The product module on real databases (embedded, and through the server): the audit of an
// edited product (history rows and event-log lines, with the exact texts), the permission
// guards on identity and type, the field checks given when the query opens, the NCM
// lengths, the RMA refusal, the per-sector-only stock of TProdutosExP and the sale
// screen's IProdutos.
#include <QStringList>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "CommerceFixture.h"
#include "commerce/Produtos.h"
#include "core/Exceptions.h"
#include "data/Consulta.h"
#include "data/SysEventLog.h"
#include "data/Usuarios.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"
#include "tests/TestUtil.h"

namespace {

using commerce::IProdutos;
using commerce::TBaseProdutos;
using commerce::TProdutos;
using commerce::TProdutosExP;
using commerce::TProdutosHack;
using core::Variant;
using testutil::S;

// Each test seeds a company through Preparar, usually picks an operator through Login and drives a
// module from Modulo or Editando123. What the module wrote is then read back with separate
// queries, as lines of text joined by Linhas, so the checks look at the tables as well as at the
// module's own fields. Refusals come back as text from MensagemDe. The global users module and the
// product module are state shared by the helpers: Login replaces the first, Modulo the second. The
// last test calls only static functions and needs no database.
constexpr int kUsuarioComTudo = 5;
// This user gets no tabperm row at all, so the refusals tested below come from a missing
// permission, not from one set to 'F'.
constexpr int kUsuarioSemNada = 6;
constexpr int kEstacao = 7;

// Owns the module under test and the seeding helpers. The helpers depend on an order: Preparar
// first, because Login looks for the users it inserts and Editando123 for product 123.
class ProdutosTest : public CommerceFixture
{
protected:
    void SetUp() override
    {
        CommerceFixture::SetUp();
        // Added before StartGlobal so that the station is known when the globals start. The 7
        // comes back as sestacao in the expected event and history rows, so changing it here means
        // changing those texts.
        AddSettings("[Estacao]\r\nID=7\r\n");
        StartGlobal();
    }

    void TearDown() override
    {
        // The module goes first, while the users module, the event logger and the fixture's
        // database are still there for its destructor.
        m_produtos.reset();
        data::FreeUsuarios();
        data::FreeSysEventLogger();
        CommerceFixture::TearDown();
    }

    // Company "01" auditing price changes or not; users 0 (the administrator), 5 (both
    // product permissions) and 6 (none); product 123 "ARROZ" at 10,00.
    void Preparar(bool auditar = true)
    {
        // The value is an SQL literal, so the quotes around T or F belong to it.
        AbrirEmpresa(QStringLiteral("AUDITAR_ALT_PRECOS_PRODUTO"),
                     auditar ? QStringLiteral("'T'") : QStringLiteral("'F'"));
        Usuario(0, "ADMIN");
        Usuario(kUsuarioComTudo, "GERENTE");
        Usuario(kUsuarioSemNada, "CAIXA");
        // Only user 5 receives these rows. User 0 has none either, so the administrator passing
        // the guards does not depend on tabperm.
        for (const char* permissao : {"ALTER_IDENT_PRD", "ALT_TP_PROD"})
            ExecCommitted(QStringLiteral("insert into tabperm (acodusuario, acodprograma, lacessar, lincluir, lgravar, "
                                         "lexcluir, lconsultar, limprimir) values (%1, '%2', 'T', 'T', 'T', 'T', 'T', "
                                         "'T')")
                              .arg(kUsuarioComTudo)
                              .arg(QLatin1String(permissao)));
        // Posting a product checks its NCM against the register.
        for (const char* ncm : {"10063021", "10063029", "10", "1006302100"})
            ExecCommitted(QStringLiteral("insert into tabela_ncm (codigo, descricao) values ('%1', 'ARROZ')")
                              .arg(QLatin1String(ncm)));
        // Product 123 starts in class 1. Class 2 is there to be moved to, and both descriptions
        // appear in the audit texts.
        ExecCommitted(QStringLiteral("insert into classes (acodclasse, adescricao) values (1, 'CEREAIS')"));
        ExecCommitted(QStringLiteral("insert into classes (acodclasse, adescricao) values (2, 'BEBIDAS')"));
        // The tests address this product as id 1, so it has to take the first value of
        // produtos_idgen. Any other product must be inserted after it.
        ExecCommitted(QStringLiteral(
            "insert into produtos (id, acodproduto, acodempresa, adescricao, acodbarras, areferencia, aclasse, "
            "tipoproduto, linativo, nprecovenda, nprecoatacado, nlucro, class_fiscal) values (gen_id(produtos_idgen, "
            "1), '123', '01', "
            "'ARROZ', '7891234567895', 'R-1', 1, '1', 'F', 10, 5, 30, '10063021')"));
    }

    // All users, code 0 included, are written with lsupervisor 'F', so what the administrator may
    // do in these tests does not come from that flag.
    void Usuario(int codigo, const char* nome) const
    {
        ExecCommitted(QStringLiteral("insert into usuarios (acodusuario, anomeusuario, asenha, acodempresa, "
                                     "lsupervisor, lsupervisordecx, inativo, tipo) values (%1, '%2', '', '01', 'F', "
                                     "'F', 'F', 'U')")
                          .arg(codigo)
                          .arg(QLatin1String(nome)));
    }

    // The global users module on the operator (none: nobody logged in).
    static void Login(std::optional<int> codigo)
    {
        // Freed before the early return, so that a call without a code removes the operator left
        // by an earlier Login.
        data::FreeUsuarios();
        if (!codigo)
            return;
        auto usuarios = data::CreateUsuarios();
        // ASSERT_TRUE is allowed here because the function returns void. A failure leaves only
        // Login, and the calling test goes on with the failure recorded.
        ASSERT_TRUE(usuarios->Localizar(Variant(*codigo)));
    }

    // Builds a fresh module on each call and drops the fixture's hold on the previous one, so a
    // reference from an earlier call must not be used afterwards. T has to derive from TProdutos
    // to fit in m_produtos.
    template <typename T = TProdutos>
    T& Modulo()
    {
        auto modulo = std::make_shared<T>();
        T& ref = *modulo;
        m_produtos = modulo;
        return ref;
    }

    // Returns a new module positioned on 123 and already in edit state; the caller ends the edit
    // with Save or Cancel. EXPECT_TRUE is used because ASSERT_TRUE does not compile in a function
    // that returns a value.
    TProdutos& Editando123()
    {
        TProdutos& p = Modulo();
        EXPECT_TRUE(p.LocalizarPorCodigo(QStringLiteral("123")));
        p.Edit();
        return p;
    }

    // Runs the select in a query of its own and gives one string per row, with the columns joined
    // by a bar. A bar inside a value is not escaped, so tests that split a row should select plain
    // values. No rows give an empty list.
    static QStringList Linhas(const QString& select)
    {
        auto query = data::ConsultaFactory()->NewConsulta();
        query->GetSQL().SetText(select);
        query->Open();
        QStringList linhas;
        for (query->First(); !query->GetEof(); query->Next()) {
            QStringList valores;
            // Null is spelled out to keep it apart from an empty string: a price row of the
            // history reads 1|NPRECOVENDA|10|null|5|7|0, where the null is aobservacao.
            for (const platform::TField* f : query->GetFields())
                valores << (f->IsNull() ? QStringLiteral("null") : f->AsString());
            linhas << valores.join(u'|');
        }
        return linhas;
    }

    // The event-log rows the module wrote: tipo|acodusuario|sestacao|observacoes.
    static QStringList Eventos()
    {
        // Ordering by id gives the order of writing, which the tests with several lines rely on.
        return Linhas(QStringLiteral("select tipo, acodusuario, sestacao, observacoes from log_sys order by id"));
    }
    static QStringList TextosEventos()
    {
        return Linhas(QStringLiteral("select observacoes from log_sys order by id"));
    }
    // produto_id|campo|vr_anterior|aobservacao|acodusuario|sestacao|tipo.
    static QStringList Historico()
    {
        return Linhas(QStringLiteral("select produto_id, campo, vr_anterior, aobservacao, acodusuario, sestacao, tipo "
                                     "from produtos_historico order by id"));
    }

    // Turns the outcome of a call into text that can be compared. A security refusal gets a
    // prefix, which tells it from another error with the same message, and a call that does not
    // throw gives <nada>. An exception of any other kind is not caught here and fails the test.
    static QString MensagemDe(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const core::ESecurityError& e) {
            return QStringLiteral("[seguranca] ") + e.message();
        } catch (const core::Exception& e) {
            return e.message();
        }
        return QStringLiteral("<nada>");
    }

    // Keeps alive the object behind the references that Modulo and Editando123 return.
    std::shared_ptr<TProdutos> m_produtos;
};

// TEST_P cases run only through an instantiation of their suite, so removing this line would stop
// all of them except the plain TEST at the end.
PDV_DB_BACKENDS(ProdutosTest);

// ---- the audit ---------------------------------------------------------------------------------------------------

TEST_P(ProdutosTest, APriceChangeWritesOneHistoryRowAndTheExactEventLine)
{
    Preparar(true);
    Login(kUsuarioComTudo);
    TProdutos& p = Editando123();
    p.FieldByName(QStringLiteral("nprecovenda")).SetAsFloat(12);
    p.Save();
    // For a price the old value goes to vr_anterior and aobservacao stays null; the new price is
    // found only in the event line and in the product.
    EXPECT_EQ(S(Historico().join(u'\n')), "1|NPRECOVENDA|10|null|5|7|0");
    EXPECT_EQ(S(Eventos().join(u'\n')),
              "04|5|7|Preço Venda alterado p/ mais: Produto: 123-ARROZ    De: R$ 10,00 -  Para: R$ 12,00");
    EXPECT_EQ(Linhas(QStringLiteral("select nprecovenda from produtos where id = 1")), QStringList{"12"});

    // Down to zero is a change as well.
    p.Edit();
    // Save left the module on the same product, so the next Edit needs no new search.
    p.FieldByName(QStringLiteral("nprecovenda")).SetAsFloat(0);
    p.Save();
    const QStringList historico = Historico();
    ASSERT_EQ(historico.size(), 2);
    // The old value is now 12, so the second comparison starts from what the first Save stored and
    // not from the 10 read when the product was located.
    EXPECT_EQ(S(historico[1]), "1|NPRECOVENDA|12|null|5|7|0");
    EXPECT_EQ(S(TextosEventos().value(1)),
              "Preço Venda alterado p/ menos: Produto: 123-ARROZ    De: R$ 12,00 -  Para: R$ 0,00");

    // Within the tolerance nothing is written.
    p.Edit();
    // The stored price is 0, so the difference is 0.0005. Both counts have to stay at the 2
    // reached by the two real changes.
    p.FieldByName(QStringLiteral("nprecovenda")).SetAsFloat(0.0005);
    p.Save();
    EXPECT_EQ(Historico().size(), 2);
    EXPECT_EQ(Eventos().size(), 2);
}

TEST_P(ProdutosTest, WithoutAuditingOnlyTheEventLineIsWritten)
{
    // The company parameter governs the history rows alone. The event line expected below is the
    // same text as with auditing on.
    Preparar(false);
    Login(kUsuarioComTudo);
    TProdutos& p = Editando123();
    p.FieldByName(QStringLiteral("nprecovenda")).SetAsFloat(12);
    p.Save();
    EXPECT_TRUE(Historico().isEmpty());
    EXPECT_EQ(S(TextosEventos().join(u'\n')),
              "Preço Venda alterado p/ mais: Produto: 123-ARROZ    De: R$ 10,00 -  Para: R$ 12,00");
}

TEST_P(ProdutosTest, TheWholesalePriceIsAuditedAsAPrice)
{
    Preparar(true);
    Login(kUsuarioComTudo);
    TProdutos& p = Editando123();
    // Going from 5 to 4.5 takes the "p/ menos" text, with both amounts written with two decimals
    // and a comma.
    p.FieldByName(QStringLiteral("nprecoatacado")).SetAsFloat(4.5);
    p.Save();
    EXPECT_EQ(S(Historico().join(u'\n')), "1|NPRECOATACADO|5|null|5|7|0");
    EXPECT_EQ(S(TextosEventos().join(u'\n')),
              "Preco Atacado alterado p/ menos: Produto: 123-ARROZ    De: R$ 5,00 -  Para: R$ 4,50");
}

// One edit of several kinds of field: one line and one row per field, in the field order
// of the register, each with its own text.
TEST_P(ProdutosTest, EachKindOfFieldHasItsOwnTexts)
{
    Preparar(true);
    Login(kUsuarioComTudo);
    TProdutos& p = Editando123();
    // Only the code is assigned. The class names in the expected texts have to be looked up in the
    // classes table, for the old code as well as the new one.
    p.FieldByName(QStringLiteral("aclasse")).SetAsInteger(2);
    p.FieldByName(QStringLiteral("tipoproduto")).SetAsString(QStringLiteral("4"));
    p.FieldByName(QStringLiteral("linativo")).SetAsString(QStringLiteral("T"));
    p.FieldByName(QStringLiteral("aobservacao")).SetAsString(QStringLiteral("NOVA"));
    p.FieldByName(QStringLiteral("nlucro")).SetAsFloat(35.5);
    // Not in any list: not audited.
    p.FieldByName(QStringLiteral("marca")).SetAsString(QStringLiteral("BOA"));
    p.Save();

    // The event lines word a value differently from the history: a flag set to T is "Foi Marcado"
    // here and "Não" to "Sim" there, and an empty old observation is "()" here and "Vazio" there.
    EXPECT_EQ(
        S(TextosEventos().join(u'\n')),
        "Cód Grupo alterado: Produto: 123-ARROZ de (1-CEREAIS) para (2-BEBIDAS)\n"
        "Tipo Produto alterado: Produto: 123-ARROZ    De (Mercadoria para Revenda) Para (Material de Uso e Consumo)\n"
        "Inativo alterado: Produto: 123-ARROZ (Foi Marcado)\n"
        "Observação alterado: Produto: 123-ARROZ de () para (NOVA)\n"
        "Perc. Lucro alterado: Produto: 123-ARROZ de (30) para (35,5)");
    // Fields that hold no amount put 0 in vr_anterior and describe the change in aobservacao. The
    // profit percentage does both: 30 as the old value and "30, atual: 35,5" as text.
    EXPECT_EQ(S(Historico().join(u'\n')),
              "1|ACLASSE|0|Valor anterior: 00001-CEREAIS, atual: 000002-BEBIDAS|5|7|0\n"
              "1|TIPOPRODUTO|0|Valor anterior: 1 - Mercadoria, atual: 4 - Consumo|5|7|0\n"
              "1|LINATIVO|0|Valor anterior: Não, atual: Sim|5|7|0\n"
              "1|AOBSERVACAO|0|Valor anterior: Vazio, atual: NOVA|5|7|0\n"
              "1|NLUCRO|30|Valor anterior: 30, atual: 35,5|5|7|0");
}

TEST_P(ProdutosTest, InsertingDeletingAndDroppedEditsWriteNoHistory)
{
    Preparar(true);
    Login(kUsuarioComTudo);
    TProdutos& p = Modulo();
    // An edit that was dropped, then a new product.
    ASSERT_TRUE(p.LocalizarPorCodigo(QStringLiteral("123")));
    p.Edit();
    // The 99 is never saved. If the audit kept this pending change after Cancel, it would show up
    // as a row at the Save of the new product.
    p.FieldByName(QStringLiteral("nprecovenda")).SetAsFloat(99);
    p.Cancel();
    p.Insert();
    p.SetCodProduto(QStringLiteral("124"));
    p.SetDescricao(QStringLiteral("FEIJAO"));
    p.FieldByName(QStringLiteral("nprecovenda")).SetAsFloat(7);
    p.Save();
    // Shows that the insertion really took place; without it, the empty history checked at the end
    // would prove nothing. The deletion is confirmed in the same way.
    EXPECT_EQ(Linhas(QStringLiteral("select adescricao from produtos where acodproduto = '124'")),
              QStringList{"FEIJAO"});
    // And a deletion.
    ASSERT_TRUE(p.LocalizarPorCodigo(QStringLiteral("123")));
    p.Delete();
    EXPECT_TRUE(Linhas(QStringLiteral("select id from produtos where acodproduto = '123'")).isEmpty());
    EXPECT_TRUE(Historico().isEmpty());
    EXPECT_TRUE(Eventos().isEmpty());
}

// ---- permissions -------------------------------------------------------------------------------------------------

TEST_P(ProdutosTest, IdentityAndTypeNeedTheirPermissionsWhileEditing)
{
    // The prefix is the one MensagemDe puts on an ESecurityError, so these cases check the
    // exception type together with the text.
    const QString semIdentidade =
        QStringLiteral("[seguranca] Acesso negado.\r\nPara alterar esse campo você precisa da permissão de "
                       "alteração da identidade do produto.\r\nAo fechar esta janela, pressione <ESC> para continuar");
    const QString semTipo = QStringLiteral("[seguranca] Acesso negado.\r\nA alteração deste campo poderia trazer "
                                           "problemas ao estoque.\r\nAo fechar esta janela, pressione <ESC> para "
                                           "continuar");
    Preparar(true);
    struct Caso
    {
        const char* nome;
        // No value stands for nobody logged in, which has to be refused just like a user without
        // the permission.
        std::optional<int> usuario;
        const char* campo;
        const char* valor;
        QString erro; // empty: taken
    };
    // Two rows mark the limits of the guard: assigning ARROZ over ARROZ passes without permission
    // because nothing changes, and the price is not guarded at all.
    const std::vector<Caso> casos = {
        {"descricao sem permissao", kUsuarioSemNada, "adescricao", "FEIJAO", semIdentidade},
        {"unidade sem permissao", kUsuarioSemNada, "aunidade", "KG", semIdentidade},
        {"barras sem permissao", kUsuarioSemNada, "acodbarras", "789", semIdentidade},
        {"descricao fiscal sem permissao", kUsuarioSemNada, "adescricao_fiscal", "ARROZ T1", semIdentidade},
        {"descricao sem ninguem logado", std::nullopt, "adescricao", "FEIJAO", semIdentidade},
        {"descricao com permissao", kUsuarioComTudo, "adescricao", "FEIJAO", {}},
        {"descricao pelo administrador", 0, "adescricao", "FEIJAO", {}},
        {"mesma descricao", kUsuarioSemNada, "adescricao", "ARROZ", {}},
        {"tipo sem permissao", kUsuarioSemNada, "tipoproduto", "4", semTipo},
        {"tipo sem ninguem logado", std::nullopt, "tipoproduto", "4", semTipo},
        {"tipo com permissao", kUsuarioComTudo, "tipoproduto", "4", {}},
        {"tipo pelo administrador", 0, "tipoproduto", "4", {}},
        {"preco sem permissao", kUsuarioSemNada, "nprecovenda", "11", {}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The operator is changed before the module is created, and each case works on a new
        // module, so neither a login nor an edit carries over.
        Login(caso.usuario);
        TProdutos& p = Editando123();
        platform::TField& campo = p.FieldByName(QLatin1String(caso.campo));
        const QString antes = campo.AsString();
        // The refusal has to come from the assignment itself; no case in this loop reaches Save.
        const QString erro = MensagemDe([&] { campo.SetAsString(QLatin1String(caso.valor)); });
        if (caso.erro.isEmpty()) {
            EXPECT_EQ(S(erro), "<nada>");
            EXPECT_EQ(S(campo.AsString()), caso.valor);
        } else {
            EXPECT_EQ(S(erro), S(caso.erro));
            // A refused assignment must leave the field with the value it had before.
            EXPECT_EQ(S(campo.AsString()), S(antes));
        }
        // Drops the accepted values, so product 123 keeps its stored description and type for the
        // following cases.
        p.Cancel();
    }

    // While inserting anybody types them.
    Login(kUsuarioSemNada);
    TProdutos& p = Modulo();
    // Even user 6 can fill the guarded fields of a new product, so the guards have to look at the
    // dataset state and not only at the operator.
    p.Insert();
    p.SetCodProduto(QStringLiteral("124"));
    EXPECT_NO_THROW(p.SetDescricao(QStringLiteral("FEIJAO")));
    EXPECT_NO_THROW(p.SetUnidade(QStringLiteral("KG")));
    EXPECT_NO_THROW(p.SetTipoProduto(QStringLiteral("4")));
    p.Save();
    EXPECT_EQ(
        Linhas(QStringLiteral("select adescricao, aunidade, tipoproduto from produtos where acodproduto = '124'")),
        QStringList{"FEIJAO|KG|4"});
}

// ---- field checks ------------------------------------------------------------------------------------------------

TEST_P(ProdutosTest, FieldChecksHoldOnEveryOpen)
{
    Preparar(true);
    Login(kUsuarioComTudo);
    struct Caso
    {
        const char* campo;
        Variant valor;
        const char* erro; // null: taken
    };
    // The NCM cases turn on length: 4 and 9 digits are refused, while 2, 8 and 10 digits and null
    // are taken. The accepted codes are also among those Preparar registers.
    const std::vector<Caso> casos = {
        {"class_fiscal", Variant(QStringLiteral("1006")), "Código NCM inválido"},
        {"class_fiscal", Variant(QStringLiteral("100630211")), "Código NCM inválido"},
        {"class_fiscal", Variant(QStringLiteral("10063029")), nullptr},
        {"class_fiscal", Variant(QStringLiteral("10")), nullptr},
        {"class_fiscal", Variant(QStringLiteral("1006302100")), nullptr},
        {"class_fiscal", Variant::null(), nullptr},
        {"nicmsvenda", Variant(101.0),
         "Valor fora da faixa para o campo (NICMSVENDA). Faixa de valores válidos: 0..100"},
        {"nicmsvenda", Variant(18.0), nullptr},
        {"nprecovenda", Variant(-1.0), "Não são permitidos números negativos neste campo: (NPRECOVENDA)"},
        {"areferencia", Variant(QStringLiteral("r-1")),
         "Valor informado para a Referência é inválido. Só são "
         "permitidos números, letras maiúsculas, ponto, traço e barra."},
    };
    TProdutos& p = Modulo();
    // The second round locates the product again on the same module. Checks attached only at the
    // first opening would let the bad values through here.
    for (int abertura = 0; abertura < 2; ++abertura) {
        ASSERT_TRUE(p.LocalizarPorCodigo(QStringLiteral("123")));
        p.Edit();
        for (const Caso& caso : casos) {
            SCOPED_TRACE(caso.campo + (": " + caso.valor.toString().toStdString()));
            platform::TField& campo = p.FieldByName(QLatin1String(caso.campo));
            // Read again for each case because accepted values stay in the record: after 10063029
            // is taken, that is the value a later refusal on class_fiscal would have to keep.
            const Variant antes = campo.Value();
            const QString erro = MensagemDe([&] { campo.SetValue(caso.valor); });
            if (caso.erro) {
                EXPECT_EQ(S(erro), caso.erro);
                // Variants are compared rather than texts, so a field that was null has to remain
                // null.
                EXPECT_TRUE(campo.Value() == antes);
            } else {
                EXPECT_EQ(S(erro), "<nada>");
            }
        }
        p.Cancel();
    }
}

// ---- stock -------------------------------------------------------------------------------------------------------

TEST_P(ProdutosTest, GoodsInRMABlockTheStockInitialisation)
{
    Preparar(true);
    Login(kUsuarioComTudo);
    ExecCommitted(QStringLiteral("update produtos set nestoq_rma = 1 where id = 1"));
    // A service with 4 in nestoq_rma, so that the 0 expected from GetEstoqueRMA at the end comes
    // from the product type and not from an empty column.
    ExecCommitted(QStringLiteral("insert into produtos (id, acodproduto, acodempresa, adescricao, tipoproduto, "
                                 "nestoq_rma) values (gen_id(produtos_idgen, 1), 'S1', '01', 'SERVICO', '2', 4)"));
    TProdutos& p = Modulo();
    // With no product located the call has to raise an error; a 0 would read as "nothing in RMA".
    EXPECT_EQ(S(MensagemDe([&] { p.GetEstoqueRMA(); })), S(TBaseProdutos::kMsgProdutoNaoEncontrado));
    ASSERT_TRUE(p.LocalizarPorCodigo(QStringLiteral("123")));
    EXPECT_DOUBLE_EQ(p.GetEstoqueRMA(), 1.0);
    EXPECT_EQ(S(MensagemDe([&] { p.InicializarEstoque(5, core::DateTime::today()); })),
              "Não é possível inicializar o estoque de um produto que tenha produtos no RMA.\rReveja a situacao do "
              "RMA e tente novamente");
    // The refusal must come before anything is written: the 5 passed in does not reach the initial
    // stock.
    EXPECT_EQ(Linhas(QStringLiteral("select nestoqinicial from produtos where id = 1")), QStringList{"0"});
    ASSERT_TRUE(p.LocalizarPorCodigo(QStringLiteral("S1")));
    EXPECT_DOUBLE_EQ(p.GetEstoqueRMA(), 0.0); // a service has no stock
}

TEST_P(ProdutosTest, TheExPModuleMovesTheSectorAndLeavesTheProductTotals)
{
    Preparar(true);
    Login(kUsuarioComTudo);
    // The product total, the sector row and the initial movement all say 3, so any difference seen
    // later comes from the calls under test.
    ExecCommitted(QStringLiteral("update produtos set nestoqatual = 3, nestoqinicial = 3 where id = 1"));
    ExecCommitted(QStringLiteral("insert into produtos_estoque (acodproduto, acodempresa, setor_id, nestoqatual, "
                                 "nestoqinicial, dencerramento) values ('123', '01', 1, 3, 3, '2024-03-01')"));
    ExecCommitted(QStringLiteral("insert into movestoq (dimplantacao, acodempresa, acodproduto, nqtdemov, aobservacao, "
                                 "acodusuario, atipomov, setor_id) values ('2024-03-01', '01', '123', 3, "
                                 "'Estoque Inicial', 1, 'I', 1)"));
    // Gives one line, the sector's stock and then the product's total, which starts as 3|3.
    const QString estoque =
        QStringLiteral("select e.nestoqatual, p.nestoqatual from produtos_estoque e join produtos p "
                       "on p.acodproduto = e.acodproduto and p.acodempresa = e.acodempresa "
                       "where e.setor_id = 1");
    TProdutosExP& setores = Modulo<TProdutosExP>();
    ASSERT_TRUE(setores.LocalizarPorCodigo(QStringLiteral("123")));
    // A negative quantity takes stock out: the sector goes from 3 to 1 and the product total stays
    // at 3.
    setores.BaixaEstoque(-2);
    EXPECT_EQ(Linhas(estoque), QStringList{"1|3"});

    // The main module keeps the totals too.
    auto produtos = std::make_shared<TProdutos>();
    ASSERT_TRUE(produtos->LocalizarPorCodigo(QStringLiteral("123")));
    // Takes one more from the same sector, 1 to 0. For the total only the fact that it moved away
    // from 3 is checked, not the figure it reaches.
    produtos->BaixaEstoque(-1);
    const QStringList depois = Linhas(estoque);
    ASSERT_EQ(depois.size(), 1);
    EXPECT_EQ(S(depois[0].section(u'|', 0, 0)), "0");
    EXPECT_NE(S(depois[0].section(u'|', 1, 1)), "3");
}

// ---- the sale screen's interface ---------------------------------------------------------------------------------

TEST_P(ProdutosTest, TheSaleScreensInterfaceFindsWhatTheRegisterFinds)
{
    Preparar(true);
    ExecCommitted(QStringLiteral(
        "insert into produtos (id, acodproduto, acodempresa, adescricao, acodbarras, "
        "areferencia) values (gen_id(produtos_idgen, 1), '200', '01', 'FEIJAO', '7890000000002', 'R-2')"));
    // One object under two pointers: the searches go through IProdutos, and the concrete pointer
    // is kept to read GetCodigoDescricao at the end.
    auto hack = std::make_shared<TProdutosHack>();
    const std::shared_ptr<IProdutos> produtos = hack;
    auto base = std::make_shared<TBaseProdutos>();
    // Holds the same search twice, once for the interface and once for the register class, so a
    // new case must give both lambdas the same argument.
    struct Caso
    {
        const char* nome;
        std::function<bool(IProdutos&)> interface;
        std::function<bool(TBaseProdutos&)> registro;
    };
    const std::vector<Caso> casos = {
        {"barras", [](IProdutos& p) { return p.LocalizarPorCodBarras(QStringLiteral("7890000000002")); },
         [](TBaseProdutos& p) { return p.LocalizarPorCodBarras(QStringLiteral("7890000000002")); }},
        {"codigo", [](IProdutos& p) { return p.LocalizarPorCodigo(QStringLiteral(" 123 ")); },
         [](TBaseProdutos& p) { return p.LocalizarPorCodigo(QStringLiteral(" 123 ")); }},
        {"Localizar", [](IProdutos& p) { return p.Localizar(Variant(200)); },
         [](TBaseProdutos& p) { return p.Localizar(Variant(200)); }},
        {"referencia", [](IProdutos& p) { return p.LocalizarPorReferencia(QStringLiteral("R-1")); },
         [](TBaseProdutos& p) { return p.LocalizarPorReferencia(QStringLiteral("R-1")); }},
        {"referencia inexistente", [](IProdutos& p) { return p.LocalizarPorReferencia(QStringLiteral("R-9")); },
         [](TBaseProdutos& p) { return p.LocalizarPorReferencia(QStringLiteral("R-9")); }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const bool achou = caso.interface(*produtos);
        // Each search must have the same outcome on both sides. R-9 does not exist, and after such
        // a miss there is no current product to compare.
        ASSERT_EQ(achou, caso.registro(*base));
        if (!achou)
            continue;
        EXPECT_EQ(produtos->GetID(), base->GetID());
        EXPECT_EQ(S(produtos->GetCodProduto()), S(base->GetCodProduto()));
        EXPECT_EQ(S(produtos->GetDescricao()), S(base->GetDescricao()));
        EXPECT_EQ(S(produtos->GetCodBarras()), S(base->GetCodBarras()));
        EXPECT_EQ(produtos->GetPesavel(), base->GetPesavel());
        EXPECT_EQ(produtos->ControlaEstoque(), base->ControlaEstoque());
    }
    // The module behind the interface is the register, positioned by it.
    EXPECT_TRUE(produtos->LocalizarPorCodigo(QStringLiteral("200")));
    // The interface did the search and the concrete class gives the text, which shows that both
    // work on the same current record.
    EXPECT_EQ(hack->GetCodigoDescricao(), QStringLiteral("200-FEIJAO"));
}

TEST_P(ProdutosTest, BuscarDescricaoTakesOnlyPlainNames)
{
    Preparar(true);
    TProdutos& p = Modulo();
    EXPECT_EQ(S(p.BuscarDescricao("adescricao", "classes", "acodclasse", Variant(2))), "BEBIDAS");
    // The key is accepted as text as well as a number.
    EXPECT_EQ(S(p.BuscarDescricao("adescricao", "classes", "acodclasse", Variant(QStringLiteral("1")))), "CEREAIS");
    // A code that is not registered and a null key both give an empty description, with no
    // exception.
    EXPECT_EQ(S(p.BuscarDescricao("adescricao", "classes", "acodclasse", Variant(9))), "");
    EXPECT_EQ(S(p.BuscarDescricao("adescricao", "classes", "acodclasse", Variant::null())), "");
    // Each name has a case that holds more than a plain name: a comment after the column, a second
    // table, a condition before the key. An empty column is refused as well. A value is passed as
    // a parameter of its own and does not come under this rule.
    for (const auto& [coluna, tabela, chave] :
         std::vector<std::tuple<QString, QString, QString>>{{"adescricao from classes --", "classes", "acodclasse"},
                                                            {"adescricao", "classes c, usuarios", "acodclasse"},
                                                            {"adescricao", "classes", "1 = 1 or acodclasse"},
                                                            {"", "classes", "acodclasse"}})
        EXPECT_THROW(p.BuscarDescricao(coluna, tabela, chave, Variant(1)), core::EArgumentoInvalido)
            << S(coluna) << " " << S(tabela) << " " << S(chave);
}

TEST(ProdutosTextos, TypeDescriptionsAndLabels)
{
    // An unknown code gives "Não informado", and so do an empty one and "12", which shows that the
    // whole code is matched and not its first character.
    const std::vector<std::pair<QString, const char*>> tipos = {
        {"1", "1 - Mercadoria"},
        {"2", "2 - Serviço c/ incidência de ICMS"},
        {"3", "3 - Serviço s/ incidência de ICMS"},
        {"8", "8 - Mercadoria de Informática"},
        {"S", "Não informado"},
        {"", "Não informado"},
        {"12", "Não informado"}};
    for (const auto& [codigo, descricao] : tipos)
        EXPECT_EQ(S(TProdutos::DescricaoTipoProduto(codigo)), descricao) << S(codigo);
    // Labels are found whether the field name comes in lower or upper case. They are the texts
    // that open the event lines, such as "Preco Atacado alterado", so changing one changes the
    // log.
    EXPECT_EQ(S(TProdutos::RotuloCampo("nestoquemax")), "Estoque  Máximo");
    EXPECT_EQ(S(TProdutos::RotuloCampo("NPRECOATACADO")), "Preco Atacado");
    // A field without a label falls back to its own name in upper case.
    EXPECT_EQ(S(TProdutos::RotuloCampo("marca")), "MARCA");
}

} // namespace
