#pragma once
// The clinic's registry-desk database as the booking service reads it, and the provider that
// reads it: the connection string, the specialists' table, the provider's installer.
#include <string>
#include <string_view>

namespace vel::database {

// The folder goes between the two halves; the password is an empty quoted one.
inline constexpr std::string_view kConnectionBefore = "Provider=VFPOLEDB;Data Source=";
inline constexpr std::string_view kConnectionAfter = ";Mode=ReadWrite;Password=\"\";Collating Sequence=RUSSIAN";

// A value as the connection string's own syntax keeps it whole. Left bare unless it holds a ";",
// a quote or a space at either end (the parser would end it early or trim it): then in double
// quotes, in single quotes when it holds a double quote, and with the double quotes doubled
// when it holds both kinds.
inline std::string ConnectionStringValue(std::string_view value) {
  const auto is_blank = [](char c) { return c == ' ' || c == '\t'; };
  const bool needs_quotes = value.find_first_of(";'\"") != std::string_view::npos ||
                            (!value.empty() && (is_blank(value.front()) || is_blank(value.back())));
  if (!needs_quotes) return std::string(value);
  const bool has_double = value.find('"') != std::string_view::npos;
  const bool has_single = value.find('\'') != std::string_view::npos;
  const char quote = has_double && !has_single ? '\'' : '"';
  std::string quoted(1, quote);
  for (char c : value) {
    quoted += c;
    if (c == quote) quoted += c;
  }
  quoted += quote;
  return quoted;
}

inline std::string ConnectionString(std::string_view folder) {
  std::string text(kConnectionBefore);
  text += ConnectionStringValue(folder);
  text += kConnectionAfter;
  return text;
}

// One row per specialist of the clinic.
inline constexpr std::string_view kProbeQuery = "SELECT * from ci003";

inline constexpr std::string_view kInstallerFile = "odbc.msi";
// Windows Installer's program, from the system's folder, and what follows it on the command line.
inline constexpr std::string_view kInstallerProgram = "msiexec";
inline constexpr std::string_view kInstallArguments = " /passive /i odbc.msi ALLUSERS=\"1\" REBOOT=\"R\"";
// Windows Installer's answers that mean the provider is in place; 3010 asks for a restart.
inline constexpr unsigned long kInstalled = 0;
inline constexpr unsigned long kInstalledRestartNeeded = 3010;

}  // namespace vel::database
