#pragma once
// Tells the panel's boxes apart from outside. The error box and the information dialog share
// the application's title, so only the picture tells them apart: the error box is the system's
// message box with the stop icon, the information dialog has no icon at all.
#include <windows.h>

#include <string>

namespace vel::e2e {

enum class BoxIcon {
  kNone,   // no icon control, or one that is hidden or empty
  kStop,   // an icon control showing the system's error icon
  kOther,  // an icon, but not (or not yet painted as) the stop icon
};

// The box's message: the first static control that is not a picture.
std::wstring BoxText(HWND box);

// Looks at the icon as it is on the screen: the panel's icon handle means nothing in another
// process, so its pixels are compared with the stop icon drawn here.
BoxIcon BoxIconOf(HWND box);

const wchar_t* BoxIconName(BoxIcon icon);

}  // namespace vel::e2e
