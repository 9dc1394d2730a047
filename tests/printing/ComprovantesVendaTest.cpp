// The sale screen's receipts line for line under a fixed clock: the on-account voucher,
// the two cancellation vouchers and the delivery voucher from small documents, and the
// instalment split from a real database (its sale or order, the titles, the items).
#include <QDateTime>
#include <QStringList>

#include "../data/DataLayerFixture.h"
#include "tests/TestUtil.h"
#include "core/Bundle.h"
#include "core/Exceptions.h"
#include "core/JsonValue.h"
#include "core/Logger.h"
#include "printing/ComprovantesVenda.h"
#include "ComprovantesTestUtil.h"
#include "printing/ExtratosVenda.h"
#include "printing/PosPrinter.h"

namespace {

using core::JsonValue;
using testutil::S;

// Blanks and rules by count, so the goldens say how wide each one is.
QString Sp(int n)
{
    return QString(n, u' ');
}
// Only the hyphens are counted in hifens; the tags come on top of them. Regua("<ae>", 55) is
// therefore a string of 59 characters that holds 55 hyphens. The tags go through fromLatin1, so
// they have to be plain Latin-1 text.
QString Regua(const char* tags, int hifens)
{
    return QString::fromLatin1(tags) + QString(hifens, u'-');
}
// The three rules are not interchangeable, because the goldens compare tags as well as hyphens:
// R55 and RB55 have the same 55 hyphens and differ by the leading <fb>. The 56 of R56 is also the
// width of a full customer line on the vouchers that use it: a label of 18 columns and 38 columns
// of text.
const QString R55 = Regua("<ae>", 55);
const QString R56 = Regua("<fb><ae>", 56);
const QString RB55 = Regua("<fb><ae>", 55);

// Parses the literal into the shared, read-only document that the builders take. The text must be
// one complete JSON value, so the fragments declared below have to be put inside braces by the
// caller first.
printing::TDadosComprovantePtr Doc(const QString& json)
{
    return std::make_shared<const JsonValue>(JsonValue::Parse(json));
}

// Unlike the shared helper of the same name, this one also turns the header on, which the
// picking-list test switches off again for one case. A new bundle is made on each call, so a test
// can change its own without touching another's. The defaults go together with kRodape.
core::IBundlePtr Ajustes(bool guilhotina = true, int avancar = 2)
{
    auto c = core::TConfiguration::Create();
    c->SetBoolean(QStringLiteral("impressao_comprovante.ativar_guilhotina"), guilhotina);
    c->SetInteger(QStringLiteral("impressao_comprovante.qtde_linhas_avancar"), avancar);
    c->SetBoolean(QStringLiteral("impressao_comprovante.imprimir_cabecalho"), true);
    return c;
}

// The ending that goes with Ajustes() as it stands: one empty line for each of the two feed lines,
// then the cut. A test that passes other arguments to Ajustes has to spell out its own ending.
const QStringList kRodape = {QString(), QString(), QStringLiteral("<gui>")};

// The receipt's text of the lines, each ended by CR LF.
QString Texto(const QStringList& linhas)
{
    // The last line gets its CR LF too, so a receipt's text ends in a line break even after the
    // cut tag. An empty list gives an empty string, where the shared helper's join would give a
    // lone CR LF.
    QString texto;
    for (const QString& l : linhas)
        texto += l + QStringLiteral("\r\n");
    return texto;
}

// A member without the outer braces and without a comma after it: the document templates put it at
// %1 and write the comma themselves. The CNPJ is kept as bare digits, so a golden shows whether a
// receipt masks it (12.345.678/0001-95) or prints it as it came, as the delivery voucher does.
const QString kEmpresa = QStringLiteral(R"("empresa": {"fantasia": "MERCADO BOM PRECO", "nome": "Bom Preco Comercio de Alimentos Ltda",
    "endereco": "Rua das Flores", "numero": 120, "bairro": "Centro", "cidade": "Campinas", "uf": "SP",
    "cnpj": "12345678000195", "ie": "123456789110", "im": "998877"})");

// The short header under its prefix.
const QStringList kCabecalhoCurto = {
    QStringLiteral("<fb><c><ae>Bom Preco Comercio de Alimentos Ltda"),
    QStringLiteral("Rua das Flores"),
    QStringLiteral("Centro - Campinas - SP"),
    QStringLiteral("CNPJ: 12.345.678/0001-95"),
    QStringLiteral("IE: 123456789110"),
};

// Long enough to overflow the customer line. After "00007-" (6 characters) the first 32 characters
// of the name fill the 38 columns beside the label, up to "SANT"; the other 8, "OS SOUZA", go on
// the next line under 18 blanks. The order 55 in the database tests has the same name.
const QString kNome40 = QStringLiteral("MARIA APARECIDA DE OLIVEIRA SANTOS SOUZA");

// One row of the instalment table, headings included: 20 + 1 + 10 + 1 + 12 = 44 columns after the
// tag. "59,50" gets 7 blanks before it. The justified calls pad but do not cut, so a longer
// document number would push the other columns to the right.
QString Parcela(const QString& doc, const QString& vencto, const QString& valor)
{
    return QStringLiteral("<fb>") + doc.leftJustified(20) + u' ' + vencto.leftJustified(10) + u' ' + valor.rightJustified(12);
}

class ComprovantesVendaTest : public ::testing::Test
{
protected:
    // GoogleTest makes a new fixture object for each test, so the clock is set before the body
    // runs and the earlier one is put back when the object is destroyed, also after a failed
    // expectation. The expected 14/12/2026 08:05:00 rests on it.
    comprovantes_test::RelogioFixo m_relogio;
};

// ---- on-account voucher -------------------------------------------------------------------

TEST_F(ComprovantesVendaTest, OnAccountVoucherLineForLine)
{
    // The two due dates come in different forms on purpose of coverage: a day number counted from
    // 30/12/1899 (46397 is 10/01/2027) and an ISO string. Both must print as dd/mm/yyyy. The
    // values add up to the expected total, 59.5 + 40.5 = 100,00.
    const QString parcelas = QStringLiteral(R"("parcelas": [
        {"Documento": "000321-1", "DataVencto": 46397, "Valor": 59.5},
        {"Documento": "000321-2", "DataVencto": "2027-02-10", "Valor": 40.5}])");
    struct Caso
    {
        const char* nome;
        QString json;
        QStringList meio; // from the "No. Venda" line to the customer's lines
    };
    // The till and operator numbers are filled with zeros to three digits (2 gives 002, 5 gives
    // 005) and the customer's code to five, while the session number prints as it is.
    const QStringList comum = {QStringLiteral("<fb>PDV             : 002"),
                               QStringLiteral("<fb>Sessao          : 12"),
                               QStringLiteral("<fb>Operador        : 005-ANA")};
    // A serial made of blanks counts as none: its line is left out, not printed empty. The
    // documents are filled by one arg call with several strings, which replaces the placeholders
    // in a single pass, so text that is put in is not searched for placeholders again.
    const Caso casos[] = {
        {"with the device serial and a short name",
         QStringLiteral(R"({%1, "Documento": "000000321", "NumSerieMfe": "900012345", "NumCaixa": 2, "NumSessao": 12,
             "CodUsuario": 5, "NomeUsuario": "ANA", "CodCliente": 7, "NomeCliente": "MARIA", %2})")
             .arg(kEmpresa, parcelas),
         QStringList{QStringLiteral("<fb>No. Venda       : 000000321"), QStringLiteral("<fb>Data/Hora       : 14/12/2026 08:05:00"),
                     QStringLiteral("<fb>No. Serie MFE   : 900012345")}
             + comum + QStringList{QStringLiteral("<fb>Cliente         : 00007-MARIA")}},
        {"no serial, a name of 40 characters goes on a second line",
         QStringLiteral(R"({%1, "Documento": "PV0000000007", "NumSerieMfe": " ", "NumCaixa": 2, "NumSessao": 12,
             "CodUsuario": 5, "NomeUsuario": "ANA", "CodCliente": 7, "NomeCliente": "%3", %2})")
             .arg(kEmpresa, parcelas, kNome40),
         QStringList{QStringLiteral("<fb>No. Venda       : PV0000000007"), QStringLiteral("<fb>Data/Hora       : 14/12/2026 08:05:00")}
             + comum
             + QStringList{QStringLiteral("<fb>Cliente         : 00007-MARIA APARECIDA DE OLIVEIRA SANT"),
                           QStringLiteral("<fb>") + Sp(18) + QStringLiteral("OS SOUZA")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        printing::TComprovanteFiado comprovante(Doc(c.json), Ajustes());
        // Starts from a copy of the header, so the constant stays whole for the next case.
        // Appending a list to a QStringList adds its lines one by one, which is how the case's own
        // lines fall between the two rules.
        QStringList esperado = kCabecalhoCurto;
        esperado << QStringLiteral("<fa><ac><n>COMPROVANTE DE PAGAMENTO</n>") << R56 << c.meio << R56
                 << QStringLiteral("<fa><ac><n>DESDOBRAMENTO DAS PARCELAS</n>") << R56
                 << Parcela(QStringLiteral("No Documento"), QStringLiteral("Vencimento"), QStringLiteral("Valor"))
                 << Parcela(QStringLiteral("000321-1"), QStringLiteral("10/01/2027"), QStringLiteral("59,50"))
                 << Parcela(QStringLiteral("000321-2"), QStringLiteral("10/02/2027"), QStringLiteral("40,50"))
                 << QStringLiteral("<fb>Valor Total: 100,00") << R56 << kRodape;
        EXPECT_EQ(S(comprovante.GerarTexto()), S(Texto(esperado)));
    }
}

TEST_F(ComprovantesVendaTest, OnAccountVoucherWithoutDocumentNumberPrintsNothing)
{
    // A blank number, a missing one and a null one are treated alike. The first document does have
    // an instalment, so it shows that the number alone decides and that titles do not make the
    // voucher print.
    for (const char* json : {R"({"Documento": "   ", "parcelas": [{"Documento": "1", "Valor": 10}]})", R"({})",
                             R"({"Documento": null})"}) {
        SCOPED_TRACE(json);
        EXPECT_EQ(S(printing::TComprovanteFiado(Doc(QString::fromUtf8(json)), Ajustes()).GerarTexto()), "");
    }
}

// ---- NFC-e cancellation -------------------------------------------------------------------

TEST_F(ComprovantesVendaTest, NfceCancellationLineForLine)
{
    // Exactly 44 digits, the length the text line is filled to, so here the key prints without
    // added blanks. The short key is covered by the next test.
    const QString chave = QStringLiteral("35261212345678000195650010000007771000007770");
    // The cancellation time is put in at %3 as an ISO time and printed in the receipt's own form,
    // while data_hora is already text and comes out as given. The customer fragment at %4 is the
    // last member, so it must not end in a comma.
    const QString base = QStringLiteral(R"({%1, "ChaveAcesso": "%2", "NumProtocoloCanc": "135260000012345",
        "DataHoraCanc": "%3", "documento": "000000777", "serie": "001", "data_hora": "09/03/2026",
        "vr_total": 1234.5, %4})");
    // The ISO text carries this machine's UTC offset for that moment, so turning it back to local
    // time gives 11:00:05 wherever the test runs. A fixed offset in the literal would tie the
    // golden to one time zone. The milliseconds do not print.
    QDateTime canc(QDate(2026, 3, 9), QTime(11, 0, 5));
    const QString iso = canc.toOffsetFromUtc(canc.offsetFromUtc()).toString(Qt::ISODateWithMs);
    struct Caso
    {
        const char* nome;
        QString cliente;
        QStringList linhas;
    };
    // The length of the number picks its line: 11 digits take the CPF mask, 14 the CNPJ mask, and
    // 12 print no number line at all. When the customer is not identified the name is ignored, so
    // the "X" must not show. The address line goes away when its fields are null and also when
    // they are absent, as in the CNPJ case. The blank after the name is part of the line.
    const Caso casos[] = {
        {"no identified customer", QStringLiteral(R"("cliente": {"identificado": false, "nome": "X"})"),
         {QStringLiteral("<fb><c><ac></n>CONSUMIDOR NAO IDENTIFICADO</n>")}},
        {"a CPF with the address",
         QStringLiteral(R"("cliente": {"identificado": true, "cpf_cnpj": "12345678909", "nome": "JOSE",
             "endereco": "Rua A", "numero": 15, "bairro": "Vila", "cidade": "Campinas", "uf": "SP"})"),
         {QStringLiteral("<fb><c><ac><n>CONSUMIDOR </n>- CPF  123.456.789-09"), QStringLiteral("JOSE "),
          QStringLiteral("<fb><c><ac></n>Rua A 15 Vila Campinas SP")}},
        {"a 12-digit number prints no number line, a Null address no address line",
         QStringLiteral(R"("cliente": {"identificado": true, "cpf_cnpj": "123456789012", "nome": "LOJA X",
             "endereco": null, "numero": null})"),
         {QStringLiteral("LOJA X ")}},
        {"a CNPJ",
         QStringLiteral(R"("cliente": {"identificado": true, "cpf_cnpj": "12345678000195", "nome": "LOJA X"})"),
         {QStringLiteral("<fb><c><ac><n>CONSUMIDOR </n>- CNPJ 12.345.678/0001-95"), QStringLiteral("LOJA X ")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Nine feed lines are asked for so that the setting would show if the voucher followed it;
        // the golden expects four.
        printing::TComprovanteCancelamentoCupom comprovante(Doc(base.arg(kEmpresa, chave, iso, c.cliente)), Ajustes(true, 9));
        QStringList esperado = {
            QStringLiteral("<fb><c><ae><ac>Bom Preco Comercio de Alimentos Ltda"),
            QStringLiteral("CNPJ: 12.345.678/0001-95 IE: 123456789110 IM: 998877"),
            QStringLiteral("<ac>Rua das Flores, 120 Centro Campinas SP"),
            QString(),
            R55 + QStringLiteral("<fa>"),
            QStringLiteral("<ac><n>COMPROVANTE DE CANCELAMENTO NFC-e</n>"),
            QString(),
            QStringLiteral("<ac>CHAVE DE ACESSO DO DOCUMENTO CANCELADO"),
            QStringLiteral("<fb><ac>") + chave,
            QStringLiteral("<code128>") + chave + QStringLiteral("</code128>"),
            QString(),
            QStringLiteral("<fa><ac><n>PROTOCOLO: </n>135260000012345"),
            QStringLiteral("<fa><ac><n>DATA/HORA: </n>09/03/2026 11:00:05"),
            RB55,
            QStringLiteral("<fa><ac><n>DADOS DO CLIENTE</n>"),
            RB55 + QStringLiteral("<fa>"),
        };
        // The customer's lines vary in number from case to case, so they are appended between the
        // fixed parts. The four blanks after the sale value belong to the expected line; trimming
        // them breaks the comparison.
        esperado << c.linhas << RB55 << QStringLiteral("<fa><ac><n>DADOS DO CUPOM CANCELADO</n>") << RB55
                 << QStringLiteral("<fb><c><ae>NFC-e No.     : 000000777  Serie: 001")
                 << QStringLiteral("<fb><c><ae>Data/Hora     : 09/03/2026")
                 << QStringLiteral("<fb><c><ae>Valor Venda R$: 1.234,50    ")
                 // Four feed lines whatever the setting says.
                 << QString() << QString() << QString() << QString() << QStringLiteral("<gui>");
        EXPECT_EQ(S(comprovante.GerarTexto()), S(Texto(esperado)));
    }
}

TEST_F(ComprovantesVendaTest, CancellationVoucherCnpjShowsUnderscoresForMissingDigits)
{
    const QString texto = printing::TComprovanteCancelamentoCupom(
                              Doc(QStringLiteral(R"({"empresa": {"cnpj": "1234567"}, "ChaveAcesso": "123"})")), Ajustes(false))
                              .GerarTexto();
    const QStringList linhas = texto.split(QStringLiteral("\r\n"));
    // The mask has 14 places: the seven digits fill the first seven and an underscore stands in
    // each of the other seven. Missing IE and IM leave their labels with nothing after them.
    EXPECT_EQ(S(linhas.at(1)), "CNPJ: 12.345.67_/____-__ IE:  IM: ");
    // A short key is filled with spaces to 44 on its text line, unchanged in the barcode.
    EXPECT_EQ(S(linhas.at(8)), S(QStringLiteral("<fb><ac>123") + Sp(41)));
    EXPECT_EQ(S(linhas.at(9)), "<code128>123</code128>");
    EXPECT_FALSE(texto.contains(QStringLiteral("<gui>")));
}

// ---- picking-list cancellation ------------------------------------------------------------

TEST_F(ComprovantesVendaTest, PickingListCancellationLineForLine)
{
    const QString regua = RB55 + QStringLiteral("<fa>");
    // The customer fragment sits in the middle of the object, before "Valor", so here it must end
    // in a comma, unlike the one in the NFC-e test.
    const QString base = QStringLiteral(R"({%1, "Documento": "R00042", "NumCaixa": 2, "NumSessao": 12,
        "CodUsuario": 5, "NomeUsuario": "ANA", %2 "Valor": 89.9})");
    struct Caso
    {
        const char* nome;
        QString cliente;
        bool cabecalho;
        QStringList linhaCliente;
    };
    // With code 0 and a null name the customer line disappears instead of printing as 00000. That
    // case also turns the header off, so both shortened forms are checked in one receipt.
    const Caso casos[] = {
        {"with customer and header", QStringLiteral(R"("CodCliente": 7, "NomeCliente": "MARIA",)"), true,
         {QStringLiteral("<fa><ae><n>Cliente   : </n>00007-MARIA")}},
        {"without customer, without header", QStringLiteral(R"("CodCliente": 0, "NomeCliente": null,)"), false, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        core::IBundlePtr ajustes = Ajustes();
        // Overrides the true that Ajustes has just set. The bundle is made inside the loop, so the
        // change ends with the case.
        ajustes->SetBoolean(QStringLiteral("impressao_comprovante.imprimir_cabecalho"), c.cabecalho);
        printing::TComprovanteCancelamentoRomaneio comprovante(Doc(base.arg(kEmpresa, c.cliente)), ajustes);
        QStringList esperado;
        // The opening tags <fb><c><ae> are expected either way. With the header they stand before
        // the trade name; without it they move to the first rule, which then starts with two runs
        // of tags.
        if (c.cabecalho)
            esperado << QStringLiteral("<fb><c><ae>") + Sp(18) + QStringLiteral("MERCADO BOM PRECO")
                     << Sp(18) + QStringLiteral("Bom Preco Comercio de Alimentos Ltda")
                     << Sp(18) + QStringLiteral("Rua das Flores, 120") << Sp(18) + QStringLiteral("Centro")
                     << Sp(18) + QStringLiteral("Campinas-SP") << QString()
                     << QStringLiteral("CNPJ: 12.345.678/0001-95 IE: 123456789110 IM: 998877") << regua;
        else
            esperado << QStringLiteral("<fb><c><ae>") + regua;
        esperado << QStringLiteral("<ac><n>COMPROVANTE DE CANCELAMENTO</n>") << regua << QString()
                 << QStringLiteral("<fa><ae><n>No. Doc.  : </n>R00042")
                 << QStringLiteral("<fa><ae><n>Data/Hora : </n>14/12/2026 08:05:00")
                 << QStringLiteral("<fa><ae><n>PDV       : </n>002") << QStringLiteral("<fb><ae><n>Sessao    : </n>12")
                 << QStringLiteral("<fa><ae><n>Operador  : </n>005-ANA") << c.linhaCliente
                 << QStringLiteral("<fa><ae><n>Valor     : </n>89,90") << regua << kRodape;
        EXPECT_EQ(S(comprovante.GerarTexto()), S(Texto(esperado)));
    }
    // A document number made only of blanks gives an empty text, even with the header turned on:
    // no header, feed lines or cut come out alone.
    EXPECT_EQ(S(printing::TComprovanteCancelamentoRomaneio(Doc(QStringLiteral(R"({"Documento": " "})")), Ajustes())
                    .GerarTexto()),
              "");
}

// ---- delivery -----------------------------------------------------------------------------

QString Entrega(const QString& valor, const QString& cliente, const QString& endereco, const QString& observacoes)
{
    // The placeholders do not follow the order of the parameters: the customer is %2, the address
    // %3, the value %4 and the notes %5. The customer and address fragments must be empty or end
    // in a comma. The value and the notes go in as raw JSON, so notes need their own quotes or the
    // word null. A value of 10, change of 40 and 50 to be changed agree with one another, and the
    // golden's Vr Total is 50,00.
    return QStringLiteral(R"({%1, "numero": 31, "caixa": {"numero": 2, "sessao": 12, "operador": {"nome": "ANA"}},
        "cliente": {%2 "nome": "MARIA", "cpf_cnpj": "12345678909", %3 "fone": "1933334444"},
        "venda": {"numero": "NFCE 000000123", "valor": %4, "vr_prazo": 0, "troco": 40},
        "pedido": {"numero": " "},
        "entrega": {"entregador": {"cod": 3, "nome": "PEDRO"}, "observacoes": %5, "valor_troco_para": 50}})")
        .arg(kEmpresa, cliente, endereco, valor, observacoes);
}

TEST_F(ComprovantesVendaTest, DeliveryVoucherLineForLine)
{
    // The street number is text here, so "S/N" prints as it is after the comma. Both address
    // fragments end in a comma because "fone" follows them.
    const QString endereco = QStringLiteral(R"("endereco": {"logradouro": "Rua B", "numero": "S/N", "bairro": "Jardim",
        "cidade": "Valinhos", "uf": "SP", "cep": "13270000", "ponto_ref": ""},)");
    const QString semUf = QStringLiteral(R"("endereco": {"logradouro": "Rua B", "numero": "45", "bairro": "Jardim",
        "cidade": "Valinhos", "uf": ""},)");
    // The phrase has 30 characters with its final blank, so four of them make 120. With the label
    // the first line comes to exactly 52. The second needs four more blanks to get from 48 to 52,
    // and they go into its last four gaps, which is why those are double. The fourth phrase is
    // left for the last line, without its final blank.
    const QString obs120 = QString(QStringLiteral("entregar no portao dos fundos ")).repeated(4);
    struct Caso
    {
        const char* nome;
        QString cliente;
        QString endereco;
        QString observacoes;
        QStringList identificacao; // "Cliente" to "Cidade"
        // The note lines together with the rule that closes them. It is empty for null notes,
        // because then the rule goes away too.
        QStringList notas;
    };
    const Caso casos[] = {
        {"customer with code, street without number", QStringLiteral(R"("codigo": 7,)"), endereco, QStringLiteral("null"),
         {QStringLiteral("Cliente   : 00007-MARIA"), QStringLiteral("Endereco  : Rua B, S/N"),
          QStringLiteral("Bairro    : Jardim"), QStringLiteral("Cidade    : Valinhos-SP")},
         {}},
        {"no customer code, no state, notes of 120 characters", QStringLiteral(R"("codigo": null,)"), semUf,
         QStringLiteral("\"") + obs120 + QStringLiteral("\""),
         {QStringLiteral("Cliente   : MARIA"), QStringLiteral("Endereco  : Rua B, 45"), QStringLiteral("Bairro    : Jardim"),
          // The company's state stands for the customer's.
          QStringLiteral("Cidade    : Valinhos-SP")},
         // Justified to 52 by the system's helper, whose normalising also collapses the
         // label's double blank; the last line is left as it is.
         {QStringLiteral("Observ. : entregar no portao dos fundos entregar no "),
          QStringLiteral("portao dos fundos entregar no  portao  dos  fundos  "),
          QStringLiteral("entregar no portao dos fundos"), R55}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        printing::TComprovanteEntrega comprovante(Doc(Entrega(QStringLiteral("10"), c.cliente, c.endereco, c.observacoes)),
                                                  Ajustes());
        // The line with the date and the delivery number fills the width of the rule: 19
        // characters of date, 24 blanks and 12 for " ENT: 000031" make 55. Delivery 31 is filled
        // with zeros to six digits. The CNPJ and the CPF come out as bare digits, without the
        // masks of the cancellation vouchers.
        QStringList esperado = {
            QStringLiteral("<fa><ac><n>MERCADO BOM PRECO</n>"),
            QStringLiteral("<fb>Bom Preco Comercio de Alimentos Ltda"),
            QStringLiteral("Rua das Flores, 120"),
            QStringLiteral("Centro, Campinas-SP"),
            QStringLiteral("CNPJ: 12345678000195 IE: 123456789110 IM: 998877"),
            R55,
            QStringLiteral("<ae>14/12/2026 08:05:00") + Sp(24) + QStringLiteral(" ENT: 000031"),
            R55,
            QStringLiteral("<ac><n>COMPROVANTE DE ENTREGA</n>"),
            R55,
            QStringLiteral("<n>IDENTIFICACAO DO DESTINATARIO</n>"),
            QStringLiteral("CPF/CNPJ  : 12345678909"),
        };
        // The amounts are right-justified so that they all end in column 24, which is why 0,00 has
        // one blank more than 10,00. The blank order number in the document adds no line. The name
        // under the signature rule is the delivery person's, with the code filled to three digits.
        esperado << c.identificacao << QStringLiteral("Telefone  : 1933334444") << R55
                 << QStringLiteral("<n>DADOS DA ENTREGA</n>") << QStringLiteral("No. Doc.  : NFCE 000000123")
                 << QStringLiteral("Vr Compra :        10,00") << QStringLiteral("Vr Prazo  :         0,00")
                 << QStringLiteral("Vr Troco  :        40,00") << QStringLiteral("Vr Total  :        50,00") << R55
                 << c.notas << QString() << QString() << QStringLiteral("<ac>RECONHECO E PAGAREI A DIVIDA")
                 << QStringLiteral("<ac>AQUI REPRESENTADA") << QString() << QString()
                 << QStringLiteral("<ac>_____________________________________") << QStringLiteral("<ac>003-PEDRO") << R55
                 << QStringLiteral("PDV: 002 Sessao: 12") << QStringLiteral("Operador(a): ANA")
                 << QStringLiteral("14/12/2026 08:05:00") << kRodape;
        EXPECT_EQ(S(comprovante.GerarTexto()), S(Texto(esperado)));
    }
}

TEST_F(ComprovantesVendaTest, DeliveryWithoutValuePrintsNothing)
{
    // The limit is tested from both sides: 0.001 itself still prints nothing, and 0.0015 below
    // does print. Zero and negative values count as no value.
    for (const char* valor : {"0.0005", "0", "-10", "0.001"}) {
        SCOPED_TRACE(valor);
        EXPECT_EQ(S(printing::TComprovanteEntrega(Doc(Entrega(QString::fromLatin1(valor), QString(), QString(),
                                                               QStringLiteral("null"))),
                                                  Ajustes())
                        .GerarTexto()),
                  "");
    }
    // 0.0015 would be zero if rounded to cents, so this also shows that the choice is made on the
    // value as given and not on the printed amount.
    EXPECT_NE(S(printing::TComprovanteEntrega(
                    Doc(Entrega(QStringLiteral("0.0015"), QString(), QString(), QStringLiteral("null"))), Ajustes())
                    .GerarTexto()),
              "");
}

TEST_F(ComprovantesVendaTest, TagsInTheDataPrintAsText)
{
    // Every builder below gets Ajustes(false), so the receipt's own cut tag is absent and a raw
    // <gui> in the text can only have come from the data. With the cut on, the first expectation
    // in the loop would fail for a correct receipt.
    const QString gui = QStringLiteral("<gui>");
    struct Caso
    {
        const char* nome;
        std::function<QString()> gerar;
    };
    // The receipts are built through functions so that each is made inside the loop, under its own
    // trace, and not while the table is being filled.
    const Caso casos[] = {
        {"delivery", [] {
             // The quotes are part of the search text, so just the customer's name value is
             // replaced in the finished JSON.
             return printing::TComprovanteEntrega(Doc(Entrega(QStringLiteral("10"), QString(), QString(), QStringLiteral("null"))
                                                          .replace(QStringLiteral("\"MARIA\""), QStringLiteral("\"<gui>\""))),
                                                  Ajustes(false))
                 .GerarTexto();
         }},
        {"on account", [] {
             // The tag is put in two fields, the customer's name and an instalment's document
             // number. One raw copy from either is enough to fail.
             return printing::TComprovanteFiado(
                        Doc(QStringLiteral(R"({"Documento": "1", "NomeCliente": "<gui>", "parcelas": [{"Documento": "<gui>"}]})")),
                        Ajustes(false))
                 .GerarTexto();
         }},
        {"NFC-e cancellation", [] {
             // The customer has to be marked as identified; otherwise the name is not printed and
             // there would be no escaped tag to find.
             return printing::TComprovanteCancelamentoCupom(
                        Doc(QStringLiteral(R"({"cliente": {"identificado": true, "nome": "<gui>"}})")), Ajustes(false))
                 .GerarTexto();
         }},
        {"picking-list cancellation", [] {
             return printing::TComprovanteCancelamentoRomaneio(
                        Doc(QStringLiteral(R"({"Documento": "1", "CodCliente": 1, "NomeCliente": "<gui>"})")), Ajustes(false))
                 .GerarTexto();
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString texto = c.gerar();
        EXPECT_FALSE(texto.contains(gui)) << S(texto);
        // Also requires the escaped form, so a builder that simply dropped the name would not
        // pass.
        EXPECT_TRUE(texto.contains(printing::EscaparTags(gui))) << S(texto);
    }
}

// The makers give builders on the station's till-printer settings, as the sale screen asks.
class MakersTest : public StationFixture
{
protected:
    comprovantes_test::RelogioFixo m_relogio;
};

TEST_F(MakersTest, TheRegisteredMakersBuildTheseReceipts)
{
    // No cut and no feed lines, the opposite of what Ajustes gives, so the end of the text shows
    // where the settings came from. The order matters: the file is written, then its path is set
    // and the local configuration created, and only then are the makers asked for a builder.
    WriteIni("[ImpressoraCaixa]\r\nTipo_Comunicacao=2\r\nAtivarGuilhotina=0\r\nQtdeLinhasAvancar=0\r\n");
    core::SetArquivoConfigLocal(IniPath());
    data::CreateLocalConfig();
    printing::RegistrarCriadorComprovanteFiado();
    printing::RegistrarCriadorComprovanteCancelamentoCupom();
    printing::RegistrarCriadorComprovanteCancelamentoRomaneio();
    // One small document serves the three makers. It has just the number and the value that the
    // picking-list voucher needs to print, since for the other two only the type of the builder is
    // checked.
    const auto doc = Doc(QStringLiteral(R"({"Documento": "R1", "Valor": 5})"));
    // The cast asks for the concrete class behind the pointer the maker returns, so both a null
    // result and a builder of another class fail.
    EXPECT_NE(dynamic_cast<printing::TComprovanteFiado*>(printing::CriarComprovanteFiado(doc).get()), nullptr);
    EXPECT_NE(dynamic_cast<printing::TComprovanteCancelamentoCupom*>(printing::CriarComprovanteCancelamentoCupom(doc).get()),
              nullptr);
    const QString texto = printing::CriarComprovanteCancelamentoRomaneio(doc)->GerarTexto();
    // The text must end with the rule right after the value. A feed line or a cut would come after
    // that rule and break the match, so this is the check that the settings from the INI file were
    // used.
    EXPECT_TRUE(texto.endsWith(QStringLiteral("<fa><ae><n>Valor     : </n>5,00\r\n<fb><ae>") + QString(55, u'-')
                               + QStringLiteral("<fa>\r\n")))
        << S(texto);
    // The registrations outlive the test unless they are removed, and later tests in the same
    // process would find them. The checks above are EXPECT and not ASSERT, so a failed one still
    // gets here.
    core::RemoverServico(printing::kCriadorComprovanteFiado);
    core::RemoverServico(printing::kCriadorComprovanteCancelamentoCupom);
    core::RemoverServico(printing::kCriadorComprovanteCancelamentoRomaneio);
}

// ---- instalment split, on a database ------------------------------------------------------

class DesdobramentoFaturaTest : public DataLayerFixture
{
protected:
    void SetUp() override
    {
        DataLayerFixture::SetUp();
        StartGlobal();
        // Order 55 is made to add up: 2 x 100 with discount 10 counts as 180 (taking 10 once off
        // the line would give 190), and types 2 and 3 both count as services, 100 + 20 = 120,
        // which makes the 300 of VALORPEDIDO and of the three valid titles. Its history has two
        // users, and the golden for the order expects user 9, of the 'A' row, while the sale 900
        // gives user 5. Changing an amount here means changing the goldens.
        ExecCommittedAll({
            "insert into USUARIOS (ACODUSUARIO, ANOMEUSUARIO, ACODEMPRESA, TIPO) values (5, 'OPERADOR', '01', 'U')",
            "insert into USUARIOS (ACODUSUARIO, ANOMEUSUARIO, ACODEMPRESA, TIPO) values (9, 'VENDEDORA', '01', 'U')",
            "insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, TIPOPRODUTO) values (1, '12', '01', 'CERVEJA', '1')",
            "insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, TIPOPRODUTO) values (2, '13', '01', 'MONTAGEM', '2')",
            "insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, TIPOPRODUTO) values (3, '14', '01', 'FRETE', '3')",
            // The same code in another company is not the order's product.
            "insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, TIPOPRODUTO) values (4, '12', '02', 'OUTRA', '1')",
            "insert into PEDIDOS (ID, ACODEMPRESA, NUMERO, TIPO, CLIENTE_ID, NOMECLIENTE, VALORPEDIDO) values "
            "(55, '01', 7, 'P', 7, 'MARIA APARECIDA DE OLIVEIRA SANTOS SOUZA', 300)",
            "insert into PEDIDOS_HIST (PEDIDO_ID, STATUS, USUARIO_ID) values (55, 'A', 9)",
            "insert into PEDIDOS_HIST (PEDIDO_ID, STATUS, USUARIO_ID) values (55, 'F', 5)",
            "insert into ITEMSPEDIDO (PEDIDO_ID, ITEM_ID, ACODEMPRESA, PRODUTO_ID, QTDE, VALORUNIT, DESCONTO) values "
            "(55, 1, '01', '12', 2, 100, 10)",
            "insert into ITEMSPEDIDO (PEDIDO_ID, ITEM_ID, ACODEMPRESA, PRODUTO_ID, QTDE, VALORUNIT, DESCONTO) values "
            "(55, 2, '01', '13', 1, 100, 0)",
            "insert into ITEMSPEDIDO (PEDIDO_ID, ITEM_ID, ACODEMPRESA, PRODUTO_ID, QTDE, VALORUNIT, DESCONTO) values "
            "(55, 3, '01', '14', 1, 20, 0)",
            "insert into NOTAS (ID, DOCUMENTO, MODELO, NUMERO_SERIE_ECF, ACODUSUARIO, ACODCLIENTE, ANOMECLIENTE, "
            "PEDIDO_ID, ACODEMPRESA) values (900, '000000123', '65', '900012345', 5, 7, 'MARIA', 55, '01')",
            // Due dates out of order; the cancelled one is no instalment.
            "insert into CONTASRECEBER (ID, ACODEMPRESA, DOCUMENTO, VENDA_ID, PEDIDO_ID, DATA_VENCTO, STATUS, VALOR_NOMINAL) "
            "values (3, '01', '000123-3', 900, 55, '2027-03-10', 'A', 100)",
            "insert into CONTASRECEBER (ID, ACODEMPRESA, DOCUMENTO, VENDA_ID, PEDIDO_ID, DATA_VENCTO, STATUS, VALOR_NOMINAL) "
            "values (1, '01', '000123-1', 900, 55, '2027-01-10', 'A', 100)",
            "insert into CONTASRECEBER (ID, ACODEMPRESA, DOCUMENTO, VENDA_ID, PEDIDO_ID, DATA_VENCTO, STATUS, VALOR_NOMINAL) "
            "values (2, '01', '000123-2', 900, 55, '2027-02-10', 'B', 100)",
            "insert into CONTASRECEBER (ID, ACODEMPRESA, DOCUMENTO, VENDA_ID, PEDIDO_ID, DATA_VENCTO, STATUS, VALOR_NOMINAL) "
            "values (4, '01', '000123-X', 900, 55, '2027-01-20', 'C', 300)",
            // A sale whose only title was cancelled.
            "insert into PEDIDOS (ID, ACODEMPRESA, NUMERO, TIPO, VALORPEDIDO) values (56, '01', 8, 'V', 50)",
            "insert into NOTAS (ID, DOCUMENTO, MODELO, ACODUSUARIO, PEDIDO_ID, ACODEMPRESA) values "
            "(901, '000000124', '65', 5, 56, '01')",
            "insert into CONTASRECEBER (ID, ACODEMPRESA, DOCUMENTO, VENDA_ID, PEDIDO_ID, DATA_VENCTO, STATUS, VALOR_NOMINAL) "
            "values (5, '01', '000124-1', 901, 56, '2027-01-10', 'C', 50)",
            // A sale without titles.
            "insert into NOTAS (ID, DOCUMENTO, MODELO, ACODUSUARIO, PEDIDO_ID, ACODEMPRESA) values "
            "(902, '000000125', '65', 5, 56, '01')",
            // A sale keyed at the till: no order, its own lines and value.
            "insert into NOTAS (ID, DOCUMENTO, MODELO, ACODUSUARIO, ACODCLIENTE, ANOMECLIENTE, VALOR_CONTABIL, "
            "ACODEMPRESA) values (903, '000000126', '65', 5, 7, 'MARIA', 80, '01')",
            "insert into NOTAS_ITEMS (ID, NOTA_ID, ITEM_ID, ACODEMPRESA, ACODPRODUTO, VR_LIQ) values "
            "(1, 903, 1, '01', '12', 50)",
            "insert into NOTAS_ITEMS (ID, NOTA_ID, ITEM_ID, ACODEMPRESA, ACODPRODUTO, VR_LIQ) values "
            "(2, 903, 2, '01', '13', 30)",
            "insert into CONTASRECEBER (ID, ACODEMPRESA, DOCUMENTO, VENDA_ID, DATA_VENCTO, STATUS, VALOR_NOMINAL) "
            "values (6, '01', '000126-1', 903, '2027-01-15', 'A', 80)",
        });
    }

    // The document brings the company, the till number and the ids; the customer, operator, values
    // and titles have to come from the database. The ids fragment is the last member, so it has no
    // comma after it. Errors are left to pass through, since the last test expects one.
    QString Gerar(const QString& ids)
    {
        return printing::TComprovanteDesdobramentoFatura(
                   Doc(QStringLiteral(R"({%1, "caixa": {"numero": 2}, %2})").arg(kEmpresa, ids)), Ajustes())
            .GerarTexto();
    }

    comprovantes_test::RelogioFixo m_relogio;
};

// The bodies written with TEST_P run only for the parameters their suite is instantiated with, so
// this line must stay, after the class it names.
PDV_DB_BACKENDS(DesdobramentoFaturaTest);

TEST_P(DesdobramentoFaturaTest, ASaleOrAnOrderListsItsOpenAndSettledTitlesByDueDate)
{
    const QStringList corpo = {
        QStringLiteral("<fb>PDV             : 002"),
    };
    struct Caso
    {
        const char* nome;
        QString ids;
        QStringList identificacao;
    };
    // A nota_id of 0 counts as not given, so the pedido_id is used. The order's number 7 becomes
    // PV and ten digits, and its voucher has no serial line. The customer's name also follows the
    // source: the sale has the short "MARIA", the order the long name that needs a second line.
    const Caso casos[] = {
        {"the sale", QStringLiteral(R"("nota_id": 900)"),
         {QStringLiteral("<fb>No. CUPOM FISCAL: 000000123"), QStringLiteral("<fb>No. SERIE MFE   : 900012345"),
          QStringLiteral("<fb>PDV             : 002"), QStringLiteral("<fb>OPERADOR        : 005-OPERADOR"),
          QStringLiteral("<fb>CLIENTE         : 00007-MARIA")}},
        {"the order, its customer's long name on two lines", QStringLiteral(R"("nota_id": 0, "pedido_id": 55)"),
         {QStringLiteral("<fb>No. PEDIDO      : PV0000000007"), QStringLiteral("<fb>PDV             : 002"),
          QStringLiteral("<fb>OPERADOR        : 009-VENDEDORA"),
          QStringLiteral("<fb>CLIENTE         : 00007-MARIA APARECIDA DE OLIVEIRA SANT"),
          QStringLiteral("<fb>") + Sp(18) + QStringLiteral("OS SOUZA")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QStringList esperado = kCabecalhoCurto;
        // The totals and the instalments are the same for both cases, because sale 900 belongs to
        // order 55. The titles were inserted with the last due date first and must come out by
        // date; the settled one (status B) is listed and the cancelled one (C) is not. The blanks
        // after the date and time are part of the line.
        esperado << R56 << QStringLiteral("<fa><ae><n>COMPROVANTE DE PAGAMENTO</n>") << R56
                 << QStringLiteral("<fb>14/12/2026 08:05:00") + Sp(13) + u' ' << R56 << c.identificacao << R56
                 << QStringLiteral("<fb>VALOR TOTAL     : 300,00") << QStringLiteral("<fb>VALOR PRODUTOS  : 180,00")
                 << QStringLiteral("<fb>VALOR SERVICOS  : 120,00") << R56
                 << QStringLiteral("<fa><ae><n>DESDOBRAMENTO DAS PARCELAS</n>") << R56
                 << Parcela(QStringLiteral("No Documento"), QStringLiteral("Vencimento"), QStringLiteral("Valor"))
                 << Parcela(QStringLiteral("000123-1"), QStringLiteral("10/01/2027"), QStringLiteral("100,00"))
                 << Parcela(QStringLiteral("000123-2"), QStringLiteral("10/02/2027"), QStringLiteral("100,00"))
                 << Parcela(QStringLiteral("000123-3"), QStringLiteral("10/03/2027"), QStringLiteral("100,00")) << R56
                 << kRodape;
        EXPECT_EQ(S(Gerar(c.ids)), S(Texto(esperado)));
    }
}

// Services sold at the till with a term payment have no order behind them: the sale's own
// value and lines stand for the order's.
TEST_P(DesdobramentoFaturaTest, ASaleWithoutAnOrderReportsItsOwnValueAndLines)
{
    // Sale 903 has 80 as its own value and two lines: product 12, of type 1, gives 50 of products,
    // and 13, of type 2, gives 30 of services. It has no device serial, and here the label still
    // prints with nothing after it, unlike on the on-account voucher, which leaves the line out.
    QStringList esperado = kCabecalhoCurto;
    esperado << R56 << QStringLiteral("<fa><ae><n>COMPROVANTE DE PAGAMENTO</n>") << R56
             << QStringLiteral("<fb>14/12/2026 08:05:00") + Sp(13) + u' ' << R56
             << QStringLiteral("<fb>No. CUPOM FISCAL: 000000126") << QStringLiteral("<fb>No. SERIE MFE   : ")
             << QStringLiteral("<fb>PDV             : 002") << QStringLiteral("<fb>OPERADOR        : 005-OPERADOR")
             << QStringLiteral("<fb>CLIENTE         : 00007-MARIA") << R56
             << QStringLiteral("<fb>VALOR TOTAL     : 80,00") << QStringLiteral("<fb>VALOR PRODUTOS  : 50,00")
             << QStringLiteral("<fb>VALOR SERVICOS  : 30,00") << R56
             << QStringLiteral("<fa><ae><n>DESDOBRAMENTO DAS PARCELAS</n>") << R56
             << Parcela(QStringLiteral("No Documento"), QStringLiteral("Vencimento"), QStringLiteral("Valor"))
             << Parcela(QStringLiteral("000126-1"), QStringLiteral("15/01/2027"), QStringLiteral("80,00")) << R56
             << kRodape;
    EXPECT_EQ(S(Gerar(QStringLiteral(R"("nota_id": 903)"))), S(Texto(esperado)));
}

TEST_P(DesdobramentoFaturaTest, WithoutTitlesNothingPrintsAndWithoutIdsItRefuses)
{
    // Four ways to have no instalment: a sale whose title was cancelled, a sale without titles, a
    // sale that does not exist and an order whose title was cancelled. Each gives an empty text
    // and no error.
    for (const char* ids : {R"("nota_id": 901)", R"("nota_id": 902)", R"("nota_id": 12345)", R"("pedido_id": 56)"}) {
        SCOPED_TRACE(ids);
        EXPECT_EQ(S(Gerar(QString::fromLatin1(ids))), "");
    }
    // Zero, negative and absent ids are refused with an error, in contrast to the unknown but
    // valid 12345 above, which just prints nothing.
    for (const char* ids : {R"("nota_id": 0, "pedido_id": 0)", R"("nota_id": -1)", R"("outro": 1)"}) {
        SCOPED_TRACE(ids);
        try {
            Gerar(QString::fromLatin1(ids));
            // Reached only when no exception came. It records the failure without leaving the
            // function, so the remaining ids are still tried. An exception of another type is not
            // caught here and fails the test.
            ADD_FAILURE() << "no error";
        } catch (const core::EValidationError& e) {
            EXPECT_EQ(S(core::ExceptionMessage(e)),
                      "Erro: O Id do cupom ou do pedido deve ser informado. Contate a brivantec!");
        }
    }
}

} // namespace
