/*
 * Turns the attributes an attribute manager has read from a WMA file into a tag. Strings and GUIDs
 * become text fields, and numbers and Booleans become value fields. Binary pictures and "WM/Text"
 * entries go to the iterator. Both loaders start with Clear, so a second load does not mix with
 * the first.
 */
#include "PMKAudioFileASFTagUnit.h"

#include "PMKAudioFileASFTagTypesUnit.h"
#include "PMKAudioFileID3v2AttachedPictureFrameUnit.h"
#include "PMKAudioFileID3v2TXXXFrameUnit.h"
#include "PMKAudioFileWMAPropertyGetterUnit.h"
#include "WMAManagerManagedUnit.h"

TPMKAudioFileASFTag::TPMKAudioFileASFTag() {
  FName = QStringLiteral("ASF");
  FTagIterator = std::make_unique<TWMATagIterator>(&FTagList);
  // Built after the iterator, because WMAIterator() casts FTagIterator and would give the getter a
  // null pointer before it is set.
  FPropertyGetter = std::make_unique<TPMKAudioFileWMAPropertyGetter>(WMAIterator());
}

TPMKAudioFileASFTag::~TPMKAudioFileASFTag() = default;

void TPMKAudioFileASFTag::Clear() {
  FIsProtected = false;
  WMAIterator()->ClearAll();
  FTagList.clear();
  FExists = false;
}

bool TPMKAudioFileASFTag::LoadFromStream(QIODevice &, const QString &AFilename, qint64, TSeekOrigin) {
  Clear();
  TWMAManagerManaged Manager;
  Manager.ReadFile(AFilename);
  return LoadFromManager(Manager);
}

bool TPMKAudioFileASFTag::LoadFromManager(const TWMAManagerManaged &AManager) {
  Clear();
  // The result is the manager's AnyTags, whatever the loop below adds.
  FExists = AManager.AnyTags();
  for (int I = 0; I < AManager.AttributeCount(); ++I) {
    const TWMAAttributeInternal &A = *AManager.Attribute(I);
    const QByteArray Key = A.Name().toLatin1();
    switch (A.DataType()) {
    case TWMADataType::String:
    case TWMADataType::GUID:
      FTagList.push_back(std::make_unique<TPMKASFTextField>(Key, A.StringContent()));
      break;
    case TWMADataType::Binary:
      // Names match case-insensitively; any other binary attribute is dropped.
      if (A.Name().compare(QLatin1String("WM/Picture"), Qt::CaseInsensitive) == 0) {
        auto P = std::make_unique<TPMKID3v2AttachedPictureField>();
        P->AssignFromAPIC(*A.APIC());
        WMAIterator()->AddAPICFrame(std::move(P));
      } else if (A.Name().compare(QLatin1String("WM/Text"), Qt::CaseInsensitive) == 0) {
        WMAIterator()->AddTXXXFrame(std::make_unique<TPMKID3v2TXXXWXXXField>(QByteArray("TXXX"), A.TXXX()->Description(),
                                                                             A.TXXX()->Content()));
      }
      break;
    case TWMADataType::Boolean:
      FTagList.push_back(std::make_unique<TPMKASFValueField>(Key, A.BooleanContent() ? 1 : 0));
      // A Boolean is stored as 1 or 0, and Is_Protected also sets the protection flag.
      if (A.Name().compare(QLatin1String("Is_Protected"), Qt::CaseInsensitive) == 0)
        FIsProtected = A.BooleanContent();
      break;
    case TWMADataType::DWord:
    case TWMADataType::Word:
      FTagList.push_back(std::make_unique<TPMKASFValueField>(Key, A.IntegerContent()));
      break;
    case TWMADataType::QWord:
      FTagList.push_back(std::make_unique<TPMKASFValueField>(Key, qint32(A.QWordContent())));
      break;
    // Other data types add no field.
    default:
      break;
    }
  }
  return FExists;
}
