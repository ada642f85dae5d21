#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtEndian>

#include <algorithm>
#include <optional>

// A read cursor over bytes held in memory. Tag readers load one bounded block (a tag, a frame)
// and parse it through this, so no read can go past the block whatever a size field claims.
class TPMKByteStream {
public:
  TPMKByteStream() = default;
  explicit TPMKByteStream(QByteArray AData) : FData(std::move(AData)) {}

  qint64 Size() const { return FData.size(); }
  qint64 Position() const { return FPos; }
  qint64 Remaining() const { return FData.size() - FPos; }
  bool AtEnd() const { return FPos >= FData.size(); }
  const QByteArray &Data() const { return FData; }

  // Clamped to the block: a seek never leaves it.
  void Seek(qint64 APos) { FPos = std::clamp<qint64>(APos, 0, FData.size()); }
  // Moves by at most what remains; false when fewer bytes were left.
  bool Skip(qint64 ACount) {
    if (ACount < 0 || ACount > Remaining()) {
      Seek(ACount < 0 ? FPos : FData.size());
      return false;
    }
    FPos += ACount;
    return true;
  }
  // Up to ACount bytes; fewer at the end of the block.
  QByteArray Read(qint64 ACount) {
    const qint64 N = std::clamp<qint64>(ACount, 0, Remaining());
    QByteArray Result = FData.mid(FPos, N);
    FPos += N;
    return Result;
  }
  QByteArrayView Peek(qint64 ACount) const {
    const qint64 N = std::clamp<qint64>(ACount, 0, Remaining());
    return QByteArrayView(FData.constData() + FPos, N);
  }
  // -1 at the end of the block.
  int ReadByte() {
    if (FPos >= FData.size())
      return -1;
    return quint8(FData.at(FPos++));
  }
  std::optional<quint32> ReadU32BE() {
    if (Remaining() < 4)
      return std::nullopt;
    const auto V = qFromBigEndian<quint32>(FData.constData() + FPos);
    FPos += 4;
    return V;
  }

private:
  QByteArray FData;
  qint64 FPos = 0;
};
