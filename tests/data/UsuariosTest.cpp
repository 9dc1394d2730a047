// The users module on a real database: access codes at the till, permissions from the
// user's and the groups' TABPERM rows, password changes (stored form and event log),
// writing rows, the lists and look-ups, and the text log kept free of passwords.
#include <QFile>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

#include "DataLayerFixture.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "core/Permissoes.h"
#include "core/VarConst.h"
#include "data/Empresas.h"
#include "data/SysEventLog.h"
#include "data/Usuarios.h"
#include "platform/IBQuery.h"

namespace {

using core::Variant;
using TParams = std::vector<std::pair<QString, Variant>>;

// Seeds users, groups and rights as committed rows, then drives TUsuarios and AutorizarUsuario on
// the global connection and checks what they return, store and log. Seeding goes through ExecBound
// on a separate connection, while Eventos and SenhaArmazenadaBytes read through the default
// transaction and so see work not yet committed. CommittedCount gives the other view, and
// comparing the two shows what belongs to the caller's unit of work. Tests that need an operator
// call Login before the change they examine; the others run with no global users module.
class UsuariosTest : public DataLayerFixture
{
protected:
    // The station setting comes before StartGlobal, and the company rows before CreateEmpresas,
    // which needs them to pick a current company. ID=7 is the station that later appears in the
    // event rows, as in 04|3|7|. The last assertion fixes company 01 as current, which the company
    // limits in the tests rest on.
    void SetUp() override
    {
        DataLayerFixture::SetUp();
        core::InitVarConst();
        AddSettings("[Estacao]\r\nID=7\r\n");
        StartGlobal();
        ExecCommitted("insert into cademp (acodemp, arazaosocial) values ('01', 'LOJA UM')");
        ExecCommitted("insert into cademp (acodemp, arazaosocial) values ('02', 'LOJA DOIS')");
        data::CreateEmpresas();
        ASSERT_EQ(data::EmpresaAtual(), "01");
    }

    // Releases the modules first, then the constants, then the base fixture, so nothing outlives
    // what it was built on. FreeUsuarios also runs after tests that created no global module or
    // already freed it, so it must accept having nothing to free.
    void TearDown() override
    {
        data::FreeUsuarios();
        data::FreeSysEventLogger();
        data::FreeEmpresas();
        core::FinalizeVarConst();
        DataLayerFixture::TearDown();
    }

    // Runs a statement with bound values in a session of its own and commits it.
    void ExecBound(const QString& sql, const TParams& params) const
    {
        // A connection of its own keeps the seeded rows outside the default transaction, so a test
        // that rolls back loses only its own work and not its starting data.
        auto connection = OpenOther();
        auto session = connection->NewSession();
        session->StartTransaction();
        auto query = session->NewConsulta();
        query->GetSQL().SetText(sql);
        for (const auto& [name, value] : params)
            query->ParamByName(name).SetValue(value);
        query->Execute();
        // The query is released before its session commits. The remaining locals are destroyed in
        // reverse order, the session before the connection it came from.
        query.reset();
        session->Commit();
    }

    // An aggregate filled by position, so the order of the fields matters to the callers. {3,
    // "INATIVO", senha, "01", "T", "F", "T"} is a supervisor of company 01, not a cash supervisor,
    // and inactive; tipo keeps its default U. Groups are rows of the same table with tipo G.
    struct TUsuario
    {
        int codigo;
        QString nome;
        QString armazenada; // ASENHA as stored
        QString empresa = QStringLiteral("01");
        QString supervisor = QStringLiteral("F");
        QString supervisorCx = QStringLiteral("F");
        QString inativo = QStringLiteral("F");
        QString tipo = QStringLiteral("U");
    };

    // Writes armazenada exactly as given, without encoding it. A caller with a clear password must
    // pass it through SenhaParaArmazenar first, as Usuario does; the demo rows pass a ready stored
    // form instead.
    void Gravar(const TUsuario& u) const
    {
        ExecBound("insert into usuarios (acodusuario, anomeusuario, asenha, acodempresa, lsupervisor, lsupervisordecx,"
                  " inativo, tipo) values (:c, :n, :s, :e, :sup, :supcx, :ina, :t)",
                  {{"c", u.codigo},
                   {"n", u.nome},
                   {"s", u.armazenada},
                   {"e", u.empresa},
                   {"sup", u.supervisor},
                   {"supcx", u.supervisorCx},
                   {"ina", u.inativo},
                   {"t", u.tipo}});
    }

    // A user of company 01 whose clear password is given.
    void Usuario(int codigo, const QString& nome, const QString& senha) const
    {
        Gravar({codigo, nome, data::SenhaParaArmazenar(senha)});
    }

    // TABPERM row: rights in the order acessar, incluir, gravar, excluir, consultar, imprimir.
    void Permissao(int codigo, const QString& programa, const QString& direitos) const
    {
        // The six characters become the parameters f0 to f5: "100010" binds T, F, F, F, T, F,
        // which is access and query. Anything but a 1 counts as F, and so does a missing position,
        // since mid gives an empty text past the end.
        TParams params{{"c", codigo}, {"p", programa}};
        for (int i = 0; i < 6; ++i)
            params.emplace_back(QStringLiteral("f%1").arg(i), direitos.mid(i, 1) == u"1" ? "T" : "F");
        ExecBound("insert into tabperm (acodusuario, acodprograma, lacessar, lincluir, lgravar, lexcluir, lconsultar,"
                  " limprimir) values (:c, :p, :f0, :f1, :f2, :f3, :f4, :f5)",
                  params);
    }

    // Both numbers are codes in usuarios: the member has tipo U and the group tipo G.
    void Membro(int usuario, int grupo) const
    {
        ExecBound("insert into usuarios_grupos (usuario_id, grupo_id) values (:u, :g)", {{"u", usuario}, {"g", grupo}});
    }

    // The log_sys rows as the default transaction sees them: tipo|acodusuario|sestacao|observacoes.
    static QStringList Eventos()
    {
        auto query = data::ConsultaFactory()->NewConsulta();
        query->GetSQL().SetText("select tipo, acodusuario, sestacao, observacoes from log_sys order by id");
        query->Open();
        QStringList rows;
        for (query->First(); !query->GetEof(); query->Next()) {
            const auto& f = query->GetFields();
            // A null author is written as the word null, so an event without a user shows up in
            // the comparison instead of passing for an empty text.
            rows << QStringList{f[0].AsString(), f[1].IsNull() ? "null" : f[1].AsString(), f[2].AsString(),
                                f[3].AsString()}
                        .join(u'|');
        }
        return rows;
    }

    // The cast to octets returns the stored bytes without a character set conversion, so the
    // comparison is with the column's content and not with its decoded text. The row must exist,
    // because the first field is read without testing for an empty result.
    static QByteArray SenhaArmazenadaBytes(int codigo)
    {
        auto query = data::ConsultaFactory()->NewConsulta();
        query->GetSQL().SetText(
            "select cast(asenha as varchar(10) character set octets) from usuarios where acodusuario = :c");
        query->ParamByName("c").SetAsInteger(codigo);
        query->Open();
        return query->GetFields()[0].Value().toBytes();
    }

    // The retaining forms end the unit of work but keep the transaction usable, so a module can go
    // on reading and editing afterwards. Until CommitRetaining runs, CommittedCount does not see
    // what the module saved.
    static void CommitRetaining() { data::Connection().GetDefaultTransaction()->CommitRetaining(); }
    static void RollbackRetaining() { data::Connection().GetDefaultTransaction()->RollbackRetaining(); }

    // The global module positioned on the logged-in operator.
    static void Login(int codigo)
    {
        // The local holder goes away on return, but the module stays registered as the global one
        // until FreeUsuarios. Call this once per test: a second CreateUsuarios raises while the
        // first module is registered.
        auto global = data::CreateUsuarios();
        ASSERT_TRUE(global->Localizar(Variant(codigo)));
    }
};

// ---- access codes ----------------------------------------------------------------------------------------------

TEST(UsuariosCodigoAcesso, SplitsTheTwoDigitCodeFromThePassword)
{
    // For refused texts only the result is compared, so the 0 and the empty password in those rows
    // are fillers. The first two characters must both be digits: " 1" and "-1" would pass an
    // ordinary integer conversion, yet they are refused here. What follows is kept whole, so "99 a
    // b" gives code 99 and a password that begins with a blank.
    struct Caso
    {
        const char* texto;
        bool ok;
        int codigo;
        QString senha;
    };
    const Caso casos[] = {
        {"011234", true, 1, "1234"}, {"00x", true, 0, "x"},   {"99 a b", true, 99, " a b"},
        {"0x", false, 0, ""},        {"", false, 0, ""},      {"A1senha", false, 0, ""},
        {"1Asenha", false, 0, ""},   {" 1senha", false, 0, ""}, {"-1senha", false, 0, ""},
    };
    for (const Caso& c : casos) {
        int codigo = -5;
        QString senha = "antes";
        EXPECT_EQ(data::SepararCodigoAcesso(QString::fromUtf8(c.texto), codigo, senha), c.ok) << c.texto;
        if (c.ok) {
            EXPECT_EQ(codigo, c.codigo) << c.texto;
            EXPECT_EQ(senha, c.senha) << c.texto;
        }
    }
}

// Each refused user fails for one reason only. User 3 has the right password, the right and the
// supervisor flag, but is inactive; user 4 has password and right, but belongs to company 02.
// Operator 2 reaches CANCELARITEM only through membership of group 50.
TEST_P(UsuariosTest, AccessCodesAreCheckedAgainstThePasswordTheRightAndTheUsersState)
{
    Usuario(1, "SUPERVISOR", "1234");
    Usuario(2, "OPERADOR", "Sé1a");
    Usuario(0, "ADMIN", "adm");
    Gravar({3, "INATIVO", data::SenhaParaArmazenar("333"), "01", "T", "F", "T"});
    Gravar({4, "OUTRA LOJA", data::SenhaParaArmazenar("444"), "02"});
    Gravar({50, "GRUPO CAIXA", QString(), "01", "F", "F", "F", "G"});
    Permissao(1, "CANCELARVENDA", "100000");
    Permissao(1, "DARDESCUNIT", "011111"); // every right but access
    Permissao(2, "ABRIRCAIXA", "100000");
    Permissao(3, "CANCELARVENDA", "100000");
    Permissao(4, "CANCELARVENDA", "100000");
    Permissao(50, "CANCELARITEM", "100000");
    Membro(2, 50);

    // saida receives the code as soon as a usable user is found, even when access is then refused:
    // "011235" gives 1 with SenhaInvalida. For a malformed code, or a user not registered in this
    // company, it keeps the -1 set before the call.
    struct Caso
    {
        const char* codigoAcesso;
        const char* programa;
        bool autorizado;
        int saida; // -1: left untouched
        data::TMotivoRecusaAcesso motivo = data::TMotivoRecusaAcesso::Nenhum;
    };
    using M = data::TMotivoRecusaAcesso;
    const Caso casos[] = {
        {"011234", "CANCELARVENDA", true, 1},
        {"011235", "CANCELARVENDA", false, 1, M::SenhaInvalida},  // wrong password
        {"0112345", "CANCELARVENDA", false, 1, M::SenhaInvalida}, // longer than the password
        {"01123", "CANCELARVENDA", false, 1, M::SenhaInvalida},   // a prefix of it
        {"011234", "DARDESCUNIT", false, 1, M::SemPermissao},    // rights without access
        {"011234", "CANCELARITEM", false, 1, M::SemPermissao},   // no row
        {"02Sé1a", "ABRIRCAIXA", true, 2},      // a password beyond ASCII
        {"02SÉ1A", "ABRIRCAIXA", false, 2, M::SenhaInvalida},     // case matters
        {"02Sé1a", "CANCELARITEM", true, 2},    // through the group only
        {"00adm", "CANCELARCUPOM", true, 0},    // the administrator: every right, no rows
        {"00adm", "NAOEXISTE", false, 0, M::SemPermissao},       // not even he has a code outside the catalogue
        {"03333", "CANCELARVENDA", false, 3, M::UsuarioInativo},   // inactive
        {"04444", "CANCELARVENDA", false, -1, M::UsuarioNaoCadastrado},  // another company's user
        {"50", "CANCELARITEM", false, -1, M::CodigoInvalido},      // a group is no user (and the code is short)
        {"09abc", "CANCELARVENDA", false, -1, M::UsuarioNaoCadastrado},  // unknown
        {"0x", "CANCELARVENDA", false, -1, M::CodigoInvalido},     // too short
        {"A1234", "CANCELARVENDA", false, -1, M::CodigoInvalido},  // not a number: refused, not a database error
        {"1'; delete from usuarios; --", "CANCELARVENDA", false, -1, M::CodigoInvalido},
    };
    for (const Caso& c : casos) {
        int saida = -1;
        bool autorizado = false;
        data::TRecusaAcesso recusa;
        // Malformed input must come back as a plain refusal, so an exception fails the case. The
        // refusal record is new for each case and cannot carry a reason over from the one before.
        EXPECT_NO_THROW(autorizado =
                            data::AutorizarUsuario(c.programa, QString::fromUtf8(c.codigoAcesso), saida, &recusa))
            << c.codigoAcesso;
        EXPECT_EQ(autorizado, c.autorizado) << c.codigoAcesso << " " << c.programa;
        EXPECT_EQ(saida, c.saida) << c.codigoAcesso << " " << c.programa;
        // Why it was refused, and whom the code named (the unknown user's typed code too).
        EXPECT_EQ(recusa.motivo, c.motivo) << c.codigoAcesso << " " << c.programa;
        // The typed code is reported even where saida stays at -1: "09abc" leaves saida alone but
        // names user 9. Malformed codes are left out because they yield no number to report.
        if (c.motivo != M::Nenhum && c.motivo != M::CodigoInvalido) {
            EXPECT_EQ(recusa.codUsuario, QString::fromUtf8(c.codigoAcesso).left(2).toInt()) << c.codigoAcesso;
        }
    }
    // Six rows were seeded, five users and one group. The same count afterwards shows that the
    // code containing SQL text was handled as text and deleted nothing.
    EXPECT_EQ(CommittedCount("usuarios"), 6);
}

// The stored forms are written literally instead of through SenhaParaArmazenar, so a change to the
// encoding that no longer matches existing rows fails here. In the last check the operator's code
// is the one just accepted for ABRIRCAIXA, so the refusal comes from the missing right.
TEST_P(UsuariosTest, TheDemoUsersLogInWithTheirDocumentedCodes)
{
    // The rows of the demo script, as the back-office program stores them.
    Gravar({1, "SUPERVISOR", QString::fromUtf8("&dÌÐ"), "01", "T", "T"});
    Gravar({2, "OPERADOR", QString::fromUtf8("&bLÄ")});
    Permissao(1, "CANCELARVENDA", "111111");
    Permissao(2, "ABRIRCAIXA", "100010");
    int codigo = -1;
    EXPECT_TRUE(data::AutorizarUsuario("CANCELARVENDA", "011234", codigo));
    EXPECT_EQ(codigo, 1);
    EXPECT_TRUE(data::AutorizarUsuario("ABRIRCAIXA", "021111", codigo));
    EXPECT_EQ(codigo, 2);
    EXPECT_FALSE(data::AutorizarUsuario("CANCELARVENDA", "021111", codigo));
}

// ---- stored passwords ------------------------------------------------------------------------------------------

TEST_P(UsuariosTest, ANewPasswordIsStoredInTheBackOfficeFormByteForByte)
{
    // Stored forms the back-office program writes: "1234" and "4321" (whose bytes include
    // 0x86 and 0x8C, outside the printable Latin-1 range).
    struct Caso
    {
        const char* senha;
        QByteArray armazenada;
    };
    const Caso casos[] = {
        {"1234", QByteArray::fromHex("2664ccd0")},
        {"4321", QByteArray::fromHex("86668cc4")},
    };
    // The starting password differs from both cases, so each Save has a real change to store.
    Usuario(5, "CAIXA", "velha");
    for (const Caso& c : casos) {
        data::TUsuarios m;
        ASSERT_TRUE(m.Localizar(Variant(5)));
        m.Edit();
        m.SetSenha(c.senha);
        m.Save();
        EXPECT_EQ(SenhaArmazenadaBytes(5).toHex(), c.armazenada.toHex()) << c.senha;

        // A second module reads the row again, so the clear password comes from the database and
        // not from the fields m still holds.
        data::TUsuarios lido;
        ASSERT_TRUE(lido.Localizar(Variant(5)));
        EXPECT_EQ(lido.GetSenha(), c.senha);
    }
}

// ---- password changes -------------------------------------------------------------------------------------------

TEST_P(UsuariosTest, ChangingOwnPasswordWithNobodyLoggedInIsRecordedAsMadeByThatUser)
{
    Usuario(3, "CAIXA TRES", "antiga");
    data::TUsuarios m;
    ASSERT_TRUE(m.Localizar(Variant(3)));
    m.Edit();
    m.SetSenha("nova99");
    m.Save();

    // Nobody is logged in, so the author falls back to the edited user: type 04, user 3, station
    // 7, with 3-CAIXA TRES named on both sides of the text.
    EXPECT_EQ(Eventos(), QStringList({"04|3|7|A senha do usuário (3-CAIXA TRES) foi alterada por (3-CAIXA TRES)"}));
    EXPECT_EQ(CommittedCount("log_sys"), 0) << "the event lives in the caller's unit of work";
    int codigo = -1;
    // This right is committed on another connection while the password change is still pending.
    // The check that follows must see both, so it has to run in the default transaction and read
    // rows committed in the meantime.
    Permissao(3, "ABRIRCAIXA", "100000");
    EXPECT_TRUE(data::AutorizarUsuario("ABRIRCAIXA", "03nova99", codigo));
    EXPECT_FALSE(data::AutorizarUsuario("ABRIRCAIXA", "03antiga", codigo));
    CommitRetaining();
    EXPECT_EQ(CommittedCount("log_sys where tipo = '04' and acodusuario = 3"), 1);
}

TEST_P(UsuariosTest, APasswordChangedByTheLoggedInSupervisorIsAttributedToHim)
{
    Usuario(1, "SUPERVISOR", "1234");
    Usuario(2, "OPERADOR", "1111");
    // The author comes from the global module, positioned on user 1, while the separate module m
    // edits user 2. The event therefore carries code 1 and names both users.
    Login(1);

    data::TUsuarios m;
    ASSERT_TRUE(m.Localizar(Variant(2)));
    m.Edit();
    m.SetSenha("2222");
    m.Save();
    EXPECT_EQ(Eventos(), QStringList({"04|1|7|A senha do usuário (2-OPERADOR) foi alterada por (1-SUPERVISOR)"}));
}

TEST_P(UsuariosTest, OnlyARealPasswordChangeIsRecordedAndARollbackTakesItAway)
{
    Usuario(2, "OPERADOR", "1111");
    data::TUsuarios m;
    ASSERT_TRUE(m.Localizar(Variant(2)));
    m.Edit();
    // The phone number gives Save something to write, so the missing event is due to the unchanged
    // password and not to an empty save.
    m.SetAFone("(11)99999-0000");
    m.SetSenha("1111"); // the same password
    m.Save();
    EXPECT_TRUE(Eventos().isEmpty());

    m.Edit();
    m.SetSenha("3333");
    m.Save();
    EXPECT_EQ(Eventos().size(), 1);
    // The new password and its event share one transaction, so the rollback removes both. The user
    // is located again because m still holds the values that were rolled back.
    RollbackRetaining();
    EXPECT_TRUE(Eventos().isEmpty());
    ASSERT_TRUE(m.Localizar(Variant(2)));
    EXPECT_EQ(m.GetSenha(), "1111");
}

// ---- writing rows ------------------------------------------------------------------------------------------------

TEST_P(UsuariosTest, ANewUserGetsItsCodeFromTheGeneratorAndTheDefaults)
{
    Usuario(1, "ANTIGO", "1");
    // Moves the generator well above the seeded code 1. A code above 20 can then only come from
    // the generator, not from the highest existing code plus one.
    ExecCommitted("alter sequence usuarios_idgen restart with 20");
    data::TUsuarios m;
    m.Insert();
    m.SetNome("NOVO");
    m.SetSenha("abc");
    m.Save();
    const int codigo = m.GetCodigo().toInt();
    EXPECT_GT(codigo, 20);
    CommitRetaining();

    ASSERT_TRUE(m.Localizar(Variant(codigo)));
    EXPECT_EQ(m.GetNome(), "NOVO");
    EXPECT_EQ(m.GetSenha(), "abc");
    // Names and expected values pair by position: the four flags are F, UPDATED is T, ACODEMPRESA
    // is the current company 01, PROTEGIDO is F and TIPO is U. The test sets none of these, so
    // they come from the insertion itself.
    const QStringList colunas{"LSUPERVISOR", "LSUPERVISORDECX", "LVENDEDOR", "INATIVO", "UPDATED", "ACODEMPRESA", "PROTEGIDO", "TIPO"};
    QStringList valores;
    for (const QString& c : colunas)
        valores << m.FieldByName(c).AsString();
    EXPECT_EQ(valores, QStringList({"F", "F", "F", "F", "T", "01", "F", "U"}));
    // Its first password counts as a change, made by the new user.
    EXPECT_EQ(Eventos(), QStringList({QStringLiteral("04|%1|7|A senha do usuário (%1-NOVO) foi alterada por (%1-NOVO)")
                                          .arg(codigo)}));
}

TEST_P(UsuariosTest, ADuplicateNameIsRefusedOnInsertionAndNothingIsWritten)
{
    Usuario(1, "MARIA", "1");
    data::TUsuarios m;
    m.Insert();
    m.SetNome("MARIA");
    m.SetSenha("x");
    // The duplicate is detected by Save, not by SetNome. Without the FAIL, a Save that raised
    // nothing would slip past the message check.
    try {
        m.Save();
        FAIL() << "saved";
    } catch (const core::EValidationError& e) {
        EXPECT_EQ(e.message(), "Já existe um usuário com este mesmo nome.");
    }
    m.Cancel();
    EXPECT_EQ(Eventos(), QStringList());
    // Committing whatever the transaction holds makes the count meaningful: a row written before
    // the refusal would become visible here as a second MARIA.
    CommitRetaining();
    EXPECT_EQ(CommittedCount("usuarios where anomeusuario = 'MARIA'"), 1);
}

TEST_P(UsuariosTest, AnInvalidCepOrEmailIsRefusedAndTheFormerValueKept)
{
    Usuario(1, "MARIA", "1");
    data::TUsuarios m;
    ASSERT_TRUE(m.Localizar(Variant(1)));
    m.Edit();
    m.SetACep("01001000");
    // The setters check the value at once, before Save, and must raise before touching the field.
    // The module stays in edit, so a valid address can still be set and saved afterwards.
    EXPECT_THROW(m.SetACep("0100-100"), core::EValidationError);
    EXPECT_EQ(m.GetACep(), "01001000");
    try {
        m.SetAEmail("maria@");
        FAIL() << "accepted";
    } catch (const core::EValidationError& e) {
        EXPECT_EQ(e.message(), "E-mail inválido");
    }
    EXPECT_EQ(m.FieldByName("AEMAIL").AsString(), "");
    m.SetAEmail("maria@loja.com.br");
    m.Save();
}

TEST_P(UsuariosTest, AGroupMembershipIsWrittenWithTheUserAndGrantsTheGroupsRights)
{
    Usuario(2, "OPERADOR", "1111");
    Gravar({60, "GERENTES", QString(), "01", "F", "F", "F", "G"});
    Permissao(60, "CANCELARCUPOM", "100000");

    data::TUsuarios m;
    ASSERT_TRUE(m.Localizar(Variant(2)));
    EXPECT_FALSE(m.GetPermissoes().PodeAcessar("CANCELARCUPOM"));
    platform::TIBQuery& grupos = m.GetGrupos();
    EXPECT_TRUE(grupos.IsEmpty());
    // Only the group is filled in; the module has to supply the user, which the count on
    // usuario_id = 2 confirms. Posting the membership also puts the user row in edit without a
    // call to Edit, so that Save writes both.
    grupos.Append();
    grupos.FieldByName("GRUPO_ID").SetAsInteger(60);
    grupos.Post();
    EXPECT_EQ(m.GetDataSet().State(), core::DataSetState::Edit) << "the user must be saved with it";
    m.Save();
    CommitRetaining();
    EXPECT_EQ(CommittedCount("usuarios_grupos where usuario_id = 2 and grupo_id = 60"), 1);

    // A new module reloads the memberships and the rights, showing that they come from the
    // committed row and not from the state of m.
    data::TUsuarios lido;
    ASSERT_TRUE(lido.Localizar(Variant(2)));
    EXPECT_EQ(lido.GetGrupos().RecordCount(), 1);
    EXPECT_EQ(lido.GetGrupos().FieldByName("ANOMEUSUARIO").AsString(), "GERENTES");
    EXPECT_TRUE(lido.GetPermissoes().PodeAcessar("CANCELARCUPOM"));
}

// ---- permissions -----------------------------------------------------------------------------------------------------

TEST_P(UsuariosTest, RightsAreTheUsersOwnOrAnyGroupsAndUnknownCodesAreIgnored)
{
    // Rights are the union of the user's and the groups' rows: 100010, 001000 and 000001 combine
    // to 101011, which is access, save, query and print. The all-zero row of group 50 takes
    // nothing away from what group 51 grants on CANCELARITEM.
    Usuario(2, "OPERADOR", "1111");
    Gravar({50, "G1", QString(), "01", "F", "F", "F", "G"});
    Gravar({51, "G2", QString(), "01", "F", "F", "F", "G"});
    Membro(2, 50);
    Membro(2, 51);
    Permissao(2, "ABRIRCAIXA", "100010");     // access, query
    Permissao(50, "ABRIRCAIXA", "001000");    // save
    Permissao(51, "ABRIRCAIXA", "000001");    // print
    Permissao(51, "CANCELARITEM", "110000");  // only in the second group
    Permissao(50, "CANCELARITEM", "000000");
    Permissao(2, "NAOEXISTE", "111111");      // unknown to the catalogue
    Permissao(50, "TAMBEMNAO", "111111");

    data::TUsuarios m;
    int carregadas = 0;
    // Counts the notifications: one Localizar must give a single call, although the rights come
    // from three owners.
    m.OnPermissoesCarregadas = [&] { ++carregadas; };
    ASSERT_TRUE(m.Localizar(Variant(2)));
    EXPECT_EQ(carregadas, 1);
    const core::TPermissoes& p = m.GetPermissoes();
    ASSERT_EQ(p.Count(), 2);
    using core::TPermissao;
    // Localizar gives an empty result for a code that is not loaded, so this must be a fatal
    // assertion before the next line dereferences it.
    ASSERT_TRUE(p.Localizar("ABRIRCAIXA"));
    EXPECT_EQ(p.Localizar("ABRIRCAIXA")->GetFlags(), TPermissao::FlagAcessar() | TPermissao::FlagConsultar() |
                                                         TPermissao::FlagGravar() | TPermissao::FlagImprimir());
    ASSERT_TRUE(p.Localizar("CANCELARITEM"));
    EXPECT_EQ(p.Localizar("CANCELARITEM")->GetFlags(), TPermissao::FlagAcessar() | TPermissao::FlagIncluir());
    EXPECT_FALSE(p.Localizar("NAOEXISTE"));
    EXPECT_FALSE(p.Localizar("TAMBEMNAO"));
}

TEST_P(UsuariosTest, TheAdministratorHasEveryRightOfTheCatalogueWithoutRows)
{
    Usuario(0, "ADMIN", "adm");
    data::TUsuarios m;
    ASSERT_TRUE(m.Localizar(Variant(0)));
    const core::TPermissoes& p = m.GetPermissoes();
    const auto catalogo = core::CatalogoPermissoes();
    // A fatal assertion, because the loop uses one index for both lists. Codes are compared
    // position by position, so the order of the catalogue counts as well.
    ASSERT_EQ(p.Count(), catalogo->Count());
    for (int i = 0; i < p.Count(); ++i) {
        EXPECT_EQ(p.GetItem(i)->GetCodigo(), catalogo->GetItem(i)->GetCodigo());
        EXPECT_EQ(p.GetItem(i)->GetFlags(), 2147483647);
    }
}

TEST_P(UsuariosTest, AFailedLoadLeavesNoRightsOfThePreviousUser)
{
    Usuario(1, "SUPERVISOR", "1234");
    Usuario(2, "OPERADOR", "1111");
    Permissao(1, "CANCELARVENDA", "100000");
    data::TUsuarios m;
    ASSERT_TRUE(m.Localizar(Variant(1)));
    ASSERT_TRUE(m.GetPermissoes().PodeAcessar("CANCELARVENDA"));

    // A load that fails must not leave the supervisor's rights on the operator. The change
    // runs on the module's own connection: a statement it prepared before would still run
    // on the old definition, and the change frees them.
    {
        auto session = data::Connection().NewSession();
        session->StartTransaction();
        auto query = session->NewConsulta();
        // Renaming a column that the rights are read from makes the next load fail midway, after
        // the supervisor's rights were in memory. The list must then be empty rather than still
        // hold them.
        query->GetSQL().SetText("alter table tabperm alter column lacessar to lacessar_antigo");
        query->Execute();
        query.reset();
        session->Commit();
    }
    EXPECT_ANY_THROW(m.Localizar(Variant(2)));
    EXPECT_EQ(m.GetPermissoes().Count(), 0);
}

// ---- look-ups and lists ------------------------------------------------------------------------------------------------

TEST_P(UsuariosTest, ReadsAreLimitedToTheCurrentCompanysUsers)
{
    Usuario(1, "ANA", "1");
    Usuario(2, "BETO", "1");
    Gravar({3, "CARLA", QString(), "02"});
    Gravar({50, "GRUPO", QString(), "01", "F", "F", "F", "G"});

    data::TUsuarios m;
    EXPECT_TRUE(m.Localizar(Variant(1)));
    // User 3 belongs to company 02, 50 is a group, and a null code matches nobody; each gives
    // false without raising.
    EXPECT_FALSE(m.Localizar(Variant(3)));
    EXPECT_FALSE(m.Localizar(Variant(50)));
    EXPECT_FALSE(m.Localizar(Variant::null()));

    ASSERT_TRUE(m.AbrirTodos("ANOMEUSUARIO DESC", 0));
    QStringList nomes;
    for (m.First(); !m.GetEof(); m.Next())
        nomes << m.GetNome();
    EXPECT_EQ(nomes, QStringList({"BETO", "ANA"}));
    // The order text may name a column with a direction, as above, but a second statement or a
    // subquery raises before anything is opened.
    EXPECT_THROW(m.AbrirTodos("ANOMEUSUARIO; delete from usuarios", 0), core::EArgumentoInvalido);
    EXPECT_THROW(m.AbrirTodos("(select 1 from rdb$database)", 0), core::EArgumentoInvalido);

    // Existe looks across companies, unlike Localizar, which did not find user 3 above. Groups are
    // still left out.
    EXPECT_TRUE(m.Existe(Variant(3))) << "any company";
    EXPECT_FALSE(m.Existe(Variant(50))) << "not a group";
    EXPECT_FALSE(m.Existe(Variant(9)));

    QString nome = "antes";
    EXPECT_TRUE(data::TUsuarios::ObterNomeUsuario(2, nome));
    EXPECT_EQ(nome, "BETO");
    // CARLA exists, but in company 02, so the look-up fails and must also clear the name left by
    // the previous call.
    EXPECT_FALSE(data::TUsuarios::ObterNomeUsuario(3, nome));
    EXPECT_EQ(nome, "");
}

TEST_P(UsuariosTest, NamesWithQuotesAreLookedUpAsValues)
{
    Usuario(1, "JOANA D'ÁVILA", "1");
    data::TUsuarios m;
    // Lower case finds the upper-case name, accented letter included. The quote is part of the
    // value, so a text shaped like a condition is just a name that nobody has.
    EXPECT_TRUE(m.LocalizarPorNome("joana d'ávila"));
    EXPECT_EQ(m.GetCodigo().toInt(), 1);
    EXPECT_FALSE(m.LocalizarPorNome("' or '1'='1"));
    EXPECT_TRUE(data::TUsuarios::ExisteNome("JOANA D'ÁVILA"));
    EXPECT_FALSE(data::TUsuarios::ExisteNome("x' or 'a'='a"));
}

TEST_P(UsuariosTest, SupervisorsAreListedByTheFlagsEachOnce)
{
    Gravar({1, "SUP", QString(), "01", "T", "F"});
    Gravar({2, "SUPCX", QString(), "01", "F", "T"});
    Gravar({3, "AMBOS", QString(), "02", "T", "T"});
    Gravar({4, "NENHUM", QString(), "01", "F", "F"});
    struct Caso
    {
        int flags;
        QStringList nomes;
    };
    // The argument is a set of bits: 1 selects supervisors, 2 cash supervisors, 3 either, and 0
    // nobody. AMBOS has both flags and must appear once for 3; being of company 02, it also shows
    // that the list is not limited to the current company.
    const Caso casos[] = {
        {1, {"AMBOS", "SUP"}},
        {2, {"AMBOS", "SUPCX"}},
        {3, {"AMBOS", "SUP", "SUPCX"}},
        {0, {}},
    };
    for (const Caso& c : casos) {
        // The old entry must disappear, so the list is replaced and not added to. Sorting leaves
        // the order of the result out of the comparison.
        QStringList lista{"antigo"};
        data::TUsuarios::ListarSupervisores(lista, c.flags);
        lista.sort();
        EXPECT_EQ(lista, c.nomes) << c.flags;
    }
}

TEST_P(UsuariosTest, TheGlobalModuleGivesTheLoggedInUser)
{
    // There is no current user in two situations: without a global module, and with one that is
    // not yet positioned on a user.
    EXPECT_FALSE(data::CodigoUsuarioAtual());
    Usuario(1, "SUPERVISOR", "1234");
    auto global = data::CreateUsuarios();
    EXPECT_THROW(data::CreateUsuarios(), core::EOperacaoInvalida);
    EXPECT_FALSE(data::CodigoUsuarioAtual()) << "closed";
    ASSERT_TRUE(global->Localizar(Variant(1)));
    EXPECT_EQ(data::CodigoUsuarioAtual(), 1);
    // Freeing drops only the registration. The holder still keeps the module alive with its row
    // readable, while CodigoUsuarioAtual no longer finds it.
    data::FreeUsuarios();
    EXPECT_FALSE(data::CodigoUsuarioAtual());
    EXPECT_EQ(global->GetNome(), "SUPERVISOR") << "a holder keeps its module";
}

// ---- the text log -------------------------------------------------------------------------------------------------------

TEST_P(UsuariosTest, ALoginAndAPasswordChangeAtDebugLevelLeaveNoPasswordInTheLog)
{
    const QString arquivo = m_dir.filePath("pdv-teste.log");
    {
        QFile conf(m_dir.filePath("logger.conf"));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write(("level=debug\r\nappender.FileAppender.FileName=" + arquivo +
                    "\r\nappender.FileAppender.Layout.Pattern=%p %m%n\r\n")
                       .toUtf8());
    }
    // Shutting the logger down after writing the configuration lets the next message start it with
    // debug level and the test's own file.
    core::ShutdownLogger();

    Usuario(1, "SUPERVISOR", "Zq8#kw");
    Permissao(1, "CANCELARVENDA", "100000");
    int codigo = -1;
    EXPECT_TRUE(data::AutorizarUsuario("CANCELARVENDA", "01Zq8#kw", codigo));
    EXPECT_FALSE(data::AutorizarUsuario("CANCELARVENDA", "01Yp7!jv", codigo));
    {
        data::TUsuarios m;
        ASSERT_TRUE(m.Localizar(Variant(1)));
        m.Edit();
        m.SetSenha("Mx4$tu");
        m.Save();
    }
    // Closes the log before it is read, so that messages still held back reach the file. The
    // module above has already gone out of scope and can add nothing.
    core::ShutdownLogger();
    QFile log(arquivo);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(log.readAll());
    core::ShutdownLogger();
    QFile::remove(m_dir.filePath("logger.conf"));

    // These two checks show that the login and the change really were logged; an empty file would
    // otherwise satisfy the absence checks below.
    EXPECT_TRUE(texto.contains("Autorização de CANCELARVENDA concedida")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("Senha do usuário 1 alterada")) << texto.toStdString();
    // Covers the accepted, the mistyped and the new password, each in clear and in its stored
    // form, since either one would give it away.
    for (const QString& senha : QStringList{"Zq8#kw", "Yp7!jv", "Mx4$tu"}) {
        EXPECT_FALSE(texto.contains(senha)) << senha.toStdString();
        EXPECT_FALSE(texto.contains(data::SenhaParaArmazenar(senha))) << senha.toStdString();
    }
}

PDV_DB_BACKENDS(UsuariosTest);

} // namespace
