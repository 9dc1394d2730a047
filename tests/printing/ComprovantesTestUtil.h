#pragma once
// What the receipt builders' golden tests share: rule lines, padding, the ISO form the till
// writes, a receipt's lines and the settings the goldens end with.
#include <QDateTime>
#include <QStringList>
#include <gtest/gtest.h>

#include "core/Bundle.h"
#include "printing/Comprovante.h"

namespace comprovantes_test {

inline const QString R55 = QStringLiteral("<ae>-------------------------------------------------------");
inline const QString R48 = QStringLiteral("<ae>------------------------------------------------");
inline const QString AssOperador = QStringLiteral("Ass Operador  : ____________________________________");
inline const QString AssSupervisor = QStringLiteral("Ass Supervisor: ____________________________________");

inline QString Sp(int n)
{
    return QString(n, u' ');
}

// Local wall time with the station's UTC offset, so the goldens hold in any time zone.
inline QString Iso(int y, int m, int d, int h, int n, int s)
{
    QDateTime local(QDate(y, m, d), QTime(h, n, s));
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

inline QString Texto(const QStringList& linhas)
{
    return linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

inline QStringList Linhas(const QString& texto)
{
    EXPECT_TRUE(texto.endsWith(QStringLiteral("\r\n")));
    QStringList l = texto.split(QStringLiteral("\r\n"));
    l.removeLast();
    return l;
}

// Cut on, two feed lines by default.
inline core::IBundlePtr Ajustes(bool guilhotina = true, int avancar = 2)
{
    auto c = core::TConfiguration::Create();
    c->SetBoolean(QStringLiteral("impressao_comprovante.ativar_guilhotina"), guilhotina);
    c->SetInteger(QStringLiteral("impressao_comprovante.qtde_linhas_avancar"), avancar);
    return c;
}

// The receipts' clock held at 14/12/2026 08:05:00 while it lives.
class RelogioFixo
{
public:
    RelogioFixo()
    {
        m_anterior = core::RegistrarServico(printing::kRelogioComprovantes,
                                            [] { return core::DateTime::encodeDateTime(2026, 12, 14, 8, 5, 0, 0); });
    }
    ~RelogioFixo() { core::RegistrarServico(printing::kRelogioComprovantes, m_anterior); }
    RelogioFixo(const RelogioFixo&) = delete;
    RelogioFixo& operator=(const RelogioFixo&) = delete;

private:
    std::shared_ptr<printing::TRelogioComprovantes> m_anterior;
};

} // namespace comprovantes_test
