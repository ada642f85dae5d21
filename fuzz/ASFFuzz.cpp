// libFuzzer target: an ASF (WMA) file as the WMA file class reads it (header objects, stream
// properties, every attribute), the attributes as a tag with every common field, and a rewrite
// of the header with attributes removed and added, whose result must read back as a sound header.
#include "ASFAttributeEditorUnit.h"
#include "PMKAudioFileASFTagUnit.h"
#include "PMKAudioFileWMAFileUnit.h"

#include <QBuffer>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <tuple>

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
  if (!Records.empty()) {
    const QString Name = Records[Choice % Records.size()].Name();
    const auto Named = Editor.RecordsNamed(Name);
    Editor.Remove(Name);
    // As the tag writer does when one of several values of a name changes: the others come
    // back, each preferring the object it came from.
    if (Choice & 8)
      for (size_t I = 1; I < Named.size(); ++I)
        Editor.Add(Named[I], Named[I].Kind);
  }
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
  // Every record reads back as the editor holds it; only the order may differ, as the content
  // description keeps its fields in a fixed order.
  auto Written = TASFAttributeEditor(Again).Records();
  auto Held = Editor.Records();
  if (Written.size() != Held.size())
    std::abort();
  const auto Order = [](const TASFAttributeRecord &A, const TASFAttributeRecord &B) {
    return std::tie(A.Kind, A.NameBytes, A.Type, A.Stream, A.Language, A.Value) <
           std::tie(B.Kind, B.NameBytes, B.Type, B.Stream, B.Language, B.Value);
  };
  std::sort(Written.begin(), Written.end(), Order);
  std::sort(Held.begin(), Held.end(), Order);
  if (Written != Held)
    std::abort();
  // And a header this program wrote can be written again.
  if (TASFAttributeEditor(Again).BuildHeader(nullptr).isEmpty())
    std::abort();
  return 0;
}
