// The closing receipt of a till session: its data document written by paths, serialised
// and sealed as the till does, read back, and turned into receipt text. The sale's extracts
// of 100 items, an NFC-e and a picking list, from their documents to the printer's bytes.
#include <benchmark/benchmark.h>

#include <QBuffer>

#include "core/Bundle.h"
#include "core/CryptService.h"
#include "core/JsonValue.h"
#include "printing/ComprovantesCaixa.h"
#include "printing/ExtratoNFCe.h"
#include "printing/ExtratoRomaneio.h"
#include "printing/PosPrinter.h"
#include "printing/StreamPrintingDevice.h"

namespace {

// Builds the closing document that the three receipt benchmarks share, with fixed values so that
// runs compare like with like. Each call returns a fresh document, so a caller may add to it, as
// the sealing benchmark does with "md5", without changing what the others measure.
core::JsonValue Fechamento()
{
    core::JsonValue doc = core::JsonValue::Object();
    // The key doubles as the value's ending, so "empresa.nome" holds "Valor de nome". Put takes a
    // dotted path from the root, while the Set calls further down name a member of the object at
    // hand.
    for (const char* chave : {"fantasia", "nome", "endereco", "bairro", "cidade", "uf", "cnpj", "ie"})
        doc.Put(QStringLiteral("empresa.") + QLatin1String(chave), QStringLiteral("Valor de ") + QLatin1String(chave));
    doc.Put(QStringLiteral("empresa.numero"), 120);
    doc.Put(QStringLiteral("cgo"), 98765);
    doc.Put(QStringLiteral("caixa.numero"), 3);
    doc.Put(QStringLiteral("caixa.sessao"), 4321);
    doc.Put(QStringLiteral("caixa.dt_mov"), QStringLiteral("2026-12-14T00:00:00.000-03:00"));
    doc.Put(QStringLiteral("caixa.dh_fechamento"), QStringLiteral("2026-12-14T22:03:04.000-03:00"));
    doc.Put(QStringLiteral("caixa.operador.nome"), QStringLiteral("ANA"));
    doc.Put(QStringLiteral("caixa.operador.codigo"), 7);
    // Eight groups of five fields give 40 counters, from "contadores.cfe.ini" to
    // "contadores.ressarcimentos.qtd_cancelados", all with the same number.
    for (const char* grupo : {"cfe", "nfce", "entregas", "recebimentos", "pagamentos", "despesas", "adiantamentos",
                              "ressarcimentos"})
        for (const char* campo : {"ini", "fin", "qtd_total", "qtd_emitidos", "qtd_cancelados"})
            doc.Put(QStringLiteral("contadores.%1.%2").arg(QLatin1String(grupo), QLatin1String(campo)), 123456);
    // Every total is the same amount, so the document has its full size but its figures do not
    // balance against each other or against the payment means below.
    for (const char* total : {"vr_venda_bruta", "vr_cancelamentos", "vr_venda_liquida", "vr_suprimentos", "vr_sangrias",
                              "vr_adiantamentos", "vr_ressarcimentos", "vr_recebimentos", "vr_pagamentos", "vr_fechamento"})
        doc.Put(QStringLiteral("totalizadores.") + QLatin1String(total), 12345.67);
    core::JsonValue meios = core::JsonValue::Array();
    for (int i = 0; i < 8; ++i) {
        core::JsonValue meio = core::JsonValue::Object();
        // Padded with zeros to two digits: the codes run from "00" to "07".
        meio.Set(QStringLiteral("codigo"), QStringLiteral("%1").arg(i, 2, 10, QChar(u'0')));
        meio.Set(QStringLiteral("descricao"), QStringLiteral("FORMA DE PAGAMENTO %1").arg(i));
        // A different amount for each means: 1000.1 for the first, 8000.8 for the eighth.
        meio.Set(QStringLiteral("valor"), 1000.1 * (i + 1));
        // The object is given up here, which is fine because each pass makes its own.
        meios.Append(std::move(meio));
    }
    doc.Put(QStringLiteral("meios_pagamentos"), std::move(meios));
    return doc;
}

// Written by paths, serialised and sealed with its md5, as the till does after closing.
void BM_DocumentWriteAndSeal(benchmark::State& state)
{
    for (auto _ : state) {
        // Built inside the loop on purpose: writing the document by paths is part of the measured
        // time.
        core::JsonValue doc = Fechamento();
        // The text is serialised before Put adds the member, so the digest covers the document
        // without its own "md5". Recomputing it from a sealed document means leaving that member
        // out first.
        doc.Put(QStringLiteral("md5"), core::TCryptService::MD5(doc.ToJson()));
        benchmark::DoNotOptimize(doc);
    }
}
BENCHMARK(BM_DocumentWriteAndSeal)->Unit(benchmark::kMicrosecond);

void BM_DocumentParse(benchmark::State& state)
{
    // Serialised once, before the timing, so the loop measures the parsing alone.
    const QString text = Fechamento().ToJson();
    for (auto _ : state)
        benchmark::DoNotOptimize(core::JsonValue::Parse(text));
    // QString::size() counts UTF-16 units of two bytes each, hence the factor 2: a text of 3,000
    // units counts as 6,000 bytes per iteration. The rate is therefore over the text in memory,
    // not over its UTF-8 form.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size() * 2);
}
BENCHMARK(BM_DocumentParse)->Unit(benchmark::kMicrosecond);

void BM_ClosingReceiptText(benchmark::State& state)
{
    // Document and settings are made once and shared by all iterations, so only the receipt's
    // construction and its text are timed.
    const auto doc = std::make_shared<const core::JsonValue>(Fechamento());
    auto ajustes = core::TConfiguration::Create();
    ajustes->SetBoolean(QStringLiteral("impressao_comprovante.ativar_guilhotina"), true);
    for (auto _ : state) {
        // A new receipt for each iteration, so no state left by an earlier GerarTexto can shorten
        // the next one.
        printing::TComprovanteFechamentoCaixa comprovante(doc, ajustes);
        benchmark::DoNotOptimize(comprovante.GerarTexto());
    }
}
BENCHMARK(BM_ClosingReceiptText)->Unit(benchmark::kMicrosecond);

// ---- the sale's extracts: a 100-item NFC-e and a 100-item picking list --------------------

// An authorised 100-item NFC-e as the issuer stores it, with two payments, a consumer and
// its protocol.
QString NFCe100Itens()
{
    QString det;
    // "%1" stands twice in the template, and the first arg fills both places; "%2" takes the
    // product code. Item 1 becomes nItem 1, code 1001, "NUMERO 1".
    for (int i = 1; i <= 100; ++i)
        det += QStringLiteral("<det nItem=\"%1\"><prod><cProd>%2</cProd><cEAN>SEM GTIN</cEAN>"
                              "<xProd>PRODUTO DE MERCEARIA NUMERO %1 EMBALAGEM ECONOMICA DE 500G</xProd>"
                              "<NCM>19053100</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.0000</qCom>"
                              "<vUnCom>4.9900000000</vUnCom><vProd>9.98</vProd><vDesc>0.50</vDesc>"
                              "<vOutro>0.10</vOutro></prod></det>")
                   .arg(i)
                   .arg(1000 + i);
    // The same key goes into the Id, the QR code and the protocol through the repeated "%1" below.
    const QString chave = QStringLiteral("35261212345678000190650010000012341000012345");
    // The totals follow from the 100 items: products 100 x 9.98 = 998.00, discount 100 x 0.50 =
    // 50.00, other charges 100 x 0.10 = 10.00, so the note is 998 - 50 + 10 = 958.00. Two payments
    // of 500.00 leave 42.00 of change. They are literals, so a change to an item's values or to
    // the item count has to be carried over here by hand.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
               "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe><infNFe versao=\"4.00\" Id=\"NFe%1\"><ide>"
               "<cUF>35</cUF><nNF>1234</nNF><serie>1</serie><dhEmi>2026-12-17T10:20:30-03:00</dhEmi>"
               "<tpEmis>1</tpEmis></ide><emit><CNPJ>12345678000190</CNPJ><xNome>Supermercado Exemplo Ltda"
               "</xNome><enderEmit><xLgr>Rua das Flores</xLgr><nro>123</nro><xBairro>Centro</xBairro>"
               "<xMun>São Paulo</xMun><UF>SP</UF></enderEmit></emit><dest><CPF>12345678909</CPF>"
               "<xNome>José da Silva</xNome></dest>%2<total><ICMSTot><vProd>998.00</vProd><vDesc>50.00"
               "</vDesc><vOutro>10.00</vOutro><vNF>958.00</vNF><vTotTrib>150.25</vTotTrib></ICMSTot></total>"
               "<pag><detPag><tPag>01</tPag><vPag>500.00</vPag></detPag><detPag><tPag>17</tPag>"
               "<vPag>500.00</vPag></detPag><vTroco>42.00</vTroco></pag><infAdic><infCpl>Obrigado;Volte "
               "sempre</infCpl></infAdic></infNFe><infNFeSupl><qrCode>https://www.homologacao.nfce.fazenda.sp."
               "gov.br/qrcode?p=%1|2|2|1|0123456789abcdef0123456789abcdef01234567</qrCode><urlChave>"
               "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta</urlChave></infNFeSupl></NFe>"
               "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><chNFe>%1</chNFe><dhRecbto>"
               "2026-12-17T10:20:31-03:00</dhRecbto><nProt>135260000012345</nProt><cStat>100</cStat>"
               "</infProt></protNFe></nfeProc>")
        .arg(chave, det);
}

// The picking list's document as the fiscal store exports it, 100 items and two payments.
core::JsonValue Romaneio100Itens()
{
    core::JsonValue doc = core::JsonValue::Object();
    doc.Set(QStringLiteral("documento"), QStringLiteral("000123"));
    doc.Set(QStringLiteral("sestacao"), 3);
    doc.Set(QStringLiteral("dvenda"), 46373.43);
    doc.Set(QStringLiteral("acodcliente"), 42);
    doc.Set(QStringLiteral("anomecliente"), QStringLiteral("JOSÉ DA SILVA"));
    doc.Set(QStringLiteral("aendereco"), QStringLiteral("RUA DAS FLORES"));
    doc.Set(QStringLiteral("nnumero"), 123);
    doc.Set(QStringLiteral("abairro"), QStringLiteral("CENTRO"));
    doc.Set(QStringLiteral("acidade"), QStringLiteral("SÃO PAULO"));
    doc.Set(QStringLiteral("auf"), QStringLiteral("SP"));
    core::JsonValue items = core::JsonValue::Array();
    for (int i = 1; i <= 100; ++i) {
        core::JsonValue item = core::JsonValue::Object();
        item.Set(QStringLiteral("item_id"), i);
        item.Set(QStringLiteral("acodproduto"), QString::number(1000 + i));
        // Thirteen digits: item 1 gets "7891000000001".
        item.Set(QStringLiteral("acodbarras"), QStringLiteral("789%1").arg(1000000000 + i));
        item.Set(QStringLiteral("descr_servico"), QStringLiteral("PRODUTO DE MERCEARIA NUMERO %1 EMBALAGEM ECONOMICA").arg(i));
        item.Set(QStringLiteral("nqtde"), 2.0);
        item.Set(QStringLiteral("aunidade"), QStringLiteral("UN"));
        item.Set(QStringLiteral("npreco"), 4.99);
        // Quantity times price less the discount: 2 x 4.99 - 0.50 = 9.48.
        item.Set(QStringLiteral("vr_liq"), 9.48);
        item.Set(QStringLiteral("nvalordesc"), 0.5);
        item.Set(QStringLiteral("vr_despesas"), 0.0);
        item.Set(QStringLiteral("vr_rateio_desc"), 0.0);
        items.Append(std::move(item));
    }
    doc.Set(QStringLiteral("items"), std::move(items));
    // The document's totals are literals matching the items: discounts 100 x 0.50 = 50, gross 100
    // x 9.98 = 998, net 998 - 50 = 948.
    doc.Set(QStringLiteral("ntotdescit"), 50.0);
    doc.Set(QStringLiteral("vr_desc"), 0.0);
    doc.Set(QStringLiteral("outras_despesas"), 0.0);
    doc.Set(QStringLiteral("ntotal"), 998.0);
    doc.Set(QStringLiteral("valor_contabil"), 948.0);
    core::JsonValue pgtos = core::JsonValue::Array();
    for (const char* forma : {"DINHEIRO", "PIX"}) {
        core::JsonValue p = core::JsonValue::Object();
        p.Set(QStringLiteral("descricao"), QString::fromLatin1(forma));
        // Two payments of 474 cover the net 948 exactly, with no change.
        p.Set(QStringLiteral("valor"), 474.0);
        pgtos.Append(std::move(p));
    }
    doc.Set(QStringLiteral("pgtos"), std::move(pgtos));
    doc.Set(QStringLiteral("aobservacao"), QStringLiteral("ENTREGAR NA PORTARIA;LIGAR ANTES"));
    return doc;
}

// A company of installation code 0, without a database.
class TExtratoRomaneioBench : public printing::TExtratoRomaneioVenda
{
public:
    using TExtratoRomaneioVenda::TExtratoRomaneioVenda;

protected:
    int CodigoInstalacao() const override { return 0; }
};

// The model's driver on a memory stream.
printing::TCustomPosPrinter& Driver(benchmark::State& state, QBuffer& stream, printing::IPosPrinterPtr& printer)
{
    // The benchmark's argument is the enum's numeric value, so the DenseRange of the registrations
    // must stay within the printer models.
    const auto model = static_cast<printing::TPosPrinterModel>(state.range(0));
    state.SetLabel(printing::PrinterModelToString(model).toStdString());
    auto device = std::make_shared<printing::TStreamPrintingDevice>(stream);
    // The device is opened before the driver is made on it.
    device->Open();
    // The caller's pointer keeps the driver alive; the reference returned below is valid only as
    // long as that pointer holds it.
    printer = printing::CreatePosPrinter(model, device);
    // InterpretTags is called through this class rather than the interface. A cast to a reference
    // throws std::bad_cast when the driver is of another class, instead of yielding null.
    return dynamic_cast<printing::TCustomPosPrinter&>(*printer);
}

// The note's text parsed, laid out and turned into the model's printer bytes.
void BM_NFCeExtractToBytes(benchmark::State& state)
{
    const QString xml = NFCe100Itens();
    // Declared before the printer so that it is destroyed after it: the device was built on this
    // stream.
    QBuffer stream;
    printing::IPosPrinterPtr printer;
    auto& driver = Driver(state, stream, printer);
    for (auto _ : state) {
        // Constructed from the XML in each iteration, so the cost of reading the note is counted
        // along with layout and conversion.
        printing::TExtratoNFCeVenda extrato(xml);
        QString texto;
        extrato.GerarTexto(false, false, texto);
        // The converted result is a temporary that lives until the end of this statement, long
        // enough for its data pointer to be handed over.
        benchmark::DoNotOptimize(driver.InterpretTags(texto).constData());
    }
}
// Both ends are included: one run for each of the models 0, 1, 2 and 3, told apart by the label
// Driver sets.
BENCHMARK(BM_NFCeExtractToBytes)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// The exported document parsed, laid out and turned into the model's printer bytes.
void BM_PickingListToBytes(benchmark::State& state)
{
    // Only the text is prepared outside the loop; the parsing of it is timed, as with the note's
    // XML.
    const QString json = Romaneio100Itens().ToJson();
    QBuffer stream;
    printing::IPosPrinterPtr printer;
    auto& driver = Driver(state, stream, printer);
    for (auto _ : state) {
        // Each iteration also makes the empty configuration the extract takes, a small part of the
        // measured time.
        TExtratoRomaneioBench extrato(std::make_shared<const core::JsonValue>(core::JsonValue::Parse(json)),
                                      core::TConfiguration::Create());
        QString texto;
        extrato.GerarTexto(texto);
        benchmark::DoNotOptimize(driver.InterpretTags(texto).constData());
    }
}
// The same model range as the NFC-e benchmark, so the two can be compared model by model.
BENCHMARK(BM_PickingListToBytes)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

} // namespace

// The macro supplies main; the BENCHMARK lines above have registered their functions during static
// initialisation, before it runs.
BENCHMARK_MAIN();
