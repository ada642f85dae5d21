/*
 * Lists every field of each tag in a file as it is stored, for a tag examiner view. Examine loads
 * the file with ID3v2 conversion turned off and builds a "File" group of file-system and stream
 * facts. It then adds one group per tag that is present, each filled by a method for that format,
 * which turns the fields into items with an identifier, content, extended text and a kind. The
 * items of each group are sorted by identifier at the end. Captions and format texts come from
 * FTexts by number through Prop.
 */
#include "TagExaminerUnit.h"

#include "CWTranslationUnit.h"
#include "PMKAudioFileAPE2TypesUnit.h"
#include "PMKAudioFileASFTagTypesUnit.h"
#include "PMKAudioFileID3v2AttachedPictureFrameUnit.h"
#include "PMKAudioFileID3v2ChapterFrameUnit.h"
#include "PMKAudioFileID3v2CommentFrameUnit.h"
#include "PMKAudioFileID3v2PCNTFrameUnit.h"
#include "PMKAudioFileID3v2POPMFrameUnit.h"
#include "PMKAudioFileID3v2TXXXFrameUnit.h"
#include "PMKAudioFileID3v2TagUnit.h"
#include "PMKAudioFileID3v2TextFrameUnit.h"
#include "PMKAudioFileID3v2UFIDFrameUnit.h"
#include "PMKAudioFileID3v2USLTFrameUnit.h"
#include "PMKAudioFileID3v2UndefinedFrameUnit.h"
#include "PMKAudioFileID3v2WebFrameUnit.h"
#include "PMKM4AChapterUnit.h"
#include "PMKAudioFileUnit.h"
#include "PMKAudioFileVorbisCommentTagTypesUnit.h"
#include "PMKAudioFileWMAFileUnit.h"
#include "PMKClassHelperUnit.h"
#include "PMKM4ATypesUnit.h"
#include "PMKWavTypesUnit.h"
#include "SWFormatUnit.h"
#include "WMAManagerManagedUnit.h"

#include <QCollator>
#include <QStringList>
#include <QFileInfo>

#include <algorithm>

namespace {

using K = TExaminerKind;

// Field keys are held as bytes and read as Latin-1.
QString Key(const TPMKAbstractTagField &AField) { return QString::fromLatin1(AField.Key()); }

QString YesNo(bool AValue) { return AValue ? QStringLiteral("Yes") : QStringLiteral("No"); }

// The fields of a tag in iterator order, those that exist only.
template <typename AVisit> void ForEachField(const TAbstractTagIterator &AIterator, AVisit AVisitField) {
  // Missing items, and fields that report that they do not exist, are skipped, so visitors never
  // receive a null field.
  for (int I = 0; I < AIterator.Count(); ++I)
    if (const TPMKAbstractTagField *F = AIterator.Item(I); F && F->Exists())
      AVisitField(*F);
}

// Text and number fields of the common model, as the ID3v1, Lyrics3v2 and unknown tag classes
// hold them.
bool AddPlain(const TPMKAbstractTagField &AField, std::vector<TExaminerItem> &AItems) {
  // Text is tested before number. A field that is neither adds no item and returns false, a result
  // that both callers here ignore.
  if (const auto *T = dynamic_cast<const TPMKAbstractTextField *>(&AField)) {
    AItems.push_back({Key(AField), T->Content(), {}, K::ekText});
    return true;
  }
  if (const auto *V = dynamic_cast<const TPMKAbstractValueField *>(&AField)) {
    AItems.push_back({Key(AField), QString::number(V->Content()), {}, K::ekNumber});
    return true;
  }
  return false;
}

} // namespace

QString TTagExaminer::Prop(int AIndex) const { return FTexts.PropString(AIndex); }

std::vector<TExaminerItem> TTagExaminer::PlainItems(const TAbstractTagIterator &AIterator) const {
  std::vector<TExaminerItem> R;
  ForEachField(AIterator, [&](const TPMKAbstractTagField &F) { AddPlain(F, R); });
  return R;
}

namespace {
// "h:mm:ss.zzz - h:mm:ss.zzz" of a chapter.
QString ChapterTimes(qint64 AStart, qint64 AEnd) {
  const auto Time = [](qint64 ATicks) {
    // ATicks counts 10,000 units per millisecond, and adding 5,000 rounds to the nearest
    // millisecond. For example, 12,345,678 ticks give 1,235 ms and are shown as "0:00:01.235". A
    // negative result becomes 0.
    const qint64 Ms = std::max<qint64>(0, (ATicks + 5'000) / 10'000);
    // Hours are not padded, so 100 hours show as "100:00:00.000".
    return QStringLiteral("%1:%2:%3.%4")
        .arg(Ms / 3'600'000)
        .arg(Ms / 60'000 % 60, 2, 10, QLatin1Char('0'))
        .arg(Ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(Ms % 1000, 3, 10, QLatin1Char('0'));
  };
  return Time(AStart) + QStringLiteral(" - ") + Time(AEnd);
}
} // namespace

std::vector<TExaminerItem> TTagExaminer::ID3v2Items(const TID3v2TagIterator &AIterator) const {
  std::vector<TExaminerItem> R;
  // The reader renames the frames of version 2.3 that 2.4 replaced; they show as stored.
  const bool Renamed = AIterator.ContainsConvertedID3v23Tags();
  ForEachField(AIterator, [&](const TPMKAbstractTagField &AField) {
    QString Id = Key(AField);
    // The first cast that matches decides how the field is shown; a field of none of these types
    // adds no item.
    if (const auto *T = dynamic_cast<const TPMKID3v2TextField *>(&AField)) {
      // With a converted tag, a TDRC frame is listed as TYER; without conversion, TDRC keeps its
      // name. Only these three frames are mapped back.
      if (Renamed)
        Id = Id == QLatin1String("TDRC")   ? QStringLiteral("TYER")
             : Id == QLatin1String("TDOR") ? QStringLiteral("TORY")
             : Id == QLatin1String("TIPL") ? QStringLiteral("IPLS")
                                           : Id;
      R.push_back({Id, T->Content(), {}, K::ekText});
    } else if (const auto *U = dynamic_cast<const TPMKID3v2UFIDField *>(&AField)) {
      R.push_back({SWFormat(QStringLiteral("%s (id: %s)"), {Id, U->OwnerID()}), U->Content(), {}, K::ekText});
    } else if (const auto *P = dynamic_cast<const TPMKID3v2POPMField *>(&AField)) {
      R.push_back({SWFormat(QStringLiteral("%s (email: %s)"), {Id, QString::fromLatin1(P->Email())}),
                   QString::number(P->Rating()), {}, K::ekNumber});
    } else if (const auto *C = dynamic_cast<const TPMKID3v2PCNTField *>(&AField)) {
      R.push_back({Id, QString::number(C->Counter()), {}, K::ekRaw});
    } else if (const auto *Ch = dynamic_cast<const TPMKID3v2CHAPField *>(&AField)) {
      R.push_back({SWFormat(QStringLiteral("%s (id: %s)"), {Id, QString::fromLatin1(Ch->ElementID())}), Ch->Title(),
                   ChapterTimes(TPMKChapter::FromMs(Ch->StartTime()), TPMKChapter::FromMs(Ch->EndTime())), K::ekText});
    } else if (const auto *Toc = dynamic_cast<const TPMKID3v2CTOCField *>(&AField)) {
      QStringList Entries;
      // Child element IDs are joined by spaces into the content, and the flags are joined by
      // commas into the extended text.
      for (const QByteArray &E : Toc->ChildIDs())
        Entries << QString::fromLatin1(E);
      QStringList Flags;
      if (Toc->TopLevel())
        Flags << QStringLiteral("top level");
      if (Toc->Ordered())
        Flags << QStringLiteral("ordered");
      R.push_back({SWFormat(QStringLiteral("%s (id: %s)"), {Id, QString::fromLatin1(Toc->ElementID())}),
                   Entries.join(QLatin1Char(' ')), Flags.join(QStringLiteral(", ")), K::ekText});
    } else if (dynamic_cast<const TPMKID3v2UndefinedField *>(&AField)) {
      // A frame the reader does not know shows only its frame size.
      R.push_back({Id, SWFormat(Prop(13), {AField.FrameSize()}), {}, K::ekRaw});
    } else if (const auto *X = dynamic_cast<const TPMKID3v2TXXXWXXXField *>(&AField)) {
      R.push_back({SWFormat(Prop(14), {Id, X->Description()}), X->Content(), {}, K::ekText});
    } else if (const auto *M = dynamic_cast<const TPMKID3v2CommentField *>(&AField)) {
      R.push_back({SWFormat(Prop(14), {Id, M->Description()}), M->Content(),
                   SWFormat(Prop(15), {QString::fromLatin1(M->Language())}), K::ekText});
    } else if (const auto *W = dynamic_cast<const TPMKID3v2WebField *>(&AField)) {
      R.push_back({Id, QString::fromLatin1(W->URL()), {}, K::ekText});
    } else if (const auto *L = dynamic_cast<const TPMKID3v2USLTField *>(&AField)) {
      R.push_back({SWFormat(Prop(14), {Id, L->Description()}), L->Content(),
                   SWFormat(Prop(15), {QString::fromLatin1(L->Language())}), K::ekText});
    } else if (const auto *A = dynamic_cast<const TPMKID3v2AttachedPictureField *>(&AField)) {
      R.push_back({SWFormat(Prop(14), {Id, A->Description()}), SWFormat(Prop(13), {AField.FrameSize()}),
                   SWFormat(Prop(16), {QString::fromLatin1(A->MIMEType()), A->PictureTypeDisplay()}), K::ekPicture});
    }
  });
  return R;
}

std::vector<TExaminerItem> TTagExaminer::APEv2Items(const TAbstractTagIterator &AIterator) const {
  std::vector<TExaminerItem> R;
  ForEachField(AIterator, [&](const TPMKAbstractTagField &AField) {
    if (const auto *P = dynamic_cast<const TPMKAPE2ImageField *>(&AField)) {
      // The extended text shows the MIME type and the field's key.
      R.push_back({SWFormat(Prop(14), {Key(AField), P->ImageDescription()}), SWFormat(Prop(13), {P->PictureSize()}),
                   SWFormat(QStringLiteral("Picture format: %s, Picture Type: %s"), {P->MIME(), Key(AField)}),
                   K::ekPicture});
    } else if (const auto *T = dynamic_cast<const TPMKAPE2TextField *>(&AField)) {
      R.push_back({Key(AField), T->Content(), {}, K::ekText});
    }
  });
  return R;
}

std::vector<TExaminerItem> TTagExaminer::VorbisItems(const TAbstractTagIterator &AIterator) const {
  std::vector<TExaminerItem> R;
  ForEachField(AIterator, [&](const TPMKAbstractTagField &AField) {
    // A FLAC picture shows its size, and its MIME type, picture type, width, height and colour
    // depth through Prop(18); every other field goes through AddPlain.
    if (const auto *P = dynamic_cast<const TFLACPicture *>(&AField))
      R.push_back({SWFormat(Prop(14), {Key(AField), P->Description()}), SWFormat(Prop(13), {P->GetFrameSize()}),
                   SWFormat(Prop(18), {QString::fromLatin1(P->MIME()), P->PictureTypeDisplay(), P->Width(), P->Height(),
                                       P->ColorDepth()}),
                   K::ekPicture});
    else
      AddPlain(AField, R);
  });
  return R;
}

std::vector<TExaminerItem> TTagExaminer::ASFItems(const TWMAManagerManaged &AManager) const {
  std::vector<TExaminerItem> R;
  // Reads the attributes by index from the manager, not from a tag iterator, so each keeps its ASF
  // data type.
  for (int I = 0; I < AManager.AttributeCount(); ++I) {
    const TWMAAttributeInternal &A = *AManager.Attribute(I);
    const QString &Name = A.Name();
    switch (A.DataType()) {
    case TWMADataType::String:
      // An empty text is no item, as with every other tag (the content description object
      // holds its five texts whether or not they are set).
      if (!A.StringContent().isEmpty())
        R.push_back({Name, A.StringContent(), {}, K::ekText});
      break;
    case TWMADataType::Binary:
      // Binary attributes are told apart by name, without regard to case: WM/Text as a described
      // text, WM/Picture as a picture, and any other as a fixed text of kind ekPicture.
      if (Name.compare(QLatin1String("WM/Text"), Qt::CaseInsensitive) == 0) {
        R.push_back({SWFormat(QStringLiteral("%s (Description: %s)"), {Name, A.TXXX()->Description()}),
                     A.TXXX()->Content(), {}, K::ekText});
      } else if (Name.compare(QLatin1String("WM/Picture"), Qt::CaseInsensitive) == 0) {
        const TPMKID3v2AttachedPictureField &P = *A.APIC();
        R.push_back({SWFormat(QStringLiteral("%s (Description: %s)"), {Name, P.Description()}),
                     SWFormat(QStringLiteral("[%d bytes binary data]"), {P.PictureSize()}),
                     SWFormat(QStringLiteral("Picture Format: %s, Picture Type: %s"),
                              {QString::fromLatin1(P.MIMEType()), P.PictureTypeDisplay()}),
                     K::ekPicture});
      } else {
        R.push_back({Name, FTexts.MiscString(70), {}, K::ekPicture});
      }
      break;
    case TWMADataType::Boolean:
      R.push_back({Name, YesNo(A.BooleanContent()), {}, K::ekNumber});
      break;
    case TWMADataType::QWord:
      R.push_back({Name, QString::number(A.QWordContent()), {}, K::ekNumber});
      break;
    // DWord and Word both read IntegerContent.
    case TWMADataType::DWord:
    case TWMADataType::Word:
      R.push_back({Name, QString::number(A.IntegerContent()), {}, K::ekNumber});
      break;
    default:
      // A GUID attribute: its text, as a raw value.
      R.push_back({Name, A.StringContent(), {}, K::ekRaw});
      break;
    }
  }
  return R;
}

std::vector<TExaminerItem> TTagExaminer::M4AItems(const TAbstractTagIterator &AIterator) const {
  std::vector<TExaminerItem> R;
  ForEachField(AIterator, [&](const TPMKAbstractTagField &AField) {
    // One container field can hold several pictures; each becomes its own item under the same key.
    if (const auto *Pics = dynamic_cast<const TPMKM4APictureContainerAtom *>(&AField)) {
      for (int I = 0; I < Pics->PictureCount(); ++I)
        R.push_back({Key(AField), SWFormat(Prop(13), {Pics->Picture(I)->Data().size()}),
                     SWFormat(Prop(17), {Pics->Picture(I)->GetPictureTypeString()}), K::ekPicture});
    } else if (const auto *N = dynamic_cast<const TPMKM4AInt16Field *>(&AField)) {
      // 16-bit numbers are listed as text, while track numbers are listed as "current/total", for
      // example "3/12".
      R.push_back({Key(AField), QString::number(N->Content()), {}, K::ekText});
    } else if (const auto *T = dynamic_cast<const TPMKM4ATrackNumberField *>(&AField)) {
      R.push_back({Key(AField), QStringLiteral("%1/%2").arg(T->Current()).arg(T->Total()), {}, K::ekNumber});
    } else if (const auto *B = dynamic_cast<const TPMKM4ABooleanField *>(&AField)) {
      R.push_back({Key(AField), YesNo(B->Value()), {}, K::ekNumber});
    } else if (const auto *X = dynamic_cast<const TPMKM4ATextField *>(&AField)) {
      R.push_back({Key(AField), X->Content(), {}, K::ekText});
    }
    // Free-form and unknown items are not listed.
  });
  return R;
}

std::vector<TExaminerItem> TTagExaminer::WAVEItems(const TAbstractTagIterator &AIterator) const {
  std::vector<TExaminerItem> R;
  ForEachField(AIterator, [&](const TPMKAbstractTagField &AField) {
    // Fields of the WAVE tag that are not text are left out.
    if (const auto *T = dynamic_cast<const TPMKAbstractTextField *>(&AField))
      R.push_back({Key(AField), T->Content(), {}, K::ekText});
  });
  return R;
}

// The sort is stable, so items with the same identifier, such as two COMM frames, keep their order
// from the iterator. The collator is case-sensitive and follows the locale's ordering rather than
// code points.
void TTagExaminer::SortItems(std::vector<TExaminerItem> &AItems) {
  QCollator Collator;
  Collator.setCaseSensitivity(Qt::CaseSensitive);
  std::stable_sort(AItems.begin(), AItems.end(), [&](const TExaminerItem &A, const TExaminerItem &B) {
    return Collator.compare(A.FrameIdentifier, B.FrameIdentifier) < 0;
  });
}

QString TTagExaminer::CopyText(const TExaminerItem &AItem) {
  // The parts are joined by CRLF, with Extended last; when Extended is empty, the text ends with a
  // line break.
  return AItem.FrameIdentifier + QStringLiteral("\r\n") + AItem.Content + QStringLiteral("\r\n") + AItem.Extended;
}

std::vector<TExaminerGroup> TTagExaminer::Examine(const QString &AFilename) const {
  const QFileInfo Info(AFilename);
  // A missing file gives no groups at all, not even the File group.
  if (!Info.exists())
    return {};
  TPMKAudioFile File;
  // The frames as stored: none of the conversions that follow a read.
  File.SetNoAutoConversionID3v2(true);
  bool Loaded = false;
  // A failed load and an exception both leave Loaded false; the File group is built either way.
  try {
    Loaded = File.LoadFromFile(AFilename);
  } catch (const std::exception &) {
    Loaded = false;
  }

  std::vector<TExaminerGroup> Groups;
  TExaminerGroup Facts{QStringLiteral("File"), Prop(1), {}};
  auto Fact = [&](int AIndex, const QString &AContent) { Facts.Items.push_back({Prop(AIndex), AContent, {}, K::ekFileFact}); };
  Fact(2, TPMKClassHelper::IncludeTrailingPathDelimiter(Info.absolutePath()));
  Fact(3, Info.fileName());
  // The size from the file system: a file class counts only 32 bits.
  Fact(4, TPMKClassHelper::FixSize(Info.size(), 2));
  // Stream facts are added only for a file that loaded and is of a known type; otherwise the File
  // group holds only the folder, name and size.
  if (Loaded && !File.IsUnknownFile()) {
    const TPMKAbstractFile &C = *File.ActiveFileClass();
    Fact(5, TPMKClassHelper::FormatTime(qint64(C.Duration()), false));
    Fact(6, C.Version());
    Fact(7, SWFormat(QStringLiteral("%d kbps"), {C.Bitrate()}));
    // Prop(9) when the stream is VBR, Prop(10) otherwise.
    Fact(8, Prop(C.IsVBR() ? 9 : 10));
    Fact(11, SWFormat(QStringLiteral("%d Hz"), {C.SampleRate()}));
    Fact(12, C.ProfileName());
  }
  Groups.push_back(std::move(Facts));

  if (Loaded) {
    const TContainedTags Tags = File.GetTags();
    // Groups keep the order of the Add calls, with File first; the final sort reorders only the
    // items inside each group.
    auto Add = [&](bool APresent, const char *ATag, const QString &ACaption, std::vector<TExaminerItem> AItems) {
      if (APresent)
        Groups.push_back({QLatin1String(ATag), ACaption, std::move(AItems)});
    };
    Add(Tags.ID3v1, "ID3v1", QStringLiteral("ID3v1"), PlainItems(*File.ID3v1Iterator()));
    // The caption adds the tag's version text after "ID3v2.".
    Add(Tags.ID3v2, "ID3v2", QStringLiteral("ID3v2.") + File.ID3v2TagVersion(), ID3v2Items(*File.ID3v2Iterator()));
    Add(Tags.Lyrics3v2, "Lyrics3v2", QStringLiteral("Lyrics3v2"), PlainItems(*File.Lyrics3v2Iterator()));
    Add(Tags.APEv2, "APEv2", QStringLiteral("APEv2"), APEv2Items(*File.APEv2Iterator()));
    Add(Tags.VorbisComments, "VorbisComments", QStringLiteral("Vorbis Comments"),
        VorbisItems(*File.VorbisCommentIterator()));
    if (Tags.WMA) {
      // The attributes as the attribute manager read them, with their data types.
      const auto *WMA = dynamic_cast<const TPMKAudioFileWMAFile *>(File.ActiveFileClass());
      Add(true, "WMA", QStringLiteral("ASF/WMA"),
          WMA ? ASFItems(WMA->WMAManager()) : PlainItems(*File.ASFIterator()));
    }
    // Only one of the M4A and WAVE groups appears, and the WAVE group only when there is no M4A
    // tag.
    if (Tags.M4A)
      Add(true, "M4A", QStringLiteral("M4A/QuickTime"), M4AItems(*File.M4AIterator()));
    else
      Add(Tags.WAV, "WAV", QStringLiteral("WAVE/RIFF"), WAVEItems(*File.WAVEIterator()));
    // MPEG-4 chapters stand beside the item list, in their own atoms.
    if (File.ActiveFileType() == TPMKAudioFileFileTypes::aftM4A) {
      std::vector<TExaminerItem> Chapters;
      const TPMKChapterList List = TM4AChapters::Read(AFilename);
      for (size_t I = 0; I < List.size(); ++I)
        Chapters.push_back({QStringLiteral("chap %1").arg(I + 1, 3, 10, QLatin1Char('0')), List[I].Title,
                            ChapterTimes(List[I].Start, List[I].End), K::ekText});
      const bool Any = !Chapters.empty();
      // An empty chapter list adds no group.
      Add(Any, "M4AChapters", QStringLiteral("M4A chapters"), std::move(Chapters));
    }
  }
  // Runs after every group is built, so the items of the File group are also reordered by their
  // captions.
  for (TExaminerGroup &G : Groups)
    SortItems(G.Items);
  return Groups;
}
