#pragma once
// The sale screen's receipts: the instalment split of a sale or order (read from the
// database: its document names only the sale or the order), the on-account voucher, the
// cancellation vouchers of an NFC-e and of a picking list, and the delivery voucher the
// customer signs.
#include "printing/Comprovante.h"

namespace printing {

// What the five share: texts whose JSON null reads as empty (the writers store Null
// columns as null), dates written either as date numbers or as ISO texts, and the
// customer's name on a line of 32 characters with its continuation.
class TComprovanteVenda : public TCustomComprovante
{
public:
    using TCustomComprovante::TCustomComprovante;

protected:
    // A date number or an ISO text ("yyyy-mm-dd" alone too) in the pattern; else empty.
    static QString DataDe(const core::JsonValue& objeto, const QString& path, const QString& pattern);
    // "<prefixo>%s" with the name's first 32 characters, and "<fb>" and 18 spaces before
    // characters 33 to 88 when they are not blank.
    static void LinhasNome(core::IStringBuilder& sb, const QString& prefixo, const QString& nome);
    // Instalment lines "<fb>%-20.20s %-10.10s %12.12s".
    static void LinhaParcela(core::IStringBuilder& sb, const QString& documento, const QString& vencimento,
                             const QString& valor);
};

// Reads its figures from the sale ("nota_id") or the order ("pedido_id") through the
// global query factory; an empty text when no open or settled title belongs to it.
// Neither id: core::EValidationError kMsgIdCupomOuPedido.
class TComprovanteDesdobramentoFatura : public TComprovanteVenda
{
public:
    using TComprovanteVenda::TComprovanteVenda;
    QString GerarTexto() override;
};

inline const QString kMsgIdCupomOuPedido =
    QStringLiteral("Erro: O Id do cupom ou do pedido deve ser informado. Contate a brivantec!");

// Empty text when "Documento" is blank.
class TComprovanteFiado : public TComprovanteVenda
{
public:
    using TComprovanteVenda::TComprovanteVenda;
    QString GerarTexto() override;
};

class TComprovanteCancelamentoCupom : public TComprovanteVenda
{
public:
    using TComprovanteVenda::TComprovanteVenda;
    QString GerarTexto() override;
};

// Empty text when "Documento" is blank.
class TComprovanteCancelamentoRomaneio : public TComprovanteVenda
{
public:
    using TComprovanteVenda::TComprovanteVenda;
    QString GerarTexto() override;
};

// Empty text when "venda.valor" is not above 0,001. A delivery books no till movement
// and has no seal of its own, so the stamp line carries the delivery number alone and the
// seal line the date and time alone.
class TComprovanteEntrega : public TComprovanteVenda
{
public:
    using TComprovanteVenda::TComprovanteVenda;
    QString GerarTexto() override;
};

} // namespace printing
