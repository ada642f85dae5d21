#pragma once

#include "PMKAudioFileAbstractTypesUnit.h"
#include "WMAManagerManagedUnit.h"

#include <QByteArrayView>

#include <memory>

// A Windows Media Audio (ASF) file: stream properties from the header objects, the attributes
// through the attribute manager.
class TPMKAudioFileWMAFile : public TPMKAbstractFile {
public:
  TPMKAudioFileWMAFile();
  ~TPMKAudioFileWMAFile() override;

  // How many leading bytes the content probe looks at.
  static constexpr int ProbeSize = 16;
  // True when the bytes start with the ASF header object's GUID.
  static bool IsWMAContent(QByteArrayView AFirstBytes);

  bool Valid() const { return FValid; }
  bool AnyTags() const { return FWMAManager->AnyTags(); }
  // The attributes read with the last load.
  const TWMAManagerManaged &WMAManager() const { return *FWMAManager; }

  // Reads the properties and then the attributes. The file exists only when it is a valid
  // ASF file with one audio codec whose attributes could be read.
  void LoadFromStream(QIODevice &AStream, const QString &AFilename, qint64 AOffset) override;
  bool GetIsVBR() const override { return FIsVBR; }
  QString GetFileType() const override { return QStringLiteral("WMA"); }

private:
  std::unique_ptr<TWMAManagerManaged> FWMAManager;
  bool FIsVBR = false;
  bool FValid = false;
};
