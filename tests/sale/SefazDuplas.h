#pragma once
// Doubles of the NF-e layer for the cancellation tests and their child programs (free of the
// test framework): an issuer that authorises every document, and a SEFAZ controller of which
// only the cancellation is used (each double writes its own).
#include <QString>

#include "core/Exceptions.h"
#include "nfe/EmissorNFCe.h"
#include "nfe/NFeControlador.h"
#include "nfe/Notas.h"
#include "tests/nfe/ControladorNFeNaoUsado.h"

// The NFC-e key the issuer gives and the authorisation protocol it stores.
inline const QString kChaveNFCeTeste = QStringLiteral("35261212345678000190650010000000011000000018");
inline const QString kProtocoloAutorizacao = QStringLiteral("135260000000001");

class EmissorAutoriza : public nfe::IEmissorNFCe
{
public:
    explicit EmissorAutoriza(QString chave)
        : m_chave(std::move(chave))
    {
    }
    void Enviar(nfe::TNotas& notas, int notaId, bool) override
    {
        notas.AtualizarDadosEnvio(QStringLiteral("notas"), notaId, 7, QStringLiteral("REC1"), m_chave,
                                  QStringLiteral("<NFe/>"), QStringLiteral("A"), QString());
        notas.RegistrarAutorizacao(notaId, kProtocoloAutorizacao,
                                   QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><nProt>") +
                                       kProtocoloAutorizacao + QStringLiteral("</nProt></infProt></protNFe>"));
    }

private:
    QString m_chave;
};

// Every operation but the cancellation refuses; each test writes the cancellation.
class SefazSoCancelamento : public ControladorNFeNaoUsado
{
public:
    void CancelarNFe(const QString&, const QString&, const QString&, const QString&, int, QString&, QString&,
                     QString&, bool, nfe::TnfeDocumentoPtr&) override = 0;
};
