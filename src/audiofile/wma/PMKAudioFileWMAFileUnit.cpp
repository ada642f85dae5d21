/*
 * Loads a WMA file's properties and attributes from a single header read. The property reader
 * supplies the stream values. The attribute manager, filled from the same header, supplies the
 * version and IsVBR, and also the profile, duration and bitrate where the header objects left them
 * empty or zero. The file exists only when it is a valid ASF file with an audio codec whose
 * attributes loaded.
 */
#include "PMKAudioFileWMAFileUnit.h"

#include "PMKAudioFileASFInfoUnit.h"

#include <QIODevice>

// The manager exists from construction, so AnyTags and WMAManager work before any load.
TPMKAudioFileWMAFile::TPMKAudioFileWMAFile() : FWMAManager(std::make_unique<TWMAManagerManaged>()) {}

TPMKAudioFileWMAFile::~TPMKAudioFileWMAFile() = default;

bool TPMKAudioFileWMAFile::IsWMAContent(QByteArrayView AFirstBytes) {
  return TASFGUIDs::FromBytes(AFirstBytes) == TASFGUIDs::Header && AFirstBytes.size() >= ProbeSize;
}

void TPMKAudioFileWMAFile::LoadFromStream(QIODevice &AStream, const QString &AFilename, qint64 AOffset) {
  // After the base load the manager is replaced, because ReadHeader appends to its lists and a
  // reused manager would mix two loads' attributes.
  TPMKAbstractFile::LoadFromStream(AStream, AFilename, AOffset);
  // One manager serves one read.
  FWMAManager = std::make_unique<TWMAManagerManaged>();
  FFileSize = quint32(AStream.size());
  FExists = true;
  FProfileName = QStringLiteral("WMA (Unknown Profile)");
  FVersion.clear();
  FIsVBR = false;
  FChannels = 0;
  FDuration = 0;
  FBitrate = 0;
  FSampleRate = 0;
  FBitsPerSample = 0;

  // The header is read once; the properties and the attributes both come from it.
  TASFHeader Header;
  (void)Header.Load(AStream);
  TASFPropertyReader Reader;
  Reader.LoadFromHeader(Header);
  // A broadcast leaves the file size in the header at 0: the stream's size stays then.
  if (Reader.FileSize() > 0)
    FFileSize = quint32(Reader.FileSize());
  FChannels = Reader.WMAChannelMode() == TWMAChannelMode::wmacmMono     ? 1
              : Reader.WMAChannelMode() == TWMAChannelMode::wmacmStereo ? 2
                                                                        : 0;
  // A codec list holding any count other than one leaves the codec type at ctVideo, so such a file
  // is not valid.
  FValid = Reader.ValidFile() && Reader.CodecType() == TCodecType::ctAudio;
  FDuration = Reader.Duration();
  FBitrate = Reader.Bitrate();
  FProfileName = Reader.CodecName();
  FSampleRate = Reader.SampleRate();

  if (FValid) {
    FWMAManager->ReadHeader(Header);
    FValid = !FWMAManager->ErrorDuringLoad();
    const auto Text = [this](const char *AName) -> QString {
      const TWMAAttributeInternal *A = FWMAManager->GetAttributeByName(QLatin1String(AName));
      return A ? A->StringContent() : QString();
    };
    if (FProfileName.isEmpty()) {
      FProfileName = Text("WM/Codec");
      if (FProfileName.isEmpty())
        FProfileName = QStringLiteral("WMA (Unknown Profile)");
    }
    const TWMAAttributeInternal *Version = FWMAManager->GetAttributeByName(QStringLiteral("WMFSDKVersion"));
    FVersion = Version ? QStringLiteral("WMA (%1)").arg(Version->StringContent()) : QStringLiteral("WMA (Unknown Version)");
    if (FDuration == 0)
      if (const TWMAAttributeInternal *A = FWMAManager->GetAttributeByName(QStringLiteral("Duration")))
        FDuration = quint32(std::max(A->IntegerContent(), 0));
    if (FBitrate == 0)
      if (const TWMAAttributeInternal *A = FWMAManager->GetAttributeByName(QStringLiteral("Bitrate")))
        FBitrate = quint32(std::max(A->IntegerContent(), 0)) / 1000;
    if (const TWMAAttributeInternal *A = FWMAManager->GetAttributeByName(QStringLiteral("IsVBR")))
      FIsVBR = A->BooleanContent();
  }
  // Only a file read as WMA exists as one; anything else is left to the unknown-file class.
  FExists = FValid;
}
