#pragma once
// The payments of a fiscal record (table NOTAS_PGTOS), one row per payment form with the
// card and TEF data; "80" is the change handed back. The record module owns one and keeps it
// on the current record; a new row takes NOTA_ID from the record. The database gives ID on
// insert and the module reads it back. Every written row is sealed (NOTA_ID, PGTO_ID, VALOR).
#include <QString>

#include "core/Variant.h"
#include "records/RegistroSelado.h"

namespace records {

class TNotas_Pgtos : public TRegistroSelado
{
public:
    TNotas_Pgtos();
    TNotas_Pgtos(platform::TIBDatabase* database, platform::TIBTransaction* transaction);

    // Not offered: payments are reached through their record (raises core::EOperacaoInvalida).
    bool Localizar(const core::Variant& key) override;
    bool AbrirTodos(const QString& orderBy, int flags) override; // false
    bool Existe(const core::Variant& key) override;               // false

    // The record's payments ordered by form code; with a PgtoID that form only; the change
    // row "80" only when asked for.
    bool LocalizarPorNota(int notaId, const core::Variant& pgtoId, bool incluirPgto80);
    // The record's payments (Null: those not yet attached to a record).
    bool LocalizarTodosPorNota(const core::Variant& notaId, bool incluirPgto80);

    static const QStringList& ColunasSeloPgtos();
    static QString CalcularMD5Registro(const platform::TDataSet& dataSet);
    using TRegistroSelado::CalcularMD5;

    // ---- column accessors of the current row --------------------------------------------
    int GetID() const { return LerInteiro(QStringLiteral("ID")); }
    void SetNotaID(int v) { Gravar(QStringLiteral("NOTA_ID"), core::Variant(v)); }
    QString GetPgtoID() const { return LerTexto(QStringLiteral("PGTO_ID")); }
    void SetPgtoID(const QString& v) { Gravar(QStringLiteral("PGTO_ID"), core::Variant(v)); }
    double GetValor() const { return LerFloat(QStringLiteral("VALOR")); }
    void SetValor(double v) { GravarCentavos(QStringLiteral("VALOR"), v); }
    QString GetNsu() const { return LerTexto(QStringLiteral("NSU")); }
    void SetNsu(const QString& v) { Gravar(QStringLiteral("NSU"), core::Variant(v)); }
    QString GetNumAut() const { return LerTexto(QStringLiteral("NUM_AUT")); }
    void SetNumAut(const QString& v) { Gravar(QStringLiteral("NUM_AUT"), core::Variant(v)); }
    QString GetRedeAdq() const { return LerTexto(QStringLiteral("REDE_ADQ")); }
    void SetRedeAdq(const QString& v) { Gravar(QStringLiteral("REDE_ADQ"), core::Variant(v)); }
    QString GetNomeCartao() const { return LerTexto(QStringLiteral("NOME_CARTAO")); }
    void SetNomeCartao(const QString& v) { Gravar(QStringLiteral("NOME_CARTAO"), core::Variant(v)); }
    void SetDigIniCartao(const QString& v) { Gravar(QStringLiteral("DIG_INI_CARTAO"), core::Variant(v)); }
    QString GetDigFinCartao() const { return LerTexto(QStringLiteral("DIG_FIN_CARTAO")); }
    void SetDigFinCartao(const QString& v) { Gravar(QStringLiteral("DIG_FIN_CARTAO"), core::Variant(v)); }
    void SetDataExpiracao(const QString& v) { Gravar(QStringLiteral("DATA_EXPIRACAO"), core::Variant(v)); }
    QString GetDonoCartao() const { return LerTexto(QStringLiteral("DONO_CARTAO")); }
    void SetDonoCartao(const QString& v) { Gravar(QStringLiteral("DONO_CARTAO"), core::Variant(v)); }
    int GetQtdParc() const { return LerInteiro(QStringLiteral("QTD_PARC")); }
    void SetQtdParc(int v) { Gravar(QStringLiteral("QTD_PARC"), core::Variant(v)); }
    int GetPosID() const { return LerInteiro(QStringLiteral("POS_ID")); }
    void SetPosID(int v) { Gravar(QStringLiteral("POS_ID"), core::Variant(v)); }
    void SetNsuVfpe(const QString& v) { Gravar(QStringLiteral("NSU_VFPE"), core::Variant(v)); }
    core::Variant GetCreditoLancID() const { return LerValor(QStringLiteral("CREDITO_LANC_ID")); }
    void SetCreditoLancID(const core::Variant& v) { Gravar(QStringLiteral("CREDITO_LANC_ID"), v); }

private:
    void Init();
};

} // namespace records
