/*
 * Runs the registered cases and turns their timings into a table of pairs and an exit code. Run
 * fills in default flags, hands the command line to the benchmark library and passes it a
 * TCollector, which files the wall and processor time of each repetition under the case's name.
 * Afterwards Run looks up both names of a pair in those maps and compares medians, so the names in
 * a TPair must match the keys the collector builds.
 */
#include "support/bench_main.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <time.h>

#include "core/large_memory.h"

namespace benchmain {

namespace {

// The console report, keeping each case's time per iteration in milliseconds.
class TCollector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      // Aggregates such as the library's own mean and median are left out, or they would be
      // counted as further repetitions.
      if (r.run_type != Run::RT_Iteration) continue;
      // The key is the function name plus its arguments, as in "BM_SalesJune/0"; suffixes such as
      // the iteration count stay out of it.
      std::string name = r.run_name.function_name;
      if (!r.run_name.args.empty()) name += "/" + r.run_name.args;
      if (r.error_occurred) {
        errors.emplace(name, r.error_message);
        continue;
      }
      // Adjusted times come in the case's own unit: for microseconds the factor is 1e3 / 1e6, so
      // 500 becomes 0.5 ms.
      const double toMs =
          benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) / benchmark::GetTimeUnitMultiplier(r.time_unit);
      times[name].push_back(r.GetAdjustedRealTime() * toMs);
      cpuTimes[name].push_back(r.GetAdjustedCPUTime() * toMs);
      for (const auto& [key, counter] : r.counters)
        if (key == "ratio")
          ratios[name].push_back(counter.value);
        else if (key == "cpu_ratio")
          cpuRatios[name].push_back(counter.value);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, std::vector<double>> times, cpuTimes;
  std::map<std::string, std::vector<double>> ratios, cpuRatios;
  // The cases that stopped with an error, with its text.
  std::map<std::string, std::string> errors;
};

// Sorts its own copy; 3, 1, 10, 2 gives (2 + 3) / 2 = 2.5. The list must not be empty, which holds
// for lists found in the collector's maps.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Compares only the beginning of an argument, so a flag is found with or without "=value".
bool HasFlag(int argc, char** argv, const char* flag) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return true;
  return false;
}

}  // namespace

bool Listing(int argc, char** argv) { return HasFlag(argc, argv, "--benchmark_list_tests"); }

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

int Run(int argc, char** argv, const std::vector<TPair>& pairs, int repetitions) {
  SettleHeap();
  // A program that needs widgets has made its QApplication already.
  int qargc = 1;
  // Qt keeps a reference to qargc, which is therefore declared first and outlives the application.
  std::optional<QCoreApplication> app;
  if (!QCoreApplication::instance()) app.emplace(qargc, argv);
  std::vector<char*> args(argv, argv + argc);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  std::string times = "--benchmark_repetitions=" + std::to_string(repetitions);
  // Defaults are added only where the command line has no such flag, so the user's choice stands.
  if (!HasFlag(argc, argv, "--benchmark_enable_random_interleaving")) args.push_back(interleave);
  if (!HasFlag(argc, argv, "--benchmark_repetitions")) args.push_back(times.data());
  int n = int(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&n, args.data());
  TCollector report;
  benchmark::RunSpecifiedBenchmarks(&report);
  // Listing the cases measures none: no pair to report.
  if (Listing(argc, argv)) {
    benchmark::Shutdown();
    return 0;
  }
  // Wall time is what the user waits for; CPU time leaves out the disk and
  // the other processes of a shared machine, so the goal is held against it.
  const bool filtered = HasFlag(argc, argv, "--benchmark_filter");
  bool failed = !report.errors.empty();
  if (!pairs.empty() || !report.ratios.empty())
    std::printf("\n%-64s %11s %11s %7s %11s %11s %7s  %s\n", "pair (program / baseline), medians", "program ms",
                "baseline ms", "ratio", "program cpu", "base cpu", "ratio", "goal");
  for (const TPair& p : pairs) {
    const std::string name = p.program + " / " + p.baseline;
    const auto a = report.times.find(p.program), b = report.times.find(p.baseline);
    if (a == report.times.end() || b == report.times.end()) {
      // A filter may leave a pair out on purpose; otherwise it measured nothing.
      if (filtered && a == report.times.end() && b == report.times.end()) continue;
      if (!filtered) failed = true;
      std::printf("%-64s %s\n", name.c_str(), "NOT MEASURED");
      continue;
    }
    const double ma = Median(a->second), mb = Median(b->second);
    const double ca = Median(report.cpuTimes[p.program]), cb = Median(report.cpuTimes[p.baseline]);
    std::printf("%-64s %11.2f %11.2f %6.2fx %11.2f %11.2f %6.2fx", name.c_str(), ma, mb, ma / mb, ca, cb, ca / cb);
    // With a goal of 2, processor medians of 30 and 12 ms give 2.50x and "over"; the exit code is
    // unaffected.
    if (p.goal > 0) std::printf("  %.2fx%s", p.goal, ca / cb > p.goal ? " over" : "");
    std::printf("\n");
  }
  for (const auto& [name, values] : report.ratios) {
    std::printf("%-64s %11s %11s %6.2fx", (name + " (in one run)").c_str(), "", "", Median(values));
    const auto cpu = report.cpuRatios.find(name);
    if (cpu != report.cpuRatios.end()) std::printf(" %11s %11s %6.2fx", "", "", Median(cpu->second));
    std::printf("\n");
  }
  for (const auto& [name, message] : report.errors)
    std::fprintf(stderr, "FAILED %s: %s\n", name.c_str(), message.c_str());
  std::fflush(stdout);
  benchmark::Shutdown();
  return failed ? 1 : 0;
}

}  // namespace benchmain
