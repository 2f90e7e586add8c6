#ifndef CORVALANE_BACKEND_MESSAGES_H_
#define CORVALANE_BACKEND_MESSAGES_H_

#include <cstdint>
#include <memory>
#include <string>

#include "base/message.h"

// The typed messages a backend process sends: each class writes its fields
// into a Message in a fixed order and reads them back in the same order.
// Strings are a big-endian 32-bit byte count and the bytes; numbers are
// big-endian 32-bit words. Example, a ProgressMessage with text "text" and
// value 42:
//   00 00 00 0C  00 00 00 02  00 00 00 04 't' 'e' 'x' 't'  00 00 00 2A
//   (payload size, type,      text,                         value)
//
// A message object is a plain value used by one thread at a time.

enum BackendMessageType : uint32_t {
  kErrorMessage = 1,
  kProgressMessage = 2,
  kStressProgressMessage = 3,
  kBenchmarkMessage = 4,
  kStressMessage = 5,
};

class MessageBase {
 public:
  MessageBase() = default;
  virtual ~MessageBase();

  virtual uint32_t message_type() const = 0;

  // A new Message of message_type() carrying the fields; null when memory
  // runs out.
  std::unique_ptr<Message> serialize_message() const;
  // Fills the fields from the message. False when it is of another type,
  // when a field reaches past its payload, or when bytes are left after the
  // last field: a message whose header disagrees with its contents is not
  // trusted, and the fields are then unspecified.
  [[nodiscard]] bool deserialize_message(const Message& message);

 protected:
  [[nodiscard]] virtual bool do_serialize_message(Message* message) const = 0;
  // Reads the fields at *position, moving it on.
  [[nodiscard]] virtual bool do_deserialize_message(const Message& message, void** position) = 0;
};

class ErrorMessage : public MessageBase {
 public:
  uint32_t message_type() const override { return kErrorMessage; }

  std::string title;
  std::string body;

 protected:
  bool do_serialize_message(Message* message) const override;
  bool do_deserialize_message(const Message& message, void** position) override;
};

class ProgressMessage : public MessageBase {
 public:
  uint32_t message_type() const override { return kProgressMessage; }

  std::string text;
  uint32_t value = 0;

 protected:
  bool do_serialize_message(Message* message) const override;
  bool do_deserialize_message(const Message& message, void** position) override;
};

class StressProgressMessage : public MessageBase {
 public:
  uint32_t message_type() const override { return kStressProgressMessage; }

  uint32_t first = 0;
  uint32_t second = 0;
  uint32_t third = 0;
  uint32_t fourth = 0;
  uint32_t fifth = 0;

 protected:
  bool do_serialize_message(Message* message) const override;
  bool do_deserialize_message(const Message& message, void** position) override;
};

// A result document's JSON text: what the two result messages carry.
class DocumentMessage : public MessageBase {
 public:
  std::string document;

 protected:
  bool do_serialize_message(Message* message) const override;
  bool do_deserialize_message(const Message& message, void** position) override;
};

// A processor benchmark result.
class BenchmarkMessage : public DocumentMessage {
 public:
  uint32_t message_type() const override { return kBenchmarkMessage; }
};

// A stress result.
class StressMessage : public DocumentMessage {
 public:
  uint32_t message_type() const override { return kStressMessage; }
};

#endif  // CORVALANE_BACKEND_MESSAGES_H_
