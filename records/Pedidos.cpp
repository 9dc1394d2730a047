/*
 * Holds a current order with its detail modules and customer, and applies status, billing and
 * payment-text changes to it. Init creates the four detail modules and has them follow the current
 * row, while a dataset observer keeps the customer in step. Localizar and AbrirTodos both open
 * through AbrirComDetalhes. Status and billing changes run as edit, set and save, and drop their
 * edit on failure; AlterarStatus also re-reads the row first, and Baixar relies on it before
 * writing history.
 */
#include "records/Pedidos.h"

#include "commerce/Clientes.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "data/ComandoSql.h"
#include "data/Empresas.h"
#include "platform/DbTypes.h"
#include "platform/IBQuery.h"
#include "platform/IBSQL.h"
#include "records/FormasPgto.h"
#include "records/ItemsPedidoHist.h"
#include "records/Pedidos_Cheques.h"
#include "records/Pedidos_Items.h"
#include "records/Pedidos_Pgtos.h"

namespace records {

using core::Variant;
using platform::TUpdateAction;
using platform::TUpdateKind;

namespace {

data::TTableDef Tabela()
{
    return {.selectList = QStringLiteral("*"), .fromClause = QStringLiteral("pedidos"),
            .keyFields = {QStringLiteral("ID")}};
}

// Whole numbers as stored: a Null counter reads as 0, as the increment takes it.
int Contador(const Variant& valor)
{
    return valor.isNull() ? 0 : valor.toInt();
}

} // namespace

TBasePedidos::TBasePedidos()
    : TRegistroSelado(Tabela(), QStringLiteral("PEDIDOS"), QStringLiteral("ID"), ColunasSeloPedidos())
{
    Init();
}

TBasePedidos::TBasePedidos(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TRegistroSelado(Tabela(), QStringLiteral("PEDIDOS"), QStringLiteral("ID"), ColunasSeloPedidos(), database,
                      transaction)
{
    Init();
}

TBasePedidos::~TBasePedidos()
{
    // The callbacks are detached before the modules go. They capture this object, and the dataset
    // belongs to the base, which is destroyed after this body has run; an event arriving after the
    // resets would otherwise work on modules already gone.
    PararDetalhes();
    qryDados.RemoveObserver(m_observador);
    qryDados.OnUpdateRecord = nullptr;
    m_cliente.reset();
    m_pgtos.reset();
    m_cheques.reset();
    m_items.reset();
    m_itemsHist.reset();
}

void TBasePedidos::Init()
{
    // The detail modules share this module's database and transaction, so they read within the
    // same unit of work. They are made before SeguirDetalhes, whose callbacks open and close them.
    m_items = std::make_unique<TPedidos_Items>(GetDatabase(), GetTransaction());
    m_itemsHist = std::make_unique<TItemsPedidoHist>(GetDatabase(), GetTransaction());
    m_cheques = std::make_unique<TPedidos_Cheques>(GetDatabase(), GetTransaction());
    m_pgtos = std::make_unique<TPedidos_Pgtos>(GetDatabase(), GetTransaction());
    SeguirDetalhes(
        [this](int pedidoId) {
            AbrirDetalhes(pedidoId);
            AcompanharCliente();
        },
        [this] { FecharDetalhes(); });

    qryDados.OnUpdateRecord = [this](TUpdateKind kind, TUpdateAction& action) {
        GravarLinha(kind, action, QStringLiteral("ID"));
    };
    // The returned number is kept because the destructor needs it to remove the observer. When a
    // field is given, only CLIENTE_ID and TRANSP_ID count, whatever their letter case; edits to
    // other columns leave the customer alone.
    m_observador = qryDados.AddObserver([this](platform::TDataEvent evento, platform::TField* campo) {
        // A re-read row (no field given) may name another customer too.
        if (evento == platform::TDataEvent::RecordChanged &&
            (!campo || campo->FieldName().compare(QLatin1String("CLIENTE_ID"), Qt::CaseInsensitive) == 0 ||
             campo->FieldName().compare(QLatin1String("TRANSP_ID"), Qt::CaseInsensitive) == 0))
            AcompanharCliente();
    });
}

// ---- the detail modules ----------------------------------------------------------------------

void TBasePedidos::FecharDetalhes()
{
    // The casts give the five pointers one common type for the loop. m_cliente stays null until
    // GetCliente is called, hence the test on each.
    for (data::TDataSetBizObj* detalhe :
         {static_cast<data::TDataSetBizObj*>(m_items.get()), static_cast<data::TDataSetBizObj*>(m_itemsHist.get()),
          static_cast<data::TDataSetBizObj*>(m_cheques.get()), static_cast<data::TDataSetBizObj*>(m_pgtos.get()),
          static_cast<data::TDataSetBizObj*>(m_cliente.get())})
        if (detalhe)
            detalhe->Close();
}

void TBasePedidos::AbrirDetalhes(int pedidoId)
{
    if (m_items)
        m_items->LocalizarPorPedido(pedidoId, Variant::null());
    if (m_itemsHist)
        m_itemsHist->LocalizarPorPedido(pedidoId, Variant::null());
    if (m_cheques)
        m_cheques->LocalizarPorPedido(pedidoId, Variant::null());
    if (m_pgtos)
        m_pgtos->LocalizarPorPedido(pedidoId, Variant::null());
}

void TBasePedidos::AcompanharCliente()
{
    if (!m_cliente)
        return;
    if (!qryDados.Active()) {
        m_cliente->Close();
        return;
    }
    // An open dataset without rows counts as a Null customer, whereas a closed one has already
    // closed the customer module above. With the module on customer 15 and the row naming 15, the
    // test below returns without a query; it does the same when the id is Null and the module is
    // open but empty.
    const Variant id = qryDados.IsEmpty() ? Variant::null() : LerValor(QStringLiteral("CLIENTE_ID"));
    // Every post and cancel reports the row changed: the customer is read again only when
    // the module is not on it.
    if (m_cliente->GetDataSet().Active() &&
        (m_cliente->IsEmpty() ? id.isNull() : !id.isNull() && m_cliente->GetCodigo() == id))
        return;
    m_cliente->Localizar(id);
}

commerce::TClientes& TBasePedidos::GetCliente()
{
    if (!m_cliente) {
        // The customer is loaded only for callers that ask for it. The row changes that would have
        // positioned it came before it existed, so it is brought onto the current row here.
        m_cliente = std::make_unique<commerce::TClientes>(GetDatabase(), GetTransaction());
        AcompanharCliente();
    }
    return *m_cliente;
}

// ---- lookups ---------------------------------------------------------------------------------

bool TBasePedidos::Localizar(const Variant& key)
{
    // "id = :id" could never match a Null, so this case has its own condition and the dataset
    // still opens.
    if (key.isNull())
        return AbrirComDetalhes(QStringLiteral("id is null"), {});
    return AbrirComDetalhes(QStringLiteral("id = :id"), {{QStringLiteral("id"), key}});
}

bool TBasePedidos::AbrirTodos(const QString&, int)
{
    return AbrirComDetalhes(QStringLiteral("acodempresa = :acodempresa"),
                        {{QStringLiteral("acodempresa"), Variant(data::EmpresaAtual())}});
}

bool TBasePedidos::Existe(const Variant& key)
{
    // Not a whole number: no order has it.
    int id = 0;
    // KeyExists runs only when ChaveInteira accepts the key, so the initial 0 is never looked up
    // in place of a rejected one.
    return data::ChaveInteira(key, id) && KeyExists(Variant(id));
}

bool TBasePedidos::RelerLinha()
{
    if (!qryDados.Active() || qryDados.IsEmpty())
        return false;
    const Variant id = LerValor(QStringLiteral("ID"));
    if (id.isNull())
        return false;
    // A separate statement reads the stored row, so the dataset keeps its position and its other
    // rows.
    platform::TIBSQL linha(GetDatabase(), GetTransaction());
    linha.SetSQL(QStringLiteral("select * from pedidos where id = :id"));
    linha.ParamByName(QStringLiteral("id")).SetValue(id);
    // The statement can run only inside a transaction, so this has to come before ExecQuery.
    data::IniciarSeInativa(GetTransaction());
    linha.ExecQuery();
    if (linha.Eof())
        return false;
    // One value per dataset field, in the dataset's field order and matched by column name. A
    // field the stored row does not return keeps its present value, so the list never falls out of
    // step with the fields.
    std::vector<Variant> valores;
    valores.reserve(static_cast<size_t>(qryDados.FieldCount()));
    for (const platform::TField* campo : qryDados.Fields()) {
        const int coluna = linha.FieldIndex(campo->FieldName());
        valores.push_back(coluna >= 0 ? linha.Field(coluna) : campo->Value());
    }
    linha.Close();
    qryDados.RefreshCurrentRecord(std::move(valores));
    return true;
}

void TBasePedidos::DesfazerEdicao()
{
    if (qryDados.Active())
        Cancel();
}

// ---- the seal --------------------------------------------------------------------------------

const QStringList& TBasePedidos::ColunasSeloPedidos()
{
    // The constructors hand this list to the base and CalcularMD5Registro uses it too, so both
    // work over the same columns.
    static const QStringList colunas{QStringLiteral("NUMERO"),    QStringLiteral("NOMECLIENTE"),
                                     QStringLiteral("DATAEMISSAO"), QStringLiteral("TIPO"),
                                     QStringLiteral("STATUS"),    QStringLiteral("LFATURADO"),
                                     QStringLiteral("LIMPRESSO"), QStringLiteral("VALORPEDIDO")};
    return colunas;
}

QString TBasePedidos::CalcularMD5Registro(const platform::TDataSet& dataSet)
{
    return TRegistroSelado::CalcularMD5Registro(dataSet, ColunasSeloPedidos());
}

// ---- type texts ------------------------------------------------------------------------------

void TBasePedidos::GetDescricaoTipo(QString& descricao) const
{
    DescricaoTipo(GetTipo(), descricao);
}

void TBasePedidos::GetSiglaTipo(QString& sigla) const
{
    SiglaTipo(GetTipo(), sigla);
}

// ---- status, billing and payment -------------------------------------------------------------

void TBasePedidos::AlterarStatus(const QString& status)
{
    // Re-reading the row makes the stored values this module's old values, so the write's
    // condition alone would let this change go over one another station made since this
    // module read the order: the values held before the re-read are compared first.
    const Variant statusLido = LerValor(QStringLiteral("STATUS"));
    // MODIFY catches what the status alone would miss: if another station changes the status and
    // then changes it back through this method, MODIFY goes from 4 to 6 and the change is still
    // refused.
    const Variant modifyLido = LerValor(QStringLiteral("MODIFY"));
    bool editou = false; // only this change's edit is dropped, never one the caller holds
    try {
        // RelerLinha has to stand first: the comparisons to its right then read the stored row,
        // while statusLido and modifyLido still hold what was there before.
        if (RelerLinha() && LerValor(QStringLiteral("STATUS")) == statusLido &&
            LerValor(QStringLiteral("MODIFY")) == modifyLido) {
            Edit();
            editou = true;
            SetStatus(status);
            // The comparison has just shown modifyLido to be the stored value, so 4 becomes 5 and
            // a Null becomes 1.
            Gravar(QStringLiteral("MODIFY"), Variant(Contador(modifyLido) + 1));
            Save();
            return;
        }
    } catch (const platform::ERecordChangedError&) {
        // the stored row changed between the re-read and the write
    } catch (const platform::EDatabaseError& e) {
        // another station's change not committed yet
        if (!e.IsLockConflict()) {
            // A database error other than a lock conflict is not turned into the status message:
            // the edit is dropped and the caller gets the original exception.
            if (editou)
                DesfazerEdicao();
            throw;
        }
    } catch (...) {
        if (editou)
            DesfazerEdicao();
        throw;
    }
    // Reached when there was no row to re-read, when it differed from the one held, when it
    // changed before the write, or when it was locked. In the first two cases no edit was begun,
    // so there is nothing to drop.
    if (editou)
        DesfazerEdicao();
    throw core::EOperacaoInvalida(kMsgStatusNaoAtualizado);
}

void TBasePedidos::Baixar()
{
    // The status goes first: a refusal raises here, and no history row is written for an order
    // that was not settled.
    AlterarStatus(QStringLiteral("B"));
    QString descricao;
    GetDescricaoTipo(descricao);
    // A type without a text leaves descricao empty, and the row then reads " BAIXADO(A)".
    InserirHistorico(true, QString(), GetID(), core::Format(QStringLiteral("%s BAIXADO(A)"), descricao.toUpper()),
                     QStringLiteral("B"), -1, GetTransaction());
}

void TBasePedidos::MarcarFaturado(int notaId)
{
    // Edit stands outside the try, so if it raises, nothing is cancelled. Once it succeeds, a
    // failure in a setter or in Save drops the edit and is passed on, leaving no half-changed row
    // behind.
    Edit();
    try {
        SetLFaturado(true);
        SetNotaID(Variant(notaId));
        Save();
    } catch (...) {
        DesfazerEdicao();
        throw;
    }
}

void TBasePedidos::ObterTextoPagamento(const QString& formaPgto, const core::IBundlePtr& dados)
{
    TFormasPgto formas(GetDatabase(), GetTransaction());
    // The form is checked before any text is built, so an unknown one leaves no history row.
    if (!formas.Localizar(Variant(formaPgto)))
        throw core::ERecNotFoundError(core::Format(kMsgFormaNaoEncontrada, formaPgto));

    QString texto = core::Format(QStringLiteral("PAGTO: %s-%s"), formas.GetCodigo(), formas.GetDescricao());
    // A card form without dados gets just the first part. With code 03, description CARTAO and
    // answers 123 and 456, the text is "PAGTO: 03-CARTAO NSU: 123, AUT: 456".
    if ((formas.GetECartao() == 1 || formas.GetECartaoDebito() == 1) && dados)
        texto += core::Format(QStringLiteral(" NSU: %s, AUT: %s"),
                              dados->GetString(QStringLiteral("Resposta.CodigoPagamento")),
                              dados->GetString(QStringLiteral("Resposta.CodigoAutorizacao")));
    InserirHistorico(true, QString(), GetID(), texto, QString(), -1, GetTransaction());
}

} // namespace records
