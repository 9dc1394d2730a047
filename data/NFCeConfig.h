#pragma once
// The two groups of company parameters that have their own small classes: the NFC-e
// settings and the three e-mail accounts. Both read the current TABPARAM row of the
// TConfig they belong to at the moment of each call (a Null column reads as 0 or ""), with
// the rules and errors of data/Config.h. They are created and owned by their TConfig.
//
// Secrets: GetCsc and GetSenha return secrets; callers never log them.
#include <QString>

namespace data {

class TConfig;

class TNFCeConfig
{
public:
    explicit TNFCeConfig(const TConfig& config) : m_config(config) {}

    int GetAmbiente() const;              // nfce_ambiente: 1 production, anything else homologation
    QString GetCsc() const;               // nfce_csc: the QR code's security code (secret)
    int GetIdToken() const;               // nfce_id_token: identifier of that code
    QString GetPastaXmlWs() const;        // pasta_xml_ws_nfce: folder of the SEFAZ exchange files
    int GetSerie() const;                 // nfce_serie
    // The QR-code consultation addresses, stored without a query part (saving the row cuts
    // them at the first "?").
    QString GetWsConsProd() const;        // nfce_ws_cons_prod
    QString GetWsConsHom() const;         // nfce_ws_cons_hom
    QString GetWsConsQrcodeChave() const; // nfce_ws_cons_qrcode_chave
    QString GetUfSefaz() const;           // nfce_uf_sefaz

private:
    const TConfig& m_config;
};

class TEmailAccount
{
public:
    // 0 general, 1 NF-e, 2 bank slips (any other index reads the general account).
    TEmailAccount(const TConfig& config, int index) : m_config(config), m_index(index) {}

    int GetIndex() const { return m_index; }
    // "_nfe" for index 1, "_boleto" for 2, "_geral" otherwise.
    QString Sufixo() const;

    QString GetServidorSmtp() const;     // smtpserver + suffix
    int GetPortaSmtp() const;            // smtpserverport + suffix
    QString GetUsuario() const;          // usuarioemail + suffix
    QString GetSenha() const;            // senhaemail + suffix (secret)
    // tipocriptografia + suffix; the bank slips take 1 as SSL and 2 as TLS.
    int GetTipoCriptografia() const;

private:
    const TConfig& m_config;
    int m_index;
};

} // namespace data
