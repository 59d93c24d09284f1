// The ways a core operation fails. The binding layer's entry guard is the only place that turns
// them into Python exceptions.
#pragma once

#include <exception>
#include <memory>
#include <string>

namespace velmic {

// Carries the whole failure text, NUL characters included: what() stops at the first NUL, so
// readers that show the text use message(). Copying never throws, as an exception's must not.
class Failure : public std::exception {
 public:
  explicit Failure(std::string message)
      : message_(std::make_shared<const std::string>(std::move(message))) {}
  const char* what() const noexcept override { return message_->c_str(); }
  const std::string& message() const noexcept { return *message_; }

 private:
  std::shared_ptr<const std::string> message_;
};

// A broken precondition (a failed assertion, a model without a tokenizer). Reaches Python as
// pyo3_runtime.PanicException whose single argument is message().
class InternalFailure : public Failure {
 public:
  using Failure::Failure;
};

// A value the system rejects. Reaches Python as ValueError whose message is message().
class ValueError : public Failure {
 public:
  using Failure::Failure;
};

}  // namespace velmic
