#pragma once
// Company "01" made ready to issue NFC-e against the loopback SEFAZ on any test database
// where it exists (CNPJ 11.222.333/0001-81, São Paulo, homologation, series 1), and the
// station pointed at the peer: its certificate, schemas and CA settings, the real controller
// creator and the real issuer registered. Shared by the issuer's fixture and by the tests
// that issue through the sale screen or the till facade.
#include <QStringList>

#include "core/Servicos.h"
#include "data/ServiceFactories.h"
#include "data/Config.h"
#include "data/Empresas.h"
#include "data/LocalConfig.h"
#include "nfe/EmissorNFCe.h"
#include "nfe/NFCeControlador400.h"
#include "tests/nfe/ConstantesSefazTeste.h"
#include "tests/platform/SefazPeer.h"

namespace empresa_nfce {

// The company's own rows: its register, its NFC-e parameters, its state and the sale's CFOP;
// `modoEmissao` is MODO_EMISSAO_NFE (0 normal emission).
inline QStringList LinhasEmpresaNFCe(int modoEmissao = 0)
{
    using namespace controlador_teste;
    return {
        QStringLiteral("update CADEMP set ARAZAOSOCIAL = 'LOJA EXEMPLO LTDA', ACGC = '11222333000181', "
                       "ACGF = '110042490114', CRT = '3', AENDERECO = 'Rua das Flores', NNUMERO = 100, "
                       "ABAIRRO = 'Centro', ACIDADE = 'Sao Paulo', AUF = 'SP', ACEP = '01001-000', "
                       "COD_MUNICIPIO = '3550308', AFONE = '(11) 3333-4444' where ACODEMP = '01'"),
        QStringLiteral("update TABPARAM set NFCE_AMBIENTE = 2, NFCE_UF_SEFAZ = 'SP', NFCE_ID_TOKEN = 1, "
                       "NFCE_CSC = '%1', NFCE_SERIE = 1, NFCE_WS_CONS_HOM = '%2', "
                       "NFCE_WS_CONS_QRCODE_CHAVE = '%3', MODO_EMISSAO_NFE = %4, LAYOUT_NFE = 5, "
                       "NUMMAXTENTATIVASWS = 2, INTERVALOENTRECONSULTASWS = 10 where ACODEMPRESA = '01'")
            .arg(kCsc, kUrlConsulta, kUrlChave)
            .arg(modoEmissao),
        QStringLiteral("insert into REGIOES (AUF, ACODUF, ANOMEUF) values ('SP', '35', 'SAO PAULO')"),
        QStringLiteral("insert into OPERACOES (ACODNATOPE, ADESCNATOPE) values ('5102', "
                       "'Venda de mercadoria adquirida ou recebida de terceiros')"),
    };
}

// After LinhasEmpresaNFCe is committed: the peer plays SEFAZ with the company's CSC, the
// company's settings are read again, and the station issues through the real controller
// and issuer against the peer (its endpoint file in `pastaServicos`, its CA in `arquivoCa`).
inline void PrepararEmissao(testutil::SefazPeer& sefaz, const QString& pastaServicos, const QString& arquivoCa)
{
    sefaz.SimularSefaz();
    sefaz.DefinirCsc(1, controlador_teste::kCsc);
    data::Empresas().Refresh();
    data::FreeConfig();
    data::CreateConfig(QStringLiteral("01"));
    const auto local = data::LocalConfig();
    local->WriteString(QStringLiteral("NFe.num_serie_cert"), controlador_teste::kSerial);
    local->WriteString(QStringLiteral("NFe.pasta_schemas"), QString::fromUtf8(PDV_SCHEMAS_NFE_FONTE));
    local->WriteString(QStringLiteral("NFe.arquivo_ca_sefaz"), arquivoCa);
    nfe::RegistrarControladorNFCe(pastaServicos);
    nfe::RegistrarEmissorNFCe();
}

// What PrepararEmissao registered.
inline void EncerrarEmissao()
{
    core::RemoverServico(nfe::kEmissorNFCe);
    core::RemoverServico(data::kCriadorControladorNFCe);
}

} // namespace empresa_nfce
