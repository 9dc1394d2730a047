// The DANFE and the receipt-data export of the fiscal note store, through registered makers,
// and the DANFE printer on the external DANFE program.
#include "nfe/ImpressaoNotas.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include "core/Exceptions.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "core/XMLUtils.h"
#include "data/LocalConfig.h"
#include "nfe/Notas.h"

namespace nfe {

namespace {

// Tests two things because a registered std::function can itself be empty, and calling an empty
// one would throw std::bad_function_call instead of the operator's message.
void Imprimir(const TImpressaoDANFE& impressao)
{
    const auto impressor = core::ServicoOpcional(kImpressorDANFE);
    if (!impressor || !*impressor)
        throw core::EOperacaoInvalida(QStringLiteral("A impressão do DANFE ainda não está disponível nesta versão."));
    (*impressor)(impressao);
}

// Runs the program to its end and turns each way it can fail into a core::Exception. Program and
// arguments go to QProcess separately, so a path with blanks stays one argument and needs no
// quoting.
void Executar(const QString& programa, const QStringList& argumentos, const QString& pasta)
{
    QProcess processo;
    processo.setProgram(programa);
    processo.setArguments(argumentos);
    processo.setWorkingDirectory(pasta);
    // Nothing reads the program's output: a pipe left unread could stop it.
    processo.setProcessChannelMode(QProcess::ForwardedChannels);
    processo.start();
    // The -1 removes the time limit, so false means the program could not be launched, not that it
    // was slow.
    if (!processo.waitForStarted(-1))
        throw core::Exception(QStringLiteral("Não foi possível iniciar o aplicativo de impressão do DANFE \"%1\": %2")
                                  .arg(programa, processo.errorString()));
    // The return value is not needed: the outcome is read from exitStatus and exitCode below. The
    // wait has no limit, so a program that stays open keeps this call waiting.
    processo.waitForFinished(-1);
    // Checked before the exit code, which QProcess only defines for a normal exit.
    if (processo.exitStatus() == QProcess::CrashExit)
        throw core::Exception(
            QStringLiteral("O aplicativo de impressão do DANFE \"%1\" terminou de forma anormal (código %2).")
                .arg(programa)
                .arg(processo.exitCode()));
    if (processo.exitCode() != 0)
        throw core::Exception(QStringLiteral("O aplicativo de impressão do DANFE \"%1\" terminou com o código %2.")
                                  .arg(programa)
                                  .arg(processo.exitCode()));
}

} // namespace

void TNotas::ImprimirDANFEPorId(int notaId, bool enviarEmail, int copias, int visualizar, const QString& email,
                                const QString& impressora)
{
    // The empty last field, chave, is what makes ImprimirDANFE take the document by id.
    Imprimir({notaId, enviarEmail, copias, visualizar, email, impressora, QString()});
}

void TNotas::ImprimirDANFEPorChave(const QString& chave, bool enviarEmail, int copias, int visualizar,
                                   const QString& email, const QString& impressora)
{
    // The id 0 is only a filler: with chave set, ImprimirDANFE looks the id up from the key.
    Imprimir({0, enviarEmail, copias, visualizar, email, impressora, chave});
}

QString TNotas::ExportarJson(int notaId)
{
    const auto exportador = core::ServicoOpcional(kExportadorJsonNota);
    if (!exportador || !*exportador)
        throw core::EOperacaoInvalida(
            QStringLiteral("A exportação dos dados do documento ainda não está disponível nesta versão."));
    return (*exportador)(notaId);
}

void ImprimirDanfeUniDanfe(const QString& pasta, const QString& xml, const QString& xmlAutorizacao,
                           const QString& xmlEpec, const QString& chave, int copias, int visualizar,
                           const QString& impressora, const QString& email, bool enviarEmail, const QString& programa)
{
    // All the argument checks come before the temporary folder is created, so a refused call
    // writes nothing to disk.
    if (pasta.trimmed().isEmpty() || !QFileInfo(pasta).isDir())
        throw core::EArgumentoInvalido(QStringLiteral("A pasta do aplicativo UniDANFE não está definida ou é inválida"));
    if (xml.trimmed().isEmpty())
        throw core::EArgumentoInvalido(QStringLiteral("O Xml não pode estar vazio"));
    if (chave.trimmed().isEmpty())
        throw core::EArgumentoInvalido(QStringLiteral("A chave de acesso não pode estar vazia"));
    const QString nome = programa.trimmed().isEmpty() ? QStringLiteral("unidanfe.exe") : programa.trimmed();
    // absoluteFilePath returns an absolute name unchanged, so a full path in `programa` is used as
    // it stands and `pasta` then serves only as the working directory.
    const QString executavel = QDir(pasta).absoluteFilePath(nome);
    if (!QFileInfo(executavel).isFile())
        throw core::Exception(QStringLiteral("Aplicativo para impressão do DANFE não encontrado"));

    // Owner-only (mkdtemp) and removed with everything in it when this call ends, however.
    QTemporaryDir temporaria(QDir(QDir::tempPath()).filePath(QStringLiteral("pdv-danfe-XXXXXX")));
    if (!temporaria.isValid())
        throw core::Exception(QStringLiteral("Não foi possível criar a pasta temporária do DANFE: %1")
                                  .arg(temporaria.errorString()));
    // The three files share the access key as prefix and differ by suffix: key 123 gives
    // 123-nfe.xml, 123-nfedanfe.xml and 123-ret-DPEC.xml. Keep the suffixes, since one of the
    // files is found by its name alone.
    const QString base = temporaria.filePath(chave);
    const QString arquivoNfe = base + QStringLiteral("-nfe.xml");
    const QString arquivoAutorizacao = base + QStringLiteral("-nfedanfe.xml");
    const QString arquivoEpec = base + QStringLiteral("-ret-DPEC.xml");

    core::TXMLUtils::SaveToFile(xml, arquivoNfe);
    QStringList argumentos{QStringLiteral("a=") + arquivoNfe, QStringLiteral("p=%1").arg(copias)};
    // The printer is named only when `visualizar` is 0: with visualizar 1 and printer CAIXA the
    // arguments hold v=1 and no i=. With 0 and no printer neither is passed.
    if (visualizar != 0)
        argumentos << QStringLiteral("v=%1").arg(visualizar);
    else if (!impressora.isEmpty())
        argumentos << QStringLiteral("i=") + impressora;
    if (!xmlAutorizacao.isEmpty()) {
        core::TXMLUtils::SaveToFile(xmlAutorizacao, arquivoAutorizacao);
        argumentos << QStringLiteral("au=") + arquivoAutorizacao;
    }
    // The program finds the prior-issue answer beside the document by its name.
    if (!xmlEpec.isEmpty())
        core::TXMLUtils::SaveToFile(xmlEpec, arquivoEpec);
    if (!email.isEmpty())
        argumentos << QStringLiteral("e=") + email;
    // One of the two iex values is always sent, whatever `email` holds; an address given with
    // enviarEmail false still goes out as e=.
    argumentos << (enviarEmail ? QStringLiteral("iex=0") : QStringLiteral("iex=123"));

    // The joined text is for the log alone; the process receives the list, so blanks that look
    // ambiguous here do no harm there.
    core::Logger()->Debug(QStringLiteral("Comando para impressão do DANFE: ") + executavel + u' ' +
                          argumentos.join(u' '));
    // The lambda captures locals by reference, and the files it hands over vanish with
    // `temporaria`, so the program has to finish before this function returns.
    core::MensagensOperador().Aguardar(
        QStringLiteral("Imprimindo o DANFE..."),
        [&](core::IProgressoOperador&) { Executar(executavel, argumentos, QDir(pasta).absolutePath()); }, false);
}

void ImprimirDANFE(const TImpressaoDANFE& impressao)
{
    int id = impressao.notaId;
    QString chave = impressao.chave;
    QString xml;
    // Either branch validates first and leaves id, chave and xml all filled, because the lookups
    // below need the id for the prior-issue answer and the key for the authorisation.
    if (!chave.isEmpty()) {
        TNotas::ValidarNotaAutorizada(chave);
        const core::Variant porChave = TNotas::ObterIdPorChave(chave);
        // A key without a stored id becomes 0 rather than an error at this point.
        id = porChave.isNull() ? 0 : porChave.toInt();
        TNotas::MontarXmlProcPorChave(chave, xml);
    } else {
        TNotas::ValidarNotaAutorizadaPorId(id);
        chave = TNotas::ObterChaveAcessoPorId(id);
        TNotas::MontarXmlProcPorId(id, xml);
    }
    const QString xmlEpec = TNotas::ObterXmlEpec(id);
    const QString xmlAutorizacao = TNotas::ObterXmlAuxPorChave(chave);
    const data::TLocalConfig& estacao = *data::LocalConfig();
    ImprimirDanfeUniDanfe(estacao.GetPastaUNIDANFE(), xml, xmlAutorizacao, xmlEpec, chave, impressao.copias,
                          impressao.visualizar, impressao.impressora, impressao.email, impressao.enviarEmail,
                          estacao.GetProgramaUNIDANFE());
}

// Has to run before the first print request, otherwise Imprimir raises its not-available message.
void RegistrarImpressorDANFE()
{
    core::RegistrarServico(kImpressorDANFE, TImpressorDANFE(ImprimirDANFE));
}

} // namespace nfe
