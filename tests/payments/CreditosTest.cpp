// The customer credit ledger on real databases, in the global connection's default
// transaction as the till uses it: posting and using credit with its refundable part,
// balances by document, by customer code and at a date, reversals and deletions, the
// history with its labels and users, payments against refund authorisations, and that
// nothing is ever committed by the ledger itself.
#include <gtest/gtest.h>

#include <QDateTime>
#include <functional>

#include "../commerce/CommerceFixture.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "data/ComandoSql.h"
#include "data/Connection.h"
#include "payments/Creditos.h"
#include "payments/ServicosPagamento.h"
#include "platform/DataSet.h"
#include "tests/CapturaLog.h"
#include "tests/TestUtil.h"

namespace {

using core::Variant;

// The same CPF as kCpfPontuado, without punctuation. It belongs to customer 1, kCnpj to customer 2
// and kCpfOutro to customer 3, who is registered but is given no credit in these tests.
const QString kCpf = QStringLiteral("52998224725");
const QString kCpfPontuado = QStringLiteral("529.982.247-25");
const QString kCnpj = QStringLiteral("11222333000181");
const QString kCpfOutro = QStringLiteral("11144477735");

// Fixture that gives each test a fresh ledger over the global connection. Its helpers read and
// write through the connection's default transaction, so they see the ledger's uncommitted rows.
class CreditosTest : public CommerceFixture
{
protected:
    void SetUp() override
    {
        CommerceFixture::SetUp();
        StartGlobal();
        AbrirEmpresa();
        // Committed up front because a posting is refused for a document outside the register, and
        // one test posts through a second connection that must find these customers too. Customer
        // 2 has an empty ACPF and is known by ACGC alone; customer 4 has no document at all.
        ExecCommittedAll({
            "insert into CLIENTE (ACODCLIENTE, ACPF, ACGC) values (1, '52998224725', null)",
            "insert into CLIENTE (ACODCLIENTE, ACPF, ACGC) values (2, '', '11222333000181')",
            "insert into CLIENTE (ACODCLIENTE, ACPF, ACGC) values (3, '11144477735', null)",
            "insert into CLIENTE (ACODCLIENTE, ACPF, ACGC) values (4, '', null)",
        });
        // Registered before the ledger is created; TearDown removes the services again so they do
        // not carry over into the next test.
        payments::RegistrarServicosPagamento();
        m_creditos = payments::NovosCreditos();
    }

    void TearDown() override
    {
        // The ledger is released before the transaction it works in is ended.
        m_creditos.reset();
        // Rolling back discards what the test posted, leaving no credit rows for the next one. The
        // check is there because a test may have ended the transaction itself.
        platform::TIBTransaction* transacao = data::Connection().GetDefaultTransaction();
        if (transacao->InTransaction())
            transacao->Rollback();
        core::RemoverServico(payments::kCriadorCreditos);
        core::RemoverServico(payments::kFeriados);
        CommerceFixture::TearDown();
    }

    // A statement in the ledger's transaction (not committed).
    static void Exec(const QString& sql)
    {
        // Runs in the default transaction, so it can change entries the ledger has just posted,
        // and the change disappears with the rollback in TearDown.
        data::ExecutarComando(data::Connection().GetDatabase(), data::Connection().GetDefaultTransaction(), sql);
    }

    static Variant Valor(const QString& sql)
    {
        return data::ValorEscalar(data::Connection().GetDatabase(), data::Connection().GetDefaultTransaction(), sql);
    }

    // The fields of the first row, joined by "/" (Null as "<null>").
    static QString Linha(const QString& sql)
    {
        // An empty result gives an empty string, since the loop condition tests IsEmpty before any
        // field is read. A row with valor -30 and vr_ressarcivel -30 comes out as "-30/-30".
        data::TConsulta consulta(data::Connection().GetDatabase(), data::Connection().GetDefaultTransaction());
        consulta.GetSQL().SetText(sql);
        consulta.Open();
        QStringList campos;
        for (int i = 0; !consulta.IsEmpty() && i < consulta.GetFields().Count(); ++i)
            campos << (consulta.GetFields()[i].IsNull() ? QStringLiteral("<null>")
                                                        : consulta.GetFields()[i].Value().toString());
        return campos.join(u'/');
    }

    static core::DateTime DiasAtras(int dias)
    {
        // Keeps the current time of day: DiasAtras(10) is this same time ten days ago, not
        // midnight. The tests on balances at a date and on periods depend on that.
        return core::DateTime::fromQDateTime(QDateTime::currentDateTime().addDays(-dias));
    }

    // Posts a credit and returns the id of its creditos_lanc row. The three nulls are the return,
    // advance and receipt references. The default moment is evaluated at each call, so successive
    // postings carry their own times.
    int Lancar(const QString& documento, double valor, double ressarcivel, const core::DateTime& momento = DiasAtras(0),
               const QString& codOp = QStringLiteral("00"))
    {
        return m_creditos->LancarCredito(documento, codOp, valor, ressarcivel, momento, 1, Variant::null(),
                                         Variant::null(), Variant::null());
    }

    // Uses credit now, under code "00" and with no references. The amount is passed as positive;
    // the ledger stores the entry as negative.
    int Baixar(const QString& documento, double valor)
    {
        return m_creditos->BaixarCredito(documento, QStringLiteral("00"), valor, DiasAtras(0), 1, Variant::null(),
                                         Variant::null(), Variant::null(), Variant::null());
    }

    // "saldo/ressarcível" of the document.
    QString Saldos(const QString& documento)
    {
        // Both start at -1 so that an output the ledger failed to set would show up in the text
        // instead of passing for a zero balance.
        double saldo = -1;
        double ressarcivel = -1;
        m_creditos->GetSaldos(documento, saldo, ressarcivel);
        // Four decimals keep the text stable for comparison while still showing differences as
        // small as 0.0001.
        return QStringLiteral("%1/%2").arg(saldo, 0, 'f', 4).arg(ressarcivel, 0, 'f', 4);
    }

    // Gives the message of the E thrown by f, or "<nada>" when f completes. Tests therefore
    // compare with "<nada>" to state that an operation is accepted.
    template <typename E>
    static QString Erro(const std::function<void()>& f)
    {
        return MensagemDe<E>(f);
    }

    payments::ICreditosPtr m_creditos;
};

PDV_DB_BACKENDS(CreditosTest);

TEST_P(CreditosTest, UsoConsomePrimeiroOSaldoRessarcivel)
{
    // Of the 100 posted, 60 are refundable. Using 30 takes all 30 from the refundable part,
    // leaving 70/30. Using 50 more finds only 30 refundable, so that part stops at zero and the
    // balance goes to 20.
    Lancar(kCpf, 100, 60);
    EXPECT_EQ(Saldos(kCpf), "100.0000/60.0000");
    const int primeiro = Baixar(kCpf, 30);
    EXPECT_EQ(Saldos(kCpf), "70.0000/30.0000");
    const int segundo = Baixar(kCpf, 50);
    EXPECT_EQ(Saldos(kCpf), "20.0000/0.0000");
    EXPECT_EQ(Linha(QStringLiteral("select valor, vr_ressarcivel from creditos_lanc where id = %1").arg(primeiro)),
              "-30/-30");
    // The second entry records the refundable amount really taken, 30, not the 50 used. A reversal
    // needs that figure to give back the right part.
    EXPECT_EQ(Linha(QStringLiteral("select valor, vr_ressarcivel from creditos_lanc where id = %1").arg(segundo)),
              "-50/-30");
    // A posting and two uses share one creditos row, which holds the running balance; the
    // movements themselves are rows of creditos_lanc.
    EXPECT_EQ(Valor(QStringLiteral("select count(*) from creditos")).toInt(), 1);
}

TEST_P(CreditosTest, SegundoLancamentoSomaAoMesmoCreditoEGravaAsReferencias)
{
    Lancar(kCpf, 10, 5);
    // The punctuated form must reach the row opened with the bare digits: 10 + 15 = 25 in balance
    // and 5 + 2 = 7 refundable. The distinct values 7, 8 and 9 would reveal swapped references.
    const int id = m_creditos->LancarCredito(kCpfPontuado, QStringLiteral("00"), 15, 2, DiasAtras(0), 1, Variant(7),
                                             Variant(8), Variant(9));
    EXPECT_EQ(Saldos(kCpf), "25.0000/7.0000");
    EXPECT_EQ(Valor(QStringLiteral("select count(*) from creditos")).toInt(), 1);
    // In SQL, joining with || yields null if any part is null, so this single comparison also
    // shows that all five columns were filled.
    EXPECT_EQ(Valor(QStringLiteral("select devolucao_id || '/' || adiantamento_id || '/' || recebimento_id || '/' || "
                                   "acodempresa || '/' || cod_op from creditos_lanc where id = %1")
                        .arg(id))
                  .toString(),
              "7/8/9/01/00");
}

TEST_P(CreditosTest, DocumentoPontuadoEReduzidoAosDigitos)
{
    Lancar(kCpfPontuado, 40, 0);
    Lancar(QStringLiteral("11.222.333/0001-81"), 12, 0);
    // The inner query is ordered by id so that the list follows the order of posting. The stored
    // documents contain digits only.
    EXPECT_EQ(Valor(QStringLiteral("select list(cpf_cnpj, ',') from (select cpf_cnpj from creditos order by id)"))
                  .toString(),
              "52998224725,11222333000181");
    EXPECT_DOUBLE_EQ(m_creditos->GetSaldo(kCpf), 40);
    EXPECT_DOUBLE_EQ(m_creditos->GetSaldo(kCpfPontuado), 40);
    // Spaces, a slash and leading or trailing blanks are dropped just like the usual dots and
    // dash, so this use reaches the same credit: 40 - 10 = 30.
    Baixar(QStringLiteral(" 529 982 247/25 "), 10);
    EXPECT_EQ(Saldos(kCpf), "30.0000/0.0000");
}

TEST_P(CreditosTest, UsoAteOSaldoDentroDaToleranciaEAlemDeleRecusado)
{
    Lancar(kCpf, 20, 0);
    // One cent over the balance is refused, while an excess of 0.00005 below is accepted as
    // rounding noise.
    EXPECT_EQ(Erro<core::EArgumentoInvalido>([&] { Baixar(kCpf, 20.01); }),
              "Saldo insuficiente para realizar operação");
    EXPECT_EQ(Saldos(kCpf), "20.0000/0.0000");
    EXPECT_EQ(Erro<core::EArgumentoInvalido>([&] { Baixar(kCpf, 20.00005); }), "<nada>");
    // Compared with a margin because the accepted use was 0.00005 more than the 20 available, so
    // the remainder need not be exactly zero.
    EXPECT_NEAR(m_creditos->GetSaldo(kCpf), 0, 0.0001);
    // A customer with no credit row is treated as having a balance of zero, hence the same message
    // as for an excessive use.
    EXPECT_EQ(Erro<core::EArgumentoInvalido>([&] { Baixar(kCpfOutro, 1); }),
              "Saldo insuficiente para realizar operação");
    // A use of nothing passes the balance test, but the document has no credit row.
    EXPECT_EQ(Erro<core::Exception>([&] { Baixar(kCpfOutro, 0); }), "Não há nenhum crédito para o CPF/CNPJ informado");
}

TEST_P(CreditosTest, DocumentoValorEClienteInvalidosSaoRecusados)
{
    // One refused operation per row; nome only identifies the failing row in the test output.
    struct TCaso
    {
        const char* nome;
        std::function<void()> operacao;
        const char* mensagem;
    };
    // A digit count other than 11 or 14 gives "CPF/CNPJ inválido"; the right count with wrong
    // check digits gives the message specific to CPF or CNPJ. The payment rows name code "X",
    // which has no authorisation, so their messages show that document and amount are checked
    // before the code is looked up.
    const TCaso casos[] = {
        {"curto", [&] { Lancar(QStringLiteral("123.456.789"), 1, 0); }, "CPF/CNPJ inválido"},
        {"12 dígitos", [&] { Lancar(QStringLiteral("529982247251"), 1, 0); }, "CPF/CNPJ inválido"},
        {"uso sem dígitos", [&] { Baixar(QStringLiteral("abc"), 1); }, "CPF/CNPJ inválido"},
        {"saldo", [&] { m_creditos->GetSaldo(QStringLiteral("1234")); }, "CPF/CNPJ inválido"},
        {"histórico",
         [&] { m_creditos->ObterHistorico(QStringLiteral("1234567890123"), false, DiasAtras(1), DiasAtras(0)); },
         "CPF/CNPJ inválido"},
        {"pagamento", [&] { m_creditos->EfetuarPagamento(QStringLiteral("1"), "X", "31", 1); }, "CPF/CNPJ inválido"},
        {"CPF", [&] { Lancar(QStringLiteral("529.982.247-26"), 1, 0); }, "CPF inválido"},
        {"CNPJ", [&] { Lancar(QStringLiteral("11.222.333/0001-82"), 1, 0); }, "CNPJ inválido"},
        {"valor negativo", [&] { Lancar(kCpf, -0.01, 0); }, "Valor inválido"},
        {"uso negativo", [&] { Baixar(kCpf, -0.01); }, "Valor inválido"},
        {"pagamento negativo", [&] { m_creditos->EfetuarPagamento(kCpf, "X", "31", -1); }, "Valor inválido"},
    };
    for (const TCaso& caso : casos)
        EXPECT_EQ(Erro<core::EArgumentoInvalido>(caso.operacao), QString::fromUtf8(caso.mensagem)) << caso.nome;
    // A tiny negative rounding error is no negative amount.
    EXPECT_EQ(Erro<core::EArgumentoInvalido>([&] { Lancar(kCpf, -0.00005, 0); }), "<nada>");
    // A valid CPF of nobody in the register.
    EXPECT_EQ(Erro<core::ERecNotFoundError>([&] { Lancar(QStringLiteral("123.456.789-09"), 1, 0); }),
              "Cliente não cadastrado");
    // kCpf is left out of the count because the tiny negative amount above was accepted for it.
    // For the other documents, a refusal must leave no credit row behind.
    EXPECT_EQ(Valor(QStringLiteral("select count(*) from creditos where cpf_cnpj <> '52998224725'")).toInt(), 0);
}

TEST_P(CreditosTest, SaldosPorCodigoPeloCpfOuPeloCnpj)
{
    Lancar(kCpf, 100, 60);
    Lancar(kCnpj, 30, 10);
    struct TCaso
    {
        int cliente;
        bool tem;
        double saldo;
        double ressarcivel;
    };
    // Customer 1 is found by CPF and customer 2 by CNPJ. Customer 3 has a document but no credit,
    // 4 has no document and 99 is not registered: all three give false with zero balances, not an
    // error.
    const TCaso casos[] = {{1, true, 100, 60}, {2, true, 30, 10}, {3, false, 0, 0}, {4, false, 0, 0}, {99, false, 0, 0}};
    for (const TCaso& caso : casos) {
        // Reset to -1 for each customer, so the zeros expected for those without credit must have
        // been written by the call.
        double saldo = -1;
        double ressarcivel = -1;
        EXPECT_EQ(m_creditos->GetSaldosPorCodigo(caso.cliente, saldo, ressarcivel), caso.tem) << caso.cliente;
        EXPECT_DOUBLE_EQ(saldo, caso.saldo) << caso.cliente;
        EXPECT_DOUBLE_EQ(ressarcivel, caso.ressarcivel) << caso.cliente;
        EXPECT_DOUBLE_EQ(m_creditos->GetSaldoPorCodigo(caso.cliente), caso.saldo) << caso.cliente;
        EXPECT_DOUBLE_EQ(m_creditos->GetSaldoRessarcivelPorCodigo(caso.cliente), caso.ressarcivel) << caso.cliente;
    }
    double saldo = -1;
    double ressarcivel = -1;
    // The lookup by document follows the same rule as the one by code: false for no credit, with
    // both outputs set to zero.
    EXPECT_FALSE(m_creditos->GetSaldos(kCpfOutro, saldo, ressarcivel));
    EXPECT_EQ(saldo, 0);
    EXPECT_EQ(ressarcivel, 0);
    EXPECT_EQ(m_creditos->GetSaldoRessarcivel(kCnpj), 10);
}

TEST_P(CreditosTest, SaldoNaDataSomaOsLancamentosAteOFimDoDia)
{
    // The entries are +100 ten days ago, -30 five days ago and +5 today, so the balance at a date
    // steps through 0, 100, 70 and 75.
    Lancar(kCpf, 100, 0, DiasAtras(10));
    m_creditos->BaixarCredito(kCpf, "00", 30, DiasAtras(5), 1, Variant::null(), Variant::null(), Variant::null(),
                              Variant::null());
    Lancar(kCpf, 5, 0);
    // Gives midnight at the start of the day, earlier than an entry posted on that day at the
    // current time. The entry of ten days ago must still count for dia(10), so the cut has to be
    // the end of the day.
    const auto dia = [](int dias) {
        return core::DateTime::fromQDateTime(QDate::currentDate().addDays(-dias).startOfDay());
    };
    EXPECT_DOUBLE_EQ(m_creditos->GetSaldoNaData(kCpf, dia(11)), 0);
    EXPECT_DOUBLE_EQ(m_creditos->GetSaldoNaData(kCpf, dia(10)), 100);
    // Day 6 lies between the two entries and still shows 100; the use of 30 appears from day 5 on.
    EXPECT_DOUBLE_EQ(m_creditos->GetSaldoNaData(kCpf, dia(6)), 100);
    EXPECT_DOUBLE_EQ(m_creditos->GetSaldoNaData(kCpf, dia(5)), 70);
    EXPECT_DOUBLE_EQ(m_creditos->GetSaldoNaData(kCpf, dia(0)), 75);
    EXPECT_DOUBLE_EQ(m_creditos->GetSaldoNaData(kCnpj, dia(0)), 0);
}

TEST_P(CreditosTest, EstornoDesfazOLancamentoUmaVezSo)
{
    const int lancamento = Lancar(kCpf, 100, 60);
    const int uso = Baixar(kCpf, 30);
    // The use took 30 from the balance and 30 from the refundable part, so its reversal returns
    // both: 70/30 goes back to 100/60.
    const int estorno = m_creditos->EstornarLancamento(uso, 1, false);
    EXPECT_EQ(Saldos(kCpf), "100.0000/60.0000");
    // The reversal is a new entry with code 21, opposite amounts and the id of the entry it undoes
    // in lanc_estornado_id. The original row stays.
    EXPECT_EQ(Linha(QStringLiteral("select cod_op, valor, vr_ressarcivel, lanc_estornado_id, acodempresa from "
                                   "creditos_lanc where id = %1")
                        .arg(estorno)),
              QStringLiteral("21/30/30/%1/01").arg(uso));
    // Passing true as the last argument does not lift these two refusals: an entry is reversed
    // once, and a reversal cannot itself be reversed.
    EXPECT_EQ(Erro<core::EValidationError>([&] { m_creditos->EstornarLancamento(uso, 1, true); }),
              "O lançamento já foi estornado");
    EXPECT_EQ(Erro<core::EValidationError>([&] { m_creditos->EstornarLancamento(estorno, 1, true); }),
              "Um estorno não pode ser estornado");
    EXPECT_EQ(Saldos(kCpf), "100.0000/60.0000");
    // With the use already undone, the full 100/60 is available again, so reversing the original
    // posting brings both figures to exactly zero.
    m_creditos->EstornarLancamento(lancamento, 1, false);
    EXPECT_EQ(Saldos(kCpf), "0.0000/0.0000");
    EXPECT_EQ(Erro<core::ERecNotFoundError>([&] { m_creditos->EstornarLancamento(99999, 1, true); }),
              "Não há nenhum crédito para o CPF/CNPJ informado");
}

TEST_P(CreditosTest, EstornoDeLancamentoAntigoOuDeOutraEmpresa)
{
    // The two ages sit on either side of the limit: 30 days can still be reversed, 31 cannot
    // unless the last argument is true.
    const int antigo = Lancar(kCpf, 10, 0, DiasAtras(31));
    const int recente = Lancar(kCpf, 20, 0, DiasAtras(30));
    const int outraEmpresa = Lancar(kCpf, 40, 0);
    // The ledger posts under company 01, so the entry is moved to 02 by hand to stand for one made
    // elsewhere.
    Exec(QStringLiteral("update creditos_lanc set acodempresa = '02' where id = %1").arg(outraEmpresa));

    EXPECT_EQ(Erro<core::EValidationError>([&] { m_creditos->EstornarLancamento(antigo, 1, false); }),
              "O lançamento não é estornável");
    EXPECT_EQ(Erro<core::EValidationError>([&] { m_creditos->EstornarLancamento(outraEmpresa, 1, false); }),
              "O lançamento não é estornável");
    // The last argument lifts the age limit only; an entry of another company stays refused with
    // it.
    EXPECT_EQ(Erro<core::EValidationError>([&] { m_creditos->EstornarLancamento(outraEmpresa, 1, true); }),
              "O lançamento não é estornável");
    // 10 + 20 + 40 = 70: none of the refusals touched the balance. The two accepted reversals then
    // take off 20 and 10, leaving the 40 of the other company.
    EXPECT_EQ(Saldos(kCpf), "70.0000/0.0000");
    EXPECT_EQ(Erro<core::EValidationError>([&] { m_creditos->EstornarLancamento(recente, 1, false); }), "<nada>");
    EXPECT_EQ(Erro<core::EValidationError>([&] { m_creditos->EstornarLancamento(antigo, 1, true); }), "<nada>");
    EXPECT_EQ(Saldos(kCpf), "40.0000/0.0000");
}

TEST_P(CreditosTest, ExclusaoSoDeLancamentoEstornadoLevandoOsEstornos)
{
    const int mantido = Lancar(kCpf, 50, 0);
    const int lancamento = Lancar(kCpf, 100, 60);
    // Deleting an entry that still counts would leave the balance without a movement to explain
    // it, so a reversal is required first.
    EXPECT_EQ(Erro<core::EValidationError>([&] { m_creditos->ExcluirLancamento(lancamento); }),
              "O lançamento deve ser estornado antes de ser excluído");
    const int estorno = m_creditos->EstornarLancamento(lancamento, 1, false);
    // Removing the reversal alone would leave entries adding up to 150 against a balance of 50.
    EXPECT_EQ(Erro<core::EValidationError>([&] { m_creditos->ExcluirLancamento(estorno); }),
              "Um estorno só pode ser excluído junto com o lançamento estornado");
    EXPECT_EQ(Saldos(kCpf), "50.0000/0.0000");

    // Takes the entry and its reversal together. As +100 and -100 cancel out, the balance stays at
    // 50 and needs no adjustment.
    m_creditos->ExcluirLancamento(lancamento);
    EXPECT_EQ(Saldos(kCpf), "50.0000/0.0000");
    EXPECT_EQ(Valor(QStringLiteral("select list(id) from creditos_lanc")).toString(), QString::number(mantido));
    // The balance and the entries agree again.
    EXPECT_DOUBLE_EQ(m_creditos->GetSaldoNaData(kCpf, DiasAtras(0)), 50);
    EXPECT_EQ(Erro<core::ERecNotFoundError>([&] { m_creditos->ExcluirLancamento(lancamento); }),
              "Lançamento de crédito não cadastrado");
}

TEST_P(CreditosTest, HistoricoComRotulosOrdemPeriodoEUsuario)
{
    // Made before this attachment has its row: no user, still listed.
    const int semAnexo = Lancar(kCpf, 100, 0, DiasAtras(2));
    Exec(QStringLiteral("insert into mon_attachments (mon_attachment_id, cod_empresa, cod_usuario) values (77, '01', 5)"));
    // Posted once the attachment row exists, so this entry carries attachment 77 and the history
    // can show user 5.
    const int avulso = Lancar(kCpf, 10, 0, DiasAtras(1), QStringLiteral("01"));
    // Code 99 has no label; its entry must be listed with a null DESC_OP, not dropped.
    const int semRotulo = Lancar(kCpf, 1, 0, DiasAtras(0), QStringLiteral("99"));
    const int estorno = m_creditos->EstornarLancamento(avulso, 1, false);
    // This entry and the next must stay out of the result: one is older than the period, the other
    // belongs to another document.
    Lancar(kCpf, 3, 0, DiasAtras(5), QStringLiteral("31"));
    Lancar(kCnpj, 7, 0, DiasAtras(1));
    EXPECT_EQ(Valor(QStringLiteral("select attachment_id from creditos_lanc where id = %1").arg(avulso)).toInt(), 77);

    const auto linhas = [&](bool decrescente) {
        // The period starts at a time slightly later than that of semAnexo, posted earlier in the
        // test with the same two-day offset. The entry is still expected, so the period has to
        // cover the whole first day.
        data::IConsultaPtr historico = m_creditos->ObterHistorico(kCpfPontuado, decrescente, DiasAtras(2), DiasAtras(0));
        historico->Open();
        QStringList resultado;
        for (; !historico->GetEof(); historico->Next()) {
            resultado << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                             .arg(historico->FieldByName("ID").AsInteger())
                             .arg(historico->FieldByName("COD_OP").AsString(),
                                  historico->FieldByName("DESC_OP").IsNull() ? QStringLiteral("<null>")
                                                                            : historico->FieldByName("DESC_OP").AsString(),
                                  historico->FieldByName("ACODEMPRESA").AsString())
                             .arg(historico->FieldByName("VALOR").AsFloat())
                             .arg(historico->FieldByName("COD_USUARIO").IsNull()
                                      ? QStringLiteral("<null>")
                                      : historico->FieldByName("COD_USUARIO").AsString(),
                                  historico->FieldByName("LANC_ESTORNADO_ID").AsString());
        }
        return resultado;
    };
    // Oldest first. The fields are id, code, label, company, amount, user and reversed entry; the
    // last is empty except on the reversal, which shows -10 and points to avulso.
    const QStringList crescente{
        QStringLiteral("%1|00|00-Lançamento|01|100|<null>|").arg(semAnexo),
        QStringLiteral("%1|01|01-Lanç. Avulso|01|10|5|").arg(avulso),
        QStringLiteral("%1|99|<null>|01|1|5|").arg(semRotulo),
        QStringLiteral("%1|21|21-Estorno Lanç.|01|-10|5|%2").arg(estorno).arg(avulso),
    };
    EXPECT_EQ(linhas(false), crescente);
    QStringList decrescente = crescente;
    // The descending history must be the exact mirror of the ascending one, with the same rows and
    // fields.
    std::reverse(decrescente.begin(), decrescente.end());
    EXPECT_EQ(linhas(true), decrescente);

    // An attachment row gone later leaves its entries in the history.
    Exec(QStringLiteral("delete from mon_attachments"));
    // The entries keep pointing to an attachment that no longer exists, and all four must still be
    // listed.
    EXPECT_EQ(linhas(false).size(), 4);
}

TEST_P(CreditosTest, RotulosDasOperacoes)
{
    // The ledger accepts any of these codes on a posting, even those labelled as uses or refunds,
    // so Lancar is enough to produce a row for each. Code 40 has no label and ends the list as
    // null.
    const char* codigos[] = {"00", "01", "10", "20", "21", "30", "31", "40"};
    for (const char* codigo : codigos)
        Lancar(kCpf, 1, 0, DiasAtras(0), QString::fromLatin1(codigo));
    data::IConsultaPtr historico = m_creditos->ObterHistorico(kCpf, false, DiasAtras(0), DiasAtras(0));
    historico->Open();
    QStringList rotulos;
    for (; !historico->GetEof(); historico->Next())
        rotulos << (historico->FieldByName("DESC_OP").IsNull() ? QStringLiteral("<null>")
                                                              : historico->FieldByName("DESC_OP").AsString());
    EXPECT_EQ(rotulos, (QStringList{"00-Lançamento", "01-Lanç. Avulso", "10-Uso", "20-Estorno", "21-Estorno Lanç.",
                                    "30-Ressarcimento", "31-Ressarc. Avulso", "<null>"}));
}

// The DEBUG lines of the ledger's operations show the customer's document masked.
TEST_P(CreditosTest, LinhasDeDepuracaoMostramODocumentoMascarado)
{
    // Needed by the last case below, whose payment must find an open authorisation of 5 for this
    // customer.
    Exec("insert into creditos_autz (id, cpf_cnpj, codigo, valor, status) values (1, '52998224725', 'AB12', 5, 'A')");
    auto log = InstalarCapturaLog();
    struct Caso
    {
        const char16_t* linha;
        std::function<void()> operacao;
    };
    // The cases run in order and build on each other: 10 posted, 1 used, then 5 paid out of the
    // remaining 9. The mask keeps the first digit and replaces the other ten with asterisks.
    const Caso casos[] = {
        {u"Lançando crédito p/ CPF 5**********. VR=", [&] { Lancar(kCpfPontuado, 10, 0); }},
        {u"Baixando o crédito. CPF=5**********", [&] { Baixar(kCpf, 1); }},
        {u"Obtendo saldo atual. CPF=5**********", [&] { Saldos(kCpf); }},
        {u"Obtendo saldo na data. CPF=5**********", [&] { m_creditos->GetSaldoNaData(kCpf, DiasAtras(0)); }},
        {u"Obtendo histórico dos créditos do cliente: 5**********",
         [&] { m_creditos->ObterHistorico(kCpf, false, DiasAtras(1), DiasAtras(0)); }},
        {u"Efetuando pagamento p/ CPF 5********** CA AB12",
         [&] { m_creditos->EfetuarPagamento(kCpf, QStringLiteral("AB12"), QStringLiteral("31"), 5); }},
    };
    for (const Caso& c : casos) {
        // Cleared before each operation so that a line from an earlier one cannot satisfy the
        // check.
        log->Limpar();
        c.operacao();
        const QString linha = QString::fromUtf16(c.linha);
        EXPECT_TRUE(log->ContemTrecho(core::LogLevel::Debug, linha)) << linha.toStdString();
        // Goes over the captured lines of every level, not just Debug, and looks for the document
        // both with and without punctuation.
        for (const auto& [nivel, texto] : log->Linhas())
            EXPECT_FALSE(texto.contains(kCpf) || texto.contains(kCpfPontuado)) << texto.toStdString();
    }
    RemoverCapturaLog(log);
}

TEST_P(CreditosTest, PagamentoContraAutorizacaoBaixaOCreditoEAAutorizacao)
{
    Lancar(kCpf, 100, 60);
    Exec("insert into creditos_autz (id, cpf_cnpj, codigo, valor, status) values (1, '52998224725', 'AB12', 80, 'A')");
    // 100 - 80 leaves 20. The refundable part had only 60 to give, so it drops to 0 and the entry
    // records -80/-60.
    const int id = m_creditos->EfetuarPagamento(kCpfPontuado, QStringLiteral("AB12"), QStringLiteral("31"), 80);
    // The refundable part goes down with the balance and never stays above it.
    EXPECT_EQ(Saldos(kCpf), "20.0000/0.0000");
    // Paying settles the authorisation in the same step: its status goes from A to B and dh_baixa
    // is filled.
    EXPECT_EQ(Valor("select status || '/' || iif(dh_baixa is null, 'sem', 'com') from creditos_autz where id = 1")
                  .toString(),
              "B/com");
    EXPECT_EQ(Linha(QStringLiteral("select cod_op, valor, vr_ressarcivel, autz_id, acodempresa from creditos_lanc "
                                   "where id = %1")
                        .arg(id)),
              "31/-80/-60/1/01");
    // The 10 asked for would fit in the remaining balance of 20, so what stops this payment is the
    // authorisation already being settled.
    EXPECT_EQ(Erro<core::EValidationError>([&] { m_creditos->EfetuarPagamento(kCpf, "AB12", "31", 10); }),
              "Código de autorização não localizada para o CPF/CNPJ informado");
}

TEST_P(CreditosTest, PagamentoParcialDeixaORessarcivelDentroDoSaldo)
{
    Lancar(kCpf, 100, 60);
    Exec("insert into creditos_autz (id, cpf_cnpj, codigo, valor, status) values (1, '52998224725', 'P1', 50, 'A')");
    // The payment comes out of the refundable part first, as a use does: 60 - 50 = 10 refundable
    // within a balance of 50.
    m_creditos->EfetuarPagamento(kCpf, QStringLiteral("P1"), QStringLiteral("31"), 50);
    EXPECT_EQ(Saldos(kCpf), "50.0000/10.0000");
}

TEST_P(CreditosTest, PagamentoRecusadoNaoAlteraOCredito)
{
    Lancar(kCpf, 100, 60);
    Lancar(kCnpj, 20, 20);
    // Authorisations 1 and 2 share code C1 but belong to different customers, and both exceed
    // their owner's balance. Number 4 is already settled, and number 5 belongs to a customer
    // without credit.
    Exec("insert into creditos_autz (id, cpf_cnpj, codigo, valor, status) values (1, '52998224725', 'C1', 150, 'A')");
    Exec("insert into creditos_autz (id, cpf_cnpj, codigo, valor, status) values (2, '11222333000181', 'C1', 100, 'A')");
    Exec("insert into creditos_autz (id, cpf_cnpj, codigo, valor, status) values (3, '52998224725', 'C3', 40, 'A')");
    Exec("insert into creditos_autz (id, cpf_cnpj, codigo, valor, status) values (4, '52998224725', 'C4', 10, 'B')");
    Exec("insert into creditos_autz (id, cpf_cnpj, codigo, valor, status) values (5, '11144477735', 'C5', 10, 'A')");
    struct TCaso
    {
        const char* documento;
        const char* codigo;
        double valor;
        const char* mensagem;
    };
    // Each row passes the checks that come before the one it targets. C1 for 100.01 is within the
    // 150 authorised but above the balance of 100; C3 for 40.01 is within the balance but above
    // the 40 authorised.
    const TCaso casos[] = {
        {"52998224725", "NADA", 10, "Codigo de autorização inexistente"},
        // The code of another customer's authorisation is no authorisation of this one.
        {"52998224725", "C5", 1, "Codigo de autorização inexistente"},
        // The balance tested is the document's own (20), not that of another customer
        // holding the same code (100).
        {"11222333000181", "C1", 50, "Valor do ressarcimento não pode exceder a R$ 20,00"},
        {"52998224725", "C1", 100.01, "Valor do ressarcimento não pode exceder a R$ 100,00"},
        {"52998224725", "C4", 5, "Código de autorização não localizada para o CPF/CNPJ informado"},
        {"52998224725", "C3", 40.01, "Valor do ressarcimento é maior que o valor autorizado"},
    };
    for (const TCaso& caso : casos) {
        QString mensagem = QStringLiteral("<nada>");
        // Caught as the base core::Exception because the refusals need not share one type; here
        // only the message is compared. If nothing is thrown, "<nada>" remains and the comparison
        // fails.
        try {
            m_creditos->EfetuarPagamento(QString::fromLatin1(caso.documento), QString::fromLatin1(caso.codigo), "31",
                                         caso.valor);
        } catch (const core::Exception& e) {
            mensagem = e.message();
        }
        EXPECT_EQ(mensagem, QString::fromUtf8(caso.mensagem)) << caso.codigo;
    }
    EXPECT_EQ(Saldos(kCpf), "100.0000/60.0000");
    EXPECT_EQ(Saldos(kCnpj), "20.0000/20.0000");
    // The expected text is "AAABA", one status per authorisation in id order: only number 4 is
    // settled, as it was inserted.
    EXPECT_EQ(Valor("select list(status, '') from (select status from creditos_autz order by id)").toString(), "AAAB"
                                                                                                              "A");
    EXPECT_EQ(Valor("select count(*) from creditos_lanc where autz_id is not null").toInt(), 0);
}

TEST_P(CreditosTest, NadaEGravadoSemOCommitDoChamador)
{
    // Posting, use, reversal and payment are all carried out before counting, so a commit inside
    // any of them would show in the counts below.
    Lancar(kCpf, 100, 60);
    Baixar(kCpf, 10);
    const int estornado = Lancar(kCnpj, 5, 0);
    m_creditos->EstornarLancamento(estornado, 1, false);
    Exec("insert into creditos_autz (id, cpf_cnpj, codigo, valor, status) values (1, '52998224725', 'Z', 10, 'A')");
    m_creditos->EfetuarPagamento(kCpf, "Z", "31", 10);
    EXPECT_EQ(CommittedCount(QStringLiteral("creditos")), 0);
    EXPECT_EQ(CommittedCount(QStringLiteral("creditos_lanc")), 0);

    // Ends the transaction as a till abandoning the sale would. The customers survive because
    // SetUp committed them, but the credit is gone and its balance reads zero.
    data::Connection().GetDefaultTransaction()->Rollback();
    EXPECT_EQ(CommittedCount(QStringLiteral("creditos")), 0);
    EXPECT_EQ(CommittedCount(QStringLiteral("creditos_lanc")), 0);
    EXPECT_DOUBLE_EQ(m_creditos->GetSaldo(kCpf), 0);
}

TEST_P(CreditosTest, CriadorUsaOBancoETransacaoDados)
{
    // A second connection with its own session, so its transaction is separate from the default
    // one used by m_creditos.
    auto outra = OpenOther();
    auto sessao = outra->NewSession();
    payments::ICreditosPtr creditos = payments::NovosCreditos(outra->GetDatabase(), sessao->GetTransaction());
    creditos->LancarCredito(kCpf, "00", 12, 0, DiasAtras(0), 1, Variant::null(), Variant::null(), Variant::null());
    // The new ledger sees its own uncommitted posting, while the committed count just below is
    // still zero.
    EXPECT_DOUBLE_EQ(creditos->GetSaldo(kCpf), 12);
    EXPECT_EQ(CommittedCount(QStringLiteral("creditos")), 0);
    // The caller's commit on the session is what makes the credit permanent. The fixture's ledger,
    // working in the global connection, then reads the same 12.
    sessao->Commit();
    EXPECT_EQ(CommittedCount(QStringLiteral("creditos")), 1);
    EXPECT_DOUBLE_EQ(m_creditos->GetSaldo(kCpf), 12);
}

} // namespace
