#pragma once
// Runs a piece of a test in a forked child under a memory and time limit, so
// that a reader that regresses to unbounded growth fails the test instead of
// the machine.
//
//   EXPECT_EQ(RunLimited([&] { return Refuses(input) ? 0 : 1; }), 0);
#include <functional>

// The child's address space may grow by extraMegabytes beyond what the test
// process already has; it is killed after seconds. Returns the body's result
// (0..125), or 128 + the signal that ended the child.
int RunLimited(const std::function<int()>& body, int extraMegabytes = 256, int seconds = 10);

// AddressSanitizer reserves terabytes of address space up front, so no
// memory limit can hold under it: tests built on one skip there.
#if defined(__SANITIZE_ADDRESS__)
#define SKIP_WITHOUT_MEMORY_LIMIT() GTEST_SKIP() << "no memory limit under AddressSanitizer"
#else
#define SKIP_WITHOUT_MEMORY_LIMIT() (void)0
#endif
