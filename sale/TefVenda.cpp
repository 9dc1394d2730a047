#include "sale/TefVenda.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>

#include "core/AppPaths.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "core/SystemUtils.h"
#include "salecore/ControladorVenda.h"
#include "ui/BloqueioEntrada.h"
#include "ui/StatusDialog.h"
#include "ui/zvButton.h"

namespace sale {

using namespace salecore;

namespace {

QString VersaoMaiorMenor(const QString& versao)
{
    const QStringList partes = versao.split(u'.');
    const int maior = partes.value(0).toInt();
    const int menor = partes.value(1).toInt();
    return QStringLiteral("%1.%2").arg(maior).arg(menor);
}

// The program file's version marker, as the other start-up checks read it.
QString VersaoArquivoPrograma()
{
    uint16_t maior = 0, menor = 0, release = 0, build = 0;
    core::GetFileVersion(QCoreApplication::applicationFilePath(), maior, menor, release, build);
    return QStringLiteral("%1.%2.%3.%4").arg(maior).arg(menor).arg(release).arg(build);
}

// What the card service waits for, on a window of its own over the screen, while the screen
// goes on repainting under the input hold; Esc tells the service to stop waiting.
class TEsperaNaTela
{
public:
    bool Aguardar(const QString& texto, int milissegundos)
    {
        if (milissegundos <= 0 && texto.isEmpty()) {
            Terminar();
            return false;
        }
        if (!m_relogio.isValid())
            m_relogio.start();
        Mostrar(texto);
        return ui::TBloqueioEntrada::Aguardar(milissegundos);
    }

    void Terminar()
    {
        m_relogio.invalidate();
        m_texto.clear();
        if (m_janela)
            m_janela->HideAndFree();
        m_janela = nullptr;
        ui::TBloqueioEntrada::TerminarEspera();
    }

private:
    // The answer to a request usually comes at once: the window shows only for a wait that
    // lasts, so the screen does not flicker at every exchange.
    static constexpr qint64 kAtrasoJanelaMs = 500;

    void Mostrar(const QString& texto)
    {
        if (texto.isEmpty() || texto == m_texto)
            return;
        if (!m_janela) {
            if (m_relogio.elapsed() < kAtrasoJanelaMs)
                return;
            m_janela = new ui::TfrmDlgStatus();
            // The client's own screens keep the keyboard: this one only tells.
            m_janela->setAttribute(Qt::WA_ShowWithoutActivating);
            m_janela->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
            m_janela->btnCancelar->hide();
            m_janela->show();
        }
        m_texto = texto;
        m_janela->Label1->setText(texto);
    }

    QPointer<ui::TfrmDlgStatus> m_janela;
    QElapsedTimer m_relogio;
    QString m_texto;
};

} // namespace

TTefVenda::~TTefVenda()
{
    Finalizar();
}

core::IBundlePtr TTefVenda::Configuracao(const TConfiguracaoVenda& config, const QString& versaoPrograma,
                                         const QString& arquivoTefConf)
{
    auto bundle = core::TConfiguration::Create();
    bundle->SetString(QStringLiteral("tef.cfg.pasta_gp"), config.pastaTef);
    bundle->SetString(QStringLiteral("tef.cfg.nome_automacao"), QStringLiteral("VENDALUX"));
    bundle->SetString(QStringLiteral("tef.cfg.versao_automacao"), VersaoMaiorMenor(versaoPrograma));
    bundle->SetInteger(QStringLiteral("tef.cfg.capacidades_automacao"), 207);
    bundle->SetString(QStringLiteral("tef.cfg.registro_certificacao"), config.registroTef);
    if (!arquivoTefConf.isEmpty() && QFileInfo::exists(arquivoTefConf))
        bundle->Merge(core::TConfiguration::CreateFromFile(arquivoTefConf));
    return bundle;
}

std::optional<QString> TTefVenda::Iniciar(const TConfiguracaoVenda& config, IEventosTefCaixa* eventos)
{
    Finalizar();
    tef::ITefServicePtr service;
    bool anexados = false;
    try {
        const core::IBundlePtr configuracao = Configuracao(
            config, VersaoArquivoPrograma(), core::ProgramFile(kArquivoTefConf));
        service = tef::CriarTefService(configuracao);
        // The client's screens carry the dialogue while the service works.
        service->SetOnBloquearEntrada(&ui::TBloqueioEntrada::Definir);
        // Its waits keep the screen alive and can be given up with Esc.
        service->SetOnAguardar([espera = std::make_shared<TEsperaNaTela>()](const QString& texto, int milissegundos) {
            return espera->Aguardar(texto, milissegundos);
        });
        if (eventos) {
            eventos->AnexarEventosTef(*service);
            anexados = true;
        }
        service->Inicializar();
    } catch (const std::exception& erro) {
        // Nothing may stay half set up: the screen then treats TEF as absent.
        if (service && anexados)
            eventos->DesanexarEventosTef(*service);
        core::RemoverServico(tef::kTefService);
        const QString texto = core::ExceptionMessage(erro);
        core::Logger()->Error(QStringLiteral("TEF indisponível: ") + texto);
        return texto;
    }
    m_service = std::move(service);
    m_eventos = eventos;
    return std::nullopt;
}

void TTefVenda::Finalizar()
{
    if (!m_service)
        return;
    tef::ITefServicePtr service = std::exchange(m_service, nullptr);
    if (m_eventos)
        m_eventos->DesanexarEventosTef(*service);
    m_eventos = nullptr;
    service->SetOnBloquearEntrada({});
    service->SetOnAguardar({});
    ui::TBloqueioEntrada::TerminarEspera();
    ui::TBloqueioEntrada::Definir(false);
    try {
        service->Finalizar();
    } catch (const std::exception& erro) {
        core::Logger()->LogException(erro);
    }
    core::RemoverServico(tef::kTefService);
}

} // namespace sale
