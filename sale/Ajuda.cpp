/*
 * Builds the fixed-size shortcut help window of the sale screen entirely in its constructor. The
 * key texts are laid out in two columns from one list, the button is placed below them, and the
 * position saver is attached last. The widgets are children of the dialog, so Qt deletes them with
 * it.
 */
#include "data/Instalacao.h"
#include "sale/Ajuda.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

#include "ui/FormPosSaver.h"

namespace sale {

namespace {
constexpr int kLargura = 480;
constexpr int kAlturaLinha = 22;
// Rows per column. Two columns of 8 hold the 16 entries below; a seventeenth would start a third
// column outside the window.
constexpr int kLinhas = 8;
} // namespace

TfrmAjuda::TfrmAjuda(int codigoInstalacao, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAjuda"));
    setWindowTitle(QStringLiteral("Ajuda"));

    lblTitulo = new QLabel(QStringLiteral("Teclas de Acesso Rápido"), this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont titulo = lblTitulo->font();
    titulo.setBold(true);
    titulo.setPointSize(12);
    lblTitulo->setFont(titulo);
    lblTitulo->setAlignment(Qt::AlignCenter);
    lblTitulo->setGeometry(8, 8, kLargura - 16, 26);

    // Changes the text of two entries only; their places in the list stay the same.
    const bool trocadas = codigoInstalacao == data::ciEmissaoDireta;
    const QStringList teclas = {
        QStringLiteral("F2 - Cancelar Venda"),
        QStringLiteral("F4 - Cancelar Item"),
        QStringLiteral("F9 - Fecha Venda"),
        QStringLiteral("F6 - Cheque"),
        QStringLiteral("F7 - Cartão"),
        QStringLiteral("Ctrl+F10 - Pendências"),
        QStringLiteral("F5 - Dinheiro"),
        trocadas ? QStringLiteral("F8 - Fiado") : QStringLiteral("F8 - Outro"),
        QStringLiteral("F10 - Editar dados p/ NF"),
        QStringLiteral("Alt+F2 - Cancelar Cupom"),
        QStringLiteral("F12 - Verificar Prazos"),
        QStringLiteral("F11 - Emitir NF/CF"),
        QStringLiteral("Ctrl+F12 - Menu"),
        trocadas ? QStringLiteral("Ctrl + F8 - Outros") : QStringLiteral("Ctrl+F8 - Vale Crédito"),
        QStringLiteral("F3 - Pesquisa Produto"),
        QStringLiteral("Ctrl + F4 - Cancela Pagamento"),
    };
    const int coluna = (kLargura - 16) / 2;
    for (int i = 0; i < teclas.size(); ++i) {
        auto* label = new QLabel(teclas[i], this);
        // Names count from 1 with two digits: lblTecla01 to lblTecla16.
        label->setObjectName(QStringLiteral("lblTecla%1").arg(i + 1, 2, 10, QChar(u'0')));
        // Fills the left column first. For i = 9, 9 / 8 gives column 1 and 9 % 8 gives row 1, so
        // the label sits at x = 16 + 232 = 248 and y = 44 + 22 = 66.
        label->setGeometry(16 + (i / kLinhas) * coluna, 44 + (i % kLinhas) * kAlturaLinha, coluna - 8, kAlturaLinha);
        lblTeclas << label;
    }

    // Follows the row count: 44 + 8 * 22 + 10 = 230, which makes the window 267 high.
    const int topoBotao = 44 + kLinhas * kAlturaLinha + 10;
    btnFechar = new QPushButton(QStringLiteral("&Fechar"), this);
    btnFechar->setObjectName(QStringLiteral("btnFechar"));
    btnFechar->setGeometry((kLargura - 90) / 2, topoBotao, 90, 27);
    btnFechar->setDefault(true);
    connect(btnFechar, &QPushButton::clicked, this, &QDialog::close);
    setFixedSize(kLargura, topoBotao + 27 + 10);

    FormPosSaver1 = new ui::TFormPosSaver(this);
    FormPosSaver1->setObjectName(QStringLiteral("FormPosSaver1"));
    // Only the position: the window has a fixed size.
    FormPosSaver1->SetRestoreSize(false);
}

} // namespace sale
