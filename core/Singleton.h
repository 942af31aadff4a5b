#pragma once
// Process-wide singletons. Every service, panel and the menu set lives in a
// slot of its own: the object (null while it does not exist) and a reference
// count. The process entry acquires each once, in its fixed order, and
// releases them in reverse. Slots are touched on the UI thread only; other
// threads read a slot only while its object exists.
#include <cstdint>
#include <string>
#include <utility>

#include "core/Failure.h"

namespace System {

template <class T>
class InstanceSlot {
public:
    static T* instance() { return instance_; }
    static int32_t count() { return count_; }

    // Constructs the object when the slot is empty (a throwing constructor
    // leaves slot and count unchanged), then counts one more reference.
    template <class... A>
    static T& acquire(A&&... args)
    {
        if (!instance_) instance_ = new T(std::forward<A>(args)...);
        ++count_;
        return *instance_;
    }

    static void release()
    {
        if (count_ <= 0) return;
        if (--count_ == 0 && instance_) {
            // The slot keeps the object while its destructor runs, so that
            // what the destructor calls still finds it.
            delete instance_;
            instance_ = nullptr;
        }
    }

private:
    template <class>
    friend class Singleton;
    static inline T* instance_ = nullptr;
    static inline int32_t count_ = 0;
};

template <class T, class... A>
T& acquireInstance(A&&... args)
{
    return InstanceSlot<T>::acquire(std::forward<A>(args)...);
}

template <class T>
void releaseInstance()
{
    InstanceSlot<T>::release();
}

// The service in the slot, or null while it does not exist.
template <class T>
T* getInstance()
{
    return InstanceSlot<T>::instance();
}

// The holder behaviour of a panel whose single instance lives in its slot.
// The panel names itself (T::className, as "Component::EditComponent"), has
// a default constructor and a set-visible operation.
template <class T>
class Singleton {
public:
    // Replaces the panel in the slot by a new one and shows it (a panel is
    // rebuilt when it is floated or docked); the count stays as it is.
    static void recreateInstance()
    {
        if (!InstanceSlot<T>::instance_)
            throw makeMessageException(placeText().c_str(), "singleton instance not created.");
        delete InstanceSlot<T>::instance_;
        InstanceSlot<T>::instance_ = nullptr;
        InstanceSlot<T>::instance_ = new T();
        InstanceSlot<T>::instance_->setVisible(true);
    }

protected:
    Singleton() = default;
    ~Singleton() = default;

private:
    static std::string placeText()
    {
        return std::string("System::Singleton<class ") + T::className + ">::recreateInstance";
    }
};

}  // namespace System
