/*
 * Tests the update commands and their checks. It covers the address rules for the manifest and for
 * downloads, the saved installer's file name, the expected-digest normalisation, the checks on
 * installer bytes, and both commands end to end. The end-to-end fixture runs the real curl against
 * HttpsServer on loopback. route_ carries the arguments that send the publisher's host names there
 * and trust the test authority. XDG_DATA_HOME points at a temporary home, so the updates folder is
 * made inside it. The command registry and the automation-mode environment readings are checked
 * too.
 */
#include "updates/update_commands.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <nlohmann/json.hpp>

#include "platform/installer.hpp"
#include "platform/test_support.hpp"
#include "updates/installer_checks.hpp"
#include "updates/publisher.hpp"
#include "updates/support.hpp"

namespace kuvela::updates {
namespace {

using host::CommandOutcome;
using kuvela::testing::FakeProgram;
using kuvela::testing::HttpsReply;
using kuvela::testing::HttpsServer;
using kuvela::testing::ScopedEnvironment;
using kuvela::testing::TemporaryFolder;
using kuvela::testing::TestAuthority;

constexpr const char* kManifestUrl =
    "https://www.kuvela.example/wp-json/kuvela/v2/update/"
    "manifest?app=centre-soins&current=2.1.0&platform=linux";
constexpr const char* kInvalidInstaller =
    "Installeur invalide supprimé automatiquement. Vos données sont intactes.";
constexpr const char* kDigestRefused =
    "Contrôle SHA-256 refusé : fichier supprimé automatiquement. Vos données sont intactes.";

// Upper-cases through unsigned char, since std::toupper on a negative char is undefined. Used to
// show that an upper-case expected digest is still accepted.
std::string upperCase(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Only https with one of the exact lower-case host names passes. The manifest also needs the v2
// manifest path, under wp-json or as rest_route, while downloads take any path on those hosts. A
// longer host, text before an @, the host only inside the path, a leading space, an upper-case
// host, plain http or a bare host with no path fails both.
TEST(PublisherPrefixes, ManifestAndDownloadAddresses) {
  struct Case {
    std::string url;
    bool manifest;
    bool download;
  };
  const Case cases[] = {
      {kManifestUrl, true, true},
      {"https://kuvela.example/wp-json/kuvela/v2/update/manifest?app=x", true, true},
      {"https://www.kuvela.example/index.php?rest_route=/kuvela/v2/update/manifest&app=x", true, true},
      {"https://kuvela.example/index.php?rest_route=/kuvela/v2/update/manifest", true, true},
      {"https://www.kuvela.example/wp-json/kuvela/v1/update/manifest", false, true},
      {"https://www.kuvela.example/telechargements/kuvela_2.2.0_amd64.deb", false, true},
      {"http://www.kuvela.example/wp-json/kuvela/v2/update/manifest", false, false},
      {"https://WWW.kuvela.example/wp-json/kuvela/v2/update/manifest", false, false},
      {"https://www.kuvela.example.attaquant.net/wp-json/kuvela/v2/update/manifest", false, false},
      {"https://www.kuvela.example@attaquant.net/kuvela.deb", false, false},
      {"https://attaquant.net/https://www.kuvela.example/kuvela.deb", false, false},
      {" https://www.kuvela.example/kuvela.deb", false, false},
      {"https://www.kuvela.example", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isPermittedManifestUrl(c.url), c.manifest) << c.url;
    EXPECT_EQ(isPermittedDownloadUrl(c.url), c.download) << c.url;
  }
}

// A name already ending in .deb, in any case, is kept, and any other name gets ".deb" appended.
// Path separators cannot survive, as "../../.bashrc" becomes "_.._.bashrc.deb". An empty name or
// one of only dots falls back to the default name.
TEST(InstallerName, CleanedAndEndingWithThePackageExtension) {
  struct Case {
    std::string proposed;
    std::string saved;
  };
  const Case cases[] = {
      {"KUVELA_centre-soins_v2.2.0", "KUVELA_centre-soins_v2.2.0.deb"},
      {"kuvela_2.2.0_amd64.deb", "kuvela_2.2.0_amd64.deb"},
      {"Setup.DEB", "Setup.DEB"},
      {"Setup.exe", "Setup.exe.deb"},
      {"../../.bashrc", "_.._.bashrc.deb"},
      {"", "kuvela-update-setup.deb"},
      {"...", "kuvela-update-setup.deb"},
  };
  for (const auto& c : cases) EXPECT_EQ(installerFileName(c.proposed), c.saved) << c.proposed;
}

// Whitespace is trimmed, letters are lower-cased and only the length of 64 is checked. The 'z'
// digest passes here and is refused later, when compared. sha256Hex is checked against the known
// digest of "abc".
TEST(ExpectedDigest, TrimmedLowerCasedAndOnlyItsLengthChecked) {
  const std::string upper(64, 'A');
  EXPECT_EQ(normalisedExpectedDigest(upper + " "), std::string(64, 'a'));
  EXPECT_EQ(normalisedExpectedDigest("\t" + std::string(64, 'z')), std::string(64, 'z'));
  EXPECT_EQ(normalisedExpectedDigest(std::string(63, 'a')), std::nullopt);
  EXPECT_EQ(normalisedExpectedDigest(std::string(65, 'a')), std::nullopt);
  EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

class InstallerBytes : public ::testing::Test {
 protected:
  // Built once for the suite. The temporary folder goes when SetUpTestSuite returns, but the bytes
  // stay in package_.
  static void SetUpTestSuite() {
    TemporaryFolder folder;
    package_ = testing::makeDebianPackage(folder.path(), "2.2.0");
  }
  static std::string package_;
};
std::string InstallerBytes::package_;

TEST_F(InstallerBytes, OnlyAWholeDebianPackageWithTheSignedDigestPasses) {
  ASSERT_GT(package_.size(), kMinimumInstallerBytes);
  auto digest = sha256Hex(package_);
  // Offset 8 is just past the ar magic, where the first member's 16-character name field starts.
  // The GNU form with a trailing slash is accepted; a different first member is refused.
  auto gnuNamed = package_;
  gnuNamed.replace(8, 16, "debian-binary/  ");
  auto otherFirstMember = package_;
  otherFirstMember.replace(8, 16, "control.tar     ");
  auto lastCharacter = digest;
  // Changes only the last hex character, so the digest differs in exactly one place.
  lastCharacter.back() = lastCharacter.back() == '0' ? '1' : '0';
  struct Case {
    std::string name;
    std::string bytes;
    std::string digest;
    std::optional<std::string> refusal;
  };
  // Short files, a Windows program header and a zip header are invalid installers even with
  // matching digests. A real package with a wrong or non-hex digest gets the digest refusal.
  const Case cases[] = {
      {"real package", package_, digest, std::nullopt},
      {"GNU ar member name", gnuNamed, sha256Hex(gnuNamed), std::nullopt},
      {"500 bytes", package_.substr(0, 500), sha256Hex(package_.substr(0, 500)), kInvalidInstaller},
      {"Windows program", "MZ" + std::string(4000, '\x90'), sha256Hex("MZ" + std::string(4000, '\x90')),
       kInvalidInstaller},
      {"zip archive", "PK" + package_.substr(2), sha256Hex("PK" + package_.substr(2)), kInvalidInstaller},
      {"other first member", otherFirstMember, sha256Hex(otherFirstMember), kInvalidInstaller},
      {"digest differs in its last character", package_, lastCharacter, kDigestRefused},
      {"non-hexadecimal digest", package_, std::string(64, 'z'), kDigestRefused},
  };
  for (const auto& c : cases) EXPECT_EQ(installerRefusal(c.bytes, c.digest), c.refusal) << c.name;
  EXPECT_TRUE(platform::hasInstallerHeader(package_));
}

// The real transfer tool against a real HTTPS server of the test authority,
// the publisher's names routed to it; a recording xdg-open takes the hand-over.
class UpdateCommands : public ::testing::Test {
 protected:
  // route_ uses server_.address(), so it must be declared after server_, and data_ needs home_
  // before it.
  UpdateCommands()
      : data_("XDG_DATA_HOME", home_.path().string()),
        package_(testing::makeDebianPackage(home_.path(), "2.2.0")),
        server_(authority_, [this](const std::string& target) { return reply(target); }),
        route_(loopbackRoute(server_.address(), authority_.authorityFile().string())) {}

  // Checked in order, so a "?bloque" suffix stalls even on the manifest path. modifie flips the
  // lowest bit of the middle byte, so only the digest differs. The manifest body ends with a line
  // break, and unknown targets get 404.
  HttpsReply reply(const std::string& target) {
    if (target.ends_with("?bloque")) return {200, "", true};
    if (target.starts_with("/telechargements/kuvela.deb")) return {200, package_};
    if (target.starts_with("/telechargements/modifie.deb")) {
      auto changed = package_;
      changed[changed.size() / 2] ^= 0x01;
      return {200, changed};
    }
    if (target.starts_with("/telechargements/petit.deb")) return {200, package_.substr(0, 500)};
    if (target.starts_with("/telechargements/programme.exe")) return {200, "MZ" + std::string(4000, 'x')};
    if (target.starts_with("/wp-json/kuvela/v2/update/manifest")) return {200, "{\"ok\":true}\n"};
    if (target.starts_with("/index.php")) return {503, "<html>maintenance</html>"};
    return {404, "<html>introuvable</html>"};
  }

  // name is the proposed file name, so the default "kuvela" is saved as kuvela.deb.
  CommandOutcome install(const std::string& path, const std::string& digest,
                         const std::string& name = "kuvela") {
    return downloadAndLaunchInstaller({"https://www.kuvela.example" + path, name, digest}, route_);
  }

  std::filesystem::path folder() const { return home_.path() / "KUVELA" / "updates"; }
  // Empty when the folder doesn't exist, so cases that never create it still count as empty.
  std::vector<std::string> folderContents() const {
    std::vector<std::string> names;
    if (!std::filesystem::exists(folder())) return names;
    for (const auto& entry : std::filesystem::directory_iterator(folder()))
      names.push_back(entry.path().filename().string());
    return names;
  }

  TemporaryFolder home_;
  ScopedEnvironment data_;
  TestAuthority authority_;
  // Made before the server starts and kept until its thread has ended, as the
  // server's answers read it.
  std::string package_;
  HttpsServer server_;
  transfer::TransferRoute route_;
};

TEST_F(UpdateCommands, AVerifiedPackageIsHandedOverUnderItsName) {
  FakeProgram xdgOpen("xdg-open");
  // The digest is upper-cased and padded with spaces to show it is normalised; the answer reports
  // it lower-case.
  auto outcome = install("/telechargements/kuvela.deb", " " + upperCase(sha256Hex(package_)) + " ");
  ASSERT_TRUE(outcome.ok) << outcome.error;
  auto answer = nlohmann::json::parse(outcome.value.get<std::string>());
  auto installer = folder() / "kuvela.deb";
  EXPECT_EQ(answer["ok"], true);
  EXPECT_EQ(answer["path"], installer.string());
  EXPECT_EQ(answer["sha256"], sha256Hex(package_));
  EXPECT_NE(answer["message"].get<std::string>().find("SHA-256 conforme"), std::string::npos);
  EXPECT_EQ(testing::readFile(installer), package_);
  EXPECT_EQ(folderContents(), std::vector<std::string>{"kuvela.deb"});
  // The hand-over runs xdg-open with the saved path as its only argument.
  EXPECT_EQ(xdgOpen.awaitArguments(), std::vector<std::string>{installer.string()});
  // "message" starting right after the opening brace shows it is the first key, as message sorts
  // before ok, path and sha256.
  EXPECT_EQ(outcome.value.get<std::string>().find("\"message\""), 1u) << "keys in alphabetical order";
}

// Before each case a stale kuvela.deb and a .partiel file are planted. Afterwards the folder must
// be empty, so the refused download and both leftovers are removed. xdg-open must not run in any
// of the four cases.
TEST_F(UpdateCommands, EveryRefusedFileIsDeletedAndNeverHandedOver) {
  FakeProgram xdgOpen("xdg-open");
  struct Case {
    std::string path;
    std::string error;
  };
  const Case cases[] = {
      {"/telechargements/modifie.deb", kDigestRefused},
      {"/telechargements/petit.deb", kInvalidInstaller},
      {"/telechargements/programme.exe", kInvalidInstaller},
      {"/telechargements/absent.deb", "Téléchargement interrompu. Appuyez sur Réessayer."},
  };
  for (const auto& c : cases) {
    // A file left by an earlier, interrupted attempt goes too.
    std::filesystem::create_directories(folder());
    testing::writeFile(folder() / "kuvela.deb", "ancien");
    testing::writeFile(folder() / "kuvela.deb.partiel", "partiel");
    auto outcome = install(c.path, sha256Hex(package_));
    EXPECT_FALSE(outcome.ok) << c.path;
    EXPECT_EQ(outcome.error, c.error) << c.path;
    EXPECT_TRUE(folderContents().empty()) << c.path;
  }
  EXPECT_EQ(xdgOpen.arguments(), std::nullopt);
}

// A host outside the list, plain http and a 63-character digest are all refused with no request to
// the server and no folder created.
TEST_F(UpdateCommands, RefusalsBeforeAnyTransfer) {
  struct Case {
    std::string url;
    std::string digest;
    std::string error;
  };
  const Case cases[] = {
      {"https://attaquant.example/kuvela.deb", sha256Hex(package_),
       "Destination de téléchargement non autorisée (UNI-33)."},
      {"http://www.kuvela.example/telechargements/kuvela.deb", sha256Hex(package_),
       "Destination de téléchargement non autorisée (UNI-33)."},
      {"https://www.kuvela.example/telechargements/kuvela.deb", sha256Hex(package_).substr(1),
       "Empreinte SHA-256 attendue invalide."},
  };
  for (const auto& c : cases) {
    auto outcome = downloadAndLaunchInstaller({c.url, "kuvela", c.digest}, route_);
    EXPECT_EQ(outcome.error, c.error) << c.url;
  }
  EXPECT_EQ(server_.requests(), 0);
  EXPECT_FALSE(std::filesystem::exists(folder()));
}

TEST_F(UpdateCommands, AMissingTransferToolIsAStartFailure) {
  kuvela::testing::EmptyPath nothing;
  auto outcome = install("/telechargements/kuvela.deb", sha256Hex(package_));
  // A missing curl is reported with the start-failure text, and the folder is left empty.
  EXPECT_EQ(outcome.error.rfind("Téléchargement impossible : ", 0), 0u) << outcome.error;
  EXPECT_TRUE(folderContents().empty());
}

// Both manifest address forms reach the server. A 503 is still an ok outcome carrying its status
// and body, and the body's trailing line break is gone. Any other address fails with an error
// instead of an answer.
TEST_F(UpdateCommands, TheManifestRequestAnswersStatusAndBody) {
  auto answer = [&](const std::string& url) {
    auto outcome = checkManifestOverHttp(url, route_);
    EXPECT_TRUE(outcome.ok) << outcome.error;
    return nlohmann::json::parse(outcome.value.get<std::string>());
  };
  auto first = answer(kManifestUrl);
  EXPECT_EQ(first["status"], 200);
  EXPECT_EQ(first["body"], "{\"ok\":true}");
  EXPECT_EQ(first["error"], "");
  auto second =
      answer("https://kuvela.example/index.php?rest_route=/kuvela/v2/update/manifest&app=centre-soins");
  EXPECT_EQ(second["status"], 503);
  EXPECT_EQ(second["body"], "<html>maintenance</html>");
  EXPECT_EQ(checkManifestOverHttp("https://www.kuvela.example/autre", route_).error,
            "Destination manifeste non autorisée (UNI-33).");
}

TEST_F(UpdateCommands, AnUntrustedCertificateIsNoAnswer) {
  // An empty authority path leaves curl without the test authority. The outcome still holds a JSON
  // answer, with status 0 and curl's error.
  auto outcome = checkManifestOverHttp(kManifestUrl, loopbackRoute(server_.address(), ""));
  auto answer = nlohmann::json::parse(outcome.value.get<std::string>());
  EXPECT_EQ(answer["status"], 0);
  EXPECT_EQ(answer["body"], "");
  EXPECT_NE(answer["error"], "");
}

TEST_F(UpdateCommands, AStalledServerEndsAtTheToolsTimeLimit) {
  // The server never answers, so curl's own time limit ends the request and its error mentions the
  // timeout.
  auto outcome =
      checkManifestOverHttp("https://www.kuvela.example/wp-json/kuvela/v2/update/manifest?bloque", route_);
  auto answer = nlohmann::json::parse(outcome.value.get<std::string>());
  EXPECT_EQ(answer["status"], 0);
  EXPECT_NE(answer["error"].get<std::string>().find("timed out"), std::string::npos) << answer["error"];
}

TEST(UpdateRegistry, BothCommandsRunOnAWorker) {
  host::CommandTable table;
  // Both commands are registered to run on a worker. A call missing sha256Attendu is rejected with
  // a text naming the argument and the command.
  registerUpdateCommands(table, {});
  EXPECT_EQ(table.runsOn("verifier_manifeste_maj_http"), host::RunsOn::Worker);
  EXPECT_EQ(table.runsOn("telecharger_et_lancer_maj_exe"), host::RunsOn::Worker);
  EXPECT_EQ(table.rejection("telecharger_et_lancer_maj_exe", {{"url", "x"}, {"nomFichier", "y"}}),
            "Argument « sha256Attendu » manquant pour la commande « telecharger_et_lancer_maj_exe »");
}

TEST(PublisherRoute, OnlyTheAutomationModeReadsTheTestServer) {
  ScopedEnvironment address("KUVELA_AUTOMATION_PUBLISHER", "127.0.0.1:8443");
  ScopedEnvironment authority("KUVELA_AUTOMATION_AUTHORITY", "/tmp/ca.pem");
  // Without automation mode the environment is ignored. With it, each publisher host gets a
  // --connect-to for the given address, followed by --cacert.
  EXPECT_TRUE(publisherRouteForStart(false).arguments().empty());
  EXPECT_EQ(publisherRouteForStart(true).arguments(),
            (std::vector<std::string>{"--connect-to", "www.kuvela.example:443:127.0.0.1:8443", "--connect-to",
                                      "kuvela.example:443:127.0.0.1:8443", "--cacert", "/tmp/ca.pem"}));
}

TEST(PublisherKeys, OnlyTheAutomationModeTakesTestKeysAndOnlyWellFormedOnes) {
  const std::string key = "LFnm0Z6kzJNszzO9K92XsqSv8vZmZvYGlrqhB5VRitw";
  ScopedEnvironment keys("KUVELA_AUTOMATION_UPDATE_KEYS",
                         key + " court " + key.substr(1) + "\"" + " " + std::string(43, '+') + "  " + key);
  EXPECT_TRUE(updateKeysForStart(false).empty());
  EXPECT_EQ(updateKeysForStart(true), (std::vector<std::string>{key, key}));
}

}  // namespace
}  // namespace kuvela::updates
