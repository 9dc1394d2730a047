#pragma once
// Files that hold a customer's data or a secret (the station's settings with the database
// password, the sale's recovery files, the coupon copies, the fiscal exchange files): readable
// and writable by their owner only (mode 0600), whatever the umask and whatever rights an
// older file of the same name had. A path that is a symbolic link is written through to its
// target, so the link stays.
#include <QByteArray>
#include <QString>

namespace core {

// Replaces the file in one step: the bytes go to "<file>.tmp" beside it (made anew, owner-only),
// are synced to disk and renamed over the file, and the folder is synced, so a crash leaves the
// old file or the new one, never a mixture. Writers of the same file within the process take
// turns. Raises EFileError naming the file and the system's reason; the old file then stays.
void GravarArquivoPrivado(const QString& caminho, const QByteArray& conteudo);

// Writes a file that must not exist yet: false, nothing touched, when the name is taken.
// Not synced. Raises EFileError for any other failure (a partly written file is removed).
bool CriarArquivoPrivado(const QString& caminho, const QByteArray& conteudo);

// Makes an existing file owner-only (0600); a file moved by a rename keeps the rights it had.
// Raises EFileError when it cannot.
void RestringirAoDono(const QString& caminho);

// Syncs the entry of the file's folder, so a rename or a removal survives a power cut.
void SincronizarPasta(const QString& caminho);

// Raises EFileError "Não foi possível <acao> o arquivo "<caminho>": <the system's reason>".
[[noreturn]] void ErroArquivo(const QString& acao, const QString& caminho, int erro);

} // namespace core
