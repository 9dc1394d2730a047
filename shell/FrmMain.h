#pragma once
// The till's options menu: a modal window opened from the sale screen (Ctrl+F12) offering
// every till operation outside the sale. Each operation has a number; the operator clicks its
// button or types "/", the number and Enter. Protected operations need the user's permission
// or a supervisor's password, and every request is logged.
//
// Operations that live in other units reach the menu through a registry of actions by
// number; an action nobody registered refuses with a clear message. The sale screen reaches
// the menu through IMenuTelaVenda, so the menu can be driven without the whole sale screen.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/Servicos.h"
#include "shell/AcaoMenu.h"

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace sale {
class ITelaVenda;
}
namespace ui {
class TInputFilter;
class TKeyPreview;
} // namespace ui

namespace shell {

// ---- what the menu needs of the sale screen ----
class IMenuTelaVenda
{
public:
    virtual ~IMenuTelaVenda() = default;
    // A sale is in progress (its document is open).
    virtual bool DocumentoAberto() const = 0;
    // The document cancellation with the undo steps in `flags`.
    virtual void EfetuarCancelamento(int notaId, int flags) = 0;
    // The user who authorised the protected operation that runs next.
    virtual void SetUsuarioResponsavel(int codUsuario) = 0;
    // The status panel.
    virtual void AtualizarStatus() = 0;
};
// The menu's view of the sale screen: the program's own screen, or null for any other.
std::unique_ptr<IMenuTelaVenda> CriarMenuTelaVenda(sale::ITelaVenda* tela);

// ---- the conditions of the action states ----
struct TCondicoesMenuCaixa
{
    bool aberto = false;        // the till session is open
    bool venda = false;         // a sale is in progress
    bool bloqueado = false;     // the till is blocked by a user
    bool vencido = false;       // the open session is overdue
    bool ocupado = false;       // an action runs
    bool tefHabilitado = false; // TEF on in the company parameters
};
// Whether action `numero` is enabled; false for a number without an action.
bool AcaoMenuHabilitada(int numero, const TCondicoesMenuCaixa& c);

// Every action number of the menu, in button order.
const std::vector<int>& NumerosAcoesMenu();
// The caption of the action (action 92 by the blocked flag); empty for an unknown number.
QString LegendaAcaoMenu(int numero, bool bloqueado = false);

// ---- the actions other units provide ----
// The table of actions by number, registered whole. Actions 1 and 5 default to the facade's
// opening and closing of the till; 8 and 9 belong to the menu itself.
using TAcaoMenuCaixa = std::function<void()>;
using TAcoesMenuCaixa = std::map<int, TAcaoMenuCaixa>;
inline constexpr core::TChaveServico<TAcoesMenuCaixa> kAcoesMenuCaixa{"ações do menu do caixa"};
bool AcaoMenuCaixaRegistrada(int numero);

// The document the issued-documents dialog returned.
struct TDocumentoSelecionado
{
    QString chave;
    QString modelo;
    QString status;
    QString finCupom;
    QString email;
    int id = 0;
};
// The issued-documents dialog: true when the operator picked one.
using TSelecaoDocumentoMenu = std::function<bool(TDocumentoSelecionado& documento)>;
inline constexpr core::TChaveServico<TSelecaoDocumentoMenu> kSelecaoDocumentoMenu{"seleção de documento do menu"};

// ---- pure rules ----
// The undo steps of the coupon cancellation: the delivery statuses of the document decide.
constexpr int kFlagsCancelamentoCupom = 11575;          // 0x2D37
constexpr int kFlagsCancelamentoCupomEntrega = 10551;   // 0x2937: the till movements stay
int FlagsCancelamentoCupom(const QStringList& statusEntregas);
// The flags of document notaId, read from its deliveries.
int FlagsCancelamentoCupomNota(int notaId);

// Where a reprint goes, by the receipt printer's communication type and the model.
enum class TRotaReimpressao { Nenhuma, CupomCFe, ExtratoNFCe, ExtratoRomaneio, DANFE, Pdf };
TRotaReimpressao RotaReimpressao(int tipoComunicacao, const QString& modelo);

// ---- the counts the till closing checks first ----
int QtdeEntregasPendentes(int numeroCaixa);
int QtdeCuponsPendentes(int numeroCaixa);

// ---- texts ----
inline const QString kCaptionMenu = QStringLiteral("Vendalux - [Vendas]");
inline const QString kTituloMenu = QStringLiteral("Vendalux - Menu de opções do caixa");
inline const QString kAguardandoComando = QStringLiteral("Aguardando Comando...");
inline const QString kMsgEntregasPendentes = QStringLiteral(
    "Há %d entrega(s) pendente(s) e/ou aguardando devolução. Antes de fechar o caixa é preciso concluir o "
    "processo de devolução das mercadorias");
inline const QString kPerguntaCuponsPendentes =
    QStringLiteral("Há %d cupom(ns) pendente(s) de emissão. Deseja fechar o caixa mesmo assim?");
inline const QString kMsgCuponsPendentes = QStringLiteral(
    "Há %d cupom(ns) pendente(s) de emissão. Antes de fechar o caixa é preciso concluir o processo de faturamento");
inline const QString kMsgPendentesAutorizado =
    QStringLiteral("Fechamento com cupons pendentes autorizado pela Brivantec");
inline const QString kTituloPendentesAutorizado = QStringLiteral("Faturamento pendente");
inline const QString kLogPendentesAutorizado =
    QStringLiteral("Fechamento do caixa %.3d com cupons pendentes autorizado pela Brivantec");
inline const QString kMsgCaixaBloqueadoMenu = QStringLiteral(
    "Não é possível executar essa função neste momento. O caixa está bloqueado. Regularize a situação e tente "
    "novamente");
inline const QString kMsgCaixaBloqueadoUsuarioMenu = QStringLiteral(
    "Não é possível executar essa função neste momento. O caixa está bloqueado pelo usuário: %s. Desbloqueie o "
    "caixa e tente novamente");
inline const QString kStatusCancelandoDocumento = QStringLiteral("Cancelando documento fiscal...");
inline const QString kStatusImprimindoDocumento = QStringLiteral("Imprimindo documento fiscal...");
inline const QString kMsgAcaoMenuIndisponivel =
    QStringLiteral("A função \"%s\" ainda não está disponível nesta versão.");
inline const QString kMsgSelecaoDocumentoIndisponivel =
    QStringLiteral("A lista de documentos emitidos ainda não está disponível nesta versão.");

// The station setting of the maker's service code that allows closing with pending coupons
// (empty: the code is off). Never logged, nor the letters typed.
inline const QString kCfgCodigoServicoFabricante = QStringLiteral("Seguranca.CodigoServicoFabricante");
inline const QString kCodigoServicoFabricantePadrao = QStringLiteral("mlrkZA");

// The menu's messages go through core::MensagensOperador(): information boxes, the Sim/Não
// question with Não as the default, and an error raised out of an action in the operator box
// under the application title.

class TfrmMain : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMain(IMenuTelaVenda& tela, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Shows the menu over the sale screen; after "Sair do Sistema" the facade closes the
    // sale screen, which ends the program.
    static void Executar(sale::ITelaVenda* tela);
    // The result of the exit action.
    static constexpr int kResultadoAbort = 3;

    QLabel* lblTitulo;
    QGroupBox* grpOpcoes1;
    QPlainTextEdit* memInfo;
    // The button of an action number; null for an unknown one.
    QPushButton* Botao(int numero) const;

    int ModoEntrada() const { return m_modo; }
    bool Ocupado() const { return m_ocupado; }
    bool CuponsPendentesPermitidos() const { return m_pendentesPermitidos; }

    // Runs action `numero` when it is enabled (what it raises is reported); false when it
    // was not run.
    bool ExecutarAcao(int numero);
    // Refreshes the enabled states, action 92's caption and the sale screen's status panel.
    void AtualizarAcoes();
    TCondicoesMenuCaixa Condicoes() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool TeclaPrevia(QKeyEvent* event);
    void EntrarModoComando();
    void SairModoComando();
    void ComandoSubmetido(const QString& texto);
    void AcrescentarLetra(QChar c);
    void MostrarDica(const QString& texto);

    void Rodar(int numero);
    void ExigirPermissao(int numero);
    void LogSolicitacao(int numero);
    bool VerificarFechamento();
    void CancelarCupom();
    void ReimprimirCupom();
    void ChamarRegistrada(int numero);

    IMenuTelaVenda& m_tela;
    std::unique_ptr<ui::TKeyPreview> m_preview;
    ui::TInputFilter* m_filtros[2];
    int m_modo = 0;
    bool m_ocupado = false;
    QString m_letras;
    bool m_pendentesPermitidos = false;
    QString m_codigoServico;
    std::map<int, QPushButton*> m_botoes;
};

} // namespace shell
