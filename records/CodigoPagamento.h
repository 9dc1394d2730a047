#pragma once
// A payment form's code (FORMAS_PGTO.CODIGO, the payment columns of the documents, the till's
// movements and running amounts): two digits. Shops define forms of their own, so any two
// digits make a code; the named ones are those the program itself treats apart. Inside the
// program the code travels as this type; Texto() gives the two digits where the code is bound
// to SQL or written to a file, and DeTexto reads them back.
#include <QString>
#include <cstddef>
#include <optional>

namespace records {

class TCodigoPagamento
{
public:
    // No code: a movement whose form the operator still picks, a missing column.
    constexpr TCodigoPagamento() = default;

    // Exactly two ASCII digits; anything else (empty, one digit, a letter, three digits)
    // gives nothing.
    static std::optional<TCodigoPagamento> DeTexto(const QString& texto);
    // As DeTexto, and an empty text gives the empty code; a malformed one raises
    // core::EValidationError naming it.
    static TCodigoPagamento DeTextoOuVazio(const QString& texto);
    // 0..99; anything else gives nothing.
    static constexpr std::optional<TCodigoPagamento> DeNumero(int numero)
    {
        if (numero < 0 || numero > 99)
            return std::nullopt;
        return TCodigoPagamento(numero);
    }

    // The two digits of a number 0..99 (a payment row keeps its code as a number); empty for
    // any other number, so a look-up by it finds no form.
    static QString TextoDoNumero(int numero);

    constexpr bool Vazio() const { return m_numero < 0; }
    // The two digits ("00".."99"); empty for the empty code.
    QString Texto() const;
    // 0..99; -1 for the empty code.
    constexpr int Numero() const { return m_numero; }

    constexpr bool operator==(const TCodigoPagamento&) const = default;
    constexpr auto operator<=>(const TCodigoPagamento&) const = default;

    // The forms the program knows by code.
    static const TCodigoPagamento kDinheiro;          // "00" cash
    static const TCodigoPagamento kCartao;            // "02" card, the card dialog's first form
    static const TCodigoPagamento kBoleto;            // "04" bank slip: an order paid by it prints its slips
    static const TCodigoPagamento kAPrazo;            // "06" on account
    static const TCodigoPagamento kCheque;            // "08" cheque
    static const TCodigoPagamento kTroco;             // "80" change
    static const TCodigoPagamento kTrocoEntrega;      // "81" change a courier takes to a delivery
    static const TCodigoPagamento kPagamentoEntrega;  // "82" paid on delivery
    static const TCodigoPagamento kJurosRecebidos;    // "90" interest received (till totals only)
    static const TCodigoPagamento kMultaRecebida;     // "91" fine received (till totals only)
    static const TCodigoPagamento kAberturaCaixa;     // "92" the till's opening amount
    static const TCodigoPagamento kFechamentoCaixa;   // "93" the till's closing amount
    static const TCodigoPagamento kTotalRetirado;     // "94" total withdrawn from the till
    static const TCodigoPagamento kTotalSuprido;      // "95" total supplied to the till
    static const TCodigoPagamento kCreditoCliente;    // "97" customer credit
    static const TCodigoPagamento kValeCredito;       // "98" credit voucher

private:
    constexpr explicit TCodigoPagamento(int numero) : m_numero(static_cast<signed char>(numero)) {}
    signed char m_numero = -1;
};

inline constexpr TCodigoPagamento TCodigoPagamento::kDinheiro{0};
inline constexpr TCodigoPagamento TCodigoPagamento::kCartao{2};
inline constexpr TCodigoPagamento TCodigoPagamento::kBoleto{4};
inline constexpr TCodigoPagamento TCodigoPagamento::kAPrazo{6};
inline constexpr TCodigoPagamento TCodigoPagamento::kCheque{8};
inline constexpr TCodigoPagamento TCodigoPagamento::kTroco{80};
inline constexpr TCodigoPagamento TCodigoPagamento::kTrocoEntrega{81};
inline constexpr TCodigoPagamento TCodigoPagamento::kPagamentoEntrega{82};
inline constexpr TCodigoPagamento TCodigoPagamento::kJurosRecebidos{90};
inline constexpr TCodigoPagamento TCodigoPagamento::kMultaRecebida{91};
inline constexpr TCodigoPagamento TCodigoPagamento::kAberturaCaixa{92};
inline constexpr TCodigoPagamento TCodigoPagamento::kFechamentoCaixa{93};
inline constexpr TCodigoPagamento TCodigoPagamento::kTotalRetirado{94};
inline constexpr TCodigoPagamento TCodigoPagamento::kTotalSuprido{95};
inline constexpr TCodigoPagamento TCodigoPagamento::kCreditoCliente{97};
inline constexpr TCodigoPagamento TCodigoPagamento::kValeCredito{98};

inline std::size_t qHash(const TCodigoPagamento& codigo, std::size_t semente = 0) noexcept
{
    return static_cast<std::size_t>(codigo.Numero() + 1) ^ semente;
}

} // namespace records

template <>
struct std::hash<records::TCodigoPagamento>
{
    std::size_t operator()(const records::TCodigoPagamento& codigo) const noexcept
    {
        return static_cast<std::size_t>(codigo.Numero() + 1);
    }
};
