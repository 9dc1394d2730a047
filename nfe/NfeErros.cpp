/*
 * Builds the errors raised around SEFAZ exchanges, each holding its message together with the XML
 * it concerns. The status factories write code and environment into the message and also keep them
 * as numbers. The denial and the rejection wrap a finished ENfeException, so they share its text
 * and codes under a type that handlers can tell apart.
 */
#include "nfe/NfeErros.h"

#include "core/Format.h"
#include "nfe/TabelaMensRetorno.h"

namespace nfe {

namespace {

// The code is padded to three digits: 5 in environment 2 reads "Erro: 005-" plus the text, with
// "Ambiente: 2" on the next line.
QString MensagemStatus(int cStat, const QString& texto, int tpAmb)
{
    return core::Format(QStringLiteral("Erro: %.3d-%s\r\nAmbiente: %d"), cStat, texto, tpAmb);
}

} // namespace

EnfeXmlError::EnfeXmlError(const QString& mensagem, QString xml)
    : EnfeCoreError(mensagem)
    , m_xml(std::move(xml))
{
}

EnfeXmlError EnfeXmlError::CreateXml(const QString& mensagem, const QString& xml)
{
    return EnfeXmlError(mensagem, xml);
}

EnfeXmlError EnfeXmlError::CreateFmtXml(const QString& formato, const std::vector<core::FmtArg>& argumentos,
                                        const QString& xml)
{
    return EnfeXmlError(core::FormatArgs(formato, argumentos), xml);
}

ENfeException::ENfeException(const QString& mensagem, QString xmlRetorno, int cStat, int tpAmb)
    : EnfeXmlError(mensagem, std::move(xmlRetorno))
    , m_cStat(cStat)
    , m_tpAmb(tpAmb)
{
}

ENfeException ENfeException::CreateStatus(int cStat, const QString& mensagem, int tpAmb, const QString& xml)
{
    // The code and environment are kept too: callers decide on them, not on the text.
    return ENfeException(MensagemStatus(cStat, mensagem, tpAmb), xml, cStat, tpAmb);
}

ENfeException ENfeException::CreateTabela(int cStat, int tpAmb, const QString& xml)
{
    // A code the table lacks still tells the operator which code and environment it was.
    QString texto = QStringLiteral("Código de retorno não catalogado");
    BuscarMensRetorno(cStat, texto);
    return ENfeException(MensagemStatus(cStat, texto, tpAmb), xml, cStat, tpAmb);
}

ENfeException ENfeException::CreateRetorno(const TnfeRetornoEnvio& retorno, const QString& xml)
{
    bool numero = false;
    // Only the kept code is the parsed number; the message quotes the record's own text. " 204 "
    // is kept as 204, while an empty or lettered code gives the general message with -1 and
    // environment 0.
    const int cStat = retorno.cStat.trimmed().toInt(&numero);
    if (!numero)
        return ENfeException(QStringLiteral("Não foi possível obter uma resposta válida do servidor"), xml, -1, 0);
    return ENfeException(core::Format(QStringLiteral("Erro: %s-%s\r\nAmbiente: %d\r\nVersão Aplicativo: %s"),
                                      retorno.cStat, retorno.xMotivo, retorno.tpAmb, retorno.verAplic),
                         xml, cStat, retorno.tpAmb);
}

// The base is copied from the table's error, so the message comes from cStat and the caller
// supplies no text.
EnfeDenegadaException::EnfeDenegadaException(int cStat, int tpAmb, int notaId, int lote, const QString& xml,
                                             QString xmlProtocolo, QString nProt, QString nRec, QString chave)
    : ENfeException(CreateTabela(cStat, tpAmb, xml))
    , m_notaId(notaId)
    , m_lote(lote)
    , m_xmlProtocolo(std::move(xmlProtocolo))
    , m_nProt(std::move(nProt))
    , m_nRec(std::move(nRec))
    , m_chave(std::move(chave))
{
}

ENfeRejeitadaException ENfeRejeitadaException::CreateRetorno(const TnfeRetornoEnvio& retorno, const QString& xml)
{
    // Without this rewrap the base factory's result would pass by a handler for rejections.
    return ENfeRejeitadaException(ENfeException::CreateRetorno(retorno, xml));
}

// Derives straight from core::Exception, so a handler for EnfeCoreError, such as the one in
// TNfeProxy's exchange, does not stop it.
ENfeRespostaInvalida::ENfeRespostaInvalida(const QString& texto)
    : core::Exception(core::Format(QStringLiteral("NF-E: O servidor retornou uma resposta inválida: %s"), texto))
{
}

} // namespace nfe
