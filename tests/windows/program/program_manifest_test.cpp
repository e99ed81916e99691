// The manifest as Windows reads it: the one embedded in the built vel_client.exe, not the source
// file. The rights it asks for, the controls' look, the screen density and the systems it knows
// all come from here.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace vel {
namespace {

std::wstring ClientPath() {
  std::wstring path;
  for (const char c : std::string(VEL_CLIENT_EXE)) path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
  return path;
}

// The RT_MANIFEST resource the loader uses for a program (id 1), read without running it.
std::optional<std::string> EmbeddedManifest() {
  HMODULE module =
      LoadLibraryExW(ClientPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) return std::nullopt;
  std::optional<std::string> text;
  if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
    HGLOBAL loaded = LoadResource(module, found);
    const auto* bytes = static_cast<const char*>(LockResource(loaded));
    if (bytes != nullptr) text.emplace(bytes, SizeofResource(module, found));
  }
  FreeLibrary(module);
  return text;
}

// The opening tags of every element of that name, attributes included.
std::vector<std::string> Elements(const std::string& xml, const std::string& name) {
  std::vector<std::string> found;
  const std::regex tag("<" + name + "(\\s[^>]*)?/?>");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), tag); it != std::sregex_iterator(); ++it) {
    found.push_back(it->str());
  }
  return found;
}

std::string Attribute(const std::string& tag, const std::string& name) {
  std::smatch match;
  if (!std::regex_search(tag, match, std::regex("\\s" + name + "=\"([^\"]*)\""))) return "(missing)";
  return match[1];
}

// The text between an element's tags.
std::string Content(const std::string& xml, const std::string& name) {
  std::smatch match;
  if (!std::regex_search(xml, match, std::regex("<" + name + "(\\s[^>]*)?>([^<]*)</" + name + ">"))) {
    return "(missing)";
  }
  return match[2];
}

class ProgramManifest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto text = EmbeddedManifest();
    ASSERT_TRUE(text.has_value()) << "no manifest resource 1 in " << VEL_CLIENT_EXE;
    xml_ = *text;
  }
  std::string xml_;
};

// An administrator gets the elevation prompt, a standard user runs with what he has; the panel
// never draws on another desktop.
TEST_F(ProgramManifest, AsksForTheHighestRightsTheUserHas) {
  const auto levels = Elements(xml_, "requestedExecutionLevel");
  ASSERT_EQ(levels.size(), 1u) << xml_;
  EXPECT_EQ(Attribute(levels[0], "level"), "highestAvailable");
  EXPECT_EQ(Attribute(levels[0], "uiAccess"), "false");
  // Only inside trustInfo does the loader read it.
  const auto trust = xml_.find("<trustInfo");
  const auto level = xml_.find("<requestedExecutionLevel");
  EXPECT_LT(trust, level);
  EXPECT_LT(level, xml_.find("</trustInfo>"));
}

TEST_F(ProgramManifest, DrawsWithTheVersionSixCommonControls) {
  const auto identities = Elements(xml_, "assemblyIdentity");
  const auto controls = std::find_if(identities.begin(), identities.end(), [](const std::string& tag) {
    return Attribute(tag, "name") == "Microsoft.Windows.Common-Controls";
  });
  ASSERT_NE(controls, identities.end()) << xml_;
  EXPECT_EQ(Attribute(*controls, "version"), "6.0.0.0");
  EXPECT_EQ(Attribute(*controls, "publicKeyToken"), "6595b64144ccf1df");
  EXPECT_EQ(Attribute(*controls, "type"), "win32");
  EXPECT_EQ(Attribute(*controls, "processorArchitecture"), "*");
}

TEST_F(ProgramManifest, IsAwareOfTheScreenDensity) { EXPECT_EQ(Content(xml_, "dpiAware"), "true"); }

// The program's own identity is that of a 32-bit program.
TEST_F(ProgramManifest, NamesAThirtyTwoBitProgram) {
  const auto identities = Elements(xml_, "assemblyIdentity");
  ASSERT_FALSE(identities.empty());
  EXPECT_EQ(Attribute(identities[0], "processorArchitecture"), "x86");
}

// Windows 7 to 11: without its entry a system treats the program as one written for Vista.
TEST_F(ProgramManifest, KnowsEverySystemFromWindowsSeven) {
  std::vector<std::string> ids;
  for (const auto& tag : Elements(xml_, "supportedOS")) ids.push_back(Attribute(tag, "Id"));
  for (const char* id : {
           "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
           "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // Windows 8
           "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // Windows 8.1
           "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10 and 11
       }) {
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
  }
}

}  // namespace
}  // namespace vel
