#pragma once
// The DANFE printing and the receipt-data export of a stored document (TNotas::ImprimirDANFEPorId
// and TNotas::ExportarJson) go through makers the rest of the NF-e subsystem registers under
// the keys below at start-up; with none registered they raise core::EOperacaoInvalida
// "... ainda não está disponível nesta versão." and do nothing.
#include <QString>
#include <functional>

#include "core/Servicos.h"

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
inline constexpr core::TChaveServico<TImpressorDANFE> kImpressorDANFE{"impressão do DANFE"};

// The receipt data JSON of the document of that id.
using TExportadorJsonNota = std::function<QString(int notaId)>;
inline constexpr core::TChaveServico<TExportadorJsonNota> kExportadorJsonNota{"exportação dos dados do documento"};

} // namespace nfe
