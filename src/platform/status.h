#pragma once

#include <string>
#include <utility>

namespace keppora {

// Success, or failure with a reason a cashier can read (Chinese, UTF-8).
class Status {
  public:
    static Status Ok() { return Status(); }
    static Status Fail(std::string reason) { return Status(std::move(reason), true); }

    bool ok() const { return !failed_; }
    const std::string& reason() const { return reason_; }

  private:
    Status() = default;
    Status(std::string reason, bool failed) : reason_(std::move(reason)), failed_(failed) {}

    std::string reason_;
    bool failed_ = false;
};

}  // namespace keppora
