#pragma once
// Texts shown to the operator that are assembled from several fields.
#include <QString>

namespace core {

class TFormatador
{
public:
    TFormatador() = delete;

    // The five-line customer address of the consumer-data dialog, each line ended by CR LF.
    static QString FormatarEndereco(const QString& logradouro, const QString& numero,
                                    const QString& bairro, const QString& cidade,
                                    const QString& codigoMunicipio, const QString& uf,
                                    const QString& cep, const QString& pontoReferencia);
};

} // namespace core
