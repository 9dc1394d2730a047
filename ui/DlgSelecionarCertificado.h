#pragma once
// The operator's choice of an A1 certificate in a store: holder, serial and validity, one
// row each. Keyboard first: the arrows move, Enter chooses, Esc cancels.
#include <QDialog>
#include <QList>
#include <QString>

#include "platform/CertificadosDigitais.h"

class QLabel;
class QTableWidget;

namespace ui {

class TDlgSelecionarCertificado : public QDialog
{
    Q_OBJECT
public:
    TDlgSelecionarCertificado(const QList<platform::TResumoCertificado>& certificados, int repositorio,
                              QWidget* parent = nullptr);

    // The serial of the row chosen; empty until the dialog is accepted.
    QString SerialEscolhido() const { return m_escolhido; }

    // Lists the store and lets the operator choose: true with the serial when chosen.
    static bool Executar(int repositorio, QString& serial);

    QTableWidget* grade = nullptr;
    QLabel* lblAviso = nullptr;

private:
    void Escolher();

    QList<platform::TResumoCertificado> m_certificados;
    QString m_escolhido;
};

// The picker of the NF-e library is this dialog.
void RegistrarSeletorCertificadoTela();

} // namespace ui
