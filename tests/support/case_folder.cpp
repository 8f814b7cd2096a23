// SPDX-License-Identifier: MIT
// The one reader of the case folders, and the one check of a run against one.
#include "support/case_folder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace case_folder {

using testing_host::ReadBytes;

Files Tree(const fs::path& root, std::uintmax_t maxBytes) {
  Files tree;
  std::uintmax_t total = 0;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    std::string name = it->path().lexically_relative(root).generic_string();
    if (it->is_symlink()) {
      tree[name] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_regular_file()) {
      if (it->file_size() > maxBytes - total)
        throw std::length_error("the files below " + root.string() + " hold more than " +
                                std::to_string(maxBytes) + " bytes, more than a test reads back");
      tree[name] = ReadBytes(it->path(), maxBytes - total);
      total += tree[name].size();
    }
  }
  return tree;
}

namespace {

using Problems = std::vector<std::string>;

std::string Upper(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

// Why a DOS command tail cannot hold the arguments, or empty; on DOS itself
// (`batch`) they must be typed in a batch line too. An argument that holds
// blanks is one name elsewhere and several words in a tail, so only a case
// for the hosts of a command tail alone (`tailOnly`) types it as it is.
std::string WhyNoDosTail(const std::vector<std::string>& args, bool batch, bool tailOnly) {
  std::size_t tail = 0;
  for (const std::string& arg : args) {
    if (arg.empty()) return "an empty argument, which a DOS command line cannot hold";
    if (!tailOnly && arg.find_first_of(" \t") != std::string::npos)
      return "a blank or a tab inside an argument, which a DOS command line cannot hold";
    if (batch && arg.find_first_of("|<>%") != std::string::npos)
      return "one of | < > % in an argument, which a DOS batch line takes for itself";
    tail += 1 + arg.size();
  }
  if (tail > 126)
    return "a command tail of " + std::to_string(tail) + " bytes, over the 126 of DOS";
  return "";
}

// Why the case needs a subfolder, which the WebAssembly module's one folder
// cannot hold, or empty.
std::string WhyNotInOneFolder(const fs::path& folder) {
  for (const char* part : {"in", "out"}) {
    if (!fs::is_directory(folder / part)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(folder / part))
      if (entry.is_directory())
        return "a folder in " + std::string(part) + "/, and the web page's folder has none";
  }
  return "";
}

// The bytes shown as text: CR and LF by name (a line break after LF), other
// control and high bytes in hex.
std::string Shown(const std::string& bytes) {
  std::string shown;
  for (char byte : bytes) {
    unsigned char c = static_cast<unsigned char>(byte);
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n\n";
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    } else {
      shown += char(c);
    }
  }
  if (!shown.empty() && shown.back() != '\n') shown += '\n';
  return shown;
}

// Adds a problem when the bytes differ. Of long ones only a window around
// the first difference is shown: a run that wrote without end must not
// flood the log.
void ExpectSameBytes(const std::string& expected, const std::string& actual,
                     const std::string& what, Problems* problems) {
  constexpr std::size_t kShown = 4 << 10;
  if (expected == actual) return;
  std::size_t first = 0;
  while (first < expected.size() && first < actual.size() && expected[first] == actual[first])
    ++first;
  std::size_t from = expected.size() <= kShown && actual.size() <= kShown ? 0
                     : first > kShown / 4                                 ? first - kShown / 4
                                                                          : 0;
  auto window = [&](const std::string& bytes) {
    return Shown(bytes.substr(std::min(from, bytes.size()), kShown));
  };
  std::string text = what + " differs from byte " + std::to_string(first) + " (" +
                     std::to_string(expected.size()) + " bytes expected, " +
                     std::to_string(actual.size()) + " found";
  if (from > 0) text += "; shown from byte " + std::to_string(from);
  problems->push_back(text + "); expected:\n" + window(expected) + "found:\n" + window(actual));
}

struct TreeRules {
  bool ignoreCase = false;
  // DOS creates names in upper case: each part of a name found must be so,
  // unless it is laid out so below this folder (the case's in/).
  std::optional<fs::path> upperCaseUnlessIn;
  // A scratch file may hold a start of the expected bytes, or they a start
  // of it (a run that stopped; how much reached the disk depends on the
  // buffers).
  bool scratchMayBeCut = false;
};

// Whether each part of `name` is in upper case or laid out so below `in`.
bool CasedAsDosMakesIt(const std::string& name, const fs::path& in) {
  std::string path;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = std::min(name.find('/', start), name.size());
    std::string part = name.substr(start, end - start);
    path += part;
    if (part != Upper(part) && !fs::exists(in / path)) return false;
    path += '/';
    start = end + 1;
  }
  return true;
}

// Every way `actual` differs from `expected`, where an expected NAME.any only
// asks that NAME exists.
void CompareTrees(const Files& expected, const Files& actual, const TreeRules& rules,
                  Problems* problems, int* cut) {
  auto key = [&](const std::string& name) { return rules.ignoreCase ? Upper(name) : name; };
  std::map<std::string, std::string> found;  // key -> the name found
  for (const auto& [name, bytes] : actual) found[key(name)] = name;
  for (const auto& [name, bytes] : expected) {
    const bool any = EndsWith(key(name), key(".any"));
    const std::string wanted = any ? name.substr(0, name.size() - 4) : name;
    auto match = found.find(key(wanted));
    if (match == found.end()) {
      problems->push_back(wanted + (any ? " should exist" : " is missing"));
      continue;
    }
    const std::string real = match->second;
    const std::string& bytesFound = actual.at(real);
    found.erase(match);
    if (any) continue;
    if (rules.upperCaseUnlessIn && !CasedAsDosMakesIt(real, *rules.upperCaseUnlessIn))
      problems->push_back(real + " is not in upper case");
    if (rules.scratchMayBeCut && EndsWith(Upper(real), "UPGRADE.TMP") && bytes != bytesFound &&
        (bytes.compare(0, bytesFound.size(), bytesFound) == 0 ||
         bytesFound.compare(0, bytes.size(), bytes) == 0)) {
      if (cut != nullptr) ++*cut;
      continue;
    }
    ExpectSameBytes(bytes, bytesFound, "in " + wanted, problems);
  }
  for (const auto& [k, name] : found) problems->push_back(name + " should not exist");
}

void ExpectStatus(std::optional<int> expected, std::optional<int> actual, const std::string& what,
                  Problems* problems) {
  auto shown = [](std::optional<int> status) {
    return status ? std::to_string(*status) : std::string("none (the run did not finish)");
  };
  if (expected != actual)
    problems->push_back(what + ": expected " + shown(expected) + ", found " + shown(actual));
}

// The entry of `folder` named `name` in any case, or `folder / name`.
fs::path InAnyCase(const fs::path& folder, const std::string& name) {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored))
    if (Upper(entry.path().filename().string()) == Upper(name)) return entry.path();
  return folder / name;
}

}  // namespace

fs::path Root() {
  return QM_CASES;
}

fs::path Named(const std::string& name) {
  return Root() / name;
}

std::vector<fs::path> All(const fs::path& parent) {
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(parent))
    if (entry.is_directory()) folders.push_back(entry.path());
  std::sort(folders.begin(), folders.end());
  return folders;
}

Files In(const fs::path& folder) {
  return fs::is_directory(folder / "in") ? Tree(folder / "in") : Files{};
}

std::string InFile(const fs::path& folder, const std::string& name) {
  return ReadBytes(folder / "in" / name);
}

std::string OutFile(const fs::path& folder, const std::string& name) {
  return ReadBytes(folder / "out" / name);
}

void Lay(const fs::path& folder, const fs::path& dir) {
  if (fs::exists(folder / "in")) fs::copy(folder / "in", dir, fs::copy_options::recursive);
}

std::vector<std::string> Arguments(const fs::path& folder) {
  std::vector<std::string> args;
  if (!fs::exists(folder / "args")) return args;
  std::string text = ReadBytes(folder / "args");
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = std::min(text.find('\n', start), text.size());
    args.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

std::string CommandTail(const fs::path& folder) {
  std::string tail;
  for (const std::string& arg : Arguments(folder)) tail += " " + arg;
  return tail;
}

int Status(const fs::path& folder) {
  return std::stoi(ReadBytes(folder / "status"));
}

std::string Stdout(const fs::path& folder) {
  return fs::exists(folder / "stdout") ? ReadBytes(folder / "stdout") : "";
}

bool OnSomeHostsOnly(const fs::path& folder) {
  return fs::exists(folder / "hosts");
}

std::string WhyNotOn(const fs::path& folder, const std::string& host) {
  std::vector<std::string> lines;
  if (OnSomeHostsOnly(folder)) lines = Lines(ReadBytes(folder / "hosts"));
  const std::string first = lines.empty() ? "" : lines[0];
  auto names = [&](const std::string& which) {
    std::istringstream words(first);
    for (std::string name; words >> name;)
      if (name == which) return true;
    return false;
  };
  if (host == "dos" || host == "web") {
    bool tailOnly = OnSomeHostsOnly(folder) && !names("linux") && !names("windows");
    std::string why = WhyNoDosTail(Arguments(folder), host == "dos", tailOnly);
    if (why.empty() && host == "web") why = WhyNotInOneFolder(folder);
    if (!why.empty()) return why;
  }
  if (!OnSomeHostsOnly(folder) || names(host)) return "";
  std::string why = lines.size() > 1 && !lines[1].empty() ? lines[1] : ReadBytes(folder / "about");
  return "only on " + Trimmed(first) + ": " + Trimmed(why);
}

bool Generates(const fs::path& folder) {
  return fs::exists(folder / "generate");
}

fs::path Prepared(const fs::path& folder, const fs::path& work) {
  if (!Generates(folder)) return folder;
  const fs::path copy = work / folder.filename();
  fs::remove_all(copy);
  fs::create_directories(work);
  fs::copy(folder, copy, fs::copy_options::recursive);
  const std::string command = "cd '" + copy.string() + "' && bash ./generate";
  if (std::system(command.c_str()) != 0)
    throw std::runtime_error("the generate script of " + folder.string() + " failed");
  return copy;
}

Result ReadResult(const fs::path& folder) {
  Result result;
  const fs::path tree = InAnyCase(folder, "tree");
  if (fs::is_directory(tree)) result.tree = Tree(tree);
  result.out = ReadBytes(InAnyCase(folder, "stdout"));
  const fs::path status = InAnyCase(folder, "status");
  std::string digits;
  if (fs::exists(status))
    for (char c : ReadBytes(status))
      if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
  if (!digits.empty() && digits.size() <= 3) result.status = std::stoi(digits);
  return result;
}

std::vector<std::string> Check(const fs::path& folder, const Result& result,
                               const std::string& host) {
  Problems problems;
  ExpectStatus(Status(folder), result.status, "exit status", &problems);
  if (fs::exists(folder / "stdout.prefix")) {
    const std::string prefix = ReadBytes(folder / "stdout.prefix");
    ExpectSameBytes(prefix, result.out.substr(0, prefix.size()), "the start of standard output",
                    &problems);
  } else {
    ExpectSameBytes(Stdout(folder), result.out, "standard output", &problems);
  }
  // Standard error is compared where the case gives it: its lines end with
  // LF in the file, and with CR LF on Windows, as its tools end theirs.
  if (fs::exists(folder / "stderr") && result.err) {
    std::string expected;
    for (char c : ReadBytes(folder / "stderr")) {
      if (c == '\n' && host == "windows" && (expected.empty() || expected.back() != '\r'))
        expected += '\r';
      expected += c;
    }
    ExpectSameBytes(expected, *result.err, "standard error", &problems);
  }
  TreeRules rules;
  if (host == "dos" || host == "web") {
    rules.ignoreCase = true;
    rules.upperCaseUnlessIn = folder / "in";
  }
  const Files expected = fs::exists(folder / "out") ? Tree(folder / "out") : Files{};
  CompareTrees(expected, result.tree, rules, &problems, nullptr);
  return problems;
}

std::vector<std::string> Compare(const Result& onLinux, const Result& other, int* cut) {
  Problems problems;
  ExpectStatus(onLinux.status, other.status, "exit status", &problems);
  std::string shown = onLinux.out;
  std::replace(shown.begin(), shown.end(), '/', '\\');
  ExpectSameBytes(shown, other.out, "standard output", &problems);
  TreeRules rules;
  rules.ignoreCase = true;
  rules.scratchMayBeCut = true;
  CompareTrees(onLinux.tree, other.tree, rules, &problems, cut);
  return problems;
}

}  // namespace case_folder
