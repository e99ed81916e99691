// "Отчёт для поддержки" over the fakes: the whole text against the expected files kept beside
// this test, no password anywhere, and the command that writes, copies and opens it.
#include "main/support_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include <boost/asio/ip/address.hpp>

#include "fakes/fake_dialogs.h"
#include "fakes/fake_launcher.h"
#include "fakes/fake_registry.h"
#include "fakes/fake_signatures.h"
#include "fakes/fake_widgets.h"
#include "fakes/scripted_service_manager.h"
#include "http/connection.h"
#include "main/pages/percent_encoding.h"
#include "main/pages/vpn_route.h"
#include "main/tform1.h"
#include "support/test_server.h"
#include "support/working_directory.h"

namespace vel {
namespace {

using namespace std::chrono_literals;
// The key path ends in a backslash and is used both by Set and by indexing registry.keys directly,
// so both must spell it the same way; the key line in the report still names it without the
// trailing backslash.
constexpr const char* kKey = "Software\\VelServer\\";
// Cyrillic letters and a '#' are characters that a query or percent encoding has to escape, so
// each of the three forms ExpectNoSecret looks for is its own string.
constexpr const char* kPassword = "Секрет#42";
constexpr const char* kProxyPassword = "pr0xy pass";
// The service command lines below quote this path and add an argument; the tests expect the report
// to ask about exactly this unquoted path.
constexpr const char* kProgram = "C:\\clinic\\vel_service.exe";

// Every system question goes through Answer, so setting refuses makes each of them throw the
// Failure. The clipboard is the exception: it still records the text and answers false.
class FakeWorkstation final : public Workstation {
 public:
  bool refuses = false;  // every question fails as the system's refusal would
  // Every text offered is recorded, even when the offer is refused, so tests can compare it with
  // the bytes written to the file.
  std::vector<std::string> clipboard;
  // The path is recorded before Answer can throw, so a refused question still shows up here.
  std::vector<std::string> facts_asked;

  // A fixed clock and fixed system answers keep the report's text the same on every run, which is
  // what lets it be compared with the expected files.
  LocalDateTime Now() override { return Answer(LocalDateTime{2026, 12, 13, 9, 5, 1}); }
  std::string WindowsVersion() override { return Answer(std::string("Windows 10.0.19045, 64-разрядная")); }
  bool RunsAsAdministrator() override { return Answer(false); }
  FileFacts FileFactsOf(std::string_view path) override {
    facts_asked.emplace_back(path);
    return Answer(FileFacts{123456, {2026, 2, 1, 3, 4, 5}});
  }
  bool PutOnClipboard(std::string_view text) override {
    clipboard.emplace_back(text);
    return !refuses;
  }

 private:
  // Returns the value unchanged unless refuses is set. When it is set, it throws the same message
  // for every question, and that message is what the "не удалось узнать" lines in the report
  // carry.
  template <class T>
  T Answer(T value) {
    if (refuses) throw Failure("Отказано в доступе");
    return value;
  }
};

// When table is left empty, the route table reads as unavailable. The refusals test relies on this
// by never setting it.
class FakeRoutes final : public RouteTable {
 public:
  std::optional<std::vector<Ipv4Route>> table;
  // Hands back a copy of whatever the test stored, read at the moment the report asks.
  std::optional<std::vector<Ipv4Route>> Routes() override { return table; }
};

// Opens the file in binary mode, so no line-ending translation happens and the comparison sees the
// bytes exactly as stored.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Drops a CR only when an LF follows it. For example, "a\r\nb\rc" becomes "a\nb\rc": the lone CR
// survives for OnlyCrLf to catch. The expected files are compared in this LF form.
std::string WithLf(std::string text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// Every line break is CR LF: no lone CR, no lone LF.
bool OnlyCrLf(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A CR at the very end of the text counts as lone.
    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return false;
    // An LF at index 0 has no CR before it, so it is rejected.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
  }
  return true;
}

// Each secret in every form the report could carry it in.
void ExpectNoSecret(const std::string& report, std::initializer_list<std::string_view> secrets) {
  for (const std::string_view secret : secrets) {
    // The raw text, the query-value form and the percent-encoded form are each searched for
    // separately, and a failure names the form that leaked.
    for (const std::string& form : {std::string(secret), QueryValue(secret), PercentEncode(secret)}) {
      EXPECT_EQ(report.find(form), std::string::npos) << form;
    }
  }
}

// The request goes wherever the test says, whatever host it names.
http::HostLookup To(int port) {
  // Both host and port are ignored. Every lookup lands on loopback at the given port, so a request
  // that names another host still reaches the test's server.
  return [port](const std::string&, int) {
    http::HostAddresses found;
    found.endpoints.emplace_back(boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
    return found;
  };
}

class SupportReportTest : public ::testing::Test {
 protected:
  // A SettingsKey is opened anew on every call, so changes made to the registry between table rows
  // are seen by the next report.
  std::string Build(http::HttpClient& client, const std::string& state) {
    SettingsKey settings(registry, kKey);
    // check may be null; the publisher test uses this to build a report with no signature check at
    // all.
    return BuildSupportReport({settings, workstation, services, routes, client, "C:\\clinic", state, check});
  }
  // The directory comes from a build-time macro, and the expected files are stored there with LF
  // line breaks.
  std::string Expected(const char* name) { return ReadFile(std::filesystem::path(VEL_SUPPORT_REPORT_DIR) / name); }
  void Set(const char* name, const std::string& text) { registry.SetString(kKey, name, text); }

  fakes::FakeRegistry registry;
  FakeWorkstation workstation;
  vel::testing::ScriptedServiceManager services;
  FakeRoutes routes;
  fakes::FakeSignatureCheck signatures;
  // This is kept apart from signatures so a test can point it at null while the fake itself stays
  // in place.
  SignatureCheck* check = &signatures;
};

std::string NumberedLines(int count) {
  std::string log;
  // Each line ends in CR LF and carries its own number, so the expected file shows exactly which
  // lines of a long log the report keeps.
  for (int i = 1; i <= count; ++i) log += "строка " + std::to_string(i) + "\r\n";
  return log;
}

TEST_F(SupportReportTest, KnownValuesGiveTheExpectedReportWithoutAnyPassword) {
  // query_in holds the password as a query carries it, so the report has to mask that encoded form
  // as well as the typed one.
  const std::string encoded_password = QueryValue(kPassword);
  for (const auto& [name, text] : std::initializer_list<std::pair<const char*, std::string>>{
           {"id", "12345"},
           {"pass", kPassword},
           {"path", "C:\\Polik2013"},
           {"proxy", "proxy.clinic"},
           {"proxyport", "3128"},
           {"proxylogin", "оператор"},
           {"proxypass", kProxyPassword},
           {"vipnet_ip", "10.0.0.1"},
           {"service_path", "C:\\clinic"},
           {"record_cnt", "17"},
           {"record_time", "13.12.2026 08:59:00"},
           {"query_time", "13.12.2026 09:04:59"},
           {"query_in", std::string("/velic/server.php?mode=login&id=12345&pass=") + encoded_password},
           {"error_msg", "Нет связи\r\nс сервером"},
           {"version", "7"},
           {"log_global", NumberedLines(120)},
           {"log_system", "один\r\nдва"},
           {"log_login", std::string("вход с паролем ") + kPassword + " принят\r\nproxy: " + kProxyPassword},
           {"log_delete", "строка с LF\nвнутри\r\n"},
       }) {
    Set(name, text);
  }
  // log_sql is stored as a DWORD rather than a string, and known_values.txt holds whatever the
  // report makes of a value of the wrong type.
  registry.keys[kKey]["log_sql"] = {reg_type::kDword, std::string("\x01\x00\x00\x00", 4)};
  services.config = ServiceConfig{service_start::kAuto, "\"C:\\clinic\\vel_service.exe\" /service"};
  signatures.by_name[kProgram] = fakes::SignedBy("ООО «Клиника»");
  routes.table = std::vector<Ipv4Route>{{0x0A000000, 0xFF000000, 0}, {kVpnNetworkNumber, kVpnMaskNumber, 0x0A000001}};
  // The server plays the saved proxy, which lets the ping through only with its credentials.
  vel::testing::TestServer proxy([](vel::testing::ServerConnection& c, int) {
    std::string request;
    // An empty read ends the loop; the connection is served until then.
    while (!(request = c.ReadRequest()).empty()) {
      // Only a request carrying basic proxy credentials gets the body "1". Any other request gets
      // an empty body, so the expected text shows whether the saved login and password were sent.
      const bool authorised = request.find("Proxy-Authorization: Basic ") != std::string::npos;
      c.Send(vel::testing::Answer("HTTP/1.1 200 OK", authorised ? "1" : ""));
    }
  });
  // The connection timeouts are the same across the tests here. Every lookup goes to the test
  // server, whatever host the saved proxy names.
  http::HttpClient client({2000ms, 2000ms, 300ms}, To(proxy.Port()));

  const std::string report = Build(client, "Работает");

  EXPECT_EQ(WithLf(report), Expected("known_values.txt"));
  EXPECT_TRUE(OnlyCrLf(report));
  ExpectNoSecret(report, {kPassword, kProxyPassword});
  EXPECT_EQ(workstation.facts_asked, (std::vector<std::string>{kProgram}));
  EXPECT_EQ(signatures.asked, (std::vector<std::string>{kProgram}));
  const auto requests = proxy.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // rfind(..., 0) == 0 is a starts-with test. The request is in the absolute form a proxy receives
  // and names the ping address, even though To sent the connection to the test server's port.
  EXPECT_EQ(requests[0].rfind("GET http://127.0.0.1:18080/velic/server.php?mode=ping HTTP/1.1\r\n", 0), 0u);
  // Building the report writes nothing to the registry.
  EXPECT_TRUE(registry.writes.empty());
}

TEST_F(SupportReportTest, AnEmptyRefusedKeyAndRefusalsEverywhereStillGiveEveryPart) {
  // A refused key, a disabled service, a refusing workstation, an unreachable server and an unset
  // route table are all combined, and refusals.txt still holds every section.
  registry.refused_paths.insert(kKey);
  services.config = ServiceConfig{service_start::kDisabled, "C:\\Program Files\\vel\\vel_service.exe -run"};
  workstation.refuses = true;
  http::HttpClient client({2000ms, 2000ms, 300ms}, To(vel::testing::TestServer::UnusedPort()));

  const std::string report = Build(client, "Остановлен");

  EXPECT_EQ(WithLf(report), Expected("refusals.txt"));
  EXPECT_TRUE(OnlyCrLf(report));
}

TEST_F(SupportReportTest, WithoutTheManagersAnswerEachServiceLineSaysWhy) {
  http::HttpClient client({2000ms, 2000ms, 300ms}, To(vel::testing::TestServer::UnusedPort()));
  // Each row pairs how the service manager answers with the reason every service line must give.
  struct Row {
    const char* name;
    bool manager_opens;
    bool installed;
    const char* state;
    const char* why;
  } rows[] = {
      {"not installed", true, false, "Не установлен", "(служба не установлена)"},
      {"the manager refuses", false, true, "Остановлен", "(диспетчер служб не дал сведений о службе)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    services.manager_opens = row.manager_opens;
    services.service_installed = row.installed;
    services.config = ServiceConfig{service_start::kAuto, "C:\\vel_service.exe"};
    const std::string report = Build(client, row.state);
    // Each of the five lines must carry the row's reason in place of a value, ending in CR LF.
    for (const char* label : {"Тип запуска", "Программа", "Размер", "Изменена", "Издатель"}) {
      EXPECT_NE(report.find(std::string(label) + ": " + row.why + "\r\n"), std::string::npos) << label;
    }
    // Neither list is cleared between rows, so the second row also confirms that the first asked
    // about nothing.
    EXPECT_TRUE(workstation.facts_asked.empty());
    EXPECT_TRUE(signatures.asked.empty());
  }
}

// "Издатель" as the Authenticode check judged the service's program; a program that cannot be
// read answers as its size does, and without a check nothing is claimed.
TEST_F(SupportReportTest, ThePublisherLineSaysWhatTheCheckFound) {
  http::HttpClient client({2000ms, 2000ms, 300ms}, To(vel::testing::TestServer::UnusedPort()));
  services.config = ServiceConfig{service_start::kAuto, std::string("\"") + kProgram + "\" /service"};
  using State = Signature::State;
  struct Row {
    const char* name;
    Signature signature;
    bool checked;
    bool program_readable;
    const char* line;
  } rows[] = {
      {"trusted", fakes::SignedBy("ООО «Клиника»"), true, true, "ООО «Клиника»"},
      {"trusted without a common name", {State::kTrusted, "O=Клиника, C=RU", "", ""}, true, true, "O=Клиника, C=RU"},
      {"unsigned", {}, true, true, "программа не подписана"},
      {"broken",
       {State::kBroken, "CN=ООО «Клиника»", "ООО «Клиника»", "The digital signature is invalid. (0x80096010)"},
       true,
       true,
       "подпись недействительна: The digital signature is invalid. (0x80096010)"},
      {"no check", fakes::SignedBy("ООО «Клиника»"), false, true, "подпись не проверяется"},
      {"the program cannot be read", fakes::SignedBy("ООО «Клиника»"), true, false,
       "(не удалось узнать: Отказано в доступе)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    signatures.by_name[kProgram] = row.signature;
    signatures.asked.clear();
    // With a null check, the report must say the signature is not checked and must ask the fake
    // nothing.
    check = row.checked ? &signatures : nullptr;
    // A refusing workstation makes the program's file facts throw. The publisher line then repeats
    // the same reason the size line gives, and the signature is never asked for.
    workstation.refuses = !row.program_readable;
    const std::string report = Build(client, "Работает");
    // The leading CR LF anchors the match to the start of the publisher line.
    EXPECT_NE(report.find(std::string("\r\nИздатель: ") + row.line + "\r\n"), std::string::npos) << report;
    EXPECT_EQ(signatures.asked.size(), row.checked && row.program_readable ? 1u : 0u);
  }
}

TEST_F(SupportReportTest, TheKeyLineSaysHowTheKeyOpened) {
  http::HttpClient client({2000ms, 2000ms, 300ms}, To(vel::testing::TestServer::UnusedPort()));
  struct Row {
    const char* name;
    bool read_only;
    bool refused;
    const char* line;
  } rows[] = {
      {"full access", false, false, "Ключ настроек HKLM\\Software\\VelServer: открыт для записи\r\n"},
      {"no rights to write", true, false, "Ключ настроек HKLM\\Software\\VelServer: открыт только для чтения\r\n"},
      {"no rights at all", false, true, "Ключ настроек HKLM\\Software\\VelServer: не открыт\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Gives the key a value in every row before its access is restricted.
    Set("id", "1");
    // Both sets are cleared so each row starts from full access and adds only its own restriction.
    registry.read_only_paths.clear();
    registry.refused_paths.clear();
    if (row.read_only) registry.read_only_paths.insert(kKey);
    if (row.refused) registry.refused_paths.insert(kKey);
    EXPECT_NE(Build(client, "Работает").find(row.line), std::string::npos);
  }
}

TEST(SupportReportSecrets, EveryFormOfEachSecretIsMaskedAndNothingElse) {
  struct Row {
    const char* name;
    std::string text;
    std::string expected;
  } rows[] = {
      {"as typed", "pass=ключ 1 и ключ 1", "pass=******** и ********"},
      {"as a query carries it", "pass=" + QueryValue("ключ 1"), "pass=********"},
      {"percent-encoded UTF-8", "pass=" + PercentEncode("ключ 1"), "pass=********"},
      {"an empty secret masks nothing", "(не задан)", "(не задан)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each occurrence becomes eight asterisks, whatever the secret's length. The empty secret in
    // the list must leave "(не задан)" untouched.
    EXPECT_EQ(WithoutSecrets(row.text, {"ключ 1", ""}), row.expected);
  }
}

// The menu item through the window's commands, in a working directory of its own.
class SupportReportCommandTest : public vel::testing::InFreshWorkingDirectory {
 protected:
  // The window is built on first use, so fields set before the first call take part. Boxes shown
  // during FormCreate are cleared so that each test sees only those its command raises.
  TForm1& Form() {
    if (!form_) {
      FormEnvironment environment{registry, dialogs, widgets, services, launcher, "C:\\clinic\\vel_client.exe"};
      environment.workstation = &workstation;
      environment.signatures = &signatures;
      // Tests inspect window_client afterwards, so the window is given this client and not one of
      // its own.
      environment.client = &window_client;
      form_ = std::make_unique<TForm1>(std::move(environment));
      form_->FormCreate();
      dialogs.shown.clear();
    }
    return *form_;
  }

  fakes::FakeRegistry registry;
  fakes::FakeDialogs dialogs;
  fakes::FakeFormWidgets widgets;
  vel::testing::ScriptedServiceManager services;
  fakes::FakeLauncher launcher;
  FakeWorkstation workstation;
  fakes::FakeSignatureCheck signatures;
  // Built without a lookup, unlike the report fixture's clients, so connections go where the proxy
  // settings say.
  http::HttpClient window_client{{2000ms, 2000ms, 300ms}};

 private:
  std::unique_ptr<TForm1> form_;
};

TEST_F(SupportReportCommandTest, WritesCopiesOpensAndNamesTheFile) {
  registry.SetString(kKey, "pass", kPassword);
  services.config = ServiceConfig{service_start::kAuto, kProgram};
  Form().Dispatch("SupportReport1");
  // The file is named relative to the fresh working directory, and the box and the launcher must
  // both carry its full path.
  const std::string path = FullPathOf(kSupportReportFile);
  const std::string bytes = Contents(kSupportReportFile);
  // The file starts with the UTF-8 byte order mark. The clipboard receives the same text without
  // those three bytes.
  ASSERT_EQ(bytes.rfind("\xEF\xBB\xBF", 0), 0u);
  ASSERT_EQ(workstation.clipboard.size(), 1u);
  EXPECT_EQ(bytes.substr(3), workstation.clipboard[0]);
  EXPECT_NE(bytes.find("Пароль: ********\r\n"), std::string::npos);
  // by_name has no entry for the program here, so "не подписана" shows that the report used the
  // signature check handed to the window.
  EXPECT_NE(bytes.find("Издатель: программа не подписана\r\n"), std::string::npos);  // the window's check
  EXPECT_EQ(signatures.asked, (std::vector<std::string>{kProgram}));
  ExpectNoSecret(bytes, {kPassword});
  EXPECT_EQ(launcher.opened, (std::vector<std::string>{path}));
  EXPECT_EQ(dialogs.shown,
            (std::vector<fakes::ShownBox>{{"information", SupportReportMessage(path, /*copied=*/true), ""}}));
  // Only the report file remains in the directory; no temporary file is left next to it.
  EXPECT_EQ(Entries(), (std::vector<std::string>{kSupportReportFile}));
}

// The test runs on a client of its own: the window's keeps the proxy the page applied last.
TEST_F(SupportReportCommandTest, TheConnectionTestLeavesTheWindowsClientAsItWas) {
  window_client.SetProxy({"page.proxy", 8080, true, "page user", "page pass"});
  registry.SetString(kKey, "proxy", "127.0.0.1");
  registry.SetString(kKey, "proxyport", std::to_string(vel::testing::TestServer::UnusedPort()));
  registry.SetString(kKey, "proxylogin", "saved user");
  Form().Dispatch("SupportReport1");
  EXPECT_NE(Contents(kSupportReportFile).find("Ошибка: Socket Error # 10061\r\nConnection refused."),
            std::string::npos);
  const http::ProxySettings& proxy = window_client.Proxy();
  EXPECT_EQ(proxy.host, "page.proxy");
  EXPECT_EQ(proxy.port, 8080);
  EXPECT_EQ(proxy.user, "page user");
  EXPECT_EQ(proxy.password, "page pass");
}

// Windows answering nothing and a clipboard held elsewhere still give a report, and the box
// says it was not copied.
TEST_F(SupportReportCommandTest, AClipboardHeldElsewhereIsSaidInTheBox) {
  // The refusal also covers the clipboard, since PutOnClipboard answers false while refuses is
  // set; the box must then use its "not copied" wording.
  workstation.refuses = true;
  Form().Dispatch("SupportReport1");
  const std::string path = FullPathOf(kSupportReportFile);
  EXPECT_NE(Contents(kSupportReportFile).find("Windows: (не удалось узнать: Отказано в доступе)\r\n"),
            std::string::npos);
  EXPECT_EQ(dialogs.shown,
            (std::vector<fakes::ShownBox>{{"information", SupportReportMessage(path, /*copied=*/false), ""}}));
  EXPECT_EQ(launcher.opened, (std::vector<std::string>{path}));
}

TEST_F(SupportReportCommandTest, AReportThatCannotBeWrittenIsRefusedAndTheOldOneStays) {
  { std::ofstream(kSupportReportFile, std::ios::binary) << "old report"; }
  // A directory with the report's name plus ".part" stops the new report from being created. The
  // old file must stay unchanged, the error names the final path, and nothing is opened or copied.
  std::filesystem::create_directory(std::string(kSupportReportFile) + ".part");  // no room for the new one
  Form().Dispatch("SupportReport1");
  EXPECT_EQ(Contents(kSupportReportFile), "old report");
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].kind, "error");
  EXPECT_EQ(dialogs.shown[0].text.rfind("Cannot create file \"" + FullPathOf(kSupportReportFile) + "\". ", 0), 0u)
      << dialogs.shown[0].text;
  EXPECT_TRUE(launcher.opened.empty());
  EXPECT_TRUE(workstation.clipboard.empty());
}

}  // namespace
}  // namespace vel
