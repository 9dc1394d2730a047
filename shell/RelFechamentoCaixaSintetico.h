#pragma once
// The synthetic closing report of a till session: its counters, totals and amounts per
// payment form, from the session's closing data document.
#include <optional>

#include "core/JsonValue.h"
#include "ui/CustomRelatorioTextual.h"

namespace salecore {
class TCaixa;
}

namespace shell {

class TqrFechamentoCaixaSintetico : public ui::TqrCustomRelatorioTextual
{
public:
    static inline const char* const kTitulo = "MOVIMENTACAO DO CAIXA (SINTÉTICO)";
    // Builds the report and shows it in the report preview until it closes; without a till
    // object the process-wide one is used.
    static void Executar(int numeroCaixa, int sessaoId, salecore::TCaixa* caixa = nullptr);

    // A4 portrait, the end band at the page's bottom.
    TqrFechamentoCaixaSintetico(int numeroCaixa, int sessaoId);

    // The closing data a run prints instead of reading the session's.
    void SetDadosFechamento(core::JsonValue dados) { m_dadosDados = std::move(dados); }

protected:
    // Raises core::EValidationError "Sessão não encontrada" for a session that does not exist.
    void GerarLinhas(QStringList& linhas) override;

private:
    int m_numeroCaixa;
    int m_sessaoId;
    std::optional<core::JsonValue> m_dadosDados;
};

} // namespace shell
