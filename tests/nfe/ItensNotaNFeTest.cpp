// The items and totals of a stored sale in the NF-e model, on real databases:
// the fiscal description's remainder and its cut, the question over 500
// characters, the reference, the barcode rule, ICMS by either regime with its
// CEST and FCP texts, PIS and COFINS and their refusals, services with ISS, the
// reform groups by year and environment, the totals, and the filled model
// written by the NF-e writer without an alert and valid for the schema.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include "NotasFixture.h"
#include "core/Exceptions.h"
#include "data/Empresas.h"
#include "nfe/ItensNotaNFe.h"
#include "nfe_xml/DfeErros.h"
#include "nfe_xml/NFe.h"
#include "nfe_xml/NFeComponente.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/TestUtil.h"
#include "tests/nfe_xml/NotaValidaExemplo.h"

namespace {

using nfe_xml::TICMS;
using testutil::S;

// ---- the fiscal description's remainder (no database) -------------------------------------------

QString Palavras(const QString& palavra, int vezes) { return palavra.repeated(vezes); }

// Each row gives the description, the fiscal text and the remainder expected. The description is
// taken off the front of the fiscal text whatever its case, and outer blanks go too, so "ARROZ"
// against "ARROZ TIPO 1 5KG" leaves "TIPO 1 5KG" and equal texts leave nothing. A line break
// inside the text becomes a single blank.
TEST(ItensNotaNFeDescricao, RestoQuebradoECortado)
{
    // With no blank, hyphen or tab there is nowhere to break a line, so no break uses up room and
    // all 500 characters survive the cut.
    const QString semQuebra = QString(600, u'x');
    // Words of five columns: every line of 120 ends in a blank, so each of the
    // four breaks inside the first 500 characters takes two of them.
    const QString palavras = Palavras(QStringLiteral("abcd "), 120);
    // Thirty of these four-column words fill a line of 120 exactly, ending in a hyphen. Four
    // breaks of two characters fall before position 500, so 500 - 8 = 492 characters of the text
    // remain.
    const QString hifens = Palavras(QStringLiteral("abc-"), 150);
    // The same count as the hyphens, with the tab as the break point. The 492nd character is
    // itself a tab (123 words of four) and is expected to stay, so the result must not be trimmed
    // again after the cut.
    const QString tabs = Palavras(QStringLiteral("abc\t"), 150);
    // The breaks count towards the cut but do not stay in the result: the last row is 180
    // characters long, past the line width of 120, and still comes back on one line with only its
    // outer blank removed.
    const struct
    {
        const char* nome;
        QString descricao;
        QString fiscal;
        QString esperado;
    } casos[] = {
        {"repete_a_descricao", "ARROZ", "ARROZ TIPO 1 5KG", "TIPO 1 5KG"},
        {"repete_sem_caixa", "Arroz", "aRROZ integral", "integral"},
        {"nao_repete", "FEIJAO", "  ARROZ TIPO 1  ", "ARROZ TIPO 1"},
        {"igual_fica_vazio", "ARROZ", "arroz", ""},
        {"fiscal_vazia", "ARROZ", "", ""},
        {"descricao_vazia", "", " TUDO ", "TUDO"},
        {"quebra_de_linha_vira_branco", "A", "A linha 1\r\nlinha 2", "linha 1 linha 2"},
        {"sem_ponto_de_quebra_corta_em_500", "", semQuebra, semQuebra.left(500)},
        {"exatamente_500", "", QString(500, u'y'), QString(500, u'y')},
        {"quebras_contam_no_corte", "", palavras, palavras.left(492)},
        {"quebra_apos_hifen", "", hifens, hifens.left(492)},
        {"quebra_apos_tab", "", tabs, tabs.left(492)},
        {"texto_curto_intacto", "", Palavras(QStringLiteral("ab-cd "), 30),
         Palavras(QStringLiteral("ab-cd "), 30).trimmed()},
    };
    for (const auto& caso : casos) {
        // Names the row in any failure message, since all the rows share the same assertion line.
        SCOPED_TRACE(caso.nome);
        // Both sides go through the same conversion, so a failure prints readable text instead of
        // the bytes of a QString.
        EXPECT_EQ(S(nfe::InformacaoAdicionalDaDescricao(caso.descricao, caso.fiscal)), S(caso.esperado));
    }
}

// ---- the database fixture -----------------------------------------------------------------------

struct Item
{
    // The tests build items with designated initialisers, which must follow the order of
    // declaration, so a field added or moved here has to keep that order in every row that uses
    // it.
    QString produto = QStringLiteral("P1");
    // The first digit is the origin of the goods and the other two are the tax situation, so "200"
    // is origin 2 with situation 00. IcmsPorRegime checks the two parts separately.
    QString cst = QStringLiteral("000");
    QString cfop = QStringLiteral("5102");
    // SetUp stores this NCM with a CEST, so a line left at the defaults can take its CEST from the
    // NCM table, as P1 has none of its own.
    QString ncm = QStringLiteral("11111111");
    QString cstPis = QStringLiteral("01");
    QString cstCofins = QStringLiteral("01");
    std::map<QString, double> valores{}; // over the defaults below
    // Applied after the fields above, so a column named here wins over them: CamposDaLinha gives
    // CFOP "5405" this way and the default "5102" is replaced.
    std::map<QString, QString> textos{};
};

// A taxed line of 10.00 with every ICMS, ST, FCP and PIS/COFINS column set.
const std::map<QString, double>& ValoresPadrao()
{
    // The amounts agree with one another: 10 with a margin of 40% gives the ST base 14, and 14 x
    // 17% - 1.80 gives 0.58 of ST. FCP is 10 x 2% = 0.20 and FCP ST is 14 x 3% = 0.42. Expected
    // values and texts all over the tests rest on these numbers, so a change here reaches most of
    // them.
    static const std::map<QString, double> v{
        {"VR_BASE_ICMS", 10}, {"NPERCICMS", 18},       {"VR_ICMS", 1.8},     {"NFATOR_RED", 0.6},
        {"MVA", 40},          {"VR_BASE_ICMS_ST", 14}, {"PERC_ICMS_ST", 17}, {"VR_ICMS_ST", 0.58},
        {"VR_BASE_FCP", 10},  {"PERC_FCP", 2},         {"VR_FCP", 0.2},      {"VR_BASE_FCP_ST", 14},
        {"PERC_FCP_ST", 3},   {"VR_FCP_ST", 0.42},     {"VR_BASE_PIS", 10},  {"PERC_PIS", 1.65},
        {"VR_PIS", 0.17},     {"VR_BASE_COFINS", 10},  {"PERC_COFINS", 7.6}, {"VR_COFINS", 0.76},
    };
    return v;
}

// The inputs of the filling that do not come from the stored sale. Preencher copies the first two
// and the state registration into the model and hands the rest over as call options.
struct Opcoes
{
    nfe_xml::TRegimeTributario crt = nfe_xml::TRegimeTributario::crtRegimeNormal;
    nfe_xml::TDfeTipoAmbiente tpAmb = nfe_xml::TDfeTipoAmbiente::taProducao;
    // A fixed day in 2025 which, together with the production environment, keeps the reform groups
    // out of every test that does not ask for them. Only ReformaPorAnoEAmbiente changes it.
    QDate hoje = QDate(2025, 6, 1);
    QString ie{};
    bool naoDestacarReferencia = false;
};

// Keeps the path the tests share: Produto and Parametros prepare the database, Nota stores a sale,
// Preencher turns it into the model, and Uma and ErroDe wrap these steps for a note of one line.
class ItensNotaNFeTest : public NotasFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the inserts below need its database ready.
        NotasFixture::SetUp();
        // One NCM with a CEST and one without, so the tests can tell a CEST found through the NCM
        // from one that is simply absent.
        ExecCommittedAll({QStringLiteral("insert into TABELA_NCM (CODIGO, CEST) values ('11111111', '0100100')"),
                          QStringLiteral("insert into TABELA_NCM (CODIGO) values ('22222222')")});
        // code, description, fiscal description, barcode, reference, type, CEST,
        // ISS, service class
        Produto("P1", "PRODUTO P1", "null", "null", "'R-1'", "1", "null", 0, "null");
        // Its own CEST differs from the one of the default NCM, which shows that the product's
        // code wins over the table's.
        Produto("PCEST", "PRODUTO COM CEST", "null", "null", "null", "1", "'1700100'", 0, "null");
        // Type "3" makes the line a service. It has both things a service needs, an ISS rate above
        // zero and a service class; the next two products lack one each and are refused.
        Produto("SERV", "INSTALACAO", "null", "null", "null", "3", "null", 5, "1401");
        Produto("SERV0", "SERVICO SEM ISS", "null", "null", "null", "3", "null", 0, "1401");
        Produto("SERVSC", "SERVICO SEM CLASSE", "null", "null", "null", "3", "null", 5, "null");
    }

    // The fiscal text, barcode, reference, CEST and service class go into the statement as SQL
    // literals, so the caller writes 'text' with its quotes, or null. The code, description and
    // type are quoted by the statement itself and must come bare.
    void Produto(const QString& codigo, const QString& descricao, const QString& fiscal, const QString& barras,
                 const QString& referencia, const QString& tipo, const QString& cest, double iss, const QString& classe)
    {
        // The arguments fill the place markers by number: the ID takes %1, the seven strings %2 to
        // %8, the rate %9 and the class %10. A new column must keep the numbers and the order of
        // these calls in step.
        ExecCommitted(
            QStringLiteral(
                "insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, ADESCRICAO_FISCAL, ACODBARRAS, "
                "AREFERENCIA, TIPOPRODUTO, CEST, NISS, CLASS_FISCAL_SERVICO) "
                "values (%1, '%2', '01', '%3', %4, %5, %6, '%7', %8, %9, %10)")
                .arg(++m_proximoProduto)
                .arg(codigo, descricao, fiscal, barras, referencia, tipo, cest)
                .arg(iss)
                .arg(classe));
    }

    // TABPARAM columns (SQL literals), the company parameters read again.
    void Parametros(const QString& atribuicoes)
    {
        // The update alone would not be seen by code that holds the parameters already loaded, so
        // they are dropped and created again for company 01 straight after it.
        ExecCommitted(QStringLiteral("update TABPARAM set %1 where ACODEMPRESA = '01'").arg(atribuicoes));
        data::FreeConfig();
        data::CreateConfig(QStringLiteral("01"));
    }

    // The flag belongs to the company record and not to TABPARAM, so the companies have to be
    // loaded again as well as the parameters.
    void EquipararIndustria(bool sim)
    {
        ExecCommitted(QStringLiteral("update CADEMP set EQUIPARADA_INDUSTRIA = '%1' where ACODEMP = '01'")
                          .arg(sim ? QStringLiteral("T") : QStringLiteral("F")));
        // The parameters are released before the companies and created after them; keep this
        // nesting when something else has to be reloaded.
        data::FreeConfig();
        data::FreeEmpresas();
        data::CreateEmpresas();
        data::CreateConfig(QStringLiteral("01"));
    }

    // A saved note with the lines and header amounts; the store left on it with
    // its lines open.
    int Nota(nfe::TNotas& notas, const std::vector<Item>& itens, const std::map<QString, double>& cabecalho = {})
    {
        // Works in three passes: the lines with their numeric columns, then the text columns line
        // by line, then the header. The header comes last so that its amounts are the ones stored
        // when the note is read.
        std::vector<Linha> linhas;
        for (const Item& item : itens) {
            Linha linha{
                .produto = item.produto, .cstPis = item.cstPis, .cstCofins = item.cstCofins, .antes = ValoresPadrao()};
            // Overrides one column at a time and leaves the other defaults in place, so a row with
            // {"VR_ICMS_ST", 0} still has an ST base of 14 and a rate of 17.
            for (const auto& [coluna, valor] : item.valores)
                linha.antes[coluna] = valor;
            linhas.push_back(linha);
        }
        const int notaId = NovoDocumento(notas, QStringLiteral("SP"), linhas);
        // The text columns, then the header amounts.
        records::TNotas_Items& items = notas.Items();
        for (items.First(); !items.GetEof(); items.Next()) {
            // Item numbers start at 1 and the vector at 0, so item 2 reads itens[1]. The lookup
            // goes by number and not by loop position, and at() throws if the store holds a line
            // that was not asked for.
            const Item& item = itens.at(static_cast<size_t>(items.GetItemID() - 1));
            std::map<QString, QString> textos{
                {"CST", item.cst}, {"CFOP", item.cfop}, {"COD_NCM", item.ncm}, {"AUNIDADE", "UN"}};
            // Runs before the record is edited, so each column is written once, with its final
            // value.
            for (const auto& [coluna, valor] : item.textos)
                textos[coluna] = valor;
            items.Edit();
            for (const auto& [coluna, valor] : textos)
                items.FieldByName(coluna).SetAsString(valor);
            items.Save();
        }
        // Only the columns a test names are touched; a note without a header map goes through Edit
        // and Save with no amount changed here.
        notas.Edit();
        for (const auto& [coluna, valor] : cabecalho)
            notas.FieldByName(coluna).SetAsFloat(valor);
        notas.Save();
        // Finds the note again after the save so that the filling starts from the stored record.
        // The check is an EXPECT because the fatal ASSERT forms of GoogleTest cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(notas.Localizar(core::Variant(notaId)));
        return notaId;
    }

    static void Preencher(nfe::TNotas& notas, nfe_xml::TNFe& nfe, const Opcoes& o = {})
    {
        // Regime, environment and state registration must be in the model before the filling,
        // which decides by them: the regime picks CST or CSOSN, the environment the reform groups,
        // and the registration the approximate taxes.
        nfe.Emit.CRT = o.crt;
        nfe.ide.tpAmb = o.tpAmb;
        nfe.dest.IE = o.ie;
        // The day is passed in instead of being left to the clock, so the cases that depend on the
        // year give the same result whenever they run.
        nfe::PreencherItensETotais(notas, nfe, {.naoDestacarReferencia = o.naoDestacarReferencia, .hoje = o.hoje});
    }

    // The model of a one-line note.
    std::unique_ptr<nfe_xml::TNFe> Uma(const Item& item, const Opcoes& o = {})
    {
        // The store lives only for this call. The model is handed back on its own, and the tests
        // read it after the store is gone.
        nfe::TCuponsFiscaisEletronicos notas;
        Nota(notas, {item});
        auto nfe = std::make_unique<nfe_xml::TNFe>();
        Preencher(notas, *nfe, o);
        return nfe;
    }

    // The message of the error a one-line note raises; empty when none.
    template <typename Erro = core::Exception>
    QString ErroDe(const Item& item, const Opcoes& o = {})
    {
        // Only Erro and the classes derived from it are caught. Another exception leaves the
        // helper and fails the test, so naming a narrower type also checks the class of the error
        // and not just its text.
        try {
            Uma(item, o);
        } catch (const Erro& e) {
            return e.message();
        }
        // A note that fills without error gives an empty text, which cannot match an expected
        // message, so a refusal that stops happening shows up as a failure.
        return {};
    }

    // Incremented before use, so the first product gets ID 101 and each later one a new ID within
    // the same test.
    int m_proximoProduto = 100;
};

// The TEST_P bodies in this file run only for the parameters the suite is instantiated with, so
// they depend on this line.
PDV_DB_BACKENDS(ItensNotaNFeTest);

// ---- ICMS by regime -----------------------------------------------------------------------------

double Campo(const TICMS& icms, const std::string& nome)
{
    // Maps the names used in the tables to members of the model, so each row lists only the fields
    // it cares about. A name that is not in the map makes at() throw, so a typing error in a row
    // cannot pass unnoticed.
    static const std::map<std::string, nfe_xml::Currency TICMS::*> campos{
        {"vBC", &TICMS::vBC},
        {"pICMS", &TICMS::pICMS},
        {"vICMS", &TICMS::vICMS},
        {"pRedBC", &TICMS::pRedBC},
        {"pMVAST", &TICMS::pMVAST},
        {"pRedBCST", &TICMS::pRedBCST},
        {"vBCST", &TICMS::vBCST},
        {"pICMSST", &TICMS::pICMSST},
        {"vICMSST", &TICMS::vICMSST},
        {"vBCFCP", &TICMS::vBCFCP},
        {"pFCP", &TICMS::pFCP},
        {"vFCP", &TICMS::vFCP},
        {"vBCFCPST", &TICMS::vBCFCPST},
        {"pFCPST", &TICMS::pFCPST},
        {"vFCPST", &TICMS::vFCPST},
        {"pCredSN", &TICMS::pCredSN},
        {"vCredICMSSN", &TICMS::vCredICMSSN},
    };
    return (icms.*campos.at(nome)).ToDouble();
}

constexpr auto kNormal = nfe_xml::TRegimeTributario::crtRegimeNormal;
constexpr auto kSimples = nfe_xml::TRegimeTributario::crtSimplesNacional;

// Numbers appear with a decimal comma and two places, and thousands take a point: a base of
// 12345.5 is expected as "12.345,50". The values are those of ValoresPadrao and must change with
// it.
const char* const kFcp = "Base FCP = 10,00 / Percentual FCP = 2,00 / Valor FCP = 0,20";
const char* const kFcpSt = "Base FCP ST = 14,00 / Percentual FCP ST = 3,00 / Valor FCP ST = 0,42";

// One line, the regime it is sold under and what the filling must write for it. The fields missing
// from campos are not checked, so an empty map means only the codes and the texts matter.
struct CasoIcms
{
    const char* nome;
    nfe_xml::TRegimeTributario crt;
    Item item;
    const char* codigo; // CST or CSOSN written
    // An empty text means that no CEST may be written, even though the default NCM has one.
    const char* cest;
    std::map<std::string, double> campos;
    QString infAdProd;
    // The parameters are written before every row, with these zeros unless the row says otherwise,
    // so the revenue and credit rate of one row never reach the next.
    QString parametros = QStringLiteral("FAT_12_MESES = 0, LIM_ISENCAO_SN = 0, ALIQ_CRED_SN = 0");
};

TEST_P(ItensNotaNFeTest, IcmsPorRegime)
{
    // The CEST and the texts follow different rules. Situation 90 under the normal regime loses
    // its CEST when the ST amount is zero, but still carries both FCP texts. Situation 30 writes
    // no CEST under the normal regime and does so under Simples.
    const QString fcpEFcpSt = QString::fromUtf8(kFcp) + "  /  " + QString::fromUtf8(kFcpSt);
    // When only the first text exists its separator stays behind with one trailing blank. The
    // comparison is exact, so the blanks matter.
    const QString soFcp = QString::fromUtf8(kFcp) + "  / ";
    // clang-format off
    const std::vector<CasoIcms> casos{
        {"00", kNormal, {.cst = "000"}, "00", "",
         {{"vBC", 10}, {"pICMS", 18}, {"vICMS", 1.8}, {"vBCFCP", 10}, {"pFCP", 2}, {"vFCP", 0.2}, {"vBCST", 0},
          {"vFCPST", 0}, {"pRedBC", 0}},
         soFcp},
        {"00_milhar", kNormal, {.cst = "000", .valores = {{"VR_BASE_FCP", 12345.5}}}, "00", "", {{"vBCFCP", 12345.5}},
         "Base FCP = 12.345,50 / Percentual FCP = 2,00 / Valor FCP = 0,20  / "},
        {"10_com_fcp_st", kNormal, {.cst = "010"}, "10", "0100100",
         {{"vBC", 10}, {"vICMS", 1.8}, {"pMVAST", 40}, {"vBCST", 14}, {"pICMSST", 17}, {"vICMSST", 0.58},
          {"vBCFCP", 10}, {"vFCP", 0.2}, {"vBCFCPST", 14}, {"pFCPST", 3}, {"vFCPST", 0.42}},
         fcpEFcpSt},
        {"20", kNormal, {.cst = "020"}, "20", "", {{"vBC", 10}, {"pRedBC", 40}, {"vFCP", 0.2}, {"vBCST", 0}}, soFcp},
        {"30", kNormal, {.cst = "030"}, "30", "",
         {{"vBC", 0}, {"vICMS", 0}, {"pMVAST", 40}, {"vBCST", 14}, {"pICMSST", 17}, {"vICMSST", 0.58}, {"vFCP", 0},
          {"vBCFCPST", 14}, {"pFCPST", 3}, {"vFCPST", 0.42}},
         QString::fromUtf8(kFcpSt)},
        {"40", kNormal, {.cst = "040"}, "40", "", {{"vBC", 0}, {"vICMS", 0}, {"vBCST", 0}, {"vFCP", 0}}, ""},
        {"41", kNormal, {.cst = "041"}, "41", "", {{"vBCST", 0}, {"vICMSST", 0}, {"vBCFCPST", 0}, {"vFCPST", 0}}, ""},
        {"60_cest_do_ncm", kNormal, {.cst = "060"}, "60", "0100100", {{"vBCST", 0}, {"vFCPST", 0}, {"vICMS", 0}}, ""},
        {"60_cest_do_produto", kNormal, {.produto = "PCEST", .cst = "060"}, "60", "1700100", {}, ""},
        {"60_ncm_sem_cest", kNormal, {.cst = "060", .ncm = "22222222"}, "60", "", {}, ""},
        {"70", kNormal, {.cst = "070"}, "70", "0100100",
         {{"vBC", 10}, {"pRedBC", 40}, {"vBCST", 14}, {"pICMSST", 17}, {"pRedBCST", 0}, {"vFCP", 0.2},
          {"pFCPST", 3}, {"vFCPST", 0.42}},
         fcpEFcpSt},
        {"90_com_st", kNormal, {.cst = "090"}, "90", "0100100",
         {{"vBC", 10}, {"pICMS", 18}, {"vICMS", 1.8}, {"pMVAST", 40}, {"vBCST", 14}, {"pICMSST", 17},
          {"vICMSST", 0.58}, {"pFCPST", 3}, {"vFCPST", 0.42}, {"pRedBC", 0}},
         fcpEFcpSt},
        {"90_sem_st", kNormal, {.cst = "090", .valores = {{"VR_ICMS_ST", 0}}}, "90", "", {{"vICMSST", 0}},
         fcpEFcpSt},
        {"origem_importada", kNormal, {.cst = "200"}, "00", "", {}, soFcp},
        // Simples Nacional: PIS and COFINS "99" and no FCP text whatever the line holds.
        {"sn_41_exportacao", kSimples, {.cst = "041", .cfop = "7102"}, "300", "", {{"pCredSN", 0}}, "",
         "FAT_12_MESES = 100, LIM_ISENCAO_SN = 1000, ALIQ_CRED_SN = 2.5"},
        {"sn_41_abaixo_do_limite", kSimples, {.cst = "041"}, "103", "", {}, "",
         "FAT_12_MESES = 100, LIM_ISENCAO_SN = 1000, ALIQ_CRED_SN = 2.5"},
        {"sn_41_sem_credito", kSimples, {.cst = "041"}, "102", "", {}, "",
         "FAT_12_MESES = 1000, LIM_ISENCAO_SN = 1000, ALIQ_CRED_SN = 0"},
        {"sn_41_com_credito", kSimples, {.cst = "041", .valores = {{"VR_RATEIO_DESC", 1}}}, "101", "",
         {{"pCredSN", 2.5}, {"vCredICMSSN", 0.225}}, "",
         "FAT_12_MESES = 2000, LIM_ISENCAO_SN = 1000, ALIQ_CRED_SN = 2.5"},
        {"sn_40", kSimples, {.cst = "040"}, "400", "", {{"vBC", 0}}, ""},
        {"sn_60", kSimples, {.cst = "060"}, "500", "0100100", {{"vBCST", 0}}, ""},
        {"sn_30", kSimples, {.cst = "030"}, "202", "0100100",
         {{"vBC", 0}, {"pMVAST", 40}, {"vBCST", 14}, {"pICMSST", 17}, {"vICMSST", 0.58}, {"pRedBCST", 0},
          {"vFCPST", 0}},
         ""},
        {"sn_90", kSimples, {.cst = "090"}, "900", "0100100",
         {{"vBC", 10}, {"pICMS", 18}, {"vICMS", 1.8}, {"pRedBC", 40}, {"vBCST", 14}, {"vICMSST", 0.58}}, ""},
        {"sn_90_sem_st", kSimples, {.cst = "090", .valores = {{"VR_ICMS_ST", 0}}}, "900", "", {}, ""},
    };
    // clang-format on
    for (const CasoIcms& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Must come before the model is built, because the filling reads these parameters to
        // choose the CSOSN.
        Parametros(caso.parametros);
        const auto nfe = Uma(caso.item, {.crt = caso.crt});
        // Stops here if the line is missing, since everything below reads item 0.
        ASSERT_EQ(nfe->det.Count(), 1);
        const nfe_xml::TDetCollectionItem& det = nfe->det.Items(0);
        const TICMS& icms = det.imposto.ICMS;
        if (caso.crt == kSimples) {
            EXPECT_EQ(S(nfe_xml::CSOSNIcmsParaTexto(icms.CSOSN)), caso.codigo);
            // The stored line holds PIS and COFINS "01" with amounts above zero, so code 99 and
            // the zeros below can only come from the regime.
            EXPECT_EQ(S(nfe_xml::CSTPISParaTexto(det.imposto.PIS.CST)), "99");
            EXPECT_EQ(S(nfe_xml::CSTCofinsParaTexto(det.imposto.COFINS.CST)), "99");
            EXPECT_EQ(det.imposto.PIS.vPIS.ToDouble(), 0);
            EXPECT_EQ(det.imposto.COFINS.vCOFINS.ToDouble(), 0);
        } else {
            EXPECT_EQ(S(nfe_xml::CSTIcmsParaTexto(icms.CST)), caso.codigo);
            // The two codes exclude each other: a model under the normal regime must leave the
            // CSOSN empty.
            EXPECT_EQ(icms.CSOSN, nfe_xml::TCSOSNIcms::csosnVazio);
        }
        // Taken from the row's own CST, so the row with "200" expects origin 2 without a column of
        // its own.
        EXPECT_EQ(S(nfe_xml::OrigemMercadoriaParaTexto(icms.orig)), caso.item.cst.left(1).toStdString());
        EXPECT_EQ(S(det.prod.CEST), caso.cest);
        // A small tolerance, because the amounts are compared as doubles and 0.225 or 0.58 have no
        // exact binary form.
        for (const auto& [nome, valor] : caso.campos)
            EXPECT_NEAR(Campo(icms, nome), valor, 1e-9) << nome;
        EXPECT_EQ(S(det.infAdProd), S(caso.infAdProd));
    }
}

TEST_P(ItensNotaNFeTest, ModalidadesDaBase)
{
    // Situation 10 carries its own base and an ST base on the same line, so one note shows both
    // codes.
    const auto dez = Uma({.cst = "010"});
    EXPECT_EQ(S(nfe_xml::ModBCParaTexto(dez->det.Items(0).imposto.ICMS.modBC)), "3");
    EXPECT_EQ(S(nfe_xml::ModBCSTParaTexto(dez->det.Items(0).imposto.ICMS.modBCST)), "4");
}

// Situation 51 is refused with the same text under both regimes. An origin that does not exist
// fails earlier, in the conversion of the code, and so arrives as another exception type with that
// conversion's message.
TEST_P(ItensNotaNFeTest, SituacaoSemPreparoEmQualquerRegime)
{
    // The message quotes the situation without the origin digit, so "051" appears as '51' and the
    // single character "0" leaves the quotes empty.
    const QString esperado = QStringLiteral("Erro: Atenção, o sistema não esta preparado para CST do produto P1: '51'");
    for (const auto crt : {kNormal, kSimples}) {
        EXPECT_EQ(S(ErroDe({.cst = "051"}, {.crt = crt})), S(esperado));
        EXPECT_EQ(S(ErroDe({.cst = "0"}, {.crt = crt})),
                  "Erro: Atenção, o sistema não esta preparado para CST do produto P1: ''");
    }
    // An origin outside the table is the table's own refusal.
    EXPECT_EQ(S(ErroDe<nfe_xml::EDfeException>({.cst = "X00"})), "Valor string inválido para TOrigemMercadoria: X");
}

// ---- PIS and COFINS -----------------------------------------------------------------------------

TEST_P(ItensNotaNFeTest, PisCofins)
{
    // Codes 01, 02, 49 and 99 carry base, rate and amount. Codes 04, 06, 07 and 09 write the code
    // alone, although the line holds the same amounts. Code 05 is refused with a different text
    // for each tax, a code of one digit fails in the conversion, and a line without NCM is refused
    // as well.
    const struct
    {
        const char* nome;
        Item item;
        const char* erro;
        std::array<double, 6> pisCofins; // PIS vBC, pPIS, vPIS, COFINS vBC, pCOFINS, vCOFINS
    } casos[] = {
        {"tributados", {.cstPis = "01", .cstCofins = "02"}, "", {10, 1.65, 0.17, 10, 7.6, 0.76}},
        {"outras_saidas_49_e_99", {.cstPis = "49", .cstCofins = "99"}, "", {10, 1.65, 0.17, 10, 7.6, 0.76}},
        {"so_cst", {.cstPis = "04", .cstCofins = "06"}, "", {0, 0, 0, 0, 0, 0}},
        {"so_cst_07_08_09", {.cstPis = "07", .cstCofins = "09"}, "", {0, 0, 0, 0, 0, 0}},
        {"pis_05", {.cstPis = "05"}, "Erro: Código CST PIS do item 1 inválido ou não informado.", {}},
        {"cofins_05", {.cstCofins = "05"}, "Erro: Código CST COFINS do item 1 não informado.", {}},
        {"pis_fora_da_tabela", {.cstPis = "5"}, "Valor string inválido para TCSTPIS: 5", {}},
        {"sem_ncm", {.ncm = ""}, "Código NCM do produto P1 não informado. Impossível obter o CST PIS/COFINS", {}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // A row with a message expects a refusal and has no model to read, so it ends here.
        if (*caso.erro) {
            EXPECT_EQ(S(ErroDe(caso.item)), caso.erro);
            continue;
        }
        const auto nfe = Uma(caso.item);
        const nfe_xml::TImposto& imp = nfe->det.Items(0).imposto;
        EXPECT_EQ(S(nfe_xml::CSTPISParaTexto(imp.PIS.CST)), S(caso.item.cstPis));
        EXPECT_EQ(S(nfe_xml::CSTCofinsParaTexto(imp.COFINS.CST)), S(caso.item.cstCofins));
        const std::array<double, 6> lidos{imp.PIS.vBC.ToDouble(),        imp.PIS.pPIS.ToDouble(),
                                          imp.PIS.vPIS.ToDouble(),       imp.COFINS.vBC.ToDouble(),
                                          imp.COFINS.pCOFINS.ToDouble(), imp.COFINS.vCOFINS.ToDouble()};
        for (size_t i = 0; i < lidos.size(); ++i)
            EXPECT_NEAR(lidos[i], caso.pisCofins[i], 1e-9) << i;
        // With a single line the note's totals must equal the amounts of that line, including the
        // zeros of the codes that write no amount.
        EXPECT_NEAR(nfe->total.ICMSTot.vPIS.ToDouble(), caso.pisCofins[2], 1e-9);
        EXPECT_NEAR(nfe->total.ICMSTot.vCOFINS.ToDouble(), caso.pisCofins[5], 1e-9);
    }
}

// ---- the product line ---------------------------------------------------------------------------

TEST_P(ItensNotaNFeTest, CodigoDeBarras)
{
    // Only lengths of 8, 12, 13 and 14 are written as a barcode; 7, 9, 10 and 11 digits and a null
    // column give "SEM GTIN". So does a barcode equal to the product's own code, even with a valid
    // length, as in the row "12345670".
    const struct
    {
        const char* codigo;
        const char* barras;
        const char* cEAN;
    } casos[] = {
        {"B7", "1234567", "SEM GTIN"},
        {"B8", "12345670", "12345670"},
        {"B9", "123456789", "SEM GTIN"},
        {"B11", "12345678901", "SEM GTIN"},
        {"B12", "123456789012", "123456789012"},
        {"B13", "7891234567895", "7891234567895"},
        {"B14", "17891234567892", "17891234567892"},
        {"B10", "1234567890", "SEM GTIN"},
        {"12345670", "12345670", "SEM GTIN"},
        {"BNULO", nullptr, "SEM GTIN"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.codigo);
        const QString codigo = QString::fromLatin1(caso.codigo);
        // The barcode parameter is an SQL literal, so a value gets its quotes here and a missing
        // one becomes a real null rather than an empty text.
        Produto(codigo, "PRODUTO " + codigo, "null",
                caso.barras ? QStringLiteral("'%1'").arg(QString::fromLatin1(caso.barras)) : QStringLiteral("null"),
                "null", "1", "null", 0, "null");
        // Situation 40 is exempt and asks for nothing else, so the row depends on the barcode
        // alone.
        const auto nfe = Uma({.produto = codigo, .cst = "040"});
        const nfe_xml::TProd& prod = nfe->det.Items(0).prod;
        EXPECT_EQ(S(prod.cProd), caso.codigo);
        EXPECT_EQ(S(prod.cEAN), caso.cEAN);
        EXPECT_EQ(S(prod.cEANTrib), caso.cEAN);
    }
}

TEST_P(ItensNotaNFeTest, CamposDaLinha)
{
    nfe::TCuponsFiscaisEletronicos notas;
    // Nearly every amount is different, so a field filled from the wrong column cannot pass by
    // chance.
    Nota(notas, {{.cst = "040",
                  .ncm = "1111111199",
                  .valores = {{"NQTDE", 2.5},
                              {"NPRECO", 4.1},
                              {"NSUBTOTAL", 10.25},
                              {"NVALORDESC", 0.5},
                              {"VR_RATEIO_DESC", 0.25},
                              {"VR_DESPESAS", 1.5},
                              {"NVALORIPI", 0.7},
                              {"VR_FRETE", 2.3},
                              {"VR_SEGURO", 0.9},
                              {"VR_TOT_IMP", 3.21}},
                  .textos = {{"AUNIDADE", "KG"},
                             {"CFOP", "5405"},
                             {"NUM_FCI", "B01F70AF-10BF-4B1F-848C-65FF57F616FE"},
                             {"COD_ANP", "320102001"},
                             {"DESC_ANP", "GASOLINA C COMUM"},
                             {"UF_CONSUMO", "SP"}}}});
    nfe_xml::TNFe nfe;
    Preencher(notas, nfe);
    const nfe_xml::TProd& p = nfe.det.Items(0).prod;
    EXPECT_EQ(p.nItem, 1);
    EXPECT_EQ(S(p.xProd), "PRODUTO P1");
    // The line holds ten digits, "1111111199", and only the first eight are written.
    EXPECT_EQ(S(p.NCM), "11111111");
    EXPECT_EQ(S(p.CFOP), "5405");
    EXPECT_EQ(S(p.uCom), "KG");
    EXPECT_EQ(S(p.uTrib), "KG");
    EXPECT_DOUBLE_EQ(p.qCom.ToDouble(), 2.5);
    EXPECT_DOUBLE_EQ(p.qTrib.ToDouble(), 2.5);
    EXPECT_DOUBLE_EQ(p.vUnCom, 4.1);
    EXPECT_DOUBLE_EQ(p.vUnTrib, 4.1);
    EXPECT_DOUBLE_EQ(p.vProd.ToDouble(), 10.25);
    // The line's own discount plus its share of the note's discount: 0.50 + 0.25.
    EXPECT_DOUBLE_EQ(p.vDesc.ToDouble(), 0.75);
    // Other expenses plus IPI, 1.50 + 0.70, because the company is not treated as an industry
    // here. OutrasDespesasComOuSemIpi covers both settings.
    EXPECT_DOUBLE_EQ(p.vOutro.ToDouble(), 2.2);
    EXPECT_DOUBLE_EQ(p.vFrete.ToDouble(), 2.3);
    EXPECT_DOUBLE_EQ(p.vSeg.ToDouble(), 0.9);
    EXPECT_EQ(p.indTot, nfe_xml::TIndicadorTotal::itSomaTotalNFe);
    EXPECT_EQ(S(p.nFCI), "B01F70AF-10BF-4B1F-848C-65FF57F616FE");
    EXPECT_EQ(p.comb.cProdANP, 320102001);
    EXPECT_EQ(S(p.comb.descANP), "GASOLINA C COMUM");
    EXPECT_EQ(S(p.comb.UFCons), "SP");
    // Without metodo_lei_transp "C" no approximate tax is written.
    EXPECT_EQ(nfe.det.Items(0).imposto.vTotTrib.ToDouble(), 0);
}

TEST_P(ItensNotaNFeTest, OutrasDespesasComOuSemIpi)
{
    // The IPI of 0.70 joins the other expenses only while the company is not treated as an
    // industry: 1.50 + 0.70 = 2.20 against 1.50 alone.
    for (const bool equiparada : {false, true}) {
        SCOPED_TRACE(equiparada);
        EquipararIndustria(equiparada);
        const auto nfe = Uma({.cst = "040", .valores = {{"VR_DESPESAS", 1.5}, {"NVALORIPI", 0.7}}});
        EXPECT_DOUBLE_EQ(nfe->det.Items(0).prod.vOutro.ToDouble(), equiparada ? 1.5 : 2.2);
    }
}

TEST_P(ItensNotaNFeTest, TributosAproximados)
{
    // Method "C" writes the tax only for a buyer without a state registration, and a registration
    // made of blanks counts as none. With a number, or with method "P", nothing is written.
    const struct
    {
        const char* metodo;
        const char* ie;
        double esperado;
    } casos[] = {{"C", "", 3.21}, {"C", "   ", 3.21}, {"C", "123456789", 0}, {"P", "", 0}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.metodo) + "/" + caso.ie);
        Parametros(QStringLiteral("METODO_LEI_TRANSP = '%1'").arg(QString::fromLatin1(caso.metodo)));
        nfe::TCuponsFiscaisEletronicos notas;
        // The line and the header get different amounts on purpose: the total must be the header's
        // 4.50, not the sum of the lines, which would be 3.21.
        Nota(notas, {{.cst = "040", .valores = {{"VR_TOT_IMP", 3.21}}}}, {{"VR_TOT_IMP", 4.5}});
        nfe_xml::TNFe nfe;
        Preencher(notas, nfe, {.ie = QString::fromLatin1(caso.ie)});
        EXPECT_DOUBLE_EQ(nfe.det.Items(0).imposto.vTotTrib.ToDouble(), caso.esperado);
        EXPECT_DOUBLE_EQ(nfe.total.ICMSTot.vTotTrib.ToDouble(), caso.esperado > 0 ? 4.5 : 0);
    }
}

TEST_P(ItensNotaNFeTest, DescricaoFiscalEReferencia)
{
    Produto("DF", "ARROZ", "'ARROZ TIPO 1'", "null", "'REF-9'", "1", "null", 0, "null");
    // The fiscal text equals the description except for its case, so no remainder is left and the
    // reference stands alone.
    Produto("DFIGUAL", "ARROZ", "'arroz'", "null", "'REF-8'", "1", "null", 0, "null");
    // The reference needs the company's parameter and is held back by the customer's option even
    // when the parameter is on. It goes on a new line after the remainder, and without a remainder
    // it is written with no line break before it.
    const struct
    {
        const char* nome;
        const char* produto;
        bool colocar;
        bool naoDestacar;
        const char* infAdProd;
    } casos[] = {
        {"sem_referencia", "DF", false, false, "TIPO 1"},
        {"com_referencia", "DF", true, false, "TIPO 1\r\nREF: REF-9"},
        {"cliente_nao_quer", "DF", true, true, "TIPO 1"},
        {"so_referencia", "DFIGUAL", true, false, "REF: REF-8"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Parametros(QStringLiteral("COLOCAR_REFER_INF_AD_PROD = '%1'")
                       .arg(caso.colocar ? QStringLiteral("T") : QStringLiteral("F")));
        const auto nfe = Uma({.produto = caso.produto, .cst = "040"}, {.naoDestacarReferencia = caso.naoDestacar});
        EXPECT_EQ(S(nfe->det.Items(0).infAdProd), caso.infAdProd);
    }
}

// Over 500 characters the operator is asked; Yes goes on with the cut text, No
// stops the filling with a visible error naming the product.
TEST_P(ItensNotaNFeTest, DescricaoFiscalLongaPerguntada)
{
    // One character over the limit, while the product below stays exactly on it, so the pair fixes
    // the point where the question starts. Neither fiscal text begins with the description, so
    // nothing is taken off before the length counts.
    const QString longa(501, u'L');
    Produto("LONGO", "CURTO", "'" + longa + "'", "null", "null", "1", "null", 0, "null");
    Produto("LIMITE", "CURTO", "'" + QString(500, u'M') + "'", "null", "null", "1", "null", 0, "null");
    const QString pergunta = QStringLiteral(
        "Descrição maior que o máximo permitido para emissão da NF-e/NFC-e. Produto: LONGO. \r (Obsevação se "
        "continuar a descrição será cortada para o tamanho maximo permitido pela NF-e que é de 620 caracteres). "
        "\rDeseja continuar mesmo assim?");

    // Collects the messages shown during the test and gives the answers set in respostas, so no
    // operator is needed.
    testutil::TMensagensTemporarias mensagens;
    const auto limite = Uma({.produto = "LIMITE", .cst = "040"});
    // At exactly 500 characters nobody is asked and the text goes out whole.
    EXPECT_TRUE(mensagens->Mensagens().empty());
    EXPECT_EQ(limite->det.Items(0).infAdProd.size(), 500);

    mensagens->respostas = {true};
    const auto sim = Uma({.produto = "LONGO", .cst = "040"});
    // Stops the test if no question was recorded, because the lines below read the first one.
    ASSERT_EQ(mensagens->Mensagens().size(), 1u);
    EXPECT_EQ(S(mensagens->Mensagens()[0].texto), S(pergunta));
    EXPECT_EQ(S(mensagens->Mensagens()[0].titulo), "Validar descricao de itens");
    EXPECT_TRUE(mensagens->Mensagens()[0].pergunta);
    EXPECT_EQ(S(sim->det.Items(0).infAdProd), S(longa.left(500)));

    // Drops the question already recorded, so the count of one further down refers to the refusal
    // alone.
    mensagens->Limpar();
    mensagens->respostas = {false};
    nfe::TCuponsFiscaisEletronicos notas;
    // The product that is refused is the second line, so the filling has already dealt with a
    // valid line when it stops.
    Nota(notas, {{.produto = "P1", .cst = "040"}, {.produto = "LONGO", .cst = "040"}});
    nfe_xml::TNFe nfe;
    // ErroDe would throw the model away together with the exception. The try block stays here so
    // that the model can be inspected after the refusal.
    try {
        Preencher(notas, nfe);
        // Reached only if the filling ignores the answer No, which would otherwise go by without a
        // failed check.
        ADD_FAILURE() << "a recusa deveria parar o preenchimento";
    } catch (const core::EOperacaoInvalida& e) {
        // Only the product and the limit are looked for, so the rest of the wording may change
        // without breaking the test.
        EXPECT_TRUE(e.message().contains(u"LONGO")) << S(e.message());
        EXPECT_TRUE(e.message().contains(u"500")) << S(e.message());
    }
    EXPECT_EQ(mensagens->Mensagens().size(), 1u);
    EXPECT_EQ(nfe.total.ICMSTot.vProd.ToDouble(),
              0); // the totals were never reached
}

TEST_P(ItensNotaNFeTest, ProdutoInexistente)
{
    // The message carries the item number besides the product code, and it must arrive as a
    // validation error, since no other type is caught here.
    EXPECT_EQ(S(ErroDe<core::EValidationError>({.produto = "NAOEXISTE"})),
              "Erro: O produto NAOEXISTE do item 1 não foi encontrado no cadastro.");
}

// ---- services and totals ------------------------------------------------------------------------

TEST_P(ItensNotaNFeTest, Servicos)
{
    // A service needs an ISS rate above zero and a service class. Each message names the product
    // by code and description.
    EXPECT_EQ(S(ErroDe<core::EValidationError>({.produto = "SERV0"})),
              "Erro: Percentual de ISS inválido: SERV0-SERVICO SEM ISS");
    EXPECT_EQ(S(ErroDe<core::EValidationError>({.produto = "SERVSC"})),
              "Erro: Classificação do serviço inválido: SERVSC-SERVICO SEM CLASSE");

    // A service line gets no ICMS, PIS or COFINS, even with a CST that would be
    // refused.
    const auto nfe =
        Uma({.produto = "SERV", .cst = "051", .ncm = "", .cstPis = "05", .valores = {{"VR_RATEIO_DESC", 1}}});
    const nfe_xml::TImposto& imp = nfe->det.Items(0).imposto;
    // The base is the subtotal less the shared discount, 10 - 1 = 9, and the tax is 9 x 5% = 0.45.
    EXPECT_DOUBLE_EQ(imp.ISSQN.vBC.ToDouble(), 9);
    EXPECT_DOUBLE_EQ(imp.ISSQN.vAliq.ToDouble(), 5);
    EXPECT_DOUBLE_EQ(imp.ISSQN.vISSQN.ToDouble(), 0.45);
    EXPECT_EQ(S(imp.ISSQN.cListServ), "1401");
    // Situation 51, PIS 05 and an empty NCM would each stop a line of goods, so reaching this
    // point with empty codes shows that those checks are skipped for services.
    EXPECT_EQ(imp.ICMS.CST, nfe_xml::TCSTIcms::cstVazio);
    EXPECT_EQ(imp.ICMS.CSOSN, nfe_xml::TCSOSNIcms::csosnVazio);
    EXPECT_EQ(imp.PIS.vPIS.ToDouble(), 0);
    // A service leaves the barcode empty, whereas goods without one get "SEM GTIN".
    EXPECT_EQ(S(nfe->det.Items(0).prod.cEAN), "");
}

TEST_P(ItensNotaNFeTest, Totais)
{
    // Two totals join two header columns each: the discount is 0.30 + 0.20 = 0.50 and the other
    // expenses are the IPI 0.60 + 0.90 = 1.50. The remaining amounts are copied as they stand.
    const std::map<QString, double> cabecalho{
        {"BASE_ICMS_NORMAL", 20}, {"VR_ICMS_NORMAL", 3.6}, {"BASE_ICMS_SUBST", 14}, {"VR_ICMS_SUBST", 0.58},
        {"VALOR_FRETE", 1.1},     {"VALOR_SEGURO", 0.4},   {"NVALORDESC", 0.3},     {"NTOTDESCIT", 0.2},
        {"VR_FCP", 0.4},          {"VR_FCP_ST", 0.42},     {"VALOR_IPI", 0.6},      {"OUTRAS_DESPESAS", 0.9},
        {"VALOR_CONTABIL", 39.7}, {"BASE_ISS", 18},        {"VR_ISS", 0.9}};
    // Its share of the discount makes each service worth 10 - 1 = 9, so two of them give the 18 of
    // the first row.
    const Item servico{.produto = "SERV", .valores = {{"VR_RATEIO_DESC", 1}}};
    // Only these four totals are added up from the lines and so change with the row. Two goods
    // give 20 of products, 2 x 0.17 = 0.34 of PIS and 2 x 0.76 = 1.52 of COFINS. Services stay out
    // of all three, and Simples brings PIS and COFINS to zero.
    const struct
    {
        const char* nome;
        nfe_xml::TRegimeTributario crt;
        std::vector<Item> itens;
        double vProd, vPIS, vCOFINS, vServ;
    } casos[] = {
        {"mercadorias_e_servicos", kNormal, {{.cst = "000"}, {.cst = "060"}, servico, servico}, 20, 0.34, 1.52, 18},
        {"so_mercadorias", kNormal, {{.cst = "000"}}, 10, 0.17, 0.76, 0},
        {"so_servicos", kNormal, {servico}, 0, 0, 0, 9},
        {"simples_sem_pis_cofins", kSimples, {{.cst = "040"}, servico}, 10, 0, 0, 9},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        nfe::TCuponsFiscaisEletronicos notas;
        Nota(notas, caso.itens, cabecalho);
        nfe_xml::TNFe nfe;
        Preencher(notas, nfe, {.crt = caso.crt});
        EXPECT_EQ(nfe.det.Count(), static_cast<int>(caso.itens.size()));
        const nfe_xml::TICMSTot& t = nfe.total.ICMSTot;
        // The ISS base and tax come from the header, but only when the note has a service: a
        // single service is worth 9 and the base is still the header's 18, while a note of goods
        // alone shows zero for both.
        const std::vector<std::pair<const char*, std::pair<nfe_xml::Currency, double>>> campos{
            {"vBC", {t.vBC, 20}},
            {"vICMS", {t.vICMS, 3.6}},
            {"vBCST", {t.vBCST, 14}},
            {"vST", {t.vST, 0.58}},
            {"vProd", {t.vProd, caso.vProd}},
            {"vFrete", {t.vFrete, 1.1}},
            {"vSeg", {t.vSeg, 0.4}},
            {"vDesc", {t.vDesc, 0.5}},
            {"vFCP", {t.vFCP, 0.4}},
            {"vFCPST", {t.vFCPST, 0.42}},
            {"vFCPSTRet", {t.vFCPSTRet, 0}},
            {"vPIS", {t.vPIS, caso.vPIS}},
            {"vCOFINS", {t.vCOFINS, caso.vCOFINS}},
            {"vOutro", {t.vOutro, 1.5}},
            {"vNF", {t.vNF, 39.7}},
            {"vServ", {nfe.total.ISSQNtot.vServ, caso.vServ}},
            {"ISSQNtot.vBC", {nfe.total.ISSQNtot.vBC, caso.vServ > 0 ? 18 : 0}},
            {"ISSQNtot.vISS", {nfe.total.ISSQNtot.vISS, caso.vServ > 0 ? 0.9 : 0}},
        };
        for (const auto& [nome, par] : campos)
            EXPECT_NEAR(par.first.ToDouble(), par.second, 1e-9) << nome;
    }
}

// ---- the tax-reform groups ----------------------------------------------------------------------

TEST_P(ItensNotaNFeTest, ReformaPorAnoEAmbiente)
{
    constexpr auto kProducao = nfe_xml::TDfeTipoAmbiente::taProducao;
    constexpr auto kHomologacao = nfe_xml::TDfeTipoAmbiente::taHomologacao;
    // Freight, insurance, expenses, IPI and discount are set only for vItem, which adds them up;
    // the IBS and CBS amounts are copied from the line without being worked out again.
    const Item item{.cst = "040",
                    .valores = {{"VR_BASE_IBS_CBS", 10},
                                {"PERC_IBS_UF", 0.1},
                                {"VR_IBS_UF", 0.01},
                                {"PERC_IBS_MUN", 0.2},
                                {"VR_IBS_MUN", 0.02},
                                {"PERC_CBS", 0.9},
                                {"VR_CBS", 0.09},
                                {"VR_FRETE", 1},
                                {"VR_SEGURO", 0.5},
                                {"VR_DESPESAS", 0.25},
                                {"NVALORIPI", 0.1},
                                {"VR_RATEIO_DESC", 2}},
                    .textos = {{"CST_IBS_CBS", "000"}, {"CLASS_TRIB_IBS_CBS", "000001"}}};
    const std::map<QString, double> cabecalho{
        {"VR_BASE_IBS_CBS", 10}, {"VR_IBS_UF", 0.01}, {"VR_IBS_MUN", 0.02}, {"VR_CBS", 0.09}, {"VALOR_CONTABIL", 10.5}};
    // VR_NF_TOT is read from the stored note (the column follows VALOR_CONTABIL).
    // vItem: 10 - 2 + 1 + 0.5 + (0.25 + 0.1) + 0.17 + 0.76; from 2027 also 0.03 +
    // 0.09.
    const struct
    {
        // Production starts in 2026 and the test environment already in 2025, while the setting
        // turns both off. From 2027 the item value also takes in IBS and CBS: 10.78 + 0.03 + 0.09
        // = 10.90.
        const char* nome;
        int ano;
        nfe_xml::TDfeTipoAmbiente ambiente;
        bool ligado;
        bool preenchido;
        double vItem;
    } casos[] = {
        {"2025_producao", 2025, kProducao, true, false, 0},
        {"2025_homologacao", 2025, kHomologacao, true, true, 10.78},
        {"2026_producao", 2026, kProducao, true, true, 10.78},
        {"2026_desligado", 2026, kProducao, false, false, 0},
        {"2025_homologacao_desligado", 2025, kHomologacao, false, false, 0},
        {"2027_soma_ibs_cbs", 2027, kProducao, true, true, 10.90},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // A null configuration leaves the reform groups on, so only the explicit False turns them
        // off.
        Parametros(caso.ligado ? QStringLiteral("APP_CONFIG = null")
                               : QStringLiteral("APP_CONFIG = 'fiscal.enviar_tags_reforma_tributaria=False'"));
        nfe::TCuponsFiscaisEletronicos notas;
        Nota(notas, {item}, cabecalho);
        nfe_xml::TNFe nfe;
        Preencher(notas, nfe, {.tpAmb = caso.ambiente, .hoje = QDate(caso.ano, 3, 15)});
        const nfe_xml::TDetCollectionItem& det = nfe.det.Items(0);
        const nfe_xml::TIBSCBS& g = det.imposto.IBSCBS;
        const nfe_xml::TIBSCBSTot& tot = nfe.total.IBSCBSTot;
        // Checked before the branch because the item value follows the same switch: it stays at
        // zero when the groups are not written.
        EXPECT_NEAR(det.vItem.ToDouble(), caso.vItem, 1e-9);
        if (!caso.preenchido) {
            // The stored line has a code and amounts in every row, so the empty values here come
            // from the year, the environment or the setting and not from missing data.
            EXPECT_EQ(g.CST, nfe_xml::TCSTIBSCBS::cstNenhum);
            EXPECT_EQ(g.gIBSCBS.vBC, 0);
            EXPECT_EQ(tot.vBCIBSCBS, 0);
            EXPECT_EQ(nfe.total.vNFTot, 0);
            continue;
        }
        EXPECT_EQ(S(nfe_xml::CSTIBSCBSParaTexto(g.CST)), "000");
        EXPECT_EQ(S(g.cClassTrib), "000001");
        EXPECT_DOUBLE_EQ(g.gIBSCBS.vBC, 10);
        EXPECT_DOUBLE_EQ(g.gIBSCBS.gIBSUF.pIBSUF, 0.1);
        EXPECT_DOUBLE_EQ(g.gIBSCBS.gIBSUF.vIBSUF, 0.01);
        EXPECT_DOUBLE_EQ(g.gIBSCBS.gIBSMun.pIBSMun, 0.2);
        EXPECT_DOUBLE_EQ(g.gIBSCBS.gIBSMun.vIBSMun, 0.02);
        // The IBS of the item is the state part plus the municipal part, 0.01 + 0.02, and that sum
        // of doubles calls for a tolerance.
        EXPECT_NEAR(g.gIBSCBS.vIBS, 0.03, 1e-12);
        EXPECT_DOUBLE_EQ(g.gIBSCBS.gCBS.pCBS, 0.9);
        EXPECT_DOUBLE_EQ(g.gIBSCBS.gCBS.vCBS, 0.09);
        EXPECT_DOUBLE_EQ(tot.vBCIBSCBS, 10);
        EXPECT_DOUBLE_EQ(tot.gIBS.gIBSUF.vIBSUF, 0.01);
        EXPECT_DOUBLE_EQ(tot.gIBS.gIBSMun.vIBSMun, 0.02);
        // The total is built in the same way, from the two IBS amounts of the header.
        EXPECT_NEAR(tot.gIBS.vIBS, 0.03, 1e-12);
        EXPECT_DOUBLE_EQ(tot.gCBS.vCBS, 0.09);
        EXPECT_DOUBLE_EQ(nfe.total.vNFTot, 10.5);
    }
}

// ---- through the writer -------------------------------------------------------------------------

TEST_P(ItensNotaNFeTest, ModeloPreenchidoEscritoSemAlertas)
{
    // The fiscal text repeats the description, so only "MOIDO 500G" is expected in the additional
    // information of the item.
    Produto("CAFE", "CAFE TORRADO", "'CAFE TORRADO MOIDO 500G'", "null", "null", "1", "null", 0, "null");
    // The fragments are compared as written, so they also fix the number of decimals: amounts have
    // two and rates four. In the Simples row the ICMS base of the totals is 0.00 although the line
    // holds 10, because the total comes from the header and this note sets only VALOR_CONTABIL.
    const struct
    {
        const char* nome;
        nfe_xml::TRegimeTributario crt;
        Item item;
        std::vector<const char*> trechos;
    } casos[] = {
        {"simples",
         kSimples,
         {.produto = "CAFE", .cst = "041", .cstPis = "99", .cstCofins = "99"},
         {"<cProd>CAFE</cProd>", "<cEAN>SEM GTIN</cEAN>", "<xProd>CAFE TORRADO</xProd>", "<NCM>11111111</NCM>",
          "<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>", "<infAdProd>MOIDO 500G</infAdProd>",
          "<ICMSTot><vBC>0.00</vBC>", "<vProd>10.00</vProd>", "<vNF>10.00</vNF>"}},
        {"normal",
         kNormal,
         {.produto = "CAFE", .cst = "000", .valores = {{"VR_FCP", 0}}},
         {"<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>10.00</vBC><pICMS>18.0000</pICMS><vICMS>1.80</vICMS>",
          "<PIS><PISAliq><CST>01</CST><vBC>10.00</vBC><pPIS>1.6500</pPIS><vPIS>0.17</vPIS></PISAliq></PIS>",
          "<vPIS>0.17</vPIS><vCOFINS>0.76</vCOFINS>", "<vNF>10.00</vNF>"}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        nfe::TCuponsFiscaisEletronicos notas;
        Nota(notas, {caso.item}, {{"VALOR_CONTABIL", 10}});
        nfe_xml::TNFeComponente componente;
        // The component holds the note, and both references point into it, so it has to outlive
        // them.
        nfe_xml::NotaFiscal& nota = componente.NotasFiscais().NovaNota();
        nfe_xml::TNFe& nfe = nota.NFe();
        // Supplies the parts of the model that the sale does not fill. It runs first, so that the
        // regime, the environment, the items and the totals set by Preencher are the ones that
        // stay.
        nfe_exemplo::PreencherNFCe(nfe);
        if (caso.crt == kNormal)
            nfe.Emit.CRT = kNormal;
        Preencher(notas, nfe, {.crt = caso.crt});
        nfe.transp.modFrete = nfe_xml::TModalidadeFrete::mfSemFrete;
        // The payment matches the 10.00 of the note's total.
        nfe_xml::TpagCollectionItem& pag = nfe.pag.NovoItem();
        pag.tPag = nfe_xml::TFormaPagamento::fpDinheiro;
        pag.vPag = 10.0;

        // The alerts are read only after the XML has been built, since they report on that
        // writing.
        const QString xml = nota.MontarXml();
        EXPECT_EQ(S(nota.Alertas()), "");
        for (const char* trecho : caso.trechos)
            EXPECT_TRUE(xml.contains(QString::fromUtf8(trecho))) << trecho << "\n" << S(xml);
        // Neither note has a service, so the group of ISS totals must be absent and not written
        // with zeros.
        EXPECT_FALSE(xml.contains(u"<ISSQNtot>"));

        // The signature fields and the query address are set only after the first writing, so the
        // fragments and alerts above do not depend on them. They are there for the schema check
        // that follows.
        nfe.Signature.DigestValue = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=";
        nfe.Signature.SignatureValue = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=";
        nfe.Signature.X509Certificate = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=";
        nfe.infNFeSupl.urlChave = "https://www.nfce.fazenda.sp.gov.br/consulta";
        const nfe_exemplo::TNotaEscrita escrita = nfe_exemplo::EscreverEValidar(nfe);
        // The first schema error is shown on failure; the test for an empty list is needed because
        // the message is built from element 0.
        EXPECT_TRUE(escrita.valido) << (escrita.erros.isEmpty() ? std::string() : S(escrita.erros[0].mensagem));
    }
}

} // namespace
