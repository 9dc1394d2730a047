// The billing, payments and additional information of an issued sale: what a stored sale's
// payment rows, receivables, cheques and texts become in the NF-e model, and in its XML.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <optional>

#include "NotasFixture.h"
#include "core/Exceptions.h"
#include "nfe/PagamentosNotaNFe.h"
#include "nfe_xml/NFeComponente.h"
#include "nfe_xml/NotasFiscais.h"
#include "nfe_xml/TabelasDfe.h"
#include "nfe_xml/TabelasNFe.h"
#include "records/Notas_Pgtos.h"
#include "tests/TestUtil.h"

namespace {

using core::Variant;
using testutil::S;

// One row of NOTAS_PGTOS, where forma becomes PGTO_ID. The empty initialisers let a case give just
// the form and the value, as in {"00", 20}; the remaining columns are then written as empty
// strings, not as null.
struct Pagamento
{
    QString forma;
    double valor = 0;
    QString rede{};
    QString autorizacao{};
    QString cartao{};
};

// The NOTAS columns the filling reads besides the payments.
struct Cabecalho
{
    // This field and observacao are pasted into the insert as SQL, so they carry their own quotes
    // or the bare word null. Setting one to FISCO without quotes would produce a column name
    // instead of a text.
    QString obsFisco = QStringLiteral("null");
    QString observacao = QStringLiteral("'OBS'");
    // Unlike the two fields above, this one is quoted by the insert, so it holds the bare letter.
    QString destacar = QStringLiteral("T");
    // The total and the accounting value are non-zero by default, because a zero in either one
    // blanks the tax line in the additional information.
    double fed = 1.5, est = 2.25, mun = 0, totImp = 3.75, contabil = 20;
};

// Fixed to two decimals with a point, since QString::number ignores the locale: 20 becomes
// "20.00".
QString Texto(nfe_xml::Currency v) { return QString::number(v.ToDouble(), 'f', 2); }

// indPag|tPag|xPag|vPag|tpIntegra|CNPJ|tBand|cAut
QString Resumo(const nfe_xml::TpagCollectionItem& p)
{
    // Empty fields keep their place between the bars, so a missing value cannot pass for its
    // neighbour. Cash of 25 with no card data reads "0|01||25.00||||": an empty xPag before the
    // value and four empty card fields after it.
    return QStringList{nfe_xml::IndicadorPagamentoParaTexto(p.indPag), nfe_xml::FormaPagamentoParaTexto(p.tPag),
                       p.xPag, Texto(p.vPag), nfe_xml::TipoIntegracaoPagamentoParaTexto(p.tpIntegra), p.CNPJ,
                       nfe_xml::BandeiraCartaoParaTexto(p.tBand), p.cAut}
        .join(u'|');
}

QStringList Resumos(const nfe_xml::TpagCollection& pag)
{
    // The list keeps the order of the collection, so comparing it also checks the order in which
    // the payments were added.
    QStringList r;
    for (int i = 0; i < pag.Count(); ++i)
        r << Resumo(pag.Items(i));
    return r;
}

// nFat|vOrig|vDesc|vLiq
QString Resumo(const nfe_xml::TFat& f)
{
    // An invoice that was never filled reads "|0.00|0.00|0.00", the text the payment test expects
    // when a case has no invoice.
    return QStringList{f.nFat, Texto(f.vOrig), Texto(f.vDesc), Texto(f.vLiq)}.join(u'|');
}

// nDup|dVenc|vDup
QStringList Resumos(const nfe_xml::TDupCollection& dup)
{
    QStringList r;
    for (int i = 0; i < dup.Count(); ++i) {
        const auto& d = dup.Items(i);
        // dVenc may be unset, so it is tested before it is dereferenced; an instalment without a
        // due date shows "-".
        r << QStringList{d.nDup, d.dVenc ? d.dVenc->date().toString(Qt::ISODate) : QStringLiteral("-"), Texto(d.vDup)}
                 .join(u'|');
    }
    return r;
}

// Stores sales, titles and cheques as plain SQL and then runs the filling over a TNotas opened on
// them, so the tests cover the reading of the tables as well as the arithmetic. The payment forms,
// card administrators and tax tables from SetUp are common to the tests; each sale is made by the
// case that needs it.
class PagamentosNotaNFeTest : public NotasFixture
{
protected:
    void SetUp() override
    {
        // The base runs first because the statements below build on its data: the closing update
        // of TABPARAM changes an existing row for company '01' and would touch nothing if there
        // were none.
        NotasFixture::SetUp();
        // code, description, FLAGS, PERMITE_TEF, ACODNFCE
        const std::vector<std::tuple<QString, QString, int, QString, QString>> formas{
            {"00", "DINHEIRO", 1 | 4, "F", "'01'"},
            {"80", "TROCO", 1 | 2, "F", "'01'"},
            {"82", "TROCO EM CREDITO", 1 | 2, "F", "'05'"},
            {"97", "VALE PARCEIRO", 1 | 2, "F", "'99'"},
            {"81", "ARREDONDAMENTO", 1 | 2, "F", "null"},
            {"03", "CREDITO TEF", 1 | 16, "T", "'03'"},
            {"04", "DEBITO TEF", 1 | 16 | 32, "T", "'04'"},
            {"07", "CREDITO POS", 1 | 16, "F", "'03'"},
            {"17", "PIX TEF", 1 | 64, "T", "'17'"},
            {"20", "PIX ESTATICO", 1 | 64, "T", "'20'"},
            {"05", "CREDIARIO", 1 | 8, "F", "'05'"},
            {"06", "SEM MEIO", 1 | 8, "F", "null"},
            {"08", "MEIO EM BRANCO", 1 | 8, "F", "'  '"},
        };
        // The last tuple member is pasted without quotes, so null reaches ACODNFCE as a real null
        // while '01' brings its own quotes. FLAGS is stored as one number: the 1 | 16 | 32 of form
        // 04 is written as 49.
        QStringList sqls;
        for (const auto& [codigo, descricao, flags, tef, meio] : formas)
            sqls << QStringLiteral("insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS, PERMITE_TEF, ACODNFCE) "
                                   "values ('%1', '%2', %3, '%4', %5)")
                        .arg(codigo, descricao)
                        .arg(flags)
                        .arg(tef, meio);
        // Payments name their administrator by AAPELIDO, so a row with "REDE" leads to the CNPJ
        // 11222333000181. Row 501 has no CNPJ and row 502 has another TIPO_CADASTRO, and each one
        // backs a refusal tested below. The final update picks tax table 1, which the text tests
        // override case by case.
        sqls << QStringLiteral("insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME, AAPELIDO, TIPO_CADASTRO, ACGC) "
                               "values (500, '01', 'REDE ADQUIRENTE', 'REDE', 'A', '11222333000181')")
             << QStringLiteral("insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME, AAPELIDO, TIPO_CADASTRO, ACGC) "
                               "values (501, '01', 'ADM SEM CNPJ', 'SEMCNPJ', 'A', null)")
             // A customer, not an administrator, under the short name of none.
             << QStringLiteral("insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME, AAPELIDO, TIPO_CADASTRO, ACGC) "
                               "values (502, '01', 'CLIENTE', 'CLIENTE', 'C', '11222333000181')")
             // Table 1 in force, table 2 expired.
             << QStringLiteral("insert into TABELA_IBPTAX (ID, CODIGO, DT_VIGENCIA_INI, DT_VIGENCIA_FIN, CHAVE, FONTE) "
                               "values (1, 'T1', '2024-01-01', '2099-12-31', 'A1B2', 'IBPT')")
             << QStringLiteral("insert into TABELA_IBPTAX (ID, CODIGO, DT_VIGENCIA_INI, DT_VIGENCIA_FIN, CHAVE, FONTE) "
                               "values (2, 'T2', '2020-01-01', '2020-12-31', 'OLD', 'IBPT')")
             << QStringLiteral("update TABPARAM set METODO_LEI_TRANSP = 'P', TABELA_IBPT_ID = 1 "
                               "where ACODEMPRESA = '01'");
        ExecCommittedAll(sqls);
    }

    // A committed sale with its payments; its id.
    int NovaVenda(const std::vector<Pagamento>& pagamentos, const Cabecalho& c = {})
    {
        // The first sale of a test is 101, because gtest builds a new fixture object for each test
        // and the counter starts at 100. Its DOCUMENTO is 1000 more, here 1101, and the expected
        // invoice numbers are computed with the same sum.
        const int id = ++m_ultimaNota;
        // The three strings go in through one arg call, which replaces %3, %4 and %5 in a single
        // pass; the chained calls then fill the lowest marker left. Changing the order of the
        // calls would move values to other columns.
        QStringList sqls{QStringLiteral(
                             "insert into NOTAS (ID, ACODEMPRESA, MODELO, DOCUMENTO, OBS_FISCO, AOBSERVACAO, "
                             "DESTACAR_TRIB_IBPT, VR_TOT_IMP_FED, VR_TOT_IMP_EST, VR_TOT_IMP_MUN, VR_TOT_IMP, "
                             "VALOR_CONTABIL) values (%1, '01', '65', '%2', %3, %4, '%5', %6, %7, %8, %9, %10)")
                             .arg(id)
                             .arg(1000 + id)
                             .arg(c.obsFisco, c.observacao, c.destacar)
                             .arg(c.fed)
                             .arg(c.est)
                             .arg(c.mun)
                             .arg(c.totImp)
                             .arg(c.contabil)};
        // The rows are inserted in the order of the case, which lets a case put change or cash
        // anywhere among the payments.
        for (const Pagamento& p : pagamentos)
            sqls << QStringLiteral("insert into NOTAS_PGTOS (NOTA_ID, PGTO_ID, VALOR, REDE_ADQ, NUM_AUT, NOME_CARTAO) "
                                   "values (%1, '%2', %3, '%4', '%5', '%6')")
                        .arg(id)
                        .arg(p.forma)
                        .arg(p.valor)
                        .arg(p.rede, p.autorizacao, p.cartao);
        ExecCommittedAll(sqls);
        return id;
    }

    // The store positioned on the sale with every payment open, as the issue leaves it.
    static void Abrir(nfe::TNotas& nota, int id)
    {
        // ASSERT_TRUE needs a function that returns void, and on failure it leaves only that
        // function, not the test that called it.
        ASSERT_TRUE(nota.Localizar(Variant(id)));
        nota.Pgtos().LocalizarTodosPorNota(Variant(id), true);
    }

    // A new store is opened for each call, so no position is carried from one case to the next.
    // The model comes from the caller because some of its fields must be set beforehand, such as
    // the intermediary's CNPJ. Exceptions from the filling pass through to the caller.
    static void PreencherPagamentos(int id, nfe_xml::TNFe& nfe)
    {
        nfe::TNotas nota;
        Abrir(nota, id);
        nfe::PreencherCobrancaEPagamentos(nota, nfe);
    }

    // The FCP totals are read from the model, not from NOTAS, so the caller sets them in nfe.total
    // before this call.
    static void PreencherAdicionais(int id, nfe_xml::TNFe& nfe)
    {
        nfe::TNotas nota;
        Abrir(nota, id);
        nfe::PreencherInformacoesAdicionais(nota, nfe);
    }

    // A receivable title of the sale (or of no sale: Null).
    void Titulo(int id, const QString& venda, const QString& vencimento, double valor)
    {
        // The marker %1 appears twice and both are replaced, so title 11 gets the document T11.
        // The sale is pasted without quotes, which lets "null" store a title that belongs to no
        // sale.
        ExecCommitted(QStringLiteral("insert into CONTASRECEBER (ID, ACODEMPRESA, DOCUMENTO, VENDA_ID, DATA_VENCTO, "
                                     "VALOR_NOMINAL) values (%1, '01', 'T%1', %2, '%3', %4)")
                          .arg(id)
                          .arg(venda, vencimento)
                          .arg(valor));
    }

    void Cheque(int nota, const QString& vencimento, double valor)
    {
        ExecCommitted(QStringLiteral("insert into NOTAS_CHEQUES (NOTA_ID, DATAVENCIMENTO, VALORNOMINAL) "
                                     "values (%1, '%2', %3)")
                          .arg(nota)
                          .arg(vencimento)
                          .arg(valor));
    }

    // The id of the last sale made; NovaVenda increments it before use.
    int m_ultimaNota = 100;
};

PDV_DB_BACKENDS(PagamentosNotaNFeTest);

// A plain TEST, as the mapping from name to brand needs no database. Case is ignored but the whole
// name has to match: "visa" gives 01 while "visa electron" gives 99, and "Banes Card" gives 11
// while "banescard" without its space gives 99. An empty name also falls to 99.
TEST(BandeiraDoCartao, PeloNomeSemDistinguirMaiusculas)
{
    const std::vector<std::pair<QString, QString>> casos{
        {"visa", "01"},        {"VISA", "01"},          {"MasterCard", "02"}, {"American Express", "03"},
        {"Banes Card", "11"},  {"hiper", "17"},         {"Hipercard", "07"},  {"vr", "26"},
        {"ticket", "27"},      {"verocheque", "25"},    {"outra bandeira", "99"}, {"", "99"},
        {"visa electron", "99"}, {"banescard", "99"},
    };
    // The result goes through the model's own text conversion, so the table holds the codes that
    // appear in the XML.
    for (const auto& [nome, codigo] : casos)
        EXPECT_EQ(S(nfe_xml::BandeiraCartaoParaTexto(nfe::BandeiraDoCartao(nome))), S(codigo)) << S(nome);
}

// Follows stored payment rows into three results: the payment list, the change and the invoice.
// Change is not a payment of its own; it raises the cash payment and is reported in vTroco, so 20
// in cash with 5 of change is 25.00 paid and 5.00 returned.
TEST_P(PagamentosNotaNFeTest, PagamentosTrocoEFatura)
{
    struct Caso
    {
        const char* nome;
        bool intermediador; // the sale went through a marketplace
        std::vector<Pagamento> pagamentos;
        QStringList pag;
        QString vTroco;
        QString fat; // nFat|vOrig|vDesc|vLiq; empty: no invoice
    };
    // With rows of 7, 3 and 10, the payments are 13.00 and 10.00 and the change is 3.00, so 23 - 3
    // gives the 20 that was stored. Change without a cash row is left out and vTroco stays zero.
    // The cash payment comes first even when its row was stored last. Forms 82 and 97 become
    // payments but bring no invoice, while form 81 and the unknown "ZZ" leave nothing at all. Two
    // cards of 30 and 20 share one invoice of 50.00.
    const std::vector<Caso> casos{
        {"dinheiro com troco", false,
         {{"00", 20}, {"80", 5}},
         {"0|01||25.00||||"},
         "5.00",
         ""},
        {"troco devolvido em credito", false,
         {{"82", 7}, {"80", 3}, {"00", 10}},
         {"0|01||13.00||||", "1|05||10.00||||"},
         "3.00",
         ""},
        {"troco sem dinheiro", false,
         {{"80", 2}, {"05", 30}},
         {"1|05||30.00||||"},
         "0.00",
         "%1|30.00|0.00|30.00"},
        {"cartao TEF", false,
         {{"03", 30, "REDE", "AUT1", "Banes Card"}},
         {"1|03||30.00|1|11222333000181|11|AUT1"},
         "0.00",
         "%1|30.00|0.00|30.00"},
        {"cartao sem TEF", false,
         {{"07", 12.5, "", "X9", "outra bandeira"}},
         {"1|03||12.50|2||99|X9"},
         "0.00",
         "%1|12.50|0.00|12.50"},
        {"pix estatico", false,
         {{"20", 8, "", "", "visa"}},
         {"1|20||8.00|||01|"},
         "0.00",
         "%1|8.00|0.00|8.00"},
        {"pix TEF", false,
         {{"17", 9, "REDE", "P1", ""}},
         {"1|17||9.00|1|11222333000181|99|P1"},
         "0.00",
         "%1|9.00|0.00|9.00"},
        {"dois cartoes: dois pagamentos e uma fatura", false,
         {{"03", 30, "REDE", "AUT1", "VISA"}, {"04", 20, "REDE", "AUT2", "mastercard"}},
         {"1|03||30.00|1|11222333000181|01|AUT1", "1|04||20.00|1|11222333000181|02|AUT2"},
         "0.00",
         "%1|50.00|0.00|50.00"},
        {"formas do sistema e forma desconhecida", false,
         {{"97", 4}, {"81", 0.01}, {"ZZ", 99}, {"00", 6}},
         {"0|01||6.00||||", "1|99|VALE PARCEIRO|4.00||||"},
         "0.00",
         ""},
        {"intermediador: o CNPJ da plataforma", true,
         {{"03", 30, "REDE", "AUT1", "elo"}},
         {"1|03||30.00|1|99888777000166|06|AUT1"},
         "0.00",
         "%1|30.00|0.00|30.00"},
    };
    // Each case gets its own sale, so earlier payments stay in the table and must not leak into
    // the result.
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const int id = NovaVenda(caso.pagamentos);
        nfe_xml::TNFe nfe;
        // The intermediary has to be in the model before the filling runs. Its CNPJ then takes the
        // place of the one registered for the administrator, although the row still names REDE.
        if (caso.intermediador) {
            nfe.ide.indIntermed = nfe_xml::TIndicadorIntermediador::iiOperacaoComIntermediador;
            nfe.infIntermed.CNPJ = QStringLiteral("99888777000166");
        }
        PreencherPagamentos(id, nfe);
        EXPECT_EQ(Resumos(nfe.pag), caso.pag);
        EXPECT_EQ(S(Texto(nfe.pag.vTroco)), S(caso.vTroco));
        // The invoice number is the sale's DOCUMENTO, known only once the sale has its id, so %1
        // is filled here. For sale 101 the card case expects "1101|30.00|0.00|30.00".
        const QString fat = caso.fat.isEmpty() ? QStringLiteral("|0.00|0.00|0.00") : caso.fat.arg(1000 + id);
        EXPECT_EQ(S(Resumo(nfe.cobr.fat)), S(fat));
    }
}

// Checks both the class and the text of each refusal, since the text is what the operator reads.
TEST_P(PagamentosNotaNFeTest, RecusasComAMensagemDoOperador)
{
    struct Caso
    {
        const char* nome;
        std::vector<Pagamento> pagamentos;
        QString esperado;
    };
    // The first case puts a valid cash row before the bad one, so a good payment does not hide the
    // refusal. Two spaces in ACODNFCE count as undefined, just like null. The short name CLIENTE
    // exists and has a CNPJ, but its register type is C, so it is reported as not found. The
    // missing CNPJ message shows the administrator's code padded to five digits, 501 as 00501.
    const std::vector<Caso> casos{
        {"forma sem meio de pagamento",
         {{"00", 5}, {"06", 10}},
         "EOperacaoInvalida: Código do Meio do Pagamento (NFC-e/NF-e \"06\") não definido na tabela de formas de "
         "pagamento"},
        {"meio de pagamento em branco",
         {{"08", 10}},
         "EOperacaoInvalida: Código do Meio do Pagamento (NFC-e/NF-e \"08\") não definido na tabela de formas de "
         "pagamento"},
        {"credenciadora desconhecida",
         {{"03", 10, "DESCONHECIDA", "A", "visa"}},
         "ERecNotFoundError: O credenciadora do cartão (cad. de adm. de cartões) não foi localizado pelo codinome "
         "DESCONHECIDA. Verifique e tente novamente"},
        {"codinome de um cliente que nao e administradora",
         {{"03", 10, "CLIENTE", "A", "visa"}},
         "ERecNotFoundError: O credenciadora do cartão (cad. de adm. de cartões) não foi localizado pelo codinome "
         "CLIENTE. Verifique e tente novamente"},
        {"administradora sem CNPJ",
         {{"04", 10, "SEMCNPJ", "A", "visa"}},
         "EValidationError: O CNPJ da administradora do cartão (00501-ADM SEM CNPJ) não foi informado. Forma de "
         "pagamento: 04-DEBITO TEF"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const int id = NovaVenda(caso.pagamentos);
        nfe_xml::TNFe nfe;
        // This text stays if nothing is thrown, so a missing refusal shows up as a readable
        // difference instead of passing.
        QString obtido = QStringLiteral("<nada>");
        try {
            // The class name is put before the message, so the right text under the wrong class
            // still fails. An exception of an unrelated type is not caught here and gtest reports
            // it as a failure.
            PreencherPagamentos(id, nfe);
        } catch (const core::EOperacaoInvalida& e) {
            obtido = QStringLiteral("EOperacaoInvalida: ") + e.message();
        } catch (const core::ERecNotFoundError& e) {
            obtido = QStringLiteral("ERecNotFoundError: ") + e.message();
        } catch (const core::EValidationError& e) {
            obtido = QStringLiteral("EValidationError: ") + e.message();
        }
        EXPECT_EQ(S(obtido), S(caso.esperado));
    }
}

// Covers where the instalments come from and that they are written once per sale. Titles are
// preferred and cheques serve only when the sale has no title.
TEST_P(PagamentosNotaNFeTest, ParcelasUmaVezPorNota)
{
    struct Caso
    {
        const char* nome;
        bool titulos;
        bool cheques;
        // The payments decide whether instalments are looked for at all: with just change and form
        // 81 the list stays empty even though titles and cheques exist. A card beside the store
        // credit must not repeat the set, so three payment rows still expect two instalments.
        std::vector<Pagamento> pagamentos;
        QStringList dup;
    };
    // The titles are written with their ids out of date order: the instalments follow the ids.
    const std::vector<Caso> casos{
        {"titulos a receber", true, false, {{"05", 30}}, {"001|2027-02-10|10.00", "002|2027-01-10|20.00"}},
        {"titulos antes dos cheques", true, true, {{"05", 30}}, {"001|2027-02-10|10.00", "002|2027-01-10|20.00"}},
        {"cheques sem titulos", false, true, {{"05", 30}}, {"001|2027-03-05|12.50", "002|2027-04-05|17.50"}},
        {"duas linhas, um conjunto",
         true,
         false,
         {{"05", 30}, {"03", 20, "REDE", "A", "visa"}, {"00", 1}},
         {"001|2027-02-10|10.00", "002|2027-01-10|20.00"}},
        {"sem titulos nem cheques", false, false, {{"05", 30}}, {}},
        {"so troco e formas nao tomadas", true, true, {{"80", 1}, {"81", 2}}, {}},
    };
    // The counter lives outside the loop so that title ids do not repeat between cases. The first
    // case uses 11 and 12 for its sale and 13 and 14 for the unrelated titles; the second starts
    // at 15.
    int titulo = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const int id = NovaVenda(caso.pagamentos);
        if (caso.titulos) {
            // The lower id gets the later date. Sorting by date would therefore turn
            // "001|2027-02-10|10.00" into the second instalment and fail the comparison.
            Titulo(++titulo + 10, QString::number(id), QStringLiteral("2027-02-10"), 10);
            Titulo(++titulo + 10, QString::number(id), QStringLiteral("2027-01-10"), 20);
        }
        // Another sale's title and a title of no sale are never the note's.
        Titulo(++titulo + 10, QString::number(id + 1000), QStringLiteral("2027-05-01"), 99);
        // The values 98 and 99 appear in no expected list, so a title taken from the wrong sale is
        // easy to recognise.
        Titulo(++titulo + 10, QStringLiteral("null"), QStringLiteral("2027-05-01"), 98);
        if (caso.cheques) {
            // The two cheques add up to the 30 of the payment, 12.50 and 17.50. They are also
            // written when the sale has titles, which is how the precedence is tested.
            Cheque(id, QStringLiteral("2027-03-05"), 12.5);
            Cheque(id, QStringLiteral("2027-04-05"), 17.5);
        }
        nfe_xml::TNFe nfe;
        PreencherPagamentos(id, nfe);
        EXPECT_EQ(Resumos(nfe.cobr.dup), caso.dup);
    }
}

// Checks the two free texts of the document: infAdFisco, from the tax authority note and the FCP
// totals, and infCpl, from the approximate tax line and the sale's remark.
TEST_P(PagamentosNotaNFeTest, InformacoesAdicionais)
{
    struct Caso
    {
        const char* nome;
        Cabecalho cabecalho;
        double vFCP = 0, vFCPST = 0;
        // The method and the table id are SQL text, so 'P' brings its quotes and null is written
        // bare.
        QString metodo = QStringLiteral("'P'");
        QString tabela = QStringLiteral("1");
        QString infAdFisco;
        QString infCpl;
    };
    // The line built from the default header: 1.5, 2.25 and 0 with a decimal comma, then FONTE and
    // CHAVE of tax table 1. It ends in a line break, so the remark that follows starts on its own
    // line.
    const QString trib = QStringLiteral("Trib aprox R$: 1,50 Fed, 2,25 Est e 0,00 Mun Fonte: IBPT A1B2\r\n");
    // Starts from the default header and lets the case change just the fields it is about, so the
    // rest of each expected text stays the same.
    auto cab = [](auto ajuste) {
        Cabecalho c;
        ajuste(c);
        return c;
    };
    // The tax line needs DESTACAR_TRIB_IBPT at T, the method P and a table in force; if one of
    // them is lacking, infCpl is the remark alone. When those hold but the tax total or the
    // accounting value is zero, an empty line still precedes the remark. infAdFisco ends its first
    // part with a line break even when OBS_FISCO is null, which is why the plain cases expect
    // "\r\n" and not an empty text.
    const std::vector<Caso> casos{
        {"tributos aproximados", {}, 0, 0, "'P'", "1", "\r\n", trib + "OBS"},
        {"valores com milhar",
         cab([](Cabecalho& c) {
             // Checks the thousands point: 1234.5 is printed as 1.234,50. The total stays at 3.75
             // although the parts now add up to far more, so the text is shown to print the parts.
             c.fed = 1234.5;
             c.est = 1000000;
             // A true tie, since 0.125 has an exact binary form. The expected 0,13 rounds it away
             // from zero; rounding to the even digit would give 0,12.
             c.mun = 0.125;
         }),
         0, 0, "'P'", "1", "\r\n",
         "Trib aprox R$: 1.234,50 Fed, 1.000.000,00 Est e 0,13 Mun Fonte: IBPT A1B2\r\nOBS"},
        {"sem destaque", cab([](Cabecalho& c) { c.destacar = "F"; }), 0, 0, "'P'", "1", "\r\n", "OBS"},
        {"outro metodo", {}, 0, 0, "'N'", "1", "\r\n", "OBS"},
        {"metodo nulo", {}, 0, 0, "null", "1", "\r\n", "OBS"},
        {"tabela vencida", {}, 0, 0, "'P'", "2", "\r\n", "OBS"},
        {"sem tabela", {}, 0, 0, "'P'", "null", "\r\n", "OBS"},
        {"sem tributos: linha vazia", cab([](Cabecalho& c) { c.totImp = 0; }), 0, 0, "'P'", "1", "\r\n", "\r\nOBS"},
        {"sem valor: linha vazia", cab([](Cabecalho& c) { c.contabil = 0; }), 0, 0, "'P'", "1", "\r\n", "\r\nOBS"},
        {"observacao nula", cab([](Cabecalho& c) { c.observacao = "null"; }), 0, 0, "'P'", "1", "\r\n", trib},
        {"observacao do fisco e FCP",
         cab([](Cabecalho& c) { c.obsFisco = "'FISCO'"; }),
         1234.5, 0, "'N'", "1", "FISCO\r\nTotal do FCP = 1.234,50\r\n", "OBS"},
        {"so FCP ST", {}, 0, 0.75, "'N'", "1", "\r\nTotal do FCP ST = 0,75\r\n", "OBS"},
        {"FCP e FCP ST", {}, 1, 2, "'N'", "1", "\r\nTotal do FCP = 1,00 / Total do FCP ST = 2,00\r\n", "OBS"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The parameters are written anew for every case, before the sale is filled, so a null
        // method or an expired table does not carry over to the next one.
        ExecCommitted(QStringLiteral("update TABPARAM set METODO_LEI_TRANSP = %1, TABELA_IBPT_ID = %2 "
                                     "where ACODEMPRESA = '01'")
                          .arg(caso.metodo, caso.tabela));
        // The sale has no payments, as the texts depend on the header, the parameters and the
        // totals of the model.
        const int id = NovaVenda({}, caso.cabecalho);
        nfe_xml::TNFe nfe;
        // Both totals zero means no FCP line. With 1 and 2 the two parts share one line, joined by
        // " / "; with just one of them the separator is absent.
        nfe.total.ICMSTot.vFCP = caso.vFCP;
        nfe.total.ICMSTot.vFCPST = caso.vFCPST;
        PreencherAdicionais(id, nfe);
        EXPECT_EQ(S(nfe.infAdic.infAdFisco), S(caso.infAdFisco));
        EXPECT_EQ(S(nfe.infAdic.infCpl), S(caso.infCpl));
    }
}

// The filled groups as the writer puts them in the document.
TEST_P(PagamentosNotaNFeTest, OsGruposNoXmlDoDocumento)
{
    Cabecalho cabecalho;
    cabecalho.obsFisco = QStringLiteral("'FISCO'");
    // Mixes the kinds of payment in one sale. Cash of 20 with 5 of change becomes 25.00, and the
    // invoice covers the card and the store credit, 30 + 40 = 70.00, leaving the cash out.
    const int id = NovaVenda({{"00", 20}, {"80", 5}, {"03", 30, "REDE", "AUT1", "Banes Card"}, {"05", 40}}, cabecalho);
    Titulo(1, QString::number(id), QStringLiteral("2027-01-10"), 40);

    // The note is reached by reference through the component, so the component has to stay alive
    // until the XML has been built.
    nfe_xml::TNFeComponente componente;
    nfe_xml::NotaFiscal& documento = componente.NotasFiscais().NovaNota();
    nfe_xml::TNFe& nfe = documento.NFe();
    // Set before the additional information is filled, since the FCP line is made from it: 0.4
    // becomes "0,40".
    nfe.total.ICMSTot.vFCP = 0.4;
    PreencherPagamentos(id, nfe);
    PreencherAdicionais(id, nfe);
    const QString xml = documento.MontarXml();

    // Cuts out one group from its first opening tag to its last closing tag. The dot must also
    // match line breaks, or a group spread over several lines would not be found. A group that is
    // absent gives an empty text, which fails the comparison.
    const auto grupo = [&xml](const QString& tag) {
        const QRegularExpression re(QStringLiteral("<%1>.*</%1>").arg(tag),
                                    QRegularExpression::DotMatchesEverythingOption);
        return S(re.match(xml).captured(0));
    };
    // The title covers 40.00 while the invoice shows 70.00: the instalments come from the stored
    // titles, not from a division of the invoice.
    EXPECT_EQ(grupo(QStringLiteral("cobr")),
              S(QStringLiteral("<cobr><fat><nFat>%1</nFat><vOrig>70.00</vOrig><vDesc>0.00</vDesc><vLiq>70.00</vLiq>"
                               "</fat><dup><nDup>001</nDup><dVenc>2027-01-10</dVenc><vDup>40.00</vDup></dup></cobr>")
                    .arg(1000 + id)));
    // Empty values leave no element behind: no payment here has an xPag, and the card group
    // appears only under the TEF payment.
    EXPECT_EQ(grupo(QStringLiteral("pag")),
              "<pag><detPag><indPag>0</indPag><tPag>01</tPag><vPag>25.00</vPag></detPag>"
              "<detPag><indPag>1</indPag><tPag>03</tPag><vPag>30.00</vPag><card><tpIntegra>1</tpIntegra>"
              "<CNPJ>11222333000181</CNPJ><tBand>11</tBand><cAut>AUT1</cAut></card></detPag>"
              "<detPag><indPag>1</indPag><tPag>05</tPag><vPag>40.00</vPag></detPag>"
              "<vTroco>5.00</vTroco></pag>");
    // The writer turns each line break into "|" and drops the last one.
    EXPECT_EQ(grupo(QStringLiteral("infAdic")),
              "<infAdic><infAdFisco>FISCO|Total do FCP = 0,40</infAdFisco>"
              "<infCpl>Trib aprox R$: 1,50 Fed, 2,25 Est e 0,00 Mun Fonte: IBPT A1B2|OBS</infCpl></infAdic>");
}

} // namespace
