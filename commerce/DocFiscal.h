#pragma once
// The open sale in memory: items (records of named values), payments, the subtotal
// discount and surcharge shared out over the items, and the state flags. Nothing is
// cached; every total walks the lists when asked.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/Bundle.h"
#include "core/Exceptions.h"
#include "core/Rounding.h"
#include "core/Variant.h"

namespace commerce {

using core::Extended;

class TzvDocFiscal;
class TDFItem;
class TDFItems;
class TItemPgto;
class TItemsPgto;

// The fields named in the refusals of a negative amount or one above core::kValorMaximo.
inline const QString kCampoValorPagamento = QStringLiteral("Valor do pagamento");
inline const QString kCampoValorAcrescimo = QStringLiteral("Valor do acréscimo");

class EDocFiscalError : public core::Exception
{
public:
    using core::Exception::Exception;
};

using TCalcDescEvent =
    std::function<void(TzvDocFiscal* Sender, Extended pVrSubtotal, Extended pPercDesc, Extended& pVrDesc)>;
using TFecharDocFiscalEvent = std::function<void(TzvDocFiscal* DocFiscal, bool& PodeFechar)>;
using TDFItemInsetionEvent = std::function<void(TzvDocFiscal* Sender, TDFItem* AItem)>;
using TNotifyEvent = std::function<void(TzvDocFiscal* Sender)>;

// One named value of an item. Numbers are kept as double; a null value reads as "",
// 0 or false.
class TDFItemField
{
public:
    TDFItemField(TDFItem* item, int index, const QString& name);
    TDFItemField(const TDFItemField&) = delete;
    TDFItemField& operator=(const TDFItemField&) = delete;

    TDFItem* Item() const { return m_item; }
    int Index() const { return m_index; }
    const QString& Name() const { return m_name; }

    const core::Variant& Value() const { return m_value; }
    void SetValue(const core::Variant& value) { m_value = value; }
    bool IsNull() const { return m_value.isNull() || m_value.isEmpty(); }

    QString AsString() const;
    void SetAsString(const QString& value);
    double AsFloat() const;
    void SetAsFloat(double value);
    int AsInteger() const;
    void SetAsInteger(int value);
    bool AsBoolean() const;
    void SetAsBoolean(bool value);

private:
    TDFItem* m_item;
    int m_index;
    QString m_name;
    core::Variant m_value;
};

class TDFItem
{
public:
    // Positions of the named values, in the order the item creates them.
    enum Campo {
        fCodigo, fDisplayText, fDescricao, fValorUnit, fQuant, fUnidade, fTaxa, fTipoProduto,
        fDesconto, fLegenda, fFatorReducao, fICMS, fISS, fIsento, fValorDesconto, fCampoCount
    };

    // With a list the item joins it and the list owns it: create it with `new` and never
    // delete it yourself. The usual way is a detached item (nullptr) handed to
    // TDFItems::Adicionar once it is filled in.
    explicit TDFItem(TDFItems* list = nullptr);
    // An item still in a list leaves it first (its deletion events fire).
    ~TDFItem();
    TDFItem(const TDFItem&) = delete;
    TDFItem& operator=(const TDFItem&) = delete;

    TDFItems* Lista() const { return m_list; }
    int Numero() const { return m_numero; }

    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    TDFItemField* GetField(int index) const; // list index error outside 0..FieldCount-1
    TDFItemField* FindField(const QString& name) const; // nullptr when absent

    void SetCodigo(const QString& value);
    void SetDisplayText(const QString& value);
    void SetDescricao(const QString& value);
    void SetUnidade(const QString& value);
    void SetLegenda(const QString& value);
    void SetTaxa(int value);
    void SetIsento(bool value);
    // The price and the quantity as an item keeps them: cut to the cent and to the thousandth.
    static double PrecoGuardado(Extended valorUnit);
    static double QuantidadeGuardada(Extended quant);
    void SetValorUnit(Extended value);
    void SetQuant(Extended value);
    void SetTipoProduto(uint8_t value);
    void SetDesconto(Extended percentual);
    void SetValorDesconto(Extended valor);
    void SetCancelado(bool value);
    void SetDadosItem(const QString& value) { m_dadosItem = value; }

    QString GetCodigo() const;
    QString GetDisplayText() const;
    QString GetDescricao() const;
    QString GetUnidade() const;
    QString GetLegenda() const;
    Extended GetValorUnit() const;
    Extended GetQuant() const;
    Extended GetDesconto() const;
    Extended GetValorDesconto() const;
    uint8_t GetTipoProduto() const;
    bool GetIsento() const;
    bool GetCancelado() const { return m_cancelado; }
    const QString& GetDadosItem() const { return m_dadosItem; }

    Extended GetValorTotal() const;
    Extended GetValorLiquido() const;

    Extended GetDescontoRateado() const { return m_descontoRateado; }
    void SetDescontoRateado(Extended value) { m_descontoRateado = value; }
    Extended GetAcrescimoRateado() const { return m_acrescimoRateado; }
    void SetAcrescimoRateado(Extended value) { m_acrescimoRateado = value; }

private:
    friend class TDFItems;

    TzvDocFiscal* Documento() const;
    void NotificarTotal();
    Extended Arredondar(Extended value) const;

    TDFItems* m_list = nullptr;
    int m_numero = 0;
    bool m_cancelado = false;
    QString m_dadosItem;
    Extended m_descontoRateado = 0;
    Extended m_acrescimoRateado = 0;
    std::vector<std::unique_ptr<TDFItemField>> m_fields;
};

class TDFItems
{
public:
    explicit TDFItems(TzvDocFiscal* doc = nullptr);
    ~TDFItems(); // frees the items, last first, each firing its events
    TDFItems(const TDFItems&) = delete;
    TDFItems& operator=(const TDFItems&) = delete;

    TzvDocFiscal* Documento() const { return m_doc; }

    // Appends, numbers the item, then fires OnItemInsertion and OnTotalChange.
    TDFItem* Adicionar(std::unique_ptr<TDFItem> item);
    // Takes the item out, fires OnItemDeletion and OnTotalChange and hands it back
    // detached (dropping the result frees it). nullptr when the item is not here.
    std::unique_ptr<TDFItem> Remover(TDFItem* item);

    TDFItem* GetItem(int index) const;
    int Count() const { return static_cast<int>(m_items.size()); }
    TDFItem* Last() const;
    TDFItem* LocalizarPorNumero(int numero) const;
    Extended SomaQuantidade(const QString& codigo) const;
    void Limpar();

private:
    friend class TDFItem;
    void Desligar(TDFItem* item); // silent unlink of an item whose construction failed

    TzvDocFiscal* m_doc;
    std::vector<std::unique_ptr<TDFItem>> m_items;
    int m_proximoNumero = 1;
};

class TItemPgto
{
public:
    // With a list the payment joins it and the list owns it (create it with `new`).
    explicit TItemPgto(TItemsPgto* list = nullptr);
    ~TItemPgto();
    TItemPgto(const TItemPgto&) = delete;
    TItemPgto& operator=(const TItemPgto&) = delete;

    TItemsPgto* Lista() const { return m_list; }

    int Codigo() const { return m_codigo; }
    const QString& Descricao() const { return m_descricao; }
    const QString& IdPagamento() const { return m_idPagamento; }
    bool Efetuado() const { return m_efetuado; }
    Extended Valor() const { return m_valor; }
    int QtdeParcelas() const { return m_qtdeParcelas; }
    int TransacaoId() const { return m_transacaoId; }
    int PosId() const { return m_posId; }
    const QString& DadosPgto() const { return m_dadosPgto; }
    int CodAdmCartao() const { return m_codAdmCartao; }
    int CodBandeiraCartao() const { return m_codBandeiraCartao; }
    const QString& ChaveRequisicaoVFPe() const { return m_chaveRequisicaoVFPe; }
    int PrazoPgtoCartao() const { return m_prazoPgtoCartao; }
    double PercTaxaADMCartao() const { return m_percTaxaADMCartao; }
    int TipoFinanciamento() const { return m_tipoFinanciamento; }
    const QString& TipoCartao() const { return m_tipoCartao; }

    void SetEfetuado(bool value) { m_efetuado = value; }
    void SetValor(Extended value) { m_valor = value; }
    void SetQtdeParcelas(int value) { m_qtdeParcelas = value; }
    void SetTransacaoId(int value) { m_transacaoId = value; }
    void SetPosId(int value) { m_posId = value; }
    void SetCodAdmCartao(int value) { m_codAdmCartao = value; }
    void SetPrazoPgtoCartao(int value) { m_prazoPgtoCartao = value; }
    void SetTipoFinanciamento(int value) { m_tipoFinanciamento = value; }
    void SetPercTaxaADMCartao(double value) { m_percTaxaADMCartao = value; }
    void SetDadosPgto(const QString& value) { m_dadosPgto = value; }

private:
    friend class TItemsPgto;

    TItemsPgto* m_list = nullptr;
    int m_codigo = 0;
    QString m_descricao;
    QString m_idPagamento;
    bool m_efetuado = false;
    Extended m_valor = 0;
    int m_qtdeParcelas = 1;
    int m_transacaoId = -1;
    int m_posId = -1;
    QString m_dadosPgto;
    int m_codAdmCartao = 0;
    int m_codBandeiraCartao = 0;
    QString m_chaveRequisicaoVFPe;
    int m_prazoPgtoCartao = 1;
    double m_percTaxaADMCartao = 0;
    int m_tipoFinanciamento = 0;
    QString m_tipoCartao;
};

class TItemsPgto
{
public:
    explicit TItemsPgto(TzvDocFiscal* doc = nullptr);
    ~TItemsPgto(); // frees the payments without telling the document
    TItemsPgto(const TItemsPgto&) = delete;
    TItemsPgto& operator=(const TItemsPgto&) = delete;

    TzvDocFiscal* Documento() const { return m_doc; }

    TItemPgto* Adicionar(int codigo, const QString& descricao, Extended valor, int qtdeParcelas);
    TItemPgto* AdicionarDeParametros(const core::IBundlePtr& parametros);
    // Takes the payment out (the document re-evaluates its payment state) and hands it
    // back detached; nullptr when the payment is not here.
    std::unique_ptr<TItemPgto> Remover(TItemPgto* pgto);

    TItemPgto* GetItem(int index) const;
    int Count() const { return static_cast<int>(m_items.size()); }
    TItemPgto* Last() const;
    TItemPgto* LocalizarPorCodigo(int codigo) const;
    void Clear();
    Extended GetTotal() const;
    // The plain sum of the payments of one form (customer credit already drawn, say).
    Extended GetTotalForma(int codigo) const;

private:
    friend class TItemPgto;
    friend class TzvDocFiscal;

    // Checks the bundle and builds a detached payment from it; nothing joins the list.
    static std::unique_ptr<TItemPgto> LerDeParametros(const core::IBundlePtr& parametros);
    TItemPgto* Inserir(std::unique_ptr<TItemPgto> pgto);
    TItemPgto* InserirLido(std::unique_ptr<TItemPgto> pgto);
    void Desligar(TItemPgto* pgto);
    void AtualizarEstadoDocumento();

    TzvDocFiscal* m_doc;
    std::vector<std::unique_ptr<TItemPgto>> m_items;
};

class TzvDocFiscal
{
public:
    // Estado flags.
    static constexpr uint8_t EstadoAberto = 1;
    static constexpr uint8_t EstadoPagamento = 2;
    static constexpr uint8_t EstadoPago = 4;

    TzvDocFiscal();
    virtual ~TzvDocFiscal();
    TzvDocFiscal(const TzvDocFiscal&) = delete;
    TzvDocFiscal& operator=(const TzvDocFiscal&) = delete;

    uint8_t Estado() const { return m_estado; }
    // The lists are being emptied (opening, clearing or closing the document): each item
    // leaving still notifies.
    bool Esvaziando() const { return m_esvaziando; }
    TDFItems& Itens() const { return *m_itens; }
    TItemsPgto& Pagamentos() const { return *m_pagamentos; }

    Extended ICMSLocal() const { return m_icmsLocal; }
    void SetICMSLocal(Extended value) { m_icmsLocal = value; }
    Extended ISSLocal() const { return m_issLocal; }
    void SetISSLocal(Extended value) { m_issLocal = value; }
    bool AcumularPgtos() const { return m_acumularPgtos; }
    void SetAcumularPgtos(bool value) { m_acumularPgtos = value; }
    bool Truncar() const { return m_truncar; }
    void SetTruncar(bool value) { m_truncar = value; }
    // An amount brought to the cent by the document's rule: cut (Truncar) or half to even.
    Extended Centavos(Extended valor) const;
    // What an item of this price and quantity totals here, as the item keeps them (the price
    // cut to the cent, the quantity to the thousandth): the one total its line shows, the
    // sale sums and the closing stores.
    Extended TotalDoItem(Extended valorUnit, Extended quant) const;

    void Abrir();
    void Limpar();
    void Fechar();
    // A negative amount or one above core::kValorMaximo raises EValidationError.
    TItemPgto* AdicionarPagamento(const core::IBundlePtr& parametros);
    void CancelarPagamentos();

    void SetPercDesconto(Extended percentual);
    void SetValorDesconto(Extended valor);
    // A negative surcharge, or one above core::kValorMaximo, raises EValidationError.
    void SetValorAcrescimo(Extended valor);
    void SetPercAcrescimo(Extended percentual);
    Extended GetPercDesconto() const { return m_percDesconto; }
    Extended GetValorDesconto() const { return m_valorDesconto; }
    Extended GetPercAcrescimo() const { return m_percAcrescimo; }
    Extended GetValorAcrescimo() const { return m_valorAcrescimo; }

    Extended GetSubtotal() const;
    Extended GetTotalBruto() const;
    Extended GetTotalDescontosItens() const;
    Extended GetTotal() const;
    // The total over the subtotal the caller already summed: showing both sums the items once.
    Extended GetTotalDoSubtotal(Extended subtotal) const;
    Extended GetTotalMercadorias() const;
    Extended GetTotalServicos() const;

    TCalcDescEvent OnCalcDesc;
    TFecharDocFiscalEvent OnFechar;
    TDFItemInsetionEvent OnItemInsertion;
    TDFItemInsetionEvent OnItemDeletion;
    TNotifyEvent OnStateChange;
    TNotifyEvent OnTotalChange;

private:
    friend class TDFItem;
    friend class TDFItems;
    friend class TItemsPgto;

    void SetEstado(uint8_t value);
    void ZerarDescontosAcrescimos();
    void EsvaziarListas();
    void NotificarTotal();
    void AtualizarEstadoPagamento();
    enum class Rateio { Desconto, Acrescimo };
    void Ratear(Rateio tipo);

    uint8_t m_estado = 0;
    std::unique_ptr<TDFItems> m_itens;
    std::unique_ptr<TItemsPgto> m_pagamentos;
    Extended m_icmsLocal = 17.0L;
    Extended m_issLocal = 5.0L;
    Extended m_percDesconto = 0;
    Extended m_valorDesconto = 0;
    Extended m_percAcrescimo = 0;
    Extended m_valorAcrescimo = 0;
    bool m_acumularPgtos = true;
    bool m_truncar = true;
    bool m_destruindo = false;
    bool m_esvaziando = false; // lists being emptied by Abrir/Limpar/Fechar
};

// The class placed on the sale screen.
class TzvVenda : public TzvDocFiscal
{
public:
    using TzvDocFiscal::TzvDocFiscal;
};

} // namespace commerce
