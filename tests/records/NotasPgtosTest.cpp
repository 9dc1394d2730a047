// The payments, references and cheques of a fiscal record on real databases: the change row
// "80" listed only when asked for, the rows not yet attached to a record, the identity ID read
// back on insert (so the row can be changed at once), the seal over NOTA_ID, PGTO_ID and
// VALOR, the references' fixed statements and the cheques read only.
#include <gtest/gtest.h>

#include "RecordsFixture.h"
#include "core/Exceptions.h"
#include "records/Notas_Cheques.h"
#include "records/Notas_Pgtos.h"
#include "records/Notas_Ref.h"
#include "tests/TestUtil.h"

namespace {

using core::Variant;
using records::TNotas_Cheques;
using records::TNotas_Pgtos;
using records::TNotas_Ref;
using testutil::S;

class NotasPgtosTest : public RecordsFixture
{
protected:
    static void Confirmar() { data::Connection().GetDefaultTransaction()->CommitRetaining(); }

    // A payment written through the module: its ID as the module holds it after the save.
    static int Pagamento(TNotas_Pgtos& pgtos, const Variant& notaId, const QString& forma, double valor)
    {
        pgtos.Insert();
        pgtos.FieldByName(QStringLiteral("NOTA_ID")).SetValue(notaId);
        pgtos.SetPgtoID(forma);
        pgtos.SetValor(valor);
        pgtos.Save();
        return pgtos.GetID();
    }

    static QStringList Formas(TNotas_Pgtos& pgtos)
    {
        QStringList formas;
        for (pgtos.First(); !pgtos.GetEof(); pgtos.Next())
            formas << pgtos.GetPgtoID();
        return formas;
    }
};

PDV_DB_BACKENDS(NotasPgtosTest);

TEST_P(NotasPgtosTest, TrocoOitentaSoQuandoPedidoEmOrdemDeForma)
{
    TNotas_Pgtos pgtos;
    // Written out of order, with another record's payments and an unattached one around.
    Pagamento(pgtos, 7, QStringLiteral("80"), 2.5);
    Pagamento(pgtos, 7, QStringLiteral("03"), 30);
    Pagamento(pgtos, 7, QStringLiteral("00"), 22.5);
    Pagamento(pgtos, 8, QStringLiteral("00"), 1);
    Pagamento(pgtos, Variant::null(), QStringLiteral("02"), 4);
    Pagamento(pgtos, Variant::null(), QStringLiteral("80"), 1);

    struct Caso
    {
        const char* nome;
        std::function<bool(TNotas_Pgtos&)> localizar;
        QStringList esperado;
    };
    const std::vector<Caso> casos{
        {"sem troco", [](TNotas_Pgtos& p) { return p.LocalizarPorNota(7, Variant::null(), false); },
         {QStringLiteral("00"), QStringLiteral("03")}},
        {"com troco", [](TNotas_Pgtos& p) { return p.LocalizarPorNota(7, Variant::null(), true); },
         {QStringLiteral("00"), QStringLiteral("03"), QStringLiteral("80")}},
        {"uma forma", [](TNotas_Pgtos& p) { return p.LocalizarPorNota(7, QStringLiteral("03"), false); },
         {QStringLiteral("03")}},
        {"troco pedido pela forma mas escondido",
         [](TNotas_Pgtos& p) { return p.LocalizarPorNota(7, QStringLiteral("80"), false); }, {}},
        {"forma com aspas", [](TNotas_Pgtos& p) { return p.LocalizarPorNota(7, QStringLiteral("0'"), true); }, {}},
        {"todos da nota", [](TNotas_Pgtos& p) { return p.LocalizarTodosPorNota(7, true); },
         {QStringLiteral("00"), QStringLiteral("03"), QStringLiteral("80")}},
        {"sem nota", [](TNotas_Pgtos& p) { return p.LocalizarTodosPorNota(Variant::null(), false); },
         {QStringLiteral("02")}},
        {"sem nota com troco", [](TNotas_Pgtos& p) { return p.LocalizarTodosPorNota(Variant::null(), true); },
         {QStringLiteral("02"), QStringLiteral("80")}},
        {"nota sem pagamentos", [](TNotas_Pgtos& p) { return p.LocalizarPorNota(9, Variant::null(), true); }, {}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(caso.localizar(pgtos), !caso.esperado.isEmpty());
        EXPECT_EQ(Formas(pgtos), caso.esperado);
    }
    EXPECT_FALSE(pgtos.AbrirTodos(QString(), 0));
    EXPECT_FALSE(pgtos.Existe(7));
    EXPECT_THROW(pgtos.Localizar(7), core::EOperacaoInvalida);
}

// The database gives ID; the module reads it back, so the new row can be changed and deleted
// at once by its key.
TEST_P(NotasPgtosTest, IdentidadeLidaDeVoltaNaInclusao)
{
    TNotas_Pgtos pgtos;
    const int primeiro = Pagamento(pgtos, 3, QStringLiteral("00"), 10);
    const int segundo = Pagamento(pgtos, 3, QStringLiteral("03"), 20);
    EXPECT_GT(primeiro, 0);
    EXPECT_NE(primeiro, segundo);

    pgtos.Edit();
    pgtos.SetValor(25);
    pgtos.SetNsu(QStringLiteral("123456"));
    pgtos.Save();
    Confirmar();
    EXPECT_EQ(CommittedRows(QStringLiteral("select ID, PGTO_ID, NSU from NOTAS_PGTOS order by ID")),
              (QStringList{QStringLiteral("%1|00|<null>").arg(primeiro), QStringLiteral("%1|03|123456").arg(segundo)}));

    pgtos.Delete();
    Confirmar();
    EXPECT_EQ(CommittedCount(QStringLiteral("NOTAS_PGTOS")), 1);
    EXPECT_EQ(CommittedCount(QStringLiteral("NOTAS_PGTOS where ID = %1").arg(primeiro)), 1);
}

TEST_P(NotasPgtosTest, SeloMudaComValorENaoComNsu)
{
    TNotas_Pgtos pgtos;
    Pagamento(pgtos, 4, QStringLiteral("03"), 50);
    const QString original = pgtos.CalcularMD5();
    EXPECT_EQ(original.size(), 32);

    pgtos.Edit();
    pgtos.SetNsu(QStringLiteral("999"));
    pgtos.SetNumAut(QStringLiteral("AUT1"));
    EXPECT_EQ(pgtos.CalcularMD5(), original);
    pgtos.SetValor(50.01);
    EXPECT_NE(pgtos.CalcularMD5(), original);
    pgtos.Save();
    Confirmar();

    // What is stored is the seal of the stored row.
    TNotas_Pgtos lidos;
    ASSERT_TRUE(lidos.LocalizarPorNota(4, Variant::null(), false));
    EXPECT_EQ(S(lidos.FieldByName(QStringLiteral("MD5")).AsString()), S(TNotas_Pgtos::CalcularMD5Registro(lidos.GetDataSet())));
    EXPECT_NE(S(lidos.FieldByName(QStringLiteral("MD5")).AsString()), S(original));
    EXPECT_EQ(S(lidos.GetNsu()), "999");
}

// Another station changed the amount and re-sealed the row. This station's change of the card
// data alone still goes through and leaves the stored seal as it is (it vouches for no sealed
// column); its change of the amount seals the stored row with the new amount.
TEST_P(NotasPgtosTest, SeloDeUmPagamentoMudadoPorOutraEstacao)
{
    TNotas_Pgtos pgtos;
    const int id = Pagamento(pgtos, 5, QStringLiteral("03"), 40);
    Confirmar();
    ExecCommitted(QStringLiteral("update NOTAS_PGTOS set VALOR = 45, MD5 = 'outra' where ID = %1").arg(id));

    pgtos.Edit();
    pgtos.SetNsu(QStringLiteral("777"));
    pgtos.Save();
    Confirmar();
    EXPECT_EQ(ValorGravado(QStringLiteral("select VALOR || '|' || NSU || '|' || MD5 from NOTAS_PGTOS where ID = %1")
                               .arg(id)),
              "45.00000000000000|777|outra");

    // The amount this station holds is stale: read again before changing it.
    TNotas_Pgtos lidos;
    ASSERT_TRUE(lidos.LocalizarPorNota(5, Variant::null(), false));
    lidos.Edit();
    lidos.SetValor(46);
    lidos.Save();
    Confirmar();
    EXPECT_DOUBLE_EQ(lidos.GetValor(), 46);
    EXPECT_EQ(S(lidos.GetNsu()), "777");
    EXPECT_EQ(S(lidos.FieldByName(QStringLiteral("MD5")).AsString()),
              S(TNotas_Pgtos::CalcularMD5Registro(lidos.GetDataSet())));
}

TEST_P(NotasPgtosTest, ReferenciasPorNotaEEscritasPelasInstrucoesFixas)
{
    TNotas_Ref ref;
    for (int refId : {1, 2}) {
        ref.Insert();
        ref.FieldByName(QStringLiteral("NOTA_ID")).SetAsInteger(10);
        ref.FieldByName(QStringLiteral("REF_ID")).SetAsInteger(refId);
        ref.FieldByName(QStringLiteral("MODELO")).SetAsString(QStringLiteral("65"));
        ref.FieldByName(QStringLiteral("CHAVE_ACESSO")).SetAsString(QStringLiteral("CHAVE%1").arg(refId));
        ref.Save();
    }
    ref.Insert();
    ref.FieldByName(QStringLiteral("NOTA_ID")).SetAsInteger(11);
    ref.FieldByName(QStringLiteral("REF_ID")).SetAsInteger(1);
    ref.Save();
    Confirmar();

    EXPECT_TRUE(ref.LocalizarPorNota(10, Variant::null()));
    EXPECT_EQ(ref.RecordCount(), 2);
    ASSERT_TRUE(ref.LocalizarPorNota(10, 2));
    EXPECT_EQ(ref.RecordCount(), 1);
    EXPECT_EQ(S(ref.FieldByName(QStringLiteral("CHAVE_ACESSO")).AsString()), "CHAVE2");
    EXPECT_FALSE(ref.LocalizarPorNota(12, Variant::null()));

    // The key itself may change: the update is keyed by the old values.
    ASSERT_TRUE(ref.LocalizarPorNota(10, 2));
    ref.Edit();
    ref.FieldByName(QStringLiteral("REF_ID")).SetAsInteger(5);
    ref.FieldByName(QStringLiteral("UF")).SetAsString(QStringLiteral("SP"));
    ref.Save();
    ASSERT_TRUE(ref.LocalizarPorNota(10, 1));
    ref.Delete();
    Confirmar();
    EXPECT_EQ(CommittedRows(QStringLiteral("select NOTA_ID, REF_ID, CHAVE_ACESSO, UF from NOTAS_REF order by NOTA_ID, REF_ID")),
              (QStringList{QStringLiteral("10|5|CHAVE2|SP"), QStringLiteral("11|1|<null>|<null>")}));
    EXPECT_THROW(ref.Localizar(10), core::EOperacaoInvalida);
}

TEST_P(NotasPgtosTest, ChequesLidosPorNotaESemEscrita)
{
    ExecCommittedAll({QStringLiteral("insert into NOTAS_CHEQUES (ID, NOTA_ID, DATAVENCIMENTO, VALORNOMINAL) "
                                     "values (1, 20, '2026-03-10 00:00:00', 150.5)"),
                      QStringLiteral("insert into NOTAS_CHEQUES (ID, NOTA_ID, DATAVENCIMENTO, VALORNOMINAL) "
                                     "values (2, 20, '2026-04-10 00:00:00', 99.9)"),
                      QStringLiteral("insert into NOTAS_CHEQUES (ID, NOTA_ID, DATAVENCIMENTO, VALORNOMINAL) "
                                     "values (3, 21, '2026-05-10 00:00:00', 1)")});
    TNotas_Cheques cheques;
    ASSERT_TRUE(cheques.LocalizarPorNota(20, Variant::null()));
    EXPECT_EQ(cheques.RecordCount(), 2);
    ASSERT_TRUE(cheques.LocalizarPorNota(20, 2));
    EXPECT_EQ(cheques.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(cheques.GetValorNominal(), 99.9);
    EXPECT_EQ(cheques.GetDataVencimento(), core::DateTime::encodeDate(2026, 4, 10));
    EXPECT_FALSE(cheques.LocalizarPorNota(21, 2));

    // Nothing here writes a cheque.
    ASSERT_TRUE(cheques.LocalizarPorNota(20, 1));
    cheques.Edit();
    cheques.FieldByName(QStringLiteral("VALORNOMINAL")).SetAsFloat(1);
    EXPECT_ANY_THROW(cheques.Save());
    cheques.Cancel();
    ASSERT_TRUE(cheques.LocalizarPorNota(20, 1));
    EXPECT_DOUBLE_EQ(cheques.GetValorNominal(), 150.5);
}

} // namespace
