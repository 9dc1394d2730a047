#pragma once
// The São Paulo shop's NFC-e the writer tests start from: a complete header with a fixed
// numeric code, no items and no payment. Each test adds what it checks.
#include "core/DateTime.h"
#include "nfe_xml/NFe.h"

namespace nfe_exemplo {

inline void PreencherNFCe(nfe_xml::TNFe& n)
{
    using namespace nfe_xml;
    n.infNFe.versao = 4.0;
    n.ide.cUF = 35;
    n.ide.cNF = 40404040;
    n.ide.natOp = "VENDA";
    n.ide.mod = 65;
    n.ide.serie = 1;
    n.ide.nNF = 123;
    n.ide.dhEmi = core::DateTime::encodeDateTime(2024, 5, 10, 14, 30, 0, 0);
    n.ide.tpNF = TTipoNF::tnSaida;
    n.ide.cMunFG = 3550308;
    n.ide.tpImp = TDfeTipoImpressao::tiNFCe;
    n.ide.indFinal = TConsumidorFinal::cfConsumidorFinal;
    n.ide.indPres = TPresencaComprador::pcPresencial;
    n.ide.verProc = "DfeNFe";
    n.Emit.CNPJCPF = "11222333000181";
    n.Emit.xNome = "Loja Exemplo Ltda";
    n.Emit.enderEmit.xLgr = "RUA DAS FLORES";
    n.Emit.enderEmit.nro = "100";
    n.Emit.enderEmit.xBairro = "CENTRO";
    n.Emit.enderEmit.cMun = 3550308;
    n.Emit.enderEmit.xMun = "SAO PAULO";
    n.Emit.enderEmit.UF = "SP";
    n.Emit.enderEmit.CEP = 1001000;
    n.Emit.IE = "123456789110";
    n.Emit.CRT = TRegimeTributario::crtSimplesNacional;
}

} // namespace nfe_exemplo
