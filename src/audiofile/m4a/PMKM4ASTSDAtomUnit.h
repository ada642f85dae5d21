#pragma once

#include "PMKM4AAtomUnit.h"

struct TSampleDescriptionTable {
  quint32 Size = 0;
  QByteArray DataFormat; // 4 characters: "mp4a", "alac", ...
  quint32 Reserved = 0;
  quint32 ReferenceIndex = 0;
  quint32 EncoderVersion = 0;
  quint32 EncoderRevision = 0;
  QByteArray EncoderVendor;
  quint32 AudioChannels = 0;
  quint32 AudioBitDepth = 0;
  quint32 AudioCompressionID = 0;
  quint32 AudioPacketSize = 0;
  quint32 AudioSampleRate = 0;
};

// The sample description of a track: the format of its first entry and, for sound, channels,
// sample size and rate.
class TM4ASTSDAtom : public TM4AAtom {
public:
  TM4ASTSDAtom() : TM4AAtom("stsd", true) { FName = "stsd"; }

  quint8 Version() const { return FVersion; }
  quint32 NumberOfEntries() const { return FNumberOfEntries; }
  quint32 Flags() const { return FFlags; }
  const TSampleDescriptionTable &SampleDescriptionTable() const { return FTable; }
  // The sound fields are read from every entry of a sound track; without that knowledge only
  // when the vendor field is zero, as MPEG-4 files write it.
  void SetSoundTrack(bool AValue) { FSoundTrack = AValue; }

  // Reads the body at the stream's position (AAvailable bytes of it at most).
  bool LoadFromStream(QIODevice &AStream, quint64 AAvailable) override;

private:
  quint8 FVersion = 0;
  quint32 FNumberOfEntries = 0;
  quint32 FFlags = 0;
  TSampleDescriptionTable FTable;
  bool FSoundTrack = false;
};
