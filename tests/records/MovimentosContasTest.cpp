// Debits and credits of the money accounts on real databases: the amount to the cent, the
// history row in the caller's transaction, the block, negative-balance and limit rules
// checked before the balance moves (a refused movement committed by the caller changes
// nothing), a refused delete, and two stations moving one account at once.
#include <gtest/gtest.h>

#include <thread>

#include "RecordsFixture.h"
#include "core/Exceptions.h"
#include "data/Connection.h"
#include "platform/DbTypes.h"
#include "records/Contas.h"
#include "tests/TestUtil.h"

namespace {

using core::Variant;
using records::EContaError;
using records::TContas;
using testutil::MessageOf;
using testutil::S;

// A fixed moment, so that the stored DATAHORA can be compared as literal text.
core::DateTime Quando()
{
    return core::DateTime::encodeDateTime(2025, 6, 7, 8, 9, 10, 0);
}

class MovimentosContasTest : public RecordsFixture
{
protected:
    static void Confirmar() { data::Connection().GetDefaultTransaction()->CommitRetaining(); }

    // The cast gives the committed balance as text with its two decimals, so a difference of one
    // cent shows and no floating-point tolerance hides it.
    QString Saldo(int id) const
    {
        return ValorGravado(QStringLiteral("select cast(SALDO as varchar(20)) from CONTAS where ID = %1").arg(id));
    }

    // The committed history of the account, one "VALOR|OPERACAO" per row in id order.
    QString Historico(int id) const
    {
        // The inner select puts the rows in id order before list joins them with spaces. For an
        // account with no history list gives null, which the tests see as "<null>".
        return ValorGravado(QStringLiteral("select list(v, ' ') from (select cast(VALOR as varchar(20)) || '|' || "
                                           "OPERACAO as v from HISTORICOCONTAS where CONTA_ID = %1 order by ID)")
                                .arg(id));
    }
};

PDV_DB_BACKENDS(MovimentosContasTest);

TEST_P(MovimentosContasTest, DebitoAoCentavoComUmaLinhaDeHistorico)
{
    Conta(1, "CAIXA", "D", {{"SALDO", "100"}});
    TContas contas;
    ASSERT_TRUE(contas.Localizar(1));
    // Three roundings and cuts are prepared here: 10.004 becomes 10.00, and the description of 8 +
    // 90 = 98 characters is stored with 80. The last two arguments are the payment form and the
    // category, the latter stored as null.
    contas.Debitar(QStringLiteral("SANGRIA ") + QString(90, u'X'), 7, 10.004, Quando(), QStringLiteral("01"),
                   Variant::null());
    // The module shows the new balance before anything is committed.
    EXPECT_DOUBLE_EQ(contas.GetSaldo(), 90.0);
    EXPECT_EQ(CommittedCount(QStringLiteral("HISTORICOCONTAS")), 0);
    Confirmar();

    EXPECT_EQ(S(Saldo(1)), "90.00");
    EXPECT_EQ(S(Historico(1)), "-10.00|D");
    EXPECT_EQ(S(ValorGravado(QStringLiteral(
                  "select ACODEMPRESA || '|' || coalesce(CONTRAPARTIDA, 'null') || '|' || "
                  "cast(DATAHORA as varchar(30)) || '|' || char_length(DESCRICAO) || '|' || ACODUSUARIO || '|' || "
                  "coalesce(ACODCATEGORIA, 'null') || '|' || FORMAPGTO from HISTORICOCONTAS"))),
              "01|null|2025-06-07 08:09:10.0000|80|7|null|01");
}

// Debitar and Creditar drop the sign and round half to even; DebitarSaldo and
// CreditarSaldo refuse a negative amount.
TEST_P(MovimentosContasTest, ValorDaMovimentacao)
{
    Conta(1, "CAIXA", "D", {{"SALDO", "100"}, {"PERMITE_SALDO_NEGAT", "'T'"}});
    TContas contas;
    ASSERT_TRUE(contas.Localizar(1));
    // The balance goes 100 - 10 = 90, then 0.015 and 0.025 both round to the even cent 0.02,
    // giving 90.04.
    contas.Debitar(QStringLiteral("A"), 1, -10, Quando(), Variant::null(), QStringLiteral("CAT"));
    contas.Creditar(QStringLiteral("B"), 1, 0.015, Quando(), Variant::null(), Variant::null());
    contas.Creditar(QStringLiteral("C"), 1, -0.025, Quando(), Variant::null(), Variant::null());
    // Half a cent rounds to the even 0.00, so the balance returned is unchanged.
    EXPECT_DOUBLE_EQ(contas.DebitarSaldo(0.005), 90.04);
    for (const double valor : {-10.0, -0.01}) {
        EXPECT_EQ(S(MessageOf<EContaError>([&] { contas.DebitarSaldo(valor); })), "Valor da Movimentação inválido");
        EXPECT_EQ(S(MessageOf<EContaError>([&] { contas.CreditarSaldo(valor); })), "Valor da Movimentação inválido");
    }
    Confirmar();
    EXPECT_EQ(S(Saldo(1)), "90.04");
    // There are three rows for the three calls of Debitar and Creditar: DebitarSaldo moves the
    // balance without writing history. Debits are stored as negative amounts with "D", credits as
    // positive ones with "R".
    EXPECT_EQ(S(Historico(1)), "-10.00|D 0.02|R 0.02|R");
}

// Which movements the negative-balance and limit rules let through, checked before the
// balance moves: the caller commits after a refusal and the balance is as it was.
TEST_P(MovimentosContasTest, SaldoNegativoELimite)
{
    struct Caso
    {
        const char* nome;
        const char* tipo;
        const char* cliente;   // CLIENTE_ID literal
        const char* negativo;  // PERMITE_SALDO_NEGAT
        const char* check;     // CHECK_LIMITE
        bool debito;
        double valor;
        bool desligarLimite;
        const char* erro;      // "" when accepted
    };
    // The %1 is filled with the account's name when the messages are compared.
    const char* const excede = "Operação excede o limite da conta %1. Limite: 500,00. Saldo atual: 10,00";
    // Each account starts at 10 with a limit of 500, and the limit itself is still allowed.
    // Debiting 510 gives -500 and passes, 511 gives -501 and is refused; crediting 490 gives 500
    // and passes, 491 gives 501 and is refused. Without negative balance, 10 - 10 = 0 passes and
    // 10 - 10.01 does not.
    const Caso casos[] = {
        // A customer's account: the limit both ways.
        {"CLI", "C", "5", "T", "T", true, 511, false, excede},
        {"CLI", "C", "5", "T", "T", false, 491, false, excede},
        {"CLI", "C", "5", "T", "T", true, 510, false, ""},
        {"CLI", "C", "5", "T", "T", false, 490, false, ""},
        {"CLI", "C", "5", "T", "T", true, 511, true, ""},
        {"CLI", "C", "5", "T", "F", true, 511, false, ""},
        // Free accounts: "C" checks a positive balance, "D" a negative one.
        {"CRED", "C", "null", "T", "T", false, 491, false, excede},
        {"CRED", "C", "null", "T", "T", true, 600, false, ""},
        {"BANCO", "D", "null", "T", "T", true, 511, false, excede},
        {"BANCO", "D", "null", "T", "T", false, 600, false, ""},
        {"BANCO", "D", "null", "T", "T", true, 511, true, ""},
        {"GRUPO", "G", "null", "T", "T", true, 600, false, ""},
        // No negative balance.
        {"CAIXA", "D", "null", "F", "F", true, 10.01, false, "A conta %1 não permite um saldo negativo"},
        {"CAIXA", "D", "null", "F", "F", true, 10, false, ""},
    };
    int id = 0;
    for (const Caso& c : casos) {
        // A new account for each case keeps its balance and history apart from those of the cases
        // before it.
        ++id;
        const QString nome = QString::fromUtf8(c.nome);
        SCOPED_TRACE(S(nome) + (c.debito ? " debito " : " credito ") + std::to_string(c.valor));
        Conta(id, nome, QString::fromUtf8(c.tipo),
              {{"SALDO", "10"},
               {"LIMITE", "500"},
               {"CLIENTE_ID", QString::fromUtf8(c.cliente)},
               {"PERMITE_SALDO_NEGAT", QStringLiteral("'%1'").arg(QString::fromUtf8(c.negativo))},
               {"CHECK_LIMITE", QStringLiteral("'%1'").arg(QString::fromUtf8(c.check))}});
        // A new object per case, so that the limit check switched off for one case is not off in
        // the next.
        TContas contas;
        if (c.desligarLimite)
            contas.DesabilitarVerificacaoLimite();
        ASSERT_TRUE(contas.Localizar(id));
        const QString erro = MessageOf<EContaError>([&] {
            if (c.debito)
                contas.Debitar(QStringLiteral("MOV"), 1, c.valor, Quando(), Variant::null(), Variant::null());
            else
                contas.Creditar(QStringLiteral("MOV"), 1, c.valor, Quando(), Variant::null(), Variant::null());
        });
        // Committed after refusals too: had the balance moved before the check, the commit would
        // make that visible below.
        Confirmar();
        if (*c.erro) {
            EXPECT_EQ(S(erro), S(QString::fromUtf8(c.erro).arg(nome)));
            EXPECT_EQ(S(Saldo(id)), "10.00");
            EXPECT_EQ(S(Historico(id)), "<null>");
        } else {
            EXPECT_EQ(S(erro), "<no exception>");
            const double esperado = c.debito ? 10 - c.valor : 10 + c.valor;
            EXPECT_EQ(S(Saldo(id)), S(QString::number(esperado, 'f', 2)));
        }
    }
}

// The block works in one direction, depending on the type: a "C" account refuses debits and still
// takes credits, a "D" account refuses credits and still takes debits. The message names the
// account only in the second case.
TEST_P(MovimentosContasTest, ContaBloqueada)
{
    Conta(1, "CLIENTE", "C", {{"SALDO", "50"}, {"BLOQUEADA", "'T'"}, {"MOTIVO", "'INADIMPLENTE'"}});
    Conta(2, "BANCO", "D", {{"SALDO", "50"}, {"BLOQUEADA", "'T'"}, {"MOTIVO", "'CONCILIACAO'"}});
    TContas contas;
    // Both lambdas act on whichever account contas has located at the time of the call, so
    // Localizar must come before them.
    const auto debitar = [&] { contas.Debitar(QStringLiteral("D"), 1, 5, Quando(), Variant::null(), Variant::null()); };
    const auto creditar = [&] { contas.Creditar(QStringLiteral("C"), 1, 3, Quando(), Variant::null(), Variant::null()); };

    ASSERT_TRUE(contas.Localizar(1));
    EXPECT_EQ(S(MessageOf<EContaError>(debitar)), "A conta está bloqueada. Motivo: INADIMPLENTE");
    EXPECT_EQ(S(MessageOf<EContaError>(creditar)), "<no exception>");
    ASSERT_TRUE(contas.Localizar(2));
    EXPECT_EQ(S(MessageOf<EContaError>(creditar)), "A conta BANCO está bloqueada. Motivo: CONCILIACAO");
    EXPECT_EQ(S(MessageOf<EContaError>(debitar)), "<no exception>");
    Confirmar();
    // The accepted movements are 50 + 3 = 53 and 50 - 5 = 45; the refused ones left no trace.
    EXPECT_EQ(S(Saldo(1)), "53.00");
    EXPECT_EQ(S(Saldo(2)), "45.00");

    // With the block ignored, both directions pass on both accounts. Each one changes by -5 + 3 =
    // -2, to 51 and 43.
    contas.IgnorarBloqueio = true;
    for (const int id : {1, 2}) {
        ASSERT_TRUE(contas.Localizar(id));
        EXPECT_EQ(S(MessageOf<EContaError>(debitar)), "<no exception>") << id;
        EXPECT_EQ(S(MessageOf<EContaError>(creditar)), "<no exception>") << id;
    }
    Confirmar();
    EXPECT_EQ(S(Saldo(1)), "51.00");
    EXPECT_EQ(S(Saldo(2)), "43.00");
}

TEST_P(MovimentosContasTest, ExclusaoRecusadaChegaAoChamador)
{
    Conta(1, "CAIXA", "D", {{"SALDO", "100"}});
    TContas contas;
    ASSERT_TRUE(contas.Localizar(1));
    // The debit leaves a history row that refers to the account, which is what makes the deletion
    // below impossible.
    contas.Debitar(QStringLiteral("D"), 1, 1, Quando(), Variant::null(), Variant::null());
    Confirmar();
    ASSERT_TRUE(contas.Localizar(1));
    // The refusal must arrive as an EContaError with a readable text, and the commit after it must
    // find the account still there.
    EXPECT_EQ(S(MessageOf<EContaError>([&] { contas.Delete(); })),
              "Não é possível excluir este registro. Ele está sendo usado em outras tabelas");
    Confirmar();
    EXPECT_EQ(CommittedCount(QStringLiteral("CONTAS where ID = 1")), 1);
}

// Two stations, each on its own connection with the program's default transaction lines,
// credit and debit one account at once, committing each movement: every one is summed.
TEST_P(MovimentosContasTest, DuasEstacoesNaoPerdemMovimento)
{
    Conta(1, "CAIXA", "D", {{"SALDO", "1000"}});
    constexpr int kMovimentos = 25;
    // An exception that leaves a thread's function ends the program, so it is caught and its text
    // handed back. Each thread writes its own string, which is read only after the join.
    const auto estacao = [&](bool debito, QString& erro) {
        try {
            auto conexao = OpenOther();
            // With read_committed and wait, a station that meets the other's uncommitted update of
            // the account waits for it to end instead of failing at once.
            auto sessao =
                conexao->NewSession(data::DefaultTransactionLines(QStringLiteral("read_committed,no_rec_version,wait"), 10)
                                        .join(u'\n'));
            sessao->StartTransaction();
            TContas contas(sessao->GetDatabase(), sessao->GetTransaction());
            for (int i = 0; i < kMovimentos; ++i) {
                // The account is located again on each turn, since the other station may have
                // changed it since the last commit.
                if (!contas.Localizar(1))
                    throw core::Exception(QStringLiteral("conta 1 não encontrada"));
                if (debito)
                    contas.Debitar(QStringLiteral("D"), 1, 1.5, Quando(), Variant::null(), Variant::null());
                else
                    contas.Creditar(QStringLiteral("C"), 1, 4, Quando(), Variant::null(), Variant::null());
                // Committing each movement releases the account's row, so the two stations can
                // take turns.
                sessao->CommitRetaining();
            }
            sessao->Commit();
        } catch (const std::exception& ex) {
            erro = QString::fromUtf8(ex.what());
        }
    };
    QString erroA;
    QString erroB;
    std::thread a([&] { estacao(true, erroA); });
    std::thread b([&] { estacao(false, erroB); });
    a.join();
    b.join();
    EXPECT_EQ(S(erroA), "");
    EXPECT_EQ(S(erroB), "");
    // The amounts differ so that a lost movement shows its side: one debit missing would leave
    // 1064.00, one credit missing 1058.50.
    EXPECT_EQ(S(Saldo(1)), "1062.50"); // 1000 - 25 * 1.5 + 25 * 4
    EXPECT_EQ(CommittedCount(QStringLiteral("HISTORICOCONTAS where CONTA_ID = 1")), 2 * kMovimentos);
}

} // namespace
