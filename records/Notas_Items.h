/*
 * Gives typed access to the columns of the current line and ties together the two that depend on
 * each other, the discount percentage and its value. The accessors name one column each and go
 * through the inherited Ler and Gravar helpers, so a setter changes the row in the query, which is
 * sealed and stored when it is written. The helper a setter uses decides the precision kept. Apart
 * from the discount pair nothing is derived: the caller computes bases, taxes and totals and sets
 * each one. Quantity and price have to be set before the discount, which is calculated from them.
 */
#pragma once
// The lines of a fiscal record (table NOTAS_ITEMS): product, quantity, price, discount,
// fiscal classification and every tax base, rate and value of each line. The record module
// (records/DocumentosFiscais.h) owns one and keeps it on the current record; each line owns
// its import declarations (ItensDI). Every written row is sealed.
//
// Opened only through LocalizarPorNota or LocalizarTodosPorNota (empty, with NOTA_ID -1, if
// need be) before a line is inserted. Updates never write ID, NVALORICMS and NVALORLIQUIDO.
#include <QString>
#include <memory>

#include "core/Variant.h"
#include "records/RegistroSelado.h"

namespace records {

// Declared only, since this header holds a pointer and hands out a reference. Code that calls
// through ItensDI has to include records/Notas_Itens_DI.h itself.
class TNotas_Itens_DI;

// A cursor over lines, not a single line: the accessors work on the row the query stands on, so
// their answers change when it moves.
class TNotas_Items : public TRegistroSelado
{
public:
    // Init opens the declarations but not the lines, so one of the two LocalizarPorNota methods
    // has to run before the first accessor.
    TNotas_Items();
    TNotas_Items(platform::TIBDatabase* database, platform::TIBTransaction* transaction);
    // Defined in the source file, where TNotas_Itens_DI is complete; the unique_ptr needs the full
    // type to delete it.
    ~TNotas_Items() override;

    // Not offered: a line is reached through its record (raises core::EOperacaoInvalida).
    bool Localizar(const core::Variant& key) override;
    bool AbrirTodos(const QString& orderBy, int flags) override; // false
    bool Existe(const core::Variant& key) override;               // false

    // The lines of the record; with an ItemID, that line only.
    bool LocalizarPorNota(int notaId, const core::Variant& itemId);
    // The lines of the record (Null: the lines not yet attached to one).
    bool LocalizarTodosPorNota(const core::Variant& notaId);

    // The seal columns of NOTAS_ITEMS, in order; the seal text and the seal of the current
    // row of any dataset with those columns.
    static const QStringList& ColunasSeloItens();
    // Static, so the text can be built for a dataset opened elsewhere, without an object of this
    // class. It hides the base method of the same name, which also takes the column list and stays
    // reachable by its qualified name.
    static QString MontarTextoMD5(const platform::TDataSet& dataSet);
    static QString CalcularMD5Registro(const platform::TDataSet& dataSet);
    using TRegistroSelado::CalcularMD5;

    // The reference is good for as long as this object lives, since the module is created once and
    // not replaced. Nothing in this class moves it along with the lines, so the caller positions
    // it with LocalizarPorItemNota.
    TNotas_Itens_DI& ItensDI() const { return *m_itensDI; }

    // The discount pair: the percentage gives the value (standard discount calculator) and
    // the value gives the percentage (0 for a line of zero price or quantity).
    void SetNPercDesc(double v);
    void SetNValorDesc(double v);
    // Written when the line is inserted; a stored line refuses the change
    // (core::EOperacaoInvalida), since updates never write the column.
    void SetNValorLiquido(double v);

    // ---- column accessors of the current row --------------------------------------------
    // Setters marked in the table of the columns cut the value first (TruncateDigits:
    // amounts 2 decimals, quantities 3); the other amounts of money are brought to the cent
    // (GravarCentavos); rates, factors and the approximate taxes are stored as given.
    void SetID(int v) { Gravar(QStringLiteral("ID"), core::Variant(v)); }
    // Attaches the line to its record. A new line gets no default here, so until this is set the
    // column is null and LocalizarTodosPorNota finds the line with a null argument.
    void SetNotaID(int v) { Gravar(QStringLiteral("NOTA_ID"), core::Variant(v)); }
    int GetItemID() const { return LerInteiro(QStringLiteral("ITEM_ID")); }
    // ITEM_ID sorts the lines at each opening, picks the single line in LocalizarPorNota and is
    // part of the seal, so a changed number affects all three.
    void SetItemID(int v) { Gravar(QStringLiteral("ITEM_ID"), core::Variant(v)); }
    // A new line already carries the current company, so this is needed only to store a different
    // one.
    void SetACodEmpresa(const QString& v) { Gravar(QStringLiteral("ACODEMPRESA"), core::Variant(v)); }
    QString GetACodProduto() const { return LerTexto(QStringLiteral("ACODPRODUTO")); }
    // The product code is sealed, as are the description, unit, status and CST below. TRIBUTACAO
    // and CFOP are not, so changing those leaves the seal text alone.
    void SetACodProduto(const QString& v) { Gravar(QStringLiteral("ACODPRODUTO"), core::Variant(v)); }
    QString GetDescrServico() const { return LerTexto(QStringLiteral("DESCR_SERVICO")); }
    void SetDescrServico(const QString& v) { Gravar(QStringLiteral("DESCR_SERVICO"), core::Variant(v)); }
    QString GetAUnidade() const { return LerTexto(QStringLiteral("AUNIDADE")); }
    void SetAUnidade(const QString& v) { Gravar(QStringLiteral("AUNIDADE"), core::Variant(v)); }
    QString GetAStatus() const { return LerTexto(QStringLiteral("ASTATUS")); }
    void SetAStatus(const QString& v) { Gravar(QStringLiteral("ASTATUS"), core::Variant(v)); }
    QString GetTributacao() const { return LerTexto(QStringLiteral("TRIBUTACAO")); }
    void SetTributacao(const QString& v) { Gravar(QStringLiteral("TRIBUTACAO"), core::Variant(v)); }
    QString GetCfop() const { return LerTexto(QStringLiteral("CFOP")); }
    void SetCfop(const QString& v) { Gravar(QStringLiteral("CFOP"), core::Variant(v)); }
    QString GetCst() const { return LerTexto(QStringLiteral("CST")); }
    void SetCst(const QString& v) { Gravar(QStringLiteral("CST"), core::Variant(v)); }
    QString GetCstPis() const { return LerTexto(QStringLiteral("CST_PIS")); }
    void SetCstPis(const QString& v) { Gravar(QStringLiteral("CST_PIS"), core::Variant(v)); }
    QString GetCstCofins() const { return LerTexto(QStringLiteral("CST_COFINS")); }
    void SetCstCofins(const QString& v) { Gravar(QStringLiteral("CST_COFINS"), core::Variant(v)); }
    QString GetCstIbsCbs() const { return LerTexto(QStringLiteral("CST_IBS_CBS")); }
    void SetCstIbsCbs(const QString& v) { Gravar(QStringLiteral("CST_IBS_CBS"), core::Variant(v)); }
    QString GetClassTribIbsCbs() const { return LerTexto(QStringLiteral("CLASS_TRIB_IBS_CBS")); }
    void SetClassTribIbsCbs(const QString& v) { Gravar(QStringLiteral("CLASS_TRIB_IBS_CBS"), core::Variant(v)); }
    QString GetCodNcm() const { return LerTexto(QStringLiteral("COD_NCM")); }
    void SetCodNcm(const QString& v) { Gravar(QStringLiteral("COD_NCM"), core::Variant(v)); }
    // This column and the two after it travel as Variant, so a null can be written and read back
    // as null.
    core::Variant GetCodAnp() const { return LerValor(QStringLiteral("COD_ANP")); }
    void SetCodAnp(const core::Variant& v) { Gravar(QStringLiteral("COD_ANP"), v); }
    core::Variant GetDescAnp() const { return LerValor(QStringLiteral("DESC_ANP")); }
    void SetDescAnp(const core::Variant& v) { Gravar(QStringLiteral("DESC_ANP"), v); }
    core::Variant GetUfConsumo() const { return LerValor(QStringLiteral("UF_CONSUMO")); }
    void SetUfConsumo(const core::Variant& v) { Gravar(QStringLiteral("UF_CONSUMO"), v); }
    QString GetNumFci() const { return LerTexto(QStringLiteral("NUM_FCI")); }
    // This column and the next can be set but not read back through this class; the Variant
    // argument lets a null clear them.
    void SetNumPedCpr(const core::Variant& v) { Gravar(QStringLiteral("NUM_PED_CPR"), v); }
    void SetNumItPedCpr(const core::Variant& v) { Gravar(QStringLiteral("NUM_IT_PED_CPR"), v); }
    core::Variant GetMecanicoID() const { return LerValor(QStringLiteral("MECANICO_ID")); }
    // A null is accepted, so a line can carry no ID at all without reserving a number for that
    // case.
    void SetMecanicoID(const core::Variant& v) { Gravar(QStringLiteral("MECANICO_ID"), v); }
    double GetNQtde() const { return LerFloat(QStringLiteral("NQTDE")); }
    // Cut, not rounded: 1.2349 is stored as 1.234. Changing the quantity recalculates neither the
    // discount nor the subtotal, so their setters have to be called again.
    void SetNQtde(double v) { GravarTrunc3(QStringLiteral("NQTDE"), v); }
    double GetNPreco() const { return LerFloat(QStringLiteral("NPRECO")); }
    // Cut to two decimals, so 10.999 becomes 10.99. The discount setters read the stored price,
    // not the one passed in.
    void SetNPreco(double v) { GravarTrunc2(QStringLiteral("NPRECO"), v); }
    double GetNPrecoCompra() const { return LerFloat(QStringLiteral("NPRECOCOMPRA")); }
    void SetNPrecoCompra(double v) { GravarTrunc2(QStringLiteral("NPRECOCOMPRA"), v); }
    double GetNPrecoCusto() const { return LerFloat(QStringLiteral("NPRECOCUSTO")); }
    void SetNPrecoCusto(double v) { GravarTrunc2(QStringLiteral("NPRECOCUSTO"), v); }
    void SetNPrecoContabil(double v) { GravarTrunc2(QStringLiteral("NPRECOCONTABIL"), v); }
    double GetNSubTotal() const { return LerFloat(QStringLiteral("NSUBTOTAL")); }
    // The subtotal is whatever the caller passes; it is not worked out from price, quantity or
    // discount.
    void SetNSubTotal(double v) { GravarCentavos(QStringLiteral("NSUBTOTAL"), v); }
    // The setters of this column and the next are declared above with the discount pair, because
    // writing one also writes the other.
    double GetNPercDesc() const { return LerFloat(QStringLiteral("NPERCDESC")); }
    double GetNValorDesc() const { return LerFloat(QStringLiteral("NVALORDESC")); }
    double GetNValorLiquido() const { return LerFloat(QStringLiteral("NVALORLIQUIDO")); }
    double GetVrLiq() const { return LerFloat(QStringLiteral("VR_LIQ")); }
    // A separate column from NVALORLIQUIDO, without its restriction: this one can still be changed
    // on a stored line.
    void SetVrLiq(double v) { GravarCentavos(QStringLiteral("VR_LIQ"), v); }
    double GetVrRateioDesc() const { return LerFloat(QStringLiteral("VR_RATEIO_DESC")); }
    void SetVrRateioDesc(double v) { GravarCentavos(QStringLiteral("VR_RATEIO_DESC"), v); }
    double GetNPercFrete() const { return LerFloat(QStringLiteral("NPERCFRETE")); }
    // Unlike the discount pair, a freight percentage and its amount are independent writes, and
    // neither updates the other. Insurance and expenses below work the same way.
    void SetNPercFrete(double v) { Gravar(QStringLiteral("NPERCFRETE"), core::Variant(v)); }
    double GetVrFrete() const { return LerFloat(QStringLiteral("VR_FRETE")); }
    // Cutting can lose cents when a total is shared out. A freight of 10.00 over three equal lines
    // stores 3.33 each, 9.99 in all, so the code that divides it has to place the remaining cent.
    void SetVrFrete(double v) { GravarTrunc2(QStringLiteral("VR_FRETE"), v); }
    double GetNPercSeguro() const { return LerFloat(QStringLiteral("NPERCSEGURO")); }
    void SetNPercSeguro(double v) { Gravar(QStringLiteral("NPERCSEGURO"), core::Variant(v)); }
    double GetVrSeguro() const { return LerFloat(QStringLiteral("VR_SEGURO")); }
    void SetVrSeguro(double v) { GravarTrunc2(QStringLiteral("VR_SEGURO"), v); }
    double GetNPercDespesas() const { return LerFloat(QStringLiteral("NPERCDESPESAS")); }
    void SetNPercDespesas(double v) { Gravar(QStringLiteral("NPERCDESPESAS"), core::Variant(v)); }
    double GetVrDespesas() const { return LerFloat(QStringLiteral("VR_DESPESAS")); }
    void SetVrDespesas(double v) { GravarTrunc2(QStringLiteral("VR_DESPESAS"), v); }
    double GetNFatorRed() const { return LerFloat(QStringLiteral("NFATOR_RED")); }
    void SetNFatorRed(double v) { Gravar(QStringLiteral("NFATOR_RED"), core::Variant(v)); }
    double GetNPercICMS() const { return LerFloat(QStringLiteral("NPERCICMS")); }
    // The rate is part of the seal, while the base and the tax below are not. Setting it
    // recalculates neither of them.
    void SetNPercICMS(double v) { Gravar(QStringLiteral("NPERCICMS"), core::Variant(v)); }
    double GetVrBaseIcms() const { return LerFloat(QStringLiteral("VR_BASE_ICMS")); }
    void SetVrBaseIcms(double v) { GravarTrunc2(QStringLiteral("VR_BASE_ICMS"), v); }
    double GetVrIcms() const { return LerFloat(QStringLiteral("VR_ICMS")); }
    // Writes VR_ICMS, which updates do store, and not NVALORICMS, which they leave as it was
    // inserted.
    void SetVrIcms(double v) { GravarTrunc2(QStringLiteral("VR_ICMS"), v); }
    double GetVrBaseOutrasIcms() const { return LerFloat(QStringLiteral("VR_BASE_OUTRAS_ICMS")); }
    void SetVrBaseOutrasIcms(double v) { GravarTrunc2(QStringLiteral("VR_BASE_OUTRAS_ICMS"), v); }
    double GetVrBaseIsentasIcms() const { return LerFloat(QStringLiteral("VR_BASE_ISENTAS_ICMS")); }
    void SetVrBaseIsentasIcms(double v) { GravarTrunc2(QStringLiteral("VR_BASE_ISENTAS_ICMS"), v); }
    double GetVrBaseNaoTribIcms() const { return LerFloat(QStringLiteral("VR_BASE_NAO_TRIB_ICMS")); }
    void SetVrBaseNaoTribIcms(double v) { GravarTrunc2(QStringLiteral("VR_BASE_NAO_TRIB_ICMS"), v); }
    // This column and the three after it have getters only. A new line answers 0 for them, because
    // all four are in the list of zeroed columns.
    double GetMva() const { return LerFloat(QStringLiteral("MVA")); }
    double GetPercIcmsSt() const { return LerFloat(QStringLiteral("PERC_ICMS_ST")); }
    double GetVrBaseIcmsSt() const { return LerFloat(QStringLiteral("VR_BASE_ICMS_ST")); }
    double GetVrIcmsSt() const { return LerFloat(QStringLiteral("VR_ICMS_ST")); }
    double GetPercFcp() const { return LerFloat(QStringLiteral("PERC_FCP")); }
    void SetPercFcp(double v) { Gravar(QStringLiteral("PERC_FCP"), core::Variant(v)); }
    double GetVrBaseFcp() const { return LerFloat(QStringLiteral("VR_BASE_FCP")); }
    double GetVrFcp() const { return LerFloat(QStringLiteral("VR_FCP")); }
    // Goes through the cent helper, whereas VR_ICMS is cut. Swapping one helper for the other can
    // change the stored amount by a cent.
    void SetVrFcp(double v) { GravarCentavos(QStringLiteral("VR_FCP"), v); }
    double GetVrBaseFcpSt() const { return LerFloat(QStringLiteral("VR_BASE_FCP_ST")); }
    double GetVrFcpSt() const { return LerFloat(QStringLiteral("VR_FCP_ST")); }
    double GetPercFcpSt() const { return LerFloat(QStringLiteral("PERC_FCP_ST")); }
    double GetNPercIPI() const { return LerFloat(QStringLiteral("NPERCIPI")); }
    void SetNPercIPI(double v) { Gravar(QStringLiteral("NPERCIPI"), core::Variant(v)); }
    // Reads NVALORIPI and not VR_IPI, a separate column that has no accessor here. Both start at 0
    // on a new line.
    double GetNValorIPI() const { return LerFloat(QStringLiteral("NVALORIPI")); }
    double GetNPercISS() const { return LerFloat(QStringLiteral("NPERCISS")); }
    // Stored as given, so a rate such as 2.7925 is not reduced to 2.79 before it reaches the
    // field.
    void SetNPercISS(double v) { Gravar(QStringLiteral("NPERCISS"), core::Variant(v)); }
    double GetVrBaseIss() const { return LerFloat(QStringLiteral("VR_BASE_ISS")); }
    void SetVrBaseIss(double v) { GravarCentavos(QStringLiteral("VR_BASE_ISS"), v); }
    double GetVrIss() const { return LerFloat(QStringLiteral("VR_ISS")); }
    // The tax is not checked against base and rate. When either changes, the caller sets this
    // again; the same holds for PIS and COFINS below.
    void SetVrIss(double v) { GravarCentavos(QStringLiteral("VR_ISS"), v); }
    double GetPercPis() const { return LerFloat(QStringLiteral("PERC_PIS")); }
    void SetPercPis(double v) { Gravar(QStringLiteral("PERC_PIS"), core::Variant(v)); }
    double GetVrBasePis() const { return LerFloat(QStringLiteral("VR_BASE_PIS")); }
    void SetVrBasePis(double v) { GravarCentavos(QStringLiteral("VR_BASE_PIS"), v); }
    double GetVrPis() const { return LerFloat(QStringLiteral("VR_PIS")); }
    void SetVrPis(double v) { GravarCentavos(QStringLiteral("VR_PIS"), v); }
    double GetPercCofins() const { return LerFloat(QStringLiteral("PERC_COFINS")); }
    void SetPercCofins(double v) { Gravar(QStringLiteral("PERC_COFINS"), core::Variant(v)); }
    double GetVrBaseCofins() const { return LerFloat(QStringLiteral("VR_BASE_COFINS")); }
    void SetVrBaseCofins(double v) { GravarCentavos(QStringLiteral("VR_BASE_COFINS"), v); }
    double GetVrCofins() const { return LerFloat(QStringLiteral("VR_COFINS")); }
    void SetVrCofins(double v) { GravarCentavos(QStringLiteral("VR_COFINS"), v); }
    // From here to VR_CBS the columns are read only through this class, although the matching
    // classification texts above can be set.
    double GetVrBaseIbsCbs() const { return LerFloat(QStringLiteral("VR_BASE_IBS_CBS")); }
    double GetPercIbsUf() const { return LerFloat(QStringLiteral("PERC_IBS_UF")); }
    double GetVrIbsUf() const { return LerFloat(QStringLiteral("VR_IBS_UF")); }
    double GetPercIbsMun() const { return LerFloat(QStringLiteral("PERC_IBS_MUN")); }
    double GetVrIbsMun() const { return LerFloat(QStringLiteral("VR_IBS_MUN")); }
    double GetPercCbs() const { return LerFloat(QStringLiteral("PERC_CBS")); }
    double GetVrCbs() const { return LerFloat(QStringLiteral("VR_CBS")); }
    double GetVrImpFed() const { return LerFloat(QStringLiteral("VR_IMP_FED")); }
    // Neither cut nor brought to the cent. This column and the three other approximate-tax ones
    // are stored by updates but not used to find the row, so a recalculation does not get in the
    // way of a later update.
    void SetVrImpFed(double v) { Gravar(QStringLiteral("VR_IMP_FED"), core::Variant(v)); }
    double GetVrImpEst() const { return LerFloat(QStringLiteral("VR_IMP_EST")); }
    void SetVrImpEst(double v) { Gravar(QStringLiteral("VR_IMP_EST"), core::Variant(v)); }
    double GetVrImpMun() const { return LerFloat(QStringLiteral("VR_IMP_MUN")); }
    void SetVrImpMun(double v) { Gravar(QStringLiteral("VR_IMP_MUN"), core::Variant(v)); }
    double GetVrTotImp() const { return LerFloat(QStringLiteral("VR_TOT_IMP")); }
    // The total is taken from the caller, not added up from the three parts above, so it has to be
    // set again when one of them changes.
    void SetVrTotImp(double v) { Gravar(QStringLiteral("VR_TOT_IMP"), core::Variant(v)); }
    // Cut to two decimals like the next one; neither commission has a getter here.
    void SetNvrComissaoVend(double v) { GravarTrunc2(QStringLiteral("NVR_COMISSAO_VEND"), v); }
    void SetNvrComissaoCorr(double v) { GravarTrunc2(QStringLiteral("NVR_COMISSAO_CORR"), v); }

private:
    // The handlers it installs capture this, so the object has to stay at one address. The
    // unique_ptr member and the declared destructor already rule out copying and moving.
    void Init();

    // Filled by Init, so it is never null once construction succeeds; ItensDI relies on that when
    // it dereferences it.
    std::unique_ptr<TNotas_Itens_DI> m_itensDI;
    // True only while one setter of the pair is calling the other, which then writes its own
    // column and returns.
    bool m_atualizandoDesconto = false; // the discount pair is writing one of its columns
};

} // namespace records
