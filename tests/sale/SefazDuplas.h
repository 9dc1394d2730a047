#pragma once
// Doubles of the NF-e layer for the cancellation tests and their child programs (free of the
// test framework): an issuer that authorises every document, and a SEFAZ controller of which
// only the cancellation is used (each double writes its own).
#include <QString>

#include "core/Exceptions.h"
#include "nfe/EmissorNFCe.h"
#include "nfe/NFeControlador.h"
#include "nfe/Notas.h"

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

// Every operation but the cancellation refuses.
class SefazSoCancelamento : public nfe::INFeControlador
{
public:
    [[noreturn]] static void Nao() { throw core::EOperacaoInvalida(QStringLiteral("não usado")); }
    void SetGravarXml(bool) override {}
    bool GetGravarXml() override { return false; }
    void SetPastaXml(const QString&) override {}
    QString GetPastaXml() override { return {}; }
    bool AguardarProcessamento(const QString&, int, int, QString&, QString&, QString&) override { Nao(); }
    bool AguardarProcessamentoRetorno(const QString&, int, int, nfe::TnfeRetornoEnvio&) override { Nao(); }
    void EnviarLote(int, const QString&, QString&) override { Nao(); }
    void EnviarNFeAssincrono(const QString&, int, QString&, QString&) override { Nao(); }
    void EnviarCartaCorrecao(const QString&, const QString&, const QString&, const QString&, int,
                             nfe::TnfeRetornoEvento&, QString&, nfe::TnfeDocumentoPtr&) override
    {
        Nao();
    }
    void EnviarEPEC(int, const core::IBundlePtr&, nfe::TnfeRetornoEnvio&, nfe::TnfeDocumentoPtr&) override { Nao(); }
    void InutilizarNumeracao(uint8_t, const QString&, uint16_t, int, int, int, const QString&, QString&, QString&,
                             const QString&) override
    {
        Nao();
    }
    void ConsultarStatusServico(nfe::TnfeDocumentoPtr&) override { Nao(); }
    void ConsultarSituacaoNFe(const QString&, nfe::TnfeDocumentoPtr&) override { Nao(); }
    void ConsultarRecibo(const QString&, nfe::TnfeDocumentoPtr&) override { Nao(); }
    void ConsultarCadastro(const QString&, nfe::TnfeDocumentoPtr&) override { Nao(); }
    void AssinarXml(const QString&, QString&) override { Nao(); }
    void AssinarNFe(const QString&, QString&) override { Nao(); }
    bool ValidarXml(const QString&) override { Nao(); }
    void DownloadNFe(const QString&, const QString&, nfe::TnfeRetornoDownload&, nfe::TnfeDocumentoPtr&) override
    {
        Nao();
    }
    bool AutorizarNFe(const QString&, int, QString&, nfe::TnfeRetornoEnvio&) override { Nao(); }
};
