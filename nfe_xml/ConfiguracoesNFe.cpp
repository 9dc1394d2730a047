/*
 * Derives the two general settings that are not simply handed out as stored: the model's number
 * and the alert pattern.
 */
#include "nfe_xml/ConfiguracoesNFe.h"

#include <QStringView>
#include <array>

namespace nfe_xml {

const QString& TGeralConfNFe::FormatoAlertaPadrao()
{
    static const QString padrao = QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
    return padrao;
}

int TGeralConfNFe::ModeloDFCodigo() const { return ModeloDFParaTexto(m_modeloDF).toInt(); }

QString TGeralConfNFe::FormatoAlerta() const
{
    static constexpr std::array<QStringView, 5> kMarcadores{u"%TAGNIVEL%", u"%TAG%", u"%ID%", u"%MSG%",
                                                           u"%DESCRICAO%"};
    // One marker anywhere keeps the stored pattern; an empty text holds none, so it yields the
    // default.
    for (const QStringView marcador : kMarcadores) {
        if (m_formatoAlerta.contains(marcador))
            return m_formatoAlerta;
    }
    return FormatoAlertaPadrao();
}

} // namespace nfe_xml
