/*
 * Seals rows as they are written and keeps detail modules on the current row. For a write,
 * GravarLinha decides whether a new seal is due, SeloParaGravar computes it, and the generic
 * writer then sends the row with its MD5. For the details, SeguirDetalhes stores two callbacks,
 * which AcompanharDetalhes runs on scrolling, closing and after an open. The flag m_abrindo holds
 * them back while an open is in progress, and PararDetalhes has to run before the objects behind
 * the callbacks go.
 */
#include "records/RegistroSelado.h"

#include "commerce/Utilidades.h"
#include "core/CryptService.h"
#include "core/Rounding.h"
#include "core/ZvFunc.h"
#include "data/ComandoSql.h"
#include "data/TableDataUpdater.h"
#include "platform/IBQuery.h"

namespace records {

using core::Variant;
using platform::TField;
using platform::TUpdateKind;

namespace {

// "PEDIDO_ID, ITEM_ID" gives the two names without the space; empty parts are skipped.
QStringList ColunasDaChave(const QString& chave)
{
    QStringList colunas;
    for (const QString& coluna : chave.split(QLatin1Char(','), Qt::SkipEmptyParts))
        colunas << coluna.trimmed();
    return colunas;
}

// The key as the generic writer takes it: one name, or an array of names.
Variant ChaveDoEscritor(const QStringList& colunas)
{
    if (colunas.size() == 1)
        return Variant(colunas.first());
    // The bounds are inclusive: a key of two columns makes an array from 0 to 1.
    Variant nomes = Variant::array(core::VarType::Variant, 0, static_cast<int>(colunas.size()) - 1);
    for (int i = 0; i < colunas.size(); ++i)
        nomes.setElement(i, Variant(colunas[i]));
    return nomes;
}

} // namespace

// The key columns are split from m_chave, not from the parameter, which has been moved from by
// then. This relies on m_chave being declared before m_colunasChave.
TRegistroSelado::TRegistroSelado(data::TTableDef definicao, QString tabela, QString chave, QStringList colunasSelo)
    : data::TDataSetBizObj(std::move(definicao)), m_tabela(std::move(tabela)), m_chave(std::move(chave)),
      m_colunasChave(ColunasDaChave(m_chave)), m_colunasSelo(std::move(colunasSelo))
{
}

TRegistroSelado::TRegistroSelado(data::TTableDef definicao, QString tabela, QString chave, QStringList colunasSelo,
                                 platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : data::TDataSetBizObj(std::move(definicao), database, transaction), m_tabela(std::move(tabela)),
      m_chave(std::move(chave)), m_colunasChave(ColunasDaChave(m_chave)), m_colunasSelo(std::move(colunasSelo))
{
}

QStringList TRegistroSelado::ColunasSelo(const platform::TDataSet&) const
{
    return m_colunasSelo;
}

QString TRegistroSelado::MontarTextoMD5(const platform::TDataSet& dataSet, const QStringList& colunas)
{
    // The texts are joined in list order with nothing added between them here, so reordering the
    // columns changes the seal of the same row.
    QString texto;
    for (const QString& coluna : colunas)
        texto += commerce::TUtilidades::FormatarCampoMD5(dataSet.FieldByName(coluna));
    return texto;
}

QString TRegistroSelado::CalcularMD5Registro(const platform::TDataSet& dataSet, const QStringList& colunas)
{
    return core::TCryptService::RowSeal(MontarTextoMD5(dataSet, colunas));
}

QString TRegistroSelado::CalcularMD5()
{
    return CalcularMD5Registro(qryDados, ColunasSelo(qryDados));
}

// ---- typed access ----------------------------------------------------------------------------

QString TRegistroSelado::LerTexto(const QString& coluna) const
{
    return qryDados.FieldByName(coluna).AsString();
}

double TRegistroSelado::LerFloat(const QString& coluna) const
{
    return qryDados.FieldByName(coluna).AsFloat();
}

int TRegistroSelado::LerInteiro(const QString& coluna) const
{
    return qryDados.FieldByName(coluna).AsInteger();
}

bool TRegistroSelado::LerFlag(const QString& coluna) const
{
    // Only an exact "T" counts as true; null, empty or any other text reads false.
    return qryDados.FieldByName(coluna).AsString() == QLatin1String("T");
}

Variant TRegistroSelado::LerValor(const QString& coluna) const
{
    return qryDados.FieldByName(coluna).Value();
}

core::DateTime TRegistroSelado::LerDataHora(const QString& coluna) const
{
    return qryDados.FieldByName(coluna).AsDateTime();
}

void TRegistroSelado::Gravar(const QString& coluna, const Variant& valor)
{
    qryDados.FieldByName(coluna).SetValue(valor);
}

void TRegistroSelado::GravarFlag(const QString& coluna, bool valor)
{
    qryDados.FieldByName(coluna).SetAsString(valor ? QStringLiteral("T") : QStringLiteral("F"));
}

void TRegistroSelado::GravarCentavos(const QString& coluna, double valor)
{
    qryDados.FieldByName(coluna).SetAsFloat(core::RoundCents(valor));
}

void TRegistroSelado::GravarT2(const QString& coluna, double valor)
{
    // The second argument is the decimal position of the last digit kept: -2 leaves two decimals,
    // -3 in GravarT3 leaves three.
    qryDados.FieldByName(coluna).SetAsFloat(static_cast<double>(core::TruncTo(valor, -2)));
}

void TRegistroSelado::GravarT3(const QString& coluna, double valor)
{
    qryDados.FieldByName(coluna).SetAsFloat(static_cast<double>(core::TruncTo(valor, -3)));
}

void TRegistroSelado::GravarTrunc2(const QString& coluna, double valor)
{
    qryDados.FieldByName(coluna).SetAsFloat(static_cast<double>(core::zvfunc::TruncateDigits(valor, -2)));
}

void TRegistroSelado::GravarTrunc3(const QString& coluna, double valor)
{
    qryDados.FieldByName(coluna).SetAsFloat(static_cast<double>(core::zvfunc::TruncateDigits(valor, -3)));
}

// ---- writing ---------------------------------------------------------------------------------

QString TRegistroSelado::SeloParaGravar(TUpdateKind kind)
{
    const QStringList colunas = ColunasSelo(qryDados);
    // An inserted row has no stored version to merge with, so its own values make up the whole
    // seal.
    if (kind != TUpdateKind::Modify)
        return CalcularMD5Registro(qryDados, colunas);

    // The stored row, locked until this transaction ends, so nobody changes it between
    // this read and the update.
    platform::TIBQuery armazenada(GetDatabase(), GetTransaction());
    // One numbered parameter per key column: "PEDIDO_ID,ITEM_ID" gives "PEDIDO_ID = :chave0 and
    // ITEM_ID = :chave1".
    QStringList condicoes;
    for (int i = 0; i < m_colunasChave.size(); ++i)
        condicoes << QStringLiteral("%1 = :chave%2").arg(m_colunasChave[i]).arg(i);
    armazenada.SQL().SetText(QStringLiteral("select %1 from %2 where %3 with lock")
                                 .arg(m_colunasSelo.join(QStringLiteral(", ")), m_tabela,
                                      condicoes.join(QStringLiteral(" and "))));
    // The stored row still carries the key from before the edit, so the old values find it even
    // when a key column was changed.
    for (int i = 0; i < m_colunasChave.size(); ++i)
        armazenada.ParamByName(QStringLiteral("chave%1").arg(i))
            .SetValue(qryDados.FieldByName(m_colunasChave[i]).OldValue());
    data::IniciarSeInativa(GetTransaction());
    armazenada.Open();
    // Gone: the update meets no row and fails on its own.
    if (armazenada.IsEmpty())
        return CalcularMD5Registro(qryDados, colunas);

    // If this station changed QTDE from 1 to 2 while another one stored a DESCONTO of 5, the seal
    // is made over QTDE 2 and DESCONTO 5, which is what the row holds after the update.
    QString texto;
    for (const QString& coluna : colunas) {
        const TField& nossa = qryDados.FieldByName(coluna);
        // The query reads the table's own sealed columns, while ColunasSelo may name replacements.
        // A name not found there takes its value from this module's row.
        const TField* gravada = armazenada.FindField(coluna);
        texto += commerce::TUtilidades::FormatarCampoMD5(!gravada || data::CampoAlterado(nossa) ? nossa : *gravada);
    }
    return core::TCryptService::RowSeal(texto);
}

bool TRegistroSelado::SeloAlterado() const
{
    for (const QString& coluna : ColunasSelo(qryDados))
        if (data::CampoAlterado(qryDados.FieldByName(coluna)))
            return true;
    return false;
}

void TRegistroSelado::GravarLinha(TUpdateKind kind, platform::TUpdateAction& action, const QString& excluidas,
                                  const QString& retorno)
{
    // Deletions, and modifications that touch no sealed column, skip the seal and go straight to
    // the writer. A data set without an MD5 column is written unsealed.
    if (kind != TUpdateKind::Delete && (kind == TUpdateKind::Insert || SeloAlterado()))
        if (TField* md5 = qryDados.FindField(QStringLiteral("MD5"))) {
            // Written, never compared: the seal is made over the stored row, so another
            // station's re-seal must not stop this station's change of other columns.
            md5->SetProviderFlags(md5->ProviderFlags() & ~platform::pfInWhere);
            // Has to come before UpdateRecord, so that the new seal goes out in the same write as
            // the columns it covers.
            md5->SetNewValue(Variant(SeloParaGravar(kind)));
        }
    data::TTableDataUpdater::UpdateRecord(m_tabela, qryDados, kind, action, ChaveDoEscritor(m_colunasChave), excluidas,
                                          retorno);
}

// ---- detail modules following the current row -----------------------------------------------

void TRegistroSelado::SeguirDetalhes(std::function<void(int)> abrir, std::function<void()> fechar)
{
    m_abrirDetalhes = std::move(abrir);
    m_fecharDetalhes = std::move(fechar);
    // Runs the callback at once, so whatever it uses must already exist; the details start on -1,
    // without waiting for the first scroll.
    m_abrirDetalhes(-1);
    qryDados.AfterScroll = [this] {
        if (!m_abrindo)
            AcompanharDetalhes();
    };
    // Handles only closing: the same event also comes when the set opens, and the Active test
    // filters that out.
    m_observadorDetalhes = qryDados.AddObserver([this](platform::TDataEvent evento, TField*) {
        if (evento == platform::TDataEvent::ActiveChanged && !m_abrindo && !qryDados.Active())
            AcompanharDetalhes();
    });
}

void TRegistroSelado::PararDetalhes()
{
    // The observer number is reset to -1 afterwards, so a second call, or one without
    // SeguirDetalhes before it, removes nothing.
    if (m_observadorDetalhes >= 0)
        qryDados.RemoveObserver(m_observadorDetalhes);
    m_observadorDetalhes = -1;
    qryDados.AfterScroll = nullptr;
    m_abrirDetalhes = nullptr;
    m_fecharDetalhes = nullptr;
}

void TRegistroSelado::AcompanharDetalhes()
{
    // Modules that never called SeguirDetalhes have no callbacks, and calling an empty
    // std::function would throw.
    if (!m_abrirDetalhes)
        return;
    // Tested before the ID is read, because a closed set has no current row to read it from.
    if (!qryDados.Active()) {
        m_fecharDetalhes();
        return;
    }
    // A row being inserted has no id yet: nothing of it is stored.
    const TField& id = qryDados.FieldByName(QStringLiteral("ID"));
    // A row with ID 42 puts the details on 42; an empty set or a Null ID gives -1.
    m_abrirDetalhes(qryDados.IsEmpty() || id.IsNull() ? -1 : id.AsInteger());
}

void TRegistroSelado::SemSeguirDetalhes(const std::function<void()>& abrir)
{
    m_abrindo = true;
    // The flag is lowered on failure too; left raised, it would stop the details from following
    // any later scroll or close.
    try {
        abrir();
    } catch (...) {
        m_abrindo = false;
        throw;
    }
    m_abrindo = false;
}

bool TRegistroSelado::AbrirComDetalhes(const QString& condicao, const data::TParamValues& valores, bool esvaziar,
                                       const QString& ordem)
{
    bool achou = false;
    // The scrolling caused by the open itself is ignored, so the details are positioned once at
    // the end rather than at each step.
    SemSeguirDetalhes([&] { achou = OpenWhere(condicao, valores, ordem); });
    // With `esvaziar` false and nothing found, the details keep the rows of the previous header,
    // and the caller has to allow for that.
    if (achou)
        AcompanharDetalhes();
    else if (esvaziar && m_abrirDetalhes)
        m_abrirDetalhes(-1);
    return achou;
}

bool TRegistroSelado::AbrirSemLinhas(const QString& condicao, const data::TParamValues& valores)
{
    SemSeguirDetalhes([&] { OpenWithoutRows(condicao, valores); });
    if (m_abrirDetalhes)
        m_abrirDetalhes(-1);
    // The result is constant, so a caller can return it directly as "not found".
    return false;
}

} // namespace records
