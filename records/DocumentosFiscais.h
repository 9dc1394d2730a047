#pragma once
// The fiscal record module (table NOTAS): one row per fiscal document of the system (NFC-e,
// NF-e, CF-e, picking lists and earlier models) with its totals, tax bases and values,
// status, model, series, number, consumer data and what SEFAZ sent back. It owns the four
// detail modules that follow the current row: the lines, the payments, the cheques and the
// referenced documents. It recomputes the totals from the lines (Sumarizar), apportions the
// discount and the freight over them, fills the defaults of a new record, seals every row
// it writes and marks a record cancelled.
//
// Every lookup binds its values; the fiscal note store (nfe/Notas.h) and the electronic
// coupon store subclass it. Nothing here commits: the caller ends the unit of work.
#include <QString>
#include <functional>
#include <memory>

#include "core/DateTime.h"
#include "core/Periodo.h"
#include "core/Variant.h"
#include "records/RegistroSelado.h"

namespace records {

class TNotas_Items;
class TNotas_Pgtos;
class TNotas_Cheques;
class TNotas_Ref;

class TDocumentosFiscais : public TRegistroSelado
{
public:
    // On the global connection's database and default transaction, or on the ones given.
    TDocumentosFiscais();
    TDocumentosFiscais(platform::TIBDatabase* database, platform::TIBTransaction* transaction);
    ~TDocumentosFiscais() override;

    // The record with the id (Null: none), with its four detail modules opened for it
    // (empty when nothing was found; the payments leave out the change row "80").
    bool Localizar(const core::Variant& key) override;
    // Every record of the current company; both arguments are ignored.
    bool AbrirTodos(const QString& orderBy, int flags) override;
    bool Existe(const core::Variant& key) override;
    // The documents of the model "55" with status "E", "T", "C" or "M" issued in the
    // period (from the start at midnight to the end at 23:59:59.999), of the CFOP unless it
    // is blank; Quantidade is their count. True when not empty. The fiscal stores replace
    // the statements.
    virtual bool AbrirEmitidosNoPeriodo(const core::IPeriodo& periodo, int& quantidade, const QString& cfop);
    // The defaults of a new record (the new-record handler runs it).
    virtual void PreencherPadroes();

    bool LocalizarPorID(int id);
    bool LocalizarPorPedido(int pedidoId);
    // The records of the electronic coupon (Null: none), detail modules as Localizar.
    bool LocalizarPorCupom(const core::Variant& cupomId);

    // Totals from the lines; the discount and the freight apportioned over them.
    void Sumarizar();
    void RatearDesconto();
    void RatearFrete();

    // Status "C", saved.
    void Cancelar();
    // Status "C" or "M".
    bool IsCancelado() const;

    // The seal columns of NOTAS, in order; a dataset with MODELO_CF or ASTATUS_CF seals
    // those in place of MODELO and ASTATUS.
    static QStringList ColunasSeloNotas(const platform::TDataSet& dataSet);
    static QString CalcularMD5Registro(const platform::TDataSet& dataSet);
    using TRegistroSelado::CalcularMD5;

    TNotas_Items& Items() const { return *m_items; }
    TNotas_Pgtos& Pgtos() const { return *m_pgtos; }
    TNotas_Cheques& Cheques() const { return *m_cheques; }
    TNotas_Ref& Ref() const { return *m_ref; }

    // ---- column accessors of the current row --------------------------------------------
    // Text reads "" for null, numbers 0; nullable columns pass Null through. Setters marked
    // in the table of the columns cut the value first (TruncTo: amounts 2 decimals,
    // weights 3).
    int GetID() const { return LerInteiro(QStringLiteral("ID")); }
    void SetID(int v) { Gravar(QStringLiteral("ID"), core::Variant(v)); }
    core::Variant GetSEstacao() const { return LerValor(QStringLiteral("SESTACAO")); }
    void SetSEstacao(const core::Variant& v) { Gravar(QStringLiteral("SESTACAO"), v); }
    QString GetTipo() const { return LerTexto(QStringLiteral("TIPO")); }
    void SetTipo(const QString& v) { Gravar(QStringLiteral("TIPO"), core::Variant(v)); }
    QString GetEspecie() const { return LerTexto(QStringLiteral("ESPECIE")); }
    void SetEspecie(const QString& v) { Gravar(QStringLiteral("ESPECIE"), core::Variant(v)); }
    QString GetDocumento() const { return LerTexto(QStringLiteral("DOCUMENTO")); }
    void SetDocumento(const QString& v) { Gravar(QStringLiteral("DOCUMENTO"), core::Variant(v)); }
    int GetNNumero() const { return LerInteiro(QStringLiteral("NNUMERO")); }
    void SetNNumero(int v) { Gravar(QStringLiteral("NNUMERO"), core::Variant(v)); }
    core::Variant GetDVenda() const { return LerValor(QStringLiteral("DVENDA")); }
    void SetDVenda(const core::Variant& v) { Gravar(QStringLiteral("DVENDA"), v); }
    core::DateTime GetDVendaAsDateTime() const { return LerDataHora(QStringLiteral("DVENDA")); }
    void SetDVendaAsDateTime(const core::DateTime& v) { Gravar(QStringLiteral("DVENDA"), core::Variant(v)); }
    core::Variant GetDEntSaid() const { return LerValor(QStringLiteral("DENTSAID")); }
    void SetDEntSaid(const core::Variant& v) { Gravar(QStringLiteral("DENTSAID"), v); }
    double GetNTotal() const { return LerFloat(QStringLiteral("NTOTAL")); }
    void SetNTotal(double v) { GravarT2(QStringLiteral("NTOTAL"), v); }
    double GetNValorDesc() const { return LerFloat(QStringLiteral("NVALORDESC")); }
    void SetNValorDesc(double v) { GravarT2(QStringLiteral("NVALORDESC"), v); }
    double GetNTotDescIt() const { return LerFloat(QStringLiteral("NTOTDESCIT")); }
    void SetNTotDescIt(double v) { GravarT2(QStringLiteral("NTOTDESCIT"), v); }
    double GetNValorComissao() const { return LerFloat(QStringLiteral("NVALORCOMISSAO")); }
    void SetNValorComissao(double v) { GravarT2(QStringLiteral("NVALORCOMISSAO"), v); }
    double GetNValorComissaoCorretor() const { return LerFloat(QStringLiteral("NVALORCOMISSAO_CORRETOR")); }
    void SetNValorComissaoCorretor(double v) { GravarT2(QStringLiteral("NVALORCOMISSAO_CORRETOR"), v); }
    void SetNVrDescSUFRAMA(double v) { GravarT2(QStringLiteral("NVRDESCSUFRAMA"), v); }
    core::Variant GetAObservacao() const { return LerValor(QStringLiteral("AOBSERVACAO")); }
    void SetAObservacao(const core::Variant& v) { Gravar(QStringLiteral("AOBSERVACAO"), v); }
    core::Variant GetObsFisco() const { return LerValor(QStringLiteral("OBS_FISCO")); }
    core::Variant GetACodCliente() const { return LerValor(QStringLiteral("ACODCLIENTE")); }
    void SetACodCliente(const core::Variant& v) { Gravar(QStringLiteral("ACODCLIENTE"), v); }
    QString GetANomeCliente() const { return LerTexto(QStringLiteral("ANOMECLIENTE")); }
    void SetANomeCliente(const QString& v) { Gravar(QStringLiteral("ANOMECLIENTE"), core::Variant(v)); }
    core::Variant GetACodFornecedor() const { return LerValor(QStringLiteral("ACODFORNECEDOR")); }
    core::Variant GetACodVendedor() const { return LerValor(QStringLiteral("ACODVENDEDOR")); }
    void SetACodVendedor(const core::Variant& v) { Gravar(QStringLiteral("ACODVENDEDOR"), v); }
    core::Variant GetACodUsuario() const { return LerValor(QStringLiteral("ACODUSUARIO")); }
    void SetACodUsuario(const core::Variant& v) { Gravar(QStringLiteral("ACODUSUARIO"), v); }
    core::Variant GetACodCorretor() const { return LerValor(QStringLiteral("ACODCORRETOR")); }
    void SetACodCorretor(const core::Variant& v) { Gravar(QStringLiteral("ACODCORRETOR"), v); }
    void SetACodEmpresa(const core::Variant& v) { Gravar(QStringLiteral("ACODEMPRESA"), v); }
    void SetACodEntregador(const core::Variant& v) { Gravar(QStringLiteral("ACODENTREGADOR"), v); }
    core::Variant GetACodIntermed() const { return LerValor(QStringLiteral("ACODINTERMED")); }
    void SetACodIntermed(const core::Variant& v) { Gravar(QStringLiteral("ACODINTERMED"), v); }
    core::Variant GetIndIntermed() const { return LerValor(QStringLiteral("IND_INTERMED")); }
    void SetIndIntermed(const core::Variant& v) { Gravar(QStringLiteral("IND_INTERMED"), v); }
    QString GetIndPres() const { return LerTexto(QStringLiteral("IND_PRES")); }
    void SetIndPres(const QString& v) { Gravar(QStringLiteral("IND_PRES"), core::Variant(v)); }
    core::Variant GetAEndereco() const { return LerValor(QStringLiteral("AENDERECO")); }
    void SetAEndereco(const core::Variant& v) { Gravar(QStringLiteral("AENDERECO"), v); }
    core::Variant GetABairro() const { return LerValor(QStringLiteral("ABAIRRO")); }
    void SetABairro(const core::Variant& v) { Gravar(QStringLiteral("ABAIRRO"), v); }
    core::Variant GetACidade() const { return LerValor(QStringLiteral("ACIDADE")); }
    void SetACidade(const core::Variant& v) { Gravar(QStringLiteral("ACIDADE"), v); }
    core::Variant GetAUF() const { return LerValor(QStringLiteral("AUF")); }
    void SetAUF(const core::Variant& v) { Gravar(QStringLiteral("AUF"), v); }
    core::Variant GetACEP() const { return LerValor(QStringLiteral("ACEP")); }
    core::Variant GetAFone() const { return LerValor(QStringLiteral("AFONE")); }
    void SetAFone(const core::Variant& v) { Gravar(QStringLiteral("AFONE"), v); }
    core::Variant GetACGC() const { return LerValor(QStringLiteral("ACGC")); }
    void SetACGC(const core::Variant& v) { Gravar(QStringLiteral("ACGC"), v); }
    core::Variant GetACGF() const { return LerValor(QStringLiteral("ACGF")); }
    void SetACGF(const core::Variant& v) { Gravar(QStringLiteral("ACGF"), v); }
    core::Variant GetCodMunicipio() const { return LerValor(QStringLiteral("COD_MUNICIPIO")); }
    void SetCodMunicipio(const core::Variant& v) { Gravar(QStringLiteral("COD_MUNICIPIO"), v); }
    QString GetAStatus() const { return LerTexto(QStringLiteral("ASTATUS")); }
    void SetAStatus(const QString& v) { Gravar(QStringLiteral("ASTATUS"), core::Variant(v)); }
    void SetCanCancel(bool v) { GravarFlag(QStringLiteral("CAN_CANCEL"), v); }
    bool GetEmitida() const { return LerFlag(QStringLiteral("EMITIDA")); }
    void SetEmitida(bool v) { GravarFlag(QStringLiteral("EMITIDA"), v); }
    void SetLImpresso(bool v) { GravarFlag(QStringLiteral("LIMPRESSO"), v); }
    void SetLRomaneioImpresso(bool v) { GravarFlag(QStringLiteral("LROMANEIO_IMPRESSO"), v); }
    bool GetTotalizado() const { return LerFlag(QStringLiteral("TOTALIZADO")); }
    void SetTotalizado(bool v) { GravarFlag(QStringLiteral("TOTALIZADO"), v); }
    void SetIsVenda(bool v) { GravarFlag(QStringLiteral("IS_VENDA"), v); }
    void SetIsNfServico(bool v) { GravarFlag(QStringLiteral("IS_NF_SERVICO"), v); }
    void SetTipoPrecoNfEntrada(bool v) { GravarFlag(QStringLiteral("TIPOPRECONFENTRADA"), v); }
    QString GetCFOP() const { return LerTexto(QStringLiteral("CFOP")); }
    void SetCFOP(const QString& v) { Gravar(QStringLiteral("CFOP"), core::Variant(v)); }
    QString GetFrete() const { return LerTexto(QStringLiteral("FRETE")); }
    void SetFrete(const QString& v) { Gravar(QStringLiteral("FRETE"), core::Variant(v)); }
    void SetTipoFatura(const QString& v) { Gravar(QStringLiteral("TIPOFATURA"), core::Variant(v)); }
    QString GetModelo() const { return LerTexto(QStringLiteral("MODELO")); }
    void SetModelo(const QString& v) { Gravar(QStringLiteral("MODELO"), core::Variant(v)); }
    QString GetSerie() const { return LerTexto(QStringLiteral("SERIE")); }
    void SetSerie(const QString& v) { Gravar(QStringLiteral("SERIE"), core::Variant(v)); }
    QString GetFinNfe() const { return LerTexto(QStringLiteral("FIN_NFE")); }
    void SetFinNfe(const QString& v) { Gravar(QStringLiteral("FIN_NFE"), core::Variant(v)); }
    void SetFinCupom(const QString& v) { Gravar(QStringLiteral("FIN_CUPOM"), core::Variant(v)); }
    void SetTipoNotaID(const core::Variant& v) { Gravar(QStringLiteral("TIPO_NOTA_ID"), v); }
    core::Variant GetPedidoID() const { return LerValor(QStringLiteral("PEDIDO_ID")); }
    void SetPedidoID(const core::Variant& v) { Gravar(QStringLiteral("PEDIDO_ID"), v); }
    core::Variant GetSetorID() const { return LerValor(QStringLiteral("SETOR_ID")); }
    void SetSetorID(const core::Variant& v) { Gravar(QStringLiteral("SETOR_ID"), v); }
    core::Variant GetTransportadorID() const { return LerValor(QStringLiteral("TRANSPORTADOR_ID")); }
    void SetTransportadorID(const core::Variant& v) { Gravar(QStringLiteral("TRANSPORTADOR_ID"), v); }
    void SetVolumes(int v) { Gravar(QStringLiteral("VOLUMES"), core::Variant(v)); }
    void SetNPesoBRUTO(double v) { GravarT3(QStringLiteral("NPESO_BRUTO"), v); }
    void SetNPesoLIQ(double v) { GravarT3(QStringLiteral("NPESO_LIQ"), v); }
    double GetValorFrete() const { return LerFloat(QStringLiteral("VALOR_FRETE")); }
    void SetValorFrete(double v) { GravarT2(QStringLiteral("VALOR_FRETE"), v); }
    double GetValorSeguro() const { return LerFloat(QStringLiteral("VALOR_SEGURO")); }
    void SetValorSeguro(double v) { GravarT2(QStringLiteral("VALOR_SEGURO"), v); }
    double GetOutrasDespesas() const { return LerFloat(QStringLiteral("OUTRAS_DESPESAS")); }
    void SetOutrasDespesas(double v) { GravarT2(QStringLiteral("OUTRAS_DESPESAS"), v); }
    void SetNPercICMSFrete(double v) { GravarT2(QStringLiteral("NPERCICMSFRETE"), v); }
    double GetValorContabil() const { return LerFloat(QStringLiteral("VALOR_CONTABIL")); }
    void SetValorContabil(double v) { GravarT2(QStringLiteral("VALOR_CONTABIL"), v); }
    double GetBaseICMSNormal() const { return LerFloat(QStringLiteral("BASE_ICMS_NORMAL")); }
    void SetBaseICMSNormal(double v) { GravarT2(QStringLiteral("BASE_ICMS_NORMAL"), v); }
    double GetVrICMSNormal() const { return LerFloat(QStringLiteral("VR_ICMS_NORMAL")); }
    void SetVrICMSNormal(double v) { GravarT2(QStringLiteral("VR_ICMS_NORMAL"), v); }
    double GetBaseCALC2() const { return LerFloat(QStringLiteral("BASE_CALC_2")); }
    void SetBaseCALC2(double v) { GravarT2(QStringLiteral("BASE_CALC_2"), v); }
    double GetVrICMS2() const { return LerFloat(QStringLiteral("VR_ICMS_2")); }
    void SetVrICMS2(double v) { GravarT2(QStringLiteral("VR_ICMS_2"), v); }
    double GetBaseCALC3() const { return LerFloat(QStringLiteral("BASE_CALC_3")); }
    void SetBaseCALC3(double v) { GravarT2(QStringLiteral("BASE_CALC_3"), v); }
    double GetVrICMS3() const { return LerFloat(QStringLiteral("VR_ICMS_3")); }
    void SetVrICMS3(double v) { GravarT2(QStringLiteral("VR_ICMS_3"), v); }
    double GetBaseICMSSubst() const { return LerFloat(QStringLiteral("BASE_ICMS_SUBST")); }
    void SetBaseICMSSubst(double v) { GravarT2(QStringLiteral("BASE_ICMS_SUBST"), v); }
    double GetVrICMSSubst() const { return LerFloat(QStringLiteral("VR_ICMS_SUBST")); }
    void SetVrICMSSubst(double v) { GravarT2(QStringLiteral("VR_ICMS_SUBST"), v); }
    void SetICMSRetido(double v) { GravarT2(QStringLiteral("ICMS_RETIDO"), v); }
    void SetBaseAntecipado(double v) { GravarT2(QStringLiteral("BASE_ANTECIPADO"), v); }
    void SetICMSAntecipado(double v) { GravarT2(QStringLiteral("ICMS_ANTECIPADO"), v); }
    double GetBaseIsentas() const { return LerFloat(QStringLiteral("BASE_ISENTAS")); }
    void SetBaseIsentas(double v) { GravarT2(QStringLiteral("BASE_ISENTAS"), v); }
    void SetBaseOutras(double v) { GravarT2(QStringLiteral("BASE_OUTRAS"), v); }
    void SetBaseNaoTribIcms(double v) { GravarT2(QStringLiteral("BASE_NAO_TRIB_ICMS"), v); }
    void SetBaseReducao(double v) { GravarT2(QStringLiteral("BASE_REDUCAO"), v); }
    double GetBaseIPI() const { return LerFloat(QStringLiteral("BASE_IPI")); }
    void SetBaseIPI(double v) { GravarT2(QStringLiteral("BASE_IPI"), v); }
    double GetValorIPI() const { return LerFloat(QStringLiteral("VALOR_IPI")); }
    void SetValorIPI(double v) { GravarT2(QStringLiteral("VALOR_IPI"), v); }
    void SetVrIsentasIPI(double v) { GravarT2(QStringLiteral("VR_ISENTAS_IPI"), v); }
    void SetVrOutrasIPI(double v) { GravarT2(QStringLiteral("VR_OUTRAS_IPI"), v); }
    void SetVrIpiDevolucao(double v) { GravarT2(QStringLiteral("VR_IPI_DEVOLUCAO"), v); }
    double GetBaseISS() const { return LerFloat(QStringLiteral("BASE_ISS")); }
    void SetBaseISS(double v) { GravarT2(QStringLiteral("BASE_ISS"), v); }
    double GetVrISS() const { return LerFloat(QStringLiteral("VR_ISS")); }
    void SetVrISS(double v) { GravarT2(QStringLiteral("VR_ISS"), v); }
    double GetVrServicos() const { return LerFloat(QStringLiteral("VR_SERVICOS")); }
    void SetVrServicos(double v) { GravarT2(QStringLiteral("VR_SERVICOS"), v); }
    void SetVrBasePIS(double v) { GravarT2(QStringLiteral("VR_BASE_PIS"), v); }
    void SetVrBaseCofins(double v) { GravarT2(QStringLiteral("VR_BASE_COFINS"), v); }
    void SetVrBaseFcp(double v) { GravarT2(QStringLiteral("VR_BASE_FCP"), v); }
    double GetVrFcp() const { return LerFloat(QStringLiteral("VR_FCP")); }
    void SetVrFcp(double v) { GravarT2(QStringLiteral("VR_FCP"), v); }
    void SetVrBaseFcpSt(double v) { GravarT2(QStringLiteral("VR_BASE_FCP_ST"), v); }
    double GetVrFcpSt() const { return LerFloat(QStringLiteral("VR_FCP_ST")); }
    void SetVrFcpSt(double v) { GravarT2(QStringLiteral("VR_FCP_ST"), v); }
    void SetVrBaseFcpStRet(double v) { GravarT2(QStringLiteral("VR_BASE_FCP_ST_RET"), v); }
    void SetVrFcpStRet(double v) { GravarT2(QStringLiteral("VR_FCP_ST_RET"), v); }
    void SetVrBaseIs(double v) { GravarT2(QStringLiteral("VR_BASE_IS"), v); }
    void SetVrIs(double v) { GravarT2(QStringLiteral("VR_IS"), v); }
    double GetVrBaseIbsCbs() const { return LerFloat(QStringLiteral("VR_BASE_IBS_CBS")); }
    void SetVrBaseIbsCbs(double v) { GravarT2(QStringLiteral("VR_BASE_IBS_CBS"), v); }
    double GetVrIbsUf() const { return LerFloat(QStringLiteral("VR_IBS_UF")); }
    void SetVrIbsUf(double v) { GravarT2(QStringLiteral("VR_IBS_UF"), v); }
    double GetVrIbsMun() const { return LerFloat(QStringLiteral("VR_IBS_MUN")); }
    void SetVrIbsMun(double v) { GravarT2(QStringLiteral("VR_IBS_MUN"), v); }
    double GetVrCbs() const { return LerFloat(QStringLiteral("VR_CBS")); }
    void SetVrCbs(double v) { GravarT2(QStringLiteral("VR_CBS"), v); }
    double GetVrTotImp() const { return LerFloat(QStringLiteral("VR_TOT_IMP")); }
    void SetVrTotImp(double v) { Gravar(QStringLiteral("VR_TOT_IMP"), core::Variant(v)); }
    double GetVrTotImpFed() const { return LerFloat(QStringLiteral("VR_TOT_IMP_FED")); }
    void SetVrTotImpFed(double v) { Gravar(QStringLiteral("VR_TOT_IMP_FED"), core::Variant(v)); }
    double GetVrTotImpEst() const { return LerFloat(QStringLiteral("VR_TOT_IMP_EST")); }
    void SetVrTotImpEst(double v) { Gravar(QStringLiteral("VR_TOT_IMP_EST"), core::Variant(v)); }
    double GetVrTotImpMun() const { return LerFloat(QStringLiteral("VR_TOT_IMP_MUN")); }
    void SetVrTotImpMun(double v) { Gravar(QStringLiteral("VR_TOT_IMP_MUN"), core::Variant(v)); }
    double GetVrNfTot() const { return LerFloat(QStringLiteral("VR_NF_TOT")); }
    void SetSeloFin(int v) { Gravar(QStringLiteral("SELO_FIN"), core::Variant(v)); }

protected:
    QStringList ColunasSelo(const platform::TDataSet& dataSet) const override;

    // AbrirEmitidosNoPeriodo over a model and its status letters: the count and the list
    // run on the (MODELO, DVENDA) index with every value bound.
    bool AbrirEmitidos(const core::IPeriodo& periodo, int& quantidade, const QString& cfop, const QString& modelo,
                       const QStringList& status);

private:
    void Init();
    // The detail modules follow the current row (closed, empty or for its id).
    void AbrirDetalhes(int notaId);
    void FecharDetalhes();
    void GravarRegistro(platform::TUpdateKind kind, platform::TUpdateAction& action);
    void MarcarColunas();
    // Writes freight share and recomputes the line's tax bases from VR_LIQ + VR_FRETE.
    // Spreads the value over the active lines in proportion to their net values, each share
    // rounded half-even to cents, the remainder to the first of the largest lines (`aplicar`
    // with resto true); with no net value at all every line gets `zerar`. Each line is saved
    // as the walk passes it.
    void Ratear(double valor, const std::function<void()>& zerar,
                const std::function<void(double parte, bool resto)>& aplicar);
    void AplicarFrete(double frete);

    std::unique_ptr<TNotas_Items> m_items;
    std::unique_ptr<TNotas_Pgtos> m_pgtos;
    std::unique_ptr<TNotas_Cheques> m_cheques;
    std::unique_ptr<TNotas_Ref> m_ref;
};

} // namespace records
