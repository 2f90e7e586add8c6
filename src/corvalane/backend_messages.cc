/*
 * Frames the backend messages. MessageBase stamps the message type and drives each subclass's
 * field writer and reader. Each subclass writes its fields and reads them back in the same fixed
 * order, stopping at the first field that fails.
 */
#include "corvalane/backend_messages.h"

MessageBase::~MessageBase() = default;

std::unique_ptr<Message> MessageBase::serialize_message() const {
  auto message = std::make_unique<Message>(message_type());
  // One failed field write drops the whole message, so callers get null rather than a partial
  // message.
  if (!do_serialize_message(message.get()))
    return nullptr;
  return message;
}

bool MessageBase::deserialize_message(const Message& message) {
  if (message.message_type() != message_type())
    return false;
  void* position = nullptr;
  if (!do_deserialize_message(message, &position))
    return false;
  // Every payload byte must belong to a field.
  const char* end = static_cast<const char*>(message.data()) + message.size();
  // Leftover bytes fail the check: a ProgressMessage whose header claims 13 payload bytes reads 12
  // and stops one short of end.
  return position == end;
}

bool ErrorMessage::do_serialize_message(Message* message) const {
  return message->write_string(title) && message->write_string(body);
}

bool ErrorMessage::do_deserialize_message(const Message& message, void** position) {
  return message.read_string(position, &title) && message.read_string(position, &body);
}

bool ProgressMessage::do_serialize_message(Message* message) const {
  return message->write_string(text) && message->write_uint32(value);
}

bool ProgressMessage::do_deserialize_message(const Message& message, void** position) {
  return message.read_string(position, &text) && message.read_uint32(position, &value);
}

bool StressProgressMessage::do_serialize_message(Message* message) const {
  // This order must match the reading order below, since the fields travel without names.
  for (const uint32_t value : {first, second, third, fourth, fifth}) {
    if (!message->write_uint32(value))
      return false;
  }
  return true;
}

bool StressProgressMessage::do_deserialize_message(const Message& message, void** position) {
  for (uint32_t* value : {&first, &second, &third, &fourth, &fifth}) {
    if (!message.read_uint32(position, value))
      return false;
  }
  return true;
}

bool DocumentMessage::do_serialize_message(Message* message) const {
  return message->write_string(document);
}

bool DocumentMessage::do_deserialize_message(const Message& message, void** position) {
  return message.read_string(position, &document);
}
