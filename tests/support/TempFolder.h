/*
 * Makes a uniquely named folder under the system's temporary folder and removes it, with all its
 * contents, when the object is destroyed. Path and operator/ give paths into it, and Write and
 * Read move whole files as raw bytes. Copying is deleted, so one object owns each folder.
 */
#pragma once
// A fresh folder under the system's temporary folder, removed with the object.
#include <boost/filesystem.hpp>
#include <fstream>
#include <iterator>
#include <string>

namespace OstrinEngine::test {

class TempFolder {
public:
    TempFolder() : path_(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("ostrin-%%%%-%%%%-%%%%")) {
        boost::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        // The error-code overload keeps a failed removal from throwing out of the destructor.
        boost::system::error_code ignored;
        boost::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string Path() const { return path_.string(); }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

    void Write(const std::string& name, const std::string& content) const {
        boost::filesystem::create_directories((path_ / name).parent_path());
        std::ofstream(Path() + "/" + name, std::ios::binary) << content;
    }
    // A missing file reads as an empty string.
    std::string Read(const std::string& name) const {
        std::ifstream in(Path() + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    boost::filesystem::path path_;
};

}  // namespace OstrinEngine::test
