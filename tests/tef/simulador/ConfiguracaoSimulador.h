#pragma once
// The TEF service's settings for a payment client played by the simulator in `pasta`: short
// polls, no voucher pause, the client never started by the service.
#include <QString>

#include "core/Bundle.h"

inline core::IConfigurationPtr ConfiguracaoTefSimulador(const QString& pasta, int tempoMaxResposta)
{
    auto c = core::TConfiguration::Create();
    c->SetString(QStringLiteral("tef.cfg.pasta_gp"), pasta);
    c->SetString(QStringLiteral("tef.cfg.nome_automacao"), QStringLiteral("VENDALUX"));
    c->SetInteger(QStringLiteral("tef.cfg.capacidades_automacao"), 207);
    c->SetInteger(QStringLiteral("tef.cfg.tempo_entre_tentativas"), 1);
    c->SetInteger(QStringLiteral("tef.cfg.qtde_tentativas"), 2000);
    c->SetInteger(QStringLiteral("tef.cfg.tempo_destaque_comprovante"), 0);
    c->SetInteger(QStringLiteral("tef.cfg.tempo_max_resposta"), tempoMaxResposta);
    c->SetString(QStringLiteral("tef.cfg.ativar_gp_auto"), QStringLiteral("False"));
    return c;
}
