#pragma once

// Audio library: decoding streams over FFmpeg (Musepack over libmpcdec), encoders fed from them.
//
// Typical join (one worker thread; nothing here needs an event loop):
//
//   TAudioError Err;
//   auto Chan = TDecodeStream::CreateFile(Source, &Err);      // nullptr: AudioErrorText(Err)
//   qint64 Len = Chan->Length();                              // bytes of 16-bit PCM, known now
//   if (!Enc) {
//     TTranslatedCommand Cmd = TCommandLineTranslator::Translate(CommandLine, EncodersFolder);
//     Enc = TAudioEncoder::StartCommand(*Chan, Cmd, &Err);     // or StartWave / StartAAC
//   } else {
//     Enc->SetChannel(*Chan);                                 // false: other rate/channels
//     Enc->SetPaused(false);
//   }
//   while (Chan->IsActive()) {
//     qint64 N = Chan->GetData(Buffer, 20000);                // decodes; the encoder gets it too
//     if (Chan->EncoderState() != TEncodeState::esRunning) break;
//   }
//   Enc->SetPaused(true);
//   Chan.reset();                                             // detaches; the encoder lives on
//   Enc->Write(Silence, 176000);                              // explicit data, paused or not
//   ...
//   int ExitCode = Enc->Stop();                               // closes stdin, waits
//
// WMA output has its own writer fed with explicit data: TWMAWriter::Open / Write / Close, and
// TWMAWriter::GetRates for the settings dialog. Cancel from another thread: TAudioEncoder::Kill.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

// Codes of the last failure; the numbers are the ones the pipeline's tables use.
enum class TAudioError : int {
  aeOK = 0,
  aeUnknown = -1,       // anything else
  aeMemory = 1,         // out of memory
  aeFileOpen = 2,       // the file could not be opened
  aeHandle = 5,         // invalid handle (encoder gone)
  aeFormat = 6,         // unsupported sample format (encoder rejects rate/channels)
  aeInit = 8,           // library not initialised
  aeNoLength = 20,      // length needed for memory streams
  ae3D = 21,            // no 3D support
  aeNoSound = 37,       // decoding streams only on the "no sound" device
  aeFileForm = 41,      // the file's format is not recognised
  aeSpeaker = 42,       // speaker assignment not supported
  aeCodec = 44,         // the codec is not available
  aeCreate = 33,        // an output file could not be created
  aeStart = 100         // the encoder program was not found or could not be started
};

// The user-facing text for a failed stream creation; empty for codes without one.
QString AudioErrorText(TAudioError ACode);
QString AudioErrorText(int ACode);

// State of the encoder attached to a stream: 0 stopped (or none attached), 1 running, 3 paused.
enum class TEncodeState : int { esStopped = 0, esRunning = 1, esPaused = 3 };

class TAudioEncoder;
class TDecoderBackend;

// One source file decoded to interleaved signed 16-bit little-endian PCM at its own rate and
// channel count. Lengths and positions count bytes of that PCM. Use from one thread at a time.
class TDecodeStream {
public:
  ~TDecodeStream(); // detaches the attached encoder, which keeps running
  TDecodeStream(const TDecodeStream &) = delete;
  TDecodeStream &operator=(const TDecodeStream &) = delete;

  // nullptr on failure with the code in AError (aeFileOpen, aeFileForm, aeCodec, aeMemory).
  static std::unique_ptr<TDecodeStream> CreateFile(const QString &AFilename,
                                                   TAudioError *AError = nullptr);

  int SampleRate() const;
  int Channels() const;
  int BlockAlign() const { return Channels() * 2; }
  // Decoded length in bytes, known before decoding. Exact, without encoder delay or padding:
  //   WAVE, FLAC, WavPack, Monkey's Audio, ALAC: the container's sample count;
  //   Ogg Vorbis: the last granule position; M4A/MP4 AAC: the edit list or sample count;
  //   Musepack SV7/SV8: the header's sample count less the leading silence (libmpcdec);
  //   MP3 with a LAME/Xing gapless record: frames counted less the recorded delay/padding;
  //   WMA: counted by decoding (the container gives milliseconds only).
  // Exact for what the stream holds, where no field records the padding:
  //   MP3 without a gapless record: every frame; MP2: every frame less the 481-sample filter
  //   delay; raw AAC (ADTS, LC): every frame less the 1024-sample priming frame, the last
  //   frame's padding included.
  // A damaged or cut file may end before its length (never the other way for container
  // lengths: the decoder's excess is padding and is dropped).
  qint64 Length() const;
  // Bytes delivered so far.
  qint64 Position() const;
  double BytesToSeconds(qint64 ABytes) const;
  qint64 SecondsToBytes(double ASeconds) const;
  // True until the last byte has been delivered or decoding failed.
  bool IsActive() const;
  // Decodes up to ASize bytes (whole sample frames) into ABuffer and hands them to the
  // attached encoder unless it is paused. Returns the bytes delivered, 0 at the end, -1 on a
  // decoding failure (the stream is no longer active then).
  qint64 GetData(void *ABuffer, qint64 ASize);

  // From now on delivers ASampleRate and AChannels: resampled (libswresample, its soxr engine
  // when the library has it) and mixed down or up (mono to stereo at full level, stereo to
  // mono as the mean). Length and positions count the converted PCM. Only before the first
  // GetData; false when the conversion cannot be set up.
  bool ConvertTo(int ASampleRate, int AChannels);

  // The encoder attached to this stream, or nullptr.
  TAudioEncoder *Encoder() const { return FEncoder; }
  // esStopped when no encoder is attached or it has stopped.
  TEncodeState EncoderState() const;

private:
  friend class TAudioEncoder;
  explicit TDecodeStream(std::unique_ptr<TDecoderBackend> ABackend);
  std::unique_ptr<TDecoderBackend> FBackend;
  TAudioEncoder *FEncoder = nullptr; // borrowed; the encoder clears it when it moves
  qint64 FPosition = 0;
  bool FActive = true;
};

// A command line ready to start: program path and arguments, no shell involved.
struct TTranslatedCommand {
  QString Program;       // full path of the program found; empty when not found
  QStringList Arguments; // arguments after the program
  QString Name;          // the program's plain name, lower case without ".exe" ("lame")
  bool Found() const { return !Program.isEmpty(); }
};

// Turns the Windows-style command lines of encoders and gain tools into what runs here.
class TCommandLineTranslator {
public:
  TCommandLineTranslator() = delete;
  // Splits ACommandLine (quotes respected; an unquoted program path may contain spaces), finds
  // the program in AEncodersFolder under its Windows or Linux name, then on PATH, and adjusts
  // the switches the Linux builds want (flac --ignore-chunk-sizes, mpcenc --overwrite,
  // wavpack -y -i with -o for the output, "/r /c" style gain switches, wildcards expanded).
  // Every path of APaths that appears in double quotes stays one argument exactly as given,
  // whatever it contains (a double quote cannot otherwise survive the Windows quoting).
  static TTranslatedCommand Translate(const QString &ACommandLine, const QString &AEncodersFolder,
                                      const QStringList &APaths = {});
  // Full path of a program by its Windows or Linux name: AEncodersFolder first, then PATH.
  static QString FindProgram(const QString &AName, const QString &AEncodersFolder);
  // "lame" for "C:\x\LAME.EXE", "/usr/bin/lame" or "lame"; "oggenc" for "oggenc2.exe".
  static QString PlainName(const QString &AProgram);
};

class TPcmSink;

// An encoder fed with PCM: from the stream it is attached to (every GetData of that stream) or
// by explicit writes. Owned by the caller; not tied to any stream's lifetime.
class TAudioEncoder {
public:
  ~TAudioEncoder(); // stops (as Stop) when still running; to cancel, Kill first
  TAudioEncoder(const TAudioEncoder &) = delete;
  TAudioEncoder &operator=(const TAudioEncoder &) = delete;

  struct TOptions {
    bool WaveHeader = true; // a streamed WAVE header first on standard input
    QString LogFile;        // the process's stdout and stderr go here; empty: discarded
  };

  // Runs ACommand with the PCM on its standard input. nullptr with aeStart when the program
  // is missing or cannot be started.
  static std::unique_ptr<TAudioEncoder> StartCommand(TDecodeStream &AStream,
                                                     const TTranslatedCommand &ACommand,
                                                     TAudioError *AError = nullptr);
  static std::unique_ptr<TAudioEncoder> StartCommand(TDecodeStream &AStream,
                                                     const TTranslatedCommand &ACommand,
                                                     const TOptions &AOptions,
                                                     TAudioError *AError = nullptr);
  // Writes a PCM WAVE file itself (sizes fixed when stopped); a file whose RIFF size would pass
  // 32 bits becomes RF64. nullptr with aeCreate.
  static std::unique_ptr<TAudioEncoder> StartWave(TDecodeStream &AStream, const QString &AFilename,
                                                  TAudioError *AError = nullptr);
  // Encodes AAC in-process at ABitrate bits per second: ADTS for ".aac", MP4 otherwise.
  static std::unique_ptr<TAudioEncoder> StartAAC(TDecodeStream &AStream, const QString &AFilename,
                                                 int ABitrate, TAudioError *AError = nullptr);
  // The same without a stream: the format is given, data comes by Write (tests, conversions).
  static std::unique_ptr<TAudioEncoder> StartCommand(int ASampleRate, int AChannels,
                                                     const TTranslatedCommand &ACommand,
                                                     const TOptions &AOptions,
                                                     TAudioError *AError = nullptr);
  // AMaxRIFFSize: the largest RIFF size written as plain RIFF (lowered by tests).
  static std::unique_ptr<TAudioEncoder> StartWave(int ASampleRate, int AChannels,
                                                  const QString &AFilename,
                                                  TAudioError *AError = nullptr,
                                                  quint64 AMaxRIFFSize = 0xFFFFFFFFu);
  static std::unique_ptr<TAudioEncoder> StartAAC(int ASampleRate, int AChannels,
                                                 const QString &AFilename, int ABitrate,
                                                 TAudioError *AError = nullptr);

  int SampleRate() const { return FSampleRate; }
  int Channels() const { return FChannels; }

  // Moves to AStream. Refused (false, still detached from the old stream) when its sample
  // rate or channel count differs from the encoder's.
  bool SetChannel(TDecodeStream &AStream);
  // Detaches from the current stream (the stream stops feeding it).
  void Detach();
  // A paused encoder takes no data from its stream; explicit writes still go through.
  void SetPaused(bool APaused);
  // Explicit PCM (whole sample frames of the encoder's format). False when stopped or the
  // process died.
  bool Write(const void *AData, qint64 ASize);
  TEncodeState State() const;
  // The encoder process ended before Stop (crash, kill, or it quit early).
  bool ProcessDied() const;
  // Finishes the output: closes standard input and waits for the process, or completes the
  // file. Returns the process's exit code (0 for in-process writers on success, -1 when the
  // output failed or the process was killed by a signal). Idempotent.
  int Stop();
  // Ends the process group at once (cancel); safe from another thread. Stop still reaps it.
  void Kill();
  int ExitCode() const { return FExitCode; }
  qint64 BytesWritten() const { return FBytesWritten; }

private:
  TAudioEncoder(std::unique_ptr<TPcmSink> ASink, int ASampleRate, int AChannels);
  static std::unique_ptr<TAudioEncoder> Attach(std::unique_ptr<TAudioEncoder> AEncoder,
                                               TDecodeStream &AStream);
  friend class TDecodeStream;
  bool Feed(const void *AData, qint64 ASize); // from the attached stream

  std::unique_ptr<TPcmSink> FSink;
  TDecodeStream *FStream = nullptr; // borrowed
  int FSampleRate = 0;
  int FChannels = 0;
  std::atomic<bool> FPaused{false};
  bool FStopped = false;
  int FExitCode = 0;
  qint64 FBytesWritten = 0;
};

// WMA (wmav2 in ASF) writer fed with explicit 16-bit PCM.
class TWMAWriter {
public:
  ~TWMAWriter(); // closes when still open
  TWMAWriter(const TWMAWriter &) = delete;
  TWMAWriter &operator=(const TWMAWriter &) = delete;

  // ABitrate in bits per second (CBR; a value below 1000 is taken as a quality and mapped to
  // the nearest rate). nullptr with aeFormat (rate/channels/bitrate refused) or aeCreate.
  static std::unique_ptr<TWMAWriter> OpenFile(int AFrequency, int AChannels, int ABitrate,
                                              const QString &AFilename,
                                              TAudioError *AError = nullptr);
  // The format of the data Write gets; by default the writer's own. Data of another rate or
  // channel count is converted, so a source never plays at the wrong speed or as noise.
  bool SetInputFormat(int ASampleRate, int AChannels);
  // 16-bit interleaved PCM in the input format. False with LastError() aeHandle when closed
  // or aeUnknown when encoding failed.
  bool Write(const void *AData, qint64 ASize);
  // Flushes and finishes the file; false when that failed. Idempotent.
  bool Close();
  TAudioError LastError() const { return FLastError; }

  // Rates the encoder accepts for AFrequency/AChannels, in bits per second, highest first.
  // AFlags 0: constant bitrates; 0x10000 (VBR qualities): none, the encoder is CBR only.
  static QList<int> GetRates(int AFrequency, int AChannels, quint32 AFlags = 0);

private:
  class TImpl;
  explicit TWMAWriter(std::unique_ptr<TImpl> AImpl);
  std::unique_ptr<TImpl> FImpl;
  TAudioError FLastError = TAudioError::aeOK;
};
