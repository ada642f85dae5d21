/*
 * Lists every tag of each named audio file as one compact JSON line on standard output. Each file
 * is loaded without needing a valid audio stream, then each present tag block is walked field by
 * field. FrameJson picks a JSON shape for a field by trying its concrete types in turn: FLAC
 * pictures first, then M4A items, then the ID3v2 frame kinds, and the generic text and value
 * fields last. An ASF iterator's pictures and user texts are appended to their tag's list,
 * followed by the summary fields from CliFieldsJson and the chapters read from the file.
 */
#include "CliCommands.h"
#include "CliFiles.h"
#include "PMKAudioFileChaptersUnit.h"
#include "PMKAudioFileUnit.h"
#include "WMATagIteratorUnit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cstdio>

// Defined with the props and tag commands; they are declared here because no shared header
// declares them.
bool CliLoadAudioFile(TPMKAudioFile &AFile, const QString &AFilename, QJsonObject &AError, bool ARequireStream);
QJsonObject CliFieldsJson(const TPMKAudioFile &AFile);

namespace {

// A FLAC PICTURE block, shown as the ID3v2 pictures are.
QJsonObject FLACPictureJson(const TFLACPicture &APicture) {
  // The fixed "PICTURE" id replaces the field key, so a FLAC picture lists with the same keys as
  // an ID3v2 APIC frame.
  return QJsonObject{{QStringLiteral("id"), QStringLiteral("PICTURE")},
                     {QStringLiteral("mime"), QString::fromLatin1(APicture.MIME())},
                     {QStringLiteral("pictureType"), qint64(APicture.PictureType())},
                     {QStringLiteral("description"), APicture.Description()},
                     {QStringLiteral("width"), qint64(APicture.Width())},
                     {QStringLiteral("height"), qint64(APicture.Height())},
                     {QStringLiteral("size"), qint64(APicture.PictureSize())}};
}

// The M4A items that are not plain text: numbers, number pairs, flags, pictures, free-form
// items and items kept as bytes. False for any other field.
bool M4AItemJson(const TPMKAbstractTagField &AField, QJsonObject &AObject) {
  // The caller has already set "id"; each branch adds only its own kind's keys, and a false return
  // lets FrameJson go on to the ID3v2 and generic kinds.
  if (const auto *C = dynamic_cast<const TPMKM4ACustomField *>(&AField)) {
    AObject.insert(QStringLiteral("namespace"), C->Namespace());
    AObject.insert(QStringLiteral("description"), C->Description());
    AObject.insert(QStringLiteral("text"), C->Content());
  } else if (const auto *N = dynamic_cast<const TPMKM4AInt16Field *>(&AField)) {
    AObject.insert(QStringLiteral("value"), N->Content());
  } else if (const auto *P = dynamic_cast<const TPMKM4ATrackNumberField *>(&AField)) {
    AObject.insert(QStringLiteral("current"), P->Current());
    AObject.insert(QStringLiteral("total"), P->Total());
  } else if (const auto *B = dynamic_cast<const TPMKM4ABooleanField *>(&AField)) {
    AObject.insert(QStringLiteral("value"), B->Value());
  } else if (const auto *Covers = dynamic_cast<const TPMKM4APictureContainerAtom *>(&AField)) {
    QJsonArray Pictures;
    // Only each cover's MIME type and byte count are listed, never its data; an atom with no
    // pictures gives an empty array.
    for (int I = 0; I < Covers->PictureCount(); ++I)
      Pictures.append(QJsonObject{{QStringLiteral("mime"), Covers->Picture(I)->MIMEType()},
                                  {QStringLiteral("size"), qint64(Covers->Picture(I)->Data().size())}});
    AObject.insert(QStringLiteral("pictures"), Pictures);
  } else if (const auto *U = dynamic_cast<const TPMKM4AUnkownField *>(&AField)) {
    // An item of unknown layout is shown by its byte count alone.
    AObject.insert(QStringLiteral("size"), qint64(U->Data().size()));
  } else {
    return false;
  }
  return true;
}

// Only the keys of a chapter's or table's embedded frames are listed, not their contents; no
// subframes gives an empty array.
QJsonArray SubFrameIds(const TID3v2SubFrames &AFrames) {
  QJsonArray Ids;
  for (const auto &F : AFrames.Frames())
    Ids.append(QString::fromLatin1(F->Key()));
  return Ids;
}

// The chapters as players see them, whatever holds them (ID3v2 frames, MPEG-4 chapter atoms).
QJsonArray ChaptersJson(const QString &AFilename) {
  QJsonArray A;
  // The chapters are read again from the file by name, apart from the loaded tag objects, and
  // their times are given in milliseconds.
  for (const TPMKChapter &C : TPMKAudioFileChapters::Read(AFilename))
    A.append(QJsonObject{{QStringLiteral("start"), C.StartMs()},
                         {QStringLiteral("end"), C.EndMs()},
                         {QStringLiteral("title"), C.Title}});
  return A;
}

QJsonObject FrameJson(const TPMKAbstractTagField &AField) {
  // Tested before the id is set, because a FLAC picture takes the fixed id from FLACPictureJson
  // instead of its Key.
  if (const auto *Picture = dynamic_cast<const TFLACPicture *>(&AField))
    return FLACPictureJson(*Picture);
  QJsonObject O{{QStringLiteral("id"), QString::fromLatin1(AField.Key())}};
  if (M4AItemJson(AField, O))
    return O;
  // The first matching cast wins, so the specific ID3v2 kinds come before the abstract text and
  // value bases at the end; a field that matches none keeps only its id.
  if (const auto *T = dynamic_cast<const TPMKID3v2TextField *>(&AField)) {
    O.insert(QStringLiteral("text"), T->Content());
  } else if (const auto *X = dynamic_cast<const TPMKID3v2TXXXWXXXField *>(&AField)) {
    O.insert(QStringLiteral("description"), X->Description());
    O.insert(QStringLiteral("text"), X->Content());
  } else if (const auto *C = dynamic_cast<const TPMKID3v2CommentField *>(&AField)) {
    O.insert(QStringLiteral("language"), QString::fromLatin1(C->Language()));
    O.insert(QStringLiteral("description"), C->Description());
    O.insert(QStringLiteral("text"), C->Content());
  } else if (const auto *L = dynamic_cast<const TPMKID3v2USLTField *>(&AField)) {
    O.insert(QStringLiteral("language"), QString::fromLatin1(L->Language()));
    O.insert(QStringLiteral("description"), L->Description());
    O.insert(QStringLiteral("text"), L->Content());
  } else if (const auto *P = dynamic_cast<const TPMKID3v2AttachedPictureField *>(&AField)) {
    O.insert(QStringLiteral("mime"), QString::fromLatin1(P->MIMEType()));
    O.insert(QStringLiteral("pictureType"), int(P->PictureType()));
    O.insert(QStringLiteral("description"), P->Description());
    O.insert(QStringLiteral("size"), qint64(P->PictureSize()));
  } else if (const auto *R = dynamic_cast<const TPMKID3v2POPMField *>(&AField)) {
    O.insert(QStringLiteral("email"), QString::fromLatin1(R->Email()));
    O.insert(QStringLiteral("rating"), int(R->Rating()));
  } else if (const auto *N = dynamic_cast<const TPMKID3v2PCNTField *>(&AField)) {
    O.insert(QStringLiteral("counter"), qint64(N->Counter()));
  } else if (const auto *U = dynamic_cast<const TPMKID3v2UFIDField *>(&AField)) {
    O.insert(QStringLiteral("owner"), U->OwnerID());
    O.insert(QStringLiteral("text"), U->Content());
  } else if (const auto *W = dynamic_cast<const TPMKID3v2WebField *>(&AField)) {
    O.insert(QStringLiteral("text"), QString::fromLatin1(W->URL()));
  } else if (const auto *Ch = dynamic_cast<const TPMKID3v2CHAPField *>(&AField)) {
    // The element id is read as Latin-1 bytes, as are the CTOC child ids below.
    O.insert(QStringLiteral("elementId"), QString::fromLatin1(Ch->ElementID()));
    O.insert(QStringLiteral("start"), qint64(Ch->StartTime()));
    O.insert(QStringLiteral("end"), qint64(Ch->EndTime()));
    O.insert(QStringLiteral("startOffset"), qint64(Ch->StartOffset()));
    O.insert(QStringLiteral("endOffset"), qint64(Ch->EndOffset()));
    O.insert(QStringLiteral("text"), Ch->Title());
    O.insert(QStringLiteral("subFrames"), SubFrameIds(Ch->SubFrames()));
  } else if (const auto *Toc = dynamic_cast<const TPMKID3v2CTOCField *>(&AField)) {
    O.insert(QStringLiteral("elementId"), QString::fromLatin1(Toc->ElementID()));
    O.insert(QStringLiteral("topLevel"), Toc->TopLevel());
    O.insert(QStringLiteral("ordered"), Toc->Ordered());
    QJsonArray Entries;
    // Child ids are listed in the order the table holds them.
    for (const QByteArray &Id : Toc->ChildIDs())
      Entries.append(QString::fromLatin1(Id));
    O.insert(QStringLiteral("entries"), Entries);
    O.insert(QStringLiteral("text"), Toc->Title());
    O.insert(QStringLiteral("subFrames"), SubFrameIds(Toc->SubFrames()));
  } else if (const auto *D = dynamic_cast<const TPMKID3v2UndefinedField *>(&AField)) {
    O.insert(QStringLiteral("size"), qint64(D->Data().size()));
  } else if (const auto *V = dynamic_cast<const TPMKAbstractTextField *>(&AField)) {
    O.insert(QStringLiteral("text"), V->Content());
  } else if (const auto *N = dynamic_cast<const TPMKAbstractValueField *>(&AField)) {
    O.insert(QStringLiteral("value"), N->Content());
  }
  return O;
}

// The ASF tag keeps its pictures and user texts in its iterator, beside its field list.
void AddASFIteratorItems(const TPMKAbstractTagClass &ATag, QJsonArray &AItems) {
  // Any tag whose iterator is not an ASF iterator, or has none, returns without adding items.
  const auto *It = dynamic_cast<const TWMATagIterator *>(ATag.TagIterator());
  if (!It)
    return;
  const auto Item = [](const TPMKAbstractTagField &AField, const char *AName) {
    QJsonObject O = FrameJson(AField);
    // The id FrameJson gave is replaced by the ASF attribute name, so these items read as
    // WM/Picture and WM/Text whatever key the field carries.
    O.insert(QStringLiteral("id"), QLatin1String(AName));
    return O;
  };
  for (int I = 0; I < It->APICCount(); ++I)
    AItems.append(Item(*It->APIC(I), "WM/Picture"));
  for (int I = 0; I < It->TXXXCount(); ++I)
    AItems.append(Item(*It->TXXX(I), "WM/Text"));
}

QJsonArray FieldsJson(const TPMKAbstractTagClass &ATag) {
  QJsonArray A;
  // The tag's own list comes first, so any ASF iterator items follow it in the array.
  for (const auto &F : ATag.TagList())
    A.append(FrameJson(*F));
  AddASFIteratorItems(ATag, A);
  return A;
}

} // namespace

int RunTagsCommand(const QStringList &AArgs) {
  if (AArgs.isEmpty()) {
    QTextStream(stderr) << "Usage: splicewell-cli tags FILE...\n";
    return 2;
  }
  QTextStream Out(stdout);
  int Status = 0;
  // Each file is handled on its own, so a file that fails does not stop the ones after it.
  for (const QString &Name : TCliFiles::WithoutEndOfOptions(AArgs)) {
    TPMKAudioFile F;
    QJsonObject O;
    // Tags are listed whatever the audio: a tag-only file is fine here.
    const bool Loaded = CliLoadAudioFile(F, TCliFiles::Global().Readable(Name), O, false);
    // Overwrites the name CliLoadAudioFile stored, which may be a link name, with the form shown
    // to the user.
    O.insert(QStringLiteral("file"), TCliFiles::Global().Shown(Name));
    if (!Loaded) {
      // The object already holds the "error" text; status 1 stays set for the rest of the run.
      Status = 1;
    } else {
      const TContainedTags Tags = F.GetTags();
      // The key is always written; it is null when the file has no ID3v2 tag.
      O.insert(QStringLiteral("ID3v2Version"), Tags.ID3v2 ? QJsonValue(F.ID3v2TagVersion()) : QJsonValue());
      QJsonObject Blocks;
      for (const TPMKAbstractTagClass *Tag : F.PresentTagObjects())
        Blocks.insert(Tag->Name(), FieldsJson(*Tag));
      O.insert(QStringLiteral("tags"), Blocks);
      O.insert(QStringLiteral("fields"), CliFieldsJson(F));
      // The "chapters" key appears only when at least one chapter was read.
      if (const QJsonArray Chapters = ChaptersJson(TCliFiles::Global().Readable(Name)); !Chapters.isEmpty())
        O.insert(QStringLiteral("chapters"), Chapters);
    }
    Out << QString::fromUtf8(QJsonDocument(O).toJson(QJsonDocument::Compact)) << '\n';
    // Flushed after each file so its line appears before the next file is loaded.
    Out.flush();
  }
  // 0 when every file loaded, 1 if any failed; an empty argument list already returned 2.
  return Status;
}
