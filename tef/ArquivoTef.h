#pragma once
// One exchange file of the payment client held in memory: "KKK-III = value" lines in
// Windows-1252, CR LF, kept sorted by key so the trailer "999-999" ends the file. The request,
// the status and the answer share it; the typed reads are the files' encodings.
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/DateTime.h"

namespace tef {

// The fields the program writes or reads.
namespace campo {
inline const QString kHeader = QStringLiteral("000-000");
inline const QString kIdentificacao = QStringLiteral("001-000");
inline const QString kDocumento = QStringLiteral("002-000");
inline const QString kValor = QStringLiteral("003-000");
inline const QString kCampo004 = QStringLiteral("004-000");
inline const QString kCodigoRetorno = QStringLiteral("009-000");
inline const QString kRede = QStringLiteral("010-000");
inline const QString kTipoTransacao = QStringLiteral("011-000");
inline const QString kNSU = QStringLiteral("012-000");
inline const QString kAutorizacao = QStringLiteral("013-000");
inline const QString kParcelamentoLoja = QStringLiteral("017-000");
inline const QString kQtdeParcelas = QStringLiteral("018-000");
inline const QString kDataTransacao = QStringLiteral("022-000");
inline const QString kHoraTransacao = QStringLiteral("023-000");
inline const QString kData024 = QStringLiteral("024-000");
inline const QString kNSUCancelada = QStringLiteral("025-000");
inline const QString kCampo027 = QStringLiteral("027-000");
inline const QString kQtdeLinhasComprovante = QStringLiteral("028-000");
inline const QString kMensagemOperador = QStringLiteral("030-000");
inline const QString kMensagemCliente = QStringLiteral("031-000");
inline const QString kNomeCartao = QStringLiteral("040-000");
inline const QString kCapacidadesAutomacao = QStringLiteral("706-000");
inline const QString kValorDesconto = QStringLiteral("709-000");
inline const QString kQtdeLinhasVia1Reduzida = QStringLiteral("710-000");
inline const QString kQtdeLinhasVia1 = QStringLiteral("712-000");
inline const QString kQtdeLinhasVia2 = QStringLiteral("714-000");
inline const QString kTipoConfirmacao = QStringLiteral("729-000");
inline const QString kOperacao = QStringLiteral("730-000");
inline const QString kTipoCartao = QStringLiteral("731-000");
inline const QString kTipoFinanciamento = QStringLiteral("732-000");
inline const QString kVersaoInterface = QStringLiteral("733-000");
inline const QString kNomeAutomacao = QStringLiteral("735-000");
inline const QString kVersaoAutomacao = QStringLiteral("736-000");
inline const QString kViasComprovante = QStringLiteral("737-000");
inline const QString kRegistroCertificacao = QStringLiteral("738-000");
inline const QString kTrailer = QStringLiteral("999-999");
// The card request's payment form: kept by the program, never written for the client.
inline const QString kCodFormaPgto = QStringLiteral("CodFormaPgto");
inline const QString kDescFormaPgto = QStringLiteral("DescFormaPgto");
// "KKK-NNN" for line n of a repeated field.
QString Linha(const QString& numero, int n);
} // namespace campo

class TCustomArquivoTef
{
public:
    TCustomArquivoTef() = default;
    virtual ~TCustomArquivoTef() = default;

    // The value after the first "=", trimmed; empty when the key is absent. Keys ignore case.
    QString Valor(const QString& chave) const;
    bool Contem(const QString& chave) const;
    // Replaces or appends the line, then sorts. A value with a line break is refused.
    void Definir(const QString& chave, const QString& valor);
    void Remover(const QString& chave);

    // The lines joined by CR LF (no final line end); assigning one sorts it.
    QString Texto() const;
    void DefinirTexto(const QString& texto);
    const QStringList& Linhas() const { return m_linhas; }

    // The file as the client reads it: Windows-1252, every line ended by CR LF.
    QByteArray Conteudo() const;
    void Salvar(const QString& caminho) const;
    // Reads a file the client wrote; raises core::EFileError when it cannot be read.
    void Carregar(const QString& caminho);
    // The bytes of such a file (Windows-1252), as Carregar takes them.
    void CarregarConteudo(const QByteArray& bytes);

    // The encodings. An absent amount reads 0; a garbled one is a conversion error
    // (core::EConvertError), as is an absent or garbled date or time, or an integer without
    // default that is absent or garbled.
    double LerValor(const QString& chave) const;
    void DefinirValor(const QString& chave, double valor);
    int LerInteiro(const QString& chave, std::optional<int> padrao = std::nullopt) const;
    core::DateTime LerData(const QString& chave) const;
    core::DateTime LerHora(const QString& chave) const;
    // "ddmmhhnnss": the year is the current one.
    core::DateTime LerDataHora(const QString& chave) const;
    // The amount in cents, twelve digits: 10.50 gives "000000001050".
    static QString FormatarValor(double valor);

    QString Header() const { return Valor(campo::kHeader); }
    QString Identificacao() const { return Valor(campo::kIdentificacao); }

    // The state file keeps a file as {"properties": its text}.
    virtual void ToJSON(QJsonObject& json) const;
    virtual void FromJSON(const QJsonObject& json);

private:
    int Indice(const QString& chave) const;
    void Ordenar();

    QStringList m_linhas;
};

// A file's text for the log: the values of the voucher lines (029-, 711-, 713-, 715-NNN), of
// the authorisation code (013-000) and of the NSUs (012-000, 025-000) starred out character
// for character; keys, counts and every other line as they are.
QString MascararTextoTef(const QString& texto);

// The client's acknowledgement of a request ("intpos.sts").
class TArquivoStatus : public TCustomArquivoTef
{
};

} // namespace tef
