#pragma once
// A window's text, and the room a text takes in a given face, for controls that size themselves.
#include <windows.h>

#include <string>

namespace vel::win32 {

std::wstring WindowText(HWND hwnd);

// The size of `text` drawn in `font`, wrapped at `wrap_width` (0: on one line).
SIZE TextSize(HWND control, HFONT font, const std::wstring& text, int wrap_width);

// The designer's labels size themselves to their text. Where the drawn face is wider than the
// designed one (Wine's Tahoma is), a label whose text no longer fits its box is grown so nothing
// is cut: a one-line label in width (about its centre when centred), a wrapped one downwards.
void FitLabel(HWND label, HFONT font, bool centred, int page_width);

}  // namespace vel::win32
