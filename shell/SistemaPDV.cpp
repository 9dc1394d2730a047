#include "shell/SistemaPDV.h"

#include <QApplication>
#include <QLabel>
#include <QMutex>
#include <QWidget>
#include <cmath>
#include <memory>

#include "core/Exceptions.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "data/Config.h"
#include "data/DeviceConfig.h"
#include "data/LocalConfig.h"
#include "platform/DataSet.h"
#include "printing/PosPrinter.h"
#include "sale/TelaVenda.h"
#include "salecore/Caixa.h"
#include "shell/DlgConfigInicialCaixa.h"
#include "shell/Dm1.h"
#include "shell/ServicosSistemaPDV.h"
#include "ui/DlgGeneric.h"
#include "ui/DlgMsgOperador.h"
#include "ui/ForegroundWindow.h"

namespace shell {

namespace {

QMutex g_lock;
std::unique_ptr<TSistemaPDV> g_sistema;

core::DateTime Agora()
{
    const auto relogio = core::ServicoOpcional(kRelogioSistemaPDV);
    return relogio && *relogio ? (*relogio)() : core::DateTime::now();
}

// An operator message with the information icon: modal with an OK button (through the sink),
// or the facade's own modeless window without buttons.
void MostrarMensagem(const QString& texto, const QString& titulo, bool modal, bool fonteGrande)
{
    if (modal) {
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Informacao, texto, titulo,
                                          fonteGrande ? core::TFormaMensagem::OperadorFonteGrande
                                                      : core::TFormaMensagem::Operador);
        return;
    }
    // Without buttons: it stays until the service sends an empty text. It is no message box
    // (nothing waits on it), so it stays the facade's own window.
    auto* dlg = new ui::TfrmDlgMsgOperador();
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    QFont fonte = dlg->lblMensagem->font();
    fonte.setPointSize(fonteGrande ? 16 : 8);
    dlg->lblMensagem->setFont(fonte);
    dlg->SetTitle(titulo);
    dlg->SetIcon(1);
    dlg->SetMessage(texto);
    dlg->setModal(false);
    dlg->show();
    ui::ForceForegroundWindow(dlg);
}

void FecharMensagens()
{
    if (!QApplication::instance())
        return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dlg = qobject_cast<ui::TfrmDlgMsgOperador*>(w);
        // done() also deletes the modeless ones (they close on delete).
        if (dlg && dlg->isVisible())
            dlg->done(QDialog::Rejected);
    }
}

// The start-up's calls go to the facade while it exists.
void RegistrarChamadasInicio()
{
    core::RegistrarServico(kConfiguracaoInicial, [] {
        try {
            SistemaPDV().ConfiguracaoInicial(true);
        } catch (const platform::EAbort&) {
            return false;
        }
        return true;
    });
    core::RegistrarServico(kValidarAdmCartaoPOS, [] { SistemaPDV().ValidarAdmCartaoPOS(); });
    core::RegistrarServico(kCriarTelaVenda, [] { return SistemaPDV().CriarTelaVenda(); });
}

void RemoverChamadasInicio()
{
    core::RemoverServico(kConfiguracaoInicial);
    core::RemoverServico(kValidarAdmCartaoPOS);
    core::RemoverServico(kCriarTelaVenda);
}

} // namespace

// ---- the picking-list queue ----

TListaRomaneiosItem& TListaRomaneios::Add()
{
    return m_itens.emplace_back();
}

TListaRomaneiosItem& TListaRomaneios::Items(int index)
{
    if (index < 0 || index >= Count())
        throw core::EListError(QStringLiteral("Índice da lista fora dos limites (%d)"), index);
    return m_itens[static_cast<size_t>(index)];
}

const TListaRomaneiosItem& TListaRomaneios::Items(int index) const
{
    return const_cast<TListaRomaneios*>(this)->Items(index);
}

void TListaRomaneios::Delete(int index)
{
    Items(index);
    m_itens.erase(m_itens.begin() + index);
}

// ---- settings of the module ----

core::DateTime AgoraSistemaPDV()
{
    return Agora();
}

// ---- the facade ----

TSistemaPDV& TSistemaPDV::Instance()
{
    return SistemaPDV();
}

TSistemaPDV::TSistemaPDV() = default;

TSistemaPDV::~TSistemaPDV() = default;

QWidget* TSistemaPDV::CriarTelaVenda()
{
    if (m_janelaTelaVenda)
        return m_janelaTelaVenda.data();
    sale::ITelaVenda* tela = sale::NovaTelaVenda();
    if (!tela)
        return nullptr;
    QWidget* janela = tela->Janela();
    janela->setWindowTitle(sale::kTituloTelaVenda);
    m_janelaTelaVenda = janela;
    m_telaVenda = tela;
    tela->InicializarPdv();
    if (data::ConfigCreated() && data::Config().GetPermiteEmissaoRomaneio()) {
        // The queue only saves the operator work: a failed load must not stop the start-up.
        try {
            CarregarRomaneiosPendentes();
        } catch (const std::exception& erro) {
            core::Logger()->LogException(erro);
        }
    }
    return janela;
}

sale::ITelaVenda* TSistemaPDV::TelaVenda() const
{
    // The application may have deleted the screen already.
    return m_janelaTelaVenda ? m_telaVenda : nullptr;
}

void TSistemaPDV::FecharTelaVenda()
{
    if (sale::ITelaVenda* tela = TelaVenda())
        tela->Fechar();
}

void TSistemaPDV::ConfiguracaoInicial(bool primeiroUso)
{
    if (const auto configuracao = core::ServicoOpcional(kConfiguracaoEstacao); configuracao && *configuracao) {
        if (!(*configuracao)(primeiroUso))
            throw platform::EAbort();
        return;
    }
    // Without the set-up dialog the start-up goes on with the settings as they are.
    core::Logger()->Warn(kMsgConfiguracaoInicialIndisponivel);
    core::MensagensOperador().Mostrar(core::TTipoMensagem::Aviso, kMsgConfiguracaoInicialIndisponivel, kTituloAplicacao,
                                      core::TFormaMensagem::Operador);
}

bool TSistemaPDV::SessaoCaixaVencida() const
{
    if (!salecore::ExisteCaixa() || !salecore::Caixa().GetCaixaAberto())
        return false;
    const double limite = std::floor(salecore::Caixa().GetDataMovimento().value()) + 26.0 / 24.0;
    // Whole milliseconds, so 02:00:00 itself is not past the limit whatever the rounding.
    const double excesso = (Agora().value() - limite) * 86400000.0;
    return std::llround(excesso) > 0;
}

void TSistemaPDV::ExibirMensagemTef(const QString& texto, int flags)
{
    if (texto.isEmpty()) {
        FecharMensagens();
        if (sale::ITelaVenda* tela = TelaVenda())
            tela->SetTextoAvisos(QString());
        return;
    }
    const bool modal = (flags & 1) != 0;
    if (flags & 2) {
        MostrarMensagem(texto, kTituloMensagemCliente, modal, modal);
    } else if (modal) {
        MostrarMensagem(texto, kTituloMensagemOperador, true, true);
    } else if (flags & 4) {
        if (sale::ITelaVenda* tela = TelaVenda())
            tela->SetTextoAvisos(texto);
    } else {
        MostrarMensagem(texto, kTituloMensagemOperador, false, true);
    }
}

QString TSistemaPDV::TextoComprovantesTef(const QString& via1, const QString& via2)
{
    const bool temVia1 = !via1.trimmed().isEmpty();
    const bool temVia2 = !via2.trimmed().isEmpty();
    if (!temVia1 && !temVia2)
        return QString();
    static const QString kCorte = QStringLiteral("\r\n\r\n\r\n<gui>\r\n\r\n\r\n");
    // The payment client's text prints as it came: a "<" in it opens no tag.
    QString texto = QStringLiteral("<fa>");
    if (temVia1)
        texto += printing::EscaparTags(via1) + kCorte;
    if (temVia2)
        texto += printing::EscaparTags(via2) + kCorte;
    return texto;
}

void TSistemaPDV::TefImprimirComprovantes(const QString& via1, const QString& via2)
{
    const QString texto = TextoComprovantesTef(via1, via2);
    if (texto.isEmpty())
        return;
    const data::TImpressoraCaixaConfig& impressora = data::LocalConfig()->ImpressoraCaixa();
    const core::IConfigurationPtr dispositivo = impressora.GetConfiguracaoDispositivo();
    const int vias = dispositivo->GetIntegerDef(QStringLiteral("ImpressoraCaixa.QtdeVias"), 1);
    // A failure goes back to the service, which asks whether to try again.
    for (int i = 0; i < vias; ++i)
        printing::PrintTextOnPosPrinter(dispositivo, texto);
}

void TSistemaPDV::TefErroImpressao(const tef::ITransacaoPtr&, const std::exception& erro, bool& tentarNovamente)
{
    const QString texto = kMsgErroImpressaoTef + QStringLiteral("\r\n") + core::ExceptionMessage(erro) +
                          QStringLiteral("\r\n Deseja tentar novamente?");
    tentarNovamente = core::MensagensOperador().Perguntar(texto, QStringLiteral("Erro"), core::TTipoMensagem::Erro,
                                                          false, core::TFormaMensagem::Operador);
}

void TSistemaPDV::TefCancelamentoImpressao()
{
    // Called from inside the TEF exchange: nothing may escape to the service. A cancellation
    // that failed leaves an issued document whose card payment has no voucher, so the operator
    // must know; the sale screen keeps its own recovery state for the next attempt.
    try {
        sale::ITelaVenda* tela = TelaVenda();
        if (!tela)
            throw core::EOperacaoInvalida(QStringLiteral("A tela de venda não está disponível"));
        tela->CancelarCupom();
    } catch (const platform::EAbort&) {
        core::Logger()->Warn(QStringLiteral("Cancelamento do cupom interrompido pelo operador após falha na "
                                            "impressão dos comprovantes TEF"));
    } catch (const std::exception& e) {
        core::Logger()->LogException(e);
        try {
            core::MensagensOperador().Mostrar(core::TTipoMensagem::Erro,
                                              core::Format(kMsgCancelamentoImpressaoFalhou, core::ExceptionMessage(e)),
                                              kTituloAplicacao, core::TFormaMensagem::Operador);
        } catch (const std::exception& e2) {
            core::Logger()->LogException(e2);
        }
    } catch (...) {
        core::Logger()->Error(core::Format(kMsgCancelamentoImpressaoFalhou, QStringLiteral("erro desconhecido")));
    }
}

void TSistemaPDV::AnexarEventosTef(tef::ITefService& service)
{
    service.SetOnMensagemAoOperador([this](const QString& texto, int flags) { ExibirMensagemTef(texto, flags); });
    service.SetOnImprimirComprovante(
        [this](const QString& via1, const QString& via2) { TefImprimirComprovantes(via1, via2); });
    service.SetOnErroImpressaoComprovante(
        [this](const tef::ITransacaoPtr& transacao, const std::exception& erro, bool& tentarNovamente) {
            TefErroImpressao(transacao, erro, tentarNovamente);
        });
    service.SetOnCancelamentoImpressao([this] { TefCancelamentoImpressao(); });
}

void TSistemaPDV::DesanexarEventosTef(tef::ITefService& service)
{
    service.SetOnMensagemAoOperador(nullptr);
    service.SetOnImprimirComprovante(nullptr);
    service.SetOnErroImpressaoComprovante(nullptr);
    service.SetOnCancelamentoImpressao(nullptr);
}

// ---- life of the facade ----

TSistemaPDV& CreateSistemaPDV()
{
    {
        QMutexLocker lock(&g_lock);
        if (!g_sistema)
            g_sistema = std::make_unique<TSistemaPDV>();
    }
    RegistrarChamadasInicio();
    QMutexLocker lock(&g_lock);
    return *g_sistema;
}

void FreeSistemaPDV()
{
    RemoverChamadasInicio();
    std::unique_ptr<TSistemaPDV> sistema;
    {
        QMutexLocker lock(&g_lock);
        sistema = std::move(g_sistema);
    }
}

bool ExisteSistemaPDV()
{
    QMutexLocker lock(&g_lock);
    return static_cast<bool>(g_sistema);
}

TSistemaPDV& SistemaPDV()
{
    {
        QMutexLocker lock(&g_lock);
        if (g_sistema)
            return *g_sistema;
    }
    return CreateSistemaPDV();
}

} // namespace shell
