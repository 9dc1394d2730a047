#pragma once
// The operator-message sink on the screen: the message boxes of ui/MessageBoxes.h and the
// status window of ui/StatusDialog.h. With PDV_RESPOSTA_AUTOMATICA in the environment no box
// shows: each text is logged and answered with OK, Não to a question.
#include <QPointer>

#include "core/MensagensOperador.h"

namespace ui {

class TfrmDlgStatus;

class TMensagensOperadorTela final : public core::IMensagensOperador
{
public:
    void Mostrar(core::TTipoMensagem tipo, const QString& texto, const QString& titulo,
                 core::TFormaMensagem forma = core::TFormaMensagem::Caixa) override;
    bool Perguntar(const QString& texto, const QString& titulo, core::TTipoMensagem tipo = core::TTipoMensagem::Pergunta,
                   bool naoPadrao = false, core::TFormaMensagem forma = core::TFormaMensagem::Caixa) override;
    bool Confirmar(const QString& texto, const QString& titulo) override;
    void Aguardar(const QString& mensagem, const std::function<void(core::IProgressoOperador&)>& trabalho,
                  bool interrompivel = true) override;
    // Nothing shows without a widget application.
    void AbrirStatus(const QString& texto) override;
    void TextoStatus(const QString& texto) override;
    void FecharStatus() override;

private:
    QPointer<TfrmDlgStatus> m_status;
};

// Registers the services the screens' library offers: the operator-message sink, the
// certificate picker of the NF-e library and the dialogs' Enter-as-Tab switch from the
// company parameter LTab_Enter. One already registered (a test's double, through the whole
// program) is kept.
void RegistrarServicosUi();

} // namespace ui
