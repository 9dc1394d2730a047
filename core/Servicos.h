#pragma once
// The program's replaceable services in one place: each library declares a typed key for
// what it offers or needs, one registration routine per library fills them at start-up, and
// tests put their doubles under the same keys. A missing service is one clear error naming
// it, never a null call.
#include <QString>
#include <memory>
#include <type_traits>
#include <typeindex>

#include "core/Exceptions.h"

namespace core {

// "Serviço não registrado: <name>".
PDV_DECLARE_EXCEPTION(EServicoNaoRegistrado, EAplicacaoLocalError)

// A key: the service's name (shown in the error, and its identity) and its type. Declared
// once, as an inline constant in the header of whoever uses the service.
template <typename T>
struct TChaveServico
{
    const char* nome;
};

namespace detalhe_servicos {
// Stores or removes (null) the entry under `nome`; returns the one it replaced.
std::shared_ptr<void> Trocar(const char* nome, std::type_index tipo, std::shared_ptr<void> valor);
// The entry under `nome`, null when none; a type other than the registered one is an error.
std::shared_ptr<void> Ler(const char* nome, std::type_index tipo);
[[noreturn]] void Ausente(const char* nome);
} // namespace detalhe_servicos

// Registers `servico` under the key (null removes it); returns what was there, so a test can
// put it back.
template <typename T>
std::shared_ptr<T> RegistrarServico(TChaveServico<T> chave, std::shared_ptr<T> servico)
{
    return std::static_pointer_cast<T>(
        detalhe_servicos::Trocar(chave.nome, std::type_index(typeid(T)), std::move(servico)));
}

// The same for a value (a routine, a small object), kept in a shared copy; the key alone
// names the type, so a lambda can be given as it is.
template <typename T>
std::shared_ptr<T> RegistrarServico(TChaveServico<T> chave, std::type_identity_t<T> valor)
{
    return RegistrarServico(chave, std::make_shared<T>(std::move(valor)));
}

// Removes the service under the key; returns what was there.
template <typename T>
std::shared_ptr<T> RemoverServico(TChaveServico<T> chave)
{
    return RegistrarServico(chave, std::shared_ptr<T>());
}

template <typename T>
bool ServicoRegistrado(TChaveServico<T> chave)
{
    return detalhe_servicos::Ler(chave.nome, std::type_index(typeid(T))) != nullptr;
}

// The service, held while the caller uses it even if it is replaced meanwhile; raises
// EServicoNaoRegistrado naming it when none is registered.
template <typename T>
std::shared_ptr<T> Servico(TChaveServico<T> chave)
{
    auto valor = detalhe_servicos::Ler(chave.nome, std::type_index(typeid(T)));
    if (!valor)
        detalhe_servicos::Ausente(chave.nome);
    return std::static_pointer_cast<T>(std::move(valor));
}

// The service or null, for callers that have a behaviour of their own without it.
template <typename T>
std::shared_ptr<T> ServicoOpcional(TChaveServico<T> chave)
{
    return std::static_pointer_cast<T>(detalhe_servicos::Ler(chave.nome, std::type_index(typeid(T))));
}

// Puts a service in for the length of a scope and the previous one back after (tests).
template <typename T>
class TServicoTemporario
{
public:
    TServicoTemporario(TChaveServico<T> chave, std::shared_ptr<T> servico)
        : m_chave(chave), m_anterior(RegistrarServico(chave, std::move(servico)))
    {
    }
    TServicoTemporario(TChaveServico<T> chave, T valor)
        : TServicoTemporario(chave, std::make_shared<T>(std::move(valor)))
    {
    }
    ~TServicoTemporario() { RegistrarServico(m_chave, std::move(m_anterior)); }
    TServicoTemporario(const TServicoTemporario&) = delete;
    TServicoTemporario& operator=(const TServicoTemporario&) = delete;

private:
    TChaveServico<T> m_chave;
    std::shared_ptr<T> m_anterior;
};

// The key alone names the type.
template <typename T, typename U>
TServicoTemporario(TChaveServico<T>, U) -> TServicoTemporario<T>;

} // namespace core
