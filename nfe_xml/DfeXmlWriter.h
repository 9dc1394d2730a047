#pragma once
// The typed element writer the NF-e writer is built on. `AddNode` formats one field by its
// kind, checks its size and presence, records one alert line per violation and returns the
// element (or nothing for an optional empty value): bad content never stops a writing.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/DateTime.h"
#include "nfe_xml/Currency.h"
#include "nfe_xml/DfeXmlDocument.h"
#include "nfe_xml/Signature.h"
#include "nfe_xml/TimeZoneConf.h"

namespace nfe_xml {

// Field kinds; the ordinals are fixed because writers pick some kinds by layout version.
enum class TTipoCampoXml : std::uint8_t {
    ctTexto = 0,
    ctInteiro = 1,
    ctData = 3,
    ctDigitos = 5,
    ctDecimal2 = 7,
    ctDecimal3 = 8,
    ctDecimal4 = 9,
    ctDecimal10 = 14,
    ctHora = 15,
};

// What a writing reads of the configuration; given to each writing, never process-wide.
struct TDfeXmlWriterOptions
{
    QString FormatoAlerta = QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
    bool RetirarAcentos = true;
    bool RetirarEspacos = true;
    QString QuebradeLinha = QStringLiteral(";");
    TTimeZoneConf TimeZoneConf;
};

// The text normaliser of element contents: accents to base letters and everything outside
// printable ASCII to blanks (accent removal; without it, only what XML cannot carry), runs of
// blanks to one (blank removal), line breaks to `quebraDeLinha`, then trimmed.
QString NormalizarTexto(const QString& texto, bool retirarAcentos, bool retirarEspacos, const QString& quebraDeLinha);

// Fixed point with exactly `casas` decimals, "." and no grouping, halves away from zero. A
// double is read by its shortest decimal form first, so 1.2345 to 3 places is "1.235".
QString FormatarDecimal(double valor, int casas);
QString FormatarDecimal(Currency valor, int casas);

class TDfeXmlWriter
{
public:
    explicit TDfeXmlWriter(TDfeXmlWriterOptions opcoes = {});
    TDfeXmlWriter(const TDfeXmlWriter&) = delete;
    TDfeXmlWriter& operator=(const TDfeXmlWriter&) = delete;
    virtual ~TDfeXmlWriter() = default;

    const TDfeXmlWriterOptions& Opcoes() const { return m_opcoes; }
    void DefinirOpcoes(const TDfeXmlWriterOptions& opcoes) { m_opcoes = opcoes; }
    const QStringList& Alertas() const { return m_alertas; }
    TDfeXmlDocument& Documento() { return m_documento; }
    const TDfeXmlDocument& Documento() const { return m_documento; }

    TDfeXmlNode CreateElement(const QString& nome, const QString& namespaceUri = {}, const QString& prefixo = {});

    // One overload per kind of value. Occurrence: 0 optional, 1 required, negative writes
    // and checks nothing. Text suits ctTexto and ctDigitos (and ctInteiro or a decimal kind,
    // read as a number: "0" or "0.00" when it is none); integers ctInteiro; Currency and
    // double the decimal kinds; date-times ctData and ctHora (none: the zero date).
    TDfeXmlNode AddNode(TTipoCampoXml tipo, const QString& id, const QString& tag, int min, int max, int ocorrencia,
                        const QString& valor, const QString& descricao = {}, bool normalizar = true);
    TDfeXmlNode AddNode(TTipoCampoXml tipo, const QString& id, const QString& tag, int min, int max, int ocorrencia,
                        const char* valor, const QString& descricao = {}, bool normalizar = true);
    TDfeXmlNode AddNode(TTipoCampoXml tipo, const QString& id, const QString& tag, int min, int max, int ocorrencia,
                        qint64 valor, const QString& descricao = {}, bool normalizar = true);
    TDfeXmlNode AddNode(TTipoCampoXml tipo, const QString& id, const QString& tag, int min, int max, int ocorrencia,
                        int valor, const QString& descricao = {}, bool normalizar = true);
    TDfeXmlNode AddNode(TTipoCampoXml tipo, const QString& id, const QString& tag, int min, int max, int ocorrencia,
                        Currency valor, const QString& descricao = {}, bool normalizar = true);
    TDfeXmlNode AddNode(TTipoCampoXml tipo, const QString& id, const QString& tag, int min, int max, int ocorrencia,
                        double valor, const QString& descricao = {}, bool normalizar = true);
    TDfeXmlNode AddNode(TTipoCampoXml tipo, const QString& id, const QString& tag, int min, int max, int ocorrencia,
                        const std::optional<core::DateTime>& valor, const QString& descricao = {},
                        bool normalizar = true);

    // A taxpayer number as CPF (1 to 11 letters and digits) or CNPJ, with its check digits.
    TDfeXmlNode AddNodeCNPJCPF(const QString& idCNPJ, const QString& idCPF, const QString& documento, int ocorrencia,
                               bool completarZeros);
    TDfeXmlNode AddNodeCNPJ(const QString& id, const QString& cnpj, bool obrigatorio);

    // One line from `FormatoAlerta`; an empty message records nothing.
    void AddAlert(const QString& id, const QString& tag, const QString& descricao, const QString& mensagem);

    // The enveloped XML-signature template holding the signature's values.
    TDfeXmlNode CreateSignatureNode(const TSignature& assinatura);

protected:
    void LimparAlertas() { m_alertas.clear(); }

private:
    // Steps 3 to 8 once the value has its formatted text; its plain text is made only for a
    // size alert, which few values raise.
    TDfeXmlNode Escrever(TTipoCampoXml tipo, const QString& id, const QString& tag, int min, int max, int ocorrencia,
                         const QString& formatado, bool vazio, const std::function<QString()>& textoSimples,
                         const QString& descricao, bool normalizar);

    TDfeXmlWriterOptions m_opcoes;
    QStringList m_alertas;
    TDfeXmlDocument m_documento;
};

} // namespace nfe_xml
