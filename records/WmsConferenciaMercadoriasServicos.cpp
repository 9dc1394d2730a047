#include "records/WmsConferenciaMercadoriasServicos.h"

#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "core/Variant.h"
#include "data/Empresas.h"
#include "data/ServiceFactories.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"

namespace records {

using core::Variant;

namespace {

const QString kEndPoint = QStringLiteral("server.end_point");
const QString kApiKey = QStringLiteral("server.api_key");

bool Preenchido(const std::shared_ptr<core::TConfiguration>& settings, const QString& chave)
{
    return settings->Contains(chave) && !settings->GetString(chave).trimmed().isEmpty();
}

} // namespace

TWmsConferenciaMercadoriasServicos::TWmsConferenciaMercadoriasServicos(data::IConnectionSessionPtr session,
                                                                       const core::IBundlePtr& settings)
    : m_session(std::move(session)), m_settings(core::TConfiguration::Create())
{
    if (settings)
        m_settings->Assign(settings);
    if (!Preenchido(m_settings, kEndPoint))
        throw core::EValidationError(
            QStringLiteral("Informe um endereço web válido nas configurações do sistema e tente novamente"));
    if (!Preenchido(m_settings, kApiKey))
        throw core::EValidationError(
            QStringLiteral("O token de acesso (api_key), não foi informado. Verifique e tente novamente"));
    m_client = data::NovoClienteWms(m_settings);
}

IWmsConferenciaMercadoriasServicosPtr TWmsConferenciaMercadoriasServicos::Create(
    data::IConnectionSessionPtr session, const core::IBundlePtr& settings)
{
    return std::make_shared<TWmsConferenciaMercadoriasServicos>(std::move(session), settings);
}

QString TWmsConferenciaMercadoriasServicos::SemSegredo(const QString& mensagem) const
{
    const QString chave = m_settings->GetStringDef(kApiKey, QString()).trimmed();
    if (chave.isEmpty())
        return mensagem;
    QString limpa = mensagem;
    return limpa.replace(chave, QStringLiteral("***"));
}

void TWmsConferenciaMercadoriasServicos::ObterOuCriarProduto(const QString& sku, const QString& nome,
                                                             const QString& partNumber, const QString& gtin14,
                                                             QString& productId)
{
    productId.clear();
    try {
        remote::TWmsProduct produto;
        m_client->ObterProdutoPorSku(sku, produto);
        productId = produto.id;
    } catch (const core::ERecNotFoundError&) {
        // Not on the WMS yet: created below.
    } catch (const std::exception& e) {
        core::Logger()->Debug(core::Format(QStringLiteral("Ocorreu um erro consultando produto no servidor WMS: %s"),
                                           SemSegredo(core::ExceptionMessage(e))));
    }
    if (!productId.trimmed().isEmpty())
        return;

    try {
        const remote::TWmsCreateProductRequest pedido{sku, nome, partNumber, gtin14};
        remote::TWmsCreateProductResponse resposta;
        m_client->CriarProduto(pedido, resposta);
        productId = resposta.id;
    } catch (const std::exception& e) {
        const QString mensagem = SemSegredo(core::ExceptionMessage(e));
        core::Logger()->Debug(
            core::Format(QStringLiteral("Ocorreu um erro tentando criar produto no servidor WMS: %s"), mensagem));
        throw core::EValidationError(mensagem);
    }
}

void TWmsConferenciaMercadoriasServicos::AtualizarProduto(const QString& productId, const QString& sku,
                                                          const QString& nome, const QString& partNumber,
                                                          const QString& gtin14)
{
    try {
        // Every field assigned: an empty text is sent as an empty string, never left out.
        const remote::TWmsUpdateProductRequest pedido{Variant(sku), Variant(nome), Variant(partNumber),
                                                      Variant(gtin14)};
        m_client->AtualizarProduto(productId, pedido);
    } catch (const std::exception& e) {
        const QString mensagem = SemSegredo(core::ExceptionMessage(e));
        core::Logger()->Debug(
            core::Format(QStringLiteral("Ocorreu um erro tentando atualizar o produto no servidor WMS: %s"), mensagem));
        throw core::EValidationError(mensagem);
    }
}

void TWmsConferenciaMercadoriasServicos::GravarProductID(const QString& codProduto, const QString& productId,
                                                         platform::TIBTransaction* transaction)
{
    platform::TIBDatabase* database = nullptr;
    if (!transaction) {
        if (m_session) {
            transaction = m_session->GetTransaction();
            database = m_session->GetDatabase();
        } else {
            transaction = data::Connection().GetDefaultTransaction();
            database = data::Connection().GetDatabase();
        }
    }
    if (!database)
        database = transaction->DefaultDatabase();
    if (!database)
        database = m_session ? m_session->GetDatabase() : data::Connection().GetDatabase();

    if (!transaction->InTransaction())
        transaction->StartTransaction();
    platform::TIBSQL sql(database, transaction);
    // Product codes repeat across companies: only the current company's row.
    sql.SetSQL(QStringLiteral("update produtos p set p.product_id = :product_id "
                              "where acodproduto = :acodproduto and acodempresa = :acodempresa"));
    sql.ParamByName(QStringLiteral("product_id")).SetValue(Variant(productId));
    sql.ParamByName(QStringLiteral("acodproduto")).SetValue(Variant(codProduto));
    sql.ParamByName(QStringLiteral("acodempresa")).SetValue(Variant(data::EmpresaAtual()));
    sql.ExecQuery();
    sql.Close();
}

// ---- orders and goods checks (WIP) ----

bool TWmsConferenciaMercadoriasServicos::EnviarConferenciasEntrada(int)
{
    throw core::EOperacaoInvalida(QStringLiteral("WIP"));
}

bool TWmsConferenciaMercadoriasServicos::ProcessarConferenciaFinalizada(const QString&)
{
    throw core::EOperacaoInvalida(QStringLiteral("WIP"));
}

bool TWmsConferenciaMercadoriasServicos::SincronizarPedido(int)
{
    throw core::EOperacaoInvalida(QStringLiteral("WIP"));
}

bool TWmsConferenciaMercadoriasServicos::EnviarPedido(int)
{
    throw core::EOperacaoInvalida(QStringLiteral("WIP"));
}

bool TWmsConferenciaMercadoriasServicos::AtualizarItensPedido(int)
{
    throw core::EOperacaoInvalida(QStringLiteral("WIP"));
}

bool TWmsConferenciaMercadoriasServicos::BloquearPedido(int)
{
    throw core::EOperacaoInvalida(QStringLiteral("WIP"));
}

bool TWmsConferenciaMercadoriasServicos::DesbloquearPedido(int)
{
    throw core::EOperacaoInvalida(QStringLiteral("WIP"));
}

bool TWmsConferenciaMercadoriasServicos::CancelarPedido(int)
{
    throw core::EOperacaoInvalida(QStringLiteral("WIP"));
}

} // namespace records
