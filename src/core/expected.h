// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

// The core's one way of saying what went wrong: a function that can fail returns Expected<T, E>,
// which holds either its value or its error, never both. E is a QString by default: words a user
// can act on ("Preset file x.kwp not read: Permission denied"). Where a caller must tell failures
// apart, E is a small record of the failing module (a kind, the line, the system's words) with a
// message() of its own. Nothing throws; the GUI decides whether an error is a box, a status line
// or a tray message.
//
//     Expected<Entries, PresetFile::Error> read(const QString& fileName);
//     Expected<void> setEnabled(bool enabled);
//
//     if (const auto written = autostart.setEnabled(true); !written)
//         statusBar()->showMessage(written.error());
//
// A failure is made with unexpected(error). Asking an Expected holding an error for its value is
// a programming fault.

template<typename E>
class Unexpected
{
public:
    explicit Unexpected(E error)
        : m_error(std::move(error))
    {}

    const E& error() const& { return m_error; }
    E&& error() && { return std::move(m_error); }

private:
    E m_error;
};

template<typename E>
Unexpected<std::decay_t<E>> unexpected(E&& error)
{
    return Unexpected<std::decay_t<E>>(std::forward<E>(error));
}

// Text literals and QString arguments both give an Unexpected<QString>.
inline Unexpected<QString> unexpected(const char* error)
{
    return Unexpected<QString>(QString::fromUtf8(error));
}

template<typename T, typename E = QString>
class [[nodiscard]] Expected
{
    static_assert(!std::is_void_v<E>, "an error says what went wrong");

public:
    // Success.
    template<typename U = T, typename = std::enable_if_t<std::is_constructible_v<T, U&&>>>
    Expected(U&& value)
        : m_state(std::in_place_index<0>, std::forward<U>(value))
    {}
    // Failure; any error the error type can be made from (a QString from a text, for one).
    template<typename G, typename = std::enable_if_t<std::is_constructible_v<E, const G&>>>
    Expected(const Unexpected<G>& failure)
        : m_state(std::in_place_index<1>, failure.error())
    {}
    template<typename G, typename = std::enable_if_t<std::is_constructible_v<E, G&&>>>
    Expected(Unexpected<G>&& failure)
        : m_state(std::in_place_index<1>, std::move(failure).error())
    {}

    bool hasValue() const { return m_state.index() == 0; }
    explicit operator bool() const { return hasValue(); }

    const T& value() const&
    {
        Q_ASSERT_X(hasValue(), "Expected::value", "asked for the value of a failure");
        return std::get<0>(m_state);
    }
    T& value() &
    {
        Q_ASSERT_X(hasValue(), "Expected::value", "asked for the value of a failure");
        return std::get<0>(m_state);
    }
    T&& value() &&
    {
        Q_ASSERT_X(hasValue(), "Expected::value", "asked for the value of a failure");
        return std::get<0>(std::move(m_state));
    }
    const T& operator*() const& { return value(); }
    T& operator*() & { return value(); }
    const T* operator->() const { return &value(); }
    T* operator->() { return &value(); }

    template<typename U>
    T valueOr(U&& fallback) const&
    {
        return hasValue() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

    const E& error() const
    {
        Q_ASSERT_X(!hasValue(), "Expected::error", "asked for the error of a success");
        return std::get<1>(m_state);
    }

private:
    std::variant<T, E> m_state;
};

template<typename E>
class [[nodiscard]] Expected<void, E>
{
public:
    // Success.
    Expected() = default;
    template<typename G, typename = std::enable_if_t<std::is_constructible_v<E, const G&>>>
    Expected(const Unexpected<G>& failure)
        : m_error(failure.error())
    {}
    template<typename G, typename = std::enable_if_t<std::is_constructible_v<E, G&&>>>
    Expected(Unexpected<G>&& failure)
        : m_error(std::move(failure).error())
    {}

    bool hasValue() const { return !m_error.has_value(); }
    explicit operator bool() const { return hasValue(); }

    const E& error() const
    {
        Q_ASSERT_X(!hasValue(), "Expected::error", "asked for the error of a success");
        return *m_error;
    }

private:
    std::optional<E> m_error;
};
