// orvana-cli publish against a real sshd: exit statuses, the JSON object,
// a dry run that sends nothing, and the password never taken from a place
// others can read.
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "publish/SiteManifest.h"
#include "tests/cli/CliTestUtil.h"
#include "tests/publish/PublishServers.h"

namespace orvana::publish {
namespace {

using cli::testing::RunTool;
using test::ReadWholeFile;
using test::TempDir;
using test::WriteWholeFile;

class PublishCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    std::filesystem::create_directory(dir_ / "site");
    project_ = dir_ / "p.orvana";
    ASSERT_EQ(RunTool({"new", project_, "--out", dir_ / "site"}).code, 0);
    password_ = dir_ / "password";
    WriteWholeFile(password_, server_.user().password() + "\n");
    ::chmod(password_.c_str(), 0600);
  }
  cli::testing::RunResult Publish(std::vector<std::string> options) {
    std::vector<std::string> args = {"publish", project_, "--password-file", password_};
    args.insert(args.end(), options.begin(), options.end());
    return RunTool(args);
  }

  testing::TSshServer server_;
  TempDir dir_;
  std::string project_, password_;
};

TEST_F(PublishCliTest, TrustsANamedKeyPrintsJsonAndADryRunSendsNothing) {
  ASSERT_EQ(RunTool({"set", project_, "--publish-to", server_.Url()}).code, 0);
  const auto unknown = Publish({});
  EXPECT_EQ(unknown.code, 1);
  EXPECT_NE(unknown.err.find("--host-key " + server_.fingerprint()), std::string::npos)
      << unknown.err;
  // Without a stored seed, every build changes the pages: said each time.
  EXPECT_NE(unknown.err.find("no link seed"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(server_.Folder()));

  const auto dry = Publish({"--host-key", server_.fingerprint(), "--dry-run", "--json"});
  EXPECT_EQ(dry.code, 0) << dry.err;
  EXPECT_NE(dry.out.find("\"dry_run\":true"), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("\"index.html\""), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(server_.Folder()));

  ASSERT_EQ(RunTool({"set", project_, "--link-seed", "7"}).code, 0);
  const auto first = Publish({"--json"});
  EXPECT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(first.out.find(server_.user().password()), std::string::npos);
  EXPECT_EQ(first.out.rfind("{\"target\":\"" + server_.Url() + "\",\"sent\":[\"style.css\",", 0), 0)
      << first.out;
  EXPECT_EQ(first.err.find("no link seed"), std::string::npos);
  // Built again with the stored seed: the same pages, nothing to send.
  const auto second = Publish({"--json"});
  EXPECT_EQ(second.out, "{\"target\":\"" + server_.Url() +
                            "\",\"sent\":[],\"deleted\":[],\"kept\":2,\"bytes\":0,"
                            "\"dry_run\":false}\n");
  EXPECT_EQ(ReadWholeFile(dir_ / ("site/" + std::string(kManifestName))),
            ReadWholeFile(server_.Folder() + "/" + std::string(kManifestName)));
}

TEST_F(PublishCliTest, RefusesPasswordsFromReadablePlacesAndMisplacedOptions) {
  const std::string with_password = "sftp://me:secret@127.0.0.1:22/www";
  const std::string before = ReadWholeFile(project_);
  EXPECT_EQ(RunTool({"set", project_, "--publish-to", with_password}).code, 2);
  EXPECT_EQ(ReadWholeFile(project_), before);
  EXPECT_EQ(Publish({"--to", with_password}).code, 2);
  EXPECT_EQ(Publish({}).code, 2);  // no target
  ASSERT_EQ(RunTool({"set", project_, "--publish-to", server_.Url()}).code, 0);
  for (const mode_t mode : {0640, 0604, 0660}) {
    ::chmod(password_.c_str(), mode);
    const auto refused = Publish({"--host-key", server_.fingerprint()});
    EXPECT_EQ(refused.code, 2) << std::oct << mode;
    EXPECT_NE(refused.err.find("chmod 600"), std::string::npos);
  }
  ::chmod(password_.c_str(), 0600);
  EXPECT_EQ(Publish({"--pin", "sha256//" + std::string(44, 'A')}).code, 2);
  EXPECT_EQ(Publish({"--allow-plain-ftp"}).code, 2);
  EXPECT_EQ(Publish({"--host-key", "MD5:aa"}).code, 2);
  EXPECT_EQ(RunTool({"publish", project_, "--password-file", password_, "--password-stdin"}).code,
            2);
  EXPECT_TRUE(std::filesystem::is_empty(server_.Folder()));
  // A wrong password fails the login, and the site stays as it was.
  WriteWholeFile(password_, "wrong\n");
  const auto denied = Publish({"--host-key", server_.fingerprint()});
  EXPECT_EQ(denied.code, 1);
  EXPECT_TRUE(std::filesystem::is_empty(server_.Folder()));
}

}  // namespace
}  // namespace orvana::publish
