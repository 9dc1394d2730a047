#pragma once
// The pending picking lists of every station in a period (no coupon linked yet), in which the
// operator issues the coupon of one at a time; the list stays open for the next one.
#include <QString>

#include "shell/DlgListaDocumentos.h"

namespace shell {

class TfrmDlgSelecionaRomaneio : public TfrmDlgListaDocumentos
{
    Q_OBJECT
public:
    explicit TfrmDlgSelecionaRomaneio(QWidget* parent = nullptr);

    // Shows the list modally; true only when it closed with OK, which its buttons never do.
    static bool Executar(QWidget* parent = nullptr);

    ui::TzvDBGrid* dbgRomaneios;
    data::TClientDataSet& cdsRomaneios;

    static inline const QString kCaption = QStringLiteral("Lista de romaneios pendentes");
    static inline const QString kTitulo = QStringLiteral("Lista de Romaneios Pendentes");
    static inline const QString kMsgImprimindo = QStringLiteral("Imprimindo documento fiscal...");

protected:
    void PrepararConsulta(data::TConsulta& consulta) override;
    // Issues the coupon of the current row; a failure is told and the list stays as it was.
    void Confirmar() override;
};

} // namespace shell
