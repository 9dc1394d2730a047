#pragma once
// The till facade's calls that the start-up makes and that later parts of the till
// provide: the station set-up in first-use mode, the start-up check of the POS terminals'
// card administrators and the creation of the sale screen. Each is registered under its key
// by the part that builds it (the till facade, while it exists); until then the start-up
// says so to the operator and changes nothing.
#include <QString>
#include <functional>

#include "core/Servicos.h"

class QWidget;

namespace shell {

// The station set-up dialog in first-use mode; false when the operator cancelled it.
using TConfiguracaoInicial = std::function<bool()>;
// Raises core::EValidationError (its message ends with "O caixa ficará bloqueado") when an
// active POS terminal's card administrator is not usable.
using TValidarAdmCartaoPOS = std::function<void()>;
// Creates the sale screen, which becomes the main form; the application owns it.
using TCriarTelaVenda = std::function<QWidget*()>;

inline constexpr core::TChaveServico<TConfiguracaoInicial> kConfiguracaoInicial{"configuração inicial do caixa"};
inline constexpr core::TChaveServico<TValidarAdmCartaoPOS> kValidarAdmCartaoPOS{
    "verificação das administradoras de cartão dos POS"};
inline constexpr core::TChaveServico<TCriarTelaVenda> kCriarTelaVenda{"criação da tela de venda"};

// The messages shown while a call is not available.
inline const QString kMsgConfiguracaoInicialIndisponivel = QStringLiteral(
    "A configuração inicial do caixa ainda não está disponível nesta versão do programa.\r\n"
    "Configure a estação no arquivo vx_config.ini e reinicie o caixa.");
inline const QString kMsgValidacaoPOSIndisponivel = QStringLiteral(
    "A verificação das administradoras de cartão dos POS ainda não está disponível nesta versão do programa.\r\n"
    "Os recebimentos das administradoras não serão verificados.");
inline const QString kMsgTelaVendaIndisponivel = QStringLiteral(
    "A tela de venda não pôde ser criada.\r\nO caixa será encerrado.");

// The facade's calls. Without a registration: the set-up shows its message and answers
// true (the start-up goes on with the settings as they are); the POS check shows its
// message and logs it at WARN when the company generates card receivables (TABPARAM
// gerar_cr_adm_cartao), and does nothing otherwise, never blocking the till; the sale
// screen is not created (null), and the program says so after the login.
bool ConfiguracaoInicial();
void ValidarAdmCartaoPOS();
QWidget* CriarTelaVenda();
// The sale screen made by CriarTelaVenda in this run (null when none).
QWidget* TelaVenda();
void EsquecerTelaVenda();

} // namespace shell
