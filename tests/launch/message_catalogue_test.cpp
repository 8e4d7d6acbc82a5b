#include "launch/message_catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace nopeustesti {
namespace {

namespace fs = std::filesystem;

void putCatalogue(const fs::path& root, const std::string& language) {
  fs::create_directories(root / language / "LC_MESSAGES");
  std::ofstream(root / language / "LC_MESSAGES" / "nopeustesti.mo") << "catalogue";
}

// A package unpacked anywhere, or an installation moved to another prefix, finds its catalogues
// from where its program stands; the build folder's own come first.
TEST(MessageCatalogue, LooksBesideTheProgramThenUnderItsPrefixThenWhereItWasInstalled) {
  const testing::TempDir dir;
  const fs::path prefix = fs::path(dir.path()) / "purettu" / "usr";
  const std::vector<fs::path> roots = catalogueRootsFor(prefix / "bin" / "nopeustesti");
  ASSERT_EQ(roots.size(), 3u);
  EXPECT_EQ(roots[0], prefix / "bin" / "locale");
  EXPECT_EQ(roots[1], prefix / "share" / "locale");
  EXPECT_TRUE(roots[2].is_absolute());
  EXPECT_EQ(roots[2].filename(), "locale");
}

struct HoldsCase {
  const char* name;
  std::vector<std::string> put;  // the languages whose catalogues the folder has
  bool holds;
};

class MessageCatalogueRoot : public ::testing::TestWithParam<HoldsCase> {};

// A locale folder of the system holds other programs' catalogues only: it is passed over.
TEST_P(MessageCatalogueRoot, CountsOnlyTheProgramsOwnCatalogueOfItsLanguages) {
  const testing::TempDir dir;
  const fs::path root = fs::path(dir.path()) / "locale";
  fs::create_directories(root / "fi" / "LC_MESSAGES");
  std::ofstream(root / "fi" / "LC_MESSAGES" / "muu.mo") << "another program's";
  for (const std::string& language : GetParam().put) putCatalogue(root, language);
  EXPECT_EQ(holdsCatalogue(root, {"fi", "sv"}), GetParam().holds);
}

INSTANTIATE_TEST_SUITE_P(Folders, MessageCatalogueRoot,
                         ::testing::Values(HoldsCase{"none", {}, false},
                                           HoldsCase{"anotherLanguageOnly", {"de"}, false},
                                           HoldsCase{"theFirstLanguage", {"fi"}, true},
                                           HoldsCase{"aLaterLanguage", {"sv"}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MessageCatalogue, AMissingFolderHoldsNothing) {
  const testing::TempDir dir;
  EXPECT_FALSE(holdsCatalogue(fs::path(dir.path()) / "puuttuu", {"fi"}));
}

}  // namespace
}  // namespace nopeustesti
