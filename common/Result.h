// A value or the reason there is none: what a routine returns when it can fail
// in a way the caller must handle, with a text an operator can read. Errors
// travel as values, never as exceptions across the event loop.
//
//   Result<Money> fee = TimeFee(...);
//   if (!fee) { log(fee.error()); } else { show(*fee); }
//
//   Result<> written = save(...);          // no value: success or an error
//   return Result<>::failure(QStringLiteral("无法写入文件"));
#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace brenvik {

template <typename T = void> class Result
{
public:
    // A success carrying the value.
    Result(T value)
        : m_value(std::move(value))
    {}
    static Result failure(QString error)
    {
        Result result;
        result.m_error = std::move(error);
        return result;
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }

    // The value; only on success.
    const T& value() const& { return *m_value; }
    T& value() & { return *m_value; }
    T&& value() && { return std::move(*m_value); }
    const T& operator*() const& { return *m_value; }
    T& operator*() & { return *m_value; }
    const T* operator->() const { return &*m_value; }
    T* operator->() { return &*m_value; }
    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }

    // Why there is no value; empty on success.
    const QString& error() const { return m_error; }

private:
    Result() = default;

    std::optional<T> m_value;
    QString m_error;
};

template <> class Result<void>
{
public:
    static Result success() { return Result(true, {}); }
    static Result failure(QString error) { return Result(false, std::move(error)); }

    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    const QString& error() const { return m_error; }

private:
    Result(bool ok, QString error)
        : m_ok(ok)
        , m_error(std::move(error))
    {}

    bool m_ok = false;
    QString m_error;
};

} // namespace brenvik
