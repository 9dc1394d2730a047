/*
 * Builds the printable text of the receipts for money settled at the till outside a sale. Each
 * GerarTexto reads amounts, names and dates from the document by dotted path and appends lines to
 * a local string builder, so the order of the calls is the order on paper. The shared blocks of
 * the base class are const and write to the builder they are handed, which is how the receipts can
 * combine or skip them freely. Totals due are computed here from their parts and rounded to the
 * cent before they are printed or compared. The finished text is returned to the caller.
 */
#include "printing/ComprovantesLiquidacao.h"

#include <algorithm>
#include <cmath>

#include "core/Rounding.h"
#include "core/ZvFunc.h"

namespace printing {

namespace {

const QString kData = QStringLiteral("dd/mm/yyyy");
// In this pattern mm is the month and nn the minutes; mm in the time part would print the month.
const QString kDataHora = QStringLiteral("dd/mm/yyyy hh:nn:ss");
// The payment receipt's three columns: label, sign marker, amount.
const QString kTresColunas = QStringLiteral("%-26.26s %8.8s %12.12s");
// The markers fill the 8-wide middle column of kTresColunas, right-aligned. The pattern adds up to
// 26 + 1 + 8 + 1 + 12 = 48 columns, the width of the payment receipt.
const QString kMais = QStringLiteral("(+) R$");
const QString kMenos = QStringLiteral("(-) R$");
const QString kIgual = QStringLiteral("(=) R$");

// Gives the amount as text because the column patterns take it as a string (%12.12s, %15.15s). The
// precision there cuts a text longer than the column, so the width has to fit the largest amount.
QString Valor(double valor)
{
    return core::zvfunc::FormatNumber(core::RoundCents(valor), 2);
}

} // namespace

// regua and larguraData go together: callers pass 31 with the 55-column rule and 24 with the
// 48-column one. The title comes in with its tags, since the receipts do not all close them the
// same way.
void TComprovanteLiquidacao::Cabeca(core::IStringBuilder& sb, const QString& regua, int larguraData,
                                    const QString& sigla, const QString& pathNumero, const QString& linhaTitulo) const
{
    CabecalhoLongo(sb);
    Linha(sb, regua);
    LinhaCarimbo(sb, sigla, pathNumero, larguraData);
    Linha(sb, regua);
    Linha(sb, linhaTitulo);
    Linha(sb, regua);
}

// Fixed to 55 columns, so the 48-column payment receipt calls Cabeca itself. The last argument is
// a path prefix such as "pagador", not the party's name.
void TComprovanteLiquidacao::Inicio(core::IStringBuilder& sb, const QString& sigla, const QString& pathNumero,
                                    const QString& titulo, const QString& cabecaPessoa, const QString& pessoa) const
{
    Cabeca(sb, kRegua55, 31, sigla, pathNumero, QStringLiteral("<fa><ac><n>%1</n><fb>").arg(titulo));
    Linha(sb, QStringLiteral("<n>%1</n>").arg(cabecaPessoa));
    Pessoa(sb, pessoa);
}

// The prefix picks the party: "cedente" reads "cedente.codigo", "cedente.nome" and
// "cedente.cpf_cnpj". The code is padded to five digits, 42 printing as 00042.
void TComprovanteLiquidacao::Pessoa(core::IStringBuilder& sb, const QString& pessoa) const
{
    LinhaF(sb, QStringLiteral("Nome: %.5d - %s"), Inteiro(pessoa + QStringLiteral(".codigo")),
           Texto(pessoa + QStringLiteral(".nome")));
    LinhaF(sb, QStringLiteral("CPF/CNPJ: %s"), TextoCpfCnpj(Texto(pessoa + QStringLiteral(".cpf_cnpj"))));
}

// The amount comes from the caller, already rounded, and is not read again from the document, so
// this block and the lines the caller prints later show the same figure.
void TComprovanteLiquidacao::Detalhamento(core::IStringBuilder& sb, const QString& cabeca, const QString& operacao,
                                          double valor) const
{
    Linha(sb, kRegua55);
    Linha(sb, QStringLiteral("<n>%1</n>").arg(cabeca));
    LinhaF(sb, QStringLiteral("No. Controle       : %.6d"), Inteiro(operacao + QStringLiteral(".numero")));
    LinhaF(sb, QStringLiteral("Data Lancamento    : %s"), DataNumero(operacao + QStringLiteral(".dh_lanc"), kData));
    LinhasVazias(sb, 1);
    LinhaF(sb, QStringLiteral("Valor Total     (=): %12.2n"), valor);
}

// Pads to fixed digits: till 2 in session 15 prints "PDV: 002 Sessao: 000015". The payment receipt
// writes its own version because it adds the date and time to this line.
void TComprovanteLiquidacao::IdentificacaoCaixa(core::IStringBuilder& sb) const
{
    LinhaF(sb, QStringLiteral("PDV: %.3d Sessao: %.6d"), Inteiro(QStringLiteral("caixa.numero")),
           Inteiro(QStringLiteral("caixa.sessao")));
    LinhaF(sb, QStringLiteral("Operador(a): %s"), Texto(QStringLiteral("caixa.operador.nome")));
}

// Shared by the title receipt, the expense and the advance. The payment receipt lists its payments
// in 48 columns and the refund prints one cash line, so neither calls it.
void TComprovanteLiquidacao::DetalhamentoPagamento(core::IStringBuilder& sb) const
{
    Linha(sb, kRegua55);
    Linha(sb, QStringLiteral("<n>DETALHAMENTO DO PAGAMENTO</n>"));
    ListaPagamentos(sb);
}

// Ends the expense and the advance. A receipt that needs a heading or another seal line between
// these steps has to spell the sequence out.
void TComprovanteLiquidacao::Fecho(core::IStringBuilder& sb) const
{
    Linha(sb, kRegua55);
    IdentificacaoCaixa(sb);
    LinhaSelo(sb);
    Rodape(sb);
}

// ---- receipt of a title ----------------------------------------------------------------

QString TComprovanteRecebimento::GerarTexto()
{
    // Completes the path with the "recbto." prefix: valor("vr_juros") reads "recbto.vr_juros".
    const auto valor = [this](const char* campo) { return Numero(QStringLiteral("recbto.") + QLatin1String(campo)); };
    // The rebate lowers what is due, like the discount.
    const double devido = core::RoundCents(valor("vr_nominal") - valor("vr_abatimento") + valor("vr_juros")
                                           + valor("vr_multa") - valor("vr_desconto"));
    core::TStringBuilder sb;
    // The number after the sigla is the title receipt's own, at "recbto.numero"; the other
    // receipts here take it from "numero" at the top of the document.
    Inicio(sb, QStringLiteral("REC"), QStringLiteral("recbto.numero"), QStringLiteral("COMPROVANTE DE RECEBIMENTO"),
           QStringLiteral("IDENTIFICACAO DO PAGADOR"), QStringLiteral("pagador"));
    Linha(sb, kRegua55);
    Linha(sb, QStringLiteral("<n>DETALHAMENTO DO RECEBIMENTO</n>"));
    LinhaF(sb, QStringLiteral("Nº Documento       : %.6d"), Inteiro(QStringLiteral("recbto.numero")));
    LinhaF(sb, QStringLiteral("Data Pagamento     : %s"), DataNumero(QStringLiteral("recbto.dt_pgto"), kData));
    LinhasVazias(sb, 1);
    LinhaF(sb, QStringLiteral("Valor Nominal   (+): %12.2n"), valor("vr_nominal"));
    LinhaF(sb, QStringLiteral("Valor Abatim.   (-): %12.2n"), valor("vr_abatimento"));
    LinhaF(sb, QStringLiteral("Valor Juros     (+): %12.2n"), valor("vr_juros"));
    LinhaF(sb, QStringLiteral("Valor Multa     (+): %12.2n"), valor("vr_multa"));
    LinhaF(sb, QStringLiteral("Valor Desconto  (-): %12.2n"), valor("vr_desconto"));
    // The total is computed, not read. With nominal 100.00, rebate 10.00, interest 2.00, fine 1.00
    // and discount 3.00 it prints 90.00, so the signs in the labels above must match the formula.
    LinhaF(sb, QStringLiteral("Valor Total     (=): %12.2n"), devido);
    DetalhamentoPagamento(sb);
    // When the document says an advance was generated, the line is labelled Adiantamento instead
    // of Troco. The amount due is passed in either case.
    LinhaTroco(sb,
               Dados().Booleano(QStringLiteral("gerado_adiantamento")) ? QStringLiteral("Adiantamento")
                                                                       : QStringLiteral("Troco"),
               devido);
    // Written out instead of calling Fecho, because a heading goes between the rule and the till's
    // lines.
    Linha(sb, kRegua55);
    Linha(sb, QStringLiteral("<n>IDENTIFICACAO DO CAIXA</n>"));
    IdentificacaoCaixa(sb);
    LinhaSelo(sb);
    Rodape(sb);
    return sb.ToString();
}

// ---- payment of a payable ----------------------------------------------------------------

QString TComprovantePagamento::GerarTexto()
{
    const auto valor = [this](const char* campo) { return Numero(QStringLiteral("titulo.") + QLatin1String(campo)); };
    // A payable has no rebate here. Nominal 200.00, interest 6.00, fine 4.00 and discount 5.00
    // give 205.00.
    const double devido =
        core::RoundCents(valor("vr_nominal") + valor("vr_juros") + valor("vr_multa") - valor("vr_desconto"));
    // Taken once, so the total line and the change below rest on the same sum.
    const double pago = TotalPagamentos();

    // Whole days late, never negative; without both dates there is nothing to count.
    int64_t diasAtraso = 0;
    // An empty text from DataNumero marks a date that cannot be used, and such a date must not
    // enter the subtraction. Dates are day counts whose fraction is the time: due 45000 and paid
    // 45003.75 differ by 3.75, which truncates to 3 days. Payment before the due date gives a
    // negative number, raised to 0.
    if (!DataNumero(QStringLiteral("titulo.dt_pgto"), kData).isEmpty()
        && !DataNumero(QStringLiteral("titulo.dt_vencto"), kData).isEmpty())
        diasAtraso = std::max<int64_t>(
            0, static_cast<int64_t>(std::trunc(Numero(QStringLiteral("titulo.dt_pgto"))
                                               - Numero(QStringLiteral("titulo.dt_vencto")))));

    core::TStringBuilder sb;
    Cabeca(sb, kRegua48, 24, QStringLiteral("PAG"), QStringLiteral("numero"),
           QStringLiteral("<fa><ac><n>COMPROVANTE DE PAGAMENTO</n><fb>"));
    Linha(sb, QStringLiteral("<n>IDENTIFICACAO DO CEDENTE</n>"));
    Pessoa(sb, QStringLiteral("cedente"));
    Linha(sb, kRegua48);
    Linha(sb, QStringLiteral("<n>DETALHAMENTO DO TITULO</n>"));
    Linha(sb, kRegua48);
    LinhaF(sb, QStringLiteral("Nº Documento       : %s"), Texto(QStringLiteral("titulo.numero")));
    LinhaF(sb, QStringLiteral("Data Emissao       : %s"), DataNumero(QStringLiteral("titulo.dt_emissao"), kData));
    LinhaF(sb, QStringLiteral("Data Vencimento    : %s"), DataNumero(QStringLiteral("titulo.dt_vencto"), kData));
    LinhaF(sb, QStringLiteral("Data Pagamento     : %s"), DataNumero(QStringLiteral("titulo.dt_pgto"), kData));
    LinhaF(sb, QStringLiteral("Dias de Atraso     : %d"), diasAtraso);
    LinhasVazias(sb, 1);
    // The pattern is put together before LinhaF formats it, so the tag stands outside the three
    // columns and does not shift them.
    const QString valores = QStringLiteral("<ae>") + kTresColunas;
    LinhaF(sb, valores, QStringLiteral("Valor Nominal"), kMais, Valor(valor("vr_nominal")));
    LinhaF(sb, valores, QStringLiteral("Valor Juros"), kMais, Valor(valor("vr_juros")));
    LinhaF(sb, valores, QStringLiteral("Valor Multa"), kMais, Valor(valor("vr_multa")));
    LinhaF(sb, valores, QStringLiteral("Valor Desconto"), kMenos, Valor(valor("vr_desconto")));
    LinhaF(sb, valores, QStringLiteral("Valor Total"), kIgual, Valor(devido));
    Linha(sb, kRegua48);
    Linha(sb, QStringLiteral("<n>DETALHAMENTO DO PAGAMENTO</n>"));
    Linha(sb, kRegua48);
    // The headings go through the same pattern as the rows, with an empty marker, to stay aligned
    // with them.
    LinhaF(sb, kTresColunas, QStringLiteral("Descrição"), QString(), QStringLiteral("Valor"));
    // With no payments the loop adds no rows, but the dashes, the total and the change line still
    // print.
    const core::JsonValue& pagamentos = Dados().Lista(QStringLiteral("pagamentos"));
    for (int i = 0; i < pagamentos.Size(); ++i) {
        const core::JsonValue& p = pagamentos.At(i);
        LinhaF(sb, kTresColunas, TextoDe(p, QStringLiteral("descricao")), kMais,
               Valor(p.Numero(QStringLiteral("valor"))));
    }
    const QString negrito = QStringLiteral("<n>") + kTresColunas + QStringLiteral("</n>");
    // Twelve dashes fill the amount column exactly.
    LinhaF(sb, negrito, QString(), QString(), QString(12, u'-'));
    LinhaF(sb, negrito, QStringLiteral("Total"), kIgual, Valor(pago));
    // Change exists only when more was paid than is due: 210.00 paid against 205.00 leaves 5.00.
    // An exact or smaller payment prints zero with the equals marker, so the line is there in both
    // cases.
    if (core::CompareValue(devido, pago) < 0)
        LinhaF(sb, kTresColunas, QStringLiteral("Troco"), kMenos, Valor(Troco(devido, pago)));
    else
        LinhaF(sb, kTresColunas, QStringLiteral("Troco"), kIgual, Valor(0));
    Linha(sb, kRegua48);
    Linha(sb, QStringLiteral("<n>IDENTIFICACAO DO CAIXA</n>"));
    Linha(sb, kRegua48);
    LinhaF(sb, QStringLiteral("PDV: %.3d Sessao: %.6d D/H: %s"), Inteiro(QStringLiteral("caixa.numero")),
           Inteiro(QStringLiteral("caixa.sessao")), Agora());
    LinhaF(sb, QStringLiteral("Operador(a): %s"), Texto(QStringLiteral("caixa.operador.nome")));
    // Prints the document's md5 text as it stands, on a line of its own, in place of the LinhaSelo
    // used by most of the other receipts.
    Linha(sb, QStringLiteral("AUT: ") + Texto(QStringLiteral("md5")));
    Rodape(sb);
    return sb.ToString();
}

// ---- expense -------------------------------------------------------------------------------

QString TComprovanteDespesa::GerarTexto()
{
    core::TStringBuilder sb;
    // An expense names no party, so this starts from Cabeca and not from Inicio.
    Cabeca(sb, kRegua55, 31, QStringLiteral("DSP"), QStringLiteral("numero"),
           QStringLiteral("<ac><fa><n>COMPROVANTE DE DESPESA</n><ae><fb>"));
    LinhaF(sb, QStringLiteral("No. Controle    : %.6d"), Inteiro(QStringLiteral("numero")));
    // The dates of this receipt go through DataIso, while the others use DataNumero, so the
    // document must carry them in the form DataIso reads. The accrual prints month and year alone,
    // such as 03/2024.
    LinhaF(sb, QStringLiteral("Competência     : %s "), DataIso(QStringLiteral("dt_competencia"), QStringLiteral("mm/yyyy")));
    LinhaF(sb, QStringLiteral("Data Movimento  : %s "), DataIso(QStringLiteral("dh_mov"), kDataHora));
    LinhaF(sb, QStringLiteral("Data Lancamento : %s "), DataIso(QStringLiteral("dh_lanc"), kData));
    LinhaF(sb, QStringLiteral("Valor           : %-27.2n"), Numero(QStringLiteral("valor")));
    LinhaF(sb, QStringLiteral("Descricao       : %s"), Texto(QStringLiteral("descricao")));
    DetalhamentoPagamento(sb);
    // The signatures stand between the payments and the till's lines, so they must be written
    // before Fecho. No change line is printed for an expense.
    Assinaturas(sb, 4);
    LinhasVazias(sb, 2);
    Fecho(sb);
    return sb.ToString();
}

// ---- customer advance ----------------------------------------------------------------------

QString TComprovanteAdiantamento::GerarTexto()
{
    // Rounded once; the detail block and the change line both use this value.
    const double valor = core::RoundCents(Numero(QStringLiteral("adiantamento.valor")));
    core::TStringBuilder sb;
    Inicio(sb, QStringLiteral("ADI"), QStringLiteral("numero"), QStringLiteral("COMPROVANTE DE ADIANTAMENTO"),
           QStringLiteral("IDENTIFICACAO DO CLIENTE"), QStringLiteral("pagador"));
    Detalhamento(sb, QStringLiteral("DETALHAMENTO DO ADIANTAMENTO"), QStringLiteral("adiantamento"), valor);
    DetalhamentoPagamento(sb);
    LinhaTroco(sb, QStringLiteral("Troco"), valor);
    Fecho(sb);
    return sb.ToString();
}

// ---- refund --------------------------------------------------------------------------------

QString TComprovanteRessarcimento::GerarTexto()
{
    const double valor = core::RoundCents(Numero(QStringLiteral("ressarcimento.valor")));
    // 39 + 1 + 15 columns make the 55 of the rule.
    const QString colunas = QStringLiteral("%-39.39s %15.15s");
    core::TStringBuilder sb;
    // The party is read from "recebedor", since here the customer gets the money; the title
    // receipt and the advance read "pagador".
    Inicio(sb, QStringLiteral("RES"), QStringLiteral("numero"), QStringLiteral("COMPROVANTE DE RESSARCIMENTO"),
           QStringLiteral("IDENTIFICACAO DO CLIENTE"), QStringLiteral("recebedor"));
    Detalhamento(sb, QStringLiteral("DETALHAMENTO DO RESSARCIMENTO"), QStringLiteral("ressarcimento"), valor);
    Linha(sb, kRegua55);
    Linha(sb, QStringLiteral("<n>DETALHAMENTO DO PAGAMENTO</n>"));
    // A refund is always paid in cash, whatever else the document carries.
    LinhaF(sb, colunas, QStringLiteral("Forma de Pagamento"), QStringLiteral("Valor"));
    LinhaF(sb, colunas, QStringLiteral("Dinheiro"), Valor(valor));
    LinhaF(sb, QStringLiteral("<n>") + colunas + QStringLiteral("</n>"), QStringLiteral("Total R$"), Valor(valor));
    // The ending is spelled out instead of calling Fecho: room to sign and the recipient's
    // signature line come first, and the seal line has its own pattern of 20 + 1 + 32 = 53
    // columns.
    Linha(sb, kRegua55);
    LinhasVazias(sb, 4);
    Linha(sb, QStringLiteral("Ass Recebedor : ____________________________________"));
    LinhasVazias(sb, 1);
    Linha(sb, kRegua55);
    IdentificacaoCaixa(sb);
    // The whole seal, so the printed one can be checked against the row.
    LinhaF(sb, QStringLiteral("%-20.20s %32.32s"), Agora(), Texto(QStringLiteral("md5")));
    Rodape(sb);
    return sb.ToString();
}

} // namespace printing
