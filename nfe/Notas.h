#pragma once
// The fiscal note store: the NOTAS record module (records/DocumentosFiscais.h) with the
// columns of electronic documents and the work with SEFAZ; the till's coupon store derives
// from it (nfe/CuponsFiscaisEletronicos.h).
//
// The store writes what SEFAZ sends back, reads the stored XML texts, builds the
// processed-document text and recomputes the lines' taxes. Issuing goes through the
// registered issuer (nfe/EmissorNFCe.h). The DANFE printing and the JSON export are declared
// here for their users and come with the rest of the NF-e subsystem; the batch numbering
// is the sending proxy's (nfe/NfeProxy.h).
#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>

#include "core/CodeTables.h"
#include "core/DateTime.h"
#include "core/VarConst.h"
#include "core/Rounding.h"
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
    // authorisation was received but could not be stored. Goes through the registered
    // issuer, with this store positioned on the row; none registered:
    // core::EOperacaoInvalida and nothing changes.
    virtual void EnviarNFe(int notaId, bool incluirDocumentoConsumidor);
    // What earlier sends of the document left with SEFAZ, settled through the registered
    // issuer before EnviarNFe (see IEmissorNFCe::AcertarEnviosAnteriores); true when the
    // document is now authorised and stored. Without an issuer: false.
    bool AcertarEnviosNFe(int notaId);
    // Recomputes the taxes of every line of the located document that is not cancelled
    // (ICMS, FCP, PIS, COFINS, approximate taxes) and re-totals the header. A line keeps no
    // value its taxation, its state's FCP rate or its NCM row does not give: those columns
    // are 0. The header must be the current row and the lines open on it.
    virtual void CalcularImpostos();
    // The current line's taxes as CalcularImpostos computes them (the line in insert or edit,
    // not yet saved): a line written with them is not rewritten by the recomputation, which
    // reuses what this read about the product. A document state that names no column does
    // nothing here (CalcularImpostos refuses it).
    void CalcularImpostosLinha();
    // The same for a line whose product row is at hand (its code the line's): the row's NCM
    // code (Null: none) and tax situation stand for the product lookup, read once per NCM.
    void CalcularImpostosLinha(const core::Variant& ncm, const QString& situacaoTributaria);
    // Forgets what the lines' taxes read about the products.
    void EsquecerTributos()
    {
        m_tributos.clear();
        m_tributosNcm.clear();
    }

    // New row: the base defaults, then the form range and the final seal number 0.
    void PreencherPadroes() override;
    // Regular or cancelled NF-e ("55"; "E", "T", "C", "M") issued in the period.
    bool AbrirEmitidosNoPeriodo(const core::IPeriodo& periodo, int& quantidade, const QString& cfop) override;

    // ---- what SEFAZ sends back (in this store's transaction; nothing commits) --------------
    // Key, batch, receipt, document XML and status of the row `id` of `tabela` ("notas"),
    // then its auxiliary XML. Database errors propagate; a row that is not there raises
    // core::Exception "Atualizar dados do envio: Nota não encontrada." (nothing was written).
    void AtualizarDadosEnvio(const QString& tabela, int id, int lote, const QString& nRec, const QString& chave,
                             const QString& nfeXml, const QString& status, const QString& xmlAux);
    // `status` ("E", or "T" for a late authorisation) with the protocol, its XML and
    // environment (infProt/tpAmb of `autXml`, LerTpAmb: XML the reader refuses is never
    // stored). Any failure logs, at ERROR, the data needed to repeat it by hand, as values
    // in a sentence (never as a statement), and raises EPosAutorizacaoNfeError.
    void RegistrarAutorizacao(int id, const QString& nProt, const QString& autXml,
                              const QString& status = core::TStatusDocFiscal::Regular());

    // The environment of an authorisation answer: infProt/tpAmb under its document element,
    // the whole text read by the answer reader (nfe/NfeDocumento.h). core::EXmlDocumentError
    // "O XML da autorização é inválido: ..." for a text it refuses, and for a missing or
    // non-numeric tpAmb.
    static int LerTpAmb(const QString& autXml);

    // The error to raise when an authorisation could not be stored, after the data needed to
    // store it by hand (and what failed) went to the log at ERROR.
    static core::EPosAutorizacaoNfeError ErroPosAutorizacao(int id, const QString& nProt, const QString& autXml,
                                                            const QString& status, int tpAmb,
                                                            const std::exception& e);

    // The company and recipient checks made before a document is issued, on a store
    // positioned on it; each failure raises with its own text before anything is sent.
    static void ValidarNota(const TNotas& nota);

    // ---- stored texts, on the global connection; empty (Null) when there is no row --------
    static QString ObterChaveAcessoPorId(int id);
    static QByteArray ObterNfeXmlPorId(int id);          // UTF-8
    static QByteArray ObterNfeXmlPorChave(const QString& chave); // UTF-8
    static QString ObterAutXmlPorId(int id);
    static QString ObterAutXmlPorChave(const QString& chave);
    static QString ObterXmlAuxPorChave(const QString& chave);
    static core::Variant ObterIdPorChave(const QString& chave);
    // The answer of the prior-issue (EPEC) event of the document.
    static QString ObterXmlEpec(int notaId);
    static QString Utf8ParaTexto(const QByteArray& texto);

    // The authorised NFC-e XML (document plus protocol) of the document: the XML
    // declaration, then nfeProc with the document from "<NFe" and the protocol.
    static QString MontarNfeProc(int notaId);
    // nfeProc (models "55" and "65", no declaration) or document followed by answer ("59")
    // of the stored document; any other model leaves `texto` as it was.
    static void MontarXmlProcPorId(int id, QString& texto);
    static void MontarXmlProcPorChave(const QString& chave, QString& texto);

    // A document sent (batch number set) must be "E", "T" or "A" to be printed:
    // "Operação inválida: Nota Fiscal não autorizada." otherwise.
    static void ValidarNotaAutorizada(const QString& chave);
    static void ValidarNotaAutorizadaPorId(int id);
    // The receipt data JSON of the document; "Documento não localizado: Nota Id: %d" for an
    // unknown id.
    static QString ExportarJson(int notaId);
    // The DANFE of a stored document, through the registered DANFE printer (nfe/ImpressaoNotas.h).
    // `visualizar` other than 0 previews instead of printing to `impressora`.
    static void ImprimirDANFEPorChave(const QString& chave, bool enviarEmail, int copias, int visualizar,
                                      const QString& email, const QString& impressora);
    static void ImprimirDANFEPorId(int notaId, bool enviarEmail, int copias, int visualizar, const QString& email,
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
    void SetFormIni(const core::Variant& v) { Gravar(QStringLiteral("FORM_INI"), v); }
    void SetFormFin(const core::Variant& v) { Gravar(QStringLiteral("FORM_FIN"), v); }
    core::DateTime GetDataHoraCanc() const { return LerDataHora(QStringLiteral("DATAHORA_CANC")); }
    core::Variant GetCupomId() const { return LerValor(QStringLiteral("CUPOM_ID")); }
    void SetCupomId(const core::Variant& v) { Gravar(QStringLiteral("CUPOM_ID"), v); }
    core::Variant GetEndEntregaId() const { return LerValor(QStringLiteral("END_ENTREGA_ID")); }
    void SetEndEntregaId(const core::Variant& v) { Gravar(QStringLiteral("END_ENTREGA_ID"), v); }

private:
    // What a line's taxes read about its product: the NCM's rates and the approximate-tax rates.
    struct TTributosProduto
    {
        bool temLinha = false;
        QString origem; // first digit of the product's tax situation
        core::Extended percPis = 0, percCofins = 0, percFcp = 0;
        core::Extended aliqNacFed = 0, aliqImpFed = 0, aliqEst = 0, aliqMun = 0;
    };
    // The document state's FCP column ("n.perc_fcp_xx"); empty for an unknown state.
    QString ColunaFcpDocumento() const;
    // The first row of a lookup of the rates by its ":chave" (the origin where it has "CST").
    TTributosProduto LerTributos(const QString& texto, const QString& chave);
    void UsarColunaTributos(const QString& colunaFcp);
    const TTributosProduto& TributosProduto(const QString& colunaFcp, const QString& produto);
    const TTributosProduto& TributosNcm(const QString& colunaFcp, const QString& ncm);
    // A lookup kept per key for the current column: read with `texto` (its %s the column) once.
    const TTributosProduto& TributosLembrados(QHash<QString, TTributosProduto>& lembrados, const QString& colunaFcp,
                                              const QString& chave, const QString& texto);
    void AplicarImpostosLinha(const TTributosProduto& t);

    QString m_colunaTributos;
    QHash<QString, TTributosProduto> m_tributos;    // by product code, for m_colunaTributos
    QHash<QString, TTributosProduto> m_tributosNcm; // by NCM code (no origin), for m_colunaTributos
};

} // namespace nfe
