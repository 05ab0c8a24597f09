/*
 * Move-only handle in which the deleter travels with the pointer: a move takes both and leaves the
 * source null. The destructor and move assignment release through reset(), which falls back to
 * plain delete when no deleter is set.
 */
#pragma once
// Unique owning handle: an object pointer plus the deleter that releases it.
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace tesk {

template <class T>
class OwnerPtr {
public:
    using Deleter = std::function<void(T*)>;

    OwnerPtr() noexcept = default;
    OwnerPtr(std::nullptr_t) noexcept {}
    explicit OwnerPtr(T* p) noexcept : m_p(p) {}
    OwnerPtr(T* p, Deleter deleter) noexcept : m_p(p), m_deleter(std::move(deleter)) {}

    OwnerPtr(OwnerPtr&& other) noexcept
        : m_p(std::exchange(other.m_p, nullptr)), m_deleter(std::move(other.m_deleter)) {}

    // A handle of a derived type converts to one of its base.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>>>
    OwnerPtr(OwnerPtr<U>&& other) noexcept {
        if (other.m_deleter) {
            // The original deleter expects a U*, and the base address can differ from it, so the
            // pointer is cast back first. Without a deleter, the object is later deleted through
            // T*, which calls for a virtual destructor in T.
            m_deleter = [d = std::move(other.m_deleter)](T* p) { d(static_cast<U*>(p)); };
        }
        m_p = std::exchange(other.m_p, nullptr);
        other.m_deleter = nullptr;
    }

    OwnerPtr& operator=(OwnerPtr&& other) noexcept {
        // Without this test, a self-move would delete the object it should keep.
        if (this != &other) {
            reset();
            m_p = std::exchange(other.m_p, nullptr);
            // Must follow reset(), which clears m_deleter.
            m_deleter = std::move(other.m_deleter);
        }
        return *this;
    }
    OwnerPtr(const OwnerPtr&) = delete;
    OwnerPtr& operator=(const OwnerPtr&) = delete;
    ~OwnerPtr() { reset(); }

    T* get() const noexcept { return m_p; }
    T* operator->() const noexcept { return m_p; }
    T& operator*() const noexcept { return *m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }
    bool IsNull() const noexcept { return m_p == nullptr; }

    // Gives up ownership without deleting.
    T* Release() noexcept {
        // The deleter is dropped too, so the caller must know how to free the object.
        m_deleter = nullptr;
        return std::exchange(m_p, nullptr);
    }

    void reset(T* p = nullptr) noexcept {
        // p must not be the pointer already held, as the old object is deleted below.
        T* old = std::exchange(m_p, p);
        if (old) {
            if (m_deleter)
                m_deleter(old);
            else
                delete old;
        }
        // The old deleter is not kept for p, which will be released with plain delete.
        m_deleter = nullptr;
    }

private:
    // Each OwnerPtr<U> is a separate class, and the converting constructor needs its private
    // members.
    template <class U>
    friend class OwnerPtr;

    T* m_p = nullptr;
    Deleter m_deleter;
};

template <class T, class... Args>
OwnerPtr<T> MakeOwner(Args&&... args) {
    return OwnerPtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace tesk
