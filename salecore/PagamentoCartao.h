#pragma once
// The card steps of a payment, shared by the sale and the till's settlement dialogs: the
// acquirer, its rates and the brand, the anticipation check, the card by TEF (approved at once
// and left pending) or the voucher data of a standalone POS terminal. No widgets: the wizard
// and the voucher dialog come through payments::DialogosPagamento(), messages through
// core::MensagensOperador().
#include <QString>
#include <functional>
#include <memory>

#include "core/Bundle.h"
#include "core/Variant.h"

namespace commerce {
class TItemsPgto;
class TItemPgto;
} // namespace commerce
namespace records {
class TFormasPgto;
}
namespace tef {
class ITefService;
}

namespace salecore {

// The pending card choice the wizard set, which the next card payment uses.
struct TEscolhaCartao
{
    int qtdeParcelas = 1;
    int tipoFinanciamento = 0;
    int idBandeira = -1;
    QString codBandeira = QStringLiteral("-1");
    QString nomeBandeira;
    core::Variant idPos; // Null: none chosen
};

// The settings the card steps read.
struct TConfigCartao
{
    bool tefHabilitado = false;
    bool gerarCrAdmCartao = false;
    QString redePreferencialTef; // station setting "tef.rede_preferencial"
};

// A card payment taken.
struct TCartaoTomado
{
    double valor = 0;       // the amount taken: the TEF approval's or the POS voucher's
    bool tef = false;
    bool debito = false;
    int transacaoId = -1;   // the TEF transaction's index in the service's list
    int admId = -1;         // the acquirer's customer code
    double taxaAdm = 0;     // the acquirer rate found
    QString dadosPgto;      // the card data bundle as text
};

class TPagamentoCartao
{
public:
    // `formas` is positioned on the card form being paid; the choice and the settings are read
    // at each payment, and the TEF answer's instalments written back into the choice.
    TPagamentoCartao(records::TFormasPgto& formas, TEscolhaCartao& escolha, const TConfigCartao& config);
    ~TPagamentoCartao();

    // The TEF service (null while TEF is not set up).
    std::function<std::shared_ptr<tef::ITefService>()> servicoTef;
    // The TEF request's document text.
    std::function<QString()> documentoTef;
    // A discount in the TEF answer: given to the caller; without a handler the payment is
    // refused ("Não é permitiido descontos nesta opção") and the approval undone.
    std::function<void(double)> descontoTef;
    // The TEF answer's operator message, once the payment is taken.
    std::function<void(const QString&)> mostrarAvisos;
    // Under the card client's words when it refused the card: what the operator does next.
    QString avisoNaoAprovado;
    // The payments taken so far: a POS voucher repeating one of their NSUs or authorisations
    // is refused.
    const commerce::TItemsPgto* pagamentos = nullptr;

    // Takes the payment of `valor` on the positioned form. Raises the refusals; false when the
    // payment ended without being taken after its own message (or silently). An approved TEF
    // transaction that is not taken is undone before this returns.
    bool Efetuar(double valor, TCartaoTomado& tomado);

    // The "FormaPgto." keys of the positioned form.
    static void PreencherFormaPgto(records::TFormasPgto& formas, const core::IBundlePtr& dados);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The card columns of a payment row, the same for the sale's rows and the settlement rows:
// from the payment's card data (POS) or its TEF transaction; empty texts stay Null.
struct TColunasCartao
{
    QString nsu;
    QString numAut;
    QString redeAdq;        // at most 30 characters
    QString nomeCartao;
    QString donoCartao;
    QString digIniCartao;
    QString dataExpiracao;
    QString digFinCartao;
    core::Variant qtdParc = core::Variant::null(); // Null when the payment carries no card data
    core::Variant valor = core::Variant::null();   // the voucher's amount when it carries one
    core::Variant posId = core::Variant::null();   // Null for no POS
};
// Raises core::EValidationError when the payment's TEF transaction is not in the service's
// list.
TColunasCartao ColunasCartao(const commerce::TItemPgto& pagamento);

} // namespace salecore
