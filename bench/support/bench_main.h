#pragma once
// The main of every benchmark program: runs the registered cases with their
// repetitions interleaved in random order (so a busy moment of a shared
// machine falls on both sides of a pair alike), then prints each pair's
// median times, their ratio and the pair's goal. A benchmark that measures
// nothing fails: the program exits non-zero when a case stopped with an
// error (its check failed) or a pair has no figure.
// The heap is settled as the program's main settles it (SettleHeap) before
// any case runs, so the cases measure what the program does.
#include <string>
#include <vector>

namespace benchmain {

// A case of the program against its baseline, by benchmark name.
struct TPair {
  std::string program;
  std::string baseline;
  // The CPU ratio the pair is to stay within; 0 where none is set.
  double goal = 0;
};

// Each case runs `repetitions` times unless the command line or the case
// says otherwise. Makes a QCoreApplication unless the program made its own.
// Returns the program's exit code: 1 when a case stopped with an error, or
// when a pair lacks a side without a --benchmark_filter that left it out.
int Run(int argc, char** argv, const std::vector<TPair>& pairs, int repetitions = 5);

// True when the command line only lists the cases (--benchmark_list_tests).
bool Listing(int argc, char** argv);

// The calling thread's CPU time: a pair timed by hand within one case
// compares this as well as the wall clock.
double ThreadCpuSeconds();

}  // namespace benchmain
