// Update checks against a stand-in update site over real HTTPS on loopback,
// from an application configured as the release build.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "inuse/inuse.hpp"
#include "testing/program.hpp"
#include "testing/test_app.hpp"
#include "testing/update_site.hpp"
#include "updates/check.hpp"

namespace updates {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using testing_support::call_command;

// The two scripts differ in their text, so reading the executable back shows which release is in
// place.
constexpr const char* kOldProgram = "#!/bin/sh\necho old release\n";
constexpr const char* kNewProgram = "#!/bin/sh\necho new release\n";

struct SentEvent {
  std::string name;
  json payload;
};

// Runs fn on a thread of its own without the power to write where file
// permissions forbid it, so a read-only folder stays read-only when the
// tests run as root. Capabilities are per thread: the rest of the process
// keeps its own.
void without_permission_override(const std::function<void()>& fn) {
  std::thread thread([&] {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 of the capability interface carries 64 bits in two 32-bit halves, so the kernel
    // fills two elements. The zero in the header selects the calling thread.
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) == 0) {
      // Both capabilities have numbers below 32 (1 and 3), so their bits are in the first half.
      // Clearing them in the effective set is enough, because that is the set permission checks
      // use.
      for (int capability : {CAP_DAC_OVERRIDE, CAP_FOWNER}) data[0].effective &= ~(1u << capability);
      ::syscall(SYS_capset, &header, data);
    }
    fn();
  });
  // Joining before returning lets fn capture the caller's locals by reference and lets the caller
  // read what fn wrote.
  thread.join();
}

// Gives each test its own update site, signing key, installed program and application. A test
// publishes a release, runs a check with settings(), and then looks at the answer, the recorded
// events and the text of the executable.
class UpdateCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(executable_) << kOldProgram;
    lib::AppConfig config = lib::build_config();
    // Equal identifiers make this a release build; otherwise check_for_update_with would answer
    // that this copy doesn't update itself.
    config.release_identifier = config.identifier;
    config.updater.endpoints = {site_.url("/latest.json")};
    config.updater.pubkey = key_.configured_public_key();
    // The application is built last because the configuration moved into it needs the site's
    // address and the public key.
    app_.emplace(testing_support::make_temp_dir("app"), false, std::move(config));
    (*app_)->events.attach([this](const std::string& name, const json& payload) {
      // The update loop runs on a thread of its own, so events can arrive while the test thread
      // reads the list.
      std::lock_guard lock(mutex_);
      events_.push_back({name, payload});
    });
  }

  UpdaterSettings settings() {
    UpdaterSettings settings = updater_settings(**app_);
    settings.executable = executable_;
    settings.ca_file = site_.ca_file().string();
    return settings;
  }

  // Publishes a release: the manifest names `version` and its package,
  // signed by `signer` with the trusted comment `comment`.
  void publish(const std::string& version, const std::string& package, const json& notes = nullptr,
               const testing_support::MinisignKeyPair* signer = nullptr, std::string comment = "") {
    // The default comment names the same version as the manifest, as the updater requires. A test
    // that wants a mismatch passes its own comment.
    if (comment.empty()) comment = "timestamp:1765000000\tversion:" + version;
    json platforms = json::object();
    // With no signer given, the package is signed by key_, whose public half is in the
    // application's configuration.
    platforms[std::string(this_platform())] = {{"url", site_.url("/wendrosil-package")},
                                               {"signature", (signer ? *signer : key_).sign(package, comment)}};
    json manifest = {{"version", version}, {"notes", notes}, {"pub_date", "2026-12-01T10:00:00Z"},
                     {"platforms", platforms}};
    site_.set_manifest(manifest.dump());
    site_.set_package(package);
  }

  // Returns a copy made under the lock, so callers can go through it while further events arrive.
  std::vector<SentEvent> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<std::string> event_names() {
    std::vector<std::string> names;
    for (const auto& event : events()) names.push_back(event.name);
    return names;
  }
  std::string executable_text() { return testing_support::read_text(executable_); }

  testing_support::StandInUpdateSite site_;
  testing_support::MinisignKeyPair key_;
  fs::path folder_ = testing_support::make_temp_dir("installed");
  // Initialized from folder_, so it must stay declared after it.
  fs::path executable_ = folder_ / "wendrosil";
  // Optional because it can only be built in SetUp. In `**app_` the first star opens the optional
  // and the second reaches the application state.
  std::optional<testing_support::TestApp> app_;
  std::mutex mutex_;
  std::vector<SentEvent> events_;
};

TEST_F(UpdateCheck, ANewerReleaseIsInstalledAnnouncedAndRemembered) {
  publish("0.1.46", kNewProgram, "Faster reports.");
  auto answer = check_for_update_with(**app_, settings());
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer, "Downloaded Wendrosil 0.1.46. Restart when you're ready to start using it.");
  EXPECT_EQ(executable_text(), kNewProgram);
  struct stat info {};
  ASSERT_EQ(::stat(executable_.c_str(), &info), 0);
  // The old file was created by an ofstream, which sets no execute bits, so 0755 shows that the
  // install set the mode itself.
  EXPECT_EQ(info.st_mode & 0777, 0755u);

  auto sent = events();
  // Exactly two events, in this order: the version is announced before the download starts, and
  // the full information follows once the install has succeeded.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].name, "update-found");
  EXPECT_EQ(sent[0].payload, "0.1.46");
  EXPECT_EQ(sent[1].name, "update-installed");
  // The comparison is on text, which works because ordered_json keeps keys in the order they were
  // inserted.
  EXPECT_EQ(sent[1].payload.dump(), R"({"version":"0.1.46","notes":"Faster reports."})");
  auto installed = call_command(**app_, "installed_update");
  ASSERT_TRUE(installed && installed->ok);
  EXPECT_EQ(installed->value.dump(), R"({"version":"0.1.46","notes":"Faster reports."})");

  // A second check answers from this run's update at once.
  publish("0.1.47", "yet another");
  auto again = check_for_update_with(**app_, settings());
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, "Downloaded Wendrosil 0.1.46. Restart when you're ready to start using it.");
  // Both counts are still 1 although 0.1.47 has been published, so the second check requested
  // neither the manifest nor the package.
  EXPECT_EQ(site_.manifest_requests(), 1);
  EXPECT_EQ(site_.package_requests(), 1);
  EXPECT_EQ(events().size(), 2u);
}

TEST_F(UpdateCheck, AReleaseWithoutNotesHasNullNotes) {
  publish("0.2.0", kNewProgram);
  ASSERT_TRUE(check_for_update_with(**app_, settings()));
  auto installed = call_command(**app_, "installed_update");
  ASSERT_TRUE(installed && installed->ok);
  // Missing notes stay in the answer as an explicit null instead of the key being left out.
  EXPECT_EQ(installed->value.dump(), R"({"version":"0.2.0","notes":null})");
}

TEST_F(UpdateCheck, NothingNewerIsTheNewestVersion) {
  struct Case {
    const char* name;
    const char* version;
    bool offers_this_platform;
  };
  // The cases are relative to the built version, which the expected sentence below gives as
  // 0.1.45. A change of that version means changing these numbers too.
  const Case cases[] = {{"same version", "0.1.45", true},
                        {"older version", "0.1.44", true},
                        {"newer, but nothing for this platform", "0.1.46", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    publish(c.version, kNewProgram);
    // Replaces the manifest just published with one that lists only a Windows package. Its version
    // is higher, yet the answer must be the same as for no update.
    if (!c.offers_this_platform) {
      json manifest = json::parse(R"({"notes":null,"pub_date":"2026-12-01T10:00:00Z",
        "platforms":{"windows-x86_64":{"url":"https://example.org/w.exe","signature":"x"}}})");
      manifest["version"] = c.version;
      site_.set_manifest(manifest.dump());
    }
    testing::internal::CaptureStderr();
    auto answer = check_for_update_with(**app_, settings());
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, "Wendrosil 0.1.45 is the newest version.");
    // Having nothing newer to install is a normal answer, so nothing is logged.
    EXPECT_EQ(errors, "");
  }
  // Checked after the loop, so this covers all three cases: not even "update-found" was sent, and
  // no package was fetched.
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(site_.package_requests(), 0);
  EXPECT_EQ(executable_text(), kOldProgram);
}

TEST_F(UpdateCheck, AnUnreachableSiteNamesItsDomain) {
  UpdaterSettings unreachable = settings();
  // Nothing is expected to listen on port 1, so the connection fails without leaving this
  // computer.
  unreachable.endpoints = {"https://localhost:1/latest.json"};
  testing::internal::CaptureStderr();
  auto answer = check_for_update_with(**app_, unreachable);
  const std::string errors = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(),
            "Couldn't check for updates: localhost didn't answer. Check your internet connection and try again.");
  // The user's sentence names only the host, while the logged line keeps the full address of the
  // endpoint.
  EXPECT_TRUE(errors.starts_with("Update check failed: https://localhost:1/latest.json")) << errors;
  EXPECT_TRUE(errors.ends_with("\n"));
  EXPECT_TRUE(events().empty());

  // A manifest that isn't one counts as no answer too.
  site_.set_manifest("<html>maintenance</html>");
  testing::internal::CaptureStderr();
  auto garbled = check_for_update_with(**app_, settings());
  testing::internal::GetCapturedStderr();
  ASSERT_FALSE(garbled);
  EXPECT_EQ(garbled.error(),
            "Couldn't check for updates: 127.0.0.1 didn't answer. Check your internet connection and try again.");
}

TEST_F(UpdateCheck, TheSecondEndpointServesWhenTheFirstDoesNot) {
  publish("0.1.46", kNewProgram);
  UpdaterSettings both = settings();
  both.endpoints = {"https://localhost:1/latest.json", site_.url("/latest.json")};
  testing::internal::CaptureStderr();
  auto answer = check_for_update_with(**app_, both);
  // A failed first endpoint isn't logged when a later one answers; only a check that fails as a
  // whole writes to standard error.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(executable_text(), kNewProgram);
}

TEST_F(UpdateCheck, AFailedInstallLeavesTheProgramAsItWas) {
  // A well-formed key pair that the application isn't configured with, so its signatures are
  // genuine but must still be refused.
  testing_support::MinisignKeyPair other_key;
  struct Case {
    const char* name;
    std::function<void(UpdaterSettings&)> prepare;
    const char* logged;  // part of the standard-error line
  };
  const Case cases[] = {
      {"bad signature",
       [&](UpdaterSettings&) {
         publish("0.1.46", kNewProgram);
         // The signature was made over the original package, so swapping the package afterwards
         // makes the two disagree.
         site_.set_package(std::string(kNewProgram) + "tampered");
       },
       "signature doesn't match"},
      {"another key's signature", [&](UpdaterSettings&) { publish("0.1.46", kNewProgram, nullptr, &other_key); },
       "another key"},
      {"signed comment names another version",
       [&](UpdaterSettings&) { publish("0.1.46", kNewProgram, nullptr, nullptr, "version:0.1.44"); },
       "doesn't name version 0.1.46"},
      {"truncated download",
       [&](UpdaterSettings&) {
         publish("0.1.46", std::string(200'000, 'x'));
         site_.cut_package_short(true);
       },
       "wendrosil-package"},
      {"oversized download",
       [&](UpdaterSettings& settings) {
         publish("0.1.46", std::string(300'000, 'x'));
         // The package is 300,000 bytes against a limit of 100,000, so it is refused for its size
         // although its signature is right.
         settings.max_package_bytes = 100'000;
       },
       "larger than 100000 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The site is shared by all the cases, so the cut made for the truncated download has to be
    // undone before the next one.
    site_.cut_package_short(false);
    // `this->` is needed because the local variable hides the method of the same name.
    UpdaterSettings settings = this->settings();
    c.prepare(settings);
    testing::internal::CaptureStderr();
    auto answer = check_for_update_with(**app_, settings);
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(),
              "Found Wendrosil 0.1.46, but couldn't download it. Check your internet connection and try again.");
    EXPECT_TRUE(errors.starts_with("Update 0.1.46 failed to install: ")) << errors;
    EXPECT_NE(errors.find(c.logged), std::string::npos) << errors;
    EXPECT_EQ(executable_text(), kOldProgram);
    // The executable is the folder's only entry, so a failed install leaves no partial or
    // temporary file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
  }
  // No failure was remembered. If one had been, the following cases would have returned its
  // version at once instead of failing.
  EXPECT_FALSE((*app_)->update_state.get());
  // "update-found" is sent before the download, so it appears even though the install then fails;
  // "update-installed" must not.
  for (const auto& name : event_names()) EXPECT_EQ(name, "update-found");
}

TEST_F(UpdateCheck, AnUnwritableFolderLeavesTheProgramAsItWas) {
  publish("0.1.46", kNewProgram);
  // Takes the write permission from everyone. The executable itself isn't changed, so the failure
  // comes from the folder.
  fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  // Optional because the result is made inside the lambda. Below, `*answer` is the check's result,
  // so the assertion tests that and not whether the optional is filled.
  std::optional<lib::Result<std::string>> answer;
  std::string errors;
  without_permission_override([&] {
    testing::internal::CaptureStderr();
    answer.emplace(check_for_update_with(**app_, settings()));
    errors = testing::internal::GetCapturedStderr();
  });
  // Write access is restored before the assertions, since a failing ASSERT returns at once and
  // would leave the folder read-only.
  fs::permissions(folder_, fs::perms::owner_all);
  ASSERT_FALSE(*answer);
  EXPECT_EQ(answer->error(),
            "Found Wendrosil 0.1.46, but couldn't download it. Check your internet connection and try again.");
  EXPECT_NE(errors.find("couldn't write in"), std::string::npos) << errors;
  EXPECT_EQ(executable_text(), kOldProgram);
  EXPECT_EQ(event_names(), std::vector<std::string>{"update-found"});
}

// The loop's check uses the system's certificate authorities, which don't
// trust the stand-in: its first check, at once, ends on standard error.
TEST_F(UpdateCheck, StartUpChecksAtOnceInTheReleaseBuildOnly) {
  publish("0.1.46", kNewProgram);
  const fs::path log = folder_ / "stderr.txt";
  // Standard error is sent to a file so that the test can read it repeatedly while the loop's
  // thread is still writing. The duplicate keeps the original for restoring it later.
  const int saved = ::dup(STDERR_FILENO);
  const int file = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(file, STDERR_FILENO);
  ::close(file);
  ASSERT_TRUE(app::setup_app(**app_));
  EXPECT_TRUE((*app_)->update_loop.joinable());
  const std::string line = "Update check failed: " + site_.url("/latest.json") + ": ";
  // Polls every 10 ms, at most 3,000 times, so it waits about 30 seconds for the line. Running out
  // of time is caught by the expectation below, which reads the log again.
  for (int i = 0; i < 3000 && testing_support::read_text(log).find(line) == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  EXPECT_NE(testing_support::read_text(log).find(line), std::string::npos) << testing_support::read_text(log);
  EXPECT_EQ(executable_text(), kOldProgram);
  inuse::release_at_exit(**app_);

  // This application keeps the default test configuration, which isn't a release build. No thread
  // is assigned to update_loop, and an empty jthread isn't joinable.
  testing_support::TestApp development;
  ASSERT_TRUE(app::setup_app(*development));
  EXPECT_FALSE(development->update_loop.joinable());
  inuse::release_at_exit(*development);
}

}  // namespace
}  // namespace updates
