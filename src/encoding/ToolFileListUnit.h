/*
 * Declares the work-list item and the list that owns its items through unique_ptr. Copying a list
 * is deleted, so contents pass between lists only through CopyFrom, AddFrom, CopyFromWithSkipCheck
 * and CopyFromItem, which copy items field by field.
 */
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// One source of a work list.
class TFileListItemEx {
public:
  QString OldFilename;   // in a pipeline's copy: the file the encoder wrote for this source
  QString Filename;      // the source path
  QString CacheFilename; // a GUID naming the item's tag cache files
  // Stays -1 unless a caller gives an id.
  int DatabaseID = -1;
  // CopyFrom can keep only items with this set.
  bool Modified = false;
  // Set from the disk by AddFile, otherwise by the caller; nothing refreshes it later.
  bool Exists = false;
  bool CopyOriginalContents = false;
  // The volume fields and Skipped are left behind by the seven-field copies.
  int NewVolumeID = 0;
  QString NewVolumeName;
  // Set through SetSkippedByFilename. CopyFrom carries it over, and CopyFromWithSkipCheck drops
  // such items.
  bool Skipped = false;
};

// The ordered work list a command builds from the list rows and hands to a pipeline.
// Indexes outside 0..Count()-1 are caller errors (checked by assertion).
class TToolFileList {
public:
  TToolFileList();
  ~TToolFileList();
  TToolFileList(const TToolFileList &) = delete;
  TToolFileList &operator=(const TToolFileList &) = delete;

  // An int, so the vector's size is narrowed here; every index API uses int.
  int Count() const { return int(FItemList.size()); }
  const TFileListItemEx &Item(int AIndex) const;

  // Appends unless an item with exactly this path and database id is present.
  void AddFile(const QString &AFilename, int ADBID, bool ACopyOriginal);
  void AddFileEx(const QString &AOldFilename, const QString &AFilename, bool ACopyOriginal, bool AExists,
                 bool AModified, int ADatabaseID, const QString &ACacheName);
  void InsertItem(const QString &AOldFilename, const QString &AFilename, int AIndex, bool ACopyOriginal, bool AExists,
                  bool AModified, int ADatabaseID, const QString &ACacheName);
  void AddItem(std::unique_ptr<TFileListItemEx> AItem);
  void CopyFromItem(const TFileListItemEx &AItem);
  void ClearList();
  void CopyFrom(const TToolFileList &AFileList, bool AOnlyModified, bool AExistCheck);
  void AddFrom(const TToolFileList &AFileList);
  void CopyFromWithSkipCheck(const TToolFileList &AFileList);
  void DeleteFile(int AIndex);
  void MoveUp(int AIndex);
  void MoveDown(int AIndex);
  void UpdateFilename(int AIndex, const QString &ANewName);
  void UpdateFilenames(int AIndex, const QString &AOldFilename, const QString &ANewFilename);
  int FindIndexByFileName(const QString &AFilename) const;
  int FindIndexByNewFileName(const QString &AFilename) const;
  void SetSkippedByFilename(const QString &AFilename, bool AValue);

  // These return copies and check the index through Item; the setters below go through
  // MutableItem.
  QString Filename(int AIndex) const { return Item(AIndex).Filename; }
  QString OldFilename(int AIndex) const { return Item(AIndex).OldFilename; }
  QString CacheFilename(int AIndex) const { return Item(AIndex).CacheFilename; }
  int DatabaseID(int AIndex) const { return Item(AIndex).DatabaseID; }
  bool Modified(int AIndex) const { return Item(AIndex).Modified; }
  bool CopyOriginalContents(int AIndex) const { return Item(AIndex).CopyOriginalContents; }
  void SetModified(int AIndex, bool AValue) { MutableItem(AIndex).Modified = AValue; }
  void SetCopyOriginalContents(int AIndex, bool AValue) { MutableItem(AIndex).CopyOriginalContents = AValue; }

  QString GetFilePathFromList(int AIndex) const;
  void GetFileList(QStringList &AList) const;
  void GetOriginalFileList(QStringList &AList) const;
  QString GetFileListAsString() const;
  // Another name for GetFileListAsString.
  QString Text() const { return GetFileListAsString(); }
  void GetDistinctPaths(QStringList &AList) const;
  QString GetDatabaseIDAsString(int AIndex) const;
  QList<int> GetDatabaseIDList() const;
  void GetIDList(QStringList &AList) const;
  QString GetIDListAsString() const;
  qint64 SizeInKilobytes() const;
  bool DebugToFile(const QString &AFilename) const;

  QString ID3v2CacheFilename(int AIndex) const;
  QString ID3v1CacheFilename(int AIndex) const;
  QString Lyrics3CacheFilename(int AIndex) const;

  const QString &TempDir() const { return FTempDir; }
  void SetTempDir(const QString &AValue) { FTempDir = AValue; }
  // ClearList resets it, and so do CopyFrom and CopyFromWithSkipCheck through it.
  bool WMAWarningShown() const { return FWMAWarningShown; }
  void SetWMAWarningShown(bool AValue) { FWMAWarningShown = AValue; }

private:
  TFileListItemEx &MutableItem(int AIndex);
  // Used by every bulk copy; see the definition for the fields it leaves out.
  static std::unique_ptr<TFileListItemEx> CopyFirstSeven(const TFileListItemEx &AItem);

  // Items live on the heap, so a reference from Item stays valid across inserts and moves until
  // that item is deleted or the list is cleared.
  std::vector<std::unique_ptr<TFileListItemEx>> FItemList;
  QString FTempDir;
  bool FWMAWarningShown = false;
};
