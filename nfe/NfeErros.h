#pragma once
// The errors the fiscal note store raises of its own.
//
// EPosAutorizacaoNfeError: SEFAZ authorised the document but a later local step (storing
// the authorisation) failed. The class is the application core's (core/VarConst.h), so
// code that cannot see nfe/ catches the same type; it is named here for the store's users.
#include "core/VarConst.h"

namespace nfe {

using EPosAutorizacaoNfeError = core::EPosAutorizacaoNfeError;

// SEFAZ answered and did not accept the request: the message is the answer's reason, and the
// answer's whole text goes with it (its status codes tell, for instance, an event already
// registered).
class ENfeException : public core::Exception
{
public:
    ENfeException(const QString& mensagem, QString xmlRetorno = {})
        : core::Exception(mensagem)
        , m_xmlRetorno(std::move(xmlRetorno))
    {
    }
    const QString& XmlRetorno() const { return m_xmlRetorno; }

private:
    QString m_xmlRetorno;
};

} // namespace nfe
