#ifndef CORVALANE_BACKEND_DRIVER_H_
#define CORVALANE_BACKEND_DRIVER_H_

#include <string>

#include "base/process_posix.h"
#include "base/ref_ptr.h"
#include "corvalane/backend_messages.h"

class BenchmarkDocument;
class StressDocument;

// The display name of a backend architecture: "x86_64" gives "x86 (64-bit)",
// "x86_32" gives "x86 (32-bit)"; any other id, capitals included, gives "".
std::string get_external_architecture(const std::string& architecture);

// Drives a separate backend executable, "corvalane_<architecture>", built for
// another processor architecture. This program only probes whether such a
// backend is present and works (test_backend); its messages are decoded by
// the listener, but no channel to a backend is ever opened.
//
// A driver and its listener are used by one thread at a time.
class BackendDriver {
 public:
  // Receives what a backend reports while it runs.
  class OutputDelegate {
   public:
    virtual ~OutputDelegate() = default;
    virtual void on_progress_message(const ProgressMessage& message) = 0;
    virtual void on_error_message(const ErrorMessage& message) = 0;
    virtual void on_stress_progress_message(const StressProgressMessage& message) = 0;
  };

  // Decodes a backend's messages: progress, errors and stress progress go to
  // the output delegate (when there is one); a result document becomes the
  // listener's document of its kind, replacing and releasing an earlier one.
  // A message that does not decode completely, or of an unknown type, is
  // dropped.
  class Listener : public Channel::Listener {
   public:
    explicit Listener(OutputDelegate* output_delegate);
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    ~Listener() override;

    void on_message_received(Message* message) override;
    void on_channel_connected() override {}
    void on_channel_error() override {}
    void on_channel_closed() override {}

    // The last result documents received, or null; the listener keeps its
    // reference.
    BenchmarkDocument* benchmark_document() const { return benchmark_document_.get(); }
    StressDocument* stress_document() const { return stress_document_.get(); }

   private:
    RefPtr<BenchmarkDocument> benchmark_document_;
    RefPtr<StressDocument> stress_document_;
    OutputDelegate* output_delegate_;
  };

  // The delegate, which may be null, must outlive the driver. Opens nothing.
  explicit BackendDriver(OutputDelegate* output_delegate);
  BackendDriver(const BackendDriver&) = delete;
  BackendDriver& operator=(const BackendDriver&) = delete;
  // Closes and deletes the channel, if one was ever set.
  ~BackendDriver();

  // The backend for the architecture: "corvalane_<architecture>" beside the
  // executable, else in the resources directory; "" when neither exists.
  static std::string get_backend_path(const std::string& architecture);

  // Runs "<backend> --backend --test" and waits for it: true exactly when it
  // exits with status 0. False without starting anything when there is no
  // backend; false when it cannot be started, fails or is killed.
  static bool test_backend(const std::string& architecture);
  // The same, for the program at `path`.
  static bool test_backend_at(const std::string& path);

  Listener& listener() { return listener_; }

 private:
  OutputDelegate* output_delegate_;
  Listener listener_;
  Channel* channel_ = nullptr;  // owned; never opened in this program
};

#endif  // CORVALANE_BACKEND_DRIVER_H_
