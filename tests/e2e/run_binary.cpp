// SPDX-License-Identifier: MIT
#include "e2e/run_binary.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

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

std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    std::string name = it->path().lexically_relative(root).generic_string();
    if (it->is_symlink()) {
      tree[name] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_regular_file()) {
      tree[name] = ReadBytes(it->path());
    }
  }
  return tree;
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

}  // namespace

std::string TestedHost() {
  std::string binary = Binary("");
  std::string suffix = binary.size() >= 4 ? binary.substr(binary.size() - 4) : "";
  for (char& c : suffix) c = char(std::tolower(static_cast<unsigned char>(c)));
  return suffix == ".exe" ? "windows" : "linux";
}

Started Start(const std::string& binary, const std::vector<std::string>& args, const fs::path& dir,
              int uid) {
  std::vector<std::string> command = Command(binary, args);
  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("pipe");
  pid_t child = fork();
  if (child == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, STDIN_FILENO);
    if (chdir(dir.c_str()) != 0) _exit(126);
    if (uid != -1 && (setgid(gid_t(uid)) != 0 || setuid(uid_t(uid)) != 0)) _exit(126);
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    // A launcher is looked up in PATH; the binary itself is named by its path.
    if (command.size() > args.size() + 1) {
      execvp(argv[0], argv.data());
    } else {
      execv(argv[0], argv.data());
    }
    _exit(127);
  }
  close(pipeFds[1]);
  return {child, pipeFds[0]};
}

Outcome Finish(const Started& started) {
  Outcome outcome;
  char buffer[4096];
  ssize_t n;
  while ((n = read(started.out, buffer, sizeof buffer)) > 0)
    outcome.out.append(buffer, std::size_t(n));
  close(started.out);
  int status = 0;
  waitpid(started.pid, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

Outcome RunBinary(const std::string& binary, const std::vector<std::string>& args,
                  const fs::path& dir, int uid) {
  return Finish(Start(binary, args, dir, uid));
}

}  // namespace e2e
