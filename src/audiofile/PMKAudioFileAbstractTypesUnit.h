#pragma once

#include <QString>

class QIODevice;

// Base of every file class: the stream properties of one container.
class TPMKAbstractFile {
public:
  TPMKAbstractFile() = default;
  virtual ~TPMKAbstractFile() = default;
  TPMKAbstractFile(const TPMKAbstractFile &) = delete;
  TPMKAbstractFile &operator=(const TPMKAbstractFile &) = delete;

  const QString &Version() const { return FVersion; }
  void SetVersion(const QString &AValue) { FVersion = AValue; }
  quint8 Channels() const { return FChannels; }
  void SetChannels(quint8 AValue) { FChannels = AValue; }
  bool Exists() const { return FExists; }
  void SetExists(bool AValue) { FExists = AValue; }
  quint32 BitsPerSample() const { return FBitsPerSample; }
  void SetBitsPerSample(quint32 AValue) { FBitsPerSample = AValue; }
  quint32 FileSize() const { return FFileSize; }
  void SetFileSize(quint32 AValue) { FFileSize = AValue; }
  quint32 Bitrate() const { return FBitrate; }
  void SetBitrate(quint32 AValue) { FBitrate = AValue; }
  quint32 Duration() const { return FDuration; }
  void SetDuration(quint32 AValue) { FDuration = AValue; }
  quint32 SampleRate() const { return FSampleRate; }
  void SetSampleRate(quint32 AValue) { FSampleRate = AValue; }
  const QString &ProfileName() const { return FProfileName; }
  void SetProfileName(const QString &AValue) { FProfileName = AValue; }
  quint32 FileTime() const { return FFileTime; }
  const QString &Filename() const { return FFileName; }
  bool IsVBR() const { return GetIsVBR(); }
  QString FileType() const { return GetFileType(); }

  // Stores the file name and its last-write time; each file class reads its stream after this.
  virtual void LoadFromStream(QIODevice &AStream, const QString &AFilename, qint64 AOffset);
  virtual bool GetIsVBR() const = 0;
  virtual QString GetFileType() const = 0;
  virtual QString ToXML() const { return {}; }

  // A file's last-write time in local time as a packed DOS date and time; 0 when unknown.
  static quint32 DosFileTime(const QString &AFilename);

protected:
  QString FFileName;
  QString FVersion;
  QString FProfileName;
  bool FExists = false;
  quint32 FBitrate = 0;
  quint32 FDuration = 0;
  quint32 FSampleRate = 0;
  quint32 FFileSize = 0;
  quint8 FChannels = 0;
  quint32 FBitsPerSample = 0;
  quint32 FFileTime = 0;
};
