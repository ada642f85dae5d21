#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <initializer_list>
#include <vector>

class QIODevice;
class TM4AFile;

// An atom of a movie atom held in memory: a container with its atoms, or a leaf with its body.
// Rewrites change atoms in the tree and write the movie atom back whole, every size new.
struct TM4ANode {
  QByteArray Name;
  QByteArray Body;                // a leaf's bytes behind its header
  std::vector<TM4ANode> Children; // a container's atoms
  QByteArray Tail;                // zero bytes behind a container's last atom (an old "udta" ends so)
  bool Container = false;
};

// Reading, changing and writing a movie atom as a tree of TM4ANode.
namespace M4AMovieTree {

// A movie atom larger than this is not read into memory (hundreds of hours of audio fit).
inline constexpr quint64 MaxMovieSize = 256ull << 20;

// Loads AFile from AStream and reads its movie atom into AMovie; false with the reason when the
// file has none or it is not a clean run of atoms.
[[nodiscard]] bool ReadMovie(QIODevice &AStream, TM4AFile &AFile, TM4ANode &AMovie, QString *AError);
// The atom with its header: a 64-bit size when it needs one.
QByteArray Serialize(const TM4ANode &ANode);

TM4ANode Leaf(const char *AName, QByteArray ABody);
TM4ANode Box(const char *AName, std::vector<TM4ANode> AChildren);
// The first child of AParent named AName; null when none.
TM4ANode *Child(TM4ANode &AParent, QByteArrayView AName);
// The atom down the path of names from ARoot; null when one is missing.
TM4ANode *Path(TM4ANode &ARoot, std::initializer_list<const char *> ANames);

quint64 Get(QByteArrayView AData, qsizetype AOffset, int ACount);
void Put(QByteArray &AOut, quint64 AValue, int AWidth);
void PutAt(QByteArray &AOut, qsizetype AAt, quint64 AValue, int AWidth);
// Version and flags, the start of a full atom's body.
QByteArray FullBody(int AVersion, quint32 AFlags);
// Full atoms keep version and flags first; later fields move with a version 1 layout.
quint64 VersionedField(const QByteArray &ABody, int AOffsetV0, int AOffsetV1, int AWidth);

quint32 TrackID(TM4ANode &ATrak);
// The track's handler type ("soun", "text", ...).
QByteArray Handler(TM4ANode &ATrak);
quint32 MediaTimeScale(TM4ANode &ATrak);
// The movie's first sound track; null when none.
TM4ANode *SoundTrack(TM4ANode &AMovie);

} // namespace M4AMovieTree
