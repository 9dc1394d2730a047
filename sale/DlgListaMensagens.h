#pragma once
// A list of messages the operator reads before trying again; the caller creates it, fills
// it, sets the window caption and shows it modally.
#include <QStringList>

#include "ui/DlgGeneric.h"

class QLabel;
class QPlainTextEdit;

namespace sale {

class TfrmDlgListaMensagens : public ui::TfrmDlgOkCancelHelpCaixa
{
    Q_OBJECT
public:
    explicit TfrmDlgListaMensagens(QWidget* parent = nullptr);

    QLabel* lblTituloInfo;
    QLabel* lblLegenda;
    QPlainTextEdit* memMSG;

    // One line appended.
    void AdicionarMensagem(const QString& texto);
    // Each appended, in order.
    void AdicionarMensagens(const QStringList& textos);
    void DefinirLegenda(const QString& texto);
    QStringList Mensagens() const;
};

} // namespace sale
