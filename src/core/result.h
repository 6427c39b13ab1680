#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>
#include <variant>

// Why an operation failed. Exceptions never cross the event loop here:
// operations that can fail return a Result, and each handler decides whether
// to skip the failed step or stop and report it.
struct Failure
{
    QString what;         // what was being done, e.g. "write /opt/tarnwick/pd1.txt"
    QString description;  // the system's description, or our own
    int errorNumber = 0;  // errno where the system gave one, else 0

    static Failure fromErrno(const QString &what, int errorNumber);

    // One line for the user: "what: description".
    QString message() const;
};

template<typename T>
class [[nodiscard]] Result
{
public:
    Result(T value) : m_state(std::move(value)) {}
    Result(Failure failure) : m_state(std::move(failure)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Reading the value of a failure, or the failure of a success, is a
    // programming error.
    const T &value() const &
    {
        Q_ASSERT(ok());
        return std::get<0>(m_state);
    }
    T &&value() &&
    {
        Q_ASSERT(ok());
        return std::get<0>(std::move(m_state));
    }
    T valueOr(T fallback) const { return ok() ? value() : std::move(fallback); }
    const Failure &failure() const
    {
        Q_ASSERT(!ok());
        return std::get<1>(m_state);
    }

private:
    std::variant<T, Failure> m_state;
};

template<>
class [[nodiscard]] Result<void>
{
public:
    Result() = default;
    Result(Failure failure) : m_failure(std::move(failure)) {}

    bool ok() const { return !m_failure.has_value(); }
    explicit operator bool() const { return ok(); }
    const Failure &failure() const
    {
        Q_ASSERT(!ok());
        return *m_failure;
    }

private:
    std::optional<Failure> m_failure;
};

using Status = Result<void>;
