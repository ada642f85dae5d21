#pragma once

#include "TagExaminerUnit.h"

#include <QIcon>
#include <QImage>
#include <QStringList>

struct TContainedTags;

// The small pictures of the properties window: one icon per tag kind and per kind of examiner row.
class TPropertiesIcons {
public:
  TPropertiesIcons() = delete;

  // The tag kinds in the order of their fixed places in the tags picture.
  static const QStringList &TagKinds();
  // A 16 x 16 icon for a tag kind of TagKinds().
  static QImage TagKindIcon(int AKind);
  // 128 x 16 pixels: the icon of every tag present, each at its own place (16 pixels per kind,
  // 1 pixel below the top) whether or not the kinds before it are present; the rest transparent,
  // so that it sits on any page colour.
  static QImage TagsImage(const TContainedTags &ATags);
  // The tag kinds present, for the picture's tooltip.
  static QStringList PresentKinds(const TContainedTags &ATags);
  // The icon of an examiner row; none for a file fact.
  static QIcon KindIcon(TExaminerKind AKind);
};
