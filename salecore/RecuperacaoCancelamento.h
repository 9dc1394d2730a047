#pragma once
// The cancellation recovery file "cancelamento_bck.dat": once a document cancellation has
// told the outside world (the authority cancelled the document, or the TEF client was told
// not to confirm), every further step is committed at once and this file records the steps
// still pending, so a crash in the middle is continued at the next start.
//
// One JSON object with seven keys, encoded as the sale recovery file (RecuperacaoVenda.h):
// UTF-8 (older Windows-1252 files read too), no indentation, no final line break, replaced
// atomically and synced. The form owns the fields; it copies them into TDadosCancelamento to
// save and takes them back from the reader.
#include <QString>

#include "salecore/ControladorVenda.h"

namespace salecore {

struct TDadosCancelamento
{
    TOperacao operacao = TOperacao::opNenhuma;      // "Operacao"
    int notaId = -1;                                 // "Nota_ID": the document being cancelled
    QString chaveAcesso;                             // "ChaveAcesso": its access key
    TfrmVendaState prevState = TfrmVendaState::vsNone; // "PrevState"
    TfrmVendaState state = TfrmVendaState::vsNone;     // "State" (the form does not restore it)
    TWaitState waitState = TWaitState::wsNone;         // "WaitState"
    int flags = 0;                                   // "EstagioOperacao": the flags still pending
};

// "cancelamento_bck.dat" in the program folder.
QString CaminhoArquivoCancelamento();

// Writes the file in place of the old one (written, flushed, synced, renamed). Raises
// core::EFileError; the old file is then untouched.
void SalvarCancelamento(const QString& caminho, const TDadosCancelamento& dados);

// Reads the file. A file that cannot be read, is not a JSON object, lacks one of the seven
// keys, holds a value of the wrong kind or an unknown enumeration name raises
// core::EConvertError (core::EFileError when it cannot be opened) with a Portuguese message;
// the file stays where it is.
TDadosCancelamento LerCancelamento(const QString& caminho);

// Deletes the file (logged); a missing file is only logged as a warning. A failed delete
// raises core::EFileError.
void ApagarArquivoDeCancelamento(const QString& caminho);

// True when the file exists, the till session is open and no till closing is pending;
// otherwise logs the three conditions and gives false.
bool PodeRecuperarCancelamento(const QString& caminho, bool caixaAberto, bool fechamentoPendente);

} // namespace salecore
