#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace keppora {

// Success, or failure with a reason a cashier can read (Chinese, UTF-8).
class [[nodiscard]] Status {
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

// A value, or the failure that kept it from being made.
template <typename T>
class [[nodiscard]] Result {
  public:
    Result(T value) : value_(std::move(value)) {}           // NOLINT: implicit
    Result(Status failure) : status_(std::move(failure)) {  // NOLINT: implicit
        assert(!status_.ok() && "a Result without a value needs a failure");
        if (status_.ok()) {
            status_ = Status::Fail("内部错误：没有结果");  // never a success without a value
        }
    }

    bool ok() const { return value_.has_value(); }
    const Status& status() const { return status_; }
    const std::string& reason() const { return status_.reason(); }

    // Only when ok().
    const T& value() const& { return *value_; }
    T& value() & { return *value_; }
    T&& value() && { return std::move(*value_); }
    const T& operator*() const& { return *value_; }
    T& operator*() & { return *value_; }
    const T* operator->() const { return &*value_; }
    T* operator->() { return &*value_; }

  private:
    std::optional<T> value_;
    Status status_ = Status::Ok();
};

}  // namespace keppora
