/*
 * Writes each message as a file in the outbox folder and, when a sendmail program is set, also
 * pipes it to that program from a detached thread. send returns once the file is in place, so true
 * says nothing about the delivery, whose failures are only logged. deliveries_ counts the running
 * threads under mutex_, and the destructor waits for it to reach zero because those threads use
 * the Mailer's members.
 */
#include "mail/mailer.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

extern char** environ;

namespace mail {

namespace {

// Outbox files sort by name in the order they were written.
std::string outbox_file_name() {
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  static thread_local std::mt19937_64 random{std::random_device{}()};
  char name[64];
  // Thirteen digits with leading zeros make the order of names the order of milliseconds; the
  // random part tells apart files of the same millisecond.
  std::snprintf(name, sizeof name, "%013lld-%016llx.txt", static_cast<long long>(now.count()),
                static_cast<unsigned long long>(random()));
  return name;
}

// write may take only part of the text, so this goes on from where it stopped, and tries again
// when a signal interrupts it.
bool write_all(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t step = ::write(fd, text.data() + written, text.size() - written);
    if (step < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<std::size_t>(step);
  }
  return true;
}

// The outbox file, written under a temporary name and renamed, so whoever
// watches the folder never reads half a message.
bool write_outbox_file(const std::filesystem::path& folder, const std::string& text) {
  const std::filesystem::path final_path = folder / outbox_file_name();
  const std::filesystem::path temporary = folder / ("." + final_path.filename().string() + ".new");
  // O_EXCL fails rather than overwrite a file of that name, and 0600 lets only the owner read the
  // message.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The bytes are flushed to disk before the rename, so the final name isn't given to a file whose
  // contents could still be lost.
  const bool written = write_all(fd, text) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written || std::rename(temporary.c_str(), final_path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

// What sendmail reads: the outbox text with the headers that say it is
// UTF-8 plain text.
std::string sendmail_text(const std::string& outbox_text) {
  // The first blank line ends the headers, and outbox_text always writes one. The cut falls
  // between its two line feeds: the first ends the Subject line, the second follows the added
  // headers as the new blank line.
  const auto blank = outbox_text.find("\n\n");
  return outbox_text.substr(0, blank + 1) +
         "MIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: 8bit\n" +
         outbox_text.substr(blank + 1);
}

}  // namespace

std::string outbox_text(const Message& message) {
  return "To: " + message.to + "\nSubject: " + message.subject + "\n\n" + message.body + "\n\n" + message.code + "\n";
}

Mailer::Mailer(std::filesystem::path outbox, std::optional<std::filesystem::path> sendmail)
    : outbox_(std::move(outbox)), sendmail_(std::move(sendmail)) {
  std::filesystem::create_directories(outbox_);
  std::filesystem::permissions(outbox_, std::filesystem::perms::owner_all);
}

Mailer::~Mailer() { wait_for_deliveries(); }

bool Mailer::send(const Message& message) {
  const std::string text = outbox_text(message);
  // Only the copy for the outbox loses its code; sendmail gets the text with the real one.
  Message kept = message;
  if (message.code_not_kept) kept.code = kCodeNotKept;
  if (!write_outbox_file(outbox_, outbox_text(kept))) {
    std::fprintf(stderr, "Couldn't write an e-mail into %s.\n", outbox_.c_str());
    return false;
  }
  if (sendmail_) {
    {
      std::lock_guard lock(mutex_);
      // Counted before the thread starts, so wait_for_deliveries can't see zero while a delivery
      // is about to begin.
      ++deliveries_;
    }
    std::thread([this, text = sendmail_text(text)] { deliver(text); }).detach();
  }
  return true;
}

void Mailer::deliver(std::string text) {
  // A sendmail that ends before reading everything must not stop the server
  // with SIGPIPE: on this thread the write just fails instead.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
  int pipe_ends[2];
  pid_t child = -1;
  bool started = false;
  if (::pipe2(pipe_ends, O_CLOEXEC) == 0) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[0], STDIN_FILENO);
    // The server's own sockets and files stay with the server.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    const std::string program = sendmail_->string();
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("-t"), nullptr};
    started = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[0]);
    // sendmail reads until end of file, which comes when the write end is closed below. The read
    // end is closed first, so a sendmail that quit makes the write fail instead of block.
    if (started) write_all(pipe_ends[1], text);
    ::close(pipe_ends[1]);
  }
  if (!started) {
    std::fprintf(stderr, "Couldn't start %s to send an e-mail.\n", sendmail_->c_str());
  } else {
    int status = 0;
    // Collects the ended child so it doesn't stay as a zombie, waiting again if a signal
    // interrupts.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      std::fprintf(stderr, "%s didn't take an e-mail (it ended with status %d).\n", sendmail_->c_str(),
                   WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  std::lock_guard lock(mutex_);
  --deliveries_;
  // Notified with the lock held: a waiting destructor can't go on and destroy idle_ during this
  // call.
  idle_.notify_all();
}

void Mailer::wait_for_deliveries() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return deliveries_ == 0; });
}

}  // namespace mail
