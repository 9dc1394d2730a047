// The per-line tax calculation of the fiscal note store on real databases: ICMS by the
// line's taxation, the state's FCP, PIS and COFINS by the NCM and the line's situations,
// the approximate taxes by the origin and the table in force, lines left alone, no value
// kept that the line's data no longer gives, the header re-totalled, the issued document's
// totals equal to its items' sums, a second run giving the same values, and the document's
// state naming the FCP column.
#include <gtest/gtest.h>

#include <QXmlStreamReader>
#include <cmath>
#include <functional>

#include "NotasFixture.h"
#include "core/Exceptions.h"
#include "nfe/ItensNotaNFe.h"
#include "nfe_xml/NFe.h"
#include "nfe_xml/NFeComponente.h"
#include "platform/ContadoresSql.h"
#include "tests/TestUtil.h"
#include "tests/nfe_xml/NFCeExemplo.h"

namespace {

using testutil::S;

// One case is a document of its own with a single line. Only the columns named in esperado are
// compared, so a column that a case must prove cleared has to be listed with 0; leaving it out
// checks nothing.
struct Caso
{
    const char* nome;
    const char* uf;
    NotasFixture::Linha linha;
    std::map<QString, double> esperado; // committed values of the line after the calculation
};

// Both table-driven tests walk this one list, so a new case has to hold for a calculation on
// stored lines and for a line written with its taxes beforehand.
const std::vector<Caso>& Casos()
{
    // Tax values are cut to cents, not rounded: 9.99 at 17.5% is 1.74825 and must give 1.74, and
    // FCP of 2% is 0.1998 and must give 0.19. The approximate taxes keep their decimals, so 10% of
    // 9.99 stays 0.999. The antes values are the old contents of the line; they differ from the
    // expected ones so that a column left unwritten shows, except in the cancelled line, where
    // both are equal because nothing may change.
    static const std::vector<Caso> casos{
        {"tributado_18", "RJ", {.produto = "NAC"},
         {{"VR_BASE_ICMS", 10}, {"VR_ICMS", 1.8}, {"PERC_FCP", 2}, {"VR_FCP", 0.2}, {"VR_BASE_PIS", 10},
          {"PERC_PIS", 1.65}, {"VR_PIS", 0.16}, {"VR_BASE_COFINS", 10}, {"PERC_COFINS", 7.6}, {"VR_COFINS", 0.76},
          {"VR_IMP_FED", 1}, {"VR_IMP_EST", 0.5}, {"VR_IMP_MUN", 0.2}, {"VR_TOT_IMP", 1.7}}},
        {"icms_cortado_aos_centavos", "RJ", {.produto = "NAC", .liquido = 9.99, .percIcms = 17.5},
         {{"VR_BASE_ICMS", 9.99}, {"VR_ICMS", 1.74}, {"VR_FCP", 0.19}, {"VR_PIS", 0.16}, {"VR_COFINS", 0.75},
          {"VR_IMP_FED", 0.999}, {"VR_IMP_EST", 0.4995}, {"VR_IMP_MUN", 0.1998}}},
        {"fcp_zero_limpa_o_anterior", "SP", {.produto = "NAC", .antes = {{"PERC_FCP", 3}, {"VR_FCP", 0.33}}},
         {{"VR_ICMS", 1.8}, {"PERC_FCP", 0}, {"VR_FCP", 0}}},
        {"fcp_sem_valor_na_coluna_limpa_o_anterior", "SP",
         {.produto = "SEMIBPT", .antes = {{"PERC_FCP", 1}, {"VR_FCP", 0.1}}}, {{"PERC_FCP", 0}, {"VR_FCP", 0}}},
        {"item_cancelado_intocado", "RJ",
         {.produto = "NAC", .status = "C",
          .antes = {{"VR_BASE_ICMS", 5}, {"VR_ICMS", 0.5}, {"VR_PIS", 7}, {"VR_IMP_FED", 9}, {"VR_TOT_IMP", 9}}},
         {{"VR_BASE_ICMS", 5}, {"VR_ICMS", 0.5}, {"VR_PIS", 7}, {"VR_IMP_FED", 9}, {"VR_TOT_IMP", 9}}},
        // Without an NCM row no rate is known: rates and values 0, the bases by the situations.
        {"sem_ncm_zera_pis_cofins", "RJ",
         {.produto = "SEMNCM",
          .antes = {{"VR_BASE_PIS", 6}, {"PERC_PIS", 5}, {"VR_PIS", 4}, {"VR_BASE_COFINS", 6}, {"PERC_COFINS", 2},
                    {"VR_COFINS", 3}, {"PERC_FCP", 2}, {"VR_FCP", 0.2}, {"VR_IMP_FED", 9}}},
         {{"VR_ICMS", 1.8}, {"VR_BASE_PIS", 10}, {"PERC_PIS", 0}, {"VR_PIS", 0}, {"VR_BASE_COFINS", 10},
          {"PERC_COFINS", 0}, {"VR_COFINS", 0}, {"PERC_FCP", 0}, {"VR_FCP", 0}, {"VR_IMP_FED", 0}, {"VR_IMP_EST", 0},
          {"VR_IMP_MUN", 0}, {"VR_TOT_IMP", 0}}},
        {"sem_ncm_cst_pis_08_base_zero", "RJ", {.produto = "SEMNCM", .cstPis = "08", .antes = {{"VR_BASE_PIS", 6}}},
         {{"VR_BASE_PIS", 0}, {"VR_PIS", 0}, {"VR_BASE_COFINS", 10}}},
        {"produto_inexistente", "RJ", {.produto = "NAOEXISTE", .antes = {{"VR_PIS", 4}, {"PERC_PIS", 1}}},
         {{"VR_ICMS", 1.8}, {"VR_BASE_PIS", 10}, {"PERC_PIS", 0}, {"VR_PIS", 0}, {"VR_TOT_IMP", 0}}},
        {"ncm_sem_ibpt_no_vigor", "RJ", {.produto = "SEMIBPT"},
         {{"PERC_FCP", 1}, {"VR_FCP", 0.1}, {"VR_PIS", 0.1}, {"VR_COFINS", 0.3}, {"VR_IMP_FED", 0}, {"VR_IMP_EST", 0},
          {"VR_IMP_MUN", 0}, {"VR_TOT_IMP", 0}}},
        {"origem_2_importado", "RJ", {.produto = "IMP2"}, {{"VR_IMP_FED", 2}, {"VR_TOT_IMP", 2.7}}},
        {"origem_5_nacional", "RJ", {.produto = "ORI5"}, {{"VR_IMP_FED", 1}}},
        {"sem_situacao_importado", "RJ", {.produto = "SEMORIGEM"}, {{"VR_IMP_FED", 2}}},
        {"cst_pis_08_base_zero", "RJ", {.produto = "NAC", .cstPis = "08", .antes = {{"VR_BASE_PIS", 6}}},
         {{"VR_BASE_PIS", 0}, {"VR_PIS", 0}, {"PERC_PIS", 1.65}, {"VR_BASE_COFINS", 10}, {"VR_COFINS", 0.76}}},
        {"cst_vazio_base_cheia", "RJ", {.produto = "NAC", .cstPis = "", .cstCofins = "09"},
         {{"VR_BASE_PIS", 10}, {"VR_BASE_COFINS", 0}, {"VR_COFINS", 0}}},
        // Each ICMS column belongs to one taxation: the others are 0, whatever they held.
        {"servico_sem_icms", "RJ",
         {.produto = "NAC",
          .tributacao = "S",
          .antes = {{"VR_BASE_ICMS", 3}, {"VR_ICMS", 0.3}, {"PERC_FCP", 1}, {"VR_FCP", 0.03},
                    {"VR_BASE_OUTRAS_ICMS", 3}}},
         {{"VR_BASE_ICMS", 0}, {"VR_ICMS", 0}, {"PERC_FCP", 0}, {"VR_FCP", 0}, {"VR_BASE_OUTRAS_ICMS", 0},
          {"VR_PIS", 0.16}, {"VR_TOT_IMP", 1.7}}},
        // The line's amounts are stored in whole cents (12,349 is kept as 12,35): the base
        // takes the cents the line holds.
        {"substituicao", "RJ",
         {.produto = "NAC",
          .tributacao = "F",
          .liquido = 12.349,
          .antes = {{"VR_BASE_ICMS", 12}, {"VR_ICMS", 0.7}, {"PERC_FCP", 2}, {"VR_FCP", 0.24},
                    {"VR_BASE_ISENTAS_ICMS", 1}}},
         {{"VR_BASE_OUTRAS_ICMS", 12.35}, {"VR_BASE_ICMS", 0}, {"VR_ICMS", 0}, {"PERC_FCP", 0}, {"VR_FCP", 0},
          {"VR_BASE_ISENTAS_ICMS", 0}, {"VR_BASE_NAO_TRIB_ICMS", 0}}},
        {"isento", "RJ",
         {.produto = "NAC", .tributacao = "I", .antes = {{"VR_BASE_OUTRAS_ICMS", 10}, {"VR_ICMS", 1.8}}},
         {{"VR_BASE_ISENTAS_ICMS", 10}, {"VR_BASE_OUTRAS_ICMS", 0}, {"VR_ICMS", 0}, {"VR_BASE_ICMS", 0}}},
        {"nao_tributado", "RJ",
         {.produto = "NAC", .tributacao = "N", .antes = {{"VR_BASE_ISENTAS_ICMS", 10}, {"VR_FCP", 0.2}}},
         {{"VR_BASE_NAO_TRIB_ICMS", 10}, {"VR_BASE_ISENTAS_ICMS", 0}, {"VR_FCP", 0}, {"VR_BASE_OUTRAS_ICMS", 0}}},
        {"tributado_sem_as_outras_bases", "RJ",
         {.produto = "NAC",
          .antes = {{"VR_BASE_OUTRAS_ICMS", 4}, {"VR_BASE_ISENTAS_ICMS", 4}, {"VR_BASE_NAO_TRIB_ICMS", 4}}},
         {{"VR_BASE_ICMS", 10}, {"VR_BASE_OUTRAS_ICMS", 0}, {"VR_BASE_ISENTAS_ICMS", 0}, {"VR_BASE_NAO_TRIB_ICMS", 0}}},
    };
    return casos;
}

// Adds nothing to the fixture; it exists to give these tests a suite name of their own, which
// TEST_P and the instantiation below both need.
class ImpostosTest : public NotasFixture
{
};

PDV_DB_BACKENDS(ImpostosTest);

TEST_P(ImpostosTest, TabelaDeCasos)
{
    CadastrarTributos();
    for (const Caso& caso : Casos()) {
        SCOPED_TRACE(caso.nome);
        nfe::TCuponsFiscaisEletronicos notas;
        // Each case gets a new document, so no column written by an earlier case can be mistaken
        // for this one's result.
        const int notaId = NovoDocumento(notas, QString::fromLatin1(caso.uf), {caso.linha});
        // Twice: the result depends only on what is stored.
        for (int vez = 0; vez < 2; ++vez) {
            // Located again on each pass, so the second calculation starts from what the first one
            // committed. A value that fed back into its own formula, such as a base taken from an
            // old base, would drift on the second pass.
            ASSERT_TRUE(notas.Localizar(core::Variant(notaId)));
            notas.CalcularImpostos();
            Confirmar();
            // The values are read back from the database after the commit. The tolerance only
            // absorbs floating-point noise: an uncut 0.165 where 0.16 is expected still fails.
            for (const auto& [coluna, valor] : caso.esperado)
                EXPECT_NEAR(ColunaDaLinha(notaId, coluna), valor, 1e-9) << S(coluna) << " vez " << vez;
        }
    }
}

// A line written with its taxes computed beforehand ends with the same values, and the
// recomputation neither reads its product again nor rewrites it: two statements fewer than
// for the same line written without them (none for a cancelled line, left alone by both).
TEST_P(ImpostosTest, LinhaGravadaComOsImpostosNaoEReescrita)
{
    CadastrarTributos();
    for (const Caso& caso : Casos()) {
        SCOPED_TRACE(caso.nome);
        // Indexed by the bool antes: position 0 holds the count for the line written without its
        // taxes, position 1 the count for the line written with them.
        uint64_t execucoes[2] = {};
        for (const bool antes : {false, true}) {
            nfe::TCuponsFiscaisEletronicos notas;
            const int notaId = NovoDocumento(notas, QString::fromLatin1(caso.uf), {caso.linha}, antes);
            // The snapshot is taken after NovoDocumento and the difference before Confirmar, so
            // neither the inserts nor the commit enter the count. Moving either reading would
            // measure more than the calculation.
            const platform::TContagemSql inicio = platform::ContadoresSql().Agora();
            notas.CalcularImpostos();
            execucoes[antes] = (platform::ContadoresSql().Agora() - inicio).execucoes;
            Confirmar();
            for (const auto& [coluna, valor] : caso.esperado)
                EXPECT_NEAR(ColunaDaLinha(notaId, coluna), valor, 1e-9) << S(coluna) << " antes " << antes;
        }
        // Only the difference is fixed, not the totals, so statements common to both runs may
        // change freely. The counts are unsigned: if the second run needed more statements, the
        // subtraction would wrap to a huge number and still fail.
        EXPECT_EQ(execucoes[0] - execucoes[1], caso.linha.status == QLatin1String("C") ? 0u : 2u);
    }
}

TEST_P(ImpostosTest, CabecalhoRetotalizadoSemAsLinhasCanceladas)
{
    CadastrarTributos();
    nfe::TCuponsFiscaisEletronicos notas;
    const int notaId = NovoDocumento(notas, QStringLiteral("RJ"),
                                     {{.produto = "NAC"},
                                      {.produto = "IMP2", .liquido = 20, .percIcms = 12},
                                      {.produto = "NAC", .status = "C", .antes = {{"VR_ICMS", 50}, {"VR_TOT_IMP", 50}}}});
    notas.CalcularImpostos();
    Confirmar();
    const std::map<QString, double> esperado{{"BASE_ICMS_NORMAL", 30}, {"VR_ICMS_NORMAL", 4.2}, {"VR_FCP", 0.6},
                                              {"VR_BASE_PIS", 30},      {"VR_TOT_IMP_FED", 5},  {"VR_TOT_IMP_EST", 1.5},
                                              {"VR_TOT_IMP_MUN", 0.6},  {"VR_TOT_IMP", 7.1}};
    // The header is read with plain SQL after the commit, so the check sees the stored row and not
    // the values held by the notas object.
    for (const auto& [coluna, valor] : esperado)
        EXPECT_NEAR(NumeroGravado(QStringLiteral("select %1 from NOTAS where ID = %2").arg(coluna).arg(notaId)),
                    valor, 1e-9)
            << S(coluna);
}

TEST_P(ImpostosTest, DocumentoSemLinhasSoRetotaliza)
{
    nfe::TCuponsFiscaisEletronicos notas;
    const int notaId = NovoDocumento(notas, QStringLiteral("RJ"), {});
    // Puts a stale total of 5 in the header. With no line to add up, the calculation must still
    // write the header, and the total must come out as 0 instead of staying as it was.
    notas.Edit();
    notas.SetVrTotImp(5);
    notas.Save();
    notas.CalcularImpostos();
    Confirmar();
    EXPECT_DOUBLE_EQ(NumeroGravado(QStringLiteral("select VR_TOT_IMP from NOTAS where ID = %1").arg(notaId)),
                     0.0);
}

TEST_P(ImpostosTest, DocumentoSemUfValidaRecusadoSemMudarAsLinhas)
{
    CadastrarTributos();
    // Covers an empty state, two-letter codes that are not among the 27 states, and a
    // two-character text that is not two letters. The length alone therefore does not make a state
    // valid.
    for (const char* uf : {"", "XX", "EX", "r;"}) {
        SCOPED_TRACE(uf);
        nfe::TCuponsFiscaisEletronicos notas;
        const int notaId = NovoDocumento(notas, QString::fromLatin1(uf), {{.produto = "NAC", .antes = {{"VR_ICMS", 7}}}});
        EXPECT_NE(S(MensagemDe<core::EOperacaoInvalida>([&] { notas.CalcularImpostos(); })), "<nada>");
        // Committing after the refusal is deliberate: had the line been changed before the
        // exception, the change would now be stored and the 7 would be gone. Without the commit
        // the test could miss it.
        Confirmar();
        EXPECT_DOUBLE_EQ(ColunaDaLinha(notaId, QStringLiteral("VR_ICMS")), 7.0);
    }
}

// Each of the 27 states reads its own FCP column, whatever the letters' case.
TEST_P(ImpostosTest, ColunaFcpDaUfDoDocumento)
{
    // The position in this list decides the rate: state i gets (i + 1) / 10 percent, from 0.1 for
    // AC to 2.7 for TO. All rates differ, so reading a neighbour's column cannot give the right
    // answer.
    const std::vector<QString> ufs{"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                                   "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};
    QStringList colunas;
    QStringList taxas;
    for (size_t i = 0; i < ufs.size(); ++i) {
        colunas << QStringLiteral("PERC_FCP_") + ufs[i];
        taxas << QString::number((i + 1) / 10.0);
    }
    // A single NCM row carries all 27 rates, and the product points to it through CLASS_FISCAL.
    // The document's state is then the one thing that changes from case to case.
    ExecCommittedAll(
        {QStringLiteral("insert into TABELA_NCM (CODIGO, %1) values ('33333333', %2)")
             .arg(colunas.join(QStringLiteral(", ")), taxas.join(QStringLiteral(", "))),
         QStringLiteral("insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, CLASS_FISCAL, ASITUACAOTRIB) "
                        "values (50, 'FCPUF', '01', 'PRODUTO FCPUF', '33333333', '000')")});
    std::vector<std::pair<QString, size_t>> casos;
    for (size_t i = 0; i < ufs.size(); ++i)
        casos.emplace_back(ufs[i], i);
    // The numbers are the positions of RJ and SP in ufs, counted from 0. They must be changed
    // together with that list if its order ever changes.
    casos.emplace_back(QStringLiteral("rj"), 18);
    casos.emplace_back(QStringLiteral("Sp"), 25);
    for (const auto& [uf, indice] : casos) {
        SCOPED_TRACE(S(uf));
        nfe::TCuponsFiscaisEletronicos notas;
        const int notaId = NovoDocumento(notas, uf, {{.produto = "FCPUF"}});
        notas.CalcularImpostos();
        Confirmar();
        // For RJ, at position 18, the rate is 1.9, and on the line's base of 10 the value is 0.19.
        // One-decimal rates on that base give whole cents, so cutting to cents takes nothing away
        // here.
        EXPECT_NEAR(ColunaDaLinha(notaId, QStringLiteral("PERC_FCP")), (indice + 1) / 10.0, 1e-9);
        EXPECT_NEAR(ColunaDaLinha(notaId, QStringLiteral("VR_FCP")), (indice + 1) / 100.0, 1e-9);
    }
}

// The ICMS, FCP, PIS and COFINS values of an issued document's items, summed, and the
// ICMSTot elements of the same names.
struct SomasDoXml
{
    // Keyed by element name. A name that no item carries has no entry at all, so callers look it
    // up with find and count a missing one as 0.
    std::map<QString, double> itens;
    std::map<QString, double> total;
};

// Reads the XML as a stream and keeps the path of open elements in caminho, so each text is judged
// by its place in the document and not by its name alone.
SomasDoXml Somar(const QString& xml)
{
    // Names the tax whose group an item's element must lie in. It matters for vBC, which the NF-e
    // layout also uses inside PIS and COFINS: without this check their bases would be added to the
    // ICMS base.
    static const std::map<QString, QString> kGrupos{
        {"vBC", "ICMS"}, {"vICMS", "ICMS"}, {"vFCP", "ICMS"}, {"vPIS", "PIS"}, {"vCOFINS", "COFINS"}};
    SomasDoXml somas;
    QXmlStreamReader leitor(xml);
    QStringList caminho;
    while (!leitor.atEnd()) {
        leitor.readNext();
        if (leitor.isStartElement()) {
            caminho << leitor.name().toString();
        } else if (leitor.isEndElement()) {
            // Each start element is appended and each end element removed, so the last entry is
            // the element whose text is being read. The minimum size of 3 in the next branch keeps
            // the look two levels up inside the list.
            caminho.removeLast();
        } else if (leitor.isCharacters() && !leitor.isWhitespace() && caminho.size() >= 3) {
            const auto grupo = kGrupos.find(caminho.last());
            if (grupo == kGrupos.end())
                continue;
            const double valor = leitor.text().toDouble();
            // The parent decides for the totals; for the items it is the grandparent. In
            // det/imposto/PIS/PISAliq/vPIS the entry two above vPIS is PIS, whatever the inner
            // group is called.
            if (caminho.at(caminho.size() - 2) == QLatin1String("ICMSTot"))
                somas.total[grupo->first] += valor;
            // det/imposto/<tax>/<its group>/<value>
            else if (caminho.contains(QStringLiteral("det")) && caminho.at(caminho.size() - 3) == grupo->second)
                somas.itens[grupo->first] += valor;
        }
    }
    // A malformed document also ends the loop, because the reader reports atEnd after an error.
    // Without this check the sums up to that point would look like a complete result.
    EXPECT_FALSE(leitor.hasError()) << S(leitor.errorString());
    return somas;
}

// A line moved from taxed to tax substitution, an FCP rate gone and a service line with old
// ICMS values leave nothing old in the header, and the issued document's ICMSTot is the sum
// of its items.
TEST_P(ImpostosTest, CabecalhoEDocumentoEmitidoSemValoresAntigos)
{
    CadastrarTributos();
    // The service shares NCM 11111111 with the product NAC, so an FCP rate is available to it. Its
    // FCP must come out as 0 because of its taxation, not for want of a rate.
    ExecCommitted(QStringLiteral(
        "insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, CLASS_FISCAL, ASITUACAOTRIB, TIPOPRODUTO, "
        "NISS, CLASS_FISCAL_SERVICO) values (40, 'SERV', '01', 'INSTALACAO', '11111111', '000', '3', 5, '1401')"));
    nfe::TCuponsFiscaisEletronicos notas;
    const int notaId = NovoDocumento(
        notas, QStringLiteral("RJ"),
        {{.produto = "NAC"},
         {.produto = "NAC", .liquido = 20, .percIcms = 12},
         {.produto = "SEMIBPT", .liquido = 5},
         {.produto = "SERV",
          .tributacao = "S",
          .antes = {{"VR_BASE_ICMS", 10}, {"VR_ICMS", 1.8}, {"PERC_FCP", 2}, {"VR_FCP", 0.2}, {"VR_BASE_ISS", 10}}}});
    // The sale's situation of each taxation, and each product's NCM.
    const auto alterarLinhas = [&](const std::function<void(records::TNotas_Items&)>& alterar) {
        // A failed ASSERT leaves only this lambda; the test itself goes on. The document is
        // located again at the end, so the next calculation does not start from an item list
        // already walked to its end.
        ASSERT_TRUE(notas.Localizar(core::Variant(notaId)));
        records::TNotas_Items& items = notas.Items();
        for (items.First(); !items.GetEof(); items.Next()) {
            items.Edit();
            alterar(items);
            items.Save();
        }
        ASSERT_TRUE(notas.Localizar(core::Variant(notaId)));
    };
    // SEMIBPT gets the NCM 22222222 and the others 11111111, so that the later update of one NCM
    // row reaches the third line alone.
    alterarLinhas([](records::TNotas_Items& items) {
        items.SetCst(QStringLiteral("000"));
        items.SetCfop(QStringLiteral("5102"));
        items.SetAUnidade(QStringLiteral("UN"));
        items.SetCodNcm(items.GetACodProduto() == QLatin1String("SEMIBPT") ? QStringLiteral("22222222")
                                                                           : QStringLiteral("11111111"));
    });
    const auto cabecalho = [&](const char* coluna) {
        return NumeroGravado(
            QStringLiteral("select %1 from NOTAS where ID = %2").arg(QString::fromLatin1(coluna)).arg(notaId));
    };
    notas.CalcularImpostos();
    Confirmar();
    // The base is 10 + 20 + 5: the service's stored 10 is out. FCP is 0.2 + 0.4 + 0.05 = 0.65,
    // without the service's old 0.2.
    EXPECT_NEAR(cabecalho("BASE_ICMS_NORMAL"), 35, 1e-9);
    EXPECT_NEAR(cabecalho("VR_FCP"), 0.65, 1e-9);

    // Item 2 is the line of 20. Its tax columns are not touched here, so it still holds the ICMS
    // and FCP of the first calculation, which the second one has to clear.
    alterarLinhas([](records::TNotas_Items& items) {
        if (items.GetItemID() == 2) {
            items.SetTributacao(QStringLiteral("F"));
            items.SetCst(QStringLiteral("060"));
        }
    });
    ExecCommitted(QStringLiteral("update TABELA_NCM set PERC_FCP_RJ = 0 where CODIGO = '22222222'"));
    notas.CalcularImpostos();
    Confirmar();
    // Base 10 + 5 = 15, ICMS 1.8 + 0.9 = 2.7, and the 20 moves to BASE_OUTRAS. Only the first line
    // still has FCP, 0.2. The PIS base stays at 45 because it counts the substituted line and the
    // service as well.
    const std::vector<std::pair<const char*, double>> esperado{{"BASE_ICMS_NORMAL", 15}, {"VR_ICMS_NORMAL", 2.7},
                                                               {"VR_FCP", 0.2},          {"BASE_OUTRAS", 20},
                                                               {"BASE_ISENTAS", 0},      {"VR_BASE_PIS", 45}};
    for (const auto& [coluna, valor] : esperado)
        EXPECT_NEAR(cabecalho(coluna), valor, 1e-9) << coluna;

    ASSERT_TRUE(notas.Localizar(core::Variant(notaId)));
    nfe_xml::TNFeComponente componente;
    nfe_xml::NotaFiscal& nota = componente.NotasFiscais().NovaNota();
    nfe_xml::TNFe& nfe = nota.NFe();
    nfe_exemplo::PreencherNFCe(nfe);
    nfe.Emit.CRT = nfe_xml::TRegimeTributario::crtRegimeNormal;
    // A fixed date is passed in, so the result does not depend on the day the test runs.
    nfe::PreencherItensETotais(notas, nfe, {.hoje = QDate(2025, 6, 1)});
    nfe.transp.modFrete = nfe_xml::TModalidadeFrete::mfSemFrete;
    nfe_xml::TpagCollectionItem& pag = nfe.pag.NovoItem();
    pag.tPag = nfe_xml::TFormaPagamento::fpDinheiro;
    pag.vPag = notas.GetValorContabil();
    const QString xml = nota.MontarXml();

    const SomasDoXml somas = Somar(xml);
    // vPIS: 0.16 + 0.33 + 0.05; vCOFINS: 0.76 + 1.52 + 0.15; the service has neither.
    const std::map<QString, double> totais{
        {"vBC", 15}, {"vICMS", 2.7}, {"vFCP", 0.2}, {"vPIS", 0.54}, {"vCOFINS", 2.43}};
    for (const auto& [nome, valor] : totais) {
        const auto item = somas.itens.find(nome);
        const auto total = somas.total.find(nome);
        // A total missing from the document stops the test and prints the XML, since reading the
        // iterator would be invalid. The two checks that follow differ: one ties the total to the
        // worked figure, the other ties the items to the total.
        ASSERT_NE(total, somas.total.end()) << S(nome) << "\n" << S(xml);
        EXPECT_NEAR(total->second, valor, 1e-9) << S(nome);
        EXPECT_NEAR(item == somas.itens.end() ? 0.0 : item->second, total->second, 1e-9) << S(nome);
    }
}

} // namespace
