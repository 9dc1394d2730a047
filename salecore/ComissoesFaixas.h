#pragma once
// The commission ranges by discount and average term (table COMISSOES_FAIXAS), one list per
// kind of participant: "V" sellers, "C" brokers. The first range, in the order of the
// lowest discount and then the shortest term, that holds both the discount and the term
// gives the percentage; none gives 0. Read on the connection's lookup session.
#include <QString>
#include <vector>

namespace salecore {

class TComissoes_Faixas
{
public:
    struct TFaixa
    {
        double descIni = 0;
        double descFin = 0;
        int prazoIni = 0;
        int prazoFin = 0;
        double percComissao = 0;
        QString formaPgto; // kept, never looked at
    };

    // The ranges of the participant type; true when there is any.
    bool Carregar(const QString& tipoParticipante);
    // All bounds inclusive.
    double Percentual(int prazo, double desconto) const;
    const std::vector<TFaixa>& Dados() const { return m_dados; }

    // Loaded, looked up and let go; 0 when the participant has no range.
    static double PercentualVendedor(int prazo, double desconto);
    static double PercentualCorretor(int prazo, double desconto);

private:
    std::vector<TFaixa> m_dados;
};

} // namespace salecore
