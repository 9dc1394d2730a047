#pragma once
// The list of the electronic documents this station issued in a period (NFC-e, CF-e and
// picking lists), newest first, in which the operator picks one for the reprint.
#include <QString>

#include "shell/DlgListaDocumentos.h"

namespace shell {

// The chosen document.
struct TCFeEscolhido
{
    QString chaveAcesso;
    QString modelo;
    QString status;
    QString finCupom;
    QString email;
    int id = 0;
};

class TfrmDlgSelecionarCFe : public TfrmDlgListaDocumentos
{
    Q_OBJECT
public:
    // `estacao` is the till number whose documents are listed.
    explicit TfrmDlgSelecionarCFe(int estacao, QWidget* parent = nullptr);

    // Shows the list of this till's documents; true on OK with the chosen row's access key,
    // model, status, fin_cupom, e-mail address and id (the outputs are left alone otherwise).
    static bool Executar(QString& chaveAcesso, QString& modelo, QString& status, QString& finCupom, QString& email,
                         int& id, QWidget* parent = nullptr);

    // The current row as the outputs; false when the list is empty.
    bool LinhaAtual(TCFeEscolhido& escolhido) const;

    ui::TzvDBGrid* dbgCuponsFiscais;
    data::TClientDataSet& cdsCFe;

    static inline const QString kCaption = QStringLiteral("Listagem de Cupons Fiscais ");
    static inline const QString kTitulo = QStringLiteral("Listagem de Cupons Fiscais");

protected:
    void PrepararConsulta(data::TConsulta& consulta) override;
    void Confirmar() override;

private:
    int m_estacao;
};

} // namespace shell
