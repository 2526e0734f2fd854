#pragma once
// Before Qt starts: a terminal started where no display can be reached says so and
// how to run it headless, instead of Qt's bare "could not connect to display".
#include <QString>

#include <functional>

namespace shell {

// The Qt platform the arguments or QT_QPA_PLATFORM ask for; empty for Qt's default.
QString requestedPlatform(int argc, char** argv, const std::function<QString(const char*)>& env);

// The advice to print when the requested platform needs a display that the
// environment does not have; empty when start-up can go ahead.
QString missingDisplayAdvice(int argc, char** argv, const std::function<QString(const char*)>& env);

// A warning for a platform that serves the screen to the network; empty otherwise.
QString networkPlatformWarning(const QString& platform);

} // namespace shell
