#pragma once
// The cancellation of an electronic coupon (CF-e, model 59) as the till reaches it: the
// document object of a layout version, filled from the stored cancellation XML that the
// SAT/MF-e device returned. Like the coupon itself (sat/CFe.h), the model and its reader are
// the SAT subsystem's, which registers the factory at start-up.
#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>

#include "core/Exceptions.h"
#include "core/Servicos.h"

namespace sat {

class TCFeCanc
{
public:
    virtual ~TCFeCanc() = default;
    // Fills the object from the XML text of a cancellation; every failure raises.
    virtual bool CarregarXml(QIODevice& stream) = 0;
};
using TCFeCancPtr = std::unique_ptr<TCFeCanc>;

// An empty cancellation of the company's layout version; an unknown version raises.
using TFabricaCFeCanc = std::function<TCFeCancPtr(const QString& versaoLayout)>;

inline const QString kMsgCFeCancIndisponivel =
    QStringLiteral("O cancelamento do CF-e ainda não está disponível nesta versão.");

// Registered at start-up by the SAT subsystem.
inline constexpr core::TChaveServico<TFabricaCFeCanc> kFabricaCFeCanc{"fábrica do cancelamento do CF-e"};

// core::EServicoNaoRegistrado when no factory is registered, core::EOperacaoInvalida
// kMsgCFeCancIndisponivel when it makes none.
inline TCFeCancPtr CriarCFeCanc(const QString& versaoLayout)
{
    TCFeCancPtr canc = (*core::Servico(kFabricaCFeCanc))(versaoLayout);
    if (!canc)
        throw core::EOperacaoInvalida(kMsgCFeCancIndisponivel);
    return canc;
}

} // namespace sat
