#pragma once
// The operator's boxes as a replaceable service: modules that ask or warn in the middle of
// their work take one, so a test or a robot answers instead of a person. The default shows
// the message boxes of ui/MessageBoxes.h.
#include <QString>

namespace ui {

class INotificador
{
public:
    virtual ~INotificador() = default;
    // True on "Sim".
    virtual bool Perguntar(const QString& texto, const QString& titulo) = 0;
    virtual void Erro(const QString& texto, const QString& titulo) = 0;
    virtual void Aviso(const QString& texto, const QString& titulo) = 0;
};

// The message boxes; lives for the whole run.
INotificador& NotificadorPadrao();

} // namespace ui
