#include "core/Formatador.h"

#include "core/Format.h"
#include "core/StringUtils.h"

namespace core {

namespace {

// The postal code through the edit mask "#####-###;0; ": the digits are stored without
// the hyphen, so it is put back at its place and missing digits show as blanks.
QString formatCep(const QString& cep)
{
    static const QString mask = QStringLiteral("#####-###");
    QString result = cep;
    qsizetype offset = 0;
    for (QChar m : mask) {
        if (m == u'#') {
            if (offset >= result.size())
                result += u' ';
        } else {
            result.insert(offset, m);
        }
        ++offset;
    }
    return result;
}

QString proper(const QString& text)
{
    return TString::ProperCase(text.toLower());
}

} // namespace

QString TFormatador::FormatarEndereco(const QString& logradouro, const QString& numero,
                                      const QString& bairro, const QString& cidade,
                                      const QString& codigoMunicipio, const QString& uf,
                                      const QString& cep, const QString& pontoReferencia)
{
    const QString crLf = QStringLiteral("\r\n");
    return Format(QStringLiteral("Endereço : %s, %s"), proper(logradouro), numero) + crLf
        + Format(QStringLiteral("Bairro   : %s"), proper(bairro)) + crLf
        + Format(QStringLiteral("Cidade   : %s-%s (%s)"), proper(cidade), uf, codigoMunicipio) + crLf
        + Format(QStringLiteral("CEP      : %s"), formatCep(cep)) + crLf
        + Format(QStringLiteral("Ponto Ref: %s"), proper(pontoReferencia)) + crLf;
}

} // namespace core
