#pragma once

#include <QStringList>

// Entry points of the subcommands; each returns the process exit status.
int RunAnalyseCommand(const QStringList &AArgs);
