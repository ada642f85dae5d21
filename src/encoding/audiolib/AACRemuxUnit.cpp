// Joining AAC files by moving their packets into one MP4 file, without decoding them.
#include "AACRemuxUnit.h"

#include "AudioLibraryInternal.h"
#include "PMKM4AEditListUnit.h"
#include "SWSafeFileUnit.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/bsf.h>
#include <libavutil/channel_layout.h>
}

namespace {

struct TBSFFree {
  void operator()(AVBSFContext *p) const { av_bsf_free(&p); }
};
using TBSFPtr = std::unique_ptr<AVBSFContext, TBSFFree>;
struct TAVFormatOutputFree {
  void operator()(AVFormatContext *p) const {
    if (p->pb)
      avio_closep(&p->pb);
    avformat_free_context(p);
  }
};
using TAVFormatOutputPtr = std::unique_ptr<AVFormatContext, TAVFormatOutputFree>;

// The containers AAC sources come in: MP4 family and ADTS. ARawSamples: an MP4 file's samples
// as its sample table holds them, its edit list not applied (the join carries it over itself).
TAVFormatInputPtr OpenSource(const QString &AFilename, int &AStream, bool ARawSamples = false) {
  QuietLibraryLog();
  AVDictionary *Opts = nullptr;
  av_dict_set(&Opts, "format_whitelist", "mov,mp4,m4a,aac", 0);
  av_dict_set(&Opts, "protocol_whitelist", "file", 0);
  if (ARawSamples)
    av_dict_set(&Opts, "ignore_editlist", "1", 0);
  AVFormatContext *Ctx = nullptr;
  const int Res = avformat_open_input(&Ctx, AVFileUrl(AFilename).constData(), nullptr, &Opts);
  av_dict_free(&Opts);
  if (Res < 0)
    return nullptr;
  TAVFormatInputPtr Input(Ctx);
  if (avformat_find_stream_info(Ctx, nullptr) < 0)
    return nullptr;
  AStream = av_find_best_stream(Ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (AStream < 0 || Ctx->streams[AStream]->codecpar->codec_id != AV_CODEC_ID_AAC)
    return nullptr;
  return Input;
}

bool IsADTS(const AVFormatContext *AInput) { return std::strcmp(AInput->iformat->name, "aac") == 0; }

QString ProfileName(int AProfile) {
  switch (AProfile) {
  case FF_PROFILE_AAC_MAIN:
    return QStringLiteral("AAC Main");
  case FF_PROFILE_AAC_LOW:
    return QStringLiteral("AAC LC");
  case FF_PROFILE_AAC_SSR:
    return QStringLiteral("AAC SSR");
  case FF_PROFILE_AAC_LTP:
    return QStringLiteral("AAC LTP");
  case FF_PROFILE_AAC_HE:
    return QStringLiteral("HE-AAC");
  case FF_PROFILE_AAC_HE_V2:
    return QStringLiteral("HE-AAC v2");
  default:
    return QStringLiteral("AAC (profile %1)").arg(AProfile);
  }
}

} // namespace

QString TAACCopyFormat::Text() const {
  return QStringLiteral("%1, %2 Hz, %3 channel(s)").arg(ProfileName(Profile)).arg(SampleRate).arg(Channels);
}

struct TAACRemuxer::TImpl {
  TAVFormatOutputPtr Output;
  AVStream *Stream = nullptr;
  bool HeaderWritten = false;
  qint64 NextDts = 0; // in samples: where the next source's first packet goes in the media
  // The result's edit list: every source's own edits (its priming and end left out), where its
  // media went.
  std::vector<TM4AEdit> Edits;
  QString Filename;
  // Its pages go to the disk as it grows (QFile: a descriptor of its own on the result).
  QFile Pages;
  TSWEarlyWriteback Writeback;
  void SendPages() {
    AVIOContext *Pb = Output ? Output->pb : nullptr;
    if (!Pb || !Pages.isOpen() || !Writeback.Due(avio_tell(Pb)))
      return;
    avio_flush(Pb);
    Writeback.Start(Pages.handle(), avio_tell(Pb));
  }
};

TAACRemuxer::TAACRemuxer() : FImpl(std::make_unique<TImpl>()) {}
TAACRemuxer::~TAACRemuxer() = default;

bool TAACRemuxer::ReadFormat(const QString &AFilename, TAACCopyFormat &AFormat, QString *AWhy) {
  AFormat = {};
  int Index = -1;
  const TAVFormatInputPtr Input = OpenSource(AFilename, Index);
  if (!Input) {
    if (AWhy)
      *AWhy = QFileInfo::exists(AFilename) ? QStringLiteral("is not AAC audio") : QStringLiteral("cannot be read");
    return false;
  }
  const AVCodecParameters *P = Input->streams[Index]->codecpar;
  AFormat.Profile = P->profile;
  AFormat.SampleRate = P->sample_rate;
  AFormat.Channels = P->ch_layout.nb_channels;
  return true;
}

QString TAACRemuxer::CheckSources(const QStringList &ASources) {
  if (ASources.isEmpty())
    return QStringLiteral("There are no sources.");
  TAACCopyFormat First;
  for (int I = 0; I < ASources.size(); ++I) {
    TAACCopyFormat Format;
    QString Why;
    if (!ReadFormat(ASources[I], Format, &Why))
      return QStringLiteral("%1 %2.").arg(ASources[I], Why);
    if (I == 0) {
      First = Format;
      continue;
    }
    QStringList Diff;
    if (Format.Profile != First.Profile)
      Diff << QStringLiteral("%1, not %2").arg(ProfileName(Format.Profile), ProfileName(First.Profile));
    if (Format.SampleRate != First.SampleRate)
      Diff << QStringLiteral("%1 Hz, not %2 Hz").arg(Format.SampleRate).arg(First.SampleRate);
    if (Format.Channels != First.Channels)
      Diff << QStringLiteral("%1 channel(s), not %2").arg(Format.Channels).arg(First.Channels);
    if (!Diff.isEmpty())
      return QStringLiteral("%1 differs from %2: %3.").arg(ASources[I], ASources[0], Diff.join(QStringLiteral("; ")));
  }
  return {};
}

bool TAACRemuxer::Open(const QString &AFilename, const QString &AFirstSource, QString *AError) {
  const auto Fail = [AError](const QString &AText) {
    if (AError)
      *AError = AText;
    return false;
  };
  int Index = -1;
  const TAVFormatInputPtr Input = OpenSource(AFirstSource, Index);
  if (!Input)
    return Fail(QStringLiteral("not AAC audio"));
  // M4A and M4B go through the muxer that writes their brands.
  const QString Ext = QFileInfo(AFilename).suffix().toLower();
  const char *Muxer = Ext == QLatin1String("m4a") || Ext == QLatin1String("m4b") ? "ipod" : "mp4";
  AVFormatContext *Ctx = nullptr;
  if (avformat_alloc_output_context2(&Ctx, nullptr, Muxer, nullptr) < 0 || !Ctx)
    return Fail(QStringLiteral("The MP4 writer could not be set up."));
  FImpl->Output.reset(Ctx);
  FImpl->Filename = AFilename;
  AVStream *St = avformat_new_stream(Ctx, nullptr);
  if (!St || avcodec_parameters_copy(St->codecpar, Input->streams[Index]->codecpar) < 0)
    return Fail(QStringLiteral("The MP4 writer could not be set up."));
  St->codecpar->codec_tag = 0;
  AVCodecParameters *P = St->codecpar;
  if (P->extradata_size < 2) {
    // ADTS keeps its configuration in every frame header; MP4 wants it once: object type,
    // sampling frequency index and channel configuration.
    static const int Rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                22050, 16000, 12000, 11025, 8000,  7350};
    const int RateIndex = int(std::find(std::begin(Rates), std::end(Rates), P->sample_rate) - std::begin(Rates));
    const int Channels = P->ch_layout.nb_channels;
    if (RateIndex >= 13 || Channels < 1 || Channels > 7 || P->profile < 0)
      return Fail(QStringLiteral("The AAC configuration of the first source is not known."));
    av_freep(&P->extradata);
    P->extradata = static_cast<uint8_t *>(av_mallocz(2 + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!P->extradata)
      return Fail(QStringLiteral("Out of memory."));
    const int ObjectType = P->profile + 1;
    P->extradata[0] = uint8_t((ObjectType << 3) | (RateIndex >> 1));
    P->extradata[1] = uint8_t(((RateIndex & 1) << 7) | (Channels << 3));
    P->extradata_size = 2;
  }
  St->time_base = AVRational{1, P->sample_rate};
  FImpl->Stream = St;
  if (avio_open(&Ctx->pb, AVFileUrl(AFilename).constData(), AVIO_FLAG_WRITE) < 0)
    return Fail(QStringLiteral("The joined file could not be created."));
  FImpl->Pages.setFileName(AFilename);
  (void)FImpl->Pages.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  // An audiobook says so in its file type. The movie counts in samples, so the edit list
  // written at the end holds every source's length exactly.
  AVDictionary *Opts = nullptr;
  if (Ext == QLatin1String("m4b"))
    av_dict_set(&Opts, "brand", "M4B ", 0);
  av_dict_set_int(&Opts, "movie_timescale", P->sample_rate, 0);
  const int Header = avformat_write_header(Ctx, &Opts);
  av_dict_free(&Opts);
  if (Header < 0)
    return Fail(QStringLiteral("The joined file could not be written."));
  FImpl->HeaderWritten = true;
  return true;
}

bool TAACRemuxer::AppendSource(const QString &AFilename, const std::function<bool(double)> &AProgress, qint64 *ASamples,
                               QString *AError) {
  if (ASamples)
    *ASamples = 0;
  const auto Fail = [AError](const QString &AText) {
    if (AError)
      *AError = AText;
    return false;
  };
  if (!FImpl->HeaderWritten)
    return Fail(QStringLiteral("The joined file could not be written."));
  int Index = -1;
  const TAVFormatInputPtr Input = OpenSource(AFilename, Index, true);
  if (!Input)
    return Fail(QStringLiteral("not AAC audio"));
  AVStream *In = Input->streams[Index];
  const int Rate = FImpl->Stream->codecpar->sample_rate;
  // What of an MP4 source plays: its own edit list (a joined book has an entry per part).
  std::vector<TM4AEdit> OwnEdits;
  if (!IsADTS(Input.get())) {
    QFile File(AFilename);
    if (File.open(QIODevice::ReadOnly) && !TM4AEditList::Read(File, OwnEdits))
      OwnEdits.clear();
  }
  // ADTS frame headers go; the packets are the raw frames MP4 keeps.
  TBSFPtr Filter;
  if (IsADTS(Input.get())) {
    const AVBitStreamFilter *F = av_bsf_get_by_name("aac_adtstoasc");
    AVBSFContext *B = nullptr;
    if (!F || av_bsf_alloc(F, &B) < 0)
      return Fail(QStringLiteral("The ADTS frames could not be read."));
    Filter.reset(B);
    if (avcodec_parameters_copy(B->par_in, In->codecpar) < 0 || (B->time_base_in = In->time_base, av_bsf_init(B)) < 0)
      return Fail(QStringLiteral("The ADTS frames could not be read."));
  }
  const qint64 Duration = Input->duration > 0 ? Input->duration : 0;
  TAVPacketPtr Packet(av_packet_alloc());
  // Every sample of the source goes into the media, in order, from where the one before ended;
  // what of it plays is said by the edit list.
  const qint64 Start = FImpl->NextDts;
  qint64 FirstDts = AV_NOPTS_VALUE;
  qint64 Priming = 0;
  qint64 End = Start;
  bool Stopped = false;
  const auto Write = [&](AVPacket *APacket) -> bool {
    // Source time to samples; every source's first packet goes where the one before it ended.
    const qint64 Dts = APacket->dts != AV_NOPTS_VALUE ? APacket->dts : APacket->pts;
    const qint64 Samples = av_rescale_q(Dts, In->time_base, AVRational{1, Rate});
    if (FirstDts == AV_NOPTS_VALUE) {
      FirstDts = Samples;
      Priming = std::max<qint64>(0, -Samples);
    }
    const qint64 Length =
        APacket->duration > 0 ? av_rescale_q(APacket->duration, In->time_base, AVRational{1, Rate}) : 1024;
    const qint64 At = Start + Samples - FirstDts;
    APacket->stream_index = 0;
    APacket->dts = APacket->pts = At;
    APacket->duration = Length;
    APacket->pos = -1;
    // Skip counts and other side data of the source do not hold in the joined stream.
    av_packet_free_side_data(APacket);
    End = std::max(End, At + Length);
    av_packet_rescale_ts(APacket, AVRational{1, Rate}, FImpl->Stream->time_base);
    return av_write_frame(FImpl->Output.get(), APacket) >= 0;
  };
  // What the source adds to the result: the stretches of its media its own edit list plays (its
  // priming left out, a joined book's parts each), or all of it without one (ADTS), where its
  // media landed; also when it stops part way.
  const auto Account = [&]() {
    qint64 Real = 0;
    const auto Play = [&](qint64 AFrom, quint64 ALength) {
      const qint64 From = Start + AFrom;
      if (AFrom < 0 || From >= End)
        return;
      const qint64 Length = qint64(std::min<quint64>(ALength, quint64(End - From)));
      FImpl->Edits.push_back(TM4AEdit{From, quint64(Length)});
      Real += Length;
    };
    if (OwnEdits.empty())
      Play(Priming, ~quint64(0));
    for (const TM4AEdit &E : OwnEdits)
      Play(E.MediaTime, E.Duration);
    FImpl->NextDts = End;
    if (ASamples)
      *ASamples = Real;
  };
  // An MP4 source's samples but the last are read from its index in long runs, far faster than
  // one packet at a time; the last goes through the demuxer, which knows its duration.
  if (!Filter) {
    const int Count = avformat_index_get_entries_count(In);
    const auto Entry = [In](int AIndex) { return avformat_index_get_entry(In, AIndex); };
    TAVPacketPtr Sample(av_packet_alloc());
    QByteArray Run;
    int I = 0;
    while (Sample && I + 1 < Count) {
      // Samples that follow each other in the file, up to a megabyte.
      const AVIndexEntry *First = Entry(I);
      int J = I;
      qint64 Bytes = 0;
      while (J + 1 < Count) {
        const AVIndexEntry *E = Entry(J);
        const AVIndexEntry *Next = Entry(J + 1);
        if (!E || !Next || E->size <= 0 || E->pos != First->pos + Bytes || Next->timestamp <= E->timestamp ||
            (J > I && Bytes + E->size > (1 << 20)))
          break;
        Bytes += E->size;
        ++J;
      }
      if (J == I)
        break;
      Run.resize(Bytes);
      auto *Data = reinterpret_cast<uint8_t *>(Run.data());
      if (avio_seek(Input->pb, First->pos, SEEK_SET) < 0 || avio_read(Input->pb, Data, int(Bytes)) != Bytes) {
        Account();
        return Fail(QStringLiteral("it could not be read"));
      }
      for (qint64 At = 0; I < J; ++I) {
        const AVIndexEntry *E = Entry(I);
        Sample->data = Data + At;
        Sample->size = E->size;
        Sample->stream_index = Index;
        Sample->dts = Sample->pts = E->timestamp;
        Sample->duration = Entry(I + 1)->timestamp - E->timestamp;
        Sample->flags = ((E->flags & AVINDEX_KEYFRAME) ? AV_PKT_FLAG_KEY : 0) |
                        ((E->flags & AVINDEX_DISCARD_FRAME) ? AV_PKT_FLAG_DISCARD : 0);
        At += E->size;
        if (!Write(Sample.get())) {
          Sample->data = nullptr;
          Account();
          return Fail(QStringLiteral("The joined file could not be written."));
        }
      }
      Sample->data = nullptr;
      Sample->size = 0;
      FImpl->SendPages();
      const double Done = Count > 0 ? double(I) / Count : 0.0;
      if (AProgress && !AProgress(Done)) {
        Account();
        return Fail(QStringLiteral("stopped"));
      }
    }
    // The demuxer goes on from the first sample not copied.
    if (I > 0 && av_seek_frame(Input.get(), Index, Entry(I)->timestamp, AVSEEK_FLAG_ANY) < 0) {
      Account();
      return Fail(QStringLiteral("it could not be read"));
    }
  }
  qint64 Packets = 0;
  while (av_read_frame(Input.get(), Packet.get()) >= 0) {
    if (Packet->stream_index != Index) {
      av_packet_unref(Packet.get());
      continue;
    }
    const double Done = Duration > 0 && Packet->pts != AV_NOPTS_VALUE
                            ? double(av_rescale_q(Packet->pts, In->time_base, AV_TIME_BASE_Q)) / Duration
                            : 0.0;
    bool Ok = true;
    if (Filter) {
      Ok = av_bsf_send_packet(Filter.get(), Packet.get()) >= 0;
      while (Ok && av_bsf_receive_packet(Filter.get(), Packet.get()) >= 0) {
        Ok = Write(Packet.get());
        av_packet_unref(Packet.get());
      }
    } else {
      Ok = Write(Packet.get());
    }
    av_packet_unref(Packet.get());
    if (!Ok) {
      Account();
      return Fail(QStringLiteral("The joined file could not be written."));
    }
    if (Packets % 256 == 0)
      FImpl->SendPages();
    // Every 64 packets (about 1.5 s of audio) is often enough for a progress bar and a pause.
    if (AProgress && ++Packets % 64 == 0 && !AProgress(std::clamp(Done, 0.0, 1.0))) {
      Stopped = true;
      break;
    }
  }
  Account();
  if (Stopped)
    return Fail(QStringLiteral("stopped"));
  return true;
}

bool TAACRemuxer::Finish(QString *AError) {
  const auto Fail = [AError](const QString &AText) {
    if (AError)
      *AError = AText;
    return false;
  };
  if (!FImpl->HeaderWritten || av_write_trailer(FImpl->Output.get()) < 0)
    return Fail(QStringLiteral("The joined file could not be completed."));
  FImpl->HeaderWritten = false;
  // Closed first: the edit list goes into the movie atom the writer has just put at the end.
  FImpl->Output.reset();
  QString Why;
  if (!TM4AEditList::Write(FImpl->Filename, FImpl->Edits, &Why))
    return Fail(QStringLiteral("The joined file could not be completed: %1.").arg(Why));
  return true;
}
