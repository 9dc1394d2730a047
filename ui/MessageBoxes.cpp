#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace ui {

namespace {

int RunBox(QMessageBox::Icon icon, const QString& caption, const QString& text, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, caption, text, buttons, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    // The program has no translations loaded: name the buttons here.
    if (QAbstractButton* b = box.button(QMessageBox::Ok))
        b->setText(QStringLiteral("OK"));
    if (QAbstractButton* b = box.button(QMessageBox::Yes))
        b->setText(QStringLiteral("&Sim"));
    if (QAbstractButton* b = box.button(QMessageBox::No))
        b->setText(QStringLiteral("&Não"));
    box.setDefaultButton(buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok);
    return box.exec();
}

} // namespace

void ShowError(const QString& text)
{
    ShowError(text, QStringLiteral("Erro"));
}

void ShowError(const QString& text, const QString& caption)
{
    RunBox(QMessageBox::Critical, caption, text, QMessageBox::Ok);
}

void ShowInformation(const QString& text, const QString& caption)
{
    RunBox(QMessageBox::Information, caption, text, QMessageBox::Ok);
}

void ShowWarning(const QString& text)
{
    ShowWarning(text, QStringLiteral("Aviso"));
}

void ShowWarning(const QString& text, const QString& caption)
{
    RunBox(QMessageBox::Warning, caption, text, QMessageBox::Ok);
}

bool AskYesNo(const QString& text, const QString& caption)
{
    return RunBox(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool AskYesNoError(const QString& text, const QString& caption)
{
    return RunBox(QMessageBox::Critical, caption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

} // namespace ui
