// The ICMS of one item: the group chosen from the issuer's regime and the item's code, then
// walked from one table of steps. A block is a step spanning the steps after it, written
// whole or not at all, so a nested sequence never comes out half or outside its parent.
#include <span>
#include <string_view>

#include "nfe_xml/NFeXmlWriter.h"

namespace nfe_xml {

namespace {

using T = TTipoCampoXml;

// A field carries one of the concrete kinds. Padrao comes first so that a step which says nothing
// about its kind falls back to the kind in kCampos.
enum class Tipo : std::uint8_t {
    Padrao, // the field's own kind (in a step only)
    Texto,
    Dec2,
    Dec4,
    Taxa, // the writer's percentage format
};

// One entry describes one XML tag however many groups use it. Either valor or texto is set and the
// other is null; the writer tests texto first and reads valor when texto is null.
struct Campo
{
    const char* tag;
    // Ids repeat across entries: vBC and qBCMono both carry N15, vBCFCPSTRet and vICMSDeson both
    // N27a. An id therefore can't serve as a lookup key; the tag does.
    const char* id;
    Tipo tipo;
    // Length limits handed to AddNode. A step may replace max but has no way to replace min.
    int min;
    int max;
    const char* descricao;
    // Pointer to a member of TICMS, applied to the item's record at writing time, so one constant
    // table serves every item.
    Currency TICMS::* valor;
    QString (*texto)(const TICMS&);
};

// These small functions give each text field the same signature, so the table can hold a plain
// function pointer. Enumerated values pass through their converter; UFST and cBenefRBC are already
// strings and are returned as they stand.
QString TextoOrig(const TICMS& i) { return OrigemMercadoriaParaTexto(i.orig); }
QString TextoCST(const TICMS& i) { return CSTIcmsParaTexto(i.CST); }
QString TextoCSOSN(const TICMS& i) { return CSOSNIcmsParaTexto(i.CSOSN); }
QString TextoModBC(const TICMS& i) { return ModBCParaTexto(i.modBC); }
QString TextoModBCST(const TICMS& i) { return ModBCSTParaTexto(i.modBCST); }
QString TextoMotDes(const TICMS& i) { return MotDesICMSParaTexto(i.motDesICMS); }
QString TextoMotDesST(const TICMS& i) { return MotDesICMSParaTexto(i.motDesICMSST); }
QString TextoIndDeduz(const TICMS& i) { return IndicadorOpcionalParaTexto(i.indDeduzDeson); }
QString TextoMotRedAdRem(const TICMS& i) { return MotRedAdRemParaTexto(i.motRedAdRem); }
QString TextoUFST(const TICMS& i) { return i.UFST; }
QString TextoCBenef(const TICMS& i) { return i.cBenefRBC; }

#define TXT(tag, id, min, max, desc, f) Campo{tag, id, Tipo::Texto, min, max, desc, nullptr, f}
// The tag is given unquoted because it is used twice, as the XML name and as the TICMS member. A
// misspelt numeric field thus fails to compile, while a misspelt tag in a step list shows up when
// CampoDe throws.
#define NUM(tag, id, tipo, max, desc) Campo{#tag, id, Tipo::tipo, 1, max, desc, &TICMS::tag, nullptr}

// The order of entries here has no effect on the XML, since the step lists below set the order of
// the output. Tags must stay unique, because CampoDe returns the first match.
const Campo kCampos[] = {
    TXT("orig", "N11", 1, 1, "Origem da mercadoria", TextoOrig),
    TXT("CST", "N12", 2, 2, "Código da situação tributária ", TextoCST),
    TXT("CSOSN", "N12a", 3, 3, "Código de Situação da Operação – Simples Nacional", TextoCSOSN),
    TXT("modBC", "N13", 1, 1, "Modalidade de determinação da BC do ICMS", TextoModBC),
    NUM(pRedBC, "N14", Taxa, 7, "Percentual da Redução de BC"),
    TXT("cBenefRBC", "N14a", 8, 10, "Código de Benefício Fiscal na UF aplicado ao item quando houver RBC.",
        TextoCBenef),
    NUM(vBC, "N15", Dec2, 15, "Valor da BC do ICMS"),
    NUM(pICMS, "N16", Taxa, 7, "Alíquota do imposto"),
    NUM(vICMSOp, "N16a", Dec2, 15, "Valor do ICMS"),
    NUM(pDif, "N16b", Taxa, 7, "Percentual do diferimento"),
    NUM(vICMSDif, "N16c", Dec2, 15, "Valor do ICMS"),
    NUM(vICMS, "N17", Dec2, 15, "Valor do ICMS"),
    NUM(vBCFCP, "N17a", Dec2, 15, "Valor da Base de Cálculo do FCP"),
    NUM(pFCP, "N17b", Taxa, 7, "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"),
    NUM(vFCP, "N17c", Dec2, 15, "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"),
    NUM(pFCPDif, "N17d", Taxa, 7, "Percentual do diferimento do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"),
    NUM(vFCPDif, "N17e", Dec2, 15, "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP) diferido"),
    NUM(vFCPEfet, "N17f", Dec2, 15, "Valor efetivo do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"),
    TXT("modBCST", "N18", 1, 1, "Modalidade de determinação da BC do ICMS ST", TextoModBCST),
    NUM(pMVAST, "N19", Taxa, 7, "Percentual da margem de valor Adicionado do ICMS ST"),
    NUM(pRedBCST, "N20", Taxa, 7, "Percentual da Redução de BC do ICMS ST"),
    NUM(vBCST, "N21", Dec2, 15, "Valor da BC do ICMS ST"),
    NUM(pICMSST, "N22", Taxa, 7, "Alíquota do imposto do ICMS ST"),
    NUM(vICMSST, "N23", Dec2, 15, "Valor do ICMS Substituição Tributaria"),
    NUM(vBCFCPST, "N23a", Dec2, 15, "Valor da Base de Cálculo do FCP por Substituição Tributária"),
    NUM(pFCPST, "N23b", Taxa, 7, "Percentual do FCP retido por Substituição Tributária"),
    NUM(vFCPST, "N23d", Dec2, 15, "Valor do FCP retido por Substituição Tributária"),
    TXT("UFST", "N24", 2, 2, "UF para qual é devido o ICMS ST", TextoUFST),
    NUM(pBCOp, "N25", Taxa, 7, "Percentual da BC operação própria"),
    NUM(vBCSTRet, "N26", Dec2, 15, "Valor da BC do ICMS ST Retido"),
    NUM(pST, "N26.1", Taxa, 7, "Alíquota suportada pelo Consumidor Final"),
    NUM(vICMSSubstituto, "N26b", Dec2, 15, "Valor do ICMS Substituto"),
    NUM(vICMSSTRet, "N27", Dec2, 15, "Valor do ICMS Substituição Tributaria Retido"),
    NUM(vBCFCPSTRet, "N27a", Dec2, 15, "Valor da Base de Cálculo do FCP por Substituição Tributária"),
    NUM(pFCPSTRet, "N27b", Taxa, 7, "Percentual do FCP retido anteriormente por Substituição Tributária"),
    NUM(vFCPSTRet, "N27d", Dec2, 15, "Valor do FCP retido por Substituição Tributária"),
    NUM(vICMSDeson, "N27a", Dec2, 15, "Valor do ICMS Desoneração"),
    TXT("motDesICMS", "N28", 1, 2, "Motivo da desoneração do ICMS", TextoMotDes),
    TXT("indDeduzDeson", "N28b", 1, 1, "", TextoIndDeduz),
    NUM(pCredSN, "N29", Taxa, 7, "Alíquota aplicável de cálculo do crédito (Simples Nacional)."),
    NUM(vCredICMSSN, "N30", Dec2, 15,
        "Valor crédito do ICMS que pode ser aproveitado nos termos do art. 23 da LC 123 (Simples Nacional)"),
    NUM(vBCSTDest, "N31", Dec2, 15, "BC do ICMS ST da UF de destino"),
    NUM(vICMSSTDest, "N32", Dec2, 15, "Valor do ICMS Substituição Tributaria da UF de Destino"),
    NUM(vICMSSTDeson, "N33a", Dec2, 15, "Valor do ICMS- ST desonerado"),
    TXT("motDesICMSST", "N33b", 1, 2, "Motivo da desoneração do ICMS- ST", TextoMotDesST),
    NUM(pRedBCEfet, "N34", Taxa, 7, "Percentual de redução da base de cálculo efetiva"),
    NUM(vBCEfet, "N35", Dec2, 15, "Valor da base de cálculo efetiva"),
    NUM(pICMSEfet, "N36", Taxa, 7, "Alíquota do ICMS efetiva"),
    NUM(vICMSEfet, "N37", Dec2, 15, "Valor do ICMS efetivo"),
    NUM(qBCMono, "N15", Dec4, 15, "Quantidade tributada"),
    NUM(adRemICMS, "N15", Dec4, 5, "Alíquota ad rem do imposto"),
    NUM(vICMSMono, "N17", Dec2, 15, "Valor do ICMS próprio"),
    NUM(qBCMonoReten, "N15", Dec4, 15, "Quantidade tributada sujeita a retenção"),
    NUM(adRemICMSReten, "N15", Dec4, 5, "Alíquota ad rem do imposto com retenção "),
    NUM(vICMSMonoReten, "N17", Dec2, 15, "Valor do ICMS com retenção"),
    NUM(pRedAdRem, "N15", Dec2, 5, "Percentual de redução do valor da alíquota adrem do ICMS"),
    TXT("motRedAdRem", "N33b", 1, 1, "Motivo da redução do adrem", TextoMotRedAdRem),
    NUM(vICMSMonoOp, "N15", Dec2, 15, "Valor do ICMS da operação"),
    NUM(vICMSMonoDif, "N43", Dec2, 15, "Valor do ICMS diferido"),
    NUM(qBCMonoRet, "N15", Dec4, 15, "Quantidade tributada retida anteriormente"),
    NUM(adRemICMSRet, "N15", Dec4, 5, "Alíquota ad rem do imposto retido anteriormente"),
    NUM(vICMSMonoRet, "N17", Dec2, 15, "Valor do ICMS retido anteriormente"),
};

#undef TXT
#undef NUM

// Finds a field by comparing the text of the tag, not the pointer. The reference returned points
// into the static table, so it stays valid for the whole run.
const Campo& CampoDe(std::string_view tag)
{
    for (const Campo& c : kCampos) {
        if (tag == c.tag)
            return c;
    }
    // Only the table below names fields, so this is a slip of the table itself.
    throw EDfeException(QStringLiteral("Campo de ICMS desconhecido: ") + QString::fromUtf8(tag.data(), tag.size()));
}

// What the conditions of one writing read.
struct Contexto
{
    // A reference to the item's own record, not a copy, so a Contexto must not outlive the note it
    // was built from.
    const TICMS& icms;
    int versao;
    int cUF;
    // Already resolved against the environment, and for 906 against the final consumer flag too,
    // so the conditions can read both flags directly.
    bool forca938;
    bool forca906;
};

using Teste = bool (*)(const Contexto&);

// Occurrence of a step: required, optional, required only in the states that demand the
// deferral values (Rio de Janeiro and Paraná), required only while the 938 option is in force.
enum class Oc : std::uint8_t { Obrig, Opc, Estado, Forca938 };

// Steps are written with designated initializers, which must follow the order of these members:
// .se before .bloco, .id before .tipo. Whatever a step leaves out keeps the default here, and the
// defaults of id, tipo, max and descricao mean "take it from kCampos".
struct Passo
{
    const char* tag = nullptr; // nothing: the header of a block
    Oc oc = Oc::Obrig;
    Teste se = nullptr;  // written only when this holds
    // Counts entries, not fields written: a nested header and a field whose own condition fails
    // both count. Adding or removing a step inside a block means changing this number, and that of
    // any block around it, or the skip lands in the wrong place.
    int bloco = 0;       // a header: how many of the following steps it spans
    const char* id = nullptr;
    Tipo tipo = Tipo::Padrao;
    int max = 0;
    const char* descricao = nullptr;
};

// Strictly greater than zero, so a zero and a negative value both count as not filled in.
bool Pos(Currency c) { return c > Currency(); }
template <typename... C>
bool AlgumPos(C... c)
{
    return (Pos(c) || ...);
}

bool De400(const Contexto& c) { return c.versao >= 400; }
bool Antes200(const Contexto& c) { return c.versao < 200; }
bool Fcp(const Contexto& c) { return c.versao >= 400 && AlgumPos(c.icms.vBCFCP, c.icms.pFCP, c.icms.vFCP); }
// Leaves vBCFCP out of the test, unlike Fcp, because the block in k00 writes just pFCP and vFCP. A
// base alone must not open a block that has no place for it.
bool Fcp00(const Contexto& c) { return c.versao >= 400 && AlgumPos(c.icms.pFCP, c.icms.vFCP); }
bool FcpSt(const Contexto& c) { return c.versao >= 400 && AlgumPos(c.icms.vBCFCPST, c.icms.pFCPST, c.icms.vFCPST); }
bool Deson310(const Contexto& c) { return c.versao >= 310 && Pos(c.icms.vICMSDeson); }
bool Deson300(const Contexto& c) { return c.versao >= 300 && Pos(c.icms.vICMSDeson); }
bool DesonSt(const Contexto& c) { return c.versao >= 400 && Pos(c.icms.vICMSSTDeson); }
// The complement of the version test in Deson310, so at most one of the two exemption blocks of
// k40 is written for a given layout version.
bool Antigo40(const Contexto& c) { return c.versao < 310; }
// Needs no version test of its own: it is read inside the block that Antigo40 already guards. The
// reason is written when vICMS is above zero.
bool MotAntigo40(const Contexto& c) { return Pos(c.icms.vICMS); }
// The version limit applies to the forced case too. At 400 with all four values zero, the block is
// skipped unless forca938 holds, and then it is written with its zeros.
bool Retido(const Contexto& c)
{
    const TICMS& i = c.icms;
    return c.versao >= 200 && (AlgumPos(i.vBCSTRet, i.pST, i.vICMSSubstituto, i.vICMSSTRet) || c.forca938);
}
bool FcpStRet(const Contexto& c) { return AlgumPos(c.icms.vBCFCPSTRet, c.icms.pFCPSTRet, c.icms.vFCPSTRet); }
// Split from FcpStRet because kST uses the test without a version limit, while k60 and kSN500 need
// 400 or later. Efetivo and Efetivo400 are split for the same reason.
bool FcpStRet400(const Contexto& c) { return c.versao >= 400 && FcpStRet(c); }
bool Efetivo(const Contexto& c)
{
    const TICMS& i = c.icms;
    return AlgumPos(i.pRedBCEfet, i.vBCEfet, i.pICMSEfet, i.vICMSEfet) || c.forca906;
}
bool Efetivo400(const Contexto& c) { return c.versao >= 400 && Efetivo(c); }
bool Proprio(const Contexto& c) { return AlgumPos(c.icms.vBC, c.icms.vICMS); }
// A positive rate is enough here, even with base and value at zero. StSN900 ignores the rate, so
// the same figures open the ST block in k90 but not in kSN900.
bool St90(const Contexto& c) { return AlgumPos(c.icms.vBCST, c.icms.vICMSST, c.icms.pICMSST); }
bool StSN900(const Contexto& c) { return AlgumPos(c.icms.vBCST, c.icms.vICMSST); }
bool CredSN900(const Contexto& c) { return Pos(c.icms.pCredSN); }
// The step that uses this has the occurrence Estado, yet the condition is tested first. With
// dbiNenhum the tag is left out even in the two states that demand the other values.
bool ModBC51(const Contexto& c) { return c.icms.modBC != TDeterminacaoBaseICMS::dbiNenhum; }
bool FcpDif51(const Contexto& c)
{
    return c.versao >= 400 && AlgumPos(c.icms.pFCPDif, c.icms.vFCPDif, c.icms.vFCPEfet);
}
bool RedAdRem(const Contexto& c) { return Pos(c.icms.pRedAdRem); }

// Runs shared by several groups.
#define ORIG_CST {.tag = "orig"}, {.tag = "CST"}
#define PROPRIO {.tag = "modBC"}, {.tag = "vBC"}, {.tag = "pICMS"}, {.tag = "vICMS"}
// Expands to four entries, the header and its three fields. A block that encloses this run has to
// add 4 to its span, not 3.
#define FCP(teste) {.se = teste, .bloco = 3}, {.tag = "vBCFCP"}, {.tag = "pFCP"}, {.tag = "vFCP"}
// Six entries with no header, so the run is unconditional unless a list puts a header in front of
// it, as kSN900 does.
#define ST {.tag = "modBCST"}, {.tag = "pMVAST", .oc = Oc::Opc}, {.tag = "pRedBCST", .oc = Oc::Opc}, \
           {.tag = "vBCST"}, {.tag = "pICMSST"}, {.tag = "vICMSST"}
#define FCP_ST {.se = FcpSt, .bloco = 3}, {.tag = "vBCFCPST"}, {.tag = "pFCPST"}, {.tag = "vFCPST"}
// The last step has its own condition inside the block. At version 310 the block gives vICMSDeson
// and motDesICMS; from 400 on indDeduzDeson joins them as an optional field.
#define DESON(teste) {.se = teste, .bloco = 3}, {.tag = "vICMSDeson"}, {.tag = "motDesICMS"}, \
                     {.tag = "indDeduzDeson", .oc = Oc::Opc, .se = De400}
#define DESON_ST {.se = DesonSt, .bloco = 2}, {.tag = "vICMSSTDeson"}, {.tag = "motDesICMSST"}
// Between versions 200 and 399 the two inner steps drop out, leaving vBCSTRet and vICMSSTRet. From
// 400 on all four are visited, and vICMSSubstituto is required just while forca938 holds.
#define RETIDO(idPST) {.se = Retido, .bloco = 4}, {.tag = "vBCSTRet"}, \
                      {.tag = "pST", .se = De400, .id = idPST}, \
                      {.tag = "vICMSSubstituto", .oc = Oc::Forca938, .se = De400}, {.tag = "vICMSSTRet"}
// A null idV keeps the id from kCampos, N27d; kST passes N27c instead.
#define FCP_ST_RET(teste, idV) {.se = teste, .bloco = 3}, {.tag = "vBCFCPSTRet"}, {.tag = "pFCPSTRet"}, \
                               {.tag = "vFCPSTRet", .id = idV}
#define EFETIVO(teste) {.se = teste, .bloco = 4}, {.tag = "pRedBCEfet"}, {.tag = "vBCEfet"}, \
                       {.tag = "pICMSEfet"}, {.tag = "vICMSEfet"}
#define CRED_SN {.tag = "pCredSN"}, {.tag = "vCredICMSSN"}

const Passo k00[] = {ORIG_CST, PROPRIO, {.se = Fcp00, .bloco = 2}, {.tag = "pFCP"}, {.tag = "vFCP"}};
const Passo k10[] = {ORIG_CST, PROPRIO, FCP(Fcp), ST, FCP_ST, DESON_ST};
// The reduction comes after vBC here, while k20 and k70 put it before. Its kind and max are
// replaced together because a Taxa field takes its max from the writer's percentage format, which
// would discard a max set alone.
const Passo kPart10[] = {ORIG_CST,
                         {.tag = "modBC"},
                         {.tag = "vBC"},
                         {.tag = "pRedBC", .oc = Oc::Opc, .tipo = Tipo::Dec2, .max = 5},
                         {.tag = "pICMS"},
                         {.tag = "vICMS"},
                         ST,
                         FCP_ST,
                         {.tag = "pBCOp"},
                         {.tag = "UFST"}};
const Passo k20[] = {ORIG_CST,      {.tag = "modBC"}, {.tag = "pRedBC"}, {.tag = "vBC"}, {.tag = "pICMS"},
                     {.tag = "vICMS"}, FCP(Fcp),        DESON(Deson310)};
const Passo k30[] = {ORIG_CST, ST, FCP_ST, DESON(Deson310)};
// Two blocks for two generations of the layout. Below 310 the value goes in vICMS with a
// one-character reason; from 310 on it goes in vICMSDeson with a reason of up to two characters,
// under ids of this group's own.
const Passo k40[] = {ORIG_CST,
                     {.se = Antigo40, .bloco = 2},
                     {.tag = "vICMS", .oc = Oc::Opc},
                     {.tag = "motDesICMS", .oc = Oc::Opc, .se = MotAntigo40, .max = 1},
                     {.se = Deson310, .bloco = 3},
                     {.tag = "vICMSDeson", .id = "N13a"},
                     {.tag = "motDesICMS", .id = "N13b"},
                     {.tag = "indDeduzDeson", .oc = Oc::Opc, .se = De400, .id = "N13c"}};
// Most fields pass occurrence 1 in the two demanding states and 0 elsewhere. cBenefRBC is optional
// everywhere, and the FCP blocks depend on version and values, not on the state.
const Passo k51[] = {ORIG_CST,
                     {.tag = "modBC", .oc = Oc::Estado, .se = ModBC51},
                     {.tag = "pRedBC", .oc = Oc::Estado},
                     {.tag = "cBenefRBC", .oc = Oc::Opc},
                     {.tag = "vBC", .oc = Oc::Estado},
                     {.tag = "pICMS", .oc = Oc::Estado},
                     {.tag = "vICMSOp", .oc = Oc::Estado},
                     {.tag = "pDif", .oc = Oc::Estado},
                     {.tag = "vICMSDif", .oc = Oc::Estado},
                     {.tag = "vICMS", .oc = Oc::Estado},
                     FCP(Fcp),
                     {.se = FcpDif51, .bloco = 3},
                     {.tag = "pFCPDif"},
                     {.tag = "vFCPDif"},
                     {.tag = "vFCPEfet", .oc = Oc::Opc}};
// Retido needs version 200 or later and Antes200 a lower one, so the two ST blocks exclude each
// other. The older one has no test on values: its two fields are required even when zero.
const Passo k60[] = {ORIG_CST,
                     RETIDO("N26.1"),
                     {.se = Antes200, .bloco = 2},
                     {.tag = "vBCST"},
                     {.tag = "vICMSST"},
                     FCP_ST_RET(FcpStRet400, nullptr),
                     EFETIVO(Efetivo400)};
// The exemption block opens from version 300 here, through Deson300, where the other lists use
// 310.
const Passo k70[] = {ORIG_CST,        {.tag = "modBC"}, {.tag = "pRedBC"}, {.tag = "vBC"},      {.tag = "pICMS"},
                     {.tag = "vICMS"}, FCP(Fcp),        ST,                 FCP_ST, DESON(Deson300), DESON_ST};
// Own ICMS and ST are optional sequences here, each holding its FCP run.
#define PROPRIO_90(...) {.se = Proprio, .bloco = 5 __VA_ARGS__}, {.tag = "modBC"}, {.tag = "vBC"}, \
                        {.tag = "pRedBC", .oc = Oc::Opc}, {.tag = "pICMS"}, {.tag = "vICMS"}
// The extra argument is pasted after the number to widen the span. ST_90(St90, +4) gives 6 + 4 =
// 10: the six ST fields, then the FCP_ST header and its three fields.
#define ST_90(teste, ...) {.se = teste, .bloco = 6 __VA_ARGS__}, {.tag = "modBCST"}, \
                          {.tag = "pMVAST", .oc = Oc::Opc, .tipo = Tipo::Dec2, .max = 5}, \
                          {.tag = "pRedBCST", .oc = Oc::Opc}, {.tag = "vBCST"}, {.tag = "pICMSST"}, {.tag = "vICMSST"}
// The own ICMS header spans 5 + 4 = 9 steps, so it encloses the FCP run. When vBC and vICMS are
// both zero the walk jumps to the ST header, and the FCP fields are left out even if vFCP is
// positive.
const Passo k90[] = {ORIG_CST, PROPRIO_90(+4), FCP(Fcp), ST_90(St90, +4), FCP_ST, DESON(Deson310), DESON_ST};
// The shared group's own ICMS and ST are required, even when zero.
const Passo kPart90[] = {ORIG_CST,
                         {.tag = "modBC"},
                         {.tag = "vBC"},
                         {.tag = "pRedBC", .oc = Oc::Opc},
                         {.tag = "pICMS"},
                         {.tag = "vICMS"},
                         {.tag = "modBCST"},
                         {.tag = "pMVAST", .oc = Oc::Opc, .tipo = Tipo::Dec2, .max = 5},
                         {.tag = "pRedBCST", .oc = Oc::Opc},
                         {.tag = "vBCST"},
                         {.tag = "pICMSST"},
                         {.tag = "vICMSST"},
                         {.tag = "pBCOp"},
                         {.tag = "UFST"}};
// Shared by cstRep41 and cstRep60. The retained values are plain steps here rather than a RETIDO
// block, so vBCSTRet and vICMSSTRet are required even when zero, as are the two values of the
// destination state.
const Passo kST[] = {ORIG_CST,
                     {.tag = "vBCSTRet", .descricao = "BC do ICMS ST retido"},
                     {.tag = "pST", .oc = Oc::Forca938, .se = De400, .id = "N26a"},
                     {.tag = "vICMSSubstituto", .oc = Oc::Forca938, .se = De400},
                     {.tag = "vICMSSTRet"},
                     FCP_ST_RET(FcpStRet, "N27c"),
                     {.tag = "vBCSTDest"},
                     {.tag = "vICMSSTDest"},
                     EFETIVO(Efetivo)};
const Passo k02[] = {ORIG_CST, {.tag = "qBCMono"}, {.tag = "adRemICMS"}, {.tag = "vICMSMono"}};
const Passo k15[] = {ORIG_CST,
                     {.tag = "qBCMono"},
                     {.tag = "adRemICMS"},
                     {.tag = "vICMSMono"},
                     {.tag = "qBCMonoReten"},
                     {.tag = "adRemICMSReten"},
                     {.tag = "vICMSMonoReten"},
                     {.se = RedAdRem, .bloco = 2},
                     {.tag = "pRedAdRem"},
                     {.tag = "motRedAdRem"}};
// pDif changes its kind to four decimals but keeps the max of 7 from kCampos, since the step gives
// none. Everything after qBCMono is optional.
const Passo k53[] = {ORIG_CST,
                     {.tag = "qBCMono"},
                     {.tag = "adRemICMS", .oc = Oc::Opc},
                     {.tag = "vICMSMonoOp", .oc = Oc::Opc},
                     {.tag = "pDif", .oc = Oc::Opc, .tipo = Tipo::Dec4},
                     {.tag = "vICMSMonoDif", .oc = Oc::Opc},
                     {.tag = "vICMSMono", .oc = Oc::Opc, .id = "N39"}};
const Passo k61[] = {ORIG_CST, {.tag = "qBCMonoRet"}, {.tag = "adRemICMSRet"}, {.tag = "vICMSMonoRet"}};

// The occurrence of orig is a parameter because kSN102 and kSN900 treat the origin as optional,
// while the other CSOSN lists require it.
#define ORIG_CSOSN(ocorrencia) {.tag = "orig", .oc = ocorrencia}, {.tag = "CSOSN"}
const Passo kSN101[] = {ORIG_CSOSN(Oc::Obrig), CRED_SN};
const Passo kSN102[] = {ORIG_CSOSN(Oc::Opc)};
const Passo kSN201[] = {ORIG_CSOSN(Oc::Obrig), ST, FCP_ST, CRED_SN};
const Passo kSN202[] = {ORIG_CSOSN(Oc::Obrig), ST, FCP_ST};
const Passo kSN500[] = {ORIG_CSOSN(Oc::Obrig), RETIDO("N26.1"), FCP_ST_RET(FcpStRet400, nullptr),
                        EFETIVO(Efetivo400)};
// The ST header spans 10 steps: six from ST and four from FCP_ST. PROPRIO_90 gets no argument, so
// its span stays at 5 and no own FCP run follows it.
const Passo kSN900[] = {ORIG_CSOSN(Oc::Opc),
                        PROPRIO_90(),
                        {.se = StSN900, .bloco = 10},
                        ST,
                        FCP_ST,
                        {.se = CredSN900, .bloco = 2},
                        CRED_SN};
// The fallback for an item with no CSOSN. It still holds two required fields, so the group is not
// left without content.
const Passo kSNVazio[] = {ORIG_CSOSN(Oc::Obrig)};

#undef ORIG_CST
#undef PROPRIO
#undef FCP
#undef ST
#undef FCP_ST
#undef DESON
#undef DESON_ST
#undef RETIDO
#undef FCP_ST_RET
#undef EFETIVO
#undef CRED_SN
#undef PROPRIO_90
#undef ST_90
#undef ORIG_CSOSN

struct Grupo
{
    QString nome;
    // A view, not a copy. It is valid for as long as needed because the step lists are constants
    // with static storage.
    std::span<const Passo> passos;
};

// Tells whether a forcing option applies in the environment of this note. fgtSomenteProducao, for
// one, gives true under taProducao and false under taHomologacao; fgtNunca leaves the switch and
// gives false.
bool EmVigor(TForcarGeracaoTag opcao, TDfeTipoAmbiente ambiente)
{
    switch (opcao) {
    case TForcarGeracaoTag::fgtSempre:
        return true;
    case TForcarGeracaoTag::fgtSomenteProducao:
        return ambiente == TDfeTipoAmbiente::taProducao;
    case TForcarGeracaoTag::fgtSomenteHomologacao:
        return ambiente == TDfeTipoAmbiente::taHomologacao;
    case TForcarGeracaoTag::fgtNunca:
        break;
    }
    return false;
}

// An empty span means the code has no group, and CSTParaGrupoICMS relies on that. A new CST
// therefore needs a case here before it can get a name there.
std::span<const Passo> PassosDoCST(TCSTIcms cst)
{
    using C = TCSTIcms;
    switch (cst) {
    case C::cst00: return k00;
    case C::cst10: return k10;
    case C::cst20: return k20;
    case C::cst30: return k30;
    case C::cst40:
    case C::cst41:
    case C::cst50: return k40;
    case C::cst51: return k51;
    case C::cst60: return k60;
    case C::cst70: return k70;
    case C::cst90: return k90;
    case C::cstPart10: return kPart10;
    case C::cstPart90: return kPart90;
    case C::cstRep41:
    case C::cstRep60: return kST;
    case C::cst02: return k02;
    case C::cst15: return k15;
    case C::cst53: return k53;
    case C::cst61: return k61;
    default: return {};
    }
}

std::span<const Passo> PassosDoCSOSN(TCSOSNIcms csosn)
{
    using S = TCSOSNIcms;
    switch (csosn) {
    case S::csosn101: return kSN101;
    case S::csosn102:
    case S::csosn103:
    case S::csosn300:
    case S::csosn400: return kSN102;
    case S::csosn201: return kSN201;
    case S::csosn202:
    case S::csosn203: return kSN202;
    case S::csosn500: return kSN500;
    case S::csosn900: return kSN900;
    case S::csosnVazio: break;
    }
    // Unlike PassosDoCST, this has no empty result, so an issuer under Simples Nacional gets a
    // group whatever the CSOSN.
    return kSNVazio;
}

// These four codes are written by CST even when the issuer is under Simples Nacional, since no
// CSOSN list carries their quantity and ad rem fields.
bool Monofasico(TCSTIcms cst)
{
    return cst == TCSTIcms::cst02 || cst == TCSTIcms::cst15 || cst == TCSTIcms::cst53 || cst == TCSTIcms::cst61;
}

} // namespace

// Gives the part of the group name that follows "ICMS", or nothing when the code has no group. It
// has external linkage, unlike the helpers above, so code elsewhere can call it.
std::optional<QString> CSTParaGrupoICMS(TCSTIcms cst, int versao)
{
    using C = TCSTIcms;
    switch (cst) {
    case C::cst40:
    case C::cst41:
    case C::cst50: return QStringLiteral("40");
    case C::cstPart10:
    case C::cstPart90: return QStringLiteral("Part");
    case C::cstRep41: return QStringLiteral("ST");
    // The one suffix that depends on the version: 400 gives ICMSST and 310 gives ICMS60.
    case C::cstRep60: return versao >= 400 ? QStringLiteral("ST") : QStringLiteral("60");
    default:
        // Asks the step lists instead of keeping a second list of valid codes, so the two can't
        // drift apart. Any other code names its group by its own text.
        if (PassosDoCST(cst).empty())
            return std::nullopt;
        return CSTIcmsParaTexto(cst);
    }
}

// Picks the group name and its step list, resolves the conditions that hold for the whole note,
// then walks the list once and adds each field in list order. The finished group goes inside an
// ICMS element.
TDfeXmlNode TNFeXmlWriter::EscreverICMS(int indice)
{
    const TICMS& icms = m_nfe.det.Items(indice).imposto.ICMS;
    const int versao = Versao();
    const TRegimeTributario crt = m_nfe.Emit.CRT;
    const bool simples =
        crt == TRegimeTributario::crtSimplesNacional || crt == TRegimeTributario::crtMEI;

    Grupo grupo;
    // The single-phase test must take part in this choice. An MEI issuer with cst61 goes to the
    // other branch and gets the group for CST 61, although its regime would otherwise select by
    // CSOSN.
    if (!Monofasico(icms.CST) && simples) {
        grupo = {QStringLiteral("ICMSSN") + CSOSNParaGrupoICMSSN(icms.CSOSN), PassosDoCSOSN(icms.CSOSN)};
    } else {
        const std::optional<QString> sufixo = CSTParaGrupoICMS(icms.CST, versao);
        if (!sufixo) {
            // No schema takes a group for this code; the issue refuses the note on the alert.
            AlertarSeInvalido(false, QStringLiteral("N12"), QStringLiteral("CST"),
                              QString::fromUtf8(CampoDe("CST").descricao));
            // An empty node, without even the ICMS element around it. The alert has been raised by
            // then.
            return {};
        }
        grupo = {QStringLiteral("ICMS") + *sufixo, PassosDoCST(icms.CST)};
    }

    const TDfeTipoAmbiente ambiente = m_nfe.ide.tpAmb;
    // The 906 option needs two things at once: to be in force in this environment, and a sale to a
    // final consumer. The 938 option depends on the environment alone.
    const Contexto ctx{icms, versao, m_nfe.ide.cUF, EmVigor(m_opcoesNFe.ForcarGerarTagRejeicao938, ambiente),
                       EmVigor(m_opcoesNFe.ForcarGerarTagRejeicao906, ambiente) &&
                           m_nfe.ide.indFinal == TConsumidorFinal::cfConsumidorFinal};
    // The codes of Rio de Janeiro and Paraná, the states that the Estado occurrence refers to.
    const bool estadoExige = ctx.cUF == 33 || ctx.cUF == 41;

    TDfeXmlNode no = CreateElement(grupo.nome);
    const std::span<const Passo> passos = grupo.passos;
    for (std::size_t i = 0; i < passos.size(); ++i) {
        const Passo& p = passos[i];
        // The condition comes before the tag test because a header has no tag and would otherwise
        // be passed over with its condition unread.
        if (p.se && !p.se(ctx)) {
            // Skips the whole block; the loop's own increment then steps past the header. In k00
            // without FCP the header is at index 6, so i becomes 8, then 9, which ends the list.
            // For a plain field bloco is 0 and just that field is skipped.
            i += static_cast<std::size_t>(p.bloco);
            continue;
        }
        // A header whose condition holds writes nothing itself. The walk goes on into its steps,
        // where each one's own condition is still tested.
        if (!p.tag)
            continue;
        const Campo& c = CampoDe(p.tag);
        // Passed to AddNode as the minimum number of occurrences: 1 for a required field, 0 for an
        // optional one.
        int ocorrencia = 1;
        switch (p.oc) {
        case Oc::Obrig: break;
        case Oc::Opc: ocorrencia = 0; break;
        case Oc::Estado: ocorrencia = estadoExige ? 1 : 0; break;
        case Oc::Forca938: ocorrencia = ctx.forca938 ? 1 : 0; break;
        }
        const QString id = QString::fromUtf8(p.id ? p.id : c.id);
        const QString tag = QString::fromUtf8(c.tag);
        const QString descricao = QString::fromUtf8(p.descricao ? p.descricao : c.descricao);
        const Tipo tipo = p.tipo == Tipo::Padrao ? c.tipo : p.tipo;
        int max = p.max ? p.max : c.max;
        // Text fields must leave the loop body here, because their valor is null and reading
        // through it further down would be undefined behaviour.
        if (c.texto) {
            no.AppendChild(AddNode(T::ctTexto, id, tag, c.min, max, ocorrencia, c.texto(icms), descricao));
            continue;
        }
        // Dec2 needs no branch of its own, being the starting value. Texto doesn't get this far,
        // as the fields of that kind all have a texto function.
        T tipoXml = T::ctDecimal2;
        if (tipo == Tipo::Dec4) {
            tipoXml = T::ctDecimal4;
        } else if (tipo == Tipo::Taxa) {
            tipoXml = m_formatoPercentual.Tipo;
            // Replaces whatever max was chosen above, so the 7 given to the percentages in kCampos
            // has no effect unless a step changes the field's kind, as k53 does for pDif.
            max = m_formatoPercentual.TamanhoMaximo;
        }
        no.AppendChild(AddNode(tipoXml, id, tag, c.min, max, ocorrencia, icms.*(c.valor), descricao));
    }

    TDfeXmlNode raiz = CreateElement(QStringLiteral("ICMS"));
    // The group node is moved into its parent and must not be used after this line, so any further
    // field has to be added before it.
    raiz.AppendChild(std::move(no));
    return raiz;
}

} // namespace nfe_xml
