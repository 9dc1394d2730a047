#pragma once
// The consumption-tax reform's groups of an NF-e: the selective tax and the IBS and CBS of an
// item, and their totals of the note. Unlike the classic groups every number here is a real:
// the writer decides the printed decimals. Plain groups owned by value, so none is ever absent
// and none is shared: each sphere keeps its own deferral, refund and reduction.
#include <QString>
#include <optional>

#include "core/DateTime.h"
#include "nfe_xml/TabelasDfe.h"
#include "nfe_xml/TabelasNFe.h"

namespace nfe_xml {

// `IS`: written only when `CSTIS` is not none.
struct TgIS
{
    TCSTIS CSTIS = TCSTIS::cstisNenhum;
    QString cClassTribIS;
    double vBCIS = 0.0;
    double pIS = 0.0;
    double pISEspec = 0.0;
    QString uTrib;
    double qTrib = 0.0;
    double vIS = 0.0;
};

// `gDif`: deferral of one sphere.
struct TgDif
{
    double pDif = 0.0;
    double vDif = 0.0;
};

// `gDevTrib`: refund of one sphere.
struct TgDevTrib
{
    double vDevTrib = 0.0;
};

// `gRed`: rate reduction of one sphere.
struct TgRed
{
    double pRedAliq = 0.0;
    double pAliqEfet = 0.0;
};

// `gIBSUF`: the state IBS.
struct TgIBSUF
{
    double pIBSUF = 0.0;
    TgDif gDif;
    TgDevTrib gDevTrib;
    TgRed gRed;
    double vIBSUF = 0.0;
};

// `gIBSMun`: the municipal IBS.
struct TgIBSMun
{
    double pIBSMun = 0.0;
    TgDif gDif;
    TgDevTrib gDevTrib;
    TgRed gRed;
    double vIBSMun = 0.0;
};

// `gCBS`.
struct TgCBS
{
    double pCBS = 0.0;
    TgDif gDif;
    TgDevTrib gDevTrib;
    TgRed gRed;
    double vCBS = 0.0;
};

// `gTribRegular`: the regular taxation beside a special one.
struct TgTribRegular
{
    TCSTIBSCBS CSTReg = TCSTIBSCBS::cstNenhum;
    QString cClassTribReg;
    double pAliqEfetRegIBSUF = 0.0;
    double vTribRegIBSUF = 0.0;
    double pAliqEfetRegIBSMun = 0.0;
    double vTribRegIBSMun = 0.0;
    double pAliqEfetRegCBS = 0.0;
    double vTribRegCBS = 0.0;
};

// `gTribCompraGov`: what would be due outside a government purchase.
struct TgTribCompraGov
{
    double pAliqIBSUF = 0.0;
    double vTribIBSUF = 0.0;
    double pAliqIBSMun = 0.0;
    double vTribIBSMun = 0.0;
    double pAliqCBS = 0.0;
    double vTribCBS = 0.0;
};

// `gIBSCBS`: `vIBS` is declared here but written after the spheres.
struct TgIBSCBS
{
    double vBC = 0.0;
    double vIBS = 0.0;
    TgIBSUF gIBSUF;
    TgIBSMun gIBSMun;
    TgCBS gCBS;
    TgTribRegular gTribRegular;
    TgTribCompraGov gTribCompraGov;
};

// `gMonoPadrao`.
struct TgMonoPadrao
{
    double qBCMono = 0.0;
    double adRemIBS = 0.0;
    double adRemCBS = 0.0;
    double vIBSMono = 0.0;
    double vCBSMono = 0.0;
};

// `gMonoReten`.
struct TgMonoReten
{
    double qBCMonoReten = 0.0;
    double adRemIBSReten = 0.0;
    double vIBSMonoReten = 0.0;
    double adRemCBSReten = 0.0;
    double vCBSMonoReten = 0.0;
};

// `gMonoRet`.
struct TgMonoRet
{
    double qBCMonoRet = 0.0;
    double adRemIBSRet = 0.0;
    double vIBSMonoRet = 0.0;
    double adRemCBSRet = 0.0;
    double vCBSMonoRet = 0.0;
};

// `gMonoDif`.
struct TgMonoDif
{
    double pDifIBS = 0.0;
    double vIBSMonoDif = 0.0;
    double pDifCBS = 0.0;
    double vCBSMonoDif = 0.0;
};

// `gIBSCBSMono`: single-phase fuel taxation.
struct TgIBSCBSMono
{
    TgMonoPadrao gMonoPadrao;
    TgMonoReten gMonoReten;
    TgMonoRet gMonoRet;
    TgMonoDif gMonoDif;
    double vTotIBSMonoItem = 0.0;
    double vTotCBSMonoItem = 0.0;
};

// `gTransfCred`: declared CBS first, written IBS first.
struct TgTransfCred
{
    double vCBS = 0.0;
    double vIBS = 0.0;
};

// `gAjusteCompet`: `competApur` is written as year and month.
struct TgAjusteCompet
{
    std::optional<core::DateTime> competApur;
    double vCBS = 0.0;
    double vIBS = 0.0;
};

// `gEstornoCred`, of an item and of the totals.
struct TgEstornoCred
{
    double vIBSEstCred = 0.0;
    double vCBSEstCred = 0.0;
};

// `gIBSCredPres`, `gCBSCredPres`: the suspended credit is written instead of `vCredPres`
// when it is greater than 0.
struct TgIBSCBSCredPres
{
    double pCredPres = 0.0;
    double vCredPres = 0.0;
    double vCredPresCondSus = 0.0;
};

// `gCredPresOper`.
struct TgCredPresOper
{
    double vBCCredPres = 0.0;
    TcCredPres cCredPres = TcCredPres::cpNenhum;
    TgIBSCBSCredPres gIBSCredPres;
    TgIBSCBSCredPres gCBSCredPres;
};

// `gCredPresIBSZFM`: presumed IBS credit of the Manaus free zone.
struct TCredPresIBSZFM
{
    std::optional<core::DateTime> competApur;
    TTpCredPresIBSZFM tpCredPresIBSZFM = TTpCredPresIBSZFM::tcpNenhum;
    double vCredPresIBSZFM = 0.0;
};

// `IBSCBS` of an item.
struct TIBSCBS
{
    TCSTIBSCBS CST = TCSTIBSCBS::cstNenhum;
    QString cClassTrib;
    TIndicadorOpcional indDoacao = TIndicadorOpcional::ioNenhum;
    TgIBSCBS gIBSCBS;
    TgIBSCBSMono gIBSCBSMono;
    TgTransfCred gTransfCred;
    TgAjusteCompet gAjusteCompet;
    TgEstornoCred gEstornoCred;
    TgCredPresOper gCredPresOper;
    TCredPresIBSZFM gCredPresIBSZFM;
};

// `ISTot`: written only when `vIS` is greater than 0.
struct TISTot
{
    double vIS = 0.0;
};

// `gIBSUF` of the totals.
struct TgIBSUFTot
{
    double vDif = 0.0;
    double vDevTrib = 0.0;
    double vIBSUF = 0.0;
};

// `gIBSMun` of the totals.
struct TgIBSMunTot
{
    double vDif = 0.0;
    double vDevTrib = 0.0;
    double vIBSMun = 0.0;
};

// `gIBS` of the totals.
struct TgIBSTot
{
    TgIBSUFTot gIBSUF;
    TgIBSMunTot gIBSMun;
    double vIBS = 0.0;
    double vCredPres = 0.0;
    double vCredPresCondSus = 0.0;
};

// `gCBS` of the totals.
struct TgCBSTot
{
    double vDif = 0.0;
    double vDevTrib = 0.0;
    double vCBS = 0.0;
    double vCredPres = 0.0;
    double vCredPresCondSus = 0.0;
};

// `gMono` of the totals.
struct TgMono
{
    double vIBSMono = 0.0;
    double vCBSMono = 0.0;
    double vIBSMonoReten = 0.0;
    double vCBSMonoReten = 0.0;
    double vIBSMonoRet = 0.0;
    double vCBSMonoRet = 0.0;
};

// `IBSCBSTot`.
struct TIBSCBSTot
{
    double vBCIBSCBS = 0.0;
    TgIBSTot gIBS;
    TgCBSTot gCBS;
    TgMono gMono;
    TgEstornoCred gEstornoCred;
};

} // namespace nfe_xml
