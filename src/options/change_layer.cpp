// SPDX-License-Identifier: MIT
// A host over the real one that reads the real files but keeps every file
// a run creates, renames or deletes in memory: the dry run, and the run
// whose new file goes elsewhere. The option file's folder is left exactly as
// it was: not even upgrade.tmp is made.
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/forwarding_host.h"

namespace host {

namespace {

// What it does not override (the folder, memory, names, the diagnostics,
// the dry run's questions, standard error) goes to the real host.
class ChangeLayer final : public ForwardingHost {
 public:
  ChangeLayer(Host& real, bool askRealHost, bool messagesToStderr)
      : ForwardingHost(real), ask_(askRealHost), toStderr_(messagesToStderr) {}

  Host& real() const { return inner(); }

  // The dry run tells what the real run would do to a link; a new file
  // written elsewhere moves nothing.
  bool OptionFileIsLink() const override { return ask_ && real().OptionFileIsLink(); }

  int OpenRead(std::string_view name, FileRole role, Handle* handle) override {
    const Entry* entry = Find(name);
    if (entry != nullptr && entry->kind == Kind::kGone) return kFileNotFound;
    if (entry != nullptr && entry->kind == Kind::kMemory) {
      Stream stream;
      stream.data = entry->bytes;  // as it is now
      return Keep(std::move(stream), handle);
    }
    std::string realName = entry != nullptr ? entry->realName : std::string(name);
    Stream stream;
    stream.onDisk = true;
    if (int error = real().OpenRead(realName, role, &stream.real); error != 0) return error;
    return Keep(std::move(stream), handle);
  }

  int Create(std::string_view name, Handle like, Handle* handle) override {
    const Entry* entry = Find(name);
    if (ask_) {
      // A name this run has renamed or deleted is free on the disk by now:
      // only the folder is asked about.
      int error = entry != nullptr && entry->kind == Kind::kGone
                      ? real().CheckChange(name)
                      : real().CheckCreate(name, RealHandle(like));
      if (error != 0) return error;
    }
    files_[std::string(name)] = {Kind::kMemory, "", ""};
    Stream stream;
    stream.writing = std::string(name);
    return Keep(std::move(stream), handle);
  }

  int Read(Handle handle, unsigned char* buffer, std::size_t size, std::size_t* got) override {
    Stream* stream = Get(handle);
    if (stream == nullptr) return kGeneralFailure;
    if (stream->onDisk) return real().Read(stream->real, buffer, size, got);
    std::size_t n = std::min(size, stream->data.size() - stream->pos);
    stream->data.copy(reinterpret_cast<char*>(buffer), n, stream->pos);
    stream->pos += n;
    *got = n;
    return 0;
  }

  int Write(Handle handle, const unsigned char* data, std::size_t size) override {
    Stream* stream = Get(handle);
    if (stream == nullptr || stream->writing.empty()) return kGeneralFailure;
    files_[stream->writing].bytes.append(reinterpret_cast<const char*>(data), size);
    return 0;
  }

  int Commit(Handle handle) override { return Get(handle) != nullptr ? 0 : kGeneralFailure; }

  int Close(Handle handle) override {
    Stream* stream = Get(handle);
    if (stream == nullptr) return kGeneralFailure;
    int error = stream->onDisk ? real().Close(stream->real) : 0;
    *stream = {};
    return error;
  }

  int Rename(std::string_view from, std::string_view to) override {
    const Entry* source = Find(from);
    if (source != nullptr && source->kind == Kind::kGone) return kFileNotFound;
    const Entry* target = Find(to);
    bool taken = target != nullptr ? target->kind != Kind::kGone : ask_ && real().Taken(to);
    if (taken) return kAccessDenied;  // never replaces, as every host
    if (ask_) {
      if (int error = real().CheckChange(from); error != 0) return error;
    }
    Entry moved = source != nullptr ? *source : Entry{Kind::kReal, std::string(from), ""};
    files_[std::string(to)] = std::move(moved);
    files_[std::string(from)] = {Kind::kGone, "", ""};
    return 0;
  }

  int Delete(std::string_view name) override {
    const Entry* entry = Find(name);
    if (entry != nullptr && entry->kind == Kind::kGone) return kFileNotFound;
    if (ask_) {
      if (int error = real().CheckChange(name); error != 0) return error;
    }
    files_[std::string(name)] = {Kind::kGone, "", ""};
    return 0;
  }

  int CommitFolder(std::string_view /*name*/) override { return 0; }

  int WriteStdout(std::string_view text) override {
    return toStderr_ ? real().WriteStderr(text) : real().WriteStdout(text);
  }

  // The real files this run still has open are closed; what it made stays
  // in memory for WriteKeptFile.
  [[noreturn]] void Exit(int status) override {
    for (Stream& stream : open_) {
      if (stream.onDisk) real().Close(stream.real);
      stream = {};
    }
    real().Exit(status);
    __builtin_trap();  // a host's Exit never comes back
  }

  bool Taken(std::string_view name) override {
    const Entry* entry = Find(name);
    return entry != nullptr ? entry->kind != Kind::kGone : real().Taken(name);
  }

  // The bytes at `name`, when this run made them.
  const std::string* Kept(std::string_view name) const {
    auto it = files_.find(std::string(name));
    return it != files_.end() && it->second.kind == Kind::kMemory ? &it->second.bytes : nullptr;
  }

 private:
  enum class Kind { kMemory, kReal, kGone };
  struct Entry {
    Kind kind;
    std::string realName;  // kReal: the file on the disk it is
    std::string bytes;     // kMemory
  };
  struct Stream {
    bool used = false;
    bool onDisk = false;
    Handle real = -1;  // onDisk: the real host's handle
    std::string data;  // reading from memory: the bytes at the open
    std::size_t pos = 0;
    std::string writing;  // writing: the name of its entry
  };

  const Entry* Find(std::string_view name) const {
    auto it = files_.find(std::string(name));
    return it != files_.end() ? &it->second : nullptr;
  }

  Handle RealHandle(Handle handle) {
    Stream* stream = Get(handle);
    return stream != nullptr && stream->onDisk ? stream->real : -1;
  }

  Stream* Get(Handle handle) {
    if (handle < 0 || std::size_t(handle) >= open_.size() || !open_[std::size_t(handle)].used)
      return nullptr;
    return &open_[std::size_t(handle)];
  }

  int Keep(Stream stream, Handle* handle) {
    stream.used = true;
    for (std::size_t i = 0; i < open_.size(); ++i) {
      if (!open_[i].used) {
        open_[i] = std::move(stream);
        *handle = Handle(i);
        return 0;
      }
    }
    open_.push_back(std::move(stream));
    *handle = Handle(open_.size() - 1);
    return 0;
  }

  bool ask_;
  bool toStderr_;
  std::map<std::string, Entry> files_;
  std::vector<Stream> open_;
};

std::optional<ChangeLayer> layer;

}  // namespace

void KeepChangesInMemory(bool askRealHost, bool messagesToStderr) {
  layer.emplace(Current(), askRealHost, messagesToStderr);
  SetCurrent(&*layer);
}

int WriteKeptFile(std::string_view name, std::string_view output, const OptionRights& rights) {
  const std::string* bytes = layer ? layer->Kept(name) : nullptr;
  if (bytes == nullptr) return kFileNotFound;
  Host& real = layer->real();
  if (output == "-") return real.WriteStdout(*bytes);
  Handle handle = -1;
  if (int error = real.CreateOutput(output, rights, &handle); error != 0) return error;
  int error =
      real.Write(handle, reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size());
  if (error == 0) error = real.Commit(handle);
  int closed = real.Close(handle);
  return error != 0 ? error : closed;
}

void ForgetChanges() {
  if (!layer) return;
  SetCurrent(&layer->real());
  layer.reset();
}

}  // namespace host
