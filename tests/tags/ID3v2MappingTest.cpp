/*
 * Checks how the ID3v2 property getter maps frames to properties: genre, track and disc numbers,
 * comments, album artist, preference and quality, URLs, dates and people lists. It also checks the
 * static helpers for track, date and featured-artist texts and the free-space check. Frames are
 * added as fields straight into a tag through the small Tag wrapper and then read back through the
 * tag's property getter, so no byte parsing is involved.
 */
#include "PMKAudioFileHelperUnit.h"
#include "PMKAudioFileID3v2PropertyGetterUnit.h"
#include "PMKAudioFileID3v2TagUnit.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Holds one tag and adds text, TXXX and English comment frames to it. G() returns the getter that
// reads properties from whatever frames the tag holds at that moment.
struct Tag {
  TPMKAudioFileID3v2TagClass T;
  TPMKAudioFileAbstractPropertyGetter *G() { return T.PropertyGetter(); }
  void Text(const char *AKey, const QString &AValue) {
    T.AddTagItem(std::make_unique<TPMKID3v2TextField>(QByteArray(AKey), AValue));
  }
  void Txxx(const QString &ADescription, const QString &AValue) {
    T.AddTagItem(std::make_unique<TPMKID3v2TXXXWXXXField>("TXXX", ADescription, AValue));
  }
  void Comm(const QString &ADescription, const QString &AValue) {
    T.AddTagItem(std::make_unique<TPMKID3v2CommentField>("eng", ADescription, AValue));
  }
};

} // namespace

TEST(ID3v2Mapping, TranslateGenre) {
  struct Case {
    const char *In;
    const char *Out;
  };
  // Bracketed numbers index the genre list and are joined with ', '. A text after them that
  // repeats the name is dropped, and any other text is appended. (255) gives nothing. Non-numeric
  // brackets lose their brackets, and an unclosed bracket loses its '('.
  const Case Cases[] = {{"(17)", "Rock"},           {"(17)(18)", "Rock, Techno"}, {"(17)Rock", "Rock"},
                        {"Rock", "Rock"},           {"(255)", ""},                {"(17)Metal", "Rock, Metal"},
                        {"(RX)", "RX"},             {"(17", "17"},                {"", ""},
                        // Version 2.4's bare numbers refer to the list; others stay text.
                        {"13", "Pop"},              {"0", "Blues"},               {"148", "148"},
                        {"013", "013"},             {"-1", "-1"}};
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.In);
    EXPECT_EQ(TPMKAudioFileID3v2PropertyGetter::TranslateGenre(QString::fromLatin1(C.In)), QString::fromLatin1(C.Out));
  }
}

TEST(ID3v2Mapping, TrackSplitting) {
  struct Case {
    const char *Text;
    int Current, Total;
  };
  // Each missing part reads as -1: 'x/3' has no number before the slash, '4/' has none after it,
  // and 'a' has none at all.
  const Case Cases[] = {{"5/12", 5, 12}, {"5", 5, -1}, {"", -1, -1}, {"x/3", -1, 3}, {"4/", 4, -1}, {"a", -1, -1}};
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Text);
    Tag T;
    // The empty case adds no TRCK, so it checks an absent frame rather than an empty one.
    if (*C.Text)
      T.Text("TRCK", QString::fromLatin1(C.Text));
    EXPECT_EQ(T.G()->GetCurrentTrack(), C.Current);
    EXPECT_EQ(T.G()->GetTotalTrack(), C.Total);
  }
}

TEST(ID3v2Mapping, UserTextAndCommentSources) {
  Tag T;
  // The standard comment frame (empty description) is what other programs show: it answers
  // when the program's own frames are empty, and only a frame with an empty description does.
  T.Comm(QStringLiteral("iTunNORM"), QStringLiteral(" 0000044E"));
  EXPECT_EQ(T.G()->GetComment(), QString());
  T.Comm(QString(), QStringLiteral("native comment"));
  EXPECT_EQ(T.G()->GetComment(), QStringLiteral("native comment"));
  // A TXXX '#morvat comment' frame then takes over from the native comment.
  T.Txxx(QStringLiteral("#morvat comment"), QStringLiteral("C"));
  EXPECT_EQ(T.G()->GetComment(), QStringLiteral("C"));
  // TPE2 feeds the band/orchestra property, not the album artist; the album artist comes from a
  // TXXX 'Album Artist' frame.
  T.Text("TPE2", QStringLiteral("Band"));
  EXPECT_EQ(T.G()->GetAlbumArtist(), QString());
  EXPECT_EQ(T.G()->GetBandOrchestra(), QStringLiteral("Band"));
  T.Txxx(QStringLiteral("Album Artist"), QStringLiteral("AA"));
  EXPECT_EQ(T.G()->GetAlbumArtist(), QStringLiteral("AA"));
  // An existing but empty PREFERENCE frame wins over the MusicMatch comment.
  T.Comm(QStringLiteral("MusicMatch_Preference"), QStringLiteral("Good"));
  EXPECT_EQ(T.G()->GetPreference(), QStringLiteral("Good"));
  T.Txxx(QStringLiteral("PREFERENCE"), QString());
  EXPECT_EQ(T.G()->GetPreference(), QString());
  // A Songs-DB_Preference comment reading 'Very good copy' gives quality 4.
  T.Comm(QStringLiteral("Songs-DB_Preference"), QStringLiteral("Very good copy"));
  EXPECT_EQ(T.G()->GetQuality(), 4);
  // The release type is read as a number from the '#Morvat2 ReleaseType' TXXX.
  T.Txxx(QStringLiteral("#Morvat2 ReleaseType"), QStringLiteral("14"));
  EXPECT_EQ(T.G()->GetReleaseType(), 14);
}

TEST(ID3v2Mapping, FramesUrlsDatesAndLists) {
  Tag T;
  auto Url = std::make_unique<TPMKID3v2WebField>("WOAR");
  Url->SetURL("http://example.org/a");
  T.T.AddTagItem(std::move(Url));
  T.Text("TYER", QStringLiteral("1998"));
  T.Text("TCON", QStringLiteral("(17)"));
  // TIPL holds zero-separated role and name pairs; 27 characters including the three zeros.
  T.Text("TIPL", QStringView(u"producer\0Someone\0mix\0Other", 27).toString());
  T.Text("TPOS", QStringLiteral("1/2"));
  // The getter returns the TIPL pairs joined by CR LF instead of zeros.
  EXPECT_EQ(T.G()->GetArtistURL(), QStringLiteral("http://example.org/a"));
  // TYER holds only a year, so every other part of the date is -1.
  EXPECT_EQ(T.G()->GetRecordingDate().Year, 1998);
  EXPECT_EQ(T.G()->GetRecordingDate().Month, -1);
  EXPECT_EQ(T.G()->GetGenre(), QStringLiteral("Rock"));
  EXPECT_EQ(T.G()->GetTIPL(), QStringLiteral("producer\r\nSomeone\r\nmix\r\nOther"));
  EXPECT_EQ(T.G()->GetTotalCD(), 2);
  // A TDRC frame added later takes over from TYER and gives a full date and time.
  T.Text("TDRC", QStringLiteral("2005-03-07T10:20:30"));
  const TPMKAudioFileDateRecord D = T.G()->GetRecordingDate();
  EXPECT_EQ(D.Year, 2005);
  EXPECT_EQ(D.Day, 7);
  EXPECT_EQ(D.Seconds, 30);
}

TEST(AudioFileHelper, TrackAndDateTexts) {
  using H = TPMKAudioFileHelper;
  // A total of -1 drops the slash part. A current of -1 is still written when a total exists, and
  // 0/0 gives an empty text.
  EXPECT_EQ(H::TrackItemToString({5, 12}), QStringLiteral("5/12"));
  EXPECT_EQ(H::TrackItemToString({5, -1}), QStringLiteral("5"));
  EXPECT_EQ(H::TrackItemToString({-1, 12}), QStringLiteral("-1/12"));
  EXPECT_EQ(H::TrackItemToString({0, 0}), QString());
  // Parts of -1 are left off, a time of 00:00:00 is left off as well, and year 0 gives an empty
  // text even with the other parts set.
  EXPECT_EQ(H::GetDateTimeStringForSave({2005, -1, -1, -1, -1, -1}), QStringLiteral("2005"));
  EXPECT_EQ(H::GetDateTimeStringForSave({2005, 3, 7, 0, 0, 0}), QStringLiteral("2005-03-07"));
  EXPECT_EQ(H::GetDateTimeStringForSave({2005, 3, 7, 9, 5, 1}), QStringLiteral("2005-03-07T09:05:01"));
  EXPECT_EQ(H::GetDateTimeStringForSave({0, 3, 7, 9, 5, 1}), QString());
  struct DateCase {
    const char *Text;
    TPMKAudioFileDateRecord Date;
  };
  // Parts are read left to right. A text starting with month and day ('03-07') still fills them
  // with year -1, while a three-digit or non-numeric start leaves every part at -1.
  const DateCase Dates[] = {{"1999", {1999, -1, -1, -1, -1, -1}},
                            {"03-07", {-1, 3, 7, -1, -1, -1}},
                            {"1999-05", {1999, 5, -1, -1, -1, -1}},
                            {"1999-05-04", {1999, 5, 4, -1, -1, -1}},
                            {"1999-05-04T10", {1999, 5, 4, 10, -1, -1}},
                            {"1999-05-04T10:11", {1999, 5, 4, 10, 11, -1}},
                            {"1999-05-04T10:11:12", {1999, 5, 4, 10, 11, 12}},
                            {"199", {-1, -1, -1, -1, -1, -1}},
                            {"abcd", {-1, -1, -1, -1, -1, -1}}};
  for (const DateCase &C : Dates) {
    SCOPED_TRACE(C.Text);
    const TPMKAudioFileDateRecord D = H::GetDateItem(QString::fromLatin1(C.Text));
    EXPECT_EQ(D.Year, C.Date.Year);
    EXPECT_EQ(D.Month, C.Date.Month);
    EXPECT_EQ(D.Day, C.Date.Day);
    EXPECT_EQ(D.Hours, C.Date.Hours);
    EXPECT_EQ(D.Minutes, C.Date.Minutes);
    EXPECT_EQ(D.Seconds, C.Date.Seconds);
  }
  QString Command, Artist;
  // A text without '|' gets the default command 'feat.'.
  H::SpiltFeaturedArtistString(QStringLiteral("Someone"), Command, Artist);
  EXPECT_EQ(Command, QStringLiteral("feat."));
  // For 'with|' the command comes back empty.
  H::SpiltFeaturedArtistString(QStringLiteral("with|"), Command, Artist);
  EXPECT_EQ(Command, QString());
  // Command and artist are joined with a bar.
  EXPECT_EQ(H::CompactFeaturedArtistString({QStringLiteral("vs."), QStringLiteral("X")}), QStringLiteral("vs.|X"));
}

TEST(AudioFileHelper, DiscSpaceCheck) {
  // Stands in for the dialogs: it counts the abort/retry/cancel questions and always answers
  // abort.
  struct Handler : TPMKMessageHandler {
    int Asked = 0;
    void ShowError(const QString &) override {}
    TPMKModalResult ShowAbortRetryCancel(const QString &) override {
      ++Asked;
      return TPMKModalResult::mrAbort;
    }
  } H;
  TPMKAudioFileHelper::SetMessageHandler(&H);
  // With 5 MiB reported free, a 1 MiB file leads to one question, and the handler's abort is
  // returned.
  TPMKAudioFileHelper::SetFreeSpaceOverride(5 * 1024 * 1024);
  EXPECT_EQ(TPMKAudioFileHelper::CheckDiscSpace(QStringLiteral("/tmp/x.mp3"), 1024 * 1024), TPMKModalResult::mrAbort);
  EXPECT_EQ(H.Asked, 1);
  TPMKAudioFileHelper::SetFreeSpaceOverride(20 * 1024 * 1024);
  // With 20 MiB free, the same file passes with mrOk.
  EXPECT_EQ(TPMKAudioFileHelper::CheckDiscSpace(QStringLiteral("/tmp/x.mp3"), 1024 * 1024), TPMKModalResult::mrOk);
  // The override and the handler are static, so they would otherwise stay set for the tests that
  // follow.
  TPMKAudioFileHelper::SetFreeSpaceOverride(-1);
  TPMKAudioFileHelper::SetMessageHandler(nullptr);
}
