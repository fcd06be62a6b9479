#pragma once

#include <memory>
#include <utility>

// Two-phase construction. A C++ constructor cannot reach the overrides of the class being built, yet
// windows must run the most derived class's text setup inside their construction, and translatable
// objects must translate themselves once constructed. So every window and every TQVLangPersistent is
// made with QVCreate: the constructors run first, then AfterConstruction, from which virtual calls reach
// the most derived class. Windows do their construction steps there (TBaseForm::Create and overrides).
template <typename T, typename... TArgs> T* QVCreate(TArgs&&... AArgs)
{
    std::unique_ptr<T> Object(new T(std::forward<TArgs>(AArgs)...));
    Object->AfterConstruction();
    return Object.release();
}
