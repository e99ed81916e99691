// Saving a file through the real Win32 file calls: the failure names the full path and gives
// the system's own reason, as FormatMessageW words it for the error the system reported.
#include "platform/files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "net/download.h"
#include "platform/failure.h"
#include "platform/win32/handles.h"
#include "platform/win32/unicode.h"

namespace vel::win32 {
namespace {

using ::testing::StartsWith;

// FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the buffer, so it is freed with
// LocalFree. `n` counts the UTF-16 units written, without the terminator. The text keeps the
// system's closing full stop and line break, which the test compares against.
std::string SystemText(DWORD number) {
  wchar_t* buffer = nullptr;
  const DWORD n =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, number, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  const std::string text = Narrow(std::wstring_view(buffer, n));
  LocalFree(buffer);
  return text;
}

// Returns "<missing>" when the file cannot be opened, so that a missing file can be told from one
// that exists but is empty.
std::string Contents(const wchar_t* path) {
  UniqueHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    // The invalid value is given up rather than left for the owner to close.
    file.release();
    return "<missing>";
  }
  // The file is read in 4096-byte blocks. The loop ends when ReadFile fails or reports zero bytes
  // read, which is the end of the file.
  std::string text;
  char block[4096];
  DWORD read = 0;
  while (ReadFile(file.get(), block, sizeof block, &read, nullptr) && read > 0) {
    text.append(block, read);
  }
  return text;
}

// CREATE_ALWAYS truncates an existing file. The handle closes when Put returns, so nothing is left
// holding the file. A failed ASSERT here only leaves Put, not the calling test.
void Put(const wchar_t* path, std::string_view text) {
  UniqueHandle file(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
}

// Each test in a fresh working directory under the temporary folder.
class InTemporaryDirectory : public ::testing::Test {
 protected:
  // The process id in the folder name keeps test processes apart. Changing the working directory
  // makes the rows' relative names resolve inside that folder.
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    directory_ = std::wstring(temp) + L"vel_files_test_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(directory_.c_str(), nullptr);
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    previous_ = previous;
    ASSERT_TRUE(SetCurrentDirectoryW(directory_.c_str()));
  }
  void TearDown() override {
    // The old working directory is restored first, because Windows will not remove a folder that
    // is some process's current directory.
    SetCurrentDirectoryW(previous_.c_str());
    // Only these two names are deleted. If any other file is left behind, RemoveDirectoryW fails.
    for (const wchar_t* name : {L"x.exe", L"x.exe.part"}) {
      DeleteFileW((directory_ + L"\\" + name).c_str());
    }
    RemoveDirectoryW(directory_.c_str());
  }

  std::wstring directory_, previous_;
};

TEST_F(InTemporaryDirectory, FailureGivesTheFullPathAndTheSystemsOwnReason) {
  struct Row {
    const char* name;
    const char* file_name;
    // The returned handle stays open until the attempt ends.
    std::function<UniqueHandle()> arrange;  // what stands in the way, held for the attempt
    DWORD number;
  } rows[] = {
      {"held open without sharing", "x.exe",
       [] {
         Put(L"x.exe", "old");
         // Opening with share mode 0 makes every other open of x.exe fail with a sharing violation
         // for as long as the handle is held.
         return UniqueHandle(
             CreateFileW(L"x.exe", GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
       },
       ERROR_SHARING_VIOLATION},
      {"a folder in the way", "in_the_way",
       [] {
         // The target name is a folder, so creating a file under that name is denied.
         CreateDirectoryW(L"in_the_way", nullptr);
         return UniqueHandle();
       },
       ERROR_ACCESS_DENIED},
      {"folder missing", "missing\\x.exe", [] { return UniqueHandle(); }, ERROR_PATH_NOT_FOUND},
  };
  const std::string buffer_text = "MZ" + std::string(100000, 'n');
  const http::ByteBuffer buffer(buffer_text.begin(), buffer_text.end());
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    {
      // `held` lives only to the end of this block, so the file is released before the checks
      // after the block.
      const UniqueHandle held = row.arrange();
      // WriteWholeFile returns the error as a value, while SaveDownload throws. Both must carry
      // the same system reason.
      const auto error = WriteWholeFile(row.file_name, buffer_text);
      ASSERT_TRUE(error.has_value());
      EXPECT_EQ(error->number, row.number);

      std::string failure;
      try {
        net::SaveDownload(buffer, row.file_name);
      } catch (const Failure& f) {
        failure = f.what();
      }
      // The row passes a relative name, yet the message must name the absolute path under the test
      // folder.
      const std::string full = Narrow(directory_) + "\\" + row.file_name;
      const std::string prefix = "Cannot create file \"" + full + "\". ";
      ASSERT_THAT(failure, StartsWith(prefix));
      // The system's text with only its closing full stop and line break left off.
      const std::string reason = failure.substr(prefix.size());
      const std::string system_text = SystemText(row.number);
      EXPECT_FALSE(reason.empty());
      EXPECT_THAT(system_text, StartsWith(reason));
      EXPECT_EQ(system_text.find_first_not_of(".\r\n ", reason.size()), std::string::npos) << system_text;
      EXPECT_EQ(error->text, reason);
    }
    // A failed save leaves no .part file. In the sharing row, the held file keeps its old
    // contents.
    EXPECT_EQ(Contents(L"x.exe.part"), "<missing>");
    EXPECT_EQ(Contents(L"in_the_way.part"), "<missing>");
    if (row.number == ERROR_SHARING_VIOLATION) {
      EXPECT_EQ(Contents(L"x.exe"), "old");
    }
    // Each row is cleaned up so the next row starts in an empty folder.
    DeleteFileW(L"x.exe");
    RemoveDirectoryW(L"in_the_way");
  }
}

TEST_F(InTemporaryDirectory, SavingReplacesAFileNobodyHolds) {
  Put(L"x.exe", "an old and longer program file");
  // The zero bytes check that the content is written by its length. The old file is longer than
  // the new content, so any leftover old bytes would show in the comparison.
  const std::string text = "MZ" + std::string(100000, '\0');
  net::SaveDownload(http::ByteBuffer(text.begin(), text.end()), "x.exe");
  EXPECT_EQ(Contents(L"x.exe"), text);
  EXPECT_EQ(Contents(L"x.exe.part"), "<missing>");
}

}  // namespace
}  // namespace vel::win32
