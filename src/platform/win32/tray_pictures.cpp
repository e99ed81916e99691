/*
 * Loads the tray's pictures as owned icons: the base picture and the three state pictures come
 * from the module's resources at their fixed sizes, and any other picture can come from an .ico
 * file. The state image list takes its pictures in `kStateIcons` order, so a picture's index in
 * the list is its place in that array. Every failure while building the list throws `Failure`, and
 * the owners free whatever was made so far.
 */
#include "platform/win32/tray_pictures.h"

#include <commctrl.h>

#include "platform/failure.h"
#include "platform/win32/tray_resource_ids.h"
#include "platform/win32/unicode.h"

namespace vel::win32 {
namespace {

constexpr int kStateIcons[] = {VEL_IDI_STATE0, VEL_IDI_STATE1, VEL_IDI_STATE2};

UniqueIcon LoadIconResource(HINSTANCE module, int id, int size) {
  // Without LR_SHARED the icon belongs to the caller. When the resource holds several images, the
  // one closest to `size` is used.
  return UniqueIcon(static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0)));
}

}  // namespace

UniqueIcon LoadBaseIcon(HINSTANCE module) { return LoadIconResource(module, VEL_IDI_BASE, kBaseIconSize); }

UniqueImageList BuildStateImageList(HINSTANCE module) {
  INITCOMMONCONTROLSEX init{sizeof(init), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&init);
  // Room is made for three pictures up front, and the list does not grow.
  UniqueImageList list(ImageList_Create(kStateIconSize, kStateIconSize, ILC_COLOR32 | ILC_MASK,
                                        static_cast<int>(std::size(kStateIcons)), 0));
  if (!list) throw Failure("Cannot create image list");
  for (int id : kStateIcons) {
    // The list keeps its own copy of the picture, so each loaded icon is freed at the end of its
    // turn.
    const UniqueIcon icon = LoadIconResource(module, id, kStateIconSize);
    if (!icon || ImageList_AddIcon(list.get(), icon.get()) < 0) throw Failure("Cannot load picture");
  }
  return list;
}

UniqueIcon LoadIconFile(const std::string& path, int size) {
  const std::wstring wide = Widen(path);
  // A null handle means the file could not be read.
  return UniqueIcon(static_cast<HICON>(LoadImageW(nullptr, wide.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE)));
}

}  // namespace vel::win32
