#pragma once
// The C locale pt_BR.UTF-8 for tests that check a writing does not follow the process's
// locale: decimals with a comma, the way a Brazilian station runs.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtGlobal>
#include <clocale>
#include <string>

namespace locale_teste {

// Sets the C locale to pt_BR.UTF-8; when the machine has not installed it, compiles it from
// the system's locale sources into `pasta` and points the C library there.
inline bool UsarLocalePtBR(const QTemporaryDir& pasta)
{
    if (std::setlocale(LC_ALL, "pt_BR.UTF-8") != nullptr)
        return true;
    QProcess localedef;
    localedef.start(QStringLiteral("localedef"), {QStringLiteral("-i"), QStringLiteral("pt_BR"), QStringLiteral("-f"),
                                                  QStringLiteral("UTF-8"), pasta.filePath(QStringLiteral("pt_BR.UTF-8"))});
    if (!localedef.waitForFinished(60000) || localedef.exitStatus() != QProcess::NormalExit)
        return false;
    qputenv("LOCPATH", QFile::encodeName(pasta.path()));
    return std::setlocale(LC_ALL, "pt_BR.UTF-8") != nullptr;
}

// Puts the C locale and LOCPATH back as they were when it was made.
class TRestauraLocale
{
public:
    TRestauraLocale() : m_locale(std::setlocale(LC_ALL, nullptr)), m_locpath(qgetenv("LOCPATH")) {}
    ~TRestauraLocale()
    {
        std::setlocale(LC_ALL, m_locale.c_str());
        if (m_locpath.isEmpty())
            qunsetenv("LOCPATH");
        else
            qputenv("LOCPATH", m_locpath);
    }
    TRestauraLocale(const TRestauraLocale&) = delete;
    TRestauraLocale& operator=(const TRestauraLocale&) = delete;

private:
    std::string m_locale;
    QByteArray m_locpath;
};

} // namespace locale_teste
