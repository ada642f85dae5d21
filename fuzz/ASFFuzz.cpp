// libFuzzer target: an ASF (WMA) file as the WMA file class reads it (header objects, stream
// properties, every attribute), the attributes as a tag with every common field, and a rewrite
// of the header with attributes removed and added, whose result must read back as a sound header.
#include "ASFAttributeEditorUnit.h"
#include "PMKAudioFileASFTagUnit.h"
#include "PMKAudioFileWMAFileUnit.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  QByteArray Data(reinterpret_cast<const char *>(AData), qsizetype(ASize));
  QBuffer Stream(&Data);
  Stream.open(QIODevice::ReadOnly);
  TPMKAudioFileWMAFile File;
  File.LoadFromStream(Stream, QStringLiteral("fuzz.wma"), 0);
  (void)File.Duration();

  TPMKAudioFileASFTag Tag;
  Tag.LoadFromManager(File.WMAManager());
  TPMKAudioFileAbstractPropertyGetter &G = *Tag.PropertyGetter();
  (void)G.GetArtist();
  (void)G.GetMultipleArtists();
  (void)G.GetAlbumArtist();
  (void)G.GetBPM();
  (void)G.GetRating();
  (void)G.GetCurrentTrack();
  (void)G.GetTotalCD();
  (void)G.GetReleaseDate();
  (void)G.GetTIPL();
  (void)G.GetObscure();
  (void)Tag.WMAIterator()->FindTXXXFrame(QStringLiteral("x"));
  (void)Tag.WMAIterator()->FindAPICIndexForType(3);

  TASFHeader Header;
  Stream.seek(0);
  if (!Header.Load(Stream))
    return 0;
  TASFAttributeEditor Editor(Header);
  const auto Records = Editor.Records();
  // The input chooses what goes and what comes.
  const quint8 Choice = ASize > 0 ? AData[ASize - 1] : 0;
  if (!Records.empty())
    Editor.Remove(Records[Choice % Records.size()].Name());
  Editor.Add(TASFAttributeRecord::Make(TASFObjectKind::okContentDescription, QStringLiteral("Title"), TASFValueType::Unicode,
                                       TASFValues::EncodeUnicode(QStringLiteral("t"))));
  Editor.Add(TASFAttributeRecord::Make(TASFObjectKind::okMetadata, QStringLiteral("Author"), TASFValueType::Unicode,
                                       TASFValues::EncodeUnicode(QStringLiteral("a")), Choice & 3),
             TASFObjectKind::okMetadata);
  Editor.Add(TASFAttributeRecord::Make(TASFObjectKind::okMetadataLibrary, QStringLiteral("WM/Picture"), TASFValueType::Bytes,
                                       QByteArray(70000 * (Choice & 1), 'p'), 0, Choice >> 7));
  Editor.Add(TASFAttributeRecord::Make(TASFObjectKind::okExtendedContentDescription, QStringLiteral("IsVBR"),
                                       TASFValueType::Bool, QByteArray(4, '\1')));
  QString Error;
  const QByteArray NewHeader = Editor.BuildHeader(&Error);
  if (NewHeader.isEmpty())
    return 0;
  // A header this program builds is always sound and holds what was put in.
  TASFHeader Again;
  if (!Again.LoadFromBytes(NewHeader, Header.StreamSize() - qint64(Header.DeclaredSize()) + NewHeader.size()) ||
      !Again.Intact())
    std::abort();
  const auto Written = TASFAttributeEditor(Again).Records();
  if (Written.size() != Editor.Records().size())
    std::abort();
  return 0;
}
