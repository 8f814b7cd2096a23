// SPDX-License-Identifier: MIT
// A host that hands every operation to another one, for a host that lays
// itself over a real one and changes a few operations only: it derives from
// this and overrides just those, so that an operation added to Host reaches
// the real host unless someone decides otherwise. The Linux and Windows
// programs' own.
#pragma once

#include "host/host.h"

namespace host {

class ForwardingHost : public Host {
 public:
  explicit ForwardingHost(Host& inner) : inner_(inner) {}

  Host& inner() const { return inner_; }

  int OpenRead(std::string_view name, FileRole role, Handle* handle) override {
    return inner_.OpenRead(name, role, handle);
  }
  int Create(std::string_view name, Handle like, Handle* handle) override {
    return inner_.Create(name, like, handle);
  }
  int Read(Handle handle, unsigned char* buffer, std::size_t size, std::size_t* got) override {
    return inner_.Read(handle, buffer, size, got);
  }
  int Write(Handle handle, const unsigned char* data, std::size_t size) override {
    return inner_.Write(handle, data, size);
  }
  int Commit(Handle handle) override { return inner_.Commit(handle); }
  int Close(Handle handle) override { return inner_.Close(handle); }
  int Rename(std::string_view from, std::string_view to) override {
    return inner_.Rename(from, to);
  }
  int Delete(std::string_view name) override { return inner_.Delete(name); }
  int CommitFolder(std::string_view name) override { return inner_.CommitFolder(name); }
  void* Resize(void* block, std::size_t size) override { return inner_.Resize(block, size); }
  int WriteStdout(std::string_view text) override { return inner_.WriteStdout(text); }
  void ShowName(char* name, std::size_t size) override { inner_.ShowName(name, size); }
  [[noreturn]] void Exit(int status) override {
    inner_.Exit(status);
    __builtin_trap();  // a host's Exit never comes back
  }

  int OpenFolder(std::string_view name, const MadeNames& made) override {
    return inner_.OpenFolder(name, made);
  }
  void WriteDiagnostic(std::string_view name, std::string_view cause) override {
    inner_.WriteDiagnostic(name, cause);
  }
  std::string_view LastReason() const override { return inner_.LastReason(); }
  int CheckCreate(std::string_view name, Handle like) override {
    return inner_.CheckCreate(name, like);
  }
  int CheckChange(std::string_view name) override { return inner_.CheckChange(name); }
  bool Taken(std::string_view name) override { return inner_.Taken(name); }
  bool StdoutClosedAtStart() const override { return inner_.StdoutClosedAtStart(); }
  bool OptionFileIsLink() const override { return inner_.OptionFileIsLink(); }
  int CreateOutput(std::string_view path, const OptionRights& rights, Handle* handle) override {
    return inner_.CreateOutput(path, rights, handle);
  }
  int WriteStderr(std::string_view text) override { return inner_.WriteStderr(text); }
  int RunApart(std::string_view name, int (*body)(const void*), const void* context) override {
    return inner_.RunApart(name, body, context);
  }

 protected:
  ~ForwardingHost() = default;

 private:
  Host& inner_;
};

}  // namespace host
