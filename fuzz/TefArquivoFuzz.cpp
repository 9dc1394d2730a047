// The payment client's answer file as the TEF service reads it: the voucher texts of an answer
// never go beyond the lines a voucher can number, and an answer it takes keeps to the letter
// through the client's file format and through the pending-transaction file.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/Exceptions.h"
#include "fuzz/FuzzTargets.h"
#include "tef/Transacao.h"

namespace fuzz {

namespace {

// The voucher texts the service builds from an answer, each checked against the ceiling.
QStringList Textos(const tef::TTransacao& t)
{
    QString via1, via2;
    t.ObterVias(via1, via2);
    const QStringList textos{t.GetTextoComprovante(), t.GetTextoVia1Reduzida(), t.GetTextoVia1(), t.GetTextoVia2(),
                             via1, via2};
    for (const QString& texto : textos)
        Check(texto.count(QStringLiteral("\r\n")) <= tef::kMaxLinhasComprovante,
              QStringLiteral("a voucher text of %1 lines").arg(texto.count(QStringLiteral("\r\n"))));
    return textos;
}

// What the service decides from an answer besides its texts; a garbled 729-000 is the
// reader's own refusal.
QString Leitura(const tef::TTransacao& t)
{
    QString confirmacao;
    try {
        confirmacao = QString::number(t.GetTipoConfirmacao());
    } catch (const core::EConvertError&) {
        confirmacao = QStringLiteral("recusada");
    }
    return QStringLiteral("comprovante %1, confirmação %2").arg(t.TemComprovante()).arg(confirmacao);
}

} // namespace

void TefArquivo(const uint8_t* data, size_t size)
{
    tef::TTransacao resposta;
    resposta.CarregarConteudo(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    // Without its end the service waits for the rest.
    if (!resposta.Contem(tef::campo::kTrailer))
        return;
    if (!resposta.ContagemInvalida().isEmpty()) {
        // Refused; the texts themselves refuse such a count rather than build it.
        try {
            Textos(resposta);
        } catch (const tef::ETefError& e) {
            Check(e.Code() == tef::kTefInconsistencia, QStringLiteral("refused with ") + e.message());
        }
        return;
    }
    const QStringList textos = Textos(resposta);
    const QString leitura = Leitura(resposta);

    // Written back in the client's format and read again.
    tef::TTransacao relida;
    relida.CarregarConteudo(resposta.Conteudo());
    Check(relida.Texto() == resposta.Texto(), QStringLiteral("the file written back reads otherwise"));

    // Kept in the pending-transaction file and read again at a restart.
    QJsonObject json;
    resposta.ToJSON(json);
    const QByteArray estado =
        QJsonDocument(QJsonObject{{QStringLiteral("transacoes_aprovadas"), QJsonArray{json}}}).toJson(QJsonDocument::Compact);
    QJsonParseError erro{};
    const QJsonDocument documento = QJsonDocument::fromJson(estado, &erro);
    Check(erro.error == QJsonParseError::NoError, QStringLiteral("the state file does not parse: ") + erro.errorString());
    tef::TTransacao restaurada;
    restaurada.FromJSON(documento.object().value(QStringLiteral("transacoes_aprovadas")).toArray().at(0).toObject());
    Check(restaurada.Texto() == resposta.Texto(), QStringLiteral("the state file does not keep the answer"));
    Check(restaurada.ContagemInvalida().isEmpty(), QStringLiteral("the answer kept is refused at the restart"));
    Check(Textos(restaurada) == textos, QStringLiteral("the answer kept gives other voucher texts"));
    Check(Leitura(restaurada) == leitura, QStringLiteral("the answer kept reads otherwise"));
}

} // namespace fuzz
