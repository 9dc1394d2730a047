#pragma once
// The DANFE printing and the receipt-data export of a stored document (TNotas::ImprimirDANFEPorId
// and TNotas::ExportarJson) go through makers the rest of the NF-e subsystem registers at
// start-up; with none registered they raise core::EOperacaoInvalida
// "... ainda não está disponível nesta versão." and do nothing.
#include <QString>
#include <functional>

namespace nfe {

struct TImpressaoDANFE
{
    int notaId = 0;
    bool enviarEmail = false;
    int copias = 1;
    bool visualizar = false;
    QString email;
    QString impressora;
};
using TImpressorDANFE = std::function<void(const TImpressaoDANFE& impressao)>;
// An empty function takes the registration away.
void RegistrarImpressorDANFE(TImpressorDANFE impressor);

// The receipt data JSON of the document of that id.
using TExportadorJsonNota = std::function<QString(int notaId)>;
void RegistrarExportadorJsonNota(TExportadorJsonNota exportador);

} // namespace nfe
