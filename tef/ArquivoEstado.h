#pragma once
// The pending-transaction file written so a crash at any instant leaves a whole file: the new
// text goes to "<file>.tmp", is synced and renamed over the file, the previous version kept
// as "<file>.anterior". Only the owner may read it (it holds the vouchers' lines).
#include <QByteArray>
#include <QString>

namespace tef {

// Raises core::EFileError with the system's reason when it cannot.
void GravarArquivoEstado(const QString& caminho, const QByteArray& conteudo);
// The previous version's path.
QString ArquivoEstadoAnterior(const QString& caminho);
// Deletes the file and its previous version (the file last); raises core::EFileError when one
// stays.
void ApagarArquivoEstado(const QString& caminho);
// Only the file itself says there is a state: without it nothing is pending.
bool ExisteArquivoEstado(const QString& caminho);

} // namespace tef
