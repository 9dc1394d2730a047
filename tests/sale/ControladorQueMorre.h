#pragma once
// The crash children's SEFAZ side when they talk to the loopback peer (free of the test
// framework): the real NFC-e controller, built from the company parameters as the program
// builds it, whose authorisation and cancellation call a hook before the request leaves and
// after the answer arrived, so a child can end right there, with nothing of its own committed.
#include <functional>
#include <memory>

#include "data/LocalConfig.h"
#include "data/ServiceFactories.h"
#include "nfe/NFCeControlador400.h"

class ControladorQueMorre : public nfe::TNFCe_Controlador400
{
public:
    // "antes" or "depois" of "autorizacao", "situacao" or "cancelamento".
    using TAviso = std::function<void(const QString& operacao, bool depois)>;

    ControladorQueMorre(const data::TNFCeControladorArgs& a, TAviso aviso)
        : TNFCe_Controlador400(static_cast<uint8_t>(a.ambiente), a.pastaSchemas, a.ufEmitente, a.ufSefaz,
                               a.numeroSerie, a.lojaCertificado, a.idToken, a.csc, a.urlConsulta, a.urlChave),
          m_aviso(std::move(aviso))
    {
    }

    bool AutorizarNFe(const QString& chave, int lote, QString& xml, nfe::TnfeRetornoEnvio& retorno) override
    {
        m_aviso(QStringLiteral("autorizacao"), false);
        const bool autorizada = TNFCe_Controlador400::AutorizarNFe(chave, lote, xml, retorno);
        m_aviso(QStringLiteral("autorizacao"), true);
        return autorizada;
    }

    void ConsultarSituacaoNFe(const QString& chave, nfe::TnfeDocumentoPtr& resposta) override
    {
        m_aviso(QStringLiteral("situacao"), false);
        TNFCe_Controlador400::ConsultarSituacaoNFe(chave, resposta);
        m_aviso(QStringLiteral("situacao"), true);
    }

    void CancelarNFe(const QString& chave, const QString& cnpjCpf, const QString& xJust, const QString& nProt,
                     int lote, QString& nProtCanc, QString& xmlPedido, QString& xmlRetorno, bool mostrarMensagem,
                     nfe::TnfeDocumentoPtr& resposta) override
    {
        m_aviso(QStringLiteral("cancelamento"), false);
        TNFCe_Controlador400::CancelarNFe(chave, cnpjCpf, xJust, nProt, lote, nProtCanc, xmlPedido, xmlRetorno,
                                          mostrarMensagem, resposta);
        m_aviso(QStringLiteral("cancelamento"), true);
    }

private:
    TAviso m_aviso;
};

// The company's controller from now on: this one, on the endpoint file of `pastaServicos` and
// the station's CA file.
inline void RegistrarControladorQueMorre(const QString& pastaServicos, ControladorQueMorre::TAviso aviso)
{
    core::RegistrarServico(data::kCriadorControladorNFCe,
                           data::TNFCeControladorCreator([pastaServicos, aviso](const data::TNFCeControladorArgs& a) {
                               auto c = std::make_shared<ControladorQueMorre>(a, aviso);
                               platform::TOpcoesTransporte opcoes;
                               opcoes.arquivoCa = data::LocalConfig()->GetArquivoCaSefaz().trimmed();
                               c->SetOpcoesTransporte(opcoes);
                               c->SetPastaServicos(pastaServicos);
                               c->SetGravarXml(a.gravarXml);
                               c->SetPastaXml(a.pastaXml);
                               return nfe::INFeControladorPtr(c);
                           }));
}
