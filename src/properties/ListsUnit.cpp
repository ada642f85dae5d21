/*
 * Keeps the names of ID3v2 picture types 0 to 20, taken in order from the picture frame's own
 * table. It looks a name up by type number or a type number up by name, falling back to 0 either
 * way, and joins all the names for display.
 */
#include "ListsUnit.h"

#include "PMKAudioFileID3v2AttachedPictureFrameUnit.h"

namespace {

// The picture frame owns the names; the list only keeps them in order.
QStringList AllNames() {
  QStringList Names;
  for (int I = 0; I <= 20; ++I)
    Names << TPMKID3v2AttachedPictureField::GetPictureTypeDisplay(I);
  return Names;
}

} // namespace

TPictureTypeList::TPictureTypeList() : FFieldList(AllNames()) {}

QString TPictureTypeList::GetFieldByID(int AIndex) const {
  // A number out of range, such as -1 or 21, gives entry 0.
  return AIndex >= 0 && AIndex < FFieldList.size() ? FFieldList.at(AIndex) : FFieldList.at(0);
}

quint8 TPictureTypeList::GetIndex(const QString &AString) const {
  for (int I = 0; I < FFieldList.size(); ++I)
    if (FFieldList.at(I).compare(AString, Qt::CaseInsensitive) == 0)
      return quint8(I);
  return 0;
}

QString TPictureTypeList::GetFields() { return AllNames().join(QLatin1Char('\n')); }
