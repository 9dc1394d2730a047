#pragma once
// The configured visual theme (TABPARAM tema_sistema), read before the main connection
// exists through a short-lived connection of its own, made with the station's database
// user and password settings.
namespace shell {

class TTemaSistema
{
public:
    TTemaSistema() = default;
    ~TTemaSistema() = default;

    // 0 when TABPARAM has no row. A failure rolls back, frees the connection and is raised.
    int ObterTema();
};

} // namespace shell
