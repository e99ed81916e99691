/*
 * Opens the process that owns a window and holds a block of committed read-write memory inside it,
 * released when the RemoteBuffer is destroyed. Write and Read copy bytes at offsets within that
 * block. A failed allocation leaves the address null, which operator bool reports and which makes
 * both copies refuse.
 */
#include "remote_buffer.h"

namespace vel::e2e {

win32::UniqueHandle OpenWindowProcess(HWND window) {
  DWORD process_id = 0;
  GetWindowThreadProcessId(window, &process_id);
  // An invalid window yields process id 0, and then an empty handle.
  if (process_id == 0) return {};
  return win32::UniqueHandle(OpenProcess(
      PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_QUERY_INFORMATION, FALSE, process_id));
}

RemoteBuffer::RemoteBuffer(HANDLE process, std::size_t size)
    : process_(process),
      address_(VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)),
      size_(size) {}

RemoteBuffer::~RemoteBuffer() {
  // MEM_RELEASE requires a size of 0.
  if (address_) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
}

bool RemoteBuffer::Write(std::size_t offset, const void* data, std::size_t size) const {
  // Rejects ranges past the block, and a copy that moves fewer bytes than asked.
  if (!address_ || offset + size > size_) return false;
  SIZE_T written = 0;
  return WriteProcessMemory(process_, at(offset), data, size, &written) && written == size;
}

bool RemoteBuffer::Read(std::size_t offset, void* data, std::size_t size) const {
  if (!address_ || offset + size > size_) return false;
  SIZE_T read = 0;
  return ReadProcessMemory(process_, at(offset), data, size, &read) && read == size;
}

}  // namespace vel::e2e
