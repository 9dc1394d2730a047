/*
 * Shows the program's operator messages on the screen and registers that service with two others
 * the dialogs use. A message or question first meets the unattended check, which may answer it
 * without a box; otherwise its form picks either the operator dialog or the plain message boxes.
 * Aguardar and the status calls skip that check, and the status calls share one window through
 * m_status.
 */
#include "ui/MensagensOperadorTela.h"

#include <QApplication>
#include <QMessageBox>
#include <memory>

#include "core/Logger.h"
#include "data/Config.h"
#include "ui/DlgGeneric.h"
#include "ui/DlgMsgOperador.h"
#include "ui/DlgSelecionarCertificado.h"
#include "ui/MessageBoxes.h"
#include "ui/StatusDialog.h"

namespace ui {

using core::TTipoMensagem;

namespace {

// A question has no kind of its own here and shows as information; Perguntar turns Pergunta into
// mtConfirmation before it gets this far.
TMsgDlgType TipoCaixaOperador(TTipoMensagem tipo)
{
    switch (tipo) {
    case TTipoMensagem::Erro: return mtError;
    case TTipoMensagem::Aviso: return mtWarning;
    case TTipoMensagem::Informacao:
    case TTipoMensagem::Pergunta: break;
    }
    return mtInformation;
}

bool FonteGrande(core::TFormaMensagem forma)
{
    return forma == core::TFormaMensagem::OperadorFonteGrande;
}

// Sim and Não with Não as the default button.
bool PerguntarNaoPadrao(QMessageBox::Icon icone, const QString& texto, const QString& titulo)
{
    QMessageBox box(icone, titulo, texto, QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    // The buttons exist once the constructor has run, so they can be renamed here and Não made the
    // default: a stray Enter then answers Não.
    NomearBotoes(box);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// PDV_RESPOSTA_AUTOMATICA set: no box shows; the text is logged and answered with OK (Não to a
// question), so a copy started unattended (a test, a service) never waits.
bool RespostaAutomatica(const QString& texto)
{
    if (!qEnvironmentVariableIsSet("PDV_RESPOSTA_AUTOMATICA"))
        return false;
    core::Logger()->Info(QStringLiteral("Resposta automática: ") + texto);
    return true;
}

} // namespace

void TMensagensOperadorTela::Mostrar(TTipoMensagem tipo, const QString& texto, const QString& titulo,
                                     core::TFormaMensagem forma)
{
    if (RespostaAutomatica(texto))
        return;
    if (forma != core::TFormaMensagem::Caixa) {
        TfrmDlgMsgOperador::Execute(texto, titulo, TipoCaixaOperador(tipo), mbOK, FonteGrande(forma));
        return;
    }
    switch (tipo) {
    case TTipoMensagem::Erro: ShowError(texto, titulo); break;
    case TTipoMensagem::Aviso: ShowWarning(texto, titulo); break;
    case TTipoMensagem::Informacao:
    case TTipoMensagem::Pergunta: ShowInformation(texto, titulo); break;
    }
}

bool TMensagensOperadorTela::Perguntar(const QString& texto, const QString& titulo, TTipoMensagem tipo,
                                       bool naoPadrao, core::TFormaMensagem forma)
{
    // Unattended, a question counts as Não, whatever its type or default button.
    if (RespostaAutomatica(texto))
        return false;
    if (forma != core::TFormaMensagem::Caixa)
        return TfrmDlgMsgOperador::Execute(texto, titulo, tipo == TTipoMensagem::Pergunta ? mtConfirmation
                                                                                       : TipoCaixaOperador(tipo),
                                           TMsgDlgButtons(mbYes | mbNo), FonteGrande(forma)) == mrYes;
    // In these boxes only Erro changes the icon: a warning or an information is asked with the
    // question icon.
    if (naoPadrao)
        return PerguntarNaoPadrao(tipo == TTipoMensagem::Erro ? QMessageBox::Critical : QMessageBox::Question, texto,
                                  titulo);
    return tipo == TTipoMensagem::Erro ? AskYesNoError(texto, titulo) : AskYesNo(texto, titulo);
}

bool TMensagensOperadorTela::Confirmar(const QString& texto, const QString& titulo)
{
    // A confirmation offers OK and Cancelar, so the unattended answer is OK, unlike Perguntar's
    // false.
    if (RespostaAutomatica(texto))
        return true;
    return AskOkCancel(texto, titulo);
}

void TMensagensOperadorTela::Aguardar(const QString& mensagem,
                                      const std::function<void(core::IProgressoOperador&)>& trabalho,
                                      bool interrompivel)
{
    ExecutarComStatus(mensagem, trabalho, interrompivel);
}

void TMensagensOperadorTela::AbrirStatus(const QString& texto)
{
    // One status window at a time: the earlier one is closed first, otherwise m_status would lose
    // it and it would stay open.
    FecharStatus();
    // Under a plain QCoreApplication no widget can be made; m_status then stays null and the later
    // status calls do nothing.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        m_status = ShowStatusDialog(texto);
}

void TMensagensOperadorTela::TextoStatus(const QString& texto)
{
    // The QPointer turns null by itself if the window is deleted elsewhere, so late texts are
    // dropped.
    if (m_status)
        m_status->SetMessage(texto);
}

void TMensagensOperadorTela::FecharStatus()
{
    if (m_status)
        m_status->HideAndFree();
    // HideAndFree disposes of the window; dropping the pointer here keeps a later TextoStatus from
    // reaching it.
    m_status = nullptr;
}

void RegistrarServicosUi()
{
    // Each service is tested by its own key, so a program that registered one beforehand still
    // gets the other two.
    if (!core::ServicoRegistrado(core::kMensagensOperador))
        core::RegistrarServico<core::IMensagensOperador>(core::kMensagensOperador,
                                                         std::make_shared<TMensagensOperadorTela>());
    if (!core::ServicoRegistrado(platform::kSeletorCertificado))
        RegistrarSeletorCertificadoTela();
    // Read at each Enter: the company's parameters change with the company. Asked inside a key
    // event, it never raises: parameters not loaded mean Enter keeps its own meaning.
    if (!core::ServicoRegistrado(kEnterComoTab))
        core::RegistrarServico(kEnterComoTab, TEnterComoTab([] {
                                   try {
                                       // ConfigCreated is tested first, so Config is not asked for
                                       // while no configuration exists.
                                       return data::ConfigCreated() && data::Config().GetTabEnter();
                                   } catch (const std::exception&) {
                                       return false;
                                   }
                               }));
}

} // namespace ui
