// The payment-form wizard's walk: the pages each kind of form goes through with the forward
// button's caption on each, the checks before OK, what OK hands back, and the form list's
// statement by offer mode.
#include <gtest/gtest.h>

#include "core/Exceptions.h"
#include "payments/FluxoPagamento.h"
#include "tests/TestUtil.h"

using payments::TFluxoPagamento;
using payments::TFormaOferecida;
using payments::TPaginaPagamento;

namespace {

// Gives each page a short text, so that a whole walk can be compared as one list and a failure
// prints readable steps.
const char* Nome(TPaginaPagamento p)
{
    switch (p) {
    case TPaginaPagamento::FormaPgto: return "forma";
    case TPaginaPagamento::TipoFinanciamento: return "financiamento";
    case TPaginaPagamento::Bandeiras: return "bandeira";
    case TPaginaPagamento::Parcelamento: return "parcelas";
    case TPaginaPagamento::POS: return "pos";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

// The pages walked with "Avançar >" until the button confirms: "page:caption" each.
QStringList Caminhar(TFluxoPagamento& f)
{
    QStringList passos;
    // The longest walk expected below has five pages. The limit turns a flow that goes round in
    // circles into a failed comparison instead of a hung test.
    for (int i = 0; i < 10; ++i) {
        // Noted before the action is looked at, so the page that confirms is in the list too.
        passos << QStringLiteral("%1:%2").arg(QLatin1String(Nome(f.Pagina())), f.Caption());
        if (f.Acao() == payments::TAcaoPagamento::Confirmar)
            return passos;
        f.IrPara(f.ProximaPagina());
    }
    // No expected list holds this entry, so a walk that never confirms cannot match.
    passos << QStringLiteral("sem fim");
    return passos;
}

// In the form's three flags, the first is true for the card forms, the second for debit and the
// third when the form allows TEF. A card goes without the terminal page only if the flow's TEF and
// the third flag are both true.
TEST(FluxoPagamentoTest, ThePagesOfEachKindOfForm)
{
    struct Caso
    {
        const char* nome;
        bool tef;
        TFormaOferecida forma;
        payments::TTipoFinanciamentoPagamento financiamento;
        QStringList passos;
        // It is 7 exactly in the cases whose walk ends on the terminal page, and -1 in the others.
        int pos; // the POS id handed back for the terminal 7 current
    };
    const QString A = QStringLiteral("Avançar >");
    // Debit skips the financing page, and the instalments page comes only with a financing in
    // instalments. The confirming caption is "&Ok >" on the financing and brand pages, but "&Ok"
    // on the instalments and terminal pages.
    const Caso casos[] = {
        {"debito com TEF", true, {true, true, true}, payments::tfAVista,
         {"forma:" + A, QStringLiteral("bandeira:&Ok >")}, -1},
        {"debito sem TEF", false, {true, true, true}, payments::tfAVista,
         {"forma:" + A, "bandeira:" + A, QStringLiteral("pos:&Ok")}, 7},
        {"debito de forma sem TEF", true, {true, true, false}, payments::tfAVista,
         {"forma:" + A, "bandeira:" + A, QStringLiteral("pos:&Ok")}, 7},
        {"credito parcelado sem TEF", false, {true, false, false}, payments::tfParceladoPelaAdm,
         {"forma:" + A, "financiamento:" + A, "bandeira:" + A, "parcelas:" + A, QStringLiteral("pos:&Ok")}, 7},
        {"credito parcelado com TEF", true, {true, false, true}, payments::tfParceladoPeloEstab,
         {"forma:" + A, "financiamento:" + A, "bandeira:" + A, QStringLiteral("parcelas:&Ok")}, -1},
        {"credito a vista com TEF", true, {true, false, true}, payments::tfAVista,
         {"forma:" + A, "financiamento:" + A, QStringLiteral("bandeira:&Ok >")}, -1},
        {"credito a vista sem TEF", false, {true, false, true}, payments::tfAVista,
         {"forma:" + A, "financiamento:" + A, "bandeira:" + A, QStringLiteral("pos:&Ok")}, 7},
        {"outra forma a vista", true, {false, false, false}, payments::tfAVista,
         {"forma:" + A, QStringLiteral("financiamento:&Ok >")}, -1},
        {"outra forma parcelada", true, {false, false, false}, payments::tfParceladoPeloEstab,
         {"forma:" + A, "financiamento:" + A, QStringLiteral("parcelas:&Ok")}, -1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new flow for each case, since a walk leaves it on its last page.
        TFluxoPagamento f(c.tef);
        f.SetForma(c.forma);
        f.SetFinanciamento(c.financiamento);
        EXPECT_EQ(Caminhar(f), c.passos);
        EXPECT_EQ(f.PosId(7), c.pos);
    }
}

TEST(FluxoPagamentoTest, PaidAtOnceIsOneInstalmentWhateverWasTyped)
{
    TFluxoPagamento f(false);
    f.SetForma({false, false, false});
    f.SetFinanciamento(payments::tfAVista);
    EXPECT_EQ(f.QtdeParcelas(5), 1);
    // Zero instalments passes here because a payment at once does not use the typed count; a form
    // that is no card needs neither brand nor terminal.
    EXPECT_NO_THROW(f.Validar(false, false, false, 0));
    f.SetFinanciamento(payments::tfParceladoPeloEstab);
    EXPECT_EQ(f.QtdeParcelas(5), 5);
}

TEST(FluxoPagamentoTest, WhatIsCheckedBeforeOk)
{
    struct Caso
    {
        const char* nome;
        bool tef;
        TFormaOferecida forma;
        payments::TTipoFinanciamentoPagamento financiamento;
        // Passed to Validar in this order. With no brand chosen, cod4 decides which of the two
        // brand messages is given.
        bool bandeira, cod4, pos;
        int parcelas;
        QString erro;
    };
    // Each refused case has a single fault, so its message cannot come from another check. The
    // instalment limits are tried at their edges: 0 and 100 are refused, 99 is accepted.
    const Caso casos[] = {
        {"sem bandeira", false, {true, true, false}, payments::tfAVista, false, false, true, 1,
         payments::kMsgInformeBandeira},
        {"sem bandeira no cadastro (cod 4)", false, {true, true, false}, payments::tfAVista, false, true, true, 1,
         payments::kMsgBandeiraNaoDefinida},
        {"sem POS", false, {true, false, false}, payments::tfAVista, true, false, false, 1, payments::kMsgSemPOS},
        // Through TEF no terminal is chosen, so none is needed.
        {"sem POS com TEF", true, {true, false, true}, payments::tfAVista, true, false, false, 1, QString()},
        {"parcelas 0", false, {false, false, false}, payments::tfParceladoPeloEstab, false, false, false, 0,
         payments::kMsgParcelasInvalidas},
        {"parcelas 100", false, {true, false, false}, payments::tfParceladoPelaAdm, true, false, true, 100,
         payments::kMsgParcelasInvalidas},
        {"parcelas 99", false, {true, false, false}, payments::tfParceladoPelaAdm, true, false, true, 99, QString()},
        {"outra forma", false, {false, false, false}, payments::tfAVista, false, false, false, 1, QString()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TFluxoPagamento f(c.tef);
        f.SetForma(c.forma);
        f.SetFinanciamento(c.financiamento);
        // MessageOf gives "<no exception>" when nothing is thrown, so an empty expected error is
        // turned into that text before comparing.
        const QString erro = testutil::MessageOf<core::Exception>([&] { f.Validar(c.bandeira, c.cod4, c.pos, c.parcelas); });
        EXPECT_EQ(erro, c.erro.isEmpty() ? QStringLiteral("<no exception>") : c.erro);
    }
}

TEST(FluxoPagamentoTest, TheFormListByOfferMode)
{
    // The conditions for the other forms and for the cards are opposites: code '02' or flag bit 16
    // makes a form a card. A form with code '02' is thus offered among the cards even without the
    // bit, and never among the others.
    const QString outras = TFluxoPagamento::SqlFormasPgto(payments::mofOutras, true);
    EXPECT_TRUE(outras.contains(QStringLiteral(" and (codigo <> '02') and (bin_and(flags, 16) = 0)")));
    EXPECT_TRUE(outras.contains(QStringLiteral(" and codigo not in ('00','08','82')")));
    EXPECT_FALSE(outras.contains(QStringLiteral("permite_tef")));
    const QString cartoes = TFluxoPagamento::SqlFormasPgto(payments::mofCartoes, false);
    EXPECT_TRUE(cartoes.contains(QStringLiteral(" and ((codigo = '02') or (bin_and(flags, 16) <> 0))")));
    // Without TEF the card list is narrowed to the forms that do not permit it.
    EXPECT_TRUE(cartoes.contains(QStringLiteral("and permite_tef = 'F' ")));
    // The ordering has to stay last, after whatever conditions the mode adds.
    EXPECT_TRUE(cartoes.endsWith(QStringLiteral("order by codigo")));
    const QString todas = TFluxoPagamento::SqlFormasPgto(payments::mofTodas, true);
    EXPECT_FALSE(todas.contains(QStringLiteral("codigo <> '02'")));
    EXPECT_FALSE(todas.contains(QStringLiteral("codigo = '02'")));
    // Forms with flag bit 2 are left out even when all are asked for.
    EXPECT_TRUE(todas.contains(QStringLiteral(" and (bin_and(flags, 2) = 0) ")));
}

} // namespace
