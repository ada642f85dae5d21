#pragma once

#include "PMKAudioFileID3v2BaseFrameUnit.h"

#include <memory>
#include <vector>

// The frames a chapter or table of contents frame embeds (a title, a description, a link,
// a picture), read and written in the tag's version like the frames at the top.
class TID3v2SubFrames {
public:
  void Read(TPMKByteStream &AStream, int AMajorVersion);
  void Write(QByteArray &AOut, TID3v2TagModes AModes) const;
  // The content of the first text frame AKey; empty when none.
  QString Text(const QByteArray &AKey) const;
  // Sets the text frame AKey, created when missing; an empty text removes it.
  void SetText(const QByteArray &AKey, const QString &AText);
  const std::vector<std::unique_ptr<TPMKID3v2BaseTagField>> &Frames() const { return FFrames; }

private:
  std::vector<std::unique_ptr<TPMKID3v2BaseTagField>> FFrames;
};

// Chapter (CHAP): element identifier, start and end in milliseconds, start and end byte offsets
// (0xFFFFFFFF: not given), and embedded frames, of which TIT2 is the chapter's title.
class TPMKID3v2CHAPField : public TPMKID3v2BaseTagField {
public:
  static constexpr quint32 NoOffset = 0xFFFFFFFFu;
  explicit TPMKID3v2CHAPField(const QByteArray &AKey = "CHAP") : TPMKID3v2BaseTagField(AKey) {}

  // The version the embedded frames' headers follow; set before reading.
  void SetMajorVersion(int AValue) { FMajorVersion = AValue; }
  const QByteArray &ElementID() const { return FElementID; }
  void SetElementID(const QByteArray &AValue) { FElementID = AValue; }
  quint32 StartTime() const { return FStartTime; }
  quint32 EndTime() const { return FEndTime; }
  void SetTimes(quint32 AStart, quint32 AEnd) {
    FStartTime = AStart;
    FEndTime = AEnd;
  }
  quint32 StartOffset() const { return FStartOffset; }
  quint32 EndOffset() const { return FEndOffset; }
  void SetOffsets(quint32 AStart, quint32 AEnd) {
    FStartOffset = AStart;
    FEndOffset = AEnd;
  }
  QString Title() const { return FSubFrames.Text("TIT2"); }
  void SetTitle(const QString &AValue) { FSubFrames.SetText("TIT2", AValue); }
  const TID3v2SubFrames &SubFrames() const { return FSubFrames; }

  bool GetExists() const override { return !FElementID.isEmpty(); }
  void Clear() override { FElementID.clear(); }
  QByteArray BuildBody(TID3v2TagModes AModes) override;
  QString ToString() const override;
  QString ToXML() const override;
  QString ClassName() const override { return QStringLiteral("TPMKID3v2CHAPField"); }

protected:
  void ReadBody(TPMKByteStream &AStream) override;

private:
  int FMajorVersion = 4;
  QByteArray FElementID;
  quint32 FStartTime = 0;
  quint32 FEndTime = 0;
  quint32 FStartOffset = NoOffset;
  quint32 FEndOffset = NoOffset;
  TID3v2SubFrames FSubFrames;
};

// Table of contents (CTOC): element identifier, the top-level and ordered flags, the element
// identifiers of its entries in order, and embedded frames.
class TPMKID3v2CTOCField : public TPMKID3v2BaseTagField {
public:
  explicit TPMKID3v2CTOCField(const QByteArray &AKey = "CTOC") : TPMKID3v2BaseTagField(AKey) {}

  void SetMajorVersion(int AValue) { FMajorVersion = AValue; }
  const QByteArray &ElementID() const { return FElementID; }
  void SetElementID(const QByteArray &AValue) { FElementID = AValue; }
  bool TopLevel() const { return FTopLevel; }
  bool Ordered() const { return FOrdered; }
  void SetFlags(bool ATopLevel, bool AOrdered) {
    FTopLevel = ATopLevel;
    FOrdered = AOrdered;
  }
  const std::vector<QByteArray> &ChildIDs() const { return FChildIDs; }
  void SetChildIDs(std::vector<QByteArray> AValue) { FChildIDs = std::move(AValue); }
  QString Title() const { return FSubFrames.Text("TIT2"); }
  void SetTitle(const QString &AValue) { FSubFrames.SetText("TIT2", AValue); }
  const TID3v2SubFrames &SubFrames() const { return FSubFrames; }

  bool GetExists() const override { return !FElementID.isEmpty(); }
  void Clear() override { FElementID.clear(); }
  QByteArray BuildBody(TID3v2TagModes AModes) override;
  QString ToString() const override;
  QString ToXML() const override;
  QString ClassName() const override { return QStringLiteral("TPMKID3v2CTOCField"); }

protected:
  void ReadBody(TPMKByteStream &AStream) override;

private:
  int FMajorVersion = 4;
  QByteArray FElementID;
  bool FTopLevel = false;
  bool FOrdered = false;
  std::vector<QByteArray> FChildIDs;
  TID3v2SubFrames FSubFrames;
};
