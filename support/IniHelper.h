#pragma once

#include <filesystem>
#include <functional>
#include <string>

// Reads and writes single keys of Config.ini. Each call finds the file afresh, opens it,
// does one read or write and closes it again; nothing is cached. Failures never leave these
// functions: reads give "" or -1, writes give false.
namespace support {

// The executable's folder with a trailing separator, recomputed on every call.
std::string ExeDir();

// Config.ini beside the executable; when that folder cannot be written, the copy under the
// user's configuration folder (dravin/Config.ini), which a first write seeds from the file
// beside the executable so that no setting is lost.
std::filesystem::path ConfigFilePath();

// Where ExeDir() looks for the executable; tests point it at a temporary folder. An empty
// function restores the running executable.
void SetExecutablePathSource(std::function<std::filesystem::path()> source);

std::string ReadIniString(const std::string& section,
                          const std::string& key,
                          const std::string& defaultValue);
// Decimal, or hexadecimal after "0x" or "$"; the default for an absent key or any other text.
int ReadIniInt(const std::string& section, const std::string& key, int defaultValue);
bool WriteIniString(const std::string& section, const std::string& key, const std::string& value);
bool WriteIniInt(const std::string& section, const std::string& key, int value);

} // namespace support
