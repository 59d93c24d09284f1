// The two ways a core operation fails. The binding layer's entry guard is the only place that
// turns them into Python exceptions.
#pragma once

#include <stdexcept>
#include <string>

namespace velmic {

// A broken precondition (a failed assertion, a model without a tokenizer). Reaches Python as
// pyo3_runtime.PanicException whose single argument is what().
class InternalFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value the system rejects. Reaches Python as ValueError whose message is what().
class ValueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace velmic
