#pragma once
// The payment forms (table FORMAS_PGTO), joined with the card administrator (a customer)
// and the card brand. Every payment of the system names a form by its two-character code;
// the till, the sale closing and the receipts ask the form whether it counts as cash,
// allows change, goes through TEF, and what its payment-means codes are.
//
// FLAGS is a bit field of the form's kind, kept in step with the flag columns A_VISTA,
// PGT_FUT, CARTAO, DEBITO and PIX whenever one of them is set. BANDEIRA_ID and the joined
// brand code COD_BANDEIRA follow each other. A form is checked before it is saved
// (core::EValidationError with the operator's message; the row stays in edit). The
// payment-means codes and TIPO_DOC must be whole members of their lists, and at most one
// form may be the deposit into the shop's account: any other form holding the flag refuses
// the save, whatever order the rows come in.
//
// Made on the global connection or on a caller's database and transaction, where every
// statement runs. The module never commits.
#include <QString>

#include "core/Variant.h"
#include "data/DataSetBizObj.h"

namespace records {

class TFormasPgto : public data::TDataSetBizObj
{
public:
    TFormasPgto();
    TFormasPgto(platform::TIBDatabase* database, platform::TIBTransaction* transaction);
    ~TFormasPgto() override;

    // FLAGS bits.
    static constexpr int kFlagForma = 1;          // every form
    static constexpr int kFlagSistema = 2;        // system form, hidden by OcultarFormasDoSistema
    static constexpr int kFlagEquivDinheiro = 4;  // A_VISTA
    static constexpr int kFlagPgtoFuturo = 8;     // PGT_FUT
    static constexpr int kFlagCartao = 16;        // CARTAO
    static constexpr int kFlagDebito = 32;        // DEBITO
    static constexpr int kFlagPix = 64;           // PIX
    static constexpr int kFlagPrazoComoDinheiro = 128; // a forward form may be marked IS_CASH

    // AbrirTodos lists only the active forms.
    bool SomenteAtivas = false;
    // Localizar and AbrirTodos leave out the system forms (FLAGS bit 2).
    bool OcultarFormasDoSistema = false;

    // The form with the code (bound); true when found. Null opens empty.
    bool Localizar(const core::Variant& codigo) override;
    // The forms having any of the FLAGS bits given (-1: every form), in the order given
    // (column names, optionally with the alias "f."; anything else raises
    // core::EArgumentoInvalido). True when not empty.
    bool AbrirTodos(const QString& orderBy, int flags) override;
    bool Existe(const core::Variant& codigo) override;

    QString GetCodigo();
    QString GetDescricao();
    bool GetLInativo();
    int GetFlags(); // Null reads 0
    // The bits of FLAGS, 0 or 1.
    int GetDoSistema();
    int GetEquivDinheiro();
    int GetECartao();
    int GetECartaoDebito();
    // True for the cash form "00" whatever PERMITE_TROCO says.
    bool GetPermiteTroco();
    bool GetPermiteTef();
    bool GetPodeEmitirRomaneio();
    bool GetEDepositoEmConta();
    bool GetERessarcivel();
    // "O" when empty.
    QString GetTipoDoc();
    double GetNdescontoMax();
    double GetNIOF();
    int GetNPrzMedMin();
    int GetNPrzMedMax();
    core::Variant GetAdmCartaoID(); // Null when none
    QString GetACodCFE();
    QString GetACodNFCE();

    // The description of the form, on the global connection; false (and the description
    // untouched) when there is no such form.
    static bool ObterDescricaoPorCodigo(const QString& codigo, QString& descricao);
    // FLAGS bit 2 and E_RESSARCIVEL of the form; a missing form raises
    // core::ERecNotFoundError "Forma de Pagamento não cadastrado(a) (<code>)".
    static bool EquivDinheiroPorCodigo(const QString& codigo);
    static bool ERessarcivelPorCodigo(const QString& codigo);

    // The payment-means codes of the NF-e/NFC-e and CF-e layouts; a value of ACODCFE or
    // ACODNFCE must be one of them.
    static bool CodigoMeioPagamentoValido(const QString& codigo);

    static inline const QString kMsgCodigoInvalido =
        QStringLiteral("O código informado é inválido, verifique e tente novamente");
    static inline const QString kMsgSistema =
        QStringLiteral("Forma de pagamento do Sistema! Não é possível alterar esse forma de pagamento");
    static inline const QString kMsgDescricao = QStringLiteral("Informe uma descrição válida e tente novamente");
    static inline const QString kMsgDinheiroRessarcivel =
        QStringLiteral("A forma de pagamento DINHEIRO exige que a opção (É ressarcível) seja marcada");
    static inline const QString kMsgPrazoMedio =
        QStringLiteral("O prazo médio minimo não pode ser maior que o prazo médio máximo.");
    static inline const QString kMsgTipoDocInvalido = QStringLiteral("O tipo de documento (%s) informado é inválido.");
    static inline const QString kMsgTipoDocCartao = QStringLiteral(
        "O tipo de documento não corresponde ao tipo de forma de pgto. Para tipo: à prazo (cartão) o tipo de "
        "documento deve ser cartão.");
    static inline const QString kMsgAdministradora =
        QStringLiteral("A administradora do cartão não foi informada corretamente.");
    static inline const QString kMsgAdministradoraTipoDoc =
        QStringLiteral("Não é possível configurar uma administradora de cartão para este tipo de documento.");
    static inline const QString kMsgDinheiroPrazo =
        QStringLiteral("A forma de pagamento dinheiro não pode ser configurada como pagamento à prazo.");
    static inline const QString kMsgPrazoComoDinheiro =
        QStringLiteral("Não é possível configurar uma forma de pagamento à prazo como dinheiro.");
    static inline const QString kMsgFaturarPrazo = QStringLiteral(
        "O tipo de documento À FATURAR não pode ser configurado como uma forma de pagamento à prazo.");
    static inline const QString kMsgAVistaTipoDoc = QStringLiteral(
        "O tipo de documento informado não corresponde a uma forma de pagamento à vista, portanto não pode ser "
        "equivalente a dinheiro.");
    static inline const QString kMsgBandeira =
        QStringLiteral("Informe a bandeira do cartão corretamente e tente novamente.");
    static inline const QString kMsgDepositoEmConta =
        QStringLiteral("Já existe uma forma de pagamento para depósito em conta.");

private:
    static data::TTableDef Tabela();
    void Init();
    void AposAbrir();
    void NovoRegistro();
    void AntesDeGravar();
    // Opens with the restrictions joined by "and" (plus the system-form one when hidden).
    QString Condicao(QStringList condicoes) const;
    bool Flag(const char* coluna);
    int Bit(int bit);
    void AplicarBit(platform::TField& campo, int bit);
    void BandeiraAlterada(platform::TField& campo);
    void CodBandeiraAlterado(platform::TField& campo);

    // Set while one brand handler writes the other's field, so that write does not start
    // the other's lookup or clearing again.
    bool m_gravandoCodBandeira = false;
    bool m_gravandoBandeiraId = false;
};

} // namespace records
