/*
 * Reads environment variables before the application object exists and the platform name after it,
 * to tell whether windows can open and whether anyone sees them.
 */
#include "common/dialogs/Display.h"

#include <QGuiApplication>

namespace brenvik::Display {

bool available()
{
    // Any one non-empty variable is enough.
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool watched()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal");
}

} // namespace brenvik::Display
