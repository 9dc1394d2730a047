/*
 * Turns the fields of one payment answer into typed values, voucher texts and a stored record.
 * Plain getters read one field by its key; operation, card type, financing and confirmation take
 * their own field when the answer carries it and otherwise derive it from other fields. Voucher
 * texts are put together from numbered lines, and ObterVias chooses which of them serves each
 * copy. Values are worked out at each call rather than kept; the state added here is the
 * confirmation status and two printing flags, which ToJSON and FromJSON carry along with the
 * file's own content.
 */
#include "tef/Transacao.h"

#include <QJsonValue>
#include <QRegularExpression>
#include <vector>

#include "core/Format.h"
#include "core/Rounding.h"
#include "tef/TiposTransacaoTef.h"

namespace tef {

namespace {

const QString kChaveEmImpressao = QStringLiteral("comprovante_em_impressao");

// Beyond the ceiling as the reader takes the value, or a number too long to be read at all.
bool AlemDoTeto(const QString& valor, int teto)
{
    // toInt fails both on text and on a number too large for an int, so the pattern tells them
    // apart: "99999999999" counts as beyond the ceiling, while "abc" and an empty value do not.
    bool ok = false;
    const int n = valor.toInt(&ok);
    if (ok)
        return n > teto;
    static const QRegularExpression numero(QStringLiteral("^\\+?[0-9]+$"));
    return numero.match(valor).hasMatch();
}

} // namespace

// The empty type is refused first because splitting an empty list yields one empty element, which
// would match it. Elements are not trimmed, so a list must be written without spaces after its
// commas.
bool TipoTransacaoEntre(const QString& tipo, const QString& lista)
{
    // Whole elements: "1" is not among "10,11".
    return !tipo.isEmpty() && lista.split(u',').contains(tipo);
}

std::shared_ptr<TTransacao> TTransacao::DeTexto(const QString& texto)
{
    auto transacao = std::make_shared<TTransacao>();
    transacao->DefinirTexto(texto);
    return transacao;
}

QString TTransacao::GetHeader() const { return Valor(campo::kHeader); }
QString TTransacao::GetIdentificacao() const { return Valor(campo::kIdentificacao); }
QString TTransacao::GetDocumento() const { return Valor(campo::kDocumento); }
QString TTransacao::GetCodigoRetorno() const { return Valor(campo::kCodigoRetorno); }
QString TTransacao::GetMensagemOperador() const { return Valor(campo::kMensagemOperador); }
QString TTransacao::GetMensagemCliente() const { return Valor(campo::kMensagemCliente); }
QString TTransacao::GetRede() const { return Valor(campo::kRede); }
QString TTransacao::GetTipoTransacao() const { return Valor(campo::kTipoTransacao); }
QString TTransacao::GetNSU() const { return Valor(campo::kNSU); }
QString TTransacao::GetNumeroAutorizacao() const { return Valor(campo::kAutorizacao); }
QString TTransacao::GetNSUTransacaoCancelada() const { return Valor(campo::kNSUCancelada); }
QString TTransacao::GetCampo027() const { return Valor(campo::kCampo027); }
QString TTransacao::GetNomeCartao() const { return Valor(campo::kNomeCartao); }
QString TTransacao::GetCodFormaPgto() const { return Valor(campo::kCodFormaPgto); }
QString TTransacao::GetDescFormaPgto() const { return Valor(campo::kDescFormaPgto); }
core::DateTime TTransacao::GetDataTransacao() const { return LerData(campo::kDataTransacao); }
core::DateTime TTransacao::GetHoraTransacao() const { return LerHora(campo::kHoraTransacao); }
core::DateTime TTransacao::GetData024() const { return LerData(campo::kData024); }
int TTransacao::GetQtdeParcelas() const { return LerInteiro(campo::kQtdeParcelas, 1); }
double TTransacao::GetValor() const { return LerValor(campo::kValor); }
double TTransacao::GetValorDesconto() const { return LerValor(campo::kValorDesconto); }
// The default -1 stands for a missing field; ObterVias then fills both copies, and TemComprovante
// goes by the line count instead.
int TTransacao::GetViasComprovante() const { return LerInteiro(campo::kViasComprovante, -1); }

int TTransacao::GetOperacao() const
{
    if (Contem(campo::kOperacao))
        return LerInteiro(campo::kOperacao);
    // Without the field, type and header decide together: type 10 gives 1 under CRT and 51 under
    // CNC, while type 60 gives 0 under either header.
    if (!TipoTransacaoEntre(GetTipoTransacao(), TTiposTransacaoTef::kVendasCartao))
        return 0;
    const QString header = GetHeader();
    if (header == QLatin1String("CRT"))
        return 1;
    if (header == QLatin1String("CNC"))
        return 51;
    return 0;
}

int TTransacao::GetTipoCartao() const
{
    if (Contem(campo::kTipoCartao))
        return LerInteiro(campo::kTipoCartao);
    // Derived from the type alone: 11 gives 1, 23 gives 2, 60 gives 3, and a type in none of the
    // lists, such as 41, gives 0.
    const QString tipo = GetTipoTransacao();
    if (TipoTransacaoEntre(tipo, TTiposTransacaoTef::kCredito))
        return 1;
    if (TipoTransacaoEntre(tipo, TTiposTransacaoTef::kDebito))
        return 2;
    if (TipoTransacaoEntre(tipo, TTiposTransacaoTef::kVoucher))
        return 3;
    return 0;
}

int TTransacao::GetTipoFinanciamento() const
{
    if (Contem(campo::kTipoFinanciamento))
        return LerInteiro(campo::kTipoFinanciamento);
    // The order of the tests matters. Type 10 gives 1 even when the instalment field is present,
    // and that field in turn outranks the later-dated types: type 21 gives 3 with "0" in it, 2
    // with another value, and 4 only when it is absent.
    const QString tipo = GetTipoTransacao();
    if (TipoTransacaoEntre(tipo, TTiposTransacaoTef::kAVista))
        return 1;
    if (Contem(campo::kParcelamentoLoja))
        return Valor(campo::kParcelamentoLoja) == QLatin1String("0") ? 3 : 2;
    if (TipoTransacaoEntre(tipo, TTiposTransacaoTef::kPreDatado))
        return 4;
    return 0;
}

int TTransacao::GetTipoConfirmacao() const
{
    if (Contem(campo::kTipoConfirmacao))
        return LerInteiro(campo::kTipoConfirmacao);
    return LerInteiro(campo::kQtdeLinhasVia1, 0) > 0 ? 2 : 1;
}

bool TTransacao::TemComprovante() const
{
    // A copies value from 1 to 3 is enough by itself; 0, or -1 for a missing field, leaves the
    // decision to the count of 029 lines.
    const int vias = GetViasComprovante();
    if (vias >= 1 && vias <= 3)
        return true;
    return LerInteiro(campo::kQtdeLinhasComprovante, 0) > 0;
}

QString TTransacao::TextoLinhas(const QString& qtde, const QString& linha) const
{
    // An absent count is no voucher rather than an error.
    const int n = LerInteiro(qtde, 0);
    // Checked before the vectors are sized, so a wild count from the file cannot ask for the
    // memory.
    if (n > kMaxLinhasComprovante)
        LevantarErroTef(kTefInconsistencia);
    if (n <= 0)
        return {};
    // One pass over the file, the first line of each number kept as a key lookup finds it: a
    // long file costs its length, not its length times the count.
    std::vector<QString> valores(static_cast<size_t>(n));
    std::vector<bool> achadas(static_cast<size_t>(n));
    const QString prefixo = linha + u'-';
    for (const QString& l : Linhas()) {
        const qsizetype igual = l.indexOf(u'=');
        if (igual < 0)
            continue;
        const QStringView chave = QStringView(l).left(igual).trimmed();
        // The key must be the prefix plus exactly three characters: for "029-" that is seven, so
        // "029-01" and "029-0001" are passed over.
        if (chave.size() != prefixo.size() + 3 || !chave.startsWith(prefixo))
            continue;
        int numero = 0;
        for (const QChar c : chave.mid(prefixo.size())) {
            if (c < u'0' || c > u'9') {
                // Zero marks a suffix that is not all digits, such as "02a"; the range test below
                // then drops the line.
                numero = 0;
                break;
            }
            numero = numero * 10 + (c.unicode() - u'0');
        }
        // Found lines are flagged apart from their values because a first line may be empty, and a
        // later duplicate must not replace it.
        if (numero < 1 || numero > n || achadas[static_cast<size_t>(numero - 1)])
            continue;
        achadas[static_cast<size_t>(numero - 1)] = true;
        // The cut is at the first equals sign, so others inside the voucher text survive.
        valores[static_cast<size_t>(numero - 1)] = QStringView(l).mid(igual + 1).trimmed().toString();
    }
    QString texto;
    for (QString& valor : valores) {
        valor.remove(u'"');
        texto += valor + QStringLiteral("\r\n");
    }
    return texto;
}

QString TTransacao::ContagemInvalida() const
{
    const std::pair<const QString&, int> contagens[] = {
        {campo::kQtdeLinhasComprovante, kMaxLinhasComprovante}, {campo::kQtdeLinhasVia1Reduzida, kMaxLinhasComprovante},
        {campo::kQtdeLinhasVia1, kMaxLinhasComprovante},        {campo::kQtdeLinhasVia2, kMaxLinhasComprovante},
        {campo::kQtdeParcelas, kMaxParcelas},
    };
    // The raw text is compared, not a converted number, so an unreadably long count is still
    // caught and can be quoted whole. With several bad counts, the table's order decides which one
    // is named.
    for (const auto& [chave, teto] : contagens) {
        const QString valor = Valor(chave);
        if (AlemDoTeto(valor, teto))
            return chave + QStringLiteral(" = ") + valor;
    }
    return {};
}

QString TTransacao::GetTextoComprovante() const { return TextoLinhas(campo::kQtdeLinhasComprovante, QStringLiteral("029")); }
QString TTransacao::GetTextoVia1Reduzida() const { return TextoLinhas(campo::kQtdeLinhasVia1Reduzida, QStringLiteral("711")); }
QString TTransacao::GetTextoVia1() const { return TextoLinhas(campo::kQtdeLinhasVia1, QStringLiteral("713")); }
QString TTransacao::GetTextoVia2() const { return TextoLinhas(campo::kQtdeLinhasVia2, QStringLiteral("715")); }

void TTransacao::ObterVias(QString& via1, QString& via2) const
{
    // Both are emptied first, so a copy that was not asked for returns empty instead of the
    // caller's earlier text. The value 1 fills the first, 2 the second, 3 or -1 both, and 0
    // neither.
    via1.clear();
    via2.clear();
    const int vias = GetViasComprovante();
    if (vias == -1 || vias == 1 || vias == 3) {
        if (GetHeader() == QLatin1String("CRT")) {
            // The capabilities are a bit mask: 20 holds the bit of value 16, 15 does not. The
            // reduced copy needs that bit and lines of its own, and is considered under the CRT
            // header only.
            const bool reduzida = (LerInteiro(campo::kCapacidadesAutomacao, 0) & 16) != 0 &&
                                  LerInteiro(campo::kQtdeLinhasVia1Reduzida, 0) > 0;
            if (reduzida)
                via1 = GetTextoVia1Reduzida();
            else if (LerInteiro(campo::kQtdeLinhasVia1, 0) != 0)
                via1 = GetTextoVia1();
            else
                via1 = GetTextoComprovante();
        } else {
            via1 = LerInteiro(campo::kQtdeLinhasVia1, 0) > 0 ? GetTextoVia1() : GetTextoComprovante();
        }
    }
    // The second copy falls back to the general 029 text when it has no lines of its own. Should
    // its count raise the ceiling error, via1 may already be filled.
    if (vias == -1 || vias == 2 || vias == 3)
        via2 = LerInteiro(campo::kQtdeLinhasVia2, 0) > 0 ? GetTextoVia2() : GetTextoComprovante();
}

QString TTransacao::GetTextoCancelamento() const
{
    QString texto = QStringLiteral("Transação TEF cancelada:\r\n");
    texto += core::Format(QStringLiteral("  Rede: %s\r\n"), GetRede());
    texto += core::Format(QStringLiteral("  NSU: %s"), GetNSU());
    // A garbled amount must not hide the text that tells the operator the card was undone.
    double valor = 0;
    try {
        valor = GetValor();
    } catch (const std::exception&) {
    }
    // An amount that could not be read is still zero here, so its line is left out. The line break
    // is added with the amount, so the text never ends in one.
    if (!core::IsZero(valor, 0.00001))
        texto += QStringLiteral("\r\n") + core::Format(QStringLiteral("  Valor: %.2m"), valor);
    return texto;
}

void TTransacao::ToJSON(QJsonObject& json) const
{
    TCustomArquivoTef::ToJSON(json);
    json.insert(QStringLiteral("status_conf"), NomeStatus(m_status));
    json.insert(QStringLiteral("comprovante_impresso"), m_impresso);
    if (m_emImpressao)
        json.insert(kChaveEmImpressao, true);
}

void TTransacao::FromJSON(const QJsonObject& json)
{
    TCustomArquivoTef::FromJSON(json);
    const QString status = json.value(QStringLiteral("status_conf")).toString();
    // Set before the search so that a missing or unknown status loads as pending, instead of
    // keeping what the object held before.
    m_status = stcPendente;
    for (TStatusTransacaoTef s : {stcPendente, stcConfirmada, stcNaoConfirmada, stcCancelada})
        if (NomeStatus(s) == status)
            m_status = s;
    m_impresso = json.value(QStringLiteral("comprovante_impresso")).toBool();
    // ToJSON writes this key only while it is true; a missing key reads as false, which also
    // clears an earlier flag.
    m_emImpressao = json.value(kChaveEmImpressao).toBool();
}

ITransacaoPtr TTransacoes::Item(int index) const
{
    return Transacao(index);
}

TTransacaoPtr TTransacoes::Transacao(int index) const
{
    // An index outside the list gives null, and Item passes that on, so callers must test the
    // pointer.
    if (index < 0 || index >= Count())
        return nullptr;
    return m_itens[static_cast<size_t>(index)];
}

ITransacaoPtr TTransacoes::Ultima() const
{
    return m_itens.empty() ? nullptr : m_itens.back();
}

} // namespace tef
