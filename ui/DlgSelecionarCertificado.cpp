/*
 * Lets the operator pick one certificate from a table and hands back its serial number. Executar
 * lists the store, runs the dialog modally and copies the serial out after an accepted choice;
 * RegistrarSeletorCertificadoTela gives that function to the platform layer as its picker. The
 * rows of grade follow the order of m_certificados, and Escolher relies on this to turn the
 * current row into a certificate.
 */
#include "ui/DlgSelecionarCertificado.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ui {

namespace {

// The dates are printed in local time, while the comparison is between instants, so the time zone
// does not affect it. Both limits count as valid: the note "(vencido)" needs a moment after
// validoAte, and "(ainda não válido)" one before validoDe.
QString Validade(const platform::TResumoCertificado& c)
{
    const QString formato = QStringLiteral("dd/MM/yyyy");
    QString texto = QStringLiteral("%1 a %2").arg(c.validoDe.toLocalTime().toString(formato),
                                                  c.validoAte.toLocalTime().toString(formato));
    const QDateTime agora = QDateTime::currentDateTimeUtc();
    if (agora > c.validoAte)
        texto += QStringLiteral(" (vencido)");
    else if (agora < c.validoDe)
        texto += QStringLiteral(" (ainda não válido)");
    return texto;
}

} // namespace

TDlgSelecionarCertificado::TDlgSelecionarCertificado(const QList<platform::TResumoCertificado>& certificados,
                                                     int repositorio, QWidget* parent)
    : QDialog(parent), m_certificados(certificados)
{
    setWindowTitle(QStringLiteral("Selecionar certificado digital"));
    auto* layout = new QVBoxLayout(this);
    lblAviso = new QLabel(this);
    lblAviso->setText(certificados.isEmpty()
                          ? QStringLiteral("Nenhum certificado no repositório %1").arg(platform::NomeRepositorio(repositorio))
                          : QStringLiteral("Certificados do repositório %1: Enter escolhe, Esc cancela")
                                .arg(platform::NomeRepositorio(repositorio)));
    layout->addWidget(lblAviso);

    grade = new QTableWidget(static_cast<int>(certificados.size()), 3, this);
    grade->setHorizontalHeaderLabels({QStringLiteral("Titular"), QStringLiteral("Número de série"),
                                      QStringLiteral("Validade")});
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab does not step from cell to cell, as the choice is of a whole row.
    grade->setTabKeyNavigation(false);
    grade->verticalHeader()->hide();
    // Row i must hold certificate i. Sorting or filtering the table alone would make Escolher
    // return the serial of another certificate.
    for (int i = 0; i < certificados.size(); ++i) {
        const auto& c = certificados.at(i);
        grade->setItem(i, 0, new QTableWidgetItem(c.titular));
        grade->setItem(i, 1, new QTableWidgetItem(c.serialHex));
        grade->setItem(i, 2, new QTableWidgetItem(Validade(c)));
    }
    grade->resizeColumnsToContents();
    grade->horizontalHeader()->setStretchLastSection(true);
    // A current row from the start lets Enter choose at once. An empty list has none.
    if (!certificados.isEmpty())
        grade->setCurrentCell(0, 0);
    layout->addWidget(grade);

    auto* botoes = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    // Enter belongs to the list: no button takes it as the default.
    for (QPushButton* b : {ok, cancelar}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
    }
    botoes->addStretch();
    botoes->addWidget(ok);
    botoes->addWidget(cancelar);
    layout->addLayout(botoes);

    connect(ok, &QPushButton::clicked, this, &TDlgSelecionarCertificado::Escolher);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    // The activated cell is not passed on: Escolher reads the current row, the same path the OK
    // button takes.
    connect(grade, &QTableWidget::activated, this, &TDlgSelecionarCertificado::Escolher);
    resize(640, 300);
    grade->setFocus();
}

void TDlgSelecionarCertificado::Escolher()
{
    const int linha = grade->currentRow();
    // currentRow is -1 when no cell is current, as with an empty list; the dialog then stays open.
    if (linha < 0 || linha >= m_certificados.size())
        return;
    m_escolhido = m_certificados.at(linha).serialHex;
    accept();
}

bool TDlgSelecionarCertificado::Executar(int repositorio, QString& serial)
{
    TDlgSelecionarCertificado dlg(platform::ListarCertificados(repositorio), repositorio);
    // On cancel serial is left untouched, so the caller must go by the returned value.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    serial = dlg.SerialEscolhido();
    return true;
}

void RegistrarSeletorCertificadoTela()
{
    // The function is handed over, not a dialog: Executar builds a new one on each call.
    platform::RegistrarSeletorCertificado(&TDlgSelecionarCertificado::Executar);
}

} // namespace ui
