// The support report from the real registry, service control manager (the stand-in service
// installed), route table, Windows and clipboard, written and read back: the byte order mark,
// UTF-8, CR LF only, the stand-in's own program, start type and (no) signer, and no password
// anywhere.
#include "main/support_report.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include <boost/asio/ip/address.hpp>

#include "http/connection.h"
#include "http/http_client.h"
#include "main/pages/percent_encoding.h"
#include "platform/files.h"
#include "platform/win32/handles.h"
#include "platform/win32/registry.h"
#include "platform/win32/route_table.h"
#include "platform/win32/service_manager.h"
#include "platform/win32/signature_check.h"
#include "platform/win32/unicode.h"
#include "platform/win32/workstation.h"
#include "settings/value_names.h"
#include "standin_driver.h"
#include "support/test_server.h"
#include "support/working_directory.h"
#include "win32_handles.h"

namespace vel {
namespace {

using namespace std::chrono_literals;
namespace v = settings::value;
// Both passwords hold non-ASCII letters, and the proxy one a '#' as well, so the report is checked
// against more than plain ASCII.
constexpr const char* kPassword = "Пароль клиники 1";
constexpr const char* kProxyPassword = "прокси#пароль";

// The values this test sets, put back as empty strings afterwards for the tests after it.
class SettingsForTheReport {
 public:
  // The login log holds the password twice: as written and in its QueryValue form. The report must
  // then hide every copy, whichever form it takes.
  SettingsForTheReport() {
    Write(v::kPassword, kPassword);
    Write(v::kProxyPassword, kProxyPassword);
    Write(v::kProxyHost, "");
    Write(v::kLogLogin, std::string("вход: pass=") + QueryValue(kPassword) + "\r\nпароль " + kPassword);
  }
  ~SettingsForTheReport() {
    // The proxy host was already set empty, so only the three values that held secrets need
    // resetting.
    for (const char* name : {v::kPassword, v::kProxyPassword, v::kLogLogin}) Write(name, "");
  }
  SettingsForTheReport(const SettingsForTheReport&) = delete;
  SettingsForTheReport& operator=(const SettingsForTheReport&) = delete;

 private:
  // The key is opened afresh for each value. An ASSERT here ends only this helper, so a failed
  // write marks the test failed and construction goes on.
  static void Write(const char* name, const std::string& text) {
    const standin::UniqueKey key =
        standin::OpenLocalMachine32(settings::kKeyPath, KEY_QUERY_VALUE | KEY_SET_VALUE, true);
    ASSERT_TRUE(key);
    ASSERT_TRUE(standin::WriteString(key.get(), name, text));
  }
};

// Returns an empty string when the clipboard cannot be opened or holds no Unicode text. The text
// is copied out before the memory is unlocked.
std::wstring ClipboardText() {
  std::wstring text;
  if (!OpenClipboard(nullptr)) return text;
  if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = chars;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

// With MB_ERR_INVALID_CHARS the length query returns 0 on any invalid sequence. An empty input
// also gives 0, so it counts as false.
bool IsUtf8(std::string_view bytes) {
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0) >
         0;
}

// Each '\r' must be followed by '\n', and each '\n' must follow a '\r'. For example, "a\r\nb"
// passes, "a\nb" fails at index 1 and a trailing "\r" fails. An empty text passes.
bool OnlyCrLf(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return false;
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
  }
  return true;
}

class SupportReportWindowsTest : public testing::InFreshWorkingDirectory {
 protected:
  std::string Build() {
    SettingsKey settings(registry, settings::kKeyPath);
    http::HttpClient client({2000ms, 2000ms, 300ms}, [](const std::string&, int) {
      http::HostAddresses nowhere;
      nowhere.endpoints.emplace_back(boost::asio::ip::make_address("127.0.0.1"),
                                     static_cast<unsigned short>(testing::TestServer::UnusedPort()));
      return nowhere;
    });
    return BuildSupportReport(
        {settings, workstation, *services, routes, client, "C:\\clinic", "Остановлен", &signatures});
  }

  win32::Win32Registry registry;
  std::unique_ptr<ServiceManager> services = win32::NewSystemServiceManager();
  win32::SystemRouteTable routes;
  win32::SystemWorkstation workstation{[] { return HWND{}; }};
  win32::AuthenticodeCheck signatures;
};

TEST_F(SupportReportWindowsTest, WrittenFromTheRealSystemReadsBackAsUtf8WithCrLfAndNoPassword) {
  const standin::InstalledStandIn standin;
  ASSERT_TRUE(standin.installed());
  const SettingsForTheReport values;

  const std::string text = Build();
  // The report goes into the fresh working directory, so the returned path must be that file's
  // full path.
  const std::string path = WriteSupportReport(text);
  ASSERT_TRUE(workstation.PutOnClipboard(text));

  EXPECT_EQ(path, FullPathOf(kSupportReportFile));
  const std::string bytes = Contents(kSupportReportFile);
  // rfind with position 0 checks that the bytes start with the three-byte UTF-8 byte order mark.
  // Everything after it must equal the built text exactly.
  ASSERT_EQ(bytes.rfind("\xEF\xBB\xBF", 0), 0u);
  const std::string body = bytes.substr(3);
  EXPECT_EQ(body, text);
  EXPECT_TRUE(IsUtf8(body));
  EXPECT_TRUE(OnlyCrLf(body));
  EXPECT_EQ(ClipboardText(), win32::Widen(text));
  // Each password is looked for both raw and in its QueryValue form, anywhere in the file
  // including the mark.
  for (const std::string& secret :
       {std::string(kPassword), QueryValue(kPassword), std::string(kProxyPassword), QueryValue(kProxyPassword)}) {
    EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
  }
  EXPECT_NE(body.find("Пароль: ********\r\n"), std::string::npos);
  EXPECT_NE(body.find("Пароль proxy: ********\r\n"), std::string::npos);

  // What Windows says of the stand-in and of itself.
  const std::string program = win32::Narrow(standin::StandInProgramPath());
  WIN32_FILE_ATTRIBUTE_DATA facts{};
  ASSERT_TRUE(GetFileAttributesExW(standin::StandInProgramPath().c_str(), GetFileExInfoStandard, &facts));
  EXPECT_NE(body.find("Тип запуска: вручную\r\n"), std::string::npos) << body;
  EXPECT_NE(body.find("Программа: " + program + "\r\n"), std::string::npos) << body;
  // Only the low 32 bits of the size are compared, which holds for a program under 4 GiB.
  EXPECT_NE(body.find("Размер: " + std::to_string(facts.nFileSizeLow) + " байт\r\n"), std::string::npos) << body;
  EXPECT_NE(body.find("Издатель: программа не подписана\r\n"), std::string::npos) << body;  // built here, unsigned
  EXPECT_NE(body.find("Windows: Windows "), std::string::npos) << body;
  EXPECT_NE(body.find("Права администратора: да\r\n"), std::string::npos) << body;  // Wine's user is one
  EXPECT_NE(body.find("Ключ настроек HKLM\\Software\\VelServer: открыт для записи\r\n"), std::string::npos);
  EXPECT_NE(body.find("Маршрут к сети 192.178.44.0 маска 255.255.255.0: нет\r\n"), std::string::npos) << body;
  EXPECT_NE(body.find("Ошибка: Socket Error # 10061"), std::string::npos) << body;
}

// A report held open by another program (without sharing for deletion) cannot be replaced: the
// failure names the file, the old report stays, and no temporary file is left.
TEST_F(SupportReportWindowsTest, AReportHeldOpenElsewhereStaysAsItWas) {
  // Leaves an existing report, so the next write has something to replace.
  ASSERT_FALSE(WriteWholeFile(kSupportReportFile, "old report"));
  {
    // Shared for reading only, without FILE_SHARE_DELETE or FILE_SHARE_WRITE, so the file cannot
    // be replaced while this handle is open. The block's end closes it before the contents are
    // read back.
    const win32::UniqueHandle held(CreateFileW(win32::Widen(kSupportReportFile).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                               nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(held.get(), INVALID_HANDLE_VALUE);
    // WriteSupportReport must throw Failure here. If it returns normally, the test fails.
    try {
      WriteSupportReport("new report");
      ADD_FAILURE() << "written over a file held open";
    } catch (const Failure& failure) {
      // The message must begin with the fixed text followed by the report's full path.
      EXPECT_EQ(std::string(failure.what()).rfind("Cannot create file \"" + FullPathOf(kSupportReportFile), 0), 0u)
          << failure.what();
    }
  }
  EXPECT_EQ(Contents(kSupportReportFile), "old report");
  // Only the report remains in the directory, so the failed write left no other file behind.
  EXPECT_EQ(Entries(), (std::vector<std::string>{kSupportReportFile}));
}

}  // namespace
}  // namespace vel
