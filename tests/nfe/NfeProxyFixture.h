#pragma once
// The sending proxy's tests on a database: the company's situation-query parameters, and
// the pauses between queries recorded instead of slept.
#include <vector>

#include "../records/RecordsFixture.h"
#include "data/Config.h"
#include "nfe/NfeProxy.h"

class NfeProxyFixture : public RecordsFixture
{
protected:
    // NumMaxTentativasWS and IntervaloEntreConsultasWS, as the company module reads them.
    void Parametros(int tentativas, int intervalo)
    {
        ExecCommitted(QStringLiteral("update TABPARAM set NUMMAXTENTATIVASWS = %1, INTERVALOENTRECONSULTASWS = %2 "
                                     "where ACODEMPRESA = '01'")
                          .arg(tentativas)
                          .arg(intervalo));
        data::FreeConfig();
        data::CreateConfig(QStringLiteral("01"));
    }

    std::vector<int> pausas;
    nfe::TPausaNfeTemporaria pausa{[this](int ms) { pausas.push_back(ms); }};
};
