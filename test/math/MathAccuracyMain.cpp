//===- MathAccuracyMain.cpp - vx-mathacc: the accuracy table --------------===//
//
//   vx-mathacc [--count N] [--threads N] [--function NAME]...
//     the CI run: every special value and boundary plus a stratified
//     sample of N inputs (2^20 by default) per function;
//   vx-mathacc --exhaustive [--part K/N] [--table FILE] [--function NAME]...
//     every float input of the one-argument functions (or part K of N of
//     them), scored against the host's double libm with MPFR near rounding
//     boundaries; each part's rows are appended to FILE;
//   vx-mathacc --show FILE
//     the table of the parts saved in FILE, merged;
//   vx-mathacc --end-to-end VXC [--relaxed] [--count N] [--function NAME]...
//     kernels of the one- to three-operand functions through VXC --run on
//     the emulator, which must give the bench's results bit for bit; with
//     --relaxed compiled with -cl-fast-relaxed-math and held to the relaxed
//     bounds.
//
// Prints one row per function: name, max ulp, the input where it occurs,
// the OpenCL bound, and pass or fail. Exits 1 when a function fails.
//
//===----------------------------------------------------------------------===//

#include "test/math/MathAccuracy.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace vxacc;

namespace {

struct Options {
  uint64_t Count = uint64_t(1) << 20;
  unsigned Threads = 4;
  std::vector<std::string> Only;
  bool Exhaustive = false;
  bool Relaxed = false;
  bool ExactZeros = false;
  std::string HalfVxc;
  uint64_t HalfStep = 1;
  unsigned Part = 0, Parts = 1;
  std::string Table, Show, Vxc;
};

bool selected(const Options &O, const Function &F) {
  return O.Only.empty() ||
         std::find(O.Only.begin(), O.Only.end(), F.Name) != O.Only.end();
}

bool unary(const Function &F) {
  return F.Sig == Shape::F_F || F.Sig == Shape::F_FPF || F.Sig == Shape::F_FPI;
}

void merge(Score &Into, const Score &S) {
  if (S.Count && (Into.Count == 0 || S.MaxUlp > Into.MaxUlp)) {
    Into.MaxUlp = S.MaxUlp;
    Into.Worst = S.Worst;
  }
  if (Into.Failures == 0 && S.Failures)
    Into.FirstFailure = S.FirstFailure;
  Into.Count += S.Count;
  Into.Failures += S.Failures;
}

// Runs Body(Begin, End, Score) over [0, N) on the threads, a chunk at a
// time to whichever thread is free (the costs of inputs differ by orders of
// magnitude from one range to another), each chunk with a score of its
// own; merged in order, the scores are those of one pass over [0, N).
template <typename Acc = Score, typename Fn>
Acc parallel(unsigned Threads, uint64_t N, Fn Body) {
  const uint64_t Chunk = 1 << 16;
  uint64_t Chunks = (N + Chunk - 1) / Chunk;
  std::vector<Acc> Scores(Chunks);
  std::atomic<uint64_t> Next(0);
  std::vector<std::thread> Pool;
  for (unsigned T = 0; T < Threads; ++T)
    Pool.emplace_back([&] {
      for (uint64_t C; (C = Next.fetch_add(1)) < Chunks;)
        Body(C * Chunk, std::min(N, (C + 1) * Chunk), Scores[C]);
      releaseThreadCaches();
    });
  for (std::thread &T : Pool)
    T.join();
  Acc All;
  for (const Acc &S : Scores)
    merge(All, S);
  return All;
}

// A function of two float results is scored whole and on each result.
struct SplitScores {
  Score Whole, First, Second;
};
void merge(SplitScores &Into, const SplitScores &S) {
  merge(Into.Whole, S.Whole);
  merge(Into.First, S.First);
  merge(Into.Second, S.Second);
}
bool splitResults(const Function &F) {
  return F.Sig == Shape::F_FPF && F.Bound != 0;
}
// The row names of the two results: sincos's are sin and cos.
std::string resultName(const Function &F, bool First) {
  if (!std::strcmp(F.Name, "sincos"))
    return First ? "sincos.sin" : "sincos.cos";
  return std::string(F.Name) + (First ? ".first" : ".second");
}

// Scores the results of In[0, N) into S. With the fast references, an
// input that would raise the maximum or fail is scored again against
// MPFR, so the table's worst cases and failures are always MPFR's.
void scoreBlock(const Bodies &B, const Function &F, const Input *In, size_t N,
                bool UseFast, Score &S, SplitScores *Split = nullptr) {
  Output Got[256];
  for (size_t From = 0; From < N; From += 256) {
    size_t Len = std::min<size_t>(256, N - From);
    B.runBlock(F, In + From, Got, Len);
    for (size_t K = 0; K < Len; ++K) {
      const Input &I = In[From + K];
      auto Score1 = [&](Score &Into, Results Which) {
        double Err = scoreOne(F, I, Got[K], UseFast, Which);
        if (UseFast && (Err > Into.MaxUlp || Err > F.Bound))
          Err = scoreOne(F, I, Got[K], false, Which);
        accumulate(Into, F, I, Err, Got[K]);
      };
      Score1(S, Results::Both);
      if (Split) {
        Score1(Split->First, Results::First);
        Score1(Split->Second, Results::Second);
      }
    }
  }
}

const char *verdict(const Function &F, const Score &S) {
  return S.Failures ? "FAIL" : "pass";
}

void printHeader() {
  std::printf("%-10s %12s  %-36s %6s  %s\n", "function", "max ulp", "at input",
              "bound", "result");
}

void printRow(const Function &F, const Score &S, const char *Name = nullptr) {
  char Ulp[32];
  std::snprintf(Ulp, sizeof Ulp, "%.4g", S.MaxUlp);
  std::printf("%-10s %12s  %-36s %6g  %s (%llu inputs)\n", Name ? Name : F.Name,
              Ulp, describe(F, S.Worst).c_str(), F.Bound, verdict(F, S),
              static_cast<unsigned long long>(S.Count));
  // The saved table keeps no first failure.
  if (S.Failures)
    std::printf(
        "           %llu failures%s%s\n",
        static_cast<unsigned long long>(S.Failures),
        S.FirstFailure.empty() ? "" : ", first: ", S.FirstFailure.c_str());
}

int runSample(const Options &O, const Bodies &B) {
  printHeader();
  bool Failed = false;
  for (const Function &F : functions()) {
    if (!selected(O, F))
      continue;
    if (!B.has(F)) {
      std::printf("%-10s %12s\n", F.Name, "not written");
      continue;
    }
    // The gamma functions' references are slow.
    uint64_t N = (std::strcmp(F.Name, "tgamma") == 0 ||
                  std::strcmp(F.Name, "lgamma") == 0)
                     ? std::max<uint64_t>(O.Count / 32, 1)
                     : O.Count;
    std::vector<Input> In = sampleInputs(F, N, 0x5eed + unsigned(F.Sig));
    Score S = parallel(O.Threads, In.size(),
                       [&](uint64_t Lo, uint64_t Hi, Score &Sc) {
                         scoreBlock(B, F, In.data() + Lo, Hi - Lo, false, Sc);
                       });
    printRow(F, S);
    Failed |= S.Failures != 0;
  }
  return Failed ? 1 : 0;
}

int runExhaustive(const Options &O, const Bodies &B) {
  printHeader();
  bool Failed = false;
  uint64_t Total = uint64_t(1) << 32;
  uint64_t Lo = Total * O.Part / O.Parts, Hi = Total * (O.Part + 1) / O.Parts;
  for (const Function &F : functions()) {
    if (!selected(O, F) || !unary(F))
      continue;
    if (!B.has(F)) {
      std::printf("%-10s %12s\n", F.Name, "not written");
      continue;
    }
    bool Split = splitResults(F);
    SplitScores S = parallel<SplitScores>(
        O.Threads, Hi - Lo, [&](uint64_t From, uint64_t To, SplitScores &Sc) {
          std::vector<Input> In(To - From);
          for (uint64_t K = From; K < To; ++K) {
            uint32_t Bits = uint32_t(Lo + K);
            std::memcpy(&In[K - From].A, &Bits, 4);
          }
          scoreBlock(B, F, In.data(), In.size(), true, Sc.Whole,
                     Split ? &Sc : nullptr);
        });
    auto Save = [&](const std::string &Name, const Score &Sc) {
      printRow(F, Sc, Name.c_str());
      if (O.Table.empty())
        return;
      std::ofstream Out(O.Table, std::ios::app);
      uint32_t WorstBits;
      std::memcpy(&WorstBits, &Sc.Worst.A, 4);
      Out << Name << ' ' << O.Part << ' ' << O.Parts << ' ';
      char Ulp[40];
      std::snprintf(Ulp, sizeof Ulp, "%.17g", Sc.MaxUlp);
      Out << Ulp << ' ' << WorstBits << ' ' << Sc.Count << ' ' << Sc.Failures
          << '\n';
    };
    Save(F.Name, S.Whole);
    if (Split) {
      Save(resultName(F, true), S.First);
      Save(resultName(F, false), S.Second);
    }
    std::fflush(stdout);
    Failed |= S.Whole.Failures != 0;
  }
  return Failed ? 1 : 0;
}

// Merges the parts saved in the file: one row per function, with the
// parts it has out of how many.
int show(const std::string &Path) {
  std::ifstream In(Path);
  if (!In) {
    std::fprintf(stderr, "vx-mathacc: cannot read %s\n", Path.c_str());
    return 2;
  }
  std::map<std::string, std::pair<Score, std::map<unsigned, unsigned>>> Rows;
  std::string Line;
  while (std::getline(In, Line)) {
    std::istringstream L(Line);
    std::string Name;
    unsigned Part, Parts;
    std::string UlpText;
    uint32_t Worst;
    uint64_t Count, Failures;
    if (!(L >> Name >> Part >> Parts >> UlpText >> Worst >> Count >> Failures))
      continue;
    // strtod, since a stream reads no "inf", the error of a failure.
    double Ulp = std::strtod(UlpText.c_str(), nullptr);
    Score S;
    S.MaxUlp = Ulp;
    std::memcpy(&S.Worst.A, &Worst, 4);
    S.Count = Count;
    S.Failures = Failures;
    auto &R = Rows[Name];
    merge(R.first, S);
    R.second[Part] = Parts;
  }
  printHeader();
  bool Failed = false;
  for (const Function &F : functions()) {
    for (const std::string &Name :
         {std::string(F.Name), resultName(F, true), resultName(F, false)}) {
      auto It = Rows.find(Name);
      if (It == Rows.end())
        continue;
      printRow(F, It->second.first, Name.c_str());
      unsigned Parts = It->second.second.begin()->second;
      if (It->second.second.size() != Parts)
        std::printf("           %zu of %u parts\n", It->second.second.size(),
                    Parts);
      Failed |= It->second.first.Failures != 0;
    }
  }
  return Failed ? 1 : 0;
}

bool parse(int Argc, char **Argv, Options &O) {
  for (int I = 1; I < Argc; ++I) {
    std::string A = Argv[I];
    auto Next = [&]() -> const char * {
      return I + 1 < Argc ? Argv[++I] : nullptr;
    };
    const char *V = nullptr;
    if (A == "--exhaustive") {
      O.Exhaustive = true;
    } else if (A == "--count" && (V = Next())) {
      O.Count = std::strtoull(V, nullptr, 0);
    } else if (A == "--threads" && (V = Next())) {
      O.Threads = std::max(1u, unsigned(std::strtoul(V, nullptr, 0)));
    } else if (A == "--function" && (V = Next())) {
      if (!findFunction(V)) {
        std::fprintf(stderr, "vx-mathacc: no function '%s'\n", V);
        return false;
      }
      O.Only.push_back(V);
    } else if (A == "--part" && (V = Next())) {
      if (std::sscanf(V, "%u/%u", &O.Part, &O.Parts) != 2 || O.Parts == 0 ||
          O.Part >= O.Parts) {
        std::fprintf(stderr, "vx-mathacc: --part takes K/N with K < N\n");
        return false;
      }
    } else if (A == "--table" && (V = Next())) {
      O.Table = V;
    } else if (A == "--show" && (V = Next())) {
      O.Show = V;
    } else if (A == "--half" && (V = Next())) {
      O.HalfVxc = V;
    } else if (A == "--half-step" && (V = Next())) {
      O.HalfStep = std::max<uint64_t>(1, std::strtoull(V, nullptr, 0));
    } else if (A == "--exact-zeros") {
      O.ExactZeros = true;
    } else if (A == "--relaxed") {
      O.Relaxed = true;
    } else if (A == "--end-to-end" && (V = Next())) {
      O.Vxc = V;
    } else {
      std::fprintf(stderr, "vx-mathacc: unknown or incomplete option '%s'\n",
                   A.c_str());
      return false;
    }
  }
  return true;
}

} // namespace

int main(int Argc, char **Argv) {
  Options O;
  if (!parse(Argc, Argv, O))
    return 2;
  if (!O.Show.empty())
    return show(O.Show);
  Bodies B;
  if (!B.error().empty()) {
    std::fprintf(stderr, "vx-mathacc: %s", B.error().c_str());
    return 1;
  }
  if (!O.HalfVxc.empty())
    return runHalfEndToEnd(O.HalfVxc, O.HalfStep,
                           O.Count == uint64_t(1) << 20 ? 4096 : O.Count,
                           O.Only);
  int Result = O.ExactZeros ? checkExactZeros(B, O.Only)
               : !O.Vxc.empty()
                   ? runEndToEnd(B, O.Vxc, O.Count, O.Only, O.Relaxed)
               : O.Exhaustive ? runExhaustive(O, B)
                              : runSample(O, B);
  releaseThreadCaches();
  return Result;
}
