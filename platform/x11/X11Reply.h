#pragma once

#include <cstdlib>
#include <memory>

// Replies and errors of xcb are malloc'ed by the library; this frees them with the scope.
struct TX11FreeReply {
    void operator()(void* APointer) const { std::free(APointer); }
};
template <typename T> using TReply = std::unique_ptr<T, TX11FreeReply>;
