#pragma once
// The payments of an order (table PEDIDOS_PGTOS, key ID given by the database), one row per
// payment form with the card and TEF data; written by the till when it closes a sale that
// carries the order. Every written row is sealed (PEDIDO_ID, PGTO_ID, VALOR, NSU, NUM_AUT,
// REDE_ADQ, NOME_CARTAO, ID_VINCULACAO_VFPE, POS_ID, QTD_PARC, NUM_AUT_VALIDADOR,
// DONO_CARTAO, DIG_INI_CARTAO, DATA_EXPIRACAO, DIG_FIN_CARTAO, NSU_VFPE, CREDITO_LANC_ID).
#include <QString>

#include "core/Variant.h"
#include "records/RegistroSelado.h"

namespace records {

class TPedidos_Pgtos : public TRegistroSelado
{
public:
    TPedidos_Pgtos();
    TPedidos_Pgtos(platform::TIBDatabase* database, platform::TIBTransaction* transaction);

    // Not offered: payments are reached through their order (raises core::EOperacaoInvalida).
    bool Localizar(const core::Variant& key) override;
    // The current company's payments; both arguments are ignored.
    bool AbrirTodos(const QString& orderBy, int flags) override;
    // Whether a payment row with the id exists (bound, without moving the module).
    bool Existe(const core::Variant& key) override;

    // The order's payments (PgtoID Null), or those of the one form.
    bool LocalizarPorPedido(int pedidoId, const core::Variant& pgtoId);

    static const QStringList& ColunasSeloPgtos();
    static QString CalcularMD5Registro(const platform::TDataSet& dataSet);
    using TRegistroSelado::CalcularMD5;

    // ---- column accessors of the current row --------------------------------------------
    int GetID() const { return LerInteiro(QStringLiteral("ID")); }
    QString GetPgtoID() const { return LerTexto(QStringLiteral("PGTO_ID")); }
    void SetPedidoID(int v) { Gravar(QStringLiteral("PEDIDO_ID"), core::Variant(v)); }
    void SetPgtoID(const QString& v) { Gravar(QStringLiteral("PGTO_ID"), core::Variant(v)); }
    void SetValor(double v) { GravarCentavos(QStringLiteral("VALOR"), v); }
    void SetNsu(const QString& v) { Gravar(QStringLiteral("NSU"), core::Variant(v)); }
    void SetNumAut(const QString& v) { Gravar(QStringLiteral("NUM_AUT"), core::Variant(v)); }
    void SetRedeAdq(const QString& v) { Gravar(QStringLiteral("REDE_ADQ"), core::Variant(v)); }
    void SetNomeCartao(const QString& v) { Gravar(QStringLiteral("NOME_CARTAO"), core::Variant(v)); }
    void SetDigIniCartao(const QString& v) { Gravar(QStringLiteral("DIG_INI_CARTAO"), core::Variant(v)); }
    void SetDigFinCartao(const QString& v) { Gravar(QStringLiteral("DIG_FIN_CARTAO"), core::Variant(v)); }
    void SetDonoCartao(const QString& v) { Gravar(QStringLiteral("DONO_CARTAO"), core::Variant(v)); }
    void SetDataExpiracao(const QString& v) { Gravar(QStringLiteral("DATA_EXPIRACAO"), core::Variant(v)); }
    void SetNsuVfpe(const QString& v) { Gravar(QStringLiteral("NSU_VFPE"), core::Variant(v)); }
    void SetQtdParc(int v) { Gravar(QStringLiteral("QTD_PARC"), core::Variant(v)); }
    void SetPosID(int v) { Gravar(QStringLiteral("POS_ID"), core::Variant(v)); }
    void SetCreditoLancID(const core::Variant& v) { Gravar(QStringLiteral("CREDITO_LANC_ID"), v); }

private:
    void Init();
};

} // namespace records
