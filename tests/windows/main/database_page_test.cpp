// The database page in the real panel: "Тест" with the product's own connection string through
// Wine's ADO, which has no such provider; "Установить драйвер" with a real installer package from
// a file host on loopback, installed by Wine's msiexec and judged by its exit code.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <shlobj.h>

#include <string>

#include "fakes/fake_dialogs.h"
#include "main/layout.h"
#include "main/win32/panel.h"
#include "platform/win32/form_window.h"
#include "platform/win32/launcher.h"
#include "platform/win32/registry.h"
#include "platform/win32/service_manager.h"
#include "platform/win32/signature_check.h"
#include "settings/settings_key.h"
#include "support/test_server.h"
#include "support/working_directory.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Answer;
using testing::ServerConnection;
using testing::TestServer;

constexpr const char* kKey = "Software\\VelServer\\";

fs::path InstalledPayload() {
  wchar_t folder[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, 0, folder);
  return fs::path(folder) / L"VelTestProvider" / L"provider.bin";
}

// The panel as the program wires it, with the test's own client (through the file host as a
// proxy, so the real file host's address goes on the wire) in a working directory of its own.
class PanelDatabaseTest : public vel::testing::InFreshWorkingDirectory {
 protected:
  void TearDown() override {
    panel_.reset();
    if (fs::exists("odbc.msi")) launcher_.RunProgramAndWait("msiexec /x odbc.msi /qn");
    InFreshWorkingDirectory::TearDown();
  }
  // `program_path`: the running panel's file, whose signature the installer package answers to.
  Panel& Start(http::HttpClient* client, std::string program_path = "C:\\vel_client.exe") {
    FormEnvironment environment{registry_, dialogs_, window_, *services_, launcher_, std::move(program_path)};
    environment.signatures = &signatures_;
    environment.client = client;
    panel_ = std::make_unique<Panel>(window_, std::move(environment));
    dialogs_.shown.clear();
    return *panel_;
  }
  std::string SavedPath() { return SettingsKey(registry_, kKey).Read("path"); }

  win32::FormWindow window_{MainFormLayout()};
  win32::Win32Registry registry_;
  fakes::FakeDialogs dialogs_;
  std::unique_ptr<ServiceManager> services_ = win32::NewSystemServiceManager();
  win32::ShellLauncher launcher_;
  win32::AuthenticodeCheck signatures_;  // the default panel path names no file: unsigned

 private:
  std::unique_ptr<Panel> panel_;
};

TEST_F(PanelDatabaseTest, TestWithoutTheProviderShowsTheProviderLayersTextAndKeepsThePath) {
  SettingsKey(registry_, kKey).Write("path", "C:\\Прежняя база");
  Panel& panel = Start(nullptr);
  window_.Field("Edit10").SetText("C:\\Регистратура клиники\\База");
  panel.form.Dispatch("BitBtn7");
  EXPECT_EQ(dialogs_.shown, (std::vector<fakes::ShownBox>{{"error", "OLE error 800401F3.", ""}}));
  EXPECT_EQ(SavedPath(), "C:\\Прежняя база");
}

TEST_F(PanelDatabaseTest, InstallsARealPackageFromTheFileHostAndAgainWithoutARequest) {
  const std::string package = Contents(VEL_TEST_PROVIDER_MSI);
  ASSERT_GT(package.size(), 100000u);
  TestServer file_host([&](ServerConnection& c, int) {
    while (true) {
      const std::string request = c.ReadRequest();
      if (request.empty()) return;
      c.Send(Answer("HTTP/1.1 200 OK", package));
    }
  });
  http::HttpClient client({5000ms, 5000ms, 1000ms});
  client.SetProxy({"127.0.0.1", file_host.Port(), false, "", ""});
  Panel& panel = Start(&client);
  std::error_code ignored;
  fs::remove(InstalledPayload(), ignored);

  panel.form.Dispatch("BitBtn9");
  EXPECT_EQ(dialogs_.shown, (std::vector<fakes::ShownBox>{{"information", "Драйвер установлен!", ""}}));
  EXPECT_EQ(Contents("odbc.msi"), package);
  EXPECT_TRUE(fs::exists(InstalledPayload()));  // the message came after the installer's work
  ASSERT_EQ(file_host.Requests().size(), 1u);
  EXPECT_NE(file_host.Requests()[0].find("/upload/VFPOLEDBSetup.msi?"), std::string::npos);

  dialogs_.shown.clear();
  panel.form.Dispatch("BitBtn9");
  EXPECT_EQ(dialogs_.shown, (std::vector<fakes::ShownBox>{{"information", "Драйвер установлен!", ""}}));
  EXPECT_EQ(file_host.Requests().size(), 1u);
}

TEST_F(PanelDatabaseTest, APackageThatFailsReportsTheInstallersCode) {
  // The compound-file signature passes the download's rule; the rest is no package at all.
  std::ofstream("odbc.msi", std::ios::binary)
      << std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) << std::string(150000, '\0');
  Panel& panel = Start(nullptr);
  panel.form.Dispatch("BitBtn9");
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].kind, "information");
  // Wine's msiexec answers 1627 (function failed); Windows would say 1620 (package invalid).
  EXPECT_EQ(dialogs_.shown[0].text.rfind("Ошибка установки драйвера (код 16", 0), 0u) << dialogs_.shown[0].text;
  fs::remove("odbc.msi");
}

// Under a panel signed in the build, a package left in the folder is judged right before the
// run: an unsigned one is deleted and never reaches msiexec; the signed one installs. (Wine does
// not check a package's digest: a package changed after signing is Windows's to refuse.)
TEST_F(PanelDatabaseTest, UnderASignedPanelOnlyASignedPackageIsInstalled) {
  const std::string signed_panel = std::string(VEL_SIGNED_FILES) + "\\vendor.exe";
  std::error_code ignored;
  fs::remove(InstalledPayload(), ignored);
  ASSERT_TRUE(fs::copy_file(std::string(VEL_SIGNED_FILES) + "\\unsigned.msi", "odbc.msi"));
  Panel& panel = Start(nullptr, signed_panel);
  panel.form.Dispatch("BitBtn9");
  EXPECT_EQ(dialogs_.shown,
            (std::vector<fakes::ShownBox>{{"error",
                                           "Файл odbc.msi отклонен и удален.\r\nОжидалась действительная подпись, "
                                           "заверенная доверенным центром.\r\nФайл не подписан.",
                                           ""}}));
  EXPECT_FALSE(fs::exists("odbc.msi"));
  EXPECT_FALSE(fs::exists(InstalledPayload()));

  dialogs_.shown.clear();
  ASSERT_TRUE(fs::copy_file(std::string(VEL_SIGNED_FILES) + "\\vendor.msi", "odbc.msi"));
  panel.form.Dispatch("BitBtn9");
  EXPECT_EQ(dialogs_.shown, (std::vector<fakes::ShownBox>{{"information", "Драйвер установлен!", ""}}));
  EXPECT_TRUE(fs::exists(InstalledPayload()));
}

}  // namespace
}  // namespace vel
