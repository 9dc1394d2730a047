#pragma once
// The electronic coupon (CF-e, model 59) as the till and the sale screen reach it: the
// document object of a layout version, filled from a stored, signed coupon. The document
// model, its reader and the layout writers belong to the SAT subsystem, which registers the
// factory at start-up; until it does, no CF-e object can be made and the callers say so.
#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>

#include "core/Exceptions.h"
#include "core/Servicos.h"

namespace sat {

// One coupon in memory. The groups (ide, emit, det, total, pgto...) are the subsystem's;
// the till only hands the object from the reader to the extract.
class TCFe
{
public:
    virtual ~TCFe() = default;
    // Fills a new object from the XML text of a signed coupon (the stream holds the text,
    // in the encoding it declares). True when read; every failure raises (an unreadable
    // document or one without a signature).
    virtual bool CarregarXml(QIODevice& stream) = 0;
};
using TCFePtr = std::unique_ptr<TCFe>;

// The factory of the company's layout version ("0.07", "0.08", "0.09", also "00.0x"):
// an empty document of that version; an unknown version raises.
using TFabricaCFe = std::function<TCFePtr(const QString& versaoLayout)>;

// Registered at start-up by the SAT subsystem.
inline constexpr core::TChaveServico<TFabricaCFe> kFabricaCFe{"fábrica do CF-e"};

inline bool FabricaCFeDisponivel()
{
    const auto fabrica = core::ServicoOpcional(kFabricaCFe);
    return fabrica && *fabrica;
}

// The document of the version; core::EServicoNaoRegistrado when no factory is registered,
// core::EOperacaoInvalida when it makes none.
inline TCFePtr CriarCFe(const QString& versaoLayout)
{
    TCFePtr cfe = (*core::Servico(kFabricaCFe))(versaoLayout);
    if (!cfe)
        throw core::EOperacaoInvalida(QStringLiteral("O CF-e não está disponível nesta versão."));
    return cfe;
}

} // namespace sat
