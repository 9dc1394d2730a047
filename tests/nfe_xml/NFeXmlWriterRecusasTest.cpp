// What the schema refuses is reported: a one-item NFC-e the schema takes, then one fault at a
// time. Each fault gives its alert, and the written document shows the schema refusing what
// the alert reports (or the fault never reaches the output).
#include <gtest/gtest.h>

#include <functional>

#include "tests/TestUtil.h"
#include "tests/nfe_xml/NotaValidaExemplo.h"

namespace {

using namespace nfe_xml;
using testutil::S;

using nfe_exemplo::EscreverEValidar;
using nfe_exemplo::PreencherNotaValida;
using nfe_exemplo::TNotaEscrita;

// Both models have to come out valid and silent here, because the refusal cases below read every
// alert and schema error as the effect of the fault they plant. If this test fails, fix the
// example note before trusting the others.
TEST(NFeXmlWriterRecusasTest, ANotaDeBasePassaNoSchemaSemAlertas)
{
    for (const int modelo : {65, 55}) {
        SCOPED_TRACE(modelo);
        TNFe n;
        PreencherNotaValida(n, modelo);
        const TNotaEscrita s = EscreverEValidar(n);
        EXPECT_TRUE(s.valido) << S(platform::TextoErrosSchema(s.erros)) << "\n" << s.xml.toStdString();
        EXPECT_TRUE(s.alertas.isEmpty()) << S(s.alertas.join(u'\n'));
    }
}

// Table-driven: each row fills a fresh note, plants its fault, writes and validates, then checks
// alerts, text and schema result separately. An empty column means different things: an empty
// alerta demands no alerts at all, an empty recusado demands a valid document, and an empty
// escrito only skips the text check.
TEST(NFeXmlWriterRecusasTest, OQueOSchemaRecusaEAlertado)
{
    struct Caso
    {
        const char* nome;
        // Takes the options as well as the note because one row has to change how the text is
        // normalised; the other rows ignore that argument.
        std::function<void(TNFe&, TNFeXmlWriterOptions&)> estragar;
        const char* alerta;   // the alert's "ID:.../tag(description) - message"
        const char* recusado; // the element the schema names; "" when the output stays valid
        const char* escrito;  // what the output carries, or "" to skip
        // Defaults to false so that rows can omit it. It is passed inverted to
        // PreencherNotaValida, so the payment is left out while the note is filled and not by the
        // row's lambda.
        bool semPagamento = false;
    };
    // The lambda that uses this key captures it by reference, so it has to be declared before the
    // table and live as long as it.
    const QString chave = QStringLiteral("35240511222333000181650010000001231404040402");
    const Caso casos[] = {
        {"pag sem pagamento", [](TNFe&, auto&) {},
         "ID:YA01a/detPag(Grupo Detalhamento do Pagamento) - Nenhum valor informado.", "pag", "<pag></pag>", true},
        {"duas especies numa referencia",
         [&](TNFe& n, auto&) {
             // Both keys go into the same entry. They are written in the order refNFe, refCTe, so
             // the schema accepts the first and names the second as the intruder.
             TNFrefCollectionItem& r = n.ide.NFref.NovoItem();
             r.refNFe = chave;
             r.refCTe = chave;
         },
         "ID:B12a/NFref(Documento Fiscal referenciado) - Informe apenas um entre refNFe, refNF, refNFP, refCTe e "
         "refECF.",
         "refCTe", "<NFref><refNFe>"},
        {"veiculo e vagao",
         [](TNFe& n, auto&) {
             // Plate and state are both given to the vehicle. The expected text shows the wagon
             // written straight after the vehicle group, so nothing is dropped to make the choice
             // valid, and the schema names the wagon.
             n.transp.veicTransp.placa = "ABC1234";
             n.transp.veicTransp.UF = "SP";
             n.transp.vagao = "VG-77";
         },
         "ID:X18/veicTransp(Veículo, vagão ou balsa) - Informe apenas um entre veículo (com reboques), vagão e balsa.",
         "vagao", "</veicTransp><vagao>VG-77</vagao>"},
        {"preco negativo", [](TNFe& n, auto&) { n.det.Items(0).prod.vUnCom = -10.0; },
         "ID:I10a/vUnCom(Valor Unitário de Comercialização) - Conteúdo inválido.", "vUnCom",
         "<vUnCom>-10.0000000000</vUnCom>"},
        {"desconto negativo", [](TNFe& n, auto&) { n.det.Items(0).prod.vDesc = -0.5; },
         "ID:I17/vDesc(Valor do desconto) - Conteúdo inválido.", "vDesc", "<vDesc>-0.50</vDesc>"},
        {"pagamento negativo", [](TNFe& n, auto&) { n.pag.Items(0).vPag = -10.0; },
         "ID:YA03/vPag(Valor do Pagamento) - Conteúdo inválido.", "vPag", "<vPag>-10.00</vPag>"},
        {"total negativo", [](TNFe& n, auto&) { n.total.ICMSTot.vNF = -10.0; },
         "ID:W16/vNF(Valor Total do DF-e) - Conteúdo inválido.", "vNF", "<vNF>-10.00</vNF>"},
        {"nome vazio", [](TNFe& n, auto&) { n.Emit.xNome.clear(); },
         "ID:C03/xNome(Razão social ou Nome) - Nenhum valor informado.", "xNome", "<xNome></xNome>"},
        // Characters the normaliser turns into blanks leave nothing to write.
        {"nome que o normalizador esvazia", [](TNFe& n, auto&) { n.Emit.xNome = QStringLiteral("ºª"); },
         "ID:C03/xNome(Razão social ou Nome) - Nenhum valor informado.", "xNome", "<xNome></xNome>"},
        {"nome opcional que o normalizador esvazia", [](TNFe& n, auto&) { n.Emit.xFant = QStringLiteral("º"); },
         "", "", ""},
        {"caractere acima de U+00FF mantido",
         [](TNFe& n, TNFeXmlWriterOptions& o) {
             // With accent removal off the curly quotes reach the output and the schema refuses
             // the name. The next row keeps the default: the quotes become blanks, the blanks
             // collapse, and "Loja Exemplo" is valid, yet the alert is still given.
             o.RetirarAcentos = false;
             n.Emit.xNome = QStringLiteral("Loja \u201CExemplo\u201D");
         },
         "ID:C03/xNome(Razão social ou Nome) - Conteúdo inválido.", "xNome", ""},
        {"caractere acima de U+00FF em branco",
         [](TNFe& n, auto&) { n.Emit.xNome = QStringLiteral("Loja \u201CExemplo\u201D"); },
         "ID:C03/xNome(Razão social ou Nome) - Conteúdo inválido.", "", "<xNome>Loja Exemplo</xNome>"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TNFe n;
        PreencherNotaValida(n, 65, !c.semPagamento);
        TNFeXmlWriterOptions opcoes;
        // Runs after the fill, which could otherwise overwrite the fault, and before the write,
        // which reads both the note and the options.
        c.estragar(n, opcoes);
        const TNotaEscrita s = EscreverEValidar(n, opcoes);
        // Joined into one text because the expected alerts are searched as substrings: the real
        // ones carry a prefix before "ID:".
        const std::string alertas = S(s.alertas.join(u'\n'));
        const std::string xml = s.xml.toStdString();
        // The first character tells an empty column from a filled one. Exactly one alert is
        // required, so a fault that is reported twice, or that sets off a second alert elsewhere,
        // fails too.
        if (*c.alerta) {
            EXPECT_EQ(s.alertas.size(), 1) << alertas;
            EXPECT_NE(alertas.find(c.alerta), std::string::npos) << alertas;
        } else {
            EXPECT_TRUE(s.alertas.isEmpty()) << alertas;
        }
        if (*c.escrito) {
            EXPECT_NE(xml.find(c.escrito), std::string::npos) << xml;
        }
        if (*c.recusado) {
            // Fatal on purpose of flow: with a valid document there is no error list to search. It
            // ends the whole test, so later rows do not run; the trace names the row that stopped
            // it.
            ASSERT_FALSE(s.valido) << xml;
            bool nomeado = false;
            // One fault can yield several schema errors, so it is enough that one of them names
            // the element.
            for (const platform::TErroSchema& e : s.erros)
                nomeado = nomeado || e.elemento == QString::fromUtf8(c.recusado);
            EXPECT_TRUE(nomeado) << S(platform::TextoErrosSchema(s.erros));
        } else {
            EXPECT_TRUE(s.valido) << S(platform::TextoErrosSchema(s.erros));
        }
    }
}

// The writer's list limits are the schema's maxOccurs: at the limit the note is valid and
// quiet, one more is alerted once, written whole, and refused.
TEST(NFeXmlWriterRecusasTest, LimitesDasListasSaoOsDoSchema)
{
    struct Caso
    {
        const char* nome;
        // The argument is the final total, not the number to add. Lists that are empty in the base
        // note are filled from zero, while det already holds one item.
        std::function<void(TNFe&, int)> encher; // brings the list to that many entries
        int limite;
        const char* elemento;
        const char* alerta;
    };
    const Caso casos[] = {
        {"NFref",
         [](TNFe& n, int k) {
             // The same key is repeated in every entry; the schema accepts that at the limit, so
             // only the count can cause the refusal.
             for (int i = 0; i < k; ++i)
                 n.ide.NFref.NovoItem().refNFe = "35240511222333000181650010000001231404040402";
         },
         999, "NFref",
         "ID:B12a/NFref(Quantidade de Documento Fiscal) - Número de ocorrências maior que o máximo permitido - "
         "Máximo 999."},
        {"adi",
         [](TNFe& n, int k) {
             // A single import declaration holds all the entries. Its own fields are filled so
             // that the number of adi is the only thing wrong above the limit.
             TDICollectionItem& di = n.det.Items(0).prod.DI.NovoItem();
             di.nDI = "2412345678";
             di.dDI = core::DateTime::encodeDateTime(2024, 5, 2, 0, 0, 0, 0);
             di.xLocDesemb = "SANTOS";
             di.UFDesemb = "SP";
             di.dDesemb = core::DateTime::encodeDateTime(2024, 5, 3, 0, 0, 0, 0);
             di.vAFRMM = 10.0;
             di.cExportador = "EXP1";
             for (int i = 0; i < k; ++i) {
                 TAdiCollectionItem& a = di.adi.NovoItem();
                 a.nAdicao = 1;
                 // Keeps the sequence within 1 to 999: i = 998 gives 999, and the surplus entry, i
                 // = 999, wraps to 1. That entry is therefore at fault by count and not by value.
                 a.nSeqAdic = i % 999 + 1;
                 a.cFabricante = "FAB";
             }
         },
         999, "adi",
         "ID:I25/adi(Numero do item) - Número de ocorrências maior que o máximo permitido - Máximo 999."},
        {"med",
         [](TNFe& n, int k) {
             for (int i = 0; i < k; ++i) {
                 TMedCollectionItem& m = n.det.Items(0).prod.med.NovoItem();
                 m.cProdANVISA = "1234567890123";
                 m.vPMC = 12.5;
             }
         },
         1, "med", "ID:K01/med(Numero do item) - Número de ocorrências maior que o máximo permitido - Máximo 1."},
        {"det",
         [](TNFe& n, int k) {
             // Starts at 1 because the base note already has an item. For 990 the last i is 989,
             // which gives number 990; for 991 the last i is 990, which wraps to 1 and stays in
             // range.
             for (int i = 1; i < k; ++i)
                 nfe_exemplo::PreencherItemValido(n.det.NovoItem(), i % 990 + 1);
         },
         990, "det",
         "ID:H02/nItem(Numero do item) - Número de ocorrências maior que o máximo permitido - Máximo 990."},
    };
    for (const Caso& c : casos) {
        // The same number serves as the surplus, the expected count of alerts and the sign that
        // the schema must refuse.
        for (const int extra : {0, 1}) {
            SCOPED_TRACE(std::string(c.nome) + (extra ? " acima do limite" : " no limite"));
            TNFe n;
            PreencherNotaValida(n);
            c.encher(n, c.limite + extra);
            const TNotaEscrita s = EscreverEValidar(n);
            const QString xml = QString::fromUtf8(s.xml);
            // Counts opening tags with and without attributes, since det carries one. Searching
            // for the bare prefix would be wrong: "<det" also matches "<detPag>".
            EXPECT_EQ(xml.count(QStringLiteral("<%1>").arg(QString::fromUtf8(c.elemento)))
                          + xml.count(QStringLiteral("<%1 ").arg(QString::fromUtf8(c.elemento))),
                      c.limite + extra);
            // The list is searched for whole entries, so the table must hold the complete alert
            // after the prefix, unlike the substring search of the previous test. One alert is
            // expected however many entries were written.
            EXPECT_EQ(s.alertas.count(QStringLiteral("TAG:%TAGNIVEL% ") + QString::fromUtf8(c.alerta)), extra)
                << S(s.alertas.join(u'\n'));
            EXPECT_EQ(s.valido, extra == 0) << S(platform::TextoErrosSchema(s.erros));
            if (extra) {
                bool nomeado = false;
                for (const platform::TErroSchema& e : s.erros)
                    nomeado = nomeado || e.elemento == QString::fromUtf8(c.elemento);
                EXPECT_TRUE(nomeado) << S(platform::TextoErrosSchema(s.erros));
            }
        }
    }
}

} // namespace
