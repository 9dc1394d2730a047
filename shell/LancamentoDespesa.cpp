/*
 * Books an expense paid in cash and then prints its receipt. The dialog's confirm handler,
 * RegistrarDespesa, has GravarDespesa write and commit everything on the default transaction and
 * passes the returned id to the printing side. That side reads the stored rows back through the
 * lookup transaction, so it depends on the commit having happened, and turns them into a JSON
 * document. The text comes from a builder looked up in the service registry, which has to be
 * registered before the first receipt. A failed write reaches the dialog as an exception, while a
 * failed receipt ends in a log entry and a message.
 */
#include "shell/LancamentoDespesa.h"

#include <QDateTime>

#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/LimiteValor.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "core/Rounding.h"
#include "data/ComandoSql.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Empresas.h"
#include "data/Sequencias.h"
#include "printing/Comprovante.h"
#include "printing/ComprovantesLiquidacao.h"
#include "printing/ImpressorComprovante.h"
#include "records/CodigoPagamento.h"
#include "salecore/Caixa.h"
#include "salecore/OperacaoCaixa.h"
#include "shell/DlgLanDespesas.h"
#include "shell/Dm1.h"
#include "shell/SistemaPDV.h"

namespace shell {

using core::JsonValue;
using core::Variant;

namespace {

// Shared by the id and description lookups, which differ only in their SQL. A code of 0 or less
// returns Null without a query, so Null alone does not tell a missing code from an unknown one;
// GravarDespesa tests the code first for that reason.
Variant ValorCentroCustos(const QString& sql, int codigo)
{
    if (codigo <= 0)
        return Variant::null();
    data::TConnection& conexao = data::Connection();
    return data::ValorEscalar(conexao.GetDatabase(), conexao.GetLookupTransaction(), sql,
                              {{QStringLiteral("codigo"), Variant(codigo)}});
}

// Local wall time with the station's UTC offset and milliseconds.
QString Iso(const core::DateTime& dataHora)
{
    const QDateTime local = dataHora.toQDateTime();
    // Qt writes no offset for a plain local time in ISO format. Converting to a fixed offset keeps
    // the clock reading and adds the suffix: 14:30 at three hours behind UTC ends in
    // T14:30:00.000-03:00.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

} // namespace

namespace {

// The inner join makes the till movement mandatory: an expense without one returns no row and
// counts as not found. The left joins keep an expense whose attachment or user is missing, with
// the operator columns Null.
const QStringList kSqlDespesa = {
    QStringLiteral("select m.id cgo, d.*, u.acodusuario cod_operador, u.anomeusuario nome_operador"),
    QStringLiteral("from despesas d "),
    QStringLiteral(" inner join movcaixa m on (m.despesa_id = d.id)"),
    QStringLiteral(" left join mon_attachments a on (d.attachment_id = a.mon_attachment_id)"),
    QStringLiteral(" left join usuarios u on (a.cod_usuario = u.acodusuario)"),
    QStringLiteral("where d.id = :id"),
};

// The inner join takes the payment's printed name from formas_pgto, so a payment whose method has
// no row there does not appear on the receipt.
const QStringList kSqlPagamentos = {
    QStringLiteral("select p.*, fp.descricao"),
    QStringLiteral("from despesas_pgtos p inner join formas_pgto fp on (p.pgto_id = fp.codigo)"),
    QStringLiteral("where despesa_id = :despesa_id"),
};

} // namespace

Variant IdCentroCustos(int codigo)
{
    return ValorCentroCustos(QStringLiteral("select id from centro_custos where codigo = :codigo"), codigo);
}

Variant DescricaoCentroCustos(int codigo)
{
    return ValorCentroCustos(QStringLiteral("select descricao from centro_custos where codigo = :codigo"), codigo);
}

int GravarDespesa(const TDadosDespesa& dados)
{
    data::TConnection& conexao = data::Connection();
    platform::TIBDatabase* database = conexao.GetDatabase();
    platform::TIBTransaction* transacao = conexao.GetDefaultTransaction();
    // Rounded once, so the expense, its payment and the till movement carry the same amount, for
    // example 10.00 for 10.004. The limit check below still sees the value as it was handed over.
    const double valor = core::RoundCents(dados.valor);
    try {
        // Refused before the expense's number is drawn: nothing of it is written.
        core::VerificarValor(dados.valor, kCampoValorDespesa);
        // An expense filed under a cost centre that does not exist would be lost to the
        // back office's reports: refused before anything is written.
        Variant centroCusto = Variant::null();
        if (dados.codCentroCustos > 0) {
            centroCusto = IdCentroCustos(dados.codCentroCustos);
            // Only a code above 0 can end here. A code of 0 or less skips the lookup and the
            // expense is stored with a Null cost centre.
            if (centroCusto.isNull())
                throw core::ERecNotFoundError(kMsgCentroCustoNaoCadastrado);
        }
        data::IniciarSeInativa(transacao);
        const int numero =
            data::TSequencias::Create()->ObterValorSequencia(data::kSeqDespesas, data::EmpresaAtual(), 1);
        // Generators work outside transaction control, so an id drawn here is not given back by a
        // rollback and gaps in the ids are normal.
        const int id = data::ProximoValorGerador(database, transacao, QStringLiteral("GEN_DESPESAS_ID")).toInt();
        // The receipt finds the operator through this attachment id. When it is 0 or less the
        // column is stored as Null and the receipt has no operator.
        const int anexo = MonAttachmentId();
        data::ExecutarComando(
            database, transacao,
            QStringLiteral("insert into despesas (id, numero, acodempresa, dh_mov, dt_competencia, dh_lanc, descricao, "
                           "observacoes, num_doc, valor, categoria_id, centro_custo_id, attachment_id) values (:id, "
                           ":numero, :acodempresa, current_timestamp, current_timestamp, current_timestamp, "
                           ":descricao, :observacoes, :num_doc, :valor, :categoria_id, :centro_custo_id, "
                           ":attachment_id)"),
            {{QStringLiteral("id"), Variant(id)},
             {QStringLiteral("numero"), Variant(numero)},
             {QStringLiteral("acodempresa"), Variant(data::EmpresaAtual())},
             {QStringLiteral("descricao"), Variant(dados.descricao)},
             {QStringLiteral("observacoes"), Variant(dados.observacoes)},
             {QStringLiteral("num_doc"), Variant(dados.numDoc)},
             {QStringLiteral("valor"), Variant(valor)},
             {QStringLiteral("categoria_id"),
              dados.categoria.isNull() ? Variant::null() : Variant(dados.categoria.toString())},
             {QStringLiteral("centro_custo_id"), centroCusto},
             {QStringLiteral("attachment_id"), anexo > 0 ? Variant(anexo) : Variant::null()}});
        data::ExecutarComando(database, transacao,
                              QStringLiteral("insert into despesas_pgtos (despesa_id, pgto_id, valor) values "
                                             "(:despesa_id, :pgto_id, :valor)"),
                              {{QStringLiteral("despesa_id"), Variant(id)},
                               {QStringLiteral("pgto_id"), Variant(records::TCodigoPagamento::kDinheiro.Texto())},
                               {QStringLiteral("valor"), Variant(valor)}});
        // The movement carries the expense id because the receipt query joins movcaixa on it.
        salecore::TVinculosMovimento vinculos;
        vinculos.despesaId = Variant(id);
        salecore::Caixa().LancarSaidaTotalizada(salecore::TOperacaoCaixa::kDespesa, records::TCodigoPagamento::kDinheiro,
                                                vinculos, records::TCodigoPagamento::kDinheiro, core::DateTime::now(),
                                                valor, dados.descricao);
        // Commits the three writes together and keeps the transaction context open. The default
        // transaction is shared, so work already pending on it is committed here as well.
        transacao->CommitRetaining();
        core::Logger()->Info(core::Format(QStringLiteral("Despesa registrada. (Id: %d; Número: %d; Valor: %.2f)"), id,
                                          numero, valor));
        return id;
    } catch (...) {
        // The refusals above can throw before IniciarSeInativa has run, when there may be no
        // transaction to roll back.
        if (transacao->InTransaction())
            transacao->RollbackRetaining();
        throw;
    }
}

JsonValue ObterDadosComprovanteDespesa(int despesaId)
{
    JsonValue doc = JsonValue::Object();
    printing::EscreverEmpresaComprovante(doc, false);

    data::TConnection& conexao = data::Connection();
    data::TConsulta despesa(conexao.GetDatabase(), conexao.GetLookupTransaction());
    despesa.SetSQL(kSqlDespesa);
    despesa.ParamByName(QStringLiteral("id")).SetValue(Variant(despesaId));
    despesa.Open();
    if (despesa.IsEmpty())
        throw core::ERecNotFoundError(core::Format(QStringLiteral("Despesa não encontrada (%d)"), despesaId));
    // Null integers become 0, while the date helper below leaves a Null date as an empty JsonValue
    // instead of formatting a time that was never stored.
    const auto inteiro = [&](const char* campo) {
        const platform::TField& f = despesa.FieldByName(QString::fromLatin1(campo));
        return f.IsNull() ? 0 : f.AsInteger();
    };
    const auto dataHora = [&](const char* campo) {
        const platform::TField& f = despesa.FieldByName(QString::fromLatin1(campo));
        return f.IsNull() ? JsonValue() : JsonValue(Iso(f.AsDateTime()));
    };
    doc.Put(QStringLiteral("cgo"), inteiro("cgo"));
    doc.Put(QStringLiteral("id"), inteiro("id"));
    doc.Put(QStringLiteral("numero"), inteiro("numero"));
    doc.Put(QStringLiteral("dh_mov"), dataHora("dh_mov"));
    doc.Put(QStringLiteral("dt_competencia"), dataHora("dt_competencia"));
    doc.Put(QStringLiteral("dh_lanc"), dataHora("dh_lanc"));
    // The amount is read as a floating-point number, so it is rounded to cents again before it
    // enters the document.
    doc.Put(QStringLiteral("valor"), core::RoundCents(despesa.FieldByName(QStringLiteral("valor")).AsFloat()));
    const platform::TField& codOperador = despesa.FieldByName(QStringLiteral("cod_operador"));
    const QString nomeOperador = despesa.FieldByName(QStringLiteral("nome_operador")).AsString();
    doc.Put(QStringLiteral("operador.cod"), codOperador.IsNull() ? JsonValue() : JsonValue(codOperador.AsInteger()));
    doc.Put(QStringLiteral("operador.nome"), nomeOperador);
    doc.Put(QStringLiteral("descricao"), despesa.FieldByName(QStringLiteral("descricao")).AsString());

    // Number and session come from the till as it is at printing time, not from the expense row.
    // An expense booked in session 12 and printed during session 13 shows 13; without a session
    // the field is 0.
    salecore::TCaixa& caixa = salecore::Caixa();
    const Variant sessao = caixa.GetSessaoId();
    doc.Put(QStringLiteral("caixa.numero"), caixa.GetNumeroCaixa());
    doc.Put(QStringLiteral("caixa.sessao"), sessao.isNull() ? 0 : sessao.toInt());
    // The receipt's till block names the operator under "caixa.operador".
    doc.Put(QStringLiteral("caixa.operador.cod"),
            codOperador.IsNull() ? JsonValue() : JsonValue(codOperador.AsInteger()));
    doc.Put(QStringLiteral("caixa.operador.nome"), nomeOperador);

    data::TConsulta pagamentos(conexao.GetDatabase(), conexao.GetLookupTransaction());
    pagamentos.SetSQL(kSqlPagamentos);
    pagamentos.ParamByName(QStringLiteral("despesa_id")).SetValue(Variant(despesaId));
    pagamentos.Open();
    JsonValue lista = JsonValue::Array();
    // An expense without payment rows skips the loop, and the document still gets its payments key
    // with an empty array.
    for (pagamentos.First(); !pagamentos.GetEof(); pagamentos.Next()) {
        JsonValue item = JsonValue::Object();
        item.Put(QStringLiteral("descricao"), pagamentos.FieldByName(QStringLiteral("descricao")).AsString());
        item.Put(QStringLiteral("valor"), core::RoundCents(pagamentos.FieldByName(QStringLiteral("valor")).AsFloat()));
        lista.Append(std::move(item));
    }
    doc.Put(QStringLiteral("pagamentos"), std::move(lista));
    return doc;
}

void RegistrarGeradorComprovanteDespesa()
{
    // The receipt object takes the data by shared ownership, so the lambda builds its own shared
    // copy from the reference and does not rely on the caller's object living on.
    core::RegistrarServico(kGeradorComprovanteDespesa, TGeradorComprovanteDespesa([](const JsonValue& dados) {
        return printing::TComprovanteDespesa(std::make_shared<const JsonValue>(dados)).GerarTexto();
    }));
}

bool ImprimirComprovanteDespesa(int despesaId)
{
    const auto gerador = core::ServicoOpcional(kGeradorComprovanteDespesa);
    // Refuses both a missing registration and a registered but empty function, since calling an
    // empty std::function would throw std::bad_function_call. The test comes before the expense is
    // read.
    if (!gerador || !*gerador)
        throw core::EOperacaoInvalida(kMsgComprovanteDespesaIndisponivel);
    return printing::TImpressorComprovante::Imprimir((*gerador)(ObterDadosComprovanteDespesa(despesaId)));
}

void RegistrarDespesa(const TDadosDespesa& dados)
{
    // Kept outside the try block: a failed write must reach the dialog, and without an id there is
    // nothing to print.
    const int id = GravarDespesa(dados);
    try {
        ImprimirComprovanteDespesa(id);
    } catch (const std::exception& e) {
        const QString mensagem = core::Format(kMsgComprovanteDespesaFalhou, core::ExceptionMessage(e));
        core::Logger()->Error(mensagem);
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Erro, mensagem, kTituloAplicacao,
                                          core::TFormaMensagem::Operador);
    }
}

bool LancarDespesa()
{
    return TfrmDlgLanDespesas::Executar([](const TDadosDespesa& dados) { RegistrarDespesa(dados); });
}

bool TSistemaPDV::LancarDespesa()
{
    // The namespace qualifier is required. Inside this method the bare name finds the member
    // itself, and the call would recurse without end.
    return shell::LancarDespesa();
}

} // namespace shell
