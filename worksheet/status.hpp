#pragma once

#include <string>
#include <utility>

namespace tovimo {

// The outcome of one platform operation: success, or a failure with a message
// that says what failed and why, in words a teacher can pass on.
class Status {
  public:
    static Status success() { return Status{}; }
    static Status failure(std::string message) { return Status{std::move(message), {}}; }
    // A message about a file or a name (`subject`, which the message holds): a
    // line too long for the status box shortens the subject, never the rest.
    static Status failure(std::string message, std::string subject) {
        return Status{std::move(message), std::move(subject)};
    }

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& message() const { return message_; }
    const std::string& subject() const { return subject_; }

  private:
    Status() = default;
    Status(std::string message, std::string subject)
        : failed_(true), message_(std::move(message)), subject_(std::move(subject)) {}

    bool failed_ = false;
    std::string message_;
    std::string subject_;
};

}  // namespace tovimo
