// SPDX-License-Identifier: MIT
#include "e2e/run_binary.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "qm_e2e.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A case may have taken away permissions; give them back to clean up.
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

namespace {

std::string FromEnvironment(const char* variable) {
  const char* value = std::getenv(variable);
  return value == nullptr ? std::string() : std::string(value);
}

std::string Binary(const std::string& builtIn) {
  std::string chosen = FromEnvironment("QM_TEST_BINARY");
  return chosen.empty() ? builtIn : chosen;
}

// The launcher's words, then the binary, then the arguments.
std::vector<std::string> Command(const std::string& binary, const std::vector<std::string>& args) {
  std::vector<std::string> command;
  std::istringstream launcher(FromEnvironment("QM_TEST_LAUNCHER"));
  for (std::string word; launcher >> word;) command.push_back(word);
  command.push_back(Binary(binary));
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

// Lowers a resource limit of this process to `soft` and `hard`, or to what
// it already is when that is lower.
bool Limit(int resource, rlim_t soft, rlim_t hard) {
  rlimit now = {};
  if (getrlimit(resource, &now) != 0) return false;
  rlimit lower = {std::min(soft, now.rlim_max), std::min(hard, now.rlim_max)};
  return setrlimit(resource, &lower) == 0;
}

}  // namespace

std::string TestedHost() {
  std::string binary = Binary("");
  std::string suffix = binary.size() >= 4 ? binary.substr(binary.size() - 4) : "";
  for (char& c : suffix) c = char(std::tolower(static_cast<unsigned char>(c)));
  return suffix == ".exe" ? "windows" : "linux";
}

Limits DefaultLimits() {
  double scale = FromEnvironment("QM_TEST_LAUNCHER").empty() ? 1 : 3;
  std::string chosen = FromEnvironment("QM_TEST_TIME_SCALE");
  if (!chosen.empty()) {
    char* end = nullptr;
    scale = std::strtod(chosen.c_str(), &end);
    if (*end != '\0' || !(scale > 0))
      throw std::invalid_argument("QM_TEST_TIME_SCALE is not a positive number: " + chosen);
  }
  Limits limits;
  // A run takes milliseconds; under wine, about a second to start.
  limits.wall = std::chrono::milliseconds(std::int64_t(20000 * scale));
  limits.cpuSeconds = unsigned(std::ceil(10 * scale));
  // 64 MiB: far above the largest file a run writes (a few MB, for a large
  // option file), and a looping write reaches it within a second instead of
  // filling the disk.
  limits.fileBytes = testing_host::kReadBackBytes;
  // A run writes a few lines; a megabyte of them is a loop.
  limits.outputBytes = std::size_t(1) << 20;
  return limits;
}

namespace {

// Starts the run with its standard output on `outFd`, or on a pipe read back
// when it is -1.
// Starts `command`, its first word looked up in PATH when `searched`, with
// its standard output on `outFd`, or on a pipe read back when it is -1.
Started StartCommand(int outFd, const std::vector<std::string>& command, bool searched,
                     const fs::path& dir, int uid, const Limits& limits) {
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  int pipeFds[2] = {-1, outFd};
  if (outFd == -1 && pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  // Standard error goes to a file that is removed at once: no pipe to read
  // beside standard output, and the file size limit bounds it.
  char errName[] = "/tmp/qm-stderr-XXXXXX";
  int errFd = mkostemp(errName, O_CLOEXEC);
  if (errFd < 0) throw std::runtime_error("mkostemp");
  unlink(errName);
  const pid_t parent = getpid();
  auto deadline = std::chrono::steady_clock::now() + limits.wall;
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    // Its own process group, so that a timeout kills whatever it started.
    setpgid(0, 0);
    dup2(pipeFds[1], STDOUT_FILENO);
    dup2(errFd, STDERR_FILENO);
    int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    dup2(devNull, STDIN_FILENO);
    // The test may ignore SIGPIPE for itself; the run gets the default, as
    // from a shell.
    signal(SIGPIPE, SIG_DFL);
    if (!Limit(RLIMIT_CPU, rlim_t(limits.cpuSeconds), rlim_t(limits.cpuSeconds) + 1) ||
        !Limit(RLIMIT_FSIZE, rlim_t(limits.fileBytes), rlim_t(limits.fileBytes)) ||
        !Limit(RLIMIT_CORE, 0, 0))
      _exit(126);
    if (chdir(dir.c_str()) != 0) _exit(126);
    if (uid != -1 && (setgid(gid_t(uid)) != 0 || setuid(uid_t(uid)) != 0)) _exit(126);
    // Gone with the test, should the test itself be stopped.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(126);
    if (searched) {
      execvp(argv[0], argv.data());
    } else {
      execv(argv[0], argv.data());
    }
    _exit(127);
  }
  setpgid(child, child);  // as the child does, whichever comes first
  if (outFd == -1) close(pipeFds[1]);
  std::string shown;
  for (const std::string& word : command) shown += (shown.empty() ? "" : " ") + word;
  return {child, pipeFds[0], shown, dir, limits, deadline, errFd};
}

// Starts the run with its standard output on `outFd`, or on a pipe read back
// when it is -1.
Started StartWithOutputOn(int outFd, const std::string& binary,
                          const std::vector<std::string>& args, const fs::path& dir, int uid,
                          const Limits& limits) {
  std::vector<std::string> command = Command(binary, args);
  // A launcher is looked up in PATH; the binary itself is named by its path.
  return StartCommand(outFd, command, command.size() > args.size() + 1, dir, uid, limits);
}

}  // namespace

Started Start(const std::string& binary, const std::vector<std::string>& args, const fs::path& dir,
              int uid, const Limits& limits) {
  return StartWithOutputOn(-1, binary, args, dir, uid, limits);
}

namespace {

std::string Mebibytes(std::uintmax_t bytes) {
  if (bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

std::string Seconds(std::chrono::milliseconds time) {
  std::ostringstream text;
  text << double(time.count()) / 1000 << " s";
  return text.str();
}

// Whether the process has ended, without reaping it.
bool HasEnded(const Started& started) {
  siginfo_t info = {};
  while (waitid(P_PID, id_t(started.pid), &info, WEXITED | WNOWAIT | WNOHANG) != 0)
    if (errno != EINTR) throw std::runtime_error("waitid");
  return info.si_pid == started.pid;
}

std::string Overtime(const Started& started) {
  return "killed after " + Seconds(started.limits.wall) + " wall clock";
}

// Standard output until it ends, the deadline passes or it holds more than
// the limit; the reason when it is cut short. Past the deadline (the caller
// may have been busy until then), what a run that has ended left in the pipe
// is still read.
std::string ReadOutput(const Started& started, std::string* out) {
  char buffer[65536];
  bool ended = false;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        started.deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 && !ended) {
      if (!HasEnded(started)) return Overtime(started);
      ended = true;
    }
    pollfd ready = {started.out, POLLIN, 0};
    int polled = poll(&ready, 1, ended ? 0 : int(std::min<std::int64_t>(left.count() + 1, 60000)));
    if (polled < 0 && errno != EINTR) throw std::runtime_error("poll");
    if (polled == 0 && ended) return Overtime(started);  // another process holds the pipe
    if (polled <= 0) continue;
    ssize_t n = read(started.out, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return "";
    if (out->size() + std::size_t(n) > started.limits.outputBytes) {
      out->append(buffer, started.limits.outputBytes - out->size());
      return "standard output larger than " + Mebibytes(started.limits.outputBytes);
    }
    out->append(buffer, std::size_t(n));
  }
}

// Whether the process has ended by the deadline, without reaping it.
bool EndsBy(const Started& started) {
  for (;;) {
    if (HasEnded(started)) return true;
    if (std::chrono::steady_clock::now() >= started.deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// A file below `dir` that reached the size limit: a run that ignores
// SIGXFSZ sees its writes fail instead.
std::string FullFile(const Started& started) {
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(started.dir, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // A file that has gone meanwhile (a racing process's) has no size.
    std::error_code gone;
    if (it->is_regular_file(ignored) && !it->is_symlink(ignored) &&
        it->file_size(gone) >= started.limits.fileBytes && !gone)
      return it->path().lexically_relative(started.dir).generic_string();
  }
  return "";
}

// Which limit ended a run that ended by itself, if one did.
std::string LimitReached(const Started& started, int status, const rusage& usage) {
  const int killedBy = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  if (killedBy == SIGXFSZ)
    return "file size limit reached (" + Mebibytes(started.limits.fileBytes) + ")";
  // SIGXCPU at the soft limit, SIGKILL a second later at the hard one (the
  // time is counted in ticks: it may show a little less).
  const long cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
                     (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
  if (killedBy == SIGXCPU ||
      (killedBy == SIGKILL && cpuMs + 100 >= long(started.limits.cpuSeconds) * 1000))
    return "CPU time limit reached (" + std::to_string(started.limits.cpuSeconds) + " s)";
  std::string full = FullFile(started);
  if (!full.empty())
    return "file size limit reached (" + Mebibytes(started.limits.fileBytes) + ") by " + full;
  return "";
}

}  // namespace

Outcome Finish(const Started& started) {
  Outcome outcome;
  if (started.out != -1) {
    outcome.stopped = ReadOutput(started, &outcome.out);
    // A run cut short is killed before its pipe is closed, so that it ends
    // by the kill and never by a write to a closed pipe.
    if (!outcome.stopped.empty()) kill(-started.pid, SIGKILL);
    close(started.out);
  }
  if (outcome.stopped.empty() && !EndsBy(started)) outcome.stopped = Overtime(started);
  // Whatever it started goes with it. While it is not reaped, its process
  // group cannot be another's.
  kill(-started.pid, SIGKILL);
  int status = 0;
  rusage usage = {};
  while (wait4(started.pid, &status, 0, &usage) < 0)
    if (errno != EINTR) throw std::runtime_error("wait4");
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (started.err != -1) {
    char buffer[65536];
    ssize_t n = 0;
    lseek(started.err, 0, SEEK_SET);
    while (outcome.err.size() < started.limits.outputBytes &&
           (n = read(started.err, buffer, sizeof buffer)) > 0)
      outcome.err.append(buffer,
                         std::min(std::size_t(n), started.limits.outputBytes - outcome.err.size()));
    close(started.err);
  }
  if (outcome.stopped.empty()) outcome.stopped = LimitReached(started, status, usage);
  if (!outcome.stopped.empty())
    ADD_FAILURE() << "the run of " << started.command << " was stopped: " << outcome.stopped
                  << " (status " << outcome.status << ")";
  return outcome;
}

Outcome RunBinary(const std::string& binary, const std::vector<std::string>& args,
                  const fs::path& dir, int uid, const Limits& limits) {
  return Finish(Start(binary, args, dir, uid, limits));
}

Outcome RunBinaryWithOutputOn(int out, const std::string& binary,
                              const std::vector<std::string>& args, const fs::path& dir,
                              const Limits& limits) {
  return Finish(StartWithOutputOn(out, binary, args, dir, -1, limits));
}

Outcome RunTypedLine(const std::string& typed, const fs::path& dir) {
  auto windowsPath = [](const fs::path& path) {
    std::string name = "Z:" + fs::absolute(path).string();
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
  };
  TempDir batch;
  const fs::path file = batch.path() / "TYPED.BAT";
  WriteBytes(file, "@" + windowsPath(Binary("")) + " " + typed + "\r\n@exit %ERRORLEVEL%\r\n");
  std::vector<std::string> command;
  std::istringstream launcher(FromEnvironment("QM_TEST_LAUNCHER"));
  for (std::string word; launcher >> word;) command.push_back(word);
  command.insert(command.end(), {"cmd", "/c", windowsPath(file)});
  return Finish(StartCommand(-1, command, true, dir, -1, DefaultLimits()));
}

std::string WhyNotRunnable() {
  std::string binary = FromEnvironment("QM_TEST_BINARY");
  if (!binary.empty() && !fs::exists(binary)) return "no program " + binary + " to test";
  std::istringstream words(FromEnvironment("QM_TEST_LAUNCHER"));
  std::string launcher;
  if (!(words >> launcher) || launcher.find('/') != std::string::npos) return "";
  std::istringstream path(FromEnvironment("PATH"));
  for (std::string folder; std::getline(path, folder, ':');)
    if (access((fs::path(folder) / launcher).c_str(), X_OK) == 0) return "";
  return launcher + " is not installed";
}

namespace {

// Skips every test when the binary under test cannot run here.
class RunnableBinary : public ::testing::Environment {
 public:
  void SetUp() override {
    const std::string why = WhyNotRunnable();
    if (why.empty()) return;
    // The line that tells ctest (SKIP_REGULAR_EXPRESSION): a skip here
    // shows no test as skipped.
    std::printf("every test skipped: %s\n", why.c_str());
    GTEST_SKIP() << why;
  }
};

[[maybe_unused]] const ::testing::Environment* const kRunnableBinary =
    ::testing::AddGlobalTestEnvironment(new RunnableBinary);

}  // namespace

}  // namespace e2e
