#include "SWCallStackUnit.h"

#include <QFileInfo>

#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#ifdef SW_HAVE_LIBBACKTRACE
#include SW_BACKTRACE_H
#endif

namespace {

#ifdef SW_HAVE_LIBBACKTRACE
void IgnoreError(void *, const char *, int) {}

// libbacktrace reads the debug information once and keeps it; the state is meant to live for
// the whole program.
backtrace_state *DebugInfo() {
  static backtrace_state *State = backtrace_create_state(nullptr, 1, IgnoreError, nullptr);
  return State;
}

struct TPCInfo {
  QString File;
  QString Function;
  int Line = 0;
};

// Called once per function at the address: inlined calls first, from the innermost outwards.
int OnPCInfo(void *AData, uintptr_t, const char *AFile, int ALine, const char *AFunction) {
  if (!AFile && !AFunction)
    return 0;
  auto *Infos = static_cast<std::vector<TPCInfo> *>(AData);
  Infos->push_back({AFile ? QString::fromLocal8Bit(AFile) : QString(),
                    AFunction ? TSWCallStack::Demangle(AFunction) : QString(), ALine});
  return 0;
}

void OnSymInfo(void *AData, uintptr_t, const char *ASymbol, uintptr_t, uintptr_t) {
  auto *Name = static_cast<QString *>(AData);
  if (ASymbol)
    *Name = TSWCallStack::Demangle(ASymbol);
}
#endif

} // namespace

bool TSWCallStack::HasSourceLines() {
#ifdef SW_HAVE_LIBBACKTRACE
  return DebugInfo() != nullptr;
#else
  return false;
#endif
}

QString TSWCallStack::Demangle(const char *AName) {
  if (!AName || !*AName)
    return {};
  int Status = 0;
  char *Plain = abi::__cxa_demangle(AName, nullptr, nullptr, &Status);
  const QString Result = QString::fromUtf8(Status == 0 && Plain ? Plain : AName);
  std::free(Plain);
  return Result;
}

// Not inlined: the frame this function skips must be its own.
__attribute__((noinline)) std::vector<void *> TSWCallStack::CaptureAddresses(int ASkip, int AMax) {
  AMax = qBound(0, AMax, MaxFrames);
  ASkip = qMax(0, ASkip);
  void *Frames[MaxFrames + 32];
  const int Count = ::backtrace(Frames, qMin(AMax + ASkip + 1, int(std::size(Frames))));
  std::vector<void *> Result;
  // Frame 0 is this function.
  for (int I = 1 + ASkip; I < Count && int(Result.size()) < AMax; ++I)
    Result.push_back(Frames[I]);
  return Result;
}

std::vector<TSWCallStackEntry> TSWCallStack::Resolve(const std::vector<void *> &AAddresses) {
  std::vector<TSWCallStackEntry> Result;
  for (void *Address : AAddresses) {
    TSWCallStackEntry E;
    E.Address = reinterpret_cast<quintptr>(Address);
    // A return address points after the call; one byte back is still inside it.
    const quintptr Lookup = E.Address > 0 ? E.Address - 1 : 0;
    Dl_info Info{};
    if (::dladdr(reinterpret_cast<void *>(Lookup), &Info) != 0) {
      if (Info.dli_fname)
        E.Module = QFileInfo(QString::fromLocal8Bit(Info.dli_fname)).fileName();
      E.Function = Demangle(Info.dli_sname);
    }
#ifdef SW_HAVE_LIBBACKTRACE
    if (backtrace_state *State = DebugInfo()) {
      std::vector<TPCInfo> Infos;
      backtrace_pcinfo(State, Lookup, OnPCInfo, IgnoreError, &Infos);
      if (E.Function.isEmpty())
        backtrace_syminfo(State, Lookup, OnSymInfo, IgnoreError, &E.Function);
      // Inlined calls become frames of their own, as they are in the source.
      for (size_t I = 0; I < Infos.size(); ++I) {
        TSWCallStackEntry Frame = E;
        Frame.UnitName = Infos[I].File.isEmpty() ? E.Module : QFileInfo(Infos[I].File).fileName();
        Frame.Line = Infos[I].Line;
        // The debug information may name a function without its scope; the symbol table
        // names the frame's own function in full, so it wins for the outermost entry.
        const bool Outermost = I + 1 == Infos.size();
        if (!Infos[I].Function.isEmpty() && (!Outermost || Frame.Function.isEmpty()))
          Frame.Function = Infos[I].Function;
        SplitFunction(Frame.Function, Frame.ClassName, Frame.Procedure);
        if (I + 1 < Infos.size())
          Result.push_back(std::move(Frame));
        else
          E = std::move(Frame);
      }
    }
#endif
    if (E.UnitName.isEmpty())
      E.UnitName = E.Module;
    SplitFunction(E.Function, E.ClassName, E.Procedure);
    Result.push_back(std::move(E));
  }
  if (Result.size() > size_t(MaxFrames))
    Result.resize(size_t(MaxFrames));
  return Result;
}

__attribute__((noinline)) std::vector<TSWCallStackEntry> TSWCallStack::Capture(int ASkip, int AMax) {
  return Resolve(CaptureAddresses(ASkip + 1, AMax));
}

QString TSWCallStack::Text(const std::vector<TSWCallStackEntry> &AEntries) {
  QString Result;
  int N = 0;
  for (const TSWCallStackEntry &E : AEntries) {
    Result += QStringLiteral("#%1 %2: %3").arg(N++).arg(E.Module.isEmpty() ? QStringLiteral("?") : E.Module,
                                                     E.Function.isEmpty()
                                                         ? QStringLiteral("0x") + QString::number(E.Address, 16)
                                                         : E.Function);
    if (E.Line > 0)
      Result += QStringLiteral(" (%1:%2)").arg(E.UnitName).arg(E.Line);
    Result += QLatin1Char('\n');
  }
  return Result;
}

void TSWCallStack::SplitFunction(const QString &AFunction, QString &AClassName, QString &AProcedure) {
  AClassName.clear();
  AProcedure.clear();
  // The name ends where its parameter list starts: the first "(" outside template brackets
  // whose group is not followed by "::" ("(anonymous namespace)::", "Run()::{lambda()#1}::").
  qsizetype End = AFunction.size();
  int Angle = 0;
  for (qsizetype I = 0; I < AFunction.size(); ++I) {
    const QChar C = AFunction.at(I);
    if (C == QLatin1Char('<') || C == QLatin1Char('{'))
      ++Angle;
    else if ((C == QLatin1Char('>') || C == QLatin1Char('}')) && Angle > 0)
      --Angle;
    else if (C == QLatin1Char('(') && Angle == 0) {
      if (QStringView(AFunction).left(I).endsWith(QLatin1String("operator")) &&
          QStringView(AFunction).mid(I).startsWith(QLatin1String("()"))) {
        ++I;
        continue;
      }
      qsizetype Close = I;
      for (int Depth = 0; Close < AFunction.size(); ++Close) {
        if (AFunction.at(Close) == QLatin1Char('('))
          ++Depth;
        else if (AFunction.at(Close) == QLatin1Char(')') && --Depth == 0)
          break;
      }
      if (QStringView(AFunction).mid(Close + 1).startsWith(QLatin1String("::"))) {
        I = Close;
        continue;
      }
      End = I;
      break;
    }
  }
  QString Name = AFunction.left(End).trimmed();
  // Template functions come with their return type in front ("void ns::f<int>").
  qsizetype Space = -1;
  int Depth = 0;
  for (qsizetype I = 0; I < Name.size(); ++I) {
    const QChar C = Name.at(I);
    if (C == QLatin1Char('<') || C == QLatin1Char('(') || C == QLatin1Char('{'))
      ++Depth;
    else if ((C == QLatin1Char('>') || C == QLatin1Char(')') || C == QLatin1Char('}')) && Depth > 0)
      --Depth;
    else if (C == QLatin1Char(' ') && Depth == 0 && !QStringView(Name).left(I).endsWith(QLatin1String("operator")))
      Space = I;
  }
  if (Space > 0)
    Name = Name.mid(Space + 1);
  // The scope ends at the last "::" outside template brackets.
  qsizetype Split = -1;
  Angle = 0;
  for (qsizetype I = 0; I + 1 < Name.size(); ++I) {
    const QChar C = Name.at(I);
    if (C == QLatin1Char('<') || C == QLatin1Char('{') || C == QLatin1Char('('))
      ++Angle;
    else if ((C == QLatin1Char('>') || C == QLatin1Char('}') || C == QLatin1Char(')')) && Angle > 0)
      --Angle;
    else if (Angle == 0 && C == QLatin1Char(':') && Name.at(I + 1) == QLatin1Char(':'))
      Split = I;
  }
  if (Split < 0) {
    AProcedure = Name;
    return;
  }
  AClassName = Name.left(Split);
  AProcedure = Name.mid(Split + 2);
}
