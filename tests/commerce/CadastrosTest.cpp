// The address and bank registers on real databases: states, cities (ValidarMunicipio),
// postal codes with the automatic lookup through a loopback HTTP peer, banks; every key
// bound as a parameter.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "CommerceFixture.h"
#include "commerce/Bancos.h"
#include "commerce/CEPS.h"
#include "commerce/Cidades.h"
#include "commerce/Regioes.h"
#include "core/ConsultaCEP.h"
#include "core/Exceptions.h"
#include "data/LocalConfig.h"
#include "tests/LoopbackHttp.h"
#include "tests/TestUtil.h"

namespace {

using commerce::TBancos;
using commerce::TCEPS;
using commerce::TCidades;
using commerce::TRegioes;
using core::Variant;
using testutil::Http;
using testutil::LoopbackServer;
using testutil::S;

// The reply for 01310-100 in mixed case with accents; the tests expect it stored in capitals, with
// "Avenida" cut to "AV.".
const std::string kPaulista =
    R"({"cep":"01310-100","logradouro":"Avenida Paulista","complemento":"de 612 a 1510 - lado par",)"
    R"("bairro":"Bela Vista","localidade":"São Paulo","uf":"SP","ibge":"3550308"})";
// The awkward reply: an empty district and complement, two words to abbreviate, and blanks around
// the IBGE code that must be gone once it is stored.
const std::string kBrasil =
    R"({"cep":"13201-000","logradouro":"Rua Avenida Brasil","complemento":"","bairro":"",)"
    R"("localidade":"Jundiaí","uf":"SP","ibge":" 3525904 "})";

// Each TEST_P on this fixture starts with company "01" open, and may point the postal code service
// at its own loopback server.
class CadastrosTest : public CommerceFixture
{
protected:
    void SetUp() override
    {
        CommerceFixture::SetUp();
        // The service address is shared by the whole process, so it is kept before a test can
        // change it.
        m_baseCEP = core::CEPServiceBaseUrl();
        StartGlobal();
        AbrirEmpresa();
    }

    void TearDown() override
    {
        // Put back even when a test stops early; otherwise the next test would inherit the address
        // of a loopback server that no longer exists.
        core::SetCEPServiceBaseUrl(m_baseCEP);
        CommerceFixture::TearDown();
    }

    // Commits the global connection's work but keeps the transaction context, so open modules stay
    // usable. The checks need it: ValorGravado reads through another connection and sees only
    // committed rows.
    static void Confirmar() { data::Connection().GetDefaultTransaction()->CommitRetaining(); }

    // The name reuses %1, so "SP" gives 'ESTADO SP'. The values go straight into the SQL text:
    // pass only literals without quotes.
    void Estado(const QString& uf, const QString& codigo)
    {
        ExecCommitted(QStringLiteral("insert into REGIOES (AUF, ACODUF, ANOMEUF) values ('%1', '%2', 'ESTADO %1')")
                          .arg(uf, codigo));
    }

    // The chained arg calls fill the lowest markers left: id takes %1, codigo and nome take %2 and
    // %3 together, uf takes %4. The ID is given here, so the module's own numbering plays no part.
    void Cidade(int id, const QString& codigo, const QString& nome, int uf)
    {
        ExecCommitted(QStringLiteral("insert into CIDADE (ID, CIDADE_COD_IBGE, CIDADE_DESCRICAO, UF_COD_IBGE) "
                                     "values (%1, '%2', '%3', %4)")
                          .arg(id)
                          .arg(codigo, nome)
                          .arg(uf));
    }

private:
    // Service address found at SetUp, restored by TearDown.
    QString m_baseCEP;
};

PDV_DB_BACKENDS(CadastrosTest);

// A plain TEST: the abbreviation is a static function of the text and needs no database.
TEST(CEPSLogradouro, AbreviaAvenidaEDepoisRua)
{
    // Both words are shortened wherever they stand, so "Rua Avenida Brasil" gives "R. AV. BRASIL"
    // and "avenida rua nova" keeps its own word order. The rest goes to capitals, accented letters
    // included.
    const std::pair<const char*, const char*> casos[] = {
        {"Avenida Paulista", "AV. PAULISTA"},
        {"Rua Avenida Brasil", "R. AV. BRASIL"},
        {"avenida rua nova", "AV. R. NOVA"},
        {"Avenida Avenida", "AV. AVENIDA"},   // only the first, and only before a blank
        {"Praça da Sé", "PRAÇA DA SÉ"},
        {"", ""},
    };
    for (const auto& [entrada, esperado] : casos)
        EXPECT_EQ(S(TCEPS::LogradouroAbreviado(QString::fromUtf8(entrada))), esperado) << entrada;
}

TEST_P(CadastrosTest, RegioesIgnoraAOrdemEDaOCodigoDaUF)
{
    Estado("SP", "35");
    Estado("AC", "12");
    Estado("MG", "31");
    TRegioes regioes;
    // Opens the register with the requested order and returns the state codes as read, joined by
    // commas, so that two openings compare as one text.
    auto ordem = [&](const QString& pedido) {
        QStringList ufs;
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a lambda
        // returning QString does not allow.
        EXPECT_TRUE(regioes.AbrirTodos(pedido, 0));
        for (regioes.First(); !regioes.GetEof(); regioes.Next())
            ufs << regioes.FieldByName("AUF").AsString();
        return ufs.join(',');
    };
    const QString natural = ordem(QString());
    // Three codes of two letters and two commas make 8: all the states are there, without fixing
    // which order is the natural one.
    EXPECT_EQ(natural.size(), 8);
    EXPECT_EQ(S(ordem("AUF")), S(natural));
    EXPECT_EQ(S(ordem("ANOMEUF desc")), S(natural));
    EXPECT_EQ(S(ordem("AUF; delete from REGIOES")), S(natural));

    // Starts as "x" to show that the output is written. The unknown "S'P" must then replace the
    // "31" left by the previous call with an empty text.
    QString codigo = "x";
    TRegioes::ObterCodigoUF("MG", codigo);
    EXPECT_EQ(S(codigo), "31");
    TRegioes::ObterCodigoUF("S'P", codigo);
    EXPECT_EQ(S(codigo), "");
    // Unlike the static call, this one leaves the module on the state's row, which is why GetCodUF
    // answers 35 next.
    regioes.ObterCodigoUFDaRegiao("SP", codigo);
    EXPECT_EQ(S(codigo), "35");
    EXPECT_EQ(S(regioes.GetCodUF().toString()), "35");
    EXPECT_TRUE(regioes.Existe("AC"));
    EXPECT_FALSE(regioes.Existe("' or ''='"));

    // A new state: rates 0, not shown apart; the rates hold percentages.
    regioes.Insert();
    EXPECT_EQ(regioes.FieldByName("NICMSVENDA_IMP_NC").AsFloat(), 0.0);
    EXPECT_FALSE(regioes.FieldByName("MVA").IsNull());
    EXPECT_FALSE(regioes.FieldByName("DESTACAIMPOSTOPRAFORA").AsBoolean());
    EXPECT_FALSE(regioes.FieldByName("DESTACAIMPOSTOPRAFORA").IsNull());
    // The refusal comes at the assignment, not at Save, so the insertion goes on and is saved
    // below.
    EXPECT_THROW(regioes.FieldByName("NICMSVENDA").SetAsFloat(-1), core::EValidationError);
    regioes.FieldByName("AUF").SetAsString("RJ");
    regioes.FieldByName("ACODUF").SetAsString("33");
    regioes.FieldByName("NICMSLOCAL").SetAsFloat(22);
    regioes.Save();
    Confirmar();
    // MVA was never assigned: its 0 comes from the values Insert filled in.
    EXPECT_EQ(CommittedCount("REGIOES where AUF = 'RJ' and NICMSLOCAL = 22 and MVA = 0 and ACODUF = '33'"), 1);
}

TEST_P(CadastrosTest, CidadesGeraOIdELocalizaPorCodigoIBGE)
{
    TCidades cidades;
    EXPECT_EQ(S(cidades.GetCampoChave()), "id");
    cidades.Insert();
    cidades.FieldByName("CIDADE_COD_IBGE").SetAsString("3550308");
    cidades.SetDescricao("SÃO PAULO");
    cidades.FieldByName("UF_COD_IBGE").SetAsInteger(35);
    // The ID is still null after Insert; Save is what numbers the record.
    EXPECT_TRUE(cidades.FieldByName("ID").IsNull());
    cidades.Save();
    Confirmar();
    const int id = cidades.FieldByName("ID").AsInteger();
    EXPECT_GT(id, 0);
    EXPECT_EQ(ValorGravado(QStringLiteral("select CIDADE_DESCRICAO from CIDADE where ID = %1").arg(id)), "SÃO PAULO");

    // The key may come as text: the number just generated is found from its digits.
    ASSERT_TRUE(cidades.Localizar(QString::number(id)));
    EXPECT_EQ(S(cidades.GetDescricao()), "SÃO PAULO");
    EXPECT_TRUE(cidades.Existe(id));
    // Null, empty and non-numeric keys for a numeric column mean "not found" and must not raise an
    // error.
    for (const Variant& chave : {Variant::null(), Variant(""), Variant("1' or '1'='1"), Variant("x")}) {
        EXPECT_FALSE(cidades.Localizar(chave));
        EXPECT_FALSE(cidades.Existe(chave));
    }
    ASSERT_TRUE(cidades.LocalizarPorCodigoIBGE("3550308"));
    EXPECT_EQ(cidades.GetUFCodIBGE(), 35);
    EXPECT_FALSE(cidades.LocalizarPorCodigoIBGE("3550308' or '1'='1"));
    // Here an invalid order raises, whereas TRegioes and TBancos ignore the order they are given.
    // A plain column name is accepted, as the next line shows.
    EXPECT_THROW(cidades.AbrirTodos("ID; delete from CIDADE", 0), core::EArgumentoInvalido);
    ASSERT_TRUE(cidades.AbrirTodos("CIDADE_DESCRICAO", 0));
}

TEST_P(CadastrosTest, ValidarMunicipio)
{
    Cidade(1, "3550308", "SÃO PAULO", 35);
    Cidade(2, "3304557", "RIO DE JANEIRO", 33);
    struct Caso
    {
        const char* codigo;
        int uf;
        QString mensagem;
    };
    // The text MensagemDe returns when nothing is raised, so accepted pairs are compared like the
    // refused ones.
    const QString ok = QStringLiteral("<nada>");
    // A blank code passes with any state tried here. 9999999 passes with state 99 but not with 35,
    // and 99 does not excuse a registered city: 3550308 with 99 is a state mismatch. An unknown
    // code gives "not found", whatever state comes with it.
    const Caso casos[] = {
        {"9999999", 99, ok},
        {"", 35, ok},
        {"   ", 0, ok},
        {"3550308", 35, ok},
        {"9999999", 35, TCidades::kMsgMunicipioNaoEncontrado},
        {"3550308", 99, TCidades::kMsgUFDiferente},
        {"3304557", 35, TCidades::kMsgUFDiferente},
        {"1234567", 12, TCidades::kMsgMunicipioNaoEncontrado},
        {"3550308' or '1'='1", 35, TCidades::kMsgMunicipioNaoEncontrado},
    };
    // Only EValidationError is turned into text; an exception of another type leaves the loop and
    // fails the test.
    for (const Caso& c : casos)
        EXPECT_EQ(S(MensagemDe<core::EValidationError>([&] { TCidades::ValidarMunicipio(c.codigo, c.uf); })),
                  S(c.mensagem))
            << c.codigo << " " << c.uf;
}

TEST_P(CadastrosTest, CepNovoTemTipo20ELogradouroCompleto)
{
    Cidade(1, "3550308", "SÃO PAULO", 35);
    // Insert proposes type 20, so that row must exist for "RUA" to appear in the full street name.
    ExecCommitted("insert into TIPOS_LOGRAD (ID, TIPO) values (20, 'RUA')");
    ExecCommitted("insert into BAIRRO (BAIRRO_ID, BAIRRO_DESCRICAO, CIDADE_COD_IBGE) values (1, 'SÉ', '3550308')");
    TCEPS ceps;
    ceps.Insert();
    EXPECT_EQ(ceps.FieldByName("TIPO_ID").AsInteger(), 20);
    ceps.FieldByName("ACEP").SetAsString("01001000");
    ceps.FieldByName("ALOGRADOURO").SetAsString("DAS FLORES");
    ceps.FieldByName("AUF").SetAsString("SP");
    // No city is set on the record: SÃO PAULO and 3550308 are reached through this district's row.
    ceps.FieldByName("BAIRRO_ID").SetAsInteger(1);
    ceps.Save();
    Confirmar();

    // Located again so that the type, district and city are read from the database. The code is
    // already stored, so no lookup is needed.
    ASSERT_TRUE(ceps.Localizar("01001000"));
    EXPECT_EQ(S(ceps.GetLogradouroCompleto()), "RUA DAS FLORES");
    EXPECT_EQ(S(ceps.GetBairro()), "SÉ");
    EXPECT_EQ(S(ceps.GetCidade()), "SÃO PAULO");
    EXPECT_EQ(S(ceps.GetCodIBGECidade()), "3550308");
    EXPECT_EQ(S(ceps.GetUF()), "SP");
    EXPECT_TRUE(ceps.Existe("01001000"));
    EXPECT_FALSE(ceps.Existe("0100'1000"));

    ceps.Edit();
    // Without a type the full name is the street alone, with no blank in front.
    ceps.FieldByName("TIPO_ID").Clear();
    ceps.Save();
    Confirmar();
    ASSERT_TRUE(ceps.Localizar("01001000"));
    EXPECT_EQ(S(ceps.GetLogradouroCompleto()), "DAS FLORES");
}

TEST_P(CadastrosTest, CepDesconhecidoEBuscadoGuardadoEAchado)
{
    struct Caso
    {
        const char* cep;
        std::string resposta;
        const char* logradouro;
        const char* bairro;
        const char* cidade;
        const char* ibge;
    };
    const Caso casos[] = {
        {"01310100", kPaulista, "AV. PAULISTA", "BELA VISTA", "SÃO PAULO", "3550308"},
        {"13201000", kBrasil, "R. AV. BRASIL", "", "JUNDIAÍ", "3525904"},
    };
    for (const Caso& caso : casos) {
        // A new server for each case, with a single reply prepared, so its connection count tells
        // exactly how often the service was asked.
        LoopbackServer peer({Http(200, caso.resposta)});
        core::SetCEPServiceBaseUrl(peer.baseUrl());
        TCEPS ceps;
        ASSERT_TRUE(ceps.Localizar(caso.cep)) << caso.cep;
        EXPECT_EQ(peer.connections(), 1);
        EXPECT_EQ(S(ceps.GetLogradouro()), caso.logradouro);
        // Same as the plain street: no type word is put before "AV." or "R.".
        EXPECT_EQ(S(ceps.GetLogradouroCompleto()), caso.logradouro);
        EXPECT_EQ(S(ceps.GetBairro()), caso.bairro);
        EXPECT_EQ(S(ceps.GetCidade()), caso.cidade);
        EXPECT_EQ(S(ceps.GetCodIBGECidade()), caso.ibge);
        EXPECT_EQ(S(ceps.GetUF()), "SP");
        // Committed at once, and found from then on without asking again.
        EXPECT_EQ(CommittedCount(QStringLiteral("CEPS where ACEP = '%1'").arg(caso.cep)), 1);
        EXPECT_EQ(CommittedCount(QStringLiteral("CEPS_CE where ACEP = '%1' and AVISO_DESATIVADO = 'F' and TIPO = ''")
                                     .arg(caso.cep)),
                  1);
        // The second search must be answered by the stored row, so the count stays at 1.
        ASSERT_TRUE(ceps.Localizar(caso.cep));
        EXPECT_EQ(peer.connections(), 1);
    }
    EXPECT_EQ(ValorGravado("select ACOMPLEMENT from CEPS_CE where ACEP = '01310100'"), "DE 612 A 1510 - LADO PAR");
    // The reply had " 3525904 "; the blanks are trimmed before storing, or later searches by code
    // would miss the city.
    EXPECT_EQ(ValorGravado("select COD_MUNICIPIO from CEPS_CE where ACEP = '13201000'"), "3525904");
    // The reply names the state only as "SP", yet the new city row receives 35, the number
    // ValidarMunicipio compares.
    EXPECT_EQ(ValorGravado("select UF_COD_IBGE from CIDADE where CIDADE_COD_IBGE = '3525904'"), "35");
    // A second code of a known city and district reuses them.
    LoopbackServer peer({Http(200, R"({"cep":"01310-200","logradouro":"Avenida Paulista","bairro":"Bela Vista",)"
                                   R"("localidade":"São Paulo","uf":"SP","ibge":"3550308"})")});
    // The servers of the loop are gone by now, so the address must move to this one. Its reply
    // also lacks the complement key, which is accepted.
    core::SetCEPServiceBaseUrl(peer.baseUrl());
    TCEPS ceps;
    ASSERT_TRUE(ceps.Localizar("01310200"));
    EXPECT_EQ(CommittedCount("CIDADE where CIDADE_COD_IBGE = '3550308'"), 1);
    EXPECT_EQ(CommittedCount("BAIRRO where BAIRRO_DESCRICAO = 'BELA VISTA'"), 1);
}

TEST_P(CadastrosTest, SemConsultaParaCepCurtoDesconhecidoOuConfiguracaoDesligada)
{
    // The service's answer for an unknown code: status 200 with an error flag. It stays unused
    // until the last search of this test.
    LoopbackServer peer({Http(200, R"({"erro": true})")});
    core::SetCEPServiceBaseUrl(peer.baseUrl());
    TCEPS ceps;
    // Seven digits, nine digits, empty and null are refused. "01310-10" and "0131'100" do have
    // eight characters, so length alone is not enough: they must all be digits.
    for (const Variant& cep : {Variant("0131010"), Variant("013101000"), Variant("01310-10"), Variant(""),
                               Variant::null(), Variant("0131'100")})
        EXPECT_FALSE(ceps.Localizar(cep)) << S(cep.toString());
    EXPECT_EQ(peer.connections(), 0);

    data::LocalConfig()->WriteBool(TCEPS::kConfigConsultaAutomatica, false);
    // A well-formed code, so only the switched-off setting can be what prevents the request.
    EXPECT_FALSE(ceps.Localizar("01310100"));
    EXPECT_EQ(peer.connections(), 0);

    // Back on: a code the service does not know stores nothing.
    data::LocalConfig()->WriteBool(TCEPS::kConfigConsultaAutomatica, true);
    EXPECT_FALSE(ceps.Localizar("01310100"));
    EXPECT_EQ(peer.connections(), 1);
    EXPECT_TRUE(ceps.IsEmpty());
    EXPECT_EQ(CommittedCount("CEPS_CE"), 0);
}

TEST_P(CadastrosTest, ServicoMortoFalhaEmSegundosSemGuardarNada)
{
    struct Caso
    {
        const char* nome;
        QString base;
        QString inicioMensagem;
    };
    LoopbackServer mudo({""}); // accepts, reads the request, never answers
    // A port nobody listens on, so the connection is refused at once; the silent server covers the
    // other failure, a wait that runs out.
    const int porta = testutil::ClosedLoopbackPort();
    ASSERT_GT(porta, 0);
    // Only the start is compared, because the refusal text goes on after the colon with a detail
    // that may vary.
    const Caso casos[] = {
        {"recusa", QStringLiteral("http://127.0.0.1:%1").arg(porta), "Falha ao consultar o CEP 01310100: "},
        {"mudo", mudo.baseUrl(), "Tempo esgotado ao consultar o CEP 01310100"},
    };
    for (const Caso& caso : casos) {
        core::SetCEPServiceBaseUrl(caso.base);
        TCEPS ceps;
        QElapsedTimer relogio;
        relogio.start();
        // If nothing were raised this would be "<nada>", and the check on the message start would
        // fail.
        const QString mensagem = MensagemDe<core::EOperationError>([&] { ceps.Localizar("01310100"); });
        EXPECT_LT(relogio.elapsed(), 20000) << caso.nome; // generous: the lookup gives up after seconds
        EXPECT_TRUE(mensagem.startsWith(caso.inicioMensagem)) << caso.nome << ": " << S(mensagem);
        // The module stays open on the code, empty.
        EXPECT_TRUE(ceps.GetDataSet().Active()) << caso.nome;
        EXPECT_TRUE(ceps.IsEmpty()) << caso.nome;
    }
    EXPECT_EQ(CommittedCount("CEPS_CE"), 0);
    EXPECT_EQ(CommittedCount("CEPS"), 0);
}

TEST_P(CadastrosTest, BancosDaEmpresaComChaveComoParametro)
{
    TBancos bancos;
    bancos.Insert();
    // Insert fills in the company from the one opened in SetUp.
    EXPECT_EQ(S(bancos.FieldByName("ACODEMPRESA").AsString()), "01");
    bancos.FieldByName("ACODBANCO").SetAsString("341");
    bancos.FieldByName("ADESCRICAO").SetAsString("ITAU");
    bancos.FieldByName("SLINVALORCHEQ").SetAsInteger(3);
    bancos.FieldByName("AINSTBLOQ1").SetAsString("NAO RECEBER APOS O VENCIMENTO");
    bancos.Save();
    Confirmar();
    // In SQL, joining with a null gives null, so a single missing column would turn the whole text
    // into "<null>".
    EXPECT_EQ(ValorGravado("select ACODEMPRESA || '/' || SLINVALORCHEQ || '/' || AINSTBLOQ1 from BANCOS where ACODBANCO = '341'"),
              "01/3/NAO RECEBER APOS O VENCIMENTO");

    ExecCommitted("insert into BANCOS (ACODBANCO, ADESCRICAO, ACODEMPRESA) values ('001', 'BB', '01')");
    EXPECT_TRUE(bancos.Localizar("341"));
    EXPECT_TRUE(bancos.Existe("001"));
    // A quote, an always-true condition and a plain missing code must all come back as not found.
    for (const char* codigo : {"34'1", "' or '1'='1", "999"}) {
        EXPECT_FALSE(bancos.Localizar(codigo)) << codigo;
        EXPECT_FALSE(bancos.Existe(codigo)) << codigo;
    }
    ASSERT_TRUE(bancos.AbrirTodos("ADESCRICAO; delete from BANCOS", 0)); // the order is not used
    // Both banks are still there, so the delete in the order text did not run.
    EXPECT_EQ(bancos.FetchAllCount(), 2);

    // The code may change: written against the code as read.
    ASSERT_TRUE(bancos.Localizar("001"));
    // The update must look for the old "001" while writing "002"; searching by the new code would
    // match no row. The count of 1 rules out a second copy, and the last check rules out an
    // unchanged row.
    bancos.Edit();
    bancos.FieldByName("ACODBANCO").SetAsString("002");
    bancos.Save();
    Confirmar();
    EXPECT_EQ(CommittedCount("BANCOS where ACODBANCO in ('001', '002')"), 1);
    EXPECT_FALSE(bancos.Existe("001"));
}

} // namespace
