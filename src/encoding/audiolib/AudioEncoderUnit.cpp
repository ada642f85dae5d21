/*
 * Delivers 16-bit PCM through TAudioEncoder to one of three sinks: an external encoder process
 * reading a pipe on its stdin, a WAVE file written directly, or the in-process AAC sink. The Start
 * functions check the format and build the sink; their stream overloads also attach the encoder to
 * a TDecodeStream, which then holds a back pointer to it. SetChannel, Detach and the destructor
 * keep the two pointers in step, so that a stream has at most one encoder. Write passes bytes to
 * the sink while it is alive, Feed drops them while paused, and Stop finishes the sink once and
 * keeps its result.
 */
#include "AudioLibraryInternal.h"

#include <QFile>
#include <QtEndian>

#include <mutex>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

QByteArray StreamedWaveHeader(int ASampleRate, int AChannels, quint32 ADataSize) {
  QByteArray H(44, '\0');
  char *P = H.data();
  const quint16 Align = quint16(AChannels * 2);
  std::memcpy(P, "RIFF", 4);
  // The value 0xFFFFFFFF marks an unknown length and is kept in both size fields. Any other size
  // gets the 36 bytes of header that follow the RIFF size field added; 1000 data bytes give a RIFF
  // size of 1036.
  qToLittleEndian<quint32>(ADataSize == 0xFFFFFFFFu ? ADataSize : ADataSize + 36, P + 4);
  std::memcpy(P + 8, "WAVEfmt ", 8);
  qToLittleEndian<quint32>(16, P + 16);
  qToLittleEndian<quint16>(1, P + 20); // PCM
  qToLittleEndian<quint16>(quint16(AChannels), P + 22);
  qToLittleEndian<quint32>(quint32(ASampleRate), P + 24);
  qToLittleEndian<quint32>(quint32(ASampleRate) * Align, P + 28);
  qToLittleEndian<quint16>(Align, P + 32);
  qToLittleEndian<quint16>(16, P + 34);
  std::memcpy(P + 36, "data", 4);
  qToLittleEndian<quint32>(ADataSize, P + 40);
  return H;
}

namespace {

// A process that quits early must not take us down with SIGPIPE; writes see EPIPE instead.
void IgnoreSigPipe() {
  static std::once_flag Once;
  // The setting is process-wide and only has to be made once, however many encoder processes are
  // started.
  std::call_once(Once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

class TProcessSink final : public TPcmSink {
public:
  ~TProcessSink() override {
    if (FPid > 0) {
      Kill();
      Finish();
    }
  }

  bool Start(const TTranslatedCommand &ACommand, const QString &ALogFile) {
    IgnoreSigPipe();
    int Pipe[2];
    // Both pipe ends close on exec. The dup2 onto descriptor 0 below gives the child a copy
    // without that flag, so only the encoder's stdin stays open.
    if (::pipe2(Pipe, O_CLOEXEC) != 0)
      return false;
    // A deep pipe lets the encoder run on its own core while we decode the next blocks.
    ::fcntl(Pipe[1], F_SETPIPE_SZ, 1 << 20);
    // A log that cannot be written must not keep the encoder from starting.
    QByteArray Log = QByteArrayLiteral("/dev/null");
    if (!ALogFile.isEmpty()) {
      // The log is opened once here only to test that it can be written; if it cannot, the child's
      // output goes to /dev/null instead.
      const int Fd = ::open(QFile::encodeName(ALogFile).constData(),
                            O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      if (Fd >= 0) {
        ::close(Fd);
        Log = QFile::encodeName(ALogFile);
      }
    }
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Pipe[0], 0);
    // The encoder's chatter goes to a file, so a full stderr pipe can never block it.
    posix_spawn_file_actions_addopen(&Actions, 1, Log.constData(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    // Stdout and stderr share the one log file.
    posix_spawn_file_actions_adddup2(&Actions, 1, 2);
    posix_spawnattr_t Attr;
    posix_spawnattr_init(&Attr);
    sigset_t Default, Empty;
    sigemptyset(&Default);
    // The child inherits SIGPIPE as ignored from this process, so it is reset to the default
    // action for the encoder, together with an empty signal mask.
    sigaddset(&Default, SIGPIPE);
    sigemptyset(&Empty);
    posix_spawnattr_setsigdefault(&Attr, &Default);
    posix_spawnattr_setsigmask(&Attr, &Empty);
    // With pgroup 0 the child's group id equals its pid, which is why Kill can signal the group as
    // minus that pid.
    posix_spawnattr_setpgroup(&Attr, 0); // its own group, so cancel ends it and its children
    posix_spawnattr_setflags(&Attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                        POSIX_SPAWN_SETPGROUP);
    const QByteArray Program = QFile::encodeName(ACommand.Program);
    std::vector<QByteArray> Args;
    Args.push_back(Program);
    for (const QString &A : ACommand.Arguments)
      Args.push_back(A.toLocal8Bit());
    std::vector<char *> Argv;
    for (QByteArray &A : Args)
      Argv.push_back(A.data());
    Argv.push_back(nullptr);
    pid_t Pid = -1;
    const int Res = ::posix_spawn(&Pid, Program.constData(), &Actions, &Attr, Argv.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    posix_spawnattr_destroy(&Attr);
    ::close(Pipe[0]);
    if (Res != 0) {
      ::close(Pipe[1]);
      return false;
    }
    FPid = Pid;
    FFd = Pipe[1];
    return true;
  }

  bool Write(const char *AData, qint64 ASize) override {
    while (ASize > 0 && FFd >= 0) {
      // Writes are split into pieces of at most 1 MiB. A short write moves the pointer on by what
      // was taken, and the loop goes on until every byte has gone.
      const ssize_t N = ::write(FFd, AData, size_t(std::min<qint64>(ASize, 1 << 20)));
      if (N < 0) {
        if (errno == EINTR)
          continue;
        FDied = true; // EPIPE: the process is gone
        return false;
      }
      AData += N;
      ASize -= N;
    }
    // After Finish has closed the pipe, a call writes nothing and returns false.
    return FFd >= 0;
  }

  bool Alive() override {
    if (FDied || FPid <= 0)
      return false;
    int Status = 0;
    // WNOHANG makes this a poll. A child found to have exited is reaped here and its status is
    // stored, so Finish does not wait for it again.
    const pid_t R = ::waitpid(FPid, &Status, WNOHANG);
    if (R == FPid) {
      FStatus = Status;
      FReaped = true;
      FDied = true;
    }
    return !FDied;
  }

  bool Died() const override { return FDied; }

  int Finish() override {
    // Closing the pipe gives the encoder end of input; the blocking wait after it lets the encoder
    // finish its file.
    if (FFd >= 0) {
      ::close(FFd);
      FFd = -1;
    }
    if (FPid > 0 && !FReaped) {
      int Status = 0;
      // The wait is repeated only when a signal interrupts it.
      while (::waitpid(FPid, &Status, 0) < 0 && errno == EINTR) {
      }
      FStatus = Status;
      FReaped = true;
    }
    FPid = -1;
    FKillPid.store(-1);
    // The result is the process's exit code, or -1 when a signal ended it.
    return WIFEXITED(FStatus) ? WEXITSTATUS(FStatus) : -1;
  }

  void Kill() override {
    const pid_t P = FKillPid.load();
    if (P > 0)
      ::kill(-P, SIGKILL);
  }

  // The pid is copied into an atomic separate from FPid, so Kill reads only this copy.
  void SetKillPid() { FKillPid.store(FPid); }

private:
  pid_t FPid = -1;
  std::atomic<pid_t> FKillPid{-1};
  int FFd = -1;
  int FStatus = 0;
  bool FReaped = false;
  bool FDied = false;
};

// PCM WAVE written by us; the sizes are filled in when the file is complete. A "JUNK" chunk
// keeps room for the "ds64" chunk of RF64, which a file whose data passes what 32-bit RIFF
// sizes hold becomes (EBU Tech 3306; ffmpeg and libsndfile read it).
class TWaveSink final : public TPcmSink {
public:
  explicit TWaveSink(quint64 AMaxRIFFSize) : FMaxRIFFSize(AMaxRIFFSize) {}
  ~TWaveSink() override {
    if (FFd >= 0)
      ::close(FFd);
  }

  // The header is 12 bytes of RIFF, a 36-byte JUNK or ds64 chunk, a 24-byte fmt chunk and the
  // 8-byte data chunk header: 80 bytes in all.
  static constexpr int KHeaderSize = 80;

  bool Open(const QString &AFilename, int ASampleRate, int AChannels) {
    FRate = ASampleRate;
    FChannels = AChannels;
    FFd = ::open(QFile::encodeName(AFilename).constData(),
                 O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (FFd < 0)
      return false;
    FBuffer.reserve(KBufferSize);
    const QByteArray H = Header(0);
    // The placeholder header goes through Write, which counts it in FData, so FData is reset to 0
    // afterwards to count audio bytes only.
    return Write(H.constData(), H.size()) && (FData = 0, true);
  }

  bool Write(const char *AData, qint64 ASize) override {
    if (FFailed || FFd < 0)
      return false;
    // FData counts bytes when they are accepted, before they reach the disk, so the final header
    // reflects everything passed in.
    FData += ASize;
    if (FBuffer.size() + size_t(ASize) > KBufferSize && !Flush())
      return false;
    // A block at least as large as the buffer is written straight to the file, after the buffered
    // bytes so that the order is kept.
    if (size_t(ASize) >= KBufferSize)
      return WriteAll(AData, size_t(ASize));
    FBuffer.insert(FBuffer.end(), AData, AData + ASize);
    return true;
  }

  bool Alive() override { return !FFailed && FFd >= 0; }

  int Finish() override {
    if (FFd < 0)
      return FFailed ? -1 : 0;
    bool Ok = Flush();
    const QByteArray H = Header(FData);
    // The final header overwrites the placeholder at offset 0 with the real sizes.
    Ok = Ok && ::pwrite(FFd, H.constData(), size_t(H.size()), 0) == H.size();
    Ok = ::close(FFd) == 0 && Ok;
    FFd = -1;
    FFailed = FFailed || !Ok;
    return FFailed ? -1 : 0;
  }

private:
  QByteArray Header(qint64 AData) const {
    QByteArray H(KHeaderSize, '\0');
    char *P = H.data();
    // The RIFF size covers everything after its own 8-byte field; 1000 data bytes give 72 + 1000 =
    // 1072.
    const quint64 RIFFSize = quint64(KHeaderSize - 8) + quint64(AData);
    // When the RIFF size exceeds FMaxRIFFSize, the file becomes RF64: its 32-bit size fields hold
    // 0xFFFFFFFF and the 64-bit sizes go in the ds64 chunk.
    const bool RF64 = RIFFSize > FMaxRIFFSize;
    const quint16 Align = quint16(FChannels * 2);
    std::memcpy(P, RF64 ? "RF64" : "RIFF", 4);
    qToLittleEndian<quint32>(RF64 ? 0xFFFFFFFFu : quint32(RIFFSize), P + 4);
    std::memcpy(P + 8, "WAVE", 4);
    std::memcpy(P + 12, RF64 ? "ds64" : "JUNK", 4);
    qToLittleEndian<quint32>(28, P + 16);
    if (RF64) {
      qToLittleEndian<quint64>(RIFFSize, P + 20);
      qToLittleEndian<quint64>(quint64(AData), P + 28);
      // The sample count is in frames: the data bytes divided by two bytes times the channel
      // count.
      qToLittleEndian<quint64>(quint64(AData) / Align, P + 36);
      qToLittleEndian<quint32>(0, P + 44); // no table of other chunk sizes
    }
    std::memcpy(P + 48, "fmt ", 4);
    qToLittleEndian<quint32>(16, P + 52);
    qToLittleEndian<quint16>(1, P + 56); // PCM
    qToLittleEndian<quint16>(quint16(FChannels), P + 58);
    qToLittleEndian<quint32>(quint32(FRate), P + 60);
    qToLittleEndian<quint32>(quint32(FRate) * Align, P + 64);
    qToLittleEndian<quint16>(Align, P + 68);
    qToLittleEndian<quint16>(16, P + 70);
    std::memcpy(P + 72, "data", 4);
    qToLittleEndian<quint32>(RF64 ? 0xFFFFFFFFu : quint32(AData), P + 76);
    return H;
  }

  static constexpr size_t KBufferSize = 1 << 20;
  bool Flush() {
    const bool Ok = WriteAll(FBuffer.data(), FBuffer.size());
    FBuffer.clear();
    return Ok;
  }
  bool WriteAll(const char *AData, size_t ASize) {
    while (ASize > 0) {
      const ssize_t N = ::write(FFd, AData, ASize);
      // A write interrupted by a signal is tried again; a failure or a zero-length write marks the
      // sink as failed for good.
      if (N < 0 && errno == EINTR)
        continue;
      if (N <= 0) {
        FFailed = true;
        return false;
      }
      AData += N;
      ASize -= size_t(N);
    }
    return true;
  }

  quint64 FMaxRIFFSize;
  int FFd = -1;
  int FRate = 0;
  int FChannels = 0;
  qint64 FData = 0;
  std::vector<char> FBuffer;
  bool FFailed = false;
};

} // namespace

TAudioEncoder::TAudioEncoder(std::unique_ptr<TPcmSink> ASink, int ASampleRate, int AChannels)
    : FSink(std::move(ASink)), FSampleRate(ASampleRate), FChannels(AChannels) {}

TAudioEncoder::~TAudioEncoder() {
  // Detaching first clears the stream's pointer to this encoder before the sink is finished.
  Detach();
  Stop();
}

std::unique_ptr<TAudioEncoder> TAudioEncoder::Attach(std::unique_ptr<TAudioEncoder> AEncoder,
                                                     TDecodeStream &AStream) {
  // If the stream's format does not match, SetChannel fails and the encoder is returned anyway,
  // started but attached to no stream.
  if (AEncoder)
    AEncoder->SetChannel(AStream);
  return AEncoder;
}

std::unique_ptr<TAudioEncoder> TAudioEncoder::StartCommand(TDecodeStream &AStream,
                                                           const TTranslatedCommand &ACommand,
                                                           TAudioError *AError) {
  return StartCommand(AStream, ACommand, TOptions(), AError);
}

std::unique_ptr<TAudioEncoder> TAudioEncoder::StartCommand(TDecodeStream &AStream,
                                                           const TTranslatedCommand &ACommand,
                                                           const TOptions &AOptions,
                                                           TAudioError *AError) {
  return Attach(StartCommand(AStream.SampleRate(), AStream.Channels(), ACommand, AOptions, AError),
                AStream);
}

std::unique_ptr<TAudioEncoder> TAudioEncoder::StartWave(TDecodeStream &AStream,
                                                        const QString &AFilename,
                                                        TAudioError *AError) {
  return Attach(StartWave(AStream.SampleRate(), AStream.Channels(), AFilename, AError), AStream);
}

std::unique_ptr<TAudioEncoder> TAudioEncoder::StartAAC(TDecodeStream &AStream,
                                                       const QString &AFilename, int ABitrate,
                                                       TAudioError *AError) {
  return Attach(StartAAC(AStream.SampleRate(), AStream.Channels(), AFilename, ABitrate, AError),
                AStream);
}

std::unique_ptr<TAudioEncoder> TAudioEncoder::StartCommand(int ASampleRate, int AChannels,
                                                           const TTranslatedCommand &ACommand,
                                                           const TOptions &AOptions,
                                                           TAudioError *AError) {
  auto Fail = [AError](TAudioError ACode) {
    if (AError)
      *AError = ACode;
    return std::unique_ptr<TAudioEncoder>();
  };
  if (ASampleRate <= 0 || AChannels <= 0)
    return Fail(TAudioError::aeFormat);
  if (!ACommand.Found())
    return Fail(TAudioError::aeStart);
  auto Sink = std::make_unique<TProcessSink>();
  if (!Sink->Start(ACommand, AOptions.LogFile))
    return Fail(TAudioError::aeStart);
  // Kill can only reach the process once the pid has been stored here.
  Sink->SetKillPid();
  std::unique_ptr<TAudioEncoder> E(new TAudioEncoder(std::move(Sink), ASampleRate, AChannels));
  if (AOptions.WaveHeader) {
    // The header is written with unknown sizes, since the amount of audio is not known when the
    // process starts.
    const QByteArray H = StreamedWaveHeader(ASampleRate, AChannels);
    E->FSink->Write(H.constData(), H.size());
  }
  if (AError)
    *AError = TAudioError::aeOK;
  return E;
}

std::unique_ptr<TAudioEncoder> TAudioEncoder::StartWave(int ASampleRate, int AChannels,
                                                        const QString &AFilename,
                                                        TAudioError *AError, quint64 AMaxRIFFSize) {
  auto Sink = std::make_unique<TWaveSink>(AMaxRIFFSize);
  if (ASampleRate <= 0 || AChannels <= 0 || !Sink->Open(AFilename, ASampleRate, AChannels)) {
    if (AError)
      *AError = ASampleRate <= 0 || AChannels <= 0 ? TAudioError::aeFormat : TAudioError::aeCreate;
    return nullptr;
  }
  if (AError)
    *AError = TAudioError::aeOK;
  return std::unique_ptr<TAudioEncoder>(new TAudioEncoder(std::move(Sink), ASampleRate, AChannels));
}

std::unique_ptr<TAudioEncoder> TAudioEncoder::StartAAC(int ASampleRate, int AChannels,
                                                       const QString &AFilename, int ABitrate,
                                                       TAudioError *AError) {
  auto Sink = CreateAACSink(AFilename, ASampleRate, AChannels, ABitrate);
  if (!Sink) {
    if (AError)
      *AError = TAudioError::aeCreate;
    return nullptr;
  }
  if (AError)
    *AError = TAudioError::aeOK;
  return std::unique_ptr<TAudioEncoder>(new TAudioEncoder(std::move(Sink), ASampleRate, AChannels));
}

bool TAudioEncoder::SetChannel(TDecodeStream &AStream) {
  // The encoder is detached first, so a failed call leaves it attached to no stream.
  Detach();
  if (FStopped || AStream.SampleRate() != FSampleRate || AStream.Channels() != FChannels)
    return false;
  // The stream's previous encoder is unhooked, so each stream feeds at most one encoder.
  if (AStream.FEncoder)
    AStream.FEncoder->Detach();
  AStream.FEncoder = this;
  FStream = &AStream;
  return true;
}

void TAudioEncoder::Detach() {
  if (FStream) {
    FStream->FEncoder = nullptr;
    FStream = nullptr;
  }
}

void TAudioEncoder::SetPaused(bool APaused) { FPaused.store(APaused); }

bool TAudioEncoder::Write(const void *AData, qint64 ASize) {
  // Once the sink is no longer alive, for example because the process has exited, every Write
  // returns false.
  if (FStopped || ASize < 0 || !FSink->Alive())
    return false;
  if (!FSink->Write(static_cast<const char *>(AData), ASize))
    return false;
  FBytesWritten += ASize;
  return true;
}

bool TAudioEncoder::Feed(const void *AData, qint64 ASize) {
  // While paused, data is dropped but reported as accepted, so the caller keeps decoding without
  // treating the pause as a failure.
  if (FPaused.load())
    return true;
  return Write(AData, ASize);
}

TEncodeState TAudioEncoder::State() const {
  if (FStopped || !FSink->Alive())
    return TEncodeState::esStopped;
  return FPaused.load() ? TEncodeState::esPaused : TEncodeState::esRunning;
}

bool TAudioEncoder::ProcessDied() const { return FSink->Died(); }

int TAudioEncoder::Stop() {
  // Only the first call finishes the sink; later calls return the same stored exit code.
  if (!FStopped) {
    Detach();
    FExitCode = FSink->Finish();
    FStopped = true;
  }
  return FExitCode;
}

void TAudioEncoder::Kill() { FSink->Kill(); }
