#include "shell/Dm1.h"

#include <atomic>

namespace shell {

namespace {
// Written by the start-up on the user-interface thread, read by every later step.
std::atomic<int> g_monAttachmentId{0};
std::atomic<int> g_modoOperacao{0};
std::atomic<bool> g_inicializacaoConcluida{false};
core::Variant g_tipoNotaVendaPadrao = core::Variant::null();
} // namespace

int MonAttachmentId()
{
    return g_monAttachmentId;
}

void SetMonAttachmentId(int id)
{
    g_monAttachmentId = id;
}

int ModoOperacao()
{
    return g_modoOperacao;
}

void SetModoOperacao(int modo)
{
    g_modoOperacao = modo;
}

core::Variant TipoNotaVendaPadrao()
{
    return g_tipoNotaVendaPadrao;
}

void SetTipoNotaVendaPadrao(const core::Variant& id)
{
    g_tipoNotaVendaPadrao = id;
}

bool InicializacaoConcluida()
{
    return g_inicializacaoConcluida;
}

void SetInicializacaoConcluida(bool concluida)
{
    g_inicializacaoConcluida = concluida;
}

} // namespace shell
