#pragma once
// A picture the component owns: a shell icon handle freed through the shell that made it.
#include <utility>

#include "platform/tray_shell.h"

namespace vel::tray {

class TIcon {
 public:
  explicit TIcon(TrayShell& shell) : shell_(&shell) {}
  ~TIcon() { Clear(); }
  TIcon(const TIcon&) = delete;
  TIcon& operator=(const TIcon&) = delete;
  TIcon(TIcon&& other) noexcept : shell_(other.shell_), handle_(std::exchange(other.handle_, 0)) {}
  TIcon& operator=(TIcon&& other) noexcept {
    if (this != &other) {
      Clear();
      shell_ = other.shell_;
      handle_ = std::exchange(other.handle_, 0);
    }
    return *this;
  }

  IconHandle Handle() const { return handle_; }
  bool Empty() const { return handle_ == 0; }

  // Becomes a copy of `picture` (empty when `picture` is 0); the caller keeps its own.
  void AssignCopy(IconHandle picture) { Adopt(picture != 0 ? shell_->CopyIcon(picture) : 0); }
  // Takes over an icon the shell has just made.
  void Adopt(IconHandle owned) {
    Clear();
    handle_ = owned;
  }
  void Clear() {
    if (handle_ != 0) shell_->DestroyIcon(std::exchange(handle_, 0));
  }

 private:
  TrayShell* shell_;
  IconHandle handle_ = 0;
};

}  // namespace vel::tray
