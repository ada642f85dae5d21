#include "PMKContainerRowUnit.h"

#include <QIODevice>
#include <QStringList>

TPMKTagSet::TPMKTagSet()
    : ID3v1(std::make_unique<TPMKID3v1Tag>()), ID3v2(std::make_unique<TPMKAudioFileID3v2TagClass>()),
      APEv2(std::make_unique<TPMKAPEv2Tag>()), Lyrics3(std::make_unique<TPMKLyrics3v2Tag>()),
      Vorbis(std::make_unique<TPMKAudioFileVorbisCommentTag>()), ASF(std::make_unique<TPMKAudioFileASFTag>()),
      M4A(std::make_unique<TM4ATag>()), WAV(std::make_unique<TPMKWavTag>()) {}

TPMKTagSet::~TPMKTagSet() = default;

TPMKAbstractTagClass *TPMKTagSet::Tag(TPMKTagSource ASource) const {
  switch (ASource) {
  case TPMKTagSource::ID3v2:
    return ID3v2.get();
  case TPMKTagSource::APEv2:
    return APEv2.get();
  case TPMKTagSource::Lyrics3:
    return Lyrics3.get();
  case TPMKTagSource::ID3v1:
    return ID3v1.get();
  case TPMKTagSource::Vorbis:
    return Vorbis.get();
  case TPMKTagSource::M4A:
    return M4A.get();
  case TPMKTagSource::ASF:
    return ASF.get();
  case TPMKTagSource::WAVE:
    return WAV.get();
  case TPMKTagSource::ID3v2ThenAPEv2:
    break;
  }
  return nullptr;
}

quint8 TPMKTagSet::VorbisPresence(const TPMKTagSet &ATags) {
  return quint8((ATags.Vorbis->TagIterator()->Count() > 0 ? 1 : 0) | (ATags.ID3v1->Exists() ? 2 : 0));
}

qint64 TPMKContainerRead::SkipLeadingID3v2(bool AMark) {
  Stream.seek(0);
  qint64 Size = 0;
  if (Tags.ID3v2->LoadHeaderOnly(Stream))
    Size = Tags.ID3v2->Size();
  if (!AMark)
    Tags.ID3v2->Clear();
  Stream.seek(Size);
  return Size;
}

void TPMKContainerRead::ReadLeadingID3v2() {
  Tags.ID3v2->SetFastDecoding(FastScanID3v2);
  Tags.ID3v2->LoadFromStream(Stream, Filename, 0, TSeekOrigin::soBeginning);
}

bool TPMKContainerRow::HasExtension(const QString &AExtension) const {
  for (const char *E : Extensions)
    if (AExtension == QLatin1String(E))
      return true;
  return false;
}

QString TPMKContainerRow::Patterns() const {
  QStringList P;
  for (const char *E : Extensions)
    P << QStringLiteral("*.") + QLatin1String(E);
  return P.join(QLatin1Char(';'));
}
