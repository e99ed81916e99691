// The database page through the window's commands: "Тест" over a fake provider, and
// "Установить драйвер" with a file host on loopback and a launcher that reports an exit code.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fakes/fake_database.h"
#include "fakes/fake_dialogs.h"
#include "fakes/fake_launcher.h"
#include "fakes/fake_registry.h"
#include "fakes/fake_signatures.h"
#include "fakes/fake_widgets.h"
#include "fakes/scripted_service_manager.h"
#include "main/tform1.h"
#include "support/test_server.h"
#include "support/working_directory.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Answer;
using testing::ServerConnection;
using testing::TestServer;

// The registry key whose path value holds the saved database folder.
constexpr const char* kKey = "Software\\VelServer\\";
// Shown as information when the open succeeds but the query finds no table.
constexpr const char* kFailed = "Ошибка подключения к базе. Проверте установку ODBC FoxPRO либо путь к базе";
// The exact command the install must wait on; it names odbc.msi relative to the working directory,
// which the base fixture makes new for each test.
constexpr const char* kInstall =
    "\"C:\\WINDOWS\\system32\\msiexec.exe\" /passive /i odbc.msi ALLUSERS=\"1\" REBOOT=\"R\"";

class DatabasePageTest : public vel::testing::InFreshWorkingDirectory {
 protected:
  // The form is destroyed before the base class's TearDown, so whatever it does on destruction
  // still happens in this test's folder.
  void TearDown() override {
    form_.reset();
    InFreshWorkingDirectory::TearDown();
  }
  // The form is built on first use, so a test can set client_ and the fakes first. The fixed probe
  // number and a cache buster that returns range - 1 make the requested URLs predictable, as in
  // the ?999999 query checked below. Boxes and registry writes from start-up are cleared, so
  // checks see only the command's own.
  TForm1& Form() {
    if (!form_) {
      FormEnvironment environment{registry, dialogs, widgets, services, launcher, "C:\\Clinic\\vel_client.exe"};
      environment.draw_probe_number = [] { return 1u; };
      environment.draw_cache_buster = [](int range) { return range - 1; };  // shows the range
      environment.client = client_;
      environment.database = &database;
      environment.signatures = &signatures;
      form_ = std::make_unique<TForm1>(std::move(environment));
      form_->FormCreate();
      dialogs.shown.clear();
      registry.writes.clear();
    }
    return *form_;
  }
  // Form() comes first so the form exists before Edit10 is looked up with at(), which throws on a
  // missing field.
  void Test(const std::string& folder) {
    Form();
    widgets.fields.at("Edit10").text = folder;
    Form().Dispatch("BitBtn7");
  }

  fakes::FakeRegistry registry;
  fakes::FakeDialogs dialogs;
  fakes::FakeFormWidgets widgets;
  testing::ScriptedServiceManager services;
  fakes::FakeLauncher launcher;
  fakes::FakeDatabase database;
  fakes::FakeSignatureCheck signatures;
  // Stays null unless a test points it at its own client before the first Form() call; the
  // environment takes it only then.
  http::HttpClient* client_ = nullptr;

 private:
  std::unique_ptr<TForm1> form_;
};

TEST_F(DatabasePageTest, TheConnectionStringCarriesTheFolderAsTyped) {
  const std::pair<const char*, const char*> rows[] = {
      {"plain", "C:\\REG"},
      {"spaces and Cyrillic", "D:\\Регистратура клиники\\База 2024"},
      {"equals sign and brackets", "C:\\База=1 (копия)"},
      {"empty", ""},
  };
  // A folder with no semicolon, no quotes and no space at either end goes into Data Source
  // unchanged; an empty folder gives "Data Source=;".
  for (const auto& [name, folder] : rows) {
    SCOPED_TRACE(name);
    database.calls.clear();
    Test(folder);
    // Asserted so that front() is never read from an empty log.
    ASSERT_FALSE(database.calls.empty());
    EXPECT_EQ(database.calls.front(), std::string("open Provider=VFPOLEDB;Data Source=") + folder +
                                          ";Mode=ReadWrite;Password=\"\";Collating Sequence=RUSSIAN");
  }
}

// A folder the connection string's parser would cut at a ";" or trim at its ends goes in
// quotes by the string's own rules; the folder saved is the one typed.
TEST_F(DatabasePageTest, AFolderTheParserWouldCutIsQuoted) {
  const struct {
    const char* name;
    const char* folder;
    const char* value;  // between "Data Source=" and ";Mode="
  } rows[] = {
      {"semicolon", "D:\\Поликлиника;2013", "\"D:\\Поликлиника;2013\""},
      {"a field smuggled in", "C:\\REG;Provider=MSDASQL", "\"C:\\REG;Provider=MSDASQL\""},
      {"leading space", " C:\\REG", "\" C:\\REG\""},
      {"trailing space", "C:\\REG ", "\"C:\\REG \""},
      {"apostrophe", "C:\\Dr O'Neil", "\"C:\\Dr O'Neil\""},
      {"double quote", "C:\\\"Клиника\"", "'C:\\\"Клиника\"'"},
      {"double quote and semicolon", "C:\\a;\"b\"", "'C:\\a;\"b\"'"},
      {"both quotes", "C:\\a'b\"c;d", "\"C:\\a'b\"\"c;d\""},
  };
  // A non-empty ci003 makes the check succeed, so the typed folder is saved and can be compared
  // with the registry below.
  database.tables["ci003"] = 4;
  // A folder that needs quotes goes in double quotes unless it holds a double quote. With a double
  // quote it goes in single quotes, unless it also holds an apostrophe; then it goes in double
  // quotes with each inner double quote doubled, e.g. C:\a'b"c;d becomes "C:\a'b""c;d".
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    database.calls.clear();
    Test(row.folder);
    ASSERT_FALSE(database.calls.empty());
    EXPECT_EQ(database.calls.front(), std::string("open Provider=VFPOLEDB;Data Source=") + row.value +
                                          ";Mode=ReadWrite;Password=\"\";Collating Sequence=RUSSIAN");
    EXPECT_EQ(registry.keys.at(kKey).at("path").data, row.folder);
  }
}

TEST_F(DatabasePageTest, SpecialistsFoundAreCountedAndTheFolderIsSaved) {
  registry.SetString(kKey, "path", "C:\\OLD");
  database.tables["ci003"] = 27;
  Test("D:\\Регистратура клиники");
  EXPECT_EQ(dialogs.shown, (std::vector<fakes::ShownBox>{{"information", "Специалистов в учреждении: 27", ""}}));
  EXPECT_EQ(registry.keys.at(kKey).at("path").data, "D:\\Регистратура клиники");
  // On success the provider sees open, execute, count and close in that order; the count of 27
  // fills the box, and the old path C:\OLD is overwritten.
  EXPECT_EQ(database.calls,
            (std::vector<std::string>{"open Provider=VFPOLEDB;Data Source=D:\\Регистратура клиники;Mode=ReadWrite;"
                                      "Password=\"\";Collating Sequence=RUSSIAN",
                                      "execute SELECT * from ci003", "count SELECT * from ci003", "close"}));
  EXPECT_FALSE(database.open);
}

// An empty ci003 shows nothing and a missing table shows kFailed; in both cases the old path
// stays, no write happens and the connection still ends closed.
TEST_F(DatabasePageTest, AnEmptyOrMissingTableSavesNothing) {
  struct Row {
    const char* name;
    std::map<std::string, long> tables;
    std::vector<fakes::ShownBox> shown;
  } rows[] = {
      {"empty table", {{"ci003", 0}}, {}},
      {"no such table", {{"ci004", 5}}, {{"information", kFailed, ""}}},
  };
  registry.SetString(kKey, "path", "C:\\OLD");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    dialogs.shown.clear();
    database.tables = row.tables;
    database.calls.clear();
    Test("C:\\NEW");
    EXPECT_EQ(dialogs.shown, row.shown);
    EXPECT_EQ(registry.keys.at(kKey).at("path").data, "C:\\OLD");
    EXPECT_TRUE(registry.writes.empty());
    ASSERT_FALSE(database.calls.empty());
    EXPECT_EQ(database.calls.back(), "close");
    EXPECT_FALSE(database.open);
  }
}

// The provider's text is shown as an error with a period added; a failed open logs only the open
// itself, so nothing is closed.
TEST_F(DatabasePageTest, ARefusedOpenShowsTheProvidersTextAndSkipsTheClose) {
  registry.SetString(kKey, "path", "C:\\OLD");
  database.open_failure = "Invalid path or file name";
  Test("C:\\NOWHERE");
  EXPECT_EQ(dialogs.shown, (std::vector<fakes::ShownBox>{{"error", "Invalid path or file name.", ""}}));
  EXPECT_EQ(database.calls.size(), 1u);  // the open only: no query, no close
  EXPECT_EQ(registry.keys.at(kKey).at("path").data, "C:\\OLD");
}

TEST_F(DatabasePageTest, AnOpenConnectionIsClosedBeforeTheNextOpen) {
  database.tables["ci003"] = 1;
  Form();
  // Set after Form() so start-up does not see it; the command must then close before it opens
  // again.
  database.open = true;  // left open by an earlier test that ended at a refused write
  Test("C:\\REG");
  ASSERT_GE(database.calls.size(), 2u);
  EXPECT_EQ(database.calls[0], "close");
  EXPECT_THAT(database.calls[1], ::testing::StartsWith("open "));
}

// A refused write of `path` is the registry's failure, not the database's; the connection
// is closed all the same.
TEST_F(DatabasePageTest, ARefusedSaveShowsTheRegistrysFailure) {
  database.tables["ci003"] = 3;
  Form();
  // Only the path value is refused: the count box still comes first, then the registry's failure
  // text.
  registry.refused_writes.insert("path");
  Test("C:\\REG");
  EXPECT_EQ(dialogs.shown, (std::vector<fakes::ShownBox>{{"information", "Специалистов в учреждении: 3", ""},
                                                         {"error", "Failed to set data for 'path'", ""}}));
  EXPECT_FALSE(database.open);
}

// Every package body these tests serve or leave in the folder begins with these eight bytes; the
// refused download row begins with <html> instead.
const std::string kMsiHead("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

TEST_F(DatabasePageTest, InstallDownloadsTheInstallerWaitsForItAndReportsItsExitCode) {
  const std::string package = kMsiHead + std::string(150000, 'p');
  TestServer file_host([&](ServerConnection& c, int) {
    while (true) {
      const std::string request = c.ReadRequest();
      if (request.empty()) return;
      c.Send(Answer("HTTP/1.1 200 OK", package));
    }
  });
  http::HttpClient client({2000ms, 2000ms, 300ms});
  client.SetProxy({"127.0.0.1", file_host.Port(), false, "", ""});
  client_ = &client;
  // Exit codes 0 and 3010 both count as installed, and any other code is reported with its number.
  // A start failure shows the system's text instead of a code.
  struct Row {
    const char* name;
    ProgramExit exit;
    const char* message;
  } rows[] = {
      {"installed", {std::nullopt, 0}, "Драйвер установлен!"},
      {"installed, restart needed", {std::nullopt, 3010}, "Драйвер установлен!"},
      {"package refused", {std::nullopt, 1603}, "Ошибка установки драйвера (код 1603)"},
      {"cancelled by the operator", {std::nullopt, 1602}, "Ошибка установки драйвера (код 1602)"},
      {"installer missing",
       {SystemError{2, "Не удается найти указанный файл"}, 0},
       "Ошибка установки драйвера: Не удается найти указанный файл"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    dialogs.shown.clear();
    launcher.exit = row.exit;
    launcher.waited.clear();
    // Every row runs on the same form and folder, so rows after the first find odbc.msi already
    // saved and skip the download.
    Form().Dispatch("BitBtn9");
    EXPECT_EQ(launcher.waited, std::vector<std::string>{kInstall});
    EXPECT_TRUE(launcher.programs.empty());  // never started without waiting
    EXPECT_EQ(dialogs.shown, (std::vector<fakes::ShownBox>{{"information", row.message, ""}}));
  }
  // Only the first run downloaded; the others used the saved package again.
  const auto requests = file_host.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The query carries the cache buster's value, range - 1.
  EXPECT_THAT(requests[0], ::testing::HasSubstr("/upload/VFPOLEDBSetup.msi?999999 "));
  EXPECT_EQ(Contents("odbc.msi"), package);
}

// A page instead of the package is refused with the download message; a request failure reaches
// the error box. Either way no "odbc.msi" is left and the installer is not run.
TEST_F(DatabasePageTest, AFailedDownloadSavesNothingAndRunsNothing) {
  struct Row {
    const char* name;
    std::string answer;  // empty: nobody listens
    fakes::ShownBox shown;
  };
  const Row rows[] = {
      {"a page, not a package",
       Answer("HTTP/1.1 200 OK", "<html>" + std::string(200000, ' ')),
       {"information", "Ошибка загрузки файла!", ""}},
      {"not found", Answer("HTTP/1.1 404 Not Found", "нет"), {"error", "HTTP/1.1 404 Not Found.", ""}},
      {"refused connection", "", {"error", "Socket Error # 10061\r\nConnection refused.", ""}},
  };
  http::HttpClient client({2000ms, 2000ms, 300ms});
  client_ = &client;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::unique_ptr<TestServer> file_host;
    // The refused-connection row starts no server, so the proxy below points at an unused port.
    if (!row.answer.empty()) {
      file_host = std::make_unique<TestServer>([&](ServerConnection& c, int) {
        // Answers a single non-empty request with the row's whole raw response.
        if (!c.ReadRequest().empty()) c.Send(row.answer);
      });
    }
    client.SetProxy({"127.0.0.1", file_host ? file_host->Port() : TestServer::UnusedPort(), false, "", ""});
    dialogs.shown.clear();
    Form().Dispatch("BitBtn9");
    EXPECT_EQ(dialogs.shown, std::vector<fakes::ShownBox>{row.shown});
    EXPECT_TRUE(launcher.waited.empty());
    EXPECT_TRUE(launcher.programs.empty());
    // Checked on every row, so a leftover file fails the row that made it rather than the next
    // one.
    EXPECT_FALSE(fs::exists("odbc.msi"));
  }
}

// Under a signed panel the package, a third party's, needs a trusted signature of any
// publisher; one left in the folder is judged right before the run as a new one is.
TEST_F(DatabasePageTest, UnderASignedPanelOnlyATrustedPackageIsRun) {
  const Signature vendor = fakes::SignedBy("Vendor");
  struct Row {
    const char* name;
    Signature panel;
    Signature package;
    const char* refusal;  // nullptr: run
  } rows[] = {
      {"unsigned panel, unsigned package", {}, {}, nullptr},
      {"signed panel, a third party's trusted package", vendor, fakes::SignedBy("Microsoft"), nullptr},
      {"signed panel, unsigned package", vendor, {}, "Файл не подписан."},
      {"signed panel, untrusted root",
       vendor,
       {Signature::State::kBroken, "CN=X", "X", "untrusted root (0x800B0109)"},
       "Подпись файла не прошла проверку: untrusted root (0x800B0109)"},
  };
  // An unsigned panel runs even an unsigned package; only a signed panel demands a trusted
  // signature, from any publisher.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row leaves a package in the folder before the click, so the run goes without a
    // download, client_ stays null, and the signature check alone decides.
    std::ofstream("odbc.msi", std::ios::binary) << kMsiHead;
    // The fake looks signatures up by path: the panel's own executable and odbc.msi.
    signatures.by_name = {{"C:\\Clinic\\vel_client.exe", row.panel}, {"odbc.msi", row.package}};
    dialogs.shown.clear();
    launcher.waited.clear();
    Form().Dispatch("BitBtn9");
    // A refusal deletes the file and shows a fixed two-line head followed by the check's own text;
    // a run keeps the file.
    if (row.refusal == nullptr) {
      EXPECT_EQ(launcher.waited, std::vector<std::string>{kInstall});
      EXPECT_TRUE(fs::exists("odbc.msi"));
    } else {
      EXPECT_TRUE(launcher.waited.empty());
      EXPECT_FALSE(fs::exists("odbc.msi"));
      EXPECT_EQ(
          dialogs.shown,
          (std::vector<fakes::ShownBox>{{"error",
                                         std::string("Файл odbc.msi отклонен и удален.\r\nОжидалась действительная "
                                                     "подпись, заверенная доверенным центром.\r\n") +
                                             row.refusal,
                                         ""}}));
    }
  }
}

}  // namespace
}  // namespace vel
