// The suppliers register on real databases: a new supplier with its contact, its supplied
// class, its money account (and ledger account) saved as one unit of work that a failure
// anywhere rolls back whole; the duplicate checks within the company on insertion and
// modification; the supplied-class checks; the copy of a changed identity to the
// customer; the list filters; the deletion with its details and its event.
#include <gtest/gtest.h>

#include "RecordsFixture.h"
#include "commerce/Fornecedores.h"
#include "core/Exceptions.h"
#include "data/Connection.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"
#include "records/Servicos.h"
#include "tests/MensagensOperadorTeste.h"

namespace {

using commerce::TFornecedores;
using core::Variant;

// Plain copies of the title, text and icon of one message shown, so a test compares them without
// knowing the double's own type.
struct Caixa
{
    QString titulo;
    QString texto;
    core::TTipoMensagem icone;
};

// Puts a message double in while it lives and gives back what each message showed.
class Caixas
{
public:
    // Builds a fresh list on each call, so a message shown later appears only in a later call. The
    // tests assert the size before they index the result, because an element of an empty list must
    // not be read.
    std::vector<Caixa> Lista() const
    {
        std::vector<Caixa> lista;
        for (const testutil::TMensagemOperador& m : m_mensagens->Mensagens())
            lista.push_back({m.titulo, m.texto, m.tipo});
        return lista;
    }

private:
    // It lives exactly as long as the Caixas that holds it, so a Caixas has to be declared before
    // the call whose messages it is to catch. The loops below declare one per case, which keeps
    // the messages of one case out of the count of the next.
    testutil::TMensagensTemporarias m_mensagens;
};

class FornecedoresTest : public RecordsFixture
{
protected:
    // The base goes first because the rows below need its database. The tests rely on the literal
    // codes, documents and phones written here, so changing one of them changes expected results
    // further down.
    void SetUp() override
    {
        RecordsFixture::SetUp();
        records::RegistrarServicos();
        ExecCommitted(QStringLiteral("insert into CLASSES (ACODCLASSE, ADESCRICAO) values (1, 'BEBIDAS')"));
        ExecCommitted(QStringLiteral("insert into CLASSES (ACODCLASSE, ADESCRICAO) values (2, 'LIMPEZA')"));
        ExecCommitted(QStringLiteral("insert into SUBCLASSES (ACODSUBCLASSE, ADESCRICAO) values (5, 'CERVEJAS')"));
        // A representative and a supplier that is also customer 7, of company "01"; a
        // supplier of company "02".
        ExecCommitted(QStringLiteral("insert into FORNECEDOR (ACODFORNECEDOR, ACODEMPRESA, ARAZAOSOCIAL, ATIPO, "
                                     "ATIPOCADASTRO, ACPF, COD_PAIS) values (1, '01', 'REPRESENTANTE', 'F', 'R', "
                                     "'52998224725', '1058')"));
        // CLIENTE_ID 7 ties this supplier to the customer inserted below. Both start with the same
        // name, trade name and phone, so a later difference in the customer can only come from the
        // copy.
        ExecCommitted(QStringLiteral("insert into FORNECEDOR (ACODFORNECEDOR, ACODEMPRESA, ARAZAOSOCIAL, AFANTASIA, "
                                     "ATIPO, ATIPOCADASTRO, ACGC, ACGF, COD_PAIS, CLIENTE_ID, AFONE) values (2, '01', "
                                     "'DISTRIBUIDORA', 'DIST', 'J', 'F', '11222333000181', '123', '1058', 7, "
                                     "'8532221100')"));
        // This row has a CPF, a CNPJ and an IE that no seeded row of company "01" has. A supplier
        // of company "01" that repeats them must still be accepted, which shows that the duplicate
        // checks stop at the company.
        ExecCommitted(QStringLiteral("insert into FORNECEDOR (ACODFORNECEDOR, ACODEMPRESA, ARAZAOSOCIAL, ATIPO, "
                                     "ATIPOCADASTRO, ACPF, ACGC, ACGF, COD_PAIS) values (3, '02', 'OUTRA', 'F', 'F', "
                                     "'11144477735', '11444777000161', '9', '1058')"));
        ExecCommitted(QStringLiteral("insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME, AAPELIDO, ATIPO, NNUMERO, "
                                     "NNUMERO2, AFONE) values (7, '01', 'DISTRIBUIDORA', 'DIST', 'J', 0, 0, "
                                     "'8532221100')"));
        // A customer that no supplier points to; it must keep its values when customer 7 is
        // updated.
        ExecCommitted(QStringLiteral("insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME, AAPELIDO, ATIPO, NNUMERO, "
                                     "NNUMERO2) values (8, '01', 'OUTRO', 'OUTRO', 'J', 0, 0)"));
        // The ids 900 to 902 are taken on purpose: a test below moves the contact generator to
        // 899, so that the next id drawn collides with them.
        for (int id : {900, 901, 902})
            ExecCommitted(QStringLiteral("insert into FORNECEDORES_CONTATOS (ID, FORNECEDOR_ID, NOME) values (%1, 2, "
                                         "'CONTATO %1')")
                              .arg(id));
        ExecCommitted(QStringLiteral("insert into FORNECEDORES_CLASSES (ID, FORNECEDOR_ID, CLASSE_ID) values (900, 2, 1)"));
        // The next supplier code is 42.
        ExecCommitted(QStringLiteral("alter sequence FORNECEDORES_IDGEN restart with 41"));
        // The first ids drawn after these restarts are 501 for contacts and 601 for classes, far
        // from the seeded 900s, so a test can tell a generated id from a seeded or a provisional
        // one.
        ExecCommitted(QStringLiteral("alter sequence GEN_FORNECEDORES_CONTATOS_ID restart with 500"));
        ExecCommitted(QStringLiteral("alter sequence GEN_FORNECEDORES_CLASSES_ID restart with 600"));
    }

    // Undoes SetUp in reverse order. The rollback comes first so that work a test left uncommitted
    // is gone before the services and the base fixture are taken down.
    void TearDown() override
    {
        Desfazer();
        records::RemoverServicos();
        RecordsFixture::TearDown();
    }

    // Save leaves its work in the default transaction, so a test calls this before it reads
    // committed data. The retaining form commits but keeps the transaction context, which lets the
    // same supplier object go on being edited afterwards.
    static void Confirmar() { data::Connection().GetDefaultTransaction()->CommitRetaining(); }
    static void Desfazer()
    {
        // Rolls back only an active transaction, because this also runs after tests and cases that
        // may have left none open.
        if (data::Connection().GetDefaultTransaction()->InTransaction())
            data::Connection().GetDefaultTransaction()->Rollback();
    }

    // A count in the module's own (uncommitted) unit of work.
    static int NaTransacao(const QString& select)
    {
        // Reading through the default transaction shows rows that are written but not committed,
        // which CommittedCount does not see. A failed Save may have ended the transaction, hence
        // the start on demand. Only the first column of the current row is returned, so the select
        // must yield one row, as a count does.
        platform::TIBTransaction* tr = data::Connection().GetDefaultTransaction();
        if (!tr->InTransaction())
            tr->StartTransaction();
        platform::TIBSQL sql(data::Connection().GetDatabase(), tr);
        sql.SetSQL(select);
        sql.ExecQuery();
        return sql.Field(0).toInt();
    }

    // A new supplier with one contact and one supplied class, not yet saved.
    static void NovoComDetalhes(TFornecedores& f, const QString& nome)
    {
        // The supplier goes into insert state before its details are appended. Both details are
        // posted, but the supplier is not: the caller can still set fields such as the CPF and
        // then calls Save, which writes the three together.
        f.Insert();
        f.SetNome(nome);
        platform::TDataSet& contatos = f.GetContatos();
        contatos.Append();
        contatos.FieldByName(QStringLiteral("nome")).SetValue(Variant(QStringLiteral("ANA")));
        contatos.Post();
        platform::TDataSet& classes = f.GetFornecimentos();
        classes.Append();
        classes.FieldByName(QStringLiteral("classe_id")).SetValue(Variant(1));
        classes.Post();
    }
};

PDV_DB_BACKENDS(FornecedoresTest);

// These functions are static and only build text, so this is a plain TEST that needs neither the
// fixture nor a database.
TEST(FornecedoresTextos, FiltrosCopiaEExclusao)
{
    // The filter is a set of bits: 1 is "F", 2 is "R", 4 is "B" and 8 is "T". So 6 = 2 + 4 gives B
    // and R, and 11 = 1 + 2 + 8 gives F, R and T. With the four bits set (15), or with -1, there
    // is nothing to restrict and the condition is empty.
    const std::vector<std::pair<int, const char*>> tipos = {
        {15, ""}, {-1, ""}, {1, "f.atipocadastro in ('F')"}, {6, "f.atipocadastro in ('B','R')"},
        {11, "f.atipocadastro in ('F','R','T')"}};
    for (const auto& [filtro, texto] : tipos)
        EXPECT_EQ(TFornecedores::CondicaoFiltroTipos(filtro), QString::fromUtf8(texto)) << filtro;

    // These flags are numbered differently from the filter above. Bits 1 and 2 choose atipo "F"
    // and "J"; 4, 8, 16 and 32 choose atipocadastro, with 32 for "F". Thus 33 = 32 + 1 restricts
    // both columns, 28 = 4 + 8 + 16 only atipocadastro. A group with no bit set adds no condition,
    // so 0 means no restriction rather than no rows.
    const std::vector<std::pair<int, const char*>> todos = {
        {63, ""},
        {-1, ""},
        {33, "f.atipocadastro in ('F') and f.atipo in ('F')"},
        {28, "f.atipocadastro in ('R','B','T')"},
        {2, "f.atipo in ('J')"},
        {0, ""}};
    for (const auto& [flags, texto] : todos)
        EXPECT_EQ(TFornecedores::CondicaoAbrirTodos(flags), QString::fromUtf8(texto)) << flags;

    // The customer's columns have other names for some fields: afantasia is written to aapelido
    // and arazaosocial to anome.
    EXPECT_EQ(TFornecedores::LinhasCopiaCliente({QStringLiteral("AFANTASIA")}),
              (QStringList{"update cliente set ", "aapelido = :aapelido", "where acodcliente = :acodcliente"}));
    // The lines do not follow the order of the argument: ind_ie is passed first and comes out
    // last. The first assignment has no comma and the following ones begin with it, so the
    // statement is valid for any number of columns from one up.
    EXPECT_EQ(TFornecedores::LinhasCopiaCliente({QStringLiteral("ind_ie"), QStringLiteral("arazaosocial"),
                                                 QStringLiteral("afone")}),
              (QStringList{"update cliente set ", "anome = :anome", "  ,afone = :afone", "  ,ind_ie = :ind_ie",
                           "where acodcliente = :acodcliente"}));
    // Neither column is copied to the customer. The result is then no statement at all, since an
    // update with an empty set list would not be valid SQL.
    EXPECT_TRUE(TFornecedores::LinhasCopiaCliente({QStringLiteral("asite"), QStringLiteral("senha_cotacao")}).isEmpty());

    // The fifth letter-argument pair to print depends on the kind: "J" prints the CNPJ and IE, "F"
    // the CPF and RG, and the other pair is ignored even when filled, as "X" and "Y" show. The
    // code is padded to five digits (42 becomes 00042), and the separators between phones stay
    // when the phones are empty.
    EXPECT_EQ(TFornecedores::TextoExclusao(42, "DIST", "J", "", "", "11222333000181", "123", "1", "2", "3"),
              QStringLiteral("Fornecedor Excluído: 00042-DIST CNPJ: 11222333000181 IE: 123 Fone: 1 / 2 / 3"));
    EXPECT_EQ(TFornecedores::TextoExclusao(7, "JOSE", "F", "52998224725", "RG1", "X", "Y", "", "", ""),
              QStringLiteral("Fornecedor Excluído: 00007-JOSE CPF: 52998224725 RG: RG1 Fone:  /  / "));
}

TEST_P(FornecedoresTest, NovoFornecedorGanhaCodigoContaEDetalhes)
{
    // The parameter is changed directly in the table, so the configuration is reloaded before the
    // supplier is created.
    ExecCommitted(QStringLiteral("update TABPARAM set COD_CLIENTE = 4 where ACODEMPRESA = '01'"));
    data::Config().Recarregar();
    ExecCommitted(QStringLiteral("insert into CONTAS_CONTABEIS (CODIGO, NOME, DT_ABERTURA, TIPO, CLASSIFICACAO, "
                                 "CODIGO_CICC) values ('2.1.01', 'FORNECEDORES', '2025-01-02', 'C', 'S', '2.1.01')"));
    TFornecedores f;
    f.Insert();
    const std::vector<std::pair<const char*, const char*>> padroes = {
        {"atipo", "J"},   {"atipocadastro", "F"}, {"cod_pais", "1058"},    {"ind_ie", "9"},
        {"prz_entrg", "1"}, {"acodempresa", "01"}, {"nnumero", "0"}, {"nao_destac_ref_prod_nfe", "T"}};
    for (const auto& [campo, valor] : padroes)
        EXPECT_EQ(f.FieldByName(QLatin1String(campo)).AsString(), QLatin1String(valor)) << campo;
    EXPECT_EQ(f.FieldByName(QStringLiteral("dcadastro")).AsDateTime().date(), core::DateTime::today().date());
    // Insert draws no code from the sequence: after this cancelled record, the supplier saved
    // below still gets 42, the first value.
    f.Cancel();

    NovoComDetalhes(f, QStringLiteral("NOVO FORNECEDOR"));
    // Setting classe_id has already filled in the description, before anything is saved.
    EXPECT_EQ(f.GetFornecimentos().FieldByName(QStringLiteral("desc_classe")).AsString(), QStringLiteral("BEBIDAS"));
    EXPECT_EQ(f.GetContatos().FieldByName(QStringLiteral("id")).AsInteger(), 1); // provisional
    f.Save();
    // The code is assigned by Save and is shown in both the code and fornecedor_id, so the caller
    // needs no second Localizar.
    EXPECT_EQ(f.GetCodigo().toInt(), 42);
    EXPECT_EQ(f.FieldByName(QStringLiteral("fornecedor_id")).AsInteger(), 42);
    EXPECT_FALSE(f.GetContaId().isNull());
    // The details shown are those written, with the generators' ids.
    EXPECT_EQ(f.GetContatos().FieldByName(QStringLiteral("id")).AsInteger(), 501);
    EXPECT_EQ(f.GetFornecimentos().FieldByName(QStringLiteral("id")).AsInteger(), 601);
    // Save wrote the row but did not commit it: another transaction sees nothing until Confirmar.
    EXPECT_EQ(CommittedCount(QStringLiteral("FORNECEDOR where ACODFORNECEDOR = 42")), 0);
    Confirmar();
    // The account's name is "F/" plus the code padded to four digits, while NUMERO keeps the bare
    // code.
    EXPECT_EQ(ValorGravado(QStringLiteral("select NOME || '|' || NUMERO || '|' || TIPO || '|' || ACODEMPRESA from "
                                          "CONTAS where FORNECEDOR_ID = 42")),
              QStringLiteral("F/0042|42|C|01"));
    EXPECT_EQ(ValorGravado(QStringLiteral("select NOME from FORNECEDORES_CONTATOS where FORNECEDOR_ID = 42")),
              QStringLiteral("ANA"));
    EXPECT_EQ(ValorGravado(QStringLiteral("select CLASSE_ID from FORNECEDORES_CLASSES where FORNECEDOR_ID = 42")),
              QStringLiteral("1"));
    // The ledger account uses another pattern than the money account: "F-" and seven digits,
    // against "F/" and four.
    EXPECT_EQ(CommittedCount(QStringLiteral("CONTAS_CONTABEIS where NOME = 'F-0000042'")), 1);
}

TEST_P(FornecedoresTest, FalhaEmQualquerParteNaoGravaNada)
{
    // The contact's id is taken: the supplier row is written before the contact fails.
    ExecCommitted(QStringLiteral("alter sequence GEN_FORNECEDORES_CONTATOS_ID restart with 899"));
    struct Caso
    {
        const char* nome;
        const char* cpf;
        const char* mensagem; // empty: any database error
    };
    // The two cases fail at different depths. The first repeats the CPF of supplier 1 and is
    // stopped by the duplicate check; the second passes the checks and fails in the database, when
    // the contact draws an id that is taken. Since 900, 901 and 902 all exist, a draw spent by the
    // first case would not spare the second.
    const std::vector<Caso> casos = {
        {"CPF REPETIDO", "52998224725", "Já existe um registro cadastrado com o mesmo CPF"},
        {"CONTATO FALHA", "", ""},
    };
    for (const Caso& caso : casos) {
        TFornecedores f;
        NovoComDetalhes(f, QString::fromUtf8(caso.nome));
        if (*caso.cpf)
            f.FieldByName(QStringLiteral("acpf")).SetValue(Variant(QString::fromUtf8(caso.cpf)));
        Caixas caixas;
        // The operator has been told by the message, so the exception that reaches the caller is
        // an EAbort, which only stops the operation and carries no further text to show.
        EXPECT_THROW(f.Save(), platform::EAbort) << caso.nome;
        ASSERT_EQ(caixas.Lista().size(), 1u) << caso.nome;
        EXPECT_EQ(caixas.Lista()[0].titulo, QStringLiteral("Erro aplicando alterações"));
        EXPECT_EQ(caixas.Lista()[0].icone, core::TTipoMensagem::Erro);
        if (*caso.mensagem) {
            EXPECT_EQ(caixas.Lista()[0].texto, QString::fromUtf8(caso.mensagem));
        }
        // Nothing of it in the unit of work, and the edit still there to be corrected.
        EXPECT_EQ(NaTransacao(QStringLiteral("select count(*) from FORNECEDOR where ARAZAOSOCIAL = '%1'")
                                  .arg(QString::fromUtf8(caso.nome))),
                  0);
        // The seeded contacts are named "CONTATO" and a number, so "ANA" can only come from the
        // failed save. In the same way, the seeded class row belongs to supplier 2, which the next
        // count leaves out.
        EXPECT_EQ(NaTransacao(QStringLiteral("select count(*) from FORNECEDORES_CONTATOS where NOME = 'ANA'")), 0);
        EXPECT_EQ(NaTransacao(QStringLiteral("select count(*) from FORNECEDORES_CLASSES where FORNECEDOR_ID <> 2")), 0);
        EXPECT_EQ(NaTransacao(QStringLiteral("select count(*) from CONTAS where NOME starting with 'F/'")), 0);
        // The rollback touches the database and not the edit in memory: the record is still an
        // insert and its contact is still listed, so the operator does not have to type them
        // again.
        EXPECT_EQ(f.GetDataSet().State(), core::DataSetState::Insert);
        EXPECT_EQ(f.GetContatos().RecordCount(), 1);
    }

    // Corrected, the same edit saves whole (the code drawn by the failed try is not reused).
    ExecCommitted(QStringLiteral("alter sequence GEN_FORNECEDORES_CONTATOS_ID restart with 950"));
    TFornecedores f;
    NovoComDetalhes(f, QStringLiteral("CORRIGIDO"));
    f.Save();
    Confirmar();
    const int codigo = f.GetCodigo().toInt();
    // Sequences are not undone by a rollback, so the code is compared with "greater than" and the
    // names below are built from the code actually drawn.
    EXPECT_GT(codigo, 42);
    // The expected name is padded like the module's: a code of 43 would give "F/0043".
    EXPECT_EQ(ValorGravado(QStringLiteral("select NOME from CONTAS where FORNECEDOR_ID = %1").arg(codigo)),
              QStringLiteral("F/%1").arg(codigo, 4, 10, QLatin1Char('0')));
    EXPECT_EQ(CommittedCount(QStringLiteral("FORNECEDORES_CONTATOS where FORNECEDOR_ID = %1").arg(codigo)), 1);
}

TEST_P(FornecedoresTest, DuplicadosNaInclusaoSoNaEmpresa)
{
    struct Caso
    {
        const char* cpf;
        const char* cnpj;
        const char* ie;
        const char* tipo;
        bool aceito;
    };
    // A CPF alone is enough to refuse an insertion. A CNPJ is refused only together with the same
    // IE and the same kind, so changing either of these, as in the fourth and fifth cases, lets
    // the supplier through.
    const std::vector<Caso> casos = {
        {"52998224725", "", "", "F", false},                // CPF of the representative
        {"11144477735", "", "", "F", true},                 // CPF of company "02"'s supplier only
        {"", "11222333000181", "123", "F", false},           // CNPJ, IE and kind of supplier 2
        {"", "11222333000181", "456", "F", true},            // another IE
        {"", "11222333000181", "123", "T", true},            // another kind
        {"", "11444777000161", "9", "F", true},              // company "02"'s only
    };
    for (const Caso& caso : casos) {
        TFornecedores f;
        f.Insert();
        f.SetNome(QStringLiteral("DUPLICADO"));
        f.SetTipoCadastro(QString::fromUtf8(caso.tipo));
        // An empty value is skipped, so the field stays as Insert left it and is not set to an
        // empty text.
        for (const auto& [campo, valor] : {std::pair{"acpf", caso.cpf}, {"acgc", caso.cnpj}, {"acgf", caso.ie}})
            if (*valor)
                f.FieldByName(QLatin1String(campo)).SetValue(Variant(QString::fromUtf8(valor)));
        Caixas caixas;
        if (caso.aceito) {
            EXPECT_NO_THROW(f.Save()) << caso.cpf << caso.cnpj << caso.ie << caso.tipo;
            EXPECT_TRUE(caixas.Lista().empty());
        } else {
            EXPECT_THROW(f.Save(), platform::EAbort) << caso.cpf << caso.cnpj;
            ASSERT_EQ(caixas.Lista().size(), 1u);
            // No case sets both a CPF and a CNPJ, so the field that is filled tells which check
            // must have answered.
            EXPECT_EQ(caixas.Lista()[0].texto, *caso.cpf ? TFornecedores::kMsgCPFDuplicado
                                                        : TFornecedores::kMsgCNPJDuplicado);
        }
        // After a refusal the insert is still open, so it is cancelled first. The rollback then
        // removes what an accepted case wrote, and the next case is compared with the seeded rows
        // alone.
        f.Cancel();
        Desfazer();
    }
}

TEST_P(FornecedoresTest, DuplicadosNaAlteracao)
{
    // It has the CNPJ of company "02"'s supplier but belongs to company "01", and it has another
    // IE and another kind than supplier 2. Suppliers 2 and 4 can therefore be edited into each
    // other's identity.
    ExecCommitted(QStringLiteral("insert into FORNECEDOR (ACODFORNECEDOR, ACODEMPRESA, ARAZAOSOCIAL, ATIPO, "
                                 "ATIPOCADASTRO, ACGC, ACGF, COD_PAIS) values (4, '01', 'QUATRO', 'J', 'B', "
                                 "'11444777000161', '456', '1058')"));
    struct Caso
    {
        int codigo;
        std::vector<std::pair<const char*, const char*>> valores;
        QString mensagem; // empty: saved
    };
    const std::vector<Caso> casos = {
        // The CPF check runs for every kind and leaves the row itself out.
        {2, {{"acpf", "52998224725"}}, TFornecedores::kMsgCPFDuplicado},
        {1, {{"arazaosocial", "REPRESENTANTE NOVO"}}, QString()},
        {4, {{"acpf", "52998224725"}}, TFornecedores::kMsgCPFDuplicado},
        {2, {{"acpf", "11144477735"}}, QString()}, // company "02"'s supplier only
        // CNPJ, IE or kind changed into another row's: refused for any kind.
        {2, {{"acgc", "11444777000161"}, {"acgf", "456"}, {"atipocadastro", "B"}}, TFornecedores::kMsgCNPJDuplicado},
        {4, {{"acgc", "11222333000181"}, {"acgf", "123"}, {"atipocadastro", "F"}}, TFornecedores::kMsgCNPJDuplicado},
        {4, {{"acgc", "11222333000181"}, {"acgf", "123"}}, QString()}, // kind "B" differs
        {2, {{"acgf", "789"}}, QString()},
    };
    for (const Caso& caso : casos) {
        TFornecedores f;
        // Localizar honours the kind filter, and the cases open suppliers of kinds F, R and B, so
        // the filter is lifted.
        f.SetFiltroTipos(-1);
        ASSERT_TRUE(f.Localizar(Variant(caso.codigo)));
        f.Edit();
        for (const auto& [campo, valor] : caso.valores)
            f.FieldByName(QLatin1String(campo)).SetValue(Variant(QString::fromUtf8(valor)));
        Caixas caixas;
        if (caso.mensagem.isEmpty()) {
            EXPECT_NO_THROW(f.Save()) << caso.codigo;
        } else {
            EXPECT_THROW(f.Save(), platform::EAbort) << caso.codigo;
            ASSERT_EQ(caixas.Lista().size(), 1u);
            EXPECT_EQ(caixas.Lista()[0].texto, caso.mensagem) << caso.codigo;
        }
        f.Cancel();
        Desfazer();
    }
}

// The customer is linked by supplier 2's CLIENTE_ID. Of the two fields changed in the first edit,
// afantasia has a counterpart in the customer and asite has none, so the save must touch AAPELIDO
// alone and leave the name and phone.
TEST_P(FornecedoresTest, AlteracaoCopiaSoOAlteradoParaOCliente)
{
    TFornecedores f;
    ASSERT_TRUE(f.Localizar(Variant(2)));
    f.Edit();
    f.FieldByName(QStringLiteral("afantasia")).SetValue(Variant(QStringLiteral("NOVA FANTASIA")));
    f.FieldByName(QStringLiteral("asite")).SetValue(Variant(QStringLiteral("www.dist.com.br")));
    f.Save();
    Confirmar();
    EXPECT_EQ(ValorGravado(QStringLiteral("select ANOME || '|' || AAPELIDO || '|' || AFONE from CLIENTE where "
                                          "ACODCLIENTE = 7")),
              QStringLiteral("DISTRIBUIDORA|NOVA FANTASIA|8532221100"));
    EXPECT_EQ(ValorGravado(QStringLiteral("select AAPELIDO from CLIENTE where ACODCLIENTE = 8")), QStringLiteral("OUTRO"));

    // A second edit of the same object after the commit. It copies the name and phone changed now,
    // and the trade name from the first edit must survive.
    f.Edit();
    f.SetNome(QStringLiteral("DISTRIBUIDORA SA"));
    f.FieldByName(QStringLiteral("afone")).SetValue(Variant(QStringLiteral("8533334444")));
    f.Save();
    Confirmar();
    EXPECT_EQ(ValorGravado(QStringLiteral("select ANOME || '|' || AAPELIDO || '|' || AFONE from CLIENTE where "
                                          "ACODCLIENTE = 7")),
              QStringLiteral("DISTRIBUIDORA SA|NOVA FANTASIA|8533334444"));
    // A supplier with no customer row updates none.
    ASSERT_TRUE(f.Localizar(Variant(1)));
    f.Edit();
    f.SetNome(QStringLiteral("REPRESENTANTE NOVO"));
    f.Save();
    Confirmar();
    EXPECT_EQ(CommittedCount(QStringLiteral("CLIENTE where ANOME = 'REPRESENTANTE NOVO'")), 0);
}

TEST_P(FornecedoresTest, ClassesFornecidas)
{
    TFornecedores f;
    ASSERT_TRUE(f.Localizar(Variant(2)));
    platform::TDataSet& classes = f.GetFornecimentos();
    ASSERT_EQ(classes.RecordCount(), 1);
    EXPECT_EQ(classes.FieldByName(QStringLiteral("desc_classe")).AsString(), QStringLiteral("BEBIDAS"));
    // The order of the fields is checked as well as their presence; the names are lowered because
    // only the sequence matters here, not the case.
    QStringList ordem;
    for (const platform::TField* campo : classes.Fields())
        ordem << campo->FieldName().toLower();
    EXPECT_EQ(ordem, (QStringList{"id", "fornecedor_id", "classe_id", "desc_classe", "subclasse_id", "desc_subclasse"}));
    EXPECT_EQ(f.FieldDisplay(classes, QStringLiteral("classe_id")).displayLabel, QStringLiteral("Cod. Classe"));
    EXPECT_FALSE(f.FieldDisplay(classes, QStringLiteral("id")).visible);

    classes.Append();
    // The same class again: refused and cleared.
    EXPECT_EQ(MensagemDe<core::Exception>(
                  [&] { classes.FieldByName(QStringLiteral("classe_id")).SetValue(Variant(1)); }),
              QStringLiteral("Classe já cadastrada!"));
    EXPECT_TRUE(classes.FieldByName(QStringLiteral("classe_id")).IsNull());
    EXPECT_TRUE(classes.FieldByName(QStringLiteral("desc_classe")).IsNull());
    // An unknown class: a warning, the fields cleared, nothing raised.
    {
        // The inner scope takes the double away before the valid class is set.
        Caixas caixas;
        classes.FieldByName(QStringLiteral("classe_id")).SetValue(Variant(99));
        ASSERT_EQ(caixas.Lista().size(), 1u);
        EXPECT_EQ(caixas.Lista()[0].texto, QStringLiteral("Classe não cadastrada!"));
        EXPECT_EQ(caixas.Lista()[0].titulo, QStringLiteral("Aviso"));
        EXPECT_TRUE(classes.FieldByName(QStringLiteral("classe_id")).IsNull());
    }
    classes.FieldByName(QStringLiteral("classe_id")).SetValue(Variant(2));
    classes.FieldByName(QStringLiteral("subclasse_id")).SetValue(Variant(5));
    EXPECT_EQ(classes.FieldByName(QStringLiteral("desc_classe")).AsString(), QStringLiteral("LIMPEZA"));
    EXPECT_EQ(classes.FieldByName(QStringLiteral("desc_subclasse")).AsString(), QStringLiteral("CERVEJAS"));
    classes.Post();
    // The supplier counts as changed.
    EXPECT_EQ(f.GetDataSet().State(), core::DataSetState::Edit);
    classes.Append();
    // Provisional ids go on from the highest one in the list: 900 was loaded, 901 went to the row
    // just posted, and this one gets 902. They are replaced on saving, which is why the posted row
    // is looked for as 601 below.
    EXPECT_EQ(classes.FieldByName(QStringLiteral("id")).AsInteger(), 902);
    EXPECT_EQ(MensagemDe<core::Exception>(
                  [&] { classes.FieldByName(QStringLiteral("subclasse_id")).SetValue(Variant(5)); }),
              QStringLiteral("Sub Classe já cadastrada!"));
    // Drops the third row, so two classes are saved and not three.
    classes.Cancel();
    f.Save();
    Confirmar();
    EXPECT_EQ(CommittedCount(QStringLiteral("FORNECEDORES_CLASSES where FORNECEDOR_ID = 2")), 2);
    EXPECT_EQ(CommittedCount(QStringLiteral("FORNECEDORES_CLASSES where FORNECEDOR_ID = 2 and CLASSE_ID = 2 and "
                                            "SUBCLASSE_ID = 5 and ID = 601")),
              1);
}

TEST_P(FornecedoresTest, LocalizarAbrirTodosEExiste)
{
    ExecCommitted(QStringLiteral("insert into FORNECEDOR (ACODFORNECEDOR, ACODEMPRESA, ARAZAOSOCIAL, ATIPO, "
                                 "ATIPOCADASTRO) values (5, '01', 'PESSOA', 'F', 'F')"));
    TFornecedores f;
    // Company "01" now has suppliers 1 (atipo F, kind R), 2 (J, F) and 5 (F, F). So 33 finds only
    // 5, flag 4 only the representative, flag 2 only supplier 2, and 3 = 1 + 2 accepts both values
    // of atipo and finds the three.
    const std::vector<std::pair<int, int>> casos = {{63, 3}, {-1, 3}, {33, 1}, {4, 1}, {2, 1}, {3, 3}};
    for (const auto& [flags, esperado] : casos) {
        f.AbrirTodos(QStringLiteral("f.arazaosocial"), flags);
        EXPECT_EQ(f.RecordCount(), esperado) << flags;
    }
    f.AbrirTodos(QStringLiteral("f.acodfornecedor"), 33);
    EXPECT_EQ(f.GetCodigo().toInt(), 5);
    // The first argument must name a column to sort by; a text with a second statement in it
    // raises the exception instead of being run.
    EXPECT_THROW(f.AbrirTodos(QStringLiteral("1; drop table fornecedor"), -1), core::EArgumentoInvalido);

    EXPECT_TRUE(f.Localizar(Variant(2)));
    EXPECT_EQ(f.GetContatos().RecordCount(), 3);
    EXPECT_FALSE(f.Localizar(Variant(3))); // company "02"
    // A text that is not a code, or a null, counts as not found: the caller gets false and no
    // exception.
    EXPECT_FALSE(f.Localizar(Variant(QStringLiteral("2 or 1=1"))));
    EXPECT_FALSE(f.Localizar(Variant::null()));
    // This takes the bits of the kind filter, where 2 is "R". In AbrirTodos the same number
    // selects atipo "J".
    f.SetFiltroTipos(2); // representatives
    EXPECT_FALSE(f.Localizar(Variant(2)));
    EXPECT_TRUE(f.Localizar(Variant(1)));
    EXPECT_EQ(f.GetNome(), QStringLiteral("REPRESENTANTE"));

    // The filter for representatives is still set, and supplier 2 is of kind F: Existe does not
    // apply the filter that made Localizar fail just above. It takes the code as a number or as
    // text.
    EXPECT_TRUE(f.Existe(Variant(2)));
    EXPECT_TRUE(f.Existe(Variant(QStringLiteral("2"))));
    EXPECT_FALSE(f.Existe(Variant(77)));
    EXPECT_FALSE(f.Existe(Variant(QStringLiteral("2' or '1'='1"))));
}

TEST_P(FornecedoresTest, ChecagensDoRegistro)
{
    TFornecedores f;
    ASSERT_TRUE(f.Localizar(Variant(2)));
    f.Edit();
    // Supplier 2 is the record being edited, and its kind is not "R". The setter refuses at once,
    // without waiting for Save, and the field stays null.
    EXPECT_EQ(MensagemDe<core::EValidationError>([&] { f.SetRepresentanteId(Variant(2)); }),
              TFornecedores::kMsgRepresentante);
    EXPECT_TRUE(f.GetRepresentanteId().isNull());
    f.SetRepresentanteId(Variant(1));
    f.FieldByName(QStringLiteral("cod_pais")).SetValue(Variant(QString()));
    // A missing country reaches the caller as a validation error with its own text, unlike the
    // duplicates, which show a message and raise EAbort. The record stays in edit, so it can be
    // corrected and saved below.
    EXPECT_EQ(MensagemDe<core::EValidationError>([&] { f.Save(); }), TFornecedores::kMsgCodPais);
    f.FieldByName(QStringLiteral("cod_pais")).SetValue(Variant(QStringLiteral("1058")));
    // An emptied text is stored as null, not as an empty string.
    f.FieldByName(QStringLiteral("acgf")).SetValue(Variant(QString()));
    f.Save();
    Confirmar();
    EXPECT_EQ(ValorGravado(QStringLiteral("select REPRESENTANTE_ID from FORNECEDOR where ACODFORNECEDOR = 2")),
              QStringLiteral("1"));
    EXPECT_EQ(ValorGravado(QStringLiteral("select ACGF from FORNECEDOR where ACODFORNECEDOR = 2")),
              QStringLiteral("<null>"));
    // The record is located again so that the representative's name is read from the saved link.
    ASSERT_TRUE(f.Localizar(Variant(2)));
    EXPECT_EQ(f.FieldByName(QStringLiteral("nome_representante")).AsString(), QStringLiteral("REPRESENTANTE"));
}

TEST_P(FornecedoresTest, ContatosAlteradosSaoGravadosComOFornecedorOuDescartados)
{
    TFornecedores f;
    ASSERT_TRUE(f.Localizar(Variant(2)));
    platform::TDataSet& contatos = f.GetContatos();
    // Dropped by Cancel: nothing written.
    contatos.First();
    // Deleting a contact also puts the supplier into edit, and so its Cancel brings the contact
    // back.
    contatos.Delete();
    EXPECT_EQ(f.GetDataSet().State(), core::DataSetState::Edit);
    f.Cancel();
    EXPECT_EQ(contatos.RecordCount(), 3);

    contatos.First();
    contatos.Delete(); // 900
    // After the deletion the cursor stands on the next contact, so no move is needed to reach 901.
    contatos.Edit();   // 901
    contatos.FieldByName(QStringLiteral("cargo")).SetValue(Variant(QStringLiteral("GERENTE")));
    contatos.Post();
    // The deletion and the change are held in memory: even the module's own transaction still has
    // three contacts until Save writes them.
    EXPECT_EQ(NaTransacao(QStringLiteral("select count(*) from FORNECEDORES_CONTATOS where FORNECEDOR_ID = 2")), 3);
    f.Save();
    Confirmar();
    EXPECT_EQ(CommittedCount(QStringLiteral("FORNECEDORES_CONTATOS where ID = 900")), 0);
    EXPECT_EQ(ValorGravado(QStringLiteral("select CARGO from FORNECEDORES_CONTATOS where ID = 901")),
              QStringLiteral("GERENTE"));
    EXPECT_EQ(CommittedCount(QStringLiteral("FORNECEDORES_CONTATOS where FORNECEDOR_ID = 2")), 2);
    EXPECT_EQ(contatos.RecordCount(), 2);
}

TEST_P(FornecedoresTest, ExclusaoLevaDetalhesEDeixaEvento)
{
    TFornecedores f;
    ASSERT_TRUE(f.Localizar(Variant(2)));
    ASSERT_EQ(f.GetContatos().RecordCount(), 3);
    // The deletion is carried out by this call, with no Save after it, and waits only for the
    // commit.
    f.Delete();
    EXPECT_EQ(f.GetContatos().RecordCount(), 0);
    Confirmar();
    EXPECT_EQ(CommittedCount(QStringLiteral("FORNECEDOR where ACODFORNECEDOR = 2")), 0);
    EXPECT_EQ(CommittedCount(QStringLiteral("FORNECEDORES_CONTATOS where FORNECEDOR_ID = 2")), 0);
    EXPECT_EQ(CommittedCount(QStringLiteral("FORNECEDORES_CLASSES where FORNECEDOR_ID = 2")), 0);
    // The event uses the supplier's name and not its trade name "DIST". The select has no
    // condition, so it also relies on this deletion being what the log holds.
    EXPECT_EQ(ValorGravado(QStringLiteral("select TIPO || '|' || OBSERVACOES from LOG_SYS")),
              QStringLiteral("03|Fornecedor Excluído: 00002-DISTRIBUIDORA CNPJ: 11222333000181 IE: 123 Fone: "
                             "8532221100 /  / "));
}

} // namespace
