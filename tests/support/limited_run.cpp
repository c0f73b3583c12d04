/*
 * Forks, limits the child, runs the body there and turns the way the child ended into one number
 * for the parent.
 */
#include "support/limited_run.h"

#include <errno.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

namespace {

// The current size of the address space, from /proc/self/statm (pages).
rlim_t CurrentAddressSpace() {
  unsigned long pages = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  return rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
}

}  // namespace

int RunLimited(const std::function<int()>& body, int extraMegabytes, int seconds) {
  // Buffered output would otherwise be copied into the child and written twice.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return 127;
  if (pid == 0) {
    const rlim_t limit = CurrentAddressSpace() + rlim_t(extraMegabytes) * 1024 * 1024;
    const rlimit as{limit, limit};
    setrlimit(RLIMIT_AS, &as);
    alarm(unsigned(seconds));
    int rc = 126;
    try {
      rc = body();
    } catch (const std::exception&) {
      rc = 125;
    }
    std::fflush(nullptr);
    // _exit skips the exit handlers and static destructors inherited from the test process.
    _exit(rc);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return 127;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child ended by the alarm gives 128 + 14 = 142 on Linux.
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 127;
}
