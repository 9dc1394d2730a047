// The component's note list: the defaults a new note takes from the configuration, and the
// XML of each writing with the configuration of that moment, its declaration and its alerts.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/Exceptions.h"
#include "nfe_xml/NFeComponente.h"
#include "tests/TestUtil.h"
#include "tests/nfe_xml/FusoDoProcesso.h"

namespace {

using namespace nfe_xml;
using testutil::S;

// Drives the component from configuration to text: a test sets the options, asks NotasFiscais()
// for a note, fills it with Preencher and reads what MontarXml produced through Entre, Alertas(),
// XMLOriginal() or Writer(). Model, version, environment and emission type are set before
// NovaNota, since a new note starts from them, while time zone, line break and alert format may
// still change between two writings. Tests that check an offset fix the zone of the process first,
// because dhEmi is given as a clock time without one. The tables that vary the configuration build
// a fresh component per case, so no setting passes from one case to the next.
const char* const kDeclaracao = R"(<?xml version="1.0" encoding="UTF-8"?>)";

// An NFC-e of a São Paulo shop that writes without alerts.
void Preencher(TNFe& n)
{
    // The ID starts with "NFe" and these two digits, which is why the key test skips 3 + 2
    // characters to reach the year and month.
    n.ide.cUF = 35;
    n.ide.cNF = 40404040;
    n.ide.natOp = "VENDA";
    n.ide.serie = 1;
    n.ide.nNF = 123;
    n.ide.dhEmi = core::DateTime::encodeDateTime(2024, 5, 10, 14, 30, 0, 0);
    n.ide.cMunFG = 3550308;
    n.ide.tpImp = TDfeTipoImpressao::tiNFCe;
    n.ide.indFinal = TConsumidorFinal::cfConsumidorFinal;
    n.ide.indPres = TPresencaComprador::pcPresencial;
    n.Emit.CNPJCPF = "11222333000181";
    n.Emit.xNome = "Loja Exemplo Ltda";
    n.Emit.enderEmit.xLgr = "RUA DAS FLORES";
    n.Emit.enderEmit.xBairro = "CENTRO";
    n.Emit.enderEmit.cMun = 3550308;
    n.Emit.enderEmit.xMun = "SAO PAULO";
    n.Emit.enderEmit.UF = "SP";
    n.Emit.enderEmit.CEP = 1001000;
    n.Emit.IE = "123456789110";
    n.Emit.CRT = TRegimeTributario::crtSimplesNacional;
    // NovoItem hands back a reference into the note's own payment list; taken by value, the two
    // fields below would be set on a copy and the note would not get them.
    TpagCollectionItem& pag = n.pag.NovoItem();
    pag.indPag = TpcnIndicadorPagamento::ipVista;
    pag.vPag = 10.0;
}

// A component set for NFC-e in production, as the note store sets it.
void AjustarNFCe(TConfiguracoesNFe& c)
{
    // Has to run before NovaNota: a note created under the default configuration starts with model
    // 55, not 65.
    c.Geral().SetModeloDF(TpcnModeloDF::moNFCe);
    c.WebServices().Ambiente = TDfeTipoAmbiente::taProducao;
}

// Returns the text between the first <tag> and the closing tag after it: in "<mod>65</mod>" the
// opening is 5 characters, the closing starts at 7, so 2 characters are taken. The tag must have
// no attributes, because the search includes the ">" right after the name. When a tag occurs more
// than once, the first occurrence is the one read.
QString Entre(const QString& xml, const QString& tag)
{
    const QString abre = u'<' + tag + u'>';
    const qsizetype inicio = xml.indexOf(abre);
    // A missing tag gives a text that names it, so the failed comparison says which field was
    // absent instead of showing a slice from the wrong place.
    if (inicio < 0)
        return QStringLiteral("<sem %1>").arg(tag);
    // The search starts at the opening tag, so a closing tag of the same name further up cannot be
    // taken.
    const qsizetype fim = xml.indexOf(QStringLiteral("</") + tag + u'>', inicio);
    return xml.mid(inicio + abre.size(), fim - inicio - abre.size());
}

TEST(NotasFiscaisTest, UmaNotaNovaTemOsPadroesDaNotaEDaConfiguracao)
{
    struct Caso
    {
        const char* nome;
        // Runs on the configuration before the note exists, as the values under test are those a
        // note is created with.
        std::function<void(TConfiguracoesNFe&)> ajustar;
        int mod;
        double versao;
        const char* tpAmb;
        const char* tpEmis;
    };
    // The first case pins the defaults of an untouched configuration: model 55, version 4.00,
    // environment "2", normal emission "1". The other two change one group of settings each and
    // expect the rest to stay, so the 3.10 case still has model 55 and environment "2".
    const std::vector<Caso> casos{
        {"sem ajustes", [](TConfiguracoesNFe&) {}, 55, 4.00, "2", "1"},
        {"NFC-e 4.00 em produção",
         [](TConfiguracoesNFe& c) {
             AjustarNFCe(c);
             c.Geral().VersaoDF = TpcnVersaoDF::ve400;
         },
         65, 4.00, "1", "1"},
        {"NF-e 3.10 em contingência off-line",
         [](TConfiguracoesNFe& c) {
             c.Geral().VersaoDF = TpcnVersaoDF::ve310;
             c.Geral().FormaEmissao = TDfeTipoEmissao::teOffLine;
         },
         55, 3.10, "2", "9"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TNFeComponente componente;
        caso.ajustar(componente.Configuracoes());
        // The reference points into the component's list, so the component has to outlive it.
        const TNFe& n = componente.NotasFiscais().NovaNota().NFe();
        EXPECT_EQ(n.ide.mod, caso.mod);
        // This is an exact comparison of doubles: a version reached by arithmetic that differs in
        // the last bit from the literal 3.10 would fail.
        EXPECT_EQ(n.infNFe.versao, caso.versao);
        EXPECT_EQ(S(TipoAmbienteParaTexto(n.ide.tpAmb)), caso.tpAmb);
        EXPECT_EQ(S(TipoEmissaoParaTexto(n.ide.tpEmis)), caso.tpEmis);
        // From here on the expected values are the same in the three cases, since these defaults
        // do not follow the settings the cases change.
        EXPECT_EQ(S(TipoNFParaTexto(n.ide.tpNF)), "1");
        EXPECT_EQ(S(IndicadorPagamentoParaTexto(n.ide.indPag)), "0");
        EXPECT_EQ(S(n.ide.verProc), "DfeNFe");
        EXPECT_EQ(S(n.Emit.enderEmit.nro), "SEM NUMERO");
        EXPECT_EQ(n.Emit.enderEmit.cPais, 1058);
        EXPECT_EQ(S(n.Emit.enderEmit.xPais), "BRASIL");
        EXPECT_EQ(n.dest.enderDest.cPais, 1058);
        EXPECT_EQ(S(n.dest.enderDest.xPais), "BRASIL");
    }
}

TEST(NotasFiscaisTest, OXmlComecaPelaDeclaracaoSeguidaDaRaizEDuasEscritasDaoOMesmoTexto)
{
    TNFeComponente componente;
    AjustarNFCe(componente.Configuracoes());
    NotaFiscal& nota = componente.NotasFiscais().NovaNota();
    Preencher(nota.NFe());
    nota.NFe().ide.natOp.clear(); // one alert per writing

    const QString primeiro = nota.MontarXml();
    // The root must follow the declaration at once; even a line break between them would fail this
    // check.
    EXPECT_TRUE(primeiro.startsWith(QString::fromLatin1(kDeclaracao) +
                                    QStringLiteral(R"(<NFe xmlns="http://www.portalfiscal.inf.br/nfe">)")))
        << S(primeiro.left(120));
    EXPECT_EQ(primeiro.count(u"<?xml"), 1);
    EXPECT_EQ(S(Entre(primeiro, "mod")), "65");
    EXPECT_EQ(S(Entre(primeiro, "verProc")), "DfeNFe");
    // The text MontarXml returns is also kept in the note as the original. The signed text stays
    // empty, as writing does not sign.
    EXPECT_EQ(S(nota.XMLOriginal()), S(primeiro));
    EXPECT_TRUE(nota.XMLAssinado().isEmpty());
    const QString alertas = nota.Alertas();
    // Alert lines end in CR LF, so counting the line ends counts the alerts.
    EXPECT_EQ(alertas.count(u"\r\n"), 1) << S(alertas);
    EXPECT_TRUE(alertas.endsWith(u"- Nenhum valor informado.\r\n")) << S(alertas);

    // The second writing must start with an empty alert list: if it added to the first one's,
    // Alertas() would hold two lines here.
    EXPECT_EQ(S(nota.MontarXml()), S(primeiro));
    EXPECT_EQ(S(nota.Alertas()), S(alertas));
}

TEST(NotasFiscaisTest, AsTrocasDeTextoDoComponenteChegamAoXml)
{
    struct Caso
    {
        const char* nome;
        const char* xFant;
        bool retirarAcentos;
        const char* esperado; // UTF-8
    };
    // In the first case CR LF becomes one bar, not two. The hex escapes of the second spell the
    // two UTF-8 bytes of "ã"; they end at the "o" because that is no hex digit, whereas a letter
    // from a to f there would be taken into the escape.
    const std::vector<Caso> casos{
        {"quebra de linha pela barra da configuração", "linha1\r\nlinha2", true, "linha1|linha2"},
        {"acento mantido, em UTF-8 uma vez", "São", false, "S\xC3\xA3o"},
        {"acento retirado", "São", true, "Sao"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TNFeComponente componente;
        AjustarNFCe(componente.Configuracoes());
        // Set in both directions, so that no case leans on the default.
        componente.Configuracoes().Geral().RetirarAcentos = caso.retirarAcentos;
        NotaFiscal& nota = componente.NotasFiscais().NovaNota();
        Preencher(nota.NFe());
        // Decoding as UTF-8 matters: read as Latin-1, the "ã" of the source would already reach
        // the note as two characters.
        nota.NFe().Emit.xFant = QString::fromUtf8(caso.xFant);
        // Compared as bytes, because an accent encoded twice is easiest to tell apart in the
        // encoded form.
        const QByteArray bytes = nota.MontarXml().toUtf8();
        EXPECT_TRUE(bytes.contains(QByteArray("<xFant>") + caso.esperado + "</xFant>")) << bytes.toStdString();
        // "ã" read as two single-byte characters and encoded again.
        EXPECT_FALSE(bytes.contains("\xC3\x83\xC2\xA3"));
    }
}

TEST(NotasFiscaisTest, OFormatoDeAlertaDaConfiguracaoDaAsLinhas)
{
    struct Caso
    {
        const char* formato;
        const char* alertas;
    };
    // The markers are replaced by the field name and the message, and other characters such as the
    // brackets pass through. The line end is not part of the format: it follows both forms.
    const std::vector<Caso> casos{
        {"%MSG%", "Nenhum valor informado\r\n"},
        {"[%TAG%] %MSG%", "[natOp] Nenhum valor informado\r\n"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.formato);
        TNFeComponente componente;
        AjustarNFCe(componente.Configuracoes());
        componente.Configuracoes().Geral().SetFormatoAlerta(QString::fromUtf8(caso.formato));
        NotaFiscal& nota = componente.NotasFiscais().NovaNota();
        Preencher(nota.NFe());
        nota.NFe().ide.natOp.clear();
        nota.MontarXml();
        EXPECT_EQ(S(nota.Alertas()), caso.alertas);
    }
}

// The typed offset names the instant of the till's clock (14:30 in São Paulo, -03:00).
TEST(NotasFiscaisTest, UmaMudancaDaConfiguracaoChegaAEscritaSeguinte)
{
    // Must come before the dates are used. It makes 14:30 mean 17:30 UTC on whatever machine runs
    // the test.
    const testutil::TFusoDoProcesso fuso("America/Sao_Paulo");
    TNFeComponente componente;
    TConfiguracoesNFe& c = componente.Configuracoes();
    AjustarNFCe(c);
    // 17:30 UTC at -05:00 is 12:30, the hour expected in the first writing.
    c.WebServices().TimeZoneConf = {TTimeZoneModoDeteccao::tzManual, QStringLiteral("-05:00")};
    NotaFiscal& nota = componente.NotasFiscais().NovaNota();
    Preencher(nota.NFe());
    // A lone LF is replaced as CR LF is, here by the default bar.
    nota.NFe().Emit.xFant = "A\nB";
    nota.NFe().ide.natOp.clear();

    const QString primeiro = nota.MontarXml();
    EXPECT_EQ(S(Entre(primeiro, "dhEmi")), "2024-05-10T12:30:00-05:00");
    EXPECT_EQ(S(Entre(primeiro, "xFant")), "A|B");
    EXPECT_TRUE(nota.Alertas().startsWith(u"TAG:")) << S(nota.Alertas());
    // Nothing was configured yet, so this is the starting point for the 7 expected after the
    // second writing.
    EXPECT_EQ(nota.Writer().IdCSRT, 0);

    // The mode stays manual from the first assignment and only the offset changes: 17:30 UTC now
    // reads 13:30. The note is neither recreated nor filled again, so what differs below comes
    // from the configuration.
    c.WebServices().TimeZoneConf.TimeZoneStr = QStringLiteral("-04:00");
    c.WebServices().QuebradeLinha = QStringLiteral(" / ");
    c.Geral().SetFormatoAlerta(QStringLiteral("%MSG%"));
    c.RespTec().IdCSRT = 7;
    c.RespTec().CSRT = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");

    const QString segundo = nota.MontarXml();
    EXPECT_EQ(S(Entre(segundo, "dhEmi")), "2024-05-10T13:30:00-04:00");
    EXPECT_EQ(S(Entre(segundo, "xFant")), "A / B");
    EXPECT_EQ(S(nota.Alertas()), "Nenhum valor informado\r\n");
    // These two settings are checked on the writer after the writing, which is when they are
    // handed over from the configuration.
    EXPECT_EQ(nota.Writer().IdCSRT, 7);
    EXPECT_EQ(S(nota.Writer().CSRT), "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
}

// Each writing takes its own component's settings: nothing of one is left for another.
TEST(NotasFiscaisTest, DoisComponentesNaoMisturamSuasConfiguracoes)
{
    const testutil::TFusoDoProcesso fuso("America/Sao_Paulo");
    TNFeComponente manaus;
    TNFeComponente acre;
    for (TNFeComponente* componente : {&manaus, &acre})
        AjustarNFCe(componente->Configuracoes());
    manaus.Configuracoes().WebServices().TimeZoneConf = {TTimeZoneModoDeteccao::tzManual, QStringLiteral("-04:00")};
    acre.Configuracoes().WebServices().TimeZoneConf = {TTimeZoneModoDeteccao::tzManual, QStringLiteral("-05:00")};
    NotaFiscal& notaManaus = manaus.NotasFiscais().NovaNota();
    NotaFiscal& notaAcre = acre.NotasFiscais().NovaNota();
    Preencher(notaManaus.NFe());
    Preencher(notaAcre.NFe());

    // Both notes are written before either is checked, so a setting shared between components
    // would show up in one of the two texts.
    notaManaus.MontarXml();
    notaAcre.MontarXml();
    EXPECT_EQ(S(Entre(notaManaus.XMLOriginal(), "dhEmi")), "2024-05-10T13:30:00-04:00");
    EXPECT_EQ(S(Entre(notaAcre.XMLOriginal(), "dhEmi")), "2024-05-10T12:30:00-05:00");
    // Writing the first note again after the other one shows a leftover: with the zone of the last
    // writing it would read 12:30 at -05:00.
    EXPECT_EQ(S(Entre(notaManaus.MontarXml(), "dhEmi")), "2024-05-10T13:30:00-04:00");
}

// The same sale instant writes the same note whatever zone the till's computer is kept in:
// dhEmi in the state's time, and the key's year and month from that date.
TEST(NotasFiscaisTest, OMesmoInstanteDaAMesmaNotaEmQualquerFusoDoComputador)
{
    // 01/06/2024 01:30 UTC is still 31/05 in São Paulo.
    const QDateTime instante(QDate(2024, 6, 1), QTime(1, 30), QTimeZone::utc());
    // Holds the text written under the first zone, against which the following zones are compared.
    QString primeira;
    for (const char* zona : testutil::kFusosDoComputador) {
        SCOPED_TRACE(zona);
        // Has to be in place before toLocalTime below, which converts to the zone of the process.
        const testutil::TFusoDoProcesso fuso(zona);
        TNFeComponente componente;
        AjustarNFCe(componente.Configuracoes());
        NotaFiscal& nota = componente.NotasFiscais().NovaNota();
        Preencher(nota.NFe());
        // The clock time given to the note differs from zone to zone while the instant stays the
        // same: under UTC it is 01:30 of 1 June, in São Paulo 22:30 of 31 May.
        nota.NFe().ide.dhEmi = core::DateTime::fromQDateTime(instante.toLocalTime());
        const QString xml = nota.MontarXml();
        EXPECT_EQ(S(Entre(xml, "dhEmi")), "2024-05-31T22:30:00-03:00");
        // The month is 05 although the instant already falls in June in UTC; a key built from the
        // UTC date would give "2406".
        EXPECT_EQ(S(nota.NFe().infNFe.ID.mid(5, 4)), "2405"); // "NFe", cUF, then AAMM
        if (primeira.isEmpty())
            primeira = xml;
        EXPECT_EQ(S(xml), S(primeira));
    }
}

TEST(NotasFiscaisTest, AListaEscreveCadaNotaEmOrdemEDaAsNotasPelaPosicao)
{
    TNFeComponente componente;
    AjustarNFCe(componente.Configuracoes());
    TNotasFiscais& notas = componente.NotasFiscais();
    notas.MontarXmlDasNotas(); // nothing to write, nothing raised
    EXPECT_EQ(notas.Count(), 0);

    // This reference is still used after the second NovaNota, so adding a note must not move the
    // earlier ones; the address checks below hold the list to that.
    NotaFiscal& primeira = notas.NovaNota();
    NotaFiscal& segunda = notas.NovaNota();
    Preencher(primeira.NFe());
    Preencher(segunda.NFe());
    // The number is the one field that tells the two notes apart, and so shows whether each text
    // went to its own note.
    segunda.NFe().ide.nNF = 124;
    EXPECT_EQ(&notas.GetNota(0), &primeira);
    EXPECT_EQ(&notas.GetNota(1), &segunda);
    EXPECT_EQ(&primeira.Colecao(), &notas);
    EXPECT_EQ(&notas.DfeNFe(), &componente);

    notas.MontarXmlDasNotas();
    EXPECT_EQ(S(Entre(primeira.XMLOriginal(), "nNF")), "123");
    EXPECT_EQ(S(Entre(segunda.XMLOriginal(), "nNF")), "124");
    // With two notes the valid positions are 0 and 1, so these are the nearest ones outside on
    // either side.
    for (const int fora : {-1, 2}) {
        EXPECT_EQ(S(testutil::MessageOf<core::EListError>([&] { notas.GetNota(fora); })),
                  S(QStringLiteral("List index out of bounds (%1)").arg(fora)));
    }
}

// SetXMLOriginal keeps a text already declared as UTF-8 as it came, with its quotes, letter case
// and line break. Otherwise it drops the leading instruction, whatever its name, along with the
// line break after it, and puts the standard declaration in front. A text that holds a Signature
// element is also given back by XMLAssinado().
TEST(NotasFiscaisTest, AtribuirOXmlDeclaraUtf8UmaVezEReconheceAAssinatura)
{
    struct Caso
    {
        const char* nome;
        const char* dado;
        const char* guardado;
        bool assinado;
    };
    // The raw literals that span two lines contain the line break itself, so indenting their
    // second line would change the data.
    const std::vector<Caso> casos{
        {"sem declaração", "<NFe/>", R"(<?xml version="1.0" encoding="UTF-8"?><NFe/>)", false},
        {"já em UTF-8, mantido", R"(<?xml version='1.0' encoding='utf-8'?>
<NFe/>)",
         R"(<?xml version='1.0' encoding='utf-8'?>
<NFe/>)",
         false},
        {"outra codificação, trocada", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<NFe/>",
         R"(<?xml version="1.0" encoding="UTF-8"?><NFe/>)", false},
        {"só a primeira instrução sai", "<?a x?><NFe><?b y?></NFe>",
         R"(<?xml version="1.0" encoding="UTF-8"?><NFe><?b y?></NFe>)", false},
        {"assinado", "<NFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"/></NFe>",
         R"(<?xml version="1.0" encoding="UTF-8"?><NFe><Signature xmlns="http://www.w3.org/2000/09/xmldsig#"/></NFe>)",
         true},
    };
    // The cases share one note, so each assignment has to replace what the case before it stored.
    TNFeComponente componente;
    NotaFiscal& nota = componente.NotasFiscais().NovaNota();
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        nota.SetXMLOriginal(QString::fromUtf8(caso.dado));
        EXPECT_EQ(S(nota.XMLOriginal()), caso.guardado);
        EXPECT_EQ(S(nota.XMLAssinado()), caso.assinado ? caso.guardado : "");
    }
}

} // namespace
