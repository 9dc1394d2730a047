// The class-level operations of the order module: they work on an order id in the
// transaction given and need no open module.
#include "records/Pedidos.h"

#include <QHash>

#include "core/Exceptions.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Usuarios.h"
#include "platform/IBSQL.h"
#include "records/WmsConferenciaMercadoriasServicos.h"

namespace records {

using core::Variant;

namespace {

struct TTextosTipo
{
    const char* descricao;
    const char* sigla; // none for a purchase order
};

const QHash<QString, TTextosTipo>& TextosTipo()
{
    static const QHash<QString, TTextosTipo> textos{
        {QStringLiteral("V"), {"DAV (Pedido)", "DAV"}},
        {QStringLiteral("T"), {"DAT (Pedido)", "DAT"}},
        {QStringLiteral("P"), {"Pré-venda (Pedido)", "PV"}},
        {QStringLiteral("S"), {"Ordem de Serviço (Pedido)", "DAV-OS"}},
        {QStringLiteral("O"), {"Orçamento (Pedido)", "DAV-ORC"}},
        {QStringLiteral("R"), {"Ordem de Serviço (Service)", "SERV-OS"}},
        {QStringLiteral("X"), {"Orçamento (Service)", "SERV-ORC"}},
        {QStringLiteral("C"), {"Pedido de Compra", nullptr}},
    };
    return textos;
}

struct TTextosStatus
{
    const char* longo;
    const char* abreviado; // none for "D" and "Y"
};

const QHash<QString, TTextosStatus>& TextosStatus()
{
    static const QHash<QString, TTextosStatus> textos{
        {QStringLiteral("A"), {"Em aberto", "Em aberto"}},
        {QStringLiteral("G"), {"Ag. Aprovação", "Ag. aprovação"}},
        {QStringLiteral("D"), {"Aprovado", nullptr}},
        {QStringLiteral("S"), {"Aguardando separação", "Ag. separação"}},
        {QStringLiteral("O"), {"Em separação", "Em separação"}},
        {QStringLiteral("F"), {"Aguardando conferência", "Ag. conferência"}},
        {QStringLiteral("R"), {"Em conferência", "Em conferência"}},
        {QStringLiteral("I"), {"Aguardando análise", "Ag. análise"}},
        {QStringLiteral("P"), {"Aguardando pagamento", "Ag. pagamento"}},
        {QStringLiteral("E"), {"Aguardando envio p/ transportadora", "Ag. envio transp."}},
        {QStringLiteral("T"), {"Enviado p/ transportadora", "Enviado p/ transp."}},
        {QStringLiteral("N"), {"Concluído", "Concluído"}},
        {QStringLiteral("L"), {"Aguardando cancelamento", "Ag. cancelamento"}},
        {QStringLiteral("H"), {"Aguardando alteração", "Ag. alteração"}},
        {QStringLiteral("X"), {"Baixando no caixa", "Baixando no cx"}},
        {QStringLiteral("B"), {"Baixado", "Baixado"}},
        {QStringLiteral("Y"), {"Aguardando pagamento dos serviços", nullptr}},
        {QStringLiteral("U"), {"Aguardando unificação", "Ag. unificação"}},
        {QStringLiteral("C"), {"Cancelado", "Cancelado"}},
    };
    return textos;
}

} // namespace

void TBasePedidos::DescricaoTipo(const QString& tipo, QString& descricao)
{
    const auto it = TextosTipo().constFind(tipo.trimmed());
    if (it != TextosTipo().constEnd())
        descricao = QString::fromUtf8(it->descricao);
}

void TBasePedidos::SiglaTipo(const QString& tipo, QString& sigla)
{
    const auto it = TextosTipo().constFind(tipo.trimmed());
    if (it != TextosTipo().constEnd() && it->sigla)
        sigla = QString::fromUtf8(it->sigla);
}

void TBasePedidos::DescricaoStatus(const QString& status, bool flag, QString& descricao)
{
    if (status == QLatin1String("P") && flag) {
        descricao = QStringLiteral("Aguardando aprovação");
        return;
    }
    const auto it = TextosStatus().constFind(status);
    if (it != TextosStatus().constEnd())
        descricao = QString::fromUtf8(it->longo);
}

void TBasePedidos::DescricaoStatusAbreviada(const QString& status, QString& descricao)
{
    const auto it = TextosStatus().constFind(status);
    if (it != TextosStatus().constEnd() && it->abreviado)
        descricao = QString::fromUtf8(it->abreviado);
}

void TBasePedidos::InserirHistorico(bool porId, const QString& tipo, int idOuNumero, const QString& observacoes,
                                    const QString& status, int usuarioId, platform::TIBTransaction* transaction)
{
    QString texto = observacoes;
    if (texto.endsWith(QLatin1String("\r\n")))
        texto.chop(2);

    platform::TIBDatabase* database = nullptr;
    if (!transaction) {
        transaction = data::Connection().GetDefaultTransaction();
        database = data::Connection().GetDatabase();
    } else {
        database = transaction->DefaultDatabase() ? transaction->DefaultDatabase() : data::Connection().GetDatabase();
    }

    Variant usuario(usuarioId);
    if (usuarioId == -1) {
        const std::optional<int> atual = data::CodigoUsuarioAtual();
        usuario = atual ? Variant(*atual) : Variant::null();
    }

    QString sql = QStringLiteral(
        "insert into pedidos_hist (pedido_id, data_hora, observacoes, status, usuario_id) "
        "select id, current_timestamp, cast(:observacoes as varchar(2000)), "
        "coalesce(cast(:status as char(1)), status), :usuario_id ");
    data::TParamValues valores{{QStringLiteral("observacoes"), Variant(texto)},
                               {QStringLiteral("status"), status.isEmpty() ? Variant::null() : Variant(status)},
                               {QStringLiteral("usuario_id"), usuario}};
    if (porId) {
        sql += QStringLiteral("from pedidos where id = :id");
        valores.emplace_back(QStringLiteral("id"), Variant(idOuNumero));
    } else {
        sql += QStringLiteral("from pedidos where tipo = :tipo and numero = :numero");
        valores.emplace_back(QStringLiteral("tipo"), Variant(tipo));
        valores.emplace_back(QStringLiteral("numero"), Variant(idOuNumero));
    }
    if (data::ExecutarComando(database, transaction, sql, valores) == 0)
        throw core::ERecNotFoundError(kMsgPedidoNaoEncontrado);
}

// ---- cancelling an order and returning its stock ----------------------------------------

// ---- the pre-sale check ---------------------------------------------------------------------

// ---- goods entry checks on the WMS -----------------------------------------------------------

bool TBasePedidos::ProcessarConferenciasEntradaWms(int pedidoId, int& concluidas, int& pendentes)
{
    concluidas = 0;
    pendentes = 0;
    auto settings = core::TConfiguration::Create();
    settings->SetString(QStringLiteral("server.end_point"), data::Config().GetEndPointWms());
    settings->SetString(QStringLiteral("server.api_key"), data::Config().GetApiKeyWms());
    const IWmsConferenciaMercadoriasServicosPtr servico =
        TWmsConferenciaMercadoriasServicos::Create(data::Connection().GetDefaultSession(), settings);

    // read_committed, rec_version, nowait: the finished checks the service committed are
    // read and updated at once, never waited for.
    const data::IConnectionSessionPtr sessao = data::Connection().NewSession(data::kDefaultTransactionParams);
    sessao->StartTransaction();
    try {
        std::vector<QString> conferencias;
        {
            platform::TIBSQL itens(sessao->GetDatabase(), sessao->GetTransaction());
            itens.SetSQL(QStringLiteral("select i.pedido_id, i.item_id, i.conferencia_id_ent_wms from itemspedido i "
                                        "where i.pedido_id = :pedido_id and i.status = 'F' order by i.item_id"));
            itens.ParamByName(QStringLiteral("pedido_id")).SetValue(Variant(pedidoId));
            itens.ExecQuery();
            for (; !itens.Eof(); itens.Next())
                conferencias.push_back(itens.FieldByName(QStringLiteral("CONFERENCIA_ID_ENT_WMS")).toString());
            itens.Close();
        }
        for (const QString& conferencia : conferencias) {
            if (servico->ProcessarConferenciaFinalizada(conferencia)) {
                data::ExecutarComando(sessao->GetDatabase(), sessao->GetTransaction(),
                                      QStringLiteral("update itemspedido i set i.status = 'C' "
                                                     "where i.conferencia_id_ent_wms = :conferencia_id_ent_wms"),
                                      {{QStringLiteral("conferencia_id_ent_wms"), Variant(conferencia)}});
                ++concluidas;
            } else {
                ++pendentes;
            }
        }
        sessao->CommitRetaining();
    } catch (...) {
        sessao->RollbackRetaining();
        throw;
    }
    return concluidas > 0 || pendentes > 0;
}

} // namespace records
