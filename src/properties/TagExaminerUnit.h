#pragma once

#include <QString>

#include <vector>

class TAbstractTagIterator;
class TCWTranslationEngine;
class TID3v2TagIterator;
class TWMAManagerManaged;

// What a row of the examiner holds; it chooses the row's icon.
enum class TExaminerKind : quint8 { ekRaw, ekText, ekNumber, ekPicture, ekFileFact };

struct TExaminerItem {
  QString FrameIdentifier;
  QString Content;
  QString Extended;
  TExaminerKind Kind = TExaminerKind::ekText;
  bool operator==(const TExaminerItem &) const = default;
};

struct TExaminerGroup {
  // "File" for the file facts, otherwise the tag as TContainedTags names it.
  QString Tag;
  QString Caption;
  std::vector<TExaminerItem> Items;
};

// Every item of every tag a file carries, as stored: raw identifiers, contents and what else an
// item holds, without the conversions of the common tag model. Texts come from the language file
// ("Properties" 1 to 18, "MiscStrings" 70).
class TTagExaminer {
public:
  explicit TTagExaminer(const TCWTranslationEngine &ATexts) : FTexts(ATexts) {}

  // The file facts and then one group per tag (ID3v1, ID3v2, Lyrics3v2, APEv2, Vorbis comments,
  // ASF, M4A or else WAVE), items sorted by identifier. Nothing for a file that is not there; only
  // its folder, name and size for one that cannot be read.
  std::vector<TExaminerGroup> Examine(const QString &AFilename) const;

  // The items of one tag in its iterator's order; fields that do not exist are passed over.
  std::vector<TExaminerItem> PlainItems(const TAbstractTagIterator &AIterator) const; // ID3v1, Lyrics3v2
  std::vector<TExaminerItem> ID3v2Items(const TID3v2TagIterator &AIterator) const;
  std::vector<TExaminerItem> APEv2Items(const TAbstractTagIterator &AIterator) const;
  std::vector<TExaminerItem> VorbisItems(const TAbstractTagIterator &AIterator) const;
  std::vector<TExaminerItem> ASFItems(const TWMAManagerManaged &AManager) const;
  std::vector<TExaminerItem> M4AItems(const TAbstractTagIterator &AIterator) const;
  std::vector<TExaminerItem> WAVEItems(const TAbstractTagIterator &AIterator) const;

  // Ascending by identifier (locale-aware, case-sensitive); equal identifiers keep their order.
  static void SortItems(std::vector<TExaminerItem> &AItems);
  // What "Copy" puts on the clipboard: a group's caption, or an item's identifier, content and
  // extended text on three lines.
  static QString CopyText(const TExaminerItem &AItem);

private:
  QString Prop(int AIndex) const;

  const TCWTranslationEngine &FTexts;
};
