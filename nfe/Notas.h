#pragma once
// The fiscal note store and the electronic-coupon store: the NOTAS record module
// (records/DocumentosFiscais.h) with the columns of electronic documents and the work
// with SEFAZ and the SAT/MF-e device.
//
// Interface only. The stores come with the NF-e subsystem: its library subclasses these
// classes, implements the issuing operations and defines the class routines declared here.
// The column accessors are the record module's own and work already.
#include <QString>
#include <memory>

#include "core/DateTime.h"
#include "core/Variant.h"
#include "records/DocumentosFiscais.h"

namespace nfe {

class TNotas : public records::TDocumentosFiscais
{
public:
    using records::TDocumentosFiscais::TDocumentosFiscais;

    // Builds, signs, validates and sends the NFC-e of the stored document of that id and
    // stores access key, XML, authorisation and status on the row. Raises on rejection,
    // denial or any failure to issue; raises EPosAutorizacaoNfeError when the
    // authorisation was received but could not be stored.
    virtual void EnviarNFe(int notaId, bool incluirDocumentoConsumidor) = 0;
    // Recomputes the taxes of every line of the located document that is not cancelled.
    virtual void CalcularImpostos() = 0;

    // The authorised NFC-e XML (document plus protocol) of the document.
    static QString MontarNfeProc(int notaId);
    // The receipt data JSON of the document; "Documento não localizado: Nota Id: %d" for an
    // unknown id.
    static QString ExportarJson(int notaId);
    // The DANFE of a stored document, through the external DANFE program.
    static void ImprimirDANFEPorChave(const QString& chave, bool enviarEmail, int modo, const QString& email,
                                      bool visualizar, int copias);
    static void ImprimirDANFEPorId(int notaId, bool enviarEmail, int copias, bool visualizar, const QString& email,
                                   const QString& impressora);

    // Columns of electronic documents on the current row.
    int GetEstagioOperacaoVdaCx() const { return LerInteiro(QStringLiteral("ESTAGIO_OPERACAO_VDA_CX")); }
    void SetEstagioOperacaoVdaCx(int v) { Gravar(QStringLiteral("ESTAGIO_OPERACAO_VDA_CX"), core::Variant(v)); }
    core::Variant GetAmbiente() const { return LerValor(QStringLiteral("AMBIENTE")); }
    void SetAmbiente(const core::Variant& v) { Gravar(QStringLiteral("AMBIENTE"), v); }
    QString GetNfeXml() const { return LerTexto(QStringLiteral("NFE_XML")); }
    void SetNfeXml(const QString& v) { Gravar(QStringLiteral("NFE_XML"), core::Variant(v)); }
    bool GetDestacarTribIbpt() const { return LerFlag(QStringLiteral("DESTACAR_TRIB_IBPT")); }
    void SetDestacarTribIbpt(bool v) { GravarFlag(QStringLiteral("DESTACAR_TRIB_IBPT"), v); }
    core::Variant GetChaveAcesso() const { return LerValor(QStringLiteral("CHAVE_ACESSO")); }
    void SetChaveAcesso(const core::Variant& v) { Gravar(QStringLiteral("CHAVE_ACESSO"), v); }
    QString GetNumProtocolo() const { return LerTexto(QStringLiteral("NUM_PROTOCOLO")); }
    QString GetNumProtocoloCanc() const { return LerTexto(QStringLiteral("NUM_PROTOCOLO_CANC")); }
    QString GetAutXml() const { return LerTexto(QStringLiteral("AUT_XML")); }
    void SetAutXml(const QString& v) { Gravar(QStringLiteral("AUT_XML"), core::Variant(v)); }
    QString GetCancXml() const { return LerTexto(QStringLiteral("CANC_XML")); }
    void SetCancXml(const QString& v) { Gravar(QStringLiteral("CANC_XML"), core::Variant(v)); }
    QString GetPedCancXml() const { return LerTexto(QStringLiteral("PED_CANC_XML")); }
    void SetPedCancXml(const QString& v) { Gravar(QStringLiteral("PED_CANC_XML"), core::Variant(v)); }
    core::DateTime GetDataHoraCanc() const { return LerDataHora(QStringLiteral("DATAHORA_CANC")); }
    core::Variant GetCupomId() const { return LerValor(QStringLiteral("CUPOM_ID")); }
    void SetCupomId(const core::Variant& v) { Gravar(QStringLiteral("CUPOM_ID"), v); }
    core::Variant GetEndEntregaId() const { return LerValor(QStringLiteral("END_ENTREGA_ID")); }
    void SetEndEntregaId(const core::Variant& v) { Gravar(QStringLiteral("END_ENTREGA_ID"), v); }
};

// The till's own electronic documents (CF-e "59", NFC-e "65") over NOTAS, created on no row.
class TCuponsFiscaisEletronicos : public TNotas
{
public:
    using TNotas::TNotas;

    QString GetNumeroSerieEcf() const { return LerTexto(QStringLiteral("NUMERO_SERIE_ECF")); }
    void SetNumeroSerieEcf(const QString& v) { Gravar(QStringLiteral("NUMERO_SERIE_ECF"), core::Variant(v)); }
    void SetChaveAcessoCanc(const QString& v) { Gravar(QStringLiteral("CHAVE_ACESSO_CANC"), core::Variant(v)); }
    void SetNumeroSessao(int v) { Gravar(QStringLiteral("NUMERO_SESSAO"), core::Variant(v)); }

    // A copy of the picking list of that id as a new coupon (new id from notas_idgen),
    // with its payments, taxes and stock decrement; commits nothing. Refuses a missing,
    // cancelled, already fully linked or out-of-stock picking list with the texts of the
    // NF-e subsystem. The second also re-prices the lines from the price table.
    static std::unique_ptr<TCuponsFiscaisEletronicos> GerarCupomDoRomaneio(int modoOperacao, int romaneioId, bool vinculacaoCompleta);
    static std::unique_ptr<TCuponsFiscaisEletronicos> GerarCupomDoRomaneioComPrecos(int modoOperacao, int romaneioId,
                                                                    int tabelaPrecos, bool vinculacaoCompleta);
};

// The next NF-e batch number of the current company.
class TNfeProxy
{
public:
    static int ProximoNumeroLote(int incremento, bool transacaoPropria);
};

} // namespace nfe
