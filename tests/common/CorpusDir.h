#pragma once

#include <QDir>
#include <QString>

#include <gtest/gtest.h>

// Files from other projects in ../shared/corpus beside the project; a clone of the project alone
// has none, and the tests that use them then skip with a message. SW_CORPUS_DIR in the
// environment names another place (an empty folder shows what a clone alone does).
inline QString CorpusDir() {
  const QByteArray Override = qgetenv("SW_CORPUS_DIR");
  return Override.isEmpty() ? QStringLiteral(SW_CORPUS_DIR) : QString::fromLocal8Bit(Override);
}

inline bool HaveCorpus() { return !QDir(CorpusDir()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot); }

#define SW_SKIP_WITHOUT_CORPUS()                                                                              \
  if (!HaveCorpus())                                                                                          \
  GTEST_SKIP() << "no corpus of other projects' files at " << CorpusDir().toStdString()
