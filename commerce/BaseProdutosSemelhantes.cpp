// Similar products, read recursively into the caller's dataset.
#include "commerce/BaseProdutos.h"

#include <cmath>

#include "core/Exceptions.h"
#include "core/Logger.h"
#include "core/Rounding.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"

namespace commerce {

namespace {

// The quantities still expected from the company's open purchase orders. Firebird 3 has
// no WHEN NOT MATCHED BY SOURCE: the rows holding a quantity join the source with 0, so a
// product whose orders finished goes back to 0 in the same statement. Unchanged rows are
// not written.
const QStringList kAtualizarPedidosCompra = {
    QStringLiteral("merge into tbl_tmp_proj_itens_ped_compra d"),
    QStringLiteral("using ("),
    QStringLiteral("  select acodproduto, sum(quant) quant"),
    QStringLiteral("  from ("),
    QStringLiteral("    select ip.produto_id acodproduto, ip.qtde * ip.nunid_trans quant"),
    QStringLiteral("    from (select id from pedidos p"),
    QStringLiteral("          where (p.tipo = 'C') and (p.status = 'P') and (p.acodempresa = :acodempresa)) p"),
    QStringLiteral("      inner join itemspedido ip on (p.id = ip.pedido_id and ip.status = 'E')"),
    QStringLiteral("    union all"),
    QStringLiteral("    select t.acodproduto, 0 from tbl_tmp_proj_itens_ped_compra t where t.quant <> 0"),
    QStringLiteral("  ) x"),
    QStringLiteral("  group by 1) s on (d.acodproduto = s.acodproduto)"),
    QStringLiteral("when matched and d.quant is distinct from s.quant then update set quant = s.quant"),
    QStringLiteral("when not matched then insert (acodproduto, quant) values (s.acodproduto, s.quant)"),
};

// The similar products of :codigo, the parent (:pai) never among them; largest stock first.
const QStringList kSemelhantes = {
    QStringLiteral("select distinct pf.pai, pf.filho, pf.tipo, p.areferencia, p.acodbarras, p.adescricao, "
                   "p.alocalizacao, p.aobservacao, p.product_id, "),
    QStringLiteral(" pr.nprecovenda, pr.nprecovenda * (1 + nipi_venda/100) nprecovenda_ipi, e.nestoqatual, p.marca, "
                   "f.acodfornecedor cod_fornecedor,"),
    QStringLiteral(" f.arazaosocial nome_fornecedor, fb.acodfornecedor cod_fabricante, "),
    QStringLiteral(" fb.arazaosocial nome_fabricante, p.aunidade, p.nipi_venda, (pr.nprecovenda * nipi_venda/100) vr_ipi,"),
    QStringLiteral(" 0 qtde_solicitada, p.lsainalistadeprecos, pr.e_tabela, coalesce(pp.quant, 0) qtde_ag_chegada, "
                   "mv.media,"),
    QStringLiteral(" coalesce(iif(f.dias_atualizacao_precos <= 0, null, f.dias_atualizacao_precos), "
                   "tp.dias_limite_venda_prod_desat) dias_limite_venda_prod_desat"),
    QStringLiteral("from ("),
    QStringLiteral("  select acodproduto pai, acodproduto_semelhante filho, tipo"),
    QStringLiteral("  from produtos_semelhantes"),
    QStringLiteral("  where acodproduto_semelhante <> :pai"),
    QStringLiteral("  union"),
    QStringLiteral("  select acodproduto_semelhante, acodproduto, tipo"),
    QStringLiteral("  from produtos_semelhantes "),
    QStringLiteral("  where tipo = 'B' and acodproduto <> :pai"),
    QStringLiteral(" ) pf "),
    QStringLiteral(" inner join produtos p on (pf.filho = p.acodproduto)"),
    QStringLiteral(" inner join tabparam tp on (p.acodempresa = tp.acodempresa)"),
    QStringLiteral(" inner join sp_get_precos_produto(p.acodproduto) pr on (1=1)"),
    QStringLiteral(" left join produtos_estoque e on(p.acodproduto = e.acodproduto and e.acodempresa = p.acodempresa "
                   "and e.setor_id = :setor_id)"),
    QStringLiteral(" left join fornecedor f on(p.icodforn = f.acodfornecedor)"),
    QStringLiteral(" left join fornecedor fb on(p.fabricante_id = fb.acodfornecedor)"),
    QStringLiteral(" left join tbl_tmp_proj_itens_ped_compra pp on (p.acodproduto = pp.acodproduto) "),
    QStringLiteral(" left join tbl_media_vendas_prod mv on (p.acodproduto = mv.acodproduto)"),
    QStringLiteral("where pf.pai = :codigo and p.acodempresa = :acodempresa"),
    QStringLiteral("order by e.nestoqatual desc"),
};

// The call made by CarregarSemelhantes is level 1, so 100 nested levels are read and a call at
// level 101 returns with a warning.
constexpr int kLimiteNiveis = 100;

// Half to even at cents, as an exact two-decimal double (12.35, not 12.350000000000001).
double ArredondarCentavos(double valor)
{
    // RoundABNT settles the cents. The second step only removes the binary residue:
    // 12.350000000000001 * 100 is brought to the whole number 1235, and 1235 / 100 gives the
    // double closest to 12.35.
    const double arredondado = static_cast<double>(core::RoundABNT(valor, 2));
    return std::nearbyint(arredondado * 100.0) / 100.0;
}

// For columns that a caller's dataset may not have: a missing field is skipped, so datasets with
// fewer columns can still be filled.
void CopiarSeExiste(platform::TDataSet& destino, const QString& campo, const core::Variant& valor)
{
    if (platform::TField* f = destino.FindField(campo))
        f->SetValue(valor);
}

} // namespace

// Runs the whole fill in a fixed order: refresh the expected quantities, swap the target's writer,
// empty the target, set the state of the walk, let LerSemelhantes append the rows, and settle the
// updates before the guard puts the writer back. Whatever rows destino held before are lost, also
// when the new fill fails.
void TBaseProdutos::CarregarSemelhantes(platform::TDataSet& destino, const QString& codigoPai,
                                        const data::IConnectionSessionPtr& sessao, const core::IBundlePtr& opcoes,
                                        const QString& codEmpresa)
{
    // Released at the end, which rolls the refresh back: it only serves this fill.
    const data::IConnectionSessionPtr sessaoFill = sessao ? sessao : data::Connection().NewSession();

    {
        // Has to come before the reading, because kSemelhantes takes qtde_ag_chegada from the
        // table refreshed here, and in the same session, so that the reading sees the uncommitted
        // result. With a session given by the caller, the refresh becomes part of that session's
        // work.
        auto atualizar = sessaoFill->NewConsulta();
        atualizar->SetSQL(kAtualizarPedidosCompra);
        atualizar->ParamByName(QStringLiteral("acodempresa")).SetAsString(codEmpresa);
        atualizar->Execute();
    }

    // The rows are the target's own data: while it is filled nothing goes to its writer
    // (a client dataset may have none), and it ends with no change pending.
    struct Preenchimento
    {
        TBaseProdutos& modulo;
        platform::TDataSet& destino;
        // The target's own update handler, held here during the fill and given back by the
        // destructor.
        std::function<void(platform::TUpdateKind, platform::TUpdateAction&)> gravacao;
        // Runs on the normal exit and on an exception alike. The unfinished row is cancelled
        // first, while the substitute writer is still in place, and the controls come back last,
        // when the dataset is in its final state.
        ~Preenchimento()
        {
            // An exception leaving a destructor during unwinding would end the program, so nothing
            // may escape from the cancel.
            try {
                // The dataset is still in Insert when setting a field or posting failed halfway
                // through a row in LerSemelhantes.
                if (destino.State() == core::DataSetState::Edit || destino.State() == core::DataSetState::Insert)
                    destino.Cancel();
            } catch (...) {
                // The fill's own error is the one the caller sees.
            }
            destino.OnUpdateRecord = std::move(gravacao);
            // With the parent cleared, a call to LerSemelhantes outside a fill is refused by its
            // first check.
            modulo.m_codigoPaiSemelhantes.clear();
            modulo.m_visitadosSemelhantes.clear();
            destino.EnableControls();
        }
    };
    // Paired with EnableControls in the guard's destructor, so the views do not follow each
    // deletion and insertion.
    destino.DisableControls();
    Preenchimento preenchimento{*this, destino, std::move(destino.OnUpdateRecord)};
    // Reports each row as written without writing it, which lets ApplyUpdates empty the list of
    // pending changes.
    destino.OnUpdateRecord = [](platform::TUpdateKind, platform::TUpdateAction& action) {
        action = platform::TUpdateAction::Applied;
    };

    if (!destino.Active())
        destino.Open();
    // An edit left open in the target is dropped, since its row is about to be deleted.
    if (destino.State() == core::DataSetState::Edit || destino.State() == core::DataSetState::Insert)
        destino.Cancel();
    while (!destino.IsEmpty()) {
        destino.Last();
        destino.Delete();
    }
    // Settles the deletions while the substitute handler is installed. Left pending, they would
    // mix with the new rows.
    if (destino.UpdatesPending())
        destino.ApplyUpdates();

    // Without options the list is not restricted and products kept out of the price list are shown
    // too.
    m_apenasSaiListaPrecos = opcoes ? opcoes->GetBooleanDef(QStringLiteral("apenas_sai_lista_precos"), false) : false;
    m_codigoPaiSemelhantes = codigoPai;
    // The parent counts as visited from the start, so a chain that leads back to it (A, B, A)
    // stops there.
    m_visitadosSemelhantes = {codigoPai};
    LerSemelhantes(destino, codigoPai, sessaoFill, codEmpresa);

    // Must happen before the guard is destroyed: once the original handler is back, pending rows
    // would be sent to it.
    if (destino.UpdatesPending())
        destino.ApplyUpdates();
    destino.First();
    // The platform's fields have no display format: the prices are kept at two decimals
    // and the views format them.
}

// Walks the similar products depth first, one query a level, with all levels appending to the same
// destino. If A has B and C, and B has D, the rows come out as B, D, C, so the stock order of the
// query holds among the products of one level and not over the whole list. The visited set is
// shared by the levels: a product reached by two routes is listed once, with the pai of the route
// that came first.
void TBaseProdutos::LerSemelhantes(platform::TDataSet& destino, const QString& codigo,
                                   const data::IConnectionSessionPtr& sessao, const QString& codEmpresa)
{
    // The parent is set by CarregarSemelhantes; without it the query could not keep the parent out
    // of its own list.
    if (m_codigoPaiSemelhantes.trimmed().isEmpty())
        throw core::EValidationError(QStringLiteral("Erro: O código do produto semelhante (pai) não foi informado."));

    // Every return lowers the depth again, so a fill that stopped at the limit (or
    // failed) leaves it at 0.
    ++m_nivelSemelhantes;
    struct Nivel
    {
        int& nivel;
        ~Nivel() { --nivel; }
    } nivel{m_nivelSemelhantes};
    if (m_nivelSemelhantes > kLimiteNiveis) {
        core::Logger()->Warn(QStringLiteral("LerSemelhantes: Limite de recursividade atingido"));
        // Ends this branch only. The levels above go on with their remaining rows, so the list is
        // cut short and no error is raised.
        return;
    }

    // ConfigCreated is asked first so that Config is not used before it exists. The answer selects
    // the stock sector: setor_id 1001 when the setting is on, 1 otherwise.
    const bool romaneio = data::ConfigCreated() && data::Config().GetPermiteEmissaoRomaneio();
    auto consulta = sessao->NewConsulta();
    consulta->SetSQL(kSemelhantes);
    // The parent of the whole fill, not of this level: while the products of B are read for a fill
    // of A, :codigo is B and :pai is still A.
    consulta->ParamByName(QStringLiteral("pai")).SetAsString(m_codigoPaiSemelhantes);
    consulta->ParamByName(QStringLiteral("setor_id")).SetAsInteger(romaneio ? 1001 : 1);
    consulta->ParamByName(QStringLiteral("codigo")).SetAsString(codigo);
    consulta->ParamByName(QStringLiteral("acodempresa")).SetAsString(codEmpresa);
    consulta->Open();

    auto& q = consulta->GetDataSet();
    for (q.First(); !q.Eof(); q.Next()) {
        const QString filho = q.FieldByName(QStringLiteral("filho")).AsString();
        // Besides closing cycles, this drops repeats within one result: the select is distinct
        // over tipo as well, so a pair registered with two types comes back as two rows.
        if (m_visitadosSemelhantes.contains(filho))
            continue;
        // Marked before the price list test and before the recursion, so a product left out of the
        // list is not walked a second time either.
        m_visitadosSemelhantes.insert(filho);

        // Blanks and letter case are ignored, so "t " counts as T; any other content means the
        // product is not on the price list.
        const bool naLista = q.FieldByName(QStringLiteral("lsainalistadeprecos"))
                                 .AsString()
                                 .trimmed()
                                 .compare(QLatin1String("T"), Qt::CaseInsensitive) == 0;
        if (!m_apenasSaiListaPrecos || naLista) {
            // Passes the value on as a variant, so a Null stays Null, as with nestoqatual when the
            // left join finds no stock row.
            auto valor = [&q](const char* campo) { return q.FieldByName(QLatin1String(campo)).Value(); };
            auto texto = [&q](const char* campo) { return q.FieldByName(QLatin1String(campo)).AsString(); };
            // The three prices are rounded one by one, so they need not add up: a price of 10.004
            // with nipi_venda 50 gives 10.00, a vr_ipi of 5.00 and a total of 15.01.
            auto preco = [&q](const char* campo) {
                return ArredondarCentavos(q.FieldByName(QLatin1String(campo)).AsFloat());
            };
            destino.Append();
            destino.FieldByName(QStringLiteral("pai")).SetAsString(texto("pai"));
            destino.FieldByName(QStringLiteral("filho")).SetAsString(filho);
            destino.FieldByName(QStringLiteral("areferencia")).SetAsString(texto("areferencia"));
            destino.FieldByName(QStringLiteral("acodbarras")).SetAsString(texto("acodbarras"));
            destino.FieldByName(QStringLiteral("adescricao")).SetAsString(texto("adescricao"));
            destino.FieldByName(QStringLiteral("nprecovenda")).SetAsFloat(preco("nprecovenda"));
            destino.FieldByName(QStringLiteral("vr_ipi")).SetAsFloat(preco("vr_ipi"));
            destino.FieldByName(QStringLiteral("nprecovenda_ipi")).SetAsFloat(preco("nprecovenda_ipi"));
            destino.FieldByName(QStringLiteral("nipi_venda")).SetValue(valor("nipi_venda"));
            destino.FieldByName(QStringLiteral("nestoqatual")).SetValue(valor("nestoqatual"));
            CopiarSeExiste(destino, QStringLiteral("media"), valor("media"));
            CopiarSeExiste(destino, QStringLiteral("qtde_ag_chegada"), valor("qtde_ag_chegada"));
            destino.FieldByName(QStringLiteral("marca")).SetValue(valor("marca"));
            destino.FieldByName(QStringLiteral("fabricante")).SetValue(valor("nome_fabricante"));
            CopiarSeExiste(destino, QStringLiteral("aobservacao"), valor("aobservacao"));
            CopiarSeExiste(destino, QStringLiteral("alocalizacao"), valor("alocalizacao"));
            destino.FieldByName(QStringLiteral("unidade")).SetValue(valor("aunidade"));
            // The query supplies the constant 0 here, so each row starts with nothing requested.
            destino.FieldByName(QStringLiteral("qtde_solicitada")).SetValue(valor("qtde_solicitada"));
            destino.FieldByName(QStringLiteral("e_tabela")).SetValue(valor("e_tabela"));
            CopiarSeExiste(destino, QStringLiteral("product_id"), valor("product_id"));
            // The query has already chosen the limit: the supplier's when it is above zero,
            // otherwise the one in tabparam. A supplier with 0 and a tabparam value of 90 give 90.
            if (platform::TField* f = destino.FindField(QStringLiteral("dias_limite_venda_prod_desat")))
                f->SetAsInteger(q.FieldByName(QStringLiteral("dias_limite_venda_prod_desat")).AsInteger());
            // Posted before the recursion below, which appends its own rows to this same dataset.
            destino.Post();
        }

        // A product left out of the list still brings its own similar products.
        LerSemelhantes(destino, filho, sessao, codEmpresa);
    }
}

} // namespace commerce
