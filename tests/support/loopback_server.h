#ifndef SUPPORT_LOOPBACK_SERVER_H_
#define SUPPORT_LOOPBACK_SERVER_H_

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "support/scoped_temp_dir.h"

namespace test {

// Certificates made by the openssl command at test time:
//   ca_file()             a certificate authority the client is told to trust;
//   server_cert/key       127.0.0.1, signed by that authority;
//   wrong_host_cert/key   "elsewhere.invalid" only, signed by that authority;
//   untrusted_cert/key    127.0.0.1, signed by an authority nobody trusts.
class TestCertificates {
 public:
  TestCertificates() : dir_("certificates") {
    ok_ = make_authority("ca") && make_authority("other-ca") &&
          make_server("server", "ca", "IP:127.0.0.1", 2) &&
          make_server("wrong-host", "ca", "DNS:elsewhere.invalid", 3) &&
          make_server("untrusted", "other-ca", "IP:127.0.0.1", 4);
  }

  bool ok() const { return ok_; }
  std::string ca_file() const { return path("ca.pem"); }
  std::string server_cert() const { return path("server.pem"); }
  std::string server_key() const { return path("server.key"); }
  std::string wrong_host_cert() const { return path("wrong-host.pem"); }
  std::string wrong_host_key() const { return path("wrong-host.key"); }
  std::string untrusted_cert() const { return path("untrusted.pem"); }
  std::string untrusted_key() const { return path("untrusted.key"); }

 private:
  std::string path(const std::string& name) const { return (dir_.path() / name).string(); }

  static bool run(const std::string& command) {
    return std::system((command + " 2>/dev/null").c_str()) == 0;
  }

  static std::string new_key_options() {
    return "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
  }

  bool make_authority(const std::string& name) {
    return run("openssl req -x509 " + new_key_options() + " -days 2 -subj '/CN=Corvalane test " +
               name + "' -keyout '" + path(name + ".key") + "' -out '" + path(name + ".pem") + "'");
  }

  bool make_server(const std::string& name,
                   const std::string& authority,
                   const std::string& alt_name,
                   int serial) {
    std::ofstream(path(name + ".ext"))
        << "subjectAltName=" << alt_name << "\nbasicConstraints=CA:FALSE\n";
    return run("openssl req " + new_key_options() + " -subj '/CN=" + name + "' -keyout '" +
               path(name + ".key") + "' -out '" + path(name + ".csr") + "'") &&
           run("openssl x509 -req -days 2 -set_serial " + std::to_string(serial) + " -in '" +
               path(name + ".csr") + "' -CA '" + path(authority + ".pem") + "' -CAkey '" +
               path(authority + ".key") + "' -extfile '" + path(name + ".ext") + "' -out '" +
               path(name + ".pem") + "'");
  }

  ScopedTempDir dir_;
  bool ok_ = false;
};

// A door a request handler waits at until the test opens it, never longer
// than the given bound, so a stalled reply cannot outlive its test.
class Gate {
 public:
  void wait_up_to(std::chrono::seconds bound) {
    std::unique_lock<std::mutex> hold(lock_);
    opened_.wait_for(hold, bound, [this] { return open_; });
  }
  void open() {
    std::lock_guard<std::mutex> hold(lock_);
    open_ = true;
    opened_.notify_all();
  }

 private:
  std::mutex lock_;
  std::condition_variable opened_;
  bool open_ = false;  // Guarded by lock_.
};

// An HTTP server on 127.0.0.1 at a port the system picks, over TLS when given
// a certificate and key, serving from its own thread until the object goes.
// Register handlers on server() before start().
class LoopbackServer {
 public:
  LoopbackServer() : server_(std::make_unique<httplib::Server>()) { bound(); }
  LoopbackServer(const std::string& cert, const std::string& key)
      : server_(std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str())), tls_(true) {
    bound();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;
  ~LoopbackServer() {
    server_->stop();
    if (thread_.joinable())
      thread_.join();
  }

  httplib::Server& server() { return *server_; }

  // Binds and starts serving; false when the port could not be had.
  [[nodiscard]] bool start() {
    if (!server_->is_valid())
      return false;
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
      return false;
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() only reaches a server that has begun listening.
    for (int i = 0; i < 500 && !server_->is_running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    url_ = std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
    return server_->is_running();
  }

  // "https://127.0.0.1:<port>" (or "http://...").
  const std::string& url() const { return url_; }
  int port() const { return port_; }

 private:
  // No connection lingers past a few seconds.
  void bound() {
    server_->set_read_timeout(5, 0);
    server_->set_write_timeout(5, 0);
    server_->set_keep_alive_max_count(1);
  }

  std::unique_ptr<httplib::Server> server_;
  bool tls_ = false;
  std::thread thread_;
  int port_ = 0;
  std::string url_;
};

}  // namespace test

#endif  // SUPPORT_LOOPBACK_SERVER_H_
