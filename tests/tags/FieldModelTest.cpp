/*
 * Tests the shared field model: text and value fields, their existence rules, their string and XML
 * renderings, and the iterator over a field list. The two test subclasses turn the abstract stream
 * and class-name members into no-ops, so the base classes can be built and checked on their own.
 * The iterator test pushes fields into the list after the iterator is made and checks that lookups
 * by key ignore case.
 */
#include "PMKAudioFileAbstractTagTypesUnit.h"
#include "PMKByteStreamUnit.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

class TTestTextField : public TPMKAbstractTextField {
public:
  // The base constructor takes only the key and a flag, so the content is set straight into
  // FContent.
  TTestTextField(const QByteArray &AKey, const QString &AContent) : TPMKAbstractTextField(AKey, true) {
    FContent = AContent;
  }
  void LoadFromStream(TPMKByteStream &, bool) override {}
  void SaveToStream(QByteArray &) override {}
  QString ClassName() const override { return QStringLiteral("TTestTextField"); }
};

class TTestValueField : public TPMKAbstractValueField {
public:
  using TPMKAbstractValueField::TPMKAbstractValueField;
  void LoadFromStream(TPMKByteStream &, bool) override {}
  void SaveToStream(QByteArray &) override {}
  QString ClassName() const override { return QStringLiteral("TTestValueField"); }
};

} // namespace

TEST(FieldModel, TextFieldExistenceAndRenderings) {
  TTestTextField Song("TIT2", QStringLiteral("Song"));
  EXPECT_TRUE(Song.Exists());
  // Exists is rendered as -1 when true.
  EXPECT_EQ(Song.ToString(), QStringLiteral("Key: TIT2, Content: Song, Class: TTestTextField, Exists: -1"));
  EXPECT_EQ(Song.ToXML(), QStringLiteral("  <TagField name=\"TIT2\" content=\"Song\"/>"));
  TTestTextField Lower("tit2", QStringLiteral("a<b"));
  // ToXML writes the key upper-cased and escapes the content, so "a<b" becomes "a&lt;b".
  EXPECT_EQ(Lower.ToXML(), QStringLiteral("  <TagField name=\"TIT2\" content=\"a&lt;b\"/>"));
  TTestTextField Empty("TIT2", QString());
  EXPECT_FALSE(Empty.Exists());
  // A field with no content does not exist and gives no XML line at all.
  EXPECT_EQ(Empty.ToXML(), QString());
}

TEST(FieldModel, ValueFieldExistsOnlyAboveZero) {
  TTestValueField V("TRKN", false);
  // Only a positive whole number makes the field exist; text that does not parse, including a
  // leading space, gives -1.
  for (const auto &[Text, Value, Exists] : {std::tuple{"5", 5, true}, std::tuple{"0", 0, false},
                                            std::tuple{"-1", -1, false}, std::tuple{"x", -1, false},
                                            std::tuple{" 5", -1, false}}) {
    SCOPED_TRACE(Text);
    V.SetValueAsString(QString::fromLatin1(Text));
    EXPECT_EQ(V.Content(), Value);
    EXPECT_EQ(V.Exists(), Exists);
  }
  V.SetValue(7);
  EXPECT_EQ(V.ToString(), QStringLiteral("Key: TRKN, Content: 7, Class: TTestValueField, Exists: -1"));
  EXPECT_EQ(V.ToXML(), QStringLiteral("  <TagField name=\"TRKN\" content=\"7\"/>"));
}

TEST(FieldModel, IteratorWalksAndFindsFirstKeyIgnoringCase) {
  TPMKTagFieldList List;
  // The iterator keeps a pointer to the list, so fields pushed later are seen after First() is
  // called again.
  TAbstractTagIterator It(&List);
  It.First();
  EXPECT_FALSE(It.HasNextItem());
  List.push_back(std::make_unique<TTestTextField>("TIT2", QStringLiteral("one")));
  It.First();
  ASSERT_TRUE(It.HasNextItem());
  EXPECT_EQ(It.GetNextItem(), List[0].get());
  EXPECT_FALSE(It.HasNextItem());

  List.push_back(std::make_unique<TTestTextField>("TPE1", QStringLiteral("two")));
  List.push_back(std::make_unique<TTestTextField>("TIT2", QStringLiteral("three")));
  // With two TIT2 fields, the lookup returns the first; keys match whatever their case.
  EXPECT_EQ(It.GetIteratorItemByKey(QStringLiteral("tit2")), List[0].get());
  EXPECT_TRUE(It.ItemExists(QStringLiteral("tpe1")));
  EXPECT_FALSE(It.ItemExists(QStringLiteral("TALB")));
  EXPECT_EQ(TAbstractTagIterator::IndexOfKey(List, QStringLiteral("Tpe1")), 1);
  // An index past the end gives nullptr.
  EXPECT_EQ(It.Item(5), nullptr);
}
