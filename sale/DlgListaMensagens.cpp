/*
 * Shows the operator a read-only list of messages, with a bold heading above and a changeable note
 * below. The text box is the sole store: messages are appended to it and Mensagens() reads them
 * back from it, so no separate list has to be kept in step.
 */
#include "sale/DlgListaMensagens.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace sale {

TfrmDlgListaMensagens::TfrmDlgListaMensagens(QWidget* parent) : ui::TfrmDlgOkCancelHelpCaixa(parent)
{
    setObjectName(QStringLiteral("frmDlgListaMensagens"));
    setWindowTitle(QStringLiteral("Listagem de mensagens"));
    setFixedSize(520, 380);

    lblTituloInfo =
        new QLabel(QStringLiteral("Verifique as inconsistências listadas a baixo e tente novamente."), this);
    lblTituloInfo->setObjectName(QStringLiteral("lblTituloInfo"));
    lblTituloInfo->setGeometry(16, 66, 488, 18);
    QFont negrito = lblTituloInfo->font();
    negrito.setBold(true);
    lblTituloInfo->setFont(negrito);

    memMSG = new QPlainTextEdit(this);
    memMSG->setObjectName(QStringLiteral("memMSG"));
    memMSG->setReadOnly(true);
    memMSG->setGeometry(16, 88, 488, 212);

    lblLegenda = new QLabel(QStringLiteral("*Legenda do aviso"), this);
    lblLegenda->setObjectName(QStringLiteral("lblLegenda"));
    lblLegenda->setWordWrap(true);
    lblLegenda->setGeometry(16, 304, 488, 30);
}

void TfrmDlgListaMensagens::AdicionarMensagem(const QString& texto)
{
    memMSG->appendPlainText(texto);
}

void TfrmDlgListaMensagens::AdicionarMensagens(const QStringList& textos)
{
    for (const QString& texto : textos)
        AdicionarMensagem(texto);
}

void TfrmDlgListaMensagens::DefinirLegenda(const QString& texto)
{
    lblLegenda->setText(texto);
}

// Splits the box text at its line breaks, so a message added with a break inside comes back as two
// entries. The empty case is answered apart because split() on an empty text would give a list
// holding one empty string.
QStringList TfrmDlgListaMensagens::Mensagens() const
{
    const QString texto = memMSG->toPlainText();
    return texto.isEmpty() ? QStringList() : texto.split(u'\n');
}

} // namespace sale
