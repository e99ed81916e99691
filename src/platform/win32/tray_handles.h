/*
 * Each owner holds one handle and frees it with its `Free` function when it is reset, replaced or
 * destroyed. It can be moved but not copied, and a moved-from owner holds the null handle, so only
 * one owner ever frees a given handle.
 */
#pragma once
// Owners of the Win32 handles the tray layer makes: one small type per kind.
#include <windows.h>
#include <commctrl.h>

#include <utility>

namespace vel::win32 {

template <typename Handle, BOOL (*Free)(Handle)>
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(Handle h) : h_(h) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  // Takes the handle over, leaving `other` empty.
  UniqueHandle(UniqueHandle&& other) noexcept : h_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    // Moving an owner into itself leaves its handle as it was.
    if (this != &other) reset(other.release());
    return *this;
  }
  Handle get() const { return h_; }
  // Hands the handle to the caller, who must free it from then on.
  Handle release() { return std::exchange(h_, Handle{}); }
  void reset(Handle h = Handle{}) {
    // The null handle is never passed to `Free`, and `Free`'s answer is ignored.
    if (Handle old = std::exchange(h_, h)) Free(old);
  }
  explicit operator bool() const { return h_ != Handle{}; }

 private:
  Handle h_{};
};

namespace detail {
inline BOOL FreeIcon(HICON h) { return ::DestroyIcon(h); }
inline BOOL FreeMenu(HMENU h) { return ::DestroyMenu(h); }
inline BOOL FreeWindow(HWND h) { return ::DestroyWindow(h); }
inline BOOL FreeImageList(HIMAGELIST h) { return ::ImageList_Destroy(h); }
}  // namespace detail

using UniqueIcon = UniqueHandle<HICON, detail::FreeIcon>;
using UniqueMenu = UniqueHandle<HMENU, detail::FreeMenu>;
using UniqueWindow = UniqueHandle<HWND, detail::FreeWindow>;
using UniqueImageList = UniqueHandle<HIMAGELIST, detail::FreeImageList>;

}  // namespace vel::win32
