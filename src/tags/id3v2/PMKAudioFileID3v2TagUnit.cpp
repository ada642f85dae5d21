/*
 * Loads, converts and writes a whole ID3v2 tag as a list of typed frame objects. LoadFromStream
 * reads the header and checks for a footer, undoes whole-tag unsynchronisation before v2.4, and
 * skips any extended header. It then hands the body to a v2.2 or a v2.3/2.4 frame loop that
 * recovers from many damaged layouts. FTagList owns every frame, and TID3v2TagIterator keeps
 * non-owning per-kind lists into it that UpdateFieldLinks rebuilds, so those pointers go stale
 * whenever FTagList changes without a rebuild. ConvertAfterReading folds private conventions into
 * standard frames; SaveToBytes runs ConvertBeforeWriting and writes the header, the frames and the
 * padding.
 */
#include "PMKAudioFileID3v2TagUnit.h"

#include "PMKAudioFileErrorUnit.h"
#include "PMKAudioFileID3v2PropertyGetterUnit.h"
#include "PMKAudioFileID3v2TagHelperUnit.h"
#include "PMKByteStreamUnit.h"
#include "PMKTagTextUnit.h"

#include <QBuffer>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <typeinfo>

// ---------------------------------------------------------------- header

void TInternalID3v2TagHeader::LoadFromBytes(QByteArrayView AHeader, qint64 ARemaining) {
  // The reset comes first, so a short or foreign block leaves the header marked absent.
  Reset();
  if (AHeader.size() < 10 || !AHeader.startsWith("ID3"))
    return;
  FExists = true;
  FMajorVersion = quint8(AHeader[3]);
  FMinorVersion = quint8(AHeader[4]);
  const quint8 Flags = quint8(AHeader[5]);
  FFlags = Flags;
  FUnsynchronisation = Flags & 0x80;
  FExtendedHeader = Flags & 0x40;
  FExperimental = Flags & 0x20;
  FFooterPresent = Flags & 0x1D;
  // The size bytes are combined as they stand, without masking bit 7.
  const qint64 Size = qint64(quint8(AHeader[6])) * (1 << 21) + qint64(quint8(AHeader[7])) * (1 << 14) +
                      qint64(quint8(AHeader[8])) * (1 << 7) + quint8(AHeader[9]);
  // A size that runs past the end of the stream is a damaged tag.
  if (Size > ARemaining - 10) {
    // With 1000 bytes from the tag start, a size of 991 marks the header broken and records a tag
    // size of 0.
    FTagSize = 0;
    FBrokenHeader = true;
  } else {
    FTagSize = qint32(Size);
  }
}

void TInternalID3v2TagHeader::FindFooter(QIODevice &AStream, qint64 ATagStart) {
  FFooterSize = 0;
  // A footer is looked for only in a v2.4 tag whose header flag asks for one.
  if (!ValidTag() || FMajorVersion != 4 || !(FFlags & 0x10))
    return;
  // The footer would start right after the body: tag start + 10 + tag size.
  const qint64 At = ATagStart + 10 + FTagSize;
  if (At + 10 > AStream.size())
    return;
  const qint64 Pos = AStream.pos();
  QByteArray Footer;
  if (AStream.seek(At))
    Footer = AStream.read(10);
  // The device position is restored whether or not the seek and read worked.
  AStream.seek(Pos);
  // The footer repeats the header with "3DI" in place of "ID3".
  if (Footer.size() == 10 && Footer.startsWith("3DI") && quint8(Footer[3]) == FMajorVersion)
    FFooterSize = 10;
}

// The flag byte is built from the decoded booleans, not from FFlags, and a negative size is
// written as 0.
QByteArray TInternalID3v2TagHeader::SaveToBytes() const {
  QByteArray B("ID3");
  B.append(char(FMajorVersion));
  B.append(char(FMinorVersion));
  B.append(char((FUnsynchronisation ? 0x80 : 0) | (FExtendedHeader ? 0x40 : 0) | (FExperimental ? 0x20 : 0) |
                (FFooterPresent ? 0x10 : 0)));
  B.append(TID3v2TagHelper::EncodeSynchsafe(quint32(qMax(0, FTagSize))));
  return B;
}

// Prepares the header for a new write: version 2.4 or 2.3 from the modes, minor version 0, every
// flag cleared and no footer.
void TInternalID3v2TagHeader::Update(qint32 ANewTagSize, TID3v2TagModes ATagModes) {
  FTagSize = ANewTagSize;
  FMajorVersion = ATagModes.Contains(TID3v2TagMode::tmSaveID3v24) ? 4 : 3;
  FMinorVersion = 0;
  FUnsynchronisation = FExtendedHeader = FExperimental = FFooterPresent = false;
  FFlags = 0;
  FFooterSize = 0;
}

void TInternalID3v2ExtendedHeader::Decode(TPMKByteStream &AStream, int AMajorVersion) {
  const qint64 Start = AStream.Position();
  const QByteArray B = AStream.Read(4);
  if (B.size() < 4)
    return;
  // The v2.4 size counts its own four bytes, hence minus 4, and the v2.3 size does not; either way
  // the skip below ends right after the extended header.
  const qint64 Size = AMajorVersion == 4 ? qint64(TID3v2TagHelper::DecodeSynchsafe(B)) - 4
                                         : qint64(qFromBigEndian<quint32>(B.constData()));
  // Some taggers set the flag without writing the header: when its size does not fit and a
  // frame starts right here, there is no extended header.
  if ((Size < 0 || Size > AStream.Remaining()) && TID3v2TagHelper::IsValidID3v2Key(B)) {
    AStream.Seek(Start);
    return;
  }
  // A negative size skips nothing; a size that does not fit is still skipped when its bytes are
  // not a frame identifier.
  AStream.Skip(qMax<qint64>(0, Size));
}

// ---------------------------------------------------------------- iterator

TPMKID3v2AttachedPictureField *TID3v2TagIterator::APIC(int AIndex) const {
  // The static_cast relies on each sublist holding only frames of the matching class, as
  // UpdateFieldLinks fills them.
  return static_cast<TPMKID3v2AttachedPictureField *>(FLists[size_t(TID3v2SubList::APIC)].at(size_t(AIndex)));
}
TPMKID3v2CommentField *TID3v2TagIterator::COMM(int AIndex) const {
  return static_cast<TPMKID3v2CommentField *>(FLists[size_t(TID3v2SubList::COMM)].at(size_t(AIndex)));
}
TPMKID3v2TXXXWXXXField *TID3v2TagIterator::TXXX(int AIndex) const {
  return static_cast<TPMKID3v2TXXXWXXXField *>(FLists[size_t(TID3v2SubList::TXXX)].at(size_t(AIndex)));
}
TPMKID3v2TXXXWXXXField *TID3v2TagIterator::WXXX(int AIndex) const {
  return static_cast<TPMKID3v2TXXXWXXXField *>(FLists[size_t(TID3v2SubList::WXXX)].at(size_t(AIndex)));
}
TPMKID3v2USLTField *TID3v2TagIterator::USLT(int AIndex) const {
  return static_cast<TPMKID3v2USLTField *>(FLists[size_t(TID3v2SubList::USLT)].at(size_t(AIndex)));
}
TPMKID3v2POPMField *TID3v2TagIterator::POPM(int AIndex) const {
  return static_cast<TPMKID3v2POPMField *>(FLists[size_t(TID3v2SubList::POPM)].at(size_t(AIndex)));
}
TPMKID3v2UFIDField *TID3v2TagIterator::UFID(int AIndex) const {
  return static_cast<TPMKID3v2UFIDField *>(FLists[size_t(TID3v2SubList::UFID)].at(size_t(AIndex)));
}

TPMKID3v2TXXXWXXXField *TID3v2TagIterator::FindTXXXFrame(const QString &ADescription) const {
  // Returns the first frame whose description matches without regard to case, or nullptr when none
  // does.
  for (int I = 0; I < TXXXCount(); ++I)
    if (TXXX(I)->Description().compare(ADescription, Qt::CaseInsensitive) == 0)
      return TXXX(I);
  return nullptr;
}

TPMKID3v2TXXXWXXXField *TID3v2TagIterator::FindWXXXFrame(const QString &ADescription) const {
  for (int I = 0; I < WXXXCount(); ++I)
    if (WXXX(I)->Description().compare(ADescription, Qt::CaseInsensitive) == 0)
      return WXXX(I);
  return nullptr;
}

TPMKID3v2UFIDField *TID3v2TagIterator::FindUFIDFrame(const QString &ADescription) const {
  for (int I = 0; I < UFIDCount(); ++I)
    if (UFID(I)->OwnerID().compare(ADescription, Qt::CaseInsensitive) == 0)
      return UFID(I);
  return nullptr;
}

TPMKID3v2CommentField *TID3v2TagIterator::FindCOMMFrame(const QString &ADescription) const {
  for (int I = 0; I < COMMCount(); ++I)
    if (COMM(I)->Description().compare(ADescription, Qt::CaseInsensitive) == 0)
      return COMM(I);
  return nullptr;
}

TPMKID3v2POPMField *TID3v2TagIterator::FindPOPMFrame(const QString &AName) const {
  // The email bytes are read as Latin-1 before the case-insensitive comparison.
  for (int I = 0; I < POPMCount(); ++I)
    if (QString::fromLatin1(POPM(I)->Email()).compare(AName, Qt::CaseInsensitive) == 0)
      return POPM(I);
  return nullptr;
}

int TID3v2TagIterator::FindAPICIndexForType(int AType) const {
  // Only the first picture of that type counts; -1 when there is none.
  for (int I = 0; I < APICCount(); ++I)
    if (APIC(I)->PictureType() == AType)
      return I;
  return -1;
}

int TID3v2TagIterator::FindAPICIndexByTypeAndDescription(int AType, const QString &ADescription) const {
  for (int I = 0; I < APICCount(); ++I)
    if (APIC(I)->PictureType() == AType && APIC(I)->Description().compare(ADescription, Qt::CaseInsensitive) == 0)
      return I;
  return -1;
}

void TID3v2TagIterator::AddAPICFromFile(const QString &AFilename, int AType, const QString &ADescription) {
  // A picture of the same type is refilled in place: it keeps its description, ignores
  // ADescription, and keeps its old MIME type when the new file yields none.
  const int I = FindAPICIndexForType(AType);
  if (I >= 0) {
    TPMKID3v2AttachedPictureField *P = APIC(I);
    const QByteArray Mime = P->MIMEType();
    P->LoadPictureFromFile(AFilename);
    if (P->MIMEType().isEmpty())
      P->SetMIMEType(Mime);
    return;
  }
  auto P = std::make_unique<TPMKID3v2AttachedPictureField>();
  P->SetPictureType(quint8(AType));
  P->SetDescription(ADescription);
  P->LoadPictureFromFile(AFilename);
  // The raw pointer is taken before the move; the object stays where it is, so the sublist entry
  // stays valid while the source list owns it.
  FLists[size_t(TID3v2SubList::APIC)].push_back(P.get());
  FSourceList->push_back(std::move(P));
}

void TID3v2TagIterator::AddAPICFrontFromFile(const QString &AFilename) {
  // Type 3 is the front cover among the ID3v2 picture types; type 8 is the artist picture.
  AddAPICFromFile(AFilename, 3, QStringLiteral("Autocreated"));
}

void TID3v2TagIterator::AddAPICArtistFromFile(const QString &AFilename, const QString &AArtist) {
  AddAPICFromFile(AFilename, 8, AArtist.isEmpty() ? QStringLiteral("Autocreated") : AArtist);
}

int TID3v2TagIterator::NumberOfNativeComments() const {
  int N = 0;
  for (int I = 0; I < COMMCount(); ++I)
    N += COMM(I)->IsNative() ? 1 : 0;
  return N;
}

void TID3v2TagIterator::ClearAll() {
  for (auto &L : FLists)
    L.clear();
}

void TID3v2TagIterator::UpdateFieldLinks() {
  // Rebuilds every sublist from the owning list, in its order. TXXX and WXXX share one class and
  // are split by key; undefined frames land in a sublist only when their key is one of RawLists.
  ClearAll();
  static const std::pair<const char *, TID3v2SubList> RawLists[] = {
      {"AENC", TID3v2SubList::AENC}, {"ASPI", TID3v2SubList::ASPI}, {"COMR", TID3v2SubList::COMR},
      {"ENCR", TID3v2SubList::ENCR}, {"EQU2", TID3v2SubList::EQU2}, {"GEOB", TID3v2SubList::GEOB},
      {"GRID", TID3v2SubList::GRID}, {"LINK", TID3v2SubList::LINK}, {"PRIV", TID3v2SubList::PRIV},
      {"SEEK", TID3v2SubList::SEEK}, {"SIGN", TID3v2SubList::SIGN}, {"SYLT", TID3v2SubList::SYLT},
      {"USER", TID3v2SubList::USER}};
  for (const auto &F : *FSourceList) {
    auto *Frame = static_cast<TPMKID3v2BaseTagField *>(F.get());
    if (dynamic_cast<TPMKID3v2AttachedPictureField *>(Frame))
      AddFrame(TID3v2SubList::APIC, Frame);
    else if (dynamic_cast<TPMKID3v2CommentField *>(Frame))
      AddFrame(TID3v2SubList::COMM, Frame);
    else if (dynamic_cast<TPMKID3v2TXXXWXXXField *>(Frame))
      AddFrame(Frame->Key() == "WXXX" ? TID3v2SubList::WXXX : TID3v2SubList::TXXX, Frame);
    else if (dynamic_cast<TPMKID3v2USLTField *>(Frame))
      AddFrame(TID3v2SubList::USLT, Frame);
    else if (dynamic_cast<TPMKID3v2POPMField *>(Frame))
      AddFrame(TID3v2SubList::POPM, Frame);
    else if (dynamic_cast<TPMKID3v2UFIDField *>(Frame))
      AddFrame(TID3v2SubList::UFID, Frame);
    else if (dynamic_cast<TPMKID3v2UndefinedField *>(Frame))
      for (const auto &[Key, List] : RawLists)
        if (Frame->Key() == Key)
          AddFrame(List, Frame);
  }
}

// ---------------------------------------------------------------- tag

TPMKAudioFileID3v2TagClass::TPMKAudioFileID3v2TagClass() {
  FName = QStringLiteral("ID3v2");
  // The iterator keeps the address of FTagList, and the property getter works through the
  // iterator.
  FTagIterator = std::make_unique<TID3v2TagIterator>(&FTagList);
  FPropertyGetter = std::make_unique<TPMKAudioFileID3v2PropertyGetter>(ID3v2Iterator());
  // Built once: every tag object shares the one list.
  static const QStringList Valid = [] {
    static const char *const Known[] = {
        "AENC", "ASPI", "APIC", "COMM", "COMR", "ENCR", "EQU2", "ETCO", "GEOB", "GRID", "LINK", "MCDI", "MLLT",
        "OWNE", "PRIV", "PCNT", "POPM", "POSS", "RBUF", "RVA2", "RVRB", "SEEK", "SIGN", "SYLT", "SYTC", "TALB",
        "TBPM", "TCOM", "TCON", "TCOP", "TDEN", "TDLY", "TDOR", "TDRC", "TDRL", "TDTG", "TENC", "TEXT", "TFLT",
        "TIPL", "TIT1", "TIT2", "TIT3", "TKEY", "TLAN", "TLEN", "TMCL", "TMED", "TMOO", "TOAL", "TOFN", "TOLY",
        "TOPE", "TOWN", "TPE1", "TPE2", "TPE3", "TPE4", "TPOS", "TPRO", "TPUB", "TRCK", "TRSN", "TRSO", "TSOA",
        "TSOP", "TSOT", "TSRC", "TSSE", "TSST", "TSTU", "TXXX", "TYER", "UFID", "USER", "USLT", "WCOM", "WCOP",
        "WOAF", "WOAR", "WOAS", "WORS", "WPAY", "WPUB", "WXXX"};
    QStringList L;
    for (const char *K : Known)
      L.append(QString::fromLatin1(K));
    return L;
  }();
  // The list holds the same identifiers as the helper's known-frame list, and each tag object gets
  // its own copy.
  FValidFrameIDList = Valid;
}

TPMKAudioFileID3v2TagClass::~TPMKAudioFileID3v2TagClass() = default;

QString TPMKAudioFileID3v2TagClass::GetVersion() const {
  // For a v2.3 tag this gives 3.0; the 2 of ID3v2 is not part of it.
  return QStringLiteral("%1.%2").arg(FMajorVersion).arg(FMinorVersion);
}

bool TPMKAudioFileID3v2TagClass::ID3v2TagExists(QIODevice &AStream, qint64 &ASize) {
  const qint64 Pos = AStream.pos();
  // The header is only peeked at and FindFooter restores the position, so the stream position is
  // left unchanged; ASize is 0 when no valid tag is found.
  const QByteArray B = AStream.peek(10);
  TInternalID3v2TagHeader H;
  H.LoadFromBytes(B, AStream.size() - Pos);
  H.FindFooter(AStream, Pos);
  ASize = H.ValidTag() ? H.SizeOnDisc() : 0;
  return H.ValidTag();
}

bool TPMKAudioFileID3v2TagClass::LoadHeaderOnly(QIODevice &AStream) {
  // The frames are cleared, then only the header is loaded, so the frame list stays empty.
  Clear();
  const qint64 Pos = AStream.pos();
  FID3v2Header.LoadFromBytes(AStream.peek(10), AStream.size() - Pos);
  FID3v2Header.FindFooter(AStream, Pos);
  FMajorVersion = FID3v2Header.MajorVersion();
  FMinorVersion = FID3v2Header.MinorVersion();
  FOffsetInStream = qint32(Pos);
  FExists = FID3v2Header.ValidTag();
  return FExists;
}

void TPMKAudioFileID3v2TagClass::Clear() {
  // The sublists hold pointers into FTagList, so they are cleared with it; the header is not reset
  // here.
  FTagList.clear();
  ID3v2Iterator()->ClearAll();
  ID3v2Iterator()->SetContainsConvertedID3v23Tags(false);
  FExists = false;
}

TPMKAbstractTagField *TPMKAudioFileID3v2TagClass::Keep(std::unique_ptr<TPMKID3v2BaseTagField> AFrame) {
  // Takes ownership without rebuilding the sublists; the v2.3 loop fills them itself through
  // AddFrame, and LoadFromStream rebuilds them afterwards.
  FTagList.push_back(std::move(AFrame));
  return FTagList.back().get();
}

TPMKID3v2BaseTagField *TPMKAudioFileID3v2TagClass::AddTagItem(std::unique_ptr<TPMKID3v2BaseTagField> AItem) {
  auto *Result = AItem.get();
  FTagList.push_back(std::move(AItem));
  // Unlike Keep, this rebuilds every sublist, so indexes into them may shift.
  ID3v2Iterator()->UpdateFieldLinks();
  return Result;
}

void TPMKAudioFileID3v2TagClass::RemoveIf(const std::function<bool(const TPMKAbstractTagField *)> &APredicate) {
  // Removed frames are destroyed here, so the sublists dangle until the rebuild below; when
  // nothing matched, they are left as they are.
  const auto It = std::remove_if(FTagList.begin(), FTagList.end(),
                                 [&](const std::unique_ptr<TPMKAbstractTagField> &F) { return APredicate(F.get()); });
  if (It == FTagList.end())
    return;
  FTagList.erase(It, FTagList.end());
  ID3v2Iterator()->UpdateFieldLinks();
}

void TPMKAudioFileID3v2TagClass::DeleteField(const TPMKAbstractTagField *AField) {
  // A pointer that is not in the list removes nothing.
  RemoveIf([AField](const TPMKAbstractTagField *F) { return F == AField; });
}

TPMKID3v2TextField *TPMKAudioFileID3v2TagClass::TextFrame(const QByteArray &AKey) const {
  // The first frame whose key matches without regard to case and that is a text field; a frame
  // with the same key but another class is passed over.
  for (const auto &F : FTagList)
    if (F->Key().compare(AKey, Qt::CaseInsensitive) == 0)
      if (auto *T = dynamic_cast<TPMKID3v2TextField *>(F.get()))
        return T;
  return nullptr;
}

TPMKID3v2TextField *TPMKAudioFileID3v2TagClass::TextFrameAfter(const TPMKID3v2TextField *AFrame) const {
  // Finds the next text frame with AFrame's key behind AFrame; a null AFrame or one not in the
  // list is never found, so it is never dereferenced and the result is nullptr.
  bool Behind = false;
  for (const auto &F : FTagList) {
    if (F.get() == AFrame) {
      Behind = true;
      continue;
    }
    if (Behind && F->Key().compare(AFrame->Key(), Qt::CaseInsensitive) == 0)
      if (auto *T = dynamic_cast<TPMKID3v2TextField *>(F.get()))
        return T;
  }
  return nullptr;
}

TPMKID3v2TextField *TPMKAudioFileID3v2TagClass::EnsureTextFrame(const QByteArray &AKey) {
  if (auto *T = TextFrame(AKey))
    return T;
  // A new frame is added through AddTagItem, which rebuilds the sublists.
  return static_cast<TPMKID3v2TextField *>(AddTagItem(std::make_unique<TPMKID3v2TextField>(AKey)));
}

TPMKID3v2TXXXWXXXField *TPMKAudioFileID3v2TagClass::EnsureTXXXFrame(const QString &ADescription) {
  if (auto *T = ID3v2Iterator()->FindTXXXFrame(ADescription))
    return T;
  return static_cast<TPMKID3v2TXXXWXXXField *>(
      AddTagItem(std::make_unique<TPMKID3v2TXXXWXXXField>("TXXX", ADescription, QString())));
}

QString TPMKAudioFileID3v2TagClass::GetContentByKey(const QString &AKey) const {
  const int I = IndexOfKey(AKey);
  // Empty when the key is missing or its frame is not a text field.
  if (I < 0)
    return {};
  if (auto *T = dynamic_cast<TPMKID3v2TextField *>(FTagList[size_t(I)].get()))
    return T->Content();
  return {};
}

bool TPMKAudioFileID3v2TagClass::LoadFromStream(QIODevice &AStream, const QString &AFilename, qint64 AOffset,
                                                TSeekOrigin ASeekOrigin) {
  FFeatConverted = false;
  FHasConvertedMultipleArtists = false;
  FFilename = AFilename;
  // Start is resolved like a seek: soEnd with AOffset -128 starts 128 bytes before the end.
  qint64 Start = AOffset;
  if (ASeekOrigin == TSeekOrigin::soCurrent)
    Start = AStream.pos() + AOffset;
  else if (ASeekOrigin == TSeekOrigin::soEnd)
    Start = AStream.size() + AOffset;
  // The old frames are dropped before any check, so a failed load leaves an empty tag.
  Clear();
  FID3v2Header.Reset();
  if (Start < 0 || Start > AStream.size() || !AStream.seek(Start))
    return false;
  // Frame offsets are built on this tag start.
  FOffsetInStream = qint32(Start);
  const QByteArray HeaderBytes = AStream.read(10);
  FID3v2Header.LoadFromBytes(HeaderBytes, AStream.size() - Start);
  FID3v2Header.FindFooter(AStream, Start);
  FMajorVersion = FID3v2Header.MajorVersion();
  FMinorVersion = FID3v2Header.MinorVersion();
  FExists = FID3v2Header.ValidTag();
  if (!FExists)
    return false;
  // The true-v2.4 mode follows the tag just read, not the caller's setting.
  if (FMajorVersion == 4)
    FID3v2TagModes.Include(TID3v2TagMode::tmTrueID3v24);
  else
    FID3v2TagModes.Exclude(TID3v2TagMode::tmTrueID3v24);

  // The size was checked against the stream, so this read is bounded by the file.
  QByteArray Body = AStream.read(FID3v2Header.TagSize());
  // Before v2.4 the whole tag is unsynchronised as one block.
  if (FID3v2Header.Unsynchronisation() && FMajorVersion < 4)
    Body = TID3v2TagHelper::UnsynchronizeData(Body);
  // The header bytes go back in front, so stream positions count from the tag start, and reading
  // begins at 10.
  TPMKByteStream S(HeaderBytes + Body);
  S.Seek(10);
  if (FID3v2Header.ExtendedHeader())
    TInternalID3v2ExtendedHeader::Decode(S, FMajorVersion);
  try {
    if (FMajorVersion == 2)
      ReadFramesV22(S);
    else
      ReadFramesV23(S, AStream, Start);
  } catch (const std::exception &E) {
    throw EPMKAudioFile(QStringLiteral("Unable to decode tags for the file: \r%1\r\rOriginal error message: "
                                       "%2\rOriginal error class: %3")
                            .arg(AFilename, QString::fromLocal8Bit(E.what()), QString::fromLatin1(typeid(E).name())));
  }
  // The v2.2 loop only keeps frames, so the sublists are rebuilt here, for both loops, before the
  // conversions read them.
  ID3v2Iterator()->UpdateFieldLinks();
  if (!FID3v2TagModes.Contains(TID3v2TagMode::tmNoFrameConversion))
    ConvertAfterReading();
  return true;
}

// Keeps only v2.2 text frames, COM, PIC and TCP; the bodies of all other frames are read past and
// dropped.
void TPMKAudioFileID3v2TagClass::ReadFramesV22(TPMKByteStream &S) {
  const qint64 Limit = FID3v2Header.TagSize();
  while (S.Position() < Limit) {
    TID3v22FrameHeader H;
    if (!H.LoadFromStream(S))
      break;
    const qint64 Size = H.Size();
    // A frame that runs past the end of the tag is damaged: nothing more can be trusted.
    if (Size > S.Remaining())
      break;
    const qint64 BodyStart = S.Position();
    TPMKByteStream Body(S.Read(Size));
    const QByteArray &Key = H.Key();
    if (TID3v2TagHelper::IsID3v22TextFrame(Key) && Key != "TCP") {
      auto T = std::make_unique<TPMKID3v2TextField>(QByteArray());
      T->InitFromHeader(H, {});
      T->SetOffsetInStream(qint32(FOffsetInStream + BodyStart));
      T->LoadFromStream(Body, false);
      Keep(std::move(T));
    } else if (Key == "TCP") {
      // TCP is read only to consume it and becomes a ReleaseType TXXX of 8 unless one exists; the
      // sublists are rebuilt first because Keep does not update them.
      TPMKID3v2TextField Discarded("TCP");
      Discarded.LoadFromStream(Body, false);
      ID3v2Iterator()->UpdateFieldLinks();
      if (!ID3v2Iterator()->FindTXXXFrame(QStringLiteral("ReleaseType")))
        Keep(std::make_unique<TPMKID3v2TXXXWXXXField>("TXXX", QStringLiteral("ReleaseType"), QStringLiteral("8")));
    } else if (Key == "COM") {
      auto C = std::make_unique<TPMKID3v2CommentField>(QByteArray("COMM"));
      C->InitFromHeader(H, "COMM");
      C->SetOffsetInStream(qint32(FOffsetInStream + BodyStart));
      C->LoadFromStream(Body, false);
      Keep(std::move(C));
    } else if (Key == "PIC" && Size > 64) {
      auto P = std::make_unique<TPMKID3v2AttachedPictureField>();
      P->InitFromHeader(H, "APIC");
      P->LoadFromStreamV22(Body);
      P->SetOffsetInStream(qint32(FOffsetInStream + BodyStart));
      Keep(std::move(P));
    }
  }
}

namespace {
bool IsKnownOrOld(QByteArrayView AKey) {
  // Known identifiers plus the v2.3 frames TYER, TORY and IPLS that the loop converts, and TCMP.
  return TID3v2TagHelper::IsKnownFrameID(AKey) || AKey == "TCMP" || AKey == "IPLS" || AKey == "TORY" ||
         AKey == "TYER";
}

QString MorvatRating(const QString &AValue) {
  const int V = TPMKTagText::StrToIntDef(AValue, 0);
  // Maps 1-5 to 51-255 in steps of 51, so 4 becomes 204; any other value becomes 0.
  return QString::number(V >= 1 && V <= 5 ? V * 51 : 0);
}

bool InRawList(QByteArrayView AKey) {
  // These frames are kept as undefined fields with their bodies unparsed; they are the same keys
  // as the raw sublists in UpdateFieldLinks.
  static const char *const Raw[] = {"AENC", "ASPI", "COMR", "ENCR", "EQU2", "GEOB", "GRID",
                                    "LINK", "PRIV", "SEEK", "SIGN", "SYLT", "USER"};
  for (const char *R : Raw)
    if (AKey == R)
      return true;
  return false;
}
} // namespace

void TPMKAudioFileID3v2TagClass::ReadFramesV23(TPMKByteStream &S, QIODevice &ADevice, qint64 ATagStart) {
  const qint64 Limit = FID3v2Header.TagSize();
  TID3v2TagIterator *It = ID3v2Iterator();
  bool Stop = false;
  bool NormSeen = false;
  // Repetitions counts rounds whose header ends at the same position as the round before; more
  // than ten end the loop.
  int Repetitions = 0;
  qint64 LastAfterHeader = -1;
  // Every round moves on or is counted by the stall guard; this bound is a second line.
  qint64 Rounds = 2 * S.Size() + 64;
  while (S.Position() < Limit && !Stop && Rounds-- > 0) {
    const qint64 P = S.Position();
    qint64 HeaderPos = P;
    TID3v2FrameHeader H;
    if (!H.LoadFromStream(S, FID3v2TagModes, FMajorVersion))
      break;
    if (S.Position() == LastAfterHeader) {
      if (++Repetitions > 10)
        break;
    }
    LastAfterHeader = S.Position();
    // A preceding frame declared one byte too many and swallowed the A of APIC.
    if (H.KeyBytes() == QByteArray("PIC\0", 4) && P > 0) {
      HeaderPos = P - 1;
      S.Seek(HeaderPos);
      H.LoadFromStream(S, FID3v2TagModes, FMajorVersion);
    }
    // A bad identifier ends the loop when the header reads as padding; otherwise scanning starts
    // again one byte further on.
    if (!TID3v2TagHelper::IsValidID3v2Key(H.KeyBytes())) {
      if (H.IsPadding())
        Stop = true;
      else
        S.Seek(P + 1);
      continue;
    }
    qint64 Size = H.Size();
    // The v2.4 data length indicator is the first four body bytes and is counted in the frame
    // size, so it is skipped and subtracted.
    if (H.DataLengthIndicator()) {
      S.Skip(4);
      Size = qMax<qint64>(0, Size - 4);
    }
    QByteArray Key = H.Key();
    // An NCON body is skipped; when no known frame follows it, the rest of the tag is taken as
    // ended.
    if (Key == "NCON") {
      S.Skip(Size);
      if (!TID3v2TagHelper::IsKnownFrameID(S.Peek(4)))
        Stop = true;
      continue;
    }
    // A one-byte WOAR is skipped without making a frame.
    if (Key == "WOAR" && Size == 1) {
      S.Skip(1);
      continue;
    }
    // A NORM frame is taken as 86 bytes and the header after it is read in its place; a COM
    // followed by a space there is read as COMM.
    if (Key == "NORM") {
      NormSeen = true;
      S.Skip(86);
      HeaderPos = S.Position();
      H.LoadFromStream(S, FID3v2TagModes, FMajorVersion);
      Key = H.KeyBytes() == "COM " ? QByteArray("COMM") : H.Key();
      Size = H.Size();
    }
    const QByteArray &KB = H.KeyBytes();
    // Keys that show these MP3 markers, or keys shorter than four characters once trimmed, end the
    // loop.
    if ((KB == QByteArray("\0\0MP", 4) && H.FirstFourBytesAsString() == "3ext") || KB == QByteArray("\0MP3", 4) ||
        KB == "MP3e" || TPMKTagText::Trim(QString::fromLatin1(Key)).size() < 4) {
      S.Seek(H.Size());
      break;
    }
    // A two-byte COMM directly followed by a known or converted header is treated as empty, and
    // that header takes its place; otherwise the stream goes back to the COMM body.
    if (Key == "COMM" && Size == 2) {
      const qint64 BodyStart = S.Position();
      S.Seek(BodyStart + 2);
      TID3v2FrameHeader Next;
      Next.LoadFromStream(S, FID3v2TagModes, FMajorVersion);
      if (IsKnownOrOld(Next.Key())) {
        H = Next;
        HeaderPos = BodyStart + 2;
        Key = H.Key();
        Size = H.Size();
      } else {
        S.Seek(BodyStart);
      }
    }
    // An empty key ends the loop.
    if (Key.isEmpty()) {
      S.Skip(1);
      break;
    }
    // The frame lacks its size and flags: the identifier is followed by the next frame.
    if (TID3v2TagHelper::IsKnownFrameID(H.FirstFourBytesAsString())) {
      HeaderPos += 4;
      S.Seek(HeaderPos);
      H.LoadFromStream(S, FID3v2TagModes, FMajorVersion);
      Key = H.Key();
      Size = H.Size();
    }
    // An empty frame: its data is already the next frame.
    if (TID3v2TagHelper::IsKnownFrameID(S.Peek(4)))
      continue;
    if (H.IsPadding()) {
      Stop = true;
      continue;
    }
    const bool Experimental = TID3v2TagHelper::IsExperimentalFrame(Key);
    // Experimental frames of size 0, or of 1 MiB or more, are skipped as headers only, and their
    // bytes are scanned as the next frames.
    if (Experimental && !(Size > 0 && Size < 0x100000))
      continue; // nothing read; go on right after the header
    const bool KnownClass = Key == "APIC" || Key == "COMM" || Key == "TXXX" || Key == "WXXX" || Key == "USLT" ||
                            InRawList(Key) || Key == "MCDI" || Key == "POPM" || Key == "UFID" || Key == "PCNT" ||
                            TID3v2TagHelper::IsID3v2TextFrame(Key) || TID3v2TagHelper::IsID3v2WebFrame(Key) ||
                            Key == "TFEA" || Key == "TYER" || Key == "TORY" || Key == "IPLS" || Key == "CHAP" ||
                            Key == "CTOC" || Experimental;
    // An unknown kind of frame with a size over 128 KiB, or a negative one, is taken as garbage,
    // and scanning resumes one byte after this round's start.
    if (!KnownClass && (Size > 0x20000 || Size < 0)) {
      S.Seek(P + 1);
      continue;
    }
    // A frame that runs past the end of the tag is damaged: nothing more can be trusted.
    if (Size > S.Remaining())
      break;
    const qint64 BodyStart = S.Position();
    // Compressed frames are skipped whole, and so are fastload frames when fast decoding is on.
    if (H.Compression() || (FFastDecoding && TID3v2TagHelper::IsFastloadFrame(Key))) {
      S.Skip(Size);
      continue;
    }
    const bool Unsync = H.Unsynchronization();
    // Each frame reader gets exactly Size bytes in a stream of its own, so it cannot run past its
    // body; the offset recorded is the body's position in the file.
    auto Read = [&](TPMKID3v2BaseTagField &AFrame, const QByteArray &AKey, bool AUnsync) {
      TPMKByteStream Body(S.Read(Size));
      AFrame.InitFromHeader(H, AKey);
      AFrame.SetOffsetInStream(qint32(ATagStart + BodyStart));
      AFrame.LoadFromStream(Body, AUnsync);
    };

    if (Key == "APIC") {
      // Pictures under 33 bytes are skipped.
      if (Size < 33) {
        S.Skip(Size);
        continue;
      }
      auto F = std::make_unique<TPMKID3v2AttachedPictureField>();
      Read(*F, Key, Unsync);
      if (F->GetExists())
        It->AddFrame(TID3v2SubList::APIC, static_cast<TPMKID3v2BaseTagField *>(Keep(std::move(F))));
    } else if (Key == "COMM") {
      auto F = std::make_unique<TPMKID3v2CommentField>(Key);
      // The comment gets the tag's size on disc before it reads.
      F->SetTagSize(qint32(FID3v2Header.SizeOnDisc()));
      Read(*F, Key, Unsync);
      if (F->GetExists())
        It->AddFrame(TID3v2SubList::COMM, static_cast<TPMKID3v2BaseTagField *>(Keep(std::move(F))));
    } else if (Key == "TXXX") {
      auto F = std::make_unique<TPMKID3v2TXXXWXXXField>(Key);
      Read(*F, Key, Unsync);
      // A TXXX rating in the 1-5 form is renamed to the 0-255 description and rescaled, so 3
      // becomes 153.
      if (F->Description() == QLatin1String("#Morvat2 Rating")) {
        F->SetDescription(QStringLiteral("#Morvat Rating"));
        F->SetContent(MorvatRating(F->Content()));
      }
      // A TXXX named MOOD becomes a TMOO text frame, and the TXXX itself is dropped.
      if (F->Description() == QLatin1String("MOOD"))
        Keep(std::make_unique<TPMKID3v2TextField>("TMOO", F->Content()));
      else
        It->AddFrame(TID3v2SubList::TXXX, static_cast<TPMKID3v2BaseTagField *>(Keep(std::move(F))));
    } else if (Key == "WXXX") {
      auto F = std::make_unique<TPMKID3v2TXXXWXXXField>(Key);
      Read(*F, Key, Unsync);
      It->AddFrame(TID3v2SubList::WXXX, static_cast<TPMKID3v2BaseTagField *>(Keep(std::move(F))));
    } else if (Key == "USLT") {
      auto F = std::make_unique<TPMKID3v2USLTField>(Key);
      Read(*F, Key, Unsync);
      It->AddFrame(TID3v2SubList::USLT, static_cast<TPMKID3v2BaseTagField *>(Keep(std::move(F))));
    } else if (InRawList(Key)) {
      auto F = std::make_unique<TPMKID3v2UndefinedField>(Key);
      // Raw frames ignore the frame's unsynchronisation flag.
      Read(*F, Key, false);
      Keep(std::move(F));
    } else if (Key == "MCDI") {
      // Some writers count the next frame's identifier into MCDI.
      qint64 Consume = Size;
      const QByteArrayView After = QByteArrayView(S.Data()).sliced(BodyStart + Size);
      // When the four bytes after the declared body are not a known identifier, only Size - 4
      // bytes are consumed; MCDI is never kept.
      if (Size >= 4 && !TID3v2TagHelper::IsKnownFrameID(After.first(qMin<qsizetype>(4, After.size()))))
        Consume = Size - 4;
      S.Skip(Consume);
    } else if (Key == "CHAP") {
      auto F = std::make_unique<TPMKID3v2CHAPField>(Key);
      F->SetMajorVersion(FMajorVersion);
      Read(*F, Key, Unsync);
      // Chapters and tables that do not exist after reading are dropped.
      if (F->GetExists())
        Keep(std::move(F));
    } else if (Key == "CTOC") {
      auto F = std::make_unique<TPMKID3v2CTOCField>(Key);
      F->SetMajorVersion(FMajorVersion);
      Read(*F, Key, Unsync);
      if (F->GetExists())
        Keep(std::move(F));
    } else if (Key == "POPM") {
      auto F = std::make_unique<TPMKID3v2POPMField>(Key);
      Read(*F, Key, Unsync);
      It->AddFrame(TID3v2SubList::POPM, static_cast<TPMKID3v2BaseTagField *>(Keep(std::move(F))));
    } else if (Key == "UFID") {
      auto F = std::make_unique<TPMKID3v2UFIDField>(Key);
      Read(*F, Key, false);
      It->AddFrame(TID3v2SubList::UFID, static_cast<TPMKID3v2BaseTagField *>(Keep(std::move(F))));
    } else if (Key == "PCNT") {
      auto F = std::make_unique<TPMKID3v2PCNTField>(Key);
      Read(*F, Key, false);
      Keep(std::move(F));
    } else if (TID3v2TagHelper::IsID3v2TextFrame(Key)) {
      auto F = std::make_unique<TPMKID3v2TextField>(Key);
      Read(*F, Key, Unsync);
      Keep(std::move(F));
    } else if (TID3v2TagHelper::IsID3v2WebFrame(Key)) {
      auto F = std::make_unique<TPMKID3v2WebField>(Key);
      Read(*F, Key, Unsync);
      Keep(std::move(F));
    } else if (Experimental) {
      auto F = std::make_unique<TPMKID3v2UndefinedField>(Key);
      Read(*F, Key, false);
      Keep(std::move(F));
    } else if (Key == "TFEA") {
      // TFEA becomes a featured-artist TXXX unless one exists already; the text field only serves
      // to read the body.
      if (It->FindTXXXFrame(QStringLiteral("#Morvat Featured Artist"))) {
        S.Skip(Size);
        continue;
      }
      TPMKID3v2TextField T(Key);
      Read(T, Key, Unsync);
      It->AddFrame(TID3v2SubList::TXXX,
                   static_cast<TPMKID3v2BaseTagField *>(Keep(std::make_unique<TPMKID3v2TXXXWXXXField>(
                       "TXXX", QStringLiteral("#Morvat Featured Artist"), T.Content()))));
    } else if (Key == "TYER" || Key == "TORY" || Key == "IPLS") {
      // v2.3-only frames are given their v2.4 keys; when the target key exists already, the old
      // frame is skipped.
      It->SetContainsConvertedID3v23Tags(true);
      const QByteArray NewKey = Key == "TYER" ? "TDRC" : Key == "TORY" ? "TDOR" : "TIPL";
      if (TextFrame(NewKey)) {
        S.Skip(Size);
        continue;
      }
      auto F = std::make_unique<TPMKID3v2TextField>(NewKey);
      Read(*F, NewKey, Unsync);
      Keep(std::move(F));
    } else {
      // Anything else is kept raw under its own key.
      auto F = std::make_unique<TPMKID3v2UndefinedField>(Key);
      Read(*F, Key, false);
      Keep(std::move(F));
    }
  }
  // Runs even when the loop stopped early.
  SplitMultipleArtists();
  if (NormSeen && !FTagList.empty()) {
    // The tag size cannot be trusted after a NORM frame. The header is believed when the audio
    // starts where it says; otherwise the tag ends where the zero padding behind the last frame
    // read gives way to audio. Never before that frame's end: frames must not become audio.
    const auto *Last = static_cast<const TPMKID3v2BaseTagField *>(FTagList.back().get());
    const qint64 FramesEnd = Last->OffsetInStream() + Last->FrameSize();
    auto AudioAt = [&](qint64 APos) {
      if (!ADevice.seek(APos))
        return false;
      const QByteArray B = ADevice.read(2);
      // An MPEG frame sync: FF, then a byte with its three top bits set.
      return B.size() == 2 && quint8(B[0]) == 0xFF && (quint8(B[1]) & 0xE0) == 0xE0;
    };
    if (!AudioAt(ATagStart + 10 + FID3v2Header.TagSize()) && ADevice.seek(FramesEnd)) {
      constexpr qint64 MaxScan = 1 << 20;
      const QByteArray Rest = ADevice.read(MaxScan);
      qsizetype I = 0;
      while (I < Rest.size() && Rest[I] == '\0')
        ++I;
      // Tag start 0, frames ending at 500, then 300 zero bytes and audio: the new size is 500 +
      // 300 - 10 = 790.
      const qint64 NewSize = FramesEnd + I - ATagStart - 10;
      if (I < Rest.size() && AudioAt(FramesEnd + I) && NewSize > 0 && NewSize <= ADevice.size() - ATagStart - 10)
        FID3v2Header.AdjustTagSize(qint32(NewSize));
    }
  }
}

// ---------------------------------------------------------------- conversions

void TPMKAudioFileID3v2TagClass::SplitMultipleArtists() {
  TPMKID3v2TextField *TPE1 = TextFrame("TPE1");
  // TPE1 parts separated by NUL become a comma list without a trailing empty part; for A, NUL, B,
  // NUL, TPE1 becomes A,B and the added TXXX reads |A|,|B|.
  if (!TPE1 || !TPE1->Content().contains(QChar(0)))
    return;
  QStringList Parts = TPE1->Content().split(QChar(0));
  if (TPMKTagText::Trim(Parts.last()).isEmpty())
    Parts.removeLast();
  TPE1->SetContent(Parts.join(QLatin1Char(',')));
  // Rebuilt before the search, since Keep has not updated the sublists while reading.
  ID3v2Iterator()->UpdateFieldLinks();
  if (!ID3v2Iterator()->FindTXXXFrame(QStringLiteral("#Morvat Multiple Artists"))) {
    FHasConvertedMultipleArtists = true;
    QStringList Enclosed;
    for (const QString &A : Parts)
      Enclosed.append(QLatin1Char('|') + A + QLatin1Char('|'));
    AddTagItem(std::make_unique<TPMKID3v2TXXXWXXXField>("TXXX", QStringLiteral("#Morvat Multiple Artists"),
                                                        Enclosed.join(QLatin1Char(','))));
  }
}

int TPMKAudioFileID3v2TagClass::RatingFromWord(const QString &AWord) {
  static const std::pair<const char *, int> Words[] = {
      {"EXCELLENT", 255}, {"VERY GOOD", 204}, {"GOOD", 153}, {"FAIR", 102}, {"POOR", 51}, {"BAD TASTE", 25},
      {"5", 255},         {"4", 204},         {"3", 153},    {"2", 102},    {"1", 51}};
  // Words match without regard to case; unknown words give 0.
  const QString W = AWord.toUpper();
  for (const auto &[Word, Rating] : Words)
    if (W == QLatin1String(Word))
      return Rating;
  return 0;
}

QString TPMKAudioFileID3v2TagClass::RatingToWord(int ARating) {
  // Only grid values have words; any other rating gives an empty string.
  switch (ARating) {
  case 25:
  case 51:
    return QStringLiteral("BAD TASTE");
  case 76:
  case 102:
    return QStringLiteral("POOR");
  case 127:
    return QStringLiteral("FAIR");
  case 153:
  case 178:
    return QStringLiteral("GOOD");
  case 204:
  case 229:
    return QStringLiteral("VERY GOOD");
  case 255:
    return QStringLiteral("EXCELLENT");
  default:
    return {};
  }
}

// Grid values stay as they are; others rise to the next grid value, so 1 becomes 25, 40 becomes 51
// and 250 becomes 255, while values above 254 are returned unchanged.
int TPMKAudioFileID3v2TagClass::SnapRating(int ARating) {
  static const int Grid[] = {0, 25, 51, 76, 102, 127, 153, 178, 204, 229, 255};
  if (std::find(std::begin(Grid), std::end(Grid), ARating) != std::end(Grid))
    return ARating;
  static const std::pair<int, int> Upper[] = {{20, 25},   {46, 51},   {71, 76},   {97, 102},  {122, 127},
                                               {148, 153}, {173, 178}, {199, 204}, {224, 229}, {254, 255}};
  for (const auto &[Limit, Value] : Upper)
    if (ARating <= Limit)
      return Value;
  return ARating;
}

TPMKAudioFileTrackRecord TPMKAudioFileID3v2TagClass::SplitTrack(const QString &AText) {
  TPMKAudioFileTrackRecord R;
  const qsizetype Slash = AText.indexOf(QLatin1Char('/'));
  // 3/12 gives 3 and 12; a part that is not a number gives -1, and without a slash Total keeps its
  // default.
  const QString Current = TPMKTagText::Trim(Slash < 0 ? AText : AText.left(Slash));
  R.Current = TPMKTagText::StrToIntDef(Current, -1);
  if (Slash >= 0)
    R.Total = TPMKTagText::StrToIntDef(TPMKTagText::Trim(AText.mid(Slash + 1)), -1);
  return R;
}

void TPMKAudioFileID3v2TagClass::ConvertAfterReading() {
  TID3v2TagIterator *It = ID3v2Iterator();
  // Featured artist into the multiple-artists list.
  if (TPMKID3v2TXXXWXXXField *Feat = It->FindTXXXFrame(QStringLiteral("#Morvat Featured Artist"));
      Feat && !It->FindTXXXFrame(QStringLiteral("#Morvat Multiple Artists"))) {
    const QString FeatText = Feat->Content();
    TPMKID3v2TextField *TPE1 = TextFrame("TPE1");
    QString Multiple;
    // With TPE1 text, the featured artist is appended to it with bars shown as spaces, and the
    // list becomes the old artist between bars followed by the featured text; without it, the list
    // is the featured text alone.
    if (!TPE1 || TPE1->Content().isEmpty()) {
      Multiple = FeatText;
    } else {
      const QString Old = TPE1->Content();
      QString Shown = FeatText;
      Shown.replace(QLatin1Char('|'), QLatin1Char(' '));
      TPE1->SetContent(Old + QLatin1Char(' ') + Shown);
      Multiple = QLatin1Char('|') + Old + QLatin1Char('|') + FeatText;
    }
    AddTagItem(std::make_unique<TPMKID3v2TXXXWXXXField>("TXXX", QStringLiteral("#Morvat Multiple Artists"), Multiple));
    // Looked up again because AddTagItem has just rebuilt the sublists.
    DeleteField(It->FindTXXXFrame(QStringLiteral("#Morvat Featured Artist")));
    FFeatConverted = true;
  }
  // The library's own rating.
  if (TPMKID3v2TXXXWXXXField *R = It->FindTXXXFrame(QStringLiteral("#Morvat Rating"))) {
    int V = 0;
    const bool IsNumber = TPMKTagText::TryStrToInt(R->Content(), V);
    // Without a POPM, a new one takes the rating clamped to 0-255, or 0 when it is not a number;
    // otherwise the first POPM takes only a numeric rating.
    if (It->POPMCount() == 0)
      AddTagItem(std::make_unique<TPMKID3v2POPMField>("Default", quint8(std::clamp(IsNumber ? V : 0, 0, 255))));
    else if (IsNumber)
      It->POPM(0)->SetRating(quint8(std::clamp(V, 0, 255)));
  }
  // MusicMatch preference.
  if (It->POPMCount() == 0)
    if (TPMKID3v2CommentField *C = It->FindCOMMFrame(QStringLiteral("MusicMatch_Preference"))) {
      // The preference word becomes a POPM only when there is no POPM and the word is known.
      const int V = RatingFromWord(C->Content());
      if (V != 0)
        AddTagItem(std::make_unique<TPMKID3v2POPMField>("Default", quint8(V)));
    }
  // The first POPM is always snapped to the rating grid.
  if (It->POPMCount() > 0)
    It->POPM(0)->SetRating(quint8(SnapRating(It->POPM(0)->Rating())));
  // Disc number in front of the track number.
  if (TPMKID3v2TextField *TRCK = TextFrame("TRCK"); TRCK && TRCK->Content().contains(QLatin1Char('-'))) {
    const QString Text = TRCK->Content();
    const qsizetype Dash = Text.indexOf(QLatin1Char('-'));
    const int Disc = TPMKTagText::StrToIntDef(Text.left(Dash), 0);
    TRCK->SetContent(Text.mid(Dash + 1));
    if (!TextFrame("TPOS") && Disc > 0)
      AddTagItem(std::make_unique<TPMKID3v2TextField>("TPOS", QString::number(Disc)));
  }
}

void TPMKAudioFileID3v2TagClass::ConvertBeforeWriting() {
  TID3v2TagIterator *It = ID3v2Iterator();
  // Rebuilt first, because every lookup below goes through the sublists.
  It->UpdateFieldLinks();
  const auto Modes = FID3v2TagModes;
  if (Modes.Contains(TID3v2TagMode::tmSaveMMJBRating) && It->POPMCount() > 0) {
    // The first POPM's rating is mirrored into the preference comment as a word, which is empty
    // for values off the grid; the comment is created under key XXX when missing.
    const QString Word = RatingToWord(It->POPM(0)->Rating());
    if (TPMKID3v2CommentField *C = It->FindCOMMFrame(QStringLiteral("MusicMatch_Preference")))
      C->SetContent(Word);
    else
      AddTagItem(std::make_unique<TPMKID3v2CommentField>("XXX", QStringLiteral("MusicMatch_Preference"), Word));
  }
  if (Modes.Contains(TID3v2TagMode::tmSaveOnlyDifferingSO)) {
    for (const auto &[Sort, Base] : {std::pair{"TSOA", "TALB"}, std::pair{"TSOP", "TPE1"}, std::pair{"TSOT", "TIT2"}}) {
      TPMKID3v2TextField *S = TextFrame(Sort);
      TPMKID3v2TextField *B = TextFrame(Base);
      // Sort frames that equal their base text, ignoring case, are emptied.
      if (S && B && S->Content().compare(B->Content(), Qt::CaseInsensitive) == 0)
        S->SetContent(QString());
    }
    const auto *Aaso = It->FindTXXXFrame(QStringLiteral("#Morvat Album Artist Sort Order"));
    const auto *Aa = It->FindTXXXFrame(QStringLiteral("AlbumArtist"));
    // The sort-order TXXX is removed outright when it equals AlbumArtist; RemoveIf rebuilds the
    // sublists, and it is looked up anew below.
    if (Aaso && Aa && Aaso->Content().compare(Aa->Content(), Qt::CaseInsensitive) == 0)
      RemoveIf([](const TPMKAbstractTagField *F) {
        const auto *T = dynamic_cast<const TPMKID3v2TXXXWXXXField *>(F);
        return T && T->Key() == "TXXX" &&
               T->Description().compare(QLatin1String("#Morvat Album Artist Sort Order"), Qt::CaseInsensitive) == 0;
      });
  }
  if (TPMKID3v2TXXXWXXXField *Aaso = It->FindTXXXFrame(QStringLiteral("#Morvat Album Artist Sort Order"))) {
    // A non-empty sort-order TXXX overwrites TSO2; otherwise a non-empty TSO2 fills the TXXX.
    if (!Aaso->Content().isEmpty())
      EnsureTextFrame("TSO2")->SetContent(Aaso->Content());
    else if (TPMKID3v2TextField *Tso2 = TextFrame("TSO2"); Tso2 && !Tso2->Content().isEmpty())
      Aaso->SetContent(Tso2->Content());
  }
  const auto *Release = It->FindTXXXFrame(QStringLiteral("ReleaseType"));
  const int ReleaseType = Release ? TPMKTagText::StrToIntDef(Release->Content(), 0) : 0;
  // Release types 5, 6 and 8 set the compilation flag TCMP to 1; any other value removes TCMP.
  if (ReleaseType == 5 || ReleaseType == 6 || ReleaseType == 8)
    EnsureTextFrame("TCMP")->SetContent(QStringLiteral("1"));
  else if (TPMKID3v2TextField *Tcmp = TextFrame("TCMP"))
    DeleteField(Tcmp);
  // These comments and TXXX entries are emptied, not removed, before every write.
  for (const char *D : {"MusicMatch_Mood", "MusicMatch_Preference", "MusicMatch_Situation", "MusicMatch_Tempo"})
    if (TPMKID3v2CommentField *C = It->FindCOMMFrame(QLatin1String(D)))
      C->SetContent(QString());
  for (const char *D : {"#Morvat2 AlbumArtist", "#Morvat Album Artist Sort Order", "#Morvat Comment",
                        "#Morvat2 PartOfSeries", "#Morvat Obscure", "#Morvat2 ReleaseType"})
    if (TPMKID3v2TXXXWXXXField *T = It->FindTXXXFrame(QLatin1String(D)))
      T->SetContent(QString());
  // The mood comment and the MOOD TXXX are emptied only when TMOO has no text.
  if (TPMKID3v2TextField *Tmoo = TextFrame("TMOO"); !Tmoo || Tmoo->Content().isEmpty()) {
    if (TPMKID3v2CommentField *C = It->FindCOMMFrame(QStringLiteral("MusicMatch_Mood")))
      C->SetContent(QString());
    if (TPMKID3v2TXXXWXXXField *T = It->FindTXXXFrame(QStringLiteral("MOOD")))
      T->SetContent(QString());
  }
  // For a plain v2.3 save, the v2.4 date keys are renamed back and v2.4-only text frames are
  // emptied.
  if (!Modes.Contains(TID3v2TagMode::tmCompatible) && !Modes.Contains(TID3v2TagMode::tmSaveID3v24)) {
    for (const auto &F : FTagList) {
      auto *T = dynamic_cast<TPMKID3v2TextField *>(F.get());
      if (!T)
        continue;
      if (T->Key() == "TDRC")
        T->SetKey("TYER");
      else if (T->Key() == "TDOR")
        T->SetKey("TORY");
      else if (T->Key() == "TMCL" || T->Key() == "TIPL" || T->Key() == "TDRL" || T->Key() == "TDTG" ||
               T->Key() == "TMOO" || T->Key() == "TPRO" || T->Key() == "TSOA" || T->Key() == "TSOP" ||
               T->Key() == "TSOT" || T->Key() == "TSST")
        T->SetContent(QString());
    }
  }
}

// ---------------------------------------------------------------- writing

QByteArray TPMKAudioFileID3v2TagClass::SaveToBytes() {
  FEmptyTagWritten = false;
  ConvertBeforeWriting();
  const TID3v2TagModes Modes = FID3v2TagModes;
  std::vector<QByteArray> Frames;
  Frames.reserve(FTagList.size());
  qint64 NewSize = 0;
  for (const auto &F : FTagList) {
    auto *Frame = static_cast<TPMKID3v2BaseTagField *>(F.get());
    // Every frame is prepared and sized, but only frames that exist count, each as its size plus
    // ten header bytes.
    Frame->PrepareForWriting(Modes);
    Frame->UpdateFrameSize(Modes);
    // Frames without content are not written, so they claim no room either.
    if (Frame->GetExists())
      NewSize += Frame->FrameSize() + 10;
  }
  // The size is capped at the largest 28-bit synchsafe value.
  FID3v2Header.Update(qint32(qMin<qint64>(NewSize, 0x0FFFFFFF)), Modes);
  if (NewSize <= 0) {
    // A header claiming bytes that are not there would take the audio behind it for tag
    // data: a tag without frames is left out whole.
    FEmptyTagWritten = !FTagList.empty();
    return {};
  }
  // The first "other" picture, then the first front cover, go where the first picture stood.
  auto IsPicture = [](const std::unique_ptr<TPMKAbstractTagField> &F) {
    return dynamic_cast<TPMKID3v2AttachedPictureField *>(F.get()) != nullptr;
  };
  auto MoveToFirstPicture = [&](int AType) {
    const auto First = std::find_if(FTagList.begin(), FTagList.end(), IsPicture);
    const auto Wanted = std::find_if(FTagList.begin(), FTagList.end(), [&](const auto &F) {
      auto *P = dynamic_cast<TPMKID3v2AttachedPictureField *>(F.get());
      return P && P->PictureType() == AType;
    });
    if (First != FTagList.end() && Wanted != FTagList.end() && Wanted > First)
      std::rotate(First, Wanted, Wanted + 1);
  };
  // Type 0 first and type 3 second, so the front cover ends up first and the other picture right
  // after it.
  MoveToFirstPicture(0);
  MoveToFirstPicture(3);
  // Rebuilt because the order changed.
  ID3v2Iterator()->UpdateFieldLinks();

  // The header is written with the computed size and written again at the end with the final one.
  QByteArray Out = FID3v2Header.SaveToBytes();
  for (const auto &F : FTagList) {
    auto *Frame = static_cast<TPMKID3v2BaseTagField *>(F.get());
    if (Frame->GetExists())
      Frame->SaveToStream(Out, Modes);
  }
  // Only a header means no frame wrote anything, so nothing is returned.
  if (Out.size() == 10) {
    FEmptyTagWritten = true;
    return {};
  }
  // With FPaddingSize 4096 and 3000 bytes written, the size field becomes 4096 and 1106 zero bytes
  // follow, 4106 bytes in all; a larger tag gets no padding.
  if (Out.size() < qint64(FPaddingSize)) {
    FID3v2Header.AdjustTagSize(qint32(FPaddingSize));
    Out.append(QByteArray(qsizetype(FPaddingSize) + 10 - Out.size(), '\0'));
  } else {
    FID3v2Header.AdjustTagSize(qint32(Out.size() - 10));
  }
  Out.replace(0, 10, FID3v2Header.SaveToBytes());
  return Out;
}

std::vector<std::pair<QByteArray, QByteArray>> TPMKAudioFileID3v2TagClass::SaveFramesToBytes() {
  // Gives each existing frame's identifier and full bytes in the form TID3v2RawTag::Append takes;
  // unlike SaveToBytes, it runs no conversions and does not call UpdateFrameSize.
  std::vector<std::pair<QByteArray, QByteArray>> Result;
  for (const auto &F : FTagList) {
    auto *Frame = static_cast<TPMKID3v2BaseTagField *>(F.get());
    Frame->PrepareForWriting(FID3v2TagModes);
    if (!Frame->GetExists())
      continue;
    QByteArray Bytes;
    Frame->SaveToStream(Bytes, FID3v2TagModes);
    Result.emplace_back(Bytes.left(4), Bytes);
  }
  return Result;
}

void TPMKAudioFileID3v2TagClass::SaveToStream(QIODevice &AStream) {
  const QByteArray Bytes = SaveToBytes();
  // An empty result writes nothing; a short write throws.
  if (!Bytes.isEmpty() && AStream.write(Bytes) != Bytes.size())
    throw EPMKAudioFile(QStringLiteral("Error writing ID3v2 tag"));
}

// ---------------------------------------------------------------- chapters

TPMKChapterList TPMKAudioFileID3v2TagClass::Chapters() const {
  TPMKChapterList Result;
  // Only CHAP frames that exist are listed; stable_sort keeps list order for equal starts.
  for (const auto &F : FTagList)
    if (const auto *C = dynamic_cast<const TPMKID3v2CHAPField *>(F.get()); C && C->GetExists())
      Result.push_back({TPMKChapter::FromMs(C->StartTime()), TPMKChapter::FromMs(C->EndTime()), C->Title()});
  // Readers place chapters by their times, whatever order the frames stand in.
  std::stable_sort(Result.begin(), Result.end(),
                   [](const TPMKChapter &A, const TPMKChapter &B) { return A.Start < B.Start; });
  return Result;
}

void TPMKAudioFileID3v2TagClass::SetChapters(const TPMKChapterList &AChapters) {
  // Every old chapter and table frame is removed first, so an empty list just clears the chapters.
  RemoveIf([](const TPMKAbstractTagField *F) {
    return dynamic_cast<const TPMKID3v2CHAPField *>(F) || dynamic_cast<const TPMKID3v2CTOCField *>(F);
  });
  if (AChapters.empty())
    return;
  std::vector<QByteArray> Ids;
  for (size_t I = 0; I < AChapters.size(); ++I) {
    const TPMKChapter &C = AChapters[I];
    auto F = std::make_unique<TPMKID3v2CHAPField>();
    // Padded, so that the identifiers sort as the chapters do.
    Ids.push_back("chp" + QByteArray::number(qulonglong(I)).rightJustified(3, '0'));
    F->SetElementID(Ids.back());
    // Negative times become 0.
    const auto Ms = [](qint64 AValue) { return quint32(std::clamp<qint64>(AValue, 0, 0xFFFFFFFE)); };
    F->SetTimes(Ms(C.StartMs()), Ms(C.EndMs()));
    // Byte offsets would point into audio that a tag of another size moves: times only.
    F->SetOffsets(TPMKID3v2CHAPField::NoOffset, TPMKID3v2CHAPField::NoOffset);
    F->SetTitle(C.Title);
    FTagList.push_back(std::move(F));
  }
  // A table holds 255 entries; more chapters go into ordered tables under the top one.
  constexpr size_t PerTable = 255;
  auto Top = std::make_unique<TPMKID3v2CTOCField>();
  Top->SetElementID("toc");
  Top->SetFlags(true, true);
  if (Ids.size() <= PerTable) {
    Top->SetChildIDs(Ids);
    FTagList.push_back(std::move(Top));
  } else {
    std::vector<std::unique_ptr<TPMKID3v2CTOCField>> Parts;
    std::vector<QByteArray> PartIds;
    // 600 chapters give toc1 with chp000-chp254, toc2 with chp255-chp509 and toc3 with
    // chp510-chp599, all listed under toc.
    for (size_t From = 0; From < Ids.size(); From += PerTable) {
      auto Part = std::make_unique<TPMKID3v2CTOCField>();
      PartIds.push_back("toc" + QByteArray::number(qulonglong(Parts.size() + 1)));
      Part->SetElementID(PartIds.back());
      Part->SetFlags(false, true);
      const size_t To = std::min(Ids.size(), From + PerTable);
      Part->SetChildIDs({Ids.begin() + qsizetype(From), Ids.begin() + qsizetype(To)});
      Parts.push_back(std::move(Part));
    }
    Top->SetChildIDs(PartIds);
    // The top table goes into the list before its parts.
    FTagList.push_back(std::move(Top));
    for (auto &P : Parts)
      FTagList.push_back(std::move(P));
  }
  ID3v2Iterator()->UpdateFieldLinks();
}

// ---------------------------------------------------------------- edit operations

void TPMKAudioFileID3v2TagClass::ConvertITunesTags() {
  TID3v2TagIterator *It = ID3v2Iterator();
  // Copies the album artist and its sort order from TXXX into TPE2 and TSO2.
  if (auto *Aa = It->FindTXXXFrame(QStringLiteral("AlbumArtist")))
    EnsureTextFrame("TPE2")->SetContent(Aa->Content());
  if (auto *Aaso = It->FindTXXXFrame(QStringLiteral("#Morvat Album Artist Sort Order")))
    EnsureTextFrame("TSO2")->SetContent(Aaso->Content());
  const TPMKID3v2TextField *Artist = TextFrame("TPE1");
  const TPMKID3v2TextField *Title = TextFrame("TIT2");
  const QString A = Artist ? Artist->Content() : QString();
  const QString T = Title ? Title->Content() : QString();
  // Pictures without a description get artist - title, or No description when either is empty.
  for (int I = 0; I < It->APICCount(); ++I)
    if (It->APIC(I)->Description().isEmpty())
      It->APIC(I)->SetDescription(!A.isEmpty() && !T.isEmpty() ? A + QStringLiteral(" - ") + T
                                                                 : QStringLiteral("No description"));
}

void TPMKAudioFileID3v2TagClass::ClearComments(bool ANativeOnly) {
  RemoveIf([ANativeOnly](const TPMKAbstractTagField *F) {
    const auto *C = dynamic_cast<const TPMKID3v2CommentField *>(F);
    // With ANativeOnly false, every comment is removed.
    return C && (!ANativeOnly || C->IsNative());
  });
}

void TPMKAudioFileID3v2TagClass::ClearPictures() {
  RemoveIf([](const TPMKAbstractTagField *F) { return dynamic_cast<const TPMKID3v2AttachedPictureField *>(F); });
}

void TPMKAudioFileID3v2TagClass::ClearTXXX() {
  // Matched by key, so WXXX frames stay.
  RemoveIf([](const TPMKAbstractTagField *F) { return F->Key() == "TXXX"; });
}

void TPMKAudioFileID3v2TagClass::ClearPRIV() {
  RemoveIf([](const TPMKAbstractTagField *F) { return F->Key() == "PRIV"; });
}

void TPMKAudioFileID3v2TagClass::ClearPCNT() {
  RemoveIf([](const TPMKAbstractTagField *F) { return F->Key() == "PCNT"; });
}

void TPMKAudioFileID3v2TagClass::DeleteTXXXFrame(const QString &ADescription) {
  TID3v2TagIterator *It = ID3v2Iterator();
  // The match is exact and case-sensitive, and only the first match is deleted; the loop returns
  // at once because the deletion rebuilds the sublists.
  for (int I = 0; I < It->TXXXCount(); ++I)
    if (It->TXXX(I)->Description() == ADescription) {
      DeleteField(It->TXXX(I));
      return;
    }
}

void TPMKAudioFileID3v2TagClass::DeleteMorvatComment() { DeleteTXXXFrame(QStringLiteral("Comment")); }

void TPMKAudioFileID3v2TagClass::DeleteMorvatRatingTXXX() { DeleteTXXXFrame(QStringLiteral("#Morvat Rating")); }

void TPMKAudioFileID3v2TagClass::DeleteMMJBRating() {
  // The comment is emptied, not removed.
  if (TPMKID3v2CommentField *C = ID3v2Iterator()->FindCOMMFrame(QStringLiteral("MusicMatch_Preference")))
    C->SetContent(QString());
}

namespace {
TPMKID3v2PCNTField *FindPCNT(const TPMKTagFieldList &AList) {
  // The first PCNT frame that exists.
  for (const auto &F : AList)
    if (F->Key() == "PCNT" && F->GetExists())
      if (auto *P = dynamic_cast<TPMKID3v2PCNTField *>(F.get()))
        return P;
  return nullptr;
}
} // namespace

void TPMKAudioFileID3v2TagClass::SetPCNT(qint64 AValue) {
  if (TPMKID3v2PCNTField *P = FindPCNT(FTagList)) {
    // -1 adds one to the count, or starts at 1 when there is no counter; any other value is cut to
    // 32 bits.
    P->SetCounter(AValue == -1 ? P->Counter() + 1 : quint32(AValue));
    return;
  }
  auto P = std::make_unique<TPMKID3v2PCNTField>("PCNT");
  P->SetCounter(AValue == -1 ? 1 : quint32(AValue));
  AddTagItem(std::move(P));
}

quint32 TPMKAudioFileID3v2TagClass::PCNTValue() const {
  const TPMKID3v2PCNTField *P = FindPCNT(FTagList);
  return P ? P->Counter() : 0;
}

QString TPMKAudioFileID3v2TagClass::iTunesTSO2() const {
  const TPMKID3v2TextField *T = TextFrame("TSO2");
  return T ? T->Content() : QString();
}

TPMKAudioFileTrackRecord TPMKAudioFileID3v2TagClass::GetTrack() const {
  const TPMKID3v2TextField *T = TextFrame("TRCK");
  // A default record when there is no TRCK.
  return T ? SplitTrack(T->Content()) : TPMKAudioFileTrackRecord{};
}

TPMKAudioFileTrackRecord TPMKAudioFileID3v2TagClass::GetCD() const {
  const TPMKID3v2TextField *T = TextFrame("TPOS");
  return T ? SplitTrack(T->Content()) : TPMKAudioFileTrackRecord{};
}
