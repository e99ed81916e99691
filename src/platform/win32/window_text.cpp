/*
 * Reads a window's text and measures text with DrawTextW's DT_CALCRECT, and FitLabel combines the
 * two to grow a label whose text overflows its box. FitLabel measures twice: wrapped at the
 * label's width to see whether anything overflows, then on one line to choose between growing down
 * and growing sideways.
 */
#include "platform/win32/window_text.h"

#include <algorithm>

namespace vel::win32 {

std::wstring WindowText(HWND hwnd) {
  // The reported length excludes the terminator, so one more character is allocated for
  // GetWindowTextW to write it; the resize then keeps only the count actually copied.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

SIZE TextSize(HWND control, HFONT font, const std::wstring& text, int wrap_width) {
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, font);
  RECT box{0, 0, wrap_width, 0};
  DrawTextW(dc, text.c_str(), -1, &box, DT_CALCRECT | DT_NOPREFIX | (wrap_width > 0 ? DT_WORDBREAK : DT_SINGLELINE));
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return {box.right, box.bottom};
}

void FitLabel(HWND label, HFONT font, bool centred, int page_width) {
  RECT box{};
  GetWindowRect(label, &box);
  MapWindowPoints(nullptr, GetParent(label), reinterpret_cast<POINT*>(&box), 2);
  const std::wstring text = WindowText(label);
  const int width = box.right - box.left, height = box.bottom - box.top;
  const int wrapped_height = TextSize(label, font, text, width).cy;
  if (wrapped_height <= height) return;
  const SIZE line = TextSize(label, font, text, 0);
  // A box at least two lines high is treated as wrapped and only grown downwards, keeping its
  // width.
  if (height >= 2 * line.cy) {
    MoveWindow(label, box.left, box.top, width, wrapped_height, FALSE);
    return;
  }
  const int needed = std::min(static_cast<int>(line.cx), page_width);
  // Example: box.left 50, width 100, needed 140: centred, the label moves 20 left to 30; the min
  // below then keeps its right edge on the page.
  const int left = centred ? std::max(0, static_cast<int>(box.left) - (needed - width) / 2) : box.left;
  MoveWindow(label, std::min(left, page_width - needed), box.top, needed, height, FALSE);
}

}  // namespace vel::win32
