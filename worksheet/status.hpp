#pragma once

#include <string>
#include <utility>

namespace tovimo {

// The outcome of one platform operation: success, or a failure with a message
// that says what failed and why, in words a teacher can pass on.
class Status {
  public:
    static Status success() { return Status{}; }
    static Status failure(std::string message) { return Status{std::move(message)}; }

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& message() const { return message_; }

  private:
    Status() = default;
    explicit Status(std::string message) : failed_(true), message_(std::move(message)) {}

    bool failed_ = false;
    std::string message_;
};

}  // namespace tovimo
