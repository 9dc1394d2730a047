#include "ui/StatusDialog.h"

#include <QCoreApplication>
#include <QLabel>

#include "core/Exceptions.h"
#include "core/SystemUtils.h"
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
    lblTitulo->SetCaption(StatusTitle());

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

} // namespace ui
