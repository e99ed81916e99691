#pragma once
// The stand-in's handles (one owner type per kind) and its few registry helpers.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/win32/handles.h"

namespace vel::standin {

using UniqueKey = win32::UniqueHkey;
using UniqueHandle = win32::UniqueHandle;
using UniqueServiceHandle = win32::UniqueScHandle;

// A key under HKEY_LOCAL_MACHINE in the 32-bit view, where the panel looks; empty when refused.
UniqueKey OpenLocalMachine32(std::string_view path, REGSAM access, bool create_if_missing);

// String values (REG_SZ or REG_EXPAND_SZ) as UTF-8; nullopt when missing or of another type.
std::optional<std::string> ReadString(HKEY key, std::string_view name);
std::optional<DWORD> ReadDword(HKEY key, std::string_view name);
bool WriteString(HKEY key, std::string_view name, std::string_view utf8);
bool WriteDword(HKEY key, std::string_view name, DWORD value);

}  // namespace vel::standin
