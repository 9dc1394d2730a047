#pragma once
// Company "01" complete for an NFC-e against the loopback SEFAZ of controlador_teste
// (CNPJ 11.222.333/0001-81, São Paulo, homologation, id token 1 and its CSC), and the station
// and program wiring of a real issue: the certificate's serial, the schemas, the CA, the real
// controller creator pointed at the peer and the real issuer. Shared by the fixtures that
// issue for real, on any store's rows.
#include <QStringList>

#include "data/LocalConfig.h"
#include "nfe/EmissorNFCe.h"
#include "nfe/NFCeControlador400.h"
#include "tests/nfe/ControladorFixture.h"

// The company's rows; `modoEmissao` is MODO_EMISSAO_NFE (0 normal emission).
inline QStringList LinhasEmpresaNFCe(int modoEmissao = 0)
{
    return {
        QStringLiteral("update CADEMP set ARAZAOSOCIAL = 'LOJA EXEMPLO LTDA', ACGC = '11222333000181', "
                       "ACGF = '110042490114', CRT = '3', AENDERECO = 'Rua das Flores', NNUMERO = 100, "
                       "ABAIRRO = 'Centro', ACIDADE = 'Sao Paulo', AUF = 'SP', ACEP = '01001-000', "
                       "COD_MUNICIPIO = '3550308', AFONE = '(11) 3333-4444' where ACODEMP = '01'"),
        QStringLiteral("update TABPARAM set NFCE_AMBIENTE = 2, NFCE_UF_SEFAZ = 'SP', NFCE_ID_TOKEN = 1, "
                       "NFCE_CSC = '%1', NFCE_SERIE = 1, NFCE_WS_CONS_HOM = '%2', "
                       "NFCE_WS_CONS_QRCODE_CHAVE = '%3', MODO_EMISSAO_NFE = %4, LAYOUT_NFE = 5, "
                       "NUMMAXTENTATIVASWS = 2, INTERVALOENTRECONSULTASWS = 10 where ACODEMPRESA = '01'")
            .arg(controlador_teste::kCsc, controlador_teste::kUrlConsulta, controlador_teste::kUrlChave)
            .arg(modoEmissao),
        QStringLiteral("insert into REGIOES (AUF, ACODUF, ANOMEUF) values ('SP', '35', 'SAO PAULO')"),
        QStringLiteral("insert into OPERACOES (ACODNATOPE, ADESCNATOPE) values ('5102', "
                       "'Venda de mercadoria adquirida ou recebida de terceiros')"),
    };
}

// The station's NFC-e settings and the real controller and issuer, for the peer of `ambiente`.
inline void PrepararEmissaoNFCe(const controlador_teste::AmbienteSefazTeste& ambiente)
{
    const auto local = data::LocalConfig();
    local->WriteString(QStringLiteral("NFe.num_serie_cert"), controlador_teste::kSerial);
    local->WriteString(QStringLiteral("NFe.pasta_schemas"), QString::fromUtf8(PDV_SCHEMAS_NFE_FONTE));
    local->WriteString(QStringLiteral("NFe.arquivo_ca_sefaz"), ambiente.opcoes.arquivoCa);
    nfe::RegistrarControladorNFCe(ambiente.servicos.path());
    nfe::RegistrarEmissorNFCe();
}
