/*
 * Lists the picking lists that have no linked coupon yet and issues a coupon for the current row.
 * The base dialog supplies the grid and the row set; this class adds the columns, the query and
 * what confirming does. Confirmar reads the row's id, shows a status window and hands the id to
 * SistemaPDV. It never closes the dialog itself, so the operator can go on to another row.
 */
#include "shell/DlgSelecionaRomaneio.h"

#include "core/CodeTables.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "data/Consulta.h"
#include "shell/SistemaPDV.h"
#include "ui/StatusDialog.h"
#include "ui/zvButton.h"

namespace shell {

namespace {

const QString kModeloRomaneio = core::TModelosDocFiscal::Romaneio();
const QString kEmitido = QStringLiteral("E");
const QString kTransmitido = QStringLiteral("T");

// A picking list is pending when no other row of notas names it in cupom_id: the left join finds
// such a row and "c.cupom_id is null" keeps the lists without one. The inner join leaves out lists
// with no items but repeats a list once per item, so a list with three items would appear three
// times without the distinct.
QStringList SqlRomaneios()
{
    return {
        QStringLiteral(" select distinct"),
        QStringLiteral("  r.id, r.acodcliente, r.anomecliente, r.documento, r.dvenda, r.acgc, r.valor_contabil, "
                       "r.modelo, r.astatus"),
        QStringLiteral("from notas r"),
        QStringLiteral("  inner join notas_items i on (r.id = i.nota_id)"),
        QStringLiteral("  left join notas c on (c.cupom_id = r.id)"),
        QStringLiteral("where r.modelo = '") + kModeloRomaneio + QStringLiteral("'"),
        QStringLiteral("  and c.cupom_id is null"),
        QStringLiteral("  and r.tipo = 'S'"),
        QStringLiteral("  and r.fin_cupom = '1' "),
        QStringLiteral("  and r.serie = 'F'"),
        QStringLiteral("  and r.dvenda between :dt_ini and :dt_fin"),
        QStringLiteral("  and (r.astatus in ('") + kEmitido + QStringLiteral("','") + kTransmitido +
            QStringLiteral("')) "),
        QStringLiteral("order by"),
        QStringLiteral("  r.dvenda"),
    };
}

} // namespace

TfrmDlgSelecionaRomaneio::TfrmDlgSelecionaRomaneio(QWidget* parent)
    : TfrmDlgListaDocumentos(QStringLiteral("frmDlgSelecionaRomaneio"), kTitulo,
                             {QStringLiteral("F4. No. Documento"), QStringLiteral("F5. Nome Cliente"),
                              QStringLiteral("F6. CPF/CNPJ")},
                             QStringLiteral("dbgRomaneios"),
                             {
                                 {QStringLiteral("DOCUMENTO"), QStringLiteral("Documento"), 90},
                                 {QStringLiteral("DVENDA"), QStringLiteral("Data/Hora"), 140},
                                 {QStringLiteral("ACODCLIENTE"), QStringLiteral("Cód."), 60},
                                 {QStringLiteral("ANOMECLIENTE"), QStringLiteral("Cliente"), 230},
                                 {QStringLiteral("ACGC"), QStringLiteral("CPF/CNPJ"), 130},
                                 {QStringLiteral("VALOR_CONTABIL"), QStringLiteral("Valor"), 80},
                             },
                             parent),
      dbgRomaneios(Grade()), cdsRomaneios(Linhas())
{
    setWindowTitle(kCaption);
    btnCancela->SetCaption(QStringLiteral("Fechar"));
}

bool TfrmDlgSelecionaRomaneio::Executar(QWidget* parent)
{
    TfrmDlgSelecionaRomaneio dlg(parent);
    return dlg.exec() == ui::mrOk;
}

// Only the text is set here; the period parameters :dt_ini and :dt_fin in it still need values
// before the query is opened.
void TfrmDlgSelecionaRomaneio::PrepararConsulta(data::TConsulta& consulta)
{
    consulta.SetSQL(SqlRomaneios());
}

void TfrmDlgSelecionaRomaneio::Confirmar()
{
    // With an empty list there is no current row to read an id from, so the operator is told and
    // nothing is issued.
    if (!TemLinha()) {
        MostrarErro(kMsgNenhumDocumento);
        return;
    }
    const int id = cdsRomaneios.FieldByName(QStringLiteral("id")).AsInteger();
    // The status window belongs to the try block, so it is destroyed before the handler runs and
    // the error message does not compete with it.
    try {
        // The button only shows; the issue cannot be stopped halfway.
        const ui::TStatusScope janela(kMsgImprimindo, QStringLiteral("Interromper"), [](ui::TfrmDlgStatus*) {});
        SistemaPDV().EmitirCupomRomaneio(id, false);
    } catch (const std::exception& e) {
        // As the message loop would show it; the issue was rolled back by the facade.
        MostrarErro(core::ExceptionMessage(e));
    }
}

} // namespace shell
