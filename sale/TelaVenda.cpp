#include "sale/TelaVenda.h"

namespace sale {

ITelaVenda* NovaTelaVenda()
{
    // The registry holds no lock while the creator runs: the screen's construction reads it.
    const auto criador = core::ServicoOpcional(kCriadorTelaVenda);
    return criador && *criador ? (*criador)() : nullptr;
}

} // namespace sale
