/*
 * Keeps the lines of a fiscal record: opens them by record, fills the defaults of a new line, and
 * passes changed rows to the sealed-record base for writing. Init connects three query handlers
 * that carry this work: one runs when a row is added, one after each opening, and one when a row
 * is written. It also creates the import-declaration module on the same database and transaction.
 * The discount setters call each other to keep percentage and value in step, and a shared flag
 * stops them after one round.
 */
#include "records/Notas_Items.h"

#include <QScopedValueRollback>

#include "commerce/Desconto.h"
#include "core/Exceptions.h"
#include "data/ComandoSql.h"
#include "data/Empresas.h"
#include "records/Notas_Itens_DI.h"

namespace records {

using core::Variant;

namespace {

const QString kTabela = QStringLiteral("NOTAS_ITEMS");
const QString kChave = QStringLiteral("ID");
// Updates never write these: the key, and the two values fixed when the line was inserted.
const QString kForaDasAtualizacoes = QStringLiteral("ID,NVALORICMS,NVALORLIQUIDO");
// Both ways of opening the lines sort by this column, so they come back in the same order.
const QString kOrdem = QStringLiteral("ITEM_ID");

data::TTableDef Tabela()
{
    return {.selectList = QStringLiteral("*"), .fromClause = kTabela, .keyFields = {kChave}};
}

// Zero on a new line, so totals and apportionments never meet a null.
const QStringList& ColunasZeradas()
{
    static const QStringList colunas{
        QStringLiteral("NSUBTOTAL"),           QStringLiteral("NPRECOCOMPRA"),        QStringLiteral("NPRECOCUSTO"),
        QStringLiteral("QTDE_DEV"),            QStringLiteral("NVALORIPI"),           QStringLiteral("VR_BASE_ICMS"),
        QStringLiteral("VR_ICMS"),             QStringLiteral("VR_BASE_ISS"),         QStringLiteral("NPERCISS"),
        QStringLiteral("VR_FRETE"),            QStringLiteral("NPERCFRETE"),          QStringLiteral("VR_SEGURO"),
        QStringLiteral("NPERCSEGURO"),         QStringLiteral("VR_DESPESAS"),         QStringLiteral("NPERCDESPESAS"),
        QStringLiteral("VR_BASE_ICMS_ST"),     QStringLiteral("VR_ICMS_ST"),          QStringLiteral("MVA"),
        QStringLiteral("VR_BASE_IPI"),         QStringLiteral("VR_IPI"),              QStringLiteral("VR_BASE_OUTRAS_ICMS"),
        QStringLiteral("VR_BASE_ISENTAS_ICMS"), QStringLiteral("VR_BASE_NAO_TRIB_ICMS"), QStringLiteral("VR_LIQ"),
        QStringLiteral("PERC_PIS"),            QStringLiteral("PERC_COFINS"),         QStringLiteral("VR_PIS"),
        QStringLiteral("VR_COFINS"),           QStringLiteral("VR_BASE_PIS"),         QStringLiteral("VR_BASE_COFINS"),
        QStringLiteral("NVR_COMISSAO_VEND"),   QStringLiteral("NPERCCUSTOADIC"),      QStringLiteral("NPERCCUSTOADICFRETE"),
        QStringLiteral("VR_CUSTO_ADIC"),       QStringLiteral("VR_CUSTO_ADIC_FRETE"), QStringLiteral("VR_BASE_II"),
        QStringLiteral("VR_DESP_ADU"),         QStringLiteral("VR_II"),               QStringLiteral("VR_IOF"),
        QStringLiteral("VR_IMP_FED"),          QStringLiteral("VR_IMP_EST"),          QStringLiteral("VR_IMP_MUN"),
        QStringLiteral("VR_BASE_FCP"),         QStringLiteral("VR_FCP"),              QStringLiteral("PERC_FCP"),
        QStringLiteral("VR_BASE_FCP_ST"),      QStringLiteral("VR_FCP_ST"),           QStringLiteral("PERC_ST"),
        QStringLiteral("PERC_FCP_ST_RET"),     QStringLiteral("VR_BASE_FCP_ST_RET"),  QStringLiteral("VR_FCP_ST_RET"),
        QStringLiteral("PERC_FCP_ST"),         QStringLiteral("PERC_ICMS_ST"),        QStringLiteral("PERC_BASE_RED_EFET"),
        QStringLiteral("VR_BASE_EFET"),        QStringLiteral("PERC_ICMS_EFET"),      QStringLiteral("VR_ICMS_EFET"),
        QStringLiteral("VR_IPI_DEVOLUCAO"),    QStringLiteral("PERC_IPI_DEVOLUCAO"),  QStringLiteral("VR_ICMS_SUBSTITUTO"),
        QStringLiteral("VR_BASE_ICMS_ST_RET"), QStringLiteral("VR_ICMS_ST_RET"),      QStringLiteral("VR_BASE_ICMS_UF_DEST"),
        QStringLiteral("PERC_ICMS_UF_DEST"),   QStringLiteral("PERC_ICMS_INTER"),     QStringLiteral("VR_ICMS_UF_DEST"),
        QStringLiteral("VR_BASE_FCP_UF_DEST"), QStringLiteral("PERC_FCP_UF_DEST"),    QStringLiteral("VR_FCP_UF_DEST"),
        QStringLiteral("NVR_COMISSAO_CORR")};
    return colunas;
}

// Written, never compared: the approximate tax burden is recomputed at every closing (the
// seal, likewise, by the sealed-record base).
const QStringList& ColunasSoAtualizadas()
{
    static const QStringList colunas{QStringLiteral("VR_IMP_FED"), QStringLiteral("VR_IMP_EST"),
                                     QStringLiteral("VR_IMP_MUN"), QStringLiteral("VR_TOT_IMP")};
    return colunas;
}

} // namespace

// ColunasSeloItens can be called before this object is built because it is static and its list is
// created on first use.
TNotas_Items::TNotas_Items() : TRegistroSelado(Tabela(), kTabela, kChave, ColunasSeloItens())
{
    Init();
}

TNotas_Items::TNotas_Items(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TRegistroSelado(Tabela(), kTabela, kChave, ColunasSeloItens(), database, transaction)
{
    Init();
}

TNotas_Items::~TNotas_Items()
{
    // These handlers capture this, while qryDados belongs to the base and outlives the members of
    // this class. Clearing them keeps a late event from reaching a half-destroyed object.
    qryDados.OnNewRecord = nullptr;
    qryDados.AfterOpen = nullptr;
}

void TNotas_Items::Init()
{
    // The defaults go in as the row is created, so the setters a caller uses afterwards replace
    // them.
    qryDados.OnNewRecord = [this] {
        Gravar(QStringLiteral("ACODEMPRESA"), Variant(data::EmpresaAtual()));
        Gravar(QStringLiteral("NUNID_TRANS"), Variant(1.0));
        for (const QString& coluna : ColunasZeradas())
            Gravar(coluna, Variant(0.0));
    };
    // The flags sit on the fields of the open query, so they are set again after each opening.
    // With pfInUpdate alone a column is written by an update but takes no part in finding the row.
    qryDados.AfterOpen = [this] {
        for (const QString& coluna : ColunasSoAtualizadas())
            qryDados.FieldByName(coluna).SetProviderFlags(platform::pfInUpdate);
    };
    qryDados.OnUpdateRecord = [this](platform::TUpdateKind kind, platform::TUpdateAction& action) {
        // The sale closing draws the ID itself; this only keeps a forgotten one from
        // failing the insert.
        if (kind == platform::TUpdateKind::Insert) {
            // An ID already present is kept. Otherwise the next generator value becomes the
            // field's new value before GravarLinha runs, so the insert carries it.
            platform::TField& id = qryDados.FieldByName(kChave);
            if (id.IsNull())
                id.SetNewValue(
                    data::ProximoValorGerador(GetDatabase(), GetTransaction(), QStringLiteral("GEN_NOTAS_ITEMS_ID")));
        }
        GravarLinha(kind, action, kForaDasAtualizacoes);
    };

    // Done last, when the base can already answer GetDatabase and GetTransaction. Opening on
    // record -1 gives ItensDI an open, empty set from the start.
    m_itensDI = std::make_unique<TNotas_Itens_DI>(GetDatabase(), GetTransaction());
    m_itensDI->LocalizarPorItemNota(Variant(-1), Variant::null(), Variant::null());
}

bool TNotas_Items::Localizar(const Variant&)
{
    throw core::EOperacaoInvalida(
        QStringLiteral("Os itens de um documento fiscal são abertos pelo documento (LocalizarPorNota)"));
}

bool TNotas_Items::AbrirTodos(const QString&, int)
{
    return false;
}

bool TNotas_Items::Existe(const Variant&)
{
    return false;
}

bool TNotas_Items::LocalizarPorNota(int notaId, const Variant& itemId)
{
    QString condicao = QStringLiteral("NOTA_ID = :NOTA_ID");
    data::TParamValues valores{{QStringLiteral("NOTA_ID"), Variant(notaId)}};
    if (!itemId.isNull()) {
        condicao += QStringLiteral(" and ITEM_ID = :ITEM_ID");
        valores.emplace_back(QStringLiteral("ITEM_ID"), itemId);
    }
    // A negative record gives an open set with the same condition and order but no rows, ready for
    // inserting lines. The false returned here means no line was found, not that the opening
    // failed.
    if (notaId < 0) {
        OpenWithoutRows(condicao, valores, kOrdem);
        return false;
    }
    return OpenWhere(condicao, valores, kOrdem);
}

bool TNotas_Items::LocalizarTodosPorNota(const Variant& notaId)
{
    // In SQL an equality with null matches nothing, so unattached lines need IS NULL and no
    // parameter. Unlike LocalizarPorNota, a negative number is not singled out here and goes to
    // the query.
    if (notaId.isNull())
        return OpenWhere(QStringLiteral("NOTA_ID IS NULL"), {}, kOrdem);
    return OpenWhere(QStringLiteral("NOTA_ID = :NOTA_ID"), {{QStringLiteral("NOTA_ID"), notaId}}, kOrdem);
}

const QStringList& TNotas_Items::ColunasSeloItens()
{
    // The constructors and the two static methods below share this one list, so a seal is computed
    // over the same columns everywhere. Changing the list or its order changes the text behind the
    // seals already stored.
    static const QStringList colunas{
        QStringLiteral("NOTA_ID"),    QStringLiteral("ITEM_ID"), QStringLiteral("ACODPRODUTO"),
        QStringLiteral("NQTDE"),      QStringLiteral("NPRECO"),  QStringLiteral("NPERCDESC"),
        QStringLiteral("NVALORDESC"), QStringLiteral("CST"),     QStringLiteral("ASTATUS"),
        QStringLiteral("DESCR_SERVICO"), QStringLiteral("NPERCICMS"), QStringLiteral("AUNIDADE")};
    return colunas;
}

QString TNotas_Items::MontarTextoMD5(const platform::TDataSet& dataSet)
{
    return TRegistroSelado::MontarTextoMD5(dataSet, ColunasSeloItens());
}

QString TNotas_Items::CalcularMD5Registro(const platform::TDataSet& dataSet)
{
    return TRegistroSelado::CalcularMD5Registro(dataSet, ColunasSeloItens());
}

// Stores the percentage as given, then derives the value from the quantity and price now in the
// row, so both must be set first. The inner SetNValorDesc finds the flag set, writes its column
// and returns, which leaves the given percentage untouched.
void TNotas_Items::SetNPercDesc(double v)
{
    Gravar(QStringLiteral("NPERCDESC"), Variant(v));
    if (m_atualizandoDesconto)
        return;
    // The rollback object clears the flag on an exception too. A flag left set would make later
    // changes to one half of the pair skip the other.
    const QScopedValueRollback<bool> pelo(m_atualizandoDesconto, true);
    commerce::TDescontoPadrao calculadora;
    const core::Extended valor = calculadora.ValorDesconto(GetNQtde(), GetNPreco(), v);
    SetNValorDesc(static_cast<double>(valor));
}

void TNotas_Items::SetNValorDesc(double v)
{
    GravarCentavos(QStringLiteral("NVALORDESC"), v);
    if (m_atualizandoDesconto)
        return;
    const QScopedValueRollback<bool> pelo(m_atualizandoDesconto, true);
    // With 2 units at 50.00 the gross is 100.00. A discount of 12.344 is kept as 12.34, and the
    // percentage becomes 12.34, not 12.344.
    const double bruto = GetNPreco() * GetNQtde();
    // No percentage of nothing: a line without price or quantity has none. The percentage of
    // the value kept, in cents.
    SetNPercDesc(bruto == 0.0 ? 0.0 : GetNValorDesc() / bruto * 100.0);
}

void TNotas_Items::SetNValorLiquido(double v)
{
    // The check comes before the write, so a refused change leaves the row as it was. A line still
    // being inserted is not in the Edit state and passes.
    if (qryDados.State() == core::DataSetState::Edit)
        throw core::EOperacaoInvalida(QStringLiteral("O valor líquido de um item já gravado não pode ser alterado"));
    GravarCentavos(QStringLiteral("NVALORLIQUIDO"), v);
}

} // namespace records
