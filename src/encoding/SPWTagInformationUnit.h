#pragma once

#include <QString>

// The tag information of a join's result, as the side panel holds it.
struct TSPWTagInformation {
  QString Title;
  QString Artist;
  QString Album;
  QString Genre;
  int Year = -1;  // 0 or less: no year
  int Track = -1; // below 0: no track number
  QString Comment;
};
