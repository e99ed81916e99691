// The settings accessor over the real registry.
#include "platform/win32/registry.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "platform/failure.h"
#include "platform/win32/handles.h"
#include "settings/settings_key.h"

namespace vel::win32 {
namespace {

constexpr const char* kTestKey = "Software\\VelServerTest\\";
constexpr const wchar_t* kTestKeyW = L"Software\\VelServerTest";

class RealRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { Remove(); }
  void TearDown() override { Remove(); }
  static void Remove() {
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kTestKeyW, KEY_WOW64_32KEY, 0);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kTestKeyW, KEY_WOW64_64KEY, 0);
  }
  static bool ExistsInView(REGSAM view) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTestKeyW, 0, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
  static void SetRaw(const wchar_t* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTestKeyW, 0, KEY_SET_VALUE | KEY_WOW64_32KEY, &key), ERROR_SUCCESS);
    UniqueHkey owner(key);
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  }
  struct RawValue {
    DWORD type = REG_NONE;
    std::wstring data;  // the stored bytes as UTF-16 units, terminators included
    bool operator==(const RawValue&) const = default;
  };
  // The value as stored, past the panel's own reader (which stops at the first zero).
  static RawValue GetRaw(const wchar_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTestKeyW, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
      return {};
    UniqueHkey owner(key);
    RawValue raw;
    wchar_t buffer[256] = {};
    DWORD size = sizeof(buffer);
    if (RegQueryValueExW(key, name, nullptr, &raw.type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
      return {};
    raw.data.assign(buffer, size / sizeof(wchar_t));
    return raw;
  }
  static int RunReg(const std::wstring& arguments) {
    std::wstring command = L"reg.exe " + arguments;
    STARTUPINFOW startup{sizeof(startup)};
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &process)) {
      return -1;
    }
    UniqueHandle thread(process.hThread), owner(process.hProcess);
    WaitForSingleObject(process.hProcess, 30000);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    return static_cast<int>(code);
  }

  Win32Registry registry;
};

TEST_F(RealRegistryTest, MissingKeyIsCreatedInThe32BitView) {
  SettingsKey settings(registry, kTestKey);
  ASSERT_TRUE(settings.IsOpen());
  settings.Write("test", "1234567");
  EXPECT_TRUE(ExistsInView(KEY_WOW64_32KEY));
  EXPECT_FALSE(ExistsInView(KEY_WOW64_64KEY));
  EXPECT_EQ(RunReg(L"query HKLM\\Software\\VelServerTest /v test /reg:32"), 0);
  EXPECT_NE(RunReg(L"query HKLM\\Software\\VelServerTest /v test /reg:64"), 0);
}

TEST_F(RealRegistryTest, StringsRoundTripWithCyrillicAndLineBreaks) {
  SettingsKey settings(registry, kTestKey);
  const std::string log = "Запуск службы\r\nОшибка: нет связи\r\n";
  settings.Write("log_global", log);
  settings.Write("vipnet_ip", "");
  EXPECT_EQ(settings.Read("log_global"), log);
  EXPECT_EQ(settings.Read("vipnet_ip"), "");
  EXPECT_EQ(settings.Read("missing"), "");
  // As the service reads them: plain strings, each with its terminating zero.
  EXPECT_EQ(GetRaw(L"log_global"), (RawValue{REG_SZ, std::wstring(L"Запуск службы\r\nОшибка: нет связи\r\n") + L'\0'}));
  EXPECT_EQ(GetRaw(L"vipnet_ip"), (RawValue{REG_SZ, std::wstring(1, L'\0')}));
}

// A read takes one call into a buffer of 1024 bytes, and a second for a longer value: every
// length around that edge comes back whole.
TEST_F(RealRegistryTest, ValuesOfEveryLengthAroundTheFirstReadsBufferComeBackWhole) {
  SettingsKey settings(registry, kTestKey);
  for (const std::size_t characters : {0u, 1u, 510u, 511u, 512u, 513u, 4000u, 40000u}) {
    SCOPED_TRACE(characters);
    std::string text;
    for (std::size_t i = 0; i < characters; ++i) text += (i % 7 == 6) ? "\n" : "ж";
    settings.Write("log_global", text);
    EXPECT_EQ(settings.Read("log_global"), text);
  }
}

TEST_F(RealRegistryTest, ValuesWrittenByOthersAreReadByTheStringRules) {
  SettingsKey settings(registry, kTestKey);
  const DWORD number = 5;
  SetRaw(L"x", REG_DWORD, &number, sizeof(number));
  const wchar_t expand[] = L"%SystemRoot%\\log";
  SetRaw(L"expand", REG_EXPAND_SZ, expand, sizeof(expand));
  const wchar_t unterminated[] = {L'a', L'b', L'c'};
  SetRaw(L"unterminated", REG_SZ, unterminated, sizeof(unterminated));
  const wchar_t inner_zero[] = L"ab\0cd";
  SetRaw(L"inner_zero", REG_SZ, inner_zero, sizeof(inner_zero));
  SetRaw(L"empty_binary", REG_BINARY, "", 0);

  try {
    settings.Read("x");
    ADD_FAILURE() << "a number was read as text";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), "Invalid data type for 'x'");
  }
  EXPECT_EQ(settings.Read("expand"), "%SystemRoot%\\log");
  EXPECT_EQ(settings.Read("unterminated"), "abc");
  EXPECT_EQ(settings.Read("inner_zero"), "ab");
  EXPECT_EQ(settings.Read("empty_binary"), "");
}

TEST_F(RealRegistryTest, KeyThatCannotBeOpenedReadsEmptyAndFailsWrites) {
  // A name longer than the registry allows stands in for a key the account may not open.
  SettingsKey settings(registry, "Software\\" + std::string(300, 'a'));
  EXPECT_FALSE(settings.IsOpen());
  EXPECT_EQ(settings.Read("id"), "");
  try {
    settings.Write("test", "1");
    ADD_FAILURE() << "the write went through";
  } catch (const Failure& failure) {
    EXPECT_FALSE(failure.ForLackOfRights()) << "a bad name is no matter of rights";
  }
}

// What a user without administrator rights gets: the key opens for reading only, and the
// system refuses every write on it as access denied.
TEST_F(RealRegistryTest, WriteOnAKeyOpenedForReadingIsDeniedForLackOfRights) {
  SettingsKey(registry, kTestKey).Write("id", "1");
  OpenedKey read_only = registry.OpenLocalMachine(kTestKey, RegistryAccess::kRead, false);
  ASSERT_NE(read_only.key, nullptr);
  EXPECT_EQ(read_only.outcome, Outcome::kDone);
  EXPECT_EQ(read_only.key->WriteString("id", "2"), Outcome::kAccessDenied);
  SettingsKey settings(std::move(read_only.key));
  try {
    settings.Write("test", "1");
    ADD_FAILURE() << "the write went through";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), "Failed to set data for 'test'");
    EXPECT_TRUE(failure.ForLackOfRights());
  }
  EXPECT_EQ(settings.Read("id"), "1");
}

TEST_F(RealRegistryTest, OpenWithoutCreateLeavesAMissingKeyMissing) {
  const OpenedKey missing = registry.OpenLocalMachine(kTestKey, RegistryAccess::kRead, false);
  EXPECT_EQ(missing.key, nullptr);
  EXPECT_EQ(missing.outcome, Outcome::kRefused);
  EXPECT_FALSE(ExistsInView(KEY_WOW64_32KEY));
}

// The system's notification may reach the key a moment after the write that caused it.
bool ChangeReported(RegistryKey& key) {
  const ULONGLONG deadline = GetTickCount64() + 5000;
  while (!key.ChangedSinceLastAsked()) {
    if (GetTickCount64() > deadline) return false;
    SleepEx(1, FALSE);
  }
  return true;
}

TEST_F(RealRegistryTest, AWatchedKeySaysWhenItsValuesChangedAndOnlyThen) {
  auto key = registry.OpenLocalMachine(kTestKey, RegistryAccess::kFull, true).key;
  ASSERT_NE(key, nullptr);
  EXPECT_TRUE(key->ChangedSinceLastAsked());  // the first time: nothing was read yet
  EXPECT_FALSE(key->ChangedSinceLastAsked());
  EXPECT_FALSE(key->ChangedSinceLastAsked());
  // Written twice by another program between two questions: one answer, then quiet again.
  ASSERT_EQ(RunReg(L"add HKLM\\Software\\VelServerTest /reg:32 /f /v id /d first"), 0);
  ASSERT_EQ(RunReg(L"add HKLM\\Software\\VelServerTest /reg:32 /f /v id /d second"), 0);
  EXPECT_TRUE(ChangeReported(*key));
  EXPECT_EQ(ReadStringValue(*key, "id"), "second");
  EXPECT_FALSE(key->ChangedSinceLastAsked());
  // A write right after the question, while the caller reads, is reported next time.
  const wchar_t text[] = L"third";
  SetRaw(L"id", REG_SZ, text, sizeof text);
  EXPECT_TRUE(ChangeReported(*key));
  EXPECT_EQ(ReadStringValue(*key, "id"), "third");
  // The key's own writes count too: the monitor empties the one-off message through it.
  ASSERT_EQ(key->WriteString("sysmessage", ""), Outcome::kDone);
  EXPECT_TRUE(ChangeReported(*key));
  EXPECT_FALSE(key->ChangedSinceLastAsked());
}

TEST_F(RealRegistryTest, AWatchedKeyThatIsDeletedSaysSoAndReadsEmpty) {
  auto key = registry.OpenLocalMachine(kTestKey, RegistryAccess::kFull, true).key;
  ASSERT_NE(key, nullptr);
  ASSERT_EQ(key->WriteString("id", "77"), Outcome::kDone);
  EXPECT_TRUE(key->ChangedSinceLastAsked());
  EXPECT_FALSE(key->ChangedSinceLastAsked());
  Remove();
  EXPECT_TRUE(ChangeReported(*key));
  EXPECT_EQ(ReadStringValue(*key, "id"), "");
}

// The status tick keeps the service's registration key open: a key deleted and made anew under
// the same name is another key, and the old handle reads nothing of it.
TEST_F(RealRegistryTest, AKeyDeletedAndMadeAnewReadsNothingOnTheOldHandle) {
  auto old_key = registry.OpenLocalMachine(kTestKey, RegistryAccess::kRead, true).key;
  ASSERT_NE(old_key, nullptr);
  Remove();
  auto new_key = registry.OpenLocalMachine(kTestKey, RegistryAccess::kFull, true).key;
  ASSERT_NE(new_key, nullptr);
  ASSERT_EQ(new_key->WriteString("DisplayName", "Служба"), Outcome::kDone);
  EXPECT_EQ(old_key->Read("DisplayName").status, RegistryRead::Status::kMissing);
  EXPECT_EQ(ReadStringValue(*new_key, "DisplayName"), "Служба");
}

}  // namespace
}  // namespace vel::win32
