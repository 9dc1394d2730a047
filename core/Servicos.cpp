/*
 * Keeps one table of shared services, each stored as an untyped pointer under a name, with the
 * type it was registered as. Trocar installs, replaces or removes an entry and Ler reads one, both
 * under the same lock and both raising an error when the requested type differs from the stored
 * one.
 */
#include "core/Servicos.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace core::detalhe_servicos {
namespace {

struct TEntrada
{
    std::type_index tipo;
    std::shared_ptr<void> valor;
};

struct TRegistro
{
    std::mutex lock;
    // The transparent comparator lets find take a string_view without building a std::string.
    std::map<std::string, TEntrada, std::less<>> entradas;
};

TRegistro& Registro()
{
    // Built on first call, so use during static initialisation is possible.
    static TRegistro registro;
    return registro;
}

// Two keys of one name and different types are a fault of the program, caught at once.
void ConferirTipo(const char* nome, const TEntrada& entrada, std::type_index tipo)
{
    if (entrada.tipo != tipo)
        throw EAplicacaoLocalError(QStringLiteral("Serviço %1 pedido com um tipo diferente do registrado")
                                       .arg(QString::fromUtf8(nome)));
}

} // namespace

std::shared_ptr<void> Trocar(const char* nome, std::type_index tipo, std::shared_ptr<void> valor)
{
    auto& registro = Registro();
    std::shared_ptr<void> anterior;
    {
        std::lock_guard guard(registro.lock);
        auto it = registro.entradas.find(std::string_view(nome));
        if (it == registro.entradas.end()) {
            // A null value is not stored, so a null from Ler means the name has no entry.
            if (valor)
                registro.entradas.emplace(nome, TEntrada{tipo, std::move(valor)});
            return nullptr;
        }
        // Checked before the move: a mismatch throws with the entry intact.
        ConferirTipo(nome, it->second, tipo);
        anterior = std::move(it->second.valor);
        if (valor)
            it->second.valor = std::move(valor);
        else
            registro.entradas.erase(it);
    }
    // The replaced service is freed by the caller, outside the lock.
    return anterior;
}

std::shared_ptr<void> Ler(const char* nome, std::type_index tipo)
{
    auto& registro = Registro();
    std::lock_guard guard(registro.lock);
    auto it = registro.entradas.find(std::string_view(nome));
    if (it == registro.entradas.end())
        return nullptr;
    ConferirTipo(nome, it->second, tipo);
    // The copy shares ownership, keeping the service alive if Trocar replaces it meanwhile.
    return it->second.valor;
}

void Ausente(const char* nome)
{
    throw EServicoNaoRegistrado(QStringLiteral("Serviço não registrado: %1").arg(QString::fromUtf8(nome)));
}

} // namespace core::detalhe_servicos
