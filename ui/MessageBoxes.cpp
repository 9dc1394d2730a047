/*
 * Builds the program's modal message boxes and its one-line input box. The Show and Ask functions
 * differ only in icon, buttons and caption and go through RunBox, which blocks until the operator
 * answers and returns the button chosen. The active window becomes the parent, and NomearBotoes
 * gives the buttons their Portuguese names.
 */
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <utility>

namespace ui {

namespace {

int RunBox(QMessageBox::Icon icon, const QString& caption, const QString& text, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, caption, text, buttons, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MessageBox"));
    // Without this Qt guesses the format, and a text that looks like HTML would be rendered as
    // markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    NomearBotoes(box);
    // Yes is the default when the box has it, OK otherwise, so Enter confirms in both kinds of
    // box.
    box.setDefaultButton(buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok);
    return box.exec();
}

} // namespace

void NomearBotoes(QMessageBox& box)
{
    // The program has no translations loaded: the standard buttons are named here.
    static const std::pair<QMessageBox::StandardButton, const char16_t*> nomes[] = {
        {QMessageBox::Ok, u"OK"},          {QMessageBox::Cancel, u"Cancelar"}, {QMessageBox::Yes, u"&Sim"},
        {QMessageBox::No, u"&Não"},        {QMessageBox::Close, u"Fechar"},    {QMessageBox::Abort, u"Abortar"},
        {QMessageBox::Retry, u"Repetir"},  {QMessageBox::Ignore, u"Ignorar"},  {QMessageBox::YesToAll, u"Sim para todos"},
        {QMessageBox::NoToAll, u"Não para todos"}};
    // button() returns null for a button the box does not have, so one table serves every box.
    for (const auto& [botao, nome] : nomes)
        if (QAbstractButton* b = box.button(botao))
            b->setText(QString::fromUtf16(nome));
}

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

bool AskOkCancel(const QString& text, const QString& caption)
{
    return RunBox(QMessageBox::Question, caption, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

bool InputBox(const QString& caption, const QString& prompt, QString& value)
{
    QInputDialog box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("InputBox"));
    box.setWindowTitle(caption);
    box.setLabelText(prompt);
    box.setTextValue(value);
    box.setOkButtonText(QStringLiteral("OK"));
    box.setCancelButtonText(QStringLiteral("Cancelar"));
    box.setWindowModality(Qt::ApplicationModal);
    // On cancel, value keeps what the caller passed in; it is written only after OK, and an empty
    // text is accepted too.
    if (box.exec() != QDialog::Accepted)
        return false;
    value = box.textValue();
    return true;
}

bool AskYesNoError(const QString& text, const QString& caption)
{
    return RunBox(QMessageBox::Critical, caption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

} // namespace ui
