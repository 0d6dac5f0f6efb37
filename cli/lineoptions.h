#pragma once
// How a command that talks to a controller reaches it: the comm port
// (setup.txt's or --port), a modem on it, or a device server on the network.
#include "cli/command.h"

namespace cli {

inline const QString kLineUsage = QStringLiteral("[--modem NUMBER | --network HOST:PORT [--rfc2217]]");

QList<QCommandLineOption> lineOptions();

// Points the context's line at --network's device server when one is given;
// usage errors for an address that is no use or options that do not go together.
void chooseLine(Context &context, const Invocation &call);

} // namespace cli
