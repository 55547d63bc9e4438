#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace keppora {

// What kind of failure a caller may branch on; the reason says the rest.
enum class Failure {
    None,          // success
    Failed,        // any other failure: the reason tells it
    Refused,       // the input cannot be stored (a card number, a character GBK cannot hold)
    Taken,         // the card is enrolled already
    ChangedSince,  // the stored total is no longer the one the change was computed from
    Unavailable,   // the store cannot be read or changed now (unreadable, held by another
                   // program, a server out of reach); nothing was changed
    NotSaved,      // the change could not be written; nothing was changed
    InDoubt,       // the change was sent, and whether it was stored is not known
    PartlySaved,   // the change is stored but one of its records is not
};

// Success, or failure with a reason a cashier can read (Chinese, UTF-8).
class [[nodiscard]] Status {
  public:
    static Status Ok() { return Status(); }
    static Status Fail(std::string reason) { return Fail(Failure::Failed, std::move(reason)); }
    static Status Fail(Failure kind, std::string reason) {
        assert(kind != Failure::None && "a failure needs a kind");
        return Status(std::move(reason), kind == Failure::None ? Failure::Failed : kind);
    }

    bool ok() const { return kind_ == Failure::None; }
    Failure kind() const { return kind_; }
    const std::string& reason() const { return reason_; }

  private:
    Status() = default;
    Status(std::string reason, Failure kind) : reason_(std::move(reason)), kind_(kind) {}

    std::string reason_;
    Failure kind_ = Failure::None;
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
    Failure kind() const { return status_.kind(); }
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
