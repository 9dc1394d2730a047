#pragma once
// The till options menu's actions by number: the operator types "/", the number and Enter,
// and the number names the action in the enabled-state table, the permissions and the
// actions other units register.

namespace shell {

enum TAcaoMenu : int
{
    amAbrirCaixa = 1,
    amStatusCaixa = 2,
    amSuprimento = 3,
    amSangria = 4,
    amFecharCaixa = 5,
    amConsultarCreditoCliente = 6,
    amConsultarCliente = 7,
    amFecharMenu = 8,
    amSairSistema = 9,
    amFinalizarEntrega = 10,
    amRecebimentoConta = 11,
    amPagamentoConta = 12,
    amLancamentoDespesa = 13,
    amLancamentoAdiantamento = 14,
    amRessarcimento = 15,
    amRecebimentoContasEmLote = 16,
    amEmitirCupomRomaneio = 17,
    amReimprimirCupom = 90,
    amReimprimirFechamento = 91,
    amBloquearCaixa = 92,
    amTefAdmin = 93,
    amEntradaOperador = 94,
    amSaidaOperador = 95,
    amCancelarCupom = 98,
    amConfiguracoes = 99,
};

} // namespace shell
