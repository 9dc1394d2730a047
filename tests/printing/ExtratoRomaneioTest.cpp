// The picking-list extract line for line from small documents shaped as the fiscal store
// exports them, and its printing: copies on fresh devices, the retry question, the bytes each
// printer model gets.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <set>

#include "../data/StationFixture.h"
#include "core/Bundle.h"
#include "core/Exceptions.h"
#include "core/JsonValue.h"
#include "core/Logger.h"
#include "printing/ExtratoRomaneio.h"
#include "printing/ExtratosVenda.h"
#include "printing/PosPrinter.h"
#include "printing/PrintingDevice.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/TestUtil.h"

namespace {

using core::JsonValue;
using testutil::S;

// The extract is 56 columns wide and the goldens below are built to that width, tags not counted.
// This constant must stay above kCabecalho, kColunas and kRodape: namespace constants in one
// source file are initialised in the order they are defined, so a later kSep would still be empty
// when copied into them.
const QString kSep = QStringLiteral("<fb><ae>") + QString(56, u'-');

// Pads on the right to the given width. leftJustified does not cut by default, so a text longer
// than the width comes back whole and the golden line grows past 56 columns.
QString E(const QString& texto, int largura)
{
    return texto.leftJustified(largura, u' ');
}

// The counterpart of E for amounts: pads on the left, and likewise leaves a longer text whole.
QString D(const QString& texto, int largura)
{
    return texto.rightJustified(largura, u' ');
}

// An extract whose company installation code is given rather than read from the database.
class TExtratoTeste : public printing::TExtratoRomaneioVenda
{
public:
    // The override of CodigoInstalacao takes effect only once construction is over, because a
    // virtual call made inside the base constructor does not reach a derived class. That is enough
    // for GerarTexto, which runs on the finished object.
    TExtratoTeste(printing::TDadosComprovantePtr dados, int codCliente, const core::IBundlePtr& cfg = nullptr)
        : TExtratoRomaneioVenda(std::move(dados), cfg), m_codCliente(codCliente)
    {
    }

protected:
    // The code decides what an item line shows: with 6 the bar code takes the place of the product
    // code, as one case of TextosDeDocumentos checks.
    int CodigoInstalacao() const override { return m_codCliente; }

private:
    int m_codCliente;
};

// 07/05/2024 12:00:00 as the store exports a date: days since 30/12/1899.
const char* const kBase = R"({"id": 5, "sestacao": 2, "documento": "R00042", "dvenda": 45419.5, "ntotal": 11.0,
    "nvalordesc": 0.0, "ntotdescit": 0.0, "acodcliente": 0, "anomecliente": "", "outras_despesas": 0.0,
    "valor_contabil": 11.0, "aendereco": "", "abairro": "", "acidade": "", "auf": "", "nnumero": 0,
    "aobservacao": "",
    "items": [{"item_id": 1, "acodproduto": "P1", "acodbarras": "7896000000019", "descr_servico": "ARROZ TIPO 1 ",
               "nqtde": 2.0, "npreco": 5.5, "nvalordesc": 0.0, "vr_despesas": 0.0, "aunidade": "UN ",
               "vr_liq": 11.0, "vr_rateio_desc": 0.0}],
    "pgtos": [{"descricao": "DINHEIRO", "valor": 11.0}]})";

// The base document with the members of the second object put over its own.
printing::TDadosComprovantePtr Documento(const QString& sobre = QStringLiteral("{}"))
{
    // Parsed anew on each call, so the changes one test makes never reach the document of another.
    JsonValue doc = JsonValue::Parse(QString::fromUtf8(kBase));
    const JsonValue mudancas = JsonValue::Parse(sobre);
    // Set works on whole top-level members. An override that gives "items" replaces the entire
    // array, so fields of the base item that it leaves out are absent, not inherited.
    for (int i = 0; i < mudancas.MemberCount(); ++i)
        doc.Set(mudancas.MemberName(i), mudancas.MemberValue(i));
    return std::make_shared<const JsonValue>(doc);
}

// Runs an extract from construction to finished text. An error thrown in either step reaches the
// caller, which the test of the invalid customer code relies on.
QString Gerar(const printing::TDadosComprovantePtr& dados, int codCliente = 1, const core::IBundlePtr& cfg = nullptr)
{
    QString texto;
    TExtratoTeste(dados, codCliente, cfg).GerarTexto(texto);
    return texto;
}

// The header for the base document under default settings: ls=18 is the default line spacing,
// station 2 is padded to 002, and day 45419.5 becomes noon of 07/05/2024. Other tests take single
// lines from here by index, so the order of the entries matters.
const QStringList kCabecalho = {
    QStringLiteral("<set ls=18><set cp=\"wpc1252\"><fa><ac><n>*** L I S T A G E M ***</n>"),
    QStringLiteral("<fb><fb><ae>") + QString(56, u'-') + QStringLiteral("<fa>"),
    QStringLiteral("<fb><ae><n>No. DOCUMENTO: R00042</n>"),
    QStringLiteral("<fb><ae><n>No. CAIXA    : 002</n>"),
    QStringLiteral("<fb><ae><n>DATA/HORA    : 07/05/2024 12:00:00</n>"),
    kSep,
};
// Column heads and their separator are printed even when the document has no items, as
// AjustesEDocumentoVazio shows.
const QStringList kColunas = {QStringLiteral("<ae>* |COD |DESC |QTD | UN |VLUN R$ | VLITEM R$"), kSep};
// An item takes two lines. The first has a three-digit number, a space and 52 columns for code and
// description. The second has 23 columns for the rest of the description, then quantity (9), a
// space, unit (2), price (10) and value (11), which adds up to 56. The trailing space of "ARROZ
// TIPO 1 " in the document makes no difference, since the field is padded anyway.
const QStringList kItemArroz = {
    QStringLiteral("001 ") + E(QStringLiteral("P1 ARROZ TIPO 1"), 52),
    QString(23, u' ') + QStringLiteral("    2,000 UN      5,50      11,00"),
};
// Label in 45 columns and amount in 11. The bold tags stand outside the count, so the visible part
// still fills 56 columns.
const QString kTotal11 = QStringLiteral("<n>") + E(QStringLiteral("TOTAL R$:   "), 45) + QStringLiteral("      11,00</n><ae>");
// Payments split the line as 46 + 10, unlike the total's 45 + 11, though both amounts end in the
// same column.
const QString kDinheiro11 = E(QStringLiteral("DINHEIRO"), 46) + QStringLiteral("     11,00");
// The five empty entries are the default paper feed and the last entry is the default cut. A test
// that changes either setting has to spell out its own footer.
const QStringList kRodape = {QStringLiteral("<fa><ac><n>NÃO VALE COMO COMPROVANTE FISCAL</n><fb>"), kSep, "", "", "", "",
                             "", QStringLiteral("<gui>")};

// Each line ends in CR LF, the last one included, so an empty entry in the list stands for one
// blank line.
QString Texto(const QStringList& linhas)
{
    return linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Consumer block, items, totals with payments, observation: each golden is the whole text.
TEST(ExtratoRomaneioTest, TextosDeDocumentos)
{
    // The customer code is padded to five digits, 42 giving 00042. A code of 0, as in the base
    // document, leaves out the whole consumer block.
    const QString cliente = QStringLiteral("<fb><ae><n>Cliente: 00042 - MARIA JOSÉ</n>");
    const QString consumidor = QStringLiteral("<fa><ae><n>DADOS DO CONSUMIDOR</n>");
    // The value agrees with the line, 1.5 x 1234.5 = 1851.75, yet the cases using this item still
    // expect a total of 11,00: the total is taken from the document's valor_contabil and not added
    // up from the items.
    const QString item7 = QStringLiteral(R"([{"item_id": 7, "acodproduto": "P1", "acodbarras": "7896000000019",
        "descr_servico": "ARROZ", "nqtde": 1.5, "aunidade": "KG", "npreco": 1234.5, "vr_liq": 1851.75,
        "nvalordesc": %1, "vr_despesas": %2, "vr_rateio_desc": %3}])");
    // The amounts come in as text so that the JSON holds exactly the digits written in the case,
    // such as 0.00001. The three-argument form of arg fills all the places in one pass.
    const auto Item7 = [&](const char* desc, const char* desp, const char* rateio) {
        return QStringLiteral("{\"items\": ") + item7.arg(QString::fromLatin1(desc), QString::fromLatin1(desp),
                                                           QString::fromLatin1(rateio)) + u'}';
    };
    // The printed number is the item_id, not the position in the list: the only item of this
    // document is 007.
    const QStringList linhasItem7 = {QStringLiteral("007 ") + E(QStringLiteral("P1 ARROZ"), 52),
                                     QString(23, u' ') + QStringLiteral("    1,500 KG  1.234,50   1.851,75")};
    // An adjustment line: text in 41 columns, the sign between two spaces and the amount in 10, so
    // 41 + 1 + 3 + 1 + 10 = 56. The text goes through fromUtf8 because some labels have accents,
    // while sign and amount are plain ASCII.
    const auto Ajuste = [](const char* texto, const char* sinal, const char* valor) {
        return E(QString::fromUtf8(texto), 41) + u' ' + QString::fromLatin1(sinal) + u' ' +
               D(QString::fromLatin1(valor), 10);
    };
    // The subtotal appears only when the document has discounts or additions; otherwise the total
    // line stands alone.
    const QString subtotal100 = E(QStringLiteral("Subtotal"), 46) + D(QStringLiteral("100,00"), 10);

    // The lists follow the order of the printed extract, so the loop can join them between the
    // fixed header, column heads and footer.
    struct Caso
    {
        const char* nome;
        QString sobre;
        int codCliente;
        QStringList consumidor; // between the header and the column heads
        QStringList itens;
        QStringList totais; // up to the payments
        QStringList depois; // payments and observation
    };
    // Worked numbers: discounts add ntotdescit 4 and nvalordesc 6, giving 10,00, or 10,00% of 100;
    // a gross total of zero shows 0,00% rather than dividing. Additions add outras_despesas 1 and
    // valor_frete 1.5, giving 2,50. The 60-character item puts 52 on its first line and 8 on the
    // second, and unit PCT is cut to PC. In the observation, outer blanks go, a semicolon breaks
    // the line, a final one adds no empty line, and a typed backslash-n stays as typed. A tag in
    // data gets </bmp> after its "<", which keeps it text.
    const Caso casos[] = {
        {"sem cliente: nenhum bloco do consumidor", QStringLiteral("{}"), 1, {}, kItemArroz, {kTotal11}, {kDinheiro11}},
        {"cliente com endereço",
         QStringLiteral(R"({"acodcliente": 42, "anomecliente": "MARIA JOSÉ", "aendereco": "Rua das Flores ",
                            "nnumero": 120, "abairro": "Centro", "acidade": "Campinas", "auf": "SP"})"),
         1, {consumidor, kSep, cliente, QStringLiteral("Endereço: Rua das Flores, 120, Centro, Campinas, SP"), kSep},
         kItemArroz, {kTotal11}, {kDinheiro11}},
        {"cliente sem nenhuma parte do endereço",
         QStringLiteral(R"({"acodcliente": 42, "anomecliente": "MARIA JOSÉ", "aendereco": "  "})"), 1,
         {consumidor, kSep, cliente, kSep}, kItemArroz, {kTotal11}, {kDinheiro11}},
        {"endereço longo quebrado em 55 colunas",
         QStringLiteral(R"({"acodcliente": 7, "anomecliente": "JOAO", "nnumero": 1500,
                            "aendereco": "Avenida Presidente Juscelino Kubitschek de Oliveira",
                            "abairro": "Jardim Paulistano", "acidade": "Sao Paulo", "auf": "SP"})"),
         1,
         {consumidor, kSep, QStringLiteral("<fb><ae><n>Cliente: 00007 - JOAO</n>"),
          QStringLiteral("Endereço: Avenida Presidente Juscelino Kubitschek de"),
          QStringLiteral("Oliveira, 1500, Jardim Paulistano, Sao Paulo, SP"), kSep},
         kItemArroz, {kTotal11}, {kDinheiro11}},
        {"nome com tag: texto, sem corte",
         QStringLiteral(R"({"acodcliente": 42, "anomecliente": "<gui>"})"), 1,
         {consumidor, kSep, QStringLiteral("<fb><ae><n>Cliente: 00042 - <</bmp>gui></n>"), kSep}, kItemArroz,
         {kTotal11}, {kDinheiro11}},
        {"código e descrição de 60 caracteres",
         QStringLiteral(R"({"items": [{"item_id": 1, "acodproduto": "P123456789", "nqtde": 1.0, "aunidade": "PCT",
             "descr_servico": "ARROZ PARBOILIZADO TIPO 1 PACOTE COM CINCO QUILOS", "npreco": 11.0, "vr_liq": 11.0}]})"),
         1, {},
         {QStringLiteral("001 P123456789 ARROZ PARBOILIZADO TIPO 1 PACOTE COM CINC"),
          E(QStringLiteral("O QUILOS"), 23) + QStringLiteral("    1,000 PC     11,00      11,00")},
         {kTotal11}, {kDinheiro11}},
        {"item 7 sem ajustes", Item7("0.0", "0.0", "0.0"), 1, {}, linhasItem7, {kTotal11}, {kDinheiro11}},
        {"cod_cliente 6 mostra o código de barras", QStringLiteral("{}"), 6, {},
         {QStringLiteral("001 ") + E(QStringLiteral("7896000000019 ARROZ TIPO 1"), 52), kItemArroz[1]}, {kTotal11},
         {kDinheiro11}},
        {"desconto de 0.00001 não imprime", Item7("0.00001", "0.00001", "0.00001"), 1, {}, linhasItem7, {kTotal11},
         {kDinheiro11}},
        {"desconto, acréscimo e rateio de 0,01", Item7("0.01", "0.01", "0.01"), 1, {},
         linhasItem7 + QStringList{Ajuste("desconto sobre item", "(-)", "0,01"),
                                   Ajuste("acréscimo sobre item", "(+)", "0,01"),
                                   Ajuste("rateio de desconto sobre subtotal", "(-)", "0,01")},
         {kTotal11}, {kDinheiro11}},
        {"descontos de 10,00 sobre 100,00",
         QStringLiteral(R"({"ntotal": 100.0, "ntotdescit": 4.0, "nvalordesc": 6.0, "valor_contabil": 90.0})"), 1, {},
         kItemArroz,
         {subtotal100, E(QStringLiteral("Descontos"), 32) + QStringLiteral(" (10,00%) (-)      10,00"),
          QStringLiteral("<n>") + E(QStringLiteral("TOTAL R$:   "), 45) + QStringLiteral("      90,00</n><ae>")},
         {kDinheiro11}},
        {"acréscimos sem descontos",
         QStringLiteral(R"({"ntotal": 100.0, "outras_despesas": 2.5, "valor_contabil": 102.5})"), 1, {}, kItemArroz,
         {subtotal100, Ajuste("Acréscimos", "(+)", "2,50"),
          QStringLiteral("<n>") + E(QStringLiteral("TOTAL R$:   "), 45) + QStringLiteral("     102,50</n><ae>")},
         {kDinheiro11}},
        {"acréscimo da venda guardado como frete",
         QStringLiteral(R"({"ntotal": 100.0, "outras_despesas": 1.0, "valor_frete": 1.5, "valor_contabil": 102.5})"), 1,
         {}, kItemArroz,
         {subtotal100, Ajuste("Acréscimos", "(+)", "2,50"),
          QStringLiteral("<n>") + E(QStringLiteral("TOTAL R$:   "), 45) + QStringLiteral("     102,50</n><ae>")},
         {kDinheiro11}},
        {"descontos sobre total bruto zero",
         QStringLiteral(R"({"ntotal": 0.0, "nvalordesc": 5.0, "valor_contabil": 0.0})"), 1, {}, kItemArroz,
         {E(QStringLiteral("Subtotal"), 46) + D(QStringLiteral("0,00"), 10),
          E(QStringLiteral("Descontos"), 32) + QStringLiteral(" (0,00%) (-)       5,00"),
          QStringLiteral("<n>") + E(QStringLiteral("TOTAL R$:   "), 45) + QStringLiteral("       0,00</n><ae>")},
         {kDinheiro11}},
        {"observação com ponto e vírgula e barra-n digitada",
         QStringLiteral(R"({"aobservacao": "  ENTREGAR A;C:\\novo <gui>; ",
                            "pgtos": [{"descricao": "DINHEIRO", "valor": 11.0},
                                      {"descricao": "CARTAO DE CREDITO", "valor": 1234.56}]})"),
         1, {}, kItemArroz, {kTotal11},
         {kDinheiro11, E(QStringLiteral("CARTAO DE CREDITO"), 46) + QStringLiteral("  1.234,56"),
          QStringLiteral("<fb>ENTREGAR A"), QStringLiteral("C:\\novo <</bmp>gui>")}},
    };
    // A mismatch is recorded and the loop goes on, so one run shows every case that differs.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString esperado =
            Texto(kCabecalho + c.consumidor + kColunas + c.itens + c.totais + c.depois + kRodape);
        EXPECT_EQ(S(Gerar(Documento(c.sobre), c.codCliente)), S(esperado));
    }
}

// Without settings the defaults apply; given ones go over them, and absent keys read empty.
TEST(ExtratoRomaneioTest, AjustesEDocumentoVazio)
{
    // Only three settings are given, each different from its default, so the text shows which
    // source was used.
    auto cfg = core::TConfiguration::Create();
    cfg->SetBoolean(printing::kRomaneioAtivarGuilhotina, false);
    cfg->SetInteger(printing::kRomaneioQtdeLinhasAvancar, 0);
    cfg->SetInteger(printing::kRomaneioEspacamentoEntreLinhas, 30);
    // An empty object is a valid document, unlike the null one that SemDocumentoRecusa passes:
    // text fields read as empty, numbers as zero, and the missing date as day 0, which is
    // 30/12/1899.
    TExtratoTeste extrato(std::make_shared<const JsonValue>(JsonValue::Object()), 1, cfg);
    // These two keys were not set above, so their values can only come from the defaults.
    EXPECT_TRUE(extrato.GetConfiguracao()->GetBoolean(printing::kRomaneioImprimirCabecalho));
    EXPECT_EQ(extrato.GetConfiguracao()->GetInteger(printing::kRomaneioIndiceBmp), 0);
    QString texto;
    extrato.GerarTexto(texto);
    // With no feed lines and no cut the text ends at the separator, so kRodape cannot be used
    // here. The missing item and payment lists simply add no lines.
    EXPECT_EQ(S(texto), S(Texto({
        QStringLiteral("<set ls=30><set cp=\"wpc1252\"><fa><ac><n>*** L I S T A G E M ***</n>"),
        kCabecalho[1],
        QStringLiteral("<fb><ae><n>No. DOCUMENTO: </n>"),
        QStringLiteral("<fb><ae><n>No. CAIXA    : 000</n>"),
        QStringLiteral("<fb><ae><n>DATA/HORA    : 30/12/1899 00:00:00</n>"),
        kSep, kColunas[0], kSep,
        QStringLiteral("<n>") + E(QStringLiteral("TOTAL R$:   "), 45) + QStringLiteral("       0,00</n><ae>"),
        QStringLiteral("<fa><ac><n>NÃO VALE COMO COMPROVANTE FISCAL</n><fb>"), kSep})));

    // The plain class will do here, since only its settings are read and no text is made.
    printing::TExtratoRomaneioVenda padrao(Documento());
    const auto p = padrao.GetConfiguracao();
    EXPECT_TRUE(p->GetBoolean(printing::kRomaneioAtivarGuilhotina));
    EXPECT_EQ(p->GetInteger(printing::kRomaneioQtdeLinhasAvancar), 5);
    EXPECT_EQ(p->GetInteger(printing::kRomaneioEspacamentoEntreLinhas), 18);
}

TEST(ExtratoRomaneioTest, SemDocumentoRecusa)
{
    // The message is part of what is tested, hence the catch by hand. An exception of another type
    // is not caught here and fails the test as well.
    try {
        printing::TExtratoRomaneioVenda extrato(nullptr);
        FAIL() << "sem erro";
    } catch (const core::ERecNotFoundError& e) {
        EXPECT_EQ(S(core::ExceptionMessage(e)), "Erro: Não foi informado nenhum dado para imprimir");
    }
}

TEST(ExtratoRomaneioTest, CodigoDeClienteQueNaoEInteiroRecusaEmPortugues)
{
    // 12.5 is a number in JSON but not a whole one. It must be refused rather than rounded to some
    // other customer's code, and the message repeats the value found.
    try {
        Gerar(Documento(QStringLiteral(R"({"acodcliente": 12.5})")));
        FAIL() << "sem erro";
    } catch (const core::EConvertError& e) {
        EXPECT_EQ(S(core::ExceptionMessage(e)), "O código do cliente do documento não é um número: 12.5");
    }
}

// "NÃO" reaches each model as the Windows-1252 byte after the selection of that page; a
// customer name holding a cut tag cuts nothing.
TEST(ExtratoRomaneioTest, BytesNosModelos)
{
    // With the extract's own cut switched off, a cut command in the bytes could come only from the
    // "<gui>" in the customer name.
    auto semCorte = core::TConfiguration::Create();
    semCorte->SetBoolean(printing::kRomaneioAtivarGuilhotina, false);
    const QString texto = Gerar(Documento(QStringLiteral(R"({"acodcliente": 42, "anomecliente": "<gui>"})")), 1,
                                semCorte);
    // The models differ in their commands: two share the page selection but not the cut, and two
    // share the cut but not the selection, so each case carries both.
    struct Caso
    {
        printing::TPosPrinterModel modelo;
        QByteArray selecao; // the Windows-1252 page
        QByteArray corte;
    };
    const Caso casos[] = {
        {printing::TPosPrinterModel::ELGIN, QByteArray("\x1D\xF9\x07\x10", 4), QByteArray("\x1D\x56\x31")},
        {printing::TPosPrinterModel::DARUMA, QByteArray("\x1D\xF9\x07\x10", 4), QByteArray("\x1B\x6D")},
        {printing::TPosPrinterModel::NITERE, QByteArray("\x1B\x74\x10", 3), QByteArray("\x1D\x56\x31")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(S(printing::PrinterModelToString(c.modelo)));
        auto cfg = core::TConfiguration::Create();
        cfg->SetString(QStringLiteral("printer.escpos.model"), printing::PrinterModelToString(c.modelo));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        // The buffer has to be open for writing before the printer code gets it as its stream.
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        printing::PrintTextToStream(cfg, texto, buffer);
        const qsizetype selecao = bytes.indexOf(c.selecao);
        // Stops the test here, because with a selection not found (-1) the order check below would
        // pass for any position. The dump shows what was sent.
        ASSERT_GE(selecao, 0) << bytes.toHex(' ').toStdString();
        // 0xC3 alone is the Windows-1252 "Ã"; in UTF-8 another byte would stand between it and the
        // "O", so this search also proves the encoding. A text that is not found gives -1 and
        // fails the comparison.
        EXPECT_GT(bytes.indexOf(QByteArray("N\xC3O VALE COMO COMPROVANTE FISCAL")), selecao);
        // The name comes out as the customer typed it: the </bmp> put in by the extract is used up
        // by the printer code and does not reach the paper.
        EXPECT_TRUE(bytes.contains(QByteArray("Cliente: 00042 - <gui>")));
        EXPECT_FALSE(bytes.contains(c.corte));
    }
}

// ---- printing on the station's till printer ----

class ImpressorExtratoRomaneioTest : public StationFixture
{
protected:
    // The output folder has to exist before a test prints, as the station's ini file directs the
    // printer's output there.
    void SetUp() override
    {
        StationFixture::SetUp();
        m_saida = m_dir.filePath(QStringLiteral("saida"));
        // A fatal failure in SetUp keeps the test body from running, so no test prints towards a
        // folder that was not made.
        ASSERT_TRUE(QDir().mkpath(m_saida));
    }

    // Sets up a till printer that writes to a file, with the given number of copies. Each test
    // calls it before printing; the ini file is written first, then its path is set, and only then
    // is the local configuration created.
    void Estacao(int vias)
    {
        WriteIni("[ImpressoraCaixa]\r\nTipo_Comunicacao=2\r\nModelo=1\r\nQtdeVias=" + QByteArray::number(vias) +
                 "\r\nDiretorioImpressaoArquivo=" + m_saida.toUtf8() + "/\r\n");
        core::SetArquivoConfigLocal(IniPath());
        data::CreateLocalConfig();
    }

    QString m_saida;
};

// Holds a cut tag of its own, so the checks that compare it show that the printer service receives
// the text with its tags untouched.
const QString kExtrato = QStringLiteral("<n>LISTAGEM</n>\r\n<gui>\r\n");

// Each copy on a device of its own; the file printer gets the whole text twice.
TEST_F(ImpressorExtratoRomaneioTest, DuasViasCadaUmaNumDispositivoNovo)
{
    Estacao(2);
    printing::TImpressorExtratoRomaneio::Imprimir(kExtrato);
    QFile arquivo(m_saida + QStringLiteral("/ImpressoraCaixa.prn"));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QByteArray tudo = arquivo.readAll();
    // Two equal copies give an even size and equal halves, which also shows that the second copy
    // is added after the first instead of replacing it. An empty file would pass both checks, so
    // the search for the text below is needed too.
    ASSERT_EQ(tudo.size() % 2, 0);
    EXPECT_EQ(tudo.left(tudo.size() / 2), tudo.mid(tudo.size() / 2));
    EXPECT_TRUE(tudo.contains("LISTAGEM"));

    // Holding the shared pointers keeps the first device alive. Were it freed, the second could be
    // given the same address and the comparison would fail for no reason.
    std::vector<core::IBundlePtr> dispositivos;
    // Put in place only after the first half, which needs the real file printer. From here on the
    // printing goes to this function, which records the device and the text.
    core::TServicoTemporario<printing::TImpressoraCaixa> impressora(
        printing::kImpressoraCaixa, [&](const core::IBundlePtr& d, const QString& t) {
            EXPECT_EQ(t, kExtrato);
            dispositivos.push_back(d);
        });
    printing::TImpressorExtratoRomaneio::Imprimir(kExtrato);
    // Checked with ASSERT because the next line indexes both entries.
    ASSERT_EQ(dispositivos.size(), 2u);
    EXPECT_NE(dispositivos[0], dispositivos[1]);
}

// The sale core reaches the extract and its printer through the registered makers.
TEST_F(ImpressorExtratoRomaneioTest, CriadoresRegistrados)
{
    Estacao(1);
    printing::RegistrarCriadorExtratoRomaneioVenda();
    printing::RegistrarCriadorImpressorExtratoRomaneio();
    QStringList impressos;
    core::TServicoTemporario<printing::TImpressoraCaixa> impressora(
        printing::kImpressoraCaixa, [&](const core::IBundlePtr&, const QString& t) { impressos << t; });
    // The maker builds the real class, without the fixed installation code of TExtratoTeste. With
    // an empty item list there is no item line whose text would depend on that code.
    const QString texto =
        printing::CriarExtratoRomaneioVenda(Documento(QStringLiteral(R"({"items": []})")))->GerarTexto();
    EXPECT_TRUE(texto.startsWith(kCabecalho[0])) << S(texto);
    printing::CriarImpressorExtratoRomaneio()->Imprimir(texto);
    // One copy is configured, so the printer must receive the text exactly once and unchanged.
    EXPECT_EQ(impressos, QStringList({texto}));
    // The makers are registered for the whole process, so they are taken out again to keep them
    // from the tests that follow.
    core::RemoverServico(printing::kCriadorExtratoRomaneioVenda);
    core::RemoverServico(printing::kCriadorImpressorExtratoRomaneio);
}

TEST_F(ImpressorExtratoRomaneioTest, TextoEmBrancoNaoImprime)
{
    Estacao(1);
    int chamadas = 0;
    core::TServicoTemporario<printing::TImpressoraCaixa> impressora(
        printing::kImpressoraCaixa, [&](const core::IBundlePtr&, const QString&) { ++chamadas; });
    // Line breaks and tabs count as blank too: the text is not empty, yet the printer service must
    // not be called even once.
    printing::TImpressorExtratoRomaneio::Imprimir(QStringLiteral(" \r\n\t"));
    EXPECT_EQ(chamadas, 0);
}

// A failed copy asks the till's question; Sim resumes at that copy, Não ends quietly.
TEST_F(ImpressorExtratoRomaneioTest, FalhaPerguntaEContinuaNaVia)
{
    Estacao(2);
    // The answer to the question and what must follow from it; tentativas also counts the call
    // that fails.
    struct Caso
    {
        bool resposta;
        int impressas;
        int tentativas;
    };
    // The first copy prints and the second attempt fails. With Sim a third attempt prints the
    // second copy: 2 printed in 3 attempts. With Não printing ends there: 1 printed in 2 attempts.
    // Starting over from the first copy would give 3 printed in 4 attempts.
    for (const Caso& c : {Caso{true, 2, 3}, Caso{false, 1, 2}}) {
        SCOPED_TRACE(c.resposta);
        testutil::TMensagensTemporarias mensagens;
        // One answer is enough, since only one question may be asked; the count of messages is
        // checked below.
        mensagens->respostas = {c.resposta};
        int tentativas = 0;
        int impressas = 0;
        std::set<core::IBundle*> dispositivos;
        // Keeps each device alive until the end of the case, so no address is used twice and the
        // size of the set is the true number of different devices.
        std::vector<core::IBundlePtr> vivos;
        core::TServicoTemporario<printing::TImpressoraCaixa> impressora(
            printing::kImpressoraCaixa, [&](const core::IBundlePtr& d, const QString& t) {
                vivos.push_back(d);
                dispositivos.insert(d.get());
                EXPECT_EQ(t, kExtrato);
                // Only the second call fails. The count goes up before the throw, so the retry is
                // call 3 and succeeds.
                if (++tentativas == 2)
                    throw core::EValidationError(QStringLiteral("Impressora sem papel"));
                ++impressas;
            });
        // The printer's error ends in the question to the operator and must not reach the caller,
        // whichever answer is given.
        EXPECT_NO_THROW(printing::TImpressorExtratoRomaneio::Imprimir(kExtrato));
        EXPECT_EQ(impressas, c.impressas);
        EXPECT_EQ(tentativas, c.tentativas);
        // As many devices as attempts: the retry also gets a new device instead of the one that
        // failed.
        EXPECT_EQ(static_cast<int>(dispositivos.size()), c.tentativas);
        // Stops before the index below if no question was asked.
        ASSERT_EQ(mensagens->Mensagens().size(), 1u);
        const QString pergunta = mensagens->Mensagens()[0].texto;
        // The question names the destination, made of the folder from the ini file and the
        // printer's file name, and then carries the message of the exception as it was thrown.
        EXPECT_EQ(S(pergunta), S(QStringLiteral("Ocorreu um erro imprimindo o comprovante em FILE:") + m_saida +
                                 QStringLiteral("/ImpressoraCaixa.prn\nImpressora sem papel\n\nDeseja tentar novamente?")));
    }
}

} // namespace
