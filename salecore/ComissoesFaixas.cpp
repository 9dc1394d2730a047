/*
 * Loads the commission ranges of one participant type from the database and finds the percentage
 * for a term and a discount. Carregar replaces the list in query order and Percentual stops at the
 * first match, so the query's order by decides which of two overlapping ranges wins. The two
 * static methods run both steps on a temporary object, so each call reads the table again.
 */
#include "salecore/ComissoesFaixas.h"

#include "core/Variant.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "platform/DataSet.h"

namespace salecore {

bool TComissoes_Faixas::Carregar(const QString& tipoParticipante)
{
    m_dados.clear();
    data::IConsultaPtr q = data::Connection().GetLookupSession()->NewConsulta();
    q->SetSQL({QStringLiteral("select * from comissoes_faixas where tipo_participante = :tipo_participante "
                              "order by desc_ini, prazo_ini")});
    q->ParamByName(QStringLiteral("tipo_participante")).SetValue(core::Variant(tipoParticipante));
    q->Open();
    while (!q->GetEof()) {
        TFaixa f;
        f.descIni = q->FieldByName(QStringLiteral("desc_ini")).AsFloat();
        f.descFin = q->FieldByName(QStringLiteral("desc_fin")).AsFloat();
        f.prazoIni = q->FieldByName(QStringLiteral("prazo_ini")).AsInteger();
        f.prazoFin = q->FieldByName(QStringLiteral("prazo_fin")).AsInteger();
        f.percComissao = q->FieldByName(QStringLiteral("perc_comissao")).AsFloat();
        f.formaPgto = q->FieldByName(QStringLiteral("forma_pgto")).AsString();
        m_dados.push_back(f);
        q->Next();
    }
    q->Close();
    return !m_dados.empty();
}

double TComissoes_Faixas::Percentual(int prazo, double desconto) const
{
    // With ranges of discount 0 to 5 at 3% and 5 to 10 at 2% over the same terms, a discount of
    // exactly 5 fits both and returns 3.
    for (const TFaixa& f : m_dados)
        if (f.descIni <= desconto && desconto <= f.descFin && f.prazoIni <= prazo && prazo <= f.prazoFin)
            return f.percComissao;
    return 0;
}

namespace {
double PercentualDe(const QString& tipo, int prazo, double desconto)
{
    TComissoes_Faixas faixas;
    if (!faixas.Carregar(tipo))
        return 0;
    return faixas.Percentual(prazo, desconto);
}
} // namespace

double TComissoes_Faixas::PercentualVendedor(int prazo, double desconto)
{
    return PercentualDe(QStringLiteral("V"), prazo, desconto);
}

double TComissoes_Faixas::PercentualCorretor(int prazo, double desconto)
{
    return PercentualDe(QStringLiteral("C"), prazo, desconto);
}

} // namespace salecore
