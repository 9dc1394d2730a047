/*
 * Turns requests for NFC-e and e-mail parameters into lookups by column name on the TConfig each
 * object refers to. Neither class caches a parameter, and both hold only a reference, so the
 * TConfig must outlive them. The NFC-e getters use fixed names; the e-mail getters join a stem to
 * the account's suffix, so one set of methods serves all three accounts.
 */
#include "data/NFCeConfig.h"

#include "data/Config.h"

namespace data {

// ---- TNFCeConfig ---------------------------------------------------------------------------

int TNFCeConfig::GetAmbiente() const
{
    return m_config.GetInteiro(QStringLiteral("nfce_ambiente"));
}

QString TNFCeConfig::GetCsc() const
{
    return m_config.GetTexto(QStringLiteral("nfce_csc"));
}

int TNFCeConfig::GetIdToken() const
{
    return m_config.GetInteiro(QStringLiteral("nfce_id_token"));
}

QString TNFCeConfig::GetPastaXmlWs() const
{
    return m_config.GetTexto(QStringLiteral("pasta_xml_ws_nfce"));
}

int TNFCeConfig::GetSerie() const
{
    return m_config.GetInteiro(QStringLiteral("nfce_serie"));
}

QString TNFCeConfig::GetWsConsProd() const
{
    return m_config.GetTexto(QStringLiteral("nfce_ws_cons_prod"));
}

QString TNFCeConfig::GetWsConsHom() const
{
    return m_config.GetTexto(QStringLiteral("nfce_ws_cons_hom"));
}

QString TNFCeConfig::GetWsConsQrcodeChave() const
{
    return m_config.GetTexto(QStringLiteral("nfce_ws_cons_qrcode_chave"));
}

QString TNFCeConfig::GetUfSefaz() const
{
    return m_config.GetTexto(QStringLiteral("nfce_uf_sefaz"));
}

// ---- TEmailAccount -------------------------------------------------------------------------

QString TEmailAccount::Sufixo() const
{
    switch (m_index) {
    case 1: return QStringLiteral("_nfe");
    case 2: return QStringLiteral("_boleto");
    // No index is rejected: 0, -1 and 3 all end here, so a mistaken index shows up as the general
    // account's data, not as an error.
    default: return QStringLiteral("_geral");
    }
}

QString TEmailAccount::GetServidorSmtp() const
{
    // The suffix brings its own underscore, so the stem must not end in one: index 2 reads
    // "smtpserver_boleto".
    return m_config.GetTexto(QStringLiteral("smtpserver") + Sufixo());
}

int TEmailAccount::GetPortaSmtp() const
{
    return m_config.GetInteiro(QStringLiteral("smtpserverport") + Sufixo());
}

QString TEmailAccount::GetUsuario() const
{
    return m_config.GetTexto(QStringLiteral("usuarioemail") + Sufixo());
}

QString TEmailAccount::GetSenha() const
{
    return m_config.GetTexto(QStringLiteral("senhaemail") + Sufixo());
}

int TEmailAccount::GetTipoCriptografia() const
{
    // The code is passed on without a range check here, so callers must cope with unexpected
    // numbers.
    return m_config.GetInteiro(QStringLiteral("tipocriptografia") + Sufixo());
}

} // namespace data
