#pragma once

#include <optional>
#include <string>

namespace platform {

// String values under HKEY_CURRENT_USER. Each call opens the key, does one thing and closes it.
// WriteRegString and DeleteRegValue create the key when it is missing and return false when it
// cannot be opened; a value that cannot be written throws engine::Error. DeleteRegValue returns
// true only when a value was removed. ReadRegString gives nullopt for a missing key or value.
bool WriteRegString(const std::string& keyPath, const std::string& name, const std::string& value);
std::optional<std::string> ReadRegString(const std::string& keyPath, const std::string& name);
bool DeleteRegValue(const std::string& keyPath, const std::string& name);

inline constexpr const char* RunKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const char* RunValueName = "Plarvex";

// The Run value's data: the path in quotes when it holds a space, so the system cannot run a
// different program whose name is a prefix of it.
std::string runCommandFor(const std::string& executable);

} // namespace platform
