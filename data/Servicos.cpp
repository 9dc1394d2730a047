/*
 * Start-up entry point that passes straight on to the notification checks' registration.
 */
#include "data/Servicos.h"

#include "data/Notificacoes.h"

namespace data {

void RegistrarServicosData()
{
    RegistrarTarefasNotificacao();
}

} // namespace data
