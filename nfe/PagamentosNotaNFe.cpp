/*
 * Turns a sale's payment rows into the invoice, instalment and payment groups of the NF-e model,
 * and its notes and tax totals into free text. The billing half walks the same payment rows three
 * times, moving the note's own cursor: first for the change, then for the invoice sum, last to
 * write one payment item per accepted row. The change has to be known before the last walk, since
 * a cash row may come ahead of the change row. A missing registration raises partway through,
 * leaving in the model whatever was already filled. The text half is independent of the payments
 * and reads the FCP totals from the model itself.
 */
#include "nfe/PagamentosNotaNFe.h"

#include <QStringList>
#include <array>
#include <cmath>
#include <functional>
#include <optional>

#include "commerce/Clientes.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/ZvFunc.h"
#include "data/Config.h"
#include "data/ComandoSql.h"
#include "nfe/Notas.h"
#include "nfe_xml/TabelasNFe.h"
#include "platform/IBSQL.h"
#include "records/ContasReceber.h"
#include "records/FormasPgto.h"
#include "records/Notas_Cheques.h"
#include "records/Notas_Pgtos.h"

namespace nfe {

using core::Variant;
using nfe_xml::Currency;

namespace {

const QString kTroco = QStringLiteral("80");
const QString kCrLf = QStringLiteral("\r\n");

// Adds in whole ten-thousandths, so no binary rounding enters the sum: 10.50 + 0.25 is 105000 +
// 2500 = 107500, that is 10.75.
Currency Somar(Currency a, Currency b)
{
    return Currency::DeDecimosMilesimos(a.DecimosMilesimos() + b.DecimosMilesimos());
}

// Tolerance for amounts held as double: 0.00005 counts as zero, while one cent does not.
bool Zero(double valor) { return std::fabs(valor) < 0.0001; }

// An amount as "###,##0.00" shows it in pt-BR: thousands grouped, two decimals.
QString Valor(Currency v) { return core::Format(QStringLiteral("%.2n"), v.ToDouble()); }

// Walks the payment rows from first to last with the form of each located; a row whose form
// is not registered is passed over. `acao` returns false to stop the walk.
void PercorrerPagamentos(records::TNotas_Pgtos& pgtos, records::TFormasPgto& formas,
                         const std::function<bool()>& acao)
{
    // Each walk restarts at the first row, so `acao` can read `pgtos` and `formas` directly but
    // must not move either of them.
    for (pgtos.First(); !pgtos.GetEof(); pgtos.Next()) {
        if (!formas.Localizar(Variant(pgtos.GetPgtoID())))
            continue;
        if (!acao())
            return;
    }
}

// The sale's receivables, or else its cheques, as instalments numbered "001" on.
void AcrescentarParcelas(TNotas& nota, nfe_xml::TDupCollection& parcelas)
{
    int contador = 1;
    // Both sources number through the same counter, which advances after each use: "001", "002"
    // and so on.
    const auto acrescentar = [&](const core::DateTime& vencimento, double valor) {
        nfe_xml::TDupCollectionItem& dup = parcelas.NovoItem();
        dup.nDup = core::Format(QStringLiteral("%.3d"), contador++);
        dup.dVenc = vencimento;
        dup.vDup = valor;
    };
    records::TContasReceber receber(nota.GetDatabase(), nota.GetTransaction());
    // Receivables are taken in "id" order, which therefore decides the instalment numbers.
    if (receber.LocalizarPorVenda(nota.GetID(), QStringLiteral("id"))) {
        for (receber.First(); !receber.GetEof(); receber.Next())
            acrescentar(receber.GetDataVencto(), receber.GetValorNominal());
        // Leaving here keeps the cheques out when receivables exist; listing both would bill the
        // same sale twice.
        return;
    }
    records::TNotas_Cheques cheques(nota.GetDatabase(), nota.GetTransaction());
    if (cheques.LocalizarPorNota(nota.GetID(), Variant::null()))
        for (cheques.First(); !cheques.GetEof(); cheques.Next())
            acrescentar(cheques.GetDataVencimento(), cheques.GetValorNominal());
}

// The CNPJ of a TEF card payment: the marketplace's when the sale went through one, else
// the card administrator's, found by the short name the TEF gave.
QString CnpjDoCartao(TNotas& nota, const nfe_xml::TNFe& nfe, records::TNotas_Pgtos& pgtos,
                     records::TFormasPgto& formas, std::optional<commerce::TClientes>& administradoras)
{
    // Created at the first TEF card and kept by the caller, so later card rows reuse the same
    // object.
    if (!administradoras)
        administradoras.emplace(nota.GetDatabase(), nota.GetTransaction());
    commerce::TClientes& adm = *administradoras;
    const QString rede = pgtos.GetRedeAdq();
    // The lookup comes before the marketplace test, so an unregistered short name raises even when
    // the marketplace's CNPJ would be the one returned.
    if (!adm.LocalizarPorApelido(rede, QStringLiteral("A")))
        throw core::ERecNotFoundError(core::Format(
            QStringLiteral("O credenciadora do cartão (cad. de adm. de cartões) não foi localizado pelo codinome %s. "
                           "Verifique e tente novamente"),
            rede));
    if (nfe.ide.indIntermed == nfe_xml::TIndicadorIntermediador::iiOperacaoComIntermediador)
        return nfe.infIntermed.CNPJ;
    // Punctuation is dropped, as in "12.345.678/0001-95" becoming "12345678000195"; a text without
    // digits ends up empty and is refused below.
    const QString cnpj = core::zvfunc::DigitsOnly(adm.GetACGC());
    if (cnpj.isEmpty()) {
        const Variant codigo = adm.GetCodigo();
        throw core::EValidationError(core::Format(
            QStringLiteral("O CNPJ da administradora do cartão (%s-%s) não foi informado. Forma de pagamento: %s-%s"),
            core::Format(QStringLiteral("%.5d"), codigo.isNull() ? 0 : codigo.toInt()), adm.GetNome(), formas.GetACodNFCE(),
            formas.GetDescricao()));
    }
    return cnpj;
}

} // namespace

nfe_xml::TBandeiraCartao BandeiraDoCartao(const QString& nomeCartao)
{
    // In the order of the brand codes, "01" on.
    static const std::array<QString, 27> kNomes{
        QStringLiteral("visa"),        QStringLiteral("mastercard"), QStringLiteral("american express"),
        QStringLiteral("sorocred"),    QStringLiteral("diners club"), QStringLiteral("elo"),
        QStringLiteral("hipercard"),   QStringLiteral("aura"),       QStringLiteral("cabal"),
        QStringLiteral("alelo"),       QStringLiteral("banes card"), QStringLiteral("calcard"),
        QStringLiteral("credz"),       QStringLiteral("discover"),   QStringLiteral("goodcard"),
        QStringLiteral("greencard"),   QStringLiteral("hiper"),      QStringLiteral("jcb"),
        QStringLiteral("mais"),        QStringLiteral("maxvan"),     QStringLiteral("policard"),
        QStringLiteral("redecompras"), QStringLiteral("sodexo"),     QStringLiteral("valecard"),
        QStringLiteral("verocheque"),  QStringLiteral("vr"),         QStringLiteral("ticket")};
    // The match is exact once in lower case, with no trimming. "Elo" is found at index 5 and gives
    // "06", so inserting or reordering a name shifts the codes after it.
    const QString nome = nomeCartao.toLower();
    for (size_t i = 0; i < kNomes.size(); ++i)
        if (kNomes[i] == nome)
            return nfe_xml::BandeiraCartaoDeTexto(core::Format(QStringLiteral("%.2d"), static_cast<int>(i + 1)));
    return nfe_xml::TBandeiraCartao::bcOutros;
}

void PreencherCobrancaEPagamentos(TNotas& nota, nfe_xml::TNFe& nfe)
{
    records::TNotas_Pgtos& pgtos = nota.Pgtos();
    records::TFormasPgto formas(nota.GetDatabase(), nota.GetTransaction());

    // Stays zero when there is no change row, which later means no adjustment to any payment.
    Currency troco;
    PercorrerPagamentos(pgtos, formas, [&] {
        if (formas.GetCodigo() != kTroco)
            return true;
        troco = pgtos.GetValor();
        return false;
    });

    // One invoice for the note: the sum of the rows not paid in cash.
    bool temFatura = false;
    Currency fatura;
    PercorrerPagamentos(pgtos, formas, [&] {
        // Forms flagged as belonging to the system are left out as well as cash and change.
        if (formas.GetEquivDinheiro() == 0 && formas.GetDoSistema() == 0 && formas.GetCodigo() != kTroco) {
            temFatura = true;
            fatura = Somar(fatura, pgtos.GetValor());
        }
        return true;
    });
    // Tested by flag and not by amount, so invoiced rows that add up to zero still produce the
    // group.
    if (temFatura) {
        nfe.cobr.fat.nFat = nota.GetDocumento();
        nfe.cobr.fat.vOrig = fatura;
        nfe.cobr.fat.vDesc = Currency();
        nfe.cobr.fat.vLiq = fatura;
    }

    bool parcelasLidas = false;
    std::optional<commerce::TClientes> administradoras;
    PercorrerPagamentos(pgtos, formas, [&] {
        const QString codigo = formas.GetCodigo();
        // Codes "97" and "82" pass even when flagged as system forms; any other system form, and
        // the change row, produces no payment item.
        if (codigo != QStringLiteral("97") && codigo != QStringLiteral("82")
            && (formas.GetDoSistema() != 0 || codigo == kTroco))
            return true;
        // A code of blanks counts as missing. The check precedes the item's creation, so the
        // failing row leaves no half-filled payment behind.
        const QString meio = formas.GetACodNFCE().trimmed();
        if (meio.isEmpty())
            throw core::EOperacaoInvalida(core::Format(
                QStringLiteral("Código do Meio do Pagamento (NFC-e/NF-e \"%s\") não definido na tabela de formas de "
                               "pagamento"),
                pgtos.GetPgtoID()));
        // The sale's instalments belong to the note, not to each payment row.
        if (!parcelasLidas) {
            // Read at the first accepted row, so a note whose rows are all skipped gets no
            // instalments.
            AcrescentarParcelas(nota, nfe.cobr.dup);
            parcelasLidas = true;
        }

        nfe_xml::TpagCollectionItem& pag = nfe.pag.NovoItem();
        pag.indPag = formas.GetEquivDinheiro() != 0 ? nfe_xml::TpcnIndicadorPagamento::ipVista
                                                    : nfe_xml::TpcnIndicadorPagamento::ipPrazo;
        pag.tPag = nfe_xml::FormaPagamentoDeTexto(meio);
        pag.vPag = pgtos.GetValor();
        if (pag.tPag == nfe_xml::TFormaPagamento::fpOutro)
            pag.xPag = formas.GetDescricao();
        // The row holds the amount net of change, while the model wants what was handed over: a
        // "00" row of 47.00 with change of 3.00 gives vPag 50.00 and vTroco 3.00.
        if (troco != Currency() && (codigo == QStringLiteral("00") || codigo == QStringLiteral("82"))) {
            pag.vPag = Somar(pag.vPag, troco);
            nfe.pag.vTroco = troco;
        }

        // These are compared with `meio`, the payment-means code, and not with `codigo`, the
        // form's own code tested above.
        static const QStringList kMeiosCartao{QStringLiteral("03"), QStringLiteral("04"), QStringLiteral("17"),
                                              QStringLiteral("20")};
        if (kMeiosCartao.contains(meio)) {
            // Decided before the TEF test, so a "20" row never looks up an administrator, whatever
            // its form allows.
            if (meio == QStringLiteral("20")) {
                pag.tpIntegra = nfe_xml::TTipoIntegracaoPagamento::tiNaoInformado;
            } else if (formas.GetPermiteTef()) {
                pag.tpIntegra = nfe_xml::TTipoIntegracaoPagamento::tiPagIntegrado;
                pag.CNPJ = CnpjDoCartao(nota, nfe, pgtos, formas, administradoras);
            } else {
                pag.tpIntegra = nfe_xml::TTipoIntegracaoPagamento::tiPagNaoIntegrado;
            }
            // Filled for every card means in the list, integrated or not.
            pag.cAut = pgtos.GetNumAut();
            pag.tBand = BandeiraDoCartao(pgtos.GetNomeCartao());
        }
        return true;
    });
}

void PreencherInformacoesAdicionais(TNotas& nota, nfe_xml::TNFe& nfe)
{
    const nfe_xml::TICMSTot& tot = nfe.total.ICMSTot;
    // The line break is added even after an empty text, so the FCP line never starts the field.
    QString fisco = core::VarToText(nota.GetObsFisco()) + kCrLf;
    QStringList fcp;
    if (tot.vFCP != Currency())
        fcp << core::Format(QStringLiteral("Total do FCP = %s"), Valor(tot.vFCP));
    if (tot.vFCPST != Currency()) {
        // The separator goes in only when both totals exist: "Total do FCP = 12,50 / Total do FCP
        // ST = 3,00".
        if (!fcp.isEmpty())
            fcp << QStringLiteral("/");
        fcp << core::Format(QStringLiteral("Total do FCP ST = %s"), Valor(tot.vFCPST));
    }
    const QString linhaFcp = fcp.join(u' ').trimmed();
    if (!linhaFcp.isEmpty())
        fisco += linhaFcp + kCrLf;
    nfe.infAdic.infAdFisco = fisco;

    QString ibpt;
    if (nota.GetDestacarTribIbpt() && data::Config().GetMetodoLeiTransp() == QStringLiteral("P")) {
        // The query below runs on the note's transaction, which must be active before it executes.
        data::IniciarSeInativa(nota.GetTransaction());
        platform::TIBSQL qry(nota.GetDatabase(), nota.GetTransaction());
        // Both ends of the validity period are included, and today's date is the database
        // server's.
        qry.SetSQL(QStringLiteral("select * from tabela_ibptax where id = :id and current_date between "
                                  "dt_vigencia_ini and dt_vigencia_fin"));
        qry.ParamByName(QStringLiteral("id")).SetValue(data::Config().GetTabelaIbptId());
        qry.ExecQuery();
        // Only the first row found is used; with no table in force the text begins directly with
        // the observation.
        if (!qry.Eof()) {
            // A sale without value or without approximate taxes shows an empty line.
            if (!Zero(nota.GetVrTotImp()) && !Zero(nota.GetValorContabil()))
                ibpt = core::Format(QStringLiteral("Trib aprox R$: %.2n Fed, %.2n Est e %.2n Mun Fonte: %s %s"),
                                    nota.GetVrTotImpFed(), nota.GetVrTotImpEst(), nota.GetVrTotImpMun(),
                                    core::VarToText(qry.FieldByName(QStringLiteral("FONTE"))),
                                    core::VarToText(qry.FieldByName(QStringLiteral("CHAVE"))));
            ibpt += kCrLf;
        }
        qry.Close();
    }
    nfe.infAdic.infCpl = ibpt + core::VarToText(nota.GetAObservacao());
}

} // namespace nfe
