/*
 * Writes Lyrics3v2 text and image fields and builds their display text. Text fields go out as
 * UTF-8 through the tag's AppendField, which adds the five-digit length. The image field parses
 * its content into items and writes them back one per line.
 */
#include "PMKAudioFileLyrics3v2TagTypesUnit.h"

#include "PMKAudioFileLyrics3v2TagUnit.h"
#include "PMKXMLHelperUnit.h"

#include <QRegularExpression>

void TPMKLyrics3v2TextField::SaveToStream(QByteArray &AStream) {
  // The value is encoded as UTF-8. AppendField may cut it at a character boundary.
  TPMKLyrics3v2Tag::AppendField(AStream, FKey, FContent.toUtf8());
}

QString TPMKLyrics3v2TextField::ToXML() const {
  // Only the lyrics field gets its own XML: empty language and description, and each CRLF shown as
  // "<br/>".
  if (FKey != "LYR")
    return TPMKAbstractTextField::ToXML();
  QString Shown = TPMKXMLHelper::PrepareXMLString(FContent);
  Shown.replace(QLatin1String("\r\n"), QLatin1String("<br/>"));
  return QStringLiteral("  <TagField name=\"%1\" language=\"%2\" description=\"%3\" content=\"%4\"/>")
      .arg(QString::fromLatin1(FKey), QString(), QString(), Shown);
}

QByteArray TInternalLyrics3ImageItem::GetEncodedString() const {
  if (Filename.isEmpty())
    return {};
  // A time stamp that is empty or "[00:00]" is left out.
  if (!TimeStamp.isEmpty() && TimeStamp != "[00:00]")
    return Filename + "||" + Description + "||" + TimeStamp;
  return Filename + "||" + Description;
}

// Each line is split on "||", and missing pieces stay empty. An empty line still gives an item
// with no file name, which SaveToStream drops.
void TPMKLyrics3v2ImageField::SetContent(const QString &AValue) {
  FLinkedImageList.clear();
  FContent = AValue;
  static const QRegularExpression LineBreak(QStringLiteral("\r\n|\r|\n"));
  for (const QString &Line : AValue.split(LineBreak)) {
    const QStringList Pieces = Line.split(QLatin1String("||"));
    TInternalLyrics3ImageItem Item;
    Item.Filename = Pieces.value(0).toUtf8();
    Item.Description = Pieces.value(1).toUtf8();
    Item.TimeStamp = Pieces.value(2).toUtf8();
    FLinkedImageList.push_back(Item);
  }
}

void TPMKLyrics3v2ImageField::SaveToStream(QByteArray &AStream) {
  QByteArray Value;
  for (const TInternalLyrics3ImageItem &I : FLinkedImageList) {
    const QByteArray E = I.GetEncodedString();
    if (!E.isEmpty())
      Value += E + "\r\n";
  }
  // Trailing blanks and line breaks go.
  while (!Value.isEmpty() && quint8(Value.back()) <= 0x20)
    Value.chop(1);
  TPMKLyrics3v2Tag::AppendField(AStream, FKey, Value);
}

QString TPMKLyrics3v2ImageField::ToString() const {
  return QStringLiteral("Key: %1, #Images: %2, Class: %3, Exists: %4")
      .arg(QString::fromLatin1(FKey))
      .arg(Count())
      .arg(ClassName(), BoolText(GetExists()));
}
