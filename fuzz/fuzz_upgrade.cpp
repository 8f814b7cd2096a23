// SPDX-License-Identifier: MIT
// The whole upgrade over arbitrary option, colour and key files, in memory.
//
// Input: one byte of flags (bit 0: there is a colour file, bit 1: there is
// a key file, bit 2: the option file starts with the sectioned header), then
// the option file, the colour file and the key file, separated by "@@@@".
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "support/in_process.h"
#include "support/memory_host.h"

namespace {

using testing_host::MemoryHost;

struct Result {
  int status;
  std::string out;
  std::map<std::string, std::string> files;
  std::vector<std::pair<std::string, std::string>> deleted;
  bool operator==(const Result&) const = default;
};

void Check(bool ok) {
  if (!ok) std::abort();
}

// Every line the upgrade writes holds at most 255 bytes before its CR LF.
void CheckLines(std::string_view text) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    Check(end - start <= 255);
    start = end + 2;
  }
}

Result Upgrade(const std::string& cfg, const std::string* col, const std::string* key) {
  MemoryHost host;
  host.files["MY.CFG"] = cfg;
  if (col != nullptr) host.files["MY.COL"] = *col;
  if (key != nullptr) host.files["MY.KEY"] = *key;
  int status = testing_host::RunInProcess(host, "MY");
  return {status, host.out, host.files, host.deleted};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned flags = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string parts[3];
  for (int i = 0; i < 3; ++i) {
    std::size_t cut = i < 2 ? rest.find("@@@@") : std::string_view::npos;
    parts[i] = std::string(rest.substr(0, cut));
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 4);
  }
  if (flags & 4) parts[0].insert(0, "[Quillmar V2.4]\r\n");
  const std::string* col = flags & 1 ? &parts[1] : nullptr;
  const std::string* key = flags & 2 ? &parts[2] : nullptr;

  Result first = Upgrade(parts[0], col, key);
  Check(first == Upgrade(parts[0], col, key));

  // The original is never lost.
  auto cfg = first.files.find("MY.CFG");
  auto old = first.files.find("MY.OLD");
  Check((cfg != first.files.end() && cfg->second == parts[0]) ||
        (old != first.files.end() && old->second == parts[0]));

  CheckLines(first.out);
  if (old != first.files.end() && cfg != first.files.end()) CheckLines(cfg->second);
  if (auto tmp = first.files.find("upgrade.tmp"); tmp != first.files.end()) CheckLines(tmp->second);
  for (const auto& [name, bytes] : first.deleted) CheckLines(bytes);
  return 0;
}
