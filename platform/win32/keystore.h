#pragma once
// A small persistent key-value store in place of the system registry: one
// text file of "key=value" lines ($XDG_CONFIG_HOME/Quillom/registry.txt unless
// another file is named). Keys and values are single lines; saving writes a
// temporary sibling and renames it over the file.

#include <map>
#include <string>

namespace win32 {

class KeyStore {
public:
    // The user's store.
    static KeyStore& User();

    explicit KeyStore(std::string file);
    bool Get(const std::string& key, std::string* value);
    // Stores and saves at once; false when the file could not be written.
    bool Set(const std::string& key, const std::string& value);
    bool Remove(const std::string& key);
    const std::string& File() const { return file_; }

private:
    void Load();
    bool Save();
    std::string file_;
    std::map<std::string, std::string> values_;
    bool loaded_ = false;
};

}  // namespace win32
