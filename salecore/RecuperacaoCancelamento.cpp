/*
 * Saves, reads and deletes the small JSON file that lets an interrupted cancellation go on at the
 * next start. SalvarCancelamento writes the whole record atomically, LerCancelamento rebuilds it
 * through the strict TLeitor, and PodeRecuperarCancelamento tells from the file and the till's
 * state whether to recover at all. Text decoding, the atomic write and the operation names are
 * shared with the sale recovery code, so a change there alters this format too. Reading leaves the
 * file in place; it goes away through ApagarArquivoDeCancelamento.
 */
#include "salecore/RecuperacaoCancelamento.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdint>
#include <unistd.h>

#include "core/AppPaths.h"
#include "core/ArquivoPrivado.h"
#include "core/Exceptions.h"
#include "core/JsonValue.h"
#include "core/Logger.h"
#include "salecore/RecuperacaoVenda.h"

namespace salecore {

using core::JsonValue;

namespace {

const QString kArquivo = QStringLiteral("cancelamento_bck.dat");

// Writer and reader share these key names; renaming one makes files already on disk fail with a
// missing key.
const QString kOperacao = QStringLiteral("Operacao");
const QString kNotaId = QStringLiteral("Nota_ID");
const QString kChaveAcesso = QStringLiteral("ChaveAcesso");
const QString kPrevState = QStringLiteral("PrevState");
const QString kState = QStringLiteral("State");
const QString kWaitState = QStringLiteral("WaitState");
const QString kEstagio = QStringLiteral("EstagioOperacao");

// How many ordinals are tried when a name is looked up; 3 covers the names NomeOperacao returns.
// The sale reader passes the same 3, 13 and 7 as literals, so a new enumerator needs both places
// changed.
constexpr int kQtdeOperacoes = 3;
constexpr int kQtdeStates = 13;
constexpr int kQtdeWaitStates = 7;

core::EConvertError Invalido(const QString& caminho, const QString& detalhe)
{
    return core::EConvertError(
        QStringLiteral("Arquivo de recuperação do cancelamento \"%1\" inválido: %2").arg(caminho, detalhe));
}

QString Simnao(bool valor)
{
    return valor ? QStringLiteral("True") : QStringLiteral("False");
}

// The reader is strict: every key must be there, with a value of its kind.
class TLeitor
{
public:
    TLeitor(const JsonValue& raiz, const QString& caminho) : m_raiz(raiz), m_caminho(caminho) {}

    // Checks presence before kind, so the message tells a missing key from a mistyped one. The
    // reference points into m_raiz and is valid only as long as that tree.
    const JsonValue& Membro(const QString& chave, JsonValue::Kind tipo, const char* descricao) const
    {
        const JsonValue* v = m_raiz.Member(chave);
        if (!v)
            throw Invalido(m_caminho, QStringLiteral("falta a chave \"%1\"").arg(chave));
        if (v->kind() != tipo)
            throw Invalido(m_caminho, QStringLiteral("\"%1\" não é %2").arg(chave, QString::fromUtf8(descricao)));
        return *v;
    }

    QString Texto(const QString& chave) const { return TextoBruto(Membro(chave, JsonValue::Kind::Text, "um texto")); }

    int Inteiro(const QString& chave) const
    {
        // The range is checked on 64 bits before narrowing: 2147483648 raises here instead of
        // wrapping to a negative id.
        const int64_t v = Membro(chave, JsonValue::Kind::Integer, "um número inteiro").AsInteiro();
        if (v < INT32_MIN || v > INT32_MAX)
            throw Invalido(m_caminho, QStringLiteral("\"%1\" fora do intervalo").arg(chave));
        return static_cast<int>(v);
    }

    template <typename E>
    E Enumeracao(const QString& chave, int quantos, QString (*nome)(E)) const
    {
        const QString texto = Texto(chave);
        E valor{};
        // An unknown name raises rather than falling back to a default, so no state is guessed.
        if (!EnumeracaoPorNome(texto, quantos, nome, valor))
            throw Invalido(m_caminho, QStringLiteral("\"%1\" tem um valor desconhecido (\"%2\")").arg(chave, texto));
        return valor;
    }

private:
    // Held by reference: the parsed tree must outlive the reader, as it does in LerCancelamento.
    const JsonValue& m_raiz;
    QString m_caminho;
};

} // namespace

QString CaminhoArquivoCancelamento()
{
    return core::ProgramFile(kArquivo);
}

void SalvarCancelamento(const QString& caminho, const TDadosCancelamento& d)
{
    JsonValue o = JsonValue::Object();
    o.Set(kOperacao, NomeOperacao(d.operacao));
    o.Set(kNotaId, d.notaId);
    o.Set(kChaveAcesso, d.chaveAcesso);
    o.Set(kPrevState, NomeState(d.prevState));
    o.Set(kState, NomeState(d.state));
    o.Set(kWaitState, NomeWaitState(d.waitState));
    o.Set(kEstagio, d.flags);
    GravarArquivoAtomico(caminho, o.ToJson().toUtf8());
}

TDadosCancelamento LerCancelamento(const QString& caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw core::EFileError(QStringLiteral("Não foi possível ler o arquivo de recuperação do cancelamento \"%1\": %2")
                                   .arg(caminho, arquivo.errorString()));
    const QByteArray bytes = arquivo.readAll();
    arquivo.close();

    JsonValue raiz;
    try {
        raiz = JsonValue::Parse(DecodificarArquivoRecuperacao(bytes));
    } catch (const core::EConvertError& e) {
        // A parse failure is raised again through Invalido so that the message names the file.
        throw Invalido(caminho, e.message());
    }
    if (!raiz.isObject())
        throw Invalido(caminho, QStringLiteral("o conteúdo não é um objeto JSON"));

    const TLeitor leitor(raiz, caminho);
    TDadosCancelamento d;
    d.operacao = leitor.Enumeracao<TOperacao>(kOperacao, kQtdeOperacoes, &NomeOperacao);
    d.notaId = leitor.Inteiro(kNotaId);
    d.chaveAcesso = leitor.Texto(kChaveAcesso);
    d.prevState = leitor.Enumeracao<TfrmVendaState>(kPrevState, kQtdeStates, &NomeState);
    d.state = leitor.Enumeracao<TfrmVendaState>(kState, kQtdeStates, &NomeState);
    d.waitState = leitor.Enumeracao<TWaitState>(kWaitState, kQtdeWaitStates, &NomeWaitState);
    d.flags = leitor.Inteiro(kEstagio);
    return d;
}

void ApagarArquivoDeCancelamento(const QString& caminho)
{
    auto log = core::Logger();
    if (!QFileInfo::exists(caminho)) {
        log->Warn(QStringLiteral("ApagarArquivoDeRecuperacao: arquivo de cancelamento não encontrado"));
        return;
    }
    log->Debug(QStringLiteral("Apagando arquivo de recuperação de cancelamento..."));
    // errno is handed on right away because a later call could overwrite it.
    if (::unlink(QFile::encodeName(caminho).constData()) != 0)
        core::ErroArquivo(QStringLiteral("apagar"), caminho, errno);
    // A removal lost to a power cut would run the finished steps again at the next start.
    core::SincronizarPasta(caminho);
    log->Debug(QStringLiteral("Arquivo de cancelamento apagado com sucesso"));
}

bool PodeRecuperarCancelamento(const QString& caminho, bool caixaAberto, bool fechamentoPendente)
{
    const bool existe = QFileInfo::exists(caminho);
    // A till that is closed or has a closing pending leaves the file alone, so it can still be
    // picked up later.
    if (existe && caixaAberto && !fechamentoPendente)
        return true;
    core::Logger()->Debug(QStringLiteral("Inicialização: [Recuperação de cancelamento] Arquivo de Recuperação Existe = "
                                         "%1; Caixa Aberto = %2; Fechamento Pendente = %3")
                              .arg(Simnao(existe), Simnao(caixaAberto), Simnao(fechamentoPendente)));
    return false;
}

} // namespace salecore
