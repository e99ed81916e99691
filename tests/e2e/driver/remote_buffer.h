#pragma once
// Memory inside the panel's process: list view and status bar messages carry pointers that the
// system does not carry across processes, so their buffers must live on the panel's side.
#include <windows.h>

#include <cstddef>
#include <utility>

#include "platform/win32/handles.h"

namespace vel::e2e {

// The process that owns a window, opened for reading and writing its memory.
win32::UniqueHandle OpenWindowProcess(HWND window);

class RemoteBuffer {
 public:
  RemoteBuffer(HANDLE process, std::size_t size);
  ~RemoteBuffer();
  RemoteBuffer(const RemoteBuffer&) = delete;
  RemoteBuffer& operator=(const RemoteBuffer&) = delete;
  RemoteBuffer(RemoteBuffer&& other) noexcept
      : process_(other.process_), address_(std::exchange(other.address_, nullptr)), size_(other.size_) {}
  RemoteBuffer& operator=(RemoteBuffer&&) = delete;

  explicit operator bool() const { return address_ != nullptr; }
  // The address as the panel sees it.
  void* address() const { return address_; }
  char* at(std::size_t offset) const { return static_cast<char*>(address_) + offset; }

  bool Write(std::size_t offset, const void* data, std::size_t size) const;
  bool Read(std::size_t offset, void* data, std::size_t size) const;

 private:
  HANDLE process_;
  void* address_;
  std::size_t size_;
};

}  // namespace vel::e2e
