#pragma once
// The DANFE printing and the receipt-data export of a stored document (TNotas::ImprimirDANFEPorId,
// TNotas::ImprimirDANFEPorChave and TNotas::ExportarJson) go through makers registered under
// the keys below at start-up; with none registered they raise core::EOperacaoInvalida
// "... ainda não está disponível nesta versão." and do nothing. The real DANFE printer hands
// the document to the external DANFE program (RegistrarImpressorDANFE).
#include <QString>
#include <functional>

#include "core/Servicos.h"

namespace nfe {

// A DANFE to print: the document by access key when `chave` is set, else by id.
struct TImpressaoDANFE
{
    int notaId = 0;
    bool enviarEmail = false;
    int copias = 1;
    int visualizar = 0;
    QString email;
    QString impressora;
    QString chave;
};
using TImpressorDANFE = std::function<void(const TImpressaoDANFE& impressao)>;
inline constexpr core::TChaveServico<TImpressorDANFE> kImpressorDANFE{"impressão do DANFE"};

// The receipt data JSON of the document of that id.
using TExportadorJsonNota = std::function<QString(int notaId)>;
inline constexpr core::TChaveServico<TExportadorJsonNota> kExportadorJsonNota{"exportação dos dados do documento"};

// Hands a document to the DANFE program. Checks, in order: `pasta` an existing folder,
// `xml` and `chave` not blank, the program present (`programa`, default "unidanfe.exe"; a
// relative name is taken inside `pasta`). Writes chave-nfe.xml, chave-nfedanfe.xml (the
// authorisation, named by "au=") and chave-ret-DPEC.xml (the prior-issue answer, not named)
// in a private temporary folder removed on every path, starts the program without a shell
// and waits for it behind the operator's status window. A program that cannot start, crashes
// or ends with a code other than 0 raises core::Exception.
void ImprimirDanfeUniDanfe(const QString& pasta, const QString& xml, const QString& xmlAutorizacao,
                           const QString& xmlEpec, const QString& chave, int copias, int visualizar,
                           const QString& impressora, const QString& email, bool enviarEmail,
                           const QString& programa = QString());

// The stored document's DANFE through the program of the station settings NFe.PastaUNIDANFE
// and NFe.ProgramaUNIDANFE; a document sent and not authorised is refused before any file.
void ImprimirDANFE(const TImpressaoDANFE& impressao);

// Registers ImprimirDANFE under kImpressorDANFE.
void RegistrarImpressorDANFE();

// Registers ExportarJsonNota (nfe/ExportacaoJsonNota.h) under kExportadorJsonNota.
void RegistrarExportadorJsonNota();

} // namespace nfe
