#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The comment keys the Vorbis comment tag knows, in one place: what it reads and writes itself,
// the replay-gain keys, the legacy keys renamed on reading, and the keys never merged.
class TVorbisKeys {
public:
  TVorbisKeys() = delete;

  // One of the known keys, compared exactly (keys are held upper-cased).
  static bool IsKnownKey(QByteArrayView AKey);
  // Compared ignoring case.
  static bool IsReplayGainKey(QByteArrayView AKey);
  // The key a legacy key is read as; the key itself when no rule applies. Only the first
  // matching rule applies, so renamings never chain.
  static QByteArray RenamedLegacyKey(const QByteArray &AKey);
  // Keys whose values are whole binary items (embedded pictures): joining two of them with ";"
  // would leave neither readable, so repeated comments of these keys stay apart.
  static bool IsUnmergedKey(QByteArrayView AKey);
};
