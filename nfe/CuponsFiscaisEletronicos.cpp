/*
 * Turns a picking list (romaneio) already stored in NOTAS into a fiscal coupon, either copying its
 * amounts or re-pricing its lines from a price table. Both entry points build a one-use
 * TGeradorCupom, which locates the list, refuses it if it is cancelled, already linked or short of
 * stock, and then writes header, lines, totals, payment and taxes before lowering the stock. Each
 * step relies on what the earlier ones left in the generator's fields: the located list, the
 * state, the instant and the copied lines. The work goes through the default connection and its
 * default transaction, and this code itself neither commits nor rolls back. The small functions at
 * the top supply the clock, price table labels, the CF-e number and the listing of coupons by
 * period.
 */
#include "nfe/CuponsFiscaisEletronicos.h"

#include <optional>
#include <vector>

#include "commerce/Desconto.h"
#include "commerce/NCM.h"
#include "commerce/Produtos.h"
#include "core/CodeTables.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/FormatSettings.h"
#include "core/Logger.h"
#include "core/ModoOperacao.h"
#include "core/Rounding.h"
#include "core/ZvFunc.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Empresas.h"
#include "data/LocalConfig.h"
#include "data/NFCeConfig.h"
#include "data/Sequencias.h"
#include "data/Usuarios.h"
#include "platform/IBSQL.h"
#include "records/Notas_Items.h"
#include "records/Notas_Pgtos.h"

namespace nfe {

using core::Extended;
using core::Variant;

core::DateTime AgoraCupons()
{
    // A registered clock takes precedence, so the date and time of a coupon can be fixed from
    // outside; an absent or empty one falls back to the system time.
    const auto relogio = core::ServicoOpcional(kRelogioCupons);
    return relogio && *relogio ? (*relogio)() : core::DateTime::now();
}

QString RotuloTabelaPrecos(int tabela)
{
    // The position is the table number, 0 to 6, so the order must not change; a number outside
    // that range gives an empty label.
    static const QStringList rotulos{
        QStringLiteral("Pr. Venda à Vista - Varejo"),  QStringLiteral("Pr. Venda à Prazo - Varejo"),
        QStringLiteral("Pr. Venda Cliente Classe A"),  QStringLiteral("Pr. Venda Cliente Classe B"),
        QStringLiteral("Pr. Venda à Vista - Atacado"), QStringLiteral("Pr. Venda à Prazo - Atacado"),
        QStringLiteral("Pr. Transferência")};
    return tabela >= 0 && tabela < rotulos.size() ? rotulos[tabela] : QString();
}

QString NumeroCFeRomaneio(int estacao, const core::DateTime& agora)
{
    // Station 3 on the 15th at 14:07:09 gives "0315140709": two digits of station, then day, hour,
    // minute and second ("nn" is minutes in this format).
    return core::Format(QStringLiteral("%.2d%s"), estacao, core::FormatDateTime(QStringLiteral("ddhhnnss"), agora));
}

bool TCuponsFiscaisEletronicos::AbrirEmitidosNoPeriodo(const core::IPeriodo& periodo, int& quantidade,
                                                       const QString& cfop)
{
    // Cancelled coupons are asked for along with the regular ones, so the quantity counts both.
    return AbrirEmitidos(periodo, quantidade, cfop, core::TModelosDocFiscal::CFe(),
                         {core::TStatusDocFiscal::Regular(), core::TStatusDocFiscal::RegularExtemporaneo(),
                          core::TStatusDocFiscal::Cancelado(), core::TStatusDocFiscal::CanceladoExtemporaneo()});
}

namespace {

using TCupons = TCuponsFiscaisEletronicos;

QStringList Colunas(const char* nomes)
{
    // Empty parts are skipped, so double blanks do no harm. In a list split over several literals
    // each one but the last must end in a blank, or two column names fuse into one.
    return QString::fromLatin1(nomes).split(u' ', Qt::SkipEmptyParts);
}

// Columns a coupon takes unchanged from its picking list, by group.
const QStringList kCabecalhoCopiado = Colunas("CFOP AENDERECO ABAIRRO ACIDADE COD_MUNICIPIO NNUMERO AFONE ACGC ACGF");
// Totals, taxes and flags the header takes from the list when nothing is re-priced. The re-priced
// coupon leaves the amounts out, since its lines no longer add up to them.
const QStringList kCabecalhoSemPrecos =
    Colunas("BASE_ICMS_NORMAL VR_ICMS_NORMAL BASE_CALC_2 VR_ICMS_2 BASE_CALC_3 VR_ICMS_3 BASE_ICMS_SUBST "
            "BASE_ISS VR_ISS BASE_IPI VALOR_IPI BASE_ISENTAS OUTRAS_DESPESAS NTOTAL NTOTDESCIT VR_SERVICOS "
            "VALOR_CONTABIL EMITIDA NVALORDESC IND_PRES");
// Here the whole line goes over, prices, discounts and taxes included, so the copy recalculates
// none of them.
const QStringList kItemSemPrecos =
    Colunas("ACODPRODUTO NPRECO NQTDE NSUBTOTAL NPERCDESC NVALORDESC NVALORLIQUIDO ASTATUS NFATOR_RED "
            "NPRECOCOMPRA NPRECOCUSTO DESCR_SERVICO NPERCFRETE VR_FRETE NPERCSEGURO VR_SEGURO NPERCDESPESAS "
            "VR_DESPESAS NPERCISS NPERCICMS NPERCIPI TRIBUTACAO CST VR_BASE_ICMS VR_ICMS VR_BASE_ISS VR_LIQ CFOP "
            "MECANICO_ID PERC_FCP VR_FCP VR_ISS VR_BASE_OUTRAS_ICMS VR_BASE_ISENTAS_ICMS VR_BASE_NAO_TRIB_ICMS "
            "COD_ANP AUNIDADE CST_PIS CST_COFINS VR_BASE_PIS PERC_PIS VR_PIS VR_BASE_COFINS PERC_COFINS "
            "VR_COFINS");
// What a re-priced line still takes from the list. TRIBUTACAO and NPERCICMS must be there before
// the taxes are worked out, while CST is only a starting value that the tax legend may replace.
const QStringList kItemComPrecosAntes =
    Colunas("ASTATUS NFATOR_RED NPRECOCOMPRA NPRECOCUSTO DESCR_SERVICO NPERCICMS TRIBUTACAO CST");
// CFOP, the ANP code and the PIS and COFINS codes are starting values too: PrecificarItem
// overwrites them when the legend, the product or the NCM row gives another.
const QStringList kItemComPrecosDepois = Colunas("CFOP COD_ANP AUNIDADE CST_PIS CST_COFINS");

void Copiar(data::TDataSetBizObj& destino, data::TDataSetBizObj& origem, const QStringList& colunas)
{
    // Works on the fields by name, past the record classes' own setters, so a setter that derives
    // other columns does not run. Every name must exist in both datasets.
    for (const QString& coluna : colunas)
        destino.FieldByName(coluna).SetValue(origem.FieldByName(coluna).Value());
}

Extended Truncar2(Extended valor)
{
    // Cuts at the second decimal instead of rounding: 33.33 at 18% is 5.9994 and becomes 5.99, not
    // 6.00.
    return core::zvfunc::TruncateDigits(valor, -2);
}

data::TConnection& Conexao()
{
    return data::Connection();
}

// A line of the picking list that became a line of the coupon, for its stock movement.
struct TItemCopiado
{
    QString produto;
    double quantidade = 0;
};

// The NCM row of a product as the re-priced lines read it.
struct TNcmProduto
{
    QString cstPis, cstCofins;
    // The rates are percentages and stay 0 when the NCM row holds null.
    Extended percPis = 0, percCofins = 0, percFcp = 0;
};

// Holds the state of one generation and is meant for a single call of Gerar: the copied lines pile
// up in m_copiados and are never cleared. The presence of m_tabela, not its value, chooses between
// copying and re-pricing.
class TGeradorCupom
{
public:
    TGeradorCupom(int modo, int romaneioId, bool completa, std::optional<int> tabela)
        : m_modo(modo), m_romaneioId(romaneioId), m_completa(completa), m_tabela(tabela)
    {
    }

    // Runs the steps in an order that matters: the checks need the located list, the lines need
    // the saved header and the checked state, and the stock needs the lines really copied. The
    // coupon returned belongs to the caller.
    std::unique_ptr<TCupons> Gerar()
    {
        auto* db = Conexao().GetDatabase();
        auto* tr = Conexao().GetDefaultTransaction();
        data::IniciarSeInativa(tr);
        m_produtos = std::make_unique<commerce::TProdutos>(db, tr, false, 0);

        LocalizarRomaneio();
        VerificarVinculo();
        VerificarEstoque();
        // Needed before the lines: LerNcm builds a column name from it, and the header stores it.
        m_uf = UfDoCupom();
        // The state names the FCP column of the lines' lookups: only one of the 27.
        if (!commerce::TNCM::UFs().contains(m_uf.trimmed().toUpper()))
            throw core::EValidationError(Refusa(kMsgUfInvalida, m_uf));

        // Drawn only after the checks above, so a list they refuse uses up neither an id nor an
        // NFC-e number.
        const int id = data::ProximoValorGerador(db, tr, QStringLiteral("notas_idgen")).toInt();
        core::Logger()->DebugFmt(QStringLiteral("Emitindo cupom fiscal pelo ultimo documento: Localizando registro no "
                                                "banco de dados... NotaId = %d"),
                                 {m_romaneioId});
        // Read once, so that the CF-e number, the sale date and the stock movements all carry the
        // same instant.
        m_agora = AgoraCupons();

        auto cupom = std::make_unique<TCupons>();
        GravarCabecalho(*cupom, id);
        GravarItens(*cupom, id);
        // Has to follow the lines and precede the payment, whose amount is the coupon's total.
        cupom->Sumarizar();

        core::Logger()->Debug(QStringLiteral("Registrando pagamentos..."));
        records::TNotas_Pgtos& pgtos = cupom->Pgtos();
        // One payment for the whole total stands for the coupon; the list's own payments are not
        // read.
        pgtos.Insert();
        pgtos.SetNotaID(id);
        pgtos.SetPgtoID(QStringLiteral("00"));
        pgtos.SetValor(cupom->GetValorContabil());
        pgtos.Save();

        core::Logger()->Debug(QStringLiteral("Calculando impostos..."));
        cupom->CalcularImpostos();

        BaixarEstoque(*cupom);
        return cupom;
    }

private:
    // A refusal's text: the arguments, then the list's number, date and station.
    template <typename... Args>
    QString Refusa(const QString& texto, const Args&... args) const
    {
        // The list's data come after the caller's arguments, so a message must place its own
        // markers first and then those for number, date and station. Station 7 reads "007" and a
        // null one "000". The list must have been located.
        return core::Format(texto, args..., m_romaneio.GetDocumento(),
                            core::DateTimeToStr(m_romaneio.GetDVendaAsDateTime()),
                            core::Format(QStringLiteral("%.3d"), m_romaneio.GetSEstacao().isNull()
                                                                     ? 0
                                                                     : m_romaneio.GetSEstacao().toInt()));
    }

    void LocalizarRomaneio()
    {
        // Uses the plain Format, because with no record located Refusa would have no number, date
        // or station to show.
        if (!m_romaneio.Localizar(Variant(m_romaneioId)))
            throw core::ERecNotFoundError(core::Format(kMsgRomaneioNaoEncontrado, m_romaneioId));
        // Any status other than the two regular ones is refused as cancelled, with the same
        // exception type as a missing list.
        const QString status = m_romaneio.GetAStatus();
        if (status != core::TStatusDocFiscal::Regular() && status != core::TStatusDocFiscal::RegularExtemporaneo())
            throw core::ERecNotFoundError(Refusa(kMsgRomaneioCancelado));
    }

    // Every time, whatever the list's own CUPOM_ID: the coupons point at the list.
    void VerificarVinculo()
    {
        data::TParamValues valores{{QStringLiteral("cupom_id"), Variant(m_romaneioId)}};
        // Without the flag one coupon pointing at the list is enough to refuse. No status is
        // filtered, so a cancelled coupon counts as long as it points here.
        QString sql = QStringLiteral("select count(*) from notas where cupom_id = :cupom_id");
        if (m_completa) {
            // The re-priced coupon must match exactly; the copy within a hundredth of a cent.
            const double folga = m_tabela ? 0.0 : 0.0001;
            // With the flag only a coupon of the list's own value refuses. For a list of 50.00 the
            // copy looks between 49.9999 and 50.0001; the re-priced search has both limits at
            // 50.00, and as "between" includes its limits that is an equality.
            const double valor = m_romaneio.GetValorContabil();
            sql += QStringLiteral(" and valor_contabil between :minimo and :maximo");
            valores.emplace_back(QStringLiteral("minimo"), Variant(valor - folga));
            valores.emplace_back(QStringLiteral("maximo"), Variant(valor + folga));
        }
        const Variant n = data::ValorEscalar(Conexao().GetDatabase(), Conexao().GetDefaultTransaction(), sql, valores);
        if (!n.isNull() && n.toInt() > 0)
            throw core::EValidationError(Refusa(m_completa ? kMsgVinculacaoCompleta : kMsgCupomJaEmitido));
    }

    void VerificarEstoque()
    {
        // Parameters common to both queries; setor_id is added only for the second, since the
        // first has the sector written in its text.
        data::TParamValues valores{{QStringLiteral("acodempresa"), Variant(data::EmpresaAtual())},
                                   {QStringLiteral("nota_id"), Variant(m_romaneioId)}};
        bool suficiente = false;
        if (!m_tabela) {
            // Gives a row as soon as one line is covered by the stock of sector 1. With lines of 5
            // against a stock of 2 and of 1 against 10, the second is enough; without the flag
            // Copiavel later leaves the first out.
            const Variant linha = data::ValorEscalar(
                Conexao().GetDatabase(), Conexao().GetDefaultTransaction(),
                QStringLiteral("select ni.acodproduto, ni.nqtde\n"
                               "from notas_items ni\n"
                               "  inner join produtos_estoque pe on (ni.acodproduto = pe.acodproduto and "
                               "pe.acodempresa = :acodempresa and pe.setor_id = 1)\n"
                               "where ni.nota_id = :nota_id and pe.nestoqatual >= ni.nqtde"),
                valores);
            suficiente = !linha.isNull();
        } else {
            valores.emplace_back(QStringLiteral("setor_id"), Variant(1));
            // Compares totals over the list instead of line by line: quantities 3 and 4 against
            // stocks 10 and 0 pass, as 10 covers 7. When the sums fall short, or no line joins,
            // "having" leaves no row and the result is null.
            const Variant n = data::ValorEscalar(Conexao().GetDatabase(), Conexao().GetDefaultTransaction(),
                                                 QStringLiteral("select count(*)\n"
                                                                "from produtos_estoque pe inner join notas_items ni "
                                                                "on (pe.acodproduto = ni.acodproduto)\n"
                                                                "where\n"
                                                                "  (pe.acodempresa = :acodempresa) and\n"
                                                                "  (pe.setor_id = :setor_id) and\n"
                                                                "  (ni.nota_id = :nota_id)\n"
                                                                "having\n"
                                                                "  sum(pe.nestoqatual) >= sum(ni.nqtde)"),
                                                 valores);
            suficiente = !n.isNull() && n.toInt() > 0;
        }
        if (!suficiente)
            throw core::EValidationError(Refusa(kMsgEstoqueInsuficiente));
    }

    QString UfDoCupom()
    {
        // A blank state falls back to the company's only when copying; when re-pricing it stays
        // blank and Gerar refuses it. The text is returned as stored, so whoever compares it or
        // builds a name from it trims and changes case first.
        const QString uf = m_romaneio.GetAUF().isNull() ? QString() : m_romaneio.GetAUF().toString();
        if (!m_tabela && uf.trimmed().isEmpty())
            return data::Empresas().GetAUF();
        return uf;
    }

    // Writes and saves the coupon's own row, which the lines and the payment then refer to by id.
    // A mode other than CF-e and NFC-e gets no model, number or environment here and keeps series
    // "F".
    void GravarCabecalho(TCupons& c, int id)
    {
        TCupons& r = m_romaneio;
        c.Insert();
        c.SetID(id);
        c.SetDestacarTribIbpt(true);
        c.SetTipo(QStringLiteral("S"));
        c.SetEspecie(QStringLiteral("C"));
        c.SetSetorID(Variant(1));
        c.SetSerie(QStringLiteral("F"));
        const int estacao = data::LocalConfig()->GetEstacaoID();
        if (m_modo == core::moCFe) {
            c.SetSerie(QStringLiteral("F"));
            c.SetModelo(core::TModelosDocFiscal::CFe());
            // The number comes from station and time, with no sequence behind it, unlike the
            // NFC-e's.
            c.SetDocumento(NumeroCFeRomaneio(estacao, m_agora));
            c.SetAmbiente(Variant::null());
        } else if (m_modo == core::moNFCe) {
            const data::TNFCeConfig& nfce = data::Config().GetNFCeConfig();
            const int serie = nfce.GetSerie();
            c.SetEspecie(QStringLiteral("C"));
            c.SetModelo(core::TModelosDocFiscal::NFCe());
            c.SetAmbiente(Variant(nfce.GetAmbiente()));
            // Padded with zeros to a fixed width: series 1 is stored as "001" and, below, number
            // 1234 as "000001234".
            c.SetSerie(core::Format(QStringLiteral("%.3d"), serie));
            c.SetDocumento(
                core::Format(QStringLiteral("%.9d"), data::TSequencias::Create()->ProximoNumeroNFCe(serie, 1)));
        }
        Copiar(c, r, kCabecalhoCopiado);
        // Set apart from the copied columns because it may be the company's state instead of the
        // list's.
        c.SetAUF(Variant(m_uf));
        c.SetTransportadorID(r.GetTransportadorID());
        c.SetACodVendedor(r.GetACodVendedor());
        c.SetACodCorretor(r.GetACodCorretor());
        const std::optional<int> usuario = data::CodigoUsuarioAtual();
        c.SetACodUsuario(usuario ? Variant(*usuario) : Variant::null());
        c.SetSEstacao(Variant(estacao));
        c.SetDVendaAsDateTime(m_agora);
        c.SetDEntSaid(Variant(m_agora));
        c.SetPedidoID(r.GetPedidoID());
        c.SetFinNfe(r.GetFinNfe());
        c.SetFinCupom(QStringLiteral("2"));
        c.SetACodCliente(r.GetACodCliente());
        c.SetANomeCliente(r.GetANomeCliente());
        // The coupon is born waiting to be sent; nothing in this generation sends it.
        c.SetAStatus(core::TStatusDocFiscal::AguardandoEnvio());
        c.SetFrete(QStringLiteral("9"));
        c.SetValorFrete(r.GetValorFrete());
        // A company without the other-outputs type stores none rather than a type 0 that does not exist.
        const int tipoOutras = data::Config().GetTnOutras();
        c.SetTipoNotaID(tipoOutras > 0 ? Variant(tipoOutras) : Variant::null());
        c.SetTipoFatura(QStringLiteral("1"));
        c.SetCanCancel(true);
        c.SetIsVenda(true);
        // A copy takes the list's totals as they are, whereas a re-priced coupon sets only its
        // flags and leaves the amounts to Sumarizar.
        if (!m_tabela) {
            Copiar(c, r, kCabecalhoSemPrecos);
        } else {
            c.SetEmitida(true);
            c.SetIndPres(QStringLiteral("1"));
            c.SetIndIntermed(Variant(QStringLiteral("0")));
            c.SetACodIntermed(Variant::null());
        }
        c.SetAObservacao(Variant::null());
        // The link goes from coupon to list, and it is what VerificarVinculo counts the next time
        // this list is tried.
        c.SetCupomId(Variant(m_romaneioId));
        c.Save();
        // Read back by id, so that the steps after it work on the stored row and a save that left
        // none is noticed at once.
        if (!c.Localizar(Variant(id)))
            throw core::ERecNotFoundError(core::Format(QStringLiteral("Documento não localizado: Nota Id: %d"), id));
    }

    // Whether the line of the picking list is copied: its product exists (then current in the
    // products module), it is regular and, without the flag, covered by the sector's stock.
    bool Copiavel(records::TNotas_Items& linha)
    {
        // Comes first because it also moves m_produtos to this product, which the stock test below
        // and then PrecificarItem read.
        if (!m_produtos->LocalizarPorCodigo(linha.GetACodProduto()))
            return false;
        // Stricter than the test on the list itself: a line must be exactly Regular.
        if (linha.GetAStatus() != core::TStatusDocFiscal::Regular())
            return false;
        // The stock is asked only when the flag is off and the product controls it; a quantity
        // equal to the stock still passes.
        return m_completa || !m_produtos->ControlaEstoque() ||
               linha.GetNQtde() <= m_produtos->GetEstoqueSetor(Variant(1), commerce::teAtual);
    }

    void GravarItens(TCupons& c, int id)
    {
        records::TNotas_Items& linhas = m_romaneio.Items();
        records::TNotas_Items& itens = c.Items();
        int numero = 1;
        for (linhas.First(); !linhas.GetEof(); linhas.Next()) {
            if (!Copiavel(linhas))
                continue;
            itens.Insert();
            itens.SetNotaID(id);
            // The counter moves only for copied lines, so the numbering has no gaps: if the second
            // of three is left out, the others become 1 and 2.
            itens.SetItemID(numero++);
            if (m_tabela)
                PrecificarItem(itens, linhas);
            else
                Copiar(itens, linhas, kItemSemPrecos);
            itens.SetCodNcm(linhas.GetCodNcm().left(8));
            itens.Save();
            // Remembered with the list's product and quantity, so that BaixarEstoque moves only
            // the lines that entered the coupon.
            m_copiados.push_back({linhas.GetACodProduto(), linhas.GetNQtde()});
        }
    }

    std::optional<TNcmProduto> LerNcm(const QString& produto)
    {
        platform::TIBSQL q(Conexao().GetDatabase(), Conexao().GetDefaultTransaction());
        // A column name cannot be a query parameter, so the state goes into the text: "SP" reads
        // perc_fcp_sp as perc_fcp. This rests on Gerar having accepted the state as one of the
        // known ones; the product code does go as a parameter.
        q.SetSQL(core::Format(QStringLiteral("select n.codigo_cst_pis, n.codigo_cst_cofins, n.perc_pis, n.perc_cofins, "
                                             "%s perc_fcp from tabela_ncm n inner join produtos p on (p.class_fiscal "
                                             "= n.codigo) where p.acodproduto = :acodproduto"),
                              QStringLiteral("n.perc_fcp_") + m_uf.trimmed().toLower()));
        q.ParamByName(QStringLiteral("acodproduto")).SetValue(Variant(produto));
        q.ExecQuery();
        // Stays empty when the product has no NCM row, and the line then keeps the PIS and COFINS
        // codes copied from the list.
        std::optional<TNcmProduto> ncm;
        if (!q.Eof()) {
            const auto numero = [&q](const char* nome) {
                const Variant v = q.FieldByName(QString::fromLatin1(nome));
                return v.isNull() ? Extended(0) : Extended(v.toFloat());
            };
            ncm = TNcmProduto{q.FieldByName(QStringLiteral("CODIGO_CST_PIS")).toString(),
                              q.FieldByName(QStringLiteral("CODIGO_CST_COFINS")).toString(), numero("PERC_PIS"),
                              numero("PERC_COFINS"), numero("PERC_FCP")};
        }
        q.Close();
        return ncm;
    }

    // The line re-priced from the table and taxed by its tax legend; the product is current.
    void PrecificarItem(records::TNotas_Items& it, records::TNotas_Items& linha)
    {
        // Relies on Copiavel having just located this line's product; calling it for another line
        // without that would take the wrong price and rates.
        commerce::TProdutos& p = *m_produtos;
        it.SetACodProduto(linha.GetACodProduto());
        // A zero, negative or practically zero price stops the whole generation instead of
        // dropping the line.
        const double preco = p.GetPrecoCadastro(*m_tabela);
        if (preco <= 0.001)
            throw core::EValidationError(core::Format(kMsgPrecoInvalido, p.GetCodProduto(), p.GetDescricao(),
                                                      RotuloTabelaPrecos(*m_tabela), preco));
        it.SetNPreco(preco);
        it.SetNQtde(linha.GetNQtde());
        it.SetNSubTotal(static_cast<double>(core::RoundABNT(Extended(it.GetNQtde()) * it.GetNPreco(), 2)));
        // Both written as given: the line's own pair would recompute one from the other.
        const double percentual = linha.GetNPercDesc();
        it.FieldByName(QStringLiteral("NPERCDESC")).SetAsFloat(percentual);
        // The list's percentage is kept but the amount is worked out again on the new price. With
        // 2 units at 10.00 and a discount of 2.00, the subtotal is 20.00 and the net amount 18.00.
        const double desconto = static_cast<double>(
            m_desconto->ValorDesconto(it.GetNQtde(), it.GetNPreco(), percentual));
        it.FieldByName(QStringLiteral("NVALORDESC")).SetAsFloat(desconto);
        it.SetNValorLiquido(it.GetNSubTotal() - desconto);
        Copiar(it, linha, kItemComPrecosAntes);
        // The taxes stand on what is charged: the amount after the line's discount.
        it.SetVrLiq(it.GetNValorLiquido());
        Copiar(it, linha, kItemComPrecosDepois);

        const std::optional<TNcmProduto> ncm = LerNcm(p.GetCodProduto());
        const double liquido = it.GetVrLiq();
        // The legend picks the one base that receives the net amount. A legend outside the five
        // below fills none and keeps the CST copied from the list.
        const QString tributacao = it.GetTributacao();
        if (tributacao == QLatin1String("T")) {
            it.SetCst(QStringLiteral("000"));
            it.SetVrBaseIcms(liquido);
            // Uses the list's ICMS rate over the new base, so only the amount changes.
            it.SetVrIcms(static_cast<double>(Truncar2(Extended(it.GetVrBaseIcms()) * it.GetNPercICMS() / 100)));
            // The FCP is charged only under legend "T", at the rate of the coupon's state; without
            // an NCM row it is left unset.
            if (ncm) {
                it.SetPercFcp(static_cast<double>(ncm->percFcp));
                it.SetVrFcp(static_cast<double>(Truncar2(Extended(it.GetVrBaseIcms()) * it.GetPercFcp() / 100)));
            }
        } else if (tributacao == QLatin1String("S")) {
            it.SetCst(QStringLiteral("041"));
            it.SetVrBaseIss(liquido);
            // The rate comes from the product's record, unlike the ICMS rate, which comes from the
            // list's line.
            it.SetNPercISS(p.GetAliquotaISS());
            // The rate is a percentage.
            it.SetVrIss(static_cast<double>(core::RoundABNT(Extended(it.GetVrBaseIss()) * it.GetNPercISS() / 100, 2)));
        } else if (tributacao == QLatin1String("F")) {
            it.SetCst(QStringLiteral("060"));
            // Replaces the CFOP copied from the list with the one configured for this legend.
            it.SetCfop(data::Config().GetCfopVendaConsSt());
            it.SetVrBaseOutrasIcms(liquido);
        } else if (tributacao == QLatin1String("I")) {
            it.SetCst(QStringLiteral("040"));
            it.SetVrBaseIsentasIcms(liquido);
        } else if (tributacao == QLatin1String("N")) {
            // Shares CST 041 with legend "S"; what tells the two apart is the base filled.
            it.SetCst(QStringLiteral("041"));
            it.SetVrBaseNaoTribIcms(liquido);
        }
        // The product's ANP code wins over the one copied from the list, which stays when the
        // product has none.
        const Variant anp = p.GetCodANP();
        if (!anp.isNull() && !anp.toString().trimmed().isEmpty())
            it.SetCodAnp(anp);
        if (ncm) {
            // With these codes the base is zero and so is the tax, though the percentage is still
            // stored. PIS and COFINS are tested apart, each by its own code.
            static const QStringList semBase{QStringLiteral("07"), QStringLiteral("08"), QStringLiteral("09")};
            it.SetCstPis(ncm->cstPis);
            it.SetCstCofins(ncm->cstCofins);
            it.SetVrBasePis(semBase.contains(ncm->cstPis) ? 0.0 : liquido);
            it.SetPercPis(static_cast<double>(ncm->percPis));
            // On a base of 50.00 at 1.65% the tax is 0.825, cut to 0.82.
            it.SetVrPis(static_cast<double>(Truncar2(Extended(it.GetVrBasePis()) * it.GetPercPis() / 100)));
            it.SetVrBaseCofins(semBase.contains(ncm->cstCofins) ? 0.0 : liquido);
            it.SetPercCofins(static_cast<double>(ncm->percCofins));
            it.SetVrCofins(static_cast<double>(Truncar2(Extended(it.GetVrBaseCofins()) * it.GetPercCofins() / 100)));
        }
    }

    // Every copied line lowers its stock, the lines a flagged coupon copies over their stock
    // too: the stock strategy refuses them unless the company sells without stock.
    void BaixarEstoque(TCupons& c)
    {
        // A products object of its own, of the class that moves stock, set to the sector 1 that
        // the earlier checks looked at.
        commerce::TProdutosExP produtos(Conexao().GetDatabase(), Conexao().GetDefaultTransaction(), false, 0);
        produtos.SetSetorEstoque(Variant(1));
        const QString observacao = core::Format(QStringLiteral("VDA %s"), c.GetDocumento());
        for (const TItemCopiado& item : m_copiados) {
            // A product no longer found is passed over without stopping the remaining movements.
            if (!produtos.LocalizarPorCodigo(item.produto))
                continue;
            core::Logger()->DebugFmt(QStringLiteral("Baixando estoque do produto \"%s\". Quant = %f"),
                                     {item.produto, item.quantidade});
            // The quantity goes negative because this is an outgoing movement; it is tied to the
            // coupon by its id and by the text with its number.
            produtos.MovimentarEstoqueDocumento(observacao, Variant(c.GetID()), m_agora, -item.quantidade, false);
        }
    }

    const int m_modo;
    const int m_romaneioId;
    const bool m_completa;
    const std::optional<int> m_tabela;
    // Located first and then read by every step; its Items cursor is the one GravarItens walks.
    TCupons m_romaneio;
    // Works as a cursor shared by Copiavel and PrecificarItem, its current product being that of
    // the line in hand.
    std::unique_ptr<commerce::TProdutos> m_produtos;
    commerce::TDescontoPtr m_desconto = commerce::TDescontoFactory::Instance()->CriarDesconto();
    QString m_uf;
    core::DateTime m_agora;
    // Filled by GravarItens in the order of the list and walked in that order by BaixarEstoque.
    std::vector<TItemCopiado> m_copiados;
};

} // namespace

std::unique_ptr<TCuponsFiscaisEletronicos> TCuponsFiscaisEletronicos::GerarCupomDoRomaneio(int modoOperacao,
                                                                                           int romaneioId,
                                                                                           bool vinculacaoCompleta)
{
    // No table means the amounts are copied; the generator lives only for this statement and the
    // coupon outlives it.
    return TGeradorCupom(modoOperacao, romaneioId, vinculacaoCompleta, std::nullopt).Gerar();
}

std::unique_ptr<TCuponsFiscaisEletronicos>
TCuponsFiscaisEletronicos::GerarCupomDoRomaneioComPrecos(int modoOperacao, int romaneioId, int tabelaPrecos,
                                                         bool vinculacaoCompleta)
{
    // The table number always fills the optional, so table 0 re-prices by the first table and is
    // not taken as "no table".
    return TGeradorCupom(modoOperacao, romaneioId, vinculacaoCompleta, tabelaPrecos).Gerar();
}

} // namespace nfe
