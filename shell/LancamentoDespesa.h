#pragma once
// An expense paid in cash from the till: the expense row with its cash payment and the
// till's outgoing movement, written as one unit of work on the default transaction, then the
// expense receipt. The options menu calls LancarDespesa.
#include <QString>
#include <functional>

#include "core/JsonValue.h"
#include "core/Servicos.h"
#include "core/Variant.h"

namespace shell {

inline const QString kMsgSaldoIndisponivel = QStringLiteral("Saldo indisponível");
inline const QString kMsgCentroCustoNaoInformado =
    QStringLiteral("O centro de custo não foi informado. Verifique e tente novamente");
inline const QString kMsgCentroCustoNaoCadastrado = QStringLiteral("Centro de custo não cadastrado");
inline const QString kMsgCategoriaInvalida = QStringLiteral("Informe uma categoria válida e tente novamente");
inline const QString kMsgNumDocInvalido =
    QStringLiteral("Informe um número de documento válido e tente novamente");
inline const QString kMsgComprovanteDespesaFalhou =
    QStringLiteral("A despesa foi registrada, mas o comprovante não foi impresso:\r\n%s");
inline const QString kMsgComprovanteDespesaIndisponivel =
    QStringLiteral("O comprovante de despesa não está disponível nesta versão.");
// The expense's value in the refusals of a negative amount or one above core::kValorMaximo.
inline const QString kCampoValorDespesa = QStringLiteral("Valor da despesa");

// What the expense dialog hands over.
struct TDadosDespesa
{
    double valor = 0;
    QString descricao;
    QString observacoes;
    QString numDoc;
    core::Variant categoria = core::Variant::null(); // CATEGORIA.acodcategoria
    int codCentroCustos = 0;                          // CENTRO_CUSTOS.codigo
};

// The id of the cost centre with the code; Null when there is none (or the code is 0 or
// less). Read on the lookup session.
core::Variant IdCentroCustos(int codigo);
// Its description; Null when there is none.
core::Variant DescricaoCentroCustos(int codigo);

// Writes the expense (number from the company's "DESPESAS" sequence, id from
// GEN_DESPESAS_ID, this run's attachment row so the receipt names the operator), its cash
// payment and the till movement TOperacaoCaixa::kDespesa out of cash, and commits; any failure rolls the three
// back together and propagates. A cost centre that does not exist raises
// core::ERecNotFoundError kMsgCentroCustoNaoCadastrado; a negative value or one above the
// ceiling core::EValidationError, before the number is drawn. Returns the expense id. Prints
// nothing.
int GravarDespesa(const TDadosDespesa& dados);

// The receipt data document of the stored expense (company, movement, expense, operator of
// the attachment that wrote it, till, payments).
core::JsonValue ObterDadosComprovanteDespesa(int despesaId);

// The receipt text builder of an expense; without one registered, printing
// an expense receipt raises core::EOperacaoInvalida kMsgComprovanteDespesaIndisponivel.
using TGeradorComprovanteDespesa = std::function<QString(const core::JsonValue& dados)>;
inline constexpr core::TChaveServico<TGeradorComprovanteDespesa> kGeradorComprovanteDespesa{
    "comprovante de despesa"};
// Registers the expense receipt builder (printing::TComprovanteDespesa, on the station's
// till-printer settings) under kGeradorComprovanteDespesa.
void RegistrarGeradorComprovanteDespesa();

// The receipt of the expense on the till printer; true when it printed.
bool ImprimirComprovanteDespesa(int despesaId);

// The dialog's confirm handler: GravarDespesa, then the receipt. The expense is committed
// before the receipt, so a receipt that fails is reported (kMsgComprovanteDespesaFalhou)
// and never raised: the dialog closes and the operator cannot book the expense twice.
void RegistrarDespesa(const TDadosDespesa& dados);

// The options menu's entry: the expense dialog with RegistrarDespesa as its confirm
// handler; true when it closed with OK.
bool LancarDespesa();

// The expense's refusals and a receipt failure are told through core::MensagensOperador(), in
// the operator box of an error under the application title.

} // namespace shell
