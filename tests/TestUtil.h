#pragma once
// Small helpers shared by the test suites.
#include <QString>
#include <exception>
#include <string>

namespace testutil {

inline std::string S(const QString& text)
{
    return text.toStdString();
}

// The message of the exception of type E that f raises, or a marker text saying what
// happened instead, so a table of cases can compare messages directly.
template <typename E, typename F>
QString MessageOf(F&& f)
{
    try {
        f();
    } catch (const E& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QStringLiteral("<other exception: ") + QString::fromUtf8(e.what()) + u'>';
    }
    return QStringLiteral("<no exception>");
}

} // namespace testutil
