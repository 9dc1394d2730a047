// The commissions of a closing's stage 4 on a real database: the ranges by discount and
// term, the broker's and the seller's commissions as invoice entries or account credits with
// their system-log lines, the per-item values, the refusals that leave nothing written, and
// the commissions of the product groups.
#include <gtest/gtest.h>

#include "core/Exceptions.h"
#include "salecore/ComissoesFaixas.h"
#include "records/Pedidos.h"
#include "salecore/ComissoesVenda.h"
#include "tests/salecore/ReceberFixture.h"

namespace {

using core::Variant;
using receber::J;

// Checks commission posting by building a sale in the fixture, running the posting functions on it
// and reading the results back from the database. A test sets the parameters and the broker or
// seller, adds items and payments, takes the closing with EmCurso, posts, and calls Confirmar
// before it looks at balances, history, invoice entries, log lines or per-item values. The helpers
// return those results as text, so amounts are compared digit by digit. Where a test covers both
// modes on one document, it clears the log and the document's total in between and locates the
// document again.
class ComissoesVendaTest : public ReceberFixture
{
protected:
    void SetUp() override
    {
        // The base setup comes first because the inserts and the parameter change below need the
        // database it prepares.
        ReceberFixture::SetUp();
        // Broker 9 earns 1,5 % in cash and 3 % on term, credited to account 90. Seller 8 starts
        // with both percentages at zero and account 80, so a test that wants a seller commission
        // has to set a percentage itself, either his own or the global one in TABPARAM.
        ExecCommittedAll({
            "insert into CONTAS (ID, NOME, TIPO, ACODEMPRESA, SALDO) values (80, 'JOAO', 'C', '01', 0)",
            "insert into CONTAS (ID, NOME, TIPO, ACODEMPRESA, SALDO) values (90, 'PEDRO', 'C', '01', 0)",
            "insert into VENDEDORES (ACODVENDEDOR, ANOME, ATIPO_VENDEDOR, ACODEMPRESA, NCOMISSAO, NCOMISSAO_PRAZO, "
            "CONTA_ID) values (8, 'JOAO', 'V', '01', 0, 0, 80)",
            "insert into VENDEDORES (ACODVENDEDOR, ANOME, ATIPO_VENDEDOR, ACODEMPRESA, NCOMISSAO, NCOMISSAO_PRAZO, "
            "CONTA_ID) values (9, 'PEDRO', 'C', '01', 1.5, 3, 90)",
        });
        // Later tests change only USAR_FATURA_COMISSOES and still expect commissions, so they
        // depend on this setting remaining on.
        Parametros(QStringLiteral("REGISTRAR_COMISSOES = 'T'"));
    }

    // Builds the extra data of a sale item. IdOriginal ties the item to the stored line with that
    // ITEM_ID, which is where its commission value is expected. A negative group percentage means
    // the item has no group commission, and the two group keys are then left out; zero would still
    // write them.
    static QString Dados(int idOriginal, double percGrupoVendedor = -1)
    {
        const core::IBundlePtr b = core::TBundle::Create();
        b->SetInteger(QStringLiteral("IdOriginal"), idOriginal);
        if (percGrupoVendedor >= 0) {
            b->SetInteger(QStringLiteral("CodGrupo"), 1);
            b->SetFloat(QStringLiteral("PercComissaoGrupoVendedor"), percGrupoVendedor);
        }
        return b->GetText();
    }
    // The sale of 1000,00 of the two stored lines, paid in cash.
    void VendaDeMil()
    {
        // 600 and 400 add up to the 1000 paid, so the sale has no discount and the invoice entries
        // show perc_desc_venda 0.
        Item(QStringLiteral("12"), 600, Dados(1));
        Item(QStringLiteral("13"), 400, Dados(2));
        Pagamento(0, 1000);
    }
    QString Saldo(int conta) const
    {
        // The cast is done by the database, so the balance arrives as text with its two decimals,
        // such as 15.00, and no floating-point comparison is involved.
        return ValorGravado(QStringLiteral("select cast(SALDO as varchar(20)) from CONTAS where ID = %1").arg(conta));
    }
    QStringList Historico(int conta) const
    {
        return CommittedRows(QStringLiteral("select DESCRICAO, cast(VALOR as varchar(20)) from HISTORICOCONTAS "
                                            "where CONTA_ID = %1 order by ID")
                                 .arg(conta));
    }
    QStringList Lancamentos() const
    {
        // The seller is stored on the commission invoice and not on the entry, hence the join. An
        // entry without its invoice would be missing from this list. Columns come back in the
        // select order, separated by a bar, and the expected strings must follow it.
        return CommittedRows(QStringLiteral(
            "select f.VENDEDOR_ID, l.ORIGEM, cast(l.BASE_CALCULO as varchar(20)), cast(l.PERCENTUAL as varchar(20)), "
            "cast(l.VALOR as varchar(20)), l.NOTA_ID, l.OBSERVACAO, l.INFO_AD from TBL_COMISSOES_LANC l join "
            "TBL_COMISSOES_FATURA f on f.ID = l.COMISSOES_FATURA_ID order by l.ID"));
    }
    QString Documento(const char* coluna) const
    {
        // The inner cast fixes two decimals and the outer one turns the amount into text. A null
        // column reads as <null>, which lets a test tell a total never written from one of 0.00.
        // The column name is placed directly in the SQL, so it must be a column of NOTAS.
        return ValorGravado(QStringLiteral("select cast(cast(%1 as numeric(15,2)) as varchar(20)) from NOTAS where "
                                           "ID = 501")
                                .arg(QLatin1String(coluna)));
    }
    QStringList ValoresItens(const char* coluna) const
    {
        // Sorting by ITEM_ID puts the line of Dados(1) first and that of Dados(2) second. A line
        // that received no commission stays in the list as <null>.
        return CommittedRows(QStringLiteral("select cast(cast(%1 as numeric(15,2)) as varchar(20)) from NOTAS_ITEMS "
                                            "where NOTA_ID = 501 order by ITEM_ID")
                                 .arg(QLatin1String(coluna)));
    }
};

// The first range in order holding discount and term gives the percentage; none gives 0.
TEST_P(ComissoesVendaTest, FaixasDeDescontoEPrazo)
{
    // Range 2 is inserted before range 1, so insertion order cannot produce the expected result by
    // accident. The two seller ranges meet at a discount of 5, where both match and only their
    // order decides. The lookup is given just term and discount, so the differing FORMA_PGTO
    // values play no part in it.
    ExecCommittedAll({
        "insert into COMISSOES_FAIXAS (ID, TIPO_PARTICIPANTE, DESC_INI, DESC_FIN, PRAZO_INI, PRAZO_FIN, "
        "PERC_COMISSAO, FORMA_PGTO) values (2, 'V', 5, 10, 0, 30, 2, '06')",
        "insert into COMISSOES_FAIXAS (ID, TIPO_PARTICIPANTE, DESC_INI, DESC_FIN, PRAZO_INI, PRAZO_FIN, "
        "PERC_COMISSAO, FORMA_PGTO) values (1, 'V', 0, 5, 0, 30, 3, '00')",
        "insert into COMISSOES_FAIXAS (ID, TIPO_PARTICIPANTE, DESC_INI, DESC_FIN, PRAZO_INI, PRAZO_FIN, "
        "PERC_COMISSAO) values (3, 'C', 0, 100, 0, 999, 1.25)",
    });
    struct Caso
    {
        int prazo;
        double desconto;
        double vendedor;
    };
    // Bounds are inclusive: 30 days with 5 % fits both seller ranges and takes 3 from the first,
    // while 30 days with 10 % still gets 2. Term and discount must both fit, so 31 days gives 0
    // even at 5 %, and 10,5 % gives 0 even at 5 days.
    for (const Caso& c : std::vector<Caso>{{30, 5, 3}, {31, 5.01, 0}, {0, 0, 3}, {10, 7, 2}, {30, 10, 2},
                                           {31, 5, 0}, {5, 10.5, 0}}) {
        SCOPED_TRACE(testing::Message() << c.prazo << " dias, " << c.desconto << " %");
        EXPECT_DOUBLE_EQ(salecore::TComissoes_Faixas::PercentualVendedor(c.prazo, c.desconto), c.vendedor);
    }
    // No seller range reaches 500 days or 50 %, so 1,25 can only come from the range of type C.
    EXPECT_DOUBLE_EQ(salecore::TComissoes_Faixas::PercentualCorretor(500, 50), 1.25);
    salecore::TComissoes_Faixas faixas;
    // Loading a type that has no ranges returns false, and asking for a percentage afterwards
    // still works and gives 0.
    EXPECT_FALSE(faixas.Carregar(QStringLiteral("G")));
    EXPECT_DOUBLE_EQ(faixas.Percentual(0, 0), 0);
    // The same call gave 1,25 a moment ago. Expecting 0 after the delete requires the function to
    // read the table again instead of keeping the earlier ranges.
    ExecCommitted(QStringLiteral("delete from COMISSOES_FAIXAS where TIPO_PARTICIPANTE = 'C'"));
    EXPECT_DOUBLE_EQ(salecore::TComissoes_Faixas::PercentualCorretor(500, 50), 0);
}

// Broker 1.000,00 at 1,5 %: 15,00 written (credit or invoice entry), the empty range logged;
// only the account mode adds to the document's broker total.
TEST_P(ComissoesVendaTest, CorretorNosDoisModos)
{
    // Only the broker is set, so the amounts below cannot include a seller's share.
    m_dados.corretorId = Variant(9);
    VendaDeMil();

    salecore::TFechamentoEmCurso f = EmCurso();
    salecore::LancarComissaoCorretor(f);
    Confirmar();
    // USAR_FATURA_COMISSOES has not been switched on yet, so the commission goes to the account:
    // 1000 x 1,5 % = 15,00.
    EXPECT_EQ(Saldo(90), QStringLiteral("15.00"));
    EXPECT_EQ(J(Historico(90)), J({"CMS CX/CF 002/000000123 (% CORR: 1,50%, BC: 1000,00), MARIA|15.00"}));
    // COMISSOES_FAIXAS is empty in this test. The range percentage is therefore 0, its value falls
    // below 0,01, and the posting leaves a log line in place of a credit.
    EXPECT_EQ(J(LogSistema()),
              J({"Baixa no Caixa (CF: 000000123): Comissão (% faixa) não gerada porque o valor não chega a R$ 0,01"}));
    EXPECT_EQ(Documento("NVALORCOMISSAO_CORRETOR"), QStringLiteral("15.00"));
    // The percentage is applied line by line: 600 x 1,5 % = 9,00 and 400 x 1,5 % = 6,00, which
    // together make the 15,00 credited.
    EXPECT_EQ(J(ValoresItens("NVR_COMISSAO_CORR")), J({"9.00", "6.00"}));
    EXPECT_TRUE(Lancamentos().isEmpty());

    // Log and total are cleared so that the second half shows only what invoice mode writes. The
    // balance of account 90 is deliberately kept at 15.00, because a second credit would then show
    // up as 30.00.
    ExecCommittedAll({"delete from LOG_SYS", "update NOTAS set NVALORCOMISSAO_CORRETOR = null where ID = 501"});
    Parametros(QStringLiteral("USAR_FATURA_COMISSOES = 'T'"));
    // The update above went straight to the table, so the document is located again to bring
    // m_notas in line with it.
    ASSERT_TRUE(m_notas->Localizar(Variant(receber::kNota)));
    // The closing taken before the parameter change is used again. The mode must therefore be read
    // when the commission is posted, not when EmCurso is called.
    salecore::LancarComissaoCorretor(f);
    Confirmar();
    EXPECT_EQ(J(Lancamentos()),
              J({"9|02|1000.0000|1.5000|15.0000|501|CMS CX/CF 002/000000123 (% CORR: 1,50%, BC: 1000,00), MARIA|"
                 "{\"perc_desc_venda\":0,\"prazo_medio\":0,\"venda_prazo\":false}"}));
    EXPECT_EQ(J(LogSistema()), J({"Baixa no Caixa 002, Doc.: NFCE.000000123: Comissão não gerada para o corretor sobre "
                                  "a faixa de descontos, porque o valor não chega a R$ 0,01"}));
    EXPECT_EQ(Documento("NVALORCOMISSAO_CORRETOR"), QStringLiteral("<null>"));
    EXPECT_EQ(Saldo(90), QStringLiteral("15.00")) << "the account is left alone";
}

// The broker's term percentage applies when there is a term payment and the last instalment
// is more than 15 days ahead.
TEST_P(ComissoesVendaTest, CorretorAPrazo)
{
    // Due dates are counted from today, so the distance to the 15-day limit is the same on
    // whatever day the test runs.
    const QDate hoje = QDate::currentDate();
    struct Caso
    {
        const char* nome;
        std::vector<int> dias;
        const char* saldo;
    };
    // The last instalment is the last one entered, not the one due latest. With 10 then 20 days
    // the last is 20, over the limit, so 1000 x 3 % = 30,00. With 20 then 10 days the last is 10,
    // so the cash rate applies and gives 15,00.
    for (const Caso& c : std::vector<Caso>{{"10 e 20 dias", {10, 20}, "30.00"}, {"20 e 10 dias", {20, 10}, "15.00"}}) {
        SCOPED_TRACE(c.nome);
        ExecCommitted(QStringLiteral("update CONTAS set SALDO = 0 where ID = 90"));
        // Sale and instalments are emptied and reopened, otherwise the second case would still
        // hold the first one's items, payments and due dates.
        m_venda.Limpar();
        m_venda.Abrir();
        m_cheques.Close();
        m_cheques.Open();
        m_dados.corretorId = Variant(9);
        VendaDeMil();
        // The sale now has a cash payment of 1000 next to the term one. The expected values still
        // correspond to a base of 1000, so the base does not grow with the payments, and a single
        // term payment is enough for the term rate to be considered.
        Pagamento(6, 1000);
        for (int d : c.dias)
            Cheque(QStringLiteral("X"), QStringLiteral("C"), hoje.addDays(d), 500);
        salecore::TFechamentoEmCurso f = EmCurso();
        salecore::LancarComissaoCorretor(f);
        Confirmar();
        EXPECT_EQ(Saldo(90), QString::fromLatin1(c.saldo));
    }
}

// Values of 0,01 write nothing and log nothing, in either mode; the per-item values are kept.
TEST_P(ComissoesVendaTest, ValoresDeUmCentavoNaoGeramNada)
{
    // Broker rate and range are both 1 %, so on a sale of 1,00 each gives exactly 0,01. That is
    // the edge between the two outcomes: less than 0,01 is logged, more is written, and 0,01
    // itself does neither.
    ExecCommittedAll({"update VENDEDORES set NCOMISSAO = 1 where ACODVENDEDOR = 9",
                      "insert into COMISSOES_FAIXAS (ID, TIPO_PARTICIPANTE, DESC_INI, DESC_FIN, PRAZO_INI, PRAZO_FIN, "
                      "PERC_COMISSAO) values (1, 'C', 0, 100, 0, 999, 1)"});
    m_dados.corretorId = Variant(9);
    Item(QStringLiteral("12"), 1, Dados(1));
    Pagamento(0, 1);
    // Nothing needs clearing between the two modes, since neither is expected to write a credit,
    // an entry or a log line.
    for (const char* modo : {"'F'", "'T'"}) {
        SCOPED_TRACE(modo);
        Parametros(QStringLiteral("USAR_FATURA_COMISSOES = %1").arg(QLatin1String(modo)));
        salecore::TFechamentoEmCurso f = EmCurso();
        salecore::LancarComissaoCorretor(f);
        Confirmar();
        EXPECT_EQ(Saldo(90), QStringLiteral("0.00"));
        EXPECT_TRUE(Historico(90).isEmpty());
        EXPECT_TRUE(Lancamentos().isEmpty());
        EXPECT_TRUE(LogSistema().isEmpty());
        EXPECT_EQ(Documento("NVALORCOMISSAO_CORRETOR"), QStringLiteral("<null>"));
        // Both percentages count for the line: 1,00 x (1 % + 1 %) = 0,02. The second stored line
        // keeps its null because no item of this sale refers to it.
        EXPECT_EQ(J(ValoresItens("NVR_COMISSAO_CORR")), J({"0.02", "<null>"}));
    }
}

// A broker or seller that cannot be credited is refused before anything is written, the
// per-item values included; an account of the third type is accepted.
TEST_P(ComissoesVendaTest, RecusasNadaGravam)
{
    struct Caso
    {
        const char* nome;
        const char* preparo;
        bool corretor;
        const char* erro;
    };
    // Each case breaks one thing with its own SQL and names the exact message expected. The flag
    // says whether the broker or the seller is posted.
    const std::vector<Caso> casos{
        {"corretor sem conta", "update VENDEDORES set CONTA_ID = null where ACODVENDEDOR = 9", true,
         "Não foi possível registrar a comissão do corretor 9 porque a conta não foi encontrada.\nCrie uma Conta do "
         "tipo Crédito p/ o Vendedor e tente novamente"},
        {"corretor com conta de debito", "update CONTAS set TIPO = 'D' where ID = 90", true,
         "O tipo de conta do corretor deveria ser 'Crédito'"},
        {"corretor desconhecido", "update VENDEDORES set ACODVENDEDOR = 19 where ACODVENDEDOR = 9", true,
         "Cadastro do corretor não encontrado"},
        {"vendedor sem conta", "update VENDEDORES set CONTA_ID = null where ACODVENDEDOR = 8", false,
         "Não foi possível registrar a comissão do vendedor 8 porque a conta não foi encontrada.\nCrie uma Conta do "
         "tipo Crédito p/ o Vendedor e tente novamente"},
        {"vendedor com conta de debito", "update CONTAS set TIPO = 'D' where ID = 80", false,
         "O tipo de conta do vendedor deveria ser 'Crédito'"},
    };
    // Seller 8 starts at 0 %, so he gets 2 % here to have a real commission that can be refused.
    ExecCommitted(QStringLiteral("update VENDEDORES set NCOMISSAO = 2 where ACODVENDEDOR = 8"));
    VendaDeMil();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ExecCommitted(QString::fromUtf8(c.preparo));
        // Only one of the two is set at a time, so the refusal can only be about the person under
        // test.
        m_dados.corretorId = c.corretor ? Variant(9) : Variant::null();
        m_dados.vendedorId = c.corretor ? Variant::null() : Variant(8);
        salecore::TFechamentoEmCurso f = EmCurso();
        EXPECT_EQ(Erro([&] {
                      if (c.corretor)
                          salecore::LancarComissaoCorretor(f);
                      else
                          salecore::LancarComissaoVendedor(f);
                  }),
                  c.erro);
        Confirmar(); // the closing logs the refusal and goes on
        // Confirmar has already run, so anything written before the refusal would be visible here.
        // The nulls show that the checks come before the first write.
        EXPECT_EQ(J(ValoresItens(c.corretor ? "NVR_COMISSAO_CORR" : "NVR_COMISSAO_VEND")), J({"<null>", "<null>"}));
        EXPECT_EQ(CommittedCount(QStringLiteral("HISTORICOCONTAS")), 0);
        EXPECT_EQ(Documento(c.corretor ? "NVALORCOMISSAO_CORRETOR" : "NVALORCOMISSAO"), QStringLiteral("<null>"));
        // All repairs run after each case, whichever one it was. The code must go back from 19 to
        // 9 first, because the next update finds the broker by code 9.
        ExecCommittedAll({"update VENDEDORES set ACODVENDEDOR = 9 where ACODVENDEDOR = 19",
                          "update VENDEDORES set CONTA_ID = 90 where ACODVENDEDOR = 9",
                          "update VENDEDORES set CONTA_ID = 80 where ACODVENDEDOR = 8",
                          "update CONTAS set TIPO = 'C' where ID in (80, 90)"});
    }

    // Through the closing's till (number 7).
    ExecCommitted(QStringLiteral("update CONTAS set TIPO = 'G' where ID = 90"));
    m_dados.corretorId = Variant(9);
    m_dados.vendedorId = Variant::null();
    receber::CaixaNumerado caixa(7);
    salecore::TFechamentoEmCurso f = EmCurso();
    // The closing holds only a pointer to the till, so caixa has to live until the posting is
    // done. Its number replaces the usual 002 and appears as 007 in the history text.
    f.caixa = &caixa;
    salecore::LancarComissaoCorretor(f);
    Confirmar();
    EXPECT_EQ(Saldo(90), QStringLiteral("15.00"));
    EXPECT_EQ(J(Historico(90)), J({"CMS CX/CF 007/000000123 (% CORR: 1,50%, BC: 1000,00), MARIA|15.00"}));
}

// Without registrar_comissoes nothing is written and the system log says why.
TEST_P(ComissoesVendaTest, SemRegistroDeComissoes)
{
    Parametros(QStringLiteral("REGISTRAR_COMISSOES = 'F'"));
    // With 2 % the seller would earn 20,00 on this sale, so the empty history comes from the
    // parameter and not from a zero commission.
    ExecCommitted(QStringLiteral("update VENDEDORES set NCOMISSAO = 2 where ACODVENDEDOR = 8"));
    VendaDeMil();
    m_dados.corretorId = Variant(9);
    m_dados.vendedorId = Variant(8);
    salecore::TFechamentoEmCurso f = EmCurso();
    salecore::LancarComissaoCorretor(f);
    salecore::LancarComissaoVendedor(f);
    Confirmar();
    // Each call leaves a single line, in the order of the calls: the broker's first, then the
    // seller's.
    EXPECT_EQ(J(LogSistema()),
              J({"Baixa no Caixa 002, Doc.: NFCE.000000123: Comissão não gerada o corretor, porque está o sistema não "
                 "está configurado para registrar comissões",
                 "Baixa no Caixa 002, Doc.: NFCE.000000123: Comissão não gerada porque está o sistema não está "
                 "configurado para registrar comissões"}));
    EXPECT_EQ(CommittedCount(QStringLiteral("HISTORICOCONTAS")), 0);
    EXPECT_EQ(J(ValoresItens("NVR_COMISSAO_VEND")), J({"<null>", "<null>"}));
}

// The seller on 100,00: 0,005 % gives 0,00 (logged, not written), the global 2 % is written;
// in account mode a blank customer name reads "CONSUMIDOR".
TEST_P(ComissoesVendaTest, VendedorNosDoisModos)
{
    // The seller's own 0,005 % of 100 is below 0,01 and the global cash rate of 2 % gives 2,00.
    // The 5 % term rate is there to be ignored, since choosing it by mistake would give 5,00.
    ExecCommittedAll({"update VENDEDORES set NCOMISSAO = 0.005 where ACODVENDEDOR = 8",
                      "update TABPARAM set NCOMISSVST = 2, NCOMISSPZO = 5",
                      "update NOTAS set ANOMECLIENTE = '   ' where ID = 501"});
    // The customer name was blanked directly in the table, so m_notas has to locate the document
    // again to see it.
    ASSERT_TRUE(m_notas->Localizar(Variant(receber::kNota)));
    m_dados.vendedorId = Variant(8);
    // The first item carries a group percentage of 1 in its data. The cancelled 50 must stay out
    // of the base, which remains 100,00 in the entry below.
    Item(QStringLiteral("12"), 100, Dados(1, 1));
    Item(QStringLiteral("13"), 50, Dados(5), true); // cancelled: no stored line
    Pagamento(0, 100);

    Parametros(QStringLiteral("USAR_FATURA_COMISSOES = 'T'"));
    salecore::TFechamentoEmCurso f = EmCurso();
    salecore::LancarComissaoVendedor(f);
    Confirmar();
    EXPECT_EQ(J(Lancamentos()),
              J({"8|06|100.0000|2.0000|2.0000|501|CMS CX/CF 002/000000123 (% GBL: 2,00%, BC: 100,00), CONSUMIDOR|"
                 "{\"perc_desc_venda\":0,\"prazo_medio\":0,\"venda_prazo\":false}"}));
    // The seller's own percentage is tried before the ranges, and each one that falls short leaves
    // its own line.
    EXPECT_EQ(J(LogSistema()),
              J({"Baixa no Caixa 002, Doc.: NFCE.000000123: Comissão não gerada para o vendedor, porque o valor não "
                 "chega a R$ 0,01",
                 "Baixa no Caixa 002, Doc.: NFCE.000000123: Comissão não gerada para o vendedor sobre a faixa de "
                 "descontos, porque o valor não chega a R$ 0,01"}));
    EXPECT_EQ(J(ValoresItens("NVR_COMISSAO_VEND")), J({"3.00", "<null>"})) << "100 x 2,005 % + the group's 1 %";
    // The total holds only the 2,00 posted here; the group's 1 % counts in the line's value but
    // not in this amount. Unlike the broker's total, the seller's is also updated in invoice mode.
    EXPECT_EQ(Documento("NVALORCOMISSAO"), QStringLiteral("2.00"));

    ExecCommittedAll({"delete from LOG_SYS", "update NOTAS set NVALORCOMISSAO = null where ID = 501"});
    ASSERT_TRUE(m_notas->Localizar(Variant(receber::kNota)));
    Parametros(QStringLiteral("USAR_FATURA_COMISSOES = 'F'"));
    salecore::LancarComissaoVendedor(f);
    Confirmar();
    EXPECT_EQ(J(Historico(80)), J({"CMS CX/CF 002/000000123 (% GBL: 2,00%, BC: 100,00), CONSUMIDOR|2.00"}));
    EXPECT_EQ(J(LogSistema()),
              J({"Baixa no Caixa (CF: 000000123): Comissão (% vendedor) não gerada porque o valor não chega a R$ 0,01",
                 "Baixa no Caixa (CF: 000000123): Comissão (% faixa) não gerada porque o valor não chega a R$ 0,01"}));
    EXPECT_EQ(Documento("NVALORCOMISSAO"), QStringLiteral("2.00"));
}

// The product groups' commissions of the stored lines, for seller and broker, in both modes.
TEST_P(ComissoesVendaTest, ComissoesPorClasse)
{
    // No items or payments are added: this posting works from the lines already stored for the
    // document.
    m_dados.vendedorId = Variant(8);
    m_dados.corretorId = Variant(9);

    Parametros(QStringLiteral("USAR_FATURA_COMISSOES = 'T'"));
    salecore::TFechamentoEmCurso f = EmCurso();
    salecore::LancarComissoesPorClasse(f);
    Confirmar();
    const QString info = QStringLiteral("{\"itens\":[{\"cod_classe\":1,\"nota_id\":501,\"percentual\":%1,"
                                        "\"valor\":%2}]}");
    // The base is 600, the part of the document in class 001-BEBIDAS: 600 x 2 % = 12 for the
    // seller and 600 x 1 % = 6 for the broker. The details repeat percentage and value as JSON
    // compared character by character, so the order of the keys matters.
    EXPECT_EQ(J(Lancamentos()), J({"8|03|600.0000|2.0000|12.0000|501|CMS GRP 001-BEBIDAS|" + info.arg(2).arg(12),
                                   "9|03|600.0000|1.0000|6.0000|501|CMS GRP 001-BEBIDAS|" + info.arg(1).arg(6)}));
    // Invoice mode logs a value below 0,01 for both people, while account mode further down must
    // leave the log empty for the same stored lines.
    EXPECT_EQ(J(LogSistema()),
              J({"Baixa no Caixa 002, Doc.: NFCE.000000123: Comissão sobre as classes de produto não gerada para o "
                 "vendedor porque o valor não chega a R$ 0,01",
                 "Baixa no Caixa 002, Doc.: NFCE.000000123: Comissão sobre as classes de produto não gerada para o "
                 "corretor porque o valor não chega a R$ 0,01"}));
    // Seller and broker share this column here: 12,00 + 6,00 = 18,00.
    EXPECT_EQ(Documento("NVALORCOMISSAO"), QStringLiteral("18.00"));

    // The total has to be cleared, because account mode ends at the same 18.00 and a leftover
    // value would pass for a new one.
    ExecCommittedAll({"delete from LOG_SYS", "update NOTAS set NVALORCOMISSAO = null where ID = 501"});
    ASSERT_TRUE(m_notas->Localizar(Variant(receber::kNota)));
    Parametros(QStringLiteral("USAR_FATURA_COMISSOES = 'F'"));
    salecore::LancarComissoesPorClasse(f);
    Confirmar();
    EXPECT_EQ(J(Historico(80)), J({"CMS CX/CF 002/000000123 (% GRP (001-BEBIDAS): 2,00%, BC: 600,00), MARIA|12.00"}));
    EXPECT_EQ(J(Historico(90)), J({"CMS CX/CF 002/000000123 (% GRP (001-BEBIDAS): 1,00%, BC: 600,00), MARIA|6.00"}));
    EXPECT_TRUE(LogSistema().isEmpty());
    EXPECT_EQ(Documento("NVALORCOMISSAO"), QStringLiteral("18.00"));
}

// With an order the lines name it by its type and number.
TEST_P(ComissoesVendaTest, LinhasComPedido)
{
    ExecCommitted(QStringLiteral("insert into PEDIDOS (ID, ACODEMPRESA, NUMERO, TIPO, STATUS, CLIENTE_ID, NVALOR_ENT, "
                                 "DATAEMISSAO) values (77, '01', 4321, 'P', 'P', 7, 0, '2026-02-01 09:00:00')"));
    QString sigla;
    records::TBasePedidos::SiglaTipo(QStringLiteral("P"), sigla);
    // The number is padded to ten digits, so 4321 becomes 0000004321 after the prefix of its type.
    const QString pedido = sigla + QStringLiteral("0000004321");
    m_dados.pedidoId = Variant(77);
    m_dados.corretorId = Variant(9);
    m_dados.vendedorId = Variant(8);
    ExecCommitted(QStringLiteral("update TABPARAM set NCOMISSVST = 2"));
    VendaDeMil();

    // One closing is posted first with registration off and then on. Nothing is committed in
    // between, so the log below holds the lines of both passes in order.
    Parametros(QStringLiteral("REGISTRAR_COMISSOES = 'F'"));
    salecore::TFechamentoEmCurso f = EmCurso();
    salecore::LancarComissaoCorretor(f);
    salecore::LancarComissaoVendedor(f);
    Parametros(QStringLiteral("REGISTRAR_COMISSOES = 'T'"));
    salecore::LancarComissaoCorretor(f);
    salecore::LancarComissaoVendedor(f);
    Confirmar();
    const QString doc = QStringLiteral("Baixa no Caixa 002, Doc.: NFCE.000000123 Ped.: ") + pedido;
    // Refusals name the document and add the order, while the account-mode lines show the order in
    // place of the receipt number.
    const QString cf = QStringLiteral("Baixa no Caixa (") + pedido + QStringLiteral(")");
    EXPECT_EQ(J(LogSistema()),
              J({doc + QStringLiteral(": Comissão não gerada para o corretor, porque está o sistema não está "
                                      "configurado para registrar comissões"),
                 doc + QStringLiteral(": Comissão não gerada porque está o sistema não está configurado para "
                                      "registrar comissões"),
                 cf + QStringLiteral(": Comissão (% faixa) não gerada porque o valor não chega a R$ 0,01"),
                 cf + QStringLiteral(": Comissão (% vendedor) não gerada porque o valor não chega a R$ 0,01"),
                 cf + QStringLiteral(": Comissão (% faixa) não gerada porque o valor não chega a R$ 0,01")}));
    // Only the second pass credits anything: 1000 x 1,5 % for the broker and 1000 x the global 2 %
    // for the seller.
    EXPECT_EQ(Saldo(90), QStringLiteral("15.00"));
    EXPECT_EQ(Saldo(80), QStringLiteral("20.00"));
}

// A plain TEST, because formatting the details needs no database. It fixes which argument goes to
// which key and that the text has no spaces.
TEST(DescricaoComissao, DetalhesCompactos)
{
    EXPECT_EQ(salecore::DetalhesComissao(2.5, 16, true).toStdString(),
              "{\"perc_desc_venda\":2.5,\"prazo_medio\":16,\"venda_prazo\":true}");
}

// The TEST_P cases get their parameter from this instantiation and would not run without one.
PDV_DB_BACKENDS(ComissoesVendaTest);

} // namespace
