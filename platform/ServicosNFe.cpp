/*
 * Looks up tax service addresses in an INI file and turns a gap in it into an EBibliotecaNFe that
 * says what was sought. A caller asks Autorizador who serves a state and passes the answer to Url;
 * UrlNacional needs no such step. The object keeps just the file's path, and both URL lookups end
 * in Ler.
 */
#include "platform/ServicosNFe.h"

#include <QDir>
#include <QFileInfo>

#include "core/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/NfeCoreErro.h"

namespace platform {

QString NomeModelo(TModeloDfe modelo)
{
    return modelo == TModeloDfe::NFCe ? QStringLiteral("NFCe") : QStringLiteral("NFe");
}

TServicosNFe::TServicosNFe(QString pasta)
{
    if (pasta.isEmpty())
        pasta = core::ProgramFolder();
    // Only the path is composed here; a missing file shows at the first lookup.
    m_arquivo = QDir(pasta).filePath(kNomeArquivo);
}

void TServicosNFe::ExigirArquivo(const QString& quem, const QString& servico) const
{
    // Checked ahead of the reads so that a missing file is not reported as a missing key. A folder
    // of that name fails too.
    if (!QFileInfo(m_arquivo).isFile())
        throw EBibliotecaNFe(QStringLiteral("Arquivo de serviços da SEFAZ não encontrado: %1 (%2, %3)")
                                 .arg(m_arquivo, quem, servico));
}

QString TServicosNFe::Ler(const QString& secao, const QString& chave, const QString& quem, const QString& servico) const
{
    ExigirArquivo(quem, servico);
    // A key that is absent and one holding only blanks both come out empty and raise alike.
    const QString valor = TIniFile(m_arquivo).ReadString(secao, chave, QString()).trimmed();
    if (valor.isEmpty())
        throw EBibliotecaNFe(QStringLiteral("Serviço %1 de %2 não definido em %3 (seção [%4])")
                                 .arg(servico, quem, m_arquivo, secao));
    return valor;
}

QString TServicosNFe::Autorizador(TModeloDfe modelo, const QString& ufSefaz) const
{
    // Keys are looked up in upper case without blanks: " sp " reads the key "SP".
    const QString uf = ufSefaz.trimmed().toUpper();
    const QString secao = QStringLiteral("Autorizadores.") + NomeModelo(modelo);
    const QString quem = QStringLiteral("UF %1").arg(uf);
    if (uf.isEmpty())
        throw EBibliotecaNFe(QStringLiteral("UF da SEFAZ não informada (%1)").arg(NomeModelo(modelo)));
    ExigirArquivo(quem, QStringLiteral("autorizador ") + NomeModelo(modelo));
    TIniFile ini(m_arquivo);
    QString autorizador = ini.ReadString(secao, uf, QString()).trimmed();
    // The state's own entry wins; "*" is read only when that is absent or blank.
    if (autorizador.isEmpty())
        autorizador = ini.ReadString(secao, QStringLiteral("*"), QString()).trimmed();
    if (autorizador.isEmpty())
        throw EBibliotecaNFe(QStringLiteral("Nenhum autorizador de %1 para a UF %2 em %3")
                                 .arg(NomeModelo(modelo), uf, m_arquivo));
    return autorizador;
}

QString TServicosNFe::Url(const QString& autorizador, TModeloDfe modelo, int ambiente, const QString& servico) const
{
    const QString secao = QStringLiteral("%1.%2.%3").arg(autorizador, NomeModelo(modelo)).arg(ambiente);
    return Ler(secao, servico, QStringLiteral("%1 (%2, ambiente %3)").arg(autorizador, NomeModelo(modelo)).arg(ambiente),
               servico);
}

QString TServicosNFe::UrlNacional(int ambiente, const QString& servico) const
{
    // The section has no model part, so both models share these addresses: environment 2 reads
    // [AN.2].
    return Ler(QStringLiteral("AN.%1").arg(ambiente), servico,
               QStringLiteral("Ambiente Nacional (ambiente %1)").arg(ambiente), servico);
}

} // namespace platform
