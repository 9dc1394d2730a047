#pragma once
// The configured visual theme (TABPARAM tema_sistema), read before the main connection
// exists through a short-lived connection of its own, made with the station's database
// user and password settings.
#include <memory>

namespace platform {
class TIBDatabase;
class TIBTransaction;
} // namespace platform

namespace shell {

class TTemaSistema
{
public:
    TTemaSistema();
    ~TTemaSistema();

    // 0 when TABPARAM has no row. A failure rolls back, frees the connection and is raised.
    // After a read the connection stays attached until Liberar or the object's end: the
    // embedded engine then keeps the database open for the main connection that follows
    // instead of closing it and opening it again.
    int ObterTema();
    void Liberar();

private:
    std::unique_ptr<platform::TIBDatabase> m_database;
    std::unique_ptr<platform::TIBTransaction> m_transaction;
};

} // namespace shell
