/*
 * Asks another user to approve a single permission by signing in, and hands back who approved.
 * Autorizar() is the entry: it looks the permission up, fills the dialog with the message and the
 * permission's description, and runs it modally. The constructor regroups the message label so
 * that DefinirMensagem() can take it out and close the gap.
 */
#include "shell/DlgAutorizacao.h"

#include <QLabel>
#include <QWidget>

#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Permissoes.h"
#include "core/VarConst.h"
#include "sale/AutorizacaoVenda.h"
#include "ui/zvButton.h"
#include "ui/zvEdit.h"

namespace shell {

TfrmDlgAutorizacao::TfrmDlgAutorizacao(QWidget* parent) : TfrmDlgCustomAutorizacao(parent)
{
    setObjectName(QStringLiteral("frmDlgAutorizacao"));
    // The message label moves into a panel of its own, which can go as a whole.
    pnlMsg = new QWidget(this);
    pnlMsg->setObjectName(QStringLiteral("pnlMsg"));
    const QRect msg = lblMsg->geometry();
    // The panel starts 2 pixels above the label and the label sits 2 pixels inside it, so the text
    // does not move: a label at y 40 gives a panel at 38.
    pnlMsg->setGeometry(0, msg.y() - 2, width(), msg.height() + 4);
    lblMsg->setParent(pnlMsg);
    lblMsg->setGeometry(msg.x(), 2, msg.width(), msg.height());
    lblMsg->setWordWrap(true);
}

void TfrmDlgAutorizacao::DefinirMensagem(const QString& mensagem)
{
    const QString texto = mensagem.trimmed();
    if (!texto.isEmpty()) {
        lblMsg->setText(texto);
        return;
    }
    // A second blank message must not shorten the window again. isVisible() would not do here, as
    // it is false until the dialog is shown.
    if (pnlMsg->isHidden())
        return;
    const int altura = pnlMsg->height();
    const int fim = pnlMsg->y() + altura;
    pnlMsg->hide();
    // What lay under the panel moves up; the buttons follow the bottom edge by themselves.
    for (QWidget* filho : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (filho != pnlMsg && filho != btnOk && filho != btnCancela && filho != btnAjuda && filho->y() >= fim)
            filho->move(filho->x(), filho->y() - altura);
    }
    setFixedSize(width(), height() - altura);
}

bool TfrmDlgAutorizacao::Autorizar(const QString& codPermissao, int& codUsuario, const QString& mensagem,
                                   QString& nomeUsuario)
{
    const std::shared_ptr<const core::TPermissoes> catalogo = core::CatalogoPermissoes();
    // Having no catalogue is treated like an unknown code.
    const core::IPermissaoPtr permissao = catalogo ? catalogo->Localizar(codPermissao) : nullptr;
    if (!permissao)
        throw core::EValidationError(core::Format(kMsgPermissaoNaoCadastrada, codPermissao));

    TfrmDlgAutorizacao form;
    form.SetPermissaoNecessaria(codPermissao);
    form.DefinirMensagem(mensagem);
    form.edtPermissaoNecessaria->setText(
        core::Format(QStringLiteral("%s (%s)"), permissao->GetDescricao(), permissao->GetCodigo()));
    form.edtPermissaoNecessaria->setCursorPosition(0);
    form.setWindowModality(Qt::ApplicationModal);
    if (form.exec() != ui::mrOk)
        return false;
    codUsuario = form.CodigoUsuario();
    nomeUsuario = form.NomeUsuario();
    return true;
}

} // namespace shell
