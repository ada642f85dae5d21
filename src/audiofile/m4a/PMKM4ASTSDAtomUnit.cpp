/*
 * Reads the start of a sample description: version, flags and entry count, then the first entry's
 * format and, for sound, its channels, sample size and rate. TM4AFile::ReadProperties takes these
 * values from the table.
 */
#include "PMKM4ASTSDAtomUnit.h"

#include <QIODevice>

#include <algorithm>

#include <cmath>

bool TM4ASTSDAtom::LoadFromStream(QIODevice &AStream, quint64 AAvailable) {
  FOffset = quint64(AStream.pos());
  FTable = TSampleDescriptionTable();
  // Version, flags and count, then one sound entry: 36 bytes are all that is read.
  const QByteArray B = AStream.read(qint64(std::min<quint64>(AAvailable, 44)));
  if (B.size() < 8)
    return false;
  FVersion = quint8(TM4AHelper::GetBytes(B, 0, 1));
  FFlags = quint32(TM4AHelper::GetBytes(B, 1, 3));
  FNumberOfEntries = quint32(TM4AHelper::GetBytes(B, 4, 4));
  // With no entries, or too few bytes for an entry's start, the table stays empty but the load
  // still counts as successful.
  if (FNumberOfEntries == 0 || B.size() < 8 + 16)
    return true;
  FTable.Size = quint32(TM4AHelper::GetBytes(B, 8, 4));
  FTable.DataFormat = B.mid(12, 4);
  FTable.Reserved = quint32(TM4AHelper::GetBytes(B, 16, 4));
  FTable.ReferenceIndex = quint32(TM4AHelper::GetBytes(B, 22, 2));
  if (B.size() < 8 + 36 || FTable.Size < 36)
    return true;
  FTable.EncoderVersion = quint32(TM4AHelper::GetBytes(B, 24, 2));
  FTable.EncoderRevision = quint32(TM4AHelper::GetBytes(B, 26, 2));
  FTable.EncoderVendor = B.mid(28, 4);
  // For a track not known to be sound, a nonzero vendor field stops here, leaving the audio fields
  // 0.
  if (!FSoundTrack && FTable.EncoderVendor != QByteArray(4, '\0'))
    return true;
  FTable.AudioChannels = quint32(TM4AHelper::GetBytes(B, 32, 2));
  FTable.AudioBitDepth = quint32(TM4AHelper::GetBytes(B, 34, 2));
  FTable.AudioCompressionID = quint32(TM4AHelper::GetBytes(B, 36, 2));
  FTable.AudioPacketSize = quint32(TM4AHelper::GetBytes(B, 38, 2));
  // The rate is a 32-bit fixed-point field converted by GetFP16 and rounded to a whole number.
  FTable.AudioSampleRate = quint32(std::nearbyint(TM4AHelper::GetFP16(quint32(TM4AHelper::GetBytes(B, 40, 4)))));
  return true;
}
