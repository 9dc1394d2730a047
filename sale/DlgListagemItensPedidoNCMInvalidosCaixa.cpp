/*
 * Warns about products with an invalid NCM code and lets the operator go on only after ticking
 * that the warning was read. The rows belong to the caller: MostrarItensNcmInvalidos lends the
 * dataset to the grid, runs the dialog and takes the dataset back. The tick box drives the OK
 * button, and FormKeyDown holds Ctrl+Enter to the same rule. The export button asks for a file and
 * a format, then passes the grid to ExportarGrade, which works from the grid's model and so writes
 * the columns and texts as displayed.
 */
#include "sale/DlgListagemItensPedidoNCMInvalidosCaixa.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QStringConverter>
#include <QTextStream>

#include "core/Exceptions.h"
#include "core/Logger.h"
#include "platform/DataSet.h"
#include "ui/DlgMsgOperador.h"
#include "ui/zvButton.h"
#include "ui/zvDBCtrls.h"
#include "ui/zvLabel.h"

namespace sale {

namespace {

// A value holding the separator, a quote or a line feed is wrapped in quotes with its inner quotes
// doubled; others pass unchanged. With ';' as separator, a;b becomes "a;b" and 5" tubo becomes
// "5"" tubo". The same rule serves the tabbed format, where ';' needs no quoting but a tab does.
QString CampoCSV(const QString& valor, QChar separador)
{
    if (!valor.contains(separador) && !valor.contains(u'"') && !valor.contains(u'\n'))
        return valor;
    QString v = valor;
    v.replace(u'"', QStringLiteral("\"\""));
    return u'"' + v + u'"';
}

// Escapes the characters that HTML would read as markup, so a product name such as A<B is shown as
// text.
QString CampoHTML(const QString& valor)
{
    return valor.toHtmlEscaped();
}

} // namespace

// Works in three steps: load all rows, copy titles and cells as display text, then build the whole
// file in memory for the chosen format. The file is opened last, so a failure while reading the
// rows leaves an existing file as it was.
void ExportarGrade(ui::TzvDBGrid* grade, const QString& arquivo, TTipoExportacaoGrade tipo)
{
    QAbstractItemModel* modelo = grade->model();
    // A dataset may have read only part of its rows so far, and the export needs them all. With no
    // dataset, or a closed one, this step is skipped.
    if (platform::TDataSet* dados = grade->DataSource(); dados && dados->Active())
        dados->FetchAll();
    // The model can also hand out its rows in portions; until it has no more, rowCount() would not
    // cover the whole list.
    while (modelo->canFetchMore(QModelIndex()))
        modelo->fetchMore(QModelIndex());

    QList<QStringList> linhas;
    QStringList titulos;
    for (int c = 0; c < modelo->columnCount(); ++c)
        titulos << modelo->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    // Each row is read with the same column count as the titles, which lets the text format below
    // index the rows by title position.
    for (int r = 0; r < modelo->rowCount(); ++r) {
        QStringList linha;
        for (int c = 0; c < modelo->columnCount(); ++c)
            linha << modelo->data(modelo->index(r, c), Qt::DisplayRole).toString();
        linhas << linha;
    }

    QString texto;
    switch (tipo) {
    case TTipoExportacaoGrade::CSV:
    case TTipoExportacaoGrade::Tabulado: {
        // CSV and tabbed output differ only in this character; quoting and joining both use it, so
        // the two cannot disagree.
        const QChar sep = tipo == TTipoExportacaoGrade::CSV ? QChar(u';') : QChar(u'\t');
        const auto junta = [sep](const QStringList& l) {
            QStringList campos;
            for (const QString& v : l)
                campos << CampoCSV(v, sep);
            return campos.join(sep);
        };
        texto += junta(titulos) + QStringLiteral("\r\n");
        for (const QStringList& l : linhas)
            texto += junta(l) + QStringLiteral("\r\n");
        break;
    }
    case TTipoExportacaoGrade::Texto: {
        // Each column is as wide as its title or its longest value, counted in characters: a title
        // of 3 with values of 8 and 5 gives 8. The titles set the starting width, so a list
        // without rows still works.
        QList<int> larguras;
        for (int c = 0; c < titulos.size(); ++c) {
            int w = titulos[c].size();
            for (const QStringList& l : linhas)
                w = std::max(w, static_cast<int>(l[c].size()));
            larguras << w;
        }
        const auto junta = [&larguras](const QStringList& l) {
            QStringList campos;
            for (int c = 0; c < l.size(); ++c)
                campos << l[c].leftJustified(larguras[c]);
            return campos.join(QStringLiteral("  ")).trimmed();
        };
        texto += junta(titulos) + QStringLiteral("\r\n");
        for (const QStringList& l : linhas)
            texto += junta(l) + QStringLiteral("\r\n");
        break;
    }
    case TTipoExportacaoGrade::HTML: {
        // The declared charset has to match the toUtf8() used for writing, or accented letters
        // would be shown wrongly.
        texto += QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><table border=\"1\">\n<tr>");
        for (const QString& t : titulos)
            texto += QStringLiteral("<th>") + CampoHTML(t) + QStringLiteral("</th>");
        texto += QStringLiteral("</tr>\n");
        for (const QStringList& l : linhas) {
            texto += QStringLiteral("<tr>");
            for (const QString& v : l)
                texto += QStringLiteral("<td>") + CampoHTML(v) + QStringLiteral("</td>");
            texto += QStringLiteral("</tr>\n");
        }
        texto += QStringLiteral("</table></body></html>\n");
        break;
    }
    }

    QFile f(arquivo);
    // Opening empties an existing file. A refusal, such as a read-only folder, is raised with the
    // file name for the caller to show.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw core::EOperacaoInvalida(QStringLiteral("Não foi possível gravar o arquivo \"%1\"").arg(arquivo));
    f.write(texto.toUtf8());
    // QFile buffers what it is given, so a full disk may show only when the buffer is flushed.
    // Testing the flush here raises that error instead of losing it when the file closes.
    if (!f.flush())
        throw core::EOperacaoInvalida(QStringLiteral("Não foi possível gravar o arquivo \"%1\"").arg(arquivo));
}

TfrmDlgListagemItensPedidoNCMInvalidosCaixa::TfrmDlgListagemItensPedidoNCMInvalidosCaixa(QWidget* parent)
    : ui::TfrmDlgOkCancelHelpApp(parent)
{
    setObjectName(QStringLiteral("frmDlgListagemItensPedidoNCMInvalidosCaixa"));
    setWindowTitle(kTitulo);
    setFixedSize(640, 440);
    lblProductName->SetCaption(kTitulo);

    lblAviso = new QLabel(
        QStringLiteral("Atenção, os produtos alistados abaixo não estão classificados corretamente. Por favor corrija "
                       "o código NCM de acordo com a tabela vigente, caso contrário, a carga tributária do produtos "
                       "não será calculada corretamente. Caso a dúvida persista poderá ser feito uma consulta a SRF "
                       "conforme a IN 230/2002."),
        this);
    lblAviso->setObjectName(QStringLiteral("lblAviso"));
    lblAviso->setWordWrap(true);
    lblAviso->setGeometry(12, 50, 616, 64);
    lblAviso->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0);"));

    dbgItems = new ui::TzvDBGrid(this);
    dbgItems->setObjectName(QStringLiteral("dbgItems"));
    dbgItems->SetReadOnly(true);
    dbgItems->setGeometry(12, 118, 616, 216);

    chkConfirmaLeitura = new QCheckBox(
        QStringLiteral("&Li o aviso, estou ciente das consequëncias e quero continuar mesmo assim."), this);
    chkConfirmaLeitura->setObjectName(QStringLiteral("chkConfirmaLeitura"));
    chkConfirmaLeitura->setGeometry(12, 340, 616, 22);

    // The base's help button is reused for the export, with a new caption and its click connected
    // below.
    btnAjuda->SetCaption(QStringLiteral("Exportar"));
    // OK starts disabled to match the unticked box; from here on chkConfirmaLeituraClick changes
    // it.
    btnOk->setEnabled(false);
    setTabOrder(dbgItems, chkConfirmaLeitura);

    connect(chkConfirmaLeitura, &QCheckBox::toggled, this, [this](bool) { chkConfirmaLeituraClick(); });
    connect(btnAjuda, &ui::TzvButton::OnClick, this, [this](ui::TzvButton*) { btnExportarClick(); });
    // The window is dragged by its body.
    new ui::TWindowDragger(this);
}

// The dataset is not owned here. Letting go of it also covers the way out by an exception in
// MostrarItensNcmInvalidos, where the explicit detach is skipped.
TfrmDlgListagemItensPedidoNCMInvalidosCaixa::~TfrmDlgListagemItensPedidoNCMInvalidosCaixa()
{
    dbgItems->SetDataSource(nullptr);
}

void TfrmDlgListagemItensPedidoNCMInvalidosCaixa::SetDSItems(platform::TDataSet* itens)
{
    dbgItems->SetDataSource(itens);
}

platform::TDataSet* TfrmDlgListagemItensPedidoNCMInvalidosCaixa::DSItems() const
{
    return dbgItems->DataSource();
}

void TfrmDlgListagemItensPedidoNCMInvalidosCaixa::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    // The base clicks OK on Ctrl+Enter whether it is enabled or not; the warning must be
    // acknowledged first.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (shift & Qt::ControlModifier) && !btnOk->isEnabled()) {
        key = 0;
        return;
    }
    ui::TfrmDlgOkCancelHelpApp::FormKeyDown(key, shift);
}

// Runs on ticking and on unticking, so removing the tick disables OK again and takes away its
// default role. The button is enabled before it gets the focus because Qt gives no focus to a
// disabled widget.
void TfrmDlgListagemItensPedidoNCMInvalidosCaixa::chkConfirmaLeituraClick()
{
    const bool marcado = chkConfirmaLeitura->isChecked();
    btnOk->setEnabled(marcado);
    btnOk->SetDefault(marcado);
    if (btnOk->isEnabled())
        btnOk->setFocus(Qt::OtherFocusReason);
}

void TfrmDlgListagemItensPedidoNCMInvalidosCaixa::btnExportarClick()
{
    const QString excel = QStringLiteral("Planilha CSV (*.csv)");
    const QString tab = QStringLiteral("Separado por tabulações (*.txt)");
    const QString texto = QStringLiteral("Texto (*.txt)");
    const QString html = QStringLiteral("HTML (*.html)");
    // Preselects CSV in the file dialog, which then writes the operator's choice back into this
    // variable.
    QString filtro = excel;
    const QString arquivo = QFileDialog::getSaveFileName(this, kProgressoExportacao, QString(),
                                                         QStringList{excel, html, texto, tab}.join(QStringLiteral(";;")),
                                                         &filtro);
    // An empty name means that the operator cancelled, so nothing is written.
    if (arquivo.isEmpty())
        return;
    // The format follows the chosen filter and not the file extension, since plain text and tabbed
    // text share *.txt. A filter that equals none of the three tested falls to CSV.
    const TTipoExportacaoGrade tipo = filtro == html    ? TTipoExportacaoGrade::HTML
                                      : filtro == texto ? TTipoExportacaoGrade::Texto
                                      : filtro == tab   ? TTipoExportacaoGrade::Tabulado
                                                        : TTipoExportacaoGrade::CSV;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        ExportarGrade(dbgItems, arquivo, tipo);
    } catch (const std::exception& e) {
        // The override cursor is a stack, so its one push needs one restore on either path. Here
        // it comes before the message, which would otherwise be shown under the wait cursor.
        QApplication::restoreOverrideCursor();
        ui::TfrmDlgMsgOperador::Execute(core::ExceptionMessage(e), QStringLiteral("Erro"), ui::mtError, ui::mbOK);
        return;
    }
    QApplication::restoreOverrideCursor();
}

// Any way of closing other than OK returns false. The grid is detached as soon as the dialog ends,
// so the caller may then close or free the rows.
bool MostrarItensNcmInvalidos(platform::TDataSet& linhas)
{
    TfrmDlgListagemItensPedidoNCMInvalidosCaixa dlg;
    dlg.SetDSItems(&linhas);
    const bool ok = dlg.exec() == ui::mrOk;
    dlg.SetDSItems(nullptr);
    return ok;
}

} // namespace sale
