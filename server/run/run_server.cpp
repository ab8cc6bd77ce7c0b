#include "run/run_server.hpp"

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "api/service.hpp"
#include "http/listener.hpp"
#include "mail/mailer.hpp"
#include "security/passwords.hpp"
#include "security/secrets.hpp"
#include "store/store.hpp"
#include "stripe/client.hpp"
#include "tax/rate_table.hpp"
#include "tls/certificate.hpp"

namespace run {

namespace {

// Connections each process keeps to its database: requests borrow one only
// for their database work, so a few serve many request threads.
constexpr std::size_t kDatabaseConnections = 16;
// Requests answered at once (see Listener): only requests that have
// arrived whole reach these threads, so a few dozen keep up with the store's
// connections; a client that is slow to send or to read holds none.
constexpr int kRequestThreads = 32;
// How often expired tokens, codes and counts are cleared.
constexpr auto kClearEvery = std::chrono::minutes(5);

// Every connection is a file: the soft limit on open files is raised to
// the hard one, so the listener can hold thousands of slow clients.
void allow_many_connections() {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur >= files.rlim_max) return;
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
}

int fail(const std::string& sentence) {
  std::fprintf(stderr, "%s\n", sentence.c_str());
  return 1;
}

std::unique_ptr<store::Store> open_store(const options::Options& options, std::string& error) {
  try {
    if (options.database) return store::Store::open_postgres(*options.database, kDatabaseConnections);
    return store::Store::open_sqlite(options.data / "server.db", kDatabaseConnections);
  } catch (const std::exception& failure) {
    error = std::string("Couldn't open the database: ") + failure.what();
    return nullptr;
  }
}

// Clears what has expired every few minutes until told to stop.
class Janitor {
 public:
  explicit Janitor(api::Service& service)
      : thread_([this, &service] {
          std::unique_lock lock(mutex_);
          while (!stopping_) {
            lock.unlock();
            try {
              service.forget_expired();
            } catch (const std::exception& error) {
              std::fprintf(stderr, "Clearing expired sign-ins failed: %s\n", error.what());
            }
            lock.lock();
            stopped_.wait_for(lock, kClearEvery, [this] { return stopping_; });
          }
        }) {}
  ~Janitor() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    stopped_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace

int run_server(const options::Options& options) {
  // SIGTERM and SIGINT are taken by one thread that stops the listener; every
  // other thread (started after this) leaves them blocked.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  allow_many_connections();

  // What the server writes (its database, the outbox's codes, the key) is
  // for its own user only.
  ::umask(077);
  if (!security::start_crypto()) return fail("The system's random numbers can't be used.");
  std::error_code error;
  std::filesystem::create_directories(options.data, error);
  if (error) return fail("Couldn't make the data folder " + options.data.string() + ": " + error.message() + ".");
  std::filesystem::permissions(options.data, std::filesystem::perms::owner_all, error);

  tls::CertificateFiles certificate;
  if (options.cert) {
    certificate = {*options.cert, *options.key};
  } else {
    const tls::Made made = tls::self_signed_in(options.data, options.host);
    if (!made.error.empty()) return fail(made.error);
    certificate = made.files;
  }

  std::optional<tax::RateTable> tax_rates;
  if (options.tax_rates) {
    auto read = tax::RateTable::read(*options.tax_rates);
    if (!read.table) return fail(read.error);
    tax_rates = std::move(read.table);
  }

  std::string key_error;
  const std::optional<std::string> stripe_key = options::stripe_key_of(options, key_error);
  if (!key_error.empty()) return fail(key_error);
  std::optional<stripe::Client> payments;
  if (stripe_key) payments.emplace(stripe::ClientSettings{*stripe_key, options.stripe_api});

  std::string store_error;
  auto store = open_store(options, store_error);
  if (!store) return fail(store_error);
  mail::Mailer mailer(options.data / "outbox", options.sendmail);
  // As many password threads as hashes may run at once, so a sign-in never
  // holds a thread while it waits for the hasher.
  const int hashes_at_once = security::hashes_at_once(options.login_hash_memory_mib);
  security::PasswordHasher hasher(hashes_at_once, options.login_hash_memory_mib);

  // The service needs the pages' address, which needs the port: bind first.
  api::Settings settings{options.token_lifetime_seconds * 1000, tax_rates ? &*tax_rates : nullptr,
                         payments ? &*payments : nullptr, "", ""};
  api::Service service(*store, mailer, hasher, api::system_clock_ms, settings);
  http::Listener listener(service, certificate, kRequestThreads, {.password_threads = hashes_at_once});
  if (!listener.valid()) return fail("Couldn't load the certificate " + certificate.cert.string() + " and its key.");
  const int port = listener.bind(options.host, options.port);
  if (port < 0) return fail("Couldn't listen on " + http::address_text(options.host, options.port) + ".");
  const std::string public_url = options.public_url.value_or(http::address_text(options.host, port));
  service.set_payment_pages(public_url + http::kPaymentsReturnPage, public_url + http::kPaymentsRefreshPage);
  std::printf("%s\n", http::address_text(options.host, port).c_str());
  std::fflush(stdout);

  // A signal that comes before the listener has started serving finds
  // nothing to stop yet: the stopper asks again until serving has ended.
  std::atomic<bool> serving_ended{false};
  std::thread stopper([&] {
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    while (!serving_ended) {
      listener.stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  bool served;
  {
    Janitor janitor(service);
    served = listener.serve();
    serving_ended = true;
  }
  // Serving ended by itself (it failed): wake the stopper.
  if (!served) pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  mailer.wait_for_deliveries();
  std::fprintf(stderr, "Stopped.\n");
  return served ? 0 : 1;
}

}  // namespace run
