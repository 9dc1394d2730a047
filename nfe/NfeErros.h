#pragma once
// The errors of the NF-e subsystem.
//
// EnfeCoreError is the family the SEFAZ exchanges raise: XML problems (EnfeXmlError and its
// validation error), SEFAZ's own refusals with their status code and environment
// (ENfeException, the denial and the rejection), and the time-out. ENfeRespostaInvalida,
// an answer that could not be read at all, stands outside the family on purpose.
//
// EPosAutorizacaoNfeError: SEFAZ authorised the document but a later local step (storing
// the authorisation) failed. The class is the application core's (core/VarConst.h), so
// code that cannot see nfe/ catches the same type; it is named here for the store's users.
#include <QString>
#include <vector>

#include "core/Exceptions.h"
#include "core/VarConst.h"
#include "nfe/NFeControlador.h"

namespace nfe {

using EPosAutorizacaoNfeError = core::EPosAutorizacaoNfeError;

class EnfeCoreError : public core::Exception
{
public:
    using core::Exception::Exception;
};

// An operation this version of the controller does not carry out: refused before any
// exchange with SEFAZ, so nothing can have happened there.
class EOperacaoNFeIndisponivel : public EnfeCoreError
{
public:
    using EnfeCoreError::EnfeCoreError;
};

// A message with the XML text it concerns.
class EnfeXmlError : public EnfeCoreError
{
public:
    explicit EnfeXmlError(const QString& mensagem, QString xml = {});

    static EnfeXmlError CreateXml(const QString& mensagem, const QString& xml);
    static EnfeXmlError CreateFmtXml(const QString& formato, const std::vector<core::FmtArg>& argumentos,
                                     const QString& xml);

    const QString& Xml() const { return m_xml; }

private:
    QString m_xml;
};

class EnfeValidationError : public EnfeXmlError
{
public:
    using EnfeXmlError::EnfeXmlError;
};

// SEFAZ answered and did not accept the request: the message names the status code and
// environment, and the answer's whole text goes with it (its status codes tell, for
// instance, an event already registered).
class ENfeException : public EnfeXmlError
{
public:
    ENfeException(const QString& mensagem, QString xmlRetorno = {}, int cStat = 0, int tpAmb = 0);

    // "Erro: %.3d-%s\r\nAmbiente: %d" with the given text.
    static ENfeException CreateStatus(int cStat, const QString& mensagem, int tpAmb, const QString& xml);
    // The same message with the return-code table's text for cStat.
    static ENfeException CreateTabela(int cStat, int tpAmb, const QString& xml);
    // From an answer record: cStat -1 when the record's code is not a number.
    static ENfeException CreateRetorno(const TnfeRetornoEnvio& retorno, const QString& xml);

    int CStat() const { return m_cStat; }
    int TpAmb() const { return m_tpAmb; }
    const QString& XmlRetorno() const { return Xml(); }

private:
    int m_cStat;
    int m_tpAmb;
};

// SEFAZ denied the use of the note (codes 110, 301 to 303): what the issue needs to store it.
class EnfeDenegadaException : public ENfeException
{
public:
    EnfeDenegadaException(int cStat, int tpAmb, int notaId, int lote, const QString& xml, QString xmlProtocolo,
                          QString nProt, QString nRec, QString chave);

    int NotaId() const { return m_notaId; }
    int Lote() const { return m_lote; }
    const QString& XmlProtocolo() const { return m_xmlProtocolo; }
    const QString& NProt() const { return m_nProt; }
    const QString& NRec() const { return m_nRec; }
    const QString& Chave() const { return m_chave; }

private:
    int m_notaId;
    int m_lote;
    QString m_xmlProtocolo;
    QString m_nProt;
    QString m_nRec;
    QString m_chave;
};

class ENfeRejeitadaException : public ENfeException
{
public:
    using ENfeException::ENfeException;
    explicit ENfeRejeitadaException(const ENfeException& erro) : ENfeException(erro) {}

    static ENfeRejeitadaException CreateRetorno(const TnfeRetornoEnvio& retorno, const QString& xml);
};

// The exchange failed and no situation query told what SEFAZ did with the document: it may
// hold it authorised, so its number must not be handed out again. Caught as a rejection by
// callers that know no better.
class ENfeSemRespostaException : public ENfeRejeitadaException
{
public:
    using ENfeRejeitadaException::ENfeRejeitadaException;
    explicit ENfeSemRespostaException(const ENfeException& erro) : ENfeRejeitadaException(erro) {}
};

class ENfeTimeOutException : public EnfeCoreError
{
public:
    using EnfeCoreError::EnfeCoreError;
};

// "NF-E: O servidor retornou uma resposta inválida: %s".
class ENfeRespostaInvalida : public core::Exception
{
public:
    explicit ENfeRespostaInvalida(const QString& texto);
};

} // namespace nfe
