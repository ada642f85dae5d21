/*
 * Keeps a file's ASF attributes as a list of decoded attributes, each remembering the index of the
 * raw record it came from, and writes the list back. Reading appends every attribute record to
 * FRecords and, when it decodes, an attribute to FAttributeList. The editing methods change only
 * FAttributeList. On writing, PlanChanges compares what the list wants with what the file holds,
 * name by name, and re-uses a raw record byte for byte wherever the attribute still matches its
 * re-decoded origin.
 */
#include "WMAManagerManagedUnit.h"

#include "ASFAttributeEditorUnit.h"
#include "PMKAudioFileID3v2AttachedPictureFrameUnit.h"
#include "PMKAudioFileID3v2TXXXFrameUnit.h"
#include "PMKTagTextUnit.h"
#include "SWSafeFileUnit.h"

#include <QFile>

namespace {

const QString PictureName = QStringLiteral("WM/Picture");
const QString UserTextName = QStringLiteral("WM/Text");

// Names match without regard to case, so "wm/picture" and "WM/Picture" are one name.
bool SameName(const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive) == 0; }

// A binary attribute counts as a picture only when its value decoded into a picture frame,
// whatever its name.
bool IsPicture(const TWMAAttributeInternal &A) {
  return A.DataType() == TWMADataType::Binary && A.APIC()->Exists();
}

} // namespace

// ---------------------------------------------------------------- one attribute

TWMAAttributeInternal::TWMAAttributeInternal() = default;
TWMAAttributeInternal::~TWMAAttributeInternal() = default;

// Returns a shared empty frame when none was decoded, so callers can test Exists without a null
// check.
const TPMKID3v2AttachedPictureField *TWMAAttributeInternal::APIC() const {
  static const TPMKID3v2AttachedPictureField Empty;
  return FAPIC ? FAPIC.get() : &Empty;
}

const TPMKID3v2TXXXWXXXField *TWMAAttributeInternal::TXXX() const {
  static const TPMKID3v2TXXXWXXXField Empty{QByteArray("TXXX")};
  return FTXXX ? FTXXX.get() : &Empty;
}

// Returns nullptr when a bool, number or GUID value does not decode; the caller then keeps the raw
// record but lists no attribute for it. AOrigin is the record's index in FRecords.
std::unique_ptr<TWMAAttributeInternal> TWMAAttributeInternal::FromRecord(const TASFAttributeRecord &ARecord,
                                                                         int AOrigin) {
  auto A = std::make_unique<TWMAAttributeInternal>();
  A->FName = TPMKTagText::Trim(ARecord.Name());
  A->FStream = ARecord.Stream;
  A->FOrigin = AOrigin;
  const auto Number = TASFValues::Number(ARecord.Type, ARecord.Value);
  switch (ARecord.Type) {
  case TASFValueType::Unicode:
    A->FDataType = TWMADataType::String;
    A->FStringContent = TASFValues::DecodeUnicode(ARecord.Value);
    break;
  case TASFValueType::Bool:
    if (!Number)
      return nullptr;
    A->FDataType = TWMADataType::Boolean;
    A->FBooleanContent = *Number != 0;
    break;
  case TASFValueType::DWord:
    if (!Number)
      return nullptr;
    // Some taggers store the track number as a number; the list always has it as text.
    if (SameName(A->FName, QStringLiteral("WM/TrackNumber"))) {
      A->FDataType = TWMADataType::String;
      A->FStringContent = QString::number(quint32(*Number));
    } else {
      A->FDataType = TWMADataType::DWord;
      A->FIntegerContent = qint32(quint32(*Number));
    }
    break;
  case TASFValueType::QWord:
    if (!Number)
      return nullptr;
    A->FDataType = TWMADataType::QWord;
    A->FQWordContent = quint32(*Number);
    break;
  case TASFValueType::Word:
    if (!Number)
      return nullptr;
    A->FDataType = TWMADataType::Word;
    A->FIntegerContent = qint32(quint16(*Number));
    break;
  case TASFValueType::GUID:
    if (ARecord.Value.size() < 16)
      return nullptr;
    A->FDataType = TWMADataType::GUID;
    A->FStringContent = TASFGUIDs::ToText(TASFGUIDs::FromBytes(ARecord.Value));
    break;
  // Every other value type, bytes included, is binary. Only a WM/Picture or WM/Text value is
  // decoded further, and one that fails to decode leaves the attribute without a frame.
  default:
    A->FDataType = TWMADataType::Binary;
    break;
  }
  if (A->FDataType != TWMADataType::Binary)
    return A;
  if (SameName(A->FName, PictureName)) {
    if (const auto P = TASFPicture::Decode(ARecord.Value)) {
      A->FAPIC = std::make_unique<TPMKID3v2AttachedPictureField>();
      A->FAPIC->SetMIMEType(P->MIMEType.toLatin1());
      A->FAPIC->SetDescription(P->Description);
      A->FAPIC->SetPictureType(P->PictureType);
      A->FAPIC->SetData(P->Data);
    }
  } else if (SameName(A->FName, UserTextName)) {
    if (const auto T = TASFUserText::Decode(ARecord.Value)) {
      A->FTXXX = std::make_unique<TPMKID3v2TXXXWXXXField>(QByteArray("TXXX"));
      A->FTXXX->SetDescription(T->Description);
      A->FTXXX->SetContent(T->Text);
    }
  }
  return A;
}

// Missing frames compare as the shared empty ones, so attributes without pictures agree on those
// fields. The origin index is not compared.
bool TWMAAttributeInternal::SameContent(const TWMAAttributeInternal &AOther) const {
  return FDataType == AOther.FDataType && FName == AOther.FName && FStringContent == AOther.FStringContent &&
         FBooleanContent == AOther.FBooleanContent && FIntegerContent == AOther.FIntegerContent &&
         FQWordContent == AOther.FQWordContent && FStream == AOther.FStream &&
         APIC()->MIMEType() == AOther.APIC()->MIMEType() && APIC()->PictureType() == AOther.APIC()->PictureType() &&
         APIC()->Description() == AOther.APIC()->Description() && APIC()->Data() == AOther.APIC()->Data() &&
         TXXX()->Description() == AOther.TXXX()->Description() && TXXX()->Content() == AOther.TXXX()->Content();
}

// ---------------------------------------------------------------- the list

TWMAManagerManaged::TWMAManagerManaged() = default;
TWMAManagerManaged::~TWMAManagerManaged() = default;

// The second parameter is unused; a file that cannot be opened sets the load error.
bool TWMAManagerManaged::ReadFile(const QString &AFilename, bool) {
  FErrorDuringLoad = false;
  QFile F;
  if (!TSWFileChecks::OpenForReading(F, AFilename, nullptr)) {
    FErrorDuringLoad = true;
    return false;
  }
  return ReadStream(F);
}

bool TWMAManagerManaged::ReadStream(QIODevice &AStream) {
  TASFHeader Header;
  (void)Header.Load(AStream);
  return ReadHeader(Header);
}

bool TWMAManagerManaged::ReadHeader(const TASFHeader &AHeader) {
  FErrorDuringLoad = !AHeader.IsASF();
  if (FErrorDuringLoad)
    return false;
  // Nothing is cleared first, so a second read appends to the lists already there. Each record is
  // stored even when no attribute comes from it, so an origin index always names its own record.
  for (const TASFAttributeObject &O : TASFValues::ReadAttributeObjects(AHeader))
    for (const TASFAttributeRecord &R : O.Records) {
      const int Origin = int(FRecords.size());
      FRecords.push_back(R);
      if (auto A = TWMAAttributeInternal::FromRecord(R, Origin))
        FAttributeList.push_back(std::move(A));
    }
  return true;
}

int TWMAManagerManaged::PictureCount() const {
  int Count = 0;
  for (const auto &A : FAttributeList)
    if (A->APIC()->Exists())
      ++Count;
  return Count;
}

TWMAAttributeInternal *TWMAManagerManaged::Attribute(int AIndex) const {
  return AIndex >= 0 && AIndex < AttributeCount() ? FAttributeList[size_t(AIndex)].get() : nullptr;
}

// Returns the first attribute of the name in read order; later ones of that name are reached only
// by index.
TWMAAttributeInternal *TWMAManagerManaged::GetAttributeByName(const QString &AName) const {
  for (const auto &A : FAttributeList)
    if (SameName(A->Name(), AName))
      return A.get();
  return nullptr;
}

// An existing attribute of the name takes the text, even if it held a number; otherwise a new
// attribute is appended.
void TWMAManagerManaged::AddStringAttribute(const QString &AName, const QString &AContent) {
  if (TWMAAttributeInternal *A = GetAttributeByName(AName)) {
    // Setting a text makes a number a text attribute, so that the value is written.
    A->FDataType = TWMADataType::String;
    A->FStringContent = AContent;
    return;
  }
  auto A = std::make_unique<TWMAAttributeInternal>();
  A->FName = AName;
  A->FStringContent = AContent;
  FAttributeList.push_back(std::move(A));
}

// With APreserve, an empty text leaves the existing attributes alone; otherwise every attribute of
// the name becomes that text. A missing name is added even with an empty text, which PlanChanges
// writes as no record.
void TWMAManagerManaged::UpdateItem(const QString &AName, const QString &AContent, bool APreserve) {
  if (!AttributeExists(AName)) {
    AddStringAttribute(AName, AContent);
    return;
  }
  if (APreserve && AContent.isEmpty())
    return;
  for (const auto &A : FAttributeList)
    if (SameName(A->Name(), AName)) {
      A->FDataType = TWMADataType::String;
      A->FStringContent = AContent;
    }
}

void TWMAManagerManaged::RemoveAttribute(const QString &AName) {
  std::erase_if(FAttributeList, [&](const auto &A) { return SameName(A->Name(), AName); });
}

// Removes attributes named WM/Picture, whether or not they decoded, and any decoded picture under
// another name.
void TWMAManagerManaged::ClearAPIC() {
  std::erase_if(FAttributeList, [](const auto &A) { return SameName(A->Name(), PictureName) || IsPicture(*A); });
}

void TWMAManagerManaged::AddPictureFromAPIC(const TPMKID3v2AttachedPictureField &AAPIC) {
  auto A = std::make_unique<TWMAAttributeInternal>();
  A->FDataType = TWMADataType::Binary;
  A->FAPIC = std::make_unique<TPMKID3v2AttachedPictureField>();
  A->FAPIC->AssignFromAPIC(AAPIC);
  FAttributeList.push_back(std::move(A));
}

int TWMAManagerManaged::GetNextPictureIndex(int AIndex) const {
  for (int I = std::max(AIndex + 1, 0); I < AttributeCount(); ++I)
    if (FAttributeList[size_t(I)]->APIC()->Exists())
      return I;
  return -1;
}

int TWMAManagerManaged::GetNextTXXXIndex(int AIndex) const {
  for (int I = std::max(AIndex + 1, 0); I < AttributeCount(); ++I)
    if (FAttributeList[size_t(I)]->TXXX()->Exists())
      return I;
  return -1;
}

// ---------------------------------------------------------------- writing

void TWMAManagerManaged::ApplyChanges(const QString &AFilename) {
  TASFAttributeEditor::RewriteFile(AFilename, [this](TASFAttributeEditor &AEditor) { PlanChanges(AEditor); });
}

void TWMAManagerManaged::ClearAllTags(const QString &AFilename) {
  TASFAttributeEditor::RewriteFile(AFilename, [](TASFAttributeEditor &AEditor) {
    // Only records of stream 0 go; records tied to a stream number stay in the file.
    AEditor.RemoveWhere([](const TASFAttributeRecord &R) { return R.Stream == 0; });
  });
}

// For every name the write concerns, the file's attributes of that name are compared with
// what the list wants there; only a name whose attributes differ is rewritten, so everything
// the list did not change keeps its bytes and its place.
void TWMAManagerManaged::PlanChanges(TASFAttributeEditor &AEditor) const {
  // Original marks a record copied unchanged from the file. Prefer is the object kind of the
  // origin record, so a changed value can go back into the same object.
  struct TWanted {
    TASFAttributeRecord Record;
    bool Original = false;
    std::optional<TASFObjectKind> Prefer;
  };
  // An attribute is unchanged when its origin record, decoded again, has the same content. An
  // attribute with no valid origin always counts as changed.
  const auto Unchanged = [this](const TWMAAttributeInternal &A) {
    if (A.Origin() < 0 || size_t(A.Origin()) >= FRecords.size())
      return false;
    const auto Read = TWMAAttributeInternal::FromRecord(FRecords[size_t(A.Origin())], A.Origin());
    return Read && Read->SameContent(A);
  };
  const auto Origin = [this](const TWMAAttributeInternal &A) -> const TASFAttributeRecord * {
    return A.Origin() >= 0 && size_t(A.Origin()) < FRecords.size() ? &FRecords[size_t(A.Origin())] : nullptr;
  };
  // A changed value becomes an extended content description record that keeps its origin's stream
  // and language, or 0 and 0 without an origin.
  const auto NewRecord = [&](const TWMAAttributeInternal &A, const QString &AName, quint16 AType,
                             const QByteArray &AValue) {
    const TASFAttributeRecord *O = Origin(A);
    TWanted W;
    W.Record = TASFAttributeRecord::Make(TASFObjectKind::okExtendedContentDescription, AName, AType, AValue,
                                         O ? O->Stream : 0, O ? O->Language : 0);
    if (O)
      W.Prefer = O->Kind;
    return W;
  };
  const auto Wanted = [&](const QString &AName) {
    std::vector<TWanted> Result;
    if (SameName(AName, QStringLiteral("WM/Track")))
      return Result; // the zero-based track number goes; "WM/TrackNumber" carries the track
    // For WM/Picture, every decoded picture is collected whatever its name, plus every attribute
    // named WM/Picture. For any other name, only non-picture attributes of that name are
    // collected.
    const bool Pictures = SameName(AName, PictureName);
    for (const auto &Item : FAttributeList) {
      const TWMAAttributeInternal &A = *Item;
      const bool Picture = IsPicture(A);
      if (Pictures != Picture && !(Pictures && SameName(A.Name(), PictureName)))
        continue;
      if (!Pictures && !SameName(A.Name(), AName))
        continue;
      // An unchanged attribute keeps its original record. A changed one yields a record only as a
      // picture or a non-empty text, so an emptied text removes that name's attributes from the
      // file.
      if (Unchanged(A)) {
        Result.push_back({*Origin(A), true, std::nullopt});
      } else if (Picture) {
        TASFPicture P;
        P.PictureType = A.APIC()->PictureType();
        P.MIMEType = QString::fromLatin1(A.APIC()->MIMEType());
        P.Description = A.APIC()->Description();
        P.Data = A.APIC()->Data();
        Result.push_back(NewRecord(A, PictureName, TASFValueType::Bytes, P.Encode()));
      } else if (A.DataType() == TWMADataType::String && !A.StringContent().isEmpty()) {
        Result.push_back(NewRecord(A, A.Name(), TASFValueType::Unicode, TASFValues::EncodeUnicode(A.StringContent())));
      }
    }
    return Result;
  };

  std::vector<QString> Names;
  const auto AddName = [&](const QString &AName) {
    for (const QString &N : Names)
      if (SameName(N, AName))
        return;
    Names.push_back(AName);
  };
  // These names are always examined, so a removed picture or track number also leaves the file.
  // WM/Track, whose wanted list is always empty, is dropped whenever the file holds one.
  for (const char *N : {"WM/Picture", "WM/Track", "WM/TrackNumber", "M2/ReleaseYear"})
    AddName(QLatin1String(N));
  // These are examined only when the list lacks them, so the file's attributes of that name are
  // removed. When the list holds them as text, the loop below adds them.
  for (const char *N : {"M2/Rating", "M2/Obscure", "M2/Quality", "M2/ReleaseType"})
    if (!AttributeExists(QLatin1String(N)))
      AddName(QLatin1String(N));
  for (const auto &A : FAttributeList)
    if (A->DataType() == TWMADataType::String && !IsPicture(*A))
      AddName(A->Name());

  for (const QString &N : Names) {
    const std::vector<TWanted> Want = Wanted(N);
    const std::vector<TASFAttributeRecord> Have = AEditor.RecordsNamed(N);
    // A new value equal to what the file holds (after an earlier write of the same list, say)
    // needs no rewrite either.
    bool Same = Want.size() == Have.size();
    // A new record is made with the extended kind but may sit in another object, so it takes the
    // kind of the file's record at the same position before comparing. For example, one wanted
    // "Rock" text against one identical held record counts as the same, and the name is skipped.
    for (size_t I = 0; Same && I < Want.size(); ++I) {
      TASFAttributeRecord W = Want[I].Record;
      if (!Want[I].Original)
        W.Kind = Have[I].Kind;
      Same = W == Have[I];
    }
    if (Same)
      continue;
    // Any difference rewrites the whole name: all its records are removed and the wanted ones
    // added in list order. Originals go into their own object kind, and new ones into their
    // origin's kind when they have an origin.
    AEditor.Remove(N);
    for (const TWanted &W : Want)
      AEditor.Add(W.Record, W.Original ? std::optional<TASFObjectKind>(W.Record.Kind) : W.Prefer);
  }
}
