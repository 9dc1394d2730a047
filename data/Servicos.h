#pragma once
// This library's own registrations at start-up.
namespace data {

// The five notification checks under their task names (data/Notificacoes.h).
void RegistrarServicosData();

} // namespace data
