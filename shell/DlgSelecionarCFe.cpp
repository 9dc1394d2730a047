/*
 * Lists one till's fiscal documents and picking lists and returns the one the operator picks.
 * Executar opens the dialog for the current till number; PrepararConsulta puts that number into
 * the query, and Confirmar closes with OK only when there is a row. After that, LinhaAtual copies
 * the current row into a TCFeEscolhido, from which Executar fills the caller's outputs.
 */
#include "shell/DlgSelecionarCFe.h"

#include "core/CodeTables.h"
#include "data/Consulta.h"
#include "salecore/Caixa.h"
#include "ui/zvButton.h"

namespace shell {

namespace {

const QString kModeloRomaneio = core::TModelosDocFiscal::Romaneio();
const QString kModeloCFe = core::TModelosDocFiscal::CFe();
const QString kModeloNFCe = core::TModelosDocFiscal::NFCe();

// The left join keeps documents whose customer code has no match in cliente; their aemail is then
// null. The e-mail prefers email_nfe and falls back to the customer's aemail: an email_nfe of two
// blanks is trimmed to an empty text, nullif turns that into null and coalesce takes aemail.
// Picking lists are selected too, but have no name in the case, so desc_modelo shows '---' for
// them.
QStringList SqlDocumentos()
{
    return {
        QStringLiteral(" select n.id, n.acodcliente, n.anomecliente, n.documento, n.dvenda, n.chave_acesso, "),
        QStringLiteral(" n.chave_acesso_canc, n.acgc, n.valor_contabil, n.numero_serie_ecf, n.modelo, n.astatus, "
                       "n.fin_cupom, "),
        QStringLiteral(" case n.modelo "),
        QStringLiteral("  when '") + kModeloNFCe + QStringLiteral("' then 'NFC-e' "),
        QStringLiteral("  when '") + kModeloCFe + QStringLiteral("' then 'CF-e' "),
        QStringLiteral("  else '---' end desc_modelo, coalesce(nullif(trim(c.email_nfe), ''), c.aemail) aemail "),
        QStringLiteral("from notas n left join cliente c on (n.acodcliente = c.acodcliente)"),
        QStringLiteral("where"),
        QStringLiteral(" n.sestacao = :sestacao and (n.dvenda between :dt_ini and :dt_fin)"),
        QStringLiteral(" and (n.modelo in ('") + kModeloRomaneio + QStringLiteral("','") + kModeloCFe
            + QStringLiteral("','") + kModeloNFCe + QStringLiteral("')) "),
        QStringLiteral("order by n.id desc"),
    };
}

} // namespace

// m_estacao gets its value only after the base constructor has finished, so the query must not be
// prepared before then.
TfrmDlgSelecionarCFe::TfrmDlgSelecionarCFe(int estacao, QWidget* parent)
    : TfrmDlgListaDocumentos(QStringLiteral("frmDlgSelecionarCFe"), kTitulo,
                             {QStringLiteral("F4. No. Documento"), QStringLiteral("F5. Nome Cliente"),
                              QStringLiteral("F6. CPF/CNPJ"), QStringLiteral("F7. Chave de Acesso")},
                             QStringLiteral("dbgCuponsFiscais"),
                             {
                                 {QStringLiteral("DOCUMENTO"), QStringLiteral("Documento"), 80},
                                 {QStringLiteral("DESC_MODELO"), QStringLiteral("Modelo"), 55},
                                 {QStringLiteral("DVENDA"), QStringLiteral("Data/Hora"), 130},
                                 {QStringLiteral("ACODCLIENTE"), QStringLiteral("Cód."), 60},
                                 {QStringLiteral("ANOMECLIENTE"), QStringLiteral("Cliente"), 170},
                                 {QStringLiteral("ACGC"), QStringLiteral("CPF/CNPJ"), 120},
                                 {QStringLiteral("VALOR_CONTABIL"), QStringLiteral("Valor"), 80},
                                 {QStringLiteral("ASTATUS"), QStringLiteral("Sit."), 35},
                                 {QStringLiteral("CHAVE_ACESSO"), QStringLiteral("Chave de Acesso"), 300},
                             },
                             parent),
      dbgCuponsFiscais(Grade()), cdsCFe(Linhas()), m_estacao(estacao)
{
    setWindowTitle(kCaption);
    btnOk->setToolTip(QStringLiteral("Cique aqui ou pressione Ctrl+Enter para confirmar"));
}

bool TfrmDlgSelecionarCFe::Executar(QString& chaveAcesso, QString& modelo, QString& status, QString& finCupom,
                                    QString& email, int& id, QWidget* parent)
{
    TfrmDlgSelecionarCFe dlg(salecore::Caixa().GetNumeroCaixa(), parent);
    if (dlg.exec() != ui::mrOk)
        return false;
    // The row is read while dlg still exists, since its row set goes away with it. The outputs are
    // assigned only after the whole row has been read, so a cancel or an empty list leaves the
    // caller's variables unchanged.
    TCFeEscolhido escolhido;
    if (!dlg.LinhaAtual(escolhido))
        return false;
    chaveAcesso = escolhido.chaveAcesso;
    modelo = escolhido.modelo;
    status = escolhido.status;
    finCupom = escolhido.finCupom;
    email = escolhido.email;
    id = escolhido.id;
    return true;
}

void TfrmDlgSelecionarCFe::PrepararConsulta(data::TConsulta& consulta)
{
    consulta.SetSQL(SqlDocumentos());
    // Restricts the list to one till; the period parameters :dt_ini and :dt_fin are not bound
    // here.
    consulta.ParamByName(QStringLiteral("sestacao")).SetAsInteger(m_estacao);
}

bool TfrmDlgSelecionarCFe::LinhaAtual(TCFeEscolhido& escolhido) const
{
    if (!TemLinha())
        return false;
    // Reads a field of the current row as text; the names must match columns or aliases of
    // SqlDocumentos, such as aemail, which is computed there.
    const auto texto = [this](const char* campo) { return cdsCFe.FieldByName(QString::fromLatin1(campo)).AsString(); };
    escolhido.chaveAcesso = texto("chave_acesso");
    escolhido.modelo = texto("modelo");
    escolhido.id = cdsCFe.FieldByName(QStringLiteral("id")).AsInteger();
    escolhido.email = texto("aemail");
    escolhido.finCupom = texto("fin_cupom");
    escolhido.status = texto("astatus");
    return true;
}

void TfrmDlgSelecionarCFe::Confirmar()
{
    // Keeps the dialog open on an empty list, so an OK result means there was a row to return.
    if (!TemLinha()) {
        MostrarErro(kMsgNenhumDocumento);
        return;
    }
    done(ui::mrOk);
}

} // namespace shell
