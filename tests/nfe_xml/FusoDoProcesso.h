#pragma once
// Keeps the process in one time zone while it lives, as a till's computer is kept, and puts
// the previous one back: the C library and Qt read TZ again after tzset().
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace testutil {

class TFusoDoProcesso
{
public:
    explicit TFusoDoProcesso(const char* fuso)
    {
        if (const char* atual = std::getenv("TZ"))
            m_anterior = atual;
        Mudar(fuso);
    }
    ~TFusoDoProcesso()
    {
        if (m_anterior)
            setenv("TZ", m_anterior->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TFusoDoProcesso(const TFusoDoProcesso&) = delete;
    TFusoDoProcesso& operator=(const TFusoDoProcesso&) = delete;

    static void Mudar(const char* fuso)
    {
        setenv("TZ", fuso, 1);
        tzset();
    }

private:
    std::optional<std::string> m_anterior;
};

// The zones the date-time tests run under: a server kept on UTC, Brasília's and Manaus's.
inline constexpr const char* kFusosDoComputador[] = {"UTC", "America/Sao_Paulo", "America/Manaus"};

} // namespace testutil
