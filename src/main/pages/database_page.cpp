#include "main/pages/database_page.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "main/pages/database_contract.h"
#include "net/download.h"
#include "platform/failure.h"
#include "settings/value_names.h"

namespace vel {
namespace {

namespace db = database;

constexpr int kCacheBusterRange = 1000000;

// Only the provider's failures are the database's; anything else (a refused write of `path`)
// travels on with its own text.
std::optional<long> CountSpecialists(Database& database) {
  try {
    database.Execute(db::kProbeQuery);
    return database.CountRows(db::kProbeQuery);
  } catch (const Failure&) {
    return std::nullopt;
  }
}

class ClosesAtEnd {
 public:
  explicit ClosesAtEnd(Database& database) : database_(database) {}
  ClosesAtEnd(const ClosesAtEnd&) = delete;
  ClosesAtEnd& operator=(const ClosesAtEnd&) = delete;
  ~ClosesAtEnd() {
    try {
      database_.Close();
    } catch (...) {
      // A close that fails leaves nothing to undo; the next test closes first anyway.
    }
  }

 private:
  Database& database_;
};

std::string InstallerOutcome(const ProgramExit& exit) {
  if (exit.start_failure) return std::string(kDriverFailedMessage) + ": " + exit.start_failure->text;
  if (exit.code == db::kInstalled || exit.code == db::kInstalledRestartNeeded) {
    return std::string(kDriverInstalledMessage);
  }
  return std::string(kDriverFailedMessage) + " (код " + std::to_string(exit.code) + ")";
}

}  // namespace

void TestDatabaseFolder(Database& database, SettingsKey& settings, Dialogs& dialogs, std::string_view folder) {
  if (database.Connected()) database.Close();
  // Not guarded: a missing provider or a refused folder ends here with the provider's text.
  database.Open(db::ConnectionString(folder));
  const ClosesAtEnd closes(database);
  const std::optional<long> rows = CountSpecialists(database);
  if (!rows) {
    dialogs.Information(kDatabaseFailedMessage);
    return;
  }
  if (*rows <= 0) return;
  dialogs.Information(std::string(kSpecialistsCountPrefix) + std::to_string(*rows));
  settings.Write(settings::value::kDatabasePath, folder);
}

void InstallDatabaseProvider(http::HttpClient& client, Launcher& launcher, Dialogs& dialogs,
                             const service::DownloadTrust& trust, const net::RandomDraw& draw) {
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(std::filesystem::path(db::kInstallerFile), ignored)) {
    if (!net::DownloadFile(client, net::kDatabaseProvider, kCacheBusterRange, db::kInstallerFile, draw)) {
      dialogs.Information(net::kDownloadFailedMessage);
      return;
    }
  }
  // Right before the run: a package left in the folder is judged as a new one is.
  service::AcceptPackage(trust.check, db::kInstallerFile, trust.check.Of(trust.panel_path));
  const std::string command = launcher.SystemProgram(db::kInstallerProgram) + std::string(db::kInstallArguments);
  dialogs.Information(InstallerOutcome(launcher.RunProgramAndWait(command)));
}

}  // namespace vel
