/*
 * Turns the term payments of a sale into receivable titles and carries each title into the records
 * that depend on it. GerarContasReceber is the closing's entry: it checks the payments, gathers
 * the data of the order or of the document, and passes them to GerarContasAReceber. That method
 * walks the instalment list and, row by row, inserts the title, updates the customer's account,
 * posts to the ledger and adds the seller's commission. Card receivables follow as a separate step
 * under their own setting. The titles are inserted on the default transaction without a commit, so
 * an exception midway leaves earlier rows for the caller to roll back.
 */
#include "salecore/ContasReceberVenda.h"

#include <cmath>

#include "commerce/Clientes.h"
#include "commerce/DocFiscal.h"
#include "commerce/FaturaComissoes.h"
#include "commerce/Vendedores.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "core/Rounding.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Empresas.h"
#include "data/Instalacao.h"
#include "data/LocalConfig.h"
#include "data/Sequencias.h"
#include "data/SysEventLog.h"
#include "data/Usuarios.h"
#include "nfe/Notas.h"
#include "payments/Feriados.h"
#include "payments/ServicosPagamento.h"
#include "platform/DataSet.h"
#include "records/AgentesCobranca.h"
#include "records/Contas.h"
#include "records/ContasContabeis.h"
#include "records/FormasPgto.h"
#include "records/Pedidos.h"
#include "salecore/CartoesVenda.h"
#include "salecore/ContabilidadeVenda.h"
#include "salecore/ContextoVenda.h"
#include "salecore/ControladorVenda.h"
#include "salecore/FechamentoVenda.h"
#include "salecore/PagamentosDocumento.h"

namespace salecore {

using core::Variant;

namespace {

platform::TIBDatabase* Banco()
{
    return data::Connection().GetDatabase();
}
platform::TIBTransaction* Transacao()
{
    return data::Connection().GetDefaultTransaction();
}

// A column of the instalment list by name (case does not matter); -1 when absent.
int Coluna(const platform::TDataSet& ds, const QString& nome)
{
    const platform::TField* campo = ds.FindField(nome);
    return campo ? campo->Index() : -1;
}

// Records are numbered from 1. A column index of -1 reads as null, so an instalment list that
// lacks an optional column goes through the same code as one with an empty field.
Variant Valor(const platform::TDataSet& ds, int rec, int coluna)
{
    return coluna < 0 ? Variant::null() : ds.RecordValue(rec, coluna);
}

// Null becomes an empty string, which lets callers compare types and situations without a null
// test.
QString Texto(const platform::TDataSet& ds, int rec, int coluna)
{
    const Variant v = Valor(ds, rec, coluna);
    return v.isNull() ? QString() : v.toString();
}

// Null and empty values give an invalid QDate. Callers have to test isValid() before they compare
// or store it.
QDate Data(const Variant& v)
{
    return v.isNull() || v.isEmpty() ? QDate() : v.toDateTime().date();
}

// The due date itself on a business day, else the next one.
QDate DiaUtilAPartirDe(const QDate& data)
{
    payments::IFeriados& feriados = payments::Feriados();
    // Qt numbers the days from Monday as 1 to Sunday as 7, so below 6 means Monday to Friday. A
    // due date on a Saturday, a Sunday or a holiday is moved by ProximoDiaUtil.
    if (data.dayOfWeek() < 6 && !feriados.EFeriado(data))
        return data;
    return feriados.ProximoDiaUtil(data);
}

} // namespace

// Answers true at the first payment whose form is neither equivalent to cash nor customer credit.
// Payments after that one are not looked at, so an unknown form behind it raises nothing here. An
// empty list gives false.
bool TemPagamentoPrazo(const commerce::TItemsPgto& pagamentos)
{
    records::TFormasPgto formas;
    for (int i = 0; i < pagamentos.Count(); ++i) {
        const auto codigo = records::TCodigoPagamento::DeNumero(pagamentos.GetItem(i)->Codigo());
        // Localizar also positions formas on the payment's form, and GetEquivDinheiro below reads
        // that record; the lookup must come first.
        if (!codigo || !formas.Localizar(Variant(codigo->Texto())))
            throw core::EValidationError(QStringLiteral("Forma de pagamento não encontrada"));
        if (formas.GetEquivDinheiro() == 0 && codigo != records::TCodigoPagamento::kCreditoCliente)
            return true;
    }
    return false;
}

bool VendaPrazo(const commerce::TItemsPgto& pagamentos, const platform::TDataSet* cheques, const QDate& hoje)
{
    bool prazo = TemPagamentoPrazo(pagamentos);
    // Without an instalment list the payment forms alone decide.
    if (!cheques)
        return prazo;
    const int colData = Coluna(*cheques, QStringLiteral("data"));
    for (int rec = 1; rec <= cheques->RecordCount(); ++rec) {
        const QDate data = Data(Valor(*cheques, rec, colData));
        prazo = data.isValid() && data > hoje.addDays(15);
    }
    return prazo;
}

// The average term in days, with each instalment weighted by its value. With no down payment,
// 100.00 due in 30 days and 300.00 due in 60 give (3000 + 18000) / 400 = 52.5, returned as 52. No
// list or an empty one gives 0.
int PrazoMedioCheques(double valorEntrada, const QDate& dataBase, const platform::TDataSet* cheques)
{
    if (!cheques || cheques->RecordCount() == 0)
        return 0;
    double soma = valorEntrada;
    double peso = valorEntrada;
    const int colData = Coluna(*cheques, QStringLiteral("data"));
    const int colValor = Coluna(*cheques, QStringLiteral("valor"));
    for (int rec = 1; rec <= cheques->RecordCount(); ++rec) {
        const double valor = Valor(*cheques, rec, colValor).toDouble();
        const QDate data = Data(Valor(*cheques, rec, colData));
        // An instalment without a valid date counts zero days, yet its value still enters the
        // weight and so shortens the average. A date before dataBase counts negative days.
        const qint64 dias = data.isValid() && dataBase.isValid() ? dataBase.daysTo(data) : 0;
        soma += valor * static_cast<double>(dias);
        peso += valor;
    }
    // Values that add up to zero would otherwise make the division below meaningless.
    if (std::fabs(peso) < 1e-9)
        return 0;
    // In the default rounding mode nearbyint takes halves to the even number: 52.5 becomes 52 and
    // 53.5 becomes 54.
    return static_cast<int>(std::nearbyint(soma / peso));
}

// Writes one title per instalment row. The customer, the seller and the customer's account are
// checked before the loop, so those refusals come before the first insert. The collection agent
// and the ledger transaction are looked up inside the loop, and a failure there can follow titles
// already inserted.
void GerarContasAReceber(const TGeracaoContasReceber& g)
{
    auto log = core::Logger();
    // Prefixes log texts with the closing stage, for example "[E=4] ".
    const auto E = [&g](const QString& texto) { return core::Format(QStringLiteral("[E=%d] "), g.estagio) + texto; };
    log->Debug(QStringLiteral("TfrmVenda.GerarContasAReceber"));
    log->Debug(E(QStringLiteral("Gerando Contas a Receber")));

    // A title needs a registered customer. The test runs even when there is no instalment list, so
    // a blank or unknown customer is refused in that case too.
    if (core::VarIsBlank(g.clienteId) || !commerce::TClientes().Existe(g.clienteId))
        throw core::EValidationError(QStringLiteral("Nao pode gerar C/R para cliente não cadastrado"));
    const int clienteId = g.clienteId.toInt();

    double percComissao = 0;
    commerce::TFaturaComissoesPtr fatura;
    // For other installation codes, or without a seller, fatura stays null and the percentage
    // zero, which switches off the commission step at the end of the loop.
    if (g.codigoInstalacao == data::ciSemComissaoPorClasse && !core::VarIsBlank(g.vendedorId)) {
        commerce::TVendedores vendedores;
        if (!vendedores.Localizar(g.vendedorId))
            throw core::EValidationError(QStringLiteral("Cadastro do vendedor não encontrado"));
        // The invoice number is built from the seller's id: seller 7 gives "007-000000/A".
        fatura = commerce::TFaturaComissoes::CreatePorNumero(
            data::Connection().GetDefaultSession(), core::Format(QStringLiteral("%.3d-000000/A"), g.vendedorId.toInt()));
        percComissao = vendedores.GetPercComissao();
    }

    data::TConfig& config = data::Config();
    const bool controlarCredito = config.GetControlarCredito();
    records::TContas contas;
    if (controlarCredito) {
        // The account is located once and the same object serves all rows of the loop. It is
        // required only while credit control is on.
        if (!contas.LocalizarPorCliente(Variant(clienteId)))
            throw core::ERecNotFoundError(
                core::Format(QStringLiteral("Conta do cliente não encontrada (ID: %d)"), clienteId));
        // With an order the limit check is turned off on this object, which has to happen before
        // the loop makes its first entry on the account.
        if (!core::VarIsBlank(g.pedidoId))
            contas.DesabilitarVerificacaoLimite();
    }

    // Without a list there is nothing to insert, but the checks above have already run.
    if (!g.cheques)
        return;
    const platform::TDataSet& cheques = *g.cheques;
    // Column positions are resolved once, before the loop. An absent column yields -1, which Valor
    // reads as null.
    const int colDocumento = Coluna(cheques, QStringLiteral("documento"));
    const int colTipo = Coluna(cheques, QStringLiteral("tipo"));
    const int colBanco = Coluna(cheques, QStringLiteral("banco"));
    const int colAgencia = Coluna(cheques, QStringLiteral("agencia"));
    const int colConta = Coluna(cheques, QStringLiteral("conta_no"));
    const int colCheque = Coluna(cheques, QStringLiteral("cheque_no"));
    const int colEmitente = Coluna(cheques, QStringLiteral("emit_id"));
    const int colData = Coluna(cheques, QStringLiteral("data"));
    const int colValor = Coluna(cheques, QStringLiteral("valor"));
    const int colCategoria = Coluna(cheques, QStringLiteral("categoria_id"));
    const int colSituacao = Coluna(cheques, QStringLiteral("situacao1"));

    const QString empresa = data::EmpresaAtual();
    const bool desdobramentoNumerico = data::LocalConfig()->GetDesdobramentoNumerico();
    const int usuario = data::CodigoUsuarioAtual().value_or(0);
    const QDate hoje = QDate::currentDate();
    std::unique_ptr<records::TAgentesCobranca> agentes;

    for (int rec = 1; rec <= cheques.RecordCount(); ++rec) {
        const int n = rec - 1;
        // The form belongs to the whole call and not to the row, so a credit voucher skips every
        // instalment and no title is written.
        if (g.formaPgto == records::TCodigoPagamento::kValeCredito)
            continue;
        log->Debug(E(QStringLiteral("Registrando conta a receber")));

        const Variant documentoLinha = Valor(cheques, rec, colDocumento);
        const bool semDocumento = core::VarIsBlank(documentoLinha);
        QString documento = semDocumento ? QString() : documentoLinha.toString();
        // A row without a document number gets one made of company, till, year and a sequence kept
        // per year. Company 1, till 3, year 2030 and sequence 57 give "010032030000057". Each such
        // row draws its own sequence number.
        if (semDocumento) {
            const int sequencia = data::TSequencias::Create()->ObterValorSequencia(
                data::SequenciaContasReceber(hoje.year()), empresa, 1);
            documento = core::Format(QStringLiteral("%.2d%.3d%.4d%.6d"), empresa.toInt(), g.numeroCaixa, hoje.year(),
                                     sequencia);
        }
        const QString tipo = Texto(cheques, rec, colTipo);
        // The value is rounded to cents once, and the title, the customer's account, the ledger
        // posting and the commission all use this result, so they agree with each other.
        const double valor = core::RoundCents(Valor(cheques, rec, colValor).toDouble());
        Variant banco = Valor(cheques, rec, colBanco);
        Variant agencia = Valor(cheques, rec, colAgencia);
        Variant contaNo = Valor(cheques, rec, colConta);
        Variant emitente = Variant::null();
        // Only a cheque (type "C") carries an issuer. When the row names none, the customer is
        // taken as the issuer; other types store null.
        if (tipo == QLatin1String("C")) {
            emitente = Valor(cheques, rec, colEmitente);
            if (emitente.isNull() || emitente.isEmpty())
                emitente = Variant(clienteId);
        }
        // Two dates are stored: data_vencto keeps the date as agreed, data_vencto_real the
        // business day on which it falls due. Without a valid date both are null.
        const QDate vencimento = Data(Valor(cheques, rec, colData));
        const Variant dataVencto = vencimento.isValid() ? Variant(core::DateTime::fromQDate(vencimento)) : Variant::null();
        const Variant dataVenctoReal =
            vencimento.isValid() ? Variant(core::DateTime::fromQDate(DiaUtilAPartirDe(vencimento))) : Variant::null();
        // The instalment mark follows the row's position: the third row gets "3" with numeric
        // marks and "C" with letters.
        const QString desdobramento =
            desdobramentoNumerico ? QString::number(n + 1) : QString(QChar(QLatin1Char('A').unicode() + n));
        const QString observacao =
            semDocumento ? core::Format(QStringLiteral("REF %s CX No.: %.3d A COMPLEMENTAR: %s"), g.textoDocumento,
                                        g.numeroCaixa, QString())
                         : core::Format(QStringLiteral("REF %s A COMPLEMENTAR"), g.textoDocumento);
        // The category is kept only if its code exists in categoria; an unknown one is stored as
        // null and does not stop the sale.
        Variant categoria = Variant::null();
        const Variant categoriaLinha = Valor(cheques, rec, colCategoria);
        if (!core::VarIsBlank(categoriaLinha) &&
            data::ValorEscalar(Banco(), Transacao(),
                               QStringLiteral("select count(*) from categoria where acodcategoria = :acodcategoria"),
                               {{QStringLiteral("acodcategoria"), categoriaLinha}})
                    .toInt() > 0)
            categoria = categoriaLinha;
        // A blank situation becomes "E".
        const QString situacaoLinha = Texto(cheques, rec, colSituacao).trimmed();
        const QString situacao = situacaoLinha.isEmpty() ? QStringLiteral("E") : situacaoLinha;

        QString contaContabil;
        Variant nossoNumero = Variant::null();
        Variant agenteId = Variant::null();
        // Picks the ledger account by title type. It stays empty outside ciContabil and for types
        // other than "B", "C" and "D", and an empty account later means no posting and a null
        // conta_cred_id.
        if (tipo != QLatin1String("B")) {
            log->Debug(E(QStringLiteral("O tipo de contas a receber não gera boleto")));
            if (g.codigoInstalacao == data::ciContabil) {
                if (tipo == QLatin1String("C"))
                    contaContabil = vencimento.isValid() && hoje >= vencimento ? QStringLiteral("1.1.01.05")
                                                                             : QStringLiteral("1.1.01.04.02");
                else if (tipo == QLatin1String("D"))
                    contaContabil = QStringLiteral("1.1.01.04.04");
            }
        } else {
            log->Debug(E(QStringLiteral("Obtendo o Nosso Número...")));
            // The collection agent is loaded at the first "B" row and reused for the following
            // ones. A sale without such rows therefore closes even if no agent is configured.
            if (!agentes) {
                agentes = std::make_unique<records::TAgentesCobranca>();
                if (!agentes->Localizar(Variant(config.GetAgenteCobrancaEmissaoBoleto())))
                    throw core::EValidationError(QStringLiteral(
                        "Agente de cobrança não cadastrado ou não foi informado corretamente nas configurações do "
                        "sistema, informe um agente de cobrança válido e tente novamente."));
            }
            agenteId = Variant(agentes->GetCodigo());
            // nossoNumero is filled by this call, once for each "B" row, and must be set before
            // the insert below stores it.
            agentes->IncrementarNossoNumero(1, nossoNumero);
            // The agent's bank, branch and account replace whatever the instalment row held, check
            // digits appended to the last two.
            banco = Variant(agentes->GetACodBanco());
            agencia = Variant(agentes->GetAgencia() + agentes->GetDigAgencia());
            contaNo = Variant(agentes->GetConta() + agentes->GetDigConta());
            log->Debug(E(core::Format(QStringLiteral("Obtendo o Nosso Número: %d, Agente de cobrança: %d"),
                                      nossoNumero.toInt(), agenteId.toInt())));
            if (g.codigoInstalacao == data::ciContabil)
                contaContabil = QStringLiteral("1.1.01.04.03");
        }
        Variant contaCred = Variant::null();
        if (g.codigoInstalacao == data::ciContabil && !contaContabil.isEmpty())
            contaCred = Variant(records::TContasContabeis::LocalizarIDPorCICC(contaContabil));

        // The id is drawn before the insert because the commission entry further down refers to
        // the title by it.
        const int id = data::ProximoValorGerador(Banco(), Transacao(), QStringLiteral("CR_IDGEN")).toInt();
        // The parameter :valor is used twice, so the nominal and the original value start out
        // equal. A negative notaId means there is no document and is stored as null.
        data::ExecutarComando(
            Banco(), Transacao(),
            QStringLiteral("insert into contasreceber (id, acodempresa, cliente_id, venda_id, documento, tipo_doc, "
                           "banco, agencia, conta_no, cheque_no, cheque_c3, emit_chq_id, data_emissao, data_vencto, "
                           "data_vencto_real, desdobramento, valor_nominal, valor_original, observacao, categoria_id, "
                           "situacao, status, pedido_id, lanc_autom, data_hora_atual, agente_cobranca_id, nosso_numero, "
                           "conta_cred_id) values (:id, :acodempresa, :cliente_id, :venda_id, :documento, :tipo_doc, "
                           ":banco, :agencia, :conta_no, :cheque_no, '1', :emit_chq_id, :data_emissao, :data_vencto, "
                           ":data_vencto_real, :desdobramento, :valor, :valor, :observacao, :categoria_id, :situacao, "
                           "'A', :pedido_id, 'T', :data_hora_atual, :agente_cobranca_id, :nosso_numero, "
                           ":conta_cred_id)"),
            {{QStringLiteral("id"), Variant(id)},
             {QStringLiteral("acodempresa"), Variant(empresa)},
             {QStringLiteral("cliente_id"), Variant(clienteId)},
             {QStringLiteral("venda_id"), g.notaId < 0 ? Variant::null() : Variant(g.notaId)},
             {QStringLiteral("documento"), Variant(documento)},
             {QStringLiteral("tipo_doc"), tipo.isEmpty() ? Variant::null() : Variant(tipo)},
             {QStringLiteral("banco"), banco},
             {QStringLiteral("agencia"), agencia},
             {QStringLiteral("conta_no"), contaNo},
             {QStringLiteral("cheque_no"), Valor(cheques, rec, colCheque)},
             {QStringLiteral("emit_chq_id"), emitente},
             {QStringLiteral("data_emissao"), Variant(core::DateTime::fromQDate(g.dataEmissao.date()))},
             {QStringLiteral("data_vencto"), dataVencto},
             {QStringLiteral("data_vencto_real"), dataVenctoReal},
             {QStringLiteral("desdobramento"), Variant(desdobramento)},
             {QStringLiteral("valor"), data::ValorCentavos(valor)},
             {QStringLiteral("observacao"), Variant(observacao)},
             {QStringLiteral("categoria_id"), categoria},
             {QStringLiteral("situacao"), Variant(situacao)},
             {QStringLiteral("pedido_id"), core::VarIsBlank(g.pedidoId) ? Variant::null() : g.pedidoId},
             {QStringLiteral("data_hora_atual"), Variant(core::DateTime::now())},
             {QStringLiteral("agente_cobranca_id"), agenteId},
             {QStringLiteral("nosso_numero"), nossoNumero},
             {QStringLiteral("conta_cred_id"), contaCred}});
        log->Debug(E(QStringLiteral("Conta a receber registrada com sucesso")));

        // With credit control on, the title's value is entered on the customer's account under the
        // document number. With it off, the account is left alone and a system-log line says so.
        if (controlarCredito) {
            log->Debug(QStringLiteral("Registrando débito na conta do cliente"));
            contas.Creditar(core::Format(QStringLiteral("CR Nº %s %s"), documento, g.textoDocumento), usuario, valor,
                            g.dataHoraVenda, Variant::null(), Variant::null());
        } else {
            const QString texto = core::Format(
                QStringLiteral("[E=%d] Baixa no Caixa (%s): Conta do cliente não atualizada porque o sistema está "
                               "configurado para não controlar credito"),
                g.estagio, g.textoDocumento);
            log->Info(texto);
            data::RegistrarLogSistemaXml(texto, 2, false, QString());
        }

        if (g.codigoInstalacao == data::ciContabil && !contaContabil.isEmpty()) {
            log->Debug(E(QStringLiteral("Efetuando lanc. contabil - Venda a Prazo Boleto/Cheque")));
            // The closing's own transaction is preferred. When the caller has none, it is looked
            // up by document for each row, and a title that needs a posting is refused if nothing
            // is found.
            std::shared_ptr<ITransacaoContabilVenda> transacao = g.transacao;
            if (!transacao)
                transacao = ContabilidadeVenda().LocalizarTransacaoContabil(g.notaId);
            if (!transacao)
                throw core::EOperacaoInvalida(QStringLiteral("Transação contábil da venda não encontrada"));
            // Debits the account chosen for the title type and credits service or goods revenue,
            // according to g.servico.
            transacao->Lancar(contaContabil, g.servico ? QStringLiteral("4.1.03") : QStringLiteral("4.1.02"), valor);
        }

        // At 3 percent a title of 250.00 earns 7.50. The invoice takes amounts in ten-thousandths,
        // so the call below passes 2500000 and 75000. A commission that rounds to zero adds no
        // entry.
        const double comissao = core::RoundCents(valor * percComissao / 100.0);
        if (config.GetUsarFaturaComissoes() && fatura && comissao > 0) {
            // This is the one step of the loop whose standard exceptions are caught; a failure in
            // the insert, the account or the ledger posting leaves the method.
            try {
                fatura->AdicionarLancamento(
                    core::Format(QStringLiteral("CR %s %s"), documento, g.textoDocumento),
                    commerce::TOrigemComissao::Venda, g.dataHoraVenda,
                    g.notaId < 0 ? std::nullopt : std::optional<int>(g.notaId),
                    core::VarIsBlank(g.pedidoId) ? std::nullopt : std::optional<int>(g.pedidoId.toInt()),
                    std::llround(valor * 10000.0), percComissao, std::llround(comissao * 10000.0), usuario, QString(),
                    id);
            } catch (const std::exception& erro) {
                // The title stands without its commission; the office must know.
                log->LogException(erro);
                data::RegistrarLogSistemaXml(
                    core::Format(QStringLiteral("[E=%d] Comissão do título %s não lançada na fatura %s: %s"), g.estagio,
                                 documento, fatura->GetNumero(), core::ExceptionMessage(erro)),
                    2, false, QString());
            }
        }
    }
}

// The number of the closing's till or, when there is none, the station id from the local
// configuration.
int NumeroCaixaFechamento(const TFechamentoEmCurso& f)
{
    return f.caixa ? f.caixa->NumeroCaixa() : data::LocalConfig()->GetEstacaoID();
}

// Prepares the data for the titles and then for the card receivables. The two parts have separate
// conditions, so a sale can produce both, one of them or neither.
void GerarContasReceber(TFechamentoEmCurso& f)
{
    const int numeroCaixa = NumeroCaixaFechamento(f);
    TContextoVenda& ctx = f.contexto;
    TDadosVenda& d = ctx.dados;
    auto log = core::Logger();
    const bool comPedido = d.PedidoCarregado();
    std::unique_ptr<records::TPedidos> pedidos;
    if (comPedido) {
        pedidos = std::make_unique<records::TPedidos>();
        // The order is read once, before anything is written here, and serves both parts below. An
        // order that cannot be found stops the step.
        if (!pedidos->Localizar(d.pedidoId))
            throw core::ERecNotFoundError(
                core::Format(QStringLiteral("Pedido/OS (Id: %d) não encontrado"), d.pedidoId.toInt()));
    }

    if (TemPagamentoPrazo(ctx.venda.Pagamentos())) {
        TGeracaoContasReceber g;
        g.transacao = f.transacaoContabil;
        g.textoDocumento = f.textoDocumento;
        g.notaId = f.notaId;
        g.cheques = f.cheques;
        g.numeroCaixa = numeroCaixa;
        g.codigoInstalacao = ctx.config.codigoInstalacao;
        g.vendedorId = d.vendedorId;
        g.dataHoraVenda = d.dataHoraVenda;
        g.estagio = d.estagio;
        // Without an order the data come from the document: its customer, the current time as
        // issue date and goods as the revenue. The form is fixed as kAPrazo, so the credit voucher
        // rule does not apply.
        if (!comPedido) {
            g.clienteId = f.documentos.GetACodCliente();
            g.formaPgto = records::TCodigoPagamento::kAPrazo;
            g.pedidoId = Variant::null();
            g.servico = false;
            g.dataEmissao = core::DateTime::now();
        } else {
            g.clienteId = pedidos->GetClienteID();
            // An order's form that is no code is no credit voucher either.
            g.formaPgto =
                records::TCodigoPagamento::DeTexto(pedidos->GetFormaPgto()).value_or(records::TCodigoPagamento());
            g.pedidoId = d.pedidoId;
            g.servico = pedidos->GetTipo() == QLatin1String("S");
            g.dataEmissao = pedidos->GetDataEmissao();
        }
        GerarContasAReceber(g);
    }

    // This depends on the setting alone; a sale without term payments also gets here.
    if (data::Config().GetGerarCrAdmCartao()) {
        const Variant notaId = f.notaId < 0 ? Variant::null() : Variant(f.notaId);
        if (!comPedido) {
            log->Debug(QStringLiteral("Gerando o Contas A Receber Cartões Sem Pedido"));
            // The goods revenue account is looked up for ciContabil only; other installations pass
            // -1.
            const int conta = ctx.config.codigoInstalacao == data::ciContabil
                                  ? records::TContasContabeis::LocalizarIDPorCICC(QStringLiteral("4.1.02"))
                                  : -1;
            CRAdmCartaoVenda().GerarCRAdmCartaoSemPedido(f.textoDocumento, ctx.venda.Pagamentos(), notaId,
                                                         f.documentos.GetACodCliente(), d.dataHoraVenda, conta,
                                                         nullptr);
        } else {
            log->Debug(QStringLiteral("Gerando o Contas A Receber Cartões"));
            CRAdmCartaoVenda().GerarCRAdmCartao(f.textoDocumento, ctx.venda.Pagamentos(), notaId,
                                                f.documentos.GetACodCliente(), *pedidos, d.dataHoraVenda, nullptr);
        }
    }
}

} // namespace salecore
