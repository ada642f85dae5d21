/*
 * Keeps an ordered list of owned items, each a source file with its earlier name, database id,
 * flags and a GUID that names its tag cache files. Items come in one at a time: AddFile skips
 * exact duplicates, while InsertItem and AddFileEx take every field from the caller. They also
 * come in bulk from another list, and those copies carry only the seven leading fields; CopyFrom
 * also carries the skip flag. Lookups go by index, by old name or by new name. The cache file
 * names join the list's temporary folder to an item's GUID as they stand, with no delimiter added.
 */
#include "ToolFileListUnit.h"

#include "PMKClassHelperUnit.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>

TToolFileList::TToolFileList() = default;
TToolFileList::~TToolFileList() = default;

const TFileListItemEx &TToolFileList::Item(int AIndex) const {
  Q_ASSERT(AIndex >= 0 && AIndex < Count());
  return *FItemList[size_t(AIndex)];
}

TFileListItemEx &TToolFileList::MutableItem(int AIndex) {
  Q_ASSERT(AIndex >= 0 && AIndex < Count());
  return *FItemList[size_t(AIndex)];
}

// The duplicate check is a linear scan that needs both fields to match, so the same path with
// another database id still goes in.
void TToolFileList::AddFile(const QString &AFilename, int ADBID, bool ACopyOriginal) {
  for (const auto &I : FItemList)
    if (I->DatabaseID == ADBID && I->Filename == AFilename)
      return;
  auto Item = std::make_unique<TFileListItemEx>();
  // Existence is read from the disk once, here, and is never refreshed; OldFilename stays empty.
  Item->Exists = QFileInfo::exists(AFilename);
  Item->Filename = AFilename;
  Item->CacheFilename = TPMKClassHelper::GetNewGUID();
  Item->DatabaseID = ADBID;
  Item->CopyOriginalContents = ACopyOriginal;
  FItemList.push_back(std::move(Item));
}

void TToolFileList::AddFileEx(const QString &AOldFilename, const QString &AFilename, bool ACopyOriginal, bool AExists,
                              bool AModified, int ADatabaseID, const QString &ACacheName) {
  InsertItem(AOldFilename, AFilename, Count(), ACopyOriginal, AExists, AModified, ADatabaseID, ACacheName);
}

// AIndex may equal Count(), which appends. Unlike AddFile there is no duplicate check, and the
// cache name is taken as given, so two items can end up sharing cache files.
void TToolFileList::InsertItem(const QString &AOldFilename, const QString &AFilename, int AIndex, bool ACopyOriginal,
                               bool AExists, bool AModified, int ADatabaseID, const QString &ACacheName) {
  Q_ASSERT(AIndex >= 0 && AIndex <= Count());
  auto Item = std::make_unique<TFileListItemEx>();
  Item->OldFilename = AOldFilename;
  Item->Filename = AFilename;
  Item->CacheFilename = ACacheName;
  Item->DatabaseID = ADatabaseID;
  Item->Modified = AModified;
  Item->Exists = AExists;
  Item->CopyOriginalContents = ACopyOriginal;
  FItemList.insert(FItemList.begin() + AIndex, std::move(Item));
}

void TToolFileList::AddItem(std::unique_ptr<TFileListItemEx> AItem) {
  // A null item is dropped without notice.
  if (AItem)
    FItemList.push_back(std::move(AItem));
}

// Copies the fields from OldFilename through CopyOriginalContents. NewVolumeID, NewVolumeName and
// Skipped keep their defaults in the copy, so a caller that needs Skipped sets it afterwards, as
// CopyFrom does.
std::unique_ptr<TFileListItemEx> TToolFileList::CopyFirstSeven(const TFileListItemEx &AItem) {
  auto Copy = std::make_unique<TFileListItemEx>();
  Copy->OldFilename = AItem.OldFilename;
  Copy->Filename = AItem.Filename;
  Copy->CacheFilename = AItem.CacheFilename;
  Copy->DatabaseID = AItem.DatabaseID;
  Copy->Modified = AItem.Modified;
  Copy->Exists = AItem.Exists;
  Copy->CopyOriginalContents = AItem.CopyOriginalContents;
  return Copy;
}

void TToolFileList::CopyFromItem(const TFileListItemEx &AItem) { FItemList.push_back(CopyFirstSeven(AItem)); }

// Also re-arms the WMA warning, so it can show once more for the next batch; FTempDir is kept.
void TToolFileList::ClearList() {
  FItemList.clear();
  FWMAWarningShown = false;
}

void TToolFileList::CopyFrom(const TToolFileList &AFileList, bool AOnlyModified, bool AExistCheck) {
  // Copying onto itself must stop here, as ClearList would otherwise empty the source before it is
  // read.
  if (&AFileList == this)
    return;
  ClearList();
  for (const auto &I : AFileList.FItemList) {
    if (AOnlyModified && !I->Modified)
      continue;
    // The disk is asked now, not the item's stored Exists flag.
    if (AExistCheck && !QFileInfo::exists(I->Filename))
      continue;
    auto Copy = CopyFirstSeven(*I);
    Copy->Skipped = I->Skipped;
    FItemList.push_back(std::move(Copy));
  }
}

void TToolFileList::AddFrom(const TToolFileList &AFileList) {
  const int N = AFileList.Count(); // the same list may be appended to itself
  // Indexes, not iterators: each push_back may reallocate the vector. With N fixed first, a list
  // of 3 becomes 6, not an endless loop.
  for (int I = 0; I < N; ++I)
    CopyFromItem(AFileList.Item(I));
}

void TToolFileList::CopyFromWithSkipCheck(const TToolFileList &AFileList) {
  if (&AFileList == this)
    return;
  // Every kept copy has Skipped false, since CopyFromItem carries only the first seven fields.
  ClearList();
  for (const auto &I : AFileList.FItemList)
    if (!I->Skipped)
      CopyFromItem(*I);
}

void TToolFileList::DeleteFile(int AIndex) {
  Q_ASSERT(AIndex >= 0 && AIndex < Count());
  FItemList.erase(FItemList.begin() + AIndex);
}

void TToolFileList::MoveUp(int AIndex) {
  // Index 0 is excluded; only the owning pointers swap, so the items themselves stay where they
  // are in memory.
  Q_ASSERT(AIndex > 0 && AIndex < Count());
  std::swap(FItemList[size_t(AIndex)], FItemList[size_t(AIndex) - 1]);
}

void TToolFileList::MoveDown(int AIndex) {
  Q_ASSERT(AIndex >= 0 && AIndex < Count() - 1);
  std::swap(FItemList[size_t(AIndex)], FItemList[size_t(AIndex) + 1]);
}

void TToolFileList::UpdateFilename(int AIndex, const QString &ANewName) { MutableItem(AIndex).Filename = ANewName; }

void TToolFileList::UpdateFilenames(int AIndex, const QString &AOldFilename, const QString &ANewFilename) {
  TFileListItemEx &Item = MutableItem(AIndex);
  Item.OldFilename = AOldFilename;
  Item.Filename = ANewFilename;
}

// Matches OldFilename exactly and case-sensitively; the first match wins, and the result is -1
// when there is none.
int TToolFileList::FindIndexByFileName(const QString &AFilename) const {
  for (int I = 0; I < Count(); ++I)
    if (FItemList[size_t(I)]->OldFilename == AFilename)
      return I;
  return -1;
}

// As above, but matches Filename.
int TToolFileList::FindIndexByNewFileName(const QString &AFilename) const {
  for (int I = 0; I < Count(); ++I)
    if (FItemList[size_t(I)]->Filename == AFilename)
      return I;
  return -1;
}

void TToolFileList::SetSkippedByFilename(const QString &AFilename, bool AValue) {
  // An unknown name is ignored.
  const int I = FindIndexByNewFileName(AFilename);
  if (I >= 0)
    FItemList[size_t(I)]->Skipped = AValue;
}

QString TToolFileList::GetFilePathFromList(int AIndex) const {
  const QString &Name = Item(AIndex).Filename;
  // Keeps everything up to and including the last '/'. For example, "/music/a.mp3" gives
  // "/music/", and a name with no '/' gives an empty string, since lastIndexOf returns -1 and
  // left(0) follows.
  return Name.left(Name.lastIndexOf(QLatin1Char('/')) + 1);
}

void TToolFileList::GetFileList(QStringList &AList) const {
  AList.clear();
  for (const auto &I : FItemList)
    AList.append(I->Filename);
}

void TToolFileList::GetOriginalFileList(QStringList &AList) const {
  AList.clear();
  for (const auto &I : FItemList)
    AList.append(I->OldFilename);
}

QString TToolFileList::GetFileListAsString() const {
  QString Result;
  for (const auto &I : FItemList)
    Result += I->Filename + QStringLiteral("\r\n");
  // Each name was followed by CR LF, so this trim leaves no line break at the end; any whitespace
  // that ends the last name goes as well.
  while (!Result.isEmpty() && Result.back().isSpace())
    Result.chop(1);
  return Result;
}

// Paths keep the order they first appear in; the comparison is exact, and contains() makes the
// scan quadratic.
void TToolFileList::GetDistinctPaths(QStringList &AList) const {
  AList.clear();
  for (int I = 0; I < Count(); ++I) {
    const QString Path = GetFilePathFromList(I);
    if (!AList.contains(Path))
      AList.append(Path);
  }
}

QString TToolFileList::GetDatabaseIDAsString(int AIndex) const { return QString::number(Item(AIndex).DatabaseID); }

QList<int> TToolFileList::GetDatabaseIDList() const {
  QList<int> Result;
  for (const auto &I : FItemList)
    Result.append(I->DatabaseID);
  return Result;
}

void TToolFileList::GetIDList(QStringList &AList) const {
  AList.clear();
  for (const auto &I : FItemList)
    AList.append(QString::number(I->DatabaseID));
}

QString TToolFileList::GetIDListAsString() const {
  QStringList IDs;
  GetIDList(IDs);
  return IDs.join(QLatin1Char(','));
}

qint64 TToolFileList::SizeInKilobytes() const {
  qint64 Total = 0;
  for (const auto &I : FItemList)
    Total += std::max<qint64>(0, QFileInfo(I->Filename).size());
  return Total / 1024;
}

bool TToolFileList::DebugToFile(const QString &AFilename) const {
  // QSaveFile replaces the target only on commit, so a failed write leaves any earlier file as it
  // was. Each line is "name - id" with CR LF, in the system's local encoding.
  QSaveFile File(AFilename);
  if (!File.open(QIODevice::WriteOnly))
    return false;
  QStringEncoder Encoder(QStringConverter::System);
  for (const auto &I : FItemList)
    File.write(Encoder.encode(QStringLiteral("%1 - %2\r\n").arg(I->Filename).arg(I->DatabaseID)));
  return File.commit();
}

QString TToolFileList::ID3v2CacheFilename(int AIndex) const {
  // For example, temp dir "/tmp/" and GUID G give "/tmp/G.ID32". Without a trailing delimiter the
  // folder name runs into the GUID.
  return FTempDir + Item(AIndex).CacheFilename + QStringLiteral(".ID32");
}

QString TToolFileList::ID3v1CacheFilename(int AIndex) const {
  return FTempDir + Item(AIndex).CacheFilename + QStringLiteral(".ID31");
}

QString TToolFileList::Lyrics3CacheFilename(int AIndex) const {
  return FTempDir + Item(AIndex).CacheFilename + QStringLiteral(".L3");
}
