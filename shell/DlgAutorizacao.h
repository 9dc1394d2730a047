#pragma once
// The sale screen's authorisation dialog: another user's code and password for one named
// permission, with an optional message over the credentials.
#include <QString>

#include "shell/Autorizacao.h"

class QWidget;

namespace shell {

class TfrmDlgAutorizacao : public TfrmDlgCustomAutorizacao
{
    Q_OBJECT
public:
    explicit TfrmDlgAutorizacao(QWidget* parent = nullptr);

    QWidget* pnlMsg;

    // Raises core::EValidationError "Permissão não cadastrada: %s" (no dialog) for a code
    // the catalogue lacks. True on OK with the authorising user's code and name; false
    // leaves both untouched. A blank message hides its panel and shortens the window.
    static bool Autorizar(const QString& codPermissao, int& codUsuario, const QString& mensagem,
                          QString& nomeUsuario);

    // The message over the credentials; blank hides the panel (once) and shortens the window.
    void DefinirMensagem(const QString& mensagem);

    static inline const QString kMsgPermissaoNaoCadastrada = QStringLiteral("Permissão não cadastrada: %s");
};

} // namespace shell
