#pragma once
// The card data typed from a standalone POS terminal's voucher, without the dialog's widgets:
// the checks OK runs (lengths, numbers already given for another payment of the same list,
// the amount), and the card-data bundle the payment keeps ("Pos.Serial", "Cartao.*",
// "Transacao.*").
#include <QString>

#include "core/Bundle.h"
#include "core/Exceptions.h"

namespace commerce {
class TItemsPgto;
} // namespace commerce

namespace payments {

// The field the operator is sent back to.
enum class TCampoDadosPOS { NSU, NumAut, Valor };

// A refusal of the typed data, naming the field to correct.
class EDadosPOS : public core::EValidationError
{
public:
    EDadosPOS(const QString& mensagem, TCampoDadosPOS campo) : core::EValidationError(mensagem), m_campo(campo) {}
    TCampoDadosPOS Campo() const { return m_campo; }

private:
    TCampoDadosPOS m_campo;
};

struct TDadosDigitadosPOS
{
    QString nsu;
    QString numAut;
    QString nomeProprietario;
    QString ultimosDigitos;
    double valor = 0;
};

inline const QString kMsgNSUInvalido = QStringLiteral("Informe um número do documento (NSU) válido e tente novamente");
inline const QString kMsgNumAutInvalido = QStringLiteral("Informe um número de autorização válido e tente novamente");
inline const QString kMsgNumAutRepetido =
    QStringLiteral("O número de autorização já foi informado anteriormente. Verifique e tente novamente");
inline const QString kMsgNSURepetido =
    QStringLiteral("O número do documento (NSU) já foi informado anteriormente. Verifique e tente novamente");
inline const QString kMsgValorPOSInvalido = QStringLiteral("Informe o valor do pagamento e tente novamente");
inline const QString kPerguntaValorPOSDifere = QStringLiteral(
    "Atenção, o valor informado difere do valor inicial do pagamento, deseja continuar mesmo assim?");
inline const QString kTituloValorPOS = QStringLiteral("Valor do pagamento");

// The checks of OK, in order; raises EDadosPOS. Lengths count characters as typed.
void ValidarDadosPOS(const TDadosDigitadosPOS& dados, const commerce::TItemsPgto* pagamentos);
// The typed amount differs from the one asked (more than 0.0001): the operator is asked.
bool ValorPOSDifere(double digitado, double solicitado);
// Before the dialog shows: the terminal's serial and the card's empty keys.
void PrepararDadosPOS(const core::IBundlePtr& dados, const QString& serial);
// On OK: what was typed, the amount with "." as decimal separator.
void GravarDadosPOS(const core::IBundlePtr& dados, const TDadosDigitadosPOS& digitados);
// On cancel: every typed key empty, the amount too (nothing was paid at the terminal).
void LimparDadosPOS(const core::IBundlePtr& dados);
// The amount as the bundle keeps it: up to 15 significant digits, "." as decimal separator.
QString FormatarValorPOS(double valor);

} // namespace payments
