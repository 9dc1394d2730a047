/*
 * Builds the till's receipts for opening, closing, withdrawal and supply, and decides whether the
 * session report is printed. Opening and closing share one layout, in which Fechamento() switches
 * the titles, paths and extra sections. The cash added up while the payment table is written goes
 * back to GerarTexto, which compares it with the amount informed at closing.
 * ImprimirRelatorioSessaoCaixa applies the station's setting, asks the operator if needed, builds
 * the text and hands it to TImpressorComprovante. Amounts and counters come ready from the
 * document; only the payment sums and the cash difference are calculated here.
 */
#include "printing/ComprovantesCaixa.h"

#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "core/Rounding.h"
#include "core/StringUtils.h"
#include "data/LocalConfig.h"
#include "printing/ImpressorComprovante.h"

namespace printing {

namespace {

// "mm" is the month and "nn" the minutes; the two must not be swapped.
const QString kDataHora = QStringLiteral("dd/mm/yyyy hh:nn:ss");

} // namespace

// ---- opening and closing ----------------------------------------------------------------

QString TComprovanteAberturaCaixa::GerarTexto()
{
    // Every section appends to this one builder, so moving a call moves its block on the paper.
    core::TStringBuilder sb;
    CabecalhoLongo(sb);
    Linha(sb, kRegua55);
    LinhaCarimbo(sb);
    Linha(sb, kRegua55);
    // The title switches to <fa> and ends with <fb>, so the rows below do not keep its font; its
    // centring ends with the <ae> of the next rule line.
    Linha(sb, Fechamento() ? QStringLiteral("<fa><ac><n>FECHAMENTO DO CAIXA<fb></n>")
                           : QStringLiteral("<fa><ac><n>ABERTURA DO CAIXA<fb></n>"));
    Linha(sb, kRegua55);
    LinhaF(sb, QStringLiteral("Data Movimento       : %s"), DataIso(QStringLiteral("caixa.dt_mov"), QStringLiteral("dd/mm/yyyy")));
    if (Fechamento())
        LinhaF(sb, QStringLiteral("Data/Hora Fechamento : %s"), DataIso(QStringLiteral("caixa.dh_fechamento"), kDataHora));
    else
        LinhaF(sb, QStringLiteral("Data/Hora Abertura   : %s"), DataIso(QStringLiteral("caixa.dh_abertura"), kDataHora));
    LinhaF(sb, QStringLiteral("PDV                  : %.3d"), Inteiro(QStringLiteral("caixa.numero")));
    LinhaF(sb, QStringLiteral("Sessao               : %.6d"), Inteiro(QStringLiteral("caixa.sessao")));
    // The two documents hold the operator's code under different keys, "codigo" at closing and
    // "cod" at opening, while the name has the same path in both. Code 7 prints as "007-" and the
    // name.
    LinhaF(sb, QStringLiteral("Operador(a)          : %.3d-%s"),
           Inteiro(Fechamento() ? QStringLiteral("caixa.operador.codigo") : QStringLiteral("caixa.operador.cod")),
           Texto(QStringLiteral("caixa.operador.nome")));
    Contadores(sb);
    Totalizadores(sb);
    // Writes the payment table and also returns its cash part, so it has to run before the closing
    // block that uses the value.
    const double dinheiro = MeiosPagamento(sb);
    if (Fechamento()) {
        const double informado = Numero(QStringLiteral("totalizadores.vr_fechamento"));
        Linha(sb, kRegua55);
        LinhaF(sb, QStringLiteral("Vr Dinh. Informado: %35.2n"), informado);
        // Negative when less was informed than recorded: 150.00 informed against 152.30 in cash
        // prints -2.30. The rounding is needed here because MeiosPagamento returns its cash sum
        // unrounded.
        LinhaF(sb, QStringLiteral("Diferenca:          %35.2n"), core::RoundCents(informado - dinheiro));
        AcertosPendentes(sb);
    } else {
        Linha(sb, kRegua55);
    }
    Assinaturas(sb, 3);
    LinhasVazias(sb, 1);
    Linha(sb, kRegua55);
    LinhaSelo(sb);
    Rodape(sb);
    return sb.ToString();
}

// Rows are a label of 20 characters and a number right-aligned in 35, together the 55 columns of
// the rule. A new label has to be padded to the same length.
void TComprovanteAberturaCaixa::Contadores(core::IStringBuilder& sb) const
{
    // Writes the title and the three rows common to all counters, from the keys "ini", "fin" and
    // "qtd_total" under `chave`. The number format is joined to the label before formatting, so it
    // must be a single integer placeholder; "%35.6d" shows 123 as 000123 at the right edge.
    const auto bloco = [&](const QString& titulo, const QString& chave, const QString& formatoNumeros) {
        LinhaF(sb, QStringLiteral("<ae><n>CONTADORES - %s</n>"), titulo);
        LinhaF(sb, QStringLiteral("Inicial:            ") + formatoNumeros, Inteiro(chave + QStringLiteral(".ini")));
        LinhaF(sb, QStringLiteral("Final:              ") + formatoNumeros, Inteiro(chave + QStringLiteral(".fin")));
        LinhaF(sb, QStringLiteral("Qtde Total:         %35.4d"), Inteiro(chave + QStringLiteral(".qtd_total")));
    };
    const QString seis = QStringLiteral("%35.6d");

    Linha(sb, kRegua55);
    bloco(QStringLiteral("CFe"), QStringLiteral("contadores.cfe"), seis);
    LinhaF(sb, QStringLiteral("Qtde Emitidos:      %35.4d"), Inteiro(QStringLiteral("contadores.cfe.qtd_emitidos")));
    LinhaF(sb, QStringLiteral("Qtde Cancelados:    %35.4d"), Inteiro(QStringLiteral("contadores.cfe.qtd_cancelados")));

    Linha(sb, kRegua55);
    // Nine digits, as an NFC-e number can have; AcertosPendentes pads the same number alike.
    bloco(QStringLiteral("NFCe"), QStringLiteral("contadores.nfce"), QStringLiteral("%35.9d"));
    LinhaF(sb, QStringLiteral("Qtde Emitidos:      %35.4d"), Inteiro(QStringLiteral("contadores.nfce.qtd_emitidos")));
    LinhaF(sb, QStringLiteral("Qtde Cancelados:    %35.4d"), Inteiro(QStringLiteral("contadores.nfce.qtd_cancelados")));

    Linha(sb, kRegua55);
    bloco(QStringLiteral("ENTREGAS"), QStringLiteral("contadores.entregas"), seis);
    LinhaF(sb, QStringLiteral("Qtde Finalizadas:   %35.4d"), Inteiro(QStringLiteral("contadores.entregas.qtd_finalizadas")));
    LinhaF(sb, QStringLiteral("Qtde Canceladas:    %35.4d"), Inteiro(QStringLiteral("contadores.entregas.qtd_canceladas")));

    // From here on the blocks follow each other without a rule line, and have no rows beyond the
    // three common ones.
    bloco(QStringLiteral("RECEBIMENTOS"), QStringLiteral("contadores.recebimentos"), seis);
    // Payments are counted in the closing report only; the opening report goes straight on to the
    // expenses.
    if (Fechamento())
        bloco(QStringLiteral("PAGAMENTOS"), QStringLiteral("contadores.pagamentos"), seis);
    bloco(QStringLiteral("DESPESAS"), QStringLiteral("contadores.despesas"), seis);
    bloco(QStringLiteral("ADIANTAMENTOS"), QStringLiteral("contadores.adiantamentos"), seis);
    bloco(QStringLiteral("RESSARCIMENTOS"), QStringLiteral("contadores.ressarcimentos"), seis);
}

void TComprovanteAberturaCaixa::Totalizadores(core::IStringBuilder& sb) const
{
    // The labels are padded by hand to 20 characters, which the longest one,
    // "Pagamentos/Despesas:", fills completely. They are read as Latin-1 and become part of the
    // format, so an accent in UTF-8 would print wrongly and a "%" would be taken as a placeholder.
    const auto linha = [&](const char* rotulo, const char* chave) {
        LinhaF(sb, QString::fromLatin1(rotulo) + QStringLiteral("%35.2n"),
               Numero(QStringLiteral("totalizadores.") + QLatin1String(chave)));
    };
    Linha(sb, kRegua55);
    Linha(sb, QStringLiteral("<ae><n>TOTALIZADORES</n>"));
    linha("Venda Bruta Diaria: ", "vr_venda_bruta");
    linha("Cancelamentos:      ", "vr_cancelamentos");
    // Net sales are printed as the document gives them, not worked out from the two rows above.
    linha("Venda Liquida:      ", "vr_venda_liquida");
    Linha(sb, kRegua55);
    linha("Suprimentos:        ", "vr_suprimentos");
    linha("Sangrias:           ", "vr_sangrias");
    linha("Adiantamentos:      ", "vr_adiantamentos");
    linha("Ressarcimentos:     ", "vr_ressarcimentos");
    linha("Recebimentos:       ", "vr_recebimentos");
    linha("Pagamentos/Despesas:", "vr_pagamentos");
}

// Returns the sum of the entries with code "00", which the closing report takes as the cash
// recorded in the till.
double TComprovanteAberturaCaixa::MeiosPagamento(core::IStringBuilder& sb) const
{
    Linha(sb, kRegua55);
    Linha(sb, QStringLiteral("<n>MEIOS PAGAMENTO</n>"));
    LinhaF(sb, QStringLiteral("%-39.39s %15.15s"), QStringLiteral("Forma de Pagamento"), QStringLiteral("Valor (R$)"));
    const core::JsonValue& meios = Dados().Lista(QStringLiteral("meios_pagamentos"));
    if (meios.Size() == 0) {
        // Asterisks fill the row so that an empty table cannot be mistaken for a missing one; 2 +
        // 1 + 36 + 1 + 15 gives the usual 55 columns. The 0 returned makes the closing difference
        // equal to the whole amount informed.
        LinhaF(sb, QStringLiteral("%s-%-36.36s %15.15s"), QStringLiteral("**"), QString(28, u'*'), QString(15, u'*'));
        return 0;
    }
    double total = 0;
    double dinheiro = 0;
    for (int i = 0; i < meios.Size(); ++i) {
        const core::JsonValue& meio = meios.At(i);
        // Kept as the document has it for the comparison below; only the printed copy goes through
        // Campo. The row keeps its 55 columns with a code of two characters.
        const QString codigo = meio.Texto(QStringLiteral("codigo"));
        const double valor = meio.Numero(QStringLiteral("valor"));
        LinhaF(sb, QStringLiteral("%s-%-36.36s %15.2n"), Campo(codigo), TextoDe(meio, QStringLiteral("descricao")),
               valor);
        total += valor;
        // The match is on the exact text, so "0" would not count as cash. Several entries with
        // code "00" add up.
        if (codigo == QLatin1String("00"))
            dinheiro += valor;
    }
    // Binary sums brought back to the cent before they print.
    LinhaF(sb, QStringLiteral("<n>%-39.39s %15.2n</n>"), QStringLiteral("Total"), core::RoundCents(total));
    return dinheiro;
}

// With nothing pending the block leaves no trace, not even its rule line or heading.
void TComprovanteAberturaCaixa::AcertosPendentes(core::IStringBuilder& sb) const
{
    const core::JsonValue& pendentes = Dados().Lista(QStringLiteral("nfce_acertos_pendentes"));
    if (pendentes.Size() == 0)
        return;
    Linha(sb, kRegua55);
    Linha(sb, QStringLiteral("<ae><n>NFC-e AGUARDANDO ACERTO COM A SEFAZ</n>"));
    for (int i = 0; i < pendentes.Size(); ++i) {
        const core::JsonValue& p = pendentes.At(i);
        const bool recusado = p.Booleano(QStringLiteral("recusado"));
        // Number 1234 of series 1 without an answer prints as "NFC-e nº 000001234, série 001 - sem
        // resposta".
        LinhaF(sb, QStringLiteral("NFC-e nº %.9d, série %.3d - %s"), p.Inteiro(QStringLiteral("numero")),
               p.Inteiro(QStringLiteral("serie")),
               recusado ? QStringLiteral("acerto recusado") : QStringLiteral("sem resposta"));
        // An access key has 44 digits, so with its label the line takes 51 of the 55 columns.
        LinhaF(sb, QStringLiteral("Chave: %s"), TextoDe(p, QStringLiteral("chave")));
        // Runs of whitespace shrink to one space, so a message of blanks alone counts as empty.
        // Campo comes before the wrapping, so that a "<" counts as one column when the lines are
        // broken; Linha escapes it afterwards.
        const QString mensagem = TextoDe(p, QStringLiteral("mensagem")).simplified();
        // The message is printed for refused entries only; one still without an answer gets just
        // the two lines above.
        if (recusado && !mensagem.isEmpty())
            for (const QString& linha : core::TString::WordWrap(mensagem, 55))
                Linha(sb, linha);
    }
}

// ---- withdrawal and supply ----------------------------------------------------------------

QString TComprovanteSangria::GerarTexto()
{
    // The title comes from Titulo(), so the rest of the layout does not depend on the kind of
    // operation. Unlike the session report, it reads the operator at the top of the document, not
    // under "caixa", and prints no seal line.
    core::TStringBuilder sb;
    CabecalhoLongo(sb);
    Linha(sb, kRegua55);
    LinhaCarimbo(sb);
    Linha(sb, kRegua55);
    Linha(sb, Titulo());
    Linha(sb, kRegua55);
    LinhaF(sb, QStringLiteral("Data/Hora       : %s "), DataIso(QStringLiteral("data_hora"), kDataHora));
    LinhaF(sb, QStringLiteral("PDV             : %.3d"), Inteiro(QStringLiteral("caixa.numero")));
    // Printed without leading zeros, whereas the session report pads the same number to six
    // digits.
    LinhaF(sb, QStringLiteral("Sessao          : %d"), Inteiro(QStringLiteral("caixa.sessao")));
    LinhaF(sb, QStringLiteral("Operador(a)     : %.3d-%s"), Inteiro(QStringLiteral("operador.cod")),
           Texto(QStringLiteral("operador.nome")));
    LinhaF(sb, QStringLiteral("Forma Pagamento : %s-%s"), Texto(QStringLiteral("pgto.codigo")),
           Texto(QStringLiteral("pgto.descricao")));
    LinhaF(sb, QStringLiteral("Valor           : %-27.2n"), Numero(QStringLiteral("valor")));
    LinhaF(sb, QStringLiteral("Motivo          : %s"), Texto(QStringLiteral("motivo")));
    Linha(sb, kRegua55);
    // One blank line more before each signature than in the session report.
    Assinaturas(sb, 4);
    Rodape(sb);
    return sb.ToString();
}

QString TComprovanteSangria::Titulo() const
{
    // Both titles must end with bold off and the font back to <fb>, or the rows after them would
    // print in the style of the title.
    return QStringLiteral("<ac><n><fa>SANGRIA<fb></n>");
}

QString TComprovanteSuprimento::Titulo() const
{
    return QStringLiteral("<ac><n><fa>SUPRIMENTO</n><fb>");
}

// ---- the printing policy ----------------------------------------------------------------

bool ImprimirRelatorioSessaoCaixa(TRelatorioSessaoCaixa relatorio, int numeroCaixa, int sessao,
                                  TDadosComprovantePtr dados)
{
    // True only when the report was really printed. A setting that turns it off, a refusal by the
    // operator and a failed print all return false, and only the log tells the last two apart.
    const bool abertura = relatorio == TRelatorioSessaoCaixa::Abertura;
    const QString nome = abertura ? QStringLiteral("abertura") : QStringLiteral("fechamento");
    // 0, also the default when nothing is set, asks the operator; 1 prints without asking; any
    // other value skips the report without a question or a log entry.
    const int politica = data::LocalConfig()->ReadInteger(QStringLiteral("Miscelaneas.ImprimirRelAbertFechCaixa"), 0);
    if (politica != 0 && politica != 1)
        return false;
    if (politica == 0
        && !core::MensagensOperador().Perguntar(QStringLiteral("Deseja imprimir?"), QStringLiteral("Vendalux - Caixa"))) {
        core::Logger()->Log(core::LogLevel::Debug,
                            core::Format(QStringLiteral("Operador decidiu não imprimir o relatório de %s do caixa. "
                                                        "(No. Caixa: %d, No. Sessão: %d)"),
                                         nome, numeroCaixa, sessao));
        return false;
    }
    // The till and session numbers received as parameters go only to the log; the printed ones
    // come from the document.
    core::Logger()->Log(core::LogLevel::Debug,
                        core::Format(QStringLiteral("Imprimindo relatório de %s do caixa. (No. Caixa: %d, No. Sessão: %d)"),
                                     nome, numeroCaixa, sessao));
    // The document is moved into the one builder that is created, so `dados` must not be used
    // after this choice.
    IComprovantePtr comprovante;
    if (abertura)
        comprovante = std::make_shared<TComprovanteAberturaCaixa>(std::move(dados));
    else
        comprovante = std::make_shared<TComprovanteFechamentoCaixa>(std::move(dados));
    // The text is built only now, after the setting and the operator have allowed it, so its stamp
    // shows the time of printing and not that of the question.
    if (TImpressorComprovante::Imprimir(comprovante->GerarTexto()))
        return true;
    core::Logger()->Log(core::LogLevel::Warn,
                        core::Format(QStringLiteral("O relatório de %s do caixa não foi impresso. "
                                                    "(No. Caixa: %d, No. Sessão: %d)"),
                                     nome, numeroCaixa, sessao));
    return false;
}

} // namespace printing
