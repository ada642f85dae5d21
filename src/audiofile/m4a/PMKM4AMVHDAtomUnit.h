#pragma once

#include "PMKM4AAtomUnit.h"

// The movie header: time scale and duration of the whole presentation.
class TM4AMVHDAtom : public TM4AAtom {
public:
  TM4AMVHDAtom() : TM4AAtom("mvhd", true) { FName = "mvhd"; }

  quint8 Version() const { return FVersion; }
  quint32 Flags() const { return FFlags; }
  quint64 CreationTime() const { return FCreationTime; }
  quint64 ModifyTime() const { return FModifyTime; }
  quint32 TimeScale() const { return FTimeScale; }
  quint64 Duration() const { return FDuration; }
  qint16 LanguageID() const { return FLanguageID; }
  qint16 Quality() const { return FQuality; }

  // Reads the body at the stream's position (AAvailable bytes of it at most). Version 1 holds
  // the times and the duration in 64 bits.
  bool LoadFromStream(QIODevice &AStream, quint64 AAvailable) override;

private:
  quint8 FVersion = 0;
  quint32 FFlags = 0;
  quint64 FCreationTime = 0;
  quint64 FModifyTime = 0;
  quint32 FTimeScale = 0;
  quint64 FDuration = 0;
  qint16 FLanguageID = 0;
  qint16 FQuality = 0;
};
