#pragma once
// The register of the company's holidays (table FERIADOS, key ID drawn from GEN_FERIADOS_ID
// when a new row is posted) and the date arithmetic of due dates: the next business day
// and the next date with a customer's fixed due day.
//
// Due dates passed as "the date minus one day" to ProximoDiaUtil come back unchanged when
// they already are business days. The class functions read on the global connection's
// lookup transaction, with the current company (data::EmpresaAtual()).
#include <QDate>
#include <QString>

#include "commerce/CodDescBizObj.h"
#include "core/Variant.h"
#include "data/AddrBizObj.h"
#include "payments/Feriados.h"

namespace payments {

class TFeriados : public commerce::TCodDescBizObj
{
public:
    TFeriados();
    TFeriados(platform::TIBDatabase* database, platform::TIBTransaction* transaction);
    ~TFeriados() override;

    // The holidays (of any company) on the day the key holds (a date, or its text); a Null
    // key finds none, a text that is no date raises core::EValidationError kMsgDataInvalida.
    bool Localizar(const core::Variant& data) override;
    // Every holiday in the order given (checked by data::VerificarOrdem); the flags are unused.
    bool AbrirTodos(const QString& orderBy, int flags = 0) override;
    // Whether the current company has a holiday on that day.
    bool Existe(const core::Variant& data) override;

    // The label of the weight of the day, shown in the messages of its validation.
    data::TFieldDisplay FieldDisplay(const QString& fieldName) const;

    static bool EFeriado(const QDate& data);
    // The first day after `data` that is neither Saturday, Sunday nor a holiday of the
    // current company.
    static QDate ProximoDiaUtil(const QDate& data);
    // Day `dia` of this month when today's day is not past it, else of the next month;
    // clamped to the month's last day; a Sunday becomes Monday (a Saturday stays).
    static QDate ProximoDiaDoMes(int dia);
    // The same, counted from `hoje`.
    static QDate ProximoDiaDoMes(int dia, const QDate& hoje);

    static inline const QString kRotuloPesoDia = QStringLiteral("Peso/Dia");
    static inline const QString kMsgPesoRequerido =
        QStringLiteral("Campo requerido (%s). Faixa de valores válidos: Entre 0 e 1");
    static inline const QString kMsgPesoForaDaFaixa =
        QStringLiteral("Valor fora da faixa para o campo (%s). Faixa de valores válidos: Entre 0 e 1");
    static inline const QString kMsgDataInvalida = QStringLiteral("Data inválida: %s");

private:
    static data::TTableDef Tabela();
    void Init();
    void AposAbrir();
    void ValidarPesoDia(const platform::TField& campo) const;
    // The day the key holds; false for a Null or empty key.
    static bool DiaDaChave(const core::Variant& chave, QDate& dia);

    data::TFieldDisplayMap m_fieldDisplay;
    int m_observadorAbertura = -1;
};

// The holidays service over TFeriados, for the callers of payments::Feriados(); registered
// by payments::RegistrarServicosPagamento.
class TServicoFeriados final : public IFeriados
{
public:
    bool EFeriado(const QDate& data) override { return TFeriados::EFeriado(data); }
    QDate ProximoDiaUtil(const QDate& data) override { return TFeriados::ProximoDiaUtil(data); }
    QDate ProximoDiaDoMes(int dia) override { return TFeriados::ProximoDiaDoMes(dia); }
};

} // namespace payments
