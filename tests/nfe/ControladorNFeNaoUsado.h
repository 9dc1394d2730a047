/*
 * Gives a test a complete SEFAZ controller in which an operation the test did not prepare for ends
 * in core::EOperacaoInvalida instead of a made-up answer. The operations that send, query, sign,
 * validate or download go through the one static Nao(), so they fail alike and leave their output
 * parameters as the caller passed them. The settings for saving XML files do not throw: the
 * setters discard their value and the getters answer "off" and an empty folder, so code that
 * configures the controller first still runs.
 */
#pragma once
// A SEFAZ controller double of which no operation is used (free of the test framework): each
// test's double derives from it and writes the operations its code under test calls.
#include <QString>

#include "core/Exceptions.h"
#include "nfe/NFeControlador.h"

class ControladorNFeNaoUsado : public nfe::INFeControlador
{
public:
    // The noreturn attribute lets the overrides that return bool end in this call without a return
    // statement.
    [[noreturn]] static void Nao() { throw core::EOperacaoInvalida(QStringLiteral("não usado")); }
    // Nothing is kept: after SetGravarXml(true), GetGravarXml still answers false.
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
    void CancelarNFe(const QString&, const QString&, const QString&, const QString&, int, QString&, QString&,
                     QString&, bool, nfe::TnfeDocumentoPtr&) override
    {
        Nao();
    }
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
