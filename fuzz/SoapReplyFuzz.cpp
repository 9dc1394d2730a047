// SEFAZ replies through the SOAP layer: whatever it hands on as the answer, the answer reader
// reads. First byte 1: the rest is the reply's body; 0: the rest is the answer SEFAZ put
// inside nfeResultMsg of a well-formed envelope; any other value is no case.
#include "core/Exceptions.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTargets.h"
#include "nfe/NfeDocumento.h"
#include "nfe/NfeErros.h"
#include "platform/NfeCoreErro.h"
#include "platform/NfeWebService.h"

namespace fuzz {

void SoapReply(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const uint8_t modo = input.Byte();
    QByteArray corpo = input.Rest();
    if (modo == 0)
        corpo = "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
                "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4\">"
            + corpo + "</nfeResultMsg></soap12:Body></soap12:Envelope>";
    else if (modo != 1)
        return;

    QString resposta;
    try {
        resposta = platform::LerRespostaSoap(corpo, "application/soap+xml; charset=utf-8", 200, QStringLiteral("SEFAZ"));
    } catch (const platform::EComunicacaoSefaz&) {
        return; // no answer: the exchange failed, the situation query settles it
    }
    Check(resposta.startsWith(u'<'), QStringLiteral("an answer handed on that does not start with \"<\""));
    try {
        nfe::CriarDocumentoXml(resposta);
    } catch (const nfe::EnfeXmlError& e) {
        throw Violation(QStringLiteral("the SOAP layer handed on an answer the answer reader refuses: ") + e.message());
    }
}

} // namespace fuzz
