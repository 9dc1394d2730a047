#include "ui/StatusDialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <exception>
#include <thread>

#include "core/Exceptions.h"
#include "core/SystemUtils.h"
#include "platform/DataSet.h"
#include "ui/zvButton.h"
#include "ui/zvLabel.h"

using namespace core;

namespace ui {

namespace {

QString StatusTitle()
{
    uint16_t major = 0, minor = 0, release = 0, build = 0;
    try {
        GetFileVersion(QCoreApplication::applicationFilePath(), major, minor, release, build);
    } catch (const Exception&) {
        // an unreadable version leaves 0.0 in the title; the window must still show
    }
    return QStringLiteral("Vendalux %1.%2 - Sistema de Automação Comercial").arg(major).arg(minor);
}

} // namespace

TfrmDlgStatus::TfrmDlgStatus(QWidget* parent) : TfrmDlgGeneric(parent)
{
    setObjectName(QStringLiteral("frmDlgStatus"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(470, 160);

    shpTop = MakeTitleBand(this);
    shpTop->setGeometry(0, 0, 470, 58);
    shpClient = MakeClientArea(this);
    shpClient->setGeometry(0, 50, 470, 110);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    QFont messageFont = Label1->font();
    messageFont.setPointSize(10);
    Label1->setFont(messageFont);
    Label1->setGeometry(12, 56, 446, 68);

    lblTitulo = MakeTitleLabel(this, 11);
    lblTitulo->setGeometry(12, 0, 446, 50);
    // The program file's version is read once: a closing opens this window at every sale.
    static const QString titulo = StatusTitle();
    lblTitulo->SetCaption(titulo);

    btnCancelar = new TzvButton(this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnCancelar->SetCaption(QStringLiteral("Interromper"));
    btnCancelar->setGeometry(470 - 8 - 90, 160 - 8 - 25, 90, 25);
    btnCancelar->hide();
    connect(btnCancelar, &TzvButton::OnClick, this, [this] { CancelarClick(); });

    new TWindowDragger(this);
}

void TfrmDlgStatus::SetMessage(const QString& text)
{
    Label1->setText(text);
    if (isVisible()) {
        Label1->repaint();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void TfrmDlgStatus::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && OnCancel) {
        CancelarClick();
        return;
    }
    TfrmDlgGeneric::keyPressEvent(event);
}

void TfrmDlgStatus::HideAndFree()
{
    hide();
    deleteLater();
}

void TfrmDlgStatus::CancelarClick()
{
    if (OnCancel)
        OnCancel(this);
}

TfrmDlgStatus* ShowStatusDialog(const QString& message, const QString& buttonCaption, TStatusCancelEvent cancelEvent)
{
    auto* dialog = new TfrmDlgStatus();
    dialog->OnCancel = std::move(cancelEvent);
    dialog->btnCancelar->SetCaption(buttonCaption);
    dialog->btnCancelar->setVisible(static_cast<bool>(dialog->OnCancel));
    dialog->SetMessage(message);
    // Input goes to this window alone while the work runs.
    dialog->setWindowModality(Qt::ApplicationModal);
    if (dialog->OnCancel)
        dialog->btnCancelar->setFocus();
    dialog->show();
    dialog->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return dialog;
}

TStatusScope::TStatusScope(const QString& message, const QString& buttonCaption, TStatusCancelEvent cancelEvent)
{
    if (QCoreApplication::instance())
        m_window = ShowStatusDialog(message, buttonCaption, std::move(cancelEvent));
}

TStatusScope::~TStatusScope()
{
    if (m_window)
        m_window->HideAndFree();
}

namespace {

// What the work on its thread sees: the flag, and a message handed to the window on the
// screen's thread.
class TProgressoStatus final : public IProgressoOperador
{
public:
    TProgressoStatus(QObject* contexto, QPointer<TfrmDlgStatus>& janela) : m_contexto(contexto), m_janela(janela) {}
    const std::atomic<bool>& Interromper() const override { return interromper; }
    void Mensagem(const QString& texto) override
    {
        if (!m_contexto)
            return;
        // The context lives until the work has ended; the window may be gone by then.
        QMetaObject::invokeMethod(
            m_contexto,
            [janela = &m_janela, texto] {
                if (*janela)
                    (*janela)->SetMessage(texto);
            },
            Qt::QueuedConnection);
    }
    std::atomic<bool> interromper{false};

private:
    QObject* m_contexto;
    QPointer<TfrmDlgStatus>& m_janela;
};

} // namespace

void ExecutarComStatus(const QString& mensagem,
                       const std::function<void(const std::atomic<bool>& interromper)>& trabalho)
{
    ExecutarComStatus(
        mensagem, [&trabalho](IProgressoOperador& progresso) { trabalho(progresso.Interromper()); }, true);
}

void ExecutarComStatus(const QString& mensagem, const std::function<void(IProgressoOperador&)>& trabalho,
                       bool interrompivel)
{
    QPointer<TfrmDlgStatus> janela;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        TProgressoStatus progresso(nullptr, janela);
        trabalho(progresso);
        if (progresso.interromper.load())
            throw platform::EAbort();
        return;
    }
    // The window the operator was in gets the keys back when the status window goes.
    const QPointer<QWidget> anterior = QApplication::activeWindow();
    std::exception_ptr erro;
    bool interrompido = false;
    {
        QEventLoop laco;
        std::atomic<bool> terminou{false};
        TProgressoStatus progresso(&laco, janela);
        TStatusCancelEvent cancelar;
        if (interrompivel)
            cancelar = [&progresso](TfrmDlgStatus*) { progresso.interromper.store(true); };
        janela = ShowStatusDialog(mensagem, QStringLiteral("Interromper"), std::move(cancelar));
        std::thread executor([&] {
            try {
                trabalho(progresso);
            } catch (...) {
                erro = std::current_exception();
            }
            terminou.store(true);
            // Queued: a quit posted before the loop runs is still seen by it.
            QMetaObject::invokeMethod(&laco, &QEventLoop::quit, Qt::QueuedConnection);
        });
        laco.exec();
        // The loop also ends when the program is leaving: the work is then told to stop.
        if (!terminou.load())
            progresso.interromper.store(true);
        executor.join();
        // Messages the work sent last are dropped with the window.
        QCoreApplication::removePostedEvents(&laco);
        if (janela) {
            janela->OnCancel = {};
            janela->HideAndFree();
        }
        interrompido = progresso.interromper.load();
    }
    if (anterior && anterior->isVisible())
        anterior->activateWindow();
    if (interrompido)
        throw platform::EAbort();
    if (erro)
        std::rethrow_exception(erro);
}

} // namespace ui
