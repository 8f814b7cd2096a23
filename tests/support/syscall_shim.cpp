// SPDX-License-Identifier: MIT
// Fails chosen calls of the C library's file functions in a program it is
// preloaded into (LD_PRELOAD), as the environment says:
//
//   QM_FAULT="RULE,RULE,..."   each RULE is FAMILY:WHICH:ACTION[:NAME]
//
//   FAMILY  the function, with the variants the C library may bind counted
//           as one (a rule may also name one variant alone, as "linkat"): open (open, open64,
//           openat, openat64, and the __open_2 forms of a fortified build), rename (rename,
//           renameat, renameat2 without flags), renameat2 (with flags), link (link, linkat), unlink
//           (unlink, unlinkat), fsync (fsync, fdatasync), close, write, read, fstat (fstat,
//           fstat64, and fstatat of an empty name), stat (stat, lstat, their 64 forms, and fstatat,
//           fstatat64, newfstatat of a name), fchown, fchmod, ftruncate (and ftruncate64),
//           fgetxattr, fsetxattr, fremovexattr, fcntl (fcntl, fcntl64, but for the commands that
//           duplicate), dup (dup, dup2, dup3, and fcntl's F_DUPFD and F_DUPFD_CLOEXEC), setgroups,
//           setresgid, setresuid, capget (capget, and syscall with SYS_capget), capset (syscall
//           with SYS_capset), fork, pread (pread, pread64)
//   WHICH   the count of the call to fail, from 1, among the calls of that
//           family (and NAME) over the whole run; "*" fails every one;
//           "AFTER+N" counts from the last call of the family AFTER on a
//           file of that NAME instead, so that a rule names a call by the
//           step it follows: "fstat:open+1:EIO:upgrade.tmp" fails the look
//           at upgrade.tmp right after its open, "fstat:close+1:EIO:MY.CFG"
//           the first look at MY.CFG once it was closed (each time, after
//           each such call)
//   ACTION  an errno name (EIO, EINTR, ENXIO, ...): the call fails with it,
//           doing nothing (close still closes, as Linux's does); "short":
//           a write stores only its first half and says so; "zero": a write
//           stores nothing and returns 0; "fresh-ino" (linkat only): the
//           link is made, and the new name shows an inode number of its own
//           to every fstatat of it until it is removed, as on a file system
//           without stable inode numbers; "none" (capget only): the call
//           works and tells of no capability at all, as after a change of
//           user that dropped them; "killed": the process is killed by
//           SIGKILL at that call, as by another user's kill; "interrupted":
//           the process alone gets SIGINT at that call, and the call then
//           fails with EINTR
//   NAME    only calls on a file of that name (the last part of the path, or
//           of the descriptor's path) count; "<dir>" matches a descriptor of
//           a folder
//
// QM_FAULT_LOG, when set, names a file to which each failed call is added
// as a line "FAMILY NAME", and, as the process ends, each folder it still
// has open as a line "open-folder PATH".
//
// QM_FAULT_TRACE="FAMILY,FAMILY,..." adds each call of those families to
// that file, failed or not, as it is made: a line "call FAMILY NAME" (and
// " OTHER" for the new name of a rename or a link), NAME the last part of
// the path or of the descriptor's path, or "<dir>" for a folder.
#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum Action { kErrno, kShort, kZero, kFreshIno, kNone, kKilled, kInterrupted };

struct Rule {
  char family[16];
  long which;      // 0 for every call
  char after[16];  // the family the count starts after; empty for the run
  bool armed;      // a call of `after` was seen
  Action action;
  int error;
  char name[64];  // empty for any
  long seen;
};

constexpr int kMaxRules = 32;
Rule rules[kMaxRules];
int ruleCount = -1;  // -1 until the environment is read

struct ErrnoName {
  const char* name;
  int value;
};
constexpr ErrnoName kErrnoNames[] = {
    {"EPERM", EPERM},   {"ENOENT", ENOENT},       {"EINTR", EINTR},     {"EIO", EIO},
    {"ENXIO", ENXIO},   {"EBADF", EBADF},         {"ENOMEM", ENOMEM},   {"EACCES", EACCES},
    {"EEXIST", EEXIST}, {"EXDEV", EXDEV},         {"ENODEV", ENODEV},   {"ENOTDIR", ENOTDIR},
    {"EISDIR", EISDIR}, {"EINVAL", EINVAL},       {"ENFILE", ENFILE},   {"EMFILE", EMFILE},
    {"EFBIG", EFBIG},   {"ENOSPC", ENOSPC},       {"EROFS", EROFS},     {"EMLINK", EMLINK},
    {"ENOSYS", ENOSYS}, {"ENOTSUP", ENOTSUP},     {"ENODATA", ENODATA}, {"ERANGE", ERANGE},
    {"EDQUOT", EDQUOT}, {"ENOMEDIUM", ENOMEDIUM}, {"ELOOP", ELOOP},     {"ESTALE", ESTALE},
    {"EAGAIN", EAGAIN},
};

// The families, and the functions a rule may name alone.
constexpr const char* kKnown[] = {
    "open",        "open64",    "openat",    "openat64",     "rename",    "renameat",  "renameat2",
    "link",        "linkat",    "unlink",    "unlinkat",     "fsync",     "fdatasync", "close",
    "write",       "read",      "fstat",     "fstat64",      "stat",      "stat64",    "lstat",
    "lstat64",     "fstatat",   "fstatat64", "newfstatat",   "fchown",    "fchmod",    "ftruncate",
    "ftruncate64", "fgetxattr", "fsetxattr", "fremovexattr", "fcntl",     "fcntl64",   "dup",
    "dup2",        "dup3",      "setgroups", "setresgid",    "setresuid", "capget",    "capset",
    "fork",        "pread",     "pread64"};

bool Known(const char* name) {
  for (const char* known : kKnown)
    if (std::strcmp(name, known) == 0) return true;
  return false;
}

bool ParseAction(const char* text, Rule* rule) {
  if (std::strcmp(text, "short") == 0) return rule->action = kShort, true;
  if (std::strcmp(text, "zero") == 0) return rule->action = kZero, true;
  if (std::strcmp(text, "fresh-ino") == 0) return rule->action = kFreshIno, true;
  if (std::strcmp(text, "none") == 0) return rule->action = kNone, true;
  if (std::strcmp(text, "killed") == 0) return rule->action = kKilled, true;
  if (std::strcmp(text, "interrupted") == 0) {
    rule->action = kInterrupted;
    rule->error = EINTR;
    return true;
  }
  for (const ErrnoName& e : kErrnoNames) {
    if (std::strcmp(text, e.name) == 0) {
      rule->action = kErrno;
      rule->error = e.value;
      return true;
    }
  }
  return false;
}

// One rule from "FAMILY:WHICH:ACTION[:NAME]"; false when it does not read.
bool ParseRule(char* text, Rule* rule) {
  char* fields[4] = {};
  int n = 0;
  for (char* field = text; field != nullptr && n < 4; ++n) {
    fields[n] = field;
    field = std::strchr(field, ':');
    if (field != nullptr) *field++ = '\0';
  }
  if (n < 3 || !Known(fields[0])) return false;
  std::strcpy(rule->family, fields[0]);
  rule->after[0] = '\0';
  rule->armed = false;
  if (char* plus = std::strchr(fields[1], '+')) {
    *plus = '\0';
    if (!Known(fields[1]) || std::strlen(fields[1]) >= sizeof rule->after) return false;
    std::strcpy(rule->after, fields[1]);
    fields[1] = plus + 1;
  }
  rule->which = std::strcmp(fields[1], "*") == 0 ? 0 : std::strtol(fields[1], nullptr, 10);
  if (rule->after[0] != '\0' && rule->which <= 0) return false;
  if (!ParseAction(fields[2], rule)) return false;
  rule->name[0] = '\0';
  if (n == 4 && std::strlen(fields[3]) < sizeof rule->name) std::strcpy(rule->name, fields[3]);
  rule->seen = 0;
  return true;
}

void ReadRules() {
  if (ruleCount >= 0) return;
  ruleCount = 0;
  const char* given = std::getenv("QM_FAULT");
  if (given == nullptr) return;
  static char copy[4096];
  std::strncpy(copy, given, sizeof copy - 1);
  for (char* item = copy; item != nullptr && ruleCount < kMaxRules;) {
    char* next = std::strchr(item, ',');
    if (next != nullptr) *next++ = '\0';
    if (*item != '\0') {
      if (!ParseRule(item, &rules[ruleCount])) {
        std::fprintf(stderr, "QM_FAULT: cannot read the rule %s\n", item);
        _exit(125);
      }
      ++ruleCount;
    }
    item = next;
  }
}

template <typename F>
F Real(const char* name) {
  void* symbol = dlsym(RTLD_NEXT, name);
  if (symbol == nullptr) {
    std::fprintf(stderr, "QM_FAULT: no %s to call\n", name);
    _exit(125);
  }
  return reinterpret_cast<F>(symbol);
}
#define REAL(function) Real<decltype(&function)>(#function)

const char* LastPart(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash == nullptr ? path : slash + 1;
}

bool IsFolder(int fd) {
  static auto realFstat = REAL(fstat);
  struct stat st;
  return realFstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

// The path the descriptor `fd` was opened by, into `path` (empty when the
// system does not tell, and then false).
bool DescriptorPath(int fd, char (&path)[4096]) {
  char proc[64];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(proc, path, sizeof path - 1);
  path[n < 0 ? 0 : n] = '\0';
  return n >= 0;
}

bool NameMatches(const Rule& rule, const char* path, const char* other, int fd) {
  if (rule.name[0] == '\0') return true;
  if (std::strcmp(rule.name, "<dir>") == 0) return fd >= 0 && IsFolder(fd);
  char linked[4096];
  if (path == nullptr && fd >= 0) {
    if (!DescriptorPath(fd, linked)) return false;
    path = linked;
  }
  if (path != nullptr && std::strcmp(LastPart(path), rule.name) == 0) return true;
  return other != nullptr && std::strcmp(LastPart(other), rule.name) == 0;
}

void Log(const Rule& rule, const char* path) {
  const char* file = std::getenv("QM_FAULT_LOG");
  if (file == nullptr) return;
  if (FILE* log = std::fopen(file, "a")) {
    std::fprintf(log, "%s %s\n", rule.family, path != nullptr ? path : "-");
    std::fclose(log);
  }
}

// Whether QM_FAULT_TRACE names `family`.
bool Traced(const char* family) {
  const char* traced = std::getenv("QM_FAULT_TRACE");
  std::size_t length = std::strlen(family);
  for (const char* at = traced; at != nullptr && *at != '\0'; at = std::strchr(at, ',')) {
    if (*at == ',') ++at;
    if (std::strncmp(at, family, length) == 0 && (at[length] == ',' || at[length] == '\0'))
      return true;
  }
  return false;
}

void Trace(const char* family, const char* path, const char* other, int fd) {
  const char* file = std::getenv("QM_FAULT_LOG");
  if (file == nullptr || !Traced(family)) return;
  char linked[4096];
  if (path == nullptr && fd >= 0) {
    if (!DescriptorPath(fd, linked)) std::strcpy(linked, "-");
    if (IsFolder(fd)) std::strcpy(linked, "<dir>");
    path = linked;
  }
  if (FILE* log = std::fopen(file, "a")) {
    std::fprintf(log, "call %s %s%s%s\n", family, path != nullptr ? LastPart(path) : "-",
                 other != nullptr ? " " : "", other != nullptr ? LastPart(other) : "");
    std::fclose(log);
  }
}

// Whether the call of `family`, made by `function`, is one of `wanted`.
bool OfFamily(const char* wanted, const char* family, const char* function) {
  return std::strcmp(wanted, family) == 0 || std::strcmp(wanted, function) == 0;
}

// The rule that fails this call, or null: counts the call for each rule of
// its family, or of this very function, whose name matches; a call of a
// rule's AFTER family starts its count again.
const Rule* Fault(const char* family, const char* function, const char* path,
                  const char* other = nullptr, int fd = -1) {
  ReadRules();
  Trace(family, path, other, fd);
  const Rule* chosen = nullptr;
  for (int i = 0; i < ruleCount; ++i) {
    Rule& rule = rules[i];
    bool named = OfFamily(rule.family, family, function);
    bool anchor = rule.after[0] != '\0' && OfFamily(rule.after, family, function);
    if ((!named && !anchor) || !NameMatches(rule, path, other, fd)) continue;
    if (anchor) {
      rule.armed = true;
      rule.seen = 0;
      continue;
    }
    if (rule.after[0] != '\0' && !rule.armed) continue;
    ++rule.seen;
    if (chosen == nullptr && (rule.which == 0 || rule.which == rule.seen)) chosen = &rule;
  }
  if (chosen != nullptr) Log(*chosen, path);
  return chosen;
}

// The names a "fresh-ino" link made, which show another inode number.
constexpr int kMaxRenumbered = 8;
char renumbered[kMaxRenumbered][256];

void Renumber(const char* path) {
  for (char* name : renumbered) {
    if (name[0] != '\0') continue;
    std::snprintf(name, sizeof renumbered[0], "%s", LastPart(path));
    return;
  }
}

void Forget(const char* path) {
  for (char* name : renumbered)
    if (path != nullptr && std::strcmp(name, LastPart(path)) == 0) name[0] = '\0';
}

template <typename Stat>
int Renumbered(int result, const char* path, Stat* st) {
  if (result != 0 || path == nullptr || path[0] == '\0') return result;
  for (const char* name : renumbered)
    if (name[0] != '\0' && std::strcmp(name, LastPart(path)) == 0) st->st_ino ^= 0x40000000;
  return result;
}

// Fails the call with the rule's errno: -1.
int Fail(const Rule* rule) {
  if (rule->action == kKilled) kill(getpid(), SIGKILL);
  if (rule->action == kInterrupted) kill(getpid(), SIGINT);
  errno = rule->error;
  return -1;
}

mode_t ModeArgument(int flags, va_list args) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(args, int)) : 0;
}

// At the end of the process: the folders it left open.
__attribute__((destructor)) void LogOpenFolders() {
  const char* file = std::getenv("QM_FAULT_LOG");
  if (file == nullptr) return;
  FILE* log = std::fopen(file, "a");
  if (log == nullptr) return;
  for (int fd = 0; fd < 1024; ++fd) {
    if (fd == fileno(log) || !IsFolder(fd)) continue;
    char path[4096];
    DescriptorPath(fd, path);
    std::fprintf(log, "open-folder %s\n", path);
  }
  std::fclose(log);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeArgument(flags, args);
  va_end(args);
  if (const Rule* rule = Fault("open", __func__, path)) return Fail(rule);
  static auto real = REAL(open);
  return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeArgument(flags, args);
  va_end(args);
  if (const Rule* rule = Fault("open", __func__, path)) return Fail(rule);
  static auto real = REAL(open64);
  return real(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeArgument(flags, args);
  va_end(args);
  if (const Rule* rule = Fault("open", __func__, path)) return Fail(rule);
  static auto real = REAL(openat);
  return real(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeArgument(flags, args);
  va_end(args);
  if (const Rule* rule = Fault("open", __func__, path)) return Fail(rule);
  static auto real = REAL(openat64);
  return real(dir, path, flags, mode);
}

// The forms a build with _FORTIFY_SOURCE calls when the flags are not known
// at compile time, as a Debian package's build does; they never create, so
// they take no mode. Declared here for the builds whose headers do not.
int __open_2(const char* path, int flags);
int __open64_2(const char* path, int flags);
int __openat_2(int dir, const char* path, int flags);
int __openat64_2(int dir, const char* path, int flags);

int __open_2(const char* path, int flags) {
  if (const Rule* rule = Fault("open", "open", path)) return Fail(rule);
  static auto real = REAL(__open_2);
  return real(path, flags);
}

int __open64_2(const char* path, int flags) {
  if (const Rule* rule = Fault("open", "open64", path)) return Fail(rule);
  static auto real = REAL(__open64_2);
  return real(path, flags);
}

int __openat_2(int dir, const char* path, int flags) {
  if (const Rule* rule = Fault("open", "openat", path)) return Fail(rule);
  static auto real = REAL(__openat_2);
  return real(dir, path, flags);
}

int __openat64_2(int dir, const char* path, int flags) {
  if (const Rule* rule = Fault("open", "openat64", path)) return Fail(rule);
  static auto real = REAL(__openat64_2);
  return real(dir, path, flags);
}

int rename(const char* from, const char* to) noexcept {
  if (const Rule* rule = Fault("rename", __func__, from, to)) return Fail(rule);
  static auto real = REAL(rename);
  return real(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept {
  if (const Rule* rule = Fault("rename", __func__, from, to)) return Fail(rule);
  static auto real = REAL(renameat);
  return real(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) noexcept {
  // Without flags it is a plain rename, which every file system has.
  const char* family = flags != 0 ? "renameat2" : "rename";
  if (const Rule* rule = Fault(family, family, from, to)) return Fail(rule);
  static auto real = REAL(renameat2);
  return real(fromDir, from, toDir, to, flags);
}

int link(const char* from, const char* to) noexcept {
  if (const Rule* rule = Fault("link", __func__, from, to)) return Fail(rule);
  static auto real = REAL(link);
  return real(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) noexcept {
  const Rule* rule = Fault("link", __func__, from, to);
  if (rule != nullptr && rule->action != kFreshIno) return Fail(rule);
  static auto real = REAL(linkat);
  int result = real(fromDir, from, toDir, to, flags);
  if (result == 0 && rule != nullptr) Renumber(to);
  return result;
}

int unlink(const char* path) noexcept {
  if (const Rule* rule = Fault("unlink", __func__, path)) return Fail(rule);
  static auto real = REAL(unlink);
  int result = real(path);
  if (result == 0) Forget(path);
  return result;
}

int unlinkat(int dir, const char* path, int flags) noexcept {
  if (const Rule* rule = Fault("unlink", __func__, path)) return Fail(rule);
  static auto real = REAL(unlinkat);
  int result = real(dir, path, flags);
  if (result == 0) Forget(path);
  return result;
}

int fsync(int fd) {
  if (const Rule* rule = Fault("fsync", __func__, nullptr, nullptr, fd)) return Fail(rule);
  static auto real = REAL(fsync);
  return real(fd);
}

int fdatasync(int fd) {
  if (const Rule* rule = Fault("fsync", __func__, nullptr, nullptr, fd)) return Fail(rule);
  static auto real = REAL(fdatasync);
  return real(fd);
}

int close(int fd) {
  const Rule* rule = Fault("close", __func__, nullptr, nullptr, fd);
  static auto real = REAL(close);
  int result = real(fd);
  return rule != nullptr ? Fail(rule) : result;
}

ssize_t write(int fd, const void* data, size_t size) {
  static auto real = REAL(write);
  if (const Rule* rule = Fault("write", __func__, nullptr, nullptr, fd)) {
    if (rule->action == kZero) return 0;
    if (rule->action == kShort) return real(fd, data, size > 1 ? size / 2 : size);
    return Fail(rule);
  }
  return real(fd, data, size);
}

pid_t fork() {
  if (const Rule* rule = Fault("fork", __func__, nullptr)) return Fail(rule);
  static auto real = REAL(fork);
  return real();
}

ssize_t pread(int fd, void* buffer, size_t size, off_t at) {
  if (const Rule* rule = Fault("pread", __func__, nullptr, nullptr, fd)) return Fail(rule);
  static auto real = REAL(pread);
  return real(fd, buffer, size, at);
}

ssize_t pread64(int fd, void* buffer, size_t size, off64_t at) {
  if (const Rule* rule = Fault("pread", __func__, nullptr, nullptr, fd)) return Fail(rule);
  static auto real = REAL(pread64);
  return real(fd, buffer, size, at);
}

ssize_t read(int fd, void* buffer, size_t size) {
  if (const Rule* rule = Fault("read", __func__, nullptr, nullptr, fd)) return Fail(rule);
  static auto real = REAL(read);
  return real(fd, buffer, size);
}

int fstat(int fd, struct stat* st) noexcept {
  if (const Rule* rule = Fault("fstat", __func__, nullptr, nullptr, fd)) return Fail(rule);
  static auto real = REAL(fstat);
  return real(fd, st);
}

int fstat64(int fd, struct stat64* st) noexcept {
  if (const Rule* rule = Fault("fstat", __func__, nullptr, nullptr, fd)) return Fail(rule);
  static auto real = REAL(fstat64);
  return real(fd, st);
}

int stat(const char* path, struct stat* st) noexcept {
  if (const Rule* rule = Fault("stat", __func__, path)) return Fail(rule);
  static auto real = REAL(stat);
  return real(path, st);
}

int stat64(const char* path, struct stat64* st) noexcept {
  if (const Rule* rule = Fault("stat", __func__, path)) return Fail(rule);
  static auto real = REAL(stat64);
  return real(path, st);
}

int lstat(const char* path, struct stat* st) noexcept {
  if (const Rule* rule = Fault("stat", __func__, path)) return Fail(rule);
  static auto real = REAL(lstat);
  return real(path, st);
}

int lstat64(const char* path, struct stat64* st) noexcept {
  if (const Rule* rule = Fault("stat", __func__, path)) return Fail(rule);
  static auto real = REAL(lstat64);
  return real(path, st);
}

namespace {
// fstatat of an empty name with AT_EMPTY_PATH is an fstat of the
// descriptor.
const Rule* FstatatFault(const char* function, int dir, const char* path, int flags) {
  if ((flags & AT_EMPTY_PATH) != 0 && path != nullptr && path[0] == '\0')
    return Fault("fstat", function, nullptr, nullptr, dir);
  return Fault("stat", function, path);
}
}  // namespace

int fstatat(int dir, const char* path, struct stat* st, int flags) noexcept {
  if (const Rule* rule = FstatatFault(__func__, dir, path, flags)) return Fail(rule);
  static auto real = REAL(fstatat);
  return Renumbered(real(dir, path, st, flags), path, st);
}

int fstatat64(int dir, const char* path, struct stat64* st, int flags) noexcept {
  if (const Rule* rule = FstatatFault(__func__, dir, path, flags)) return Fail(rule);
  static auto real = REAL(fstatat64);
  return Renumbered(real(dir, path, st, flags), path, st);
}

int newfstatat(int dir, const char* path, struct stat* st, int flags) {
  if (const Rule* rule = FstatatFault(__func__, dir, path, flags)) return Fail(rule);
  static auto real = REAL(fstatat);
  return Renumbered(real(dir, path, st, flags), path, st);
}

int fchown(int fd, uid_t owner, gid_t group) noexcept {
  if (const Rule* rule = Fault("fchown", __func__, nullptr, nullptr, fd)) return Fail(rule);
  static auto real = REAL(fchown);
  return real(fd, owner, group);
}

int fchmod(int fd, mode_t mode) noexcept {
  if (const Rule* rule = Fault("fchmod", __func__, nullptr, nullptr, fd)) return Fail(rule);
  static auto real = REAL(fchmod);
  return real(fd, mode);
}

int ftruncate(int fd, off_t size) noexcept {
  if (const Rule* rule = Fault("ftruncate", __func__, nullptr, nullptr, fd)) return Fail(rule);
  static auto real = REAL(ftruncate);
  return real(fd, size);
}

int ftruncate64(int fd, off64_t size) noexcept {
  if (const Rule* rule = Fault("ftruncate", __func__, nullptr, nullptr, fd)) return Fail(rule);
  static auto real = REAL(ftruncate64);
  return real(fd, size);
}

ssize_t fgetxattr(int fd, const char* name, void* value, size_t size) noexcept {
  if (const Rule* rule = Fault("fgetxattr", __func__, nullptr, nullptr, fd)) return Fail(rule);
  static auto real = REAL(fgetxattr);
  return real(fd, name, value, size);
}

int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) noexcept {
  if (const Rule* rule = Fault("fsetxattr", __func__, nullptr, nullptr, fd)) return Fail(rule);
  static auto real = REAL(fsetxattr);
  return real(fd, name, value, size, flags);
}

int fremovexattr(int fd, const char* name) noexcept {
  if (const Rule* rule = Fault("fremovexattr", __func__, nullptr, nullptr, fd)) return Fail(rule);
  static auto real = REAL(fremovexattr);
  return real(fd, name);
}

}  // extern "C"

namespace {
// The command's argument, whichever type it has, passed on as it came.
template <typename F>
int CallFcntl(F real, int fd, int cmd, va_list args) {
  void* arg = va_arg(args, void*);
  return real(fd, cmd, arg);
}

// A duplicating command counts as a dup alone, whatever function made it.
const char* FcntlFamily(int cmd) {
  return cmd == F_DUPFD || cmd == F_DUPFD_CLOEXEC ? "dup" : "fcntl";
}
}  // namespace

extern "C" {

int fcntl(int fd, int cmd, ...) {
  const char* family = FcntlFamily(cmd);
  const char* function = family[0] == 'd' ? family : __func__;
  if (const Rule* rule = Fault(family, function, nullptr, nullptr, fd)) return Fail(rule);
  static auto real = REAL(fcntl);
  va_list args;
  va_start(args, cmd);
  int result = CallFcntl(real, fd, cmd, args);
  va_end(args);
  return result;
}

int fcntl64(int fd, int cmd, ...) {
  const char* family = FcntlFamily(cmd);
  const char* function = family[0] == 'd' ? family : __func__;
  if (const Rule* rule = Fault(family, function, nullptr, nullptr, fd)) return Fail(rule);
  static auto real = REAL(fcntl64);
  va_list args;
  va_start(args, cmd);
  int result = CallFcntl(real, fd, cmd, args);
  va_end(args);
  return result;
}

int dup(int fd) noexcept {
  if (const Rule* rule = Fault("dup", __func__, nullptr, nullptr, fd)) return Fail(rule);
  static auto real = REAL(dup);
  return real(fd);
}

int dup2(int fd, int to) noexcept {
  if (const Rule* rule = Fault("dup", __func__, nullptr, nullptr, fd)) return Fail(rule);
  static auto real = REAL(dup2);
  return real(fd, to);
}

int dup3(int fd, int to, int flags) noexcept {
  if (const Rule* rule = Fault("dup", __func__, nullptr, nullptr, fd)) return Fail(rule);
  static auto real = REAL(dup3);
  return real(fd, to, flags);
}

int setgroups(size_t size, const gid_t* groups) noexcept {
  if (const Rule* rule = Fault("setgroups", __func__, nullptr)) return Fail(rule);
  static auto real = REAL(setgroups);
  return real(size, groups);
}

int setresgid(gid_t real_, gid_t effective, gid_t saved) noexcept {
  if (const Rule* rule = Fault("setresgid", __func__, nullptr)) return Fail(rule);
  static auto real = REAL(setresgid);
  return real(real_, effective, saved);
}

int setresuid(uid_t real_, uid_t effective, uid_t saved) noexcept {
  if (const Rule* rule = Fault("setresuid", __func__, nullptr)) return Fail(rule);
  static auto real = REAL(setresuid);
  return real(real_, effective, saved);
}

// The capability sets of a capget that tells of none: three words in each of
// the two parts of version 3.
int NoCapabilities(void* data) {
  if (data != nullptr) std::memset(data, 0, 2 * 3 * sizeof(unsigned));
  return 0;
}

int capget(void* header, void* data) {
  if (const Rule* rule = Fault("capget", __func__, nullptr))
    return rule->action == kNone ? NoCapabilities(data) : Fail(rule);
  static auto real = Real<int (*)(void*, void*)>("capget");
  return real(header, data);
}

// The C library's syscall() passes six arguments on whatever the call
// takes; so does this one.
long syscall(long number, ...) noexcept {
  va_list args;
  va_start(args, number);
  long a[6];
  for (long& arg : a) arg = va_arg(args, long);
  va_end(args);
  if (number == SYS_capget) {
    if (const Rule* rule = Fault("capget", "capget", nullptr))
      return rule->action == kNone ? NoCapabilities(reinterpret_cast<void*>(a[1])) : Fail(rule);
  }
  if (number == SYS_capset) {
    if (const Rule* rule = Fault("capset", "capset", nullptr)) return Fail(rule);
  }
  static auto real = REAL(syscall);
  return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

}  // extern "C"
