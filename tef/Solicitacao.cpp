/*
 * Builds requests that already hold their trailer line, and copies any request through its text
 * alone.
 */
#include "tef/Solicitacao.h"

namespace tef {

TSolicitacao::TSolicitacao()
{
    Definir(campo::kTrailer, QStringLiteral("0"));
}

std::shared_ptr<TSolicitacao> TSolicitacao::CopiaDe(const ISolicitacao& outra)
{
    auto copia = std::make_shared<TSolicitacao>();
    copia->DefinirTexto(outra.GetTexto());
    return copia;
}

} // namespace tef
