#pragma once

#include <stdexcept>
#include <string>

namespace engine {

// A failure whose message is already the text the user sees (UTF-8, usually Chinese).
class Error : public std::runtime_error
{
public:
    explicit Error(const std::string& message)
        : std::runtime_error(message)
    {}
};

} // namespace engine
