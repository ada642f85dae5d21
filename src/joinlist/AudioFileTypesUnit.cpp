#include "AudioFileTypesUnit.h"

#include "SWGlobalUnit.h"

const std::array<TAudioFileType, 10> &AudioFileTypes() {
  static const std::array<TAudioFileType, 10> Types{{{1, "*.MP3;*.MP2"},
                                                     {2, "*.FLAC;*.FLA"},
                                                     {3, "*.M4A;*.M4P;*.MP4;*.M4B"},
                                                     {6, "*.MPC;*.MP+"},
                                                     {7, "*.OGG"},
                                                     {8, "*.WMA"},
                                                     {10, "*.APE"},
                                                     {12, "*.WAV;*.WAVE"},
                                                     {13, "*.WV;*.WVC"},
                                                     {0, "*.AAC"}}};
  return Types;
}

QString TAudioFileType::Text() const {
  if (FormatIndex == 0)
    return QStringLiteral("AAC");
  const TSWGlobal *G = TSWGlobal::Instance();
  const QString Text = G ? G->TM().FormatString(FormatIndex) : QString();
  return Text.isEmpty() ? QString::fromLatin1(Patterns) : Text;
}

QStringList TAudioFileType::PatternList() const {
  return QString::fromLatin1(Patterns).toLower().split(QLatin1Char(';'), Qt::SkipEmptyParts);
}
