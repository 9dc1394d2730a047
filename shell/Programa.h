#pragma once
// The program's entry routine: the single-instance lock, the station settings, the log
// level, the theme and the splash, the main data module (the whole start-up), the login,
// the message loop and the shut-down.
#include <QString>
#include <functional>

#include "core/Servicos.h"

namespace shell {

inline const QString kMsgInstanciaUnica = QStringLiteral("Só é permitida uma instância da aplicação");
inline const QString kTituloCaixa = QStringLiteral("Caixa");

// Runs the till. Makes the application object unless one exists (tests drive the routine
// inside theirs). 0 when the program ran and ended normally (a cancelled or refused login
// included), 1 when the start-up stopped (second copy, settings, log level, theme, a start-up
// sequence that did not complete).
int ExecutarPrograma(int argc, char** argv);

// The login step; true when the operator is logged in. Without one registered, the program's
// login (EfetuarLogin).
using TEtapaLogin = std::function<bool()>;
inline constexpr core::TChaveServico<TEtapaLogin> kEtapaLogin{"etapa de login"};

// The station setting "log.log_level" turned into the logger's level; raises
// core::EArgumentoInvalido "LogLevel inválido" for a name outside the list ("OFF" too).
void ConfigurarLog();

} // namespace shell
