#pragma once

#include <QString>
#include <QStringList>

// The names of the 21 ID3v2 picture types, in type-number order.
class TPictureTypeList {
public:
  TPictureTypeList();

  // The name of type AIndex; "Other" for a number outside the list, as picture frames show it.
  QString GetFieldByID(int AIndex) const;
  // The type number of a name, found without regard to case; 0 ("Other") for an unknown name.
  quint8 GetIndex(const QString &AString) const;
  // Every name, one per line.
  static QString GetFields();
  int Count() const { return int(FFieldList.size()); }

private:
  QStringList FFieldList;
};
