#pragma once

#include <QStringList>

// Entry points of the subcommands; each returns the process exit status.

int RunJoinCommand(const QStringList &AArgs);
int RunPropsCommand(const QStringList &AArgs);
int RunTagsCommand(const QStringList &AArgs);
int RunTagCommand(const QStringList &AArgs);
int RunAnalyseCommand(const QStringList &AArgs);
