/*
 * Decodes a FLAC file in-process with libFLAC and turns the outcome into a pass or a readable
 * error. Three callbacks share one TTestState through the decoder's client pointer: one notes the
 * stream info block, one counts frames, one keeps the first error. TestFile creates the decoder,
 * turns on MD5 checking, decodes to the end, reads the decoder state, then finishes the decoder.
 * It passes only when all four checks hold.
 */
#include "FLACTesterUnit.h"

#include <QFile>

#include <FLAC/stream_decoder.h>

#include <memory>

namespace {

// Deleter, so the decoder is deleted on every return path of TestFile, including the early ones.
struct TDecoderFree {
  void operator()(FLAC__StreamDecoder *ADecoder) const { FLAC__stream_decoder_delete(ADecoder); }
};
using TDecoderPtr = std::unique_ptr<FLAC__StreamDecoder, TDecoderFree>;

// Filled by the callbacks during decoding and read by TestFile once decoding has stopped.
struct TTestState {
  QString FirstError;
  bool HasStreamInfo = false;
  quint64 Frames = 0;
};

void MetadataCallback(const FLAC__StreamDecoder *, const FLAC__StreamMetadata *AMetadata, void *AClient) {
  if (AMetadata->type == FLAC__METADATA_TYPE_STREAMINFO)
    static_cast<TTestState *>(AClient)->HasStreamInfo = true;
}

// The samples are not looked at; returning CONTINUE keeps the decoder going so every frame is
// decoded and goes into the MD5 sum.
FLAC__StreamDecoderWriteStatus WriteCallback(const FLAC__StreamDecoder *, const FLAC__Frame *,
                                             const FLAC__int32 *const[], void *AClient) {
  ++static_cast<TTestState *>(AClient)->Frames;
  return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// Only the first error is kept, because later errors often follow from it.
void ErrorCallback(const FLAC__StreamDecoder *, FLAC__StreamDecoderErrorStatus AStatus, void *AClient) {
  auto *State = static_cast<TTestState *>(AClient);
  if (State->FirstError.isEmpty())
    State->FirstError = QString::fromLatin1(FLAC__StreamDecoderErrorStatusString[AStatus]);
}

} // namespace

// Both messages are cleared first, so a tester reused for several files never reports an earlier
// file's error.
bool TFLACTester::TestFile(const QString &AEncoderPath, const QString &AFilename) {
  Q_UNUSED(AEncoderPath);
  FErrorMessage.clear();
  FDecoderState.clear();
  TDecoderPtr Decoder(FLAC__stream_decoder_new());
  if (!Decoder) {
    FErrorMessage = QStringLiteral("The decoder could not be created");
    return false;
  }
  // Must be set before init: libFLAC accepts this setting only on a decoder that is not yet
  // initialised.
  FLAC__stream_decoder_set_md5_checking(Decoder.get(), true);
  TTestState State;
  const QByteArray Path = QFile::encodeName(AFilename);
  const FLAC__StreamDecoderInitStatus Init = FLAC__stream_decoder_init_file(
      Decoder.get(), Path.constData(), WriteCallback, MetadataCallback, ErrorCallback, &State);
  if (Init != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
    FErrorMessage = QString::fromLatin1(FLAC__StreamDecoderInitStatusString[Init]);
    FDecoderState = QString::fromLatin1(FLAC__stream_decoder_get_resolved_state_string(Decoder.get()));
    return false;
  }
  // Its return value alone does not prove success, because a stream can stop early without the
  // call failing.
  const bool Processed = FLAC__stream_decoder_process_until_end_of_stream(Decoder.get());
  // Read before finish, because finishing resets the decoder's state.
  const FLAC__StreamDecoderState Ended = FLAC__stream_decoder_get_state(Decoder.get());
  FDecoderState = QString::fromLatin1(FLAC__StreamDecoderStateString[Ended]);
  // A file that is not FLAC can reach its end without an error callback: it has no stream info.
  const bool ReachedEnd = Ended == FLAC__STREAM_DECODER_END_OF_STREAM && State.HasStreamInfo;
  // With MD5 checking on, finish returns false when the decoded audio does not match the stored
  // signature.
  const bool SignatureOk = FLAC__stream_decoder_finish(Decoder.get());
  if (Processed && ReachedEnd && SignatureOk && State.FirstError.isEmpty())
    return true;
  // The message is chosen in order of precedence: a decoder error, then an MD5 mismatch, then a
  // missing stream info block, then any other early stop.
  if (!State.FirstError.isEmpty())
    FErrorMessage = State.FirstError;
  else if (!SignatureOk)
    FErrorMessage = QStringLiteral("MD5 signature mismatch");
  else if (!State.HasStreamInfo)
    FErrorMessage = QStringLiteral("No FLAC stream information was found");
  else
    FErrorMessage = QStringLiteral("The stream could not be decoded to its end");
  return false;
}
