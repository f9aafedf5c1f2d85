/*
 * Wrappers for string values under HKEY_CURRENT_USER, plus quoting for the Run entry. Writing and
 * deleting go through createKey, which creates a missing key, and hold the key in a RegKey so it
 * closes on every return or throw; reading opens its key read-only, never creates it, and closes
 * it itself.
 */
#include "CURegHelper.h"

#include "WideText.h"
#include "engine/Error.h"
#include "engine/Utf8Path.h"

#include <vector>

#include <windows.h>

namespace platform {

namespace {

// An open key, closed on every path out.
class RegKey
{
public:
    // A null handle means nothing is open, so destruction closes only a key the system handed back
    // through out().
    RegKey() = default;
    ~RegKey()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    HKEY* out() { return &m_key; }
    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// Opens the key for writing values, creating it when it is missing.
bool createKey(const std::string& keyPath, RegKey& key)
{
    return RegCreateKeyExW(HKEY_CURRENT_USER,
                           toWide(keyPath).c_str(),
                           0,
                           nullptr,
                           0,
                           KEY_SET_VALUE,
                           nullptr,
                           key.out(),
                           nullptr) == ERROR_SUCCESS;
}

} // namespace

bool WriteRegString(const std::string& keyPath, const std::string& name, const std::string& value)
{
    RegKey key;
    if (!createKey(keyPath, key))
        return false;
    const std::wstring data = toWide(value);
    // The byte count includes the terminating null: "abc" gives (3 + 1) × 2 = 8 bytes.
    const LONG result = RegSetValueExW(key.get(),
                                       toWide(name).c_str(),
                                       0,
                                       REG_SZ,
                                       reinterpret_cast<const BYTE*>(data.c_str()),
                                       static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    if (result != ERROR_SUCCESS)
        throw engine::Error(engine::ErrorKind::FileNotWritable,
                            engine::Failure::RegistryWriteFailed,
                            keyPath + "\\" + name);
    return true;
}

std::optional<std::string> ReadRegString(const std::string& keyPath, const std::string& name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, toWide(keyPath).c_str(), 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return std::nullopt;
    const std::wstring wideName = toWide(name);
    DWORD type = 0;
    DWORD size = 0;
    std::optional<std::string> value;
    // The first query asks only the type and byte size; any type other than REG_SZ or
    // REG_EXPAND_SZ counts as absent, and an expandable value comes back unexpanded.
    if (RegQueryValueExW(key, wideName.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        // One zeroed element past the reported size keeps the text terminated even when the stored
        // data lacks its own null; if the value grows between the two queries, the second fails
        // and nullopt results.
        std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
        if (RegQueryValueExW(key,
                             wideName.c_str(),
                             nullptr,
                             &type,
                             reinterpret_cast<BYTE*>(data.data()),
                             &size) == ERROR_SUCCESS)
            value = toUtf8(data.data());
    }
    RegCloseKey(key);
    return value;
}

bool DeleteRegValue(const std::string& keyPath, const std::string& name)
{
    RegKey key;
    return createKey(keyPath, key) &&
           RegDeleteValueW(key.get(), toWide(name).c_str()) == ERROR_SUCCESS;
}

std::string runCommandFor(const std::string& executable)
{
    // Only a space triggers quoting: C:\Tools\x.exe stays bare, while C:\Program Files\x.exe comes
    // back wrapped in double quotes.
    if (executable.find(' ') == std::string::npos)
        return executable;
    return "\"" + executable + "\"";
}

} // namespace platform
