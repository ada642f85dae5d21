#include "PropertiesIconsUnit.h"

#include "PMKAudioFileUnit.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace {

struct TBadge {
  const char *Text;
  QColor Colour;
};

// Short labels on coloured badges: readable at 16 pixels and told apart by colour as well.
const TBadge TagBadges[] = {
    {"v2", QColor(0x1e, 0x6f, 0xb8)},  {"v1", QColor(0x5b, 0x8d, 0xc9)}, {"VC", QColor(0xc2, 0x5b, 0x1a)},
    {"AP", QColor(0x2e, 0x7d, 0x32)},  {"L3", QColor(0x7b, 0x4f, 0x9e)}, {"WM", QColor(0x00, 0x83, 0x8f)},
    {"M4", QColor(0xa2, 0x36, 0x5d)},  {"WA", QColor(0x6d, 0x6d, 0x2b)}};

QImage Badge(const TBadge &ABadge, int ASize) {
  QImage Image(ASize, ASize, QImage::Format_ARGB32_Premultiplied);
  Image.fill(Qt::transparent);
  QPainter P(&Image);
  P.setRenderHint(QPainter::Antialiasing);
  P.setPen(ABadge.Colour.darker(130));
  P.setBrush(ABadge.Colour);
  // The half-pixel offset puts the 1-pixel pen on pixel centres so the border stays sharp. The
  // height of ASize - 2 leaves the bottom row empty, and the text rectangle of ASize - 1 centres
  // the label on the badge.
  P.drawRoundedRect(QRectF(0.5, 0.5, ASize - 1, ASize - 2), 3, 3);
  QFont Font;
  // At 16 pixels this gives a 9-pixel bold font for the two-character labels.
  Font.setPixelSize(ASize / 2 + 1);
  Font.setBold(true);
  P.setFont(Font);
  P.setPen(Qt::white);
  P.drawText(QRect(0, 0, ASize, ASize - 1), Qt::AlignCenter, QString::fromLatin1(ABadge.Text));
  return Image;
}

} // namespace

const QStringList &TPropertiesIcons::TagKinds() {
  static const QStringList Kinds = {QStringLiteral("ID3v2"), QStringLiteral("ID3v1"), QStringLiteral("VorbisComments"),
                                    QStringLiteral("APEv2"), QStringLiteral("Lyrics3v2"), QStringLiteral("WMA"),
                                    QStringLiteral("M4A"),   QStringLiteral("WAV")};
  return Kinds;
}

QImage TPropertiesIcons::TagKindIcon(int AKind) {
  // An index outside the eight badges gives a null image, and drawing a null image paints nothing.
  return AKind >= 0 && AKind < int(std::size(TagBadges)) ? Badge(TagBadges[AKind], 16) : QImage();
}

QStringList TPropertiesIcons::PresentKinds(const TContainedTags &ATags) {
  const bool Present[] = {ATags.ID3v2, ATags.ID3v1, ATags.VorbisComments, ATags.APEv2,
                          ATags.Lyrics3v2, ATags.WMA, ATags.M4A, ATags.WAV};
  QStringList R;
  // The Present array is read by TagKinds indices, so its entries must follow the same order and
  // count.
  for (int I = 0; I < TagKinds().size(); ++I)
    if (Present[I])
      R << TagKinds().at(I);
  return R;
}

QImage TPropertiesIcons::TagsImage(const TContainedTags &ATags) {
  QImage Image(128, 16, QImage::Format_ARGB32_Premultiplied);
  Image.fill(Qt::transparent);
  QPainter P(&Image);
  const QStringList Present = PresentKinds(ATags);
  // For example, with only ID3v1 and APEv2 present, badges go to x = 16 and x = 48, and pixels
  // 0–15 and 32–47 stay transparent.
  for (int I = 0; I < TagKinds().size(); ++I)
    if (Present.contains(TagKinds().at(I)))
      P.drawImage(QPoint(I * 16, 1), TagKindIcon(I));
  return Image;
}

QIcon TPropertiesIcons::KindIcon(TExaminerKind AKind) {
  static const TBadge Kinds[] = {{"01", QColor(0x75, 0x75, 0x75)},
                                 {"T", QColor(0x1e, 0x6f, 0xb8)},
                                 {"#", QColor(0x2e, 0x7d, 0x32)},
                                 {"P", QColor(0xc2, 0x5b, 0x1a)}};
  const int I = int(AKind);
  // Any value outside the four badges above gets an empty icon.
  if (I < 0 || I >= int(std::size(Kinds)))
    return {};
  return QIcon(QPixmap::fromImage(Badge(Kinds[I], 16)));
}
