/*
 * Answers INotificador calls with the message boxes, through a single static instance made on
 * first use and shared by every caller, which must not delete it.
 */
#include "ui/Notificador.h"

#include "ui/MessageBoxes.h"

namespace ui {

namespace {

class TCaixasDeMensagem final : public INotificador
{
public:
    bool Perguntar(const QString& texto, const QString& titulo) override { return AskYesNo(texto, titulo); }
    void Erro(const QString& texto, const QString& titulo) override { ShowError(texto, titulo); }
    void Aviso(const QString& texto, const QString& titulo) override { ShowWarning(texto, titulo); }
};

} // namespace

INotificador& NotificadorPadrao()
{
    static TCaixasDeMensagem caixas;
    return caixas;
}

} // namespace ui
