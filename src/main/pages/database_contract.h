#pragma once
// The clinic's registry-desk database as the booking service reads it, and the provider that
// reads it: the connection string, the specialists' table, the provider's installer.
#include <string>
#include <string_view>

namespace vel::database {

// The folder goes between the two halves; the password is an empty quoted one.
inline constexpr std::string_view kConnectionBefore = "Provider=VFPOLEDB;Data Source=";
inline constexpr std::string_view kConnectionAfter = ";Mode=ReadWrite;Password=\"\";Collating Sequence=RUSSIAN";

inline std::string ConnectionString(std::string_view folder) {
  std::string text(kConnectionBefore);
  text += folder;
  text += kConnectionAfter;
  return text;
}

// One row per specialist of the clinic.
inline constexpr std::string_view kProbeQuery = "SELECT * from ci003";

inline constexpr std::string_view kInstallerFile = "odbc.msi";
inline constexpr std::string_view kInstallCommand = "msiexec /passive /i odbc.msi ALLUSERS=\"1\" REBOOT=\"R\"";
// Windows Installer's answers that mean the provider is in place; 3010 asks for a restart.
inline constexpr unsigned long kInstalled = 0;
inline constexpr unsigned long kInstalledRestartNeeded = 3010;

}  // namespace vel::database
