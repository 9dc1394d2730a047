#pragma once
// Card rate tables, card brands and the POS terminals (tables CARTOES_PARCELAS,
// CARTOES_ANTECIPACAO, CARTOES_BANDEIRAS, POS), as the till and the sale screen read them.
//
// Implemented by the payments subsystem, which registers it; this build declares the
// interface for the callers written against it.
#include <QString>
#include <memory>

#include "core/Variant.h"

namespace payments {

class ICartoes
{
public:
    virtual ~ICartoes() = default;

    // The instalment rate in force for the acquirer (a customer code) and brand; instalments
    // 0 for a debit card. False (rate 0) when no table applies.
    virtual bool ObterTaxaParcelamento(int admId, int parcelas, int bandeiraId, double& taxa) = 0;
    // The anticipation rate in force, 0 when none.
    virtual double GetTaxaAntecipacao(int admId, int parcelas, int bandeiraId) = 0;
    virtual bool ExisteBandeiraId(const core::Variant& id) = 0;
};

// One POS terminal module (table pos: id, nome, serial, adm_cartao_id, inativo).
class IPOS
{
public:
    virtual ~IPOS() = default;

    // By id; inactive terminals are found too.
    virtual bool Localizar(const core::Variant& id) = 0;
    virtual bool AbrirTodos(const QString& orderBy) = 0;
    // Walking what Localizar or AbrirTodos opened.
    virtual bool GetEof() = 0;
    virtual void Next() = 0;
    virtual int GetId() = 0;
    // The acquirer's customer code; Null when none.
    virtual core::Variant GetAdmCartaoId() = 0;
    virtual QString GetNome() = 0;
    virtual QString GetSerial() = 0;
    virtual bool GetInativo() = 0;
    // The serial of terminal `id`; core::ERecNotFoundError "Erro: Não foi vinculado nenhum
    // POS a forma de pagamento" when there is none.
    virtual QString GetSerialPorId(int id) = 0;
};

using IPOSPtr = std::unique_ptr<IPOS>;

} // namespace payments
