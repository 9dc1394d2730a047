// The reform groups of an item: the three spheres keep groups of their own, every number is a
// real, and the codes start at none so that nothing is written for an untouched item.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <utility>

#include "nfe_xml/ReformaTributariaNFe.h"

namespace {

using namespace nfe_xml;

// One field of the three spheres, in the order state, municipal, CBS: the spheres are three
// classes of the same shape, so a generic accessor reaches the same field in each.
using CamposEsferas = std::function<std::array<double*, 3>(TgIBSCBS&)>;

template <typename Campo>
CamposEsferas NasEsferas(Campo campo)
{
    return [campo](TgIBSCBS& g) { return std::array<double*, 3>{&campo(g.gIBSUF), &campo(g.gIBSMun), &campo(g.gCBS)}; };
}

TEST(ReformaTributariaNFeTest, EachSphereOwnsItsDeferralRefundAndReduction)
{
    const std::pair<const char*, CamposEsferas> campos[] = {
        {"gDif.pDif", NasEsferas([](auto& s) -> double& { return s.gDif.pDif; })},
        {"gDif.vDif", NasEsferas([](auto& s) -> double& { return s.gDif.vDif; })},
        {"gDevTrib.vDevTrib", NasEsferas([](auto& s) -> double& { return s.gDevTrib.vDevTrib; })},
        {"gRed.pRedAliq", NasEsferas([](auto& s) -> double& { return s.gRed.pRedAliq; })},
        {"gRed.pAliqEfet", NasEsferas([](auto& s) -> double& { return s.gRed.pAliqEfet; })},
    };
    for (const auto& [nome, campo] : campos) {
        for (int alterada = 0; alterada < 3; ++alterada) {
            SCOPED_TRACE(testing::Message() << nome << " set in sphere " << alterada);
            TIBSCBS ibscbs;
            *campo(ibscbs.gIBSCBS)[alterada] = 10.0;
            const auto lidos = campo(ibscbs.gIBSCBS);
            for (int esfera = 0; esfera < 3; ++esfera)
                EXPECT_EQ(*lidos[esfera], esfera == alterada ? 10.0 : 0.0) << "sphere " << esfera;
        }
    }
}

TEST(ReformaTributariaNFeTest, StateDeferralOfTenLeavesTheOtherSpheresAtZero)
{
    TIBSCBS ibscbs;
    ibscbs.gIBSCBS.gIBSUF.gDif.pDif = 10;
    EXPECT_EQ(ibscbs.gIBSCBS.gIBSUF.gDif.pDif, 10.0);
    EXPECT_EQ(ibscbs.gIBSCBS.gIBSMun.gDif.pDif, 0.0);
    EXPECT_EQ(ibscbs.gIBSCBS.gCBS.gDif.pDif, 0.0);
}

TEST(ReformaTributariaNFeTest, UntouchedGroupsWriteNothing)
{
    const TgIS is;
    const TIBSCBS ibscbs;
    const TISTot istot;
    // None of these may be a real code, or every item would carry the groups.
    EXPECT_EQ(CSTISParaTexto(is.CSTIS), "");
    EXPECT_EQ(IndicadorOpcionalParaTexto(ibscbs.indDoacao), "");
    EXPECT_EQ(CSTIBSCBSParaTexto(ibscbs.CST), "");
    EXPECT_EQ(CSTIBSCBSParaTexto(ibscbs.gIBSCBS.gTribRegular.CSTReg), "");
    EXPECT_EQ(CredPresParaTexto(ibscbs.gCredPresOper.cCredPres), "");
    EXPECT_EQ(TipoCredPresIBSZFMParaTexto(ibscbs.gCredPresIBSZFM.tpCredPresIBSZFM), "");
    EXPECT_FALSE(ibscbs.gAjusteCompet.competApur.has_value());
    EXPECT_FALSE(ibscbs.gCredPresIBSZFM.competApur.has_value());
    EXPECT_EQ(istot.vIS, 0.0);
}

TEST(ReformaTributariaNFeTest, NumbersAreRealsNotFourDecimalMoney)
{
    TIBSCBS ibscbs;
    ibscbs.gIBSCBS.vBC = 1.23456;
    ibscbs.gIBSCBS.gCBS.pCBS = 0.123456789;
    ibscbs.gCredPresOper.gIBSCredPres.vCredPresCondSus = 1e-7;
    EXPECT_EQ(ibscbs.gIBSCBS.vBC, 1.23456);
    EXPECT_EQ(ibscbs.gIBSCBS.gCBS.pCBS, 0.123456789);
    EXPECT_EQ(ibscbs.gCredPresOper.gIBSCredPres.vCredPresCondSus, 1e-7);
    EXPECT_EQ(ibscbs.gCredPresOper.gCBSCredPres.vCredPresCondSus, 0.0);
}

} // namespace
