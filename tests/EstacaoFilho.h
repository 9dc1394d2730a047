#pragma once
// The start of a test's child program: the station settings file, the database, company "01"
// and its parameters, as the program's start-up makes them.
#include <QString>

#include "core/VarConst.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Empresas.h"
#include "data/LocalConfig.h"

inline void IniciarEstacaoFilho(const QString& arquivoConfig, const QString& banco)
{
    core::InitVarConst();
    core::SetArquivoConfigLocal(arquivoConfig);
    data::CreateLocalConfig();
    data::CreateConnection().SetDatabaseName(banco);
    data::Connection().Open();
    data::CreateConsultaFactory();
    data::CreateEmpresas();
    data::CreateConfig(QStringLiteral("01"));
}
