/*
 * Keeps a sale consistent while its items, payments, discounts and surcharges change. The two
 * lists own their entries and point back to the document; an entry points back to its list, and an
 * item reaches the document's rounding rule through that chain. A new price, quantity, discount or
 * cancellation notifies the document, which runs OnTotalChange and then weighs the payments
 * against the new total to move the state flags. Abrir has to come before AdicionarPagamento, and
 * Fechar demands the paid flag. The shares that Ratear writes on the items are stored, and stay as
 * they are until the next apportionment.
 */
#include "commerce/DocFiscal.h"

#include <algorithm>
#include <cmath>

#include "core/LimiteValor.h"

namespace commerce {

using core::CompareValue;
using core::IsZero;
using core::RoundABNT;
using core::TruncTo;

namespace {

// Shared texts, so that building an item allocates no names.
const QString& NomeCampo(int index)
{
    // The order must follow TDFItem::Campo, since the enum value is the index used here. The index
    // is not checked.
    static const QString nomes[TDFItem::fCampoCount] = {
        QStringLiteral("Codigo"),   QStringLiteral("DisplayText"),  QStringLiteral("Descricao"),
        QStringLiteral("ValorUnit"), QStringLiteral("Quant"),       QStringLiteral("Unidade"),
        QStringLiteral("Taxa"),     QStringLiteral("TipoProduto"),  QStringLiteral("Desconto"),
        QStringLiteral("Legenda"),  QStringLiteral("FatorReducao"), QStringLiteral("ICMS"),
        QStringLiteral("ISS"),      QStringLiteral("Isento"),       QStringLiteral("ValorDesconto"),
    };
    return nomes[index];
}

// Blank as the run-time library's Trim sees it: nothing above the space character.
bool EmBranco(const QString& text)
{
    // An empty text counts as blank too, because all_of is true over nothing.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= u' '; });
}

// Restores a flag on every way out of a scope.
class FlagGuard
{
public:
    // Puts back the value found on entry rather than a fixed false, so guards on the same flag can
    // nest.
    FlagGuard(bool& flag, bool value) : m_flag(flag), m_old(flag) { m_flag = value; }
    ~FlagGuard() { m_flag = m_old; }

private:
    bool& m_flag;
    bool m_old;
};

// The net value is read once per item, so the sort, the sum and the shares work on the same
// number. The item pointer does not own.
struct EntradaRateio
{
    TDFItem* item;
    Extended liquido;
};

// Larger net value first; equal within the amount tolerance.
int CompararRateio(const EntradaRateio& a, const EntradaRateio& b)
{
    // The arguments are swapped to sort downwards: for a = 30 and b = 20 it compares 20 with 30
    // and returns a negative value, which puts a first.
    return CompareValue(b.liquido, a.liquido);
}

// The list quicksort the apportionment has always used. Not stable: among items of equal
// net value the order it leaves decides who takes the remainder, so it must stay this one.
void QuickSortRateio(std::vector<EntradaRateio>& lista, int baixo, int alto)
{
    // Expects a non-empty range with baixo <= alto. The left part is sorted by recursion and the
    // right part by going round the outer loop. Net values 10, 30, 20 take 30 as pivot and become
    // 30, 10, 20; the second round, over positions 1 and 2, gives 30, 20, 10.
    int i;
    do {
        i = baixo;
        int j = alto;
        // A copy, not a reference: the swaps below move the entries, and a reference would change
        // value in the middle of a pass.
        const EntradaRateio pivo = lista[static_cast<size_t>((baixo + alto) >> 1)];
        do {
            while (CompararRateio(lista[static_cast<size_t>(i)], pivo) < 0)
                ++i;
            while (CompararRateio(lista[static_cast<size_t>(j)], pivo) > 0)
                --j;
            // Entries equal to the pivot are swapped as well, so two items of equal net value come
            // out reversed and the one added later stands first.
            if (i <= j) {
                std::swap(lista[static_cast<size_t>(i)], lista[static_cast<size_t>(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (baixo < j)
            QuickSortRateio(lista, baixo, j);
        baixo = i;
    } while (i < alto);
}

} // namespace

// ---------------------------------------------------------------------------------------
// TDFItemField

TDFItemField::TDFItemField(TDFItem* item, int index, const QString& name)
    : m_item(item), m_index(index), m_name(name), m_value(core::Variant::null())
{
}

QString TDFItemField::AsString() const
{
    return IsNull() ? QString() : m_value.toString();
}

void TDFItemField::SetAsString(const QString& value)
{
    // Replaces the whole variant, type included. Writing through a field cuts no decimals and
    // notifies nobody; the item's own setters for price, quantity and discount do that.
    m_value = core::Variant(value);
}

double TDFItemField::AsFloat() const
{
    return IsNull() ? 0.0 : m_value.toDouble();
}

void TDFItemField::SetAsFloat(double value)
{
    m_value = core::Variant(value);
}

int TDFItemField::AsInteger() const
{
    return IsNull() ? 0 : m_value.toInt();
}

void TDFItemField::SetAsInteger(int value)
{
    m_value = core::Variant(value);
}

bool TDFItemField::AsBoolean() const
{
    return IsNull() ? false : m_value.toBool();
}

void TDFItemField::SetAsBoolean(bool value)
{
    m_value = core::Variant(value);
}

// ---------------------------------------------------------------------------------------
// TDFItem

TDFItem::TDFItem(TDFItems* list)
{
    // The values exist before the item joins, so the insertion event sees a whole item.
    m_fields.reserve(fCampoCount);
    for (int i = 0; i < fCampoCount; ++i)
        m_fields.push_back(std::make_unique<TDFItemField>(this, i, NomeCampo(i)));
    if (list) {
        list->m_items.reserve(list->m_items.size() + 1); // the append below cannot throw
        try {
            // The list takes ownership while the constructor is still running. Adicionar sets
            // m_list before it calls the handlers, so a non-null m_list in the catch block means
            // the list already holds this item.
            list->Adicionar(std::unique_ptr<TDFItem>(this));
        } catch (...) {
            // The new-expression frees this memory: the list must not keep it.
            if (m_list)
                m_list->Desligar(this);
            throw;
        }
    }
}

TDFItem::~TDFItem()
{
    // Reached with a list when the item is deleted directly. Remover finds it and hands back an
    // owning pointer, which must be released or the item would be destroyed twice. The fields are
    // still alive here, so the deletion handlers can read them.
    if (m_list)
        m_list->Remover(this).release(); // already being destroyed
}

TDFItemField* TDFItem::GetField(int index) const
{
    if (index < 0 || index >= FieldCount())
        core::ListIndexError(index);
    return m_fields[static_cast<size_t>(index)].get();
}

TDFItemField* TDFItem::FindField(const QString& name) const
{
    // Exact and case-sensitive: "Codigo" is found, "codigo" is not.
    for (const auto& f : m_fields)
        if (f->Name() == name)
            return f.get();
    return nullptr;
}

TzvDocFiscal* TDFItem::Documento() const
{
    // Null for a detached item and also for an item in a list that has no document.
    return m_list ? m_list->Documento() : nullptr;
}

void TDFItem::NotificarTotal()
{
    if (TzvDocFiscal* doc = Documento())
        doc->NotificarTotal();
}

Extended TDFItem::Arredondar(Extended value) const
{
    // Needs a document, as nothing is checked here; GetValorTotal and GetValorLiquido test for one
    // before they call it.
    return Documento()->Centavos(value);
}

// These seven setters do not notify, because none of their values enters the document's total. The
// Legenda does decide whether an item counts in GetTotalServicos or in GetTotalMercadorias.
void TDFItem::SetCodigo(const QString& value) { m_fields[fCodigo]->SetAsString(value); }
void TDFItem::SetDisplayText(const QString& value) { m_fields[fDisplayText]->SetAsString(value); }
void TDFItem::SetDescricao(const QString& value) { m_fields[fDescricao]->SetAsString(value); }
void TDFItem::SetUnidade(const QString& value) { m_fields[fUnidade]->SetAsString(value); }
void TDFItem::SetLegenda(const QString& value) { m_fields[fLegenda]->SetAsString(value); }
void TDFItem::SetTaxa(int value) { m_fields[fTaxa]->SetAsInteger(value); }
void TDFItem::SetIsento(bool value) { m_fields[fIsento]->SetAsBoolean(value); }

QString TDFItem::GetCodigo() const { return m_fields[fCodigo]->AsString(); }
QString TDFItem::GetDisplayText() const { return m_fields[fDisplayText]->AsString(); }
QString TDFItem::GetDescricao() const { return m_fields[fDescricao]->AsString(); }
QString TDFItem::GetUnidade() const { return m_fields[fUnidade]->AsString(); }
QString TDFItem::GetLegenda() const { return m_fields[fLegenda]->AsString(); }
Extended TDFItem::GetValorUnit() const { return m_fields[fValorUnit]->AsFloat(); }
Extended TDFItem::GetQuant() const { return m_fields[fQuant]->AsFloat(); }
Extended TDFItem::GetDesconto() const { return m_fields[fDesconto]->AsFloat(); }
Extended TDFItem::GetValorDesconto() const { return m_fields[fValorDesconto]->AsFloat(); }
// An unset type reads as 0, the same as an item explicitly given type 0.
uint8_t TDFItem::GetTipoProduto() const { return static_cast<uint8_t>(m_fields[fTipoProduto]->AsInteger()); }
bool TDFItem::GetIsento() const { return m_fields[fIsento]->AsBoolean(); }

double TDFItem::PrecoGuardado(Extended valorUnit)
{
    // 19.999 is kept as 19.99. TotalDoItem uses the same cut, so a price quoted beforehand matches
    // the one the item stores.
    return static_cast<double>(TruncTo(valorUnit, -2));
}

double TDFItem::QuantidadeGuardada(Extended quant)
{
    return static_cast<double>(TruncTo(quant, -3));
}

void TDFItem::SetValorUnit(Extended value)
{
    // Stored before the notification, so that handlers read the new total. The discount amount is
    // not worked out again here, so price and quantity belong before SetDesconto.
    m_fields[fValorUnit]->SetAsFloat(PrecoGuardado(value));
    NotificarTotal();
}

void TDFItem::SetQuant(Extended value)
{
    m_fields[fQuant]->SetAsFloat(QuantidadeGuardada(value));
    NotificarTotal();
}

void TDFItem::SetTipoProduto(uint8_t value)
{
    // Type 0 gets the document's ICMS rate with ISS and reduction factor at zero; type 2 gets its
    // ISS rate with ICMS at zero; other types keep the rates they had. The rates are copied at
    // this moment: a detached item gets none from a document, neither now nor when it joins one
    // later, and a later SetICMSLocal or SetISSLocal does not reach the item.
    m_fields[fTipoProduto]->SetAsInteger(value);
    const TzvDocFiscal* doc = Documento();
    if (value == 0) {
        m_fields[fISS]->SetAsFloat(0);
        m_fields[fFatorReducao]->SetAsFloat(0);
        if (doc)
            m_fields[fICMS]->SetAsFloat(static_cast<double>(doc->ICMSLocal()));
    } else if (value == 2) {
        if (doc)
            m_fields[fISS]->SetAsFloat(static_cast<double>(doc->ISSLocal()));
        m_fields[fICMS]->SetAsFloat(0);
    }
}

void TDFItem::SetDesconto(Extended percentual)
{
    // The second test admits a percentage a hair below zero left by floating-point work. There is
    // no such slack above 100, and a NaN fails both tests and is refused.
    const bool valido = (percentual >= 0 && percentual <= 100) || std::fabs(percentual) <= 0.00001L;
    if (!valido)
        throw core::Exception(QStringLiteral("Percentual inválido (0..100): %n"), percentual);
    // From the stored price and quantity, not from the rounded total.
    const Extended valor = TruncTo(GetQuant() * GetValorUnit() * percentual * 0.01L, -2);
    // Nothing is written until the check has passed. With 3 x 19.99 at 10 %, 59.97 gives 5.997,
    // and 5.99 is stored beside the percentage.
    m_fields[fDesconto]->SetAsFloat(static_cast<double>(percentual));
    m_fields[fValorDesconto]->SetAsFloat(static_cast<double>(valor));
    NotificarTotal();
}

void TDFItem::SetValorDesconto(Extended valor)
{
    // Outside a document the total reads 0; an item still being filled in is bounded
    // by its own price and quantity instead.
    const Extended limite =
        Documento() ? GetValorTotal() : TruncTo(GetValorUnit() * GetQuant(), -2);
    if (CompareValue(valor, 0) < 0 || CompareValue(valor, limite) > 0)
        throw core::Exception(QStringLiteral("Valor do desconto inválido: %n"), valor);
    // The percentage follows from the amount: 5.99 on a total of 59.97 gives about 9.988. A total
    // of zero, which is also what a detached item reads, stores 0 instead of dividing by it.
    const Extended total = GetValorTotal();
    m_fields[fValorDesconto]->SetAsFloat(static_cast<double>(valor));
    m_fields[fDesconto]->SetAsFloat(IsZero(total) ? 0.0 : static_cast<double>(valor / total * 100));
    NotificarTotal();
}

void TDFItem::SetCancelado(bool value)
{
    // The item stays in the list with its number. The document's money totals skip it, so the
    // total can move and has to be announced.
    m_cancelado = value;
    NotificarTotal();
}

Extended TDFItem::GetValorTotal() const
{
    if (!Documento())
        return 0;
    // With 1.99 x 0.335 = 0.66665 the line totals 0.66 when the document truncates and 0.67 when
    // it rounds.
    return Arredondar(GetValorUnit() * GetQuant());
}

Extended TDFItem::GetValorLiquido() const
{
    if (!Documento())
        return 0;
    // Takes off the stored discount amount, not the percentage: 59.97 - 5.99 = 53.98.
    return Arredondar(GetValorTotal() - GetValorDesconto());
}

// ---------------------------------------------------------------------------------------
// TDFItems

TDFItems::TDFItems(TzvDocFiscal* doc) : m_doc(doc) {}

TDFItems::~TDFItems()
{
    // Fires the item events, so the document must still be usable. The document's destructor
    // empties this list beforehand for that reason.
    Limpar();
}

TDFItem* TDFItems::Adicionar(std::unique_ptr<TDFItem> item)
{
    if (!item)
        return nullptr;
    TDFItem* p = item.get();
    // List and number are set before the handlers run, because without m_list the item's totals
    // would read 0. If a handler raises, the item is already in the list and stays there.
    m_items.push_back(std::move(item));
    p->m_list = this;
    // Numbers are not reused when an item leaves: after 1, 2, 3 and the removal of 2, the next
    // item is 4. Limpar starts again at 1.
    p->m_numero = m_proximoNumero++;
    if (m_doc) {
        if (m_doc->OnItemInsertion)
            m_doc->OnItemInsertion(m_doc, p);
        m_doc->NotificarTotal();
    }
    return p;
}

std::unique_ptr<TDFItem> TDFItems::Remover(TDFItem* item)
{
    auto it = std::find_if(m_items.begin(), m_items.end(),
                           [item](const std::unique_ptr<TDFItem>& p) { return p.get() == item; });
    if (it == m_items.end())
        return nullptr;
    // The item leaves the vector before the handlers run, so the totals they read no longer
    // include it, while its m_list still lets its own totals be worked out.
    std::unique_ptr<TDFItem> owned = std::move(*it);
    m_items.erase(it);
    {
        // The list reference goes last, even when a handler raises.
        struct Desvincular
        {
            TDFItem* item;
            // Runs before `owned` can free the item. If a handler raises, the item's destructor
            // then finds no list and does not call Remover a second time.
            ~Desvincular() { item->m_list = nullptr; }
        } desvincular{item};
        if (m_doc) {
            if (m_doc->OnItemDeletion)
                m_doc->OnItemDeletion(m_doc, item);
            m_doc->NotificarTotal();
        }
    }
    return owned;
}

void TDFItems::Desligar(TDFItem* item)
{
    auto it = std::find_if(m_items.begin(), m_items.end(),
                           [item](const std::unique_ptr<TDFItem>& p) { return p.get() == item; });
    if (it != m_items.end()) {
        // Gives up ownership without freeing, since the failed new-expression frees the memory.
        // Erasing the entry as it stood would destroy the object too.
        it->release();
        m_items.erase(it);
    }
    item->m_list = nullptr;
}

TDFItem* TDFItems::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        core::ListIndexError(index);
    return m_items[static_cast<size_t>(index)].get();
}

TDFItem* TDFItems::Last() const
{
    // On an empty list this asks for index -1 and ends in the list index error.
    return GetItem(Count() - 1);
}

TDFItem* TDFItems::LocalizarPorNumero(int numero) const
{
    for (const auto& p : m_items)
        if (p->Numero() == numero)
            return p.get();
    return nullptr;
}

Extended TDFItems::SomaQuantidade(const QString& codigo) const
{
    Extended soma = 0;
    // Counts cancelled items too, unlike the document's money totals.
    for (const auto& p : m_items)
        if (p->GetCodigo() == codigo)
            soma += p->GetQuant();
    return soma;
}

void TDFItems::Limpar()
{
    // Goes through Remover so that each departure fires its events; working from the back shifts
    // no remaining entries.
    while (!m_items.empty())
        Remover(m_items.back().get()); // dropping the result frees the item
    m_proximoNumero = 1;
}

// ---------------------------------------------------------------------------------------
// TItemPgto

TItemPgto::TItemPgto(TItemsPgto* list)
{
    if (list) {
        // Room is made before the list takes ownership: if the append failed for lack of memory,
        // the temporary owner would destroy an object whose constructor had not finished.
        list->m_items.reserve(list->m_items.size() + 1);
        try {
            list->Inserir(std::unique_ptr<TItemPgto>(this));
        } catch (...) {
            if (m_list)
                m_list->Desligar(this);
            throw;
        }
    }
}

TItemPgto::~TItemPgto()
{
    // Remover also makes the document weigh its payments again. The released pointer stops a
    // second destruction of this payment.
    if (m_list)
        m_list->Remover(this).release();
}

// ---------------------------------------------------------------------------------------
// TItemsPgto

TItemsPgto::TItemsPgto(TzvDocFiscal* doc) : m_doc(doc) {}

TItemsPgto::~TItemsPgto()
{
    // Only a document's destruction frees a document's list, and then nobody is told.
    while (!m_items.empty()) {
        // With the list cleared first, the payment's destructor skips Remover, and the document,
        // itself being destroyed, is not asked for its state.
        m_items.back()->m_list = nullptr;
        m_items.pop_back();
    }
}

void TItemsPgto::AtualizarEstadoDocumento()
{
    if (m_doc)
        m_doc->AtualizarEstadoPagamento();
}

TItemPgto* TItemsPgto::Inserir(std::unique_ptr<TItemPgto> pgto)
{
    // Expects a non-null payment. Its amount may still be zero here, in which case the callers set
    // it afterwards and have the state taken again.
    TItemPgto* p = pgto.get();
    m_items.push_back(std::move(pgto));
    p->m_list = this;
    AtualizarEstadoDocumento();
    return p;
}

std::unique_ptr<TItemPgto> TItemsPgto::Remover(TItemPgto* pgto)
{
    auto it = std::find_if(m_items.begin(), m_items.end(),
                           [pgto](const std::unique_ptr<TItemPgto>& p) { return p.get() == pgto; });
    if (it == m_items.end())
        return nullptr;
    std::unique_ptr<TItemPgto> owned = std::move(*it);
    m_items.erase(it);
    // Cleared before the state is taken: from here on the payment can be freed without coming back
    // to this list.
    pgto->m_list = nullptr;
    AtualizarEstadoDocumento();
    return owned;
}

void TItemsPgto::Desligar(TItemPgto* pgto)
{
    auto it = std::find_if(m_items.begin(), m_items.end(),
                           [pgto](const std::unique_ptr<TItemPgto>& p) { return p.get() == pgto; });
    if (it != m_items.end()) {
        it->release();
        m_items.erase(it);
    }
    pgto->m_list = nullptr;
}

TItemPgto* TItemsPgto::Adicionar(int codigo, const QString& descricao, Extended valor, int qtdeParcelas)
{
    // The state is evaluated twice, first with amount 0. For an open sale of 50.00 paid with
    // 50.00, Estado goes 1, 3 on joining, then 1 and 5 once the amount is in, and OnStateChange
    // fires at each step. The amount is not checked on this path, as it is in LerDeParametros.
    TItemPgto* p = Inserir(std::make_unique<TItemPgto>());
    p->m_codigo = codigo;
    p->m_descricao = descricao;
    p->m_valor = valor;
    p->m_qtdeParcelas = qtdeParcelas;
    AtualizarEstadoDocumento();
    return p;
}

std::unique_ptr<TItemPgto> TItemsPgto::LerDeParametros(const core::IBundlePtr& b)
{
    // Codigo, Descricao, Valor and QtdeParcelas must be present, and Descricao must not be blank.
    // The remaining keys are optional and fall back to the defaults given below.
    if (!b)
        throw EDocFiscalError(QStringLiteral("Os parâmetros não foram informados"));
    if (!b->Contains(QStringLiteral("Codigo")))
        throw EDocFiscalError(QStringLiteral("Parâmetro não informado: Código da forma de pagamento"));
    if (!b->Contains(QStringLiteral("Descricao")) || EmBranco(b->GetString(QStringLiteral("Descricao"))))
        throw EDocFiscalError(
            QStringLiteral("Parâmetro não informado e/ou é inválido: Descrição da forma de pagamento"));
    if (!b->Contains(QStringLiteral("Valor")))
        throw EDocFiscalError(QStringLiteral("Parâmetro não informado: Valor do pagamento"));
    if (!b->Contains(QStringLiteral("QtdeParcelas")))
        throw EDocFiscalError(QStringLiteral("Parâmetro não informado: Quantidade de parcelas"));

    // Everything is read and converted before the payment goes anywhere, so a "Codigo"
    // that does not convert leaves the list as it was.
    auto p = std::make_unique<TItemPgto>();
    p->m_codigo = b->GetInteger(QStringLiteral("Codigo"));
    p->m_descricao = b->GetString(QStringLiteral("Descricao"));
    p->m_valor = b->GetFloatDef(QStringLiteral("Valor"), 0);
    // A payment the station could not keep as given never joins the sale.
    core::VerificarValor(static_cast<double>(p->m_valor), kCampoValorPagamento);
    p->m_qtdeParcelas = b->GetIntegerDef(QStringLiteral("QtdeParcelas"), 1);
    p->m_posId = b->GetIntegerDef(QStringLiteral("PosId"), -1);
    p->m_idPagamento = b->GetStringDef(QStringLiteral("IdPagamento"), QString());
    p->m_transacaoId = b->GetIntegerDef(QStringLiteral("TransacaoId"), -1);
    // An absent card administrator or card brand becomes -1 here, whereas a payment made through
    // Adicionar keeps the class default of 0.
    p->m_codAdmCartao = b->GetIntegerDef(QStringLiteral("CodAdmCartao"), -1);
    p->m_codBandeiraCartao = b->GetIntegerDef(QStringLiteral("CodBandeiraCartao"), -1);
    p->m_chaveRequisicaoVFPe = b->GetStringDef(QStringLiteral("ChaveRequisicaoVFPe"), QString());
    p->m_tipoCartao = b->GetStringDef(QStringLiteral("TipoCartao"), QString());
    p->m_prazoPgtoCartao = b->GetIntegerDef(QStringLiteral("PrazoPgtoCartao"), 1);
    p->m_percTaxaADMCartao = b->GetFloatDef(QStringLiteral("PercTaxaADMCartao"), 0);
    p->m_tipoFinanciamento = b->GetIntegerDef(QStringLiteral("TipoFinanciamento"), 0);
    p->m_dadosPgto = b->GetStringDef(QStringLiteral("DadosPgto"), QString());
    return p;
}

TItemPgto* TItemsPgto::AdicionarDeParametros(const core::IBundlePtr& parametros)
{
    return InserirLido(LerDeParametros(parametros));
}

TItemPgto* TItemsPgto::InserirLido(std::unique_ptr<TItemPgto> novo)
{
    // It joins without its amount, as a fresh payment does, and the state is taken again
    // once the amount is in: the state passes through the same steps as with Adicionar.
    const Extended valor = novo->m_valor;
    // Expects a non-null payment, which LerDeParametros supplies. The amount is set aside before
    // Inserir, since Inserir already evaluates the state.
    novo->m_valor = 0;
    TItemPgto* p = Inserir(std::move(novo));
    p->m_valor = valor;
    AtualizarEstadoDocumento();
    return p;
}

TItemPgto* TItemsPgto::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        core::ListIndexError(index);
    return m_items[static_cast<size_t>(index)].get();
}

TItemPgto* TItemsPgto::Last() const
{
    return GetItem(Count() - 1);
}

TItemPgto* TItemsPgto::LocalizarPorCodigo(int codigo) const
{
    // Returns the first match in order of entry; several payments may share a code.
    for (const auto& p : m_items)
        if (p->Codigo() == codigo)
            return p.get();
    return nullptr;
}

void TItemsPgto::Clear()
{
    while (!m_items.empty())
        Remover(m_items.back().get());
    // Needed for a list that was already empty, where the loop calls nothing: the payment and paid
    // flags still have to drop.
    AtualizarEstadoDocumento();
}

Extended TItemsPgto::GetTotalForma(int codigo) const
{
    Extended soma = 0;
    for (const auto& p : m_items)
        if (p->Codigo() == codigo)
            soma += p->Valor();
    return soma;
}

Extended TItemsPgto::GetTotal() const
{
    Extended soma = 0;
    for (const auto& p : m_items)
        soma += p->Valor();
    // A list without a document has no rounding rule to apply, so it returns the plain sum.
    if (!m_doc)
        return soma;
    return m_doc->Centavos(soma);
}

// ---------------------------------------------------------------------------------------
// TzvDocFiscal

TzvDocFiscal::TzvDocFiscal()
    : m_itens(std::make_unique<TDFItems>(this)), m_pagamentos(std::make_unique<TItemsPgto>(this))
{
}

TzvDocFiscal::~TzvDocFiscal()
{
    // Destruction reports no state change, and m_destruindo keeps departing items from weighing
    // payments. The item deletion and total handlers still fire, so whatever they refer to must
    // outlive the document.
    OnStateChange = nullptr;
    m_destruindo = true;
    // Emptied while the document is whole: the deletion and total handlers may read it.
    m_itens->Limpar();
    m_itens.reset();
    m_pagamentos.reset();
}

void TzvDocFiscal::SetEstado(uint8_t value)
{
    // Handlers run on a real change of value and find the new state already in place.
    if (value == m_estado)
        return;
    m_estado = value;
    if (OnStateChange)
        OnStateChange(this);
}

void TzvDocFiscal::ZerarDescontosAcrescimos()
{
    m_percDesconto = 0;
    m_valorDesconto = 0;
    m_percAcrescimo = 0;
    m_valorAcrescimo = 0;
}

void TzvDocFiscal::EsvaziarListas()
{
    // The payments go right after the items; no point weighing them against each item
    // that leaves.
    FlagGuard guard(m_esvaziando, true);
    m_itens->Limpar();
    m_pagamentos->Clear();
}

void TzvDocFiscal::NotificarTotal()
{
    // The handler runs before the payment state is taken, so inside OnTotalChange the flags can
    // still be those of the old total; OnStateChange reports the new ones. Adding 10.00 to a paid
    // sale of 50.00 ends with Estado going from 5 to 3.
    if (OnTotalChange)
        OnTotalChange(this);
    // A total that moves after payment must move the payment state with it, or a sale
    // whose items grew would still read as paid.
    if (!m_destruindo && !m_esvaziando && m_pagamentos && m_pagamentos->Count() > 0)
        AtualizarEstadoPagamento();
}

void TzvDocFiscal::AtualizarEstadoPagamento()
{
    if (m_destruindo)
        return;
    if (m_pagamentos->Count() > 0) {
        // The payment flag goes up even when the payments already cover the total, so handlers see
        // the payment stage before the paid one. A paid sale weighed again passes from 5 through 7
        // back to 5 and fires OnStateChange twice, so handlers must bear repeated calls.
        if (!(m_estado & EstadoPagamento))
            SetEstado(m_estado | EstadoPagamento);
        // Compared within the amount tolerance. Paying more than the total counts as paid.
        if (CompareValue(m_pagamentos->GetTotal(), GetTotal()) >= 0) {
            SetEstado(m_estado & ~EstadoPagamento);
            SetEstado(m_estado | EstadoPago);
        } else {
            SetEstado(m_estado | EstadoPagamento);
            SetEstado(m_estado & ~EstadoPago);
        }
    } else {
        SetEstado(m_estado & ~(EstadoPagamento | EstadoPago));
    }
}

void TzvDocFiscal::Abrir()
{
    if (m_estado & EstadoAberto)
        throw EDocFiscalError(QStringLiteral("Operação inválida: Há uma venda aberta, no momento!"));
    // Cleared before the lists, so the handlers that fire while the lists empty read totals
    // without the old discount or surcharge. The final SetEstado leaves the open flag alone in the
    // state.
    ZerarDescontosAcrescimos();
    EsvaziarListas();
    SetEstado(EstadoAberto);
}

void TzvDocFiscal::Limpar()
{
    // Has no condition on the state: it also drops a sale that is open, partly paid or paid,
    // without asking OnFechar.
    EsvaziarListas();
    ZerarDescontosAcrescimos();
    SetEstado(0);
}

void TzvDocFiscal::Fechar()
{
    if (!(m_estado & EstadoAberto))
        throw EDocFiscalError(QStringLiteral("Operação inválida: não há uma venda aberta, no momento!"));
    if (!(m_estado & EstadoPago))
        throw EDocFiscalError(QStringLiteral("Operação inválida: Pagamento não realizado!"));
    bool podeFechar = true;
    // The items, payments and discounts are still in place here, so this is the point at which a
    // handler can read the sale. Setting the flag to false leaves the sale as it was; Fechar then
    // returns without raising, and the caller can tell from Estado, which keeps the open flag.
    if (OnFechar)
        OnFechar(this, podeFechar);
    if (!podeFechar)
        return;
    ZerarDescontosAcrescimos();
    EsvaziarListas();
    SetEstado(0);
}

TItemPgto* TzvDocFiscal::AdicionarPagamento(const core::IBundlePtr& parametros)
{
    if (!(m_estado & EstadoAberto))
        throw EDocFiscalError(QStringLiteral("Operação inválida: não há uma venda aberta no momento"));
    // Read and checked before an earlier payment is removed, so a refused bundle leaves the
    // payments as they were.
    std::unique_ptr<TItemPgto> novo = TItemsPgto::LerDeParametros(parametros);
    // With the flag set, the earlier payment of the same code is replaced, not added to: 30.00 and
    // then 20.00 under one code leave 20.00. With it clear, both stay.
    if (m_acumularPgtos) {
        if (TItemPgto* anterior = m_pagamentos->LocalizarPorCodigo(novo->Codigo()))
            m_pagamentos->Remover(anterior);
    }
    return m_pagamentos->InserirLido(std::move(novo));
}

void TzvDocFiscal::CancelarPagamentos()
{
    if (!(m_estado & EstadoAberto))
        throw EDocFiscalError(QStringLiteral("Operação inválida: não há uma venda aberta, no momento!"));
    if (!(m_estado & (EstadoPagamento | EstadoPago)))
        throw EDocFiscalError(QStringLiteral("Operação inválida: não há pagamento a cancelar!"));
    m_pagamentos->Clear();
    SetEstado(m_estado & ~(EstadoPagamento | EstadoPago));
}

void TzvDocFiscal::SetPercDesconto(Extended percentual)
{
    if (CompareValue(percentual, 0) < 0 || CompareValue(percentual, 100) > 0)
        throw core::Exception(QStringLiteral("Percentual inválido (0..100): %n"), percentual);
    m_percDesconto = percentual;
    // The handler receives the previous amount by reference and may overwrite it; if it writes
    // nothing, the old amount stays. Without a handler, 10 % of 53.98 gives 5.398, kept as 5.39.
    // The items' shares are not touched here.
    if (OnCalcDesc)
        OnCalcDesc(this, GetSubtotal(), percentual, m_valorDesconto);
    else
        m_valorDesconto = TruncTo(GetSubtotal() * percentual * 0.01L, -2);
    NotificarTotal();
}

void TzvDocFiscal::SetValorDesconto(Extended valor)
{
    const Extended subtotal = GetSubtotal();
    if (CompareValue(valor, 0) < 0 || CompareValue(valor, subtotal) > 0)
        throw core::Exception(QStringLiteral("Valor do desconto inválido: %n"), valor);
    m_valorDesconto = valor;
    // The percentage is taken over the subtotal plus the surcharge: a discount of 10 on 90 + 10
    // reads as 10 %.
    const Extended base = subtotal + m_valorAcrescimo;
    m_percDesconto = IsZero(base) ? 0 : valor / base * 100;
    // Shared out before the notification, so handlers find the items' shares in step with the new
    // amount.
    Ratear(Rateio::Desconto);
    NotificarTotal();
}

void TzvDocFiscal::SetValorAcrescimo(Extended valor)
{
    // Checked before anything is stored, so a refused amount leaves the old surcharge and its
    // shares in place.
    core::VerificarValor(static_cast<double>(valor), kCampoValorAcrescimo);
    const Extended subtotal = GetSubtotal();
    m_valorAcrescimo = valor;
    m_percAcrescimo = IsZero(subtotal) ? 0 : valor / subtotal * 100;
    Ratear(Rateio::Acrescimo);
    NotificarTotal();
}

void TzvDocFiscal::SetPercAcrescimo(Extended percentual)
{
    // The amount is worked out first and both values are checked before either is stored. The
    // items' shares are not touched here.
    const Extended valor = IsZero(percentual) ? 0 : TruncTo(GetSubtotal() * percentual * 0.01L, -2);
    core::VerificarValor(static_cast<double>(percentual), QStringLiteral("Percentual de acréscimo"));
    core::VerificarValor(static_cast<double>(valor), kCampoValorAcrescimo);
    m_percAcrescimo = percentual;
    m_valorAcrescimo = valor;
    NotificarTotal();
}

// Each share is the net value times amount / sum, cut to the cent, and the remainder goes to an
// item of the greatest net value. A discount of 10.00 over 40, 20 and 10 gives 5.71, 2.85 and
// 1.42, which is 9.98; the missing 0.02 makes the first share 5.73, so the shares add up to the
// amount.
void TzvDocFiscal::Ratear(Rateio tipo)
{
    const bool desconto = tipo == Rateio::Desconto;
    auto definir = [desconto](TDFItem* item, Extended parte) {
        if (desconto)
            item->SetDescontoRateado(parte);
        else
            item->SetAcrescimoRateado(parte);
    };

    std::vector<EntradaRateio> lista;
    lista.reserve(static_cast<size_t>(m_itens->Count()));
    for (int i = 0; i < m_itens->Count(); ++i) {
        TDFItem* item = m_itens->GetItem(i);
        // A cancelled item is left out and keeps the share it had; the goods and services totals
        // skip it.
        if (!item->GetCancelado())
            lista.push_back({item, item->GetValorLiquido()});
    }
    if (!lista.empty())
        QuickSortRateio(lista, 0, static_cast<int>(lista.size()) - 1);

    Extended soma = 0;
    for (const auto& e : lista)
        soma += e.liquido;
    // Covers an empty list and items that net to nothing. There is nothing to share in proportion
    // to, and the division below would be by zero.
    if (IsZero(soma)) {
        for (const auto& e : lista)
            definir(e.item, 0);
        return;
    }

    const Extended valor = desconto ? m_valorDesconto : m_valorAcrescimo;
    const Extended razao = valor / soma;
    Extended maior = 0;
    Extended distribuido = 0;
    for (const auto& e : lista) {
        const Extended parte = TruncTo(e.liquido * razao, -2);
        definir(e.item, parte);
        if (e.liquido > maior)
            maior = e.liquido;
        distribuido += parte;
    }
    // What the cut to cents left over goes to one item only.
    for (const auto& e : lista) {
        // The first match in sorted order takes the remainder, which is why the order among equal
        // items matters. The break keeps the others from receiving it as well.
        if (CompareValue(e.liquido, maior) == 0) {
            const Extended atual = desconto ? e.item->GetDescontoRateado() : e.item->GetAcrescimoRateado();
            definir(e.item, atual + (valor - distribuido));
            break;
        }
    }
}

Extended TzvDocFiscal::GetSubtotal() const
{
    // Adds net values already brought to the cent, so the subtotal agrees with the lines shown.
    Extended soma = 0;
    for (int i = 0; i < m_itens->Count(); ++i) {
        const TDFItem* item = m_itens->GetItem(i);
        if (!item->GetCancelado())
            soma += item->GetValorLiquido();
    }
    return soma;
}

Extended TzvDocFiscal::GetTotalBruto() const
{
    Extended soma = 0;
    for (int i = 0; i < m_itens->Count(); ++i) {
        const TDFItem* item = m_itens->GetItem(i);
        if (!item->GetCancelado())
            soma += item->GetValorTotal();
    }
    return soma;
}

Extended TzvDocFiscal::GetTotalDescontosItens() const
{
    Extended soma = 0;
    for (int i = 0; i < m_itens->Count(); ++i) {
        const TDFItem* item = m_itens->GetItem(i);
        if (!item->GetCancelado())
            soma += item->GetValorDesconto();
    }
    return soma;
}

Extended TzvDocFiscal::GetTotal() const
{
    return GetTotalDoSubtotal(GetSubtotal());
}

Extended TzvDocFiscal::Centavos(Extended valor) const
{
    // 5.997 becomes 5.99 when truncating and 6.00 by the ABNT rule.
    return m_truncar ? TruncTo(valor, -2) : RoundABNT(valor, 2);
}

Extended TzvDocFiscal::TotalDoItem(Extended valorUnit, Extended quant) const
{
    // Gives what GetValorTotal would give without building an item: 19.999 x 3.0005 is taken as
    // 19.99 x 3.000 = 59.97. The cast keeps the product in extended precision, as it is there.
    return Centavos(static_cast<Extended>(TDFItem::PrecoGuardado(valorUnit)) * TDFItem::QuantidadeGuardada(quant));
}

Extended TzvDocFiscal::GetTotalDoSubtotal(Extended subtotal) const
{
    // For example 90 - 10 + 5 = 85. The result is not brought to the cent again.
    return subtotal - m_valorDesconto + m_valorAcrescimo;
}

Extended TzvDocFiscal::GetTotalMercadorias() const
{
    Extended soma = 0;
    for (int i = 0; i < m_itens->Count(); ++i) {
        const TDFItem* item = m_itens->GetItem(i);
        // Items with any legend but "S" count here, including those with none, so GetTotalServicos
        // and this total divide the active items between them. Once Ratear has shared out the
        // current discount and surcharge, the two add up to GetTotal().
        if (!item->GetCancelado() && item->GetLegenda() != QLatin1String("S"))
            soma += item->GetValorLiquido() + item->GetAcrescimoRateado() - item->GetDescontoRateado();
    }
    return soma;
}

Extended TzvDocFiscal::GetTotalServicos() const
{
    Extended soma = 0;
    for (int i = 0; i < m_itens->Count(); ++i) {
        const TDFItem* item = m_itens->GetItem(i);
        if (!item->GetCancelado() && item->GetLegenda() == QLatin1String("S"))
            soma += item->GetValorLiquido() + item->GetAcrescimoRateado() - item->GetDescontoRateado();
    }
    return soma;
}

} // namespace commerce
