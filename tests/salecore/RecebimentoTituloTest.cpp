// One customer title received at the till, on real databases: the title found by document and
// split (open, paid, cancelled, twice open), its days late, interest, fine and amount due under
// the till's clock zones, the discount rules with the supervisor, and the title's own rows at
// OK, sealed, with two stations paying the same title.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <optional>

#include "RecebimentoTituloFixture.h"
#include "core/DateTime.h"
#include "core/Format.h"
#include "records/CodigoPagamento.h"
#include "salecore/LiquidacaoCaixa.h"
#include "tests/nfe_xml/FusoDoProcesso.h"
#include "tests/TestUtil.h"

namespace {

using core::DateTime;
using salecore::TRecebimentoTitulo;
using testutil::S;

class RecebimentoTituloTest : public RecebimentoTituloFixture
{
};

PDV_DB_BACKENDS(RecebimentoTituloTest);

std::string Valores(const TRecebimentoTitulo& r)
{
    return QStringLiteral("D=%1 J=%2 F=%3 X=%4 P=%5")
        .arg(r.DiasAtraso())
        .arg(r.Juros(), 0, 'f', 2)
        .arg(r.Multa(), 0, 'f', 2)
        .arg(r.Desconto(), 0, 'f', 2)
        .arg(r.ValorAPagar(), 0, 'f', 2)
        .toStdString();
}

// Interest 3 % a month of 30 days on the subtotal for each day late, the fine 2 % once, both
// rounded half to even at the cent; "today" 20/03/2026 whatever zone the till's clock is on.
TEST_P(RecebimentoTituloTest, DiasJurosMultaEValorAPagar)
{
    struct Caso
    {
        const char* vencto;
        double nominal;
        double abatimento;
        const char* esperado;
    };
    const Caso casos[] = {
        {"2026-03-10", 100, 0, "D=10 J=1.00 F=2.00 X=0.00 P=103.00"},
        {"2026-03-20", 100, 0, "D=0 J=0.00 F=0.00 X=0.00 P=100.00"},
        {"2026-03-21", 100, 0, "D=0 J=0.00 F=0.00 X=0.00 P=100.00"},
        // one day late: the whole fine and one day of interest
        {"2026-03-19", 100, 0, "D=1 J=0.10 F=2.00 X=0.00 P=102.10"},
        // the due date's time of day does not make it a day later or earlier
        {"2026-03-19 23:30", 100, 0, "D=1 J=0.10 F=2.00 X=0.00 P=102.10"},
        // halves go to the even cent: 0,105 -> 0,10 and 0,115 -> 0,12; 2,005 -> 2,00, 2,015 -> 2,02
        {"2026-03-19", 105, 0, "D=1 J=0.10 F=2.10 X=0.00 P=107.20"},
        {"2026-03-19", 115, 0, "D=1 J=0.12 F=2.30 X=0.00 P=117.42"},
        {"2026-03-20", 100.25, 0, "D=0 J=0.00 F=0.00 X=0.00 P=100.25"},
        {"2026-03-05", 100.25, 0, "D=15 J=1.50 F=2.00 X=0.00 P=103.75"},
        {"2026-03-05", 100.75, 0, "D=15 J=1.51 F=2.02 X=0.00 P=104.28"},
        // the rebate lowers the subtotal the rates apply to
        {"2026-03-10", 150, 50, "D=10 J=1.00 F=2.00 X=0.00 P=103.00"},
    };
    int id = 100;
    for (const char* fuso : {"UTC", "America/Sao_Paulo", "America/Manaus"}) {
        const testutil::TFusoDoProcesso zona(fuso);
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(fuso) + " " + c.vencto + " " + std::to_string(c.nominal));
            ++id;
            const QString doc = QString::number(id);
            Titulo(id, doc, QStringLiteral("1"), QString::fromLatin1(c.vencto), c.nominal, QStringLiteral("A"),
                   c.abatimento);
            TRecebimentoTitulo r;
            ASSERT_TRUE(r.Carregar(doc, QStringLiteral("1")));
            EXPECT_EQ(Valores(r), c.esperado);
            EXPECT_DOUBLE_EQ(r.Subtotal(), c.nominal - c.abatimento);
        }
    }
}

// A title worth nothing fills the fields and stops before any amount is computed; a discount
// on it is more than allowed.
TEST_P(RecebimentoTituloTest, TituloDeValorZero)
{
    Titulo(1, QStringLiteral("500"), QStringLiteral("1"), QStringLiteral("2026-03-10"), 0);
    TRecebimentoTitulo r;
    EXPECT_EQ(Erro([&] { r.Carregar(QStringLiteral("500"), QStringLiteral("1")); }),
              "O valor do documento não pode ser negativo ou igual a 0(zero)");
    EXPECT_TRUE(r.DocumentoCarregado());
    EXPECT_EQ(r.DadosTitulo().id, 1);
    EXPECT_EQ(S(r.DadosTitulo().nomeCliente), "MARIA");
    EXPECT_EQ(Valores(r), "D=0 J=0.00 F=0.00 X=0.00 P=0.00");
    EXPECT_EQ(Erro([&] { r.AlterarDesconto(5); }), "Desconto maior que o permitido");
}

// Loading: the typed document and split must be there; an open title is loaded alone even when
// older paid rows share its document; a cancelled title says so; a document with two open
// titles is refused naming both, and nothing stays loaded.
TEST_P(RecebimentoTituloTest, CarregarPorDocumentoEDesdobramento)
{
    Titulo(1, QStringLiteral("123"), QStringLiteral("1"), QStringLiteral("2026-02-10"), 50, QStringLiteral("B"));
    Titulo(2, QStringLiteral("123"), QStringLiteral("1"), QStringLiteral("2026-03-10"), 100);
    Titulo(3, QStringLiteral("123"), QStringLiteral("2"), QStringLiteral("2026-04-10"), 100, QStringLiteral("C"));
    Titulo(4, QStringLiteral("777"), QStringLiteral("1"), QStringLiteral("2026-04-10"), 80);
    Titulo(5, QStringLiteral("777"), QStringLiteral("1"), QStringLiteral("2026-05-10"), 80);

    struct Caso
    {
        const char* documento;
        const char* desdobramento;
        const char* erro;
    };
    const Caso casos[] = {
        {"  ", "1", "O número do documento não foi informado corretamente"},
        {"123", "", "O desdobramento do documento não foi informado corretamente"},
        {"124", "1", "Documento 124/1 não localizado. Verifique se o número esta correto e tente novamente."},
        {"123", "2", "O documento foi cancelado"},
        {"777", "1",
         "O documento 777/1 tem mais de um título em aberto (Ids 4, 5). Não é possível saber qual deles receber: "
         "corrija o cadastro dos títulos e tente novamente."},
    };
    TRecebimentoTitulo r;
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.documento) + "/" + c.desdobramento);
        ASSERT_TRUE(r.Carregar(QStringLiteral("123"), QStringLiteral("1")));
        EXPECT_EQ(Erro([&] { r.Carregar(QString::fromUtf8(c.documento), QString::fromUtf8(c.desdobramento)); }),
                  c.erro);
        if (QByteArray(c.documento).trimmed().isEmpty() || QByteArray(c.desdobramento).isEmpty())
            continue; // refused before anything was looked up: the loaded title stays
        EXPECT_FALSE(r.DocumentoCarregado());
        EXPECT_EQ(Valores(r), "D=0 J=0.00 F=0.00 X=0.00 P=0.00");
    }
    ASSERT_TRUE(r.Carregar(QStringLiteral("123"), QStringLiteral("1")));
    EXPECT_EQ(r.DadosTitulo().id, 2);
    EXPECT_EQ(S(r.DadosTitulo().cpfCnpj), "12345678909");
    EXPECT_EQ(r.DadosTitulo().dataVenctoReal.date(), QDate(2026, 3, 10));
    EXPECT_EQ(S(r.TextoDocumento()), "123/1");
    EXPECT_EQ(S(r.DescricaoMovimento()), "RECB TITULO 123/1");
    EXPECT_EQ(S(r.HistoricoCRCartao()), "RECB CONTA: 123/1");
}

// A paid title asks whether to print its receipt again (Não by default) and loads nothing; Sim
// prints the receipt that settled it, or says it is not there.
TEST_P(RecebimentoTituloTest, TituloPagoOfereceAReimpressao)
{
    Titulo(1, QStringLiteral("123"), QStringLiteral("1"), QStringLiteral("2026-02-10"), 50, QStringLiteral("B"));
    Titulo(2, QStringLiteral("124"), QStringLiteral("1"), QStringLiteral("2026-02-10"), 50, QStringLiteral("B"));
    ExecCommittedAll({
        "insert into CAIXA_SESSAO_REC (ID, NUMERO, CAIXA_ID, CLIENTE_ID) values (31, 9, 3, 7)",
        "insert into CAIXA_SESSAO_REC_TITULOS (RECEBIMENTO_ID, CONTAS_RECEBER_ID) values (31, 1)",
    });
    std::vector<int> impressos;
    TRecebimentoTitulo r;
    r.reimprimirComprovante = [&](int id) { impressos.push_back(id); };
    auto& mensagens = testutil::MensagensTeste();

    mensagens.respostas = {false};
    EXPECT_FALSE(r.Carregar(QStringLiteral("123"), QStringLiteral("1")));
    mensagens.respostas = {true};
    EXPECT_FALSE(r.Carregar(QStringLiteral("123"), QStringLiteral("1")));
    mensagens.respostas = {true};
    EXPECT_EQ(Erro([&] { r.Carregar(QStringLiteral("124"), QStringLiteral("1")); }),
              "Não foi possível imprimir: Recebimento não localizado");

    EXPECT_EQ(impressos, std::vector<int>({31}));
    EXPECT_FALSE(r.DocumentoCarregado());
    const auto ditos = mensagens.Mensagens();
    ASSERT_EQ(ditos.size(), 3u);
    for (const auto& m : ditos) {
        EXPECT_EQ(S(m.texto), "O documento já foi baixado. Deseja re-imprimir?");
        EXPECT_EQ(S(m.titulo), "Recebimento de contas");
        EXPECT_TRUE(m.naoPadrao);
    }
}

// The discount: refused on a late title, free up to the company's limit (within 0,0001 of
// it), above it only with a supervisor, whose approval is logged at once in a transaction of
// its own; a refusal puts it back to 0. Clearing and loading another title drop it.
TEST_P(RecebimentoTituloTest, RegrasDoDesconto)
{
    Titulo(1, QStringLiteral("200"), QStringLiteral("1"), QStringLiteral("2026-03-25"), 200);
    Titulo(2, QStringLiteral("300"), QStringLiteral("1"), QStringLiteral("2026-03-10"), 100);

    struct Caso
    {
        const char* doc;
        double desconto;
        std::optional<bool> supervisor; // none: never asked
        const char* erro;
        const char* valores;
        const char* aviso;
    };
    const Caso casos[] = {
        {"300", 1, {}, "Não é permitido dar desconto no recebimento de títulos atrasados",
         "D=10 J=1.00 F=2.00 X=1.00 P=103.00", ""},
        {"200", 10, {}, "<nada>", "D=0 J=0.00 F=0.00 X=10.00 P=190.00", ""},
        {"200", 10.0001, {}, "<nada>", "D=0 J=0.00 F=0.00 X=10.00 P=190.00", ""},
        {"200", 11, true, "<nada>", "D=0 J=0.00 F=0.00 X=11.00 P=189.00", ""},
        {"200", 11, false, "<nada>", "D=0 J=0.00 F=0.00 X=0.00 P=200.00", "Desconto não autorizado"},
        {"200", -1, {}, "O valor do desconto não pode ser menor do que 0(zero)", "D=0 J=0.00 F=0.00 X=-1.00 P=200.00",
         ""},
    };
    int logs = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.doc) + " " + std::to_string(c.desconto));
        testutil::TMensagensTemporarias mensagens;
        int perguntas = 0;
        TRecebimentoTitulo r;
        r.solicitarSupervisor = [&](QString& nome) {
            ++perguntas;
            nome = QStringLiteral("SUPERVISOR");
            return c.supervisor.value_or(false);
        };
        ASSERT_TRUE(r.Carregar(QString::fromLatin1(c.doc), QStringLiteral("1")));
        EXPECT_EQ(Erro([&] { r.AlterarDesconto(c.desconto); }), c.erro);
        EXPECT_EQ(Valores(r), c.valores);
        EXPECT_EQ(perguntas, c.supervisor.has_value() ? 1 : 0);
        EXPECT_EQ(S(mensagens->Textos().join(u'|')), c.aviso);
        // The approval stays although the receipt never happens.
        Desfazer();
        if (c.supervisor.value_or(false))
            ++logs;
        EXPECT_EQ(CommittedRows(QStringLiteral("select OBSERVACOES || '|' || ACODUSUARIO || '|' || SESTACAO from LOG_SYS "
                                               "where TIPO = '08'"))
                      .size(),
                  logs);
    }
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select OBSERVACOES || '|' || ACODUSUARIO || '|' || SESTACAO from LOG_SYS "
                                             "where TIPO = '08'"))),
              "Desconto de 5,5% no recbto do título 200/1 autorizado por SUPERVISOR|5|3");

    // Nothing happens without a title; clearing and another title drop the discount.
    TRecebimentoTitulo r;
    EXPECT_TRUE(r.AlterarDesconto(50));
    EXPECT_EQ(r.Desconto(), 0);
    ASSERT_TRUE(r.Carregar(QStringLiteral("200"), QStringLiteral("1")));
    r.AlterarDesconto(10);
    ASSERT_TRUE(r.Carregar(QStringLiteral("300"), QStringLiteral("1")));
    EXPECT_EQ(Valores(r), "D=10 J=1.00 F=2.00 X=0.00 P=103.00");
    ASSERT_TRUE(r.Carregar(QStringLiteral("200"), QStringLiteral("1")));
    r.AlterarDesconto(10);
    r.Limpar();
    EXPECT_FALSE(r.DocumentoCarregado());
    EXPECT_EQ(Valores(r), "D=0 J=0.00 F=0.00 X=0.00 P=0.00");
}

// OK repeats the rules: a discount refused on leaving the field but left there is refused
// again and never written; one the supervisor approved is not asked again; one refused at OK
// goes back to 0 and stops OK.
TEST_P(RecebimentoTituloTest, OkRepeteAsRegrasDoDesconto)
{
    Titulo(1, QStringLiteral("200"), QStringLiteral("1"), QStringLiteral("2026-03-25"), 200);
    Titulo(2, QStringLiteral("300"), QStringLiteral("1"), QStringLiteral("2026-03-10"), 100);
    int perguntas = 0;
    bool aprova = true;
    TRecebimentoTitulo r;
    r.solicitarSupervisor = [&](QString& nome) {
        ++perguntas;
        nome = QStringLiteral("SUPERVISOR");
        return aprova;
    };

    ASSERT_TRUE(r.Carregar(QStringLiteral("300"), QStringLiteral("1")));
    EXPECT_EQ(Erro([&] { r.AlterarDesconto(3); }), "Não é permitido dar desconto no recebimento de títulos atrasados");
    EXPECT_EQ(Erro([&] { r.Validar(); }), "Não é permitido dar desconto no recebimento de títulos atrasados");

    ASSERT_TRUE(r.Carregar(QStringLiteral("200"), QStringLiteral("1")));
    EXPECT_TRUE(r.AlterarDesconto(20));
    EXPECT_EQ(Erro([&] { r.Validar(); }), "<nada>");
    EXPECT_EQ(perguntas, 1);
    EXPECT_EQ(r.ValorAPagar(), 180);

    // The limit lowered meanwhile, the approval of another amount gone: asked at OK, refused.
    ASSERT_TRUE(r.Carregar(QStringLiteral("200"), QStringLiteral("1")));
    EXPECT_TRUE(r.AlterarDesconto(10));
    Parametros(QStringLiteral("DESC_MAX_RECBTO_TITULOS = 2"));
    aprova = false;
    EXPECT_EQ(Erro([&] { r.Validar(); }), "Desconto não autorizado");
    EXPECT_EQ(perguntas, 2);
    EXPECT_EQ(Valores(r), "D=0 J=0.00 F=0.00 X=0.00 P=200.00");
}

// The title's rows at OK: the title settled by its id with the amounts, the two log rows, the
// customer's account debited by the title's worth ("RC 123"), the seller's commission moved to
// the seller's current invoice, the receipt and its title row sealed.
TEST_P(RecebimentoTituloTest, GravarOsRegistrosDoTitulo)
{
    Titulo(9, QStringLiteral("123"), QStringLiteral("1"), QStringLiteral("2026-03-10"), 100);
    ExecCommittedAll({
        "insert into VENDEDORES (ACODVENDEDOR, ANOME, ATIPO_VENDEDOR, ACODEMPRESA, NCOMISSAO) values (8, 'JOAO', 'V', "
        "'01', 2)",
        "insert into TBL_COMISSOES_FATURA (ID, NUMERO, TIPO_PARTICIPANTE, VENDEDOR_ID, STATUS, ACODEMPRESA, DT_INI) "
        "values (500, '008-000000/A', 'V', 8, 'A', '01', '2026-01-01')",
        "insert into TBL_COMISSOES_LANC (COMISSOES_FATURA_ID, DH_LANC, ORIGEM, TIPO_OP, VALOR, CONTAS_RECEBER_ID) "
        "values (500, '2026-02-10', '01', '01', 2, 9)",
    });
    TRecebimentoTitulo r;
    ASSERT_TRUE(r.Carregar(QStringLiteral("123"), QStringLiteral("1")));
    // A second open row of the document appearing after the load is not touched.
    Titulo(10, QStringLiteral("123"), QStringLiteral("1"), QStringLiteral("2026-03-10"), 100);
    const DateTime quando = DateTime::encodeDateTime(2026, 3, 20, 14, 5, 6, 789);
    int id = 0;
    ASSERT_EQ(Erro([&] { id = r.Gravar(quando); }), "<nada>");
    Confirmar();

    EXPECT_EQ(J(CommittedRows(QStringLiteral(
                  "select ID || '|' || STATUS || '|' || coalesce(cast(DATA_PGTO as varchar(30)), '') || '|' || "
                  "cast(JUROS as numeric(15,2)) || '|' || cast(MULTA as numeric(15,2)) || '|' || "
                  "cast(DESCONTO as numeric(15,2)) || '|' || cast(VALOR_PAGO as numeric(15,2)) || '|' || LENVIARCONTA "
                  "from CONTASRECEBER order by ID"))),
              "9|B|2026-03-20 14:05:06.7890|1.00|2.00|0.00|103.00|F / 10|A||0.00|0.00|0.00|0.00|T");
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select TIPO || '|' || OBSERVACOES || '|' || ACODUSUARIO from LOG_SYS order "
                                             "by ID"))),
              "07|Título CR Baixado no Caixa: N° Doc: 123/1 Cliente: 00007 - MARIA Vr Nomimal: R$   100,00  Vr Pago: R$ "
              "  103,00|5 / "
              "07|Título CR Baixado: N° Doc: 123/1, cliente: 00007 - MARIA, valor nomimal: R$   100,00, valor pago: R$   "
              "103,00|5");
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select CONTA_ID || '|' || DESCRICAO || '|' || VALOR || '|' || OPERACAO || "
                                             "'|' || ACODUSUARIO || '|' || DATAHORA from HISTORICOCONTAS"))),
              "70|RC 123|-100.00|D|5|2026-03-20 14:05:06.7890");
    EXPECT_EQ(S(ValorGravado(QStringLiteral("select SALDO from CONTAS where ID = 70"))), "0");
    // The commission moved to the seller's invoice of the period.
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select f.NUMERO from TBL_COMISSOES_LANC l inner join TBL_COMISSOES_FATURA f "
                                             "on f.ID = l.COMISSOES_FATURA_ID where l.CONTAS_RECEBER_ID = 9"))
                      .replaceInStrings(QRegularExpression(QStringLiteral("-\\d{6}/")), QStringLiteral("-AAAAMM/"))),
              "008-AAAAMM/I");
    EXPECT_EQ(CommittedCount(QStringLiteral("TBL_COMISSOES_LANC l inner join TBL_COMISSOES_FATURA f on f.ID = "
                                            "l.COMISSOES_FATURA_ID where f.NUMERO = '008-000000/A'")),
              0);

    const QString valores = Larg18("100,00") + Larg18("0,00") + Larg18("1,00") + Larg18("2,00") + Larg18("0,00") +
                            Larg18("103,00");
    EXPECT_EQ(J(CommittedRows(QStringLiteral(
                  "select ID || '|' || NUMERO || '|' || CAIXA_ID || '|' || CLIENTE_ID || '|' || DH_PGTO || '|' || "
                  "cast(VR_NOMINAL as numeric(15,2)) || '|' || cast(VR_ABATIMENTO as numeric(15,2)) || '|' || "
                  "cast(VR_JUROS as numeric(15,2)) || '|' || cast(VR_MULTA as numeric(15,2)) || '|' || "
                  "cast(VR_DESCONTO as numeric(15,2)) || '|' || cast(VR_PAGO as numeric(15,2)) || '|' || MD5 "
                  "from CAIXA_SESSAO_REC"))),
              S(QStringLiteral("%1|1|3|7|2026-03-20 14:05:06.7890|100.00|0.00|1.00|2.00|0.00|103.00|")
                    .arg(id) +
                Md5(QStringLiteral("003000007") + QStringLiteral("2026-03-20T14:05:06,789") + valores)));
    EXPECT_EQ(J(CommittedRows(QStringLiteral(
                  "select RECEBIMENTO_ID || '|' || CONTAS_RECEBER_ID || '|' || DT_VENCTO || '|' || DH_PGTO || '|' || "
                  "cast(VR_PAGO as numeric(15,2)) || '|' || MD5 from CAIXA_SESSAO_REC_TITULOS"))),
              S(QStringLiteral("%1|9|2026-03-10|2026-03-20 14:05:06.7890|103.00|").arg(id) +
                Md5(QStringLiteral("003") + QStringLiteral("0000000009") + QStringLiteral("2026-03-20T14:05:06,789") +
                    valores)));
}

// A customer without an account stops OK; nothing stays written.
TEST_P(RecebimentoTituloTest, GravarRecusado)
{
    Titulo(1, QStringLiteral("123"), QStringLiteral("1"), QStringLiteral("2026-03-25"), 100);
    ExecCommitted(QStringLiteral("delete from CONTAS where ID = 70"));
    TRecebimentoTitulo r;
    ASSERT_TRUE(r.Carregar(QStringLiteral("123"), QStringLiteral("1")));
    EXPECT_EQ(Erro([&] { r.Gravar(DateTime::now()); }), "Conta do cliente não localizada.");
    Desfazer();
    EXPECT_EQ(S(ValorGravado(QStringLiteral("select STATUS from CONTASRECEBER where ID = 1"))), "A");
    EXPECT_EQ(CommittedCount(QStringLiteral("LOG_SYS")), 0);
}

// Two stations with the same title loaded: the second's OK, whether the first has committed or
// is still writing, finds no open title, says so and writes nothing.
TEST_P(RecebimentoTituloTest, DuasEstacoesPagamOMesmoTitulo)
{
    for (const bool primeiraConfirmou : {true, false}) {
        SCOPED_TRACE(primeiraConfirmou ? "first committed" : "first still writing");
        ExecCommittedAll({"delete from CAIXA_SESSAO_REC_TITULOS", "delete from CAIXA_SESSAO_REC", "delete from LOG_SYS",
                          "delete from HISTORICOCONTAS", "delete from CONTASRECEBER", "update CONTAS set SALDO = 100 "
                                                                                      "where ID = 70"});
        Titulo(9, QStringLiteral("123"), QStringLiteral("1"), QStringLiteral("2026-03-10"), 100);
        auto outra = OpenOther();
        TRecebimentoTitulo primeira;
        TRecebimentoTitulo segunda(*outra);
        ASSERT_TRUE(primeira.Carregar(QStringLiteral("123"), QStringLiteral("1")));
        ASSERT_TRUE(segunda.Carregar(QStringLiteral("123"), QStringLiteral("1")));

        ASSERT_EQ(Erro([&] { primeira.Gravar(DateTime::now()); }), "<nada>");
        if (primeiraConfirmou)
            Confirmar();
        EXPECT_EQ(Erro([&] { segunda.Gravar(DateTime::now()); }),
                  "O documento informado não foi encontrado na nossa base de dados ou já foi pago");
        outra->GetDefaultTransaction()->RollbackRetaining();
        outra.reset();
        if (!primeiraConfirmou)
            Confirmar();

        EXPECT_EQ(CommittedCount(QStringLiteral("CAIXA_SESSAO_REC")), 1);
        EXPECT_EQ(CommittedCount(QStringLiteral("CAIXA_SESSAO_REC_TITULOS")), 1);
        EXPECT_EQ(CommittedCount(QStringLiteral("LOG_SYS")), 2);
        EXPECT_EQ(CommittedCount(QStringLiteral("HISTORICOCONTAS")), 1);
        EXPECT_EQ(S(ValorGravado(QStringLiteral("select SALDO from CONTAS where ID = 70"))), "0");
    }
}

// OK on the title ten days late paid with 103,00 in cash, through the till's settlement as the
// dialog runs it: the title settled, its two log rows, the account debited with "RC 123", the
// receipt, its title and its payment row, the till's cash movement "RECB TITULO 123/1", the
// interest and fine on the till's totals, and the receipt as printed.
TEST_P(RecebimentoTituloTest, OkDoTituloAtrasadoPagoEmDinheiro)
{
    Titulo(9, QStringLiteral("123"), QStringLiteral("1"), QStringLiteral("2026-03-10"), 100);
    AbrirSessao();
    const QString sessao = Ler(QStringLiteral("select max(sessao_id) from caixa_fp"));
    const auto totais = [this, &sessao] {
        return J(CommittedRows(QStringLiteral("select PAGAMENTO || '=' || cast(VALOR_EM_CX as numeric(15,2)) from "
                                              "CAIXA_FP where SESSAO_ID = %1 and PAGAMENTO in ('00', '90', '91') "
                                              "order by PAGAMENTO")
                                   .arg(sessao)));
    };
    EXPECT_EQ(totais(), "00=0.00 / 90=0.00 / 91=0.00");

    TRecebimentoTitulo r;
    ASSERT_TRUE(r.Carregar(QStringLiteral("123"), QStringLiteral("1")));
    salecore::TLiquidacaoCaixa liquidacao(r);
    ASSERT_TRUE(liquidacao.Lancar(records::TCodigoPagamento::kDinheiro.Texto(), 103));
    int id = 0;
    ASSERT_EQ(Erro([&] { id = liquidacao.Confirmar(); }), "<nada>");
    ASSERT_EQ(Erro([&] { liquidacao.ImprimirComprovante(id); }), "<nada>");
    const DateTime quando = liquidacao.DataHoraPgto();
    const QString dh = core::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), quando) + u'0';

    EXPECT_EQ(J(CommittedRows(QStringLiteral(
                  "select STATUS || '|' || cast(DATA_PGTO as varchar(30)) || '|' || cast(JUROS as numeric(15,2)) || "
                  "'|' || cast(MULTA as numeric(15,2)) || '|' || cast(VALOR_PAGO as numeric(15,2)) from CONTASRECEBER"))),
              S(QStringLiteral("B|%1|1.00|2.00|103.00").arg(dh)));
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select TIPO || '|' || OBSERVACOES from LOG_SYS order by ID"))),
              "07|Título CR Baixado no Caixa: N° Doc: 123/1 Cliente: 00007 - MARIA Vr Nomimal: R$   100,00  Vr Pago: R$ "
              "  103,00 / "
              "07|Título CR Baixado: N° Doc: 123/1, cliente: 00007 - MARIA, valor nomimal: R$   100,00, valor pago: R$   "
              "103,00");
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select CONTA_ID || '|' || DESCRICAO || '|' || VALOR from HISTORICOCONTAS"))),
              "70|RC 123|-100.00");
    const QString valores = Larg18("100,00") + Larg18("0,00") + Larg18("1,00") + Larg18("2,00") + Larg18("0,00") +
                            Larg18("103,00");
    const QString momento = core::FormatDateTime(QStringLiteral("yyyy-mm-dd'T'hh:nn:ss,zzz"), quando);
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select ID || '|' || NUMERO || '|' || CAIXA_ID || '|' || CLIENTE_ID || '|' "
                                             "|| cast(VR_PAGO as numeric(15,2)) || '|' || MD5 from CAIXA_SESSAO_REC"))),
              S(QStringLiteral("%1|1|3|7|103.00|").arg(id) + Md5(QStringLiteral("003000007") + momento + valores)));
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select RECEBIMENTO_ID || '|' || CONTAS_RECEBER_ID || '|' || MD5 from "
                                             "CAIXA_SESSAO_REC_TITULOS"))),
              S(QStringLiteral("%1|9|").arg(id) + Md5(QStringLiteral("0030000000009") + momento + valores)));
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select RECEBIMENTO_ID || '|' || COD_FP || '|' || cast(VALOR as "
                                             "numeric(15,2)) || '|' || MD5 || '|' || coalesce(NSU, '-') from "
                                             "CAIXA_SESSAO_REC_PGTOS"))),
              S(QStringLiteral("%1|00|103.00||-").arg(id)));
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select COD_OP || '|' || PAGAMENTO || '|' || DESCRICAO || '|' || "
                                             "cast(NVALORRECEBIDO as numeric(15,2)) || '|' || RECEBIMENTO_ID from "
                                             "MOVCAIXA where COD_OP <> '01' order by ID"))),
              S(QStringLiteral("21|00|RECB TITULO 123/1|103.00|%1").arg(id)));
    EXPECT_EQ(totais(), "00=103.00 / 90=1.00 / 91=2.00");

    // The receipt as the till printer got it; the moment of the print and of the payment, and
    // the receipt's seal, stand for themselves.
    QString impresso = Impresso();
    impresso.replace(Ler(QStringLiteral("select MD5 from CAIXA_SESSAO_REC")), QStringLiteral("<SELO>"));
    impresso.replace(core::DateToStr(quando), QStringLiteral("<DATA>"));
    impresso.replace(QRegularExpression(QStringLiteral("\\d\\d:\\d\\d:\\d\\d")), QStringLiteral("<HORA>"));
    QFile golden(QStringLiteral(PDV_SALECORE_TEST_DATA "/comprovante_recebimento.prn"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    // Kept as UTF-8 text of what the printer got.
    EXPECT_EQ(S(impresso), S(QString::fromUtf8(golden.readAll())));
}

} // namespace
