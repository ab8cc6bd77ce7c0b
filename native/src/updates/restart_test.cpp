// The restart into an installed release, with the real program in browser
// mode: its executable is replaced (as an update does) by a small stand-in
// that notes how it was started and whether the company's in-use lock was
// still there.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "testing/build_paths.hpp"
#include "testing/program.hpp"
#include "testing/serve_process.hpp"
#include "testing/temp_home.hpp"
#include "updates/updater.hpp"

namespace updates {
namespace {

namespace fs = std::filesystem;

TEST(UpdateRestart, ReleasesTheInUseLockThenStartsTheInstalledProgram) {
  const fs::path home = testing_support::make_temp_dir("restart-home");
  const fs::path program = testing_support::make_temp_dir("restart-bin") / "wendrosil";
  fs::copy_file(testing_support::program_path(), program);
  fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);

  testing_support::ServeProcess server(program, home);
  ASSERT_TRUE(server.start());
  const fs::path lock = home / ".config/app.wendrosil.desktop/.wendrosil.db.inuse";
  ASSERT_TRUE(fs::exists(lock));

  const fs::path noted = home / "restarted.txt";
  const std::string stand_in = "#!/bin/sh\n{ echo \"$*\"; if [ -e '" + lock.string() +
                               "' ]; then echo locked; else echo released; fi; } > '" + noted.string() + ".part'\n" +
                               "mv '" + noted.string() + ".part' '" + noted.string() + "'\n";
  ASSERT_TRUE(install_executable(program, stand_in));

  auto reply = server.call("restart_for_update", nlohmann::ordered_json::object());
  EXPECT_FALSE(reply.answered);  // the process became the stand-in, which doesn't serve
  for (int i = 0; i < 1000 && !fs::exists(noted); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(testing_support::read_text(noted), "--serve\nreleased\n");
}

}  // namespace
}  // namespace updates
